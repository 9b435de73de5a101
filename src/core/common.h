// The header every source unit of the library includes: tolerances, pi, the minimum-length
// factor, the attribute-definition names and the status codes shared by all folders.
#pragma once

#include <cstdint>

namespace tw {

inline constexpr double kPointTolerance = 1e-5;      // points and transforms
inline constexpr double kLinearTolerance = 1e-8;     // lengths, coincidence, linearity
inline constexpr double kParallelTolerance = 1e-11;  // unit vectors, axis snapping
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kMinLengthFactor = 200.0;  // a length never taken below 200 * 1e-8

inline constexpr const char *kNoMergeAttributeName = "RMB/ZIRA_EDGE_NO_MERGE";
inline constexpr const char *kCoordSysAxisLabelName = "Tarnwick/CoordSysAxisLabel";
inline constexpr const char *kNailAxisLabelName = "Tarnwick/NailAxisLabel";

}  // namespace tw

// Status codes. Kernel codes pass through unchanged; these are the library's generic ones.
using TWStatus = int32_t;
inline constexpr TWStatus TW_OK = 0;
inline constexpr TWStatus TW_E_FAIL = static_cast<TWStatus>(0x80004005u);
inline constexpr TWStatus TW_E_INVALIDARG = static_cast<TWStatus>(0x80070057u);
inline constexpr TWStatus TW_E_OUTOFMEMORY = static_cast<TWStatus>(0x8007000Eu);

// Own codes of the core and sheet-metal services.
inline constexpr TWStatus TW_ATTDEF_MISSING = 919;
inline constexpr TWStatus TW_BODY_CHECK_FAULTS = 9999;
inline constexpr TWStatus TW_REBUILD_NOT_ONE_BODY = 999;
inline constexpr TWStatus TW_JOURNAL_NOT_DELETED = 973;
