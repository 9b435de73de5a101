/*
 * Hollows a solid to a wall and passes on which new face came from which old one. An offset is
 * collected for each face to be hollowed, the offsets are adjusted to the mode, and one of two
 * kernel hollows runs, chosen by feature type and compute version. Both hollows end in the same
 * list of source and product pairs, which is used first for naming and then for the caller's
 * arrays. The body is modified before the naming and the allocation, so a late failure leaves it
 * hollowed.
 */
#include "formed/formed_tool_thin_wall.h"

#include <qz/qz.h>
#include <qz/qz_blend.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "kernelaccess/kernel_wrappers_blend.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "moniker/monikers.h"

namespace {

constexpr int kBeadFeature = 58, kDimpleFeature = 51, kDrawnCutoutFeature = 52, kShellFeature = 8;
// The hollow's option tokens as the library passes them (the kernel accepts and ignores them):
// the blend treatment (the shell of later versions takes the variant), then three defaults.
constexpr int kHollowBlendToken = 22150, kHollowBlendVariantToken = 22151;
constexpr int kHollowDefaultTokens[3] = {22310, 22640, 24120};

// The kernel's default hollow tokens, with the two the thin wall changes.
QZ_FACE_hollow_o_t NewerHollowOptions(int featureType, unsigned computeVersion) {
  QZ_FACE_hollow_o_t options{};
  options.o_t_version = 7;
  // With the face-to-face check turned off, the result may come back as not checked, which is why
  // the caller accepts that status beside ok.
  options.check_fa_fa = QZ_check_fa_fa_no_c;
  // A shell at version 1 already takes the newer hollow but still gets the plain blend token; the
  // variant starts at version 2.
  const bool shellOfLaterVersion = featureType == kShellFeature && computeVersion > 1;
  options.tokens[0] = shellOfLaterVersion ? kHollowBlendVariantToken : kHollowBlendToken;
  std::copy(std::begin(kHollowDefaultTokens), std::end(kHollowDefaultTokens), options.tokens + 1);
  options.flag = QZ_LOGICAL_true;
  return options;
}

// Parallel arrays: products[i] came from sources[i]. A face may occur in several pairs.
struct Pairs {
  std::vector<int> sources, products;
};

// Sources and products of the derive and merge records that still exist, each source with each
// product.
Pairs PairsOf(const QZ_TOPOL_track_r_t &tracking) {
  Pairs pairs;
  for (int r = 0; r < tracking.n_track_records; ++r) {
    const QZ_TOPOL_track_record_t &record = tracking.track_records[r];
    if (record.track != QZ_TOPOL_track_derive_c && record.track != QZ_TOPOL_track_merge_c) continue;
    // Every original is combined with every product: one face split into two gives two pairs, and
    // so do two faces merged into one.
    for (int i = 0; i < record.n_original_topols; ++i)
      for (int j = 0; j < record.n_product_topols; ++j) {
        QZ_logical_t a = QZ_LOGICAL_false, b = QZ_LOGICAL_false;
        // Tags that are no longer entities, or cannot be checked, are dropped, since naming them
        // later would work on dead faces.
        if (QZ_ENTITY_is(record.original_topols[i], &a) || !a) continue;
        if (QZ_ENTITY_is(record.product_topols[j], &b) || !b) continue;
        pairs.sources.push_back(record.original_topols[i]);
        pairs.products.push_back(record.product_topols[j]);
      }
  }
  return pairs;
}

bool Valid(int entity) {
  QZ_logical_t is = QZ_LOGICAL_false;
  return entity && QZ_ENTITY_is(entity, &is) == 0 && is;
}

// Puts the detailed code in the optional status and answers with the general failure; naming
// errors pass through here as well as kernel ones.
int Failed(const KrMThinWallArgs &args, int code) {
  if (args.kernelStatus) *args.kernelStatus = code;
  return TW_E_FAIL;
}

// The new faces named after their sources, the open faces after themselves.
int NamePairs(const KrMThinWallArgs &args, const Pairs &pairs, bool releaseFirst) {
  const size_t n = pairs.sources.size();
  auto release = [&](size_t i) { return KrMMNKRPrepareEntity(pairs.products[i], 1); };
  auto record = [&](size_t i) {
    return KrMRelateFaceMonikers(args.namingContext, pairs.products[i], pairs.sources[i], args.ownerWord, 0, args.body);
  };
  // With releaseFirst all products are prepared before any relation is recorded. Tracking records
  // can list a product in two pairs, and preparing pair by pair would then prepare it again after
  // its first relation was recorded.
  for (size_t i = 0; releaseFirst && i < n; ++i)
    if (int err = release(i)) return err;
  for (size_t i = 0; i < n; ++i) {
    if (!releaseFirst)
      if (int err = release(i)) return err;
    if (int err = record(i)) return err;
  }
  std::vector<int> open = args.openFaces ? args.openFaces->to_vector() : std::vector<int>{};
  auto recordOpen = [&](int flag) -> int {
    // An open face may not have survived the hollow, so each is checked before its moniker is
    // updated.
    for (int f : open)
      if (Valid(f))
        if (int err = KrMMNKRUpdateFaceMoniker(args.namingContext, f, f, args.ownerWord, flag, args.body)) return err;
    return 0;
  };
  // Without a naming mode, the open faces are recorded and the work ends. With one, the as-given
  // offset adds a second relation per pair with flag 1, while the centred offset relates the
  // sources back to their products, because there the sources have moved too.
  if (!args.namingMode) return recordOpen(1);
  if (args.offsetMode == kKrMThinWallAsGiven) {
    if (int err = recordOpen(1)) return err;
    for (size_t i = 0; i < n; ++i)
      if (int err = KrMRelateFaceMonikers(args.namingContext, pairs.products[i], pairs.sources[i], args.ownerWord, 1,
                                          args.body))
        return err;
  } else if (args.offsetMode == kKrMThinWallCentred) {
    for (size_t i = 0; i < n; ++i) {
      if (int err = KrMMNKRPrepareEntity(pairs.sources[i], 1)) return err;
      // Only a negative answer counts as a failure here, unlike the other relations, where any
      // nonzero code stops the naming.
      if (KrMRelateFaceMonikers(args.namingContext, pairs.sources[i], pairs.products[i], args.ownerWord, 0, args.body) < 0)
        return TW_E_FAIL;
    }
    return recordOpen(0);
  }
  return 0;
}

}  // namespace

// Shells change over at version 1, the three formed features at version 3, and other types stay
// with the older hollow at any version.
bool KrMThinWallUsesNewerHollow(int featureType, unsigned computeVersion) {
  if (featureType == kShellFeature) return computeVersion >= 1;
  if (featureType == kDimpleFeature || featureType == kDrawnCutoutFeature || featureType == kBeadFeature)
    return computeVersion >= 3;
  return false;
}

int KrMApiThinWall(const KrMThinWallArgs &args) {
  TWKernelArray<int> bodyFaces;
  if (int err = QZ_BODY_ask_faces(args.body, bodyFaces.count_out(), bodyFaces.out())) return Failed(args, err);

  std::vector<int> faces;
  std::vector<double> offsets;
  const std::vector<int> grouped = args.groupFaces ? args.groupFaces->to_vector() : std::vector<int>{};
  // Runs through the grouped faces across all groups: sizes {2, 1} with offsets {0.001, 0.002}
  // give the first two faces 0.001 and the third 0.002. A zero tag uses up its place but is not
  // passed on.
  size_t next = 0;
  for (int g = 0; g < args.groupCount && args.groupSizes && args.groupOffsets; ++g)
    for (int k = 0; k < args.groupSizes[g] && next < grouped.size(); ++k, ++next)
      if (grouped[next]) faces.push_back(grouped[next]), offsets.push_back(args.groupOffsets[g]);
  const std::vector<int> open = args.openFaces ? args.openFaces->to_vector() : std::vector<int>{};
  for (int f : bodyFaces) {
    // Membership is tested against the whole grouped list, so a face in it does not fall back to
    // the default offset even if the group sizes end before reaching it.
    const bool inGroup = std::find(grouped.begin(), grouped.end(), f) != grouped.end();
    const bool isOpen = std::find(open.begin(), open.end(), f) != open.end();
    if (!inGroup && !isOpen) faces.push_back(f), offsets.push_back(args.defaultOffset);
  }

  if (args.offsetMode == kKrMThinWallNegated)
    for (double &o : offsets) o = -o;
  // For an offset of 0.002 the faces first move by 0.001, then the factor -2 turns 0.001 into
  // -0.002 for the hollow. The wall thus runs from +0.001 to -0.001 and the original surface lies
  // in its middle.
  if (args.offsetMode == kKrMThinWallCentred) {
    for (double &o : offsets) o *= 0.5;
    if (int err = TW_QZ_FACE_offset(static_cast<int>(faces.size()), faces.data(), offsets.data(), tw::kPointTolerance,
                                    QZ_LOGICAL_false))
      return Failed(args, err);
    for (double &o : offsets) o *= -2.0;
  }

  const int n = static_cast<int>(faces.size());
  Pairs pairs;
  bool releaseFirst = false;
  if (KrMThinWallUsesNewerHollow(args.featureType, args.computeVersion)) {
    const QZ_FACE_hollow_o_t options = NewerHollowOptions(args.featureType, args.computeVersion);
    QZ_TOPOL_track_r_t tracking{};
    QZ_local_r_t result{};
    const int err = TW_QZ_FACE_hollow_3(n, faces.data(), offsets.data(), tw::kPointTolerance, &options, &tracking, &result);
    const int status = result.status;
    // The pairs are copied out before the records are released, and the errors are tested only
    // afterwards, so the failing paths release them too.
    if (!err && (status == QZ_local_status_ok_c || status == QZ_local_status_nocheck_c)) pairs = PairsOf(tracking);
    // Releasing the kernel's records cannot fail in a way the wall could act on.
    (void)QZ_TOPOL_track_r_f(&tracking);
    (void)QZ_local_r_f(&result);
    if (err) return Failed(args, err);
    // The call can succeed while the local operation reports a fault; that status is then the code
    // handed back.
    if (status != QZ_local_status_ok_c && status != QZ_local_status_nocheck_c) return Failed(args, status);
    releaseFirst = true;
  } else {
    int count = 0;
    TWKernelArray<int> sources, products;
    if (int err = TW_QZ_FACE_hollow_2(n, faces.data(), offsets.data(), tw::kPointTolerance, nullptr, &count,
                                      sources.out(), products.out()))
      return Failed(args, err);
    for (int i = 0; i < count; ++i) pairs.sources.push_back(sources.get()[i]), pairs.products.push_back(products.get()[i]);
  }

  if (int err = NamePairs(args, pairs, releaseFirst)) return Failed(args, err);

  const int count = static_cast<int>(pairs.sources.size());
  // The count is written before the arrays are allocated, so it is set even when the call then
  // ends without memory.
  if (args.pairCount) *args.pairCount = count;
  // Both arrays are made before either is handed out, so a failure hands out neither.
  auto copyOf = [](const std::vector<int> &values, TWKernelArray<int> *array) -> bool {
    // With no pairs nothing is allocated, and the caller receives null arrays with a count of 0.
    if (values.empty()) return true;
    void *memory = nullptr;
    // The memory comes from the kernel's allocator because both the array wrapper and the caller
    // free it as kernel memory.
    if (QZ_MEMORY_alloc(values.size() * sizeof(int), &memory) || !memory) return false;
    *array->out() = static_cast<int *>(memory);
    std::copy(values.begin(), values.end(), array->get());
    return true;
  };
  TWKernelArray<int> sourceArray, offsetArray;
  if ((args.sourceFaces && !copyOf(pairs.sources, &sourceArray)) ||
      (args.offsetFaces && !copyOf(pairs.products, &offsetArray)))
    return TW_E_OUTOFMEMORY;
  // Releasing the wrapper passes ownership to the caller; without it the array would be freed on
  // return.
  if (args.sourceFaces) *args.sourceFaces = sourceArray.release();
  if (args.offsetFaces) *args.offsetFaces = offsetArray.release();
  return 0;
}
