#include "boolean_split.h"
#include "boolean_support.h"
#include "explore.h"
#include "flat_set.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepLib.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <gp_Pnt2d.hxx>
#include <Bnd_Box.hxx>
#include <NCollection_IncAllocator.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pln.hxx>
#include <gp_XY.hxx>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

namespace qzk {

TopoDS_Wire wire_of(const std::vector<TopoDS_Shape> &edges) {
  BRep_Builder bb;
  TopoDS_Wire w;
  bb.MakeWire(w);
  for (const TopoDS_Shape &e : edges) bb.Add(w, e);
  w.Closed(true);
  return w;
}

void runs_across_chord(const std::vector<TopoDS_Shape> &ring, int at_a, int at_b, const TopoDS_Edge &chord,
                       std::vector<TopoDS_Shape> runs[2]) {
  const int from[2] = {at_a, at_b}, to[2] = {at_b, at_a};
  for (int k = 0; k < 2; ++k) {
    runs[k].clear();
    for (int j = from[k]; j != to[k]; j = (j + 1) % static_cast<int>(ring.size())) runs[k].push_back(ring[j]);
    // The chord runs from a to b: back along it to close the run from a, forward from b.
    runs[k].push_back(k == 0 ? chord.Reversed() : TopoDS_Shape(chord));
  }
}

TopoDS_Face face_round(const TopoDS_Face &fwd, const std::vector<TopoDS_Shape> &loop, TopAbs_Orientation sense,
                       const TopoDS_Edge &chord) {
  BRep_Builder bb;
  TopoDS_Face f = TopoDS::Face(fwd.EmptyCopied());
  bb.Add(f, wire_of(loop).Oriented(sense));
  BRepLib::BuildPCurveForEdgeOnPlane(chord, f);
  return f;
}

namespace {

constexpr double kOnFloor = 1e-7;   // nearer the plane than this (or the vertex's tolerance) is on it
constexpr double kClearing = 1e-5;  // further than this is clear of it; between is doubt

const void *key(const TopoDS_Shape &s) { return s.TShape().get(); }

// A vertex holds nothing below it: only its own place is read.
bool placed_plainly(const TopoDS_Shape &s) {
  if (!s.Location().IsIdentity()) return false;
  for (TopoDS_Iterator it(s, false, false); it.More(); it.Next())
    if (it.Value().ShapeType() == TopAbs_VERTEX ? !it.Value().Location().IsIdentity() : !placed_plainly(it.Value()))
      return false;
  return true;
}

// The sheet as the split reads it: its one planar face, the plane's natural normal (the face's
// own, before any orientation), its corners and straight edges.
struct Sheet {
  TopoDS_Face face;  // forward
  gp_Pnt origin;
  gp_Vec normal;
  std::vector<TopoDS_Vertex> corners;
  std::vector<TopoDS_Edge> edges;  // forward
  gp_Dir u, v;                     // in the plane
  std::vector<gp_XY> outline;      // the corners round the loop, in (u, v)
  double distance(const gp_Pnt &p) const { return normal.Dot(gp_Vec(origin, p)); }
  gp_XY in_plane(const gp_Pnt &p) const {
    const gp_Vec d(origin, p);
    return gp_XY(d.Dot(gp_Vec(u)), d.Dot(gp_Vec(v)));
  }
  // Where a point of the plane lies against the sheet's outline: 1 inside, -1 outside, 0 within
  // tol of its edges. The edges are straight, so the outline is the sheet.
  int locate(const gp_Pnt &p, double tol) const {
    const gp_XY q = in_plane(p);
    bool in = false;
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
      const gp_XY &a = outline[i], &b = outline[j];
      const gp_XY ab = b - a;
      const double t = std::clamp((q - a).Dot(ab) / std::max(ab.SquareModulus(), 1e-300), 0.0, 1.0);
      if ((a + ab * t - q).Modulus() <= tol) return 0;
      if ((a.Y() > q.Y()) != (b.Y() > q.Y()) && q.X() < a.X() + ab.X() * (q.Y() - a.Y()) / ab.Y()) in = !in;
    }
    return in ? 1 : -1;
  }
};

bool read_sheet(const TopoDS_Shape &sheet, Sheet *out) {
  Explorer fx(sheet, TopAbs_FACE);
  if (!fx.More()) return false;
  const TopoDS_Face face = TopoDS::Face(fx.Current().Oriented(TopAbs_FORWARD));
  fx.Next();
  if (fx.More() || Explorer(sheet, TopAbs_EDGE, TopAbs_FACE).More() ||
      Explorer(sheet, TopAbs_VERTEX, TopAbs_EDGE).More() || face.NbChildren() != 1)
    return false;
  const BRepAdaptor_Surface surf(face, Standard_False);
  if (surf.GetType() != GeomAbs_Plane) return false;
  const gp_Ax3 pos = surf.Plane().Position();
  out->face = face;
  out->origin = pos.Location();
  out->normal = gp_Vec(pos.XDirection()).Crossed(gp_Vec(pos.YDirection()));
  out->u = pos.XDirection();
  out->v = pos.YDirection();
  for (BRepTools_WireExplorer w(TopoDS::Wire(TopoDS_Iterator(face).Value()), face); w.More(); w.Next())
    out->outline.push_back(out->in_plane(BRep_Tool::Pnt(w.CurrentVertex())));
  TopTools_IndexedMapOfShape vs, es;
  map_shapes(face, TopAbs_VERTEX, vs);
  map_shapes(face, TopAbs_EDGE, es);
  for (int i = 1; i <= vs.Extent(); ++i) out->corners.push_back(TopoDS::Vertex(vs(i)));
  for (int i = 1; i <= es.Extent(); ++i) {
    const TopoDS_Edge e = TopoDS::Edge(es(i).Oriented(TopAbs_FORWARD));
    TopoDS_Vertex a, b;
    TopExp::Vertices(e, a, b);
    if (BRep_Tool::Degenerated(e) || a.IsNull() || b.IsNull() || a.IsSame(b) ||
        BRepAdaptor_Curve(e).GetType() != GeomAbs_Line)
      return false;
    out->edges.push_back(e);
  }
  return es.Extent() >= 3 && out->outline.size() == static_cast<size_t>(es.Extent());
}

// The range of distances from the plane over a box's corners.
void box_range(const Bnd_Box &b, const Sheet &sh, double *lo, double *hi) {
  *lo = 1e300;
  *hi = -1e300;
  for (const gp_Pnt &corner : box_corners(b)) {
    const double d = sh.distance(corner);
    *lo = std::min(*lo, d);
    *hi = std::max(*hi, d);
  }
}

// The range of distances from the plane along an edge: exact for lines and circles, the box's
// otherwise (wider, so the split only ever doubts more).
void edge_range(const TopoDS_Edge &e, const Sheet &sh, double *lo, double *hi) {
  const BRepAdaptor_Curve c(e);
  if (c.GetType() == GeomAbs_Line) {
    const double a = sh.distance(c.Value(c.FirstParameter())), b = sh.distance(c.Value(c.LastParameter()));
    *lo = std::min(a, b);
    *hi = std::max(a, b);
  } else if (c.GetType() == GeomAbs_Circle) {
    const gp_Circ ci = c.Circle();
    trig_range(ci.Radius() * sh.normal.Dot(gp_Vec(ci.XAxis().Direction())),
               ci.Radius() * sh.normal.Dot(gp_Vec(ci.YAxis().Direction())), c.FirstParameter(), c.LastParameter(), lo,
               hi);
    const double centre = sh.distance(ci.Location());
    *lo += centre;
    *hi += centre;
  } else {
    Bnd_Box b;
    BRepBndLib::Add(e, b, false);
    box_range(b, sh, lo, hi);
  }
}

// The range over a curved face: exact over its parameter box for cylinders, the box's otherwise.
// *at_rim tells whether the range's ends are reached on the face's rim only (its first or last
// ruling, with the axis along the plane; or its end, with the axis square to it): a face coming
// to the plane may meet it there only, along an edge.
void surface_range(const TopoDS_Face &f, const Sheet &sh, double *lo, double *hi, bool *at_rim) {
  const BRepAdaptor_Surface s(f, Standard_False);
  *at_rim = false;
  if (s.GetType() == GeomAbs_Cylinder) {
    double u0, u1, v0, v1;
    BRepTools::UVBounds(f, u0, u1, v0, v1);
    const gp_Ax3 pos = s.Cylinder().Position();
    const double r = s.Cylinder().Radius();
    const double a = r * sh.normal.Dot(gp_Vec(pos.XDirection())), b = r * sh.normal.Dot(gp_Vec(pos.YDirection()));
    trig_range(a, b, u0, u1, lo, hi);
    double rim_lo, rim_hi;
    trig_range(a, b, u0, u0, &rim_lo, &rim_hi);
    const double end = a * std::cos(u1) + b * std::sin(u1);
    rim_lo = std::min(rim_lo, end);
    rim_hi = std::max(rim_hi, end);
    const double along = sh.normal.Dot(gp_Vec(pos.Direction()));
    // Square to the axis, the plane meets the face's ends alone, round their rims.
    *at_rim = std::fabs(along) > 1 - 1e-12 ||
              (std::fabs(along) < 1e-12 && rim_lo - *lo <= kOnFloor && *hi - rim_hi <= kOnFloor);
    const double base = sh.distance(pos.Location());
    *lo += base + std::min(along * v0, along * v1);
    *hi += base + std::max(along * v0, along * v1);
    return;
  }
  Bnd_Box b;
  BRepBndLib::Add(f, b, false);
  box_range(b, sh, lo, hi);
}

// One solid split by one sheet. Only what comes near the sheet is read against its plane: the
// plane may pass through the rest of the solid anywhere, the sheet does not reach it there.
class OneSplit {
 public:
  OneSplit(const TopoDS_Shape &solid, const Sheet &sheet, double clearing, Handle(BRepTools_History) history,
           FaceKeys *made)
      : solid_(solid), sh_(sheet), clearing_(clearing), h_(std::move(history)), made_(made) {}

  // 0: the sheet keeps clear of the solid; 1: split into *pieces; -1: doubt.
  int run(std::vector<TopoDS_Shape> *pieces) {
    BRepBndLib::Add(sh_.face, near_, false);
    near_.Enlarge(clearing_);
    map_sub_shapes(solid_, &faces_, &edges_, &vertices_);
    if (!classify()) return -1;
    if (on_.empty() && chords_wanted_ == 0 && lying_.empty()) return 0;
    if (!match_sheet()) return -1;
    return build(pieces) ? 1 : -1;
  }

 private:
  static constexpr int kDoubt = 2, kUnread = 3;

  // -1, 0 (on), 1, or kDoubt (near the plane but not on it).
  int side_of(double d, double tol) const {
    const double a = std::fabs(d);
    if (a <= std::max(kOnFloor, tol)) return 0;
    if (a > clearing_) return d > 0 ? 1 : -1;
    return kDoubt;
  }
  // The side of something whose distances from the plane run from lo to hi: 0 when it lies in
  // the plane, kDoubt when it crosses it or comes near without touching.
  int range_side(double lo, double hi) const {
    if (lo > clearing_) return 1;
    if (hi < -clearing_) return -1;
    if (lo >= -kOnFloor && hi > clearing_) return 1;
    if (hi <= kOnFloor && lo < -clearing_) return -1;
    if (lo >= -kOnFloor && hi <= kOnFloor) return 0;
    return kDoubt;
  }

  bool near_sheet(const TopoDS_Shape &s) const {
    Bnd_Box b;
    BRepBndLib::Add(s, b, false);
    return !b.IsOut(near_);
  }

  bool edge_near_sheet(int i) {
    char &known = enear_[i];
    if (known == 0) {
      const TopoDS_Edge e = TopoDS::Edge(edges_(i));
      bool near;
      if (BRepAdaptor_Curve(e).GetType() == GeomAbs_Line) {
        TopoDS_Vertex a, b;
        TopExp::Vertices(e, a, b);
        Bnd_Box box;
        box.Add(BRep_Tool::Pnt(a));
        box.Add(BRep_Tool::Pnt(b));
        box.Enlarge(BRep_Tool::Tolerance(e));
        near = !box.IsOut(near_);
      } else {
        near = near_sheet(e);
      }
      known = near ? 1 : -1;
    }
    return known > 0;
  }

  // A planar face meets the sheet only where one of its edges comes near it: within the face
  // the plane crosses it (or lies in it) along lines that end on the face's edges or leave the
  // sheet across its edges, which lie on other faces and edges (or on a chord of this face).
  bool face_near_sheet(const TopoDS_Face &f) {
    if (BRepAdaptor_Surface(f, Standard_False).GetType() != GeomAbs_Plane) return near_sheet(f);
    for (Explorer ex(f, TopAbs_EDGE); ex.More(); ex.Next())
      if (edge_near_sheet(edges_.FindIndex(ex.Current()))) return true;
    return false;
  }

  int vertex_side(int i) {
    if (vside_[i] == kUnread) {
      const TopoDS_Vertex v = TopoDS::Vertex(vertices_(i));
      const gp_Pnt p = BRep_Tool::Pnt(v);
      vside_[i] = side_of(sh_.distance(p), BRep_Tool::Tolerance(v));
      if (vside_[i] == 0 && !near_.IsOut(p)) on_.push_back(i);
    }
    return vside_[i];
  }

  // The side of an edge: on one side, touching the plane at most at its ends, or lying in it
  // straight (0); kDoubt otherwise.
  int edge_side(int i) {
    if (eside_[i] != kUnread) return eside_[i];
    int &s = eside_[i];
    const TopoDS_Edge e = TopoDS::Edge(edges_(i));
    TopoDS_Vertex a, b;
    TopExp::Vertices(e, a, b);
    if (BRep_Tool::Degenerated(e) || a.IsNull() || b.IsNull() || a.IsSame(b)) return s = kDoubt;
    const int sa = vertex_side(vertices_.FindIndex(a)), sb = vertex_side(vertices_.FindIndex(b));
    if (sa == kDoubt || sb == kDoubt || sa * sb < 0) return s = kDoubt;
    double lo, hi;
    edge_range(e, sh_, &lo, &hi);
    s = range_side(lo, hi);
    if (s == kDoubt) return s;
    if (s == 0) {
      if (sa || sb) return s = kDoubt;
      if (edge_near_sheet(i)) lying_.push_back(i);
      return s;
    }
    if (s * sa < 0 || s * sb < 0 || (sa == 0 && sb == 0)) return s = kDoubt;
    // Touching the plane between its ends, off both, it would meet the sheet where it has no
    // vertex.
    if (sa && sb && (s > 0 ? lo : -hi) <= clearing_) return s = kDoubt;
    return s;
  }

  // Every face near the sheet is on one side of its plane (touching it along edges or at
  // vertices at most), or planar and crossed by it straight between two of its vertices.
  bool classify() {
    vside_.assign(vertices_.Extent() + 1, kUnread);
    eside_.assign(edges_.Extent() + 1, kUnread);
    enear_.assign(edges_.Extent() + 1, 0);
    fside_.assign(faces_.Extent() + 1, kUnread);
    for (Explorer fx(solid_, TopAbs_FACE); fx.More(); fx.Next()) {
      const TopoDS_Face f = TopoDS::Face(fx.Current());
      const int i = faces_.FindIndex(f);
      if (fside_[i] != kUnread || !face_near_sheet(f)) continue;
      bool p = false, m = false, in_plane = false;
      for (Explorer ex(f, TopAbs_EDGE); ex.More(); ex.Next()) {
        const int e = edges_.FindIndex(ex.Current());
        const int s = edge_side(e);
        if (s == kDoubt) return false;
        p = p || s > 0;
        m = m || s < 0;
        in_plane = in_plane || s == 0;
        if (s == 0) faces_at_[e].push_back(f);
      }
      const bool planar = BRepAdaptor_Surface(f, Standard_False).GetType() == GeomAbs_Plane;
      if (p && m) {
        if (!planar || in_plane || f.NbChildren() != 1) return false;
        fside_[i] = kDoubt;  // crossed: split along its chord
        ++chords_wanted_;
        continue;
      }
      if (!p && !m) {
        // In the plane: beside the sheet, meeting it along its edges at most (read with them).
        if (!planar) return false;
        fside_[i] = 0;
        continue;
      }
      fside_[i] = p ? 1 : -1;
      if (!planar) {
        double lo, hi;
        bool at_rim;
        surface_range(f, sh_, &lo, &hi, &at_rim);
        if (range_side(lo, hi) != fside_[i]) return false;
        // Coming to the plane, it meets it along an edge lying there, nowhere inside.
        if ((fside_[i] > 0 ? lo : -hi) <= clearing_ && (!at_rim || !in_plane)) return false;
      }
    }
    return true;
  }

  // The sheet lands exactly on the section: its corners on the solid's vertices in the plane
  // near it, each of its edges along an edge of the solid lying in the plane or across one
  // crossed face between two of those vertices, and the material on the sheet's side of them.
  bool match_sheet() {
    if (sh_.corners.size() != on_.size()) return false;
    for (const TopoDS_Vertex &c : sh_.corners) {
      const gp_Pnt p = BRep_Tool::Pnt(c);
      int found = 0;
      for (int i : on_) {
        const TopoDS_Vertex v = TopoDS::Vertex(vertices_(i));
        const double reach = std::max(kOnFloor, BRep_Tool::Tolerance(v) + BRep_Tool::Tolerance(c));
        if (p.Distance(BRep_Tool::Pnt(v)) <= reach) {
          if (found) return false;
          found = i;
        }
      }
      if (!found || corner_of_.count(found)) return false;
      corner_of_[found] = c;
      vertex_of_corner_[key(c)] = found;
    }
    auto ends = [&](const TopoDS_Shape &a, const TopoDS_Shape &b) {
      const int i = vertices_.FindIndex(a), j = vertices_.FindIndex(b);
      return std::make_pair(std::min(i, j), std::max(i, j));
    };
    std::map<std::pair<int, int>, int> lying, crossing;
    for (int i : lying_) {
      TopoDS_Vertex a, b;
      const TopoDS_Edge e = TopoDS::Edge(edges_(i));
      TopExp::Vertices(e, a, b);
      if (corner_of_.count(vertices_.FindIndex(a)) && corner_of_.count(vertices_.FindIndex(b))) {
        if (!lying.emplace(ends(a, b), i).second) return false;
        continue;
      }
      // An edge in the plane from a corner away from the sheet: it meets the sheet at the
      // corner alone, the sheet's edges lying on the solid's faces and edges.
      const BRepAdaptor_Curve c(e);
      const gp_Pnt mid = c.Value((c.FirstParameter() + c.LastParameter()) / 2);
      if (sh_.locate(mid, Precision::Confusion()) != -1) return false;
    }
    for (int i = 1; i <= faces_.Extent(); ++i) {
      if (fside_[i] != kDoubt) continue;
      // Its only vertices in the plane are the chord's ends: the plane meets it there alone.
      std::vector<TopoDS_Shape> on;
      TopTools_IndexedMapOfShape fv;
      map_shapes(faces_(i), TopAbs_VERTEX, fv);
      for (int k = 1; k <= fv.Extent(); ++k)
        if (vertex_side(vertices_.FindIndex(fv(k))) == 0) on.push_back(fv(k));
      if (on.size() != 2 || !corner_of_.count(vertices_.FindIndex(on[0])) ||
          !corner_of_.count(vertices_.FindIndex(on[1])) || !crossing.emplace(ends(on[0], on[1]), i).second)
        return false;
    }
    if (lying.size() + crossing.size() != sh_.edges.size()) return false;
    for (const TopoDS_Edge &se : sh_.edges) {
      TopoDS_Vertex a, b;
      TopExp::Vertices(se, a, b);
      const int ia = vertex_of_corner_.at(key(a)), ib = vertex_of_corner_.at(key(b));
      const std::pair<int, int> k{std::min(ia, ib), std::max(ia, ib)};
      if (auto it = lying.find(k); it != lying.end()) {
        if (!edge_into_material(it->second, se)) return false;
        common_[it->second] = se;
        lying.erase(it);
      } else if (auto jt = crossing.find(k); jt != crossing.end()) {
        if (!chord_into_material(jt->second, se)) return false;
        chord_of_[jt->second] = {ia, ib, se};
        crossing.erase(jt);
      } else {
        return false;
      }
    }
    return lying.empty() && crossing.empty();
  }

  // The unit direction into the sheet, square to one of its edges at the edge's middle, and a
  // step along it that stays inside the sheet; false when that cannot be told.
  bool into_sheet(const TopoDS_Edge &se, gp_Pnt *mid, gp_Vec *across, double *step) const {
    const BRepAdaptor_Curve c(se);
    const double t0 = c.FirstParameter(), t1 = c.LastParameter();
    *mid = c.Value((t0 + t1) / 2);
    const gp_Vec along(c.Value(t0), c.Value(t1));
    if (along.Magnitude() < 1e3 * kOnFloor) return false;
    *across = sh_.normal.Crossed(along) / along.Magnitude();
    // The sheet lies on the side of its edge where its furthest corner is; a step a hundredth of
    // the way there is inside it.
    double reach = 0;
    for (const TopoDS_Vertex &c : sh_.corners) {
      const double d = across->Dot(gp_Vec(*mid, BRep_Tool::Pnt(c)));
      if (std::fabs(d) > std::fabs(reach)) reach = d;
    }
    if (std::fabs(reach) < 1e3 * kOnFloor) return false;
    if (reach < 0) across->Reverse();
    *step = std::fabs(reach) / 100;
    const gp_Pnt ahead = mid->Translated(*across * *step);
    return sh_.locate(ahead, Precision::Confusion()) == 1;
  }

  // The outward normal of a face of the solid (as the solid holds it) where an edge of it runs.
  static bool outward_at(const TopoDS_Face &f, const TopoDS_Edge &e, gp_Dir *n) {
    double t0, t1;
    const Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(e, f, t0, t1);
    if (pc.IsNull()) return false;
    const gp_Pnt2d uv = pc->Value((t0 + t1) / 2);
    const BRepAdaptor_Surface s(f, Standard_False);
    gp_Pnt p;
    gp_Vec du, dv;
    s.D1(uv.X(), uv.Y(), p, du, dv);
    const gp_Vec nv = du.Crossed(dv);
    if (nv.Magnitude() < 1e-12) return false;
    *n = gp_Dir(nv);
    if (f.Orientation() == TopAbs_REVERSED) n->Reverse();
    return true;
  }

  // The sheet leaves the chord's face into the material.
  bool chord_into_material(int fi, const TopoDS_Edge &chord) const {
    gp_Pnt mid;
    gp_Vec across;
    double step;
    if (!into_sheet(chord, &mid, &across, &step)) return false;
    // The face's one loop meets the plane at the chord's ends alone, and runs on both sides of
    // it: the face, all of a piece, meets the plane along the chord, every point of it.
    TopoDS_Face f;
    for (Explorer ex(solid_, TopAbs_FACE); ex.More() && f.IsNull(); ex.Next())
      if (ex.Current().IsSame(faces_(fi))) f = TopoDS::Face(ex.Current());
    const BRepAdaptor_Surface s(f, Standard_False);
    return across.Dot(gp_Vec(plane_face_outward(f, s.Plane().Position()))) < -0.01;
  }

  // Along an edge of the solid the sheet runs into the material between the edge's faces: it
  // leaves each face crossing the plane against its outward normal, and a face lying in the
  // plane beside it lies outside it.
  bool edge_into_material(int ei, const TopoDS_Edge &se) const {
    gp_Pnt mid;
    gp_Vec across;
    double step;
    if (!into_sheet(se, &mid, &across, &step)) return false;
    auto it = faces_at_.find(ei);
    if (it == faces_at_.end()) return false;
    const TopoDS_Edge e = TopoDS::Edge(edges_(ei));
    int crossing = 0;
    for (const TopoDS_Face &f : it->second) {
      const int fi = faces_.FindIndex(f);
      if (fside_[fi] == 0) {
        const gp_Pnt ahead = mid.Translated(across * step);
        if (BRepClass_FaceClassifier(f, ahead, Precision::Confusion()).State() != TopAbs_OUT) return false;
        continue;
      }
      gp_Dir n;
      if (!outward_at(f, e, &n) || across.Dot(gp_Vec(n)) >= -0.01) return false;
      ++crossing;
    }
    return crossing > 0;
  }

  TopoDS_Shape image(const TopoDS_Shape &s) const {
    auto it = image_.find(key(s));
    return it == image_.end() ? s : it->second.Oriented(s.Orientation());
  }

  TopoDS_Edge rebuilt_edge(const TopoDS_Edge &e) const {
    const TopoDS_Edge fwd = TopoDS::Edge(e.Oriented(TopAbs_FORWARD));
    TopoDS_Edge ne = TopoDS::Edge(fwd.EmptyCopied());
    BRep_Builder bb;
    for (TopoDS_Iterator it(fwd, false, false); it.More(); it.Next()) {
      const TopoDS_Vertex v = TopoDS::Vertex(it.Value());
      const TopoDS_Vertex nv = TopoDS::Vertex(image(v));
      bb.Add(ne, nv);
      bb.UpdateVertex(nv, BRep_Tool::Parameter(v, fwd), ne, BRep_Tool::Tolerance(nv));
    }
    return ne;
  }

  TopoDS_Face rebuilt_face(const TopoDS_Face &f) const {
    const TopoDS_Face fwd = TopoDS::Face(f.Oriented(TopAbs_FORWARD));
    TopoDS_Face nf = TopoDS::Face(fwd.EmptyCopied());
    BRep_Builder bb;
    for (TopoDS_Iterator w(fwd, false, false); w.More(); w.Next()) {
      std::vector<TopoDS_Shape> es;
      for (TopoDS_Iterator e(w.Value(), false, false); e.More(); e.Next()) es.push_back(image(e.Value()));
      TopoDS_Wire nw = wire_of(es);
      nw.Closed(w.Value().Closed());
      bb.Add(nf, nw.Oriented(w.Value().Orientation()));
    }
    return nf;
  }

  // The two faces of a crossed face on either side of its chord, each with its side. False
  // when its one loop does not run through both chord ends once each.
  bool split_face(const TopoDS_Face &f, int a, int b, const TopoDS_Edge &chord, TopoDS_Face out[2],
                  int side[2]) {
    const TopoDS_Face fwd = TopoDS::Face(f.Oriented(TopAbs_FORWARD));
    TopoDS_Iterator wi(fwd, false, false);
    const TopoDS_Wire w = TopoDS::Wire(wi.Value());
    std::vector<TopoDS_Edge> ring;
    for (BRepTools_WireExplorer ex(TopoDS::Wire(w.Oriented(TopAbs_FORWARD))); ex.More(); ex.Next())
      ring.push_back(ex.Current());
    if (static_cast<int>(ring.size()) != w.NbChildren()) return false;
    int at_a = -1, at_b = -1;
    for (size_t k = 0; k < ring.size(); ++k) {
      const int v = vertices_.FindIndex(TopExp::FirstVertex(ring[k], Standard_True));
      if (v == a) at_a = at_a == -1 ? static_cast<int>(k) : -2;
      if (v == b) at_b = at_b == -1 ? static_cast<int>(k) : -2;
    }
    if (at_a < 0 || at_b < 0) return false;
    const int from[2] = {at_a, at_b}, to[2] = {at_b, at_a};
    std::vector<TopoDS_Shape> images;
    for (const TopoDS_Edge &e : ring) images.push_back(image(e));
    for (int k = 0; k < 2; ++k) {
      side[k] = 0;
      for (int j = from[k]; j != to[k]; j = (j + 1) % static_cast<int>(ring.size())) {
        const int s = edge_side(edges_.FindIndex(ring[j]));
        if (s == 0 || s == kDoubt || (side[k] && s != side[k])) return false;
        side[k] = s;
      }
      if (side[k] == 0) return false;
    }
    std::vector<TopoDS_Shape> runs[2];
    runs_across_chord(images, at_a, at_b, chord, runs);
    for (int k = 0; k < 2; ++k) out[k] = face_round(fwd, runs[k], w.Orientation(), chord);
    return side[0] != side[1];
  }

  bool build(std::vector<TopoDS_Shape> *pieces) {
    BRep_Builder bb;
    // Where the sheet lands on the solid's vertices, both give way to one vertex they share.
    std::unordered_map<const void *, char> widened;  // the solid's vertices whose image claims more room
    for (int i : on_) {
      const TopoDS_Vertex v = TopoDS::Vertex(vertices_(i)), &c = corner_of_.at(i);
      const gp_Pnt p = BRep_Tool::Pnt(v);
      TopoDS_Vertex nv;
      const double tol = std::max({BRep_Tool::Tolerance(v), BRep_Tool::Tolerance(c), p.Distance(BRep_Tool::Pnt(c))});
      bb.MakeVertex(nv, p, tol);
      if (tol != BRep_Tool::Tolerance(v)) widened[key(v)] = 1;
      image_[key(v)] = nv;
      image_[key(c)] = nv;
      h_->AddModified(v, nv);
      h_->AddModified(c, nv);
    }
    // Edges at those vertices are rebuilt round them; those the sheet lies along are shared.
    std::vector<char> edge_changed(edges_.Extent() + 1, 0);
    std::unordered_map<const void *, char> loop;  // the images of the sheet's edges
    for (int i = 1; i <= edges_.Extent(); ++i) {
      TopoDS_Vertex a, b;
      const TopoDS_Edge e = TopoDS::Edge(edges_(i));
      TopExp::Vertices(e, a, b);
      if (!image_.count(key(a)) && !image_.count(key(b))) continue;
      const TopoDS_Edge ne = rebuilt_edge(e);
      image_[key(e)] = ne;
      edge_changed[i] = 1;
      h_->AddModified(e, ne);
      if (auto it = common_.find(i); it != common_.end()) {
        image_[key(it->second)] = ne;
        h_->AddModified(it->second, ne);
        loop[key(ne)] = 1;
      }
    }
    // The chords across crossed faces, from the sheet's edges, and the faces' halves.
    std::map<int, Halves> split;
    for (auto &[fi, ch] : chord_of_) {
      const TopoDS_Edge ne = BRepBuilderAPI_MakeEdge(TopoDS::Vertex(image(vertices_(ch.a).Oriented(TopAbs_FORWARD))),
                                                     TopoDS::Vertex(image(vertices_(ch.b).Oriented(TopAbs_FORWARD))));
      image_[key(ch.sheet_edge)] = ne;
      h_->AddModified(ch.sheet_edge, ne);
      loop[key(ne)] = 1;
      Halves halves;
      if (!split_face(TopoDS::Face(faces_(fi)), ch.a, ch.b, ne, halves.face, halves.side)) return false;
      split[fi] = halves;
      for (const TopoDS_Face &half : halves.face) {
        h_->AddModified(faces_(fi), half);
        made_->insert(key(half));
      }
    }
    // The faces as the solid holds them, each with the side it lies on when it is a half.
    std::vector<TopoDS_Shape> faces;
    std::vector<int> half_side;
    for (Explorer ex(solid_, TopAbs_FACE); ex.More(); ex.Next()) {
      const TopoDS_Face f = TopoDS::Face(ex.Current());
      const int i = faces_.FindIndex(f);
      if (auto it = split.find(i); it != split.end()) {
        for (int k = 0; k < 2; ++k) {
          faces.push_back(it->second.face[k].Oriented(f.Orientation()));
          half_side.push_back(it->second.side[k]);
        }
        continue;
      }
      bool changed = false;
      for (Explorer e(f, TopAbs_EDGE); e.More() && !changed; e.Next())
        changed = edge_changed[edges_.FindIndex(e.Current())] != 0;
      TopoDS_Shape now = f;
      if (changed) {
        auto it = image_.find(key(f));
        if (it == image_.end()) {
          const TopoDS_Face nf = rebuilt_face(f);
          it = image_.emplace(key(f), nf).first;
          h_->AddModified(f, nf);
          // Its vertices stay where they were: it is its face again unless one claims more room,
          // or the face was made by an earlier sheet.
          bool same = !made_->count(key(f));
          for (Explorer v(f, TopAbs_VERTEX); v.More() && same; v.Next()) same = !widened.count(key(v.Current()));
          if (!same) made_->insert(key(nf));
        }
        now = it->second.Oriented(f.Orientation());
      }
      faces.push_back(now);
      bool at_loop = false;
      for (Explorer e(f, TopAbs_EDGE); e.More() && !at_loop; e.Next())
        at_loop = common_.count(edges_.FindIndex(e.Current())) != 0;
      half_side.push_back(at_loop && fside_[i] != kUnread && fside_[i] != kDoubt ? fside_[i] : 0);
    }
    // The pieces: the faces joined across every edge but the sheet's.
    std::vector<int> parent(faces.size());
    for (size_t i = 0; i < faces.size(); ++i) parent[i] = static_cast<int>(i);
    auto root = [&](int i) {
      while (parent[i] != i) i = parent[i] = parent[parent[i]];
      return i;
    };
    // Every edge is met twice: one array holds them, not a node each.
    FlatMap<const void *, int> first_face;
    first_face.reserve(edges_.Extent() + loop.size() + 2 * chord_of_.size());
    for (size_t i = 0; i < faces.size(); ++i)
      for (Explorer e(faces[i], TopAbs_EDGE); e.More(); e.Next()) {
        if (loop.count(key(e.Current()))) continue;
        bool fresh = false;
        int &first = first_face.get(key(e.Current()), &fresh);
        if (fresh) first = static_cast<int>(i);
        else parent[root(static_cast<int>(i))] = root(first);
      }
    std::vector<int> group_of(faces.size()), group_side;
    std::map<int, int> group_at;
    for (size_t i = 0; i < faces.size(); ++i) {
      auto [it, fresh] = group_at.try_emplace(root(static_cast<int>(i)), static_cast<int>(group_side.size()));
      if (fresh) group_side.push_back(0);
      group_of[i] = it->second;
      int &gs = group_side[it->second];
      if (half_side[i] && gs && gs != half_side[i]) return false;
      if (half_side[i]) gs = half_side[i];
    }
    if (group_side.size() != 2 || group_side[0] * group_side[1] != -1) return false;
    // The cap: the sheet's face round the images of its edges, shared by both pieces.
    TopoDS_Face cap = TopoDS::Face(sh_.face.EmptyCopied());
    for (TopoDS_Iterator w(sh_.face, false, false); w.More(); w.Next()) {
      std::vector<TopoDS_Shape> es;
      for (TopoDS_Iterator e(w.Value(), false, false); e.More(); e.Next()) {
        const TopoDS_Edge se = TopoDS::Edge(e.Value());
        const TopoDS_Edge ne = TopoDS::Edge(image_.at(key(se)));
        // The image keeps the sheet edge's run when it starts where the sheet edge starts.
        const gp_Pnt s0 = BRep_Tool::Pnt(TopExp::FirstVertex(TopoDS::Edge(se.Oriented(TopAbs_FORWARD))));
        const bool same = s0.Distance(BRep_Tool::Pnt(TopExp::FirstVertex(ne))) <
                          s0.Distance(BRep_Tool::Pnt(TopExp::LastVertex(ne)));
        es.push_back(ne.Oriented(same ? se.Orientation() : TopAbs::Reverse(se.Orientation())));
      }
      bb.Add(cap, wire_of(es).Oriented(w.Value().Orientation()));
      for (const TopoDS_Shape &e : es) BRepLib::BuildPCurveForEdgeOnPlane(TopoDS::Edge(e), cap);
    }
    h_->AddModified(sh_.face, cap);
    made_->insert(key(cap));
    for (int g = 0; g < 2; ++g) {
      TopoDS_Shell shell;
      bb.MakeShell(shell);
      for (size_t i = 0; i < faces.size(); ++i)
        if (group_of[i] == g) bb.Add(shell, faces[i]);
      // Material lies against a face's outward normal: the piece in front of the plane is
      // closed by the cap turned against the plane's normal.
      bb.Add(shell, group_side[g] > 0 ? cap.Reversed() : TopoDS_Shape(cap));
      shell.Closed(true);
      TopoDS_Solid solid;
      bb.MakeSolid(solid);
      bb.Add(solid, shell);
      pieces->push_back(solid);
    }
    return true;
  }

  struct Chord {
    int a, b;
    TopoDS_Edge sheet_edge;
  };
  struct Halves {
    TopoDS_Face face[2];
    int side[2];
  };

  TopoDS_Shape solid_;
  const Sheet &sh_;
  double clearing_;
  Handle(BRepTools_History) h_;
  FaceKeys *made_;  // faces the splits made that are no face of the solids as they came
  Bnd_Box near_;
  // The maps of the solid's faces, edges and vertices live only through this split: their
  // entries come from one block store.
  Handle(NCollection_IncAllocator) store_ = new NCollection_IncAllocator();
  TopTools_IndexedMapOfShape vertices_{1, store_}, edges_{1, store_}, faces_{1, store_};
  std::vector<int> vside_, eside_, fside_;
  std::vector<char> enear_;  // 1 near the sheet, -1 not, 0 not yet read
  std::vector<int> on_, lying_;  // vertices in the plane near the sheet; edges lying in it near it
  std::map<int, std::vector<TopoDS_Face>> faces_at_;  // the faces near the sheet at edges in its plane
  int chords_wanted_ = 0;
  std::map<int, TopoDS_Vertex> corner_of_;
  std::unordered_map<const void *, int> vertex_of_corner_;
  std::map<int, TopoDS_Edge> common_;
  std::map<int, Chord> chord_of_;
  std::unordered_map<const void *, TopoDS_Shape> image_;
};

}  // namespace

bool split_by_spanning_sheet(const std::vector<TopoDS_Shape> &solids, const TopoDS_Shape &sheet, double fuzzy,
                             std::vector<TopoDS_Shape> *pieces, Handle(BRepTools_History) *history, FaceKeys *made) {
  Sheet sh;
  if (!placed_plainly(sheet) || !read_sheet(sheet, &sh)) return false;
  const double clearing = std::max(kClearing, 10 * fuzzy);
  Handle(BRepTools_History) h = new BRepTools_History();
  std::vector<TopoDS_Shape> out;
  int split = 0;
  try {
    for (const TopoDS_Shape &solid : solids) {
      if (solid.ShapeType() != TopAbs_SOLID || solid.NbChildren() != 1 || !placed_plainly(solid)) return false;
      const int r = OneSplit(solid, sh, clearing, h, made).run(&out);
      if (r < 0) return false;
      if (r == 0) out.push_back(solid);
      split += r;
    }
  } catch (const Standard_Failure &) {
    return false;
  }
  if (split != 1) return false;
  *pieces = std::move(out);
  *history = h;
  return true;
}

}  // namespace qzk
