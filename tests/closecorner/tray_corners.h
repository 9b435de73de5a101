// The flanged tray's four corner edges, one per pair of neighbouring bends, as a host finds them.
#pragma once

#include <cstdint>
#include <vector>

#include "sm_parts.h"
#include "tinsmith/zb_api.h"

inline std::vector<int32_t> TrayCornerEdges(const smparts::FlangedTray &tray) {
  std::vector<int32_t> edges;
  for (size_t i = 0; i < tray.bends.size(); ++i)
    for (size_t j = i + 1; j < tray.bends.size(); ++j) {
      const int32_t pair[2] = {static_cast<int32_t>(tray.bends[i]), static_cast<int32_t>(tray.bends[j])};
      int32_t edge = 0;
      if (ZB_api_FindCornerEdge(pair, 0, &edge, nullptr, nullptr) == 0 && edge) edges.push_back(edge);
    }
  return edges;
}
