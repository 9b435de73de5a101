// Cost of the sheet-metal cutout: an n by n grid of holes (5 mm, 2 mm from n = 30 on, where 5 mm
// ones would overlap) through a 200 x 150 x 2 tab, cut
// one cutout per hole or as one cutout of n^2 profiles. seconds_per_hole is the time of one hole
// and faces the part's face count at the end; a cut whose cost grows at most linearly with the
// faces keeps seconds_per_hole / faces from rising with n. Each iteration deletes the part and
// its profiles outside the timing.
#include <benchmark/benchmark.h>
#include <qz/qz.h>

#include <utility>
#include <vector>

#include "session_sweep.h"
#include "tinsmith/zb_api.h"

namespace {

constexpr double kWidth = 200, kDepth = 150, kThickness = 2;

int32_t Tab() {
  const QZ_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t profile = 0;
  QZ_BODY_create_sheet_rectangle(kWidth, kDepth, &basis, &profile);
  return ZB_api_create_tab(profile, 0, 0, 1, kThickness, 1) == 0 ? profile : 0;
}

// A circle profile on the tab's top, centred at (x, y).
int32_t Circle(double x, double y, double radius) {
  const QZ_AXIS2_sf_t at{{{x, y, kThickness}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t made = 0;
  QZ_BODY_create_sheet_circle(radius, &at, &made);
  return static_cast<int32_t>(made);
}

std::vector<int32_t> Holes(int n, double radius) {
  const double pitch = kDepth / (n + 1), offset = 0.5 * (n - 1);
  std::vector<int32_t> circles;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) circles.push_back(Circle((i - offset) * pitch, (j - offset) * pitch, radius));
  return circles;
}

bool Cut(int32_t body, std::vector<int32_t> profiles) {
  const double plane[6] = {0, 0, kThickness, 0, 0, 1};
  return ZB_api_create_normal_cutout(&body, static_cast<int32_t>(profiles.size()), profiles.data(), plane, 4, 1, 0, 0,
                                     nullptr, nullptr, nullptr, nullptr, 14, 1, 0.0, 0, 0, 0.0, 0.0, 44, 0.0, 44,
                                     nullptr, nullptr, 0, -1) == 0;
}

// The cut a benchmark times, in a frame of its own so that a profiler counts it apart from the
// set-up's cuts (callgrind --toggle-collect='*TimedCut*').
[[gnu::noinline]] bool TimedCut(int32_t body, std::vector<int32_t> profiles) { return Cut(body, std::move(profiles)); }

int FaceCount(int32_t body) {
  int faces = 0;
  QZ_tag_t *all = nullptr;
  QZ_BODY_ask_faces(body, &faces, &all);
  QZ_MEMORY_free(all);
  return faces;
}

void Report(benchmark::State &state, int faces, int holes) {
  state.counters["faces"] = faces;
  state.counters["seconds_per_hole"] =
      benchmark::Counter(holes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Arguments: n, and the holes' diameter in mm.
void HoleGrids(benchmark::internal::Benchmark *b) {
  b->Args({10, 5})->Args({20, 5})->Args({30, 2})->Args({40, 2})->ArgNames({"n", "hole"});
  b->Unit(benchmark::kMillisecond)->Iterations(1);
}

// What a timed cut works on: the part and its profiles, made outside the timing; a body of 0
// means the set-up failed.
struct Workpiece {
  int32_t body = 0;
  std::vector<int32_t> profiles;
};

// Times cut(body, profiles) on a workpiece make() builds afresh for each iteration; making it,
// counting its faces and sweeping the session away stay outside the timing. Answers the faces of
// the last part cut.
template <typename MakeFn, typename CutFn>
int TimeCuts(benchmark::State &state, MakeFn make, CutFn cut) {
  int faces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    benchfix::SessionSweep sweep;
    const Workpiece piece = make();
    state.ResumeTiming();
    if (!piece.body || !cut(piece.body, piece.profiles)) {
      state.SkipWithError("cutout failed");
      break;
    }
    state.PauseTiming();
    faces = FaceCount(piece.body);
    sweep.Sweep();
    state.ResumeTiming();
  }
  return faces;
}

// Times cutting an n x n grid of holes from a fresh tab, as cut() does it.
template <typename CutFn>
void TimeHoleGrid(benchmark::State &state, CutFn cut) {
  const int n = static_cast<int>(state.range(0));
  const double radius = static_cast<double>(state.range(1)) / 2;
  const int faces = TimeCuts(state, [&] { return Workpiece{Tab(), Holes(n, radius)}; }, cut);
  Report(state, faces, n * n);
}

void BM_OneCutoutPerHole(benchmark::State &state) {
  TimeHoleGrid(state, [](int32_t body, const std::vector<int32_t> &holes) {
    bool cut = true;
    for (int32_t hole : holes) cut = cut && Cut(body, {hole});
    return cut;
  });
}
BENCHMARK(BM_OneCutoutPerHole)->Apply(HoleGrids);

void BM_OneCutoutOfAllHoles(benchmark::State &state) {
  TimeHoleGrid(state, [](int32_t body, const std::vector<int32_t> &holes) { return Cut(body, holes); });
}
BENCHMARK(BM_OneCutoutOfAllHoles)->Apply(HoleGrids);

// Profiles of n x n 2 mm holes left of x = 40.
std::vector<int32_t> SmallHoleGrid(int n) {
  std::vector<int32_t> holes;
  const double pitch = 130.0 / (n + 1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) holes.push_back(Circle(-95 + (i + 1) * pitch, -65 + (j + 1) * pitch, 1));
  return holes;
}

// A tab holding n x n 2 mm holes (one cutout, left of x = 40) and a 5 mm hole cut alone at
// x = 60 after them; to cut, a 5 mm hole at x = next.
Workpiece GridAndHoleThenHole(int n, double next) {
  const int32_t body = Tab();
  const std::vector<int32_t> holes = SmallHoleGrid(n);
  const bool ready = body && (holes.empty() || Cut(body, holes)) && Cut(body, {Circle(60, 0, 2.5)});
  return Workpiece{ready ? body : 0, {Circle(next, 0, 2.5)}};
}

// The cost of the k-th hole: a tab already holding n x n holes (2 mm, cut as one cutout outside
// the timing, left of x = 40) and one 5 mm hole cut alone after them takes a second 5 mm hole,
// alone: the cut a host pays in a run of holes cut one by one. Flat times over n mean the cost of
// a cut does not grow with the part.
void BM_OneMoreHole(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  state.counters["faces"] = TimeCuts(state, [&] { return GridAndHoleThenHole(n, 80); }, TimedCut);
}
BENCHMARK(BM_OneMoreHole)->Arg(0)->Arg(10)->Arg(20)->Arg(40)->ArgName("n")->Unit(benchmark::kMillisecond);

// The k-th cut of a long run: a tab holding n x n 2 mm holes (one cutout, left of x = 40, made
// once) takes 5 mm holes one by one at fresh places right of x = 45, each iteration one hole, the
// part growing by one hole per iteration. Flat times over n mean the cost of a cut does not grow
// with the part; the run is also the one to profile, being nearly all cuts.
void BM_HoleAfterHoles(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  benchfix::SessionSweep sweep;
  const int32_t body = Tab();
  const std::vector<int32_t> grid = SmallHoleGrid(n);
  if (!body || (!grid.empty() && !Cut(body, grid))) {
    state.SkipWithError("set-up failed");
    return;
  }
  int k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // 8 columns of 20 places, 6.5 mm apart; the run's iterations stay within them.
    const int32_t hole = Circle(50 + 6.5 * ((k / 20) % 8), -65 + 6.8 * (k % 20), 2.5);
    ++k;
    state.ResumeTiming();
    if (!TimedCut(body, {hole})) {
      state.SkipWithError("cutout failed");
      break;
    }
  }
  state.counters["faces"] = FaceCount(body);
}
BENCHMARK(BM_HoleAfterHoles)->Arg(0)->Arg(20)->Arg(40)->ArgName("n")->Iterations(100)->Unit(benchmark::kMillisecond);

// A hole cut over the earlier 5 mm one on BM_OneMoreHole's tab: a cut
// that does not go straight through the sheet where the tool meets it, so the general way cuts
// it; what a cut that is not a plain hole pays as the part grows.
void BM_HoleOverAHole(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  state.counters["faces"] = TimeCuts(state, [&] { return GridAndHoleThenHole(n, 63); }, TimedCut);
}
BENCHMARK(BM_HoleOverAHole)->Arg(0)->Arg(20)->Arg(40)->ArgName("n")->Unit(benchmark::kMillisecond);

}  // namespace
