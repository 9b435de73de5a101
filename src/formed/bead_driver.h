// The bead: a rib of circular, U or V section pressed out of a planar sheet face along path
// wires drawn on it (or at points), with formed or punched ends where a path stops inside the
// face. The section is swept along each path, the tools are cut from the part, hollowed to the
// sheet thickness, united with the part and rounded.
#pragma once

#include "base/part_outcome.h"
#include "moniker/sync_data.h"

// The paths do not touch exactly one pair of sheet faces.
inline constexpr int kKrMBeadNoFacePair = static_cast<int>(0x807b0077u);

struct KrMBeadParams {
  int part = 0;
  int pathCount = 0;
  const int *paths = nullptr;  // wire bodies, or point bodies for point beads
  double thickness = 0.0;
  int sectionType = 0;         // 120 circular, 121 U, 122 V
  double height = 0.0;
  double bottomWidth = 0.0;    // U
  double sideAngle = 0.0;      // U and V, radians from the forming direction
  double sectionRadius = 0.0;  // the arc (circular) or the apex (V)
  int roundsCode = 0;          // 102: no rounds
  double punchRadius = 0.0;
  double dieRadius = 0.0;
  const double *direction = nullptr;  // unit, three doubles
  int directionCode = 0;              // 7: the direction as given, else reversed
  int endType = 0;                    // 125 formed, 123 punched, 124 punched at the smallest length
  double punchLength = 0.0;
  int featureId = 0;
  int featureTag = 0;
  int sweepContext = 0;
  unsigned computeVersion = 0;
  int splitFlag = 0;  // low byte: split the thickness face at the end
  TWSMSyncData *syncData = nullptr;
};

// 0 on success; otherwise the first failure: 0x80070057 (no paths, a section type other than
// 120, 121, 122), 0x807b0077, 0x807b0002, 0x807b0069, 0x807b0068, 0x80004005 or a step's code.
// The part may be changed on failure (the caller rolls back).
[[nodiscard]] PartOutcome KrMCreateBead(const KrMBeadParams &p);
