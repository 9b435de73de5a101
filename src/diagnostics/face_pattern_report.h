// The face-pattern problem report; the kernel has no pattern call yet, so the records are the
// report's own.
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
  kTWPatternCheckLoopsNo = 21310, kTWPatternCheckLoopsYes = 21311,
  kTWPatternCheckFaFaNo = 21300, kTWPatternCheckFaFaYes = 21301,
  kTWPatternSameFaceNo = 21340, kTWPatternSameFaceYes = 21341,
  kTWPatternCoiFaceUnknown = 21350, kTWPatternCoiFaceYes = 21351,
  kTWPatternResultOk = 21360, kTWPatternResultOkMerged = 21361, kTWPatternStatusOk = 21320,
};

struct TWFacePatternOptions {
  int o_t_version;
  int check_loops, check_fa_fa, same_face, coi_face;
};
struct TWFacePatternResults {
  int result;  // kTWPatternResultOk or kTWPatternResultOkMerged on success
  int n_patterns;
  const int *statuses;  // kTWPatternStatusOk for each pattern placed
};

void TWWriteFacePatternProblemReport(const int *baseBody, int faceCount, const int *faces, int transformCount,
                                     const int *transforms, const TWFacePatternOptions *options,
                                     const TWWideString *reportName);
void TWWriteFacePatternProblemResult(int error, const TWFacePatternResults *results, const TWWideString *reportName);
