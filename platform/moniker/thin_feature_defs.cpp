/*
 * Finds or makes the attribute definitions of thin features, and writes and reads the end flag of
 * a profile edge. The getters pass their name and field layout through one helper, so they share
 * one attribute class. Naming an edge removes its old flag, names it by its own identifier and
 * then attaches the new flag; the reader uses the same definition to get it back.
 */
#include "moniker/thin_feature_defs.h"

#include <qz/qz.h>

#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"

namespace {

constexpr int kFailed = -1;
const int kIntField[] = {QZ_ATTRIB_field_integer_c};
const int kDoubleField[] = {QZ_ATTRIB_field_double_c};

// Class 01: copies follow splits and copied bodies, a merge keeps the attributes of every
// merged face, which is how one face comes to carry several tracks.
int Definition(const char *name, int nFields, const int *fields) {
  return TWFindOrCreateAttributeDef(name, QZ_ATTDEF_class_01_c, nFields, fields);
}

}  // namespace

int KrMGetThinfeatOffsetAttDef() { return Definition("Tinsmith/ThinfeatOffset", 1, kDoubleField); }
int KrMGetThinfeatTrackAttDef() { return Definition("Tinsmith/ThinfeatTrack", 1, kIntField); }
int KrMGetThinfeatOffsetMarkAttDef() { return Definition("Tinsmith/ThinfeatOffsetMark", 0, nullptr); }
int KrMGetThinfeatGapAttDef() { return Definition("Tinsmith/ThinfeatGap", 0, nullptr); }
int KrMGetThinfeatCapFaceAttDef() { return Definition("Tinsmith/ThinfeatCapFace", 0, nullptr); }
int KrMGetPTDAttributeDef() { return Definition("Tinsmith/ProfileToExtension", 1, kIntField); }
int KrMGetProfileEdgeEndAttributeDef() { return Definition("Tinsmith/ProfileEdgeEnd", 1, kIntField); }

int KrMMNKRCreateProfileEdgeAttribute(int, int edge, int endFlag, int id) {
  const int def = KrMGetProfileEdgeEndAttributeDef();
  if (!def || !edge) return kFailed;
  int n = 0;
  // Old flags go first, because the reader takes the first attribute it finds. A failure after
  // this point leaves the edge without its earlier flag.
  if (QZ_ENTITY_delete_attribs(edge, def, &n) != QZ_ERROR_no_errors) return kFailed;
  int identifier = 0;
  if (QZ_ENTITY_ask_identifier(edge, &identifier) != QZ_ERROR_no_errors) return kFailed;
  if (KrMReplaceMonikerName(edge, KrMMonikerLateral, identifier, id) != 0) return kFailed;
  int a = 0;
  if (QZ_ATTRIB_create_empty(edge, def, &a) != QZ_ERROR_no_errors) return kFailed;
  return QZ_ATTRIB_set_ints(a, 0, 1, &endFlag) == QZ_ERROR_no_errors ? 0 : kFailed;
}

int KrMMNKRGetProfileEdgeEndFlag(int edge, int *count, int *flag) {
  if (!count || !flag) return kFailed;
  *count = 0;
  const int def = KrMGetProfileEdgeEndAttributeDef();
  int a = 0;
  if (!def || QZ_ENTITY_ask_first_attrib(edge, def, &a) != QZ_ERROR_no_errors) return kFailed;
  // An edge without the attribute is no failure: *count stays 0 and *flag keeps what the caller
  // had in it.
  if (!a) return 0;
  int *values = nullptr;
  if (QZ_ATTRIB_ask_ints(a, 0, count, &values) != QZ_ERROR_no_errors) return kFailed;
  if (*count > 0) *flag = values[0];
  // The values come in an array from the kernel, so it is freed once the first one is copied out.
  QZ_MEMORY_free(values);
  return 0;
}
