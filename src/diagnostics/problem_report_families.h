// Problem reports of the face boolean, body offset, body imprint, thicken and wire body from
// edges: each writes its input bodies as transmit files, a text report of the operation and its
// options and, where a replay helps, a Lisp script; the result appenders add the kernel's code.
// Written only while debug switch 5 is on (the wire-body report also under switch 17); kernel
// and file errors are ignored and never change the outcome of the operation described.
#pragma once

#include <qz/qz.h>
#include <qz/qz_boolean.h>
#include <qz/qz_sweep.h>

#include "diagnostics/report_files.h"

struct TWWideString;

// Debug switch of the loft's wire-from-edges report.
inline constexpr int kTWSwitchCorvexProblemReports = 17;

// The imprint of one body on another, as its report reads the options.
struct TWImprintBodyOptions {
  int o_t_version;
  QZ_logical_t imprint_tool;
  QZ_logical_t imprint_overlapping;
  int further;  // any further option set; reported as data not printed
};

void TWWriteFaceBooleanProblemReport(int targetFaceCount, const int *targetFaces, int toolFaceCount,
                                     const int *toolFaces, const QZ_FACE_boolean_o_t *options,
                                     const TWWideString *reportName);
void TWWriteFaceBooleanProblemResult(int result, const TWWideString *reportName);

void TWWriteBodyOffsetProblemReport(int body, double offset, double tolerance, bool checkFaceFace,
                                    const TWWideString *reportName, const TWWideString *apiName,
                                    const QZ_BODY_offset_o_t *options);
void TWWriteBodyOffsetProblemResult(int result, const TWWideString *reportName);

void TWWriteImprintBodyProblemReport(int target, int tool, TWImprintBodyOptions options);
void TWWriteImprintBodyProblemResult(int result, int target, int tool);

void TWWriteBodyThickenProblemReport(int sheet, double front, double back, double tolerance, bool checkFaceFace,
                                     const TWWideString *reportName, const TWWideString *apiName,
                                     const QZ_BODY_thicken_o_t *options);
void TWWriteBodyThickenProblemResult(int result, const TWWideString *reportName, const TWWideString *apiName);

// Written while switch 5 or switch 17 is on; empties the current API name afterwards.
void TWWriteEdgeMakeWireBodyProblemReport(int edgeCount, const int *edges, const QZ_EDGE_make_wire_body_o_t *options,
                                          const TWWideString *reportName);
