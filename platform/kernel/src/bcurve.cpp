// B-curves made from other curves, joined from pieces, reversed curves and knot insertion.
#include "entities.h"
#include "geometry_access.h"

#include <qz/qz_bcurve.h>

#include <GeomConvert.hxx>
#include <GeomFill_BSplineCurves.hxx>
#include <Geom_BSplineSurface.hxx>
#include <GeomConvert_ApproxCurve.hxx>
#include <GeomConvert_CompCurveToBSplineCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>

#include <cmath>
#include <vector>

using namespace qzk;

namespace {

constexpr int kMaxApproxDegree = 8;
constexpr int kMaxApproxSegments = 200;
// Distance in model units, passed to the joiner as well as used in the end checks, so both accept
// the same gaps.
constexpr double kJoinGap = 1.0e-6;  // consecutive pieces meet this closely

// The classes exact_piece can turn into a B-curve without error; a parabola, a Bezier curve or an
// offset curve is not among them and goes to approximate.
bool is_exact_class(const Handle(Geom_Curve) &c) {
  return c->IsKind(STANDARD_TYPE(Geom_Line)) || c->IsKind(STANDARD_TYPE(Geom_Circle)) ||
         c->IsKind(STANDARD_TYPE(Geom_Ellipse)) || c->IsKind(STANDARD_TYPE(Geom_BSplineCurve));
}

// The exact B-curve of the piece [a, b]: a segment of a B-curve, the conversion of a trimmed
// line or conic otherwise. Periodic curves are opened first so that the piece may cross the seam.
Handle(Geom_BSplineCurve) exact_piece(const Handle(Geom_Curve) &c, double a, double b) {
  Handle(Geom_BSplineCurve) src = Handle(Geom_BSplineCurve)::DownCast(c);
  if (src.IsNull()) return GeomConvert::CurveToBSplineCurve(new Geom_TrimmedCurve(c, a, b));
  // SetNotPeriodic and Segment change a curve in place, so they work on a copy and the curve
  // handed in stays as it was.
  Handle(Geom_BSplineCurve) piece = Handle(Geom_BSplineCurve)::DownCast(src->Copy());
  if (piece->IsPeriodic()) {
    piece->SetNotPeriodic();
    if (a < piece->FirstParameter() - Precision::PConfusion()) return nullptr;
  }
  // Opened or not, the curve now covers one stretch of knots. With knots over [0, 1], a request
  // for [0.8, 1.2] gets null here, and QZ_CURVE_make_bcurve then falls back to approximate.
  if (b > piece->LastParameter() + Precision::PConfusion()) return nullptr;
  // A request for the whole range, within PConfusion, returns the copy uncut, with its knots and
  // poles unchanged.
  if (a > piece->FirstParameter() + Precision::PConfusion() || b < piece->LastParameter() - Precision::PConfusion())
    piece->Segment(a, b);
  return piece;
}

// A C2 approximation of the piece [a, b], or null when none comes within the tolerance.
Handle(Geom_BSplineCurve) approximate(const Handle(Geom_Curve) &c, double a, double b, double tolerance) {
  GeomConvert_ApproxCurve approx(new Geom_TrimmedCurve(c, a, b), tolerance, GeomAbs_C2, kMaxApproxSegments,
                                 kMaxApproxDegree);
  // The builder can run into the segment or degree limit and still offer a result, so its reported
  // error is compared with the tolerance before the curve is accepted.
  if (!approx.HasResult() || approx.MaxError() > tolerance) return nullptr;
  return approx.Curve();
}

// A free B-curve of the session whose geometry may be replaced.
QZ_error_t free_bcurve(Session &s, QZ_tag_t tag, Handle(Geom_BSplineCurve) *curve) {
  const Slot *sl;
  if (QZ_error_t e = need(s, tag, QZ_CLASS_bcurve, &sl)) return e;
  // An index of 0 or more marks a curve attached to a body; it is refused, since changing it would
  // change the shape of an edge behind the body's back.
  if (sl->index >= 0) return QZ_ERROR_bad_argument;
  *curve = Handle(Geom_BSplineCurve)::DownCast(data_of<GeomData>(sl)->geom);
  // The class tag alone does not settle the stored type: a bcurve may be held as a Bezier, which
  // makes the cast null.
  return curve->IsNull() ? QZ_ERROR_wrong_class : QZ_ERROR_no_errors;
}

// The knots counted with their repeats. QZ_BCURVE_add_knot compares the sum before and after: a
// clamped cubic over [0, 1] has 4 + 4 = 8, and 9 once 0.5 is inserted.
int total_multiplicity(const Handle(Geom_BSplineCurve) &c) {
  int sum = 0;
  for (int i = 1; i <= c->NbKnots(); ++i) sum += c->Multiplicity(i);
  return sum;
}

}  // namespace

// Takes the exact form when it is asked for and available, and otherwise approximates within the
// tolerance; *exact tells the caller which one was made. The outputs are reset before the curve is
// looked up, so a later refusal leaves no stale tag.
extern "C" QZ_error_t QZ_CURVE_make_bcurve(QZ_tag_t curve, const QZ_INTERVAL_t *interval,
                                           QZ_logical_t exact_if_possible, QZ_logical_t allow_rational,
                                           double tolerance, QZ_tag_t *bcurve, QZ_logical_t *exact) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    // Written as a negated comparison so that a NaN tolerance is refused too.
    if (!interval || !bcurve || !(tolerance > 0)) return QZ_ERROR_bad_argument;
    *bcurve = 0;
    if (exact) *exact = QZ_LOGICAL_false;
    Handle(Geom_Curve) c;
    if (QZ_error_t e = get_curve(s, curve, &c)) return e;
    const double a = interval->value[0], b = interval->value[1];
    if (!(b - a > Precision::PConfusion()) || !std::isfinite(a) || !std::isfinite(b)) return QZ_ERROR_bad_argument;
    if (!c->IsPeriodic() &&
        (a < c->FirstParameter() - Precision::PConfusion() || b > c->LastParameter() + Precision::PConfusion()))
      return QZ_ERROR_bad_argument;
    // A periodic curve may start anywhere but run at most once round: on a circle (period about
    // 6.283) [5, 11] spans 6 and passes, [0, 7] does not.
    if (c->IsPeriodic() && b - a > c->Period() + Precision::PConfusion()) return QZ_ERROR_bad_argument;
    Handle(Geom_BSplineCurve) result;
    bool isExact = false;
    if (exact_if_possible && is_exact_class(c)) {
      result = exact_piece(c, a, b);
      // An arc converts exactly only to a rational B-curve, so when rationals are not allowed it
      // counts as not exact and is approximated; a line's conversion has no weights and stays
      // exact.
      isExact = !result.IsNull() && (allow_rational || !result->IsRational());
    }
    if (!isExact) result = approximate(c, a, b, tolerance);
    if (result.IsNull()) return QZ_ERROR_modelling_failure;
    *bcurve = add_geometry(s, result);
    if (exact) *exact = isExact ? QZ_LOGICAL_true : QZ_LOGICAL_false;
    return QZ_ERROR_no_errors;
  });
}

// Reversed returns a new curve, so the original tag keeps its direction and the result gets a tag
// of its own.
extern "C" QZ_error_t QZ_CURVE_make_curve_reversed(QZ_tag_t curve, QZ_tag_t *reversed) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!reversed) return QZ_ERROR_bad_argument;
    *reversed = 0;
    Handle(Geom_Curve) c;
    if (QZ_error_t e = get_curve(s, curve, &c)) return e;
    *reversed = add_geometry(s, c->Reversed());
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BCURVE_add_knot(QZ_tag_t bcurve, double knot) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    Handle(Geom_BSplineCurve) c;
    if (QZ_error_t e = free_bcurve(s, bcurve, &c)) return e;
    // The finite test comes first because a NaN knot would pass both range comparisons.
    if (!std::isfinite(knot) || knot < c->Knot(1) - Precision::PConfusion() ||
        knot > c->Knot(c->NbKnots()) + Precision::PConfusion())
      return QZ_ERROR_bad_argument;
    // The stored geometry is shared with partition marks: the change goes into a copy.
    Handle(Geom_BSplineCurve) edited = Handle(Geom_BSplineCurve)::DownCast(c->Copy());
    const int before = total_multiplicity(edited);
    // The last argument makes a knot already present gain one more repeat; without it, asking for
    // multiplicity 1 there would change nothing.
    edited->InsertKnot(knot, 1, Precision::PConfusion(), Standard_True);
    // An unchanged sum means the knot already has all the repeats it can take. Returning here,
    // before s.edit, leaves the stored curve alone.
    if (total_multiplicity(edited) == before) return QZ_ERROR_bad_argument;
    auto d = std::make_shared<GeomData>();
    d->geom = edited;
    s.edit(bcurve).data = d;
    return QZ_ERROR_no_errors;
  });
}

// Builds the ruled surface between the two curves, straight lines joining matching parameters;
// curves that run opposite ways therefore give a twisted surface.
extern "C" QZ_error_t QZ_BCURVE_make_bsurf_lofted(QZ_tag_t bcurve_1, QZ_tag_t bcurve_2, QZ_tag_t *bsurf) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (!bsurf) return QZ_ERROR_bad_argument;
    *bsurf = 0;
    Handle(Geom_BSplineCurve) c[2];
    const QZ_tag_t tags[2] = {bcurve_1, bcurve_2};
    for (int i = 0; i < 2; ++i) {
      if (QZ_error_t e = need(s, tags[i], QZ_CLASS_bcurve, nullptr)) return e;
      Handle(Geom_Curve) g;
      if (QZ_error_t e = get_curve(s, tags[i], &g)) return e;
      c[i] = Handle(Geom_BSplineCurve)::DownCast(g->Copy());
      if (c[i].IsNull()) return QZ_ERROR_wrong_class;
    }
    GeomFill_BSplineCurves fill(c[0], c[1], GeomFill_StretchStyle);
    const Handle(Geom_BSplineSurface) surf = fill.Surface();
    if (surf.IsNull()) return QZ_ERROR_modelling_failure;
    *bsurf = add_geometry(s, surf);
    return QZ_ERROR_no_errors;
  });
}

// Chains the pieces into one B-curve; a single piece skips the loop and comes back as a new curve.
extern "C" QZ_error_t QZ_BCURVE_join(int n_bcurves, const QZ_tag_t *bcurves, QZ_tag_t *bcurve,
                                     QZ_INTERVAL_t *interval) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (n_bcurves < 1 || !bcurves || !bcurve) return QZ_ERROR_bad_argument;
    *bcurve = 0;
    std::vector<Handle(Geom_BSplineCurve)> pieces;
    for (int i = 0; i < n_bcurves; ++i) {
      if (QZ_error_t e = need(s, bcurves[i], QZ_CLASS_bcurve, nullptr)) return e;
      Handle(Geom_Curve) c;
      if (QZ_error_t e = get_curve(s, bcurves[i], &c)) return e;
      // An edge's B-curve may be held as a Bezier piece.
      Handle(Geom_BSplineCurve) b = GeomConvert::CurveToBSplineCurve(c);
      if (b.IsNull()) return QZ_ERROR_wrong_class;
      b = Handle(Geom_BSplineCurve)::DownCast(b->Copy());
      if (b->IsPeriodic()) b->SetNotPeriodic();
      pieces.push_back(b);
    }
    GeomConvert_CompCurveToBSplineCurve joined(pieces[0]);
    for (size_t i = 1; i < pieces.size(); ++i) {
      // Pieces join in the order given: one that only meets the start so far is not next.
      const gp_Pnt end = joined.BSplineCurve()->EndPoint();
      // Either end of the next piece may meet the end so far: after a piece ending at x = 10, one
      // running from 20 to 10 is taken and turned round.
      if (end.Distance(pieces[i]->StartPoint()) > kJoinGap && end.Distance(pieces[i]->EndPoint()) > kJoinGap)
        return QZ_ERROR_not_connected;
      // The last argument picks the far end when a piece touches both ends, as the one closing a
      // loop does.
      if (!joined.Add(pieces[i], kJoinGap, Standard_True)) return QZ_ERROR_not_connected;
    }
    Handle(Geom_BSplineCurve) out = joined.BSplineCurve();
    if (out.IsNull()) return QZ_ERROR_modelling_failure;
    *bcurve = add_geometry(s, out);
    // Read from the joined curve, since joining can rescale a piece's parameter and the pieces'
    // own ranges need not add up to it.
    if (interval) *interval = QZ_INTERVAL_t{{out->FirstParameter(), out->LastParameter()}};
    return QZ_ERROR_no_errors;
  });
}
