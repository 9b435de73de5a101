// Parameter ranges of a curve between points on it.
#pragma once

#include "math/tw_math.h"

// True when the two ends of the curve's interval lie closer than 1e-8.
[[nodiscard]] bool TWSMIsCurveClosed(int curve);
// The range of the curve from P to Q (*sense 1) or from Q to P (*sense 0), whichever runs the
// curve's way; on a closed curve the one of the two arcs that holds R. False when a kernel query
// fails.
[[nodiscard]] bool TWSMGetCurveParamRangeBetweenPoints(int curve, TWPoint3 p, TWPoint3 q, TWPoint3 r, double range[2],
                                         char *sense);
