/*
 * Stores one integer on an entity as a kernel attribute. Writing deletes the attributes of the
 * definition before it creates the new one, so the reader, which looks only at the first, finds
 * the latest value.
 */
#include "moniker/flat_pattern_marker.h"

#include <qz/qz.h>

#include "moniker/sm_attribute_defs.h"

int TWSMPutFlatPatternAttribute(int entity, int value) {
  const int def = TWGetSMFlatPatternAttributeDef();
  if (!def) return 919;
  int deleted = 0;
  QZ_tag_t attribute = 0;
  int err = QZ_ENTITY_delete_attribs(entity, def, &deleted);
  if (!err) err = QZ_ATTRIB_create_empty(entity, def, &attribute);
  if (!err) err = QZ_ATTRIB_set_ints(attribute, 0, 1, &value);
  return err;
}

int TWSMHasFlatPatternAttribute(int entity, int *value) {
  const int def = TWGetSMFlatPatternAttributeDef();
  int n = 0;
  QZ_tag_t *attributes = nullptr;
  if (!def || QZ_ENTITY_ask_attribs(entity, def, &n, &attributes) || n < 1) {
    QZ_MEMORY_free(attributes);
    return 0;
  }
  int count = 0;
  int *values = nullptr;
  // A marker without an integer counts as absent, and *value then stays as it was.
  const bool read = QZ_ATTRIB_ask_ints(attributes[0], 0, &count, &values) == QZ_ERROR_no_errors && count > 0;
  if (read && value) *value = values[0];
  QZ_MEMORY_free(values);
  QZ_MEMORY_free(attributes);
  return read ? 1 : 0;
}
