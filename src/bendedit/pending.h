// Bend-editing functions that other folders call. Those not built yet answer failure and do
// nothing else.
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

// The chain of edges across the sheet from edge A towards its twin B on the other layer: the
// list is emptied and gets A, then, walking from A's first vertex, each next edge that runs
// along A or turns in the plane through A and B's start and does not lie between two layer
// faces (B itself and mold edges always qualify). True when the walk reached B.
[[nodiscard]] bool TWSMCollectEdgeChainBetweenEdges(int edgeA, int edgeB, TAG_LIST *chain);
// Sheet regions between thickness edge chains and the tidy-up after a bend region is removed:
// answer failure and change nothing.
[[nodiscard]] int TWSMCollectSheetRegionFaces(int face, TAG_LIST *faces);
[[nodiscard]] int TWSMCleanUpEdgesAtRemovedBend(int *edge);
