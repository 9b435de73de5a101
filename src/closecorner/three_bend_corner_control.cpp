#include "closecorner/three_bend_corner_control.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "closecorner/closed_corner_fold.h"
#include "closecorner/corner_finders.h"
#include "closecorner/corner_geometry.h"
#include "closecorner/corner_tolerances.h"
#include "closecorner/corner_topology.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/name_pairs.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/bend_angle.h"
#include "sheetmetal/bend_corner_edges.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/feature_codes.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/planar_sheets.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/sm_queries.h"

using namespace twcc;

namespace {

constexpr double kShortOfSheet = 2e-5;
// A corner the close then rebuilds keeps its flanges this share of the thickness short of the
// dividing sheet, each: the bend patches (quarter-turn helices to the flanges' ends) cross each
// other near the sheet when both reach it (by up to 0.035 at radius 2, thickness 2), and the
// planar corner face needs a real gap between the two flange ends to span.
constexpr double kRebuiltCornerGap = 0.05;
// A corner vertex this close to its point is taken as on it: the kernel's rounding of a point.
constexpr double kPinnedVertex = 1e-9;
constexpr double kTaperAngle = 0.03490658503988659;  // 2 degrees
constexpr int kOuterLayerBit = 0x4;

TWVector3 Scaled(const TWVector3 &v, double s) { return TWMathMakeVector(v.x * s, v.y * s, v.z * s); }
TWPoint3 Move(const TWPoint3 &p, const TWVector3 &d, double s) { return TWMathPointPlusVector(p, Scaled(d, s)); }
double Distance(const TWPoint3 &a, const TWPoint3 &b) {
  TWVector3 d{};
  return TWMathLength(*TWSubtractPoints(&d, &a, &b));
}
TWVector3 Components(const TWDirection3 &d) { return TWMathDirectionComponents(d); }
TWDirection3 Direction(const TWVector3 &v) {
  const TWVector3 u = Unit(v);
  return TWMathMakeDirection(u.x, u.y, u.z);
}

bool NormalAt(int face, const TWPoint3 *at, TWVector3 *n) {
  double v[3];
  const double p[3] = {at ? at->x : 0, at ? at->y : 0, at ? at->z : 0};
  if (!TWGetFaceNormalAtPoint(face, at ? p : nullptr, v)) return false;
  *n = Unit(Vec(v));
  return true;
}

// The bend data a corner reads: the deformed-bend attribute where there is one.
bool BendData(int bend, double *nf, double *radius) {
  int a = 0;
  if (!TWSMHasSMDeformBendAttribute(bend, &a) && !TWGetSMBendAttributeTag(bend, &a)) return false;
  int b = a;
  return (!nf || TWSMFABAttrGetNF(&a, nf) == 0) && TWSMFABAttrGetRadius(&b, radius) == 0;
}

int LineMeetsFace(const TWPoint3 &p, const TWVector3 &d, int face, TWPoint3 *x) {
  double out[3];
  TWSMLineFaceArgs args{.point = {p.x, p.y, p.z}, .direction = {d.x, d.y, d.z}, .face = face, .out = out};
  if (const int status = TWSMIntersectLineWithFaceSurface(args)) return status;
  *x = Pt(out);
  return 0;
}

bool EdgeEnds(int edge, TWPoint3 *s, TWPoint3 *e) { return TWSMGetEdgeVertexPoints(edge, s, e) == 1; }

bool ShareEdge(int f, int g) {
  int edge = 0;
  return f && g && f != g && TWSMFindCommonEdgeOfFaces(f, g, &edge) == 0 && edge;
}

TAG_LIST OtherLayerFaces(int face) {
  TAG_LIST faces;
  (void)TWSMGetOtherLayerFaces(face, &faces);  // an empty list answers every question below with no
  return faces;
}

// The end of the edge that lies in the face, the start tried first.
bool EndInFace(int edge, int face, TWPoint3 *p) {
  TWPoint3 s{}, e{};
  if (!EdgeEnds(edge, &s, &e)) return false;
  if (TWSMFaceContainsPoint(s.x, s.y, s.z, face)) return *p = s, true;
  if (TWSMFaceContainsPoint(e.x, e.y, e.z, face)) return *p = e, true;
  return false;
}

// The nearest place of the topology to p, and what it lies on there.
bool Nearest(int topology, const TWPoint3 &p, TWPoint3 *at, int *entity, double *distance) {
  const QZ_VECTOR_t v{{p.x, p.y, p.z}};
  QZ_range_r_t range{};
  if (QZ_TOPOL_range_vector(topology, &v, nullptr, &range) || range.result != QZ_range_result_found_c) return false;
  *at = Pt(range.end[0].vector.coord);
  *entity = range.end[0].entity;
  *distance = range.distance;
  return true;
}

// A point inside each face: its vertices' mean brought onto the face.
bool PointsInFaces(const TAG_LIST &faces, std::vector<TWPoint3> *points) {
  for (int face : faces.to_vector()) {
    TAG_LIST vertices;
    if (!Related(face, TWVertexClass, &vertices) || vertices.to_vector().empty()) return false;
    TWVector3 sum = TWMathMakeVector(0, 0, 0);
    for (int v : vertices.to_vector()) {
      TWPoint3 p{};
      if (!VertexPoint(v, &p)) return false;
      sum = TWMathMakeVector(sum.x + p.x, sum.y + p.y, sum.z + p.z);
    }
    const double n = static_cast<double>(vertices.to_vector().size());
    TWPoint3 on{};
    int entity = 0;
    double distance = 0;
    if (!Nearest(face, TWPoint3{sum.x / n, sum.y / n, sum.z / n}, &on, &entity, &distance) || entity != face)
      return false;
    points->push_back(on);
  }
  return true;
}

// The body's faces that hold the points inside them, in order.
bool FacesAtPoints(int body, const std::vector<TWPoint3> &points, TAG_LIST *faces) {
  TAG_LIST found;
  for (const TWPoint3 &p : points) {
    TWPoint3 on{};
    int entity = 0;
    double distance = 0;
    QZ_class_t klass = 0;
    if (!Nearest(body, p, &on, &entity, &distance) || distance > tw::kLinearTolerance ||
        QZ_ENTITY_ask_class(entity, &klass) || klass != QZ_CLASS_face)
      return false;
    found.add(entity);
  }
  *faces = found;
  return true;
}

// The fin of the edge on the face; 0 when it has none there.
QZ_tag_t FinOn(int edge, int face) {
  TWKernelArray<QZ_tag_t> fins;
  if (QZ_EDGE_ask_fins(edge, fins.count_out(), fins.out()) != QZ_ERROR_no_errors) return 0;
  for (QZ_tag_t fin : fins) {
    QZ_tag_t loop = 0, owner = 0;
    if (QZ_FIN_ask_loop(fin, &loop) == QZ_ERROR_no_errors && QZ_LOOP_ask_face(loop, &owner) == QZ_ERROR_no_errors &&
        owner == face)
      return fin;
  }
  return 0;
}

// How far apart the edge's ends are; HUGE_VAL for an edge without two vertices.
double EndGap(int edge) {
  int v[2] = {0, 0};
  TWPoint3 a{}, b{};
  if (!EdgeVertices(edge, v) || !v[0] || !v[1] || !VertexPoint(v[0], &a) || !VertexPoint(v[1], &b)) return HUGE_VAL;
  return Distance(a, b);
}

// Moving a flange's end face re-intersects it with its wall where the wall's plane touches the
// bend's cylinder, and the new corner can land a few 1e-7 along that tangency from the corner the
// bend's run-on patch already has (5.65e-7 at an inside corner, R3 6 or 8, r 2): a sliver face is
// left between the two corners across the thickness, or a face of no area. No flat holds it: the
// unbend of the bend beside it fails. A face of that shape (two edges shorter than the point
// tolerance, two across the sheet) goes: its short edges collapse onto the ends of the long edge
// it shares with a face that stays, and it joins the planar face on its other long side. A face
// of another shape is left as it is.
int CollapseSliver(int face) {
  const QZ_TOPOL_eval_mass_props_o_t options{2, QZ_mass_no_c, QZ_c_of_g_no_c, QZ_inertia_no_c, QZ_periphery_no_c};
  double area = HUGE_VAL;
  const QZ_tag_t tag = face;
  if (QZ_TOPOL_eval_mass_props(1, &tag, 1.0, &options, &area, nullptr, nullptr, nullptr, nullptr) !=
          QZ_ERROR_no_errors ||
      !(area < tw::kSmallestSize))
    return 0;
  std::vector<int> shortEdges, longEdges;
  for (int e : Related(face, TWEdgeClass).to_vector())
    (EndGap(e) < tw::kPointTolerance ? shortEdges : longEdges).push_back(e);
  if (shortEdges.size() != 2 || longEdges.size() != 2) return 0;
  const auto planarBeyond = [&](int edge) {
    int faces[2] = {0, 0};
    return TwoFaces(edge, faces) && SurfaceClass(faces[0] == face ? faces[1] : faces[0]) == QZ_CLASS_plane;
  };
  const int drop = planarBeyond(longEdges[0]) ? longEdges[0] : longEdges[1];
  const int keep = drop == longEdges[0] ? longEdges[1] : longEdges[0];
  int kept[2] = {0, 0};
  if (!planarBeyond(drop) || !EdgeVertices(keep, kept)) return 0;
  for (int e : shortEdges) {
    int v[2] = {0, 0};
    if (!EdgeVertices(e, v)) return TW_E_FAIL;
    const int onto = v[0] == kept[0] || v[0] == kept[1] ? v[0] : v[1];
    if (QZ_EDGE_euler_merge_vertices(e, onto) != QZ_ERROR_no_errors) return TW_E_FAIL;
  }
  const QZ_tag_t fin = FinOn(drop, face);
  QZ_logical_t positive = QZ_LOGICAL_false;
  if (!fin || QZ_FIN_is_positive(fin, &positive) != QZ_ERROR_no_errors ||
      QZ_EDGE_euler_delete_with_face(drop, positive) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  return 0;
}

// The slivers the end faces' moves left beside the bends (either layer).
int CollapseSliversBeside(const std::vector<int> &bends) {
  std::vector<int> around;
  for (int bend : bends) {
    int other = 0;
    for (int b : {bend, OtherLayer(bend, &other) == 0 ? other : 0})
      if (b)
        for (int f : Related(b, TWFaceClass).to_vector())
          if (std::find(around.begin(), around.end(), f) == around.end()) around.push_back(f);
  }
  for (int f : around) {
    QZ_logical_t alive = QZ_LOGICAL_false;
    if (QZ_ENTITY_is(f, &alive) != QZ_ERROR_no_errors || !alive) continue;
    if (const int status = CollapseSliver(f); status < 0) return status;
  }
  return 0;
}

}  // namespace

TWVector3 *TWSubtractPoints(TWVector3 *out, const TWPoint3 *a, const TWPoint3 *b) {
  *out = TWMathPointDifference(*a, *b);
  return out;
}

CCloseCornerControl_3::CCloseCornerControl_3() : CCloseCornerControl_3(TWSMCornerControl3Args{}) {}

CCloseCornerControl_3::CCloseCornerControl_3(const TWSMCornerControl3Args &a) : CCloseCornerControl(a.mapOut) {
  Owner = a.owner;
  Body = a.body;
  BaseBody = a.body;
  CornerEdge = a.cornerEdge;
  ClosureCode = a.closureCode;
  Thickness = a.thickness;
  TreatmentCode = a.treatmentCode;
  Diameter = a.diameter;
  BindOwnerId = a.bindOwnerId;
  SpareInt1 = a.spareInt1;
  Status = a.status;
  Version = a.version;
  SyncMode = a.syncMode;
  FeatureType = 0;
  SidesPending = 1;
}

CCloseCornerControl_3::~CCloseCornerControl_3() {
  if (DividingSheet) (void)QZ_ENTITY_delete(1, &DividingSheet);  // a sheet the control made; nothing holds it
  DividingSheet = 0;
}

int CCloseCornerControl_3::CornerThicknessFace() const {
  int face = 0;
  return TWSMFindOtherFaceAcrossEdge(BaseFace, CornerEdge, &face) == 1 ? face : 0;
}

int CCloseCornerControl_3::ReadCornerSide(const Side &s, const TWPoint3 &cornerStart, const TWPoint3 &cornerEnd,
                                          int *endEdge) {
  double at[3];
  if (TWGetVertexPoint(s.vertex, at)) return TW_E_FAIL;
  const TWPoint3 p = Pt(at);
  TAG_LIST edges;
  if (!Related(s.vertex, TWEdgeClass, &edges)) return TW_E_FAIL;
  const bool plainBend = TWSMHasSMBendAttribute(s.bend, nullptr) != 0;
  *endEdge = 0;
  for (int edge : edges.to_vector()) {
    if (!TWSMIsFaceOfEdge(edge, s.bend)) continue;
    const bool mold = plainBend ? TWSMIsMoldEdge(edge) != 0 : TWVYIsLinearEdge(edge) != 0;
    (mold ? *s.moldEdge : *endEdge) = edge;
  }
  if (!*s.moldEdge || !*endEdge) return TW_E_FAIL;
  TWPoint3 start{}, end{};
  if (!EdgeEnds(*s.moldEdge, &start, &end)) return TW_E_FAIL;
  *s.direction = TWMathPointsEqual(p, start) ? Direction(TWMathPointDifference(start, end))
                                             : Direction(TWMathPointDifference(end, start));
  const double ds = Distance(p, cornerStart), de = Distance(p, cornerEnd);
  *s.vertexPoint = p;
  if (ds > tw::kLinearTolerance && de > tw::kLinearTolerance) *s.vertexPoint = ds < de ? cornerStart : cornerEnd;
  return 0;
}

// Brings the side's end face to the end of its bend: a planar end face that runs on into the
// flange is split at the thickness, and faces between the bend and the end face are tapered or
// offset back. *stop is set when the set-up must end.
int CCloseCornerControl_3::SettleEndFace(const Side &s, int endEdge, int *stop) {
  *stop = 0;
  if (!TWSMFindOtherFaceAcrossEdge(s.bend, endEdge, s.endFace) || !*s.endFace) return TW_E_FAIL;
  if (ShareEdge(*s.endFace, s.flange) && TWVYIsPlanar(*s.endFace)) {
    int common = 0;
    TWPoint3 a{}, b{};
    TWVector3 n{};
    if (TWSMFindCommonEdgeOfFaces(s.flange, s.bend, &common) || !common || !EdgeEnds(common, &a, &b) ||
        !NormalAt(s.flange, nullptr, &n))
      return TW_E_FAIL;
    const TWPoint3 p = TWSMIsPointOnFaceSurface(b.x, b.y, b.z, *s.endFace) ? b : a;
    CTWScratchEntity line;
    const QZ_LINE_sf_t sf{{{{p.x, p.y, p.z}}, {{n.x, n.y, n.z}}}};
    if (QZ_LINE_create(&sf, line.Out())) return TW_E_FAIL;
    int nEdges = 0, nFaces = 0;
    TWKernelArray<QZ_tag_t> made, split;
    if (QZ_FACE_imprint_curve(*s.endFace, line.Get(), -Thickness, 0.0, &nEdges, made.out(), &nFaces, split.out()))
      return TW_E_FAIL;
    if (!TWSMFindOtherFaceAcrossEdge(s.bend, endEdge, s.endFace) || !*s.endFace) return TW_E_FAIL;
  }
  TAG_LIST around;
  if (!Related(*s.endFace, TWFaceClass, &around)) return TW_E_FAIL;
  for (int f : around.to_vector()) {
    if (TWSMHasSMLayerFaceAttribute(f, nullptr) || !ShareEdge(f, s.bend)) continue;
    if (!ShareEdge(f, s.flange) || !TWVYIsPlanar(f) || !TWVYIsPlanar(*s.endFace)) {
      (void)TaperEndFace(*s.endFace);  // an untapered end face still closes; the taper only eases the mitre
      *s.endFace = f;
    } else {
      int common = 0;
      if (TWSMFindCommonEdgeOfFaces(f, s.bend, &common) || !common) return TW_E_FAIL;
      TWPoint3 end{}, onFace{};
      if (!EndInFace(common, s.flange, &end)) return TW_E_FAIL;
      if (LineMeetsFace(end, Components(*s.direction), *s.endFace, &onFace)) return TW_E_FAIL;
      const QZ_tag_t faces[1] = {*s.endFace};
      const double offsets[1] = {-Distance(end, onFace)};
      if (QZ_FACE_offset(1, faces, offsets, tw::kLinearTolerance, QZ_LOGICAL_false)) return TW_E_FAIL;
    }
    if (TWSMFindCommonEdgeOfFaces(*s.endFace, s.bend, &endEdge) || !endEdge) return TW_E_FAIL;
  }
  if (!EndInFace(endEdge, s.flange, s.endPoint)) return TW_E_FAIL;
  return 0;
}

int CCloseCornerControl_3::FlangesCrashed() const {
  if (ShareEdge(FlangeA, FlangeB)) return 1;
  const TAG_LIST otherA = OtherLayerFaces(FlangeA), otherB = OtherLayerFaces(FlangeB);
  const std::vector<int> a = otherA.to_vector(), b = otherB.to_vector();
  if (!a.empty() && !b.empty() && ShareEdge(a.front(), b.front())) return 1;
  for (int f : a)
    if (ShareEdge(f, FlangeB)) return 1;
  return 0;
}

int CCloseCornerControl_3::SetupDataMemberThroughCornerEdge() {
  int bends[2] = {0, 0};
  if (const int status = TWSMFindBendsFromCornerEdge(CornerEdge, bends); status < 0) return status;
  BendA = bends[0];
  BendB = bends[1];
  if (!BendA || !BendB) return TW_E_FAIL;
  if (!BendData(BendA, &NeutralFactor, &RadiusA) || TWSMFindBendAngle(BendA, &AngleA) ||
      !BendData(BendB, nullptr, &RadiusB) || TWSMFindBendAngle(BendB, &AngleB))
    return TW_E_FAIL;
  SharpBend = AngleA < tw::kPi / 2 - tw::kLinearTolerance || AngleB < tw::kPi / 2 - tw::kLinearTolerance ? 1 : 0;

  TAG_LIST edgeFaces;
  if (!Related(CornerEdge, TWFaceClass, &edgeFaces)) return TW_E_FAIL;
  BaseFace = 0;
  for (int f : edgeFaces.to_vector())
    if (!BaseFace && TWSMHasSMBendAttribute(f, nullptr)) BaseFace = f;
  double baseAngle = 0.0;
  if (!BaseFace || !BendData(BaseFace, nullptr, &BaseFaceRadius) || TWSMFindBendAngle(BaseFace, &baseAngle))
    return TW_E_FAIL;
  CornerAngle = tw::kPi - baseAngle;
  int props = 0;
  if (const int status = TWSMGetSMProps(BaseFace, &props); status < 0) return status;
  BaseFaceIsOuter = props & kOuterLayerBit;

  int vertices[2] = {0, 0};
  if (const int status = TWSMFindCurvedCornerVertices(CornerEdge, vertices); status < 0) return status;
  CornerVertexA = vertices[0];
  CornerVertexB = vertices[1];
  TWPoint3 cornerStart{}, cornerEnd{};
  if (!CornerVertexA || !CornerVertexB || !EdgeEnds(CornerEdge, &cornerStart, &cornerEnd)) return TW_E_FAIL;

  const Side sides[2] = {
      {BendA, CornerVertexA, &MoldEdgeA, &DirA, &VertexPointA, 0, &EndFaceA, &EndPointA},
      {BendB, CornerVertexB, &MoldEdgeB, &DirB, &VertexPointB, 0, &EndFaceB, &EndPointB}};
  int endEdges[2] = {0, 0};
  for (int k = 0; k < 2; ++k)
    if (const int status = ReadCornerSide(sides[k], cornerStart, cornerEnd, &endEdges[k])) return status;

  int *flanges[2] = {&FlangeA, &FlangeB};
  for (int k = 0; k < 2; ++k) {
    TAG_LIST around;
    if (!Related(sides[k].bend, TWFaceClass, &around)) return TW_E_FAIL;
    for (int f : around.to_vector())
      if (!*flanges[k] && (TWSMHasSMFaceAttribute(f, nullptr) || TWSMHasSMDeformWebAttribute(f, nullptr)) &&
          !TWSMIsFaceOfEdge(*sides[k].moldEdge, f))
        *flanges[k] = f;
    if (!*flanges[k]) return TW_E_FAIL;
  }
  if (FlangesCrashed()) {
    TWTraceFailedResult(0, 0, TW_E_INVALIDARG, "Invalid sheet metal part: flanges crashed", __FILE__, __LINE__,
                        "CCloseCornerControl_3::SetupDataMemberThroughCornerEdge");
    return TW_E_INVALIDARG;
  }

  for (int k = 0; k < 2; ++k) {
    Side s = sides[k];
    s.flange = *flanges[k];
    int stop = 0;
    if (const int status = SettleEndFace(s, endEdges[k], &stop)) return status;
  }
  if (const int status = TWSMCollectCurvedCornerFaces(BendA, FlangeA, EndFaceA, &FlangeEndFacesA); status < 0)
    return status;
  if (const int status = TWSMCollectCurvedCornerFaces(BendB, FlangeB, EndFaceB, &FlangeEndFacesB); status < 0)
    return status;
  return ReadCornerBodies();
}

int CCloseCornerControl_3::TaperEndFace(int face) {
  const int thicknessFace = CornerThicknessFace();
  if (!thicknessFace) return 0;
  int edge = 0;
  if (const int status = TWSMFindCommonEdgeOfFaces(thicknessFace, face, &edge)) return status;
  TWVector3 n{};
  if (!NormalAt(thicknessFace, nullptr, &n)) return TW_E_FAIL;
  const QZ_tag_t faces[1] = {face}, references[1] = {edge};
  const QZ_VECTOR_t direction{{n.x, n.y, n.z}};
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  if (QZ_FACE_taper(1, faces, references, &direction, kTaperAngle, kTWCornerFaceChangeTolerance, nullptr, nullptr,
                    results.Out()))
    return 0;
  return results->status == QZ_local_status_ok_c || results->status == QZ_local_status_nocheck_c ? 0 : TW_E_FAIL;
}

int CCloseCornerControl_3::NameEndFacesOnly() {
  const int endFaces[2] = {EndFaceA, EndFaceB}, bends[2] = {BendA, BendB};
  for (int k = 0; k < 2; ++k) {
    if (!KrMIsEntityNamed(endFaces[k]))
      if (const int status = NameCornerFace(endFaces[k], BaseFace, 1, 601, k + 1)) return status;
    int edge = 0;
    if (const int status = TWSMFindCommonEdgeOfFaces(bends[k], endFaces[k], &edge)) return status;
    if (!edge) return TW_E_FAIL;
    (void)TWSMPutCloseCornerAttribute(edge, TWSMCornerRolePatchEdge);  // a missing mark only costs the later rebuild its hint
  }
  return 0;
}

// Whether treatment 107 will close the corner rather than cut its reliefs: the size step of the
// relief asked with the flanges' ends where the extension takes them.
bool CCloseCornerControl_3::ReliefWillClose() const {
  double half = Diameter / 2;
  int flag = 1;
  TWPoint3 corners[2]{};
  // The treatment itself reports a failing step.
  return AskReliefSize(Move(EndPointA, Components(DirA), ExtensionA), Move(EndPointB, Components(DirB), ExtensionB),
                       &half, &flag, corners) == 0 &&
         flag == 0;
}

int CCloseCornerControl_3::AskReliefSize(const TWPoint3 &endA, const TWPoint3 &endB, double *half, int *flag,
                                         TWPoint3 corners[2]) const {
  const TWSMCornerGapArgs sides[2] = {
      {.bendA = BendA, .bendB = BaseFace, .third = CornerEdge, .thickness = Thickness, .d1 = DirA,
       .p2 = VertexPointA, .p3 = endA, .limit = half, .side = flag, .corner = &corners[0]},
      {.bendA = BendB, .bendB = BaseFace, .third = CornerEdge, .thickness = Thickness, .d1 = DirB,
       .p2 = VertexPointB, .p3 = endB, .limit = half, .side = flag, .corner = &corners[1]}};
  for (const TWSMCornerGapArgs &side : sides)
    if (TWSMComputeCornerPointAndGapLimit(side) < 0) return TW_E_FAIL;
  return 0;
}

int CCloseCornerControl_3::BuildCornerBodies() {
  TWVector3 nA{}, nB{};
  if (!NormalAt(BendA, &EndPointA, &nA) || !NormalAt(BendB, &EndPointB, &nB)) return TW_E_FAIL;
  const TWPoint3 qA = Move(EndPointA, nA, -Thickness), qB = Move(EndPointB, nB, -Thickness);
  double mid[3];
  const int midStatus = TWSMGetEdgeMidPoint(CornerEdge, mid);
  if (midStatus < 0) return midStatus;
  const int thicknessFace = CornerThicknessFace();
  if (!thicknessFace) return midStatus;
  TWVector3 nt{};
  if (!NormalAt(thicknessFace, nullptr, &nt)) return TW_E_FAIL;
  const TWPoint3 m = Pt(mid);
  const TWVector3 b = Unit(TWMathMakeVector(DirA.x + DirB.x, DirA.y + DirB.y, DirA.z + DirB.z));
  const TWPoint3 corners[4] = {Move(m, b, -1), Move(m, b, 1), Move(Move(m, b, 1), nt, 1), Move(Move(m, b, -1), nt, 1)};
  if (TWCreatePlanarSheetFromPoints(4, corners, &DividingSheet) || !DividingSheet) return TW_E_FAIL;
  TAG_LIST sheetFaces;
  if (!Related(DividingSheet, TWFaceClass, &sheetFaces) || sheetFaces.to_vector().empty()) return TW_E_FAIL;
  DividingFace = sheetFaces.to_vector().front();

  const bool fromSurface = !BaseFaceIsOuter || SharpBend;
  const TWPoint3 fromA = fromSurface ? EndPointA : qA, fromB = fromSurface ? EndPointB : qB;
  TWPoint3 iA{}, iB{};
  if (const int status = LineMeetsFace(fromA, Components(DirA), DividingFace, &iA)) return status;
  if (const int status = LineMeetsFace(fromB, Components(DirB), DividingFace, &iB)) return status;
  ExtensionA = Distance(iA, fromA) - kShortOfSheet;
  ExtensionB = Distance(iB, fromB) - kShortOfSheet;
  if (Option == 0 &&
      (TreatmentCode == TWSMCornerClosedBends || (TreatmentCode == TWSMCornerCircularRelief && ReliefWillClose()))) {
    ExtensionA += kShortOfSheet - kRebuiltCornerGap * Thickness;
    ExtensionB += kShortOfSheet - kRebuiltCornerGap * Thickness;
  }

  if (TreatmentCode == TWSMCornerNoTreatment && std::fabs(ExtensionA) < tw::kLinearTolerance &&
      std::fabs(ExtensionB) < tw::kLinearTolerance) {
    TWPoint3 base = VertexPointA;
    if (BaseFaceIsOuter) {
      TWVector3 n{};
      if (!NormalAt(BendA, &VertexPointA, &n)) return TW_E_FAIL;
      base = Move(VertexPointA, n, -Thickness);
    }
    TWPoint3 i{};
    if (const int status = LineMeetsFace(base, Components(DirA), DividingFace, &i)) return status;
    ExtensionA = kShortOfSheet - Distance(i, VertexPointA);
    ExtensionB = kShortOfSheet - Distance(i, VertexPointB);
  }
  if ((std::fabs(ExtensionA) < tw::kLinearTolerance && std::fabs(ExtensionB) < tw::kLinearTolerance) || Option != 0)
    return NameEndFacesOnly();

  // The patches' unions may remake the flange end faces; each is found again at a point of its own.
  std::vector<TWPoint3> atA, atB;
  if (!PointsInFaces(FlangeEndFacesA, &atA) || !PointsInFaces(FlangeEndFacesB, &atB)) return TW_E_FAIL;
  if (const int status = BuildCornerPatches(); status < 0) return status;
  if (!FacesAtPoints(Body, atA, &FlangeEndFacesA) || !FacesAtPoints(Body, atB, &FlangeEndFacesB)) return TW_E_FAIL;
  const TAG_LIST *lists[2] = {&FlangeEndFacesA, &FlangeEndFacesB};
  const double extensions[2] = {ExtensionA, ExtensionB};
  const TWDirection3 dirs[2] = {DirA, DirB};
  const int bends[2] = {BendA, BendB};
  for (int k = 0; k < 2; ++k) {
    const std::vector<int> faces = lists[k]->to_vector(), others = lists[1 - k]->to_vector();

    if (faces.size() == 1 && TreatmentCode != TWSMCornerNoTreatment &&
        !(others.size() == 1 && TWSMAreFacesParallel(faces.front(), others.front())))
      if (MitreEndFace(faces.front(), bends[k]) < 0) return TW_E_FAIL;
    if (faces.empty()) continue;
    CTWScratchEntity move;
    const TWVector3 t = Scaled(Components(dirs[k]), extensions[k]);
    const QZ_VECTOR_t v{{t.x, t.y, t.z}};
    if (QZ_TRANSF_create_translation(&v, move.Out())) return TW_E_FAIL;
    const std::vector<QZ_tag_t> tags(faces.begin(), faces.end()), transforms(faces.size(), move.Get());
    if (QZ_FACE_transform(static_cast<int>(tags.size()), tags.data(), transforms.data(), tw::kLinearTolerance,
                          QZ_LOGICAL_false))
      return TW_E_FAIL;
  }
  return CollapseSliversBeside({BendA, BendB});
}

namespace {

// The foot of p on the line through `at` along the unit d.
TWPoint3 FootOnLine(const TWPoint3 &p, const TWPoint3 &at, const TWVector3 &d) {
  return Move(at, d, TWDot(TWMathPointDifference(p, at), d));
}

bool IsCylindrical(int face) {
  QZ_tag_t surface = 0;
  QZ_class_t klass = 0;
  return QZ_FACE_ask_surf(face, &surface) == QZ_ERROR_no_errors && surface &&
         QZ_ENTITY_ask_class(surface, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_cyl;
}

// The patch sheet fills the wedge between a cylinder and the cylinder one thickness nearer its
// axis. Where the bend face is the concave one (its material lies away from the axis) that would
// put the patch in the empty space inside the bend, so the patch goes on the other layer's
// cylinder instead, its points carried out radially through the thickness: the same stretch of
// the bend's end, filled through the bend's own material. false when the bend cannot be read.
bool PatchSurface(int bend, double thickness, TWPoint3 q[4], int *surface) {
  QZ_tag_t own = 0;
  QZ_CYL_sf_t cyl{};
  TWVector3 n{};
  if (QZ_FACE_ask_surf(bend, &own) || !own || QZ_CYL_ask(own, &cyl) || !NormalAt(bend, &q[0], &n)) return false;
  const TWPoint3 origin = Pt(cyl.basis_set.location.coord);
  const TWVector3 axis = Unit(Vec(cyl.basis_set.axis.coord));
  const auto radial = [&](const TWPoint3 &p) {
    return Unit(TWMathPointDifference(p, FootOnLine(p, origin, axis)));
  };
  *surface = static_cast<int>(own);
  if (TWDot(n, radial(q[0])) >= 0) return true;
  int other = 0;
  QZ_tag_t otherSurface = 0;
  if (TWSMFindCorrespondingFaceOnOtherLayer(bend, &other) < 0 || !other || QZ_FACE_ask_surf(other, &otherSurface) ||
      !otherSurface)
    return false;
  for (int k = 0; k < 4; ++k) q[k] = Move(q[k], radial(q[k]), thickness);
  *surface = static_cast<int>(otherSurface);
  return true;
}

// The cylinder of a face; false when it has none.
bool CylinderOf(int face, QZ_CYL_sf_t *cyl) {
  QZ_tag_t surface = 0;
  return QZ_FACE_ask_surf(face, &surface) == QZ_ERROR_no_errors && surface &&
         QZ_CYL_ask(surface, cyl) == QZ_ERROR_no_errors;
}

bool SameCylinder(const QZ_CYL_sf_t &a, const QZ_CYL_sf_t &b) {
  const TWVector3 axis = Unit(Vec(a.basis_set.axis.coord));
  const TWVector3 off = TWMathPointDifference(Pt(b.basis_set.location.coord), Pt(a.basis_set.location.coord));
  return std::fabs(a.radius - b.radius) < tw::kLinearTolerance &&
         TWMathLength(TWCross(axis, Unit(Vec(b.basis_set.axis.coord)))) < tw::kLinearTolerance &&
         TWMathLength(TWCross(off, axis)) < tw::kLinearTolerance;
}

// The faces next to the bend, the bend's end patch counted as the bend: a patch face on the
// bend's own cylinder that the union left apart from the bend face stands in for it.
bool FacesNextToBend(int bend, std::vector<int> *faces) {
  QZ_CYL_sf_t own{};
  TAG_LIST around;
  if (!CylinderOf(bend, &own) || !Related(bend, TWFaceClass, &around)) return false;
  std::vector<int> span{bend};
  for (int g : around.to_vector()) {
    QZ_CYL_sf_t other{};
    if (CylinderOf(g, &other) && SameCylinder(own, other)) span.push_back(g);
  }
  for (int part : span) {
    TAG_LIST next;
    if (!Related(part, TWFaceClass, &next)) return false;
    for (int g : next.to_vector())
      if (std::find(span.begin(), span.end(), g) == span.end() && std::find(faces->begin(), faces->end(), g) == faces->end())
        faces->push_back(g);
  }
  return true;
}

// The union may leave the patch's faces on the bend's cylinders apart from the bend's faces there
// (their common arc carries the patch's few 1e-6 of precision): the bend face takes its patch
// face over, so that the bend's end and the marks on it belong to the bend, as the closing of the
// corner expects. A face that cannot be joined stays apart.
void JoinPatchIntoBend(int bend) {
  QZ_CYL_sf_t own{};
  TAG_LIST around;
  if (!CylinderOf(bend, &own) || !Related(bend, TWFaceClass, &around)) return;
  for (int g : around.to_vector()) {
    QZ_CYL_sf_t other{};
    int edge = 0, fin = 0;
    QZ_logical_t positive = QZ_LOGICAL_false;
    if (!CylinderOf(g, &other) || !SameCylinder(own, other) || TWSMFindCommonEdgeOfFaces(bend, g, &edge) || !edge ||
        TWSMGetFinOfEdgeOnFace(edge, g, &fin) || QZ_FIN_is_positive(fin, &positive))
      continue;
    (void)QZ_EDGE_euler_delete_with_face(edge, positive);
  }
}

// The union merges the patch's corner onto the bend's corner vertex a few 1e-6 off the point where
// the curves of its edges meet (3.3e-6 on channel C, within the vertex's precision), and lookups of
// the corner vertex by its point then miss it: the vertex goes back onto that point. A vertex that
// cannot be moved stays where it is.
void PinCornerVertex(int body, const TWPoint3 &at) {
  TAG_LIST vertices;
  if (!Related(body, TWVertexClass, &vertices)) return;
  for (int v : vertices.to_vector()) {
    TWPoint3 p{};
    if (!VertexPoint(v, &p)) continue;
    const double off = Distance(p, at);
    // The first line of a patch whose start lies square to the corner vertex: a short step back so
    // the patch outline keeps four sides.
    if (off >= tw::kPointTolerance || off < kPinnedVertex) continue;
    const QZ_POINT_sf_t sf{{{at.x, at.y, at.z}}};
    QZ_tag_t point = 0;
    const QZ_tag_t topol[1] = {static_cast<QZ_tag_t>(v)};
    if (QZ_POINT_create(&sf, &point)) return;
    if (QZ_TOPOL_detach_geom(1, topol) || QZ_VERTEX_attach_points(1, topol, &point)) {
      TWDeleteScratch(point);
      return;
    }
    (void)QZ_VERTEX_optimise(topol[0]);  // a tidy-up only
    return;
  }
}

// Gives the body's edge that runs from a to b close-corner role 6; false when there is none. The
// union may leave the corner vertex anywhere on the patch's short step back from it.
bool MarkBendEndEdge(int body, const TWPoint3 &a, const TWPoint3 &b) {
  TAG_LIST edges;
  if (!Related(body, TWEdgeClass, &edges)) return false;
  for (int e : edges.to_vector()) {
    TWPoint3 s{}, t{};
    const auto at = [](const TWPoint3 &p, const TWPoint3 &q) { return Distance(p, q) < tw::kPointTolerance; };
    if (EdgeEnds(e, &s, &t) && ((at(s, a) && at(t, b)) || (at(s, b) && at(t, a))))
      return TWSMPutCloseCornerAttribute(e, TWSMCornerRolePatchEdge) >= 0;
  }
  return false;
}

}  // namespace

// Each bend's end is filled up to the flange's new end before the flange moves, so the bend and
// its flange stay one sheet; side B only after side A's patch is in.
int CCloseCornerControl_3::BuildCornerPatches() {
  struct PatchSide {
    int bend;
    const TWPoint3 &vertexPoint;
    TWPoint3 *endPoint;
    TWVector3 dir;
    double extension;
    int bendBody;
    int list;
  };
  const PatchSide sides[2] = {{BendA, VertexPointA, &EndPointA, Components(DirA), ExtensionA, BendBodyA, 1},
                              {BendB, VertexPointB, &EndPointB, Components(DirB), ExtensionB, BendBodyB, 2}};
  for (const PatchSide &s : sides) {
    const TWPoint3 end = *s.endPoint, &vertex = s.vertexPoint;
    // Overlapping flanges of a corner without a treatment step are cut back instead of filled.
    const bool cutBack = TreatmentCode == TWSMCornerNoTreatment && s.extension < 0;
    TWPoint3 q[4] = {end, vertex, vertex, Move(end, s.dir, s.extension)};
    if (!cutBack) {
      if (!BaseFaceIsOuter) q[0] = Move(end, s.dir, -1.2 * Distance(FootOnLine(vertex, end, s.dir), end));
      q[1] = FootOnLine(q[0], vertex, s.dir);
      if (TWMathPointsEqual(q[1], vertex)) q[1] = Move(vertex, s.dir, -tw::kPointTolerance);
    }
    *s.endPoint = q[3];
    int surface = 0;
    if (!PatchSurface(s.bend, Thickness, q, &surface)) return TW_E_FAIL;
    int made = 0;
    TAG_LIST arcEdges;
    if (const int status = TWSMBuildCornerPatchSheet(surface, q, Thickness, FeatureType, Version,
                                                     &made, &arcEdges);
        status < 0)
      return status;
    CTWScratchBody patch(made);
    TAG_LIST faces;
    if (!Related(made, TWFaceClass, &faces)) return TW_E_FAIL;
    for (int face : faces.to_vector())
      if (!(SyncMode && IsCylindrical(face)) && NameCornerFace(face, BaseFace, 1, 601, s.list))
        return TW_E_FAIL;
    if (cutBack) {
      TAG_LIST kept;
      if (const int status = TWSMBooleanAndCollectToolFaces(s.bendBody, made, 0, &kept, 1); status < 0) return status;
    } else if (const int status = TWSMUniteMergingImprints(s.bendBody, made); status < 0) {
      return status;
    }
    patch.Release();  // the boolean took the patch into the bend's body
    if (!cutBack) {
      PinCornerVertex(Body, vertex);
      JoinPatchIntoBend(s.bend);
      int other = 0;
      if (TWSMFindCorrespondingFaceOnOtherLayer(s.bend, &other) >= 0 && other) JoinPatchIntoBend(other);
    }
    // The patch's edge on the bend's own cylinder from the corner vertex to the new end is where
    // the closed corner will meet the bend; a missing mark only costs the rebuild its hint.
    if (!cutBack) (void)MarkBendEndEdge(Body, vertex, *s.endPoint);
  }
  return 0;
}

int CCloseCornerControl_3::MitreEndFace(int face, int) {
  const int side = ShareEdge(face, FlangeA) ? FlangeA : ShareEdge(face, FlangeB) ? FlangeB : 0;
  if (!side) return 0;
  int edge = 0;
  if (const int status = TWSMFindCommonEdgeOfFaces(face, side, &edge)) return status;
  TWPoint3 s{}, e{};
  TWVector3 nK{}, nF{};
  if (!edge || !EdgeEnds(edge, &s, &e) || !NormalAt(DividingFace, nullptr, &nK) || !NormalAt(face, nullptr, &nF))
    return TW_E_FAIL;
  const TWVector3 u = Unit(TWMathPointDifference(s, e));
  if (std::fabs(1 - std::fabs(TWDot(nF, nK))) < tw::kPointTolerance ||
      std::fabs(TWDot(u, nK)) < tw::kLinearTolerance)
    return 0;
  const int thicknessFace = CornerThicknessFace();
  if (!thicknessFace) return TW_E_FAIL;
  std::vector<int> around;
  if (!FacesNextToBend(side == FlangeA ? BendA : BendB, &around)) return TW_E_FAIL;
  int g = 0;
  for (int f : around) {
    TWVector3 n{};
    // A face square to F counts as facing its way: its normal is read back only to rounding.
    if (!g && !TWSMHasSMFaceAttribute(f, nullptr) && ShareEdge(f, face) && NormalAt(f, nullptr, &n) &&
        TWDot(n, nF) >= -tw::kLinearTolerance)
      g = f;
  }
  int e2 = 0;
  if (const int status = TWSMFindCommonEdgeOfFaces(g, face, &e2)) return status;
  if (TWDot(nF, nK) < 0) nK = Scaled(nK, -1);
  TWVector3 nT{}, nS{};
  if (!NormalAt(thicknessFace, nullptr, &nT) || !NormalAt(side, nullptr, &nS)) return TW_E_FAIL;
  double angle = std::acos(std::fmax(-1.0, std::fmin(1.0, TWDot(u, Unit(TWCross(nS, nK))))));
  if (angle > tw::kPi / 2) angle = tw::kPi - angle;
  if (TWDot(TWCross(nF, nK), nT) < 0) angle = -angle;
  TWPoint3 s2{}, end2{};
  if (!e2 || !EdgeEnds(e2, &s2, &end2)) return TW_E_FAIL;
  TWVector3 axis = Unit(TWMathPointDifference(s2, end2));
  if (TWDot(axis, nT) < 0) axis = Scaled(axis, -1);
  CTWScratchEntity turn;
  const QZ_VECTOR_t at{{s2.x, s2.y, s2.z}}, dir{{axis.x, axis.y, axis.z}};
  if (QZ_TRANSF_create_rotation(&at, &dir, angle, turn.Out())) return TW_E_FAIL;
  const QZ_tag_t faces[1] = {face}, transforms[1] = {turn.Get()};
  return QZ_FACE_transform(1, faces, transforms, tw::kLinearTolerance, QZ_LOGICAL_false) ? TW_E_FAIL : 0;
}

int CCloseCornerControl_3::ApplyCornerTreatment() {
  int status = 0;
  if (TreatmentCode == TWSMCornerClosedBends) {
    status = RebuildClosedCorner();
  } else if (TreatmentCode == TWSMCornerCircularRelief) {
    status = ApplyCircularRelief();
    if (status < 0) return TW_E_FAIL;
  }
  if (!BaseFaceIsOuter && TreatmentCode != TWSMCornerTrimmedBends && !ReliefCut) Status = 2171;
  return status;
}

namespace {

// The edge of the bend marked as a bend end (role 6) that holds the point; 0 when none. false when
// the bend's edges cannot be listed.
bool MarkedBendEnd(int bend, const TWPoint3 &p, int *edge) {
  *edge = 0;
  TAG_LIST edges;
  if (!Related(bend, TWEdgeClass, &edges)) return false;
  for (int e : edges.to_vector()) {
    int role = 0;
    // The patch's union leaves the vertex at the bend's corner a few 1e-6 off its place (within the
    // vertex's own precision) while the edge's curve still ends there: the curve's end counts.
    if (!*edge && TWSMHasCloseCornerAttribute(e, &role) && role == TWSMCornerRolePatchEdge &&
        TWSMEdgeContainsPointOrEndPoint(p.x, p.y, p.z, e))
      *edge = e;
  }
  return true;
}

}  // namespace

int CCloseCornerControl_3::RebuildClosedCorner() {
  int edgeA = 0, edgeB = 0;
  if (!MarkedBendEnd(BendA, VertexPointA, &edgeA) || !MarkedBendEnd(BendB, VertexPointB, &edgeB)) return 0;
  if (MergeCornerPiecesFallback() < 0) return TW_E_FAIL;
  SidesPending = 1;
  TAG_LIST made;
  if (TWSMReplaceCornerByPlanarFace(edgeA, edgeB, CornerEdge, &made) < 0) return TW_E_FAIL;
  for (int face : made.to_vector()) {
    int role = 0;
    if (TWSMHasCloseCornerAttribute(face, &role) && role == TWSMCornerRoleCornerFace &&
        NameCornerFace(face, BaseFace, 1, 601, 3))
      return TW_E_FAIL;
  }
  if (TreatmentCode == TWSMCornerCircularRelief && !ReliefCut) {
    // The size rides on a close-corner record; the corner edge has none of its own (only the bend
    // ends were marked), so it is marked as an edge of the corner's bodies first.
    int role = 0;
    if (!TWSMHasCloseCornerAttribute(CornerEdge, &role)) (void)TWSMPutCloseCornerAttribute(CornerEdge, TWSMCornerRolePatchEdge);
    for (int edge : {edgeA, edgeB, CornerEdge})
      (void)TWSMSetCloseCornerSize(edge, Diameter / 2);  // the size guides a later rebuild only
  }
  return 0;
}

int CCloseCornerControl_3::ApplyCircularRelief() {
  double half = Diameter / 2;
  int flag = 1;
  TWPoint3 corners[2]{};
  if (AskReliefSize(EndPointA, EndPointB, &half, &flag, corners) < 0) return TW_E_FAIL;
  ReliefCut = flag;
  Diameter = 2 * half;
  if (!flag) return RebuildClosedCorner() < 0 || CutReliefCone() < 0 ? TW_E_FAIL : 0;
  if (CutCircularReliefs(corners[0], corners[1]) < 0) return TW_E_FAIL;
  // In history-free mode a relief that took a flange's first end face leaves the record unusable.
  for (const TAG_LIST *ends : {&FlangeEndFacesA, &FlangeEndFacesB}) {
    if (!SyncMode || ends->valid_count() == 0) continue;
    QZ_logical_t alive = QZ_LOGICAL_false;
    if (QZ_ENTITY_is(ends->to_vector().front(), &alive) || !alive) return TW_E_FAIL;
  }
  return 0;
}

int CCloseCornerControl_3::CutReliefCone() {
  int ends[2] = {0, 0};
  if (!EdgeVertices(CornerEdge, ends)) return TW_E_FAIL;
  std::vector<int> marked;
  for (int v : ends) {
    TAG_LIST atVertex;
    if (!Related(v, TWEdgeClass, &atVertex)) return TW_E_FAIL;
    for (int e : atVertex.to_vector()) {
      int role = 0;
      if (marked.size() < 2 && e != CornerEdge && TWSMHasCloseCornerAttribute(e, &role) && role == TWSMCornerRolePatchEdge &&
          std::find(marked.begin(), marked.end(), e) == marked.end())
        marked.push_back(e);
    }
  }
  // The cone runs between two bend-end edges: without both there is no cone to cut.
  if (marked.size() < 2) return TW_E_FAIL;
  TAG_LIST cone;
  if (TWSMCutCornerCone(marked[0], marked[1], CornerEdge, &cone) < 0) return TW_E_FAIL;
  for (int face : cone.to_vector())
    if (NameCornerFace(face, BaseFace, 1, 606, 3) || TWSMPutCloseCornerAttribute(face, TWSMCornerRoleFillFace) < 0)
      return TW_E_FAIL;
  return 0;
}
