// The two-bend control's corner reliefs: one profile (circle, slot, tapered slot or tilted
// rectangle) about the relief centre, cut through both bend pieces wrapped onto their bends,
// through the base straight across the sheet and through both flanges at the developed length of
// their bends. The edges of the cut carry the close-corner role of the profile (19 on the base)
// so that unfold and refold can cut it again. And the older circular relief, whose bend tools are
// the corner bodies wrapped round the bends and whose base cut is a plain cylinder.
#include <qz/qz.h>

#include <cmath>
#include <utility>

#include "base/common.h"
#include "base/query_topology.h"
#include "closecorner/corner_control_2.h"
#include "closecorner/corner_geometry.h"
#include "closecorner/corner_profiles.h"
#include "closecorner/corner_toolbox.h"
#include "closecorner/corner_topology.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/bend_corner_edges.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/feature_codes.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/map_curves.h"

using namespace twcc;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kToolReach = 5.0;
// A tenth of the point tolerance: the tool reaches past both layers without its faces lying on them.
constexpr double kHair = 0.1 * tw::kPointTolerance;
constexpr int kCodeRelief = 606;
constexpr int kFeatureInfoType = 54;
constexpr int kCornerCurveKind = 3;

TWVector3 Scaled(const TWVector3 &v, double s) { return TWMathMakeVector(v.x * s, v.y * s, v.z * s); }
TWVector3 Components(const TWDirection3 &d) { return TWMathDirectionComponents(d); }
TWDirection3 Direction(const TWVector3 &v) { return TWMathMakeDirection(v.x, v.y, v.z); }

int CommonEdge(int a, int b, int *edge) { return TWSMFindCommonEdgeOfFaces(a, b, edge) == 0 ? 0 : TW_E_FAIL; }

// The profile a relief treatment cuts (the circle for the circular relief and any other code); the
// profile type is also the close-corner role of the edges the cut leaves.
TWSMCornerProfileType ReliefProfileOf(int treatment) {
  switch (treatment) {
    case TWSMCornerSlotRelief:
      return TWSMCornerProfileSlot;
    case TWSMCornerTaperedSlotRelief:
      return TWSMCornerProfileTaperedSlot;
    case TWSMCornerRectangleRelief:
      return TWSMCornerProfileRectangle;
    default:
      return TWSMCornerProfileCircle;
  }
}

// The profile type of the treatment and its two extra sizes.
struct ReliefShape {
  unsigned type = 0;
  double a = 0, b = 0;
};

}  // namespace

int CCloseCornerControl_2::CutCornerRelief() {
  TWPoint3 c{};
  (void)ComputeReliefCentre(&c);  // always 0
  const TWVector3 u = Unit(TWMathPointDifference(c, CornerPoint));
  if (ReliefAtCornerVertex) c = CornerPoint;
  c = TWMathPointPlusVector(c, Scaled(u, -ReliefOffset));
  TWVector3 n{};
  if (!TWGetFaceUnitNormal(BaseFace, &n)) return TW_E_FAIL;
  ReliefShape shape;
  switch (TreatmentCode) {
    case TWSMCornerCircularRelief:
      shape.type = TWSMCornerProfileCircle;
      break;
    case TWSMCornerSlotRelief:
      shape.type = TWSMCornerProfileSlot;
      break;
    case TWSMCornerTaperedSlotRelief:
      shape = {TWSMCornerProfileTaperedSlot, SlotAngle1, SlotAngle2};
      break;
    case TWSMCornerRectangleRelief:
      shape = {TWSMCornerProfileRectangle, RectangleSide1, RectangleSide2};
      break;
    default: return 0;
  }
  int wire = 0;
  if (const int status = TWSMMakeCornerTreatmentProfile(shape.type, c, u, n, Diameter / 2, shape.a, shape.b, &wire);
      status < 0)
    return status;
  if (!wire) return 0;
  CTWScratchEntity profile(wire);  // only its copies are cut
  int status = CutReliefThroughBends(wire, c, Direction(u));
  if (status < 0) return status;
  if ((status = CutReliefThroughBase(wire)) < 0) return status;
  return CutReliefThroughFlanges(wire);
}

int CCloseCornerControl_2::CutReliefThroughBends(int wire, TWPoint3 centre, TWDirection3 u) {
  TWVector3 n{};
  if (!TWGetFaceUnitNormal(BaseFace, &n)) return TW_E_FAIL;
  const unsigned role = ReliefProfileOf(TreatmentCode);
  double a = role == TWSMCornerProfileTaperedSlot ? SlotAngle1
             : role == TWSMCornerProfileRectangle ? RectangleSide1
                                                  : 0;
  double b = role == TWSMCornerProfileTaperedSlot ? SlotAngle2
             : role == TWSMCornerProfileRectangle ? RectangleSide2
                                                  : 0;
  int status = 0;
  for (int side : {1, 2}) {
    int bend = side == 1 ? BendA : BendB;
    int &piece = side == 1 ? BendBodyA : BendBodyB;
    const TWVector3 v = Unit(Components(side == 1 ? DirA : DirB));
    TWPoint3 p = CornerPoint;
    if (side == 2 && BendsOnDifferentLayers) {
      int other = 0;
      if (const int s = OtherLayer(BaseFace, &other)) return s;
      if (!TWGetFaceUnitNormal(other, &n)) return TW_E_FAIL;
      if (const int s = ProjectOnPlane(other, CornerPoint, &p)) return s;
      if (const int s = OtherLayer(BendB, &bend)) return s;
      std::swap(a, b);
    }
    int edge = 0;
    for (int e : Related(bend, TWEdgeClass).to_vector())
      if (TWVYIsLinearEdge(e) && TWSMEdgeContainsPoint(p.x, p.y, p.z, e)) {
        edge = e;
        break;
      }
    if (!edge) continue;
    CTWScratchEntity copy;
    if (QZ_ENTITY_copy(wire, copy.Out())) return TW_E_FAIL;
    int tool = 0;
    const TWSMBendToolArgs args{.extrusion = n,
                                .axis = v,
                                .edge = edge,
                                .bend = bend,
                                .a = p,
                                .b = TWMathPointPlusVector(p, Scaled(Unit(n), kToolReach)),
                                .wire = static_cast<int>(copy.Get()),
                                .thickness = Thickness,
                                .featureType = FeatureType,
                                .version = Version};
    if ((status = TWSMMakeBendReliefToolFromProfile(args, &tool)) < 0) return status;
    if (!tool) continue;
    CTWScratchBody owned(tool);
    // The push carries the tool on past the bend's end; a wrapped tool whose far face the kernel
    // cannot move still cuts the whole relief within the bend.
    if (TWSMTranslateCornerBodyFaces(tool, Scaled(v, Diameter)) < 0) status = 0;
    const int body = piece ? piece : BodyOf(bend);
    TAG_LIST made;
    if ((status = TWSMCutKeepingPieceNearest(body, tool, edge, bend, &made)) < 0) return status;
    owned.Release();  // consumed by the subtraction
    QZ_range_r_t range{};
    const QZ_VECTOR_t at{{p.x, p.y, p.z}};
    const bool measured = QZ_TOPOL_range_vector(edge, &at, nullptr, &range) == QZ_ERROR_no_errors &&
                          range.result == QZ_range_result_found_c;
    const TWSMCornerFrame frame{.origin = p, .x = v, .y = Unit(n)};
    for (int face : made.to_vector()) {
      if (NameCornerFace(face, bend, 1, kCodeRelief, side) < 0) return TW_E_FAIL;
      int common = 0;
      if (CommonEdge(face, bend, &common) != 0) continue;
      if (TWSMPutCloseCornerAttributeExtendedInFrame(common, static_cast<int>(role), frame, centre, u, Diameter, a,
                                                     b) < 0)
        return TW_E_FAIL;
      // A relief that reaches the corner point is measured at a hair's distance (3e-15): stored,
      // it would read as a treatment set off along the bend, and the refold would cut it twice.
      if (measured && range.distance > tw::kLengthTolerance && TWSMSetCloseCornerDistance(common, range.distance) != 0)
        return TW_E_FAIL;
      if (TWSMSetCloseCornerVersion(common, static_cast<int>(Version)) != 0 ||
          TWSMPutMapCurveAttribute(common, kCornerCurveKind) != 0)
        return TW_E_FAIL;
    }
  }
  return status;
}

int CCloseCornerControl_2::CutReliefThroughBase(int wire) {
  TWVector3 n{};
  if (!TWGetFaceUnitNormal(BaseFace, &n)) return TW_E_FAIL;
  CTWScratchEntity copy;
  if (QZ_ENTITY_copy(wire, copy.Out())) return TW_E_FAIL;
  int tool = 0;
  if (const int status = TWSMExtrudeProfileWire(static_cast<int>(copy.Get()), Scaled(n, -1), -kHair,
                                                Thickness + kHair, &tool);
      status < 0)
    return status;
  TAG_LIST made;
  const int body = BaseBody ? BaseBody : BodyOf(BaseFace);
  if (TWSMBooleanAndCollectToolFaces(body, tool, BaseFace, &made, 1) < 0) {
    TWDeleteScratch(tool);
    return TW_E_FAIL;
  }
  for (int face : made.to_vector()) {
    if (NameCornerFace(face, BaseFace, 1, kCodeRelief, 1) < 0) return TW_E_FAIL;
    int common = 0;
    if (const int status = CommonEdge(face, BaseFace, &common)) return status;
    if (TWSMPutCloseCornerAttribute(common, TWSMCornerRoleClosingEdge) < 0) return TW_E_FAIL;
    if (SyncMode && TWSMSyncPlaceFeatureInfoInCloseCornerAttributes(common, kFeatureInfoType, ClosureCode,
                                                                    TreatmentCode, Version, Gap, OverlapRatio,
                                                                    Diameter) < 0)
      return TW_E_FAIL;
  }
  return 0;
}

int CCloseCornerControl_2::CutReliefThroughFlanges(int wire) {
  TWVector3 n{};
  if (!TWGetFaceUnitNormal(BaseFace, &n)) return TW_E_FAIL;
  const int role = static_cast<int>(ReliefProfileOf(TreatmentCode));
  for (int side : {1, 2}) {
    const int piece = side == 1 ? SideBodyA : SideBodyB;
    const int bend = side == 1 ? BendA : BendB;
    const int flange = side == 1 ? FlangeA : FlangeB;
    const double radius = side == 1 ? RadiusA : RadiusB;
    const double angle = side == 1 ? AngleA : AngleB;
    const TWVector3 v = Components(side == 1 ? DirA : DirB);
    const TWPoint3 point = side == 1 ? CornerPointA : CornerPointB;
    double nf = 0;
    if (!TWSMGetBendNF(bend, &nf)) nf = 0;
    const double developed = (radius - (1 - nf) * Thickness) * (kPi - angle);
    CTWScratchEntity copy;
    if (QZ_ENTITY_copy(wire, copy.Out())) return TW_E_FAIL;
    int tool = 0;
    const TWSMFaceToolArgs args{.face = flange,
                                .p1 = CornerPoint,
                                .p2 = point,
                                .va = n,
                                .vb = v,
                                .offset = developed,
                                .depth = Thickness,
                                .wire = static_cast<int>(copy.Get()),
                                .featureType = FeatureType,
                                .version = Version};
    if (TWSMMakeProfileToolOnFace(args, &tool) < 0) return TW_E_FAIL;
    if (!tool) continue;
    CTWScratchBody owned(tool);
    const int body = piece ? piece : BodyOf(flange);
    TAG_LIST made;
    if (TWSMCutKeepingPieceNearest(body, tool, bend, flange, &made) < 0) return TW_E_FAIL;
    owned.Release();  // consumed by the subtraction
    for (int face : made.to_vector()) {
      if (NameCornerFace(face, flange, 1, kCodeRelief, side) < 0) return TW_E_FAIL;
      int common = 0;
      if (const int status = CommonEdge(face, flange, &common)) return status;
      if (TWSMPutCloseCornerAttribute(common, role) < 0) return TW_E_FAIL;
    }
  }
  return 0;
}

namespace {
constexpr int kOlderReliefFeatureType = 54;
constexpr int kCircleProfile = 3;
}  // namespace

int CCloseCornerControl_2::CutCircularRelief() {
  TWPoint3 c{};
  (void)ComputeReliefCentre(&c);  // always 0
  TWVector3 n{};
  if (!TWGetFaceUnitNormal(BaseFace, &n)) return TW_E_FAIL;
  const TWVector3 u = Unit(TWMathPointDifference(c, CornerPoint));
  const double r = Diameter / 2;
  for (int side : {1, 2}) {
    const int bend = side == 1 ? BendA : BendB;
    const TWVector3 v = Unit(Components(side == 1 ? DirA : DirB));
    int tool = 0;
    const TWSMRefoldCornerBodyArgs args{.face = BaseFace, .bendEdges = bend, .bend = bend, .p = CornerPoint,
                                        .centre = c, .thickness = Thickness, .radius = r,
                                        .featureType = kOlderReliefFeatureType, .version = Version};
    if (const int status = TWSMBuildRefoldCornerBody(args, &tool); status < 0) return status;
    CTWScratchBody owned(tool);
    // A far face the kernel cannot push leaves a tool that still covers the relief on the bend.
    (void)TWSMTranslateCornerBodyFaces(tool, Scaled(v, Diameter));
    const int piece = side == 1 ? BendBodyA : BendBodyB;
    TAG_LIST made;
    if (const int status = TWSMBooleanAndCollectToolFaces(piece ? piece : BodyOf(bend), tool, bend, &made, 1);
        status < 0)
      return status;
    owned.Release();  // consumed by the subtraction
    const TWSMCornerFrame frame{.origin = CornerPoint, .x = v, .y = n};
    for (int face : made.to_vector()) {
      if (NameCornerFace(face, bend, 1, kCodeRelief, side) < 0) return TW_E_FAIL;
      for (int next : Related(face, TWFaceClass).to_vector())
        if (MapOut && next && made.find(next) < 0 && !TWSMHasSMBendAttribute(next, nullptr) && !KrMHasMoniker(next))
          (side == 1 ? MapOut->FaceSet0 : MapOut->FaceSet1).insert(next);
      int common = 0;
      if (CommonEdge(face, bend, &common) != 0) continue;
      if (TWSMPutCloseCornerAttributeExtendedInFrame(common, TWSMCornerRoleCornerEdge, frame, c, Direction(u), Diameter, 0, 0) < 0 ||
          TWSMSetCloseCornerVersion(common, static_cast<int>(Version)) != 0 ||
          TWSMPutMapCurveAttribute(common, kCornerCurveKind) != 0)
        return TW_E_FAIL;
      if (SyncMode && TWSMSyncPlaceFeatureInfoInCloseCornerAttributes(common, kFeatureInfoType, ClosureCode,
                                                                      TreatmentCode, Version, Gap, OverlapRatio,
                                                                      Diameter) < 0)
        return TW_E_FAIL;
    }
  }
  // The base keeps the part of the disc that reaches back over the corner vertex.
  if (TWMathLength(TWMathPointDifference(c, CornerPoint)) < r) {
    const TWVector3 a = Unit(Components(DirA));
    QZ_AXIS2_sf_t basis{{{c.x, c.y, c.z}}, {{-n.x, -n.y, -n.z}}, {{a.x, a.y, a.z}}};
    QZ_tag_t cylinder = 0;
    int err = QZ_BODY_create_solid_cyl(r, Thickness, &basis, &cylinder);
    if (err == QZ_ERROR_not_perpendicular) {
      const TWVector3 across = Unit(TWCross(a, n));
      basis.ref_direction = QZ_VECTOR_t{{across.x, across.y, across.z}};
      err = QZ_BODY_create_solid_cyl(r, Thickness, &basis, &cylinder);
    }
    if (err || !cylinder) return TW_E_FAIL;
    TAG_LIST made;
    if (TWSMBooleanAndCollectToolFaces(BaseBody ? BaseBody : BodyOf(BaseFace), cylinder, BaseFace, &made, 1) < 0) {
      TWDeleteScratch(cylinder);
      return TW_E_FAIL;
    }
    for (int face : made.to_vector()) {
      if (NameCornerFace(face, BaseFace, 1, kCodeRelief, 1) < 0) return TW_E_FAIL;
      int common = 0;
      if (CommonEdge(face, BaseFace, &common) == 0 && TWSMPutCloseCornerAttribute(common, TWSMCornerRoleCornerEdge) < 0)
        return TW_E_FAIL;
    }
  }
  // The flanges are cut by the disc at the developed length of their bends, as the newer relief.
  int wire = 0;
  if (const int status = TWSMMakeCornerTreatmentProfile(kCircleProfile, c, u, n, r, 0, 0, &wire); status < 0)
    return status;
  if (!wire) return 0;
  CTWScratchEntity profile(wire);  // only its copies are cut
  return CutReliefThroughFlanges(wire);
}
