/*
 * Builds a thin body from the wall, gap and cap faces and subtracts it from the base body. The
 * roles, offsets and source tags are written on the faces first, because later steps are handed
 * only a body or sheet and find these values there. BuildThinBody then takes a ready solid if one
 * can be made; otherwise it prepares a copied sheet, extends it, meets it with cap sheets, traces
 * the side sheets and sews everything together. Naming comes next and the subtraction last. A
 * guard object releases the working bodies and attributes on return, and failing steps leave their
 * code in the shared error record.
 */
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/kernel_call_names.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "surfacing/thin_attributes.h"
#include "surfacing/thin_body_from_faces.h"
#include "surfacing/thin_cap_wires.h"
#include "surfacing/thin_side_edges.h"
#include "surfacing/thin_trace.h"
#include "surfacing/thin_wall.h"

namespace {

// The feature whose legacy flag is read.
constexpr int kGussetFeatureType = 140;
// The kernel's answer when the copied sheet cannot be made.
constexpr int kSheetNotMade = 547;
// A topology query of the driver failed.
constexpr int kQueryFailed = 3;
// The side-edge records could not be allocated.
constexpr int kNoRecordMemory = 901;

// Working lists and bodies of one call, released on every exit.
struct ThinWallWork {
  int baseBody = 0;
  // Owned by this object. Code that deletes the sheet early must set this back to 0, or the
  // destructor would delete the same tag again.
  int copiedSheet = 0;
  TAG_LIST capSheets;
  TWGrowableArray<KrMCapIntersectionWires> capWires;
  std::vector<KrMThinEdgeRecord> records;
  // Runs when the driver returns, so the attributes and working bodies are still there during
  // naming and the subtraction.
  ~ThinWallWork() {
    (void)KrMDeleteThinFeatureAttributes(baseBody);
    std::vector<QZ_tag_t> dead = capSheets.to_vector();
    if (copiedSheet) dead.push_back(copiedSheet);
    // Bodies are deleted one by one with the result dropped, so one that cannot be deleted does
    // not keep the others from going.
    for (QZ_tag_t b : dead) (void)QZ_ENTITY_delete(1, &b);  // working bodies of the call
    KrMReleaseCapIntersectionWires(&capWires);
  }
};

// Walks the groups over the faces in order: fn(face, group).
template <class Fn>
int ForEachGroupFace(int groups, const int *sizes, TAG_LIST *faces, Fn fn) {
  const std::vector<int> all = faces ? faces->to_vector() : std::vector<int>();
  // The position runs on across groups: with sizes 2 and 3, faces 0 and 1 belong to group 0 and
  // faces 2 to 4 to group 1. A list shorter than the sizes ends the walk early, and faces beyond
  // the sizes are not visited. A null list counts as empty.
  size_t next = 0;
  for (int g = 0; g < groups; ++g)
    for (int k = 0; k < sizes[g] && next < all.size(); ++k)
      if (const int err = fn(all[next++], g)) return err;
  return 0;
}

int MarkWalls(const KrMThinFeatureParams &p) {
  return ForEachGroupFace(p.wallGroupCount, p.wallGroupSizes, p.wallFaces, [&](int face, int g) {
    const bool zero = p.zeroOffsetFaces && p.zeroOffsetFaces->find(face) >= 0;
    // A negative offset moves the face inward, and the sign of the given thickness is dropped: 2.0
    // and -2.0 both store -2.0. A face in the zero-offset list stores 0.0 whatever its group says.
    int err = KrMSetThinfeatOffset(face, zero ? 0.0 : -std::fabs(p.wallThicknesses[g]));
    if (!err) err = KrMSetThinfeatTrack(face, face);
    if (!err) err = KrMSetThinfeatOffsetMark(face);
    return err;
  });
}

// Unlike walls, caps do not get the offset mark here; they get the cap mark instead.
int MarkCaps(const KrMThinFeatureParams &p) {
  return ForEachGroupFace(p.capGroupCount, p.capGroupSizes, p.capFaces, [&](int face, int g) {
    const double t = std::fabs(p.capThicknesses[g]);
    int err = KrMSetThinfeatTrack(face, face);
    // A thickness at or below the linear tolerance counts as a cap that stays in place, so it
    // stores a clean 0.0 and not a tiny move.
    if (!err) err = KrMSetThinfeatOffset(face, t > tw::kLinearTolerance ? -t : 0.0);
    if (!err) err = KrMSetThinfeatCapFace(face);
    return err;
  });
}

// Only the kernel's "not made" answer goes into the error record; other failures are returned
// without a recorded code.
int MakeNamedSheet(const std::vector<int> &faces, int *sheet) {
  const int err = KrMMakeThinSheet(faces, sheet);
  if (err == kSheetNotMade) KrMSetThinFeatureError(KrMThinErrorCopySheet);
  return err;
}

int DeleteLoops(int sheet, TAG_LIST *extraCaps) {
  const int err = KrMDeleteInternalLoops(sheet, 1, extraCaps);
  if (err) KrMSetThinFeatureError(KrMThinErrorInternalLoops);
  return err;
}

int OffsetMarkedFaces(int body) {
  std::vector<int> faces;
  std::vector<double> offsets;
  int err = KrMReadMarkedFacesWithOffsets(body, false, &faces, &offsets);
  // A body without marked faces counts as success, so the sheet route then treats its walls as
  // already applied.
  if (err || faces.empty()) return err;
  return TW_QZ_FACE_offset(static_cast<int>(faces.size()), faces.data(), offsets.data(), tw::kPointTolerance,
                           QZ_LOGICAL_false);
}

// The sheet route when no solid came of the walls: a sheet of the walls and the gap faces that
// meet them at an edge, else of the walls alone; *applied when its walls moved already.
int CopiedSheetRoute(const KrMThinFeatureParams &p, TAG_LIST *gapList, TAG_LIST *extraCaps, int *sheet, bool *applied) {
  *applied = false;
  int err = KrMPruneSmoothGapFaces(gapList);
  if (err) return err;
  std::vector<int> faces = p.wallFaces->to_vector();
  // Kept apart before the gap faces are appended, because the retries below build their sheet from
  // the walls alone.
  const std::vector<int> walls = faces;
  for (int g : gapList->to_vector()) faces.push_back(g);
  if ((err = MakeNamedSheet(faces, sheet))) return err;
  TW_BODY_save_to_file(*sheet, "CopySheet_before_DeleteInternalLoops");
  if ((err = DeleteLoops(*sheet, extraCaps))) return err;
  TW_BODY_save_to_file(*sheet, "CopySheet");
  // With this exit *applied stays false, and BuildThinBody offsets the walls on the sewn body
  // instead.
  if (!p.offsetCopiedSheet) return 0;
  // Two offset attempts at most. The first tries the sheet with gap faces; if that fails,
  // CopySheet_2 is made from the walls and tried. If that fails too, CopySheet_3 is made and
  // handed back without an offset, with *applied still false.
  for (const char *name : {"CopySheet_2", "CopySheet_3"}) {
    if (OffsetMarkedFaces(*sheet) == 0) {
      *applied = true;
      return 0;
    }
    // A failed offset is no error of the route, but its sheet is thrown away, so the next attempt
    // starts from a fresh copy of the source faces.
    QZ_tag_t dead[] = {*sheet};
    (void)QZ_ENTITY_delete(1, dead);  // the sheet that could not be offset
    *sheet = 0;
    if ((err = MakeNamedSheet(walls, sheet))) return err;
    TW_BODY_save_to_file(*sheet, name);
    if ((err = DeleteLoops(*sheet, extraCaps))) return err;
    // "CopySheet_" has ten characters, so index 10 holds the digit.
    if (name[10] == '2') TW_BODY_save_to_file(*sheet, "CopySheet_2_after_del_internal");
    else TW_BODY_save_to_file(*sheet, "CopySheet_3_after_del_internal");
  }
  return 0;
}

int Subtract(const KrMThinFeatureParams &p, int thinBody) {
  QZ_BODY_boolean_o_t options = TWBooleanOptions(QZ_boolean_subtract_c, true, true, tw::kPointTolerance);
  const int version = TWGetBooleanVersionForFeature(&p.featureType, &p.computeVersion, 0);
  int count = 0;
  TWKernelArray<int> results;
  TWSetCurrentFeatureName(TWWideString("_QZ_BODY_boolean"));
  const int tools[] = {thinBody};
  const int err = TW_QZ_BODY_boolean_by_version(p.baseBody, 1, tools, &options, version, &count, results.out());
  // Cleared before the error is looked at, so the name does not stay set after a failed boolean.
  TWClearCurrentFeatureName();
  return err;
}

int BuildThinBody(KrMThinFeatureParams &p, ThinWallWork &work, int *thinBody) {
  TW_BODY_save_to_file(p.baseBody, "ThinFeatBase");
  int err = MarkWalls(p);
  if (err) return err;
  TAG_LIST gapList;
  if ((err = KrMCollectNeighbourFaces(p.wallFaces, &gapList))) return err;
  for (int gap : gapList.to_vector())
    if ((err = KrMSetThinfeatTrack(gap, gap)) || (err = KrMSetThinfeatGap(gap))) return err;
  if ((err = MarkCaps(p))) return err;
  TAG_LIST capList, extraCaps;
  if (p.capFaces) capList.add(*p.capFaces);
  // Concave gap faces serve as caps only when the caller gave none. The search gets the body and
  // not gapList, so the gap marks must be on the faces by now.
  if (capList.valid_count() == 0 && (err = KrMFindConcaveGapFaces(p.baseBody, &extraCaps))) return err;

  int isSolid = 0, body = 0;
  bool applied = false;
  // Three outcomes: a solid is the finished thin body; a body that is no solid becomes the working
  // sheet with its walls counted as moved; an error leads to the copied-sheet route.
  err = KrMMakeSolidFromFaces(p.baseBody, p.wallFaces, &gapList, &capList, &extraCaps, &isSolid, &body);
  if (!err && isSolid) {
    *thinBody = body;
    return 0;
  }
  if (!err) {
    // Handed to the guard before the next step can fail, so the sheet is released on that exit
    // too.
    work.copiedSheet = body;
    if ((err = DeleteLoops(body, &extraCaps))) return err;
    applied = true;
  } else {
    // The record keeps its first code, so one left by the failed attempt would hide whatever goes
    // wrong on the fallback route.
    KrMClearThinFeatureError();
    if ((err = CopiedSheetRoute(p, &gapList, &extraCaps, &work.copiedSheet, &applied))) return err;
  }
  const int sheet = work.copiedSheet;
  for (int cap : extraCaps.to_vector()) {
    if (!KrMHasThinfeatCapFace(cap) && (err = KrMSetThinfeatCapFace(cap))) return err;
    if ((err = KrMSetThinfeatTrack(cap, cap)) || (err = KrMSetThinfeatOffset(cap, 0.0))) return err;
  }
  // Joined only now because both routes pass extraCaps to the loop deletion, and its faces first
  // need their cap mark and zero offset.
  capList.add(extraCaps);

  TW_BODY_save_to_file(sheet, "before_create_cap_sheets");
  if ((err = KrMCreateCapSheets(&capList, p.wallFaces, &work.capSheets))) {
    KrMSetThinFeatureError(KrMThinErrorCapSheets);
    return err;
  }
  TW_BODY_save_to_file(sheet, "after_create_cap_sheets");
  TAG_LIST capSheetFaces;
  for (int capSheet : work.capSheets.to_vector()) {
    std::vector<int> faces;
    if (TWAskKernelList(QZ_BODY_ask_faces, capSheet, &faces) != 0) return kQueryFailed;
    capSheetFaces.add(faces.data(), static_cast<int>(faces.size()));
  }
  TW_BODY_save_to_file(sheet, "before_del_gap_faces");
  // Must come before the side edges are collected, since removing faces changes which edges bound
  // the sheet.
  if ((err = KrMDeleteUnmarkedSheetFaces(sheet))) return err;
  TW_BODY_save_to_file(sheet, "OffsetSheet");

  TAG_LIST side, open, vertices, boundary;
  if ((err = KrMCollectSideEdges(sheet, &side, &open, &vertices))) return err;
  for (int e : side.to_vector()) {
    int state = 0;
    if ((err = QZ_EDGE_reset_precision(e, &state))) return err;
  }
  const int n = side.valid_count();
  work.records.resize(static_cast<size_t>(n));
  if (n > 0 && work.records.empty()) return kNoRecordMemory;
  if ((err = KrMPrepareSideEdgeRecords(&side, &vertices, n, work.records.data(), 0))) return err;
  if ((err = KrMGetBoundaryOffsetFaces(sheet, &boundary))) return err;
  int replaced = 0;
  if (KrMExtendBoundaryFaceSurfaces(&boundary, n, work.records.data(), &capSheetFaces, &replaced) != 0) {
    KrMSetThinFeatureError(KrMThinErrorExtension);
    return KrMThinErrorExtension;
  }
  // Replaced surfaces make the collected edges, vertices and records out of date, so all are
  // gathered again from the changed sheet.
  if (replaced) {
    TAG_LIST side2, open2, vertices2, boundary2;
    if (KrMCollectSideEdges(sheet, &side2, &open2, &vertices2) != 0 || KrMGetBoundaryOffsetFaces(sheet, &boundary2) != 0) {
      KrMSetThinFeatureError(KrMThinErrorExtension);
      return KrMThinErrorExtension;
    }
    std::vector<KrMThinEdgeRecord> redo(static_cast<size_t>(n));
    // The array keeps n entries because later steps still run over n. If n is 6 and 4 edges are
    // found now, 4 records are prepared and the last 2 stay value-initialised.
    if (KrMPrepareSideEdgeRecords(&side2, &vertices2, std::min(n, side2.valid_count()), redo.data(), 1) != 0) {
      KrMSetThinFeatureError(KrMThinErrorExtension);
      return KrMThinErrorExtension;
    }
    work.records = std::move(redo);
    side = side2;
    vertices = vertices2;
    boundary = boundary2;
  }

  TW_BODY_save_to_file(sheet, "ExtendSheet");
  // Taken only after a possible redo, because moving the new vector in replaces the buffer.
  KrMThinEdgeRecord *records = work.records.data();
  if ((err = KrMIntersectSideEdgesWithCaps(n, records, &capSheetFaces))) return err;
  // The order matters from here: hits are reduced to the nearest before they help orient the cap
  // sheets, and they are imprinted on the cap wires before the side sheets are traced along them.
  KrMKeepNearestHit(n, records, &vertices);
  if ((err = KrMIntersectBoundaryFacesWithCaps(&boundary, &capSheetFaces, &work.capWires))) return err;
  if ((err = KrMOrientCapSheets(sheet, n, records, &boundary, &vertices, &work.capWires, &work.capSheets))) {
    KrMSetThinFeatureError(KrMThinErrorOrientCaps);
    return err;
  }
  if ((err = KrMImprintHitsOnCapWires(n, records, &work.capWires))) return err;
  TAG_LIST traced;
  if ((err = KrMBuildTracedSheets(&boundary, &side, &vertices, n, records, &work.capWires, &traced))) {
    KrMSetThinFeatureError(KrMThinErrorTrace);
    return err;
  }
  if ((err = KrMSewThinBody(sheet, &boundary, &traced, &work.capSheets, thinBody))) {
    KrMSetThinFeatureError(KrMThinErrorTrace);
    return err;
  }
  // Walls must move exactly once. If the sheet was offset already, a second offset of -2.0 would
  // put the wall 4.0 inward.
  if (!applied && (err = OffsetMarkedFaces(*thinBody))) {
    KrMSetThinFeatureError(KrMThinErrorWallOffset);
    return err;
  }
  return 0;
}

}  // namespace

int KrMCreateThinFeatureBody(KrMThinFeatureParams p) {
  KrMClearThinFeatureError();
  // Zero groups may come with null arrays, but a wall face list is always required. These
  // rejections leave the error record empty.
  if (!p.baseBody || !p.wallFaces || p.wallGroupCount < 0 || p.capGroupCount < 0 ||
      (p.wallGroupCount > 0 && (!p.wallThicknesses || !p.wallGroupSizes)) ||
      (p.capGroupCount > 0 && (!p.capThicknesses || !p.capGroupSizes)))
    return TW_E_INVALIDARG;
  p.legacyFlag = p.legacyFlag && p.featureType == kGussetFeatureType;
  // Created before any face is marked, so a failure halfway through the marking still has its
  // attributes removed.
  ThinWallWork work;
  work.baseBody = p.baseBody;
  int thinBody = 0;
  int err = BuildThinBody(p, work, &thinBody);
  if (err) return err;
  if ((err = KrMNameThinBodyFaces(p.namingOwner, p.namingContext, p.baseBody, thinBody, p.faceMap))) return err;
  TW_BODY_save_to_file(thinBody, "secondary");
  QZ_boolean_matched_region_t matches{};
  std::vector<QZ_boolean_match_region_t> entries;
  // The matches are gathered as the boolean's glue would take them; the subtraction runs
  // without them, as the thin body's faces never coincide with the base's after the offset.
  (void)KrMCollectThinBodyMatches(p.baseBody, thinBody, &matches, &entries);
  if ((err = Subtract(p, thinBody))) return err;
  TW_BODY_save_to_file(p.baseBody, "ThinFeatResult");
  // Leaves the record empty on success, even if a step that was recovered from had stored a code.
  KrMClearThinFeatureError();
  return 0;
}
