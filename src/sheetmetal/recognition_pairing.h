// Pairing of the two layers of a thin solid being recognised as sheet metal: side faces between
// two layer faces marked 10701, the layer faces that continue a face across its straight edges,
// face attributes of layers 1 and 2 with cross-linked Id and OtherId, the spread of a pairing to
// further faces of the same two planes, the edges where two groups of layer faces meet, and the
// pairing of two lists of bend entities.
//
// Nothing here takes a partition mark: attributes written before a failure stay and the caller
// rolls back.
#pragma once

#include "taglist/tag_list.h"

// Every face next to both A and B that has no other-layer face at the thickness (1e-5) is marked
// 10701 (another temporary marker there is replaced). 1, or 0 on a failed query or write.
[[nodiscard]] int TWSMMarkThinCommonNeighbours(int body, double thickness, int faceA, int faceB);
// Purges out and fills it with the faces next to P that continue P's layer across a straight
// edge: towards Q (a face next to Q whose opposite face is next to Q and not to P) or away from
// it (its opposite face at the thickness, directly or across the thickness faces). Faces marked
// 10701 are left out. 1, or 0 on a failed common-edge query.
[[nodiscard]] int TWSMCollectLayerFacesAroundFace(int face, int faceQ, double thickness, TAG_LIST *out);
// A deform-face attribute of layer 1 on A; B, when bare, one of layer 2 cross-linked with A.
// True on success (B with an attribute already is left as it is).
[[nodiscard]] int TWSMPlaceLayerPairAttributes(int faceA, int faceB);
// Pairs two faces of which at most one carries a face attribute: the bare one takes layer 1 or 2
// and the ids the other names. 0 (also when both carry one), or 0x80004005.
[[nodiscard]] int TWSMCompleteLayerPair(int faceA, int faceB);
// Pairs P with its other-layer face Q, then every planar face facing like Q whose other-layer
// face is P at the same thickness (and, in history-free mode, the faces of the planes of P and Q
// joined to them through common layer faces). 0, or 0x80004005.
[[nodiscard]] int TWSMPairLayerFacesAroundPair(int face, int otherFace);
// The edges where the group of A (A's plane-mates opposite P) meets the group of K2 (K2's
// plane-mates opposite K), appended to out; A must be P's other-layer face. 0, 0x80004005, or
// the common-edge service's status.
[[nodiscard]] int TWSMFindCommonEdgesOfLayerGroups(int faceP, int faceK, int faceA, int faceK2, TAG_LIST *out);
// Bend attributes (inner radius R, outer R + T) on the two lists: in one call when they are of
// one length, else element by element and each surplus element with the other list's first.
// 1, or 0 on the first failed pairing.
[[nodiscard]] int TWSMPairBendFaceLists(TAG_LIST *layer1, TAG_LIST *layer2, double nf, double radius, double thickness);
