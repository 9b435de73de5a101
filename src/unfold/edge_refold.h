// Edges of a flat bend boundary carried onto the bend cylinder. In the refold frame the bend
// line lies on the y axis, x runs across the bend on the flat and z is the sheet normal; the
// cylinder of radius R has its axis on the y axis, and flat lengths are kept at the neutral
// radius rho: a flat point (x, y, z) goes to (R sin(x / rho), y, R cos(x / rho)).
#pragma once

#include <qz/qz.h>

#include <vector>

#include "base/part_outcome.h"
#include "math/tw_math.h"

// Status of CreateRefoldedCircle for missing or degenerate input.
inline constexpr int kTWSMRefoldedCircleRefused = 9999;

// The cylinder point of a flat point and its angle; always true.
bool TWSMMapFlatPointOntoCylinder(const TWPoint3 &flat, double R, double rho, double *theta, TWPoint3 *out);
// The circle of the cylinder about its axis through A, B and C (the axis turned to the points'
// sense); the kernel's code, or 9999 for a missing cylinder or slot or points on a line.
[[nodiscard]] int CreateRefoldedCircle(int cylinder, const TWPoint3 &A, const TWPoint3 &B, const TWPoint3 &C, int *circle);
// The refolded curve of a straight flat edge from S to E (mapped to S', E', its middle to M'):
// a line along the bend axis, an arc across it, a helix otherwise. Optional outputs: the
// interval between S' and E', the flat curve type (1) and the refolded kind (1 line, 2 helix,
// 3 arc). 0 or 0x80004005.
[[nodiscard]] PartOutcome TWSMCreateRefoldedLineCurve(PartOutcome *outcome, const TWPoint3 &S, const TWPoint3 &E,
                                        const TWPoint3 &mappedS, const TWPoint3 &mappedE, const TWPoint3 &mappedM,
                                        double thetaS, double thetaE, double R, double thickness, int cylinder,
                                        int *curve, double interval[2], int *flatType, int *kind);
// One flat edge refolded onto the cylinder: straight edges through the line curve, others by
// a curve fitted on the cylinder. 0x80004005 for a null edge or a failed step.
[[nodiscard]] PartOutcome TWSMRefoldEdge(PartOutcome *outcome, int edge, int cylinder, double R, double rho, double angle,
                           double thickness, int *curve, double interval[2], int *flatType, int *kind);
[[nodiscard]] PartOutcome TWSMRefoldLinearEdge(PartOutcome *outcome, int edge, int cylinder, double R, double rho, double angle,
                                 double thickness, int *curve, double interval[2], int *flatType, int *kind);
// A free B-curve of the helix (fitted within 1e-8); false when the kernel cannot make it.
[[nodiscard]] bool TWSMMakeHelixBCurve(const QZ_HELIX_sf_t &sf, int *curve);
// A new body whose only edge is the segment of length thickness centred at (x, y, z) along the
// line to its foot on the y axis (the bend cylinder's radial direction); 0 or 0x80004005.
[[nodiscard]] int TWSMImprintThicknessLine(double x, double y, double z, double thickness, int *body);
// The angle in [0, 2 pi) swept about the axis (point and, on entry, direction) from A to C on
// the side that passes B; *direction becomes the unit normal of the radial directions of A and B.
double TWSMComputeAngleBetweenPointsAboutAxis(const TWPoint3 &A, const TWPoint3 &B, const TWPoint3 &C,
                                              const TWPoint3 &axisPoint, TWVector3 *direction);
// True when one of the edge's first two faces is a bend with a closed-corner plug edge.
[[nodiscard]] bool TWSMIsEdgeNextToPluggedBend(int edge);
// A flat point and tangent carried onto the cylinder by the mapping above.
void TWSMMapFlatCurvePointOntoCylinder(const TWPoint3 &point, const TWVector3 &tangent, double R, double rho,
                                       TWPoint3 *mapped, TWVector3 *mappedTangent);
// v written as s Su + t Sv (least squares over the Gram matrix); false when Su and Sv are parallel.
[[nodiscard]] bool TWSMDecomposeVectorInSurfaceFrame(const TWVector3 &v, const TWVector3 &su, const TWVector3 &sv,
                                                     double *s, double *t);
// The (u, v) of a point on the surface and a 3-D tangent there as a (u, v) tangent of its length;
// 0 or a kernel code.
[[nodiscard]] int TWSMGetSurfaceParamsAndTangent(int surface, const TWPoint3 &point, const TWVector3 &tangent,
                                                 double uv[2], double uvTangent[2]);
// The cubic 2-D B-curve (z = 0) through the (u, v) samples at the parameters t with the given
// tangents: double inner knots, so each span is the Hermite cubic of its two samples.
[[nodiscard]] int TWSMMakeHermiteParamCurve(const std::vector<double> &t, const std::vector<double> &uv,
                                            const std::vector<double> &uvTangent, int *curve);
// The curve on the cylinder of a flat edge that is not straight: samples of the flat curve (5,
// 9, 17, ... and at least the knots of its B-curve form) mapped onto the cylinder and fitted in
// its (u, v), u unwrapped across the seam. 0, a kernel code, or 3 for unreadable end points.
[[nodiscard]] int TWSMMakeRefoldedCurveOnCylinder(int edge, int cylinder, double R, double rho, TWPoint3 *mappedStart,
                                                  TWPoint3 *mappedEnd, int *curve, double interval[2]);
// A flat edge that is not straight refolded as a curve on the cylinder (kind 5); the flat type is
// 3 for a circle, 4 for an ellipse, 5 otherwise. 0 or 0x80004005.
[[nodiscard]] int TWSMRefoldCurvedEdge(int edge, int cylinder, double R, double rho, int *curve, double interval[2],
                                       int *flatType, int *kind);
