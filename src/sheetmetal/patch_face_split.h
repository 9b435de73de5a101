// The vertex of a body at a point, and the split and turn of a corner block's face that closes a
// corner whose two sides are both acute.
#pragma once

#include "math/tw_math.h"

// The first vertex of the body at the point (within 1e-8) into *vertex, which is cleared first
// so that a caller can tell no match (0) from a match; 0, or 0x80004005 when the vertices or a
// position cannot be had.
[[nodiscard]] int KrMFindVertexAtPoint(int body, const TWPoint3 &point, int *vertex);

// Splits the face G next to F that lies in the plane of corner points 4, 5, 6 along the line from
// point 4 to point 6, and turns the part holding point 5 about that line by pi minus the angle
// between that plane and the plane of points 0, 1, 2. 1 on success or when the planes are
// parallel (nothing done), 0 on failure.
[[nodiscard]] int TWSMSplitAndRotatePatchFace(int face, const TWPoint3 points[8]);
// The first face of the block beside its face in the plane of corner points 4, 5, 6: the face the
// split is given. 0 when none.
[[nodiscard]] int TWSMFaceBesideTopOfBlock(int block, const TWPoint3 points[8]);
