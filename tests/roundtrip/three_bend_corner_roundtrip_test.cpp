// Round trips of a three-bend corner built through the exports as a host builds it: the tab
// x -50..50, y -30..30, z 0..t; a wall up outside its edge y = 30 (inner radius R3, up to
// z = 30); flange A along the tab's edge x = 50 and flange B along the wall's end edge x = 50,
// both of inner radius r. Outside the wall's bend, A is bent down and B out (+y); inside it, A is
// bent up and B in (-y), short enough to stay clear of each other. A's and B's bends end against
// the wall's bend at the curved corner edge x = 50.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "kernel_fixtures.h"
#include "roundtrip_support.h"
#include "sm_parts.h"

namespace three_bend_corner_roundtrip_test {

namespace {

using roundtrip::kPi;
using roundtrip::Part;
using roundtrip::Row;

constexpr double kHalfX = 50, kHalfY = 30, kHeight = 30;

struct Corner {
  bool outside;   // A down and B out; else A up and B in
  double t, R3, r;
  double a, b;    // the flat lengths of A and of B beyond their bends
};

int Flange(QZ_tag_t body, QZ_tag_t side, QZ_tag_t edge, const std::vector<std::array<double, 3>> &profile,
           const Corner &c) {
  TWSMFlangeParams p{};
  p.body = body;
  p.profile = roundtrip::Polyline(profile, true);
  p.sideFace = side;
  p.edge = edge;
  p.thickness = c.t;
  p.positionCode = 9;
  p.bendRadius = c.r;
  p.neutralFactor = 0.5;
  p.bendAngle = kPi / 2;
  p.reliefType = 51;
  p.extentCode = 13;
  p.offsetCode = 44;
  p.computeVersion = 7;
  if (!p.profile) return 1;
  const int status = ZB_api_create_flange(p);
  QZ_ENTITY_delete(1, &p.profile);
  return status;
}

// The planar face lying in x = 50 that reaches the top of the wall.
QZ_tag_t EndFace(QZ_tag_t body) {
  return smparts::FirstFace(body, QZ_CLASS_plane, [&](QZ_tag_t face, QZ_tag_t) {
    QZ_BOX_t b{};
    return QZ_TOPOL_find_box(face, &b) == 0 && std::fabs(b.coord[0] - kHalfX) < 1e-7 &&
           std::fabs(b.coord[3] - kHalfX) < 1e-7 && std::fabs(b.coord[5] - kHeight) < 1e-7;
  });
}

// Each profile is drawn in its side face's plane, its ends on the plane of the face opposite the
// edge, reaching as far as the flange's flat end (position 9 puts the flange outside the edge).
Part OpenCorner(const Corner &c) {
  Part p;
  p.body = roundtrip::Tab(-kHalfX, -kHalfY, kHalfX, kHalfY, c.t);
  if (!p.body) return {0, 0, 1};
  TWSMFlangeParams wall{};
  if ((p.status = smparts::SideFlangeRequest(p.body, {1, kHalfY, kHalfX}, c.R3, c.t, kHeight, 0.5, &wall)) != 0)
    return p;
  p.status = ZB_api_create_flange(wall);
  QZ_ENTITY_delete(1, &wall.profile);
  if (p.status) return p;

  // The tab's, the wall bend's and the wall's ends at x = 50 are one face; A takes its edge
  // with the tab's bottom (outside) or top (inside).
  const double t = c.t, x = kHalfX, y = kHalfY;
  const QZ_tag_t side = EndFace(p.body);
  const QZ_tag_t edgeA = smparts::CommonEdge(side, roundtrip::PlaneFaceAt(p.body, 2, c.outside ? 0 : t));
  if (!side || !edgeA) return {p.body, 0, 1};
  const double zA = c.outside ? -(c.a + c.r) : c.a + c.r + t, zFrom = c.outside ? t : 0;
  if ((p.status = Flange(p.body, side, edgeA, {{x, -y, zFrom}, {x, -y, zA}, {x, y, zA}, {x, y, zFrom}}, c)) != 0)
    return p;

  // The wall's flat runs from z = t + R3 to the top, its faces at y = 30 + R3 and 30 + R3 + t.
  const double z0 = t + c.R3, in = y + c.R3, out = in + t;
  const QZ_tag_t edgeB =
      smparts::CommonEdge(EndFace(p.body), roundtrip::PlaneFaceAt(p.body, 1, c.outside ? out : in));
  if (!edgeB) return {p.body, 0, 1};
  const double yFrom = c.outside ? in : out, yB = c.outside ? out + c.r + c.b : in - c.r - c.b;
  p.status = Flange(p.body, EndFace(p.body), edgeB,
                    {{x, yFrom, z0}, {x, yB, z0}, {x, yB, kHeight}, {x, yFrom, kHeight}}, c);
  p.stationary = roundtrip::PlaneFaceAt(p.body, 2, 0);
  return p;
}

double Ring(double r, double t) { return kPi / 4 * ((r + t) * (r + t) - r * r); }
double Developed(double r, double t) { return (r + t / 2) * kPi / 2; }
double WallRun(const Corner &c) { return kHeight - c.t - c.R3; }

// The tab, the wall's bend and flat along 100, A's along 60, B's along the wall's flat.
double Volume(const Corner &c) {
  const double run = WallRun(c);
  return 6000 * c.t + 100 * (Ring(c.R3, c.t) + c.t * run) + 60 * (Ring(c.r, c.t) + c.t * c.a) +
         run * (Ring(c.r, c.t) + c.t * c.b);
}

// The flat: the tab, the wall developed beyond y = 30, A and B developed beyond x = 50 side by
// side, the wall's developed bend between them (a notch as deep as the shorter of the two).
std::array<double, 3> FlatBox(const Corner &c) {
  const double xa = Developed(c.r, c.t) + c.a, xb = Developed(c.r, c.t) + c.b;
  return {100 + std::max(xa, xb), 60 + Developed(c.R3, c.t) + WallRun(c), c.t};
}
double Outline(const Corner &c) {
  const double xa = Developed(c.r, c.t) + c.a, xb = Developed(c.r, c.t) + c.b;
  return 2 * (160 + xa + xb + Developed(c.R3, c.t) + WallRun(c));
}

std::string Name(const Corner &c) {
  return std::string(c.outside ? "outside" : "inside") + " t " + std::to_string(c.t) + " R3 " +
         std::to_string(c.R3) + " r " + std::to_string(c.r);
}

const Corner kOutside{true, 1, 2, 2, 13, 12}, kInside{false, 1.5, 10, 2, 3, 4};

TEST(ThreeBendCornerRoundTrip, OpenCornersFlattenAndFoldBack) {
  for (const Corner &c : {kOutside, kInside, Corner{true, 2, 6, 3, 10, 20}})
    roundtrip::Run({.name = Name(c),
                    .build = [c] { return OpenCorner(c); },
                    .thickness = c.t,
                    .volume = Volume(c),
                    .formula = "tab 100 x 60 t + 100 (ring(R3) + t wall) + 60 (ring(r) + t a) + wall (ring(r) + t b), "
                               "ring(R) = pi/4 ((R + t)^2 - R^2), wall = 30 - t - R3",
                    .flat = FlatBox(c),
                    .outline = Outline(c),
                    .version = 7});
}

// Closed (closure 103), A and B run on along their bends to the plane through the corner edge's
// middle that halves the corner, y + z = 30 + t + R3, each by its distance less 2e-5.
// Outside the wall's bend they run from one thickness inside their bends: at the bend line each
// reaches R3 + t past the wall's bend, where the flat has only the developed bend (R3 + t/2) pi/2
// between them. They would overlap by 2 (R3 + t) - (R3 + t/2) pi/2 or more (2.073 here), whatever
// the radius: the unbend refuses and leaves the part exactly as it was.
// Inside it they run from their bends' ends, each by R3 - r (B's bend axis lies at y = 30 + R3 - r,
// and the plane meets it at z = t + r, A's bend axis): in the flat they stop short of each other
// by (R3 + t/2) pi/2 - 2 (R3 - r) (0.886 here), and the part comes back from its flat. Where a
// flange's moved end meets its wall's tangency with the bend a few 1e-7 off the run-on patch's
// corner (t 1 R3 6 and t 2 R3 8: a sliver 5.65e-7 across, which no flat holds), the closing
// collapses the sliver.
// Closed with treatment 106 the flanges stop 0.05 t short of each other's (R3 - r - 0.05 t on), and
// a corner face between their ends closes the rest over the wall's bend (two faces fitted to the
// bends' ends and the wall's end arcs). The unbend opens the corner and lays it out in the flat as
// the planar patch between the developed bends' ends up to where the flanges' mitred ends meet;
// the rebend takes that patch away and closes the corner again. The doubly curved corner has no
// development of its own area, so the flat holds the patch, not the corner's volume. The fold
// back fits the corner's two faces afresh to the same edges: the fit lands 1e-6 off the
// closing's (the faces' boxes 1.2e-6 apart). Those two faces lie up to 1.9e-3 off their own
// edges (t 1.5 R3 10: the precision their edges need), so the volume read of the part moves with
// every fit: 1.1e-8 of it at t 1.5 R3 10, 5.2e-9 at t 2 R3 8, 1.3e-11 at t 1 R3 6.
struct Closed {
  Corner corner;
  int treatment;
  int expected;              // the round trip's answer: 0, or 900 with the part as it was
  double refitVolume = 1e-8;  // relative, the plugged corner's part given back against the closed
};

// The spread each plugged row's refit reads, as measured: t 1.5 R3 10 1.115e-8 (above the default
// 1e-8: its corner faces lie farthest off their edges, 1.9e-3), t 1 R3 6 1.26e-11, t 2 R3 8 5.2e-9.
constexpr double kInsideRefitSpread = 2e-8, kSmallCornerRefitSpread = 1e-9;

// How far A and B run on past the wall's bend line inside it, at their bends' flat ends: to the
// dividing plane less 2e-5, or, plugged, 0.05 t short of each other.
double Reach(const Closed &k) {
  const Corner &c = k.corner;
  return c.R3 - c.r - (k.treatment == 106 ? 0.05 * c.t : 2e-5);
}

// What the run-ons add inside the wall's bend, reach L: each flange's flat runs on to the dividing
// plane, L at its bend and one less for each unit out (45 degrees), t (a L - a^2/2); each bend runs
// on from nothing at its start to L at its flat, evenly along its developed width (a triangle of
// the flat, mapped back radially), Ring(r) L / 2. The flat keeps them as they are.
double InsideRunOns(const Closed &k) {
  const Corner &c = k.corner;
  const double l = Reach(k);
  return c.t * (c.a * l - c.a * c.a / 2) + c.t * (c.b * l - c.b * c.b / 2) + Ring(c.r, c.t) * l;
}

// The flat's outline inside the wall's bend, corner by corner from the tab's far side: 100 + A's
// width, A's outer side 60 + L - a, its mitred end a sqrt 2, A's bend's run-on hypot(d, L) back to
// the wall's bend, the wall's developed end between the run-ons, B's likewise, B's outer side
// wall + L - b, the wall's top 100 + B's width, the far side 60 + the wall developed (d the
// flanges' developed bend, widths d + a and d + b). Plugged, the laid-out corner takes the place of
// the bends' run-ons and the wall's end between them: two sides of the patch, gap/sqrt 2 each way.
double InsideOutline(const Closed &k) {
  const Corner &c = k.corner;
  const double l = Reach(k), d = Developed(c.r, c.t), wallBend = Developed(c.R3, c.t), run = WallRun(c);
  const double between = k.treatment == 106 ? (wallBend - 2 * l) * std::sqrt(2.0) : 2 * std::hypot(d, l) + wallBend;
  return 2 * (100 + 60) + 2 * d + 2 * run + 2 * l + wallBend + (c.a + c.b) * std::sqrt(2.0) + between;
}

class ClosedThreeBendCorner : public ::testing::TestWithParam<Closed> {};

// The open corner closed (closure 103) at its corner edge as a host finds it, from A's and B's
// bends; status 1 when the open corner has not its six bends or the edge is not found.
Part ClosedCorner(const Closed &k) {
  const Corner &c = k.corner;
  Part p = OpenCorner(c);
  if (p.status) return p;
  const std::vector<int32_t> bends = roundtrip::AllBends(p.body);
  if (bends.size() != 6) return {p.body, p.stationary, 1};
  int32_t edge = 0;
  for (size_t i = 0; i < bends.size() && !edge; ++i)
    for (size_t j = i + 1; j < bends.size() && !edge; ++j) {
      const int32_t pair[2] = {bends[i], bends[j]};
      if (ZB_api_FindCornerEdge(pair, 1, &edge, nullptr, nullptr) != 0) edge = 0;
    }
  if (!edge) return {p.body, p.stationary, 1};
  double diameter = c.t;
  p.status = ZB_api_close_corner(p.body, &edge, 1, 103, c.t, k.treatment, &diameter, 0.2, 0.5, 7, 0, 0, 0, 0, 0, 0, 0,
                                 0, nullptr, 0);
  return p;
}

TEST_P(ClosedThreeBendCorner, RoundTripsOrIsRefused) {
  const Closed &k = GetParam();
  const Corner &c = k.corner;
  SCOPED_TRACE(Name(c) + " treatment " + std::to_string(k.treatment));
  const Part p = ClosedCorner(k);
  ASSERT_EQ(p.status, 0);
  // The closed part measured once, for the unbend's refusal or the round trip.
  const roundtrip::Measure folded = roundtrip::Take(p.body);
  const double closed = folded.volume;
  const bool plugged = k.treatment == 106;
  if (k.expected == 0 && !plugged) {
    EXPECT_NEAR(closed, Volume(c) + InsideRunOns(k), 1e-9 * closed)
        << "the open corner + t (a L - a^2/2) + t (b L - b^2/2) + ring(r) L, L = R3 - r - 2e-5";
  } else {
    // Outside the run-ons overlap, and the plug's faces are fitted: no development to measure by.
    EXPECT_GT(closed, Volume(c) + 1) << "the corner closed";
  }
  const std::vector<int32_t> bends = roundtrip::AllBends(p.body);
  if (k.expected != 0) {
    EXPECT_EQ(roundtrip::UnbendOrRefuse(p.body, p.stationary, folded, bends, c.t, 7), k.expected);
  } else {
    // The flat: A's bend (the one along y) ending R3 - r past y = 30 and B's beginning as far
    // before the wall's developed bend ends (read off face boxes, which hold the fitted faces
    // within 1e-7); then the fold back. The run-ons develop as they are, so the flat holds the
    // closed part's volume; plugged, the run-ons and the laid-out corner (below).
    std::vector<ZB_SheetMetalId> ids;
    for (int32_t b : bends) ids.push_back(roundtrip::IdOf(b));
    const ZB_SheetMetalId stationary = roundtrip::IdOf(p.stationary);
    EXPECT_EQ(roundtrip::CurvesAloneLeaveThePart(p.body, p.stationary), 0);
    // The flat exports change the body they are given: each takes a copy of the closed part.
    const Part forCurves = roundtrip::CopyOf(p), forSolid = roundtrip::CopyOf(p);
    ASSERT_TRUE(forCurves.body && forCurves.stationary && forSolid.body && forSolid.stationary) << "copy";
    ASSERT_EQ(ZB_api_unbend(p.body, p.stationary, c.t, bends.data(), static_cast<uint32_t>(bends.size()), 7, 1, 0, 0),
              0);
    const roundtrip::Measure flat = roundtrip::Take(p.body);
    const double reach = Reach(k), wallBend = Developed(c.R3, c.t);
    double endA = -1e9, startB = 1e9;
    for (const ZB_SheetMetalId &id : ids) {
      QZ_BOX_t box{};
      ASSERT_EQ(QZ_TOPOL_find_box(roundtrip::FaceWithId(p.body, id), &box), 0);
      if (box.coord[1] < 0)
        endA = std::max(endA, box.coord[4]);
      else if (box.coord[1] > kHalfY)
        startB = std::min(startB, box.coord[1]);
    }
    constexpr double kBoxMargin = 1e-7;
    EXPECT_NEAR(endA, kHalfY + reach, kBoxMargin + 1e-9) << "A's bend's end in the flat";
    EXPECT_NEAR(startB, kHalfY + wallBend - reach, kBoxMargin + 1e-9) << "B's bend's end in the flat";
    // The faces the folded part has no id for: the laid-out corner's two, on the flat's two sides,
    // each the patch from (50, 30) along A's end to (50 + d, 30 + reach), in to where the flanges'
    // mitred ends meet (as far in as half their gap), out to B's end and back along the wall's
    // developed end (d, A's and B's developed bend).
    const double d = Developed(c.r, c.t), gap = wallBend - 2 * reach;
    const std::array<std::array<double, 2>, 5> patch{{{kHalfX, kHalfY},
                                                      {kHalfX + d, kHalfY + reach},
                                                      {kHalfX + d - gap / 2, kHalfY + wallBend / 2},
                                                      {kHalfX + d, kHalfY + wallBend - reach},
                                                      {kHalfX, kHalfY + wallBend}}};
    double patchArea = 0;
    for (size_t i = 0; i < patch.size(); ++i) {
      const auto &a = patch[i], &b = patch[(i + 1) % patch.size()];
      patchArea += (a[0] * b[1] - b[0] * a[1]) / 2;
    }
    // The flat by hand: the open corner's (K 1/2 keeps its volume), the run-ons, the laid-out corner.
    const double flatArea = (Volume(c) + InsideRunOns(k)) / c.t + (plugged ? patchArea : 0);
    EXPECT_NEAR(flat.volume, flatArea * c.t, 1e-9 * flat.volume)
        << "the open corner + the run-ons (+ the laid-out corner t), L = " << reach;
    const std::array<double, 3> want = FlatBox(c);
    // The kernel's box of a face grows by its edges' precision, 1e-7 here, on each side.
    const double boxSlack = 1e-9 * 130 + 2 * kBoxMargin;
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(flat.box.coord[i + 3] - flat.box.coord[i], want[i], boxSlack) << "flat extent " << i;
    // The flat exports of the closed part lay out the flat the unbend makes: the outline by hand,
    // the flat solid its volume and box.
    const roundtrip::FlatCurves curves = roundtrip::CurvesOf(forCurves.body, forCurves.stationary);
    EXPECT_EQ(curves.status, 0) << "flat-pattern curves";
    if (curves.status == 0) {
      EXPECT_NEAR(curves.area - curves.holes, flatArea, 1e-9 * flatArea) << "outline area";
      EXPECT_NEAR(curves.length, InsideOutline(k), 1e-9 * InsideOutline(k))
          << "2 (100 + 60) + 2 d + 2 wall + 2 L + wall's bend + (a + b) sqrt 2 + (2 hypot(d, L) + wall's bend, "
             "plugged: (wall's bend - 2 L) sqrt 2)";
    }
    const roundtrip::Reference ref = roundtrip::ReferenceOn(forSolid.stationary);
    const int solid = ZB_api_FlattenAsSolid(forSolid.body, ref.edge, ref.vertex, 0, 0, 13, 44, 44, 0, 0, 44, 44, 0, 0,
                                            1, 0, 0);
    EXPECT_EQ(solid, 0) << "flat solid";
    if (solid == 0) {
      EXPECT_NEAR(kfix::Volume(forSolid.body), flat.volume, 1e-9 * flat.volume) << "flat solid volume";
      QZ_BOX_t box{};
      ASSERT_EQ(QZ_TOPOL_find_box(forSolid.body, &box), 0);
      std::array<double, 3> got = {box.coord[3] - box.coord[0], box.coord[4] - box.coord[1],
                                   box.coord[5] - box.coord[2]},
                            laid = want;
      std::sort(got.begin(), got.end());
      std::sort(laid.begin(), laid.end());
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], laid[i], boxSlack) << "flat solid extent " << i;
    }
    for (QZ_tag_t scratch : {forCurves.body, forSolid.body}) QZ_ENTITY_delete(1, &scratch);
    std::vector<roundtrip::FaceRecord> laidOut;
    for (const roundtrip::FaceRecord &f : flat.faces)
      if (f.named && std::none_of(folded.faces.begin(), folded.faces.end(), [&](const roundtrip::FaceRecord &g) {
            return g.named && g.id.word0 == f.id.word0 && g.id.word1 == f.id.word1;
          }))
        laidOut.push_back(f);
    ASSERT_EQ(laidOut.size(), plugged ? 2u : 0u) << "faces new to the flat";
    for (const roundtrip::FaceRecord &f : laidOut) {
      EXPECT_NEAR(f.area, patchArea, 1e-9 * patchArea) << "the laid-out corner";
      EXPECT_TRUE(std::fabs(f.centre[2]) < 1e-9 || std::fabs(f.centre[2] - c.t) < 1e-9) << f.centre[2];
    }
    ASSERT_EQ(roundtrip::RebendByIds(p.body, ids, stationary, c.t, 7), 0);
    if (plugged)
      roundtrip::ExpectSame(folded, roundtrip::Take(p.body), 1e-9 * 100, "after the round trip", k.refitVolume, 2e-6);
    else
      roundtrip::ExpectSame(folded, roundtrip::Take(p.body), 1e-9 * 100, "after the round trip");
  }
  QZ_tag_t body = p.body;
  QZ_ENTITY_delete(1, &body);
}

INSTANTIATE_TEST_SUITE_P(Corners, ClosedThreeBendCorner,
                         ::testing::Values(Closed{kOutside, 105, 900}, Closed{kOutside, 106, 900},
                                           Closed{kInside, 105, 0}, Closed{{false, 1, 6, 2, 3, 4}, 105, 0},
                                           Closed{{false, 2, 8, 2, 3, 4}, 105, 0},
                                           Closed{kInside, 106, 0, kInsideRefitSpread},
                                           Closed{{false, 1, 6, 2, 3, 4}, 106, 0, kSmallCornerRefitSpread},
                                           Closed{{false, 2, 8, 2, 3, 4}, 106, 0}));

}  // namespace

}  // namespace three_bend_corner_roundtrip_test
