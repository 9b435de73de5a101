#include "geomlib/geomlib.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

constexpr double kLinear = 1e-8;  // the library's length tolerance
constexpr double kTwoPi = 6.283185307179586;

struct V {
  double x, y, z;
};
V load(const double a[3]) { return {a[0], a[1], a[2]}; }
void store(const V &v, double out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator*(double s, V a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double len(V a) { return std::sqrt(dot(a, a)); }

// Angle from u to w turning right-handed about the unit axis, in [0, 2 pi).
double turn_angle(V u, V w, V axis) {
  double a = std::atan2(dot(cross(u, w), axis), dot(u, w));
  return a < 0 ? a + kTwoPi : a;
}

}  // namespace

int TWGMakeLine(const double start[3], const double end[3], TWGCurve *out) {
  if (!out) return TWG_BAD_INPUT;
  if (len(load(end) - load(start)) <= kLinear) return TWG_DEGENERATE;
  std::memset(out, 0, sizeof *out);
  out->kind = TWG_CURVE_LINE;
  std::memcpy(out->start, start, sizeof out->start);
  std::memcpy(out->end, end, sizeof out->end);
  return TWG_OK;
}

int TWGMakeArc(const double start[3], const double end[3], double radius, const double axis[3],
               const double centre[3], TWGCurve *out) {
  if (!out || !(radius > kLinear)) return TWG_BAD_INPUT;
  V a = load(axis);
  double la = len(a);
  if (la <= kLinear) return TWG_DEGENERATE;
  a = (1.0 / la) * a;
  V c = load(centre), s = load(start), e = load(end);
  V cs = s - c, ce = e - c;
  // Both ends must lie at the radius in the plane through the centre normal to the axis.
  for (V r : {cs, ce}) {
    if (std::fabs(dot(r, a)) > 1e-6 * std::max(1.0, radius)) return TWG_NOT_ON_CURVE;
    if (std::fabs(len(r) - radius) > 1e-6 * std::max(1.0, radius)) return TWG_NOT_ON_CURVE;
  }
  std::memset(out, 0, sizeof *out);
  out->kind = len(e - s) <= kLinear ? TWG_CURVE_CIRCLE : TWG_CURVE_ARC;
  store(s, out->start);
  store(e, out->end);
  store(c, out->centre);
  store(a, out->axis);
  out->radius = radius;
  return TWG_OK;
}

int TWGCurveEndPoints(const TWGCurve &c, double start[3], double end[3]) {
  if (c.kind != TWG_CURVE_LINE && c.kind != TWG_CURVE_ARC && c.kind != TWG_CURVE_CIRCLE) return TWG_BAD_INPUT;
  std::memcpy(start, c.start, sizeof c.start);
  std::memcpy(end, c.kind == TWG_CURVE_CIRCLE ? c.start : c.end, sizeof c.end);
  return TWG_OK;
}

double TWGArcSweep(const TWGCurve &c) {
  if (c.kind == TWG_CURVE_CIRCLE) return kTwoPi;
  if (c.kind != TWG_CURVE_ARC) return 0.0;
  V ctr = load(c.centre);
  return turn_angle(load(c.start) - ctr, load(c.end) - ctr, load(c.axis));
}

int TWGEvalCurve(const TWGCurve &c, double t, double point[3], double tangent[3]) {
  if (c.kind == TWG_CURVE_LINE) {
    V s = load(c.start), d = load(c.end) - s;
    store(s + t * d, point);
    store((1.0 / len(d)) * d, tangent);
    return TWG_OK;
  }
  if (c.kind != TWG_CURVE_ARC && c.kind != TWG_CURVE_CIRCLE) return TWG_BAD_INPUT;
  V ctr = load(c.centre), a = load(c.axis), u = load(c.start) - ctr;
  V w = cross(a, u);  // u rotated a quarter turn about the axis
  V r = std::cos(t) * u + std::sin(t) * w;
  store(ctr + r, point);
  store((1.0 / c.radius) * cross(a, r), tangent);
  return TWG_OK;
}

int TWGProjectPointOnLine(const double p[3], const double origin[3], const double dir[3], double tmin,
                          double tmax, double foot[3], double *param) {
  V d = load(dir);
  double dd = dot(d, d);
  if (dd <= kLinear * kLinear) return TWG_DEGENERATE;
  V o = load(origin);
  double t = std::clamp(dot(load(p) - o, d) / dd, tmin, tmax);
  store(o + t * d, foot);
  if (param) *param = t;
  return TWG_OK;
}

int TWGProjectPointOnPlane(const double p[3], const TWPlaneFrame &plane, double foot[3]) {
  V n = load(plane.normal);
  double ln = len(n);
  if (ln <= kLinear) return TWG_DEGENERATE;
  n = (1.0 / ln) * n;
  V q = load(p);
  store(q - dot(q - load(plane.origin), n) * n, foot);
  return TWG_OK;
}

int TWGTransformCurve(const TWGCurve &c, const TWTmat &t, TWGCurve *out) {
  if (c.kind == TWG_CURVE_NONE) return TWG_BAD_INPUT;
  TWGCurve r = c;
  auto move_point = [&](const double in[3], double o[3]) {
    TWPoint3 q = TWMathTransformPoint(t, TWMathMakePoint(in[0], in[1], in[2]));
    o[0] = q.x, o[1] = q.y, o[2] = q.z;
  };
  move_point(c.start, r.start);
  move_point(c.end, r.end);
  if (c.kind != TWG_CURVE_LINE) {
    move_point(c.centre, r.centre);
    TWVector3 a = TWMathTransformVector(t, TWMathMakeVector(c.axis[0], c.axis[1], c.axis[2]));
    double la = TWMathLength(a);
    if (la <= kLinear) return TWG_DEGENERATE;
    r.axis[0] = a.x / la, r.axis[1] = a.y / la, r.axis[2] = a.z / la;
    // A reflection reverses the turning sense; keep the arc running from start to end.
    TWVector3 s = TWMathTransformVector(t, TWMathMakeVector(1, 0, 0));
    TWVector3 y = TWMathTransformVector(t, TWMathMakeVector(0, 1, 0));
    TWVector3 z = TWMathTransformVector(t, TWMathMakeVector(0, 0, 1));
    double det = TWMathDot(TWMathCross(s, y), z);
    if (det < 0) r.axis[0] = -r.axis[0], r.axis[1] = -r.axis[1], r.axis[2] = -r.axis[2];
    r.radius = len(load(r.start) - load(r.centre));
  }
  *out = r;
  return TWG_OK;
}

int TWGOrderPointsAlongLine(int n, const double (*points)[3], int *order) {
  if (n < 2 || !points || !order) return TWG_BAD_INPUT;
  V first = load(points[0]);
  int far = 0;
  double best = 0;
  for (int i = 1; i < n; ++i) {
    double d = len(load(points[i]) - first);
    if (d > best) best = d, far = i;
  }
  if (best <= kLinear) return TWG_DEGENERATE;
  V dir = (1.0 / best) * (load(points[far]) - first);
  std::vector<double> t(n);
  for (int i = 0; i < n; ++i) t[i] = dot(load(points[i]) - first, dir);
  std::iota(order, order + n, 0);
  std::stable_sort(order, order + n, [&](int a, int b) { return t[a] < t[b]; });
  return TWG_OK;
}

int TWGIntersectLines(const double a1[3], const double a2[3], const double b1[3], const double b2[3],
                      double out[3]) {
  V p = load(a1), d = load(a2) - p, q = load(b1), e = load(b2) - q;
  if (len(d) <= kLinear || len(e) <= kLinear) return TWG_BAD_INPUT;
  V n = cross(d, e);
  double nn = len(n);
  if (nn <= kLinear * len(d) * len(e)) return TWG_PARALLEL;
  V w = q - p;
  // Off the common plane by more than the tolerance: the lines are skew.
  if (std::fabs(dot(w, n)) / nn > kLinear) return TWG_BAD_INPUT;
  double s = dot(cross(w, e), n) / (nn * nn);
  store(p + s * d, out);
  return TWG_OK;
}
