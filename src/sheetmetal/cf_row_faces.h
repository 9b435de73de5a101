// The side faces of one row of a chained contour flange's or a hem's grid, found by the row ids
// the contour-flange attribute carries. It lives below the feature folders because the corner
// closing reads rows as well as the flange that writes them.
#pragma once

#include "taglist/tag_list.h"

// Adds the side face and the side faces of the same row reached across its bends. 0; 0x80070057
// when the face is a layer face or no layer-1 face with the attribute lies beside it; 0x80004005
// when a row id cannot be read.
[[nodiscard]] int TWSMCollectCFRowFaces(int sideFace, TAG_LIST *faces);
