// The blends of the converted part's sharp bends and the order of the bend making.
#include <qz/qz.h>
#include <qz/qz_blend.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "diagnostics/services.h"
#include "flatpattern/recognition_layers.h"
#include "formed/converted_bends.h"
#include "formed/pending.h"
#include "formed/sheet_conversion.h"
#include "kernelaccess/kernel_wrappers_blend.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "sheetmetal/corner_face_queries.h"
#include "sheetmetal/face_delete_heal.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/sm_face_bend.h"

namespace {

constexpr const char *kSource = "formed/converted_bend_blends.cpp";
// A bend sharper than a quarter turn by more than this takes its radius a hair smaller, so that
// the two blends of the bend stay apart from its flanges' far edges.
constexpr double kSharpBendMargin = tw::kPointTolerance;
constexpr double kSharpBendTrim = 2e-8;
// Compute versions after this one trim the radius of sharp bends.
constexpr unsigned kLastUntrimmedVersion = 2;
// Deleting with healing may answer "nothing to heal".
constexpr int kHealNothing = 525;

bool SameId(const TWSMID &a, const TWSMID &b) { return a.word0 == b.word0 && a.word1 == b.word1; }

QZ_BODY_fix_blends_o_t ConvertFixOptions() {
  QZ_BODY_fix_blends_o_t o{};
  o.o_t_version = 22;
  o.tokens_1[0] = 21040;
  o.tokens_1[1] = 21050;
  o.tokens_1[2] = 21060;
  o.token_2 = 21771;
  o.angular_tolerance = tw::kPi / 36.0;
  o.tolerance = tw::kPointTolerance;
  o.tokens_3[0] = 22380;
  o.tokens_3[1] = 22711;
  o.tokens_3[2] = QZ_fix_blends_attached_c;
  return o;
}

struct EdgeState {
  int edge = 0;
  bool done = false;
};

// Fixes the blend recorded on the edge into a face named after the edge. The kernel fixes every
// recorded blend of a body at once, so the pass records and fixes one edge at a time.
int FixConvertedBlend(int owner, int featureId, int body, int edge, int *face) {
  int bag = 0;
  if (KrMCreateEdgeBlendedFaceAttributeBag(owner, 0, edge, featureId, &bag, body) != 0) {
    TWPrintMessage("Error: KrMCreateEdgeBlendedFaceAttributeBag failed in %s: %d\n", kSource, __LINE__);
    return TW_E_FAIL;
  }
  TWFixedBlends made;
  const int code = TWFixBlends(TWWideString(), body, ConvertFixOptions(), &made);
  const std::vector<int> &blends = made.faces;
  int status = TW_OK;
  if (code != 0) {
    TWPrintMessage("Error: QZ_BODY_fix_blends failed in %s: %d\n", kSource, __LINE__);
    status = TW_E_FAIL;
  } else if (made.fault != QZ_blend_fault_no_fault_c || blends.empty()) {
    status = TW_E_FAIL;
  } else {
    int result = blends[0];
    TAG_LIST others;
    if (blends.size() > 1) {
      result = 0;
      for (int blend : blends) {
        if (!result && TWSMFaceIsCylinder(blend))
          result = blend;
        else
          others.add(blend);
      }
    }
    if (!result) {
      status = TW_E_FAIL;
    } else {
      if (others.count() > 0) {
        const int healed = TWSMDeleteFacesAndHeal(body, others);
        if (healed != 0 && healed != kHealNothing) status = TW_E_FAIL;
      }
      if (status == TW_OK && KrMSetBlendFaceNameFromBag(result, featureId, bag) != 0) status = TW_E_FAIL;
      if (status == TW_OK) *face = result;
    }
  }
  (void)KrMMNKRReleaseBag(&bag);  // the name went onto the face, or there is no face
  return status;
}

}  // namespace

int KrMBlendConvertedBends(const KrMConvertBendArgs &args, int *propsRead) {
  if (propsRead) *propsRead = 1;
  bool ok = true;
  std::vector<EdgeState> edges;
  for (int e : TWAskKernelList(QZ_BODY_ask_edges, args.body, &ok))
    if (TWSMHasSMBendAttribute(e, nullptr)) edges.push_back({e, false});
  if (!ok) return TW_E_FAIL;
  if (edges.empty()) return TW_OK;
  while (true) {
    TAG_LIST outer, inner;
    TWSMID group{};
    bool haveGroup = false;
    for (EdgeState &s : edges) {
      if (s.done) continue;
      int props = 0;
      if (TWSMGetSMProps(s.edge, &props) < 0) {
        if (propsRead) *propsRead = 0;
        continue;
      }
      if (!(props & TWSMFABPropOuter)) continue;
      TWSMID id{};
      if (TWSMGetSMID(s.edge, &id) < 0) return TW_E_FAIL;
      if (haveGroup && !SameId(id, group)) continue;
      group = id;
      haveGroup = true;
      outer.add(s.edge);
      s.done = true;
    }
    for (EdgeState &s : edges) {
      if (s.done || !haveGroup) continue;
      int props = 0;
      if (TWSMGetSMProps(s.edge, &props) < 0 || !(props & TWSMFABPropInner)) continue;
      TWSMID other{};
      if (TWSMGetOtherLayerSMID(s.edge, &other) < 0) return TW_E_FAIL;
      if (!SameId(other, group)) continue;
      inner.add(s.edge);
      s.done = true;
    }
    if (outer.count() == 0 && inner.count() == 0) return TW_OK;
    if (outer.count() == 0 || inner.count() == 0) continue;
    if (KrMCutConvertedEdgeEndReliefs(args, &outer, inner) < 0) continue;
    if (outer.count() != inner.count()) return TW_E_FAIL;

    // Each edge takes its radius; a bend sharper than a quarter turn a hair less.
    struct Blend {
      int edge;
      double radius;
      bool isInner;
    };
    std::vector<Blend> blends;
    for (int pass = 0; pass < 2; ++pass) {
      const TAG_LIST &list = pass == 0 ? inner : outer;
      for (int i = 0; i < list.count(); ++i) {
        double r = args.radius, dihedral = 0;
        if (args.computeVersion > kLastUntrimmedVersion && TWSMGetDihedralAngleAtEdge(list[i], &dihedral) &&
            dihedral < tw::kPi / 2 - kSharpBendMargin)
          r -= kSharpBendTrim;
        blends.push_back({list[i], pass == 0 ? r : args.thickness + r, pass == 0});
      }
    }
    TAG_LIST innerFaces, outerFaces;
    for (const Blend &b : blends) {
      QZ_blend_o_t options{};
      options.o_t_version = 1;
      int n = 0;
      TWKernelArray<QZ_tag_t> blended;
      const QZ_tag_t edge = b.edge;
      if (TW_QZ_EDGE_set_blend_constant(1, &edge, b.radius, &options, &n, blended.out()) || n != 1) {
        TWPrintMessage("Failed in QZ_EDGE_set_blend_constant.\n");
        return TW_E_FAIL;
      }
      int face = 0;
      if (FixConvertedBlend(args.owner, args.featureId, args.body, b.edge, &face) != TW_OK) {
        // The edge keeps its blend record but no face; the others go on.
        (void)QZ_EDGE_remove_blend(b.edge);
        continue;
      }
      (b.isInner ? innerFaces : outerFaces).add(face);
    }
    if (innerFaces.count() == 0) continue;
    TAG_LIST near;
    if (!query_topology(innerFaces[0], TWFaceClass, &near)) return TW_E_FAIL;
    int layer = 0;
    for (int i = 0; i < near.count(); ++i)
      if ((TWSMHasSMFaceAttribute(near[i], nullptr) || TWSMHasSMBendAttribute(near[i], nullptr)) &&
          TWSMGetSMLayer(near[i], &layer) >= 0)
        break;
    const bool innerFirst = layer == 1;
    if (!TWSMPlaceSMBendAttrsOnBothLayers(innerFirst ? &innerFaces : &outerFaces,
                                          innerFirst ? &outerFaces : &innerFaces, args.thickness,
                                          args.neutralFactor))
      return TW_E_FAIL;
  }
}

int KrMBuildConvertedBends(const KrMConvertParams *params) {
  if (!params || !params->body || !params->thickness) return TW_E_INVALIDARG;
  KrMConvertBendArgs args;
  args.owner = params->owner;
  args.featureId = params->featureId;
  args.body = *params->body;
  args.reliefType = params->reliefType;
  args.reliefWidth = params->reliefWidth;
  args.reliefDepth = params->reliefDepth;
  args.thickness = *params->thickness;
  args.radius = params->bendRadius;
  args.neutralFactor = params->neutralFactor;
  args.featureType = kKrMConvertFeatureType;
  args.computeVersion = params->computeVersion;
  args.warningCode = params->warningCode;

  if (const int s = KrMCutConvertedSharpEdgeReliefs(args); s < 0) return s;
  // Refused before any blend: the kernel would fail on the first of the two rounds, or worse,
  // the other bends would be made and these walls left sharp.
  int clashes = 0;
  if (const int s = KrMFindClashingConvertedRounds(args.body, args.radius, &clashes); s < 0) return s;
  if (clashes > 0) {
    TWPrintMessage("KrMConvertPartToSheetMetal: the rounds of two bends would overlap at a corner.\n");
    return TW_E_FAIL;
  }
  int propsRead = 1;
  if (const int s = KrMBlendConvertedBends(args, &propsRead); s < 0) return s;
  if (!propsRead)
    if (const int s = KrMBlendConvertedBends(args, &propsRead); s < 0) return s;
  (void)KrMCutConvertedCylinderReliefs(args);  // a bend without its relief still unbends
  (void)KrMCloseConvertedCorners(args.owner, args.featureId, args.body, args.thickness);  // corners stay open
  if (const int s = KrMBuildConvertedPatchBlocks(args.owner, args.featureId, args.featureType, args.computeVersion,
                                                 args.body, args.thickness);
      s < 0)
    return s;
  if (args.computeVersion != 0) {
    const int s = TWSMBuildPatchBlocksAtBends(args.owner, args.featureId, args.featureType,
                                              static_cast<int>(args.computeVersion), args.body, args.thickness);
    if (s < 0) return s;
  }
  return TW_OK;
}
