/*
 * Gets B-curves from the kernel and copies them into the geometry library's own record. Fitting
 * thins the points and hands the rest to interpolation, which creates a temporary kernel curve,
 * reads it back through the reader and deletes it. No kernel curve is handed to the caller.
 */
#include "featurecore/curve_fitting.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"

int TWReadKernelBCurve(QZ_tag_t curve, TWGBCurve *out) {
  QZ_BCURVE_sf_t sf{};
  const int err = QZ_BCURVE_ask(curve, &sf);
  // Wrapped before the error test, so the arrays have an owner on each return below.
  TWKernelArray<double> vertex(sf.vertex), knot(sf.knot);
  TWKernelArray<int> mult(sf.knot_mult);
  if (err != QZ_ERROR_no_errors) return err;
  const int dim = sf.vertex_dim;
  if (dim != 3 && dim != 4) return TW_E_FAIL;
  TWGBCurve c;
  c.order = sf.degree + 1;
  for (int i = 0; i < sf.n_vertices; ++i) {
    // Rational vertices arrive multiplied by their weight: (1, 1.5, 0, 0.5) is the point (2, 3, 0)
    // with weight 0.5.
    const double w = dim == 4 ? vertex[dim * i + 3] : 1.0;
    for (int k = 0; k < 3; ++k) c.points.push_back(vertex[dim * i + k] / w);
    if (dim == 4) c.weights.push_back(w);
  }
  for (int i = 0; i < sf.n_knots; ++i) c.knots.insert(c.knots.end(), mult[i], knot[i]);
  if (TWGCheckBCurve(c) != TWG_OK) return TW_E_FAIL;
  *out = std::move(c);
  return 0;
}

int TWInterpolateBCurve(int n, const TWPoint3 *points, TWGBCurve *out) {
  if (n < 2 || !points || !out) return TW_E_INVALIDARG;
  std::vector<QZ_VECTOR_t> positions(n);
  for (int i = 0; i < n; ++i) positions[i] = QZ_VECTOR_t{{points[i].x, points[i].y, points[i].z}};
  QZ_BCURVE_splinewise_o_t options{};
  options.o_t_version = 1;
  options.n_positions = n;
  options.positions = positions.data();
  options.start_condition = QZ_BCURVE_end_open_c;
  options.end_condition = QZ_BCURVE_end_open_c;
  options.fit = QZ_BCURVE_fit_interpolate_c;
  QZ_tag_t curve = 0;
  int err = QZ_BCURVE_create_splinewise(&options, &curve);
  if (err != QZ_ERROR_no_errors) return err;
  err = TWReadKernelBCurve(curve, out);
  const int deleted = QZ_ENTITY_delete(1, &curve);
  // A read error takes precedence over a delete error.
  return err ? err : deleted;
}

int TWFitBCurve(int n, const TWPoint3 *points, double tolerance, TWGBCurve *out) {
  if (n < 2 || !points || !out || !(tolerance >= 0)) return TW_E_INVALIDARG;
  std::vector<TWPoint3> kept{points[0]};
  // Distances are measured from the last kept point, not the previous input. With tolerance 1 and
  // x = 0, 0.4, 1.5, 2, the loop keeps 0 and 1.5, and the end point 2 then replaces 1.5.
  auto far_from = [&](const TWPoint3 &a, const TWPoint3 &b) {
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z) > tolerance;
  };
  for (int i = 1; i < n; ++i) {
    if (!far_from(kept.back(), points[i])) continue;
    kept.push_back(points[i]);
  }
  // The last point is an end of the curve: it replaces a kept neighbour within the tolerance.
  if (kept.size() > 1 && !far_from(kept.back(), points[n - 1])) kept.back() = points[n - 1];
  if (kept.size() < 2) return TW_E_FAIL;
  return TWInterpolateBCurve(static_cast<int>(kept.size()), kept.data(), out);
}
