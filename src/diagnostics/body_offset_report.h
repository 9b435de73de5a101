// The body-offset problem report and its result line.
// Written only while debug switch 5 is on; kernel and file errors never change the outcome of
// the operation described.
#pragma once

#include <qz/qz.h>
#include <qz/qz_boolean.h>
#include <qz/qz_sweep.h>

#include "diagnostics/report_files.h"

struct TWWideString;

void TWWriteBodyOffsetProblemReport(int body, double offset, double tolerance, bool checkFaceFace,
                                    const TWWideString *reportName, const TWWideString *apiName,
                                    const QZ_BODY_offset_o_t *options);

void TWWriteBodyOffsetProblemResult(int result, const TWWideString *reportName);
