#include "boolean_prism_cut.h"

#include "boolean_holdout.h"
#include "boolean_support.h"
#include "explore.h"
#include "imprint_memo.h"
#include "local_ops.h"

#include <BOPTools_BoxTree.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <BRepLib.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Bnd_Tools.hxx>
#include <ElCLib.hxx>
#include <ElSLib.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TopExp.hxx>
#include <TopTools_DataMapOfShapeShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pln.hxx>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace qzk {
namespace {

// Directions closer than this count as parallel (or square): swept tools are exact.
constexpr double kAngular = 1e-10;

// The outward normal and level (normal . point) of a planar face as the solid uses it.
bool plane_of(const TopoDS_Face &f, gp_Dir *out, double *level) {
  const BRepAdaptor_Surface s(f, Standard_False);
  if (s.GetType() != GeomAbs_Plane) return false;
  const gp_Pln plane = s.Plane();
  const gp_Ax3 &ax = plane.Position();
  *out = plane_face_outward(f, ax);
  *level = gp_Vec(out->XYZ()).Dot(gp_Vec(ax.Location().XYZ()));
  return true;
}

double level_of(const gp_Dir &n, const gp_Pnt &p) { return n.XYZ().Dot(p.XYZ()); }

// The step in a side face's parameters for a unit move along n, when the face is ruled along n
// (a plane holding n, a cylinder or extrusion along it) and placed where its surface is.
bool ruled_step(const TopoDS_Face &f, const gp_Dir &n, gp_Vec2d *step) {
  TopLoc_Location at;
  Handle(Geom_Surface) s = BRep_Tool::Surface(f, at);
  if (s.IsNull() || !at.IsIdentity()) return false;
  if (auto t = Handle(Geom_RectangularTrimmedSurface)::DownCast(s)) s = t->BasisSurface();
  if (auto p = Handle(Geom_Plane)::DownCast(s)) {
    const gp_Ax3 &ax = p->Position();
    if (std::abs(n.Dot(ax.Direction())) > kAngular) return false;
    *step = gp_Vec2d(n.Dot(ax.XDirection()), n.Dot(ax.YDirection()));
    return true;
  }
  gp_Dir along;
  if (auto c = Handle(Geom_CylindricalSurface)::DownCast(s)) along = c->Position().Direction();
  else if (auto e = Handle(Geom_SurfaceOfLinearExtrusion)::DownCast(s)) along = e->Direction();
  else return false;
  const double d = n.Dot(along);
  if (std::abs(std::abs(d) - 1) > kAngular) return false;
  *step = gp_Vec2d(0, d);
  return true;
}

// A line along n, as the edge holds it.
bool line_along(const TopoDS_Edge &e, const gp_Dir &n) {
  TopLoc_Location at;
  double f = 0, l = 0;
  Handle(Geom_Curve) c = BRep_Tool::Curve(e, at, f, l);
  if (c.IsNull() || !at.IsIdentity()) return false;
  if (auto t = Handle(Geom_TrimmedCurve)::DownCast(c)) c = t->BasisCurve();
  const Handle(Geom_Line) line = Handle(Geom_Line)::DownCast(c);
  return !line.IsNull() && std::abs(std::abs(line->Lin().Direction().Dot(n)) - 1) <= kAngular;
}

// One of the two planar faces a tool crosses.
struct SlabFace {
  TopoDS_Face face;
  gp_Dir out;
  double level = 0;
};

// A tool read as a prism along n: its two caps (below and above the slab) and its sides.
struct Prism {
  TopoDS_Face cap[2];   // low, high; as in the tool's shell
  double level[2] = {0, 0};
  bool on[2] = {false, false};  // the cap lies on its face of the slab: its edges bound the hole there
  std::vector<TopoDS_Face> sides;  // as in the tool's shell
  TopTools_MapOfShape cap_edges[2];
  int slab = -1;  // which crossed pair
};

// The one solid of a shape with one shell, or null.
TopoDS_Shape one_solid(const TopoDS_Shape &s) {
  TopoDS_Shape solid;
  for (Explorer x(s, TopAbs_SOLID); x.More(); x.Next()) {
    if (!solid.IsNull()) return TopoDS_Shape();
    solid = x.Current();
  }
  if (solid.IsNull()) return solid;
  int shells = 0;
  for (TopoDS_Iterator i(solid); i.More(); i.Next()) shells += i.Value().ShapeType() == TopAbs_SHELL ? 1 : 100;
  return shells == 1 ? solid : TopoDS_Shape();
}

// Reads a tool as a prism along n crossing the slab [low, high] with room gap on each side.
bool read_prism(const TopoDS_Shape &tool, const gp_Dir &n, double low, double high, double gap, Prism *p) {
  const TopoDS_Shape solid = one_solid(tool);
  if (solid.IsNull()) return false;
  for (Explorer x(solid, TopAbs_FACE); x.More(); x.Next()) {
    const TopoDS_Face &f = TopoDS::Face(x.Current());
    gp_Dir out;
    double level = 0;
    if (plane_of(f, &out, &level) && std::abs(std::abs(out.Dot(n)) - 1) <= kAngular) {
      const int k = out.Dot(n) > 0 ? 1 : 0;
      if (!p->cap[k].IsNull() || f.NbChildren() != 1) return false;
      p->cap[k] = f;
      p->level[k] = k ? level : -level;
      continue;
    }
    gp_Vec2d step;
    if (!ruled_step(f, n, &step)) return false;
    p->sides.push_back(f);
  }
  if (p->cap[0].IsNull() || p->cap[1].IsNull() || p->sides.empty()) return false;
  const double slab[2] = {low, high};
  for (int k = 0; k < 2; ++k) {
    p->on[k] = std::abs(p->level[k] - slab[k]) <= std::max(BRep_Tool::Tolerance(p->cap[k]), Precision::Confusion());
    if (!p->on[k] && !(k ? p->level[k] > high + gap : p->level[k] < low - gap)) return false;
  }
  for (int k = 0; k < 2; ++k)
    for (Explorer x(p->cap[k], TopAbs_EDGE); x.More(); x.Next()) p->cap_edges[k].Add(x.Current());
  for (const TopoDS_Face &s : p->sides)
    for (Explorer x(s, TopAbs_EDGE); x.More(); x.Next()) {
      const TopoDS_Edge &e = TopoDS::Edge(x.Current());
      if (BRep_Tool::Degenerated(e)) return false;
      if (p->cap_edges[0].Contains(e) || p->cap_edges[1].Contains(e)) continue;
      if (!line_along(e, n)) return false;
      TopoDS_Vertex v1, v2;
      TopExp::Vertices(e, v1, v2);
      if (v1.IsNull() || v2.IsNull()) return false;
      const double l1 = level_of(n, BRep_Tool::Pnt(v1)), l2 = level_of(n, BRep_Tool::Pnt(v2));
      const double tol = BRep_Tool::Tolerance(e);
      const bool up = std::abs(l1 - p->level[0]) <= tol && std::abs(l2 - p->level[1]) <= tol;
      const bool down = std::abs(l1 - p->level[1]) <= tol && std::abs(l2 - p->level[0]) <= tol;
      if (!up && !down) return false;  // a side edge runs from cap to cap
    }
  return true;
}

// The loop boxes of kept_loop_box, kept again by wire for the faces a cut reads: a plate's holder
// face is new after every cut, but its loops are the same wires, and a plate with many holes is
// read loop by loop at each cut. An entry holds its wire and the face's surface, so neither address
// is reused while it is kept, and serves only the wire as placed and oriented then, in a face on the
// same surface, placed and oriented as then; entries that only the memo still holds go as it grows.
class LoopBoxMemo {
 public:
  Bnd_Box2d box(const TopoDS_Face &f, const TopoDS_Shape &wire) {
    TopLoc_Location at;
    const Handle(Geom_Surface) &surface = BRep_Tool::Surface(f, at);
    if (const Entry *m = memo_.find(wire))
      if (m->held.IsEqual(wire) && m->surface == surface && m->face_at.IsEqual(f.Location()) &&
          m->face_sense == f.Orientation())
        return m->box;
    const Bnd_Box2d b = kept_loop_box(f, wire);
    memo_.put(Entry{wire, surface, f.Location(), f.Orientation(), b});
    return b;
  }

 private:
  struct Entry {
    TopoDS_Shape held;  // the wire, placed and oriented
    Handle(Geom_Surface) surface;
    TopLoc_Location face_at;
    TopAbs_Orientation face_sense;
    Bnd_Box2d box;
  };
  HeldShapeMemo<Entry> memo_;
};

Bnd_Box2d loop_box_of(const TopoDS_Face &f, const TopoDS_Shape &wire) {
  thread_local LoopBoxMemo memo;
  return memo.box(f, wire);
}

// The face's outer wire as the view's walk of it names it; null when the walk names none.
TopoDS_Shape outer_wire_of(const TopoView &view, const TopoDS_Face &f) {
  const std::vector<bool> outer = view.outer_wires(view.find_face(f));
  size_t wire = 0;
  for (TopoDS_Iterator w(f, false, false); w.More(); w.Next()) {
    if (w.Value().ShapeType() != TopAbs_WIRE) continue;
    if (wire < outer.size() && outer[wire]) return w.Value();
    ++wire;
  }
  return TopoDS_Shape();
}

// Whether points of planes lie inside planar faces, clear of their boundaries. Only the loops
// whose boxes hold a point can have it inside or on them: a plate with a thousand holes is
// classified against its outer loop and the few holes round the point. Tools far apart mostly
// see the same loops, so a classifier made for some loops of a face serves every later point
// that sees the same ones; its answer near a boundary is the exact classifier's.
class InsideFaces {
 public:
  bool inside(const TopoDS_Face &f, const gp_Pnt &p) {
    double u = 0, v = 0;
    ElSLib::Parameters(BRepAdaptor_Surface(f, Standard_False).Plane(), p, u, v);
    std::vector<TopoDS_Shape> near;
    std::vector<const void *> key{f.TShape().get()};
    for (TopoDS_Iterator w(f, false, false); w.More(); w.Next())
      if (w.Value().ShapeType() == TopAbs_WIRE && !loop_box_of(f, w.Value()).IsOut(gp_Pnt2d(u, v))) {
        near.push_back(w.Value());
        key.push_back(w.Value().TShape().get());
      }
    if (near.empty()) return false;  // outside every loop's box, the outer one's too: a face of no wires is the whole plane
    std::unique_ptr<Classifier> &c = made_[key];
    if (!c) c = std::make_unique<Classifier>(f, near);
    if (!c->of.IsEqual(f)) return Classifier(f, near).inside.Perform(gp_Pnt2d(u, v)) == TopAbs_IN;  // placed elsewhere
    return c->inside.Perform(gp_Pnt2d(u, v)) == TopAbs_IN;
  }

 private:
  struct Classifier {
    Classifier(const TopoDS_Face &f, const std::vector<TopoDS_Shape> &loops)
        : of(f), face(face_with(f, loops)), inside(face, Precision::Confusion()) {}
    TopoDS_Face of, face;
    BRepTopAdaptor_FClass2d inside;
  };
  std::map<std::vector<const void *>, std::unique_ptr<Classifier>> made_;  // by face and loops
};

Bnd_Box box_of(const TopoDS_Shape &s, double gap) {
  Bnd_Box b;
  BRepBndLib::Add(s, b, false);
  b.Enlarge(gap);
  return b;
}

// The indices in the tree whose boxes meet the box.
std::vector<int> near(BOPTools_BoxTree &tree, const Bnd_Box &box) {
  BOPTools_BoxTreeSelector sel;
  sel.SetBox(Bnd_Tools::Bnd2BVH(box));
  sel.SetBVHSet(&tree);
  sel.Select();
  return std::vector<int>(sel.Indices().begin(), sel.Indices().end());
}

// Finds the pair of faces each tool crosses and reads the tool against it; false when some tool
// does not qualify or two tools come near each other.
bool read_tools(const TopoView &view, const std::vector<TopoDS_Shape> &tools, double gap,
                std::vector<std::pair<SlabFace, SlabFace>> *slabs, std::vector<Prism> *prisms) {
  // The view lists the target's faces as an explorer meets them; a few tools look at every
  // face's box rather than have a tree of them built for each boolean.
  constexpr size_t kScanningTools = 8;
  const std::vector<TopoDS_Face> &faces = view.face_shapes;
  std::vector<Bnd_Box> face_boxes(faces.size());
  for (size_t i = 0; i < faces.size(); ++i) {
    face_boxes[i] = kept_face_box(faces[i], view);
    if (face_boxes[i].IsVoid()) return false;
  }
  BOPTools_BoxTree face_tree, tool_tree;
  const bool scan = tools.size() <= kScanningTools;
  if (!scan) {
    face_tree.SetSize(static_cast<int>(faces.size()));
    for (size_t i = 0; i < faces.size(); ++i) face_tree.Add(static_cast<int>(i), Bnd_Tools::Bnd2BVH(face_boxes[i]));
    face_tree.Build();
  }
  const auto faces_near = [&](const Bnd_Box &box) {
    if (!scan) return near(face_tree, box);
    std::vector<int> hit;
    for (size_t i = 0; i < faces.size(); ++i)
      if (!face_boxes[i].IsOut(box)) hit.push_back(static_cast<int>(i));
    return hit;
  };
  std::vector<Bnd_Box> boxes;
  tool_tree.SetSize(static_cast<int>(tools.size()));
  for (size_t t = 0; t < tools.size(); ++t) {
    boxes.push_back(box_of(tools[t], gap));
    tool_tree.Add(static_cast<int>(t), Bnd_Tools::Bnd2BVH(boxes.back()));
  }
  tool_tree.Build();
  InsideFaces inside;
  for (size_t t = 0; t < tools.size(); ++t) {
    if (near(tool_tree, boxes[t]).size() != 1) return false;
    const std::vector<int> hit = faces_near(boxes[t]);
    if (hit.size() != 2) return false;
    SlabFace a, b;
    a.face = faces[hit[0]];
    b.face = faces[hit[1]];
    if (!plane_of(a.face, &a.out, &a.level) || !plane_of(b.face, &b.out, &b.level)) return false;
    if (a.out.Dot(b.out) > -1 + kAngular) return false;
    if (a.out.Dot(gp_Dir(0, 0, 1)) < b.out.Dot(gp_Dir(0, 0, 1)) ||
        (a.out.Dot(gp_Dir(0, 0, 1)) == b.out.Dot(gp_Dir(0, 0, 1)) && hit[0] > hit[1]))
      std::swap(a, b);  // the same face on top whichever way the tree lists them
    // Material lies below a (against its outward normal) and above b: the slab is -b.level..a.level along a.out.
    const double low = -b.level, high = a.level;
    if (!(low < high)) return false;
    Prism p;
    if (!read_prism(tools[t], a.out, low, high, gap, &p)) return false;
    // The sections lie inside both faces: no other face comes near, so either all of each
    // section is inside or none of it.
    Explorer v(p.cap[1], TopAbs_VERTEX);
    const gp_Pnt at = BRep_Tool::Pnt(TopoDS::Vertex(v.Current()));
    const gp_Vec n(a.out);
    if (!inside.inside(a.face, at.Translated(n * (high - level_of(a.out, at)))) ||
        !inside.inside(b.face, at.Translated(n * (low - level_of(a.out, at)))))
      return false;
    size_t k = 0;
    while (k < slabs->size() && !(*slabs)[k].first.face.IsSame(a.face)) ++k;
    if (k == slabs->size()) slabs->push_back({a, b});
    else if (!(*slabs)[k].second.face.IsSame(b.face)) return false;
    p.slab = static_cast<int>(k);
    prisms->push_back(std::move(p));
  }
  return true;
}

// New edges and vertices of one prism cut back to its slab, by the old ones.
class PrismTrim {
 public:
  PrismTrim(const Prism &p, const gp_Dir &n, double low, double high) : p_(p), n_(n) {
    slab_[0] = low;
    slab_[1] = high;
  }

  void build() {
    for (const TopoDS_Face &s : p_.sides) {
      gp_Vec2d step;
      ruled_step(s, n_, &step);
      TopLoc_Location at;
      const Handle(Geom_Surface) surf = BRep_Tool::Surface(s, at);
      TopTools_MapOfShape seen;  // a seam comes twice
      for (Explorer x(s, TopAbs_EDGE); x.More(); x.Next()) {
        const TopoDS_Edge e = TopoDS::Edge(x.Current().Oriented(TopAbs_FORWARD));
        if (!seen.Add(e)) continue;
        const int cap = p_.cap_edges[0].Contains(e) ? 0 : p_.cap_edges[1].Contains(e) ? 1 : -1;
        const TopoDS_Shape *made = edges_.Seek(e);
        const TopoDS_Edge ne = made ? TopoDS::Edge(*made) : cap >= 0 ? section_edge(e, cap) : side_edge(e);
        if (ne.IsSame(e)) continue;  // a cap edge on the slab stays as it is
        const gp_Vec2d move = step * (cap >= 0 ? slab_[cap] - p_.level[cap] : 0);
        const double tol = BRep_Tool::Tolerance(e);
        double f = 0, l = 0;
        BRep_Builder bb;
        if (BRep_Tool::IsClosed(e, s)) {
          const Handle(Geom2d_Curve) c1 = BRep_Tool::CurveOnSurface(e, surf, at, f, l);
          const Handle(Geom2d_Curve) c2 = BRep_Tool::CurveOnSurface(TopoDS::Edge(e.Reversed()), surf, at, f, l);
          bb.UpdateEdge(ne, moved(c1, move), moved(c2, move), surf, at, tol);
        } else {
          bb.UpdateEdge(ne, moved(BRep_Tool::CurveOnSurface(e, surf, at, f, l), move), surf, at, tol);
        }
      }
    }
    for (TopTools_DataMapOfShapeShape::Iterator i(edges_); i.More(); i.Next()) {
      const TopoDS_Edge &e = TopoDS::Edge(i.Key());
      if (i.Value().IsSame(e)) continue;
      double f = 0, l = 0;
      if (p_.cap_edges[0].Contains(e) || p_.cap_edges[1].Contains(e)) BRep_Tool::Range(e, f, l);
      else side_range(e, &f, &l);
      BRep_Builder().Range(TopoDS::Edge(i.Value()), f, l);
    }
  }

  // The edge that replaces an old one (a side edge or a cap edge's section).
  TopoDS_Shape edge(const TopoDS_Shape &e) const { return edges_.Find(e); }
  const TopTools_DataMapOfShapeShape &edges() const { return edges_; }

 private:
  static Handle(Geom2d_Curve) moved(const Handle(Geom2d_Curve) &c, const gp_Vec2d &v) {
    if (c.IsNull() || v.SquareMagnitude() == 0) return c;
    return Handle(Geom2d_Curve)::DownCast(c->Translated(v));
  }

  // The new vertex at an old cap vertex's place on the slab.
  TopoDS_Vertex vertex(const TopoDS_Vertex &v, int cap) {
    if (const TopoDS_Shape *nv = vertices_.Seek(v)) return TopoDS::Vertex(*nv);
    if (p_.on[cap]) {
      vertices_.Bind(v, v);
      return v;
    }
    const gp_Pnt p = BRep_Tool::Pnt(v);
    TopoDS_Vertex nv;
    BRep_Builder().MakeVertex(nv, p.Translated(gp_Vec(n_) * (slab_[cap] - level_of(n_, p))), BRep_Tool::Tolerance(v));
    vertices_.Bind(v, nv);
    return nv;
  }
  int cap_of(const TopoDS_Vertex &v) const {
    const double at = level_of(n_, BRep_Tool::Pnt(v));
    return std::abs(at - p_.level[0]) < std::abs(at - p_.level[1]) ? 0 : 1;
  }

  TopoDS_Edge new_edge(const TopoDS_Edge &e, const Handle(Geom_Curve) &c, int cap) {
    TopoDS_Vertex v1, v2;
    TopExp::Vertices(e, v1, v2);
    TopoDS_Edge ne;
    BRep_Builder bb;
    bb.MakeEdge(ne, c, BRep_Tool::Tolerance(e));
    bb.Add(ne, vertex(v1, cap >= 0 ? cap : cap_of(v1)).Oriented(TopAbs_FORWARD));
    bb.Add(ne, vertex(v2, cap >= 0 ? cap : cap_of(v2)).Oriented(TopAbs_REVERSED));
    edges_.Bind(e, ne);
    return ne;
  }
  TopoDS_Edge section_edge(const TopoDS_Edge &e, int cap) {
    if (p_.on[cap]) {
      edges_.Bind(e, e);
      return e;
    }
    double f = 0, l = 0;
    const Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
    const gp_Vec shift = gp_Vec(n_) * (slab_[cap] - p_.level[cap]);
    return new_edge(e, Handle(Geom_Curve)::DownCast(c->Translated(shift)), cap);
  }
  TopoDS_Edge side_edge(const TopoDS_Edge &e) {
    if (p_.on[0] && p_.on[1]) {  // the prism is as thick as the slab: its sides stay as they are
      edges_.Bind(e, e);
      return e;
    }
    double f = 0, l = 0;
    return new_edge(e, BRep_Tool::Curve(e, f, l), -1);
  }
  // A side edge's range between its new vertices.
  void side_range(const TopoDS_Edge &e, double *f, double *l) const {
    double cf = 0, cl = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, cf, cl);
    if (auto t = Handle(Geom_TrimmedCurve)::DownCast(c)) c = t->BasisCurve();
    const gp_Lin line = Handle(Geom_Line)::DownCast(c)->Lin();
    TopoDS_Vertex v1, v2;
    TopExp::Vertices(e, v1, v2);
    *f = ElCLib::Parameter(line, BRep_Tool::Pnt(TopoDS::Vertex(vertices_.Find(v1))));
    *l = ElCLib::Parameter(line, BRep_Tool::Pnt(TopoDS::Vertex(vertices_.Find(v2))));
  }

  const Prism &p_;
  const gp_Dir n_;
  double slab_[2];
  TopTools_DataMapOfShapeShape edges_, vertices_;
};

// A face with the same surface and the old face's wires rebuilt from the edge map (edges the map
// does not hold kept), then the extra wires.
TopoDS_Face rebuilt_face(const TopoDS_Face &f, const TopTools_DataMapOfShapeShape *edges,
                         const std::vector<TopoDS_Wire> &extra) {
  BRep_Builder bb;
  TopoDS_Face nf = TopoDS::Face(f.EmptyCopied());
  for (TopoDS_Iterator w(f); w.More(); w.Next()) {
    if (!edges) {
      bb.Add(nf, w.Value());
      continue;
    }
    TopoDS_Wire nw;
    bb.MakeWire(nw);
    for (TopoDS_Iterator e(w.Value()); e.More(); e.Next())
      bb.Add(nw, edges->Find(e.Value().Oriented(TopAbs_FORWARD)).Oriented(e.Value().Orientation()));
    nw.Closed(w.Value().Closed());
    bb.Add(nf, nw);
  }
  for (const TopoDS_Wire &w : extra) bb.Add(nf, w);
  return nf;
}

// The section of a prism on one face of its slab, as a hole of that face: the cap's wire with
// the new edges, run the other way.
TopoDS_Wire hole_wire(const Prism &p, int cap, const PrismTrim &trim) {
  std::vector<TopoDS_Shape> edges;
  for (TopoDS_Iterator w(p.cap[cap]); w.More(); w.Next())
    for (TopoDS_Iterator e(w.Value()); e.More(); e.Next())
      edges.push_back(trim.edge(e.Value().Oriented(TopAbs_FORWARD)).Oriented(TopAbs::Reverse(e.Value().Orientation())));
  BRep_Builder bb;
  TopoDS_Wire nw;
  bb.MakeWire(nw);
  for (auto e = edges.rbegin(); e != edges.rend(); ++e) bb.Add(nw, *e);
  nw.Closed(true);
  return nw;
}

}  // namespace

bool cut_prisms_through_slab(const TopoDS_Shape &target, const TopoView &view, const std::vector<TopoDS_Shape> &tools,
                             double gap, TopoDS_Shape *result, Handle(BRepTools_History) *history,
                             std::vector<GrownFace> *grown) {
  if (target.ShapeType() != TopAbs_SOLID || tools.empty()) return false;
  std::vector<std::pair<SlabFace, SlabFace>> slabs;
  std::vector<Prism> prisms;
  if (!read_tools(view, tools, gap, &slabs, &prisms)) return false;

  Handle(BRepTools_History) h = new BRepTools_History();
  std::vector<std::vector<TopoDS_Wire>> holes(2 * slabs.size());  // per crossed face: low, high of each slab
  std::vector<TopoDS_Face> sides;  // the tools' new sides, as in the tools
  for (const Prism &p : prisms) {
    const SlabFace &a = slabs[p.slab].first, &b = slabs[p.slab].second;
    PrismTrim trim(p, a.out, -b.level, a.level);
    trim.build();
    for (int k = 0; k < 2; ++k) {
      holes[2 * p.slab + k].push_back(hole_wire(p, k, trim));
      if (p.on[k]) continue;
      for (TopoDS_Iterator e(holes[2 * p.slab + k].back()); e.More(); e.Next())
        BRepLib::BuildPCurveForEdgeOnPlane(TopoDS::Edge(e.Value()), k ? a.face : b.face);
    }
    for (const TopoDS_Face &s : p.sides) {
      if (p.on[0] && p.on[1]) {
        sides.push_back(s);
        continue;
      }
      sides.push_back(rebuilt_face(s, &trim.edges(), {}));
      h->AddModified(s, sides.back());
    }
    for (TopTools_DataMapOfShapeShape::Iterator i(trim.edges()); i.More(); i.Next())
      if (!p.cap_edges[0].Contains(i.Key()) && !p.cap_edges[1].Contains(i.Key()) && !i.Value().IsSame(i.Key()))
        h->AddModified(i.Key(), i.Value());  // a side edge cut back to the slab
    for (int k = 0; k < 2; ++k) {
      h->Remove(p.cap[k]);
      if (p.on[k]) continue;
      for (Explorer x(p.cap[k], TopAbs_EDGE); x.More(); x.Next()) h->Remove(x.Current());
      for (Explorer x(p.cap[k], TopAbs_VERTEX); x.More(); x.Next()) h->Remove(x.Current());
    }
  }

  BRep_Builder bb;
  TopoDS_Solid solid;
  bb.MakeSolid(solid);
  bool placed = false;
  for (TopoDS_Iterator sh(target); sh.More(); sh.Next()) {
    bool holds = false;
    for (TopoDS_Iterator f(sh.Value()); f.More() && !holds; f.Next())
      holds = f.Value().IsSame(slabs[0].first.face);
    if (!holds) {
      bb.Add(solid, sh.Value());
      continue;
    }
    TopoDS_Shell shell;
    bb.MakeShell(shell);
    int crossed = 0;
    for (TopoDS_Iterator f(sh.Value()); f.More(); f.Next()) {
      size_t k = 0;
      while (k < holes.size() && !f.Value().IsSame(k % 2 ? slabs[k / 2].first.face : slabs[k / 2].second.face)) ++k;
      if (k == holes.size()) {
        bb.Add(shell, f.Value());
        continue;
      }
      const TopoDS_Face nf = rebuilt_face(TopoDS::Face(f.Value()), nullptr, holes[k]);
      h->AddModified(f.Value(), nf);
      // A face that gains many sections at once is left to the general check, which is linear in
      // its loops: the face check the grown one makes compares every loop with every other.
      constexpr size_t kGrownSections = 8;
      if (grown && holes[k].size() <= kGrownSections) {
        const TopoDS_Shape outer = outer_wire_of(view, TopoDS::Face(f.Value()));
        // The sections as the new face holds them (stored against its sense), its last wires.
        const size_t first = static_cast<size_t>(nf.NbChildren()) - holes[k].size();
        std::vector<TopoDS_Shape> added;
        size_t at = 0;
        for (TopoDS_Iterator w(nf, false, false); w.More(); w.Next(), ++at)
          if (at >= first) added.push_back(w.Value());
        if (!outer.IsNull()) grown->push_back({nf, outer, std::move(added)});
      }
      bb.Add(shell, nf);
      ++crossed;
    }
    if (crossed != static_cast<int>(holes.size())) return false;  // a slab's faces in two shells
    for (const TopoDS_Face &s : sides) bb.Add(shell, s.Reversed());
    shell.Closed(sh.Value().Closed());
    bb.Add(solid, shell);
    placed = true;
  }
  if (!placed) return false;
  *result = solid;
  *history = h;
  return true;
}

}  // namespace qzk
