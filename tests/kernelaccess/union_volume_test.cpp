// The summed volume of solids held against their union: solids that touch keep it, solids run
// into each other or left clear of the target lose it, and a volume the kernel cannot integrate
// keeps nothing and rules no loss out.
#include "kernelaccess/union_volume.h"

#include <gtest/gtest.h>

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/kernel_array.h"
#include "kernel_fixtures.h"

namespace union_volume_test {

namespace {

constexpr double kShare = 1e-6;

// The tools united into the target as the library's unions do; false when the kernel refused.
bool Unite(QZ_tag_t target, const std::vector<QZ_tag_t> &tools) {
  int n = 0;
  TWKernelArray<QZ_tag_t> united;
  return QZ_BODY_unite_bodies(target, static_cast<int>(tools.size()), tools.data(), &n, united.out()) ==
         QZ_ERROR_no_errors;
}

void DeleteAll(const std::vector<QZ_tag_t> &bodies) {
  for (QZ_tag_t b : bodies)
    if (kfix::Alive(b)) QZ_ENTITY_delete(1, &b);
}

TEST(UnionVolume, TouchingSolidsKeepTheirSumAndOthersLoseIt) {
  struct Case {
    const char *what;
    bool rod;                         // a round bar of radius 0.5 standing on the block at (cx, 0.5)
    std::vector<double> toolCentres;  // unit blocks (or the bar) beside the unit block x 0..1
    bool lost;
  };
  const Case cases[] = {
      {"a block touching", false, {1.5}, false},
      {"blocks touching on both sides", false, {1.5, -0.5}, false},
      {"a round bar standing on it", true, {0.5}, false},
      {"a block clear of it", false, {5}, true},
      {"a block half into it", false, {1.0}, true},
      {"a block a sliver 1e-3 into it", false, {1.5 - 1e-3}, true},
      {"one touching, one into it", false, {1.5, -0.25}, true},
      {"a round bar sunk 0.1 into it", true, {0.5}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QZ_tag_t target = kbt::Block(1, 1, 1, 0.5, 0.5, 0);
    std::vector<QZ_tag_t> tools;
    for (double x : c.toolCentres)
      tools.push_back(c.rod ? kbt::Rod(0.5, 1, x, 0.5, c.lost ? 0.9 : 1) : kbt::Block(1, 1, 1, x, 0.5, 0));
    std::vector<QZ_tag_t> all{target};
    all.insert(all.end(), tools.begin(), tools.end());
    const CTWUnionVolume volume(all);
    ASSERT_TRUE(volume.Measured());
    ASSERT_TRUE(Unite(target, tools));
    EXPECT_EQ(volume.Lost(target, kShare), c.lost);
    EXPECT_EQ(volume.Kept(target, kShare), !c.lost);
    DeleteAll(all);
  }
}

// Kept holds the volume to the sum both ways: a body that grew is no union of the solids either.
TEST(UnionVolume, ABodyLargerThanTheSumIsNotKeptNorLost) {
  const QZ_tag_t a = kbt::Block(1, 1, 1, 0.5, 0.5, 0), b = kbt::Block(1, 1, 1, 5, 0.5, 0);
  const CTWUnionVolume volume({a, b});
  ASSERT_TRUE(volume.Measured());
  const QZ_tag_t larger = kbt::Block(1, 1, 2.5, 0, 0, 0);  // 2.5 against the sum 2
  const QZ_tag_t same = kbt::Block(1, 1, 2, 0, 0, 0);
  EXPECT_FALSE(volume.Kept(larger, kShare));
  EXPECT_FALSE(volume.Lost(larger, kShare));
  EXPECT_TRUE(volume.Kept(same, kShare));
  EXPECT_FALSE(volume.Lost(same, kShare));
  DeleteAll({a, b, larger, same});
}

// A dead tag among the solids or as the united body: nothing measured, so nothing known kept and
// no loss ruled out (the union cannot tell solids fused into each other from solids touching).
TEST(UnionVolume, AVolumeThatCannotBeMeasuredIsNeitherKeptNorClearOfLoss) {
  const QZ_tag_t a = kbt::Block(1, 1, 1, 0.5, 0.5, 0), dead = kbt::Block(1, 1, 1, 5, 0.5, 0);
  QZ_tag_t gone = dead;
  ASSERT_EQ(QZ_ENTITY_delete(1, &gone), QZ_ERROR_no_errors);
  const QZ_tag_t small = kbt::Block(0.5, 0.5, 0.5, 0, 0, 0);
  {
    SCOPED_TRACE("a dead solid among those united");
    const CTWUnionVolume volume({a, dead});
    EXPECT_FALSE(volume.Measured());
    EXPECT_TRUE(volume.Lost(a, kShare));
    EXPECT_FALSE(volume.Kept(a, kShare));
  }
  {
    SCOPED_TRACE("a dead united body");
    const CTWUnionVolume volume({a});
    ASSERT_TRUE(volume.Measured());
    EXPECT_TRUE(volume.Lost(dead, kShare));
    EXPECT_FALSE(volume.Kept(dead, kShare));
    EXPECT_FALSE(volume.Lost(a, kShare));
    EXPECT_TRUE(volume.Kept(a, kShare));
    EXPECT_TRUE(volume.Lost(small, kShare));
  }
  DeleteAll({a, small});
}

}  // namespace

}  // namespace union_volume_test
