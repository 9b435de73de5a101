/*
 * Turns the blends recorded on a body's edges into faces and names those faces after the edges
 * they replaced. Each edge's name is first saved in a bag, then the kernel options are chosen by
 * feature type and version, the kernel blends the whole body, and each returned face looks up the
 * bag of its edge. The order matters because the blend deletes the edges that carry the names. The
 * bags release themselves on every return.
 */
#include "surfacing/round_completion.h"

#include <map>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "kernelaccess/kernel_wrappers_blend.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/monikers.h"

namespace {

constexpr int kFixFailed = 1;

// The bags keep the edges' names across the blend, which deletes the edges.
class EdgeBags {
 public:
  ~EdgeBags() {
    for (auto &[edge, bag] : bags_) (void)KrMMNKRReleaseBag(&bag);  // a lost bag costs nothing
  }
  bool Make(int owner, TAG_LIST *edges, int namingId, int body) {
    for (int i = 0; edges && i < edges->count(); ++i) {
      const int e = (*edges)[i];
      int bag = 0;
      // Zero tags are skipped, and so are repeats: a second bag for the same edge would replace
      // the first in the map, and the first could no longer be released.
      if (!e || bags_.count(e)) continue;
      if (KrMCreateEdgeBlendedFaceAttributeBag(owner, 0, e, namingId, &bag, body) != 0) return false;
      bags_[e] = bag;
    }
    return true;
  }
  int Of(int edge) const {
    const auto it = bags_.find(edge);
    return it == bags_.end() ? 0 : it->second;
  }

 private:
  std::map<int, int> bags_;
};


// The kernel's version tokens, and for each feature type the version below which each applies
// (0: never); a type not listed, or a version at or above every bound, keeps kDefaultVersionToken.
constexpr int kDefaultVersionToken = 22192;
// Entry i belongs to bounds[i] of a rule, so both arrays must keep the same length and order.
constexpr int kVersionTokens[10] = {22190, 22193, 22194, 22195, 22198, 22199, 23810, 23811, 23812, 23813};
struct VersionRule {
  int type;
  unsigned bounds[10];
  unsigned olderWalls;    // below it the older wall token
  unsigned olderNaming;   // below it unnamed source edges fail the naming
};
constexpr VersionRule kVersionRules[] = {
    {10, {2, 7, 9, 12, 16, 17, 19, 21, 22, 23}, 6, 13},  {88, {1, 4, 5, 8, 10, 11, 13, 14, 15, 16}, 2, 9},
    {58, {4, 8, 9, 11, 13, 14, 16, 17, 18, 19}, 5, 12}, {51, {4, 8, 10, 12, 15, 16, 18, 19, 22, 23}, 5, 13},
    {52, {4, 8, 10, 12, 15, 16, 18, 19, 22, 23}, 5, 13}, {24, {2, 5, 6, 8, 11, 12, 14, 15, 18, 19}, 3, 9},
    {9, {2, 7, 8, 10, 13, 14, 15, 16, 17, 18}, 4, 11},   {85, {0, 1, 1, 3, 6, 7, 9, 10, 12, 14}, 0, 4},
    {119, {0, 0, 0, 3, 6, 7, 9, 10, 11, 13}, 0, 5},      {114, {0, 0, 0, 2, 4, 5, 7, 8, 9, 10}, 0, 3},
};

const VersionRule *RuleOf(int featureType) {
  for (const VersionRule &r : kVersionRules)
    if (r.type == featureType) return &r;
  return nullptr;
}

// Borrowed from the caller, who must keep the sink alive until it is set back to null.
std::vector<KrMFixBlendsCall> *gRecordedCalls = nullptr;

}  // namespace

QZ_BODY_fix_blends_o_t KrMRoundFixBlendsOptions(unsigned version, int featureType, int flag) {
  const VersionRule *rule = RuleOf(featureType);
  int versionToken = kDefaultVersionToken;
  // The bounds of a rule never decrease, so the first one above the version gives the token. Type
  // 10 at version 8 passes 2 and 7, stops at 9 and takes 22194; at version 23 no bound is above it
  // and the default stays.
  for (int i = 0; rule && i < 10; ++i)
    if (rule->bounds[i] > version) {
      versionToken = kVersionTokens[i];
      break;
    }
  const bool newerWalls = !rule || version >= rule->olderWalls;
  const bool newerNaming = !rule || version >= rule->olderNaming;
  QZ_BODY_fix_blends_o_t o{};
  o.o_t_version = 22;
  o.tokens_1[0] = 21040;
  o.tokens_1[1] = 21050;
  o.tokens_1[2] = 21060;
  o.token_2 = 21771;
  o.flag_2 = 1;
  o.angular_tolerance = 0.08726646259971647;  // 5 degrees
  o.version_token = versionToken;
  o.tolerance = tw::kPointTolerance;
  o.tokens_3[0] = 22380;
  o.tokens_3[1] = newerWalls ? 22711 : 22710;
  o.tokens_3[2] = 22720;
  // The flag counts only with the newer walls: type 10 with the flag set gets 22991 at version 5
  // and 22993 from version 6 on.
  o.tokens_4[0] = flag && newerWalls ? 22993 : 22991;
  o.tokens_4[1] = 23124;
  o.token_5 = 23130;
  o.tokens_6[0] = 18440;
  o.tokens_6[1] = 18471;
  o.tokens_6[2] = 23123;
  o.tokens_6[3] = newerNaming ? 23341 : 23340;
  o.tokens_7[0] = 24130;
  o.tokens_7[1] = 24210;
  return o;
}

void KrMTestRecordFixBlendsCalls(std::vector<KrMFixBlendsCall> *sink) { gRecordedCalls = sink; }

int KrMFixBlendsAndNameRoundFaces(int namingOwner, TAG_LIST *edges, int body, int namingId, int *namingStatus, int,
                                  int, int, int, unsigned version, int featureType, int flag, int, int, int,
                                  TAG_LIST *fixedEntities) {
  if (namingStatus) *namingStatus = 0;
  EdgeBags bags;
  if (!bags.Make(namingOwner, edges, namingId, body)) return kFixFailed;
  QZ_BODY_fix_blends_o_t options = KrMRoundFixBlendsOptions(version, featureType, flag);
  std::vector<QZ_tag_t> fixed;
  for (int i = 0; fixedEntities && i < fixedEntities->count(); ++i)
    if ((*fixedEntities)[i]) fixed.push_back((*fixedEntities)[i]);
  // The options record only points at these two arrays, so both must outlive the kernel call, with
  // one token per entity.
  const std::vector<int> fixedTokens(fixed.size(), kKrMFixedEntityToken);
  if (!fixed.empty()) {
    options.n_fixed = static_cast<int>(fixed.size());
    options.fixed_entities = fixed.data();
    options.fixed_tokens = fixedTokens.data();
  }
  if (gRecordedCalls) gRecordedCalls->push_back({options, std::vector<int>(fixed.begin(), fixed.end())});
  int n = 0, fault = 0;
  QZ_tag_t faultEdge = 0, faultTopol = 0;
  TWKernelArray<QZ_tag_t> blends, topols;
  QZ_FACE_array_t *unders = nullptr;
  const int code = TW_QZ_BODY_fix_blends(TWWideString(), body, &options, &n, blends.out(), &unders, topols.out(),
                                         &fault, &faultEdge, &faultTopol);
  TWDropFaceArrays(n, unders);
  if (code != 0) return code;
  // A zero code alone is not success: the kernel can accept the call and still report a fault.
  if (fault != QZ_blend_fault_no_fault_c) return fault;
  for (int i = 0; i < n; ++i) {
    const int face = blends[i];
    const int words[2] = {1, i};
    int status = KrMRegisterBindData(namingOwner, face, "KrMRoundPatchBindFunction", nullptr, namingId,
                                     static_cast<int>(sizeof words), words, 0, body);
    // blends and topols run in parallel: topols[i] is what blends[i] replaced. Without a bag, as
    // for an edge not in the list, the face gets a new name. The first failure ends the loop, with
    // the blend already made and the remaining faces unnamed.
    const int bag = bags.Of(topols[i]);
    if (status == 0) status = bag ? KrMSetBlendFaceNameFromBag(face, namingId, bag) : KrMNameNewFace(face, 1);
    if (status != 0) {
      if (namingStatus) *namingStatus = status;
      return kFixFailed;
    }
  }
  return 0;
}
