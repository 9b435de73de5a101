// Problem reports of sewing, helical surfaces, face-face intersections, curve imprints (along
// the curve or a vector), face patterns, sweeps along a path and face offsets. Written only while
// debug switch 5 is on, into the temporary folder; kernel and file errors are ignored, and bodies
// made only for a report are deleted before the writer returns.
#pragma once

#include <cstdio>

#include <qz/qz.h>
#include <qz/qz_boolean.h>

struct TWWideString;
class TAG_LIST;

enum : int {
  kTWHandLeft = 32760, kTWHandRight = 32761,
  kTWImprintConnectNone = 22810, kTWImprintConnectSide = 22811, kTWImprintConnectAll = 22812,
  kTWPatternCheckLoopsNo = 21310, kTWPatternCheckLoopsYes = 21311,
  kTWPatternCheckFaFaNo = 21300, kTWPatternCheckFaFaYes = 21301,
  kTWPatternSameFaceNo = 21340, kTWPatternSameFaceYes = 21341,
  kTWPatternCoiFaceUnknown = 21350, kTWPatternCoiFaceYes = 21351,
  kTWPatternResultOk = 21360, kTWPatternResultOkMerged = 21361, kTWPatternStatusOk = 21320,
  kTWSweepAlignNormal = 21560, kTWSweepAlignParallel = 21561,
  kTWSweepSimplifyYes = 21520, kTWSweepSimplifyNo = 21521,
  kTWSweepTopologyMinimal = 21830, kTWSweepTopologyColumns = 21831, kTWSweepTopologyGrid = 21832,
  kTWSweepFairNo = 22210, kTWSweepFairTwist = 22211, kTWSweepFairDefault = 22213,
  kTWSweepLawNone = 21570, kTWSweepLawDiscrete = 21571, kTWSweepLawCurve = 21572,
  kTWSweepStatusOk = 21580,
};

// Records of operations the kernel does not offer yet, as their reports read them.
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
struct TWImprintCustomVectorOptions {
  int o_t_version;
  int connect;  // kTWImprintConnect*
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

void TWWriteSewBodiesProblemReport(int bodyCount, const int *bodies, double gapWidthBound,
                                   const QZ_BODY_sew_bodies_o_t *options, const TWWideString *reportName);
void TWWriteSewBodiesProblemResult(int result, const TWWideString *reportName);

void TWWriteHelixProblemReport(const int *sectionBody, TAG_LIST *edges, const QZ_AXIS1_sf_t *axis, int hand,
                               double turnsStart, double turnsEnd, double helicalPitch, double spiralPitch,
                               double tolerance, const TWWideString *reportName);
void TWWriteHelixProblemResult(int result, const TWWideString *reportName);

void TWWriteFaceFaceIntersectProblemReport(int face1, int face2, const TWFaceFaceIntersectOptions *options,
                                           const TWWideString *reportName);
void TWWriteFaceFaceIntersectProblemResult(int result, const TWWideString *reportName);

void TWWriteImprintCurveProblemReport(int baseBody, int curve, double intervalStart, double intervalEnd,
                                      const TWWideString *reportName, const TWWideString *apiName);
void TWWriteImprintCurveProblemResult(int result, const TWWideString *reportName, const TWWideString *apiName);
void TWWriteImprintCustomVectorProblemReport(int baseBody, int curve, const QZ_INTERVAL_t *interval, double tolerance,
                                             const QZ_VECTOR_t *direction, TWImprintCustomVectorOptions options,
                                             const TWWideString *reportName);

void TWWriteFacePatternProblemReport(const int *baseBody, int faceCount, const int *faces, int transformCount,
                                     const int *transforms, const TWFacePatternOptions *options,
                                     const TWWideString *reportName);
void TWWriteFacePatternProblemResult(int error, const TWFacePatternResults *results, const TWWideString *reportName);

void TWWriteSweepProblemReport(int profile, int path, int pathStartVertex, int firstPathEdge,
                               const TWSweepOptions *options, const TWWideString *reportName);
void TWWriteSweepProblemResult(int error, const int *sweepStatus, const TWWideString *reportName);
// Writes one law into the report and the script (twist selects "Twist" or "Scale").
void TWDumpSweepLaw(FILE *report, FILE *script, bool twist, const TWSweepLaw *law);

// The three face-offset files of the two caller numbers, each a buffer of 260 characters.
void TWGetFaceOffsetReportPaths(int first, int second, char *reportPath, char *scriptPath, char *bodyPath);
void TWWriteFaceOffsetProblemReport(int first, int second, int body, int faceCount, const int *faces,
                                    const double *offsets, double tolerance, bool checkFaceFace);
void TWWriteFaceOffsetReportHeader(FILE *report, FILE *script, int body, const char *bodyPath);
void TWWriteFaceOffsetReportBody(FILE *report, FILE *script, int faceCount, const int *faces, const double *offsets,
                                 double tolerance, bool checkFaceFace);
void TWDeleteFaceOffsetProblemReport(int first, int second);
