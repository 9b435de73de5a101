// What the rebend keeps on the model while it works: the mark on the edge that must not move,
// and the stored fold transforms brought in line with a move of the whole body.
#pragma once

#include "math/tw_math.h"

// Marks the edge (once); non-zero on success, also when it was marked already.
int TWSMPutRebendStationaryEdgeAttribute(int edge);
// Non-zero when the edge carries the mark.
int TWSMHasRebendStationaryEdgeAttribute(int edge);
// Removes the mark; non-zero on success, also when there was none.
int TWSMDeleteRebendStationaryEdgeAttribute(int edge);
// Composes the Tmat of every face-and-bend attribute of the body with the move (the stored
// transform first, then the move); non-zero on success.
int TWSMApplyTmatOnEntireModel(int body, TWTmat move);
