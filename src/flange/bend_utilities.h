// Small services of history-free editing around a bend: its axis, the corner point of its
// developed length, a sheet spanning the thickness at its mold edge, and the removal of the
// sheet region of a face.
#pragma once

// The unit axis of the bend face's cylinder; the kernel's status (reported to the error hook).
[[nodiscard]] int TWSMBendGetAxisVector(int bendFace, double axis[3]);

// The point at which the developed bend, laid along face P from the corner where P, the bend and
// a flange of the bend meet, ends (factor scales the developed length). 0, 0x80070057 when the
// bend's flanges do not carry two ids or neither flange meets P, else 0x80004005.
[[nodiscard]] int TWSMGetBendDevelopedCornerPoint(int bendFace, int face, double factor, double out[3]);

// A sheet across the thickness at the bend's mold edge on face F, in the body's partition: the
// sheet of the thickness edge chain between the two layers when it can be had, else a rectangle
// as long as the mold edge and as wide as the sheet. 0, 0x80070057 for a null body or a face
// that is no bend, else 0x80004005.
[[nodiscard]] int TWSMMakeBendThicknessSheet(int body, int bendFace, int F, int *sheet);

// Subtracts from the body the solid of the face's sheet region; with cleanEdges the edges the
// face shared with its sheet neighbours are tidied afterwards. 0 or 0x80004005.
[[nodiscard]] int TWSMRemoveFaceRegion(int body, int face, bool cleanEdges);
