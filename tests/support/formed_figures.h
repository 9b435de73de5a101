// Figures of formed features worked out by hand, shared by the tests that measure them.
#pragma once

#include <array>
#include <cmath>
#include <vector>

namespace formedfig {

constexpr double kPi = 3.141592653589793;

// The frustum of height h between the radii a and b: pi h (a^2 + a b + b^2) / 3.
inline double Frustum(double h, double a, double b) { return kPi * h * (a * a + a * b + b * b) / 3; }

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

}  // namespace formedfig
