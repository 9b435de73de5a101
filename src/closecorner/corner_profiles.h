// Profiles of the corner reliefs and their tool solids.
#pragma once

#include "math/tw_math.h"

class TAG_LIST;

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
// The four builders the type chooses, each 0 or 0x80004005 with *wire written only on success:
// one full circle of radius r about P in the plane square to V2;
[[nodiscard]] int TWSMMakeCircleProfileWire(TWPoint3 p, TWVector3 v1, TWVector3 v2, double r, int *wire);
// a half circle of radius r about P closed by a pocket 20 long along V1;
[[nodiscard]] int TWSMMakeSlotProfileWire(TWPoint3 p, TWVector3 v1, TWVector3 v2, double r, int *wire);
// the slot with its two legs turned outward by a and b (radians);
[[nodiscard]] int TWSMMakeTaperedSlotProfileWire(TWPoint3 p, TWVector3 v1, TWVector3 v2, double r, double a, double b,
                                                 int *wire);
// the rectangle a by b turned 45 degrees off V1, its first corner at P.
[[nodiscard]] int TWSMMakeTiltedRectangleProfileWire(TWPoint3 p, TWVector3 v1, TWVector3 v2, double a, double b,
                                                     int *wire);
// The face of the wire (at most four edges) extruded along the direction from the signed start
// distance to the signed end distance; the wire becomes the profile sheet. 0 or 0x80004005.
[[nodiscard]] int TWSMExtrudeProfileWire(int wire, TWVector3 direction, double start, double end, int *solid);

// The profile placed on the face by the frame (P1 offset d1 square to Va and Vb) and cut out of
// the face's sheet, thickened by d2 into the part: 0 with *solid 0 when they do not overlap.
struct TWSMFaceToolArgs {
  int face = 0;
  TWPoint3 p1{}, p2{};
  TWVector3 va{}, vb{};
  double offset = 0.0, depth = 0.0;
  int wire = 0;  // moved into place
  int featureType = 0;
  unsigned version = 0;
};
[[nodiscard]] int TWSMMakeProfileToolOnFace(const TWSMFaceToolArgs &args, int *solid);
// The profile cut out of the bend's developed strip at the edge (from A towards B), wrapped onto
// the bend's cylinder and thickened to T: 0 with *solid 0 when the profile misses the strip.
struct TWSMBendToolArgs {
  TWVector3 extrusion{}, axis{};
  int edge = 0;
  int bend = 0;
  TWPoint3 a{}, b{};
  int wire = 0;  // left as it is
  double thickness = 0.0;
  int featureType = 0;
  unsigned version = 0;
  // The face whose cylinder the tool wraps on when the bend itself lies flat (a refold's new bend
  // face; the bend then only gives its numbers), and whether that face is the outer layer.
  int wrapFace = 0;
  bool wrapFaceOuter = false;
};
[[nodiscard]] int TWSMMakeBendReliefToolFromProfile(const TWSMBendToolArgs &args, int *solid);
// When body A less tool B falls into pieces, every piece but the one nearest E is united into B,
// so that subtracting B from A removes them too. 0 or 0x80004005.
[[nodiscard]] int TWSMMoveSplitPiecesToBody(int a, int b, int entity);
// Subtracts tool B from body A, collecting the faces B made (TWSMBooleanAndCollectToolFaces, tight),
// after handing B the pieces the cut would split off from the one nearest E
// (TWSMMoveSplitPiecesToBody). The subtraction's answer, or 0x80004005.
[[nodiscard]] int TWSMCutKeepingPieceNearest(int a, int b, int entity, int face, TAG_LIST *made);
