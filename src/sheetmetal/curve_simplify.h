// Splines that are really lines or circles, recognised from samples so that edges can carry
// the exact curve; and the edge precision after a step that left an edge looser than its
// geometry needs.
#pragma once

// 1 with a new line or circle in *simple that replaces the curve over the interval (the caller
// owns it), else 0 with *simple 0.
[[nodiscard]] int KrMSimplifyCurveToLineOrCircle(int curve, const double interval[2], int *simple);

// Resets the precision of the edge and, at a vertex looser than 1e-8, of the other edges there.
// 1 on success, 0 on failure (a flag, not a status).
[[nodiscard]] int KrMResetEdgePrecision(int edge);

// Replaces the curve of an edge that is a spline lying on a line or circle by that line or circle
// (running with the edge); a line, circle or ellipse only has its precision reset. 1 when the
// curve was replaced, else 0 (also when the edge's precision cannot be reset, which is not
// reported); a failed attach puts the old curve back.
[[nodiscard]] int KrMSimplifyEdgeCurve(int edge);
// Simplifies every edge's curve, then removes redundant topology and simplifies the body's
// geometry: the first kernel code (0 success).
[[nodiscard]] int KrMSimplifyBodyEdges(int body);
