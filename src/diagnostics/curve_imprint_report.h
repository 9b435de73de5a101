// The curve-imprint problem reports, along the curve or along a vector.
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
  kTWImprintConnectNone = 22810, kTWImprintConnectSide = 22811, kTWImprintConnectAll = 22812,
};

struct TWImprintCustomVectorOptions {
  int o_t_version;
  int connect;  // kTWImprintConnect*
};

void TWWriteImprintCurveProblemReport(int baseBody, int curve, double intervalStart, double intervalEnd,
                                      const TWWideString *reportName, const TWWideString *apiName);
void TWWriteImprintCurveProblemResult(int result, const TWWideString *reportName, const TWWideString *apiName);
void TWWriteImprintCustomVectorProblemReport(int baseBody, int curve, const QZ_INTERVAL_t *interval, double tolerance,
                                             const QZ_VECTOR_t *direction, TWImprintCustomVectorOptions options,
                                             const TWWideString *reportName);
