#include "contourflange/hem_flange.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/part_outcome.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "contourflange/base_contour_flange.h"
#include "contourflange/cf_row_column.h"
#include "contourflange/chain_walk.h"
#include "contourflange/chained_contour_flange.h"
#include "contourflange/edge_contour_flange.h"
#include "contourflange/flange_unite.h"
#include "contourflange/hem_data_model.h"
#include "contourflange/hem_ends.h"
#include "contourflange/hem_profile.h"
#include "contourflange/hem_services.h"
#include "contourflange/profile_checks.h"
#include "contourflange/side_face_merge.h"
#include "diagnostics/services.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "moniker/withheld_edges.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/feature_codes.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/sm_distances.h"
#include "sheetmetal/sync_mode.h"

namespace {

constexpr unsigned kHemMinimumVersion = 8;
constexpr int kHemExtentParameter = 29;
constexpr int kHemExtentSide = 2;
constexpr int kWholeEdge = 14;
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
    // A wall along a hemmed edge that was split meets the fold in several collinear edges: each
    // wall counts once.
    std::vector<int> wallFaces;
    std::vector<TWVector3> walls;
    for (int e : edges.to_vector()) {
      const int wall = e && TWVYIsLinearEdge(e) ? TWSMGetOtherFaceOfEdge(e, face) : 0;
      if (!wall || std::find(wallFaces.begin(), wallFaces.end(), wall) != wallFaces.end()) continue;
      TWVector3 n{};
      if (TWSMHasSMFaceAttribute(wall, nullptr) && TWGetFaceUnitNormal(wall, &n)) {
        wallFaces.push_back(wall);
        walls.push_back(n);
      }
    }
    if (walls.size() != 2) continue;
    if (std::fabs(TWDot(walls[0], walls[1]) + 1) < tw::kParallelTolerance &&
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
  (void)TWSMMapContourFlangeStatus(status, messageId);  // unknown statuses keep the caller's number
  return status;
}

}  // namespace

double TWSMHemCurlSweepLimit(double R, double T) {
  // The end's clearance from that face grows by sqrt((R + T)^2 - R^2) per radian short of the touch;
  // closer than the booleans' tolerance the unbend's union has the two touching.
  const double outer = R + T;
  return 2 * tw::kPi - std::acos(R / outer) - tw::kOperationTolerance / std::sqrt(outer * outer - R * R);
}

double TWSMHemClosedLoopSweepLimit(double T) { return 1.5 * tw::kPi - tw::kOperationTolerance / T; }

double TWSMHemSetback(int setbackMode, int hemType, double thickness, double bendRadius, double offset) {
  double setback = setbackMode == 1 ? thickness + bendRadius : setbackMode == 2 ? bendRadius : 0.0;
  if (hemType == TWSMHemTypeLoop) {
    const double f = thickness + offset, r = bendRadius + f;
    setback += std::sqrt(r * r - f * f);
  }
  return setback;
}

namespace {

// The chain the hem runs along: its start and end edges and vertices.
struct HemChain {
  int firstEdge = 0;  // E0, the first edge the caller listed
  int startEdge = 0, endEdge = 0;
  int startVertex = 0, endVertex = 0;
  bool closed = false;
  bool several = false;  // more than one edge
  bool cornerReliefs = false;
};

// The caller's values as the hem uses them: version 8 at least, the flat hem's fold of (nearly)
// no radius. A hem type without a profile would reach the builders with nothing to build, so it
// is refused before any change, like a value that is not finite.
int NormaliseHemParams(const TWSMHemParams &given, TWSMHemParams *p) {
  *p = given;
  if (!TWSMIsHemType(p->hemType) || !p->hemEdges || p->hemEdges->count() == 0 || !AllFinite(*p))
    return TW_E_INVALIDARG;
  // A loop's reverse arc has the offset for its inner radius: smaller than the smallest size it
  // is a sharp fold, which no flat lays out.
  if (p->hemType == TWSMHemTypeLoop && p->offset < tw::kSmallestSize) return TW_E_INVALIDARG;
  // A curl or a loop turning by less than directions are told apart by leaves faces the unbend
  // reads as one sheet: no fold.
  if ((p->hemType == TWSMHemTypeCurl || p->hemType == TWSMHemTypeLoop) && p->sweep < tw::kMeasuredDirectionTolerance)
    return TW_E_INVALIDARG;
  // The S-folds' first length is the flat between their two folds: no longer than the smallest
  // size, the folds run into one the unbend cannot part.
  if ((p->hemType == TWSMHemTypeSFold || p->hemType == TWSMHemTypeReverseSFold) && p->firstLength <= tw::kSmallestSize)
    return TW_E_INVALIDARG;
  if (p->computeVersion < kHemMinimumVersion) p->computeVersion = kHemMinimumVersion;
  if (p->hemType == TWSMHemTypeFlat) p->bendRadius = TWSMClampToMinimumLength(0.0);
  return TW_OK;
}

// The chain: one edge runs from its first vertex to its second; several are walked away from
// each end of the first edge, the first vertex's side holding the chain start.
int FindHemChain(const TWSMHemParams &p, bool sync, HemChain *c) {
  c->firstEdge = (*p.hemEdges)[0];
  QZ_tag_t ends[2] = {0, 0};
  if (!c->firstEdge || QZ_EDGE_ask_vertices(c->firstEdge, ends) != QZ_ERROR_no_errors) return TW_E_FAIL;
  c->startEdge = c->endEdge = c->firstEdge;
  c->startVertex = ends[0];
  c->endVertex = ends[1];
  c->closed = !ends[0] && !ends[1];
  c->several = p.hemEdges->valid_count() > 1;
  if (!c->several) return TW_OK;
  TAG_LIST towardsStart = *p.hemEdges, towardsEnd = *p.hemEdges;
  c->startEdge = c->endEdge = 0;
  if (const int st = TWSMWalkConnectEdgeChain(&towardsStart, c->firstEdge, ends[1], &c->startEdge, &c->startVertex);
      st != 0)
    return st;
  if (const int st = TWSMWalkConnectEdgeChain(&towardsEnd, c->firstEdge, ends[0], &c->endEdge, &c->endVertex); st != 0)
    return st;
  c->closed = c->startEdge == c->firstEdge && c->endEdge == c->firstEdge;
  c->cornerReliefs =
      c->closed || (!sync && TWSMGetLayerFaceOfEdge(c->startEdge) == TWSMGetLayerFaceOfEdge(c->endEdge));
  return TW_OK;
}

bool SetsBack(const TWSMHemParams &p) { return p.setbackMode == 1 || p.setbackMode == 2; }

// Reliefs at both open ends of a chain whose side faces move back. In history-free mode the relief bodies are
// kept for the caller to subtract once the flange stands.
int CutChainEndReliefs(const TWSMHemParams &p, HemChain *c, double setback, bool sync,
                       std::vector<CTWScratchBody> *kept) {
  if (!SetsBack(p) || c->closed) return TW_OK;
  for (int atStart : {1, 0}) {
    TAG_LIST made;
    const TWSMHemEndReliefRequest relief{.endEdge = atStart ? c->startEdge : c->endEdge,
                                         .endVertex = atStart ? &c->startVertex : &c->endVertex,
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
      if (sync) kept->emplace_back(b);
      else TWDeleteScratch(b);
    }
  }
  return TW_OK;
}

// The side faces of the hemmed edges move back by the setback; outside history-free
// mode and without corner reliefs only that of the first edge.
int SetBackSideFaces(const TWSMHemParams &p, HemChain *c, double setback, bool sync) {
  if (!SetsBack(p)) return TW_OK;
  TAG_LIST sides;
  if (c->several && (sync || c->cornerReliefs)) {
    for (int e : p.hemEdges->to_vector())
      if (const int side = e ? SideFaceOf(e) : 0; side) sides.add(side);
  } else if (const int side = SideFaceOf(c->firstEdge); side) {
    sides.add(side);
  }
  return TWSMOffsetHemSideFaces(sides, setback, c->startEdge, c->endEdge, &c->startVertex, &c->endVertex,
                                p.namingContext);
}

// The profile at the chain start and the flange direction along the start edge.
int DrawHemProfile(const TWSMHemParams &p, const HemChain &c, double thickness, CTWScratchBody *profile,
                   double direction[3]) {
  const TWSMHemProfileRequest drawn{.startEdge = c.startEdge,
                                    .startVertex = c.startVertex,
                                    .hemType = p.hemType,
                                    .bendRadius = p.bendRadius,
                                    .firstLength = p.firstLength,
                                    .offset = p.offset,
                                    .secondLength = p.secondLength,
                                    .sweep = p.sweep,
                                    .thickness = thickness,
                                    .namingContext = p.namingContext,
                                    .profile = profile->Out()};
  if (const int st = TWSMCreateHemProfile(drawn); st != 0) return st;
  if (!profile->Get() || TWSMGetEdgeTangentAwayFromVertex(c.startEdge, c.startVertex, direction) != 0)
    return TW_E_FAIL;
  return TW_OK;
}

// What the flange builders are given besides the caller's values.
struct HemBuild {
  double thickness;
  const double *direction;
  int flangeType;
  int endCode;
};

// A chain built by the chained contour flange with the hem's fixed values; every bend
// the naming has not marked must then have its partner on the other layer.
int BuildHemAlongChain(const TWSMHemParams &p, const HemChain &c, CTWScratchBody *profile, const HemBuild &b) {
  const CTWPendingFlangeScope pending;
  const double chainEndValue = p.endExtensionCode == TWSMEndExtensionNone ? p.endValue : -p.endValue;
  const TWSMChainedContourFlangeParams flanges{.body = p.body,
                                               .profile = profile->Release(),
                                               .connectEdge = c.startEdge,
                                               .chainEdges = p.hemEdges,
                                               .thickness = b.thickness,
                                               .bendRadius = p.bendRadius,
                                               .extentParameter = kHemExtentParameter,
                                               .direction = b.direction,
                                               .extentLength = 0.0,
                                               .extentType = kWholeEdge,
                                               .bodyOption = p.bodyOption,
                                               .neutralFactor = p.neutralFactor,
                                               .reliefType = p.reliefType,
                                               .reliefWidth = p.reliefWidth,
                                               .reliefDepth = p.reliefDepth,
                                               .flangeType = b.flangeType,
                                               .endExtensionCode = b.endCode,
                                               .startEndCode = TWSMEndSquareToSide,
                                               .endEndCode = TWSMEndSquareToSide,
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
  TAG_LIST faces;
  if (!query_topology(*p.body, TWFaceClass, &faces)) return TW_E_FAIL;
  for (int f : faces.to_vector()) {
    if (!f || !TWSMHasSMBendAttribute(f, nullptr) || KrMHasMoniker(f)) continue;
    int twin = 0;
    if (const int st = TWSMFindCorrespondingFaceOnOtherLayer(f, &twin); st != 0) return st;
  }
  return TW_OK;
}

// One edge, built by the per-edge contour flange builder.
int BuildHemOnEdge(const TWSMHemParams &p, const HemChain &c, CTWScratchBody *profile, const HemBuild &b) {
  const CTWPendingFlangeScope pending;
  CTWScratchBody baseSheet;
  const TWSMContourFlangeOnEdgeParams flange{.partBody = p.body,
                                             .profile = profile->Release(),
                                             .connectEdge = c.startEdge,
                                             .thickness = b.thickness,
                                             .bendRadius = p.bendRadius,
                                             .extentParameter = kHemExtentParameter,
                                             .extentSide = kHemExtentSide,
                                             .direction = b.direction,
                                             .extentLength = 0.0,
                                             .extentType = kWholeEdge,
                                             .bodyOption = p.bodyOption,
                                             .neutralFactor = p.neutralFactor,
                                             .reliefType = p.reliefType,
                                             .reliefWidth = p.reliefWidth,
                                             .reliefDepth = p.reliefDepth,
                                             .flangeType = b.flangeType,
                                             .endExtensionCode = b.endCode,
                                             .startEndCode = TWSMEndSquareToSide,
                                             .endEndCode = TWSMEndSquareToSide,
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
  return TW_OK;
}

// The built flange's faces put on the layers of the faces they continue and its folded-back
// folds marked; then the end faces turned where the builder was given no end treatment, and the
// kept relief bodies subtracted.
int FinishHem(const TWSMHemParams &p, const HemChain &c, const TAG_LIST &before, int layerFace, bool trimEnds,
              bool sync, std::vector<CTWScratchBody> *reliefBodies) {
  if (const int st = AlignFlangeLayers(*p.body, before, layerFace, c.startEdge); st != 0) return st;
  if (const int st = MarkFoldedBackFolds(*p.body); st != 0) return st;
  if (trimEnds) {
    const int st = sync ? TWSMTrimHemEndsSync(*p.body, layerFace, c.startEdge, p.endValue)
                        : TWSMTrimHemEnds(*p.body, layerFace, c.startEdge, p.endValue);
    if (st != 0) return st;
  }
  const int booleanVersion = TWGetBooleanVersionForFeature(&kTWSMHemFeatureType, &p.computeVersion, 0);
  for (CTWScratchBody &relief : *reliefBodies)
    if (TW_BODY_boolean(relief.InPlace(), p.body, QZ_boolean_subtract_c, nullptr, booleanVersion, nullptr) != 0)
      return TW_E_FAIL;
  // The hem's end faces continue the part's side faces in their planes: one face each, as the
  // flat and the part folded back from it have them.
  return TWSMMergeCoplanarSideFaces(*p.body, before);
}

}  // namespace

int KrMCreateHemAPI(const TWSMHemParams &params) {
  TWSMHemParams p{};
  if (const int st = NormaliseHemParams(params, &p); st != 0) return st;
  const bool sync = TWSMIsSyncMode() != 0;
  HemChain chain;
  if (const int st = FindHemChain(p, sync, &chain); st != 0) return st;
  double T = 0;
  if (const int st = ThicknessAtEdge(chain.firstEdge, &T); st != 0) return st;
  const double setback = TWSMHemSetback(p.setbackMode, p.hemType, T, p.bendRadius, p.offset);
  // A curl swept so far that its outer face comes down onto the part would be united into it: a
  // ring no flat exists for.
  if (p.hemType == TWSMHemTypeCurl && p.sweep >= TWSMHemCurlSweepLimit(TWSMClampToMinimumLength(p.bendRadius), T))
    return TW_E_INVALIDARG;
  // A closed loop whose return is no longer than its radius lands under its own arc.
  if (p.hemType == TWSMHemTypeClosedLoop &&
      TWSMHemClosedLoopSweep(TWSMClampToMinimumLength(p.bendRadius), p.firstLength) >= TWSMHemClosedLoopSweepLimit(T))
    return TW_E_INVALIDARG;

  std::vector<CTWScratchBody> reliefBodies;
  if (const int st = CutChainEndReliefs(p, &chain, setback, sync, &reliefBodies); st != 0) return st;
  if (const int st = SetBackSideFaces(p, &chain, setback, sync); st != 0) return st;
  // The reverse fold's neutral radius e + T/2 must stay short of R by more than the smallest size:
  // nearer, it lies against the first fold and the rebend cannot part them.
  if (p.hemType == TWSMHemTypeReverseSFold && p.bendRadius - 0.5 * T - p.offset < tw::kSmallestSize) {
    if (p.messageId) *p.messageId = kReverseFoldTooDeepMessage;
    return TW_E_FAIL;
  }
  if (sync && !TWVYIsLinearEdge(chain.startEdge)) return TW_E_FAIL;

  CTWScratchBody profile;
  double direction[3];
  if (const int st = DrawHemProfile(p, chain, T, &profile, direction); st != 0) return st;
  // Folds of half a turn or more cannot take the builder's end treatment: their end faces are
  // turned afterwards.
  HemBuild build{.thickness = T,
                 .direction = direction,
                 .flangeType = sync ? kTWSMHemSyncFlangeType : kTWSMHemFlangeType,
                 .endCode = p.endExtensionCode == TWSMEndExtensionNone ? TWSMEndExtensionNone : TWSMEndExtensionBoth};
  const bool trimEnds =
      !chain.several && build.endCode != TWSMEndExtensionNone &&
      (p.hemType == TWSMHemTypeFlat || p.hemType == TWSMHemTypeOpen || p.hemType == TWSMHemTypeClosedLoop);
  if (trimEnds) build.endCode = TWSMEndExtensionNone;
  const int layerFace = TWSMGetLayerFaceOfEdge(chain.firstEdge);
  TAG_LIST before;
  if (!query_topology(*p.body, TWFaceClass, &before)) return TW_E_FAIL;
  const int built =
      chain.several ? BuildHemAlongChain(p, chain, &profile, build) : BuildHemOnEdge(p, chain, &profile, build);
  if (built != 0) return built;
  return FinishHem(p, chain, before, layerFace, trimEnds, sync, &reliefBodies);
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

int TWSMHemGroupOutcome(int status, int messageBefore, int *messageId) {
  if (status == TWSM_HEM_REFUSED) {
    if (messageId) *messageId = kHemRefusedMessage;
    return status;
  }
  const bool messageSet = messageId && *messageId != messageBefore;
  if (status >= 0 && !messageSet) return TW_OK;
  if (messageId && !messageSet) *messageId = kHemFailedMessage;
  return TW_E_FAIL;
}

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
    if (const int st = TWSMHemGroupOutcome(status, messageBefore, p.messageId); st != 0) return st;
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
      TWPrintMessage("TWSMContourFlangeRowColumnAttribtue.\n");
      return TW_E_FAIL;
    }
    if (group.size() > 1)
      if (const int st = TWSMRemoveRedundantHemBends(&added); st < 0) return st;
    allNew.add(added);
  }
  if (!syncData) return TW_OK;
  if (TWSMGenerateGRLDataModel(oldFaces, allNew, p.reliefType, kTWSMHemFlangeType, p.reliefWidth, p.reliefDepth,
                               kTWSMSyncFeatureHem, layerNumber, syncData) != 0) {
    TWPrintMessage("TWSMGenerateGRLDataModel.\n");
    return TW_E_FAIL;
  }
  return TW_OK;
}
