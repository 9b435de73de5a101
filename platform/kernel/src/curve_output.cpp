// Points along a curve within chordal, angular and length limits, and the oriented box of a curve.
#include "entities.h"
#include "geometry_access.h"

#include <qz/qz_geom.h>

#include <Bnd_OBB.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include <cmath>
#include <vector>

using namespace qzk;

namespace {

constexpr double kDefaultChordFraction = 1.0e-3;  // of the curve's box diagonal, when no tolerance is given
constexpr int kMaxOutputPoints = 100000;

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

}  // namespace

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
