// Opening the closed corners around bends before they are unfolded, and closing them again
// after the bends are refolded.
#pragma once

#include <functional>
#include <optional>

#include "taglist/tag_list.h"

struct TWTagPairArray;

// Opens the closed corners (role 8 faces) next to the listed bends (and, with repeat, next to the
// bends reached across such faces), adding every bend reached and its other-layer face to the
// list and setting *changed when it opened one. 0 or the first negative status.
[[nodiscard]] int TWSMOpenCloseCornersOfBends(TAG_LIST *bends, int repeat, int *changed);
// Closes again the opened corners (role 10 faces) next to the listed bends and the bends reached
// across them, extending the list like the opener. 0 or the first negative status.
[[nodiscard]] int TWSMRecloseCornersOfBends(TAG_LIST *bends, int featureType, unsigned computeVersion, int *changed);

// Whether the part has an edge whose corner role the first test takes or a face whose role the
// second takes; nullopt when its topology cannot be listed.
[[nodiscard]] std::optional<bool> TWSMHasCornerRecord(int body, const std::function<bool(int)> &edgeRole,
                                                      const std::function<bool(int)> &faceRole);
