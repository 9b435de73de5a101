#include "featurecore/curve_surface_geometry.h"

#include "math/tolerances.h"

int TWCurveTangentDerivative(const TWCurveDerivatives &derivatives, TWVector3 *out) {
  const double speed = TWLength(derivatives.d1);
  if (!(speed > tw::kParallelTolerance)) return TW_GEOM_NOT_APPLICABLE;
  // d/dt (D1/|D1|) = D2/|D1| - (D1.D2) D1/|D1|^3: the part of D2/|D1| across the tangent.
  const double along = TWDot(derivatives.d1, derivatives.d2) / (speed * speed * speed);
  *out = derivatives.d2 / speed - along * derivatives.d1;
  return 0;
}
