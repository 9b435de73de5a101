// The closed-form check of plane faces bounded by lines and arcs: most faces a boolean rebuilds on
// a sheet-metal part are of this kind, and the analyser spends most of its time on them projecting
// each edge onto the plane again and classifying each loop with a sampled polygon.
#include "check_plane_face.h"
#include "check_room.h"
#include "check_support.h"
#include "kernel_internal.h"

#include <BRepCheck_Analyzer.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <Precision.hxx>
#include <BRep_Builder.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>
#include <gp.hxx>
#include <BRep_CurveRepresentation.hxx>
#include <BRep_GCurve.hxx>
#include <BRep_PointRepresentation.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_TFace.hxx>
#include <BRep_TVertex.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Lin2d.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_Surface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Circ.hxx>
#include <gp_Circ2d.hxx>
#include <gp_Pln.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

namespace qzk {

namespace {

constexpr double kTwoPi = 2 * M_PI;

using Piece = PlanePiece;

double cross(const gp_XY &u, const gp_XY &v) { return u.X() * v.Y() - u.Y() * v.X(); }

}  // namespace

PlaneFrame::PlaneFrame(const gp_Ax3 &ax)
    : o(ax.Location().XYZ()), x(ax.XDirection().XYZ()), y(ax.YDirection().XYZ()) {}

gp_XY PlaneFrame::uv(const gp_Pnt &p) const { return gp_XY((p.XYZ() - o).Dot(x), (p.XYZ() - o).Dot(y)); }

gp_Pnt PlaneFrame::at(const gp_XY &uv) const { return gp_Pnt(o + uv.X() * x + uv.Y() * y); }

void PlaneFrame::arc(const gp_Circ &c, double first, double last, PlanePiece *p) const {
  const double turn = c.Axis().Direction().XYZ().Dot(normal()) > 0 ? 1 : -1;
  const gp_XYZ cx = c.XAxis().Direction().XYZ();
  p->arc = true;
  p->c = uv(c.Location());
  p->r = c.Radius();
  p->t0 = std::atan2(cx.Dot(y), cx.Dot(x)) + turn * first;
  p->sweep = turn * (last - first);
}

// Where on the piece the point lies, as a fraction (line) or a turn from the start (arc), and
// whether that is on the piece or within `margin` of it.
bool on_piece(const Piece &p, const gp_XY &x, double margin) {
  if (!p.arc) {
    const gp_XY d = p.b - p.a;
    const double len2 = d.SquareModulus();
    const double s = (x - p.a).Dot(d) / len2, m = margin / std::sqrt(len2);
    return s >= -m && s <= 1 + m;
  }
  double rel = (std::atan2(x.Y() - p.c.Y(), x.X() - p.c.X()) - p.t0) * (p.sweep > 0 ? 1 : -1);
  rel = std::fmod(rel, kTwoPi);
  if (rel < 0) rel += kTwoPi;
  const double m = margin / p.r;
  return rel <= std::abs(p.sweep) + m || rel >= kTwoPi - m;
}

gp_XY middle(const Piece &p) {
  if (!p.arc) return 0.5 * (p.a + p.b);
  const double t = p.t0 + 0.5 * p.sweep;
  return p.c + p.r * gp_XY(std::cos(t), std::sin(t));
}

namespace {

double distance_to(const Piece &p, const gp_XY &x) {
  if (!p.arc) {
    const gp_XY d = p.b - p.a;
    const double s = std::clamp((x - p.a).Dot(d) / d.SquareModulus(), 0.0, 1.0);
    return (x - (p.a + s * d)).Modulus();
  }
  if (on_piece(p, x, 0)) return std::abs((x - p.c).Modulus() - p.r);
  return std::min((x - p.a).Modulus(), (x - p.b).Modulus());
}

// Curves this near to touching touch at one point, as the analyser's intersector (working to
// 1e-10) takes them; the roots of a near tangency are mostly rounding.
constexpr double kTangent = 1e-11;

// The one point where two curves touch, or the two where they cross, `h` either side of `foot`.
void meeting_points(const gp_XY &foot, const gp_XY &side, bool touching, double h, std::vector<gp_XY> *out) {
  if (touching) {
    out->push_back(foot);
    return;
  }
  out->push_back(foot + h * side);
  out->push_back(foot - h * side);
}

}  // namespace

// The points where the pieces' lines or circles meet or come within `margin` (the nearest point
// when they only come near); false when they run together (one line, or one circle) and overlap.
bool crossings(const Piece &p, const Piece &q, double margin, std::vector<gp_XY> *out) {
  if (!p.arc && !q.arc) {
    const gp_XY d1 = p.b - p.a, d2 = q.b - q.a;
    const double l1 = d1.Modulus(), l2 = d2.Modulus(), x = cross(d1, d2);
    if (std::abs(x) > 1e-12 * l1 * l2) {
      out->push_back(p.a + d1 * (cross(q.a - p.a, d2) / x));
      return true;
    }
    if (std::abs(cross(q.a - p.a, d1)) / l1 > margin) return true;  // apart
    // One line: the pieces may touch end to end but not overlap.
    const double s0 = (q.a - p.a).Dot(d1) / (l1 * l1), s1 = (q.b - p.a).Dot(d1) / (l1 * l1);
    const double overlap = (std::min(1.0, std::max(s0, s1)) - std::max(0.0, std::min(s0, s1))) * l1;
    return overlap <= margin;
  }
  if (p.arc && q.arc) {
    const gp_XY d = q.c - p.c;
    const double dist = d.Modulus();
    if (dist <= margin) {  // one centre
      if (std::abs(p.r - q.r) > margin) return true;
      // One circle: the arcs overlap when an end or the middle of one lies inside the other.
      for (const Piece *a : {&p, &q}) {
        const Piece &b = a == &p ? q : p;
        for (const gp_XY &x : {a->a, a->b, middle(*a)})
          if (on_piece(b, x, -margin)) return false;
      }
      return true;
    }
    if (dist > p.r + q.r + margin || dist < std::abs(p.r - q.r) - margin) return true;
    const double along = (dist * dist + p.r * p.r - q.r * q.r) / (2 * dist);
    const gp_XY u = d / dist, n(-u.Y(), u.X()), foot = p.c + along * u;
    const bool touching = std::min(std::abs(dist - p.r - q.r), std::abs(dist - std::abs(p.r - q.r))) <= kTangent;
    meeting_points(foot, n, touching, std::sqrt(std::max(0.0, p.r * p.r - along * along)), out);
    return true;
  }
  const Piece &l = p.arc ? q : p, &a = p.arc ? p : q;
  const gp_XY d = (l.b - l.a) / (l.b - l.a).Modulus();
  const gp_XY foot = l.a + d * (a.c - l.a).Dot(d);
  const double off = (a.c - foot).Modulus();
  if (off > a.r + margin) return true;
  meeting_points(foot, d, std::abs(off - a.r) <= kTangent, std::sqrt(std::max(0.0, a.r * a.r - off * off)), out);
  return true;
}

namespace {

// Whether two pieces meet nowhere but at vertices they share, and come no nearer than `margin`
// elsewhere. A meeting counts as at the vertex within 0.4 of its tolerance: with the curves' ends
// within 0.2 of it and the curves within 0.2 of the plane and of their stored curves, the point
// the analyser measures in space stays inside the 1.1 tolerances it allows there.
// `points` is room for the crossings.
bool apart_but_at_shared_vertices(const Piece &p, const Piece &q, double margin, std::vector<gp_XY> &points) {
  std::array<std::pair<gp_XY, double>, 4> shared;
  int n_shared = 0;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      const int v = i ? p.vb : p.va;
      if (v == (j ? q.vb : q.va)) {
        const double tol = std::min(i ? p.tol_b : p.tol_a, j ? q.tol_b : q.tol_a);
        shared[n_shared++] = {i ? p.b : p.a, tol};
      }
    }
  auto at_shared = [&](const gp_XY &x) {
    for (int k = 0; k < n_shared; ++k)
      if ((x - shared[k].first).Modulus() <= 0.4 * shared[k].second) return true;
    return false;
  };
  points.clear();
  if (!crossings(p, q, margin, &points)) return false;
  for (const gp_XY &x : points)
    if (on_piece(p, x, margin) && on_piece(q, x, margin) && !at_shared(x)) return false;
  // Ends near the other piece: a near miss the crossings above may not show.
  for (const gp_XY &x : {p.a, p.b})
    if (distance_to(q, x) <= margin && !at_shared(x)) return false;
  for (const gp_XY &x : {q.a, q.b})
    if (distance_to(p, x) <= margin && !at_shared(x)) return false;
  return true;
}

}  // namespace

double twice_area(const std::vector<Piece> &pieces, size_t from, size_t to) {
  double sum = 0;
  for (size_t k = from; k < to; ++k) {
    const Piece &p = pieces[k];
    sum += cross(p.a, p.b);
    if (p.arc) sum += p.r * p.r * (p.sweep - std::sin(p.sweep));  // the segment between chord and arc
  }
  return sum;
}

// Whether the point lies inside the loop, by the crossings of a ray towards +u; -1 when the ray
// passes too near an end or grazes an arc to tell.
int inside(const std::vector<Piece> &pieces, size_t from, size_t to, const gp_XY &x, double margin) {
  int crossings = 0;
  for (size_t k = from; k < to; ++k) {
    const Piece &p = pieces[k];
    if (p.internal) continue;
    for (const gp_XY &e : {p.a, p.b})
      if (std::abs(e.Y() - x.Y()) <= margin) return -1;
    if (!p.arc) {
      if ((p.a.Y() > x.Y()) == (p.b.Y() > x.Y())) continue;
      const double u = p.a.X() + (x.Y() - p.a.Y()) * (p.b.X() - p.a.X()) / (p.b.Y() - p.a.Y());
      if (u > x.X()) ++crossings;
      continue;
    }
    const double dy = x.Y() - p.c.Y();
    if (std::abs(std::abs(dy) - p.r) <= margin) return -1;
    if (std::abs(dy) > p.r) continue;
    const double w = std::sqrt(p.r * p.r - dy * dy);
    for (double u : {p.c.X() - w, p.c.X() + w})
      if (u > x.X() && on_piece(p, gp_XY(u, x.Y()), 0)) ++crossings;
  }
  return crossings % 2;
}

namespace {

// A placement the check follows: a motion, no scaling or mirroring.
bool rigid(const TopLoc_Location &l) {
  if (l.IsIdentity()) return true;
  const gp_Trsf &t = l.Transformation();
  return !t.IsNegative() && std::abs(t.ScaleFactor() - 1) <= 1e-12;
}

// The curve representations of an edge the check understands: one 3-D line or circle, curves on
// surfaces (their ends checked against the vertices) and continuity records. Null curve when
// there is anything else.
struct EdgeCurves {
  Handle(Geom_Curve) curve;
  gp_Trsf place;  // of the curve
  double first = 0, last = 0;
  std::vector<std::pair<Handle(BRep_CurveRepresentation), gp_Trsf>> on_surfaces;
  Handle(BRep_CurveRepresentation) on_plane;  // the one on the face's own surface, if stored
  bool seam = false;                          // and that one holds two curves
};

// `out` is filled afresh; its list keeps its room from the edge before.
void curves_of(const TopoDS_Edge &e, const Handle(Geom_Surface) &surface, const TopLoc_Location &surface_at,
               bool seams, EdgeCurves &out) {
  out.curve.Nullify();
  out.place = gp_Trsf();
  out.first = out.last = 0;
  out.on_surfaces.clear();
  out.on_plane.Nullify();
  out.seam = false;
  const Handle(BRep_TEdge) te = Handle(BRep_TEdge)::DownCast(e.TShape());
  if (te.IsNull()) return;
  const TopLoc_Location on_face = surface_at.Predivided(e.Location());
  Handle(Geom_Curve) curve;
  int n3d = 0;
  for (const Handle(BRep_CurveRepresentation) &cr : te->Curves()) {
    const TopLoc_Location at = e.Location() * cr->Location();
    if (!rigid(at)) return;
    if (cr->IsCurve3D()) {
      ++n3d;
      curve = cr->Curve3D();
      out.place = at.Transformation();
      Handle(BRep_GCurve)::DownCast(cr)->Range(out.first, out.last);
    } else if (cr->IsCurveOnSurface()) {
      if (cr->IsCurveOnSurface(surface, on_face)) {
        if (!out.on_plane.IsNull() || (cr->IsCurveOnClosedSurface() && !seams)) return;
        out.on_plane = cr;
        out.seam = cr->IsCurveOnClosedSurface();
      }
      out.on_surfaces.emplace_back(cr, at.Transformation());
    } else if (!cr->IsRegularity()) {
      return;
    }
  }
  if (n3d != 1 || curve.IsNull()) return;
  // A trimmed line or circle is its basis, read at the same parameters, when the trim holds the range.
  if (const Handle(Geom_TrimmedCurve) trimmed = Handle(Geom_TrimmedCurve)::DownCast(curve)) {
    if (trimmed->FirstParameter() - out.first > 1e-9 || out.last - trimmed->LastParameter() > 1e-9) return;
    curve = trimmed->BasisCurve();
  }
  const Handle(Standard_Type) &type = curve->DynamicType();
  if (type != STANDARD_TYPE(Geom_Line) && type != STANDARD_TYPE(Geom_Circle)) return;
  out.curve = curve;
}

// Whether every point record of the vertex lies within a fraction of its tolerance.
bool vertex_records_hold(const TopoDS_Vertex &v, const gp_Pnt &at, double tol) {
  const Handle(BRep_TVertex) tv = Handle(BRep_TVertex)::DownCast(v.TShape());
  if (tv.IsNull()) return false;
  for (const Handle(BRep_PointRepresentation) &pr : tv->Points()) {
    const TopLoc_Location place = v.Location() * pr->Location();
    if (!rigid(place)) return false;
    gp_Pnt p;
    if (pr->IsPointOnCurve()) p = pr->Curve()->Value(pr->Parameter());
    else if (pr->IsPointOnCurveOnSurface()) {
      const gp_Pnt2d uv = pr->PCurve()->Value(pr->Parameter());
      p = pr->Surface()->Value(uv.X(), uv.Y());
    } else if (pr->IsPointOnSurface()) p = pr->Surface()->Value(pr->Parameter(), pr->Parameter2());
    else return false;
    if (p.Transformed(place.Transformation()).Distance(at) > 0.5 * tol) return false;
  }
  return true;
}

bool finite_tolerance(double t) { return std::isfinite(t) && t >= 0; }

// The piece a stored curve on the plane runs, from `first` to `last`; false for a curve of another
// kind or one that strays from the edge's own curve (placed by `to_plane`) by more than `limit`.
// Both run at unit speed, so the gap between them is at most what it is at the ends (lines) or
// the centres' gap plus the turning part's (arcs).
bool stored_piece(const Handle(Geom2d_Curve) &stored, double first, double last, const Handle(Geom_Curve) &curve,
                  const gp_Trsf &place, const std::function<gp_Pnt(const gp_XY &)> &to_space, double limit,
                  Piece *p) {
  // A trimmed line is its line, when the trim holds the edge's range.
  Handle(Geom2d_Curve) pc = stored;
  if (const Handle(Geom2d_TrimmedCurve) trimmed = Handle(Geom2d_TrimmedCurve)::DownCast(stored)) {
    pc = trimmed->BasisCurve();
    if (pc->DynamicType() != STANDARD_TYPE(Geom2d_Line) || trimmed->FirstParameter() - first > 1e-9 ||
        last - trimmed->LastParameter() > 1e-9)
      return false;
  }
  const Handle(Standard_Type) &type = pc->DynamicType();
  auto gap_at = [&](double t) {
    const gp_Pnt2d uv = pc->Value(t);
    return curve->Value(t).Transformed(place).XYZ() - to_space(uv.XY()).XYZ();
  };
  if (type == STANDARD_TYPE(Geom2d_Line)) {
    if (curve->DynamicType() != STANDARD_TYPE(Geom_Line)) return false;
    if (gap_at(first).Modulus() > limit || gap_at(last).Modulus() > limit) return false;
    p->arc = false;
    return true;
  }
  if (type != STANDARD_TYPE(Geom2d_Circle) || curve->DynamicType() != STANDARD_TYPE(Geom_Circle)) return false;
  const gp_Circ2d c2 = Handle(Geom2d_Circle)::DownCast(pc)->Circ2d();
  const gp_Circ c3 = Handle(Geom_Circle)::DownCast(curve)->Circ().Transformed(place);
  const gp_XYZ centres = c3.Location().XYZ() - to_space(c2.Location().XY()).XYZ();
  if (centres.Modulus() + (gap_at(first) - centres).Modulus() > limit) return false;
  gp_Pnt2d at;
  gp_Vec2d along;
  pc->D1(first, at, along);
  p->arc = true;
  p->c = c2.Location().XY();
  p->r = c2.Radius();
  p->t0 = std::atan2(at.Y() - p->c.Y(), at.X() - p->c.X());
  p->sweep = (cross(at.XY() - p->c, along.XY()) > 0 ? 1 : -1) * (last - first);
  return true;
}

}  // namespace

namespace {

// Shapes numbered from 1 as first met, one number a shape however it is turned (as an indexed map
// numbers them). A face's loops are read at every check of it, and a map takes a heap block for
// each shape: this keeps its room from one read to the next.
class ShapeNumbers {
 public:
  int size() const { return static_cast<int>(shapes_.size()); }
  int add(const TopoDS_Shape &s) {
    if (2 * (shapes_.size() + 1) > slots_.size()) grow();
    size_t i = slot(s);
    for (; slots_[i]; i = (i + 1) & (slots_.size() - 1))
      if (shapes_[slots_[i] - 1].IsSame(s)) return slots_[i];
    shapes_.push_back(s);
    return slots_[i] = size();
  }
  // Empty, holding no shape; the room stays unless a huge body left it beyond the cap.
  void clear() {
    if (shapes_.capacity() > kKeptRoomCap) {
      *this = ShapeNumbers();
      return;
    }
    for (const TopoDS_Shape &s : shapes_)
      for (size_t i = slot(s); slots_[i]; i = (i + 1) & (slots_.size() - 1)) slots_[i] = 0;
    shapes_.clear();
  }

 private:
  size_t slot(const TopoDS_Shape &s) const { return address_slot(s.TShape().get(), slots_.size()); }
  void grow() {
    slots_.assign(std::max<size_t>(64, 2 * slots_.size()), 0);
    for (size_t k = 0; k < shapes_.size(); ++k) {
      size_t i = slot(shapes_[k]);
      while (slots_[i]) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = static_cast<int>(k + 1);
    }
  }
  std::vector<TopoDS_Shape> shapes_;
  std::vector<int> slots_;  // a shape's number, 0 where none
};

// What every reader of a face's loops takes from one edge as its loop runs it.
struct EdgeRead {
  EdgeCurves ec;
  TopoDS_Vertex vf, vl;  // at the curve's first and last parameters
  double tol_e = 0, tol_f = 0, tol_l = 0;
  gp_Pnt pf, pl;  // the vertices' points
  gp_Pnt cf, cl;  // the curve's ends, placed
  TopAbs_Orientation sense = TopAbs_FORWARD;
  bool internal = false;
  int index = 0;  // of the edge, in the order the face's loops first meet them
};

// The edge's curves, vertices and tolerances, when they are of the kinds the closed-form readers
// follow: one 3-D line or circle with its ends on its two vertices, tolerances growing from edge
// to vertex, every point record and every stored curve's ends on the vertices within a fraction
// of their tolerances. False for anything else, and for an edge met twice (`edges` keeps them)
// unless `seams` lets a seam of the surface be met again.
bool read_edge(const TopoDS_Shape &item, bool with_internal, bool seams, const Handle(Geom_Surface) &surface,
               const TopLoc_Location &surface_at, ShapeNumbers &edges, EdgeRead *r) {
  if (item.ShapeType() != TopAbs_EDGE) return false;
  const TopoDS_Edge &e = TopoDS::Edge(item);
  r->internal = e.Orientation() == TopAbs_INTERNAL && with_internal;
  r->sense = r->internal ? TopAbs_FORWARD : e.Orientation();
  if ((r->sense != TopAbs_FORWARD && r->sense != TopAbs_REVERSED) || BRep_Tool::Degenerated(e)) return false;
  const int n_edges = edges.size();
  r->index = edges.add(e);
  const bool again = r->index <= n_edges;
  if (again && !seams) return false;  // an edge twice
  r->tol_e = BRep_Tool::Tolerance(e);
  if (!finite_tolerance(r->tol_e) || (BRep_Tool::SameParameter(e) && !BRep_Tool::SameRange(e))) return false;
  r->vf.Nullify(), r->vl.Nullify();
  curves_of(e, surface, surface_at, seams, r->ec);
  const EdgeCurves &ec = r->ec;
  if (ec.curve.IsNull() || !(ec.last - ec.first > 1e-9) || (again && !ec.seam)) return false;
  // Its vertices: one at each end, nothing inside.
  TopoDS_Vertex &vf = r->vf, &vl = r->vl;
  int n_vertices = 0;
  for (TopoDS_Iterator v(e.Oriented(TopAbs_FORWARD)); v.More(); v.Next(), ++n_vertices) {
    if (v.Value().Orientation() == TopAbs_FORWARD && vf.IsNull()) vf = TopoDS::Vertex(v.Value());
    else if (v.Value().Orientation() == TopAbs_REVERSED && vl.IsNull()) vl = TopoDS::Vertex(v.Value());
    else return false;
  }
  if (n_vertices != 2 || vf.IsNull() || vl.IsNull() || !rigid(vf.Location()) || !rigid(vl.Location())) return false;
  r->tol_f = BRep_Tool::Tolerance(vf), r->tol_l = BRep_Tool::Tolerance(vl);
  const double tol_f = r->tol_f, tol_l = r->tol_l;
  if (!finite_tolerance(tol_f) || !finite_tolerance(tol_l) || r->tol_e > tol_f || r->tol_e > tol_l) return false;
  const gp_Pnt pf = r->pf = BRep_Tool::Pnt(vf), pl = r->pl = BRep_Tool::Pnt(vl);
  r->cf = ec.curve->Value(ec.first).Transformed(ec.place), r->cl = ec.curve->Value(ec.last).Transformed(ec.place);
  if (r->cf.Distance(pf) > 0.2 * tol_f || r->cl.Distance(pl) > 0.2 * tol_l) return false;
  if (!vertex_records_hold(vf, pf, tol_f) || !vertex_records_hold(vl, pl, tol_l)) return false;
  for (const auto &[cr, place] : ec.on_surfaces) {
    double f, l;
    Handle(BRep_GCurve)::DownCast(cr)->Range(f, l);
    // A seam's two curves, or the one curve of any other edge.
    const bool seam = cr->IsCurveOnClosedSurface();
    const Handle(Geom2d_Curve) stored[2] = {cr->PCurve(), seam ? cr->PCurve2() : Handle(Geom2d_Curve)()};
    for (int k = 0; k < (seam ? 2 : 1); ++k) {
      const Handle(Geom2d_Curve) &pc = stored[k];
      if (pc.IsNull()) return false;
      const gp_Pnt2d uf = pc->Value(f), ul = pc->Value(l);
      if (cr->Surface()->Value(uf.X(), uf.Y()).Transformed(place).Distance(pf) > 0.5 * tol_f ||
          cr->Surface()->Value(ul.X(), ul.Y()).Transformed(place).Distance(pl) > 0.5 * tol_l)
        return false;
    }
  }
  return true;
}

// Whether the face is one the readers follow: an untriangulated face of the given surface type,
// bounded by its loops, placed by a motion.
bool readable_face(const TopoDS_Face &face, const Handle(Standard_Type) &surface_type) {
  const Handle(BRep_TFace) tf = Handle(BRep_TFace)::DownCast(face.TShape());
  return !tf.IsNull() && !tf->Surface().IsNull() && tf->Surface()->DynamicType() == surface_type &&
         !tf->NaturalRestriction() && tf->Triangulations().IsEmpty() && tf->Triangulation().IsNull() &&
         finite_tolerance(tf->Tolerance());
}

// What a read of a face's loops works in, kept from one read to the next; it holds no shape
// between reads.
struct LoopReading {
  ShapeNumbers edges, vertices;
  EdgeRead edge;
  void clear() {
    edges.clear();
    vertices.clear();
    edge.ec.curve.Nullify();
    edge.ec.on_surfaces.clear();
    edge.ec.on_plane.Nullify();
    edge.vf.Nullify(), edge.vl.Nullify();
  }
};

// The face's loops read edge by edge, `geometry` giving each edge's piece from what `read_edge`
// found (its ends and sense as the curve runs); the piece is then turned as the loop runs it,
// given its vertices, and boxed. False when any edge or loop is not of the kind followed.
template <class Geometry>
bool read_loops(const TopoDS_Face &face, const Handle(Geom_Surface) &surface, const TopLoc_Location &surface_at,
                bool with_internal, bool seams, PlaneLoops *out, const Geometry &geometry) {
  std::vector<Piece> &pieces = out->pieces;
  std::vector<size_t> &loop_start = out->loop_start;
  pieces.clear();
  loop_start.clear();
  BorrowedRoom<LoopReading> reading;
  ShapeNumbers &edges = reading->edges, &vertices = reading->vertices;
  EdgeRead &r = reading->edge;
  double &margin = out->margin;
  margin = 1e-9;
  int loop = 0;
  // The face as the analyser classifies it: forward, its loops as it holds them.
  for (TopoDS_Iterator w(face.Oriented(TopAbs_FORWARD)); w.More(); w.Next(), ++loop) {
    const TopoDS_Shape &wire = w.Value();
    if (wire.ShapeType() != TopAbs_WIRE ||
        (wire.Orientation() != TopAbs_FORWARD && wire.Orientation() != TopAbs_REVERSED))
      return false;
    loop_start.push_back(pieces.size());
    for (TopoDS_Iterator it(wire); it.More(); it.Next()) {
      if (!read_edge(it.Value(), with_internal, seams, surface, surface_at, edges, &r)) return false;
      Piece p;
      p.loop = loop;
      p.internal = r.internal;
      if (!geometry(r, &p)) return false;
      if (r.sense == TopAbs_REVERSED) {
        std::swap(p.a, p.b);
        if (p.arc) p.t0 += p.sweep, p.sweep = -p.sweep;
      }
      const bool forward = r.sense == TopAbs_FORWARD;
      p.va = vertices.add(forward ? r.vf : r.vl);
      p.vb = vertices.add(forward ? r.vl : r.vf);
      p.tol_a = forward ? r.tol_f : r.tol_l;
      p.tol_b = forward ? r.tol_l : r.tol_f;
      // Too short beside its tolerances, the analyser's view of its ends is its own business.
      const double length = p.arc ? p.r * std::abs(p.sweep) : (p.b - p.a).Modulus();
      if (length <= 10 * (r.tol_e + r.tol_f + r.tol_l)) return false;
      margin = std::max(margin, 2 * r.tol_e);
      pieces.push_back(p);
    }
    if (pieces.size() == loop_start.back()) return false;  // an empty loop
  }
  if (loop_start.empty()) return false;
  loop_start.push_back(pieces.size());
  for (Piece &p : pieces) {
    if (!p.arc) {
      p.lo[0] = std::min(p.a.X(), p.b.X()), p.hi[0] = std::max(p.a.X(), p.b.X());
      p.lo[1] = std::min(p.a.Y(), p.b.Y()), p.hi[1] = std::max(p.a.Y(), p.b.Y());
    } else {
      p.lo[0] = p.c.X() - p.r, p.hi[0] = p.c.X() + p.r;
      p.lo[1] = p.c.Y() - p.r, p.hi[1] = p.c.Y() + p.r;
    }
    for (int d = 0; d < 2; ++d) p.lo[d] -= margin, p.hi[d] += margin;
  }
  return true;
}

}  // namespace

bool read_plane_face(const TopoDS_Face &face, PlaneLoops *out, bool with_internal) {
  if (!readable_face(face, STANDARD_TYPE(Geom_Plane))) return false;
  TopLoc_Location surface_at;
  const Handle(Geom_Surface) &surface = BRep_Tool::Surface(face, surface_at);
  if (!rigid(surface_at)) return false;
  const gp_Pln pln = Handle(Geom_Plane)::DownCast(surface)->Pln().Transformed(surface_at.Transformation());
  const gp_Ax3 &ax = pln.Position();
  out->plane = ax;
  const PlaneFrame frame(ax);
  const gp_XYZ uv_normal = frame.normal();  // the normal the parameters turn about
  const std::function<gp_Pnt(const gp_XY &)> to_space = [&](const gp_XY &uv) { return frame.at(uv); };
  auto off_plane = [&](const gp_Pnt &p) { return std::abs((p.XYZ() - frame.o).Dot(uv_normal)); };
  return read_loops(face, surface, surface_at, with_internal, false, out, [&](const EdgeRead &r, Piece *p) {
    const EdgeCurves &ec = r.ec;
    if (const Handle(Geom_Line) line = Handle(Geom_Line)::DownCast(ec.curve)) {
      if (off_plane(r.cf) > 0.2 * r.tol_e || off_plane(r.cl) > 0.2 * r.tol_e) return false;
      p->a = frame.uv(r.cf);
      p->b = frame.uv(r.cl);
    } else {
      const gp_Circ circ = Handle(Geom_Circle)::DownCast(ec.curve)->Circ().Transformed(ec.place);
      if (ec.last - ec.first > kTwoPi + 1e-12) return false;
      const double along = circ.Axis().Direction().XYZ().Dot(uv_normal);
      const double tilt = std::sqrt(std::max(0.0, 1 - along * along));
      if (off_plane(circ.Location()) + circ.Radius() * tilt > 0.2 * r.tol_e) return false;
      frame.arc(circ, ec.first, ec.last, p);
      p->a = frame.uv(r.cf);
      p->b = frame.uv(r.cl);
      out->margin = std::max(out->margin, p->r * tilt * tilt);  // the tilted circle's shadow strays this far
    }
    if (!ec.on_plane.IsNull()) {
      // The analyser reads the stored curve, not the projection: the piece is that curve's.
      double f, l;
      Handle(BRep_GCurve)::DownCast(ec.on_plane)->Range(f, l);
      if (std::abs(f - ec.first) > 1e-9 || std::abs(l - ec.last) > 1e-9) return false;
      const bool ccw = p->sweep > 0;
      if (!stored_piece(ec.on_plane->PCurve(), f, l, ec.curve, ec.place, to_space, 0.2 * r.tol_e, p)) return false;
      if (p->arc && (p->sweep > 0) != ccw) return false;
      const gp_Pnt2d sa = ec.on_plane->PCurve()->Value(f), sb = ec.on_plane->PCurve()->Value(l);
      p->a = sa.XY();
      p->b = sb.XY();
    }
    return true;
  });
}

namespace {

// The parameter line a stored curve runs over [first, last]: a line, or a trimmed one holding
// the range. False for a curve of any other kind.
bool stored_line(const Handle(Geom2d_Curve) &stored, double first, double last, gp_Lin2d *out) {
  Handle(Geom2d_Curve) pc = stored;
  if (const Handle(Geom2d_TrimmedCurve) trimmed = Handle(Geom2d_TrimmedCurve)::DownCast(stored)) {
    pc = trimmed->BasisCurve();
    if (trimmed->FirstParameter() - first > 1e-9 || last - trimmed->LastParameter() > 1e-9) return false;
  }
  const Handle(Geom2d_Line) line = Handle(Geom2d_Line)::DownCast(pc);
  if (line.IsNull()) return false;
  *out = line->Lin2d();
  return true;
}

// Which piece starts at each corner of a cylinder face's loop, kept from one read to the next.
struct SeamStarts {
  std::vector<int> starting;
  void clear() { clear_kept(starting); }
};

// A cylinder face's loop unrolled: each piece a straight run on (radius * u, v), where lengths
// along the surface are lengths in space. Lines along the axis and circles square to it are the
// only edges it takes, each with its stored curve a line on the parameters that keeps within a
// fraction of the edge's tolerance of the edge's curve all along; one loop, its stored curves
// meeting end to end in the parameters, less than a turn round the axis, or a whole turn from one
// use of a seam to the other (a band: a hole's wall).
bool read_cylinder_face(const TopoDS_Face &face, PlaneLoops *out) {
  if (!readable_face(face, STANDARD_TYPE(Geom_CylindricalSurface))) return false;
  TopLoc_Location surface_at;
  const Handle(Geom_Surface) &surface = BRep_Tool::Surface(face, surface_at);
  if (!rigid(surface_at)) return false;
  const gp_Cylinder cyl =
      Handle(Geom_CylindricalSurface)::DownCast(surface)->Cylinder().Transformed(surface_at.Transformation());
  const double radius = cyl.Radius();
  const gp_XYZ o = cyl.Location().XYZ(), x = cyl.XAxis().Direction().XYZ(), y = cyl.YAxis().Direction().XYZ(),
               z = cyl.Axis().Direction().XYZ(), turn_axis = x.Crossed(y);
  auto on_surface = [&](const gp_XY &uv) {
    return o + radius * (std::cos(uv.X()) * x + std::sin(uv.X()) * y) + uv.Y() * z;
  };
  out->plane = gp_Ax3();
  std::vector<std::pair<int, TopAbs_Orientation>> seam_uses;
  const bool read = read_loops(face, surface, surface_at, false, true, out, [&](const EdgeRead &r, Piece *p) {
    const EdgeCurves &ec = r.ec;
    if (ec.on_plane.IsNull()) return false;
    double f, l;
    Handle(BRep_GCurve)::DownCast(ec.on_plane)->Range(f, l);
    if (std::abs(f - ec.first) > 1e-9 || std::abs(l - ec.last) > 1e-9) return false;
    // A seam's second curve is the one its reversed use runs.
    if (ec.seam) seam_uses.emplace_back(r.index, r.sense);
    const bool second = ec.seam && r.sense == TopAbs_REVERSED;
    gp_Lin2d pl;
    if (!stored_line(second ? ec.on_plane->PCurve2() : ec.on_plane->PCurve(), f, l, &pl)) return false;
    const gp_XY d = pl.Direction().XY();
    auto stored_at = [&](double t) { return pl.Location().XY() + t * d; };
    const gp_XY uv_f = stored_at(f), uv_l = stored_at(l);
    const double span = l - f;
    auto gap_at = [&](double t, const gp_XY &uv) {
      return ec.curve->Value(t).Transformed(ec.place).XYZ() - on_surface(uv);
    };
    const gp_XYZ gap_f = gap_at(f, uv_f), gap_l = gap_at(l, uv_l);
    double bound;
    if (ec.curve->DynamicType() == STANDARD_TYPE(Geom_Line)) {
      // Both run straight at unit speed, but for the stored line's slant round the axis.
      if (std::abs(d.X()) > 1e-9) return false;
      bound = std::max(gap_f.Modulus(), gap_l.Modulus()) + radius * std::abs(d.X()) * span;
    } else {
      // Two circles turning one way at one rate about parallel axes stay apart by the gap of
      // their centres and the fixed turning part, plus what a tilt or a slant can add.
      if (std::abs(d.Y()) > 1e-9 || span > kTwoPi + 1e-12) return false;
      const gp_Circ circ = Handle(Geom_Circle)::DownCast(ec.curve)->Circ().Transformed(ec.place);
      const gp_XYZ n = circ.Axis().Direction().XYZ();
      if (n.Dot(turn_axis) * d.X() <= 0) return false;
      const gp_XYZ centres = circ.Location().XYZ() - (o + uv_f.Y() * z);
      bound = centres.Modulus() + (gap_f - centres).Modulus() + 2 * circ.Radius() * n.Crossed(turn_axis).Modulus() +
              (radius * (1 - std::abs(d.X())) + std::abs(d.Y())) * span;
    }
    if (!(bound <= 0.2 * r.tol_e)) return false;
    p->a = gp_XY(radius * uv_f.X(), uv_f.Y());
    p->b = gp_XY(radius * uv_l.X(), uv_l.Y());
    return true;
  });
  if (!read || out->loop_start.size() != 2) return false;
  // At most one seam, run once each way.
  if (!seam_uses.empty() && (seam_uses.size() != 2 || seam_uses[0].first != seam_uses[1].first ||
                             seam_uses[0].second == seam_uses[1].second))
    return false;
  std::vector<Piece> &pieces = out->pieces;
  double lo = pieces[0].a.X(), hi = lo;
  for (const Piece &p : pieces) lo = std::min(lo, p.a.X()), hi = std::max(hi, p.a.X());
  const double turn = kTwoPi * radius;
  if (seam_uses.empty() ? !(hi - lo < turn - 1e-6 * radius) : std::abs(hi - lo - turn) > 1e-9 * std::max(1.0, radius))
    return false;
  if (!seam_uses.empty()) {
    // A vertex on the seam is two places on the parameters, a turn apart: each its own corner.
    std::map<std::pair<int, long>, int> corners;
    auto corner = [&](int v, const gp_XY &at) {
      return corners.emplace(std::make_pair(v, std::lround((at.X() - lo) / turn)), static_cast<int>(corners.size()) + 1)
          .first->second;
    };
    for (Piece &p : pieces) p.va = corner(p.va, p.a), p.vb = corner(p.vb, p.b);
  }
  // The analyser follows the loop on the parameters, where a turn later is another place: each
  // stored curve must start where the one before it ends.
  BorrowedRoom<SeamStarts> starts;
  std::vector<int> &starting = starts->starting;
  starting.assign(2 * pieces.size() + 1, -1);
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].va >= static_cast<int>(starting.size()) || starting[pieces[i].va] >= 0) return false;
    starting[pieces[i].va] = static_cast<int>(i);
  }
  for (const Piece &p : pieces) {
    const int next = p.vb < static_cast<int>(starting.size()) ? starting[p.vb] : -1;
    if (next < 0 || (pieces[next].a - p.b).Modulus() > 0.4 * p.tol_b) return false;
  }
  return true;
}

// Whether loops read in closed form bound a sound face: each a simple chain, no two pieces meeting
// but at a vertex they share, one outer loop counter-clockwise round holes that run clockwise, lie
// inside it and outside each other.
bool loops_surely_valid(const PlaneLoops &read) {
  // Room kept from one check to the next.
  struct Room {
    std::vector<int> from, to;
    std::vector<size_t> order;
    std::vector<gp_XY> points;
    void clear() {
      clear_kept(from, to, order, points);
    }
  };
  BorrowedRoom<Room> kept;
  Room &room = *kept;
  const std::vector<Piece> &pieces = read.pieces;
  const std::vector<size_t> &loop_start = read.loop_start;
  const double margin = read.margin;
  const int n_loops = static_cast<int>(loop_start.size()) - 1;
  int n_vertices = 0;  // as the pieces number them
  for (const Piece &p : pieces) n_vertices = std::max({n_vertices, p.va, p.vb});

  // Each loop a simple chain, however its edges are stored: every vertex the start of one piece and
  // the end of one, and the pieces of a loop reached from its first one going from end to start.
  std::vector<int> &from = room.from, &to = room.to;
  from.assign(n_vertices + 1, -1);
  to.assign(n_vertices + 1, -1);
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (from[pieces[i].va] >= 0 || to[pieces[i].vb] >= 0) return false;
    from[pieces[i].va] = static_cast<int>(i);
    to[pieces[i].vb] = static_cast<int>(i);
  }
  for (int k = 0; k < n_loops; ++k) {
    size_t at = loop_start[k], steps = 0;
    do {
      const int next = from[pieces[at].vb];
      if (next < 0 || pieces[next].loop != k) return false;
      at = static_cast<size_t>(next);
    } while (++steps < loop_start[k + 1] - loop_start[k] && at != loop_start[k]);
    if (at != loop_start[k] || steps != loop_start[k + 1] - loop_start[k]) return false;
  }


  // Pieces meeting anywhere but at a vertex they share, in a loop or across loops.
  std::vector<size_t> &order = room.order;
  order.resize(pieces.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return pieces[a].lo[0] < pieces[b].lo[0]; });
  for (size_t i = 0; i < order.size(); ++i)
    for (size_t j = i + 1; j < order.size() && pieces[order[j]].lo[0] <= pieces[order[i]].hi[0]; ++j) {
      const Piece &p = pieces[order[i]], &q = pieces[order[j]];
      if (p.lo[1] > q.hi[1] || q.lo[1] > p.hi[1]) continue;
      if (!apart_but_at_shared_vertices(p, q, margin, room.points)) return false;
    }

  // One outer loop counter-clockwise; holes clockwise, inside it and outside each other.
  int outer = -1;
  for (int k = 0; k < n_loops; ++k) {
    const double area = 0.5 * twice_area(pieces, loop_start[k], loop_start[k + 1]);
    if (std::abs(area) <= 1e-6 * margin) return false;
    if (area > 0) {
      if (outer >= 0) return false;
      outer = k;
    }
  }
  if (outer < 0) return false;
  for (int k = 0; k < n_loops; ++k) {
    if (k == outer) continue;
    const gp_XY probe = middle(pieces[loop_start[k]]);
    for (int other = 0; other < n_loops; ++other) {
      if (other == k) continue;
      const int in = inside(pieces, loop_start[other], loop_start[other + 1], probe, margin);
      if (in < 0 || in != (other == outer ? 1 : 0)) return false;
    }
  }
  return true;
}

}  // namespace

namespace {

// A loop's sense: 1 counter-clockwise, -1 clockwise, 0 when its area is no more than a strip of
// the margin's width along it, too thin for the classifier's sampled loop to share its sense.
int loop_sense(const std::vector<Piece> &pieces, size_t from, size_t to, double margin) {
  double length = 0;  // of the loop, or more: lines taken as |du| + |dv|
  for (size_t k = from; k < to; ++k) {
    const Piece &p = pieces[k];
    length += p.arc ? p.r * std::abs(p.sweep) : std::abs(p.b.X() - p.a.X()) + std::abs(p.b.Y() - p.a.Y());
  }
  const double area = 0.5 * twice_area(pieces, from, to);
  return area > margin * length ? 1 : area < -margin * length ? -1 : 0;
}

// Whether the point lies inside the loop [from, to): 1 or 0, or -1 when it lies within the margin
// of the loop (where the classifier may call it on it) or the count cannot tell.
int side_of_loop(const std::vector<Piece> &pieces, size_t from, size_t to, const gp_XY &x, double margin) {
  for (size_t k = from; k < to; ++k) {
    const Piece &p = pieces[k];
    if (p.lo[0] - margin <= x.X() && x.X() <= p.hi[0] + margin && p.lo[1] - margin <= x.Y() &&
        x.Y() <= p.hi[1] + margin && distance_to(p, x) <= margin)
      return -1;
  }
  return inside(pieces, from, to, x, margin);
}

}  // namespace

int inside_lone_loop(const PlaneLoops &read, const gp_XY &x) {
  if (read.loop_start.size() != 2) return -1;
  // A loop run clockwise is a hole, whose far side the classifier calls in.
  const size_t end = read.pieces.size();
  if (loop_sense(read.pieces, 0, end, read.margin) != 1) return -1;
  return side_of_loop(read.pieces, 0, end, x, read.margin);
}

bool read_plane_region(const TopoDS_Face &face, PlaneRegion *out) {
  if (!read_plane_face(face, &out->read)) return false;
  region_loops(out);
  return true;
}

void region_loops(PlaneRegion *out) {
  const PlaneLoops &read = out->read;
  // The classifier calls a point this near an edge on it, whatever the edges' tolerances; after a
  // boolean a vertex's tolerance may be more than its edges', and the loop may stray that far.
  double vertex_tol = 0;
  for (const PlanePiece &p : read.pieces) vertex_tol = std::max({vertex_tol, p.tol_a, p.tol_b});
  out->margin = std::max({read.margin, 2 * Precision::Confusion(), 2 * vertex_tol});
  out->loops.clear();
  out->thin = false;
  for (size_t k = 0; k + 1 < read.loop_start.size(); ++k) {
    PlaneRegion::Loop l{{HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL}, 0};
    for (size_t i = read.loop_start[k]; i < read.loop_start[k + 1]; ++i)
      for (int d = 0; d < 2; ++d) {
        l.lo[d] = std::min(l.lo[d], read.pieces[i].lo[d] - out->margin);
        l.hi[d] = std::max(l.hi[d], read.pieces[i].hi[d] + out->margin);
      }
    l.sense = loop_sense(read.pieces, read.loop_start[k], read.loop_start[k + 1], out->margin);
    out->thin = out->thin || l.sense == 0;
    out->loops.push_back(l);
  }
}

int inside_region(const PlaneRegion &region, const gp_XY &x) {
  if (region.thin) return -1;
  const PlaneLoops &read = region.read;
  for (size_t k = 0; k < region.loops.size(); ++k) {
    const PlaneRegion::Loop &l = region.loops[k];
    int side = 0;  // outside the loop's box, outside the loop
    if (l.lo[0] <= x.X() && x.X() <= l.hi[0] && l.lo[1] <= x.Y() && x.Y() <= l.hi[1]) {
      side = side_of_loop(read.pieces, read.loop_start[k], read.loop_start[k + 1], x, region.margin);
      if (side < 0) return -1;
    }
    // Out of the face, whatever the other loops say: so the classifier finds it too.
    if (side != (l.sense > 0 ? 1 : 0)) return 0;
  }
  return 1;
}

LazyClassifier::LazyClassifier(const TopoDS_Face &face)
    : face_(face), counted_(!general_paths_only() && read_plane_region(face, &region_)) {}

void LazyClassifier::reset(const TopoDS_Face &face, bool read) {
  face_ = face;
  classifier_.reset();
  counted_ = read;
  if (read) region_loops(&region_);
}

TopAbs_State LazyClassifier::state(const gp_XY &uv) const {
  if (counted_)
    if (const int in = inside_region(region_, uv); in >= 0) return in ? TopAbs_IN : TopAbs_OUT;
  if (!classifier_) classifier_.emplace(face_, Precision::Confusion());
  return classifier_->Perform(gp_Pnt2d(uv));
}

void LazyClassifier::clear() {
  face_.Nullify();
  classifier_.reset();
  counted_ = false;
  region_.clear();
}

bool plane_face_surely_valid(const TopoDS_Face &face) {
  BorrowedRoom<PlaneLoops> read;
  return read_plane_face(face, &*read) && loops_surely_valid(*read);
}

bool cylinder_face_surely_valid(const TopoDS_Face &face) {
  BorrowedRoom<PlaneLoops> read;
  return read_cylinder_face(face, &*read) && loops_surely_valid(*read);
}

bool face_shown_valid(const TopoDS_Face &face) {
  // Each reader refuses a face on another surface at once.
  return !general_paths_only() && (plane_face_surely_valid(face) || cylinder_face_surely_valid(face));
}

bool face_is_valid(const TopoDS_Face &face) {
  if (face_shown_valid(face)) return true;
  return BRepCheck_Analyzer(face).IsValid();
}

bool face_is_valid(const TopoDS_Face &face, PlaneLoops *read, bool *was_read) {
  // A face the plane reader refuses is on another surface, or not of lines and arcs.
  *was_read = !general_paths_only() && read_plane_face(face, read);
  if (*was_read ? loops_surely_valid(*read) : !general_paths_only() && cylinder_face_surely_valid(face)) return true;
  return BRepCheck_Analyzer(face).IsValid();
}

// ---- test support ----

namespace {

// A face on z = 0 from rows of seven numbers per edge: start x y, end x y, bulge (the tangent of a
// quarter of the arc's signed turn; 0 a line; an edge that starts where it ends is a whole circle
// of radius |bulge| left of its start, clockwise when negative), a lift of its curve off the plane,
// and a shift of a stored curve on the plane (0: none stored). Ends at one point share a vertex.
// With `edges_reversed`, each edge's curves run from its end to its start and the loop holds it
// reversed: the same loop, stored the other way.
TopoDS_Face test_face(int n_loops, const int *loop_edges, const double *rows, bool edges_reversed = false) {
  constexpr double kTol = 1e-7;
  const Handle(Geom_Plane) plane = new Geom_Plane(gp::XOY());
  BRep_Builder bb;
  TopoDS_Face face;
  bb.MakeFace(face, plane, kTol);
  std::vector<std::pair<gp_XY, TopoDS_Vertex>> made;
  auto vertex_at = [&](double x, double y) {
    for (const auto &[at, v] : made)
      if (at.X() == x && at.Y() == y) return v;
    TopoDS_Vertex v;
    bb.MakeVertex(v, gp_Pnt(x, y, 0), kTol);
    made.emplace_back(gp_XY(x, y), v);
    return v;
  };
  for (int k = 0; k < n_loops; ++k) {
    TopoDS_Wire wire;
    bb.MakeWire(wire);
    for (int i = 0; i < loop_edges[k]; ++i, rows += 7) {
      const gp_Pnt p0(rows[0], rows[1], rows[5]), p1(rows[2], rows[3], rows[5]);
      const double bulge = rows[4], shift = rows[6];
      Handle(Geom_Curve) curve;
      double length = 0;
      if (bulge == 0) {
        const gp_Vec d(p0, p1);
        length = d.Magnitude();
        curve = new Geom_Line(p0, d);
      } else if (rows[0] == rows[2] && rows[1] == rows[3]) {
        const double r = std::abs(bulge);
        const gp_Pnt centre(rows[0] - r, rows[1], rows[5]);
        curve = new Geom_Circle(gp_Ax2(centre, bulge > 0 ? gp::DZ() : -gp::DZ(), gp::DX()), r);
        length = kTwoPi;
      } else {
        const double turn = 4 * std::atan(bulge), chord = p0.Distance(p1);
        const gp_XY mid = 0.5 * (gp_XY(rows[0], rows[1]) + gp_XY(rows[2], rows[3]));
        const gp_XY left = gp_XY(rows[1] - rows[3], rows[2] - rows[0]) / chord;
        const gp_XY c = mid + left * (0.5 * chord / std::tan(0.5 * turn));
        const gp_Pnt centre(c.X(), c.Y(), rows[5]);
        curve = new Geom_Circle(gp_Ax2(centre, turn > 0 ? gp::DZ() : -gp::DZ(), gp_Vec(centre, p0)),
                                0.5 * chord / std::sin(0.5 * std::abs(turn)));
        length = std::abs(turn);
      }
      Handle(Geom2d_Curve) stored;
      if (shift != 0 && bulge == 0)
        stored = new Geom2d_Line(gp_Pnt2d(rows[0], rows[1] + shift), gp_Dir2d(rows[2] - rows[0], rows[3] - rows[1]));
      double first = 0, last = length;
      if (edges_reversed) {
        first = curve->ReversedParameter(length), last = curve->ReversedParameter(0);
        curve = curve->Reversed();
        if (!stored.IsNull()) stored = stored->Reversed();
      }
      TopoDS_Edge e;
      bb.MakeEdge(e, curve, kTol);
      bb.Add(e, vertex_at(rows[0], rows[1]).Oriented(edges_reversed ? TopAbs_REVERSED : TopAbs_FORWARD));
      bb.Add(e, vertex_at(rows[2], rows[3]).Oriented(edges_reversed ? TopAbs_FORWARD : TopAbs_REVERSED));
      if (!stored.IsNull()) bb.UpdateEdge(e, stored, plane, TopLoc_Location(), kTol);
      bb.Range(e, first, last);
      if (edges_reversed) e.Reverse();
      bb.Add(wire, e);
    }
    bb.Add(face, wire);
  }
  return face;
}

// A face on the cylinder of the radius about z from rows of seven numbers per edge: start u v, end
// u v (u equal: a line along the axis; v equal: a circle round it), a change of the edge's curve's
// radius, a shift along the axis of its stored curve, and a trim of its curve (0 none, else the
// curve trimmed to that fraction of the edge). A line running back along one a turn
// away in u is that edge again, a seam with a stored curve for each side (the shift moving the
// second). Ends at one place share
// a vertex.
TopoDS_Face test_cylinder_face(double radius, int n_edges, const double *rows) {
  constexpr double kTol = 1e-7;
  const Handle(Geom_CylindricalSurface) cylinder = new Geom_CylindricalSurface(gp::XOY(), radius);
  BRep_Builder bb;
  TopoDS_Face face;
  bb.MakeFace(face, cylinder, kTol);
  auto at = [&](double u, double v, double r) { return gp_Pnt(r * std::cos(u), r * std::sin(u), v); };
  std::vector<std::pair<gp_XY, TopoDS_Vertex>> made;
  auto vertex_at = [&](double u, double v) {
    const gp_XY key(std::remainder(u, kTwoPi), v);
    for (const auto &[k, vx] : made)
      if ((k - key).Modulus() < 1e-12) return vx;
    TopoDS_Vertex vx;
    bb.MakeVertex(vx, at(u, v, radius), kTol);
    made.emplace_back(key, vx);
    return vx;
  };
  struct Line {
    double u, v0, v1;
    TopoDS_Edge e;
  };
  std::vector<Line> lines;
  TopoDS_Wire wire;
  bb.MakeWire(wire);
  for (int i = 0; i < n_edges; ++i, rows += 7) {
    const double u0 = rows[0], v0 = rows[1], u1 = rows[2], v1 = rows[3], off = rows[4], shift = rows[5];
    const bool line = u0 == u1;
    const double sense = line ? (v1 > v0 ? 1 : -1) : (u1 > u0 ? 1 : -1);
    const double length = line ? std::abs(v1 - v0) : std::abs(u1 - u0);
    const Handle(Geom2d_Line) stored = new Geom2d_Line(gp_Pnt2d(u0, v0 + shift), line ? gp_Dir2d(0, sense) : gp_Dir2d(sense, 0));
    if (line) {
      const auto twin = std::find_if(lines.begin(), lines.end(), [&](const Line &l) {
        return std::abs(std::abs(l.u - u0) - kTwoPi) < 1e-12 && l.v0 == v1 && l.v1 == v0;
      });
      if (twin != lines.end()) {
        const Handle(Geom2d_Line) first = new Geom2d_Line(gp_Pnt2d(twin->u, twin->v0), gp_Dir2d(0, -sense));
        const Handle(Geom2d_Line) second = new Geom2d_Line(gp_Pnt2d(u0, v1 + shift), gp_Dir2d(0, -sense));
        bb.UpdateEdge(twin->e, first, second, cylinder, TopLoc_Location(), kTol);
        bb.Range(twin->e, 0, length);
        bb.Add(wire, twin->e.Reversed());
        continue;
      }
    }
    Handle(Geom_Curve) curve;
    if (line) curve = new Geom_Line(at(u0, v0, radius + off), gp_Dir(0, 0, sense));
    else
      curve = new Geom_Circle(gp_Ax2(gp_Pnt(0, 0, v0), gp_Dir(0, 0, sense), gp_Dir(std::cos(u0), std::sin(u0), 0)),
                              radius + off);
    if (rows[6] != 0) curve = new Geom_TrimmedCurve(curve, 0, rows[6] * length);
    TopoDS_Edge e;
    bb.MakeEdge(e, curve, kTol);
    bb.Add(e, vertex_at(u0, v0).Oriented(TopAbs_FORWARD));
    bb.Add(e, vertex_at(u1, v1).Oriented(TopAbs_REVERSED));
    bb.UpdateEdge(e, stored, cylinder, TopLoc_Location(), kTol);
    bb.Range(e, 0, length);
    if (line) lines.push_back({u0, v0, v1, e});
    bb.Add(wire, e);
  }
  bb.Add(face, wire);
  return face;
}

}  // namespace

}  // namespace qzk

// Test-only: the cylinder face the rows describe (see test_cylinder_face) judged as
// QZ_TEST_check_plane_face judges a plane one.
extern "C" QZ_error_t QZ_TEST_check_cylinder_face(double radius, int n_edges, const double *rows, int *direct,
                                                  int *analyser, int *checked) {
  if (!(radius > 0) || n_edges < 1 || !rows || !direct || !analyser || !checked) return QZ_ERROR_bad_argument;
  try {
    const TopoDS_Face face = qzk::test_cylinder_face(radius, n_edges, rows);
    *direct = qzk::cylinder_face_surely_valid(face);
    *analyser = BRepCheck_Analyzer(face).IsValid();
    *checked = qzk::face_is_valid(face);
  } catch (const Standard_Failure &) {
    return QZ_ERROR_bad_argument;
  }
  return QZ_ERROR_no_errors;
}

// Test-only: the face the rows describe (see test_face) judged three ways: in closed form (1 when
// it is shown sound, 0 when the analyser must judge), by the analyser, and by the check the
// operations use.
extern "C" QZ_error_t QZ_TEST_check_plane_face(int n_loops, const int *loop_edges, const double *rows,
                                               int *direct, int *analyser, int *checked) {
  if (n_loops < 1 || !loop_edges || !rows || !direct || !analyser || !checked) return QZ_ERROR_bad_argument;
  try {
    const TopoDS_Face face = qzk::test_face(n_loops, loop_edges, rows);
    *direct = qzk::plane_face_surely_valid(face);
    *analyser = BRepCheck_Analyzer(face).IsValid();
    *checked = qzk::face_is_valid(face);
  } catch (const Standard_Failure &) {
    return QZ_ERROR_bad_argument;
  }
  return QZ_ERROR_no_errors;
}

namespace qzk {
namespace {

// The closed-form answer `count(face, point)` and the face classifier's (1 in, 0 out, -1 on) for
// (x, y) on the face the rows describe (see test_face), judged also with the face moved by a
// motion, turned over, and with its edges stored the other way, where the point on its parameters
// is the same place: both answers are -2 when any of these answers otherwise.
template <class Count>
QZ_error_t judge_point(int n_loops, const int *loop_edges, const double *rows, double x, double y, Count count,
                       int *direct, int *classifier) {
  try {
    auto judge = [&](const TopoDS_Face &face) {
      const int in = count(face, gp_XY(x, y));
      const TopAbs_State state = BRepTopAdaptor_FClass2d(face, Precision::Confusion()).Perform(gp_Pnt2d(x, y));
      return std::make_pair(in, state == TopAbs_IN ? 1 : state == TopAbs_OUT ? 0 : -1);
    };
    const TopoDS_Face face = test_face(n_loops, loop_edges, rows);
    gp_Trsf motion;
    motion.SetRotation(gp_Ax1(gp_Pnt(1, -2, 3), gp_Dir(1, 2, 3)), 0.7);
    motion.SetTranslationPart(gp_Vec(5, -3, 2));
    const auto answer = judge(face);
    for (const TopoDS_Face &other : {TopoDS::Face(face.Moved(TopLoc_Location(motion))), TopoDS::Face(face.Reversed()),
                                     test_face(n_loops, loop_edges, rows, true)})
      if (judge(other) != answer) {
        *direct = *classifier = -2;
        return QZ_ERROR_no_errors;
      }
    std::tie(*direct, *classifier) = answer;
  } catch (const Standard_Failure &) {
    return QZ_ERROR_bad_argument;
  }
  return QZ_ERROR_no_errors;
}

}  // namespace

}  // namespace qzk

// Test-only: whether (x, y) lies inside the one loop the rows describe (see test_face), in closed
// form (1 or 0; -1 when the classifier must tell) and by the face classifier, as judge_point
// judges it.
extern "C" QZ_error_t QZ_TEST_inside_plane_loop(int n_edges, const double *rows, double x, double y, int *direct,
                                                int *classifier) {
  if (n_edges < 1 || !rows || !direct || !classifier) return QZ_ERROR_bad_argument;
  const auto count = [](const TopoDS_Face &face, const gp_XY &at) {
    qzk::PlaneLoops read;
    return qzk::read_plane_face(face, &read) ? qzk::inside_lone_loop(read, at) : -1;
  };
  return qzk::judge_point(1, &n_edges, rows, x, y, count, direct, classifier);
}

// Test-only: whether (x, y) lies in the face of the loops the rows describe (see test_face), by the
// closed-form count over all its loops (1 in, 0 out; -1 when the classifier must tell) and by the
// face classifier, as judge_point judges it.
extern "C" QZ_error_t QZ_TEST_inside_plane_face(int n_loops, const int *loop_edges, const double *rows, double x,
                                                double y, int *direct, int *classifier) {
  if (n_loops < 1 || !loop_edges || !rows || !direct || !classifier) return QZ_ERROR_bad_argument;
  for (int k = 0; k < n_loops; ++k)
    if (loop_edges[k] < 1) return QZ_ERROR_bad_argument;
  const auto count = [](const TopoDS_Face &face, const gp_XY &at) {
    qzk::PlaneRegion region;
    return qzk::read_plane_region(face, &region) ? qzk::inside_region(region, at) : -1;
  };
  return qzk::judge_point(n_loops, loop_edges, rows, x, y, count, direct, classifier);
}
