// Where a round ends along its chain, for a host that asks which end a position names.
#pragma once

#include "base/tw_vectors.h"
#include "taglist/tag_list.h"

// Feature types 9 and 10 take one of the chain's two end vertices: type 9 the one at the position,
// type 10 the one at the other end; *edge is the first listed edge there and *at the vertex's
// position. Type 12 locates the position on the edges: the nearest edge and the point on it. 0;
// 0x80004005 when the position is at neither end (or the chain has no two ends, or cannot be
// located); 0x80070057 for a missing list or output. Other types answer 0 and write nothing.
[[nodiscard]] int KrMFindRoundEndVertexAtPosition(TAG_LIST *edges, const TWPoint3 &position, int featureType,
                                                  int *edge, TWPoint3 *at);
