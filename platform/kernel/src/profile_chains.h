// Profiles and paths of sweeps and lofts: a chain of a wire body's edges, or the loop of a
// one-face sheet, ordered from a chosen vertex; and the matching of vertices between profiles.
#pragma once

#include "entities.h"

#include "local_ops.h"

#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Wire.hxx>

#include <functional>
#include <vector>

namespace qzk {

struct Chain {
  QZ_tag_t body = 0;
  const BodyData *bd = nullptr;
  bool sheet = false;          // the loop of a one-face sheet
  bool closed = false;
  std::vector<int> edges;      // view indices, in running order
  std::vector<bool> forward;   // the chain runs along the edge
  std::vector<int> vertices;   // vertex k starts edge k; an open chain ends with one more

  TopoDS_Wire wire() const;
  int position_of(QZ_tag_t vertex) const;  // -1 when the vertex is not on the chain
  void turn_to(int k);                     // a closed chain starts at its vertex k
  void reverse();                          // keeps the start of a closed chain
};

enum class ChainFault { none, bad_shape, bad_start };

// start 0: the chain's own first vertex. An open chain starts only at one of its ends.
ChainFault chain_of(const Session &s, QZ_tag_t body, QZ_tag_t start, Chain *out);

enum class MatchFault { none, bad_vertex, unmatched };

// Brings the chains into step: equal vertex counts, and the vertices of each gap's matches at
// equal positions (a closed chain is turned, and reversed when the matches run against it).
// With wind, closed chains without matches are reversed to wind like the first. faults gets
// the entities at fault.
MatchFault match_chains(const Session &s, std::vector<Chain> &chains, int n_matches,
                        const QZ_vertex_matches_t *matches, bool wind, std::vector<QZ_tag_t> *faults);

// A swept or lofted shape made into a new body: a solid turned outward, simplified when asked,
// checked (invalid_status when it fails), bound. made(i, k) lists the faces that edge k of
// profile i made in `shape`; tracking gets one derive record per profile edge and, for sheet
// profiles, one for the first profile's face (its caps, the nearer first).
void finish_swept_body(Session &s, TopoDS_Shape shape, const std::vector<Chain> &profiles, bool simplify,
                       int invalid_status, const std::function<TopTools_ListOfShape(size_t, size_t)> &made,
                       QZ_tag_t *body, std::vector<TrackRecord> *tracking, int *status);

}  // namespace qzk
