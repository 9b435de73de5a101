// Round trips of the flange, the jog, the inserted bend, the break corner and the bend made from a
// tab, each built through the exports on a tab as a host builds it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "roundtrip_support.h"
#include "sm_parts.h"

namespace feature_roundtrip_test {

namespace {

using roundtrip::kPi;
using roundtrip::Part;
using roundtrip::Row;

// The tab x -100..100, y -75..75, z 0..t with a 90 degree flange up outside its edge x = 100
// (inner radius r, up to z = 40, position 9: the tab keeps its length and runs into the bend).
Part FlangedTab(double r, double t) {
  Part p;
  p.body = roundtrip::Tab(-100, -75, 100, 75, t);
  if (!p.body) return {0, 0, 1};
  TWSMFlangeParams params{};
  if ((p.status = smparts::SideFlangeRequest(p.body, {0, 100, 75}, r, t, 40, 0.5, &params)) != 0) return p;
  p.status = ZB_api_create_flange(params);
  QZ_ENTITY_delete(1, &params.profile);
  p.stationary = roundtrip::PlaneFaceAt(p.body, 2, 0);
  return p;
}

// The flanged tab with its two far corners (x = -100) chamfered across the thickness, legs `leg`.
Part ChamferedTab(double leg) {
  Part p = FlangedTab(2, 2);
  if (p.status) return p;
  const int32_t corners[2] = {roundtrip::EdgeBetween(p.body, {-100, -75, 0}, {-100, -75, 2}),
                              roundtrip::EdgeBetween(p.body, {-100, 75, 0}, {-100, 75, 2})};
  if (!corners[0] || !corners[1]) return {p.body, 0, 1};
  p.status = ZB_api_place_brkcnr(p.body, corners, 2, leg, 41, 10);
  p.stationary = roundtrip::PlaneFaceAt(p.body, 2, 0);
  return p;
}

// The flange of included angle `included` inside the outline (position 1) on the same tab's edge
// x = 100, R 2, T 2: its outer face is the profile, drawn in the flange's own plane through the
// bottom edge (x = 100, z = 0), tilted by the turn a = pi - included, up to z = 25.
Part TiltedFlange(double included) {
  Part p;
  p.body = roundtrip::Tab(-100, -75, 100, 75, 2);
  if (!p.body) return {0, 0, 1};
  TWSMFlangeParams params{};
  if ((p.status = smparts::SideFlangeRequest(p.body, {0, 100, 75}, 2, 2, 25, 0.5, &params)) != 0) return p;
  QZ_ENTITY_delete(1, &params.profile);
  const double run = 25 / std::tan(kPi - included);
  params.profile = roundtrip::Polyline({{100, -75, 0}, {100 + run, -75, 25}, {100 + run, 75, 25}, {100, 75, 0}}, true);
  if (!params.profile) return {p.body, 0, 1};
  params.bendAngle = included;
  params.positionCode = 1;
  p.status = ZB_api_create_flange(params);
  QZ_ENTITY_delete(1, &params.profile);
  p.stationary = roundtrip::PlaneFaceAt(p.body, 2, 0);
  return p;
}

// Its developed length along x, turn a: the tab cut back to the bend axis, 200 - (R + T) tan(a/2);
// the bend (R + T/2) a; the wall's outer face from the outer arc's end, z = (R + T)(1 - cos a), up
// its line to z = 25, its end square to it.
double TiltedFlangeLength(double included) {
  const double a = kPi - included;
  return 200 - 4 * std::tan(a / 2) + 3 * a + (25 - 4 + 4 * std::cos(a)) / std::sin(a);
}

// The tab x 0..200, y 0..150, z 0..2 and the line across its top face at x = 100.
struct TabAndLine {
  QZ_tag_t body, line;
};
TabAndLine TabWithLine() {
  return {roundtrip::Tab(0, 0, 200, 150, 2), roundtrip::Polyline({{100, 0, 2}, {100, 150, 2}}, false)};
}

// A bend inserted along the line, inner radius R, T 2, K 1/2, bending up, the side x > 100 kept in
// place.
Part InsertedBend(double angle, double R = 2) {
  const TabAndLine t = TabWithLine();
  Part p{t.body, 0, t.body && t.line ? 0 : 1};
  if (p.status == 0)
    p.status = ZB_api_insert_bend(t.body, t.line, 2, R, angle, 0, 0, 1, 7, 2, 3, 51, 2, 1, 0, 0, 0, 0, 0.5, 0, 0,
                                  nullptr);
  if (t.line) QZ_ENTITY_delete(1, &t.line);
  p.stationary = roundtrip::PlaneFaceAt(p.body, 2, 0);
  return p;
}

// A jog of the height up along +z at the line, inner radius R, T 2, K 1/2, two quarter turns.
Part Jog(double height, double R = 2) {
  const TabAndLine t = TabWithLine();
  Part p{t.body, 0, t.body && t.line ? 0 : 1};
  if (p.status == 0)
    p.status = ZB_api_jog(t.body, t.line, 0, 0, 1, 2, R, kPi / 2, height, 0, 7, 2, 4, 51, 2, 1, 0, 0, 0, 1, 0.5, 0, 0,
                          nullptr);
  if (t.line) QZ_ENTITY_delete(1, &t.line);
  p.stationary = roundtrip::PlaneFaceAt(p.body, 2, 0);
  return p;
}

// The jog's developed width at a quarter turn, T 2: the riser L = H + T - (2R + T) between the
// bends, each bend a = (R + T/2) pi / 2 less its setbacks R + T and R on the two sides it replaces.
double JogWidth(double height, double R = 2) {
  const double a = (R + 1) * kPi / 2;
  return (height - 2 * R) + (a - (R + 2)) + (a - R);
}

// The tab x 0..100, y 0..40, z 0..1 with the strip x 40 .. 40 + w marked on its top and bottom
// faces by lines imprinted across them (w the neutral arc at K 0.4 of a bend of outer radius 3
// through the angle), then bent from the tab through ZB_api_CreateBendFromTab, the face x 0..40
// on top held.
constexpr double kStripStart = 40, kStripNeutral = 3 - 1 + 0.4;

Part BendFromTab(double angle) {
  Part p;
  p.body = roundtrip::Tab(0, 0, 100, 40, 1);
  if (!p.body) return {0, 0, 1};
  const double x1 = kStripStart + kStripNeutral * angle;
  for (double z : {0.0, 1.0})
    for (double x : {kStripStart, x1})
      for (QZ_tag_t f : kbt::FacesAt(p.body, 2, z)) {
        const QZ_BOX_t b = ktest::Box(f);
        if (!(b.coord[0] < x - 1e-6 && x + 1e-6 < b.coord[3])) continue;
        const QZ_LINE_sf_t sf{{{{x, 0, z}}, {{0, 1, 0}}}};
        QZ_tag_t line = 0, *edges = nullptr, *faces = nullptr;
        int ne = 0, nf = 0;
        if (QZ_LINE_create(&sf, &line) || QZ_FACE_imprint_curve(f, line, 0, 40, &ne, &edges, &nf, &faces))
          return {p.body, 0, 1};
        QZ_MEMORY_free(edges);
        QZ_MEMORY_free(faces);
      }
  QZ_tag_t tab = 0, strip = 0;
  for (QZ_tag_t f : kbt::FacesAt(p.body, 2, 1)) {
    const QZ_BOX_t b = ktest::Box(f);
    if (std::fabs(b.coord[0]) < 1e-9 && std::fabs(b.coord[3] - kStripStart) < 1e-9) tab = f;
    if (std::fabs(b.coord[0] - kStripStart) < 1e-9 && std::fabs(b.coord[3] - x1) < 1e-9) strip = f;
  }
  if (!tab || !strip) return {p.body, 0, 1};
  const int32_t strips[1] = {static_cast<int32_t>(strip)};
  p.status = ZB_api_CreateBendFromTab(p.body, tab, 1, strips, 3, angle, 0.4, 1, 0, 0);
  p.stationary = tab;
  return p;
}

// Its volume: the tab and the web, 40 x 1 x (100 - w), and the bend's share a/2 (3^2 - 2^2) 40 of
// the ring; at K 0.4 the flat is the whole tab, 100 x 40 x 1.
Row BendFromTabRow(const char *name, double angle) {
  return {.name = name,
          .build = [angle] { return BendFromTab(angle); },
          .thickness = 1,
          .volume = 40 * (100 - kStripNeutral * angle) + angle / 2 * 5 * 40,
          .formula = "40 x 1 x (100 - 2.4 a) + a/2 (3^2 - 2^2) 40",
          .flat = {100, 40, 1},
          .outline = 280,
          .flatVolume = 4000};
}

TEST(FeatureRoundTrip, FlangesJogsInsertedBendsAndBrokenCorners) {
  const double w20 = JogWidth(20), w35 = JogWidth(35), w30r6 = JogWidth(30, 6);
  const Row rows[] = {
      {.name = "flange R 2 T 2",
       .build = [] { return FlangedTab(2, 2); },
       .thickness = 2,
       .volume = 60000 + 150 * (72 + 3 * kPi),
       .formula = "tab 200 x 150 x 2 + 150 (wall 36 x 2 + bend pi/4 (4^2 - 2^2))",
       .flat = {236 + 1.5 * kPi, 150, 2},
       .outline = 2 * (386 + 1.5 * kPi)},
      {.name = "flange R 3 T 1.5",
       .build = [] { return FlangedTab(3, 1.5); },
       .thickness = 1.5,
       .volume = 45000 + 150 * (35.5 * 1.5 + kPi / 4 * (4.5 * 4.5 - 9)),
       .formula = "tab 200 x 150 x 1.5 + 150 (wall (40 - 4.5) x 1.5 + bend pi/4 (4.5^2 - 3^2))",
       .flat = {235.5 + 3.75 * kPi / 2, 150, 1.5},
       .outline = 2 * (385.5 + 3.75 * kPi / 2)},
      {.name = "jog 20",
       .build = [] { return Jog(20); },
       .thickness = 2,
       .volume = 60000 + 300 * w20,
       .formula = "200 x 150 x 2 + 150 x 2 x W, W = (H + T - 2R - T) + 2 (3 pi / 2) - 4 - 2",
       .flat = {200 + w20, 150, 2},
       .outline = 2 * (350 + w20)},
      {.name = "jog 35",
       .build = [] { return Jog(35); },
       .thickness = 2,
       .volume = 60000 + 300 * w35,
       .formula = "200 x 150 x 2 + 150 x 2 x W, W = (H + T - 2R - T) + 2 (3 pi / 2) - 4 - 2",
       .flat = {200 + w35, 150, 2},
       .outline = 2 * (350 + w35)},
      {.name = "jog 30, R 6 = 3T",
       .build = [] { return Jog(30, 6); },
       .thickness = 2,
       .volume = 60000 + 300 * w30r6,
       .formula = "200 x 150 x 2 + 150 x 2 x W, W = (H - 2R) + 2 (R + 1) pi / 2 - (R + 2) - R",
       .flat = {200 + w30r6, 150, 2},
       .outline = 2 * (350 + w30r6)},
      {.name = "inserted bend 90",
       .build = [] { return InsertedBend(kPi / 2); },
       .thickness = 2,
       .volume = 60000,
       .formula = "the plate 200 x 150 x 2 (K 1/2 keeps its length)",
       .flat = {200, 150, 2},
       .outline = 700},
      {.name = "inserted bend 120",
       .build = [] { return InsertedBend(2 * kPi / 3); },
       .thickness = 2,
       .volume = 60000,
       .formula = "the plate 200 x 150 x 2 (K 1/2 keeps its length)",
       .flat = {200, 150, 2},
       .outline = 700},
      {.name = "inserted bend 90, R 6 = 3T",
       .build = [] { return InsertedBend(kPi / 2, 6); },
       .thickness = 2,
       .volume = 60000,
       .formula = "the plate 200 x 150 x 2 (K 1/2 keeps its length)",
       .flat = {200, 150, 2},
       .outline = 700},
      {.name = "break corner, chamfers 10",
       .build = [] { return ChamferedTab(10); },
       .thickness = 2,
       .volume = 60000 + 150 * (72 + 3 * kPi) - 2 * 50 * 2,
       .formula = "the flanged tab less two corners of legs 10 through the 2",
       .flat = {236 + 1.5 * kPi, 150, 2},
       .outline = 2 * (386 + 1.5 * kPi) - 4 * 10 + 2 * 10 * std::sqrt(2.0)},
      BendFromTabRow("bend from a tab, 90", kPi / 2),
      BendFromTabRow("bend from a tab, 120", 2 * kPi / 3),
  };
  for (const Row &row : rows) roundtrip::Run(row);
}

// Flanges bent through other than a quarter turn, each drawn in its own plane: the flat and the
// fold back are those of the right-angle flange. (A profile left in the side face's plane with
// an obtuse angle builds a bend that its wall does not follow: not a part to unbend.)
TEST(FeatureRoundTrip, FlangesAtObtuseAndAcuteAngles) {
  const char *formula = "150 x 2 (tab 200 - 4 tan(a/2) + wall (25 - 4 + 4 cos a) / sin a) + 150 a/2 (4^2 - 2^2), "
                        "a = pi - included";
  const auto row = [&](const char *name, double included, bool flatExports) {
    const double a = kPi - included, length = TiltedFlangeLength(included);
    return Row{.name = name,
               .build = [included] { return TiltedFlange(included); },
               .thickness = 2,
               .volume = 300 * (length - 3 * a) + 150 * 6 * a,
               .formula = formula,
               .flat = {length, 150, 2},
               .outline = 2 * (length + 150),
               .flatExports = flatExports};
  };
  const Row rows[] = {row("obtuse flange, 120 included", 2 * kPi / 3, true),
                      row("obtuse flange, 135 included", 3 * kPi / 4, true),
                      row("acute flange, 60 included", kPi / 3, true)};
  for (const Row &r : rows) roundtrip::Run(r);
}

}  // namespace

}  // namespace feature_roundtrip_test
