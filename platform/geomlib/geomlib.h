// The 3-D and 2-D geometry library roles: plain line, arc and plane records and the few
// operations the feature code asks of them (makers with an error flag, end points, projection,
// transformation, ordering of collinear points and line intersection in a common plane), and
// the spline library's B-surface with its side extension. Curve and plane records are plain
// data of fixed layout so they can be copied and handed across calls.
#pragma once

#include <cstdint>
#include <vector>

#include "math/tw_math.h"

// Curve kinds of a record.
enum TWGCurveKind : int32_t {
  TWG_CURVE_NONE = 0,
  TWG_CURVE_LINE = 3,    // straight segment from start to end
  TWG_CURVE_ARC = 4,     // circular arc from start to end about centre and axis (right hand)
  TWG_CURVE_CIRCLE = 5,  // full circle through start about centre and axis
};

// A curve of the geometry library: 120 bytes.
struct TWGCurve {
  int32_t kind;
  int32_t reserved;
  double start[3];
  double end[3];
  double centre[3];  // arcs and circles
  double axis[3];    // unit; arcs and circles
  double radius;     // arcs and circles
  double spare;
};
static_assert(sizeof(TWGCurve) == 120, "curve record layout");

// A plane: origin, unit normal, in-plane reference direction, two ints and two flags, rest zero.
struct TWPlaneFrame {
  double origin[3];
  double normal[3];
  double xdir[3];
  int32_t ints[2];
  uint8_t flags[2];
  uint8_t pad[6];
  double spare[4];
};
static_assert(sizeof(TWPlaneFrame) == 120, "plane record layout");

// Errors of the library: 0 success.
enum : int { TWG_OK = 0, TWG_DEGENERATE = 1, TWG_BAD_INPUT = 2, TWG_NOT_ON_CURVE = 3, TWG_PARALLEL = 4 };

// Line from two points; an error when they coincide within the linear tolerance.
int TWGMakeLine(const double start[3], const double end[3], TWGCurve *out);
// Arc from start to end of the given radius about the centre, turning right-handed about the
// axis; an error when the points do not lie at the radius from the centre or the axis is zero.
int TWGMakeArc(const double start[3], const double end[3], double radius, const double axis[3],
               const double centre[3], TWGCurve *out);
// Start and end points of a record (the start twice for a full circle).
int TWGCurveEndPoints(const TWGCurve &c, double start[3], double end[3]);
// Position and unit tangent at a parameter: lines take 0..1, arcs the angle from the start.
int TWGEvalCurve(const TWGCurve &c, double t, double point[3], double tangent[3]);
// Sweep angle of an arc (0..2 pi), 2 pi for a circle, 0 for a line.
double TWGArcSweep(const TWGCurve &c);
// Foot of the perpendicular from p on the line through origin along dir (any length), bounded to
// parameters [tmin, tmax] measured in units of |dir|.
int TWGProjectPointOnLine(const double p[3], const double origin[3], const double dir[3], double tmin,
                          double tmax, double foot[3], double *param);
// Foot of the perpendicular from p on the plane.
int TWGProjectPointOnPlane(const double p[3], const TWPlaneFrame &plane, double foot[3]);
// The record moved by the transform (math library convention).
int TWGTransformCurve(const TWGCurve &c, const TWTmat &t, TWGCurve *out);
// Indices of n collinear points in their order along their line, from the first point towards
// the farthest one; an error when fewer than two points or all coincide.
int TWGOrderPointsAlongLine(int n, const double (*points)[3], int *order);
// Intersection of the line through a1, a2 with the line through b1, b2 in their common plane;
// TWG_PARALLEL when parallel, TWG_BAD_INPUT when not coplanar or degenerate.
int TWGIntersectLines(const double a1[3], const double a2[3], const double b1[3], const double b2[3],
                      double out[3]);

// Whether the points lie in one plane within the tolerance (a distance). TWG_OK with the plane
// (origin the points' centroid, normal that of the widest triangle the points span, xdir towards
// the point farthest from the first) and *size, the largest distance of a point from the
// centroid; TWG_BAD_INPUT when a point lies farther than the tolerance from that plane;
// TWG_DEGENERATE for fewer than three points or points on one line.
int TWGPlaneOfPoints(int n, const double (*points)[3], double tolerance, TWPlaneFrame *plane, double *size);

// A straight line of the 3-D library: a point, a unit direction and the start and end parameter;
// its ends are point + direction * t0 and point + direction * t1.
struct TWGLineRecord {
  double point[3];
  double direction[3];
  double t0;
  double t1;
};
// The line from a to b: point a, parameters 0 and |b - a|; TWG_DEGENERATE when they coincide.
int TWGMakeLineRecord(const double a[3], const double b[3], TWGLineRecord *out);
// The two ends of a line record.
void TWGLineRecordEnds(const TWGLineRecord &line, double start[3], double end[3]);

// 2-D curves of a plane's 2-D system (x along the plane's xdir, y along normal x xdir).
// Straight line ('s'): base point, direction, start and end parameter.
struct TWG2DLine {
  double point[2];
  double direction[2];
  double t0;
  double t1;
};
// Arc ('t'): centre, unit x axis (towards the angle 0), radius, sense (1 counter-clockwise in the
// 2-D system, -1 clockwise), then the angle range from the x axis.
struct TWG2DArc {
  double centre[2];
  double xaxis[2];
  double radius;
  double sense;
  double t0;
  double t1;
};
static_assert(sizeof(TWG2DArc) == 8 * sizeof(double), "the arc's range is its seventh and eighth double");
inline constexpr char TWG_2D_LINE = 's';
inline constexpr char TWG_2D_ARC = 't';
// A 2-D curve the library made, as it hands it over: the record, then its letter. The record
// is released with TWGRelease2DCurve.
struct TWG2DCurveHolder {
  void *curve;
  char type;
};
// Projects the curve along the plane's normal into the plane's 2-D system: a line gives 's', an
// arc or circle whose axis is parallel to the normal within the tolerance (an angle in radians)
// gives 't'. TWG_BAD_INPUT for any other curve or a degenerate plane or projection; the holder
// is then empty.
int TWGProjectCurveTo2D(const TWGCurve &curve, const TWPlaneFrame &plane, double tolerance, TWG2DCurveHolder *out);
// The ends of a 2-D curve in the plane's 2-D system.
int TWG2DCurveEnds(const TWG2DCurveHolder &curve, double start[2], double end[2]);
void TWGRelease2DCurve(TWG2DCurveHolder *curve);

// Surface types of the spline library.
enum : int32_t { TWG_SURFACE_BSPLINE = 24 };

// A B-spline surface of the spline library. Unlike the curve records it owns its arrays.
// Vertices are homogeneous (x w, y w, z w, w), w = 1 for a polynomial surface, u fastest: vertex
// (i, j) starts at 4 (j nu + i). Knot vectors are full (each value repeated by its
// multiplicity): nu + uDegree + 1 and nv + vDegree + 1 values.
struct TWGBSurface {
  int32_t type = TWG_SURFACE_BSPLINE;
  int32_t uDegree = 0, vDegree = 0;
  int32_t nu = 0, nv = 0;
  bool rational = false;
  std::vector<double> vertices;
  std::vector<double> uKnots, vKnots;
};

// Sides of a B-surface: its boundaries at u low, u high, v low and v high.
enum : int { TWG_SIDE_U_LOW = 0, TWG_SIDE_U_HIGH = 1, TWG_SIDE_V_LOW = 2, TWG_SIDE_V_HIGH = 3 };

// TWG_BAD_INPUT when sizes, knots or weights do not make a surface.
int TWGCheckBSurface(const TWGBSurface &s);
// Position at (u, v) within the knot ranges.
int TWGEvalBSurface(const TWGBSurface &s, double u, double v, double point[3]);
// Extends the surface beyond one side by a ruled piece that continues it with equal first
// derivatives across the side, straight along every cross iso curve; the longest of those
// straight pieces is the length. The surface over its old parameter box is unchanged. The side
// must be clamped (end knot of full multiplicity) and the length positive; TWG_DEGENERATE when
// the side has no cross direction or a rational surface would lose a positive weight.
int TWGExtendBSurfaceSide(TWGBSurface *s, int side, double length);
