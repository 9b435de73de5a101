/*
 * Turns a profile and two limits into a solid lying between them, then unites it with a target
 * body, subtracts it, or keeps it as the part body when there is no target. A limit is handled
 * either as a free sheet, which can be offset and is handed to the tool builder, or as a face
 * still in the target, which a face boolean then uses. Drivers that need sheets may pass a
 * rewritten request on to TW_FromCSGToCSG, while plain face limits go to the TWExtrude builders.
 * The tool cell of the build record links the steps: it arrives holding the profile, then names
 * the solid, and is set to 0 once a boolean has taken that solid.
 */
#include "material/fromto_drivers.h"

#include <qz/qz.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/debug_switches.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/problem_report.h"
#include "featurecore/curve_surface_geometry.h"
#include "featurecore/from_to_tool.h"
#include "featurecore/whole_body_operations.h"
#include "featurecore/working_attributes.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_coincidence.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/closed_profile.h"
#include "material/face_sets.h"
#include "material/fromto_common.h"
#include "material/fromto_extrusions.h"
#include "material/fromto_sheets.h"
#include "material/fromto_solid.h"
#include "material/imprint_boolean.h"
#include "material/kernel_lists.h"
#include "material/thickness_cut.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "diagnostics/services.h"

namespace {

int Tag(const void *cell) { return cell ? *static_cast<const int *>(cell) : 0; }

// Every face of the part lying on the plane sheet takes the sheet's plane-face value.
int NameFacesOnPlaneSheet(int part, int planeSheet, int value) {
  int status = 0;
  const std::vector<int> sheetFaces = KrMAskTags(QZ_BODY_ask_faces, planeSheet, &status);
  // When the query of the sheet's faces fails, the range is empty and its status falls through to
  // the final return.
  for (int face : status ? std::vector<int>{} : KrMAskTags(QZ_BODY_ask_faces, part, &status)) {
    for (int sheetFace : sheetFaces) {
      int result = QZ_FACE_coi_no_c;
      status = TWFaceCoincidence(face, sheetFace, tw::kLinearTolerance, nullptr, &result);
      if (status) return status;
      // Opposed counts as well as same, because a part face on the plane may point against the
      // sheet's normal. The break stops at the first matching sheet face, so a part face gets its
      // value once.
      if (result == QZ_FACE_coi_same_c || result == QZ_FACE_coi_opposed_c) {
        status = AttributeFromToFaces(value, face);
        break;
      }
    }
    if (status) return status;
  }
  return status;
}

// A null record and a distance of exactly 0 both mean no offset. A negative distance is an offset
// too and sends the face drivers down their sheet route.
bool HasOffset(const KrMExtentOffset *offset) { return offset && offset->distance != 0.0; }
bool AnyOffset(const KrMFromToCall &c) { return HasOffset(c.fromOffset) || HasOffset(c.toOffset); }

int FeatureType(const KrMBuildRecord &r) { return r.featureType ? *r.featureType : 0; }

// A face reference of the target: the face that carries its id now, else the face given.
int TargetFace(const TAG_LIST *withId, const void *cell) {
  const int found = KrMFirstOf(withId);
  return found ? found : Tag(cell);
}

bool OpenProfile(int profile, int *firstEnd = nullptr, int *secondEnd = nullptr) {
  int open = 0;
  // A query that fails counts as closed, since only status 0 together with a set flag gives true.
  // Callers that want the ends preset them to 0 and read them only for an open profile.
  return TWisOpenWire(profile, &open, firstEnd, secondEnd) == 0 && open;
}

// The tool between the from sheet (consumed) and the to entity (a face, left alone, or a body,
// consumed) in the tool cell.
int BuildTool(const KrMBuildRecord &r, int extensionMode, int add, int *fromSheet, int *toEntity, bool treat) {
  // The callback receives the address of this local, so it may be used only until TWCsg2CF
  // returns.
  KrMTreatmentContext context = KrMFromToTreatmentContext(r);
  const double start[6] = {r.start->point[0],   r.start->point[1],   r.start->point[2],
                           r.start->tangent[0], r.start->tangent[1], r.start->tangent[2]};
  char flags[2];
  KrMSweepFlags(r.faceTrackFlags, flags);
  // Takes the error code when the record has no error cell, so the builder gets a valid address
  // either way.
  int localError = 0;
  unsigned char done = 0;
  // One treatment record alone is not enough: without both, the callback and its context are
  // passed as null and the tool is built untreated.
  const bool callback = treat && r.startTreatment && r.endTreatment;
  return TWCsg2CF({.featureBody = r.target,
                   .tool = r.tool,
                   .point = start,
                   .fromSheet = fromSheet,
                   .toEntity = toEntity,
                   .direction = r.plane->normal,
                   .extensionMode = extensionMode,
                   .skip = add,
                   .monikerContext = r.namingId,
                   .id = r.oid,
                   .errorOut = r.errorCode ? r.errorCode : &localError,
                   .featureType = FeatureType(r),
                   .computeVersion = r.computeVersion,
                   .keepCutFaces = 1,
                   .callback = callback ? KrMFromToTreatmentCallback : nullptr,
                   .callbackContext = callback ? &context : nullptr,
                   .sweepFlags = flags,
                   .doneFlag = &done});
}

// The tool between two sheets we own: both are handed to the builder, which consumes them.
int BuildToolBetween(const KrMBuildRecord &r, int add, CTWScratchBody *from, CTWScratchBody *to, bool treat) {
  // Release takes the sheets out of their holders before the builder consumes them. Whatever tags
  // it leaves in the two cells go back into the holders, after a failure as well, so a leftover
  // sheet still has an owner.
  int fromSheet = from->Release(), toSheet = to->Release();
  const int status = BuildTool(r, r.extensionMode, add, &fromSheet, &toSheet, treat);
  from->Reset(fromSheet);
  to->Reset(toSheet);
  return status;
}

// A cutout through the thickness of a sheet-metal part with the tool; 3 for another part.
int SheetMetalRoute(const KrMBuildRecord &r) {
  // The tool cell must already hold the finished solid. The drivers come here only after their
  // build step has returned 0.
  if (!KrMIsSheetMetalTarget(*r.target)) return KrMNotSheetMetal;
  return KrMCutSheetMetalByTool(r, 0, KrMExtentFinite, 0, -1);
}

// A sheet of one target face with its holes filled.
int FaceSheet(const KrMBuildRecord &r, int face, bool fillHoles, CTWScratchBody *sheet) {
  QZ_tag_t f = face;
  int status = TW_QZ_FACE_make_sheet_body(1, &f, sheet->Out());
  // With the holes filled, the sheet also bounds the tool where the profile passes over an opening
  // in the face.
  if (!status && fillHoles)
    status = DeleteInnerBoundariesOfFromToSheets(FeatureType(r), r.computeVersion, sheet->Get());
  return status;
}

// A finite sheet on the plane covering the box of the two entities (the second may be 0).
int PlaneSheet(const KrMProfilePlane &plane, int first, int second, CTWScratchBody *sheet) {
  double box[6];
  QZ_BOX_t a{};
  int status = QZ_TOPOL_find_box(first, &a);
  if (status) return status;
  for (int k = 0; k < 6; ++k) box[k] = a.coord[k];
  // Uniting the boxes makes the sheet wide enough for both entities: spans of 0 to 10 and 8 to 30
  // along an axis give 0 to 30. With second at 0 the first box is used as it is.
  if (second) {
    QZ_BOX_t b{};
    status = QZ_TOPOL_find_box(second, &b);
    if (status) return status;
    double other[6], both[6];
    for (int k = 0; k < 6; ++k) other[k] = b.coord[k];
    status = TWUniteBoxes(box, other, both);
    if (status) return status;
    for (int k = 0; k < 6; ++k) box[k] = both[k];
  }
  return KrMPlaneSheetCoveringBox(plane, box, sheet->Out());
}

// The request with the references (and their offsets) as given but the entities replaced.
KrMFromToCall WithEntities(const KrMFromToCall &c, int fromKind, const void *from, int toKind, const void *to) {
  // Only pointers are stored for the new entities. Callers pass addresses of local tags, which
  // must stay alive until the driver that gets this request has returned.
  KrMFromToCall out = c;
  out.fromKind = fromKind;
  out.fromEntity = from;
  out.toKind = toKind;
  out.toEntity = to;
  return out;
}

}  // namespace

// Makes a sheet of each reference, offsets the sheets, has the tool built between them and
// combines whole bodies. Other drivers end here with faces or sheets of their own as references.
// The offsets of the request are applied here, so a caller must pass them on unapplied.
int TW_FromCSGToCSG(const KrMFromToCall &c) {
  const KrMBuildRecord &r = c.build;
  if (!r.target || !r.tool || !r.plane || !r.start) return TW_E_INVALIDARG;
  const int from = Tag(c.fromEntity), to = Tag(c.toEntity);
  const int fromBody = KrMGetBodyFromEntity(from);
  // Two references without a body would both give 0. The first test keeps that pair from counting
  // as the same body.
  const bool sameBody = fromBody && fromBody == KrMGetBodyFromEntity(to);
  const int type = FeatureType(r);
  CTWScratchBody fromSheet, toSheet;
  int status = KrMMakeFromToSheet(from, fromSheet.Out(), r.namingId, r.oid, type, r.computeVersion, *r.target, sameBody);
  if (!status)
    status = KrMMakeFromToSheet(to, toSheet.Out(), r.namingId, r.oid, type, r.computeVersion, *r.target, sameBody);
  if (!status) status = KrMOffsetFromToSheets(c.fromOffset, c.toOffset, fromSheet.InPlace(), toSheet.InPlace());
  if (!status) status = BuildToolBetween(r, r.operation, &fromSheet, &toSheet, true);
  if (status) return status;
  // The sheet-metal cutout does its own cutting with the tool in the cell, so the body boolean
  // below is skipped.
  if (!r.operation && r.sheetMetalMode) return SheetMetalRoute(r);

  const int function = KrMFromToFunction(r.operation);
  QZ_BODY_boolean_o_t options = KrMFromToBooleanOptions(function);
  // A result in several lumps is accepted, for example when a cutout severs the target into two
  // parts.
  options.merge_imprinted = options.allow_disjoint = QZ_LOGICAL_true;
  const bool report = TWGetDebugSwitchValue(SWITCH_GENERATE_ATP) != 0;
  // The report has to be written before the boolean, while target and tool are still in the state
  // in which they go in.
  if (report) TWWriteBodyBooleanProblemReportMultiTool(r.target, 1, r.tool, &options, nullptr);
  int count = 0;
  TWKernelArray<int> results;
  status = TW_QZ_BODY_boolean_by_version(*r.target, 1, r.tool, &options, KrMBooleanVersion(r.featureType, r.computeVersion),
                                         &count, results.out());
  if (report) TWWriteBodyBooleanProblemResult(status, nullptr);
  // KrMFaceBooleanNoChange is let through as a success, so the tool cell is cleared for it as
  // well.
  if (status && status != KrMFaceBooleanNoChange) {
    TWPrintMessage("Error in TW_QZ_BODY_boolean_by_version : TW_FromCSGToCSG\n");
    return status;
  }
  *r.tool = 0;
  if (r.modified) *r.modified = 1;
  // The check starts at computeVersion 16: with 15 the same target returns 0. When it applies, the
  // boolean has already been done and the tool cell is 0, so the soft status does not mean that
  // the target was left as it was.
  if ((type == 1 || type == 3) && r.computeVersion > 15 && TWPartHasDeleteOrKeepAttributes(*r.target)) {
    const int soft = KrMNoResultStatusForFunction(function);
    if (r.errorCode) *r.errorCode = soft;
    return soft;
  }
  return 0;
}

// Replaces the plane by the face of a finite sheet and runs the request as one between two body
// references. The sheet covers target and profile, so *r.tool must still be the profile here.
// r.plane and r.start are checked by the driver called last.
int TW_FromCSGToRP(const KrMFromToCall &c) {
  const KrMBuildRecord &r = c.build;
  if (!r.target || !r.tool || !c.toEntity) return TW_E_INVALIDARG;
  CTWScratchBody planeSheet;
  int status = PlaneSheet(*static_cast<const KrMProfilePlane *>(c.toEntity), *r.target, *r.tool, &planeSheet);
  QZ_tag_t face = 0;
  if (!status) status = QZ_BODY_ask_first_face(planeSheet.Get(), &face);
  if (status) return status;
  // The request names the sheet's face by tag through a local, so both planeSheet and face have to
  // outlive this call.
  return TW_FromCSGToCSG(WithEntities(c, c.fromKind, c.fromEntity, KrMLimitOtherFace, &face));
}

// Without offsets the target's own face limits the tool, and a face boolean against that face
// combines the two. With an offset on either side both limits become sheets and TW_FromCSGToCSG
// takes over.
int TW_FromCSGToFace(const KrMFromToCall &c) {
  const KrMBuildRecord &r = c.build;
  if (!r.target || !r.tool || !r.plane || !r.start) return TW_E_INVALIDARG;
  if (!r.operation && r.sheetMetalMode) return KrMRejected;
  CTWScratchBody fromSheet;
  int status = KrMMakeFromToSheet(Tag(c.fromEntity), fromSheet.Out(), r.namingId, r.oid, FeatureType(r),
                                  r.computeVersion, *r.target, false);
  if (status) return status;
  int toFace = TargetFace(c.toFaces, c.toEntity);
  QZ_class_t cls = 0;
  // The tag may come from the id lookup or from the caller's cell. A failed class query or another
  // class ends the request here, because the steps below use the tag as a face.
  if (QZ_ENTITY_ask_class(toFace, &cls) || cls != QZ_CLASS_face) return KrMRejected;
  // An offset limit no longer lies on the target's face, so a sheet made from the face is moved in
  // its place. The from sheet is passed by tag and stays owned by fromSheet until the call
  // returns.
  if (AnyOffset(c)) {
    CTWScratchBody toSheet;
    status = FaceSheet(r, toFace, true, &toSheet);
    if (status) return status;
    const int fromTag = fromSheet.Get(), toTag = toSheet.Get();
    return TW_FromCSGToCSG(WithEntities(c, KrMLimitOtherFace, &fromTag, KrMLimitOtherFace, &toTag));
  }
  // Only the from sheet changes hands. toFace goes in by address too, but it belongs to the target
  // and has no holder to take it back.
  int fromTag = fromSheet.Release();
  status = BuildTool(r, r.extensionMode, r.operation, &fromTag, &toFace, true);
  fromSheet.Reset(fromTag);
  if (status) return status;
  const std::vector<int> toolFaces = KrMFacesOf(*r.tool, &status);
  if (status) return status;
  // Stays 0 when no tool face carries the delete attribute. The selection below then has a count
  // of 0 and a null list, so it excludes no region by face.
  int marked = 0;
  status = TWFindFirstEntityWithAttribute(static_cast<int>(toolFaces.size()), toolFaces.data(),
                                          TW_get_delete_attribute_definition(), &marked);
  if (status) return status;
  const int function = KrMFromToFunction(r.operation);
  const QZ_boolean_select_region_t select{3, QZ_boolean_exclude_c, marked ? 1 : 0, marked ? &marked : nullptr,
                                          nullptr, 0, nullptr};
  QZ_FACE_boolean_o_t options = KrMFromToFaceBooleanOptions(function, &select, nullptr);
  // toFace is the single target face given, and extending the face list keeps the operation from
  // being confined to it.
  options.extend_face_list = 1;
  options.stop_self_intersection = options.merge_imprinted = QZ_LOGICAL_true;
  const int result = KrMFaceBooleanByVersion({.featureType = FeatureType(r),
                                              .computeVersion = static_cast<int>(r.computeVersion),
                                              .targetCount = 1,
                                              .targets = &toFace,
                                              .toolCount = static_cast<int>(toolFaces.size()),
                                              .tools = toolFaces.data(),
                                              .options = &options,
                                              .hasResult = r.modified});
  if (result && result != KrMFaceBooleanNoChange) return KrMStatusForBooleanFunction(result, function);
  *r.tool = 0;
  return 0;
}

// A sheet-metal cutout or an offset needs sheets made from the two faces. Otherwise the faces stay
// in the target and the open or closed builder does the whole job, including the boolean.
int TWFace2Face(const KrMFromToCall &c) {
  const KrMBuildRecord &r = c.build;
  if (!r.target || !r.tool || !r.plane || !r.start) return TW_E_INVALIDARG;
  const int fromFace = TargetFace(c.fromFaces, c.fromEntity), toFace = TargetFace(c.toFaces, c.toEntity);
  const bool sheetMetalCut = !r.operation && r.sheetMetalMode;
  if (sheetMetalCut || AnyOffset(c)) {
    CTWScratchBody fromSheet, toSheet;
    int status = FaceSheet(r, fromFace, true, &fromSheet);
    if (!status) status = FaceSheet(r, toFace, true, &toSheet);
    if (status) return status;
    if (!sheetMetalCut) {
      const int fromTag = fromSheet.Get(), toTag = toSheet.Get();
      return TW_FromCSGToCSG(WithEntities(c, KrMLimitOtherFace, &fromTag, KrMLimitOtherFace, &toTag));
    }
    // The tool is built in subtracting mode and without the treatment callback, then handed to the
    // sheet-metal cut through the tool cell.
    status = BuildToolBetween(r, 0, &fromSheet, &toSheet, false);
    return status ? status : SheetMetalRoute(r);
  }
  int firstEnd = 0, secondEnd = 0;
  const int status = OpenProfile(*r.tool, &firstEnd, &secondEnd)
                         ? TWExtrudeOpenFaceToFace(r, firstEnd, secondEnd, fromFace, toFace)
                         : TWExtrudeClosedFaceToFace(r, fromFace, toFace);
  // A debug save is a diagnostic: it never decides the feature.
  if (!status) TW_BODY_save_to_file(*r.target, "fromto");
  return status;
}

int TWRP2Face(const KrMFromToCall &c) {
  const KrMBuildRecord &r = c.build;
  if (!r.target || !r.tool || !r.plane || !r.start || !c.fromEntity) return TW_E_INVALIDARG;
  const KrMProfilePlane &plane = *static_cast<const KrMProfilePlane *>(c.fromEntity);
  TAG_LIST toFaces;
  if (c.toFaces) toFaces.add(*c.toFaces);
  // The given entity is used only if the id lookup yields no face. If the target face was split
  // and two pieces carry the id, both limit the tool and the entity is ignored.
  if (toFaces.valid_count() == 0 && Tag(c.toEntity)) toFaces.add(Tag(c.toEntity));
  if (toFaces.valid_count() == 0) return TW_E_INVALIDARG;
  const bool sheetMetalCut = !r.operation && r.sheetMetalMode;
  if (sheetMetalCut || AnyOffset(c)) {
    CTWScratchBody planeSheet, toSheet;
    int status = PlaneSheet(plane, *r.target, *r.tool, &planeSheet);
    if (!status) status = KrMUnitedFaceSheet(FeatureType(r), r.computeVersion, toFaces, !sheetMetalCut, toSheet.Out());
    if (status) return status;
    if (!sheetMetalCut) {
      const int fromTag = planeSheet.Get(), toTag = toSheet.Get();
      return TW_FromCSGToCSG(WithEntities(c, KrMLimitOtherFace, &fromTag, KrMLimitOtherFace, &toTag));
    }
    // The inner boundaries have to go before the build, since BuildToolBetween gives the sheet
    // away.
    status = DeleteInnerBoundariesOfFromToSheets(FeatureType(r), r.computeVersion, toSheet.Get());
    if (!status) status = BuildToolBetween(r, 0, &planeSheet, &toSheet, false);
    return status ? status : SheetMetalRoute(r);
  }
  int firstEnd = 0, secondEnd = 0;
  // An open profile is limited by the first face of the list alone, a closed one by the whole
  // list.
  const int status = OpenProfile(*r.tool, &firstEnd, &secondEnd)
                         ? TWExtrudeOpenPlaneToFace(r, firstEnd, secondEnd, plane, KrMFirstOf(&toFaces), nullptr)
                         : TWExtrudeClosedPlaneToFace(r, plane, toFaces, r.errorCode);
  if (!status) TW_BODY_save_to_file(*r.target, "fromto");
  return status;
}

int TWRP2RP(const KrMFromToCall &c) {
  const KrMBuildRecord &r = c.build;
  if (!r.target || !r.tool || !r.plane || !r.start || !c.fromEntity || !c.toEntity) return TW_E_INVALIDARG;
  int firstEnd = 0, secondEnd = 0;
  // This must be asked while the tool cell still holds the profile: create_from_to_solid puts the
  // solid there, and the imprint boolean further down still needs the answer.
  const bool open = OpenProfile(*r.tool, &firstEnd, &secondEnd);
  int status = create_from_to_solid({.build = &r,
                                     .from = static_cast<const KrMProfilePlane *>(c.fromEntity),
                                     .to = static_cast<const KrMProfilePlane *>(c.toEntity),
                                     .fromOffset = c.fromOffset,
                                     .toOffset = c.toOffset,
                                     .open = open,
                                     .firstEnd = firstEnd,
                                     .secondEnd = secondEnd});
  if (status) {
    TWPrintMessage("Error in create_from_to_solid :TWRP2RP\n");
    return status;
  }
  if (!r.operation && r.sheetMetalMode) return SheetMetalRoute(r);
  const int mark = TW_get_mark_attribute_definition(), del = TW_get_delete_attribute_definition();
  if (!mark || !del) return KrMDefinitionMissing;
  TAG_LIST marks, deletes;
  marks.add(mark);
  deletes.add(del);
  // The from-to behaviour enters through the check, select and finish functions. The two
  // definition lists are locals passed by address, so they serve for the length of this call only.
  status = TWFromToImprintBoolean({.oid = r.oid,
                                   .computeVersion = static_cast<int>(r.computeVersion),
                                   .featureType = FeatureType(r),
                                   .target = r.target,
                                   .tool = r.tool,
                                   .add = r.operation,
                                   .open = open,
                                   .mode = 0,
                                   .extent = KrMExtentFromTo,
                                   .markDefinitions = &marks,
                                   .deleteDefinitions = &deletes,
                                   .include = 1,
                                   .check = TWFromToCheckImprint,
                                   .select = TWFromToSelectFaceSets,
                                   .finish = TWFromToFinishBoolean,
                                   .status = r.errorCode,
                                   .hasResult = r.modified});
  if (!status) TW_BODY_save_to_file(*r.target, "fromto");
  return status;
}

// Makes a sheet for each reference, applies the offsets and builds the solid with no target. Faces
// cut by plane sheets are named afterwards. The tool cell must hold the profile on entry, and on
// success it holds the part body.
int TW_FromToBaseFeature(const KrMFromToCall &c) {
  const KrMBuildRecord &r = c.build;
  if (!r.tool || !*r.tool || !r.plane || !r.start) return TW_E_INVALIDARG;
  // For a plane the entity is a KrMProfilePlane, not a tag cell, and Tag would read plane data as
  // a tag. The bodies are therefore compared only when both kinds have the body bit.
  const bool bothBodies = (c.fromKind & KrMLimitBody) && (c.toKind & KrMLimitBody);
  const int fromBody = bothBodies ? KrMGetBodyFromEntity(Tag(c.fromEntity)) : 0;
  const bool sameBody = fromBody && fromBody == KrMGetBodyFromEntity(Tag(c.toEntity));
  CTWScratchBody sheets[2];
  auto side = [&](int kind, const void *entity, int value, CTWScratchBody *sheet) {
    if (kind == KrMLimitPlane) {
      // There is no target to cover, so the sheet is sized by the profile's box alone.
      int status = PlaneSheet(*static_cast<const KrMProfilePlane *>(entity), *r.tool, 0, sheet);
      return status ? status : AttributeFromToFaces(value, sheet->Get());
    }
    // A kind that is neither a plane nor has the body bit is refused. The constant serves here as
    // a status value, whatever its name says.
    if (!(kind & KrMLimitBody)) return KrMTooManyMarkedEdges;
    const int status = AttributeFromToFaces(0, Tag(entity));
    return status ? status
                  : KrMMakeFromToSheet(Tag(entity), sheet->Out(), r.namingId, r.oid, FeatureType(r), r.computeVersion,
                                       0, sameBody);
  };
  int status = side(c.fromKind, c.fromEntity, KrMFromPlaneFaceValue, &sheets[0]);
  if (!status) status = side(c.toKind, c.toEntity, KrMToPlaneFaceValue, &sheets[1]);
  if (!status) status = KrMOffsetFromToSheets(c.fromOffset, c.toOffset, sheets[0].InPlace(), sheets[1].InPlace());
  // The cut by a plane sheet makes new faces that do not inherit the sheet's names: copies of
  // the plane sheets find the faces they made on the part afterwards.
  CTWScratchBody planeCopies[2];
  // Copied after the offsets, so that the copies lie where the cuts will be, and before the build,
  // which consumes the originals.
  const int kinds[2] = {c.fromKind, c.toKind};
  for (int i = 0; i < 2 && !status; ++i)
    if (kinds[i] == KrMLimitPlane) status = QZ_ENTITY_copy(sheets[i].Get(), planeCopies[i].Out());
  if (!status) {
    // The copied record points to a target of 0 and leaves the caller's record alone. Its tool
    // pointer is still the caller's, so the solid arrives in the caller's cell.
    int noTarget = 0;
    KrMBuildRecord base = r;
    base.target = &noTarget;
    int fromSheet = sheets[0].Release(), toSheet = sheets[1].Release();
    status = BuildTool(base, 1, 1, &fromSheet, &toSheet, true);
    sheets[0].Reset(fromSheet);
    sheets[1].Reset(toSheet);
  }
  const int values[2] = {KrMFromPlaneFaceValue, KrMToPlaneFaceValue};
  // A body reference has no copy, so its side is skipped.
  for (int i = 0; i < 2 && !status; ++i)
    if (planeCopies[i].Get()) status = NameFacesOnPlaneSheet(*r.tool, planeCopies[i].Get(), values[i]);
  // A code that an earlier step has already put in the error cell is kept, as it may say more than
  // the status.
  if (status && r.errorCode && *r.errorCode == 0) *r.errorCode = status;
  return status;
}
