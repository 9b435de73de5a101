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
