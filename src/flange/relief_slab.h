// The flange relief cut as a face move, where the relief takes a whole slab off the plate's end.
#pragma once

// Cuts the tool from the plate by moving the plate's end face up to the tool's top, where that
// is all the subtraction would do (a library shortcut): the plate a right prism between its end
// face and the opposite one, the tool convex, flat on top inside the plate's length and holding
// the plate's whole section from the end face up to its top. The moved face and its edges take the
// attributes of the tool's top face and edges, as the subtraction leaves those on the plate. 1
// when cut (the tool is deleted, as the subtraction consumes it), 0 when the tool takes no such
// slab or the move is refused (nothing changed: the caller subtracts), -1 when the attributes
// could not be handed on (the caller fails).
[[nodiscard]] int TWSMCutEndSlabByMovingFace(int plate, int tool);
