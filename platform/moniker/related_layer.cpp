/*
 * Finds entities related by sheet-metal id, going from the entity to its id and body and from
 * there back to the faces that carry the id. An edge is handled through its two faces: their ids,
 * and then their other-layer ids, are turned into two face lists whose common edges are the
 * answer.
 */
#include "moniker/related_layer.h"

#include <qz/qz.h>

#include "math/status_codes.h"
#include "moniker/fab_accessors.h"
#include "taglist/tag_list.h"

namespace {

// Knows faces and edges; another class gives TW_E_FAIL.
int BodyOf(int entity, int *body) {
  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(entity, &klass)) return TW_E_FAIL;
  if (klass == QZ_CLASS_face) return QZ_FACE_ask_body(entity, body) ? TW_E_FAIL : TW_OK;
  if (klass == QZ_CLASS_edge) return QZ_EDGE_ask_body(entity, body) ? TW_E_FAIL : TW_OK;
  return TW_E_FAIL;
}

// The edges shared by a face with id a and a face with id b.
int EdgesBetween(int body, TWSMID a, TWSMID b, TAG_LIST *edges) {
  // One id can stand for several faces, hence lists rather than single tags.
  TAG_LIST facesA, facesB;
  if (!TWSMConvertIDtoFace(body, a, &facesA) || !TWSMConvertIDtoFace(body, b, &facesB)) return TW_E_FAIL;
  return TWSMFindCommonEdgesBetweenTagLists(facesA, facesB, edges) ? TW_E_FAIL : TW_OK;
}

}  // namespace

int TWSMGetRelatedLayerEntities(int entity, TAG_LIST *entities) {
  TWSMID id{};
  int body = 0;
  if (!entities || TWSMGetSMID(entity, &id) < 0 || BodyOf(entity, &body)) return TW_E_FAIL;
  return TWSMConvertIDtoFace(body, id, entities) ? TW_OK : TW_E_FAIL;
}

int TWSMGetAllRelatedLayerEdges(int edge, TAG_LIST *sameLayer, TAG_LIST *otherLayer) {
  int n = 0, body = 0;
  QZ_tag_t *faces = nullptr;
  if (!sameLayer || !otherLayer || QZ_EDGE_ask_faces(edge, &n, &faces) || BodyOf(edge, &body)) {
    // Also reached when BodyOf fails after the faces were fetched, so the array has to be released
    // here too.
    QZ_MEMORY_free(faces);
    return TW_E_FAIL;
  }
  TWSMID ids[2] = {}, others[2] = {};
  // The count test comes first because it guards the reads of faces[0] and faces[1]; an edge with
  // one face, or with three, fails here.
  const bool read = n == 2 && TWSMGetSMID(faces[0], &ids[0]) >= 0 && TWSMGetSMID(faces[1], &ids[1]) >= 0 &&
                    TWSMGetOtherLayerSMID(faces[0], &others[0]) >= 0 &&
                    TWSMGetOtherLayerSMID(faces[1], &others[1]) >= 0;
  // Released before the result is tested, so both outcomes free it.
  QZ_MEMORY_free(faces);
  if (!read) return TW_E_FAIL;
  const int status = EdgesBetween(body, ids[0], ids[1], sameLayer);
  // The other layer is asked only when the first search succeeded; if it then fails, sameLayer may
  // already hold edges.
  return status ? status : EdgesBetween(body, others[0], others[1], otherLayer);
}
