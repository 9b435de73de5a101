// The protrusion and cutout driver: one request with its profiles, extents and limits, each
// profile handed to the driver of its extent, the statuses collected into the host's error code,
// and every working attribute and profile sheet cleaned up at the end.
#pragma once

#include <qz/qz.h>

#include <vector>

#include "material/protrusion_records.h"
#include "taglist/tag_list.h"

// 0 or 0x80004005; the detailed code goes to *request.errorCode.
[[nodiscard]] int KrMProtrusionFunction(KrMProtrusionData request);

// The curves of a profile's outer boundary, each with the interval its edge covers.
struct KrMProfileCurves {
  std::vector<int> curves;
  std::vector<QZ_INTERVAL_t> intervals;
};
// Status of KrMGetProfileOuterCurves for a profile without edges.
inline constexpr int KrMNoProfileEdge = 4;
// The curves of the edges of the profile sheet's outer loop (all its edges when it has one loop
// or none marked outer): *status 0, 4 without an edge, or the kernel's code with no curves.
void KrMGetProfileOuterCurves(int profile, KrMProfileCurves *curves, int *status);

struct KrMNestingRequest {
  unsigned profileCount;
  KrMProfileRecord *profiles;
  unsigned char moveToFirst;
};
// Profiles inside other profiles become holes of the outer one. 0, 0x80070057 or 0x80004005.
[[nodiscard]] int KrMMakeNestedInsideProfileAsHole(KrMNestingRequest request);
// *which: 1 when A holds B inside, 2 when B holds A, -1 otherwise; the imprint's status.
[[nodiscard]] int KrMFindNestedProfileSheet(int sheetA, int sheetB, int *which);
[[nodiscard]] int KrMIsFinOnInnerLoop(int fin);
[[nodiscard]] int KrMDeleteOperationAttributes(int part);
// *changed is 1 when the body's faces are no longer those listed before; 0x80070057 for no body.
[[nodiscard]] int KrMCheckFacesChanged(int body, const TAG_LIST *facesBefore, int *changed);
