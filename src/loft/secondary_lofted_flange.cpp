// A lofted flange on an existing part: built as its own body next to the part's connect edge,
// then united with the part, directly when it continues the part's sheet (or the host asks for
// no bend), else through a bend with reliefs cut into the part and the flange where their edges
// stop short of each other, the end caps some feature codes ask for, and the bend attributes.
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "contourflange/flange_bend_geometry.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/services.h"
#include "flange/bend_relief.h"
#include "flange/end_caps.h"
#include "flange/flange_builder.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "loft/lofted_flange.h"
#include "loft/lofted_flange_steps.h"
#include "math/status_codes.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/flange_edge_points.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/sm_face_bend.h"

namespace {

// Feature codes for which end caps are built on the part side and later subtracted from the part.
constexpr int kEndCapCodes[] = {54, 55, 142};
// Side codes that tell the relief builder which of the two bodies a request is for.
constexpr int kReliefSidePart = 2;
constexpr int kReliefSideFlange = 3;

bool OutwardNormal(int face, TWVector3 *n) {
  double x[3];
  // This call answers true on success, unlike the kernel calls here, where 0 is success; *n is
  // untouched on failure.
  if (!TWGetFaceNormalAtPoint(face, nullptr, x)) return false;
  *n = TWVectorFrom(x);
  return true;
}

bool EdgeEndPoints(int edge, TWPoint3 *a, TWPoint3 *b) {
  double s[3], e[3];
  if (!TW_EDGE_ask_end_points(edge, s, e)) return false;
  *a = TWPointFrom(s);
  *b = TWPointFrom(e);
  return true;
}

// The fin of the edge whose face is the given face, and whether it runs with the edge.
bool FinOnFace(int edge, int face, bool *positive) {
  int fin = 0;
  // An edge that has no fin on the face is refused like a kernel failure, and *positive is then
  // not written.
  if (TWFindFinOfEdgeOnFace(edge, face, &fin) || !fin) return false;
  QZ_logical_t p = 0;
  if (QZ_FIN_is_positive(fin, &p)) return false;
  *positive = p != 0;
  return true;
}

int FirstMarkedFace(int body, int marker) {
  TAG_LIST faces;
  // A failed search and an unmarked body both give 0. When several faces carry the marker, the
  // first in the list is taken.
  if (KrMSMFindAttributeWithThisId(body, marker, &faces) < 0 || faces.count() == 0) return 0;
  return faces[0];
}

bool ReplaceMarker(int entity, int marker) {
  int held = 0;
  // The old attribute goes before the new one is put. If it cannot be removed the entity keeps it
  // and the answer is false.
  if (KrMSMGetAttribute(entity, &held) && KrMSMRemoveAttribute(entity)) return false;
  return KrMSMPutAttribute(entity, marker) == 0;
}

bool IsEndCapCode(int code) {
  for (int c : kEndCapCodes)
    if (c == code) return true;
  return false;
}

// The relief request of one side of the bend, as the host's relief settings ask.
TWSMBendReliefRequest ReliefRequest(const KrMSecondaryLoftedFlangeRequest &q, int body, int sideFace, int baseFace,
                                    TWPoint3 *p, TWPoint3 *r, int *flag1, int *flag2, int sideCode, double angle) {
  // The points and flags are handed on as pointers, so the caller's variables must outlive the
  // request. Both callers here pass locals that last through the relief call.
  TWSMBendReliefRequest request;
  request.body = body;
  request.sideFace = sideFace;
  request.baseFace = baseFace;
  request.P1 = p;
  request.P2 = r;
  request.thickness = q.flange.thickness;
  request.C1 = flag1;
  request.C2 = flag2;
  request.reliefType = q.bendOption;
  request.width = q.reliefValue1;
  request.depth = q.reliefValue2;
  request.secondNamingTag = q.flange.featureId;
  request.featureType = kKrMLoftedFlangeFeatureType;
  request.computeVersion = q.computeVersion;
  request.sideCode = sideCode;
  request.bendAngle = angle;
  request.firstNamingTag = q.flange.namingOwner;
  request.extendFlag = q.code157;
  return request;
}

}  // namespace

// Tries faceA and then faceB, and stops at the first straight edge whose two ends lie on the line
// of the given edge. The edges need not overlap: for an edge from x = 0 to 10, one from 12 to 20
// on the same line is accepted. The outputs are written only when the answer is 1.
int KrMFindEdgeCollinearWithEdge(int edge, int faceA, int faceB, int *face, int *found) {
  TWPoint3 a, b;
  if (!EdgeEndPoints(edge, &a, &b)) return 0;
  for (int f : {faceA, faceB}) {
    std::vector<int> edges;
    // A face whose edges cannot be read, or that has none, ends the whole search, even when faceB
    // has not been tried.
    if (TWAskKernelList(QZ_FACE_ask_edges, f, &edges) || edges.empty()) return 0;
    for (int e : edges) {
      // The ends of an arc can both lie on the line while the arc does not, so curved edges are
      // left out before the test of the end points.
      if (!TWVYIsLinearEdge(e)) continue;
      TWPoint3 p, q;
      if (!EdgeEndPoints(e, &p, &q)) return 0;
      if (TWSMArePointsCollinear(p, a, b) && TWSMArePointsCollinear(q, a, b)) {
        *face = f;
        *found = e;
        return 1;
      }
    }
  }
  return 0;
}

struct KrMContourBendAttributeRecord {
  int neutralFactorKind;
  double thickness;
  double bendAngle;
  double neutralFactor;
  int a, b;
};

// Finds the bend's faces by their markers alone, so it has to run after the bend has been united
// into body and while the markers are still on it.
int KrMPlaceSMBendAttributesOnContourFlange(int body, const KrMContourBendAttributeRecord &r) {
  double nf = r.neutralFactor;
  double angle = r.bendAngle;
  TWTmat tmat = TWMathIdentityTmat();
  const int f = FirstMarkedFace(body, kTWSMBendBaseFaceMarker);
  const int b0 = FirstMarkedFace(body, kTWSMFillLayerMarker1);
  const int b1 = FirstMarkedFace(body, kTWSMFillLayerMarker2);
  if (!f || !b0 || !b1) return TW_E_FAIL;
  double radius = 0;
  // The first fill-layer face must be a cylinder. The radius serves only the calculation below,
  // but a failure to read it refuses the call in either case.
  if (TWSMGetCylinderFaceRadius(b0, &radius)) return TW_E_FAIL;
  if (r.a && r.b) {
    // Only with both a and b nonzero is the neutral factor calculated afresh, and then the
    // supplement of the angle is used there and in the attributes: a bend of 60 degrees becomes
    // 120. A failed calculation is only logged. The call in this file passes 0 for both, so its
    // factor and angle go through unchanged.
    angle = tw::kPi - r.bendAngle;
    if (TWSMCalculateNeutralFactor(&nf, r.neutralFactorKind, r.a, r.thickness, radius, angle, r.b))
      TWPrintMessage("KrMPlaceSMBendAttributesOnContourFlange: call to calculate neutral factor failed - using NF "
                     "parameter\n");
  }
  bool ok = false;
  const std::vector<int> around = TWTopologyOf(b1, QZ_CLASS_face, &ok);
  if (!ok) return TW_E_FAIL;
  // The last face around b1 that carries the sheet-metal attribute, other than f, is taken as the
  // second face. It stays 0 when there is none, and is passed on so.
  int f2 = 0;
  for (int g : around)
    if (g != f && TWSMHasSMFaceAttribute(g, nullptr)) f2 = g;
  int layer = 0;
  if (int status = TWSMGetSMLayer(f, &layer); status < 0) return status;
  // The tmat is read from f when f is on layer 1, otherwise from the first face of the other
  // layer. The layer passed on below is that of f in both cases.
  if (layer == 1) {
    if (int status = TWSMGetSMTmat(f, &tmat); status < 0) return status;
  } else {
    TAG_LIST others;
    if (!TWSMGetOtherLayerFaces(f, &others).Success() || others.count() == 0) return TW_E_FAIL;
    if (int status = TWSMGetSMTmat(others[0], &tmat); status < 0) return status;
  }
  return TWSMPlaceSMBendAttributesOnBendPair(f, f2, b1, b0, nf, &tmat, angle, layer, 0);
}

// The bend and reliefs that join the flange body to the part at the connect edge: 1, or 0.
int TWSMCreateBendReliefCornerReliefAndBendGeometry(const KrMSecondaryLoftedFlangeRequest &q, int *part, int flange,
                                                    int connectEdge) {
  const double T = q.flange.thickness, R = q.flange.bendRadius;
  const int fid = q.flange.featureId;
  TW_BODY_save_to_file(*part, "baseb");
  TW_BODY_save_to_file(flange, "secb");
  const int s1 = TWSMFindSheetMetalFace(connectEdge);
  if (!s1) return 0;
  int thkA = 0, thkB = 0;
  if (TWSMFindThicknessFaces(connectEdge, &thkA, &thkB)) return 0;
  // Either thickness face will do, the first being preferred. That both may be 0 is tested further
  // down, together with s2.
  const int fThk = thkA ? thkA : thkB;
  TAG_LIST startSide, otherSide;
  // Each side marker must be on exactly one face of the flange; with none or several there is no
  // telling which side meets the part.
  if (KrMSMFindAttributeWithThisId(flange, kKrMLoftStartSideFace, &startSide) < 0 ||
      KrMSMFindAttributeWithThisId(flange, kKrMLoftOtherSideFace, &otherSide) < 0 || startSide.count() != 1 ||
      otherSide.count() != 1)
    return 0;
  int fSide = 0, eF = 0;
  if (!KrMFindEdgeCollinearWithEdge(connectEdge, startSide[0], otherSide[0], &fSide, &eF)) return 0;
  const int s2 = TWSMFindSheetMetalFace(eF);
  if (!s2 || !fThk) return 0;
  // The first two normals are those of the sheet faces of part and flange, n3 that of the part's
  // thickness face at the connect edge, and n4 that of the flange's side face that meets it.
  TWVector3 n1, n2, n3, n4;
  if (!OutwardNormal(s1, &n1) || !OutwardNormal(s2, &n2) || !OutwardNormal(fThk, &n3) || !OutwardNormal(fSide, &n4))
    return 0;
  int featureType = kKrMLoftedFlangeFeatureType;
  const int version = TWGetBooleanVersionForFeature(&featureType, &q.computeVersion, q.flange.monikerOwner);
  // Only normals that point the same way count as a continued sheet. Opposite ones give a dot
  // product of -1 and go on to the bend.
  if (std::fabs(TWDot(n2, n1) - 1) < tw::kParallelTolerance) {
    // The flange continues the part's sheet: no bend, no relief.
    int tool = flange;
    return TW_BODY_boolean(&tool, part, QZ_boolean_unite_c, nullptr, version, nullptr) == 0 ? 1 : 0;
  }
  // The bend's reliefs are lengths: none at 0, or slivers at 1e-6, where the bend meets the part
  // left a part that could not be laid flat.
  if (!(q.reliefValue1 > tw::kSmallestSize && q.reliefValue2 > tw::kSmallestSize)) return 0;
  // The angle is 0 when the flange runs straight on from the part. With n3 along x and a flange
  // rising along z, n4 points down, -n4 is square to n3, and the angle is 90 degrees.
  const double angle = TWSafeAcos(TWDot(n3, -n4));
  // True when the flange turns to the side that s1 faces, which puts s1 on the inside of the bend.
  // At 90 degrees the tangent is 1, so with T = 2 and R = 3 the setback is 3 on the inside and 5
  // on the outside.
  const bool shortSetback = TWDot(n1, -n4) > 0;
  const double setback = std::tan(angle / 2) * (shortSetback ? R : T + R);
  // Part side.
  bool positive = false;
  if (!FinOnFace(connectEdge, s1, &positive)) return 0;
  TWPoint3 start, end;
  if (!EdgeEndPoints(connectEdge, &start, &end)) return 0;
  // A and B follow the fin on s1 and not the edge, so their order does not depend on how the
  // kernel directs the edge.
  TWPoint3 A = positive ? end : start, B = positive ? start : end;
  TWPoint3 s, t;
  if (!EdgeEndPoints(eF, &s, &t)) return 0;
  // Orders the flange edge so that s - t runs with B - A, whichever way its ends came: with A at 0
  // and B at 10, s is the end with the larger coordinate.
  if (TWDot(TWUnitVector(s - t), TWUnitVector(B - A)) < 0) std::swap(s, t);
  int flag1 = 0, flag2 = 0;
  (void)TWSMClassifyProjectionsOnSegment(A, B, s, t, &flag1, &flag2);  // always 1
  // The bend line lies the setback back inside the part (against its end face's outward normal):
  // set off outward, the relief and the bend missed both bodies.
  TWPoint3 P = s - setback * n3, Q = t - setback * n3;
  TAG_LIST partReliefs;
  // Only a negative status is a failure. An empty list means that no relief was needed here, and
  // is dealt with below.
  if (TWSMCreateBendRelief(ReliefRequest(q, *part, fThk, s1, &P, &Q, &flag1, &flag2, kReliefSidePart, angle),
                           &partReliefs) < 0)
    return 0;
  TAG_LIST endCaps;
  // The caps are built now, from the part before its relief is cut, but are kept aside and
  // subtracted only after the bend geometry exists.
  if (IsEndCapCode(q.featureCode)) {
    const double p[3] = {P.x, P.y, P.z}, qq[3] = {Q.x, Q.y, Q.z};
    if (TWSMCreateEndCapsOnPlanarFace(*part, s1, fThk, p, qq, T, fid, q.featureCode, &endCaps, q.flange.namingOwner,
                                      0) < 0)
      return 0;
  }
  // Only the first relief body is cut. When there is none, the thickness face and the connect edge
  // are marked here as they stand.
  if (partReliefs.count() > 0) {
    int relief = partReliefs[0];
    TW_BODY_save_to_file(relief, "BndRelif");
    if (relief && TW_BODY_boolean(&relief, part, QZ_boolean_subtract_c, nullptr, version, nullptr)) return 0;
  } else if (KrMSMPutAttribute(fThk, kTWSMFlangeReferenceMarker) || KrMSMPutAttribute(connectEdge, kTWSMBaseEdgeMarker)) {
    return 0;
  }
  TW_BODY_save_to_file(*part, "baseb");
  // Flange side.
  if (!FinOnFace(eF, s2, &positive)) return 0;
  TWPoint3 fs, fe;
  if (!EdgeEndPoints(eF, &fs, &fe)) return 0;
  // The ends are taken in the opposite sense to A and B: a fin that runs with its edge puts the
  // start first here.
  const TWPoint3 A2 = positive ? fs : fe, B2 = positive ? fe : fs;
  int flag3 = 0, flag4 = 0;
  (void)TWSMClassifyProjectionsOnSegment(A2, B2, A2, B2, &flag3, &flag4);  // always 1
  TWPoint3 P2 = A2 - setback * n4, Q2 = B2 - setback * n4;  // likewise inside the flange
  TAG_LIST flangeReliefs;
  if (TWSMCreateBendRelief(ReliefRequest(q, flange, fSide, s2, &P2, &Q2, &flag3, &flag4, kReliefSideFlange, angle),
                           &flangeReliefs) < 0)
    return 0;
  if (flangeReliefs.count() > 0) {
    int relief = flangeReliefs[0];
    TW_BODY_save_to_file(relief, "BndRelif");
    // The boolean works on a copy of the tag, so flange still names the body for the marker search
    // that follows and for the bend.
    int target = flange;
    if (relief && TW_BODY_boolean(&relief, &target, QZ_boolean_subtract_c, nullptr, version, nullptr)) return 0;
    // After the cut exactly one face must carry the reference marker. It is changed to the
    // fallback marker, the one put on the side face when nothing is cut, so either way leaves the
    // flange marked alike.
    TAG_LIST marked;
    if (KrMSMFindAttributeWithThisId(flange, kTWSMFlangeReferenceMarker, &marked) < 0 || marked.count() != 1) return 0;
    if (KrMSMRemoveAttribute(marked[0]) || KrMSMPutAttribute(marked[0], kTWSMFlangeReferenceFallbackMarker)) return 0;
  } else if (KrMSMPutAttribute(fSide, kTWSMFlangeReferenceFallbackMarker) ||
             KrMSMPutAttribute(connectEdge, kTWSMBaseEdgeMarker)) {
    return 0;
  }
  TW_BODY_save_to_file(*part, "baseb");
  // The base marker belongs on the outside of the bend. With the short setback s1 is the inner
  // face, so the face of the other layer takes it instead; the attributes placed at the end look
  // for this marker.
  int bendStart = s1;
  if (shortSetback) {
    TAG_LIST others;
    if (!TWSMGetOtherLayerFaces(s1, &others).Success() || others.count() == 0) return 0;
    bendStart = others[0];
  }
  if (!ReplaceMarker(bendStart, kTWSMBendBaseFaceMarker)) return 0;
  int bend = 0;
  {
    // The arguments hold pointers, so the points are copied into this block and A, B, P and Q stay
    // as they were computed.
    TWPoint3 a = A, b = B, p = P, qq = Q;
    TWSMFlangeBendGeometryArgs args{};
    args.partBody = *part;
    args.flangeBody = flange;
    args.bendAngle = angle;
    args.radius = R;
    args.neutralFactor = q.flange.neutralFactor;
    args.thickness = T;
    args.extentStart = &a;
    args.extentEnd = &b;
    args.bendLineStart = &p;
    args.bendLineEnd = &qq;
    args.featureType = kKrMLoftedFlangeFeatureType;
    args.computeVersion = q.computeVersion;
    args.namingContext = q.flange.namingOwner;
    args.bendBody = &bend;
    PartOutcome outcome;
    TWSMCreateFlangeBendGeometry(&outcome, args);
    // A reported success without a body is refused as well, since the unions below need the bend.
    if (!outcome.Success() || !bend) return 0;
  }
  TW_BODY_save_to_file(bend, "bendgeom");
  // The caps are subtracted while the part is still separate, so they cannot cut into the bend or
  // the flange.
  for (int i = 0; i < endCaps.count(); ++i) {
    int cap = endCaps[i];
    if (TW_BODY_boolean(&cap, part, QZ_boolean_subtract_c, nullptr, version, nullptr)) return 0;
  }
  TW_BODY_save_to_file(*part, "CRelievedBody");
  int target = flange;
  // The bend joins the flange first, and the joined body then joins the part, so target must hold
  // both before the second union.
  if (TW_BODY_boolean(&bend, &target, QZ_boolean_unite_c, nullptr, version, nullptr)) return 0;
  TW_BODY_save_to_file(target, "secwithbend");
  if (TW_BODY_boolean(&target, part, QZ_boolean_unite_c, nullptr, version, nullptr)) return 0;
  // This waits for the last union because the marked faces are looked up on *part.
  if (KrMPlaceSMBendAttributesOnContourFlange(*part, {q.neutralFactorKind, T, angle, q.flange.neutralFactor, 0, 0}) < 0)
    return 0;
  TW_BODY_save_to_file(*part, "finalb");
  return 1;
}

int KrMCreateSecondaryLoftedFlange(KrMSecondaryLoftedFlangeRequest &q) {
  if (!q.part || !*q.part) {
    TWPrintMessage("Invalid input\n");
    return TW_E_INVALIDARG;
  }
  // The flange is of the part's sheet: one of another thickness round-tripped to another volume.
  if (!TWSMTakePartThickness(*q.part, &q.flange.thickness)) return TW_E_INVALIDARG;
  // The loft works on a copy: the base body and the pointers to locals set below do not reach the
  // caller's request.
  KrMLoftedFlangeRequest r = q.flange;
  r.baseBody = *q.part;
  // A bend option of 0 asks for a plain union; any other value sends the flange through the bend
  // and its reliefs.
  r.standAlone = q.bendOption == 0 ? 1 : 0;
  int flange = 0, connectEdge = 0;
  r.result = &flange;
  r.connectEdge = &connectEdge;
  const int status = KrMCreateLoftedFlange(r);
  // The material side is the one value handed back from the copy, and that happens before the
  // status is tested, so the caller gets it on failure too.
  q.flange.materialSide = r.materialSide;
  if (status < 0 || !flange) {
    TWPrintMessage("Failed in KrMCreateLoftedFlange\n");
    return TW_E_FAIL;
  }
  if (r.standAlone) {
    int featureType = kKrMLoftedFlangeFeatureType;
    const int version = TWGetBooleanVersionForFeature(&featureType, &q.computeVersion, q.flange.monikerOwner);
    if (TW_BODY_boolean(&flange, q.part, QZ_boolean_unite_c, nullptr, version, nullptr)) {
      TWPrintMessage("TW_BODY_boolean\n");
      return TW_E_FAIL;
    }
  } else if (!TWSMCreateBendReliefCornerReliefAndBendGeometry(q, q.part, flange, connectEdge)) {
    TWPrintMessage("TWSMCreateBendReliefCornerReliefAndBendGeometry\n");
    return TW_E_FAIL;
  }
  TW_BODY_save_to_file(*q.part, "lfl");
  // The loft's own status is returned, so a positive code from it reaches the caller and success
  // has to be tested as not negative.
  return status;
}
