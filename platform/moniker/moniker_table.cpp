/*
 * Finds or makes two integer attribute definitions by name, and reads or deletes the moniker-table
 * attributes built on one of them. Definition tags are not cached here: each request asks the
 * kernel by name and creates the definition only when the lookup yields none. Reading keeps a
 * missing definition, which is a failure, apart from an entity that has no attribute, which
 * answers 1.
 */
#include "moniker/moniker_table.h"

#include <qz/qz.h>

#include "math/status_codes.h"
#include "moniker/sm_attribute_defs.h"

namespace {

constexpr const char *kMonikerTableName = "Tinsmith/MonikerTable";
constexpr const char *kTempSurfDataName = "Tinsmith/TempSurfData";

// A definition of one integer field, found by name or made.
int IntegerDefinition(const char *name) {
  QZ_tag_t def = 0;
  if (QZ_ATTDEF_find(name, &def) != QZ_ERROR_no_errors) return 0;
  if (def) return def;
  // One field is enough for a pair, as an integer field holds a list: the reader below takes
  // entries 0 and 1 of field 0.
  static const int fields[] = {QZ_ATTRIB_field_integer_c};
  QZ_ATTDEF_sf_t sf{};
  sf.name = name;
  sf.attdef_class = QZ_ATTDEF_class_01_c;
  sf.n_fields = 1;
  sf.field_types = fields;
  if (QZ_ATTDEF_create(&sf, &def) != QZ_ERROR_no_errors) return 0;
  return def;
}

}  // namespace

int KrMMonikerTableGetAttribDef() { return IntegerDefinition(kMonikerTableName); }

int TWGetTempSurfDataAttdef() { return IntegerDefinition(kTempSurfDataName); }

int KrMGetMonikerTableAttribute(int entity, int *value, int *first) {
  const int def = KrMMonikerTableGetAttribDef();
  if (!def || !value) return TW_E_FAIL;
  QZ_tag_t attribute = 0;
  if (QZ_ENTITY_ask_first_attrib(entity, def, &attribute) != QZ_ERROR_no_errors) return TW_E_FAIL;
  if (!attribute) return 1;
  // Both integers are read into locals first, so a failed read leaves the caller's values
  // untouched.
  int a = 0, b = 0;
  if (QZ_ATTRIB_ask_nth_int(attribute, 0, 0, &a) != QZ_ERROR_no_errors ||
      QZ_ATTRIB_ask_nth_int(attribute, 0, 1, &b) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  *value = b;
  if (first) *first = a;
  return TW_OK;
}

int TWSMDeleteMonikerTableAndMarkAttributes(int entity) {
  const int table = KrMMonikerTableGetAttribDef();
  const int mark = TW_get_mark_attribute_definition();
  if (!table || !mark) return TW_E_FAIL;
  int n = 0;
  QZ_ENTITY_delete_attribs(entity, table, &n);
  QZ_ENTITY_delete_attribs(entity, mark, &n);
  return TW_OK;
}
