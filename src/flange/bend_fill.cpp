/*
 * Builds the solid that fills a bend by refolding a flat quadrilateral, and unites it with the
 * refolded bend body. Both sheet builders take the same path: the sheet is made and its two
 * bend-line edges marked in model space, moved to the global frame, refolded and thickened there,
 * moved back, and only then are its remaining faces sorted by direction. Marker attributes carry
 * information between the steps, deciding which faces a later step skips, renames or merges.
 * Bodies are held as integer handles in which 0 means nothing to delete, so the guards can run on
 * any exit, including after a body was handed on.
 */
#include "flange/bend_fill.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/module_values.h"
#include "base/vector_values.h"
#include "base/tw_vectors.h"
#include "diagnostics/body_check.h"
#include "diagnostics/debug_body_save.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/planar_sheets.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "sheetmetal/matched_face_unite.h"
#include "kernelaccess/kernel_wrappers.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_transforms.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/frames.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/marker_attributes.h"
#include "unfold/cylinder_refold.h"
#include "unfold/pair_arrays.h"
#include "kernelaccess/scoped_kernel_state.h"

namespace {

// A fill already on its edge stays; one that is not is moved there, and the move must not blur
// it, so both hold far below the modelling tolerance.
constexpr double kOnEdge = 1e-10;
// Bend bodies of at most this many faces have no split cylinder to merge.
constexpr int kPlainBendFaceCount = 6;
// The boolean's status for a union it could not make.
constexpr int kBooleanFailed = 21653;

// Used for directions derived from points. TWSMAlignBodyToCommonEdge uses Unit instead, because it
// measures deviations of 1e-10 that snapping could hide.
TWVector3 Snap(const TWVector3 &v) {
  TWDirection3 d{};
  return TWMathDirectionComponents(*TWSMGetSnappedUnitVector(&d, &v));
}

// A zero vector comes back unchanged rather than being divided by zero, so a later dot product
// with it is simply 0.
TWVector3 Unit(const TWVector3 &v) {
  const double l = TWMathLength(v);
  return l > 0 ? TWVector3{v.x / l, v.y / l, v.z / l} : v;
}

// A failed query and a body without faces both give an empty list, so callers that loop over it do
// nothing, and a caller that counts it sees zero faces.
std::vector<int> Faces(int body) {
  TAG_LIST faces;
  if (!query_topology(body, TWFaceClass, &faces)) return {};
  return faces.to_vector();
}

bool HasAnyMark(int entity, std::initializer_list<int> values) {
  return std::any_of(values.begin(), values.end(), [&](int v) { return KrMSMHasAttributeValue(entity, v) == 1; });
}

// Kernel transforms made for one operation, deleted on every exit.
struct OwnedTransforms {
  // Zero means not made, so an early return between two creations deletes only what exists. In the
  // sheet builders, a takes the model to the global frame and b brings it back.
  int a = 0, b = 0;
  ~OwnedTransforms() {
    for (int t : {a, b})
      if (t) TWDeleteScratch(t);  // a leftover transform entity only wastes memory
  }
};

// Zeroing the handle makes a second call harmless, which lets explicit clean-up and the scope
// guards overlap.
void DeleteBody(int *body) {
  if (body && *body) {
    TWDeleteScratch(*body);  // a body that cannot be deleted stays for the rollback
    *body = 0;
  }
}

// The edge is found by its end points where the body lies now, so this has to run before the body
// is transformed. A search that reports no error but finds no edge still counts as a failure.
int MarkEdge(int body, const TWPoint3 &a, const TWPoint3 &b, int value) {
  int edge = 0;
  const int status = TWFindEdgeByEndPoints(body, &a, &b, &edge);
  if (status < 0) return status;
  if (!edge) return TW_E_FAIL;
  return KrMSMPutAttribute(edge, value);
}

// The refold frame (a kernel transform onto the global frame) as a transform record.
int FrameRecord(int transform, TWTmat *out) {
  QZ_TRANSF_sf_t sf;
  if (QZ_TRANSF_ask(transform, &sf) != QZ_ERROR_no_errors) return TW_E_FAIL;
  return TWToMerrowTransf(&sf, out) == 0 ? TW_OK : TW_E_FAIL;
}

// Exactly one face must carry the old value: with none or several there is no telling which one to
// rename. The old mark comes off before the new one goes on.
int ReMark(int body, int from, int to) {
  TAG_LIST faces;
  if (KrMSMFindAttributeWithThisId(body, from, &faces) != 0 || faces.valid_count() != 1) return TW_E_FAIL;
  const int face = faces.to_vector().front();
  if (KrMSMRemoveAttribute(face) != 0 || KrMSMPutAttribute(face, to) != 0) return TW_E_FAIL;
  return TW_OK;
}

}  // namespace

// Sorts the faces by the sign of the normal's dot product with the direction. For direction
// (0,0,1), a normal (0,0,1) gives 1 and the along marker, while (0,0,-1) gives -1 and the against
// marker. A perpendicular normal such as (1,0,0) gives 0 and also falls to against. Faces handled
// before a failure keep their new marks.
int TWSMMarkFaceSidesByDirection(int *body, const TWVector3 *markDirection) {
  if (!body || !*body || !markDirection) return TW_E_INVALIDARG;
  TAG_LIST faces;
  if (!query_topology(*body, TWFaceClass, &faces)) return TW_E_FAIL;
  for (int face : faces.to_vector()) {
    // Layer and bend-line marks identify a face already and must survive, because the step below
    // strips a face before marking it.
    if (HasAnyMark(face, {kTWSMFillLayerMarker2, kTWSMFillLayerMarker1, kTWSMBendLine1Marker, kTWSMBendLine2Marker})) continue;
    TAG_LIST edges;
    if (!query_topology(face, TWEdgeClass, &edges) || edges.valid_count() == 0) return TW_E_FAIL;
    double start[3], end[3];
    // The normal is taken at a point known to lie on the face, the start of its first edge, which
    // is why a face without edges is an error.
    TWVector3 n;
    if (!TW_EDGE_ask_end_points(edges.to_vector().front(), start, end) ||
        !TWGetFaceUnitNormal(face, TWPointFrom(start), &n))
      return TW_E_FAIL;
    if (KrMSMRemoveAttribute(face) != 0) return TW_E_FAIL;
    if (KrMSMPutAttribute(face, TWDot(n, *markDirection) > 0 ? kTWSMFillSideAlong : kTWSMFillSideAgainst) != 0)
      return TW_E_FAIL;
  }
  return TW_OK;
}

// Gives the second half of a two-half fill its own side markers before the halves are united;
// otherwise both halves would bring the same two values into one body. If the second rename fails,
// the first one stays done.
int TWSMMarkSecondFillFaces(int body) {
  if (ReMark(body, kTWSMFillSideAgainst, kTWSMFillSideAgainst2) != TW_OK) return TW_E_FAIL;
  return ReMark(body, kTWSMFillSideAlong, kTWSMFillSideAlong2);
}

// The angle is the turn away from flat. With P0 at the origin, P1 on +z, P2 on +x and P3 on +y,
// normal1 is (0,-1,0) and normal2 is (-1,0,0), so the angle is 90 degrees, and the in-plane
// directions come out as +x and +y, pointing from the axis into each flange. With P3 on -x the
// normals agree and the angle is 0.
void TWSMComputeBendFrameFromPoints(TWPoint3 P0, TWPoint3 P1, TWPoint3 P2, TWPoint3 P3, int flags, double *angle,
                                    TWVector3 *inPlane1, TWVector3 *inPlane2, TWVector3 *axis, TWVector3 *normal1,
                                    TWVector3 *normal2) {
  *axis = Snap(TWMathPointDifference(P1, P0));
  // In a half turn both flanges run back the same way, so they share one in-plane direction and
  // have opposite normals. The normal is therefore read from the gap between P3 and P2, and the
  // angle is set rather than computed.
  if (flags & 0x20) {
    *normal1 = Snap(TWMathPointDifference(P2, P3));
    *normal2 = -*normal1;
    *inPlane1 = *inPlane2 = Snap(TWCross(*axis, *normal1));
    *angle = M_PI;
    return;
  }
  *normal1 = Snap(TWCross(Snap(TWMathPointDifference(P2, P0)), *axis));
  *normal2 = Snap(TWCross(*axis, Snap(TWMathPointDifference(P3, P0))));
  // Rounding can carry the cosine of snapped unit vectors just past 1.
  *angle = std::acos(std::clamp(TWDot(*normal1, *normal2), -1.0, 1.0));
  *inPlane1 = Snap(TWCross(*axis, *normal1));
  *inPlane2 = Snap(TWCross(*normal2, *axis));
}

// Works in two stages: find the planar face G of the body that looks against F, then find the edge
// of G that already runs close to the edge shared by A and F, and remove the remaining offset and
// tilt. It is a fine correction and not a placement, since a body with no edge near that line is
// refused.
int TWSMAlignBodyToCommonEdge(int faceA, int faceF, int body, int body2) {
  TWVector3 nF;
  if (!TWGetFaceUnitNormal(faceF, &nF)) return TW_E_FAIL;
  // Only a plane can lie on F: a bend cylinder's normal is -nF along one of its tangent lines,
  // and taking it would lay the wrong face onto F.
  int G = 0;
  for (int face : Faces(body)) {
    TAG_LIST edges;
    double s[3], e[3];
    TWVector3 n;
    QZ_tag_t surf = 0;
    QZ_class_t kind = 0;
    if (QZ_FACE_ask_surf(face, &surf) || !surf || QZ_ENTITY_ask_class(surf, &kind) || kind != QZ_CLASS_plane) continue;
    if (!query_topology(face, TWEdgeClass, &edges) || edges.valid_count() == 0 ||
        !TW_EDGE_ask_end_points(edges.to_vector().front(), s, e) || !TWGetFaceUnitNormal(face, TWPointFrom(s), &n))
      continue;
    // Opposed unit normals have a dot product of -1, so the sum is 0 for contact faces, 1 for
    // perpendicular ones and 2 for faces looking the same way.
    if (std::fabs(TWDot(n, nF) + 1) < tw::kPointTolerance) {
      G = face;
      break;
    }
  }
  int common = 0;
  double ls[3], le[3];
  if (!G || TWSMFindCommonEdgeOfFaces(faceA, faceF, &common) != 0 || !common ||
      !TW_EDGE_ask_end_points(common, ls, le))
    return TW_E_FAIL;
  const TWPoint3 L0{ls[0], ls[1], ls[2]};
  const TWVector3 dL = Unit(TWVector3{le[0] - ls[0], le[1] - ls[1], le[2] - ls[2]});
  // Returns the distance of a point from the common edge's line and leaves its projection in foot,
  // which later serves as the target origin of the move.
  const auto offLine = [&](const double p[3], double foot[3]) {
    return TWProjectPointOntoLine(TWPoint3{p[0], p[1], p[2]}, L0, dL, foot);
  };
  TAG_LIST gEdges;
  if (!query_topology(G, TWEdgeClass, &gEdges)) return TW_E_FAIL;
  for (int edge : gEdges.to_vector()) {
    double s[3], e[3], f0[3], f1[3];
    if (!TW_EDGE_ask_end_points(edge, s, e)) return TW_E_FAIL;
    const double d0 = offLine(s, f0), d1 = offLine(e, f1);
    // Both ends must be near the line; an edge that merely crosses it or starts on it has one
    // distant end and is passed over.
    if (d0 >= 10 * tw::kLinearTolerance || d1 >= 10 * tw::kLinearTolerance) continue;
    TWVector3 de = Unit(TWVector3{e[0] - s[0], e[1] - s[1], e[2] - s[2]});
    // Edge direction is arbitrary, so it is turned to agree with the common edge. Without this the
    // frame-to-frame move could spin the body half a turn.
    if (TWDot(de, dL) < 0) de = -de;
    double mid[3];
    TWVector3 nG;
    if (TWSMGetEdgeMidPoint(edge, mid) != 0 || !TWGetFaceUnitNormal(G, TWPointFrom(mid), &nG)) return TW_E_FAIL;
    // When position, normal and direction already agree, neither body is touched, so a repeated
    // call adds no rounding from another transform.
    if (d0 < kOnEdge && d1 < kOnEdge && std::fabs(1 - std::fabs(TWDot(nG, nF))) < kOnEdge &&
        std::fabs(1 - std::fabs(TWDot(de, dL))) < kOnEdge)
      return TW_OK;
    TWTmat move;
    // G looks against F, so the negated normal of G is what has to land on F's normal. The edge
    // start goes to its own projection, which keeps the body's position along the edge.
    if (!TWSMCreateFrameToFrameTransform(TWPoint3{s[0], s[1], s[2]}, de, -nG, TWPoint3{f0[0], f0[1], f0[2]},
                                         dL, nF, &move))
      return TW_E_FAIL;
    QZ_TRANSF_sf_t sf;
    OwnedTransforms t;
    if (TWToCorvexTransf(&move, &sf) != 0 || QZ_TRANSF_create(&sf, &t.a) != QZ_ERROR_no_errors) return TW_E_FAIL;
    // The second body gets the same transform, so the two keep their relative position; 0 means
    // there is none.
    for (int b : {body, body2})
      if (b && QZ_BODY_transform(b, t.a, kOnEdge) != QZ_ERROR_no_errors) return TW_E_FAIL;
    return TW_OK;
  }
  return TW_E_FAIL;
}

// Takes its origin and normal from the base edge and face, while the quadrilateral comes from the
// record's points. The flat sheet is scratch and is deleted on every exit; the result goes to
// outBody.
int TWSMCreateTransformedFillSheet(TWSMFillSheetRecord r) {
  if (!r.edge || !r.face || !r.outBody) return TW_E_INVALIDARG;
  double mid[3];
  const int midStatus = TWSMGetEdgeMidPoint(r.edge, mid);
  if (midStatus != 0) return midStatus < 0 ? midStatus : TW_E_FAIL;
  TWVector3 n;
  // A bend face has no single normal, so the direction across its bend edge stands in for it.
  if (TWSMHasSMBendAttribute(r.face, nullptr)) {
    if (!TWSMGetDirectionAcrossBendEdge(r.face, &n)) return TW_E_FAIL;
  } else if (!TWGetFaceUnitNormal(r.face, TWPointFrom(mid), &n)) {
    return TW_E_FAIL;
  }
  const TWVector3 minusX = -r.xAxis;
  // This is the frame's y direction, given z along n and x along minusX.
  const TWVector3 k = Snap(TWCross(n, minusX));
  const TWVector3 d = Snap(TWMathPointDifference(r.P2, r.P1));
  // P1 and P2 may run either way along the bend, so the loop order is chosen to keep the winding
  // about n the same. With P3 and P4 on the xAxis side, P1-P2-P4-P3 for d against k and
  // P1-P3-P4-P2 for d along k both run clockwise seen from the tip of n.
  const TWPoint3 loop[5] = {r.P1, TWDot(k, d) <= 0 ? r.P2 : r.P3, r.P4, TWDot(k, d) <= 0 ? r.P3 : r.P2,
                            r.P1};
  double s[3], e[3];
  if (!TW_EDGE_ask_end_points(r.edge, s, e)) return TW_E_FAIL;
  const bool along = TWDot(Unit(TWVector3{e[0] - s[0], e[1] - s[1], e[2] - s[2]}), d) > 0;
  // Either way the origin is the end of the edge that lies farthest in the direction from P1 to
  // P2, whatever the edge's own direction.
  const double *o = along ? e : s;
  OwnedTransforms t;
  if (!TWSMCreateTransformToGlobalFrame(TWPoint3{o[0], o[1], o[2]}, n, minusX, &t.a, &t.b)) return TW_E_FAIL;
  int sheet = 0;
  struct SheetGuard {
    int *sheet;
    ~SheetGuard() { DeleteBody(sheet); }
  } guard{&sheet};
  if (TWCreatePlanarSheetFromPoints(5, loop, &sheet) != 0) return TW_E_FAIL;
  // Marked before the move, while the record's points still match the sheet's corners.
  int status = MarkEdge(sheet, r.P1, r.P2, kTWSMBendLine1Marker);
  if (status == TW_OK) status = MarkEdge(sheet, r.P3, r.P4, kTWSMBendLine2Marker);
  if (status != TW_OK) return status;
  if (QZ_BODY_transform(sheet, t.a, tw::kLinearTolerance) != QZ_ERROR_no_errors) return TW_E_FAIL;
  TW_BODY_save_to_file(sheet, "tagSheetBody");
  TWTmat frame, faceTmat;
  if (FrameRecord(t.a, &frame) != TW_OK || TWSMGetSMTmat(r.face, &faceTmat) != 0) return TW_E_FAIL;
  TWTagPairArray pairs{};
  // The two radii are the outer one and that of the neutral layer. With radius 1, thickness 2 and
  // neutral factor 0.4 they are 3 and 1.8.
  const PartOutcome refold = TWSMRefoldBoundaryBodyAndThicken(
      nullptr, sheet, r.bendRadius + r.thickness, r.bendRadius + r.neutralFactor * r.thickness, r.bendAngle,
      r.thickness, &frame, &faceTmat, -1, r.featureType, r.computeVersion, 0, &pairs, r.outBody);
  // Released before the outcome is looked at, so a failed refold gives the array back too.
  pairs.FreeData();
  if (!refold.Success()) return TW_E_FAIL;
  if (QZ_BODY_transform(*r.outBody, t.b, tw::kLinearTolerance) != QZ_ERROR_no_errors) return TW_E_FAIL;
  TW_BODY_save_to_file(*r.outBody, "TransFill");
  // The marking direction is in model space, so the faces are sorted only after the body has been
  // moved back.
  return TWSMMarkFaceSidesByDirection(r.outBody, &r.markDirection) < 0 ? TW_E_FAIL : TW_OK;
}

// Splits the developed strip lengthwise into two sheets that share the middle line, folds each
// through half the angle, and unites them. outBody is written only when everything succeeded.
int TWSMCreateUnbendGeometry(TWSMUnbendGeometryRecord r) {
  if (!r.outBody) return TW_E_INVALIDARG;
  const TWVector3 d = Snap(TWMathPointDifference(r.P2, r.P1));
  // Keeps only a point's position along the line through P1 and P2; its distance from that line is
  // dropped and replaced by a multiple of the width.
  const auto foot = [&](const TWPoint3 &p) {
    double f[3];
    TWProjectPointOntoLine(p, r.P1, d, f);
    return TWPoint3{f[0], f[1], f[2]};
  };
  const auto shifted = [&](const TWPoint3 &p, double by) { return TWMathPointPlusVector(foot(p), by * r.xAxis); };
  // With width 4, A and B lie 2 from the first line and C and D lie 4 from it, so each half sheet
  // is 2 wide.
  const TWPoint3 A = shifted(r.P3, r.width / 2), B = shifted(r.P4, r.width / 2);
  const TWPoint3 C = shifted(r.P5, r.width), D = shifted(r.P6, r.width);
  TWSMFillSheetRecord half{.edge = r.edge,
                           .face = r.face,
                           .markDirection = r.markDirection,
                           .xAxis = r.xAxis,
                           .unused1 = r.unused1,
                           .bendAngle = r.bendAngle / 2,
                           .bendRadius = r.bendRadius,
                           .neutralFactor = r.neutralFactor,
                           .thickness = r.thickness,
                           .width = r.width,
                           .P1 = r.P1,
                           .P2 = r.P2,
                           .P3 = A,
                           .P4 = B,
                           .unused2 = r.unused2,
                           .featureType = r.featureType,
                           .computeVersion = r.computeVersion,
                           .outBody = nullptr};
  // The check must both run without error and report no faults. Each half is tested on its own
  // before it may enter the union.
  const auto clean = [](int body) {
    QZ_BODY_check_o_t options;
    int faults = 0;
    TWKernelArray<QZ_check_fault_t> list;
    return TWCheckBody(body, TWInitCheckOptions(&options), &faults, list.out(), 1) == 0 && faults == 0;
  };
  int first = 0, second = 0;
  half.outBody = &first;
  int status = TWSMCreateTransformedFillSheet(half);
  // A failed fill can still leave a body behind, so it is deleted whether the creation or the
  // check failed.
  if (status < 0 || !clean(first)) {
    DeleteBody(&first);
    return status < 0 ? status : TW_E_FAIL;
  }
  TW_BODY_save_to_file(first, "UNBGM1");
  // The second strip starts on the line where the first ended. Edge, face and half angle stay as
  // they were, so both halves are built in a frame from the same edge and normal.
  half.P1 = A;
  half.P2 = B;
  half.P3 = C;
  half.P4 = D;
  half.outBody = &second;
  status = TWSMCreateTransformedFillSheet(half);
  if (status >= 0 && !clean(second)) status = TW_E_FAIL;
  // The side marks must be changed while the second half is still a body of its own, since the
  // rename needs exactly one face of each kind.
  if (status >= 0) status = TWSMMarkSecondFillFaces(second);
  if (status < 0) {
    DeleteBody(&first);
    DeleteBody(&second);
    return status;
  }
  TW_BODY_save_to_file(second, "UNBGM2");
  const int version = TWGetBooleanVersionForFeature(&r.featureType, &r.computeVersion, 0);
  bool hasResult = false;
  // The second body is the target and its handle holds the result, which is why it is the one
  // handed out below.
  if (TW_BODY_boolean(&first, &second, QZ_boolean_unite_c, nullptr, version, &hasResult) != 0) {
    DeleteBody(&first);
    DeleteBody(&second);
    return TW_E_FAIL;
  }
  *r.outBody = second;
  return TW_OK;
}

// Differs from the record-based builder in that the origin is given by the caller, the frame's x
// axis is xAxis itself and not its negation, and the sheet's side is settled by inspecting it.
int TWSMCreateBendFillBody(const TWPoint3 &origin, const TWPoint3 &, int edgeFace, const TWVector3 &bendDirection,
                           const TWVector3 &xAxis, const TWVector3 &, double bendAngle, double bendRadius,
                           double neutralFactor, double thickness, double, const TWPoint3 &end1, const TWPoint3 &end2,
                           const TWPoint3 &far1, const TWPoint3 &far2, int, int featureType, unsigned computeVersion,
                           int *fill) {
  if (!fill) return TW_E_INVALIDARG;
  TWVector3 n;
  if (!TWGetFaceUnitNormal(edgeFace, &n)) return TW_E_FAIL;
  OwnedTransforms t;
  if (!TWSMCreateTransformToGlobalFrame(origin, n, xAxis, &t.a, &t.b)) return TW_E_FAIL;
  int sheet = 0;
  struct SheetGuard {
    int *sheet;
    ~SheetGuard() { DeleteBody(sheet); }
  } guard{&sheet};
  const TWPoint3 loop[5] = {end1, far1, far2, end2, end1};
  if (TWCreatePlanarSheetFromPoints(5, loop, &sheet) != 0) return TW_E_FAIL;
  int first = 0;
  TWVector3 sheetNormal;
  if (QZ_BODY_ask_first_face(sheet, &first) != QZ_ERROR_no_errors || !TWGetFaceUnitNormal(first, &sheetNormal))
    return TW_E_FAIL;
  // The order of the corner points does not guarantee which side the sheet faces, so it is flipped
  // when its normal runs against the edge face's normal.
  if (TWDot(sheetNormal, n) < 0 && QZ_BODY_reverse_orientation(sheet) != QZ_ERROR_no_errors) return TW_E_FAIL;
  int status = MarkEdge(sheet, end1, end2, kTWSMBendLine1Marker);
  if (status == TW_OK) status = MarkEdge(sheet, far1, far2, kTWSMBendLine2Marker);
  if (status != TW_OK) return status;
  if (QZ_BODY_transform(sheet, t.a, tw::kLinearTolerance) != QZ_ERROR_no_errors) return TW_E_FAIL;
  TW_BODY_save_to_file(sheet, "tagSheetBody");
  TWTmat frame, faceTmat;
  if (FrameRecord(t.a, &frame) != TW_OK || TWSMGetSMTmat(edgeFace, &faceTmat) != 0) return TW_E_FAIL;
  TWTagPairArray pairs{};
  const PartOutcome refold = TWSMRefoldBoundaryBodyAndThicken(
      nullptr, sheet, bendRadius + thickness, bendRadius + neutralFactor * thickness, bendAngle, thickness, &frame,
      &faceTmat, -1, featureType, computeVersion, 0, &pairs, fill);
  pairs.FreeData();
  if (!refold.Success()) return TW_E_FAIL;
  if (QZ_BODY_transform(*fill, t.b, tw::kLinearTolerance) != QZ_ERROR_no_errors) return TW_E_FAIL;
  TW_BODY_save_to_file(*fill, "TransFill");
  // A non-negative marker status is passed on as it is, and negative ones become the general
  // failure.
  status = TWSMMarkFaceSidesByDirection(fill, &bendDirection);
  return status < 0 ? TW_E_FAIL : status;
}

namespace {

// The return value tells only whether the queries worked. Another kind of surface is a success
// with isCylinder false, and radius is then left untouched.
bool CylinderRadius(int face, double *radius, bool *isCylinder) {
  QZ_tag_t surface = 0;
  QZ_class_t klass = 0;
  if (QZ_FACE_ask_surf(face, &surface) != QZ_ERROR_no_errors || !surface ||
      QZ_ENTITY_ask_class(surface, &klass) != QZ_ERROR_no_errors)
    return false;
  *isCylinder = klass == QZ_CLASS_cyl;
  if (!*isCylinder) return true;
  QZ_CYL_sf_t sf;
  if (QZ_CYL_ask(surface, &sf) != QZ_ERROR_no_errors) return false;
  *radius = sf.radius;
  return true;
}

}  // namespace

// Merges one neighbour at a time and starts over, because the face and neighbour lists are stale
// once a face has been deleted. Each merge removes one face, so the loop ends.
int TWSMMergeSplitBendCylinders(int bend) {
  bool merged = true;
  while (merged) {
    merged = false;
    for (int f : Faces(bend)) {
      if (!TWSMHasSMBendAttribute(f, nullptr)) continue;
      double r = 0;
      bool cyl = false;
      if (!CylinderRadius(f, &r, &cyl)) return TW_E_FAIL;
      if (!cyl) continue;
      TAG_LIST adjacent;
      if (!query_topology(f, TWFaceClass, &adjacent)) return TW_E_FAIL;
      for (int h : adjacent.to_vector()) {
        double rh = 0;
        bool hc = false;
        if (h == f || !CylinderRadius(h, &rh, &hc)) {
          if (h == f) continue;
          return TW_E_FAIL;
        }
        // Cylinders of a split bend face closer than this in radius are one surface.
        if (!hc || std::fabs(rh - r) >= tw::kLinearTolerance) continue;
        // The neighbour is about to vanish, so its layer marks are copied to the surviving face
        // first.
        for (int mark : {kTWSMFillLayerMarker2, kTWSMFillLayerMarker1})
          if (KrMSMHasAttributeValue(h, mark) == 1 && KrMSMHasAttributeValue(f, mark) != 1 &&
              KrMSMPutAttribute(f, mark) != 0)
            return TW_E_FAIL;
        int edge = 0;
        QZ_tag_t vertices[2] = {0, 0};
        if (TWSMFindCommonEdgeOfFaces(f, h, &edge) != 0 || !edge ||
            QZ_EDGE_ask_vertices(edge, vertices) != QZ_ERROR_no_errors)
          return TW_E_FAIL;
        int fin = 0;
        // The fin on h tells which side of the edge h lies on, and that sense makes the deletion
        // take h and leave f.
        if (TWSMGetFinOfEdgeOnFace(edge, h, &fin) != 0 || !fin) return 1;
        QZ_logical_t positive = QZ_LOGICAL_false;
        if (QZ_FIN_is_positive(fin, &positive) != QZ_ERROR_no_errors ||
            QZ_EDGE_euler_delete_with_face(edge, positive) != QZ_ERROR_no_errors)
          return TW_E_FAIL;
        // With the dividing edge gone, its end vertices may only join two pieces of one boundary
        // edge, and these are merged. The vertices had to be read before the edge was deleted, and
        // one no longer on f is skipped.
        for (QZ_tag_t v : vertices) {
          int end = 0;
          if (v && TWSMFindFinEndingAtVertex(v, f, &end) == 0 && end &&
              QZ_VERTEX_euler_merge_edges(v) != QZ_ERROR_no_errors)
            return TW_E_FAIL;
        }
        merged = true;
        break;
      }
      if (merged) break;
    }
  }
  return TW_OK;
}

// Tries up to three unions: the plain one, one with matched faces if that fails, and a tracked one
// if the plain union leaves fewer than two bend faces. The copies can serve just one of the
// fallbacks.
int TWSMUniteBendFillWithBend(int featureType, unsigned computeVersion, int fill, int *bend) {
  if (!fill || !bend || !*bend) return TW_E_INVALIDARG;
  // Taken before the first union can alter its inputs, so that a fallback starts from the bodies
  // as they were.
  QZ_tag_t fillCopy = 0, bendCopy = 0;
  if (QZ_ENTITY_copy(fill, &fillCopy) != QZ_ERROR_no_errors) return TW_E_FAIL;
  if (QZ_ENTITY_copy(*bend, &bendCopy) != QZ_ERROR_no_errors) {
    DeleteBody(&fillCopy);
    return TW_E_FAIL;
  }
  // The copies go on every exit unless one of them became the bend.
  bool copiesUsed = false;
  struct CopyGuard {
    int *fill, *bend;
    const bool *used;
    ~CopyGuard() {
      if (*used) return;
      DeleteBody(fill);
      DeleteBody(bend);
    }
  } guard{&fillCopy, &bendCopy, &copiesUsed};
  const int version = TWGetBooleanVersionForFeature(&featureType, &computeVersion, 0);
  int tool = fill;
  bool hasResult = false;
  // The matched-face union works on the copies, and its result replaces whatever the failed
  // attempt left in bend.
  if (TW_BODY_boolean(&tool, bend, QZ_boolean_unite_c, nullptr, version, &hasResult) != 0) {
    if (TWSMUniteWithMatchedFaces(bendCopy, fillCopy, 0, 0, 0) != 0) return TW_E_FAIL;
    DeleteBody(bend);
    *bend = bendCopy;
    copiesUsed = true;
  }
  std::vector<int> bendFaces;
  for (int face : Faces(*bend))
    if (TWSMHasSMBendAttribute(face, nullptr)) bendFaces.push_back(face);
  if (bendFaces.size() < 2) {
    // Step 2 may have spent the copies already; a redo from them cannot run then.
    if (copiesUsed) return TW_E_FAIL;
    const QZ_BODY_boolean_o_t options =
        TWBooleanOptions(QZ_boolean_unite_c, true, false, tw::kKernelFitTolerance);
    CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
    CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
    const QZ_tag_t tools[1] = {fillCopy};
    const int status = TW_QZ_BODY_boolean_2(bendCopy, 1, tools, &options, tracking.Out(), results.Out());
    const int result = results->result;
    if (status != 0 || result == kBooleanFailed) return TW_E_FAIL;
    // Clearing the handle keeps the guard from deleting a body that no longer exists if a later
    // exit reaches it.
    fillCopy = 0;  // consumed by the union
    DeleteBody(bend);
    *bend = bendCopy;
    copiesUsed = true;
    return TW_OK;
  }
  if (static_cast<int>(Faces(*bend).size()) <= kPlainBendFaceCount) return TW_OK;
  // A positive result means the merge stopped early, which still leaves a usable union, so only
  // negative values count as failure.
  return TWSMMergeSplitBendCylinders(*bend) < 0 ? TW_E_FAIL : TW_OK;
}
