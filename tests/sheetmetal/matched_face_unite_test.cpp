#include "sheetmetal/matched_face_unite.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "kernel_fixtures.h"
#include "sheetmetal/face_edge_relations.h"

namespace {

TEST(FlangeUnite, BackToBackFacesAreFoundAndTheBodiesUnited) {
  // Two blocks meeting at x = 0: the first's face x = 0 and the second's lie back to back.
  const QZ_tag_t left = kbt::Block(10, 4, 2, -5, 0, 0), right = kbt::Block(6, 4, 2, 3, 0, 0);
  const QZ_tag_t a = kbt::FaceAt(left, 0, 0), b = kbt::FaceAt(right, 0, 0);
  int same = -1;
  EXPECT_EQ(TWSMAreFacesCoincidentOrOpposed(a, b, 1e-8, &same), 1);
  EXPECT_EQ(same, 0);
  EXPECT_EQ(TWSMAreFacesCoincidentOrOpposed(a, kbt::FaceAt(right, 0, 6), 1e-8, &same), 0);
  ASSERT_EQ(TWSMUniteWithMatchedFaces(left, right, 0, 0, 0), 0);
  EXPECT_NEAR(kfix::Volume(left), 16 * 4 * 2, 1e-9);
  EXPECT_FALSE(kfix::Alive(right));  // consumed: one body holds both
}

TEST(FlangeUnite, GivenFacesThatDoNotMeetStillUnite) {
  const QZ_tag_t left = kbt::Block(10, 4, 2, -5, 0, 0), right = kbt::Block(6, 4, 2, 3, 0, 0);
  // The given pair is not back to back: no matched region, a plain union.
  ASSERT_EQ(TWSMUniteWithMatchedFaces(left, right, kbt::FaceAt(left, 0, -10), kbt::FaceAt(right, 0, 6), 1), 0);
  EXPECT_NEAR(kfix::Volume(left), 16 * 4 * 2, 1e-9);
}

// Faces that meet back to back are the face boolean's pairs; bodies that do not meet have none
// and are left as they were.
TEST(FlangeUnite, UniteAtCoincidentFaces) {
  const QZ_tag_t left = kbt::Block(10, 4, 2, -5, 0, 0), right = kbt::Block(6, 4, 2, 3, 0, 0);
  ASSERT_EQ(TWSMUniteBodiesAtCoincidentFaces(left, right), 0);
  EXPECT_NEAR(kfix::Volume(left), 16 * 4 * 2, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, left).size(), 10u);  // one solid: the meeting faces gone, the sides kept split
  kfix::ExpectValid(left);

  const QZ_tag_t a = kbt::Block(10, 4, 2, -5, 0, 0), b = kbt::Block(6, 4, 2, 4, 0, 0);
  EXPECT_EQ(TWSMUniteBodiesAtCoincidentFaces(a, b), static_cast<int>(0x80070057));
  EXPECT_NEAR(kfix::Volume(a), 80, 1e-9);
  EXPECT_NEAR(kfix::Volume(b), 48, 1e-9);
}

// The pairs the unite glues are found without testing faces whose boxes stand apart: they must
// be the pairs the kernel's tests give on every pair of faces, for blocks back to back, apart,
// partly and wholly on each other, a round bar standing on a plate, and a block a hair's breadth
// within and beyond the coincidence tolerance above a plate.
TEST(FlangeUnite, PairsFoundAreThePairsOfEveryFaceAgainstEvery) {
  struct Row {
    const char *name;
    QZ_tag_t (*a)();
    QZ_tag_t (*b)();
    size_t pairs;
  };
  const auto plate = [] { return kbt::Block(10, 10, 2, 0, 0, 0); };
  const Row rows[] = {
      {"back to back", [] { return kbt::Block(10, 4, 2, -5, 0, 0); }, [] { return kbt::Block(6, 4, 2, 3, 0, 0); }, 1},
      {"apart", [] { return kbt::Block(10, 4, 2, -5, 0, 0); }, [] { return kbt::Block(6, 4, 2, 4, 0, 0); }, 0},
      {"partly on the plate", plate, [] { return kbt::Block(4, 4, 3, 4, 4, 2); }, 1},
      {"wholly on the plate", plate, [] { return kbt::Block(10, 10, 2, 0, 0, 2); }, 1},
      {"a round bar on the plate", plate, [] { return kbt::Rod(2, 3, 0, 0, 2); }, 1},
      {"within the tolerance above", plate, [] { return kbt::Block(4, 4, 2, 0, 0, 2 + 5e-7); }, 1},
      {"beyond the tolerance above", plate, [] { return kbt::Block(4, 4, 2, 0, 0, 2 + 2e-6); }, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const QZ_tag_t a = row.a(), b = row.b();
    std::vector<int> targets, tools, allTargets, allTools;
    ASSERT_TRUE(TWSMFindCoincidentFacePairs(a, b, &targets, &tools));
    QZ_FACE_is_coincident_o_t options{};
    options.o_t_version = 2;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, a))
      for (QZ_tag_t g : kfix::Ask(QZ_BODY_ask_faces, b)) {
        int result = 0;
        ASSERT_EQ(QZ_FACE_is_coincident(f, g, 1e-6, &options, &result), 0);
        if (result == QZ_FACE_coi_same_c || result == QZ_FACE_coi_opposed_c || TWSMAreFacesOpposedAndTouching(f, g)) {
          allTargets.push_back(f);
          allTools.push_back(g);
        }
      }
    EXPECT_EQ(targets, allTargets);
    EXPECT_EQ(tools, allTools);
    EXPECT_EQ(targets.size(), row.pairs);
    const QZ_tag_t both[2] = {a, b};
    QZ_ENTITY_delete(2, both);
  }
}

}  // namespace
