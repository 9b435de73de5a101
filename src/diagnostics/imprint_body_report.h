// The problem report of one body imprinted on another, with the check of both bodies before
// and after.
// Written only while debug switch 5 is on; kernel and file errors never change the outcome of
// the operation described.
#pragma once

#include <qz/qz.h>
#include <qz/qz_boolean.h>
#include <qz/qz_sweep.h>

#include "diagnostics/report_files.h"

struct TWWideString;

// The imprint of one body on another, as its report reads the options.
struct TWImprintBodyOptions {
  int o_t_version;
  QZ_logical_t imprint_tool;
  QZ_logical_t imprint_overlapping;
  int further;  // any further option set; reported as data not printed
};

void TWWriteImprintBodyProblemReport(int target, int tool, TWImprintBodyOptions options);

void TWWriteImprintBodyProblemResult(int result, int target, int tool);
