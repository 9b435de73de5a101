// Contour-flange services the fold engine calls.
#pragma once

// Copies the contour-flange attribute (row, column, neighbouring rows and flag word) of the old
// face to the new one; 0, 1 when the old face has none, 0x80004005 when it cannot be copied.
[[nodiscard]] int TWSMCopyCFAttribute(int oldFace, int newFace);
