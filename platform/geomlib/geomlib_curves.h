// Conics and B-curves of the 3-D geometry library, the 2-D holders they project into, and cuts of
// 2-D curves between parameters. Unlike the fixed line and arc records these own their arrays.
#pragma once

#include <cstdint>
#include <vector>

#include "geomlib/geomlib.h"

// Further 3-D curve kinds.
enum : int32_t { TWG_CURVE_CLOSED_CONIC = 15, TWG_CURVE_CONIC_ARC = 16, TWG_CURVE_BCURVE = 27 };

// A circle or ellipse: the point at angle t is centre + r (cos t x + ratio sin t (axis x x)).
// A closed conic spans t0 .. t0 + 2 pi.
struct TWGConic {
  double centre[3];
  double axis[3];   // unit
  double xaxis[3];  // unit, perpendicular to the axis, towards the major radius
  double radius;
  double ratio;     // minor over major radius, 1 for a circle
  double t0;
  double t1;
};

// A B-curve of the given order (degree + 1): n control points of three doubles, optional weights
// (empty for a polynomial curve) and a full knot vector of n + order values.
struct TWGBCurve {
  int32_t order = 0;
  std::vector<double> points;
  std::vector<double> weights;
  std::vector<double> knots;
  int count() const { return static_cast<int>(points.size() / 3); }
};

// A 3-D curve of any kind with its kind: TWGCurve for lines (3), TWGConic (15, 16), TWGBCurve
// (27). Released with TWGRelease3DCurve.
struct TWG3DCurveHolder {
  void *curve = nullptr;
  int32_t kind = TWG_CURVE_NONE;
};
void TWGRelease3DCurve(TWG3DCurveHolder *curve);
// A conic through its data; TWG_BAD_INPUT for a zero axis or radius, a ratio outside (0, 1] or an
// x axis that is not perpendicular to the axis. An arc runs from start to end right-handed about
// the axis (both must lie on the conic).
int TWGMakeClosedConic(const double centre[3], const double axis[3], const double xaxis[3], double radius,
                       double ratio, TWGConic *out);
int TWGMakeConicArc(const double centre[3], const double axis[3], const double xaxis[3], double radius, double ratio,
                    const double start[3], const double end[3], TWGConic *out);
void TWGEvalConic(const TWGConic &c, double t, double point[3]);
// TWG_BAD_INPUT when the order, counts, knots or weights do not make a curve.
int TWGCheckBCurve(const TWGBCurve &c);
// Position at t inside the knot range (clamped to it).
int TWGEvalBCurve(const TWGBCurve &c, double t, double point[3]);
// The parameter range and the end points of any 3-D curve of the holder.
int TWG3DCurveRange(const TWG3DCurveHolder &c, double *t0, double *t1);
int TWG3DCurveEnds(const TWG3DCurveHolder &c, double start[3], double end[3]);
// Position and unit tangent at t of any 3-D curve of the holder (a B-curve's tangent from a short
// chord about t inside its range); TWG_DEGENERATE where the tangent vanishes.
int TWG3DCurveEval(const TWG3DCurveHolder &c, double t, double point[3], double tangent[3]);

// Further 2-D curve letters: a conic arc ('g', TWG2DConic), a closed conic ('h', TWG2DConic), a
// polyline ('p', TWG2DPolyline) and a B-curve (127, TWG2DBCurve).
inline constexpr char TWG_2D_CONIC_ARC = 'g';
inline constexpr char TWG_2D_CLOSED_CONIC = 'h';
inline constexpr char TWG_2D_POLYLINE = 'p';
inline constexpr char TWG_2D_BCURVE = 127;
// A conic by two conjugate semi-diameters, so that a parallel projection keeps its parameters:
// the point at t is centre + cos t u + sin t v.
struct TWG2DConic {
  double centre[2];
  double u[2];
  double v[2];
  double t0;
  double t1;
};
struct TWG2DPolyline {
  std::vector<double> points;  // x, y pairs; parameter i at point i
};
// A B-curve used between t0 and t1 (inside its knot range).
struct TWG2DBCurve {
  int32_t order = 0;
  std::vector<double> points;  // x, y pairs
  std::vector<double> weights;
  std::vector<double> knots;
  double t0 = 0.0;
  double t1 = 0.0;
};
// Position at a parameter of any 2-D curve of the holder, and its parameter range.
int TWG2DCurveEval(const TWG2DCurveHolder &c, double t, double point[2]);
int TWG2DCurveRange(const TWG2DCurveHolder &c, double *t0, double *t1);
// A new curve of the same letter and data; TWG_BAD_INPUT for an empty holder or unknown letter.
int TWGCopy2DCurve(const TWG2DCurveHolder &in, TWG2DCurveHolder *out);
// A new curve that is the part of the curve between two parameters (t0 < t1 inside its range; a
// closed conic may be cut across its start and becomes an arc). TWG_BAD_INPUT otherwise.
int TWGCut2DCurve(const TWG2DCurveHolder &in, double t0, double t1, TWG2DCurveHolder *out);
// Parameter of the point of the curve nearest to p (lines, conics; polylines and B-curves by
// their nearest sample).
int TWG2DCurveParameter(const TWG2DCurveHolder &c, const double p[2], double *t);
// Projects any 3-D curve along the plane's normal into its 2-D system: lines give 's', circles and
// ellipses 'g'/'h' (an axis tilted against the normal gives an ellipse), B-curves 127. Sets
// *degenerate when the projection shrinks to a point (the holder stays empty).
int TWGProject3DCurveTo2D(const TWG3DCurveHolder &curve, const TWPlaneFrame &plane, TWG2DCurveHolder *out,
                          int *degenerate);
