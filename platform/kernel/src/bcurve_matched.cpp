// B-curves brought to one form (degree, rationality, knots on [0, 1]) with their shapes unchanged,
// as the columns of a loft need them; and the edges a curve belongs to.
#include "entities.h"
#include "geometry_access.h"
#include "input_checks.h"

#include <qz/qz_ext.h>
#include <BSplCLib.hxx>
#include <GeomConvert.hxx>
#include <GeomFill_Profiler.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include <cmath>
#include <vector>

using namespace qzk;

namespace {

// The curve as a clamped B-curve over [0, 1] (a periodic one opened at its start); null when it
// is unbounded.
Handle(Geom_BSplineCurve) clamped_on_unit(const Handle(Geom_Curve) &c) {
  const double t0 = c->FirstParameter(), t1 = c->LastParameter();
  if (Precision::IsInfinite(t0) || Precision::IsInfinite(t1)) return nullptr;
  Handle(Geom_BSplineCurve) b = Handle(Geom_BSplineCurve)::DownCast(c->Copy());
  // Curves that are not B-curves are converted over their full range, a whole circle included.
  if (b.IsNull()) b = GeomConvert::CurveToBSplineCurve(new Geom_TrimmedCurve(c, t0, t1));
  if (b.IsNull()) return nullptr;
  // Opening changes the knots and their number, so it has to come before they are counted and
  // read.
  if (b->IsPeriodic()) b->SetNotPeriodic();
  TColStd_Array1OfReal knots(1, b->NbKnots());
  b->Knots(knots);
  // A linear map that leaves the poles alone, so the shape is unchanged: knots 2, 3, 6 become 0,
  // 0.25, 1.
  BSplCLib::Reparametrize(0.0, 1.0, knots);
  b->SetKnots(knots);
  return b;
}

}  // namespace

// All curves go into one profiler, which raises them to the highest degree and gives them the
// union of their knots. A line matched with a cubic that has a knot at 0.5 becomes a cubic with
// multiplicities 4, 1, 4 and so 5 poles. The caller's array must have room for n_curves tags.
extern "C" QZ_error_t QZ_BCURVE_make_matched(int n_curves, const QZ_tag_t *curves,
                                            const QZ_BCURVE_make_matched_o_t *options, QZ_tag_t *matched) {
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    if (n_curves < 1 || !curves || !matched || (options && options->o_t_version != 1)) return QZ_ERROR_bad_argument;
    GeomFill_Profiler profiler;
    for (int i = 0; i < n_curves; ++i) {
      Handle(Geom_Curve) c;
      if (QZ_error_t e = get_curve(s, curves[i], &c)) return e;
      Handle(Geom_BSplineCurve) b = clamped_on_unit(c);
      if (b.IsNull()) return QZ_ERROR_bad_argument;
      profiler.AddCurve(b);
    }
    // Runs only after the last AddCurve, because the common degree and knots depend on every
    // curve; the counts read next are valid from here on.
    profiler.Perform(Precision::PConfusion());
    const int n_poles = profiler.NbPoles(), n_knots = profiler.NbKnots();
    TColStd_Array1OfReal knots(1, n_knots);
    TColStd_Array1OfInteger mults(1, n_knots);
    profiler.KnotsAndMults(knots, mults);
    std::vector<QZ_tag_t> made;
    // The profiler numbers its curves from 1, in the order they were added.
    for (int i = 1; i <= n_curves; ++i) {
      TColgp_Array1OfPnt poles(1, n_poles);
      TColStd_Array1OfReal weights(1, n_poles);
      profiler.Poles(i, poles);
      profiler.Weights(i, weights);
      bool rational = false;
      // Weights that are all 1 within PConfusion carry nothing, so such a curve is built without
      // them.
      for (double w : weights) rational = rational || std::fabs(w - 1.0) > Precision::PConfusion();
      Handle(Geom_BSplineCurve) b = rational ? new Geom_BSplineCurve(poles, weights, knots, mults, profiler.Degree())
                                             : new Geom_BSplineCurve(poles, knots, mults, profiler.Degree());
      made.push_back(add_geometry(s, b));
    }
    // Written last, so a curve refused in the first loop leaves the caller's array untouched.
    for (int i = 0; i < n_curves; ++i) matched[i] = made[i];
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_CURVE_ask_edges(QZ_tag_t curve, int *n_edges, QZ_tag_t **edges) {
  // Cleared before the session is entered, so every error return leaves an empty result.
  if (n_edges) *n_edges = 0;
  if (edges) *edges = nullptr;
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!n_edges) return QZ_ERROR_bad_argument;
    const Slot *sl;
    if (QZ_error_t e = need(s, curve, QZ_CLASS_curve, &sl)) return e;
    std::vector<QZ_tag_t> found;
    // A free curve has a negative index and belongs to no edge: the answer is an empty array, not
    // an error.
    if (sl->index >= 0) {
      // Attached: the curve of one edge of its body.
      const BodyData *bd = body_data(s, sl->owner);
      if (!bd) return QZ_ERROR_not_an_entity;
      const int i = bd->index_of(curve, *sl);
      // Curves and edges share one index, and the tag is compared as well, so an index that no
      // longer fits this curve yields no edge.
      if (i >= 0 && i < static_cast<int>(bd->edges.size()) && bd->curves[i] == curve) found.push_back(bd->edges[i]);
    }
    return out_array(found, n_edges, edges);
  });
}
