/*
 * Hollows small blocks through KrMApiThinWall and checks the volume left, the pairing of old and
 * new faces, and the codes of a refused hollow. HollowBlockOpenTop changes the block it is handed
 * and returns the face pairs as plain vectors, so a test measures that same body afterwards. A
 * separate table pins which feature type and version select the newer hollow; the hollowing cases
 * run type 51 on both sides of that switch and expect equal volumes.
 */
#include "formed/formed_tool_thin_wall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace formed_tool_thin_wall_test {

namespace {

using kfix::Volume;

// sources[i] and products[i] form one pair; both stay empty unless status is 0 and pairs is
// positive.
struct Walled {
  int status = 0, kernelStatus = 0, pairs = 0;
  std::vector<int> sources, products;
};

// The 10 x 10 x 10 block on z = 0 hollowed with its top open.
Walled HollowBlockOpenTop(QZ_tag_t block, int mode, double offset, int featureType, unsigned version) {
  // groups stays empty, so the default offset applies to every wall.
  TAG_LIST open, groups;
  open.add(kbt::FaceAt(block, 2, 10));
  Walled w;
  int *sources = nullptr, *products = nullptr;
  w.status = KrMApiThinWall({.body = block,
                             .offsetMode = mode,
                             .defaultOffset = offset,
                             .groupFaces = &groups,
                             .openCount = 1,
                             .openFaces = &open,
                             .kernelStatus = &w.kernelStatus,
                             .pairCount = &w.pairs,
                             .sourceFaces = &sources,
                             .offsetFaces = &products,
                             .computeVersion = version,
                             .featureType = featureType});
  // Copied before the arrays are freed below; the guard avoids reading through pointers that are
  // still null after a failure.
  if (w.status == 0 && w.pairs > 0) {
    w.sources.assign(sources, sources + w.pairs);
    w.products.assign(products, products + w.pairs);
  }
  QZ_MEMORY_free(sources);
  QZ_MEMORY_free(products);
  return w;
}

TEST(FormedToolThinWall, HollowsWithTheOpenFacesLeftOut) {
  struct Case {
    int mode;
    double offset;
    int featureType;
    unsigned version;
    // The open top adds no wall, so a 1 thick shell takes 2 off each width but only 1 off the
    // height: 1000 - 576 = 424. Centred gives 1270.5 - 769.5 = 501.
    double volume;
  };
  // Negated t 1 inward: 1000 - 8 x 8 x 9; as given -1 the same; centred t 1: the faces first out
  // by 0.5 (11 x 11 x 10.5), then in by 1 (9 x 9 x 9.5 left).
  const Case cases[] = {{kKrMThinWallNegated, 1.0, 51, 3, 424.0},
                        {kKrMThinWallNegated, 1.0, 51, 2, 424.0},
                        {kKrMThinWallAsGiven, -1.0, 58, 3, 424.0},
                        {kKrMThinWallCentred, 1.0, 51, 3, 11 * 11 * 10.5 - 9 * 9 * 9.5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " type " << c.featureType << " version " << c.version);
    const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
    // Listed before the call because the hollow edits the block in place; afterwards old and new
    // faces could not be told apart.
    const std::vector<QZ_tag_t> before = kfix::Ask(QZ_BODY_ask_faces, block);
    const Walled w = HollowBlockOpenTop(block, c.mode, c.offset, c.featureType, c.version);
    ASSERT_EQ(w.status, 0);
    EXPECT_NEAR(Volume(block), c.volume, 1e-6);
    kfix::ExpectValid(block);
    // Five walls, each source an old face and each product a new one of the body.
    ASSERT_EQ(w.pairs, 5);
    const std::vector<QZ_tag_t> after = kfix::Ask(QZ_BODY_ask_faces, block);
    for (int i = 0; i < w.pairs; ++i) {
      EXPECT_TRUE(kbt::Contains(before, w.sources[i]));
      EXPECT_FALSE(kbt::Contains(before, w.products[i]));
      EXPECT_TRUE(kbt::Contains(after, w.products[i]));
    }
  }
}

TEST(FormedToolThinWall, HollowByFeatureTypeAndVersion) {
  struct Case {
    int featureType;
    unsigned version;
    bool newer;
  };
  // Types 51 and 52 switch between versions 2 and 3, type 8 already between 0 and 1; type 10 stays
  // on the older hollow even at 30.
  const Case cases[] = {{8, 0, false}, {8, 1, true},  {51, 2, false}, {51, 3, true}, {52, 2, false},
                        {52, 3, true}, {58, 2, false}, {58, 7, true}, {10, 30, false}};
  for (const Case &c : cases)
    EXPECT_EQ(KrMThinWallUsesNewerHollow(c.featureType, c.version), c.newer) << c.featureType << " " << c.version;
}

TEST(FormedToolThinWall, GroupOffsetsAndAFailedHollow) {
  // The bottom in a group of 2: 1000 - 8 x 8 x 8.
  const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
  TAG_LIST open, groups;
  open.add(kbt::FaceAt(block, 2, 10));
  groups.add(kbt::FaceAt(block, 2, 0));
  // The group's offset is negated like the default one, so the floor becomes 2 thick while the
  // sides stay 1, leaving a cavity 10 - 2 = 8 high.
  const double groupOffsets[1] = {2.0};
  const int groupSizes[1] = {1};
  int kernelStatus = 0;
  ASSERT_EQ(KrMApiThinWall({.body = block, .offsetMode = kKrMThinWallNegated, .defaultOffset = 1.0, .groupCount = 1,
                            .groupOffsets = groupOffsets, .groupSizes = groupSizes, .groupFaces = &groups,
                            .openFaces = &open, .kernelStatus = &kernelStatus, .featureType = 51}),
            0);
  EXPECT_NEAR(Volume(block), 1000.0 - 8 * 8 * 8, 1e-6);

  // Walls thicker than the block: the kernel refuses, the code comes back.
  const QZ_tag_t small = kbt::Block(10, 10, 10, 0, 0, 0);
  TAG_LIST open2;
  open2.add(kbt::FaceAt(small, 2, 10));
  // Cleared so that a nonzero value below can only come from this call. Two facing walls of 6
  // would need 12 of the 10 available.
  kernelStatus = 0;
  EXPECT_EQ(KrMApiThinWall({.body = small, .offsetMode = kKrMThinWallNegated, .defaultOffset = 6.0,
                            .openFaces = &open2, .kernelStatus = &kernelStatus, .computeVersion = 3,
                            .featureType = 51}),
            static_cast<int>(0x80004005));
  EXPECT_NE(kernelStatus, 0);
}

}  // namespace

}  // namespace formed_tool_thin_wall_test
