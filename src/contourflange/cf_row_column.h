// The grid of a chained contour flange's or a hem's new layer faces: a row is one flange,
// followed outward from the part face by face; a column is one place along the profile across
// the flanges. Every new layer face gets the contour-flange attribute with its row, its column
// and the rows before and after it in its column, by which history-free editing finds the faces
// of one flange or one profile place again.
#pragma once

#include "taglist/tag_list.h"

// Writes the attributes of the new layer faces grown from the old ones (kind 0 chained flange, 1
// hem). 0 (or the status of the last column sort); 0x80004005 when an attribute service or a row
// or column query fails; the status of a failed other-layer lookup.
[[nodiscard]] int TWSMContourFlangeRowColumnAttribtue(const TAG_LIST *oldFaces, const TAG_LIST *newFaces, int kind);
