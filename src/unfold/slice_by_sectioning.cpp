// The last way to cut a body at its bend lines, for a subtract the kernel refuses even with
// extended sheets: section the body by the sheets one plane at a time. Sheets on one plane are
// united into one cutter, the sheets leaning another way into a second one, and every piece is
// sectioned by every cutter that passes through it, keeping both sides, so the pieces are those
// the subtract would have given.
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/kernel_lists.h"
#include "math/tolerances.h"
#include "unfold/bend_line_slicers.h"

namespace {

// The unit normal of the sheet's first face, false when it cannot be had.
bool FirstFaceNormal(QZ_tag_t sheet, TWVector3 *normal) {
  QZ_tag_t face = 0;
  double point[3], n[3];
  if (QZ_BODY_ask_first_face(sheet, &face) || !face || TWGetFaceMidPointAndNormal(face, point, n)) return false;
  *normal = TWVector3{n[0], n[1], n[2]};
  return true;
}

// The members of a group united into its head; the bodies that come out (sheets that do not
// touch stay bodies of their own) are the group's cutters. 0 or the kernel's code.
int UniteGroup(const std::vector<QZ_tag_t> &group, int booleanVersion, std::vector<QZ_tag_t> *cutters) {
  if (group.empty()) return TW_OK;
  cutters->push_back(group[0]);
  if (group.size() == 1) return TW_OK;
  QZ_BODY_boolean_o_t unite = KrMBooleanOptions(QZ_boolean_unite_c);
  unite.configuration = nullptr;
  unite.fence = QZ_boolean_fence_none_c;
  unite.allow_disjoint = QZ_LOGICAL_true;
  unite.default_tol = tw::kPointTolerance;
  unite.tracking = QZ_LOGICAL_false;
  TWKernelArray<QZ_tag_t> united;
  int n = 0;
  const int err = TW_QZ_BODY_boolean_by_version(group[0], static_cast<int>(group.size()) - 1, group.data() + 1, &unite,
                                                booleanVersion, &n, united.out());
  if (err) return err;
  for (int i = 0; i < n; ++i)
    if (united[static_cast<std::size_t>(i)] != group[0]) cutters->push_back(united[static_cast<std::size_t>(i)]);
  return TW_OK;
}

// Sections each piece by the cutter, keeping both sides; a piece the cutter does not pass
// through stays whole. *cut is set when the cutter divided some piece. 0 or the kernel's code.
int SectionPieces(QZ_tag_t cutter, std::vector<QZ_tag_t> *pieces, bool *cut) {
  QZ_BODY_section_o_t o{};
  o.o_t_version = 4;
  o.fence = QZ_section_keep_both_c;
  o.tolerance = tw::kPointTolerance;
  std::vector<QZ_tag_t> after;
  for (QZ_tag_t piece : *pieces) {
    CTWResultRecord<QZ_section_r_t, QZ_section_r_f> result;
    const int err = QZ_BODY_section_with_sheet_2(piece, cutter, &o, nullptr, result.Out());
    if (err == QZ_ERROR_sheet_not_through || (!err && result->n_front + result->n_back < 2)) {
      after.push_back(piece);
      continue;
    }
    if (err) return err;
    if (result->status != QZ_section_result_success_c) return QZ_ERROR_bad_boolean_tool;
    for (int i = 0; i < result->n_front; ++i) after.push_back(result->front[i]);
    for (int i = 0; i < result->n_back; ++i) after.push_back(result->back[i]);
    *cut = true;
  }
  *pieces = after;
  return TW_OK;
}

}  // namespace

int TWSMSliceBySectioning(int body, const int *sheets, int sheetCount, int featureType, unsigned computeVersion,
                          int *resultCount, int **resultBodies) {
  if (!sheets || sheetCount < 1 || !resultCount || !resultBodies) return QZ_ERROR_bad_boolean_tool;
  *resultCount = 0;
  *resultBodies = nullptr;
  // The cutters are this function's to delete, whatever happens to the cut.
  std::vector<CTWScratchBody> owned;
  for (int i = 0; i < sheetCount; ++i) owned.emplace_back(sheets[i]);
  const int booleanVersion = TWGetBooleanVersionForFeature(&featureType, &computeVersion, 0);
  TWVector3 first{};
  if (!FirstFaceNormal(sheets[0], &first)) return QZ_ERROR_bad_boolean_tool;
  std::vector<QZ_tag_t> groupOne{sheets[0]}, groupTwo;
  for (int i = 1; i < sheetCount; ++i) {
    TWVector3 n{};
    if (!FirstFaceNormal(sheets[i], &n)) return QZ_ERROR_bad_boolean_tool;
    const double along = first.x * n.x + first.y * n.y + first.z * n.z;
    (std::fabs(1 - along) < tw::kLinearTolerance ? groupOne : groupTwo).push_back(sheets[i]);
  }
  std::vector<QZ_tag_t> cutters;
  for (const std::vector<QZ_tag_t> *group : {&groupOne, &groupTwo}) {
    const int err = UniteGroup(*group, booleanVersion, &cutters);
    if (err) return err;
  }
  for (QZ_tag_t c : cutters)
    if (std::find(sheets, sheets + sheetCount, c) == sheets + sheetCount) owned.emplace_back(c);
  std::vector<QZ_tag_t> pieces{body};
  bool cut = false;
  for (QZ_tag_t cutter : cutters) {
    const int err = SectionPieces(cutter, &pieces, &cut);
    if (err) return err;
  }
  if (!cut) return QZ_ERROR_bad_boolean_tool;
  void *memory = nullptr;
  if (const int err = QZ_MEMORY_alloc(pieces.size() * sizeof(int), &memory)) return err;
  int *out = static_cast<int *>(memory);
  for (std::size_t i = 0; i < pieces.size(); ++i) out[i] = pieces[i];
  *resultCount = static_cast<int>(pieces.size());
  *resultBodies = out;
  return TW_OK;
}
