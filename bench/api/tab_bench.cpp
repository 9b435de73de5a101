// Cost of the tab: one tab that starts a part, and a part grown from 100 tabs each united with
// it through the feature sequence (mark, tab, completion of names). The seconds_per_tab counter
// is the time of one tab; flat values between the two show that a tab costs the same on a
// grown part.
#include <benchmark/benchmark.h>
#include <qz/qz.h>

#include "api/feature_export.h"
#include "flange/tab.h"
#include "tinsmith/zb_api.h"

namespace {

// A 10 by 10 profile in the XY plane centred on (cx, cy).
QZ_tag_t Profile(double cx, double cy) {
  const QZ_AXIS2_sf_t basis{{{cx, cy, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t sheet = 0;
  QZ_BODY_create_sheet_rectangle(10, 10, &basis, &sheet);
  return sheet;
}

void PerTab(benchmark::State &state, int tabsPerIteration) {
  state.counters["seconds_per_tab"] = benchmark::Counter(
      static_cast<double>(tabsPerIteration),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TabStartsAPart(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    const QZ_tag_t profile = Profile(0, 0);
    state.ResumeTiming();
    if (ZB_api_create_tab(profile, 0, 0, 1, 1.0, 1) != 0) state.SkipWithError("tab failed");
    state.PauseTiming();
    QZ_ENTITY_delete(1, &profile);
    state.ResumeTiming();
  }
  PerTab(state, 1);
}
BENCHMARK(BM_TabStartsAPart)->Unit(benchmark::kMicrosecond);

// 100 tabs in a staggered strip, each joined to the part grown so far.
void BM_HundredTabsUnited(benchmark::State &state) {
  constexpr int kTabs = 100;
  for (auto _ : state) {
    int part = Profile(5, 0);
    if (ZB_api_create_tab(part, 0, 0, 1, 1.0, 1) != 0) state.SkipWithError("first tab failed");
    for (int i = 1; i < kTabs; ++i) {
      state.PauseTiming();
      const QZ_tag_t profile = Profile(10.0 * i + 5, (i % 2) * 5.0);
      state.ResumeTiming();
      const TWVector3 up{0, 0, 1};
      const int32_t status = TWRunFeatureExport(&part, true, [&]() -> int32_t {
        int end = 0, start = 0, unused = 0;
        return TWExportFailIfNegative(
            api_create_tab(profile, &up, 1.0, 0, 0, &part, &end, &start, &unused, 0, 0, 3, nullptr));
      });
      if (status != 0) {
        state.SkipWithError("united tab failed");
        break;
      }
    }
    state.PauseTiming();
    QZ_ENTITY_delete(1, &part);
    state.ResumeTiming();
  }
  PerTab(state, kTabs);
}
BENCHMARK(BM_HundredTabsUnited)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
