// Tiny gaps and tiny reliefs that keep two coplanar faces apart where a bend is to come between
// them in a history-free edit, and the test for relief faces beside a bend.
#pragma once

// The temporary index value that marks the face beside a tiny relief.
inline constexpr int kTWSMTinyGapMarker = 110;

// Cuts a relief 1e-6 wide and deep, marked as a rip relief, at the end of the edge that touches
// the face (nothing when neither end does), and holds the edge there from merging. 0, or
// 0x80004005.
[[nodiscard]] int TWSMCreateTinyGapBetweenCoplanarFaces(int edge, int face);
// Cuts a tiny relief at the end of the face's junction edge with its sheet-metal neighbour that
// touches the planar face, and moves that planar face back by 1e-6; *sideFace gets the face left
// beside the relief, marked with the tiny-gap value. 0 without a change when the second face is
// not planar; the marking's status; 0x80004005.
[[nodiscard]] int TWSMCutTinyReliefAndOffsetFace(int face, int planarFace, int *sideFace);
// 1 when a face of the entity that is not a layer face has a neighbour that is a history-free
// bend-relief face or carries the rip-relief marker; else 0.
[[nodiscard]] int TWSMHasAdjacentReliefFace(int entity);

// 1 when the edge is convex, or smooth with its faces' normals at its middle against each other;
// else 0.
[[nodiscard]] int TWSMIsEdgeConvexOrReversed(int edge);
// 1 when the edge is concave, else 0.
[[nodiscard]] int TWSMIsEdgeConcave(int edge);
// 1 when the face is no layer face, none of its neighbours is a sheet-metal face and at least one
// is a bend; else 0 (also when its neighbours cannot be listed).
[[nodiscard]] int TWSMIsThicknessFaceBetweenBends(int face);
// Brings the reliefs at both ends of the bend edge in line with the bend made again: tiny gaps
// closed, rip reliefs and stale history-free reliefs taken out, a relief cut afresh from the
// bend's relief values (a rectangle 2e-6 wide held 1e-6 deep without them). *edge becomes the
// edge that continues it when it is merged away. 0, a negative status of the attribute or naming
// services, or 0x80004005 (changes made before a failure stay).
[[nodiscard]] int TWSTSMRebuildBendReliefAtEdge(int *edge, int bend);
