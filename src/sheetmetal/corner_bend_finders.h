// The corner finders that sheet-metal queries and the close-corner driver share: the two bends
// of a corner edge, the straight edge that continues a corner edge through a split vertex, and
// the role-1 corner edges at a side face.
#pragma once

#include "taglist/tag_list.h"

// The two bends of a linear corner edge in the order found; the layer-1 face and the vertex used
// go to the optional outputs. Bends are written into free slots only: the caller clears them.
[[nodiscard]] int TWSMFindBendsFromLinearCornerEdge(int cornerEdge, int bends[2], int *face, int *vertex);
// The same with both slots cleared first and the bends in loop order: slot 0 the bend across the
// edge along which the layer-1 face's loop arrives at the corner vertex, slot 1 the one it leaves by.
[[nodiscard]] int TWSMFindBendsFromCornerEdge2New(int cornerEdge, int bends[2], int *face, int *vertex);
// The bends of a curved corner edge; a slot without a match keeps what the caller put there.
[[nodiscard]] int TWSMFindBendsFromCurvedCornerEdge(int cornerEdge, int bends[2]);
// The straight edge that continues the edge through a split vertex, with the two outer ends; the
// outputs are written as soon as a continuation is seen. *continuation is the caller's to clear.
[[nodiscard]] bool TWSMFindCollinearEdgeContinuation(int edge, int *continuation, int ends[2]);
// The role-1 corner edges on B at the ends of the edges common to A and B (at most two pairs):
// 1, or 0 when a vertex's edge query fails.
int TWSMFindClosedCornersOfSideFace(int a, int b, int vertices[2], int edges[2], int unused, int *count, int *found);
