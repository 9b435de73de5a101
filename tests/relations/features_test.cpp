// Procedural features through the access layer: variational lists, the tolerance a feature is
// made at, resetting unders, ownership flags, restoring topologies, re-making a feature, and
// whether a feature is still pristine.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <map>
#include <vector>

#include "grl/grl.h"
#include "grl/grl_test.h"
#include "grl_fixtures.h"
#include "kernel_fixtures.h"
#include "relations/grl_features.h"
#include "relations/grl_modelling.h"

namespace features_test {

namespace {

using Block = GrlBlock;

// A feature of the topologies labelled 1, 2, ... with optional unders and variational labels.
int Feature(const Block &b, std::vector<int> topols, std::vector<int> variationalLabels, bool type5,
            std::vector<int> unders = {}, int identifier = 10) {
  // Labels follow position, so for {zHigh, xHigh} the labels are 1 and 2, and a variational label
  // of 2 names xHigh.
  std::vector<int> labels;
  for (size_t i = 0; i < topols.size(); ++i) labels.push_back(static_cast<int>(i) + 1);
  // Every under gets the same label, 1; tests that care about under labels set their own through
  // the reset call.
  std::vector<int> underLabels(unders.size(), 1);
  // The two arrays run in parallel: each variational label needs its type at the same index.
  GRL::Array<int> vl;
  GRL::Array<GRL::FeatureLabelVariationalType> vt;
  for (int l : variationalLabels) {
    vl.Add(l);
    vt.Add(GRL::kVariational);
  }
  int feature = 0;
  // The fourth argument counts the distinct topology labels, here one per topology. The eighth
  // does the same for unders: 1 when there are some, since they share a label, else 0. A failed
  // call is reported but does not stop the test, and the caller then works with whatever handle
  // was written.
  EXPECT_EQ(TW_GRL_MakeFeature(static_cast<int>(topols.size()), topols.data(), labels.data(),
                               static_cast<int>(topols.size()), static_cast<int>(unders.size()), unders.data(),
                               underLabels.data(), unders.empty() ? 0 : 1, vl, vt, identifier, b.interaction,
                               &feature, type5),
            0);
  return feature;
}

TEST(GrlFeatures, VariationalTopologiesAreListedOnlyWhenTheTypesCoverEveryTopology) {
  Block b = MakeGrlBlock();
  const int with = Feature(b, {b.zHigh, b.xHigh}, {2}, false);
  TAG_LIST topols, variational;
  std::vector<int> labels;
  EXPECT_EQ(TW_GRL_FeatureGetTopols(with, b.interaction, &topols, &labels, &variational), 0);
  EXPECT_EQ(topols.to_vector(), (std::vector<int>{b.zHigh, b.xHigh}));
  EXPECT_EQ(labels, (std::vector<int>{1, 2}));
  // Label 2 was marked, and it belongs to the second topology.
  EXPECT_EQ(variational.to_vector(), std::vector<int>{b.xHigh});

  // A feature made without variational labels has no types: a shorter type array.
  const int without = Feature(b, {b.zHigh, b.xHigh}, {}, false);
  variational.add(b.xLow);  // emptied by the call
  EXPECT_EQ(TW_GRL_FeatureGetTopols(without, b.interaction, &topols, nullptr, &variational), 0);
  EXPECT_EQ(topols.valid_count(), 2);
  EXPECT_EQ(variational.valid_count(), 0);
}

TEST(GrlFeatures, MakingAFeatureUsesTheBodysStoredToleranceAndLeavesTheDefault) {
  Block b = MakeGrlBlock();
  const double loose = 2e-5;
  ASSERT_EQ(TWGRLSetTWGRLToleranceAttribute(1, &b.body, &loose), 0);
  // Resetting after the setup keeps the fixture's own calls out of the count.
  GRL::TestResetCalls();
  Feature(b, {b.zHigh}, {}, false);
  EXPECT_EQ(GRL::TestCallCount("OptionSetModellingTolerance"), 2);  // 2e-5, then back
  double tolerance = 0;
  EXPECT_EQ(TW_GRL_GetModellingTolerance(b.interaction, &tolerance), 0);
  // Exact comparison is intended: the default is set back as a value, not reached by arithmetic.
  EXPECT_EQ(tolerance, 1e-6);

  // The interaction goes back to the default also when the feature cannot be made.
  ASSERT_EQ(TW_GRL_SetModellingTolerance(b.interaction, 3e-5), 0);
  GRL::TestFailNext("MakeFeature", GRL::kResultInternal);
  int feature = -1;
  const int label = 1;
  EXPECT_EQ(TW_GRL_MakeFeature(1, &b.zHigh, &label, 1, 0, nullptr, nullptr, 0, {}, {}, 10, b.interaction, &feature,
                               false),
            GRL::kResultInternal);
  // The output is cleared on failure, so the starting -1 must not survive.
  EXPECT_EQ(feature, 0);
  EXPECT_EQ(TW_GRL_GetModellingTolerance(b.interaction, &tolerance), 0);
  EXPECT_EQ(tolerance, 1e-6);
}

TEST(GrlFeatures, MakingAFeatureWithoutInteractionKeepsTheCurrentInteractionCell) {
  Block b = MakeGrlBlock();
  GRL::TestResetCalls();
  const int label = 1;
  int feature = -1;
  EXPECT_EQ(TW_GRL_MakeFeature(1, &b.zHigh, &label, 1, 0, nullptr, nullptr, 0, {}, {}, 10, 0, &feature, false), 0);
  EXPECT_NE(feature, 0);
  // Passing 0 makes the call create an interaction and destroy it again. The global must still
  // name the fixture's interaction afterwards, or later calls that fall back on it would use a
  // dead one.
  EXPECT_EQ(TWGRLActiveInteraction, b.interaction);
  EXPECT_EQ(GRL::TestCallCount("CreateInteraction"), 1);
  EXPECT_EQ(GRL::TestCallCount("DestroyInteraction"), 1);
  // An identifier of 0 is refused with 1.
  EXPECT_EQ(TW_GRL_MakeFeature(1, &b.zHigh, &label, 1, 0, nullptr, nullptr, 0, {}, {}, 0, 0, &feature, false), 1);
}

TEST(GrlFeatures, ResettingUndersKeepsATypeFourHandleAndRemakesOtherTypesWithTheNewUnders) {
  Block b = MakeGrlBlock();
  // Passing false for type5 together with an under gives the kind whose unders can be changed in
  // place.
  const int four = Feature(b, {b.zHigh}, {}, false, {b.zLow});
  const int newUnders[] = {b.xHigh, b.xLow}, newLabels[] = {7, 8};
  int out = 0;
  EXPECT_EQ(TW_GRL_FeatureResetUnders(four, b.interaction, 2, newUnders, newLabels, 3, &out), 0);
  // The handle is unchanged, so callers holding it stay valid, while the old under zLow is
  // replaced by both new pairs.
  EXPECT_EQ(out, four);
  std::vector<TWGRLUnderLabel> pairs;
  EXPECT_EQ(TW_GRL_FeatureGetUndersAndLabels(four, b.interaction, &pairs), 0);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[1].under, b.xLow);
  EXPECT_EQ(pairs[1].label, 8);

  const int five = Feature(b, {b.zHigh, b.xHigh}, {1}, true, {b.zLow}, 33);
  EXPECT_EQ(TW_GRL_FeatureResetUnders(five, b.interaction, 2, newUnders, newLabels, 3, &out), 0);
  // This type is deleted and made again, so the caller must go on with out; the old handle is
  // reported as bad below.
  EXPECT_NE(out, five);
  int type = 0, identifier = 0;
  EXPECT_EQ(TW_GRL_Feature_Get_Type(b.interaction, five, &type), GRL::kResultBadHandle);
  EXPECT_EQ(TW_GRL_Feature_Get_Type(b.interaction, out, &type), 0);
  EXPECT_EQ(type, 5);
  EXPECT_EQ(TW_GRL_get_feature_identifier(out, &identifier, b.interaction), 0);
  // The identifier, topologies and variational labels are carried over from the deleted feature;
  // only the unders change.
  EXPECT_EQ(identifier, 33);
  TAG_LIST unders, topols, variational;
  EXPECT_EQ(TW_GRL_FeatureGetUnders(out, b.interaction, &unders), 0);
  EXPECT_EQ(unders.to_vector(), (std::vector<int>{b.xHigh, b.xLow}));
  EXPECT_EQ(TW_GRL_FeatureGetTopols(out, b.interaction, &topols, nullptr, &variational), 0);
  EXPECT_EQ(topols.to_vector(), (std::vector<int>{b.zHigh, b.xHigh}));
  // Label 1 was variational before the reset and still maps to zHigh.
  EXPECT_EQ(variational.to_vector(), std::vector<int>{b.zHigh});
  int one = 0, two = 0;
  EXPECT_EQ(TW_GRL_FeatureGetCanonicalCounts(b.interaction, out, &one, &two), 0);
  // The first count is still the 2 passed for two topologies; the second is the 3 given to the
  // reset in place of the original 1.
  EXPECT_EQ(one, 2);
  EXPECT_EQ(two, 3);
}

TEST(GrlFeatures, AResetThatFailsAfterDeletingTheFeatureBringsItBack) {
  Block b = MakeGrlBlock();
  const int five = Feature(b, {b.zHigh}, {}, true, {b.zLow});
  // The injected failure hits the making of the replacement, at a point where the old feature has
  // already been deleted.
  GRL::TestFailNext("MakeFeature", GRL::kResultInternal);
  int out = -1;
  // One address serves as both under and label, so the label number simply equals the tag.
  EXPECT_EQ(TW_GRL_FeatureResetUnders(five, b.interaction, 1, &b.xHigh, &b.xHigh, 1, &out), GRL::kResultInternal);
  EXPECT_EQ(out, 0);
  TAG_LIST unders;
  // The original handle works again and has its old under, so after a failure the caller keeps
  // five and ignores out, which is 0.
  EXPECT_EQ(TW_GRL_FeatureGetUnders(five, b.interaction, &unders), 0);
  EXPECT_EQ(unders.to_vector(), std::vector<int>{b.zLow});
}

TEST(GrlFeatures, ATopologyOwnedByTwoFeaturesAndVariationalInOneIsNotVariationalInAll) {
  Block b = MakeGrlBlock();
  // Both flags start true so that the false answers for an unowned face must really be written.
  bool in = true, all = true;
  EXPECT_EQ(TW_GRL_IsPFTopolAndRVTopol(b.zHigh, &in, &all, b.interaction), 0);
  EXPECT_FALSE(in);
  EXPECT_FALSE(all);
  Feature(b, {b.zHigh}, {1}, false);
  EXPECT_EQ(TW_GRL_IsPFTopolAndRVTopol(b.zHigh, &in, &all, b.interaction), 0);
  EXPECT_TRUE(in);
  EXPECT_TRUE(all);
  // Label 2 marks xHigh, so zHigh is a plain member of this second feature. One variational owner
  // is enough to keep in true, but a single plain owner turns all false.
  Feature(b, {b.zHigh, b.xHigh}, {2}, false);
  EXPECT_EQ(TW_GRL_IsPFTopolAndRVTopol(b.zHigh, &in, &all, b.interaction), 0);
  EXPECT_TRUE(in);
  EXPECT_FALSE(all);
  // Without an interaction the current one is used.
  EXPECT_EQ(TW_GRL_IsPFTopolAndRVTopol(b.zHigh, &in, &all, 0), 0);
  EXPECT_TRUE(in);
}

TEST(GrlFeatures, RestoringWithoutPairsCallsNothing) {
  Block b = MakeGrlBlock();
  const int f = Feature(b, {b.zHigh}, {}, false);
  GRL::TestResetCalls();
  EXPECT_EQ(TW_GRL_FeatureRestoreTopols(b.interaction, f, {}, nullptr), 0);
  // A null name asks for the total over all recorded calls, so not even a query may be made for an
  // empty pair list.
  EXPECT_EQ(GRL::TestCallCount(nullptr), 0);
  // Each pair is the present topology followed by its replacement: zHigh goes out and xHigh takes
  // its place.
  EXPECT_EQ(TW_GRL_FeatureRestoreTopols(b.interaction, f, {{b.zHigh, b.xHigh}}, nullptr), 0);
  TAG_LIST topols;
  EXPECT_EQ(TW_GRL_FeatureGetTopols(f, b.interaction, &topols, nullptr, nullptr), 0);
  EXPECT_EQ(topols.to_vector(), std::vector<int>{b.xHigh});
}

TEST(GrlFeatures, RemakingMapsOldFacesToNewTagsAndRefusesMisfitsWithFive) {
  Block b = MakeGrlBlock();
  const int f = Feature(b, {b.zHigh, b.xHigh}, {}, false, {}, 40);
  // The second block is 10 wide and centred on x = 200, which puts its side faces at 195 and 205
  // and its top at z = 10.
  const QZ_tag_t other = kbt::Block(10, 10, 10, 200, 0, 0);
  const QZ_tag_t nTop = kbt::FaceAt(other, 2, 10), nSide = kbt::FaceAt(other, 0, 205),
                 nNew = kbt::FaceAt(other, 0, 195);
  int made = -1;
  // The end face is not a face of the feature.
  EXPECT_EQ(TW_GRL_remake_feature(b.interaction, f, 41, {{b.xLow, nTop}}, &made), 5);
  EXPECT_EQ(TW_GRL_remake_feature(b.interaction, f, 40, {{b.zHigh, nTop}}, &made), 5);  // identifier taken
  // Both refusals clear the output, and the source feature is left usable for the call that
  // follows.
  EXPECT_EQ(made, 0);

  // An old tag of 0 announces a face without a predecessor. Mapped faces inherit the labels 1 and
  // 2 of zHigh and xHigh; the new face gets the next free label, 3, although its pair comes first.
  EXPECT_EQ(TW_GRL_remake_feature(b.interaction, f, 41, {{0, nNew}, {b.zHigh, nTop}, {b.xHigh, nSide}}, &made), 0);
  ASSERT_NE(made, 0);
  TAG_LIST topols;
  std::vector<int> labels;
  EXPECT_EQ(TW_GRL_FeatureGetTopols(made, b.interaction, &topols, &labels, nullptr), 0);
  // Comparing through a map keeps the check independent of the order in which topologies are
  // returned.
  std::map<int, int> labelOf;
  for (size_t i = 0; i < labels.size(); ++i) labelOf[topols[static_cast<int>(i)]] = labels[i];
  EXPECT_EQ(labelOf, (std::map<int, int>{{nTop, 1}, {nSide, 2}, {nNew, 3}}));
}

TEST(GrlFeatures, AFeatureWhoseFaceMovedIsNotPristineUnlessTypeFiveFeaturesCoverItsEdges) {
  Block b = MakeGrlBlock();
  const int f = Feature(b, {b.zHigh}, {}, false);
  bool pristine = false, hasFour = true;
  // Output pointers that are not wanted may be null, as the edge sets are here.
  EXPECT_EQ(TW_GRL_FeatureIsPristine(f, b.interaction, &pristine, true, nullptr, &hasFour, nullptr), 0);
  EXPECT_TRUE(pristine);
  // The offset moves the top face by 2.0 after the feature recorded it, which is what ends the
  // pristine state.
  ASSERT_EQ(TW_GRL_MakeOffset(b.body, TWGRLTagSet{b.zHigh}, TWGRLTagSet{}, 2.0, b.interaction, 0), 0);
  TWGRLTagSet edges, four;
  EXPECT_EQ(TW_GRL_FeatureIsPristine(f, b.interaction, &pristine, false, &edges, &hasFour, &four), 0);
  EXPECT_FALSE(pristine);
  // The top of a block is bounded by four edges, and all of them are reported.
  EXPECT_EQ(edges.size(), 4u);
  // Deep: each edge of the top face also lies on a side face no type-5 feature owns.
  EXPECT_EQ(TW_GRL_FeatureIsPristine(f, b.interaction, &pristine, true, &edges, &hasFour, &four), 0);
  // The only feature here was made with type5 false, so nothing covers the edges and the deep
  // check also answers no.
  EXPECT_FALSE(pristine);
  EXPECT_TRUE(hasFour);
  EXPECT_EQ(four.size(), 4u);
}

}  // namespace

}  // namespace features_test
