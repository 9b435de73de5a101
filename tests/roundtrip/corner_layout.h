// A closed corner of the flanged tray worked out by hand: the run-on of its bends in the folded
// part, the corner as the flat lays it out, and the relief profile cut through both.
//
// The frame is the corner's, in the flat: the origin at the tab's corner, x across flange A's
// bend and on along its wall (its developed width), y along A's bend line out past the tab; B the
// other way round. Each flange runs on past the tab's corner (y > 0 for A): its bend by `bend`,
// its wall by `wall`. Flange A's bend spans 0 <= x <= developed, its wall on to `run`.
//
// In the folded part a point of A's bend at radius rho from the bend axis and angle phi from the
// tab lies x = rho sin(phi) out from the tab's side. The closing cuts the bend's run-on with a
// plane square to the tab through the corner vertex and the run-on's end at the inner radius,
// (x, y) = (R, bend), then on along the wall's end: the bend keeps y < min(bend x / R, bend).
// The flat lays the whole run-on out as a strip, so it holds more than the folded part.
//
// A relief profile is drawn in the flat (the tab's plane) and cut straight through the sheet
// there; wrapped onto a bend it cuts square to the layers, a point of the profile at x standing
// for the bend's points at angle x / (R + t/2) (K 1/2), whatever their radius.
#pragma once

#include <array>
#include <vector>

namespace cornerlayout {

struct RunOn {
  double bend, wall;
};

struct Layout {
  double r, t;
  double developed;  // (R + t/2) pi/2, the bend's developed width
  double run;        // developed + the wall's flat height
  RunOn a, b;
};

using Point = std::array<double, 2>;

// The relief profile in the corner's frame: a disc (when `radius` > 0) and a convex polygon (when
// given), their union convex; every profile here is symmetric about the corner's diagonal x = y.
// `boundary` walks the union's outline: the disc's arc from `arcFrom` to `arcTo` (radians about
// its centre, counter-clockwise; the whole circle when no polygon), then the polygon's edges from
// its first vertex to its last, which lie on the arc's ends.
struct Profile {
  Point centre{};
  double radius = 0;
  std::vector<Point> polygon;
  double arcFrom = 0, arcTo = 0;
};

// The folded volume of one bend's run-on (inner radius R, thickness t) up to `bend`:
//   bend ring - (bend / R) [F(R + t) - F(R)],  ring = pi/4 ((R + t)^2 - R^2),
//   F(rho) = R (rho^2/2 asin(R/rho) + R/2 sqrt(rho^2 - R^2)) - rho^3/3 + (rho^2 - R^2)^(3/2)/3,
// the integral over the bend's cross-section of min(bend x / R, bend), written as the strip less
// what the section plane leaves out where x < R.
double RunOnVolume(double r, double t, double bend);

// The area the flat lays out past the tab's corner: each flange's run-on strip, bend and wall,
// the square where the two bends' strips overlap counted once.
double CornerArea(const Layout &l);

// How much longer the flat's outline is at the corner than the box's corner it cuts into: the
// notch between the strips, stepped where a wall runs on further than its bend.
double CornerOutlineExtra(const Layout &l);

// What the relief takes from the corner: from the folded part (both bends' run-ons and walls), from
// the flat's area, and the flat outline's length changed by it; the area of a relief the flat
// holds whole (an inner loop), else 0.
struct ReliefCut {
  double folded = 0, flatArea = 0, outlineChange = 0, hole = 0;
};
ReliefCut CutOf(const Profile &p, const Layout &l);

// The profiles of the treatments, about the centre the closing puts each (the middle of the
// corner square the bends develop into, (developed/2, developed/2)): 107 a circle of diameter t,
// 220 that circle drawn out along the diagonal as a slot, 221 with its sides opening by 0.3 rad
// each, 222 a t x t square from the centre outward.
Profile ProfileOf(int treatment, const Layout &l);

}  // namespace cornerlayout
