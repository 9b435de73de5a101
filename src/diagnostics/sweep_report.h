// The problem report of a sweep along a path, with its twist and scale laws.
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
  kTWSweepAlignNormal = 21560, kTWSweepAlignParallel = 21561,
  kTWSweepSimplifyYes = 21520, kTWSweepSimplifyNo = 21521,
  kTWSweepTopologyMinimal = 21830, kTWSweepTopologyColumns = 21831, kTWSweepTopologyGrid = 21832,
  kTWSweepFairNo = 22210, kTWSweepFairTwist = 22211, kTWSweepFairDefault = 22213,
  kTWSweepLawNone = 21570, kTWSweepLawDiscrete = 21571, kTWSweepLawCurve = 21572,
  kTWSweepStatusOk = 21580,
};

// A B-curve law of a sweep.
struct TWSweepLawCurve {
  int degree, n_vertices, vertex_dim;
  QZ_logical_t is_rational;
  const double *vertices;  // n_vertices values
  int n_knots;
  const int *knot_mult;
  const double *knots;
  int knot_type;  // 8500 to 8505
  QZ_logical_t is_periodic, is_closed;
};
struct TWSweepLaw {
  int law_type;  // kTWSweepLaw*
  int n_vertices;  // discrete law
  const int *vertices;
  const double *values;
  TWSweepLawCurve curve;
};
struct TWSweepOptions {
  int alignment, simplify, topology_form;
  TWSweepLaw twist, scale;
  int fair;
  double tolerance;
  QZ_logical_t minimise_tolerance, allow_rationals;
};

void TWWriteSweepProblemReport(int profile, int path, int pathStartVertex, int firstPathEdge,
                               const TWSweepOptions *options, const TWWideString *reportName);
void TWWriteSweepProblemResult(int error, const int *sweepStatus, const TWWideString *reportName);
// Writes one law into the report and the script (twist selects "Twist" or "Scale").
void TWDumpSweepLaw(FILE *report, FILE *script, bool twist, const TWSweepLaw *law);
