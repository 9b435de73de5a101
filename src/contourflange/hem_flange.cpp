#include "contourflange/hem_flange.h"

#include <qz/qz.h>

#include <array>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "moniker/sm_finders.h"
#include "base/query_topology.h"
#include "contourflange/edge_contour_flange.h"
#include "contourflange/flange_unite.h"
#include "contourflange/base_contour_flange.h"
#include "contourflange/cf_row_column.h"
#include "contourflange/chain_walk.h"
#include "contourflange/chained_contour_flange.h"
#include "contourflange/hem_data_model.h"
#include "contourflange/hem_ends.h"
#include "contourflange/hem_profile.h"
#include "contourflange/hem_services.h"
#include "contourflange/profile_checks.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/withheld_edges.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/part_outcome.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/sm_distances.h"
#include "sheetmetal/sync_mode.h"

namespace {

constexpr unsigned kHemMinimumVersion = 8;
constexpr int kNoEndTreatment = 44;
constexpr int kTreatBothEnds = 6;
constexpr int kHemExtentParameter = 29;
constexpr int kHemExtentSide = 2;
constexpr int kWholeEdge = 14;
constexpr int kSquareEnd = 76;
constexpr int kHemEndFlag = 81;
constexpr int kHemDataModel = 175;
constexpr int kReverseFoldTooDeepMessage = 959;


// The sheet's thickness at the edge: its layer face to that face's counterpart.
int ThicknessAtEdge(int edge, double *thickness) {
  const int layer = TWSMGetLayerFaceOfEdge(edge);
  if (!layer) return TW_E_FAIL;
  int other = 0;
  if (const int st = TWSMFindCorrespondingFaceOnOtherLayer(layer, &other); st != 0) return st;
  if (!other) return TW_E_FAIL;
  *thickness = TWGetMinimumDistance(layer, other);
  return *thickness > 0 ? TW_OK : TW_E_FAIL;
}

// The side face across the edge from its layer face.
int SideFaceOf(int edge) {
  const int layer = TWSMGetLayerFaceOfEdge(edge);
  return layer ? TWSMGetOtherFaceOfEdge(edge, layer) : 0;
}

bool AllFinite(const TWSMHemParams &p) {
  for (double v : {p.bendRadius, p.firstLength, p.offset, p.secondLength, p.sweep, p.reliefWidth, p.reliefDepth,
                   p.endValue, p.neutralFactor})
    if (!std::isfinite(v)) return false;
  return true;
}

bool PlanarNormal(int face, double n[3]) {
  QZ_tag_t surf = 0;
  QZ_class_t klass = 0;
  return QZ_FACE_ask_surf(face, &surf) == QZ_ERROR_no_errors && surf &&
         QZ_ENTITY_ask_class(surf, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_plane &&
         TWGetFaceNormalAtPoint(face, nullptr, n);
}

// A fold at the open end of the hem profile was named before the part's face beside it was
// joined: its inner face learns now that its two walls face each other (a half turn).
int MarkFoldedBackFolds(int body) {
  TAG_LIST faces;
  if (!query_topology(body, TWFaceClass, &faces)) return TW_E_FAIL;
  for (int face : faces.to_vector()) {
    int attribute = 0, props = 0;
    if (!face || !TWSMHasSMBendAttribute(face, &attribute) || TWSMFABAttrGetProps(&attribute, &props) != 0)
      continue;
    if (!(props & TWSMFABPropInner) || (props & TWSMFABPropOpposite)) continue;
    TAG_LIST edges;
    if (!query_topology(face, TWEdgeClass, &edges)) return TW_E_FAIL;
    std::vector<std::array<double, 3>> walls;
    for (int e : edges.to_vector()) {
      const int wall = e && TWVYIsLinearEdge(e) ? TWSMGetOtherFaceOfEdge(e, face) : 0;
      double n[3];
      if (wall && TWSMHasSMFaceAttribute(wall, nullptr) && PlanarNormal(wall, n)) walls.push_back({n[0], n[1], n[2]});
    }
    if (walls.size() != 2) continue;
    const double dot = walls[0][0] * walls[1][0] + walls[0][1] * walls[1][1] + walls[0][2] * walls[1][2];
    if (std::fabs(dot + 1) < tw::kParallelTolerance &&
        TWSMFABAttrSetProps(&attribute, props | TWSMFABPropOpposite, 1) != 0)
      return TW_E_FAIL;
  }
  return TW_OK;
}

// The flange was layered from its profile's side, which is the part's layer 1 only when the
// hemmed edge lies on a layer-1 face: the fold that continues a layer-2 face turns every new face
// over to the other layer (layer, id and other id swapped pair by pair).
int AlignFlangeLayers(int body, const TAG_LIST &before, int layerFace, int startEdge) {
  int partLayer = 0, foldLayer = 0;
  int fold = TWSMGetOtherFaceOfEdge(startEdge, layerFace);
  if (!fold) {
    // A fold of (nearly) no radius may have taken the edge's place: its new neighbour then.
    TAG_LIST around;
    if (!query_topology(layerFace, TWFaceClass, &around)) return TW_E_FAIL;
    for (int f : around.to_vector())
      if (f && before.find(f) < 0 && (TWSMHasSMFaceAttribute(f, nullptr) || TWSMHasSMBendAttribute(f, nullptr))) {
        fold = f;
        break;
      }
  }
  if (!fold) return TW_OK;  // nothing new continues the layer face
  if (TWSMGetSMLayer(layerFace, &partLayer) < 0 || TWSMGetSMLayer(fold, &foldLayer) < 0) return TW_E_FAIL;
  if (partLayer == foldLayer || before.find(fold) >= 0) return TW_OK;
  TAG_LIST faces;
  if (!query_topology(body, TWFaceClass, &faces)) return TW_E_FAIL;
  for (int face : faces.to_vector()) {
    int attribute = 0, layer = 0;
    if (!face || before.find(face) >= 0) continue;
    if (!TWSMHasSMFaceAttribute(face, &attribute) && !TWSMHasSMBendAttribute(face, &attribute)) continue;
    TWSMID id{}, other{};
    if (TWSMFABAttrGetLayer(&attribute, &layer) != 0 || TWSMFABAttrGetId(&attribute, &id) != 0 ||
        TWSMFABAttrGetOtherId(&attribute, &other) != 0)
      return TW_E_FAIL;
    if (layer != 1 && layer != 2) continue;
    if (TWSMFABAttrSetLayer(&attribute, 3 - layer, 1) != 0 || TWSMFABAttrSetId(&attribute, &other, 1) != 0 ||
        TWSMFABAttrSetOtherId(&attribute, &id, 1) != 0)
      return TW_E_FAIL;
  }
  return TW_OK;
}

int MapBuilderStatus(int status, int *messageId) {
  (void)TWSMMapContourFlangeError(status, messageId);  // unknown statuses keep the caller's number
  return status;
}

}  // namespace

double TWSMHemSetback(int setbackMode, int hemType, double thickness, double bendRadius, double offset) {
  double setback = setbackMode == 1 ? thickness + bendRadius : setbackMode == 2 ? bendRadius : 0.0;
  if (hemType == kTWSMHemLoop) {
    const double f = thickness + offset, r = bendRadius + f;
    setback += std::sqrt(r * r - f * f);
  }
  return setback;
}

int KrMCreateHemAPI(const TWSMHemParams &params) {
  TWSMHemParams p = params;
  // A hem type without a profile would reach the builders with nothing to build.
  if (!TWSMIsHemType(p.hemType) || !p.hemEdges || p.hemEdges->count() == 0 || !AllFinite(p))
    return TW_E_INVALIDARG;
  if (p.computeVersion < kHemMinimumVersion) p.computeVersion = kHemMinimumVersion;
  if (p.hemType == kTWSMHemFlat) p.bendRadius = TWSMClampToMinimumLength(0.0);
  const bool sync = TWSMIsSyncMode() != 0;
  int flangeType = kTWSMHemFlangeType;

  const int e0 = (*p.hemEdges)[0];
  QZ_tag_t ends[2] = {0, 0};
  if (!e0 || QZ_EDGE_ask_vertices(e0, ends) != QZ_ERROR_no_errors) return TW_E_FAIL;
  int startEdge = e0, endEdge = e0;
  int startVertex = ends[0], endVertex = ends[1];
  bool closed = !ends[0] && !ends[1];
  const bool chain = p.hemEdges->valid_count() > 1;
  bool cornerReliefs = false;
  if (chain) {
    // Walked away from each end of the first edge: the first vertex's side holds the chain start.
    TAG_LIST towardsStart = *p.hemEdges, towardsEnd = *p.hemEdges;
    startEdge = endEdge = 0;
    if (const int st = TWSMWalkConnectEdgeChain(&towardsStart, e0, ends[1], &startEdge, &startVertex); st != 0)
      return st;
    if (const int st = TWSMWalkConnectEdgeChain(&towardsEnd, e0, ends[0], &endEdge, &endVertex); st != 0) return st;
    closed = startEdge == e0 && endEdge == e0;
    cornerReliefs = closed || (!sync && TWSMGetLayerFaceOfEdge(startEdge) == TWSMGetLayerFaceOfEdge(endEdge));
  }

  double T = 0;
  if (const int st = ThicknessAtEdge(e0, &T); st != 0) return st;
  const double setback = TWSMHemSetback(p.setbackMode, p.hemType, T, p.bendRadius, p.offset);

  std::vector<CTWScratchBody> reliefBodies;
  if ((p.setbackMode == 1 || p.setbackMode == 2) && !closed) {
    for (int atStart : {1, 0}) {
      TAG_LIST made;
      const TWSMHemEndReliefRequest relief{.endEdge = atStart ? startEdge : endEdge,
                                           .endVertex = atStart ? &startVertex : &endVertex,
                                           .reliefType = p.reliefType,
                                           .reliefWidth = p.reliefWidth,
                                           .reliefDepth = p.reliefDepth,
                                           .setback = setback,
                                           .namingContext = p.namingContext,
                                           .startFlag = atStart,
                                           .featureType = kTWSMHemFeatureType,
                                           .computeVersion = p.computeVersion,
                                           .reliefBodies = &made};
      if (const int st = TWSMCutHemChainEndRelief(relief); st != 0) return st;
      for (int b : made.to_vector()) {
        if (sync) reliefBodies.emplace_back(b);
        else TWDeleteScratch(b);
      }
    }
  }
  if (p.setbackMode == 1 || p.setbackMode == 2) {
    TAG_LIST sides;
    if (chain && (sync || cornerReliefs)) {
      for (int e : p.hemEdges->to_vector())
        if (const int side = e ? SideFaceOf(e) : 0; side) sides.add(side);
    } else if (const int side = SideFaceOf(e0); side) {
      sides.add(side);
    }
    if (const int st = TWSMOffsetHemSideFaces(sides, setback, startEdge, endEdge, &startVertex, &endVertex,
                                              p.namingContext);
        st != 0)
      return st;
  }
  if (p.hemType == kTWSMHemRevSFold && 0.5 * T + p.offset >= p.bendRadius) {
    if (p.messageId) *p.messageId = kReverseFoldTooDeepMessage;
    return TW_E_FAIL;
  }
  if (sync) {
    flangeType = kTWSMHemSyncFlangeType;
    if (!TWVYIsLinearEdge(startEdge)) return TW_E_FAIL;
  }

  CTWScratchBody profile;
  const TWSMHemProfileRequest drawn{.startEdge = startEdge,
                                    .startVertex = startVertex,
                                    .hemType = p.hemType,
                                    .bendRadius = p.bendRadius,
                                    .firstLength = p.firstLength,
                                    .offset = p.offset,
                                    .secondLength = p.secondLength,
                                    .sweep = p.sweep,
                                    .thickness = T,
                                    .namingContext = p.namingContext,
                                    .profile = profile.Out()};
  if (const int st = TWSMCreateHemProfile(drawn); st != 0) return st;
  double direction[3];
  if (!profile.Get() || TWSMGetEdgeTangentAwayFromVertex(startEdge, startVertex, direction) != 0) return TW_E_FAIL;

  // Folds of half a turn or more cannot take the builder's end treatment: their end faces are
  // turned afterwards.
  int endCode = p.endExtensionCode == kNoEndTreatment ? kNoEndTreatment : kTreatBothEnds;
  bool trimEnds = false;
  if (!chain && endCode != kNoEndTreatment &&
      (p.hemType == kTWSMHemFlat || p.hemType == kTWSMHemOpen || p.hemType == kTWSMHemClosedLoop)) {
    endCode = kNoEndTreatment;
    trimEnds = true;
  }
  const int layerFace = TWSMGetLayerFaceOfEdge(e0);
  TAG_LIST before;
  if (!query_topology(*p.body, TWFaceClass, &before)) return TW_E_FAIL;
  if (chain) {
    const CTWPendingFlangeScope pending;
    const double chainEndValue = p.endExtensionCode == kNoEndTreatment ? p.endValue : -p.endValue;
    const TWSMChainedContourFlangeParams flanges{.body = p.body,
                                                 .profile = profile.Release(),
                                                 .connectEdge = startEdge,
                                                 .chainEdges = p.hemEdges,
                                                 .thickness = T,
                                                 .bendRadius = p.bendRadius,
                                                 .extentParameter = kHemExtentParameter,
                                                 .direction = direction,
                                                 .extentLength = 0.0,
                                                 .extentType = kWholeEdge,
                                                 .bodyOption = p.bodyOption,
                                                 .neutralFactor = p.neutralFactor,
                                                 .reliefType = p.reliefType,
                                                 .reliefWidth = p.reliefWidth,
                                                 .reliefDepth = p.reliefDepth,
                                                 .flangeType = flangeType,
                                                 .endExtensionCode = endCode,
                                                 .startEndCode = kSquareEnd,
                                                 .endEndCode = kSquareEnd,
                                                 .startEndValue = chainEndValue,
                                                 .endEndValue = chainEndValue,
                                                 .endFlag = kHemEndFlag,
                                                 .dataModelCode = kHemDataModel,
                                                 .cornerSize = 0.0,
                                                 .jointRadius = 0.0,
                                                 .recomputeContext = p.recomputeContext,
                                                 .secondRecomputeContext = p.secondRecomputeContext,
                                                 .computeVersion = p.computeVersion,
                                                 .reliefOption = 0,
                                                 .keepJointBends = 1,
                                                 .featureType = kTWSMHemFeatureType,
                                                 .namingContext = p.namingContext};
    PartOutcome outcome;
    if (const int st = TWSMChainedContourFlange(&outcome, flanges).GetStatus(); st != 0)
      return MapBuilderStatus(st, p.messageId);
    // Every bend the naming has not marked must have its partner on the other layer.
    TAG_LIST faces;
    if (!query_topology(*p.body, TWFaceClass, &faces)) return TW_E_FAIL;
    for (int f : faces.to_vector()) {
      if (!f || !TWSMHasSMBendAttribute(f, nullptr) || KrMHasMoniker(f)) continue;
      int twin = 0;
      if (const int st = TWSMFindCorrespondingFaceOnOtherLayer(f, &twin); st != 0) return st;
    }
  } else {
    const CTWPendingFlangeScope pending;
    CTWScratchBody baseSheet;
    const TWSMContourFlangeOnEdgeParams flange{.partBody = p.body,
                                               .profile = profile.Release(),
                                               .connectEdge = startEdge,
                                               .thickness = T,
                                               .bendRadius = p.bendRadius,
                                               .extentParameter = kHemExtentParameter,
                                               .extentSide = kHemExtentSide,
                                               .direction = direction,
                                               .extentLength = 0.0,
                                               .extentType = kWholeEdge,
                                               .bodyOption = p.bodyOption,
                                               .neutralFactor = p.neutralFactor,
                                               .reliefType = p.reliefType,
                                               .reliefWidth = p.reliefWidth,
                                               .reliefDepth = p.reliefDepth,
                                               .flangeType = flangeType,
                                               .endExtensionCode = endCode,
                                               .startEndCode = kSquareEnd,
                                               .endEndCode = kSquareEnd,
                                               .startEndValue = p.endValue,
                                               .endEndValue = p.endValue,
                                               .endFlag = kHemEndFlag,
                                               .dataModelCode = kHemDataModel,
                                               .cornerSize = 0.0,
                                               .chained = 0,
                                               .arc = 0,
                                               .firstFlange = 1,
                                               .startJoint = 0,
                                               .farJoint = 0,
                                               .baseFaceSheet = baseSheet.Out(),
                                               .recomputeContext = p.recomputeContext,
                                               .secondRecomputeContext = p.secondRecomputeContext,
                                               .featureType = kTWSMHemFeatureType,
                                               .computeVersion = p.computeVersion,
                                               .reliefOption = 0,
                                               .reserved = nullptr,
                                               .chain = nullptr,
                                               .namingContext = p.namingContext};
    PartOutcome outcome;
    if (const int st = TWSMBuildContourFlangeOnEdge(&outcome, flange).GetStatus(); st != 0)
      return MapBuilderStatus(st, p.messageId);
  }
  if (const int st = AlignFlangeLayers(*p.body, before, layerFace, startEdge); st != 0) return st;
  if (const int st = MarkFoldedBackFolds(*p.body); st != 0) return st;
  if (trimEnds) {
    const int st = sync ? TWSMTrimHemEndsSync(*p.body, layerFace, startEdge, p.endValue)
                        : TWSMTrimHemEnds(*p.body, layerFace, startEdge, p.endValue);
    if (st != 0) return st;
  }
  const int booleanVersion = TWGetBooleanVersionForFeature(&kTWSMHemFeatureType, &p.computeVersion, 0);
  for (CTWScratchBody &relief : reliefBodies)
    if (TW_BODY_boolean(relief.InPlace(), p.body, QZ_boolean_subtract_c, nullptr, booleanVersion, nullptr) != 0)
      return TW_E_FAIL;
  return TW_OK;
}


namespace {

constexpr int kNoEdgesMessage = 4723;
constexpr int kHemFailedMessage = 56;
constexpr int kHemRefusedMessage = 1130;
constexpr int kRowColumnKind = 1;

bool IsLiveEdge(int edge) {
  QZ_class_t klass = 0;
  return edge && QZ_ENTITY_ask_class(edge, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_edge;
}

}  // namespace

int TWSMSyncCreateHemAPI(const TWSMHemParams &params, TWSMSyncData *syncData) {
  TWSMHemParams p = params;
  if (!p.body || !p.hemEdges) return TW_E_INVALIDARG;
  std::vector<int> given;
  for (int e : p.hemEdges->to_vector())
    if (IsLiveEdge(e)) given.push_back(e);
  if (given.empty()) {
    if (p.messageId) *p.messageId = kNoEdgesMessage;
    return TW_E_FAIL;
  }
  TWSMEdgeSet edges;
  for (int e : given)
    if (!KrMMNKRIsEdgeWithheld(e)) edges.insert(e);

  TAG_LIST before;
  if (!query_topology(*p.body, TWFaceClass, &before)) return TW_E_FAIL;
  std::vector<int> layerFaces;
  for (int e : edges)
    if (const int f = TWSMGetLayerFaceOfEdge(e); f && std::find(layerFaces.begin(), layerFaces.end(), f) == layerFaces.end())
      layerFaces.push_back(f);
  int layerNumber = 1;
  if (!layerFaces.empty()) {
    int layer = 0;
    if (const int st = TWSMGetSMLayer(layerFaces.front(), &layer); st < 0) return st;
    layerNumber = layer == 1 ? 1 : 2;
  }
  std::vector<TWSMID> layerIds(layerFaces.size());
  for (std::size_t i = 0; i < layerFaces.size(); ++i)
    if (const int st = TWSMGetSMID(layerFaces[i], &layerIds[i]); st < 0) return st;

  TWSMEdgeGroups groups;
  if (const int st = TWSMGroupConnectedEdges(&edges, &groups); st != TW_OK) return st;

  TAG_LIST oldFaces, allNew;
  for (const auto &[key, group] : groups) {
    TAG_LIST groupEdges;
    for (int e : group) {
      QZ_logical_t alive = 0;
      if (QZ_ENTITY_is(e, &alive) != QZ_ERROR_no_errors || !alive) return TW_E_FAIL;
      groupEdges.add(e);
    }
    p.hemEdges = &groupEdges;
    const int messageBefore = p.messageId ? *p.messageId : 0;
    int status = TW_OK;
    {
      const CTWSyncModeScope sync;
      status = KrMCreateHemAPI(p);
    }
    if (status == TWSM_HEM_REFUSED) {
      if (p.messageId) *p.messageId = kHemRefusedMessage;
      return status;
    }
    const bool messageSet = p.messageId && *p.messageId != messageBefore;
    if (status < 0 || messageSet) {
      if (p.messageId && !messageSet) *p.messageId = kHemFailedMessage;
      return TW_E_FAIL;
    }
    oldFaces = TAG_LIST();
    for (const TWSMID &id : layerIds) {
      TAG_LIST found;
      (void)TWSMConvertIDtoFace(*p.body, id, &found);  // an id that names no face adds none
      oldFaces.add(found);
    }
    TAG_LIST after, added;
    if (!query_topology(*p.body, TWFaceClass, &after)) return TW_E_FAIL;
    for (int f : after.to_vector())
      if (f && before.find(f) < 0 && oldFaces.find(f) < 0 && allNew.find(f) < 0 &&
          TWSMHasSMLayerFaceAttribute(f, nullptr))
        added.add(f);
    if (TWSMContourFlangeRowColumnAttribtue(&oldFaces, &added, kRowColumnKind) < 0) {
      std::printf("TWSMContourFlangeRowColumnAttribtue.\n");
      return TW_E_FAIL;
    }
    if (group.size() > 1)
      if (const int st = TWSMRemoveRedundantHemBends(&added); st < 0) return st;
    allNew.add(added);
  }
  if (!syncData) return TW_OK;
  if (TWSMGenerateGRLDataModel(oldFaces, allNew, p.reliefType, kTWSMHemFlangeType, p.reliefWidth, p.reliefDepth,
                               kTWSMSyncFeatureHem, layerNumber, syncData) != 0) {
    std::printf("TWSMGenerateGRLDataModel.\n");
    return TW_E_FAIL;
  }
  return TW_OK;
}
