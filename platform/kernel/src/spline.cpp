// B-curves in other forms: the splinewise form (knot points and end derivatives) and its two
// interpolating constructors, and the piecewise Bezier form and back.
#include "entities.h"
#include "geometry_access.h"

#include <qz/qz_bcurve.h>

#include <GeomAPI_Interpolate.hxx>
#include <GeomConvert_BSplineCurveToBezierCurve.hxx>
#include <Geom_BezierCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_HArray1OfPnt.hxx>

#include <cmath>
#include <vector>

using namespace qzk;

namespace {


// Callers test coordinates with this before check(), whose distance test would let a NaN through:
// a comparison with NaN is false, so the points would not count as coincident.
bool finite(const QZ_VECTOR_t &v) {
  return std::isfinite(v.coord[0]) && std::isfinite(v.coord[1]) && std::isfinite(v.coord[2]);
}

// The common input of both interpolating constructors. They fill it, pass it to check(), and only
// then to interpolate(), which relies on those tests.
struct Interpolation {
  // For a periodic curve the first point is not repeated at the end; check() refuses the repeat as
  // a coincident neighbour.
  std::vector<gp_Pnt> points;
  std::vector<double> params;  // empty: chord lengths raised to exponent
  double exponent = 1;
  bool periodic = false;
  bool tangents = false;
  // Read only when tangents is set and the curve is not periodic.
  gp_Vec start, end;
};

// Refuses what no curve can pass: too few points, coincident neighbours (cyclically when
// periodic), parameters that do not increase, non-finite values.
QZ_error_t check(const Interpolation &in) {
  const size_t n = in.points.size();
  if (n < (in.periodic ? 3u : 2u)) return QZ_ERROR_spline_points;
  for (size_t i = 0; i < n; ++i) {
    if (!in.periodic && i + 1 == n) break;
    // The modulus pairs the last point with the first: with four periodic points the pairs are
    // 0-1, 1-2, 2-3 and 3-0. An open curve stops before that last pair.
    if (in.points[i].Distance(in.points[(i + 1) % n]) <= kSessionPrecision) return QZ_ERROR_spline_points;
  }
  if (!in.params.empty()) {
    if (in.params.size() != n) return QZ_ERROR_bad_argument;
    for (size_t i = 0; i < n; ++i)
      if (!std::isfinite(in.params[i]) || (i && !(in.params[i] > in.params[i - 1]))) return QZ_ERROR_bad_argument;
  }
  // An exponent of 0 is allowed and spaces the parameters evenly.
  if (!std::isfinite(in.exponent) || in.exponent < 0) return QZ_ERROR_bad_argument;
  return QZ_ERROR_no_errors;
}

// The interpolating cubic; null when it misses a point by more than the session precision.
Handle(Geom_BSplineCurve) interpolate(const Interpolation &in) {
  const int n = static_cast<int>(in.points.size());
  Handle(TColgp_HArray1OfPnt) pts = new TColgp_HArray1OfPnt(1, n);
  // The library's arrays are filled from index 1, hence the shift by one here and for the
  // parameters.
  for (int i = 0; i < n; ++i) pts->SetValue(i + 1, in.points[i]);
  std::vector<double> params = in.params;
  if (params.empty()) {
    params.push_back(0);
    // With chords of length 4 and 9, exponent 1 gives the parameters 0, 4, 13; exponent 0.5 gives
    // 0, 2, 5; exponent 0 gives 0, 1, 2. Distinct neighbours, as check() requires, keep the values
    // increasing.
    for (int i = 1; i < n; ++i) params.push_back(params.back() + std::pow(in.points[i].Distance(in.points[i - 1]), in.exponent));
  }
  Handle(TColStd_HArray1OfReal) ts = new TColStd_HArray1OfReal(1, n);
  for (int i = 0; i < n; ++i) ts->SetValue(i + 1, params[i]);
  GeomAPI_Interpolate gi = in.periodic && in.params.empty() ? GeomAPI_Interpolate(pts, Standard_True, kSessionPrecision)
                                                            : GeomAPI_Interpolate(pts, ts, in.periodic, kSessionPrecision);
  // Standard_False turns off the library's scaling, so the length of each derivative counts as
  // well as its direction. QZ_BCURVE_ask_splinewise reports unscaled derivatives, so they can be
  // used here as they are.
  if (in.tangents && !in.periodic) gi.Load(in.start, in.end, Standard_False);
  gi.Perform();
  if (!gi.IsDone()) return nullptr;
  Handle(Geom_BSplineCurve) c = gi.Curve();
  for (int i = 0; i < n; ++i) {
    // When the library chose the parameters itself, they are read back from the knots of the
    // curve, one knot per point.
    const double t = in.periodic && in.params.empty() ? c->Knot(i + 1) : params[i];
    if (c->Value(t).Distance(in.points[i]) > kSessionPrecision) return nullptr;
  }
  return c;
}

// A copy of the B-curve's geometry; a rational one has neither splinewise nor piecewise form here.
QZ_error_t polynomial_bcurve(const Session &s, QZ_tag_t bcurve, Handle(Geom_BSplineCurve) *out) {
  // Because the result is a copy, callers may change it, as QZ_BCURVE_ask_piecewise does, without
  // touching the session's curve.
  if (QZ_error_t e = need(s, bcurve, QZ_CLASS_bcurve, nullptr)) return e;
  Handle(Geom_Curve) g;
  if (QZ_error_t e = get_curve(s, bcurve, &g)) return e;
  *out = Handle(Geom_BSplineCurve)::DownCast(g->Copy());
  if (out->IsNull()) return QZ_ERROR_wrong_class;
  if ((*out)->IsRational()) return QZ_ERROR_not_splinewise;
  return QZ_ERROR_no_errors;
}

}  // namespace

// Samples the curve at its knots, and inside the spans where knots alone do not describe it, and
// returns the points with their parameters and the end derivatives. The two arrays belong to the
// caller, who releases them with QZ_BCURVE_splinewise_f.
extern "C" QZ_error_t QZ_BCURVE_ask_splinewise(QZ_tag_t bcurve, QZ_BCURVE_splinewise_t *data) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!data) return QZ_ERROR_bad_argument;
    Handle(Geom_BSplineCurve) c;
    if (QZ_error_t e = polynomial_bcurve(s, bcurve, &c)) return e;
    // A cubic with simple knots is its knot points and end derivatives exactly; any other curve
    // also gives points inside each span, enough for a cubic through them to follow it.
    bool simple = c->Degree() == 3;
    // Only interior knots are tested; the end knots of an open curve are normally repeated.
    for (int i = 2; i < c->NbKnots(); ++i) simple = simple && c->Multiplicity(i) == 1;
    // A quadratic gets 8 points per span: between knots 0 and 1 they lie at 0, 0.125 and so on to
    // 0.875, and the last knot adds the point at 1. A simple cubic with knots 0, 1, 2 gives just 3
    // points.
    const int per_span = simple ? 1 : 4 * c->Degree();
    std::vector<QZ_VECTOR_t> points;
    std::vector<double> params;
    for (int i = 1; i <= c->NbKnots(); ++i) {
      const bool last = i == c->NbKnots();
      if (last && c->IsPeriodic()) break;  // a periodic curve's last knot is its first again
      for (int k = 0; k < (last ? 1 : per_span); ++k) {
        const double t = last ? c->Knot(i) : c->Knot(i) + (c->Knot(i + 1) - c->Knot(i)) * k / per_span;
        params.push_back(t);
        points.push_back(vec(c->Value(t).XYZ()));
      }
    }
    QZ_BCURVE_splinewise_t out{};
    out.is_periodic = c->IsPeriodic() ? QZ_LOGICAL_true : QZ_LOGICAL_false;
    // A periodic curve has no ends to constrain, so its derivatives are filled in but flagged as
    // not to be used.
    out.has_tangents = c->IsPeriodic() ? QZ_LOGICAL_false : QZ_LOGICAL_true;
    out.start_derivative = vec(c->DN(c->FirstParameter(), 1).XYZ());
    out.end_derivative = vec(c->DN(c->LastParameter(), 1).XYZ());
    if (QZ_error_t e = out_array(points, &out.n_points, &out.points)) return e;
    // The count is dropped, since params has one entry per point and n_points already holds it.
    int np = 0;
    if (QZ_error_t e = out_array(params, &np, &out.params)) return e;
    *data = out;
    return QZ_ERROR_no_errors;
  });
}

// Frees the arrays but not the struct, which is the caller's, and zeroes it so that no stale
// pointers or counts remain.
extern "C" QZ_error_t QZ_BCURVE_splinewise_f(QZ_BCURVE_splinewise_t *data) {
  if (!data) return QZ_ERROR_no_errors;
  QZ_MEMORY_free(data->points);
  QZ_MEMORY_free(data->params);
  *data = QZ_BCURVE_splinewise_t{};
  return QZ_ERROR_no_errors;
}

// A curve that cannot be made to pass through the points is not an error here: the call succeeds,
// *status tells of the missed point and *bcurve is 0. Errors are kept for input that is refused,
// and *status is not written then.
extern "C" QZ_error_t QZ_BCURVE_create_spline(const QZ_BCURVE_splinewise_t *data,
                                              const QZ_BCURVE_create_spline_o_t *options, QZ_tag_t *bcurve,
                                              int *status) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!data || !bcurve || !status || data->n_points < 0 || (data->n_points && !data->points))
      return QZ_ERROR_bad_argument;
    const QZ_BCURVE_create_spline_o_t o = options ? *options
                                                  : QZ_BCURVE_create_spline_o_t{3, 1.0, QZ_BCURVE_spline_tangents_given_c,
                                                                                QZ_BCURVE_spline_params_given_c};
    if ((o.tangents != QZ_BCURVE_spline_tangents_given_c && o.tangents != QZ_BCURVE_spline_tangents_free_c) ||
        (o.params != QZ_BCURVE_spline_params_given_c && o.params != QZ_BCURVE_spline_params_chord_c))
      return QZ_ERROR_bad_argument;
    Interpolation in;
    in.periodic = data->is_periodic != 0;
    in.exponent = o.exponent;
    for (int i = 0; i < data->n_points; ++i) {
      if (!finite(data->points[i])) return QZ_ERROR_bad_argument;
      in.points.push_back(pnt(data->points[i]));
    }
    // When this is skipped, in.params stays empty and interpolate() derives the parameters from
    // chord lengths.
    if (data->params && o.params == QZ_BCURVE_spline_params_given_c)
      in.params.assign(data->params, data->params + data->n_points);
    // Both the data and the options must ask for tangents; otherwise the ends are left free and
    // the derivatives are not even tested.
    in.tangents = data->has_tangents && o.tangents == QZ_BCURVE_spline_tangents_given_c;
    if (in.tangents) {
      if (!finite(data->start_derivative) || !finite(data->end_derivative)) return QZ_ERROR_bad_argument;
      in.start = gp_Vec(pnt(data->start_derivative).XYZ());
      in.end = gp_Vec(pnt(data->end_derivative).XYZ());
    }
    if (QZ_error_t e = check(in)) return e;
    const Handle(Geom_BSplineCurve) c = interpolate(in);
    *bcurve = 0;
    *status = c.IsNull() ? QZ_BCURVE_spline_missed_point_c : QZ_BCURVE_spline_ok_c;
    if (!c.IsNull()) *bcurve = add_geometry(s, c);
    return QZ_ERROR_no_errors;
  });
}

// The plainer constructor: no parameters or tangents are taken, so an open curve gets chord-length
// spacing and free ends. Having no status output, it reports a missed point as a modelling
// failure.
extern "C" QZ_error_t QZ_BCURVE_create_splinewise(const QZ_BCURVE_splinewise_o_t *options, QZ_tag_t *bcurve) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!options || !bcurve || options->n_positions < 0 || (options->n_positions && !options->positions))
      return QZ_ERROR_bad_argument;
    const int a = options->start_condition, b = options->end_condition;
    // Both ends must carry the same condition, either periodic or open; a mixture is refused.
    if (a != b || (a != QZ_BCURVE_end_periodic_c && a != QZ_BCURVE_end_open_c)) return QZ_ERROR_bad_argument;
    if (options->fit != QZ_BCURVE_fit_interpolate_c) return QZ_ERROR_bad_argument;
    Interpolation in;
    in.periodic = a == QZ_BCURVE_end_periodic_c;
    for (int i = 0; i < options->n_positions; ++i) {
      if (!finite(options->positions[i])) return QZ_ERROR_bad_argument;
      in.points.push_back(pnt(options->positions[i]));
    }
    if (QZ_error_t e = check(in)) return e;
    const Handle(Geom_BSplineCurve) c = interpolate(in);
    if (c.IsNull()) return QZ_ERROR_modelling_failure;
    *bcurve = add_geometry(s, c);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BCURVE_ask_piecewise(QZ_tag_t bcurve, int form, QZ_BCURVE_piecewise_t *pieces) {
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!pieces || form != QZ_BCURVE_piecewise_bezier_c) return QZ_ERROR_bad_argument;
    Handle(Geom_BSplineCurve) c;
    if (QZ_error_t e = polynomial_bcurve(s, bcurve, &c)) return e;
    // The split into Bezier arcs needs a curve with ends. This changes only the copy from
    // polynomial_bcurve.
    if (c->IsPeriodic()) c->SetNotPeriodic();
    GeomConvert_BSplineCurveToBezierCurve split(c);
    // Arcs follow one another with degree + 1 poles each, so a joint is stored twice: two cubic
    // arcs give 8 points, with the fourth and fifth equal. QZ_BCURVE_create_piecewise reads the
    // same layout.
    std::vector<QZ_VECTOR_t> control;
    for (int i = 1; i <= split.NbArcs(); ++i) {
      const Handle(Geom_BezierCurve) arc = split.Arc(i);
      for (int k = 1; k <= arc->NbPoles(); ++k) control.push_back(vec(arc->Pole(k).XYZ()));
    }
    QZ_BCURVE_piecewise_t out{form, c->Degree(), split.NbArcs(), nullptr};
    int n = 0;
    if (QZ_error_t e = out_array(control, &n, &out.control)) return e;
    *pieces = out;
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BCURVE_piecewise_f(QZ_BCURVE_piecewise_t *pieces) {
  if (!pieces) return QZ_ERROR_no_errors;
  QZ_MEMORY_free(pieces->control);
  *pieces = QZ_BCURVE_piecewise_t{};
  return QZ_ERROR_no_errors;
}

// Joins the Bezier pieces into one B-curve over 0 to 1, giving every piece an equal share of the
// range, and then removes as much of each joint's knot as the shape allows. Parameters of a curve
// that was split earlier are therefore not restored.
extern "C" QZ_error_t QZ_BCURVE_create_piecewise(const QZ_BCURVE_piecewise_t *pieces, QZ_tag_t *bcurve) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!pieces || !bcurve || pieces->form != QZ_BCURVE_piecewise_bezier_c || pieces->degree < 1 ||
        pieces->degree > Geom_BSplineCurve::MaxDegree() || pieces->n_pieces < 1 || !pieces->control)
      return QZ_ERROR_bad_argument;
    *bcurve = 0;
    const int d = pieces->degree, n = pieces->n_pieces;
    for (int i = 0; i < n * (d + 1); ++i)
      if (!finite(pieces->control[i])) return QZ_ERROR_bad_argument;
    // Compares the last pole of each piece with the first of the next; for cubics, control[3] with
    // control[4]. Pieces further apart than the session precision are refused, since only one of
    // the two poles is kept.
    for (int i = 1; i < n; ++i)
      if (pnt(pieces->control[i * (d + 1) - 1]).Distance(pnt(pieces->control[i * (d + 1)])) > kSessionPrecision)
        return QZ_ERROR_not_connected;
    // Neighbouring pieces share a pole at their joint, a knot of full multiplicity.
    TColgp_Array1OfPnt poles(1, n * d + 1);
    // The first piece gives all its poles and later ones skip their first, so the earlier piece's
    // end stands for the joint. With two cubics, control[5] (i = 1, k = 1) becomes pole 5 and
    // control[7] becomes pole 7, the last.
    for (int i = 0; i < n; ++i)
      for (int k = 0; k <= d; ++k)
        if (i == 0 || k > 0) poles.SetValue(i * d + k + 1, pnt(pieces->control[i * (d + 1) + k]));
    TColStd_Array1OfReal knots(1, n + 1);
    TColStd_Array1OfInteger mults(1, n + 1);
    // Two cubics get the knots 0, 0.5, 1 with multiplicities 4, 3, 4. Their sum, 11, is the 7
    // poles plus degree + 1, as a B-spline must have.
    for (int i = 0; i <= n; ++i) {
      knots.SetValue(i + 1, static_cast<double>(i) / n);
      mults.SetValue(i + 1, (i == 0 || i == n) ? d + 1 : d);
    }
    // The loop that follows tries to cut each inner knot to multiplicity 0, then 1 and so on,
    // stopping at the first the tolerance allows; if none is, the knot keeps multiplicity d. It
    // runs from the last knot down because removing a knot renumbers those after it.
    Handle(Geom_BSplineCurve) c = new Geom_BSplineCurve(poles, knots, mults, d);
    // Joints as smooth as the pieces allow.
    for (int i = n; i >= 2; --i)
      for (int m = 0; m < d && !c->RemoveKnot(i, m, kSessionPrecision); ++m) {
      }
    *bcurve = add_geometry(s, c);
    return QZ_ERROR_no_errors;
  });
}
