// Small steps of the flange builder and its bend construction: releasing no-merge marks where a
// tool touches the part, face queries around a new bend, the sheet-metal attributes of a new
// flange, thickening a sheet end cap, and naming the lateral faces of a sweep.
#pragma once

#include "math/tw_math.h"
#include "sheetmetal/marker_attributes.h"
#include "taglist/tag_list.h"

// Deletes the no-merge marks of the body's edges that the tool touches, except on edges both of
// whose faces are bend thickness faces, so that a cut or union may merge there. Gives up quietly
// (changing nothing more) when the definition, the faces or the clash test are not to be had.
void TWSMReleaseNoMergeEdgesAtTool(int body, int tool);
// True when no face adjacent to the face, other than the two excluded, is a bend; false for a
// null face or a face without neighbours.
[[nodiscard]] bool TWSMHasNoOtherAdjacentBend(int face, int excluded1, int excluded2);
// *out: the first face across an edge of B (kernel order, edges with two fins only) that is
// neither A nor B and not a thickness face; 0 when none or when A or B is 0.
void TWSMFindAdjacentNonThicknessFace(int faceA, int faceB, int *out);
// *out = 1 when face 2 is a cylinder of smaller radius than face 1, else 2 (a non-cylinder
// counts as radius 0).
void TWSMCompareBendRadii(int face1, int face2, int *out);
// The flat and bend faces of the list by layer; a later face of a kind overwrites an earlier
// one, a kind without a face stays 0.
void TWSMSortFacesByLayer(TAG_LIST *faces, int *flat1, int *flat2, int *bend1, int *bend2);
// Gives the bend that the builder marked (base face 10011, flange cap 10012, fill faces 10020
// and 10021) its bend attributes, first taking the flange over to the base face's layer
// numbering. 0x80004005, or the result of the bend attribute placement.
[[nodiscard]] int TWSMPlaceFlangeBendAttributes(int body, double neutralFactor, TWTmat baseTmat, double bendAngle);
// An end cap sheet of exactly ten edges and three faces is replaced by the solid of its face
// bounded by a circle, thickened to the cap's height (plus 1e-5); coplanar faces keep their
// persistent names. 0 when done (or when a query fails), 1 when the sheet is not of that shape.
[[nodiscard]] int TWSMThickenSheetEndCap(int *endCap, int featureType, unsigned computeVersion);
// Names the lateral faces of a sweep after their base edges under the naming word b (the other
// words are the host's and not needed here); with the transfer bit of the sweep flags set in
// flags[0] the design-model face attributes of the edges go to the faces too. 0 or 0x80004005.
[[nodiscard]] int KrMNameSweptLateralFaces(int owner, int b, int c, int d, int e, int count, const int *faces, const int *edges,
                             const char *flags);

// True for a null vertex (nothing to read), and for a vertex that ends exactly one edge whose
// one segment id the naming reads into *segmentId; false otherwise.
[[nodiscard]] bool TWIsVertexAtWireEndWithSegId(int vertex, int *segmentId);
