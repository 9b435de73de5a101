/*
 * Answers questions about where edge chains end and meet: the free ends of a wire or of listed
 * edges, the vertex at which a section starts relative to a plane, and whether two edges share a
 * stretch. Free ends come from counting the edges at a vertex, the other answers from distances
 * held against tolerances. The public functions neither call each other nor share state.
 * KrMGetOpenChainEndVertices returns 1 or 0 for found or not, while the others return a status.
 */
#include "loft/path_ends.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/position_queries.h"
#include "math/tolerances.h"

namespace {

constexpr double kOverlapTolerance = 2 * tw::kPointTolerance;

bool Position(int vertex, TWPoint3 *p) {
  double xyz[3];
  // A zero tag, as an edge without vertices yields, counts as no position.
  if (!vertex || TWGetVertexPointChecked(vertex, xyz)) return false;
  *p = TWPointFrom(xyz);
  return true;
}

// The distance from the entity to the position, when the kernel finds one.
bool RangeTo(int entity, const TWPoint3 &p, double *distance, double *parameter = nullptr) {
  const QZ_range_o_t options = KrMMinimumRangeOptions();
  QZ_range_r_t range{};
  const QZ_VECTOR_t at = TWToKernel(p);
  if (QZ_TOPOL_range_vector(entity, &at, &options, &range) || range.result != QZ_range_result_found_c) return false;
  *distance = range.distance;
  // This is the parameter on the entity itself, which the overlap test uses to place a point on
  // edge b.
  if (parameter) *parameter = range.end[0].parameters[0];
  return true;
}

}  // namespace

int KrMOpenWire(int wire, int *open, int *firstEnd, int *secondEnd) {
  *open = 0;
  *firstEnd = *secondEnd = 0;
  TWKernelArray<QZ_tag_t> vertices;
  if (QZ_BODY_ask_vertices(wire, vertices.count_out(), vertices.out())) return TW_OK;
  for (QZ_tag_t v : vertices) {
    TWKernelArray<QZ_tag_t> edges;
    TWKernelArray<QZ_logical_t> leaves;
    if (QZ_VERTEX_ask_oriented_edges(v, edges.count_out(), edges.out(), leaves.out()) || edges.count() != 1) continue;
    QZ_tag_t ends[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(edges[0], ends) || ends[0] == ends[1]) continue;  // a closed edge has no free end
    *open = 1;
    // An edge leaving the vertex makes it the first end, an arriving one the second. If that place
    // is taken, the other is used: with edges A to B and C to B, A becomes the first end and C,
    // also left by its edge, the second. A third free end means the wire branches, and the call
    // fails.
    int *own = leaves[0] ? firstEnd : secondEnd;
    int *other = leaves[0] ? secondEnd : firstEnd;
    if (!*own)
      *own = v;
    else if (!*other)
      *other = v;
    else
      return KrMLoftNoCrossing;
  }
  return TW_OK;
}

int KrMGetOpenChainEndVertices(const TAG_LIST *edges, int *first, int *second) {
  *first = *second = 0;
  if (!edges) return 0;
  std::vector<QZ_tag_t> seen;
  int ends = 0;
  for (int i = 0; i < edges->count(); ++i) {
    if (!(*edges)[i]) continue;
    QZ_tag_t v[2] = {0, 0};
    // A kernel failure ends the search with the ends found so far.
    if (QZ_EDGE_ask_vertices((*edges)[i], v)) return ends > 0;
    for (QZ_tag_t vertex : v) {
      if (!vertex || std::find(seen.begin(), seen.end(), vertex) != seen.end()) continue;
      seen.push_back(vertex);
      TWKernelArray<QZ_tag_t> at;
      if (QZ_VERTEX_ask_oriented_edges(vertex, at.count_out(), at.out(), nullptr)) return ends > 0;
      int listed = 0;
      for (QZ_tag_t e : at)
        if (edges->find(e) >= 0) ++listed;
      // Only listed edges count, so a vertex where unlisted edges also meet is still an end of the
      // chain. Ends after the second are counted but not stored.
      if (listed != 1) continue;
      if (ends == 0) *first = vertex;
      if (ends == 1) *second = vertex;
      ++ends;
    }
  }
  return ends > 0;
}

int KrMGetStartingVertex(int count, const int *edges, const KrMSectionPlane *plane, int *vertex) {
  *vertex = 0;
  if (!plane || count < 1 || !edges) return KrMLoftNoCrossing;
  const TWDirection3 axis = TWUnit(plane->normal);
  const TWDirection3 ref = TWMathPerpendicularDirection(axis);
  const QZ_PLANE_sf_t sf{QZ_AXIS2_sf_t{TWToKernel(plane->point), TWToKernel(axis), TWToKernel(ref)}};
  QZ_tag_t surface = 0;
  int err = QZ_PLANE_create(&sf, &surface);
  if (err) return err;
  auto onPlane = [&](const TWPoint3 &p) {
    return std::fabs(TWDot(p - plane->point, axis)) < tw::kLinearTolerance;
  };
  double best = 0.0;
  int candidate = 0;
  for (int i = 0; i < count && !err; ++i) {
    QZ_tag_t v[2] = {0, 0};
    if ((err = QZ_EDGE_ask_vertices(edges[i], v))) break;
    TWPoint3 p[2];
    const bool have[2] = {Position(v[0], &p[0]), Position(v[1], &p[1])};
    bool touches = false;
    for (int k = 0; k < 2; ++k) {
      if (!have[k] || !onPlane(p[k])) continue;
      touches = true;
      // Among vertices on the plane, the one nearest to the plane's point wins.
      const double score = TWDistance(p[k], plane->point);
      if (!candidate || score < best) candidate = v[k], best = score;
    }
    // An edge with a vertex on the plane needs no intersection. One lacking a vertex position is
    // passed over too, since a crossing is credited to the nearer of two ends.
    if (touches || !have[0] || !have[1]) continue;
    QZ_tag_t curve = 0;
    QZ_class_t cls = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t interval{};
    QZ_logical_t sense = 1;
    if ((err = QZ_EDGE_ask_geometry(edges[i], 1, &curve, &cls, ends, &interval, &sense))) break;
    int n = 0;
    TWKernelArray<QZ_VECTOR_t> points;
    const QZ_intersect_o_t options{.o_t_version = 1, .tolerance = 0.0};
    if ((err = QZ_SURF_intersect_curve(surface, curve, &interval, &options, &n, points.out(), nullptr, nullptr, nullptr)))
      break;
    for (int j = 0; j < n; ++j) {
      const TWPoint3 x = TWPointFrom(points[j]);
      const double score = TWDistance(x, plane->point);
      if (candidate && score >= best) continue;
      // The crossing is scored, but an end of the edge is what gets returned. A crossing 3 from
      // the plane's point beats a best of 5; if it lies 0.2 from the first end and 0.8 from the
      // second, the first end is taken. A tie goes to the second.
      candidate = TWDistance(x, p[0]) < TWDistance(x, p[1]) ? v[0] : v[1];
      best = score;
    }
  }
  // The loop leaves by break and not by return so that the temporary plane is deleted on errors
  // too.
  TWDeleteScratch(surface);
  if (err) return err;
  // With neither a touch nor a crossing, the vertex with the least distance to the plane itself is
  // taken.
  if (!candidate) {
    double nearest = 0.0;
    for (int i = 0; i < count; ++i) {
      QZ_tag_t v[2] = {0, 0};
      if (QZ_EDGE_ask_vertices(edges[i], v)) continue;
      for (QZ_tag_t x : v) {
        TWPoint3 p;
        if (!Position(x, &p)) continue;
        const double d = std::fabs(TWDot(p - plane->point, axis));
        if (!candidate || d < nearest) candidate = x, nearest = d;
      }
    }
  }
  *vertex = candidate;
  // A single edge without a usable vertex is a success with *vertex 0; several such edges are a
  // failure.
  return candidate || count < 2 ? TW_OK : KrMLoftNoCrossing;
}

int TWDoEdgeAAndEdgeBOverlap(int a, int b, unsigned char *overlap) {
  *overlap = 0;
  QZ_logical_t isA = 0, isB = 0;
  if (QZ_ENTITY_is(a, &isA) || QZ_ENTITY_is(b, &isB) || !isA || !isB) return TW_OK;
  QZ_tag_t curve = 0;
  QZ_class_t cls = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 1;
  int err = QZ_EDGE_ask_geometry(b, 1, &curve, &cls, ends, &interval, &sense);
  if (err) {
    TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "TWDoEdgeAAndEdgeBOverlap");
    return err;
  }
  std::vector<double> params;
  std::vector<TWPoint3> found;
  // The test needs two distinct points common to both edges, as parameters on b's curve. The ends
  // of b that lie on a come first, since their parameters are known from the interval.
  for (int k = 0; k < 2; ++k) {
    double d = 0.0;
    if (RangeTo(a, TWPointFrom(ends[k]), &d) && d < kOverlapTolerance) {
      params.push_back(interval.value[k]);
      found.push_back(TWPointFrom(ends[k]));
    }
  }
  QZ_EDGE_type_t type{};
  const bool ring = QZ_EDGE_ask_type(a, &type) == 0 && type.topology != QZ_EDGE_open_c;
  if (params.size() < 2 && !ring) {
    QZ_tag_t v[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(a, v) == 0) {
      for (QZ_tag_t x : v) {
        TWPoint3 p;
        double d = 0.0, t = 0.0;
        if (params.size() >= 2 || !Position(x, &p) || !RangeTo(b, p, &d, &t) || d >= kOverlapTolerance) continue;
        // Skips an end of a that repeats the point already found. On one line, a from 0 to 10 and
        // b from 10 to 20 share only 10, so one parameter remains and there is no overlap. With b
        // from 5 to 20, the points 5 and 10 are found and the middle, 7.5, lies on a.
        if (!found.empty() && TWDistance(found.front(), p) <= kOverlapTolerance) continue;
        found.push_back(p);
        params.push_back(t);
      }
    }
  }
  if (params.size() < 2) return TW_OK;
  QZ_VECTOR_t mid;
  // Two edges may meet at two points and bulge apart between them, so the middle of the stretch on
  // b must lie on a as well, within twice the tolerance used for the ends.
  if ((err = QZ_CURVE_eval(curve, 0.5 * (params[0] + params[1]), 0, &mid))) return err;
  double d = 0.0;
  if (RangeTo(a, TWPointFrom(mid), &d) && d < 2 * kOverlapTolerance) *overlap = 1;
  return TW_OK;
}
