// The problem report of a wire body made from edges (also written under the loft's switch 17).
// Written only while debug switch 5 is on; kernel and file errors never change the outcome of
// the operation described.
#pragma once

#include <qz/qz.h>
#include <qz/qz_boolean.h>
#include <qz/qz_sweep.h>

#include "diagnostics/report_files.h"

struct TWWideString;

// Debug switch of the loft's wire-from-edges report.
inline constexpr int kTWSwitchCorvexProblemReports = 17;

// Written while switch 5 or switch 17 is on; empties the current API name afterwards.
void TWWriteEdgeMakeWireBodyProblemReport(int edgeCount, const int *edges, const QZ_EDGE_make_wire_body_o_t *options,
                                          const TWWideString *reportName);
