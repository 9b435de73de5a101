// The two-bend control's mitred side pieces for a corner that is to be filled with a patch: the
// flange's side faces near the corner are pushed out past it, and the pushed piece is cut back by
// its two sheet layers sectioned at the mitre plane and thickened to the sheet thickness.
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "closecorner/corner_control_2.h"
#include "closecorner/corner_geometry.h"
#include "closecorner/corner_topology.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_sweep.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/name_pairs.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/planar_sheets.h"

using namespace twcc;

namespace {

// Cosine limit for calling two unit directions parallel. 0.999 is an angle of about 2.6 degrees.
constexpr double kAlong = 0.999;
// Returned when a helper's own precondition fails. It is positive, so a test for a negative status
// does not catch it, and the callers below compare with 0.
constexpr int kOwnCondition = 900;
constexpr int kCodeCorner = 605;
constexpr int kThickenFailed = 5035;

TWVector3 Scaled(const TWVector3 &v, double s) { return TWMathMakeVector(v.x * s, v.y * s, v.z * s); }
TWVector3 Sum(const TWVector3 &a, const TWVector3 &b) { return TWMathMakeVector(a.x + b.x, a.y + b.y, a.z + b.z); }
TWPoint3 At(const TWPoint3 &p, const TWVector3 &a, const TWVector3 &b) {
  return TWMathPointPlusVector(TWMathPointPlusVector(p, a), b);
}

// A face with neither attribute counts as a side face of the sheet. The chain walk below depends
// on this two-way split.
bool IsSheetMetal(int face) {
  return TWSMHasSMFaceAttribute(face, nullptr) != 0 || TWSMHasSMBendAttribute(face, nullptr) != 0;
}

}  // namespace

// The sheet passes through p and is spanned by the bisector b of the two directions and the face
// normal. With own (1,0,0), other (0,1,0) and normal (0,0,1), b is (0.707,0.707,0) and c is
// (0.707,-0.707,0), which points to the own side and away from other. Opposite directions have no
// bisector and must not be passed in. The caller owns the sheet.
int TWSMMakeCornerMitreSheet(int face, TWPoint3 p, TWVector3 own, TWVector3 other, double size, int *sheet) {
  const TWVector3 dp = Unit(own), b = Unit(Sum(dp, Unit(other)));
  TWVector3 n{};
  if (!TWGetFaceUnitNormal(face, &n)) return kOwnCondition;
  TWVector3 c = Unit(TWCross(b, n));
  if (TWDot(c, dp) < 0) c = Scaled(c, -1);
  // The plane of the bisector and the face normal, facing along the own direction, as a square
  // sheet large enough to cross the side piece.
  const TWVector3 along = Scaled(b, size), up = Scaled(Unit(n), size);
  // The points run round the square in order. Each lies size away from p along both axes, so the
  // side of the square is 2 * size.
  const TWPoint3 corners[4] = {At(p, Scaled(along, -1), Scaled(up, -1)), At(p, along, Scaled(up, -1)), At(p, along, up),
                               At(p, Scaled(along, -1), up)};
  CTWScratchBody made;
  if (const int status = TWCreatePlanarSheetFromPoints(4, corners, made.Out()); status != 0 || !made)
    return status ? status : TW_E_FAIL;
  QZ_tag_t first = 0;
  TWVector3 sn{};
  if (QZ_BODY_ask_first_face(made.Get(), &first) || !first || !TWGetFaceUnitNormal(first, &sn)) return TW_E_FAIL;
  // The sheet may come out facing either way. Its normal must agree with c, because the later
  // section keeps the part in front of it.
  if (TWDot(sn, c) < 0 && QZ_BODY_reverse_orientation(made.Get())) return TW_E_FAIL;
  *sheet = made.Release();
  return 0;
}

// Finding no edge is not an error: the status is 0 and the edge is 0, so callers must test both.
// The first match ends the search.
int TWSMFindCommonEdgeAtVertex(int a, int b, int vertex, int *edge) {
  TAG_LIST common;
  if (!TWSMGetCommonEdgesOfFaces(a, b, &common)) return kOwnCondition;
  *edge = 0;
  for (int e : common.to_vector()) {
    int v[2] = {0, 0};
    if (EdgeVertices(e, v) && (v[0] == vertex || v[1] == vertex)) {
      *edge = e;
      break;
    }
  }
  return 0;
}

// A curved edge gives flag 0 with status 0. The absolute value makes the order of the edge's
// vertices irrelevant.
int TWSMIsLinearEdgeAlongDirection(int edge, TWVector3 direction, int *flag) {
  *flag = 0;
  if (!TWVYIsLinearEdge(edge)) return 0;
  int v[2] = {0, 0};
  TWPoint3 a{}, b{};
  if (!EdgeVertices(edge, v) || !VertexPoint(v[0], &a) || !VertexPoint(v[1], &b)) return kOwnCondition;
  *flag = std::fabs(TWDot(Unit(TWMathPointDifference(b, a)), Unit(direction))) > kAlong ? 1 : 0;
  return 0;
}

// Goes through the ids rather than the two faces themselves, so that every face carrying either id
// in a's body contributes its edges. Edges already in the list are not added twice.
int TWSMAddCommonEdgesOfSMIdFaces(int a, int b, TAG_LIST *edges) {
  TWSMID idA{}, idB{};
  TAG_LIST facesA, facesB;
  const int body = BodyOf(a);
  if (!TWSMGetSMID(a, &idA) || !TWSMGetSMID(b, &idB) || !TWSMConvertIDtoFace(body, idA, &facesA) ||
      !TWSMConvertIDtoFace(body, idB, &facesB) || facesA.valid_count() == 0 || facesB.valid_count() == 0)
    return kOwnCondition;
  TAG_LIST common;
  if (!TWSMFindCommonEdgesBetweenTagLists(facesA, facesB, &common)) return kOwnCondition;
  for (int e : common.to_vector())
    if (edges->find(e) < 0) edges->add(e);
  return 0;
}

// Walks from vertex to vertex along edges that have a sheet metal face on one side and a side face
// on the other. An edge between two sheet metal faces is a junction; the walk crosses it only when
// it is newly met and parallel to the direction. If s1 and s2 lead to such a junction and s3 and
// s4 follow up to the chain's end, out receives s1, s2 and s3.
int TWSMCollectSideFacesAlongChain(int vertex, int edge, TWVector3 direction, TAG_LIST *met, TAG_LIST *working,
                                   TAG_LIST *out) {
  // The bound ends a walk that would otherwise circle for ever; reaching it is reported as a
  // failure.
  for (int depth = 0; depth < 1000; ++depth) {
    int faces[2] = {0, 0};
    if (!TwoFaces(edge, faces) || IsSheetMetal(faces[0]) == IsSheetMetal(faces[1])) return kOwnCondition;
    const int side = IsSheetMetal(faces[0]) ? faces[1] : faces[0];
    // The first face of a run counts at once. Later ones wait in working until a newly met
    // junction confirms the run, and are dropped if the walk ends before that.
    if (working->valid_count() == 0) out->add(side);
    working->add(side);
    int next = 0;
    if (const int status = TWSMGetOtherVertexOfEdge(edge, &next, vertex)) return status;
    int chain = 0, junction = 0, tested = 0, along = 0;
    bool ambiguous = false;
    for (int x : Related(next, TWEdgeClass).to_vector()) {
      if (x == edge) continue;
      int xf[2] = {0, 0};
      if (!TwoFaces(x, xf)) return kOwnCondition;
      const bool s0 = IsSheetMetal(xf[0]), s1 = IsSheetMetal(xf[1]);
      if (s0 != s1) {
        chain = x;
      } else if (s0 && s1) {
        // A second junction at the same vertex leaves no single way on, so the walk stops here,
        // though the run is still confirmed by the first one.
        if (junction) {
          ambiguous = true;
          continue;
        }
        junction = x;
        // All edges between the same pair of ids are marked together. Coming to another of them
        // later therefore counts as already met, which ends the walk.
        if (met->find(x) < 0) {
          if (const int status = TWSMAddCommonEdgesOfSMIdFaces(xf[0], xf[1], met)) return status;
          if (const int status = TWSMIsLinearEdgeAlongDirection(x, direction, &along)) return status;
          tested = 1;
        }
      }
    }
    // The run is confirmed even when the junction is not parallel to the direction; the direction
    // only decides whether the walk goes on.
    if (junction && tested) {
      for (int f : working->to_vector())
        if (out->find(f) < 0) out->add(f);
      working->purge();
    }
    if (!chain || ambiguous || (junction && !(tested && along))) return 0;
    vertex = next;
    edge = chain;
  }
  return kOwnCondition;
}

// The walk needs a starting edge between the side face and a sheet metal face. If the flange
// itself does not touch the side face at the vertex, its counterpart on the other layer is tried.
int TWSMCollectFlangeSideFacesAtVertex(int flange, int vertex, int sideFace, TWVector3 direction, TAG_LIST *out) {
  int edge = 0;
  if (const int status = TWSMFindCommonEdgeAtVertex(flange, sideFace, vertex, &edge)) return status;
  if (!edge) {
    int other = 0;
    if (TWSMFindCorrespondingFaceOnOtherLayer(flange, &other) < 0 || !other) return kOwnCondition;
    if (const int status = TWSMFindCommonEdgeAtVertex(other, sideFace, vertex, &edge)) return status;
    if (!edge) return kOwnCondition;
  }
  TAG_LIST met, working;
  return TWSMCollectSideFacesAlongChain(vertex, edge, direction, &met, &working, out);
}

// Gives layer 1 in first and layer 2 in second. Both layers need at least one face, and nothing is
// handed out until both sheets exist; the caller then owns them.
int TWSMMakeLayerSheetsOfBody(int body, int *first, int *second) {
  std::vector<QZ_tag_t> layers[2];
  TWKernelArray<QZ_tag_t> faces;
  if (const int status = QZ_BODY_ask_faces(body, faces.count_out(), faces.out())) return status;
  for (QZ_tag_t f : faces) {
    if (!IsSheetMetal(f)) continue;
    int layer = 0;
    if (!TWSMGetSMLayer(f, &layer)) return kOwnCondition;
    if (layer == 1 || layer == 2) layers[layer - 1].push_back(f);
  }
  CTWScratchBody a, b;
  if (layers[0].empty() || layers[1].empty()) return kOwnCondition;
  if (const int status = QZ_FACE_make_sheet_body(static_cast<int>(layers[0].size()), layers[0].data(), a.Out()))
    return status;
  if (const int status = QZ_FACE_make_sheet_body(static_cast<int>(layers[1].size()), layers[1].data(), b.Out()))
    return status;
  *first = a.Release();
  *second = b.Release();
  return 0;
}

// One offset is 0 and the other the full thickness, so the sheet grows to one side only.
int TWSMThickenLayerSheet(double thickness, int sheet) {
  const int status =
      TW_QZ_BODY_thicken(sheet, 0, thickness, tw::kLinearTolerance, QZ_LOGICAL_false, nullptr, nullptr, nullptr);
  // A thicken the kernel's check refused is tried once more with the face-face check on.
  return status == kThickenFailed
             ? TW_QZ_BODY_thicken(sheet, 0, thickness, tw::kLinearTolerance, QZ_LOGICAL_true, nullptr, nullptr, nullptr)
             : status;
}

// A zero kernel status is not enough: the result must also be exactly one body. A cut that splits
// the body in two, or leaves nothing of it, gives 900.
int TWSMSubtractToolFromBody(int body, int tool) {
  QZ_BODY_boolean_o_t o{};
  if (QZ_BODY_boolean_o_m(&o)) return TW_E_FAIL;
  o.o_t_version = 14;
  o.function = QZ_boolean_subtract_c;
  o.default_tol = tw::kPointTolerance;
  const QZ_tag_t tools[1] = {static_cast<QZ_tag_t>(tool)};
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> result;
  if (const int status = TW_QZ_BODY_boolean_2(body, 1, tools, &o, nullptr, result.Out())) return status;
  return result->result == QZ_boolean_result_failed_c || result->n_bodies != 1 ? kOwnCondition : 0;
}

// Works only for matching bends, with equal radius and angle on the same layer. On each side the
// order matters: the push distance is measured, the side faces are moved, and only then are the
// layers taken, so that they reach past the mitre plane.
int CCloseCornerControl_2::BuildCornerLayerSheets() {
  if (BendsOnDifferentLayers || std::fabs(RadiusA - RadiusB) > tw::kPointTolerance || std::fabs(AngleA - AngleB) > tw::kPointTolerance)
    return TW_E_FAIL;
  int status = 0;
  for (int side : {1, 2}) {
    const int vertex = side == 1 ? SideVertexA : SideVertexB;
    const int sideFace = side == 1 ? SideFaceA : SideFaceB;
    const int flange = side == 1 ? FlangeA : FlangeB;
    const int piece = side == 1 ? SideBodyA : SideBodyB;
    const TWPoint3 point = side == 1 ? CornerPointA : CornerPointB;
    const TWVector3 own = TWMathDirectionComponents(side == 1 ? DirA : DirB);
    const TWVector3 other = TWMathDirectionComponents(side == 1 ? DirB : DirA);
    if (!vertex || !sideFace || !flange) return TW_E_FAIL;
    if (!piece) continue;
    TWKernelArray<QZ_tag_t> faces;
    if (QZ_BODY_ask_faces(piece, faces.count_out(), faces.out())) return TW_E_FAIL;
    bool hasBend = false;
    for (QZ_tag_t f : faces) hasBend = hasBend || TWSMHasSMBendAttribute(f, nullptr) != 0;
    // A side piece without a bend face needs no mitre and stays as it is.
    if (!hasBend) continue;
    double push = 0;
    if (TWSMGetCornerPushDistance(CornerAngle, piece, &push) != 0) return TW_E_FAIL;
    int mitre = 0;
    // The sheet is sized from the push so that it spans the lengthened piece. A push of 20 gives a
    // square reaching 40 from the point each way.
    if (TWSMMakeCornerMitreSheet(BaseFace, point, own, other, 2 * push, &mitre) != 0) return TW_E_FAIL;
    CTWScratchBody n(mitre), copy;
    TAG_LIST sides;
    if (TWSMCollectFlangeSideFacesAtVertex(flange, vertex, sideFace, own, &sides) != 0 ||
        TWSMTranslateFaces(own, push, sides) != 0)
      return TW_E_FAIL;
    int p = 0, q = 0;
    if (TWSMMakeLayerSheetsOfBody(piece, &p, &q) != 0) return TW_E_FAIL;
    CTWScratchBody layerP(p), layerQ(q);
    // Each layer gets its own sectioning sheet, so the copy is made before the first section. The
    // chain relies on left-to-right evaluation. The front halves kept are the parts beyond the
    // mitre plane, and once thickened they are what is cut off the piece.
    if (QZ_ENTITY_copy(n.Get(), copy.Out()) ||
        TWSMSectionBodyWithSheet(p, static_cast<int>(n.Get()), QZ_section_keep_front_c) != 0 ||
        TWSMSectionBodyWithSheet(q, static_cast<int>(copy.Get()), QZ_section_keep_front_c) != 0 ||
        TWSMThickenLayerSheet(Thickness, p) != 0 || TWSMThickenLayerSheet(Thickness, q) != 0 ||
        TWSMSubtractToolFromBody(piece, p) != 0)
      return TW_E_FAIL;
    layerP.Release();  // consumed by the subtraction
    if (TWSMSubtractToolFromBody(piece, q) != 0) return TW_E_FAIL;
    layerQ.Release();
    // The faces are read again because the subtractions changed the piece. Those without a name
    // are taken as new and named after the flange.
    TWKernelArray<QZ_tag_t> after;
    if (QZ_BODY_ask_faces(piece, after.count_out(), after.out())) return TW_E_FAIL;
    for (QZ_tag_t f : after) {
      if (KrMIsEntityNamed(f)) continue;
      if ((status = NameCornerFace(static_cast<int>(f), flange, 1, kCodeCorner, side)) < 0) return status;
    }
  }
  return status;
}
