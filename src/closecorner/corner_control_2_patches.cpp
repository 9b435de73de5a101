// The two-bend control's corner patches: each side's bend piece is trimmed by a doubly curved
// patch that follows the bend, a rational surface through two bent curves (at the inner and the
// outer radius) whose split angle is solved so that the two sides meet across the corner.
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "closecorner/corner_control_2.h"
#include "closecorner/corner_geometry.h"
#include "closecorner/corner_topology.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"
#include "moniker/name_pairs.h"
#include "sheetmetal/bend_allowance.h"

using namespace twcc;

namespace {

constexpr double kPi = 3.141592653589793;
// Equals 1e-7, used as an absolute limit in both loops of the solver.
constexpr double kSolverTolerance = 10 * 1e-8;
// Caps the inner and the outer loop alike, so a solve takes at most 100 inner passes.
constexpr int kSolverRounds = 10;
constexpr double kExtension = 0.05;
constexpr int kCodeCorner = 605;
constexpr int kOutOfRange = 900;

TWVector3 Scaled(const TWVector3 &v, double s) { return TWMathMakeVector(v.x * s, v.y * s, v.z * s); }
TWVector3 Diff(const TWPoint3 &a, const TWPoint3 &b) { return TWMathPointDifference(a, b); }
double Clamp1(double x) { return std::fmax(-1.0, std::fmin(1.0, x)); }

}  // namespace

// Two nested fixed-point iterations. The inner one finds the length d along the bend for a trial
// half width q; the outer one rescales q until it agrees with m, half the width w. The split angle
// is the share of beta that d takes of the bend length. There is no failure status: a result
// outside the bend is replaced at the end.
void TWSMSolveCornerPatchSplitAngle(double r0, double w, double a, double beta, double length, double *phi) {
  const double e = r0 * std::tan(a), ca = std::cos(a), sa = std::sin(a), h = std::sin(kPi / 2 - a), m = w / 2;
  // The radius at which an arc of angle beta has the given length. A length of 3.1416 over a
  // quarter turn gives 2.
  const double g = length / beta;
  double q = m, d = 0, b = 0;
  // Here x is a length along the bend, and beta * x / length turns it into the bend angle at that
  // place.
  const auto f = [&](double x) { return b + q * std::sin(std::atan(e * std::cos(beta * x / length) / g)); };
  double split = 0;
  for (int round = 0; round < kSolverRounds; ++round) {
    b = q * ca;
    double e1 = 0, d1 = 0;
    for (int inner = 0; inner < kSolverRounds; ++inner) {
      // Each pass applies f twice and compares the two results, which shows whether the iteration
      // has settled.
      e1 = f(d);
      d1 = f(e1);
      if (std::fabs(e1 - d1) < kSolverTolerance) break;
      d = d1;
    }
    // The last value is kept as the starting point for the next outer round.
    d = d1;
    const double em = (e1 + d1) / 2;
    split = beta * em / length;
    // The cosine's argument is kept in its domain: a first guess far from the answer may leave it.
    const double q1 = q * m / (h * (e * std::sin(beta * em / length) - (q * sa + q * std::sin(-std::acos(Clamp1((b - em) / q))))));
    q = q1;
    if (std::fabs(q1 - m) < kSolverTolerance) break;
  }
  // Written as a negated test so that a NaN also takes the fallback. With beta 1.5, a split of 1.7
  // becomes 1.485, which leaves the second arc a small sweep.
  if (!(split >= 0 && split <= beta)) split = 0.99 * beta;
  *phi = split;
}

// Each of the two curves consists of two rational cubic arcs joined at the split angle, and the
// surface is ruled straight between the curves. Seen along x, a curve is an exact circle of radius
// r0 or r1; the x components make it lean along the bend. The surface is set only on success.
int TWSMCreateCornerPatchSurface(const TWSMCornerPatchSurfaceArgs &a, int *surface) {
  // A bend of (nearly) no sweep has no arcs to build: beta = 0 made every control point NaN.
  if (a.r0 < tw::kLinearTolerance || a.w < tw::kLinearTolerance || a.alpha < -kPi / 2 || a.alpha > kPi / 2 || a.beta < tw::kLinearTolerance)
    return kOutOfRange;
  // The slope of the mitre line, which is divided by below. A corner angle of 90 degrees gives
  // alpha -pi/4 and t = 1; a straight corner gives 0 and is refused.
  const double t = std::tan(-a.alpha);
  if (std::fabs(t) < tw::kLinearTolerance) return kOutOfRange;
  // The points p0 and p1 must differ, which the caller checks, since e has no direction otherwise.
  const TWVector3 x = Unit(a.x), e = Unit(Diff(a.p1, a.p0)), y = Unit(a.y);
  double phi = 0;
  TWSMSolveCornerPatchSplitAngle(a.r0, a.w, -a.alpha, a.beta, a.length, &phi);
  const TWVector3 qr = Diff(a.reference, a.p0);
  const double qx = TWDot(qr, x), qz = TWDot(qr, y);
  // With this l the line x = t * z - l passes through the reference point, z being measured along
  // y. The inner curve's split point and end point lie on that line.
  const double l = t * qz - qx, t0 = t * a.r0;
  // The standard cubic form of a circular arc: h is half its angle, k the handle length for radius
  // 1 and w the weight of the two inner points. A split of 90 degrees gives k1 = 0.586 and w1 =
  // 0.805.
  const double h1 = phi / 2, k1 = 2 * std::sin(h1) / (2 * std::cos(h1) + 1), w1 = (2 * std::cos(h1) + 1) / 3;
  const double h2 = (a.beta - phi) / 2, k2 = 2 * std::sin(h2) / (2 * std::cos(h2) + 1), w2 = (2 * std::cos(h2) + 1) / 3;
  std::vector<double> vertices(7 * 2 * 4);
  for (int curve = 0; curve < 2; ++curve) {
    const double r = curve == 0 ? a.r0 : a.r1;
    const TWPoint3 origin = curve == 0 ? a.p0 : a.p1;
    const double p0[3] = {0, 0, 0};
    // The curve starts at right angles to the mitre line, since the slopes -1/t and t multiply to
    // -1.
    const double p1[3] = {-r * k1 / t, 0, r * k1};
    // Both curves use t0, taken from the inner radius, so their split points have the same x and
    // the rulings there run square to it. The end points below follow the same rule.
    const double p3[3] = {std::sin(phi) * t0 - l, r * (std::cos(phi) - 1), r * std::sin(phi)};
    // The derivative of the split point by the angle, divided by r. Control points 2 and 4 lie on
    // this tangent on either side of point 3, which is what makes the two arcs join without a
    // kink.
    const double s1[3] = {t0 * std::cos(phi) / r, -std::sin(phi), std::cos(phi)};
    const double p6[3] = {std::sin(a.beta) * t0 - l, r * (std::cos(a.beta) - 1), r * std::sin(a.beta)};
    const double s2[3] = {t0 * std::cos(a.beta) / r, -std::sin(a.beta), std::cos(a.beta)};
    double local[7][3];
    const double weights[7] = {1, w1, w1, 1, w2, w2, 1};
    for (int k = 0; k < 3; ++k) {
      local[0][k] = p0[k];
      local[1][k] = p1[k];
      local[2][k] = p3[k] - r * k1 * s1[k];
      local[3][k] = p3[k];
      local[4][k] = p3[k] + r * k2 * s1[k];
      local[5][k] = p6[k] - r * k2 * s2[k];
      local[6][k] = p6[k];
    }
    for (int j = 0; j < 7; ++j) {
      const TWPoint3 p = TWMathPointPlusVector(
          origin, TWMathMakeVector(local[j][0] * x.x + local[j][1] * e.x + local[j][2] * y.x,
                                   local[j][0] * x.y + local[j][1] * e.y + local[j][2] * y.y,
                                   local[j][0] * x.z + local[j][1] * e.z + local[j][2] * y.z));
      double *v = &vertices[(curve * 7 + j) * 4];  // the kernel runs u fastest
      // Rational vertices are stored already multiplied by their weight, with the weight as the
      // fourth value.
      v[0] = p.x * weights[j];
      v[1] = p.y * weights[j];
      v[2] = p.z * weights[j];
      v[3] = weights[j];
    }
  }
  // The multiplicities must add up to vertices + degree + 1: 11 = 7 + 3 + 1 in u and 4 = 2 + 1 + 1
  // in v. The triple knot at 0.5 makes the surface pass through the split points.
  int uMult[3] = {4, 3, 4}, vMult[2] = {2, 2};
  double uKnots[3] = {0, 0.5, 1}, vKnots[2] = {0, 1};
  QZ_BSURF_sf_t sf{};
  sf.u_degree = 3;
  sf.v_degree = 1;
  sf.n_u_vertices = 7;
  sf.n_v_vertices = 2;
  sf.vertex_dim = 4;
  sf.is_rational = QZ_LOGICAL_true;
  sf.vertex = vertices.data();
  sf.form = QZ_BCURVE_form_unset_c;
  sf.n_u_knots = 3;
  sf.n_v_knots = 2;
  sf.u_knot_mult = uMult;
  sf.v_knot_mult = vMult;
  sf.u_knot = uKnots;
  sf.v_knot = vKnots;
  sf.is_u_periodic = sf.is_v_periodic = QZ_LOGICAL_false;
  sf.is_u_closed = sf.is_v_closed = QZ_LOGICAL_false;
  QZ_tag_t made = 0;
  const int status = QZ_BSURF_create(&sf, &made);
  if (status == 0) *surface = made;
  return status;
}

// Starts from the box diagonal d and adds more the sharper the corner is. With d = 10, a corner of
// 90 degrees gives 10 + tan(45 degrees) * 10 = 20 and a straight one gives 10. The box must be
// taken before the faces are moved, or the distance would grow with them.
int TWSMGetCornerPushDistance(double cornerAngle, int entity, double *distance) {
  QZ_BOX_t box{};
  if (const int status = QZ_TOPOL_find_box(entity, &box)) return status;
  const double d = std::sqrt((box.coord[3] - box.coord[0]) * (box.coord[3] - box.coord[0]) +
                             (box.coord[4] - box.coord[1]) * (box.coord[4] - box.coord[1]) +
                             (box.coord[5] - box.coord[2]) * (box.coord[5] - box.coord[2]));
  *distance = d + std::tan(std::fabs(kPi / 2 - cornerAngle / 2)) * d;
  return 0;
}

// An empty list is a success with nothing done. The direction is normalised first, so distance is
// the true length of the move.
int TWSMTranslateFaces(TWVector3 direction, double distance, const TAG_LIST &list) {
  const std::vector<int> faces = list.to_vector();
  if (faces.empty()) return 0;
  const TWVector3 by = Scaled(Unit(direction), distance);
  const QZ_VECTOR_t v{{by.x, by.y, by.z}};
  CTWScratchEntity move;
  if (const int status = QZ_TRANSF_create_translation(&v, move.Out())) return status;
  const std::vector<QZ_tag_t> transforms(faces.size(), move.Get());
  QZ_FACE_transform_o_t options{};
  options.o_t_version = 5;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> result;
  if (const int status = QZ_FACE_transform_2(static_cast<int>(faces.size()), faces.data(), transforms.data(),
                                             tw::kLinearTolerance, &options, nullptr, result.Out()))
    return status;
  // The kernel call can succeed while the local operation did not, so its own status is tested
  // too. A result the kernel left unchecked is accepted.
  return result->status == QZ_local_status_ok_c || result->status == QZ_local_status_nocheck_c ? 0 : TW_E_FAIL;
}

// Every side is extended by the same amount: a scale of 2 gives 0.1.
int TWSMExtendCornerPatchSurface(int surface, double scale) {
  QZ_SURF_extend_o_t options{};
  options.o_t_version = 2;
  options.extension = QZ_extension_values_c;
  for (double &v : options.values) v = kExtension * scale;
  options.flag = QZ_LOGICAL_true;
  return QZ_SURF_extend(surface, &options);
}

// The kernel may divide the surface into several faces. Only the one with the largest area is then
// kept, as a sheet of its own, because the callers work with a single face. The caller owns the
// sheet.
int TWSMMakeLargestFaceSheetFromSurface(int surface, int *sheet) {
  QZ_UVBOX_t box{};
  CTWScratchBody made;
  if (const int status = QZ_SURF_ask_uvbox(surface, &box)) return status;
  if (const int status = QZ_SURF_make_sheet_body(surface, &box, made.Out())) return status;
  TWKernelArray<QZ_tag_t> faces;
  if (const int status = QZ_BODY_ask_faces(made.Get(), faces.count_out(), faces.out())) return status;
  if (faces.count() >= 2) {
    QZ_tag_t largest = 0;
    // Starts below zero so that the first face is taken even if its area is 0.
    double most = -1;
    for (QZ_tag_t f : faces) {
      double area = 0;
      if (const int status =
              QZ_TOPOL_eval_mass_props(1, &f, tw::kPointTolerance, nullptr, &area, nullptr, nullptr, nullptr, nullptr))
        return status;
      if (area > most) most = area, largest = f;
    }
    CTWScratchBody one;
    if (const int status = QZ_FACE_make_sheet_body(1, &largest, one.Out())) return status;
    made = std::move(one);
  }
  *sheet = made.Release();
  return 0;
}

// Changes the body in place. Which part stays depends on the fence and on the way the sheet faces,
// so callers orient the sheet first.
int TWSMSectionBodyWithSheet(int body, int sheet, int fence) {
  QZ_BODY_section_o_t options{};
  options.o_t_version = 4;
  options.fence = fence;
  options.check_fa = 21811;
  options.tolerance = tw::kSectionTolerance;
  CTWResultRecord<QZ_section_r_t, QZ_section_r_f> result;
  return QZ_BODY_section_with_sheet_2(body, sheet, &options, nullptr, result.Out());
}

// A vertex that is not on the edge gives 900, and other is then left unset. This differs from the
// failure given when the edge's vertices cannot be read.
int TWSMGetOtherVertexOfEdge(int edge, int *other, int vertex) {
  int v[2] = {0, 0};
  if (!EdgeVertices(edge, v)) return TW_E_FAIL;
  const int found = v[0] == vertex ? v[1] : v[1] == vertex ? v[0] : 0;
  if (!found) return kOutOfRange;
  *other = found;
  return 0;
}

// Lengthens the bend piece along its own direction so that the patch has material to cut through;
// this must happen before the section. Faces still without a name are then named after the bend.
int CCloseCornerControl_2::PrepareCornerPatchSide(int side) {
  const TAG_LIST ends = side == 1 ? BendEndFacesA : BendEndFacesB;
  const TWVector3 v = Unit(TWMathDirectionComponents(side == 1 ? DirA : DirB));
  const int piece = side == 1 ? BendBodyA : BendBodyB;
  double d = 0;
  if (TWSMGetCornerPushDistance(CornerAngle, piece, &d) != 0 || TWSMTranslateFaces(v, d, ends) != 0)
    return TW_E_FAIL;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_BODY_ask_faces(piece, faces.count_out(), faces.out())) return TW_E_FAIL;
  int status = 0;
  for (QZ_tag_t f : faces) {
    if (KrMIsEntityNamed(f)) continue;
    if ((status = NameCornerFace(f, side == 1 ? BendA : BendB, 1, kCodeCorner, side)) < 0) return status;
  }
  return status;
}

// The far end of the corner edge goes with the inner radius and the corner point with the outer
// one. The two arcs share a centre when these points are one thickness apart.
int CCloseCornerControl_2::BuildCornerPatchSurface(int side, int *surface) {
  const TWVector3 own = Unit(TWMathDirectionComponents(side == 1 ? DirA : DirB));
  const TWVector3 other = Unit(TWMathDirectionComponents(side == 1 ? DirB : DirA));
  // The corner line from the points read at set-up: the layer sheets of slot 2 split the corner
  // edge, so neither its tag nor the corner vertex's need still name it.
  const TWPoint3 v0 = CornerFarPoint, v1 = CornerPoint;
  if (TWMathPointsEqual(v0, v1)) return TW_E_FAIL;
  const double radius = side == 1 ? RadiusA : RadiusB, angle = side == 1 ? AngleA : AngleB;
  double setback = 0, length = 0;
  if (!TWSMComputeBendAllowanceAndSetback({.radius = radius - Thickness, .thickness = Thickness, .neutralFactor = NeutralFactor, .angle = angle}, &setback, &length))
    return TW_E_FAIL;
  // The y axis is the part of other that is square to own: for own (1,0,0) and other (0.6,0.8,0)
  // it is (0,1,0). A bend angle of 120 degrees gives a sweep beta of 60. Corner points that
  // coincide make w zero, which the surface builder refuses.
  const TWSMCornerPatchSurfaceArgs args{.p0 = v0,
                                        .p1 = v1,
                                        .x = own,
                                        .y = Unit(TWCross(TWCross(own, other), own)),
                                        .r0 = radius - Thickness,
                                        .r1 = radius,
                                        .alpha = -(kPi - CornerAngle) / 2,
                                        .beta = kPi - angle,
                                        .length = length,
                                        .w = TWMathLength(Diff(CornerPointA, CornerPointB)),
                                        .reference = side == 1 ? CornerPointA : CornerPointB};
  return TWSMCreateCornerPatchSurface(args, surface);
}

namespace {

// The patch sheet's normal in the middle of its face: the patch is curved, so the normal needs a
// place on it.
bool PatchNormal(int face, TWVector3 *n) {
  QZ_tag_t surface = 0;
  QZ_UVBOX_t box{};
  QZ_VECTOR_t at{};
  if (QZ_FACE_ask_surf(face, &surface) || QZ_FACE_find_uvbox(face, &box)) return false;
  // The box holds the low u and v first and then the high ones, so these averages are its middle.
  const QZ_UV_t middle{{(box.param[0] + box.param[2]) / 2, (box.param[1] + box.param[3]) / 2}};
  double position[3], normal[3];
  if (QZ_SURF_eval(surface, middle, 0, 0, QZ_LOGICAL_false, &at)) return false;
  TWWrite(at, position);
  // This call returns nonzero on failure, the reverse of TWGetFaceUnitNormal.
  if (TWGetFaceNormalAtPosition(face, position, normal)) return false;
  *n = TWMathMakeVector(normal[0], normal[1], normal[2]);
  return true;
}

}  // namespace

// Takes the two sides in turn, and like the layer sheets it needs bends of equal radius and angle
// on one layer. Each piece is lengthened first, and its patch surface is then built, extended,
// made into a sheet, turned to face the own direction and used to section the piece.
int CCloseCornerControl_2::CutCornerPatches() {
  if (BendsOnDifferentLayers || std::fabs(RadiusA - RadiusB) > tw::kPointTolerance || std::fabs(AngleA - AngleB) > tw::kPointTolerance)
    return TW_E_FAIL;
  int status = 0;
  for (int side : {1, 2}) {
    const int piece = side == 1 ? BendBodyA : BendBodyB;
    const int bend = side == 1 ? BendA : BendB;
    const TWVector3 own = TWMathDirectionComponents(side == 1 ? DirA : DirB);
    if ((status = PrepareCornerPatchSide(side)) < 0) return status;
    int surface = 0;
    // A positive status such as 900 would pass a test for negative values, so it is turned into a
    // failure here.
    if ((status = BuildCornerPatchSurface(side, &surface)) != 0) return status < 0 ? status : TW_E_FAIL;
    CTWScratchEntity ownedSurface(surface);
    int sheet = 0;
    // The extension grows with the bend: 0.05 model units is nothing at millimetre scale.
    if (TWSMExtendCornerPatchSurface(surface, TWSMCornerStripScale(bend, Thickness)) != 0 ||
        TWSMMakeLargestFaceSheetFromSurface(surface, &sheet) != 0)
      return TW_E_FAIL;
    CTWScratchBody ownedSheet(sheet);
    QZ_tag_t face = 0;
    TWVector3 n{};
    if (QZ_BODY_ask_first_face(sheet, &face) || !face || !PatchNormal(face, &n)) return TW_E_FAIL;
    // With the normal along the own direction, keeping the back removes what was pushed out beyond
    // the patch. A sheet facing the other way would keep the wrong part.
    if (TWDot(n, own) < 0 && QZ_BODY_reverse_orientation(sheet)) return TW_E_FAIL;
    if ((status = NameCornerFace(static_cast<int>(face), bend, 1, kCodeCorner, side)) < 0) return TW_E_FAIL;
    if (TWSMSectionBodyWithSheet(piece, sheet, QZ_section_keep_back_c) != 0) return TW_E_FAIL;
  }
  return status;
}
