// Loft and lofted-flange functions that other folders call before this folder is built. Each
// one answers failure and does nothing else.
#pragma once

class TAG_LIST;

// The lofted flange (base, from closed sections or secondary, as the sections ask).
[[nodiscard]] int KrMCreateLoftedFlange(int *body, int sectionCount, const void *sections, double bendRadius, double thickness,
                          int baseFlange);

// Parent-face temporary attributes; the host calls them directly.
[[nodiscard]] int KrMAttachParentFaceTagAsTempAttrib(int face, int parentTag);
[[nodiscard]] int KrMGetParentFaceTagFromTempAttrib(int entity, int &parentTag);
[[nodiscard]] int KrMGetParentFaceTagFromTempAttrib(int entity, TAG_LIST &parentTags);
[[nodiscard]] int KrMCleanUpTempParentFaceAttribs(int part);
