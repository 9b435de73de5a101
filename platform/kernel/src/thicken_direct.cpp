// The thick solid of a sheet of planes and cylinders in closed form. OpenCASCADE's simple thick
// solid fits a B-curve to every offset edge and a plane or a ruled B-surface through every wall's
// wire, and the thickening then puts lines, circles, planes and cylinders back in their place;
// for such a sheet every piece is known beforehand. The layout (the order of faces, edges and
// vertices, which edges the walls share) follows the builder's, so the body comes out the same.
#include "thicken_direct.h"

#include "check_support.h"
#include "explore.h"
#include "local_ops.h"

#include <BRepLib_FindSurface.hxx>
#include <BRepLib_MakeEdge.hxx>
#include <BRepTools_Modification.hxx>
#include <BRepTools_Modifier.hxx>
#include <BRepTools_Quilt.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Circle.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Precision.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>

#include <cmath>
#include <unordered_map>

namespace qzk {

namespace {

// Two offsets of one edge (from its two faces) or of one vertex agree this closely on a smooth
// sheet; further apart the sheet is creased there and the builder's fits differ from exact.
constexpr double kSame = 1e-9;

const void *key(const TopoDS_Shape &s) { return s.TShape().get(); }

// An offset cylinder keeps this share of its radius at least: thinner, the general way decides.
constexpr double kLeastRadius = 0.1;

// The face's surface moved `by` along its normal (the face's own, as it is oriented): a plane
// along its normal, a cylinder changing radius about its axis. Null for any other surface or a
// cylinder the offset takes under kLeastRadius of its radius.
Handle(Geom_Surface) face_offset(const TopoDS_Face &face, double by) {
  const Handle(Geom_Surface) s = BRep_Tool::Surface(face);
  const bool plane = s->DynamicType() == STANDARD_TYPE(Geom_Plane);
  if (!plane && s->DynamicType() != STANDARD_TYPE(Geom_CylindricalSurface)) return nullptr;
  const Handle(Geom_Surface) o = qzk::offset_surface(s, face.Orientation() == TopAbs_REVERSED ? -by : by);
  if (plane || o.IsNull()) return o;
  const double r = Handle(Geom_CylindricalSurface)::DownCast(s)->Radius();
  if (Handle(Geom_CylindricalSurface)::DownCast(o)->Radius() < kLeastRadius * r) return nullptr;
  return o;
}

// The edge's curve (a line or a circle lying on the face) moved with the face's surface by `by`,
// keeping its parameters; null when the curve is another or does not lie on the face as one of
// its straight lines or circles.
Handle(Geom_Curve) offset_curve(const Handle(Geom_Curve) &c, const TopoDS_Face &face, double by) {
  const Handle(Geom_Surface) s = BRep_Tool::Surface(face);
  if (face.Orientation() == TopAbs_REVERSED) by = -by;
  if (c->DynamicType() != STANDARD_TYPE(Geom_Line) && c->DynamicType() != STANDARD_TYPE(Geom_Circle)) return nullptr;
  const Handle(Geom_Line) line = Handle(Geom_Line)::DownCast(c);
  const Handle(Geom_Circle) circle = Handle(Geom_Circle)::DownCast(c);
  const double tol = Precision::Confusion(), angle = Precision::Angular();
  if (s->DynamicType() == STANDARD_TYPE(Geom_Plane)) {
    const gp_Pln p = Handle(Geom_Plane)::DownCast(s)->Pln();
    const gp_Dir n = p.Position().Direct() ? p.Axis().Direction() : p.Axis().Direction().Reversed();
    if (line ? !line->Lin().Direction().IsNormal(n, angle) || p.Distance(line->Lin().Location()) > tol
             : !circle->Axis().Direction().IsParallel(n, angle) || p.Distance(circle->Location()) > tol)
      return nullptr;
    return Handle(Geom_Curve)::DownCast(c->Translated(by * gp_Vec(n)));
  }
  const Handle(Geom_CylindricalSurface) cyl = Handle(Geom_CylindricalSurface)::DownCast(s);
  if (cyl.IsNull()) return nullptr;
  const gp_Lin axis(cyl->Axis());
  const double r = cyl->Radius();
  if (!cyl->Position().Direct()) by = -by;  // its normal points at the axis
  if (line) {
    const gp_Pnt at = line->Lin().Location();
    if (!line->Lin().Direction().IsParallel(axis.Direction(), angle) || std::fabs(axis.Distance(at) - r) > tol)
      return nullptr;
    const gp_Vec from_axis(axis.Location(), at), along(axis.Direction());
    const gp_Vec radial = (from_axis - from_axis.Dot(along) * along).Normalized();
    return Handle(Geom_Curve)::DownCast(c->Translated(by * radial));
  }
  if (!circle->Axis().Direction().IsParallel(axis.Direction(), angle) || axis.Distance(circle->Location()) > tol ||
      std::fabs(circle->Radius() - r) > tol)
    return nullptr;
  return new Geom_Circle(circle->Position(), circle->Radius() + by);
}

// The offset of the sheet's faces, edges and vertices, for OpenCASCADE's modifier: it copies
// the sheet's layout and takes the geometry from here, the curves on the faces unchanged (the
// offsets keep the parameters).
class ExactOffset : public BRepTools_Modification {
 public:
  std::unordered_map<const void *, Handle(Geom_Surface)> surfaces;
  std::unordered_map<const void *, Handle(Geom_Curve)> curves;
  std::unordered_map<const void *, gp_Pnt> points;

  Standard_Boolean NewSurface(const TopoDS_Face &f, Handle(Geom_Surface) &s, TopLoc_Location &l, Standard_Real &tol,
                              Standard_Boolean &rev_wires, Standard_Boolean &rev_face) override {
    const auto it = surfaces.find(key(f));
    if (it == surfaces.end()) return Standard_False;
    s = it->second;
    l = TopLoc_Location();
    tol = BRep_Tool::Tolerance(f);
    rev_wires = rev_face = Standard_False;
    return Standard_True;
  }
  Standard_Boolean NewCurve(const TopoDS_Edge &e, Handle(Geom_Curve) &c, TopLoc_Location &l,
                            Standard_Real &tol) override {
    const auto it = curves.find(key(e));
    if (it == curves.end()) return Standard_False;
    c = it->second;
    l = TopLoc_Location();
    tol = Precision::Confusion();
    return Standard_True;
  }
  Standard_Boolean NewPoint(const TopoDS_Vertex &v, gp_Pnt &p, Standard_Real &tol) override {
    const auto it = points.find(key(v));
    if (it == points.end()) return Standard_False;
    p = it->second;
    tol = Precision::Confusion();
    return Standard_True;
  }
  Standard_Boolean NewCurve2d(const TopoDS_Edge &e, const TopoDS_Face &f, const TopoDS_Edge &, const TopoDS_Face &,
                              Handle(Geom2d_Curve) &c, Standard_Real &tol) override {
    double a = 0, b = 0;
    c = BRep_Tool::CurveOnSurface(e, f, a, b);
    tol = Precision::Confusion();
    return Standard_True;
  }
  Standard_Boolean NewParameter(const TopoDS_Vertex &v, const TopoDS_Edge &e, Standard_Real &p,
                                Standard_Real &tol) override {
    p = BRep_Tool::Parameter(v, e);
    tol = Precision::Confusion();
    return Standard_True;
  }
  GeomAbs_Shape Continuity(const TopoDS_Edge &e, const TopoDS_Face &f1, const TopoDS_Face &f2, const TopoDS_Edge &,
                           const TopoDS_Face &, const TopoDS_Face &) override {
    return BRep_Tool::Continuity(e, f1, f2);
  }
};

// Placed without scaling or mirroring: the offsets keep the parameters of the placed geometry.
bool rigid(const TopoDS_Shape &s) {
  const gp_Trsf t = s.Location().Transformation();
  return std::fabs(t.ScaleFactor() - 1) < 1e-12;
}

// Fills the offsets of every face, edge and vertex of the sheet; false when one is not of the
// kinds taken here or its offsets from its faces or edges disagree.
bool fill_offsets(const TopoDS_Shape &sheet, double by, ExactOffset *m) {
  const double least = Precision::Confusion();
  for (Explorer f(sheet, TopAbs_FACE); f.More(); f.Next()) {
    const TopoDS_Face &face = TopoDS::Face(f.Current());
    Handle(Geom_Surface) s = face_offset(face, by);
    if (s.IsNull()) return false;
    // A piece used twice, placed two ways, has two offsets: the general way sorts that out.
    if (!m->surfaces.emplace(key(face), s).second) return false;
  }
  TopTools_IndexedDataMapOfShapeListOfShape edge_faces;
  map_shapes_and_ancestors(sheet, TopAbs_EDGE, TopAbs_FACE, edge_faces, true);
  for (int i = 1; i <= edge_faces.Extent(); ++i) {
    const TopoDS_Edge &e = TopoDS::Edge(edge_faces.FindKey(i));
    const TopTools_ListOfShape &faces = edge_faces(i);
    if (faces.Extent() < 1 || faces.Extent() > 2 || BRep_Tool::Degenerated(e) ||
        BRep_Tool::Tolerance(e) > least)
      return false;
    TopoDS_Vertex v1, v2;
    TopExp::Vertices(e, v1, v2);
    if (v1.IsNull() || v2.IsNull() || v1.IsSame(v2)) return false;
    double a = 0, b = 0;
    const Handle(Geom_Curve) c = BRep_Tool::Curve(e, a, b);
    if (c.IsNull() || !rigid(e)) return false;
    // The wall on an arc of a plane is a cylinder, which the builder leaves partly fitted (its
    // risers stay B-curves): such a sheet takes the general way and comes out as it always has.
    if (faces.Extent() == 1 && c->DynamicType() == STANDARD_TYPE(Geom_Circle) &&
        BRep_Tool::Surface(TopoDS::Face(faces.First()))->DynamicType() == STANDARD_TYPE(Geom_Plane))
      return false;
    Handle(Geom_Curve) moved;
    for (const TopoDS_Shape &f : faces) {
      const TopoDS_Face &face = TopoDS::Face(f);
      if (BRep_Tool::IsClosed(e, face)) return false;
      const Handle(Geom_Curve) o = offset_curve(c, face, by);
      if (o.IsNull()) return false;
      if (moved.IsNull()) {
        moved = o;
        continue;
      }
      for (double t : {a, 0.5 * (a + b), b})
        if (moved->Value(t).Distance(o->Value(t)) > kSame) return false;
    }
    if (!m->curves.emplace(key(e), moved).second) return false;
  }
  TopTools_IndexedDataMapOfShapeListOfShape vertex_edges;
  map_shapes_and_ancestors(sheet, TopAbs_VERTEX, TopAbs_EDGE, vertex_edges, true);
  for (int i = 1; i <= vertex_edges.Extent(); ++i) {
    const TopoDS_Vertex &v = TopoDS::Vertex(vertex_edges.FindKey(i));
    if (BRep_Tool::Tolerance(v) > least || vertex_edges(i).IsEmpty()) return false;
    bool first = true;
    gp_Pnt p;
    for (const TopoDS_Shape &e : vertex_edges(i)) {
      const gp_Pnt q = m->curves.at(key(e))->Value(BRep_Tool::Parameter(v, TopoDS::Edge(e)));
      if (!first && p.Distance(q) > kSame) return false;
      if (first) p = q, first = false;
    }
    if (!m->points.emplace(key(v), p).second) return false;
  }
  return true;
}

// The point and tangent of the edge halfway along, as the edge runs.
void mid_of(const TopoDS_Edge &e, gp_Pnt *p, gp_Vec *d) {
  double a = 0, b = 0;
  BRep_Tool::Curve(e, a, b)->D1(0.5 * (a + b), *p, *d);
  if (e.Orientation() == TopAbs_REVERSED) d->Reverse();
}

// The wall on a free edge of the sheet: the edge (forward), the line from its end to the end of
// its offset, the offset back (reversed), the line to its start, as the builder joins them; the
// lines at a vertex are shared with the next wall. The wall is the plane of a line and its offset
// or of an arc of a cylinder and its offset. Null when it cannot be made.
TopoDS_Face wall_face(const TopoDS_Edge &edge, const BRepTools_Modifier &copy,
                      std::unordered_map<const void *, TopoDS_Edge> *risers) {
  TopoDS_Edge offset = TopoDS::Edge(copy.ModifiedShape(edge));
  offset.Orientation(TopAbs_REVERSED);
  TopoDS_Vertex far1, far2, v1, v2;
  TopExp::Vertices(offset, far1, far2);
  const TopoDS_Edge along = TopoDS::Edge(edge.Oriented(TopAbs_FORWARD));
  TopExp::Vertices(along, v1, v2);
  const auto riser = [&](const TopoDS_Vertex &from, const TopoDS_Vertex &to) -> TopoDS_Edge {
    const auto it = risers->find(key(from));
    if (it != risers->end()) return it->second;
    BRepLib_MakeEdge make(TopoDS::Vertex(from.Oriented(TopAbs_FORWARD)), TopoDS::Vertex(to.Oriented(TopAbs_REVERSED)));
    if (!make.IsDone()) return TopoDS_Edge();
    return risers->emplace(key(from), make.Edge()).first->second;
  };
  const TopoDS_Edge up = riser(v2, far2);
  TopoDS_Edge down = riser(v1, far1);
  if (up.IsNull() || down.IsNull()) return TopoDS_Face();
  down.Orientation(TopAbs_REVERSED);

  gp_Pnt mid;
  gp_Vec d;
  mid_of(along, &mid, &d);
  double a = 0, b = 0, a1 = 0, b1 = 0;
  const Handle(Geom_Curve) c = BRep_Tool::Curve(along, a, b);
  const gp_Vec w(mid, BRep_Tool::Curve(offset, a1, b1)->Value(0.5 * (a1 + b1)));
  const gp_Vec loop_normal = d.Crossed(w);  // the loop runs counterclockwise about it
  if (loop_normal.Magnitude() < Precision::Confusion() * w.Magnitude()) return TopoDS_Face();
  BRep_Builder bb;
  TopoDS_Face face;
  const Handle(Geom_Circle) arc = Handle(Geom_Circle)::DownCast(c);
  TopoDS_Wire wire;
  bb.MakeWire(wire);
  for (const TopoDS_Edge &e : {along, up, offset, down}) bb.Add(wire, e);
  // A plane: the one the builder fits through the loop, which sets which way it faces and where
  // its origin lies (the arc's centre for an arc), with the exact normal. The loop runs
  // counterclockwise about it, turned round when the plane faces the other way.
  gp_Dir n = arc.IsNull() ? gp_Dir(loop_normal) : arc->Axis().Direction();
  if (!n.IsParallel(gp_Dir(loop_normal), Precision::Angular())) return TopoDS_Face();
  const BRepLib_FindSurface fit(wire, -1, Standard_True, Standard_True);
  const Handle(Geom_Plane) fitted = Handle(Geom_Plane)::DownCast(fit.Surface());
  if (fitted.IsNull() || !fit.Location().IsIdentity()) return TopoDS_Face();
  if (n.Dot(fitted->Pln().Axis().Direction()) < 0) n.Reverse();
  if (n.Dot(loop_normal) < 0) wire.Reverse();
  const gp_Pln exact(arc.IsNull() ? fitted->Location() : arc->Location(), n);
  bb.MakeFace(face, new Geom_Plane(exact), Precision::Confusion());
  bb.Add(face, wire);
  return face;
}

}  // namespace

bool direct_thick_solid(const TopoDS_Shape &sheet_in, double front, double back, DirectThick *out) {
  if (general_paths_only()) return false;
  try {
    // The sheet first moves to the front, as a copy (the general way's simple offset does the same).
    TopoDS_Shape sheet = sheet_in;
    Handle(BRepTools_History) moved;
    if (std::fabs(front) > Precision::Confusion()) {
      ExactOffset *f = new ExactOffset();
      const Handle(BRepTools_Modification) hold(f);
      if (!fill_offsets(sheet_in, front, f)) return false;
      BRepTools_Modifier move(sheet_in);
      move.Perform(hold);
      if (!move.IsDone()) return false;
      sheet = move.ModifiedShape(sheet_in);
      TopTools_IndexedMapOfShape subs;
      for (TopAbs_ShapeEnum t : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX}) map_shapes(sheet_in, t, subs);
      moved = new BRepTools_History();
      for (int i = 1; i <= subs.Extent(); ++i) moved->AddModified(subs(i), move.ModifiedShape(subs(i)));
    }
    ExactOffset *m = new ExactOffset();
    const Handle(BRepTools_Modification) hold(m);
    if (!fill_offsets(sheet, -(front + back), m)) return false;
    BRepTools_Modifier copy(sheet);
    copy.Perform(hold);
    if (!copy.IsDone()) return false;
    const TopoDS_Shape back_layer = copy.ModifiedShape(sheet);
    ShapeAnalysis_FreeBounds bounds(sheet);
    if (Explorer(bounds.GetOpenWires(), TopAbs_EDGE).More()) return false;
    BRep_Builder bb;
    TopoDS_Compound all;
    bb.MakeCompound(all);
    for (Explorer f(sheet, TopAbs_FACE); f.More(); f.Next()) bb.Add(all, f.Current());
    for (Explorer f(back_layer, TopAbs_FACE); f.More(); f.Next()) bb.Add(all, f.Current());
    std::unordered_map<const void *, TopoDS_Edge> risers;
    for (Explorer w(bounds.GetClosedWires(), TopAbs_WIRE); w.More(); w.Next())
      for (Explorer e(w.Current(), TopAbs_EDGE); e.More(); e.Next()) {
        const TopoDS_Face wall = wall_face(TopoDS::Edge(e.Current()), copy, &risers);
        if (wall.IsNull()) return false;
        bb.Add(all, wall);
      }
    BRepTools_Quilt quilt;
    quilt.Add(all);
    TopoDS_Shell shell;
    for (Explorer s(quilt.Shells(), TopAbs_SHELL); s.More(); s.Next()) {
      if (!shell.IsNull()) return false;
      shell = TopoDS::Shell(s.Current());
    }
    if (shell.IsNull() || !BRep_Tool::IsClosed(shell)) return false;
    TopoDS_Solid solid;
    bb.MakeSolid(solid);
    bb.Add(solid, shell);
    out->solid = solid;
    out->moved = moved;
    out->back_faces.Clear();
    for (Explorer f(sheet, TopAbs_FACE); f.More(); f.Next())
      out->back_faces.Bind(f.Current(), copy.ModifiedShape(f.Current()));
  } catch (const Standard_Failure &) {
    return false;
  }
  return true;
}

}  // namespace qzk
