// Profiles of the corner reliefs and their tool solids.
#pragma once

#include "math/tw_math.h"

// Profile types; also the close-corner roles of the edges they cut.
enum TWSMCornerProfileType : unsigned {
  TWSMCornerProfileCircle = 3,
  TWSMCornerProfileSlot = 16,
  TWSMCornerProfileTaperedSlot = 17,
  TWSMCornerProfileRectangle = 18
};

// The closed planar profile wire of the type at P, opening along V1 in the plane with normal V2:
// circle of radius r; slot (half circle r and a straight pocket 20 long); tapered slot (its legs
// turned out by a and b); rectangle a by b turned 45 degrees with one corner at P. 0 (no wire for
// another type) or 0x80004005; *wire written only on success.
[[nodiscard]] int TWSMMakeCornerTreatmentProfile(unsigned type, TWPoint3 p, TWVector3 v1, TWVector3 v2, double r,
                                                 double a, double b, int *wire);
// The face of the wire (at most four edges) extruded along the direction from the signed start
// distance to the signed end distance; the wire becomes the profile sheet. 0 or 0x80004005.
[[nodiscard]] int TWSMExtrudeProfileWire(int wire, TWVector3 direction, double start, double end, int *solid);
