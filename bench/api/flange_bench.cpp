// Cost of the flange export: the full-width flange (r 2, t 2, 90 degrees, 26 high above the
// bend) on a fresh tab 200 x 150 x 2, completion of names included, with and without the sync
// data; and the demo's tray, a tab with four flanges outside its outline.
#include <benchmark/benchmark.h>
#include <qz/qz.h>

#include <tinsmith/zb_api.h>
#include <tinsmith/zb_platform.h>

#include "sm_parts.h"

namespace {

constexpr double kPi = 3.141592653589793;

struct Setup {
  QZ_tag_t tab = 0, profile = 0;
  TWSMFlangeParams params{};
};

// The tab x 0..200, y 0..150, z 0..2 and the profile in y = 2 from (0, 2, 0) up to z = 30 and
// across to x = 200.
Setup MakeSetup() {
  Setup s;
  const QZ_AXIS2_sf_t basis{{{100, 75, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_BODY_create_sheet_rectangle(200, 150, &basis, &s.tab);
  ZB_api_create_tab(s.tab, 0, 0, 1, 2.0, 1);
  const QZ_tag_t side = smparts::PlaneFace(s.tab, 1, 0), bottom = smparts::PlaneFace(s.tab, 2, 0);
  const double pts[4][3] = {{0, 2, 0}, {0, 2, 30}, {200, 2, 30}, {200, 2, 0}};
  QZ_tag_t lines[3];
  QZ_INTERVAL_t bounds[3];
  for (int i = 0; i < 3; ++i) {
    QZ_LINE_sf_t line{};
    double len = 0;
    for (int k = 0; k < 3; ++k) len += (pts[i + 1][k] - pts[i][k]) * (pts[i + 1][k] - pts[i][k]);
    len = std::sqrt(len);
    for (int k = 0; k < 3; ++k) {
      line.basis_set.location.coord[k] = pts[i][k];
      line.basis_set.axis.coord[k] = (pts[i + 1][k] - pts[i][k]) / len;
    }
    QZ_LINE_create(&line, &lines[i]);
    bounds[i] = QZ_INTERVAL_t{{0, len}};
  }
  QZ_CURVE_make_wire_body(3, lines, bounds, &s.profile);
  int n = 0, id = 1;
  QZ_tag_t *edges = nullptr;
  QZ_BODY_ask_edges(s.profile, &n, &edges);
  // An unnamed profile makes the flange fail, which the benchmark reports.
  bool named = true;
  for (int i = 0; i < n; ++i) named = ZB_SetSegmentId(edges[i], id++, 0) == 0 && named;
  QZ_MEMORY_free(edges);
  TWSMFlangeParams &p = s.params;
  p.body = s.tab;
  p.profile = named ? s.profile : 0;
  p.sideFace = side;
  p.edge = smparts::CommonEdge(side, bottom);
  p.thickness = 2;
  p.positionCode = 3;
  p.bendRadius = 2;
  p.neutralFactor = 0.5;
  p.bendAngle = kPi / 2;
  p.reliefType = 51;
  p.reliefWidth = 2;
  p.reliefDepth = 1;
  p.extentCode = 13;
  p.offsetCode = 44;
  p.computeVersion = 7;
  return s;
}

void FullWidthFlange(benchmark::State &state, bool sync) {
  for (auto _ : state) {
    state.PauseTiming();
    Setup s = MakeSetup();
    TWSMSyncData *data = nullptr;
    if (sync) {
      s.params.wantSyncData = 1;
      s.params.syncData = &data;
    }
    state.ResumeTiming();
    if (ZB_api_create_flange(s.params) != 0) state.SkipWithError("flange failed");
    state.PauseTiming();
    ZBFreeSyncData(&data);
    QZ_tag_t bodies[2] = {s.tab, s.profile};
    QZ_ENTITY_delete(2, bodies);
    state.ResumeTiming();
  }
}
void BM_FullWidthFlange(benchmark::State &state) { FullWidthFlange(state, false); }
void BM_FullWidthFlangeWithSyncData(benchmark::State &state) { FullWidthFlange(state, true); }
BENCHMARK(BM_FullWidthFlange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullWidthFlangeWithSyncData)->Unit(benchmark::kMillisecond);

// The demo's tray: the tab and its four flanges.
void BM_FlangedTray(benchmark::State &state) {
  for (auto _ : state) {
    smparts::FlangedTray tray = smparts::MakeFlangedTray();
    if (!tray.body) state.SkipWithError("tray failed");
    state.PauseTiming();
    QZ_ENTITY_delete(1, &tray.body);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FlangedTray)->Unit(benchmark::kMillisecond);

}  // namespace
