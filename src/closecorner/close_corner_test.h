// Test-only entry points of the close-corner driver, kept apart as the kernel keeps its QZ_TEST_
// calls: the library never calls them, and with nothing armed the driver runs as it always does.
#pragma once

class CCloseCornerControl_2;

// Called on each two-bend corner after its side flanges were prepared, with the corner's index,
// its control and the step's status; the answer is taken as the step's status, so a test can
// watch the corners and make one of them fail.
using TWSMCloseCornerObserver = int (*)(int corner, CCloseCornerControl_2 *control, int prepareStatus);
// Arms the observer for the driver's following calls; nullptr disarms it.
void TWSMTestObserveCloseCorners(TWSMCloseCornerObserver observer);
// How many corners had their five pieces (the base, both bend pieces, both sides) united in one
// glued union, in this process: a test reads it to know that a case takes that way.
[[nodiscard]] long TWSMCornerPiecesUnitedAtOnce();
// How many lines at a bend's far end (from the corner being closed) were left to the cut that
// slices the bend off, in this process: a test reads it to know that a case takes that way.
[[nodiscard]] long TWSMCornerFarEndLinesLeftToTheCut();
