// The export folder's bend geometry that the fold engine below it calls: the refold transform of
// a flat bend and the bend angle measured on the model.
#pragma once

#include "math/tw_math.h"

// The transform that folds what lies beyond the bend back up: a shift back by the developed
// length, then a turn by pi - angle about the bend axis. 1 with *out, 0 on failure.
[[nodiscard]] int TWSMComputeRefoldMatrixOfBend(int bend, double thickness, TWTmat *out);
// The bend angle measured on the model: a cylinder by its faces' span about the axis, a plane (a
// developed strip) by its width over the developed radius. 0 with *angle, or 0x80004005 (or the
// id service's negative code) with *angle unwritten.
[[nodiscard]] int TWSMComputeAngleFromBend(int bendFace, double *angle);
