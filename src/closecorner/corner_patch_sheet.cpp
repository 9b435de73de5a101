// The corner patch: a piece of a bend that fills the wedge a closed corner leaves at a bend's end,
// bounded on the bend's cylinder by two arcs (circular where their chord is square to the axis,
// helical otherwise) and up to two straight lines, thickened in towards the axis. And a patch
// that closes a chain of three edges with a line and spans it with a fitted surface.
#include <qz/qz.h>

#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "closecorner/corner_geometry.h"
#include "closecorner/corner_topology.h"
#include "featurecore/sweep_output.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/library_shortcuts.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/close_corner_attribute.h"
#include "unfold/edge_refold.h"
#include "unfold/sheet_face_repair.h"

using namespace twcc;

namespace {

constexpr double kPi = 3.141592653589793;
// The chain's edges come from a part whose vertices may sit a little off their curves' ends.
constexpr double kChainJoinTolerance = 2e-6;
// A helical arc of a bend's quarter turn lies within the linear tolerance of one Bezier of this
// degree through it at Chebyshev points; the kernel's fit of the helix has two degrees more, which
// every boolean meeting the patch's wall pays for.
constexpr int kHelixBezierDegree = 8;
// Where the Bezier is held to the helix before it is taken.
constexpr int kHelixFitSamples = 128;

TWVector3 Diff(const TWPoint3 &a, const TWPoint3 &b) { return TWMathPointDifference(a, b); }
QZ_VECTOR_t Q(const TWVector3 &v) { return QZ_VECTOR_t{{v.x, v.y, v.z}}; }
QZ_VECTOR_t Q(const TWPoint3 &p) { return QZ_VECTOR_t{{p.x, p.y, p.z}}; }
bool Same(const TWPoint3 &a, const TWPoint3 &b) { return TWMathLength(Diff(a, b)) < tw::kLinearTolerance; }

struct Cylinder {
  TWPoint3 origin{};
  TWVector3 axis{}, ref{};
  double radius = 0;
  TWPoint3 Foot(const TWPoint3 &p) const {
    const double s = TWDot(Diff(p, origin), axis);
    return TWMathPointPlusVector(origin, TWMathMakeVector(axis.x * s, axis.y * s, axis.z * s));
  }
  TWVector3 Radial(const TWPoint3 &p) const { return Unit(Diff(p, Foot(p))); }
};

// The curves of the patch's wire; deleted when the wire has been made (it holds its own).
struct Curves {
  std::vector<QZ_tag_t> tags;
  std::vector<QZ_INTERVAL_t> bounds;
  ~Curves() { TWDeleteScratch(static_cast<int>(tags.size()), tags.data()); }
};

bool Line(const TWPoint3 &a, const TWPoint3 &b, Curves *c) {
  QZ_LINE_sf_t sf{};
  sf.basis_set.location = Q(a);
  sf.basis_set.axis = Q(Unit(Diff(b, a)));
  QZ_tag_t line = 0;
  if (QZ_LINE_create(&sf, &line)) return false;
  c->tags.push_back(line);
  c->bounds.push_back(QZ_INTERVAL_t{{0, TWMathLength(Diff(b, a))}});
  return true;
}

// The helix as one Bezier of kHelixBezierDegree through it at Chebyshev points (a library
// shortcut): false, with nothing made, where the Bezier strays from the helix by more than the
// linear tolerance or misses its end b.
bool HelixAsOneBezier(const QZ_HELIX_sf_t &sf, double theta, const TWPoint3 &b, int *curve) {
  if (!TWLibraryShortcutsOn()) return false;
  const TWPoint3 c0 = Pt(sf.axis.location.coord);
  const TWVector3 along = Vec(sf.axis.axis.coord), u0 = Vec(sf.start_direction.coord);
  const TWVector3 w = TWCross(along, u0) * (sf.right_handed == QZ_LOGICAL_true ? 1.0 : -1.0);
  const auto at = [&](double t) {
    const double f = t * theta;
    return c0 + sf.radius * (std::cos(f) * u0 + std::sin(f) * w) + (t * sf.height) * along;
  };
  if (TWMathLength(Diff(at(1), b)) > tw::kLinearTolerance) return false;
  constexpr int n = kHelixBezierDegree + 1;
  const auto bernstein = [](int i, double t) {
    double c = 1;
    for (int k = 1; k <= i; ++k) c = c * (kHelixBezierDegree - k + 1) / k;
    return c * std::pow(t, i) * std::pow(1 - t, kHelixBezierDegree - i);
  };
  // The Bernstein system through the Chebyshev points, solved with partial pivoting.
  double m[n][n], x[n][3];
  for (int k = 0; k < n; ++k) {
    const double t = (1 - std::cos(k * kPi / kHelixBezierDegree)) / 2;
    for (int i = 0; i < n; ++i) m[k][i] = bernstein(i, t);
    const TWPoint3 p = at(t);
    x[k][0] = p.x, x[k][1] = p.y, x[k][2] = p.z;
  }
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r)
      if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
    std::swap(m[col], m[pivot]);
    std::swap(x[col], x[pivot]);
    for (int r = 0; r < n; ++r) {
      if (r == col) continue;
      const double f = m[r][col] / m[col][col];
      for (int j = 0; j < n; ++j) m[r][j] -= f * m[col][j];
      for (int j = 0; j < 3; ++j) x[r][j] -= f * x[col][j];
    }
  }
  QZ_VECTOR_t control[n];
  for (int i = 0; i < n; ++i) control[i] = QZ_VECTOR_t{{x[i][0] / m[i][i], x[i][1] / m[i][i], x[i][2] / m[i][i]}};
  for (int k = 0; k <= kHelixFitSamples; ++k) {
    const double t = static_cast<double>(k) / kHelixFitSamples;
    TWVector3 p{};
    for (int i = 0; i < n; ++i) p += bernstein(i, t) * Vec(control[i].coord);
    if (TWMathLength(Diff(TWPoint3{p.x, p.y, p.z}, at(t))) > tw::kLinearTolerance) return false;
  }
  QZ_BCURVE_piecewise_t pieces{.form = QZ_BCURVE_piecewise_bezier_c, .degree = kHelixBezierDegree, .n_pieces = 1,
                               .control = control};
  QZ_tag_t made = 0;
  if (QZ_BCURVE_create_piecewise(&pieces, &made)) return false;
  *curve = made;
  TWNoteLibraryShortcutTaken(TWLibraryShortcut::HelixAsOneBezier);
  return true;
}

// The arc of the cylinder from a to b: circular (the shorter one) where the chord is square to the
// axis, else the helix that turns through the angle between the radial directions of (r0, r1)
// while it advances from a to b, of the hand the rule gives; with oneBezier a helix may be one
// Bezier through it.
bool Arc(const Cylinder &cyl, const TWPoint3 &a, const TWPoint3 &b, const TWPoint3 &r0, const TWPoint3 &r1,
         bool reverseHand, double thickness, bool oneBezier, Curves *c) {
  const TWVector3 chord = Unit(Diff(b, a));
  if (std::fabs(TWDot(cyl.axis, chord)) < tw::kLinearTolerance) {
    QZ_CIRCLE_sf_t sf{};
    sf.basis_set.location = Q(cyl.Foot(a));
    sf.basis_set.axis = Q(cyl.axis);
    sf.basis_set.ref_direction = Q(cyl.ref);
    sf.radius = cyl.radius;
    QZ_tag_t circle = 0;
    if (QZ_CIRCLE_create(&sf, &circle)) return false;
    c->tags.push_back(circle);
    const bool forward = TWDot(TWCross(cyl.Radial(a), cyl.Radial(b)), cyl.axis) > 0;
    const QZ_VECTOR_t from = Q(forward ? a : b), to = Q(forward ? b : a);
    QZ_INTERVAL_t range{};
    if (QZ_CURVE_find_vector_interval(circle, &from, &to, &range)) return false;
    c->bounds.push_back(range);
    return true;
  }
  const TWPoint3 c0 = cyl.Foot(a), c1 = cyl.Foot(b);
  const TWVector3 along = Unit(Diff(c1, c0));
  const double h = TWMathLength(Diff(c1, c0));
  const TWVector3 u0 = cyl.Radial(r0), u1 = cyl.Radial(r1);
  const double theta = std::acos(std::fmax(-1.0, std::fmin(1.0, TWDot(u0, u1))));
  if (std::fabs(theta) < tw::kPointTolerance) return false;
  int profile = 0;
  if (TWSMImprintThicknessLine(a.x, a.y, a.z, thickness, &profile) != 0) return false;
  TWDeleteScratch(profile);  // the kernel's helix needs no profile; the line checks the start point
  const bool turning = TWDot(TWCross(u0, u1), along) > 0;
  QZ_HELIX_sf_t sf{};
  sf.axis.location = Q(c0);
  sf.axis.axis = Q(along);
  sf.start_direction = Q(cyl.Radial(a));
  sf.radius = cyl.radius;
  sf.pitch = 2 * kPi * h / theta;
  sf.height = h;
  sf.right_handed = (reverseHand ? !turning : turning) ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  int bcurve = 0;
  if (!(oneBezier && HelixAsOneBezier(sf, theta, b, &bcurve)) && !TWSMMakeHelixBCurve(sf, &bcurve)) return false;
  c->tags.push_back(bcurve);
  QZ_INTERVAL_t whole{};
  if (QZ_CURVE_ask_interval(bcurve, &whole)) return false;
  c->bounds.push_back(whole);
  return true;
}

}  // namespace

int TWSMBuildCornerPatchSheet(int surface, const TWPoint3 points[4], double thickness, int featureType,
                              unsigned computeVersion, int *patch, TAG_LIST *edges, bool oneBezierHelix) {
  QZ_CYL_sf_t sf{};
  if (QZ_CYL_ask(surface, &sf)) return TW_E_FAIL;
  const Cylinder cyl{.origin = Pt(sf.basis_set.location.coord),
                     .axis = Unit(Vec(sf.basis_set.axis.coord)),
                     .ref = Unit(Vec(sf.basis_set.ref_direction.coord)),
                     .radius = sf.radius};
  const TWPoint3 &p0 = points[0], &p1 = points[1], &p2 = points[2], &p3 = points[3];
  const bool firstLine = !Same(p1, p2), secondLine = !Same(p0, p3);
  // Two arcs alone close no patch that can be thickened into a piece of the bend.
  if (!firstLine && !secondLine) return TW_E_FAIL;
  Curves arcs, lines;
  if (!Arc(cyl, p0, p1, p0, p1, false, thickness, oneBezierHelix, &arcs) ||
      !Arc(cyl, p2, p3, p0, p1, true, thickness, oneBezierHelix, &arcs))
    return TW_E_FAIL;
  if ((firstLine && !Line(p1, p2, &lines)) || (secondLine && !Line(p0, p3, &lines))) return TW_E_FAIL;
  std::vector<QZ_tag_t> curves;
  std::vector<QZ_INTERVAL_t> bounds;
  size_t line = 0;
  const auto take = [&](Curves &from, size_t i) {
    curves.push_back(from.tags[i]);
    bounds.push_back(from.bounds[i]);
  };
  if (firstLine) take(lines, line++);
  take(arcs, 0);
  if (secondLine) take(lines, line++);
  take(arcs, 1);
  QZ_CURVE_make_wire_body_o_t options{.o_t_version = 2, .tolerance = tw::kLinearTolerance, .allow_disjoint = QZ_LOGICAL_false};
  CTWScratchBody wire;
  TWKernelArray<QZ_tag_t> newEdges;
  TWKernelArray<int> index;
  int count = 0;
  if (TW_QZ_CURVE_make_wire_body_2(static_cast<int>(curves.size()), curves.data(), bounds.data(), &options,
                                   wire.Out(), &count, newEdges.out(), index.out()) ||
      !wire || count == 0)
    return TW_E_FAIL;
  for (QZ_tag_t e : newEdges) {
    int v[2] = {0, 0};
    TWPoint3 a{}, b{};
    if (!EdgeVertices(e, v) || !VertexPoint(v[0], &a) || !VertexPoint(v[1], &b)) continue;
    if (!((Same(a, p2) && Same(b, p3)) || (Same(a, p3) && Same(b, p2)))) continue;
    if (TWSMPutCloseCornerAttribute(e, TWSMCornerRolePatchEdge) < 0) {
      // The mark is for later rebuilds; the patch stands without it.
    }
    if (edges) edges->add(e);
  }
  const int shared = -1;
  const QZ_logical_t sense = QZ_LOGICAL_true;
  QZ_tag_t face = 0;
  const QZ_tag_t first = newEdges[0];
  CTWScratchEntity onFace;
  if (QZ_EDGE_make_faces_from_wire(1, &first, &sense, &shared, &face) || !face ||
      QZ_ENTITY_copy(surface, onFace.Out()) ||
      !TWSMAttachSurfaceToSheetFace(
          TWSMAttachSurfaceArgs{static_cast<int>(wire.Get()), static_cast<int>(onFace.Get()), nullptr, nullptr}))
    return TW_E_FAIL;
  onFace.Release();  // now the face's surface
  const double at[3] = {p0.x, p0.y, p0.z};
  double n[3];
  if (TWGetFaceNormalAtPoint(face, at, n) != 1) return TW_E_FAIL;
  if (TWDot(Vec(n), cyl.Radial(p0)) < 0 && QZ_BODY_reverse_orientation(wire.Get())) return TW_E_FAIL;
  const int version = TWGetThickenVersionForFeature(&featureType, &computeVersion, 0);
  if (TW_QZ_BODY_thicken_simple_by_version(static_cast<int>(wire.Get()), 0, thickness, tw::kLinearTolerance, 0, version) != 0)
    return TW_E_FAIL;
  *patch = wire.Release();
  return 0;
}

namespace {

// The end of the edge that is neither end of the middle edge (the start tried first).
bool FreeEnd(int edge, int middle, TWPoint3 *out) {
  int v[2] = {0, 0}, m[2] = {0, 0};
  TWPoint3 ends[2]{}, mids[2]{};
  if (!EdgeVertices(edge, v) || !EdgeVertices(middle, m)) return false;
  for (int k = 0; k < 2; ++k)
    if (!VertexPoint(v[k], &ends[k]) || !VertexPoint(m[k], &mids[k])) return false;
  for (const TWPoint3 &e : ends)
    if (!Same(e, mids[0]) && !Same(e, mids[1])) {
      *out = e;
      return true;
    }
  return false;
}

}  // namespace

int TWSMBuildCornerPatchFromEdges(int edgeA, int edgeB, int edgeC, double thickness, int featureType,
                                  unsigned computeVersion, int *patch) {
  if (!patch) return TW_E_FAIL;
  int bend = 0;
  for (int f : Related(edgeA, TWFaceClass).to_vector())
    if (f && TWSMHasSMBendAttribute(f, nullptr)) {
      bend = f;
      break;
    }
  TWPoint3 x{}, y{};
  if (!bend || !FreeEnd(edgeA, edgeC, &x) || !FreeEnd(edgeB, edgeC, &y) || Same(x, y)) return TW_E_FAIL;
  Curves closing;
  if (!Line(x, y, &closing)) return TW_E_FAIL;
  QZ_CURVE_make_wire_body_o_t lineOptions{.o_t_version = 2, .tolerance = tw::kLinearTolerance, .allow_disjoint = QZ_LOGICAL_false};
  CTWScratchBody line, wire;
  TWKernelArray<QZ_tag_t> lineEdges, newEdges;
  TWKernelArray<int> index;
  int count = 0;
  if (TW_QZ_CURVE_make_wire_body_2(1, closing.tags.data(), closing.bounds.data(), &lineOptions, line.Out(), &count,
                                   lineEdges.out(), index.out()) ||
      count != 1)
    return TW_E_FAIL;
  const QZ_tag_t chain[4] = {edgeA, edgeB, edgeC, lineEdges[0]};
  const QZ_EDGE_make_wire_body_o_t options{.o_t_version = 1, .allow_disjoint = QZ_LOGICAL_false,
                                          .tolerance = kChainJoinTolerance};
  if (QZ_EDGE_make_wire_body(4, chain, &options, wire.Out(), &count, newEdges.out()) || !wire || count == 0)
    return TW_E_FAIL;
  const QZ_logical_t sense = QZ_LOGICAL_true;
  const int shared = -1;
  const QZ_tag_t first = newEdges[0];
  QZ_tag_t face = 0;
  int check = 0;
  if (QZ_EDGE_make_faces_from_wire(1, &first, &sense, &shared, &face) || !face ||
      QZ_FACE_attach_surf_fitting(face, QZ_LOGICAL_true, &check) || check == QZ_local_check_failed_c)
    return TW_E_FAIL;
  // Both normals are taken where the chain leaves the bend face: the patch starts there.
  const double at[3] = {x.x, x.y, x.z};
  double n[3], m[3];
  if (TWGetFaceNormalAtPoint(face, at, n) != 1 || TWGetFaceNormalAtPoint(bend, at, m) != 1) return TW_E_FAIL;
  if (TWDot(Vec(n), Vec(m)) < 0 && QZ_BODY_reverse_orientation(wire.Get())) return TW_E_FAIL;
  const int version = TWGetThickenVersionForFeature(&featureType, &computeVersion, 0);
  if (TW_QZ_BODY_thicken_simple_by_version(static_cast<int>(wire.Get()), 0, thickness, tw::kLinearTolerance, 0, version) != 0)
    return TW_E_FAIL;
  *patch = wire.Release();
  return 0;
}
