// Tool bodies of the corner treatments: a relief profile placed on a face and cut out of the
// face's sheet, the same profile cut out of a bend's developed strip and wrapped onto the bend,
// the split-off pieces a subtraction would leave handed to the tool, and the section of a body at
// the corner plane.
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "closecorner/corner_geometry.h"
#include "closecorner/corner_profiles.h"
#include "closecorner/corner_topology.h"
#include "closecorner/pending.h"
#include "featurecore/sweep_output.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/part_outcome.h"
#include "sheetmetal/bend_angle.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/frames.h"
#include "sheetmetal/planar_sheets.h"
#include "unfold/edge_refold.h"
#include "unfold/kernel_transform.h"
#include "unfold/sheet_face_repair.h"

using namespace twcc;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kStripHalfWidth = 10.0;
constexpr double kToolReach = 5.0;
constexpr double kThickenOffset = 1e-5 / 10;
constexpr double kTolerance = 1e-8;
constexpr double kWireMoveTolerance = 1e-8 / 100;
constexpr double kSectionTolerance = 1e-7;
constexpr double kPlaneMargin = 1e-5;
constexpr double kSamePoint = 1e-8;
constexpr int kSectionRole = 11;

TWVector3 Scaled(const TWVector3 &v, double s) { return TWMathMakeVector(v.x * s, v.y * s, v.z * s); }
TWVector3 Diff(const TWPoint3 &a, const TWPoint3 &b) { return TWMathPointDifference(a, b); }
TWPoint3 At(const TWPoint3 &p, const TWVector3 &v) { return TWMathPointPlusVector(p, v); }
QZ_VECTOR_t Q(const TWVector3 &v) { return QZ_VECTOR_t{{v.x, v.y, v.z}}; }
QZ_VECTOR_t Q(const TWPoint3 &p) { return QZ_VECTOR_t{{p.x, p.y, p.z}}; }

TWPoint3 Foot(const TWPoint3 &p, const TWPoint3 &origin, const TWVector3 &direction) {
  const TWVector3 u = Unit(direction);
  return At(origin, Scaled(u, TWMathDot(Diff(p, origin), u)));
}

bool FirstFaceNormal(int body, const double *at, TWVector3 *n) {
  QZ_tag_t face = 0;
  if (QZ_BODY_ask_first_face(body, &face) || !face) return false;
  double v[3];
  if (TWGetFaceNormalAtPoint(face, at, v) != 1) return false;
  *n = Vec(v);
  return true;
}

// The wire's planar face (at most four edges) with its fitted surface.
bool MakeWireFace(int wire) {
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_BODY_ask_edges(wire, edges.count_out(), edges.out()) || edges.count() < 1 || edges.count() > 4) return false;
  const int shared = -1;
  const QZ_logical_t sense = QZ_LOGICAL_true;
  QZ_tag_t face = 0;
  const QZ_tag_t first = edges[0];
  int check = 0;
  return !QZ_EDGE_make_faces_from_wire(1, &first, &sense, &shared, &face) && face &&
         !QZ_FACE_attach_surf_fitting(face, QZ_LOGICAL_false, &check);
}

// The common part of the sheet and the tool (consumed); *sheet is 0 when they miss.
int Intersect(CTWScratchBody *sheet, QZ_tag_t tool) {
  int n = 0;
  const QZ_tag_t tools[1] = {tool};
  TWKernelArray<QZ_tag_t> bodies;
  const QZ_tag_t target = sheet->Release();
  if (QZ_BODY_intersect_bodies(target, 1, tools, &n, bodies.out())) {
    sheet->Reset(target);
    TWDeleteScratch(tool);
    return TW_E_FAIL;
  }
  if (n > 0) sheet->Reset(target);
  return 0;
}

// The tool's sheet thickened by depth into the part, a hair beyond both faces.
int Thicken(const CTWScratchBody &sheet, double depth, int featureType, unsigned version) {
  const int thickenVersion = TWGetThickenVersionForFeature(&featureType, &version, 0);
  return TW_QZ_BODY_thicken_simple_by_version(static_cast<int>(sheet.Get()), kThickenOffset,
                                              kThickenOffset + depth, kTolerance, 0, thickenVersion) == 0
             ? 0
             : TW_E_FAIL;
}

}  // namespace

int TWSMMakeProfileToolOnFace(const TWSMFaceToolArgs &a, int *solid) {
  const TWVector3 d0 = Unit(Diff(a.p1, a.p2));
  TWVector3 n = Unit(TWMathCross(a.va, a.vb));
  if (TWMathDot(n, d0) > 0) n = Scaled(n, -1);
  const TWPoint3 q = At(a.p1, Scaled(n, a.offset));
  TWPoint3 p2{};
  if (const int status = ProjectOnPlane(a.face, a.p2, &p2)) return status;
  const TWPoint3 f = Foot(q, p2, a.vb);
  double nn[3];
  if (TWGetFaceNormalAtPoint(a.face, nullptr, nn) != 1) return TW_E_FAIL;
  TWTmat place{};
  if (!TWSMCreateFrameToFrameTransform(q, a.vb, a.va, f, a.vb, Vec(nn), &place)) return TW_E_FAIL;
  TWKernelTransform move;
  if (move.Make(place) || QZ_BODY_transform(a.wire, move.tag(), kWireMoveTolerance)) return TW_E_FAIL;
  CTWScratchBody sheet;
  const QZ_tag_t face = a.face;
  if (QZ_FACE_make_sheet_body(1, &face, sheet.Out()) || !sheet) return TW_E_FAIL;
  if (!MakeWireFace(a.wire)) return TW_E_FAIL;
  if (Intersect(&sheet, a.wire) != 0) return TW_E_FAIL;
  if (!sheet) return 0;
  if (Thicken(sheet, a.depth, a.featureType, a.version) != 0) return TW_E_FAIL;
  *solid = sheet.Release();
  return 0;
}

int TWSMMakeBendReliefToolFromProfile(const TWSMBendToolArgs &a, int *solid) {
  int te = 0, teInverse = 0;
  if (!TWSMCreateEdgeFrameTransforms(a.bend, a.edge, &te, &teInverse)) return TW_E_FAIL;
  CTWScratchEntity ownTe(te), ownInverse(teInverse);
  const TWVector3 u = Unit(Diff(a.b, a.a));
  TWVector3 n = Unit(TWMathCross(a.extrusion, a.axis));
  if (TWMathDot(n, u) < 0) n = Scaled(n, -1);
  double nf = 0, radius = 0, angle = 0;
  if (!TWSMGetBendNF(a.bend, &nf) || !TWSMGetBendRadius(a.bend, &radius) || TWSMFindBendAngle(a.bend, &angle) != 0)
    return TW_E_FAIL;
  const double rho = radius - (1 - nf) * a.thickness;
  const double length = (kPi - angle) * rho;
  const TWVector3 d2 = Unit(a.axis), across = Scaled(d2, kStripHalfWidth);
  const TWPoint3 corners[4] = {At(a.a, across), At(a.a, Scaled(across, -1)),
                               At(At(a.a, Scaled(across, -1)), Scaled(n, length)),
                               At(At(a.a, across), Scaled(n, length))};
  CTWScratchBody strip;
  if (TWCreatePlanarSheetFromPoints(4, corners, strip.Out()) || !strip) return TW_E_FAIL;
  CTWScratchEntity copy;
  if (QZ_ENTITY_copy(a.wire, copy.Out())) return TW_E_FAIL;
  int tool = 0;
  if (const int status = TWSMExtrudeProfileWire(copy.Get(), a.extrusion, -kToolReach, kToolReach, &tool);
      status != 0 || !tool)
    return status;
  if (Intersect(&strip, tool) != 0) return TW_E_FAIL;
  if (!strip) return 0;
  TWVector3 sn{};
  if (!FirstFaceNormal(strip.Get(), nullptr, &sn)) return TW_E_FAIL;
  if (TWMathDot(sn, a.extrusion) < 0 && QZ_BODY_reverse_orientation(strip.Get())) return TW_E_FAIL;

  QZ_CYL_sf_t form{};
  form.basis_set.location = Q(a.a);
  form.basis_set.axis = Q(d2);
  form.basis_set.ref_direction = Q(Unit(TWMathCross(d2, Unit(a.extrusion))));
  form.radius = radius;
  CTWScratchEntity cylinder, placed;
  if (QZ_CYL_create(&form, cylinder.Out()) || QZ_BODY_transform(strip.Get(), te, kTolerance) ||
      QZ_GEOM_transform(cylinder.Get(), te, kTolerance, placed.Out()))
    return TW_E_FAIL;
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_BODY_ask_edges(strip.Get(), edges.count_out(), edges.out())) return TW_E_FAIL;
  std::vector<QZ_tag_t> curves;
  std::vector<QZ_INTERVAL_t> bounds;
  const auto dropCurves = [&] { TWDeleteScratch(static_cast<int>(curves.size()), curves.data()); };
  for (QZ_tag_t edge : edges) {
    PartOutcome outcome;
    int curve = 0, flatType = 0, kind = 0;
    double interval[2] = {0, 0};
    if (!TWSMRefoldEdge(&outcome, edge, placed.Get(), radius, rho, angle, a.thickness, &curve, interval, &flatType,
                        &kind)
             .Success()) {
      dropCurves();
      return TW_E_FAIL;
    }
    curves.push_back(curve);
    bounds.push_back(QZ_INTERVAL_t{{interval[0], interval[1]}});
  }
  QZ_CURVE_make_wire_body_o_t options{.o_t_version = 2, .tolerance = kTolerance, .allow_disjoint = QZ_LOGICAL_false};
  CTWScratchBody wrapped;
  TWKernelArray<QZ_tag_t> newEdges;
  TWKernelArray<int> index;
  int count = 0;
  const int made = TW_QZ_CURVE_make_wire_body_2(static_cast<int>(curves.size()), curves.data(), bounds.data(),
                                                &options, wrapped.Out(), &count, newEdges.out(), index.out());
  dropCurves();
  if (made || !wrapped || !MakeWireFace(wrapped.Get()) ||
      !TWSMAttachSurfaceToSheetFace(TWSMAttachSurfaceArgs{static_cast<int>(wrapped.Get()),
                                                          static_cast<int>(placed.Get()), nullptr, nullptr}))
    return TW_E_FAIL;
  placed.Release();  // now the face's surface
  const TWVector3 drop = Scaled(Unit(a.extrusion), -radius);
  CTWScratchEntity shift;
  const QZ_VECTOR_t t = Q(drop);
  if (QZ_BODY_transform(wrapped.Get(), teInverse, kTolerance) || QZ_TRANSF_create_translation(&t, shift.Out()) ||
      QZ_BODY_transform(wrapped.Get(), shift.Get(), kTolerance))
    return TW_E_FAIL;
  // The wrapped face must face away from the bend's axis.
  TWKernelArray<QZ_tag_t> wrappedEdges;
  if (QZ_BODY_ask_edges(wrapped.Get(), wrappedEdges.count_out(), wrappedEdges.out()) || wrappedEdges.count() == 0)
    return TW_E_FAIL;
  int ends[2] = {0, 0};
  TWPoint3 e0{}, e1{};
  if (!EdgeVertices(wrappedEdges[0], ends) || !VertexPoint(ends[0], &e0) || !VertexPoint(ends[1], &e1))
    return TW_E_FAIL;
  const TWPoint3 mid = TWMathMakePoint((e0.x + e1.x) / 2, (e0.y + e1.y) / 2, (e0.z + e1.z) / 2);
  const TWPoint3 foot = Foot(mid, At(a.a, drop), d2);
  const double at[3] = {mid.x, mid.y, mid.z};
  TWVector3 wn{};
  if (FirstFaceNormal(wrapped.Get(), at, &wn) && TWMathDot(wn, Diff(mid, foot)) < 0 &&
      QZ_BODY_reverse_orientation(wrapped.Get()))
    return TW_E_FAIL;
  if (Thicken(wrapped, a.thickness, a.featureType, a.version) != 0) return TW_E_FAIL;
  *solid = wrapped.Release();
  return 0;
}

int TWSMMoveSplitPiecesToBody(int a, int b, int entity) {
  CTWScratchBody copyA, copyB;
  if (QZ_ENTITY_copy(a, copyA.Out()) || QZ_ENTITY_copy(b, copyB.Out())) return TW_E_FAIL;
  QZ_BODY_boolean_o_t subtract{};
  if (QZ_BODY_boolean_o_m(&subtract)) return TW_E_FAIL;
  subtract.o_t_version = 14;
  subtract.function = QZ_boolean_subtract_c;
  subtract.allow_disjoint = QZ_LOGICAL_true;
  const QZ_tag_t tool = copyB.Get();
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> result;
  if (TW_QZ_BODY_boolean_2(copyA.Get(), 1, &tool, &subtract, nullptr, result.Out())) return TW_E_FAIL;
  copyB.Release();  // consumed by the subtraction
  if (result->result == QZ_boolean_result_failed_c) return TW_E_FAIL;
  std::vector<QZ_tag_t> pieces(result->bodies, result->bodies + result->n_bodies);
  copyA.Release();
  if (pieces.size() < 2) {
    TWDeleteScratch(static_cast<int>(pieces.size()), pieces.data());
    return 0;
  }
  QZ_range_o_t options{};
  options.o_t_version = 3;
  options.opt_level = QZ_range_opt_minimum_c;
  options.result_kind = QZ_range_report_entities_c;
  options.bound_type = QZ_range_bound_none_c;
  QZ_range_r_t range{};
  if (QZ_TOPOL_range_array(static_cast<int>(pieces.size()), pieces.data(), entity, &options, &range) ||
      range.result != QZ_range_result_found_c) {
    TWDeleteScratch(static_cast<int>(pieces.size()), pieces.data());
    return 0;
  }
  const int nearest = BodyOf(range.end[0].entity);
  std::vector<QZ_tag_t> others;
  for (QZ_tag_t p : pieces) (p == nearest ? void() : others.push_back(p));
  TWDeleteScratch(nearest);
  if (others.empty()) return 0;
  QZ_BODY_boolean_o_t unite{};
  if (QZ_BODY_boolean_o_m(&unite)) return TW_E_FAIL;
  unite.o_t_version = 14;
  unite.function = QZ_boolean_unite_c;
  unite.allow_disjoint = QZ_LOGICAL_true;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> united;
  if (TW_QZ_BODY_boolean_2(b, static_cast<int>(others.size()), others.data(), &unite, nullptr, united.Out()) ||
      united->result == QZ_boolean_result_failed_c) {
    TWDeleteScratch(static_cast<int>(others.size()), others.data());
    return TW_E_FAIL;
  }
  return 0;
}

int TWSMSectionBodyAtCornerPlane(int face, TWDirection3 direction, TWPoint3 *x, TWPoint3 y, double t) {
  const TWVector3 v = Unit(TWMathDirectionComponents(direction));
  const TWPoint3 f = Foot(y, *x, v);
  const double d = TWMathLength(Diff(f, *x));
  if (d <= kSamePoint || TWMathDot(Diff(f, *x), v) >= 0) return 0;
  *x = At(*x, Scaled(v, -(d + kPlaneMargin)));
  y = At(y, Scaled(v, -kPlaneMargin));
  double nn[3];
  if (TWGetFaceNormalAtPoint(face, nullptr, nn) != 1) return TW_E_FAIL;
  const TWVector3 n = Vec(nn), d2 = Unit(Diff(y, *x));
  const TWPoint3 corners[4] = {At(At(*x, Scaled(d2, -t)), Scaled(n, -2 * t)), At(At(y, Scaled(d2, t)), Scaled(n, -2 * t)),
                               At(At(y, Scaled(d2, t)), Scaled(n, 2 * t)), At(At(*x, Scaled(d2, -t)), Scaled(n, 2 * t))};
  CTWScratchBody sheet;
  if (TWCreatePlanarSheetFromPoints(4, corners, sheet.Out()) || !sheet) return TW_E_FAIL;
  TWVector3 sn{};
  if (!FirstFaceNormal(sheet.Get(), nullptr, &sn)) return TW_E_FAIL;
  if (TWMathDot(sn, v) < 0 && QZ_BODY_reverse_orientation(sheet.Get())) return TW_E_FAIL;
  QZ_BODY_section_o_t options{};
  options.o_t_version = 4;
  options.fence = QZ_section_keep_back_c;
  options.tolerance = kSectionTolerance;
  CTWResultRecord<QZ_section_r_t, QZ_section_r_f> result;
  if (QZ_BODY_section_with_sheet_2(BodyOf(face), sheet.Get(), &options, nullptr, result.Out())) return TW_E_FAIL;
  for (int i = 0; i < result->n_section_faces; ++i)
    if (TWSMPutCloseCornerAttribute(result->section_faces[i], kSectionRole) < 0) return TW_E_FAIL;
  return 0;
}
