/*
 * Builds, evaluates, projects and intersects lines, arcs, conics and B-spline curves, extends
 * B-spline surfaces, and flattens space curves into the 2-D system of a plane. Functions that can
 * fail answer a status code and pass results through out arguments; they share no mutable state,
 * so calls depend on their arguments alone. 3-D and 2-D curves travel in holders, an untyped
 * pointer plus a tag that picks the record behind it, and the range, evaluate, copy and release
 * functions switch on that tag. A projected, copied or cut 2-D curve is a new heap record, which
 * the caller gives back through TWGRelease2DCurve. B-spline work runs in homogeneous coordinates
 * and divides by the weight at the end.
 */
#include "geomlib/geomlib.h"

#include "geomlib/geomlib_curves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

// Also serves as a bare ratio in places: TWGIntersectLines, for one, compares the sine of an angle
// with it.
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
  // Both atan2 arguments carry the factor |u||w|, so u and w need not be unit vectors. With u =
  // (1,0,0), w = (0,-1,0) and axis z the arguments are -1 and 0, giving -pi/2, which is lifted to
  // 3 pi/2.
  double a = std::atan2(dot(cross(u, w), axis), dot(u, w));
  return a < 0 ? a + kTwoPi : a;
}

}  // namespace

// The ends are stored as given, and TWGEvalCurve later runs over them with t from 0 to 1. A line
// no longer than the length tolerance is refused, which keeps the division by its length there
// meaningful.
int TWGMakeLine(const double start[3], const double end[3], TWGCurve *out) {
  if (!out) return TWG_BAD_INPUT;
  if (len(load(end) - load(start)) <= kLinear) return TWG_DEGENERATE;
  std::memset(out, 0, sizeof *out);
  out->kind = TWG_CURVE_LINE;
  std::memcpy(out->start, start, sizeof out->start);
  std::memcpy(out->end, end, sizeof out->end);
  return TWG_OK;
}

// The arc turns right-handed about the axis from start to end, so swapping the ends or negating
// the axis yields the complementary arc. The axis may have any length above the tolerance and is
// stored as a unit vector. out is written once the checks have passed.
int TWGMakeArc(const double start[3], const double end[3], double radius, const double axis[3],
               const double centre[3], TWGCurve *out) {
  // Written as a negated comparison so that a NaN radius is refused too.
  if (!out || !(radius > kLinear)) return TWG_BAD_INPUT;
  V a = load(axis);
  double la = len(a);
  if (la <= kLinear) return TWG_DEGENERATE;
  a = (1.0 / la) * a;
  V c = load(centre), s = load(start), e = load(end);
  V cs = s - c, ce = e - c;
  // Both ends must lie at the radius in the plane through the centre normal to the axis.
  for (V r : {cs, ce}) {
    // The tolerance is absolute up to radius 1 and grows with the radius beyond that: a radius of
    // 200 allows 2e-4 off the plane or off the circle.
    if (std::fabs(dot(r, a)) > 1e-6 * std::max(1.0, radius)) return TWG_NOT_ON_CURVE;
    if (std::fabs(len(r) - radius) > 1e-6 * std::max(1.0, radius)) return TWG_NOT_ON_CURVE;
  }
  std::memset(out, 0, sizeof *out);
  // Ends that coincide mean a full turn, not an empty arc. The kind has to record this, because
  // the angle between the two ends would come out near zero.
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
  // A circle answers its start twice, so the two ends match exactly even where the stored end
  // differs from it within tolerance.
  std::memcpy(end, c.kind == TWG_CURVE_CIRCLE ? c.start : c.end, sizeof c.end);
  return TWG_OK;
}

double TWGArcSweep(const TWGCurve &c) {
  // The angle cannot be measured for a circle: its ends coincide, and rounding would give either
  // about 0 or just under 2 pi.
  if (c.kind == TWG_CURVE_CIRCLE) return kTwoPi;
  if (c.kind != TWG_CURVE_ARC) return 0.0;
  V ctr = load(c.centre);
  return turn_angle(load(c.start) - ctr, load(c.end) - ctr, load(c.axis));
}

// For a line t is the fraction of its length, for an arc or circle the angle in radians from the
// start point. On a line from (0,0,0) to (10,0,0), t = 0.25 gives (2.5,0,0). t is not limited to
// the curve, so values outside run on along the line or circle. The tangent has unit length and
// points towards growing t.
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
  // r is perpendicular to the unit axis and as long as the radius, so dividing the cross product
  // by the radius makes it a unit vector.
  store((1.0 / c.radius) * cross(a, r), tangent);
  return TWG_OK;
}

// The parameter counts in multiples of dir, which need not be a unit vector. With dir = (2,0,0),
// origin 0, p = (5,3,0) and limits 0 to 2, t = 10/4 = 2.5 is cut to 2 and the foot is (4,0,0).
// tmin must not exceed tmax, as std::clamp requires.
int TWGProjectPointOnLine(const double p[3], const double origin[3], const double dir[3], double tmin,
                          double tmax, double foot[3], double *param) {
  V d = load(dir);
  double dd = dot(d, d);
  // dd is a squared length, hence the squared tolerance.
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

// The result is assembled in a copy and assigned last, so out may be the input curve itself and
// stays unchanged on failure.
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
    // The determinant of the images of the three unit vectors is negative for a reflection. Mirror
    // x on the quarter arc from (1,0,0) to (0,1,0) about z: the ends become (-1,0,0) and (0,1,0)
    // while the axis stays z, which would describe three quarters of a turn. Flipping the axis
    // restores the quarter.
    double det = TWDot(TWCross(s, y), z);
    if (det < 0) r.axis[0] = -r.axis[0], r.axis[1] = -r.axis[1], r.axis[2] = -r.axis[2];
    // Measured again from the moved points, so a scale in the transform reaches the radius as
    // well.
    r.radius = len(load(r.start) - load(r.centre));
  }
  *out = r;
  return TWG_OK;
}

// Writes the indices of the points in order along their common line. The direction runs from the
// first point to the one farthest from it, so points behind the first get negative positions. For
// x = 0, 5, -2 the order is 2, 0, 1. Points at equal positions keep their input order, thanks to
// the stable sort.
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

// The lines are taken as infinite, so the crossing may lie outside both pairs of points; a caller
// who needs it within a segment has to test that.
int TWGIntersectLines(const double a1[3], const double a2[3], const double b1[3], const double b2[3],
                      double out[3]) {
  V p = load(a1), d = load(a2) - p, q = load(b1), e = load(b2) - q;
  if (len(d) <= kLinear || len(e) <= kLinear) return TWG_BAD_INPUT;
  V n = cross(d, e);
  double nn = len(n);
  // |d x e| is |d||e| times the sine of the angle between them, so this tests the sine alone,
  // whatever the lengths of the segments.
  if (nn <= kLinear * len(d) * len(e)) return TWG_PARALLEL;
  V w = q - p;
  // Off the common plane by more than the tolerance: the lines are skew.
  if (std::fabs(dot(w, n)) / nn > kLinear) return TWG_BAD_INPUT;
  // s is the fraction along a1 to a2. For a from (0,0,0) to (2,0,0) and b from (1,-1,0) to
  // (1,1,0), n = (0,0,4), w = (1,-1,0) and s = 8/16 = 0.5, which gives (1,0,0).
  double s = dot(cross(w, e), n) / (nn * nn);
  store(p + s * d, out);
  return TWG_OK;
}

// The frame gets the centroid as origin and the direction from the first point to its farthest as
// x; size is the largest distance from the centroid. The side the normal points to follows from
// the order of the points. plane and size are written on success alone.
int TWGPlaneOfPoints(int n, const double (*points)[3], double tolerance, TWPlaneFrame *plane, double *size) {
  if (n < 3 || !points || !plane || !size) return TWG_DEGENERATE;
  // The widest triangle: the point farthest from the first, then the one farthest from their line.
  const V p0 = load(points[0]);
  int far = 0;
  for (int i = 1; i < n; ++i)
    if (len(load(points[i]) - p0) > len(load(points[far]) - p0)) far = i;
  const V along = load(points[far]) - p0;
  if (len(along) <= kLinear) return TWG_DEGENERATE;
  V normal{0, 0, 0};
  for (int i = 1; i < n; ++i) {
    const V c = cross(along, load(points[i]) - p0);
    // |c| is the point's distance from the line times |along|, so the longest product belongs to
    // the point farthest off the line. The collinearity test below carries the same factor.
    if (len(c) > len(normal)) normal = c;
  }
  // Off the line by no more than the length tolerance: the points are collinear.
  if (len(normal) <= kLinear * len(along)) return TWG_DEGENERATE;
  normal = (1 / len(normal)) * normal;
  V centre{0, 0, 0};
  for (int i = 0; i < n; ++i) centre = centre + load(points[i]);
  centre = (1.0 / n) * centre;
  double largest = 0;
  for (int i = 0; i < n; ++i) {
    const V d = load(points[i]) - centre;
    // Distances are taken from the parallel plane through the centroid, which averages the
    // deviations instead of charging them against the first point.
    if (std::fabs(dot(d, normal)) > tolerance) return TWG_BAD_INPUT;
    largest = std::max(largest, len(d));
  }
  *plane = TWPlaneFrame{};
  store(centre, plane->origin);
  store(normal, plane->normal);
  store((1 / len(along)) * along, plane->xdir);
  *size = largest;
  return TWG_OK;
}

// ---- B-surfaces -------------------------------------------------------------------------------

namespace {

// A weighted point (wx, wy, wz, w). The Cartesian position is the first three divided by the
// fourth, and sums of such points must be completed before that division.
struct H {
  double c[4];
};
H scaled(const H &a, double s) { return {{a.c[0] * s, a.c[1] * s, a.c[2] * s, a.c[3] * s}}; }
void add_to(H *a, const H &b) {
  for (int k = 0; k < 4; ++k) a->c[k] += b.c[k];
}

// The span k (degree <= k < n) with knots[k] <= t < knots[k + 1]; the last span at the end.
int find_span(const std::vector<double> &knots, int degree, int n, double t) {
  if (t >= knots[n]) return n - 1;
  if (t <= knots[degree]) return degree;
  // Searching for the first knot above t steps over repeated knots. For degree 2, knots
  // 0,0,0,1,2,2,2 and t = 1 the search stops at index 4, so the span is 3, covering 1 to 2.
  int k = static_cast<int>(std::upper_bound(knots.begin() + degree, knots.begin() + n + 1, t) - knots.begin()) - 1;
  return std::clamp(k, degree, n - 1);
}

// The degree + 1 basis functions that are non-zero on the span (Cox-de Boor).
void basis(const std::vector<double> &knots, int degree, int span, double t, double *out) {
  std::vector<double> left(degree + 1), right(degree + 1);
  // out needs room for degree + 1 values. The row is raised one degree at a time in place, with
  // saved carrying the share that passes to the next function. For degree 1 on the span 0 to 1 at
  // t = 0.25 this leaves 0.75 and 0.25; the values sum to 1.
  out[0] = 1.0;
  for (int j = 1; j <= degree; ++j) {
    left[j] = t - knots[span + 1 - j];
    right[j] = knots[span + j] - t;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      // The divisor is the difference of two knots that enclose the span, so it is positive as
      // long as the span has length.
      double tmp = out[r] / (right[r + 1] + left[j - r]);
      out[r] = saved + right[r + 1] * tmp;
      saved = left[j - r] * tmp;
    }
    out[j] = saved;
  }
}

// A homogeneous B-spline curve over the knots whose vertex i is vertex(i).
template <class Vertex>
H eval_homogeneous(const std::vector<double> &knots, int degree, int n, double t, Vertex vertex) {
  const int span = find_span(knots, degree, n, t);
  std::vector<double> b(degree + 1);
  basis(knots, degree, span, t, b.data());
  H sum{};
  // Just the vertices span - degree to span contribute, so vertex is called degree + 1 times. That
  // matters in TWGEvalBSurface, where a vertex is itself a curve evaluation.
  for (int r = 0; r <= degree; ++r) add_to(&sum, scaled(vertex(span - degree + r), b[r]));
  return sum;
}

// The net is stored with u running fastest and four numbers per vertex: with nu = 4, vertex (1, 2)
// starts at 4 * (2 * 4 + 1) = 36. The cast makes the index arithmetic size_t, so a large net does
// not overflow an int.
H vertex_at(const TWGBSurface &s, int i, int j) {
  const double *v = &s.vertices[4 * (static_cast<size_t>(j) * s.nu + i)];
  return {{v[0], v[1], v[2], v[3]}};
}

// u and v change places.
void transpose(TWGBSurface *s) {
  std::vector<double> v(s->vertices.size());
  for (int j = 0; j < s->nv; ++j)
    for (int i = 0; i < s->nu; ++i)
      std::copy_n(&s->vertices[4 * (static_cast<size_t>(j) * s->nu + i)], 4, &v[4 * (static_cast<size_t>(i) * s->nv + j)]);
  s->vertices.swap(v);
  std::swap(s->nu, s->nv);
  std::swap(s->uDegree, s->vDegree);
  s->uKnots.swap(s->vKnots);
}

// u runs the other way: u becomes -u. Exact, and its own inverse.
void reverse_u(TWGBSurface *s) {
  for (int j = 0; j < s->nv; ++j) {
    double *row = &s->vertices[4 * static_cast<size_t>(j) * s->nu];
    for (int a = 0, b = s->nu - 1; a < b; ++a, --b) std::swap_ranges(row + 4 * a, row + 4 * a + 4, row + 4 * b);
  }
  std::reverse(s->uKnots.begin(), s->uKnots.end());
  // The knots are reversed and negated together so that they still ascend: 0,0,1,3,3 becomes
  // -3,-3,-1,0,0.
  for (double &k : s->uKnots) k = -k;
}

// The extension at u high. Every cross iso curve gets the straight homogeneous piece
// C(v) + t D(v), t in [0, step], where C is the boundary and D the u derivative there; as a
// Bezier piece of the surface's degree joined at a knot of multiplicity degree it repeats C and
// D, so the join is C1. Its Cartesian length at v is step |S_u| c / (c + step d), c and d the
// weight of C and of D; the step makes the longest of the sampled pieces the length.
int extend_u_high(TWGBSurface *s, double length) {
  const int p = s->uDegree, n = s->nu;
  std::vector<double> &U = s->uKnots;
  const double b = U[n + p];
  if (U[n] != b || n < 2) return TWG_BAD_INPUT;  // not clamped at this side
  // At a clamped end the derivative is degree / (last knot - knot before the end) times the
  // difference of the last two vertices. The divisor is positive because knots_fit has ruled out a
  // knot repeated more than degree + 1 times. This is why TWGCheckBSurface has to run first.
  const double speed = p / (b - U[n - 1]);
  std::vector<H> C(s->nv), D(s->nv);
  for (int j = 0; j < s->nv; ++j) {
    C[j] = vertex_at(*s, n - 1, j);
    D[j] = vertex_at(*s, n - 2, j);
    for (int k = 0; k < 4; ++k) D[j].c[k] = speed * (C[j].c[k] - D[j].c[k]);
  }
  constexpr int kSamplesPerSpan = 32;
  // Stays infinite when no sample sets a limit, for example when the whole boundary has no u
  // derivative; that case is refused below.
  double step = HUGE_VAL;
  const std::vector<double> &Vk = s->vKnots;
  for (int k = s->vDegree; k < s->nv; ++k) {
    if (!(Vk[k + 1] > Vk[k])) continue;
    for (int m = 0; m <= kSamplesPerSpan; ++m) {
      const double v = Vk[k] + (Vk[k + 1] - Vk[k]) * m / kSamplesPerSpan;
      const H c = eval_homogeneous(Vk, s->vDegree, s->nv, v, [&](int j) { return C[j]; });
      const H d = eval_homogeneous(Vk, s->vDegree, s->nv, v, [&](int j) { return D[j]; });
      const V point = (1.0 / c.c[3]) * V{c.c[0], c.c[1], c.c[2]};
      // The quotient rule for xyz / w: the Cartesian derivative is (D.xyz - D.w * point) / C.w.
      const double su = len((1.0 / c.c[3]) * (V{d.c[0], d.c[1], d.c[2]} - d.c[3] * point));
      // Where the surface stands still in u the extension has no length, so this sample cannot set
      // the step.
      if (su <= kLinear) continue;
      const double denom = su * c.c[3] - length * d.c[3];
      // Solves step * su * c / (c + step * d) = length for the step. With c = 1, d = 0, su = 2 and
      // length 3 the step is 1.5. A denominator of zero or less means that no positive step
      // reaches the length here, so the sample sets no limit. Taking the minimum keeps the sampled
      // pieces from exceeding the length.
      if (denom > 0) step = std::min(step, length * c.c[3] / denom);
    }
  }
  if (!std::isfinite(step)) return TWG_DEGENERATE;
  // Weights change linearly along the extension, so a positive weight at the far end, with the
  // positive one at the boundary, keeps the vertices between positive too.
  for (int j = 0; j < s->nv; ++j)
    if (!(C[j].c[3] + step * D[j].c[3] > 0)) return TWG_DEGENERATE;
  std::vector<double> v;
  v.reserve(4 * static_cast<size_t>(n + p) * s->nv);
  for (int j = 0; j < s->nv; ++j) {
    const double *row = &s->vertices[4 * static_cast<size_t>(j) * n];
    v.insert(v.end(), row, row + 4 * n);
    // A straight piece written in degree p has its vertices evenly spaced: for p = 2 and step 1.5
    // they lie at C + 0.75 D and C + 1.5 D. The vertex at k = 0 is the old boundary, which the
    // copied row already holds.
    for (int k = 1; k <= p; ++k) {
      H q = C[j];
      add_to(&q, scaled(D[j], step * k / p));
      v.insert(v.end(), q.c, q.c + 4);
    }
  }
  s->vertices.swap(v);
  s->nu = n + p;
  // One of the p + 1 end knots goes, leaving multiplicity p at the join, and p + 1 new ones close
  // the surface. With p = 2 and step 0.5, knots 0,0,0,1,1,1 become 0,0,0,1,1,1.5,1.5,1.5: eight
  // knots for the five vertices now in a row.
  U.pop_back();
  U.insert(U.end(), p + 1, b + step);
  return TWG_OK;
}

bool knots_fit(const std::vector<double> &knots, int degree, int n) {
  // The count is settled before the loops index the knots: degree 3 with 4 vertices needs 8. The
  // negated comparisons below also refuse NaN knots.
  if (degree < 1 || n < degree + 1 || knots.size() != static_cast<size_t>(n + degree + 1)) return false;
  for (size_t i = 1; i < knots.size(); ++i)
    if (!(knots[i] >= knots[i - 1])) return false;
  // No knot above full multiplicity, so every vertex has a basis function.
  for (int i = 0; i < n; ++i)
    if (!(knots[i + degree + 1] > knots[i])) return false;
  return true;
}

}  // namespace

// The direction is a unit vector, so the parameter is a length running from 0 to the distance of a
// and b, unlike the 0 to 1 of a TWGCurve line.
int TWGMakeLineRecord(const double a[3], const double b[3], TWGLineRecord *out) {
  if (!out) return TWG_BAD_INPUT;
  V d = load(b) - load(a);
  double l = len(d);
  if (l <= kLinear) return TWG_DEGENERATE;
  std::memcpy(out->point, a, sizeof out->point);
  store((1.0 / l) * d, out->direction);
  out->t0 = 0;
  out->t1 = l;
  return TWG_OK;
}

void TWGLineRecordEnds(const TWGLineRecord &line, double start[3], double end[3]) {
  V p = load(line.point), d = load(line.direction);
  store(p + line.t0 * d, start);
  store(p + line.t1 * d, end);
}

namespace {

// Coordinates of a point in the plane's 2-D system (the normal component dropped).
struct Plane2D {
  // Valid after make has returned true: x, y and n are then perpendicular unit vectors with y = n
  // x x, while origin is taken over as it stands.
  V origin, x, y, n;
  bool make(const TWPlaneFrame &plane) {
    n = load(plane.normal);
    x = load(plane.xdir);
    double ln = len(n);
    if (ln <= kLinear) return false;
    n = (1.0 / ln) * n;
    x = x - dot(x, n) * n;  // a reference direction slightly off the plane is taken within it
    double lx = len(x);
    if (lx <= kLinear) return false;
    x = (1.0 / lx) * x;
    y = cross(n, x);
    origin = load(plane.origin);
    return true;
  }
  void at(V p, double out[2]) const {
    V d = p - origin;
    out[0] = dot(d, x);
    out[1] = dot(d, y);
  }
};

}  // namespace

// The holder is emptied first, so it stays empty after a later failure. On success it owns a new
// record. A line along the normal is an error here, whereas TWGProject3DCurveTo2D reports it as
// degenerate.
int TWGProjectCurveTo2D(const TWGCurve &curve, const TWPlaneFrame &plane, double tolerance, TWG2DCurveHolder *out) {
  if (!out) return TWG_BAD_INPUT;
  out->curve = nullptr;
  out->type = 0;
  Plane2D f;
  if (!f.make(plane)) return TWG_BAD_INPUT;
  if (curve.kind == TWG_CURVE_LINE) {
    double s[2], e[2];
    f.at(load(curve.start), s);
    f.at(load(curve.end), e);
    double dx = e[0] - s[0], dy = e[1] - s[1], l = std::hypot(dx, dy);
    // A line along the normal has no extent in the plane.
    if (l <= kLinear) return TWG_BAD_INPUT;
    auto *line = new TWG2DLine{{s[0], s[1]}, {dx / l, dy / l}, 0.0, l};
    out->curve = line;
    out->type = TWG_2D_LINE;
    return TWG_OK;
  }
  if (curve.kind != TWG_CURVE_ARC && curve.kind != TWG_CURVE_CIRCLE) return TWG_BAD_INPUT;
  // The cosine between the arc's axis and the plane's normal: 1 when they agree, -1 when they
  // oppose, and both count as parallel. A tolerance of 1e-6 on its distance from 1 admits a tilt
  // of about 0.0014 radians.
  double along = dot(load(curve.axis), f.n);
  // Only an arc in a parallel plane keeps its shape: anything else would become an ellipse.
  if (1.0 - std::fabs(along) > tolerance) return TWG_BAD_INPUT;
  double c[2], s[2];
  f.at(load(curve.centre), c);
  f.at(load(curve.start), s);
  double ux = s[0] - c[0], uy = s[1] - c[1], r = std::hypot(ux, uy);
  if (r <= kLinear) return TWG_BAD_INPUT;
  // The x axis points from the centre to the start, so parameter 0 is the start and the sweep is
  // the end. An arc whose axis opposes the normal looks clockwise in the plane, which sense -1
  // records.
  auto *arc = new TWG2DArc{{c[0], c[1]}, {ux / r, uy / r}, r, along > 0 ? 1.0 : -1.0, 0.0, TWGArcSweep(curve)};
  out->curve = arc;
  out->type = TWG_2D_ARC;
  return TWG_OK;
}

int TWG2DCurveEnds(const TWG2DCurveHolder &curve, double start[2], double end[2]) {
  if (!curve.curve) return TWG_BAD_INPUT;
  if (curve.type == TWG_2D_LINE) {
    const auto *l = static_cast<const TWG2DLine *>(curve.curve);
    for (int i = 0; i < 2; ++i) {
      start[i] = l->point[i] + l->t0 * l->direction[i];
      end[i] = l->point[i] + l->t1 * l->direction[i];
    }
    return TWG_OK;
  }
  if (curve.type != TWG_2D_ARC) {
    double t0 = 0, t1 = 0;
    if (int e = TWG2DCurveRange(curve, &t0, &t1)) return e;
    (void)TWG2DCurveEval(curve, t0, start);  // the range has checked the record
    (void)TWG2DCurveEval(curve, t1, end);
    return TWG_OK;
  }
  const auto *a = static_cast<const TWG2DArc *>(curve.curve);
  // For an x axis of (1,0) this is (0,1) with sense 1 and (0,-1) with sense -1, so growing t runs
  // anticlockwise or clockwise.
  const double yx = -a->sense * a->xaxis[1], yy = a->sense * a->xaxis[0];  // the x axis turned by the sense
  auto at = [&](double t, double out[2]) {
    out[0] = a->centre[0] + a->radius * (std::cos(t) * a->xaxis[0] + std::sin(t) * yx);
    out[1] = a->centre[1] + a->radius * (std::cos(t) * a->xaxis[1] + std::sin(t) * yy);
  };
  at(a->t0, start);
  at(a->t1, end);
  return TWG_OK;
}

static void release_further_2d(TWG2DCurveHolder *curve);

// The record is held through an untyped pointer, so the tag must name its true type for the right
// delete to run. Clearing the holder afterwards makes a second release do nothing.
void TWGRelease2DCurve(TWG2DCurveHolder *curve) {
  if (!curve || !curve->curve) return;
  if (curve->type == TWG_2D_LINE)
    delete static_cast<TWG2DLine *>(curve->curve);
  else if (curve->type == TWG_2D_ARC)
    delete static_cast<TWG2DArc *>(curve->curve);
  else
    release_further_2d(curve);
  curve->curve = nullptr;
  curve->type = 0;
}

int TWGCheckBSurface(const TWGBSurface &s) {
  if (s.type != TWG_SURFACE_BSPLINE || !knots_fit(s.uKnots, s.uDegree, s.nu) || !knots_fit(s.vKnots, s.vDegree, s.nv) ||
      s.vertices.size() != 4 * static_cast<size_t>(s.nu) * s.nv)
    return TWG_BAD_INPUT;
  // Each fourth number is a weight. It must be positive, since evaluation divides by a blend of
  // them, and a surface marked non-rational must carry exactly 1.
  for (size_t i = 3; i < s.vertices.size(); i += 4)
    if (!(s.vertices[i] > 0) || (!s.rational && s.vertices[i] != 1.0)) return TWG_BAD_INPUT;
  return TWG_OK;
}

int TWGEvalBSurface(const TWGBSurface &s, double u, double v, double point[3]) {
  if (int e = TWGCheckBSurface(s)) return e;
  if (u < s.uKnots[s.uDegree] || u > s.uKnots[s.nu] || v < s.vKnots[s.vDegree] || v > s.vKnots[s.nv])
    return TWG_BAD_INPUT;
  // The inner evaluation turns each needed row into one homogeneous vertex of a curve in v.
  // Dividing by the weight there already would give a wrong point on a rational surface.
  // Parameters outside the knot domain are refused above, not clamped as for curves.
  const H h = eval_homogeneous(s.vKnots, s.vDegree, s.nv, v, [&](int j) {
    return eval_homogeneous(s.uKnots, s.uDegree, s.nu, u, [&](int i) { return vertex_at(s, i, j); });
  });
  store((1.0 / h.c[3]) * V{h.c[0], h.c[1], h.c[2]}, point);
  return TWG_OK;
}

int TWGExtendBSurfaceSide(TWGBSurface *s, int side, double length) {
  if (!s || side < TWG_SIDE_U_LOW || side > TWG_SIDE_V_HIGH || !(length > 0) || !std::isfinite(length))
    return TWG_BAD_INPUT;
  if (int e = TWGCheckBSurface(*s)) return e;
  // Every side is extended as u high of a turned copy, which is then turned back.
  TWGBSurface w = *s;
  const bool across = side == TWG_SIDE_V_LOW || side == TWG_SIDE_V_HIGH;
  const bool low = side == TWG_SIDE_U_LOW || side == TWG_SIDE_V_LOW;
  // For v low the transpose brings v into the place of u and the reversal turns its low end into
  // the high one. Undoing must go in the opposite order, since the reversal acts on the transposed
  // u. The old parameters survive: a low side of the domain 0 to 1 ends up as -step to 1.
  if (across) transpose(&w);
  if (low) reverse_u(&w);
  if (int e = extend_u_high(&w, length)) return e;
  if (low) reverse_u(&w);
  if (across) transpose(&w);
  *s = std::move(w);
  return TWG_OK;
}

// ---- conics, B-curves and the 2-D holders they project into ----


namespace {

// order is degree + 1. An empty weight list is valid and means weight 1 throughout.
bool bcurve_fits(int order, size_t n, const std::vector<double> &weights, const std::vector<double> &knots) {
  if (order < 2 || n == 0 || !knots_fit(knots, order - 1, static_cast<int>(n))) return false;
  if (!weights.empty() && weights.size() != n) return false;
  for (double w : weights)
    if (!(w > 0)) return false;
  return true;
}

// Position of a B-curve of dim-dimensional points at t, clamped to its knot range.
void eval_bcurve(int order, int dim, const std::vector<double> &points, const std::vector<double> &weights,
                 const std::vector<double> &knots, double t, double *out) {
  const int degree = order - 1, n = static_cast<int>(points.size()) / dim;
  t = std::clamp(t, knots[degree], knots[n]);
  const H h = eval_homogeneous(knots, degree, n, t, [&](int i) {
    const double w = weights.empty() ? 1.0 : weights[i];
    H v{};
    // Curve points are stored unweighted, unlike surface vertices, so the weight is multiplied in
    // here. The fourth slot holds the weight, which limits dim to 3; in 2-D the third slot stays
    // zero.
    for (int k = 0; k < dim; ++k) v.c[k] = points[dim * i + k] * w;
    v.c[3] = w;
    return v;
  });
  for (int k = 0; k < dim; ++k) out[k] = h.c[k] / h.c[3];
}

bool unit_perpendicular(V axis, V xaxis) {
  return std::fabs(len(axis) - 1.0) <= 1e-6 && std::fabs(len(xaxis) - 1.0) <= 1e-6 &&
         std::fabs(dot(axis, xaxis)) <= 1e-6;
}

template <class T>
void *copy_of(const void *p) {
  // The record must really be a T; the copy constructor then gives the copy its own arrays.
  return new T(*static_cast<const T *>(p));
}

}  // namespace

// Deletes the record alone; TWGRelease2DCurve clears the holder afterwards.
static void release_further_2d(TWG2DCurveHolder *curve) {
  if (curve->type == TWG_2D_CONIC_ARC || curve->type == TWG_2D_CLOSED_CONIC)
    delete static_cast<TWG2DConic *>(curve->curve);
  else if (curve->type == TWG_2D_POLYLINE)
    delete static_cast<TWG2DPolyline *>(curve->curve);
  else if (curve->type == TWG_2D_BCURVE)
    delete static_cast<TWG2DBCurve *>(curve->curve);
}

void TWGRelease3DCurve(TWG3DCurveHolder *curve) {
  if (!curve || !curve->curve) return;
  if (curve->kind == TWG_CURVE_BCURVE)
    delete static_cast<TWGBCurve *>(curve->curve);
  else if (curve->kind == TWG_CURVE_CLOSED_CONIC || curve->kind == TWG_CURVE_CONIC_ARC)
    delete static_cast<TWGConic *>(curve->curve);
  else
    delete static_cast<TWGCurve *>(curve->curve);
  curve->curve = nullptr;
  curve->kind = TWG_CURVE_NONE;
}

// xaxis carries the full radius and the perpendicular direction radius * ratio, so a radius of 10
// with ratio 0.5 reaches 10 along xaxis and 5 across it. The ratio stops at 1, which keeps xaxis
// the longer direction. Axes must arrive as unit vectors; they are checked but not normalised.
int TWGMakeClosedConic(const double centre[3], const double axis[3], const double xaxis[3], double radius,
                       double ratio, TWGConic *out) {
  if (!out || !(radius > kLinear) || !(ratio > 0.0 && ratio <= 1.0) || !unit_perpendicular(load(axis), load(xaxis)))
    return TWG_BAD_INPUT;
  TWGConic c{};
  std::memcpy(c.centre, centre, sizeof c.centre);
  std::memcpy(c.axis, axis, sizeof c.axis);
  std::memcpy(c.xaxis, xaxis, sizeof c.xaxis);
  c.radius = radius;
  c.ratio = ratio;
  c.t0 = 0.0;
  c.t1 = kTwoPi;
  *out = c;
  return TWG_OK;
}

int TWGMakeConicArc(const double centre[3], const double axis[3], const double xaxis[3], double radius, double ratio,
                    const double start[3], const double end[3], TWGConic *out) {
  TWGConic c{};
  if (int e = TWGMakeClosedConic(centre, axis, xaxis, radius, ratio, &c)) return e;
  const V x = load(xaxis), y = cross(load(axis), x), o = load(centre);
  auto angle = [&](const double p[3], double *t) {
    const V d = load(p) - o;
    // Dividing by the half axes maps the conic onto the unit circle, so the angle found is the
    // curve parameter and not the direction seen from the centre. With radius 10 and ratio 0.5 the
    // point (7.071, 3.536) has parameter pi/4, though it is seen at about 26.6 degrees.
    const double a = dot(d, x) / radius, b = dot(d, y) / (radius * ratio);
    // A point off the conic would give an arc that does not end where asked.
    if (std::fabs(std::hypot(a, b) - 1.0) * radius > 1e-6 || std::fabs(dot(d, load(axis))) > 1e-6) return false;
    *t = std::atan2(b, a);
    if (*t < 0) *t += kTwoPi;
    return true;
  };
  if (!angle(start, &c.t0) || !angle(end, &c.t1)) return TWG_NOT_ON_CURVE;
  // Keeps t1 above t0, so t1 may pass 2 pi: from 3 pi/2 to pi/2 is stored as 3 pi/2 to 5 pi/2.
  // Equal ends become a full turn.
  if (c.t1 <= c.t0 + 1e-12) c.t1 += kTwoPi;
  *out = c;
  return TWG_OK;
}

void TWGEvalConic(const TWGConic &c, double t, double point[3]) {
  const V x = load(c.xaxis), y = cross(load(c.axis), x);
  store(load(c.centre) + (c.radius * std::cos(t)) * x + (c.radius * c.ratio * std::sin(t)) * y, point);
}

int TWGCheckBCurve(const TWGBCurve &c) {
  if (c.points.size() % 3 || !bcurve_fits(c.order, c.points.size() / 3, c.weights, c.knots)) return TWG_BAD_INPUT;
  return TWG_OK;
}

int TWGEvalBCurve(const TWGBCurve &c, double t, double point[3]) {
  if (int e = TWGCheckBCurve(c)) return e;
  eval_bcurve(c.order, 3, c.points, c.weights, c.knots, t, point);
  return TWG_OK;
}

// Also the check the other holder functions rely on: a null record, an unlisted kind or a
// malformed B-curve stops here. Arc and circle kinds have no range in this switch, so
// TWG3DCurveEnds and TWG3DCurveEval refuse them as well.
int TWG3DCurveRange(const TWG3DCurveHolder &c, double *t0, double *t1) {
  if (!c.curve || !t0 || !t1) return TWG_BAD_INPUT;
  switch (c.kind) {
    case TWG_CURVE_LINE:
      *t0 = 0.0;
      *t1 = 1.0;
      return TWG_OK;
    case TWG_CURVE_CLOSED_CONIC:
    case TWG_CURVE_CONIC_ARC: {
      const auto *k = static_cast<const TWGConic *>(c.curve);
      *t0 = k->t0;
      *t1 = k->t1;
      return TWG_OK;
    }
    case TWG_CURVE_BCURVE: {
      const auto *b = static_cast<const TWGBCurve *>(c.curve);
      if (TWGCheckBCurve(*b)) return TWG_BAD_INPUT;
      *t0 = b->knots[b->order - 1];
      *t1 = b->knots[b->count()];
      return TWG_OK;
    }
    default:
      return TWG_BAD_INPUT;
  }
}

int TWG3DCurveEnds(const TWG3DCurveHolder &c, double start[3], double end[3]) {
  double t0 = 0, t1 = 0;
  if (int e = TWG3DCurveRange(c, &t0, &t1)) return e;
  if (c.kind == TWG_CURVE_LINE) return TWGCurveEndPoints(*static_cast<const TWGCurve *>(c.curve), start, end);
  if (c.kind == TWG_CURVE_BCURVE) {
    (void)TWGEvalBCurve(*static_cast<const TWGBCurve *>(c.curve), t0, start);  // checked by the range
    (void)TWGEvalBCurve(*static_cast<const TWGBCurve *>(c.curve), t1, end);
    return TWG_OK;
  }
  TWGEvalConic(*static_cast<const TWGConic *>(c.curve), t0, start);
  TWGEvalConic(*static_cast<const TWGConic *>(c.curve), t1, end);
  return TWG_OK;
}

int TWG3DCurveEval(const TWG3DCurveHolder &c, double t, double point[3], double tangent[3]) {
  double t0 = 0, t1 = 0;
  if (!point || !tangent) return TWG_BAD_INPUT;
  if (int e = TWG3DCurveRange(c, &t0, &t1)) return e;
  V d{};
  if (c.kind == TWG_CURVE_LINE) {
    return TWGEvalCurve(*static_cast<const TWGCurve *>(c.curve), t, point, tangent);
  } else if (c.kind == TWG_CURVE_BCURVE) {
    const auto &b = *static_cast<const TWGBCurve *>(c.curve);
    // The tangent of a B-curve is a difference quotient over a millionth of the range to either
    // side. At an end the step is cut to the range, leaving a one-sided difference, so there is
    // still a direction.
    const double h = 1e-6 * (t1 - t0), lo = std::max(t0, t - h), hi = std::min(t1, t + h);
    double p0[3], p1[3];
    (void)TWGEvalBCurve(b, t, point);  // checked by the range
    (void)TWGEvalBCurve(b, lo, p0);
    (void)TWGEvalBCurve(b, hi, p1);
    d = load(p1) - load(p0);
  } else {
    const auto &k = *static_cast<const TWGConic *>(c.curve);
    TWGEvalConic(k, t, point);
    const V x = load(k.xaxis), y = cross(load(k.axis), x);
    d = (-k.radius * std::sin(t)) * x + (k.radius * k.ratio * std::cos(t)) * y;
  }
  // d is not normalised, and for a B-curve it is a tiny chord: about 2e-6 on a curve of length 1
  // traced at even speed. The plain length tolerance could reject short curves, hence its square.
  if (len(d) <= kLinear * kLinear) return TWG_DEGENERATE;
  store((1.0 / len(d)) * d, tangent);
  return TWG_OK;
}

int TWG2DCurveRange(const TWG2DCurveHolder &c, double *t0, double *t1) {
  if (!c.curve || !t0 || !t1) return TWG_BAD_INPUT;
  switch (c.type) {
    case TWG_2D_LINE: {
      const auto *l = static_cast<const TWG2DLine *>(c.curve);
      *t0 = l->t0;
      *t1 = l->t1;
      return TWG_OK;
    }
    case TWG_2D_ARC: {
      const auto *a = static_cast<const TWG2DArc *>(c.curve);
      *t0 = a->t0;
      *t1 = a->t1;
      return TWG_OK;
    }
    case TWG_2D_CONIC_ARC:
    case TWG_2D_CLOSED_CONIC: {
      const auto *k = static_cast<const TWG2DConic *>(c.curve);
      *t0 = k->t0;
      *t1 = k->t1;
      return TWG_OK;
    }
    case TWG_2D_POLYLINE: {
      const auto *p = static_cast<const TWG2DPolyline *>(c.curve);
      // A polyline is parametrised by vertex number, so 5 points give the range 0 to 4; fewer than
      // two points have no segment.
      if (p->points.size() < 4 || p->points.size() % 2) return TWG_BAD_INPUT;
      *t0 = 0.0;
      *t1 = static_cast<double>(p->points.size() / 2 - 1);
      return TWG_OK;
    }
    case TWG_2D_BCURVE: {
      const auto *b = static_cast<const TWG2DBCurve *>(c.curve);
      if (b->points.size() % 2 || !bcurve_fits(b->order, b->points.size() / 2, b->weights, b->knots)) return TWG_BAD_INPUT;
      *t0 = b->t0;
      *t1 = b->t1;
      return TWG_OK;
    }
    default:
      return TWG_BAD_INPUT;
  }
}

// Lines, arcs and conics run on outside their limits, a polyline is held to its ends, and a
// B-curve is held to its knot range and not to its t0 and t1.
int TWG2DCurveEval(const TWG2DCurveHolder &c, double t, double point[2]) {
  double r0 = 0, r1 = 0;
  if (!point) return TWG_BAD_INPUT;
  if (int e = TWG2DCurveRange(c, &r0, &r1)) return e;
  switch (c.type) {
    case TWG_2D_LINE: {
      const auto *l = static_cast<const TWG2DLine *>(c.curve);
      for (int i = 0; i < 2; ++i) point[i] = l->point[i] + t * l->direction[i];
      return TWG_OK;
    }
    case TWG_2D_ARC: {
      const auto *a = static_cast<const TWG2DArc *>(c.curve);
      const double yx = -a->sense * a->xaxis[1], yy = a->sense * a->xaxis[0];
      point[0] = a->centre[0] + a->radius * (std::cos(t) * a->xaxis[0] + std::sin(t) * yx);
      point[1] = a->centre[1] + a->radius * (std::cos(t) * a->xaxis[1] + std::sin(t) * yy);
      return TWG_OK;
    }
    case TWG_2D_CONIC_ARC:
    case TWG_2D_CLOSED_CONIC: {
      const auto *k = static_cast<const TWG2DConic *>(c.curve);
      // u and v are the projected half axes. They need not be perpendicular or of any set length
      // after an oblique view, yet the same parameter still gives the projected point.
      for (int i = 0; i < 2; ++i) point[i] = k->centre[i] + std::cos(t) * k->u[i] + std::sin(t) * k->v[i];
      return TWG_OK;
    }
    case TWG_2D_POLYLINE: {
      const auto &p = static_cast<const TWG2DPolyline *>(c.curve)->points;
      t = std::clamp(t, r0, r1);
      // The last segment also takes the end parameter: with 3 points and t = 2 the index is held
      // at 1 and f becomes 1, which gives the third point without reading past the array.
      const size_t i = std::min(static_cast<size_t>(t), p.size() / 2 - 2);
      const double f = t - static_cast<double>(i);
      for (int k = 0; k < 2; ++k) point[k] = (1 - f) * p[2 * i + k] + f * p[2 * i + 2 + k];
      return TWG_OK;
    }
    // B-curves alone are left here, since the range call has refused unknown types.
    default: {
      const auto *b = static_cast<const TWG2DBCurve *>(c.curve);
      eval_bcurve(b->order, 2, b->points, b->weights, b->knots, t, point);
      return TWG_OK;
    }
  }
}

// The copy belongs to the caller. out should hold no record on entry, because its pointer is
// overwritten without being released.
int TWGCopy2DCurve(const TWG2DCurveHolder &in, TWG2DCurveHolder *out) {
  if (!out || !in.curve) return TWG_BAD_INPUT;
  void *copy = nullptr;
  switch (in.type) {
    case TWG_2D_LINE: copy = copy_of<TWG2DLine>(in.curve); break;
    case TWG_2D_ARC: copy = copy_of<TWG2DArc>(in.curve); break;
    case TWG_2D_CONIC_ARC:
    case TWG_2D_CLOSED_CONIC: copy = copy_of<TWG2DConic>(in.curve); break;
    case TWG_2D_POLYLINE: copy = copy_of<TWG2DPolyline>(in.curve); break;
    case TWG_2D_BCURVE: copy = copy_of<TWG2DBCurve>(in.curve); break;
    default: return TWG_BAD_INPUT;
  }
  out->curve = copy;
  out->type = in.type;
  return TWG_OK;
}

int TWGCut2DCurve(const TWG2DCurveHolder &in, double t0, double t1, TWG2DCurveHolder *out) {
  double r0 = 0, r1 = 0;
  if (!out) return TWG_BAD_INPUT;
  if (int e = TWG2DCurveRange(in, &r0, &r1)) return e;
  const double slack = 1e-9 * std::max(1.0, std::fabs(r1 - r0));
  // A closed conic has no fixed start, so a piece may cross the seam, say 3 pi/2 to 5 pi/2,
  // provided it is no longer than one turn. Other types must stay within their range, give or take
  // the slack.
  const bool closed = in.type == TWG_2D_CLOSED_CONIC;
  if (!(t1 > t0) || (!closed && (t0 < r0 - slack || t1 > r1 + slack)) || (closed && t1 - t0 > r1 - r0 + slack))
    return TWG_BAD_INPUT;
  TWG2DCurveHolder cut{};
  if (int e = TWGCopy2DCurve(in, &cut)) return e;
  switch (in.type) {
    case TWG_2D_LINE: {
      auto *l = static_cast<TWG2DLine *>(cut.curve);
      // The geometry stays and the limits move, so a parameter of the piece names the same point
      // as on the input. This also holds for arcs, conics and B-curves, but not for polylines.
      l->t0 = t0;
      l->t1 = t1;
      break;
    }
    case TWG_2D_ARC: {
      auto *a = static_cast<TWG2DArc *>(cut.curve);
      a->t0 = t0;
      a->t1 = t1;
      break;
    }
    case TWG_2D_CONIC_ARC:
    case TWG_2D_CLOSED_CONIC: {
      auto *k = static_cast<TWG2DConic *>(cut.curve);
      k->t0 = t0;
      k->t1 = t1;
      // Even a full turn becomes an arc, so that its chosen start and end are kept.
      cut.type = TWG_2D_CONIC_ARC;
      break;
    }
    case TWG_2D_POLYLINE: {
      auto *p = static_cast<TWG2DPolyline *>(cut.curve);
      std::vector<double> pts;
      double q[2];
      (void)TWG2DCurveEval(in, t0, q);  // the range was checked above
      pts.insert(pts.end(), q, q + 2);
      // Takes the vertices strictly between the cuts; the cut points themselves are added before
      // and after. Cutting at 0.5 and 2.5 keeps vertices 1 and 2, making four points. The piece is
      // numbered afresh, from 0 to 3.
      for (double i = std::floor(t0) + 1; i < t1; i += 1.0) pts.insert(pts.end(), {p->points[2 * size_t(i)], p->points[2 * size_t(i) + 1]});
      (void)TWG2DCurveEval(in, t1, q);
      pts.insert(pts.end(), q, q + 2);
      p->points = std::move(pts);
      break;
    }
    default: {
      auto *b = static_cast<TWG2DBCurve *>(cut.curve);
      b->t0 = t0;
      b->t1 = t1;
      break;
    }
  }
  *out = cut;
  return TWG_OK;
}

// Answers the parameter of the nearest point found within the range, however far away p lies, so
// success does not mean that p is on the curve. A line is solved directly, its direction being
// taken as a unit vector.
int TWG2DCurveParameter(const TWG2DCurveHolder &c, const double p[2], double *t) {
  double r0 = 0, r1 = 0;
  if (!p || !t) return TWG_BAD_INPUT;
  if (int e = TWG2DCurveRange(c, &r0, &r1)) return e;
  auto dist = [&](double s) {
    double q[2];
    (void)TWG2DCurveEval(c, s, q);
    return std::hypot(q[0] - p[0], q[1] - p[1]);
  };
  if (c.type == TWG_2D_LINE) {
    const auto *l = static_cast<const TWG2DLine *>(c.curve);
    *t = std::clamp((p[0] - l->point[0]) * l->direction[0] + (p[1] - l->point[1]) * l->direction[1], r0, r1);
    return TWG_OK;
  }
  // Coarse samples find the nearest stretch, a golden-section search refines it.
  const int n = 512;
  double best = r0, bestD = dist(r0);
  for (int i = 1; i <= n; ++i) {
    const double s = r0 + (r1 - r0) * i / n, d = dist(s);
    if (d < bestD) bestD = d, best = s;
  }
  // The bracket reaches one sample to each side of the best one, cut to the range. The refinement
  // presumes a single minimum inside it.
  double a = std::max(r0, best - (r1 - r0) / n), b = std::min(r1, best + (r1 - r0) / n);
  const double g = 0.6180339887498949;
  for (int i = 0; i < 80; ++i) {
    // Each round keeps about 0.618 of the bracket, so after 80 rounds it has shrunk past double
    // precision. The count is fixed, so the search ends whatever the curve.
    const double x1 = b - g * (b - a), x2 = a + g * (b - a);
    if (dist(x1) < dist(x2)) b = x2; else a = x1;
  }
  *t = 0.5 * (a + b);
  return TWG_OK;
}

// A curve that collapses in this view is no error: the answer is TWG_OK with *degenerate set to 1
// and an empty holder. Callers must look at the flag before they use the curve.
int TWGProject3DCurveTo2D(const TWG3DCurveHolder &curve, const TWPlaneFrame &plane, TWG2DCurveHolder *out,
                          int *degenerate) {
  if (!out || !degenerate || !curve.curve) return TWG_BAD_INPUT;
  out->curve = nullptr;
  out->type = 0;
  *degenerate = 0;
  Plane2D f;
  if (!f.make(plane)) return TWG_BAD_INPUT;
  // For directions, which must not have the plane's origin subtracted as Plane2D::at does for
  // points.
  auto vec = [&](V d, double o[2]) {
    o[0] = dot(d, f.x);
    o[1] = dot(d, f.y);
  };
  switch (curve.kind) {
    case TWG_CURVE_LINE: {
      const auto *c = static_cast<const TWGCurve *>(curve.curve);
      double s[2], e[2];
      f.at(load(c->start), s);
      f.at(load(c->end), e);
      const double dx = e[0] - s[0], dy = e[1] - s[1], l = std::hypot(dx, dy);
      if (l <= kLinear) {
        *degenerate = 1;
        return TWG_OK;
      }
      out->curve = new TWG2DLine{{s[0], s[1]}, {dx / l, dy / l}, 0.0, l};
      out->type = TWG_2D_LINE;
      return TWG_OK;
    }
    case TWG_CURVE_CLOSED_CONIC:
    case TWG_CURVE_CONIC_ARC: {
      const auto *c = static_cast<const TWGConic *>(curve.curve);
      const V x = load(c->xaxis), y = cross(load(c->axis), x);
      auto *k = new TWG2DConic{};
      f.at(load(c->centre), k->centre);
      vec(c->radius * x, k->u);
      vec((c->radius * c->ratio) * y, k->v);
      k->t0 = c->t0;
      k->t1 = c->t1;
      // Seen edge-on the conic has no area; its outline is drawn by the faces beside it.
      if (std::fabs(k->u[0] * k->v[1] - k->u[1] * k->v[0]) <= kLinear * std::max(1.0, c->radius * c->radius)) {
        delete k;
        *degenerate = 1;
        return TWG_OK;
      }
      out->curve = k;
      out->type = curve.kind == TWG_CURVE_CLOSED_CONIC ? TWG_2D_CLOSED_CONIC : TWG_2D_CONIC_ARC;
      return TWG_OK;
    }
    case TWG_CURVE_BCURVE: {
      const auto *c = static_cast<const TWGBCurve *>(curve.curve);
      if (TWGCheckBCurve(*c)) return TWG_BAD_INPUT;
      // A parallel projection is affine, so the control points carry the curve over.
      auto *b = new TWG2DBCurve{};
      b->order = c->order;
      b->weights = c->weights;
      b->knots = c->knots;
      b->t0 = c->knots[c->order - 1];
      b->t1 = c->knots[c->count()];
      double extent = 0;
      b->points.resize(2 * c->count());
      for (int i = 0; i < c->count(); ++i) {
        f.at(load(&c->points[3 * i]), &b->points[2 * i]);
        // The curve lies within the hull of its control points, so if they all fall on the first
        // one the projection is a single point, as for a straight curve along the normal.
        extent = std::max(extent, std::hypot(b->points[2 * i] - b->points[0], b->points[2 * i + 1] - b->points[1]));
      }
      if (extent <= kLinear) {
        delete b;
        *degenerate = 1;
        return TWG_OK;
      }
      out->curve = b;
      out->type = TWG_2D_BCURVE;
      return TWG_OK;
    }
    default:
      return TWG_BAD_INPUT;
  }
}
