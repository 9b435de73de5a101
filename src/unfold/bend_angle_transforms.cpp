/*
 * Works out where the far side of a bend goes when its angle changes, and records such an edit in
 * the attributes of both sheet layers. For an angle edit, the bend is first described on its outer
 * face by a neutral radius and arc length; keeping that length gives the new radius, and a frame
 * at the edge shared with the reference face turns the numbers into transforms. The writing
 * functions take finished transforms as arguments and compute none themselves. Angles are in
 * radians, with pi meaning flat.
 */
#include "unfold/bend_angle_transforms.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/bend_angle.h"
#include "sheetmetal/bend_record.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/sm_face_bend.h"
#include "unfold/fin_direction.h"

namespace {

using tw::kPi;

// Bits an angle edit clears: flat bend, refolded, and the bend's developed-state mark.
constexpr int kFlatBendBit = TWSMFABPropUnfolded;
constexpr int kClearedByAngleEdit = TWSMFABPropUnfolded | TWSMFABPropRefolded | 0x1000;

// One frame serves both the current and the requested angle, so the two transforms start from the
// same flat position and can be compared or combined.
struct FoldFrame {
  TWPoint3 neutral;  // the neutral surface under the middle of the edge with the reference face
  TWVector3 along;   // the edge's direction on the bend face: the fold axis
  TWVector3 normal;  // the bend face's outward normal at that point
  TWVector3 across;  // unit(normal x along): along the flat from the edge into the bend
};

// The fold transform of a bend of neutral radius rn and neutral arc length arc at angle a (pi is
// flat); `shift` moves the axis point along the normal. Degenerate angles (0 and pi) take the
// translation first, the others after the turn.
TWTmat FoldTransform(const FoldFrame &f, double a, double rn, double arc, double shift) {
  const double sweep = std::fabs(kPi - a);
  // Below this an angle counts as 0 or as pi for the choice of the fold formula.
  const bool regular = std::fabs(a) > tw::kPointTolerance && sweep > tw::kPointTolerance;
  // Distance from the edge to the turning axis. At 0 and pi the tangents at the two ends of the
  // bend have no single crossing point, so the axis goes under the middle of the arc instead.
  double z = arc / 2;
  TWVector3 v{0, 0, 0};
  if (regular) {
    // The axis passes through the crossing of the two end tangents. The second form keeps z
    // positive above pi, where tan(a / 2) turns negative: 3 pi / 2 gives rn / tan(pi / 4) = rn.
    z = a < kPi ? rn / std::tan(a / 2) : rn / std::tan(kPi - a / 2);
    // The two tangent lengths replace the arc. With rn 2 and a = pi / 2, z is 2 and arc is 3.14,
    // so the shift is 4 - 3.14 = 0.86.
    v = (2 * z - arc) * f.across;
  } else if (std::fabs(a) <= tw::kPointTolerance) {
    // A bend closed to angle 0 is a half circle, so its two flats lie one neutral diameter apart.
    v = -2 * rn * f.normal;
  }
  const TWPoint3 axisPoint = f.neutral + z * f.across + shift * f.normal;
  const TWTmat turn = TWMathRotationTmat(axisPoint, f.along, a - kPi);
  const TWTmat move = TWTranslationTmat(v);
  return regular ? TWMathTmatProduct(move, turn) : TWMathTmatProduct(turn, move);
}

int BodyOf(int face) {
  QZ_tag_t body = 0;
  return QZ_FACE_ask_body(face, &body) == 0 ? body : 0;
}

}  // namespace

int TWSMComputeBendAngleEditTransforms(int bend, int reference, double thickness, double angle,
                                       TWSMBendAngleEditTransforms *out) {
  if (!out) return 0;
  double R = 0, K = 0, A = 0;
  int props = 0, kind = 0;
  if (!TWSMGetBendParams(bend, &R, &K, &A, &props, &kind)) return 0;
  const bool givenInner = (props & TWSMFABPropInner) != 0;
  // The transforms are built on the outer faces.
  int B = bend, F = reference;
  // The bend must have a twin, but a reference without one is kept as given; the search for a
  // common edge with B then decides whether it will do.
  if (givenInner) {
    int twin = 0;
    if (TWSMFindCorrespondingFaceOnOtherLayer(bend, &twin) < 0 || !twin) return 0;
    B = twin;
    int referenceTwin = 0;
    if (TWSMFindCorrespondingFaceOnOtherLayer(reference, &referenceTwin) >= 0 && referenceTwin) F = referenceTwin;
    R += thickness;
  }
  // A stored angle near zero is taken as not set, and the angle is measured on the face instead.
  if (std::fabs(A) < tw::kLinearTolerance && TWSMFindBendAngle(B, &A) != 0) return 0;
  const double T = thickness;
  // R is the outer radius by now. With inner radius 1, thickness 2 and K 0.5, R is 3 and rn is 3 -
  // 0.5 * 2 = 2.
  const double rn = R - (1 - K) * T;
  double arc = rn * (kPi - A);
  double b = angle;
  // A face that runs more than half way round folds through the other side.
  QZ_UVBOX_t box{};
  if (QZ_FACE_find_uvbox(B, &box) == 0 && std::fabs(box.param[2] - box.param[0]) > kPi + tw::kLinearTolerance) {
    arc = rn * (2 * kPi - A);
    b = -b;
  }
  const double sweep = std::fabs(kPi - b);
  double rnNew = 0;
  out->newRadius = 0;
  // A flat result has no finite radius, so newRadius stays 0, and the division by a vanishing
  // sweep is avoided.
  if (sweep >= tw::kLinearTolerance) {
    // With rn 2 and A = pi / 2 the arc is pi. Opening to 3 pi / 4 leaves a sweep of pi / 4, so
    // rnNew is 4; with thickness 2 and K 0.5 the caller gets 3 for an inner face or 5 for an outer
    // one.
    rnNew = arc / sweep;
    out->newRadius = givenInner ? rnNew - K * T : rnNew + (1 - K) * T;
  }

  int edge = 0;
  if (TWSMFindCommonEdgeOfFaces(B, F, &edge) < 0 || !edge) return 0;
  double d[3], m[3], n[3];
  // The normal of a curved bend changes along the arc, so it is taken at the edge's midpoint,
  // where the frame sits.
  if (!TWSMGetFinDirectionOfEdgeOnFace(edge, B, d) || TWSMGetEdgeMidPoint(edge, m) != 0 ||
      !TWGetFaceNormalAtPoint(B, m, n))
    return 0;
  FoldFrame frame;
  frame.along = TWUnitVector(TWVectorFrom(d));
  frame.normal = TWUnitVector(TWVectorFrom(n));
  frame.neutral = TWPointFrom(m) - (1 - K) * T * frame.normal;
  frame.across = TWUnitVector(TWCross(frame.normal, frame.along));
  if (TWLength(frame.along) == 0 || TWLength(frame.across) == 0) return 0;

  out->current = FoldTransform(frame, A, rn, arc, 0);
  // Turned over, the neutral surface lies on the other side of the mid plane.
  const double shift = b > kPi ? T * (1 - 2 * K) : 0;
  // With K 0.5 the neutral surface is the mid plane and the shift is zero; K 0.4 and thickness 2
  // give 0.4.
  out->requested = FoldTransform(frame, b, rnNew, arc, shift);
  return 1;
}

int TWSMRefoldTransformAtEdge(int bend, int edge, double thickness, TWTmat *out) {
  double m[3], d[3], n[3];
  if (!out || TWSMGetEdgeMidPoint(edge, m) != 0 || !TWSMGetFinDirectionOfEdgeOnFace(edge, bend, d) ||
      !TWGetFaceNormalAtPoint(bend, nullptr, n))
    return 0;
  const TWVector3 D = TWUnitVector(TWVectorFrom(d)), N = TWUnitVector(TWVectorFrom(n));
  const TWVector3 W = TWUnitVector(TWCross(N, D));
  double R = 0, K = 0, A = 0;
  int props = 0, kind = 0;
  if (!TWSMGetBendParams(bend, &R, &K, &A, &props, &kind)) return 0;
  const bool inner = (props & TWSMFABPropInner) != 0;
  // Either layer gives the same neutral length: for radii 1 and 3, thickness 2 and K 0.5, both
  // forms yield a neutral radius of 2.
  const double length = (inner ? R + K * thickness : R - (1 - K) * thickness) * (kPi - A);
  // The centre of curvature lies on the outward side of an inner face and behind an outer one,
  // hence the sign.
  const TWPoint3 axisPoint = TWPointFrom(m) + (inner ? R : -R) * N;
  // A turn about D carries W towards N. On an outer face the centre is on the -N side, so the axis
  // is reversed to fold towards it.
  const TWVector3 axis = inner ? D : -D;
  *out = TWMathTmatProduct(TWTranslationTmat(-length * W), TWMathRotationTmat(axisPoint, axis, kPi - A));
  return 1;
}

int TWSMFindFace1EdgeOfBend(int bend, int *edge) {
  int attribute = 0;
  TWSMID face1{};
  const int body = BodyOf(bend);
  // A failure here leaves *edge untouched, so callers may read it only after an answer of 1.
  if (!edge || !body || !TWSMHasSMBendAttribute(bend, &attribute) || TWSMFABAttrGetFace1Id(&attribute, &face1) != 0)
    return 0;
  *edge = 0;
  TAG_LIST faces;
  if (!TWSMConvertIDtoFace(body, face1, &faces)) return 0;
  for (int face : faces.to_vector()) {
    if (!TWSMIsFaceOfEntity(bend, face)) continue;
    int common = 0;
    if (TWSMFindCommonEdgeOfFaces(face, bend, &common) < 0) return 0;
    *edge = common;
    if (TWVYIsLinearEdge(common)) break;
  }
  return 1;
}

int TWSMComputeRefoldMatrixFromFace1Edge(int bend, double thickness, TWTmat *out) {
  int edge = 0;
  TWTmat forward;
  // Finding no edge counts as success in the search but as failure here, since there is nothing to
  // build the matrix on.
  if (!out || !TWSMFindFace1EdgeOfBend(bend, &edge) || !edge || !TWSMRefoldTransformAtEdge(bend, edge, thickness, &forward))
    return 0;
  return TWMathTmatInverse(forward, out) == 0;
}

int TWSMResetRefoldMatrix(int, TAG_LIST *bends, TWTmat transform) {
  if (!bends || bends->count() == 0) return 0;
  TWSMBendRecord record;
  if (!TWSMGetSMBendRecordFromBend((*bends)[0], 0, &record)) return 0;
  return record.MoveFace2Side(&transform);
}

int TWSMApplyBendAngleEdit(int bend, double angle, double radius, double thickness, TWTmat transform) {
  int other = 0;
  const int twinStatus = TWSMFindCorrespondingFaceOnOtherLayer(bend, &other);
  if (twinStatus < 0) return twinStatus;
  int attrB = 0, attrO = 0;
  // The twin and both attributes are found before the first write, so a bend lacking any of them
  // is left unchanged.
  if (!other || !TWGetSMBendAttributeTag(bend, &attrB) || !TWGetSMBendAttributeTag(other, &attrO)) return TW_E_FAIL;
  int pb = 0, po = 0;
  int status = TWSMGetSMProps(bend, &pb);
  if (status < 0) return status;
  status = TWSMGetSMProps(other, &po);
  if (status < 0) return status;
  pb &= ~kClearedByAngleEdit;
  po &= ~kClearedByAngleEdit;
  double b = angle;
  bool turnsOver = false;
  if (std::fabs(b) >= tw::kLinearTolerance) {
    if (std::fabs(b - kPi) < tw::kLinearTolerance) {
      pb |= kFlatBendBit;
      po |= kFlatBendBit;
    } else if (b > kPi) {
      turnsOver = true;
      // An angle of 3 pi / 2 is stored as pi / 2, with the turn to the other side expressed by the
      // exchanged roles.
      b = 2 * kPi - b;
    }
  }
  if ((status = TWSMSetSMProps(bend, pb)) < 0 || (status = TWSMSetSMProps(other, po)) < 0) return status;

  // Read before the roles are exchanged: the radii and the new roles below all depend on the old
  // one.
  const bool bInner = (pb & TWSMFABPropInner) != 0;
  double rb = radius, ro = bInner ? radius + thickness : radius - thickness;
  if (turnsOver) {
    constexpr int roles = TWSMFABPropInner | TWSMFABPropOuter;
    // The given radius passes to the twin, which takes over the role it belongs to. An inner bend
    // face with radius 3 and thickness 2 becomes outer with 5, and its twin becomes inner with 3.
    ro = radius;
    rb = bInner ? radius + thickness : radius - thickness;
    pb = (pb & ~roles) | (bInner ? TWSMFABPropOuter : TWSMFABPropInner);
    po = (po & ~roles) | (bInner ? TWSMFABPropInner : TWSMFABPropOuter);
    if ((status = TWSMSetSMProps(bend, pb)) < 0 || (status = TWSMSetSMProps(other, po)) < 0) return status;
  }
  if (TWSMFABAttrSetRadius(&attrB, rb, 1) || TWSMFABAttrSetRadius(&attrO, ro, 1) ||
      TWSMFABAttrSetBendAngle(&attrB, b, 1) || TWSMFABAttrSetBendAngle(&attrO, b, 1))
    return TW_E_FAIL;
  TWSMBendRecord record;
  if (!TWSMGetSMBendRecordFromBend(bend, 0, &record)) return TW_E_FAIL;
  if (!TWMathTmatIsIdentity(transform) && !record.MoveFace2Side(&transform)) return TW_E_FAIL;
  return status;
}

int TWSMEditBendAndSetRefoldMatrices(int body, TAG_LIST *bends, double radius, double angle, TWTmat transform,
                                     TWTmat refold) {
  (void)TWSMResetRefoldMatrices(body);  // a body whose matrices cannot be reset fails below
  if (!bends || bends->count() == 0) return 0;
  TWSMBendRecord record;
  // The move must follow the reset of the matrices, because the loop below takes any matrix that
  // is not the identity as a sign that this move reached it.
  if (!TWSMGetSMBendRecordFromBend((*bends)[0], 0, &record) || !record.SetRadius(radius) ||
      !record.SetBendAngle(angle) || !record.MoveFace2Side(&transform))
    return 0;
  TAG_LIST faceAttributes, bendAttributes;
  const int listed = TWSMFindFaceAndBendAttribLists(body, 1, &faceAttributes, &bendAttributes);
  if (!listed) return 0;
  for (const TAG_LIST *list : {&faceAttributes, &bendAttributes})
    for (int a : list->to_vector()) {
      TWTmat held{};
      if (TWSMFABAttrGetRefoldMat(&a, &held)) return 0;
      // Attributes still at the identity were not carried by the move and must not receive the
      // refold matrix.
      if (TWMathTmatIsIdentity(held)) continue;
      if (TWSMFABAttrSetRefoldMat(&a, &refold, 1)) return 0;
    }
  return listed;
}
