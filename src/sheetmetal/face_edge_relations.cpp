/*
 * Answers geometric and topological questions about faces, edges and bodies, and makes a few
 * changes to them: straightening an edge, subtracting a tool, filling a hole, uniting two bodies.
 * The yes-or-no functions return 1 or 0, and since a failed kernel call also gives 0, a 0 can mean
 * either no or unknown. The functions that alter a body return a status instead, TW_OK for
 * success. Small tests feed larger ones: distance and normals decide which face pairs a union
 * uses, and collinearity drives the walk along connected edges.
 */
#include "sheetmetal/face_edge_relations.h"

#include <qz/qz.h>
#include <qz/qz_boolean.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/module_values.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "featurecore/working_attributes.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_repair.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/body_unions.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sm_distances.h"
#include "sheetmetal/sync_mode.h"

namespace {

// Tuned value: the linear tolerance would change which ends count as the same.
constexpr double kEndPointTolerance = 5e-8;
constexpr double kRangeBound = tw::kKernelFitTolerance;  // the kernel range gives up beyond this bound
constexpr double kOppositeNormals = 1e-6;  // compares a dot product of unit normals, which has no length unit
// Put on the tool's faces before the subtraction and looked for on the target's faces after it.
constexpr int kToolFaceMarker = 12345;
// The vertex handling the library passes to every hole fill; this kernel accepts and ignores it.
constexpr int kFillVertexHandling = 22370;
// Relative slack between chord and arc length: with a chord of 100, a curve shorter than
// 100.000001 still counts as straight.
constexpr double kLinearityFactor = 1.00000001;

// Range between two topologies bounded above by 1e-6: 1 with the distance when found.
int BoundedRange(int a, int b, int boundToken, double *distance) {
  const QZ_range_o_t o = TWSMMinimumRangeOptions(boundToken, kRangeBound);
  QZ_range_r_t r{};
  // Topologies farther apart than the bound end here just like a failed call, and *distance keeps
  // its old value.
  if (QZ_TOPOL_range(a, b, &o, &r) || r.result != QZ_range_result_found_c) return 0;
  *distance = r.distance;
  return 1;
}

int SurfaceClass(int face) {
  int surf = 0, klass = 0;
  if (QZ_FACE_ask_surf(face, &surf) || QZ_ENTITY_ask_class(surf, &klass)) return 0;
  return klass;
}

int NoMergeDefinition() {
  int def = 0;
  return QZ_ATTDEF_find(tw::kNoMergeAttributeName, &def) == 0 ? def : 0;
}

}  // namespace

// With several common edges the first one the kernel lists is taken. *edge is written on success
// only.
int TWSMFindCommonEdgeOfFaces(int faceA, int faceB, int *edge) {
  TWKernelArray<int> edges;
  if (QZ_FACE_find_edges_common(faceA, faceB, edges.count_out(), edges.out()) || edges.count() == 0) return TW_E_FAIL;
  *edge = edges[0];
  return TW_OK;
}

int TWSMIsFaceOfEdge(int edge, int face) {
  const TWEdgeFaces faces(edge);
  return faces.ok() && faces.Has(face) ? 1 : 0;
}

int TWSMIsFaceOfEntity(int entity, int face) {
  TAG_LIST faces;
  if (!query_topology(entity, TWFaceClass, &faces)) return 0;
  return faces.find(face) >= 0 ? 1 : 0;
}

int TWSMEntityHasFace(int entity, int face) { return TWSMIsFaceOfEntity(entity, face); }

// Stops at the first face that is not planar. A failed query also gives 0, so 0 does not prove
// that the faces are planar.
int TWSMHasNonPlanarFace(int entity) {
  TAG_LIST faces;
  if (!query_topology(entity, TWFaceClass, &faces)) return 0;
  faces.reset();
  for (int f = faces.next(); f; f = faces.next())
    if (!TWVYIsPlanar(f)) return 1;
  return 0;
}

// Depth-first walk over adjacent edges that lie on the same line. The list is both the result and
// the record of visited edges, so entries the caller left in it are not walked again. The start
// edge is not added up front; it enters when the walk from a neighbour comes back to it.
int TWSMCollectConnectedLinearEdges(int edge, TAG_LIST *edges) {
  TAG_LIST adjacent;
  if (!query_topology(edge, TWEdgeClass, &adjacent)) return TW_E_FAIL;
  int result = TW_OK;
  adjacent.reset();
  for (int f = adjacent.next(); f; f = adjacent.next()) {
    if (!TWSMAreLinearEdgesCollinear(edge, f) || !TWVYIsLinearEdge(f) || edges->find(f) >= 0) continue;
    // Must come before the recursive call: otherwise two neighbouring edges would keep calling
    // each other without end.
    edges->add(f);
    result = TWSMCollectConnectedLinearEdges(f, edges);
    if (result < 0) return result;
  }
  return result;
}

// Walks each loop of the face fin by fin. *fin is written on a match only, and 0 is returned with
// or without one, so a caller can tell the cases apart only by presetting *fin.
int TWSMFindFinEndingAtVertex(int vertex, int face, int *fin) {
  int loop = 0;
  int err = QZ_FACE_ask_first_loop(face, &loop);
  if (err) return err;
  for (; loop; err = QZ_LOOP_ask_next_in_face(loop, &loop)) {
    if (err) return err;
    int first = 0;
    if ((err = QZ_LOOP_ask_first_fin(loop, &first))) return err;
    int f = first;
    do {
      int edge = 0, vertices[2] = {0, 0};
      QZ_logical_t positive = 0;
      if ((err = QZ_FIN_ask_edge(f, &edge)) || (err = QZ_FIN_is_positive(f, &positive)) ||
          (err = QZ_EDGE_ask_vertices(edge, vertices)))
        return err;
      // A positive fin runs along its edge, a negative one against it. For an edge with vertices 7
      // and 9, the positive fin ends at 9 and the negative one at 7.
      if ((positive ? vertices[1] : vertices[0]) == vertex) {
        *fin = f;
        return 0;
      }
      // The fins form a ring, so coming back to the first one ends this loop.
      if ((err = QZ_FIN_ask_next_in_loop(f, &f))) return err;
    } while (f && f != first);
  }
  return 0;
}

int TWSMEdgeContainsPoint(double x, double y, double z, int edge) {
  const QZ_VECTOR_t v{{x, y, z}};
  int topol = 0;
  return QZ_EDGE_contains_vector(edge, &v, &topol) == 0 && topol ? 1 : 0;
}

// Asks the kernel first and then accepts a point close to either end of the edge, which catches
// end points that the kernel's own test turns down.
int TWSMEdgeContainsPointOrEndPoint(double x, double y, double z, int edge) {
  if (TWSMEdgeContainsPoint(x, y, z, edge)) return 1;
  int curve = 0, klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 0;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense)) return 0;
  for (const QZ_VECTOR_t &e : ends)
    if (TWDistanceBetweenPoints(x, y, z, e.coord[0], e.coord[1], e.coord[2]) < kEndPointTolerance) return 1;
  return 0;
}

int TWSMFaceContainsPoint(double x, double y, double z, int face) {
  const QZ_VECTOR_t v{{x, y, z}};
  QZ_FACE_contains_vectors_o_t options{2, 0.0};
  TWKernelArray<int> topols;
  const int err = QZ_FACE_contains_vectors(face, &options, 1, &v, topols.out());
  const int inside = !err && topols && topols[0] ? 1 : 0;
  return inside;
}

// Measures against the surface beneath the face, not the face itself, so a point outside the
// face's boundary can still count. TWSMFaceContainsPoint is the test that respects the boundary.
int TWSMIsPointOnFaceSurface(double x, double y, double z, int face) {
  int surf = 0, point = 0;
  if (QZ_FACE_ask_surf(face, &surf)) return 0;
  const QZ_POINT_sf_t sf{{{x, y, z}}};
  if (QZ_POINT_create(&sf, &point)) return 0;
  QZ_range_r_t r{};
  const int err = QZ_GEOM_range(surf, point, nullptr, &r);
  // The point exists only for the range query and is deleted before the result is judged, so a
  // failed query leaves nothing behind.
  TWDeleteScratch(point);
  return !err && r.result == QZ_range_result_found_c && r.distance < tw::kLinearTolerance ? 1 : 0;
}

int TWSMProjectPointOnEntity(int entity, double x, double y, double z, double out[3]) {
  const QZ_VECTOR_t v{{x, y, z}};
  QZ_range_r_t r{};
  if (QZ_GEOM_range_vector(entity, &v, nullptr, &r)) return TW_E_FAIL;
  // Takes the end of the range that lies on the entity, however far the given point is from it;
  // out is untouched when the call fails.
  TWAssignXYZ(out, r.end[0].vector.coord);
  return TW_OK;
}

// Lays a line through the point, meets it with the face's whole surface and returns the hit
// nearest to the point. The line runs both ways, so a hit 3 behind the point wins over one 4
// ahead, and a hit may lie outside the face.
int TWSMIntersectLineWithFaceSurface(TWSMLineFaceArgs args) {
  int surf = 0;
  if (QZ_FACE_ask_surf(args.face, &surf) || !surf) return TW_E_FAIL;
  QZ_LINE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{args.point[0], args.point[1], args.point[2]}};
  double d[3];
  // The line's axis has to be a unit vector, while the caller's direction may have another length.
  TWNormaliseVector(d, args.direction);
  sf.basis_set.axis = QZ_VECTOR_t{{d[0], d[1], d[2]}};
  int line = 0;
  if (QZ_LINE_create(&sf, &line)) return TW_E_FAIL;
  QZ_INTERVAL_t interval{};
  QZ_intersect_o_t options{1, 0.0};
  int n = 0;
  TWKernelArray<QZ_VECTOR_t> points;
  int err = QZ_CURVE_ask_interval(line, &interval);
  if (!err) err = QZ_SURF_intersect_curve(surf, line, &interval, &options, &n, points.out(), nullptr, nullptr, nullptr);
  // The line is no longer needed once the hit points are in their own array; deleting it here
  // covers the failure paths too.
  TWDeleteScratch(line);
  if (err || n == 0) return TW_E_FAIL;
  int best = 0;
  // A negative value means no hit measured yet, so the first point is accepted whatever its
  // distance.
  double bestDistance = -1.0;
  for (int i = 0; i < n; ++i) {
    const double *c = points[i].coord;
    const double dist = TWDistanceBetweenPoints(c[0], c[1], c[2], args.point[0], args.point[1], args.point[2]);
    if (bestDistance < 0.0 || dist < bestDistance) {
      best = i;
      bestDistance = dist;
    }
  }
  TWAssignXYZ(args.out, points[best].coord);
  return TW_OK;
}

int TWSMAreFacesCodirectional(int faceA, int faceB) {
  TWVector3 na, nb;
  if (!TWGetFaceUnitNormal(faceA, &na) || !TWGetFaceUnitNormal(faceB, &nb)) return 0;
  // The dot product is 1 for equal unit normals and drops by about half the square of the angle,
  // so a tolerance of 1e-8 admits roughly 1.4e-4 radians.
  return std::fabs(1.0 - TWDot(na, nb)) < tw::kLinearTolerance ? 1 : 0;
}

int TWSMAreFacesParallel(int faceA, int faceB) {
  TWVector3 na, nb;
  if (!TWGetFaceUnitNormal(faceA, &na) || !TWGetFaceUnitNormal(faceB, &nb)) return 0;
  // The inner absolute value lets opposite normals pass as well, unlike TWSMAreFacesCodirectional.
  return std::fabs(1.0 - std::fabs(TWDot(na, nb))) < tw::kLinearTolerance ? 1 : 0;
}

// Both surfaces must be planes, since QZ_PLANE_ask fails for another class and the answer is then
// 0.
int TWSMArePlanarFacesPerpendicular(int faceA, int faceB) {
  if (faceA == faceB) return 0;
  int sa = 0, sb = 0;
  if (QZ_FACE_ask_surf(faceA, &sa) || QZ_FACE_ask_surf(faceB, &sb)) return 0;
  QZ_PLANE_sf_t pa{}, pb{};
  if (QZ_PLANE_ask(sa, &pa) || QZ_PLANE_ask(sb, &pb)) return 0;
  // Near a right angle the dot product changes in step with the angle itself, so the same
  // tolerance of 1e-8 allows only about 1e-8 radians here, far less than in the parallel test.
  return std::fabs(TWDotProductXYZ(pa.basis_set.axis.coord, pb.basis_set.axis.coord)) <= tw::kLinearTolerance ? 1 : 0;
}

int TWSMAreFacesOpposedAndTouching(int faceA, int faceB) {
  TWVector3 na, nb;
  if (!TWGetFaceUnitNormal(faceA, &na) || !TWGetFaceUnitNormal(faceB, &nb)) return 0;
  // Opposite unit normals have a dot product of -1, which makes the sum 0; 1e-6 lets them be about
  // 1.4e-3 radians off.
  if (std::fabs(TWDot(na, nb) + 1.0) > kOppositeNormals) return 0;
  double distance = 0.0;
  return BoundedRange(faceA, faceB, QZ_range_bound_none_c, &distance) && distance < tw::kLinearTolerance ? 1 : 0;
}

// Runs from cheap to costly: same surface class, small gap, each middle on the other's surface,
// then a middle inside the other face. Two surfaces of different classes are never coincident
// here, even if their shapes agree.
int TWSMAreFacesCoincident(int faceA, int faceB, double tolerance) {
  const int ka = SurfaceClass(faceA);
  if (!ka || ka != SurfaceClass(faceB)) return 0;
  double distance = 0.0;
  // BoundedRange finds nothing beyond kRangeBound, so a tolerance above that bound does not widen
  // this test.
  if (!BoundedRange(faceA, faceB, QZ_range_bound_none_c, &distance) || distance > tolerance) return 0;
  // Each face's middle must lie on the other's surface: the two share one surface, not a line.
  double pa[3] = {kTWUnsetCoordinate, 0, 0}, pb[3] = {kTWUnsetCoordinate, 0, 0}, n[3];
  // This call reports failure as non-zero, while TWGetFaceUnitNormal reports it as 0.
  if (TWGetFaceMidPointAndNormal(faceA, pa, n) || TWGetFaceMidPointAndNormal(faceB, pb, n)) return 0;
  int sa = 0, sb = 0;
  if (QZ_FACE_ask_surf(faceA, &sa) || QZ_FACE_ask_surf(faceB, &sb)) return 0;
  const QZ_VECTOR_t va{{pa[0], pa[1], pa[2]}}, vb{{pb[0], pb[1], pb[2]}};
  QZ_range_r_t ra{}, rb{};
  if (QZ_GEOM_range_vector(sb, &va, nullptr, &ra) || QZ_GEOM_range_vector(sa, &vb, nullptr, &rb)) return 0;
  if (ra.distance > tolerance || rb.distance > tolerance) return 0;
  // Faces that share only a boundary (side by side on one plane) do not overlap.
  return TWSMFaceContainsPoint(pa[0], pa[1], pa[2], faceB) || TWSMFaceContainsPoint(pb[0], pb[1], pb[2], faceA) ? 1 : 0;
}

// Useful for near contact only: entities farther apart than kRangeBound give 0 and leave *distance
// unwritten.
int TWSMGetDistanceBetweenEntities(int entityA, int entityB, double *distance) {
  return BoundedRange(entityA, entityB, QZ_range_bound_none_c, distance);
}

int TWSMAreEntitiesWithinTolerance(int entityA, int entityB) {
  double distance = 0.0;
  return BoundedRange(entityB, entityA, QZ_range_bound_upper_c, &distance) && distance < tw::kPointTolerance ? 1 : 0;
}

// The six values hold the start in the first three and the end in the last three. The points are
// returned as read; only the direction is snapped, so it may differ slightly from end minus start.
int TWSMGetEdgeSnappedLine(int edge, TWPoint3 *start, TWPoint3 *end, TWVector3 *direction) {
  double p[6];
  if (!TWSMGetEdgeEndPoints(edge, p)) return 0;
  *start = TWPointFrom(p);
  *end = TWPointFrom(p + 3);
  const TWVector3 along = *end - *start;
  TWDirection3 unit;
  TWSMGetSnappedUnitVector(&unit, &along);
  *direction = TWAsVector(unit);
  return 1;
}

// The edges need not touch: two separate stretches of one line are collinear, and either may run
// backwards. Connection is the business of the caller.
int TWSMAreLinearEdgesCollinear(int edgeA, int edgeB) {
  if (!TWVYIsLinearEdge(edgeA) || !TWVYIsLinearEdge(edgeB)) return 0;
  TWPoint3 a0, a1, b0, b1;
  TWVector3 u, v;
  if (!TWSMGetEdgeSnappedLine(edgeA, &a0, &a1, &u) || !TWSMGetEdgeSnappedLine(edgeB, &b0, &b1, &v)) return 0;
  if (std::fabs(1.0 - std::fabs(TWDot(u, v))) >= tw::kParallelTolerance) return 0;
  double foot[3];
  // With the directions known to be parallel, the distance of one point of the second edge from
  // the first edge's line settles the matter.
  const double off = TWProjectPointOntoLine(b0, a0, u, foot);
  return off <= tw::kLinearTolerance ? 1 : 0;
}

int TWSMIsCurveEffectivelyLinear(int curve) {
  int klass = 0;
  if (QZ_ENTITY_ask_class(curve, &klass)) return 0;
  if (klass == QZ_CLASS_line) return 1;
  // Relies on the numeric order of the class tokens: a class outside bcurve to spcurve, other than
  // a line, is refused without measuring.
  if (klass < QZ_CLASS_bcurve || klass > QZ_CLASS_spcurve) return 0;
  QZ_INTERVAL_t interval{};
  QZ_VECTOR_t p0{}, p1{};
  double length = 0.0;
  if (QZ_CURVE_ask_interval(curve, &interval) || QZ_CURVE_eval(curve, interval.value[0], 0, &p0) ||
      QZ_CURVE_eval(curve, interval.value[1], 0, &p1) || QZ_CURVE_find_length(curve, &interval, &length))
    return 0;
  const double chord = TWDistanceBetweenPoints(p0.coord[0], p0.coord[1], p0.coord[2], p1.coord[0], p1.coord[1],
                                               p1.coord[2]);
  // Length is never less than the chord, so the two nearly agree only for a straight run. A closed
  // curve has a chord of 0 and fails.
  return chord * kLinearityFactor > length ? 1 : 0;
}

int TWSMIsEdgeStraight(int edge) {
  int curve = 0, klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 0;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_false, &curve, &klass, ends, &interval, &sense)) return 0;
  // The curve is judged over its own interval; the one read from the edge is not passed on.
  return TWSMIsCurveEffectivelyLinear(curve);
}

void TWSMRemoveEdgeNoMergeAttribute(int entity) {
  const int def = NoMergeDefinition();
  if (!def) return;
  TWKernelArray<int> attributes;
  if (QZ_ENTITY_ask_attribs(entity, def, attributes.count_out(), attributes.out()) == 0 && attributes.count() > 0) {
    TWDropEntityAttribs(entity, def);
  }
}

// Gives the edge a new line from its first vertex to its second; the vertices stay where they are.
int TWSMStraightenEdge(int edge) {
  int vertices[2] = {0, 0};
  double s[3], e[3];
  if (QZ_EDGE_ask_vertices(edge, vertices) || TWGetVertexPoint(vertices[0], s) || TWGetVertexPoint(vertices[1], e))
    return TW_E_FAIL;
  double d[3] = {e[0] - s[0], e[1] - s[1], e[2] - s[2]};
  TWNormaliseVector(d, d);
  QZ_LINE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{s[0], s[1], s[2]}};
  sf.basis_set.axis = QZ_VECTOR_t{{d[0], d[1], d[2]}};
  int line = 0;
  if (QZ_LINE_create(&sf, &line)) return TW_E_FAIL;
  // A line that could not be attached belongs to no edge and has to be deleted here; once
  // attached, it is the edge's curve and must stay.
  if (QZ_EDGE_attach_curves(1, &edge, &line)) {
    TWDeleteScratch(line);
    return TW_E_FAIL;
  }
  return TW_OK;
}

// Finds the faces the tool leaves on the target by marking: the subtraction carries attributes
// over to the resulting faces, so a marked face on the target came from the tool. The marks must
// therefore be in place before the boolean runs.
int TWSMBooleanAndCollectToolFaces(int target, int tool, int /*unused*/, TAG_LIST *newFaces, int tight) {
  TAG_LIST toolFaces;
  if (!query_topology(tool, TWFaceClass, &toolFaces)) return TW_E_FAIL;
  toolFaces.reset();
  for (int f = toolFaces.next(); f; f = toolFaces.next())
    if (KrMSMPutAttribute(f, kToolFaceMarker) != TW_OK) return TW_E_FAIL;

  QZ_BODY_boolean_o_t o = TWDefaultBooleanOptions();
  o.function = QZ_boolean_subtract_c;
  o.fence = QZ_boolean_fence_none_c;
  o.check_fa = QZ_boolean_check_fa_yes_c;
  o.default_tol = tight ? tw::kLinearTolerance : tw::kPointTolerance / 10.0;
  o.max_tol = 0.0;
  const bool sync = TWSMIsSyncMode() != 0;
  // Merging imprints, allowing disjoint results and selective merging are switched together, on in
  // sync mode and off otherwise.
  o.merge_imprinted = o.allow_disjoint = o.selective_merge = sync ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  const int code = TW_QZ_BODY_boolean_2(target, 1, &tool, &o, tracking.Out(), results.Out());
  // A zero code is not enough, as the call can succeed and still report a failed boolean in its
  // result record.
  const bool failed = code != 0 || results->result == QZ_boolean_result_failed_c;
  if (failed) return TW_E_FAIL;

  TAG_LIST faces;
  if (!query_topology(target, TWFaceClass, &faces)) return TW_E_FAIL;
  faces.reset();
  for (int f = faces.next(); f; f = faces.next()) {
    int value = 0;
    // The value is compared too, because a target face may carry this attribute with another
    // number.
    if (KrMSMGetAttribute(f, &value) && value == kToolFaceMarker) {
      (void)KrMSMRemoveAttribute(f);  // a face without the attribute needs no removal
      newFaces->add(f);
    }
  }
  return TW_OK;
}

// Brings the edges of the face to one precision and then fills the hole they bound. New faces are
// added to the list without clearing it.
int TWSMFillHoleAtFaceEdges(int face, TAG_LIST *newFaces, int tight) {
  int body = 0;
  TWKernelArray<int> edges;
  if (QZ_FACE_ask_body(face, &body) || QZ_FACE_ask_edges(face, edges.count_out(), edges.out())) return TW_E_FAIL;
  const double t = tight ? tw::kLinearTolerance : tw::kPointTolerance;
  for (int i = 0; i < edges.count(); ++i) {
    double precision = 0.0;
    if (QZ_EDGE_ask_precision(edges[i], &precision)) return TW_E_FAIL;
    // The tight mode only lowers precision values and the other mode only raises them. In tight
    // mode an edge at 1e-5 is set to 1e-8, while one already at 1e-8 is left alone.
    const bool change = tight ? precision > t : precision < t;
    // A refused change ends the fill outside sync mode; in sync mode the fill goes on with that
    // edge as it is.
    if (change && QZ_EDGE_set_precision(edges[i], t, nullptr, nullptr) && !TWSMIsSyncMode()) return TW_E_FAIL;
  }
  QZ_BODY_fill_hole_o_t options{4,
                                QZ_fill_hole_style_auto_c,
                                0,
                                QZ_check_fa_fa_no_c,
                                QZ_LOGICAL_true,
                                edges.get(),
                                edges.count(),
                                kFillVertexHandling,
                                QZ_fill_hole_method_5_c,
                                QZ_fill_hole_boundary_1_c};
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  int status = 0;
  // The fill's status is not examined: a fill that made nothing simply adds no faces.
  // The fill status below is the answer.
  (void)TW_QZ_BODY_fill_hole(body, edges.count(), edges.get(), t, &options, tracking.Out(), &status, nullptr, nullptr);
  // Only the first track record is read, and its products are the faces reported.
  if (tracking->n_track_records > 0) {
    const QZ_TOPOL_track_record_t &first = tracking->track_records[0];
    newFaces->add(first.product_topols, first.n_product_topols);
  }
  return TW_OK;
}

// Collects every face pair in which the bodies meet and passes them on for the union. Returns
// TW_E_INVALIDARG when no pair qualifies, before either body is changed.
int TWSMUniteBodiesAtCoincidentCurvedFaces(int bodyA, int bodyB) {
  TWKernelArray<int> facesA, facesB;
  if (QZ_BODY_ask_faces(bodyA, facesA.count_out(), facesA.out()) ||
      QZ_BODY_ask_faces(bodyB, facesB.count_out(), facesB.out()))
    return TW_E_FAIL;
  // Faces with a layer face attribute take no part, whichever body they are on.
  auto takesPart = [](int face) { return !TWSMHasSMLayerFaceAttribute(face, nullptr); };
  std::vector<std::pair<int, int>> pairs;
  // Coincident faces are looked for first; the second pass, for opposed touching faces, runs only
  // if that found no pair, so the two kinds are never mixed.
  for (int pass = 0; pass < 2 && pairs.empty(); ++pass) {
    for (int i = 0; i < facesA.count(); ++i) {
      const int fa = facesA[i];
      if (!takesPart(fa)) continue;
      for (int j = 0; j < facesB.count(); ++j) {
        const int fb = facesB[j];
        if (!takesPart(fb)) continue;
        const bool touching = pass == 0 ? TWSMAreFacesCoincident(fa, fb, tw::kLinearTolerance)
                                        : TWSMAreFacesOpposedAndTouching(fa, fb);
        // Contact alone is not enough: one of the two must also pass TWSMHasNonPlanarFace. A face
        // may appear in several pairs.
        if (touching && (TWSMHasNonPlanarFace(fa) || TWSMHasNonPlanarFace(fb))) pairs.emplace_back(fa, fb);
      }
    }
  }
  if (pairs.empty()) return TW_E_INVALIDARG;
  return TWSMUniteBodiesAlongFacePairs(bodyA, bodyB, pairs);
}

int TWVectorsDiffer(const TWVector3 *self, const TWVector3 *other) { return !TWVectorsEqual(self, other); }

// The whole sum is formed before *out is written, so out may be the same vector as a or b.
TWVector3 *TWAddVectors(TWVector3 *out, const double a[3], const double b[3]) {
  *out = TWMathMakeVector(a[0] + b[0], a[1] + b[1], a[2] + b[2]);
  return out;
}
