// Edges that should be straight but come back from unfolds, refolds and booleans as free-form
// curves: treating them as lines when matching, chaining and measuring edges.
#pragma once

#include "taglist/tag_list.h"

// 1 when both edges are effectively linear, parallel (1 - |dA . dB| < 1e-9) and A's start lies
// within 1e-6 of B's line; else 0.
[[nodiscard]] int TWSMAreNearlyLinearEdgesCollinear(int edgeA, int edgeB);
// The first edge of the body, then of the other bodies in order, collinear with the edge and
// holding both its end points within 1e-5: 0 and *found. 0x80004005 when the edge is not
// linear, a query fails or none matches (*found then holds the last edge examined).
[[nodiscard]] int TWSMFindCollinearCoveringEdge(int edge, int body, const TAG_LIST &bodies, int *found);
// Adds the edge, then its collinear successors and predecessors around its loop on the face,
// to *chain (not cleared); nothing for an edge that is not effectively linear. 0, or
// 0x80004005 when a fin or edge query fails.
[[nodiscard]] int TWSMCollectCollinearEdgeChain(int face, int edge, TAG_LIST *chain);
// The largest distance of either edge's ends from the other's line; 0, or 0x80004005 when an
// edge is not linear, the two are more than 5e-6 (1 - |cos|) from parallel, or a query fails.
[[nodiscard]] int TWSMGetMaxSeparationOfParallelEdges(int edgeA, int edgeB, double *separation);
