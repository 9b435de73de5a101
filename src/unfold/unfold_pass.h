// One unfold pass: detaches and develops the bend regions, cuts the body at the bend lines,
// moves every cut piece into the plane of the stationary side by its fold matrix, carries the
// geometry added to faces along, unites the pieces and repairs the bookkeeping on the result.
// With the small operations only the pass uses.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "math/tw_math.h"
#include "base/part_outcome.h"
#include "sheetmetal/sm_id_array.h"
#include "taglist/tag_list.h"

// Piece body -> the layer-1 bend face whose development made it.
using TWSMPieceToBendMap = std::map<int, int>;

// Pieces that passes over single bends have cut off and laid flat but not yet joined to the part:
// every union is a whole-part boolean, so a run of passes joins them all at once. cut are moved
// pieces of the part, developed the developed bend regions; hold is set by the driver while
// another bend of the run is still to come.
struct TWSMDeferredPieces {
  TAG_LIST cut, developed;
  bool hold = false;
  bool Empty() const { return cut.valid_count() == 0 && developed.valid_count() == 0; }
};

// One pass over the bends: the part, the stationary face the pieces are laid against, the
// naming context, and what the pass reports (the result slot, whether the moved pieces clash).
// allInOne develops all bends in one cut; deferred, when given, keeps pieces for the driver to
// join after the run.
struct TWSMUnfoldPassRequest {
  int *body = nullptr;
  int stationaryFace = 0;
  double thickness = 0.0;
  TAG_LIST *bends = nullptr;
  int namingFeatureId = 0, featureType = 0, namingOwner = 0, namingFlag = 0, allInOne = 0;
  int *resultSlot = nullptr;
  unsigned computeVersion = 0;
  int *clashOut = nullptr;
  int unionFlag = 0, faceMapFlag = 0, faceMap = 0;
  TWSMDeferredPieces *deferred = nullptr;
};
// The pass over the bends; *body becomes the united result. Status 0, 0x80070057 for an empty
// bend list or a thickness below 1e-8, or the failed step's status. Pieces already cut or moved
// stay as they are on failure (the caller's mark puts them back).
[[nodiscard]] PartOutcome TWSMUnfoldPass(const TWSMUnfoldPassRequest &request);
// The same in the host's argument order.
[[nodiscard]] PartOutcome TWSMUnfoldPass(int *body, int stationaryFace, double thickness, TAG_LIST *bends,
                                         int namingFeatureId, int featureType, int namingOwner, int namingFlag,
                                         int allInOne, int *resultSlot, unsigned computeVersion, int *clashOut,
                                         int unionFlag, int faceMapFlag, int faceMap);
// Joins the deferred pieces to the part as the pass that made them would have; *body becomes the
// united result. 0 or a negative status.
[[nodiscard]] int TWSMUniteDeferredPieces(int *body, TWSMDeferredPieces *deferred, int namingFeatureId, int namingOwner,
                                          int unionFlag);

// The faces sharing the stationary face's layer-1 id (through its sheet-metal face when it
// carries the reference-thickness marker) and that face's Tmat. 0 or a negative status.
[[nodiscard]] int TWSMGetStationaryFaceGroup(int face, int hasRefThk, TAG_LIST *faces, TWTmat *tmat);
// The sheet-metal face or bend reached from an edge of the face; *edge the edge. Non-zero when
// found.
[[nodiscard]] int TWSMFindSheetMetalFaceOfRefThkFace(int face, int *smFace, int *edge);
// The SM ids of the bends in list order; 1, or 0 when one cannot be read.
[[nodiscard]] int TWSMGetSMIdsOfBends(TWSMIDArray *ids, TAG_LIST *bends);
// Puts the mold-edge mark again on every mold edge of the faces of the bends (both layers), which
// the flat's joins can leave unmarked; non-zero on success.
[[nodiscard]] int TWSMRenewMoldEdgeAttributes(int body, const TWSMIDArray *bendIds);
// The SM ids of the deformed bends whose Face1Id is one of the bends, once each; non-zero on
// success.
[[nodiscard]] int TWSMCollectDeformedBendIds(TAG_LIST *bends, TWSMIDArray *ids);
// *isolated 1 when no entity related to the bend on its layer has a sheet-metal face beside
// it; non-zero when the question could be asked.
[[nodiscard]] int TWSMIsIsolatedBend(int bend, int body, int *isolated);
// *clash 1 when a moved piece clashes with an unmoved one; 1, or 0 on failure.
[[nodiscard]] int TWSMDoMovedPiecesClash(TAG_LIST *unmoved, TAG_LIST *moved, int *clash);
// Gives the entity of the body the role an unfold gives what it leaves unnamed. 0 or a negative
// status.
[[nodiscard]] int TWSMNameAsUnnamed(int entity, int namingFeatureId, int body, int namingOwner);
// Gives every face of the body without a name the role an unfold gives the faces it leaves
// unnamed. 0 or a negative status.
[[nodiscard]] int TWSMNameUnnamedFaces(int body, int namingFeatureId, int namingOwner);
// Relates the names of the piece's named faces to themselves for the feature; 0 or 0x80004005.
[[nodiscard]] int TWSMCopyMonikerAttribsOnBodyFaces(int piece, int namingFeatureId, int body, int namingOwner);
// Transforms each geometry of the list (a transform entity as a frame); *out is a new array of
// count tags (null entries kept) for the caller to delete[]. 0 or 0x80004005.
// Moves the added geometry of every face of the body by the transform, as the body itself was
// moved. 0, 0x80004005 or a negative status of the move.
[[nodiscard]] int TWSMMoveAddedGeometryOfBody(int body, int transform);
[[nodiscard]] int TWSMTransformGeometryList(int transform, int count, const int *geometries, int **out);
// A point entity at the position moved by the transform; the kernel's code.
[[nodiscard]] int TWSMTransformPoint(const double point[3], int transform, int *movedPoint);
// Joins two pieces that the kernel union left apart but that touch across a gap; 0, 0x80004005
// or 0x80070057 (not exactly one face on either side of the found pairs).
[[nodiscard]] int TWSMJoinTwoUnfoldedPieces(int bodyA, int bodyB);
// True when the faces face each other with a gap below 2.5e-6.
[[nodiscard]] int TWSMAreFacesOppositeAndTouching(int faceA, int faceB);
// The union of pieces that only touch keeps their summed volume to the integration's rounding (at
// most 1e-8 of it on the rebends measured); two pieces run into each other lose at least a sliver
// a thickness deep.
inline constexpr double kTWSMPiecesVolumesAddUp = 1e-6;
// Unites the bodies of developed (or refolded) deformed bends with the body; 0 or 0x80004005, the
// body and the bodies as they were when the body would not hold their summed volume (one runs into
// it or lies clear of it).
[[nodiscard]] int TWSMUniteDeformedBendBodies(int body, const TAG_LIST &bodies);
