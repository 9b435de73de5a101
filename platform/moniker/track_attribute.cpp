/*
 * Finds or makes two attribute definitions that differ only in name, sharing the same class and a
 * single integer field.
 */
#include "moniker/track_attribute.h"

#include <qz/qz.h>

#include "moniker/sm_attribute_defs.h"

int TWGetGenericTrackAttDef() {
  static const int fields[] = {QZ_ATTRIB_field_integer_c};
  return TWFindOrCreateAttributeDef("Tinsmith/GenericTrack", QZ_ATTDEF_class_01_c, 1, fields);
}

int KrMGetParentFaceTrackAttdef() {
  static const int fields[] = {QZ_ATTRIB_field_integer_c};
  return TWFindOrCreateAttributeDef("Tinsmith/ParentFaceTrack", QZ_ATTDEF_class_01_c, 1, fields);
}
