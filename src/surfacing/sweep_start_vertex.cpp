/*
 * Finds or makes the vertex where a sweep's path starts, and turns the path to leave it. The
 * searches look for a place the path and section share, from common vertices through touching
 * points to crossings with the section's plane or faces, and imprint a vertex on the path when a
 * point has none. OrientTracePath then takes that vertex and gives the whole wire one direction.
 * GetVerticesAtGivenDistances stands apart and places vertices at given lengths along a path. The
 * searches alter the path body, so edge lists asked earlier may be out of date afterwards.
 */
#include "surfacing/sweep_start_vertex.h"

#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "featurecore/edge_chains.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/cross_section.h"
#include "loft/fin_chains.h"
#include "loft/position_queries.h"
#include "math/tolerances.h"
#include "math/tw_math.h"
#include "taglist/tag_list.h"

namespace {

// Starting value for the nearest searches below. They compare with a strict less-than, so the
// first of equal candidates wins, and a best value still at this mark means that nothing
// qualified.
constexpr double kUnset = std::numeric_limits<double>::max();
// A path vertex and a section vertex closer than this are one point.
constexpr double kSharedPointTolerance = tw::kPointTolerance;

// Intersections of other types are left out, since the callers need single points at which the
// curve meets the surface or face.
bool IsCrossing(int type) {
  // Curve against a plane surface, and curve against a face.
  return type == QZ_intersect_simple_c || type == QZ_intersect_tangent_c || type == QZ_intersect_face_cross_c ||
         type == QZ_intersect_face_touch_c;
}

// Answers false for a null vertex as well as for a failed query, and then leaves *p alone. Loops
// over edge ends rely on this to pass over the missing vertices of a ring edge.
bool Position(int vertex, TWPoint3 *p) {
  double xyz[3];
  if (!vertex || TWGetVertexPointChecked(vertex, xyz)) return false;
  *p = TWPointFrom(xyz);
  return true;
}

// The kernel's distance between two entities (or an entity and a point), when it finds one.
bool Range(int a, int b, double *distance) {
  const QZ_range_o_t options = KrMMinimumRangeOptions();
  QZ_range_r_t range{};
  // A failed call and a search without a result look the same to the caller, which simply passes
  // over that candidate.
  if (QZ_TOPOL_range(a, b, &options, &range) || range.result != QZ_range_result_found_c) return false;
  *distance = range.distance;
  return true;
}
bool RangeToPoint(int entity, const TWPoint3 &p, double *distance) {
  const QZ_range_o_t options = KrMMinimumRangeOptions();
  QZ_range_r_t range{};
  const QZ_VECTOR_t at = TWToKernel(p);
  if (QZ_TOPOL_range_vector(entity, &at, &options, &range) || range.result != QZ_range_result_found_c) return false;
  *distance = range.distance;
  return true;
}

// A kernel plane of the section plane. The reference direction: (0, 1, 0) x n, or (1, 0, 0) x n
// when that is short, as the plane-based search asks; elsewhere any perpendicular.
int MakePlane(const KrMSectionPlane &plane, bool crossReference, QZ_tag_t *surface) {
  // The normal is brought to unit length here, so callers may pass one of any length but zero. The
  // surface made belongs to the caller, who has to delete it.
  const TWDirection3 axis = TWUnit(plane.normal);
  TWDirection3 ref = TWMathPerpendicularDirection(axis);
  if (crossReference) {
    TWVector3 c = TWCross(TWVector3{0, 1, 0}, TWAsVector(axis));
    // The cross product's length is the sine of the angle to the y axis, so the second choice
    // applies within 30 degrees of that axis. A normal of (0, 0, 1) gives (1, 0, 0) at once; a
    // normal of (0, 1, 0) gives a zero vector first and then (0, 0, 1).
    if (TWLength(c) < 0.5) c = TWCross(TWVector3{1, 0, 0}, TWAsVector(axis));
    ref = TWUnit(c);
  }
  const QZ_PLANE_sf_t sf{QZ_AXIS2_sf_t{TWToKernel(plane.point), TWToKernel(axis), TWToKernel(ref)}};
  return QZ_PLANE_create(&sf, surface);
}

bool OnPlane(const TWPoint3 &p, const KrMSectionPlane &plane) {
  // The normal must have unit length for the dot product to be a distance that can be held against
  // the tolerance.
  return std::fabs(TWDot(p - plane.point, TWAsVector(TWUnit(plane.normal)))) < tw::kLinearTolerance;
}

// A curve of 0 with no error means that the edge has no curve of its own. The interval is the part
// of the curve that the edge covers, and it confines every intersection to the edge.
struct EdgeCurve {
  QZ_tag_t curve = 0;
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;  // the edge runs with its curve
};
int AskCurve(int edge, EdgeCurve *out) {
  QZ_class_t cls = 0;
  QZ_VECTOR_t ends[2];
  return QZ_EDGE_ask_geometry(edge, 1, &out->curve, &cls, ends, &out->interval, &out->sense);
}

// The crossings of the path's edges with the plane surface; the kernel's code.
int PlaneCrossings(int count, const int *edges, QZ_tag_t surface, std::vector<TWPoint3> *points) {
  const QZ_intersect_o_t options{.o_t_version = 1, .tolerance = 0.0};
  for (int i = 0; i < count; ++i) {
    EdgeCurve c;
    int err = AskCurve(edges[i], &c);
    if (err) return err;
    // An edge without a curve is passed over here, whereas KrMGetSweepStartVertex gives up on one.
    if (!c.curve) continue;
    int n = 0;
    TWKernelArray<QZ_VECTOR_t> at;
    TWKernelArray<int> types;
    if ((err = QZ_SURF_intersect_curve(surface, c.curve, &c.interval, &options, &n, at.out(), nullptr, nullptr,
                                       types.out())))
      return err;
    for (int j = 0; j < n; ++j)
      if (IsCrossing(types[j])) points->push_back(TWPointFrom(at[j]));
  }
  return TW_OK;
}

// The point of the list nearest the body (kernel range found; strictly smaller wins); false when
// none qualifies.
bool NearestToBody(const std::vector<TWPoint3> &points, int body, TWPoint3 *out) {
  // *out is written only when a point qualifies, so a caller's preset value survives a search that
  // finds nothing.
  double best = kUnset;
  bool found = false;
  for (const TWPoint3 &p : points) {
    double d = 0.0;
    if (RangeToPoint(body, p, &d) && d < best) best = d, *out = p, found = true;
  }
  return found;
}

std::vector<int> Edges(int body, int *err) {
  TWKernelArray<QZ_tag_t> edges;
  *err = QZ_BODY_ask_edges(body, edges.count_out(), edges.out());
  return edges.take();
}
std::vector<int> Vertices(int body, int *err) {
  TWKernelArray<QZ_tag_t> vertices;
  *err = QZ_BODY_ask_vertices(body, vertices.count_out(), vertices.out());
  return vertices.take();
}

}  // namespace

// Measures the whole section from each path vertex. An empty path gives KrMLoftNoCrossing and a
// failed measurement ends the search, but when no distance is found the answer is TW_OK with
// *vertex 0, so callers must test the vertex as well as the code.
int KrMGetNearestVertex(int path, int section, int *vertex) {
  *vertex = 0;
  int err = 0;
  const std::vector<int> vertices = Vertices(path, &err);
  if (err) return err;
  if (vertices.empty()) return KrMLoftNoCrossing;
  double best = kUnset;
  const QZ_range_o_t options = KrMMinimumRangeOptions();
  for (int v : vertices) {
    QZ_range_r_t range{};
    if ((err = QZ_TOPOL_range(v, section, &options, &range))) return err;
    if (range.result == QZ_range_result_found_c && range.distance < best) best = range.distance, *vertex = v;
  }
  return TW_OK;
}

// Tries the touching point if asked to, then end vertices already on the plane, then crossings of
// the edges with the plane. *imprinted is set to 1 for a vertex obtained from a point and
// otherwise left alone, so the caller has to start it at 0.
int KrMGetSweepStartVertexWithPlane(int path, int edgeCount, int section, const int *edges,
                                    const KrMSectionPlane &plane, const KrMStartVertexSwitches &switches,
                                    unsigned char *imprinted, int *vertex) {
  *vertex = 0;
  TWPoint3 touch{0, 0, 0};
  bool touched = false;
  // When the section touches the path but no vertex comes of it, the point is remembered as a last
  // resort for the branch that works without nearestToPlanePoint.
  if (switches.proximityFirst && KrMIsEntityWithinToleranceOfBody(section, path, false, &touch)) {
    touched = true;
    int v = 0;
    if (KrMGetOrImprintVertexOnBody(path, touch, &v, true) == TW_OK && v) {
      *imprinted = 1;
      *vertex = v;
      return TW_OK;
    }
  }
  QZ_tag_t surface = 0;
  int err = MakePlane(plane, true, &surface);
  if (err) return err;
  CTWScratchEntity surfaceOwner(surface);
  // End vertices on the plane; the one nearest the plane's point is kept.
  TAG_LIST onPlane;
  int kept = 0;
  double keptScore = kUnset;
  for (int i = 0; i < edgeCount; ++i) {
    QZ_tag_t v[2] = {0, 0};
    if ((err = QZ_EDGE_ask_vertices(edges[i], v))) return err;
    for (QZ_tag_t x : v) {
      TWPoint3 p;
      if (!Position(x, &p) || !OnPlane(p, plane)) continue;
      onPlane.add(x);
      // Being on the plane is not enough to choose by, as a path can meet it more than once; the
      // distance to the plane's own point decides.
      const double score = TWDistance(p, plane.point);
      if (score < keptScore) keptScore = score, kept = x;
    }
  }
  int dropped = 0;
  // With two or more entries on the plane the choice is held to be ambiguous, so the crossings
  // decide instead. The dropped vertex comes back only under nearestToPlanePoint, and only when
  // there is no crossing.
  if (kept && switches.ignoreSharedOnPlane && onPlane.valid_count() >= 2) {
    dropped = kept;
    kept = 0;
  }
  if (kept) {
    *vertex = kept;
    return TW_OK;
  }
  std::vector<TWPoint3> crossings;
  if ((err = PlaneCrossings(edgeCount, edges, surface, &crossings))) return err;
  TWPoint3 at{0, 0, 0};
  if (switches.nearestToPlanePoint) {
    if (!crossings.empty()) {
      double best = kUnset;
      for (const TWPoint3 &p : crossings)
        if (TWDistance(p, plane.point) < best) best = TWDistance(p, plane.point), at = p;
    } else if (dropped) {
      (void)Position(dropped, &at);
    }
  } else if (!crossings.empty()) {
    // Replaces the origin set above, so that if the section's distance to no crossing can be
    // measured, (0, 0, 0) is not taken for a result.
    at = TWPoint3{kUnset, kUnset, kUnset};
    (void)NearestToBody(crossings, section, &at);
  } else if (touched) {
    at = touch;
  }
  int v = 0;
  // Both a failed call and a missing vertex end as KrMSweepNoStartVertex, so the kernel's own code
  // is not passed on from here.
  if (KrMGetOrImprintVertexOnBody(path, at, &v, !switches.nearestToPlanePoint) != TW_OK || !v)
    return KrMSweepNoStartVertex;
  *imprinted = 1;
  *vertex = v;
  return TW_OK;
}

// Works without a plane by intersecting every path edge with every face of the section, and
// accepts the result only if exactly one point comes out. The version and type matter only for a
// section that has no faces.
int KrMGetSweepStartVertex(int path, int section, int *vertex, int version, int type, unsigned char *imprinted) {
  *vertex = 0;
  int err = 0;
  const std::vector<int> edges = Edges(path, &err);
  if (err) return err;
  if (edges.empty()) return KrMLoftNoCrossing;
  TWKernelArray<QZ_tag_t> faces;
  if ((err = QZ_BODY_ask_faces(section, faces.count_out(), faces.out()))) return err;
  std::vector<TWPoint3> points;
  const QZ_intersect_o_t options{.o_t_version = 1, .tolerance = 0.0};
  for (int edge : edges) {
    EdgeCurve c;
    if ((err = AskCurve(edge, &c))) return err;
    if (!c.curve) return KrMSweepEdgeWithoutCurve;
    for (QZ_tag_t face : faces) {
      int n = 0;
      TWKernelArray<QZ_VECTOR_t> at;
      TWKernelArray<int> types;
      if ((err = QZ_FACE_intersect_curve(face, c.curve, &c.interval, &options, &n, at.out(), nullptr, nullptr,
                                         types.out())))
        return err;
      for (int j = 0; j < n; ++j)
        if (IsCrossing(types[j])) points.push_back(TWPointFrom(at[j]));
    }
  }
  // A section without faces cannot be intersected, so type 109, and type 43 from version 11, use
  // the point where the section touches the path. Other callers, such as the ring step with its
  // version 0 and type 0, end without a point.
  if (faces.count() == 0) {
    TWPoint3 touch;
    if (((version > 10 && type == 43) || type == 109) && KrMIsEntityWithinToleranceOfBody(section, path, false, &touch))
      points.push_back(touch);
  }
  // No point means no meeting, and several leave the start open. The points are not compared with
  // one another, so one place reported for two edges or two faces counts as two.
  if (points.size() != 1) return KrMSweepNoStartVertex;
  int v = 0;
  if (KrMGetOrImprintVertexOnBody(path, points[0], &v, true) != TW_OK || !v) return KrMSweepNoStartVertex;
  *imprinted = 1;
  *vertex = v;
  return TW_OK;
}

// Takes the crossing of path and plane that lies nearest the section. *planeTag is filled before
// the first test for errors, so the caller can delete the plane surface whatever the outcome.
// Finding no crossing is not an error: the answer is TW_OK with *vertex 0.
int GetStartVertexByFindingIntersections(int path, int section, const KrMSectionPlane &plane, int *vertex,
                                         unsigned char *imprinted, int *planeTag) {
  *vertex = 0;
  QZ_tag_t surface = 0;
  int err = MakePlane(plane, false, &surface);
  *planeTag = surface;
  auto fail = [](int code) {
    TWTraceError(0, 0, code, nullptr, __FILE__, __LINE__, "GetStartVertexByFindingIntersections");
    return code;
  };
  if (err) return fail(err);
  const std::vector<int> edges = Edges(path, &err);
  if (err) return fail(err);
  std::vector<TWPoint3> crossings;
  if ((err = PlaneCrossings(static_cast<int>(edges.size()), edges.data(), surface, &crossings))) return fail(err);
  TWPoint3 at;
  if (!NearestToBody(crossings, section, &at)) return TW_OK;
  const double tolerance = tw::kPointTolerance;
  // A vertex already within tolerance of the crossing is used as it is and leaves *imprinted
  // alone. Only when there is none does the next step make one, and that difference is what the
  // caller reads from the flag.
  if ((err = KrMGetVertexOnBody(path, at, vertex, &tolerance))) return fail(err);
  if (*vertex) return TW_OK;
  if ((err = KrMGetOrImprintVertexOnBody(path, at, vertex, true))) return fail(err);
  if (*vertex) *imprinted = 1;
  return TW_OK;
}

// Works through six steps from the closest match to the loosest and stops at the first that yields
// a vertex. The result flags tell how it was found: imprinted for a vertex obtained from a point
// on the path, byPlaneDistance for the final guess by distance to the plane. TW_OK with vertex 0
// remains possible when no path vertex has a position.
int KrMGetSweepPathSectionCommonPoint(int path, int section, const KrMSectionPlane *plane, bool proximityFirst,
                                      bool nearestPathVertex, KrMCommonPointResult *result) {
  *result = {};
  auto fail = [](int code) {
    TWTraceError(0, 0, code, nullptr, __FILE__, __LINE__, "KrMGetSweepPathSectionCommonPoint");
    return code;
  };
  int err = 0;
  const std::vector<int> pathVertices = Vertices(path, &err);
  if (err) return fail(err);
  const std::vector<int> sectionVertices = Vertices(section, &err);
  if (err) return fail(err);
  // 1. A path vertex the section shares; of several, the one nearest the section.
  std::vector<int> shared;
  for (int pv : pathVertices) {
    TWPoint3 p, s;
    if (!Position(pv, &p)) continue;
    for (int sv : sectionVertices)
      if (Position(sv, &s) && TWDistance(p, s) <= kSharedPointTolerance) {
        shared.push_back(pv);
        // One matching section vertex is enough; without the break a path vertex could be listed
        // twice and a single shared vertex would look like several.
        break;
      }
  }
  if (shared.size() == 1) result->vertex = shared[0];
  // If none of the shared vertices can be measured against the section, the vertex stays 0 and the
  // following steps take over.
  if (shared.size() > 1) {
    double best = kUnset;
    for (int v : shared) {
      double d = 0.0;
      if (Range(v, section, &d) && d < best) best = d, result->vertex = v;
    }
  }
  // 2. The section vertex nearest the path, when it touches the path.
  if (!result->vertex && !sectionVertices.empty()) {
    double best = kUnset;
    int nearest = 0;
    for (int sv : sectionVertices) {
      double d = 0.0;
      if (Range(sv, path, &d) && d < best) best = d, nearest = sv;
    }
    TWPoint3 s;
    // The nearest section vertex counts only if it really lies on the path within the tolerance;
    // otherwise its position would give a start away from the section.
    if (nearest && best <= kSharedPointTolerance && Position(nearest, &s)) {
      if ((err = KrMGetOrImprintVertexOnBody(path, s, &result->vertex, true))) return fail(err);
      if (result->vertex) result->imprinted = 1;
    }
  }
  // 3. Where the section touches the path.
  if (!result->vertex && proximityFirst) {
    TWPoint3 touch;
    if (KrMIsEntityWithinToleranceOfBody(section, path, false, &touch)) {
      bool existed = false;
      if ((err = KrMGetOrImprintVertexOnBody(path, touch, &result->vertex, true, &existed))) return fail(err);
      // A vertex that was there before is accepted as well, but is not reported as imprinted.
      if (result->vertex && !existed) result->imprinted = 1;
    }
  }
  if (result->vertex) return TW_OK;
  // 4. The crossing of the path with the section's plane.
  KrMSectionPlane used{};
  // Without a given plane one is fitted to the section's edges, and steps 4 and 6 both use the
  // same plane. A section that yields no plane fails here.
  if (plane) {
    used = *plane;
  } else {
    KrMFittedPlane fitted{};
    if (KrMFitPlaneToBodyEdges(section, &fitted)) return fail(KrMLoftNoCrossing);
    used = KrMSectionPlane{fitted.point, fitted.normal};
  }
  int planeTag = 0;
  unsigned char imprinted = 0;
  err = GetStartVertexByFindingIntersections(path, section, used, &result->vertex, &imprinted, &planeTag);
  // The plane surface served only the search, so it goes before the error is looked at and no exit
  // leaves it behind. The search has traced its own failure, hence the plain return after it.
  TWDeleteScratch(planeTag);
  if (err) return err;
  // Under proximityFirst a crossing counts only if it led to a new vertex. One that fell on an
  // existing vertex is dropped, and the looser steps below choose instead.
  if (proximityFirst && result->vertex && !imprinted) result->vertex = 0;
  if (result->vertex) {
    result->imprinted = imprinted;
    return TW_OK;
  }
  // 5. The path vertex nearest the section.
  if (nearestPathVertex && !pathVertices.empty()) {
    if ((err = KrMGetNearestVertex(path, section, &result->vertex))) return fail(err);
    if (result->vertex) return TW_OK;
  }
  // 6. The path vertex nearest the plane.
  double best = kUnset;
  const TWVector3 n = TWAsVector(TWUnit(used.normal));
  for (int v : pathVertices) {
    TWPoint3 p;
    if (!Position(v, &p)) continue;
    // The side of the plane does not matter. With the plane z = 0, a vertex at z = -2 beats one at
    // z = 3, because 2 is less than 3.
    const double d = std::fabs(TWDot(p - used.point, n));
    if (d < best) best = d, result->vertex = v;
  }
  if (result->vertex) result->byPlaneDistance = 1;
  return TW_OK;
}

// Gives a closed single-edge path without vertices one vertex, so that the sweep has somewhere to
// start. Paths with more edges, or whose edge has an end vertex, pass through untouched. A vertex
// is first sought where the path meets the section, and the start of the edge's curve serves only
// if that fails.
int TW_SWEEP_check_for_ring_edge_and_imprint_vertex(int path, int edgeCount, const int *edges, int section,
                                                    const KrMSectionPlane *plane) {
  if (edgeCount != 1) return TW_OK;
  QZ_tag_t ends[2] = {0, 0};
  int err = QZ_EDGE_ask_vertices(edges[0], ends);
  if (err) return err;
  if (ends[0] || ends[1]) return TW_OK;
  int vertex = 0;
  unsigned char imprinted = 0;
  if (plane) {
    // The codes of both searches are dropped on purpose: failing to find a meeting point is no
    // error here, and only the vertex decides whether the fallback below is needed.
    const KrMStartVertexSwitches all{.nearestToPlanePoint = true, .proximityFirst = true, .ignoreSharedOnPlane = true};
    (void)KrMGetSweepStartVertexWithPlane(path, edgeCount, section, edges, *plane, all, &imprinted, &vertex);
  } else {
    (void)KrMGetSweepStartVertex(path, section, &vertex, 0, 0, &imprinted);
  }
  if (vertex) return TW_OK;
  EdgeCurve c;
  if ((err = AskCurve(edges[0], &c))) return err;
  QZ_VECTOR_t start;
  if ((err = QZ_CURVE_eval(c.curve, c.interval.value[0], 0, &start))) return err;
  const QZ_POINT_sf_t sf{start};
  QZ_tag_t point = 0;
  if ((err = QZ_POINT_create(&sf, &point))) return err;
  CTWScratchEntity pointOwner(point);
  QZ_tag_t newVertex = 0, newEdge = 0;
  err = QZ_EDGE_imprint_point(edges[0], point, &newVertex, &newEdge);
  // A first vertex on a ring leaves it one edge. A second edge means that the edge was split and
  // so was no ring, which is treated as a failure ahead of the imprint's own code.
  if (newEdge) return KrMLoftNoCrossing;
  return err;
}

// The point is the start of the first edge's curve interval, so it lies on the section's boundary.
// ChooseFirstEdge needs it as a place at which to ask for the face normal.
int GetPointOnSection(TWPoint3 *point, int section) {
  QZ_tag_t edge = 0;
  int err = QZ_BODY_ask_first_edge(section, &edge);
  if (err) {
    std::printf("Failed in QZ_BODY_ask_first_edge : GetPointOnSection\n");
    return err;
  }
  if (!edge) {
    std::printf("failed to get edge on crosssection : GetPointOnSection\n");
    return KrMLoftNoCrossing;
  }
  EdgeCurve c;
  if ((err = AskCurve(edge, &c))) return err;
  QZ_VECTOR_t start;
  if ((err = QZ_CURVE_eval(c.curve, c.interval.value[0], 0, &start))) return err;
  *point = TWPointFrom(start);
  return TW_OK;
}

namespace {

// How strongly the edge leaves the vertex along the direction (|tangent . direction|); the
// smallest normal double when it cannot be measured.
double AlongDirection(int edge, int vertex, const TWVector3 &direction) {
  double t[3];
  // The failure value is tiny but above 0, so an edge that cannot be measured loses to one with
  // any real share along the direction, yet beats one exactly across it.
  if (TWGetEdgeTangentAtVertex(edge, vertex, t)) return std::numeric_limits<double>::min();
  // Both vectors are made unit length and the sign is dropped, so the score runs from 0 to 1.
  // Tangent (0, 0, -3) against direction (0, 0, 2) scores 1, and tangent (1, 0, 0) scores 0.
  return std::fabs(TWDot(TWAsVector(TWUnit(TWVector3{t[0], t[1], t[2]})), TWAsVector(TWUnit(direction))));
}

// The edge of the two to start a smooth path with: -1 when no choice can be made (an error code
// in *err).
int ChooseFirstEdge(int vertex, const int two[2], const KrMPathOrientation &choice, int *err) {
  *err = 0;
  if (choice.plane) {
    const double a = AlongDirection(two[0], vertex, choice.plane->normal);
    const double b = AlongDirection(two[1], vertex, choice.plane->normal);
    // The edge that leaves the section more squarely is chosen; equal scores give the second edge.
    return a > b ? 0 : 1;
  }
  TWKernelArray<QZ_tag_t> faces;
  if ((*err = QZ_BODY_ask_faces(choice.section, faces.count_out(), faces.out()))) return -1;
  const QZ_intersect_o_t options{.o_t_version = 1, .tolerance = 0.0};
  // Without a plane, the first of the two edges that meets a face of the section wins. An edge or
  // face that cannot be queried is skipped, as the normal test below can still decide.
  for (int k = 0; k < 2; ++k) {
    EdgeCurve c;
    if (AskCurve(two[k], &c) || !c.curve) continue;
    for (QZ_tag_t face : faces) {
      int n = 0;
      TWKernelArray<int> types;
      if (QZ_FACE_intersect_curve(face, c.curve, &c.interval, &options, &n, nullptr, nullptr, nullptr, types.out()))
        continue;
      for (int j = 0; j < n; ++j)
        if (IsCrossing(types[j])) return k;
    }
  }
  // The normal test needs exactly one face to take a normal from, so a section with no faces ends
  // here as well.
  if (faces.count() != 1) {
    std::printf("More than one face found for cross section : \n");
    *err = KrMLoftNoCrossing;
    return -1;
  }
  TWPoint3 onSection;
  if ((*err = GetPointOnSection(&onSection, choice.section))) {
    std::printf("Failed in GetPointOnSection : \n");
    return -1;
  }
  const double xyz[3] = {onSection.x, onSection.y, onSection.z};
  double n[3] = {0, 0, 0};
  (void)TWGetFaceNormalAtPosition(faces[0], xyz, n);
  const TWVector3 normal{n[0], n[1], n[2]};
  const double a = AlongDirection(two[0], vertex, normal);
  const double b = AlongDirection(two[1], vertex, normal);
  return a > b ? 0 : 1;
}

}  // namespace

// Gives the path one direction, away from the start vertex. At most two edges may meet there: with
// one the choice is forced, and with two it can fall to ChooseFirstEdge. The edges are reversed in
// the path body itself, so the kernel's sweep sees the result.
int OrientTracePath(int startVertex, const KrMPathOrientation &choice) {
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> leaves;
  int err = QZ_VERTEX_ask_oriented_edges(startVertex, edges.count_out(), edges.out(), leaves.out());
  if (err) {
    std::printf("Failed in QZ_VERTEX_ask_oriented_edges : \n");
    return err;
  }
  const int n = edges.count();
  if (n == 0) {
    std::printf("0 Edges returned by QZ_VERTEX_ask_oriented_edges : \n");
    return KrMLoftNoCrossing;
  }
  if (n > 2) {
    std::printf("Non-Manifold wire since found more than 2 edges at the start vertex : \n");
    return KrMLoftNoCrossing;
  }
  // The path must leave the start vertex along its first edge.
  int first = edges[0];
  // The flag tells whether the edge already runs away from the vertex; one that arrives is turned
  // round before the rest of the wire follows it.
  if (!leaves[0]) {
    if ((err = QZ_EDGE_reverse(first))) {
      TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "KrMSweepAlongWire");
      return err;
    }
  }
  // The choice between two edges needs the section and the path's edges. Without them, or when
  // KrMIsEdgeChainSmooth answers anything but 0, the first edge listed stays the first.
  if (n == 2 && choice.section && choice.pathEdges && choice.pathEdgeCount > 0) {
    TAG_LIST chain;
    chain.add(choice.pathEdges, choice.pathEdgeCount);
    if (KrMIsEdgeChainSmooth(&chain) == 0) {
      const int two[2] = {edges[0], edges[1]};
      const int k = ChooseFirstEdge(startVertex, two, choice, &err);
      if (k < 0) return err ? err : KrMLoftNoCrossing;
      if (k == 1) {
        first = edges[1];
        // The first edge's reversal is the kernel's now; the chosen one leaves when it did not.
        if (!leaves[1] && (err = QZ_EDGE_reverse(first))) {
          std::printf("Failed in QZ_EDGE_reverse : \n");
          return err;
        }
      }
    }
  }
  // The remaining edges take their direction from this one, so it must come after every reversal
  // above. It also settles the first edge again when the second was chosen.
  if ((err = QZ_EDGE_propagate_orientation(first))) {
    std::printf("Failed in QZ_EDGE_propagate_orientation : \n");
    return err;
  }
  return TW_OK;
}

namespace {

// One edge of a path as a free B-curve running the way the chain runs.
int ChainPiece(int edge, bool along, QZ_tag_t *piece) {
  EdgeCurve c;
  int err = AskCurve(edge, &c);
  if (err) return err;
  if (!c.curve) return KrMSweepEdgeWithoutCurve;
  QZ_logical_t exact = QZ_LOGICAL_false;
  CTWScratchEntity bcurve;
  // The piece covers only the edge's interval and runs with the curve. Whether the conversion was
  // exact is not looked at, so an approximation within the tolerance is accepted.
  if ((err = QZ_CURVE_make_bcurve(c.curve, &c.interval, QZ_LOGICAL_true, QZ_LOGICAL_true, tw::kLinearTolerance,
                                  bcurve.Out(), &exact)))
    return err;
  // The piece runs with the edge, then the way the chain runs.
  if ((c.sense != 0) == along) {
    *piece = bcurve.Release();
    return TW_OK;
  }
  // The curve can be turned against the edge and the edge against the chain. If both or neither is
  // turned, the piece already runs the right way; if just one is, as with sense true and along
  // false, a reversed curve is made and the first one is dropped.
  return QZ_CURVE_make_curve_reversed(bcurve.Get(), piece);
}

}  // namespace

// Joins the path's edges into one curve, finds the parameter at each length and puts a vertex
// there. The three outputs are optional and are added to without being cleared. Only newly made
// vertices go into the list, while the two maps take existing ones too. A failure partway leaves
// the vertices made so far on the path.
int GetVerticesAtGivenDistances(int path, const std::map<double, double> &valueAtLength, TAG_LIST *vertices,
                                std::map<double, int> *vertexAtParameter, std::map<int, double> *valueAtVertex) {
  auto fail = [](int code) {
    TWTraceError(0, 0, code, nullptr, __FILE__, __LINE__, "GetVerticesAtGivenDistances");
    return code;
  };
  std::vector<int> edges, chain;
  std::vector<bool> along;
  if (const int err = TWAskKernelList(QZ_BODY_ask_edges, path, &edges)) return fail(err);
  // Lengths are walked the way the path's first edge in chain order runs.
  if (!TWOrderEdgesAlongChain(edges, tw::kLinearTolerance, &chain, &along)) return fail(KrMLoftNoCrossing);
  std::vector<QZ_tag_t> pieces;
  // Watches the vector itself, so the pieces added later are deleted on every exit, including a
  // failure halfway through the chain.
  CTWScratchList dropPieces(&pieces);
  for (size_t i = 0; i < chain.size(); ++i) {
    QZ_tag_t piece = 0;
    if (const int err = ChainPiece(chain[i], along[i], &piece)) return fail(err);
    pieces.push_back(piece);
  }
  CTWScratchEntity joined;
  QZ_INTERVAL_t range{};
  // The joined curve is complete before the first imprint, so splitting the path's edges below
  // cannot shift the lengths that are still to be placed.
  if (const int err = QZ_BCURVE_join(static_cast<int>(pieces.size()), pieces.data(), joined.Out(), &range))
    return fail(err);
  // The map yields the lengths in rising order. If two of them end at the same vertex,
  // valueAtVertex keeps the value of the greater length.
  for (const auto &[length, value] : valueAtLength) {
    double t = 0.0;
    int err = QZ_CURVE_find_param_at_length(joined.Get(), &range, QZ_LOGICAL_true, length, &t);
    if (err) return fail(err);
    QZ_VECTOR_t p{};
    if ((err = QZ_CURVE_eval(joined.Get(), t, 0, &p))) return fail(err);
    int vertex = 0;
    bool existed = false;
    if ((err = KrMGetOrImprintVertexOnBody(path, TWPointFrom(p), &vertex, true, &existed))) return fail(err);
    if (!vertex) return fail(KrMLoftNoCrossing);
    if (!existed && vertices) vertices->add(vertex);
    if (vertexAtParameter) (*vertexAtParameter)[t] = vertex;
    if (valueAtVertex) (*valueAtVertex)[vertex] = value;
  }
  return TW_OK;
}
