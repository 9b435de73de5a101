/*
 * Turns attributed base-body faces into the bodies the thin wall is built from. The cavity is
 * first tried as one solid made straight from the walls; a smooth open boundary, or an error other
 * than a split or rejected result, leads to hollowing a scratch copy instead. Either solid then
 * gets its missing attributes and, unless the hollow already moved them, has its walls offset.
 * Caps go their own way: connected groups become sheets, lose inherited holes and are offset. The
 * attributes are the shared state, since faces are found again by their marks after a copy or a
 * move.
 */
#include "surfacing/thin_body_from_faces.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "diagnostics/body_check.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/kernel_wrappers_blend.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/kernel_wrappers_repair.h"
#include "kernelaccess/model_checks.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/sm_attribute_defs.h"
#include "surfacing/thin_attributes.h"
#include "surfacing/thin_cap_wires.h"
#include "surfacing/thin_wall.h"

namespace {

// A vertex already carrying a delete attribute answers this; the attribute is there all the same.
constexpr int kAttributeAlreadyThere = 5020;

void DeleteBodies(int n, const QZ_tag_t *bodies) {
  if (n > 0) (void)QZ_ENTITY_delete(n, bodies);  // bodies the step rejects: nothing reads them again
}

// The one solid of the faces, checked: 73 for another count, 5061 when the kernel or the forced
// check rejects it (the bodies are deleted then).
int OneCheckedSolid(const std::vector<int> &faces, int *body, bool secondCall) {
  TWKernelArray<QZ_tag_t> bodies;
  TWKernelArray<int> checks;
  const int err = TW_QZ_FACE_make_solid_bodies(static_cast<int>(faces.size()), faces.data(), QZ_FACE_heal_parent_c,
                                               QZ_LOGICAL_true, bodies.count_out(), bodies.out(), checks.out());
  if (err) return err;
  if (bodies.count() != 1) {
    std::printf(secondCall ? "nBodies != 1 in second call to QZ_FACE_make_solid_bodies\n"
                           : "nBodies != 1 in KrMMakeSolidFromFaces\n");
    DeleteBodies(bodies.count(), bodies.get());
    return KrMThinNotOneSolid;
  }
  int faults = 0;
  TWKernelArray<QZ_check_fault_t> faultList;
  // A body that already failed the kernel's local check skips TWCheckBody and gets the same
  // verdict. That verdict is tested before the plain error below: a rejected body gives 5061, any
  // other check error keeps its own code. KrMMakeSolidFromFaces stops at the first and tries the
  // hollow after the second.
  const int check = (checks && checks[0] == QZ_local_check_failed_c)
                        ? TW_BODY_CHECK_FAULTS
                        : TWCheckBody(bodies[0], nullptr, &faults, faultList.out(), 1);
  if (check == TW_BODY_CHECK_FAULTS || faults > 0) {
    DeleteBodies(1, bodies.get());
    return KrMThinBodyRejected;
  }
  if (check) {
    DeleteBodies(1, bodies.get());
    return check;
  }
  *body = bodies[0];
  return 0;
}

// The hollow route: the base's copy hollowed at its walls; the solid of the inner faces.
int HollowedSolid(int baseBody, int *body) {
  // The hollow changes the body it works on, so it gets a scratch copy and the base stays as it
  // was. The copy's faces have tags of their own, which is why the walls are read from the copy by
  // their marks.
  CTWScratchBody copy;
  int err = QZ_ENTITY_copy(baseBody, copy.Out());
  if (err) return err;
  std::vector<int> faces;
  std::vector<double> offsets;
  if ((err = KrMReadMarkedFacesWithOffsets(copy.Get(), false, &faces, &offsets))) return err;
  std::vector<int> moved;
  std::vector<double> by;
  for (size_t i = 0; i < faces.size(); ++i)
    if (std::fabs(offsets[i]) > tw::kLinearTolerance) {
      moved.push_back(faces[i]);
      by.push_back(offsets[i]);
    }
  std::vector<QZ_tag_t> inner(faces.size() + 1, 0);
  if ((err = TW_QZ_FACE_hollow(static_cast<int>(moved.size()), moved.data(), by.data(), tw::kPointTolerance, nullptr,
                               inner.data())))
    return err;
  // With offsets 2.0, 0.0 and -1.5 two faces were hollowed, so two of the four slots are kept; a
  // wall with no offset yields no inner face.
  inner.resize(moved.size());
  if ((err = OneCheckedSolid(inner, body, true))) return err;
  TW_BODY_save_to_file(*body, "thinsolid");
  return 0;
}

int OffsetFaces(const std::vector<int> &faces, const std::vector<double> &offsets) {
  // No faces counts as success: a solid or sheet without marked faces simply has nothing to move.
  if (faces.empty()) return 0;
  return TW_QZ_FACE_offset(static_cast<int>(faces.size()), faces.data(), offsets.data(), tw::kPointTolerance,
                           QZ_LOGICAL_false);
}

}  // namespace

int KrMMakeSolidFromFaces(int baseBody, TAG_LIST *wallFaces, TAG_LIST *gapFaces, TAG_LIST *capFaces,
                          TAG_LIST *extraCaps, int *isSolid, int *body) {
  *isSolid = 0;
  QZ_tag_t partition = 0;
  int err = QZ_ENTITY_ask_partition(baseBody, &partition);
  if (err) return err;
  int solid = 0;
  bool hollowed = false;
  // Starting from a failure code sends a base with a smooth open boundary edge straight to the
  // hollow, without trying the direct solid.
  err = TW_E_FAIL;
  if (!KrMHasSmoothOpenBoundaryEdge(baseBody)) {
    std::vector<int> marked;
    std::vector<double> offsets;
    if ((err = KrMReadMarkedFacesWithOffsets(baseBody, false, &marked, &offsets))) return err;
    err = OneCheckedSolid(marked, &solid, false);
    // These two codes are final. Any other error from the direct attempt falls through to the
    // hollow.
    if (err == KrMThinNotOneSolid || err == KrMThinBodyRejected) return err;
  }
  if (err) {
    if ((err = HollowedSolid(baseBody, &solid))) return err;
    // The hollow has placed the walls at their offsets; the flag keeps the offset step below from
    // moving them a second time.
    hollowed = true;
  }
  // The guard holds the solid through the early returns that follow; Release at the end hands the
  // result to the caller.
  CTWScratchBody owner(solid);
  *isSolid = 1;
  // This must come before the steps below, which find gaps, walls and caps on the solid by their
  // attributes.
  if ((err = KrMTransferThinfeatAttributesByGeometry(solid, wallFaces, gapFaces))) return err;
  {
    TWKernelArray<int> gaps;
    int n = 0;
    if ((err = KrMGetThinfeatGapFaces(solid, &n, gaps.out()))) return err;
    if (capFaces && capFaces->valid_count() > 0) {
      *isSolid = 0;
    } else {
      for (int i = 0; i < n; ++i) {
        const int gap = gaps[static_cast<size_t>(i)];
        int source = 0;
        if (KrMGetThinfeatTrack(gap, &source) != 0) continue;
        // The lookup comes before the add, so only a source not yet listed turns the result into a
        // sheet. With extraCaps {12} and gaps tracked to 12 and 15, 15 is new and *isSolid becomes
        // 0; with {12, 15} listed beforehand the solid stays.
        if (extraCaps->find(source) < 0) *isSolid = 0;
        (void)KrMDeleteThinfeatGapAttributes(gap);
        // The cap mark goes on the base-body face named by the track, while the gap mark is
        // removed from the solid's face. Later copies of the base face can then carry the cap
        // mark.
        if ((err = KrMSetThinfeatCapFace(source))) return err;
        extraCaps->add(source);
      }
    }
  }
  std::vector<int> marked;
  std::vector<double> offsets;
  if ((err = KrMReadMarkedFacesWithOffsets(solid, false, &marked, &offsets))) return err;
  // Counted before anything moves: a wall that was lost, split or left without its mark shows up
  // here as a different number.
  if (static_cast<int>(marked.size()) != wallFaces->valid_count()) return KrMThinWallCountChanged;
  // The walls move on the solid, before they are taken as a sheet: the solid's neighbours bound
  // them where they meet after the move, which a sheet's free edges cannot tell.
  if (!hollowed) {
    if ((err = OffsetFaces(marked, offsets))) {
      KrMSetThinFeatureError(KrMThinErrorWallOffset);
      return err;
    }
    std::vector<int> caps;
    std::vector<double> capOffsets;
    if (*isSolid) {
      if ((err = KrMReadMarkedFacesWithOffsets(solid, true, &caps, &capOffsets))) return err;
      // Caps of the solid move by the negated offset, a stored 2.0 as -2.0, whereas
      // KrMCreateCapSheets applies the stored value to its sheets.
      for (double &o : capOffsets) o = -o;
      if ((err = OffsetFaces(caps, capOffsets))) {
        KrMSetThinFeatureError(KrMThinErrorCapOffset);
        return err;
      }
    }
  }
  if (!*isSolid) {
    // The walls are read again so that the sheet is made from the faces as they stand after the
    // offset.
    if ((err = KrMReadMarkedFacesWithOffsets(solid, false, &marked, &offsets))) return err;
    int sheet = 0;
    if ((err = KrMMakeThinSheet(marked, &sheet))) return err;
    owner.Reset(sheet);
  }
  *body = owner.Release();
  return 0;
}

int KrMDeleteInternalLoops(int sheet, int which, TAG_LIST *tracked) {
  std::vector<int> faces;
  int err = TWAskKernelList(QZ_BODY_ask_faces, sheet, &faces);
  if (err) return err;
  // Loops and faces are gathered first and deleted afterwards, so the topology being walked does
  // not change underway.
  std::vector<int> loopsToDelete, facesToDelete;
  for (int face : faces) {
    if (!(which ? KrMHasThinfeatOffsetMark(face) : KrMHasThinfeatCapFace(face))) continue;
    std::vector<int> loops;
    if ((err = TWAskKernelList(QZ_FACE_ask_loops, face, &loops))) return err;
    for (int loop : loops) {
      int type = 0;
      if ((err = QZ_LOOP_ask_type(loop, &type))) return err;
      if (type != QZ_LOOP_type_inner_c && type != QZ_LOOP_type_likely_inner_c) continue;
      std::vector<int> fins;
      if ((err = TWAskKernelList(QZ_LOOP_ask_fins, loop, &fins))) return err;
      bool touchesWall = false;
      for (int fin : fins) {
        QZ_tag_t next = 0, other = 0;
        if ((err = QZ_FIN_ask_next_of_edge(fin, &next))) return err;
        // A fin without a partner lies on a free edge, with no face across it to judge.
        if (!next || next == fin || (err = QZ_FIN_ask_face(next, &other))) continue;
        if (KrMHasThinfeatOffsetMark(other)) {
          // One wall neighbour is enough to keep the loop, but its other neighbours that are not
          // walls are still listed for deletion.
          touchesWall = true;
        } else if (std::find(facesToDelete.begin(), facesToDelete.end(), other) == facesToDelete.end()) {
          facesToDelete.push_back(other);
        }
      }
      if (!touchesWall) loopsToDelete.push_back(loop);
    }
  }
  int mark = 0;
  for (int face : facesToDelete) {
    int source = 0;
    // The track is read before the deletion, because the attribute goes with the face.
    if (tracked && KrMGetThinfeatTrack(face, &source) == 0) tracked->remove(source);
    QZ_tag_t partition = 0, pmark = 0;
    if ((err = QZ_ENTITY_ask_partition(sheet, &partition)) || (err = QZ_PARTITION_make_pmark(partition, &pmark))) break;
    TWReplaceMarkInSlot(&mark, pmark);
    err = QZ_FACE_delete_from_sheet_body(face);
    // Here 73 comes from the kernel's face deletion. The sheet is rolled back to the mark set just
    // before this face and the next face is tried; other errors end the loop.
    if (err == KrMThinNotOneSolid) {
      err = TWPmarkGoto(mark, 0);
      if (err) break;
      continue;
    }
    if (err) break;
  }
  if (!err && !loopsToDelete.empty()) {
    QZ_tag_t partition = 0, pmark = 0;
    if (!(err = QZ_ENTITY_ask_partition(sheet, &partition)) && !(err = QZ_PARTITION_make_pmark(partition, &pmark))) {
      TWReplaceMarkInSlot(&mark, pmark);
      for (int loop : loopsToDelete)
        if ((err = QZ_LOOP_delete_from_sheet_body(loop))) break;
      // The loops share one mark, so a failure undoes all of their deletions. The caller then gets
      // the rollback's result: 0 when the sheet was restored.
      if (err) err = TWPmarkGoto(mark, 0);
    }
  }
  if (err) TWTraceError(0, 0, err, nullptr, "PartBrep\\THINFEAT\\DEV\\SRC\\thnfutil", __LINE__, "KrMDeleteInternalLoops");
  // The last mark only guarded this call: keeping it would hold a snapshot nothing returns to.
  TWDropMark(mark);
  return err;
}

int KrMCollectConnectedCapFaces(int face, TAG_LIST *group) {
  return KrMCollectConnectedFaces(face, KrMIsCapFaceCallback, nullptr, group);
}

int KrMCreateCapSheets(TAG_LIST *capFaces, TAG_LIST *wallFaces, TAG_LIST *capSheets) {
  TAG_LIST grouped;
  const int deleteDef = TW_get_delete_attribute_definition();
  for (int cap : capFaces->to_vector()) {
    // With caps 4, 5 and 9, where 4 touches 5, the first pass groups {4, 5}, 5 is skipped here and
    // 9 forms the second sheet.
    if (grouped.find(cap) >= 0) continue;
    TAG_LIST group;
    group.add(cap);
    int err = KrMCollectConnectedCapFaces(cap, &group);
    if (err) return err;
    grouped.add(group);
    TAG_LIST common;
    if ((err = KrMCollectCommonEdges(wallFaces, &group, &common))) return err;
    for (int edge : common.to_vector()) {
      int kind = 0;
      // Only concave edges between the walls and this group are tagged; one whose convexity cannot
      // be found is passed over.
      if (TWFindEdgeConvexity(edge, &kind) != 0 || kind != TWConvexityConcave) continue;
      QZ_tag_t a = 0;
      if ((err = QZ_ATTRIB_create_empty(edge, deleteDef, &a))) return err;
      QZ_tag_t ends[2] = {0, 0};
      if ((err = QZ_EDGE_ask_vertices(edge, ends))) return err;
      // Neighbouring edges share end vertices, so a vertex may already be tagged; an edge may also
      // lack a vertex, given as 0.
      for (QZ_tag_t v : ends)
        if (v && (err = QZ_ATTRIB_create_empty(v, deleteDef, &a)) && err != kAttributeAlreadyThere) return err;
    }
    int sheet = 0;
    if ((err = KrMMakeThinSheet(group.to_vector(), &sheet))) return err;
    // The sheet stands for the cap faces as they are; the loops a group inherits are closed.
    if ((err = KrMDeleteInternalLoops(sheet, 0, nullptr))) return err;
    std::vector<int> caps;
    std::vector<double> offsets;
    // Read after the hole removal, so the offset works on the cap faces that are left.
    if ((err = KrMReadMarkedFacesWithOffsets(sheet, true, &caps, &offsets))) return err;
    if ((err = OffsetFaces(caps, offsets))) {
      KrMSetThinFeatureError(KrMThinErrorCapOffset);
      return err;
    }
    capSheets->add(sheet);
    TW_BODY_save_to_file(sheet, "CapSheet");
  }
  return 0;
}
