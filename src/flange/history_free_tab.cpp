/*
 * Sweeps each profile in place into a plate, tags its caps and sides with temporary indexes, and
 * lets the plate either become the part or be united with it. Those indexes link the stages: once
 * all profiles are done, the entry point finds the plate's faces on the part by index, not by the
 * tags the sweep returned. From these faces it sets the attributes of a new part and fills the
 * sync data on request. The steps run in a fixed order, and the first failure ends the work.
 */
#include "flange/history_free_tab.h"

#include <qz/qz.h>

#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "featurecore/sweep_output.h"
#include "featurecore/working_attributes.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_imprint.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/protrusion_driver.h"
#include "material/sheet_metal_plate_join.h"
#include "moniker/common_bend_regions.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sync_attributes.h"
#include "moniker/sync_data.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/temp_index_attribute.h"
#include "diagnostics/services.h"

namespace {

// The smallest thickness a sheet can have.
constexpr double kMinThickness = tw::kMinLengthFactor * tw::kLinearTolerance;
// Side faces from the profile's edges, design-model attributes on both caps.
const char kSweepNaming[] = {static_cast<char>(kTWSweepFlagTransferDM | kTWSweepFlagEndCapDM | kTWSweepFlagStartCapDM),
                             0};

// The message is passed as an argument and not as the format, so a percent sign in it is printed
// as it stands. Returning the code lets a caller report and leave in one statement.
int Fail(const char *message) {
  TWPrintMessage("%s", message);
  return TW_E_FAIL;
}

QZ_BODY_boolean_o_t UniteOptions() {
  QZ_BODY_boolean_o_t o = TWBooleanOptions(QZ_boolean_unite_c, true, true, 0.0);
  o.tracking = QZ_LOGICAL_true;
  o.repair_mode = 23541;  // the one token in which the tab's unite differs from the library's
  return o;
}

// The entities of the part that carry the index.
int EntitiesWithIndex(int part, int index, std::vector<int> *out) {
  // Emptied first, so nothing from an earlier search is mixed in. Only faces are examined, and
  // finding none is a success with an empty list.
  out->clear();
  bool ok = true;
  for (int f : TWAskKernelList(QZ_BODY_ask_faces, part, &ok))
    if (TWSMHasTemporarySMIndexAttributeValue(f, index)) out->push_back(f);
  return ok ? 0 : TW_E_FAIL;
}

// Joins the swept plate to the part: marks, imprint, mold edges, face sets, mold lines, the
// attributes of the faces that lie on the part's, then the unite and the split of the bend
// thickness faces. 0 or the failure's status (its message printed).
int JoinPlate(int *part, int plate, const std::vector<int> &profileEdges, int sideCount, const int *sides,
              const int *bases, double thickness) {
  // Comes before the imprint, which can split faces: the side and base tags are still those the
  // sweep returned.
  if (TW_mark_side_faces(static_cast<int>(profileEdges.size()), profileEdges.data(), sideCount, sides, bases, 0) != 0)
    return Fail("Failed in api_create_tab_sync => TW_mark_side_faces\n");
  QZ_BODY_imprint_o_t imprintOptions{};
  imprintOptions.o_t_version = 3;
  // The imprint has to reach both bodies, because the face-set step below needs matching edges and
  // vertices from the part and from the plate.
  imprintOptions.imprint_tool = QZ_LOGICAL_true;
  imprintOptions.imprint_overlapping = QZ_LOGICAL_false;
  imprintOptions.matched_region = nullptr;
  imprintOptions.tokens[0] = 22780;
  imprintOptions.tokens[1] = 22790;
  imprintOptions.tokens[2] = 22780;
  imprintOptions.tokens[3] = 22790;
  CTWResultRecord<QZ_imprint_r_t, QZ_imprint_r_f> imprint;
  if (TW_QZ_BODY_imprint_body(*part, plate, &imprintOptions, imprint.Out()) != 0)
    return Fail("Failed in api_create_tab_sync => TW_QZ_BODY_imprint_body\n");
  if (TW_PassMoldEdgeAttributeForSheetMetal(*imprint) != 0)
    return Fail("Failed in api_create_tab_sync => TW_PassMoldEdgeAttributeForSheetMetal\n");
  QZ_BODY_identify_facesets_o_t setOptions{};
  setOptions.o_t_version = 2;
  setOptions.function = QZ_boolean_unite_c;
  setOptions.fence = QZ_boolean_fence_none_c;
  setOptions.check_manifold = QZ_LOGICAL_false;
  CTWResultRecord<QZ_BODY_identify_facesets_r_t, QZ_BODY_identify_facesets_r_f> sets;
  // Only a reference: the imprint record must stay alive until the face sets are identified, since
  // its arrays are passed there.
  const QZ_imprint_r_t &r = *imprint;
  // The target and tool arrays go in under one shared count, so the shorter one sets the limit.
  // With 4 target edges and 3 tool edges, 3 of each are passed and neither array is read past its
  // end.
  if (TW_QZ_BODY_identify_facesets(*part, plate, std::min(r.n_target_edges, r.n_tool_edges), r.target_edges,
                                   r.tool_edges, std::min(r.n_target_vertices, r.n_tool_vertices), r.target_vertices,
                                   r.tool_vertices, &setOptions, sets.Out()) != 0)
    return Fail("Failed in api_create_tab_sync => TW_QZ_BODY_identify_facesets\n");
  TWKernelArray<int> kept;
  if (TW_SelectFacesForOpenProfileAM(&*sets, KrMExtentFinite, false, kept.count_out(), kept.out()) != 0)
    return Fail("Failed in api_create_tab_sync => TW_SelectFacesForOpenProfileAM\n");
  unsigned char changed = 0;
  std::map<int, int> pairs;
  // Fills the map with plate faces as keys and the part faces they lie on as values, the order in
  // which the loop below unpacks them.
  if (CheckSheetMetalMoldLine(*part, kept.count(), kept.get(), &changed, &pairs) != 0)
    return Fail("Failed in api_create_tab_sync => CheckSheetMetalMoldLine\n");
  // A plate face lying on a face of the part takes that face's name and sheet-metal attribute,
  // so that the face the unite leaves is the part's.
  for (const auto &[plateFace, partFace] : pairs) {
    // The source comes first and the target second. Here and in the next call only a negative
    // status is a failure, and it is returned unchanged instead of as the general code.
    int status = KrMMNKRCopyMonikerAttribsFromEntityToEntity(partFace, plateFace, 0);
    if (status < 0) {
      TWPrintMessage("Failed in api_create_tab_sync => KrMMNKRCopyMonikerAttribsFromEntityToEntity\n");
      return status;
    }
    status = TWSMCopyFABAttribute(partFace, plateFace);
    if (status < 0) {
      TWPrintMessage("Failed in api_create_tab_sync => TWSMCopyFABAttribute\n");
      return status;
    }
  }
  // Has to wait until the face sets and the face pairs have been used, because removing redundant
  // topology can merge faces and delete edges whose tags those steps rely on.
  if (QZ_TOPOL_delete_redundant(plate) != QZ_ERROR_no_errors)
    return Fail("Failed in api_create_tab_sync => QZ_TOPOL_delete_redundant\n");
  const QZ_BODY_boolean_o_t options = UniteOptions();
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  const QZ_tag_t tools[1] = {plate};
  // The unite can fail in two ways: the call returns an error, or it succeeds and reports a failed
  // result. Both have to be tested.
  if (TW_QZ_BODY_boolean_2(*part, 1, tools, &options, tracking.Out(), results.Out()) != 0 ||
      results->result == QZ_boolean_result_failed_c)
    return Fail("Failed in api_create_tab_sync => TW_QZ_BODY_boolean_2\n");
  if (TWSMSyncSplitBendThicknessFaces(*part, thickness, nullptr) != 0)
    return Fail("Failed in api_create_tab_sync => TWSMSyncSplitBendThicknessFaces\n");
  // Here zero means failure, the reverse of the calls around it.
  if (TWSMResetCommonBendRegions(*part) == 0)
    return Fail("Failed in api_create_tab_sync => TWSMResetCommonBendRegions\n");
  return 0;
}

// Sweeps one profile and joins it; 0 or the failure's status.
int BuildPlate(const TWSyncTabRequest &q, KrMProfileRecord *record) {
  const int profile = record->sheet;
  std::vector<int> edges;
  // The edges are read before the sweep turns this body into a solid. They are what the side faces
  // are matched with when the plate is joined.
  if (TWAskKernelList(QZ_BODY_ask_edges, profile, &edges) != 0)
    return Fail("Failed in api_create_tab_sync => QZ_BODY_ask_edges\n");
  int end = 0, start = 0, sideCount = 0;
  TWKernelArray<int> sides, bases;
  // The sweep works on the profile body itself, so from here on the same tag names the solid
  // plate.
  if (TW_SHEET_sweep(profile, q.direction, q.thickness, q.naming1, q.naming2, *q.part, &end, &start, &sideCount,
                     sides.out(), bases.out(), nullptr, false, false, kSweepNaming, false) != 0)
    return Fail("Failed in api_create_tab_sync => TW_SHEET_sweep\n");
  // Set before the join, so that the faces can be recognised on the united part.
  if (TWSMPutTemporarySMIndexAttribute(end, kTWSyncTabEndCapIndex) != 0 ||
      TWSMPutTemporarySMIndexAttribute(start, kTWSyncTabStartCapIndex) != 0)
    return Fail("Failed in api_create_tab_sync => TWSMPutTemporarySMIndexAttribute\n");
  for (int i = 0; i < sideCount; ++i)
    if (TWSMPutTemporarySMIndexAttribute(sides[i], kTWSyncTabSideIndex) != 0)
      return Fail("Failed in api_create_tab_sync => TWSMPutTemporarySMIndexAttribute\n");
  if (q.newPart) {
    // Only one profile can start a part. The first one fills in the part, so a second one in the
    // same request ends here.
    if (*q.part) return Fail("Failed: BaseSolid is already present when creating BaseSolid\n");
    if (QZ_TOPOL_delete_redundant(profile) != QZ_ERROR_no_errors)
      return Fail("Failed in api_create_tab_sync => QZ_TOPOL_delete_redundant\n");
    *q.part = profile;
  } else {
    const int status = JoinPlate(q.part, profile, edges, sideCount, sides.get(), bases.get(), q.thickness);
    if (status) return status;
  }
  // The body now belongs to the part, so the record gives it up. After a failure the field keeps
  // its tag.
  record->sheet = 0;
  return 0;
}

// The plate of the sync data from the indexed faces; 0 or the failure's status.
int DescribePlate(TWSMSyncData *sync, const std::vector<int> &ends, const std::vector<int> &starts,
                  const std::vector<int> &sides) {
  const char *layerMessage = "Failed in api_create_tab_sync => TWSMGetSMLayer\n";
  const char *dominating = "Failed in api_create_tab_sync => problem in determining dominating layer\n";
  sync->words[TWSMSyncFeatureCodeWord] = TWSMSyncFeatureTab;
  TWSMGRLPlate plate;
  int L = 0;
  for (int f : ends) {
    int layer = 0;
    if (TWSMGetSMLayer(f, &layer) != 0 || (layer != 1 && layer != 2)) return Fail(layerMessage);
    // The first end face fixes the layer L, and the other end faces must agree with it. With the
    // end cap on layer 2 and the start cap on layer 1, L is 2, set1 holds the end cap, set0 the
    // start cap, and the flags gain 2.
    if (!L) L = layer;
    else if (layer != L) return Fail(dominating);
    (layer == 1 ? plate.set0 : plate.set1).insert(f);
  }
  for (int f : starts) {
    int layer = 0;
    if (TWSMGetSMLayer(f, &layer) != 0 || (layer != 1 && layer != 2)) return Fail(layerMessage);
    // The start caps have to lie on the opposite layer, since both caps on one layer would not
    // describe a plate.
    if (layer == L) return Fail(dominating);
    (layer == 1 ? plate.set0 : plate.set1).insert(f);
  }
  plate.set2.insert(sides.begin(), sides.end());
  // Catches an empty list of end faces, for which L is still 0.
  if (L != 1 && L != 2) return Fail(dominating);
  plate.flags |= L;
  sync->plates.insert(plate);
  return 0;
}

}  // namespace

int api_create_tab_sync(TWSyncTabRequest q) {
  // Written as a negated comparison so that a NaN thickness is refused too.
  if (!(q.thickness >= kMinThickness)) {
    if (q.status) *q.status = kTWSyncTabThinStatus;
    return Fail("Failed in api_create_tab_sync=>MaterialThickness < TWSMGetSheetMetalGapDistanceDistance\n");
  }
  if (!q.part || (q.profileCount > 0 && !q.profiles)) return TW_E_INVALIDARG;
  if (q.profileCount > 1) {
    // Profiles inside others become holes before anything is swept. A single profile cannot be
    // nested, so the step is skipped for it.
    const int nested = KrMMakeNestedInsideProfileAsHole({q.profileCount, q.profiles, 1});
    if (nested < 0) {
      if (q.status) *q.status = kTWSyncTabNestingStatus;
      TWPrintMessage("Failed in api_create_tab_sync=>KrMMakeNestedInsideProfileAsHole\n");
      return nested;
    }
  }
  for (unsigned i = 0; i < q.profileCount; ++i) {
    // A record without a sheet has nothing to sweep and is passed over.
    if (!q.profiles[i].sheet) continue;
    const int status = BuildPlate(q, &q.profiles[i]);
    if (status) return status;
  }
  if (q.faceTrackMap)
    (void)TWGetFacesByDMFaceTrackAttribute(*q.part, q.faceTrackMap, nullptr, nullptr);  // a lookup for the host only
  std::vector<int> ends, starts, sides;
  // Each search runs only if the one before it succeeded, so the first failing status is the one
  // returned.
  int status = EntitiesWithIndex(*q.part, kTWSyncTabEndCapIndex, &ends);
  if (status == 0) status = EntitiesWithIndex(*q.part, kTWSyncTabStartCapIndex, &starts);
  if (status == 0) status = EntitiesWithIndex(*q.part, kTWSyncTabSideIndex, &sides);
  if (status) {
    TWPrintMessage("Failed in api_create_tab_sync => TWSMFindEntitiesWithThisIndexAttribute\n");
    return status;
  }
  // The whole request must end in a single plate. Two profiles that leave separate tabs give two
  // faces with index 101 and fail here, after both have been joined to the part.
  if (ends.size() != 1 || starts.size() != 1)
    return Fail("Failed in api_create_tab_sync => creates more than one plate\n");
  if (q.newPart) {
    if (!TWSMPlaceSMPartAttribute(*q.part, q.thickness)) return Fail("api_create_tab_sync => TWSMPlaceSMPartAttribute");
    // Comes before the sync data is filled, because that step asks for the layer of each cap.
    status = TWSMPlaceSMFaceAttrsOnFaceFeature(ends[0], starts[0]);
    if (status < 0) {
      TWPrintMessage("api_create_tab_sync => TWSMPlaceSMFaceAttrsOnFaceFeature");
      return status;
    }
    // Written for a new part only; after a join the caller's cap variables keep their values.
    if (q.endCap) *q.endCap = ends[0];
    if (q.startCap) *q.startCap = starts[0];
  }
  // Without sync data, the status returned for a new part is that of placing the face attributes,
  // which can be positive.
  if (q.syncData) status = DescribePlate(q.syncData, ends, starts, sides);
  return status;
}
