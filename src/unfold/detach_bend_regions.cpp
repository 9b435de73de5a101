/*
 * Unfolds a list of bends one region at a time and gathers the resulting pieces. Older compute
 * versions hand each region's pieces straight to the caller, while newer ones collect them and
 * finish them in one joint offset step after the last bend. A single region is developed from its
 * first side face where the two share a suitable edge, and otherwise without it. The first failure
 * ends the run.
 */
#include "unfold/detach_bend_regions.h"

#include "base/common.h"
#include "sheetmetal/layer_edge_geometry.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/sm_face_bend.h"
#include "unfold/bend_regions.h"
#include "unfold/offset_face_unfold.h"

namespace {

// The development reports this when the bend and its first side face share no bend line.
constexpr int kNoBendLineToFace1 = 8060944;
// From this compute version on the pieces of all bends are finished together.
constexpr unsigned kCollectedPiecesVersion = 2;

PartOutcome Detach(TAG_LIST *bends, double thickness, TAG_LIST *pieces, int namingFeatureId, int featureType,
                   int body, int namingOwner, int namingFlag, unsigned computeVersion, TWSMPieceToBendMap *pieceMap,
                   int faceMapFlag, int faceMap) {
  const bool collect = computeVersion >= kCollectedPiecesVersion;
  TAG_LIST collected;
  for (int B : bends->to_vector()) {
    int layer = 0;
    const int status = TWSMGetSMLayer(B, &layer);
    if (status != 0) return KrMSetOutcome(status);
    if (layer != 1) {
      TAG_LIST others;
      const PartOutcome found = TWSMGetOtherLayerFaces(B, &others);
      if (!found.Success()) return found;
      if (others.valid_count() == 0) return KrMSetOutcome(TW_E_FAIL);
      // Only B is replaced by the first face found on the other layer. The caller's list keeps the
      // original bend, and it is that list the joint offset step receives.
      B = others.to_vector().front();
    }
    TAG_LIST L;
    // Asking for a piece map also switches on the newer development, so the two public entry
    // points differ in how regions are unfolded and not just in what they report.
    const PartOutcome developed = TWSMUnfoldBendRegion(B, thickness, &L, namingFeatureId, body, namingOwner,
                                                       namingFlag, pieceMap != nullptr, computeVersion, featureType,
                                                       faceMapFlag, faceMap);
    if (!developed.Success()) return developed;
    (collect ? collected : *pieces).add(L);
    // The map records the face that was really unfolded, which is the other layer's face when B
    // was replaced. Entries are made before the joint offset step runs.
    if (pieceMap)
      for (int piece : L.to_vector()) (*pieceMap)[piece] = B;
  }
  if (collect) {
    TAG_LIST merged;
    const PartOutcome offset = TWSMUnfoldFacesOffsetFromBend(bends, &collected, body, thickness, namingFeatureId,
                                                             namingOwner, featureType, computeVersion, &merged);
    if (!offset.Success()) return offset;
    // With collection on, the caller's list is first touched here, so a failure leaves it
    // unchanged. Without it, the pieces of earlier bends are already in the list when a later bend
    // fails.
    pieces->add(merged);
  }
  return KrMSetOutcome(TW_OK);
}

}  // namespace

PartOutcome TWSMDetachBendRegions(TAG_LIST *bends, double thickness, TAG_LIST *pieces, int namingFeatureId,
                                  int featureType, int body, int namingOwner, int namingFlag, unsigned computeVersion,
                                  int faceMapFlag, int faceMap) {
  return Detach(bends, thickness, pieces, namingFeatureId, featureType, body, namingOwner, namingFlag, computeVersion,
                nullptr, faceMapFlag, faceMap);
}

PartOutcome TWSMDetachBendRegionsWithPieceMap(TAG_LIST *bends, double thickness, TAG_LIST *pieces,
                                              int namingFeatureId, int featureType, int body, int namingOwner,
                                              int namingFlag, unsigned computeVersion, TWSMPieceToBendMap *pieceMap,
                                              int faceMapFlag, int faceMap) {
  return Detach(bends, thickness, pieces, namingFeatureId, featureType, body, namingOwner, namingFlag, computeVersion,
                pieceMap, faceMapFlag, faceMap);
}

PartOutcome TWSMUnfoldBendRegion(int bend, double thickness, TAG_LIST *pieces, int namingFeatureId, int body,
                                 int namingOwner, int namingFlag, int newerDevelopment, unsigned computeVersion,
                                 int featureType, int faceMapFlag, int faceMap) {
  if (!bend) return KrMSetOutcome(TW_E_INVALIDARG);
  int face1 = 0;
  // A side face that cannot be found, or that shares no edge along the bend's axis, is treated as
  // absent.
  if (!TWSMGetBendFace1(bend, &face1).Success() || !TWSMIsCommonEdgeAlongCylinderAxis(face1, bend)) face1 = 0;
  PartOutcome developed(TW_E_FAIL);
  if (face1) {
    developed = TWSMUnfoldBendRegionFromFace1(bend, face1, thickness, pieces, namingFeatureId, body, namingOwner,
                                              namingFlag, newerDevelopment, computeVersion, featureType, faceMapFlag,
                                              faceMap);
  }
  // Just this one status leads to a second attempt; another failure from the side face is final.
  // The face map arguments are not used on this path.
  if (!face1 || developed.GetStatus() == kNoBendLineToFace1)
    developed = TWSMUnfoldBendRegionWithoutFace1(bend, thickness, pieces, namingFeatureId, body, namingOwner,
                                                 namingFlag, newerDevelopment, computeVersion, featureType);
  // Detailed statuses end here: callers see plain success or TW_E_FAIL, and never
  // kNoBendLineToFace1.
  return KrMSetOutcome(developed.Success() ? TW_OK : TW_E_FAIL);
}
