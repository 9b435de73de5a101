// Unites of tabs into a plate: one by one and all at once, and the cost of one unite after a
// number of earlier ones (it should follow the body's size, not the history of unites). Cuts of
// many cylinders from a plate in one boolean, and of one more from a plate holding them, by the
// kernel's boolean and by a plain OpenCASCADE boolean (the test hook) side by side.
#include <benchmark/benchmark.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <vector>

namespace {

constexpr double kPitch = 10;

QZ_tag_t Plate(int n_tabs) {
  QZ_tag_t plate = 0;
  QZ_BODY_create_solid_block(kPitch * n_tabs + kPitch, 20, 2, nullptr, &plate);
  return plate;
}

// A 4 x 4 x 4 tab standing on the plate's top, the i-th along x.
QZ_tag_t Tab(int i, int n_tabs) {
  QZ_tag_t tab = 0;
  QZ_AXIS2_sf_t at{{{kPitch * i - kPitch * n_tabs / 2.0, 0, 2}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_BODY_create_solid_block(4, 4, 4, &at, &tab);
  return tab;
}

// The kernel's boolean of the tools with the plate: true when it succeeds.
bool KernelBoolean(QZ_tag_t plate, std::vector<QZ_tag_t> &tools, int function, bool merge) {
  QZ_BODY_boolean_o_t o;
  QZ_BODY_boolean_o_m(&o);
  o.function = function;
  o.merge_imprinted = merge ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  QZ_boolean_r_t r{};
  QZ_error_t e = QZ_BODY_boolean_2(plate, static_cast<int>(tools.size()), tools.data(), &o, nullptr, &r);
  bool ok = e == 0 && r.result == QZ_boolean_result_success_c;
  QZ_boolean_r_f(&r);
  return ok;
}

bool Unite(QZ_tag_t plate, std::vector<QZ_tag_t> tools) { return KernelBoolean(plate, tools, QZ_boolean_unite_c, true); }

void BM_UniteTabsOneByOne(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    QZ_tag_t plate = Plate(n);
    state.ResumeTiming();
    for (int i = 0; i < n; ++i)
      if (!Unite(plate, {Tab(i, n)})) state.SkipWithError("unite failed");
    state.PauseTiming();
    QZ_ENTITY_delete(1, &plate);
    state.ResumeTiming();
  }
  state.counters["per_unite"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UniteTabsOneByOne)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_UniteTabsAllAtOnce(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    QZ_tag_t plate = Plate(n);
    std::vector<QZ_tag_t> tabs;
    for (int i = 0; i < n; ++i) tabs.push_back(Tab(i, n));
    state.ResumeTiming();
    if (!Unite(plate, tabs)) state.SkipWithError("unite failed");
    state.PauseTiming();
    QZ_ENTITY_delete(1, &plate);
    state.ResumeTiming();
  }
  state.counters["per_tab"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UniteTabsAllAtOnce)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(2);

// One unite into a plate that already holds the given number of tabs.
void BM_UniteAfterEarlierTabs(benchmark::State &state) {
  const int earlier = static_cast<int>(state.range(0));
  const int n = 100;
  for (auto _ : state) {
    state.PauseTiming();
    QZ_tag_t plate = Plate(n);
    for (int i = 0; i < earlier; ++i) Unite(plate, {Tab(i, n)});
    QZ_tag_t tab = Tab(earlier, n);
    state.ResumeTiming();
    if (!Unite(plate, {tab})) state.SkipWithError("unite failed");
    state.PauseTiming();
    QZ_ENTITY_delete(1, &plate);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_UniteAfterEarlierTabs)->Arg(0)->Arg(25)->Arg(50)->Arg(99)->Unit(benchmark::kMillisecond)->Iterations(3);

// The holes' grid: n x n cylinders of radius 2 through a plate of 10 n x 10 n x 1.
constexpr int kGrid = 20;

QZ_tag_t HolePlate() {
  QZ_tag_t plate = 0;
  QZ_BODY_create_solid_block(10.0 * kGrid, 10.0 * kGrid, 1, nullptr, &plate);
  return plate;
}

QZ_tag_t Pin(double x, double y) {
  QZ_tag_t pin = 0;
  QZ_AXIS2_sf_t at{{{x, y, -1}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_BODY_create_solid_cyl(2, 3, &at, &pin);
  return pin;
}

std::vector<QZ_tag_t> GridPins() {
  std::vector<QZ_tag_t> pins;
  for (int i = 0; i < kGrid; ++i)
    for (int j = 0; j < kGrid; ++j) pins.push_back(Pin(10.0 * i - 5.0 * kGrid + 5, 10.0 * j - 5.0 * kGrid + 5));
  return pins;
}

// The kernel's boolean (0) or the plain one (1).
bool Cut(QZ_tag_t plate, std::vector<QZ_tag_t> tools, int plain) {
  if (plain)
    return QZ_TEST_boolean(plate, static_cast<int>(tools.size()), tools.data(), QZ_TEST_subtract_c,
                           QZ_LOGICAL_false) == 0;
  return KernelBoolean(plate, tools, QZ_boolean_subtract_c, false);
}

// 400 cylinders cut from the plate in one boolean (406 faces after).
void BM_CutManyCylinders(benchmark::State &state) {
  const int plain = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    QZ_tag_t plate = HolePlate();
    std::vector<QZ_tag_t> pins = GridPins();
    state.ResumeTiming();
    if (!Cut(plate, pins, plain)) state.SkipWithError("cut failed");
    state.PauseTiming();
    QZ_ENTITY_delete(1, &plate);
    state.ResumeTiming();
  }
  state.SetLabel(plain ? "plain OpenCASCADE" : "kernel");
}
BENCHMARK(BM_CutManyCylinders)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// One more cylinder cut at the edge of the plate that holds the 400 holes.
void BM_CutOneFromHoledPlate(benchmark::State &state) {
  const int plain = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    QZ_tag_t plate = HolePlate();
    Cut(plate, GridPins(), 1);
    QZ_tag_t pin = Pin(5.0 * kGrid, 0);
    state.ResumeTiming();
    if (!Cut(plate, {pin}, plain)) state.SkipWithError("cut failed");
    state.PauseTiming();
    QZ_ENTITY_delete(1, &plate);
    state.ResumeTiming();
  }
  state.SetLabel(plain ? "plain OpenCASCADE" : "kernel");
}
BENCHMARK(BM_CutOneFromHoledPlate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
