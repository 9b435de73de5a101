// The thin wall: chosen faces of a solid become walls of given thicknesses. Copies of the wall
// faces, moved inward by their thickness, bound a separate solid (the thin body) that is
// subtracted from the base body; faces next to the walls that are not walls (gap faces) leave
// the cavity open unless cap faces close it.
#pragma once

#include <map>

#include "taglist/tag_list.h"

struct KrMThinFeatureParams {
  int baseBody;                   // changed in place by the final boolean
  int wallGroupCount;
  const double *wallThicknesses;  // per group; only the size counts
  const int *wallGroupSizes;
  TAG_LIST *wallFaces;            // group after group
  TAG_LIST *zeroOffsetFaces;      // wall faces that stay in place in the cavity; may be null
  int capGroupCount;
  const double *capThicknesses;
  const int *capGroupSizes;
  TAG_LIST *capFaces;             // may be null
  int namingOwner;                // passed on to the naming of the thin body's faces
  int namingContext;
  unsigned computeVersion;
  int featureType;
  int reserved;
  bool offsetCopiedSheet;         // on the sheet route, offset the copied sheet at once
  std::map<int, int> *faceMap;    // may be null: source face -> thin-body face
  bool legacyFlag;                // no effect on the result
};

// 0 on success, else the first failing step's code. The base body changes only by the final
// boolean; the thin-feature attributes are removed on every path.
[[nodiscard]] int KrMCreateThinFeatureBody(KrMThinFeatureParams params);

// Codes recorded in the thin wall's error record.
inline constexpr int KrMThinErrorCopySheet = static_cast<int>(0x807b006fu);
inline constexpr int KrMThinErrorInternalLoops = static_cast<int>(0x807b0070u);
inline constexpr int KrMThinErrorCapSheets = static_cast<int>(0x807b006du);
inline constexpr int KrMThinErrorExtension = static_cast<int>(0x807b006eu);
inline constexpr int KrMThinErrorOrientCaps = static_cast<int>(0x807b0071u);
inline constexpr int KrMThinErrorTrace = static_cast<int>(0x807b002fu);
inline constexpr int KrMThinErrorWallOffset = static_cast<int>(0x807b0026u);
inline constexpr int KrMThinErrorCapOffset = static_cast<int>(0x807b0072u);
inline constexpr int KrMThinErrorNoCapHit = static_cast<int>(0x807b0073u);
inline constexpr int KrMThinErrorCapThicken = static_cast<int>(0x807b0074u);

// The first code recorded since the last clearing (set keeps the first code); 0 when none.
void KrMClearThinFeatureError();
void KrMSetThinFeatureError(int code);
[[nodiscard]] int KrMGetThinFeatureError();

// The same first-value-wins rule as a value.
struct KrMFirstValue {
  int set = 0;
  int value = 0;
  void Clear() { set = value = 0; }
  void Set(int v) {
    if (!set) {
      set = 1;
      value = v;
    }
  }
  [[nodiscard]] int Get() const { return set ? value : 0; }
};
