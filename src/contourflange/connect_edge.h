// The connect edge of a contour-flange profile: the thickness edge of the part
// that one end of the profile touches and that the flange will run along. Two
// generations answer side by side.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// The profile's plane: a point, the unit direction of its normal, and nine
// values not read here.
struct TWSMProfilePlaneRecord {
  double point[3];
  double direction[3];
  double unused[9];
};

// Among the candidates, the straight thickness edge parallel to the direction
// that holds exactly one of the profile's ends (A's first); 0 when none or both
// ends have one. Always 1.
[[nodiscard]] int TWSMFindConnectEdgeAmongCandidates(const TAG_LIST &candidates, const TWPoint3 &point,
                                                     const TWVector3 &direction, const TWPoint3 &a, const TWPoint3 &b,
                                                     int *connectEdge);
// The first generation: the candidates' answer (status 1), else the straight
// thickness edge parallel to the direction that the body has at A or at B (edge
// 0 when neither has one); 0x80004005 when both have one ("Ambiguous Connect
// Edge") or a range query fails.
[[nodiscard]] int TWSMGetValidContourFlangeConnectEdge(const TAG_LIST &candidates, const TWSMProfilePlaneRecord *plane,
                                                       int body, const TWPoint3 &a, const TWPoint3 &b,
                                                       int *connectEdge);
// The new generation: at a vertex the thickness edge leaving it along the
// direction (against it with reverseTangent 1), on an edge a thickness edge
// running along the direction either way; curved edges qualify too. 0 with the
// edge, or 0x80004005 (nothing written) when both ends or neither give one, or
// a range query fails.
[[nodiscard]] int TWSMGetValidContourFlangeConnectEdgeNew(int body, TWSMProfilePlaneRecord plane, int reverseTangent,
                                                          const TWPoint3 &a, const TWPoint3 &b, int *connectEdge);
// The exports' work: the profile's free ends and the host's direction. The
// status of the search, or 0x80070057 when the profile is not an open wire.
[[nodiscard]] int TWSMFindProfileConnectEdge(int body, int profile, const double direction[3], bool newGeneration,
                                             int reverseTangent, int *connectEdge);
