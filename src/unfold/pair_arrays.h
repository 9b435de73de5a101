// Which new edge stands for which old one while bends are developed and faces refolded: pair
// arrays {old, new} and the operations that build or use them.
#pragma once

#include "sheetmetal/sm_id_array.h"
#include "taglist/tag_list.h"

// Pairs {old or flat entity, new entity} of kernel tags.
struct TWTagPairArray : TWTwoWordArray<TWIntPair> {};

// The index of the first pair whose first (second) member is the key; -1 when none. They serve
// TWIdentPairArray as well.
[[nodiscard]] int TWPairArrayFindByFirst(const TWTwoWordArray<TWIntPair> *pairs, int key);
[[nodiscard]] int TWPairArrayFindBySecond(const TWTwoWordArray<TWIntPair> *pairs, int key);

// A one-face sheet of the face in *sheet, each of its edges filed as the second member of the
// first pair whose first member is identical to it (else coincident with it). 1 when every edge
// found its pair; 0 on failure or when the counts differ (the sheet stays with the caller).
[[nodiscard]] int TWSMMakeSheetFromFaceWithEdgeMap(int face, int *sheet, TWTagPairArray *pairs);
// Gives the sheet's one face the plane z = 0 and makes the face sound: reversed when the check
// finds only its loops running the wrong way, else mended (pairs whose new edge the mend removed
// leave the map). Non-zero on success.
[[nodiscard]] int TWSMPlaceFlatBoundaryOnXYPlane(int sheet, TWTagPairArray *pairs);
// For every pair, a flat-pattern marker above 1 on the old edge is given to the new edge too
// (a new edge that no longer exists simply gets none).
void TWSMCopyFlatPatternMarkers(const TWTagPairArray *pairs);
// Copies flat-pattern markers above 1 from old to new edges, and gives each new edge a temporary
// index attribute listing the edges collinear with its old edge around the sheet or bend face
// across from the face. 0, or 0x80004005.
[[nodiscard]] int TWSMCarryEdgeMarksToNewEdges(int face, const TWTagPairArray *pairs);
// Moves the bodies rigidly so that the new edge paired with the old edge (its counterpart when
// it lies on the other layer) comes onto the old edge, faces aligned. Non-zero on success.
[[nodiscard]] int TWSMAlignBodiesByEdgePair(int oldEdge, const TWTagPairArray *pairs, const TAG_LIST &bodies);
