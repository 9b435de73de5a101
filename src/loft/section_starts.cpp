// Where a loft section starts and how its fins run: imprints at or near a position, a start at an
// arc-length distance round a closed edge, the fins in walking order from the start, and the seam
// direction a free-seam section takes from its fixed neighbours.
#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "featurecore/edge_chains.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/face_normals.h"
#include "loft/cross_section.h"
#include "loft/fin_chains.h"
#include "loft/position_queries.h"
#include "math/tolerances.h"

namespace {

constexpr double kUnset = 1e30;

bool FinStartPoint(int fin, TWPoint3 *p) {
  int start = 0, end = 0;
  return KrMFinVertices(fin, &start, &end) && KrMVertexPosition(start, p);
}

}  // namespace

int KrMLoftCrossSection::AttachSurfaces() { return TWAttachMissingFaceSurfaces(wireBody) ? TW_E_FAIL : TW_OK; }

// Moves the position to the nearest point of the section's edges before imprinting it. If the list
// holds no valid edge, the edges of the whole body are searched instead. The optional tolerance
// steers only this search; the imprint uses the coincidence tolerance.
int KrMLoftCrossSection::ImprintNearestPoint(const TWPoint3 &p, bool keepSeam, int *vertex, const double *tolerance) {
  TWKernelArray<QZ_tag_t> bodyEdges;
  std::vector<QZ_tag_t> candidates;
  for (int i = 0; i < edges.count(); ++i)
    if (edges[i]) candidates.push_back(edges[i]);
  if (candidates.empty()) {
    if (QZ_BODY_ask_edges(GetBody(), bodyEdges.count_out(), bodyEdges.out())) return TW_E_FAIL;
    candidates.assign(bodyEdges.begin(), bodyEdges.end());
  }
  TWPoint3 at = p;
  if (!candidates.empty()) {
    QZ_range_o_t options = KrMMinimumRangeOptions();
    if (tolerance) {
      options.tolerance = *tolerance;
      options.have_tolerance = 1;
    }
    QZ_range_r_t range{};
    const QZ_VECTOR_t kp = TWToKernel(p);
    // If the search fails or finds nothing, the position is imprinted as it was given.
    if (QZ_TOPOL_range_array_vector(static_cast<int>(candidates.size()), candidates.data(), &kp, &options, &range) ==
            QZ_ERROR_no_errors &&
        range.result == QZ_range_result_found_c)
      at = TWPointFrom(range.end[0].vector);
  }
  return ImprintPoint(at, keepSeam, vertex, true, false, tw::kCoincidenceTolerance);
}

int KrMLoftCrossSection::PlaceStartVertexAtVertex(int vertex, bool keep) {
  double precision = tw::kCoincidenceTolerance;
  // The default is set again on failure, so that whatever the query may have left in the variable
  // is not used.
  if (QZ_VERTEX_ask_precision(vertex, &precision)) precision = tw::kCoincidenceTolerance;
  TWPoint3 p;
  if (!KrMVertexPosition(vertex, &p)) return 0;
  return PlaceStartVertex(p, keep, &precision);
}

int KrMLoftCrossSection::SetStartAtDistance(double distance, bool keepSeam) {
  int placed = 0;
  if (sheetBody && edges.count() > 0) {
    for (int i = 1; i < edges.count() && !placed; ++i) {
      int made = 0, newEdge = 0;
      if (KrMSplitClosedEdgeAtDistance(edges[i], distance, keepSeam, &made, &newEdge)) continue;
      placed = 1;
      if (!keepSeam) sheetStartVertex = made;
      if (newEdge) {
        edges.add(newEdge);
        // The new edge was merely appended at the end. The list is copied and emptied so that the
        // ordering can read the copy and write the edges back in chain order.
        TAG_LIST rest = edges;
        edges.purge();
        TWOrderEdgesIntoChain(&rest, &edges, true, tw::kLinearTolerance);
      }
    }
  }
  if (wireBody) {
    TWKernelArray<QZ_tag_t> wireEdges;
    if (QZ_BODY_ask_edges(wireBody, wireEdges.count_out(), wireEdges.out()) == 0) {
      // With a wire body whose edges can be read, the result tells whether the wire was split,
      // whatever happened on the sheet.
      placed = 0;
      for (QZ_tag_t e : wireEdges) {
        int made = 0;
        if (KrMSplitClosedEdgeAtDistance(e, distance, keepSeam, &made)) continue;
        startVertex = made;
        placed = 1;
        break;
      }
    }
    // The start point follows the wire's start vertex, placed now or before.
    TWPoint3 p;
    if (KrMVertexPosition(startVertex, &p)) startPoint = p;
  }
  return placed;
}

// Returns 1 after replacing the edge order and both start fins together, and 0 with the section
// unchanged. The new order is built in a local list, so a failing query halfway does not leave the
// edges partly reordered.
int KrMLoftCrossSection::ReorderEdgesAlongFins() {
  if (edges.count() < 2) return 0;
  TAG_LIST fins;
  if (KrMCollectFinChain(&edges, startFin, &fins) || fins.count() < 2) return 0;
  TWPoint3 a, b;
  if (!FinStartPoint(fins[0], &a) || !FinStartPoint(fins[1], &b)) return 0;
  if (TWDistance(a, b) <= tw::kLinearTolerance) return 0;
  TAG_LIST chain;
  if (KrMOrderFinsIntoChain(&fins, &chain) || chain.count() == 0) return 0;
  TAG_LIST reordered;
  int fin = chain[0];
  for (int i = 0; i < chain.count() && fin; ++i) {
    QZ_tag_t edge = 0;
    if (QZ_FIN_ask_edge(fin, &edge)) return 0;
    reordered.add(edge);
    fin = KrMGetNextFinInChain(fin, &chain);
    if (fin == chain[0]) break;
  }
  edges = reordered;
  outerFin = startFin = chain[0];
  return 1;
}

// The ordered fins are worked out once and kept in finArray; later calls reuse them, even if the
// start point has moved since. The array is filled only after the steps that can fail, so a failed
// ordering is tried afresh next time.
int KrMLoftCrossSection::GetOrderedFins(bool align, std::vector<int> *fins) {
  fins->clear();
  if (finArray.empty()) {
    TAG_LIST raw;
    if (sheetBody && edges.count() > 0) {
      if (KrMCollectFinChain(&edges, startFin, &raw)) return TW_E_FAIL;
    } else {
      TWKernelArray<QZ_tag_t> wireEdges;
      if (QZ_BODY_ask_edges(wireBody, wireEdges.count_out(), wireEdges.out())) return TW_E_FAIL;
      for (QZ_tag_t e : wireEdges) {
        QZ_tag_t fin = 0;
        if (QZ_EDGE_ask_first_fin(e, &fin) || !fin) return TW_E_FAIL;
        raw.add(fin);
      }
    }
    TAG_LIST chain;
    if (KrMOrderFinsIntoChain(&raw, &chain)) return TW_E_FAIL;
    // The chain turned round so that it begins at the start point.
    int first = -1;
    for (int i = 0; i < chain.count() && first < 0; ++i) {
      TWPoint3 p;
      if (FinStartPoint(chain[i], &p) && TWDistance(p, startPoint) <= tw::kLinearTolerance) first = i;
    }
    if (first < 0) return TW_E_FAIL;
    // Turns the chain without changing its cyclic order: four fins with first = 2 come out as 2,
    // 3, 0, 1.
    for (int i = 0; i < chain.count(); ++i) finArray.push_back(chain[(first + i) % chain.count()]);
  }
  if (align)
    for (int fin : finArray) {
      QZ_logical_t positive = 1;
      QZ_tag_t edge = 0;
      // Reversing changes the model's edges themselves. On failure the output list is still empty,
      // but edges reversed before it stay reversed.
      if (QZ_FIN_is_positive(fin, &positive) || QZ_FIN_ask_edge(fin, &edge)) return TW_E_FAIL;
      if (!positive && QZ_EDGE_reverse(edge)) return TW_E_FAIL;
    }
  *fins = finArray;
  return TW_OK;
}

// The twist is relative to the section given in reference, and stays 0 unless two fixed sections
// supply an angle. The result is 1 in every case; reference remains -1 if no usable section
// exists.
int KrMLoftCrossSections::GetSeamTwistReference(int k, const int *vertices, double *twist, TWDirection3 *direction,
                                                TWVector3 *normal, int *reference) {
  *twist = 0.0;
  *reference = -1;
  TWPoint3 v{kUnset, kUnset, kUnset}, c{kUnset, kUnset, kUnset};
  std::vector<int> fixed;
  for (int i = 0; i < count_; ++i)
    if (!sections_[i].freeSeam) fixed.push_back(i);
  auto take = [&](int a) {
    *normal = sections_[a].normal;
    (void)KrMVertexPosition(vertices[a], &v);
    c = sections_[a].centrePoint;
    *reference = a;
  };
  if (fixed.size() == 1) {
    take(fixed[0]);
  } else if (fixed.size() >= 2) {
    int a = -1, e = -1;
    for (int i : fixed) {
      if (i < k) a = i;
      if (i > k && e < 0) e = i;
    }
    auto below = [&](int x) {
      int r = -1;
      for (int i : fixed)
        if (i < x) r = i;
      return r;
    };
    auto above = [&](int x) {
      for (int i : fixed)
        if (i > x) return i;
      return -1;
    };
    // Beyond the outermost fixed section the nearest pair on one side is used. With 1 and 4 fixed,
    // k = 6 first finds a = 4 and no e, then becomes a = 1, e = 4; k = 0 arrives at the same pair
    // from the other side.
    if (e < 0) {
      e = a;
      a = below(e);
    } else if (a < 0) {
      a = e;
      e = above(a);
    }
    auto distance = [&](int from, int to) {
      double d = 0.0;
      return from >= 0 && to < count_ && GetDistanceAlongSpine(from, to, &d) ? d : 0.0;
    };
    // Free sections between a and e share one twist, that of the first span, so a span between two
    // free sections turns nothing and its length is left out. With 0 and 3 fixed, spans of 10, 50
    // and 30 and an angle of 40 degrees, total is 40, the rate is 1 degree per unit and sections 1
    // and 2 both get 10 degrees.
    double total = 0.0;
    for (int i = a; i < e; ++i)
      if (!sections_[i].freeSeam || !sections_[i + 1].freeSeam) total += distance(i, i + 1);
    TWPoint3 pa, pe;
    if (total > 0.0 && KrMVertexPosition(vertices[a], &pa) && KrMVertexPosition(vertices[e], &pe)) {
      const TWVector3 va = pa - sections_[a].centrePoint, ve = pe - sections_[e].centrePoint;
      const double la = TWLength(va), le = TWLength(ve);
      double angle = la > 0 && le > 0 ? TWSafeAcos(TWDot(va, ve) / (la * le)) : 0.0;
      TWDirection3 tangent{};
      double t = 0.0;
      // The arc cosine gives no sign, so the spine tangent at a decides it: a turn from va to ve
      // against the tangent's right-hand sense becomes negative.
      if (GetSpineParameter(a, &tangent, &t) && TWDot(TWCross(va, ve), tangent) < 0) angle = -angle;
      const double rate = angle / total;
      if (k < a)
        *twist = rate * distance(a - 1, a);
      else if (k > e)
        *twist = rate * (total + distance(e, e + 1));
      else
        *twist = rate * distance(a, a + 1);
    }
    take(a);
  } else {
    // Without a fixed section the first one that is not a point serves as reference, by its own
    // start point instead of the vertices passed in.
    for (int i = 0; i < count_; ++i)
      if (!sections_[i].pointSection) {
        *normal = sections_[i].normal;
        v = sections_[i].startPoint;
        c = sections_[i].centrePoint;
        *reference = i;
        break;
      }
  }
  *direction = TWUnit(v - c);
  return 1;
}
