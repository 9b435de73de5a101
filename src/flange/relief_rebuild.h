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
