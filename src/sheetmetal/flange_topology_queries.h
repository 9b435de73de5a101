// Small topology, corner and vector queries that the flange family asks all the time: an edge
// of a body found by its end points, the vertex two edges share, where a segment meets an edge
// at a corner, the bisector of a corner, and a few vector and status helpers. Apart from the
// attribute clean-up nothing here changes the model.
#pragma once

#include "math/tw_math.h"

// Writes the first edge of the body (kernel order) whose two vertices coincide with A and B in
// either order. 0 whether or not one matched (*edge is then left as the caller set it), or
// 0x80004005 when a kernel query fails.
[[nodiscard]] int TWFindEdgeByEndPoints(int body, const TWPoint3 *A, const TWPoint3 *B, int *edge);
// The vertex the edges share, A's first vertex first; 1 found, 0 not found or on a failure.
[[nodiscard]] int TWFindVertexSharedByEdges(int edgeA, int edgeB, int *vertex);
// Edges A and B meet at a corner. Intersects the segment P0-P1 with A (point into out) and sets
// *segmentClass to 1 when the point lies outside A and not on A's far neighbour on B's side,
// else 2. mode and preferStart go to the segment-edge intersection. False on a failure.
[[nodiscard]] bool TWSMClassifySegmentEdgeIntersection(TWPoint3 P0, TWPoint3 P1, int edgeA, int edgeB, double out[3],
                                         int *segmentClass, int mode, int preferStart);
// Where the line through P0 and P1 meets the bisector of the corner between edges A and B, in
// the plane of the two lines: out and *segmentClass = 2, result 1. 0 when an end point cannot be
// read, the edges share no end or the lines do not meet in one point (out and class untouched).
[[nodiscard]] int TWSMIntersectLineWithCornerBisector(TWPoint3 P0, TWPoint3 P1, int edgeA, int edgeB, double out[3],
                                        int *segmentClass);
// The sheet-metal services' thickness-edge test.
[[nodiscard]] int TWIsThicknessEdge(int edge);
// Deletes every face-and-bend attribute of the entity but the first; 0, 919 when the
// definition is missing, or the first kernel failure.
[[nodiscard]] int TWSMDeleteExtraFABAttributes(int entity);
// The array a refold routine hands back, owned by the holder.
struct TWOwnedArray {
  int *items = nullptr;
};
// Deletes the holder's array and clears it; returns the holder.
TWOwnedArray *TWFreeOwnedArray(TWOwnedArray *holder);
// The outward face normal (TWGetFaceNormalAtPoint) snapped onto a principal axis when it lies on
// one; 1 on success, 0 on failure.
[[nodiscard]] int TWGetSnappedFaceNormal(int face, const double *position, double out[3]);
// 0x807B0015 -> 52 and 0x807B0089 -> 1130 (result 1); any other status: 0, *out unchanged.
[[nodiscard]] int TWMapFeatureErrorCode(int status, int *out);
// For an edge almost but not exactly in a principal plane (a direction component strictly
// between 1e-11 and 1e-7 in size): the rigid transform that keeps the edge's start point and
// takes (edge direction, face normal at the edge's mid point) onto (global Z, global X). 1 when
// written; 0 when no component lies in that range or a query fails.
[[nodiscard]] int TWSMGetEdgeAxisCorrection(int unused, int face, int edge, TWTmat *out);
