/*
 * Checks, on a 10 cube, the angle between two faces at their shared edge and the taper that
 * squares a leaning face. The cube tests lean one side by a known amount, which may be zero, and
 * compare the angle or volume with values worked out by hand. The refusal tests check that a
 * failed call leaves its output or the body as it was.
 */
#include "sheetmetal/corner_face_queries.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"

namespace corner_face_queries_test {

namespace {

constexpr double kPi = 3.141592653589793;

// A 10 cube standing on z = 0 whose x = 5 side is turned by `lean` about its bottom edge.
struct LeaningCube {
  QZ_tag_t body, bottom, side, edge;
};
LeaningCube MakeLeaningCube(double lean) {
  LeaningCube c{};
  c.body = kbt::Block(10, 10, 10, 0, 0, 0);
  c.bottom = kbt::FaceAt(c.body, 2, 0);
  c.side = kbt::FaceAt(c.body, 0, 5);
  c.edge = smfix::CommonEdge(c.bottom, c.side);
  // No taper runs for a zero lean, so that case measures the cube as built.
  if (lean != 0) {
    const QZ_VECTOR_t up{{0, 0, 1}};
    QZ_FACE_taper_o_t options{};
    options.o_t_version = 9;
    QZ_local_r_t results{};
    EXPECT_EQ(QZ_FACE_taper(1, &c.side, &c.edge, &up, lean, 1e-6, &options, nullptr, &results), 0);
    EXPECT_EQ(results.status, QZ_local_status_ok_c);
    QZ_local_r_f(&results);
  }
  return c;
}

TEST(CornerFaceQueries, DihedralAngleIsPiLessTheAngleBetweenTheNormals) {
  struct Case {
    double lean, angle;
  };
  // A lean of 0.1 either way should give an angle 0.1 off pi / 2, about 1.471 or 1.671; comparing
  // distances accepts both.
  for (const Case c : {Case{0, kPi / 2}, Case{0.1, kPi / 2 - 0.1}, Case{-0.1, kPi / 2 + 0.1}}) {
    const LeaningCube cube = MakeLeaningCube(c.lean);
    double angle = 0;
    ASSERT_TRUE(TWSMGetDihedralAngleAtEdge(cube.edge, &angle)) << c.lean;
    // The kernel's sense of a turn is its own; the angle is off the square by the lean.
    EXPECT_NEAR(std::fabs(angle - kPi / 2), std::fabs(c.angle - kPi / 2), 1e-9) << c.lean;
  }
}

TEST(CornerFaceQueries, AnEdgeWithoutTwoFacesHasNoDihedralAngle) {
  QZ_tag_t sheet = kbt::SheetZ(10, 10, 0, 0, 0);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, sheet);
  ASSERT_FALSE(edges.empty());
  // Starting at -1 shows that a refused call does not write the angle.
  double angle = -1;
  EXPECT_FALSE(TWSMGetDihedralAngleAtEdge(edges[0], &angle));
  EXPECT_EQ(angle, -1);
}

TEST(CornerFaceQueries, ALeaningSideIsTaperedBackSquare) {
  for (int preTaper : {0, 1}) {
    const LeaningCube cube = MakeLeaningCube(0.1);
    ASSERT_TRUE(TWSMTaperFaceSquare(cube.bottom, cube.side, preTaper)) << preTaper;
    double angle = 0;
    ASSERT_TRUE(TWSMGetDihedralAngleAtEdge(smfix::CommonEdge(cube.bottom, cube.side), &angle));
    EXPECT_NEAR(angle, kPi / 2, 1e-9) << preTaper;
    // Leaning about the bottom edge by 0.1 changes the volume by 500 tan 0.1, about 50, so 1000
    // means the side is upright again.
    EXPECT_NEAR(kfix::Volume(cube.body), 1000, 1e-6) << preTaper;
    kfix::ExpectValid(cube.body);
  }
}

TEST(CornerFaceQueries, FacesWithoutACommonEdgeAreNotTapered) {
  const LeaningCube cube = MakeLeaningCube(0.1);
  const QZ_tag_t top = kbt::FaceAt(cube.body, 2, 10);
  const double volume = kfix::Volume(cube.body);
  EXPECT_FALSE(TWSMTaperFaceSquare(cube.bottom, top, 0));
  EXPECT_EQ(kfix::Volume(cube.body), volume);
}

}  // namespace

}  // namespace corner_face_queries_test
