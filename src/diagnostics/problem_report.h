// Problem reports: the files that let a kernel specialist replay one failing kernel operation
// outside the host (the input bodies as transmit files, a text report of the operation and its
// options, and a one-line result with a "_FAILED" companion on failure). Callers test debug
// switch 5 before calling a writer; the writers return nothing and ignore every kernel and file
// error, so a report never changes the outcome of the operation it describes.
#pragma once

#include <cstddef>
#include <cstdio>

#include <qz/qz.h>
#include <qz/qz_boolean.h>

#include "diagnostics/report_files.h"

struct TWWideString;

void TWDumpBooleanOptions(FILE *file, const QZ_BODY_boolean_o_t *options, int toolBody);
void TWWriteBodyBooleanProblemReport(const int *target, const int *tool, const QZ_BODY_boolean_o_t *options,
                                     const TWWideString *reportName);
void TWWriteBodyBooleanProblemReportMultiTool(const int *target, int toolCount, const int *tools,
                                              const QZ_BODY_boolean_o_t *options, const TWWideString *reportName);
void TWWriteBodyBooleanProblemResult(int result, const TWWideString *reportName);
