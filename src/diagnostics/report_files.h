// What every problem-report family shares: paths inside the temporary folder, the report
// header, the transmit options and files of the input bodies, result lines, Lisp-safe text and
// the names of kernel tokens that reports print. Reports are debug output: written only while
// debug switch 5 is on, and no kernel or file error here changes the operation described.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include <qz/qz.h>
#include <qz/qz_boolean.h>

struct TWWideString;

// Longest suffix a writer appends to the base path ("BODYBOOLEAN_TARGET.BREP", "...REP_FAILED",
// numbered tool files), kept free when the base path is built.
inline constexpr std::size_t kTWReportSuffixRoom = 40;

// The temporary folder, then the current API name, then the report name (when given). Caller
// names are made safe as one file-name component and clipped so that every suffix still fits.
// An empty buffer means that no safe path could be built; writers then write nothing.
void TWGetProblemReportBasePath(const TWWideString *reportName, char *buffer, std::size_t size);
// "TARNWICK REFERENCE NUMBER : TR\n\n", "CORVEX DLL VERSION : %s\n\n", "\n"; nothing for null.
void TWWriteProblemReportHeader(FILE *file);
// Version 3, format 18220, then true, 0, false, 0.
QZ_PART_transmit_o_t *TWInitReportTransmitOptions(QZ_PART_transmit_o_t *options);

// Class, identifier and, for a face or an edge, the owning body of an entity.
void TWAskEntityClassIdAndBody(int entity, int *klass, int *identifier, int *body);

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
// "QZ_LOGICAL_true" for any non-zero value, else "QZ_LOGICAL_false".
const char *TWReportLogicalName(QZ_logical_t value);
// The path made fit to stand between double quotes in a replay script.
std::string TWReportQuoted(const std::string &path);
// Deletes an entity a writer made only for its report (none for 0).
void TWReportDeleteTemporary(int entity);
// The temporary folder followed by the caller's name (no API name), into a kTWReportPathSize buffer.
void TWReportFolderBase(const TWWideString *reportName, char *base);
// The entity's identifier for a report; 0 when the kernel cannot give it.
[[nodiscard]] int TWReportEntityIdentifier(int entity);
// The body that owns a face or an edge, for a report; 0 when the kernel cannot give it.
[[nodiscard]] int TWReportOwningBody(int faceOrEdge);
// The entity's class for a report; 0 when the kernel cannot give it.
[[nodiscard]] QZ_class_t TWReportEntityClass(int entity);
// The result line (format with the result) appended to the report of the name and suffix, and
// on a failure also written alone into its "_FAILED" companion; nothing while reports are off.
void TWAppendReportResult(const TWWideString *reportName, const char *suffix, const char *format, int result);
// Appends the result line to the report ("a+"); with a failure line, also writes it alone into
// the report path followed by "_FAILED" ("w").
void TWAppendProblemResult(const std::string &reportPath, const std::string &line, const char *failedLine);

// Names of the kernel tokens; null when the value has no name.
const char *TWSelectorTypeName(int selectorType);
const char *TWExtendFaceListName(int extendFaceList);
// Copies the name of an extend_face_list value into `out`; leaves it untouched for another value.
void TWGetExtendFaceListName(int extendFaceList, char *out);
