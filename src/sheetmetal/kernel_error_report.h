// Trace of a failed kernel call of the attribute and corner code, sent to the debugger output.
#pragma once

// Writes "\n VY api failed in <file> at <line> with err_no = <code>" to the debugger output.
void TWReportVYError(int code, const char *file, int line);

#define TW_REPORT_VY_ERROR(code) TWReportVYError((code), __FILE__, __LINE__)
