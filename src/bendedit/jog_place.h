// The jog: offsets the part of a flat region beyond a straight profile line by a height, with two
// bends of equal radius and angle turning in opposite senses.
#pragma once

#include "bendedit/bend_bookkeeping.h"
#include "base/part_outcome.h"

struct TWSMSyncData;

// direction is a unit vector; directionCode 8 reverses it for the bend geometry; sideCode 2 keeps
// the material on the side of profileDirection x direction in place; positionCode 4, 5 or 9 places
// the first bend line; offsetCode 99 measures the height another way; extentCode 10 limits the
// bend lines to the profile edge. The record is handed back empty; the three last words are the
// host's fix-up request, which this library does not serve (0 asks for none).
[[nodiscard]] PartOutcome api_place_jog(int *body, int profile, const double direction[3], double thickness,
                                        double bendRadius, double bendAngle, double offset, int offsetCode,
                                        int directionCode, int sideCode, int positionCode, int reliefType,
                                        double reliefDim1, double reliefDim2, int endCapOption, int extentCode,
                                        int ignored1, double neutralFactor, int ignored2, unsigned computeVersion,
                                        int extendRelief, TWSMSegmentFaceMultimap *segments, int historyFree,
                                        TWSMSyncData *syncData, int fixup1, int fixup2, int fixup3);
