// Cost of one close-corner call on the flanged tray, as a host makes it: all four corners closed
// at once (closure 103, gap 0.2, version 7), for the treatment of the argument (44 corner patches,
// 105 trimmed bends, 106 closed bends). Two trays: the demo tray (tab 200 x 150, t 2, R 2, walls 40
// high) and a tray of an everyday larger radius (tab 100 x 70, t 1, R 3, walls 20 high). The items
// processed are the corners.
// CloseFourCornersWithRelief: the same call for the reliefs (107 a circle of diameter t, 220 and
// 221 slots at 0.3 rad, 222 a rectangle t x t), with the gap and overlap of the round-trip grid.
// UnbendClosedTray and RebendClosedTray: the unbend of every bend of the larger-radius tray closed
// so (about the tab's bottom face, version 7), and the rebend of its flat (the bends found again by
// their ids), each tray closed, and for the rebend unbent, afresh outside the timing.
#include <benchmark/benchmark.h>
#include <qz/qz.h>

#include <algorithm>
#include <cstdlib>
#include <string>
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

// The close-corner call: closure 103, gap 0.2, version 7; for a relief as the round-trip grid closes
// it (overlap 0.5, the circle of diameter t, slots at 0.3 rad, a rectangle t x t), else the other
// sizes 0.
int32_t Close(const smparts::FlangedTray &tray, const std::vector<int32_t> &edges, const TraySize &size,
              int32_t treatment, bool relief) {
  if (edges.size() != 4) return -1;
  double diameter = size.t;
  const double overlap = relief ? 0.5 : 0, angle = relief ? 0.3 : 0, side = relief ? size.t : 0;
  return ZB_api_close_corner(tray.body, edges.data(), 4, 103, size.t, treatment, &diameter, 0.2, overlap, 7, 0, 0, 0,
                             angle, angle, side, side, 0, nullptr, 0);
}

void TimeClosing(benchmark::State &state, bool relief) {
  const TraySize &size = kTrays[state.range(0)];
  const int32_t treatment = static_cast<int32_t>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    benchfix::SessionSweep sweep;
    const smparts::FlangedTray tray = smparts::MakeFlangedTray(size.r, size.t, size.height, 0.5, size.hx, size.hy);
    const std::vector<int32_t> edges = tray.status == 0 ? CornerEdges(tray) : std::vector<int32_t>{};
    state.ResumeTiming();
    const int32_t status = Close(tray, edges, size, treatment, relief);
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

void CloseFourCorners(benchmark::State &state) { TimeClosing(state, false); }
void CloseFourCornersWithRelief(benchmark::State &state) { TimeClosing(state, true); }

BENCHMARK(CloseFourCorners)
    ->ArgNames({"tray", "treatment"})
    ->ArgsProduct({{0, 1}, {44, 105, 106}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(CloseFourCornersWithRelief)
    ->ArgNames({"tray", "treatment"})
    ->ArgsProduct({{0, 1}, {107, 220, 221, 222}})
    ->Unit(benchmark::kMillisecond);

// The larger-radius tray closed with the treatment: its body, the tab's bottom face, its bends and
// their ids; body 0 when a step failed.
struct ClosedTray {
  QZ_tag_t body = 0, bottom = 0;
  std::vector<int32_t> bends;
  std::vector<ZB_SheetMetalId> bendIds;
  ZB_SheetMetalId bottomId{};
};

ClosedTray CloseTray(int32_t treatment) {
  const TraySize &size = kTrays[1];
  const smparts::FlangedTray tray = smparts::MakeFlangedTray(size.r, size.t, size.height, 0.5, size.hx, size.hy);
  if (tray.status != 0 || Close(tray, CornerEdges(tray), size, treatment, true) != 0) return {};
  ClosedTray closed{tray.body, smparts::PlaneFace(tray.body, 2, 0), {}, {}, {}};
  int32_t *bends = nullptr, count = 0;
  if (ZB_api_TWSMGetAllBends(tray.body, &bends, &count) == 0 && bends) closed.bends.assign(bends, bends + count);
  std::free(bends);
  bool named = closed.bottom && !closed.bends.empty() && ZB_api_FABAttrGetId(closed.bottom, &closed.bottomId) == 0;
  for (int32_t b : closed.bends) {
    ZB_SheetMetalId id{};
    named = named && ZB_api_FABAttrGetId(b, &id) == 0;
    closed.bendIds.push_back(id);
  }
  if (!named) closed.body = 0;
  return closed;
}

int32_t Unbend(const ClosedTray &tray) {
  return ZB_api_unbend(tray.body, tray.bottom, kTrays[1].t, tray.bends.data(), static_cast<uint32_t>(tray.bends.size()),
                       7, 1, 0, 0);
}

// The faces of the flat carrying the ids, each once.
std::vector<int32_t> FacesWithIds(QZ_tag_t body, const std::vector<ZB_SheetMetalId> &ids) {
  int n = 0;
  QZ_tag_t *faces = nullptr;
  std::vector<int32_t> out;
  if (QZ_BODY_ask_faces(body, &n, &faces) != 0) return out;
  for (const ZB_SheetMetalId &id : ids)
    for (int i = 0; i < n; ++i) {
      ZB_SheetMetalId f{};
      if (ZB_api_FABAttrGetId(faces[i], &f) == 0 && f.word0 == id.word0 && f.word1 == id.word1) {
        if (std::find(out.begin(), out.end(), faces[i]) == out.end()) out.push_back(faces[i]);
        break;
      }
    }
  QZ_MEMORY_free(faces);
  return out;
}

void UnbendClosedTray(benchmark::State &state) {
  const int32_t treatment = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    benchfix::SessionSweep sweep;
    const ClosedTray tray = CloseTray(treatment);
    if (!tray.body) {
      state.SkipWithError("the tray was not closed");
      break;
    }
    state.ResumeTiming();
    const int32_t status = Unbend(tray);
    state.PauseTiming();
    sweep.Sweep();
    if (status != 0) {
      state.SkipWithError(("ZB_api_unbend answered " + std::to_string(status)).c_str());
      break;
    }
    state.ResumeTiming();
  }
}

BENCHMARK(UnbendClosedTray)->ArgNames({"treatment"})->Arg(105)->Arg(107)->Arg(220)->Unit(benchmark::kMillisecond);

void RebendClosedTray(benchmark::State &state) {
  const int32_t treatment = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    benchfix::SessionSweep sweep;
    const ClosedTray tray = CloseTray(treatment);
    const bool flat = tray.body && Unbend(tray) == 0;
    const std::vector<int32_t> bends = flat ? FacesWithIds(tray.body, tray.bendIds) : std::vector<int32_t>{};
    const std::vector<int32_t> bottom = flat ? FacesWithIds(tray.body, {tray.bottomId}) : std::vector<int32_t>{};
    if (bends.empty() || bottom.size() != 1) {
      state.SkipWithError("the tray was not closed and unbent, or its flat bends are not found by their ids");
      break;
    }
    state.ResumeTiming();
    const int32_t status = ZB_api_rebend(bends.data(), static_cast<uint32_t>(bends.size()), bottom[0], kTrays[1].t,
                                         tray.body, 7, 1, 0, 0);
    state.PauseTiming();
    sweep.Sweep();
    if (status != 0) {
      state.SkipWithError(("ZB_api_rebend answered " + std::to_string(status)).c_str());
      break;
    }
    state.ResumeTiming();
  }
}

BENCHMARK(RebendClosedTray)->ArgNames({"treatment"})->Arg(105)->Arg(107)->Arg(220)->Unit(benchmark::kMillisecond);

}  // namespace
