// Cost of the unbend: the tray (a 200 by 150 by 2 tab with a 90 degree flange up each edge,
// open corners) with an n by n grid of holes through the tab, unbent whole at compute version
// 4 from the tab's bottom face through the export. Each iteration starts from a mark made
// outside the timing. Counters: seconds_per_unbend, and faces (the complexity) so that the
// growth with n can be read as growth in faces. The flat is checked once per size.
#include <benchmark/benchmark.h>
#include <qz/qz.h>

#include <cmath>
#include <string>
#include <vector>

#include "sm_parts.h"

namespace {

// The flat tray: 200 + 2 (36 + 3 pi / 2) by 150 + 2 (36 + 3 pi / 2) by 2, less the holes.
constexpr double kFlatX = 281.42477796, kFlatY = 231.42477796;
// The tray's volume 60000 + 700 (72 + 3 pi), less n^2 holes of radius 2.5 through the 2.
double FlatVolume(int n) {
  constexpr double kPi = 3.141592653589793;
  return 60000 + 700 * (72 + 3 * kPi) - 12.5 * kPi * n * n;
}

// An empty string when the unbent tray measures as it should, else what differs.
std::string CheckFlat(QZ_tag_t body, int n) {
  QZ_BOX_t box{};
  double volume = 0;
  if (QZ_TOPOL_find_box(body, &box) ||
      QZ_TOPOL_eval_mass_props(1, &body, 1.0, nullptr, &volume, nullptr, nullptr, nullptr, nullptr))
    return "the flat cannot be measured";
  const double size[3] = {box.coord[3] - box.coord[0], box.coord[4] - box.coord[1], box.coord[5] - box.coord[2]};
  if (std::fabs(size[0] - kFlatX) > 1e-5 || std::fabs(size[1] - kFlatY) > 1e-5 || std::fabs(size[2] - 2) > 1e-5)
    return "flat box " + std::to_string(size[0]) + " x " + std::to_string(size[1]) + " x " + std::to_string(size[2]);
  if (std::fabs(volume - FlatVolume(n)) > 1e-9 * FlatVolume(n)) return "flat volume " + std::to_string(volume);
  return "";
}

// The timed unbends of a built tray (n holes a side), each from a mark made outside the timing.
void UnbendFromMark(benchmark::State &state, QZ_tag_t body, QZ_tag_t bottom, const std::vector<QZ_tag_t> &bends, int n) {
  if (!body) {
    state.SkipWithError("the tray could not be built");
    return;
  }
  int faces = 0;
  QZ_tag_t *list = nullptr;
  QZ_BODY_ask_faces(body, &faces, &list);
  QZ_MEMORY_free(list);
  QZ_tag_t partition = 0, mark = 0;
  QZ_SESSION_ask_curr_partition(&partition);
  if (QZ_PARTITION_make_pmark(partition, &mark)) {
    state.SkipWithError("no mark");
    return;
  }
  bool checked = false;
  for (auto _ : state) {
    const int32_t status =
        ZB_api_unbend(body, bottom, 2.0, bends.data(), static_cast<uint32_t>(bends.size()), 4, 0, 0, 0);
    state.PauseTiming();
    if (status != 0) {
      state.SkipWithError(("ZB_api_unbend answered " + std::to_string(status)).c_str());
      break;
    }
    if (!checked) {
      const std::string wrong = CheckFlat(body, n);
      if (!wrong.empty()) {
        state.SkipWithError(wrong.c_str());
        break;
      }
      checked = true;
    }
    QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    state.ResumeTiming();
  }
  state.counters["faces"] = faces;
  state.counters["seconds_per_unbend"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_UnbendTray(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const smparts::Tray tray = smparts::MakeTray(n);
  UnbendFromMark(state, tray.body, tray.bottom, tray.bends, n);
}
BENCHMARK(BM_UnbendTray)->Arg(0)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

// The same tray as the tab and flange exports build it (no holes): its bends' end-wall arcs are
// exact circles.
void BM_UnbendFlangedTray(benchmark::State &state) {
  const smparts::FlangedTray tray = smparts::MakeFlangedTray();
  UnbendFromMark(state, tray.body, tray.bottom, tray.bends, 0);
}
BENCHMARK(BM_UnbendFlangedTray)->Unit(benchmark::kMillisecond);

}  // namespace
