/*
 * Carries edges drawn on the flat back onto the bend cylinder, the reverse of a development. The
 * bend axis is the y axis through the origin: flat x divided by rho is the angle about it, flat y
 * is the height, and R is the distance from the axis. A straight edge needs only its mapped start,
 * end and midpoint, from which a line, a circle or a helix is built. A curved edge becomes a curve
 * in the cylinder's (u, v), exact for a conic that has an exact form and otherwise fitted through
 * samples, and is then laid on the surface. The edge and the cylinder must therefore already be in
 * this frame.
 */
#include "unfold/edge_refold.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "base/tw_vectors.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "unfold/bend_plug_markers.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/curve_imprint.h"
#include "featurecore/curve_surface_geometry.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/points_lines_arcs.h"
#include "diagnostics/services.h"

namespace {

TWVector3 Unit(const TWPoint3 &from, const TWPoint3 &to) { return TWUnitOrUnchanged(to - from); }
// A unit direction snapped to a principal axis when it nearly is one.
TWVector3 SnappedUnit(const TWPoint3 &from, const TWPoint3 &to) {
  const TWVector3 u = Unit(from, to);
  TWDirection3 snapped{};
  TWSMGetSnappedUnitVector(&snapped, &u);
  return TWAsVector(snapped);
}

// The line from the point along the direction, for the kernel's line maker.
int LineAlong(const TWPoint3 &point, const TWVector3 &direction, int *line) {
  // The interval of the line maker is dropped: callers that need one ask the kernel where their
  // own two points lie on the line.
  double at[3], along[3];
  TWWrite(point, at), TWWrite(direction, along);
  QZ_INTERVAL_t unused{};
  return TW_LINE_create(at, along, line, &unused);
}

// These values stay internal. The number handed out through *kind is set separately: 1 for a line,
// 3 for an arc, 2 for a helix.
enum class LineKind { Line, Arc, Helix };

// Along the bend axis a straight edge stays straight; across it, it becomes an arc.
LineKind KindOfFlatLine(const TWPoint3 &S, const TWPoint3 &E) {
  // The y part of the unit direction is 1 along the axis and 0 across it. An edge from (0, 0, 0)
  // to (3, 4, 0) gives 0.8 and passes all four tests, so it is a helix.
  const double along = std::fabs(Unit(S, E).y);
  if (1 - along < tw::kParallelTolerance) return LineKind::Line;
  if (along < tw::kParallelTolerance) return LineKind::Arc;
  // The direction tests miss short edges, whose slant can be large while their extent in x or y is
  // below the linear tolerance. These two tests take such edges as straight or as an arc, so that
  // the helix maker is not given an advance too small to define its axis.
  if (std::fabs(S.x - E.x) < tw::kLinearTolerance) return LineKind::Line;
  if (std::fabs(S.y - E.y) < tw::kLinearTolerance) return LineKind::Arc;
  return LineKind::Helix;
}

bool IsCylinder(int surface) {
  // A zero tag is answered without asking the kernel, and a failed query counts as "not a
  // cylinder", which sends the caller to the arc through three points.
  QZ_class_t klass = 0;
  return surface && QZ_ENTITY_ask_class(surface, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_cyl;
}

void DeleteEntity(int *tag) {
  TWDeleteScratch(*tag);  // made here and held by no one else
  *tag = 0;
}

// The foot of p on the y axis (the bend axis of the refold frame).
TWPoint3 FootOnBendAxis(const TWPoint3 &p) {
  double foot[3];
  TWProjectPointOntoLine(p, TWPoint3{0, 0, 0}, TWVector3{0, 1, 0}, foot);
  return TWPointFrom(foot);
}

// The helix of a slanted flat edge: it turns about the bend axis from S' to E' while it advances
// along it, so its pitch is the advance per full turn. The host's helix service takes the
// thickness line at S' as its profile; the kernel's helix needs only the data, so the profile is
// made for the check it stands for and then let go. The out curve is a B-curve of the helix.
bool MakeRefoldedHelix(const TWPoint3 &mS, const TWPoint3 &mE, const TWPoint3 &mM, double thetaS, double thetaE,
                       double R, double thickness, int *curve) {
  int profile = 0;
  // This is also where a thickness that is not positive, or a start point on the bend axis, ends
  // the helix.
  if (TWSMImprintThicknessLine(mS.x, mS.y, mS.z, thickness, &profile) != TW_OK) return false;
  DeleteEntity(&profile);
  const TWPoint3 fS = FootOnBendAxis(mS), fE = FootOnBendAxis(mE), fM = FootOnBendAxis(mM);
  // The helix axis runs from the start's foot to the end's foot, so it points along +y or -y with
  // the edge's own direction of advance, and the height below is always positive.
  const TWVector3 rS = Unit(fS, mS), rM = Unit(fM, mM), axis = Unit(fS, fE);
  const double advance = TWDistance(fE, fS);
  const double turn = std::fabs(thetaE - thetaS);
  // The axis direction comes from the advance and the pitch is divided by the turn, so neither may
  // be close to zero.
  if (advance < tw::kLinearTolerance || turn < tw::kParallelTolerance) return false;
  // The start radius crossed with the mid radius points along the axis of a right-handed helix and
  // against it for a left-handed one. With the start at angle 0, the midpoint at 45 degrees and an
  // advance along +y, the product points along +y: right-handed. The sign can be relied on while
  // the midpoint is less than half a turn from the start, hence while the whole edge turns less
  // than once.
  const TWVector3 handed = TWCross(rS, rM);
  QZ_HELIX_sf_t sf{};
  sf.axis.location = TWToKernel(fS);
  sf.axis.axis = TWToKernel(axis);
  sf.start_direction = TWToKernel(rS);
  sf.radius = R;
  // A quarter turn (pi / 2) that advances 5 gives 2 pi / (pi / 2) * 5 = 20 per full turn.
  sf.pitch = 2 * tw::kPi / turn * advance;
  sf.height = advance;
  sf.right_handed = TWDot(handed, axis) < 0 ? QZ_LOGICAL_false : QZ_LOGICAL_true;
  return TWSMMakeHelixBCurve(sf, curve);
}

}  // namespace

// The kernel makes the helix as a wire body, so the curve has to be taken from the wire's edge. On
// success the B-curve belongs to the caller; on failure *curve is left as it was.
bool TWSMMakeHelixBCurve(const QZ_HELIX_sf_t &sf, int *curve) {
  int wire = 0;
  if (QZ_BODY_create_wire_helix(&sf, &wire) != QZ_ERROR_no_errors || !wire) return false;
  TW_BODY_save_to_file(wire, "helixcrv");
  QZ_tag_t edge = 0, onEdge = 0, copy = 0, bcurve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t range{};
  QZ_logical_t sense = QZ_LOGICAL_true, exact = QZ_LOGICAL_false;
  // Each call needs the result of the one before, and the chain stops at the first failure. The
  // edge's curve is copied because the wire that owns it is deleted below, and the B-curve is
  // limited to the edge's range.
  const bool made = QZ_BODY_ask_first_edge(wire, &edge) == QZ_ERROR_no_errors && edge &&
                    QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &onEdge, &klass, ends, &range, &sense) ==
                        QZ_ERROR_no_errors &&
                    QZ_ENTITY_copy(onEdge, &copy) == QZ_ERROR_no_errors &&
                    QZ_CURVE_make_bcurve(copy, &range, QZ_LOGICAL_true, QZ_LOGICAL_false, tw::kLinearTolerance,
                                         &bcurve, &exact) == QZ_ERROR_no_errors;
  // Both deletions come before the test of the result, so the copy and the wire are released on
  // the failing path too.
  int owned = copy;
  DeleteEntity(&owned);
  DeleteEntity(&wire);
  if (!made) return false;
  *curve = bcurve;
  return true;
}

// Makes a body that holds one straight edge through the point, radial to the bend axis, as long as
// the thickness and centred on the point. The caller owns the body; *body is 0 on failure.
int TWSMImprintThicknessLine(double x, double y, double z, double thickness, int *body) {
  if (!body) return TW_E_FAIL;
  *body = 0;
  const TWPoint3 P{x, y, z};
  const TWPoint3 foot = FootOnBendAxis(P);
  // Written as a negation so that a thickness that is not a number is refused as well. A point on
  // the axis has no radial direction to follow.
  if (!(thickness > 0) || TWLength(foot - P) < tw::kLinearTolerance) return TW_E_FAIL;
  const TWVector3 U = SnappedUnit(P, foot);
  // Q1 is on the axis side. For P = (0, 0, 10) and thickness 2 the direction is (0, 0, -1), so Q1
  // = (0, 0, 9) and Q2 = (0, 0, 11).
  const double h = thickness / 2;
  const TWPoint3 Q1 = P + h * U, Q2 = P - h * U;
  int line = 0;
  if (LineAlong(Q1, Unit(Q1, Q2), &line) != 0) return TW_E_FAIL;
  const QZ_VECTOR_t from = TWToKernel(Q1), to = TWToKernel(Q2);
  QZ_INTERVAL_t between{};
  QZ_POINT_sf_t at{TWToKernel(Q1)};
  QZ_tag_t point = 0, minimum = 0;
  int edge = 0;
  // The order matters: the interval bounds the imprint, and the body starts as a single point at
  // Q1, the start of the line, before the line is imprinted on it.
  if (QZ_CURVE_find_vector_interval(line, &from, &to, &between) || QZ_POINT_create(&at, &point) ||
      QZ_POINT_make_minimum_body(point, &minimum) ||
      !TWImprintCurveOnBody(minimum, line, between.value[0], between.value[1], false, &edge)) {
    int doomed = minimum;
    DeleteEntity(&doomed);
    return TW_E_FAIL;
  }
  *body = minimum;
  TW_BODY_save_to_file(minimum, "thickl");
  return TW_OK;
}

// Lengths along flat x are arc lengths at radius rho, so x / rho is the angle, while the point is
// placed at radius R. With R = 10, rho = 8 and x = 4 pi the angle is pi / 2 and the point is (10,
// y, 0). Flat x = 0 lands at z = R. The angle is not reduced to one turn, flat z is ignored, and
// rho must not be zero.
bool TWSMMapFlatPointOntoCylinder(const TWPoint3 &flat, double R, double rho, double *theta, TWPoint3 *out) {
  const double t = flat.x / rho;
  if (theta) *theta = t;
  *out = {R * std::sin(t), flat.y, R * std::cos(t)};
  return true;
}

int CreateRefoldedCircle(int cylinder, const TWPoint3 &A, const TWPoint3 &B, const TWPoint3 &C, int *circle) {
  if (!cylinder || !circle) {
    TWPrintMessage("CreateRefoldedCircle");
    return kTWSMRefoldedCircleRefused;
  }
  // B is the point between the ends A and C, and both vectors start from it. Their cross product
  // gives the plane and the order of the three points.
  const TWVector3 v1 = A - B, v2 = C - B;
  if (TWLength(v1) < tw::kLinearTolerance || TWLength(v2) < tw::kLinearTolerance) return kTWSMRefoldedCircleRefused;
  const TWVector3 u1 = TWUnitOrUnchanged(v1), u2 = TWUnitOrUnchanged(v2);
  // Parallel directions mean that the points fix no plane. This also refuses an edge of a full
  // turn, whose mapped ends A and C coincide.
  if (1 - std::fabs(TWDot(u1, u2)) < tw::kParallelTolerance) return kTWSMRefoldedCircleRefused;
  const TWVector3 n = TWUnitOrUnchanged(TWCross(u1, u2));
  QZ_CYL_sf_t cyl{};
  const int err = QZ_CYL_ask(cylinder, &cyl);
  if (err != QZ_ERROR_no_errors) return err;
  TWVector3 axis = TWVectorFrom(cyl.basis_set.axis);
  double centre[3];
  TWProjectPointOntoLine(B, TWPointFrom(cyl.basis_set.location), axis, centre);
  // (A - B) x (C - B) points against the way A, B, C run round: the circle takes the other
  // sense, so that it runs from A through B to C and the short interval between them holds B.
  if (TWDot(axis, n) >= 0) axis = -axis;
  // Location, radius and reference direction come from the cylinder rather than from the points,
  // so the circle lies on that surface. The reference direction stays perpendicular to the axis
  // when the axis is reversed.
  QZ_CIRCLE_sf_t sf{};
  sf.basis_set.location = TWToKernel(centre);
  sf.basis_set.axis = TWToKernel(axis);
  sf.basis_set.ref_direction = cyl.basis_set.ref_direction;
  sf.radius = cyl.radius;
  return QZ_CIRCLE_create(&sf, circle);
}

PartOutcome TWSMCreateRefoldedLineCurve(PartOutcome *, const TWPoint3 &S, const TWPoint3 &E, const TWPoint3 &mappedS,
                                        const TWPoint3 &mappedE, const TWPoint3 &mappedM, double thetaS,
                                        double thetaE, double R, double thickness, int cylinder, int *curve, double interval[2], int *flatType,
                                        int *kind) {
  const PartOutcome failed = KrMSetOutcome(TW_E_FAIL);
  // Zeroed before the switch so that the interval query can tell a refused circle from a made one.
  if (!curve) return failed;
  *curve = 0;
  switch (KindOfFlatLine(S, E)) {
    case LineKind::Line:
      if (LineAlong(mappedS, Unit(mappedS, mappedE), curve) != 0) return failed;
      if (kind) *kind = 1;
      break;
    case LineKind::Arc:
      if (IsCylinder(cylinder)) {
        // A refused circle shows in the interval query below.
        (void)CreateRefoldedCircle(cylinder, mappedS, mappedM, mappedE, curve);
      } else {
        // The arc maker's own interval is not used; all three kinds get theirs from the common
        // query below.
        double unused[2];
        if (api_arc_3pt(mappedS, mappedM, mappedE, 0, curve, unused) < 0) return failed;
      }
      if (kind) *kind = 3;
      break;
    case LineKind::Helix:
      if (!MakeRefoldedHelix(mappedS, mappedE, mappedM, thetaS, thetaE, R, thickness, curve)) return failed;
      if (kind) *kind = 2;
      break;
  }
  if (interval) {
    // Asked from the mapped start to the mapped end, so the interval follows the edge's direction.
    // For a circle this depends on the sense chosen when it was made, else the range would cover
    // the other part of the circle.
    const QZ_VECTOR_t from = TWToKernel(mappedS), to = TWToKernel(mappedE);
    QZ_INTERVAL_t found{};
    if (!*curve || QZ_CURVE_find_vector_interval(*curve, &from, &to, &found) != QZ_ERROR_no_errors) return failed;
    interval[0] = found.value[0];
    interval[1] = found.value[1];
  }
  if (flatType) *flatType = 1;
  return KrMSetOutcome(TW_OK);
}

PartOutcome TWSMRefoldLinearEdge(PartOutcome *outcome, int edge, int cylinder, double R, double rho, double /*angle*/,
                                 double thickness, int *curve, double interval[2], int *flatType, int *kind) {
  if (flatType) *flatType = 0;
  if (kind) *kind = 0;
  double s[3], e[3], m[3], thetaS = 0, thetaE = 0, thetaM = 0;
  if (!TW_EDGE_ask_end_points(edge, s, e) || TWSMGetEdgeMidPoint(edge, m) != 0) return KrMSetOutcome(TW_E_FAIL);
  const TWPoint3 S = TWPointFrom(s), E = TWPointFrom(e);
  TWPoint3 mS{}, mE{}, mM{};
  TWSMMapFlatPointOntoCylinder(S, R, rho, &thetaS, &mS);
  TWSMMapFlatPointOntoCylinder(E, R, rho, &thetaE, &mE);
  // Angle is linear in x and height is linear in y, so the midpoint of the straight edge lands
  // halfway along the arc or helix. It settles which way round the arc goes and the hand of the
  // helix.
  TWSMMapFlatPointOntoCylinder(TWPointFrom(m), R, rho, &thetaM, &mM);
  const PartOutcome made = TWSMCreateRefoldedLineCurve(outcome, S, E, mS, mE, mM, thetaS, thetaE, R, thickness,
                                                       cylinder, curve, interval, flatType, kind);
  return KrMSetOutcome(made.Success() ? TW_OK : TW_E_FAIL);
}

void TWSMMapFlatCurvePointOntoCylinder(const TWPoint3 &point, const TWVector3 &tangent, double R, double rho,
                                       TWPoint3 *mapped, TWVector3 *mappedTangent) {
  double theta = 0;
  TWSMMapFlatPointOntoCylinder(point, R, rho, &theta, mapped);
  // The derivative of the point mapping: x / rho inside the sine and cosine brings out the factor
  // R / rho. With R = 10 and rho = 8, the tangent (1, 0, 0) at x = 0 becomes (1.25, 0, 0). The
  // length is kept, not normalised, because the fitted curve needs derivatives by the flat curve's
  // parameter.
  const double scale = R / rho;
  *mappedTangent = {scale * tangent.x * std::cos(theta), tangent.y, -scale * tangent.x * std::sin(theta)};
}

// Finds s and t so that s su + t sv is the part of v in the plane of su and sv, by solving the two
// dot-product equations; a part of v normal to the surface drops out. For su = (2, 0, 0), sv = (0,
// 1, 0) and v = (4, 3, 0), s is 2 and t is 3.
bool TWSMDecomposeVectorInSurfaceFrame(const TWVector3 &v, const TWVector3 &su, const TWVector3 &sv, double *s,
                                       double *t) {
  const double a = TWDot(su, su), b = TWDot(su, sv), c = TWDot(sv, sv);
  const double det = a * c - b * b;
  // The determinant over a * c is the squared sine of the angle between su and sv, so the test
  // does not depend on their lengths.
  if (std::fabs(det) < tw::kParallelTolerance * a * c) return false;
  const double p = TWDot(v, su), q = TWDot(v, sv);
  *s = (p * c - q * b) / det;
  *t = (q * a - p * b) / det;
  return true;
}

int TWSMGetSurfaceParamsAndTangent(int surface, const TWPoint3 &point, const TWVector3 &tangent, double uv[2],
                                   double uvTangent[2]) {
  const QZ_VECTOR_t at = TWToKernel(point);
  QZ_UV_t param{};
  if (const int err = QZ_SURF_parameterise_vector(surface, &at, &param)) return err;
  // One derivative in each of u and v gives four vectors; d[1] is used as the u derivative and
  // d[2] as the v derivative.
  QZ_VECTOR_t d[4];
  if (const int err = QZ_SURF_eval(surface, param, 1, 1, QZ_LOGICAL_false, d)) return err;
  const double length = TWLength(tangent);
  // The direction is decomposed at unit length and the length is multiplied back below. A zero
  // tangent gives a zero (u, v) tangent instead of a failure.
  const TWVector3 unit = length > 0 ? TWUnitOrUnchanged(tangent) : TWVector3{0, 0, 0};
  double s = 0, t = 0;
  if (!TWSMDecomposeVectorInSurfaceFrame(unit, TWVectorFrom(d[1]), TWVectorFrom(d[2]), &s, &t)) return TW_E_FAIL;
  uv[0] = param.param[0], uv[1] = param.param[1];
  uvTangent[0] = s * length, uvTangent[1] = t * length;
  return TW_OK;
}

// Builds one cubic through all samples with the given tangents. uv and uvTangent hold two numbers
// per sample, the tangents are derivatives by t, and t must increase.
int TWSMMakeHermiteParamCurve(const std::vector<double> &t, const std::vector<double> &uv,
                              const std::vector<double> &uvTangent, int *curve) {
  const std::size_t n = t.size();
  if (n < 2 || uv.size() != 2 * n || uvTangent.size() != 2 * n) return TW_E_FAIL;
  std::vector<double> vertices;
  const auto add = [&](double u, double v) { vertices.insert(vertices.end(), {u, v, 0.0}); };
  add(uv[0], uv[1]);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    // A cubic's inner control points lie a third of the span along the end tangents. The joints
    // between spans are not stored: the tangents agree there, so double knots imply them.
    const double third = (t[i + 1] - t[i]) / 3;
    add(uv[2 * i] + third * uvTangent[2 * i], uv[2 * i + 1] + third * uvTangent[2 * i + 1]);
    add(uv[2 * i + 2] - third * uvTangent[2 * i + 2], uv[2 * i + 3] - third * uvTangent[2 * i + 3]);
  }
  add(uv[2 * n - 2], uv[2 * n - 1]);
  // Five samples give 2 + 2 * 4 = 10 vertices, and the multiplicities 4, 2, 2, 2, 4 add up to 14 =
  // 10 + degree 3 + 1. Changing either count alone breaks this balance.
  std::vector<int> mult(n, 2);
  mult.front() = mult.back() = 4;
  std::vector<double> knots = t;
  const auto same = [&](std::size_t a, std::size_t b) {
    return std::fabs(uv[2 * a] - uv[2 * b]) < tw::kLinearTolerance &&
           std::fabs(uv[2 * a + 1] - uv[2 * b + 1]) < tw::kLinearTolerance;
  };
  // Closed means closed in (u, v). A curve that goes right round the cylinder ends one period away
  // from its start and counts as open here.
  const bool closed = same(0, n - 1);
  QZ_BCURVE_sf_t sf{};
  sf.degree = 3;
  sf.n_vertices = static_cast<int>(2 * n);
  sf.vertex_dim = 3;
  sf.is_rational = QZ_LOGICAL_false;
  sf.vertex = vertices.data();
  sf.form = QZ_BCURVE_form_unset_c;
  sf.n_knots = static_cast<int>(n);
  sf.knot_mult = mult.data();
  sf.knot = knots.data();
  sf.knot_type = QZ_knot_unset_c;
  // Clamped, so never periodic, even where the ends' tangents agree: its end points are its first
  // and last samples.
  sf.is_periodic = QZ_LOGICAL_false;
  sf.is_closed = closed ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  sf.self_intersecting = QZ_LOGICAL_false;
  return QZ_BCURVE_create(&sf, curve);
}

namespace {

// The degree and distinct-knot count of a B-curve; 0 or the kernel's code.
int AskKnots(int bcurve, int *degree, int *knots) {
  QZ_BCURVE_sf_t sf{};
  const int err = QZ_BCURVE_ask(bcurve, &sf);
  const TWKernelArray<double> vertices(sf.vertex), values(sf.knot);
  const TWKernelArray<int> mults(sf.knot_mult);
  if (degree) *degree = sf.degree;
  *knots = sf.n_knots;
  return err;
}

// The B-curve that sets the sample count: the curve itself rebuilt from its pieces when it is a
// cubic B-curve with inner knots (then also the curve sampled), else a B-curve form made for the
// count only. A new sampled curve is also held by *rebuiltOwner.
int SampleCurveAndKnots(int *sampled, double *t0, double *t1, const double start[3], const double end[3], int *knots,
                        CTWScratchBody *rebuiltOwner) {
  QZ_class_t klass = 0;
  if (const int err = QZ_ENTITY_ask_class(*sampled, &klass)) return err;
  if (klass == QZ_CLASS_bcurve) {
    int degree = 0, count = 0;
    if (const int err = AskKnots(*sampled, &degree, &count)) return err;
    // Three distinct knots mean a single inner one, so the rebuild starts at two inner knots;
    // simpler cubics go on to the count below.
    if (degree == 3 && count > 3) {
      int rebuilt = 0;
      {
        CTWResultRecord<QZ_BCURVE_piecewise_t, QZ_BCURVE_piecewise_f> pieces;
        if (const int err = QZ_BCURVE_ask_piecewise(*sampled, QZ_BCURVE_piecewise_bezier_c, pieces.Out())) return err;
        if (const int err = QZ_BCURVE_create_piecewise(&pieces.Get(), &rebuilt)) return err;
      }
      *sampled = rebuilt;
      rebuiltOwner->Reset(rebuilt);
      // The rebuilt curve need not keep the old parameters. A range of [0, 1] is carried over; for
      // others the start and end points are located on the new curve, so they must be given in the
      // curve's direction.
      if (std::fabs(*t0) > tw::kParallelTolerance || std::fabs(*t1 - 1) > tw::kParallelTolerance) {
        const QZ_VECTOR_t from = TWToKernel(start), to = TWToKernel(end);
        QZ_INTERVAL_t interval{};
        if (const int e = QZ_CURVE_find_vector_interval(rebuilt, &from, &to, &interval)) return e;
        *t0 = interval.value[0], *t1 = interval.value[1];
      }
      return AskKnots(rebuilt, nullptr, knots);
    }
  }
  const QZ_INTERVAL_t interval{{*t0, *t1}};
  CTWScratchBody form;  // only counted: the kernel's coarse fit is enough
  QZ_logical_t exact = QZ_LOGICAL_false;
  if (const int err = QZ_CURVE_make_bcurve(*sampled, &interval, QZ_LOGICAL_false, QZ_LOGICAL_false, tw::kKernelFitTolerance, form.Out(),
                                           &exact))
    return err;
  return AskKnots(form.Get(), nullptr, knots);
}

}  // namespace

namespace {

// The (u, v) curve through samples of the flat curve over [t0, t1] mapped onto the cylinder,
// each span the Hermite cubic of its two samples; 0 or a kernel code.
int FitParamCurve(int flat, double t0, double t1, const QZ_VECTOR_t ends[2], int cylinder, double R, double rho,
                  int *param) {
  int sampled = flat, knots = 0;
  CTWScratchBody rebuilt;  // a sampled curve of this call only
  if (const int err = SampleCurveAndKnots(&sampled, &t0, &t1, ends[0].coord, ends[1].coord, &knots, &rebuilt))
    return err;
  // Runs through 5, 9, 17, 33 and so on, halving the spans each time until there are at least as
  // many samples as knots: 6 knots give 9 samples, 10 give 17.
  int n = 5;
  while (n < knots) n = 2 * n - 1;
  std::vector<double> t(n), uv(2 * n), uvTangent(2 * n);
  for (int i = 0; i < n; ++i) {
    // The last parameter is taken as t1 itself, so rounding in the division cannot move the end of
    // the curve.
    t[i] = i == 0 ? t0 : i == n - 1 ? t1 : t0 + i * (t1 - t0) / (n - 1);
    QZ_VECTOR_t d[2];
    if (const int err = QZ_CURVE_eval(sampled, t[i], 1, d)) return err;
    TWPoint3 point{};
    TWVector3 tangent{};
    TWSMMapFlatCurvePointOntoCylinder(TWPointFrom(d[0]), TWVectorFrom(d[1]), R, rho, &point, &tangent);
    if (const int err = TWSMGetSurfaceParamsAndTangent(cylinder, point, tangent, &uv[2 * i], &uvTangent[2 * i]))
      return err;
  }
  QZ_UVBOX_t box{};
  if (const int err = QZ_SURF_ask_uvbox(cylinder, &box)) return err;
  // The box holds low u, low v, high u, high v, so this is the width in u.
  const double period = box.param[2] - box.param[0];
  // The surface returns u within one period, so a curve that crosses the seam jumps. Each sample
  // is moved by whole periods to within half a period of the one before: with period 2 pi, 6.2
  // followed by 0.1 becomes 6.2 followed by about 6.38. Tangents are not affected. The samples
  // must be dense enough that a true step stays below half a period.
  for (int i = 1; i < n && period > 0; ++i) {
    while (uv[2 * i] - uv[2 * i - 2] > period / 2) uv[2 * i] -= period;
    while (uv[2 * i] - uv[2 * i - 2] < -period / 2) uv[2 * i] += period;
  }
  return TWSMMakeHermiteParamCurve(t, uv, uvTangent, param);
}

// The cylinder's (u, v) are affine in the flat x and y (u follows x / rho, v follows y), so a flat
// conic's exact rational form carried vertex by vertex into (u, v) is its refolded curve itself:
// a round hole comes back a true circle developed, not a fit of it. *param stays 0 when the
// curve has no exact form; 0 or a kernel code.
int MapExactConic(int flat, const QZ_INTERVAL_t &range, int cylinder, double R, double rho, int *param) {
  *param = 0;
  CTWScratchBody form;
  QZ_logical_t exact = QZ_LOGICAL_false;
  if (const int err = QZ_CURVE_make_bcurve(flat, &range, QZ_LOGICAL_true, QZ_LOGICAL_true, tw::kLinearTolerance,
                                           form.Out(), &exact))
    return err;
  QZ_BCURVE_sf_t sf{};
  int err = exact ? QZ_BCURVE_ask(form.Get(), &sf) : 0;
  form.Reset();  // read above
  const TWKernelArray<double> vertices(sf.vertex), knots(sf.knot);
  const TWKernelArray<int> mults(sf.knot_mult);
  // A curve without an exact form is not an error: 0 is returned with *param still 0, and the
  // caller goes on to the sampled fit.
  if (err || !exact) return err;
  const int dim = sf.vertex_dim;
  // In a rational curve the weight is the last number of each vertex and the coordinates are
  // stored multiplied by it, so they are divided by it before the affine map and multiplied again
  // after.
  const auto weight = [&](int i) { return sf.is_rational ? sf.vertex[dim * i + dim - 1] : 1.0; };
  // The affine map from the first vertex (the curve's start): its (u, v) and the (u, v) steps
  // of unit flat steps along x and y there.
  const double x0 = sf.vertex[0] / weight(0), y0 = sf.vertex[1] / weight(0);
  const TWPoint3 start{x0, y0, 0};
  TWPoint3 point{};
  TWVector3 tangent{};
  double uv0[2], dX[2], dY[2];
  // Only the two directions differ between these calls; the start point, and so uv0, is the same
  // in both. On a cylinder of radius 10 with R = 10 and rho = 8, a unit step in x turns by 1 / 8 =
  // 0.125 radians.
  TWSMMapFlatCurvePointOntoCylinder(start, TWVector3{1, 0, 0}, R, rho, &point, &tangent);
  if ((err = TWSMGetSurfaceParamsAndTangent(cylinder, point, tangent, uv0, dX))) return err;
  TWSMMapFlatCurvePointOntoCylinder(start, TWVector3{0, 1, 0}, R, rho, &point, &tangent);
  if ((err = TWSMGetSurfaceParamsAndTangent(cylinder, point, tangent, uv0, dY))) return err;
  std::vector<double> mapped(static_cast<std::size_t>(dim) * sf.n_vertices, 0.0);
  // Each vertex is reached by steps from the start rather than by asking the surface, so u may run
  // past the seam without a jump and no unwrapping is needed. The third coordinate stays 0.
  for (int i = 0; i < sf.n_vertices; ++i) {
    const double w = weight(i), x = sf.vertex[dim * i] / w - x0, y = sf.vertex[dim * i + 1] / w - y0;
    mapped[dim * i] = w * (uv0[0] + dX[0] * x + dY[0] * y);
    mapped[dim * i + 1] = w * (uv0[1] + dX[1] * x + dY[1] * y);
    if (sf.is_rational) mapped[dim * i + dim - 1] = w;
  }
  // Knots and multiplicities are shared with the record read above, whose arrays must live until
  // the create call. The form is unset because x and y scale differently, so a flat circle is no
  // longer a circle in (u, v).
  QZ_BCURVE_sf_t out = sf;
  out.vertex = mapped.data();
  out.form = QZ_BCURVE_form_unset_c;
  out.is_periodic = QZ_LOGICAL_false;
  return QZ_BCURVE_create(&out, param);
}

}  // namespace

int TWSMMakeRefoldedCurveOnCylinder(int edge, int cylinder, double R, double rho, TWPoint3 *mappedStart,
                                    TWPoint3 *mappedEnd, int *curve, double interval[2]) {
  QZ_tag_t flat = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t range{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (const int err = QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &flat, &klass, ends, &range, &sense)) return err;
  // Puts the ends in the curve's direction, so that ends[0] goes with range.value[0]; the sampling
  // looks them up in that order.
  if (!sense) std::swap(ends[0], ends[1]);
  int param = 0;
  if (klass == QZ_CLASS_circle || klass == QZ_CLASS_ellipse)
    if (const int err = MapExactConic(flat, range, cylinder, R, rho, &param)) return err;
  if (!param)
    if (const int err = FitParamCurve(flat, range.value[0], range.value[1], ends, cylinder, R, rho, &param))
      return err;
  QZ_SPCURVE_sf_t sf{};
  int err = QZ_ENTITY_copy(cylinder, &sf.surface);
  if (!err) err = QZ_ENTITY_copy(param, &sf.curve);
  TWDeleteScratch(param);  // copied above
  if (!err) err = QZ_SPCURVE_create(&sf, curve);
  // Runs on failure as well, so copies made before a failing step are released.
  for (QZ_tag_t made : {sf.surface, sf.curve}) TWDeleteScratch(made);  // the SP-curve holds copies of its own
  if (err) return err;
  QZ_INTERVAL_t onCurve{};
  if ((err = QZ_CURVE_ask_interval(*curve, &onCurve))) return err;
  interval[0] = onCurve.value[0], interval[1] = onCurve.value[1];
  double S[3], E[3], theta = 0;
  if (!TW_EDGE_ask_end_points(edge, S, E)) return 3;
  TWSMMapFlatPointOntoCylinder(TWPointFrom(S), R, rho, &theta, mappedStart);
  TWSMMapFlatPointOntoCylinder(TWPointFrom(E), R, rho, &theta, mappedEnd);
  return TW_OK;
}

int TWSMRefoldCurvedEdge(int edge, int cylinder, double R, double rho, int *curve, double interval[2], int *flatType,
                         int *kind) {
  TWPoint3 mappedStart{}, mappedEnd{};
  // Kernel codes are turned into TW_E_FAIL here because TWSMRefoldEdge treats only a negative
  // status as a failure.
  if (TWSMMakeRefoldedCurveOnCylinder(edge, cylinder, R, rho, &mappedStart, &mappedEnd, curve, interval) != 0)
    return TW_E_FAIL;
  QZ_tag_t flat = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t range{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &flat, &klass, ends, &range, &sense)) return TW_E_FAIL;
  // The flat types use the same numbers as the curve kinds of the development: 3 circle, 4
  // ellipse, 5 sampled. The refolded kind is 5 for all of them, the exact conics included.
  if (flatType) *flatType = klass == QZ_CLASS_circle ? 3 : klass == QZ_CLASS_ellipse ? 4 : 5;
  if (kind) *kind = 5;
  return TW_OK;
}

PartOutcome TWSMRefoldEdge(PartOutcome *outcome, int edge, int cylinder, double R, double rho, double angle,
                           double thickness, int *curve, double interval[2], int *flatType, int *kind) {
  if (!edge) return KrMSetOutcome(TW_E_FAIL);
  if (TWVYIsLinearEdge(edge))
    return TWSMRefoldLinearEdge(outcome, edge, cylinder, R, rho, angle, thickness, curve, interval, flatType, kind);
  const int status = TWSMRefoldCurvedEdge(edge, cylinder, R, rho, curve, interval, flatType, kind);
  return KrMSetOutcome(status < 0 ? status : TW_OK);
}

// Returns the angle from A to C about the axis, taken the way round that passes B. *direction is
// both input and output: the axis direction goes in, and the unit normal of the turn from A to B
// comes out. The foot of A serves all three points, so they should lie at one height along the
// axis.
double TWSMComputeAngleBetweenPointsAboutAxis(const TWPoint3 &A, const TWPoint3 &B, const TWPoint3 &C,
                                              const TWPoint3 &axisPoint, TWVector3 *direction) {
  double onAxis[3];
  TWProjectPointOntoLine(A, axisPoint, *direction, onAxis);
  const TWPoint3 foot = TWPointFrom(onAxis);
  const TWVector3 ua = SnappedUnit(foot, A), ub = SnappedUnit(foot, B), uc = SnappedUnit(foot, C);
  // Rounding can push the dot product slightly past 1, where acos gives no number.
  const double alpha = std::acos(std::clamp(TWDot(ua, uc), -1.0, 1.0));
  *direction = TWUnitOrUnchanged(TWCross(ua, ub));
  // acos cannot exceed half a turn, so opposite cross products mark the longer way. With A, B and
  // C at 0, 120 and 240 degrees, alpha is 120 and the result 240; at 0, 45 and 90 it stays 90. C
  // must lie less than half a turn beyond B for this to hold.
  return TWDot(TWCross(ua, uc), TWCross(ub, uc)) < 0 ? 2 * tw::kPi - alpha : alpha;
}

bool TWSMIsEdgeNextToPluggedBend(int edge) {
  TAG_LIST faces;
  if (!query_topology(edge, TWFaceClass, &faces) || faces.count() == 0) return false;
  int bend = 0;
  // Looks at no more than two faces of the edge and stops at the first that carries a bend
  // attribute. The answer then depends on the edges of that bend face, not on the given edge
  // alone; failed queries count as false.
  for (int i = 0; i < std::min(2, faces.count()) && !bend; ++i)
    if (TWSMHasSMBendAttribute(faces[i], nullptr)) bend = faces[i];
  if (!bend) return false;
  TAG_LIST edges;
  if (!query_topology(bend, TWEdgeClass, &edges)) return false;
  for (int e : edges.to_vector())
    if (TWSMIsBendPlugMapCurve(e)) return true;
  return false;
}
