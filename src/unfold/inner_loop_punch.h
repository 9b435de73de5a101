// Holes put into a refolded face sheet: the refolded inner loops are built into the outer sheet's
// face by Euler operations, so the holes take the refolded curves exactly rather than through a
// boolean of two sheets on the same surface.
#pragma once

#include "taglist/tag_list.h"

struct TWTagPairArray;

// The source edge's curve (run the way its first fin runs) put on the new edge; the pair whose
// second member is the source edge then leads to the new edge, and a map-curve kind follows.
// 1 on success, 0 on failure.
[[nodiscard]] int TWSMCopyEdgeCurveToNewEdge(int source, int newEdge, TWTagPairArray *pairs);

// On success (1) *outerSheet holds a new sheet whose face has one hole per inner-loop body (each
// body a one-face sheet whose loop is the hole), the pairs lead to its edges, and the old sheet
// is deleted. On failure (0) *outerSheet is the sheet it was, untouched (the holes are built on a
// copy), but pairs may lead to edges that are gone.
[[nodiscard]] int TWSMPunchInnerLoopsIntoSheet(int *outerSheet, const TAG_LIST &innerLoops, TWTagPairArray *pairs);
