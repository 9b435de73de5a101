// Points along a curve within chordal, angular and length limits, and the oriented box of a curve.
#include "entities.h"
#include "geometry_access.h"

#include <qz/qz_geom.h>

#include <Bnd_OBB.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomLProp_CLProps.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Line.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include <cmath>
#include <vector>

using namespace qzk;

namespace {

constexpr double kDefaultChordFraction = 1.0e-3;  // of the curve's box diagonal, when no tolerance is given
constexpr int kMaxOutputPoints = 100000;
// Curvature below this (a radius above 1e9, far beyond any model) counts as none: a straight spline
// evaluates to round-off, never to zero.
constexpr double kStraightCurvature = 1.0e-9;
// Samples per span when looking for the sharpest bend; the best is then refined between its
// neighbours.
constexpr int kSamplesPerSpan = 16;
constexpr int kPlainSpans = 8;  // for curves without knots of their own

// The curve over the interval, which must lie inside its range (a periodic curve may cross its seam).
QZ_error_t curve_over(const Session &s, QZ_tag_t curve, const QZ_INTERVAL_t *interval, Handle(Geom_Curve) *c,
                      double *a, double *b) {
  if (!interval || !std::isfinite(interval->value[0]) || !std::isfinite(interval->value[1]) ||
      !(interval->value[1] > interval->value[0]))
    return QZ_ERROR_bad_argument;
  if (QZ_error_t e = get_curve(s, curve, c)) return e;
  *a = interval->value[0];
  *b = interval->value[1];
  if (!(*c)->IsPeriodic() && (*a < (*c)->FirstParameter() - 1e-9 || *b > (*c)->LastParameter() + 1e-9))
    return QZ_ERROR_bad_argument;
  return QZ_ERROR_no_errors;
}

bool within(const Handle(Geom_Curve) &c, double t0, double t1, double angle, double max_chord) {
  gp_Pnt p0, p1;
  gp_Vec d0, d1;
  c->D1(t0, p0, d0);
  c->D1(t1, p1, d1);
  if (max_chord > 0 && p0.Distance(p1) > max_chord) return false;
  if (angle > 0 && d0.Magnitude() > 0 && d1.Magnitude() > 0 && d0.Angle(d1) > angle) return false;
  return true;
}

double curvature_at(const Handle(Geom_Curve) &c, double t) {
  GeomLProp_CLProps props(c, t, 2, kSessionPrecision);
  return props.IsTangentDefined() ? props.Curvature() : 0.0;
}

// The interval's breaks: a B-curve's knots inside it (curvature may jump there), else equal spans.
std::vector<double> span_breaks(const Handle(Geom_Curve) &c, double a, double b) {
  Handle(Geom_Curve) basis = c;
  while (auto t = Handle(Geom_TrimmedCurve)::DownCast(basis)) basis = t->BasisCurve();
  std::vector<double> out{a};
  if (auto bs = Handle(Geom_BSplineCurve)::DownCast(basis); !bs.IsNull() && !bs->IsPeriodic()) {
    for (int i = 1; i <= bs->NbKnots(); ++i)
      if (bs->Knot(i) > a && bs->Knot(i) < b) out.push_back(bs->Knot(i));
  } else {
    for (int i = 1; i < kPlainSpans; ++i) out.push_back(a + (b - a) * i / kPlainSpans);
  }
  out.push_back(b);
  return out;
}

// The largest curvature between lo and hi near t (golden-section search on the curvature).
double sharpest_near(const Handle(Geom_Curve) &c, double lo, double hi, double *t) {
  const double g = (std::sqrt(5.0) - 1) / 2;
  double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
  double k1 = curvature_at(c, x1), k2 = curvature_at(c, x2);
  for (int i = 0; i < 60 && hi - lo > 1e-12 * (1 + std::fabs(lo)); ++i) {
    if (k1 > k2) {
      hi = x2, x2 = x1, k2 = k1;
      x1 = hi - g * (hi - lo), k1 = curvature_at(c, x1);
    } else {
      lo = x1, x1 = x2, k1 = k2;
      x2 = lo + g * (hi - lo), k2 = curvature_at(c, x2);
    }
  }
  *t = (lo + hi) / 2;
  return curvature_at(c, *t);
}

}  // namespace

extern "C" QZ_error_t QZ_CURVE_find_min_radius(QZ_tag_t curve, const QZ_INTERVAL_t *interval, QZ_logical_t *found,
                                               double *radius, double *t) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!found || !radius) return QZ_ERROR_bad_argument;
    *found = QZ_LOGICAL_false;
    *radius = 0;
    if (t) *t = 0;
    Handle(Geom_Curve) c;
    double a, b;
    if (QZ_error_t e = curve_over(s, curve, interval, &c, &a, &b)) return e;
    Handle(Geom_Curve) basis = c;
    while (auto tc = Handle(Geom_TrimmedCurve)::DownCast(basis)) basis = tc->BasisCurve();
    if (!Handle(Geom_Line)::DownCast(basis).IsNull()) return QZ_ERROR_no_errors;
    // Sample every span, then refine the sharpest sample between its neighbours; the interval's
    // ends are samples too, so a bend sharpest at an end is found there.
    std::vector<double> ts;
    const std::vector<double> breaks = span_breaks(c, a, b);
    for (size_t i = 0; i + 1 < breaks.size(); ++i)
      for (int k = 0; k < kSamplesPerSpan; ++k)
        ts.push_back(breaks[i] + (breaks[i + 1] - breaks[i]) * k / kSamplesPerSpan);
    ts.push_back(b);
    size_t best = 0;
    double best_k = -1;
    for (size_t i = 0; i < ts.size(); ++i)
      if (double k = curvature_at(c, ts[i]); k > best_k) best_k = k, best = i;
    double at = ts[best];
    const double lo = ts[best == 0 ? 0 : best - 1], hi = ts[std::min(best + 1, ts.size() - 1)];
    double t_refined = at;
    if (hi > lo)
      if (double k = sharpest_near(c, lo, hi, &t_refined); k > best_k) best_k = k, at = t_refined;
    if (!(best_k > kStraightCurvature)) return QZ_ERROR_no_errors;
    *found = QZ_LOGICAL_true;
    *radius = 1.0 / best_k;
    if (t) *t = at;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_CURVE_output_vectors(QZ_tag_t curve, const QZ_INTERVAL_t *interval,
                                              const QZ_CURVE_output_vectors_o_t *options, int *n_vectors,
                                              QZ_VECTOR_t **vectors, double **params) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!n_vectors) return QZ_ERROR_bad_argument;
    const QZ_CURVE_output_vectors_o_t o = options ? *options : QZ_CURVE_output_vectors_o_t{1, 0, 0, 0};
    for (double v : {o.chord_tolerance, o.angle_tolerance, o.max_chord_length})
      if (!std::isfinite(v)) return QZ_ERROR_bad_argument;
    Handle(Geom_Curve) c;
    double a, b;
    if (QZ_error_t e = curve_over(s, curve, interval, &c, &a, &b)) return e;
    GeomAdaptor_Curve adaptor(c, a, b);
    double chord = o.chord_tolerance;
    if (chord <= 0) {
      const gp_Pnt p0 = c->Value(a), p1 = c->Value((a + b) / 2), p2 = c->Value(b);
      chord = std::max(kSessionPrecision, kDefaultChordFraction * std::max(p0.Distance(p1) + p1.Distance(p2), 0.0));
    }
    chord = std::max(chord, kSessionPrecision);
    GCPnts_QuasiUniformDeflection q(adaptor, chord, a, b);
    if (!q.IsDone() || q.NbPoints() < 2) return QZ_ERROR_modelling_failure;
    std::vector<double> ts;
    for (int i = 1; i <= q.NbPoints(); ++i) ts.push_back(q.Parameter(i));
    ts.front() = a;  // the ends are the interval's own
    ts.back() = b;
    // Spans breaking the angular or length limit are halved until they keep it.
    std::vector<double> out{ts.front()};
    for (size_t i = 1; i < ts.size(); ++i) {
      std::vector<std::pair<double, double>> stack{{ts[i - 1], ts[i]}};
      while (!stack.empty()) {
        auto [t0, t1] = stack.back();
        stack.pop_back();
        if (within(c, t0, t1, o.angle_tolerance, o.max_chord_length) || out.size() > kMaxOutputPoints ||
            t1 - t0 < 1e-12 * (b - a)) {
          out.push_back(t1);
        } else {
          stack.push_back({(t0 + t1) / 2, t1});
          stack.push_back({t0, (t0 + t1) / 2});
        }
      }
    }
    std::vector<QZ_VECTOR_t> pts;
    for (double t : out) pts.push_back(vec(c->Value(t).XYZ()));
    if (params) {
      int n = 0;
      if (QZ_error_t e = out_array(out, &n, params)) return e;
    }
    return out_array(pts, n_vectors, vectors);
  });
}

extern "C" QZ_error_t QZ_CURVE_find_non_aligned_box(QZ_tag_t curve, const QZ_INTERVAL_t *interval,
                                                    QZ_NABOX_sf_t *box) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!box) return QZ_ERROR_bad_argument;
    Handle(Geom_Curve) c;
    double a, b;
    if (QZ_error_t e = curve_over(s, curve, interval, &c, &a, &b)) return e;
    GeomAdaptor_Curve adaptor(c, a, b);
    GCPnts_QuasiUniformDeflection q(adaptor, 1e-4 * std::max(1.0, c->Value(a).Distance(c->Value(b))), a, b);
    if (!q.IsDone() || q.NbPoints() < 2) return QZ_ERROR_modelling_failure;
    TColgp_Array1OfPnt pts(1, q.NbPoints());
    for (int i = 1; i <= q.NbPoints(); ++i) pts.SetValue(i, q.Value(i));
    Bnd_OBB obb;
    obb.ReBuild(pts, nullptr, Standard_False);
    // Axes ordered by half-size, largest first, as a right-handed frame.
    gp_XYZ dirs[3] = {obb.XDirection(), obb.YDirection(), obb.ZDirection()};
    double half[3] = {obb.XHSize(), obb.YHSize(), obb.ZHSize()};
    for (int i = 0; i < 3; ++i)
      for (int j = i + 1; j < 3; ++j)
        if (half[j] > half[i]) std::swap(half[i], half[j]), std::swap(dirs[i], dirs[j]);
    const gp_XYZ third = dirs[0].Crossed(dirs[1]);
    box->basis_set.location = vec(obb.Center());
    box->basis_set.axis = vec(third);
    box->basis_set.ref_direction = vec(dirs[0]);
    box->half_sizes[0] = half[0];
    box->half_sizes[1] = half[1];
    box->half_sizes[2] = half[2];
    return QZ_ERROR_no_errors;
  });
}
