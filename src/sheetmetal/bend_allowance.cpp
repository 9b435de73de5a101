/*
 * Computes how much sheet a bend uses and applies it in two ways: to place the hot and
 * construction edges of a flange, and to build the transform that lays one side of a bend flat.
 * TWSMComputeBendAllowanceAndSetback supplies the numbers for the construction edge and the
 * transform. The two edge functions get their end points from TWSMComputeFlangeEdgePoints and hand
 * its status on, while a negative status becomes TW_E_FAIL.
 */
#include "sheetmetal/bend_allowance.h"

#include <cmath>
#include <cstdio>

#include "base/common.h"
#include "base/vector_values.h"
#include "base/tw_vectors.h"
#include "sheetmetal/flange_edge_points.h"
#include "sheetmetal/frames.h"
#include "diagnostics/services.h"

namespace {

constexpr double kMinimumLength = tw::kMinLengthFactor * tw::kLinearTolerance;

// Takes the turning angle, not the angle between the flanges; either sign counts, so both pi and
// -pi are folded back.
bool FoldedBack(double theta) { return std::fabs(tw::kPi - std::fabs(theta)) < tw::kLinearTolerance; }


}  // namespace

bool TWSMComputeBendAllowanceAndSetback(const TWSMBendNumbers &bend, double *setback, double *arcLength) {
  const double R = bend.radius, T = bend.thickness;
  if (R < 0.0) return false;
  // With R = 2, T = 1, factor 0.5 and angle pi/2, K is 2.5, the arc 2.5 * pi/2 = 3.927 and the
  // setback tan(pi/4) * 3 = 3.
  const double K = R + bend.neutralFactor * T;
  const double theta = tw::kPi - bend.angle;
  // tan(theta / 2) runs to infinity for a sheet folded back on itself; its tangent lines then
  // meet the flanges at no finite distance, so there is no setback.
  *setback = FoldedBack(theta) ? 0.0 : std::tan(theta / 2.0) * (R + T);
  *arcLength = theta * K;
  return true;
}

// Raised up to the minimum length, not only from the tolerance: a bend radius between the two is folded sharp
// by the kernel, the bend's faces missing and the part no longer laid flat.
double TWSMClampToMinimumLength(double x) { return x >= kMinimumLength ? x : kMinimumLength; }

// Uses R as given, without the clamp that KrMComputeConstructionEdgeGLine applies.
int KrMCreateRAThroughEdge(int edge, double R, double T, double NF, double angle, int positionType, int extentType,
                           int offsetType, double offset, TWGCurve *out) {
  double q1[3], q2[3];
  const TWSMBendNumbers bend{.radius = R, .thickness = T, .neutralFactor = NF, .angle = angle};
  const int status = TWSMComputeFlangeEdgePoints(edge, bend, positionType, extentType, offsetType, offset, q1, q2,
                                                 nullptr, nullptr, 0);
  if (status < 0) return TW_E_FAIL;
  if (TWGMakeLine(q1, q2, out) != TWG_OK) {
    TWPrintMessage("Failed to Construct GLine: KrMCreateRAThroughEdge\n");
    return TW_E_FAIL;
  }
  return status;
}

int KrMComputeConstructionEdgeGLine(int edge, double R, double T, double NF, double angle, int positionType,
                                    int extentType, int offsetType, double offset, TWGCurve *out) {
  // The clamp comes before the allowance, so a negative R is raised to the minimum length and does
  // not make that call fail.
  const TWSMBendNumbers bend{.radius = TWSMClampToMinimumLength(R), .thickness = T, .neutralFactor = NF, .angle = angle};
  double setback = 0.0, arc = 0.0;
  if (!TWSMComputeBendAllowanceAndSetback(bend, &setback, &arc)) return TW_E_FAIL;
  double p[3], d[3];
  if (TWSMComputeFlangeStartPoint(edge, setback, 0.0, angle, T, positionType, p, d) < 0) return TW_E_FAIL;
  double q1[3], q2[3];
  const int status = TWSMComputeFlangeEdgePoints(edge, bend, positionType, extentType, offsetType, offset, q1, q2,
                                                 nullptr, nullptr, 0);
  if (status < 0) return TW_E_FAIL;
  const TWPoint3 origin{p[0], p[1], p[2]};
  const TWVector3 direction{d[0], d[1], d[2]};
  double f1[3], f2[3];
  // Dropping both points onto the flange line keeps their positions along it, so the edge has the
  // extent of the flange but lies at the setback.
  TWProjectPointOntoLine(TWPoint3{q1[0], q1[1], q1[2]}, origin, direction, f1);
  TWProjectPointOntoLine(TWPoint3{q2[0], q2[1], q2[2]}, origin, direction, f2);
  if (TWGMakeLine(f1, f2, out) != TWG_OK) {
    TWPrintMessage("Failed to Construct GLine");
    return TW_E_FAIL;
  }
  return status;
}

int TWSMCreateBendDevelopTransform(const TWDirection3 *D1, const TWDirection3 *D2, const TWPoint3 *axisPoint,
                                   const TWDirection3 *axis, double T, double angle, double faceRadius, int props,
                                   double NF, TWTmat *out) {
  // The allowance needs the inner radius; a face on the other side of the sheet lies one thickness
  // further out.
  const double r = (props & TWSM_PROPS_INNER_FACE) ? faceRadius : faceRadius - T;
  const TWVector3 d1 = TWAsVector(*D1), d2 = TWAsVector(*D2), a = TWAsVector(*axis);
  const TWVector3 turn = TWCross(d1, d2);
  const TWDirection3 turnUnit = TWMathMakeDirection(turn.x, turn.y, turn.z);
  const bool negative = TWDot(a, TWAsVector(turnUnit)) < 0.0;
  const TWDirection3 back{-D1->x, -D1->y, -D1->z};
  double setback = 0.0, arc = 0.0;

  if (props & TWSM_PROPS_POSITIVE_TURN) {
    if (!TWSMComputeBendAllowanceAndSetback({.radius = r, .thickness = T, .neutralFactor = NF, .angle = angle - tw::kPi}, &setback, &arc)) return 0;
    const double s = FoldedBack(angle) ? 0.0 : std::tan(angle / 2.0) * faceRadius;
    const double turnAngle = negative ? -angle : angle;
    return TWSMCreateRotateTranslateTransform(axisPoint, axis, &back, turnAngle, arc, -s, out);
  }
  if (!TWSMComputeBendAllowanceAndSetback({.radius = r, .thickness = T, .neutralFactor = NF, .angle = angle}, &setback, &arc)) return 0;
  // faceRadius / tan(angle / 2) equals faceRadius * tan((pi - angle) / 2), the tangent length at
  // the face the geometry came from; for angle pi/2 and radius 3 it is 3. A flat bend has none,
  // and at angle 0 the quotient would be infinite, so both give 0.
  const double s = (FoldedBack(angle) || std::fabs(angle) < tw::kLinearTolerance)
                       ? 0.0
                       : faceRadius / std::tan(angle / 2.0);
  double turnAngle = tw::kPi - angle;
  // Parallel in-face directions have a zero cross product, whose sign against the axis means
  // nothing, so the turn stays positive then.
  if (!TWMathIsZeroVector(turn) && negative) turnAngle = -turnAngle;
  return TWSMCreateRotateTranslateTransform(axisPoint, axis, &back, turnAngle, arc, s, out);
}
