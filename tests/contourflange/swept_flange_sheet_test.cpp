// The sweep of a contour flange's profile along its connect edge and the thickening of the swept
// sheet: the run grown by its extensions, the run-start and far-end edges marked, and the side
// faces at the two ends of the run told apart after thickening.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "contour_test_parts.h"
#include "contourflange/contour_flange_body.h"
#include "kernel_fixtures.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/temp_index_attribute.h"

namespace swept_flange_sheet_test {

namespace {

using kfix::Ask;

// A plate 50 x 20 in z = 0 whose edge along x from (0, 0, 0) to (50, 0, 0) is the connect edge,
// and the profile: a line 10 up from the edge's start, in x = 0.
struct StraightRun {
  QZ_tag_t plate = 0, edge = 0, profile = 0;
};

StraightRun MakeStraightRun() {
  StraightRun r;
  const QZ_VECTOR_t pts[4] = {{{0, 0, 0}}, {{50, 0, 0}}, {{50, 20, 0}}, {{0, 20, 0}}};
  const QZ_BODY_sheet_planar_o_t po{1, {{{0, 0, 0}}, {{0, 0, 1}}}};
  EXPECT_EQ(QZ_BODY_create_sheet_planar(4, pts, &po, &r.plate), 0);
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, r.plate)) {
    const QZ_BOX_t b = ktest::Box(e);
    if (std::fabs(b.coord[1]) < 1e-9 && std::fabs(b.coord[4]) < 1e-9) r.edge = e;
  }
  r.profile = cftest::SegmentedProfile({{0, 0, 0}, {0, 0, 10}});
  return r;
}

std::vector<QZ_tag_t> EdgesIndexed(QZ_tag_t body, int value) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, body))
    if (TWSMHasTemporarySMIndexAttributeValue(e, value)) out.push_back(e);
  return out;
}

TEST(SweptFlangeSheet, TheRunGrowsByItsExtensionsAndItsEndEdgesAreMarked) {
  struct Row {
    double before, after;
  };
  for (const Row row : {Row{0, 0}, Row{5, 0}, Row{0, 7}, Row{5, 7}}) {
    SCOPED_TRACE(row.before * 100 + row.after);
    const StraightRun r = MakeStraightRun();
    ASSERT_NE(r.edge, 0);
    int sheet = 0;
    ASSERT_EQ(TWSMSweepProfileAlongConnectEdge(r.profile, r.edge, {0, 0, 0}, {50, 0, 0}, {1, 0, 0}, row.before,
                                               row.after, &sheet),
              0);
    const QZ_BOX_t box = ktest::Box(sheet);
    EXPECT_NEAR(box.coord[0], -row.before, 1e-9);
    EXPECT_NEAR(box.coord[3], 50 + row.after, 1e-9);
    EXPECT_NEAR(kbt::Area(sheet), 10 * (50 + row.before + row.after), 1e-7);
    const std::vector<QZ_tag_t> atStart = EdgesIndexed(sheet, kTWSMBendLine1Marker);
    const std::vector<QZ_tag_t> atEnd = EdgesIndexed(sheet, kTWSMBendLine2Marker);
    ASSERT_EQ(atStart.size(), 1u);
    ASSERT_EQ(atEnd.size(), 1u);
    EXPECT_NEAR(ktest::Box(atStart[0]).coord[0], -row.before, 1e-9);
    EXPECT_NEAR(ktest::Box(atStart[0]).coord[3], -row.before, 1e-9);
    EXPECT_NEAR(ktest::Box(atEnd[0]).coord[0], 50 + row.after, 1e-9);
  }
}

// Thickened by 2 in front: one pair 50 x 10 apart by 2, a start face at x = 0 and an end face at
// x = 50, each 10 x 2; the solid 1000. A wire is no sheet: the kernel's refusal, the body given back.
TEST(SweptFlangeSheet, ThickeningTellsTheRunsEndsApart) {
  const StraightRun r = MakeStraightRun();
  int body = 0;
  ASSERT_EQ(TWSMSweepProfileAlongConnectEdge(r.profile, r.edge, {0, 0, 0}, {50, 0, 0}, {1, 0, 0}, 0, 0, &body), 0);
  TAG_LIST sheetFaces, offsetFaces, startFaces, endFaces;
  ASSERT_EQ(TWSMThickenSweptFlangeSheet(&body, 2, 0, 1e-8, &sheetFaces, &offsetFaces, &startFaces, &endFaces), 0);
  EXPECT_NEAR(kfix::Volume(body), 1000, 1e-7);
  ASSERT_EQ(sheetFaces.count(), 1);
  ASSERT_EQ(offsetFaces.count(), 1);
  EXPECT_NEAR(kbt::Area(sheetFaces[0]), 500, 1e-7);
  EXPECT_NEAR(kbt::Area(offsetFaces[0]), 500, 1e-7);
  ASSERT_EQ(startFaces.count(), 1);
  ASSERT_EQ(endFaces.count(), 1);
  EXPECT_NEAR(ktest::Box(startFaces[0]).coord[3], 0, 1e-9);
  EXPECT_NEAR(ktest::Box(endFaces[0]).coord[0], 50, 1e-9);
  EXPECT_NEAR(kbt::Area(startFaces[0]), 20, 1e-7);
  EXPECT_NEAR(kbt::Area(endFaces[0]), 20, 1e-7);

  int wire = static_cast<int>(cftest::SegmentedProfile({{0, 0, 0}, {0, 0, 10}}));
  const int given = wire;
  TAG_LIST a, b, c, d;
  EXPECT_NE(TWSMThickenSweptFlangeSheet(&wire, 2, 0, 1e-8, &a, &b, &c, &d), 0);
  EXPECT_EQ(wire, given);
  EXPECT_TRUE(kfix::Alive(given));
  EXPECT_EQ(a.count() + b.count() + c.count() + d.count(), 0);
}

}  // namespace

}  // namespace swept_flange_sheet_test
