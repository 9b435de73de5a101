#include "moniker/face_on_bend.h"

#include <qz/qz.h>

#include "moniker/sm_attribute_defs.h"
#include "taglist/tag_list.h"

int KrGetFacesWithFaceOnBendAttributes(int body, TAG_LIST *faces) {
  const int def = KrGetFaceOnBendAttributeDef();
  if (!def) return 919;
  int n = 0;
  QZ_tag_t *attributes = nullptr;
  int err = QZ_PART_ask_all_attribs(body, def, &n, &attributes);
  for (int i = 0; i < n && !err; ++i) {
    QZ_tag_t owner = 0;
    QZ_class_t klass = 0;
    err = QZ_ATTRIB_ask_owner(attributes[i], &owner);
    if (!err) err = QZ_ENTITY_ask_class(owner, &klass);
    if (!err && klass == QZ_CLASS_face) faces->add(owner);
  }
  QZ_MEMORY_free(attributes);
  return err;
}

int KrFaceHasFaceOnBendAttribute(int face) {
  const int def = KrGetFaceOnBendAttributeDef();
  int n = 0;
  QZ_tag_t *attributes = nullptr;
  const bool has = def && QZ_ENTITY_ask_attribs(face, def, &n, &attributes) == QZ_ERROR_no_errors && n > 0;
  QZ_MEMORY_free(attributes);
  return has ? 1 : 0;
}
