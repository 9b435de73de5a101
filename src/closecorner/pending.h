// Close-corner functions that other folders call before this folder is built. Each one answers
// failure and does nothing else.
#pragma once

#include "taglist/tag_list.h"

struct TWSMSyncCornerData;
struct TWSTSMCornerRemoveRecord;
struct TWSTSMCornerRecreateRecord;

[[nodiscard]] int TWSMCloseCorners(int owner, int body, TAG_LIST *cornerEdges, int closureCode, double thickness,
                     int computeVersion, TWSMSyncCornerData *syncData);
[[nodiscard]] int TWSTSMCloseCornerCPFConstruction(void *syncFeatureRecord, void *relations, int value);
[[nodiscard]] int TWSTSMRemoveCloseCorner(TWSTSMCornerRemoveRecord *record);
[[nodiscard]] int TWSTSMRecreateCorner(TWSTSMCornerRecreateRecord *record);
[[nodiscard]] int TWSMFindBendsFromCornerEdge2New(int cornerEdge, int bends[2], int *face, int *vertex);
[[nodiscard]] int TWSMFindCornerEdgeOf2BendCorner(int faceA, int faceB, int *cornerEdge, TAG_LIST *edges);
[[nodiscard]] int TWSMFindCornerEdgeOf3BendCorner(int faceA, int faceB, int *cornerEdge, TAG_LIST *edges);
// Rebuilds the corners marked for rebuilding after a bend-angle change, listing the entities
// to name; 0 or a negative status.
[[nodiscard]] int TWSMRebuildCloseCornersForBendAngleEdit(int body, int featureType, unsigned computeVersion, TAG_LIST *out);
