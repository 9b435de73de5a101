// Bend allowance and setback, the construction and hot edges of a flange being placed, and the
// transform that develops the flat on one side of a bend onto its flat position.
//
// Angles are the angle between the two flanges (pi flat, pi/2 a right-angle flange, 0 folded
// fully back); theta = pi - angle is the angle through which the sheet turns.
#pragma once

#include "geomlib/geomlib.h"
#include "math/tw_math.h"
#include "sheetmetal/bend_numbers.h"

// Bend allowance (the neutral arc, (R + NF T) theta) and outside setback (tan(theta / 2) (R + T),
// 0 for a sheet folded back on itself). False for R < 0, nothing written.
[[nodiscard]] bool TWSMComputeBendAllowanceAndSetback(const TWSMBendNumbers &bend, double *setback, double *arcLength);
// The neutral-factor query of a bend. It computes nothing and writes nothing: its callers rely
// on the neutral factor they already have and only read the status. 0 with a result pointer,
// 0x80070057 without one; the nine bend values are not read.
[[nodiscard]] int TWSMCalculateNeutralFactor(int material, int table, int kind, double thickness, double radius,
                                             double angle, int first, int second, int third, double *neutralFactor);
// The same query as the contour flange asks it: 0 when `given` is non-zero, else 0x80070057;
// *neutralFactor keeps its value either way.
[[nodiscard]] int TWSMCalculateNeutralFactor(double *neutralFactor, int factorKind, int first, double thickness,
                                             double radius, double angle, int given);
// x when x is at least the minimum length 2e-6, else 2e-6 (NaN too: callers that must refuse it test it first).
double TWSMClampToMinimumLength(double x);

// The hot edge: the line through the two flange edge points. The status of the edge-point
// computation, or 0x80004005 (printing the line maker's failure).
[[nodiscard]] int KrMCreateRAThroughEdge(int edge, double R, double T, double NF, double angle, int positionType, int extentType,
                           int offsetType, double offset, TWGCurve *out);
// The construction edge: the flange edge points dropped onto the flange line offset by the
// setback, for a radius clamped to the minimum length.
[[nodiscard]] int KrMComputeConstructionEdgeGLine(int edge, double R, double T, double NF, double angle, int positionType,
                                    int extentType, int offsetType, double offset, TWGCurve *out);

// Bits of a bend face's Props: the in-face directions turn about the axis in the positive sense;
// the face on the inside of the bend; the face on the outside of the bend.
inline constexpr int TWSM_PROPS_POSITIVE_TURN = 0x40;
inline constexpr int TWSM_PROPS_INNER_FACE = 0x2;
inline constexpr int TWSM_PROPS_OUTER_BEND_FACE = 0x04;

// The rigid transform that develops the side of a bend whose in-face direction is D2 onto the
// plane of side D1: a rotation about the bend axis followed by a shift along -D1 by the
// developed length. faceRadius is the radius of the bend face the geometry was taken from (the
// inner radius when props has bit 2). 1 with *out, 0 when it cannot be made.
[[nodiscard]] int TWSMCreateBendDevelopTransform(const TWDirection3 *D1, const TWDirection3 *D2, const TWPoint3 *axisPoint,
                                   const TWDirection3 *axis, double T, double angle, double faceRadius, int props,
                                   double NF, TWTmat *out);
