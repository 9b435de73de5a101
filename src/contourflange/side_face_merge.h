// Side faces a new feature leaves split in one plane: the part keeps one face there, as the flange
// does across its bend and wall, so that the flat and the part folded back from it have the faces
// the feature gave.
#pragma once

#include "taglist/tag_list.h"

// Merges every two side faces (no sheet-metal face, bend or corner attribute) that share an edge
// and lie in one plane, where at least one of the two is not in `before` (the faces the part had
// before the feature). Edges elsewhere are held by temporary no-merge marks, removed again on
// every exit. 0, or 0x80004005 when a kernel query or the merge fails.
[[nodiscard]] int TWSMMergeCoplanarSideFaces(int body, const TAG_LIST &before);
