#include "unfold/cone_development.h"

#include <cmath>

#include "base/common.h"
#include "base/vector_values.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/bend_region_geometry.h"
#include "sheetmetal/frames.h"
#include "sheetmetal/sm_face_bend.h"
#include "unfold/refold_sheets.h"
#include "base/tw_vectors.h"
#include "kernelaccess/scoped_kernel_state.h"

namespace {

// The flat angle of a point on the frame origin's generator. Compared with 1 - cos, which is
// quadratic in the angle: angles below about 2e-5 count as on the generator.
constexpr double kOnGeneratorCosine = tw::kDotTolerance / 50;

TWVector3 Snapped(const TWVector3 &v) {
  TWDirection3 d;
  return TWMathDirectionComponents(*TWSMGetSnappedUnitVector(&d, &v));
}

TWPoint3 FootOnLine(const TWPoint3 &p, const TWPoint3 &origin, const TWVector3 &direction) {
  double foot[3];
  TWProjectPointOntoLine(p, origin, direction, foot);
  return TWPointFrom(foot);
}

}  // namespace

int TWSMGetConeOfFace(int face, TWPoint3 *location, TWVector3 *axis, TWVector3 *reference, double *radius,
                      double *semiAngle) {
  int surface = 0, klass = 0;
  QZ_CONE_sf_t sf;
  if (QZ_FACE_ask_surf(face, &surface) || !surface || QZ_ENTITY_ask_class(surface, &klass) ||
      klass != QZ_CLASS_cone || QZ_CONE_ask(surface, &sf))
    return 0;
  *location = TWPointFrom(sf.basis_set.location);
  *axis = TWVectorFrom(sf.basis_set.axis);
  *reference = TWVectorFrom(sf.basis_set.ref_direction);
  *radius = sf.radius;
  *semiAngle = sf.semi_angle;
  // The same cone with its axis turned toward its opening: the apex and development formulas
  // take the semi-angle positive.
  if (sf.semi_angle < 0) {
    *semiAngle = -sf.semi_angle;
    *axis = -*axis;
  }
  return 1;
}

int TWSMGetNeutralConeOfFace(int face, int props, double t, double k, QZ_CONE_sf_t *out) {
  const double e = (props & TWSMFABPropOuter) ? -(t - t * k) : t * k;
  QZ_CONE_sf_t sf;
  TWPoint3 location{};
  TWVector3 axis{}, reference{};
  if (!TWSMGetConeOfFace(face, &location, &axis, &reference, &sf.radius, &sf.semi_angle)) return 0;
  sf.basis_set.location = TWToKernel(location);
  sf.basis_set.axis = TWToKernel(axis);
  sf.basis_set.ref_direction = TWToKernel(reference);
  // Neutral offsets no larger than this leave the face's cone as the neutral cone.
  if (std::fabs(e) <= tw::kLinearTolerance) {
    *out = sf;
    return 1;
  }
  return TWSMOffsetConeForm(&sf, e, out);
}

int TWSMSetBendConeData(int face, int attribute, int props, double t, double k, const TWTmat *placement) {
  QZ_CONE_sf_t sf;
  if (!placement || !TWSMGetNeutralConeOfFace(face, props, t, k, &sf)) return 0;
  TWSMConeData data{};
  TWWrite(TWMathTransformPoint(*placement, TWPointFrom(sf.basis_set.location)), data.apex);
  TWWrite(TWMathTransformVector(*placement, TWUnitVector(TWVectorFrom(sf.basis_set.axis))), data.axis);
  TWWrite(TWMathTransformVector(*placement, TWUnitVector(TWVectorFrom(sf.basis_set.ref_direction))), data.base);
  data.halfAngle = sf.semi_angle;
  data.baseRadius = sf.radius;
  return TWSMFABAttrSetConeData(&attribute, &data, 1) == 0 ? 1 : 0;
}

int TWSMOffsetConeForm(const QZ_CONE_sf_t *form, double distance, QZ_CONE_sf_t *out) {
  const TWPoint3 p = TWPointFrom(form->basis_set.location) + form->radius * TWVectorFrom(form->basis_set.ref_direction);
  int cone = 0, offset = 0, klass = 0;
  if (QZ_CONE_create(form, &cone)) return 0;
  int ok = 0;
  QZ_UV_t uv;
  QZ_VECTOR_t at, normal;
  const QZ_VECTOR_t kp = TWToKernel(p);
  if (!QZ_SURF_parameterise_vector(cone, &kp, &uv) &&
      !QZ_SURF_eval_with_normal(cone, uv, 0, 0, QZ_LOGICAL_false, &at, &normal)) {
    // The kernel offsets along the surface normal; the caller's distance is away from the axis.
    const double d = TWDot(TWVectorFrom(normal), TWVectorFrom(form->basis_set.ref_direction)) < 0 ? -distance : distance;
    if (!QZ_SURF_offset(cone, d, &offset) && !QZ_ENTITY_ask_class(offset, &klass) && klass == QZ_CLASS_cone &&
        !QZ_CONE_ask(offset, out))
      ok = 1;
  }
  TWDeleteScratch(cone);
  if (offset) TWDeleteScratch(offset);
  return ok;
}

int TWSMComputeConeApex(const TWPoint3 &P, const TWPoint3 &O, const TWVector3 &D, double semiAngle, TWPoint3 *apex) {
  // Below this semi-angle a cone is a cylinder and has no apex to develop about.
  if (semiAngle < tw::kLinearTolerance) return 0;
  const TWPoint3 F = FootOnLine(P, O, D);
  *apex = F - (TWDistance(P, F) / std::tan(semiAngle)) * D;
  return 1;
}

int TWSMOffsetPointAlongConeNormal(const TWPoint3 &P, const TWPoint3 &apex, const TWVector3 &D, double semiAngle,
                                   double s, TWPoint3 *out) {
  const TWPoint3 Q = apex + (TWDistance(P, apex) / std::cos(semiAngle)) * D;
  *out = P + s * TWUnitVector(P - Q);
  return 1;
}

int TWSMOffsetPointTowardConeAxis(const TWPoint3 &P, const TWPoint3 &apex, const TWVector3 &D, double semiAngle,
                                  double s, TWPoint3 *out) {
  return TWSMOffsetPointAlongConeNormal(P, apex, D, semiAngle, -s, out);
}

// The flat angle scale is measured from the points themselves, not from the semi-angle.
int TWSMDevelopPointOfCone(const TWPoint3 &p, const TWPoint3 &A, const TWVector3 &d, double /*semiAngle*/,
                           TWPoint3 *out) {
  const TWVector3 X{1, 0, 0}, Y{0, 1, 0};
  const TWPoint3 F = FootOnLine(p, A, d);
  const double L = TWDistance(p, A);
  const double sgn = TWDot(Y, d) >= 0 ? 1.0 : -1.0;
  const TWPoint3 R = A + (sgn * L) * Y;
  const TWVector3 U1 = Snapped(R - F), U2 = Snapped(p - F);
  const double c = TWDot(U1, U2);
  // Cosines this close to 1 or -1 are no turn or a half turn.
  double theta = std::fabs(1 - c) < tw::kParallelTolerance ? 0.0 : (std::fabs(1 + c) < tw::kParallelTolerance ? tw::kPi : TWSafeAcos(c));
  // A flat angle this close to 0 or pi has no side to test.
  if (theta >= tw::kLinearTolerance && std::fabs(theta - tw::kPi) >= tw::kLinearTolerance &&
      TWDot(Snapped(TWCross(U1, U2)), Y) < 0)
    theta = 2 * tw::kPi - theta;
  const double rho = TWDistance(R, FootOnLine(R, A, d));
  const double phi = L > 0 ? rho / L * theta : 0.0;
  TWPoint3 flat = A + (L * std::sin(phi)) * X + (sgn * L * std::cos(phi)) * Y;
  flat.z = 0;
  *out = flat;
  return 1;
}

int TWSMUnfoldConeBendPoint(const TWPoint3 &point, const TWPoint3 &axisPoint, const TWVector3 &axisDirection,
                            double semiAngle, double thickness, double nf, TWPoint3 *out) {
  TWPoint3 A{}, Q{}, A2{};
  if (!TWSMComputeConeApex(point, axisPoint, axisDirection, semiAngle, &A)) return 0;
  if (!TWSMOffsetPointTowardConeAxis(point, A, axisDirection, semiAngle, thickness - thickness * nf, &Q) ||
      !TWSMComputeConeApex(Q, axisPoint, axisDirection, semiAngle, &A2))
    return 0;
  return TWSMDevelopPointOfCone(Q, A2, axisDirection, semiAngle, out);
}

int TWSMMapFlatPointOntoCone(const TWPoint3 &p, const TWPoint3 &A, const TWVector3 &axis, double semiAngle,
                             double thickness, double nf, TWPoint3 *out) {
  const TWPoint3 O{0, 0, 0};
  const TWVector3 u0 = TWUnitVector(O - A), u1 = TWUnitVector(p - A);
  const TWVector3 n = TWDot(u0, TWVector3{0, 1, 0}) < 0 ? TWVector3{0, 0, 1} : TWVector3{0, 0, -1};
  const double c = TWDot(u0, u1);
  double theta = std::fabs(1 - c) < kOnGeneratorCosine ? 0.0 : TWSafeAcos(c);
  if (theta >= tw::kLinearTolerance && std::fabs(theta - tw::kPi) >= tw::kLinearTolerance && TWDot(Snapped(TWCross(u0, u1)), n) < 0)
    theta = 2 * tw::kPi - theta;
  const double phi = theta / std::sin(semiAngle);
  const TWPoint3 q = A + TWDistance(p, A) * u0;
  TWVector3 turn = axis;
  if (turn.y < 0) turn = -turn;
  const TWPoint3 onCone = TWMathTransformPoint(TWMathRotationTmat(A, turn, phi), q);
  return TWSMOffsetPointAlongConeNormal(onCone, A, axis, semiAngle, thickness - nf * thickness, out);
}

PartOutcome TWSMComputeConicalBendUnfoldTransform(PartOutcome *outcome, TAG_LIST *stationary, TAG_LIST *moving,
                                                  TAG_LIST *bends, const TWTmat *placement, double thickness,
                                                  double nf, double *angle, TWTmat *out) {
  auto fail = [outcome]() {
    if (outcome) KrMSetOutcome(outcome, TW_E_FAIL);
    return KrMSetOutcome(TW_E_FAIL);
  };
  if (!stationary || !moving || !bends || !placement || !angle || !out || bends->valid_count() == 0) return fail();
  bends->reset();
  const int B = bends->next();
  bends->reset();
  int attribute = 0, props = 0;
  if (!TWSMHasSMBendAttribute(B, &attribute) || TWSMFABAttrGetProps(&attribute, &props) != 0) return fail();

  TWSMLinearEdgeSpan *S1 = nullptr, *S2 = nullptr, *S3 = nullptr;
  struct Spans {
    TWSMLinearEdgeSpan **s[3];
    ~Spans() {
      for (auto *p : s) TWSMDeleteLinearEdgeSpan(p);
    }
  } held{{&S1, &S2, &S3}};
  double d1[3], d2[3], N1[3], N2[3], axisPoint[3], axisDirection[3];
  if (TWSMComputeBendRegionGeometry(stationary, moving, bends, &props, &S1, &S2, &S3, d1, d2, N1, N2, axisPoint,
                                    axisDirection, angle) < 0)
    return fail();

  // The bend lines taken on the neutral surface, in the placement's frame. The normals turn with
  // the placement too, or a rotating placement would shift the lines off the neutral cone.
  const TWTmat &U = *placement;
  const TWVector3 n1 = TWMathTransformVector(U, TWVectorFrom(N1)), n2 = TWMathTransformVector(U, TWVectorFrom(N2));
  const bool outer = (props & TWSMFABPropOuter) != 0;
  const double e = outer ? -(thickness - thickness * nf) : thickness * nf;
  const TWPoint3 P1s = TWMathTransformPoint(U, TWPointFrom(S1->start)) + e * n1;
  const TWPoint3 P1e = TWMathTransformPoint(U, TWPointFrom(S1->end)) + e * n1;
  const TWPoint3 P2s = TWMathTransformPoint(U, TWPointFrom(S2->start)) + e * n2;
  const TWPoint3 P2e = TWMathTransformPoint(U, TWPointFrom(S2->end)) + e * n2;
  const TWPoint3 Q2 = TWDot(P1e - P1s, P2e - P2s) >= 0 ? P2s : P2e;
  const TWVector3 D1 = TWMathTransformVector(U, TWVectorFrom(d1)), D2 = TWMathTransformVector(U, TWVectorFrom(d2));

  TWPoint3 location{};
  TWVector3 axis{}, reference{};
  double radius = 0, semi = 0;
  // The conical unfold refuses cones flatter than this.
  if (!TWSMGetConeOfFace(B, &location, &axis, &reference, &radius, &semi) || semi < tw::kParallelTolerance) return fail();
  TWPoint3 apex{};
  if (!TWSMComputeConeApex(P1s, TWMathTransformPoint(U, location), TWMathTransformVector(U, axis), semi, &apex))
    return fail();

  const double c = TWDot(D1, D2);
  const double beta = (props & TWSM_PROPS_POSITIVE_TURN) ? tw::kPi + TWSafeAcos(c) : tw::kPi - TWSafeAcos(c);
  // The bend angle is the turn about the cone between the in-face directions; the angle between
  // the flanges' normals, which the region geometry gives, is another one on a cone.
  *angle = beta;
  const TWVector3 g = TWUnitVector(P1s - apex), w = TWUnitVector(TWCross(n1, D1));
  double phi = beta * std::sin(semi);
  if (TWDot(g, w) <= 0) phi = -phi;
  const TWVector3 gd = TWUnitVector(TWMathTransformPoint(TWMathRotationTmat(apex, n1, phi), P1s) - apex);
  const TWVector3 h = TWUnitVector(Q2 - apex);
  if (!TWSMCreateFrameToFrameTransform(apex, h, n2, apex, gd, n1, out)) return fail();
  if (outcome) KrMSetOutcome(outcome, TW_OK);
  return KrMSetOutcome(TW_OK);
}

int TWSMGetConeDataOfBend(int face, QZ_CONE_sf_t *cone, TWPoint3 *apex) {
  int layer = 0, source = face;
  if (TWSMGetSMLayer(face, &layer) < 0) return 0;
  if (layer == 2) {
    TAG_LIST twins;
    if (!TWSMGetOtherLayerFaces(face, &twins).Success() || twins.valid_count() == 0) return 0;
    twins.reset();
    source = twins.next();
  }
  int attribute = 0;
  TWSMConeData data{};
  if (!TWSMHasSMBendAttribute(source, &attribute) || TWSMFABAttrGetConeData(&attribute, &data) != 0) return 0;
  for (int i = 0; i < 3; ++i) {
    cone->basis_set.location.coord[i] = data.apex[i];
    cone->basis_set.axis.coord[i] = data.axis[i];
    cone->basis_set.ref_direction.coord[i] = data.base[i];
  }
  cone->radius = data.baseRadius;
  cone->semi_angle = data.halfAngle;
  // The apex through a point of the cone: the stored radius out from the location along the
  // reference direction. (A point on the axis itself would put the apex at that point.)
  const TWPoint3 location = TWPointFrom(data.apex);
  return TWSMComputeConeApex(location + cone->radius * TWVectorFrom(data.base), location, TWVectorFrom(data.axis),
                             cone->semi_angle, apex);
}

int TWSMTransformConeData(QZ_CONE_sf_t *cone, const TWTmat &t) {
  cone->basis_set.location = TWToKernel(TWMathTransformPoint(t, TWPointFrom(cone->basis_set.location)));
  cone->basis_set.axis = TWToKernel(TWMathTransformVector(t, TWVectorFrom(cone->basis_set.axis)));
  cone->basis_set.ref_direction = TWToKernel(TWMathTransformVector(t, TWVectorFrom(cone->basis_set.ref_direction)));
  return 1;
}

int TWSMSetupConicalBendRefold(int face, const TWTmat *refoldFrame, QZ_CONE_sf_t *cone, TWPoint3 *apex) {
  if (!refoldFrame || !cone || !apex) return 0;
  TWTmat F = TWMathIdentityTmat(), Finv;
  (void)TWSMGetFoldMatrixOfBendNeighbour(face, &F);  // an unreadable neighbour leaves the identity
  if (TWMathTmatInverse(F, &Finv) != 0 || !TWSMGetConeDataOfBend(face, cone, apex)) return 0;
  const TWTmat toFrame = TWMathTmatProduct(Finv, *refoldFrame);
  if (!TWSMTransformConeData(cone, toFrame)) return 0;
  const TWPoint3 A = TWMathTransformPoint(toFrame, *apex);
  // Slide both along the frame so that the apex sits on its y axis.
  const TWVector3 shift{-A.x, 0, -A.z};
  cone->basis_set.location = TWToKernel(TWPointFrom(cone->basis_set.location) + shift);
  *apex = A + shift;
  return 1;
}
