// Bend-editing functions that other folders call before this folder is built. Each one answers
// failure and does nothing else.
#pragma once

#include "moniker/part_outcome.h"
#include "taglist/tag_list.h"

struct TWSMSyncData;
struct TWSTSMBendCPFData;
struct TWSTSMRemoveBendData;
struct TWSTSMRecreateBendData;

[[nodiscard]] int TWSTSMBendCPFConstruction(TWSTSMBendCPFData *record, int value, void *toolkitArray);
[[nodiscard]] int TWSTSMRemoveBend(TWSTSMRemoveBendData *record);
[[nodiscard]] int TWSTSMRecreateBend(TWSTSMRecreateBendData *record);
// Removes one bend without history and rebuilds it at once: *bendFace in the bend, out the
// rebuilt bend's face. Non-negative on success.
[[nodiscard]] int TWSTSMRemoveBendsOfFaces(int *bendFace);

// Sheet regions between thickness edge chains, the chains themselves and the tidy-up after a
// bend region is removed: answer failure (false for the chain) and change nothing.
[[nodiscard]] bool TWSMCollectEdgeChainBetweenEdges(int edgeA, int edgeB, TAG_LIST *chain);
[[nodiscard]] int TWSMCollectSheetRegionFaces(int face, TAG_LIST *faces);
[[nodiscard]] int TWSMCleanUpEdgesAtRemovedBend(int *edge);
