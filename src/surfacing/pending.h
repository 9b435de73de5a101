// Surfacing functions that other folders call before this folder is built. Each one answers
// failure and does nothing else.
#pragma once

#include "taglist/tag_list.h"

struct KrMRibRequest;
// The rib and web tool (one body, or the top cap, bottom cap and side sheets), and the
// completion of a rib to next by sheets: 1 on success, 0 on failure.
[[nodiscard]] int KrMBuildRibOrWebTool(const KrMRibRequest &request, int *topSheet, int *bottomSheet, int *sideSheet,
                                       int *tool);
[[nodiscard]] int KrMCompleteRibBySheets(int topSheet, int target, int bottomSheet, int sideSheet, unsigned computeVersion,
                                         int featureType);
