// What kind of corner a rip edge ends at, before a corner piece is built there, and the fitting
// that bends a built block's faces to follow faces that do not meet at right angles.
#pragma once

#include "math/tw_math.h"

// Corner kinds at a rip-edge end and what the rip then builds: 1 none (the third face sections
// the tool), 2 a corner patch, 3 none (the third face is a corner piece already), 4 a bend corner
// block fitted to the faces, 5 a corner block, 6 none (the third face's other layer is missing or
// of another thickness), 7 a tag tool with the fourth face.
enum TWSMCornerKind : int {
  TWSM_CORNER_TOUCHING = 1,
  TWSM_CORNER_PATCH = 2,
  TWSM_CORNER_PIECE = 3,
  TWSM_CORNER_BEND = 4,
  TWSM_CORNER_BLOCK = 5,
  TWSM_CORNER_OTHER_THICKNESS = 6,
  TWSM_CORNER_TAG = 7
};

// The first face of the body whose normal points along the unit direction (within 1e-8); 0 when
// none.
[[nodiscard]] int TWSMFaceOfBodyAlong(int body, const TWVector3 &direction);
// 1 when exactly three faces meet at the vertex and their common edges (faces 1-2, 2-3, 3-1 in
// the order of the face query) are all concave; 0 otherwise or on a failure.
[[nodiscard]] int TWSMIsConcaveThreeFaceVertex(int vertex);
// Classifies the corner at the vertex, an end of the rip edge between A and B: *kind, the first
// third face at the vertex and, for kind 7, the fourth face. 1 when a kind was written, 0 on a
// failed pick or query. The first argument is not read.
[[nodiscard]] int TWSMClassifyCornerAtEdge(int ignored, int vertex, int edge, int faceA, int faceB, int *kind,
                                           int *thirdFace, int *fourthFace);
// Reshapes the block so that its faces follow A, B and C where the corner opens past a right
// angle: a face split and its halves stood square, and the block cut back to the other layer when
// the two angles differ. 1 (also when nothing needs changing), 0 on a failure (the block is left
// as the failed step leaves it).
[[nodiscard]] int TWSMFitCornerBlockToFaces(int faceA, int faceB, int faceC, int *block);
