// A plane face split by one straight chord whose ends lie inside edges of its outer loop or on its
// vertices, built directly: the edges cut where the chord ends, the loop cut there into two runs
// each closed by the chord, the holes placed in the half that holds them, all as the splitter
// would leave them (its pieces, their order and senses, tolerances and history). The splitter
// reaches the same faces through a general intersection of the face with the tool, many times
// the work.
#include "boolean_split.h"
#include "check_plane_face.h"
#include "check_support.h"
#include "imprint_support.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <ElCLib.hxx>
#include <Geom_Line.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qzk {

namespace {

// A chord end this near an edge's line lies on it, this near a vertex on the vertex; one nearer a
// vertex than the doubt allows but not on it is left to the splitter.
constexpr double kOnLine = 1e-9;

// The piece from its start to x, or from x to its end.
PlanePiece part_of(const PlanePiece &p, const gp_XY &x, bool first) {
  PlanePiece q = p;
  (first ? q.b : q.a) = x;
  if (p.arc) {
    const double turn = p.sweep < 0 ? -1 : 1;
    double rel = std::fmod((std::atan2(x.Y() - p.c.Y(), x.X() - p.c.X()) - p.t0) * turn, 2 * M_PI);
    if (rel < 0) rel += 2 * M_PI;
    if (first) {
      q.sweep = rel * turn;
    } else {
      q.t0 = p.t0 + rel * turn;
      q.sweep = p.sweep - rel * turn;
    }
  }
  return q;
}

// Where a chord end lies: inside an edge's piece, clear of its ends, or on the vertex a piece
// starts at.
struct EndOnEdge {
  int piece = -1;
  int vertex = -1;  // the vertex's number among the loops', when the end lies on it
  double t = 0;     // the edge's own parameter there
};

// How near a chord end of tolerance `tol` lies to a vertex of tolerance `tv` when the splitter
// would join the two: their balls overlapping, or within the doubt.
double joined_within(double near, double tv, double tol) { return std::max(near, tv + tol + 1e-7); }

// The one edge of the loops the point (the end of tolerance `tol`) lies inside; false when it lies
// on none, on more than one, or near an end of one.
bool end_on_edge(const PlaneLoops &loops, const std::vector<TopoDS_Edge> &edges, const gp_Pnt &p, const gp_XY &x,
                 double tol, double near, EndOnEdge *out) {
  for (size_t k = 0; k < loops.pieces.size(); ++k) {
    const PlanePiece &pc = loops.pieces[k];
    if (x.X() < pc.lo[0] || x.X() > pc.hi[0] || x.Y() < pc.lo[1] || x.Y() > pc.hi[1]) continue;
    if ((x - pc.b).Modulus() <= joined_within(near, pc.tol_b, tol)) continue;  // the next piece starts there
    if ((x - pc.a).Modulus() <= joined_within(near, pc.tol_a, tol)) {
      // On the vertex itself, or too near it to tell.
      const gp_Pnt v = BRep_Tool::Pnt(TopExp::FirstVertex(edges[k], Standard_True));
      if (v.Distance(p) > kOnLine || out->piece >= 0) return false;
      out->piece = static_cast<int>(k);
      out->vertex = pc.va;
      continue;
    }
    const BRepAdaptor_Curve c(edges[k]);
    double t;
    if (c.GetType() == GeomAbs_Line) {
      const gp_Lin l = c.Line();
      if (l.Distance(p) > kOnLine) continue;
      t = ElCLib::Parameter(l, p);
    } else if (c.GetType() == GeomAbs_Circle) {
      const gp_Circ ci = c.Circle();
      if (std::abs(ci.Location().Distance(p) - ci.Radius()) > kOnLine ||
          std::abs(gp_Vec(ci.Location(), p).Dot(gp_Vec(ci.Axis().Direction()))) > kOnLine)
        continue;
      t = ElCLib::InPeriod(ElCLib::Parameter(ci, p), c.FirstParameter(), c.FirstParameter() + 2 * M_PI);
    } else {
      return false;
    }
    if (!on_piece(pc, x, -near)) continue;
    if (t <= c.FirstParameter() || t >= c.LastParameter()) return false;
    if (out->piece >= 0) return false;
    out->piece = static_cast<int>(k);
    out->t = t;
  }
  return out->piece >= 0;
}

// A vertex's parameter on a new edge, given to it only once the split is sure: the face's own
// vertices are shared with the model, which a refused split leaves as it was.
struct VertexOnEdge {
  TopoDS_Vertex v;
  double t;
  TopoDS_Edge e;
  double tol;
};

// The edge over [t0, t1] of its curve between the vertices, as the splitter cuts one; the vertices'
// parameters on it owed in `owed`.
TopoDS_Edge piece_of_edge(const TopoDS_Edge &e, const TopoDS_Vertex &v0, double t0, const TopoDS_Vertex &v1,
                          double t1, std::vector<VertexOnEdge> *owed) {
  BRep_Builder bb;
  TopoDS_Edge ne = TopoDS::Edge(e.Oriented(TopAbs_FORWARD).EmptyCopied());
  bb.Add(ne, v0.Oriented(TopAbs_FORWARD));
  bb.Add(ne, v1.Oriented(TopAbs_REVERSED));
  bb.Range(ne, t0, t1);
  owed->push_back({v0, t0, ne, BRep_Tool::Tolerance(v0)});
  owed->push_back({v1, t1, ne, BRep_Tool::Tolerance(v1)});
  return ne;
}

// An edge's vertices as the edge holds them, each in its sense along the edge.
std::vector<TopoDS_Shape> vertices_of(const TopoDS_Shape &e) {
  std::vector<TopoDS_Shape> out;
  for (TopoDS_Iterator it(e); it.More(); it.Next()) out.push_back(it.Value());
  return out;
}

const void *key(const TopoDS_Shape &s) { return s.TShape().get(); }

template <class T>
int index_of(const std::vector<T> &v, const T &x) {
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == x) return static_cast<int>(i);
  return -1;
}

// The place of a key among the keys, added (with an empty list beside it) when new.
template <class List>
int slot_of(std::vector<const void *> &keys, std::vector<List> &lists, const void *k) {
  int i = index_of(keys, k);
  if (i < 0) {
    i = static_cast<int>(keys.size());
    keys.push_back(k);
    lists.emplace_back();
  }
  return i;
}

// The wires the splitter builds on the face from its edges (`given`, the chord there both ways),
// in its order and with its edges in its order: the edges fall into connected blocks (a breadth
// first walk from each vertex not yet reached, vertices as the edges are first met); a block
// that is one plain loop is a wire as it comes, the block the chord crosses is walked round from
// each vertex in turn along each way out not yet taken, each walk (here the half of `halves`
// that takes that way) listed from its last edge back. False when a walk's way is in no half.
bool splitter_wires(const std::vector<TopoDS_Shape> &given, const std::vector<TopoDS_Shape> halves[2],
                    std::vector<std::vector<TopoDS_Shape>> *plain, std::vector<std::vector<TopoDS_Shape>> *walked,
                    int *first_half) {
  std::vector<TopoDS_Shape> edges;  // each once, as first given
  std::vector<const void *> edge_keys, vertex_keys;
  std::vector<char> twice;
  std::vector<std::vector<int>> at;  // per vertex: the edges there
  for (const TopoDS_Shape &e : given) {
    const int known = index_of(edge_keys, key(e));
    if (known >= 0) {
      twice[known] = 1;
      continue;
    }
    edges.push_back(e);
    edge_keys.push_back(key(e));
    twice.push_back(0);
    for (const TopoDS_Shape &v : vertices_of(e))
      at[slot_of(vertex_keys, at, key(v))].push_back(static_cast<int>(edges.size()) - 1);
  }
  std::vector<char> reached(vertex_keys.size(), 0), taken(edges.size(), 0);
  int walks = 0;
  for (size_t start = 0; start < vertex_keys.size(); ++start) {
    if (reached[start]) continue;
    reached[start] = 1;
    std::vector<int> block, now{static_cast<int>(start)}, next;
    while (!now.empty()) {
      next.clear();
      for (int v : now)
        for (int e : at[v]) {
          if (taken[e]) continue;
          taken[e] = 1;
          block.push_back(e);
          for (const TopoDS_Shape &x : vertices_of(edges[e])) {
            const int xi = index_of(vertex_keys, key(x));
            if (!reached[xi]) reached[xi] = 1, next.push_back(xi);
          }
        }
      now.swap(next);
    }
    std::vector<TopoDS_Shape> list;
    bool regular = true;
    for (int e : block) {
      if (twice[e]) {
        list.push_back(edges[e].Oriented(TopAbs_FORWARD));
        list.push_back(edges[e].Oriented(TopAbs_REVERSED));
        regular = false;
      } else {
        list.push_back(edges[e]);
      }
      for (const TopoDS_Shape &v : vertices_of(edges[e]))
        if (at[index_of(vertex_keys, key(v))].size() != 2) regular = false;
    }
    if (regular) {
      plain->push_back(list);
      continue;
    }
    // The ways out of each vertex, vertices as the block's edges meet them.
    std::vector<const void *> order;
    std::vector<std::vector<TopoDS_Shape>> out_of;
    for (const TopoDS_Shape &e : list)
      for (const TopoDS_Shape &v : vertices_of(e)) {
        const int vi = slot_of(order, out_of, key(v));
        if (v.Orientation() == TopAbs_FORWARD) out_of[vi].push_back(e);
      }
    std::vector<char> half_done{0, 0};
    for (const std::vector<TopoDS_Shape> &ways : out_of)
      for (const TopoDS_Shape &e : ways) {
        int half = -1, pos = -1;
        for (int k = 0; k < 2 && half < 0; ++k)
          for (size_t j = 0; j < halves[k].size(); ++j)
            if (halves[k][j].IsEqual(e)) half = k, pos = static_cast<int>(j);
        if (half < 0) return false;
        if (half_done[half]) continue;
        half_done[half] = 1;
        if (walks++ == 0) *first_half = half;
        const std::vector<TopoDS_Shape> &h = halves[half];
        std::vector<TopoDS_Shape> wire;
        for (size_t j = 0; j < h.size(); ++j) wire.push_back(h[(pos + h.size() - 1 - j) % h.size()]);
        walked->push_back(wire);
      }
  }
  return walks == 2;
}

}  // namespace

bool split_by_chord(const TopoDS_Face &face, const TopoDS_Edge &chord, Handle(BRepTools_History) *history) {
  if (general_paths_only() || !chord.Location().IsIdentity() || BRep_Tool::Degenerated(chord)) return false;
  double c0, c1;
  const Handle(Geom_Curve) curve = BRep_Tool::Curve(chord, c0, c1);
  if (curve.IsNull() || curve->DynamicType() != STANDARD_TYPE(Geom_Line)) return false;
  TopoDS_Vertex ends[2];
  TopExp::Vertices(chord, ends[0], ends[1], Standard_False);
  if (ends[0].IsNull() || ends[1].IsNull() || ends[0].IsSame(ends[1])) return false;
  for (const TopoDS_Vertex &v : ends)
    if (!v.Location().IsIdentity()) return false;
  // Each end of the chord is where its curve ends.
  const gp_Pnt at[2] = {BRep_Tool::Pnt(ends[0]), BRep_Tool::Pnt(ends[1])};
  if (at[0].Distance(curve->Value(c0)) > kOnLine || at[1].Distance(curve->Value(c1)) > kOnLine) return false;

  PlaneLoops loops;
  // More than two holes: one half holds two or more, which the splitter orders its own way.
  if (!read_plane_face(face, &loops) || loops.loop_start.size() > 4) return false;
  std::vector<TopoDS_Edge> edges;  // as read: loop by loop, each as the forward face runs it
  for (TopoDS_Iterator w(face.Oriented(TopAbs_FORWARD)); w.More(); w.Next()) {
    for (TopoDS_Iterator e(w.Value()); e.More(); e.Next()) {
      if (!e.Value().Location().IsIdentity()) return false;
      edges.push_back(TopoDS::Edge(e.Value()));
    }
  }
  if (edges.size() != loops.pieces.size()) return false;
  const PlaneFrame frame(loops.plane);
  const gp_XYZ normal = frame.normal();
  for (const gp_Pnt &p : at)
    if (std::abs((p.XYZ() - frame.o).Dot(normal)) > kOnLine) return false;
  const double near = std::max(1e-7, 10 * loops.margin);
  PlanePiece cp;
  cp.a = frame.uv(at[0]);
  cp.b = frame.uv(at[1]);
  if ((cp.b - cp.a).Modulus() <= 10 * near) return false;

  const double chord_tol = BRep_Tool::Tolerance(chord);
  const double end_tol[2] = {BRep_Tool::Tolerance(ends[0]), BRep_Tool::Tolerance(ends[1])};
  EndOnEdge on[2];
  for (int k = 0; k < 2; ++k)
    if (!end_on_edge(loops, edges, at[k], k ? cp.b : cp.a, end_tol[k], near, &on[k])) return false;
  if (on[0].piece == on[1].piece) return false;
  const int loop = loops.pieces[on[0].piece].loop;
  if (loops.pieces[on[1].piece].loop != loop) return false;
  // No vertex but one a chord end lies on is near enough the chord for the splitter to put it there.
  const double chord_reach = std::max({chord_tol, end_tol[0], end_tol[1]}) + loops.margin;
  const gp_XY along = cp.b - cp.a;
  for (const PlanePiece &pc : loops.pieces) {
    if (pc.va == on[0].vertex || pc.va == on[1].vertex) continue;
    const double s = std::clamp((pc.a - cp.a).Dot(along) / along.SquareModulus(), 0.0, 1.0);
    if ((pc.a - (cp.a + s * along)).Modulus() <= pc.tol_a + chord_reach) return false;
  }
  // The chord meets no edge but where it ends, and runs through the face.
  std::vector<gp_XY> points;
  for (size_t k = 0; k < loops.pieces.size(); ++k) {
    points.clear();
    const PlanePiece &e = loops.pieces[k];
    if (!crossings(cp, e, std::max(loops.margin, chord_tol + BRep_Tool::Tolerance(edges[k])), &points)) return false;
    for (const gp_XY &x : points) {
      if (!on_piece(cp, x, near) || !on_piece(e, x, near)) continue;
      // Where it ends, on the edge it ends in or at a vertex of it.
      auto at_end = [&](int end) {
        const EndOnEdge &o = on[end];
        const bool holds = o.vertex >= 0 ? e.va == o.vertex || e.vb == o.vertex : static_cast<int>(k) == o.piece;
        return holds && (x - (end ? cp.b : cp.a)).Modulus() <= near;
      };
      if (!at_end(0) && !at_end(1)) return false;
    }
  }
  // Meeting no edge, the chord lies inside the face or outside it all along: a point of it tells
  // which, the first of a few the count can judge.
  int holders = -1;
  for (double f : {0.5, 0.375, 0.625, 0.25, 0.75}) {
    const gp_XY x = cp.a + f * (cp.b - cp.a);
    int in = 0;
    for (size_t k = 0; k + 1 < loops.loop_start.size() && in >= 0; ++k) {
      const int i = inside(loops.pieces, loops.loop_start[k], loops.loop_start[k + 1], x, near);
      in = i < 0 ? -1 : in + i;
    }
    if (in >= 0) {
      holders = in;
      break;
    }
  }
  if (holders % 2 != 1) return false;
  // The loop it crosses is the outer one: a chord between a hole and the rim joins them, splitting nothing.
  const size_t from = loops.loop_start[loop], to = loops.loop_start[loop + 1];
  if (!(twice_area(loops.pieces, from, to) > 0)) return false;

  // The loop's pieces as they run, head to tail.
  std::vector<int> ring{static_cast<int>(from)};
  while (ring.size() < to - from) {
    const int tail = loops.pieces[ring.back()].vb;
    int next = -1;
    for (size_t k = from; k < to; ++k)
      if (loops.pieces[k].va == tail) next = next < 0 ? static_cast<int>(k) : -2;
    if (next < 0) return false;
    ring.push_back(next);
  }
  if (loops.pieces[ring.back()].vb != loops.pieces[ring.front()].va) return false;

  // Each chord end on the edge it cuts, its tolerance grown by how far it lies from the edge's
  // curve where it cuts it, as the splitter grows it: a vertex made anew, and the chord with it.
  // An end on a vertex of the face merges with it into a new vertex holding both.
  TopoDS_Vertex cut_at[2];
  BRep_Builder bb;
  std::vector<VertexOnEdge> owed;
  Handle(BRepTools_History) h = new BRepTools_History();
  std::vector<const void *> merged;  // the face's vertices the chord ends on
  std::vector<TopoDS_Vertex> merged_into;
  for (int k = 0; k < 2; ++k) {
    const TopoDS_Edge &e = edges[on[k].piece];
    if (on[k].vertex >= 0) {
      const TopoDS_Vertex v = TopExp::FirstVertex(e, Standard_True);
      const gp_Pnt pv = BRep_Tool::Pnt(v);
      // The splitter widens the chord's tolerance to reach a vertex its curve misses by a hair,
      // and keeps a vertex the chord already shares: only a chord ending exactly there is built.
      if (v.IsSame(ends[k]) || pv.Distance(curve->Value(k ? c1 : c0)) > 0) return false;
      const double tv = BRep_Tool::Tolerance(v), te = BRep_Tool::Tolerance(ends[k]), d = pv.Distance(at[k]);
      // The least ball holding both vertices' balls.
      gp_Pnt centre = pv;
      double tol = tv;
      if (d + te > tv) {
        if (d + tv <= te) {
          centre = at[k], tol = te;
        } else {
          tol = 0.5 * (d + tv + te);
          centre = gp_Pnt(pv.XYZ() + (at[k].XYZ() - pv.XYZ()) * ((tol - tv) / d));
        }
      }
      bb.MakeVertex(cut_at[k], centre, tol);
      h->AddModified(v, cut_at[k]);
      merged.push_back(key(v));
      merged_into.push_back(cut_at[k]);
    } else {
      const BRepAdaptor_Curve c(e);
      const double d = at[k].Distance(c.Value(on[k].t));
      bb.MakeVertex(cut_at[k], at[k], std::max(BRep_Tool::Tolerance(ends[k]), d + BRep_Tool::Tolerance(e)));
    }
    h->AddModified(ends[k], cut_at[k]);
  }
  const TopoDS_Edge across =
      piece_of_edge(TopoDS::Edge(chord.Oriented(TopAbs_FORWARD)), cut_at[0], c0, cut_at[1], c1, &owed);
  h->AddModified(chord, across);
  // The face's edges as the splitter leaves them, each as the loop runs it: cut where a chord end
  // lies inside it, rebuilt round a merged vertex, or as it was.
  const bool face_reversed = face.Orientation() == TopAbs_REVERSED;
  std::vector<std::vector<TopoDS_Shape>> images(edges.size());
  std::vector<std::vector<PlanePiece>> image_pieces(edges.size());
  std::vector<int> cut_by(edges.size(), -1);
  for (size_t k = 0; k < edges.size(); ++k) {
    const TopoDS_Edge &e = edges[k];
    const TopoDS_Edge fwd = TopoDS::Edge(e.Oriented(TopAbs_FORWARD));
    TopoDS_Vertex v[2];
    TopExp::Vertices(fwd, v[0], v[1]);
    bool moved = false;
    for (TopoDS_Vertex &x : v) {
      const int m = index_of(merged, key(x));
      if (m >= 0) x = merged_into[m], moved = true;
    }
    const int end = static_cast<int>(k) == on[0].piece && on[0].vertex < 0   ? 0
                    : static_cast<int>(k) == on[1].piece && on[1].vertex < 0 ? 1
                                                                             : -1;
    if (end < 0 && !moved) {
      images[k] = {e};
      image_pieces[k] = {loops.pieces[k]};
      continue;
    }
    const BRepAdaptor_Curve c(fwd);
    // As the splitter's history gives them: each piece in the sense its edge has in the face.
    const TopAbs_Orientation sense = face_reversed ? TopAbs::Reverse(e.Orientation()) : e.Orientation();
    std::vector<TopoDS_Edge> made;
    if (end < 0) {
      made = {piece_of_edge(fwd, v[0], c.FirstParameter(), v[1], c.LastParameter(), &owed)};
      image_pieces[k] = {loops.pieces[k]};
    } else {
      made = {piece_of_edge(fwd, v[0], c.FirstParameter(), cut_at[end], on[end].t, &owed),
              piece_of_edge(fwd, cut_at[end], on[end].t, v[1], c.LastParameter(), &owed)};
      const gp_XY x = end ? cp.b : cp.a;
      image_pieces[k] = {part_of(loops.pieces[k], x, true), part_of(loops.pieces[k], x, false)};
      cut_by[k] = end;
    }
    for (const TopoDS_Edge &m : made) {
      h->AddModified(fwd, m.Oriented(sense));
      images[k].push_back(m.Oriented(e.Orientation()));
    }
    if (e.Orientation() == TopAbs_REVERSED) std::reverse(images[k].begin(), images[k].end());
  }
  std::vector<TopoDS_Shape> run;
  std::vector<PlanePiece> run_pieces;  // the same in the plane
  int at_end[2] = {-1, -1};
  for (int p : ring) {
    for (int k = 0; k < 2; ++k)
      if (p == on[k].piece && on[k].vertex >= 0) at_end[k] = static_cast<int>(run.size());
    for (size_t i = 0; i < images[p].size(); ++i) {
      if (i == 1 && cut_by[p] >= 0) at_end[cut_by[p]] = static_cast<int>(run.size());
      run.push_back(images[p][i]);
      run_pieces.push_back(image_pieces[p][i]);
    }
  }
  std::vector<TopoDS_Shape> halves[2];
  runs_across_chord(run, at_end[0], at_end[1], across, halves);

  // The edges as the splitter is given them: the face's, cut ones as their pieces, then the chord
  // both ways; its wires from them, in its order.
  std::vector<TopoDS_Shape> given;
  for (size_t k = 0; k < edges.size(); ++k) {
    // Pieces in their order along the edge.
    if (edges[k].Orientation() == TopAbs_FORWARD) given.insert(given.end(), images[k].begin(), images[k].end());
    else given.insert(given.end(), images[k].rbegin(), images[k].rend());
  }
  given.push_back(across.Oriented(TopAbs_FORWARD));
  given.push_back(across.Oriented(TopAbs_REVERSED));
  std::vector<std::vector<TopoDS_Shape>> plain, walked;
  int first_half = -1;
  if (!splitter_wires(given, halves, &plain, &walked, &first_half) || plain.size() + 2 != loops.loop_start.size())
    return false;
  const TopoDS_Face fwd = TopoDS::Face(face.Oriented(TopAbs_FORWARD));
  TopoDS_Face faces[2];
  for (int k = 0; k < 2; ++k) faces[k] = face_round(fwd, walked[k], TopAbs_FORWARD, across);

  // Each hole goes to the half that holds it: tried at the middles of its pieces until one tells.
  if (!plain.empty()) {
    std::vector<PlanePiece> outline[2];
    const int n = static_cast<int>(run.size());
    for (int k = 0; k < 2; ++k) {
      for (int j = at_end[k]; j != at_end[1 - k]; j = (j + 1) % n) outline[k].push_back(run_pieces[j]);
      outline[k].push_back(cp);
    }
    int holes_in[2] = {0, 0};
    for (const std::vector<TopoDS_Shape> &hole : plain) {
      int holder = -1;
      for (const TopoDS_Shape &he : hole) {
        const int k = index_of(edges, TopoDS::Edge(he));
        if (k < 0) return false;
        if (holder >= 0) continue;
        const PlanePiece &pc = loops.pieces[k];
        if (pc.loop == loop) return false;
        const gp_XY x = middle(pc);
        const int in0 = inside(outline[0], 0, outline[0].size(), x, near);
        const int in1 = inside(outline[1], 0, outline[1].size(), x, near);
        if (in0 >= 0 && in1 >= 0 && in0 + in1 == 1) holder = in0 ? 0 : 1;
      }
      if (holder < 0) return false;
      // The splitter orders several holes in one face its own way: that is left to it.
      if (++holes_in[holder] > 1) return false;
      bb.Add(faces[holder == first_half ? 0 : 1], wire_of(hole));
    }
  }
  for (const VertexOnEdge &o : owed) bb.UpdateVertex(o.v, o.t, o.e, o.tol);
  for (const TopoDS_Face &f : faces) h->AddModified(fwd, f.Oriented(face.Orientation()));
  *history = h;
  return true;
}

}  // namespace qzk
