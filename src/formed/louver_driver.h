// The louver: a slit in a sheet-metal wall with the material beside it pushed out of the sheet,
// as a flap (lanced) or a hood closed at both ends (formed), with or without punch and die rounds.
// The section body (the material in its formed position) is built, the footprint (the region of
// the sheet the material leaves) is cut out of the part, and the section is united with it.
#pragma once

#include <qz/qz_boolean.h>

#include <cstdint>

#include "base/part_outcome.h"
#include "formed/louver_sections.h"

// The louver fails to cut through the sheet, or touches or crosses an edge of the part.
inline constexpr int kKrMLouverTouchesEdge = static_cast<int>(0x807B0086u);
// A boolean of the louver fails.
inline constexpr int kKrMLouverBooleanFailed = static_cast<int>(0x807B0018u);

struct KrMLouverLayerResult {
  int layer = 0;  // 1 when the louver rises from the layer-1 face, else 2
};

// The request, in the order of the host's fourteen values and the driver's own.
struct KrMLouverParams {
  std::intptr_t namingOwner = 0;
  int namingContext = 0;
  int baseBody = 0;
  int wireBody = 0;  // one edge on the sheet face: the slit
  TWVector3 profilePlaneNormal{};  // unit, out of the material
  TWPoint3 startPoint{}, endPoint{};
  int louverType = 0;  // 93 formed, 94 lanced
  double depth = 0.0;
  int depthDirection = 0;  // 1: the other side of the slit
  double height = 0.0;
  int heightDirection = 0;  // 8: rising to the other side of the sheet
  int louverRound = 0;      // 95 rounded, 96 sharp
  double punchRadius = 0.0;
  double dieRadius = 0.0;
  double sheetThickness = 0.0;
  unsigned computeVersion = 0;
  int sectionOnly = 0;
  int *sectionResult = nullptr;  // required in section-only mode
  bool validate = false;
  bool skipClashTest = false;
  KrMLouverLayerResult *layerResult = nullptr;
};

// The round's sizes: r the die radius (or the punch radius less t when the die is 0), never below
// 2e-6; R = r + t; the setback sb the round takes along the face (for a formed louver at least
// r). All 0 for a louver without rounds.
struct KrMLouverRoundSizes {
  double r, R, sb;
};
[[nodiscard]] KrMLouverRoundSizes KrMLouverRoundSizesOf(const KrMLouverParams &p);
// L, D and H of the request.
[[nodiscard]] KrMLouverGeometry KrMLouverGeometryOf(const KrMLouverParams &p);

// The louver's boolean options for the function.
[[nodiscard]] QZ_BODY_boolean_o_t KrMLouverBooleanOptions(int function);
// The boolean of the target with the one tool (consumed: *tool becomes 0 on success). The
// kernel's code (its status 5072 counts as success).
[[nodiscard]] int KrMLouverBoolean(int *target, int function, int booleanVersion, int *tool);

// The region the louver's material leaves, swept through the sheet, its sides marked and named.
struct KrMFootprintArgs {
  TWPoint3 start, end;  // the slit's ends, moved out by the setback for a rounded formed louver
  double depth = 0.0;   // widened by the setback for a rounded louver
  int louverType = 0;
};
[[nodiscard]] PartOutcome KrMMakeLouverFootprint(const KrMLouverGeometry &g, const KrMFootprintArgs &args,
                                                 int *footprint);

// 0 on success, else 0x80070057, 0x80004005, 0x807B0018, 0x807B0086 or a sheet-metal service's
// code. The part may be changed on failure (the caller rolls back).
[[nodiscard]] PartOutcome KrMPlaceLouver(const KrMLouverParams &p);

// Under debug switch 5, the request as a test-input file in the temporary folder: "LEN", "LER",
// "FEN", "FER" (lanced or formed, without or with rounds) and a counter of its own, or "JUNK",
// with the two bodies beside it. 1 when written or when the switch is off, 0 on a failure.
[[nodiscard]] int KrMWriteLouverTestInput(const KrMLouverParams &p);
