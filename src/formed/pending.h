// Formed-feature functions that other folders call before this folder is built. Each one
// answers failure and does nothing else.
#pragma once

#include "moniker/part_outcome.h"
#include "taglist/tag_list.h"

int KrMCreateDimpleDrawnCutout(int dimple, int body, int profile, const double direction[3], double thickness,
                               double depth, int computeVersion);
PartOutcome KrMPlaceLouver(int body, int wireBody, const double direction[3], const double firstPoint[3],
                           const double secondPoint[3], double thickness);
PartOutcome KrMCreateBead(int body, int path, const double direction[3], double thickness, int computeVersion);
int KrMConvertPartToSheetMetal(int *body, TAG_LIST *edges, int baseFace, double *thickness);
int KrMEdgeRip(int value, int *scratch, int computeVersion, int *body, TAG_LIST *edges, double gap);
int TWGetGussetStartEdgeCandidates(TAG_LIST *input, TAG_LIST *edges);
// The gusset, given the host's request record (laid out by the exported header).
int TWCreateGusset(int body, const void *request, int value);
int TWCreateSectionWireForBendAxisAndPoint(int body, int entity, double point[3], double direction[3]);
