// Flange functions that other folders call before this folder is built. Each one answers
// failure and does nothing else.
#pragma once

#include "moniker/part_outcome.h"

struct TWSMSyncData;

// The flange builder, given the host's request record (laid out by the exported header).
[[nodiscard]] PartOutcome TWSMCreateFlange(int *body, const void *flangeParams, int wantSyncData, TWSMSyncData *syncData);
// The history-free tab.
[[nodiscard]] int api_create_tab_sync(int profileCount, int profile, const double direction[3], double thickness, int *body,
                        int value, TWSMSyncData *syncData);
// True when the vertex ends exactly one edge whose segment id the moniker services read into
// *segmentId. Needs the moniker services' segment-id query: answers false.
[[nodiscard]] bool TWIsVertexAtWireEndWithSegId(int vertex, int *segmentId);
