// The kernel walks a shape's sub-shapes without the heap; each walk must visit what
// OpenCASCADE's explorer visits, in its order and with the same senses, places and depths, and
// the maps of sub-shapes and their ancestors built on it must equal OpenCASCADE's, index by index.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <string>

#include "kernel_fixtures.h"

namespace explore_test {

namespace {

struct Case {
  const char *name;
  QZ_tag_t (*make)();
};

QZ_tag_t Sheet() { return kbt::SheetZ(30, 20, 1, 2, 3); }
QZ_tag_t Helix() {
  const QZ_HELIX_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}}, {{1, 0, 0}}, 5, 2, 3, QZ_LOGICAL_true};
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_BODY_create_wire_helix(&sf, &body), 0);
  return body;
}

TEST(ExplorerTest, WalksAndMapsEqualTheModellers) {
  const Case cases[] = {
      {"block", [] { return kfix::MakeBox(); }},
      {"cylinder: seam edges met twice by one face", [] { return kfix::MakeCylinder(); }},
      {"plate with a hole", [] { return kfix::MakePlateWithHole(); }},
      {"plate with a grid of holes", [] { return kfix::MakePlateWithHoleGrid(3); }},
      {"L-shaped solid", kfix::MakeLSolid},
      {"sheet", Sheet},
      {"wire", Helix},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t body = c.make();
    ASSERT_NE(body, 0);
    int compared = 0, differing = -1;
    ASSERT_EQ(QZ_TEST_explorer_check(body, &compared, &differing), 0);
    EXPECT_EQ(differing, 0);
    // Every sought and avoided type on three forms of the shape, and the maps: a thousand steps at least.
    EXPECT_GT(compared, 1000);
    QZ_ENTITY_delete(1, &body);
  }
}

TEST(ExplorerTest, RefusesWhatIsNoBody) {
  int compared = 0, differing = 0;
  EXPECT_NE(QZ_TEST_explorer_check(0, &compared, &differing), 0);
  const QZ_tag_t body = kfix::MakeBox();
  EXPECT_EQ(QZ_TEST_explorer_check(body, nullptr, &differing), QZ_ERROR_bad_argument);
  QZ_ENTITY_delete(1, &body);
}

}  // namespace

}  // namespace explore_test
