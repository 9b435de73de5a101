/*
 * Walks the topology around faces and edges and measures their geometry for sheet-metal work:
 * neighbouring faces, loops and fins, edge directions and end points, plane and line tests, bend
 * surface kinds, and some upkeep of attributes, precision and construction curves. Most neighbour
 * searches list the edges of a face and cross each one with TWSMGetOtherFaceOfEdge, while the
 * curve measurements start from the edge's curve, interval and sense. No state is kept between
 * calls. Return conventions differ: some functions give 1 for success and 0 for failure, others
 * TW_OK or a kernel status where 0 is success, so check each one before testing its result.
 */
#include "sheetmetal/edge_face_geometry.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "kernelaccess/attribute_copy.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/ref_thickness.h"
#include "diagnostics/services.h"

namespace {

// A failed query gives 0, which callers treat as no class.
int ClassOf(int entity) {
  int klass = 0;
  return QZ_ENTITY_ask_class(entity, &klass) == QZ_ERROR_no_errors ? klass : 0;
}


int SheetFaceOrBend(int face) {
  return TWSMHasSMFaceAttribute(face, nullptr) || TWSMHasSMBendAttribute(face, nullptr);
}

// Shared body of the two in-face directions; linear() decides which edges qualify.
int EdgeDirectionInFace(int face, int edge, bool chord, double direction[3], double normal[3]) {
  double s[3], t[3];
  if (!TW_EDGE_ask_end_points(edge, s, t)) return 0;
  // The chord variant also takes free-form edges that are almost straight; the other takes linear
  // edges alone.
  if ((chord ? TWSMIsEdgeEffectivelyLinear(edge) : TWVYIsLinearEdge(edge)) != 1) return 0;
  double e[3] = {t[0] - s[0], t[1] - s[1], t[2] - s[2]};
  TWNormaliseVector(e, e);
  bool ok = true;
  int fin = 0;
  // An edge has a fin for each face side it borders. The one in this face tells which way the
  // face's loop runs along the edge.
  for (int f : TWAskKernelList(QZ_EDGE_ask_fins, edge, &ok)) {
    int finFace = 0;
    if (QZ_FIN_ask_face(f, &finFace) == QZ_ERROR_no_errors && finFace == face) {
      fin = f;
      break;
    }
  }
  if (!ok) return 0;
  QZ_logical_t positive = QZ_LOGICAL_true;
  if (QZ_FIN_is_positive(fin, &positive) != QZ_ERROR_no_errors) return 0;
  // With e running along the fin, the cross product below falls on the same side of the loop
  // whichever way the edge itself runs.
  if (!positive) TWNegateXYZ(e, e);
  double n[3];
  const double mid[3] = {(s[0] + t[0]) / 2, (s[1] + t[1]) / 2, (s[2] + t[2]) / 2};
  // A plane has one normal, so no point is needed; on other surfaces it is taken at the middle of
  // the chord.
  if (!TWGetFaceNormalAtPoint(face, TWVYIsPlanar(face) ? nullptr : mid, n)) return 0;
  if (normal) TWAssignXYZ(normal, n);
  double d[3];
  // The result lies in the face at right angles to the edge. A normal (0,0,1) and an edge
  // direction (1,0,0) give (0,1,0), which is the inner side when the loop runs anticlockwise about
  // the normal.
  TWCrossProductXYZ(d, n, e);
  TWNormaliseVector(d, d);
  if (direction) TWAssignXYZ(direction, d);
  return 1;
}

// Sample counts along the other edges of a wire double up to this limit.
constexpr int kWireNormalSampleLimit = 200;

// Largest distance of the curve over the interval from the segment between its ends: a coarse
// scan, then a narrowing search around the worst sample.
double DeviationFromChord(const TWSMEdgeCurve &g, bool *ok) {
  constexpr int kSamples = 256;
  constexpr int kRefinements = 60;
  const double t0 = g.interval.value[0], t1 = g.interval.value[1];
  const TWPoint3 a = TWPointFrom(g.ends[0]);
  const TWVector3 chord = TWPointFrom(g.ends[1]) - a;
  const double chordLength = TWLength(chord);
  const auto distanceAt = [&](double t) {
    QZ_VECTOR_t p{};
    // Clearing ok ends both loops below, and the caller then discards the deviation.
    if (QZ_CURVE_eval(g.curve, t, 0, &p)) {
      *ok = false;
      return 0.0;
    }
    const TWVector3 r = TWPointFrom(p) - a;
    // Position of the nearest chord point as a fraction, held between 0 and 1 so that a point
    // beyond an end is measured to that end. A closed curve has no chord and is measured from its
    // start point.
    double along = chordLength > 0 ? TWDot(r, chord) / (chordLength * chordLength) : 0.0;
    along = along < 0 ? 0 : along > 1 ? 1 : along;
    return TWLength(r - along * chord);
  };
  *ok = true;
  double worst = 0;
  int worstIndex = 0;
  for (int i = 0; i <= kSamples && *ok; ++i) {
    const double d = distanceAt(t0 + (t1 - t0) * i / kSamples);
    if (d > worst) {
      worst = d;
      worstIndex = i;
    }
  }
  // The bracket spans the neighbours of the worst sample, cut off at the interval's ends. For
  // worst index 10 it runs from 9/256 to 11/256 of the interval.
  double lo = t0 + (t1 - t0) * (worstIndex > 0 ? worstIndex - 1 : 0) / kSamples;
  double hi = t0 + (t1 - t0) * (worstIndex < kSamples ? worstIndex + 1 : kSamples) / kSamples;
  // Each pass drops the outer third next to the smaller probe, so 60 passes leave about 3e-11 of
  // the bracket. This closes in on a single peak; worst never decreases, so the result cannot fall
  // below the coarse scan.
  for (int i = 0; i < kRefinements && *ok; ++i) {
    const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
    const double d1 = distanceAt(m1), d2 = distanceAt(m2);
    if (d1 > worst) worst = d1;
    if (d2 > worst) worst = d2;
    if (d1 < d2) lo = m1;
    else hi = m2;
  }
  return worst;
}

}  // namespace

int TWSMAskEdgeCurve(int edge, TWSMEdgeCurve *g) {
  return QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &g->curve, &g->klass, g->ends, &g->interval, &g->sense);
}

// Gives 0 for a free edge, for a face that is not on the edge, and for a seam with the same face
// on both sides. Where more than two faces meet, the first other one in list order is returned.
int TWSMGetOtherFaceOfEdge(int edge, int face) {
  if (!edge || !face) return 0;
  const TWEdgeFaces faces(edge);
  if (!faces.ok() || !faces.Has(face)) return 0;
  for (int f : faces)
    if (f != face) return f;
  return 0;
}

// A return of 1 means that the query ran, not that the faces touch: without a common edge the
// result is still 1. The list is not cleared first.
int TWSMGetCommonEdgesOfFaces(int faceA, int faceB, TAG_LIST *edges) {
  if (!faceA || !faceB || !edges) return 0;
  int n = 0;
  TWKernelArray<int> common;
  if (QZ_FACE_find_edges_common(faceA, faceB, &n, common.out()) != QZ_ERROR_no_errors) return 0;
  TWAddArrayToTagList(n, common.get(), edges, 1);
  return 1;
}

int TWSMGetAdjacentFaces(int face, TAG_LIST *faces) {
  TAG_LIST edges;
  const int result = query_topology(face, TWEdgeClass, &edges);
  for (int e : edges.to_vector()) faces->add(TWSMGetOtherFaceOfEdge(e, face));
  return result;
}

// Stricter than TWSMGetAdjacentFaces: the first edge with no face beyond it ends the search with
// 0. Faces added before that stay in the list, so use it only after a return of 1.
int TWSMGetFacesAcrossAllEdges(int face, TAG_LIST *faces) {
  TAG_LIST edges;
  if (!query_topology(face, TWEdgeClass, &edges) || edges.valid_count() == 0) return 0;
  for (int e : edges.to_vector()) {
    const int other = TWSMGetOtherFaceOfEdge(e, face);
    if (!other) return 0;
    faces->add(other);
  }
  return 1;
}

int TWSMGetAdjacentFacesAcrossLinearEdges(int entity, TAG_LIST *out) {
  out->purge();
  const int klass = ClassOf(entity);
  if (!klass) return TW_E_FAIL;
  // For an edge the answer is its own faces, with no test for straightness.
  if (klass == QZ_CLASS_edge) return query_topology(entity, TWFaceClass, out) ? TW_OK : TW_E_FAIL;
  TAG_LIST edges;
  if (!query_topology(entity, TWEdgeClass, &edges)) return TW_E_FAIL;
  for (int e : edges.to_vector())
    if (TWVYIsLinearEdge(e)) out->add(TWSMGetOtherFaceOfEdge(e, entity));
  return TW_OK;
}

int TWSMGetSMNeighbourEdgesOfFace(int face, TAG_LIST *edges) {
  edges->reset();
  // A face that is neither sheet face nor bend is not an error; it has an empty result.
  if (!SheetFaceOrBend(face)) return TW_OK;
  TAG_LIST faceEdges;
  if (!query_topology(face, TWEdgeClass, &faceEdges)) return TW_E_FAIL;
  for (int e : faceEdges.to_vector()) {
    const int other = TWSMGetOtherFaceOfEdge(e, face);
    if (!other) continue;
    // The flag counts only when its query succeeds, and the query is skipped when the neighbour is
    // already a sheet face or bend.
    int onRefThk = 0;
    if (SheetFaceOrBend(other) || (TWSMIsEdgeOnRefThkFace(e, &onRefThk) && onRefThk)) edges->add(e);
  }
  return TW_OK;
}

int TWSMFindEdgeFinOnFace(int edge, int face, int *fin) {
  *fin = 0;
  TAG_LIST fins;
  if (!query_topology(edge, TWFinClass, &fins)) return 0;
  for (int f : fins.to_vector()) {
    // A fin reaches its face through its loop. On a seam both fins lie in the same face, and the
    // first one listed is returned.
    int loop = 0;
    int loopFace = 0;
    if (QZ_FIN_ask_loop(f, &loop) || QZ_LOOP_ask_face(loop, &loopFace)) return 0;
    if (loopFace == face) {
      *fin = f;
      return 1;
    }
  }
  return 0;
}

int TWSMGetOuterLoopEdges(int face, TAG_LIST *edges) {
  bool ok = true;
  for (int loop : TWAskKernelList(QZ_FACE_ask_loops, face, &ok)) {
    int type = 0;
    if (QZ_LOOP_ask_type(loop, &type)) return 0;
    // The kernel may call a loop only likely outer; that is accepted too, and the first loop of
    // either type is used.
    if (type != QZ_LOOP_type_outer_c && type != QZ_LOOP_type_likely_outer_c) continue;
    const std::vector<int> fins = TWAskKernelList(QZ_LOOP_ask_fins, loop, &ok);
    if (!ok) return 0;
    // Clearing waits until the fins are known, so an earlier failure leaves the caller's list
    // alone. A failure in the loop below leaves it partly filled.
    edges->purge();
    for (int f : fins) {
      int edge = 0;
      if (QZ_FIN_ask_edge(f, &edge)) return 0;
      edges->add(edge);
    }
    return 1;
  }
  return 0;
}

int TWSMFindRefThkFaceNextToFaces(TAG_LIST faces, int *face, int *refThkFace) {
  *refThkFace = 0;
  for (int f : faces.to_vector()) {
    TAG_LIST edges;
    if (!query_topology(f, TWEdgeClass, &edges)) return 0;
    for (int e : edges.to_vector()) {
      const int other = TWSMGetOtherFaceOfEdge(e, f);
      int has = 0;
      // A free edge or a failed attribute query ends the whole search, so a match is returned only
      // when it comes before one in list order.
      if (!other || !TWSMHasRefThkFaceAttribute(other, &has)) return 0;
      if (has) {
        *refThkFace = other;
        *face = f;
        return 1;
      }
    }
  }
  return 0;
}

int TWSMGetEdgeMidPoint(int edge, double point[3]) {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 0;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense)) return TW_E_FAIL;
  QZ_VECTOR_t p{};
  // Half-way in parameter is half-way in length on lines and circles, but not in general on
  // free-form curves.
  if (QZ_CURVE_eval(curve, (interval.value[0] + interval.value[1]) / 2, 0, &p)) return TW_E_FAIL;
  if (point) TWAssignXYZ(point, p.coord);
  return TW_OK;
}

// The start goes to out[0] to out[2] and the end to out[3] to out[5]. A failure can leave the
// array partly written.
int TWSMGetEdgeEndPoints(int edge, double out[6]) {
  QZ_tag_t v[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, v) || TWGetVertexPoint(v[0], out) || TWGetVertexPoint(v[1], out + 3)) return 0;
  return 1;
}

// Reads into a local array first, so a failure leaves both outputs as they were.
int TWSMGetEdgeVertexPoints(int edge, TWPoint3 *start, TWPoint3 *end) {
  double p[6];
  if (!TWSMGetEdgeEndPoints(edge, p)) return 0;
  *start = TWPoint3{p[0], p[1], p[2]};
  *end = TWPoint3{p[3], p[4], p[5]};
  return 1;
}

int TWSMGetEdgeNormalDirectionInFace(int face, int edge, double direction[3], double normal[3]) {
  return EdgeDirectionInFace(face, edge, false, direction, normal);
}

int TWSMGetChordNormalDirectionInFace(int face, int edge, double direction[3], double normal[3]) {
  return EdgeDirectionInFace(face, edge, true, direction, normal);
}

int TWSMGetEdgeEndTangents(int edge, TWPoint3 *start, TWVector3 *startTangent, TWPoint3 *end, TWVector3 *endTangent) {
  TWSMEdgeCurve g;
  if (TWSMAskEdgeCurve(edge, &g) || !g.curve) return 0;
  QZ_VECTOR_t p[2], t[2];
  for (int i = 0; i < 2; ++i) {
    if (QZ_CURVE_eval_with_tangent(g.curve, g.interval.value[i], 0, &p[i], &t[i])) return 0;
    TWNormaliseVector(t[i].coord, t[i].coord);
    // Both tangents are made to run from the edge's start to its end. The one at the end therefore
    // points out of the edge, unlike the result of TWSMGetEdgeTangentAwayFromVertex.
    if (!g.sense) TWNegateXYZ(t[i].coord, t[i].coord);
  }
  // On a reversed edge the start lies at the high end of the interval, so the two indices swap.
  const int first = g.sense ? 0 : 1;
  const auto point = [](const QZ_VECTOR_t &v) { return TWPoint3{v.coord[0], v.coord[1], v.coord[2]}; };
  const auto vector = [](const QZ_VECTOR_t &v) { return TWVector3{v.coord[0], v.coord[1], v.coord[2]}; };
  if (start) *start = point(p[first]);
  if (startTangent) *startTangent = vector(t[first]);
  if (end) *end = point(p[1 - first]);
  if (endTangent) *endTangent = vector(t[1 - first]);
  return 1;
}

double *TWSMGetRotatedSheetNormal(double out[3], int edge, double angle) {
  // q is the direction to be turned: the in-plane direction across the edge on a bend, the face
  // normal on another sheet face. r is the normal of the thickness face. Both begin as zero
  // because either lookup may find nothing.
  double q[3] = {0, 0, 0}, r[3] = {0, 0, 0};
  const int sheetFace = TWSMFindAnySheetMetalFace(edge);
  if (sheetFace && TWSMHasSMBendAttribute(sheetFace, nullptr)) {
    (void)TWGetInPlaneDirectionAcrossEdge(edge, q);  // q stays zero when there is no direction
  } else if (sheetFace) {
    bool planar = true;
    TWDirection3 n;
    TWGetPlanarFaceNormal(&n, sheetFace, &planar);
    q[0] = n.x, q[1] = n.y, q[2] = n.z;
  }
  int thickness = 0, second = 0;
  if (TWSMFindThicknessFaces(edge, &thickness, &second) == 0 && thickness) {
    bool planar = true;
    TWDirection3 n;
    TWGetPlanarFaceNormal(&n, thickness, &planar);
    r[0] = n.x, r[1] = n.y, r[2] = n.z;
  }
  double axis[3];
  // The axis stands at right angles to both vectors; r = (0,1,0) and q = (0,0,1) give (1,0,0).
  // Swapping the operands would reverse the sense of the angle. Both lookups must have filled
  // their vector, since a zero q or r gives no axis.
  TWCrossProductXYZ(axis, r, q);
  TWNormaliseVector(axis, axis);
  const TWVector3 turned = TWMathTransformVector(
      TWMathRotationTmat(TWPoint3{0, 0, 0}, TWVector3{axis[0], axis[1], axis[2]}, angle), TWVector3{q[0], q[1], q[2]});
  out[0] = turned.x, out[1] = turned.y, out[2] = turned.z;
  return out;
}

int TWSMGetWireBodyPlaneNormal(int wireBody, double normal[3]) {
  const auto failed = [](const char *call, int line) {
    TWPrintMessage("Error: failed %s in %s: %d\n", call, __FILE__, line);
    return TW_E_FAIL;
  };
  double c[3] = {0, 0, 0};
  // The returns below go through here, so normal is written on failure too, from whatever c holds
  // at that moment.
  const auto finish = [&](int result) {
    if (normal) TWNormaliseVector(normal, c);
    return result;
  };
  QZ_tag_t first = 0;
  if (QZ_BODY_ask_first_edge(wireBody, &first) || !first) return finish(failed("QZ_BODY_ask_first_edge", __LINE__));
  QZ_EDGE_type_t type{};
  if (QZ_EDGE_ask_type(first, &type)) return finish(failed("QZ_EDGE_ask_type", __LINE__));
  double a[3], b[3];
  if (!TW_EDGE_ask_end_points(first, a, b)) return finish(TW_E_FAIL);
  if (type.topology == QZ_EDGE_closed_c || type.topology == QZ_EDGE_ring_c) {
    // Both ends coincide: the far side of the loop stands in for the second end.
    TWSMEdgeCurve g;
    if (TWSMAskEdgeCurve(first, &g) || !g.curve) return finish(failed("QZ_EDGE_ask_geometry", __LINE__));
    QZ_VECTOR_t mid{};
    if (QZ_CURVE_eval(g.curve, (g.interval.value[0] + g.interval.value[1]) / 2, 0, &mid))
      return finish(failed("QZ_CURVE_eval", __LINE__));
    TWAssignXYZ(b, mid.coord);
  }
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_BODY_ask_edges(wireBody, &n, edges.out())) return finish(failed("QZ_BODY_ask_edges", __LINE__));
  // The first edge supplies one direction of the plane; a sample off its line supplies the other.
  double ab[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  TWNormaliseVector(ab, ab);
  // The counts run 2, 4, 8 and so on to 128, as 256 would pass the limit. The first pass tries
  // just the middle of each edge, and a finer pass starts only when the samples so far were all in
  // line.
  for (int samples = 2; samples <= kWireNormalSampleLimit; samples *= 2) {
    for (int k = 0; k < n; ++k) {
      // The first edge has already given the line, so the plane has to come from another edge.
      if (edges[k] == first) continue;
      TWSMEdgeCurve g;
      if (TWSMAskEdgeCurve(edges[k], &g) || !g.curve) return finish(failed("QZ_EDGE_ask_geometry", __LINE__));
      for (int i = 1; i < samples; ++i) {
        QZ_VECTOR_t p{};
        const double t = g.interval.value[0] + (g.interval.value[1] - g.interval.value[0]) * i / samples;
        if (QZ_CURVE_eval(g.curve, t, 0, &p)) return finish(failed("QZ_CURVE_eval", __LINE__));
        double cb[3] = {p.coord[0] - b[0], p.coord[1] - b[1], p.coord[2] - b[2]};
        TWNormaliseVector(cb, cb);
        TWCrossProductXYZ(c, ab, cb);
        // Both vectors have unit length, so the length of c is the sine of the angle between them,
        // and a value near zero means the sample lies on the line. The first sample clear of it
        // fixes the normal.
        if (TWVectorLength(c) > tw::kLinearTolerance) return finish(TW_OK);
      }
    }
  }
  // Every sample lay on the line of the first edge: the wire spans no plane.
  return finish(TW_E_FAIL);
}

// The return value tells whether the test applied and ran; the answer itself is in isStraight,
// which is left unwritten when 0 is returned.
int TWSMIsSplineEdgeStraight(int edge, int *isStraight) {
  if (!edge || !isStraight) return 0;
  TWSMEdgeCurve g;
  if (TWSMAskEdgeCurve(edge, &g) || !g.curve) return 0;
  // Lines and circles are not free-form curves: the test does not apply to them.
  if (g.klass == QZ_CLASS_line || g.klass == QZ_CLASS_circle) return 0;
  bool ok = true;
  const double deviation = DeviationFromChord(g, &ok);
  if (!ok) return 0;
  *isStraight = deviation <= tw::kLinearTolerance ? 1 : 0;
  return 1;
}

int TWSMGetCylinderFaceRadius(int face, double *radius) {
  int surf = 0;
  // The radius exists only on a cylinder, so other surface classes fail and leave the output
  // alone.
  if (QZ_FACE_ask_surf(face, &surf) || ClassOf(surf) != QZ_CLASS_cyl) return TW_E_FAIL;
  QZ_CYL_sf_t sf{};
  if (QZ_CYL_ask(surf, &sf)) return TW_E_FAIL;
  *radius = sf.radius;
  return TW_OK;
}

int TWSMIsCylindricalFace(const int *face, int *isCylinder) {
  int surf = 0;
  if (!face || QZ_FACE_ask_surf(*face, &surf) || !surf) {
    TWPrintMessage("QZ_FACE_ask_surf");
    return 0;
  }
  *isCylinder = ClassOf(surf) == QZ_CLASS_cyl ? 1 : 0;
  return 1;
}

int TWSMIsFaceNormalAlongDirection(int face, const double direction[3]) {
  // The normal is taken at one vertex, so on a curved face the answer holds for that spot. A face
  // without vertices gives 0.
  const std::vector<int> vertices = TWAskKernelList(QZ_FACE_ask_vertices, face);
  double p[3], n[3];
  if (vertices.empty() || TWGetVertexPoint(vertices.front(), p) || !TWGetFaceNormalAtPoint(face, p, n)) return 0;
  // This asks for the same side, not for parallel vectors: unit vectors 60 degrees apart give 0.5
  // and pass, perpendicular ones give 0 and do not.
  return TWDotProductXYZ(n, direction) > tw::kLinearTolerance ? 1 : 0;
}

int TWSMGetFacesFacingDirection(int body, const double direction[3], TAG_LIST *along, TAG_LIST *against) {
  double reversed[3];
  TWNegateXYZ(reversed, direction);
  int face = 0;
  int err = QZ_BODY_ask_first_face(body, &face);
  while (!err && face) {
    // A face at right angles to the direction joins neither list.
    if (TWSMIsFaceNormalAlongDirection(face, direction)) along->add(face);
    if (TWSMIsFaceNormalAlongDirection(face, reversed)) against->add(face);
    // The walk steps from the current face to the next, ending at 0 or an error; after an error
    // the lists hold the faces seen so far.
    err = QZ_FACE_ask_next_in_body(face, &face);
  }
  return err;
}

double TWSMDistancePointToLine(TWPoint3 point, TWPoint3 linePoint, TWVector3 direction, TWPoint3 *foot) {
  double out[3];
  const double distance = TWProjectPointOntoLine(point, linePoint, direction, out);
  if (foot) *foot = TWPointFrom(out);
  return distance;
}

// The direction d must have unit length for out to lie in the plane. With a = (0,0,5), b at the
// origin and d = (0,0,1), along is 5, the foot is (0,0,0) and the distance 5.
double TWSMDistancePointToPlane(TWPoint3 a, TWPoint3 b, TWVector3 d, double out[3]) {
  const double along = TWDot(a - b, d);
  TWWrite(a - along * d, out);
  return std::fabs(along) * TWLength(d);
}

int TWSMFindLinearEdgesInPlane(TAG_LIST edges, TWPoint3 planePoint, TWVector3 planeNormal, TAG_LIST *out) {
  out->reset();
  for (int e : edges.to_vector()) {
    if (!TWVYIsLinearEdge(e)) continue;
    TWPoint3 s, t;
    if (!TWSMGetEdgeVertexPoints(e, &s, &t)) return 0;
    double foot[3];
    // One end in the plane could mean that the edge just crosses it; a straight edge with both
    // ends in the plane lies in it. The foot is not used here.
    if (TWSMDistancePointToPlane(s, planePoint, planeNormal, foot) < tw::kLinearTolerance &&
        TWSMDistancePointToPlane(t, planePoint, planeNormal, foot) < tw::kLinearTolerance)
      out->add(e);
  }
  return 1;
}

int TWSMFindLinearEdgesParallelToVector(TAG_LIST *edges, TWPoint3, TWVector3 direction, TAG_LIST *out) {
  edges->reset();
  out->reset();
  const double d[3] = {direction.x, direction.y, direction.z};
  for (int e : edges->to_vector()) {
    if (!TWVYIsLinearEdge(e)) continue;
    double s[3], t[3];
    if (!TW_EDGE_ask_end_points(e, s, t)) return TW_E_FAIL;
    double u[3] = {t[0] - s[0], t[1] - s[1], t[2] - s[2]};
    TWNormaliseVector(u, u);
    // The direction must have unit length, and the absolute value accepts opposite ones. The
    // tolerance applies to one minus the cosine, not to the angle: 1 degree gives about 0.00015.
    if (std::fabs(1.0 - std::fabs(TWDotProductXYZ(u, d))) < tw::kParallelTolerance) out->add(e);
  }
  return TW_OK;
}

int TWSMGetFinOfEdgeOnFace(int edge, int face, int *fin) { return TWFindFinOfEdgeOnFace(edge, face, fin); }

int TWSMIsEdgeEffectivelyLinear(int edge) {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = 0;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense) || !curve) return 0;
  if (klass == QZ_CLASS_line) return 1;
  // Relies on the kernel's class numbers from bcurve to spcurve standing together; a class outside
  // that range, such as a circle, is not linear.
  if (klass < QZ_CLASS_bcurve || klass > QZ_CLASS_spcurve) return 0;
  double length = 0;
  if (QZ_CURVE_find_length(curve, &interval, &length)) return 0;
  const double chord = TWDistanceBetweenPoints(ends[0].coord[0], ends[0].coord[1], ends[0].coord[2], ends[1].coord[0],
                                               ends[1].coord[1], ends[1].coord[2]);
  // A curve is at least as long as its chord, so the factor allows 0.1 % of excess. Over a chord
  // of 100 a length of 100.05 passes and 101 fails; a closed curve has no chord and fails.
  return chord * 1.001 > length ? 1 : 0;
}

int TWSMGetBendSurfaceKind(int face, int *kind) {
  *kind = 0;
  int surf = 0;
  if (QZ_FACE_ask_surf(face, &surf) || !surf) return 0;
  const int klass = ClassOf(surf);
  if (!klass) return 0;
  if (klass == QZ_CLASS_cyl)
    *kind = TWSMBendCylindrical;
  else if (klass == QZ_CLASS_cone)
    *kind = TWSMBendConical;
  else if (klass != QZ_CLASS_plane)
    *kind = TWSMBendDeveloped;
  else {
    // A plane shows nothing of the bend's shape, so the stored properties decide. Conical wins
    // when both flags are set, and cylindrical is the answer when neither is.
    int props = 0;
    if (TWSMGetSMProps(face, &props) < 0) return 0;
    *kind = (props & TWSMFABPropConical)   ? TWSMBendConical
            : (props & TWSMFABPropGeneral) ? TWSMBendDeveloped
                                           : TWSMBendCylindrical;
  }
  return 1;
}

// Folds a failed query into the value 0, for callers that need no separate status.
int TWSMBendSurfaceKindOrNone(int face) {
  int kind = 0;
  return TWSMGetBendSurfaceKind(face, &kind) ? kind : 0;
}

int TWSMCopyPropertyAttributes(int from, int to) {
  const int def = KrMGetPropertyAttributeDef();
  if (!def) return TW_E_FAIL;  // found or made on asking: 0 is the kernel's refusal
  TWKernelArray<QZ_tag_t> attribs;
  if (QZ_ENTITY_ask_attribs(from, def, attribs.count_out(), attribs.out())) return TW_E_FAIL;
  for (QZ_tag_t attribute : attribs) {
    QZ_tag_t copy = 0;
    // The empty attribute has to exist on the target before its fields can be filled. Copies
    // finished before a failure stay there.
    if (QZ_ATTRIB_create_empty(to, def, &copy) || TWCopyAttributeFields(attribute, copy)) return TW_E_FAIL;
  }
  return TW_OK;
}

void TWSMResetBodyEdgePrecision(int body) {
  for (int e : TWAskKernelList(QZ_BODY_ask_edges, body)) {
    int state = 0;
    QZ_EDGE_reset_precision(e, &state);  // an edge that keeps its tolerant precision is still valid
  }
}

int TWSMFindImpreciseVertices(int body, TAG_LIST *vertices) {
  // A vertex at the session's own precision is as precise as the session allows, even where
  // that precision is coarser than the library's linear tolerance.
  double limit = tw::kLinearTolerance;
  int err = QZ_SESSION_ask_precision(&limit);
  if (err) return err;
  if (limit < tw::kLinearTolerance) limit = tw::kLinearTolerance;
  int n = 0;
  TWKernelArray<QZ_tag_t> all;
  err = QZ_BODY_ask_vertices(body, &n, all.out());
  if (err) return err;
  for (int i = 0; i < n; ++i) {
    double precision = 0;
    err = QZ_VERTEX_ask_precision(all[i], &precision);
    if (err) return err;
    // A vertex exactly at the limit is not reported. After a query failure the list keeps the
    // vertices found so far.
    if (precision > limit) vertices->add(all[i]);
  }
  return TW_OK;
}

int TWSMMoveConstructionCurvesToPart(int target, int count, const int parts[]) {
  // A null array is accepted when there is nothing to read from it.
  if (count > 0 && !parts) return TW_E_INVALIDARG;
  for (int i = 0; i < count; ++i) {
    int n = 0;
    TWKernelArray<QZ_tag_t> curves;
    int err = QZ_PART_ask_construction_curves(parts[i], &n, curves.out());
    // The curves are taken out of their part before the target receives them. If adding fails,
    // those curves are left in neither part, and the parts handled earlier stay moved; nothing is
    // rolled back.
    if (!err && n > 0) err = QZ_PART_remove_geoms(parts[i], n, curves.get());
    if (!err && n > 0) err = QZ_PART_add_geoms(target, n, curves.get());
    if (err) return err;
  }
  return TW_OK;
}
