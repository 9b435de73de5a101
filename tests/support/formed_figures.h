// Figures of formed features worked out by hand, shared by the tests that measure them.
#pragma once

#include <array>
#include <cmath>
#include <vector>

namespace formedfig {

constexpr double kPi = 3.141592653589793;

// The frustum of height h between the radii a and b: pi h (a^2 + a b + b^2) / 3.
inline double Frustum(double h, double a, double b) { return kPi * h * (a * a + a * b + b * b) / 3; }

// What a section of sides A + p u by B + q u sweeps between u = lo and u = hi.
inline double Prismoid(double A, double p, double B, double q, double lo, double hi) {
  return A * B * (hi - lo) + (A * q + B * p) * (hi * hi - lo * lo) / 2 + p * q * (hi * hi * hi - lo * lo * lo) / 3;
}

// A region of the section plane (x along the slit from the hood's foot, y up from the face) by
// its outline, arcs walked in fine steps: its area and the x of its centroid.
struct Region {
  std::vector<std::array<double, 2>> points;
  // Adds the short arc about c of radius rad from p to q (p already in).
  void Arc(std::array<double, 2> c, double rad, std::array<double, 2> p, std::array<double, 2> q) {
    const double a = std::atan2(p[1] - c[1], p[0] - c[0]);
    double sweep = std::atan2(q[1] - c[1], q[0] - c[0]) - a;
    if (sweep > kPi) sweep -= 2 * kPi;
    if (sweep < -kPi) sweep += 2 * kPi;
    const int n = 20000;
    for (int i = 1; i <= n; ++i)
      points.push_back({c[0] + rad * std::cos(a + sweep * i / n), c[1] + rad * std::sin(a + sweep * i / n)});
  }
  void Moments(double *area, double *x) const {
    double a = 0, m = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      const auto &p = points[i], &q = points[(i + 1) % points.size()];
      const double cross = p[0] * q[1] - q[0] * p[1];
      a += cross, m += (p[0] + q[0]) * cross;
    }
    *area = std::fabs(a / 2), *x = m / (3 * a);
  }
};

// What the die round r (on the face) and the punch round r + t (on the far face) change of a
// formed hood of depth d, height h: its arcs about C = (d, -rho), rho = (d^2 - h^2) / 2h, of radii
// h + rho outside and h + rho - t inside; both rounds about F, r off the face and r + h + rho off
// C. The die round's corner is added and the punch round's taken off, each swept along the
// middle (slit less 2d) and turned a quarter about the upright through the apex (x = d) at each
// end (Pappus). The strip the rounds move the foot by lies in the footprint, which grows by it.
inline double RoundedHoodChange(double d, double h, double t, double r, double slit) {
  const double rho = (d * d - h * h) / (2 * h), outer = h + rho, inner = outer - t;
  const std::array<double, 2> c{d, -rho};
  const std::array<double, 2> f{d - std::sqrt((outer + r) * (outer + r) - (rho + r) * (rho + r)), r};
  const double reach = std::hypot(f[0] - c[0], f[1] - c[1]);
  const auto toward = [&](double rad) {
    return std::array<double, 2>{c[0] + rad * (f[0] - c[0]) / reach, c[1] + rad * (f[1] - c[1]) / reach};
  };
  Region die{{{f[0], 0}, {0, 0}}};
  die.Arc(c, outer, {0, 0}, toward(outer));
  die.Arc(f, r, toward(outer), {f[0], 0});
  die.points.pop_back();
  const std::array<double, 2> foot{d - std::sqrt(inner * inner - (rho - t) * (rho - t)), -t};
  Region punch{{{f[0], -t}, foot}};
  punch.Arc(c, inner, foot, toward(inner));
  punch.Arc(f, r + t, toward(inner), {f[0], -t});
  punch.points.pop_back();
  double aDie = 0, xDie = 0, aPunch = 0, xPunch = 0;
  die.Moments(&aDie, &xDie);
  punch.Moments(&aPunch, &xPunch);
  return (aDie - aPunch) * (slit - 2 * d) + kPi * (aDie * (d - xDie) - aPunch * (d - xPunch));
}

// What a cup pressed down out of the top face of a sheet z 0..t adds, from a circle of radius r,
// its tool toolDepth deep from the top face, its walls drawn by a about the tool's bottom, with
// die and punch rounds (a drawn cutout: no bottom, no punch rounds). The section of the sheet out
// to a far radius, corners rounded (each round tangent to the two sides of its corner: the die
// round where the outer wall meets the bottom face, die + t where the inner wall meets the top,
// punch + t round the outer bottom, punch in the inner one), turned about the axis (Pappus), less
// the flat sheet's disc.
inline double TaperedCupChange(double t, double r, double toolDepth, double a, double die, double punch,
                               bool dimple) {
  const double k = std::tan(a), s = 1 / std::cos(a), zb = t - toolDepth;
  const auto outer = [&](double z) { return r + (z - zb) * k; };
  const double far = r + toolDepth * k + 10;
  struct Corner {
    std::array<double, 2> at;
    double radius;
  };
  std::vector<Corner> corners;
  if (dimple)
    corners = {{{0, zb}, 0},
               {{r, zb}, punch + t},
               {{outer(0), 0}, die},
               {{far, 0}, 0},
               {{far, t}, 0},
               {{outer(t) - t * s, t}, die + t},
               {{outer(zb + t) - t * s, zb + t}, punch},
               {{0, zb + t}, 0}};
  else
    corners = {{{outer(zb) - t * s, zb}, 0}, {{r, zb}, 0},   {{outer(0), 0}, die},
               {{far, 0}, 0},                {{far, t}, 0}, {{outer(t) - t * s, t}, die + t}};
  Region section;
  const size_t n = corners.size();
  for (size_t i = 0; i < n; ++i) {
    const std::array<double, 2> v = corners[i].at;
    const double rad = corners[i].radius;
    if (rad == 0) {
      section.points.push_back(v);
      continue;
    }
    const std::array<double, 2> u = corners[(i + n - 1) % n].at, w = corners[(i + 1) % n].at;
    const double lu = std::hypot(u[0] - v[0], u[1] - v[1]), lw = std::hypot(w[0] - v[0], w[1] - v[1]);
    const std::array<double, 2> e1{(u[0] - v[0]) / lu, (u[1] - v[1]) / lu}, e2{(w[0] - v[0]) / lw, (w[1] - v[1]) / lw};
    const double half = std::acos(e1[0] * e2[0] + e1[1] * e2[1]) / 2, reach = rad / std::tan(half);
    const std::array<double, 2> from{v[0] + reach * e1[0], v[1] + reach * e1[1]},
        to{v[0] + reach * e2[0], v[1] + reach * e2[1]};
    const double lb = std::hypot(e1[0] + e2[0], e1[1] + e2[1]), out = rad / std::sin(half);
    section.points.push_back(from);
    section.Arc({v[0] + out * (e1[0] + e2[0]) / lb, v[1] + out * (e1[1] + e2[1]) / lb}, rad, from, to);
  }
  double area = 0, x = 0;
  section.Moments(&area, &x);
  return 2 * kPi * x * area - kPi * far * far * t;
}

}  // namespace formedfig
