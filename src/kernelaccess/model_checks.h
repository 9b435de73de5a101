// Services that keep the model sound around risky kernel work: the body check (declared with the
// diagnostics that run it too), the rollback to a partition mark with its optional log, edge
// convexity, and a few text and code helpers.
#pragma once

#include <cstdint>

#include <qz/qz.h>

#include "diagnostics/body_check.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "taglist/tag_list.h"

struct TWWideString;

// Edge convexity kinds.
enum TWEdgeConvexity { TWConvexityUnknown = 0, TWConvexitySmooth = 1, TWConvexityConvex = 2, TWConvexityConcave = 3 };

// Rolls back to the mark unless it is the partition's current mark and nothing changed since it
// (or bit 0 of flags is set). With the rollback log on, appends what was undone to
// "PmarkGoto.txt" in the temporary folder and saves the bodies involved.
[[nodiscard]] int TWPmarkGoto(int pmark, int flags);
void TWSetRollbackLog(bool on);
[[nodiscard]] bool TWGetRollbackLog();

// The kind of the edge between its two faces: 10 without exactly two faces and fins, 120 when
// a face gives no nearest point for the edge's mid point.
[[nodiscard]] int TWFindEdgeConvexity(int edge, int *kind);

// Text and code helpers.
[[nodiscard]] int TWFormatGuidText(const uint8_t id[16], const char *prefix, char *buffer);
void TWParseGuidText(const char *text, uint8_t id[16]);
[[nodiscard]] int TWIsInRange(unsigned low, unsigned value, unsigned high);
[[nodiscard]] int TWIsListedCode(int code);
// 3150..3164 map to 3201..3215 (0); any other code returns 1 and writes nothing.
[[nodiscard]] int TWMapListedCode(int code, int *out);
void TWSetModuleFlag(bool on);
[[nodiscard]] bool TWGetModuleFlag();

// With switch 3, saves a sheet copy of the first face of the list as "FaceBody" (the name string,
// when given, is set to it); the code of deleting the sheet, 0 with switch 3 off.
[[nodiscard]] int TWSaveFirstFaceAsSheet(const TAG_LIST &faces, int unused1, int unused2, TWWideString *name);
