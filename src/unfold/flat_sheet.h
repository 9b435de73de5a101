// A developed bend region built as one flat sheet: every edge of the region's boundary (still
// lying on the folded model, moved into the bend's frame) is developed onto the flat, the curves
// are joined into a wire and the wire filled with a face on the plane z = 0. The caller's pairs
// map each model edge to its boundary edge on entry and to its flat-sheet edge on return.
#pragma once

#include "math/tolerances.h"
#include "math/tw_math.h"
#include "base/part_outcome.h"
#include "unfold/pair_arrays.h"

// The least precision the developed wire is built at: a boundary whose vertices need less is
// developed at this one.
inline constexpr double kTWSMFlatWirePrecision = 100 * tw::kLinearTolerance;
// A boundary's vertices read off the body rather than given.
inline constexpr double kTWSMReadVertexPrecisions = -1;
// The share of the flat wire's precision a vertex's gap may reach and still surely develop at
// that precision: the kernel's own measure of the gap can differ from the library's by far less.
inline constexpr double kTWSMLooseVertexShare = 0.5;

// *sheet receives the flat sheet (0 on failure). 0x80070057 for a null boundary, 0x8007000E
// when the curve table cannot be had, the attribute service's status for a plug marker, else
// 0x80004005; on failure the pairs are as they were.
// The frame places the bend (plug outlines are built in it); reserved is not read. A
// classification other than -1 refuses an edge developed into several curves. vertexNeed: the
// precision the boundary's vertices need when it is known (a wire standing for a sheet whose
// vertices would be measured afresh), else kTWSMReadVertexPrecisions.
[[nodiscard]] PartOutcome TWSMMakeFlatSheetFromBoundary(int boundary, double R, double rho, const TWTmat *frame,
                                          const TWTmat *reserved, int classification, unsigned computeVersion,
                                          int seamCorrection, int *sheet, TWTagPairArray *pairs,
                                          double vertexNeed = kTWSMReadVertexPrecisions);
// Translates each curve after the start so that it meets the curve before it at their shared
// vertex; nothing changes for an empty table or one holding an edge twice.
void AdjustCurves(int start, const int *edges, int *curves, double (*intervals)[2], int count);
// With exactly four curves, two of them parallel lines (the bend lines): the sides that miss
// them are replaced by straight lines between their ends. 1 on success or when nothing applies,
// 0 when a kernel call fails.
[[nodiscard]] int TWSMCloseFourCurveBoundary(int count, int *curves, double (*intervals)[2]);
