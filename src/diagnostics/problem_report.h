// Problem reports: the files that let a kernel specialist replay one failing kernel operation
// outside the host (the input bodies as transmit files, a text report of the operation and its
// options, and a one-line result with a "_FAILED" companion on failure). Callers test debug
// switch 5 before calling a writer; the writers return nothing and ignore every kernel and file
// error, so a report never changes the outcome of the operation it describes.
#pragma once

#include <cstddef>
#include <cstdio>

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
void TWDumpBooleanOptions(FILE *file, const QZ_BODY_boolean_o_t *options, int toolBody);
void TWWriteBodyBooleanProblemReport(const int *target, const int *tool, const QZ_BODY_boolean_o_t *options,
                                     const TWWideString *reportName);
void TWWriteBodyBooleanProblemReportMultiTool(const int *target, int toolCount, const int *tools,
                                              const QZ_BODY_boolean_o_t *options, const TWWideString *reportName);
void TWWriteBodyBooleanProblemResult(int result, const TWWideString *reportName);
// Class, identifier and, for a face or an edge, the owning body of an entity.
void TWAskEntityClassIdAndBody(int entity, int *klass, int *identifier, int *body);
