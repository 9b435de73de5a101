#include "loft/pending.h"

#include "base/common.h"

int KrMCreateLoftedFlange(int *, int, const void *, double, double, int) { return TW_E_FAIL; }

// The host calls these four directly, so they answer as every export does: 900 for a failure.
namespace {
constexpr int kHostFailure = 900;
}  // namespace

int KrMAttachParentFaceTagAsTempAttrib(int, int) { return kHostFailure; }
int KrMGetParentFaceTagFromTempAttrib(int, int &) { return kHostFailure; }
int KrMGetParentFaceTagFromTempAttrib(int, TAG_LIST &) { return kHostFailure; }
int KrMCleanUpTempParentFaceAttribs(int) { return kHostFailure; }
