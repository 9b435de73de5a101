/*
 * Reads and removes the two links from a face to a feature: the extra word of its name and its
 * feature association. Query and drop both look at the name first and the association second, and
 * a face lacking either one is no error.
 */
#include "moniker/feature_ids.h"

#include <qz/qz.h>

#include <cstdlib>

#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"

namespace {

constexpr int kFailed = -1;

bool IsFace(int face) {
  QZ_class_t k = 0;
  return face && QZ_ENTITY_ask_class(face, &k) == QZ_ERROR_no_errors && k == QZ_CLASS_face;
}

}  // namespace

int KrMMNKRGetFaceFeatureIds(int face, int capacity, int *ids, int *count, int **extra) {
  if (!IsFace(face) || !ids || !count || capacity < 0) return kFailed;
  if (extra) *extra = nullptr;
  *count = 0;
  KrMMonikerName name{};
  // An extra word of 0 means the name gives no feature. With capacity 0 the call succeeds with
  // count 0.
  if (KrMGetMoniker(face, &name) == 0 && name.extra && *count < capacity) ids[(*count)++] = name.extra;
  int associated = 0;
  // A feature reached both ways is listed once: 7 and 7 give {7}, 7 and 9 give {7, 9}.
  if (KrMGetFaceFeature(face, &associated) == 0 && associated && *count < capacity &&
      !(*count == 1 && ids[0] == associated))
    ids[(*count)++] = associated;
  return 0;
}

void KrMMNKRFreeFeatureIdExtra(int *extra) { std::free(extra); }

int KrMMNKRDropFaceFeatureId(int face, int featureId) {
  if (!IsFace(face)) return kFailed;
  KrMMonikerName name{};
  // Kind and value are written back unchanged, so only the feature leaves the name.
  if (KrMGetMoniker(face, &name) == 0 && name.extra == featureId &&
      KrMReplaceMonikerName(face, name.kind, name.value, 0) != 0)
    return kFailed;
  int associated = 0;
  if (KrMGetFaceFeature(face, &associated) == 0 && associated == featureId)
    return KrMMNKRClearFaceFeatureAssociation(face);
  return 0;
}

int KrMMNKRClearFaceFeatureAssociation(int face) {
  const int def = KrMGetFeatureFaceAttributeDef();
  int n = 0;
  if (!IsFace(face) || !def || QZ_ENTITY_delete_attribs(face, def, &n) != QZ_ERROR_no_errors) return kFailed;
  return 0;
}
