// Lisp replay scripts: text files for the kernel's interactive test driver that read the
// transmit files of a problem report back, rebuild the options of the failing operation, call
// the kernel's Lisp binding of the same function, time it, check the result and draw it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include <qz/qz.h>
#include <qz/qz_boolean.h>

#include "diagnostics/report_files.h"

struct TWWideString;

// ---- replay scripts -------------------------------------------------------------------------

// The body-boolean script. toolFiles holds the transmit file of each tool, as its report wrote it.
void TWWriteBodyBooleanLisp(const QZ_BODY_boolean_o_t *options, const char *targetFile, int targetBody,
                            const char *const *toolFiles, int toolCount, const int *toolBodies,
                            const char *scriptPath);
// The matched-region block of a boolean script; the regions are looked up in the script
// variables "target" and "tool".
void TWWriteMatchedRegionsLisp(FILE *script, const QZ_boolean_matched_region_t *matched, int targetBody,
                               int toolBody);
// The same, naming the script variable that holds the tool body.
void TWWriteMatchedRegionsLispForTool(FILE *script, const QZ_boolean_matched_region_t *matched, int targetBody,
                                      int toolBody, const char *toolVariable);
// Writes "%sFACEBOOLEAN.LSP" under the problem-report base path of the report name.
void TWWriteFaceBooleanLisp(const char *targetFile, int targetFaceCount, const int *targetFaces,
                            const char *toolFile, int toolFaceCount, const int *toolFaces,
                            const QZ_FACE_boolean_o_t *options, const TWWideString *reportName);
// Writes the partition-merge script "<name>.lsp" ("Rep" without a name) into the temporary
// folder, listing partitions in ascending tag order. The partitions themselves are not
// transmitted: the kernel has no partition transmit yet.
void TWWritePartitionMergeLisp(int partitionCount, const int *partitions, int pmarkCount, const int *pmarks,
                               const TWWideString *scriptName);
