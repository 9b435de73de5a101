// The transforms a bend edit needs and the small writes that record an edit in the attributes:
// the fold transforms of a bend's far side at its current and at a requested angle (the neutral
// arc length kept), the refold matrix of a flat bend from its edge with its Face1 side, the move
// of everything beyond a bend's Face2 side, and the new angle and radius of an edited bend.
//
// A fold transform here maps the flat far side (as if the bend were developed in the plane of
// its reference face) onto its place at the given angle.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

struct TWSMBendAngleEditTransforms {
  double newRadius;  // of the face the caller gave, keeping the neutral arc length
  TWTmat current;    // at the bend's present angle
  TWTmat requested;  // at the requested angle
};
// For bend face `bend`, its reference face `reference` (the face before the bend on the
// stationary side), thickness and requested angle (pi is flat). 1 with *out, 0 on failure;
// out->newRadius is written before the transforms are built and stays when they fail.
[[nodiscard]] int TWSMComputeBendAngleEditTransforms(int bend, int reference, double thickness, double angle,
                                                     TWSMBendAngleEditTransforms *out);

// The refold matrix of a flat bend, from its first linear common edge with a face of its Face1
// side: a shift back by the developed length, then a turn by pi - angle about the bend axis,
// inverted. Non-zero with *out; 0 when the bend shares no edge with its Face1 faces.
[[nodiscard]] int TWSMComputeRefoldMatrixFromFace1Edge(int bend, double thickness, TWTmat *out);
// The bend's first linear common edge with a face of its Face1 side (the last common edge met
// when none is linear). 1 with *edge (0 when there is none), 0 when a query fails.
[[nodiscard]] int TWSMFindFace1EdgeOfBend(int bend, int *edge);
// The same construction at a given edge of the bend, without the inversion: what the bend's
// refold matrix inverts. 1, or 0 when a query fails.
[[nodiscard]] int TWSMRefoldTransformAtEdge(int bend, int edge, double thickness, TWTmat *out);

// Carries the transform across the Face2 side of the list's first bend (that bend's Tmat too).
// The answer of the move (the bend attribute's tag, non-zero) on success; 0 when the bend record
// cannot be built or the move fails. The body is not used.
[[nodiscard]] int TWSMResetRefoldMatrix(int body, TAG_LIST *bends, TWTmat transform);

// Writes the new angle and radius into the bend face and its other-layer face: props bit 0x80
// for a flat result, and for an angle above pi the bend turns over (2 pi - angle written, inner
// and outer roles exchanged). Then the Face2 side moves by the transform unless it is the
// identity. Non-negative on success; the negative status of a failed service; 0x80004005.
[[nodiscard]] int TWSMApplyBendAngleEdit(int bend, double angle, double radius, double thickness, TWTmat transform);

// The first bend of the list edited through its record: the radius and angle written, the Face2
// side moved by the transform after every refold matrix of the body was reset; then every
// layer-1 face and bend attribute whose refold matrix the move left other than the identity
// takes `refold` instead. The attribute lists' answer (non-zero) on success, 0 on failure.
[[nodiscard]] int TWSMEditBendAndSetRefoldMatrices(int body, TAG_LIST *bends, double radius, double angle,
                                                   TWTmat transform, TWTmat refold);
