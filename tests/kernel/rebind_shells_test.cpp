// Shells keep their tags through booleans by the votes of the faces they hold, each side of a
// face voting for the old shells on that side: a block with a cavity keeps all four of its
// shells (outside and cavity, each seen from the solid and from the void) through a change
// elsewhere, gains two for a new cavity, and when a bar opens the cavity the two shells left
// continue the ones with the most votes, the lowest tag on a tie. Shells, regions and the shells
// each kept face lies between come out the same with the kernel's shortcuts on and off.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "kernel_fixtures.h"

namespace rebind_shells_test {

namespace {

using kfix::Ask;

QZ_tag_t CornerNotch() { return kbt::Block(10, 10, 10, 20, 20, 35); }
QZ_tag_t SecondCavity() { return kbt::Block(6, 6, 6, -10, -10, 5); }
QZ_tag_t BarIntoCavity() { return kbt::Rod(2, 30, 0, 0, 18); }

struct Case {
  const char *what;
  QZ_tag_t (*tool)();
  size_t outer_kept, cavity_kept, new_shells;
};

const Case kCases[] = {
    {"a corner notch away from the cavity", CornerNotch, 2, 2, 0},
    {"a second cavity", SecondCavity, 2, 2, 2},
    {"a bar opening the cavity: six faces vote each way, the cavity's tags are the lower", BarIntoCavity, 0, 2, 0},
};

// Each tag as its place among the tags before, -1 when new: two runs on fresh bodies compare so.
std::vector<int> Places(const std::vector<QZ_tag_t> &tags, const std::vector<QZ_tag_t> &before) {
  std::vector<int> out;
  for (QZ_tag_t t : tags) {
    const auto at = std::find(before.begin(), before.end(), t);
    out.push_back(at == before.end() ? -1 : static_cast<int>(at - before.begin()));
  }
  return out;
}

std::vector<QZ_tag_t> ShellsOf(QZ_tag_t face) {
  QZ_tag_t front = 0, back = 0;
  EXPECT_EQ(QZ_FACE_ask_shells(face, &front, &back), 0);
  return {front, back};
}

struct Outcome {
  std::vector<QZ_tag_t> outer, cavity;  // shells before, of the block's side and the cavity's
  std::vector<int> shells;              // after, as places among those before
  std::vector<int> regions;             // after, as places among those before
  std::vector<std::vector<int>> sides;  // per face kept, in the order before: its shells after
  std::vector<QZ_tag_t> before;
};

Outcome ChangeBlock(const Case &c, bool general) {
  Outcome out;
  QZ_TEST_general_paths_only(general ? QZ_LOGICAL_true : QZ_LOGICAL_false);
  const QZ_tag_t cavity = kbt::Block(10, 10, 10, 0, 0, 15);  // made first: its shells' tags are the lower
  const QZ_tag_t block = kbt::Combine(kbt::Block(40, 40, 40, 0, 0, 0), cavity, QZ_boolean_subtract_c);
  out.before = Ask(QZ_BODY_ask_shells, block);
  out.outer = ShellsOf(kbt::FaceAt(block, 0, 20));
  out.cavity = ShellsOf(kbt::FaceAt(block, 0, 5));
  EXPECT_LT(*std::max_element(out.cavity.begin(), out.cavity.end()), *std::min_element(out.outer.begin(), out.outer.end()))
      << "the tie below is decided by the cavity's lower tags";
  const auto regions_before = Ask(QZ_BODY_ask_regions, block);
  const auto faces_before = Ask(QZ_BODY_ask_faces, block);
  kbt::Combine(block, c.tool(), QZ_boolean_subtract_c);
  QZ_TEST_general_paths_only(QZ_LOGICAL_false);
  kfix::ExpectValid(block);
  out.shells = Places(Ask(QZ_BODY_ask_shells, block), out.before);
  out.regions = Places(Ask(QZ_BODY_ask_regions, block), regions_before);
  const auto faces_after = Ask(QZ_BODY_ask_faces, block);
  for (QZ_tag_t f : faces_before)
    if (kbt::Contains(faces_after, f)) out.sides.push_back(Places(ShellsOf(f), out.before));
  return out;
}

size_t Kept(const Outcome &o, const std::vector<QZ_tag_t> &old) {
  return std::count_if(old.begin(), old.end(),
                       [&](QZ_tag_t t) { return kbt::Contains(o.shells, Places({t}, o.before)[0]); });
}

TEST(KernelRebindShells, ShellsFollowTheVotesOfTheirFacesBothWays) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.what);
    const Outcome fast = ChangeBlock(c, false), general = ChangeBlock(c, true);
    for (const Outcome *o : {&fast, &general}) {
      ASSERT_EQ(o->before.size(), 4u);
      EXPECT_EQ(Kept(*o, o->outer), c.outer_kept);
      EXPECT_EQ(Kept(*o, o->cavity), c.cavity_kept);
      EXPECT_EQ(std::count(o->shells.begin(), o->shells.end(), -1), static_cast<long>(c.new_shells));
      EXPECT_EQ(o->regions, (std::vector<int>{0, 1})) << "the void and the solid keep their regions";
      for (const auto &side : o->sides) EXPECT_NE(side, (std::vector<int>{-1, -1})) << "a kept face between new shells";
    }
    EXPECT_EQ(fast.shells, general.shells);
    EXPECT_EQ(fast.sides, general.sides);
  }
}

}  // namespace

}  // namespace rebind_shells_test
