/*
 * Starts and stops the kernel's journal with one fixed set of options, of which the caller chooses
 * only the path and the report kind.
 */
#include "diagnostics/kernel_journal.h"

#include <qz/qz_debug.h>

int TWKernelJournalStart(const char *path, int kind) {
  QZ_DEBUG_report_start_o_t options{};
  options.o_t_version = 3;
  options.report_results = QZ_LOGICAL_true;
  options.report_arguments = QZ_LOGICAL_false;
  options.flush_each_call = QZ_LOGICAL_true;
  options.report_type = kind;
  return QZ_DEBUG_report_start(path, &options);
}

int TWKernelJournalStop() { return QZ_DEBUG_report_stop(); }
