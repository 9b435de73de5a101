// Approximation of a plane curve by a chain of circular arcs and straight lines within a
// tolerance: the pieces join end to end, the first starts at the curve's start and the last ends
// at its end, and every point of each piece lies within the tolerance of the curve.
#pragma once

#include <functional>
#include <vector>

#include "geomlib/geomlib.h"

// The curve's position at a parameter.
using TWGCurveEvaluator = std::function<bool(double t, double point[3])>;

// Fills *pieces (line and arc records) for the curve over [t0, t1]. TWG_BAD_INPUT for an empty
// interval, a tolerance not above zero or a failed evaluation; TWG_DEGENERATE when the curve
// cannot be followed within the tolerance in a bounded number of pieces.
int TWGApproximateByArcsAndLines(const TWGCurveEvaluator &curve, double t0, double t1, double tolerance,
                                 std::vector<TWGCurve> *pieces);
