// Cost of recognising a thin part as sheet metal.
// BM_RecogniseTray/n: the tray of smparts::MakeTray(n) (200 by 150 tab, a 40 mm flange on each
// edge through a bend, an n by n grid of 5 mm holes) converted recognise-only through the driver:
// it strips the tray's attributes, recognises the layers, thickness faces and bends from the
// bottom face, finds the common bend regions, checks the layers and owns the faces. Each
// iteration starts from a mark made outside the timing. The recognised thickness is checked once.
// Counter seconds_per_face, so that growth with n reads as growth in faces: recognition should be
// linear in them.
#include <benchmark/benchmark.h>
#include <qz/qz.h>

#include <cmath>
#include <string>

#include "formed/sheet_conversion.h"
#include "session_sweep.h"
#include "sm_parts.h"
#include "taglist/tag_list.h"

namespace {

int FaceCount(QZ_tag_t body) {
  int n = 0;
  QZ_tag_t *faces = nullptr;
  QZ_BODY_ask_faces(body, &n, &faces);
  QZ_MEMORY_free(faces);
  return n;
}

void BM_RecogniseTray(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  benchfix::SessionSweep sweep;
  const smparts::Tray tray = smparts::MakeTray(n);
  if (!tray.body) {
    state.SkipWithError("the tray could not be built");
    return;
  }
  const int faces = FaceCount(tray.body);
  const QZ_tag_t mark = sweep.MarkNow();
  if (!mark) {
    state.SkipWithError("no mark");
    return;
  }
  bool checked = false;
  for (auto _ : state) {
    int body = tray.body, warning = 0;
    double thickness = 0;
    TAG_LIST none;
    const int status = KrMConvertPartToSheetMetal(0, 0, 0, 9, &warning, 4, &body, tray.bottom, &none, 44, 1, 1, 2,
                                                  0.5, &thickness, 1);
    state.PauseTiming();
    if (status < 0 || (!checked && std::fabs(thickness - 2.0) > 1e-9)) {
      state.SkipWithError(("the conversion answered " + std::to_string(status) + ", thickness " +
                           std::to_string(thickness))
                              .c_str());
      break;
    }
    checked = true;
    QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    state.ResumeTiming();
  }
  state.counters["faces"] = faces;
  state.counters["seconds_per_face"] =
      benchmark::Counter(faces, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecogniseTray)->Arg(0)->Arg(10)->Arg(20)->ArgName("n")->Unit(benchmark::kMillisecond);

}  // namespace
