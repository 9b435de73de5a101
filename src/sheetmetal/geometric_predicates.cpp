/*
 * Answers yes/no and measuring questions about faces, edges, surfaces and curves. Most functions
 * take an entity tag, ask the kernel for the surface, curve, vertices or fins behind it, and
 * settle the answer with vector arithmetic against a tolerance. Nothing is kept between calls;
 * results leave through the return value and the output pointers. Success is signalled in two
 * ways: kernel calls and a few helpers, such as the fin and vertex-point lookups, give 0, while
 * other helpers give non-zero, so one condition often mixes bare and negated calls. Functions that
 * need to know on which side of an edge the face lies take it from the sense of the edge's fin on
 * that face.
 */
#include "sheetmetal/geometric_predicates.h"

#include <qz/qz.h>

#include <algorithm>
#include <utility>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/module_values.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/sm_queries.h"

namespace {

constexpr double kSurfaceRangeTolerance = tw::kKernelFitTolerance;
// Start value of the minimum search over the outer loop, so it is also the largest clearance that
// can be reported.
constexpr double kNoClearance = 1e6;


const double *XYZ(const QZ_VECTOR_t &v) { return v.coord; }

// The surface tag is written before the class is tested, so it may be set even when the answer is
// false; use it only after true.
bool SurfaceOfClass(int face, int klass, int *surface) {
  QZ_class_t c = 0;
  return QZ_FACE_ask_surf(face, surface) == 0 && *surface && QZ_ENTITY_ask_class(*surface, &c) == 0 && c == klass;
}

// Axis location and direction of a cylinder or cone surface.
bool AxisOfSurface(int surface, QZ_AXIS2_sf_t *axis) {
  QZ_class_t c = 0;
  if (QZ_ENTITY_ask_class(surface, &c)) return false;
  if (c == QZ_CLASS_cyl) {
    QZ_CYL_sf_t sf;
    if (QZ_CYL_ask(surface, &sf)) return false;
    *axis = sf.basis_set;
    return true;
  }
  if (c == QZ_CLASS_cone) {
    QZ_CONE_sf_t sf;
    if (QZ_CONE_ask(surface, &sf)) return false;
    *axis = sf.basis_set;
    return true;
  }
  return false;
}

// The sign is ignored: opposite vectors count as parallel. When the kernel's own test says no, the
// unit vectors may still pass with 1 - |cos| below 1e-8, which allows a tilt of about 1.4e-4
// radians.
bool NearlyParallel(const QZ_VECTOR_t &a, const QZ_VECTOR_t &b) {
  QZ_logical_t parallel = QZ_LOGICAL_false;
  if (QZ_VECTOR_is_parallel(&a, &b, &parallel) == 0 && parallel) return true;
  QZ_VECTOR_t ua, ub;
  if (QZ_VECTOR_normalise(&a, &ua) || QZ_VECTOR_normalise(&b, &ub)) return false;
  return std::fabs(1.0 - std::fabs(TWDotProductXYZ(ua.coord, ub.coord))) < tw::kLinearTolerance;
}

// Parallel axes are coaxial when the vector joining their locations also runs along them. With
// both axes along z, locations (0,0,0) and (0,0,5) pass, while (0,0,0) and (1,0,5) do not, since
// (-1,0,-5) is not parallel to z.
bool AxesCoaxial(const QZ_AXIS2_sf_t &a, const QZ_AXIS2_sf_t &b) {
  const bool parallel = NearlyParallel(a.axis, b.axis);
  QZ_logical_t same = QZ_LOGICAL_false;
  if (QZ_VECTOR_is_equal(&a.location, &b.location, &same)) return false;
  // Equal locations are settled here because the vector between them would be zero and have no
  // direction to compare.
  if (same) return parallel;
  QZ_VECTOR_t between;
  for (int i = 0; i < 3; ++i) between.coord[i] = a.location.coord[i] - b.location.coord[i];
  return parallel && NearlyParallel(between, a.axis);
}

// A vertex slot left at 0 must not match another 0, hence the test of va. When the edges share
// both vertices, the first one in the order of edgeA is returned.
int SharedVertexOf(int edgeA, int edgeB) {
  QZ_tag_t a[2] = {0, 0}, b[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edgeA, a) || QZ_EDGE_ask_vertices(edgeB, b)) return 0;
  for (QZ_tag_t va : a)
    for (QZ_tag_t vb : b)
      if (va && va == vb) return va;
  return 0;
}

// The first loop of the face of an outer kind; 0 when none.
int OuterLoop(int face) {
  int n = 0;
  TWKernelArray<QZ_tag_t> loops;
  if (QZ_FACE_ask_loops(face, &n, loops.out())) return 0;
  int found = 0;
  for (int i = 0; i < n && !found; ++i) {
    int type = 0;
    if (QZ_LOOP_ask_type(loops[i], &type) == 0 && (type == QZ_LOOP_type_outer_c || type == QZ_LOOP_type_likely_outer_c))
      found = loops[i];
  }
  return found;
}

// A range call can return without an error and still have found nothing, so callers check both the
// error code and this result.
bool RangeFound(const QZ_range_r_t &r) { return r.result == QZ_range_result_found_c; }

// The point of the surface at the parameters, and whether the isoparameter line through it
// along the derivative is straight over the length.
bool StraightIsoLine(int surface, const QZ_UV_t &uv, int index, double length, double direction[3]) {
  QZ_VECTOR_t p[4];
  if (QZ_SURF_eval(surface, uv, 1, 1, QZ_LOGICAL_false, p)) return false;
  const double *derivative = p[index == 0 ? 2 : 1].coord;  // u fixed: along v; v fixed: along u
  const double speed = TWVectorLength(derivative);
  if (speed <= tw::kLinearTolerance) return false;
  for (int i = 0; i < 3; ++i) direction[i] = derivative[i] / speed;
  // Turns a length in space into a parameter step: with a derivative of length 2, a length of 0.5
  // becomes a step of 0.25.
  const double step = length / speed;
  // Evaluates the surface one step to each side; both points must lie on the tangent line through
  // the start point, or the isoparameter line is taken as curved.
  for (const double sign : {1.0, -1.0}) {
    QZ_UV_t there = uv;
    there.param[index == 0 ? 1 : 0] += sign * step;
    QZ_VECTOR_t q;
    if (QZ_SURF_eval(surface, there, 0, 0, QZ_LOGICAL_false, &q)) return false;
    double foot[3];
    const double off = TWProjectPointOntoLine(TWPoint3{q.coord[0], q.coord[1], q.coord[2]},
                                              TWPoint3{p[0].coord[0], p[0].coord[1], p[0].coord[2]},
                                              TWVector3{direction[0], direction[1], direction[2]}, foot);
    if (off > tw::kLinearTolerance) return false;
  }
  return true;
}

}  // namespace

int TWSMIsSMFaceOrBend(int face) {
  // A layer face is one marked as a face or as a bend: one look at its marks answers both.
  return TWSMHasSMLayerFaceAttribute(face, nullptr) ? 1 : 0;
}

int TWSMArePlanarFacesCoplanar(int faceA, int faceB) {
  QZ_PLANE_sf_t a, b;
  int surfaceA = 0, surfaceB = 0;
  if (!TWGetFacePlane(faceA, &a) || !TWGetFacePlane(faceB, &b) || QZ_FACE_ask_surf(faceA, &surfaceA) ||
      QZ_FACE_ask_surf(faceB, &surfaceB))
    return 0;
  if (std::fabs(1.0 - std::fabs(TWDotProductXYZ(a.basis_set.axis.coord, b.basis_set.axis.coord))) > tw::kLinearTolerance) return 0;
  // The distance is checked both ways because the angle test lets a small tilt through. Planes
  // tilted by 1e-4 radians pass it, yet an origin 1 unit away across the tilt lies 1e-4 off the
  // other plane, which exceeds 1e-5.
  QZ_range_r_t ab{}, ba{};
  if (QZ_GEOM_range_vector(surfaceA, &b.basis_set.location, nullptr, &ab) ||
      QZ_GEOM_range_vector(surfaceB, &a.basis_set.location, nullptr, &ba))
    return 0;
  return RangeFound(ab) && ab.distance <= tw::kMeasuredPointTolerance && RangeFound(ba) &&
                 ba.distance <= tw::kMeasuredPointTolerance
             ? 1
             : 0;
}

// Only orientation is compared, not the gap between the faces or whether they overlap. Planarity
// is tested first because the normals are asked for without a point, which is meaningful only
// where the normal is the same all over.
int TWSMArePlanarFacesOpposed(int faceA, int faceB) {
  double a[3], b[3];
  if (!TWVYIsPlanar(faceA) || !TWVYIsPlanar(faceB) || !TWGetFaceNormalAtPoint(faceA, nullptr, a) ||
      !TWGetFaceNormalAtPoint(faceB, nullptr, b))
    return 0;
  return std::fabs(TWDotProductXYZ(a, b) + 1.0) < tw::kLinearTolerance ? 1 : 0;
}

int TWSMIsEdgeAmongEntityEdges(int entity, int edge) {
  TAG_LIST edges;
  return query_topology(entity, TWEdgeClass, &edges) && edges.find(edge) >= 0 ? 1 : 0;
}

// Takes surface tags, not face tags. A cylinder and a cone on one axis also pass here; the two
// face versions below first insist that both surfaces are of the same class.
int TWSMAreCylindersCoaxial(int surfaceA, int surfaceB) {
  QZ_AXIS2_sf_t a, b;
  return AxisOfSurface(surfaceA, &a) && AxisOfSurface(surfaceB, &b) && AxesCoaxial(a, b) ? 1 : 0;
}

int TWSMAreFacesCoaxialCylinders(int faceA, int faceB) {
  int a = 0, b = 0;
  return SurfaceOfClass(faceA, QZ_CLASS_cyl, &a) && SurfaceOfClass(faceB, QZ_CLASS_cyl, &b)
             ? TWSMAreCylindersCoaxial(a, b)
             : 0;
}

int TWSMAreFacesCoaxialCones(int faceA, int faceB) {
  int a = 0, b = 0;
  return SurfaceOfClass(faceA, QZ_CLASS_cone, &a) && SurfaceOfClass(faceB, QZ_CLASS_cone, &b)
             ? TWSMAreCylindersCoaxial(a, b)
             : 0;
}

int TWSMFaceIsCylinder(int face) {
  int surface = 0;
  return SurfaceOfClass(face, QZ_CLASS_cyl, &surface) ? 1 : 0;
}

int TWSMDoEntitiesShareVertex(int entityA, int entityB) {
  TAG_LIST a, b;
  if (!query_topology(entityA, TWVertexClass, &a) || !query_topology(entityB, TWVertexClass, &b)) return 0;
  a.reset();
  for (int v = a.next(); v; v = a.next())
    if (b.find(v) >= 0) return 1;
  return 0;
}

// Orients both edges the way their fins run round the face, then crosses the arriving edge with
// the leaving one. With normal +z, arriving along +x and leaving along +y gives +z, so 0; leaving
// along -y gives -z, so 1. A straight continuation gives 0, and so does a failed query, so 0 alone
// does not prove a convex corner.
int TWSMIsFaceCornerConcave(int face, int edgeA, int edgeB) {
  const int vertex = SharedVertexOf(edgeA, edgeB);
  double at[3], n[3];
  if (!vertex || TWGetVertexPoint(vertex, at) || !TWGetFaceNormalAtPoint(face, at, n)) return 0;
  double direction[2][3];
  bool endsAtVertex[2];
  const int edges[2] = {edgeA, edgeB};
  for (int k = 0; k < 2; ++k) {
    int fin = 0;
    QZ_logical_t positive = QZ_LOGICAL_true;
    QZ_tag_t v[2] = {0, 0};
    double s[3], e[3];
    if (TWSMGetFinOfEdgeOnFace(edges[k], face, &fin) || QZ_FIN_is_positive(fin, &positive) ||
        QZ_EDGE_ask_vertices(edges[k], v) || TWGetVertexPoint(v[0], s) || TWGetVertexPoint(v[1], e))
      return 0;
    // The chord between the vertices stands for the edge, so a curved edge is judged by its chord
    // and not by its tangent at the corner.
    for (int i = 0; i < 3; ++i) direction[k][i] = positive ? e[i] - s[i] : s[i] - e[i];
    endsAtVertex[k] = (positive ? v[1] : v[0]) == vertex;
  }
  // The cross product changes sign with its order, so the edge whose fin ends at the shared vertex
  // must come first, whichever way round the caller passed them.
  const int in = endsAtVertex[0] ? 0 : 1;
  double c[3];
  TWCrossProductXYZ(c, direction[in], direction[1 - in]);
  return TWDotProductXYZ(c, n) < 0 ? 1 : 0;
}

double TWSMGetTopolDistance(int topolA, int topolB) {
  QZ_range_r_t r{};
  if (QZ_TOPOL_range(topolA, topolB, nullptr, &r) || !RangeFound(r)) return kTWSMNoDistance;
  return r.distance;
}

double TWSMGetDistanceFromPointToTopol(TWPoint3 point, int topol) {
  const QZ_VECTOR_t v{{point.x, point.y, point.z}};
  QZ_range_r_t r{};
  if (QZ_TOPOL_range_vector(topol, &v, nullptr, &r) || !RangeFound(r)) return kTWSMNoDistance;
  return r.distance;
}

double TWSMGetGeomDistance(int geometryA, int geometryB) {
  QZ_range_r_t r{};
  if (QZ_GEOM_range(geometryA, geometryB, nullptr, &r) || !RangeFound(r)) return kTWSMNoDistance;
  return r.distance;
}

// Ranges the surfaces under the faces, so the faces' own boundaries play no part and the result
// can be smaller than the gap between the faces. Failure is reported apart from the distance,
// which then stays untouched.
int TWSMGetSurfaceDistance(int faceA, int faceB, double *distance) {
  int a = 0, b = 0;
  if (!distance || QZ_FACE_ask_surf(faceA, &a) || QZ_FACE_ask_surf(faceB, &b)) return 0;
  QZ_range_o_t options{};
  options.o_t_version = 3;
  options.opt_level = QZ_range_opt_minimum_c;
  options.result_kind = QZ_range_report_entities_c;
  options.bound_type = QZ_range_bound_none_c;
  options.tolerance = kSurfaceRangeTolerance;
  options.have_tolerance = QZ_LOGICAL_true;
  QZ_range_r_t r{};
  if (QZ_GEOM_range(a, b, &options, &r) || !RangeFound(r)) return 0;
  *distance = r.distance;
  return 1;
}

int TWSMMeasureBendFaceAngle(int bendFace, double *angle) {
  int surface = 0;
  QZ_UVBOX_t box{};
  if (!angle || !SurfaceOfClass(bendFace, QZ_CLASS_cyl, &surface) || QZ_FACE_find_uvbox(bendFace, &box)) return 0;
  // The angular parameter of the cylinder runs in u: its range on the face is the swept angle.
  const double swept = std::fabs(box.param[2] - box.param[0]);
  TAG_LIST edges;
  if (!query_topology(bendFace, TWEdgeClass, &edges)) return 0;
  int first = 0, second = 0;
  edges.reset();
  // Looks for two mold edges on different lines. Collinear ones are passed over, as pieces of one
  // split mold line would lead to the same side of the bend twice.
  for (int e = edges.next(); e && !second; e = edges.next()) {
    if (!TWSMIsMoldEdge(e)) continue;
    if (!first)
      first = e;
    else if (!TWSMAreLinearEdgesCollinear(first, e))
      second = e;
  }
  // Without two separate mold lines there are no two neighbouring normals to compare, so the swept
  // angle alone decides: a sweep of pi/2 gives pi/2.
  if (!second) {
    *angle = tw::kPi - swept;
    return 1;
  }
  double normals[2][3];
  const int mold[2] = {first, second};
  for (int k = 0; k < 2; ++k) {
    int across = 0;
    double mid[3];
    if (!TWSMFindOtherFaceAcrossEdge(bendFace, mold[k], &across) || TWSMGetEdgeMidPoint(mold[k], mid) ||
        !TWGetFaceNormalAtPoint(across, mid, normals[k]))
      return 0;
  }
  double x = TWMathAngle(TWVector3{normals[0][0], normals[0][1], normals[0][2]},
                         TWVector3{normals[1][0], normals[1][1], normals[1][2]});
  // The angle between two normals cannot tell a quarter turn from a three-quarter turn, so the
  // sweep decides. For a sweep of 3pi/2 the normals are pi/2 apart, x becomes 3pi/2 and the result
  // is -pi/2: bends past a half turn give negative angles.
  if (swept > tw::kPi) x = 2 * tw::kPi - x;
  *angle = tw::kPi - x;
  return 1;
}

int TWSMGetPointClearanceToOuterLoop(int face, const double point[3], double *clearance) {
  const int loop = OuterLoop(face);
  if (!loop || !clearance) return 0;
  int n = 0;
  TWKernelArray<QZ_tag_t> fins;
  if (QZ_LOOP_ask_fins(loop, &n, fins.out())) return 0;
  double best = kNoClearance;
  bool ok = true;
  const QZ_VECTOR_t at = {{point[0], point[1], point[2]}};
  // One failed query ends the search with 0, because the skipped edge might have been the nearest.
  // Each edge's curve is ranged without the edge's interval, so the distance is to the curve and
  // not to the trimmed edge.
  for (int i = 0; i < n && ok; ++i) {
    QZ_tag_t edge = 0, curve = 0;
    QZ_range_r_t r{};
    ok = QZ_FIN_ask_edge(fins[i], &edge) == 0 && QZ_EDGE_ask_curve(edge, &curve) == 0 &&
         QZ_GEOM_range_vector(curve, &at, nullptr, &r) == 0 && RangeFound(r);
    if (ok) best = std::min(best, r.distance);
  }
  if (!ok) return 0;
  *clearance = best;
  return 1;
}

// The slack is relative to the chord: at a length of 100 it is about 1e-6. A closed curve has a
// chord of zero and so is not straight.
int TWSMIsCurveStraight(int curve, int *straight) {
  QZ_INTERVAL_t interval{};
  QZ_VECTOR_t ends[2];
  double length = 0;
  if (!straight || QZ_CURVE_ask_interval(curve, &interval) ||
      QZ_CURVE_eval(curve, interval.value[0], 0, &ends[0]) || QZ_CURVE_eval(curve, interval.value[1], 0, &ends[1]) ||
      QZ_CURVE_find_length(curve, &interval, &length))
    return 0;
  const double chord[3] = {ends[1].coord[0] - ends[0].coord[0], ends[1].coord[1] - ends[0].coord[1],
                           ends[1].coord[2] - ends[0].coord[2]};
  *straight = TWVectorLength(chord) * (1.0 + tw::kLinearTolerance) > length ? 1 : 0;
  return 1;
}

// The points buffer must hold three doubles for each intersection, and the number is not limited
// here; a first call with null points gets the count. Both no intersection and a failed query
// return 0, but only the former sets the count, to 0.
int TWSMIntersectEdgeCurves(int edgeA, int edgeB, int *count, double *points) {
  QZ_tag_t curves[2] = {0, 0};
  QZ_INTERVAL_t intervals[2];
  const int edges[2] = {edgeA, edgeB};
  for (int k = 0; k < 2; ++k) {
    int klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_logical_t sense = 0;
    if (QZ_EDGE_ask_geometry(edges[k], QZ_LOGICAL_true, &curves[k], &klass, ends, &intervals[k], &sense)) return 0;
  }
  int n = 0;
  TWKernelArray<QZ_VECTOR_t> found;
  if (QZ_CURVE_intersect_curve(curves[0], &intervals[0], curves[1], &intervals[1], nullptr, &n, found.out(), nullptr,
                               nullptr, nullptr))
    return 0;
  if (count) *count = n;
  for (int i = 0; points && i < n; ++i) TWAssignXYZ(points + 3 * i, found[i].coord);
  return n > 0 ? 1 : 0;
}

// The direction is the difference of the two corner points, so they must be distinct. The line is
// a new kernel entity handed to the caller.
int TWSMMakeSurfaceDiagonalLine(int surface, int *line) {
  QZ_UVBOX_t box{};
  QZ_VECTOR_t low, high;
  if (!line || QZ_SURF_ask_uvbox(surface, &box) ||
      QZ_SURF_eval(surface, QZ_UV_t{{box.param[0], box.param[1]}}, 0, 0, QZ_LOGICAL_false, &low) ||
      QZ_SURF_eval(surface, QZ_UV_t{{box.param[2], box.param[3]}}, 0, 0, QZ_LOGICAL_false, &high))
    return 0;
  QZ_LINE_sf_t sf{};
  sf.basis_set.location = low;
  for (int i = 0; i < 3; ++i) sf.basis_set.axis.coord[i] = high.coord[i] - low.coord[i];
  // The kernel's line wants a unit direction.
  if (QZ_VECTOR_normalise(&sf.basis_set.axis, &sf.basis_set.axis)) return 0;
  return QZ_LINE_create(&sf, line) == 0 ? 1 : 0;
}

int TWSMClassifyPointOnLinearEdge(TWSMPointOnEdgeArgs args) {
  double ends[6];
  if (!TWVYIsLinearEdge(args.edge) || !TWSMGetEdgeEndPoints(args.edge, ends)) return -1;
  const TWPoint3 s{ends[0], ends[1], ends[2]}, e{ends[3], ends[4], ends[5]};
  // The ends are settled first, since there one of the two vectors below would be zero and have no
  // direction.
  if (TWMathPointsEqual(args.point, s) || TWMathPointsEqual(args.point, e)) return 0;
  const TWVector3 a = TWUnitOrUnchanged(args.point - s), b = TWUnitOrUnchanged(e - args.point);
  // Strictly between the ends, the directions from the start and towards the end agree. On an edge
  // from (0,0,0) to (10,0,0), the point (4,0,0) gives a product of 1, (12,0,0) gives -1, and
  // (5,1,0) gives about 0.92 and is rejected.
  return std::fabs(TWDot(a, b) - 1.0) < tw::kLinearTolerance ? 1 : -1;
}

int TWSMGetInwardDirectionOnCurvedFace(int face, int edge, double M[3], double D[3], double N[3]) {
  QZ_tag_t curve = 0, surface = 0;
  int klass = 0;
  QZ_VECTOR_t ends[2], mid;
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 0;
  double length = 0;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense) ||
      QZ_CURVE_find_length(curve, &interval, &length) ||
      QZ_CURVE_eval(curve, (interval.value[0] + interval.value[1]) / 2, 0, &mid) || QZ_FACE_ask_surf(face, &surface))
    return 0;
  QZ_UV_t uv{};
  if (QZ_SURF_parameterise_vector(surface, &mid, &uv)) return 0;
  const double step = length / 100.0;
  double along[3];
  // The line with u fixed is tried first: at the end arc of a cylinder that is the line along the
  // axis. The probe length is a hundredth of the edge, so an edge of length 50 is probed 0.5 away.
  if (!StraightIsoLine(surface, uv, 0, step, along) && !StraightIsoLine(surface, uv, 1, step, along)) return 0;
  bool found = false;
  // Steps off the edge both ways and keeps the first point that lies on the face. If neither does,
  // for instance on a face narrower than the step, the call fails.
  for (const double sign : {1.0, -1.0}) {
    double q[3];
    for (int i = 0; i < 3; ++i) q[i] = mid.coord[i] + sign * step * along[i];
    if (TWSMFaceContainsPoint(q[0], q[1], q[2], face)) {
      for (int i = 0; i < 3; ++i) D[i] = sign * along[i];
      found = true;
      break;
    }
  }
  if (!found) return 0;
  TWAssignXYZ(M, XYZ(mid));
  return TWGetFaceNormalAtPoint(face, M, N);
}

int TWSMGetInwardDirectionAtArcEdge(int face, int edge, double M[3], double D[3], double N[3]) {
  QZ_tag_t curve = 0;
  int klass = 0;
  QZ_VECTOR_t ends[2], mid, tangent, last;
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 0;
  if (!TWGetFaceNormalAtPoint(face, nullptr, N) ||
      QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense) ||
      QZ_CURVE_eval_with_tangent(curve, (interval.value[0] + interval.value[1]) / 2, 0, &mid, &tangent) ||
      QZ_CURVE_eval(curve, interval.value[1], 0, &last))
    return 0;
  double c[3];
  TWCrossProductXYZ(c, tangent.coord, N);
  TWNormaliseVector(D, c);
  const double toEnd[3] = {last.coord[0] - mid.coord[0], last.coord[1] - mid.coord[1], last.coord[2] - mid.coord[2]};
  // The cross product may point to either side, so it is turned towards the end of the curve. On
  // the half circle from (1,0) over (0,1) to (-1,0) with normal +z it starts as (0,1); the vector
  // to the end is (-1,-1), so it is flipped to (0,-1), towards the centre.
  if (TWDotProductXYZ(toEnd, D) < 0) TWNegateXYZ(D, D);
  TWAssignXYZ(M, mid.coord);
  return 1;
}

// Matches are added to whatever the output list already holds, and those added before a failure
// stay. The walk moves the input list's own position, so a caller must not be in the middle of
// stepping through that list.
bool TWSMFindLinearEdgesOnLine(TAG_LIST *edges, TWPoint3 linePoint, TWVector3 lineDirection, TAG_LIST *out) {
  if (!edges || !out) return false;
  edges->reset();
  for (int e = edges->next(); e; e = edges->next()) {
    if (!TWVYIsLinearEdge(e)) continue;
    TWPoint3 s{}, t{};
    if (!TWSMGetEdgeVertexPoints(e, &s, &t)) return false;
    double foot[3];
    if (TWProjectPointOntoLine(s, linePoint, lineDirection, foot) < tw::kLinearTolerance &&
        TWProjectPointOntoLine(t, linePoint, lineDirection, foot) < tw::kLinearTolerance)
      out->add(e);
  }
  return true;
}

// The box ignores the face's trimming, so the point lies on the surface but may fall in a hole or
// notch of the face.
int TWSMGetFaceUVBoxCentrePoint(int face, double out[3]) {
  QZ_tag_t surface = 0;
  QZ_UVBOX_t box{};
  QZ_VECTOR_t p;
  if (QZ_FACE_find_uvbox(face, &box) || QZ_FACE_ask_surf(face, &surface) ||
      QZ_SURF_eval(surface, QZ_UV_t{{(box.param[0] + box.param[2]) / 2, (box.param[1] + box.param[3]) / 2}}, 0, 0,
                   QZ_LOGICAL_false, &p))
    return 0;
  TWAssignXYZ(out, p.coord);
  return 1;
}

int TWSMGetLinearEdgeFrameOnFace(int face, int edge, double start[3], double direction[3], double normal[3]) {
  int fin = 0;
  QZ_logical_t positive = QZ_LOGICAL_true;
  double s[3], e[3];
  // A union may leave a straight edge on a free-form curve: its frame is its chord's.
  int straight = 0;
  const bool line = TWVYIsLinearEdge(edge) || (TWSMIsSplineEdgeStraight(edge, &straight) && straight);
  if (!line || TWSMGetFinOfEdgeOnFace(edge, face, &fin) || QZ_FIN_is_positive(fin, &positive) ||
      !TW_EDGE_ask_end_points(edge, s, e))
    return 0;
  // From here s to e runs with the fin, which keeps the face on its left seen against the normal.
  // The normal crossed with that direction therefore leads into the face: +z and +x give +y.
  // Without the swap, reversed fins would yield the outward direction.
  if (!positive) std::swap(s, e);
  double t[3] = {e[0] - s[0], e[1] - s[1], e[2] - s[2]};
  TWNormaliseVector(t, t);
  if (!TWGetFaceNormalAtPoint(face, s, normal)) return 0;
  double c[3];
  TWCrossProductXYZ(c, normal, t);
  TWNormaliseVector(direction, c);
  TWAssignXYZ(start, s);
  return 1;
}

// Success is 0 here, unlike the predicates above. Subtracts the height over the plane along its
// unit normal: for origin (0,0,2), normal +z and point (3,4,7) the height is 5 and the foot
// (3,4,2). The height is computed before any output is written, so out may be the same array as
// point.
int TWSMProjectPointOnPlanarFace(int face, const double point[3], double out[3]) {
  if (!TWVYIsPlanar(face)) return TW_E_INVALIDARG;
  QZ_PLANE_sf_t plane;
  if (!TWGetFacePlane(face, &plane)) return TW_E_FAIL;
  const double *o = plane.basis_set.location.coord, *n = plane.basis_set.axis.coord;
  const double d[3] = {point[0] - o[0], point[1] - o[1], point[2] - o[2]};
  const double h = TWDotProductXYZ(d, n);
  for (int i = 0; i < 3; ++i) out[i] = point[i] - h * n[i];
  return TW_OK;
}
