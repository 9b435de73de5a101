// Detaching the bend regions of an unfold pass: each bend is developed from its layer-1 face
// into flat pieces, collected in one list that the pass moves and unites.
#pragma once

#include "base/part_outcome.h"
#include "taglist/tag_list.h"
#include "unfold/unfold_pass.h"

// Develops every listed bend and appends its pieces; from compute version 2 on the faces offset
// from the first bend are merged into the pieces before they are appended. Status 0 or the
// failed development's status.
[[nodiscard]] PartOutcome TWSMDetachBendRegions(TAG_LIST *bends, double thickness, TAG_LIST *pieces, int namingFeatureId,
                                  int featureType, int body, int namingOwner, int namingFlag, unsigned computeVersion,
                                  int faceMapFlag, int faceMap);
// The same with the newer development, recording piece -> layer-1 bend in the map.
[[nodiscard]] PartOutcome TWSMDetachBendRegionsWithPieceMap(TAG_LIST *bends, double thickness, TAG_LIST *pieces,
                                              int namingFeatureId, int featureType, int body, int namingOwner,
                                              int namingFlag, unsigned computeVersion, TWSMPieceToBendMap *pieceMap,
                                              int faceMapFlag, int faceMap);
// The developed region of one bend: from its first side face when that face meets it along the
// bend axis, else without one. 0x80070057 for a null bend, 0x80004005 when the development fails.
[[nodiscard]] PartOutcome TWSMUnfoldBendRegion(int bend, double thickness, TAG_LIST *pieces, int namingFeatureId, int body,
                                 int namingOwner, int namingFlag, int newerDevelopment, unsigned computeVersion,
                                 int featureType, int faceMapFlag, int faceMap);
