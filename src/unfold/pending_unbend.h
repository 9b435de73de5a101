// Steps of the unbend that other parts of the unfold are still building: the faces lying on
// bends, the cut at the bend lines, the union and knit of the pieces, the development of a
// bend region and the flat sheet of a boundary, the other-layer and reference-edge queries.
// Each one answers failure and does nothing else, so an unbend that reaches one fails cleanly
// and its export rolls the model back.
#pragma once

#include "math/tw_math.h"
#include "moniker/part_outcome.h"
#include "sheetmetal/sm_id_array.h"
#include "taglist/tag_list.h"

struct TWSMSplitEdgeMap;
struct TWTagPairArray;

// Set by the bend-line imprint when it fell back to the plane section; cleared by every pass.
extern int TWSMFallbackImprintDone;

// Faces lying on bends: imprinted onto the neighbouring tabs and removed; may replace the
// stationary face and drops dead bends from the list. 0 or 0x80004005.
int TWSMHandleFacesOnBend(int namingFlag, int namingFeatureId, int body, int *stationaryFace, TAG_LIST *bends);

// The cut of the body at one bend, or at all bends of a pass, into pieces.
PartOutcome TWSMUnbendOneBend(PartOutcome *outcome, int bend, double thickness, int featureType,
                              unsigned computeVersion, TAG_LIST *pieces, int *resultSlot, TWSMSplitEdgeMap *map);
PartOutcome TWSMUnbendAllBends(PartOutcome *outcome, TAG_LIST *bends, double thickness, int keepFlag,
                               int featureType, unsigned computeVersion, TAG_LIST *pieces, TAG_LIST *scratch,
                               int *resultSlot, TWSMSplitEdgeMap *map);

// Unions of the moved pieces; on success *base is the united body. 0 or 0x80004005.
int TWSMKnitUnfoldedPieces(int target, TAG_LIST *pieces, TAG_LIST *morePieces);
int TWSMUniteUnfoldedPieces(int *base, TAG_LIST *bendPieces, TAG_LIST *detachedPieces);
int TWSMUniteUnfoldedPiecesByFaces(int *base, TAG_LIST *bendPieces, TAG_LIST *detachedPieces, int keepFlag);
// Brings the pieces onto the body at their marked edges; 0 or 0x80004005.
int TWSMAlignPiecesToBody(int target, TAG_LIST *pieces);
// Names the faces that the bend-line imprint made; non-zero on success.
int TWSMNameImprintedBendFaces(int body, TWSMIDArray *bendIds, int namingOwner, int namingFeatureId);

// The developed region of one bend, from its first side face or without one.
PartOutcome TWSMUnfoldBendRegionFromFace1(int bend, int face1, double thickness, TAG_LIST *pieces,
                                          int namingFeatureId, int body, int namingOwner, int namingFlag,
                                          int newerDevelopment, unsigned computeVersion, int featureType,
                                          int faceMapFlag, int faceMap);
PartOutcome TWSMUnfoldBendRegionWithoutFace1(int bend, double thickness, TAG_LIST *pieces, int namingFeatureId,
                                             int body, int namingOwner, int namingFlag, int newerDevelopment,
                                             unsigned computeVersion, int featureType);

// The flat sheet of a refolded boundary, the imprint of holes on a flat sheet and the names of
// a developed solid's faces.
PartOutcome TWSMMakeFlatSheetFromBoundary(int boundary, double R, double Rn, const TWTmat *frame,
                                          const TWTmat *inverse, int namingFeatureId, unsigned computeVersion,
                                          int seamFlag, int *sheet, TWTagPairArray *pairs);
int TWSMImprintOnOriginalBendFace(int sheet, TAG_LIST tools, TWTagPairArray *pairs);
int TWSMNameUnfoldedSolidFaces(int oldFace, int cap1, int cap2, int namingFeatureId, int body, int namingOwner,
                               TWTagPairArray *pairs);
// The sheet bounded by one loop once the kernel has closed its gaps.
PartOutcome TWSMMakeSheetFromLoopClosingGaps(PartOutcome *outcome, int loop, int *sheet, TWTagPairArray *pairs);

// The sheets of a face lying on a bend, cut at the bend lines and offset back to the bend's
// layer, with their edges paired to the face's; 0 or 0x80004005. Waits for the tag-pair arrays.
int TWSMMakeOffsetSheetsOfFaceOnBend(int face, int bendFace, double offset, double thickness, int featureType,
                                     unsigned computeVersion, TAG_LIST *sheets, TWTagPairArray *pairs);


// The formed pieces of a bend's flat faces, built where the bend lies once its neighbours are
// moved back; 0 or 0x80004005.
PartOutcome TWSMRefoldBendFaceSet(TAG_LIST *bendFaces, TAG_LIST *adjoiningFaces, double R, double K, double angle,
                                  double thickness, int namingFeatureId, int featureType, unsigned computeVersion,
                                  int body, int namingOwner, int plugContext, TAG_LIST *out, int faceMapFlag,
                                  int faceMap);
