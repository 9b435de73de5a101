// The header every source unit of the library includes: tolerances, pi, the minimum-length
// factor, the attribute-definition names and the status codes shared by all folders.
#pragma once

#include <cstdint>

#include "math/status_codes.h"
#include "math/tolerances.h"

namespace tw {

inline constexpr const char *kNoMergeAttributeName = "RMB/ZIRA_EDGE_NO_MERGE";
inline constexpr const char *kCoordSysAxisLabelName = "Tarnwick/CoordSysAxisLabel";
inline constexpr const char *kNailAxisLabelName = "Tarnwick/NailAxisLabel";

}  // namespace tw

// The host's 'none' option code, one token wherever an option can be absent: no offset, no end
// cap, no treatment, no extent, no side.
inline constexpr int kTWSMOptionNone = 44;
// The host's 'all' option code, and its two corner treatments (a flat's corners, a break corner).
inline constexpr int kTWSMOptionAll = 26;
inline constexpr int kTWSMTreatmentRound = 39;
inline constexpr int kTWSMTreatmentChamfer = 41;

// Own codes of the core and sheet-metal services.
inline constexpr TWStatus TW_ATTDEF_MISSING = 919;
inline constexpr TWStatus TW_BODY_CHECK_FAULTS = 9999;
inline constexpr TWStatus TW_REBUILD_NOT_ONE_BODY = 999;
inline constexpr TWStatus TW_JOURNAL_NOT_DELETED = 973;
