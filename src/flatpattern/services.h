// The deformed-bend services of the flat pattern that the unfold, the rebend and the bend made
// from a tab call: a deformed bend is developed and refolded by the flat pattern's own geometry.
#pragma once

#include "taglist/tag_list.h"

struct TWSMIDArray;

// Develops the deformed bends of the pass into bodies; 0 or a negative status.
[[nodiscard]] int TWSMDevelopDeformedBends(int body, double thickness, TAG_LIST *bends, TAG_LIST *bendBodies,
                                           TWSMIDArray *ids, int namingFeatureId, int featureType, int allInOne,
                                           unsigned computeVersion, int namingOwner, TAG_LIST *out);
// Sets the unfolded state of deformed bend groups and rebuilds their regions; 0 or negative.
[[nodiscard]] int TWSMUpdateDeformedBends(int *body, int unfolded, double thickness, TAG_LIST *faces,
                                          int namingFeatureId, int namingOwner, int featureType,
                                          unsigned computeVersion);
