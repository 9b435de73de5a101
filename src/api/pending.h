// Services of the exported interface's own query unit that are not built yet. Each one answers
// failure and does nothing else.
#pragma once

#include "taglist/tag_list.h"

// 0 on success with the unclassified faces and the edges between two sheet-metal faces listed;
// 0x80004005 on failure.
[[nodiscard]] int TWSMFindUnknownFacesAndEdges(int body, TAG_LIST *faces, TAG_LIST *edges);
[[nodiscard]] int TWSMMarkBeadWireEnds(int wireBody, int startSegmentId, int endSegmentId);
// Records old face -> new face in the caller's unbend/rebend face map; the unfold does not test
// the answer.
[[nodiscard]] int AddEntriyToUnbendRebendFaceMap(int faceMap, int oldFace, int newFace);
