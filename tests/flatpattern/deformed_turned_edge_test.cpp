// A deformed region developed onto a flat edge that runs another way than the edge it hangs on.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "deformed_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/temp_index_attribute.h"

namespace deformed_turned_edge_test {

namespace {

constexpr double kPi = std::numbers::pi;

QZ_BOX_t BoxOf(QZ_tag_t entity) {
  QZ_BOX_t box{};
  EXPECT_EQ(QZ_TOPOL_find_box(entity, &box), 0);
  return box;
}

// The box of the footprint x 0..3, y 0..10 turned by the angle about the z-wise line through
// (0, 5): the corners bound it.
void TurnedFootprint(double angle, double lo[2], double hi[2]) {
  lo[0] = lo[1] = 1e300;
  hi[0] = hi[1] = -1e300;
  const double c = std::cos(angle), s = std::sin(angle);
  for (double x : {0.0, 3.0})
    for (double y : {0.0, 10.0}) {
      const double p[2] = {x * c - (y - 5) * s, 5 + x * s + (y - 5) * c};
      for (int k = 0; k < 2; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    }
}

// The flat edge is the plate's edge turned about the z-wise line through (0, 5, 0), or left where
// it was: the bend follows it as a rigid piece, its cross curve turned with the edge (swept
// unturned it lay in the plane of the turned edge and the sweep was flat, 0x80004005), and the web
// follows the bend by the same turn (placed by a turn about the crossing of the bend's old and new
// far edges it stood off the bend: at 90 degrees at x 0..10, at -30 degrees nowhere, 0x80004005).
// The piece keeps the region's volume; the bend's faces stand over the turned footprint from z 0
// to 3, and the whole piece over the same footprint to z 13.
TEST(DeformedTurnedEdge, TheRegionTurnsWithTheFlatEdge) {
  for (double angle : {0.0, kPi / 2, kPi / 6, -kPi / 6}) {
    SCOPED_TRACE(angle);
    dfix::DevelopCase c = dfix::MakeDevelopCase({{0, 5, 0}}, {{0, 0, 1}}, angle);
    int anchorEdge = 0;
    ASSERT_EQ(TWSMFindCommonEdgeOfFaces(c.d.outerPlate, c.d.outerBend, &anchorEdge), 0);
    ASSERT_EQ(TWSMPutTemporarySMIndexAttribute(c.flatEdge, anchorEdge), 0);
    TAG_LIST out;
    ASSERT_EQ(dfix::Develop(c, 1, 4, &out), 0);
    ASSERT_EQ(out.valid_count(), 1);
    const double volume = 100 + 12.5 * kPi;
    EXPECT_NEAR(kfix::Volume(out[0]), volume, 1e-9 * volume);
    kfix::ExpectValid(out[0]);
    double lo[2], hi[2];
    TurnedFootprint(angle, lo, hi);
    std::vector<QZ_BOX_t> boxes;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, out[0]))
      if (TWSMHasSMDeformBendAttribute(f, nullptr)) boxes.push_back(BoxOf(f));
    ASSERT_EQ(boxes.size(), 2u) << "both layers of the bend";
    QZ_BOX_t bend = boxes[0];
    for (int k = 0; k < 3; ++k) {
      bend.coord[k] = std::min(bend.coord[k], boxes[1].coord[k]);
      bend.coord[k + 3] = std::max(bend.coord[k + 3], boxes[1].coord[k + 3]);
    }
    const double want[6] = {lo[0], lo[1], 0, hi[0], hi[1], 3};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(bend.coord[k], want[k], 1e-6) << "bend " << k;
    // The web rises over the bend's far side, inside the footprint, to z 13.
    const QZ_BOX_t piece = BoxOf(out[0]);
    const double wantPiece[6] = {lo[0], lo[1], 0, hi[0], hi[1], 13};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(piece.coord[k], wantPiece[k], 1e-6) << "piece " << k;
  }
}

}  // namespace

namespace {

// The flat edge is looked up by its index only from compute version 4 on and with the slicer
// asked for. With the index put on another edge of the flat (the bottom's edge along x at y 0),
// version 4 with the slicer develops the region onto that edge: a quarter turn, lying 10 along
// x and 3 across from y 0. Version 3 with the slicer asked for, or version 4 without it, finds
// the flat edge where the plate's edge was and leaves the region in place (x 0..3, y 0..10).
TEST(DeformedTurnedEdge, OnlyVersionFourWithTheSlicerReadsTheIndex) {
  struct Case {
    int useSlicer;
    unsigned version;
    bool byIndex;
  };
  for (const Case &k : {Case{1, 4, true}, Case{1, 3, false}, Case{0, 4, false}}) {
    SCOPED_TRACE(testing::Message() << "slicer " << k.useSlicer << " version " << k.version);
    dfix::DevelopCase c = dfix::MakeDevelopCase({{0, 5, 0}}, {{0, 0, 1}}, 0);
    int anchorEdge = 0;
    ASSERT_EQ(TWSMFindCommonEdgeOfFaces(c.d.outerPlate, c.d.outerBend, &anchorEdge), 0);
    QZ_tag_t other = 0;
    for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, kbt::FaceAt(c.flat, 2, 0))) {
      const QZ_BOX_t b = BoxOf(e);
      if (std::fabs(b.coord[1]) < 1e-6 && std::fabs(b.coord[4]) < 1e-6) other = e;
    }
    ASSERT_NE(other, 0);
    ASSERT_EQ(TWSMPutTemporarySMIndexAttribute(other, anchorEdge), 0);
    TAG_LIST out;
    ASSERT_EQ(dfix::Develop(c, k.useSlicer, k.version, &out), 0);
    ASSERT_EQ(out.valid_count(), 1);
    const double volume = 100 + 12.5 * kPi;
    EXPECT_NEAR(kfix::Volume(out[0]), volume, 1e-9 * volume);
    const QZ_BOX_t b = BoxOf(out[0]);
    EXPECT_NEAR(b.coord[2], 0, 1e-6);
    EXPECT_NEAR(b.coord[5], 13, 1e-6);
    if (k.byIndex) {
      EXPECT_NEAR(b.coord[3] - b.coord[0], 10, 1e-6);
      EXPECT_NEAR(b.coord[4] - b.coord[1], 3, 1e-6);
      EXPECT_NEAR(std::min(std::fabs(b.coord[1]), std::fabs(b.coord[4])), 0, 1e-6) << "on the indexed edge";
    } else {
      const double want[4] = {0, 0, 3, 10};
      for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(b.coord[i], want[i], 1e-6) << i;
        EXPECT_NEAR(b.coord[i + 3], want[i + 2], 1e-6) << i + 3;
      }
    }
  }
}

}  // namespace

}  // namespace deformed_turned_edge_test
