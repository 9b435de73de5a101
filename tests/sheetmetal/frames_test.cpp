/*
 * Checks transforms built from coordinate frames, rotations and shifts by the points they carry,
 * not by comparing matrix entries. Builders that return kernel tags are read back through Read,
 * and those tags must be deleted by the test. The others fill a TWTmat directly and leave nothing
 * to delete.
 */
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "moniker/sm_transforms.h"
#include "sheetmetal/frames.h"

namespace frames_test {

namespace {

constexpr double kPi = 3.141592653589793;

// Turns a kernel transform into a matrix that TWMathTransformPoint can use. A failed step is
// recorded but does not stop the test, and the caller still gets a matrix. The tag stays the
// caller's to delete.
TWTmat Read(int transform) {
  QZ_TRANSF_sf_t sf{};
  EXPECT_EQ(QZ_TRANSF_ask(transform, &sf), 0);
  TWTmat t{};
  EXPECT_EQ(TWToMerrowTransf(&sf, &t), 0);
  return t;
}

void ExpectPoint(const TWPoint3 &p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
  EXPECT_NEAR(p.z, z, 1e-9);
}

TEST(Frames, FrameTransformsAgreeBothWays) {
  // A frame at (1, 2, 3) with z along +X and x along +Y.
  const TWPoint3 o{1, 2, 3};
  const TWVector3 z{1, 0, 0}, x{0, 1, 0};
  int t1 = 0, i1 = 0, t2 = 0, i2 = 0;
  // The first tag takes global points into the frame's coordinates and the second takes them back.
  // Both builders get the same frame, so their results must pass the same checks.
  ASSERT_EQ(TWSMCreateFrameTransforms(o, z, x, &t1, &i1), 1);
  ASSERT_EQ(TWSMCreateTransformToGlobalFrame(o, z, x, &t2, &i2), 1);
  for (int t : {t1, t2}) {
    const TWTmat m = Read(t);
    ExpectPoint(TWMathTransformPoint(m, o), 0, 0, 0);
    ExpectPoint(TWMathTransformPoint(m, TWPoint3{2, 2, 3}), 0, 0, 1);  // along z
    ExpectPoint(TWMathTransformPoint(m, TWPoint3{1, 3, 3}), 1, 0, 0);  // along x
  }
  // One unit along the frame's z is o + (1, 0, 0), so (0, 0, 1) goes back to (2, 2, 3).
  for (int i : {i1, i2}) ExpectPoint(TWMathTransformPoint(Read(i), TWPoint3{0, 0, 1}), 2, 2, 3);
  const int all[] = {t1, i1, t2, i2};
  QZ_ENTITY_delete(4, all);
}

TEST(Frames, GlobalFrameWithReversedZ) {
  int t = 0, i = 0;
  ASSERT_EQ(TWSMCreateTransformToGlobalFrame({0, 0, 0}, {0, 0, -1}, {1, 0, 0}, &t, &i), 1);
  const TWTmat m = Read(t);
  ExpectPoint(TWMathTransformPoint(m, TWPoint3{0, 0, -1}), 0, 0, 1);
  ExpectPoint(TWMathTransformPoint(m, TWPoint3{1, 0, 0}), 1, 0, 0);
  const int both[] = {t, i};
  // Deleted before t is handed to the call below, while it still holds the first transform's tag.
  QZ_ENTITY_delete(2, both);
  EXPECT_EQ(TWSMCreateTransformToGlobalFrame({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, &t, nullptr), 0);
}

TEST(Frames, FrameToFrame) {
  TWTmat out{};
  ASSERT_EQ(TWSMCreateFrameToFrameTransform({1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {1, 2, 3}, {1, 0, 0}, {0, 1, 0}, &out),
            1);
  EXPECT_TRUE(TWMathTmatIsIdentity(out));
  // Frame A at the origin onto frame B at (5, 0, 0) with x along +Y and y along -X.
  ASSERT_EQ(TWSMCreateFrameToFrameTransform({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {0, 1, 0}, {-1, 0, 0}, &out),
            1);
  ExpectPoint(TWMathTransformPoint(out, TWPoint3{0, 0, 0}), 5, 0, 0);
  ExpectPoint(TWMathTransformPoint(out, TWPoint3{1, 0, 0}), 5, 1, 0);
  ExpectPoint(TWMathTransformPoint(out, TWPoint3{0, 1, 0}), 4, 0, 0);
  // The frames are given by x and y only. B's z is (0, 1, 0) x (-1, 0, 0) = (0, 0, 1), so this
  // point is only shifted by 5.
  ExpectPoint(TWMathTransformPoint(out, TWPoint3{0, 0, 1}), 5, 0, 1);
  // Opposite x axes and a flipped y: the first turn is a half turn about yb.
  ASSERT_EQ(TWSMCreateFrameToFrameTransform({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {-1, 0, 0}, {0, 0, 1}, &out),
            1);
  ExpectPoint(TWMathTransformPoint(out, TWPoint3{1, 0, 0}), -1, 0, 0);
  // The half turn about z alone would leave this point at (0, -1, 0). A further quarter turn about
  // the x axis is needed to reach (0, 0, 1).
  ExpectPoint(TWMathTransformPoint(out, TWPoint3{0, 1, 0}), 0, 0, 1);
}

TEST(Frames, RotateTranslate) {
  TWTmat out{};
  const TWPoint3 p{1, 0, 0};
  const TWDirection3 axis{0, 0, 2}, d{0, 1, 0};
  // a = 2 b: a pure rotation (the axis is normalised).
  ASSERT_EQ(TWSMCreateRotateTranslateTransform(&p, &axis, &d, kPi / 2, 2.0, 1.0, &out), 1);
  // The point lies 1 from the pivot p along +X, so a quarter turn about +Z puts it 1 from p along
  // +Y. The shift is 2 - 2 * 1 = 0.
  ExpectPoint(TWMathTransformPoint(out, TWPoint3{2, 0, 0}), 1, 1, 0);
  ExpectPoint(TWMathTransformPoint(out, p), 1, 0, 0);
  // A shift of a - 2 b along the unnormalised direction.
  const TWDirection3 d2{0, 2, 0};
  ASSERT_EQ(TWSMCreateRotateTranslateTransform(&p, &axis, &d2, 0.0, 3.0, 1.0, &out), 1);
  // The shift is (3 - 2 * 1) * (0, 2, 0) = (0, 2, 0). A normalised direction would give y = 1
  // instead.
  ExpectPoint(TWMathTransformPoint(out, p), 1, 2, 0);
}

TEST(Frames, RotationAndGeometryRecord) {
  const int r = TWSMCreateRotationTransform(0, 0, 0, 0, 0, 1, kPi / 2);
  ASSERT_NE(r, 0);
  TWGCurve line{};
  const double a[3] = {1, 0, 0}, b[3] = {2, 0, 0};
  ASSERT_EQ(TWGMakeLine(a, b, &line), 0);
  // The record is changed in place: the quarter turn takes (1, 0, 0) to (0, 1, 0) and (2, 0, 0) to
  // (0, 2, 0).
  ASSERT_EQ(TWSMTransformGeometryRecord(&line, &r), 1);
  EXPECT_NEAR(line.start[1], 1, 1e-12);
  EXPECT_NEAR(line.end[1], 2, 1e-12);
  EXPECT_NEAR(line.end[0], 0, 1e-12);
  QZ_ENTITY_delete(1, &r);
  const int gone = 0;
  EXPECT_EQ(TWSMTransformGeometryRecord(&line, &gone), 0);
}

}  // namespace

}  // namespace frames_test
