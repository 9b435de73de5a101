// Curves on surfaces: a 2-D curve in a surface's parameters with the 3-D curve it traces, which
// the rest of the kernel evaluates like any B-curve.
#include "entities.h"
#include "geometry_access.h"
#include "input_checks.h"
#include "surface_project.h"

#include <Approx_CurveOnSurface.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2dConvert.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <GeomProjLib.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array1OfPnt2d.hxx>

#include <algorithm>
#include <cmath>

namespace qzk {

namespace {

// The parameter curve and its surface ride along with the traced 3-D curve (`geom`), so that
// every curve enquiry works on an SP-curve unchanged.
struct SpCurveData : GeomData {
  // Shares its parameter with `geom`: at the same t, the surface at pcurve(t) is the point geom(t)
  // within the tolerance of the trace.
  Handle(Geom2d_Curve) pcurve;
  Handle(Geom_Surface) surface;
};

// Used when the caller gives no tolerance or 0, and as the fallback when QZ_SPCURVE_create cannot
// trace more closely.
constexpr double kDefaultTolerance = 1.0e-5;
// Counts intervals: the loops run from 0 to kSamples inclusive and so test 25 points, both ends
// among them.
constexpr int kSamples = 24;  // checks of "lies on the surface" along the curve

// The slot keeps the handles it is given and copies nothing, so the curves and the surface must
// not be altered afterwards.
QZ_tag_t add_spcurve(Session &s, const Handle(Geom_Curve) &traced, const Handle(Geom2d_Curve) &pcurve,
                     const Handle(Geom_Surface) &surface) {
  auto d = std::make_shared<SpCurveData>();
  d->geom = traced;
  d->pcurve = pcurve;
  d->surface = surface;
  Slot sl;
  sl.cls = QZ_CLASS_spcurve;
  sl.partition = s.current_partition;
  sl.data = d;
  return s.add(sl);
}

// The 3-D curve the parameter curve traces on the surface over [a, b], or null when the
// approximation does not reach the tolerance.
Handle(Geom_Curve) trace(const Handle(Geom2d_Curve) &pcurve, const Handle(Geom_Surface) &surface, double a, double b,
                         double tol) {
  Handle(Geom2dAdaptor_Curve) c2d = new Geom2dAdaptor_Curve(pcurve, a, b);
  Handle(GeomAdaptor_Surface) srf = new GeomAdaptor_Surface(surface);
  Approx_CurveOnSurface approx(c2d, srf, a, b, tol);
  // Only the 3-D curve is asked for, as the parameter curve is already known.
  approx.Perform(16, 64, GeomAbs_C2, Standard_True, Standard_False);
  // The approximation can have a result that is still too far off, so its error is compared with
  // the tolerance separately.
  if (!approx.IsDone() || !approx.HasResult() || approx.MaxError3d() > tol) return nullptr;
  return approx.Curve3d();
}

}  // namespace

// Gives false, with both outputs untouched, for an entity that is not an SP-curve. The handles are
// the stored ones, not copies, so a caller that wants to change or publish them must copy first,
// as QZ_SPCURVE_ask does with the surface.
bool spcurve_parts(const Session &s, QZ_tag_t tag, Handle(Geom2d_Curve) *pcurve, Handle(Geom_Surface) *surface) {
  const SpCurveData *d = data_of<SpCurveData>(s.find(tag));
  if (!d) return false;
  *pcurve = d->pcurve;
  *surface = d->surface;
  return true;
}

// A copy of a free SP-curve stays an SP-curve (its data is immutable, so the copy shares it).
QZ_tag_t copy_spcurve(Session &s, QZ_tag_t tag) {
  const Slot *sl = s.find(tag);
  if (!sl || !data_of<SpCurveData>(sl)) return 0;
  Slot c;
  c.cls = QZ_CLASS_spcurve;
  // The copy belongs to the current partition, whatever partition the original is in.
  c.partition = s.current_partition;
  c.data = sl->data;
  return s.add(c);
}

}  // namespace qzk

using namespace qzk;

// Projects the interval of the curve onto the surface, traces the result back into space, and
// keeps it only if it agrees with both the surface and the original curve. A curve that fails any
// of these tests is no error: the call succeeds with a count of 0, so callers must look at the
// count.
extern "C" QZ_error_t QZ_CURVE_make_spcurves(QZ_tag_t curve, const QZ_INTERVAL_t *interval, QZ_tag_t surf,
                                             const QZ_CURVE_make_spcurves_o_t *options, int *n_spcurves,
                                             QZ_tag_t **spcurves, QZ_INTERVAL_t **intervals) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!n_spcurves || !interval) return QZ_ERROR_bad_argument;
    *n_spcurves = 0;
    if (spcurves) *spcurves = nullptr;
    if (intervals) *intervals = nullptr;
    Handle(Geom_Curve) c;
    Handle(Geom_Surface) f;
    if (QZ_error_t e = get_curve(s, curve, &c)) return e;
    if (QZ_error_t e = get_surface(s, surf, &f)) return e;
    double tol = kDefaultTolerance;
    if (options && options->tolerance != 0) {
      if (!good_tolerance(options->tolerance)) return QZ_ERROR_bad_argument;
      // A tolerance finer than the session precision is raised to it.
      tol = std::max(options->tolerance, kSessionPrecision);
    }
    double a = interval->value[0], b = interval->value[1];
    // Refuses infinite ends as well as reversed or empty intervals, since the sampling below
    // divides a finite, positive length.
    if (!std::isfinite(a) || !std::isfinite(b) || b - a <= Precision::PConfusion()) return QZ_ERROR_bad_argument;
    double lo = c->FirstParameter(), hi = c->LastParameter();
    clamp_range(lo, hi);
    // A periodic curve may be given an interval past its own range: on a circle running from 0 to
    // 2 pi, the interval 5 to 8 crosses the start point and is accepted. Other curves must contain
    // the interval.
    if (!c->IsPeriodic() && (a < lo - Precision::PConfusion() || b > hi + Precision::PConfusion()))
      return QZ_ERROR_bad_argument;

    std::vector<QZ_tag_t> made;
    std::vector<QZ_INTERVAL_t> spans;
    // A curve that leaves the surface anywhere in the interval has no SP-curve on it.
    bool on = true;
    for (int i = 0; on && i <= kSamples; ++i) {
      // For the interval 0 to 12 the samples are 0.5 apart. The first one off the surface ends the
      // loop.
      const gp_Pnt p = c->Value(a + (b - a) * i / kSamples);
      GeomAPI_ProjectPointOnSurf proj(p, f);
      on = proj.NbPoints() > 0 && proj.LowerDistance() <= tol;
    }
    if (on) {
      Handle(Geom_TrimmedCurve) piece = new Geom_TrimmedCurve(c, a, b);
      // Curve2d writes the tolerance it attained into its last argument, so it gets a copy and the
      // later tests still use the one requested.
      double reached = tol;
      Handle(Geom2d_Curve) pcurve = GeomProjLib::Curve2d(piece, a, b, f, reached);
      Handle(Geom_Curve) traced = pcurve.IsNull() ? nullptr : trace(pcurve, f, a, b, tol);
      // Compares both curves at equal parameters, which also catches a trace with the right shape
      // but a different parametrisation.
      if (!traced.IsNull() && pcurve_gap(traced, pcurve, f, a, b, kSamples) <= tol) {
        // The trace follows the projected curve, so it can lie on the surface and still stray from
        // the curve the caller gave. This measures that distance, again at equal parameters.
        double worst = 0;
        for (int i = 0; i <= kSamples; ++i) {
          const double t = a + (b - a) * i / kSamples;
          worst = std::max(worst, traced->Value(t).Distance(c->Value(t)));
        }
        if (worst <= tol) {
          made.push_back(add_spcurve(s, traced, pcurve, f));
          spans.push_back(QZ_INTERVAL_t{{traced->FirstParameter(), traced->LastParameter()}});
        }
      }
    }
    // Both calls write n_spcurves. The counts agree because made and spans grow together.
    if (QZ_error_t e = out_array(made, n_spcurves, spcurves)) return e;
    return out_array(spans, n_spcurves, intervals);
  });
}

// Reads the B-curve as a curve in the surface's parameters and traces it into space. The new
// SP-curve keeps the knots, and so the parameter range, of the curve it was given.
extern "C" QZ_error_t QZ_SPCURVE_create(const QZ_SPCURVE_sf_t *sf, QZ_tag_t *spcurve) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!sf || !spcurve) return QZ_ERROR_bad_argument;
    *spcurve = 0;
    Handle(Geom_Surface) f;
    if (QZ_error_t e = get_surface(s, sf->surface, &f)) return e;
    if (QZ_error_t e = need(s, sf->curve, QZ_CLASS_bcurve, nullptr)) return e;
    Handle(Geom_Curve) c;
    if (QZ_error_t e = get_curve(s, sf->curve, &c)) return e;
    Handle(Geom_BSplineCurve) bc = Handle(Geom_BSplineCurve)::DownCast(c);
    if (bc.IsNull()) return QZ_ERROR_wrong_class;
    // The parameter curve is a B-curve in the plane z = 0 whose x and y are u and v.
    const int n = bc->NbPoles();
    TColgp_Array1OfPnt2d poles(1, n);
    for (int i = 1; i <= n; ++i) {
      const gp_Pnt p = bc->Pole(i);
      // Testing the poles is enough, because a B-curve lies within the convex hull of its poles.
      if (std::fabs(p.Z()) > kSessionPrecision) return QZ_ERROR_bad_argument;
      poles(i) = gp_Pnt2d(p.X(), p.Y());
    }
    TColStd_Array1OfReal knots(1, bc->NbKnots());
    TColStd_Array1OfInteger mults(1, bc->NbKnots());
    bc->Knots(knots);
    bc->Multiplicities(mults);
    Handle(Geom2d_BSplineCurve) pcurve;
    // The weights must go along, or a rational curve such as an exact circle in u and v would
    // change shape.
    if (bc->IsRational()) {
      TColStd_Array1OfReal weights(1, n);
      bc->Weights(weights);
      pcurve = new Geom2d_BSplineCurve(poles, weights, knots, mults, bc->Degree(), bc->IsPeriodic());
    } else {
      pcurve = new Geom2d_BSplineCurve(poles, knots, mults, bc->Degree(), bc->IsPeriodic());
    }
    const double a = pcurve->FirstParameter(), b = pcurve->LastParameter();
    // The closer trace is tried first; kDefaultTolerance is accepted only when that fails, and
    // failure of both is a modelling failure.
    Handle(Geom_Curve) traced = trace(pcurve, f, a, b, kSessionPrecision * 10);
    if (traced.IsNull()) traced = trace(pcurve, f, a, b, kDefaultTolerance);
    if (traced.IsNull()) return QZ_ERROR_modelling_failure;
    *spcurve = add_spcurve(s, traced, pcurve, f);
    return QZ_ERROR_no_errors;
  });
}

// Each call adds a new surface and a new B-curve to the session, which is why an enquiry runs as a
// change.
extern "C" QZ_error_t QZ_SPCURVE_ask(QZ_tag_t spcurve, QZ_SPCURVE_sf_t *sf) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!sf) return QZ_ERROR_bad_argument;
    if (QZ_error_t e = need(s, spcurve, QZ_CLASS_spcurve, nullptr)) return e;
    Handle(Geom2d_Curve) pcurve;
    Handle(Geom_Surface) f;
    if (!spcurve_parts(s, spcurve, &pcurve, &f)) return QZ_ERROR_wrong_class;
    Handle(Geom2d_BSplineCurve) b2 = Handle(Geom2d_BSplineCurve)::DownCast(pcurve);
    // The projection in QZ_CURVE_make_spcurves can give a line or another curve type, while curves
    // from QZ_SPCURVE_create are B-splines already and skip the conversion.
    if (b2.IsNull()) {
      const double a = pcurve->FirstParameter(), b = pcurve->LastParameter();
      b2 = Geom2dConvert::CurveToBSplineCurve(new Geom2d_TrimmedCurve(pcurve, a, b));
    }
    const int n = b2->NbPoles();
    TColgp_Array1OfPnt poles(1, n);
    // u and v become x and y with z = 0, the form QZ_SPCURVE_create demands, so the result can be
    // passed back to it.
    for (int i = 1; i <= n; ++i) poles(i) = gp_Pnt(b2->Pole(i).X(), b2->Pole(i).Y(), 0);
    TColStd_Array1OfReal knots(1, b2->NbKnots());
    TColStd_Array1OfInteger mults(1, b2->NbKnots());
    b2->Knots(knots);
    b2->Multiplicities(mults);
    Handle(Geom_BSplineCurve) flat;
    if (b2->IsRational()) {
      TColStd_Array1OfReal weights(1, n);
      b2->Weights(weights);
      flat = new Geom_BSplineCurve(poles, weights, knots, mults, b2->Degree(), b2->IsPeriodic());
    } else {
      flat = new Geom_BSplineCurve(poles, knots, mults, b2->Degree(), b2->IsPeriodic());
    }
    // The copy keeps the new surface entity apart from the one the SP-curve holds.
    sf->surface = add_geometry(s, f->Copy());
    sf->curve = add_geometry(s, flat);
    return QZ_ERROR_no_errors;
  });
}
