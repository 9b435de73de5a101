#include "loft/pending.h"

#include "base/common.h"

int KrMCreateLoftedFlange(int *, int, const void *, double, double, int) { return TW_E_FAIL; }
int KrMAttachParentFaceTagAsTempAttrib(int, int) { return TW_E_FAIL; }
int KrMGetParentFaceTagFromTempAttrib(int, int &) { return TW_E_FAIL; }
int KrMGetParentFaceTagFromTempAttrib(int, TAG_LIST &) { return TW_E_FAIL; }
int KrMCleanUpTempParentFaceAttribs(int) { return TW_E_FAIL; }
