// Points and curves of profile edges that the open-profile extrusion keeps to find its edges
// again: the middle of each edge with its curve and interval, and the ends of each edge.
#pragma once

#include <qz/qz.h>

#include <vector>

#include "base/growable_array.h"
#include "math/tw_math.h"

// The mid-parameter point of each edge and, when asked, its curve and interval; 0 or the first
// kernel code (the outputs then hold what was read before it).
[[nodiscard]] int KrMGetEdgeMidPointsAndCurves(int count, const int *edges, std::vector<TWPoint3> *points,
                                               std::vector<int> *curves, std::vector<QZ_INTERVAL_t> *intervals);
// Appends the start and end position of every edge, in its own direction; 0 or the first kernel
// code.
[[nodiscard]] int KrMCollectEdgeEndPoints(int count, const int *edges, TWPointArray *points);
