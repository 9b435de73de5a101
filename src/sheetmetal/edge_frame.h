// The local frame of a straight edge of a face: z the face normal, x across the edge in the
// face, y along the edge, the origin at the end the edge runs from along +y. Bends are refolded
// and rebent about a stationary edge in it.
#pragma once

// The kernel transform into the frame of the edge on the face and its inverse (the caller
// deletes both). When the edge's other face is a planar sheet-metal face the frame is built on
// it, its direction across the edge negated; flip reverses the normal. 1, or 0 (no transform).
[[nodiscard]] int TWSMGetEdgeFrameTransform(int face, int edge, int flip, int *transform, int *inverse);
