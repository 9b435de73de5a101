/*
 * Measures bodies, edges and curves through the kernel, and makes vertices by imprinting points
 * where a body has none at the place asked. Vertex lookups share one visitor that compares
 * distances; the imprinting path starts from that lookup, then tries the edges, then the body's
 * nearest point. Distances along an edge and the split of a closed edge go through one arc-length
 * lookup that settles the two ends itself. Nothing is kept between calls, and temporary points
 * that no edge took, like the cutting plane, are deleted before returning.
 */
#include "loft/position_queries.h"

#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/path_ends.h"
#include "math/tolerances.h"

namespace {

constexpr double kTouching = 1e-6;   // entities within this touch

QZ_range_o_t RangeOptions() { return KrMMinimumRangeOptions(); }

// Calls take(v) for each vertex of the body within the tolerance of the position, in kernel
// order, until it answers true.
template <class Take>
int VisitVerticesNear(int body, const TWPoint3 &position, const double *tolerance, Take take) {
  // A null tolerance selects the linear tolerance. The comparison below is inclusive, and a vertex
  // that cannot be placed is passed over without turning the visit into a failure.
  const double within = tolerance ? *tolerance : tw::kLinearTolerance;
  TWKernelArray<QZ_tag_t> vertices;
  const int err = QZ_BODY_ask_vertices(body, vertices.count_out(), vertices.out());
  if (err) return err;
  for (QZ_tag_t v : vertices) {
    TWPoint3 p;
    if (KrMVertexPosition(v, &p) && TWDistance(p, position) <= within && take(v)) break;
  }
  return TW_OK;
}


int MakePoint(const TWPoint3 &at, QZ_tag_t *point) {
  const QZ_POINT_sf_t sf{TWToKernel(at)};
  return QZ_POINT_create(&sf, point);
}

// Imprints the point on the body's edges one after the other; the new vertex of the first that
// takes it. The last imprint's code when none does, 3 without edges.
int ImprintOnEdges(int body, QZ_tag_t point, int *vertex) {
  TWKernelArray<QZ_tag_t> edges;
  int err = QZ_BODY_ask_edges(body, edges.count_out(), edges.out());
  if (err) return err;
  // Without this test the loop would not run and the 0 of the edge query would be returned as if a
  // vertex had been made.
  if (edges.count() == 0) return QZ_ERROR_bad_argument;
  for (QZ_tag_t edge : edges) {
    QZ_tag_t made = 0, newEdge = 0;
    err = QZ_EDGE_imprint_point(edge, point, &made, &newEdge);
    // A point that falls on a vertex of the edge ends the search just as a fresh imprint does; any
    // other code only moves on to the next edge.
    if (err == QZ_ERROR_no_errors || err == QZ_ERROR_at_vertex) {
      *vertex = made;
      return TW_OK;
    }
  }
  return err;
}

}  // namespace

// Measures the whole interval first, so that lengths at or just past either end never reach the
// kernel. On an interval from 0 to 5 whose length is 10, length 0 gives parameter 0 from the start
// and 5 from the end, and length 10 gives the opposite ends.
int KrMParamAtArcLength(int curve, const QZ_INTERVAL_t &interval, bool fromStart, double length, double *t) {
  double total = 0.0;
  int err = QZ_CURVE_find_length(curve, &interval, &total);
  if (err) return err;
  // Written as a negated comparison so that a length that is not a number is refused too. Lengths
  // within the linear tolerance below 0 or above the total pass here and are moved to the end by
  // the two tests that follow.
  if (!(length >= -tw::kLinearTolerance) || length > total + tw::kLinearTolerance) return KrMNoBodyToImprint;
  // The kernel refuses a length a rounding beyond the curve's; the ends are the interval's.
  if (length <= 0.0) {
    *t = fromStart ? interval.value[0] : interval.value[1];
    return TW_OK;
  }
  if (length >= total) {
    *t = fromStart ? interval.value[1] : interval.value[0];
    return TW_OK;
  }
  return QZ_CURVE_find_param_at_length(curve, &interval, fromStart ? 1 : 0, length, t);
}

// Returned by value, so a caller can alter its own copy; the derivative lookup raises the version
// and adds an upper bound that way.
QZ_range_o_t KrMMinimumRangeOptions() {
  return QZ_range_o_t{.o_t_version = 2,
                      .opt_level = QZ_range_opt_minimum_c,
                      .result_kind = QZ_range_report_entities_c,
                      .opt_level_2 = 0,
                      .bound_type = QZ_range_bound_none_c,
                      .bound = 0.0,
                      .tolerance = 0.0,
                      .have_tolerance = 0};
}

bool KrMVertexPosition(int vertex, TWPoint3 *p) {
  double xyz[3];
  // Vertex 0 is refused before the kernel is asked, and *p is written only on success.
  if (!vertex || TWGetVertexPointChecked(vertex, xyz)) return false;
  *p = TWPointFrom(xyz);
  return true;
}

int KrMGetVertexOnBody(int body, const TWPoint3 &position, int *vertex, const double *tolerance) {
  *vertex = 0;
  // Answering true stops at the first match. A return of 0 with *vertex still 0 means that the
  // body was read but holds no such vertex.
  return VisitVerticesNear(body, position, tolerance, [&](QZ_tag_t v) {
    *vertex = v;
    return true;
  });
}

int KrMGetVerticesNearPosition(int body, const TWPoint3 &position, TAG_LIST *out, const double *tolerance) {
  // Answering false keeps the visit going through all the vertices. The list is not emptied first,
  // so results of several calls can be gathered in it.
  return VisitVerticesNear(body, position, tolerance, [&](QZ_tag_t v) {
    out->add(v);
    return false;
  });
}

int KrMGetOrImprintVertexOnBody(int body, const TWPoint3 &position, int *vertex, bool snapToNearest, bool *existed,
                                const double *tolerance) {
  // This return comes before the outputs are set, so *vertex and *existed keep what the caller had
  // in them.
  if (!body) return KrMNoBodyToImprint;
  *vertex = 0;
  // Worth reading only beside a return of 0 and a nonzero *vertex: a failed lookup also leaves it
  // true.
  if (existed) *existed = true;
  int err = KrMGetVertexOnBody(body, position, vertex, tolerance);
  if (err || *vertex) return err;
  if (existed) *existed = false;
  QZ_tag_t point = 0;
  if ((err = MakePoint(position, &point))) return err;
  err = ImprintOnEdges(body, point, vertex);
  if (err == TW_OK) return TW_OK;
  // The point is deleted only when no edge took it; after a successful imprint it is left alone.
  TWDeleteScratch(point);
  if (!snapToNearest) return err;
  const QZ_range_o_t options = RangeOptions();
  QZ_range_r_t range{};
  const QZ_VECTOR_t at = TWToKernel(position);
  // When the nearest point cannot be measured the answer is 0 with *vertex 0, so callers that snap
  // must test the vertex as well as the code.
  if (QZ_TOPOL_range_vector(body, &at, &options, &range) || range.result != QZ_range_result_found_c) return TW_OK;
  const TWPoint3 nearest = TWPointFrom(range.end[0].vector);
  // The nearest point may be a corner the body already has, just outside the tolerance of the
  // position asked. Looking again before imprinting returns that corner and sets *existed back to
  // true.
  if ((err = KrMGetVertexOnBody(body, nearest, vertex, tolerance)) || *vertex) {
    if (existed && *vertex) *existed = true;
    return err;
  }
  // The first point was deleted above, so the snapped position needs a point of its own.
  if ((err = MakePoint(nearest, &point))) return err;
  err = ImprintOnEdges(body, point, vertex);
  if (err) TWDeleteScratch(point);
  return err;
}

bool KrMIsEntityWithinToleranceOfBody(int entity, int body, bool useFirstVertex, TWPoint3 *nearest, double *distance,
                                      bool keepPoint) {
  *nearest = TWPoint3{1e30, 1e30, 1e30};
  // The 1e30 coordinates mark the point as unset. This early return does not write *distance, nor
  // does a failed measurement later.
  if (!entity || !body) return false;
  const QZ_range_o_t options = RangeOptions();
  QZ_range_r_t range{};
  bool measured = false;
  // With useFirstVertex only the body's first vertex is measured, and *nearest is that vertex
  // itself. Otherwise all edges are measured together and *nearest comes from the first end of the
  // range, the edges being passed first.
  if (useFirstVertex) {
    TWKernelArray<QZ_tag_t> vertices;
    TWPoint3 first;
    if (QZ_BODY_ask_vertices(body, vertices.count_out(), vertices.out()) == 0 && vertices.count() > 0 &&
        KrMVertexPosition(vertices[0], &first)) {
      const QZ_VECTOR_t at = TWToKernel(first);
      measured = QZ_TOPOL_range_vector(entity, &at, &options, &range) == 0;
      *nearest = first;
    }
  } else {
    TWKernelArray<QZ_tag_t> edges;
    if (QZ_BODY_ask_edges(body, edges.count_out(), edges.out()) == 0 && edges.count() > 0) {
      measured = QZ_TOPOL_range_array(edges.count(), edges.get(), entity, &options, &range) == 0;
      if (measured) *nearest = TWPointFrom(range.end[0].vector);
    }
  }
  // The limit is strict: a distance equal to the tolerance is not within.
  const bool within =
      measured && range.result == QZ_range_result_found_c && range.distance < tw::kMeasuredPointTolerance;
  // The distance is reported for an entity that is too far as well, so a caller can read how far
  // it was when the answer is false.
  if (measured && distance) *distance = range.distance;
  if (!within && !keepPoint) *nearest = TWPoint3{1e30, 1e30, 1e30};
  return within;
}

int KrMGetEntityPrecision(double *precision, int entity) {
  *precision = tw::kLinearTolerance;
  QZ_class_t cls = 0;
  if (QZ_ENTITY_ask_class(entity, &cls)) return TW_OK;
  // The kernel writes to p and not to *precision, so a failed query keeps the default. Entities
  // that are neither edge nor vertex keep it as well, which is why the return code carries no
  // news.
  double p = 0.0;
  if (cls == QZ_CLASS_edge && QZ_EDGE_ask_precision(entity, &p) == 0) *precision = p;
  if (cls == QZ_CLASS_vertex && QZ_VERTEX_ask_precision(entity, &p) == 0) *precision = p;
  return TW_OK;
}

int KrMGetCurveDerivativeAtPosition(int curve, const TWPoint3 &position, TWVector3 *derivative, double tolerance) {
  const QZ_VECTOR_t at = TWToKernel(position);
  double t = 0.0;
  int err = QZ_CURVE_parameterise_vector(curve, &at, &t);
  // Only this code leads to the nearest-point search; any other failure is returned as it is. The
  // upper bound limits the search to the tolerance, so a curve farther away gives no result and
  // KrMPointNotOnCurve.
  if (err == QZ_ERROR_not_on_surface) {
    QZ_range_o_t options = RangeOptions();
    options.o_t_version = 3;
    options.bound_type = QZ_range_bound_upper_c;
    options.bound = tolerance;
    QZ_range_r_t range{};
    if ((err = QZ_GEOM_range_vector(curve, &at, &options, &range))) return err;
    if (range.result != QZ_range_result_found_c) return KrMPointNotOnCurve;
    // From here on the derivative belongs to the nearest point of the curve, not to the position
    // passed in.
    t = range.end[0].parameters[0];
  } else if (err) {
    return err;
  }
  QZ_VECTOR_t p[2];
  // Asking for one derivative fills p[0] with the point and p[1] with the derivative. It is not
  // made a unit vector, so its length depends on the curve's parameterisation.
  if ((err = QZ_CURVE_eval(curve, t, 1, p))) return err;
  *derivative = TWVectorFrom(p[1]);
  return TW_OK;
}

int KrMIntersectCurveWithPlane(int curve, const TWVector3 &normal, const TWPoint3 &location, TWPoint3 *point,
                               double *parameter) {
  const TWDirection3 axis = TWUnit(normal);
  // The plane needs a reference direction square to its axis. Any such direction serves, since it
  // turns the plane within itself and leaves the crossings where they are.
  const TWDirection3 ref = TWMathPerpendicularDirection(axis);
  const QZ_PLANE_sf_t sf{QZ_AXIS2_sf_t{TWToKernel(location), TWToKernel(axis), TWToKernel(ref)}};
  QZ_tag_t plane = 0;
  int err = QZ_PLANE_create(&sf, &plane);
  if (err) return err;
  QZ_INTERVAL_t interval{};
  TWKernelArray<QZ_VECTOR_t> points;
  TWKernelArray<double> params;
  int n = 0;
  const QZ_intersect_o_t options{.o_t_version = 1, .tolerance = 0.0};
  // A failed interval query skips the intersection but still reaches the deletion of the plane
  // below; returning from here would leave the plane behind.
  if (!(err = QZ_CURVE_ask_interval(curve, &interval)))
    err = QZ_SURF_intersect_curve(plane, curve, &interval, &options, &n, points.out(), nullptr, params.out(), nullptr);
  TWDeleteScratch(plane);
  if (err) return err;
  if (n < 1) return KrMLoftNoCrossing;
  int best = 0;
  // The comparison is strict, so of two crossings equally far from the location the earlier one in
  // kernel order is kept.
  for (int i = 1; i < n; ++i)
    if (TWDistance(TWPointFrom(points[i]), location) < TWDistance(TWPointFrom(points[best]), location)) best = i;
  *point = TWPointFrom(points[best]);
  if (parameter) *parameter = params[best];
  return TW_OK;
}

int KrMGetCurveLengthBetweenPositions(const TWPoint3 &a, const TWPoint3 &b, int curve, double *length) {
  const QZ_VECTOR_t pa = TWToKernel(a), pb = TWToKernel(b);
  double ta = 0.0, tb = 0.0;
  // A position that the kernel cannot parameterise on the curve fails here; there is no search for
  // the nearest point as in the derivative lookup.
  if (QZ_CURVE_parameterise_vector(curve, &pa, &ta) || QZ_CURVE_parameterise_vector(curve, &pb, &tb)) return TW_E_FAIL;
  // The interval must ascend, so the positions may come in either order: parameters 4 and 1 give 1
  // to 4. On a closed curve this is the stretch between the two parameters, not the one across the
  // seam.
  const QZ_INTERVAL_t between{{ta < tb ? ta : tb, ta < tb ? tb : ta}};
  return QZ_CURVE_find_length(curve, &between, length) ? TW_E_FAIL : TW_OK;
}

int TWGetPositionAtADistanceOnTheEdge(int vertex, int edge, double distance, TWPoint3 *point) {
  TWPoint3 at;
  double precision = tw::kLinearTolerance;
  QZ_tag_t curve = 0;
  QZ_class_t cls = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 1;
  int err = 0;
  // Each step runs only while err is 0, so one trace below serves them all. The vertex's own
  // precision is then used to match it to an end of the edge.
  if (!KrMVertexPosition(vertex, &at)) err = QZ_ERROR_not_an_entity;
  if (!err) (void)KrMGetEntityPrecision(&precision, vertex);
  if (!err) err = QZ_EDGE_ask_geometry(edge, 1, &curve, &cls, ends, &interval, &sense);
  if (err) {
    TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "TWGetPositionAtADistanceOnTheEdge");
    return err;
  }
  bool fromStart = false;
  // The start is tested first. On a closed edge both ends match the vertex, and the distance then
  // runs from the start of the interval.
  if (TWDistance(at, TWPointFrom(ends[0])) <= precision)
    fromStart = true;
  else if (TWDistance(at, TWPointFrom(ends[1])) > precision) {
    TWTraceError(0, 0, KrMLoftNoCrossing, nullptr, __FILE__, __LINE__, "TWGetPositionAtADistanceOnTheEdge");
    return KrMLoftNoCrossing;
  }
  double t = 0.0;
  // Every failure of the lookup becomes KrMLoftNoCrossing: on an edge of length 10 a distance of
  // 12 gives 3 and not 999.
  if (KrMParamAtArcLength(curve, interval, fromStart, distance, &t)) {
    TWTraceError(0, 0, KrMLoftNoCrossing, nullptr, __FILE__, __LINE__, "TWGetPositionAtADistanceOnTheEdge");
    return KrMLoftNoCrossing;
  }
  QZ_VECTOR_t p;
  if ((err = QZ_CURVE_eval(curve, t, 0, &p))) return err;
  *point = TWPointFrom(p);
  return TW_OK;
}

int KrMSplitClosedEdgeAtDistance(int edge, double distance, bool keepVertex, int *newVertex, int *newEdge, int *flag) {
  // *flag is 1 on every return. The other outputs are cleared here, so a refusal, or a distance at
  // the seam, leaves them 0.
  if (flag) *flag = 1;
  if (newVertex) *newVertex = 0;
  if (newEdge) *newEdge = 0;
  QZ_tag_t curve = 0, vertices[2] = {0, 0};
  QZ_class_t cls = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 1;
  // Closed means the same vertex tag at both ends. A ring without vertices gives 0 twice and
  // passes as well, which is why the seam's removal below tests for a nonzero vertex.
  if (QZ_EDGE_ask_geometry(edge, 1, &curve, &cls, ends, &interval, &sense) || !curve ||
      QZ_EDGE_ask_vertices(edge, vertices) || vertices[0] != vertices[1])
    return TW_E_INVALIDARG;
  double t = 0.0;
  // The distance follows the edge and not the curve, so against the curve it is measured from the
  // interval's end. On a curve whose parameter is its length, from 0 to 10, a distance of 3 gives
  // 7 on a reversed edge.
  if (KrMParamAtArcLength(curve, interval, sense != 0, distance, &t)) return TW_E_FAIL;
  // The parameters are compared here, not lengths. A split at the seam counts as done, with no new
  // vertex reported.
  if (std::fabs(t - interval.value[0]) < tw::kLinearTolerance || std::fabs(t - interval.value[1]) < tw::kLinearTolerance)
    return TW_OK;
  QZ_VECTOR_t p;
  QZ_tag_t point = 0, madeVertex = 0, madeEdge = 0;
  if (QZ_CURVE_eval(curve, t, 0, &p)) return TW_E_FAIL;
  const QZ_POINT_sf_t sf{p};
  if (QZ_POINT_create(&sf, &point)) return TW_E_FAIL;
  if (QZ_EDGE_imprint_point(edge, point, &madeVertex, &madeEdge)) {
    TWDeleteScratch(point);
    return TW_E_FAIL;
  }
  // The old seam goes once the new vertex holds the ring: a closed edge keeps a vertex, so
  // removing it first would leave it where it was. The two edges it joined become one again.
  if (!keepVertex && vertices[0] && vertices[0] != madeVertex) {
    if (QZ_TOPOL_delete_redundant(vertices[0])) return TW_E_FAIL;
    // Removing the old vertex merges two edges and may use up the one just made, so its tag is
    // reported only while the kernel still knows it.
    QZ_logical_t alive = 0;
    if (madeEdge && (QZ_ENTITY_is(madeEdge, &alive) || !alive)) madeEdge = 0;
  }
  if (newVertex) *newVertex = madeVertex;
  if (newEdge) *newEdge = madeEdge;
  return TW_OK;
}

bool KrMGetPathStartDirection(int path, const KrMSectionPlane &plane, TWDirection3 *direction) {
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_BODY_ask_edges(path, edges.count_out(), edges.out())) return false;
  int start = 0;
  std::vector<int> all(edges.begin(), edges.end());
  if (KrMGetStartingVertex(static_cast<int>(all.size()), all.data(), &plane, &start) || !start) return false;
  TWKernelArray<QZ_tag_t> at;
  TWKernelArray<QZ_logical_t> orients;
  // Exactly one edge may meet the start vertex. With two or more, the direction of leaving would
  // be a matter of choice, so the answer is false.
  if (QZ_VERTEX_ask_oriented_edges(start, at.count_out(), at.out(), orients.out()) || at.count() != 1) return false;
  double tangent[3];
  if (TWGetEdgeTangentAtVertex(at[0], start, tangent)) return false;
  TWVector3 d = TWVectorFrom(tangent);
  // The tangent follows the edge, while the direction wanted leaves the start, so it is turned
  // round when the edge's orientation flag at the vertex is set.
  if (orients[0]) d = -d;
  *direction = TWUnit(d);
  return true;
}

bool KrMCountEdgeIntersections(int edge1, int edge2, int *count, QZ_VECTOR_t **positions) {
  QZ_tag_t c1 = 0, c2 = 0;
  QZ_class_t k1 = 0, k2 = 0;
  QZ_VECTOR_t e1[2], e2[2];
  QZ_INTERVAL_t i1{}, i2{};
  QZ_logical_t s1 = 1, s2 = 1;
  if (QZ_EDGE_ask_geometry(edge1, 1, &c1, &k1, e1, &i1, &s1) || QZ_EDGE_ask_geometry(edge2, 1, &c2, &k2, e2, &i2, &s2))
    return false;
  int n = 0;
  TWKernelArray<QZ_VECTOR_t> points;
  const QZ_intersect_o_t options{.o_t_version = 1, .tolerance = 0.0};
  if (QZ_CURVE_intersect_curve(c1, &i1, c2, &i2, &options, &n, points.out(), nullptr, nullptr, nullptr)) return false;
  // Two curves that were intersected without meeting still write a count of 0, though the answer
  // is false. After a kernel failure neither output is touched.
  if (count) *count = n;
  // Release hands the array over; without it the wrapper would keep ownership of memory the caller
  // is meant to free.
  if (positions) *positions = points.release();
  return n > 0;
}

int KrMGetTouchingVertices(int n, const int *entities, bool useFirst, TAG_LIST *vertices) {
  if (n < 2) return TW_OK;
  const int reference = useFirst ? entities[0] : entities[n - 1];
  const QZ_range_o_t options = RangeOptions();
  int err = TW_OK;
  // The reference is left out of the loop: with four entities, useFirst compares 1 to 3 with
  // entity 0, otherwise 0 to 2 with entity 3.
  for (int i = useFirst ? 1 : 0; i < (useFirst ? n : n - 1); ++i) {
    QZ_range_r_t range{};
    err = QZ_TOPOL_range(reference, entities[i], &options, &range);
    // A pair that cannot be measured is skipped and the rest still run. The code returned at the
    // end is that of the last pair.
    if (err || range.result != QZ_range_result_found_c || range.distance >= kTouching) continue;
    QZ_class_t cls = 0;
    // End 0 lies on the reference, which is passed first. A touch in the middle of one of its
    // edges or faces adds nothing.
    if (QZ_ENTITY_ask_class(range.end[0].entity, &cls) == 0 && cls == QZ_CLASS_vertex) vertices->add(range.end[0].entity);
  }
  return err;
}
