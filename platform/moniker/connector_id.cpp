/*
 * Keeps an id as two integers in the single integer field of a named attribute definition. Placing
 * first removes what the entity held under that definition, so the reader can take the first
 * attribute it finds.
 */
#include "moniker/connector_id.h"

#include <qz/qz.h>

#include "moniker/sm_attribute_defs.h"

namespace {

int ConnectorIdDef() {
  static const int kFields[] = {QZ_ATTRIB_field_integer_c};
  return TWFindOrCreateAttributeDef("Tinsmith/ConnectorId", QZ_ATTDEF_class_01_c, 1, kFields);
}

}  // namespace

int TWSMPlaceConnectorIdAttribute(int geometry, int word0, int word1) {
  const int def = ConnectorIdDef();
  if (!def) return QZ_ERROR_bad_argument;
  int deleted = 0;
  if (const QZ_error_t err = QZ_ENTITY_delete_attribs(geometry, def, &deleted)) return err;
  QZ_tag_t attribute = 0;
  if (const QZ_error_t err = QZ_ATTRIB_create_empty(geometry, def, &attribute)) return err;
  const int words[2] = {word0, word1};
  if (const QZ_error_t err = QZ_ATTRIB_set_ints(attribute, 0, 2, words)) {
    // Without its words the new attribute is of no use, so it does not stay behind.
    QZ_ENTITY_delete(1, &attribute);
    return err;
  }
  return 0;
}

bool TWSMHasConnectorIdAttribute(int entity, int id[2]) {
  const int def = ConnectorIdDef();
  QZ_tag_t attribute = 0;
  if (!def || !entity || QZ_ENTITY_ask_first_attrib(entity, def, &attribute) || !attribute) return false;
  int n = 0;
  int *words = nullptr;
  // Anything but exactly two words counts as no id, and id is then left unwritten.
  const bool ok = QZ_ATTRIB_ask_ints(attribute, 0, &n, &words) == QZ_ERROR_no_errors && n == 2;
  if (ok && id) {
    id[0] = words[0];
    id[1] = words[1];
  }
  QZ_MEMORY_free(words);
  return ok;
}
