// The mitred end cut into the flange's sheet before it is thickened: each
// profile segment's face is cut from one mitre point to the next (a line on a
// wall, a helix on a bend) and the piece between the cut and the profile edge
// is removed.
#pragma once

#include "contourflange/mitred_end.h"
#include "math/tw_math.h"

struct TWSMMitredSheetParams {
  int pointCount;            // profile points (profile edges + 1)
  const TWPoint3 *points;    // the profile's vertex positions in order
  double thickness;          // the thickness the sheet will be given
  int radiusSide;            // 1: the sheet is thickened against its faces' normals
  unsigned computeVersion;   // from 3 on the offset plane also sections the sheet
  bool offsetPlane;          // the plane is moved a little into the flange and sections the sheet
};

// Where the cut crosses the extent line of profile point `p`: where the line
// through p along the run meets the plane, pulled back along the line when the
// thickness side would stand outside the plane there. `normal` is the sheet's
// unit normal at p on the thickened side (zero: no face at p).
TWPoint3 TWSMMitrePointOnExtentLine(TWPoint3 p, const TWVector3 &run, const TWPoint3 &planeAt,
                                    const TWDirection3 &planeNormal, const TWVector3 &normal, double thickness);

// Cuts the sheet in place at the end. 0; 0x80070057 for a bad count,
// thickness or plane; 0x80004005 when a profile edge is missing or bounds more
// than one face, or a kernel step fails. A segment whose face the cut misses
// stays uncut.
[[nodiscard]] int TWSMMakeMitredSheet(int sheet, const TWSMMitredSheetParams &params, const TWSMMitreEnd &end);
