/*
 * Picks the kernel query that fits the entity's class and calls it in one place, so both kernel
 * steps turn an error into 0.
 */
#include "featurecore/entity_body.h"

#include <qz/qz.h>

int KrMGetBodyFromEntity(int entity) {
  QZ_class_t cls = 0;
  if (QZ_ENTITY_ask_class(entity, &cls)) return 0;
  // The seven queries share this signature; a class outside the switch returns before the call.
  QZ_error_t (*ask)(QZ_tag_t, QZ_tag_t *) = nullptr;
  switch (cls) {
    case QZ_CLASS_face: ask = QZ_FACE_ask_body; break;
    case QZ_CLASS_edge: ask = QZ_EDGE_ask_body; break;
    case QZ_CLASS_vertex: ask = QZ_VERTEX_ask_body; break;
    case QZ_CLASS_loop: ask = QZ_LOOP_ask_body; break;
    case QZ_CLASS_fin: ask = QZ_FIN_ask_body; break;
    case QZ_CLASS_shell: ask = QZ_SHELL_ask_body; break;
    case QZ_CLASS_region: ask = QZ_REGION_ask_body; break;
    default: return entity;
  }
  QZ_tag_t body = 0;
  return ask(entity, &body) ? 0 : body;
}
