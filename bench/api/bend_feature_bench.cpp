// Cost of one call, as a host makes it, of the features that fold a flat tab 200 x 150 x 2 (R 2,
// K 1/2): the hem (open, 20 long) on the front top edge, and the inserted bend (90 degrees, up) and
// the jog (20 high, two quarter turns) along the line across the top face at x = 100. The tab and
// the line are made and swept away outside the timing.
#include <benchmark/benchmark.h>
#include <qz/qz.h>

#include <cmath>
#include <string>

#include "session_sweep.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The tab x x0..x0 + 200, y y0..y0 + 150, z 0..2.
QZ_tag_t Tab(double x0, double y0) {
  const QZ_AXIS2_sf_t basis{{{x0 + 100, y0 + 75, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t sheet = 0;
  if (QZ_BODY_create_sheet_rectangle(200, 150, &basis, &sheet)) return 0;
  return ZB_api_create_tab(sheet, 0, 0, 1, 2, 1) == 0 ? sheet : 0;
}

// The wire of one line from a to b.
QZ_tag_t Line(const double a[3], const double b[3]) {
  const double length = std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
  QZ_LINE_sf_t sf{};
  for (int k = 0; k < 3; ++k) {
    sf.basis_set.location.coord[k] = a[k];
    sf.basis_set.axis.coord[k] = (b[k] - a[k]) / length;
  }
  QZ_tag_t line = 0, wire = 0;
  const QZ_INTERVAL_t bounds{{0, length}};
  if (QZ_LINE_create(&sf, &line) || QZ_CURVE_make_wire_body(1, &line, &bounds, &wire)) return 0;
  return wire;
}

// Times call(tab, line) on a fresh tab at (x0, y0) and the line across it at x = 100.
template <typename Call>
void TimeOnTab(benchmark::State &state, double x0, double y0, Call call) {
  for (auto _ : state) {
    state.PauseTiming();
    benchfix::SessionSweep sweep;
    const QZ_tag_t tab = Tab(x0, y0);
    const double a[3] = {100, 0, 2}, b[3] = {100, 150, 2};
    const QZ_tag_t line = Line(a, b);
    if (!tab || !line) {
      state.SkipWithError("the tab could not be made");
      break;
    }
    state.ResumeTiming();
    const int32_t status = call(tab, line);
    state.PauseTiming();
    sweep.Sweep();
    if (status != 0) {
      state.SkipWithError(("the call answered " + std::to_string(status)).c_str());
      break;
    }
    state.ResumeTiming();
  }
}

void BM_Hem(benchmark::State &state) {
  TimeOnTab(state, -100, -75, [](QZ_tag_t tab, QZ_tag_t) {
    const double from[3] = {-100, -75, 2}, to[3] = {100, -75, 2};
    const int32_t edge = static_cast<int32_t>(smparts::EdgeBetween(tab, from, to).edge);
    return ZB_api_CreateHemFlange(static_cast<int32_t>(tab), &edge, 1, 208, 2, 20, 0, 0, 0, 0, 44, 0, 0, 44, 0, 0, 0.5,
                                  8, nullptr, 0, nullptr);
  });
}
BENCHMARK(BM_Hem)->Unit(benchmark::kMillisecond);

void BM_InsertedBend(benchmark::State &state) {
  TimeOnTab(state, 0, 0, [](QZ_tag_t tab, QZ_tag_t line) {
    return ZB_api_insert_bend(static_cast<int32_t>(tab), static_cast<int32_t>(line), 2, 2, kPi / 2, 0, 0, 1, 7, 2, 3,
                              51, 2, 1, 0, 0, 0, 0, 0.5, 0, 0, nullptr);
  });
}
BENCHMARK(BM_InsertedBend)->Unit(benchmark::kMillisecond);

void BM_Jog(benchmark::State &state) {
  TimeOnTab(state, 0, 0, [](QZ_tag_t tab, QZ_tag_t line) {
    return ZB_api_jog(static_cast<int32_t>(tab), static_cast<int32_t>(line), 0, 0, 1, 2, 2, kPi / 2, 20, 0, 7, 2, 4, 51,
                      2, 1, 0, 0, 0, 1, 0.5, 0, 0, nullptr);
  });
}
BENCHMARK(BM_Jog)->Unit(benchmark::kMillisecond);

}  // namespace
