// Mitred ends of the base contour flange through its export: the L profile's
// end plane turned about the end vector changes the volume by the tangent of
// the tilt times the section's first moment about the pivot line.
#include "contourflange/mitred_end.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "contour_test_parts.h"
#include "contourflange/contour_flange_body.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "tinsmith/zb_api.h"

namespace {

// L from (0,0,0) to (50,0,0) up to (50,0,30), T 2, R 2, radius side 2, 100
// along +y.
constexpr double kSquare = 100 * (96 + 56 + 3 * M_PI);
// The section's first moment about the vertical line through the start point.
constexpr double kMoment = 5160 + 56.0 / 3 + 144 * M_PI;

int32_t Build(QZ_tag_t profile, int extension, double startValue, double endValue, int radiusSide = 2,
              int endFlag = 0) {
  return ZB_api_base_contour_flange(profile, 2, 2, 2, 0, 1, 0, 100, 13, radiusSide, 0, 0.5, extension, 76, 76, 0, 0,
                                    0, 0, startValue, endValue, endFlag, 0, nullptr, 0, nullptr);
}

QZ_tag_t LProfile() { return kbt::PolylineWire({{0, 0, 0}, {50, 0, 0}, {50, 0, 30}}); }

TEST(MitredEnd, TiltedEndChangesTheVolumeByTheFirstMoment) {
  struct Case {
    int extension;
    double start, end;
    double volume;
    double yMin, yMax;  // the box along the run
  } cases[] = {
      {29, 0.0, 0.0, kSquare, 0, 100},
      {29, 0.3, 0.0, kSquare + kMoment * std::tan(0.3), -52 * std::tan(0.3), 100},
      {29, -0.3, 0.0, kSquare - kMoment * std::tan(0.3), 0, 100},
      {30, 0.0, 0.3, kSquare + kMoment * std::tan(0.3), 0, 100 + 52 * std::tan(0.3)},
      {6, 0.3, 0.3, kSquare + 2 * kMoment * std::tan(0.3), -52 * std::tan(0.3), 100 + 52 * std::tan(0.3)},
      {44, 0.3, 0.3, kSquare, 0, 100},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "code " << k.extension << " start " << k.start << " end " << k.end);
    const QZ_tag_t profile = LProfile();
    ASSERT_EQ(Build(profile, k.extension, k.start, k.end), 0);
    kfix::ExpectValid(profile);
    EXPECT_NEAR(kfix::Volume(profile), k.volume, 1e-6 * k.volume);
    const QZ_BOX_t box = ktest::Box(profile);
    EXPECT_NEAR(box.coord[1], k.yMin, 1e-6);
    EXPECT_NEAR(box.coord[4], k.yMax, 1e-6);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, profile).size(), 10u);
  }
}

// End flag 80 cuts the mitre into the sheet before it is thickened: a line across each wall and a
// helix across the bend, the thickness standing square to the sheet from the cut. Where the
// thickness side would stand past the plane the cut is pulled in until it meets it, so every
// segment's run-wise extent is that of the sheet (x t) or of its thickened side, and the bend's
// extent is linear in its turn. Walls 48 (z = 0) and 28 (x = 50) for radius side 2, material
// outside; 46 and 26 for radius side 1, material inside; the bend's section is 3 pi either way.
TEST(MitredEnd, SheetCutMitreThickensSquareFromTheCut) {
  struct Case {
    int side, extension;
    double start, end;
    double volume;
    double yMin, yMax;
    std::size_t faces;
  } cases[] = {
      {2, 29, 0.3, 0, 15200 + 300 * M_PI + (5104 + 147 * M_PI) * std::tan(0.3), -50 * std::tan(0.3), 100, 12},
      {2, 29, -0.3, 0, 15200 + 300 * M_PI - (5216 + 150 * M_PI) * std::tan(0.3), 0, 100, 12},
      {2, 30, 0, 0.3, 15200 + 300 * M_PI + (5104 + 147 * M_PI) * std::tan(0.3), 0, 100 + 50 * std::tan(0.3), 12},
      {2, 6, 0.3, 0.3, 15200 + 300 * M_PI + 2 * (5104 + 147 * M_PI) * std::tan(0.3), -50 * std::tan(0.3),
       100 + 50 * std::tan(0.3), 14},
      {2, 29, 0.0, 0, 15200 + 300 * M_PI, 0, 100, 10},
      {1, 29, 0.3, 0, 14400 + 300 * M_PI + (4612 + 141 * M_PI) * std::tan(0.3), -48 * std::tan(0.3), 100, 12},
      {1, 29, -0.3, 0, 14400 + 300 * M_PI - (4716 + 144 * M_PI) * std::tan(0.3), 0, 100, 12},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "side " << k.side << " code " << k.extension << " start " << k.start
                                    << " end " << k.end);
    const QZ_tag_t profile = LProfile();
    ASSERT_EQ(Build(profile, k.extension, k.start, k.end, k.side, kTWSMMitreTheSheetEndFlag), 0);
    kfix::ExpectValid(profile);
    EXPECT_NEAR(kfix::Volume(profile), k.volume, 1e-9 * k.volume);
    const QZ_BOX_t box = ktest::Box(profile);
    EXPECT_NEAR(box.coord[1], k.yMin, 1e-6);
    EXPECT_NEAR(box.coord[4], k.yMax, 1e-6);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, profile).size(), k.faces);
  }
}

TEST(MitredEnd, PlaneTurnsAboutTheEndVectorThroughThePivot) {
  const TWSMMitreEnd start{.runStart = {0, 0, 0},
                           .runEnd = {0, 100, 0},
                           .pivot = {0, 0, -2},
                           .axis = {0, 0, -1},
                           .endCode = kTWSMMitreStartEnd,
                           .value = 0.3};
  TWPoint3 at{};
  TWDirection3 n{};
  ASSERT_EQ(TWSMGetMitrePlane(start, &at, &n), 0);
  EXPECT_NEAR(n.x, std::sin(0.3), 1e-12);
  EXPECT_NEAR(n.y, std::cos(0.3), 1e-12);
  EXPECT_NEAR(at.z, -2, 0);
  TWSMMitreEnd far = start;
  far.endCode = kTWSMMitreFarEnd;
  far.value = 0.0;
  ASSERT_EQ(TWSMGetMitrePlane(far, &at, &n), 0);
  EXPECT_NEAR(n.y, -1, 1e-12);
}

TEST(MitredEnd, SteepOrNonFiniteTiltIsRefusedWithTheProfileUnchanged) {
  for (double value : {M_PI / 2, -M_PI / 2 + 1e-4, std::nan(""), double{INFINITY}}) {
    SCOPED_TRACE(value);
    const QZ_tag_t profile = LProfile();
    const snap::Part before = snap::Take(profile);
    EXPECT_EQ(Build(profile, 29, value, 0), 900);
    EXPECT_EQ(snap::Diff(before, snap::Take(profile)), "");
  }
}

// A flange on the tab's edge y = -75 straight up to z = 40: square ends build
// for every end code; a tilted end is refused with the part unchanged.
TEST(MitredEnd, EdgeFlangeBuildsSquareEndsAndRefusesTilts) {
  struct Case {
    int code;
    double value;
    int32_t status;
  } cases[] = {{29, 0.0, 0}, {30, 0.0, 0}, {6, 0.0, 0}, {29, 0.3, 900}, {30, -0.3, 900}, {44, 0.3, 0}};
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "code " << k.code << " value " << k.value);
    const QZ_tag_t tab = cftest::Tab();
    const QZ_tag_t edge = cftest::EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
    const QZ_tag_t profile = cftest::SegmentedProfile({{-100, -75, 2}, {-100, -75, 40}});
    const snap::Part before = snap::Take(tab);
    ASSERT_EQ(
        ZB_api_secondary_contour_flange(tab, profile, edge, 2, 2, 0, 2, 1, 0, 0, 200, 13, 0, 0.5, 51, 2, 2, 56, k.code,
                                        76, 76, 0, 0, 0, 0, k.value, k.value, 0, 8, 0, nullptr, 0, nullptr),
        k.status);
    if (k.status == 0)
      EXPECT_NEAR(kfix::Volume(tab), 73600 + 600 * M_PI, 1e-6);
    else
      EXPECT_EQ(snap::Diff(before, snap::Take(tab)), "");
  }
}

}  // namespace
