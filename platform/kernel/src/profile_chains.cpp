/*
 * Turns a wire body, or a sheet body with one face and one loop, into an ordered run of edges,
 * then aligns several such runs position by position. Each edge has a flag for its direction of
 * travel, and vertex k is where edge k is entered; an open chain has one more vertex at its end, a
 * ring edge has none. Chains are built first, then matched in sequence, each one turned or
 * reversed in place to suit its already settled predecessor. They hold indices into body data they
 * only point to, so that data must outlive them.
 */
#include "profile_chains.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS.hxx>
#include <gp_Vec.hxx>

#include <algorithm>

namespace qzk {

TopoDS_Wire Chain::wire() const {
  const TopoView &v = *bd->view;
  BRep_Builder b;
  TopoDS_Wire w;
  b.MakeWire(w);
  for (size_t k = 0; k < edges.size(); ++k)
    b.Add(w, v.edge_shapes[edges[k]].Oriented(forward[k] ? TopAbs_FORWARD : TopAbs_REVERSED));
  // Adding edges to a wire does not set its closed flag, so it is carried over from the chain.
  w.Closed(closed);
  return w;
}

int Chain::position_of(QZ_tag_t vertex) const {
  for (size_t k = 0; k < vertices.size(); ++k)
    if (bd->vertices[vertices[k]] == vertex) return static_cast<int>(k);
  return -1;
}

// Vertex k becomes the first: A B C turned to 1 is B C A. The three lists rotate together so that
// vertex i still starts edge i; k must not exceed their length.
void Chain::turn_to(int k) {
  if (!closed || k <= 0) return;
  std::rotate(edges.begin(), edges.begin() + k, edges.end());
  std::rotate(forward.begin(), forward.begin() + k, forward.end());
  std::rotate(vertices.begin(), vertices.begin() + k, vertices.end());
}

void Chain::reverse() {
  std::reverse(edges.begin(), edges.end());
  std::reverse(forward.begin(), forward.end());
  forward.flip();
  // A closed chain keeps its first vertex: edges AB BC CA become AC CB BA, so A B C becomes A C B.
  // An open one swaps its ends, A B C to C B A.
  if (closed && !vertices.empty()) std::reverse(vertices.begin() + 1, vertices.end());
  else std::reverse(vertices.begin(), vertices.end());
}

namespace {

// Walks a wire body's edges from the start vertex (-1: a ring edge).
bool walk(const TopoView &v, int start, Chain *c) {
  const size_t n = v.edges.size();
  std::vector<bool> used(n, false);
  int at = start;
  for (size_t step = 0; step < n; ++step) {
    int pick = -1;
    bool fwd = true;
    for (int e : v.vertices[at].edges) {
      if (used[e]) continue;
      // A closed chain leaves its start along the body's first edge there, the way it runs.
      if (v.edges[e].v[0] == at) { pick = e; fwd = true; break; }
      // An edge that ends here is only a fallback; the scan goes on for one that starts here.
      if (pick < 0) { pick = e; fwd = false; }
    }
    // Running dry before n steps means some edges are not connected to this run.
    if (pick < 0) return false;
    used[pick] = true;
    c->edges.push_back(pick);
    c->forward.push_back(fwd);
    c->vertices.push_back(at);
    at = v.edges[pick].v[fwd ? 1 : 0];
  }
  if (!c->closed) c->vertices.push_back(at);
  return c->closed ? at == start : true;
}

ChainFault wire_chain(const TopoView &v, const BodyData &bd, QZ_tag_t start, Chain *c) {
  if (v.edges.empty()) return ChainFault::bad_shape;
  if (v.edges.size() == 1 && v.edges[0].v[0] < 0) {  // a ring edge
    if (start) return ChainFault::bad_start;
    c->closed = true;
    c->edges = {0};
    c->forward = {true};
    return ChainFault::none;
  }
  std::vector<int> ends;
  for (size_t i = 0; i < v.vertices.size(); ++i) {
    size_t degree = 0;
    // An edge that starts and ends at this vertex counts twice, so a one-edge closed wire has
    // degree 2 and no ends.
    for (int e : v.vertices[i].edges) degree += (v.edges[e].v[0] == v.edges[e].v[1]) ? 2 : 1;
    if (degree > 2) return ChainFault::bad_shape;
    if (degree == 1) ends.push_back(static_cast<int>(i));
  }
  // Two separate open runs give four ends and stop here; an open run beside a closed one has two
  // ends and is caught by the walk.
  if (!ends.empty() && ends.size() != 2) return ChainFault::bad_shape;
  c->closed = ends.empty();
  int from = -1;
  if (start) {
    for (size_t i = 0; i < bd.vertices.size(); ++i)
      if (bd.vertices[i] == start) from = static_cast<int>(i);
    // An open chain can start only at one of its two ends, a closed one at any vertex.
    if (from < 0 || (!c->closed && from != ends[0] && from != ends[1])) return ChainFault::bad_start;
  } else if (c->closed) {
    from = v.edges[0].v[0];
  } else {
    // The end where the body's first edge starts, when it is an end.
    from = v.edges[0].v[0] == ends[1] ? ends[1] : ends[0];
  }
  return walk(v, from, c) ? ChainFault::none : ChainFault::bad_shape;
}

ChainFault loop_chain(const TopoView &v, const BodyData &bd, QZ_tag_t start, Chain *c) {
  if (v.faces.size() != 1 || v.faces[0].loops.size() != 1) return ChainFault::bad_shape;
  c->sheet = true;
  c->closed = true;
  for (int fi : v.loops[v.faces[0].loops[0]].fins) {
    const TopoView::Fin &f = v.fins[fi];
    c->edges.push_back(f.edge);
    c->forward.push_back(f.positive);
    // A fin running against its edge enters at the edge's second vertex. A ring edge has a
    // negative index here and adds no vertex.
    int at = v.edges[f.edge].v[f.positive ? 0 : 1];
    if (at >= 0) c->vertices.push_back(at);
  }
  if (!c->vertices.empty() && c->vertices.size() != c->edges.size()) return ChainFault::bad_shape;
  if (start) {
    int k = c->position_of(start);
    if (k < 0) return ChainFault::bad_start;
    c->turn_to(k);
  }
  (void)bd;
  return ChainFault::none;
}

// The direction a closed chain winds about (Newell's normal of points along it).
gp_Vec winding(const Chain &c) {
  std::vector<gp_Pnt> pts;
  for (size_t k = 0; k < c.edges.size(); ++k) {
    BRepAdaptor_Curve a(c.bd->view->edge_shapes[c.edges[k]]);
    // Samples stop at 7/8 because the next edge supplies the shared point; a reversed edge runs
    // from 1 down to 1/8.
    for (int i = 0; i < 8; ++i) {
      double t = i / 8.0;
      if (!c.forward[k]) t = 1 - t;
      pts.push_back(a.Value(a.FirstParameter() + t * (a.LastParameter() - a.FirstParameter())));
    }
  }
  gp_Vec n(0, 0, 0);
  for (size_t i = 0; i < pts.size(); ++i) n += gp_Vec(pts[i].XYZ()).Crossed(gp_Vec(pts[(i + 1) % pts.size()].XYZ()));
  return n;
}

}  // namespace

ChainFault chain_of(const Session &s, QZ_tag_t body, QZ_tag_t start, Chain *out) {
  *out = Chain{};
  const BodyData *bd = body_data(s, body);
  if (!bd) return ChainFault::bad_shape;
  out->body = body;
  out->bd = bd;
  const TopoView &v = *bd->view;
  if (v.body_type == QZ_BODY_type_wire_c) return wire_chain(v, *bd, start, out);
  if (v.body_type == QZ_BODY_type_sheet_c) return loop_chain(v, *bd, start, out);
  return ChainFault::bad_shape;
}

MatchFault match_chains(const Session &, std::vector<Chain> &chains, int n_matches, const QZ_vertex_matches_t *matches,
                        bool wind, std::vector<QZ_tag_t> *faults) {
  for (size_t i = 1; i < chains.size(); ++i)
    if (chains[i].vertices.size() != chains[0].vertices.size() || chains[i].closed != chains[0].closed) {
      faults->push_back(chains[0].body);
      faults->push_back(chains[i].body);
      return MatchFault::unmatched;
    }
  for (size_t g = 0; g + 1 < chains.size(); ++g) {
    Chain &a = chains[g], &b = chains[g + 1];
    const QZ_vertex_matches_t *set = nullptr;
    // Pairs are looked up by the earlier chain's body; if several sets name it, the last one wins.
    for (int m = 0; m < n_matches && matches; ++m)
      if (matches[m].profile == a.body) set = &matches[m];
    if (!set || set->n_pairs <= 0 || !set->pairs) {
      // Only closed chains are flipped, when their winding opposes the previous chain's; a zero
      // product leaves the direction alone.
      if (wind && b.closed && winding(b).Dot(winding(a)) < 0) b.reverse();
      continue;
    }
    const int n = static_cast<int>(a.vertices.size());
    std::vector<std::pair<int, int>> at;
    for (int p = 0; p < set->n_pairs; ++p) {
      int pa = a.position_of(set->pairs[p].vertex), pb = b.position_of(set->pairs[p].matched_vertex);
      if (pa < 0 || pb < 0) {
        faults->push_back(pa < 0 ? set->pairs[p].vertex : set->pairs[p].matched_vertex);
        return MatchFault::bad_vertex;
      }
      at.push_back({pa, pb});
    }
    // The turn that puts every matched vertex of b at its partner's position, b as it runs or reversed.
    auto shift_of = [&](bool reversed, int *shift) {
      int d = -1;
      for (auto [pa, pb] : at) {
        // Where the vertex would stand after reverse(): with n = 4, position 1 goes to 3 in a
        // closed chain and to 2 in an open one.
        int q = reversed ? (b.closed ? (n - pb) % n : n - 1 - pb) : pb;
        // The second modulo is needed because % keeps the sign: n = 4, pa = 3, pb = 1 gives -2,
        // then 2, and a turn by 2 brings position 1 to 3. All pairs must agree on one turn, and an
        // open chain allows none.
        int here = b.closed ? ((q - pa) % n + n) % n : q - pa;
        if (d >= 0 && here != d) return false;
        if (!b.closed && here != 0) return false;
        d = here;
      }
      *shift = d;
      return true;
    };
    int shift = 0;
    // The present direction is tried first, so a single pair on a closed chain never reverses it.
    if (shift_of(false, &shift)) {
      b.turn_to(shift);
    } else if (shift_of(true, &shift)) {
      // Reversal comes first, as the shift was worked out for reversed positions.
      b.reverse();
      b.turn_to(shift);
    } else {
      for (const auto &pr : std::vector<QZ_vertex_pair_t>(set->pairs, set->pairs + set->n_pairs)) {
        faults->push_back(pr.vertex);
        faults->push_back(pr.matched_vertex);
      }
      return MatchFault::unmatched;
    }
  }
  return MatchFault::none;
}

}  // namespace qzk
