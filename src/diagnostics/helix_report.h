// The helical-surface problem report.
// Written only while debug switch 5 is on, into the temporary folder; kernel and file errors are
// ignored, and bodies made only for a report are deleted before the writer returns.
#pragma once

#include <cstdio>

#include <qz/qz.h>
#include <qz/qz_boolean.h>

#include "diagnostics/report_files.h"

struct TWWideString;
class TAG_LIST;

enum : int {
  kTWHandLeft = 32760, kTWHandRight = 32761,
};

void TWWriteHelixProblemReport(const int *sectionBody, TAG_LIST *edges, const QZ_AXIS1_sf_t *axis, int hand,
                               double turnsStart, double turnsEnd, double helicalPitch, double spiralPitch,
                               double tolerance, const TWWideString *reportName);
void TWWriteHelixProblemResult(int result, const TWWideString *reportName);
