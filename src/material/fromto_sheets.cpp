/*
 * Builds the sheets that bound a from-to extent: a face, a sheet or a whole solid is copied into a
 * body of its own, named, freed of holes and, in a separate call, offset. KrMMakeFromToSheet
 * handles one reference and KrMUnitedFaceSheet a list of faces; both hand the caller a sheet that
 * KrMOffsetFromToSheets can then move. Feature type and compute version select the naming and hole
 * filling through the small tables at the top. When either builder fails, its output sheet stays
 * 0.
 */
#include "material/fromto_sheets.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/kernel_lists.h"
#include "moniker/moniker_table.h"
#include "moniker/reference_sheet_names.h"
#include "moniker/working_attribute_defs.h"

namespace {

constexpr int kNamingRefused = 999;
constexpr int kNamedSheetFaceId = 34872398;
constexpr int kOffsetDone = 21450, kOffsetDoneWithChange = 21451;

// Versions from which a feature type names its reference sheets (and before which it marks them
// first), by the table of the feature types that name them at all.
bool PostsPersistentIds(int type, unsigned v) {
  // These limits overlap those of MarksSheetFirst. Type 1 at version 2 is marked and then loses
  // its monikers, at version 3 it is marked and named, and from version 4 it is named without that
  // first marking. Type 3 runs the same course one version later.
  switch (type) {
    case 1: return v > 2;
    case 3: return v > 3;
    case 5: return v > 1;
    case 33: return v > 2;
    case 55: return v != 0;
    default: return false;
  }
}
bool MarksSheetFirst(int type, unsigned v) {
  return (type == 1 && v < 4) || (type == 3 && v < 5);
}
bool FillsHoles(int type, unsigned v) {
  // The limits agree with PostsPersistentIds type by type, as v > 2 and v >= 3 are the same for
  // whole numbers. A type thus begins to fill holes at the version where it begins to name faces,
  // and changing one table alone would separate the two.
  switch (type) {
    case 1:
    case 33: return v >= 3;
    case 3: return v >= 4;
    case 5: return v >= 2;
    case 55: return v != 0;
    default: return false;
  }
}

int BodyType(int body, int *type) { return QZ_BODY_ask_type(body, type); }

// An inner loop every edge of which has one face only (a hole of the sheet); a loop without
// edges qualifies.
int KrMIsDeletableInnerLoop(int loop, bool *deletable) {
  *deletable = false;
  int status = 0;
  const std::vector<int> edges = KrMAskTags(QZ_LOOP_ask_edges, loop, &status);
  if (status) return status;
  for (int edge : edges) {
    QZ_EDGE_type_t type{};
    status = QZ_EDGE_ask_type(edge, &type);
    if (status) return status;
    // An edge with more than one face joins the loop to another face of the sheet. One such edge
    // rules out the whole loop, and that is an answer, not an error.
    if (type.fins != QZ_EDGE_laminar_c) return 0;
  }
  *deletable = true;
  return 0;
}

int FillHolesOfPiece(int piece) {
  int status = 0;
  const std::vector<int> loops = KrMAskTags(QZ_BODY_ask_loops, piece, &status);
  if (status) return status;
  std::vector<int> holes;
  for (int loop : loops) {
    int type = 0;
    status = QZ_LOOP_ask_type(loop, &type);
    if (status) return status;
    if (type != QZ_LOOP_type_inner_c && type != QZ_LOOP_type_likely_inner_c) continue;
    bool deletable = false;
    status = KrMIsDeletableInnerLoop(loop, &deletable);
    if (status) return status;
    if (deletable) holes.push_back(loop);
  }
  // Deleting starts after the last loop has been classified, so the verdicts all rest on the
  // unchanged piece.
  for (int loop : holes) {
    status = QZ_LOOP_delete_from_sheet_body(loop);
    if (status) return status;
  }
  return 0;
}

int OffsetSheet(const KrMExtentOffset *offset, int sheet) {
  // -1 means there was nothing to do, as distinct from 0 for an offset carried out. It covers a
  // missing offset, a distance within the linear tolerance and a sheet tag of 0.
  if (!offset || std::fabs(offset->distance) <= tw::kLinearTolerance || !sheet) return -1;
  const double distance = offset->reverse == 1 ? -offset->distance : offset->distance;
  QZ_BODY_offset_o_t options{};
  options.o_t_version = 11;
  options.check_fa_fa = 18341;
  options.offset_step = 22151;
  options.self_int = 22310;
  options.update = 24140;
  options.allow_disjoint = 22640;
  options.tracking_style = 24120;
  options.blend_style = 24280;
  options.report = 24320;
  options.version_token = 24330;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  const int status = QZ_BODY_offset_2(sheet, distance, tw::kPointTolerance, &options, tracking.Out(), results.Out());
  if (status) return status;
  // The call can return 0 although the offset was not made, so the result record is checked too,
  // and its status becomes the return value.
  if (results->status != kOffsetDone && results->status != kOffsetDoneWithChange) return results->status;
  return 0;
}

}  // namespace

int AttributeFromToFaces(int value, int entity) {
  QZ_class_t cls = 0;
  int status = QZ_ENTITY_ask_class(entity, &cls);
  const int body = status ? 0 : KrMGetBodyFromEntity(entity);
  int type = 0;
  if (!status) status = body ? BodyType(body, &type) : QZ_ERROR_bad_argument;
  if (status) {
    TWTraceError(0, 0, status, nullptr, __FILE__, __LINE__, "AttributeFromToFaces");
    return status;
  }
  if (value == 0) return 0;
  std::vector<int> faces{entity};
  // In a sheet the value goes to all faces of the body even when a single face was passed. In a
  // solid, a face reference stays that one face, while a body reference spreads to its faces.
  if (type == QZ_BODY_type_sheet_c || cls == QZ_CLASS_body) faces = KrMAskTags(QZ_BODY_ask_faces, body, &status);
  const int definition = KrMMonikerTableGetAttribDef();
  if (!status && !definition) status = QZ_ERROR_bad_argument;
  for (int face : faces) {
    if (status) break;
    QZ_tag_t attribute = 0;
    status = QZ_ATTRIB_create_empty(face, definition, &attribute);
    const int values[2] = {face, value};
    if (!status) status = QZ_ATTRIB_set_ints(attribute, 0, 2, values);
  }
  if (status) TWTraceError(0, 0, status, nullptr, __FILE__, __LINE__, "AttributeFromToFaces");
  return status;
}

int KrMNameFromToSheetFaces(int namingId, int oid, int target, int sheet) {
  int storage = 0;
  TW_get_int_storage_class7_attribute_definition(&storage);
  // The order matters: edge and vertex monikers are cleared, the sheet is related to the target,
  // then marked and settled. The faces are asked for a moniker last, so the loop sees the outcome
  // of those steps.
  if (KrMRemoveSheetMonikersOfClass(sheet, QZ_CLASS_edge, 1) < 0 ||
      KrMRemoveSheetMonikersOfClass(sheet, QZ_CLASS_vertex, 1) < 0)
    return kNamingRefused;
  if (KrMRelateReferenceSheet(0, 0, target, sheet, 0, namingId, &oid, target, 0) < 0) return kNamingRefused;
  if (KrMMarkReferenceSheet(sheet) < 0 || KrMSettleReferenceSheetMonikers(sheet) < 0) return kNamingRefused;
  QZ_tag_t face = 0;
  int status = QZ_BODY_ask_first_face(sheet, &face);
  while (!status && face) {
    // Faces left without a moniker get neither association nor id. Without a storage definition
    // the association is still made and just the id is skipped.
    if (KrMReferenceHasMoniker(face)) {
      if (KrMAssociateReferenceFace(face, oid, 0) < 0) return kNamingRefused;
      if (storage) TWPostIdOnEntity(storage, kNamedSheetFaceId, face);
    }
    status = QZ_FACE_ask_next_in_body(face, &face);
  }
  return status;
}

int KrMMakeFromToSheet(int reference, int *sheet, int namingId, int oid, int featureType, unsigned computeVersion,
                       int target, bool sameBody) {
  if (!sheet) return TW_E_INVALIDARG;
  *sheet = 0;
  QZ_class_t cls = 0;
  int status = QZ_ENTITY_ask_class(reference, &cls);
  const int body = status ? 0 : KrMGetBodyFromEntity(reference);
  int type = 0;
  if (!status) status = body ? BodyType(body, &type) : QZ_ERROR_bad_argument;
  if (status) return status;
  const bool isFace = cls == QZ_CLASS_face;
  CTWScratchBody made;
  bool name = true, voidRegions = false;
  if (type == QZ_BODY_type_sheet_c) {
    QZ_tag_t face = reference;
    // With sameBody, a face yields a sheet of that face alone; otherwise the whole sheet body is
    // copied, even if the reference is one of its faces.
    status = sameBody && isFace ? TW_QZ_FACE_make_sheet_body(1, &face, made.Out())
                                : QZ_ENTITY_copy(body, made.Out());
  } else if (isFace) {
    // A face of a solid: a one-face sheet that carries no names.
    QZ_tag_t face = reference;
    status = TW_QZ_FACE_make_sheet_body(1, &face, made.Out());
    name = false;
  } else {
    status = QZ_ENTITY_copy(body, made.Out());
    voidRegions = true;
  }
  if (status) return status;
  if (name) {
    if (MarksSheetFirst(featureType, computeVersion) && KrMMarkReferenceSheet(made.Get()) < 0)
      return kNamingRefused;
    status = PostsPersistentIds(featureType, computeVersion)
                 ? KrMNameFromToSheetFaces(namingId, oid, target, made.Get())
                 : (KrMRemoveReferenceMoniker(made.Get(), 1) < 0 ? kNamingRefused : 0);
    if (status) return status;
  }
  if (voidRegions) {
    // The copy of a solid acts as a set of faces.
    const std::vector<int> regions = KrMAskTags(QZ_BODY_ask_regions, made.Get(), &status);
    for (int region : regions) {
      if (status) break;
      QZ_logical_t solid = QZ_LOGICAL_false;
      status = QZ_REGION_is_solid(region, &solid);
      if (!status && solid) status = QZ_REGION_make_void(region);
    }
    if (status) return status;
  }
  // Comes after naming, so the names are given while the inner loops are still there and before
  // the sheet is split and reunited.
  status = DeleteInnerBoundariesOfFromToSheets(featureType, computeVersion, made.Get());
  if (status) return status;
  *sheet = made.Release();
  return 0;
}

int KrMUnitedFaceSheet(int featureType, unsigned computeVersion, const TAG_LIST &faces, bool fillHoles, int *sheet) {
  *sheet = 0;
  std::vector<CTWScratchBody> sheets;
  for (int face : faces.to_vector()) {
    if (!face) continue;
    QZ_tag_t f = face;
    CTWScratchBody made;
    int status = TW_QZ_FACE_make_sheet_body(1, &f, made.Out());
    // Holes are filled while the sheet still stands alone and the edges of its inner loops have
    // one face. Once united, a neighbour could share those edges and KrMIsDeletableInnerLoop would
    // refuse the loop.
    if (!status && fillHoles) status = DeleteInnerBoundariesOfFromToSheets(featureType, computeVersion, made.Get());
    if (status) return status;
    sheets.push_back(std::move(made));
  }
  if (sheets.empty()) return TW_E_INVALIDARG;
  for (std::size_t i = 1; i < sheets.size(); ++i) {
    QZ_BODY_boolean_o_t options = KrMBooleanOptions(QZ_boolean_unite_c);
    options.merge_imprinted = QZ_LOGICAL_true;
    options.allow_disjoint = QZ_LOGICAL_false;  // faces apart from each other stay in the one sheet
    const QZ_tag_t tool = sheets[i].Get();
    CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
    CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
    const int status = TW_QZ_BODY_boolean_2(sheets[0].Get(), 1, &tool, &options, tracking.Out(), results.Out());
    if (status) return status;
    if (results->result == QZ_boolean_result_failed_c)
      return results->n_problems > 0 ? results->problems[0] : QZ_boolean_result_failed_c;
    // The unite has consumed the tool body, so its scratch owner must give up the tag. On an early
    // return, sheets not yet united still belong to their owners.
    sheets[i].Release();
  }
  *sheet = sheets[0].Release();
  return 0;
}

int DeleteInnerBoundariesOfFromToSheets(int featureType, unsigned computeVersion, int sheet) {
  if (!FillsHoles(featureType, computeVersion)) return 0;
  TWKernelArray<QZ_tag_t> pieces;
  int count = 0;
  int status = QZ_BODY_disjoin(sheet, &count, pieces.out());
  if (status) return status;
  for (int i = 0; i < count; ++i) {
    status = FillHolesOfPiece(pieces[i]);
    if (status) return status;
  }
  // A single piece needs no joining. With three pieces, the first is the target and the two from
  // pieces.get() + 1 are the tools.
  if (count < 2) return 0;
  QZ_BODY_boolean_o_t options = KrMBooleanOptions(QZ_boolean_unite_c);
  options.merge_imprinted = options.selective_merge = QZ_LOGICAL_true;
  // This kernel hands separate pieces back as separate bodies when disjoint results are allowed;
  // the sheet must come back as the one body the caller holds.
  options.allow_disjoint = QZ_LOGICAL_false;
  options.prune_in_solid = options.prune_in_void = options.tracking = QZ_LOGICAL_false;
  options.fence = QZ_boolean_fence_none_c;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  return TW_QZ_BODY_boolean_2(pieces[0], count - 1, pieces.get() + 1, &options, tracking.Out(), results.Out());
}

int KrMOffsetFromToSheets(const KrMExtentOffset *fromOffset, const KrMExtentOffset *toOffset, int *fromSheet,
                          int *toSheet) {
  int last = 0;
  for (auto [offset, sheet] : {std::pair{fromOffset, fromSheet}, std::pair{toOffset, toSheet}}) {
    const int status = OffsetSheet(offset, sheet ? *sheet : 0);
    if (status == -1) continue;
    // A failure on the from sheet returns before the to sheet is touched; one on the to sheet
    // leaves the from sheet already offset if it had an offset.
    if (status) return status;
    last = status;
  }
  return last;
}
