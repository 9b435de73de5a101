/*
 * Attaches integers to kernel entities as attributes and reads them back. The face-track calls
 * store a pair, while the identifier calls post, test, collect or delete attributes by the
 * integers they hold; both write through one attach helper. The two naming calls hand their work
 * to the moniker code instead. Arrays from the kernel are freed by the function or helper that
 * receives them, before their results are used further.
 */
#include "moniker/working_attribute_defs.h"

#include <qz/qz.h>

#include <algorithm>
#include <vector>

#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"

namespace {

constexpr int kFailed = -1;
const int kIntField[] = {QZ_ATTRIB_field_integer_c};

// The single integer field can hold several values, which is how one layout serves both the pair
// and the lone identifier.
int FindOrCreate(const char *name) { return TWFindOrCreateAttributeDef(name, QZ_ATTDEF_class_01_c, 1, kIntField); }

int AttachInts(int owner, int def, int n, const int *values, int *attrib) {
  int a = 0;
  int err = QZ_ATTRIB_create_empty(owner, def, &a);
  if (err) return err;
  err = QZ_ATTRIB_set_ints(a, 0, n, values);
  if (err) {
    // An attribute left without its values would still be found by later queries, so it is taken
    // off again. The caller gets the error of the failed write, not the outcome of this deletion.
    QZ_ENTITY_delete(1, &a);
    return err;
  }
  if (attrib) *attrib = a;
  return 0;
}

// Copies the kernel's array and frees it at once, so callers can leave their loops early without
// leaking it. It is called only after the query has succeeded.
std::vector<int> Take(int n, int *tags) {
  std::vector<int> out(tags, tags + n);
  QZ_MEMORY_free(tags);
  return out;
}

bool HoldsId(int attrib, int id) {
  int n = 0;
  int *values = nullptr;
  if (QZ_ATTRIB_ask_ints(attrib, 0, &n, &values) != QZ_ERROR_no_errors) return false;
  // An attribute with several integers matches on each of them: {3, 7} holds both 3 and 7.
  const bool holds = std::find(values, values + n, id) != values + n;
  QZ_MEMORY_free(values);
  return holds;
}

}  // namespace

int TWGetDMFaceTrackAttDefEx() { return FindOrCreate("Tinsmith/DMFaceTrack"); }

int TWCreateDMFaceAttributeEx(int face, int kind, int value) {
  const int def = TWGetDMFaceTrackAttDefEx();
  if (!def) return kFailed;
  const int ints[2] = {kind, value};
  return AttachInts(face, def, 2, ints, nullptr);
}

int TWGetDMFaceAttributeInfo(int attribute, int *kind, int *value) {
  if (!kind || !value) return QZ_ERROR_bad_argument;
  int n = 0;
  int *ints = nullptr;
  const int err = QZ_ATTRIB_ask_ints(attribute, 0, &n, &ints);
  if (err) return err;
  // With fewer than two integers the outputs stay untouched and the result is a bad-field error.
  const bool whole = n >= 2;
  if (whole) {
    *kind = ints[0];
    *value = ints[1];
  }
  QZ_MEMORY_free(ints);
  return whole ? 0 : QZ_ERROR_bad_field;
}

int TWGetDMValueOfEntity(int entity, int *derivedIndex) {
  const int def = TWGetDMFaceTrackAttDefEx();
  if (!def || !derivedIndex) return kFailed;
  int attrib = 0;
  // Only the first attribute counts when an entity carries several.
  if (QZ_ENTITY_ask_first_attrib(entity, def, &attrib) != QZ_ERROR_no_errors) return kFailed;
  if (attrib == 0) return 0;
  int kind = 0, value = 0;
  if (TWGetDMFaceAttributeInfo(attrib, &kind, &value) != 0) return kFailed;
  *derivedIndex = value;
  return 1;
}

int KrMGetTempPlaneAttDef() { return FindOrCreate("Tinsmith/TempPlane"); }

int KrMMNKRCreateConstantFaceAttribute(int, int face, int value, int id, int) {
  return KrMReplaceMonikerName(face, KrMMonikerConstantFace, value, id);
}

int KrMMNKRCreateEdgeMoniker(int, int edge, int kind, int id) {
  int identifier = 0;
  // The edge's own identifier fills the place that the caller's value has in a constant-face name.
  if (QZ_ENTITY_ask_identifier(edge, &identifier) != QZ_ERROR_no_errors) return kFailed;
  return KrMReplaceMonikerName(edge, kind, identifier, id);
}

int TW_get_int_storage_class7_attribute_definition(int *definition) {
  const int def = FindOrCreate("Tinsmith/IntStorage");
  if (definition) *definition = def;
  return def != 0;
}

// The identifier comes before the entity here but after it in TWDoesEntityHaveTheGivenId; both are
// ints, so the compiler does not notice a swap.
int TWPostIdOnEntity(int definition, int id, int entity) { return AttachInts(entity, definition, 1, &id, nullptr); }

bool TWDoesEntityHaveTheGivenId(int definition, int entity, int id) {
  int n = 0;
  int *attribs = nullptr;
  if (QZ_ENTITY_ask_attribs(entity, definition, &n, &attribs) != QZ_ERROR_no_errors) return false;
  bool found = false;
  for (int a : Take(n, attribs)) found = found || HoldsId(a, id);
  return found;
}

int TWGetEntityWithId(int definition, int body, int id, TAG_LIST *entities) {
  if (!entities) return QZ_ERROR_bad_argument;
  int n = 0;
  int *attribs = nullptr;
  const int err = QZ_PART_ask_all_attribs(body, definition, &n, &attribs);
  if (err) return err;
  for (int a : Take(n, attribs)) {
    if (!HoldsId(a, id)) continue;
    int owner = 0;
    // An attribute whose owner cannot be read is skipped, and the result is still 0.
    if (QZ_ATTRIB_ask_owner(a, &owner) == QZ_ERROR_no_errors) entities->add(owner);
  }
  return 0;
}

int TWCleanIdsOffBody(int definition, int body, int count, const int *ids) {
  if (count < 1 || !ids) return 0;
  int n = 0;
  int *attribs = nullptr;
  const int err = QZ_PART_ask_all_attribs(body, definition, &n, &attribs);
  if (err) return err;
  std::vector<int> doomed;
  for (int a : Take(n, attribs))
    for (int i = 0; i < count; ++i)
      if (HoldsId(a, ids[i])) {
        // Leaving the inner loop lists each attribute once: with ids 5 and 9, one that holds both
        // is still deleted a single time.
        doomed.push_back(a);
        break;
      }
  if (doomed.empty()) return 0;
  return QZ_ENTITY_delete(static_cast<int>(doomed.size()), doomed.data());
}
