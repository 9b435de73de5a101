// Imprint of one body on another and the face sets it leaves. The curves where the two
// boundaries meet come from OpenCASCADE's section; each body is split by them and rebound, and
// the common edges of the two bodies are paired by position.
#include "entities.h"
#include "explore.h"
#include "imprint_memo.h"
#include "imprint_support.h"
#include "local_ops.h"
#include "topo_view.h"

#include <qz/qz_test.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <Bnd_Box.hxx>
#include <ElSLib.hxx>
#include <set>
#include <gp_Lin.hxx>
#include <TopoDS_Wire.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <BRepTools_History.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <ElCLib.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Circle.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Pnt2d.hxx>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <numeric>
#include <tuple>
#include <unordered_map>
#include <set>

using namespace qzk;

namespace {

// Positions of the two bodies closer than this are the same.
constexpr double kMatchTol = 1e-5;

struct EdgeKey {
  gp_Pnt a, b, mid;
};

EdgeKey key_of(const TopoDS_Edge &e) {
  BRepAdaptor_Curve c(e);
  return {c.Value(c.FirstParameter()), c.Value(c.LastParameter()),
          c.Value((c.FirstParameter() + c.LastParameter()) / 2)};
}

bool same_piece(const EdgeKey &x, const EdgeKey &y) {
  const bool ends = (x.a.Distance(y.a) < kMatchTol && x.b.Distance(y.b) < kMatchTol) ||
                    (x.a.Distance(y.b) < kMatchTol && x.b.Distance(y.a) < kMatchTol);
  return ends && x.mid.Distance(y.mid) < kMatchTol;
}

// A curve ends this near its vertex or farther only on a body that is already broken: an edge whose
// vertices lie farther from a piece's ends than this is not that piece.
constexpr double kVertexReach = 1e-3;

// Whether the edge's vertices may lie at the piece's ends: its curve ends lie within its vertices'
// tolerances, so an edge failing this is no match, and it is told without evaluating its curve.
bool may_match(const TopoDS_Edge &e, const EdgeKey &k) {
  TopoDS_Vertex va, vb;
  TopExp::Vertices(e, va, vb);
  if (va.IsNull() || vb.IsNull()) return true;  // an edge without vertices: its curve decides
  const gp_Pnt pa = BRep_Tool::Pnt(va), pb = BRep_Tool::Pnt(vb);
  const double ra = kMatchTol + std::max(BRep_Tool::Tolerance(va), kVertexReach);
  const double rb = kMatchTol + std::max(BRep_Tool::Tolerance(vb), kVertexReach);
  return (pa.Distance(k.a) <= ra && pb.Distance(k.b) <= rb) || (pa.Distance(k.b) <= ra && pb.Distance(k.a) <= rb);
}

// Whether the piece's ends may lie on the edge's curve: false only for a circle (as the edge holds
// it, placed) that one of them lies farther from than a match allows, which no piece of the circle
// matches. An edge on any other curve may.
// A part with many holes has a ring edge for each, all passed here at each imprint: the circle is
// told by its type and read in place, without a cast or a copy of its handle.
bool ends_may_lie_on(const TopoDS_Edge &e, const EdgeKey &k) {
  TopLoc_Location loc;
  double f = 0, l = 0;
  const Handle(Geom_Curve) &curve = BRep_Tool::Curve(e, loc, f, l);
  if (curve.IsNull() || !curve->IsKind(STANDARD_TYPE(Geom_Circle))) return true;
  const Geom_Circle &circle = static_cast<const Geom_Circle &>(*curve);
  const gp_Circ c = loc.IsIdentity() ? circle.Circ() : circle.Circ().Transformed(loc.Transformation());
  constexpr double kReach = kMatchTol + 1e-9;  // room for the rounding of the distances
  return c.Distance(k.a) <= kReach && c.Distance(k.b) <= kReach;
}

// The edge of the body (among the candidates, or any when none are given) on the same curve piece.
// Without candidates, only edges both of whose vertices lie near the piece's ends can pass
// may_match; the vertices are told by the view's points, far cheaper than each edge's own walk to
// its vertices on a part with many holes. An edge whose ends the view hides (a hole's circle) is
// first told by its curve.
QZ_tag_t matching_edge(const BodyData &bd, const EdgeKey &k, const std::vector<QZ_tag_t> *candidates) {
  const TopoView &v = *bd.view;
  const bool by_ends = !candidates && !general_paths_only();
  std::vector<char> near_end;
  if (by_ends) {
    near_end.resize(v.vertex_shapes.size());
    for (size_t j = 0; j < v.vertex_shapes.size(); ++j) {
      const gp_Pnt p = BRep_Tool::Pnt(v.vertex_shapes[j]);
      const double r = kMatchTol + std::max(BRep_Tool::Tolerance(v.vertex_shapes[j]), kVertexReach);
      near_end[j] = p.Distance(k.a) <= r || p.Distance(k.b) <= r;
    }
  }
  for (size_t i = 0; i < bd.edges.size(); ++i) {
    if (candidates && std::find(candidates->begin(), candidates->end(), bd.edges[i]) == candidates->end()) continue;
    if (by_ends) {
      const int a = v.edges[i].v[0], b = v.edges[i].v[1];
      if ((a >= 0 && !near_end[a]) || (b >= 0 && !near_end[b])) continue;
      if ((a < 0 || b < 0) && !ends_may_lie_on(v.edge_shapes[i], k)) continue;
    }
    if (may_match(v.edge_shapes[i], k) && same_piece(k, key_of(v.edge_shapes[i]))) return bd.edges[i];
  }
  return 0;
}

QZ_tag_t matching_vertex(const BodyData &bd, const gp_Pnt &p, const std::vector<QZ_tag_t> *candidates) {
  for (size_t i = 0; i < bd.vertices.size(); ++i) {
    if (candidates && std::find(candidates->begin(), candidates->end(), bd.vertices[i]) == candidates->end())
      continue;
    if (BRep_Tool::Pnt(bd.view->vertex_shapes[i]).Distance(p) < kMatchTol) return bd.vertices[i];
  }
  return 0;
}

struct CommonTopology {
  std::vector<QZ_tag_t> target_edges, tool_edges, target_vertices, tool_vertices;
};

// Vertices of the imprint that end no common edge: where the bodies touch at points.
std::vector<QZ_tag_t> isolated_vertices(const BodyData &bd, const Imprinted &im) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t v : im.vertices) {
    int vi = static_cast<int>(std::find(bd.vertices.begin(), bd.vertices.end(), v) - bd.vertices.begin());
    bool ends_edge = false;
    for (int e : bd.view->vertices[vi].edges)
      if (std::find(im.edges.begin(), im.edges.end(), bd.edges[e]) != im.edges.end()) ends_edge = true;
    if (!ends_edge) out.push_back(v);
  }
  return out;
}

// Two different bodies of one partition.
QZ_error_t imprint_pair_ok(const Session &s, QZ_tag_t target, QZ_tag_t tool) {
  if (target == tool) return QZ_ERROR_bad_argument;
  if (s.find(target)->partition != s.find(tool)->partition) return QZ_ERROR_different_partitions;
  return QZ_ERROR_no_errors;
}

// ---- the section in closed form ----

// A pair of faces is decided in closed form only with this much room round the answer: the
// circle this far from every other boundary, parallel planes this far apart.
constexpr double kClearance = 10 * kMatchTol;
// Planes, and a plane and a circle, this near are on one another.
constexpr double kSamePlace = 1e-9;

struct FaceOfSection {
  TopoDS_Face face;
  Bnd_Box box;
  std::shared_ptr<const std::vector<Bnd_Box>> child_boxes;  // of the face's children in turn, or null
};

// A box holding the edge: a line's ends, a circle's extent about its axis (OpenCASCADE's bounding
// of the curve costs far more); OpenCASCADE's box for any other curve.
Bnd_Box quick_edge_box(const TopoDS_Edge &e, const Handle(Geom_Curve) &c, const TopLoc_Location &loc, double f,
                       double l) {
  Bnd_Box b;
  const Handle(Geom_Line) line = Handle(Geom_Line)::DownCast(c);
  const Handle(Geom_Circle) circle = Handle(Geom_Circle)::DownCast(c);
  if (!line.IsNull() && !Precision::IsInfinite(f) && !Precision::IsInfinite(l)) {
    b.Add(line->Value(f).Transformed(loc.Transformation()));
    b.Add(line->Value(l).Transformed(loc.Transformation()));
  } else if (!circle.IsNull()) {
    const gp_Circ ci = circle->Circ().Transformed(loc.Transformation());
    const gp_Pnt &o = ci.Location();
    const gp_Dir &n = ci.Axis().Direction();
    double half[3];
    for (int k = 0; k < 3; ++k) half[k] = ci.Radius() * std::sqrt(std::max(0.0, 1 - n.Coord(k + 1) * n.Coord(k + 1)));
    b.Update(o.X() - half[0], o.Y() - half[1], o.Z() - half[2], o.X() + half[0], o.Y() + half[1], o.Z() + half[2]);
  } else {
    BRepBndLib::Add(e, b, Standard_False);
    return b;
  }
  b.Enlarge(BRep_Tool::Tolerance(e) + kSamePlace);
  return b;
}

// The quick boxes of edges bounded before, by edge: most of a part's edges outlive a cut (a hole
// added to a face leaves the other holes' circles as they were), so an imprint against a part with
// many holes bounds only the edges the last change made. An entry holds its edge, so that its
// address is not reused while it is kept, and serves only while the edge keeps its place, curve,
// range and tolerance; entries that only the memo still holds go as it grows.
class EdgeBoxMemo {
 public:
  Bnd_Box box(const TopoDS_Edge &e) {
    TopLoc_Location loc;
    double f = 0, l = 0;
    const Handle(Geom_Curve) &c = BRep_Tool::Curve(e, loc, f, l);
    const double tol = BRep_Tool::Tolerance(e);
    if (const Entry *m = memo_.find(e))
      if (m->held.Location().IsEqual(e.Location()) && m->curve == c.get() && m->first == f && m->last == l && m->tol == tol)
        return m->box;
    const Bnd_Box b = quick_edge_box(e, c, loc, f, l);
    memo_.put(Entry{e, c.get(), f, l, tol, b});
    return b;
  }

 private:
  struct Entry {
    TopoDS_Shape held;  // the edge
    const Geom_Curve *curve;
    double first, last, tol;
    Bnd_Box box;
  };
  HeldShapeMemo<Entry> memo_;
};

Bnd_Box quick_edge_box(const TopoDS_Edge &e) {
  thread_local EdgeBoxMemo memo;
  return memo.box(e);
}

// The quick box of one child of a face: a wire's is its edges', any other's is void. A wire's
// children are its edges: iterated without an explorer's stack, which costs more than the memo's
// box on a face with many holes.
Bnd_Box child_box(const TopoDS_Shape &child) {
  Bnd_Box cb;
  if (child.ShapeType() == TopAbs_WIRE)
    for (TopoDS_Iterator ed(child); ed.More(); ed.Next())
      if (ed.Value().ShapeType() == TopAbs_EDGE) cb.Add(quick_edge_box(TopoDS::Edge(ed.Value())));
  return cb;
}

std::vector<Bnd_Box> child_boxes_of(const TopoDS_Face &f) {
  std::vector<Bnd_Box> out;
  out.reserve(f.NbChildren());
  for (TopoDS_Iterator w(f); w.More(); w.Next()) out.push_back(child_box(w.Value()));
  return out;
}

bool ruled(const Handle(Geom_Surface) &surf) {
  return !Handle(Geom_Plane)::DownCast(surf).IsNull() || !Handle(Geom_CylindricalSurface)::DownCast(surf).IsNull();
}

// Every point of a plane or cylinder face lies between two points of its boundary (on a line of
// the plane, on the cylinder's ruling), so its edges' boxes hold it: far cheaper than bounding the
// surface, and on a face with many holes the holes' circles need no curve bounding.
bool ruled_face_box(const TopoDS_Face &f, const std::vector<Bnd_Box> &child_boxes, Bnd_Box *b) {
  size_t i = 0;
  for (TopoDS_Iterator w(f); w.More(); w.Next(), ++i) {
    if (w.Value().ShapeType() == TopAbs_EDGE) b->Add(quick_edge_box(TopoDS::Edge(w.Value())));
    else b->Add(child_boxes[i]);
  }
  if (b->IsVoid()) return false;
  b->Enlarge(BRep_Tool::Tolerance(f));
  return true;
}

// A face's section box and its children's boxes, as kept: each imprint of a tool on a part boxes
// every face of the part, and a cut hands on all but the faces it touched unchanged. Kept with the
// face's place, surface (as stored), child count and tolerance, so a face given new geometry or
// loops in place is boxed again.
struct SectionBox {
  TopoDS_Shape held;  // the face
  Handle(Geom_Surface) surface;
  int children = 0;
  double tol = 0;
  Bnd_Box box;
  std::shared_ptr<const std::vector<Bnd_Box>> child_boxes;  // of a plane or cylinder face
};

// In place until the next face is boxed.
const SectionBox &section_box(const TopoDS_Face &face) {
  thread_local HeldShapeMemo<SectionBox> kept;  // let go at exit, so no shape it holds outlives the thread
  TopLoc_Location at;
  const Handle(Geom_Surface) &surface = BRep_Tool::Surface(face, at);
  const int children = face.NbChildren();
  const double tol = BRep_Tool::Tolerance(face);
  if (const SectionBox *k = kept.find(face))
    if (k->held.Location().IsEqual(face.Location()) && k->surface == surface && k->children == children && k->tol == tol)
      return *k;
  SectionBox made{face, surface, children, tol, {}, nullptr};
  thread_local ChildCarry<Bnd_Box> carry(true);  // a part's holder face is new after each cut, its loops are not
  if (ruled(surface)) made.child_boxes = carry.values(face, surface, at, !general_paths_only(), child_box);
  if (!made.child_boxes || !ruled_face_box(face, *made.child_boxes, &made.box)) {
    made.box.SetVoid();
    BRepBndLib::Add(face, made.box, Standard_False);
  }
  made.box.Enlarge(kClearance);
  return kept.put(std::move(made));
}

std::vector<FaceOfSection> faces_with_boxes(const TopoDS_Shape &shape) {
  std::vector<FaceOfSection> out;
  for (Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
    const TopoDS_Face &face = TopoDS::Face(ex.Current());
    const SectionBox &kept = section_box(face);
    out.push_back(FaceOfSection{face, kept.box, kept.child_boxes});
  }
  return out;
}

bool whole_circle(const BRepAdaptor_Curve &c) {
  return c.GetType() == GeomAbs_Circle && std::abs(c.LastParameter() - c.FirstParameter() - 2 * M_PI) < Precision::PConfusion();
}

// True when the edge lies in the plane face clear of its boundary: no boundary edge comes near it
// and one point of it is inside. Only the loops whose quick boxes come near the edge are measured
// edge by edge, and the point is classified against the outer loop and the loops whose boxes hold
// it: on a face with many holes the others can change neither answer. The loops' boxes are the
// ones the face's section box was made of.
bool clear_inside(const FaceOfSection &plane, const gp_Pln &pln, const TopoDS_Edge &e) {
  const std::vector<Bnd_Box> boxes_here = plane.child_boxes ? std::vector<Bnd_Box>() : child_boxes_of(plane.face);
  const std::vector<Bnd_Box> &boxes = plane.child_boxes ? *plane.child_boxes : boxes_here;
  Bnd_Box around;
  BRepBndLib::Add(e, around);
  around.Enlarge(kClearance);
  const BRepAdaptor_Curve c(e);
  const gp_Pnt at = c.Value(c.FirstParameter());
  if (boxes.empty()) return false;
  // The loops are walked only as far as the last one measured or taken.
  size_t last_near = 0;
  bool any_near = false;
  for (size_t k = 0; k < boxes.size(); ++k)
    if (!boxes[k].IsOut(around)) any_near = true, last_near = k;
  size_t i = 0;
  for (TopoDS_Iterator w(plane.face); any_near && w.More() && i <= last_near; w.Next(), ++i)
    if (!boxes[i].IsOut(around))
      for (Explorer ex(w.Value(), TopAbs_EDGE); ex.More(); ex.Next()) {
        Bnd_Box eb;
        BRepBndLib::Add(ex.Current(), eb);
        if (!eb.IsOut(around)) return false;
      }
  // The outer loop holds every other, so its box is the largest.
  size_t outer = 0;
  for (size_t k = 1; k < boxes.size(); ++k)
    if (boxes[k].SquareExtent() > boxes[outer].SquareExtent()) outer = k;
  size_t last_taken = outer;
  for (size_t k = outer + 1; k < boxes.size(); ++k)
    if (!boxes[k].IsOut(at)) last_taken = k;
  TopoDS_Face near = TopoDS::Face(plane.face.EmptyCopied());
  BRep_Builder bb;
  i = 0;
  for (TopoDS_Iterator w(plane.face); w.More() && i <= last_taken; w.Next(), ++i)
    if (i == outer || !boxes[i].IsOut(at)) bb.Add(near, w.Value());
  double su = 0, sv = 0;
  ElSLib::Parameters(pln, at, su, sv);
  BRepClass_FaceClassifier fc(near, gp_Pnt2d(su, sv), Precision::Confusion());
  return fc.State() == TopAbs_IN;
}

void add_once(const TopoDS_Shape &e, std::vector<TopoDS_Shape> *edges) {
  if (std::none_of(edges->begin(), edges->end(), [&](const TopoDS_Shape &x) { return x.IsSame(e); }))
    edges->push_back(e);
}

// Where a plane meets a cylinder standing square on it, when that lies whole and clear inside both
// faces: the cylinder face is a band bounded by whole circles and lines along its axis only. Inside
// the band it is a new circle starting on the band's seam (where the section puts its vertex); on
// one of the band's circles it is that edge.
bool plane_on_cylinder(const FaceOfSection &plane_face, const gp_Pln &pln, const TopoDS_Face &cyl_face,
                       const BRepAdaptor_Surface &cs, std::vector<TopoDS_Shape> *edges) {
  const gp_Cylinder cyl = cs.Cylinder();
  const gp_Ax1 axis = cyl.Axis();
  if (!axis.IsParallel(pln.Axis(), Precision::Angular())) return false;
  double u0, u1, v0, v1;
  BRepTools::UVBounds(cyl_face, u0, u1, v0, v1);
  if (u1 - u0 < 2 * M_PI - Precision::PConfusion()) return false;
  // Height of the plane along the cylinder's own axis, as its v parameter.
  const double h = gp_Vec(axis.Location(), pln.Location()).Dot(gp_Vec(axis.Direction()));
  if (h < v0 - kSamePlace || h > v1 + kSamePlace) return true;
  TopoDS_Edge bound;
  for (Explorer ex(cyl_face, TopAbs_EDGE); ex.More(); ex.Next()) {
    const TopoDS_Edge &e = TopoDS::Edge(ex.Current());
    BRepAdaptor_Curve c(e);
    if (c.GetType() == GeomAbs_Line && c.Line().Direction().IsParallel(axis.Direction(), Precision::Angular()))
      continue;
    if (!whole_circle(c) || !c.Circle().Axis().IsParallel(axis, Precision::Angular())) return false;
    const double at = std::abs(gp_Vec(axis.Location(), c.Circle().Location()).Dot(gp_Vec(axis.Direction())) - h);
    if (at <= kSamePlace) bound = e;
    else if (at <= kClearance) return false;
  }
  if (!bound.IsNull()) {
    if (!clear_inside(plane_face, pln, bound)) return false;
    add_once(bound, edges);
    return true;
  }
  if (h < v0 + kClearance || h > v1 - kClearance) return false;
  const gp_Pnt centre = axis.Location().Translated(h * gp_Vec(axis.Direction()));
  gp_Dir x = cyl.Position().XDirection();
  x.Rotate(axis, u0);
  Handle(Geom_Circle) circle = new Geom_Circle(gp_Ax2(centre, axis.Direction(), x), cyl.Radius());
  const TopoDS_Edge e = BRepBuilderAPI_MakeEdge(circle).Edge();
  if (!clear_inside(plane_face, pln, e)) return false;
  edges->push_back(e);
  return true;
}

// The one edge of a face bounded by one whole circle, or a null edge.
TopoDS_Edge circle_bound(const TopoDS_Face &f) {
  TopoDS_Edge only;
  for (Explorer ex(f, TopAbs_EDGE); ex.More(); ex.Next()) {
    if (!only.IsNull() && !only.IsSame(ex.Current())) return TopoDS_Edge();
    only = TopoDS::Edge(ex.Current());
  }
  return !only.IsNull() && whole_circle(BRepAdaptor_Curve(only)) ? only : TopoDS_Edge();
}

// Two faces on parallel planes: apart they do not meet; on one plane, a disc lying clear inside the
// other face meets it along its circle.
bool planes(const FaceOfSection &f1, const gp_Pln &a, const FaceOfSection &f2, const gp_Pln &b,
            std::vector<TopoDS_Shape> *edges) {
  if (!a.Axis().IsParallel(b.Axis(), Precision::Angular())) return false;
  const double gap = a.Distance(b.Location());
  if (gap > kClearance) return true;
  if (gap > kSamePlace) return false;
  for (const auto &[disc, other, pln] : {std::tuple{&f2, &f1, a}, std::tuple{&f1, &f2, b}}) {
    const TopoDS_Edge e = circle_bound(disc->face);
    if (!e.IsNull() && clear_inside(*other, pln, e)) {
      add_once(e, edges);
      return true;
    }
  }
  return false;
}

// One pair of faces whose boxes meet: true when closed form decides it, with the section edge
// added to *edges when there is one.
bool pair_in_closed_form(const FaceOfSection &f1, const FaceOfSection &f2, std::vector<TopoDS_Shape> *edges) {
  const BRepAdaptor_Surface s1(f1.face, Standard_False), s2(f2.face, Standard_False);
  const bool p1 = s1.GetType() == GeomAbs_Plane, p2 = s2.GetType() == GeomAbs_Plane;
  if (p1 && p2) return planes(f1, s1.Plane(), f2, s2.Plane(), edges);
  if (p1 && s2.GetType() == GeomAbs_Cylinder) return plane_on_cylinder(f1, s1.Plane(), f2.face, s2, edges);
  if (p2 && s1.GetType() == GeomAbs_Cylinder) return plane_on_cylinder(f2, s2.Plane(), f1.face, s1, edges);
  return false;
}

// The section of the two shapes when every pair of their faces that may meet is a pair of parallel
// planes apart or a plane with a cylinder square on it whose circle lies clear inside both: the
// general section finds the same circles after an approximating intersection of each pair.
bool section_in_closed_form(const TopoDS_Shape &a, const TopoDS_Shape &b, std::vector<TopoDS_Shape> *edges) {
  if (general_paths_only()) return false;
  const std::vector<FaceOfSection> fa = faces_with_boxes(a), fb = faces_with_boxes(b);
  for (const FaceOfSection &x : fa)
    for (const FaceOfSection &y : fb)
      if (!x.box.IsOut(y.box) && !pair_in_closed_form(x, y, edges)) return false;
  return true;
}

// ---- the split by closed-form circles ----

// The body's face the whole circle lies on, when that is a cylinder about the circle's axis.
int cylinder_holding(const TopoView &v, const TopoDS_Edge &e) {
  const BRepAdaptor_Curve c(e);
  if (c.GetType() != GeomAbs_Circle) return -1;
  const gp_Circ circ = c.Circle();
  for (size_t i = 0; i < v.face_shapes.size(); ++i) {
    const BRepAdaptor_Surface fs(v.face_shapes[i], Standard_False);
    if (fs.GetType() != GeomAbs_Cylinder) continue;
    const gp_Cylinder cyl = fs.Cylinder();
    if (std::abs(cyl.Radius() - circ.Radius()) < kSamePlace && cyl.Axis().IsParallel(circ.Axis(), Precision::Angular()) &&
        gp_Lin(cyl.Axis()).Distance(circ.Location()) < kSamePlace)
      return static_cast<int>(i);
  }
  return -1;
}

// A band (one loop: two whole circles and its seam used both ways) cut across by whole circles
// starting on its seam, built piece by piece: the seam is cut at the circles' vertices and each
// piece of the band is bounded as the band was, by the circles either side of it. False (nothing
// changed) when the band or a circle is not of that kind.
bool band_pieces(const TopoDS_Face &band, std::vector<TopoDS_Edge> circles, std::vector<TopoDS_Shape> *faces,
                 std::vector<TopoDS_Shape> *seam_pieces, TopoDS_Edge *seam_out) {
  if (!band.Location().IsIdentity()) return false;
  TopLoc_Location sloc;
  const Handle(Geom_Surface) surf = BRep_Tool::Surface(band, sloc);
  const Handle(Geom_CylindricalSurface) cyl = Handle(Geom_CylindricalSurface)::DownCast(surf);
  if (cyl.IsNull() || !sloc.IsIdentity() || !cyl->Position().Direct()) return false;
  std::vector<TopoDS_Shape> wires;
  for (TopoDS_Iterator w(band); w.More(); w.Next()) wires.push_back(w.Value());
  if (wires.size() != 1) return false;
  std::vector<TopoDS_Edge> loop;
  for (TopoDS_Iterator e(wires[0]); e.More(); e.Next()) loop.push_back(TopoDS::Edge(e.Value()));
  TopoDS_Edge seam;
  for (const TopoDS_Edge &e : loop)
    if (BRep_Tool::IsClosed(e, band)) seam = e;
  if (loop.size() != 4 || seam.IsNull()) return false;
  TopLoc_Location lloc;
  double s0, s1;
  const Handle(Geom_Line) line = Handle(Geom_Line)::DownCast(BRep_Tool::Curve(seam, lloc, s0, s1));
  if (line.IsNull() || !lloc.IsIdentity()) return false;
  TopoDS_Vertex va, vb;
  TopExp::Vertices(seam, va, vb);
  if (va.IsNull() || vb.IsNull()) return false;
  double u0, u1, v0, v1;
  BRepTools::UVBounds(band, u0, u1, v0, v1);
  const gp_Ax3 &pos = cyl->Position();
  gp_Dir x = pos.XDirection();
  x.Rotate(pos.Axis(), u0);
  // Each circle: its place along the seam, and the vertex it starts and ends at.
  std::vector<std::pair<double, TopoDS_Edge>> along;
  for (const TopoDS_Edge &c : circles) {
    double a, b;
    TopLoc_Location cloc;
    const Handle(Geom_Circle) g = Handle(Geom_Circle)::DownCast(BRep_Tool::Curve(c, cloc, a, b));
    if (g.IsNull() || !cloc.IsIdentity() || a != 0 || std::abs(b - 2 * M_PI) > Precision::PConfusion()) return false;
    if (!g->Position().Direction().IsEqual(pos.Direction(), Precision::Angular()) ||
        !g->Position().XDirection().IsEqual(x, Precision::Angular()))
      return false;
    const double t = ElCLib::Parameter(line->Lin(), g->Value(0));
    if (t < s0 + kClearance || t > s1 - kClearance) return false;
    along.push_back({t, c});
  }
  std::sort(along.begin(), along.end(), [](const auto &p, const auto &q) { return p.first < q.first; });
  BRep_Builder bb;
  // The band's circles: the one through the seam's first vertex, the one through its last.
  TopoDS_Edge first_bound, last_bound;
  for (const TopoDS_Edge &e : loop) {
    if (e.IsSame(seam)) continue;
    TopoDS_Vertex p, q;
    TopExp::Vertices(e, p, q);
    if (p.IsSame(va)) first_bound = e;
    else if (p.IsSame(vb)) last_bound = e;
  }
  if (first_bound.IsNull() || last_bound.IsNull()) return false;
  // New circles run round the axis as the band's parameter does.
  for (auto &[t, c] : along) {
    const double h = gp_Vec(pos.Location(), BRepAdaptor_Curve(c).Value(0)).Dot(gp_Vec(pos.Direction()));
    bb.UpdateEdge(c, new Geom2d_Line(gp_Pnt2d(u0, h), gp_Dir2d(1, 0)), surf, sloc, BRep_Tool::Tolerance(c));
  }
  // The circle with the bound's place in the loop, facing as the bound did.
  auto as_bound = [&](const TopoDS_Edge &c, const TopoDS_Edge &bound) {
    if (c.IsSame(bound)) return bound;
    const bool same = BRepAdaptor_Curve(bound).Circle().Axis().Direction().Dot(pos.Direction()) > 0;
    return TopoDS::Edge(c.Oriented(same ? bound.Orientation() : TopAbs::Reverse(bound.Orientation())));
  };
  std::vector<TopoDS_Vertex> stops{va};
  std::vector<double> at{s0};
  std::vector<TopoDS_Edge> rings{first_bound};
  for (const auto &[t, c] : along) {
    TopoDS_Vertex p, q;
    TopExp::Vertices(c, p, q);
    stops.push_back(p);
    at.push_back(t);
    rings.push_back(c);
  }
  stops.push_back(vb);
  at.push_back(s1);
  rings.push_back(last_bound);
  const TopoDS_Edge fwd_seam = TopoDS::Edge(seam.Oriented(TopAbs_FORWARD));
  for (size_t k = 0; k + 1 < stops.size(); ++k) {
    TopoDS_Edge piece = TopoDS::Edge(fwd_seam.EmptyCopied());
    bb.Add(piece, stops[k].Oriented(TopAbs_FORWARD));
    bb.Add(piece, stops[k + 1].Oriented(TopAbs_REVERSED));
    bb.Range(piece, at[k], at[k + 1]);
    for (size_t m : {k, k + 1})
      if (m != 0 && m + 1 != stops.size())
        bb.UpdateVertex(stops[m], at[m], piece, BRep_Tool::Tolerance(stops[m]));
    TopoDS_Wire w;
    bb.MakeWire(w);
    for (const TopoDS_Edge &e : loop) {
      if (e.IsSame(seam)) bb.Add(w, piece.Oriented(e.Orientation()));
      else if (e.IsSame(first_bound)) bb.Add(w, as_bound(rings[k], first_bound));
      else bb.Add(w, as_bound(rings[k + 1], last_bound));
    }
    w.Closed(Standard_True);
    TopoDS_Face f = TopoDS::Face(band.EmptyCopied());
    bb.Add(f, w.Oriented(wires[0].Orientation()));
    faces->push_back(f);
    seam_pieces->push_back(piece);
  }
  *seam_out = seam;
  return true;
}

QZ_error_t split_band(Session &s, QZ_tag_t body, int face, const std::vector<TopoDS_Shape> &tools, Imprinted *out) {
  const BodyData *bd = body_data(s, body);
  const TopoDS_Face band = bd->view->face_shapes[face];
  std::vector<TopoDS_Edge> circles;
  for (const TopoDS_Shape &t : tools) circles.push_back(TopoDS::Edge(t));
  std::vector<TopoDS_Shape> faces, pieces;
  TopoDS_Edge seam;
  if (!bd->shape.Location().IsIdentity() || !band_pieces(band, circles, &faces, &pieces, &seam))
    return split_body(s, body, tools, out);
  BRep_Builder bb;
  TopoDS_Compound all;
  bb.MakeCompound(all);
  for (const TopoDS_Shape &f : faces) bb.Add(all, f);
  Handle(BRepTools_ReShape) swap = new BRepTools_ReShape();
  swap->Replace(band, all);
  const TopoDS_Shape result = swap->Apply(bd->shape);
  if (result.IsNull()) return split_body(s, body, tools, out);
  if (solids_known_outward({bd->shape})) note_outward_solids(result);
  Handle(BRepTools_History) split = new BRepTools_History();
  for (const TopoDS_Shape &f : faces) split->AddModified(band, f);
  for (const TopoDS_Shape &p : pieces) split->AddModified(seam, p);
  Handle(BRepTools_History) h = chain_histories(sub_shapes({bd->shape}), split, swap->History());
  return rebind_imprint(s, body, result, h, split, tools, out);
}

QZ_error_t split_body_whole(Session &s, QZ_tag_t body, const std::vector<TopoDS_Shape> &tools, Imprinted *out) {
  return split_body(s, body, tools, out);
}

// The split of the body by closed-form section edges: edges it has already are imprinted as they
// stand, and new circles that all lie on one cylinder band are cut into it directly (the general
// split intersects them with the whole body again). Anything else takes the general split.
QZ_error_t split_by_closed_form(Session &s, QZ_tag_t body, const std::vector<TopoDS_Shape> &tools, Imprinted *out) {
  const BodyData *bd = body_data(s, body);
  std::vector<TopoDS_Shape> fresh;
  std::set<QZ_tag_t> kept;
  int face = -1;
  for (const TopoDS_Shape &t : tools) {
    const int i = bd->view->find_edge(t);
    if (i >= 0) {
      kept.insert(bd->edges[i]);
      continue;
    }
    const int f = cylinder_holding(*bd->view, TopoDS::Edge(t));
    if (f < 0 || (face >= 0 && f != face)) return split_body(s, body, tools, out);
    face = f;
    fresh.push_back(t);
  }
  if (!fresh.empty())
    if (QZ_error_t e = split_band(s, body, face, fresh, out)) return e;
  // In the body's edge order, as the general split lists them.
  bd = body_data(s, body);
  std::set<QZ_tag_t> on(out->edges.begin(), out->edges.end());
  on.insert(kept.begin(), kept.end());
  out->edges.clear();
  for (QZ_tag_t t : bd->edges)
    if (on.count(t)) out->edges.push_back(t);
  return QZ_ERROR_no_errors;
}

// Imprints where the target's and the tool's shapes (the whole bodies, or some of their faces)
// meet on the target body, and on the tool body with imprint_tool.
QZ_error_t imprint_shapes(Session &s, QZ_tag_t target, const TopoDS_Shape &target_shape, QZ_tag_t tool,
                          const TopoDS_Shape &tool_shape, bool imprint_tool, CommonTopology *out) {
  std::vector<TopoDS_Shape> tools;
  const bool closed_form = section_in_closed_form(target_shape, tool_shape, &tools);
  if (!closed_form) {
    tools.clear();
    BRepAlgoAPI_Section sec(target_shape, tool_shape, Standard_False);
    sec.ComputePCurveOn1(Standard_True);
    sec.ComputePCurveOn2(Standard_True);
    sec.Approximation(Standard_True);
    sec.Build();
    if (!sec.IsDone() || sec.HasErrors()) return QZ_ERROR_modelling_failure;
    TopTools_MapOfShape edge_vertices;
    for (Explorer ex(sec.Shape(), TopAbs_EDGE); ex.More(); ex.Next()) {
      tools.push_back(ex.Current());
      for (Explorer v(ex.Current(), TopAbs_VERTEX); v.More(); v.Next()) edge_vertices.Add(v.Current());
    }
    for (Explorer ex(sec.Shape(), TopAbs_VERTEX); ex.More(); ex.Next())
      if (!edge_vertices.Contains(ex.Current())) tools.push_back(ex.Current());
  }
  if (tools.empty()) return QZ_ERROR_no_change;

  Imprinted on_target, on_tool;
  const auto split = closed_form ? split_by_closed_form : split_body_whole;
  if (QZ_error_t e = split(s, target, tools, &on_target)) return e;
  if (imprint_tool)
    if (QZ_error_t e = split(s, tool, tools, &on_tool)) return e;
  const BodyData *tb = body_data(s, target), *ub = body_data(s, tool);

  const std::vector<QZ_tag_t> *tool_edges = imprint_tool ? &on_tool.edges : nullptr;
  for (QZ_tag_t t : on_target.edges) {
    int i = static_cast<int>(std::find(tb->edges.begin(), tb->edges.end(), t) - tb->edges.begin());
    out->target_edges.push_back(t);
    out->tool_edges.push_back(matching_edge(*ub, key_of(tb->view->edge_shapes[i]), tool_edges));
  }
  std::vector<QZ_tag_t> tool_points = isolated_vertices(*ub, on_tool);
  for (QZ_tag_t t : isolated_vertices(*tb, on_target)) {
    int i = static_cast<int>(std::find(tb->vertices.begin(), tb->vertices.end(), t) - tb->vertices.begin());
    out->target_vertices.push_back(t);
    out->tool_vertices.push_back(
        matching_vertex(*ub, BRep_Tool::Pnt(tb->view->vertex_shapes[i]), imprint_tool ? &tool_points : nullptr));
  }
  return QZ_ERROR_no_errors;
}

QZ_error_t imprint_bodies(Session &s, QZ_tag_t target, QZ_tag_t tool, bool imprint_tool, CommonTopology *out) {
  if (QZ_error_t e = need(s, target, QZ_CLASS_body, nullptr)) return e;
  if (QZ_error_t e = need(s, tool, QZ_CLASS_body, nullptr)) return e;
  if (QZ_error_t e = imprint_pair_ok(s, target, tool)) return e;
  const BodyData *tb = body_data(s, target), *ub = body_data(s, tool);
  if (tb->view->face_shapes.empty() || ub->view->face_shapes.empty()) return QZ_ERROR_bad_body_type;
  return imprint_shapes(s, target, tb->shape, tool, ub->shape, imprint_tool, out);
}

// A compound of the faces, which must all belong to one body.
QZ_error_t faces_of_one_body(const Session &s, int n, const QZ_tag_t *faces, QZ_tag_t *body, TopoDS_Shape *shape) {
  TopoRef ref;
  std::vector<int> indices;
  if (QZ_error_t e = topols_of_one_body(s, n, faces, QZ_CLASS_face, &ref, &indices)) return e;
  *body = ref.body;
  *shape = faces_of(*ref.v, &indices);
  return QZ_ERROR_no_errors;
}

// An imprinted edge this short is a cut that degenerated (the bodies barely cross there).
constexpr double kDegenerateEdge = 1.0e-6;

// The imprint degenerated: it made an edge too short to keep, or it left only a point where the
// tool passes the target's vertex closer than such an edge but not through it (a cut across the
// corner that its tolerances closed up).
bool degenerate(const Session &s, const CommonTopology &common, const TopoDS_Shape &tool) {
  for (QZ_tag_t e : common.target_edges) {
    TopoRef r;
    if (resolve(s, e, QZ_CLASS_edge, &r)) continue;
    GProp_GProps g;
    BRepGProp::LinearProperties(r.v->edge_shapes[r.index], g);
    if (g.Mass() < kDegenerateEdge) return true;
  }
  if (!common.target_edges.empty()) return false;
  for (QZ_tag_t v : common.target_vertices) {
    TopoRef r;
    if (resolve(s, v, QZ_CLASS_vertex, &r)) continue;
    BRepExtrema_DistShapeShape d(r.v->vertex_shapes[r.index], tool);
    if (d.IsDone() && d.Value() > Precision::Confusion() && d.Value() < kDegenerateEdge) return true;
  }
  return false;
}

void write_common(const CommonTopology &common, QZ_imprint_r_t *results) {
  if (!results) return;
  results->target_edges = kernel_tags(common.target_edges);
  results->n_target_edges = static_cast<int>(common.target_edges.size());
  results->tool_edges = kernel_tags(common.tool_edges);
  results->n_tool_edges = static_cast<int>(common.tool_edges.size());
  results->target_vertices = kernel_tags(common.target_vertices);
  results->n_target_vertices = static_cast<int>(common.target_vertices.size());
  results->tool_vertices = kernel_tags(common.tool_vertices);
  results->n_tool_vertices = static_cast<int>(common.tool_vertices.size());
}

// ---- face sets ----

int find_root(std::vector<int> &parent, int i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

// Faces of the body joined across every edge that is not common; sets in order of their first face.
std::vector<std::vector<int>> face_sets(const TopoView &v, const std::vector<bool> &common) {
  std::vector<int> parent(v.face_shapes.size());
  std::iota(parent.begin(), parent.end(), 0);
  for (size_t e = 0; e < v.edges.size(); ++e) {
    if (common[e]) continue;
    std::vector<int> fs = v.edge_faces(static_cast<int>(e));
    for (size_t k = 1; k < fs.size(); ++k) parent[find_root(parent, fs[k])] = find_root(parent, fs[0]);
  }
  std::map<int, size_t> index_of;
  std::vector<std::vector<int>> sets;
  for (size_t f = 0; f < parent.size(); ++f) {
    int r = find_root(parent, static_cast<int>(f));
    auto [it, fresh] = index_of.emplace(r, sets.size());
    if (fresh) sets.emplace_back();
    sets[it->second].push_back(static_cast<int>(f));
  }
  return sets;
}

// A point inside the face (not on its boundary).
bool inner_point(const TopoDS_Face &f, gp_Pnt *p) {
  double u0, u1, v0, v1;
  BRepTools::UVBounds(f, u0, u1, v0, v1);
  Handle(Geom_Surface) surf = BRep_Tool::Surface(f);
  const int n = 8;
  for (int ring = 0; ring <= n; ++ring)
    for (int i = -ring; i <= ring; ++i)
      for (int j = -ring; j <= ring; ++j) {
        if (std::max(std::abs(i), std::abs(j)) != ring) continue;
        gp_Pnt2d uv(u0 + (u1 - u0) * (0.5 + 0.45 * i / n), v0 + (v1 - v0) * (0.5 + 0.45 * j / n));
        BRepClass_FaceClassifier fc(f, uv, Precision::Confusion());
        if (fc.State() == TopAbs_IN) {
          *p = surf->Value(uv.X(), uv.Y());
          return true;
        }
      }
  return false;
}

// Where the point lies against the body: in, out or on its boundary (a sheet has no inside).
TopAbs_State state_against(const BodyData &bd, const gp_Pnt &p) {
  BRepExtrema_DistShapeShape d(faces_of(*bd.view), BRepBuilderAPI_MakeVertex(p).Vertex());
  if (d.IsDone() && d.Value() < kMatchTol) return TopAbs_ON;
  if (bd.view->body_type != QZ_BODY_type_solid_c && bd.view->body_type != QZ_BODY_type_general_c) return TopAbs_OUT;
  // Solid by solid: the classifier keeps one intersector per face and leaks the first when a face
  // occurs twice in what it is given, as a face two solids of one body share does.
  bool any = false;
  for (Explorer ex(bd.shape, TopAbs_SOLID); ex.More(); ex.Next()) {
    any = true;
    BRepClass3d_SolidClassifier c(ex.Current(), p, Precision::Confusion());
    if (c.State() == TopAbs_IN) return TopAbs_IN;
  }
  if (any) return TopAbs_OUT;
  BRepClass3d_SolidClassifier c(bd.shape, p, Precision::Confusion());
  return c.State() == TopAbs_IN ? TopAbs_IN : TopAbs_OUT;
}

struct SetsOfBody {
  std::vector<std::vector<QZ_tag_t>> kept, dropped;
  std::vector<QZ_tag_t> between;  // edges parting two sets
};

QZ_error_t sets_of(const Session &s, QZ_tag_t body, int n, const QZ_tag_t *common_edges, const BodyData &other,
                   bool keep_inside, SetsOfBody *out) {
  const BodyData *bd = body_data(s, body);
  const TopoView &v = *bd->view;
  std::vector<bool> common(v.edges.size());
  for (int i = 0; i < n; ++i) {
    if (!common_edges[i]) continue;
    TopoRef r;
    if (QZ_error_t e = resolve(s, common_edges[i], QZ_CLASS_edge, &r)) return e;
    if (r.body != body) return QZ_ERROR_bad_argument;
    common[r.index] = true;
  }
  const std::vector<std::vector<int>> sets = face_sets(v, common);
  std::vector<int> set_of(v.face_shapes.size(), -1);
  for (size_t k = 0; k < sets.size(); ++k)
    for (int f : sets[k]) set_of[f] = static_cast<int>(k);
  for (const std::vector<int> &set : sets) {
    std::vector<QZ_tag_t> tags = tags_of(bd->faces, set);
    gp_Pnt p;
    TopAbs_State st = inner_point(v.face_shapes[set[0]], &p) ? state_against(other, p) : TopAbs_ON;
    // A set lying on the other body's boundary is neither side: no function keeps it.
    if (st != TopAbs_ON && (st == TopAbs_IN) == keep_inside) out->kept.push_back(tags);
    else out->dropped.push_back(tags);
  }
  // The common edges that part two sets, in edge order.
  for (size_t e = 0; e < v.edges.size(); ++e) {
    if (!common[e]) continue;
    std::set<int> touching;
    for (int f : v.edge_faces(static_cast<int>(e))) touching.insert(set_of[f]);
    if (touching.size() > 1) out->between.push_back(bd->edges[e]);
  }
  return QZ_ERROR_no_errors;
}

QZ_faceset_t *kernel_sets(const std::vector<std::vector<QZ_tag_t>> &sets, int *n) {
  *n = static_cast<int>(sets.size());
  if (sets.empty()) return nullptr;
  auto *out = static_cast<QZ_faceset_t *>(kernel_alloc(sets.size() * sizeof(QZ_faceset_t)));
  for (size_t i = 0; i < sets.size(); ++i) out[i] = QZ_faceset_t{kernel_tags(sets[i]), static_cast<int>(sets[i].size())};
  return out;
}

void free_sets(QZ_faceset_t *sets, int n) {
  for (int i = 0; sets && i < n; ++i) QZ_MEMORY_free(sets[i].faces);
  QZ_MEMORY_free(sets);
}

bool g_general_paths_only = false;

}  // namespace

bool qzk::general_paths_only() { return g_general_paths_only; }

// Test-only: turns the closed-form shortcuts off (on) or back on (off), so a test can compare.
extern "C" QZ_error_t QZ_TEST_general_paths_only(QZ_logical_t on) {
  g_general_paths_only = on != 0;
  return QZ_ERROR_no_errors;
}

extern "C" QZ_error_t QZ_imprint_r_f(QZ_imprint_r_t *results) {
  if (!results) return QZ_ERROR_no_errors;
  for (QZ_tag_t *a : {results->target_edges, results->tool_edges, results->target_vertices, results->tool_vertices})
    QZ_MEMORY_free(a);
  *results = QZ_imprint_r_t{};
  return QZ_ERROR_no_errors;
}

extern "C" QZ_error_t QZ_BODY_imprint_body(QZ_tag_t target, QZ_tag_t tool, const QZ_BODY_imprint_o_t *options,
                                           QZ_imprint_r_t *results) {
  if (results) *results = QZ_imprint_r_t{};
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    const bool imprint_tool = !options || options->imprint_tool;
    CommonTopology common;
    const BodyData *ub = body_data(s, tool);
    const TopoDS_Shape tool_before = ub ? ub->shape : TopoDS_Shape();
    if (QZ_error_t e = imprint_bodies(s, target, tool, imprint_tool, &common)) return e;
    if (degenerate(s, common, tool_before)) return QZ_ERROR_imprint_degenerate;
    write_common(common, results);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_FACE_imprint_faces(int n_targets, const QZ_tag_t *targets, int n_tools, const QZ_tag_t *tools,
                                            const QZ_BODY_imprint_o_t *options, QZ_imprint_r_t *results) {
  if (results) *results = QZ_imprint_r_t{};
  return run_change(__func__, [&](Session &s) -> QZ_error_t {
    const bool imprint_tool = !options || options->imprint_tool;
    QZ_tag_t target = 0, tool = 0;
    TopoDS_Shape target_faces, tool_faces;
    if (QZ_error_t e = faces_of_one_body(s, n_targets, targets, &target, &target_faces)) return e;
    if (QZ_error_t e = faces_of_one_body(s, n_tools, tools, &tool, &tool_faces)) return e;
    if (QZ_error_t e = imprint_pair_ok(s, target, tool)) return e;
    CommonTopology common;
    if (QZ_error_t e = imprint_shapes(s, target, target_faces, tool, tool_faces, imprint_tool, &common)) return e;
    write_common(common, results);
    return QZ_ERROR_no_errors;
  });
}

extern "C" QZ_error_t QZ_BODY_identify_facesets_r_f(QZ_BODY_identify_facesets_r_t *r) {
  if (!r) return QZ_ERROR_no_errors;
  free_sets(r->target_kept, r->n_target_kept);
  free_sets(r->tool_kept, r->n_tool_kept);
  free_sets(r->target_dropped, r->n_target_dropped);
  free_sets(r->tool_dropped, r->n_tool_dropped);
  QZ_MEMORY_free(r->target_coincident);
  QZ_MEMORY_free(r->tool_coincident);
  *r = QZ_BODY_identify_facesets_r_t{};
  return QZ_ERROR_no_errors;
}

extern "C" QZ_error_t QZ_BODY_identify_facesets(QZ_tag_t target, QZ_tag_t tool, int n_edges,
                                                const QZ_tag_t *target_edges, const QZ_tag_t *tool_edges,
                                                int n_vertices, const QZ_tag_t *target_vertices,
                                                const QZ_tag_t *tool_vertices,
                                                const QZ_BODY_identify_facesets_o_t *options,
                                                QZ_BODY_identify_facesets_r_t *results) {
  (void)target_vertices;
  (void)tool_vertices;
  if (results) *results = QZ_BODY_identify_facesets_r_t{};
  return run(__func__, [&](Session &s) -> QZ_error_t {
    if (!results || n_edges < 0 || n_vertices < 0 || (n_edges && (!target_edges || !tool_edges)))
      return QZ_ERROR_bad_argument;
    if (QZ_error_t e = need(s, target, QZ_CLASS_body, nullptr)) return e;
    if (QZ_error_t e = need(s, tool, QZ_CLASS_body, nullptr)) return e;
    if (target == tool) return QZ_ERROR_bad_argument;
    const int function = options ? options->function : QZ_boolean_unite_c;
    if (function < QZ_boolean_intersect_c || function > QZ_boolean_unite_c) return QZ_ERROR_bad_argument;
    SetsOfBody ts, us;
    if (QZ_error_t e = sets_of(s, target, n_edges, target_edges, *body_data(s, tool),
                               function == QZ_boolean_intersect_c, &ts))
      return e;
    if (QZ_error_t e = sets_of(s, tool, n_edges, tool_edges, *body_data(s, target),
                               function != QZ_boolean_unite_c, &us))
      return e;
    results->target_kept = kernel_sets(ts.kept, &results->n_target_kept);
    results->tool_kept = kernel_sets(us.kept, &results->n_tool_kept);
    results->target_dropped = kernel_sets(ts.dropped, &results->n_target_dropped);
    results->tool_dropped = kernel_sets(us.dropped, &results->n_tool_dropped);
    results->target_coincident = kernel_tags(ts.between);
    results->n_target_coincident = static_cast<int>(ts.between.size());
    results->tool_coincident = kernel_tags(us.between);
    results->n_tool_coincident = static_cast<int>(us.between.size());
    return QZ_ERROR_no_errors;
  });
}
