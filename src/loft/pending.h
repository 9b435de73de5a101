// Loft and lofted-flange functions that other folders call before this folder is built. Each
// one answers failure and does nothing else.
#pragma once

class TAG_LIST;

// The lofted flange (base, from closed sections or secondary, as the sections ask).
int KrMCreateLoftedFlange(int *body, int sectionCount, const void *sections, double bendRadius, double thickness,
                          int baseFlange);

// Parent-face temporary attributes; the host calls them directly.
int KrMAttachParentFaceTagAsTempAttrib(int face, int parentTag);
int KrMGetParentFaceTagFromTempAttrib(int entity, int &parentTag);
int KrMGetParentFaceTagFromTempAttrib(int entity, TAG_LIST &parentTags);
int KrMCleanUpTempParentFaceAttribs(int part);
