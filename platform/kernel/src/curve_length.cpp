// Arc length along curves: the parameter at a length from either end of an interval, and a copy
// of a stretch of curve parametrised by its arc length.
#include "geometry_access.h"
#include "input_checks.h"

#include <qz/qz_ext.h>
#include <Approx_CurvilinearParameter.hxx>
#include <BSplCLib.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Precision.hxx>

#include <algorithm>
#include <cmath>

using namespace qzk;

namespace {

// The approximation's degree and span count limits: enough for a circle to 1e-8 in a few dozen spans.
constexpr int kApproxDegree = 14, kApproxSpans = 500;
// The tolerance curve lengths are measured to.
constexpr double kLengthTolerance = 1.0e-10;

// The interval, inside the curve's own range (periodic curves run on past their period).
QZ_error_t checked_interval(const Handle(Geom_Curve) &c, const QZ_INTERVAL_t &i) {
  const double a = i.value[0], b = i.value[1];
  if (!(b > a)) return QZ_ERROR_bad_argument;
  if (c->IsPeriodic()) return b - a <= c->Period() + Precision::PConfusion() ? QZ_ERROR_no_errors : QZ_ERROR_bad_argument;
  const double slack = Precision::PConfusion();
  return a >= c->FirstParameter() - slack && b <= c->LastParameter() + slack ? QZ_ERROR_no_errors
                                                                             : QZ_ERROR_bad_argument;
}

}  // namespace

extern "C" QZ_error_t QZ_CURVE_find_param_at_length(QZ_tag_t curve, const QZ_INTERVAL_t *interval,
                                                    QZ_logical_t from_start, double length, double *t) {
  if ((interval && !all_finite(2, interval->value)) || !good_distance(length)) return refuse(__func__, QZ_ERROR_bad_argument);
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!interval || !t || length < 0) return QZ_ERROR_bad_argument;
    Handle(Geom_Curve) c;
    if (QZ_error_t e = get_curve(s, curve, &c)) return e;
    if (QZ_error_t e = checked_interval(c, *interval)) return e;
    const double a = interval->value[0], b = interval->value[1];
    GeomAdaptor_Curve ad(c, a, b);
    const double total = GCPnts_AbscissaPoint::Length(ad, a, b, kLengthTolerance);
    if (length > total + Precision::Confusion()) return QZ_ERROR_bad_argument;
    if (length <= Precision::Confusion()) {
      *t = from_start ? a : b;
      return QZ_ERROR_no_errors;
    }
    if (length >= total - Precision::Confusion()) {
      *t = from_start ? b : a;
      return QZ_ERROR_no_errors;
    }
    GCPnts_AbscissaPoint at(kLengthTolerance, ad, from_start ? length : -length, from_start ? a : b);
    if (!at.IsDone()) return QZ_ERROR_modelling_failure;
    *t = std::min(b, std::max(a, at.Parameter()));
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_CURVE_make_approx(QZ_tag_t curve, const QZ_INTERVAL_t *interval,
                                          const QZ_CURVE_make_approx_o_t *options, QZ_tag_t *approx,
                                          QZ_INTERVAL_t *approx_interval) {
  if ((interval && !all_finite(2, interval->value)) || (options && !good_tolerance(options->tolerance)))
    return refuse(__func__, QZ_ERROR_bad_argument);
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!interval || !options || !approx || !approx_interval) return QZ_ERROR_bad_argument;
    *approx = 0;
    if (options->o_t_version != 1 || options->parametrisation != QZ_approx_arc_length_c) return QZ_ERROR_bad_argument;
    Handle(Geom_Curve) c;
    if (QZ_error_t e = get_curve(s, curve, &c)) return e;
    if (QZ_error_t e = checked_interval(c, *interval)) return e;
    const double tol = options->tolerance > 0 ? options->tolerance : Precision::Confusion();
    Handle(GeomAdaptor_Curve) ad = new GeomAdaptor_Curve(c, interval->value[0], interval->value[1]);
    Approx_CurvilinearParameter fit(ad, tol, GeomAbs_C2, kApproxDegree, kApproxSpans);
    if (!fit.IsDone() || !fit.HasResult() || fit.MaxError3d() > tol) return QZ_ERROR_modelling_failure;
    Handle(Geom_BSplineCurve) out = fit.Curve3d();
    if (out.IsNull()) return QZ_ERROR_modelling_failure;
    // The fit runs over [0, 1] at the speed of its length: stretched to [0, length] it runs at one.
    const double length = GCPnts_AbscissaPoint::Length(*ad, interval->value[0], interval->value[1], kLengthTolerance);
    TColStd_Array1OfReal knots(1, out->NbKnots());
    out->Knots(knots);
    BSplCLib::Reparametrize(0.0, length, knots);
    out->SetKnots(knots);
    *approx = add_geometry(s, out);
    *approx_interval = QZ_INTERVAL_t{{out->FirstParameter(), out->LastParameter()}};
    return QZ_ERROR_no_errors;
  });
}
