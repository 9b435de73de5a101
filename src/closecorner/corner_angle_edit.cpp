// A three-bend corner filled again after one of its bends took a new angle: a patch spans the
// corner's three edges and runs to the corner point where the flanges' side edges meet; it is
// thickened to the sheet and united with the part.
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "closecorner/corner_topology.h"
#include "closecorner/corner_angle_edit.h"
#include "closecorner/closed_corner_fold.h"
#include "featurecore/sweep_output.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_imprint.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/geometric_predicates.h"

using namespace twcc;

namespace {

constexpr int kFitRefused = 18103;

struct Segment {
  TWPoint3 start{}, end{};
};

bool EdgeEnds(int edge, int ends[2], Segment *s) {
  return EdgeVertices(edge, ends) && VertexPoint(ends[0], &s->start) && VertexPoint(ends[1], &s->end);
}

// The end of the edge that is not an end of the other edge; 0 when both are.
int EndAwayFrom(int edge, int other) {
  int ends[2] = {0, 0}, otherEnds[2] = {0, 0};
  if (!EdgeVertices(edge, ends) || !EdgeVertices(other, otherEnds)) return 0;
  for (int v : ends)
    if (v != otherEnds[0] && v != otherEnds[1]) return v;
  return 0;
}

// The first thickness edge that shares a vertex with the edge and is not the excluded one.
int ThicknessEdgeBeside(int edge, int excluded) {
  for (int e : Related(edge, TWEdgeClass).to_vector())
    if (e != excluded && e != edge && TWSMIsThicknessEdge(e)) return e;
  return 0;
}

TWPoint3 Mid(const TWPoint3 &a, const TWPoint3 &b) {
  return TWMathMakePoint((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
}

TWPoint3 Along(const TWPoint3 &p, const TWVector3 &d, double s) {
  return TWMathMakePoint(p.x + s * d.x, p.y + s * d.y, p.z + s * d.z);
}

// The point nearest both lines: the middle of their common perpendicular, which is where they
// cross when they meet. After an angle edit the two flanges' side edges need not meet any more,
// and the crossing of their projections into one plane can fall far off the corner. False for
// parallel lines.
bool NearestToBothLines(const Segment &a, const Segment &b, TWPoint3 *k) {
  const TWVector3 u = TWMathPointDifference(a.end, a.start), v = TWMathPointDifference(b.end, b.start);
  const TWVector3 w = TWMathPointDifference(a.start, b.start);
  const double uu = TWDot(u, u), uv = TWDot(u, v), vv = TWDot(v, v);
  const double uw = TWDot(u, w), vw = TWDot(v, w);
  const double det = uu * vv - uv * uv;
  if (uu <= 0 || vv <= 0 || det <= tw::kParallelTolerance * uu * vv) return false;
  const double s = (uv * vw - vv * uw) / det, t = (uu * vw - uv * uw) / det;
  *k = Mid(Along(a.start, u, s), Along(b.start, v, t));
  return true;
}

// The corner point K from the side edges beside A and B.
bool CornerPoint(int a, int b, int c, TWPoint3 *k) {
  int ends[2] = {0, 0};
  Segment sa{}, sb{};
  if (!EdgeEnds(a, ends, &sa) || !EdgeEnds(b, ends, &sb)) return false;
  const int ta = ThicknessEdgeBeside(a, c), tb = ThicknessEdgeBeside(b, c);
  Segment la{}, lb{};
  if (ta && tb && EdgeEnds(ta, ends, &la) && EdgeEnds(tb, ends, &lb) &&
      TWDot(Unit(TWMathPointDifference(la.end, la.start)), Unit(TWMathPointDifference(lb.end, lb.start))) <
          // side edges that do not run together
          tw::kLinearTolerance &&
      NearestToBothLines(la, lb, k))
    return true;
  *k = Mid(Mid(sa.start, sa.end), Mid(sb.start, sb.end));
  return true;
}

bool EdgeCurve(int edge, QZ_tag_t *curve, QZ_INTERVAL_t *interval) {
  return QZ_EDGE_ask_curve(edge, curve) == 0 && *curve && QZ_EDGE_find_interval(edge, interval) == 0;
}

bool LineCurve(const TWPoint3 &from, const TWPoint3 &to, QZ_tag_t *curve, QZ_INTERVAL_t *interval) {
  const TWVector3 d = TWMathPointDifference(to, from);
  const double length = TWMathLength(d);
  if (length <= tw::kLinearTolerance) return false;
  const TWVector3 u = Unit(d);
  QZ_LINE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{from.x, from.y, from.z}};
  sf.basis_set.axis = QZ_VECTOR_t{{u.x, u.y, u.z}};
  *interval = QZ_INTERVAL_t{{0.0, length}};
  return QZ_LINE_create(&sf, curve) == 0;
}

// The depth of the sheet at K, a vertex of the patch: its distance from the other layer's plane,
// or where that face is a bend the part's thickness.
int SheetDepthAt(int other, int part, const TWPoint3 &k, double *depth) {
  TWPoint3 onOther{};
  if (SurfaceClass(other) == QZ_CLASS_plane) {
    if (ProjectOnPlane(other, k, &onOther)) return TW_E_FAIL;
    *depth = TWMathLength(TWMathPointDifference(k, onOther));
  } else if (TWSMGetPartThickness(part, depth)) {
    return TW_E_FAIL;
  }
  return *depth > tw::kLinearTolerance ? 0 : TW_E_FAIL;
}

// The sheet spanning A, C, B and the two lines from their far ends to K.
int MakePatch(int a, int b, int c, const TWPoint3 &k, CTWScratchBody *sheet) {
  const int aFar = EndAwayFrom(a, c), bFar = EndAwayFrom(b, c);
  TWPoint3 pa{}, pb{};
  if (!aFar || !bFar || !VertexPoint(aFar, &pa) || !VertexPoint(bFar, &pb)) return TW_E_FAIL;
  QZ_tag_t curves[5] = {0, 0, 0, 0, 0};
  QZ_INTERVAL_t bounds[5]{};
  if (!EdgeCurve(a, &curves[0], &bounds[0]) || !EdgeCurve(c, &curves[1], &bounds[1]) ||
      !EdgeCurve(b, &curves[2], &bounds[2]) || !LineCurve(pb, k, &curves[3], &bounds[3]) ||
      !LineCurve(k, pa, &curves[4], &bounds[4]))
    return TW_E_FAIL;
  const CTWScratchEntity line1(curves[3]), line2(curves[4]);
  QZ_CURVE_make_wire_body_o_t options{};
  options.o_t_version = 2;
  // the wire joins the part's own edges end to end
  options.tolerance = tw::kLinearTolerance;
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<int> index;
  if (TW_QZ_CURVE_make_wire_body_2(5, curves, bounds, &options, sheet->Out(), edges.count_out(), edges.out(),
                                   index.out()) ||
      edges.count() != 5)
    return TW_E_FAIL;
  const QZ_tag_t first = edges[0];
  QZ_tag_t face = 0;
  int check = 0;
  if (QZ_EDGE_make_faces_from_wire(1, &first, nullptr, nullptr, &face) || !face) return TW_E_FAIL;
  const int fitted = QZ_FACE_attach_surf_fitting(face, QZ_LOGICAL_false, &check);
  return fitted == 0 && check != kFitRefused ? 0 : TW_E_FAIL;
}

// A corner with a size keeps a disc of that radius open round K: the circle, square to the
// patch and started along C, is imprinted and the sector at K taken out of the sheet. A size
// that would reach across to the other edge stays just inside half their distance.
int CutCornerDisc(int patch, int a, int b, int c, const TWPoint3 &k) {
  double size = 0;
  if (TWSMGetCloseCornerSize(a, &size)) return TW_E_FAIL;
  // a corner size this small cuts no disc
  if (size <= tw::kPointTolerance) return 0;
  const double distance = TWSMGetTopolDistance(a, b);
  if (distance >= kTWSMNoDistance) return TW_E_FAIL;
  // a disc kept this far inside half the edges' distance
  if (size >= distance / 2) size = distance / 2 - tw::kPointTolerance;
  if (size <= tw::kPointTolerance) return 0;
  QZ_tag_t face = 0;
  double kk[3] = {k.x, k.y, k.z}, n[3];
  int cEnds[2] = {0, 0};
  Segment sc{};
  if (QZ_BODY_ask_first_face(patch, &face) || !TWGetFaceNormalAtPoint(face, kk, n) || !EdgeEnds(c, cEnds, &sc))
    return TW_E_FAIL;
  // The reference runs along C, turned into the circle's plane.
  const TWVector3 axis = Unit(Vec(n)), along = TWMathPointDifference(sc.end, sc.start);
  const double up = TWDot(axis, along);
  const TWVector3 ref = Unit(TWMathMakeVector(along.x - up * axis.x, along.y - up * axis.y, along.z - up * axis.z));
  if (TWMathIsZeroVector(ref)) return TW_E_FAIL;
  QZ_CIRCLE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{k.x, k.y, k.z}};
  sf.basis_set.axis = QZ_VECTOR_t{{axis.x, axis.y, axis.z}};
  sf.basis_set.ref_direction = QZ_VECTOR_t{{ref.x, ref.y, ref.z}};
  sf.radius = size;
  QZ_tag_t circle = 0;
  if (QZ_CIRCLE_create(&sf, &circle)) return TW_E_FAIL;
  const CTWScratchEntity owned(circle);
  const QZ_INTERVAL_t whole{{0.0, 2 * tw::kPi}};
  TWKernelArray<QZ_tag_t> made;
  if (TW_QZ_BODY_imprint_curves_normal(patch, 1, &circle, &whole, tw::kLinearTolerance, made.count_out(), made.out()))
    return TW_E_FAIL;
  for (int v : Related(patch, TWVertexClass).to_vector()) {
    TWPoint3 p{};
    if (!VertexPoint(v, &p) || !TWMathPointsEqual(p, k)) continue;
    const TAG_LIST around = Related(v, TWFaceClass);
    if (around.valid_count() == 0 || QZ_FACE_delete_from_sheet_body(around.to_vector().front())) return TW_E_FAIL;
  }
  return 0;
}

// The face of the edge with a sheet-metal bend or face attribute, else its second face; 0 when the
// edge has not two faces.
int SheetFaceAt(int edge) {
  int faces[2] = {0, 0};
  if (!TwoFaces(edge, faces)) return 0;
  return TWSMHasSMBendAttribute(faces[0], nullptr) || TWSMHasSMFaceAttribute(faces[0], nullptr) ? faces[0] : faces[1];
}

// How nearly the patch runs on from the sheet face across the edge: the dot of the two normals
// at the edge's middle (1 when the patch meets it tangent, as a sound fill does).
bool TangencyAt(int patchFace, int edge, double *dot) {
  double mid[3], np[3], ns[3];
  const int sheet = SheetFaceAt(edge);
  if (!sheet || TWSMGetEdgeMidPoint(edge, mid) || !TWGetFaceNormalAtPoint(sheet, mid, ns) || !TWGetFaceNormalAtPoint(patchFace, mid, np)) return false;
  *dot = TWDot(Unit(Vec(ns)), Unit(Vec(np)));
  return true;
}

// The patch turned to face the way S faces at A's middle.
int OrientWithSheet(int s, int a, int patch) {
  double mid[3], ns[3], np[3];
  QZ_tag_t face = 0;
  if (TWSMGetEdgeMidPoint(a, mid) || !TWGetFaceNormalAtPoint(s, mid, ns) || QZ_BODY_ask_first_face(patch, &face) ||
      !TWGetFaceNormalAtPoint(face, mid, np))
    return TW_E_FAIL;
  return TWDot(Vec(ns), Vec(np)) < 0 && QZ_BODY_reverse_orientation(patch) ? TW_E_FAIL : 0;
}

// A sound fill leaves each bend tangent: thickened, its side along the edge then lies in the
// bend's end face. A patch that leaves a bend at an angle would stand out of the sheet there by
// the thickness times its sine, and is refused once that passes the point tolerance. (The
// kernel's fit spans the edges without regard to the faces beyond them.)
bool RunsOnFromBends(int patch, std::initializer_list<int> edges, double thickness) {
  QZ_tag_t face = 0;
  if (QZ_BODY_ask_first_face(patch, &face)) return false;
  for (int edge : edges) {
    double dot = 0;
    if (!TangencyAt(face, edge, &dot) || dot <= 0 || thickness * std::sqrt(std::max(0.0, 1 - dot * dot)) >
                                                         tw::kPointTolerance)
      return false;
  }
  return true;
}

// The patch fitted again, held tangent to the bends beyond the corner edges (their sheet faces):
// the plain fit spans the edges without regard to the faces beyond them.
int FitTangentToBends(int patch, std::initializer_list<int> edges) {
  std::vector<QZ_tag_t> along, sheets;
  for (int edge : edges) {
    const int sheet = SheetFaceAt(edge);
    if (!sheet) return TW_E_FAIL;
    along.push_back(edge);
    sheets.push_back(sheet);
  }
  QZ_tag_t face = 0;
  return QZ_BODY_ask_first_face(patch, &face) ||
                 QZ_FACE_attach_surf_fitting_tangent(face, static_cast<int>(along.size()), along.data(), sheets.data())
             ? TW_E_FAIL
             : 0;
}

// A patch spanned from the plain fit when that runs on from the bends, else from the fit held
// tangent to them (which may find no surface); faced as S faces at A's middle.
bool SpansTangent(int s, int a, int b, int c, double thickness, int patch) {
  if (OrientWithSheet(s, a, patch)) return false;
  if (RunsOnFromBends(patch, {a, b, c}, thickness)) return true;
  return FitTangentToBends(patch, {a, b, c}) == 0 && OrientWithSheet(s, a, patch) == 0 &&
         RunsOnFromBends(patch, {a, b, c}, thickness);
}

// The thickened patch stays within the part's box: a fill that folds over on itself (where its
// wire turns back, the plain fit's lump or the tangent fit's fold near the flanges' ends) stands
// out of the sheet, and the union of such a body takes minutes before it fails.
bool WithinPartBox(int part, int patch) {
  QZ_BOX_t whole{}, fill{};
  if (QZ_TOPOL_find_box(part, &whole) || QZ_TOPOL_find_box(patch, &fill)) return false;
  const double slack = tw::kPointTolerance;
  for (int i = 0; i < 3; ++i)
    if (fill.coord[i] < whole.coord[i] - slack || fill.coord[i + 3] > whole.coord[i + 3] + slack) return false;
  return true;
}

// Thickened behind to the sheet, so that it lies over the other layer's side.
int ThickenBehind(int featureType, unsigned computeVersion, double thickness, int patch) {
  const int version = TWGetThickenVersionForFeature(&featureType, &computeVersion, 0);
  // the patch is thickened exactly to the sheet
  return TW_QZ_BODY_thicken_simple_by_version(patch, 0.0, thickness, tw::kLinearTolerance, 0, version) ? TW_E_FAIL : 0;
}

// Every face of the thickened patch is marked for closing again; its two sheet faces, the patch
// itself and the face behind it, take the sheet's face attribute. (Normals compared with S's at
// no position mean nothing on a bend or a fitted face: the back face is told by touching no
// patch face, the side faces by touching one.)
int MarkPatchFaces(int body, const std::vector<int> &front) {
  const auto isFront = [&](int f) { return std::find(front.begin(), front.end(), f) != front.end(); };
  for (int f : Related(body, TWFaceClass).to_vector()) {
    if (TWSMSetCloseCornerRoleAndValue(f, TWSMCornerRoleOpenedFace, 0) < 0) return TW_E_FAIL;
    bool side = false;
    for (int g : Related(f, TWFaceClass).to_vector()) side = side || isFront(g);
    int attribute = 0;
    if ((isFront(f) || !side) && !TWSMPlaceSMFaceAttribute(f, &attribute).Success()) return TW_E_FAIL;
  }
  return 0;
}

}  // namespace

int TWSMRebuildCornerForAngleEdit(int a, int b, int c, int featureType, unsigned computeVersion,
                                  TAG_LIST *newFaces) {
  if (!newFaces || !a || !b || !c) return TW_E_INVALIDARG;
  const int s = SheetFaceAt(a);
  int o = 0;
  if (!s) return TW_E_FAIL;
  if (const int status = OtherLayer(s, &o); status < 0) return status;
  const int part = BodyOf(a);
  TWPoint3 k{};
  double thickness = 0;
  if (!part || !CornerPoint(a, b, c, &k) || SheetDepthAt(o, part, k, &thickness)) return TW_E_FAIL;
  CTWScratchBody patch;
  if (MakePatch(a, b, c, k, &patch) || CutCornerDisc(patch.Get(), a, b, c, k)) return TW_E_FAIL;
  const std::vector<int> front = Related(patch.Get(), TWFaceClass).to_vector();
  if (!SpansTangent(s, a, b, c, thickness, patch.Get()) ||
      ThickenBehind(featureType, computeVersion, thickness, patch.Get()) || !WithinPartBox(part, patch.Get()) ||
      MarkPatchFaces(patch.Get(), front))
    return TW_E_FAIL;
  const std::vector<int> made = Related(patch.Get(), TWFaceClass).to_vector();
  if (TWSMUniteCornerBody(part, patch.Get(), false)) return TW_E_FAIL;
  patch.Release();  // the unite consumed it
  for (int f : made)
    if (TWEntityExists(f)) newFaces->add(f);
  return 0;
}
