#include "topo_view.h"

#include "check_support.h"
#include "explore.h"
#include "flat_set.h"
#include "local_ops.h"

#include <qz/qz.h>

#include <BRepAdaptor_Surface.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <span>
#include <unordered_map>
#include <utility>

namespace qzk {
namespace {

const void *key(const TopoDS_Shape &s) { return s.TShape().get(); }

// Appends each value given once, in the order first given, after what the list held before.
// Most lists of an entity's neighbours are short: those are searched, and a set is made only for
// a long one, so that an enquiry of a small list allocates nothing but the list.
template <class T>
class UniqueList {
 public:
  explicit UniqueList(std::vector<T> &out) : out_(out), from_(out.size()) {}
  void add(T x) {
    const auto mine = out_.begin() + static_cast<std::ptrdiff_t>(from_);
    if (out_.size() - from_ < kSearched) {
      if (std::find(mine, out_.end(), x) != out_.end()) return;
      out_.push_back(x);
      if (out_.size() - from_ == kSearched) {
        seen_.reserve(out_.capacity() - from_);  // callers that know the list's length reserve it
        for (size_t k = from_; k < out_.size(); ++k) seen_.insert(out_[k]);
      }
      return;
    }
    if (seen_.insert(x)) out_.push_back(x);
  }

 private:
  static constexpr size_t kSearched = 16;
  std::vector<T> &out_;
  const size_t from_;
  FlatSet<T> seen_;
};

// The order (as positions in the stored order) in which BRepTools_WireExplorer walks the edges of
// a wire when that walk is forced: every edge forward or reversed and open, each vertex starting
// one edge and ending one, one cycle. The explorer then starts at the first edge and at each end
// takes the one edge starting there; doing that here skips its maps and tolerance look-ups, which
// dominate a view of a body with many holes. False (order untouched) when the walk is not forced.
// Lists a view reuses from wire to wire: walking the wires of a body was most of its view's
// allocations.
struct WalkScratch {
  std::vector<TopoDS_Vertex> first, last;
  std::vector<int> next, walk, order;
  std::vector<TopoDS_Edge> walked;
};

bool walk_forced_cycle(std::span<const TopoDS_Edge> edges, WalkScratch &s) {
  constexpr size_t kMaxForced = 64;  // the pairwise vertex matching below is quadratic
  const size_t n = edges.size();
  if (n < 2) return true;  // the explorer gives a lone edge back whatever it is
  if (n > kMaxForced) return false;
  std::vector<TopoDS_Vertex> &first = s.first, &last = s.last;
  first.assign(n, TopoDS_Vertex());
  last.assign(n, TopoDS_Vertex());
  double tol = 0;
  for (size_t k = 0; k < n; ++k) {
    const TopAbs_Orientation o = edges[k].Orientation();
    if (o != TopAbs_FORWARD && o != TopAbs_REVERSED) return false;
    TopExp::Vertices(edges[k], first[k], last[k], Standard_True);
    if (first[k].IsNull() || last[k].IsNull() || first[k].IsSame(last[k])) return false;
    tol = std::max({tol, BRep_Tool::Tolerance(first[k]), BRep_Tool::Tolerance(last[k])});
  }
  if (tol < Precision::Confusion()) return false;  // the explorer gives up on such wires
  std::vector<int> &next = s.next;
  next.assign(n, -1);
  for (size_t k = 0; k < n; ++k)
    for (size_t j = 0; j < n; ++j) {
      if (j > k && first[j].IsSame(first[k])) return false;
      if (!first[j].IsSame(last[k])) continue;
      if (next[k] >= 0) return false;
      next[k] = static_cast<int>(j);
    }
  std::vector<int> &walk = s.walk;
  walk.clear();
  int k = 0;
  do {
    if (k < 0) return false;  // open
    walk.push_back(k);
    k = next[k];
  } while (k != 0 && walk.size() < n);
  if (k != 0 || walk.size() != n) return false;  // not one cycle through every edge
  s.order.swap(walk);
  return true;
}

// The walking order of a wire's edges (given in stored order, composed with the face's
// orientation) as positions in that order, into s.order.
void walk_positions(std::span<const TopoDS_Edge> stored, const TopoDS_Wire &w, const TopoDS_Face &f,
                    WalkScratch &s) {
  std::vector<int> &order = s.order;
  order.resize(stored.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
  if (walk_forced_cycle(stored, s)) return;
  std::vector<TopoDS_Edge> &walked = s.walked;
  walked.clear();
  for (BRepTools_WireExplorer wex(w, f); wex.More(); wex.Next()) walked.push_back(wex.Current());
  // The explorer drops edges it cannot chain (open or odd wires); keep the stored order then.
  if (walked.size() != stored.size()) return;
  std::unordered_map<const void *, std::vector<int>> at;  // edge -> its stored positions, in order
  for (size_t k = 0; k < stored.size(); ++k) at[key(stored[k])].push_back(static_cast<int>(k));
  std::vector<bool> taken(stored.size(), false);
  for (size_t k = 0; k < walked.size(); ++k) {
    int pos = -1;
    for (int p : at[key(walked[k])])
      if (!taken[p] && stored[p].IsEqual(walked[k])) {
        pos = p;
        break;
      }
    if (pos < 0) {  // not an edge of the wire as stored: keep the stored order
      for (size_t j = 0; j < order.size(); ++j) order[j] = static_cast<int>(j);
      return;
    }
    taken[pos] = true;
    order[k] = pos;
  }
}

// A face's wire with its edges in stored order, composed with the face's orientation.
// Its edges are a run of its piece's edges, which hold all the piece's wires' edges in one list.
struct StoredWire {
  TopoDS_Wire wire;
  uint32_t begin = 0, end = 0;  // of the piece's edges
};
// A stored wire with its edges, as handed out.
struct WireRef {
  const TopoDS_Wire &wire;
  std::span<const TopoDS_Edge> edges;
};
// A face's wires, in the order the face holds them: those of its one piece, or pointers into its
// pieces when it has more (most faces have one, and pay no list of their own).
class StoredWires {
 public:
  size_t size() const { return one_ ? one_->size() : many_.size(); }
  WireRef operator[](size_t i) const {
    const auto [w, edges] = one_ ? std::make_pair(&(*one_)[i], one_edges_) : many_[i];
    return {w->wire, {edges + w->begin, edges + w->end}};
  }
  template <class Record>
  void list(const Record &r) {
    one_ = nullptr;
    many_.clear();
    if (r.shared.empty()) {
      one_ = &r.own.wires;
      one_edges_ = r.own.edges.data();
      return;
    }
    size_t n = 0;
    r.each_piece([&](const auto &p) { n += p.wires.size(); });
    many_.reserve(n);
    r.each_piece([&](const auto &p) {
      for (const StoredWire &w : p.wires) many_.emplace_back(&w, p.edges.data());
    });
  }

 private:
  const std::vector<StoredWire> *one_ = nullptr;
  const TopoDS_Edge *one_edges_ = nullptr;
  std::vector<std::pair<const StoredWire *, const TopoDS_Edge *>> many_;
};

}  // namespace

// What a face holds, read once: a later view of a shape holding the very same face (same
// sub-shape, placement and orientation) takes it from the earlier view instead of walking the
// face's wires, edges and vertices again, which is most of a view of a large body.
struct TopoView::FaceRecord {
  // A sub-shape as the face's explorer meets it; an edge is followed by its vertices (count).
  struct Met {
    TopoDS_Shape shape;
    bool edge = false, in_edge = false;
    int vertices = 0;
  };
  // A run of the face's wires and what they hold. A face that gains wires shares the pieces of
  // the face it grew from, so that a cut adding a hole to a face of many copies none of the others.
  struct Piece {
    std::vector<StoredWire> wires;
    std::vector<TopoDS_Edge> edges;  // of all the wires, in order
    std::vector<Met> met;
    // Each edge of the piece once (first use), and whether it is a seam of the face: used both
    // ways and closed on it. Pieces of one face share no edge.
    std::vector<std::pair<const void *, bool>> uses;
  };
  // The face's pieces in order: those shared with the records it grew from, then its own, held in
  // the record so that a face of one piece is one block (and its lists).
  std::vector<std::shared_ptr<const Piece>> shared;
  Piece own;
  StoredWires wires;  // into the pieces
  bool wires_only = true;  // the face holds wires only, so `met` is their edges and vertices in order
  // No edge of the face is degenerate or its seam: a view holding the face holds all its edges.
  bool plain = true;
  // The wire the boxes of the face's wires name outer, when they name one (as BRepTools::OuterWire
  // is not asked): a face grown from this one by more wires need box only those and this one.
  // Set by the view that made the record, before any other sees it; -1 when not known.
  mutable int boxed_outer = -1;

  // `wires` points into the record itself: a copy or a move would point into the one it came from.
  FaceRecord() = default;
  FaceRecord(const FaceRecord &) = delete;
  FaceRecord &operator=(const FaceRecord &) = delete;

  template <class F>
  void each_piece(F &&f) const {
    for (const auto &p : shared) f(*p);
    f(own);
  }
  template <class F>
  void each_met(F &&f) const {
    each_piece([&](const Piece &p) {
      for (const Met &m : p.met) f(m);
    });
  }
  template <class F>
  void each_use(F &&f) const {
    each_piece([&](const Piece &p) {
      for (const auto &u : p.uses) f(u);
    });
  }
  void list_wires() { wires.list(*this); }
};

namespace {

std::atomic<long> grown_records_taken{0}, grown_walks_taken{0};

using FaceRecord = TopoView::FaceRecord;
using Piece = FaceRecord::Piece;
using Senses = std::vector<std::pair<const void *, int>>;  // per edge: bit 1 forward, bit 2 reversed

// Adds an edge met in a face, then its vertices.
void record_edge(const TopoDS_Shape &e, Piece &r) {
  const size_t at = r.met.size();
  r.met.push_back({e, true, false, 0});
  for (TopoDS_Iterator v(e); v.More(); v.Next()) {
    if (v.Value().ShapeType() != TopAbs_VERTEX) return;  // caller checks and walks instead
    r.met.push_back({v.Value(), false, true, 0});
    ++r.met[at].vertices;
  }
}

// Each distinct edge of the piece's wires, and whether it is the face's seam. Faces with few edge
// uses look their edges up by a scan. False when an edge is degenerate or a seam.
// `senses` is scratch, kept by the caller from face to face.
bool find_uses(const TopoDS_Face &f, Piece &r, Senses &senses) {
  constexpr size_t kScanned = 32;
  const size_t n = r.edges.size();
  senses.clear();
  FlatMap<const void *, size_t> sense_at;  // used by large faces only, one past the place
  auto sense_of = [&](const void *k) -> int & {
    if (n < kScanned) {
      for (auto &p : senses)
        if (p.first == k) return p.second;
    } else {
      size_t &at = sense_at.get(k);
      if (at) return senses[at - 1].second;
      at = senses.size() + 1;
    }
    senses.emplace_back(k, 0);
    return senses.back().second;
  };
  bool plain = true;
  for (const TopoDS_Edge &e : r.edges) {
    const TopAbs_Orientation o = e.Orientation();
    sense_of(key(e)) |= o == TopAbs_FORWARD ? 1 : o == TopAbs_REVERSED ? 2 : 0;
    if (BRep_Tool::Degenerated(e)) plain = false;
  }
  r.uses.reserve(senses.size());
  for (const auto &[k, sense] : senses) r.uses.emplace_back(k, false);
  for (const TopoDS_Edge &e : r.edges) {
    int &sense = sense_of(key(e));
    if (sense != 3) continue;
    sense = 0;  // asked once per face
    if (!BRep_Tool::IsClosed(e, f)) continue;
    plain = false;
    for (auto &u : r.uses)
      if (u.first == key(e)) u.second = true;
  }
  return plain;
}

// Adds a wire of the face with its edges and their vertices; false when the wire holds anything
// but edges, or an edge anything but vertices.
bool record_wire(const TopoDS_Shape &w, Piece &r) {
  r.wires.push_back({TopoDS::Wire(w), static_cast<uint32_t>(r.edges.size()), static_cast<uint32_t>(r.edges.size())});
  for (TopoDS_Iterator e(w); e.More(); e.Next()) {
    if (e.Value().ShapeType() != TopAbs_EDGE) return false;
    r.edges.push_back(TopoDS::Edge(e.Value()));
    r.wires.back().end = static_cast<uint32_t>(r.edges.size());
    const size_t at = r.met.size();
    record_edge(e.Value(), r);
    if (r.met.size() - at != 1 + static_cast<size_t>(r.met[at].vertices)) return false;
  }
  return true;
}

// Completes a record of one piece, its own.
std::shared_ptr<FaceRecord> record_of(const TopoDS_Face &f, std::shared_ptr<FaceRecord> r, bool wires_only,
                                      Senses &senses) {
  r->plain = find_uses(f, r->own, senses);
  r->wires_only = wires_only;
  r->list_wires();
  return r;
}

// The face's record, or null when it holds something other than wires of edges, edges and
// vertices (it is then walked as any other shape).
std::shared_ptr<FaceRecord> record_face(const TopoDS_Face &f, Senses &senses) {
  auto r = std::make_shared<FaceRecord>();
  Piece *p = &r->own;
  bool wires_only = true;
  p->wires.reserve(f.NbChildren());
  // An edge is met with its two vertices, mostly: the lists are sized once.
  size_t n_edges = 0;
  for (TopoDS_Iterator it(f); it.More(); it.Next()) n_edges += static_cast<size_t>(it.Value().NbChildren());
  p->edges.reserve(n_edges);
  p->met.reserve(f.NbChildren() + 3 * n_edges);
  for (TopoDS_Iterator it(f); it.More(); it.Next()) {
    const TopoDS_Shape &c = it.Value();
    const size_t before = p->met.size();
    switch (c.ShapeType()) {
      case TopAbs_WIRE:
        if (!record_wire(c, *p)) return nullptr;
        break;
      case TopAbs_EDGE:
        wires_only = false;
        record_edge(c, *p);
        if (p->met.size() - before != 1 + static_cast<size_t>(p->met[before].vertices)) return nullptr;
        break;
      case TopAbs_VERTEX:
        wires_only = false;
        p->met.push_back({c, false, false, 0});
        break;
      default:
        return nullptr;
    }
  }
  return record_of(f, std::move(r), wires_only, senses);
}

// Pieces shared by grown faces are merged while the last is at least as large as the one before
// (by wires), so that a face of n wires has about log n pieces and each wire is copied about log n
// times over all the cuts that grew it. The merged piece is the record's own.
void merge_pieces(FaceRecord &r) {
  while (!r.shared.empty() && r.shared.back()->wires.size() <= r.own.wires.size()) {
    Piece merged;
    const Piece &before = *r.shared.back();
    const Piece &last = r.own;
    merged.wires.reserve(before.wires.size() + last.wires.size());
    merged.edges.reserve(before.edges.size() + last.edges.size());
    merged.met.reserve(before.met.size() + last.met.size());
    merged.uses.reserve(before.uses.size() + last.uses.size());
    for (const Piece *p : {&before, &last}) {
      const auto shift = static_cast<uint32_t>(merged.edges.size());
      for (const StoredWire &w : p->wires) merged.wires.push_back({w.wire, w.begin + shift, w.end + shift});
      merged.edges.insert(merged.edges.end(), p->edges.begin(), p->edges.end());
      merged.met.insert(merged.met.end(), p->met.begin(), p->met.end());
      merged.uses.insert(merged.uses.end(), p->uses.begin(), p->uses.end());
    }
    r.own = std::move(merged);
    r.shared.pop_back();
  }
}

// The record of a face that holds the wires of an earlier face (`old`, on the same surface in the
// same place, held by the view `h`), in the same order, and then more wires of new edges only: a
// cut that adds a hole to a face with many. What the old wires hold is the old record's; only the
// new wires are read. Null when the face is not such a face.
std::shared_ptr<FaceRecord> grown_record(const TopoDS_Face &f, const std::vector<TopoDS_Shape> &children,
                                         const std::shared_ptr<const FaceRecord> &old_record, const TopoView &h,
                                         Senses &senses) {
  const FaceRecord &old = *old_record;
  const size_t n_old = old.wires.size();
  if (!old.wires_only || n_old == 0 || n_old > children.size()) return nullptr;
  for (size_t k = 0; k < n_old; ++k)
    if (!children[k].IsEqual(old.wires[k].wire)) return nullptr;
  auto r = std::make_shared<FaceRecord>();
  Piece *grown = &r->own;
  grown->wires.reserve(children.size() - n_old);
  for (size_t k = n_old; k < children.size(); ++k)
    if (children[k].ShapeType() != TopAbs_WIRE || !record_wire(children[k], *grown)) return nullptr;
  const bool plain = find_uses(f, *grown, senses);
  // New edges only: an old edge used again would change what the face's uses of it say. Every
  // edge of a plain face is an edge of the view holding it, so that view's index tells.
  if (old.plain) {
    for (const auto &u : grown->uses)
      if (h.edge_of.find(u.first)) return nullptr;
  } else {
    FlatSet<const void *> old_edges;
    old.each_use([&](const auto &o) { old_edges.insert(o.first); });
    for (const auto &u : grown->uses)
      if (old_edges.count(u.first)) return nullptr;
  }
  r->plain = old.plain && plain;
  // The old record's own piece is shared through the old record, which it keeps.
  r->shared.reserve(old.shared.size() + 1);
  r->shared = old.shared;
  r->shared.emplace_back(old_record, &old.own);
  merge_pieces(*r);
  r->list_wires();
  return r;
}

// The faces of the hint views. A boolean has a hint view per tool, and every face of its result
// is looked up in them: past a few views, their faces are put in one table first.
class HintFaces {
 public:
  explicit HintFaces(const std::vector<const TopoView *> &hints) : hints_(hints) {
    if (hints.size() <= kScanned) return;
    for (const TopoView *h : hints)
      if (h)
        for (size_t i = 0; i < h->face_shapes.size(); ++i)
          merged_.emplace(key(h->face_shapes[i]), std::make_pair(h, static_cast<int>(i)));
  }
  // The first hint view holding this very face (same sub-shape, placement and orientation), and
  // its index there; null when none does.
  std::pair<const TopoView *, int> find(const TopoDS_Shape &f) const {
    if (hints_.size() > kScanned) {
      const auto it = merged_.find(key(f));
      if (it == merged_.end()) return {nullptr, -1};
      if (it->second.first->face_shapes[it->second.second].IsEqual(f)) return it->second;
    }
    for (const TopoView *h : hints_) {
      const int hi = h ? h->find_face(f) : -1;
      if (hi >= 0 && h->face_shapes[hi].IsEqual(f)) return {h, hi};
    }
    return {nullptr, -1};
  }
  // The start and end of an open edge (forward) that a hint view holds with both ends: the same
  // sub-shapes as the edge's own, but found without walking it. False for any other edge: a
  // closed edge's ends are compared by place as well, which the view does not keep.
  bool ends(const TopoDS_Edge &e, TopoDS_Vertex *a, TopoDS_Vertex *b) const {
    if (hints_.size() > kScanned) return false;
    for (const TopoView *h : hints_) {
      const int hi = h ? h->find_edge(e) : -1;
      if (hi < 0) continue;
      const int *v = h->edges[hi].v;
      if (v[0] < 0 || v[1] < 0 || v[0] == v[1]) return false;
      *a = h->vertex_shapes[v[0]];
      *b = h->vertex_shapes[v[1]];
      return true;
    }
    return false;
  }
  // A face of a hint view that this face grew from (see grown_record), found through the first
  // edge of its first wire, and the face's record; {null, -1} when none. Only few views are
  // searched: a face new to all of them would look in every one.
  std::pair<const TopoView *, int> grown_from(const TopoDS_Face &f, const std::vector<TopoDS_Shape> &children,
                                             std::shared_ptr<TopoView::FaceRecord> *record, Senses &senses) const {
    if (hints_.size() > kScanned || children.empty() || children[0].ShapeType() != TopAbs_WIRE) return {nullptr, -1};
    TopoDS_Iterator first(children[0]);
    if (!first.More()) return {nullptr, -1};
    TopLoc_Location at;
    const Handle(Geom_Surface) &surface = BRep_Tool::Surface(f, at);
    for (const TopoView *h : hints_) {
      const int ei = h ? h->find_edge(first.Value()) : -1;
      if (ei < 0) continue;
      for (int fin : h->edges[ei].fins) {
        const int fi = h->fins[fin].face;
        if (static_cast<size_t>(fi) >= h->face_records.size() || !h->face_records[fi]) continue;
        TopLoc_Location old_at;
        if (BRep_Tool::Surface(h->face_shapes[fi], old_at) != surface || !(old_at == at)) continue;
        *record = grown_record(f, children, h->face_records[fi], *h, senses);
        if (*record) {
          grown_records_taken.fetch_add(1, std::memory_order_relaxed);
          return {h, fi};
        }
      }
    }
    return {nullptr, -1};
  }

 private:
  static constexpr size_t kScanned = 4;
  const std::vector<const TopoView *> &hints_;
  std::unordered_map<const void *, std::pair<const TopoView *, int>> merged_;
};

// What one pass over a shape meets, in the order Explorer meets it: faces (into the view),
// their wires, and edges and vertices each at its first meeting. One pass replaces an explorer
// per kind, each of which walks the whole shape again.
struct Gathered {
  std::vector<std::shared_ptr<const FaceRecord>> face_wires;  // per face of the view
  std::vector<char> own;  // per face: its record was made by this view, which may note its outer wire
  std::vector<std::pair<const TopoView *, int>> grown_from;   // per face: the hint face it grew from
  std::vector<std::pair<const TopoView *, int>> hinted;       // per face: the hint face it is
  std::vector<TopoDS_Edge> edges;
  std::vector<TopoDS_Vertex> vertices;
  std::vector<TopoDS_Vertex> loose;  // vertices met outside any edge, at their first such meeting
  FlatSet<const void *> seen, seen_loose;
  std::vector<TopoDS_Shape> children;  // scratch: of the face being gathered
  Senses senses;                       // scratch of find_uses
  // Whether a wire was met outside a face, or an edge outside a wire: only then can the shape
  // have wire edges, and only then are they looked for.
  bool wire_outside_face = false, edge_outside_wire = false;
  // Cells of a general body: solids beside free shells. A face first met in a closed free shell
  // (a void cell's) would take the cell's outward sense from it; it keeps the sense its source
  // body gave it instead, so a sheet's face does not turn round by closing a void.
  bool cells = false, in_solid = false, in_void_cell = false;
  const std::vector<TopoDS_Shape> *kept_senses = nullptr;  // faces in the sense their change keeps
  bool turned(const TopoDS_Shape &face) const {
    if (kept_senses)
      for (const TopoDS_Shape &f : *kept_senses)
        if (f.IsSame(face)) return f.Orientation() != face.Orientation();
    return false;
  }
};

void gather(const TopoDS_Shape &met, bool in_edge, TopoView &v, Gathered &g, const HintFaces &hints) {
  switch (met.ShapeType()) {
    case TopAbs_FACE: {
      // A face met again holds nothing not met already.
      if (!v.face_of.emplace(key(met), static_cast<int>(v.face_shapes.size()))) return;
      const TopoDS_Shape turned = g.in_void_cell ? met.Reversed() : TopoDS_Shape();
      const TopoDS_Shape &s = g.in_void_cell && (hints.find(turned).first || g.turned(met)) ? turned : met;
      v.face_shapes.push_back(TopoDS::Face(s));
      const auto [h, hi] = hints.find(s);
      g.hinted.emplace_back(h, hi);
      std::shared_ptr<const FaceRecord> r =
          h && static_cast<size_t>(hi) < h->face_records.size() ? h->face_records[hi] : nullptr;
      std::pair<const TopoView *, int> grown{nullptr, -1};
      bool own = false;
      if (!r) {
        std::vector<TopoDS_Shape> &children = g.children;
        children.clear();
        for (TopoDS_Iterator it(s); it.More(); it.Next()) children.push_back(it.Value());
        std::shared_ptr<FaceRecord> made;
        grown = hints.grown_from(TopoDS::Face(s), children, &made, g.senses);
        if (!made) made = record_face(TopoDS::Face(s), g.senses);
        own = made != nullptr;
        r = std::move(made);
      }
      g.grown_from.push_back(grown);
      g.own.push_back(own);
      if (!r) {
        // Not a face of wires, edges and vertices only: walked as it comes, without a record.
        auto made_here = std::make_shared<FaceRecord>();
        Piece *piece = &made_here->own;
        for (TopoDS_Iterator it(s); it.More(); it.Next()) {
          if (it.Value().ShapeType() != TopAbs_WIRE) {
            g.edge_outside_wire = true;
            gather(it.Value(), in_edge, v, g, hints);
            continue;
          }
          const auto at = static_cast<uint32_t>(piece->edges.size());
          piece->wires.push_back({TopoDS::Wire(it.Value()), at, at});
          for (TopoDS_Iterator e(it.Value()); e.More(); e.Next()) {
            piece->edges.push_back(TopoDS::Edge(e.Value()));
            piece->wires.back().end = static_cast<uint32_t>(piece->edges.size());
            gather(e.Value(), in_edge, v, g, hints);
          }
        }
        g.face_wires.push_back(record_of(TopoDS::Face(s), std::move(made_here), false, g.senses));
        v.face_records.push_back(nullptr);
        return;
      }
      if (!r->wires_only) g.edge_outside_wire = true;
      r->each_piece([&](const Piece &piece) {
        const std::vector<FaceRecord::Met> &met = piece.met;
        for (size_t k = 0; k < met.size(); ++k) {
          const FaceRecord::Met &m = met[k];
          if (m.edge) {
            if (!g.seen.insert(key(m.shape))) k += m.vertices;  // its vertices were met with it
            else g.edges.push_back(TopoDS::Edge(m.shape));
            continue;
          }
          if (!m.in_edge && !in_edge && g.seen_loose.insert(key(m.shape))) g.loose.push_back(TopoDS::Vertex(m.shape));
          if (g.seen.insert(key(m.shape))) g.vertices.push_back(TopoDS::Vertex(m.shape));
        }
      });
      g.face_wires.push_back(r);
      v.face_records.push_back(r);
      return;
    }
    case TopAbs_EDGE: {
      const TopoDS_Shape &s = met;
      if (!g.seen.insert(key(s))) return;
      g.edges.push_back(TopoDS::Edge(s));
      for (TopoDS_Iterator it(s); it.More(); it.Next()) gather(it.Value(), true, v, g, hints);
      return;
    }
    case TopAbs_VERTEX:
      if (!in_edge && g.seen_loose.insert(key(met))) g.loose.push_back(TopoDS::Vertex(met));
      if (g.seen.insert(key(met))) g.vertices.push_back(TopoDS::Vertex(met));
      return;
    default: {
      const TopoDS_Shape &s = met;
      if (s.ShapeType() == TopAbs_WIRE) g.wire_outside_face = true;
      const bool was_in_solid = g.in_solid, was_in_void = g.in_void_cell;
      if (s.ShapeType() == TopAbs_SOLID) g.in_solid = true;
      if (s.ShapeType() == TopAbs_SHELL && g.cells && !g.in_solid) g.in_void_cell = BRep_Tool::IsClosed(s);
      for (TopoDS_Iterator it(s); it.More(); it.Next()) {
        if (s.ShapeType() != TopAbs_WIRE && it.Value().ShapeType() == TopAbs_EDGE) g.edge_outside_wire = true;
        gather(it.Value(), in_edge, v, g, hints);
      }
      g.in_solid = was_in_solid;
      g.in_void_cell = was_in_void;
    }
  }
}

// Appends the walk record a hint view holds for this very face (same sub-shape, placement and
// orientation, so the same wires); false when no hint has it or its record does not fit.
bool copy_hinted_walk(std::pair<const TopoView *, int> hinted, const StoredWires &wires, std::vector<int> *walks) {
  const auto [h, hi] = hinted;
  if (!h) return false;
  const int *begin = h->walks.data() + h->walk_begin[hi];
  const int *end = h->walks.data() + h->walk_begin[hi + 1];
  const int *p = begin;
  if (p >= end || *p++ != static_cast<int>(wires.size())) return false;
  for (size_t wi = 0; wi < wires.size(); ++wi) {
    const int n = static_cast<int>(wires[wi].edges.size());
    if (end - p < 2 + n || p[0] != n) return false;
    for (int k = 0; k < n; ++k)
      if (p[2 + k] < 0 || p[2 + k] >= n) return false;
    p += 2 + n;
  }
  walks->insert(walks->end(), begin, end);
  return true;
}

// Signed volume enclosed by a closed sheet shell (positive when its faces point outwards); 0 for
// an open shell.
double enclosed_volume(const TopoDS_Shape &shell) {
  if (!BRep_Tool::IsClosed(shell)) return 0;
  GProp_GProps props;
  BRepGProp::VolumeProperties(shell, props);
  const double volume = props.Mass();
  return std::abs(volume) > Precision::Confusion() ? volume : 0;
}

// Whether the shape holds solids and free shells side by side, as a body of cells does.
bool holds_cells(const TopoDS_Shape &shape) {
  if (shape.ShapeType() != TopAbs_COMPOUND) return false;
  bool solid = false, shell = false;
  for (TopoDS_Iterator it(shape); it.More(); it.Next()) {
    solid = solid || it.Value().ShapeType() == TopAbs_SOLID;
    shell = shell || it.Value().ShapeType() == TopAbs_SHELL;
  }
  return solid && shell;
}

// One view being built: each step reads what the earlier ones made and adds one kind of part.
class ViewBuilder {
 public:
  ViewBuilder(const TopoDS_Shape &shape, const std::vector<const TopoView *> &hints, const TopoView *like,
              const std::vector<TopoDS_Shape> *senses)
      : shape_(shape), hints_(hints) {
    if (like) reserve_like(*like);
    g_.kept_senses = senses;
  }

  TopoView build() {
    v_.regions.push_back(TopoView::Region{});
    if (shape_.IsNull()) {
      v_.body_type = QZ_BODY_type_empty_c;
      return std::move(v_);
    }
    if (shape_.ShapeType() == TopAbs_EDGE) g_.edge_outside_wire = true;
    g_.cells = holds_cells(shape_);
    gather(shape_, false, v_, g_, hints_);
    v_.faces.resize(v_.face_shapes.size());
    pick_edges();
    pick_vertices();
    link_edge_ends();
    make_loops();
    make_vertex_loops();
    list_fins_and_loops();
    make_solid_shells();
    make_sheet_shells();
    make_wire_shells();
    make_acorn_shells();
    v_.body_type = body_type();
    return std::move(v_);
  }

 private:
  // Seams (a seam of every face that uses them) and degenerate edges are not the kernel's. Two
  // pcurves on one surface do not make a seam: two faces on the same periodic surface may meet
  // along the seam line, and that edge stays between them.
  struct Use {
    int faces = 0, seam_in = 0;  // faces holding the edge; of them, faces where it is a seam
  };
  void pick_edges() {
    FlatMap<const void *, Use> use;
    use.reserve(g_.edges.size());
    v_.edge_of.reserve(g_.edges.size());
    v_.vertex_of.reserve(g_.vertices.size());
    for (size_t fi = 0; fi < v_.face_shapes.size(); ++fi) count_face_uses(fi, use);
    for (const TopoDS_Edge &e : g_.edges) {
      const Use *u = use.find(key(e));
      const bool in_faces = u && u->faces > 0;
      if (BRep_Tool::Degenerated(e) || (in_faces && u->seam_in == u->faces)) continue;
      if (!in_faces) faceless_.insert(key(e));
      v_.edge_of.emplace(key(e), static_cast<int>(v_.edge_shapes.size()));
      v_.edge_shapes.push_back(TopoDS::Edge(e.Oriented(TopAbs_FORWARD)));
    }
    v_.edges.resize(v_.edge_shapes.size());
  }
  // Counts face fi once for each edge it holds, and once more where that edge is its seam.
  void count_face_uses(size_t fi, FlatMap<const void *, Use> &use) {
    g_.face_wires[fi]->each_use([&](const std::pair<const void *, bool> &k_seam) {
      Use &u = use.get(k_seam.first);
      ++u.faces;
      if (k_seam.second) ++u.seam_in;
    });
  }

  int add_vertex(const TopoDS_Vertex &x) {
    const int vi = static_cast<int>(v_.vertex_shapes.size());
    v_.vertex_of.emplace(key(x), vi);
    v_.vertex_shapes.push_back(x);
    return vi;
  }
  // A vertex is the kernel's when an open edge ends at it or a wire edge holds it; a closed
  // edge on its own is a ring. Vertices held directly by a face lie inside it (each becomes an
  // isolated-vertex loop); loose ones outside any edge or face are acorns.
  void pick_vertices() {
    FlatSet<const void *> seen_vertex;
    ends_.resize(v_.edge_shapes.size());
    for (size_t i = 0; i < v_.edge_shapes.size(); ++i) {
      TopoDS_Vertex &a = ends_[i].first, &b = ends_[i].second;
      if (!hints_.ends(v_.edge_shapes[i], &a, &b)) TopExp::Vertices(v_.edge_shapes[i], a, b);
      if (a.IsNull() || b.IsNull()) continue;
      if (!a.IsSame(b) || faceless_.count(key(v_.edge_shapes[i]))) {
        seen_vertex.insert(key(a));
        seen_vertex.insert(key(b));
      }
    }
    for (const TopoDS_Vertex &x : g_.vertices)
      if (seen_vertex.count(key(x))) add_vertex(x);
    for (size_t fi = 0; fi < v_.face_shapes.size(); ++fi) {
      const auto add_point = [&](const TopoDS_Shape &x) {
        if (!v_.vertex_of.count(key(x))) face_points_.emplace_back(static_cast<int>(fi), add_vertex(TopoDS::Vertex(x)));
      };
      if (const TopoView::FaceRecord *r = v_.face_records[fi].get()) {
        if (!r->wires_only)  // a face of wires only holds no vertex of its own
          r->each_met([&](const FaceRecord::Met &m) {
            if (!m.edge && !m.in_edge) add_point(m.shape);
          });
        continue;
      }
      for (TopoDS_Iterator it(v_.face_shapes[fi]); it.More(); it.Next())
        if (it.Value().ShapeType() == TopAbs_VERTEX) add_point(it.Value());
    }
    for (const TopoDS_Vertex &x : g_.loose)
      if (!v_.vertex_of.count(key(x))) acorns_.push_back(add_vertex(x));
    v_.vertices.resize(v_.vertex_shapes.size());
  }

  // Small lists per entity are sized before they are filled: growing them one by one made most
  // of a view's allocations, and a body's view is rebuilt at every change.
  void reserve_like(const TopoView &like) {
    v_.face_shapes.reserve(like.face_shapes.size());
    v_.face_records.reserve(like.face_shapes.size());
    v_.face_of.reserve(like.face_shapes.size());
    g_.face_wires.reserve(like.face_shapes.size());
    g_.grown_from.reserve(like.face_shapes.size());
    g_.hinted.reserve(like.face_shapes.size());
    g_.edges.reserve(like.edge_shapes.size());
    g_.vertices.reserve(like.vertex_shapes.size());
    v_.edge_shapes.reserve(like.edge_shapes.size());
    v_.vertex_shapes.reserve(like.vertex_shapes.size());
    v_.shells.reserve(like.shells.size());
    v_.regions.reserve(like.regions.size());
    g_.seen.reserve(like.edge_shapes.size() + like.vertex_shapes.size());
    v_.walks.reserve(like.walks.size());
    v_.loops.reserve(like.loops.size());
    v_.fins.reserve(like.fins.size());
  }

  void link_edge_ends() {
    std::vector<int> &n_edges = idx_;  // per vertex: the edges it will list
    n_edges.assign(v_.vertex_shapes.size(), 0);
    const auto each_end = [&](auto &&f) {
      for (size_t i = 0; i < v_.edge_shapes.size(); ++i) {
        const TopoView::Edge &e = v_.edges[i];
        for (int k = 0; k < 2; ++k) {
          if (e.v[k] < 0) continue;
          if (k == 1 && e.v[1] == e.v[0]) continue;  // a closed edge is listed once at its vertex
          f(static_cast<int>(i), k);
        }
      }
    };
    for (size_t i = 0; i < v_.edge_shapes.size(); ++i) {
      const auto &[a, b] = ends_[i];
      TopoView::Edge &e = v_.edges[i];
      if (!a.IsNull()) e.v[0] = v_.find_vertex(a);
      if (!b.IsNull()) e.v[1] = v_.find_vertex(b);
    }
    each_end([&](int i, int k) { ++n_edges[v_.edges[i].v[k]]; });
    for (size_t x = 0; x < v_.vertices.size(); ++x) {
      v_.vertices[x].edges.reserve(n_edges[x]);
      v_.vertices[x].starts.reserve(n_edges[x]);
    }
    each_end([&](int i, int k) {
      TopoView::Vertex &x = v_.vertices[v_.edges[i].v[k]];
      x.edges.push_back(i);
      x.starts.push_back(k == 0);
    });
  }

  // Each edge's fins and each face's loops, in the order made: counted first, then listed.
  void list_fins_and_loops() {
    std::vector<int> &n = idx_;
    n.assign(v_.edges.size(), 0);
    for (const TopoView::Fin &f : v_.fins) ++n[f.edge];
    for (size_t e = 0; e < v_.edges.size(); ++e) v_.edges[e].fins.reserve(n[e]);
    for (size_t f = 0; f < v_.fins.size(); ++f) v_.edges[v_.fins[f].edge].fins.push_back(static_cast<int>(f));
    n.assign(v_.faces.size(), 0);
    for (const TopoView::Loop &l : v_.loops) ++n[l.face];
    for (size_t f = 0; f < v_.faces.size(); ++f) v_.faces[f].loops.reserve(n[f]);
    for (size_t l = 0; l < v_.loops.size(); ++l) v_.faces[v_.loops[l].face].loops.push_back(static_cast<int>(l));
  }

  // Loops and fins: each wire's edge cycle is cut at its hidden edges; the pieces between two
  // seams run round the period and are winding loops. Walks are the costly part: a face a hint
  // view already walked is not walked again. Each face's record: its wire count, then per wire
  // the edge count, whether it is outer, and the walk.
  void make_loops() {
    v_.walk_begin.reserve(v_.face_shapes.size() + 1);
    for (size_t fi = 0; fi < v_.face_shapes.size(); ++fi) {
      const StoredWires &stored = g_.face_wires[fi]->wires;
      v_.walk_begin.push_back(static_cast<int>(v_.walks.size()));
      if (!copy_hinted_walk(g_.hinted[fi], stored, &v_.walks) && !grown_walks(fi)) record_walks(fi);
      size_t at = static_cast<size_t>(v_.walk_begin.back()) + 1;
      for (size_t wi = 0; wi < stored.size(); ++wi) {
        const int n_walk = v_.walks[at];
        const bool is_outer = v_.walks[at + 1] != 0;
        make_wire_loops(static_cast<int>(fi), stored[wi].edges, &v_.walks[at + 2], n_walk, is_outer);
        at += 2 + n_walk;
      }
    }
    v_.walk_begin.push_back(static_cast<int>(v_.walks.size()));
  }
  void record_walks(size_t fi) { record_walks_from(fi, 0, nullptr, nullptr); }
  // The wire of face fi the boxes of its wires name outer (null when they name none), and its
  // place among them when that is known. The boxes are compared in the face's order, each with the
  // one named so far: of a face grown by the wires from `from` on from a face whose boxes named
  // one (`old`), that one and the new wires are compared alone.
  TopoDS_Shape outer_by_boxes_of(size_t fi, size_t from, const FaceRecord *old, int *at) {
    const TopoDS_Face &f = v_.face_shapes[fi];
    const StoredWires &stored = g_.face_wires[fi]->wires;
    *at = -1;
    // A lone wire is the outer one (BRepTools::OuterWire compares the wires' boxes only when there
    // are more); a face grown from it compares its box with the new ones.
    if (stored.size() == 1) {
      *at = 0;
      return stored[0].wire;
    }
    const int o = old ? old->boxed_outer : -1;
    if (o < 0 || static_cast<size_t>(o) >= from || general_paths_only()) {
      const TopoDS_Shape outer = outer_by_boxes(f);
      if (!outer.IsNull()) *at = only_wire_like(stored, 0, outer);
      return outer;
    }
    // A stored wire is placed and turned with the face.
    std::vector<TopoDS_Shape> named{held_as(f, stored[o].wire)};
    named.reserve(1 + stored.size() - from);
    for (size_t wi = from; wi < stored.size(); ++wi) named.push_back(held_as(f, stored[wi].wire));
    const TopoDS_Shape outer = outer_by_boxes(face_with(f, named));
    if (outer.IsNull()) return outer;
    *at = outer.TShape() == stored[o].wire.TShape() ? o : only_wire_like(stored, from, outer);
    return outer;
  }
  // The one wire from `from` on with the shape's TShape; -1 when none or more.
  static int only_wire_like(const StoredWires &stored, size_t from, const TopoDS_Shape &w) {
    int at = -1;
    for (size_t wi = from; wi < stored.size(); ++wi) {
      if (stored[wi].wire.TShape() != w.TShape()) continue;
      if (at >= 0) return -1;
      at = static_cast<int>(wi);
    }
    return at;
  }
  // The walks of face fi's wires, those before `from` copied from `old` (a record of the same
  // wires, laid out as in walks, of the face recorded by `old_record`) with their outer flags set
  // afresh.
  void record_walks_from(size_t fi, size_t from, const int *old, const FaceRecord *old_record) {
    const TopoDS_Face &f = v_.face_shapes[fi];
    const StoredWires &stored = g_.face_wires[fi]->wires;
    int outer_at = -1;
    TopoDS_Shape outer = outer_by_boxes_of(fi, from, old_record, &outer_at);
    if (outer.IsNull()) outer = BRepTools::OuterWire(f);
    if (g_.own[fi]) g_.face_wires[fi]->boxed_outer = outer_at;
    v_.walks.push_back(static_cast<int>(stored.size()));
    for (size_t wi = 0; wi < stored.size(); ++wi) {
      const auto [w, edges] = stored[wi];
      const int is_outer = !outer.IsNull() && w.TShape() == outer.TShape() ? 1 : 0;
      if (wi < from) {
        const int n = old[0];
        v_.walks.push_back(n);
        v_.walks.push_back(is_outer);
        v_.walks.insert(v_.walks.end(), old + 2, old + 2 + n);
        old += 2 + n;
        continue;
      }
      walk_positions(edges, w, f, walk_scratch_);
      const std::vector<int> &order = walk_scratch_.order;
      v_.walks.push_back(static_cast<int>(order.size()));
      v_.walks.push_back(is_outer);
      v_.walks.insert(v_.walks.end(), order.begin(), order.end());
    }
  }
  // A face grown from a hint face by more wires takes that face's walks of the wires they share.
  // Taken on planes only, where the walk of a wire does not depend on the face's other wires;
  // other surfaces fall back to walking.
  bool grown_walks(size_t fi) {
    const auto [h, hi] = g_.grown_from[fi];
    if (!h || static_cast<size_t>(hi) + 1 >= h->walk_begin.size()) return false;
    if (BRepAdaptor_Surface(v_.face_shapes[fi], Standard_False).GetType() != GeomAbs_Plane) return false;
    const StoredWires &stored = g_.face_wires[fi]->wires;
    const int *p = h->walks.data() + h->walk_begin[hi];
    const int *end = h->walks.data() + h->walk_begin[hi + 1];
    if (p >= end) return false;
    const size_t n_old = static_cast<size_t>(*p++);
    if (n_old > stored.size()) return false;
    const int *old = p;
    for (size_t wi = 0; wi < n_old; ++wi) {
      const int n = static_cast<int>(stored[wi].edges.size());
      if (end - p < 2 + n || p[0] != n) return false;
      for (int k = 0; k < n; ++k)
        if (p[2 + k] < 0 || p[2 + k] >= n) return false;
      p += 2 + n;
    }
    record_walks_from(fi, n_old, old, h->face_records[hi].get());
    grown_walks_taken.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  // The loops of one wire of face fi: its edges (stored order) taken at the walk's positions.
  void make_wire_loops(int fi, std::span<const TopoDS_Edge> stored, const int *walk, int n_walk, bool is_outer) {
    idx_.resize(n_walk);
    int first_hidden = -1;
    bool seam = false;
    for (int k = 0; k < n_walk; ++k) {
      const TopoDS_Edge &e = stored[walk[k]];
      idx_[k] = v_.find_edge(e);
      if (idx_[k] >= 0) continue;
      if (first_hidden < 0) first_hidden = k;
      if (!BRep_Tool::Degenerated(e)) seam = true;
    }
    const int type = seam ? QZ_LOOP_type_winding_c : (is_outer ? QZ_LOOP_type_outer_c : QZ_LOOP_type_inner_c);
    // The runs of visible edges between hidden ones, each starting after one; all of them when
    // none is hidden.
    int start = first_hidden < 0 ? 0 : first_hidden + 1;
    const int end = first_hidden < 0 ? n_walk : first_hidden + 1 + n_walk;
    while (start < end) {
      int stop = start;
      while (stop < end && idx_[stop % n_walk] >= 0) ++stop;
      if (stop > start) add_loop(fi, type, stored, walk, n_walk, start, stop);
      start = stop + 1;
    }
  }
  // A loop of face fi of the walk's edges from start to stop (positions modulo the walk).
  void add_loop(int fi, int type, std::span<const TopoDS_Edge> stored, const int *walk, int n_walk, int start,
                int stop) {
    const int li = static_cast<int>(v_.loops.size());
    TopoView::Loop loop;
    loop.face = fi;
    loop.type = type;
    loop.fins.reserve(stop - start);
    for (int j = start; j < stop; ++j) {
      const int k = j % n_walk;
      TopoView::Fin fin;
      fin.loop = li;
      fin.face = fi;
      fin.edge = idx_[k];
      fin.positive = stored[walk[k]].Orientation() != TopAbs_REVERSED;
      const int ni = static_cast<int>(v_.fins.size());
      loop.fins.push_back(ni);
      v_.fins.push_back(fin);
    }
    const size_t n = loop.fins.size();
    for (size_t k = 0; k < n; ++k) {
      v_.fins[loop.fins[k]].next = loop.fins[(k + 1) % n];
      v_.fins[loop.fins[k]].prev = loop.fins[(k + n - 1) % n];
    }
    v_.loops.push_back(std::move(loop));
  }

  void make_vertex_loops() {
    for (auto [fi, vi] : face_points_) {
      TopoView::Loop loop;
      loop.face = fi;
      loop.type = QZ_LOOP_type_vertex_c;
      loop.vertex = vi;
      v_.vertices[vi].loop = static_cast<int>(v_.loops.size());
      v_.loops.push_back(std::move(loop));
    }
  }

  int new_shell(int region, bool inside) {
    v_.shells.push_back(TopoView::Shell{});
    v_.shells.back().region = region;
    v_.shells.back().inside = inside;
    v_.regions[region].shells.push_back(static_cast<int>(v_.shells.size()) - 1);
    return static_cast<int>(v_.shells.size()) - 1;
  }
  // Face fi between shells out and in; outward: its normal points away from in's region.
  void bound_face(int fi, int out, int in, bool outward) {
    v_.shells[out].faces.push_back(fi);
    v_.shells[out].orients.push_back(!outward);
    v_.shells[in].faces.push_back(fi);
    v_.shells[in].orients.push_back(outward);
    v_.faces[fi].front_shell = outward ? out : in;
    v_.faces[fi].back_shell = outward ? in : out;
  }
  // Each solid is a solid region; each of its shells is two shells, inside and outside.
  void make_solid_shells() {
    for (Explorer ex(shape_, TopAbs_SOLID); ex.More(); ex.Next()) {
      ++n_solids_;
      v_.regions.push_back(TopoView::Region{true, {}});
      int r = static_cast<int>(v_.regions.size()) - 1;
      for (TopoDS_Iterator it(ex.Current()); it.More(); it.Next()) {
        if (it.Value().ShapeType() != TopAbs_SHELL) continue;
        int in = new_shell(r, true);
        int out = new_shell(0, false);
        for (int sh : {in, out}) {  // a shell holds its faces directly, mostly
          v_.shells[sh].faces.reserve(it.Value().NbChildren());
          v_.shells[sh].orients.reserve(it.Value().NbChildren());
        }
        for (Explorer fe(it.Value(), TopAbs_FACE); fe.More(); fe.Next()) {
          int fi = v_.find_face(fe.Current());
          if (fi < 0) continue;
          if (v_.faces[fi].front_shell >= 0) share_face(fi, in, fe.Current().Orientation() == v_.face_shapes[fi].Orientation());
          else bound_face(fi, out, in, fe.Current().Orientation() == v_.face_shapes[fi].Orientation());
        }
      }
    }
    if (n_shared_faces_) drop_empty_shells();
  }
  // A face of an earlier solid that this one holds too (cells of a general body meeting on it):
  // the earlier solid's outside shell gives it up to this solid's inside shell. outward: the
  // face's normal points away from this solid.
  void share_face(int fi, int in, bool outward) {
    TopoView::Face &f = v_.faces[fi];
    const bool front_was_outside = v_.shells[f.front_shell].region == 0;
    TopoView::Shell &old = v_.shells[front_was_outside ? f.front_shell : f.back_shell];
    for (size_t k = 0; k < old.faces.size(); ++k)
      if (old.faces[k] == fi) {
        old.faces.erase(old.faces.begin() + static_cast<long>(k));
        old.orients.erase(old.orients.begin() + static_cast<long>(k));
        break;
      }
    v_.shells[in].faces.push_back(fi);
    v_.shells[in].orients.push_back(outward);
    (front_was_outside ? f.front_shell : f.back_shell) = in;
    ++n_shared_faces_;
  }
  // Outside shells left with no face (a cell wholly among other cells) go.
  void drop_empty_shells() {
    std::vector<int> now(v_.shells.size(), -1);
    std::vector<TopoView::Shell> kept;
    for (size_t i = 0; i < v_.shells.size(); ++i) {
      TopoView::Shell &sh = v_.shells[i];
      if (sh.faces.empty() && sh.edges.empty() && sh.vertices.empty() && !sh.inside) continue;
      now[i] = static_cast<int>(kept.size());
      kept.push_back(std::move(sh));
    }
    v_.shells = std::move(kept);
    for (TopoView::Region &r : v_.regions) {
      std::vector<int> shells;
      for (int sh : r.shells)
        if (now[sh] >= 0) shells.push_back(now[sh]);
      r.shells = std::move(shells);
    }
    for (TopoView::Face &f : v_.faces) {
      if (f.front_shell >= 0) f.front_shell = now[f.front_shell];
      if (f.back_shell >= 0) f.back_shell = now[f.back_shell];
    }
  }
  void add_sheet_faces(const TopoDS_Shape &holder, int sh) {
    for (Explorer fe(holder, TopAbs_FACE); fe.More(); fe.Next()) {
      int fi = v_.find_face(fe.Current());
      if (fi < 0 || v_.faces[fi].front_shell >= 0) continue;
      ++n_free_faces_;
      v_.shells[sh].faces.push_back(fi);
      v_.shells[sh].orients.push_back(true);
      v_.faces[fi].front_shell = v_.faces[fi].back_shell = sh;
    }
  }
  // Shells outside solids, and faces outside shells, are sheets.
  void make_sheet_shells() {
    for (Explorer ex(shape_, TopAbs_SHELL, TopAbs_SOLID); ex.More(); ex.Next()) {
      const double volume = enclosed_volume(ex.Current());
      if (volume == 0) {
        add_sheet_faces(ex.Current(), new_shell(0, false));
        continue;
      }
      // A closed sheet encloses a void region of its own, so that the region can be made solid.
      // Among cells of a general body it may close on faces of a solid cell: the solid's
      // outside gives such a face up to the void cell.
      v_.regions.push_back(TopoView::Region{false, {}});
      const int out = new_shell(0, false), in = new_shell(static_cast<int>(v_.regions.size()) - 1, true);
      const bool outward = volume > 0;  // face normals point away from the enclosed region
      for (Explorer fe(ex.Current(), TopAbs_FACE); fe.More(); fe.Next()) {
        int fi = v_.find_face(fe.Current());
        if (fi < 0) continue;
        if (v_.faces[fi].front_shell >= 0) {
          const TopoView::Face &f = v_.faces[fi];
          if (v_.shells[f.front_shell].region == 0 || v_.shells[f.back_shell].region == 0) {
            share_face(fi, in, outward == (fe.Current().Orientation() == v_.face_shapes[fi].Orientation()));
            ++n_void_shared_;
          }
          continue;
        }
        ++n_free_faces_;
        bound_face(fi, out, in, outward == (fe.Current().Orientation() == v_.face_shapes[fi].Orientation()));
      }
    }
    for (Explorer ex(shape_, TopAbs_FACE, TopAbs_SHELL); ex.More(); ex.Next()) {
      int fi = v_.find_face(ex.Current());
      if (fi >= 0 && v_.faces[fi].front_shell < 0) add_sheet_faces(ex.Current(), new_shell(0, false));
    }
    if (n_void_shared_) drop_empty_shells();
  }
  void add_wire_edges(const TopoDS_Shape &holder, int sh) {
    for (Explorer ee(holder, TopAbs_EDGE); ee.More(); ee.Next()) {
      int ei = v_.find_edge(ee.Current());
      if (ei < 0 || v_.edges[ei].wire_shell >= 0) continue;
      v_.edges[ei].wire_shell = sh;
      v_.shells[sh].edges.push_back(ei);
    }
  }
  void make_wire_shells() {
    if (!g_.wire_outside_face && !g_.edge_outside_wire) return;
    for (Explorer ex(shape_, TopAbs_WIRE, TopAbs_FACE); ex.More(); ex.Next())
      add_wire_edges(ex.Current(), new_shell(0, false));
    for (Explorer ex(shape_, TopAbs_EDGE, TopAbs_WIRE); ex.More(); ex.Next()) {
      int ei = v_.find_edge(ex.Current());
      if (ei >= 0 && v_.edges[ei].wire_shell < 0 && v_.edges[ei].fins.empty())
        add_wire_edges(ex.Current(), new_shell(0, false));
    }
    for (const auto &e : v_.edges)
      if (e.wire_shell >= 0) ++n_wire_edges_;
  }
  void make_acorn_shells() {
    for (int vi : acorns_) {
      int sh = new_shell(0, false);
      v_.vertices[vi].acorn_shell = sh;
      v_.shells[sh].vertices.push_back(vi);
    }
  }

  int body_type() const {
    if (v_.face_shapes.empty()) {
      if (!v_.edge_shapes.empty()) return acorns_.empty() ? QZ_BODY_type_wire_c : QZ_BODY_type_general_c;
      if (v_.vertex_shapes.size() == 1) return QZ_BODY_type_minimum_c;
      return v_.vertex_shapes.empty() ? QZ_BODY_type_empty_c : QZ_BODY_type_general_c;
    }
    // Solids meeting on faces alone (a swept sheet of several faces) still make a solid body.
    if (n_wire_edges_ || !acorns_.empty() || (n_solids_ && (n_free_faces_ || n_void_shared_))) return QZ_BODY_type_general_c;
    return n_solids_ ? QZ_BODY_type_solid_c : QZ_BODY_type_sheet_c;
  }

  const TopoDS_Shape &shape_;
  const HintFaces hints_;
  TopoView v_;
  Gathered g_;
  FlatSet<const void *> faceless_;  // edges in no face
  std::vector<std::pair<TopoDS_Vertex, TopoDS_Vertex>> ends_;  // per edge: start, end
  std::vector<std::pair<int, int>> face_points_;  // face, vertex inside it
  std::vector<int> acorns_;
  // Scratch: of make_wire_loops, per walked edge its view index or -1 when hidden; of the
  // listings, counts per entity.
  std::vector<int> idx_;
  WalkScratch walk_scratch_;
  int n_solids_ = 0, n_free_faces_ = 0, n_wire_edges_ = 0, n_shared_faces_ = 0;
  int n_void_shared_ = 0;  // faces a closed sheet shares with a solid cell
};

}  // namespace

TopoView build_view(const TopoDS_Shape &shape, const std::vector<const TopoView *> &hints, const TopoView *like,
                    const std::vector<TopoDS_Shape> *senses) {
  return ViewBuilder(shape, hints, like, senses).build();
}

std::vector<bool> TopoView::outer_wires(int face) const {
  std::vector<bool> out;
  if (face < 0 || static_cast<size_t>(face) + 1 >= walk_begin.size()) return out;
  size_t at = static_cast<size_t>(walk_begin[face]);
  const int n_wires = walks[at++];
  for (int w = 0; w < n_wires; ++w) {
    out.push_back(walks[at + 1] != 0);
    at += 2 + static_cast<size_t>(walks[at]);
  }
  return out;
}

std::vector<int> TopoView::face_edges(int face) const {
  std::vector<int> out;
  size_t n = 0;
  for (int l : faces[face].loops) n += loops[l].fins.size();
  out.reserve(n);
  UniqueList<int> list(out);
  for (int l : faces[face].loops)
    for (int f : loops[l].fins) list.add(fins[f].edge);
  return out;
}

std::vector<int> TopoView::loop_vertices(int loop) const {
  if (loops[loop].vertex >= 0) return {loops[loop].vertex};
  std::vector<int> out;
  UniqueList<int> list(out);
  for (int f : loops[loop].fins) {
    const Edge &e = edges[fins[f].edge];
    int first = fins[f].positive ? e.v[0] : e.v[1];
    if (first >= 0) list.add(first);
  }
  return out;
}

std::vector<int> TopoView::face_vertices(int face) const {
  std::vector<int> out;
  UniqueList<int> list(out);
  for (int l : faces[face].loops)
    for (int x : loop_vertices(l)) list.add(x);
  return out;
}

std::vector<int> TopoView::edge_faces(int edge) const {
  std::vector<int> out;
  out.reserve(edges[edge].fins.size());
  UniqueList<int> list(out);
  for (int f : edges[edge].fins) list.add(fins[f].face);
  return out;
}

std::vector<int> TopoView::vertex_faces(int vertex) const {
  std::vector<int> out;
  UniqueList<int> list(out);
  if (vertices[vertex].loop >= 0) list.add(loops[vertices[vertex].loop].face);
  for (int e : vertices[vertex].edges)
    for (int f : edge_faces(e)) list.add(f);
  return out;
}

std::vector<int> TopoView::edge_shells(int edge) const {
  std::vector<int> out;
  if (edges[edge].wire_shell >= 0) out.push_back(edges[edge].wire_shell);
  UniqueList<int> list(out);
  for (int f : edge_faces(edge)) {
    list.add(faces[f].front_shell);
    list.add(faces[f].back_shell);
  }
  return out;
}

std::vector<int> TopoView::vertex_shells(int vertex) const {
  std::vector<int> out;
  if (vertices[vertex].acorn_shell >= 0) out.push_back(vertices[vertex].acorn_shell);
  UniqueList<int> list(out);
  if (vertices[vertex].loop >= 0) {
    const Face &f = faces[loops[vertices[vertex].loop].face];
    list.add(f.front_shell);
    list.add(f.back_shell);
  }
  for (int e : vertices[vertex].edges)
    for (int s : edge_shells(e)) list.add(s);
  return out;
}

GrownCounts grown_counts() {
  return {grown_records_taken.load(std::memory_order_relaxed), grown_walks_taken.load(std::memory_order_relaxed)};
}

}  // namespace qzk
