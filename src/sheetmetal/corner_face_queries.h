// Face queries and edits around rip edges and corners: whether an edge is sharp, whether a point
// lies on a face, the planar face that holds a free edge, the dihedral angle at an edge, the taper
// that stands a face square to its neighbour, the removal of a sliver face, the offsets of the side
// faces at a closed corner and the patch blocks next to bends.
#pragma once

#include "taglist/tag_list.h"

// True for an edge of fewer than two faces (a laminar or wire edge).
[[nodiscard]] bool TWSMIsFreeEdge(int edge);
// 0 for a laminar or wire edge; 1 when the edge has two faces whose normals are not the same
// direction (one minus their dot product above 1e-8); 0 also on a failed query.
[[nodiscard]] int TWSMIsSharpEdge(int edge);
// 1 when the kernel finds the point on the face and within 1e-8 of its surface, else 0.
[[nodiscard]] int TWSMIsPointOnFace(int face, int point);
// For a straight laminar or wire edge, the first planar face of the body that holds both its end
// points (a face whose projection fails is passed over); non-zero when found.
[[nodiscard]] int TWSMFindPlanarFaceContainingEdgeEnds(int body, int edge, int *face);

// Pi minus the angle between the normals of the edge's two faces at the edge's mid point; 1, or
// 0 when the edge has not two faces or a normal cannot be had.
[[nodiscard]] int TWSMGetDihedralAngleAtEdge(int edge, double *angle);
// Turns otherFace about its common edge with face until it stands square (draft angle 0) to
// face's normal; with preTaper it is first turned by 1e-5. 1 when the last taper succeeds.
[[nodiscard]] int TWSMTaperFaceSquare(int face, int otherFace, int preTaper);

// Deletes the first three-edged neighbour across an edge shorter than 1e-5 of a face of more than
// six edges; 0 (also when nothing goes), 0x80004005 on a failure.
[[nodiscard]] int TWSMRemoveSliverTriangleNextToFace(int face);
// Moves the role-15 side faces of the corner piece at a closed corner out by what the gap leaves
// of them; 0 (also when nothing applies), 0x80004005 on a failure. The first two arguments are
// not read.
[[nodiscard]] int TWSMAdjustCornerFaceOffsets(int ignored1, int ignored2, int body, int face, int edge, int cornerPiece,
                                              double gap);
// A role-15 face F next to `neighbour` and a sheet face G next to F and the bend whose common edge
// with the bend ends on F; non-zero unless a query fails, the faces written only when found.
[[nodiscard]] int TWSMFindPatchBlockSite(int bend, int neighbour, int *sideFace, int *smFace);
// The patch blocks at the role-15 corners next to the body's outer bends; the result of the last
// block built, 0 when none, 0x80004005 on a failed query or a props error.
[[nodiscard]] int TWSMBuildPatchBlocksAtBends(int a, int b, int c, int d, int body, double x);
