// The thicken problem report: the sheet, the offsets and options, and a replay script.
// Written only while debug switch 5 is on; kernel and file errors never change the outcome of
// the operation described.
#pragma once

#include <qz/qz.h>
#include <qz/qz_boolean.h>
#include <qz/qz_sweep.h>

#include "diagnostics/report_files.h"

struct TWWideString;

void TWWriteBodyThickenProblemReport(int sheet, double front, double back, double tolerance, bool checkFaceFace,
                                     const TWWideString *reportName, const TWWideString *apiName,
                                     const QZ_BODY_thicken_o_t *options);

void TWWriteBodyThickenProblemResult(int result, const TWWideString *reportName, const TWWideString *apiName);
