#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "unfold/unbend_driver.h"

namespace affected_bends_test {

namespace {

constexpr double kPi = 3.141592653589793;

// Outside base 60 (x 0 to 56 flat), flange A 28 high at x 57-58, flange B 18 high at x -2 to -1,
// width 20; inner radius 1, thickness 1, neutral factor 0.5.
foldfix::UChannel Channel() { return foldfix::MakeChannel(56, 28, 18, 20); }

enum ToolPlace { kAtBendA, kAtBendB, kAcrossBoth };

// A block 30 deep from z -1 to 5 around bend A (x 53-59), bend B (x -3 to 3) or both.
QZ_tag_t Tool(ToolPlace place) {
  switch (place) {
    case kAtBendA: return kbt::Block(6, 30, 6, 56, 10, -1);
    case kAtBendB: return kbt::Block(6, 30, 6, 0, 10, -1);
    case kAcrossBoth: break;
  }
  return kbt::Block(70, 30, 6, 28, 10, -1);
}

std::vector<long long> Keys(const TWSMIDArray &ids) {
  std::vector<long long> keys;
  for (int i = 0; i < ids.size; ++i)
    keys.push_back((static_cast<long long>(ids.data[i].word1) << 32) | static_cast<unsigned>(ids.data[i].word0));
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::vector<long long> Keys(std::initializer_list<TWSMID> ids) {
  TWSMIDArray array;
  for (const TWSMID &id : ids) array.Add(id);
  return Keys(array);
}

}  // namespace

// A bend counts when the tool reaches it and one of its bend lines borders a face already
// reached from the start face; a bend reached only past another reached bend counts once that
// one does.
TEST(AffectedBends, TheToolsBendsReachedFromTheStartFace) {
  using U = foldfix::UChannel;
  struct Case {
    const char *name;
    QZ_tag_t U::*start;
    ToolPlace tool;
    std::vector<QZ_tag_t U::*> expected;
  };
  const Case cases[] = {
      {"bend beside the start face", &U::outerBase, kAtBendA, {&U::outerBendA}},
      {"both bends beside the start face", &U::outerBase, kAcrossBoth, {&U::outerBendA, &U::outerBendB}},
      {"far bend alone is not reached", &U::outerFlatA, kAtBendB, {}},
      {"far bend reached through the near one", &U::outerFlatA, kAcrossBoth, {&U::outerBendA, &U::outerBendB}},
      {"start on the inner layer", &U::innerBase, kAtBendB, {&U::outerBendB}},
  };
  for (const Case &c : cases) {
    const U u = Channel();
    const QZ_tag_t tool = Tool(c.tool);
    const snap::Part before = snap::Take(u.body);
    TWSMIDArray ids;
    int body = u.body;
    ASSERT_EQ(TWSMDetermineAffectedBends(tool, &body, u.*(c.start), &ids, 0), 0) << c.name;
    std::vector<TWSMID> expected;
    for (auto member : c.expected) expected.push_back(foldfix::IdOf(u.*member));
    TWSMIDArray want;
    for (const TWSMID &id : expected) want.Add(id);
    EXPECT_EQ(Keys(ids), Keys(want)) << c.name;
    // Only asked: the part is as it was.
    EXPECT_EQ(body, static_cast<int>(u.body)) << c.name;
    EXPECT_EQ(snap::Diff(before, snap::Take(u.body)), "") << c.name;
  }
}

// Unbending mode flattens each reached bend from the face that reached it: the channel lies flat
// with its volume, both developed bends (1.5 pi / 2 each at the neutral radius) between base and
// flanges.
TEST(AffectedBends, UnbendingModeFlattensEachReachedBend) {
  const foldfix::UChannel u = Channel();
  const double volume = kfix::Volume(u.body);
  const TWSMID idA = foldfix::IdOf(u.outerBendA), idB = foldfix::IdOf(u.outerBendB);
  TWSMIDArray ids;
  int body = u.body;
  ASSERT_EQ(TWSMDetermineAffectedBends(Tool(kAcrossBoth), &body, u.outerBase, &ids, kTWSMUnbendAffectedBends), 0);
  EXPECT_EQ(Keys(ids), Keys({idA, idB}));
  EXPECT_NEAR(kfix::Volume(body), volume, 1e-6);
  const QZ_BOX_t box = ktest::Box(body);
  const double developed = 1.5 * kPi / 2;
  EXPECT_NEAR(box.coord[0], -(developed + 18), 1e-6);
  EXPECT_NEAR(box.coord[3], 56 + developed + 28, 1e-6);
  EXPECT_NEAR(box.coord[2], 0, 1e-6);
  EXPECT_NEAR(box.coord[5], 1, 1e-6);
  for (const TWSMID &id : {idA, idB}) {
    TAG_LIST faces;
    ASSERT_TRUE(TWSMConvertIDtoFace(body, id, &faces));
    ASSERT_GT(faces.valid_count(), 0);
    int unfolded = 0;
    EXPECT_EQ(TWSMIsBendUnfolded(faces.to_vector().front(), &unfolded), 0);
    EXPECT_EQ(unfolded, 1);
  }
}

TEST(AffectedBends, MissingArgumentsAreRefused) {
  const foldfix::UChannel u = Channel();
  const QZ_tag_t tool = Tool(kAtBendA);
  TWSMIDArray ids;
  int body = u.body, none = 0;
  EXPECT_EQ(TWSMDetermineAffectedBends(0, &body, u.outerBase, &ids, 0), TW_E_INVALIDARG);
  EXPECT_EQ(TWSMDetermineAffectedBends(tool, &none, u.outerBase, &ids, 0), TW_E_INVALIDARG);
  EXPECT_EQ(TWSMDetermineAffectedBends(tool, &body, 0, &ids, 0), TW_E_INVALIDARG);
  EXPECT_EQ(TWSMDetermineAffectedBends(tool, &body, u.outerBase, nullptr, 0), TW_E_INVALIDARG);
  EXPECT_EQ(ids.size, 0);
}

// The outer face's id of each bend: an outer (Props 0x4) bend's own id, an inner one's OtherId;
// an id without a bend attribute fails.
TEST(OuterLayerBendIds, EachIdAsItsOuterFacesId) {
  const foldfix::UChannel u = Channel();
  int props = 0;
  ASSERT_EQ(TWSMGetSMProps(u.outerBendA, &props), 0);
  ASSERT_TRUE(props & TWSMFABPropOuter);
  ASSERT_EQ(TWSMGetSMProps(u.innerBendB, &props), 0);
  ASSERT_FALSE(props & TWSMFABPropOuter);
  TWSMIDArray ids, outer;
  ids.Add(foldfix::IdOf(u.outerBendA));
  ids.Add(foldfix::IdOf(u.innerBendB));
  ASSERT_NE(TWSMGetOuterLayerBendIds(u.body, ids, &outer), 0);
  ASSERT_EQ(outer.size, 2);
  EXPECT_TRUE(TWSMIsSameSMID(outer.ElementAt(0), &ids.data[0]));
  const TWSMID outerB = foldfix::IdOf(u.outerBendB);
  EXPECT_TRUE(TWSMIsSameSMID(outer.ElementAt(1), &outerB));
  TWSMIDArray flat, none;
  flat.Add(foldfix::IdOf(u.outerBase));
  EXPECT_EQ(TWSMGetOuterLayerBendIds(u.body, flat, &none), 0);
}

}  // namespace affected_bends_test
