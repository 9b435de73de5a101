/*
 * Finds the thickness edge of the part that an end of an open profile touches and that runs along
 * the given direction. The entry point reads the two profile ends and hands them to one of two
 * searches. Both collect the edges near each end through a kernel range query and filter them by
 * kind and direction. An edge is accepted only when one end alone has a match. The searches differ
 * in how strictly they take the direction and in whether finding nothing is a failure.
 */
#include "contourflange/connect_edge.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/kernel_array.h"
#include "contourflange/contour_geometry.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/face_normals.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/points_lines_arcs.h"
#include "diagnostics/services.h"

namespace {

// What the body has within 1e-8 of a profile end: edges, and whether they came
// from a vertex.
struct Touch {
  // Either all edges at the vertex that was hit, or the single edge that was hit with the vertex
  // left at 0; both stay empty when nothing is near.
  TAG_LIST edges;
  int vertex = 0;
};

int RangeFrom(int body, const TWPoint3 &p, Touch *touch) {
  QZ_range_o_t options{};
  options.o_t_version = 2;
  options.opt_level = QZ_range_opt_minimum_c;
  options.result_kind = QZ_range_report_entities_c;
  options.bound_type = QZ_range_bound_upper_c;
  options.bound = tw::kLinearTolerance;
  options.tolerance = tw::kLinearTolerance;
  options.have_tolerance = 1;
  const QZ_VECTOR_t at{{p.x, p.y, p.z}};
  QZ_range_r_t range{};
  if (QZ_TOPOL_range_vector(body, &at, &options, &range) != QZ_ERROR_no_errors) return TW_E_FAIL;
  // Nothing within the bound is a normal answer: the touch stays empty and the status is 0.
  if (range.result != QZ_range_result_found_c) return TW_OK;
  auto klass = [](int entity) {
    QZ_class_t k = 0;
    return entity && QZ_ENTITY_ask_class(entity, &k) == QZ_ERROR_no_errors ? k : 0;
  };
  const int first = range.end[0].entity, second = range.end[1].entity;
  // A vertex wins over an edge in either place of the range result, because it brings in every
  // edge meeting there, and the right one is chosen later by direction.
  const int vertex = klass(first) == QZ_CLASS_vertex ? first : (klass(second) == QZ_CLASS_vertex ? second : 0);
  if (vertex) {
    int n = 0;
    TWKernelArray<QZ_tag_t> edges;
    TWKernelArray<QZ_logical_t> starts;
    if (QZ_VERTEX_ask_oriented_edges(vertex, &n, edges.out(), starts.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    for (int i = 0; i < n; ++i) touch->edges.add(edges[i]);
    touch->vertex = vertex;
  } else if (klass(first) == QZ_CLASS_edge) {
    touch->edges.add(first);
  } else if (klass(second) == QZ_CLASS_edge) {
    touch->edges.add(second);
  }
  return TW_OK;
}

TAG_LIST ThicknessEdges(const TAG_LIST &edges) {
  TAG_LIST kept;
  for (int i = 0; i < edges.count(); ++i)
    if (edges[i] && TWSMIsThicknessEdge(edges[i])) kept.add(edges[i]);
  return kept;
}

}  // namespace

// The return value is 1 on every path, also when nothing is found, so only *connectEdge tells the
// outcome. The list is narrowed to thickness edges, then to those parallel to the direction, then
// to those containing a profile end.
int TWSMFindConnectEdgeAmongCandidates(const TAG_LIST &candidates, const TWPoint3 &point, const TWVector3 &direction,
                                       const TWPoint3 &a, const TWPoint3 &b, int *connectEdge) {
  *connectEdge = 0;
  TAG_LIST thickness = ThicknessEdges(candidates), parallel, atA, atB;
  if (!thickness.count()) return 1;
  if (TWSMFindLinearEdgesParallelToVector(&thickness, point, direction, &parallel) < 0 || !parallel.count()) return 1;
  if (TWSMFindEdgesContainingPoint(&parallel, a, &atA) < 0 || TWSMFindEdgesContainingPoint(&parallel, b, &atB) < 0)
    return 1;
  // Exactly one end may touch. If several edges contain that end, the first in the list is taken.
  if (atA.count() && !atB.count()) {
    *connectEdge = atA[0];
  } else if (atB.count() && !atA.count()) {
    *connectEdge = atB[0];
  } else {
    TWPrintMessage(atA.count() ? "Ambiguous Connect Edge List" : "No Connect Edge Found");
  }
  return 1;
}

int TWSMGetValidContourFlangeConnectEdge(const TAG_LIST &candidates, const TWSMProfilePlaneRecord *plane, int body,
                                         const TWPoint3 &a, const TWPoint3 &b, int *connectEdge) {
  const TWPoint3 point{plane->point[0], plane->point[1], plane->point[2]};
  const TWVector3 direction{plane->direction[0], plane->direction[1], plane->direction[2]};
  *connectEdge = 0;
  if (candidates.count()) {
    const int status = TWSMFindConnectEdgeAmongCandidates(candidates, point, direction, a, b, connectEdge);
    // A candidate list that gives no edge, or an ambiguous one, is not final: the search goes on
    // with the body itself.
    if (*connectEdge) return status;
  }
  int found[2] = {0, 0};
  const TWPoint3 ends[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    Touch touch;
    if (RangeFrom(body, ends[i], &touch) != TW_OK) return TW_E_FAIL;
    TAG_LIST thickness = ThicknessEdges(touch.edges), parallel;
    if (!thickness.count()) continue;
    if (const int st = TWSMFindLinearEdgesParallelToVector(&thickness, point, direction, &parallel); st < 0) return st;
    if (parallel.count()) found[i] = parallel[0];
  }
  // Matches at both ends are refused, even if they are the same edge, since the attached end of
  // the profile would be undecided.
  if (found[0] && found[1]) {
    TWPrintMessage("Ambiguous Connect Edge");
    return TW_E_FAIL;
  }
  *connectEdge = found[0] ? found[0] : found[1];
  // When neither end matches, this is still 0 with *connectEdge 0, so callers have to test the
  // edge as well as the status.
  return TW_OK;
}

int TWSMGetValidContourFlangeConnectEdgeNew(int body, TWSMProfilePlaneRecord plane, int reverseTangent,
                                            const TWPoint3 &a, const TWPoint3 &b, int *connectEdge) {
  const TWVector3 direction{plane.direction[0], plane.direction[1], plane.direction[2]};
  const TWPoint3 ends[2] = {a, b};
  TAG_LIST lists[2];
  for (int i = 0; i < 2; ++i) {
    Touch touch;
    if (RangeFrom(body, ends[i], &touch) != TW_OK) return TW_E_FAIL;
    for (int j = 0; j < touch.edges.count(); ++j) {
      const int edge = touch.edges[j];
      if (!edge || !TWSMIsThicknessEdge(edge)) continue;
      // At a vertex the edge has a definite sense, away from it, and the sign counts. With the
      // direction (0,0,-1), an edge leaving along (0,0,1) gives -1 and is dropped, but is accepted
      // when reverseTangent is 1.
      if (touch.vertex) {
        double t[3];
        if (TWSMGetEdgeTangentAwayFromVertex(edge, touch.vertex, t) != 0) continue;
        const double s = reverseTangent == 1 ? -1 : 1;
        const double d = s * (t[0] * direction.x + t[1] * direction.y + t[2] * direction.z);
        if (std::fabs(d - 1) < tw::kLinearTolerance) lists[i].add(edge);
      } else {
        TWVector3 t{};
        if (TWSMGetEdgeCurveDirectionAtPoint(edge, ends[i], &t) != 0) continue;
        // Inside an edge there is no vertex to give it a sense, so both senses are accepted and
        // reverseTangent has no effect.
        if (std::fabs(std::fabs(TWDot(t, direction)) - 1) < tw::kLinearTolerance) lists[i].add(edge);
      }
    }
  }
  // True when both ends match and also when neither does; both cases fail here, and *connectEdge
  // is not written.
  if ((lists[0].count() != 0) == (lists[1].count() != 0)) {
    TWPrintMessage("Ambiguous Connect Edge");
    return TW_E_FAIL;
  }
  *connectEdge = lists[0].count() ? lists[0][0] : lists[1][0];
  return TW_OK;
}

int TWSMFindProfileConnectEdge(int body, int profile, const double direction[3], bool newGeneration, int reverseTangent,
                               int *connectEdge) {
  int open = 0, first = 0, second = 0;
  // A closed wire has no free ends to attach, so it is refused as an argument before any geometry
  // is read.
  if (TWisOpenWire(profile, &open, &first, &second) != 0 || !open || !first || !second) return TW_E_INVALIDARG;
  double a[3], b[3];
  if (TWGetVertexPoint(first, a) != 0 || TWGetVertexPoint(second, b) != 0) return TW_E_FAIL;
  TWSMProfilePlaneRecord plane{};
  for (int i = 0; i < 3; ++i) {
    plane.point[i] = a[i];
    plane.direction[i] = direction[i];
  }
  const TWPoint3 pa{a[0], a[1], a[2]}, pb{b[0], b[1], b[2]};
  // This search reads only the direction of the plane record; the point set above serves the other
  // one.
  if (newGeneration) return TWSMGetValidContourFlangeConnectEdgeNew(body, plane, reverseTangent, pa, pb, connectEdge);
  // The empty candidate list sends this search straight to the edges of the body.
  return TWSMGetValidContourFlangeConnectEdge(TAG_LIST{}, &plane, body, pa, pb, connectEdge);
}
