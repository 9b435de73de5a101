// The older bend of a flange: a fill body between the part's side face and the plate's face
// toward the bend, built along the line where their planes meet, as one sheet refolded through
// the whole angle (the plate then moves onto the part with it) or, when the flange does not span
// the same stretch of the edge on both sides, as two halves; its faces are named.
#pragma once

#include "math/tw_math.h"

struct TWSMLegacyBendArgs {
  int *body;             // the part (read)
  int *plate;            // the flange plate, moved with a single-sheet bend
  int baseFace;          // marked 10011 by the builder
  double bendAngle;      // the angle the bend turns through
  double bendRadius;
  double neutralFactor;
  int positionCode;      // not read
  double thickness;
  TWPoint3 S1, S2;       // the profile ends' feet on the base edge line
  TWPoint3 P1, P2;       // the bend line on the base side
  TWPoint3 Q1, Q2;       // the bend line on the flange side
  double developedLength;
  TWVector3 chord;       // from the profile's first end to its second
  int segmentId1, segmentId2;
  int secondNamingTag;
  int featureType;
  unsigned computeVersion;
  int firstNamingTag;
  int legacyFlag;        // not read
  int *bend;             // out: the bend body
};

// The naming's status (non-negative) on success; 0x80004005 when a face marked 10004 is missing
// or doubled, a query or construction fails, or the plate's 10004 face has no thickness edge.
// A bend body already made stays in *bend on failure.
[[nodiscard]] int TWSMCreateLegacyBendGeometry(const TWSMLegacyBendArgs &args);
