#include "api/export_frame.h"

#include <cstdlib>

#include "base/common.h"
#include "kernelaccess/scoped_kernel_state.h"

namespace {

// Session settings of the export frame. Checking is only an aid, and a handler that cannot be
// put back leaves none, the state the library itself works in: the export goes on either way.
void PutCallbacks(const QZ_ERROR_callbacks_t &callbacks) {
  QZ_ERROR_register_callbacks(&callbacks);  // see above: no status changes what comes next
}
void PutArgumentCheck(QZ_logical_t check) {
  QZ_SESSION_set_check_arguments(check);  // see above: no status changes what comes next
}

}  // namespace

CTWExportGuard::CTWExportGuard() {
  status_ = QZ_ERROR_ask_callbacks(&saved_);
  if (status_ != 0) return;
  const QZ_ERROR_callbacks_t none{nullptr};
  status_ = QZ_ERROR_register_callbacks(&none);
  if (status_ != 0) {
    PutCallbacks(saved_);
    return;
  }
  status_ = QZ_SESSION_ask_check_arguments(&savedCheck_);
  if (status_ != 0) {
    PutCallbacks(saved_);
    return;
  }
  restoreCallbacks_ = true;
  PutArgumentCheck(QZ_LOGICAL_true);
  restoreCheck_ = true;
}

CTWExportGuard::~CTWExportGuard() {
  if (restoreCallbacks_) PutCallbacks(saved_);
  if (restoreCheck_) PutArgumentCheck(savedCheck_);
}

CTWExportRollback::CTWExportRollback() {
  QZ_tag_t partition = 0;
  if (QZ_SESSION_ask_curr_partition(&partition) != QZ_ERROR_no_errors) return;
  mark_ = CTWPartitionMark::OnPartition(partition);
}

namespace {

// The first tag not yet handed out: a point is made for it, which the goto takes away again.
QZ_tag_t NextTag() {
  const QZ_POINT_sf_t origin{{{0, 0, 0}}};
  QZ_tag_t point = 0;
  return QZ_POINT_create(&origin, &point) == QZ_ERROR_no_errors ? point : 0;
}

// What the goto cannot reach because it lies outside the marked partition (attributes on a
// partition, bodies made in another one) is deleted by tag: everything made after the mark.
// Definitions and partitions stay: they belong to the session, and the library keeps
// definition tags for the rest of it.
void DeleteMadeSince(QZ_tag_t mark, QZ_tag_t end) {
  for (QZ_tag_t t = mark + 1; t < end; ++t) {
    QZ_class_t klass = 0;
    if (QZ_ENTITY_ask_class(t, &klass) != QZ_ERROR_no_errors) continue;
    if (klass == QZ_CLASS_attdef || klass == QZ_CLASS_partition || klass == QZ_CLASS_pmark) continue;
    // An entity owned by one deleted before it is gone already and refuses.
    TWDeleteScratch(t);
  }
}

}  // namespace

CTWExportRollback::~CTWExportRollback() {
  if (!mark_.Valid()) return;  // kept, or never made
  const QZ_tag_t mark = mark_.Tag(), end = NextTag();
  // A goto that fails still leaves the entities made since the mark, which go by tag below.
  (void)mark_.RollBack();
  if (end) DeleteMadeSince(mark, end);
}

int TWIdArrayToTagList(const int *ids, unsigned count, TAG_LIST *list) {
  if (count == 0) return TW_E_FAIL;
  // A count without its array would have us read the host's memory at random.
  if (!ids || !list) return TW_E_INVALIDARG;
  list->purge();
  list->reset();
  for (unsigned i = 0; i < count; ++i) list->add(ids[i]);
  return TW_OK;
}

TAG_LIST TWIdArrayToPartialTagList(const int *ids, unsigned count) {
  TAG_LIST list;
  (void)TWIdArrayToTagList(ids, count, &list);  // a refused array leaves the list empty, which is the answer
  return list;
}

int TWTagListToIdArray(TAG_LIST *list, int *count, int **ids) {
  if (!list || !count || !ids) return TW_E_INVALIDARG;
  *count = list->valid_count();
  list->reset();
  *ids = nullptr;
  if (*count == 0) return TW_OK;
  int *array = static_cast<int *>(std::malloc(static_cast<size_t>(*count) * sizeof(int)));
  if (!array) return TW_E_FAIL;
  list->copy_to(array, *count);
  *ids = array;
  return TW_OK;
}

int TWPassErrorCode(int code) { return code; }

int TWPassErrorCodeWithFlag(int code, int) { return code; }
