// The history-free data of a hem: the plates of its folds and flats, the plate triples across
// its bends with the reliefs beside the first bend of each chain, and the edges of the bends'
// side faces kept from merging, written into the host's record.
#pragma once

#include "taglist/tag_list.h"

struct TWSMSyncData;

inline constexpr int kTWSMSyncFeatureHem = 150;
inline constexpr int kTWSMSyncHemFlag = 0x4;

// Walks the bend chains that start at the base faces through the new faces. 0; 0x80004005 for
// a null record or a failed marking; the layer queries' errors. What was added before a failure
// stays in the record.
[[nodiscard]] int TWSMGenerateGRLDataModel(const TAG_LIST &baseFaces, const TAG_LIST &newFaces, int reliefType,
                                           int flangeType, double reliefWidth, double reliefDepth, int featureCode,
                                           int layerNumber, TWSMSyncData *syncData);
