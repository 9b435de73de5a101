// Cutting sheets at a corner and the corner trims at a bend: the mitre sheet that halves a
// corner, sheets through the corner point built from stored corner vectors, and the bent sheets of
// narrow strips through the corner's key points with which a bend piece's corner is cut back.
// Every strip is scaled to the bend it cuts: one model unit does not reach across a millimetre
// sheet, and a cut that misses does nothing without saying so.
#include <qz/qz.h>

#include <cmath>
#include <set>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "closecorner/corner_geometry.h"
#include "closecorner/corner_toolbox.h"
#include "closecorner/corner_topology.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/bend_angle.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/frames.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/planar_sheets.h"
#include "sheetmetal/sync_mode.h"

using namespace twcc;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfSize = 100.0;
constexpr int kOuterLayerBit = 0x4;
constexpr int kStripsCrossed = 951;
// History-free corners whose partial angles come this close to the corner angle count as inside.
constexpr double kAngleSlack = 5e-5;

TWVector3 Scaled(const TWVector3 &v, double s) { return TWMathMakeVector(v.x * s, v.y * s, v.z * s); }
TWVector3 Sum(const TWVector3 &a, const TWVector3 &b) { return TWMathMakeVector(a.x + b.x, a.y + b.y, a.z + b.z); }
TWVector3 Diff(const TWPoint3 &a, const TWPoint3 &b) { return TWMathPointDifference(a, b); }
TWPoint3 At(const TWPoint3 &p, const TWVector3 &v) { return TWMathPointPlusVector(p, v); }
TWPoint3 At(const TWPoint3 &p, const TWVector3 &a, const TWVector3 &b) { return At(At(p, a), b); }
TWVector3 Neg(const TWVector3 &v) { return Scaled(v, -1); }
double Distance(const TWPoint3 &a, const TWPoint3 &b) { return TWMathLength(Diff(a, b)); }

TWVector3 Snap(const TWVector3 &v) {
  TWDirection3 d{};
  TWSMGetSnappedUnitVector(&d, &v);
  return TWMathDirectionComponents(d);
}

bool SheetNormal(int sheet, TWVector3 *n) {
  QZ_tag_t face = 0;
  return !QZ_BODY_ask_first_face(sheet, &face) && face && TWGetFaceUnitNormal(face, n);
}

// Reverses the sheet when its first face's normal points against the wanted side.
bool Orient(int sheet, const TWVector3 &wanted) {
  TWVector3 n{};
  if (!SheetNormal(sheet, &n)) return false;
  return TWDot(n, wanted) >= 0 || !QZ_BODY_reverse_orientation(sheet);
}

bool Sheet(const TWPoint3 (&p)[4], CTWScratchBody *out) {
  return TWCreatePlanarSheetFromPoints(4, p, out->Out()) == 0 && *out;
}

// The unite of corner strips: disjoint results allowed, the checks on, a coarse default tolerance.
int UniteStrips(int target, std::vector<int> tools, int featureType, unsigned version, int *count) {
  QZ_BODY_boolean_o_t o = TWBooleanOptions(QZ_boolean_unite_c, false, true, tw::kPointTolerance);
  int n = 0;
  int *bodies = nullptr;
  const int booleanVersion = TWGetBooleanVersionForFeature(&featureType, &version, 0);
  const int status = TW_QZ_BODY_boolean_by_version(target, static_cast<int>(tools.size()), tools.data(), &o,
                                                   booleanVersion, &n, &bodies);
  TWKernelArray<int> owned(bodies);
  *count = n;
  return status;
}

// Sections the body with the oriented sheet, keeping what lies behind it; the faces of the one
// piece left that lie on the sheet go to out. 0 or 0x80004005.
int SectionBehind(int body, int sheet, TAG_LIST *out) {
  QZ_BODY_section_o_t options{};
  options.o_t_version = 4;
  options.fence = QZ_section_keep_back_c;
  options.check_fa = 21811;
  options.tolerance = tw::kSectionTolerance;
  CTWResultRecord<QZ_section_r_t, QZ_section_r_f> result;
  if (QZ_BODY_section_with_sheet_2(body, sheet, &options, nullptr, result.Out())) return TW_E_FAIL;
  if (result->n_front + result->n_back != 1) return 0;
  TWKernelArray<QZ_tag_t> sheetFaces;
  if (QZ_BODY_ask_faces(sheet, sheetFaces.count_out(), sheetFaces.out())) return TW_E_FAIL;
  const int piece = result->n_back ? result->back[0] : result->front[0];
  std::vector<int> faces(sheetFaces.begin(), sheetFaces.end());
  return TWSMCollectSectionFacesOfSheet(piece, static_cast<int>(faces.size()), faces.data(), out) < 0 ? TW_E_FAIL
                                                                                                        : 0;
}

int MoveFaces(const TAG_LIST &list, const TWVector3 &by) {
  const std::vector<int> faces = list.to_vector();
  if (faces.empty()) return 0;
  CTWScratchEntity move;
  const QZ_VECTOR_t t{{by.x, by.y, by.z}};
  if (QZ_TRANSF_create_translation(&t, move.Out())) return TW_E_FAIL;
  const std::vector<QZ_tag_t> transforms(faces.size(), move.Get());
  return QZ_FACE_transform(static_cast<int>(faces.size()), faces.data(), transforms.data(), tw::kLinearTolerance,
                           QZ_LOGICAL_true)
             ? TW_E_FAIL
             : 0;
}

// The corner frame of a face and a direction: the world axes carried onto (D, normal of F).
bool CornerFrame(int face, const TWVector3 &d, TWVector3 *n, TWTmat *t) {
  if (!TWGetFaceUnitNormal(face, n)) return false;
  const TWPoint3 o = TWMathMakePoint(0, 0, 0);
  return TWSMCreateFrameToFrameTransform(o, TWMathMakeVector(1, 0, 0), TWMathMakeVector(0, 1, 0), o, d, *n, t) != 0;
}

void MarkSection(const TAG_LIST &faces) {
  for (int f : faces.to_vector())
    if (TWSMPutCloseCornerAttribute(f, TWSMCornerRoleSection) < 0) continue;  // a face that keeps no role is still cut
}

}  // namespace

int TWSMMakePlanarCornerSheet(int face, TWPoint3 p, int *sheet) {
  TWDirection3 d[2];
  if (const int status = TWSMGetCornerEdgeDirections(face, p, d); status < 0) return status;
  int other = 0;
  TWPoint3 q{};
  if (const int status = OtherLayer(face, &other)) return status;
  if (const int status = ProjectOnPlane(other, p, &q)) return status;
  const TWVector3 u = Scaled(Unit(Sum(TWMathDirectionComponents(d[0]), TWMathDirectionComponents(d[1]))), kHalfSize);
  const TWVector3 w = Scaled(Unit(Diff(p, q)), kHalfSize);
  CTWScratchBody made;
  if (!Sheet({At(p, Neg(u), w), At(p, u, w), At(p, u, Neg(w)), At(p, Neg(u), Neg(w))}, &made)) return TW_E_FAIL;
  *sheet = made.Release();
  return 0;
}

int TWSMMakeCornerSheetAlongVector(int face, TWVector3 d, TWPoint3 p, TWVector3 v, int *sheet) {
  TWVector3 n{};
  TWTmat t{};
  if (!CornerFrame(face, d, &n, &t)) return TW_E_FAIL;
  TWPoint3 fp{};
  if (const int status = ProjectOnPlane(face, At(p, TWMathTransformVector(t, v)), &fp)) return status;
  const TWVector3 u = Scaled(Unit(Diff(fp, p)), kHalfSize), up = Scaled(Unit(n), kHalfSize);
  CTWScratchBody made;
  if (!Sheet({At(p, Neg(u), up), At(p, u, up), At(p, u, Neg(up)), At(p, Neg(u), Neg(up))}, &made)) return TW_E_FAIL;
  *sheet = made.Release();
  return 0;
}

int TWSMMakeCornerSheetFromVectors(int face, TWVector3 d, TWPoint3 p, TWVector3 v1, TWVector3 v2, int *sheet,
                                   int featureType, unsigned version) {
  TWVector3 n{};
  TWTmat t{};
  if (!CornerFrame(face, d, &n, &t)) return TW_E_FAIL;
  TWPoint3 f1{}, f2{};
  if (const int status = ProjectOnPlane(face, At(p, TWMathTransformVector(t, v1)), &f1)) return status;
  if (const int status = ProjectOnPlane(face, At(p, TWMathTransformVector(t, v2)), &f2)) return status;
  const TWVector3 up = Scaled(Unit(n), kHalfSize);
  const TWVector3 u1 = Scaled(Unit(Diff(p, f1)), kHalfSize), u2 = Scaled(Unit(Diff(f2, f1)), kHalfSize);
  CTWScratchBody first, second;
  if (!Sheet({At(f1, up), At(f1, u1, up), At(f1, u1, Neg(up)), At(f1, Neg(up))}, &first) ||
      !Sheet({At(f1, Neg(up)), At(f1, u2, Neg(up)), At(f1, u2, up), At(f1, up)}, &second))
    return TW_E_FAIL;
  int count = 0;
  if (UniteStrips(static_cast<int>(first.Get()), {static_cast<int>(second.Get())}, featureType, version, &count) != 0)
    return TW_E_FAIL;
  second.Release();  // united into the first
  if (count != 1) return TW_E_FAIL;
  *sheet = first.Release();
  return 0;
}

int TWSMSectionFacesWithCornerSheet(int a, int b, const TAG_LIST &faces, TWDirection3 direction, TWPoint3 p,
                                    TAG_LIST *out) {
  const int body = BodyOf(b);
  TWVector3 n{};
  if (!body || !TWGetFaceUnitNormal(a, &n)) return TW_E_FAIL;
  const TWVector3 d = TWMathDirectionComponents(direction);
  double thickness = 0;
  if (TWSMGetPartThickness(body, &thickness) != 0) thickness = 0;
  const double s = TWSMCornerStripScale(b, thickness);
  const TWVector3 un = Scaled(Unit(n), s), uu = Scaled(Snap(TWCross(n, d)), s);
  CTWScratchBody sheet;
  if (!Sheet({At(p, un, Neg(uu)), At(p, Neg(un), Neg(uu)), At(p, Neg(un), uu), At(p, un, uu)}, &sheet) ||
      !Orient(sheet.Get(), d))
    return TW_E_FAIL;
  if (MoveFaces(faces, d) != 0) return TW_E_FAIL;
  return SectionBehind(body, sheet.Get(), out);
}

int TWSMTrimCornerWithTwoStripSheet(const TWSMTrimArgs &t, TAG_LIST *out) {
  const int body = BodyOf(t.bend);
  int g = 0;
  if (!body) return TW_E_FAIL;
  if (const int status = OtherLayer(t.base, &g)) return status;
  TWPoint3 p2{}, a2{}, b2{};
  TWVector3 nG{};
  if (const int status = ProjectOnPlane(g, t.p, &p2)) return status;
  if (const int status = ProjectOnPlane(g, t.a, &a2)) return status;
  if (const int status = ProjectOnPlane(g, t.b, &b2)) return status;
  if (!TWGetFaceUnitNormal(g, &nG)) return TW_E_FAIL;
  const double scale = TWSMCornerStripScale(t.bend, Distance(t.a, a2));
  const TWVector3 s = Scaled(Snap(Diff(a2, t.a)), scale);
  const double m = Distance(t.a, a2);
  const TWVector3 v = Unit(t.v);
  const TWVector3 e1 = Scaled(Snap(Diff(p2, a2)), scale), e2 = Scaled(Snap(Diff(b2, a2)), scale);
  CTWScratchBody first, second;
  if (!Sheet({At(p2, s, e1), At(a2, s), At(a2, Neg(s)), At(p2, Neg(s), e1)}, &first) || !Orient(first.Get(), v) ||
      !Sheet({At(a2, s), At(b2, s, e2), At(t.b, Neg(s), e2), At(t.a, Neg(s))}, &second) || !Orient(second.Get(), v))
    return TW_E_FAIL;
  int count = 0;
  if (UniteStrips(static_cast<int>(first.Get()), {static_cast<int>(second.Get())}, t.featureType, t.version,
                  &count) != 0)
    return TW_E_FAIL;
  second.Release();  // united into the first
  if (count != 1 || !Orient(first.Get(), v)) return TW_E_FAIL;
  const std::vector<int> listed = t.faces ? t.faces->to_vector() : std::vector<int>{};
  if (TWSMGetCornerModeFlag() != 0 && listed.size() <= 1) {
    if (listed.empty()) return 0;
    // Imprint mode: the listed face is split along the sheet's bend line and its two halves are
    // swung into place.
    TWKernelArray<QZ_tag_t> sheetFaces;
    if (QZ_BODY_ask_faces(first.Get(), sheetFaces.count_out(), sheetFaces.out())) return TW_E_FAIL;
    if (sheetFaces.count() == 2) {
      int line = 0;
      if (const int status = TWSMFindCommonEdgeOfFaces(sheetFaces[0], sheetFaces[1], &line); status < 0) return status;
      QZ_tag_t curve = 0;
      QZ_class_t klass = 0;
      QZ_VECTOR_t ends[2];
      QZ_INTERVAL_t interval{};
      QZ_logical_t sense = QZ_LOGICAL_true;
      if (QZ_EDGE_ask_geometry(line, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense)) return TW_E_FAIL;
      TAG_LIST before;
      if (!Related(body, TWFaceClass, &before)) return TW_E_FAIL;
      QZ_imprint_cus_normal_o_t options{};
      options.o_t_version = 6;
      const QZ_tag_t face = listed.front();
      if (QZ_FACE_imprint_cus_normal(1, &face, 1, &curve, &interval, tw::kLinearTolerance, &options, nullptr))
        return TW_E_FAIL;
      TAG_LIST after;
      if (!Related(body, TWFaceClass, &after)) return TW_E_FAIL;
      std::vector<int> made;
      for (int f : after.to_vector())
        if (before.find(f) < 0) made.push_back(f);
      if (made.size() == 1) {
        out->purge();
        out->add(face);
        out->add(made.front());
      }
    }
    const std::vector<int> halves = out->to_vector();
    if (halves.size() != 2) return 0;
    const int h1 = TWSMFaceContainsPoint(t.p.x, t.p.y, t.p.z, halves[0]) ? halves[0] : halves[1];
    const int h2 = h1 == halves[0] ? halves[1] : halves[0];
    TWPoint3 a3{};
    if (const int status = ProjectOnPlane(h2, t.a, &a3)) return status;
    const double h = Distance(a3, t.a);
    const TWVector3 axis = Unit(TWCross(v, nG)), e = Unit(Diff(a2, p2));
    double angle = kPi / 2 - std::acos(std::fmax(-1.0, std::fmin(1.0, TWDot(v, e))));
    if (TWDot(axis, e) < 0) angle = -angle;
    const QZ_VECTOR_t at{{t.p.x, t.p.y, t.p.z}}, about{{axis.x, axis.y, axis.z}};
    const TWVector3 shift = Scaled(v, h);
    const QZ_VECTOR_t by{{shift.x, shift.y, shift.z}};
    CTWScratchEntity turn, move;
    if (QZ_TRANSF_create_rotation(&at, &about, angle, turn.Out()) || QZ_TRANSF_create_translation(&by, move.Out()))
      return TW_E_FAIL;
    const QZ_tag_t faces[2] = {static_cast<QZ_tag_t>(h1), static_cast<QZ_tag_t>(h2)};
    const QZ_tag_t transforms[2] = {turn.Get(), move.Get()};
    QZ_FACE_transform_o_t options{};
    options.o_t_version = 5;
    CTWResultRecord<QZ_local_r_t, QZ_local_r_f> moved;
    if (QZ_FACE_transform_2(2, faces, transforms, tw::kLinearTolerance, &options, nullptr, moved.Out()) ||
        (moved->status != QZ_local_status_ok_c && moved->status != QZ_local_status_nocheck_c))
      return TW_E_FAIL;
    return 0;
  }
  const double d = TWSMGetDistanceFromPointToTopol(t.p, t.bend);
  if (MoveFaces(t.faces ? *t.faces : TAG_LIST{}, Scaled(v, 10 * std::fmax(d, m))) != 0) return TW_E_FAIL;
  return SectionBehind(body, first.Get(), out);
}

namespace {

// The cut of the three-strip trims, all points on the other layer's plane: a strip from `from`
// through P'' and one unit on, one from `from` to A'', one from A'' through C'' and one unit on
// (when the unite finds the last two crossing, one strip from `from` through C'' instead), each
// `s` either way through the thickness; the listed faces move 10 m along V out of the way and the
// bend's body is sectioned with the united sheet.
int CutWithThreeStrips(const TWSMTrimArgs &t, const TWPoint3 &p2, const TWPoint3 &from, const TWPoint3 &a2,
                       const TWPoint3 &c2, const TWVector3 &s, double scale, double m, TAG_LIST *out) {
  const int body = BodyOf(t.bend);
  const TWVector3 v = Unit(t.v);
  const TWVector3 e1 = Scaled(Snap(Diff(p2, from)), scale), e3 = Scaled(Snap(Diff(c2, a2)), scale);
  CTWScratchBody first, middle, last;
  if (!Sheet({At(p2, s, e1), At(from, s), At(from, Neg(s)), At(p2, Neg(s), e1)}, &first) || !Orient(first.Get(), v) ||
      !Sheet({At(from, s), At(a2, s), At(a2, Neg(s)), At(from, Neg(s))}, &middle) || !Orient(middle.Get(), v) ||
      !Sheet({At(a2, s), At(c2, s, e3), At(c2, Neg(s), e3), At(a2, Neg(s))}, &last) || !Orient(last.Get(), v))
    return TW_E_FAIL;
  int count = 0;
  int status = UniteStrips(static_cast<int>(first.Get()),
                           {static_cast<int>(middle.Get()), static_cast<int>(last.Get())}, t.featureType, t.version,
                           &count);
  if (status == kStripsCrossed) {
    // The strips cross: one strip straight on through C takes the place of the other two.
    const TWVector3 e4 = Scaled(Snap(Diff(c2, from)), scale);
    CTWScratchBody direct;
    if (!Sheet({At(from, s), At(c2, s, e4), At(c2, Neg(s), e4), At(from, Neg(s))}, &direct) ||
        !Orient(direct.Get(), v))
      return TW_E_FAIL;
    status = UniteStrips(static_cast<int>(first.Get()), {static_cast<int>(direct.Get())}, t.featureType, t.version,
                         &count);
    if (status == 0) direct.Release();
  } else if (status == 0) {
    middle.Release();
    last.Release();
  }
  if (status != 0 || count != 1 || !Orient(first.Get(), v)) return TW_E_FAIL;
  if (MoveFaces(t.faces ? *t.faces : TAG_LIST{}, Scaled(v, 10 * m)) != 0) return TW_E_FAIL;
  return SectionBehind(body, first.Get(), out);
}

}  // namespace

int TWSMTrimCornerWithThreeStripSheet(const TWSMTrimArgs &t, TWPoint3 c, TAG_LIST *out) {
  int g = 0;
  if (!BodyOf(t.bend)) return TW_E_FAIL;
  if (const int status = OtherLayer(t.base, &g)) return status;
  const TWVector3 v = Unit(t.v);
  const TWPoint3 bStar = At(t.b, Scaled(v, -tw::kPointTolerance));
  TWPoint3 p2{}, a2{}, c2{}, b2{};
  if (const int status = ProjectOnPlane(g, t.p, &p2)) return status;
  if (const int status = ProjectOnPlane(g, t.a, &a2)) return status;
  if (const int status = ProjectOnPlane(g, c, &c2)) return status;
  if (const int status = ProjectOnPlane(g, bStar, &b2)) return status;
  const double m = Distance(bStar, b2);
  const double scale = TWSMCornerStripScale(t.bend, m);
  return CutWithThreeStrips(t, p2, b2, a2, c2, Scaled(Snap(Diff(b2, bStar)), scale), scale, m, out);
}

int TWSMTrimCornerWithTangentSheet(const TWSMTrimArgs &t, TWPoint3 c, TAG_LIST *out) {
  TWDirection3 d[2];
  if (const int status = TWSMGetCornerEdgeDirections(t.base, t.p, d); status < 0) return status;
  int g = 0;
  if (!BodyOf(t.bend)) return TW_E_FAIL;
  if (const int status = OtherLayer(t.base, &g)) return status;
  TWVector3 nG{};
  if (!TWGetFaceUnitNormal(g, &nG)) return TW_E_FAIL;
  const TWVector3 v = Unit(t.v), d0 = TWMathDirectionComponents(d[0]);
  const TWVector3 along = Unit(std::fabs(1 - std::fabs(TWDot(d0, v))) < tw::kPointTolerance
                                   ? TWMathDirectionComponents(d[1])
                                   : d0);
  const TWPoint3 k = At(t.p, Scaled(along, TWDot(Diff(t.b, t.p), along)));
  const TWVector3 w = Unit(Diff(t.p, k));
  const double phi = std::acos(std::fmax(-1.0, std::fmin(1.0, TWDot(w, nG))));
  // Layers that run parallel put no apex under the corner: nothing to cut.
  if (std::fabs(phi - kPi / 2) < tw::kLinearTolerance) return 0;
  const TWPoint3 apex = At(t.p, Scaled(nG, -Distance(t.p, k) / (2 * std::cos(phi))));
  TWPoint3 p2{}, a2{}, c2{};
  if (const int status = ProjectOnPlane(g, t.p, &p2)) return status;
  if (const int status = ProjectOnPlane(g, t.a, &a2)) return status;
  if (const int status = ProjectOnPlane(g, c, &c2)) return status;
  const TWVector3 toA = Diff(t.a, apex);
  double y[3];
  if (TWSMIntersectLineWithFaceSurface(
          {{apex.x, apex.y, apex.z}, {toA.x, toA.y, toA.z}, g, y}) != 0)
    return TW_E_FAIL;
  const double m = Distance(t.a, a2);
  const double scale = TWSMCornerStripScale(t.bend, m);
  return CutWithThreeStrips(t, p2, Pt(y), a2, c2, Scaled(Snap(Diff(a2, t.a)), scale), scale, m, out);
}

namespace {

// The faces a trim at a bend works on: on a bend given on the outer layer, the inner layer's
// faces (P projected onto the new base); F2 the bend's other layer unless given; *surface F2's.
struct TrimLayers {
  int f0 = 0, f1 = 0, f2 = 0;
  TWPoint3 p{};
  QZ_tag_t surface = 0;
};
int ChooseTrimLayers(const TWSMCornerSectionArgs &args, TrimLayers *l) {
  l->f0 = args.baseFace, l->f1 = args.bend, l->f2 = args.other, l->p = args.cornerPoint;
  int props = 0;
  // A refolded piece's faces take their sheet-metal records only after its corners are cut
  // again; such a face, given with its other face, is cut on the layer it is.
  if (TWSMGetSMProps(l->f1, &props) < 0 && (!l->f2 || TWSMIsSMFaceOrBend(l->f1))) return TW_E_FAIL;
  if (props & kOuterLayerBit) {
    if (const int status = OtherLayer(l->f0, &l->f0)) return status;
    if (const int status = ProjectOnPlane(l->f0, l->p, &l->p)) return status;
    if (const int status = OtherLayer(l->f1, &l->f1)) return status;
  }
  if (!l->f2) {
    if (const int status = OtherLayer(l->f1, &l->f2)) return status;
  }
  return QZ_FACE_ask_surf(l->f2, &l->surface) || !l->surface ? TW_E_FAIL : 0;
}

double AngleBetween(const TWVector3 &a, const TWVector3 &b) {
  return std::acos(std::fmax(-1.0, std::fmin(1.0, TWDot(Unit(a), Unit(b)))));
}

}  // namespace

int TWSMTrimCornerAtBendTangent(const TWSMCornerSectionArgs &args, TAG_LIST *made) {
  TrimLayers l;
  if (const int status = ChooseTrimLayers(args, &l)) return status;
  TWPoint3 a1{}, b1{};
  if (const int status = ProjectOnPlane(l.f0, args.p1, &a1)) return status;
  if (const int status = ProjectOnPlane(l.f0, args.p2, &b1)) return status;
  TWDirection3 d[2];
  if (const int status = TWSMGetCornerEdgeDirections(l.f0, l.p, d); status < 0) return status;
  const TWVector3 v = TWMathDirectionComponents(args.direction);
  const TWVector3 d0 = TWMathDirectionComponents(d[0]), d1 = TWMathDirectionComponents(d[1]);
  // A's edge is the one that does not run along V.
  const bool firstAlongV = std::fabs(1 - std::fabs(TWDot(Unit(d0), Unit(v)))) < tw::kPointTolerance;
  const TWVector3 edgeA = firstAlongV ? d1 : d0, edgeB = firstAlongV ? d0 : d1;
  const double corner = AngleBetween(d0, d1);
  // The directions run along the edges towards P: A and B are measured from the edges as rays
  // leaving P, the sides of the corner they may lie between.
  const double toA = AngleBetween(Neg(edgeA), Diff(a1, l.p)), toB = AngleBetween(Neg(edgeB), Diff(b1, l.p));
  const bool inside = toA + toB < corner || (TWSMIsSyncMode() && std::fabs(toA + toB - corner) < kAngleSlack &&
                                             std::fabs(toA - toB) < kAngleSlack);
  double foot[3];
  if (const int status = TWSMProjectPointOnEntity(l.surface, args.p1.x, args.p1.y, args.p1.z, foot); status < 0)
    return status;
  TWSMTrimArgs trim{.base = l.f0, .bend = l.f1, .faces = args.bendEnds, .v = v, .p = l.p, .a = args.p1,
                    .b = args.p2, .featureType = args.featureType, .version = args.version};
  int status = 0;
  if (inside && Distance(b1, l.p) + tw::kLinearTolerance <= Distance(a1, l.p)) {
    status = TWSMTrimCornerWithTangentSheet(trim, Pt(foot), made);
    if (status >= 0) MarkSection(*made);
  } else {
    trim.b = Pt(foot);
    status = TWSMTrimCornerWithTwoStripSheet(trim, made);
    if (status >= 0 && inside) MarkSection(*made);
  }
  return status;
}

int TWSMRefoldCornerFaces(const TWSMCornerSectionArgs &args, TAG_LIST *made) {
  TrimLayers l;
  if (const int status = ChooseTrimLayers(args, &l)) return status;
  const int f0 = l.f0, f1 = l.f1, f2 = l.f2;
  const TWPoint3 p = l.p;
  const QZ_tag_t surface = l.surface;
  int mitre = 0;
  if (const int status = TWSMMakePlanarCornerSheet(f0, p, &mitre); status < 0) return status;
  int status = 0;
  {
    CTWScratchBody sheet(mitre);
    QZ_tag_t face = 0;
    TWPoint3 a1{}, b1{};
    if (QZ_BODY_ask_first_face(mitre, &face) || !face || ProjectOnPlane(face, args.p1, &a1) != 0 ||
        ProjectOnPlane(face, args.p2, &b1) != 0)
      return TW_E_FAIL;
    const TWVector3 v = TWMathDirectionComponents(args.direction);
    const double da = TWDot(Unit(Diff(a1, args.p1)), v), db = TWDot(Unit(Diff(b1, args.p2)), v);
    const bool far = Distance(args.p2, p) - tw::kLinearTolerance > Distance(args.p1, p);
    TWSMTrimArgs trim{.base = f0,
                      .bend = f1,
                      .faces = args.bendEnds,
                      .v = v,
                      .p = p,
                      .a = args.p1,
                      .b = args.p2,
                      .featureType = args.featureType,
                      .version = args.version};
    double foot[3];
    if ((da > 0 && db < 0) || far) {
      if ((status = TWSMProjectPointOnEntity(surface, args.p1.x, args.p1.y, args.p1.z, foot)) < 0) return status;
      trim.b = Pt(foot);
      status = TWSMTrimCornerWithTwoStripSheet(trim, made);
      if (status >= 0 && far) MarkSection(*made);
    } else if (da < 0 && db > 0) {
      double angle = 0;
      if (TWSMFindBendAngle(f2, &angle) != 0) angle = 0;  // read for its side effect: a measured angle is stored
      if ((status = TWSMProjectPointOnEntity(surface, args.p1.x, args.p1.y, args.p1.z, foot)) < 0) return status;
      status = TWSMTrimCornerWithThreeStripSheet(trim, Pt(foot), made);
      if (status >= 0) MarkSection(*made);
    }
    // The mitre sheet is deleted on leaving; a build that failed keeps its own status.
    const QZ_tag_t dropped = sheet.Release();
    if (QZ_ENTITY_delete(1, &dropped) != QZ_ERROR_no_errors && status >= 0) status = TW_E_FAIL;
  }
  return status;
}
