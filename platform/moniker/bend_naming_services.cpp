/*
 * Answers questions about faces and edges from their kernel attributes, and marks certain edges
 * with the kernel's no-merge attribute. Ask wraps the kernel's list queries for the body, edge and
 * vertex lookups. The edge service is the one that changes the model, and it does so only after
 * all its tests have passed.
 */
#include "moniker/bend_naming_services.h"

#include <qz/qz.h>

#include <vector>

#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "moniker/monikers.h"

namespace {

constexpr int kFailed = -1;

// Copies the kernel's array into the vector and frees it, so callers own nothing. On failure the
// vector is left as it was.
bool Ask(QZ_error_t (*query)(QZ_tag_t, int *, QZ_tag_t **), int of, std::vector<int> *out) {
  int n = 0;
  QZ_tag_t *tags = nullptr;
  if (query(of, &n, &tags) != QZ_ERROR_no_errors) return false;
  out->assign(tags, tags + n);
  QZ_MEMORY_free(tags);
  return true;
}

bool IsSheetMetalFace(int face) {
  int attribute = 0;
  return TWSMHasSMFaceAttribute(face, &attribute) || TWSMHasSMBendAttribute(face, &attribute) ||
         TWSMHasSMDeformBendAttribute(face, &attribute);
}

bool HasNoMerge(int edge, int definition) {
  int n = 0;
  QZ_tag_t *attributes = nullptr;
  if (QZ_ENTITY_ask_attribs(edge, definition, &n, &attributes) != QZ_ERROR_no_errors) return false;
  QZ_MEMORY_free(attributes);
  return n > 0;
}

// True when a vertex of the edge lies on an edge of a face with a bend attribute.
bool TouchesBend(int edge) {
  QZ_tag_t vertices[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, vertices) != QZ_ERROR_no_errors) return false;
  for (int vertex : vertices) {
    std::vector<int> faces;
    // A missing vertex or a failed query only skips this end; the other end can still find a bend.
    if (!vertex || !Ask(QZ_VERTEX_ask_faces, vertex, &faces)) continue;
    for (int face : faces) {
      int bend = 0;
      if (TWSMHasSMBendAttribute(face, &bend)) return true;
    }
  }
  return false;
}

}  // namespace

// Only the face class is accepted. The lists are appended to, not cleared, so what the caller had
// in them stays.
int KrMMNKRDoMonikerAttributesExist(int body, int topolClass, TAG_LIST *named, TAG_LIST *unnamed) {
  if (!body || topolClass != QZ_CLASS_face) return kFailed;
  std::vector<int> faces;
  if (!Ask(QZ_BODY_ask_faces, body, &faces)) return kFailed;
  for (int face : faces) {
    TAG_LIST *to = KrMHasMoniker(face) ? named : unnamed;
    if (to) to->add(face);
  }
  return 0;
}

int KrMGetFirstMonikerSIDAttribute(int entity, int *identifier) {
  if (!identifier) return kFailed;
  *identifier = 0;
  return KrMMNKRGetSegmentId(entity, identifier) < 0 ? kFailed : 0;
}

// The identifier serves as its own segment number: 7 gives 7, and 0 gives -1.
int KrMSegmentNumberOfSID(int identifier) { return identifier ? identifier : -1; }

int TWAddNoMergeAtttribForEdgeThatSplitsThicknessFaceAtBend(int edge, int *added, int *kept) {
  if (!edge || !added || !kept) return kFailed;
  *added = *kept = 0;
  QZ_tag_t definition = 0;
  if (QZ_ATTDEF_find(QZ_ATTDEF_no_merge_name, &definition) != QZ_ERROR_no_errors || !definition) return kFailed;
  // Tested before the geometry, so a repeated call reports the edge as kept and does not add a
  // second attribute.
  if (HasNoMerge(edge, definition)) {
    *kept = 1;
    return 0;
  }
  std::vector<int> faces;
  if (!Ask(QZ_EDGE_ask_faces, edge, &faces)) return kFailed;
  // An edge without exactly two faces is no boundary between thickness faces; it returns 0 with
  // both flags still 0, as does an edge that ends on no bend.
  if (faces.size() != 2 || IsSheetMetalFace(faces[0]) || IsSheetMetalFace(faces[1]) || !TouchesBend(edge)) return 0;
  QZ_tag_t attribute = 0;
  if (QZ_ATTRIB_create_empty(edge, definition, &attribute) != QZ_ERROR_no_errors) return kFailed;
  *added = 1;
  return 0;
}
