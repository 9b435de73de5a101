// The face-face intersection problem report; the kernel has no such call yet, so the record
// is the report's own.
// Written only while debug switch 5 is on, into the temporary folder; kernel and file errors are
// ignored, and bodies made only for a report are deleted before the writer returns.
#pragma once

#include <cstdio>

#include <qz/qz.h>
#include <qz/qz_boolean.h>

#include "diagnostics/report_files.h"

struct TWWideString;
class TAG_LIST;

struct TWFaceFaceIntersectOptions {
  QZ_logical_t have_box;
  QZ_BOX_t box;
  QZ_logical_t have_uvbox_1;
  QZ_UVBOX_t uvbox_1;
  QZ_logical_t have_uvbox_2;
  QZ_UVBOX_t uvbox_2;
  QZ_logical_t have_vector;
  QZ_VECTOR_t vector;
};

void TWWriteFaceFaceIntersectProblemReport(int face1, int face2, const TWFaceFaceIntersectOptions *options,
                                           const TWWideString *reportName);
void TWWriteFaceFaceIntersectProblemResult(int result, const TWWideString *reportName);
