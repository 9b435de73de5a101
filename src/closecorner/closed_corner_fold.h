// Closed corners through rebend and bend-angle edits, and the pieces of that work the corner
// controls use for new corners: the corner point of a bend end with the size a relief may take
// there, and the unite that merges a corner piece into its bend.
#pragma once

#include "math/tw_math.h"

// The corner point of a flange bend A ending against bend B, and how large a relief may be there.
struct TWSMCornerGapArgs {
  int bendA = 0;            // the flange bend (plain or deformed)
  int bendB = 0;            // the bend it ends against
  int third = 0;            // handed on with the two bends; the measure does not read it
  double thickness = 0.0;
  TWDirection3 d1{};        // along bend A's mold edge, towards the corner
  TWPoint3 p2{};            // the corner vertex point of bend A
  TWPoint3 p3{};            // the end of bend A's end edge in its flange
  double *limit = nullptr;  // in: the relief's half size; out: the size it may take
  int *side = nullptr;      // out: 1 the relief reaches past the corner (a cut), 0 it stays short
  TWPoint3 *corner = nullptr;
};
// I is where the half neutral arcs of both bends, laid off from the corner vertex, meet in the
// developed plane; dmax and dmin are its largest distance to P2 and the developed P3 and its
// smallest to the three corner lines. A limit up to dmax cuts (side 1); one at or below
// dmin - 1e-8 stays short (side 0); in between the nearer end of the band is taken, and the short
// one always in history-free mode. 0 or 0x80004005.
[[nodiscard]] int TWSMComputeCornerPointAndGapLimit(const TWSMCornerGapArgs &args);

// Unites the tool into the target with coincident imprints merged; 0, or 0x80004005 when the
// kernel fails or reports a failed boolean.
[[nodiscard]] int TWSMUniteMergingImprints(int target, int tool);
