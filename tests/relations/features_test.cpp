// Procedural features through the access layer: variational lists, the tolerance a feature is
// made at, resetting unders, ownership flags, restoring topologies, re-making a feature, and
// whether a feature is still pristine.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <map>
#include <vector>

#include "grl/grl.h"
#include "grl/grl_test.h"
#include "kernel_fixtures.h"
#include "relations/grl_features.h"
#include "relations/grl_modelling.h"

namespace {

struct Block {
  QZ_tag_t body = 0, top = 0, bottom = 0, side = 0, end = 0;
  int interaction = 0;
};

Block MakeBlock() {
  Block b;
  b.body = kbt::Block(100, 60, 20, 0, 0, 0);
  b.top = kbt::FaceAt(b.body, 2, 20);
  b.bottom = kbt::FaceAt(b.body, 2, 0);
  b.side = kbt::FaceAt(b.body, 0, 50);
  b.end = kbt::FaceAt(b.body, 0, -50);
  EXPECT_EQ(TW_GRL_CreateInteraction(&b.interaction), 0);
  return b;
}

// A feature of the topologies labelled 1, 2, ... with optional unders and variational labels.
int Feature(const Block &b, std::vector<int> topols, std::vector<int> variationalLabels, bool type5,
            std::vector<int> unders = {}, int identifier = 10) {
  std::vector<int> labels;
  for (size_t i = 0; i < topols.size(); ++i) labels.push_back(static_cast<int>(i) + 1);
  std::vector<int> underLabels(unders.size(), 1);
  GRL::Array<int> vl;
  GRL::Array<GRL::FeatureLabelVariationalType> vt;
  for (int l : variationalLabels) {
    vl.Add(l);
    vt.Add(GRL::kVariational);
  }
  int feature = 0;
  EXPECT_EQ(TW_GRL_MakeFeature(static_cast<int>(topols.size()), topols.data(), labels.data(),
                               static_cast<int>(topols.size()), static_cast<int>(unders.size()), unders.data(),
                               underLabels.data(), unders.empty() ? 0 : 1, vl, vt, identifier, b.interaction,
                               &feature, type5),
            0);
  return feature;
}

TEST(GrlFeatures, VariationalTopologiesAreListedOnlyWhenTheTypesCoverEveryTopology) {
  Block b = MakeBlock();
  const int with = Feature(b, {b.top, b.side}, {2}, false);
  TAG_LIST topols, variational;
  std::vector<int> labels;
  EXPECT_EQ(TW_GRL_FeatureGetTopols(with, b.interaction, &topols, &labels, &variational), 0);
  EXPECT_EQ(topols.to_vector(), (std::vector<int>{b.top, b.side}));
  EXPECT_EQ(labels, (std::vector<int>{1, 2}));
  EXPECT_EQ(variational.to_vector(), std::vector<int>{b.side});

  // A feature made without variational labels has no types: a shorter type array.
  const int without = Feature(b, {b.top, b.side}, {}, false);
  variational.add(b.end);  // emptied by the call
  EXPECT_EQ(TW_GRL_FeatureGetTopols(without, b.interaction, &topols, nullptr, &variational), 0);
  EXPECT_EQ(topols.valid_count(), 2);
  EXPECT_EQ(variational.valid_count(), 0);
}

TEST(GrlFeatures, MakingAFeatureUsesTheBodysStoredToleranceAndLeavesTheDefault) {
  Block b = MakeBlock();
  const double loose = 2e-5;
  ASSERT_EQ(TWGRLSetTWGRLToleranceAttribute(1, &b.body, &loose), 0);
  GRL::TestResetCalls();
  Feature(b, {b.top}, {}, false);
  EXPECT_EQ(GRL::TestCallCount("OptionSetModellingTolerance"), 2);  // 2e-5, then back
  double tolerance = 0;
  EXPECT_EQ(TW_GRL_GetModellingTolerance(b.interaction, &tolerance), 0);
  EXPECT_EQ(tolerance, 1e-6);

  // The interaction goes back to the default also when the feature cannot be made.
  ASSERT_EQ(TW_GRL_SetModellingTolerance(b.interaction, 3e-5), 0);
  GRL::TestFailNext("MakeFeature", GRL::kResultInternal);
  int feature = -1;
  const int label = 1;
  EXPECT_EQ(TW_GRL_MakeFeature(1, &b.top, &label, 1, 0, nullptr, nullptr, 0, {}, {}, 10, b.interaction, &feature,
                               false),
            GRL::kResultInternal);
  EXPECT_EQ(feature, 0);
  EXPECT_EQ(TW_GRL_GetModellingTolerance(b.interaction, &tolerance), 0);
  EXPECT_EQ(tolerance, 1e-6);
}

TEST(GrlFeatures, MakingAFeatureWithoutInteractionKeepsTheCurrentInteractionCell) {
  Block b = MakeBlock();
  GRL::TestResetCalls();
  const int label = 1;
  int feature = -1;
  EXPECT_EQ(TW_GRL_MakeFeature(1, &b.top, &label, 1, 0, nullptr, nullptr, 0, {}, {}, 10, 0, &feature, false), 0);
  EXPECT_NE(feature, 0);
  EXPECT_EQ(TWGRLActiveInteraction, b.interaction);
  EXPECT_EQ(GRL::TestCallCount("CreateInteraction"), 1);
  EXPECT_EQ(GRL::TestCallCount("DestroyInteraction"), 1);
  EXPECT_EQ(TW_GRL_MakeFeature(1, &b.top, &label, 1, 0, nullptr, nullptr, 0, {}, {}, 0, 0, &feature, false), 1);
}

TEST(GrlFeatures, ResettingUndersKeepsATypeFourHandleAndRemakesOtherTypesWithTheNewUnders) {
  Block b = MakeBlock();
  const int four = Feature(b, {b.top}, {}, false, {b.bottom});
  const int newUnders[] = {b.side, b.end}, newLabels[] = {7, 8};
  int out = 0;
  EXPECT_EQ(TW_GRL_FeatureResetUnders(four, b.interaction, 2, newUnders, newLabels, 3, &out), 0);
  EXPECT_EQ(out, four);
  std::vector<TWGRLUnderLabel> pairs;
  EXPECT_EQ(TW_GRL_FeatureGetUndersAndLabels(four, b.interaction, &pairs), 0);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[1].under, b.end);
  EXPECT_EQ(pairs[1].label, 8);

  const int five = Feature(b, {b.top, b.side}, {1}, true, {b.bottom}, 33);
  EXPECT_EQ(TW_GRL_FeatureResetUnders(five, b.interaction, 2, newUnders, newLabels, 3, &out), 0);
  EXPECT_NE(out, five);
  int type = 0, identifier = 0;
  EXPECT_EQ(TW_GRL_Feature_Get_Type(b.interaction, five, &type), GRL::kResultBadHandle);
  EXPECT_EQ(TW_GRL_Feature_Get_Type(b.interaction, out, &type), 0);
  EXPECT_EQ(type, 5);
  EXPECT_EQ(TW_GRL_get_feature_identifier(out, &identifier, b.interaction), 0);
  EXPECT_EQ(identifier, 33);
  TAG_LIST unders, topols, variational;
  EXPECT_EQ(TW_GRL_FeatureGetUnders(out, b.interaction, &unders), 0);
  EXPECT_EQ(unders.to_vector(), (std::vector<int>{b.side, b.end}));
  EXPECT_EQ(TW_GRL_FeatureGetTopols(out, b.interaction, &topols, nullptr, &variational), 0);
  EXPECT_EQ(topols.to_vector(), (std::vector<int>{b.top, b.side}));
  EXPECT_EQ(variational.to_vector(), std::vector<int>{b.top});
  int one = 0, two = 0;
  EXPECT_EQ(TW_GRL_FeatureGetCanonicalCounts(b.interaction, out, &one, &two), 0);
  EXPECT_EQ(one, 2);
  EXPECT_EQ(two, 3);
}

TEST(GrlFeatures, AResetThatFailsAfterDeletingTheFeatureBringsItBack) {
  Block b = MakeBlock();
  const int five = Feature(b, {b.top}, {}, true, {b.bottom});
  GRL::TestFailNext("MakeFeature", GRL::kResultInternal);
  int out = -1;
  EXPECT_EQ(TW_GRL_FeatureResetUnders(five, b.interaction, 1, &b.side, &b.side, 1, &out), GRL::kResultInternal);
  EXPECT_EQ(out, 0);
  TAG_LIST unders;
  EXPECT_EQ(TW_GRL_FeatureGetUnders(five, b.interaction, &unders), 0);
  EXPECT_EQ(unders.to_vector(), std::vector<int>{b.bottom});
}

TEST(GrlFeatures, ATopologyOwnedByTwoFeaturesAndVariationalInOneIsNotVariationalInAll) {
  Block b = MakeBlock();
  bool in = true, all = true;
  EXPECT_EQ(TW_GRL_IsPFTopolAndRVTopol(b.top, &in, &all, b.interaction), 0);
  EXPECT_FALSE(in);
  EXPECT_FALSE(all);
  Feature(b, {b.top}, {1}, false);
  EXPECT_EQ(TW_GRL_IsPFTopolAndRVTopol(b.top, &in, &all, b.interaction), 0);
  EXPECT_TRUE(in);
  EXPECT_TRUE(all);
  Feature(b, {b.top, b.side}, {2}, false);
  EXPECT_EQ(TW_GRL_IsPFTopolAndRVTopol(b.top, &in, &all, b.interaction), 0);
  EXPECT_TRUE(in);
  EXPECT_FALSE(all);
  // Without an interaction the current one is used.
  EXPECT_EQ(TW_GRL_IsPFTopolAndRVTopol(b.top, &in, &all, 0), 0);
  EXPECT_TRUE(in);
}

TEST(GrlFeatures, RestoringWithoutPairsCallsNothing) {
  Block b = MakeBlock();
  const int f = Feature(b, {b.top}, {}, false);
  GRL::TestResetCalls();
  EXPECT_EQ(TW_GRL_FeatureRestoreTopols(b.interaction, f, {}, nullptr), 0);
  EXPECT_EQ(GRL::TestCallCount(nullptr), 0);
  EXPECT_EQ(TW_GRL_FeatureRestoreTopols(b.interaction, f, {{b.top, b.side}}, nullptr), 0);
  TAG_LIST topols;
  EXPECT_EQ(TW_GRL_FeatureGetTopols(f, b.interaction, &topols, nullptr, nullptr), 0);
  EXPECT_EQ(topols.to_vector(), std::vector<int>{b.side});
}

TEST(GrlFeatures, RemakingMapsOldFacesToNewTagsAndRefusesMisfitsWithFive) {
  Block b = MakeBlock();
  const int f = Feature(b, {b.top, b.side}, {}, false, {}, 40);
  const QZ_tag_t other = kbt::Block(10, 10, 10, 200, 0, 0);
  const QZ_tag_t nTop = kbt::FaceAt(other, 2, 10), nSide = kbt::FaceAt(other, 0, 205),
                 nNew = kbt::FaceAt(other, 0, 195);
  int made = -1;
  // The end face is not a face of the feature.
  EXPECT_EQ(TW_GRL_remake_feature(b.interaction, f, 41, {{b.end, nTop}}, &made), 5);
  EXPECT_EQ(TW_GRL_remake_feature(b.interaction, f, 40, {{b.top, nTop}}, &made), 5);  // identifier taken
  EXPECT_EQ(made, 0);

  EXPECT_EQ(TW_GRL_remake_feature(b.interaction, f, 41, {{0, nNew}, {b.top, nTop}, {b.side, nSide}}, &made), 0);
  ASSERT_NE(made, 0);
  TAG_LIST topols;
  std::vector<int> labels;
  EXPECT_EQ(TW_GRL_FeatureGetTopols(made, b.interaction, &topols, &labels, nullptr), 0);
  std::map<int, int> labelOf;
  for (size_t i = 0; i < labels.size(); ++i) labelOf[topols[static_cast<int>(i)]] = labels[i];
  EXPECT_EQ(labelOf, (std::map<int, int>{{nTop, 1}, {nSide, 2}, {nNew, 3}}));
}

TEST(GrlFeatures, AFeatureWhoseFaceMovedIsNotPristineUnlessTypeFiveFeaturesCoverItsEdges) {
  Block b = MakeBlock();
  const int f = Feature(b, {b.top}, {}, false);
  bool pristine = false, hasFour = true;
  EXPECT_EQ(TW_GRL_FeatureIsPristine(f, b.interaction, &pristine, true, nullptr, &hasFour, nullptr), 0);
  EXPECT_TRUE(pristine);
  ASSERT_EQ(TW_GRL_MakeOffset(b.body, TWGRLTagSet{b.top}, TWGRLTagSet{}, 2.0, b.interaction, 0), 0);
  TWGRLTagSet edges, four;
  EXPECT_EQ(TW_GRL_FeatureIsPristine(f, b.interaction, &pristine, false, &edges, &hasFour, &four), 0);
  EXPECT_FALSE(pristine);
  EXPECT_EQ(edges.size(), 4u);
  // Deep: each edge of the top face also lies on a side face no type-5 feature owns.
  EXPECT_EQ(TW_GRL_FeatureIsPristine(f, b.interaction, &pristine, true, &edges, &hasFour, &four), 0);
  EXPECT_FALSE(pristine);
  EXPECT_TRUE(hasFour);
  EXPECT_EQ(four.size(), 4u);
}

}  // namespace
