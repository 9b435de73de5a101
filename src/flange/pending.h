// Flange functions that other folders call before this folder is built. Each one answers
// failure and does nothing else.
#pragma once

#include "moniker/part_outcome.h"

struct TWSMSyncData;

// The history-free tab.
[[nodiscard]] int api_create_tab_sync(int profileCount, int profile, const double direction[3], double thickness, int *body,
                        int value, TWSMSyncData *syncData);
