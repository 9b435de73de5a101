// Flat points of a developed bend carried onto its surface through two frame sequences: the
// formed one, whose frames lay the pieces of the formed strip flat, and the flat one, the same
// strip laid flat (only its two rails are used). A point is found on a piece of the flat strip,
// taken back by the inverse of that piece's frame and dropped onto the surface along the piece's
// normal, unless it lies on a line of the strip.
#pragma once

#include "math/tw_math.h"

struct TWFrameSequence;

// Nonzero on success, with *mapped 1 when out was written and 0 when the point lies on no piece
// of the strip; 0 when a frame query fails.
[[nodiscard]] int TWSMMapFlatPointOntoDevelopedSurface(const TWPoint3 &point, const TWFrameSequence *formed,
                                                       const TWFrameSequence *flat, int surface, TWPoint3 *out,
                                                       int *mapped);
// The piece of the flat strip that holds the point (-1 when none) and whether it lies on a line
// of the strip; 1, or 0 when a frame query fails.
[[nodiscard]] int TWSMLocatePointOnFlatStrip(const TWPoint3 &point, const TWFrameSequence *flat, int *frame,
                                             int *onLine);
// 1 when the point lies between the rail lines P0-P1 and P2-P3 of the quad.
[[nodiscard]] int TWSMIsPointBetweenStripRails(const TWPoint3 &point, const TWPoint3 quad[4]);
// True when two of the points coincide or the three lie on one line.
[[nodiscard]] bool TWSMIsDegenerateTriangle(const TWPoint3 &a, const TWPoint3 &b, const TWPoint3 &c);
// The flat strip of the formed sequence: its rail points carried by their frames; 1, or 0 when a
// frame query fails.
[[nodiscard]] int TWSMBuildFlatStripFromFrameSequence(const TWFrameSequence *formed, TWFrameSequence *flat);
