// The side faces of one row of a chained contour flange's or a hem's grid, found by the row ids
// the contour-flange attribute carries, and the copy of that attribute onto a face that replaces
// another. They live below the feature folders because the corner closing reads rows and the
// bend sweeps copy the attribute, as well as the flange that writes it.
#pragma once

#include "taglist/tag_list.h"

// Adds the side face and the side faces of the same row reached across its bends. 0; 0x80070057
// when the face is a layer face or no layer-1 face with the attribute lies beside it; 0x80004005
// when a row id cannot be read.
[[nodiscard]] int TWSMCollectCFRowFaces(int sideFace, TAG_LIST *faces);

// Copies the contour-flange attribute (row, column, neighbouring rows and flag word) of the old
// face to the new one; 0, 1 when the old face has none, 0x80004005 when it cannot be copied.
[[nodiscard]] int TWSMCopyCFAttribute(int oldFace, int newFace);
