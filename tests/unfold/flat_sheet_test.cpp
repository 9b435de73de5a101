/*
 * Flattens the boundary of a bracket's bend into a planar sheet and checks its size, its position
 * and the edge pairs that tie it back to the bend. One helper builds the boundary sheet, its pairs
 * and its development frame; the flattening then turns the sheet into the strip and repoints the
 * pairs at the strip's edges. The failure cases require the pairs to stay as they were. The last
 * case closes a four-curve outline directly, without a bracket.
 */
#include "unfold/flat_sheet.h"

#include <gtest/gtest.h>

#include <qz/qz_test.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"
#include "unfold/bend_frames.h"
#include "unfold/edge_curve_unfold.h"
#include "unfold/kernel_transform.h"
#include "unfold/loop_sheet.h"
#include "unfold/pair_arrays.h"

namespace flat_sheet_test {

namespace {

constexpr double kStrip = 2.35619449;  // 1.5 pi / 2

// Builds the line at z = 0 and fills interval with its parameter range, which the caller must keep
// beside the curve because the closing and the wire body take both.
QZ_tag_t LineCurve(double x0, double y0, double x1, double y1, double interval[2]) {
  const double a[3] = {x0, y0, 0}, b[3] = {x1, y1, 0};
  int curve = 0;
  EXPECT_EQ(TWSMCreateLineBetweenPoints(a, b, &curve, interval), 1);
  return curve;
}

// The bracket's outer bend boundary in its development frame, each bend edge paired with its
// boundary edge.
struct Boundary {
  smfix::LBracket l;
  int sheet = 0;
  TWTmat frame;
  TWTagPairArray pairs;
};

// The frame is read from the bend face and then applied to the sheet, so the sheet already lies in
// development coordinates when it is flattened with that same frame.
Boundary BendBoundary() {
  Boundary b;
  b.l = smfix::MakeLBracket();
  QZ_tag_t loop = 0;
  EXPECT_EQ(QZ_FACE_ask_first_loop(b.l.outerBend, &loop), 0);
  EXPECT_TRUE(TWSMMakeSheetBodyFromLoop(nullptr, loop, &b.sheet, &b.pairs).Success());
  EXPECT_NE(TWSMGetCylinderBendLocalTransform(b.l.outerBend, &b.frame), 0);
  EXPECT_EQ(TWTransformBodyByTmat(b.sheet, b.frame), 0);
  return b;
}

std::vector<int> Seconds(const TWTagPairArray &p) {
  std::vector<int> out;
  for (int i = 0; i < p.size; ++i) out.push_back(p.data[i].second);
  return out;
}

TEST(FlatSheet, BendBoundaryBecomesTheDevelopedStrip) {
  Boundary b = BendBoundary();
  ASSERT_EQ(b.pairs.size, 4);
  int flat = 0;
  ASSERT_TRUE(TWSMMakeFlatSheetFromBoundary(b.sheet, 2, 1.5, &b.frame, nullptr, -1, 4, 0, &flat, &b.pairs).Success());
  EXPECT_EQ(kfix::TypeOf(flat), QZ_BODY_type_sheet_c);
  EXPECT_NEAR(kbt::Area(flat), kStrip * 10, 1e-6);
  const QZ_BOX_t box = ktest::Box(flat);
  EXPECT_NEAR(box.coord[2], 0, 1e-9);
  EXPECT_NEAR(box.coord[5], 0, 1e-9);
  EXPECT_NEAR(box.coord[3] - box.coord[0], kStrip, 1e-7);
  // Every bend edge now stands for an edge of the flat sheet.
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, flat);
  for (int e : Seconds(b.pairs)) EXPECT_TRUE(kbt::Contains(edges, e));
}

TEST(FlatSheet, WireEdgeWithoutPairFailsAndLeavesThePairs) {
  Boundary b = BendBoundary();
  b.pairs.data[2].second = 0;  // the boundary edge it stood for has no pair any more
  // Taken after the zero is written, so the comparison below expects that zero to survive along
  // with the other three entries.
  const std::vector<int> before = Seconds(b.pairs);
  int flat = 0;
  EXPECT_EQ(TWSMMakeFlatSheetFromBoundary(b.sheet, 2, 1.5, &b.frame, nullptr, -1, 4, 0, &flat, &b.pairs).GetStatus(),
            static_cast<int>(0x80004005u));
  EXPECT_EQ(flat, 0);
  EXPECT_EQ(Seconds(b.pairs), before);
}

TEST(FlatSheet, FailedFaceLeavesThePairsAsTheyWere) {
  Boundary b = BendBoundary();
  const std::vector<int> before = Seconds(b.pairs);
  // The failure is armed only after the boundary is built, so it strikes inside the flattening;
  // clearing it afterwards keeps it out of later tests.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_EDGE_make_faces_from_wire", QZ_ERROR_modelling_failure), 0);
  int flat = 0;
  EXPECT_EQ(TWSMMakeFlatSheetFromBoundary(b.sheet, 2, 1.5, &b.frame, nullptr, -1, 4, 0, &flat, &b.pairs).GetStatus(),
            static_cast<int>(0x80004005u));
  QZ_TEST_clear_failures();
  EXPECT_EQ(flat, 0);
  EXPECT_EQ(Seconds(b.pairs), before);
}

TEST(FlatSheet, NullBoundaryIsAnInvalidArgument) {
  TWTagPairArray pairs;
  int flat = 5;
  EXPECT_EQ(TWSMMakeFlatSheetFromBoundary(0, 2, 1.5, nullptr, nullptr, -1, 4, 0, &flat, &pairs).GetStatus(),
            static_cast<int>(0x80070057u));
}

TEST(FlatSheet, SidesMissingTheBendLinesAreRebuiltStraight) {
  // Bend lines at x = 0 and x = 2.356 (y 0..10); the two sides stop short of them.
  double intervals[4][2];
  // Curves 0 and 2 are the bend lines. Side 1 falls 0.001 short at each end in x, and side 3 runs
  // 0.002 above the lines' ends at y = 0.
  int curves[4] = {LineCurve(0, 0, 0, 10, intervals[0]), LineCurve(0.001, 10, kStrip - 0.001, 10, intervals[1]),
                   LineCurve(kStrip, 10, kStrip, 0, intervals[2]), LineCurve(kStrip, 0.002, 0, 0.002, intervals[3])};
  ASSERT_EQ(TWSMCloseFourCurveBoundary(4, curves, intervals), 1);
  QZ_tag_t wire = 0;
  ASSERT_EQ(QZ_CURVE_make_wire_body(4, curves, reinterpret_cast<const QZ_INTERVAL_t *>(intervals), &wire), 0);
  // Before closing, side 1 spans kStrip - 0.002 = 2.35419449, far outside the 1e-9 tolerance, so
  // this passes only if the side was really rebuilt.
  for (int side : {1, 3}) {
    QZ_VECTOR_t a, z;
    ASSERT_EQ(QZ_CURVE_eval(curves[side], intervals[side][0], 0, &a), 0);
    ASSERT_EQ(QZ_CURVE_eval(curves[side], intervals[side][1], 0, &z), 0);
    EXPECT_NEAR(std::fabs(a.coord[0] - z.coord[0]), kStrip, 1e-9);
    EXPECT_NEAR(a.coord[1], z.coord[1], 1e-9);
  }
  // Anything but four curves is left alone.
  EXPECT_EQ(TWSMCloseFourCurveBoundary(3, curves, intervals), 1);
}

}  // namespace

}  // namespace flat_sheet_test
