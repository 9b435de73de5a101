// A partition's bodies, listed and written, after bodies died and came back: a deletion undone by
// a failing call, a deletion undone by a mark after the partition's bodies were listed, and a body
// moved to another partition.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "kernel_fixtures.h"

namespace partition_bodies_test {

namespace {

std::vector<QZ_tag_t> BodiesOf(QZ_tag_t partition) {
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  EXPECT_EQ(QZ_PARTITION_ask_bodies(partition, &n, &bodies), 0);
  std::vector<QZ_tag_t> out = kfix::Take(n, bodies);
  std::sort(out.begin(), out.end());
  return out;
}

// The volumes of the bodies the partition writes, read back, sorted.
std::vector<double> WrittenVolumes(QZ_tag_t partition, const std::string &name) {
  const std::string path = std::filesystem::temp_directory_path().string() + "/" + name;
  EXPECT_EQ(QZ_PARTITION_transmit(partition, path.c_str(), nullptr), 0);
  QZ_tag_t got = 0;
  EXPECT_EQ(QZ_PARTITION_receive(path.c_str(), nullptr, &got), 0);
  std::filesystem::remove(path);
  std::vector<double> out;
  for (QZ_tag_t b : BodiesOf(got)) {
    out.push_back(kfix::Volume(b));
    QZ_ENTITY_delete(1, &b);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(PartitionBodies, BodiesThatCameBackAreListedAndWritten) {
  QZ_tag_t original = 0, p = 0, q = 0, mark = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&original), 0);
  ASSERT_EQ(QZ_PARTITION_create_empty(&p), 0);
  ASSERT_EQ(QZ_PARTITION_create_empty(&q), 0);
  ASSERT_EQ(QZ_PARTITION_set_current(p), 0);
  QZ_tag_t a = kfix::MakeBox(1, 1, 1), b = kfix::MakeBox(2, 2, 2), moved = kfix::MakeBox(3, 3, 3);
  ASSERT_EQ(QZ_PARTITION_set_current(original), 0);

  ASSERT_EQ(QZ_TEST_fail_next("QZ_TEST:undo", QZ_ERROR_exception), 0);
  EXPECT_EQ(QZ_ENTITY_delete(1, &a), QZ_ERROR_exception);
  ASSERT_EQ(QZ_PARTITION_make_pmark(p, &mark), 0);
  ASSERT_EQ(QZ_ENTITY_delete(1, &b), 0);
  EXPECT_EQ(BodiesOf(p), (std::vector<QZ_tag_t>{a, moved}));  // listed while b is dead
  ASSERT_EQ(QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(QZ_PMARK_delete(mark), 0);
  ASSERT_EQ(QZ_BODY_change_partition(moved, q), 0);

  EXPECT_EQ(BodiesOf(p), (std::vector<QZ_tag_t>{a, b}));
  EXPECT_EQ(BodiesOf(q), (std::vector<QZ_tag_t>{moved}));
  const std::vector<double> in_p = WrittenVolumes(p, "qz_partition_bodies_p");
  ASSERT_EQ(in_p.size(), 2u);
  EXPECT_NEAR(in_p[0], 1, 1e-9);
  EXPECT_NEAR(in_p[1], 8, 1e-9);
  const std::vector<double> in_q = WrittenVolumes(q, "qz_partition_bodies_q");
  ASSERT_EQ(in_q.size(), 1u);
  EXPECT_NEAR(in_q[0], 27, 1e-9);
}

}  // namespace

}  // namespace partition_bodies_test
