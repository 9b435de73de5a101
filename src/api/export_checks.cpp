#include "api/export_checks.h"

#include <qz/qz.h>

#include "kernelaccess/entity_class.h"

bool TWIsBodyTag(int tag) { return TWIsEntityOfClass(tag, QZ_CLASS_body) != 0; }

bool TWAreBodyTags(const int *tags, int count) {
  if (!tags) return false;
  for (int i = 0; i < count; ++i)
    if (!TWIsBodyTag(tags[i])) return false;
  return true;
}

bool TWIsTopolOfBody(int tag, int klass, int body) {
  if (!TWIsEntityOfClass(tag, klass)) return false;
  QZ_tag_t owner = 0;
  QZ_error_t error = QZ_ERROR_bad_argument;
  if (klass == QZ_CLASS_face) error = QZ_FACE_ask_body(tag, &owner);
  else if (klass == QZ_CLASS_edge) error = QZ_EDGE_ask_body(tag, &owner);
  else if (klass == QZ_CLASS_vertex) error = QZ_VERTEX_ask_body(tag, &owner);
  return error == QZ_ERROR_no_errors && owner == body;
}

bool TWIsStationaryOfBody(int tag, int body) {
  return TWIsBodyTag(body) && (TWIsTopolOfBody(tag, QZ_CLASS_face, body) || TWIsTopolOfBody(tag, QZ_CLASS_edge, body));
}
