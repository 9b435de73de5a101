/*
 * Puts integer markers on kernel entities under one shared temporary definition, and places face
 * marks that each have a definition of their own. Value lookups on a single entity go through
 * FirstMarkerValue and so judge it by its first marker, while the part-wide functions ask the
 * kernel for the attributes or owners of the whole part. A write creates an empty attribute and
 * then sets its integer, deleting the attribute again if the second step fails. Status results of
 * the temporary markers fold kernel errors into TW_E_FAIL, whereas the face marks and the
 * rip-relief face query hand the kernel's code back.
 */
#include "sheetmetal/marker_attributes.h"

#include <qz/qz.h>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/kernel_error_report.h"

namespace {

// Answer of a face-marker placement on an entity that is not a face.
constexpr int kNotAFace = 3;

// Value of the entity's first marker: 1 with *value, 0 when there is none or it holds none.
int FirstMarkerValue(int entity, int *value) {
  // A missing definition, a kernel error and an unmarked entity all return 0, so callers cannot
  // tell them apart; kernel errors are at least reported.
  const int def = TWGetTemporarySMAttributeDef();
  if (!def) return 0;
  int a = 0;
  int err = QZ_ENTITY_ask_first_attrib(entity, def, &a);
  if (err) {
    TW_REPORT_VY_ERROR(err);
    return 0;
  }
  if (!a) return 0;
  int n = 0;
  TWKernelArray<int> values;
  err = QZ_ATTRIB_ask_ints(a, 0, &n, values.out());
  if (err) TW_REPORT_VY_ERROR(err);
  const int found = !err && n > 0;
  // Without a value the caller's variable keeps what it held, so it must be set beforehand or the
  // result tested.
  if (found && value) *value = values[0];
  return found;
}

// Adds each member of the entity's topology of the class whose first marker holds the value.
int FindTopologyWithValue(int entity, int klass, int value, TAG_LIST *out) {
  if (!entity || !out) return TW_E_INVALIDARG;
  TAG_LIST members;
  if (!query_topology(entity, klass, &members)) return TW_E_FAIL;
  for (int m : members.to_vector()) {
    int v = 0;
    // Only the first marker counts: an edge whose markers read 10001 and then 10006 is found for
    // 10001 but not for 10006.
    if (KrMSMGetAttribute(m, &v) && v == value) out->add_no_check(m);
  }
  out->reset();
  return TW_OK;
}

// The class is checked before the definition, so an entity that is not a face answers 3 even when
// the definition is missing.
int PlaceFaceMarker(const int *face, int def) {
  if (!face) return QZ_ERROR_bad_argument;
  int klass = 0;
  int err = QZ_ENTITY_ask_class(*face, &klass);
  if (err) return err;
  if (klass != QZ_CLASS_face) return kNotAFace;
  if (!def) return TW_ATTDEF_MISSING;
  int a = 0;
  err = QZ_ENTITY_ask_first_attrib(*face, def, &a);
  // With an attribute already present err is 0 here, so placing the mark again succeeds without
  // adding a second one.
  if (err || a) return err;
  err = QZ_ATTRIB_create_empty(*face, def, &a);
  if (err) return err;
  const int one = 1;
  err = QZ_ATTRIB_set_ints(a, 0, 1, &one);
  // The rip-relief test looks only for the attribute's presence, so an empty one left behind would
  // read as a placed mark.
  if (err) TWDeleteScratch(a);
  return err;
}

}  // namespace

// Two calls leave two markers on the entity, and the readers of the first one need not see the
// newer value. To replace a value, remove the old marker before putting the new one.
int KrMSMPutAttribute(int entity, int value) {
  const int def = TWGetTemporarySMAttributeDef();
  if (!def) return TW_E_FAIL;
  int a = 0;
  int err = QZ_ATTRIB_create_empty(entity, def, &a);
  if (!err) {
    err = QZ_ATTRIB_set_ints(a, 0, 1, &value);
    if (err) TWDeleteScratch(a);
  }
  if (!err) return TW_OK;
  TW_REPORT_VY_ERROR(err);
  return TW_E_FAIL;
}

int KrMSMGetAttribute(int entity, int *value) { return FirstMarkerValue(entity, value); }

int KrMSMHasAttributeValue(int entity, int value) {
  int v = 0;
  return KrMSMGetAttribute(entity, &v) && v == value ? 1 : 0;
}

int KrMSMRemoveAttribute(int entity) {
  const int def = TWGetTemporarySMAttributeDef();
  if (!def) return TW_E_FAIL;
  int a = 0;
  int err = QZ_ENTITY_ask_first_attrib(entity, def, &a);
  int n = 0;
  // The deletion runs only when a first marker was found, so an unmarked entity goes straight to
  // TW_OK.
  if (!err && a) err = QZ_ENTITY_delete_attribs(entity, def, &n);
  if (!err) return TW_OK;
  TW_REPORT_VY_ERROR(err);
  return TW_E_FAIL;
}

int KrMSMRemoveAttributeWithValue(int entity, int value) {
  if (!entity) return TW_E_INVALIDARG;
  TAG_LIST attributes;
  const int st = KrMSMGetAttributes(entity, &attributes);
  if (st) return st;
  // The markers are gathered before the first deletion, and each one is tested, not just the
  // first: values 10004, 10005, 10004 with 10004 asked for leave only 10005. A failure part way
  // returns at once, with the earlier matches already gone.
  for (int a : attributes.to_vector()) {
    int n = 0;
    TWKernelArray<int> values;
    if (QZ_ATTRIB_ask_ints(a, 0, &n, values.out())) return TW_E_FAIL;
    const bool match = n > 0 && values[0] == value;
    if (match && QZ_ENTITY_delete(1, &a)) return TW_E_FAIL;
  }
  return TW_OK;
}

int KrMSMRemoveAllAttributes(int part) {
  const int def = TWGetTemporarySMAttributeDef();
  if (!def) return TW_E_FAIL;
  int n = 0;
  TWKernelArray<int> attribs;
  const int err = QZ_PART_ask_all_attribs(part, def, &n, attribs.out());
  if (err == QZ_ERROR_not_found) return TW_OK;  // nothing to remove is not a failure
  if (err) return TW_E_FAIL;
  int result = TW_OK;
  for (int i = 0; i < n; ++i) {
    int owner = 0;
    int deleted = 0;
    // An owner whose markers went with an earlier attribute of it answers "not an entity" for
    // the later ones; only a failed deletion of a live owner's markers is a failure.
    int live = 0;
    if (QZ_ENTITY_is(attribs[i], &live) != QZ_ERROR_no_errors || !live) continue;
    // Deleting by owner clears all its markers in one call; a failure is remembered in the result
    // while the loop goes on to the remaining owners.
    if (QZ_ATTRIB_ask_owner(attribs[i], &owner) || QZ_ENTITY_delete_attribs(owner, def, &deleted)) result = TW_E_FAIL;
  }
  return result;
}

int KrMSMGetAttributes(int entity, TAG_LIST *attributes) {
  const int def = TWGetTemporarySMAttributeDef();
  if (!def || !attributes) return TW_E_FAIL;
  int n = 0;
  TWKernelArray<int> attribs;
  const int err = QZ_ENTITY_ask_attribs(entity, def, &n, attribs.out());
  // The kernel's "not found" means the entity has no markers, so the list stays as it was and the
  // call succeeds.
  if (err == QZ_ERROR_not_found) return TW_OK;
  if (err) return TW_E_FAIL;
  TWAddArrayToTagList(n, attribs.get(), attributes, 0);
  return TW_OK;
}

int KrMSMGetAllAttributeOwners(int part, TAG_LIST *owners) {
  if (!part) return TW_E_INVALIDARG;
  const int def = TWGetTemporarySMAttributeDef();
  if (!def || !owners) return TW_E_FAIL;
  int n = 0;
  TWKernelArray<int> attribs;
  const int err = QZ_PART_ask_all_attribs(part, def, &n, attribs.out());
  if (err == QZ_ERROR_not_found) return TW_OK;
  if (err) return TW_E_FAIL;
  int result = TW_OK;
  // Unlike KrMSMRemoveAllAttributes, this stops at the first owner that cannot be read, and the
  // owners added so far stay in the list.
  for (int i = 0; i < n && result == TW_OK; ++i) {
    int owner = 0;
    if (QZ_ATTRIB_ask_owner(attribs[i], &owner)) result = TW_E_FAIL;
    else owners->add(owner);
  }
  return result;
}

int KrMSMFindAttributeWithThisId(int part, int value, TAG_LIST *faces) {
  if (!part || !faces) return TW_E_INVALIDARG;
  faces->reset();
  const int def = TWGetTemporarySMAttributeDef();
  // A missing definition counts as no match here and returns success, where
  // KrMSMGetAllAttributeOwners returns TW_E_FAIL for it.
  if (!def) return TW_OK;
  // The filter asks for integer 0 of field 0 to equal the value, so the kernel does the matching
  // and no topology is walked.
  const QZ_ATTRIB_int_filter_t filter{0, 0, QZ_LOGICAL_true, value};
  int n = 0;
  TWKernelArray<int> owners;
  const int err = QZ_PART_ask_attrib_owners(part, def, 1, &filter, &n, owners.out());
  if (err == QZ_ERROR_not_found) return TW_OK;
  if (err) return TW_E_FAIL;
  int result = TW_OK;
  for (int i = 0; i < n; ++i) {
    int klass = 0;
    if (QZ_ENTITY_ask_class(owners[i], &klass)) {
      result = TW_E_FAIL;
      break;
    }
    // Edges and vertices can carry the same temporary markers, so matching owners of other classes
    // are dropped.
    if (klass == QZ_CLASS_face) faces->add(owners[i]);
  }
  return result;
}

int KrMSMFindEdgesWithAttributeValue(int entity, int value, TAG_LIST *edges) {
  return FindTopologyWithValue(entity, TWEdgeClass, value, edges);
}

int KrMSMFindVerticesWithAttributeValue(int entity, int value, TAG_LIST *vertices) {
  if (!entity || !vertices) return TW_E_INVALIDARG;
  // Emptying comes before the search, so a failed search does not leave vertices of an earlier
  // call in the list. The edge version does not empty its list, and results of several calls add
  // up there.
  vertices->purge();
  return FindTopologyWithValue(entity, TWVertexClass, value, vertices);
}

// The placements share PlaceFaceMarker and differ only in the definition, so a face can carry one
// mark of each kind side by side.
int TWSMPlaceRipReliefAttribute(const int *face) { return PlaceFaceMarker(face, TWGetSMRipReliefAttributeDef()); }
bool SMSMFaceHasRipReliefAttribute(int face) {
  const int def = TWGetSMRipReliefAttributeDef();
  int attribute = 0;
  // A missing definition, a null face and a failed query all read as no mark.
  return def && face && QZ_ENTITY_ask_first_attrib(face, def, &attribute) == QZ_ERROR_no_errors && attribute;
}
int TWSMFaceHasRipReliefAttribute(int face) { return SMSMFaceHasRipReliefAttribute(face) ? 1 : 0; }
int TWSMDeleteRipReliefAttribute(int face) {
  const int def = TWGetSMRipReliefAttributeDef();
  int deleted = 0;
  return def && face && QZ_ENTITY_delete_attribs(face, def, &deleted) == QZ_ERROR_no_errors && deleted > 0 ? 1 : 0;
}
int TWSMPlacePanelRectReliefAttribute(const int *face) {
  return PlaceFaceMarker(face, TWGetPanelRectReliefAttributeDef());
}
int TWSMPlacePanelCornerAttribute(const int *face) { return PlaceFaceMarker(face, TWGetPanelCornerAttributeDef()); }
int TWSMPlacePanelCornerDoglegAttribute(const int *face) {
  return PlaceFaceMarker(face, TWGetPanelCornerDoglegAttributeDef());
}

int TWSMGetRipReliefFaces(const int *part, TAG_LIST *faces) {
  if (!part || !faces) return QZ_ERROR_bad_argument;
  const int def = TWGetSMRipReliefAttributeDef();
  if (!def) return TW_ATTDEF_MISSING;
  // With the third member false the filter does not compare the value, so owners are found
  // whatever integer their mark holds.
  const QZ_ATTRIB_int_filter_t filter{0, 0, QZ_LOGICAL_false, 0};
  int n = 0;
  TWKernelArray<int> owners;
  const int err = QZ_PART_ask_attrib_owners(*part, def, 1, &filter, &n, owners.out());
  // "Not found" is passed on as an error here, unlike in the temporary-marker queries. The list is
  // emptied only after this point, so on any failure it keeps its earlier contents.
  if (err) return err;
  faces->purge();
  TWAddArrayToTagList(n, owners.get(), faces, 1);
  return QZ_ERROR_no_errors;
}
