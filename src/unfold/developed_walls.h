// Side walls of a developed bend that lean against its surface (a cut made square to a flat
// beside the bend, run on into it), carried into the flat: the wall's edge on the other layer is
// mapped through the development by its position across the thickness, and the square wall of
// the swept slab is replaced by the surface through the wall's two edges so mapped.
#pragma once

#include <vector>

#include "math/tw_math.h"

struct TWFrameSequence;
struct TWTagPairArray;

// A side face across the edge of the face that leans against it (neither square to it nor lying
// in it). Layer and close-corner faces are no walls. 1 leans, 0 does not, negative when a query
// fails.
[[nodiscard]] int TWSMWallLeansAcross(int edge, int face);

struct TWSMLeaningWall {
  int edge = 0;                 // the bend face's edge on the wall
  std::vector<TWPoint3> near;   // the wall's rulings in the flat: their ends on the developed sheet
  std::vector<TWPoint3> far;    // and the sheet's points behind which their other ends lie
};

// The walls leaning against the bend face, developed by the sequence in the development frame the
// placement takes the model into, given back in the model's frame. 1, or 0 when a query fails.
[[nodiscard]] int TWSMDevelopLeaningWalls(int bendFace, const TWTmat &placement, const TWFrameSequence &sequence,
                                          double nf, double thickness, std::vector<TWSMLeaningWall> *walls);

// On the slab swept from the developed sheet along the direction by the thickness, the square wall
// at each leaning wall's edge (the pairs' model edge to slab edge) takes the surface through the
// wall's rulings; a slab edge that stands for several model edges keeps its wall square. 1, or 0
// when a wall cannot be found or the kernel refuses the change (the slab then as it was).
[[nodiscard]] int TWSMLeanSlabWalls(const std::vector<TWSMLeaningWall> &walls, const TWTagPairArray &pairs,
                                    double thickness, const TWVector3 &direction);
