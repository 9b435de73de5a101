// The generic tracking attribute: one integer a step puts on entities to find them again after
// kernel operations that may rename them.
#pragma once

// The definition, made on first use; 0 when it cannot be had.
int TWGetGenericTrackAttDef();

// The parent-face definition: field 0 one integer, the tag of the face an entity came from. A
// merged face keeps the attributes of every face merged into it, so it can name all its parents;
// split pieces each keep a copy. 0 when it cannot be had.
int KrMGetParentFaceTrackAttdef();
