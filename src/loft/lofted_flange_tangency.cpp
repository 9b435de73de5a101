// The pairing of two lofted-flange profiles for a developable loft: every vertex of each
// profile is joined to the point of the other profile where the other's curve has the matching
// tangent (imprinted as a vertex where none is), straight edges are paired end to end in one
// direction, and a vertex paired with several of the other profile gets a point entity so that
// the loft collapses a side there. Two profiles of one shape skip all this.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "diagnostics/services.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/loft_profile.h"
#include "loft/lofted_flange_steps.h"
#include "math/status_codes.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/patch_face_split.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/sm_distances.h"
#include "unfold/tangency_solver.h"

namespace {

// Arcs whose angles differ by less than this still lie on one developable band.
constexpr double kEqualArcAngle = 5 * tw::kPointTolerance;
// The search for the nearest partner starts beyond any model's size.
constexpr double kNoPartnerDistance = 4294967295.0;

// TWGetVertexPoint answers non-zero on failure, so the result is turned round here: true means the
// position was read, and on false *p is left as it was.
bool Position(int vertex, TWPoint3 *p) {
  double x[3];
  if (TWGetVertexPoint(vertex, x)) {
    TWPrintMessage("TW_VERTEX_ask_position \n");
    return false;
  }
  *p = TWPointFrom(x);
  return true;
}

// The edge tags replace whatever the vector held, and the senses are asked for but dropped. On
// failure the vector is not touched.
bool EdgesAt(int vertex, std::vector<int> *edges) {
  TWKernelArray<QZ_tag_t> at;
  TWKernelArray<QZ_logical_t> senses;
  if (QZ_VERTEX_ask_oriented_edges(vertex, at.count_out(), at.out(), senses.out()) != QZ_ERROR_no_errors) return false;
  *edges = at.take();
  return true;
}

bool EdgeVertices(int edge, int v[2]) {
  QZ_tag_t t[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, t) != QZ_ERROR_no_errors) return false;
  v[0] = t[0];
  // A closed edge with one vertex at both ends yields that vertex once and 0 in the second slot.
  // Callers therefore test each slot before using it, and none handles the same vertex twice.
  v[1] = t[1] == t[0] ? 0 : t[1];
  return true;
}

// What the tangency search needs to know of an edge: its curve, the curve's class, the parameter
// interval the edge covers, and whether the edge runs with the curve or against it.
struct EdgeGeometry {
  int curve = 0;
  QZ_class_t klass = 0;
  double interval[2] = {0, 0};
  bool sense = true;  // the edge runs with its curve
};

bool AskGeometry(int edge, EdgeGeometry *g) {
  QZ_INTERVAL_t iv{};
  QZ_logical_t sense = 1;
  QZ_tag_t curve = 0;
  QZ_VECTOR_t ends[2];
  // An edge without a curve counts as a failure even when the kernel call itself succeeds, since
  // the callers go on to use the curve or its class.
  if (QZ_EDGE_ask_geometry(edge, 1, &curve, &g->klass, ends, &iv, &sense) != QZ_ERROR_no_errors || !curve) {
    TWPrintMessage("QZ_EDGE_ask_geometry \n");
    return false;
  }
  g->curve = curve;
  g->interval[0] = iv.value[0];
  g->interval[1] = iv.value[1];
  g->sense = sense != 0;
  return true;
}

// Gives 0 when the vertex is in no pair. With several pairs it gives the partner from the earliest
// one.
int PartnerOf(int vertex, const KrMVertexPairs &pairs) {
  int partner = 0;
  (void)KrMFindMappedPartner(vertex, pairs, &partner);
  return partner;
}

bool InPairs(int vertex, const KrMVertexPairs &pairs) { return KrMFindMappedPartner(vertex, pairs, nullptr) != 0; }

// A failed query reads the same as a vertex on another body.
bool OnBody(int vertex, int body) {
  QZ_tag_t b = 0;
  return QZ_VERTEX_ask_body(vertex, &b) == QZ_ERROR_no_errors && b == body;
}

// Nothing here stops a vertex from entering a second pair. Several vertices sharing one partner is
// a legitimate result, and KrMGetMultiplyMappedVertices later looks for exactly that.
void AddPair(KrMVertexPairs *pairs, int vertex, int partner) { (void)pairs->Add(KrMVertexPair{vertex, partner}); }

}  // namespace

// ---- small queries ---------------------------------------------------------------------------

int KrMFindMappedPartner(int vertex, const KrMVertexPairs &pairs, int *partner) {
  // Both members are compared because the walked profile changes from pass to pass. With the pair
  // {5, 9}, asking for 9 gives 5 and asking for 5 gives 9. The earliest match wins, so the order
  // in which pairs were added matters for a vertex held by several.
  for (std::int32_t i = 0; i < pairs.GetSize(); ++i) {
    const KrMVertexPair &p = pairs.data[i];
    if (p.vertex != vertex && p.partner != vertex) continue;
    if (partner) *partner = p.vertex == vertex ? p.partner : p.vertex;
    return 1;
  }
  return 0;
}

int KrMIsEndVertex(int vertex, bool *end) {
  std::vector<int> edges;
  // A profile is a chain, so a vertex joining three or more edges is refused rather than
  // classified.
  if (!EdgesAt(vertex, &edges) || edges.size() > 2) return 0;
  *end = edges.size() == 1;
  return 1;
}

int KrMGetOtherEdgeAtVertex(int *other, int vertex, int edge) {
  std::vector<int> edges;
  if (!EdgesAt(vertex, &edges) || edges.size() > 2) return 0;
  *other = 0;
  for (int e : edges)
    if (e != edge) *other = e;
  return 1;
}

int KrMGetAdjacentVertices(int vertex, std::vector<int> *adjacent) {
  std::vector<int> edges;
  if (!EdgesAt(vertex, &edges) || edges.size() > 2) return 0;
  for (int e : edges) {
    int v[2];
    // A closed edge has 0 in its second slot and so fails here: it has no far vertex to offer.
    // Results are appended, so the caller passes an empty vector.
    if (!EdgeVertices(e, v) || !v[0] || !v[1]) return 0;
    adjacent->push_back(v[0] == vertex ? v[1] : v[0]);
  }
  return 1;
}

int GetTheMapVertexCorrespondingToMapPt(int *vertex, const TWPoint3 &point, int edge) {
  int v[2];
  if (!EdgeVertices(edge, v) || !v[0]) return 0;
  // Finding no vertex at the point is still a success. The caller presets its vertex to 0 and
  // reads an unchanged 0 as "imprint one".
  for (int k = 0; k < 2; ++k) {
    if (!v[k]) continue;
    TWPoint3 p;
    if (!Position(v[k], &p)) return 0;
    if (TWSMArePointsCoincident(p, point)) {
      *vertex = v[k];
      return 1;
    }
  }
  return 1;
}

// ---- pairing ---------------------------------------------------------------------------------

int KrMImprintTangencyPoint(const TWPoint3 &q, int edge, KrMLoftProfile *other, int *vertex) {
  int from = 0, fin = 0;
  if (KrMFromVertex(edge, other, &from, &fin)) {
    TWPrintMessage("KrMFromVertex \n");
    return 0;
  }
  QZ_tag_t body = 0;
  if (QZ_EDGE_ask_body(other->entities[0], &body) != QZ_ERROR_no_errors) return 0;
  // Asked before the imprint, because splitting the edge moves one of its ends; the answer is then
  // handed to the insertion that places the new edge in the profile.
  int entry = 0;
  if (KrMEdgeStartFromEdges(edge, other, &entry)) {
    TWPrintMessage("KrMEdgeStartFromEdges \n");
    return 0;
  }
  QZ_POINT_sf_t sf{};
  sf.position = TWToKernel(q);
  QZ_tag_t point = 0;
  if (QZ_POINT_create(&sf, &point) != QZ_ERROR_no_errors) {
    TWPrintMessage("QZ_POINT_create \n");
    return 0;
  }
  QZ_tag_t newVertex = 0, newEdge = 0;
  if (QZ_EDGE_imprint_point(edge, point, &newVertex, &newEdge) != QZ_ERROR_no_errors) return 0;
  *vertex = newVertex;
  // Without a new edge nothing was split, so the profile keeps its entries and just the vertex is
  // handed back.
  if (newEdge && KrMInsertSplitEdgeInProfile(other, edge, newEdge, newVertex, entry)) return 0;
  return 1;
}

int KrMMapVertexToTangencyPoint(int v, int e, int endKind, int d, KrMLoftProfile *other, KrMVertexPairs *pairs,
                                bool *found) {
  *found = false;
  if (!v || !e || !other) {
    TWPrintMessage("Invalid input \n");
    return 0;
  }
  TWPoint3 p;
  if (!Position(v, &p)) return 0;
  EdgeGeometry g;
  if (!AskGeometry(e, &g)) return 0;
  TWVector3 tangent;
  if (KrMCurveTangent(g.curve, p, &tangent)) {
    TWPrintMessage("KrMCurveTangent \n");
    return 0;
  }
  // The walking direction is saved as +1 or -1 before d is changed below. The two serve different
  // ends: s is compared with the other profile's direction, while d tells the solver how the walk
  // runs along the curve. For a forward walk over an edge that runs against its curve, s stays 1
  // and d becomes 0.
  const int s = d ? 1 : -1;
  if (!g.sense) d = !d;
  const double P[3] = {p.x, p.y, p.z};
  const double D[3] = {tangent.x, tangent.y, tangent.z};
  struct Candidate {
    TWPoint3 q{0, 0, 0};
    int edge = 0;
    bool atEnd = false;
    int vertex = 0;
  } best;
  bool have = false;
  for (int i = 0; i < other->count; ++i) {
    int f = 0;
    // Entries that yield no edge, such as inserted points, cannot hold a tangency point and are
    // passed over.
    if (KrMGetProfileEdge(i, other, &f) || !f) continue;
    EdgeGeometry h;
    if (!AskGeometry(f, &h)) return 0;
    // The same conversion as for d, now for the other profile: its direction, reversed when this
    // edge runs against its curve.
    int flag = other->direction == 1 ? 1 : 0;
    if (!h.sense) flag = !flag;
    int ok = 0, atEnd = 0;
    double t = 0, q[3] = {0, 0, 0};
    if (!TWSMFindCorrespondingTangencyPoint(P, D, d, h.interval[1] + 1.0, h.curve, h.interval, flag, &ok, &t, q,
                                            &atEnd)) {
      TWPrintMessage("KrMFindCorrespondingTangencyPtOnOtherCurve \n");
      return 0;
    }
    // No matching tangent on this edge is an ordinary outcome; the search goes on with the next
    // entry.
    if (!ok) continue;
    const TWPoint3 Q = TWPointFrom(q);
    bool take = false;
    // The first candidate is taken unconditionally. After that a point at an edge's end beats an
    // interior one whatever the distance, and distance decides only between two of the same kind.
    // With an interior point at distance 2, then an end point at 9, then an interior point at 1,
    // the end point at 9 is kept.
    if (!have) take = true;
    else if (atEnd && !best.atEnd) take = true;
    else if (!atEnd && best.atEnd) take = false;
    else if (TWDistance(Q, p) < TWDistance(best.q, p)) {
      // For an end vertex a nearer point of the same kind must also lie on the matching end entry.
      // With endKind 1 and s = 1, that is entry 0 when the other profile's direction is 1, and the
      // last entry when it is -1; endKind 2 is the mirror image.
      const bool first = i == 0, last = i == other->count - 1;
      if (endKind == 0) take = true;
      else if (endKind == 1) take = (first && s == other->direction) || (last && s != other->direction);
      else take = (first && s != other->direction) || (last && s == other->direction);
    }
    if (!take) continue;
    best = Candidate{Q, f, atEnd != 0, 0};
    have = true;
    if (best.atEnd && !GetTheMapVertexCorrespondingToMapPt(&best.vertex, Q, f)) {
      TWPrintMessage("GetTheMapVertexCorrespondingToMapPt \n");
      return 0;
    }
  }
  *found = have;
  // Finding nothing is a success with *found false and no pair added; the vertex may still get a
  // partner when the other profile is walked.
  if (!have) return 1;
  // The imprint waits until the loop has ended and is done for the winner alone. Inside the loop
  // it would split an edge and add an entry to the very profile being scanned, and would leave
  // vertices behind for candidates that lost.
  int partner = best.vertex;
  // A point at an end of the interval that no vertex of the edge holds is imprinted like any other.
  if (!best.atEnd || !partner) {
    if (!KrMImprintTangencyPoint(best.q, best.edge, other, &partner)) {
      TWPrintMessage("KrMFindCorrespondingTangencyPtOnOtherCurve \n");
      return 0;
    }
  }
  AddPair(pairs, v, partner);
  return 1;
}

int KrMAlignLinearEdgeMapping(const std::vector<int> &vertices, KrMVertexPairs *pairs) {
  // The caller passes the vertices it has just tried to map, so an edge with an end paired earlier
  // arrives here with fewer than two and is left alone.
  if (vertices.size() != 2) return 1;
  const int p = vertices[0], q = vertices[1];
  if (!InPairs(p, *pairs) || !InPairs(q, *pairs)) return 1;
  int pp = PartnerOf(p, *pairs), qq = PartnerOf(q, *pairs);
  if (!pp != !qq) return 0;
  if (!pp) return 1;
  // Both ends of the line met the same vertex. If a straight edge leaves that vertex, its two ends
  // become the partners, so that line maps to line. If none does, the shared partner stays and
  // later leads to a point entity.
  if (pp == qq) {
    std::vector<int> edges;
    if (!EdgesAt(pp, &edges) || edges.size() > 2) return 0;
    int linear = 0;
    for (int e : edges)
      if (!linear && TWVYIsLinearEdge(e)) linear = e;
    if (!linear) return 1;
    int v[2];
    if (!EdgeVertices(linear, v)) return 0;
    pp = v[0];
    qq = v[1];
  }
  TWPoint3 a, b, c, d;
  if (!Position(p, &a) || !Position(q, &b) || !Position(pp, &c) || !Position(qq, &d)) return 0;
  // The partners must run the same way as the edge, or the loft between the two lines would cross
  // over itself. With p at (0,0), q at (10,0), pp at (8,5) and qq at (1,5), the dot product is 10
  // x -7 = -70, so they are swapped and p gets the vertex at (1,5).
  if (TWDot(b - a, d - c) < tw::kParallelTolerance) std::swap(pp, qq);
  // Every pair holding p or q is rewritten, not just the first. The vertex of the edge keeps its
  // slot and the opposite slot receives the new partner.
  for (std::int32_t i = 0; i < pairs->GetSize(); ++i) {
    KrMVertexPair &pair = pairs->data[i];
    if (pair.vertex == p) pair.partner = pp;
    else if (pair.partner == p) pair.vertex = pp;
    else if (pair.vertex == q) pair.partner = qq;
    else if (pair.partner == q) pair.vertex = qq;
  }
  return 1;
}

int KrMAreAllProfileVerticesMapped(const KrMVertexPairs &pairs, const KrMLoftProfile &profile, bool *all) {
  for (int i = 0; i < profile.count; ++i) {
    int e = 0;
    // Point entities have no vertices to check, so they do not count against completeness.
    if (KrMGetProfileEdge(i, &profile, &e) || !e) continue;
    int v[2];
    if (!EdgeVertices(e, v)) return 0;
    for (int k = 0; k < 2; ++k)
      if (v[k] && !InPairs(v[k], pairs)) {
        *all = false;
        return 1;
      }
  }
  *all = true;
  return 1;
}

int KrMAlignSingleEdgeProfileStart(KrMLoftProfile *a, KrMLoftProfile *b, const KrMLoftedFlangeSection &sa,
                                   const KrMLoftedFlangeSection &sb, int flagA, int flagB,
                                   const KrMVertexPairs &pairs) {
  // With both flags or neither there is no profile that should follow the other, and the order
  // stays.
  if ((flagA != 0) == (flagB != 0)) return 1;
  // The section whose flag is clear supplies the start. With flagB set, the vertex at section A's
  // reference point is looked up and profile b is reordered to begin at its partner.
  const KrMLoftedFlangeSection &fixed = flagB ? sa : sb;
  KrMLoftProfile *moved = flagB ? b : a;
  int vertex = 0;
  if (KrMFindVertexAtPoint(fixed.wire, fixed.referencePoint, &vertex) || !vertex) return 0;
  const int partner = PartnerOf(vertex, pairs);
  if (!partner) return 0;
  // The edges are written over the profile's own array and its count stays. This works while the
  // array holds edges alone, so it has to come before any point is inserted.
  return KrMGetOrderedEdgesFromVertex(partner, moved->count, moved->entities) == 0 ? 1 : 0;
}

// ---- point insertion -------------------------------------------------------------------------

int KrMGetMultiplyMappedVertices(const KrMVertexPairs &pairs, int body, std::vector<int> *out) {
  std::vector<int> members;
  for (std::int32_t i = 0; i < pairs.GetSize(); ++i) {
    const KrMVertexPair &p = pairs.data[i];
    // Each pair contributes its member on this body, whichever slot that is in.
    const int m = OnBody(p.vertex, body) ? p.vertex : p.partner;
    if (!OnBody(m, body)) return 0;
    members.push_back(m);
  }
  // For pairs {1, 7}, {2, 7} and {3, 8} seen from the body of 7 and 8, the members are 7, 7, 8 and
  // the result is 7 alone.
  for (int m : members)
    if (std::count(members.begin(), members.end(), m) > 1 && std::find(out->begin(), out->end(), m) == out->end())
      out->push_back(m);
  return 1;
}

int KrMInsertTagIntoArray(int count, int index, int value, QZ_tag_t **array) {
  // An empty array may be null, and index 0 is then the one valid place. An index equal to count
  // appends.
  if (!array || index < 0 || index > count || (count > 0 && !*array)) return 0;
  std::vector<int> tags(*array, *array + count);
  tags.insert(tags.begin() + index, value);
  KrMLoftProfile grown;
  // The new array is made in full before the old one is released, so a failure here leaves the
  // caller's array usable.
  if (KrMMakeLoftProfile(static_cast<int>(tags.size()), tags.data(), 1, &grown)) return 0;
  KrMLoftProfile old;
  old.count = count;
  old.entities = *array;
  KrMReleaseLoftProfile(&old);
  *array = grown.entities;
  // The caller owns the new array from here on, so the local profile must let go of it.
  grown.entities = nullptr;
  return 1;
}

namespace {

// A copy of the vertex's point, inserted into the profile's entity array at the index: 1, or 0
// with the copy deleted.
int InsertPointCopy(KrMLoftProfile *profile, int vertex, int index) {
  QZ_tag_t point = 0, copy = 0;
  if (QZ_VERTEX_ask_point(vertex, &point) != QZ_ERROR_no_errors || QZ_ENTITY_copy(point, &copy) != QZ_ERROR_no_errors)
    return 0;
  // Until Release below, the copy belongs to this owner, so a refused insertion deletes it instead
  // of leaving a stray point.
  CTWScratchEntity owner(copy);
  // A negative index is how KrMInsertPointAtProfileEnd reports that the edge is at neither end.
  if (index < 0 || !KrMInsertTagIntoArray(profile->count, index, copy, &profile->entities)) return 0;
  // The array helper receives the count by value, so the profile's count has to be raised here to
  // stay in step with its array.
  ++profile->count;
  (void)owner.Release();
  return 1;
}

}  // namespace

int KrMInsertPointAtProfileEnd(KrMLoftProfile *profile, int vertex, int edge) {
  const int n = profile->count;
  int index = -1;
  if (n > 0 && profile->entities[0] == edge) index = 0;
  else if (n > 0 && profile->entities[n - 1] == edge) index = n;
  return InsertPointCopy(profile, vertex, index);
}

int KrMInsertPointBetweenEdges(int vertex, int e1, int e2, KrMLoftProfile *profile, const KrMLoftProfile &other) {
  const int n = profile->count;
  // Only a closed profile's start vertex joins its last entry to its first: the middle vertex of
  // an open profile of two edges joins them too, and its point goes between them.
  TWPoint3 start;
  int startVertex = 0;
  const bool wraps = KrMGetProfileStartPoint(profile, &start, &startVertex) == 0 && startVertex == vertex;
  const bool ends = wraps && n > 1 &&
                    ((profile->entities[0] == e1 && profile->entities[n - 1] == e2) ||
                     (profile->entities[0] == e2 && profile->entities[n - 1] == e1));
  int index = 0;
  if (ends) {
    index = other.count > 0 && TWVYIsLinearEdge(other.entities[0]) ? 0 : n;
  } else {
    for (int i = 0; i + 1 < n; ++i) {
      const int a = profile->entities[i], b = profile->entities[i + 1];
      // The point goes in front of the second of the two neighbours. For entries x, y, z and the
      // edges z and y, the match is at i = 1 and the index is 2, giving x, y, point, z.
      if ((a == e1 && b == e2) || (a == e2 && b == e1)) {
        index = i + 1;
        break;
      }
    }
  }
  return InsertPointCopy(profile, vertex, index);
}

int KrMInsertProfilePoints(KrMLoftProfile *profile, const std::vector<int> &vertices, const KrMLoftProfile &other) {
  for (int v : vertices) {
    // The place is found from the vertex's edges and not from a stored index, because each
    // insertion shifts the entries behind it.
    std::vector<int> edges;
    if (!EdgesAt(v, &edges)) return 0;
    int inserted = 0;
    if (edges.size() == 1) inserted = KrMInsertPointAtProfileEnd(profile, v, edges[0]);
    else if (edges.size() == 2) inserted = KrMInsertPointBetweenEdges(v, edges[0], edges[1], profile, other);
    // A vertex with no edge or more than two has no place in a chain and ends the work; points
    // inserted before it stay in the profile.
    if (!inserted) return 0;
  }
  return 1;
}

// ---- completion by neighbours ----------------------------------------------------------------

int KrMFindNearestPartnerCandidate(const KrMVertexPairs &pairs, int vertex, int reference, int *partner) {
  *partner = 0;
  std::vector<int> partners;
  for (std::int32_t i = 0; i < pairs.GetSize(); ++i) {
    const KrMVertexPair &p = pairs.data[i];
    if (p.vertex == vertex) partners.push_back(p.partner);
    else if (p.partner == vertex) partners.push_back(p.vertex);
  }
  // A sole partner is taken without looking at positions or at how many edges it has.
  if (partners.size() == 1) {
    *partner = partners[0];
    return 1;
  }
  TWPoint3 at;
  if (!Position(reference, &at)) return 0;
  double nearest = kNoPartnerDistance;
  for (int candidate : partners) {
    std::vector<int> edges;
    if (!EdgesAt(candidate, &edges)) return 0;
    // Among several partners just the end vertices compete. With end vertices at distances 4 and 6
    // and a vertex of two edges at 1, the one at 4 is chosen; on a tie the earlier pair wins.
    if (edges.size() != 1) continue;
    TWPoint3 p;
    if (!Position(candidate, &p)) return 0;
    if (TWDistance(p, at) < nearest) {
      nearest = TWDistance(p, at);
      *partner = candidate;
    }
  }
  return 1;
}

int KrMMapRemainingVertices(const KrMLoftProfile &profile, KrMVertexPairs *pairs, bool *complete) {
  *complete = false;
  QZ_tag_t body = 0;
  // The body is asked through the first entry, which therefore has to be an edge.
  if (profile.count < 1 || QZ_EDGE_ask_body(profile.entities[0], &body) != QZ_ERROR_no_errors) {
    TWPrintMessage("QZ_EDGE_ask_body \n");
    return 0;
  }
  TWKernelArray<QZ_tag_t> all;
  if (QZ_BODY_ask_vertices(body, all.count_out(), all.out()) != QZ_ERROR_no_errors) return 0;
  std::vector<int> left;
  for (QZ_tag_t v : all)
    if (!InPairs(v, *pairs)) left.push_back(v);
  // Each vertex paired lets its neighbours be paired in turn, so the scan starts again.
  for (std::size_t i = 0; i < left.size();) {
    std::vector<int> adjacent;
    if (!KrMGetAdjacentVertices(left[i], &adjacent) || adjacent.size() > 2) return 0;
    int partner = 0;
    for (int c : adjacent) {
      if (!InPairs(c, *pairs)) continue;
      if (!KrMFindNearestPartnerCandidate(*pairs, c, left[i], &partner)) return 0;
      // The first paired neighbour settles the matter, even when it offers no partner; the second
      // neighbour is then not consulted.
      break;
    }
    if (!partner) {
      ++i;
      continue;
    }
    // The new pair makes this vertex a paired neighbour for the next ones. In a chain 1-2-3 where
    // just 1 is paired, with 9, vertex 2 takes 9 and then 3 takes 9 from 2. Each restart follows a
    // removal, so the loop ends.
    AddPair(pairs, left[i], partner);
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
    i = 0;
  }
  *complete = left.empty();
  return 1;
}


int KrMAreProfilesCongruent(const KrMLoftProfile &a, const KrMLoftProfile &b, bool *congruent, bool *equalArcs) {
  *congruent = false;
  // Differing shapes are an answer, not an error: the function returns 1 with *congruent false.
  if (a.count != b.count) return 1;
  for (int i = 0; i < a.count; ++i) {
    EdgeGeometry ga, gb;
    if (!AskGeometry(a.entities[i], &ga) || !AskGeometry(b.entities[i], &gb)) return 0;
    if (ga.klass != gb.klass) return 1;
    double sa[3], ea[3], sb[3], eb[3];
    if (!TW_EDGE_ask_end_points(a.entities[i], sa, ea) || !TW_EDGE_ask_end_points(b.entities[i], sb, eb)) return 0;
    if (ga.klass == QZ_CLASS_line) {
      const TWVector3 da = TWUnitVector(TWPointFrom(ea) - TWPointFrom(sa));
      const TWVector3 db = TWUnitVector(TWPointFrom(eb) - TWPointFrom(sb));
      // The inner absolute value lets opposite directions pass as parallel: a dot product of -1
      // gives 1 - 1 = 0.
      if (std::fabs(1 - std::fabs(TWDot(da, db))) > tw::kLinearTolerance) return 1;
    } else if (ga.klass == QZ_CLASS_circle) {
      // A circle's parameter is its angle, so the interval's length is the angle swept. Radii are
      // not compared: quarter arcs of radius 2 and 5 both give pi/2 and match.
      const double angleA = std::fabs(ga.interval[1] - ga.interval[0]);
      const double angleB = std::fabs(gb.interval[1] - gb.interval[0]);
      const double diff = std::fabs(angleA - angleB);
      if (diff > tw::kLinearTolerance) {
        if (diff < kEqualArcAngle) {
          const double gap = TWGetMinimumDistance(a.entities[0], b.entities[0]);
          const double startGap = TWDistance(TWPointFrom(sa), TWPointFrom(sb));
          const double endGap = TWDistance(TWPointFrom(ea), TWPointFrom(eb));
          if (std::fabs(gap - startGap) <= tw::kLinearTolerance && std::fabs(gap - endGap) <= tw::kLinearTolerance)
            *equalArcs = true;
        }
        return 1;
      }
    } else {
      // Curves other than lines and circles are not compared, so even two identical splines send
      // the pair through the full vertex pairing.
      return 1;
    }
  }
  *congruent = true;
  return 1;
}

int TWSMPreProcessCSForDRS(KrMLoftProfile *a, KrMLoftProfile *b, const KrMLoftedFlangeSection &sectionA,
                           const KrMLoftedFlangeSection &sectionB, int singleEdgeA, int singleEdgeB, int *developable) {
  KrMVertexPairs pairs;
  // The profile with more entries is walked first, and b when they are equal: counts of 5 and 3
  // start with a, 4 and 4 with b.
  KrMLoftProfile *walked = a->count > b->count ? a : b;
  KrMLoftProfile *other = walked == a ? b : a;
  // Starting as true keeps a first pass without any find from ending the work before the other
  // profile has been walked.
  bool foundBefore = true;
  // Each pass can only add pairs; two passes in a row that add none end the pairing.
  for (int guard = 0; guard < 4 * (a->count + b->count + 4); ++guard) {
    bool foundNow = false;
    // Imprints made during this pass go into the other profile, so the index into the walked one
    // stays valid.
    for (int i = 0; i < walked->count; ++i) {
      const int e = walked->entities[i];
      QZ_class_t klass = 0;
      if (QZ_ENTITY_ask_class(e, &klass) != QZ_ERROR_no_errors) return 0;
      if (klass != QZ_CLASS_edge) continue;
      const bool linear = TWVYIsLinearEdge(e) != 0;
      int v[2];
      if (!EdgeVertices(e, v)) return 0;
      std::vector<int> candidates;
      for (int k = 0; k < 2; ++k) {
        if (!v[k] || InPairs(v[k], pairs)) continue;
        if (!linear) {
          int otherEdge = 0;
          if (!KrMGetOtherEdgeAtVertex(&otherEdge, v[k], e)) return 0;
          // Where a curved edge meets a straight one, the shared vertex is left for the straight
          // edge's turn. Both ends of the line are then mapped by its own tangent and can be
          // aligned together.
          if (otherEdge && TWVYIsLinearEdge(otherEdge)) continue;
        }
        candidates.push_back(v[k]);
      }
      for (int c : candidates) {
        bool end = false;
        if (!KrMIsEndVertex(c, &end)) return 0;
        const int endKind = !end ? 0 : (i == 0 ? 1 : 2);
        bool found = false;
        if (!KrMMapVertexToTangencyPoint(c, e, endKind, walked->direction == 1 ? 1 : 0, other, &pairs, &found))
          return 0;
        if (found) foundNow = true;
      }
      // This needs the partners of both ends, so it follows the loop over the candidates.
      if (linear && !KrMAlignLinearEdgeMapping(candidates, &pairs)) return 0;
    }
    bool allWalked = false, allOther = false;
    if (!KrMAreAllProfileVerticesMapped(pairs, *walked, &allWalked) ||
        !KrMAreAllProfileVerticesMapped(pairs, *other, &allOther))
      return 0;
    if (allWalked && allOther) {
      // The reordering comes before the point insertion below, while both profiles still consist
      // of their edges.
      if ((singleEdgeA || singleEdgeB) &&
          !KrMAlignSingleEdgeProfileStart(a, b, sectionA, sectionB, singleEdgeA, singleEdgeB, pairs))
        return 0;
      int result = 1;
      for (KrMLoftProfile *p : {walked, other}) {
        QZ_tag_t body = 0;
        // The body is read before points go into this profile, since an insertion at index 0 would
        // put a point where the first edge was.
        if (p->count < 1 || QZ_EDGE_ask_body(p->entities[0], &body) != QZ_ERROR_no_errors) return 0;
        std::vector<int> multiple;
        if (!KrMGetMultiplyMappedVertices(pairs, body, &multiple)) return 0;
        if (!multiple.empty()) result = KrMInsertProfilePoints(p, multiple, p == walked ? *other : *walked);
        if (!result) return 0;
      }
      // On this path *developable is not written, so the caller has to set it beforehand. It is
      // cleared just where the pairing is given up.
      return result;
    }
    if (!foundNow && !foundBefore) {
      *developable = 0;
      return 1;
    }
    // The roles change so that vertices without a match in one direction can be reached from the
    // other profile, including the vertices just imprinted there.
    std::swap(walked, other);
    foundBefore = foundNow;
  }
  *developable = 0;
  return 1;
}
