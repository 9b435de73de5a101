#include "geomlib/geomlib_arcs.h"

#include <array>
#include <cmath>

namespace {

using P = std::array<double, 3>;

constexpr int kSamples = 24;       // curve points checked against each candidate piece
constexpr int kMaxDepth = 24;      // halvings of one span before giving up
constexpr double kAccept = 0.9;    // share of the tolerance a sampled deviation may use

P Sub(const P &a, const P &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(const P &a, const P &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
P Cross(const P &a, const P &b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Len(const P &a) { return std::sqrt(Dot(a, a)); }

double DistanceToSegment(const P &p, const P &a, const P &b) {
  const P ab = Sub(b, a);
  const double l2 = Dot(ab, ab);
  const double t = l2 > 0 ? std::fmax(0.0, std::fmin(1.0, Dot(Sub(p, a), ab) / l2)) : 0.0;
  return Len(Sub(p, {a[0] + t * ab[0], a[1] + t * ab[1], a[2] + t * ab[2]}));
}

// The circle through three points: centre, unit axis (turning from a through m to b) and radius;
// false when they are collinear.
bool CircleThrough(const P &a, const P &m, const P &b, P *centre, P *axis, double *radius) {
  const P u = Sub(m, a), v = Sub(b, a);
  const P n = Cross(u, v);
  const double n2 = Dot(n, n);
  if (n2 <= 1e-24 * Dot(u, u) * Dot(v, v) || n2 == 0) return false;
  const P w = Cross(n, u);
  const P x = Cross(v, n);
  const double uu = Dot(u, u), vv = Dot(v, v);
  // centre = a + (|u|^2 (v x n) + |v|^2 (n x u)) / (2 |n|^2)
  for (int k = 0; k < 3; ++k) (*centre)[k] = a[k] + (uu * x[k] + vv * w[k]) / (2 * n2);
  const double ln = std::sqrt(n2);
  *axis = {n[0] / ln, n[1] / ln, n[2] / ln};
  *radius = Len(Sub(a, *centre));
  return true;
}

// Angle of p about the centre from the direction of a, right-handed about the axis, in [0, 2 pi).
double AngleFrom(const P &c, const P &axis, const P &a, const P &p) {
  const P x = Sub(a, c), y = Cross(axis, x), d = Sub(p, c);
  double t = std::atan2(Dot(d, y), Dot(d, x));
  if (t < 0) t += 2 * M_PI;
  return t;
}

struct Span {
  const TWGCurveEvaluator &curve;
  double tolerance;
  std::vector<TWGCurve> *pieces;

  bool Eval(double t, P *p) const { return curve(t, p->data()); }

  // 0 done, 1 the span must be halved, -1 evaluation failed.
  int Fit(double t0, double t1, const P &a, const P &b) {
    P s[kSamples + 1];
    for (int i = 0; i <= kSamples; ++i)
      if (!Eval(t0 + (t1 - t0) * i / kSamples, &s[i])) return -1;
    const double limit = kAccept * tolerance;
    bool line = Len(Sub(b, a)) > 0;
    for (int i = 1; line && i < kSamples; ++i) line = DistanceToSegment(s[i], a, b) <= limit;
    if (line) {
      TWGCurve c{};
      if (TWGMakeLine(a.data(), b.data(), &c) != TWG_OK) return 1;
      pieces->push_back(c);
      return 0;
    }
    P centre{}, axis{};
    double r = 0;
    if (!CircleThrough(a, s[kSamples / 2], b, &centre, &axis, &r)) return 1;
    const double sweep = AngleFrom(centre, axis, a, b);
    for (int i = 1; i < kSamples; ++i) {
      if (std::fabs(Len(Sub(s[i], centre)) - r) > limit) return 1;
      if (AngleFrom(centre, axis, a, s[i]) > sweep) return 1;  // the curve leaves the arc's span
    }
    TWGCurve c{};
    if (TWGMakeArc(a.data(), b.data(), r, axis.data(), centre.data(), &c) != TWG_OK || c.kind != TWG_CURVE_ARC)
      return 1;
    pieces->push_back(c);
    return 0;
  }

  int Run(double t0, double t1, const P &a, const P &b, int depth) {
    const int fit = Fit(t0, t1, a, b);
    if (fit <= 0) return fit < 0 ? TWG_BAD_INPUT : TWG_OK;
    if (depth >= kMaxDepth) return TWG_DEGENERATE;
    const double tm = 0.5 * (t0 + t1);
    P m{};
    if (!Eval(tm, &m)) return TWG_BAD_INPUT;
    const int first = Run(t0, tm, a, m, depth + 1);
    return first != TWG_OK ? first : Run(tm, t1, m, b, depth + 1);
  }
};

}  // namespace

int TWGApproximateByArcsAndLines(const TWGCurveEvaluator &curve, double t0, double t1, double tolerance,
                                 std::vector<TWGCurve> *pieces) {
  if (!pieces || !curve || !(t1 > t0) || !(tolerance > 0)) return TWG_BAD_INPUT;
  pieces->clear();
  P a{}, b{};
  if (!curve(t0, a.data()) || !curve(t1, b.data())) return TWG_BAD_INPUT;
  Span span{curve, tolerance, pieces};
  // A closed curve is halved first: a chord of zero length fits nothing.
  if (Len(Sub(b, a)) <= tolerance) {
    const double tm = 0.5 * (t0 + t1);
    P m{};
    if (!curve(tm, m.data())) return TWG_BAD_INPUT;
    const int first = span.Run(t0, tm, a, m, 1);
    return first != TWG_OK ? first : span.Run(tm, t1, m, b, 1);
  }
  return span.Run(t0, t1, a, b, 0);
}
