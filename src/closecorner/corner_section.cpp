// The corner section of a closed corner: the bend piece's end faces are pushed out along the bend
// and the piece is cut back by a bent sheet that runs square to the layers from the corner vertex
// to the side's corner point and then on in the flange's end plane. The closing treatment of the
// two-bend control and the corner re-creation after an unfold or refold both cut this way.
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/kernel_array.h"
#include "closecorner/corner_geometry.h"
#include "closecorner/corner_tolerances.h"
#include "closecorner/corner_topology.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/library_shortcuts.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/planar_sheets.h"

using namespace twcc;

namespace {

constexpr int kOuterLayerBit = 0x4;
constexpr double kPullIn = 6.6666666666666675e-6;
constexpr double kPushFactor = 50.0;

TWVector3 Scaled(const TWVector3 &v, double s) { return TWMathMakeVector(v.x * s, v.y * s, v.z * s); }
TWVector3 Sum(const TWVector3 &a, const TWVector3 &b) { return TWMathMakeVector(a.x + b.x, a.y + b.y, a.z + b.z); }
TWVector3 Diff(const TWPoint3 &a, const TWPoint3 &b) { return TWMathPointDifference(a, b); }
TWPoint3 At(const TWPoint3 &p, const TWVector3 &v) { return TWMathPointPlusVector(p, v); }
TWPoint3 At(const TWPoint3 &p, const TWVector3 &a, const TWVector3 &b) { return At(At(p, a), b); }
double Distance(const TWPoint3 &a, const TWPoint3 &b) { return TWMathLength(Diff(a, b)); }
TWVector3 Components(const TWDirection3 &d) { return TWMathDirectionComponents(d); }

TWVector3 Snapped(const TWVector3 &v) {
  TWDirection3 d{};
  TWSMGetSnappedUnitVector(&d, &v);
  return Components(d);
}

// The normal of the sheet's first face, false when it cannot be read.
bool SheetNormal(int sheet, TWVector3 *n) {
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_BODY_ask_faces(sheet, faces.count_out(), faces.out()) || faces.count() == 0) return false;
  return TWGetFaceUnitNormal(faces[0], n);
}

// Reverses the sheet when its face normal points against the wanted side.
bool OrientSheet(int sheet, const TWVector3 &wanted, TWVector3 *normal = nullptr) {
  TWVector3 n{};
  if (!SheetNormal(sheet, &n)) return false;
  if (TWDot(n, wanted) < 0) {
    if (QZ_BODY_reverse_orientation(sheet)) return false;
    n = Scaled(n, -1);
  }
  if (normal) *normal = n;
  return true;
}

bool Strip(const TWPoint3 (&corners)[4], CTWScratchBody *sheet) {
  return TWCreatePlanarSheetFromPoints(4, corners, sheet->Out()) == 0 && sheet->Get();
}

// How far the face reaches against d: the projection on d of its point furthest back.
bool NearestAlong(int face, const TWVector3 &d, double *at) {
  const QZ_VECTOR_t back = TWToKernel(Scaled(d, -1));
  const QZ_VECTOR_t none{{0, 0, 0}};  // any point as far back will do
  QZ_VECTOR_t p{};
  QZ_tag_t holder = 0;
  if (QZ_FACE_find_extreme(face, &back, &none, &none, &p, &holder)) return false;
  *at = TWDot(Diff(TWPointFrom(p), TWMathMakePoint(0, 0, 0)), d);
  return true;
}

// Whether the face lies wholly past `limit` along d, told without measuring where that can be
// told: not when one of its vertices lies back before the limit (the face reaches at least that
// far back), yes when its box lies past it (the box holds the face). Either answer holds by a
// margin, so a face near the limit is left to the measure. 1 yes, 0 no, -1 not told.
int ToldPastLimit(int face, const TWVector3 &d, double limit) {
  constexpr double kMargin = tw::kPointTolerance;
  TWKernelArray<QZ_tag_t> vertices;
  if (QZ_FACE_ask_vertices(face, vertices.count_out(), vertices.out())) return -1;
  for (int i = 0; i < vertices.count(); ++i) {
    TWPoint3 p{};
    if (!VertexPoint(vertices[i], &p)) return -1;
    if (TWDot(Diff(p, TWMathMakePoint(0, 0, 0)), d) < limit - kMargin) return 0;
  }
  QZ_BOX_t box{};
  if (QZ_TOPOL_find_box(face, &box)) return -1;
  const double along[3] = {d.x, d.y, d.z};
  double back = 0;  // the box's corner furthest back along d
  for (int k = 0; k < 3; ++k) back += std::fmin(box.coord[k] * along[k], box.coord[k + 3] * along[k]);
  return back >= limit + kMargin ? 1 : -1;
}

// Whether the face lies wholly past `limit` along d: told by its vertices and box where they
// can (a library shortcut), else measured.
bool PastLimit(int face, const TWVector3 &d, double limit, bool *past) {
  if (TWLibraryShortcutsOn()) {
    if (const int told = ToldPastLimit(face, d, limit); told >= 0) {
      TWNoteLibraryShortcutTaken(TWLibraryShortcut::EndFacesByVerticesAndBoxes);
      *past = told == 1;
      return true;
    }
  }
  double at = 0;
  if (!NearestAlong(face, d, &at)) return false;
  *past = at >= limit;
  return true;
}

// The faces to push: the given ends and every face of the same end that lies wholly past where
// they start along d, reached from them across edges. An end refolded as several faces can
// carry pieces beyond the given ones; pushed alone, the given faces would run through them.
bool WholeEnd(const std::vector<int> &given, const TWVector3 &d, std::vector<int> *faces) {
  double start = 0;
  for (size_t i = 0; i < given.size(); ++i) {
    double at = 0;
    if (!NearestAlong(given[i], d, &at)) return false;
    start = i == 0 ? at : std::fmin(start, at);
  }
  *faces = given;
  std::vector<int> seen = given;
  for (size_t next = 0; next < faces->size(); ++next) {
    TAG_LIST beside;
    if (!TWSMGetAdjacentFaces((*faces)[next], &beside)) return false;
    for (int f : beside.to_vector()) {
      if (!f || std::find(seen.begin(), seen.end(), f) != seen.end()) continue;
      seen.push_back(f);
      bool past = false;
      if (!PastLimit(f, d, start - kTWCornerFaceChangeTolerance, &past)) return false;
      if (past) faces->push_back(f);
    }
  }
  return true;
}

}  // namespace

double TWSMCornerStripScale(int bend, double thickness) {
  double radius = 0;
  if (!bend || !TWSMGetBendRadius(bend, &radius)) radius = 0;
  return std::fmax(1.0, 10 * (radius + thickness));
}

int TWSMSectionCornerWithBentSheet(const TWSMBentSheetArgs &a, TAG_LIST *made) {
  const std::vector<int> faces = a.pushed ? a.pushed->to_vector() : std::vector<int>{};
  if (faces.empty()) return TW_E_FAIL;
  int target = BodyOf(faces.front());
  int other = 0;
  if (const int status = OtherLayer(a.faceA, &other)) return status;
  TWPoint3 m1{}, c1{};
  if (const int status = ProjectOnPlane(other, a.cornerPoint, &m1)) return status;
  if (const int status = ProjectOnPlane(other, a.chosen, &c1)) return status;
  TWVector3 nO{};
  if (!target || !TWGetFaceUnitNormal(other, &nO)) return TW_E_FAIL;
  const double h = Distance(a.chosen, c1);
  // One model unit across a millimetre sheet would not reach through it: the strips grow with the bend.
  const double s = TWSMCornerStripScale(a.faceB, h);
  const TWVector3 u = Scaled(Snapped(Diff(c1, a.chosen)), s);
  const TWVector3 v = Scaled(Snapped(Diff(m1, c1)), s);
  const TWVector3 d = Unit(Components(a.direction));
  TWVector3 w = Snapped(TWCross(d, Unit(nO)));
  if (TWDot(w, Diff(c1, m1)) < 0) w = Scaled(w, -1);
  w = Scaled(w, s);
  const TWVector3 minusU = Scaled(u, -1);

  CTWScratchBody s1, s2, s3;
  TWVector3 n1{};
  if (!Strip({At(m1, u, v), At(c1, u), At(c1, minusU), At(m1, minusU, v)}, &s1) || !OrientSheet(s1.Get(), d, &n1))
    return TW_E_FAIL;
  if (a.flag) {
    TWPoint3 k1{};
    if (const int status = ProjectOnPlane(other, a.other, &k1)) return status;
    if (TWDot(Diff(c1, m1), Diff(k1, c1)) < 0) n1 = Scaled(n1, -1);
    if (!Strip({At(c1, u), At(k1, u), At(a.other, minusU), At(a.chosen, minusU)}, &s3) ||
        !OrientSheet(s3.Get(), n1))
      return TW_E_FAIL;
    if (!Strip({At(k1, u), At(k1, u, w), At(a.other, minusU, w), At(a.other, minusU)}, &s2)) return TW_E_FAIL;
  } else if (!Strip({At(c1, u), At(c1, u, w), At(a.chosen, minusU, w), At(a.chosen, minusU)}, &s2)) {
    return TW_E_FAIL;
  }
  if (!OrientSheet(s2.Get(), n1)) return TW_E_FAIL;

  std::vector<int> tools{static_cast<int>(s2.Get())};
  if (s3) tools.push_back(static_cast<int>(s3.Get()));
  QZ_BODY_boolean_o_t unite{};
  if (QZ_BODY_boolean_o_m(&unite)) return TW_E_FAIL;
  unite.o_t_version = 14;
  unite.function = QZ_boolean_unite_c;
  const int version = TWGetBooleanVersionForFeature(&a.featureType, &a.version, 0);
  int n = 0;
  int *bodies = nullptr;
  const int united = TW_QZ_BODY_boolean_by_version(static_cast<int>(s1.Get()), static_cast<int>(tools.size()),
                                                   tools.data(), &unite, version, &n, &bodies);
  TWKernelArray<int> owned(bodies);
  if (united != 0) return TW_E_FAIL;
  s2.Release();
  s3.Release();
  if (n != 1) return TW_E_FAIL;
  if (!OrientSheet(s1.Get(), d)) return TW_E_FAIL;

  CTWPartitionMark mark = CTWPartitionMark::OnEntity(target);
  if (!mark.Valid()) return TW_E_FAIL;
  std::vector<int> end;
  if (!WholeEnd(faces, d, &end)) return TW_E_FAIL;
  CTWScratchEntity move;
  const TWVector3 push = Scaled(d, kPushFactor * h);
  const QZ_VECTOR_t t{{push.x, push.y, push.z}};
  if (QZ_TRANSF_create_translation(&t, move.Out())) return TW_E_FAIL;
  std::vector<QZ_tag_t> transforms(end.size(), move.Get());
  QZ_FACE_transform_o_t moveOptions{};
  moveOptions.o_t_version = 5;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> moveResult;
  if (QZ_FACE_transform_2(static_cast<int>(end.size()), end.data(), transforms.data(), kTWCornerFaceChangeTolerance,
                          &moveOptions, nullptr, moveResult.Out()) ||
      (moveResult->status != QZ_local_status_ok_c && moveResult->status != QZ_local_status_nocheck_c))
    return TW_E_FAIL;
  QZ_BODY_section_o_t options{};
  options.o_t_version = 4;
  options.fence = QZ_section_keep_back_c;
  options.tolerance = tw::kSectionTolerance;
  CTWResultRecord<QZ_section_r_t, QZ_section_r_f> result;
  if (QZ_BODY_section_with_sheet_2(target, s1.Get(), &options, nullptr, result.Out()) ||
      result->status != QZ_section_result_success_c || result->n_front + result->n_back != 1)
    return TW_E_FAIL;  // the mark takes the pushed faces back
  for (int i = 0; i < result->n_section_faces; ++i) made->add(result->section_faces[i]);
  return mark.Commit() == QZ_ERROR_no_errors ? 0 : TW_E_FAIL;
}

int TWSMRecreateCornerSection(const TWSMCornerSectionArgs &args, TAG_LIST *made) {
  int a = args.baseFace, b = args.bend, c = args.other;
  TWPoint3 m = args.cornerPoint;
  int props = 0;
  if (TWSMGetSMProps(b, &props) < 0) return TW_E_FAIL;
  if (props & kOuterLayerBit) {
    if (const int status = OtherLayer(a, &a)) return status;
    if (const int status = ProjectOnPlane(a, m, &m)) return status;
    if (!c) c = b;
    if (const int status = OtherLayer(b, &b)) return status;
  }
  if (!c) {
    if (const int status = OtherLayer(b, &c)) return status;
  }
  TWPoint3 k1{}, k2{};
  if (const int status = ProjectOnPlane(a, args.p1, &k1)) return status;
  if (const int status = ProjectOnPlane(a, args.p2, &k2)) return status;
  const double d1 = Distance(k1, m), d2 = Distance(k2, m);
  TWSMBentSheetArgs sheet{.faceA = a,
                          .faceB = b,
                          .pushed = args.bendEnds,
                          .direction = args.direction,
                          .cornerPoint = m,
                          .chosen = args.p1,
                          .flag = 0,
                          .other = args.p2,
                          .featureType = args.featureType,
                          .version = args.version};
  if (std::fabs(d1 - d2) >= tw::kLinearTolerance) {
    const bool second = d2 <= d1;
    sheet.chosen = second ? args.p2 : args.p1;
    sheet.other = second ? args.p1 : args.p2;
    sheet.flag = second ? 1 : 0;
    if (second && args.mode != 0) {
      const double e = std::fmin(kPullIn, Distance(k1, k2));
      const TWVector3 u1 = Unit(Diff(m, k2)), u2 = Unit(Diff(k1, k2));
      TWVector3 w = Unit(Sum(u1, u2));
      if (TWDot(u1, u2) < 0) w = Scaled(w, -1);
      sheet.chosen = At(args.p2, Scaled(w, -e));
    }
  } else {
    QZ_tag_t surface = 0;
    if (QZ_FACE_ask_surf(c, &surface) || !surface) return TW_E_FAIL;
    double onC[3];
    if (const int status = TWSMProjectPointOnEntity(surface, args.p1.x, args.p1.y, args.p1.z, onC); status < 0)
      return status;
    if (args.mode == 0) {
      TWVector3 n{};
      if (!TWGetFaceUnitNormal(a, &n)) return TW_E_FAIL;
      const TWVector3 c1 = Unit(Sum(Diff(k1, m), Diff(k2, m)));
      TWVector3 t = Unit(TWCross(n, Unit(Components(args.direction))));
      if (TWDot(t, Diff(k1, m)) > 0) t = Scaled(t, -1);
      // Along t onto the plane through M with normal n x c.
      const TWVector3 pn = Unit(TWCross(n, c1));
      const double along = TWDot(t, pn);
      if (std::fabs(along) < 1e-12) return TW_E_FAIL;  // t runs in the plane: no foot on it
      const double s = TWDot(Diff(m, args.p1), pn) / along;
      sheet.chosen = At(args.p1, Scaled(t, s));
    }
  }
  TAG_LIST section;
  const int status = TWSMSectionCornerWithBentSheet(sheet, &section);
  if (status == 0) {
    for (int e : section.to_vector()) {
      made->add(e);
      // The role marks the section for later rebuilds; a face that will not take it is still cut.
      if (TWSMPutCloseCornerAttribute(e, TWSMCornerRoleSection) < 0) continue;
    }
  }
  return status;
}
