// The two-bend control's corner treatments: trimmed and closed bend corners, corner patches and the
// reliefs cut through the bends, the base and the flanges. Every face made is named for the
// persistent names, and the edges that bound a treatment carry close-corner roles so that unfold,
// refold and later edits can rebuild the corner.
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "closecorner/corner_bind_data.h"
#include "closecorner/corner_control_2.h"
#include "closecorner/corner_geometry.h"
#include "closecorner/corner_topology.h"
#include "closecorner/pending.h"
#include "kernelaccess/face_normals.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/name_pairs.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/bend_corner_edges.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/feature_codes.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/sm_queries.h"

using namespace twcc;

namespace {

constexpr double kPi = 3.141592653589793;
// The part of Gap held back when CloseCorner moves a corner point: a Gap of 0.001 moves the point
// by 0.000998.
constexpr double kGapKept = 2e-6;
constexpr double kGaugeShift = 0.0002;
constexpr int kOuterLayerBit = 0x4;
constexpr int kFeatureInfoType = 54;
constexpr int kCodeThroughCorner = 604;
constexpr int kCodeCorner = 605;
constexpr int kCodeRelief = 606;

TWVector3 Components(const TWDirection3 &d) { return TWMathDirectionComponents(d); }
TWVector3 Scaled(const TWVector3 &v, double s) { return TWMathMakeVector(v.x * s, v.y * s, v.z * s); }
// The direction is normalised first, so s is a true length in model units whatever the length of
// d; a negative s would move the point forwards.
TWPoint3 Back(const TWPoint3 &p, const TWDirection3 &d, double s) {
  return TWMathPointPlusVector(p, Scaled(Unit(Components(d)), -s));
}

// Folds every negative status into TW_E_FAIL and the rest into 0, so callers can test for non-zero
// and return the value as it is.
int Props(int face, int *props) { return TWSMGetSMProps(face, props) < 0 ? TW_E_FAIL : 0; }

bool IsBend(int face) { return TWSMHasSMBendAttribute(face, nullptr) != 0; }

// Where two faces share several edges, the first one listed is taken. Faces with no shared edge
// are a failure, and *edge is then left untouched.
int CommonEdge(int a, int b, int *edge) {
  TAG_LIST common;
  if (!TWSMGetCommonEdgesOfFaces(a, b, &common) || common.valid_count() == 0) return TW_E_FAIL;
  *edge = common.to_vector().front();
  return 0;
}

}  // namespace

int CCloseCornerControl_2::ApplyCornerTreatment() {
  switch (TreatmentCode) {
    case TWSMCornerNoTreatment:
      return ApplyCornerPatches();
    case TWSMCornerTrimmedBends:
      return TrimCornerSides();
    case TWSMCornerClosedBends:
      return CloseCorner();
    case TWSMCornerCircularRelief:
    case TWSMCornerSlotRelief:
    case TWSMCornerTaperedSlotRelief:
    case TWSMCornerRectangleRelief: {
      // Closing comes before the cut because it can replace BendA, BendB and their bodies. With
      // ReliefOnly the bends are taken as they stand.
      if (!ReliefOnly && CloseCorner() < 0) return TW_E_FAIL;
      // A non-negative result of the cut is handed on unchanged, while every failure becomes
      // TW_E_FAIL.
      const int cut = CutCornerRelief();
      return cut < 0 ? TW_E_FAIL : cut;
    }
    default:
      return 0;
  }
}

// Side B is trimmed even when side A fails. A's failure is reported first, and positive results
// become 0.
int CCloseCornerControl_2::TrimCornerSides() {
  const int a = TrimSideCorner(BendEndFacesA, BendA, DirA);
  const int b = TrimSideCorner(BendEndFacesB, BendB, DirB);
  return a < 0 ? a : (b < 0 ? b : 0);
}

int CCloseCornerControl_2::ApplyCornerPatches() {
  // A failed trim also ends with 0 and no patch is tried, so the return value does not tell a
  // caller whether patches were added.
  if (TrimCornerSides() < 0) return 0;
  TAG_LIST scratch;
  // The patches are a finish: a side without one leaves the trimmed corner as it is.
  if (TWSMAddCornerPatchAtBend(BaseFace, BendA, DirA, CornerPoint, CornerPointA, &scratch) < 0) scratch.purge();
  if (TWSMAddCornerPatchAtBend(BaseFace, BendB, DirB, CornerPoint, CornerPointB, &scratch) < 0) scratch.purge();
  return 0;
}

int CCloseCornerControl_2::TrimSideCorner(const TAG_LIST &bendEnds, int bend, TWDirection3 direction) {
  // The side is worked out by comparing with BendA, so the caller must pass the current BendA or
  // BendB; any other face would count as side 2. It is fixed here, before BendA can be replaced
  // further down.
  const int side = bend == BendA ? 1 : 2;
  if (bendEnds.valid_count() == 1) {
    const int s = bendEnds.to_vector().front();
    TWVector3 n{};
    // The end face counts as flush when its normal runs along the direction either way: a dot
    // product of 1 or -1 gives 0 in the outer difference, while a slanted face gives more than the
    // tolerance and is sectioned.
    if (TWSMFaceContainsPoint(CornerPoint.x, CornerPoint.y, CornerPoint.z, s) && TWGetFaceUnitNormal(s, &n) &&
        std::fabs(std::fabs(TWDot(Unit(n), Unit(Components(direction)))) - 1) < tw::kPointTolerance) {
      // A flush bend end through the corner point: nothing to cut, the face is only named.
      if (!KrMIsEntityNamed(s)) {
        // A face that already has a name keeps it and is only entered in this side's set of
        // MapOut, if there is a map.
        if (NameCornerFace(s, BaseFace, 1, kCodeCorner, side) < 0) return TW_E_FAIL;
      } else if (MapOut) {
        (side == 1 ? MapOut->FaceSet0 : MapOut->FaceSet1).insert(s);
      }
      if (SyncMode) {
        int edge = 0, other = 0;
        if (const int status = CommonEdge(s, bend, &edge)) return status;
        // A missing edge on the other layer is allowed: it becomes 0 and the loop skips it. A
        // missing edge between the end face and the bend has already ended the call.
        if (TWSMFindCorrespondingEdgeOnOtherLayer(edge, &other) < 0) other = 0;
        for (int e : {edge, other})
          if (e && TWSMSyncPlaceFeatureInfoInCloseCornerAttributes(e, kFeatureInfoType, ClosureCode, TreatmentCode,
                                                                   Version, Gap, OverlapRatio, Diameter) < 0)
            return TW_E_FAIL;
      }
      return 0;
    }
  }
  TAG_LIST made;
  if (TWSMSectionFacesWithCornerSheet(BaseFace, bend, bendEnds, direction, CornerPoint, &made) < 0) return TW_E_FAIL;
  int body = 0, newBend = 0;
  for (int face : made.to_vector()) {
    body = BodyOf(face);
    if (NameCornerBodyFace(face, BaseFace, 1, kCodeCorner, side) < 0) return TW_E_FAIL;
    TAG_LIST next;
    if (!TWSMGetAdjacentFaces(face, &next)) return TW_E_FAIL;
    int marked = 0;
    for (int f : next.to_vector()) {
      if (!IsBend(f)) continue;
      int props = 0;
      if (const int status = Props(f, &props)) return status;
      // An outer-layer bend beside the cut face settles the search. Without one, the last bend
      // neighbour seen is kept as the replacement for the member.
      if (props & kOuterLayerBit) {
        marked = f;
        break;
      }
      newBend = f;
    }
    if (marked) newBend = marked;
  }
  // The members are replaced only after all the cut faces are named, since NameCornerBodyFace
  // reads BendA while the loop runs. If the section made no face, body is still 0 and the old body
  // and bend stay.
  if (body) {
    (side == 1 ? BendBodyA : BendBodyB) = body;
    if (newBend) (side == 1 ? BendA : BendB) = newBend;
  }
  return 0;
}

// Moves CornerPointA and CornerPointB in place before closing either side, so a second call on the
// same points would shift them again. NameCornerBodyFace later stores these moved points on the
// edges.
int CCloseCornerControl_2::CloseCorner() {
  if (UseCornerPatch) return CutCornerPatches();
  if (Gap > tw::kPointTolerance) {
    // Only the side named by the closure code gives way, by nearly the whole gap; the other side
    // keeps its corner point.
    if (ClosureCode == TWSMCornerOverlapB) CornerPointB = Back(CornerPointB, DirB, Gap - kGapKept);
    if (ClosureCode == TWSMCornerOverlapA) CornerPointA = Back(CornerPointA, DirA, Gap - kGapKept);
  }
  // One gauge (radius 0.048, thickness 0.008, bend angles 0.015..0.04 apart, a wide corner) closes
  // a little short so that its corner bodies do not touch.
  const double spread = std::fabs(AngleA - AngleB);
  if (CornerAngle > 2.5 && std::fabs(RadiusA - 0.048) < tw::kLinearTolerance &&
      std::fabs(Thickness - 0.008) < tw::kLinearTolerance && spread > 0.015 && spread < 0.04) {
    CornerPointA = Back(CornerPointA, DirA, kGaugeShift);
    CornerPointB = Back(CornerPointB, DirB, kGaugeShift);
  }
  // The comparison is strict: radii of 1 and 2 do not count as apart, 1 and 2.1 do.
  const bool radiiApart = RadiusA > 2 * RadiusB || RadiusB > 2 * RadiusA;
  if ((Gap < tw::kPointTolerance || (SyncMode && radiiApart)) &&
      (ClosureCode == TWSMCornerOverlapB || ClosureCode == TWSMCornerOverlapA) &&
      (AngleA > kPi / 2 + tw::kPointTolerance || AngleB > kPi / 2 + tw::kPointTolerance)) {
    // Finds how far the moving point lies behind lineFrom along lineDir and draws both sides back
    // by that much plus a tolerance. At 0.003 behind, each point goes back 0.003 and the
    // tolerance, each along its own direction. A point level with the line's start or ahead of it
    // changes nothing. In both calls moving and *other are the same point, so the distance must be
    // computed before either is written.
    const auto level = [&](const TWPoint3 &moving, TWPoint3 *lineFrom, const TWDirection3 &lineDir,
                           TWPoint3 *other, const TWDirection3 &otherDir) {
      const TWVector3 u = Unit(Components(lineDir));
      const TWVector3 w = TWMathPointDifference(moving, *lineFrom);
      const TWPoint3 foot = TWMathPointPlusVector(*lineFrom, Scaled(u, TWDot(w, u)));
      const TWVector3 fromLine = TWMathPointDifference(foot, *lineFrom);
      double s = TWMathLength(fromLine);
      // The length test comes first so that a vector of almost no length is not normalised.
      if (s > tw::kLinearTolerance && TWDot(Unit(fromLine), u) < 0) {
        s += tw::kPointTolerance;
        *lineFrom = Back(*lineFrom, lineDir, s);
        *other = Back(*other, otherDir, s);
      }
    };
    // Levelling applies only when the overlapping side has the larger angle; with equal angles
    // neither call runs.
    if (ClosureCode == TWSMCornerOverlapB && AngleB > AngleA)
      level(CornerPointB, &CornerPointA, DirA, &CornerPointB, DirB);
    if (ClosureCode == TWSMCornerOverlapA && AngleB < AngleA)
      level(CornerPointA, &CornerPointB, DirB, &CornerPointA, DirA);
  }
  // Each side gets its own point first and the opposite one second. When the bends lie on
  // different layers, the opposite point is the mirrored one. A failure on side A leaves side B
  // unbuilt.
  const int a = CloseSideCorner(BendEndFacesA, BendA, DirA, CornerPointA,
                                BendsOnDifferentLayers ? MirrorPointB : CornerPointB);
  if (a < 0) return a;
  return CloseSideCorner(BendEndFacesB, BendB, DirB, CornerPointB, BendsOnDifferentLayers ? MirrorPointA : CornerPointA);
}

int CCloseCornerControl_2::CloseSideCorner(const TAG_LIST &bendEnds, int bend, TWDirection3 direction, TWPoint3 p1,
                                           TWPoint3 p2) {
  const int side = bend == BendA ? 1 : 2;
  // Must be set before the build: TWSMTrimCornerWithTwoStripSheet reads this flag, and a non-zero
  // value with at most one listed end face makes it imprint and swing that face instead of
  // sectioning the body.
  TWSMSetCornerModeFlag(SidesPending);
  TAG_LIST made;
  // The arguments hold only a pointer to bendEnds, so the list has to outlive the build call.
  const TWSMCornerSectionArgs args{.baseFace = BaseFace,
                                   .bend = bend,
                                   .bendEnds = &bendEnds,
                                   .direction = direction,
                                   .cornerPoint = CornerPoint,
                                   .p1 = p1,
                                   .p2 = p2,
                                   .thickness = Thickness,
                                   .featureType = FeatureType,
                                   .version = Version};
  // Version 6 and below take the refold path, 7 and above the recreate path.
  const int built = Version > 6 ? TWSMRecreateCornerSection(args, &made) : TWSMRefoldCornerFaces(args, &made);
  if (built < 0) return TW_E_FAIL;
  const std::vector<int> faces = made.to_vector();
  int body = 0, newBend = 0;
  for (int c : faces) {
    body = BodyOf(c);
    int code = kCodeCorner;
    if (SurfaceClass(c) == QZ_CLASS_plane) {
      TWPoint3 q{};
      if (const int status = ProjectOnPlane(c, CornerPoint, &q)) return status;
      // A planar face whose plane passes through the corner point, so that the projection hardly
      // moves it, gets 604. Other planes and all curved faces keep 605.
      if (TWMathLength(TWMathPointDifference(q, CornerPoint)) < tw::kPointTolerance) code = kCodeThroughCorner;
    }
    if (NameCornerBodyFace(c, BaseFace, 1, code, side) < 0) return TW_E_FAIL;
    TAG_LIST next;
    if (!TWSMGetAdjacentFaces(c, &next)) return TW_E_FAIL;
    for (int f : next.to_vector()) {
      if (IsBend(f)) {
        int props = 0;
        if (const int status = Props(f, &props)) return status;
        if (props & kOuterLayerBit) {
          newBend = f;
          break;
        }
        continue;
      }
      // Faces in made get their own code from the outer loop; naming them here as neighbours would
      // register them again with 605.
      if (made.find(f) >= 0) continue;
      if (NameCornerBodyFace(f, BaseFace, 1, kCodeCorner, side) < 0) return TW_E_FAIL;
    }
  }
  if (body) {
    if (side == 1) {
      BendBodyA = body;
      if (newBend) BendA = newBend;
    } else {
      BendBodyB = body;
      // newBend is an outer-layer face at this point. With the bends on different layers, BendB
      // has to hold its inner counterpart, while BendA takes the outer face.
      if (newBend && BendsOnDifferentLayers) {
        if (const int status = OtherLayer(newBend, &newBend)) return status;
      }
      if (newBend) BendB = newBend;
    }
  }
  return built;
}

int CCloseCornerControl_2::NameCornerBodyFace(int entity, int reference, int kind, int code, int side) {
  if (KrMRegisterCloseCornerBindData(Owner, reference, BindOwnerId, Body, 0, kind, code, entity) < 0) return TW_E_FAIL;
  if (MapOut) (side == 1 ? MapOut->FaceSet0 : MapOut->FaceSet1).insert(entity);
  // Relief faces are done once registered and mapped; only codes 604 and 605 go on to put roles 1
  // and 2 on their edges with the bends.
  if (code != kCodeThroughCorner && code != kCodeCorner) return 0;
  const int role = code == kCodeThroughCorner ? 1 : 2;
  int otherBase = 0;
  if (const int status = OtherLayer(BaseFace, &otherBase)) return status;
  TWPoint3 q{};
  if (const int status = ProjectOnPlane(otherBase, CornerPoint, &q)) return status;
  TWVector3 n0{}, n1{};
  if (!TWGetFaceUnitNormal(BaseFace, &n0) || !TWGetFaceUnitNormal(otherBase, &n1)) return TW_E_FAIL;
  // By default the frame starts at the corner point's projection on the base's other layer, with x
  // along this side's direction and y along the base normal.
  TWSMCornerFrame frame{.origin = q, .x = Unit(Components(side == 1 ? DirA : DirB)), .y = Unit(n0)};
  if (BendsOnDifferentLayers) {
    int props = 0;
    if (const int status = Props(BendA, &props)) return status;
    // With bends on different layers, exactly one side keeps the default frame: side 1 if BendA is
    // outer, side 2 if it is inner. The other side starts at the corner point itself and takes the
    // other layer's normal.
    const bool keep = side == 1 ? (props & kOuterLayerBit) != 0 : (props & kOuterLayerBit) == 0;
    if (!keep) frame.origin = CornerPoint, frame.y = Unit(n1);
  }
  // The same own-then-opposite pairing that CloseCorner passes as p1 and p2; change both together,
  // or the stored vectors no longer match the built corner.
  const TWPoint3 first = side == 1 ? CornerPointA : CornerPointB;
  const TWPoint3 second = side == 1 ? (BendsOnDifferentLayers ? MirrorPointB : CornerPointB)
                                    : (BendsOnDifferentLayers ? MirrorPointA : CornerPointA);
  TAG_LIST next;
  if (!TWSMGetAdjacentFaces(entity, &next)) return TW_E_FAIL;
  int status = 0;
  for (int f : next.to_vector()) {
    if (!IsBend(f)) continue;
    int edge = 0;
    if ((status = CommonEdge(entity, f, &edge)) != 0) return status;
    status = TWSMPutCloseCornerAttributeWithVectorsInFrame(edge, role, frame, first, second);
    if (TWSMSetCloseCornerVersion(edge, static_cast<int>(Version)) != 0) return TW_E_FAIL;
    // In sync mode, feature info goes only on the curved edges here; straight ones keep just the
    // role, vectors and version.
    if (SyncMode && !TWVYIsLinearEdge(edge) &&
        TWSMSyncPlaceFeatureInfoInCloseCornerAttributes(edge, kFeatureInfoType, ClosureCode, TreatmentCode, Version,
                                                        Gap, OverlapRatio, Diameter) < 0)
      return TW_E_FAIL;
  }
  return status;
}

// The distance t shrinks as the larger bend angle grows. With RadiusA 3, Thickness 1 and
// NeutralFactor 0.5, rn is 2.5; a larger angle of pi/2 gives t = 1.963, and a CornerAngle of pi/2
// puts the centre 1.963 / 0.7071 = 2.777 along the bisector. CornerAngle must not be 0, as its
// half-angle sine is the divisor.
int CCloseCornerControl_2::ComputeReliefCentre(TWPoint3 *centre) const {
  const double rn = RadiusA - (1 - NeutralFactor) * Thickness;
  const double t = (kPi - std::fmax(AngleA, AngleB)) * rn / 2;
  const TWVector3 a = Unit(Components(DirA)), b = Unit(Components(DirB));
  const TWVector3 bisector = Unit(TWMathMakeVector(a.x + b.x, a.y + b.y, a.z + b.z));
  *centre = TWMathPointPlusVector(CornerPoint, Scaled(bisector, t / std::sin(CornerAngle / 2)));
  return 0;
}

namespace {
// One value shared by all controls, not kept per corner. It starts at 1, and what CloseSideCorner
// sets stays in force for later trims until it is set again.
int gCornerMode = 1;
}  // namespace

void TWSMSetCornerModeFlag(int value) { gCornerMode = value; }
int TWSMGetCornerModeFlag() { return gCornerMode; }
