// Lisp replay scripts: text files for the kernel's interactive test driver that read the
// transmit files of a problem report back, rebuild the options of the failing operation, call
// the kernel's Lisp binding of the same function, time it, check the result and draw it.
// Beside the writers, the file helpers every problem-report family shares.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include <qz/qz.h>
#include <qz/qz_boolean.h>

struct TWWideString;

// ---- shared report helpers ------------------------------------------------------------------

// Path buffers of the problem reports (the system's path limit).
inline constexpr std::size_t kTWReportPathSize = 260;

// Problem reports are debug output: written only while debug switch 5 is on.
[[nodiscard]] bool TWProblemReportsEnabled();
// "%d.%d.%d" of the kernel version.
std::string TWReportKernelVersionText();
// The temporary folder followed by the caller's name made safe as one file-name component
// (no API name), clipped so that every report suffix still fits. Empty when no safe path exists.
void TWGetReportFolderBasePath(const char *name, char *buffer, std::size_t size);
// Narrow text of a wide name; empty for null.
std::string TWReportNarrowName(const TWWideString *name);
// The base followed by a formatted suffix; empty when the base is empty or the whole path would
// not fit in kTWReportPathSize.
std::string TWReportPath(const char *base, const char *suffixFormat, ...);
// The file-name part of a path (after the last '/').
const char *TWReportFileNamePart(const std::string &path);
// Transmits bodies into one report file with the report transmit options; an empty path writes
// nothing. nonManifold sets the fifth option field as well.
void TWTransmitReportBodies(int count, const int *bodies, const std::string &path, bool nonManifold = false);
inline void TWTransmitReportBody(int body, const std::string &path) { TWTransmitReportBodies(1, &body, path); }
// fopen of a report path; null for an empty path.
FILE *TWOpenReportFile(const std::string &path, const char *mode);
// Text made fit to stand between double quotes in a Lisp script: '"' and '\' get a backslash,
// line ends and other control characters become blanks.
std::string TWEscapeLispString(const char *text);
// The two inline header lines: "TARNWICK REFERENCE NUMBER : TR\n\n", "CORVEX DLL VERSION : %s\n\n".
void TWWriteInlineReportHeader(FILE *file);
// Appends the result line to the report ("a+"); with a failure line, also writes it alone into
// the report path followed by "_FAILED" ("w").
void TWAppendProblemResult(const std::string &reportPath, const std::string &line, const char *failedLine);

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
