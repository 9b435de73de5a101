// Groups of a part: made by the test hook, listed by the part, deleted on their own without
// their members, deleted with their body, refused for foreign members, rolled back by marks.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include "kernel_fixtures.h"

namespace groups_test {

namespace {

using kfix::Alive;
using kfix::Ask;

TEST(Groups, ListedDeletedAloneAndWithBody) {
  QZ_tag_t box = kfix::MakeBox(), other = kfix::MakeBox();
  std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, box);
  ASSERT_EQ(faces.size(), 6u);
  EXPECT_TRUE(Ask(QZ_PART_ask_groups, box).empty());
  QZ_tag_t g1 = 0, g2 = 0, g3 = 0;
  ASSERT_EQ(QZ_TEST_create_group(box, 2, faces.data(), &g1), 0);
  ASSERT_EQ(QZ_TEST_create_group(box, 1, &box, &g2), 0);
  ASSERT_EQ(QZ_TEST_create_group(other, 0, nullptr, &g3), 0);
  QZ_class_t cls = 0;
  ASSERT_EQ(QZ_ENTITY_ask_class(g1, &cls), 0);
  EXPECT_EQ(cls, QZ_CLASS_group);
  EXPECT_EQ(Ask(QZ_PART_ask_groups, box), (std::vector<QZ_tag_t>{g1, g2}));
  EXPECT_EQ(Ask(QZ_PART_ask_groups, other), (std::vector<QZ_tag_t>{g3}));

  // A group goes alone: its members and the part stay.
  ASSERT_EQ(QZ_ENTITY_delete(1, &g1), 0);
  EXPECT_FALSE(Alive(g1));
  EXPECT_TRUE(Alive(faces[0]) && Alive(faces[1]) && Alive(box));
  EXPECT_EQ(Ask(QZ_PART_ask_groups, box), (std::vector<QZ_tag_t>{g2}));
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, box).size(), 6u);

  // The body takes its groups with it, not those of other bodies.
  ASSERT_EQ(QZ_ENTITY_delete(1, &box), 0);
  EXPECT_FALSE(Alive(g2));
  EXPECT_TRUE(Alive(g3));
  int n = -1;
  EXPECT_EQ(QZ_PART_ask_groups(box, &n, nullptr), QZ_ERROR_not_an_entity);
}

TEST(Groups, Refusals) {
  QZ_tag_t box = kfix::MakeBox(), other = kfix::MakeBox(), g = 0;
  QZ_tag_t foreign = Ask(QZ_BODY_ask_faces, other)[0];
  QZ_tag_t face = Ask(QZ_BODY_ask_faces, box)[0];
  EXPECT_EQ(QZ_TEST_create_group(box, 1, &foreign, &g), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_TEST_create_group(face, 0, nullptr, &g), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_TEST_create_group(0, 0, nullptr, &g), QZ_ERROR_not_an_entity);
  EXPECT_EQ(QZ_TEST_create_group(box, 0, nullptr, nullptr), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_TEST_create_group(box, -1, nullptr, &g), QZ_ERROR_bad_argument);
  EXPECT_TRUE(Ask(QZ_PART_ask_groups, box).empty());  // the refusals made nothing
  int n = 0;
  EXPECT_EQ(QZ_PART_ask_groups(face, &n, nullptr), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_PART_ask_groups(box, nullptr, nullptr), QZ_ERROR_bad_argument);
}

TEST(Groups, AssemblyGroupsGoWithIt) {
  QZ_tag_t assembly = 0, g = 0;
  ASSERT_EQ(QZ_ASSEMBLY_create_empty(&assembly), 0);
  ASSERT_EQ(QZ_TEST_create_group(assembly, 0, nullptr, &g), 0);
  EXPECT_EQ(Ask(QZ_PART_ask_groups, assembly), (std::vector<QZ_tag_t>{g}));
  ASSERT_EQ(QZ_ENTITY_delete(1, &assembly), 0);
  EXPECT_FALSE(Alive(g));
}

TEST(Groups, RolledBackByMark) {
  QZ_tag_t partition = 0, mark = 0, box = kfix::MakeBox(), kept = 0, later = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  ASSERT_EQ(QZ_TEST_create_group(box, 0, nullptr, &kept), 0);
  ASSERT_EQ(QZ_PARTITION_make_pmark(partition, &mark), 0);
  ASSERT_EQ(QZ_TEST_create_group(box, 0, nullptr, &later), 0);
  ASSERT_EQ(QZ_ENTITY_delete(1, &kept), 0);
  ASSERT_EQ(QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Ask(QZ_PART_ask_groups, box), (std::vector<QZ_tag_t>{kept}));
}

}  // namespace

namespace {

// A tool consumed by a boolean takes its groups with it; the target's stay.
TEST(Groups, ConsumedToolTakesItsGroups) {
  QZ_tag_t target = kfix::MakeBox(), tool = kfix::MakeBox(5, 5, 5);
  QZ_tag_t kept = 0, gone = 0;
  ASSERT_EQ(QZ_TEST_create_group(target, 0, nullptr, &kept), 0);
  ASSERT_EQ(QZ_TEST_create_group(tool, 0, nullptr, &gone), 0);
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  ASSERT_EQ(QZ_BODY_unite_bodies(target, 1, &tool, &n, &bodies), 0);
  QZ_MEMORY_free(bodies);
  EXPECT_FALSE(Alive(tool));
  EXPECT_FALSE(Alive(gone));
  EXPECT_EQ(Ask(QZ_PART_ask_groups, target), (std::vector<QZ_tag_t>{kept}));
  kfix::ExpectValid(target);
}

}  // namespace

}  // namespace groups_test
