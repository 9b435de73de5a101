// Bend geometry and layer pairing that the exports, the bend-edit drivers and the radius resize
// share: the refold transform of a bend from its attribute and geometry, the bend angle measured
// on the model (a bent, cylindrical bend or a flat, developed strip), and the pairing of faces of
// the two sheet layers under one pair of sheet-metal ids.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// The transform that folds what lies beyond the bend back up: a shift back by the developed
// length, then a turn by pi - angle about the bend axis. 1 with *out, 0 on failure.
[[nodiscard]] int TWSMComputeRefoldMatrixOfBend(int bend, double thickness, TWTmat *out);
// The bend angle measured on the model: a cylinder by its faces' span about the axis, a plane (a
// developed strip) by its width over the developed radius. 0 with *angle, or 0x80004005 (or the
// id service's negative code) with *angle unwritten.
[[nodiscard]] int TWSMComputeAngleFromBend(int bendFace, double *angle);

// When the bend touches none of its Face1 faces: the first face of the bend's group whose two
// sides can be listed becomes *bendFace, and *edge its common edge with its first Face1-side
// face. 1 when an edge was found.
[[nodiscard]] int TWSMFindFace1EdgeOfBendGroup(int *bendFace, int *edge);
[[nodiscard]] int TWSMComputeAngleOfCylindricalBend(int bendFace, double *angle);
[[nodiscard]] int TWSMComputeAngleOfFlatBend(int bendFace, double *angle);
// Pairs the faces of equal-length lists (A from the first, B from the second) as bends (or as
// faces): every A gets the ids of the first pair's A on layer 1, every B those of its B on layer
// 2, the OtherIds crossed. Faces that carry attributes already pass their ids on. 1, or 0 with
// nothing changed for lists of unequal length, 0 on a failed step (what was written stays).
// The angle is not used.
[[nodiscard]] int TWSMPlaceBendAttrsOnFacePairs(TAG_LIST *layer1Faces, TAG_LIST *layer2Faces, double angle, double neutralFactor);
[[nodiscard]] int TWSMPlaceFaceAttrsOnFacePairs(TAG_LIST *layer1Faces, TAG_LIST *layer2Faces);
// New attributes on A (layer 1) and B (layer 2) with each other's ids as OtherIds; the bend pair
// also gets the neutral factor and the transform. 1, or 0 on failure.
[[nodiscard]] int TWSMPlaceBendAttributePair(int faceA, int faceB, double neutralFactor, const TWTmat *transform);
[[nodiscard]] int TWSMPlaceFaceAttributePair(int faceA, int faceB);
