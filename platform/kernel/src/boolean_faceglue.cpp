// Unions of solids that meet only on faces coinciding exactly: the pairs found, checked to be
// the only contacts, and the shell of the union built from the arguments' own faces.
#include "boolean_faceglue.h"
#include "boolean_support.h"
#include "explore.h"
#include "small_list.h"

#include <BOPTools_AlgoTools2D.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <NCollection_DataMap.hxx>
#include <NCollection_IncAllocator.hxx>
#include <Precision.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopTools_DataMapOfShapeShape.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

namespace qzk {
namespace {

// One argument's faces (as its solid orients them), edges and vertices, indexed. The maps' nodes
// come from one arena, let go together.
struct Argument {
  TopoDS_Shape solid;
  std::vector<TopoDS_Face> faces;
  Handle(NCollection_IncAllocator) arena = new NCollection_IncAllocator();
  TopTools_IndexedMapOfShape face_index{1, arena}, edges{1, arena}, vertices{1, arena};
  TopTools_IndexedDataMapOfShapeListOfShape edge_faces{1, arena};
  std::vector<gp_Pnt> points;  // of the vertices
  size_t vertex_base = 0, edge_base = 0;  // of its vertices and edges among all arguments'
};

bool read_argument(const TopoDS_Shape &s, Argument *a) {
  Explorer so(s, TopAbs_SOLID);
  if (!so.More()) return false;
  a->solid = so.Current();
  so.Next();
  if (so.More()) return false;
  int shells = 0;
  for (Explorer sh(s, TopAbs_SHELL); sh.More(); sh.Next()) ++shells;
  if (shells != 1 || Explorer(s, TopAbs_FACE, TopAbs_SHELL).More() ||
      Explorer(s, TopAbs_EDGE, TopAbs_FACE).More())
    return false;
  for (Explorer f(a->solid, TopAbs_FACE); f.More(); f.Next()) {
    a->faces.push_back(TopoDS::Face(f.Current()));
    if (a->face_index.Add(f.Current()) != static_cast<int>(a->faces.size())) return false;
  }
  map_shapes_and_ancestors(a->solid, TopAbs_EDGE, TopAbs_FACE, a->edge_faces);
  for (int i = 1; i <= a->edge_faces.Extent(); ++i) {
    a->edges.Add(a->edge_faces.FindKey(i));
  }
  map_shapes(a->solid, TopAbs_VERTEX, a->vertices);
  a->points.reserve(a->vertices.Extent());
  for (int i = 1; i <= a->vertices.Extent(); ++i) a->points.push_back(BRep_Tool::Pnt(TopoDS::Vertex(a->vertices(i))));
  return true;
}

int index_of(const TopTools_IndexedMapOfShape &m, const TopoDS_Shape &s) { return m.FindIndex(s) - 1; }

// The ends of an edge as indices into the argument's vertices (forward sense); false for closed,
// degenerated or unbounded edges.
bool ends_of(const Argument &a, const TopoDS_Edge &e, int *v0, int *v1) {
  if (BRep_Tool::Degenerated(e)) return false;
  TopoDS_Vertex f, l;
  TopExp::Vertices(TopoDS::Edge(e.Oriented(TopAbs_FORWARD)), f, l);
  if (f.IsNull() || l.IsNull() || f.IsSame(l)) return false;
  *v0 = index_of(a.vertices, f);
  *v1 = index_of(a.vertices, l);
  return *v0 >= 0 && *v1 >= 0;
}

// Whether the edge keeps clear of the plane n . p = d on the side `side`, judged by its reach: a
// circle's exactly, any other curve's by its box.
bool clear_of_plane(const BRepAdaptor_Curve &c, const TopoDS_Edge &e, const gp_XYZ &n, double d, int side, double tol) {
  double lo = RealLast(), hi = RealFirst();
  if (c.GetType() == GeomAbs_Circle) {
    // Most circles (a plate's holes) keep well off the plane, told by centre and radius alone.
    const gp_Circ circle = c.Circle();
    double clo, chi;
    circle_bounds_along(circle, n, &clo, &chi);
    if (side < 0 ? chi < d - tol : clo > d + tol) return true;
    circle_reach_along(circle, c.FirstParameter(), c.LastParameter(), n, &lo, &hi);
  } else {
    Bnd_Box b;
    BRepBndLib::Add(e, b, false);
    box_reach_along(b, n, &lo, &hi);
  }
  return side < 0 ? hi < d - tol : lo > d + tol;
}

// What of one argument lies in the plane of a contact.
struct InPlane {
  std::vector<int> faces, edges, vertices;
};

// The faces, edges and vertices of the argument within tol of the plane n . p = d, the argument
// lying on the side `side` (-1 below, +1 above). False when some edge reaches the plane inside
// itself without lying in it (a contact the pairs could not account for), or is of a kind whose
// reach is not known.
bool in_plane(const Argument &a, const gp_XYZ &n, double d, int side, double tol, InPlane *out) {
  std::vector<char> on(a.points.size());
  for (size_t i = 0; i < a.points.size(); ++i)
    if (std::abs(n.Dot(a.points[i].XYZ()) - d) <= tol) on[i] = 1, out->vertices.push_back(static_cast<int>(i));
  for (int i = 1; i <= a.edges.Extent(); ++i) {
    const TopoDS_Edge &e = TopoDS::Edge(a.edges(i));
    if (BRep_Tool::Degenerated(e)) continue;
    int v0 = -1, v1 = -1;
    const BRepAdaptor_Curve c(e);
    if (!ends_of(a, e, &v0, &v1)) {
      // A closed edge (a hole's circle): clear of the plane all round, or no contact it could tell.
      if (!clear_of_plane(c, e, n, d, side, tol)) return false;
      continue;
    }
    if (c.GetType() == GeomAbs_Line) {
      if (on[v0] && on[v1]) out->edges.push_back(i - 1);
      continue;
    }
    if (c.GetType() != GeomAbs_Circle && c.GetType() != GeomAbs_Ellipse) {
      if (!clear_of_plane(c, e, n, d, side, tol)) return false;
      continue;
    }
    // An arc of a circle or an ellipse (a bend's edge where a mitre cuts it): C + a cos t X + b sin t Y.
    // Only a circle's arc is paired in the plane: an ellipse's there is a contact not told.
    const bool round = c.GetType() == GeomAbs_Circle;
    const gp_Ax2 ax = round ? c.Circle().Position() : c.Ellipse().Position();
    const double ra = round ? c.Circle().Radius() : c.Ellipse().MajorRadius();
    const double rb = round ? ra : c.Ellipse().MinorRadius();
    const double k = n.Dot(ax.Location().XYZ()) - d;
    if (ax.Direction().XYZ().CrossMagnitude(n) <= Precision::Angular() && std::abs(k) <= tol) {
      if (!round) return false;
      out->edges.push_back(i - 1);
      continue;
    }
    // n . p(t) - d = k + u cos t + v sin t: its turning points inside the arc must keep off the plane.
    const double u = ra * n.Dot(ax.XDirection().XYZ()), v = rb * n.Dot(ax.YDirection().XYZ());
    // A turning point within tol of an end along the arc is that end (a bend tangent to the plane
    // there): its vertex tells.
    const double t0 = c.FirstParameter(), t1 = c.LastParameter(), peak = std::atan2(v, u);
    const double at_end = tol / ra;
    for (double t : {peak, peak + M_PI}) {
      double tt = t0 + std::remainder(t - t0 - M_PI, 2 * M_PI) + M_PI;  // into [t0, t0 + 2 pi)
      if (tt > t0 + at_end && tt < t1 - at_end && -side * (k + u * std::cos(tt) + v * std::sin(tt)) <= tol)
        return false;
    }
  }
  for (size_t f = 0; f < a.faces.size(); ++f) {
    const BRepAdaptor_Surface s(a.faces[f], Standard_False);
    if (s.GetType() != GeomAbs_Plane) continue;
    const gp_Ax1 axis = s.Plane().Axis();
    if (axis.Direction().XYZ().CrossMagnitude(n) <= Precision::Angular() &&
        std::abs(n.Dot(axis.Location().XYZ()) - d) <= tol)
      out->faces.push_back(static_cast<int>(f));
  }
  return true;
}

// The edges of a face (indices into the argument's edges), each once.
std::vector<int> edges_of(const Argument &a, const TopoDS_Face &f) {
  std::vector<int> out;
  for (Explorer x(f, TopAbs_EDGE); x.More(); x.Next()) out.push_back(index_of(a.edges, x.Current()));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Unit normal of a planar face toward its front.
gp_XYZ front_of(const TopoDS_Face &f) {
  const BRepAdaptor_Surface s(f, Standard_False);
  gp_XYZ n = s.Plane().Axis().Direction().XYZ();
  return f.Orientation() == TopAbs_REVERSED ? n.Reversed() : n;
}

gp_Pnt middle_of(const TopoDS_Edge &e) {
  const BRepAdaptor_Curve c(e);
  return c.Value((c.FirstParameter() + c.LastParameter()) / 2);
}

struct EdgePair {
  size_t first_arg, second_arg;
  int first, second;  // indices into each argument's edges
};

// One contact: what of each side lies in its plane, and which of that its pairs account for.
struct Contact {
  size_t first, second;
  gp_XYZ n;
  InPlane in[2];
  std::vector<char> paired_faces[2], paired_edges[2], paired_vertices[2];
};

struct Pairing {
  std::vector<std::vector<char>> removed;  // per argument, per face
  std::vector<EdgePair> edges;
  std::vector<std::pair<size_t, size_t>> vertices;  // global vertex ids, matched
  std::vector<Contact> contacts;
};

struct Groups {
  std::vector<size_t> parent;
  explicit Groups(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
  size_t find(size_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  }
  void join(size_t x, size_t y) {
    x = find(x), y = find(y);
    if (x != y) parent[std::max(x, y)] = std::min(x, y);
  }
};

// The faces of b in the plane coinciding with face fa of a: edge for edge, vertex for vertex.
bool match_face(const Argument &a, int fa, const Argument &b, const InPlane &pb, const std::vector<char> &b_taken,
                double tol, int *fb, std::vector<std::pair<int, int>> *vmatch, std::vector<std::pair<int, int>> *ematch) {
  const TopoDS_Face &face_a = a.faces[fa];
  const std::vector<int> ea = edges_of(a, face_a);
  for (int cand : pb.faces) {
    if (b_taken[cand]) continue;
    const TopoDS_Face &face_b = b.faces[cand];
    if (front_of(face_a).Dot(front_of(face_b)) > -1 + Precision::Angular()) continue;
    const std::vector<int> eb = edges_of(b, face_b);
    if (ea.size() != eb.size()) continue;
    vmatch->clear();
    ematch->clear();
    std::vector<char> used(eb.size());
    bool all = true;
    // The vertex of b at a vertex of a, the same for every edge that meets there.
    auto vertex_at = [&](int va, int *vb) {
      for (const auto &m : *vmatch)
        if (m.first == va) return *vb = m.second, true;
      for (int e : eb) {
        int w0, w1;
        if (!ends_of(b, TopoDS::Edge(b.edges(e + 1)), &w0, &w1)) return false;
        for (int w : {w0, w1})
          if (a.points[va].Distance(b.points[w]) <= tol) {
            vmatch->push_back({va, w});
            return *vb = w, true;
          }
      }
      return false;
    };
    for (int e : ea) {
      int a0, a1, b0, b1;
      const TopoDS_Edge &edge_a = TopoDS::Edge(a.edges(e + 1));
      if (!ends_of(a, edge_a, &a0, &a1) || !vertex_at(a0, &b0) || !vertex_at(a1, &b1)) {
        all = false;
        break;
      }
      const BRepAdaptor_Curve ca(edge_a);
      int found = -1;
      for (size_t k = 0; k < eb.size() && found < 0; ++k) {
        if (used[k]) continue;
        const TopoDS_Edge &edge_b = TopoDS::Edge(b.edges(eb[k] + 1));
        int w0, w1;
        if (!ends_of(b, edge_b, &w0, &w1) || !((w0 == b0 && w1 == b1) || (w0 == b1 && w1 == b0))) continue;
        const BRepAdaptor_Curve cb(edge_b);
        if (ca.GetType() != cb.GetType()) continue;
        if (ca.GetType() == GeomAbs_Circle) {
          const gp_Circ x = ca.Circle(), y = cb.Circle();
          if (std::abs(x.Radius() - y.Radius()) > tol || x.Location().Distance(y.Location()) > tol ||
              middle_of(edge_a).Distance(middle_of(edge_b)) > tol)
            continue;
        } else if (ca.GetType() != GeomAbs_Line) {
          continue;
        }
        found = static_cast<int>(k);
      }
      if (found < 0) {
        all = false;
        break;
      }
      used[found] = 1;
      ematch->push_back({e, eb[found]});
    }
    if (all) {
      *fb = cand;
      return true;
    }
  }
  return false;
}

// The box of a face, edge or vertex of the argument in a contact's plane.
Bnd_Box box_of(const TopoDS_Shape &s, double tol) {
  Bnd_Box b;
  BRepBndLib::Add(s, b, false);
  b.Enlarge(tol);
  return b;
}

// A face, edge or vertex of one side in a contact's plane, as the polygon, segment or point it is.
struct Item {
  TopoDS_Shape shape;
  std::vector<int> vertices, edges;  // of the argument: the vertices, the straight edges
  std::vector<gp_Circ> arcs;         // its circular edges, each from t0 to t1
  std::vector<std::pair<double, double>> spans;
  bool known = true;                 // every edge a line or an arc
  Bnd_Box box;
};

Item item_of(const Argument &a, const TopoDS_Shape &s, double tol) {
  Item it;
  it.shape = s;
  it.box = box_of(s, tol);
  if (s.ShapeType() == TopAbs_VERTEX) {
    it.vertices.push_back(index_of(a.vertices, s));
    return it;
  }
  for (Explorer x(s, TopAbs_EDGE); x.More(); x.Next()) {
    const int e = index_of(a.edges, x.Current());
    if (std::find(it.edges.begin(), it.edges.end(), e) != it.edges.end()) continue;
    it.edges.push_back(e);
    int v0, v1;
    const BRepAdaptor_Curve c(TopoDS::Edge(x.Current()));
    if (!ends_of(a, TopoDS::Edge(x.Current()), &v0, &v1) ||
        (c.GetType() != GeomAbs_Line && c.GetType() != GeomAbs_Circle)) {
      it.known = false;
      continue;
    }
    if (c.GetType() == GeomAbs_Circle) {
      it.edges.pop_back();
      it.arcs.push_back(c.Circle());
      it.spans.push_back({c.FirstParameter(), c.LastParameter()});
    }
    for (int v : {v0, v1})
      if (std::find(it.vertices.begin(), it.vertices.end(), v) == it.vertices.end()) it.vertices.push_back(v);
  }
  return it;
}

// The groups of vertices and edges the pairs make one, over all arguments.
struct Joins {
  Groups vertices, edges;
  size_t vertex(const Argument &a, int i) { return vertices.find(a.vertex_base + i); }
  size_t edge(const Argument &a, int i) { return edges.find(a.edge_base + i); }
};

// A straight edge of one argument, and a vertex on its line with its place along it: short
// lists, checked for every pair of items that might touch, held in place.
struct EdgeOf {
  const Argument *owner;
  int e;
};
struct PlaceOn {
  double t;
  int v;
  bool operator<(const PlaceOn &o) const { return t < o.t || (t == o.t && v < o.v); }
};
using PlacesOn = SmallList<PlaceOn, 4>;

// True when items x of a and y of b, each on its side of the line of some straight edge of
// either, meet on that line only in a vertex or an edge the pairs make one of theirs.
bool touch_only_where_joined(const Argument &a, const Item &x, const Argument &b, const Item &y, const gp_XYZ &n,
                             Joins &j, double tol) {
  if (!x.known || !y.known) return false;
  if (x.shape.ShapeType() == TopAbs_VERTEX && y.shape.ShapeType() == TopAbs_VERTEX) {
    return a.points[x.vertices[0]].Distance(b.points[y.vertices[0]]) > tol ||
           j.vertex(a, x.vertices[0]) == j.vertex(b, y.vertices[0]);
  }
  // A vertex at one of the other item's own vertices, the two made one: they meet there (an arc
  // ending at the vertex has no line to part them, and the distance alone would say they touch).
  for (int side = 0; side < 2; ++side) {
    const Item &point = side == 0 ? y : x, &other = side == 0 ? x : y;
    const Argument &pa = side == 0 ? b : a, &oa = side == 0 ? a : b;
    if (point.shape.ShapeType() != TopAbs_VERTEX || other.shape.ShapeType() == TopAbs_VERTEX) continue;
    for (int v : other.vertices)
      if (oa.points[v].Distance(pa.points[point.vertices[0]]) <= tol &&
          j.vertex(oa, v) == j.vertex(pa, point.vertices[0]))
        return true;
  }
  SmallList<EdgeOf, 8> lines;
  for (int e : x.edges) lines.push_back({&a, e});
  for (int e : y.edges) lines.push_back({&b, e});
  for (const auto &[owner, e] : lines) {
    int v0, v1;
    ends_of(*owner, TopoDS::Edge(owner->edges(e + 1)), &v0, &v1);
    const gp_XYZ p0 = owner->points[v0].XYZ(), along = (owner->points[v1].XYZ() - p0).Normalized();
    const gp_XYZ across = n.Crossed(along);
    // Each side's extent across the line, and its vertices on it with their places along it.
    // An arc reaching the line inside itself meets it where no vertex tells: *inside set then.
    auto side_of = [&](const Argument &arg, const Item &it, double *lo, double *hi, PlacesOn *on, bool *inside) {
      *lo = RealLast(), *hi = RealFirst();
      for (int v : it.vertices) {
        const gp_XYZ d = arg.points[v].XYZ() - p0;
        const double s = across.Dot(d);
        *lo = std::min(*lo, s), *hi = std::max(*hi, s);
        if (std::abs(s) <= tol) on->push_back({along.Dot(d), v});
      }
      for (size_t k = 0; k < it.arcs.size(); ++k) {
        const gp_Ax2 &ax = it.arcs[k].Position();
        const double r = it.arcs[k].Radius(), base = across.Dot(ax.Location().XYZ() - p0);
        const double u = r * across.Dot(ax.XDirection().XYZ()), v = r * across.Dot(ax.YDirection().XYZ());
        const auto [t0, t1] = it.spans[k];
        double from = 0, to = 0;
        trig_range(u, v, t0, t1, &from, &to);
        const double e0 = u * std::cos(t0) + v * std::sin(t0), e1 = u * std::cos(t1) + v * std::sin(t1);
        if ((to > std::max(e0, e1) + Precision::Confusion() && std::abs(base + to) <= tol) ||
            (from < std::min(e0, e1) - Precision::Confusion() && std::abs(base + from) <= tol))
          *inside = true;
        *lo = std::min(*lo, base + from), *hi = std::max(*hi, base + to);
      }
      std::sort(on->begin(), on->end());
    };
    double xlo, xhi, ylo, yhi;
    PlacesOn xon, yon;
    bool inside = false;
    side_of(a, x, &xlo, &xhi, &xon, &inside);
    side_of(b, y, &ylo, &yhi, &yon, &inside);
    if (inside || !((xhi <= tol && ylo >= -tol) || (xlo >= -tol && yhi <= tol))) continue;
    if (xon.empty() || yon.empty()) return true;
    const double overlap = std::min(xon.back().t, yon.back().t) - std::max(xon.front().t, yon.front().t);
    if (overlap < -tol) return true;
    if (overlap <= tol) {
      for (const auto &[tx, vx] : xon)
        for (const auto &[ty, vy] : yon)
          if (std::abs(tx - ty) <= tol) return j.vertex(a, vx) == j.vertex(b, vy);
      return false;
    }
    // Along a stretch: an edge of each between its two vertices there, made one.
    auto edge_between = [](const Argument &arg, const Item &it, int va, int vb) {
      for (int e : it.edges) {
        int w0, w1;
        if (ends_of(arg, TopoDS::Edge(arg.edges(e + 1)), &w0, &w1) && ((w0 == va && w1 == vb) || (w0 == vb && w1 == va)))
          return e;
      }
      return -1;
    };
    // Along a stretch: the count matters only here (meeting at one point, an item may hold more
    // vertices on the line, as a face whose edge along it is split).
    if (xon.size() != 2 || yon.size() != 2) return false;
    const int ex = edge_between(a, x, xon[0].v, xon[1].v), ey = edge_between(b, y, yon[0].v, yon[1].v);
    return ex >= 0 && ey >= 0 && j.edge(a, ex) == j.edge(b, ey);
  }
  // No line parts them (an arc bulging past the lines there): apart by measure, or not at all.
  BRepExtrema_DistShapeShape apart(x.shape, y.shape);
  return apart.IsDone() && apart.Value() > tol;
}

// True when what side s of a contact holds in its plane, and its pairs there do not account for,
// meets the other side's items only where the pairs join the two.
bool contact_clear(const std::vector<Argument> &args, const Contact &c, int s, Joins &j, double tol) {
  const Argument &a = args[s == 0 ? c.first : c.second], &b = args[s == 0 ? c.second : c.first];
  const InPlane &pa = c.in[s], &pb = c.in[1 - s];
  std::vector<Item> loose, other;
  loose.reserve(pa.faces.size() + pa.edges.size() + pa.vertices.size());
  for (int f : pa.faces)
    if (!c.paired_faces[s][f]) loose.push_back(item_of(a, a.faces[f], tol));
  for (int e : pa.edges)
    if (!c.paired_edges[s][e]) loose.push_back(item_of(a, a.edges(e + 1), tol));
  for (int v : pa.vertices)
    if (!c.paired_vertices[s][v]) loose.push_back(item_of(a, a.vertices(v + 1), tol));
  if (loose.empty()) return true;
  other.reserve(pb.faces.size() + pb.edges.size() + pb.vertices.size());
  for (int f : pb.faces) other.push_back(item_of(b, b.faces[f], tol));
  for (int e : pb.edges) other.push_back(item_of(b, b.edges(e + 1), tol));
  for (int v : pb.vertices) other.push_back(item_of(b, b.vertices(v + 1), tol));
  for (const Item &x : loose)
    for (const Item &y : other)
      if (!x.box.IsOut(y.box) && !touch_only_where_joined(a, x, b, y, c.n, j, tol)) return false;
  return true;
}

// The pairs of one contact: the faces of either side in its plane that coincide with one of the
// other's.
bool pair_contact(const std::vector<Argument> &args, const TouchPlane &p, double tol, Pairing *out) {
  const Argument &a = args[p.first], &b = args[p.second];
  Contact c{p.first, p.second, p.n, {}, {}, {}, {}};
  if (!in_plane(a, p.n, p.d, -1, tol, &c.in[0]) || !in_plane(b, p.n, p.d, 1, tol, &c.in[1])) return false;
  for (int s = 0; s < 2; ++s) {
    const Argument &arg = s == 0 ? a : b;
    c.paired_faces[s].assign(arg.faces.size(), 0);
    c.paired_edges[s].assign(arg.edges.Extent(), 0);
    c.paired_vertices[s].assign(arg.points.size(), 0);
  }
  std::vector<char> &a_removed = out->removed[p.first], &b_removed = out->removed[p.second];
  std::vector<std::pair<int, int>> vmatch, ematch;
  for (int fa : c.in[0].faces) {
    if (a_removed[fa]) continue;  // paired in another contact: checked as any other item here
    int fb = -1;
    if (!match_face(a, fa, b, c.in[1], b_removed, tol, &fb, &vmatch, &ematch)) continue;
    a_removed[fa] = b_removed[fb] = 1;
    c.paired_faces[0][fa] = c.paired_faces[1][fb] = 1;
    for (const auto &[va, vb] : vmatch) {
      c.paired_vertices[0][va] = c.paired_vertices[1][vb] = 1;
      out->vertices.push_back({a.vertex_base + va, b.vertex_base + vb});
    }
    for (const auto &[ea, eb] : ematch) {
      c.paired_edges[0][ea] = c.paired_edges[1][eb] = 1;
      out->edges.push_back({p.first, p.second, ea, eb});
    }
  }
  out->contacts.push_back(std::move(c));
  return true;
}

// The edge with its vertices replaced where the map says; the new vertices learn their
// parameters on it.
TopoDS_Edge copy_edge(const TopoDS_Edge &e, const TopTools_DataMapOfShapeShape &new_vertex) {
  BRep_Builder bb;
  const TopoDS_Edge forward = TopoDS::Edge(e.Oriented(TopAbs_FORWARD));
  TopoDS_Edge copy = TopoDS::Edge(forward.EmptyCopied());
  for (TopoDS_Iterator it(forward, Standard_False, Standard_True); it.More(); it.Next()) {
    const TopoDS_Vertex &v = TopoDS::Vertex(it.Value());
    const TopoDS_Shape *nv = new_vertex.Seek(v);
    if (!nv) {
      bb.Add(copy, v);
      continue;
    }
    const double t = BRep_Tool::Parameter(v, forward);
    const TopoDS_Vertex placed = TopoDS::Vertex(nv->Oriented(v.Orientation()));
    bb.Add(copy, placed);
    bb.UpdateVertex(placed, t, copy, BRep_Tool::Tolerance(v));
  }
  return copy;
}

// True when the shell is closed: each edge bounds two faces, once in each sense.
bool closed_shell(const TopoDS_Shell &shell) {
  // One block store for the map's entries, one per edge of the union.
  NCollection_DataMap<TopoDS_Shape, std::pair<int, int>, TopTools_ShapeMapHasher> uses(1, new NCollection_IncAllocator());
  for (Explorer x(shell, TopAbs_EDGE); x.More(); x.Next()) {
    const TopoDS_Edge &e = TopoDS::Edge(x.Current());
    if (BRep_Tool::Degenerated(e)) continue;
    std::pair<int, int> *u = uses.ChangeSeek(e);
    if (!u) u = uses.Bound(e, {0, 0});
    if (e.Orientation() == TopAbs_FORWARD) ++u->first;
    else if (e.Orientation() == TopAbs_REVERSED) ++u->second;
    else return false;
  }
  for (NCollection_DataMap<TopoDS_Shape, std::pair<int, int>, TopTools_ShapeMapHasher>::Iterator it(uses); it.More();
       it.Next())
    if (it.Value().first != 1 || it.Value().second != 1) return false;
  return true;
}

bool build(std::vector<Argument> &args, const Pairing &pairs, Joins &joins, TopoDS_Shape *result,
           Handle(BRepTools_History) *history) {
  BRep_Builder bb;
  Handle(BRepTools_History) h = new BRepTools_History();
  const size_t n_vertices = args.back().vertex_base + args.back().points.size();
  std::vector<std::pair<size_t, size_t>> vertex_of(n_vertices);  // argument, index
  for (size_t k = 0; k < args.size(); ++k)
    for (size_t i = 0; i < args[k].points.size(); ++i) vertex_of[args[k].vertex_base + i] = {k, i};
  // The maps below live only through this build: their entries come from one block store.
  const Handle(NCollection_IncAllocator) store = new NCollection_IncAllocator();
  // One new vertex for each group, where its first member (of the earliest argument) lies; one
  // member of each argument at most.
  TopTools_DataMapOfShapeShape new_vertex(1, store);
  std::vector<TopoDS_Vertex> made(n_vertices);
  std::vector<size_t> members;
  for (const auto &[x, y] : pairs.vertices)
    for (size_t m : {x, y}) members.push_back(m);
  std::sort(members.begin(), members.end());
  members.erase(std::unique(members.begin(), members.end()), members.end());
  // A vertex the arguments already share is kept by the glued run, not remade: left to it.
  std::vector<std::pair<size_t, size_t>> group_args;
  for (size_t m : members) {
    const auto [k, i] = vertex_of[m];
    for (size_t j = 0; j < args.size(); ++j)
      if (j != k && args[j].vertices.Contains(args[k].vertices(static_cast<int>(i) + 1))) return false;
    group_args.push_back({joins.vertices.find(m), k});
  }
  std::sort(group_args.begin(), group_args.end());
  if (std::adjacent_find(group_args.begin(), group_args.end()) != group_args.end()) return false;
  for (size_t m : members) {
    const size_t root = joins.vertices.find(m);
    const auto [k, i] = vertex_of[m];
    const TopoDS_Vertex &old = TopoDS::Vertex(args[k].vertices(static_cast<int>(i) + 1));
    if (made[root].IsNull()) {
      const auto [rk, ri] = vertex_of[root];
      bb.MakeVertex(made[root], args[rk].points[ri], BRep_Tool::Tolerance(old));
    }
    const gp_Pnt at = BRep_Tool::Pnt(made[root]);
    bb.UpdateVertex(made[root], BRep_Tool::Tolerance(old) + at.Distance(args[k].points[i]));
    new_vertex.Bind(old, made[root]);
    h->AddModified(old, made[root]);
  }
  // Edges made one: each group becomes a copy of its first member on the new vertices, bounding
  // the two faces its members keep between them (the pairs' own faces go).
  std::vector<std::tuple<size_t, size_t, int>> edge_members;  // group, argument, edge
  for (const EdgePair &p : pairs.edges) {
    edge_members.emplace_back(joins.edge(args[p.first_arg], p.first), p.first_arg, p.first);
    edge_members.emplace_back(joins.edge(args[p.second_arg], p.second), p.second_arg, p.second);
  }
  std::sort(edge_members.begin(), edge_members.end());
  edge_members.erase(std::unique(edge_members.begin(), edge_members.end()), edge_members.end());
  TopTools_DataMapOfShapeShape new_edge(1, store);
  for (size_t g = 0; g < edge_members.size();) {
    size_t end = g;
    while (end < edge_members.size() && std::get<0>(edge_members[end]) == std::get<0>(edge_members[g])) ++end;
    std::vector<std::pair<size_t, TopoDS_Face>> kept;  // member, face
    for (size_t m = g; m < end; ++m) {
      const auto &[root, k, e] = edge_members[m];
      int n_all = 0;
      for (const TopoDS_Shape &f : args[k].edge_faces.FindFromKey(args[k].edges(e + 1))) {
        const int fi = args[k].face_index.FindIndex(f) - 1;
        if (fi < 0) return false;
        ++n_all;
        if (!pairs.removed[k][fi]) kept.push_back({m, args[k].faces[fi]});
      }
      if (n_all != 2) return false;
    }
    if (kept.size() != 2) return false;
    const TopoDS_Edge &e1 = TopoDS::Edge(args[std::get<1>(edge_members[g])].edges(std::get<2>(edge_members[g]) + 1));
    TopoDS_Edge shared = copy_edge(e1, new_vertex);
    TopoDS_Vertex f1, l1;
    TopExp::Vertices(TopoDS::Edge(e1.Oriented(TopAbs_FORWARD)), f1, l1);
    double tolerance = 0;
    for (size_t m = g; m < end; ++m) {
      const TopoDS_Edge &e = TopoDS::Edge(args[std::get<1>(edge_members[m])].edges(std::get<2>(edge_members[m]) + 1));
      TopoDS_Vertex f, l;
      TopExp::Vertices(TopoDS::Edge(e.Oriented(TopAbs_FORWARD)), f, l);
      const bool same_sense = new_vertex.Find(f1).IsSame(new_vertex.Find(f));
      if (!new_vertex.Find(same_sense ? l1 : f1).IsSame(new_vertex.Find(l))) return false;
      // The member's faces go onto the first member's curve: it must lie well within both
      // edges' tolerances of this one, or the faces would stand off the shared edge.
      const double gap = std::max({BRep_Tool::Pnt(f).Distance(BRep_Tool::Pnt(same_sense ? f1 : l1)),
                                   BRep_Tool::Pnt(l).Distance(BRep_Tool::Pnt(same_sense ? l1 : f1)),
                                   middle_of(e).Distance(middle_of(e1))});
      if (gap > 0.5 * std::min(BRep_Tool::Tolerance(e), BRep_Tool::Tolerance(e1))) return false;
      for (const auto &[member, face] : kept)
        if (member == m && m != g && BRepAdaptor_Surface(face, Standard_False).GetType() != GeomAbs_Plane)
          BOPTools_AlgoTools2D::BuildPCurveForEdgeOnFace(shared, face);
      tolerance = std::max(tolerance, BRep_Tool::Tolerance(e));
      new_edge.Bind(e, same_sense ? TopoDS_Shape(shared) : shared.Reversed());
      h->AddModified(e, shared);
    }
    bb.UpdateEdge(shared, tolerance);
    g = end;
  }
  for (Argument &a : args)
    for (int i = 1; i <= a.edges.Extent(); ++i) {
      const TopoDS_Edge &e = TopoDS::Edge(a.edges(i));
      if (new_edge.IsBound(e)) continue;
      bool moved = false;
      for (TopoDS_Iterator it(e); it.More() && !moved; it.Next()) moved = new_vertex.IsBound(it.Value());
      if (!moved) continue;
      const TopoDS_Edge copy = copy_edge(e, new_vertex);
      new_edge.Bind(e, copy);
      h->AddModified(e, copy);
    }
  // The shell of the union: every face but the pairs', those on a replaced edge remade on it.
  TopoDS_Shell shell;
  bb.MakeShell(shell);
  for (size_t k = 0; k < args.size(); ++k)
    for (size_t fi = 0; fi < args[k].faces.size(); ++fi) {
      const TopoDS_Face &f = args[k].faces[fi];
      if (pairs.removed[k][fi]) {
        h->Remove(f);
        continue;
      }
      bool touched = false;
      for (Explorer x(f, TopAbs_EDGE); x.More() && !touched; x.Next()) touched = new_edge.IsBound(x.Current());
      if (!touched) {
        bb.Add(shell, f);
        continue;
      }
      // Built forward, as the builder would turn what goes into a reversed face.
      TopoDS_Face remade = TopoDS::Face(f.EmptyCopied().Oriented(TopAbs_FORWARD));
      // Wires and edges as placed in the argument: the builder places them back under the face.
      for (TopoDS_Iterator w(f.Oriented(TopAbs_FORWARD), Standard_False, Standard_True); w.More(); w.Next()) {
        if (w.Value().ShapeType() != TopAbs_WIRE) return false;
        TopoDS_Wire wire;
        bb.MakeWire(wire);
        for (TopoDS_Iterator x(w.Value(), Standard_False, Standard_True); x.More(); x.Next()) {
          const TopoDS_Shape &e = x.Value();
          if (e.Orientation() != TopAbs_FORWARD && e.Orientation() != TopAbs_REVERSED) return false;
          const TopoDS_Shape *to = new_edge.Seek(e);
          bb.Add(wire, to ? to->Composed(e.Orientation()) : e);
        }
        wire.Closed(w.Value().Closed());
        bb.Add(remade, wire.Oriented(w.Value().Orientation()));
      }
      remade.Orientation(f.Orientation());
      bb.Add(shell, remade);
      h->AddModified(f, remade);
    }
  if (!closed_shell(shell)) return false;
  shell.Closed(Standard_True);
  TopoDS_Solid solid;
  bb.MakeSolid(solid);
  bb.Add(solid, shell);
  *result = solid;
  *history = h;
  return true;
}

}  // namespace

bool unite_on_coincident_faces(const std::vector<TopoDS_Shape> &arguments, const std::vector<TouchPlane> &planes,
                               double tol, TopoDS_Shape *result, Handle(BRepTools_History) *history) {
  if (arguments.size() < 2 || planes.empty()) return false;
  try {
    std::vector<Argument> args(arguments.size());
    size_t vertex_base = 0, edge_base = 0;
    for (size_t k = 0; k < arguments.size(); ++k) {
      if (!read_argument(arguments[k], &args[k])) return false;
      args[k].vertex_base = vertex_base;
      args[k].edge_base = edge_base;
      vertex_base += args[k].points.size();
      edge_base += args[k].edges.Extent();
    }
    Pairing pairs;
    pairs.removed.resize(args.size());
    for (size_t k = 0; k < args.size(); ++k) pairs.removed[k].assign(args[k].faces.size(), 0);
    for (const TouchPlane &p : planes)
      if (!pair_contact(args, p, tol, &pairs)) return false;
    // The arguments must hang together through the pairs, or the union is no single solid.
    Groups joined(args.size());
    for (const EdgePair &e : pairs.edges) joined.join(e.first_arg, e.second_arg);
    for (size_t k = 1; k < args.size(); ++k)
      if (joined.find(k) != joined.find(0)) return false;
    Joins joins{Groups(vertex_base), Groups(edge_base)};
    for (const auto &[x, y] : pairs.vertices) joins.vertices.join(x, y);
    for (const EdgePair &e : pairs.edges)
      joins.edges.join(args[e.first_arg].edge_base + e.first, args[e.second_arg].edge_base + e.second);
    for (const Contact &c : pairs.contacts)
      if (!contact_clear(args, c, 0, joins, tol) || !contact_clear(args, c, 1, joins, tol)) return false;
    return build(args, pairs, joins, result, history);
  } catch (const Standard_Failure &) {
    return false;
  }
}

}  // namespace qzk
