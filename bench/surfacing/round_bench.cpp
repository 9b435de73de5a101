// Constant rounds on the top edges of square bosses standing on a plate, as the formed features
// round their shapes: one group per boss, each fixed and named under its own partition mark. The
// cost of a group should follow the group, not the number of groups before it or the body's size:
// compare per_group at 25 and at 100 bosses on the same 10 x 10 grid.
#include <benchmark/benchmark.h>
#include <qz/qz.h>

#include <cmath>
#include <string>
#include <vector>

#include "surfacing/round_driver.h"
#include "surfacing/round_options.h"
#include "taglist/tag_list.h"

namespace {

constexpr int kGrid = 10;
constexpr double kPitch = 10, kBoss = 4, kBossHeight = 3, kPlateThickness = 2;

// A plate with a kGrid x kGrid grid of kBoss-square bosses kBossHeight tall on its top.
QZ_tag_t BossPlate() {
  QZ_tag_t plate = 0;
  QZ_BODY_create_solid_block(kPitch * kGrid, kPitch * kGrid, kPlateThickness, nullptr, &plate);
  std::vector<QZ_tag_t> bosses;
  for (int i = 0; i < kGrid; ++i)
    for (int j = 0; j < kGrid; ++j) {
      QZ_tag_t boss = 0;
      const double x = kPitch * (i + 0.5 - kGrid / 2.0), y = kPitch * (j + 0.5 - kGrid / 2.0);
      QZ_AXIS2_sf_t at{{{x, y, kPlateThickness}}, {{0, 0, 1}}, {{1, 0, 0}}};
      QZ_BODY_create_solid_block(kBoss, kBoss, kBossHeight, &at, &boss);
      bosses.push_back(boss);
    }
  QZ_BODY_boolean_o_t o;
  QZ_BODY_boolean_o_m(&o);
  o.function = QZ_boolean_unite_c;
  QZ_boolean_r_t r{};
  QZ_BODY_boolean_2(plate, static_cast<int>(bosses.size()), bosses.data(), &o, nullptr, &r);
  QZ_boolean_r_f(&r);
  return plate;
}

// The edges at the bosses' tops, one list per boss, for the first n bosses.
std::vector<TAG_LIST> BossTopEdges(QZ_tag_t plate, int n) {
  std::vector<TAG_LIST> lists(static_cast<std::size_t>(kGrid * kGrid));
  int count = 0;
  QZ_tag_t *edges = nullptr;
  QZ_BODY_ask_edges(plate, &count, &edges);
  const double top = kPlateThickness + kBossHeight;
  for (int k = 0; k < count; ++k) {
    QZ_VECTOR_t a{}, b{};
    if (QZ_EDGE_find_end_tangents(edges[k], &a, nullptr, &b, nullptr) != 0) continue;
    if (std::fabs(a.coord[2] - top) > 1e-9 || std::fabs(b.coord[2] - top) > 1e-9) continue;
    const double mx = (a.coord[0] + b.coord[0]) / 2, my = (a.coord[1] + b.coord[1]) / 2;
    const int i = static_cast<int>(std::floor(mx / kPitch + kGrid / 2.0));
    const int j = static_cast<int>(std::floor(my / kPitch + kGrid / 2.0));
    lists[static_cast<std::size_t>(i * kGrid + j)].add(edges[k]);
  }
  QZ_MEMORY_free(edges);
  lists.resize(static_cast<std::size_t>(n));
  return lists;
}

int RoundLists(QZ_tag_t plate, std::vector<TAG_LIST> *lists, int *warning) {
  const int n = static_cast<int>(lists->size());
  const std::vector<double> kinds(lists->size(), 1.0), radii(lists->size(), 1.0);
  RoundOptions options = KrMInitialRoundOptions();
  KrMSetDefaultRoundOverflowOptions(&options);
  int error = 0;
  return KrMApiRound(0, n, lists->data(), kinds.data(), radii.data(), 0, nullptr, 0, nullptr, &options, plate, &error,
                     warning, 1, 23, 10, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void CountGroups(benchmark::State &state, int n) {
  state.counters["per_group"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// All bosses' tops in one round: n groups, each under its own mark.
void BM_RoundBossTopsOneCall(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    QZ_tag_t plate = BossPlate();
    std::vector<TAG_LIST> lists = BossTopEdges(plate, n);
    int warning = 0;
    state.ResumeTiming();
    const int status = RoundLists(plate, &lists, &warning);
    state.PauseTiming();
    QZ_ENTITY_delete(1, &plate);
    if (status != 0 || warning != 0) {
      state.SkipWithError(("the round failed: status " + std::to_string(status) + ", warning " +
                           std::to_string(warning)).c_str());
      break;
    }
    state.ResumeTiming();
  }
  CountGroups(state, n);
}
BENCHMARK(BM_RoundBossTopsOneCall)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same groups one round each, as the formed features call the round feature by feature: the
// body grows a rounded boss at a time.
void BM_RoundBossTopsRoundPerGroup(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    QZ_tag_t plate = BossPlate();
    bool failed = false;
    for (int k = 0; k < n && !failed; ++k) {
      std::vector<TAG_LIST> lists = BossTopEdges(plate, k + 1);
      std::vector<TAG_LIST> one(1, lists.back());
      int warning = 0;
      state.ResumeTiming();
      failed = RoundLists(plate, &one, &warning) != 0 || warning != 0;
      state.PauseTiming();
    }
    QZ_ENTITY_delete(1, &plate);
    if (failed) {
      state.SkipWithError("a round failed");
      break;
    }
    state.ResumeTiming();
  }
  CountGroups(state, n);
}
BENCHMARK(BM_RoundBossTopsRoundPerGroup)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
