// Side walls of a developed bend that lean against its surface (a cut made square to a flat
// beside the bend, run on into it), carried into the flat: the wall's edge on the other layer is
// mapped through the development by its position across the thickness, and the square wall of
// the swept slab is replaced by the surface through the wall's two edges so mapped; the developed
// refold does the inverse on the piece it thickens from the flat bend face.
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

// Whether a leaning wall of the flat bend face is one the developed refold cannot lean back: a
// wall that does not reach the other layer's bend face. 1 when one is, 0 when none, negative when
// a query fails.
[[nodiscard]] int TWSMWallsTheRefoldCannotLean(int face);

// Where the developed refold puts the flat: flat points go onto the formed surface (in the refold
// frame) by the two strips, and the placement takes that frame into the model.
struct TWSMDevelopedRefoldPlace {
  const TWFrameSequence *formed = nullptr, *flat = nullptr;
  int surface = 0;
  TWTmat placement{};
  TWPoint3 point{};       // a point of the flat face on the surface (in the refold frame)
  TWVector3 direction{};  // the flat face's normal there
  double thickness = 0, K = 0;
};

// The inverse of the unbend's carrying: on the piece refolded from the flat bend face, each square
// wall at an edge where the flat's wall leans takes the surface ruled between the wall's two layer
// edges refolded (the near one onto the face's layer, the far one from its foot on the flat face
// onto the other layer). 1, or 0 when a wall cannot be found or the kernel refuses the change
// (the piece then as it was).
[[nodiscard]] int TWSMLeanRefoldedWalls(int face, const TWSMDevelopedRefoldPlace &place, int piece);
