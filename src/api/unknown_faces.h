// The unknown faces of a part, for the host converting it to sheet metal.
#pragma once

#include "taglist/tag_list.h"

// The faces without the face or bend attribute that are no side faces of the sheet, and (added to
// edges) the straight edges between two sheet faces. 0, or 0x80004005.
[[nodiscard]] int TWSMFindUnknownFacesAndEdges(int body, TAG_LIST *faces, TAG_LIST *edges);
