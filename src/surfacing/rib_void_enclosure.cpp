/*
 * Makes the void regions in front of given faces solid, and gathers the faces bordering two face
 * sets. Both functions work from face tags through kernel queries, share no state between calls,
 * and return 1 on success or 0 as soon as a query fails.
 */
#include "surfacing/rib_void_enclosure.h"

#include <qz/qz.h>

#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "surfacing/rib_state.h"

int KrMEncloseVoidsBehindFaces(TAG_LIST *faces, unsigned computeVersion) {
  bool counted = false;
  for (int face : faces ? faces->to_vector() : std::vector<int>()) {
    QZ_tag_t front = 0, back = 0;
    if (QZ_FACE_ask_shells(face, &front, &back) != QZ_ERROR_no_errors || !front || !back) return 0;
    // The same shell on both sides means the face separates nothing, so it is passed over without
    // counting.
    if (front == back) continue;
    QZ_tag_t region = 0;
    QZ_logical_t solid = QZ_LOGICAL_false;
    if (QZ_SHELL_ask_region(front, &region) != QZ_ERROR_no_errors) return 0;
    // The space outside the body encloses nothing and can never become material.
    QZ_tag_t body = 0;
    TWKernelArray<QZ_tag_t> regions;
    int n = 0;
    if (QZ_FACE_ask_body(face, &body) != QZ_ERROR_no_errors ||
        QZ_BODY_ask_regions(body, &n, regions.out()) != QZ_ERROR_no_errors)
      return 0;
    if (n > 0 && regions[0] == region) continue;
    if (QZ_REGION_is_solid(region, &solid) != QZ_ERROR_no_errors) return 0;
    // Several faces can bound one cell: the first makes it solid, the next ones arrive here and
    // count it as success.
    if (solid) {
      counted = true;
      continue;
    }
    if (QZ_REGION_make_solid(region) != QZ_ERROR_no_errors) return 0;
    if (computeVersion < 2) {
      counted = true;
      continue;
    }
    if (QZ_REGION_is_solid(region, &solid) != QZ_ERROR_no_errors) return 0;
    counted = counted || solid;
  }
  if (counted) return 1;
  KrMSetRibFailureReason(KrMRibReasonNothingKept);
  return 0;
}

int KrMCollectOuterNeighbourFaces(TAG_LIST *first, TAG_LIST *second, TAG_LIST *out) {
  *out = TAG_LIST();
  TAG_LIST gathered;
  for (TAG_LIST *list : {first, second})
    for (int face : list->to_vector()) {
      TAG_LIST adjacent;
      if (!query_topology(face, TWFaceClass, &adjacent)) {
        *out = TAG_LIST();
        return 0;
      }
      // Duplicates and members of the two lists may pile up here; the last loop sorts them out.
      gathered.add_no_check(adjacent);
    }
  for (int face : gathered.to_vector())
    if (first->find(face) < 0 && second->find(face) < 0) out->add(face);
  return 1;
}
