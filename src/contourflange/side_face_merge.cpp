/*
 * Merges coplanar side faces where at least one of the two is new since the before list. The
 * kernel's redundancy removal works on the whole body, so the other edges are first given
 * temporary no-merge marks, which are deleted when the function returns.
 */
#include "contourflange/side_face_merge.h"

#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "sheetmetal/side_face_seams.h"

namespace {

// The temporary no-merge marks: deleted when the merge is over, whatever its outcome.
class CTempNoMergeMarks {
 public:
  ~CTempNoMergeMarks() {
    for (QZ_tag_t mark : marks_) {
      QZ_logical_t alive = QZ_LOGICAL_false;
      // A mark whose edge the merge took away went with it.
      if (QZ_ENTITY_is(mark, &alive) == QZ_ERROR_no_errors && alive) (void)QZ_ENTITY_delete(1, &mark);
    }
  }
  void Add(QZ_tag_t mark) { marks_.push_back(mark); }

 private:
  std::vector<QZ_tag_t> marks_;
};

}  // namespace

int TWSMMergeCoplanarSideFaces(int body, const TAG_LIST &before) {
  QZ_tag_t def = 0;
  if (QZ_ATTDEF_find(tw::kNoMergeAttributeName, &def) != QZ_ERROR_no_errors || !def) return TW_E_FAIL;
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_BODY_ask_edges(body, edges.count_out(), edges.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  std::vector<QZ_tag_t> held;
  bool any = false;
  for (QZ_tag_t edge : edges.span()) {
    int a = 0, b = 0;
    if (TWSMSideFacesInOnePlaneAt(edge, &a, &b) && (before.find(a) < 0 || before.find(b) < 0)) {
      any = true;
      continue;
    }
    QZ_tag_t existing = 0;
    // An edge that already carries the attribute gets no second one, and its own mark is not in
    // the list to be deleted.
    if (QZ_ENTITY_ask_first_attrib(edge, def, &existing) != QZ_ERROR_no_errors) return TW_E_FAIL;
    if (!existing) held.push_back(edge);
  }
  if (!any) return TW_OK;
  // Declared before the first mark is made, so a failure halfway through the loop still removes
  // those already attached.
  CTempNoMergeMarks marks;
  for (QZ_tag_t edge : held) {
    QZ_tag_t mark = 0;
    if (QZ_ATTRIB_create_empty(edge, def, &mark) != QZ_ERROR_no_errors) return TW_E_FAIL;
    marks.Add(mark);
  }
  return QZ_TOPOL_delete_redundant(body) == QZ_ERROR_no_errors ? TW_OK : TW_E_FAIL;
}
