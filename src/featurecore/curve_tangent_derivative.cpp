// How the unit tangent of a curve turns per unit of its parameter: the second derivative over
// the speed, less its part along the tangent.
#include <cmath>

#include "base/common.h"
#include "featurecore/curve_surface_geometry.h"
#include "math/tolerances.h"

int TWCurveTangentDerivative(const double derivatives[6], double out[3]) {
  if (!derivatives || !out) return TW_E_INVALIDARG;
  const double *d1 = derivatives, *d2 = derivatives + 3;
  const double speed = std::sqrt(d1[0] * d1[0] + d1[1] * d1[1] + d1[2] * d1[2]);
  // A curve standing still has no tangent to turn.
  if (!(speed > tw::kLinearTolerance)) return TW_E_INVALIDARG;
  const double along = (d1[0] * d2[0] + d1[1] * d2[1] + d1[2] * d2[2]) / (speed * speed * speed);
  for (int i = 0; i < 3; ++i) out[i] = d2[i] / speed - along * d1[i];
  return TW_OK;
}
