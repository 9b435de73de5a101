// Pulling the ends of a contour flange's run back where it starts or ends
// exactly at a vertex of its connect edge, so that the flange keeps clear of a
// corner relief or a neighbouring flange.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// Index value on a connect edge of a chain that a curved edge before it runs
// smoothly into.
inline constexpr int kTWSMSmoothChainEdgeIndex = 65568;

// Pulls back an end of the run that lies on a vertex of the edge (and moves the
// profile with a moved start); where a chain of connect edges runs on smoothly
// through the vertex nothing moves and *straightConnectEdge is cleared. 1, or 0
// when a query or the adjustment fails.
[[nodiscard]] int AdjustProfileBasedOnCornerReliefAndConcavity(TWPoint3 *start, int edge, int profile,
                                                               const TAG_LIST *connectEdges, int flangeType,
                                                               int reliefMode, int *straightConnectEdge, TWPoint3 *end,
                                                               int *startMoved, int *endMoved);
// *onJunction 1 when the point lies on an edge between the edge's layer face
// and another layer face. 1, or 0 when the neighbours or an edge's ends cannot
// be read.
[[nodiscard]] int TWSMIsPointOnLayerFaceJunction(const TWPoint3 &point, int edge, int *onJunction);
// On a circular edge, moves a point on a layer-face junction at an end of the
// edge 2e-5 along the arc into the edge. The junction test's result, 0 on a
// kernel failure.
[[nodiscard]] int TWSMNudgePointIntoCircularEdge(int edge, TWPoint3 *point, int *moved);
// The edge's tangent at the foot of S, turned towards the mid point of the edge
// between S and E; 0 or the first failing status.
[[nodiscard]] int TWSMGetEdgeTangentTowardsPoint(int edge, const TWPoint3 &s, const TWPoint3 &e, TWVector3 *tangent);
