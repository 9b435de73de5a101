/*
 * Performs the toolkit calls in dependency order, passing one result variable through them all:
 * the operation first, then options when there are unders, the feature, and the mapping data.
 */
#include "toolkit_features.h"

#include <gtest/gtest.h>

#include "grl/grl.h"

namespace toolkitfix {

ToolkitFeature MakeToolkitFeature(const std::vector<int> &faces, const std::vector<int> &unders, int featureType,
                                  int operationType) {
  GRL::ResultType r = GRL::kResultOk;
  ToolkitFeature k;
  k.operation = GRL::CreateOperation(operationType, &r);
  GRL::Array<int> topols, labels, underArray, underLabels;
  // The size is read after the add, so two faces get labels 1 and 2, apart from the unders' labels
  // for up to 100 faces.
  for (int f : faces) topols.Add(f), labels.Add(topols.GetSize());
  for (int u : unders) underArray.Add(u), underLabels.Add(100 + underArray.GetSize());
  int options = 0;
  if (!unders.empty()) {
    options = GRL::CreateMakeFeatureOptions(k.operation, &r);
    GRL::MakeFeatureOptionsSetType(k.operation, options, GRL::kFeatureType4, &r);
    GRL::MakeFeatureOptionsSetUnders(k.operation, options, underArray, underLabels, 1, &r);
  }
  k.feature = GRL::MakeFeature(k.operation, topols, labels, topols.GetSize(), featureType, options, &r);
  k.mapping = GRL::CreateMappingData(k.operation, &r);
  EXPECT_EQ(r, GRL::kResultOk);
  return k;
}

}  // namespace toolkitfix
