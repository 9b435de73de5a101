/*
 * Stores an angle and a radius on a bend as one attribute with two doubles, and reads them back.
 * Both functions look up the same attribute definition.
 */
#include "moniker/bend_edit_marks.h"

#include <qz/qz.h>

#include "moniker/sm_attribute_defs.h"

int TWSMBendSetEdited(int bend, double angle, double radius) {
  const int def = TWGetSMBendEditedAttributeDef();
  if (!def) return 0;
  int n = 0;
  // Earlier marks go first, because the reader takes the first attribute it finds.
  if (QZ_ENTITY_delete_attribs(bend, def, &n)) return 0;
  int attribute = 0;
  const double values[2] = {angle, radius};
  if (QZ_ATTRIB_create_empty(bend, def, &attribute)) return 0;
  if (QZ_ATTRIB_set_doubles(attribute, 0, 2, values)) {
    (void)QZ_ENTITY_delete(1, &attribute);  // never leave a mark without its values
    return 0;
  }
  return 1;
}

int TWSMBendGetEditedAngle(int bend, int *edited, double *angle, double *radius) {
  if (!edited) return 0;
  *edited = 0;
  const int def = TWGetSMBendEditedAttributeDef();
  int attribute = 0;
  if (!def || QZ_ENTITY_ask_first_attrib(bend, def, &attribute)) return 0;
  // No mark is a successful answer, told from a failed query by the return value 1.
  if (!attribute) return 1;
  int n = 0;
  double *values = nullptr;
  if (QZ_ATTRIB_ask_doubles(attribute, 0, &n, &values) || n < 2) {
    QZ_MEMORY_free(values);
    return 0;
  }
  *edited = 1;
  if (angle) *angle = values[0];
  if (radius) *radius = values[1];
  QZ_MEMORY_free(values);
  return 1;
}
