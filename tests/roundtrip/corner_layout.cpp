#include "corner_layout.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>

namespace cornerlayout {

namespace {

constexpr double kPi = 3.141592653589793;
// The slots' sides run this far out from the relief's centre, well past the corner's notch.
constexpr double kSlotLength = 20;
constexpr double kTaperAngle = 0.3;

// An interval of x; empty when hi <= lo.
struct Span {
  double lo = 1e300, hi = -1e300;
  bool Empty() const { return hi <= lo; }
  void Join(double a, double b) { lo = std::min(lo, a), hi = std::max(hi, b); }
};

// Where the line y = const crosses the profile.
Span Chord(const Profile &p, double y) {
  Span s;
  const double dy = y - p.centre[1];
  if (p.radius > 0 && std::fabs(dy) < p.radius) {
    const double w = std::sqrt(p.radius * p.radius - dy * dy);
    s.Join(p.centre[0] - w, p.centre[0] + w);
  }
  const size_t n = p.polygon.size();
  for (size_t i = 0; i < n; ++i) {
    const Point &a = p.polygon[i], &b = p.polygon[(i + 1) % n];
    if (a[1] == b[1] || (a[1] - y) * (b[1] - y) > 0) continue;
    const double x = a[0] + (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]);
    s.Join(x, x);
  }
  return s;
}

double Overlap(const Span &s, double lo, double hi) { return std::max(0.0, std::min(s.hi, hi) - std::max(s.lo, lo)); }

// The heights where the profile's outline changes piece: the disc's ends and the polygon's vertices.
std::vector<double> Heights(const Profile &p) {
  std::vector<double> h;
  if (p.radius > 0) h = {p.centre[1] - p.radius, p.centre[1] + p.radius};
  for (const Point &v : p.polygon) h.push_back(v[1]);
  return h;
}

// Those heights and the ones where the profile's outline crosses the lines x = each of `lines`,
// across which the integrands below change form: by the profile's symmetry, where its chord at
// height x ends.
std::vector<double> Breaks(const Profile &p, std::initializer_list<double> lines) {
  std::vector<double> breaks = Heights(p);
  for (double x : lines) {
    breaks.push_back(x);
    const Span s = Chord(p, x);
    if (!s.Empty()) breaks.insert(breaks.end(), {s.lo, s.hi});
  }
  return breaks;
}

// Gauss-Legendre of 8 points on kPieces equal pieces of each gap between the breaks: the integrands
// below are smooth between the breaks but for a few mild kinks, which pieces this fine hold to about
// 1e-11 of the part (two independent quadratures of the grid agree to that).
double Integrate(const std::function<double(double)> &f, double from, double to, std::vector<double> breaks) {
  static const double x[8] = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290, -0.1834346424956498,
                              0.1834346424956498,  0.5255324099163290,  0.7966664774136267,  0.9602898564975363};
  static const double w[8] = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873, 0.3626837833783620,
                              0.3626837833783620, 0.3137066458778873, 0.2223810344533745, 0.1012285362903763};
  constexpr int kPieces = 200;
  if (to <= from) return 0;
  breaks.push_back(from);
  breaks.push_back(to);
  std::sort(breaks.begin(), breaks.end());
  double sum = 0;
  for (size_t k = 0; k + 1 < breaks.size(); ++k) {
    const double lo = std::max(from, breaks[k]), hi = std::min(to, breaks[k + 1]);
    if (hi <= lo) continue;
    const double h = (hi - lo) / kPieces;
    for (int i = 0; i < kPieces; ++i)
      for (int j = 0; j < 8; ++j) sum += w[j] * h / 2 * f(lo + h * (i + 0.5 + 0.5 * x[j]));
  }
  return sum;
}

// What a profile cut square to the layers takes from one bend's run-on and its wall's, in the
// folded part. At a height y of the profile, across its chord p..q on the bend: the points at
// radius rho that the section plane keeps lie past the angle asin(y R / (bend rho)), so past
// x = rn asin(c / rho), c = y R / bend, on the developed width (rn = R + t/2); the volume of a
// radius band is rho / rn of its developed width, which integrates in closed form:
//   int rho/rn (q - rn asin(c/rho)) drho = q rho^2 / (2 rn) - (rho^2/2 asin(c/rho) + c/2 sqrt(rho^2 - c^2)).
// The wall's run-on is flat: t times the chord's length on it.
double FoldedCut(const Profile &p, const Layout &l, const RunOn &side) {
  const double rn = l.r + l.t / 2, inner = l.r, outer = l.r + l.t;
  const auto banded = [rn](double rho, double q, double c) {
    return q * rho * rho / (2 * rn) - (rho * rho / 2 * std::asin(std::min(1.0, c / rho)) +
                                       c / 2 * std::sqrt(std::max(0.0, rho * rho - c * c)));
  };
  const auto across = [&](double y) {
    const Span s = Chord(p, y);
    if (s.Empty()) return 0.0;
    double cut = y < side.wall ? l.t * Overlap(s, l.developed, 1e300) : 0.0;
    const double from = std::max(s.lo, 0.0), to = std::min(s.hi, l.developed);
    if (y >= side.bend || to <= from) return cut;
    const double c = y * l.r / side.bend;
    const double kept = c / std::sin(to / rn);  // below this radius nothing of the chord is kept
    const double whole = from > 0 ? c / std::sin(from / rn) : 1e300;  // above it the whole chord
    double lo = std::max(inner, kept), hi = std::min(outer, whole);
    if (hi > lo) cut += banded(hi, to, c) - banded(lo, to, c);
    lo = std::max(inner, whole);
    if (outer > lo) cut += (to - from) * (outer * outer - lo * lo) / (2 * rn);
    return cut;
  };
  const std::vector<double> h = Heights(p);
  const double top = std::min(*std::max_element(h.begin(), h.end()), std::max(side.bend, side.wall));
  return Integrate(across, std::max(0.0, *std::min_element(h.begin(), h.end())), top,
                   Breaks(p, {0, l.developed, side.bend, side.wall}));
}

// The flat past the tab's corner at height y: A's strip (its bend's, then its wall's run-on) and
// B's, which covers x < b.bend up to y = developed and x < b.wall beyond.
bool InFlat(const Layout &l, double x, double y) {
  if (x < 0 || y < 0) return true;
  if (x > l.run || y > l.run) return false;
  return y < (x < l.developed ? l.a.bend : l.a.wall) || x < (y < l.developed ? l.b.bend : l.b.wall);
}

double FlatCut(const Profile &p, const Layout &l) {
  const auto across = [&](double y) {
    const Span s = Chord(p, y);
    if (s.Empty()) return 0.0;
    double cut = Overlap(s, 0, y < l.developed ? l.b.bend : l.b.wall);
    const double from = y < l.developed ? l.b.bend : l.b.wall;  // A's strip beyond B's
    if (y < l.a.bend) cut += Overlap(s, from, l.developed);
    if (y < l.a.wall) cut += Overlap(s, std::max(from, l.developed), l.run);
    return cut;
  };
  const std::vector<double> h = Heights(p);
  return Integrate(across, std::max(0.0, *std::min_element(h.begin(), h.end())), *std::max_element(h.begin(), h.end()),
                   Breaks(p, {l.a.bend, l.a.wall, l.b.bend, l.b.wall, l.developed}));
}

// A piece of the profile's outline: its point at a parameter, the parameter's range, and the
// piece's length per unit of it.
struct Piece {
  std::function<Point(double)> at;
  double from, to, speed;
};

// The length of the piece that lies in the flat (inside = true) or in the notch.
double LengthIn(const Piece &piece, const Layout &l, bool inside) {
  std::vector<double> cuts = {piece.from, piece.to};
  const double xs[3] = {l.developed, l.b.bend, l.b.wall}, ys[3] = {l.developed, l.a.bend, l.a.wall};
  // The crossings, found by bisection on each of a few hundred steps: a piece crosses each line
  // at most twice.
  constexpr int kSteps = 400;
  const double step = (piece.to - piece.from) / kSteps;
  for (int k = 0; k < 2; ++k)
    for (const double level : k == 0 ? xs : ys) {
      const auto side = [&](double s) { return piece.at(s)[k] - level; };
      for (int i = 0; i < kSteps; ++i) {
        double a = piece.from + i * step, b = a + step;
        if (side(a) * side(b) > 0) continue;
        for (int n = 0; n < 200 && b - a > 1e-15; ++n) {
          const double m = (a + b) / 2;
          (side(a) * side(m) <= 0 ? b : a) = m;
        }
        cuts.push_back((a + b) / 2);
      }
    }
  std::sort(cuts.begin(), cuts.end());
  double length = 0;
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    const Point m = piece.at((cuts[i] + cuts[i + 1]) / 2);
    if (InFlat(l, m[0], m[1]) == inside) length += (cuts[i + 1] - cuts[i]) * piece.speed;
  }
  return length;
}

std::vector<Piece> PiecesOf(const Profile &p) {
  std::vector<Piece> pieces;
  if (p.radius > 0) {
    const double to = p.polygon.empty() ? p.arcFrom + 2 * kPi : p.arcTo;
    const auto on = [p](double a) {
      return Point{p.centre[0] + p.radius * std::cos(a), p.centre[1] + p.radius * std::sin(a)};
    };
    pieces.push_back({on, p.arcFrom, to, p.radius});
  }
  const size_t n = p.polygon.size();
  for (size_t i = 0; i < n; ++i) {
    if (p.radius > 0 && i + 1 == n) break;  // the last vertex meets the arc
    const Point a = p.polygon[i], b = p.polygon[(i + 1) % n];
    pieces.push_back({[a, b](double s) { return Point{a[0] + s * (b[0] - a[0]), a[1] + s * (b[1] - a[1])}; }, 0, 1,
                      std::hypot(b[0] - a[0], b[1] - a[1])});
  }
  return pieces;
}

}  // namespace

double RunOnVolume(double r, double t, double bend) {
  const auto f = [r](double rho) {
    const double s = std::sqrt(rho * rho - r * r);
    return r * (rho * rho / 2 * std::asin(std::min(1.0, r / rho)) + r / 2 * s) - rho * rho * rho / 3 + s * s * s / 3;
  };
  const double ring = kPi / 4 * ((r + t) * (r + t) - r * r);
  return bend * ring - bend / r * (f(r + t) - f(r));
}

double CornerArea(const Layout &l) {
  const double wall = l.run - l.developed;
  return l.developed * (l.a.bend + l.b.bend) + wall * (l.a.wall + l.b.wall) - l.a.bend * l.b.bend;
}

double CornerOutlineExtra(const Layout &l) {
  // The notch from (run, a.wall) in along A's wall, down or up to a.bend at the bend's edge, in
  // to (b.bend, a.bend) and out the same way along B, against the box's two sides from a.wall and
  // from b.wall to its corner.
  const double steps = std::fabs(l.a.wall - l.a.bend) + std::fabs(l.b.wall - l.b.bend);
  return steps + l.a.wall + l.b.wall - l.a.bend - l.b.bend;
}

ReliefCut CutOf(const Profile &p, const Layout &l) {
  ReliefCut cut;
  cut.folded = FoldedCut(p, l, l.a) + FoldedCut(p, l, l.b);  // B's chords are A's: the profile is symmetric
  cut.flatArea = FlatCut(p, l);
  double inFlat = 0, inNotch = 0;
  for (const Piece &piece : PiecesOf(p)) {
    inFlat += LengthIn(piece, l, true);
    inNotch += LengthIn(piece, l, false);
  }
  if (inNotch == 0) {
    // Wholly in the flat: a hole of its own, the outline as it was.
    if (inFlat > 0) cut.hole = cut.flatArea;
    return cut;
  }
  // The notch's sides the profile covers go from the outline, the profile's sides in the flat join it.
  const auto covered = [&](double level, double from, double to) {
    return Overlap(Chord(p, level), std::min(from, to), std::max(from, to));
  };
  const double notchSides =
      covered(l.a.wall, l.developed, l.run) + covered(l.developed, l.a.bend, l.a.wall) +
      covered(l.a.bend, l.b.bend, l.developed) + covered(l.b.bend, l.a.bend, l.developed) +
      covered(l.developed, l.b.bend, l.b.wall) + covered(l.b.wall, l.developed, l.run);
  cut.outlineChange = inFlat - notchSides;
  return cut;
}

Profile ProfileOf(int treatment, const Layout &l) {
  Profile p;
  p.centre = {l.developed / 2, l.developed / 2};
  const double out = kPi / 4;  // the diagonal, away from the tab
  const auto from = [&](double angle, double length) {
    return Point{p.centre[0] + length * std::cos(angle), p.centre[1] + length * std::sin(angle)};
  };
  if (treatment == 222) {
    const Point &c = p.centre;
    p.polygon = {c, {c[0] + l.t, c[1]}, {c[0] + l.t, c[1] + l.t}, {c[0], c[1] + l.t}};
    return p;
  }
  p.radius = l.t / 2;
  if (treatment == 107) return p;
  // The slot's sides touch the circle and run out along the diagonal, opening by the taper.
  const double taper = treatment == 221 ? kTaperAngle : 0;
  const Point a = from(out + kPi / 2 + taper, p.radius), b = from(out - kPi / 2 - taper, p.radius);
  const auto along = [&](const Point &q, double angle) {
    return Point{q[0] + kSlotLength * std::cos(angle), q[1] + kSlotLength * std::sin(angle)};
  };
  p.polygon = {b, along(b, out - taper), along(a, out + taper), a};
  p.arcFrom = out + kPi / 2 + taper;
  p.arcTo = out + 3 * kPi / 2 - taper;
  return p;
}

}  // namespace cornerlayout
