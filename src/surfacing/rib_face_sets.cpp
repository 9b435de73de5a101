/*
 * Sorts face sets by the attributes on their faces and edges, and gathers the faces that a boolean
 * will use. Control runs from get_selected_tool_faces_for_boolean through
 * process_surviving_faceset, once per candidate set, to faceset_of_interest, whose answer comes
 * before the delete and mark tests. The return value tells only whether the queries worked;
 * answers come back through flags and lists, which are added to and not cleared first. The rib
 * state is read during these calls, so it must be set beforehand.
 */
#include "surfacing/rib_face_sets.h"

#include <qz/qz.h>

#include <cstdio>
#include <vector>

#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "moniker/sm_attribute_defs.h"
#include "surfacing/rib_state.h"

namespace {

// Presence is all that counts, so asking for the first attribute is enough. On a failed query the
// flag keeps its old value.
int HasAttrib(int entity, int definition, int *flag) {
  QZ_tag_t a = 0;
  if (QZ_ENTITY_ask_first_attrib(entity, definition, &a) != QZ_ERROR_no_errors) return 0;
  *flag = a ? 1 : 0;
  return 1;
}

bool WebWithoutExtension() {
  const KrMRibState &s = KrMGetRibState();
  return s.kind == KrMWebKind && !s.extend;
}

}  // namespace

// The mode is compared with a flag that is 0 or 1, so any other mode selects nothing. After a
// failure, out still holds the faces found so far.
int get_faces_with_attribute(TAG_LIST *faces, int mode, int definition, TAG_LIST *out) {
  for (int face : faces->to_vector()) {
    int has = 0;
    if (!HasAttrib(face, definition, &has)) return 0;
    if (has == mode) out->add(face);
  }
  return 1;
}

int KrMGetFacesWithAttribute(TAG_LIST *faces, int definition, TAG_LIST *out) {
  return get_faces_with_attribute(faces, 1, definition, out);
}

int KrMFaceHasKeepAttribute(int keepDefinition, int face, int *flag) { return HasAttrib(face, keepDefinition, flag); }

int KrMHasMarkedEdge(TAG_LIST *faces, int *flag) {
  *flag = 0;
  const int mark = TW_get_mark_attribute_definition();
  for (int face : faces->to_vector()) {
    std::vector<int> edges;
    if (TWAskKernelList(QZ_FACE_ask_edges, face, &edges) != QZ_ERROR_no_errors) return 0;
    for (int edge : edges) {
      // Each call overwrites the flag, so the loop has to stop at the first marked edge, or a
      // later unmarked one would reset it to 0.
      if (!HasAttrib(edge, mark, flag)) return 0;
      if (*flag) return 1;
    }
  }
  return 1;
}

int faceset_of_interest(TAG_LIST *faceSet, TAG_LIST *companionFaces, TAG_LIST *keptFaces, int *flag) {
  *flag = 0;
  const int keep = TW_get_keep_attribute_definition();
  if (!get_faces_with_attribute(faceSet, 1, keep, keptFaces)) {
    std::printf("Failed in get_faces_with_attribute\n");
    return 0;
  }
  if (keptFaces->valid_count() > 0) {
    *flag = 1;
    return 1;
  }
  // Returning 1 with the flag at 0 means "not of interest", which is not a failure.
  if (!WebWithoutExtension() || !companionFaces) return 1;
  TAG_LIST companionKept;
  if (!get_faces_with_attribute(companionFaces, 1, keep, &companionKept)) {
    std::printf("Failed in get_faces_with_attribute\n");
    return 0;
  }
  for (int face : companionKept.to_vector()) {
    TAG_LIST adjacent;
    if (!query_topology(face, TWFaceClass, &adjacent)) {
      std::printf("Failed in query topology\n");
      return 0;
    }
    // A match here sets the flag while keptFaces stays empty.
    for (int f : adjacent.to_vector())
      if (faceSet->find(f) >= 0) {
        *flag = 1;
        return 1;
      }
  }
  return 1;
}

int process_surviving_faceset(TAG_LIST *faceSet, TAG_LIST *companionFaces, TAG_LIST *toolFaces,
                              TAG_LIST *regionSelectFaces) {
  TAG_LIST kept;
  int interest = 0;
  if (!faceset_of_interest(faceSet, companionFaces, &kept, &interest)) {
    std::printf("Failed in faceset_of_interest\n");
    return 0;
  }
  if (!interest) return 1;
  TAG_LIST toDelete;
  if (!get_faces_with_attribute(faceSet, 1, TW_get_delete_attribute_definition(), &toDelete)) {
    std::printf("Failed in get_faces_with_attribute\n");
    return 0;
  }
  // Delete outweighs keep: a set with two kept faces and one to delete adds nothing.
  if (toDelete.valid_count() > 0) return 1;
  if (KrMGetRibState().extend) {
    if (kept.valid_count() == 0) {
      std::printf("We must have SOME keep faces\n");
      return 0;
    }
    int marked = 0;
    if (!KrMHasMarkedEdge(&kept, &marked)) {
      std::printf("Failed while getting attribute on entity\n");
      return 0;
    }
    // With extension on, a kept face alone is not enough; one of the kept faces must also have a
    // marked edge.
    if (!marked) return 1;
  }
  const std::vector<int> faces = faceSet->to_vector();
  if (faces.empty()) return 1;
  // A surviving set of four faces gives one face here and passes all four to the tool faces.
  regionSelectFaces->add(faces.front());
  toolFaces->add(*faceSet);
  return 1;
}

int get_selected_tool_faces_for_boolean(KrMFaceSetList companions, KrMFaceSetList candidates, TAG_LIST *toolFaces,
                                        TAG_LIST *regionSelectFaces) {
  TAG_LIST companionFaces;
  // One companion list serves all candidates; in other cases it stays empty, as
  // faceset_of_interest would not read it.
  if (WebWithoutExtension())
    for (int i = 0; i < companions.count; ++i) companionFaces.add(companions.sets[i]);
  for (int i = 0; i < candidates.count; ++i) {
    TAG_LIST set = candidates.sets[i];
    if (!process_surviving_faceset(&set, &companionFaces, toolFaces, regionSelectFaces)) {
      std::printf("Failed in process_surviving_faceset\n");
      return 0;
    }
  }
  return 1;
}

int KrMCollectAttributeOwners(TAG_LIST *out, int definition, int part, int deleteThem) {
  TWKernelArray<QZ_tag_t> attribs;
  if (QZ_PART_ask_all_attribs(part, definition, attribs.count_out(), attribs.out()) != QZ_ERROR_no_errors) return 0;
  for (int a : attribs) {
    QZ_tag_t owner = 0;
    if (QZ_ATTRIB_ask_owner(a, &owner) != QZ_ERROR_no_errors) return 0;
    out->add(owner);
  }
  // Deleting waits until every owner has been read, since it destroys the attributes the loop
  // above walks. It goes through the whole of out, so entities already in the list on entry lose
  // theirs too.
  if (deleteThem)
    for (int owner : out->to_vector()) {
      int n = 0;
      if (QZ_ENTITY_delete_attribs(owner, definition, &n) != QZ_ERROR_no_errors) return 0;
    }
  return 1;
}

int KrMGetFacesNotBetweenSolidAndVoid(TAG_LIST *faces, TAG_LIST *out) {
  for (int face : faces->to_vector()) {
    QZ_tag_t front = 0, back = 0;
    if (QZ_FACE_ask_shells(face, &front, &back) != QZ_ERROR_no_errors) return 0;
    // One shell on both sides means one region on both, so no region query is needed. Past this
    // test, a side without a shell fails the whole call.
    if (front == back) {
      out->add(face);
      continue;
    }
    QZ_tag_t regions[2] = {0, 0};
    QZ_logical_t solid[2] = {QZ_LOGICAL_false, QZ_LOGICAL_false};
    const QZ_tag_t shells[2] = {front, back};
    for (int k = 0; k < 2; ++k)
      if (!shells[k] || QZ_SHELL_ask_region(shells[k], &regions[k]) != QZ_ERROR_no_errors ||
          QZ_REGION_is_solid(regions[k], &solid[k]) != QZ_ERROR_no_errors)
        return 0;
    if (solid[0] == solid[1]) out->add(face);
  }
  return 1;
}

int KrMDeleteFacesFromGeneralBody(TAG_LIST *faces) {
  if (!faces) return 0;
  const std::vector<int> doomed = faces->to_vector();
  // An empty list returns 0 without reaching the kernel, the same result as a failed delete.
  return !doomed.empty() && QZ_FACE_delete_from_gen_body(static_cast<int>(doomed.size()), doomed.data()) ==
                                QZ_ERROR_no_errors
             ? 1
             : 0;
}
