#include "band_seam.h"

#include "explore.h"

#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom2dConvert.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <ShapeAnalysis_Edge.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qzk {
namespace {

// A bound of a band: one closed edge, with its curve on the face.
struct Bound {
  TopoDS_Edge edge;
  Handle(Geom2d_Curve) pcurve;
  double a = 0, b = 0;
  double along(double t, int d) const { return pcurve->Value(t).Coord(d + 1); }
};

// The bound's parameter where its curve on the face reaches `at` in the closed direction d; the
// curve runs once round there, so it is monotone.
double parameter_at(const Bound &bd, int d, double at) {
  double lo = bd.a, hi = bd.b;
  const bool rising = bd.along(hi, d) > bd.along(lo, d);
  for (int i = 0; i < 200 && hi - lo > 1e-15 * std::max(1.0, std::fabs(hi)); ++i) {
    const double mid = 0.5 * (lo + hi);
    ((bd.along(mid, d) < at) == rising ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

// The closed, not periodic, direction of a B-surface (0 u, 1 v), or -1.
int closed_direction(const Handle(Geom_BSplineSurface) &s) {
  if (s->IsVClosed() && !s->IsVPeriodic()) return 1;
  if (s->IsUClosed() && !s->IsUPeriodic()) return 0;
  return -1;
}

// The face's two bounds when it is a seamless band round direction d of its surface.
bool band_bounds(const TopoDS_Face &fwd, int d, double period, std::vector<Bound> *bounds) {
  for (TopoDS_Iterator w(fwd); w.More(); w.Next()) {
    if (w.Value().ShapeType() != TopAbs_WIRE) return false;
    TopoDS_Iterator e(w.Value());
    if (!e.More()) return false;
    Bound bd;
    bd.edge = TopoDS::Edge(e.Value());
    e.Next();
    if (e.More() || !BRep_Tool::IsClosed(bd.edge) || BRep_Tool::IsClosed(bd.edge, fwd)) return false;
    bd.pcurve = BRep_Tool::CurveOnSurface(bd.edge, fwd, bd.a, bd.b);
    if (bd.pcurve.IsNull()) return false;
    if (std::fabs(std::fabs(bd.along(bd.b, d) - bd.along(bd.a, d)) - period) > 1e-9 * period) return false;
    bounds->push_back(bd);
  }
  return bounds->size() == 2;
}

// The closed curve as one that runs on round past its end (period `span`), or null.
Handle(Geom_Curve) periodic_curve(const Handle(Geom_Curve) &curve, double span) {
  if (curve->IsPeriodic()) return std::fabs(curve->Period() - span) < 1e-12 * span ? curve : nullptr;
  Handle(Geom_BSplineCurve) bs = Handle(Geom_BSplineCurve)::DownCast(curve->Copy());
  if (bs.IsNull() || !bs->IsClosed()) return nullptr;
  bs->SetPeriodic();
  return std::fabs(bs->Period() - span) < 1e-12 * span ? bs : nullptr;
}

// The bound's curve on the face run from t to its end and on from its start, one period further
// in the closed direction, back to t: parameters t .. t + (b - a). The two pieces of the same
// B-curve are joined at b, where they meet, keeping their parameters.
Handle(Geom2d_Curve) turned_pcurve(const Bound &bd, double t) {
  const Handle(Geom2d_BSplineCurve) whole =
      Geom2dConvert::CurveToBSplineCurve(new Geom2d_TrimmedCurve(bd.pcurve, bd.a, bd.b));
  const Handle(Geom2d_BSplineCurve) head = Handle(Geom2d_BSplineCurve)::DownCast(whole->Copy());
  const Handle(Geom2d_BSplineCurve) tail = Handle(Geom2d_BSplineCurve)::DownCast(whole->Copy());
  head->Segment(t, bd.b);
  tail->Segment(bd.a, t);
  tail->Translate(gp_Vec2d(whole->Value(bd.a), whole->Value(bd.b)));
  const int deg = whole->Degree(), n_head = head->NbPoles(), n_tail = tail->NbPoles();
  const int k_head = head->NbKnots(), k_tail = tail->NbKnots();
  if (head->Multiplicity(k_head) != deg + 1 || tail->Multiplicity(1) != deg + 1) return nullptr;
  // A rational tail is scaled to meet the head's last weight (the same curve).
  const double scale = head->Weight(n_head) / tail->Weight(1);
  TColgp_Array1OfPnt2d poles(1, n_head + n_tail - 1);
  TColStd_Array1OfReal weights(1, n_head + n_tail - 1);
  for (int i = 1; i <= n_head; ++i) poles(i) = head->Pole(i), weights(i) = head->Weight(i);
  for (int i = 2; i <= n_tail; ++i) poles(n_head + i - 1) = tail->Pole(i), weights(n_head + i - 1) = tail->Weight(i) * scale;
  TColStd_Array1OfReal knots(1, k_head + k_tail - 1);
  TColStd_Array1OfInteger mults(1, k_head + k_tail - 1);
  for (int i = 1; i <= k_head; ++i) knots(i) = head->Knot(i), mults(i) = head->Multiplicity(i);
  mults(k_head) = deg;
  for (int i = 2; i <= k_tail; ++i)
    knots(k_head + i - 1) = tail->Knot(i) + (bd.b - bd.a), mults(k_head + i - 1) = tail->Multiplicity(i);
  try {
    return whole->IsRational() ? new Geom2d_BSplineCurve(poles, weights, knots, mults, deg)
                               : new Geom2d_BSplineCurve(poles, knots, mults, deg);
  } catch (const Standard_Failure &) {
    return nullptr;
  }
}

// Deviation of an edge from its curve on the band, so that its tolerance covers it.
void cover_deviation(const TopoDS_Edge &e, const TopoDS_Face &band) {
  double dev = 0;
  ShapeAnalysis_Edge().CheckSameParameter(e, band, dev, 23);
  if (dev <= BRep_Tool::Tolerance(e)) return;
  BRep_Builder bb;
  bb.UpdateEdge(e, dev);
  TopoDS_Vertex a, b;
  TopExp::Vertices(e, a, b);
  for (const TopoDS_Vertex &v : {a, b})
    if (!v.IsNull() && BRep_Tool::Tolerance(v) < dev) bb.UpdateVertex(v, dev);
}

// The band's loop runs anticlockwise in (u, v): when the closed direction is v, across at the seam,
// up the upper bound (the one with the larger other coordinate), back across one period on and
// down the lower bound; when it is u, mirrored.
class BandBuilder {
 public:
  BandBuilder(int d, double period, double seam_at, const Handle(Geom_Surface) &surface, double face_tol)
      : d_(d), period_(period), seam_at_(seam_at), ccw_(d == 1) {
    bb_.MakeFace(band_, surface, face_tol);
  }

  // Bound k (0 the lower bound, 1 the upper) as a closed edge starting where the seam meets it
  // (the same curve run from there once round), its curve on the band moved by whole periods
  // into [seam_at, seam_at + period], oriented along the loop. False when its curve cannot be
  // run round from another start.
  bool add_bound(int k, const Bound &bd, const Handle(BRepTools_History) &history) {
    double ea = 0, eb = 0;
    Handle(Geom_Curve) curve = BRep_Tool::Curve(bd.edge, ea, eb);
    Handle(Geom2d_Curve) pc = bd.pcurve;
    double a = bd.a, b = bd.b;
    TopoDS_Vertex start, end;
    TopExp::Vertices(bd.edge, start, end);
    const double lo = std::min(bd.along(a, d_), bd.along(b, d_));
    if (std::fabs(std::remainder(lo - seam_at_, period_)) > 1e-12 * period_) {
      const double t = parameter_at(bd, d_, seam_at_ + std::ceil((lo - seam_at_) / period_) * period_);
      curve = periodic_curve(curve, b - a);
      pc = turned_pcurve(bd, t);
      if (curve.IsNull() || pc.IsNull()) return false;
      b = t + (b - a);
      a = t;
      bb_.MakeVertex(start, curve->Value(t), BRep_Tool::Tolerance(start));
    }
    const double tol = BRep_Tool::Tolerance(bd.edge);
    TopoDS_Edge edge;
    bb_.MakeEdge(edge, curve, tol);
    bb_.Add(edge, start.Oriented(TopAbs_FORWARD));
    bb_.Add(edge, start.Oriented(TopAbs_REVERSED));
    bb_.Range(edge, a, b);
    const double mid = 0.5 * (pc->Value(a).Coord(d_ + 1) + pc->Value(b).Coord(d_ + 1));
    const double shift = -std::floor((mid - seam_at_) / period_) * period_;
    pc = Handle(Geom2d_Curve)::DownCast(pc->Copy());
    pc->Translate(gp_Vec2d(d_ == 0 ? shift : 0, d_ == 1 ? shift : 0));
    bb_.UpdateEdge(edge, pc, band_, tol);
    bb_.Range(edge, band_, a, b);
    const bool plus = (k == 1) == ccw_;  // the loop runs this bound along the closed direction
    const bool forward = (pc->Value(b).Coord(d_ + 1) > pc->Value(a).Coord(d_ + 1)) == plus;
    bound_[k] = TopoDS::Edge(edge.Oriented(forward ? TopAbs_FORWARD : TopAbs_REVERSED));
    seam_vertex_[k] = start;
    seam_across_[k] = pc->Value(a).Coord(2 - d_);
    history->AddModified(bd.edge, edge);
    return true;
  }

  // The seam along the iso line at seam_at from the lower bound to the upper one, and the loop.
  TopoDS_Face finish(const Handle(Geom_BSplineSurface) &surface) {
    const int o = 1 - d_;
    const double tol = std::max(BRep_Tool::Tolerance(seam_vertex_[0]), BRep_Tool::Tolerance(seam_vertex_[1]));
    TopoDS_Edge seam;
    bb_.MakeEdge(seam, d_ == 1 ? surface->VIso(seam_at_) : surface->UIso(seam_at_), tol);
    bb_.Add(seam, seam_vertex_[0].Oriented(TopAbs_FORWARD));
    bb_.Add(seam, seam_vertex_[1].Oriented(TopAbs_REVERSED));
    gp_Pnt2d low, high;
    low.SetCoord(o + 1, 0);
    low.SetCoord(d_ + 1, seam_at_);
    high = low;
    high.SetCoord(d_ + 1, seam_at_ + period_);
    const gp_Dir2d across(o == 0 ? 1 : 0, o == 1 ? 1 : 0);
    // Forward the seam runs across the band, at seam_at in the anticlockwise loop of a v band.
    const Handle(Geom2d_Line) at_low = new Geom2d_Line(low, across), at_high = new Geom2d_Line(high, across);
    bb_.UpdateEdge(seam, ccw_ ? at_low : at_high, ccw_ ? at_high : at_low, band_, tol);
    bb_.Range(seam, seam_across_[0], seam_across_[1]);
    TopoDS_Wire loop;
    bb_.MakeWire(loop);
    bb_.Add(loop, seam.Oriented(TopAbs_FORWARD));
    bb_.Add(loop, bound_[1]);
    bb_.Add(loop, seam.Oriented(TopAbs_REVERSED));
    bb_.Add(loop, bound_[0]);
    loop.Closed(true);
    bb_.Add(band_, loop);
    for (Explorer e(band_, TopAbs_EDGE); e.More(); e.Next()) cover_deviation(TopoDS::Edge(e.Current()), band_);
    return band_;
  }

 private:
  const int d_;
  const double period_, seam_at_;
  const bool ccw_;
  BRep_Builder bb_;
  TopoDS_Face band_;
  TopoDS_Vertex seam_vertex_[2];
  double seam_across_[2] = {0, 0};  // where each bound meets the seam, across the band
  TopoDS_Edge bound_[2];  // oriented along the loop
};

// The band in its sound form, or a null face when the face is no seamless band.
TopoDS_Face seamed_band(const TopoDS_Face &face, const Handle(BRepTools_History) &history) {
  const TopoDS_Face fwd = TopoDS::Face(face.Oriented(TopAbs_FORWARD));
  TopLoc_Location loc;
  const Handle(Geom_BSplineSurface) surface = Handle(Geom_BSplineSurface)::DownCast(BRep_Tool::Surface(fwd, loc));
  if (surface.IsNull() || !loc.IsIdentity()) return {};
  const int d = closed_direction(surface);
  if (d < 0) return {};
  double u0, u1, v0, v1;
  surface->Bounds(u0, u1, v0, v1);
  const double period = d == 1 ? v1 - v0 : u1 - u0;
  std::vector<Bound> bounds;
  if (!band_bounds(fwd, d, period, &bounds)) return {};
  Handle(Geom_BSplineSurface) periodic = Handle(Geom_BSplineSurface)::DownCast(surface->Copy());
  try {
    d == 1 ? periodic->SetVPeriodic() : periodic->SetUPeriodic();
  } catch (const Standard_Failure &) {
    return {};
  }
  const int o = 1 - d;
  if (bounds[0].pcurve->Value(bounds[0].a).Coord(o + 1) > bounds[1].pcurve->Value(bounds[1].a).Coord(o + 1))
    std::swap(bounds[0], bounds[1]);
  // The seam runs where the lower bound starts, so that only the upper one is split.
  BandBuilder band(d, period, bounds[0].along(bounds[0].a, d), periodic, BRep_Tool::Tolerance(fwd));
  Handle(BRepTools_History) local = new BRepTools_History();
  try {
    for (int k = 0; k < 2; ++k)
      if (!band.add_bound(k, bounds[k], local)) return {};
    const TopoDS_Face sound = band.finish(periodic);
    history->Merge(local);
    history->AddModified(face, sound);
    return TopoDS::Face(sound.Oriented(face.Orientation()));
  } catch (const Standard_Failure &) {
    return {};
  }
}

}  // namespace

TopoDS_Shape seamed_bands(const TopoDS_Shape &shape, const Handle(BRepTools_History) &history) {
  BRepTools_ReShape reshape;
  bool any = false;
  for (Explorer f(shape, TopAbs_FACE); f.More(); f.Next()) {
    const TopoDS_Face sound = seamed_band(TopoDS::Face(f.Current()), history);
    if (sound.IsNull()) continue;
    reshape.Replace(f.Current(), sound);
    any = true;
  }
  return any ? reshape.Apply(shape, TopAbs_FACE) : shape;
}

}  // namespace qzk
