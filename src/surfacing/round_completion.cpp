#include "surfacing/round_completion.h"

#include <map>

#include "base/common.h"
#include "base/kernel_array.h"
#include "kernelaccess/kernel_wrappers_blend.h"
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

}  // namespace

int KrMFixBlendsAndNameRoundFaces(int namingOwner, TAG_LIST *edges, int body, int namingId, int *namingStatus, int,
                                  int, int, int, unsigned, int, int, int, int, int, int) {
  if (namingStatus) *namingStatus = 0;
  EdgeBags bags;
  if (!bags.Make(namingOwner, edges, namingId, body)) return kFixFailed;
  QZ_BODY_fix_blends_o_t options{};
  options.o_t_version = 22;
  int n = 0, fault = 0;
  QZ_tag_t faultEdge = 0, faultTopol = 0;
  TWKernelArray<QZ_tag_t> blends, topols;
  QZ_FACE_array_t *unders = nullptr;
  const int code = TW_QZ_BODY_fix_blends(TWWideString(), body, &options, &n, blends.out(), &unders, topols.out(),
                                         &fault, &faultEdge, &faultTopol);
  if (unders) (void)QZ_FACE_array_f(n, unders);  // the faces under a blend are not needed here
  if (code != 0 || fault != QZ_blend_fault_no_fault_c) return kFixFailed;
  for (int i = 0; i < n; ++i) {
    const int face = blends[i];
    const int words[2] = {1, i};
    int status = KrMRegisterBindData(namingOwner, face, "KrMRoundPatchBindFunction", nullptr, namingId,
                                     static_cast<int>(sizeof words), words, 0, body);
    const int bag = bags.Of(topols[i]);
    if (status == 0) status = bag ? KrMSetBlendFaceNameFromBag(face, namingId, bag) : KrMNameNewFace(face, 1);
    if (status != 0) {
      if (namingStatus) *namingStatus = status;
      return kFixFailed;
    }
  }
  return 0;
}
