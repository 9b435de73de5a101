// Where a face would grow across one of its edges, for extending faces beyond their boundaries
// and for orienting a section line at a bend edge.
#pragma once

#include "base/tw_vectors.h"

// The status when the face has no normal at the edge's midpoint.
inline constexpr int kTWOffsetVectorNoNormal = 999;

// The edge's midpoint, the offset direction (in the face's tangent plane, square to the edge,
// away from the face: the fin's tangent crossed with the face normal, the fin on the face or
// else the edge's first fin deciding the sense) and the side direction (the face normal crossed
// with the edge's tangent, whatever the fin). 0, a kernel code, or 999.
[[nodiscard]] int TWGetOffsetVector(int face, int edge, TWPoint3 *point, TWDirection3 *offset, TWDirection3 *side);
