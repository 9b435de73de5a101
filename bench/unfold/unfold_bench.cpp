// Cost of the unbend: the tray (a 200 by 150 by 2 tab with a 90 degree flange up each edge,
// open corners) with an n by n grid of holes (5 mm, or 2 mm for the grids of 930, 1,630 and 2,530 faces) through the tab,
// unbent whole at compute version 4 from the tab's bottom face through the export. Each iteration
// unbends a tray built afresh outside the timing, and each run deletes what it made when it ends.
// Counters: seconds_per_unbend, and faces (the complexity) so that the growth with n can be read
// as growth in faces. The flat is checked once per size.
// BM_UnbendTrayAmongOthers: the same unbend with other trays in the session, which it does not
// touch and whose presence should not cost it anything. BM_UnbendTrayOnFragmentedHeap: the same
// unbend after the process heap was left in holes by blocks that are none of the kernel's, to tell
// what the session costs from what the allocator costs.
#include <benchmark/benchmark.h>
#include <qz/qz.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "moniker/fab_accessors.h"
#include "taglist/tag_list.h"
#include "session_sweep.h"
#include "sm_parts.h"

namespace {

// The flat tray: 200 + 2 (36 + 3 pi / 2) by 150 + 2 (36 + 3 pi / 2) by 2, less the holes.
constexpr double kFlatX = 281.42477796, kFlatY = 231.42477796;
// The volume check's tolerance: well inside the 4.5e-4 a wrong constant for pi would make.
constexpr double kVolumeTolerance = 1e-6;

// An empty string when the unbent tray measures as it should, else what differs.
std::string CheckFlat(QZ_tag_t body, int n, double holeDiameter) {
  QZ_BOX_t box{};
  double volume = 0;
  if (QZ_TOPOL_find_box(body, &box) ||
      QZ_TOPOL_eval_mass_props(1, &body, 1.0, nullptr, &volume, nullptr, nullptr, nullptr, nullptr))
    return "the flat cannot be measured";
  const double size[3] = {box.coord[3] - box.coord[0], box.coord[4] - box.coord[1], box.coord[5] - box.coord[2]};
  if (std::fabs(size[0] - kFlatX) > 1e-5 || std::fabs(size[1] - kFlatY) > 1e-5 || std::fabs(size[2] - 2) > 1e-5)
    return "flat box " + std::to_string(size[0]) + " x " + std::to_string(size[1]) + " x " + std::to_string(size[2]);
  const double expected = smparts::TrayVolume(n, holeDiameter);
  if (std::fabs(volume - expected) > kVolumeTolerance)
    return "flat volume " + std::to_string(volume) + ", not " + std::to_string(expected);
  return "";
}

// Adds the page faults, system and user time of one unbend to the sums.
struct UnbendCost {
  double faults = 0, sys_seconds = 0, user_seconds = 0;
  void Add(const rusage &before, const rusage &after) {
    faults += static_cast<double>(after.ru_minflt - before.ru_minflt);
    sys_seconds += static_cast<double>(after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
                   1e-6 * static_cast<double>(after.ru_stime.tv_usec - before.ru_stime.tv_usec);
    user_seconds += static_cast<double>(after.ru_utime.tv_sec - before.ru_utime.tv_sec) +
                    1e-6 * static_cast<double>(after.ru_utime.tv_usec - before.ru_utime.tv_usec);
  }
  void Report(benchmark::State &state) const {
    state.counters["faults_per_unbend"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
    state.counters["sys_s_per_unbend"] = benchmark::Counter(sys_seconds, benchmark::Counter::kAvgIterations);
    state.counters["user_s_per_unbend"] = benchmark::Counter(user_seconds, benchmark::Counter::kAvgIterations);
  }
};

// The timed unbends, each of a part make() builds afresh outside the timing and deleted after it,
// as a host unbends the part it built. Going back to a mark instead would time what the rollback
// leaves: the session keeps memory of each undone unbend, so every unbend after a rollback takes
// fresh pages (about 75 faults at n = 0) that a host's unbend finds mapped by its own build.
// The first part's flat is measured against n and the holes' diameter.
template <typename MakeFn>
void UnbendEach(benchmark::State &state, MakeFn make, int n, double holeDiameter) {
  benchfix::SessionSweep sweep;
  bool checked = false;
  int faces = 0;
  UnbendCost cost;
  for (auto _ : state) {
    state.PauseTiming();
    const auto part = make();
    if (!part.body) {
      state.SkipWithError("the tray could not be built");
      break;
    }
    if (!checked) {
      QZ_tag_t *list = nullptr;
      QZ_BODY_ask_faces(part.body, &faces, &list);
      QZ_MEMORY_free(list);
    }
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    state.ResumeTiming();
    const int32_t status = ZB_api_unbend(part.body, part.bottom, 2.0, part.bends.data(),
                                         static_cast<uint32_t>(part.bends.size()), 4, 0, 0, 0);
    state.PauseTiming();
    getrusage(RUSAGE_SELF, &after);
    cost.Add(before, after);
    if (status != 0) {
      state.SkipWithError(("ZB_api_unbend answered " + std::to_string(status)).c_str());
      break;
    }
    if (!checked) {
      const std::string wrong = CheckFlat(part.body, n, holeDiameter);
      if (!wrong.empty()) {
        state.SkipWithError(wrong.c_str());
        break;
      }
      checked = true;
    }
    QZ_tag_t body = part.body;
    QZ_ENTITY_delete(1, &body);
    state.ResumeTiming();
  }
  state.counters["faces"] = faces;
  cost.Report(state);
  state.counters["seconds_per_unbend"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Arguments: n, and the holes' diameter in mm.
void BM_UnbendTray(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const double holeDiameter = static_cast<double>(state.range(1));
  UnbendEach(state, [&] { return smparts::MakeTray(n, 2, 2, 40, 0.5, holeDiameter); }, n, holeDiameter);
}
BENCHMARK(BM_UnbendTray)
    ->Args({0, 5})
    ->Args({5, 5})
    ->Args({10, 5})
    ->Args({20, 5})
    ->Args({30, 2})
    ->Args({40, 2})
    ->Args({50, 2})
    ->ArgNames({"n", "hole"})
    ->Unit(benchmark::kMillisecond);

// The unbend of one tray over and over, going back to a mark made before it (outside the timing):
// the loop a host does not run. Its faults count what the session keeps of each undone unbend
// (none once it keeps nothing); BM_UnbendTray/n:0 is the host's figure.
void BM_UnbendTrayFromMark(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  benchfix::SessionSweep sweep;
  const smparts::Tray tray = smparts::MakeTray(n);
  const QZ_tag_t mark = tray.body ? sweep.MarkNow() : 0;
  if (!mark) {
    state.SkipWithError("the tray or its mark could not be made");
    return;
  }
  UnbendCost cost;
  for (auto _ : state) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const int32_t status = ZB_api_unbend(tray.body, tray.bottom, 2.0, tray.bends.data(),
                                         static_cast<uint32_t>(tray.bends.size()), 4, 0, 0, 0);
    getrusage(RUSAGE_SELF, &after);
    cost.Add(before, after);
    state.PauseTiming();
    if (status != 0) {
      state.SkipWithError(("ZB_api_unbend answered " + std::to_string(status)).c_str());
      break;
    }
    QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    state.ResumeTiming();
  }
  cost.Report(state);
}
BENCHMARK(BM_UnbendTrayFromMark)->Arg(0)->Arg(20)->ArgNames({"n"})->Unit(benchmark::kMillisecond);

// The rebend of the plain tray (n = 0), each of a tray built and unbent afresh outside the timing:
// the flat bends found again by their ids, as a host finds them.
struct FlatTray {
  QZ_tag_t body = 0, bottom = 0;
  std::vector<int32_t> bends;
};
FlatTray MakeFlatTray() {
  const smparts::Tray tray = smparts::MakeTray(0);
  std::vector<TWSMID> ids;
  TWSMID bottomId{};
  bool named = tray.body && TWSMGetSMID(tray.bottom, &bottomId) == 0;
  for (QZ_tag_t b : tray.bends) {
    TWSMID id{};
    named = named && TWSMGetSMID(b, &id) == 0;
    ids.push_back(id);
  }
  if (!named || ZB_api_unbend(tray.body, tray.bottom, 2.0, tray.bends.data(), static_cast<uint32_t>(tray.bends.size()),
                              4, 1, 0, 0) != 0)
    return {};
  FlatTray flat{tray.body, 0, {}};
  for (const TWSMID &id : ids) {
    TAG_LIST found;
    if (TWSMConvertIDtoFace(tray.body, id, &found) && found.valid_count() > 0)
      flat.bends.push_back(found.to_vector().front());
  }
  TAG_LIST bottom;
  if (flat.bends.size() != ids.size() || !TWSMConvertIDtoFace(tray.body, bottomId, &bottom) ||
      bottom.valid_count() == 0)
    return {};
  flat.bottom = bottom.to_vector().front();
  return flat;
}

void BM_RebendTray(benchmark::State &state) {
  benchfix::SessionSweep sweep;
  for (auto _ : state) {
    state.PauseTiming();
    const FlatTray flat = MakeFlatTray();
    if (!flat.body) {
      state.SkipWithError("the tray could not be built and unbent, or its flat bends are not found by their ids");
      break;
    }
    state.ResumeTiming();
    const int32_t status = ZB_api_rebend(flat.bends.data(), static_cast<uint32_t>(flat.bends.size()), flat.bottom, 2.0,
                                         flat.body, 4, 1, 0, 0);
    state.PauseTiming();
    if (status != 0) {
      state.SkipWithError(("ZB_api_rebend answered " + std::to_string(status)).c_str());
      break;
    }
    QZ_tag_t body = flat.body;
    QZ_ENTITY_delete(1, &body);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RebendTray)->Unit(benchmark::kMillisecond);

// Arguments: n, and how many trays like it stand beside it. Fixed iterations, so that the others
// are built once per repetition.
void BM_UnbendTrayAmongOthers(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const int others = static_cast<int>(state.range(1));
  benchfix::SessionSweep sweep;
  for (int i = 0; i < others; ++i) {
    if (!smparts::MakeTray(n).body) {
      state.SkipWithError("another tray could not be built");
      return;
    }
  }
  UnbendEach(state, [&] { return smparts::MakeTray(n); }, n, 5);
}
BENCHMARK(BM_UnbendTrayAmongOthers)
    ->ArgsProduct({{0, 20}, {0, 10}})
    ->ArgNames({"n", "others"})
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

// Arguments: n, and whether the heap is fragmented first: about as many small blocks as ten such
// trays hold (the tray at n = 20 holds about 3 MB in 130-byte blocks on average) are allocated
// and every other one freed, so that later allocations land in scattered holes. The blocks are
// freed when the run ends.
void BM_UnbendTrayOnFragmentedHeap(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<void *> blocks;
  if (state.range(1)) {
    constexpr std::size_t kBlocks = 250000;
    blocks.reserve(kBlocks);
    for (std::size_t i = 0; i < kBlocks; ++i) blocks.push_back(std::malloc(16 + (i * 37) % 230));
    for (std::size_t i = 0; i < kBlocks; i += 2) {
      std::free(blocks[i]);
      blocks[i] = nullptr;
    }
  }
  UnbendEach(state, [&] { return smparts::MakeTray(n); }, n, 5);
  for (void *b : blocks) std::free(b);
}
BENCHMARK(BM_UnbendTrayOnFragmentedHeap)
    ->ArgsProduct({{0, 20}, {0, 1}})
    ->ArgNames({"n", "fragmented"})
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

// The same tray as the tab and flange exports build it (no holes): its bends' end-wall arcs are
// exact circles.
void BM_UnbendFlangedTray(benchmark::State &state) {
  UnbendEach(state, [] { return smparts::MakeFlangedTray(); }, 0, 5);
}
BENCHMARK(BM_UnbendFlangedTray)->Unit(benchmark::kMillisecond);

}  // namespace
