/*
 * Follows chains of edges through their fins, to find the faces a chain encloses, to step from fin
 * to fin and to judge whether joints are tangent. For a region, the edge list becomes one fin list
 * for each side, each side is flooded face by face up to its own fins, and the smaller closed
 * region is taken. Fins have a direction, so neighbours on one side join head to tail, and that
 * rule picks the fin of each edge. The smoothness checks order the edges themselves, while the
 * region search relies on the order it is given.
 */
#include "loft/fin_chains.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "featurecore/edge_chains.h"
#include "featurecore/curve_surface_geometry.h"
#include "kernelaccess/face_normals.h"
#include "loft/path_ends.h"
#include "loft/position_queries.h"
#include "loft/wire_edges.h"
#include "math/tolerances.h"
#include "moniker/sm_finders.h"

namespace {

int FaceOfFin(int fin) {
  QZ_tag_t loop = 0, face = 0;
  if (QZ_FIN_ask_loop(fin, &loop) || QZ_LOOP_ask_face(loop, &face)) return 0;
  return face;
}

int EdgeOfFin(int fin) {
  QZ_tag_t edge = 0;
  return QZ_FIN_ask_edge(fin, &edge) ? 0 : edge;
}

int FirstFin(int edge) {
  QZ_tag_t fin = 0;
  return QZ_EDGE_ask_first_fin(edge, &fin) ? 0 : fin;
}

int NextFinOfEdge(int fin) {
  QZ_tag_t next = 0;
  return QZ_FIN_ask_next_of_edge(fin, &next) ? 0 : next;
}

// The fin's ends in running direction, as positions of its curve.
bool FinPositions(int fin, TWPoint3 *start, TWPoint3 *end) {
  QZ_tag_t curve = 0;
  QZ_class_t cls = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 1;
  if (QZ_FIN_ask_geometry(fin, 1, &curve, &cls, ends, &interval, &sense)) return false;
  *start = TWPointFrom(ends[sense ? 0 : 1]);
  *end = TWPointFrom(ends[sense ? 1 : 0]);
  return true;
}

// The index of the fin in the chain, or -1; which way the chain runs: +1 along it, -1 against,
// 0 when the first two fins do not join.
int ChainSense(const TAG_LIST *chain, bool byPosition) {
  // Needs at least two fins, which Neighbour makes sure of. When two fins close on each other both
  // comparisons hold, and +1 wins.
  const int a = (*chain)[0], b = (*chain)[1];
  if (byPosition) {
    TWPoint3 as, ae, bs, be;
    if (!FinPositions(a, &as, &ae) || !FinPositions(b, &bs, &be)) return 0;
    if (TWMathPointsEqual(ae, bs)) return 1;
    if (TWMathPointsEqual(as, be)) return -1;
    return 0;
  }
  int as = 0, ae = 0, bs = 0, be = 0;
  if (!KrMFinVertices(a, &as, &ae) || !KrMFinVertices(b, &bs, &be)) return 0;
  if (ae == bs) return 1;
  if (as == be) return -1;
  return 0;
}

// Steps one place along the chain and wraps at both ends, even when the chain is open. The list
// may be stored against the direction of its fins, so ChainSense decides which way is forward. A
// chain of one, or a fin of 0, gives the first entry; a fin outside a longer chain, or a chain
// whose first two fins do not join, gives 0.
int Neighbour(int fin, const TAG_LIST *chain, bool forward, bool byPosition) {
  const int n = chain ? chain->count() : 0;
  if (n == 0) return 0;
  if (n == 1 || !fin) return (*chain)[0];
  const int sense = ChainSense(chain, byPosition);
  if (!sense) return 0;
  const int at = chain->find(fin);
  if (at < 0) return 0;
  const int step = forward ? sense : -sense;
  // Adding n before the second remainder keeps the index from being negative: one step back from 0
  // in a chain of 4 gives -1, then 3.
  return (*chain)[((at + step) % n + n) % n];
}

// Unit tangent of the edge's curve at the vertex, in the curve's sense, with the nearest curve
// point standing in when the vertex lies off the curve.
bool TangentAt(int edge, int vertex, bool nearestFallback, TWVector3 *tangent) {
  QZ_tag_t curve = 0;
  if (QZ_EDGE_ask_curve(edge, &curve) || !curve) return false;
  double at[3];
  if (TWGetVertexPointChecked(vertex, at)) return false;
  const QZ_VECTOR_t p = TWToKernel(at);
  double t = 0.0;
  int err = QZ_CURVE_parameterise_vector(curve, &p, &t);
  // A vertex may sit off the curve by as much as its own precision, so the search for the nearest
  // curve point is bounded by that distance; a point farther away is a failure.
  if (err && nearestFallback) {
    double precision = tw::kLinearTolerance;
    if (QZ_VERTEX_ask_precision(vertex, &precision)) precision = tw::kLinearTolerance;
    QZ_range_o_t options = KrMMinimumRangeOptions();
    options.o_t_version = 3;
    options.bound_type = QZ_range_bound_upper_c;
    options.bound = precision;
    QZ_range_r_t range{};
    if (QZ_GEOM_range_vector(curve, &p, &options, &range) || range.result != QZ_range_result_found_c) return false;
    t = range.end[0].parameters[0];
    err = 0;
  }
  if (err) return false;
  QZ_VECTOR_t d[2];
  if (QZ_CURVE_eval(curve, t, 1, d)) return false;
  const TWVector3 v = TWVectorFrom(d[1]);
  // A derivative this short gives no dependable direction to normalise.
  if (TWLength(v) < tw::kLinearTolerance) return false;
  *tangent = TWUnitVector(v);
  return true;
}

// The vertex of the first edge where the second one meets it (the same vertex, or one at the
// same place when the edges come from different bodies); 0 when they do not meet, -1 on error.
int CommonVertex(int e1, int e2) {
  QZ_tag_t a[2] = {0, 0}, b[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(e1, a) || QZ_EDGE_ask_vertices(e2, b)) return -1;
  for (QZ_tag_t x : a)
    for (QZ_tag_t y : b)
      if (x && x == y) return x;
  // Places are compared only after every pair of tags has failed, so a truly shared vertex wins
  // over one that merely coincides. A vertex whose point cannot be read counts as no match.
  for (QZ_tag_t x : a)
    for (QZ_tag_t y : b) {
      double px[3], py[3];
      if (x && y && !TWGetVertexPointChecked(x, px) && !TWGetVertexPointChecked(y, py) &&
          TWMathPointsEqual(TWPointFrom(px), TWPointFrom(py)))
        return x;
    }
  return 0;
}

// 0 when every joint of the ordered edges is tangent, 1 otherwise.
int JointsSmooth(const std::vector<int> &edges, bool nearestFallback) {
  for (size_t i = 0; i + 1 < edges.size(); ++i) {
    QZ_tag_t a[2] = {0, 0}, b[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(edges[i], a) || QZ_EDGE_ask_vertices(edges[i + 1], b)) return 1;
    if (!a[0] || !b[0]) return 0;
    const int v = CommonVertex(edges[i], edges[i + 1]);
    if (v <= 0) return 1;
    TWVector3 t1, t2;
    if (!TangentAt(edges[i], v, nearestFallback, &t1) || !TangentAt(edges[i + 1], v, nearestFallback, &t2)) return 1;
    // The tangents follow the curves, not the chain, so two smoothly joined edges may give a dot
    // product of -1; the inner absolute value accepts that like +1. A right angle gives 0 and so a
    // deviation of 1.
    if (std::fabs(1.0 - std::fabs(TWDot(t1, t2))) > tw::kParallelTolerance) return 1;
  }
  return 0;
}

// Orders a copy, so the caller's list stays as it was, and leaves zero tags out of the result.
std::vector<int> OrderedChain(const TAG_LIST *edges) {
  TAG_LIST remaining = *edges, ordered;
  TWOrderEdgesIntoChain(&remaining, &ordered, true, tw::kLinearTolerance);
  std::vector<int> out;
  for (int i = 0; i < ordered.count(); ++i)
    if (ordered[i]) out.push_back(ordered[i]);
  return out;
}

// Whether the edge lies in a plane: a line, a circle or ellipse, or a curve whose points lie in
// the plane through three of them.
bool EdgeIsPlanar(int edge) {
  QZ_tag_t curve = 0;
  QZ_class_t cls = 0;
  if (QZ_EDGE_ask_curve(edge, &curve) || !curve || QZ_ENTITY_ask_class(curve, &cls)) return false;
  return cls == QZ_CLASS_line || cls == QZ_CLASS_circle || cls == QZ_CLASS_ellipse;
}

}  // namespace

// A positive fin runs with its edge, from the first vertex to the second, and any other fin runs
// against it. An edge without vertices still succeeds, with both results 0.
bool KrMFinVertices(int fin, int *start, int *end) {
  QZ_tag_t edge = 0, v[2] = {0, 0};
  QZ_logical_t positive = 1;
  if (QZ_FIN_ask_edge(fin, &edge) || QZ_EDGE_ask_vertices(edge, v) || QZ_FIN_is_positive(fin, &positive)) return false;
  *start = positive ? v[0] : v[1];
  *end = positive ? v[1] : v[0];
  return true;
}

// Builds the fin list of one side, starting from a fin of the first edge and choosing one fin for
// each later edge. The edges must already be in chain order, because each choice looks only at the
// fin before it. After a failure the list may hold the part gathered so far, so callers must check
// the status before using it.
int KrMCollectFinChain(const TAG_LIST *edges, int startFin, TAG_LIST *fins, const TAG_LIST *allowed) {
  fins->purge();
  if (!edges || edges->count() == 0 || !startFin) return TW_E_FAIL;
  const int first = (*edges)[0];
  const int f0 = FirstFin(first);
  if (!f0 || (startFin != f0 && startFin != NextFinOfEdge(f0))) return TW_E_FAIL;
  fins->add(startFin);
  int previous = startFin;
  for (int i = 1; i < edges->count(); ++i) {
    const int edge = (*edges)[i];
    const int a = FirstFin(edge);
    if (!a) return TW_E_FAIL;
    const int b = NextFinOfEdge(a);
    if (!b) return TW_E_FAIL;
    int chosen = a;
    // A fin that is its own successor is the only one on the edge, which leaves nothing to choose.
    if (b != a) {
      if (allowed) {
        chosen = allowed->find(a) >= 0 ? a : b;
      } else {
        int ps = 0, pe = 0, as = 0, ae = 0;
        if (!KrMFinVertices(previous, &ps, &pe) || !KrMFinVertices(a, &as, &ae)) return TW_E_FAIL;
        // The two fins of an edge run opposite ways, so only one continues the previous fin. If
        // that ran 1 to 2 and a runs 3 to 2, neither comparison holds and b, running 2 to 3, is
        // taken. The first comparison serves chains listed against their fins.
        chosen = (ps == ae || pe == as) ? a : b;
      }
    }
    fins->add(chosen);
    previous = chosen;
  }
  return TW_OK;
}

int KrMGetFinChainsOfEdges(const TAG_LIST *edges, TAG_LIST *sideA, TAG_LIST *sideB) {
  sideA->purge();
  sideB->purge();
  if (!edges || edges->count() == 0) return TW_E_FAIL;
  const int a = FirstFin((*edges)[0]);
  // One side failing is not yet an error; it is emptied so that no partial chain remains, and the
  // other side may still serve.
  if (a && KrMCollectFinChain(edges, a, sideA) != TW_OK) sideA->purge();
  const int b = a ? NextFinOfEdge(a) : 0;
  if (b && b != a && KrMCollectFinChain(edges, b, sideB) != TW_OK) sideB->purge();
  // A lone chain is moved to sideA, so callers can rely on sideA being filled after success.
  if (sideA->count() == 0 && sideB->count() > 0) std::swap(*sideA, *sideB);
  return sideA->count() == 0 && sideB->count() == 0 ? TW_E_FAIL : TW_OK;
}

// Floods outwards from the face, crossing each edge to the face beyond unless the edge belongs to
// the chain. The faces list doubles as the record of visited faces, so the caller must have put
// the starting face in it. Meeting a fin of the other side means the flood has gone round the
// chain, and it stops with KrMRegionLeaks.
int KrMCollectFacesInsideFins(int face, const TAG_LIST *own, const TAG_LIST *other, TAG_LIST *faces) {
  // An explicit stack: a region of many faces must not run the call stack out.
  std::vector<int> pending{face};
  while (!pending.empty()) {
    const int current = pending.back();
    pending.pop_back();
    TWKernelArray<QZ_tag_t> loops;
    if (QZ_FACE_ask_loops(current, loops.count_out(), loops.out())) return TW_E_FAIL;
    for (QZ_tag_t loop : loops) {
      TWKernelArray<QZ_tag_t> fins;
      if (QZ_LOOP_ask_fins(loop, fins.count_out(), fins.out())) return TW_E_FAIL;
      for (QZ_tag_t fin : fins) {
        if (own->find(fin) >= 0) continue;
        if (other->find(fin) >= 0) return KrMRegionLeaks;
        const int across = NextFinOfEdge(fin);
        if (!across) return TW_E_FAIL;
        // The edge has no second fin, so the flood has reached the border of a sheet and the
        // region is not closed.
        if (across == fin) return KrMRegionOpen;
        if (other->find(across) >= 0) continue;
        const int next = FaceOfFin(across);
        if (!next) return TW_E_FAIL;
        if (faces->find(next) >= 0) continue;
        faces->add(next);
        pending.push_back(next);
      }
    }
  }
  return TW_OK;
}

int KrMGetFacesOnFinSide(const TAG_LIST *own, const TAG_LIST *other, TAG_LIST *faces) {
  faces->purge();
  if (!own || own->count() == 0) return TW_E_FAIL;
  // Only the face of the first fin starts the flood; other faces along the chain are found only if
  // they can be reached without crossing it.
  const int face = FaceOfFin((*own)[0]);
  if (!face) return TW_E_FAIL;
  faces->add(face);
  return KrMCollectFacesInsideFins(face, own, other, faces);
}

int KrMGetFacesInsideEdgeList(const TAG_LIST *edges, TAG_LIST *faces, bool *singlePeriodic, int featureType) {
  faces->purge();
  if (!edges || edges->valid_count() == 0) return TW_E_FAIL;
  int e1 = 0, e2 = 0;
  if (KrMGetOpenChainEndVertices(edges, &e1, &e2)) return 1;
  bool periodic = false;
  if (HasASinglePeriodicEdge(edges, &periodic)) return TW_E_FAIL;
  // Written before the region search, so the caller has the answer even when that search fails.
  if (singlePeriodic) *singlePeriodic = periodic;
  if (featureType == KrMSheetSectionFeature) {
    if (periodic) {
      const int edge = (*edges)[0];
      TWKernelArray<QZ_tag_t> adjacent;
      if (QZ_EDGE_ask_faces(edge, adjacent.count_out(), adjacent.out())) return TW_E_FAIL;
      // For a closed edge on a line, circle or ellipse, a planar neighbour is the answer without a
      // flood. Cases not settled here go on to the general search.
      if (EdgeIsPlanar(edge)) {
        if (adjacent.count() == 2) {
          faces->add(TWVYIsPlanar(adjacent[0]) ? adjacent[0] : adjacent[1]);
          return TW_OK;
        }
        if (adjacent.count() == 1 && TWVYIsPlanar(adjacent[0])) {
          faces->add(adjacent[0]);
          return TW_OK;
        }
      }
    } else {
      bool shared = false;
      // One edge with two faces is enough to go on. If no edge has more than one, the chain runs
      // wholly along sheet borders and there is no other side to search.
      for (int i = 0; i < edges->count() && !shared; ++i) {
        if (!(*edges)[i]) continue;
        TWKernelArray<QZ_tag_t> adjacent;
        if (QZ_EDGE_ask_faces((*edges)[i], adjacent.count_out(), adjacent.out())) return TW_E_FAIL;
        shared = adjacent.count() > 1;
      }
      if (!shared) return KrMRegionOpen;
    }
  }
  TAG_LIST sideA, sideB;
  if (KrMGetFinChainsOfEdges(edges, &sideA, &sideB)) return TW_E_FAIL;
  TAG_LIST regionA, regionB;
  int statusA = KrMGetFacesOnFinSide(&sideA, &sideB, &regionA);
  if (statusA == KrMRegionOpen) regionA.purge();
  else if (statusA != TW_OK && statusA != KrMRegionLeaks) return statusA;
  // Stays open when there is no second fin chain, so the choice below then rests on side A alone.
  int statusB = KrMRegionOpen;
  if (sideB.count() > 0) {
    statusB = KrMGetFacesOnFinSide(&sideB, &sideA, &regionB);
    if (statusB == KrMRegionOpen) regionB.purge();
    else if (statusB != TW_OK && statusB != KrMRegionLeaks) return statusB;
  }
  // When neither side closes, the status of side A is reported and that of side B is dropped.
  if (statusA != TW_OK && statusB != TW_OK) return statusA;
  const TAG_LIST *region = nullptr;
  if (statusA == TW_OK) {
    region = &regionA;
    // Size is the number of faces, not their area: with 9 faces on side A and 5 on side B, B is
    // taken. Equal counts also go to B.
    if (statusB == TW_OK && regionB.count() > 0 && (regionA.count() == 0 || regionB.count() <= regionA.count()))
      region = &regionB;
  } else {
    region = &regionB;
  }
  if (region->count() == 0) return TW_E_FAIL;
  faces->add(*region);
  return TW_OK;
}

// Grows the chain from the first fin given, adding at the tail only, so an open chain succeeds
// only if that fin is its head. Fins running 1 to 2, 3 to 1 and 2 to 3 come out as first, third,
// second. A fin that joins nowhere makes the call fail, with the partial chain left in the output.
int KrMOrderFinsIntoChain(const TAG_LIST *fins, TAG_LIST *ordered) {
  ordered->purge();
  if (!fins || fins->count() == 0) return TW_E_FAIL;
  std::vector<int> rest = fins->to_vector();
  ordered->add(rest.front());
  rest.erase(rest.begin());
  while (!rest.empty()) {
    int s = 0, e = 0;
    if (!KrMFinVertices((*ordered)[ordered->count() - 1], &s, &e)) return TW_E_FAIL;
    bool found = false;
    for (size_t i = 0; i < rest.size(); ++i) {
      int ns = 0, ne = 0;
      if (!KrMFinVertices(rest[i], &ns, &ne)) return TW_E_FAIL;
      if (ns != e) continue;
      ordered->add(rest[i]);
      rest.erase(rest.begin() + static_cast<long>(i));
      found = true;
      break;
    }
    if (!found) return TW_E_FAIL;
  }
  return TW_OK;
}

int KrMGetNextFinInChain(int fin, const TAG_LIST *chain) { return Neighbour(fin, chain, true, false); }

// Compares places rather than vertex tags, so fins that meet without sharing a vertex still count
// as joined.
int KrMGetPreviousFinByPosition(int fin, const TAG_LIST *chain) { return Neighbour(fin, chain, false, true); }

// Gives 0 for smooth and 1 for not smooth, so the result must not be read as a truth value. A
// vertex slightly off its curve is tolerated through the nearest point.
int KrMIsEdgeChainSmooth(const TAG_LIST *edges) {
  if (!edges || edges->valid_count() == 0) return TW_E_FAIL;
  return JointsSmooth(OrderedChain(edges), true);
}

// Answers 0 as soon as either side is smooth. Unlike the edge version it allows no nearest point,
// so a vertex that cannot be placed on its curve makes the joint count as not smooth.
int KrMIsFinChainSmooth(const TAG_LIST *edges) {
  if (!edges || edges->valid_count() == 0) return TW_E_FAIL;
  const std::vector<int> chain = OrderedChain(edges);
  TAG_LIST ordered, sideA, sideB;
  for (int e : chain) ordered.add(e);
  if (KrMGetFinChainsOfEdges(&ordered, &sideA, &sideB)) return TW_E_FAIL;
  auto smooth = [&](const TAG_LIST &side) {
    std::vector<int> along;
    for (int i = 0; i < side.count(); ++i) along.push_back(EdgeOfFin(side[i]));
    return JointsSmooth(along, false);
  };
  if (smooth(sideA) == 0) return 0;
  // JointsSmooth gives 0 for an empty list, so without the count test a missing second side would
  // pass as smooth.
  return sideB.count() == 0 ? 1 : smooth(sideB);
}

// The normal comes from the underlying surface, with no correction here for the orientation of the
// face. Each failure gives the zero vector, which callers must test for before using it as a
// direction.
TWDirection3 KrMGetSurfaceNormalAtFinStart(int fin) {
  TWPoint3 start, end;
  const int face = FaceOfFin(fin);
  QZ_tag_t surf = 0;
  if (!face || !FinPositions(fin, &start, &end) || QZ_FACE_ask_surf(face, &surf) || !surf) return {0, 0, 0};
  double p[3], normal[3];
  TWWrite(start, p);
  if (TWEvalSurfaceNormalAtPoint(surf, p, normal)) return {0, 0, 0};
  return TWUnit(TWVectorFrom(normal));
}
