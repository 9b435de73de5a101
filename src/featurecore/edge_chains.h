// Edge chains: profiles and cross sections arrive as unordered edge sets. These routines put a
// set into the order of a connected chain by coincident end points, walk a chain from a given
// edge, and turn every edge of a chain so that it runs away from a given vertex. Edges move from
// the input list into the chain list as they are reached.
#pragma once

#include <vector>

#include "taglist/tag_list.h"

// End points of an edge: in vertex mode the positions of its two vertices in the kernel's
// vertex order, otherwise the ends of its curve in the edge's own direction.
struct TWEdgeEndPointsArgs {
  int edge;
  bool vertexMode;
  double start[3];  // out
  double end[3];    // out
};
// A kernel code (0 success).
[[nodiscard]] int TWGetEdgeEndPoints(TWEdgeEndPointsArgs *args);

// Walks from the start edge through the remaining edges, collecting them into the chain. Two
// ends connect when they are closer than the tolerance (strictly). walkingPoint (optional)
// receives the free end of the start edge taken as the walking point; lastEdge (optional) the
// last edge reached. An edge that is not open (closed or ring) is the whole walk.
void TWWalkEdgeChain(int startEdge, double *walkingPoint, TAG_LIST *remaining, bool fromEnd, TAG_LIST *chain,
                     int *lastEdge, bool vertexMode, double tolerance);
// The walk in vertex mode with the default linear tolerance; walkingPoint receives the walking
// point at the end of the walk.
void TWWalkEdgeChainFromEdge(int startEdge, bool fromEnd, TAG_LIST *remaining, TAG_LIST *chain, int *lastEdge,
                             double walkingPoint[3]);
// Moves the edges that form one chain with the first edge of the list into `ordered`, in chain
// order from a free end (or from the first edge of a closed chain). Edges that connect to
// nothing stay in `edges`.
void TWOrderEdgesIntoChain(TAG_LIST *edges, TAG_LIST *ordered, bool vertexMode, double tolerance);
// The edges in chain order (vertex mode), walked the way the first of them runs; *along says of
// each whether it runs the way of the walk. false when they are not one chain or a vertex cannot
// be read.
[[nodiscard]] bool TWOrderEdgesAlongChain(const std::vector<int> &edges, double tolerance, std::vector<int> *chain,
                                          std::vector<bool> *along);
// Orders the edges into a chain and reverses those needed so that every edge runs away from the
// vertex along the chain. A kernel code (that of the last reversal, 0 when none).
[[nodiscard]] int TWSortToolEdges(const int *vertex, TAG_LIST *edges);
