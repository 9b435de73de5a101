/*
 * Builds the tool body that fills the space between two planes and combines it with the target
 * part. create_from_to_solid marks the profile's edges, measures the sweep from them, sweeps the
 * profile past both planes and trims it with a sheet on each, leaving the tool in the build
 * record's cell. TWFromToImprintBoolean takes such a tool and either runs a plain body boolean,
 * for a closed profile between limits, or imprints it and lets the request's check, select and
 * finish callbacks steer a face boolean. Both work in place through the caller's body cells, so a
 * cell can hold a changed body even when an error comes back.
 */
#include "material/fromto_solid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/debug_switches.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/vector_values.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/imprint_body_report.h"
#include "diagnostics/problem_report.h"
#include "featurecore/curve_surface_geometry.h"
#include "featurecore/profile_extension.h"
#include "featurecore/sweep_output.h"
#include "featurecore/working_attributes.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_imprint.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/closed_profile.h"
#include "material/face_sets.h"
#include "material/fromto_common.h"
#include "material/fromto_sheets.h"
#include "material/imprint_boolean.h"
#include "material/kernel_lists.h"
#include "material/open_profile.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/working_attribute_defs.h"
#include "diagnostics/services.h"

namespace {

// Temporary id put on the swept side faces before the trimming cuts, so that they can be found
// again afterwards for the treatment; it is cleaned off before the treatment runs.
constexpr int kLateralId = 2345678;
constexpr int kNoPlaneDistance = 19;

double Distance(const double a[3], const double b[3]) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Where the line through p along d meets the plane; false when it runs along the plane.
bool ProjectAlong(const double p[3], const double d[3], const KrMProfilePlane &plane, double out[3]) {
  // Solves (p + t*d - origin) . normal = 0 for t. With p = (0,0,0), d = (0,0,1) and a plane
  // through (5,0,10) with normal (0,0,1), the dot products are 10 and 1, so t = 10 and out =
  // (0,0,10). A negative t is allowed: the plane may lie behind p.
  const double dn = TWDotProductXYZ(d, plane.normal);
  if (std::fabs(dn) < tw::kParallelTolerance) return false;
  double op[3];
  for (int k = 0; k < 3; ++k) op[k] = plane.origin[k] - p[k];
  const double t = TWDotProductXYZ(op, plane.normal) / dn;
  for (int k = 0; k < 3; ++k) out[k] = p[k] + t * d[k];
  return true;
}

bool Treated(const KrMTreatmentData *t) { return t && t->type != KrMTreatmentNone; }

// The plain combination of a closed tool, or of an open one whose imprint left nothing to
// select: 137 for a cutout whose several target regions lie both in and out of the tool.
int PlainBoolean(const TWFromToBooleanRequest &q, int function, int version, bool warn) {
  bool hasResult = false;
  const int status = TW_BODY_boolean(q.tool, q.target, function, nullptr, version, &hasResult);
  // The caller's flag is only ever raised, never cleared, so it must be initialised beforehand. It
  // is set ahead of the status test, so a result reported along with an error still counts.
  if (hasResult && q.hasResult) *q.hasResult = 1;
  if (status) return status;
  // The warning accompanies a successful boolean: it goes to the status cell while the function
  // still returns 0, and only for boolean versions below 2.
  if (warn && version < 2 && q.status) *q.status = KrMNoChangeWarning;
  return 0;
}

// *clear: the tool neither shares volume with the target nor crosses its faces (touching only).
int ToolClearOfTarget(int tool, int target, bool *clear) {
  // One clash is enough to answer the question, so the search need not find them all. When the
  // kernel call fails, *clear is false and the code is returned.
  const QZ_TOPOL_clash_o_t options{
      .o_t_version = 2, .find_all = QZ_LOGICAL_false, .report_touch = QZ_LOGICAL_false, .reserved = {}};
  const QZ_tag_t tools[1] = {tool}, targets[1] = {target};
  int n = 0;
  TWKernelArray<QZ_clash_t> clashes;
  const int status = TW_QZ_TOPOL_clash(1, targets, 1, tools, &options, &n, clashes.out());
  *clear = status == 0 && n == 0;
  return status;
}

// The route for open profiles and for extents without two limits: imprint the tool on the target,
// let the callbacks judge the imprint and pick faces, then run a face boolean restricted to those
// faces. Any step may end it early with a no-result status.
int ImprintRoute(TWFromToBooleanRequest &q, int function, int version) {
  QZ_BODY_imprint_o_t options{3, QZ_LOGICAL_true, QZ_LOGICAL_false, nullptr, {22780, 22790, 22780, 22790}};
  const bool report = TWGetDebugSwitchValue(SWITCH_GENERATE_ATP) != 0;
  if (report) TWWriteImprintBodyProblemReport(*q.target, *q.tool, {3, QZ_LOGICAL_true, QZ_LOGICAL_false, 0});
  KrMImprint imprinted;
  const int imprintStatus = TW_QZ_BODY_imprint_body(*q.target, *q.tool, &options, imprinted.Out());
  if (report) TWWriteImprintBodyProblemResult(imprintStatus, *q.target, *q.tool);
  // No change is let through as a valid answer, because the check callback decides what it means
  // for this request.
  if (imprintStatus && imprintStatus != KrMFaceBooleanNoChange) return imprintStatus;
  const QZ_imprint_r_t &imprint = *imprinted;
  const int checked = q.check(q.open, q.add, imprintStatus, imprint);
  bool several = false;
  // A cut whose imprint gave nothing may still have whole target regions inside the tool. If
  // several regions lie partly in and partly out, a body subtraction can take them away without
  // any imprinted edge.
  if (checked == KrMSubtractNoResult) {
    const int classification = KrMClassifyBodyRegionsAgainstTool(*q.tool, *q.target, &several);
    if (!q.add && classification == 2 && several) return PlainBoolean(q, QZ_boolean_subtract_c, version, true);
    return KrMSubtractNoResult;
  }
  if (checked) return checked;

  int status = TWSMTransferMoldEdgeAttributes(
      {imprint.target_edges, imprint.n_target_edges, imprint.tool_edges, imprint.n_tool_edges});
  KrMFaceSets sets;
  if (!status) status = KrMIdentifyImprintedFaceSets(*q.target, *q.tool, imprint, function, &sets);
  TAG_LIST selected;
  if (!status) status = q.select(q.open, q.add, q.mode, q.extent, *sets, &selected);
  if (status) return status;
  // Zero tags in the selection are dropped, so the count handed to the kernel matches real faces.
  std::vector<int> faces;
  for (int f : selected.to_vector())
    if (f) faces.push_back(f);
  q.open = static_cast<int>(faces.size());
  if (faces.empty()) return KrMNoResultStatusForFunction(function);
  // The selector types run parallel to the faces, one entry each. The select structure only points
  // into both vectors, so neither may change before the face boolean has run.
  const std::vector<int> selectorTypes(faces.size(), QZ_boolean_select_adjacent_c);
  const QZ_boolean_select_region_t select{3, q.include ? QZ_boolean_include_c : QZ_boolean_exclude_c,
                                          static_cast<int>(faces.size()), faces.data(), selectorTypes.data(), 0,
                                          nullptr};
  // The face lists are read after the imprint, so they contain the faces as the imprint split
  // them.
  const std::vector<int> targetFaces = KrMFacesOf(*q.target, &status);
  const std::vector<int> toolFaces = status ? std::vector<int>{} : KrMFacesOf(*q.tool, &status);
  if (status) return status;

  // Without target edges or vertices there is nothing to match, so the classification alone
  // decides. TWFromToCheckImprint already stops such an imprint; this matters for other check
  // callbacks.
  if (imprint.n_target_edges == 0 && imprint.n_target_vertices == 0) {
    const int classification = KrMClassifyBodyRegionsAgainstTool(*q.tool, *q.target, &several);
    if (classification == 0) return KrMNoBodyLeft;
    if (!q.add && classification == 2 && several) return PlainBoolean(q, QZ_boolean_subtract_c, version, true);
    return KrMSubtractNoResult;
  }
  std::vector<QZ_boolean_match_region_t> regions;
  // Edges are paired by index, the i-th on the target with the i-th on the tool. With 5 target
  // edges and 4 tool edges, 4 pairs are made and the fifth edge stays unmatched.
  const int pairs = std::min(imprint.n_target_edges, imprint.n_tool_edges);
  for (int i = 0; i < pairs; ++i)
    regions.push_back({1, imprint.target_edges[i], imprint.tool_edges[i], QZ_boolean_match_imprinted_c,
                       tw::kLinearTolerance});
  const QZ_boolean_matched_region_t matched{4, static_cast<int>(regions.size()), regions.data(), QZ_LOGICAL_false,
                                            0.0, QZ_boolean_match_style_basic_c};
  QZ_FACE_boolean_o_t booleanOptions = KrMFromToFaceBooleanOptions(function, &select, &matched);
  // Marks come off the tool only after the selection has run, and before its faces can become part
  // of the target.
  status = TWDeleteAllMarkAttributesFromPart(*q.tool);
  if (status) return status;
  int result = KrMFaceBooleanByVersion({.featureType = q.featureType,
                                        .computeVersion = q.computeVersion,
                                        .targetCount = static_cast<int>(targetFaces.size()),
                                        .targets = targetFaces.data(),
                                        .toolCount = static_cast<int>(toolFaces.size()),
                                        .tools = toolFaces.data(),
                                        .options = &booleanOptions,
                                        .hasResult = q.hasResult});
  // The callback may rewrite the result, for instance turning no change into success. A non-zero
  // return of its own takes precedence over the boolean's code.
  status = q.finish(&result);
  if (status) return status;
  // On failure the tool's tag stays in the caller's cell; the cell is cleared only once the
  // boolean has succeeded.
  if (result) return KrMStatusForBooleanFunction(result, function);
  *q.tool = 0;
  return KrMDeleteRedundantUntaggedEdges(
      {imprint.target_edges, imprint.n_target_edges, imprint.tool_edges, imprint.n_tool_edges});
}

// The plane sheet's face, its normal, and the plane it lies on (the sheet's own when asked).
struct PlaneSide {
  // The holder keeps the sheet until it is released, which happens after a cut has consumed it.
  CTWScratchBody sheet;
  int face = 0;
  double point[3]{}, normal[3]{};
  KrMProfilePlane plane{};
};
// Call this after the sheets have been offset, since the point and normal come from the sheet's
// present face. A failed plane read is no error here: the plane given by the caller simply stays
// in use.
int ReadPlaneSide(PlaneSide *side, bool planeData) {
  int status = QZ_BODY_ask_first_face(side->sheet.Get(), &side->face);
  if (!status) status = TWGetFaceMidPointAndNormal(side->face, side->point, side->normal);
  KrMProfilePlane read{};
  if (!status && planeData && TW_FACE_GetPlaneData(&read, side->face) == 0) side->plane = read;
  return status;
}

// Decides whether the sweep is measured between the planes of the offset sheets or between the
// planes as given, which do not include the offsets. Type 1 switches at version 10, so 9 answers
// false and 10 true; type 33 switches at 6.
bool PlaneDataFromSheets(int type, unsigned v) {
  return ((type == 1 || type == 3) && v >= 10) || ((type == 33 || type == 55) && v >= 6);
}

}  // namespace

int TWFromToCheckImprint(int, int add, int imprintStatus, const QZ_imprint_r_t &imprint) {
  // A single imprinted vertex is enough to go on, but a no-change status overrides even a
  // non-empty imprint.
  if (imprint.n_target_edges + imprint.n_target_vertices > 0 && imprintStatus != KrMFaceBooleanNoChange) return 0;
  return add ? KrMUniteNoResult : KrMSubtractNoResult;
}

int TWCollectFaceSetFaces(const QZ_BODY_identify_facesets_r_t &sets, int extent, TAG_LIST *faces) {
  // Faces are appended without resetting the list. An extent that is neither through nor limited
  // adds nothing and returns 0, which TWFromToSelectFaceSets then reports as no result because its
  // list is empty.
  if (extent == KrMExtentThrough || extent == KrMExtentThroughAll) return KrMMeasureFailed;
  if (extent != KrMExtentFinite && extent != KrMExtentFromTo) return 0;
  for (int s = 0; s < sets.n_tool_kept; ++s) faces->add(sets.tool_kept[s].faces, sets.tool_kept[s].n_faces);
  return 0;
}

int TWFromToSelectFaceSets(int open, int add, int mode, int extent, const QZ_BODY_identify_facesets_r_t &sets,
                           TAG_LIST *faces) {
  faces->reset();
  int status = 0;
  // An open profile has no inside of its own, so face sets must be chosen: one rule for adding,
  // another based on marked edges for cutting. A closed one takes all the kept tool sets.
  if (open) {
    int count = 0;
    TWKernelArray<int> chosen;
    status = add ? KrMSelectFaceSetsToKeep(&sets, extent, mode != 0, &count, chosen.out())
                 : KrMSelectFaceSetsByMarkedEdges(&sets, extent, mode != 0, &count, chosen.out(), false);
    if (!status) faces->add(chosen.get(), count);
  } else {
    status = TWCollectFaceSetFaces(sets, extent, faces);
  }
  if (status) return status;
  if (faces->valid_count() == 0) return add ? KrMUniteNoResult : KrMSubtractNoResult;
  return 0;
}

int TWFromToFinishBoolean(int *result) {
  if (*result == KrMFaceBooleanNoChange) *result = 0;
  return 0;
}

// The request is passed by value, so changes to its plain fields stay local, while bodies, status
// and result flag are written through their pointers. The status and result pointers may be null;
// the bodies and the three callbacks may not.
int TWFromToImprintBoolean(TWFromToBooleanRequest q) {
  if (!q.target || !q.tool || !q.check || !q.select || !q.finish) return TW_E_INVALIDARG;
  const unsigned computeVersion = static_cast<unsigned>(q.computeVersion);
  const int version = TWGetBooleanVersionForFeature(&q.featureType, &computeVersion, 0);
  const int function = KrMFromToFunction(q.add);
  if (!q.open && (q.extent == KrMExtentFinite || q.extent == KrMExtentFromTo)) {
    // A cut between limits that miss the part takes nothing away: the boolean would answer
    // success with the part as it was.
    if (!q.add) {
      bool clear = false;
      if (const int status = ToolClearOfTarget(*q.tool, *q.target, &clear)) return status;
      if (clear) return KrMSubtractNoResult;
    }
    // The regions are classified before the boolean, because afterwards the target is no longer
    // the body the question is about.
    bool several = false;
    const int classification = KrMClassifyBodyRegionsAgainstTool(*q.tool, *q.target, &several);
    const int status = PlainBoolean(q, function, version, !q.add && classification == 2 && several);
    if (status) return status;
    return KrMTargetGoneStatus(*q.target);
  }
  return ImprintRoute(q, function, version);
}

// On failure the error is traced and *plane is left untouched.
int TW_FACE_GetPlaneData(KrMProfilePlane *plane, int face) {
  QZ_tag_t surface = 0;
  QZ_logical_t orientation = QZ_LOGICAL_true;
  QZ_PLANE_sf_t sf{};
  int status = QZ_FACE_ask_oriented_surf(face, &surface, &orientation);
  if (!status) status = QZ_PLANE_ask(surface, &sf);
  if (status) {
    TWTraceError(0, 0, status, nullptr, __FILE__, __LINE__, "TW_FACE_GetPlaneData");
    return status;
  }
  *plane = KrMProfilePlane{};
  // Only the normal follows the face's orientation. A surface axis (0,0,1) on a reversed face
  // gives the normal (0,0,-1), while the x direction stays as the surface has it.
  const double sense = orientation ? 1.0 : -1.0;
  for (int k = 0; k < 3; ++k) {
    plane->origin[k] = sf.basis_set.location.coord[k];
    plane->normal[k] = sense * sf.basis_set.axis.coord[k];
    plane->xDirection[k] = sf.basis_set.ref_direction.coord[k];
  }
  return 0;
}

// Projects sample points of the marked edges along the direction onto both planes and keeps the
// widest gap. The profile's edges must be marked beforehand; with none marked the gap stays 0 and
// the answer is 19. The outputs are written only on success.
int TWGetFromToSweepDistance(int profile, const double direction[3], const KrMProfilePlane &from,
                             const KrMProfilePlane &to, double *distance, double u[3]) {
  const int mark = TW_get_mark_attribute_definition();
  if (!mark) return KrMTooManyMarkedEdges;
  int status = 0;
  const std::vector<int> edges = KrMAskTags(QZ_BODY_ask_edges, profile, &status);
  if (status) return status;
  double planeDistance = 0.0, reach = 0.0, kept[3] = {0, 0, 0};
  for (int edge : edges) {
    QZ_tag_t attribute = 0;
    status = QZ_ENTITY_ask_first_attrib(edge, mark, &attribute);
    if (status) return status;
    if (!attribute) continue;
    QZ_tag_t curve = 0;
    QZ_INTERVAL_t interval{};
    status = QZ_EDGE_ask_curve(edge, &curve);
    if (!status) status = QZ_EDGE_find_interval(edge, &interval);
    QZ_VECTOR_t p0{}, pm{};
    if (!status) status = QZ_CURVE_eval(curve, interval.value[0], 0, &p0);
    if (!status) status = QZ_CURVE_eval(curve, 0.5 * (interval.value[0] + interval.value[1]), 0, &pm);
    if (status) return status;
    // Each edge is sampled at its start, at the middle of its parameter range, and halfway between
    // those two points, which on a curved edge lies off the curve.
    double samples[3][3];
    for (int k = 0; k < 3; ++k) {
      samples[0][k] = p0.coord[k];
      samples[1][k] = pm.coord[k];
      samples[2][k] = 0.5 * (p0.coord[k] + pm.coord[k]);
    }
    for (const double *s : samples) {
      double f[3], t[3];
      if (!ProjectAlong(s, direction, from, f) || !ProjectAlong(s, direction, to, t)) return kNoPlaneDistance;
      const double across = Distance(t, f);
      // With direction (0,0,1), a profile at z = 0 and planes at z = 2 and z = 12, the gap is 10
      // and the reach 12, so the distance becomes 12 and u is (0,0,1). With the to plane at z = -8
      // instead, u turns to (0,0,-1), against the given direction.
      if (across > planeDistance) {
        planeDistance = across;
        for (int k = 0; k < 3; ++k) kept[k] = t[k] - f[k];
      }
      // The reach covers a profile lying outside the slab, where the gap alone would not get from
      // the profile to the farther plane.
      reach = std::max({reach, Distance(s, t), Distance(s, f)});
    }
  }
  if (planeDistance < tw::kLinearTolerance) return kNoPlaneDistance;
  *distance = std::max(planeDistance, reach);
  for (int k = 0; k < 3; ++k) u[k] = kept[k] / planeDistance;
  return 0;
}

int create_from_to_solid(const KrMFromToSolid &s) {
  const KrMBuildRecord &r = *s.build;
  if (!r.target || !r.tool || !r.plane || !r.start || !s.from || !s.to) return TW_E_INVALIDARG;
  const int type = r.featureType ? *r.featureType : 0;
  const unsigned v = r.computeVersion;
  const double *normal = r.plane->normal;
  std::vector<int> profileEdges;
  // Marking comes first, because the sweep distance is later taken from marked edges only.
  int status = KrMMarkProfileEdges(*r.tool, &profileEdges);
  if (status) return status;

  int crownBody = 0;
  // Both treatments share the one crown copy of the profile, so deleting it also clears their
  // references to it. The copy must outlive the treatment step at the end.
  auto dropCrown = [&] {
    if (crownBody) TWDeleteScratch(crownBody);
    crownBody = 0;
    for (KrMTreatmentData *t : {r.startTreatment, r.endTreatment})
      if (t) t->alternativeProfile = 0;
  };
  const bool crown = (r.startTreatment && r.startTreatment->type == KrMTreatmentCrown) ||
                     (r.endTreatment && r.endTreatment->type == KrMTreatmentCrown);
  bool extended = false;
  if (s.open) {
    int joined = 0, reversed = 0, through = 1;
    KrMOpenExtension x =
        KrMExtensionOf(r, s.firstEnd, s.secondEnd, normal, r.start, 0, &joined, &reversed, &through);
    x.profileCopy = crown ? &crownBody : nullptr;
    status = KrMExtendOpenProfileToBody(x);
    if (status) return status;
    for (KrMTreatmentData *t : {r.startTreatment, r.endTreatment})
      if (crown && t) t->alternativeProfile = crownBody;
    // Here the edge list taken earlier no longer fits the profile, so it is collected again from
    // the marks. Tracking the swept sides later depends on this list.
    if (joined && reversed) {
      std::vector<int> marked(profileEdges.size(), 0);
      int count = 0;
      status = KrMCollectMarkedEdges(*r.tool, static_cast<int>(marked.size()), marked.data(), &count);
      if (status) {
        dropCrown();
        return status;
      }
      // Only the first count entries were filled: room for 5 edges with 3 found gives a list of 3.
      profileEdges.assign(marked.begin(), marked.begin() + count);
    }
  } else if (!r.operation && r.extensionMode != KrMNoProfileExtension) {
    const double start[6] = {r.start->point[0],   r.start->point[1],   r.start->point[2],
                             r.start->tangent[0], r.start->tangent[1], r.start->tangent[2]};
    int replaced = 0;
    status = TWExtendProfileSheetIfNeeded(*r.target, r.tool, r.extensionMode, start, normal, normal, r.namingId,
                                          r.oid, &replaced);
    if (status) return status;
    extended = replaced != 0;
  }
  auto fail = [&](int code) {
    dropCrown();
    return code;
  };

  double diagonal = 0.0, box[6];
  // The box is taken after any extension of the profile, so the sheets made from it cover the
  // extended profile as well as the target.
  status = TWGetBoxOfTwoEntities(*r.tool, *r.target, &diagonal, box);
  PlaneSide from, to;
  from.plane = *s.from;
  to.plane = *s.to;
  if (!status) status = KrMPlaneSheetCoveringBox(*s.from, box, from.sheet.Out());
  if (!status) status = KrMPlaneSheetCoveringBox(*s.to, box, to.sheet.Out());
  if (status) return fail(status);
  TW_BODY_save_to_file(from.sheet.Get(), "from_sheet");
  TW_BODY_save_to_file(to.sheet.Get(), "to_sheet");
  status = KrMOffsetFromToSheets(s.fromOffset, s.toOffset, from.sheet.InPlace(), to.sheet.InPlace());
  const bool planeData = PlaneDataFromSheets(type, v);
  if (!status) status = ReadPlaneSide(&from, planeData);
  // An open cutout's tool runs the other way through its caps.
  const bool openCutout = s.open && !r.operation;
  // The two caps are named with opposite flags: true for the from face and false for the to face,
  // swapped for an open cutout.
  if (!status) status = KrMFromToNameCap(!openCutout, r, from.face);
  if (!status) status = ReadPlaneSide(&to, planeData);
  if (!status) status = KrMFromToNameCap(openCutout, r, to.face);
  double d = 0.0, u[3];
  if (!status) status = TWGetFromToSweepDistance(*r.tool, normal, from.plane, to.plane, &d, u);
  if (status) return fail(status);

  // The profile is moved back by half and swept by twice that, so the body reaches equally far on
  // both sides of where it started. With d = 10 and a diagonal of 50, half is 50 and the sweep 100
  // long; with d = 40, half is 80 and the sweep 160.
  const double half = std::max(2.0 * d, diagonal);
  const double back[3] = {-half * u[0], -half * u[1], -half * u[2]};
  status = KrMMoveBody(*r.tool, back);
  char flags[2];
  KrMSweepFlags(r.faceTrackFlags, flags);
  int nLaterals = 0;
  TWKernelArray<int> laterals, bases;
  if (!status)
    status = TW_SHEET_sweep(*r.tool, u, 2.0 * half, r.namingId, r.oid, *r.target, nullptr, nullptr, &nLaterals,
                            laterals.out(), bases.out(), nullptr, true, false, flags, false);
  if (status) return fail(status);
  TW_BODY_save_to_file(*r.tool, "swept_tool");

  // Both treatment records must be present, but one of them with a real type is enough.
  const bool treat = r.startTreatment && r.endTreatment && (Treated(r.startTreatment) || Treated(r.endTreatment));
  int storage = 0;
  if (treat) {
    TW_get_int_storage_class7_attribute_definition(&storage);
    TAG_LIST sides;
    // A profile extended above can have brought in side faces that the treatment should not touch;
    // they are filtered out where the start treatment's version flag asks for it.
    if (extended && r.startTreatment->versionFlag) KrMFilterOutSegment3Faces(nLaterals, laterals.get(), &sides);
    else sides.add(laterals.get(), nLaterals);
    for (int face : sides.to_vector())
      if (storage && face) TWPostIdOnEntity(storage, kLateralId, face);
  }
  // This has to happen before the cuts, while the side faces from the sweep still correspond to
  // the profile edges by position.
  status = s.open ? KrMMarkTrackedEdges(static_cast<int>(profileEdges.size()), profileEdges.data(), nLaterals,
                                        laterals.get(), bases.get())
                  : QZ_TOPOL_delete_redundant(*r.tool);
  if (status) return fail(status);

  // Both sheets face into the slab: the cut keeps the tool's part on each sheet's normal side.
  if (TWDotProductXYZ(from.normal, u) < -tw::kParallelTolerance) status = QZ_BODY_reverse_orientation(from.sheet.Get());
  // For u = (0,0,1) the from sheet ends with its normal toward +z and the to sheet toward -z. A
  // normal almost square to u is left as it is.
  if (!status && TWDotProductXYZ(to.normal, u) > tw::kParallelTolerance) status = QZ_BODY_reverse_orientation(to.sheet.Get());
  if (status) return fail(status);
  QZ_BODY_boolean_o_t options = KrMFromToFrontCutOptions();
  options.allow_disjoint = QZ_LOGICAL_false;  // pieces of one tool stay one body
  const int version = TWGetBooleanVersionForFeature(r.featureType, &v, 0);
  // The absolute value makes opposite normals count as parallel too. Planes at 60 degrees give 0.5
  // and are treated as not parallel.
  const double cross = std::fabs(TWDotProductXYZ(from.plane.normal, to.plane.normal));
  const bool parallel = std::fabs(1.0 - cross) < tw::kParallelTolerance;
  // A cut that changes nothing counts as success. The sheets are released only then; after an
  // error their holders still own them.
  auto cut = [&](std::vector<CTWScratchBody *> sheets) {
    std::vector<int> tools;
    for (CTWScratchBody *sheet : sheets) tools.push_back(sheet->Get());
    int count = 0;
    TWKernelArray<int> results;
    const int result = TW_QZ_BODY_boolean_by_version(*r.tool, static_cast<int>(tools.size()), tools.data(), &options,
                                                     version, &count, results.out());
    if (result && result != KrMFaceBooleanNoChange) return result;
    for (CTWScratchBody *sheet : sheets) sheet->Release();  // consumed by the boolean
    return 0;
  };
  // Parallel sheets cannot cross, so both go into one boolean. Others may intersect each other, so
  // the second sheet cuts what the first one left.
  status = parallel ? cut({&from.sheet, &to.sheet}) : cut({&from.sheet});
  if (!status && !parallel) status = cut({&to.sheet});
  if (status) {
    TWPrintMessage("Error in TW_QZ_BODY_boolean_by_version : create_from_to_solid\n");
    return fail(status);
  }

  if (treat) {
    TAG_LIST faces;
    // The faces are looked up by id because the cuts may have split or replaced them, and the ids
    // are removed only after that lookup. Without an id definition the list stays empty.
    if (storage) TWGetEntityWithId(storage, *r.tool, kLateralId, &faces);
    const int ids[1] = {kLateralId};
    if (storage) TWCleanIdsOffBody(storage, *r.tool, 1, ids);
    status = TWAddTreatment(*r.tool, &faces, r.plane, KrMSideAlong, r.startTreatment, r.endTreatment, r.start);
  }
  // The crown copy goes only now, since the treatments refer to it until this point.
  dropCrown();
  return status;
}
