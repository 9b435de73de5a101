// Round trips of the contour flanges built through their exports: the base contour flange from an
// L profile, the secondary one on a tab's top edge, and chains round a tab's top edges.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "roundtrip_support.h"

namespace {

using roundtrip::kPi;
using roundtrip::Part;
using roundtrip::Row;
using Point = std::array<double, 3>;

// The base contour flange of the L profile: a along +x on z = 0, then b up at x = a, run w along
// +y; material outside the profile (below and beyond x = a), inner radius r, thickness t, K 1/2.
Part BaseFlange(double a, double b, double w, double r, double t) {
  Part p;
  p.body = roundtrip::Polyline({{0, 0, 0}, {a, 0, 0}, {a, 0, b}}, false);
  if (!p.body) return {0, 0, 1};
  p.status = ZB_api_base_contour_flange(p.body, t, r, 2, 0, 1, 0, w, 13, 2, 0, 0.5, 44, 77, 44, 0, 0, 0, 0, 0, 0, 0,
                                        0, nullptr, 0, nullptr);
  p.stationary = roundtrip::PlaneFaceAt(p.body, 2, -t);
  return p;
}

// The tab 200 x 150 x 2 about the origin and its top front edge y = -75, z = 2.
struct FrontEdge {
  QZ_tag_t tab, edge;
};
FrontEdge TabFront() {
  const QZ_tag_t tab = roundtrip::Tab(-100, -75, 100, 75, 2);
  return {tab, tab ? roundtrip::EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2}) : 0};
}

// The secondary contour flange on the front edge, the whole 200, R 2, T 2, K 1/2, from the profile
// drawn at the edge's left end.
Part SecondaryFlange(const std::vector<Point> &profile) {
  const FrontEdge f = TabFront();
  const QZ_tag_t wire = roundtrip::Polyline(profile, true);
  if (!f.tab || !f.edge || !wire) return {f.tab, 0, 1};
  Part p{f.tab, 0, 0};
  p.status = ZB_api_secondary_contour_flange(f.tab, wire, f.edge, 2, 2, 0, 2, 1, 0, 0, 200, 13, 0, 0.5, 51, 2, 2, 56,
                                             44, 76, 76, 0, 0, 0, 0, 0, 0, 0, 8, 0, nullptr, 0, nullptr);
  p.stationary = roundtrip::PlaneFaceAt(f.tab, 2, 0);
  return p;
}

// The chained contour flange from a profile standing 38 high on the front edge's left end, round
// the chain of top edges (each named by the host first), R 2, T 2, K 1/2, open corners.
Part Chain(const std::vector<std::array<Point, 2>> &chain, int version) {
  const FrontEdge f = TabFront();
  if (!f.tab || !f.edge) return {f.tab, 0, 1};
  std::vector<int32_t> ids;
  for (const auto &[a, b] : chain) ids.push_back(roundtrip::EdgeBetween(f.tab, a, b));
  std::vector<int32_t> named = ids, tokens;
  named.push_back(f.edge);
  for (size_t i = 0; i < named.size(); ++i) tokens.push_back(static_cast<int32_t>(500 + i));
  const QZ_tag_t wire = roundtrip::Polyline({{-100, -75, 2}, {-100, -75, 40}}, true);
  if (!wire || ZB_api_TokenizeEntities(named.data(), static_cast<int32_t>(named.size()), tokens.data(), 0))
    return {f.tab, 0, 1};
  Part p{f.tab, 0, 0};
  p.status = ZB_api_chained_contour_flange(f.tab, wire, f.edge, ids.data(), static_cast<uint32_t>(ids.size()), 2, 2,
                                           0, 2, 1, 0, 0, 200, 13, 0, 0.5, 51, 2, 2, 56, 44, 76, 76, 0, 0, 0, 0, 0, 0,
                                           0, 175, 0, version, 0, 2, 0, nullptr, 0, nullptr);
  p.stationary = roundtrip::PlaneFaceAt(f.tab, 2, 0);
  return p;
}

const std::array<Point, 2> kFront = {Point{-100, -75, 2}, Point{100, -75, 2}};

TEST(ContourRoundTrip, BaseAndSecondaryContourFlanges) {
  const Row rows[] = {
      {.name = "base L 50 x 30, R 2 T 2",
       .build = [] { return BaseFlange(50, 30, 100, 2, 2); },
       .thickness = 2,
       .volume = 100 * (48 * 2 + 28 * 2 + 3 * kPi),
       .formula = "100 ((a - R) T + (b - R) T + pi/4 T (2R + T)), a 50, b 30",
       .flat = {76 + 1.5 * kPi, 100, 2},
       .outline = 2 * (176 + 1.5 * kPi)},
      {.name = "base L 60 x 40, R 3 T 1.5",
       .build = [] { return BaseFlange(60, 40, 80, 3, 1.5); },
       .thickness = 1.5,
       .volume = 80 * (57 * 1.5 + 37 * 1.5 + kPi / 4 * 1.5 * 7.5),
       .formula = "80 ((a - R) T + (b - R) T + pi/4 T (2R + T)), a 60, b 40",
       .flat = {94 + 3.75 * kPi / 2, 80, 1.5},
       .outline = 2 * (174 + 3.75 * kPi / 2)},
      {.name = "secondary straight up",
       .build = [] { return SecondaryFlange({{-100, -75, 2}, {-100, -75, 40}}); },
       .thickness = 2,
       .volume = 200 * (148 * 2 + 36 * 2 + 3 * kPi),
       .formula = "200 (tab 148 x 2 + wall 36 x 2 + bend pi/4 (4^2 - 2^2))",
       .flat = {200, 184 + 1.5 * kPi, 2},
       .outline = 2 * (384 + 1.5 * kPi)},
      {.name = "secondary up and over",
       .build = [] { return SecondaryFlange({{-100, -75, 2}, {-100, -75, 40}, {-100, -55, 40}}); },
       .thickness = 2,
       .volume = 200 * (200 * 2 + 2 * 3 * kPi),
       .formula = "200 (legs 148 + 34 + 18 of 2 + two bends pi/4 (4^2 - 2^2))",
       .flat = {200, 200 + 3 * kPi, 2},
       .outline = 2 * (400 + 3 * kPi)},
  };
  for (const Row &row : rows) roundtrip::Run(row);
}

TEST(ContourRoundTrip, ChainsRoundATab) {
  const Row rows[] = {
      {.name = "chain of the connect edge alone",
       .build = [] { return Chain({kFront}, 8); },
       .thickness = 2,
       .volume = 200 * (148 * 2 + 36 * 2 + 3 * kPi),
       .formula = "200 (tab 148 x 2 + wall 36 x 2 + bend pi/4 (4^2 - 2^2))",
       .flat = {200, 184 + 1.5 * kPi, 2},
       .outline = 2 * (384 + 1.5 * kPi)},
  };
  for (const Row &row : rows) roundtrip::Run(row);
}

}  // namespace
