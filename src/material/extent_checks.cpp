/*
 * Tests whether a set of extent faces cuts a tool body so that its start cap and end cap land in
 * different pieces. The faces are united into one sheet, the caps are marked with ids, and a copy
 * of the tool that carries the marks is sectioned with the sheet. The pieces are then searched for
 * the marks, and 0 means that none holds both. The tool itself is only marked for a while, never
 * cut. A separate helper evaluates a face's normal at a point.
 */
#include "material/extent_checks.h"

#include <qz/qz.h>
#include <qz/qz_boolean.h>

#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/working_attribute_defs.h"
#include "diagnostics/services.h"

namespace {

constexpr int kStartCapId = 12, kEndCapId = 13;
constexpr const char *kCheckName = "TWCheckWhetherExtentIntersectsTool";

void Report(const char *call) { TWPrintMessage("Error in %s : %s\n", call, kCheckName); }

// One sheet of all the extent faces: each face's sheet united into the first.
int UnitedExtentSheet(const std::vector<int> &faces, CTWScratchBody *sheet) {
  for (int face : faces) {
    CTWScratchBody piece;
    const QZ_tag_t tag = face;
    if (int status = TW_QZ_FACE_make_sheet_body(1, &tag, piece.Out())) {
      Report("TW_QZ_FACE_make_sheet_body");
      return status;
    }
    // The first face's sheet becomes the target and later ones are united into it, so three faces
    // take two unites.
    if (!*sheet) {
      *sheet = std::move(piece);
      continue;
    }
    QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
    options.function = QZ_boolean_unite_c;
    options.merge_imprinted = QZ_LOGICAL_true;
    // Lets extent faces that do not touch each other still end up in the one sheet body.
    options.allow_disjoint = QZ_LOGICAL_true;
    CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> result;
    const QZ_tag_t tool = piece.Get();
    if (int status = TW_QZ_BODY_boolean_2(sheet->Get(), 1, &tool, &options, nullptr, result.Out())) return status;
    // The call can return 0 and still record a failed unite, so the record is tested as well as
    // the status.
    if (result->result == QZ_boolean_result_failed_c)
      return result->n_problems > 0 ? result->problems[0] : QZ_boolean_result_failed_c;
    piece.Release();  // consumed by the unite
  }
  return 0;
}

// A lookup that returns a non-zero status counts as a cap not found.
bool HoldsBothCaps(int idDefinition, int piece) {
  TAG_LIST starts, ends;
  return TWGetEntityWithId(idDefinition, piece, kStartCapId, &starts) == 0 &&
         TWGetEntityWithId(idDefinition, piece, kEndCapId, &ends) == 0 && starts.valid_count() > 0 &&
         ends.valid_count() > 0;
}

}  // namespace

int TWCheckWhetherExtentIntersectsTool(const TAG_LIST *extentFaces, int tool, int startCap, int endCap) {
  if (!extentFaces || extentFaces->valid_count() == 0 || !tool) return TW_E_INVALIDARG;
  CTWScratchBody sheet;
  std::vector<int> faces;
  for (int f : extentFaces->to_vector())
    if (f) faces.push_back(f);
  if (int status = UnitedExtentSheet(faces, &sheet)) return status;

  int idDefinition = 0;
  if (!TW_get_int_storage_class7_attribute_definition(&idDefinition) || !idDefinition) {
    Report("TW_get_int_storage_class7_attribute_definition");
    return KrMExtentMissesTool;
  }
  // The marks must be posted before the copy is made: the copy's faces have tags of their own, and
  // the ids are what finds the caps again among the pieces.
  if (TWPostIdOnEntity(idDefinition, kStartCapId, startCap) || TWPostIdOnEntity(idDefinition, kEndCapId, endCap)) {
    Report("TWPostIdOnEntity");
    const int ids[2] = {kStartCapId, kEndCapId};
    (void)TWCleanIdsOffBody(idDefinition, tool, 2, ids);  // a half-posted pair is no use to anyone
    return KrMExtentMissesTool;
  }
  CTWScratchBody copy;
  const int copied = QZ_ENTITY_copy(tool, copy.Out());
  // Only the copy carries the cap ids from here on. Other identifiers on the tool belong to its
  // caller's steps and stay.
  const int ids[2] = {kStartCapId, kEndCapId};
  // Runs before the copy's status is tested, so the tool loses the marks even when the copy
  // failed.
  const int cleaned = TWCleanIdsOffBody(idDefinition, tool, 2, ids);
  if (copied) {
    Report("QZ_ENTITY_copy");
    return copied;
  }
  if (cleaned) {
    Report("QZ_ENTITY_delete");
    return cleaned;
  }

  QZ_BODY_section_o_t options{};
  options.o_t_version = 4;
  // Material on both sides of the sheet is kept, since the caps are looked for in front and back
  // pieces alike.
  options.fence = QZ_section_keep_both_c;
  options.check_fa = 21811;
  options.tolerance = tw::kPointTolerance;
  CTWResultRecord<QZ_section_r_t, QZ_section_r_f> result;
  const int status = QZ_BODY_section_with_sheet_2(copy.Get(), sheet.Get(), &options, nullptr, result.Out());
  // Fewer than two pieces, such as one front and no back, means the sheet did not divide the tool.
  // The counts are read only when the status is 0.
  if (status == QZ_ERROR_sheet_not_through || (!status && result->n_front + result->n_back < 2)) {
    Report("QZ_BODY_section_with_sheet_2");
    return KrMExtentMissesTool;
  }
  if (status) {
    Report("QZ_BODY_section_with_sheet_2");
    return status;
  }
  // The pieces are the copy's; they go with the copy's other pieces below.
  std::vector<QZ_tag_t> pieces(result->front, result->front + result->n_front);
  pieces.insert(pieces.end(), result->back, result->back + result->n_back);
  bool together = false;
  // Being cut is not enough: if the sheet only slices off a corner, one piece still holds ids 12
  // and 13 and the extent counts as a miss.
  for (QZ_tag_t piece : pieces) together = together || HoldsBothCaps(idDefinition, piece);
  // The copy's own tag can be among the pieces; it is skipped here because the scratch holder
  // still owns it.
  for (QZ_tag_t piece : pieces)
    if (piece != copy.Get()) TWDeleteScratch(piece);
  if (together) {
    Report("QZ_BODY_section_with_sheet_2");
    return KrMExtentMissesTool;
  }
  return 0;
}

// Projects the point to the surface's parameters and evaluates the normal there. When a kernel
// call fails, the error is traced and the result is the zero vector, which callers must be ready
// for.
TWDirection3 KrMGetFaceNormal(TWDirection3 *out, int face, const double point[3]) {
  TWDirection3 normal{0, 0, 0};
  QZ_tag_t surface = 0;
  QZ_logical_t sense = QZ_LOGICAL_true;
  QZ_UV_t uv{};
  QZ_VECTOR_t p{}, n{};
  const QZ_VECTOR_t at{{point[0], point[1], point[2]}};
  int status = QZ_FACE_ask_oriented_surf(face, &surface, &sense);
  if (!status) status = QZ_SURF_parameterise_vector(surface, &at, &uv);
  if (!status) status = QZ_SURF_eval_with_normal(surface, uv, 0, 0, QZ_LOGICAL_false, &p, &n);
  if (status) {
    TWTraceError(0, 0, status, nullptr, "twhelprt", __LINE__, "KrMGetFaceNormal");
  } else {
    // The surface normal is turned when the face runs against its surface: (0, 0, 1) with a false
    // sense gives (0, 0, -1).
    const double s = sense == QZ_LOGICAL_false ? -1.0 : 1.0;
    normal = TWMathMakeDirection(s * n.coord[0], s * n.coord[1], s * n.coord[2]);
  }
  if (out) *out = normal;
  return normal;
}
