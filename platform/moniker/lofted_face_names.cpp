/*
 * Relates an offset face's name to its source, lists a face's name and bind data as pairs, and
 * records a side on a face as a one-integer attribute. The side setter and the classifier meet
 * only in that attribute: one replaces it, the other reads the first one back.
 */
#include "moniker/lofted_face_names.h"

#include <qz/qz.h>

#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"

namespace {

constexpr int kFailed = -1;

// Answers 0 when the kernel gives no identifier, which the naming call below treats as an unusable
// source face.
int IdentifierOf(int entity) {
  int id = 0;
  return QZ_ENTITY_ask_identifier(entity, &id) == QZ_ERROR_no_errors ? id : 0;
}

}  // namespace

int KrMNameOffsetFaceAfterSource(int namingOwner, int sourceFace, int offsetFace, int featureId, int body) {
  if (!sourceFace || !offsetFace || !IdentifierOf(sourceFace)) return kFailed;
  return KrMRelateFaceMonikers(namingOwner, offsetFace, sourceFace, featureId, 0, body);
}

int KrMMNKRGetFaceNameComponents(int face, int, std::vector<std::pair<int, int>> *components) {
  if (!face || !components) return kFailed;
  components->clear();
  KrMMonikerName name{};
  // A face without a name just contributes no pair here, whereas a failed bind-data read fails the
  // call.
  if (KrMGetMoniker(face, &name) == 0) components->emplace_back(name.kind, name.value);
  std::vector<KrMBindDataRecord> records;
  if (KrMGetBindData(face, &records) != 0) return kFailed;
  for (const KrMBindDataRecord &r : records)
    components->emplace_back(r.words.empty() ? 0 : r.words[0], r.words.size() < 2 ? 0 : r.words[1]);
  return 0;
}

int KrMMNKRSetFeatureFaceSide(int face, int side) {
  const int def = KrMGetFeatureFaceSideAttributeDef();
  // The side is checked before anything is deleted, so a bad value leaves the recorded side in
  // place.
  if (!def || (side != 1 && side != 2)) return kFailed;
  int deleted = 0;
  QZ_tag_t attribute = 0;
  if (QZ_ENTITY_delete_attribs(face, def, &deleted) != QZ_ERROR_no_errors) return kFailed;
  if (QZ_ATTRIB_create_empty(face, def, &attribute) != QZ_ERROR_no_errors) return kFailed;
  if (QZ_ATTRIB_set_ints(attribute, 0, 1, &side) != QZ_ERROR_no_errors) {
    // Without this the face would keep an attribute that holds no side.
    QZ_ENTITY_delete(1, &attribute);
    return kFailed;
  }
  return 0;
}

int KrMMNKRClassifyFeatureFace(int face, const KrMemberRoadmap *, int, unsigned char *kind) {
  if (!kind) return kFailed;
  *kind = 0;
  const int def = KrMGetFeatureFaceSideAttributeDef();
  if (!def) return kFailed;
  int n = 0;
  QZ_tag_t *attributes = nullptr;
  if (QZ_ENTITY_ask_attribs(face, def, &n, &attributes) != QZ_ERROR_no_errors) return kFailed;
  // Stays 0 when the face has no attribute or its integer cannot be read, and the call still
  // succeeds. The range test below comes before the narrowing: a stored 257 gives 0, where a bare
  // cast would give 1.
  int side = 0;
  if (n > 0) {
    int count = 0;
    int *values = nullptr;
    if (QZ_ATTRIB_ask_ints(attributes[0], 0, &count, &values) == QZ_ERROR_no_errors && count > 0) side = values[0];
    QZ_MEMORY_free(values);
  }
  QZ_MEMORY_free(attributes);
  *kind = static_cast<unsigned char>(side == 1 || side == 2 ? side : 0);
  return 0;
}
