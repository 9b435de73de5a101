// Corner services that the sheet-metal layer calls: the finders of corner edges and of the bends
// at a corner edge, and the role-1 corner edges at a side face.
#pragma once

#include "taglist/tag_list.h"

// The corner edge between two flange (bend) faces of a two-bend corner, with the arcs of both
// bends' end faces appended to sideEdges when given; 0 or 0x80004005.
[[nodiscard]] int TWSMFindCornerEdgeOf2BendCorner(int faceA, int faceB, int *cornerEdge, TAG_LIST *sideEdges);
// The curved corner edge between two flange faces of a three-bend corner; 0 or 0x80004005.
[[nodiscard]] int TWSMFindCornerEdgeOf3BendCorner(int faceA, int faceB, int *cornerEdge, TAG_LIST *sideEdges);
// The two bends of a linear corner edge in the order found; the layer-1 face and the vertex used
// go to the optional outputs. Bends are written into free slots only: the caller clears them.
[[nodiscard]] int TWSMFindBendsFromLinearCornerEdge(int cornerEdge, int bends[2], int *face, int *vertex);
// The same with both slots cleared first and the bends in loop order: slot 0 the bend across the
// edge along which the layer-1 face's loop arrives at the corner vertex, slot 1 the one it leaves by.
[[nodiscard]] int TWSMFindBendsFromCornerEdge2New(int cornerEdge, int bends[2], int *face, int *vertex);
// The bends of a curved corner edge; a slot without a match keeps what the caller put there.
[[nodiscard]] int TWSMFindBendsFromCurvedCornerEdge(int cornerEdge, int bends[2]);
// The role-1 corner edges on B at the ends of the edges common to A and B (at most two pairs).
int TWSMFindClosedCornersOfSideFace(int a, int b, int vertices[2], int edges[2], int unused, int *count, int *found);
