// How a bend face turns at the ends of one of its straight edges.
#pragma once

// 1 when the edges that meet the straight edge at its two ends in the bend face's loop turn
// the same way (the same convexity), else 0 (also when a query fails).
[[nodiscard]] int TWSMIsBendEdgeConvexAtBothEnds(int edge, int bendFace);
