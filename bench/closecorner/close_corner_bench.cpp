// Cost of one close-corner call on the flanged tray, as a host makes it: all four corners closed
// at once (closure 103, gap 0.2, version 7), for the treatment of the argument (44 corner patches,
// 105 trimmed bends, 106 closed bends). Two trays: the demo tray (tab 200 x 150, t 2, R 2, walls 40
// high) and a tray of an everyday larger radius (tab 100 x 70, t 1, R 3, walls 20 high). The items
// processed are the corners.
#include <benchmark/benchmark.h>
#include <qz/qz.h>

#include <vector>

#include "session_sweep.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace {

struct TraySize {
  double r, t, height, hx, hy;
};
constexpr TraySize kTrays[2] = {{2, 2, 40, 100, 75}, {3, 1, 20, 50, 35}};

std::vector<int32_t> CornerEdges(const smparts::FlangedTray &tray) {
  std::vector<int32_t> edges;
  for (size_t i = 0; i < tray.bends.size(); ++i)
    for (size_t j = i + 1; j < tray.bends.size(); ++j) {
      const int32_t pair[2] = {static_cast<int32_t>(tray.bends[i]), static_cast<int32_t>(tray.bends[j])};
      int32_t edge = 0;
      if (ZB_api_FindCornerEdge(pair, 0, &edge, nullptr, nullptr) == 0 && edge) edges.push_back(edge);
    }
  return edges;
}

void CloseFourCorners(benchmark::State &state) {
  const TraySize &size = kTrays[state.range(0)];
  const int32_t treatment = static_cast<int32_t>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    benchfix::SessionSweep sweep;
    const smparts::FlangedTray tray = smparts::MakeFlangedTray(size.r, size.t, size.height, 0.5, size.hx, size.hy);
    const std::vector<int32_t> edges = tray.status == 0 ? CornerEdges(tray) : std::vector<int32_t>{};
    double diameter = size.t;
    state.ResumeTiming();
    const int32_t status = edges.size() == 4
                               ? ZB_api_close_corner(tray.body, edges.data(), 4, 103, size.t, treatment, &diameter, 0.2,
                                                     0, 7, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0)
                               : -1;
    state.PauseTiming();
    sweep.Sweep();
    // A skipped run must not resume its timer: the report then says why it stopped.
    if (status != 0) {
      state.SkipWithError("the corners were not closed");
      break;
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 4);
}

BENCHMARK(CloseFourCorners)
    ->ArgNames({"tray", "treatment"})
    ->ArgsProduct({{0, 1}, {44, 105, 106}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
