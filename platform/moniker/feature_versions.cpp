/*
 * Holds a process-wide table from feature id to version and answers for an entity by going from it
 * to its faces, from each face to its feature ids, and from those to the table. The first id with
 * a recorded version decides. Records must be made before they are asked for, since a missing one
 * is a failure. Registration of the attribute definitions does not touch the table.
 */
#include "moniker/feature_versions.h"

#include <qz/qz.h>

#include <map>
#include <vector>

#include "moniker/feature_ids.h"
#include "moniker/sm_attribute_defs.h"

namespace {

constexpr int kFailed = -1;
// Sizes the id buffer below; KrMMNKRGetFaceFeatureIds writes no more than these two.
constexpr int kMaxFeaturesOfFace = 2;  // the named feature and the associated one

std::map<int, int> &Versions() {
  static std::map<int, int> versions;
  return versions;
}

// The faces whose features stand for the entity's: the face itself, or the faces of an edge or
// of a vertex.
std::vector<int> FacesOf(int entity) {
  QZ_class_t klass = 0;
  // An empty list, here and below, makes the version query end in -1.
  if (entity <= 0 || QZ_ENTITY_ask_class(entity, &klass) != QZ_ERROR_no_errors) return {};
  if (klass == QZ_CLASS_face) return {entity};
  int n = 0;
  QZ_tag_t *found = nullptr;
  // Any other class gets the wrong-class code without a kernel call and so ends in the empty list.
  const QZ_error_t err = klass == QZ_CLASS_edge     ? QZ_EDGE_ask_faces(entity, &n, &found)
                         : klass == QZ_CLASS_vertex ? QZ_VERTEX_ask_faces(entity, &n, &found)
                                                    : QZ_ERROR_wrong_class;
  if (err != QZ_ERROR_no_errors) return {};
  std::vector<int> faces(found, found + n);
  QZ_MEMORY_free(found);
  return faces;
}

}  // namespace

int KrMSetFeatureAlgorithmVersion(int featureId, int version) {
  if (!featureId || version < 0) return kFailed;
  // Recording feature 5 at 3 and then at 4 leaves 4. Version 0 is a valid record.
  Versions()[featureId] = version;
  return 0;
}

int ZB_GetFeatureAlgorithmVersionFromFeatureId(int featureId, int *version) {
  if (!version) return kFailed;
  const auto it = Versions().find(featureId);
  // The output keeps its old value when nothing was recorded.
  if (it == Versions().end()) return kFailed;
  *version = it->second;
  return 0;
}

int ZB_GetFeatureAlgorithmVersion(int entity, int *version) {
  if (!version) return kFailed;
  for (int face : FacesOf(entity)) {
    int ids[kMaxFeaturesOfFace] = {0, 0}, count = 0;
    // A face that cannot be read is passed over, so another face of the same edge or vertex can
    // still answer.
    if (KrMMNKRGetFaceFeatureIds(face, kMaxFeaturesOfFace, ids, &count, nullptr) != 0) continue;
    for (int i = 0; i < count; ++i)
      if (ZB_GetFeatureAlgorithmVersionFromFeatureId(ids[i], version) == 0) return 0;
  }
  return kFailed;
}

int KrMRegisterPartAttributes() {
  using Getter = int (*)();
  const Getter getters[] = {TWGetSMFABAttributeDef,      TWGetSMMapCurveAttributeDef,     TWGetSMRefThkFaceAttDef,
                            TWGetSMDRSGeomAttributeDef,   TWGetSMRipReliefAttributeDef,    TWGetPanelRectReliefAttributeDef,
                            TWGetPanelCornerAttributeDef, TWGetPanelCornerDoglegAttributeDef,
                            TWGetSMCloseCornerAttributeDef, TWGetSMParentSubTmatAttributeDef, TWGetSMPartAttributeDef,
                            TWGetSMIdCounterAttributeDef, KrMGetPropertyAttributeDef,      KrGetFaceOnBendAttributeDef,
                            TWGetSMFlatPatternAttributeDef, KrMGetAddedGeometryAttributeDef, TWGetSMBendEditedAttributeDef,
                            TWGetBendCenterLineInfoAttrDef, KrGetStrikeLineAttributeDef,   KrMGetMonikerAttributeDef,
                            KrMGetBindDataAttributeDef,   KrMGetFeatureFaceAttributeDef};
  // Stops at the first definition that comes back as 0; those made before it remain.
  for (Getter get : getters)
    if (!get()) return kFailed;
  int graphicBend = 0;
  // This getter returns a status and hands the definition out by pointer, so it cannot join the
  // table, and both results are tested.
  return KrMGetGraphicBendAttributeDef(&graphicBend) == 0 && graphicBend ? 0 : kFailed;
}
