// The three-bend control's circular corner relief: a wrapped relief tool through each flange bend
// (cut back to the corner's dividing sheet) and through the third bend (cut back at the plane of
// its face across the corner edge), a disc through the two faces beyond the third bend at the
// corner points and a disc through each flange at the developed length of its bend. The edges of
// the cut carry close-corner role 3 so that unfold and refold can cut it again.
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "closecorner/corner_geometry.h"
#include "closecorner/corner_topology.h"
#include "closecorner/three_bend_corner_control.h"
#include "featurecore/sweep_output.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/planar_sheets.h"

using namespace twcc;

namespace {

constexpr int kReliefCode = 606;
constexpr int kCornerCurveKind = 3;
constexpr int kReliefToolFeature = 124;
constexpr double kPlaneHalfSize = 100.0;
// Below this the reference direction has no part square to the cylinder's axis to keep.
constexpr double kSquareRefFloor = 1e-9;

TWVector3 Scaled(const TWVector3 &v, double s) { return TWMathMakeVector(v.x * s, v.y * s, v.z * s); }
TWPoint3 Move(const TWPoint3 &p, const TWVector3 &d, double s) { return TWMathPointPlusVector(p, Scaled(d, s)); }
double Distance(const TWPoint3 &a, const TWPoint3 &b) {
  TWVector3 d{};
  return TWMathLength(*TWSubtractPoints(&d, &a, &b));
}

// The foot of p on the line through o along the unit direction u.
TWPoint3 Foot(const TWPoint3 &p, const TWPoint3 &o, const TWVector3 &u) {
  return Move(o, u, TWDot(TWMathPointDifference(p, o), u));
}

// The face across the edge from `face`; 0 when the edge has no second face.
int FaceAcross(int edge, int face) {
  int two[2] = {0, 0};
  if (!TwoFaces(edge, two)) return 0;
  return two[0] == face ? two[1] : two[1] == face ? two[0] : 0;
}

bool EdgeEndsAt(int edge, const TWPoint3 &p) {
  int ends[2] = {0, 0};
  if (!EdgeVertices(edge, ends)) return false;
  for (int v : ends) {
    TWPoint3 at{};
    if (v && VertexPoint(v, &at) && Distance(at, p) < tw::kPointTolerance) return true;
  }
  return false;
}

// Sections the tool with the sheet keeping the fenced side, which must be one body; the other
// pieces are deleted. 0 or 0x80004005 (the tool is gone then too).
int SectionToOnePiece(int *tool, int sheet, int fence) {
  QZ_BODY_section_o_t options{};
  options.o_t_version = 4;
  options.fence = fence;
  options.tolerance = tw::kKernelFitTolerance;
  CTWResultRecord<QZ_section_r_t, QZ_section_r_f> result;
  if (QZ_BODY_section_with_sheet_2(*tool, sheet, &options, nullptr, result.Out())) {
    TWDeleteScratch(*tool);
    *tool = 0;
    return TW_E_FAIL;
  }
  const bool back = fence == QZ_section_keep_back_c;
  const int kept = back ? result->n_back : result->n_front;
  const QZ_tag_t *pieces = back ? result->back : result->front;
  *tool = kept == 1 ? pieces[0] : 0;
  if (kept != 1) TWDeleteScratch(kept, const_cast<QZ_tag_t *>(pieces));
  return kept == 1 ? 0 : TW_E_FAIL;
}

// A square sheet of half-diagonal kPlaneHalfSize about the point in the plane square to n, one
// corner along d, its face normal along n. 0 or 0x80004005.
int PlaneSquare(const TWPoint3 &at, const TWVector3 &n, const TWVector3 &d, int *sheet) {
  const TWVector3 g = Unit(TWCross(n, d));
  const TWPoint3 square[4] = {Move(at, d, kPlaneHalfSize), Move(at, g, kPlaneHalfSize), Move(at, d, -kPlaneHalfSize),
                              Move(at, g, -kPlaneHalfSize)};
  int made = 0;
  if (TWCreatePlanarSheetFromPoints(4, square, &made) != 0 || !made) return TW_E_FAIL;
  CTWScratchBody owned(made);
  std::vector<int> faces;
  TWVector3 nS{};
  if (TWAskKernelList(QZ_BODY_ask_faces, made, &faces) || faces.empty() || !TWGetFaceUnitNormal(faces[0], &nS))
    return TW_E_FAIL;
  if (TWDot(nS, n) < 0 && QZ_BODY_reverse_orientation(made)) return TW_E_FAIL;
  *sheet = owned.Release();
  return 0;
}

}  // namespace

int CCloseCornerControl_3::CutCircularReliefs(TWPoint3 cornerA, TWPoint3 cornerB) {
  int faceA = 0, faceB = 0;
  TAG_LIST edges;
  if (!Related(BaseFace, TWEdgeClass, &edges)) return 0;
  for (int e : edges.to_vector()) {
    if (!TWSMIsMoldEdge(e)) continue;
    if (!faceA && EdgeEndsAt(e, VertexPointA)) faceA = FaceAcross(e, BaseFace);
    if (!faceB && EdgeEndsAt(e, VertexPointB)) faceB = FaceAcross(e, BaseFace);
  }
  if (!faceA || !faceB) return 0;
  int status = 0;
  if ((status = CutBendRelief(faceA, BendA, cornerA)) < 0 || (status = CutBendRelief(faceB, BendB, cornerB)) < 0 ||
      (status = CutBendRelief(faceA, BaseFace, cornerA)) < 0 || (status = CutDiscRelief(faceA, cornerA, 3)) < 0 ||
      (status = CutDiscRelief(faceB, cornerB, 3)) < 0)
    return status;
  // Each flange's disc sits where the corner point lands once its bend is developed: the bend's
  // developed length from the flange's end line, less the corner point's offset from the bend end.
  for (int side : {1, 2}) {
    const bool a = side == 1;
    const TWPoint3 corner = a ? cornerA : cornerB;
    const TWVector3 dir = Unit(TWMathDirectionComponents(a ? DirA : DirB));
    const double developed = (tw::kPi - (a ? AngleA : AngleB)) * ((a ? RadiusA : RadiusB) - (1 - NeutralFactor) * Thickness);
    const double s = Distance(corner, Foot(corner, a ? VertexPointA : VertexPointB, dir));
    TWPoint3 p{};
    if ((status = ProjectOnPlane(a ? FlangeA : FlangeB, corner, &p)) != 0) return status < 0 ? status : TW_E_FAIL;
    const TWPoint3 q = Foot(p, a ? EndPointA : EndPointB, dir);
    const TWPoint3 centre = Move(q, Unit(TWMathPointDifference(p, q)), developed - s);
    if ((status = CutDiscRelief(a ? FlangeA : FlangeB, centre, side)) < 0) return status;
  }
  return status;
}

int CCloseCornerControl_3::CutBendRelief(int face, int bend, TWPoint3 corner) {
  const int list = bend == BendA ? 1 : bend == BendB ? 2 : bend == BaseFace ? 3 : 0;
  if (!list) return TW_E_FAIL;
  TWPoint3 p1 = bend == BendB ? VertexPointB : VertexPointA, p2 = corner;
  const bool third = bend == BaseFace;
  if (!BaseFaceIsOuter && third) {
    // An inner-face corner: the relief through the third bend is built on the layer facing out.
    if (OtherLayer(face, &face) || OtherLayer(bend, &bend) || ProjectOnPlane(face, p1, &p1) ||
        ProjectOnPlane(face, p2, &p2))
      return TW_E_FAIL;
  }
  int tool = 0;
  const TWSMRefoldCornerBodyArgs args{.face = face,
                                      .bendEdges = bend,
                                      .bend = bend,
                                      .p = p1,
                                      .centre = p2,
                                      .thickness = Thickness,
                                      .radius = Diameter / 2,
                                      .featureType = kReliefToolFeature,
                                      .version = Version};
  if (TWSMBuildRefoldCornerBody(args, &tool) < 0 || !tool) return TW_E_FAIL;
  if (third && !SyncMode) (void)QZ_TOPOL_delete_redundant(BodyOf(bend));  // a tidy-up only; the cut stands without it
  if ((third ? TrimAtCornerEdgePlane(&tool, bend) : TrimToDividingSheet(&tool, bend)) < 0 || !tool) {
    if (tool) TWDeleteScratch(tool);
    return TW_E_FAIL;
  }
  TAG_LIST made;
  if (const int status = TWSMBooleanAndCollectToolFaces(BodyOf(bend), tool, bend, &made, 1); status < 0) {
    TWDeleteScratch(tool);
    return status;
  }
  TWVector3 offset{};
  TWSubtractPoints(&offset, &p2, &p1);
  for (int f : made.to_vector()) {
    if (NameCornerFace(f, bend, 1, kReliefCode, list)) return TW_E_FAIL;
    if (!Touches(f, bend)) continue;
    if (SyncMode) {
      TWKernelArray<QZ_tag_t> common;
      int n = 0;
      if (QZ_FACE_find_edges_common(f, bend, &n, common.out()) == 0 && n == 3) {
        // Three edges in a row: the two short ones beside the middle are closed up into it.
        for (int i = 0; i < 3; ++i) {
          const int prev = common[(i + 2) % 3], mid = common[i], next = common[(i + 1) % 3];
          int v1 = 0, v2 = 0;
          if (TWFindVertexSharedByEdges(prev, mid, &v1) != 0 || TWFindVertexSharedByEdges(mid, next, &v2) != 0 ||
              !v1 || !v2)
            continue;
          if (QZ_EDGE_euler_merge_vertices(prev, v1) || QZ_EDGE_euler_merge_vertices(next, v2)) return TW_E_FAIL;
          break;
        }
      }
    }
    int edge = 0;
    if (TWSMFindCommonEdgeOfFaces(f, bend, &edge) != 0 || !edge) continue;
    if (TWSMPutCloseCornerAttributeWith4Doubles(edge, TWSMCornerRoleCornerEdge, offset.x, offset.y, offset.z, Diameter) < 0 ||
        TWSMPutMapCurveAttribute(edge, kCornerCurveKind) != 0)
      return TW_E_FAIL;
  }
  return 0;
}

// The dividing sheet is only the corner's patch, which a relief of the corner size reaches past:
// the tool is cut with the sheet's whole plane.
int CCloseCornerControl_3::TrimToDividingSheet(int *tool, int bend) {
  TWVector3 n{};
  TAG_LIST vertices;
  TWPoint3 at{};
  if (!DividingSheet || !TWGetFaceUnitNormal(DividingFace, &n) || !Related(DividingFace, TWVertexClass, &vertices) ||
      vertices.valid_count() == 0 || !VertexPoint(vertices.to_vector().front(), &at))
    return TW_E_FAIL;
  n = Unit(n);
  const TWVector3 across =
      Unit(TWCross(n, std::fabs(n.x) < 0.9 ? TWMathMakeVector(1, 0, 0) : TWMathMakeVector(0, 1, 0)));
  int sheet = 0;
  if (PlaneSquare(at, n, across, &sheet) != 0) return TW_E_FAIL;
  CTWScratchBody owned(sheet);
  const TWVector3 d = TWMathDirectionComponents(bend == BendA ? DirA : DirB);
  const int fence = TWDot(n, d) > 0 ? QZ_section_keep_back_c : QZ_section_keep_front_c;
  return SectionToOnePiece(tool, sheet, fence);
}

int CCloseCornerControl_3::TrimAtCornerEdgePlane(int *tool, int bend) {
  const int f = FaceAcross(CornerEdge, bend);
  if (!f) return 0;
  TWVector3 nF{};
  double ends[6];
  if (!TWGetFaceUnitNormal(f, &nF) || !TWSMGetEdgeEndPoints(CornerEdge, ends)) return TW_E_FAIL;
  nF = Unit(nF);
  const TWPoint3 s = TWMathMakePoint(ends[0], ends[1], ends[2]), e = TWMathMakePoint(ends[3], ends[4], ends[5]);
  int sheet = 0;
  // The corner-edge plane is set just off the face so the cut leaves no sliver on it.
  if (PlaneSquare(Move(s, nF, tw::kLinearTolerance), nF, Unit(TWMathPointDifference(e, s)), &sheet) != 0) return TW_E_FAIL;
  CTWScratchBody owned(sheet);
  return SectionToOnePiece(tool, sheet, QZ_section_keep_back_c);
}

int CCloseCornerControl_3::CutDiscRelief(int face, TWPoint3 centre, int list) {
  const int body = BodyOf(face);
  CTWScratchBody sheet;
  if (!body || TW_QZ_FACE_make_sheet_body(1, reinterpret_cast<const QZ_tag_t *>(&face), sheet.Out()) || !sheet)
    return TW_E_FAIL;
  std::vector<int> sheetFaces;
  TWVector3 nF{}, nS{};
  if (TWAskKernelList(QZ_BODY_ask_faces, sheet.Get(), &sheetFaces) || sheetFaces.empty() ||
      !TWGetFaceUnitNormal(face, &nF) || !TWGetFaceUnitNormal(sheetFaces[0], &nS))
    return TW_E_FAIL;
  const int sf = sheetFaces[0];
  nF = Unit(nF);
  // The circle's reference direction: along the first straight edge, else any square to the normal.
  TWVector3 x = Unit(TWCross(nF, std::fabs(nF.x) < 0.9 ? TWMathMakeVector(1, 0, 0) : TWMathMakeVector(0, 1, 0)));
  TAG_LIST sheetEdges, sheetVertices;
  if (!Related(sf, TWEdgeClass, &sheetEdges) || !Related(sf, TWVertexClass, &sheetVertices)) return TW_E_FAIL;
  for (int e : sheetEdges.to_vector()) {
    if (!TWVYIsLinearEdge(e)) continue;
    double ends[6];
    if (!TWSMGetEdgeEndPoints(e, ends)) return 0;
    x = Unit(TWMathMakeVector(ends[3] - ends[0], ends[4] - ends[1], ends[5] - ends[2]));
    break;
  }
  // An edge read back from the kernel lies in the plane only to rounding; the circle wants its
  // reference direction exactly square to the axis.
  x = Unit(TWCross(TWCross(nF, x), nF));
  const double r = Diameter / 2;
  QZ_CIRCLE_sf_t sf_circle{};
  sf_circle.basis_set.location = QZ_VECTOR_t{{centre.x, centre.y, centre.z}};
  sf_circle.basis_set.axis = QZ_VECTOR_t{{nF.x, nF.y, nF.z}};
  sf_circle.basis_set.ref_direction = QZ_VECTOR_t{{x.x, x.y, x.z}};
  sf_circle.radius = r;
  CTWScratchEntity circle;
  if (QZ_CIRCLE_create(&sf_circle, circle.Out())) return TW_E_FAIL;
  const QZ_error_t imprinted = QZ_FACE_imprint_curve(sf, circle.Get(), 0.0, 2 * tw::kPi, nullptr, nullptr, nullptr, nullptr);
  if (imprinted == QZ_ERROR_missed_face) return 0;  // the circle lies off the face: nothing to cut
  if (imprinted) return TW_E_FAIL;
  int outside = 0;
  for (int v : sheetVertices.to_vector()) {
    TWPoint3 at{};
    // A vertex this far beyond the circle lies on the piece of the sheet outside the disc.
    if (VertexPoint(v, &at) && Distance(at, centre) > r + tw::kPointTolerance) {
      outside = v;
      break;
    }
  }
  std::vector<int> around;
  if (!outside || TWAskKernelList(QZ_VERTEX_ask_faces, outside, &around) || around.empty() ||
      QZ_FACE_delete_from_sheet_body(around[0]))
    return TW_E_FAIL;
  if (TWDot(nS, nF) < 0 && QZ_BODY_reverse_orientation(sheet.Get())) return TW_E_FAIL;
  int featureType = FeatureType;
  unsigned version = Version;
  const int thickenVersion = TWGetThickenVersionForFeature(&featureType, &version, 0);
  if (TW_QZ_BODY_thicken_simple_by_version(sheet.Get(), 0, Thickness, tw::kLinearTolerance, 0, thickenVersion) != 0)
    return TW_E_FAIL;
  TAG_LIST made;
  if (TWSMBooleanAndCollectToolFaces(body, sheet.Get(), face, &made, 0) < 0) return TW_E_FAIL;
  sheet.Release();  // consumed by the subtraction
  return NameReliefFaces(made, face, BaseFace, list);
}

int CCloseCornerControl_3::NameReliefFaces(const TAG_LIST &made, int face, int source, int list) {
  for (int f : made.to_vector()) {
    if (NameCornerFace(f, source, 1, kReliefCode, list)) return TW_E_FAIL;
    // A relief reaching past the face's outline also leaves new faces along the cut's sides, away
    // from the face: named, without a role.
    int edge = 0;
    if (!Touches(f, face)) continue;
    if (const int status = TWSMFindCommonEdgeOfFaces(f, face, &edge); status != 0 || !edge)
      return status ? status : TW_E_FAIL;
    if (TWSMPutCloseCornerAttribute(edge, TWSMCornerRoleCornerEdge) < 0) return TW_E_FAIL;
  }
  return 0;
}

int CCloseCornerControl_3::CutCylinderRelief(int face, TWPoint3 centre, TWVector3 d) {
  const int body = BodyOf(face);
  TWVector3 n{};
  if (!body || !TWGetFaceUnitNormal(face, &n)) return TW_E_FAIL;
  const TWVector3 axis = Unit(TWMathMakeVector(-n.x, -n.y, -n.z));
  // The reference direction must lie square to the axis; a d along the axis has no such part.
  const TWVector3 along = TWCross(TWCross(axis, d), axis);
  if (TWMathLength(along) < kSquareRefFloor) return TW_E_INVALIDARG;
  const TWVector3 x = Unit(along);
  QZ_AXIS2_sf_t frame{};
  frame.location = QZ_VECTOR_t{{centre.x, centre.y, centre.z}};
  frame.axis = QZ_VECTOR_t{{axis.x, axis.y, axis.z}};
  frame.ref_direction = QZ_VECTOR_t{{x.x, x.y, x.z}};
  CTWScratchBody tool;
  if (QZ_BODY_create_solid_cyl(Diameter / 2, Thickness, &frame, tool.Out()) || !tool) return TW_E_FAIL;
  TAG_LIST made;
  if (const int status = TWSMBooleanAndCollectToolFaces(body, tool.Get(), face, &made, 1); status < 0) return status;
  tool.Release();  // consumed by the subtraction
  return NameReliefFaces(made, face, face, 3);
}
