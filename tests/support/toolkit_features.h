// The host's side of a history-free edit: a relations-toolkit operation holding a feature of the
// part's faces (its topologies), with the bends the feature sits on as unders, and mapping data.
#pragma once

#include <vector>

namespace toolkitfix {

struct ToolkitFeature {
  int operation = 0, feature = 0, mapping = 0;
};

// Feature types as a host gives them: 7 a bend, 54 a two-bend closed corner. Unders, when given,
// are labelled from 101 and make the feature of toolkit type 4. Fails the running test when the
// toolkit refuses a step.
ToolkitFeature MakeToolkitFeature(const std::vector<int> &faces, const std::vector<int> &unders, int featureType,
                                  int operationType = 0);

}  // namespace toolkitfix
