/*
 * Turns a curve of the 2-D library into a kernel curve in the plane z = 0, together with the
 * interval that covers the same stretch. The holder's type selects the branch; lines, arcs and
 * conics become analytic kernel curves, while polylines and B-curves go through one shared B-curve
 * builder. Since the kernel may parameterise a curve differently, the branches for lines and
 * conics convert the interval as well as the shape. The interval is set before the kernel call, so
 * it has meaning just when the return is 0.
 */
#include "featurecore/curve_conversion.h"

#include <cmath>
#include <vector>

#include "base/common.h"

namespace {

QZ_VECTOR_t At(double x, double y) { return QZ_VECTOR_t{{x, y, 0.0}}; }

// A B-curve of the plane from 2-D control points, weights and a full knot vector.
int CreateBCurve(int order, const std::vector<double> &points, const std::vector<double> &weights,
                 const std::vector<double> &knots, QZ_tag_t *out) {
  const int n = static_cast<int>(points.size() / 2);
  // Without weights a vertex is x, y, z; with weights it gains a fourth number.
  const int dim = weights.empty() ? 3 : 4;
  std::vector<double> vertex;
  for (int i = 0; i < n; ++i) {
    const double w = weights.empty() ? 1.0 : weights[i];
    // Rational vertices are stored already multiplied by their weight: the point (2, 3) with
    // weight 0.5 becomes (1, 1.5, 0, 0.5).
    vertex.insert(vertex.end(), {points[2 * i] * w, points[2 * i + 1] * w, 0.0});
    if (dim == 4) vertex.push_back(w);
  }
  std::vector<double> distinct;
  std::vector<int> mult;
  // Runs of equal knots collapse into a value and a multiplicity: 0, 0, 1, 2, 2 becomes 0, 1, 2
  // with 2, 1, 2. The comparison is exact and looks back one entry, so repeated knots must be
  // adjacent and identical.
  for (double k : knots) {
    if (!distinct.empty() && k == distinct.back()) {
      ++mult.back();
    } else {
      distinct.push_back(k);
      mult.push_back(1);
    }
  }
  const QZ_BCURVE_sf_t sf{.degree = order - 1,
                          .n_vertices = n,
                          .vertex_dim = dim,
                          .is_rational = dim == 4 ? QZ_LOGICAL_true : QZ_LOGICAL_false,
                          .vertex = vertex.data(),
                          .form = QZ_BCURVE_form_unset_c,
                          .n_knots = static_cast<int>(distinct.size()),
                          .knot_mult = mult.data(),
                          .knot = distinct.data(),
                          .knot_type = QZ_knot_unset_c,
                          .is_periodic = QZ_LOGICAL_false,
                          .is_closed = QZ_LOGICAL_false,
                          .self_intersecting = QZ_LOGICAL_false};
  return QZ_BCURVE_create(&sf, out);
}

}  // namespace

int TWConvert2DCurveToKernel(const TWG2DCurveHolder &curve, QZ_tag_t *kernelCurve, QZ_INTERVAL_t *interval) {
  double t0 = 0, t1 = 0;
  if (!kernelCurve || !interval || TWG2DCurveRange(curve, &t0, &t1) != TWG_OK) return TW_E_INVALIDARG;
  *kernelCurve = 0;
  switch (curve.type) {
    case TWG_2D_LINE: {
      const auto *l = static_cast<const TWG2DLine *>(curve.curve);
      // The kernel line gets a unit direction, so its parameter is a length and the interval
      // scales by the speed. Direction (3, 4) over 0 to 2 becomes (0.6, 0.8) over 0 to 10.
      const double speed = std::hypot(l->direction[0], l->direction[1]);
      if (speed <= tw::kLinearTolerance) return TW_E_INVALIDARG;
      QZ_LINE_sf_t sf{};
      sf.basis_set.location = At(l->point[0], l->point[1]);
      sf.basis_set.axis = At(l->direction[0] / speed, l->direction[1] / speed);
      *interval = QZ_INTERVAL_t{{t0 * speed, t1 * speed}};
      return QZ_LINE_create(&sf, kernelCurve);
    }
    case TWG_2D_ARC: {
      // The arc turns by its sense about +z, so the kernel circle's axis carries the sense.
      const auto *a = static_cast<const TWG2DArc *>(curve.curve);
      QZ_CIRCLE_sf_t sf{};
      sf.basis_set.location = At(a->centre[0], a->centre[1]);
      sf.basis_set.axis = QZ_VECTOR_t{{0, 0, a->sense < 0 ? -1.0 : 1.0}};
      sf.basis_set.ref_direction = At(a->xaxis[0], a->xaxis[1]);
      sf.radius = a->radius;
      *interval = QZ_INTERVAL_t{{t0, t1}};
      return QZ_CIRCLE_create(&sf, kernelCurve);
    }
    case TWG_2D_CONIC_ARC:
    case TWG_2D_CLOSED_CONIC: {
      // From the conjugate semi-diameters to the principal ones: the longest lies at the angle
      // s with tan 2s = 2 u.v / (u.u - v.v), and the kernel's parameter is t - s.
      const auto *k = static_cast<const TWG2DConic *>(curve.curve);
      const double uu = k->u[0] * k->u[0] + k->u[1] * k->u[1], vv = k->v[0] * k->v[0] + k->v[1] * k->v[1];
      const double uv = k->u[0] * k->v[0] + k->u[1] * k->v[1];
      // atan2 keeps the angle defined when u and v are equally long, where a plain quotient would
      // divide by zero. For u = (1, 0) and v = (0, 2) it gives s = pi / 2, so a = (0, 2), b = (-1,
      // 0), and the interval shifts back by pi / 2. The old t = 0 then lies at -pi / 2, which is
      // -b = (1, 0), the same point as before.
      const double s = 0.5 * std::atan2(2 * uv, uu - vv);
      const double a[2] = {std::cos(s) * k->u[0] + std::sin(s) * k->v[0], std::cos(s) * k->u[1] + std::sin(s) * k->v[1]};
      const double b[2] = {-std::sin(s) * k->u[0] + std::cos(s) * k->v[0], -std::sin(s) * k->u[1] + std::cos(s) * k->v[1]};
      const double ra = std::hypot(a[0], a[1]), rb = std::hypot(b[0], b[1]);
      // The sign tells which way the conic turns from a to b; a negative one needs the axis along
      // -z for the parameter to run the same way.
      const double turn = a[0] * b[1] - a[1] * b[0];
      // A vanishing semi-diameter means the conic has collapsed to a segment or a point.
      if (ra <= tw::kLinearTolerance || rb <= tw::kLinearTolerance) return TW_E_INVALIDARG;
      QZ_AXIS2_sf_t basis{};
      basis.location = At(k->centre[0], k->centre[1]);
      basis.axis = QZ_VECTOR_t{{0, 0, turn < 0 ? -1.0 : 1.0}};
      basis.ref_direction = At(a[0] / ra, a[1] / ra);
      *interval = QZ_INTERVAL_t{{t0 - s, t1 - s}};
      // Semi-diameters that agree make a circle. The allowance grows with the radius above 1 and
      // stays absolute below it.
      if (std::fabs(ra - rb) <= tw::kLinearTolerance * std::max(1.0, ra)) {
        QZ_CIRCLE_sf_t sf{basis, ra};
        return QZ_CIRCLE_create(&sf, kernelCurve);
      }
      QZ_ELLIPSE_sf_t sf{basis, ra, rb};
      return QZ_ELLIPSE_create(&sf, kernelCurve);
    }
    case TWG_2D_POLYLINE: {
      // Degree one through the points, point i at parameter i.
      const auto &p = static_cast<const TWG2DPolyline *>(curve.curve)->points;
      const int n = static_cast<int>(p.size() / 2);
      // Doubling the first and last knot clamps the ends: three points give 0, 0, 1, 2, 2, which
      // is the point count plus the order of 2.
      std::vector<double> knots{0.0};
      for (int i = 0; i < n; ++i) knots.push_back(i);
      knots.push_back(n - 1);
      *interval = QZ_INTERVAL_t{{t0, t1}};
      return CreateBCurve(2, p, {}, knots, kernelCurve);
    }
    default: {
      // Whatever type has no case above is read as a B-curve, so a new curve type needs its own
      // case before this one.
      const auto *b = static_cast<const TWG2DBCurve *>(curve.curve);
      *interval = QZ_INTERVAL_t{{t0, t1}};
      return CreateBCurve(b->order, b->points, b->weights, b->knots, kernelCurve);
    }
  }
}
