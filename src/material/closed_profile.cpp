/*
 * Turns a closed profile sheet into a tool body by sweeping or revolving it, then unites that tool
 * with a target, subtracts it or cuts sheet metal with it. The sheet is swept in place: *tool is
 * the profile on entry and the tool body afterwards, so anything needed from the profile is taken
 * before the sweep. The extrusion can also treat the side faces before its boolean; the revolve
 * has neither treatments nor a sheet-metal branch. Subtraction in both goes through one helper,
 * and both report a vanished target ahead of the boolean's own status.
 */
#include "material/closed_profile.h"

#include <qz/qz.h>

#include <cstdio>

#include "kernelaccess/body_boolean_version.h"
#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/profile_extension.h"
#include "featurecore/sweep_output.h"
#include "featurecore/working_attributes.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/face_sets.h"
#include "material/thickness_cut.h"
#include "material/treatments.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "diagnostics/services.h"

namespace {

constexpr int kExtensionSegment = 3;

bool IsSheetMetalPart(int body) {
  int flag = 0;
  return TWSMIsSheetMetalPart(body, &flag) && flag;
}

int SolidRegionCount(int body) {
  int n = 0, solid = 0;
  TWKernelArray<QZ_tag_t> regions;
  // A failed query counts as zero solid regions, which makes SubtractWithWarning skip the
  // classification and give no warning.
  if (QZ_BODY_ask_regions(body, &n, regions.out())) return 0;
  for (int i = 0; i < n; ++i) {
    QZ_logical_t s = QZ_LOGICAL_false;
    if (QZ_REGION_is_solid(regions[i], &s) == 0 && s) ++solid;
  }
  return solid;
}

// A subtraction of the tool; *warn when the target's several solid regions lie both inside and
// outside the tool.
int SubtractWithWarning(int *tool, int *target, int booleanVersion, bool *warn) {
  int classification = 0;
  bool several = false;
  // The regions are classified before the boolean changes the target. With fewer than two solid
  // regions classification stays 0, so the warning cannot arise.
  if (SolidRegionCount(*target) >= 2) classification = KrMClassifyBodyRegionsAgainstTool(*tool, *target, &several);
  const int status = TW_BODY_boolean(tool, target, QZ_boolean_subtract_c, nullptr, booleanVersion, nullptr);
  *warn = status == 0 && classification == 2 && several;
  return status;
}

}  // namespace

int KrMBooleanVersion(const int *featureType, unsigned computeVersion) {
  return TWGetBooleanVersionForFeature(featureType, &computeVersion, 0);
}

// Only the not-an-entity error means the target is gone; any other outcome of the query, including
// another error, gives 0.
int KrMTargetGoneStatus(int target) {
  QZ_class_t cls = 0;
  return QZ_ENTITY_ask_class(target, &cls) == QZ_ERROR_not_an_entity ? KrMNoBodyLeft : 0;
}

void KrMSweepFlags(const unsigned char *faceTrackFlags, char flags[2]) {
  flags[0] = static_cast<char>(faceTrackFlags ? *faceTrackFlags : 0);
  flags[1] = 0;
}

int KrMGetPartThicknessOf(int part, double *thickness) { return TWSMGetPartThickness(part, thickness); }

// The first point may already be written when reading the second fails, so use the points only on
// a return of 1.
int KrMGetEdgeEndPoints(TWPoint3 *first, TWPoint3 *second, int edge) {
  QZ_tag_t vertices[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, vertices) || !vertices[0] || !vertices[1]) return 0;
  double a[3], b[3];
  if (TWGetVertexPoint(vertices[0], a) != 0) return 0;
  *first = TWPointFrom(a);
  if (TWGetVertexPoint(vertices[1], b) != 0) return 0;
  *second = TWPointFrom(b);
  return 1;
}

void KrMSkipExtensionEntities(int count, const int *entities, TAG_LIST *out) {
  if (!count || !entities) return;
  for (int i = 0; i < count; ++i) {
    int segment = 0;
    if (KrMMNKRGetSegmentId(entities[i], &segment) < 0) segment = 0;  // an unreadable id counts as none
    if (segment != kExtensionSegment) out->add(entities[i]);
  }
}

int KrMExtrudeClosedProfile(const KrMBuildRecord &r) {
  if (!r.target || !r.tool || !r.direction || !r.plane || !r.start) return TW_E_INVALIDARG;
  int profileCopy = 0;
  const bool sheetMetalTarget = r.sheetMetalMode && *r.target && IsSheetMetalPart(*r.target);
  const bool deferCopy = sheetMetalTarget && r.operation == 0 && KrMProfileCopyDeferred(r);
  // The sweep consumes the profile sheet, so a sheet-metal cut that wants the profile needs a copy
  // taken now. A failed copy does not stop the feature: the cut is then handed 0.
  if (sheetMetalTarget && !deferCopy && QZ_ENTITY_copy(*r.tool, &profileCopy)) profileCopy = 0;
  auto finish = [&](int status) {
    if (profileCopy) TWDeleteScratch(profileCopy);  // unused copy
    return status;
  };

  bool extended = false;
  if (r.operation == 0 && r.extensionMode != KrMNoProfileExtension) {
    const double start6[6] = {r.start->point[0],   r.start->point[1],   r.start->point[2],
                              r.start->tangent[0], r.start->tangent[1], r.start->tangent[2]};
    int replaced = 0;
    const int status = TWExtendProfileSheetIfNeeded(*r.target, r.tool, r.extensionMode, start6, r.plane->normal,
                                                    r.direction, r.namingId, r.oid, &replaced);
    if (status) return finish(status);
    extended = replaced != 0;
  }
  // Asked after a possible extension, which can replace the tool, and before the sweep, so these
  // are still the profile's edges when KrMMarkTrackedEdges relates them to the laterals.
  int nProfileEdges = 0;
  TWKernelArray<QZ_tag_t> profileEdges;
  if (r.markProfileEdges && QZ_BODY_ask_edges(*r.tool, &nProfileEdges, profileEdges.out())) nProfileEdges = 0;

  char flags[2];
  KrMSweepFlags(r.faceTrackFlags, flags);
  int endCap = 0, startCap = 0, nLaterals = 0;
  TWKernelArray<int> laterals, bases;
  int result = TW_SHEET_sweep(*r.tool, r.direction, r.distance, r.namingId, r.oid, *r.target, &endCap, &startCap,
                              &nLaterals, laterals.out(), bases.out(), nullptr, false, true, flags, false);
  if (result == 0 && r.markProfileEdges)
    result = KrMMarkTrackedEdges(nProfileEdges, profileEdges.get(), nLaterals, laterals.get(), bases.get());
  if (result == 0 && r.sideCell && r.startTreatment && r.endTreatment) {
    TAG_LIST sides;
    // After an extension with versionFlag set, laterals carrying the extension's segment id stay
    // untreated; otherwise every lateral is treated.
    if (extended && r.startTreatment->versionFlag)
      KrMSkipExtensionEntities(nLaterals, laterals.get(), &sides);
    else
      sides.add(laterals.get(), nLaterals);
    result = TWAddTreatment(*r.tool, &sides, r.plane, *r.sideCell, r.startTreatment, r.endTreatment, r.start);
  }
  if (result) return finish(result);
  if (!r.sheetMetalMode) TWTidyRedundantTopology(*r.tool);
  // A debug save that fails never fails the feature.
  TW_BODY_save_to_file(*r.tool, "body2");

  const int booleanVersion = KrMBooleanVersion(r.featureType, r.computeVersion);
  // Uniting is tested first, so operation 1 never reaches the thickness cut, even in sheet-metal
  // mode.
  if (r.operation == 1) {
    result = TW_BODY_boolean(r.tool, r.target, QZ_boolean_unite_c, nullptr, booleanVersion, nullptr);
    return finish(result);
  }
  if (r.sheetMetalMode) {
    if (!sheetMetalTarget) return finish(KrMTargetGoneStatus(*r.target) ? KrMNoBodyLeft : KrMNotSheetMetal);
    // Ownership of the copy passes to the cut, so this path returns without finish. With a
    // deferred copy there is none to pass, and the cut gets the sweep's two caps instead.
    const int copy = profileCopy;
    profileCopy = 0;  // the thickness cut deletes it
    return KrMCutSheetMetalByTool(r, copy, KrMExtentFinite, 0, -1, false, deferCopy ? startCap : 0,
                                  deferCopy ? endCap : 0);
  }
  // Removal without the sheet-metal mode subtracts the tool.
  bool warn = false;
  result = SubtractWithWarning(r.tool, r.target, booleanVersion, &warn);
  if (warn && r.errorCode) *r.errorCode = KrMNoChangeWarning;
  // A tool that swallows the whole target leaves no body, and that status outranks the boolean's.
  const int gone = KrMTargetGoneStatus(*r.target);
  return finish(gone ? gone : result);
}

int KrMRevolveClosedProfile(const KrMRevolveRecord &r) {
  if (!r.target || !r.tool || !r.axisPoint || !r.axisDirection) return TW_E_INVALIDARG;
  char flags[2];
  KrMSweepFlags(r.faceTrackFlags, flags);
  int endCap = 0, startCap = 0;
  int status = TW_SHEET_spin(*r.tool, r.axisPoint, r.axisDirection, r.angle, r.namingId, r.oid, *r.target, &endCap,
                             &startCap, nullptr, nullptr, nullptr, nullptr, true, flags);
  if (status) {
    TWPrintMessage("Error in TW_SHEET_spin : TWCLOSED\n");
    return status;
  }
  TW_BODY_save_to_file(*r.tool, "body2");
  TWDropWorkingMarkers(*r.tool);
  const int booleanVersion = KrMBooleanVersion(r.featureType, r.computeVersion);
  if (r.add) {
    status = TW_BODY_boolean(r.tool, r.target, QZ_boolean_unite_c, nullptr, booleanVersion, nullptr);
  } else {
    bool warn = false;
    status = SubtractWithWarning(r.tool, r.target, booleanVersion, &warn);
    // Below version 2 the warning replaces a status of 0 although the subtraction was made:
    // version 1 returns KrMNoChangeWarning where version 2 returns 0. A failed boolean never
    // warns, so its status is not overwritten here.
    if (warn && booleanVersion < 2) status = KrMNoChangeWarning;
    const int gone = KrMTargetGoneStatus(*r.target);
    if (gone) return gone;
  }
  return status;
}
