// The close-corner driver: one corner control per corner edge, run through its steps in order.
#pragma once

#include "closecorner/services.h"
#include "taglist/tag_list.h"

struct TWSMGRLFaceSets;

// TWSMCloseCornerParams and TWSMCloseCorners are published in closecorner/services.h.
// Merges the planar faces of face sets 0 and 1 that touch a flange and lie on one plane across
// their one common edge; the status of the last face query.
[[nodiscard]] int TWSMMergeCoplanarCornerFaces(TWSMGRLFaceSets *record, int flangeA, int flangeB);

