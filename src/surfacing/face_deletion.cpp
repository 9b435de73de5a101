/*
 * Deletes faces from a body and heals it, with the thorough way tried first when asked for. That
 * attempt is bracketed by a partition mark: success drops it and hands the repair's own mark to
 * the caller, while failure rolls back to it before the plain attempt runs. *mark carries the
 * caller's old mark in and its replacement out.
 */
#include "surfacing/face_deletion.h"

#include <qz/qz.h>

#include "base/common.h"
#include "diagnostics/services.h"
#include "kernelaccess/model_checks.h"

int TWDeleteFacesWithRollback(int body, TAG_LIST *faces, int *mark, int *detail, bool thorough,
                              const unsigned *repairLevel) {
  int localDetail = 0;
  if (!detail) detail = &localDetail;
  if (!mark) return TW_E_INVALIDARG;
  if (!thorough) return TWDeleteFacesAndHeal(body, faces, mark, detail, false, nullptr);
  QZ_tag_t partition = 0, start = 0;
  int status = QZ_ENTITY_ask_partition(body, &partition);
  if (!status) status = QZ_PARTITION_make_pmark(partition, &start);
  if (status) {
    *detail = status;
    TWPrintMessage("QZ_PARTITION_make_pmark failed!");
    return status;
  }
  // The old mark goes only once start exists, so a failure to make start leaves it in place.
  if (*mark) {
    status = QZ_PMARK_delete(*mark);
    if (status) {
      TWPrintMessage("QZ_PMARK_delete failed!");
      TWDropMark(start);
      return status;
    }
    *mark = 0;
  }
  int thoroughMark = 0, thoroughDetail = 0;
  status = TWDeleteFacesAndHeal(body, faces, &thoroughMark, &thoroughDetail, true, repairLevel);
  if (status == 0) {
    // The repair's last mark is the caller's; the one before the deletion goes.
    TWDropMark(start);
    *mark = thoroughMark;
    return 0;
  }
  status = TWPmarkGoto(start, 0);
  if (status) {
    *detail = status;
    *mark = start;
    return status;
  }
  QZ_class_t klass = 0;
  // The rollback may have removed the failed attempt's mark already, so its tag is deleted only if
  // the kernel still knows it as a mark.
  const bool stillThere = thoroughMark && thoroughMark != start &&
                          QZ_ENTITY_ask_class(thoroughMark, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_pmark;
  if (stillThere) {
    status = QZ_PMARK_delete(thoroughMark);
    if (status) {
      TWPrintMessage("QZ_PMARK_delete failed!");
      *mark = start;
      return status;
    }
  }
  *mark = start;
  return TWDeleteFacesAndHeal(body, faces, mark, detail, false, nullptr);
}
