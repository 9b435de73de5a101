// The history-free data of the contour flanges: the plates (a face, its partner across the
// sheet and its side faces), the plate triples (a bend with the faces before and after it) and
// the corner records between new bends that the host's relations toolkit rebuilds its model from.
#pragma once

#include "taglist/tag_list.h"

struct TWSMSyncData;

// Message the host shows when a base flange gives no plates to record.
inline constexpr int kTWSMNoPlatesMessage = 960;

// The base flange's data: the plate of the face holding the profile's start (else the first
// layer-1 face) and one triple per bend walked from it; the flag bit 2 cleared, the feature code
// 25. 0 (message 960 when there is no layer-1 face); 0x80004005 for a null record or a bend with
// no face beyond it (message 960); the status of a failed other-layer lookup.
[[nodiscard]] int TWSMBaseContourFlangeGRLDataModel(int body, const double *startPoint, TWSMSyncData *syncData,
                                                    int *messageId);
// The secondary and chained flanges' data: the corner records, then the triples of the new bends'
// chains from the base faces, with the reliefs of each chain's first bend, and the new bends' side
// edges kept from merging; the feature code 25, the flag bit 4 set, bits 2 and 4 cleared when no
// corner was recorded. 0, or the first failing step's status.
[[nodiscard]] int TWSMContourFlangeGenerateGRLDataModel(const TAG_LIST &baseFaces, const TAG_LIST &newLayerFaces,
                                                        int reliefType, double reliefWidth, double reliefDepth,
                                                        int dataModelCode, double cornerSize, TWSMSyncData *syncData);
// The corner records between the new bends along one base face: the two bends with their
// partners, the faces at the corner on either side and the rows of the flanges that meet there.
// 0 (nothing recorded for a single bend); 0x80004005 for a null record or new bends along several
// base faces; the status of a failed other-layer or row query.
[[nodiscard]] int TWSMCollectContourFlangeCornerFaceSets(const TAG_LIST &baseFaces, const TAG_LIST &newLayerFaces,
                                                         int dataModelCode, double cornerSize,
                                                         TWSMSyncData *syncData);
// True when the face lies in the first three sets of a corner record and touches more than two
// bends.
[[nodiscard]] bool TWSMIsRecordedCornerFace(int face, const TWSMSyncData *syncData);
