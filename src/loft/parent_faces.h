// Temporary parent-face attributes: before a kernel operation that splits or merges faces, each
// face is given an attribute holding the tag of the face it stands for; afterwards every face of
// the result names the face (or, after a merge, all the faces) it came from; then the attributes
// are removed again. The host calls the first four directly.
//
// Results are the kernel's codes (0 success); 3 from the single reader means "no parent".
#pragma once

class TAG_LIST;

inline constexpr int KrMNoParentFace = 3;

// One attribute holding parentTag on the face.
[[nodiscard]] int KrMAttachParentFaceTagAsTempAttrib(int face, int parentTag);
// The first parent recorded on the entity; 3 when it has none or the attribute is not one integer.
[[nodiscard]] int KrMGetParentFaceTagFromTempAttrib(int entity, int &parentTag);
// Adds every parent recorded on the entity to the list (0 also when there is none); 3 at the
// first attribute that is not one integer (tags added before it stay).
[[nodiscard]] int KrMGetParentFaceTagFromTempAttrib(int entity, TAG_LIST &parentTags);
// Deletes every parent-face attribute of the part. Always 0.
int KrMCleanUpTempParentFaceAttribs(int part);

// Every face of the body records its own tag. The code of the last face's step (earlier failures
// do not stop the loop), or the code of asking for the faces.
[[nodiscard]] int KrMAttachOwnTagAsParentFaceToAllFaces(int body);
// Deletes the entity's parent-face attributes. Always 0.
int KrMDeleteParentFaceAttribsOfEntity(int entity);
