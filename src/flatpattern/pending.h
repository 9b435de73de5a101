// Flat-pattern functions that other folders call before this folder is built. Each one answers
// failure and does nothing else.
#pragma once

#include "taglist/tag_list.h"


// Built in deformed_bends.cpp; declared here, where the unfold calls them.
// Develops the deformed bends of the pass into bodies; 0 or a negative status.
struct TWSMIDArray;
[[nodiscard]] int TWSMDevelopDeformedBends(int body, double thickness, TAG_LIST *bends, TAG_LIST *bendBodies, TWSMIDArray *ids,
                             int namingFeatureId, int featureType, int allInOne, unsigned computeVersion,
                             int namingOwner, TAG_LIST *out);
// Sets the unfolded state of deformed bend groups and rebuilds their regions; 0 or negative.
[[nodiscard]] int TWSMUpdateDeformedBends(int *body, int unfolded, double thickness, TAG_LIST *faces, int namingFeatureId,
                            int namingOwner, int featureType, unsigned computeVersion);

