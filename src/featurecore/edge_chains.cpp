/*
 * Puts an unordered set of edges into end-to-end order by matching end points. A greedy walk moves
 * edges from a remaining list to a chain; the ordering routine runs it once or twice so that an
 * open chain is walked from a free end. Two callers build on that order: one reports which edges
 * run along the chain, the other reverses edges in the kernel so that they lead away from a given
 * vertex. The walk and the ordering return no code, so callers judge them by what the lists hold
 * afterwards.
 */
#include "featurecore/edge_chains.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <qz/qz.h>
#include <qz/qz_local.h>

#include "base/common.h"
#include "base/error_hooks.h"
#include "kernelaccess/face_normals.h"
#include "math/tw_math.h"

namespace {

double Distance(const double a[3], const double b[3]) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Uses the math library's own point equality, not the tolerance that callers pass to the walk.
bool Coincide(const double a[3], const double b[3]) {
  return TWMathPointsEqual(TWMathMakePoint(a[0], a[1], a[2]), TWMathMakePoint(b[0], b[1], b[2])) != 0;
}

void Copy3(double dst[3], const double src[3]) {
  dst[0] = src[0];
  dst[1] = src[1];
  dst[2] = src[2];
}

}  // namespace

// In vertex mode both points are read into locals first, so a failure on the second vertex leaves
// the caller's start and end untouched.
int TWGetEdgeEndPoints(TWEdgeEndPointsArgs *args) {
  if (!args) return QZ_ERROR_bad_argument;
  if (!args->vertexMode) return TWGetEdgeEndPositions(args->edge, args->start, args->end);
  QZ_tag_t vertices[2] = {0, 0};
  int err = QZ_EDGE_ask_vertices(args->edge, vertices);
  if (err) return err;
  double start[3], end[3];
  err = TWGetVertexPoint(vertices[0], start);
  if (err) return err;
  err = TWGetVertexPoint(vertices[1], end);
  if (err) return err;
  Copy3(args->start, start);
  Copy3(args->end, end);
  return 0;
}

// Greedy walk: of several edges meeting the current point, the first in list order wins. A failed
// end point query stops the walk and leaves the edges not yet taken in remaining.
void TWWalkEdgeChain(int startEdge, double *walkingPoint, TAG_LIST *remaining, bool fromEnd, TAG_LIST *chain,
                     int *lastEdge, bool vertexMode, double tolerance) {
  if (!remaining || !chain) return;
  QZ_EDGE_type_t type{};
  if (QZ_EDGE_ask_type(startEdge, &type) != 0) return;
  // An edge that is not open has no free end to continue from, so it forms the whole chain and
  // walkingPoint is not written.
  if (type.topology != QZ_EDGE_open_c) {
    if (lastEdge) *lastEdge = startEdge;
    chain->add(startEdge);
    remaining->remove(startEdge);
    return;
  }
  TWEdgeEndPointsArgs ends{startEdge, vertexMode, {}, {}};
  if (TWGetEdgeEndPoints(&ends) != 0) return;
  double point[3];
  Copy3(point, fromEnd ? ends.end : ends.start);
  if (walkingPoint) Copy3(walkingPoint, point);
  remaining->remove(startEdge);
  chain->add(startEdge);

  for (bool took = true; took;) {
    took = false;
    for (int i = 0; i < remaining->count(); ++i) {
      const int edge = (*remaining)[i];
      if (edge == 0) continue;
      TWEdgeEndPointsArgs e{edge, vertexMode, {}, {}};
      if (TWGetEdgeEndPoints(&e) != 0) return;
      const double *next = nullptr;
      if (Distance(e.start, point) < tolerance) {
        next = e.end;
      } else if (Distance(e.end, point) < tolerance) {
        next = e.start;
      } else {
        continue;
      }
      chain->add(edge);
      remaining->remove(edge);
      // Set only when a further edge is taken; a walk that stops at an open start edge leaves the
      // caller's value as it was.
      if (lastEdge) *lastEdge = edge;
      Copy3(point, next);
      if (walkingPoint) Copy3(walkingPoint, point);
      took = true;
      // The removal changes the list being indexed, so the scan starts again from the front with
      // the new point.
      break;
    }
  }
}

void TWWalkEdgeChainFromEdge(int startEdge, bool fromEnd, TAG_LIST *remaining, TAG_LIST *chain, int *lastEdge,
                             double walkingPoint[3]) {
  TWWalkEdgeChain(startEdge, walkingPoint, remaining, fromEnd, chain, lastEdge, true, tw::kLinearTolerance);
}

// With A from 0 to 1, B from 1 to 2 and C from -1 to 0, the first walk takes A, B and stops at 2
// with C left over. The second starts at B, walks away from 2 and gives B, A, C. Edges that the
// walk does not reach stay in edges.
void TWOrderEdgesIntoChain(TAG_LIST *edges, TAG_LIST *ordered, bool vertexMode, double tolerance) {
  if (!edges || !ordered) return;
  const std::vector<int> all = edges->to_vector();
  if (all.empty()) return;
  if (all.size() == 1) {
    ordered->add(all[0]);
    edges->remove(all[0]);
    return;
  }
  const int first = all[0];
  int last = 0;
  double point[3] = {0.0, 0.0, 0.0};
  TWWalkEdgeChain(first, point, edges, true, ordered, &last, vertexMode, tolerance);
  if (edges->valid_count() == 0) return;

  // The first edge lay inside an open chain: start again from the free end the walk reached.
  edges->add(*ordered);
  ordered->purge();
  // Zero means that the walk took nothing after the first edge, which is then itself the end of
  // the chain.
  if (last == 0) last = first;
  TWEdgeEndPointsArgs e{last, vertexMode, {}, {}};
  if (TWGetEdgeEndPoints(&e) != 0) return;
  // The free end is this edge's end, so the walk must leave through its start.
  if (Coincide(e.end, point)) {
    TWWalkEdgeChain(last, nullptr, edges, false, ordered, nullptr, vertexMode, tolerance);
  } else if (Coincide(e.start, point)) {
    TWWalkEdgeChain(last, nullptr, edges, true, ordered, nullptr, vertexMode, tolerance);
  }
}

bool TWOrderEdgesAlongChain(const std::vector<int> &edges, double tolerance, std::vector<int> *chain,
                            std::vector<bool> *along) {
  if (edges.empty()) return false;
  TAG_LIST remaining, ordered;
  remaining.add(edges.data(), static_cast<int>(edges.size()));
  TWOrderEdgesIntoChain(&remaining, &ordered, true, tolerance);
  *chain = ordered.to_vector();
  // A shorter chain means that a gap, a branch or a failed query kept some edges out.
  if (chain->size() != edges.size()) return false;
  // An edge runs the way of the walk when its end meets the next edge (the last edge: when its
  // start meets the one before).
  auto directions = [&]() {
    along->assign(chain->size(), true);
    if (chain->size() == 1) return true;
    for (size_t i = 0; i < chain->size(); ++i) {
      const bool last = i + 1 == chain->size();
      // The last edge has no successor and is compared with its predecessor; the single-edge
      // return above keeps i - 1 valid.
      TWEdgeEndPointsArgs own{(*chain)[i], true, {}, {}}, next{(*chain)[last ? i - 1 : i + 1], true, {}, {}};
      if (TWGetEdgeEndPoints(&own) || TWGetEdgeEndPoints(&next)) return false;
      const double *meeting = last ? own.start : own.end;
      (*along)[i] = Distance(meeting, next.start) < tolerance || Distance(meeting, next.end) < tolerance;
    }
    return true;
  };
  if (!directions()) return false;
  // Reversing the order turns every flag's meaning round, so the flags are computed again. B, A, C
  // from the example above becomes C, A, B, with all three running along.
  if (!along->front()) {
    std::reverse(chain->begin(), chain->end());
    if (!directions()) return false;
  }
  return true;
}

int TWSortToolEdges(const int *vertex, TAG_LIST *edges) {
  if (!vertex || !edges) return TW_E_INVALIDARG;
  if (edges->valid_count() <= 1) return 0;

  double position[3];
  int err = TWGetVertexPoint(*vertex, position);
  if (err) {
    TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "TWSortToolEdges");
    return err;
  }

  TAG_LIST working;
  working.add(*edges);
  edges->purge();
  TWOrderEdgesIntoChain(&working, edges, true, tw::kLinearTolerance);

  const std::vector<int> chain = edges->to_vector();
  if (chain.empty()) return 0;
  TWEdgeEndPointsArgs head{chain.front(), true, {}, {}};
  err = TWGetEdgeEndPoints(&head);
  if (err) return err;
  // The chain may begin at its far end; when its first edge does not touch the vertex, it is
  // traversed from the back.
  const bool backwards = !Coincide(head.start, position) && !Coincide(head.end, position);

  double current[3];
  Copy3(current, position);
  int result = 0;
  for (size_t k = 0; k < chain.size(); ++k) {
    const int edge = backwards ? chain[chain.size() - 1 - k] : chain[k];
    TWEdgeEndPointsArgs e{edge, true, {}, {}};
    err = TWGetEdgeEndPoints(&e);
    if (err) return err;
    if (Coincide(e.end, current)) {
      result = QZ_EDGE_reverse(edge);
      if (result != 0) return result;
      // The start was read before the reversal, so it is the point where the reversed edge now
      // ends.
      Copy3(current, e.start);
    } else {
      Copy3(current, e.end);
    }
  }
  return result;
}
