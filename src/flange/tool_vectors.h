// Helpers of the flange tool builders over the shared vector vocabulary: the unit vector that
// keeps a vector too short to have a direction (TWUnitOrUnchanged), the snapped unit vector and
// the foot of a point.
#pragma once

#include <qz/qz.h>

#include <cmath>
#include <utility>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "math/tw_math.h"
#include "sheetmetal/axis_snapping.h"

namespace flangetools {

// True when every coordinate is a finite number.
inline bool Finite(const double p[3]) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

inline TWVector3 Unit(const TWVector3 &a) { return TWUnitOrUnchanged(a); }
// The unit vector snapped onto a principal axis where it lies within tolerance of one.
inline TWVector3 Snap(const TWVector3 &v) {
  TWDirection3 d{};
  TWSMGetSnappedUnitVector(&d, &v);
  return TWAsVector(d);
}
// The foot of p on the line through origin along the unit direction.
inline TWPoint3 Foot(const TWPoint3 &p, const TWPoint3 &origin, const TWVector3 &direction) {
  double out[3];
  TWProjectPointOntoLine(p, origin, direction, out);
  return TWPointFrom(out);
}

}  // namespace flangetools
