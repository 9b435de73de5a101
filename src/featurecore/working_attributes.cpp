/*
 * Attributes are used here as notes on faces and edges: features put them on, later steps look for
 * them, and clean-up takes them off. The has-attribute tests all end in one helper that stops at
 * the first carrier and differ only in which entities they hand it. The part-wide functions start
 * from an attribute definition and ask the kernel for its attributes or their owners. Temporary
 * plane attributes have an order of use: they are first put on with a value, later read, deleted
 * and turned into constant-face names. Clean-up helpers that return nothing ignore kernel errors
 * on purpose, while the others report a code.
 */
#include "featurecore/working_attributes.h"

#include <vector>

#include <qz/qz.h>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/working_attribute_defs.h"

namespace {

// The seven working definitions, always in this order; false when one is missing.
bool WorkingDefinitions(int defs[7]) {
  // All seven entries are filled before any is tested, but callers use the array only after a true
  // result.
  defs[0] = TW_get_delete_attribute_definition();
  defs[1] = TW_get_keep_attribute_definition();
  defs[2] = TW_get_mark_attribute_definition();
  defs[3] = TW_get_left_attribute_definition();
  defs[4] = TW_get_right_attribute_definition();
  defs[5] = TW_get_start_attribute_definition();
  defs[6] = TW_get_end_attribute_definition();
  for (int i = 0; i < 7; ++i)
    if (defs[i] == 0) return false;
  return true;
}

// Tests the list's entities in order; stops at the first that carries the attribute.
int FirstCarrier(const std::vector<int> &entities, int definition, int *found) {
  // found is written only on a hit, so the caller must set it to 0 beforehand. An error ends the
  // search at once, and entities after the failing one are not tested.
  for (int entity : entities) {
    int attrib = 0;
    const int err = QZ_ENTITY_ask_first_attrib(entity, definition, &attrib);
    if (err) return err;
    if (attrib != 0) {
      *found = 1;
      return 0;
    }
  }
  return 0;
}

// The entities of the class related to each entity, each once.
std::vector<int> Gathered(const int *entities, int count, int wanted) {
  TAG_LIST all;
  for (int i = 0; i < count; ++i) {
    TAG_LIST some;
    // An entity whose query fails adds nothing and is passed over without an error, so the tests
    // built on this treat it as having no related faces or edges.
    if (query_topology(entities[i], wanted, &some)) all.add(some);
  }
  return all.to_vector();
}

}  // namespace

// The kernel call needs somewhere to put its count of deleted attributes; the count is not used.
void TWDropEntityAttribs(int entity, int definition) {
  int deleted = 0;
  (void)QZ_ENTITY_delete_attribs(entity, definition, &deleted);  // see the header
}

void TWDropPartAttribs(int part, int definition) {
  int deleted = 0;
  (void)QZ_PART_delete_attribs(part, definition, &deleted);  // see the header
}

void TWPutHintMarker(int entity, int definition) {
  int attribute = 0;
  (void)QZ_ATTRIB_create_empty(entity, definition, &attribute);  // see the header
}

// All seven definitions must exist before anything is dropped; if one is missing, the part is left
// untouched.
void TWDropWorkingMarkers(int part) {
  int defs[7];
  if (!WorkingDefinitions(defs)) return;  // a definition never made has no attribute to drop
  for (int def : defs) TWDropPartAttribs(part, def);
}

int TWDeleteAllMarkAttributesFromPart(int part) {
  int defs[7];
  // The definitions are checked here as well because TWDropWorkingMarkers returns nothing. A
  // result of 0 therefore means that they exist and the removal was tried, not that the kernel
  // deleted each attribute.
  if (!WorkingDefinitions(defs)) return TW_WORKING_ATTDEF_MISSING;
  TWDropWorkingMarkers(part);
  return 0;
}

// Counts attributes rather than distinct owners: a face with both a keep and a mark attribute adds
// 2.
int TWCountWorkingAttributeOwners(int part, int *count) {
  if (!count) return TW_E_INVALIDARG;
  *count = 0;
  int defs[7];
  if (!WorkingDefinitions(defs)) return TW_WORKING_ATTDEF_MISSING;
  int status = 0;
  for (int def : defs) {
    TWKernelArray<int> attribs;
    status = QZ_PART_ask_all_attribs(part, def, attribs.count_out(), attribs.out());
    // A failed enquiry does not end the count. The next definition overwrites status, so an error
    // on the third is no longer seen once the later ones succeed.
    if (status) continue;
    for (int a : attribs.take()) {
      int owner = 0;
      status = QZ_ATTRIB_ask_owner(a, &owner);
      if (status == 0 && owner != 0) ++*count;
    }
  }
  return status;
}

int TWDoEntitiesHaveAttribute(const int *entities, int count, int definition, int *found) {
  if (!found) return TW_E_INVALIDARG;
  *found = 0;
  // An empty or null input is a valid question with the answer "not found", so it gives 0 and not
  // an error.
  if (count < 1 || !entities) return 0;
  return FirstCarrier(std::vector<int>(entities, entities + count), definition, found);
}

int TWDoEntitiesOrTheirFacesHaveAttribute(const int *entities, int count, int definition, int *found) {
  const int err = TWDoEntitiesHaveAttribute(entities, count, definition, found);
  // Faces are gathered only when the first test ran without error and found nothing. The null
  // check on found also protects the dereference after it, so their order must stay.
  if (err || !found || *found || count < 1 || !entities) return err;
  return FirstCarrier(Gathered(entities, count, TWFaceClass), definition, found);
}

int TWDoEdgesOfEntitiesHaveAttribute(int count, const int *entities, int definition, int *found) {
  if (!found) return TW_E_INVALIDARG;
  *found = 0;
  if (count < 1 || !entities) return 0;
  // Only the gathered edges are tested; unlike the face variant, there is no earlier pass over the
  // given entities.
  return FirstCarrier(Gathered(entities, count, TWEdgeClass), definition, found);
}

int TWDoListEntitiesHaveAttribute(TWListAttributeQuery query) {
  // A null list becomes an empty vector. Its data pointer may be null, which is harmless because
  // the count of 0 is answered before any element is read.
  const std::vector<int> entities = query.list ? query.list->to_vector() : std::vector<int>{};
  return TWDoEntitiesHaveAttribute(entities.data(), static_cast<int>(entities.size()), query.definition, query.found);
}

int TWDoListEntitiesOrTheirFacesHaveAttribute(TWListAttributeQuery query) {
  const std::vector<int> entities = query.list ? query.list->to_vector() : std::vector<int>{};
  return TWDoEntitiesOrTheirFacesHaveAttribute(entities.data(), static_cast<int>(entities.size()), query.definition,
                                               query.found);
}

// An error on one entity does not stop the others from being cleared. If the second and fourth of
// five fail, the other three are still handled and the second's code is returned.
int TWDeleteAttributesOfDefinition(int count, const int *entities, int definition) {
  int first = 0;
  for (int i = 0; i < count && entities; ++i) {
    int n = 0;
    const int err = QZ_ENTITY_delete_attribs(entities[i], definition, &n);
    if (err && !first) first = err;
  }
  return first;
}

int TWCreateEdgeMonikersOfFace(int face, int monikerContext, int id) {
  if (monikerContext == 0) return 0;
  TAG_LIST edges;
  if (!query_topology(face, TWEdgeClass, &edges)) return TW_E_FAIL;
  int first = 0;
  for (int edge : edges.to_vector()) {
    // Edges that already have a name keep it, which also covers an edge named earlier through a
    // neighbouring face.
    if (KrMHasMoniker(edge)) continue;
    const int err = KrMMNKRCreateEdgeMoniker(monikerContext, edge, 3, id);
    if (err && !first) first = err;
  }
  return first;
}

// Walks the attributes rather than the faces, so only marked entities are visited. The outputs are
// not cleared first, and an error part-way leaves in them what was sorted so far.
int TWGetFacesByDMFaceTrackAttribute(int part, std::map<int, int> *map, TWGrowableArray<int> *list1,
                                     TWGrowableArray<int> *list2) {
  if (!map && !list1 && !list2) return 0;
  const int def = TWGetDMFaceTrackAttDefEx();
  if (!def) return 0;
  TWKernelArray<int> attribs;
  int err = QZ_PART_ask_all_attribs(part, def, attribs.count_out(), attribs.out());
  if (err) return err;
  for (int a : attribs.take()) {
    int owner = 0;
    err = QZ_ATTRIB_ask_owner(a, &owner);
    if (err) return err;
    QZ_class_t cls = 0;
    err = QZ_ENTITY_ask_class(owner, &cls);
    if (err) return err;
    // The attribute may also sit on other kinds of entity; those are skipped before their values
    // are read.
    if (cls != QZ_CLASS_face) continue;
    int kind = 0, value = 0;
    err = TWGetDMFaceAttributeInfo(a, &kind, &value);
    if (err) return err;
    if (kind == 1 && list1) list1->Add(owner);
    if (kind == 2 && list2) list2->Add(owner);
    // emplace does not overwrite: if faces A and B both carry kind 3 with value 7, the map keeps A
    // under 7 and B is dropped.
    if (kind == 3 && map) map->emplace(value, owner);
  }
  return 0;
}

int TWPutTempPlaneAttributes(bool context, const TAG_LIST *tags1, const TAG_LIST *tags2) {
  if (!context || !tags1) return TW_E_INVALIDARG;
  const int def = KrMGetTempPlaneAttDef();
  if (!def) return TW_E_FAIL;
  const int zero = 0;
  for (const TAG_LIST *list : {tags1, tags2}) {
    // The second list is optional, and a null one is simply passed over.
    if (!list) continue;
    for (int entity : list->to_vector()) {
      int a = 0;
      if (QZ_ATTRIB_create_empty(entity, def, &a) != 0) return TW_E_FAIL;
      if (QZ_ATTRIB_set_ints(a, 0, 1, &zero) != 0) {
        // An attribute without its value must not stay behind, since the later conversion reads
        // that value. Only this one is removed; attributes already completed on earlier entities
        // remain.
        TWDeleteScratch(a);
        return TW_E_FAIL;
      }
    }
  }
  return 0;
}

// Visits the body's faces one after another, and for each temporary attribute creates a name from
// its stored value. The result starts at 1 and turns to 0 with the first conversion; faces without
// the attribute do not change it.
int hCreateMonikerAttributesFromTemporaryAttributes(int body, int monikerContext, int id) {
  const int def = KrMGetTempPlaneAttDef();
  if (!def) return 1;
  int result = 1;
  QZ_tag_t face = 0;
  if (QZ_BODY_ask_first_face(body, &face) != 0) return TW_E_FAIL;
  for (; face != 0;) {
    TWKernelArray<int> attribs;
    if (QZ_ENTITY_ask_attribs(face, def, attribs.count_out(), attribs.out()) != 0) return TW_E_FAIL;
    for (int a : attribs.take()) {
      int value = 0;
      if (QZ_ATTRIB_ask_nth_int(a, 0, 0, &value) != 0) return TW_E_FAIL;
      // The value has to be read before this delete. The attribute is already gone when the name
      // is created, so if that fails, a second run will not find it.
      TWDeleteScratch(a);
      if (KrMMNKRCreateConstantFaceAttribute(monikerContext, face, value, id, body) != 0) {
        TWTraceError(0, 0, TW_E_FAIL, "KrMMNKRCreateConstantFaceAttribute() failed!", __FILE__, __LINE__,
                     "hCreateMonikerAttributesFromTemporaryAttributes");
        return TW_E_FAIL;
      }
      result = 0;
    }
    // The kernel gives 0 as the face after the last one, and that ends the loop.
    if (QZ_FACE_ask_next_in_body(face, &face) != 0) return TW_E_FAIL;
  }
  return result;
}
