/*
 * Adds a contour flange to one edge of a part by filling in the per-edge builder's parameters with
 * the fixed values of a single, unchained flange. The history-free entry wraps that build: it
 * records the part's faces and the id of the connect edge's layer face beforehand, builds under
 * the sync scope, and then compares faces to find what the flange added. The base faces and the
 * added layer faces go to the relations data model when the caller supplies sync data.
 */
#include "contourflange/secondary_contour_flange.h"

#include <qz/qz.h>

#include <cstdio>

#include "base/common.h"
#include "base/query_topology.h"
#include "contourflange/base_contour_flange.h"
#include "contourflange/cf_data_model.h"
#include "contourflange/edge_contour_flange.h"
#include "contourflange/flange_unite.h"
#include "contourflange/pending.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sync_attributes.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/sync_mode.h"
#include "diagnostics/services.h"

namespace {

constexpr double kNoCornerSize = 0.0;


}  // namespace

PartOutcome TWSMSecondaryContourFlange(PartOutcome *outcome, const TWSMSecondaryContourFlangeParams &p) {
  // Declared first, so it is in place before the builder runs and is destroyed after the scratch
  // body.
  const CTWPendingFlangeScope pending;
  // Must outlive the build, because the parameters below carry the address the builder writes its
  // base face sheet to.
  CTWScratchBody baseSheet;
  // Designated initializers have to follow the member order of the struct, so a new member needs
  // its entry at the matching place. The flange stands alone: it is marked as the first, has no
  // chain and has no joint at either end.
  const TWSMContourFlangeOnEdgeParams params{.partBody = p.body,
                                             .profile = p.profile,
                                             .connectEdge = p.connectEdge,
                                             .thickness = p.thickness,
                                             .bendRadius = p.bendRadius,
                                             .extentParameter = p.extentParameter,
                                             .extentSide = p.extentSide,
                                             .direction = p.direction,
                                             .extentLength = p.extentLength,
                                             .extentType = p.extentType,
                                             .bodyOption = p.bodyOption,
                                             .neutralFactor = p.neutralFactor,
                                             .reliefType = p.reliefType,
                                             .reliefWidth = p.reliefWidth,
                                             .reliefDepth = p.reliefDepth,
                                             .flangeType = p.flangeType,
                                             .endExtensionCode = p.endExtensionCode,
                                             .startEndCode = p.startEndCode,
                                             .endEndCode = p.endEndCode,
                                             .startEndValue = p.startEndValue,
                                             .endEndValue = p.endEndValue,
                                             .endFlag = p.endFlag,
                                             .dataModelCode = kTWSMSecondaryFlangeDataModel,
                                             .cornerSize = kNoCornerSize,
                                             .chained = 0,
                                             .arc = 0,
                                             .firstFlange = 1,
                                             .startJoint = 0,
                                             .farJoint = 0,
                                             .baseFaceSheet = baseSheet.Out(),
                                             .recomputeContext = p.recomputeContext,
                                             .secondRecomputeContext = p.secondRecomputeContext,
                                             .featureType = kTWSMContourFlangeFeatureType,
                                             .computeVersion = p.computeVersion,
                                             .reliefOption = p.reliefOption,
                                             .reserved = p.messageId,
                                             .chain = nullptr,
                                             .namingContext = 0};
  return TWSMBuildContourFlangeOnEdge(outcome, params);
}

int TWSMSyncSecondaryContourFlange(const TWSMSecondaryContourFlangeParams &p, TWSMSyncData *syncData) {
  TAG_LIST before;
  // Taken before the build, as the new faces are later recognised by their absence from this list.
  if (!query_topology(*p.body, TWFaceClass, &before)) return TW_E_FAIL;
  TWSMID layerId{};
  // The face is remembered by id because the build may replace its tag. An edge without a layer
  // face is accepted and leaves the id at its default.
  if (const int layer = TWSMGetLayerFaceOfEdge(p.connectEdge); layer)
    if (const int st = TWSMGetSMID(layer, &layerId); st < 0) return st;
  {
    // The inner block ends the sync scope right after the build, so the split and the data model
    // below run outside it. A negative build status returns from inside and still closes the
    // scope.
    const CTWSyncModeScope sync;
    PartOutcome outcome;
    if (const int st = TWSMSecondaryContourFlange(&outcome, p).GetStatus(); st < 0) return st;
  }
  // This comes before the faces are listed again, so that faces made by the split are compared
  // too.
  if (p.flangeType == 55 || p.flangeType == 142)
    if (TWSMSyncSplitBendThicknessFaces(*p.body, p.thickness, nullptr) != 0) return TW_E_FAIL;
  TAG_LIST bases, after, added;
  // An id that names no face gives no base faces; the data model is told so.
  (void)TWSMConvertIDtoFace(*p.body, layerId, &bases);
  if (!query_topology(*p.body, TWFaceClass, &after)) return TW_E_FAIL;
  // The base test is needed because a base face that came back under a new tag would otherwise
  // count as added. With before {10, 11}, after {10, 20, 21} and bases {20}, only 21 is left, and
  // it is added if it carries the layer attribute.
  for (int f : after.to_vector())
    if (f && before.find(f) < 0 && bases.find(f) < 0 && TWSMHasSMLayerFaceAttribute(f, nullptr)) added.add(f);
  // Without sync data the flange is already built and split, so this is a success and just the
  // data model is skipped.
  if (!syncData) return TW_OK;
  const int status = TWSMContourFlangeGenerateGRLDataModel(bases, added, p.reliefType, p.reliefWidth, p.reliefDepth,
                                                           kTWSMSecondaryFlangeDataModel, kNoCornerSize, syncData);
  if (status < 0) {
    TWPrintMessage("TWSMContourFlangeGenerateGRLDataModel.\n");
    return TW_E_FAIL;
  }
  return status;
}
