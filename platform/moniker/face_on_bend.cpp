/*
 * Keeps words on faces as kernel attributes of one definition, which each function fetches before
 * it asks the kernel about them. Writing reuses the first marker a face has and creates one only
 * where none exists, so repeated writes do not pile up; reading takes that same first marker. The
 * body-wide query goes the other way, from the attributes to their owners.
 */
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
  // The first kernel error ends the loop, but faces added before it stay in the list.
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

int KrFaceOnBendSetIntAttributes(const TAG_LIST &faces, const int words[4]) {
  const int def = KrGetFaceOnBendAttributeDef();
  if (!def) return 919;
  for (int face : faces.to_vector()) {
    int n = 0;
    QZ_tag_t *attributes = nullptr;
    QZ_error_t err = QZ_ENTITY_ask_attribs(face, def, &n, &attributes);
    QZ_tag_t attribute = n > 0 ? attributes[0] : 0;
    QZ_MEMORY_free(attributes);
    // A new marker holds no words until the next call fills it; a face that already has one is
    // simply overwritten.
    if (!err && !attribute) err = QZ_ATTRIB_create_empty(face, def, &attribute);
    if (!err) err = QZ_ATTRIB_set_ints(attribute, 0, 4, words);
    if (err) return err;
  }
  return 0;
}

int KrFaceOnBendGetIntAttributes(int face, int words[4]) {
  const int def = KrGetFaceOnBendAttributeDef();
  int n = 0, nw = 0, *values = nullptr;
  QZ_tag_t *attributes = nullptr;
  int status = -1;
  // A marker with any count other than four words answers -1 and leaves the caller's array
  // untouched.
  if (def && QZ_ENTITY_ask_attribs(face, def, &n, &attributes) == QZ_ERROR_no_errors && n > 0 &&
      QZ_ATTRIB_ask_ints(attributes[0], 0, &nw, &values) == QZ_ERROR_no_errors && nw == 4) {
    for (int i = 0; i < 4; ++i) words[i] = values[i];
    status = 0;
  }
  QZ_MEMORY_free(values);
  QZ_MEMORY_free(attributes);
  return status;
}
