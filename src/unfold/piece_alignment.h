// Snapping unfolded pieces onto the body they meet: a piece edge and its partner edge (named by
// the piece edge's temporary index mark) are matched vertex to vertex, the side faces at the cut
// made planar, and the piece moved by the rigid transform between the two frames at the cut.
#pragma once

#include "taglist/tag_list.h"

// Aligns each piece at its first marked layer-1 edge whose partner's side face belongs to the
// target. 0 or the last alignment's status; 0x80004005 on failure (pieces already moved stay).
[[nodiscard]] int TWSMAlignPiecesToBody(int target, TAG_LIST *pieces);
// Moves the piece so that its side face E at piece edge C meets the target's side face F at
// target edge B. 0 or the planarity status; 0x80004005 on failure.
[[nodiscard]] int TWSMAlignPieceAtEdgePair(int target, int piece, int targetSideFace, int pieceSideFace, int targetEdge,
                                           int pieceEdge);

struct TWSMPlanarSideFaceArgs {
  int face;
  double origin[3];
  double frame[3][3];  // first axis, normal, third axis
  double tolerance;
};
// Gives a face that is not planar the plane through the origin square to the frame's normal.
// 0, or 0x80004005.
[[nodiscard]] int TWSMMakeSideFacePlanar(const TWSMPlanarSideFaceArgs &args);
// The first edge of the face at the vertex whose other vertex is not `avoid`: that vertex and the
// edge. 0, or 0x80004005 when the vertex's edges cannot be read.
[[nodiscard]] int TWSMGetNextVertexOnFace(int face, int avoid, int vertex, int *next, int *edge);
// The face's loop walked from the vertex at q0 along the edge leaving towards q1: its edges and
// vertices. 0 (empty lists when no edge leaves that way), or 0x80004005.
[[nodiscard]] int TWSMCollectLoopFromPointAndDirection(int face, const double q0[3], const double q1[3],
                                                       double tolerance, TAG_LIST *edges, TAG_LIST *vertices);
