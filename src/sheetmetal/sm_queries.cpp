/*
 * Answers questions about the faces and edges of a sheet-metal body and builds a few things from
 * the answers: an alignment transform, a square sheet on an edge, face lists and the matching edge
 * of the other layer. File-local helpers wrap the kernel enquiries and turn a failure into false.
 * Where the body's sheet-metal flag matters, a flagged body is judged by the attributes on its
 * faces and an unflagged one by shape, through perimeters, loops and tangent-connected faces.
 * Return conventions differ between the functions: some give 1 for success, others a status whose
 * failures are non-zero.
 */
#include "sheetmetal/sm_queries.h"

#include <qz/qz.h>

#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "base/tw_vectors.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/sm_distances.h"
#include "sheetmetal/other_layer_faces.h"

namespace {

// Parallel normals: the cross product vanishes relative to the lengths.
constexpr double kParallelRelative = 1e-12;  // relative to the two lengths, so the test holds for vectors of any size
// Edges that coincide: lengths and ends within this, deviation within the next.
constexpr double kCoincidentEndGap = 0.0002;
constexpr double kCoincidentDeviation = 0.0005;
// Slack when comparing the lengths of the edges of a plane.
constexpr double kLongestEdgeSlack = 1e-9;  // finer than the linear tolerance: equal lengths must not count as longer
// Faces with more edges than this are not candidates for the reference face.
constexpr int kReferenceFaceMaxEdges = 6;
// Sample points along an edge for its deviation from another edge.
constexpr int kDeviationSamples = 32;

// The kernel's list, or false when the enquiry fails.
bool AskList(TWKernelListEnquiry ask, int entity, std::vector<int> *out) {
  return TWAskKernelList(ask, entity, out) == QZ_ERROR_no_errors;
}


// An edge without a curve counts as a failure, so callers can pass g->curve to the kernel without
// testing it.
bool GetEdgeGeometry(int edge, TWSMEdgeCurve *g) { return TWSMAskEdgeCurve(edge, g) == 0 && g->curve != 0; }

// Measures the curve over the edge's own interval, not over its whole extent.
bool EdgeLength(int edge, double *length) {
  TWSMEdgeCurve g;
  return GetEdgeGeometry(edge, &g) && QZ_CURVE_find_length(g.curve, &g.interval, length) == QZ_ERROR_no_errors;
}

// The summed length of the face's edges; false when a query fails.
bool FacePerimeter(int face, double *sum, int *edgeCount = nullptr) {
  std::vector<int> edges;
  if (!AskList(QZ_FACE_ask_edges, face, &edges)) return false;
  // The count is stored before the lengths are measured, so it may be set even when the function
  // then returns false.
  if (edgeCount) *edgeCount = static_cast<int>(edges.size());
  *sum = 0;
  for (int e : edges) {
    double length = 0;
    if (!EdgeLength(e, &length)) return false;
    *sum += length;
  }
  return true;
}

// The face across the edge from the face (0 for an edge of one face only); false when the
// kernel cannot tell.
bool NeighbourAcross(int edge, int face, int *other) {
  std::vector<int> faces;
  if (!AskList(QZ_EDGE_ask_faces, edge, &faces)) return false;
  *other = 0;
  // An edge with the same face on both sides leaves 0, which callers treat as having no neighbour.
  // For faces {7, 9} and face 7 the result is 9.
  for (int f : faces)
    if (f != face) *other = f;
  return true;
}

// Deform-bend and deform-web attributes do not count here, unlike in TWSMIsSheetMetalFace.
bool IsSheetFaceOrBend(int face) {
  return TWSMHasSMBendAttribute(face, nullptr) || TWSMHasSMFaceAttribute(face, nullptr);
}

// The two faces of the edge; false unless it has exactly two.
bool TwoFacesOfEdge(int edge, int faces[2]) {
  std::vector<int> list;
  if (!AskList(QZ_EDGE_ask_faces, edge, &list) || list.size() != 2) return false;
  faces[0] = list[0];
  faces[1] = list[1];
  return true;
}

// The sheet-metal flag of the body that owns the topology; false when it cannot be read.
bool IsFlaggedPart(int body, bool *flagged) {
  int flag = 0;
  if (!TWSMIsSheetMetalPart(body, &flag)) return false;
  *flagged = flag == 1;
  return true;
}

// The face itself and every face tangent-connected to it, with the summed perimeter of them
// all; false when a query fails.
bool TangentSetLength(int face, double *total) {
  TAG_LIST set;
  // The start face goes in first, so the walk finds it already listed and its perimeter enters the
  // sum once.
  set.add(face);
  if (!TWSMCollectTangentConnectedFaces(face, &set)) return false;
  *total = 0;
  // An edge shared by two faces of the set counts twice, once in each perimeter, so the total is a
  // measure of size and not the length of the outline.
  for (int f : set.to_vector()) {
    double perimeter = 0;
    if (!FacePerimeter(f, &perimeter)) return false;
    *total += perimeter;
  }
  return true;
}

// The largest distance of points sampled along edge A (its geometry a) from edge B.
bool MaxDeviation(const TWSMEdgeCurve &a, int edgeB, double *deviation) {
  QZ_range_o_t options{};
  options.o_t_version = 2;
  options.opt_level = QZ_range_opt_minimum_c;
  options.result_kind = QZ_range_report_entities_c;
  *deviation = 0;
  // Takes 33 points, both ends included, evenly spaced in the curve parameter and not in length:
  // an interval of 0 to 8 gives t = 1 at i = 4.
  for (int i = 0; i <= kDeviationSamples; ++i) {
    const double t = a.interval.value[0] + (a.interval.value[1] - a.interval.value[0]) * i / kDeviationSamples;
    QZ_VECTOR_t p{};
    if (QZ_CURVE_eval(a.curve, t, 0, &p) != QZ_ERROR_no_errors) return false;
    QZ_range_r_t range{};
    // A range query without a found result has to fail the whole measurement; skipping the point
    // would make the edges look closer than was proved.
    if (QZ_TOPOL_range_vector(edgeB, &p, &options, &range) != QZ_ERROR_no_errors ||
        range.result != QZ_range_result_found_c)
      return false;
    if (range.distance > *deviation) *deviation = range.distance;
  }
  return true;
}

// Adds the tangent neighbours of the face first and then recurses into the ones it added. The list
// doubles as the visited set: a face already in it is not entered again, which ends the recursion
// on closed chains of faces. After a failure the list keeps what was collected so far.
void CollectTangent(int face, TAG_LIST *faces, bool *ok) {
  std::vector<int> edges;
  if (!AskList(QZ_FACE_ask_edges, face, &edges)) {
    *ok = false;
    return;
  }
  std::vector<int> added;
  for (int e : edges) {
    int other = 0;
    if (!NeighbourAcross(e, face, &other)) {
      *ok = false;
      return;
    }
    if (other && faces->find(other) < 0 && TWSMAreFacesTangentAlongCommonEdges(face, other)) {
      faces->add(other);
      added.push_back(other);
    }
  }
  for (int f : added) {
    CollectTangent(f, faces, ok);
    if (!*ok) return;
  }
}


}  // namespace

// The helper takes its result as the first argument, this function as the last.
void TWSMCrossProduct(const double a[3], const double b[3], double out[3]) { TWCrossProductXYZ(out, a, b); }

// Gives the unsigned angle, from 0 to pi; callers that need a turning direction must find the sign
// themselves. Using atan2 on the cross length and the dot product keeps precision near 0 and pi,
// where an arc cosine loses it. For (1,0,0) and (0,2,0) the unit vectors give atan2(1, 0), a right
// angle. A vector that cannot be normalised gives 0, the same as equal directions.
double TWSMAngleBetweenVectors(const TWVector3 &a, const TWVector3 &b) {
  QZ_VECTOR_t ua{}, ub{};
  const QZ_VECTOR_t va = TWToKernel(a), vb = TWToKernel(b);
  if (QZ_VECTOR_normalise(&va, &ua) != QZ_ERROR_no_errors || QZ_VECTOR_normalise(&vb, &ub) != QZ_ERROR_no_errors)
    return 0.0;
  const TWVector3 na = TWVectorFrom(ua), nb = TWVectorFrom(ub);
  return std::atan2(TWLength(TWCross(na, nb)), TWDot(na, nb));
}

// Opposite directions count as parallel too. With lengths 2 and 3 the cross product must stay
// below 6e-12. The comparison is strict, so a zero vector is parallel to nothing: 0 < 0 is false.
int TWSMAreVectorsParallel(const TWVector3 &a, const TWVector3 &b) {
  return TWMathLength(TWCross(a, b)) < kParallelRelative * TWMathLength(a) * TWMathLength(b) ? 1 : 0;
}
int TWSMAreVectorsParallel(const double a[3], const double b[3]) {
  return TWSMAreVectorsParallel(TWVector3{a[0], a[1], a[2]}, TWVector3{b[0], b[1], b[2]});
}

// Gives 0 and leaves *otherFace alone when the edge does not have exactly two faces or the given
// face is not one of them.
int TWSMFindOtherFaceAcrossEdge(int face, int edge, int *otherFace) {
  int faces[2];
  if (!otherFace || !TwoFacesOfEdge(edge, faces)) return 0;
  if (faces[0] == face) *otherFace = faces[1];
  else if (faces[1] == face) *otherFace = faces[0];
  else return 0;
  return 1;
}

// Returns the helper's status, which callers here read as 0 for success, the reverse of the
// yes-or-no functions around it.
int TWSMGetOrientedFaceNormalAtPoint(int face, const double point[3], double normal[3]) {
  return TWGetFaceNormalAtPosition(face, point, normal);
}

int TWSMAreFacesTangentAlongCommonEdges(int faceA, int faceB) {
  int n = 0;
  TWKernelArray<QZ_tag_t> common;
  if (QZ_FACE_find_edges_common(faceA, faceB, &n, common.out()) != QZ_ERROR_no_errors || n == 0) return 0;
  // Each common edge has to pass, and it is tested at one point, the first end of its curve.
  // Because the parallel test ignores sign, faces with opposite normals there count as tangent as
  // well. A failed query gives the same 0 as faces that are not tangent.
  for (int i = 0; i < n; ++i) {
    TWSMEdgeCurve g;
    double na[3], nb[3];
    if (!GetEdgeGeometry(common[i], &g) || TWSMGetOrientedFaceNormalAtPoint(faceA, g.ends[0].coord, na) ||
        TWSMGetOrientedFaceNormalAtPoint(faceB, g.ends[0].coord, nb) || !TWSMAreVectorsParallel(na, nb))
      return 0;
  }
  return 1;
}

// The caller should put the start face in the list beforehand, as the walk does not add it up
// front. On a 0 result the list may be partly filled.
int TWSMCollectTangentConnectedFaces(int face, TAG_LIST *faces) {
  if (!faces) return 0;
  bool ok = true;
  CollectTangent(face, faces, &ok);
  return ok ? 1 : 0;
}

int TWSMIsPlanarFaceWithoutTangentNeighbour(int face) {
  QZ_tag_t surf = 0;
  QZ_class_t klass = 0;
  if (QZ_FACE_ask_surf(face, &surf) || QZ_ENTITY_ask_class(surf, &klass) || klass != QZ_CLASS_plane) return 0;
  std::vector<int> edges;
  if (!AskList(QZ_FACE_ask_edges, face, &edges)) return 0;
  for (int e : edges) {
    int other = 0;
    if (!NeighbourAcross(e, face, &other)) return 0;
    // A face on the far side is needed for tangency, so an edge that bounds this face alone does
    // not rule the plane out.
    if (other && TWSMAreFacesTangentAlongCommonEdges(face, other)) return 0;
  }
  return 1;
}

int TWSMIsLongestEdgeOfIsolatedPlane(int edge) {
  int faces[2];
  if (!TwoFacesOfEdge(edge, faces) || IsSheetFaceOrBend(faces[0]) || IsSheetFaceOrBend(faces[1])) return 0;
  const bool isolated0 = TWSMIsPlanarFaceWithoutTangentNeighbour(faces[0]);
  const bool isolated1 = TWSMIsPlanarFaceWithoutTangentNeighbour(faces[1]);
  // Exactly one of the two faces may be an isolated plane; with both or neither there is no single
  // plane whose edges could be compared.
  if (isolated0 == isolated1) return 0;
  const int plane = isolated0 ? faces[0] : faces[1];
  TWSMEdgeCurve g;
  double length = 0;
  if (!GetEdgeGeometry(edge, &g) || g.klass != QZ_CLASS_line ||
      QZ_CURVE_find_length(g.curve, &g.interval, &length))
    return 0;
  std::vector<int> edges;
  if (!AskList(QZ_FACE_ask_edges, plane, &edges)) return 0;
  // Only straight edges compete, so a longer arc on the plane does not matter. On a 10 by 4
  // rectangle both edges of length 10 pass, since a tie is allowed, and the edges of length 4
  // fail.
  for (int e : edges) {
    if (e == edge) continue;
    TWSMEdgeCurve other;
    if (!GetEdgeGeometry(e, &other)) return 0;
    if (other.klass != QZ_CLASS_line) continue;
    double otherLength = 0;
    if (QZ_CURVE_find_length(other.curve, &other.interval, &otherLength) || otherLength > length + kLongestEdgeSlack)
      return 0;
  }
  return 1;
}

int TWSMIsEdgeOnInnerLoopOfFace(int edge, int face) {
  int fin = 0;
  QZ_tag_t loop = 0;
  int type = 0;
  // The loop is reached through the fin because the edge has a separate fin on each face: it can
  // lie on an inner loop of one and on the outer loop of the other.
  if (TWSMGetFinOfEdgeOnFace(edge, face, &fin) || QZ_FIN_ask_loop(fin, &loop) || QZ_LOOP_ask_type(loop, &type))
    return 0;
  return type == QZ_LOOP_type_inner_c ? 1 : 0;
}

int TWSMAreEdgesCoincident(int edgeA, int edgeB) {
  TWSMEdgeCurve a, b;
  double lengthA = 0, lengthB = 0;
  if (!GetEdgeGeometry(edgeA, &a) || !GetEdgeGeometry(edgeB, &b) ||
      QZ_CURVE_find_length(a.curve, &a.interval, &lengthA) || QZ_CURVE_find_length(b.curve, &b.interval, &lengthB))
    return 0;
  // The cheap length test comes before the sampling: lengths 10.0000 and 10.0003 differ by 0.0003
  // and are rejected here.
  if (std::fabs(lengthA - lengthB) > kCoincidentEndGap) return 0;
  const auto near = [](const QZ_VECTOR_t &p, const QZ_VECTOR_t &q) {
    return TWDistanceBetweenPoints(p.coord[0], p.coord[1], p.coord[2], q.coord[0], q.coord[1], q.coord[2]) <=
           kCoincidentEndGap;
  };
  // Ends may match in either order, so edges that run in opposite directions can still coincide.
  for (const QZ_VECTOR_t &end : a.ends)
    if (!near(end, b.ends[0]) && !near(end, b.ends[1])) return 0;
  double deviation = 0;
  // Equal lengths and ends are not enough: two arcs bulging to opposite sides of the same chord
  // pass both tests and are told apart only by the samples.
  if (!MaxDeviation(a, edgeB, &deviation)) return 0;
  return deviation <= kCoincidentDeviation ? 1 : 0;
}

int TWSMFindReferenceFaceByPerimeter(int body, int *face) {
  std::vector<int> faces;
  if (!face || !AskList(QZ_BODY_ask_faces, body, &faces)) return 0;
  double best = 0;
  int found = 0;
  for (int f : faces) {
    double perimeter = 0;
    int edgeCount = 0;
    if (!FacePerimeter(f, &perimeter, &edgeCount)) return 0;
    // With perimeters 30, 50 and 40 on faces of 4, 8 and 6 edges, the second is passed over for
    // its edge count and the third wins. The strict comparison keeps the first of equal faces.
    if (edgeCount > kReferenceFaceMaxEdges || perimeter <= best) continue;
    best = perimeter;
    found = f;
  }
  if (!found) return 0;
  *face = found;
  return 1;
}

int TWSMIsThicknessEdgeOfPart(int edge) {
  int faces[2];
  QZ_tag_t body = 0;
  bool flagged = false;
  if (!TwoFacesOfEdge(edge, faces) || QZ_EDGE_ask_body(edge, &body) || !body || !IsFlaggedPart(body, &flagged))
    return 0;
  // An unflagged body has no attributes to go by here, so the edge qualifies by its loops: it must
  // not lie on an inner loop of either face.
  if (flagged) return TWSMIsThicknessEdge(edge);
  return !TWSMIsEdgeOnInnerLoopOfFace(edge, faces[0]) && !TWSMIsEdgeOnInnerLoopOfFace(edge, faces[1]) ? 1 : 0;
}

int TWSMIsSheetMetalFace(int face) {
  QZ_tag_t body = 0;
  bool flagged = false;
  if (QZ_FACE_ask_body(face, &body) || !body || !IsFlaggedPart(body, &flagged)) return 0;
  if (flagged)
    return TWSMHasSMBendAttribute(face, nullptr) || TWSMHasSMFaceAttribute(face, nullptr) ||
                   TWSMHasSMDeformBendAttribute(face, nullptr) || TWSMHasSMDeformWebAttribute(face, nullptr)
               ? 1
               : 0;
  // Without the flag, the sheet is taken to be the reference face together with the faces
  // tangent-connected to it, and the given face must be among them.
  int reference = 0;
  if (!TWSMFindReferenceFaceByPerimeter(body, &reference)) return 0;
  TAG_LIST sheet;
  sheet.add(reference);
  if (!TWSMCollectTangentConnectedFaces(reference, &sheet)) return 0;
  return sheet.find(face) >= 0 ? 1 : 0;
}

int TWSMGetSheetFaceOfEdge(int edge, int *face) {
  int faces[2];
  QZ_tag_t body = 0;
  bool flagged = false;
  if (!face || !TwoFacesOfEdge(edge, faces) || QZ_EDGE_ask_body(edge, &body) || !body ||
      !IsFlaggedPart(body, &flagged))
    return 0;
  if (flagged) {
    // The first face in the kernel's order that carries an attribute wins, even if both do.
    for (int f : faces) {
      if (IsSheetFaceOrBend(f)) {
        *face = f;
        return 1;
      }
    }
    return 0;
  }
  // Without the flag, the face whose tangent-connected set has the larger summed perimeter is
  // taken as the sheet: 120 against 80 picks faces[0]. Equal sums pick faces[1].
  double total0 = 0, total1 = 0;
  if (!TangentSetLength(faces[0], &total0) || !TangentSetLength(faces[1], &total1)) return 0;
  *face = total0 > total1 ? faces[0] : faces[1];
  return 1;
}

// Builds the transform that carries P1 to P2, A1 onto A2 and then B1 towards B2 by a turn about
// A2. The second turn sees only the parts of B1 and B2 across A2, so B1 lands on B2 exactly when
// both make the same angle with their A vectors.
int TWSMCreateFrameAlignmentTransform(const TWPoint3 &p1, const TWVector3 &a1, const TWVector3 &b1, const TWPoint3 &p2,
                                      const TWVector3 &a2, const TWVector3 &b2, int *transform) {
  if (!transform) return 0;
  const TWVector3 ua1 = TWUnitOrUnchanged(a1), ub1 = TWUnitOrUnchanged(b1);
  const TWVector3 ua2 = TWUnitOrUnchanged(a2), ub2 = TWUnitOrUnchanged(b2);
  // For equal or opposite A vectors the cross product gives no usable axis, so B2 serves instead.
  // The first turn is then 0 or a half turn, and the half turn reverses A1 onto A2 only if B2 is
  // perpendicular to A2.
  const bool parallel = std::fabs(1.0 - std::fabs(TWDot(ua1, ua2))) < tw::kLinearTolerance;
  const TWVector3 axis = TWUnitOrUnchanged(parallel ? ub2 : TWCross(ua1, ua2));
  const double angle1 = TWSMAngleBetweenVectors(ua2, ua1);

  // The second turn about A2 brings B1, as the first turn left it, onto B2.
  const TWVector3 turnedB1 = TWMathTransformVector(TWMathRotationTmat(TWPoint3{0, 0, 0}, axis, angle1), ub1);
  const TWVector3 u = TWUnitOrUnchanged(TWCross(ua2, turnedB1)), v = TWUnitOrUnchanged(TWCross(ua2, ub2));
  // The angle has no sign, so the cross product of u and v against A2 supplies it. With A1 = A2 =
  // (0,0,1), B1 = (1,0,0) and B2 = (0,1,0), u is (0,1,0) and v is (-1,0,0); their cross product
  // points along A2 and the turn is +90 degrees.
  double angle2 = TWSMAngleBetweenVectors(v, u);
  if (TWDot(TWCross(u, v), ua2) < 0) angle2 = -angle2;

  const QZ_VECTOR_t shift = TWToKernel(p2 - p1);
  // Both turns are centred on P2, where the translation has already put P1, so they leave that
  // point in place.
  const QZ_VECTOR_t centre = TWToKernel(p2), axis1 = TWToKernel(axis), axis2 = TWToKernel(ua2);
  QZ_tag_t parts[4] = {0, 0, 0, 0};  // translation, first turn, second turn, their first product
  QZ_tag_t result = 0;
  const bool ok = QZ_TRANSF_create_translation(&shift, &parts[0]) == QZ_ERROR_no_errors &&
                  QZ_TRANSF_create_rotation(&centre, &axis1, angle1, &parts[1]) == QZ_ERROR_no_errors &&
                  QZ_TRANSF_create_rotation(&centre, &axis2, angle2, &parts[2]) == QZ_ERROR_no_errors &&
                  QZ_TRANSF_transform(parts[0], parts[1], &parts[3]) == QZ_ERROR_no_errors &&
                  QZ_TRANSF_transform(parts[3], parts[2], &result) == QZ_ERROR_no_errors;
  // The four intermediate transforms are deleted on success and on failure alike; the result is a
  // separate one that passes to the caller.
  for (QZ_tag_t t : parts)
    if (t) TWDeleteScratch(t);
  if (!ok) return 0;
  *transform = result;
  return 1;
}

int TWSMMakeSquareSheetOnEdge(int edge, int *sheet, int *sheetEdge) {
  if (!sheet || !sheetEdge) return TW_E_FAIL;
  double s[3], e[3];
  int face = 0, fin = 0;
  QZ_logical_t positive = QZ_LOGICAL_true;
  if (!TW_EDGE_ask_end_points(edge, s, e) || !TWSMGetSheetFaceOfEdge(edge, &face) ||
      TWSMGetFinOfEdgeOnFace(edge, face, &fin) || QZ_FIN_is_positive(fin, &positive))
    return TW_E_FAIL;
  // The ends are swapped when the fin runs against the edge, so that d follows the face's fin;
  // this decides to which side of the edge w points.
  if (!positive) {
    double t[3];
    TWAssignXYZ(t, s);
    TWAssignXYZ(s, e);
    TWAssignXYZ(e, t);
  }
  const double d[3] = {e[0] - s[0], e[1] - s[1], e[2] - s[2]};
  double n[3], w[3], planeNormal[3];
  if (TWSMGetOrientedFaceNormalAtPoint(face, s, n)) return TW_E_FAIL;
  // With a unit normal perpendicular to d, w is as long as d and the sheet is square. For s =
  // (0,0,0), e = (2,0,0) and n = (0,0,1), w is (0,2,0), the far corners are (2,2,0) and (0,2,0),
  // and the plane normal comes out as (0,0,1).
  TWCrossProductXYZ(w, n, d);
  TWCrossProductXYZ(planeNormal, d, w);
  TWNormaliseVector(planeNormal, planeNormal);
  const QZ_VECTOR_t corners[4] = {TWToKernel(s), TWToKernel(e), {{e[0] + w[0], e[1] + w[1], e[2] + w[2]}},
                                  {{s[0] + w[0], s[1] + w[1], s[2] + w[2]}}};
  QZ_BODY_sheet_planar_o_t options{};
  options.o_t_version = 1;
  options.plane.location = TWToKernel(s);
  options.plane.axis = TWToKernel(planeNormal);
  QZ_tag_t body = 0;
  if (QZ_BODY_create_sheet_planar(4, corners, &options, &body) || !body) return TW_E_FAIL;
  std::vector<int> edges;
  if (AskList(QZ_BODY_ask_edges, body, &edges)) {
    const TWPoint3 ps{s[0], s[1], s[2]}, pe{e[0], e[1], e[2]};
    const auto same = [](const TWPoint3 &p, const double q[3]) {
      return std::fabs(p.x - q[0]) <= tw::kPointTolerance && std::fabs(p.y - q[1]) <= tw::kPointTolerance &&
             std::fabs(p.z - q[2]) <= tw::kPointTolerance;
    };
    // The new body's edges are searched by position, in either direction, instead of relying on
    // the order in which the kernel lists them.
    for (int candidate : edges) {
      double a[3], b[3];
      if (!TW_EDGE_ask_end_points(candidate, a, b)) break;
      if ((same(ps, a) && same(pe, b)) || (same(ps, b) && same(pe, a))) {
        *sheet = body;
        *sheetEdge = candidate;
        return TW_OK;
      }
    }
  }
  // Reached when no edge matched or a query failed: the new body is deleted, because the caller
  // has not been given its tag.
  TWDeleteScratch(body);
  return TW_E_FAIL;
}

int TWSMAddAdjacentDeformFaces(TAG_LIST *faces) {
  if (!faces || faces->valid_count() == 0) return 0;
  bool grown = true;
  // Passes repeat until one adds nothing, so a chain of deform faces is followed to its end even
  // when only its first face touches the given ones.
  while (grown) {
    grown = false;
    for (int f : faces->to_vector()) {
      TAG_LIST neighbours;
      if (!query_topology(f, TWFaceClass, &neighbours)) return 0;
      // The add has to stand before the "or": the other way round, once grown is true the add
      // would be skipped and the face lost for that pass.
      for (int n : neighbours.to_vector())
        if (faces->find(n) < 0 && TWSMHasSMDeformFaceAttribute(n, nullptr)) grown = faces->add(n) || grown;
    }
  }
  return 1;
}

int TWSMGetLayerFacesWithDeformFaces(int entity, int *count, int **faces) {
  if (!count || !faces) return TW_E_FAIL;
  TAG_LIST all;
  if (!query_topology(entity, TWFaceClass, &all)) return TW_E_FAIL;
  TAG_LIST layerFaces;
  for (int f : all.to_vector()) {
    if (!IsSheetFaceOrBend(f)) continue;
    int layer = 0;
    // A negative layer status is an error and ends the call; other layers than 1 are merely left
    // out.
    if (TWSMGetSMLayer(f, &layer) < 0) return TW_E_FAIL;
    if (layer == 1) layerFaces.add(f);
  }
  // An empty list makes this call return 0, so an entity without layer 1 faces ends in TW_E_FAIL
  // and not in an empty array.
  if (!TWSMAddAdjacentDeformFaces(&layerFaces)) return TW_E_FAIL;
  const std::vector<int> list = layerFaces.to_vector();
  void *memory = nullptr;
  // The array is allocated by the kernel and handed to the caller, who has to release it through
  // the kernel's memory functions, not with delete or free.
  if (QZ_MEMORY_alloc(list.size() * sizeof(int), &memory) || !memory) return TW_E_FAIL;
  int *out = static_cast<int *>(memory);
  for (size_t i = 0; i < list.size(); ++i) out[i] = list[i];
  *count = static_cast<int>(list.size());
  *faces = out;
  return 1;
}

int TWSMIsNotLayerFace(int entity) {
  int layer = 0;
  // An entity whose layer cannot be read counts as not being a layer face.
  if (TWSMGetSMLayer(entity, &layer) >= 0 && (layer == 1 || layer == 2)) return 0;
  return 1;
}

int TWSMFindCorrespondingEdgeOnOtherLayer(int edge, int *otherEdge) {
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_EDGE_ask_faces(edge, &n, faces.out()) || n != 2) return TW_E_FAIL;
  const int f0 = faces[0], f1 = faces[1];
  const bool sheet0 = TWSMIsSheetMetalFace(f0), sheet1 = TWSMIsSheetMetalFace(f1);
  // With one sheet face, the other is the side face through the thickness. The sheet face's twin
  // meets the same side face, and their common edge is the one sought.
  if (sheet0 != sheet1) {
    const int sheetFace = sheet0 ? f0 : f1, sideFace = sheet0 ? f1 : f0;
    int twin = 0;
    const int status = TWSMFindCorrespondingFaceOnOtherLayer(sheetFace, &twin);
    if (status) return status;
    return TWSMFindCommonEdgeOfFaces(twin, sideFace, otherEdge);
  }
  if (!sheet0) return TW_E_FAIL;
  // A failed twin search gives twin 0, and the common-edge query below then finds none.
  int twin0 = 0, twin1 = 0;
  if (TWSMFindCorrespondingFaceOnOtherLayer(f0, &twin0) != 0) twin0 = 0;
  if (TWSMFindCorrespondingFaceOnOtherLayer(f1, &twin1) != 0) twin1 = 0;
  TAG_LIST common;
  if (!TWSMGetCommonEdgesOfFaces(twin0, twin1, &common)) return TW_E_FAIL;
  double best = 100000.0;
  // Twin faces may share several edges, so the nearest to the given edge is taken: of candidates
  // at distances 2 and 45 the first wins.
  for (int e : common.to_vector()) {
    const double d = TWGetMinimumDistance(edge, e);
    if (d < best) {
      best = d;
      *otherEdge = e;
    }
  }
  return TW_OK;
}

namespace {

// The entity's own id with the Face1Id and Face2Id of its deform-bend or deform-web attribute.
struct DeformIds {
  int kind = 0;  // 0 none, TWSMFABFace or TWSMFABBend for a layer face, else the deform kind
  TWSMID id{}, face1{}, face2{};
};

bool SameId(const TWSMID &a, const TWSMID &b) { return a.word0 == b.word0 && a.word1 == b.word1; }

DeformIds ReadDeformIds(int face) {
  DeformIds r;
  int a = 0;
  // The deform attributes are tried before the layer one, so a face with both is treated as a
  // deform face. The successful test leaves its attribute in a for the id reads below.
  if (TWSMHasSMDeformBendAttribute(face, &a)) r.kind = TWSMFABDeformBend;
  else if (TWSMHasSMDeformWebAttribute(face, &a)) r.kind = TWSMFABDeformWeb;
  else if (TWSMHasSMLayerFaceAttribute(face, &a)) r.kind = TWSMFABFace;
  // A failed id read returns an empty record of kind 0, so ids read only in part never reach the
  // comparisons.
  if (!r.kind || TWSMFABAttrGetId(&a, &r.id)) return DeformIds{};
  if (r.kind != TWSMFABFace && (TWSMFABAttrGetFace1Id(&a, &r.face1) || TWSMFABAttrGetFace2Id(&a, &r.face2)))
    return DeformIds{};
  return r;
}

}  // namespace

int TWSMIsEdgeOnDeformBendFace1Side(int edge) {
  if (!edge) return 0;
  if (TWSMHasSMDeformBendAttribute(edge, nullptr)) return 1;
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_EDGE_ask_faces(edge, &n, faces.out()) || n != 2) return 0;
  const DeformIds a = ReadDeformIds(faces[0]), b = ReadDeformIds(faces[1]);
  // The kernel may list the two faces in either order, so each is tried as the layer face with the
  // other as the deform bend.
  for (const auto &[layer, deformed] : {std::pair{a, b}, std::pair{b, a}})
    if (layer.kind == TWSMFABFace && deformed.kind == TWSMFABDeformBend && SameId(deformed.face1, layer.id)) return 1;
  const bool deformPair = (a.kind == TWSMFABDeformBend && (b.kind == TWSMFABDeformBend || b.kind == TWSMFABDeformWeb)) ||
                          (a.kind == TWSMFABDeformWeb && b.kind == TWSMFABDeformBend);
  if (!deformPair) return 0;
  // The two faces must name each other from opposite sides, one through Face1 and the other
  // through Face2. If a has id {5,1} and Face2 {8,1}, and b has id {8,1} and Face1 {5,1}, the
  // answer is 1; a link in one direction alone gives 0.
  return (SameId(b.face1, a.id) && SameId(a.face2, b.id)) || (SameId(b.face2, a.id) && SameId(a.face1, b.id)) ? 1 : 0;
}
