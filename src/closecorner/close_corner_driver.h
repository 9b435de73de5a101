// The close-corner driver: one corner control per corner edge, run through its steps in order.
#pragma once

#include "closecorner/services.h"
#include "taglist/tag_list.h"

struct TWSMGRLFaceSets;

// TWSMCloseCornerParams and TWSMCloseCorners are published in closecorner/services.h.
// Merges the planar faces of face sets 0 and 1 that touch a flange and lie on one plane across
// their one common edge; the status of the last face query.
[[nodiscard]] int TWSMMergeCoplanarCornerFaces(TWSMGRLFaceSets *record, int flangeA, int flangeB);

class CCloseCornerControl_2;
// Test seam: when set, called on each two-bend corner after its side flanges were prepared, with
// the corner's index, its control and the step's status; the answer is taken as the step's status.
using TWSMCloseCornerObserver = int (*)(int corner, CCloseCornerControl_2 *control, int prepareStatus);
void TWSMSetCloseCornerObserver(TWSMCloseCornerObserver observer);
