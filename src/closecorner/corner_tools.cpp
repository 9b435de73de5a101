// Tool bodies of the corner treatments: a relief profile placed on a face and cut out of the
// face's sheet, the same profile cut out of a bend's developed strip and wrapped onto the bend,
// the split-off pieces a subtraction would leave handed to the tool, and the section of a body at
// the corner plane.
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "closecorner/corner_geometry.h"
#include "closecorner/corner_profiles.h"
#include "closecorner/corner_toolbox.h"
#include "closecorner/corner_topology.h"
#include "closecorner/pending.h"
#include "featurecore/sweep_output.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/library_shortcuts.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "base/part_outcome.h"
#include "sheetmetal/bend_angle.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/frames.h"
#include "sheetmetal/planar_sheets.h"
#include "sheetmetal/sync_mode.h"
#include "unfold/edge_refold.h"
#include "unfold/kernel_transform.h"
#include "unfold/sheet_face_repair.h"

using namespace twcc;

namespace {

constexpr double kStripHalfWidth = 10.0;
// How far a relief tool's strip reaches past its circle along the bend: well clear of the circle.
constexpr double kStripMargin = 1.0;
constexpr double kToolReach = 5.0;
constexpr double kWrappedClear = 1e-4;
constexpr int kRightAngleFeature = 124;
constexpr double kThinGauge = 0.003;
// A tenth of the point tolerance: the tool reaches past the faces without its own faces lying on them.
constexpr double kThickenOffset = 0.1 * tw::kPointTolerance;
// The wire moves rigidly, so its transform is held far tighter than the linear tolerance.
constexpr double kWireMoveTolerance = 0.01 * tw::kLinearTolerance;

TWVector3 Scaled(const TWVector3 &v, double s) { return TWMathMakeVector(v.x * s, v.y * s, v.z * s); }
TWVector3 Diff(const TWPoint3 &a, const TWPoint3 &b) { return TWMathPointDifference(a, b); }
TWPoint3 At(const TWPoint3 &p, const TWVector3 &v) { return TWMathPointPlusVector(p, v); }

TWPoint3 Foot(const TWPoint3 &p, const TWPoint3 &origin, const TWVector3 &direction) {
  const TWVector3 u = Unit(direction);
  return At(origin, Scaled(u, TWDot(Diff(p, origin), u)));
}

bool FirstFaceNormal(int body, const double *at, TWVector3 *n) {
  QZ_tag_t face = 0;
  if (QZ_BODY_ask_first_face(body, &face) || !face) return false;
  double v[3];
  if (TWGetFaceNormalAtPoint(face, at, v) != 1) return false;
  *n = Vec(v);
  return true;
}

// The wire's face (a profile has at most four edges), with its fitted surface when fit is set.
bool MakeWireFace(int wire, int most = 4, bool fit = true) {
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_BODY_ask_edges(wire, edges.count_out(), edges.out()) || edges.count() < 1 || edges.count() > most)
    return false;
  const int shared = -1;
  const QZ_logical_t sense = QZ_LOGICAL_true;
  QZ_tag_t face = 0;
  const QZ_tag_t first = edges[0];
  int check = 0;
  return !QZ_EDGE_make_faces_from_wire(1, &first, &sense, &shared, &face) && face &&
         (!fit || !QZ_FACE_attach_surf_fitting(face, QZ_LOGICAL_false, &check));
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
int Thicken(const CTWScratchBody &sheet, double depth, int featureType, unsigned version,
            double beyond = kThickenOffset) {
  const int thickenVersion = TWGetThickenVersionForFeature(&featureType, &version, 0);
  return TW_QZ_BODY_thicken_simple_by_version(static_cast<int>(sheet.Get()), beyond, beyond + depth, tw::kLinearTolerance, 0,
                                              thickenVersion) == 0
             ? 0
             : TW_E_FAIL;
}

// Where a bend's developed strip lies and how it wraps: the bend's axis, the outer radius R on
// which the strip is wrapped, the outward normal N at the strip's start on the edge, and X, the
// direction square to the axis in which the bend leaves the edge.
struct BendWrap {
  TWPoint3 axisPoint{};  // on the axis, level with the strip's start
  TWVector3 axis{}, n{}, x{};
  double radius = 0;
};

// outerLayer: 1 or 0 when the caller knows the face's layer, -1 to read it from the face's attributes.
bool BendWrapAt(int bend, const TWPoint3 &p, double thickness, BendWrap *w, int outerLayer = -1) {
  QZ_tag_t surface = 0;
  QZ_class_t klass = 0;
  QZ_CYL_sf_t cyl{};
  if (QZ_FACE_ask_surf(bend, &surface) || !surface || QZ_ENTITY_ask_class(surface, &klass) ||
      klass != QZ_CLASS_cyl || QZ_CYL_ask(surface, &cyl))
    return false;
  const TWPoint3 origin = TWMathMakePoint(cyl.basis_set.location.coord[0], cyl.basis_set.location.coord[1],
                                          cyl.basis_set.location.coord[2]);
  w->axis = Unit(Vec(cyl.basis_set.axis.coord));
  w->axisPoint = Foot(p, origin, w->axis);
  const TWVector3 radial = Diff(p, w->axisPoint);
  const double r = TWMathLength(radial);
  if (r < tw::kLinearTolerance) return false;
  w->n = Scaled(radial, 1 / r);
  // The strip is wrapped on the outer layer and thickened in towards the axis.
  int props = 0;
  const bool outer = outerLayer >= 0 ? outerLayer == 1 : TWSMGetSMProps(bend, &props) >= 0 && (props & 0x4);
  // The radius reached is the cylinder's when it lies on it, to the precision the face was cut to.
  w->radius = std::fabs(r - cyl.radius) < 1e-6 && !outer ? cyl.radius + thickness : std::fmax(r, cyl.radius);
  // The bend leaves the edge on the side where its face lies.
  w->x = Unit(TWCross(w->axis, w->n));
  TWKernelArray<QZ_tag_t> vertices;
  if (QZ_FACE_ask_vertices(bend, vertices.count_out(), vertices.out())) return false;
  double best = 0;
  for (QZ_tag_t v : vertices) {
    TWPoint3 q{};
    if (!VertexPoint(v, &q)) return false;
    const double side = TWDot(Diff(q, Foot(q, origin, w->axis)), w->x);
    if (std::fabs(side) > std::fabs(best)) best = side;
  }
  if (best < 0) w->x = Scaled(w->x, -1);
  return true;
}

}  // namespace

int TWSMMakeProfileToolOnFace(const TWSMFaceToolArgs &a, int *solid) {
  const TWVector3 d0 = Unit(Diff(a.p1, a.p2));
  TWVector3 n = Unit(TWCross(a.va, a.vb));
  if (TWDot(n, d0) > 0) n = Scaled(n, -1);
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

namespace {

// The bend's developed strip across the bend from the edge at the wrap's start, `before` short of
// the edge and `length` + 2 `before` long, 10 either side along the axis.
bool DevelopedStrip(const BendWrap &wrap, double length, double before, CTWScratchBody *strip,
                    double halfWidth = kStripHalfWidth) {
  const TWPoint3 start = At(wrap.axisPoint, Scaled(wrap.n, wrap.radius));
  const TWVector3 across = Scaled(wrap.axis, halfWidth);
  const TWPoint3 from = At(start, Scaled(wrap.x, -before));
  const TWPoint3 corners[4] = {At(from, across), At(from, Scaled(across, -1)),
                               At(At(from, Scaled(across, -1)), Scaled(wrap.x, length + 2 * before)),
                               At(At(from, across), Scaled(wrap.x, length + 2 * before))};
  return TWCreatePlanarSheetFromPoints(4, corners, strip->Out()) == 0 && *strip;
}

// The wrapped face made at once on (a copy of) the cylinder, bounded by the refolded curves, which
// lie on it (a library shortcut): the general way makes the face on a surface fitted to its wire
// and then puts the cylinder in its place. Taken where a refolded curve is a curve in the
// cylinder's parameters (a profile's arc developed): its exact 2-D form then bounds the face, and
// the tool's walls come out with a quarter of the poles; a profile of lines alone (its curves lines,
// arcs and helices in space) is cheaper the general way. False when not taken or the kernel cannot
// trim the cylinder so; *wrapped is left empty then.
bool TrimmedOnCylinder(QZ_tag_t cylinder, const std::vector<QZ_tag_t> &curves, const std::vector<QZ_INTERVAL_t> &bounds,
                       CTWScratchBody *wrapped) {
  const auto onSurface = [](QZ_tag_t curve) {
    QZ_class_t klass = 0;
    return QZ_ENTITY_ask_class(curve, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_spcurve;
  };
  if (!TWLibraryShortcutsOn() || std::none_of(curves.begin(), curves.end(), onSurface)) return false;
  QZ_tag_t sheet = 0;
  int trimmed = 0;
  if (QZ_SURF_make_sheet_trimmed(cylinder, static_cast<int>(curves.size()), curves.data(), bounds.data(),
                                 tw::kLinearTolerance, &sheet, &trimmed) != QZ_ERROR_no_errors ||
      trimmed != QZ_SURF_trim_ok_c || !sheet)
    return false;
  wrapped->Reset(sheet);
  TWNoteLibraryShortcutTaken(TWLibraryShortcut::WrappedFaceTrimmedOnCylinder);
  return true;
}

// Wraps the flat sheet (lying in the plane of the developed strip, `before` of it short of the
// bend line) onto the bend's outer cylinder, the developed length measured at rho, and turns its
// face away from the axis. In the bend's own frame (origin on the axis, y along it, z through the
// strip's start) the refold carries a flat point (x, y) to (R sin(x / rho), y, R cos(x / rho)); it
// wants x from 0, so the flat is shifted on by `before` and turned back by the angle that makes.
int WrapOntoBend(const BendWrap &wrap, double rho, double developed, double before, double thickness,
                 CTWScratchBody *flat, CTWScratchBody *wrapped) {
  int error = 0;
  const TWVector3 y = TWCross(wrap.n, wrap.x);
  const TWTmat toLocal = TWMathFrameToFrameTmat(wrap.axisPoint, wrap.x, y, TWMathMakePoint(0, 0, 0),
                                                TWMathMakeVector(1, 0, 0), TWMathMakeVector(0, 1, 0), &error);
  TWTmat toWorld{};
  if (error || TWMathTmatInverse(toLocal, &toWorld) != 0) return TW_E_FAIL;
  const TWTmat shift = TWMathMakeTmat(TWMathIdentityMatrix3(), TWMathMakeVector(before, 0, 0), 1.0, 0, 0, 0);
  const TWTmat turnBack = TWMathRotationTmat(TWMathMakePoint(0, 0, 0), TWMathMakeVector(0, 1, 0), -before / rho);
  TWKernelTransform in, out;
  if (in.Make(TWMathTmatProduct(toLocal, shift)) || out.Make(TWMathTmatProduct(turnBack, toWorld)) ||
      QZ_BODY_transform(flat->Get(), in.tag(), tw::kLinearTolerance))
    return TW_E_FAIL;
  const QZ_CYL_sf_t form{{{{0, 0, 0}}, {{0, 1, 0}}, {{1, 0, 0}}}, wrap.radius};
  CTWScratchEntity cylinder;
  if (QZ_CYL_create(&form, cylinder.Out())) return TW_E_FAIL;
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_BODY_ask_edges(flat->Get(), edges.count_out(), edges.out())) return TW_E_FAIL;
  std::vector<QZ_tag_t> curves;
  std::vector<QZ_INTERVAL_t> bounds;
  const auto dropCurves = [&] { TWDeleteScratch(static_cast<int>(curves.size()), curves.data()); };
  // The refold develops a bend of this angle: the margins at both ends are part of it.
  const double angle = tw::kPi - (developed + 2 * before) / rho;
  for (QZ_tag_t edge : edges) {
    PartOutcome outcome;
    int curve = 0, flatType = 0, kind = 0;
    double interval[2] = {0, 0};
    if (!TWSMRefoldEdge(&outcome, edge, cylinder.Get(), wrap.radius, rho, angle, thickness, &curve, interval,
                        &flatType, &kind)
             .Success()) {
      dropCurves();
      return TW_E_FAIL;
    }
    curves.push_back(curve);
    bounds.push_back(QZ_INTERVAL_t{{interval[0], interval[1]}});
  }
  if (TrimmedOnCylinder(cylinder.Get(), curves, bounds, wrapped)) {
    dropCurves();
  } else {
    QZ_CURVE_make_wire_body_o_t options{.o_t_version = 2, .tolerance = tw::kLinearTolerance, .allow_disjoint = QZ_LOGICAL_false};
    TWKernelArray<QZ_tag_t> newEdges;
    TWKernelArray<int> index;
    int count = 0;
    const int made = TW_QZ_CURVE_make_wire_body_2(static_cast<int>(curves.size()), curves.data(), bounds.data(),
                                                  &options, wrapped->Out(), &count, newEdges.out(), index.out());
    dropCurves();
    // The wrapped face takes the cylinder itself, not a surface fitted to its boundary.
    if (made || !*wrapped || !MakeWireFace(wrapped->Get(), static_cast<int>(curves.size()), false) ||
        !TWSMAttachSurfaceToSheetFace(TWSMAttachSurfaceArgs{static_cast<int>(wrapped->Get()),
                                                            static_cast<int>(cylinder.Get()), nullptr, nullptr}))
      return TW_E_FAIL;
    cylinder.Release();  // now the face's surface
  }
  if (QZ_BODY_transform(wrapped->Get(), out.tag(), tw::kLinearTolerance)) return TW_E_FAIL;
  // A point of the face's boundary (a disc has no vertex): its first edge halfway along.
  QZ_tag_t edge = 0, curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2], mid[1];
  QZ_INTERVAL_t range{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_BODY_ask_first_edge(wrapped->Get(), &edge) || !edge ||
      QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &range, &sense) ||
      QZ_CURVE_eval(curve, (range.value[0] + range.value[1]) / 2, 0, mid))
    return TW_E_FAIL;
  const TWPoint3 on = Pt(mid[0].coord);
  const double at[3] = {on.x, on.y, on.z};
  TWVector3 wn{};
  if (FirstFaceNormal(wrapped->Get(), at, &wn) &&
      TWDot(wn, Diff(on, Foot(on, wrap.axisPoint, wrap.axis))) < 0 &&
      QZ_BODY_reverse_orientation(wrapped->Get()))
    return TW_E_FAIL;
  return 0;
}

// The flat sheet less what lies outside the profile's extrusion (consumed); *flat is 0 when they miss.
int CutToProfile(CTWScratchBody *flat, int wire, const TWVector3 &along) {
  CTWScratchEntity copy;
  if (QZ_ENTITY_copy(wire, copy.Out())) return TW_E_FAIL;
  int tool = 0;
  if (const int status = TWSMExtrudeProfileWire(copy.Get(), along, -kToolReach, kToolReach, &tool);
      status != 0 || !tool)
    return status != 0 ? status : TW_E_FAIL;
  return Intersect(flat, tool);
}

}  // namespace

int TWSMMakeBendReliefToolFromProfile(const TWSMBendToolArgs &a, int *solid) {
  BendWrap wrap;
  if (!(a.wrapFace ? BendWrapAt(a.wrapFace, a.a, a.thickness, &wrap, a.wrapFaceOuter ? 1 : 0)
                   : BendWrapAt(a.bend, a.a, a.thickness, &wrap)))
    return TW_E_FAIL;
  double nf = 0, angle = 0;
  if (!TWSMGetBendNF(a.bend, &nf) || TWSMFindBendAngle(a.bend, &angle) != 0) return TW_E_FAIL;
  const double rho = wrap.radius - (1 - nf) * a.thickness;
  const double length = (tw::kPi - angle) * rho;
  // The tool stands clear of the bend's own faces: the strip reaches past both bend lines and the
  // wrapped face lies outside the outer layer, the tool reaching as far inside the inner one. The
  // bend piece has no material there, and a tool face lying on a face of the bend (the Part's
  // hairs of 1e-6) leaves the kernel's boolean unable to tell what the two have in common.
  const double clear = std::fmax(kWrappedClear, 0.02 * std::fmin(a.thickness, wrap.radius - a.thickness));
  CTWScratchBody strip, wrapped;
  if (!DevelopedStrip(wrap, length, clear, &strip)) return TW_E_FAIL;
  if (CutToProfile(&strip, a.wire, a.extrusion) != 0) return TW_E_FAIL;
  if (!strip) return 0;
  if (WrapOntoBend(wrap, rho, length, clear, a.thickness, &strip, &wrapped) != 0) return TW_E_FAIL;
  if (Thicken(wrapped, a.thickness, a.featureType, a.version, clear) != 0) return TW_E_FAIL;
  *solid = wrapped.Release();
  return 0;
}

int TWSMBuildRefoldCornerBody(const TWSMRefoldCornerBodyArgs &a, int *body) {
  TWDirection3 d[2];
  TWVector3 nF{};
  if (const int status = TWSMGetCornerEdgeDirections(a.face, a.p, d); status < 0) return status;
  if (!TWGetFaceUnitNormal(a.face, &nF)) return TW_E_FAIL;
  BendWrap wrap;
  if (!BendWrapAt(a.bendEdges, a.p, a.thickness, &wrap)) return TW_E_FAIL;
  double nf = 0, radius = 0, angle = 0;
  if (!TWSMGetBendNF(a.bend, &nf) || !TWSMGetBendRadius(a.bend, &radius) || TWSMFindBendAngle(a.bend, &angle) != 0)
    return TW_E_FAIL;
  const double rho = radius - (1 - nf) * a.thickness;
  const double length = (tw::kPi - angle) * rho;
  wrap.radius = radius;
  // The strip reaches past the circle along the bend: a strip end inside the circle would cut the
  // tool square there, or leave a sliver of the circle too short to thicken.
  const double along = std::fabs(TWDot(Diff(a.centre, wrap.axisPoint), wrap.axis));
  CTWScratchBody strip, wrapped;
  if (!DevelopedStrip(wrap, length, 0, &strip, std::fmax(kStripHalfWidth, along + a.radius + kStripMargin)))
    return TW_E_FAIL;
  // The circle as two half arcs: a wire of one closed edge does not carry onto the cylinder as
  // the circle it is.
  QZ_CIRCLE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{a.centre.x, a.centre.y, a.centre.z}};
  sf.basis_set.axis = QZ_VECTOR_t{{nF.x, nF.y, nF.z}};
  sf.basis_set.ref_direction = QZ_VECTOR_t{{wrap.x.x, wrap.x.y, wrap.x.z}};
  sf.radius = a.radius;
  CTWScratchEntity arc, profile;
  if (QZ_CIRCLE_create(&sf, arc.Out())) return TW_E_FAIL;
  const QZ_tag_t halves[2] = {arc.Get(), arc.Get()};
  const QZ_INTERVAL_t bounds[2] = {{{0, tw::kPi}}, {{tw::kPi, 2 * tw::kPi}}};
  QZ_CURVE_make_wire_body_o_t options{.o_t_version = 2, .tolerance = tw::kLinearTolerance, .allow_disjoint = QZ_LOGICAL_false};
  TWKernelArray<QZ_tag_t> newEdges;
  TWKernelArray<int> index;
  int count = 0;
  if (TW_QZ_CURVE_make_wire_body_2(2, halves, bounds, &options, profile.Out(), &count, newEdges.out(), index.out()) ||
      !profile)
    return TW_E_FAIL;
  const int circle = static_cast<int>(profile.Get());
  if (CutToProfile(&strip, circle, nF) != 0 || !strip) return TW_E_FAIL;
  if (WrapOntoBend(wrap, rho, length, 0, a.thickness, &strip, &wrapped) != 0) return TW_E_FAIL;
  // A history-free right-angle corner of the thinnest gauges is cut exactly as thick as the sheet.
  const bool exact = TWSMIsSyncMode() && a.featureType == kRightAngleFeature &&
                     std::fabs(angle - tw::kPi / 2) < tw::kPointTolerance && a.thickness < kThinGauge;
  if (Thicken(wrapped, a.thickness, a.featureType, a.version, exact ? 0.0 : kThickenOffset) != 0) return TW_E_FAIL;
  *body = wrapped.Release();
  return 0;
}

namespace {

// The corner patch between the four points on the surface (thickness t) united into the body;
// the faces the body did not have before go to out. 0, the patch's negative status, or
// 0x80004005.
int UniteCornerPatch(int surface, const TWPoint3 (&points)[4], double t, int body, int booleanVersion,
                     TAG_LIST *out) {
  int patch = 0;
  if (const int status = TWSMBuildCornerPatchSheet(surface, points, t, 0, 0, &patch, nullptr, true); status < 0)
    return status;
  TAG_LIST before;
  if (!Related(body, TWFaceClass, &before)) {
    TWDeleteScratch(patch);
    return TW_E_FAIL;
  }
  int target = body;
  bool united = false;
  if (TW_BODY_boolean(&patch, &target, QZ_boolean_unite_c, nullptr, booleanVersion, &united) != 0) {
    TWDeleteScratch(patch);
    return TW_E_FAIL;
  }
  TAG_LIST after;
  if (!Related(target, TWFaceClass, &after)) return TW_E_FAIL;
  for (int f : after.to_vector())
    if (before.find(f) < 0) out->add(f);
  return 0;
}

bool CylinderSurface(int face, QZ_tag_t *surface, QZ_CYL_sf_t *cyl) {
  return QZ_FACE_ask_surf(face, surface) == 0 && QZ_CYL_ask(*surface, cyl) == 0;
}

}  // namespace

int TWSMAddCornerPatchAtBend(int, int bend, TWDirection3 direction, TWPoint3 p, TWPoint3 q, TAG_LIST *out) {
  const int body = BodyOf(bend);
  int other = 0;
  if (!body) return TW_E_FAIL;
  if (const int status = OtherLayer(bend, &other)) return status;
  QZ_tag_t surface = 0, otherSurface = 0;
  QZ_CYL_sf_t cyl{}, otherCyl{};
  if (!CylinderSurface(bend, &surface, &cyl) || !CylinderSurface(other, &otherSurface, &otherCyl)) return TW_E_FAIL;
  const double t = cyl.radius - otherCyl.radius;
  const TWVector3 v = TWMathDirectionComponents(direction);
  double on[3];
  if (TWSMProjectPointOnEntity(surface, q.x, q.y, q.z, on) < 0) return TW_E_FAIL;
  const TWPoint3 q1 = Pt(on), p0 = At(p, Scaled(v, -t));
  return UniteCornerPatch(surface, {p0, Foot(p0, q1, v), q1, p}, t, body, 0, out);
}

int TWSMAddCornerPatchToBody(int faceA, int bend, TWVector3 v, TWPoint3 p, TWPoint3 q, int featureType,
                             unsigned computeVersion, TAG_LIST *out) {
  const int body = BodyOf(bend);
  int g = 0, h = 0;
  if (!body || !out) return TW_E_FAIL;
  if (const int status = OtherLayer(faceA, &g)) return status;
  if (const int status = OtherLayer(bend, &h)) return status;
  TWPoint3 p1{};
  if (const int status = ProjectOnPlane(g, p, &p1)) return status < 0 ? status : TW_E_FAIL;
  QZ_tag_t surface = 0;
  QZ_CYL_sf_t cyl{};
  double on[3];
  if (!CylinderSurface(h, &surface, &cyl) || TWSMProjectPointOnEntity(surface, q.x, q.y, q.z, on) < 0)
    return TW_E_FAIL;
  const double t = TWMathLength(Diff(p1, p));
  const TWPoint3 q1 = Pt(on), p0 = At(p1, Scaled(v, -t));
  return UniteCornerPatch(surface, {p0, Foot(p0, q1, v), q1, p1}, t, body,
                          TWGetBooleanVersionForFeature(&featureType, &computeVersion, 0), out);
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

namespace {

int SolidRegions(int body) {
  TWKernelArray<QZ_tag_t> regions;
  if (QZ_BODY_ask_regions(body, regions.count_out(), regions.out())) return -1;
  int solids = 0;
  for (int i = 0; i < regions.count(); ++i) {
    QZ_logical_t solid = QZ_LOGICAL_false;
    if (QZ_REGION_is_solid(regions[i], &solid)) return -1;
    solids += solid ? 1 : 0;
  }
  return solids;
}

// The cut made at once and kept when the body comes out of it one solid (a library shortcut): the
// trial cut on copies would then have split nothing off, and the same cut would follow it. A cut
// that fails or leaves pieces goes back to the mark, for the trial to decide.
bool CutInOnePiece(int a, int b, int face, TAG_LIST *made) {
  if (!TWLibraryShortcutsOn()) return false;
  QZ_tag_t partition = 0, toolPartition = 0;
  if (QZ_ENTITY_ask_partition(a, &partition) || QZ_ENTITY_ask_partition(b, &toolPartition) ||
      partition != toolPartition)
    return false;  // the mark would not bring the tool back
  CTWPartitionMark mark = CTWPartitionMark::OnPartition(partition);
  if (!mark.Valid()) return false;
  if (TWSMBooleanAndCollectToolFaces(a, b, face, made, 1) < 0 || SolidRegions(a) != 1) {
    made->purge();
    return false;  // the mark takes the cut back
  }
  (void)mark.Commit();  // the cut stands either way: a mark left over changes nothing
  TWNoteLibraryShortcutTaken(TWLibraryShortcut::CutLeavesOnePiece);
  return true;
}

}  // namespace

int TWSMCutKeepingPieceNearest(int a, int b, int entity, int face, TAG_LIST *made) {
  made->purge();
  if (CutInOnePiece(a, b, face, made)) return 0;
  if (TWSMMoveSplitPiecesToBody(a, b, entity) < 0) return TW_E_FAIL;
  return TWSMBooleanAndCollectToolFaces(a, b, face, made, 1);
}

int TWSMSectionBodyAtCornerPlane(int face, TWDirection3 direction, TWPoint3 *x, TWPoint3 y, double t) {
  const TWVector3 v = Unit(TWMathDirectionComponents(direction));
  const TWPoint3 f = Foot(y, *x, v);
  const double d = TWMathLength(Diff(f, *x));
  if (d <= tw::kLinearTolerance || TWDot(Diff(f, *x), v) >= 0) return 0;
  *x = At(*x, Scaled(v, -(d + tw::kPointTolerance)));
  y = At(y, Scaled(v, -tw::kPointTolerance));
  double nn[3];
  if (TWGetFaceNormalAtPoint(face, nullptr, nn) != 1) return TW_E_FAIL;
  const TWVector3 n = Vec(nn), d2 = Unit(Diff(y, *x));
  const TWPoint3 corners[4] = {At(At(*x, Scaled(d2, -t)), Scaled(n, -2 * t)), At(At(y, Scaled(d2, t)), Scaled(n, -2 * t)),
                               At(At(y, Scaled(d2, t)), Scaled(n, 2 * t)), At(At(*x, Scaled(d2, -t)), Scaled(n, 2 * t))};
  CTWScratchBody sheet;
  if (TWCreatePlanarSheetFromPoints(4, corners, sheet.Out()) || !sheet) return TW_E_FAIL;
  TWVector3 sn{};
  if (!FirstFaceNormal(sheet.Get(), nullptr, &sn)) return TW_E_FAIL;
  if (TWDot(sn, v) < 0 && QZ_BODY_reverse_orientation(sheet.Get())) return TW_E_FAIL;
  QZ_BODY_section_o_t options{};
  options.o_t_version = 4;
  options.fence = QZ_section_keep_back_c;
  options.tolerance = tw::kSectionTolerance;
  CTWResultRecord<QZ_section_r_t, QZ_section_r_f> result;
  if (QZ_BODY_section_with_sheet_2(BodyOf(face), sheet.Get(), &options, nullptr, result.Out())) return TW_E_FAIL;
  for (int i = 0; i < result->n_section_faces; ++i)
    if (TWSMPutCloseCornerAttribute(result->section_faces[i], TWSMCornerRoleSection) < 0) return TW_E_FAIL;
  return 0;
}
