// The frame sequence of a bend face on a general surface in the frame it is being worked in:
// its DRS data brought there (corrected first when the face has moved since the data was
// recorded), and the developed-bend refold set-up built on it.
#pragma once

#include "math/tw_math.h"
#include "unfold/cross_curves.h"

struct TWFrameSequence;

// Fills and builds the sequence for the bend face in the placement's frame; point1 and point2
// the carried side-1 ends, *surface (when given) the carried neutral surface, the caller's.
// On the set-up path the placement receives the set-up's frame. 1, or 0 on failure.
[[nodiscard]] int TWSMBuildBendDRSFrameSequence(int face, TWTmat *placement, TWFrameSequence *sequence,
                                                double point1[3], double point2[3], double k, double t, int flag,
                                                int *surface, unsigned version);
// The rigid move that carries the recorded side-1 bend line onto the face's current neutral one
// (shifted along it when the two differ in length); 1 with *M, or 0.
[[nodiscard]] int TWSMComputeDRSPlacementCorrection(int face, const TWSMBendSides &recorded, double k, double t,
                                                    unsigned version, TWTmat *M);
// The formed and flat frame sequences, surface, point, direction and placement of a developed
// bend for its refold; the sequences are new and the caller's (also after a failure). Non-zero
// on success.
[[nodiscard]] int TWSMSetupDevelopedBendRefold(TWFrameSequence **formed, int face, int edge, double thickness, double K,
                                               TWFrameSequence **flat, int *surface, double point[3],
                                               double direction[3], TWTmat *placement, unsigned computeVersion);
