/*
 * Works in three passes: knots from summed chord lengths, a tangent for each point (given or
 * estimated), then cubic spans laid end to end as one B-curve. Two points without usable tangents
 * skip all this and become a line. The output is cleared first and receives a tag only once the
 * kernel has accepted the shape, so a failed call leaves 0.
 */
#include "loft/curve_through_points.h"

#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "math/tolerances.h"

bool KrMIsVectorShorterThanPrecision(const TWVector3 &v) {
  double precision = tw::kLinearTolerance;
  if (QZ_SESSION_ask_precision(&precision)) precision = tw::kLinearTolerance;
  return TWLength(v) < precision;
}

int KrMMakeCurveThroughPoints(int n, const TWPoint3 *points, const TWVector3 *tangents, int *curve) {
  *curve = 0;
  if (n < 2 || !points) return 0;
  auto given = [&](int i) { return tangents && !KrMIsVectorShorterThanPrecision(tangents[i]); };
  // Two consecutive points in one place leave a span without length: no cubic passes there.
  for (int i = 1; i < n; ++i)
    if (TWDistance(points[i], points[i - 1]) < tw::kLinearTolerance) return 0;
  if (n == 2 && !given(0) && !given(1)) {
    const QZ_LINE_sf_t sf{QZ_AXIS1_sf_t{TWToKernel(points[0]), TWToKernel(TWUnit(points[1] - points[0]))}};
    QZ_tag_t line = 0;
    if (QZ_LINE_create(&sf, &line)) return 0;
    *curve = line;
    return 1;
  }
  std::vector<double> t(n, 0.0);
  for (int i = 1; i < n; ++i) t[i] = t[i - 1] + TWDistance(points[i], points[i - 1]);
  const double total = t[n - 1];
  // The total cannot be zero, because the loop above refused coincident neighbours.
  for (double &x : t) x /= total;
  std::vector<double> D(n - 1);
  std::vector<TWVector3> C(n - 1);
  for (int i = 0; i + 1 < n; ++i) D[i] = t[i + 1] - t[i], C[i] = points[i + 1] - points[i];
  std::vector<TWVector3> M(n, TWVector3{0, 0, 0});
  for (int i = 1; i + 1 < n; ++i) {
    const double b = D[i - 1] / (D[i - 1] + D[i]);
    // The mean of the two chord slopes, the shorter span counting more: with D of 0.25 and 0.75, b
    // is 0.25, so the first slope weighs 0.75 and the second 0.25.
    M[i] = ((1 - b) / D[i - 1]) * C[i - 1] + (b / D[i]) * C[i];
  }
  std::vector<TWVector3> T(n);
  for (int i = 1; i + 1 < n; ++i) T[i] = given(i) ? tangents[i] : M[i];
  if (n == 2) {
    T[0] = given(0) ? tangents[0] : C[0] / 3.0;
    T[1] = given(1) ? tangents[1] : C[0] / 3.0;
  } else {
    // The estimated end tangent and M[1] average to the slope of the end chord, as on a parabola.
    T[0] = given(0) ? tangents[0] : (2.0 / D[0]) * C[0] - M[1];
    T[n - 1] = given(n - 1) ? tangents[n - 1] : (2.0 / D[n - 2]) * C[n - 2] - M[n - 2];
  }
  std::vector<double> vertices;
  vertices.reserve(3 * (3 * n - 2));
  auto push = [&](const TWPoint3 &p) { vertices.insert(vertices.end(), {p.x, p.y, p.z}); };
  for (int i = 0; i + 1 < n; ++i) {
    push(points[i]);
    push(points[i] + (D[i] / 3.0) * T[i]);
    push(points[i + 1] - (D[i] / 3.0) * T[i + 1]);
  }
  push(points[n - 1]);
  std::vector<int> mult(n, 3);
  // With three points the multiplicities 4, 3 and 4 sum to 11; less degree plus one, that is 7,
  // matching the 3 * n - 2 vertices pushed above.
  mult.front() = mult.back() = 4;
  const QZ_BCURVE_sf_t sf{.degree = 3,
                          .n_vertices = 3 * n - 2,
                          .vertex_dim = 3,
                          .is_rational = 0,
                          .vertex = vertices.data(),
                          .form = QZ_BCURVE_form_arbitrary_c,
                          .n_knots = n,
                          .knot_mult = mult.data(),
                          .knot = t.data(),
                          .knot_type = QZ_knot_unset_c,
                          .is_periodic = 0,
                          .is_closed = TWMathPointsEqual(points[0], points[n - 1]) ? 1 : 0,
                          .self_intersecting = 0};
  QZ_tag_t made = 0;
  if (QZ_BCURVE_create(&sf, &made)) return 0;
  *curve = made;
  return 1;
}
