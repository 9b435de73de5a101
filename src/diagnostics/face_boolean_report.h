// The face-boolean problem report: the input faces as sheet bodies, the options and matched
// regions, and a replay script; the result appender adds the kernel's code.
// Written only while debug switch 5 is on; kernel and file errors never change the outcome of
// the operation described.
#pragma once

#include <qz/qz.h>
#include <qz/qz_boolean.h>
#include <qz/qz_sweep.h>

#include "diagnostics/report_files.h"

struct TWWideString;

void TWWriteFaceBooleanProblemReport(int targetFaceCount, const int *targetFaces, int toolFaceCount,
                                     const int *toolFaces, const QZ_FACE_boolean_o_t *options,
                                     const TWWideString *reportName);

void TWWriteFaceBooleanProblemResult(int result, const TWWideString *reportName);
