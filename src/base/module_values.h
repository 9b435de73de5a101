// Module-level values set up when the library loads and released when it unloads. They are
// computed from compile-time constants only, so the order between units does not matter;
// loading calls no kernel function and reads no file.
#pragma once

#include "base/common.h"
#include "base/growable_array.h"
#include "base/wide_string.h"
#include "math/tw_math.h"
#include "taglist/tag_list.h"

// Names of the kernel call and of the feature in progress, used by journals and reports.
extern TWWideString TWCurrentApiName;
extern TWWideString TWCurrentFeatureName;

namespace tw {

// The from-to cutting tool is extruded over a length just short of 1000 and first moved back by
// half of it, so that the tool is centred on the profile.
inline constexpr double kFromToToolLength = 1000.0 - 100.0 * kLinearTolerance;
inline constexpr double kFromToToolHalfLength = 0.5 * kFromToToolLength;

// Copies kept by single features: the loft's proximity threshold, the extend-surface and
// move-face tolerances.
inline constexpr double kLoftProximityTolerance = kPointTolerance;
inline constexpr double kExtendSurfaceTolerance = 0.1 * kPointTolerance;
inline constexpr double kMoveFaceTolerance = kPointTolerance;

}  // namespace tw

// Scratch record of the bend-editing code, reset between uses.
struct TWBendEditScratch {
  int first = 0;
  int second = 0;
  TAG_LIST listA;
  TAG_LIST listB;
  // First integer 0 and both lists purged.
  void Reset();
};

// The two points the exported gusset origin-and-axis query passes in place of the ones it does
// not supply: both unset.
const TWPoint3 &TWGussetDefaultOrigin();
const TWPoint3 &TWGussetDefaultAxisPoint();

// Containers that single features empty and refill between the steps of one request.
TWGrowableArray<TWIntPair> &TWUnfoldPairArray();
TWBendEditScratch &TWBendEditScratchRecord();
TAG_LIST &TWContourFlangeList();
