// The deformed bend of a flange on the round edge of a disc tab: the strips split off both
// layers, their deformed-bend attributes, and the refusals of a flat bend and a sheet of no
// thickness.
#include "contourflange/curved_edge_bend.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "contour_test_parts.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/edge_curve_queries.h"
#include "tinsmith/zb_api.h"

namespace curved_edge_bend_test {

namespace {

using kfix::Ask;

// A disc of radius 50 and thickness 1, its top face and the round edge of that face.
struct Disc {
  QZ_tag_t body = 0, top = 0, edge = 0;
};

Disc MakeDisc() {
  Disc d;
  if (QZ_BODY_create_sheet_circle(50, nullptr, &d.body) != QZ_ERROR_no_errors ||
      ZB_api_create_tab(d.body, 0, 0, 1, 1, 1) != 0)
    return {};
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, d.body)) {
    const QZ_BOX_t box = ktest::Box(f);
    if (std::fabs(box.coord[2] - 1) < 1e-9 && std::fabs(box.coord[5] - 1) < 1e-9) d.top = f;
  }
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, d.body))
    if (d.top && TWSMGetLayerFaceOfEdge(e) == static_cast<int>(d.top)) d.edge = e;
  return d;
}

int Bend(const Disc &d, double thickness, double included) {
  double a[3] = {48, 0, 1}, b[3] = {48, 0, 1};  // the whole round edge
  return TWSMCreateDeformedFlangeBend({.partBody = static_cast<int>(d.body),
                                       .connectEdge = static_cast<int>(d.edge),
                                       .layerFace = static_cast<int>(d.top),
                                       .a = a,
                                       .b = b,
                                       .radius = 1,
                                       .includedAngle = included,
                                       .neutralFactor = 0.5,
                                       .thickness = thickness,
                                       .namingTag = 0,
                                       .featureType = 25,
                                       .computeVersion = 8,
                                       .namingOwner = 0});
}

// The strip beside the round edge, the width of the quarter-turn bend's developed length: with
// R 1, T 1 on the connect edge's own layer r = R + T = 2, s = r / tan(pi / 4) = 2 and the rebuild's
// factor NF' = (s / (pi / 2) - R) / T = 4 / pi - 1 makes (R + NF' T) pi / 2 = s.
TEST(CurvedEdgeBend, StripOffTheRoundEdgeOfADisc) {
  const double s = 2 / std::tan(M_PI / 4), nf = 4 / M_PI - 1;
  EXPECT_NEAR(nf, 0.273240, 1e-6);
  EXPECT_NEAR((1 + nf * 1) * M_PI / 2, s, 1e-8);
  const Disc d = MakeDisc();
  ASSERT_TRUE(d.body && d.top && d.edge);
  const double direction[3] = {-1, 0, 0}, a[3] = {48, 0, 1};
  int strip = 0;
  ASSERT_EQ(TWSMImprintOffsetEdgeCurveOnFace(static_cast<int>(d.top), static_cast<int>(d.edge), direction, s, a, a,
                                             &strip),
            0);
  ASSERT_NE(strip, 0);
  EXPECT_NEAR(kbt::Area(strip), M_PI * (50 * 50 - 48 * 48), 1e-6);
  // The strip's inner bound is the concentric circle itself, so the bend folded about it is a torus.
  int circles = 0;
  for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, static_cast<QZ_tag_t>(strip))) {
    QZ_tag_t curve = 0;
    QZ_CIRCLE_sf_t c{};
    ASSERT_EQ(QZ_EDGE_ask_curve(e, &curve), 0);
    if (QZ_CIRCLE_ask(curve, &c) == 0 && std::fabs(c.radius - 48) < 1e-12) ++circles;
  }
  EXPECT_EQ(circles, 1);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, d.body).size(), 4u);  // top ring, the rest of the top, bottom, side
}

TEST(CurvedEdgeBend, FlatBendAndNoThicknessAreRefused) {
  for (const auto &[thickness, included] : {std::pair{1.0, M_PI}, std::pair{1.0, M_PI - 5e-9}, std::pair{0.0, M_PI / 2},
                                            std::pair{1e-9, M_PI / 2}}) {
    const Disc d = MakeDisc();
    ASSERT_TRUE(d.body && d.top && d.edge);
    EXPECT_EQ(Bend(d, thickness, included), TW_E_FAIL);
  }
}

int SolidPieces(QZ_tag_t body) {
  int solid = 0;
  for (QZ_tag_t region : Ask(QZ_BODY_ask_regions, body)) {
    QZ_logical_t is = QZ_LOGICAL_false;
    EXPECT_EQ(QZ_REGION_is_solid(region, &is), 0);
    solid += is ? 1 : 0;
  }
  return solid;
}

// The folded bend over the whole round edge, united with what is left of the disc: the ring
// r 48..50 folds a quarter turn about the circle r 48, z -1, so the part is the disc r 48 and, by
// Pappus, the quarter annulus 1..2 (area 3 pi / 4, centroid 28 / (9 pi) out from the tube's centre
// in r) swept round: 2304 pi + 72 pi^2 + 14 pi / 3.
TEST(CurvedEdgeBend, RoundEdgeBendUnitesIntoOneExactSolid) {
  const Disc d = MakeDisc();
  ASSERT_TRUE(d.body && d.top && d.edge);
  ASSERT_EQ(Bend(d, 1, M_PI / 2), 0);
  EXPECT_EQ(SolidPieces(d.body), 1);
  kfix::ExpectValid(d.body);
  EXPECT_NEAR(kfix::Volume(d.body), 2304 * M_PI + 72 * M_PI * M_PI + 14 * M_PI / 3, 1e-9);
}

// A failure after the strips were cut and the bend folded (its thickening refused) takes the disc
// back to exactly where it was.
TEST(CurvedEdgeBend, RoundEdgeBendRefusedLateLeavesTheDiscAsItWas) {
  const Disc d = MakeDisc();
  ASSERT_TRUE(d.body && d.top && d.edge);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_thicken_3", QZ_ERROR_thicken_failed), 0);
  EXPECT_EQ(Bend(d, 1, M_PI / 2), TW_E_FAIL);
  kfix::ExpectValid(d.body);
  EXPECT_NEAR(kfix::Volume(d.body), 2500 * M_PI, 1e-9);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, d.body).size(), 3u);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, d.body).size(), 2u);
}

// A contour flange as a host asks it on the disc's whole round edge (T 1, R 1, a full turn).
int FlangeRoundTheEdge(const Disc &d, const std::vector<std::array<double, 3>> &points, double turn = 2 * M_PI) {
  const QZ_tag_t profile = cftest::SegmentedProfile(points);
  return ZB_api_secondary_contour_flange(static_cast<int>(d.body), static_cast<int>(profile), static_cast<int>(d.edge),
                                         1, 1, 0, 2, 0, 1, 0, turn, 13, 0, 0.5, 51, 2, 2, 56, 44, 76, 76, 0, 0, 0,
                                         0, 0, 0, 0, 8, 0, nullptr, 0, nullptr);
}

// A contour flange on the whole round edge of the disc, the profile straight down 38 from it
// (R 1, T 1): the ring r 48..50 folds a quarter turn about the circle r 48, z -1 (the bend's
// section the quarter annulus 1..2) and the flange is the tube r 49..50 from z -1 down to -37,
// swept once round the edge and united at the bend's end annulus:
// 48^2 pi + 72 pi^2 + 14 pi / 3 (Pappus) + 99 pi * 36.
// Flanges over one radian of the disc's closed edge: the run's ends are imprinted on the edge and
// the piece between them, leaving the start along the run, is swept. A flat ring out to r 80 adds
// (80^2 - 50^2) / 2 exactly. Bent down 38 (as round the whole edge), the disc is cut back to r 48
// over the run and a relief goes through it at each end inside the edge: what the bottom face
// lost beyond the strip, times T, is all the Pappus figure misses (per radian: bend
// 36 pi + 7 / 3, tube 99 / 2 * 36).
TEST(CurvedEdgeBend, FlangesOverPartOfTheRoundEdgeThroughTheExport) {
  {
    const Disc d = MakeDisc();
    ASSERT_TRUE(d.body && d.top && d.edge);
    ASSERT_EQ(FlangeRoundTheEdge(d, {{50, 0, 1}, {80, 0, 1}}, 1.0), 0);
    kfix::ExpectValid(d.body);
    EXPECT_EQ(SolidPieces(d.body), 1);
    EXPECT_NEAR(kfix::Volume(d.body), 2500 * M_PI + 1950, 1e-9 * (2500 * M_PI + 1950));
    EXPECT_NEAR(ktest::Box(d.body).coord[3], 80, 1e-6);
  }
  const Disc d = MakeDisc();
  ASSERT_TRUE(d.body && d.top && d.edge);
  ASSERT_EQ(FlangeRoundTheEdge(d, {{50, 0, 1}, {50, 0, -37}}, 1.0), 0);
  kfix::ExpectValid(d.body);
  EXPECT_EQ(SolidPieces(d.body), 1);
  double bottom = 0;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, d.body)) {
    const QZ_BOX_t b = ktest::Box(f);
    if (std::fabs(b.coord[2]) < 1e-9 && std::fabs(b.coord[5]) < 1e-9) bottom += kbt::Area(f);
  }
  const double strip = (2500 - 2304) / 2.0;
  const double relief = 2500 * M_PI - strip - bottom;
  EXPECT_GT(relief, 2 * 2 * 2);  // two reliefs, each at least its width times its depth
  const double pappus = 2500 * M_PI - strip + 36 * M_PI + 7.0 / 3 + 99.0 / 2 * 36;
  EXPECT_NEAR(kfix::Volume(d.body) + relief, pappus, 1e-9 * pappus);
  EXPECT_NEAR(ktest::Box(d.body).coord[2], -37, 1e-6);
}

TEST(CurvedEdgeBend, FlangeRoundTheWholeEdgeThroughTheExport) {
  const Disc d = MakeDisc();
  ASSERT_TRUE(d.body && d.top && d.edge);
  ASSERT_EQ(FlangeRoundTheEdge(d, {{50, 0, 1}, {50, 0, -37}}), 0);
  kfix::ExpectValid(d.body);
  EXPECT_EQ(SolidPieces(d.body), 1);
  EXPECT_NEAR(kfix::Volume(d.body), 2304 * M_PI + 72 * M_PI * M_PI + 14 * M_PI / 3 + 99 * M_PI * 36, 1e-9);
  // Disc top and bottom, the bend's two tori, the tube's two cylinders and its end annulus.
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, d.body).size(), 7u);
  const QZ_BOX_t box = ktest::Box(d.body);
  EXPECT_NEAR(box.coord[0], -50, 1e-6);
  EXPECT_NEAR(box.coord[2], -37, 1e-6);
  EXPECT_NEAR(box.coord[5], 1, 1e-6);
}

// Flanges once round the disc's edge that continue its top face (no bend at the edge): a flat
// ring out to r 80 widens the disc to 80^2 pi; a ring that then turns up 30 (its sheet has three
// faces, thickened face by face and united) adds the flat r 50..79, the corner's torus ring
// (section the quarter annulus 1..2 about r 79, z 2: 118.5 pi^2 + 14 pi / 3 by Pappus) and the
// tube r 80..81, z 2..31.
TEST(CurvedEdgeBend, FlangesContinuingTheDiscRoundTheWholeEdge) {
  const struct {
    const char *name;
    std::vector<std::array<double, 3>> profile;
    double volume;
  } cases[] = {
      {"flat ring", {{50, 0, 1}, {80, 0, 1}}, 6400 * M_PI},
      {"ring turning up",
       {{50, 0, 1}, {80, 0, 1}, {80, 0, 31}},
       (2500 + 3741 + 4669) * M_PI + 118.5 * M_PI * M_PI + 14 * M_PI / 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const Disc d = MakeDisc();
    ASSERT_TRUE(d.body && d.top && d.edge);
    ASSERT_EQ(FlangeRoundTheEdge(d, c.profile), 0);
    kfix::ExpectValid(d.body);
    EXPECT_EQ(SolidPieces(d.body), 1);
    EXPECT_NEAR(kfix::Volume(d.body), c.volume, 1e-9 * c.volume);
    EXPECT_NEAR(ktest::Box(d.body).coord[5], c.profile.back()[2], 1e-6);
  }
  // The rings' union refused: the call fails and the disc is exactly as it was.
  const Disc d = MakeDisc();
  ASSERT_TRUE(d.body && d.top && d.edge);
  const snap::Part before = snap::Take(d.body);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_unite_bodies", QZ_ERROR_modelling_failure), 0);
  EXPECT_NE(FlangeRoundTheEdge(d, {{50, 0, 1}, {80, 0, 1}, {80, 0, 31}}), 0);
  QZ_TEST_clear_failures();
  EXPECT_EQ(snap::Diff(before, snap::Take(d.body)), "");
}

}  // namespace

}  // namespace curved_edge_bend_test
