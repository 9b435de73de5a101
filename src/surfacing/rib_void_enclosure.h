// Two face-set steps of the rib's completion by sheets, on the general body that the target and
// the rib's sheets make together: the cells behind the kept faces become material, and the faces
// that border the kept and marked faces from outside are found.
#pragma once

#include "taglist/tag_list.h"

// 1 when at least one region counted as made solid (with compute version 2 on, only a region the
// kernel then reports solid counts); else the rib's failure reason becomes 17 and 0 comes back.
// A face whose shells cannot be had on both sides ends the walk with 0.
[[nodiscard]] int KrMEncloseVoidsBehindFaces(TAG_LIST *faces, unsigned computeVersion);
// The faces adjacent to faces of either list that are in neither, in gathering order, each once:
// 1, or 0 (out empty) when a topology query fails.
[[nodiscard]] int KrMCollectOuterNeighbourFaces(TAG_LIST *first, TAG_LIST *second, TAG_LIST *out);
