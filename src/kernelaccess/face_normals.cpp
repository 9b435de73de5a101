/*
 * Answers point, tangent, normal and nearest-point questions about kernel vertices, edges, fins
 * and faces, which are passed as integer tags. Edge queries read an EdgeGeometry once and use its
 * sense to turn curve order into edge order. Face queries take the surface normal and reverse it
 * when the face is oriented against its surface; the comparison and orienting helpers at the end
 * build on these results. Return conventions differ: many functions return 0 or an error code,
 * while TWGetFaceNormalAtPoint, TW_EDGE_ask_end_points, TW_POINT_compare and TW_VERTEX_compare
 * return 1 for success and 0 for failure, so check which kind you are calling.
 */
#include "kernelaccess/face_normals.h"

#include <qz/qz.h>
#include <qz/qz_range.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/module_values.h"
#include "base/vector_values.h"
#include "base/tw_vectors.h"
#include "kernelaccess/library_shortcuts.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/sm_finders.h"
#include "diagnostics/services.h"

namespace {



}  // namespace

// ---- three-double vector helpers -------------------------------------------------------------

double *TWCrossProductXYZ(double out[3], const double a[3], const double b[3]) {
  // The three components are finished before out is written, so out may be the same array as a or
  // b. The order is right-handed: (1,0,0) with (0,1,0) gives (0,0,1).
  const double x = a[1] * b[2] - a[2] * b[1];
  const double y = a[2] * b[0] - a[0] * b[2];
  const double z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
  return out;
}

// Each component depends only on its own input, so negating in place works, and callers here do
// pass the same array twice.
double *TWNegateVector3(double out[3], const double v[3]) {
  out[0] = -v[0];
  out[1] = -v[1];
  out[2] = -v[2];
  return out;
}

// ---- value copies and makers -----------------------------------------------------------------

double *TWCopyXYZ(double dst[3], const double src[3]) {
  // memmove rather than memcpy keeps the copy defined when source and destination overlap or are
  // the same array.
  std::memmove(dst, src, 3 * sizeof(double));
  return dst;
}
TWPoint3 *TWCopyPoint3(TWPoint3 *dst, const TWPoint3 *src) {
  *dst = *src;
  return dst;
}
TWVector3 *TWCopyVector3(TWVector3 *dst, const TWVector3 *src) {
  *dst = *src;
  return dst;
}
TWDirection3 *TWCopyDirection3(TWDirection3 *dst, const TWDirection3 *src) {
  *dst = *src;
  return dst;
}
TWPoint3 *TWPointFromXYZ(TWPoint3 *out, double x, double y, double z) {
  *out = TWMathMakePoint(x, y, z);
  return out;
}
TWDirection3 *TWDirectionFromXYZ(TWDirection3 *out, double x, double y, double z) {
  *out = TWMathMakeDirection(x, y, z);
  return out;
}
TWDirection3 *TWDirectionFromXYZ2(TWDirection3 *out, double x, double y, double z) {
  return TWDirectionFromXYZ(out, x, y, z);
}
TWVector3 *TWVectorFromXYZ(TWVector3 *out, double x, double y, double z) {
  *out = TWMathMakeVector(x, y, z);
  return out;
}
double *TWCopyBox(double dst[6], const double src[6]) {
  std::memmove(dst, src, 6 * sizeof(double));
  return dst;
}

// ---- nearest points --------------------------------------------------------------------------

QZ_range_o_t TWNearestRangeOptions() {
  // Both range functions below take their options from here, so a change alters every
  // nearest-point answer in this code, including the parameters used for normals off the surface.
  QZ_range_o_t o{};
  o.o_t_version = 2;
  o.opt_level = QZ_range_opt_minimum_c;
  o.result_kind = QZ_range_report_entities_c;
  return o;
}

namespace {

// Turns a kernel range result into optional outputs. A kernel error is passed straight on with
// nothing written. Finding nothing is not an error: the return is 0, found becomes 0 and the other
// outputs keep their old values, so a caller must test found before using them.
int FromRange(int err, const QZ_range_r_t &r, int *found, double point[3], double parameters[2], double *distance) {
  if (err) return err;
  const bool ok = r.result == QZ_range_result_found_c;
  if (found) *found = ok ? 1 : 0;
  if (ok) {
    if (point) TWWrite(r.end[0].vector, point);
    if (parameters) {
      parameters[0] = r.end[0].parameters[0];
      parameters[1] = r.end[0].parameters[1];
    }
    if (distance) *distance = r.distance;
  }
  return 0;
}

}  // namespace

int TWRangeTopologyToPosition(int topology, const double position[3], int *found, double point[3],
                              double parameters[2], double *distance, int *entity) {
  const QZ_range_o_t options = TWNearestRangeOptions();
  const QZ_VECTOR_t v = TWToKernel(position);
  QZ_range_r_t r{};
  // FromRange takes r by reference, and the kernel call among its arguments finishes before its
  // body runs, so it reads the filled result. Passing r by value would lose that guarantee,
  // because the copy could be made before the call.
  const int err = FromRange(QZ_TOPOL_range_vector(topology, &v, &options, &r), r, found, point, parameters, distance);
  // The entity is written only on a hit, like the other outputs, so it too must be read only after
  // found has been tested.
  if (err == 0 && entity && r.result == QZ_range_result_found_c) *entity = r.end[0].entity;
  return err;
}

int TWRangeGeometryToPosition(int geometry, const double position[3], int *found, double point[3],
                              double parameters[2], double *distance) {
  const QZ_range_o_t options = TWNearestRangeOptions();
  const QZ_VECTOR_t v = TWToKernel(position);
  QZ_range_r_t r{};
  return FromRange(QZ_GEOM_range_vector(geometry, &v, &options, &r), r, found, point, parameters, distance);
}

// ---- vertices, edges and fins ----------------------------------------------------------------

int TWGetFinFace(int fin, int *face) {
  // Goes from fin to loop to face. The output is written only once both steps have succeeded.
  QZ_tag_t loop = 0;
  int err = QZ_FIN_ask_loop(fin, &loop);
  if (err) return err;
  QZ_tag_t f = 0;
  err = QZ_LOOP_ask_face(loop, &f);
  if (err) return err;
  *face = f;
  return 0;
}

// A vertex holds a point entity and the point holds the coordinates, hence two enquiries. Either
// error is returned with out untouched.
int TWGetVertexPoint(int vertex, double out[3]) {
  QZ_tag_t point = 0;
  int err = QZ_VERTEX_ask_point(vertex, &point);
  if (err) return err;
  QZ_POINT_sf_t sf;
  err = QZ_POINT_ask(point, &sf);
  if (err) return err;
  TWWrite(sf.position, out);
  return 0;
}

TWVector3 *TWGetVertexPointVector(TWVector3 *out, const int *vertex) {
  double p[3] = {0.0, 0.0, 0.0};
  // A null pointer or a failed enquiry yields the zero vector, which a caller cannot tell from a
  // vertex at the origin. Use TWGetVertexPoint where that difference matters.
  if (!vertex || TWGetVertexPoint(*vertex, p) != 0) p[0] = p[1] = p[2] = 0.0;
  *out = TWMathMakeVector(p[0], p[1], p[2]);
  return out;
}

int TWGetVertexPointChecked(int vertex, double out[3]) {
  double p[3];
  const int err = TWGetVertexPoint(vertex, p);
  if (err == 0) TWCopyXYZ(out, p);
  return err;
}

int TWGetVertexDistanceToPoint(int vertex, const double point[3], double *distance) {
  double p[3];
  const int err = TWGetVertexPoint(vertex, p);
  if (err) return err;
  const TWVector3 d = TWMathPointDifference(TWMathMakePoint(p[0], p[1], p[2]),
                                            TWMathMakePoint(point[0], point[1], point[2]));
  *distance = TWMathLength(d);
  return 0;
}

namespace {

// Curve, interval and ends are in the curve's own order; sense says whether the edge runs the same
// way. A curve of 0 means the edge has none, which callers test before evaluating. The ends and
// interval hold nothing usable until AskEdgeGeometry has returned 0.
struct EdgeGeometry {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval;
  QZ_logical_t sense = QZ_LOGICAL_true;
};

int AskEdgeGeometry(int edge, EdgeGeometry *g) {
  return QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &g->curve, &g->klass, g->ends, &g->interval, &g->sense);
}

// Parameter at a fraction of the interval measured from the edge's start in its direction.
double ParameterAtFraction(const EdgeGeometry &g, double f) {
  // For an interval from 2 to 6 and a fraction of 0.25, a forward edge gives 2 + 1 = 3 and a
  // reversed edge gives 6 - 1 = 5. Fractions are not clamped, so values outside 0 to 1 leave the
  // interval.
  const double lo = g.interval.value[0], hi = g.interval.value[1];
  return g.sense ? lo + f * (hi - lo) : hi - f * (hi - lo);
}

}  // namespace

// Gives the curve's first derivative at one end of the edge, pointing along the edge. It is not
// normalised, so its length depends on the curve's parameterisation. Any kernel failure or a
// missing curve comes back as TW_E_FAIL.
int TWGetEdgeTangentAtVertex(int edge, int vertex, double tangent[3]) {
  EdgeGeometry g;
  if (AskEdgeGeometry(edge, &g) != 0 || g.curve == 0) return TW_E_FAIL;
  QZ_tag_t vertices[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, vertices) != 0) return TW_E_FAIL;
  // Only the first vertex selects the start; any other tag selects the end. On a closed edge whose
  // two vertices are the same, the start is used.
  const bool atStart = vertex == vertices[0];
  const double t = ParameterAtFraction(g, atStart ? 0.0 : 1.0);
  // Two slots are needed because one derivative is asked for: p[0] receives the position and p[1]
  // the derivative.
  QZ_VECTOR_t p[2];
  if (QZ_CURVE_eval(g.curve, t, 1, p) != 0) return TW_E_FAIL;
  double d[3];
  TWWrite(p[1], d);
  if (!g.sense) TWNegateVector3(d, d);
  TWCopyXYZ(tangent, d);
  return 0;
}

int TWGetEdgeMidPoint(int edge, double point[3]) {
  EdgeGeometry g;
  int err = AskEdgeGeometry(edge, &g);
  if (err) return err;
  if (g.curve == 0) return TW_EDGE_WITHOUT_CURVE;
  QZ_VECTOR_t p;
  // Sense plays no part, since the middle of the interval is the same from either end. It is the
  // middle in parameter, which need not halve the edge's length.
  err = QZ_CURVE_eval(g.curve, 0.5 * (g.interval.value[0] + g.interval.value[1]), 0, &p);
  if (err) return err;
  TWWrite(p, point);
  return 0;
}

int TWGetEdgeEndPositions(int edge, double start[3], double end[3]) {
  EdgeGeometry g;
  const int err = AskEdgeGeometry(edge, &g);
  if (err) return err;
  // The ends arrive in curve order, so a reversed edge starts at ends[1] and finishes at ends[0].
  const int first = g.sense ? 0 : 1;
  TWWrite(g.ends[first], start);
  TWWrite(g.ends[1 - first], end);
  return 0;
}

// Reads the edge geometry once for all the fractions. A count below 1 succeeds without touching
// the edge. If an evaluation fails part way, the points before it have already been written.
int TWEvalEdgeAtFractions(int edge, int count, const double *fractions, double (*points)[3]) {
  if (count < 1) return 0;
  EdgeGeometry g;
  int err = AskEdgeGeometry(edge, &g);
  if (err) return err;
  if (g.curve == 0) return TW_EDGE_WITHOUT_CURVE;
  for (int i = 0; i < count; ++i) {
    QZ_VECTOR_t p;
    err = QZ_CURVE_eval(g.curve, ParameterAtFraction(g, fractions[i]), 0, &p);
    if (err) return err;
    TWWrite(p, points[i]);
  }
  return 0;
}

// Gives the same answer as TWGetEdgeEndPositions but returns 1 for success and 0 for failure. An
// edge without a curve also returns 0, without printing a message.
int TW_EDGE_ask_end_points(int edge, double start[3], double end[3]) {
  if (edge == 0) {
    TWPrintMessage("Invalid input");
    return 0;
  }
  EdgeGeometry g;
  if (AskEdgeGeometry(edge, &g) != 0) {
    TWPrintMessage("QZ_EDGE_ask_geometry");
    return 0;
  }
  if (g.curve == 0) return 0;
  const int first = g.sense ? 0 : 1;
  TWWrite(g.ends[first], start);
  TWWrite(g.ends[1 - first], end);
  return 1;
}

int TWGetClosestPointOnTopology(int entity, const double position[3], double point[3], double *parameter,
                                double *distance) {
  int found = 0;
  // Results go to locals first, so each output can be null and none is changed on failure. Only
  // the first of the two parameters is handed back, which is the one that counts on an edge.
  double p[3], params[2] = {0.0, 0.0}, d = 0.0;
  if (TWRangeTopologyToPosition(entity, position, &found, p, params, &d, nullptr) != 0 || !found) return TW_E_FAIL;
  if (point) TWCopyXYZ(point, p);
  if (parameter) *parameter = params[0];
  if (distance) *distance = d;
  return 0;
}

int TWGetEdgeTangentNearPosition(int edge, const double position[3], double tangent[3]) {
  QZ_tag_t curve = 0;
  QZ_logical_t along = QZ_LOGICAL_true;
  int err = QZ_EDGE_ask_oriented_curve(edge, &curve, &along);
  if (err) return err;
  if (curve == 0) return TW_EDGE_WITHOUT_CURVE;
  double t = 0.0;
  // Ranging to the edge rather than to its whole curve keeps the nearest point within the edge's
  // ends. The parameter found is then evaluated on the curve, whose direction may oppose the
  // edge's, so the tangent is reversed when along is false.
  if (TWGetClosestPointOnTopology(edge, position, nullptr, &t, nullptr) != 0) return TW_NO_NEAREST_POINT;
  QZ_VECTOR_t p, tan;
  err = QZ_CURVE_eval_with_tangent(curve, t, 0, &p, &tan);
  if (err) return err;
  double d[3];
  TWWrite(tan, d);
  if (!along) TWNegateVector3(d, d);
  TWCopyXYZ(tangent, d);
  return 0;
}

int TWFindFinOfEdgeOnFace(int edge, int face, int *fin) {
  // Walked fin by fin in the edge's order: the kernel's list of them would be an allocation for
  // the one or two fins an edge has.
  QZ_tag_t first = 0;
  // The first fin marks where the circular walk began. An edge without fins gives 0, the loop does
  // not run and TW_NO_FIN_ON_FACE is returned. Where two fins of the edge lie on the same face,
  // the one met first wins.
  int err = QZ_EDGE_ask_first_fin(edge, &first);
  if (err) return err;
  for (QZ_tag_t f = first; f;) {
    QZ_tag_t finFace = 0, next = 0;
    err = QZ_FIN_ask_face(f, &finFace);
    if (err) return err;
    if (finFace == face) {
      *fin = f;
      return 0;
    }
    err = QZ_FIN_ask_next_of_edge(f, &next);
    if (err) return err;
    // Stops when the list closes on itself or ends with 0. Without the comparison with first, a
    // face that is not on the edge would keep the walk going round for ever.
    f = next == first ? 0 : next;
  }
  return TW_NO_FIN_ON_FACE;
}

// Gives the unit direction that lies in the face, is square to the edge at the vertex and points
// into the face. It combines the curve tangent, the face normal there and the direction of the fin
// that the edge has on this face.
int TWGetInwardDirectionAtVertex(int face, int edge, int vertex, double direction[3]) {
  EdgeGeometry g;
  int err = AskEdgeGeometry(edge, &g);
  if (err) return err;
  if (g.curve == 0) return TW_EDGE_WITHOUT_CURVE;
  QZ_tag_t vertices[2] = {0, 0};
  err = QZ_EDGE_ask_vertices(edge, vertices);
  if (err) return err;
  // The low end of the interval is the edge's first vertex only when edge and curve agree. On a
  // reversed edge it belongs to vertices[1], so that pairing also selects value[0].
  const bool useStart = (vertex == vertices[0] && g.sense) || (vertex == vertices[1] && !g.sense);
  const double t = useStart ? g.interval.value[0] : g.interval.value[1];
  QZ_VECTOR_t p, tan;
  err = QZ_CURVE_eval_with_tangent(g.curve, t, 0, &p, &tan);
  if (err) return err;
  double pos[3], tangent[3], normal[3];
  TWWrite(p, pos);
  TWWrite(tan, tangent);
  err = TWGetFaceNormalAtPosition(face, pos, normal);
  if (err) return err;
  int fin = 0;
  err = TWFindFinOfEdgeOnFace(edge, face, &fin);
  if (err) return err;
  QZ_logical_t positive = QZ_LOGICAL_true;
  err = QZ_FIN_is_positive(fin, &positive);
  if (err) return err;
  double c[3];
  // Equal flags mean the fin runs along the curve tangent. The face lies to the left of its fin,
  // seen against the normal: normal (0,0,1) and tangent (1,0,0) give (0,1,0). When the flags
  // differ the fin runs the other way, so swapping the operands restores the inward side.
  if ((positive != 0) == (g.sense != 0))
    TWCrossProductXYZ(c, normal, tangent);
  else
    TWCrossProductXYZ(c, tangent, normal);
  const QZ_VECTOR_t cv = TWToKernel(c);
  QZ_VECTOR_t unit;
  // A zero cross product, where normal and tangent are parallel, has no direction, so the
  // normalising error is passed on.
  err = QZ_VECTOR_normalise(&cv, &unit);
  if (err) return err;
  TWWrite(unit, direction);
  return 0;
}

// Success is 1 here, while a zero edge or a failure in the fin steps gives 0 and direction is left
// alone. TW_NOT_PLANAR covers a missing thickness face as well as a curved one.
int TWGetInPlaneDirectionAcrossEdge(int edge, double direction[3]) {
  if (!edge) return 0;
  int thickness = 0, second = 0;
  double normal[3];
  // The null position makes this a planarity test too: TWGetFaceNormalAtPoint then succeeds only
  // for a planar face.
  if (TWSMFindThicknessFaces(edge, &thickness, &second) != 0 || !thickness ||
      !TWGetFaceNormalAtPoint(thickness, nullptr, normal))
    return TW_NOT_PLANAR;
  // The thickness face is a face of the edge, so it always has a fin there; without one there
  // is no direction to give.
  int fin = 0;
  if (TWFindFinOfEdgeOnFace(edge, thickness, &fin) != 0) return 0;
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2], p, tan;
  QZ_INTERVAL_t interval;
  QZ_logical_t sense = QZ_LOGICAL_true;
  // The geometry is asked of the fin, not the edge, so sense is relative to the fin's direction on
  // the thickness face. The same edge taken through its other fin could give the opposite tangent.
  if (QZ_FIN_ask_geometry(fin, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense) != 0 || !curve ||
      QZ_CURVE_eval_with_tangent(curve, 0.5 * (interval.value[0] + interval.value[1]), 0, &p, &tan) != 0)
    return 0;
  double tangent[3], across[3];
  TWWrite(tan, tangent);
  if (!sense) TWNegateVector3(tangent, tangent);
  // This is the reverse order of the inward product in TWGetInwardDirectionAtVertex, so the result
  // points away from the thickness face: tangent (1,0,0) and normal (0,0,1) give (0,-1,0).
  TWCrossProductXYZ(across, tangent, normal);
  const QZ_VECTOR_t v = TWToKernel(across);
  QZ_VECTOR_t unit;
  if (QZ_VECTOR_normalise(&v, &unit) != 0) return 0;
  TWWrite(unit, direction);
  return 1;
}

// ---- face normals and points -----------------------------------------------------------------

TWDirection3 *TWGetPlanarFaceNormal(TWDirection3 *out, int face, bool *isPlanar) {
  *out = TWDirection3{0.0, 0.0, 0.0};
  // Planar only once the plane is read: a failed enquiry (an edge, a dead tag) must not pass
  // the zero vector off as a normal.
  *isPlanar = false;
  QZ_tag_t surf = 0;
  QZ_logical_t orientation = QZ_LOGICAL_true;
  if (QZ_FACE_ask_oriented_surf(face, &surf, &orientation) != 0) return out;
  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(surf, &klass) != 0 || klass != QZ_CLASS_plane) return out;
  QZ_PLANE_sf_t sf;
  if (QZ_PLANE_ask(surf, &sf) != 0) return out;
  // The plane's axis is the surface's normal, not the face's. An axis of (0,0,1) on a face
  // oriented against its surface becomes (0,0,-1).
  const double s = orientation ? 1.0 : -1.0;
  *out = TWDirection3{s * sf.basis_set.axis.coord[0], s * sf.basis_set.axis.coord[1], s * sf.basis_set.axis.coord[2]};
  *isPlanar = true;
  return out;
}

// Returns the plane exactly as the surface stores it, without the face's orientation. The output
// is written only when every enquiry succeeds and the surface is a plane.
bool TWGetFacePlane(int face, QZ_PLANE_sf_t *plane) {
  QZ_tag_t surf = 0;
  QZ_class_t klass = 0;
  QZ_PLANE_sf_t sf{};
  if (QZ_FACE_ask_surf(face, &surf) != QZ_ERROR_no_errors || !surf ||
      QZ_ENTITY_ask_class(surf, &klass) != QZ_ERROR_no_errors || klass != QZ_CLASS_plane ||
      QZ_PLANE_ask(surf, &sf) != QZ_ERROR_no_errors)
    return false;
  *plane = sf;
  return true;
}

// Still the surface's own normal. Use TWGetOrientedFacePlane where the side on which the face
// looks out matters.
bool TWGetFacePlane(int face, TWPlane *plane) {
  QZ_PLANE_sf_t sf{};
  if (!TWGetFacePlane(face, &sf)) return false;
  plane->point = TWPointFrom(sf.basis_set.location);
  plane->normal = TWUnit(TWVectorFrom(sf.basis_set.axis));
  return true;
}

bool TWGetOrientedFacePlane(int face, TWPlane *plane) {
  TWPlane own;
  QZ_tag_t surf = 0;
  QZ_logical_t sense = QZ_LOGICAL_true;
  // The first call checks for a plane and reads it; the second is needed only for the sense, which
  // TWGetFacePlane does not report.
  if (!TWGetFacePlane(face, &own) || QZ_FACE_ask_oriented_surf(face, &surf, &sense) != QZ_ERROR_no_errors)
    return false;
  if (!sense) own.normal = TWDirection3{-own.normal.x, -own.normal.y, -own.normal.z};
  *plane = own;
  return true;
}

namespace {

// Parameters of the position on the surface; a position off the surface takes those of its
// nearest surface point. 915 when there is none.
int ParametersOnSurface(QZ_tag_t surf, const double position[3], QZ_UV_t *uv) {
  const QZ_VECTOR_t pos = TWToKernel(position);
  int err = QZ_SURF_parameterise_vector(surf, &pos, uv);
  // Only the off-surface error leads on to the nearest-point search. Success and any other error
  // return here, so a real kernel failure is not hidden by a second attempt.
  if (err != QZ_ERROR_not_on_surface) return err;
  int found = 0;
  double point[3], params[2] = {0.0, 0.0}, d = 0.0;
  err = TWRangeGeometryToPosition(surf, position, &found, point, params, &d);
  if (err) return err;
  if (!found) return QZ_ERROR_not_on_surface;
  uv->param[0] = params[0];
  uv->param[1] = params[1];
  return 0;
}

}  // namespace

// Works for any surface type and accepts a position a little off the surface, through
// ParametersOnSurface. It returns an error code, unlike TWGetFaceNormalAtPoint, which returns 1
// for success.
int TWGetFaceNormalAtPosition(int face, const double position[3], double normal[3]) {
  QZ_tag_t surf = 0;
  QZ_logical_t orientation = QZ_LOGICAL_true;
  int err = QZ_FACE_ask_oriented_surf(face, &surf, &orientation);
  if (err) return err;
  QZ_UV_t uv;
  err = ParametersOnSurface(surf, position, &uv);
  if (err) return err;
  QZ_VECTOR_t p, n;
  err = QZ_SURF_eval_with_normal(surf, uv, 0, 0, QZ_LOGICAL_false, &p, &n);
  if (err) return err;
  TWWrite(n, normal);
  if (!orientation) TWNegateVector3(normal, normal);
  return 0;
}

// For a planar face the position is ignored and may be null; for any other it is required. Returns
// 1 when normal holds the face's outward-oriented normal and 0 otherwise.
int TWGetFaceNormalAtPoint(int face, const double *position, double normal[3]) {
  if (face == 0) return 0;
  bool planar = true;
  TWDirection3 axis;
  TWGetPlanarFaceNormal(&axis, face, &planar);
  normal[0] = axis.x;
  normal[1] = axis.y;
  normal[2] = axis.z;
  // A planar face answers without a position; a failed enquiry leaves the zero vector.
  if (planar) return TWVectorLength(normal) > 0.0 ? 1 : 0;
  // By now normal already holds the zero vector from the planar attempt, so a curved face without
  // a position returns 0 with zeros in it.
  if (!position) return 0;
  QZ_tag_t surf = 0;
  QZ_logical_t orientation = QZ_LOGICAL_true;
  int err = QZ_FACE_ask_oriented_surf(face, &surf, &orientation);
  if (err) {
    TWPrintMessage("Error: failed QZ_FACE_ask_oriented_surf in %s: %d\n", __FILE__, __LINE__);
    return 0;
  }
  QZ_UV_t uv;
  const QZ_VECTOR_t pos = TWToKernel(position);
  if (QZ_SURF_parameterise_vector(surf, &pos, &uv) != 0) {
    int found = 0;
    double point[3], params[2] = {0.0, 0.0}, d = 0.0;
    if (TWRangeGeometryToPosition(surf, position, &found, point, params, &d) != 0) return 0;
    uv.param[0] = params[0];
    uv.param[1] = params[1];
  }
  QZ_VECTOR_t p, n;
  err = QZ_SURF_eval_with_normal(surf, uv, 0, 0, QZ_LOGICAL_false, &p, &n);
  if (err) {
    TWPrintMessage("Error: failed QZ_SURF_eval_with_normal in %s: %d\n", __FILE__, __LINE__);
    return 0;
  }
  TWWrite(n, normal);
  if (!orientation) TWNegateVector3(normal, normal);
  return 1;
}

namespace {

// Adds normalising and a zero check to TWGetFaceNormalAtPoint, so a true result comes with a
// usable direction. The output is untouched on false.
bool UnitNormal(int face, const double *position, TWVector3 *normal) {
  double n[3];
  if (!TWGetFaceNormalAtPoint(face, position, n)) return false;
  const TWDirection3 unit = TWUnit(TWVectorFrom(n));
  if (TWIsZeroDirection(unit)) return false;
  *normal = TWAsVector(unit);
  return true;
}

}  // namespace

// With no position to evaluate at, this overload succeeds only for planar faces; curved ones need
// the overload that takes a point.
bool TWGetFaceUnitNormal(int face, TWVector3 *normal) { return UnitNormal(face, nullptr, normal); }

bool TWGetFaceUnitNormal(int face, const TWPoint3 &at, TWVector3 *normal) {
  double p[3];
  TWWrite(at, p);
  return UnitNormal(face, p, normal);
}

namespace {

// Kernel entities made for one enquiry, deleted however it ends.
struct TemporaryEntities {
  QZ_tag_t sheet = 0;
  QZ_tag_t curves[2] = {0, 0};
  TemporaryEntities() = default;
  // Copying is forbidden because two owners would each delete the same tags.
  TemporaryEntities(const TemporaryEntities &) = delete;
  TemporaryEntities &operator=(const TemporaryEntities &) = delete;
  ~TemporaryEntities() {
    // A tag still 0 was never made and is skipped, so the destructor is correct at whatever step
    // the enquiry stopped.
    for (QZ_tag_t c : curves)
      if (c) TWDeleteScratch(c);
    if (sheet) TWDeleteScratch(sheet);
  }
};

// Where the line u = at meets the plane face's boundary, as v values in the plane's own
// parameters: where it crosses an edge, passes a vertex or touches an arc. False when an edge is
// neither a line nor an arc in the plane.
bool StopsOnPlane(int face, QZ_tag_t surf, double at, std::vector<double> *stops) {
  // The plane's parameters as the kernel evaluates them: P(u, v) = o + u du + v dv.
  QZ_VECTOR_t o, pu, pv;
  // Evaluating at (0,0), (1,0) and (0,1) recovers the plane's origin and its two parameter
  // directions by subtraction, without assuming that they are unit length or square to each other.
  if (QZ_SURF_eval(surf, QZ_UV_t{{0, 0}}, 0, 0, QZ_LOGICAL_false, &o) ||
      QZ_SURF_eval(surf, QZ_UV_t{{1, 0}}, 0, 0, QZ_LOGICAL_false, &pu) ||
      QZ_SURF_eval(surf, QZ_UV_t{{0, 1}}, 0, 0, QZ_LOGICAL_false, &pv))
    return false;
  const TWPoint3 origin = TWPointFrom(o);
  const TWVector3 du = TWPointFrom(pu) - origin, dv = TWPointFrom(pv) - origin;
  const TWVector3 normal = TWCross(du, dv);
  // The dot products a, b and c form the 2 x 2 system that the lambda below solves. A zero area or
  // determinant means du and dv are parallel or zero, so the division would fail.
  const double area = TWLength(normal), a = TWDot(du, du), b = TWDot(du, dv), c = TWDot(dv, dv), det = a * c - b * b;
  if (area <= 0 || det <= 0) return false;
  // (u, v) of a point, and its distance off the plane.
  const auto uv = [&](const TWPoint3 &p, double *u, double *v) {
    // With du = (2,0,0) and dv = (0,1,0), a is 4, b is 0, c is 1 and det is 4. An offset of
    // (6,5,0) has x = 12 and y = 5, so u = 12/4 = 3 and v = 20/4 = 5.
    const TWVector3 d = p - origin;
    const double x = TWDot(d, du), y = TWDot(d, dv);
    *u = (c * x - b * y) / det;
    *v = (a * y - b * x) / det;
    return std::fabs(TWDot(d, normal)) / area;
  };
  constexpr double reach = tw::kMeasuredPointTolerance;
  // The length of du turns a difference in u into a distance, so that it can be compared with
  // reach.
  const double uScale = std::sqrt(a);
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_FACE_ask_edges(face, edges.count_out(), edges.out())) return false;
  for (QZ_tag_t edge : edges) {
    EdgeGeometry g;
    if (AskEdgeGeometry(edge, &g) || !g.curve) return false;
    double u[2], v[2];
    for (int k = 0; k < 2; ++k) {
      if (uv(TWPointFrom(g.ends[k]), &u[k], &v[k]) > reach) return false;
      if (std::fabs(u[k] - at) * uScale <= reach) stops->push_back(v[k]);  // a vertex on the line
    }
    if (g.klass == QZ_CLASS_line) {
      // Both ends must be clear of the line as well as on opposite sides, since an end within
      // reach was already added as a vertex. With at = 2, u from 0 to 4 and v from 1 to 5, the
      // stop is 1 + 2/4 * 4 = 3. An edge lying along the line adds only its ends.
      if ((u[0] - at) * (u[1] - at) < 0 && std::fabs(u[0] - at) * uScale > reach && std::fabs(u[1] - at) * uScale > reach)
        stops->push_back(v[0] + (at - u[0]) / (u[1] - u[0]) * (v[1] - v[0]));
      continue;
    }
    if (g.klass != QZ_CLASS_circle) return false;
    QZ_CIRCLE_sf_t circle{};
    if (QZ_CIRCLE_ask(g.curve, &circle)) return false;
    const TWPoint3 centre = TWPointFrom(circle.basis_set.location);
    const TWVector3 axis = TWVectorFrom(circle.basis_set.axis), x = TWVectorFrom(circle.basis_set.ref_direction);
    const TWVector3 y = TWCross(axis, x);
    const double r = circle.radius, t0 = g.interval.value[0], t1 = g.interval.value[1];
    // The arc as P(t) = centre + r (cos t x + sin t y) for t in [t0, t1]: checked at its start.
    QZ_VECTOR_t start;
    // The angles computed below are compared with t0 and t1, which is valid only if the curve
    // really follows this formula. The axis may point either way along the plane's normal, hence
    // the inner absolute value.
    if (QZ_CURVE_eval(g.curve, t0, 0, &start) ||
        TWDistance(TWPointFrom(start), centre + r * (std::cos(t0) * x + std::sin(t0) * y)) > reach ||
        std::fabs(std::fabs(TWDot(axis, normal)) / area - 1) > tw::kMeasuredDirectionTolerance)
      return false;
    double uc = 0, vc = 0;
    if (uv(centre, &uc, &vc) > reach) return false;
    // Where the line meets the circle, found along the line: |foot + v dv - centre| = r.
    const TWPoint3 foot = origin + at * du;
    const TWVector3 w = foot - centre;
    // Squaring the equation gives c v² + qb v + qc = 0. For a circle of radius 5 about the origin,
    // foot (3,0,0) and dv (0,1,0), qc is 9 - 25 = -16, the discriminant is 64 and v is -4 or 4.
    const double qb = 2 * TWDot(w, dv), qc = TWDot(w, w) - r * r;
    const double gap = TWLength(TWCross(w, dv)) / std::sqrt(c);  // the line's distance from the centre
    // Near tangency rounding could make the discriminant slightly negative and lose the contact.
    // Setting it to 0 keeps one stop, which both signs produce and the merging at the end reduces
    // to one.
    const bool touches = std::fabs(gap - r) <= reach;
    const double disc = touches ? 0 : qb * qb - 4 * c * qc;
    if (disc < 0) continue;
    for (double sign : {-1.0, 1.0}) {
      const double vv = (-qb + sign * std::sqrt(disc)) / (2 * c);
      const TWVector3 d = (foot + vv * dv) - centre;
      // atan2 answers between -pi and pi, so the angle is moved into the full turn starting at t0
      // before the test against t1. For an arc from 3pi/2 to 5pi/2, an angle of 0 becomes 2pi and
      // is kept. An arc end on the line does not depend on this test, as the vertex check added
      // it.
      double t = std::atan2(TWDot(d, y), TWDot(d, x));
      while (t < t0) t += 2 * tw::kPi;
      while (t >= t0 + 2 * tw::kPi) t -= 2 * tw::kPi;
      if (t <= t1) stops->push_back(vv);
    }
  }
  // The merging below compares neighbours only, so the stops must be in order first; the caller
  // also relies on that order to form stretches.
  std::sort(stops->begin(), stops->end());
  // Stops within reach of each other are one.
  const double vScale = std::sqrt(c);
  stops->erase(std::unique(stops->begin(), stops->end(),
                           [&](double p, double q) { return std::fabs(q - p) * vScale <= reach; }),
               stops->end());
  return true;
}

// The kernel's inner point below found without cutting a sheet copy of the face, where the face
// is a plane and the line u = at runs through it in one piece: the stretches between the places
// the line meets the boundary are each inside the face or outside, told at their middles, and the
// imprint would cut out the one inside. False when the kernel must cut it (no such piece, or more
// than one, or two that meet at a vertex).
bool InnerPointOnPlane(int face, QZ_tag_t surf, double at, double position[3]) {
  QZ_class_t klass = 0;
  if (!TWLibraryShortcutsOn() || QZ_ENTITY_ask_class(surf, &klass) || klass != QZ_CLASS_plane) return false;
  std::vector<double> v;
  // Fewer than two stops leave no stretch to test, so the kernel's own cut has to decide.
  if (!StopsOnPlane(face, surf, at, &v) || v.size() < 2) return false;
  std::vector<QZ_VECTOR_t> middles(v.size() - 1);
  for (size_t i = 0; i + 1 < v.size(); ++i)
    if (QZ_SURF_eval(surf, QZ_UV_t{{at, (v[i] + v[i + 1]) / 2}}, 0, 0, QZ_LOGICAL_false, &middles[i])) return false;
  const QZ_FACE_contains_vectors_o_t options{2, 0.0};
  TWKernelArray<QZ_tag_t> holders;
  if (QZ_FACE_contains_vectors(face, &options, static_cast<int>(middles.size()), middles.data(), holders.out()))
    return false;
  // Exactly one stretch may be inside. Stops at 0, 2, 4 and 6 give middles 1, 3 and 5; if a hole
  // covers 2 to 4, both 1 and 5 are inside, and the second hit sends the caller to the imprint.
  int inside = -1;
  for (size_t i = 0; i < middles.size(); ++i) {
    if (holders[i] != face) continue;
    if (inside >= 0) return false;
    inside = static_cast<int>(i);
  }
  if (inside < 0) return false;
  TWWrite(middles[static_cast<size_t>(inside)], position);
  TWNoteLibraryShortcutTaken(TWLibraryShortcut::InnerPoint);
  return true;
}

// A point inside the face: the middle of an edge that an iso-curve through the middle of the
// face's parameter box cuts out of a sheet copy of the face. The middle of the box alone may
// lie in a hole. The copy keeps the face itself unchanged.
int FindInnerPoint(int face, QZ_tag_t surf, QZ_tag_t partition, double position[3]) {
  QZ_UVBOX_t box;
  int err = QZ_FACE_find_uvbox(face, &box);
  if (err) return err;
  // The box holds low u, low v, high u, high v, so a box of 0, 0, 4, 2 has its middle at (2, 1).
  const double mid[2] = {box.param[0] + 0.5 * (box.param[2] - box.param[0]),
                         box.param[1] + 0.5 * (box.param[3] - box.param[1])};
  // Tried before any kernel entity is made, so a success costs no sheet copy and no clean-up.
  if (InnerPointOnPlane(face, surf, mid[0], position)) return 0;
  // Declared ahead of the entities it will own, so every return below deletes whatever has been
  // made by then.
  TemporaryEntities temp;
  QZ_tag_t faces[1] = {face};
  err = QZ_FACE_make_sheet_body(1, faces, &temp.sheet);
  if (err) return err;
  // The copy belongs with the face it stands for.
  err = QZ_BODY_change_partition(temp.sheet, partition);
  if (err) return err;
  QZ_tag_t sheetFace = 0;
  err = QZ_BODY_ask_first_face(temp.sheet, &sheetFace);
  if (err) return err;

  int nEdges = 0;
  TWKernelArray<QZ_tag_t> edges;
  for (int k = 0; k < 2; ++k) {
    // A reference into temp, so a curve is owned as soon as the kernel writes its tag, even when
    // the imprint that follows fails.
    QZ_tag_t &curve = temp.curves[k];
    const int made = k == 0 ? QZ_SURF_make_curve_u_isoparam(surf, mid[0], &curve)
                            : QZ_SURF_make_curve_v_isoparam(surf, mid[1], &curve);
    QZ_INTERVAL_t interval;
    // A failure on the constant-u curve moves on to the constant-v curve; the first imprint that
    // returns without error ends the loop.
    if (made != 0 || QZ_CURVE_ask_interval(curve, &interval) != 0) continue;
    if (QZ_FACE_imprint_curve(sheetFace, curve, interval.value[0], interval.value[1], &nEdges, edges.out(), nullptr,
                              nullptr) == 0)
      break;
  }
  if (nEdges < 1) return TW_NO_INNER_POINT;

  EdgeGeometry g;
  err = AskEdgeGeometry(edges[0], &g);
  if (err) return err;
  QZ_PARAM_sf_t param;
  err = QZ_CURVE_ask_param(g.curve, &param);
  if (err) return err;
  double t = 0.5 * (g.interval.value[0] + g.interval.value[1]);
  if (param.periodic != QZ_PARAM_periodic_no_c && !g.sense)
    t += 0.5 * (param.range.value[1] - param.range.value[0]);
  QZ_VECTOR_t p;
  err = QZ_CURVE_eval(g.curve, t, 0, &p);
  if (err) return err;
  TWWrite(p, position);
  return 0;
}

}  // namespace

// Evaluates the face's surface at the point nearest to the given position, or to an inner point
// when none is given. The returned point is therefore on the surface and can differ from the
// position passed in. Surface and orientation are written early and may be set even when a later
// step returns an error.
int TWGetFacePointAndNormal(const TWFacePointAndNormalArgs *args) {
  if (!args || !args->surface || !args->point || !args->normal) return TW_E_INVALIDARG;
  QZ_tag_t surf = 0;
  QZ_logical_t orientation = QZ_LOGICAL_true;
  int err = QZ_FACE_ask_oriented_surf(args->face, &surf, &orientation);
  if (err) return err;
  *args->surface = surf;
  if (args->orientation) *args->orientation = orientation ? 1 : 0;
  QZ_tag_t partition = 0;
  err = QZ_ENTITY_ask_partition(args->face, &partition);
  if (err) return err;
  double inner[3];
  const double *position = args->position;
  if (!position) {
    err = FindInnerPoint(args->face, surf, partition, inner);
    if (err) return err;
    position = inner;
  }
  int found = 0;
  double point[3], params[2] = {0.0, 0.0}, d = 0.0;
  err = TWRangeGeometryToPosition(surf, position, &found, point, params, &d);
  if (err) return err;
  QZ_UV_t uv;
  uv.param[0] = params[0];
  uv.param[1] = params[1];
  // Room for the whole 3 x 3 grid: this kernel fills it whatever the triangular flag says.
  QZ_VECTOR_t p[9], n;
  // Of the grid, p[0] is the position and p[1] the first derivative handed out on request; the
  // latter is not reversed with the normal, as it belongs to the surface.
  err = QZ_SURF_eval_with_normal(surf, uv, 2, 2, QZ_LOGICAL_true, p, &n);
  if (err) return err;
  TWWrite(p[0], args->point);
  TWWrite(n, args->normal);
  if (!orientation) TWNegateVector3(args->normal, args->normal);
  if (args->derivative) TWWrite(p[1], args->derivative);
  return 0;
}

int TWGetFaceMidPointAndNormal(int face, double point[3], double normal[3]) {
  QZ_tag_t surf = 0;
  QZ_logical_t orientation = QZ_LOGICAL_true;
  int err = QZ_FACE_ask_oriented_surf(face, &surf, &orientation);
  if (err) return err;
  if (surf == 0) return 0;
  QZ_UVBOX_t box;
  err = QZ_FACE_find_uvbox(face, &box);
  if (err) return err;
  QZ_UV_t uv;
  // The middle of the parameter box is on the surface but may fall in a hole or outside the
  // boundary. That makes this much cheaper than FindInnerPoint, but unsuitable where the point
  // must lie on the face itself.
  uv.param[0] = 0.5 * (box.param[0] + box.param[2]);
  uv.param[1] = 0.5 * (box.param[1] + box.param[3]);
  QZ_VECTOR_t p, n;
  err = QZ_SURF_eval_with_normal(surf, uv, 0, 0, QZ_LOGICAL_false, &p, &n);
  if (err) return err;
  double nn[3];
  TWWrite(n, nn);
  if (!orientation) TWNegateVector3(nn, nn);
  const TWDirection3 unit = TWMathMakeDirection(nn[0], nn[1], nn[2]);
  TWWrite(p, point);
  normal[0] = unit.x;
  normal[1] = unit.y;
  normal[2] = unit.z;
  return 0;
}

// Takes a surface, so there is no face orientation to apply. There is no nearest-point search
// either: a point that the kernel cannot parameterise returns its error and leaves normal
// unchanged.
int TWGetSurfaceNormalAtPoint(int surface, const double point[3], double normal[3]) {
  const QZ_VECTOR_t pos = TWToKernel(point);
  QZ_UV_t uv;
  int err = QZ_SURF_parameterise_vector(surface, &pos, &uv);
  if (err) {
    TWPrintMessage("Error: QZ_SURF_parameterise_vector failed in %s: %d\n", __FILE__, __LINE__);
    return err;
  }
  QZ_VECTOR_t p, n;
  err = QZ_SURF_eval_with_normal(surface, uv, 0, 0, QZ_LOGICAL_false, &p, &n);
  if (err) {
    TWPrintMessage("Error: QZ_SURF_eval_with_normal failed in %s: %d\n", __FILE__, __LINE__);
    return err;
  }
  TWWrite(n, normal);
  return 0;
}

// ---- comparisons -----------------------------------------------------------------------------

int TWIsSamePosition(double x1, double y1, double z1, double x2, double y2, double z2) {
  // Each axis is tested separately, so the accepted region is a cube and not a ball: two points
  // may differ by just under the limit on all three axes at once and still match. The comparison
  // is strict.
  const double dx = x1 - x2, dy = y1 - y2, dz = z1 - z2;
  return dx * dx < tw::kSquaredLinearTolerance && dy * dy < tw::kSquaredLinearTolerance &&
                 dz * dz < tw::kSquaredLinearTolerance
             ? 1
             : 0;
}

int TWArePointsCoincident(TWPoint3 a, TWPoint3 b) {
  TWPoint3 pa, pb;
  TWPointFromXYZ(&pa, a.x, a.y, a.z);
  TWPointFromXYZ(&pb, b.x, b.y, b.z);
  return TWIsSamePosition(pa.x, pa.y, pa.z, pb.x, pb.y, pb.z);
}

// The return value says whether the comparison could be made; the answer itself is in coincident.
// That is cleared first, so it reads 0 after a failure too.
int TW_POINT_compare(int point1, int point2, int *coincident) {
  *coincident = 0;
  QZ_POINT_sf_t a, b;
  int err = QZ_POINT_ask(point1, &a);
  if (err == 0) err = QZ_POINT_ask(point2, &b);
  if (err) {
    TWPrintMessage("QZ_POINT_ask fails with error %d\n", err);
    return 0;
  }
  *coincident = TWArePointsCoincident(TWPoint3{a.position.coord[0], a.position.coord[1], a.position.coord[2]},
                                      TWPoint3{b.position.coord[0], b.position.coord[1], b.position.coord[2]});
  return 1;
}

int TW_VERTEX_compare(int vertex1, int vertex2, int *coincident) {
  *coincident = 0;
  QZ_tag_t p1 = 0, p2 = 0;
  int err = QZ_VERTEX_ask_point(vertex1, &p1);
  if (err == 0) err = QZ_VERTEX_ask_point(vertex2, &p2);
  if (err) {
    TWPrintMessage("QZ_VERTEX_ask_point fails with error %d\n", err);
    return 0;
  }
  // Two vertices are compared by position through their point entities, so different vertices at
  // the same place count as coincident.
  if (!TW_POINT_compare(p1, p2, coincident)) {
    TWPrintMessage("TW_POINT_compare failed\n");
    return 0;
  }
  return 1;
}

// ---- orienting directions --------------------------------------------------------------------

namespace {

// The direction as given or reversed so that it agrees with the vector; 19 when square to it.
int OrientAlong(const double toward[3], const double direction[3], double out[3]) {
  double unit[3];
  TWNormaliseVector(unit, direction);
  // Only direction is normalised, so d is the signed distance that toward covers along it, and the
  // tolerance is compared with that distance. With toward (0,0,5) and direction (0,0,-2), d is -5
  // and out becomes (0,0,2): the sign changes but the original length is kept.
  const double d = TWDotProductXYZ(toward, unit);
  if (d > tw::kParallelTolerance) {
    TWCopyXYZ(out, direction);
    return 0;
  }
  if (d < -tw::kParallelTolerance) {
    TWNegateVector3(out, direction);
    return 0;
  }
  return TW_PERPENDICULAR;
}

}  // namespace

int TWOrientDirectionBetweenFaces(int face1, int face2, const double direction[3], double out[3]) {
  double p1[3], p2[3], n[3];
  int err = TWGetFaceMidPointAndNormal(face1, p1, n);
  if (err) return err;
  err = TWGetFaceMidPointAndNormal(face2, p2, n);
  if (err) return err;
  // Runs from the first face to the second, so swapping the faces reverses the result. The normals
  // returned in n are not used.
  const double v[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
  return OrientAlong(v, direction, out);
}

// With useClosest set, entity can be any topology the kernel can range to, and the reference is
// its nearest point. Otherwise entity must be a face, and the middle of its parameter box is used.
int TWOrientDirectionTowardEntity(int useClosest, int entity, const double point[3], const double direction[3],
                                  double out[3], double *distance) {
  double ref[3];
  int err = 0;
  if (useClosest) {
    int found = 0;
    double params[2], d = 0.0;
    err = TWRangeTopologyToPosition(entity, point, &found, ref, params, &d, nullptr);
    if (err) return err;
    if (!found) return TW_E_FAIL;
  } else {
    double n[3];
    err = TWGetFaceMidPointAndNormal(entity, ref, n);
    if (err) return err;
  }
  const double v[3] = {ref[0] - point[0], ref[1] - point[1], ref[2] - point[2]};
  // Written before the direction is tested, so the distance is valid even when the result is
  // TW_PERPENDICULAR. That is also the result when point coincides with the reference, since v is
  // then zero.
  if (distance) *distance = TWVectorLength(v);
  return OrientAlong(v, direction, out);
}

int TWProjectPointOntoSurfaceAlongDirection(const TWProjectAlongDirectionArgs *args) {
  if (!args || !args->point || !args->direction || !args->found || !args->out) return 0;
  TWCopyXYZ(args->out, args->point);
  *args->found = 0;
  // Intersecting a line with a surface (and extending a surface) is not offered by this kernel.
  return 0;
}
