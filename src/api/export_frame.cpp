#include "api/export_frame.h"

#include <cstdlib>

#include "base/common.h"

CTWExportGuard::CTWExportGuard() {
  status_ = QZ_ERROR_ask_callbacks(&saved_);
  if (status_ != 0) return;
  const QZ_ERROR_callbacks_t none{nullptr};
  status_ = QZ_ERROR_register_callbacks(&none);
  if (status_ != 0) {
    QZ_ERROR_register_callbacks(&saved_);
    return;
  }
  status_ = QZ_SESSION_ask_check_arguments(&savedCheck_);
  if (status_ != 0) {
    QZ_ERROR_register_callbacks(&saved_);
    return;
  }
  restoreCallbacks_ = true;
  QZ_SESSION_set_check_arguments(QZ_LOGICAL_true);
  restoreCheck_ = true;
}

CTWExportGuard::~CTWExportGuard() {
  if (restoreCallbacks_) QZ_ERROR_register_callbacks(&saved_);
  if (restoreCheck_) QZ_SESSION_set_check_arguments(savedCheck_);
}

CTWExportRollback::CTWExportRollback() {
  QZ_tag_t partition = 0;
  if (QZ_SESSION_ask_curr_partition(&partition) != QZ_ERROR_no_errors) return;
  QZ_tag_t mark = 0;
  if (QZ_PARTITION_make_pmark(partition, &mark) == QZ_ERROR_no_errors) mark_ = mark;
}

CTWExportRollback::~CTWExportRollback() {
  if (!mark_) return;
  // Neither status is examined: a destructor has no one to report to, and a mark that cannot
  // be gone to or deleted leaves nothing more to undo.
  if (!keep_) (void)QZ_PMARK_goto(mark_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  (void)QZ_PMARK_delete(mark_);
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
