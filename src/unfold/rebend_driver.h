// The rebend: folds unbent bends back. Every bend's formed region is rebuilt from its flat
// faces and moved into place, the flat body is cut at the bends, each flat piece is moved by
// the fold transform of its faces and everything is united again; a named stationary face or
// edge is put back where it was before.
#pragma once

#include "math/tw_math.h"
#include "math/tw_math_2d.h"
#include "base/part_outcome.h"
#include "moniker/sm_id.h"
#include "sheetmetal/sm_id_array.h"
#include "taglist/tag_list.h"

// Argument record of the rebend driver, in the driver's order.
struct TWSMRebendArgs {
  PartOutcome *outcome;
  TAG_LIST *bends;
  int stationaryEntity;
  double thickness;
  int namingFeatureId;
  int featureType;
  unsigned computeVersion;
  int namingOwner;
  int plugContext;
  int *body;
  int faceMapFlag;
  int faceMap;
};

// The rebend pass's union refused the folded pieces: they run into each other, or the kernel would
// not join them. Another order of the bends may fold them apart.
inline constexpr int TWSM_E_FOLDED_PIECES_CLASH = static_cast<int>(0x807B0068u);

// The feature type the rebend core works under (55 is kept as given).
inline constexpr int kTWSMRebendFeatureType = 31;

// The driver: the result goes to *args.outcome (success, or the failed step's status).
void TWSMRebend(TWSMRebendArgs args);
// The driver with no stationary entity: 0, or 0x80004005 for any failed outcome.
[[nodiscard]] int TWSMRebendWithoutStationaryEntity(TAG_LIST *bends, double thickness, int namingFeatureId,
                                                    int featureType, unsigned computeVersion, int namingOwner,
                                                    int plugContext, int *body, int faceMapFlag, int faceMap);
// One rebend pass over the bends; on success *body is the rebent, united body with its refold
// matrices reset. 0x807B0068 when the union refuses the folded pieces.
[[nodiscard]] PartOutcome TWSMRebendBends(PartOutcome *outcome, TAG_LIST *bends, double thickness, int namingFeatureId,
                                          int featureType, unsigned computeVersion, int namingOwner, int plugContext,
                                          int *body, int faceMapFlag, int faceMap);
// The pass with the face of the id held: a piece folded with the face keeps its faces' names, and
// only the pieces moved against it take the rebend's (null: against the part where it lies).
[[nodiscard]] PartOutcome TWSMRebendBendsHolding(TAG_LIST *bends, double thickness, int namingFeatureId,
                                                 int featureType, unsigned computeVersion, int namingOwner,
                                                 int plugContext, int *body, int faceMapFlag, int faceMap,
                                                 const TWSMID *held);
// The formed region of one bend rebuilt from its flat faces and moved into place; the bodies go
// to *out.
[[nodiscard]] PartOutcome TWSMRefoldBend(PartOutcome *outcome, int bend, int body, double thickness,
                                         int namingFeatureId, int featureType, int namingOwner, TAG_LIST *out,
                                         int plugContext, unsigned computeVersion, int faceMapFlag, int faceMap);

// The SM ids of the bends in list order: 1, or 0 at the first id that cannot be read.
[[nodiscard]] int TWSMCollectBendSMIds(TWSMIDArray *ids, TAG_LIST *bends);
// Plane-coordinate helpers of the rebend unit; nothing in the library calls them.
[[nodiscard]] bool TW2DPointsDiffer(const TWPoint2 &a, const TWPoint2 &b);
[[nodiscard]] TWVector2 TWScale2DVector(const TWVector2 &v, double factor);

// The pose of the stationary face (its Tmat) or edge (the inverse of its frame on its face,
// the edge marked) before the rebend; non-zero on success.
[[nodiscard]] int TWSMCaptureStationaryEntity(int entity, TWSMID *id, int *isEdge, TWTmat *poseBefore);
// Moves the body (and its stored transforms) so that the captured entity is back in its pose
// before; non-zero on success.
[[nodiscard]] int TWSMRestoreStationaryEntity(int body, TWSMID id, int isEdge, const TWTmat &poseBefore);
// The edge's counterpart across the sheet, through the twins of its sheet-metal faces; 0 or a
// negative status.
[[nodiscard]] int TWSMFindOtherLayerEdge(int edge, int *otherEdge);
// The fold matrix of the piece's first layer-1 sheet-metal face.
[[nodiscard]] PartOutcome TWSMGetPieceFoldMatrix(int piece, TWTmat *fold);
// Unites the pieces and the refolded bodies into *body; with nothing to unite the body stays.
[[nodiscard]] PartOutcome TWSMUnitePiecesIntoBody(TAG_LIST *pieces, TAG_LIST *refolded, int merge, int *body);
// Takes the neutral developed-surface geometry of the rebent bends off the part; 1, or 0.
[[nodiscard]] int TWSMRemoveNeutralDRSGeometry(int body, const TWSMIDArray *bendIds);
