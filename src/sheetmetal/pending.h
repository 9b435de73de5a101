// Sheet-metal services that other folders call before they are built. Each one answers failure
// and does nothing else.
#pragma once

#include "taglist/tag_list.h"

struct TWSMGRLFaceSets;

// 1 on success, 0 on failure.
[[nodiscard]] int TWSMGlobalRecognizeCommonBendRegions(int body);
[[nodiscard]] int TWSMIsValidPlanarSMFace(int face, int flag);
[[nodiscard]] int TWSMRemoveClosedCornerAtBends(int cornerEdge, int *first, int *last);
