/*
 * Formats one trace line, cut to 1023 characters; a null file name prints as empty.
 */
#include "sheetmetal/kernel_error_report.h"

#include <cstdio>

#include "os/os.h"

void TWReportVYError(int code, const char *file, int line) {
  char text[1024];
  std::snprintf(text, sizeof text, "\n VY api failed in %s at %d with err_no = %d", file ? file : "", line, code);
  TWOsDebuggerOutput(text);
}
