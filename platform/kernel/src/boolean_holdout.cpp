#include "boolean_holdout.h"

#include "boolean_support.h"
#include "check_plane_face.h"
#include "check_support.h"
#include "explore.h"
#include "imprint_memo.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_GCurve.hxx>
#include <BRep_ListOfCurveRepresentation.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_Tool.hxx>
#include <BOPTools_BoxTree.hxx>
#include <Bnd_Box.hxx>
#include <Bnd_Tools.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <NCollection_IncAllocator.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <ElSLib.hxx>
#include <Precision.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <memory>
#include <memory_resource>
#include <numeric>
#include <span>
#include <unordered_map>

namespace qzk {
namespace {

// The room round each tool: a face outside every tool's box cannot meet any tool, even where the
// tools stand all round the target and one box about them all would hold everything.
struct Reach {
  std::vector<Bnd_Box> boxes;
  bool IsOut(const Bnd_Box &b) const {
    for (const Bnd_Box &r : boxes)
      if (!b.IsOut(r)) return false;
    return true;
  }
};

const void *key(const TopoDS_Shape &s) { return s.TShape().get(); }

bool is_planar(const TopoDS_Face &f) { return BRepAdaptor_Surface(f, false).GetType() == GeomAbs_Plane; }

// The outward normal of a planar face as it sits in its solid.
gp_Dir plane_normal(const TopoDS_Face &f) {
  gp_Dir n = BRepAdaptor_Surface(f, false).Plane().Axis().Direction();
  return f.Orientation() == TopAbs_REVERSED ? n.Reversed() : n;
}

// Where points of a planar face's plane lie against the face; set up once for many points, each
// placed on the plane's parameters by the face's lazy classifier.
class PlaneClassifier {
 public:
  explicit PlaneClassifier(const TopoDS_Face &f) : plane_(BRepAdaptor_Surface(f, false).Plane()), inside_(f) {}
  TopAbs_State state(const gp_Pnt &p) const {
    double u = 0, v = 0;
    ElSLib::Parameters(plane_, p, u, v);
    return inside_.state(gp_XY(u, v));
  }

 private:
  gp_Pln plane_;
  LazyClassifier inside_;
};

// Where the first vertex of a wire an explorer meets lies: the first of its first edge, read
// without the explorer's walk (whose set-up costs more than the rest of placing the loop); the
// walk for a wire not starting so.
gp_Pnt first_point(const TopoDS_Wire &w) {
  if (TopoDS_Iterator e(w); e.More() && e.Value().ShapeType() == TopAbs_EDGE)
    for (TopoDS_Iterator v(e.Value()); v.More(); v.Next())
      if (v.Value().ShapeType() == TopAbs_VERTEX) return BRep_Tool::Pnt(TopoDS::Vertex(v.Value()));
  return BRep_Tool::Pnt(TopoDS::Vertex(Explorer(w, TopAbs_VERTEX).Current()));
}

// The scratch of one search or restore comes from one arena, let go at its end: the maps and lists
// made per group, feature and loop would otherwise each take their own small blocks, and the
// process heap a long session leaves behind serves those slowly. The maps are the standard ones,
// only their blocks come from elsewhere, so they are walked in the order plain ones would be: the
// order in which features and loops are put back shows in the result's faces and wires.
using Arena = std::pmr::monotonic_buffer_resource;
template <typename K, typename V>
using ArenaMap = std::pmr::unordered_map<K, V>;

int find_root(std::pmr::vector<int> &parent, int i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

// What a face's box was read from besides its surface and place. Each can change in place under
// the same face, as when a boolean or blend raises the tolerance of the edges it meets: the face's
// tolerance and, in turn, each edge read with its tolerance and the curves it is bounded by.
struct BoxSource {
  struct Edge {
    TopoDS_Shape held;  // so its address is not reused while kept
    TopLoc_Location at;
    Handle(Geom_Curve) curve;
    double tolerance, first, last;
    // Of an edge of a curved face, whose box follows its parameter range: the edge's curves as
    // stored, each with its range. A curve on a surface is changed by replacing it.
    struct Rep {
      Handle(BRep_CurveRepresentation) held;
      const BRep_GCurve *ranged;
      double first, last;
    };
    std::vector<Rep> reps;
  };
  double tolerance = 0;
  int wire = -1;  // the one wire read, among the face's children; -1 for all of them
  std::vector<Edge> edges;
};

const BRep_ListOfCurveRepresentation &curves_of(const TopoDS_Edge &e) {
  return static_cast<const BRep_TEdge *>(e.TShape().get())->Curves();
}

BoxSource::Edge read_edge(const TopoDS_Shape &e, bool planar) {
  const TopoDS_Edge &edge = TopoDS::Edge(e);
  BoxSource::Edge r{e, {}, {}, BRep_Tool::Tolerance(edge), 0, 0, {}};
  r.curve = BRep_Tool::Curve(edge, r.at, r.first, r.last);
  if (planar) return r;
  for (BRep_ListIteratorOfListOfCurveRepresentation c(curves_of(edge)); c.More(); c.Next()) {
    const BRep_GCurve *ranged = dynamic_cast<const BRep_GCurve *>(c.Value().get());
    r.reps.push_back({c.Value(), ranged, ranged ? ranged->First() : 0, ranged ? ranged->Last() : 0});
  }
  return r;
}

// Whether an edge read before is the given one, with the same tolerance and curves.
bool same_edge(const BoxSource::Edge &a, const TopoDS_Shape &e, bool planar) {
  if (a.held.TShape() != e.TShape() || !a.held.Location().IsEqual(e.Location()) ||
      a.held.Orientation() != e.Orientation())
    return false;
  const TopoDS_Edge &edge = TopoDS::Edge(e);
  TopLoc_Location at;
  double first = 0, last = 0;
  if (BRep_Tool::Tolerance(edge) != a.tolerance || BRep_Tool::Curve(edge, at, first, last) != a.curve ||
      !at.IsEqual(a.at) || first != a.first || last != a.last)
    return false;
  if (planar) return true;
  size_t i = 0;
  for (BRep_ListIteratorOfListOfCurveRepresentation c(curves_of(edge)); c.More(); c.Next(), ++i) {
    if (i == a.reps.size() || c.Value() != a.reps[i].held) return false;
    const BoxSource::Edge::Rep &r = a.reps[i];
    if (r.ranged && (r.ranged->First() != r.first || r.ranged->Last() != r.last)) return false;
  }
  return i == a.reps.size();
}

// Calls read(edge) for each edge the box of the face reads: of the given wire (among its
// children) only, or of all of them.
template <typename Read>
bool read_edges(const TopoDS_Face &f, int wire, Read read) {
  int k = -1;
  for (TopoDS_Iterator w(f); w.More(); w.Next()) {
    ++k;
    if (wire >= 0 && k != wire) continue;
    if (w.Value().ShapeType() == TopAbs_EDGE) {
      if (!read(w.Value())) return false;
      continue;
    }
    for (TopoDS_Iterator e(w.Value()); e.More(); e.Next())
      if (e.Value().ShapeType() == TopAbs_EDGE && !read(e.Value())) return false;
    if (wire >= 0) return true;
  }
  return wire < 0;
}

// Whether the face still has what its box was read from.
bool still_reads(const BoxSource &source, const TopoDS_Face &f, bool planar) {
  if (BRep_Tool::Tolerance(f) != source.tolerance) return false;
  size_t i = 0;
  return read_edges(f, source.wire, [&](const TopoDS_Shape &e) {
           return i < source.edges.size() && same_edge(source.edges[i++], e, planar);
         }) &&
         i == source.edges.size();
}

// A face's box. A planar region lies within the box of its boundary, which the edges give
// cheaply; of a face with many loops, within the box of its outer loop, which the view names
// (every loop's edges when it does not know the face). What it was read from goes to source.
Bnd_Box face_box(const TopoDS_Face &f, bool planar, const TopoView &view, BoxSource *source) {
  source->tolerance = BRep_Tool::Tolerance(f);
  Bnd_Box b;
  if (!planar) {
    read_edges(f, -1, [&](const TopoDS_Shape &e) {
      source->edges.push_back(read_edge(e, planar));
      return true;
    });
    BRepBndLib::Add(f, b, false);
    return b;
  }
  int wires = 0;
  for (TopoDS_Iterator w(f); w.More(); w.Next()) wires += w.Value().ShapeType() == TopAbs_WIRE;
  const std::vector<bool> outer = wires > 1 ? view.outer_wires(view.find_face(f)) : std::vector<bool>{};
  const bool by_outer = static_cast<int>(outer.size()) == wires && std::count(outer.begin(), outer.end(), true) == 1;
  if (by_outer) {
    int child = 0, wire = -1;
    for (TopoDS_Iterator w(f); w.More(); w.Next(), ++child)
      if (w.Value().ShapeType() == TopAbs_WIRE && outer[++wire]) break;
    source->wire = child;  // the one outer wire: the holes after it add nothing
  }
  read_edges(f, source->wire, [&](const TopoDS_Shape &e) {
    source->edges.push_back(read_edge(e, planar));
    BRepBndLib::Add(e, b, false);
    return true;
  });
  return b;
}

// A copy of a face without the given wires of it. The wires are looked up by their TShape in a
// sorted list, then matched as the same shape: a plate with thousands of holes gives as many
// wires both ways, and a hashed set would allocate a node for each.
TopoDS_Face without_wires(const TopoDS_Face &f, std::span<const TopoDS_Wire> wires) {
  BRep_Builder bb;
  std::vector<std::pair<const void *, const TopoDS_Wire *>> taken;
  taken.reserve(wires.size());
  for (const TopoDS_Wire &w : wires) taken.push_back({key(w), &w});
  std::sort(taken.begin(), taken.end());
  TopoDS_Face copy = TopoDS::Face(f.EmptyCopied());
  for (TopoDS_Iterator w(f); w.More(); w.Next()) {
    const auto [from, to] = std::equal_range(taken.begin(), taken.end(), std::make_pair(key(w.Value()), nullptr),
                                             [](const auto &a, const auto &b) { return a.first < b.first; });
    if (std::none_of(from, to, [&](const auto &t) { return t.second->IsSame(w.Value()); })) bb.Add(copy, w.Value());
  }
  return copy;
}

// The distinct faces of an edge: two on a manifold body, kept in place; more only where faces
// meet along it otherwise.
struct EdgeFaces {
  int n = 0;
  int two[2] = {-1, -1};
  std::vector<int> more;  // from the third on
  int size() const { return n; }
  int operator[](int k) const { return k < 2 ? two[k] : more[k - 2]; }
  bool has(int f) const {
    return (n > 0 && two[0] == f) || (n > 1 && two[1] == f) || std::find(more.begin(), more.end(), f) != more.end();
  }
  void add(int f) {
    if (has(f)) return;
    if (n < 2) two[n] = f;
    else more.push_back(f);
    ++n;
  }
  template <typename Pred>
  bool all(Pred pred) const {
    for (int k = 0; k < n; ++k)
      if (!pred((*this)[k])) return false;
    return true;
  }
};

// The target's faces as the search for far features reads them. The maps' nodes come from one
// arena, let go together with the table.
struct FaceTable {
  Handle(NCollection_IncAllocator) arena = new NCollection_IncAllocator();
  TopTools_IndexedMapOfShape faces{1, arena};
  std::vector<char> planar, far;
  std::vector<Bnd_Box> boxes;
  TopTools_IndexedMapOfShape edges{1, arena};  // of the faces
  std::vector<EdgeFaces> faces_of;             // per edge
  // Per face, the edges met in its wires and edges in turn (places in `edges`, from 0): those of
  // face i are edge_at[edges_from[i] .. edges_from[i + 1]), those of its k-th wire (among its
  // sub-shapes, in turn) edge_at[wire_span[wires_from[i] + k]].
  std::vector<int> edge_at, edges_from, wires_from;
  std::vector<std::pair<int, int>> wire_span;
  int size() const { return faces.Extent(); }
  const TopoDS_Face &face(int i) const { return TopoDS::Face(faces(i + 1)); }
};

// A face's box and whether it is planar, as kept: every boolean boxes every face of its target,
// and most come back unchanged from the last one. Kept with the face's surface (as stored), loop
// count and what the box was read from, so a face changed in place is boxed again.
struct KeptBox {
  TopoDS_Shape held;  // the face
  Handle(Geom_Surface) surface;
  int loops;
  bool planar;
  Bnd_Box box;
  BoxSource source;
};

// Kept per thread, by the face as placed; read in place, as every face of a part is read at each
// boolean and most are found.
const KeptBox &kept_box(const TopoDS_Face &f, const TopoView &view) {
  thread_local HeldShapeMemo<KeptBox> kept;  // let go at exit, so no shape it holds outlives the thread
  TopLoc_Location at;
  const Handle(Geom_Surface) &surface = BRep_Tool::Surface(f, at);
  const int loops = f.NbChildren();
  if (const KeptBox *k = kept.find(f))
    if (k->held.Location().IsEqual(f.Location()) && k->surface == surface && k->loops == loops &&
        still_reads(k->source, f, k->planar))
      return *k;
  KeptBox made{f, surface, loops, is_planar(f), Bnd_Box(), BoxSource()};
  made.box = face_box(f, made.planar, view, &made.source);
  return kept.put(std::move(made));
}

}  // namespace

Bnd_Box kept_face_box(const TopoDS_Face &f, const TopoView &view) { return kept_box(f, view).box; }

namespace {

// Fills the table's faces, each with its box and whether it lies outside the reach; false when
// none does.
bool find_far_faces(const TopoDS_Shape &target, const Reach &reach, const TopoView &view, FaceTable &t) {
  map_shapes(target, TopAbs_FACE, t.faces);
  const int n = t.size();
  t.planar.resize(n);
  t.far.resize(n);
  t.boxes.resize(n);
  bool any_far = false;
  for (int i = 0; i < n; ++i) {
    const KeptBox &kept = kept_box(t.face(i), view);
    t.planar[i] = kept.planar;
    t.boxes[i] = kept.box;
    t.far[i] = !t.boxes[i].IsVoid() && reach.IsOut(t.boxes[i]);
    any_far = any_far || t.far[i];
  }
  return any_far;
}

// Each edge with its faces, read from the table's faces (the edges in their wires) in one pass:
// the ancestor map of the library walks the body with explorers and lists every face again for
// each edge, and most of a large body's edges are gone through here at every boolean.
void map_edge_faces(FaceTable &t) {
  const auto add = [&](const TopoDS_Shape &e, int i) {
    const int k = t.edges.Add(e);
    if (k > static_cast<int>(t.faces_of.size())) t.faces_of.emplace_back();
    t.faces_of[k - 1].add(i);
    t.edge_at.push_back(k - 1);
  };
  t.edges_from.reserve(t.size() + 1);
  t.wires_from.reserve(t.size() + 1);
  for (int i = 0; i < t.size(); ++i) {
    t.edges_from.push_back(static_cast<int>(t.edge_at.size()));
    t.wires_from.push_back(static_cast<int>(t.wire_span.size()));
    for (TopoDS_Iterator w(t.face(i)); w.More(); w.Next()) {
      if (w.Value().ShapeType() == TopAbs_EDGE) add(w.Value(), i);
      if (w.Value().ShapeType() != TopAbs_WIRE) continue;
      const int from = static_cast<int>(t.edge_at.size());
      for (TopoDS_Iterator e(w.Value()); e.More(); e.Next())
        if (e.Value().ShapeType() == TopAbs_EDGE) add(e.Value(), i);
      t.wire_span.push_back({from, static_cast<int>(t.edge_at.size())});
    }
  }
  t.edges_from.push_back(static_cast<int>(t.edge_at.size()));
  t.wires_from.push_back(static_cast<int>(t.wire_span.size()));
}

// The inner loops of planar faces: where a feature may end.
struct InnerLoop {
  int face;
  TopoDS_Wire wire;  // oriented as in the face
  int n_edges;
};
struct InnerLoops {
  std::vector<InnerLoop> loops;
  std::vector<int> from, at;  // per edge e, the inner loops holding it: at[from[e] .. from[e + 1])
  const int *begin_of(int e) const { return at.data() + from[e]; }
  const int *end_of(int e) const { return at.data() + from[e + 1]; }
};

InnerLoops inner_loops_of(const FaceTable &t, const TopoView &view) {
  InnerLoops inner;
  std::vector<std::pair<int, int>> held;  // edge, loop
  std::vector<int> edges;
  for (int i = 0; i < t.size(); ++i) {
    if (!t.planar[i]) continue;
    const int wires = t.wires_from[i + 1] - t.wires_from[i];
    if (wires < 2) continue;
    const TopoDS_Face &f = t.face(i);
    // The view already knows which wire is outer; a face it does not know holds no feature.
    const std::vector<bool> outer = view.outer_wires(view.find_face(f));
    if (static_cast<int>(outer.size()) != wires) continue;
    int wire = -1;
    for (TopoDS_Iterator w(f); w.More(); w.Next()) {
      if (w.Value().ShapeType() != TopAbs_WIRE) continue;
      if (outer[++wire]) continue;
      // The loop's distinct edges.
      const auto [from, to] = t.wire_span[t.wires_from[i] + wire];
      edges.assign(t.edge_at.begin() + from, t.edge_at.begin() + to);
      std::sort(edges.begin(), edges.end());
      edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
      for (const int e : edges) held.push_back({e, static_cast<int>(inner.loops.size())});
      inner.loops.push_back({i, TopoDS::Wire(w.Value()), static_cast<int>(edges.size())});
    }
  }
  // Laid out by edge, each edge's loops in the order found.
  inner.from.assign(t.edges.Extent() + 1, 0);
  for (const auto &[e, loop] : held) ++inner.from[e + 1];
  std::partial_sum(inner.from.begin(), inner.from.end(), inner.from.begin());
  inner.at.resize(held.size());
  std::vector<int> next(inner.from.begin(), inner.from.end() - 1);
  for (const auto &[e, loop] : held) inner.at[next[e]++] = loop;
  return inner;
}

// Far faces grouped across every other edge, so that a far face holding loops stays apart from
// what it holds; keyed by a member.
ArenaMap<int, std::pmr::vector<int>> far_groups(const FaceTable &t, const InnerLoops &inner, Arena &arena) {
  std::pmr::vector<int> parent(t.size(), &arena);
  std::iota(parent.begin(), parent.end(), 0);
  for (int e = 0; e < t.edges.Extent(); ++e) {
    const EdgeFaces &of = t.faces_of[e];
    if (of.size() == 2 && t.far[of[0]] && t.far[of[1]] && inner.begin_of(e) == inner.end_of(e))
      parent[find_root(parent, of[0])] = find_root(parent, of[1]);
  }
  ArenaMap<int, std::pmr::vector<int>> groups(&arena);
  for (int i = 0; i < t.size(); ++i)
    if (t.far[i]) groups[find_root(parent, i)].push_back(i);
  return groups;
}

// The inner loops of the faces round a group on which the group's boundary runs, each with its
// count of edges on that boundary; false when some boundary edge lies on no inner loop of the
// face across it. `in` marks the group's faces with 1; `seen` is scratch, all 0 on entry and on
// return, and so is `met`, empty on entry and on return.
bool border_loops(const FaceTable &t, const InnerLoops &inner, std::span<const int> members, std::span<const char> in,
                  std::span<char> seen, std::pmr::vector<int> &met, ArenaMap<int, int> *on_border) {
  bool ok = true;
  for (size_t m = 0; m < members.size() && ok; ++m) {
    const int i = members[m];
    for (int k = t.edges_from[i]; k < t.edges_from[i + 1] && ok; ++k) {
      const int e = t.edge_at[k];
      if (seen[e]) continue;
      seen[e] = 1;
      met.push_back(e);
      const EdgeFaces &of = t.faces_of[e];
      if (of.all([&](int f) { return in[f] == 1; })) continue;
      if (of.size() != 2) {
        ok = false;
        break;
      }
      const int holder = in[of[0]] == 1 ? of[1] : of[0];
      const int *loop = std::find_if(inner.begin_of(e), inner.end_of(e), [&](int l) { return inner.loops[l].face == holder; });
      if (loop == inner.end_of(e)) ok = false;
      else ++(*on_border)[*loop];
    }
  }
  for (const int e : met) seen[e] = 0;
  met.clear();
  return ok;
}

// Whether some face not marked in `in` has a box meeting the given one; the walk ends at the first.
class StrayFinder : public BOPTools_BoxTreeSelector {
 public:
  explicit StrayFinder(std::span<const char> in) : in_(in) {}
  bool found() const { return found_; }
  Standard_Boolean Accept(const Standard_Integer index, const Standard_Boolean &inside) override {
    if (!inside && RejectElement(index)) return false;
    found_ = found_ || !in_[this->myBVHSet->Element(index)];
    return true;
  }
  Standard_Boolean Stop() const override { return found_; }

 private:
  std::span<const char> in_;
  bool found_ = false;
};

// Every face's box, laid out when a group first needs it (many booleans find no group to test):
// in a grid of cells over the boxes in x and y, each cell listing the faces whose boxes reach it,
// so that a feature's box is held against the few faces round it. A bounding-volume tree over a
// plate of holes cost more to build than all of a boolean's few hundred questions; it still serves
// with the general paths forced, and where faces spanning the part would crowd every cell.
class FaceTree {
 public:
  explicit FaceTree(const FaceTable &t) : t_(t) {}
  // Whether some face not marked in `in` has a box meeting `box` (touching counts).
  bool stray(const Bnd_Box &box, std::span<const char> in) {
    if (!built_) build();
    if (!gridded_ || box.IsVoid()) {
      StrayFinder near(in);
      near.SetBox(Bnd_Tools::Bnd2BVH(box));
      near.SetBVHSet(&tree());
      near.Select();
      return near.found();
    }
    const Corners q = corners(box);
    const Cells r = cells(q);
    for (int y = r.y0; y <= r.y1; ++y)
      for (int x = r.x0; x <= r.x1; ++x)
        for (int k = from_[y * n_ + x]; k < from_[y * n_ + x + 1]; ++k) {
          const int i = at_[k];
          if (!in[i] && meets(corners_[i], q)) return true;
        }
    return false;
  }

 private:
  struct Corners {
    double lo[3], hi[3];
  };
  static Corners corners(const Bnd_Box &b) {
    Corners c;
    b.Get(c.lo[0], c.lo[1], c.lo[2], c.hi[0], c.hi[1], c.hi[2]);
    return c;
  }
  static bool meets(const Corners &a, const Corners &b) {
    for (int d = 0; d < 3; ++d)
      if (a.lo[d] > b.hi[d] || b.lo[d] > a.hi[d]) return false;
    return true;
  }
  // The cell along grid axis d holding coordinate v; beyond the grid, its first or last.
  int cell(double v, int d) const {
    const double at = std::floor((v - origin_[d]) * scale_[d]);
    return at >= n_ - 1 ? n_ - 1 : at > 0 ? static_cast<int>(at) : 0;
  }
  struct Cells {
    int x0, x1, y0, y1;
  };
  // The cells a box reaches.
  Cells cells(const Corners &c) const {
    return {cell(c.lo[axis_[0]], 0), cell(c.hi[axis_[0]], 0), cell(c.lo[axis_[1]], 1), cell(c.hi[axis_[1]], 1)};
  }
  void build() {
    built_ = true;
    if (general_paths_only()) return;
    const int n = t_.size();
    corners_.resize(n);
    double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int i = 0; i < n; ++i) {
      if (t_.boxes[i].IsVoid()) continue;
      if (t_.boxes[i].IsOpen()) return;  // reaching to infinity: every cell on its side
      corners_[i] = corners(t_.boxes[i]);
      for (int d = 0; d < 3; ++d) lo[d] = std::min(lo[d], corners_[i].lo[d]), hi[d] = std::max(hi[d], corners_[i].hi[d]);
    }
    // Over the two widest axes: across a plate's depth, a hole's walls would reach every cell.
    int narrowest = 0;
    for (int d = 1; d < 3; ++d)
      if (hi[d] - lo[d] < hi[narrowest] - lo[narrowest]) narrowest = d;
    axis_[0] = narrowest == 0 ? 1 : 0;
    axis_[1] = narrowest == 2 ? 1 : 2;
    n_ = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(n))), 1, 64);
    for (int d = 0; d < 2; ++d) {
      origin_[d] = lo[axis_[d]];
      scale_[d] = n_ / (hi[axis_[d]] - lo[axis_[d]]);
      if (!std::isfinite(origin_[d]) || !std::isfinite(scale_[d])) return;  // no grid: no box, or all flat
    }
    // Each face in the cells its box reaches, counted first; too many entries and the tree serves.
    from_.assign(n_ * n_ + 1, 0);
    size_t entries = 0;
    for (int i = 0; i < n; ++i) {
      if (t_.boxes[i].IsVoid()) continue;
      const Cells r = cells(corners_[i]);
      entries += static_cast<size_t>(r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1);
      for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) ++from_[y * n_ + x + 1];
    }
    if (entries > 16 * static_cast<size_t>(n) + 256) return;
    std::partial_sum(from_.begin(), from_.end(), from_.begin());
    at_.resize(entries);
    std::vector<int> next(from_.begin(), from_.end() - 1);
    for (int i = 0; i < n; ++i) {
      if (t_.boxes[i].IsVoid()) continue;
      const Cells r = cells(corners_[i]);
      for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) at_[next[y * n_ + x]++] = i;
    }
    gridded_ = true;
  }
  BOPTools_BoxTree &tree() {
    if (tree_built_) return tree_;
    tree_.SetSize(t_.size());
    for (int i = 0; i < t_.size(); ++i)
      if (!t_.boxes[i].IsVoid()) tree_.Add(i, Bnd_Tools::Bnd2BVH(t_.boxes[i]));
    tree_.Build();
    tree_built_ = true;
    return tree_;
  }

  const FaceTable &t_;
  bool built_ = false, gridded_ = false, tree_built_ = false;
  std::vector<Corners> corners_;
  int n_ = 1;  // cells along each grid axis
  int axis_[2] = {0, 1};  // the box axes the grid runs along
  double origin_[2] = {0, 0}, scale_[2] = {0, 0};
  std::vector<int> from_, at_;  // cell c's faces: at_[from_[c] .. from_[c + 1])
  BOPTools_BoxTree tree_;
};

// Whether a group of far faces is a feature: its box lies outside the reach, its boundary runs
// along whole inner loops of the faces round it (given in on_border), and no other face passes
// through its box (OpenCASCADE's booleans take no self-intersecting argument, and the feature's
// space will be closed over). `in`, `seen` and `met` are scratch, as border_loops takes them.
bool is_feature(const FaceTable &t, const InnerLoops &inner, FaceTree &tree, const Reach &reach,
                std::span<const int> members, std::span<char> in, std::span<char> seen, std::pmr::vector<int> &met,
                ArenaMap<int, int> *on_border) {
  Bnd_Box box;
  for (int i : members) box.Add(t.boxes[i]);
  if (!reach.IsOut(box)) return false;
  for (int i : members) in[i] = 1;  // 1: in the feature, 2: holds one of its loops
  bool ok = border_loops(t, inner, members, in, seen, met, on_border) && !on_border->empty();
  for (const auto &[loop, count] : *on_border) {
    ok = ok && count == inner.loops[loop].n_edges;
    in[inner.loops[loop].face] = 2;
  }
  ok = ok && !tree.stray(box, in);
  for (int i : members) in[i] = 0;
  for (const auto &[loop, count] : *on_border) in[inner.loops[loop].face] = 0;
  return ok;
}

}  // namespace

HeldFeatures::HeldFeatures(const TopoDS_Shape &target, const std::vector<TopoDS_Shape> &tools, double gap,
                           const TopoView &view)
    : reduced_(target), history_(new BRepTools_History()) {
  if (tools.empty() || target.IsNull() || !Explorer(target, TopAbs_SOLID).More()) return;
  if (Explorer(target, TopAbs_FACE, TopAbs_SOLID).More()) return;  // faces outside solids
  Reach reach;
  for (const TopoDS_Shape &t : tools) {
    Bnd_Box b;
    BRepBndLib::Add(t, b, false);
    if (b.IsVoid()) continue;
    b.Enlarge(gap);
    reach.boxes.push_back(b);
  }
  if (reach.boxes.empty()) return;

  FaceTable t;
  if (!find_far_faces(target, reach, view, t)) return;
  map_edge_faces(t);
  const InnerLoops inner = inner_loops_of(t, view);
  FaceTree tree(t);
  Arena arena(256 * static_cast<size_t>(t.size()) + 1024);  // about what a plate of holes takes
  BRepTools_ReShape reshape;
  ArenaMap<int, std::pmr::vector<TopoDS_Wire>> held_loops(&arena);  // face index -> wires taken out
  std::pmr::vector<char> in(t.size(), 0, &arena), seen(t.edges.Extent(), 0, &arena);
  std::pmr::vector<int> met(&arena), held_faces(&arena);  // the held faces' places, as in faces_
  for (auto &[root, members] : far_groups(t, inner, arena)) {
    ArenaMap<int, int> on_border(&arena);  // inner loop -> its edges on the feature's boundary
    if (!is_feature(t, inner, tree, reach, members, in, seen, met, &on_border)) continue;
    for (int i : members) {
      faces_.push_back(t.face(i));
      held_faces.push_back(i);
      reshape.Remove(t.faces(i + 1));
    }
    for (const auto &[loop, count] : on_border) {
      const InnerLoop &l = inner.loops[loop];
      loops_.push_back({t.face(l.face), l.wire});
      held_loops[l.face].push_back(l.wire);
    }
    features_.push_back({static_cast<int>(faces_.size()), static_cast<int>(loops_.size())});
  }
  // A face both taken out and holding loops would be closed over and removed at once.
  const bool clash = std::any_of(held_faces.begin(), held_faces.end(), [&](int i) { return held_loops.count(i) > 0; });
  if (clash) {
    features_.clear();
    faces_.clear();
    loops_.clear();
  }
  if (features_.empty()) return;
  for (const auto &[holder, wires] : held_loops) {
    const TopoDS_Face &hf = t.face(holder);
    const TopoDS_Face stand_in = without_wires(hf, wires);
    reshape.Replace(hf, stand_in);
    history_->AddModified(hf, stand_in);
  }
  reduced_ = reshape.Apply(target, TopAbs_FACE);
}

bool HeldFeatures::restore(const TopoDS_Shape &result, const Handle(BRepTools_History) &history, TopoDS_Shape *restored,
                           Handle(BRepTools_History) *restore_history) const {
  *restored = result;
  *restore_history = new BRepTools_History();
  if (!holds_any()) return true;
  if (result.IsNull()) return false;
  // Its nodes and lists from one arena, let go with it.
  TopTools_IndexedDataMapOfShapeListOfShape face_shells(1, new NCollection_IncAllocator());
  map_shapes_and_ancestors(result, TopAbs_FACE, TopAbs_SHELL, face_shells);

  Arena arena(512 * loops_.size() + 1024);
  struct Receiver {
    TopoDS_Face image;   // as it sits in the result
    TopoDS_Face holder;  // the target's face whose loops it takes
    std::pmr::vector<TopoDS_Wire> wires;
  };
  std::pmr::vector<Receiver> receivers(&arena);
  receivers.reserve(loops_.size());
  ArenaMap<const void *, size_t> receiver_of(&arena);
  struct ShellChange {
    TopoDS_Shape shell;
    std::pmr::vector<TopoDS_Face> added;
  };
  std::pmr::vector<ShellChange> shells(&arena);
  shells.reserve(features_.size());
  ArenaMap<const void *, size_t> shell_of(&arena);

  // What a holder face's loops may go into: its images in the result, planar and facing as it
  // does, each with its classifier and the shells holding it, and the receiver of its loops once
  // one goes in. Most loops of a plate share a few holders, so each holder's images are sorted
  // out once.
  struct Candidate {
    TopoDS_Face image;  // as it sits in the result
    const PlaneClassifier *inside;
    const TopTools_ListOfShape *holding;
    int receiver = -1;  // in receivers
  };
  struct Images {
    TopoDS_Face holder;
    std::pmr::vector<Candidate> candidates;
  };
  // By value: the map's nodes never move, so the candidates may point at them.
  ArenaMap<const void *, PlaneClassifier> classifiers(&arena);
  ArenaMap<const void *, Images> images_of(&arena);  // by the holder's TShape
  const auto candidates_of = [&](const TopoDS_Face &holder) -> std::pmr::vector<Candidate> & {
    auto at = images_of.find(key(holder));
    if (at != images_of.end() && at->second.holder.IsEqual(holder)) return at->second.candidates;
    if (at == images_of.end()) at = images_of.emplace(key(holder), Images{holder, std::pmr::vector<Candidate>(&arena)}).first;
    Images &images = at->second;
    images.holder = holder;
    std::pmr::vector<Candidate> &out = images.candidates;
    out.clear();
    const gp_Dir normal = plane_normal(holder);
    for_each_image(history, holder, [&](const TopoDS_Shape &m) {
      const int found = face_shells.FindIndex(m);
      if (found == 0) return;
      const TopoDS_Face &image = TopoDS::Face(face_shells.FindKey(found));
      if (!is_planar(image) || plane_normal(image).Dot(normal) < 1 - 1e-9) return;
      out.push_back({image, &classifiers.try_emplace(key(image), image).first->second, &face_shells(found)});
    });
    return out;
  };
  int faces_from = 0, loops_from = 0;
  for (const Feature &feature : features_) {
    const void *feature_shell = nullptr;
    for (int k = loops_from; k < feature.loops_end; ++k) {
      const Loop &loop = loops_[k];
      const gp_Pnt p = first_point(loop.wire);
      Candidate *found = nullptr;
      for (Candidate &c : candidates_of(loop.face)) {
        if (c.inside->state(p) != TopAbs_IN) continue;
        if (found) return false;
        found = &c;
      }
      if (!found) return false;
      const TopTools_ListOfShape &holding = *found->holding;
      if (holding.Extent() != 1) return false;
      const void *sh = key(holding.First());
      if (feature_shell && feature_shell != sh) return false;
      if (!feature_shell) {
        feature_shell = sh;
        if (shell_of.try_emplace(sh, shells.size()).second)
          shells.push_back({holding.First(), std::pmr::vector<TopoDS_Face>(&arena)});
      }
      if (found->receiver < 0) {
        auto r = receiver_of.try_emplace(key(found->image), receivers.size());
        if (r.second) receivers.push_back({found->image, loop.face, std::pmr::vector<TopoDS_Wire>(&arena)});
        found->receiver = static_cast<int>(r.first->second);
      }
      receivers[found->receiver].wires.push_back(loop.wire);
    }
    std::pmr::vector<TopoDS_Face> &added = shells[shell_of[feature_shell]].added;
    added.insert(added.end(), faces_.begin() + faces_from, faces_.begin() + feature.faces_end);
    faces_from = feature.faces_end;
    loops_from = feature.loops_end;
  }

  BRep_Builder bb;
  ArenaMap<const void *, TopoDS_Face> replacement(&arena);
  for (const Receiver &r : receivers) {
    TopoDS_Face face;
    // A face the boolean left alone that takes back every loop it gave is the target's own face.
    const TopTools_ListOfShape &stand_in = history_->Modified(r.holder);
    const size_t n_given =
        std::count_if(loops_.begin(), loops_.end(), [&](const Loop &l) { return l.face.IsSame(r.holder); });
    if (!stand_in.IsEmpty() && stand_in.First().IsSame(r.image) && r.wires.size() == n_given) {
      face = r.holder;
      face.Orientation(r.image.Orientation() == stand_in.First().Orientation() ? r.holder.Orientation()
                                                                                 : TopAbs::Reverse(r.holder.Orientation()));
    } else {
      face = TopoDS::Face(r.image.EmptyCopied());
      for (TopoDS_Iterator w(r.image); w.More(); w.Next()) bb.Add(face, w.Value());
      for (const TopoDS_Wire &w : r.wires) bb.Add(face, w);
    }
    replacement[key(r.image)] = face;
    (*restore_history)->AddModified(r.image, face);
  }
  BRepTools_ReShape reshape;
  for (const ShellChange &c : shells) {
    TopoDS_Shell shell = TopoDS::Shell(c.shell.EmptyCopied());
    for (TopoDS_Iterator f(c.shell); f.More(); f.Next()) {
      auto r = replacement.find(key(f.Value()));
      bb.Add(shell, r == replacement.end() ? f.Value() : r->second);
    }
    for (const TopoDS_Face &f : c.added) bb.Add(shell, f);
    shell.Closed(c.shell.Closed());
    reshape.Replace(c.shell, shell);
  }
  *restored = reshape.Apply(result, TopAbs_SHELL);
  return true;
}

}  // namespace qzk
