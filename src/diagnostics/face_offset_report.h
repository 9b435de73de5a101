// The face-offset problem report: three files named by two caller numbers.
// Written only while debug switch 5 is on, into the temporary folder; kernel and file errors are
// ignored, and bodies made only for a report are deleted before the writer returns.
#pragma once

#include <cstdio>

#include <qz/qz.h>
#include <qz/qz_boolean.h>

#include "diagnostics/report_files.h"

struct TWWideString;
class TAG_LIST;

// The three face-offset files of the two caller numbers, each a buffer of 260 characters.
void TWGetFaceOffsetReportPaths(int first, int second, char *reportPath, char *scriptPath, char *bodyPath);
void TWWriteFaceOffsetProblemReport(int first, int second, int body, int faceCount, const int *faces,
                                    const double *offsets, double tolerance, bool checkFaceFace);
void TWWriteFaceOffsetReportHeader(FILE *report, FILE *script, int body, const char *bodyPath);
void TWWriteFaceOffsetReportBody(FILE *report, FILE *script, int faceCount, const int *faces, const double *offsets,
                                 double tolerance, bool checkFaceFace);
void TWDeleteFaceOffsetProblemReport(int first, int second);
