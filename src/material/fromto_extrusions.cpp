/*
 * Sweeps a profile well past the target in both directions, limits the result by a from plane or
 * face and by one or more to faces, and combines it with the target. Closed profiles either use a
 * face boolean that drops the regions beside the caps, or have the tool split by a sheet of the to
 * faces and keep one piece. Open profiles are imprinted on the target, and the face sets to keep
 * are chosen by sample points. The builders share the tool cell, which holds the profile, then the
 * swept and perhaps trimmed solid, and 0 after a successful combination. Sizes are measured before
 * the sweep, and ids and attributes are set before the operations that look for them.
 */
#include "material/fromto_extrusions.h"

#include <qz/qz.h>

#include <algorithm>
#include <vector>

#include "base/common.h"
#include "base/debug_switches.h"
#include "base/kernel_array.h"
#include "base/vector_values.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/imprint_body_report.h"
#include "diagnostics/problem_report.h"
#include "featurecore/curve_surface_geometry.h"
#include "featurecore/from_to_tool.h"
#include "featurecore/profile_extension.h"
#include "featurecore/sweep_output.h"
#include "featurecore/working_attributes.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_imprint.h"
#include "kernelaccess/model_checks.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/closed_profile.h"
#include "material/face_sets.h"
#include "material/fromto_common.h"
#include "material/fromto_samples.h"
#include "material/fromto_sheets.h"
#include "material/imprint_boolean.h"
#include "material/kernel_lists.h"
#include "material/open_profile.h"
#include "material/treatments.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/working_attribute_defs.h"

namespace {

// Put on the plane sheet's face before the tool is cut and looked up on the pieces after the
// split. Both places must use the same value, or no piece is recognised.
constexpr int kPlaneFaceId = 12;
// The closed builders translate this kernel code to KrMNoFaceSet instead of passing it through the
// general status mapping.
constexpr int kNoRegionSelected = QZ_ERROR_no_region_selected;

// A null type cell reads as 0 and gives false. The closed plane builder uses this test for the cap
// attributes of the sweep, and ResultStep uses it again to look for attributes left on the target,
// so a change here moves both.
bool TypeOneOrThreeAbove15(const KrMBuildRecord &r) {
  const int type = r.featureType ? *r.featureType : 0;
  return (type == 1 || type == 3) && r.computeVersion > 15;
}

// The swept tool of a builder: the profile moved back by H along the direction and swept 2 H
// forward, with its caps and lateral faces.
struct Sweep {
  int startCap = 0, endCap = 0, lateralCount = 0;
  TWKernelArray<int> laterals, bases;
};
// The moved profile is swept in place, so the cell names the solid afterwards. With half at 100
// the profile goes back by 100 and is swept by 200, which covers 100 on either side of where it
// started.
int SweepThrough(const KrMBuildRecord &r, const double direction[3], double half, bool capAttributes,
                 bool capNaming, Sweep *sweep) {
  const double back[3] = {-half * direction[0], -half * direction[1], -half * direction[2]};
  int status = KrMMoveBody(*r.tool, back);
  char flags[2];
  KrMSweepFlags(r.faceTrackFlags, flags);
  if (!status)
    status = TW_SHEET_sweep(*r.tool, direction, 2.0 * half, r.namingId, r.oid, *r.target, &sweep->endCap,
                            &sweep->startCap, &sweep->lateralCount, sweep->laterals.out(), sweep->bases.out(), nullptr,
                            capAttributes, capNaming, flags, false);
  return status;
}

// The treatments of the tool's side faces when both records are given.
int Treat(const KrMBuildRecord &r, const Sweep &sweep, bool extended) {
  // With one record missing nothing is treated and the result is still 0.
  if (!r.startTreatment || !r.endTreatment) return 0;
  TAG_LIST sides;
  // The filter runs only when the profile was grown and the start record has its versionFlag set;
  // the end record's flag is not asked. Side faces it leaves out of the list get no treatment.
  // Otherwise every lateral face is listed.
  if (extended && r.startTreatment->versionFlag) KrMFilterOutSegment3Faces(sweep.lateralCount, sweep.laterals.get(), &sides);
  else sides.add(sweep.laterals.get(), sweep.lateralCount);
  return TWAddTreatment(*r.tool, &sides, r.plane, KrMSideAlong, r.startTreatment, r.endTreatment, r.start);
}

// A cutout's closed profile sheet grown past the target when the line along the normal would
// leave it; *extended when it was.
int ExtendCutoutProfile(const KrMBuildRecord &r, bool *extended) {
  *extended = false;
  // Protrusions and requests without an extension mode keep their profile, and the caller sees
  // extended as false.
  if (r.operation || r.extensionMode == KrMNoProfileExtension) return 0;
  const double start[6] = {r.start->point[0],   r.start->point[1],   r.start->point[2],
                           r.start->tangent[0], r.start->tangent[1], r.start->tangent[2]};
  int replaced = 0;
  // The cell itself is passed, not the tag, because the grown sheet may be a new body that
  // replaces the old one. Whatever needs the profile's size must therefore be measured after this
  // step.
  const int status = TWExtendProfileSheetIfNeeded(*r.target, r.tool, r.extensionMode, start, r.plane->normal,
                                                  r.plane->normal, r.namingId, r.oid, &replaced);
  *extended = replaced != 0;
  return status;
}

// The face boolean of the target faces with every face of the tool, the regions next to the
// selectors excluded.
int ExcludingFaceBoolean(const KrMBuildRecord &r, const std::vector<int> &targetFaces, const std::vector<int> &selectors) {
  int status = 0;
  // The faces are read from the tool as it is now, so sweep, treatments and trimming have to be
  // finished before this call.
  const std::vector<int> toolFaces = KrMFacesOf(*r.tool, &status);
  if (status) return status;
  // The selection holds a pointer into selectors, which must live until the boolean returns. The
  // selectors are tool faces, here the caps of the sweep.
  const QZ_boolean_select_region_t select{3, QZ_boolean_exclude_c, static_cast<int>(selectors.size()),
                                          selectors.data(), nullptr, 0, nullptr};
  QZ_FACE_boolean_o_t options = KrMFromToFaceBooleanOptions(KrMFromToFunction(r.operation), &select, nullptr);
  options.extend_face_list = 1;
  options.stop_self_intersection = QZ_LOGICAL_true;
  options.merge_imprinted = QZ_LOGICAL_true;
  return KrMFaceBooleanByVersion({.featureType = r.featureType ? *r.featureType : 0,
                                  .computeVersion = static_cast<int>(r.computeVersion),
                                  .targetCount = static_cast<int>(targetFaces.size()),
                                  .targets = targetFaces.data(),
                                  .toolCount = static_cast<int>(toolFaces.size()),
                                  .tools = toolFaces.data(),
                                  .options = &options,
                                  .hasResult = r.modified});
}

// What a builder's combination answered, as the builder returns it.
int ResultStep(const KrMBuildRecord &r, int result, bool checkMarks, int *statusCell) {
  TW_BODY_save_to_file(*r.target, "solid2afterfacebool");
  const int function = KrMFromToFunction(r.operation);
  // No change is treated like success, and in both cases the tool is taken as used up. On other
  // results the cell keeps its tag for the caller to deal with.
  if (result == 0 || result == KrMFaceBooleanNoChange) {
    *r.tool = 0;
    // At this point the target has already been combined with the tool. The soft status reports
    // attributes left on it, and it does not undo anything.
    if (checkMarks && TypeOneOrThreeAbove15(r) && TWPartHasDeleteOrKeepAttributes(*r.target)) {
      const int soft = KrMNoResultStatusForFunction(function);
      if (statusCell) *statusCell = soft;
      return soft;
    }
    return 0;
  }
  if (result == kNoRegionSelected) return KrMNoFaceSet;
  return KrMStatusForBooleanFunction(result, function);
}

int ClosedPlaneToFaceSplit(const KrMBuildRecord &r, const TAG_LIST &toFaces, int storage, const Sweep &sweep,
                           const double w[3], int *statusCell);

int ClosedPlaneToFaceRoute(const KrMBuildRecord &r, const std::vector<int> &targetFaces, const Sweep &sweep,
                           const double w[3], int *statusCell) {
  // w points from the plane toward the to faces, so the far cap is the one at that end of the
  // sweep, and the region beside it lies beyond the faces. With a normal of (0,0,1) and w of
  // (0,0,-1) the product is -1 and startCap is chosen. The other end was already cut off by the
  // plane.
  const int far = TWDotProductXYZ(r.plane->normal, w) > tw::kParallelTolerance ? sweep.endCap : sweep.startCap;
  return ResultStep(r, ExcludingFaceBoolean(r, targetFaces, {far}), true, statusCell);
}

// Type 3 at version 4 takes the face boolean and at version 5 the split. The closed plane builder
// asks twice, before the cut to set the id and after it to choose the route, and the answers must
// agree because the split relies on that id.
bool SplitRoute(int type, unsigned v) {
  return (type == 1 && v >= 4) || (type == 3 && v >= 5) || (type == 5 && v >= 11);
}

// Cuts the tool, already trimmed at the plane, with a sheet of the to faces. The piece that
// carries the plane face's id touches the plane and becomes the new tool, the others are deleted,
// and a body boolean joins the kept piece with the target.
int ClosedPlaneToFaceSplit(const KrMBuildRecord &r, const TAG_LIST &toFaces, int storage, const Sweep &sweep,
                           const double w[3], int *statusCell) {
  CTWScratchBody toSheet;
  int status = KrMUnitedFaceSheet(r.featureType ? *r.featureType : 0, r.computeVersion, toFaces, true, toSheet.Out());
  if (status) return status;
  TW_BODY_save_to_file(toSheet.Get(), "ToSheet");
  // Set after the sheet is made and before the cut. Going back to it restores both the uncut tool
  // and the sheet.
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(*r.target);
  QZ_BODY_boolean_o_t options = KrMFromToBooleanOptions(QZ_boolean_subtract_c);
  // The pieces must come back as bodies of their own, which this kernel gives only with disjoint
  // results allowed.
  options.allow_disjoint = QZ_LOGICAL_true;
  const unsigned v = r.computeVersion;
  const int version = TWGetBooleanVersionForFeature(r.featureType, &v, 0);
  // The tag is kept apart from the holder, because after Release it is still needed to give the
  // sheet back when the cut is rolled back.
  const QZ_tag_t cutter = toSheet.Get();
  int count = 0;
  TWKernelArray<int> pieces;
  status = TW_QZ_BODY_boolean_by_version(*r.tool, 1, &cutter, &options, version, &count, pieces.out());
  if (status == 0 || status == KrMFaceBooleanNoChange) toSheet.Release();
  const bool failed = status != 0 && status != KrMFaceBooleanNoChange;
  // Fewer than two pieces means that the faces did not divide the tool. A protrusion then goes
  // back to the uncut tool and tries a face boolean with all faces of the target. A cutout has no
  // second route and ends below with the kernel status or, for a count of 1, with KrMNoFaceSet.
  if ((failed || count < 2) && r.operation) {
    if (mark.Valid() && TWPmarkGoto(mark.Tag(), 0) == 0) {
      status = mark.Commit();  // back at the mark; what follows is kept
      toSheet.Reset(cutter);   // the roll-back brought back a sheet the cut had consumed
      const std::vector<int> all = status ? std::vector<int>{} : KrMFacesOf(*r.target, &status);
      if (status) return status;
      return ClosedPlaneToFaceRoute(r, all, sweep, w, statusCell);
    }
  }
  // Past the roll-back point: the split and what follows are kept.
  const int committed = mark.Commit();
  if (committed) return committed;
  if (failed) return status;
  if (count < 2) return KrMNoFaceSet;
  *r.tool = 0;
  // The cell was emptied first because the pieces replace the body it named, and some are deleted
  // in the loop. If none qualifies it stays 0 rather than naming a deleted body.
  int tool = 0;
  for (int i = 0; i < count; ++i) {
    TAG_LIST withId;
    if (storage) TWGetEntityWithId(storage, pieces[i], kPlaneFaceId, &withId);
    // The first piece with the id wins. Of three pieces with the id on the second, the first and
    // third are deleted, and a later piece that also has the id would be deleted too.
    if (withId.valid_count() > 0 && !tool) tool = pieces[i];
    else TWDeleteScratch(pieces[i]);
  }
  if (!tool) return KrMNotSheetMetal;
  *r.tool = tool;
  QZ_BODY_boolean_o_t combine = KrMFromToBooleanOptions(KrMFromToFunction(r.operation));
  combine.allow_disjoint = QZ_LOGICAL_true;
  int resultCount = 0;
  TWKernelArray<int> results;
  const QZ_tag_t t = tool;
  const int result =
      TW_QZ_BODY_boolean_by_version(*r.target, 1, &t, &combine, version, &resultCount, results.out());
  return ResultStep(r, result, true, statusCell);
}

// ---- open profiles ------------------------------------------------------------------------------

// The open profile with its edges marked and extended to the target; the crown body (when a
// crown treatment asks for one) goes into both treatment records.
int PrepareOpenProfile(const KrMBuildRecord &r, int firstEnd, int secondEnd, int *crownBody) {
  int status = KrMMarkProfileEdges(*r.tool, nullptr);
  if (status) return status;
  // One crown treatment is enough for the extension to produce the separate profile body.
  const bool crown = (r.startTreatment && r.startTreatment->type == KrMTreatmentCrown) ||
                     (r.endTreatment && r.endTreatment->type == KrMTreatmentCrown);
  int joined = 0, reversed = 0, through = 1;
  KrMOpenExtension x = KrMExtensionOf(r, firstEnd, secondEnd, r.plane->normal, r.start, r.operation, &joined,
                                      &reversed, &through);
  x.profileCopy = crown ? crownBody : nullptr;
  status = KrMExtendOpenProfileToBody(x);
  // Both records get the body even if just one asks for a crown, and they get it before the status
  // is returned. After a failure the OpenJob of the caller deletes the body and resets the fields.
  for (KrMTreatmentData *t : {r.startTreatment, r.endTreatment})
    if (crown && t) t->alternativeProfile = *crownBody;
  return status;
}

// What an open builder keeps until it ends: the crown body, the profile copy and the two
// boundary records.
struct OpenJob {
  OpenJob() = default;
  // Copying is barred because the destructor deletes the crown body, and two copies would delete
  // the same tag twice.
  OpenJob(const OpenJob &) = delete;
  OpenJob &operator=(const OpenJob &) = delete;
  // Covers early returns. The treatment records belong to the caller and outlive the job, so their
  // alternativeProfile must not go on naming a body deleted here.
  ~OpenJob() {
    if (crownBody) TWDeleteScratch(crownBody);
    for (KrMTreatmentData *t : {startTreatment, endTreatment})
      if (t) t->alternativeProfile = 0;
  }
  int crownBody = 0;
  KrMTreatmentData *startTreatment = nullptr, *endTreatment = nullptr;
  CTWScratchBody profileCopy;
  // Start point and normal of the profile in its moved-back position. It belongs with profileCopy,
  // and the sampling step needs both in that same position.
  KrMSampleFrame frame{};
  Sweep sweep;
};

int TreatOpenTool(const KrMBuildRecord &r, OpenJob &job) {
  int status = 0;
  if (r.startTreatment && r.endTreatment) {
    TAG_LIST sides;
    sides.add(job.sweep.laterals.get(), job.sweep.lateralCount);
    status = TWAddTreatment(*r.tool, &sides, r.plane, KrMSideAlong, r.startTreatment, r.endTreatment, r.start);
  }
  // The crown body has done its work once the treatment has run, whether or not that succeeded.
  // Setting the tag to 0 keeps the destructor from deleting it a second time.
  if (job.crownBody) TWDeleteScratch(job.crownBody);
  job.crownBody = 0;
  for (KrMTreatmentData *t : {r.startTreatment, r.endTreatment})
    if (t) t->alternativeProfile = 0;
  return status;
}

// The profile moved back along its normal by H, the sample frame moved with it, a copy of the
// moved profile, then the sweep over 2 H.
int MoveCopyAndSweep(const KrMBuildRecord &r, double half, OpenJob &job) {
  const double *n = r.plane->normal;
  const double back[3] = {-half * n[0], -half * n[1], -half * n[2]};
  int status = KrMMoveBody(*r.tool, back);
  for (int k = 0; k < 3; ++k) {
    // With a start point of (0,0,5), a normal of (0,0,1) and half at 100, the frame starts at
    // (0,0,-95).
    job.frame.point[k] = r.start->point[k] + back[k];
    job.frame.direction[k] = n[k];
  }
  // The copy belongs between move and sweep: earlier it would not match the frame, and later the
  // cell holds a solid instead of the profile.
  if (!status) status = QZ_ENTITY_copy(*r.tool, job.profileCopy.Out());
  char flags[2];
  KrMSweepFlags(r.faceTrackFlags, flags);
  if (!status)
    status = TW_SHEET_sweep(*r.tool, n, 2.0 * half, r.namingId, r.oid, *r.target, &job.sweep.endCap,
                            &job.sweep.startCap, &job.sweep.lateralCount, job.sweep.laterals.out(),
                            job.sweep.bases.out(), nullptr, true, false, flags, false);
  return status;
}

// Imprint, face sets, the sets chosen by samples, and the face boolean that keeps them.
int ImprintSelectAndCombine(const KrMBuildRecord &r, OpenJob &job, bool withFrom, const double w[3]) {
  // The tool must be swept and treated, and the to face must carry the end attribute, as well as
  // the from face the start attribute if withFrom is set. The boundary curves are found through
  // these attributes. Without withFrom the from side has already been cut into the tool and only
  // the to boundary is used.
  const int function = KrMFromToFunction(r.operation);
  QZ_BODY_imprint_o_t options{3, QZ_LOGICAL_true, QZ_LOGICAL_false, nullptr, {22780, 22790, 22780, 22790}};
  const bool report = TWGetDebugSwitchValue(SWITCH_GENERATE_ATP) != 0;
  if (report) TWWriteImprintBodyProblemReport(*r.target, *r.tool, {3, QZ_LOGICAL_true, QZ_LOGICAL_false, 0});
  KrMImprint imprinted;
  int status = TW_QZ_BODY_imprint_body(*r.target, *r.tool, &options, imprinted.Out());
  if (report) TWWriteImprintBodyProblemResult(status, *r.target, *r.tool);
  if (status && status != KrMFaceBooleanNoChange) return status;
  // The edge arrays belong to imprinted and are read again for the matched regions and after the
  // boolean, so that object has to live to the end of the function.
  const QZ_imprint_r_t &imprint = *imprinted;
  // A tool that meets the target nowhere leaves no face set between the references.
  if (status == KrMFaceBooleanNoChange || (imprint.n_target_edges == 0 && imprint.n_target_vertices == 0))
    return KrMNoFaceSet;
  int flag = 0;
  // A false return means that the question could not be answered, which is refused. The answer
  // itself is in flag.
  if (!TWSMIsSheetMetalPart(*r.target, &flag)) return KrMRejected;
  const bool sheetMetal = flag != 0;
  if (sheetMetal)
    status = TWSMTransferMoldEdgeAttributes(
        {imprint.target_edges, imprint.n_target_edges, imprint.tool_edges, imprint.n_tool_edges});
  KrMFaceSets sets;
  if (!status) status = KrMIdentifyImprintedFaceSets(*r.target, *r.tool, imprint, function, &sets);
  KrMBoundaryCurves from, to;
  if (!status && withFrom)
    status = KrMGetFaceSetBoundaryCurves(*sets, TW_get_start_attribute_definition(), w, &from);
  if (!status) status = KrMGetFaceSetBoundaryCurves(*sets, TW_get_end_attribute_definition(), w, &to);
  std::vector<int> selected;
  if (!status)
    status = KrMSelectFaceSetsBySamples(*sets, r.operation, job.profileCopy.Get(), job.frame,
                                        withFrom ? &from : nullptr, to, w, &selected);
  if (status) return status;
  // The samples may reject every face set. Without this test the including selection below would
  // be built with no face in it.
  if (selected.empty()) return KrMNoFaceSet;

  // One entry per selected face, since both lists are passed under a single count. Each face
  // stands for the region next to it.
  const std::vector<int> selectorTypes(selected.size(), QZ_boolean_select_adjacent_c);
  const QZ_boolean_select_region_t select{3, QZ_boolean_include_c, static_cast<int>(selected.size()),
                                          selected.data(), selectorTypes.data(), 0, nullptr};
  std::vector<QZ_boolean_match_region_t> regions;
  // Entry i of one edge list is matched with entry i of the other, and the smaller count sets the
  // end. With 5 target edges and 4 tool edges there are 4 pairs and the fifth edge is left
  // unmatched.
  for (int i = 0; i < std::min(imprint.n_target_edges, imprint.n_tool_edges); ++i)
    regions.push_back({1, imprint.target_edges[i], imprint.tool_edges[i], QZ_boolean_match_imprinted_c,
                       tw::kLinearTolerance});
  const QZ_boolean_matched_region_t matched{4, static_cast<int>(regions.size()), regions.data(), QZ_LOGICAL_false,
                                            0.0, QZ_boolean_match_style_basic_c};
  QZ_FACE_boolean_o_t booleanOptions = KrMFromToFaceBooleanOptions(function, &select, &matched);
  // For sheet metal the imprinted edges must survive the boolean, because
  // TWSMRemoveRedundantMoldEdges receives them by tag afterwards.
  booleanOptions.merge_imprinted = sheetMetal ? QZ_LOGICAL_false : QZ_LOGICAL_true;
  // The choice is now held in selected as face tags, so the marks can go before the boolean
  // carries them into the result.
  status = TWDeleteAllMarkAttributesFromPart(*r.target);
  if (!status) status = TWDeleteAllMarkAttributesFromPart(*r.tool);
  const std::vector<int> targetFaces = status ? std::vector<int>{} : KrMFacesOf(*r.target, &status);
  const std::vector<int> toolFaces = status ? std::vector<int>{} : KrMFacesOf(*r.tool, &status);
  if (status) return status;
  const int result = KrMFaceBooleanByVersion({.featureType = r.featureType ? *r.featureType : 0,
                                              .computeVersion = static_cast<int>(r.computeVersion),
                                              .targetCount = static_cast<int>(targetFaces.size()),
                                              .targets = targetFaces.data(),
                                              .toolCount = static_cast<int>(toolFaces.size()),
                                              .tools = toolFaces.data(),
                                              .options = &booleanOptions,
                                              .hasResult = r.modified});
  if (result && result != KrMFaceBooleanNoChange) return KrMStatusForBooleanFunction(result, function);
  *r.tool = 0;
  if (sheetMetal)
    return TWSMRemoveRedundantMoldEdges(
        {imprint.target_edges, imprint.n_target_edges, imprint.tool_edges, imprint.n_tool_edges});
  return 0;
}

int PutAttribute(int entity, int definition) {
  // A definition of 0 is refused before the kernel is called. The attribute is created empty: its
  // presence on the entity is all that later steps look for.
  if (!definition) return KrMTooManyMarkedEdges;
  QZ_tag_t attribute = 0;
  return QZ_ATTRIB_create_empty(entity, definition, &attribute);
}

}  // namespace

// Leaves both faces in the target and lets a single face boolean trim the long sweep at them. Only
// these two faces are given as targets. Returns 0 with the tool cell cleared, KrMNoFaceSet when no
// region is selected, or a mapped status.
int TWExtrudeClosedFaceToFace(const KrMBuildRecord &r, int fromFace, int toFace) {
  if (!r.target || !r.tool || !r.plane || !r.start) return TW_E_INVALIDARG;
  bool extended = false;
  int status = ExtendCutoutProfile(r, &extended);
  double diagonal = 0.0, box[6];
  // Measured after the extension, so that a grown profile counts in the diagonal.
  if (!status) status = TWGetBoxOfTwoEntities(*r.tool, *r.target, &diagonal, box);
  Sweep sweep;
  // With a diagonal of 50 the profile moves back by 100 and is swept by 200, so both caps end up
  // outside the box that holds profile and target.
  if (!status) status = SweepThrough(r, r.plane->normal, 2.0 * diagonal, false, true, &sweep);
  if (!status) status = Treat(r, sweep, extended);
  if (status) return status;
  // The regions next to both caps of the long sweep lie beyond the two faces.
  const int result = ExcludingFaceBoolean(r, {fromFace, toFace}, {sweep.startCap, sweep.endCap});
  // No search for leftover attributes follows here, unlike in ResultStep; the sweep above was also
  // made without cap attributes.
  if (result == 0 || result == KrMFaceBooleanNoChange) {
    *r.tool = 0;
    return 0;
  }
  if (result == kNoRegionSelected) return KrMNoFaceSet;
  return KrMStatusForBooleanFunction(result, KrMFromToFunction(r.operation));
}

// Sweeps through the plane and the faces, cuts off what lies behind the plane and then limits the
// far end, by splitting the tool or by a face boolean as SplitRoute decides. toFaces must contain
// at least one face, and the first one sets the direction.
int TWExtrudeClosedPlaneToFace(const KrMBuildRecord &r, const KrMProfilePlane &plane, const TAG_LIST &toFaces,
                               int *statusCell) {
  if (!r.target || !r.tool || !r.plane || !r.start) return TW_E_INVALIDARG;
  const int type = r.featureType ? *r.featureType : 0;
  const unsigned v = r.computeVersion;
  // Changes how the direction toward the first face is found. Type 1 gets it from version 10, type
  // 5 from 11 and type 33 from 6, so older versions keep their former result.
  const bool closest = ((type == 1 || type == 3) && v >= 10) || (type == 5 && v >= 11) ||
                       ((type == 33 || type == 55) && v >= 6);
  const int firstToFace = KrMFirstOf(&toFaces);
  if (!firstToFace) return TW_E_INVALIDARG;
  bool extended = false;
  int status = ExtendCutoutProfile(r, &extended);
  double diagonal = 0.0, box[6];
  if (!status) status = TWGetBoxOfTwoEntities(*r.tool, *r.target, &diagonal, box);
  CTWScratchBody planeSheet;
  if (!status) status = KrMPlaneSheetCoveringBox(plane, box, planeSheet.Out());
  QZ_tag_t planeFace = 0;
  if (!status) status = QZ_BODY_ask_first_face(planeSheet.Get(), &planeFace);
  if (status) return status;
  int storage = 0;
  TW_get_int_storage_class7_attribute_definition(&storage);
  if (SplitRoute(type, v)) {
    if (!storage) return KrMNotSheetMetal;
    // The id has to be on the face before the sheet cuts the tool, because ClosedPlaneToFaceSplit
    // later searches the pieces for it.
    TWPostIdOnEntity(storage, kPlaneFaceId, planeFace);
  }
  double point[3], nP[3];
  status = TWGetFaceMidPointAndNormal(planeFace, point, nP);
  if (!status) status = KrMFromToNameCap(true, r, planeFace);
  for (int face : toFaces.to_vector())
    if (!status && face) status = KrMFromToNameCap(false, r, face);
  double w[3], d = 0.0;
  if (!status) status = TWOrientDirectionTowardEntity(closest, firstToFace, plane.origin, r.plane->normal, w, &d);
  if (status) return status;

  Sweep sweep;
  // The distance d is added because the plane may lie away from the faces by more than the box
  // shows. With d at 30 and a diagonal of 50, half is 160 and the sweep is 320 long.
  status = SweepThrough(r, r.plane->normal, 2.0 * (d + diagonal), TypeOneOrThreeAbove15(r), false, &sweep);
  if (!status) status = Treat(r, sweep, extended);
  if (status) return status;
  TW_BODY_save_to_file(*r.tool, "secondarysolid");
  // The front cut keeps what lies on the side of the sheet's normal. If nP is (0,0,1) and w is
  // (0,0,-1), the product is -1 and the sheet is reversed, as otherwise the part of the tool away
  // from the faces would be kept.
  if (TWDotProductXYZ(nP, w) < -tw::kParallelTolerance) {
    status = QZ_BODY_reverse_orientation(planeSheet.Get());
    if (status) {
      if (statusCell) *statusCell = status;
      return status;
    }
  }
  // The cut keeps the tool's part on the sheet's normal side: from the plane toward the faces.
  QZ_BODY_boolean_o_t options = KrMFromToFrontCutOptions();
  const QZ_tag_t cutter = planeSheet.Get();
  int count = 0;
  TWKernelArray<int> results;
  status = TW_QZ_BODY_boolean_by_version(*r.tool, 1, &cutter, &options, TWGetBooleanVersionForFeature(r.featureType, &v, 0),
                                         &count, results.out());
  if (status == KrMFaceBooleanNoChange) status = 0;
  // After success or no change the sheet is no longer ours. On other codes the holder keeps it.
  if (!status) planeSheet.Release();
  TW_BODY_save_to_file(*r.tool, "secondarysolidcut");
  if (TWGetDebugSwitchValue(SWITCH_GENERATE_ATP)) TWWriteBodyBooleanProblemResult(status, nullptr);
  if (status) return status;
  if (SplitRoute(type, v)) return ClosedPlaneToFaceSplit(r, toFaces, storage, sweep, w, statusCell);
  std::vector<int> targets;
  // Zero entries are skipped, as in the naming loop above, so the boolean is given real faces
  // only.
  for (int face : toFaces.to_vector())
    if (face) targets.push_back(face);
  return ClosedPlaneToFaceRoute(r, targets, sweep, w, statusCell);
}

// Marks the two target faces, imprints the swept tool and keeps the face sets that the samples
// place between them. The profile is extended to the target first, since an open one does not
// bound a region by itself.
int TWExtrudeOpenFaceToFace(const KrMBuildRecord &r, int firstEnd, int secondEnd, int fromFace, int toFace) {
  if (!r.target || !r.tool || !r.plane || !r.start) return TW_E_INVALIDARG;
  OpenJob job;
  // The job must know both records before PrepareOpenProfile writes the crown body into them, or
  // an early return would leave the tag behind.
  job.startTreatment = r.startTreatment;
  job.endTreatment = r.endTreatment;
  int status = PrepareOpenProfile(r, firstEnd, secondEnd, &job.crownBody);
  double diagonal = 0.0, box[6];
  if (!status) status = TWGetBoxOfTwoEntities(*r.tool, *r.target, &diagonal, box);
  if (!status) status = MoveCopyAndSweep(r, 2.0 * diagonal, job);
  if (!status) status = TreatOpenTool(r, job);
  if (status) return status;
  TW_BODY_save_to_file(*r.tool, "body2");
  // Both attributes must be in place before the imprint, as the face set boundaries are later
  // found by them. w then gives the direction from the one face to the other.
  status = PutAttribute(fromFace, TW_get_start_attribute_definition());
  if (!status) status = PutAttribute(toFace, TW_get_end_attribute_definition());
  double w[3];
  if (!status) status = TWOrientDirectionBetweenFaces(fromFace, toFace, r.plane->normal, w);
  if (status) return status;
  return ImprintSelectAndCombine(r, job, true, w);
}

// The plane cuts the swept tool directly, so only the to side is left for the imprint and the
// sampling. The profile is extended before the box is measured, and the distance to the face
// lengthens the sweep as in the closed builder.
int TWExtrudeOpenPlaneToFace(const KrMBuildRecord &r, int firstEnd, int secondEnd, const KrMProfilePlane &plane,
                             int toFace, const int *featureTypeCell) {
  if (!r.target || !r.tool || !r.plane || !r.start) return TW_E_INVALIDARG;
  const int type = r.featureType ? *r.featureType : 0;
  const unsigned v = r.computeVersion;
  const bool closest = ((type == 1 || type == 3) && v >= 10) || ((type == 33 || type == 55) && v >= 6);
  OpenJob job;
  job.startTreatment = r.startTreatment;
  job.endTreatment = r.endTreatment;
  int status = PrepareOpenProfile(r, firstEnd, secondEnd, &job.crownBody);
  double diagonal = 0.0, box[6];
  if (!status) status = TWGetBoxOfTwoEntities(*r.tool, *r.target, &diagonal, box);
  CTWScratchBody planeSheet;
  if (!status) status = KrMPlaneSheetCoveringBox(plane, box, planeSheet.Out());
  QZ_tag_t planeFace = 0;
  if (!status) status = QZ_BODY_ask_first_face(planeSheet.Get(), &planeFace);
  double point[3], nP[3];
  if (!status) status = TWGetFaceMidPointAndNormal(planeFace, point, nP);
  if (!status) status = KrMFromToNameCap(true, r, planeFace);
  if (!status) status = KrMFromToNameCap(false, r, toFace);
  double w[3], d = 0.0;
  if (!status) status = TWOrientDirectionTowardEntity(closest, toFace, plane.origin, r.plane->normal, w, &d);
  if (!status) status = MoveCopyAndSweep(r, 2.0 * (d + diagonal), job);
  if (!status) status = TreatOpenTool(r, job);
  if (status) return status;
  // The sheet's normal has to agree with w, because the front cut keeps the tool on that side. A
  // product near 0 leaves the sheet as it is.
  if (TWDotProductXYZ(nP, w) < -tw::kParallelTolerance) status = QZ_BODY_reverse_orientation(planeSheet.Get());
  if (status) return status;
  QZ_BODY_boolean_o_t options = KrMFromToFrontCutOptions();
  const QZ_tag_t cutter = planeSheet.Get();
  int count = 0;
  TWKernelArray<int> results;
  status = TW_QZ_BODY_boolean_by_version(*r.tool, 1, &cutter, &options,
                                         TWGetBooleanVersionForFeature(featureTypeCell, &v, 0), &count, results.out());
  // No change goes on as success. On other codes the function returns before Release, so the sheet
  // stays with its holder.
  if (status && status != KrMFaceBooleanNoChange) return status;
  planeSheet.Release();
  TW_BODY_save_to_file(*r.tool, "body2");
  // The from face gets no start attribute, which matches the false passed for withFrom below.
  status = PutAttribute(toFace, TW_get_end_attribute_definition());
  if (status) return status;
  return ImprintSelectAndCombine(r, job, false, w);
}
