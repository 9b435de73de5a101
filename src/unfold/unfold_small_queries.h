// Small services of the unfold that nothing in the library calls: whether a face lies on a cone,
// and arrays of three-double points handed out and taken back.
#pragma once

// 1 when the face's surface is a cone, else 0 (also when a query fails).
[[nodiscard]] int TWSMIsConicalFace(int face);
// *array := count points of three doubles (zeroed); 0 for count 0 (nothing made) and, with a
// message, when they cannot be had; 1 on success. The array goes back through
// TWSMDeletePointArray.
[[nodiscard]] int TWSMNewPointArray(int count, void **array);
// Frees an array of TWSMNewPointArray and clears the pointer.
void TWSMDeletePointArray(void **array);
