// The sewing problem report.
// Written only while debug switch 5 is on, into the temporary folder; kernel and file errors are
// ignored, and bodies made only for a report are deleted before the writer returns.
#pragma once

#include <cstdio>

#include <qz/qz.h>
#include <qz/qz_boolean.h>

#include "diagnostics/report_files.h"

struct TWWideString;
class TAG_LIST;

void TWWriteSewBodiesProblemReport(int bodyCount, const int *bodies, double gapWidthBound,
                                   const QZ_BODY_sew_bodies_o_t *options, const TWWideString *reportName);
void TWWriteSewBodiesProblemResult(int result, const TWWideString *reportName);
