/*
 * Measures chains of 3-D curves by sampling them, and finds where a ray meets a single curve.
 * Point reads one position from a curve holder; Samples gathers those of a whole string, from
 * which NewellNormal takes a normal and TWGFinishCurveString decides between straight, planar and
 * neither. TWGCurveStringCentre and TWGIntersectRayWithCurve walk the parameter range themselves
 * with the same number of steps. The curves must stand in running order before
 * TWGFinishCurveString is called, because closure is judged from the first curve's start and the
 * last curve's end.
 */
#include "geomlib/geomlib_strings.h"

#include <algorithm>
#include <cmath>

#include "math/tolerances.h"

namespace {

// Samples per curve for the string's measures: enough that a sampled circle's centroid and
// normal are exact by symmetry and a crossing is bracketed before it is refined.
constexpr int kSamples = 256;
// Once lo and hi are neighbouring doubles their difference can stay above zero, so this count is
// what ends the bisection.
constexpr int kRefineSteps = 100;

struct V {
  double x, y, z;
};
V Sub(const V &a, const V &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V Add(const V &a, const V &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V Mul(double s, const V &a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(const V &a, const V &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V Cross(const V &a, const V &b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Len(const V &a) { return std::sqrt(Dot(a, a)); }
V From(const double p[3]) { return {p[0], p[1], p[2]}; }
void To(const V &v, double out[3]) { out[0] = v.x, out[1] = v.y, out[2] = v.z; }

int Point(const TWG3DCurveHolder &c, double t, V *p) {
  double xyz[3], tangent[3];
  int err = TWG3DCurveEval(c, t, xyz, tangent);
  if (err == TWG_DEGENERATE) err = TWG_OK;  // the point is good where only the tangent vanishes
  if (err) return err;
  *p = From(xyz);
  return TWG_OK;
}

// The samples of the whole string in running order.
int Samples(const TWGCurveString &s, std::vector<V> *out) {
  out->clear();
  for (const TWG3DCurveHolder &c : s.curves) {
    double t0 = 0, t1 = 0;
    if (int err = TWG3DCurveRange(c, &t0, &t1)) return err;
    // Both ends are sampled, so a joint between two curves appears twice; the zero-length edge
    // adds nothing to the Newell sum, as p x p is zero.
    for (int i = 0; i <= kSamples; ++i) {
      V p;
      if (int err = Point(c, t0 + (t1 - t0) * i / kSamples, &p)) return err;
      out->push_back(p);
    }
  }
  return out->empty() ? TWG_BAD_INPUT : TWG_OK;
}

// Newell's normal of the sampled polygon (closed back to its first point).
V NewellNormal(const std::vector<V> &p) {
  V n{0, 0, 0};
  // The modulo closes the polygon, which makes the sum independent of where the coordinate origin
  // lies. Its length is twice the enclosed area: 2 for a unit square.
  for (size_t i = 0; i < p.size(); ++i) n = Add(n, Cross(p[i], p[(i + 1) % p.size()]));
  return n;
}

}  // namespace

void TWGReleaseCurveString(TWGCurveString *s) {
  if (!s) return;
  for (TWG3DCurveHolder &c : s->curves) TWGRelease3DCurve(&c);
  s->curves.clear();
  s->closed = 0;
  s->planarity = TWG_STRING_NOT_PLANAR;
}

// The control points and weights swap ends, and the knots are mirrored within their range.
int TWGReverseBCurve(TWGBCurve *c) {
  if (!c || TWGCheckBCurve(*c) != TWG_OK) return TWG_BAD_INPUT;
  const int n = c->count();
  for (int i = 0; i < n / 2; ++i)
    for (int k = 0; k < 3; ++k) std::swap(c->points[3 * i + k], c->points[3 * (n - 1 - i) + k]);
  std::reverse(c->weights.begin(), c->weights.end());
  const double a = c->knots.front(), b = c->knots.back();
  std::reverse(c->knots.begin(), c->knots.end());
  // Mirroring keeps the range and the rising order: knots 0 0 1 3 3 are reversed to 3 3 1 0 0 and
  // become 0 0 2 3 3.
  for (double &k : c->knots) k = a + b - k;
  return TWG_OK;
}

int TWGFinishCurveString(TWGCurveString *s, double tolerance) {
  if (!s || s->curves.empty()) return TWG_BAD_INPUT;
  double first[3], last[3], ignore[3];
  if (int err = TWG3DCurveEnds(s->curves.front(), first, ignore)) return err;
  if (int err = TWG3DCurveEnds(s->curves.back(), ignore, last)) return err;
  s->closed = Len(Sub(From(first), From(last))) <= tolerance;
  std::vector<V> p;
  if (int err = Samples(*s, &p)) return err;
  // The axis runs to the farthest sample rather than the last one, because on a closed string the
  // last sample falls back on the first.
  V far = p.front();
  for (const V &q : p)
    if (Len(Sub(q, p.front())) > Len(Sub(far, p.front()))) far = q;
  const V axis = Sub(far, p.front());
  const double along = Len(axis);
  bool straight = true;
  for (const V &q : p)
    if (along > 0 && Len(Cross(Sub(q, p.front()), Mul(1.0 / along, axis))) > tolerance) straight = false;
  // Straightness is settled before planarity: a line lies in many planes and its Newell normal
  // vanishes, so the plane test below would have no direction to use.
  if (straight) {
    s->planarity = TWG_STRING_STRAIGHT;
    return TWG_OK;
  }
  const V n = NewellNormal(p);
  const double ln = Len(n);
  double centre[3];
  TWGCurveStringCentre(*s, centre);
  bool planar = ln > 0;
  for (const V &q : p)
    if (planar && std::fabs(Dot(Sub(q, From(centre)), Mul(1.0 / ln, n))) > tolerance) planar = false;
  s->planarity = planar ? TWG_STRING_PLANAR : TWG_STRING_NOT_PLANAR;
  return TWG_OK;
}

// Sums the chord midpoints weighted by chord length. Lines (0,0)-(2,0) and (2,0)-(2,1) have
// midpoints (1,0) and (2,0.5), giving (4,0.5)/3, about (1.33,0.17).
int TWGCurveStringCentre(const TWGCurveString &s, double centre[3]) {
  V sum{0, 0, 0};
  double total = 0;
  for (const TWG3DCurveHolder &c : s.curves) {
    double t0 = 0, t1 = 0;
    if (int err = TWG3DCurveRange(c, &t0, &t1)) return err;
    // Starting afresh on each curve keeps a gap between two curves out of the length.
    V prev;
    if (int err = Point(c, t0, &prev)) return err;
    for (int i = 1; i <= kSamples; ++i) {
      V p;
      if (int err = Point(c, t0 + (t1 - t0) * i / kSamples, &p)) return err;
      const double l = Len(Sub(p, prev));
      sum = Add(sum, Mul(0.5 * l, Add(p, prev)));
      total += l;
      prev = p;
    }
  }
  if (!(total > 0)) return TWG_DEGENERATE;
  To(Mul(1.0 / total, sum), centre);
  return TWG_OK;
}

int TWGCurveStringNormal(const TWGCurveString &s, double normal[3]) {
  std::vector<V> p;
  if (int err = Samples(s, &p)) return err;
  const V n = NewellNormal(p);
  const double l = Len(n);
  if (!(l > tw::kLinearTolerance)) return TWG_DEGENERATE;
  To(Mul(1.0 / l, n), normal);
  return TWG_OK;
}

int TWGFitPlaneToCurveString(const TWGCurveString &s, double point[3], double normal[3]) {
  // The point is already written when the normal then fails, as it does for a straight string.
  if (int err = TWGCurveStringCentre(s, point)) return err;
  return TWGCurveStringNormal(s, normal);
}

int TWGIntersectRayWithCurve(const TWG3DCurveHolder &c, const double origin[3], const double direction[3],
                             const double normal[3], int *count, double *t, double point[3]) {
  *count = 0;
  const V n = From(normal);
  const double ln = Len(n);
  if (!(ln > 0)) return TWG_BAD_INPUT;
  const V u = Mul(1.0 / ln, n);
  V d = From(direction);
  // Removing the part along the normal puts the ray into the plane; a direction parallel to the
  // normal leaves nothing and is reported as degenerate.
  d = Sub(d, Mul(Dot(d, u), u));
  const double ld = Len(d);
  if (!(ld > 0)) return TWG_DEGENERATE;
  d = Mul(1.0 / ld, d);
  const V o = From(origin);
  const V side = Cross(u, d);  // in the plane, across the ray
  auto across = [&](const V &p) { return Dot(Sub(p, o), side); };
  auto ahead = [&](const V &p) { return Dot(Sub(p, o), d); };
  double t0 = 0, t1 = 0;
  if (int err = TWG3DCurveRange(c, &t0, &t1)) return err;
  // Sides of the ray at the samples; a sample on the ray within the linear tolerance is on it.
  std::vector<double> ts(kSamples + 1), sides(kSamples + 1);
  std::vector<V> ps(kSamples + 1);
  for (int i = 0; i <= kSamples; ++i) {
    ts[i] = t0 + (t1 - t0) * i / kSamples;
    if (int err = Point(c, ts[i], &ps[i])) return err;
    sides[i] = across(ps[i]);
    // Snapping to exactly zero lets the loop below test for "on the ray" with plain equality.
    if (std::fabs(sides[i]) <= tw::kLinearTolerance) sides[i] = 0.0;
  }
  const bool closedCurve = Len(Sub(ps.front(), ps.back())) <= tw::kLinearTolerance;
  // Drops meetings behind the origin, with the tolerance as slack so that a curve through the
  // origin counts. The first one kept is the lowest in curve parameter, not the nearest to the
  // origin.
  auto record = [&](double at, const V &hit) {
    if (ahead(hit) < -tw::kLinearTolerance) return;
    if (*count == 0) {
      *t = at;
      To(hit, point);
    }
    ++*count;
  };
  for (int i = 0; i <= kSamples; ++i) {
    if (sides[i] == 0.0) {
      // A run of samples on the ray is one meeting; a closed curve's last sample is its first.
      const bool continuesRun = i > 0 && sides[i - 1] == 0.0;
      const bool repeatsStart = i == kSamples && closedCurve && sides[0] == 0.0;
      if (!continuesRun && !repeatsStart) record(ts[i], ps[i]);
      continue;
    }
    // A sign change counts only between two samples off the ray; if the previous one was on it,
    // that meeting has been recorded already.
    if (i == 0 || sides[i - 1] == 0.0 || (sides[i - 1] < 0) == (sides[i] < 0)) continue;
    double lo = ts[i - 1], hi = ts[i];
    const bool loNegative = sides[i - 1] < 0;
    for (int k = 0; k < kRefineSteps && hi - lo > 0; ++k) {
      const double mid = 0.5 * (lo + hi);
      V m;
      if (int err = Point(c, mid, &m)) return err;
      // Keeps lo on the side of the earlier sample, so the crossing stays between lo and hi.
      if ((across(m) < 0) == loNegative) lo = mid;
      else hi = mid;
    }
    V hit;
    if (int err = Point(c, hi, &hit)) return err;
    record(hi, hit);
  }
  return TWG_OK;
}
