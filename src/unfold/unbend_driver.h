// The unbend driver: flattens chosen bends of a sheet-metal body while one face or edge stays
// where it is. It checks the stationary entity and the bend list, removes faces lying on the
// bends, and runs one unfold pass for all bends, one per bend, or one for all at once, as the
// compute version says. Also the chaining check of a bend list against a reference face.
#pragma once

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "base/part_outcome.h"
#include "moniker/sm_id.h"
#include "sheetmetal/sm_id_array.h"
#include "taglist/tag_list.h"

// The statuses of the driver's own checks.
inline constexpr int TWSM_E_BENDS_NOT_CHAINED = static_cast<int>(0x807B005Du);
inline constexpr int TWSM_E_BEND_LIST_HAS_EDGE = static_cast<int>(0x807B005Fu);
// The feature type of the unbend.
inline constexpr int kTWSMUnbendFeatureType = 30;
// The compute version from which the newer unfold scheme applies.
inline constexpr unsigned kTWSMNewerUnfoldVersion = 4;

// Ordered set of sheet-metal ids: by the second word, then the first, both unsigned.
struct TWSMIDLess {
  bool operator()(const TWSMID &a, const TWSMID &b) const {
    const auto a1 = static_cast<unsigned>(a.word1), b1 = static_cast<unsigned>(b.word1);
    if (a1 != b1) return a1 < b1;
    return static_cast<unsigned>(a.word0) < static_cast<unsigned>(b.word0);
  }
};
using TWSMIDSet = std::set<TWSMID, TWSMIDLess>;

// Flattens the bends of *body (replaced by the unbent body). The bend list is edited in place
// (duplicates, layer-2 twins and deformed bends taken out, dead bends dropped). A naming flag of
// 0 makes the naming feature id -1. Status 0, or the failed step's status; the body is left as
// the last completed step left it (callers own the mark).
[[nodiscard]] PartOutcome TWSMUnbendDriver(int *body, int stationaryEntity, double thickness, TAG_LIST *bends,
                             int namingFeatureId, int featureType, int namingFlag, int checkChaining,
                             int *resultSlot, unsigned computeVersion, int unionFlag, int faceMapFlag, int faceMap);
// The driver as the unbend export runs it: feature type 30, chaining checked, union flag 0.
[[nodiscard]] PartOutcome TWSMUnbend(int *body, int stationaryEntity, double thickness, TAG_LIST *bends, int namingFeatureId,
                       int namingFlag, int *resultSlot, unsigned computeVersion, int faceMapFlag, int faceMap);

// The listed bends ordered by their steps from the held flat, outward (nearest first) and inward
// (farthest first), bends as far out in the listed order. False when the held entity or a bend
// has no place in the walk (an edge held, a sharp bend, a bend not reached, a query failed).
[[nodiscard]] bool TWSMOrdersFromHeldFlat(int body, int held, const TAG_LIST &bends, TAG_LIST *outward,
                                          TAG_LIST *inward);
// The orders a fold of the listed bends tries, each once: outward from the held flat (nearest
// first) then inward (farthest first), or inward first with the flag, then as listed; bends as
// far out keep the listed order. Only the listed order where the held entity or a bend has no
// place in the walk.
std::vector<TAG_LIST> TWSMBendOrdersFromHeldFlat(int body, int held, const TAG_LIST &bends, bool inwardFirst = false);
// Folds the part by each order in turn until one goes through, each from the part as it was
// given: an order that fails is gone back on, and so are the host's face map entries it made
// (faceMapFlag with the faceMap handle). The outcome of the order that stands, or of the last
// one tried; a failure leaves the part as that order left it (callers own the mark).
[[nodiscard]] PartOutcome TWSMFoldInTheFirstOrderThatStands(int *body, const std::vector<TAG_LIST> &orders,
                                                           int faceMapFlag, int faceMap,
                                                           const std::function<PartOutcome(const TAG_LIST &)> &fold);

// 0 when every layer-1 bend of the list is reached from the reference face across flat faces
// and listed bends; 0x807B005D when some is not; 0x80004005 when a query fails.
[[nodiscard]] int TWSMCheckUnfoldBendChaining(int referenceFace, TAG_LIST *bends, TAG_LIST *unused);
// The depth-first walk of the chaining check: removes from `remaining` every listed bend id it
// reaches from the id. 0, or a negative status.
[[nodiscard]] int TWSMWalkBendChain(int body, TWSMID id, TWSMIDSet *remaining, TWSMIDSet *visited);

// The face to hold still for a stationary edge; may make *stationaryEntity that face. Non-zero
// on success.
[[nodiscard]] int TWSMFindStationaryFaceForEdge(int edge, TAG_LIST *bends, int *stationaryEntity, int *face);
// Stores the edge's line as the bend's axis data (on both layers with the flag); non-zero on
// success.
[[nodiscard]] int TWSMSetBendAxisFromStationaryEdge(int bend, int edge, int otherLayer);
// Keeps each bend once, by its layer-1 face (a layer-2 face is replaced by its twin); the
// status of the last attribute query made.
[[nodiscard]] int TWSMKeepUniqueLayerOneBends(TAG_LIST *bends);
// Takes the deformed bends out of the list and collects their group ids once each; 0 or
// 0x80004005.
[[nodiscard]] int TWSMTakeDeformedBendGroups(TAG_LIST *bends, TWSMIDArray *groups);

// The mode of TWSMDetermineAffectedBends that unbends each affected bend as it is found.
inline constexpr int kTWSMUnbendAffectedBends = -1;
// The bends a tool body reaches from the start face: repeatedly, each bend face (not yet unfolded)
// that the tool clashes with, or that holds an edge it clashes with, whose bend lines border a face
// already reached; its layer-1 id is appended to *ids and its neighbours count as reached. With
// mode kTWSMUnbendAffectedBends each such bend is unbent on its own from the face that reached it
// (*body is then the unbent body). 0, 0x80070057 for missing arguments, 0x80004005 when a query
// fails, or the unbend's status.
[[nodiscard]] int TWSMDetermineAffectedBends(int tool, int *body, int startFace, TWSMIDArray *ids, int mode);
// Each id of the array as the id of its bend's outer face: the id itself when the bend attribute
// with it is the outer one (Props 0x4), else its OtherId; appended to *outer. Non-zero on
// success, 0 when an attribute or its Props cannot be read.
[[nodiscard]] int TWSMGetOuterLayerBendIds(int body, const TWSMIDArray &ids, TWSMIDArray *outer);

// The sheet-metal ids the part's faces carry, but for faces lying on a bend (an unbend takes them
// off by design).
[[nodiscard]] std::set<std::pair<int, int>> TWSMCollectPartSMIds(int body);
// Whether the part still carries every one of those ids: an unbend or rebend that lost one lost
// material, however valid the body it leaves.
[[nodiscard]] bool TWSMKeepsEveryPartSMId(int body, const std::set<std::pair<int, int>> &before);
