// Cost of the flat pattern as curves.
// BM_FlatPatternCurves/n/makeFlat: the tray (200 by 150 tab, a 40 mm flange up each edge) with an
// n by n grid of 5 mm holes at pitch 150 / (n + 1), its curves asked through the export by the top
// face's edge along y = -75. makeFlat 0: the tray is unbent about its bottom face outside the
// timing; makeFlat 1: the export flattens the folded tray itself, as the demo asks it, so the
// unbend is timed too. Each iteration starts from a mark made outside the timing, and the run
// deletes what it made when it ends; the body's volume is checked once. Counters: faces
// of the body given to the export, curves returned, and seconds_per_face, so that growth with n
// reads as growth in faces.
// BM_FlatCurveDuplicates: the step that turns classified pieces into records, on the pieces such a
// tray renders to (every outline line and hole arc seen twice, on top visible and below hidden);
// counter seconds_per_piece.
#include <benchmark/benchmark.h>
#include <qz/qz.h>

#include <cmath>
#include <string>
#include <vector>

#include "flatpattern/flat_pattern_curves.h"
#include "flatpattern/rendered_line_classes.h"
#include "rendered_pieces.h"
#include "session_sweep.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace {

int FaceCount(QZ_tag_t body) {
  int n = 0;
  QZ_tag_t *faces = nullptr;
  QZ_BODY_ask_faces(body, &n, &faces);
  QZ_MEMORY_free(faces);
  return n;
}

void BM_FlatPatternCurves(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const int makeFlat = static_cast<int>(state.range(1));
  // The folded tray is the one the exports build, as the demo's; the unbent one is the fixture's.
  benchfix::SessionSweep sweep;
  QZ_tag_t body = 0;
  if (makeFlat) {
    const smparts::FlangedTray folded = smparts::MakeFlangedTray();
    if (folded.body && (n == 0 || smparts::CutHoleGrid(folded.body, n, 150.0 / (n + 1), 2.5, 2.0) == 0))
      body = folded.body;
  } else {
    body = smparts::MakeUnbentTray(n).body;
  }
  if (!body) {
    state.SkipWithError("the tray could not be built");
    return;
  }
  const double from[3] = {-100, -75, 2}, to[3] = {100, -75, 2};
  const smparts::EdgeAndVertex ref = smparts::EdgeBetween(body, from, to);
  if (!ref.edge) {
    state.SkipWithError("no reference edge on the flat tray");
    return;
  }
  const int faces = FaceCount(body);
  double volume = 0;
  if (QZ_TOPOL_eval_mass_props(1, &body, 1.0, nullptr, &volume, nullptr, nullptr, nullptr, nullptr) ||
      std::fabs(volume - smparts::TrayVolume(n)) > 1e-6) {
    state.SkipWithError(("tray volume " + std::to_string(volume)).c_str());
    return;
  }
  const QZ_tag_t mark = sweep.MarkNow();
  if (!mark) {
    state.SkipWithError("no mark");
    return;
  }
  int32_t curves = 0;
  for (auto _ : state) {
    int32_t detail = 0, count = 0, transform = 0;
    int32_t *tags = nullptr, *kinds = nullptr, *codes = nullptr;
    double *intervals = nullptr;
    const int32_t status = ZB_api_get_flat_pattern_curves(body, ref.edge, ref.vertex, makeFlat, &detail, &tags,
                                                          &intervals, &kinds, &codes, &count, &transform);
    state.PauseTiming();
    ZB_api_free_flat_pattern_curves_memory(reinterpret_cast<void **>(&tags), reinterpret_cast<void **>(&intervals),
                                           reinterpret_cast<void **>(&kinds), reinterpret_cast<void **>(&codes));
    if (status != 0) {
      state.SkipWithError(("ZB_api_get_flat_pattern_curves answered " + std::to_string(status) + ", detail " + std::to_string(detail)).c_str());
      break;
    }
    curves = count;
    QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    state.ResumeTiming();
  }
  state.counters["faces"] = faces;
  state.counters["curves"] = curves;
  state.counters["seconds_per_face"] =
      benchmark::Counter(faces, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FlatPatternCurves)
    ->ArgsProduct({{0, 5, 10, 20}, {0, 1}})
    ->ArgNames({"n", "makeFlat"})
    ->Unit(benchmark::kMillisecond);

// The rendered pieces of the flat tray with n by n holes: its twelve outline lines and each hole
// as two half circles, every one on top (visible) and below (hidden).
struct TrayPieces : rpfix::PieceList {
  explicit TrayPieces(int n) {
    const double F = 40.712389;
    const double corners[12][2] = {{0, -F},  {200, -F},      {200, 0},       {200 + F, 0}, {200 + F, 150},
                                   {200, 150}, {200, 150 + F}, {0, 150 + F}, {0, 150},     {-F, 150},
                                   {-F, 0},  {0, 0}};
    for (uint16_t flags : {TWVHL_SEG_VISIBLE, TWVHL_SEG_HIDDEN}) {
      for (int i = 0; i < 12; ++i) {
        const double *a = corners[i], *b = corners[(i + 1) % 12];
        const double l = std::hypot(b[0] - a[0], b[1] - a[1]);
        Add('s', TWG2DLine{{a[0], a[1]}, {(b[0] - a[0]) / l, (b[1] - a[1]) / l}, 0, l}, TWSM_CLASS_OUTER_LOOP, flags);
      }
      const double pitch = 150.0 / (n + 1);
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
          for (double start : {0.0, M_PI})
            Add('t', TWG2DArc{{25 + i * pitch, j * pitch}, {1, 0}, 2.5, 1, start, start + M_PI},
                TWSM_CLASS_INNER_LOOP, flags);
    }
  }
};

void BM_FlatCurveDuplicates(benchmark::State &state) {
  const TrayPieces tray(static_cast<int>(state.range(0)));
  const size_t expected = tray.pieces.pieces.size() / 2;
  for (auto _ : state) {
    TWSMFlatPatternCurveVector curves;
    const bool ok = TWSMAppendClassifiedPieces(tray.pieces, &curves);
    state.PauseTiming();
    const size_t kept = curves.size();
    TWSMReleaseFlatPatternCurves(&curves);
    if (!ok || kept != expected) {
      state.SkipWithError(("kept " + std::to_string(kept) + " of " + std::to_string(expected)).c_str());
      break;
    }
    state.ResumeTiming();
  }
  state.counters["pieces"] = static_cast<double>(tray.pieces.pieces.size());
  state.counters["seconds_per_piece"] = benchmark::Counter(static_cast<double>(tray.pieces.pieces.size()),
                                                           benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_FlatCurveDuplicates)->Arg(0)->Arg(5)->Arg(10)->Arg(20)->Arg(80)->Unit(benchmark::kMicrosecond);

}  // namespace
