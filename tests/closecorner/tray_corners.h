// The flanged tray's four corner edges, one per pair of neighbouring bends, as a host finds them.
#pragma once

#include <cstdint>
#include <vector>

#include "feature_tray.h"
#include "sm_parts.h"

inline std::vector<int32_t> TrayCornerEdges(const smparts::FlangedTray &tray) {
  return featuretray::CornerEdgesBetween(tray.bends);
}
