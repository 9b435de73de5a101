// The export folder's services that the fold engine below it calls: the host's unbend/rebend face
// maps and the unknown faces of a part.
#pragma once

#include <utility>
#include <vector>

#include "taglist/tag_list.h"

// The host's unbend/rebend face maps, one per handle it passes with an unbend or rebend: which
// face of the part became which. Records old face -> new face under the handle; 0, or 0x80070057
// for handle 0 or a zero face (the unfold does not test the answer).
[[nodiscard]] int AddEntriyToUnbendRebendFaceMap(int faceMap, int oldFace, int newFace);
// The pairs recorded under the handle, oldest first.
std::vector<std::pair<int, int>> TWSMUnbendRebendFaceMapEntries(int faceMap);
// Forgets the pairs recorded under the handle.
void TWSMClearUnbendRebendFaceMap(int faceMap);

// The faces without the face or bend attribute that are no side faces of the sheet, and (added to
// edges) the straight edges between two sheet faces. 0, or 0x80004005.
[[nodiscard]] int TWSMFindUnknownFacesAndEdges(int body, TAG_LIST *faces, TAG_LIST *edges);
