// A rib to next filling the corner of an L (base 60 x 20 x 5, wall 5 thick to z 40) under a line
// from (5, 10, 25) to (35, 10, 5), 2 thick: the two ways the completion by sheets finds the
// cells, as regions of one general body (0) or as solids cut from the slab between the caps (1).
#include <benchmark/benchmark.h>
#include <qz/qz.h>

#include <cmath>
#include <string>

#include "surfacing/rib_completion.h"
#include "surfacing/rib_driver.h"
#include "surfacing/rib_state.h"

namespace {

QZ_tag_t Block(double x, double y, double z, double cx, double cy) {
  QZ_tag_t b = 0;
  const QZ_AXIS2_sf_t at{{{cx, cy, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_BODY_create_solid_block(x, y, z, &at, &b);
  return b;
}

QZ_tag_t TallL() {
  QZ_tag_t base = Block(60, 20, 5, 30, 10), wall = Block(5, 20, 40, 2.5, 10);
  QZ_BODY_boolean_o_t o;
  QZ_BODY_boolean_o_m(&o);
  o.function = QZ_boolean_unite_c;
  QZ_boolean_r_t r{};
  QZ_BODY_boolean_2(base, 1, &wall, &o, nullptr, &r);
  QZ_boolean_r_f(&r);
  return base;
}

QZ_tag_t Profile() {
  const double len = std::sqrt(30.0 * 30 + 20 * 20);
  const QZ_LINE_sf_t sf{{{{5, 10, 25}}, {{30 / len, 0, -20 / len}}}};
  QZ_tag_t line = 0, wire = 0;
  QZ_LINE_create(&sf, &line);
  const QZ_INTERVAL_t span{{0.0, len}};
  QZ_CURVE_make_wire_body(1, &line, &span, &wire);
  return wire;
}

void BM_RibToNextOnTheL(benchmark::State &state) {
  const bool asSolids = state.range(0) != 0;
  const bool saved = KrMRibCellsAsSolids();
  KrMSetRibCellsAsSolids(asSolids);
  for (auto _ : state) {
    state.PauseTiming();
    QZ_tag_t target = TallL(), profile = Profile();
    state.ResumeTiming();
    const int made = KrMCreateRibBody(0, -1, KrMRibKind, 1, target, profile, TWVector3{0, 1, 0}, 0, 0, 2.0, 0, 140,
                                      nullptr, nullptr, nullptr, nullptr);
    state.PauseTiming();
    double volume = 0;
    QZ_TOPOL_eval_mass_props(1, &target, 1.0, nullptr, &volume, nullptr, nullptr, nullptr, nullptr);
    QZ_tag_t bodies[2] = {target, profile};
    QZ_ENTITY_delete(2, bodies);
    // 9500 + 30 x 20 / 2 x 2: anything else is not the rib being timed.
    if (made != 1 || std::fabs(volume - 10100) > 1e-6) {
      state.SkipWithError(("the rib failed: " + std::to_string(made) + ", volume " + std::to_string(volume)).c_str());
      break;
    }
    state.ResumeTiming();
  }
  KrMSetRibCellsAsSolids(saved);
}
BENCHMARK(BM_RibToNextOnTheL)->ArgName("asSolids")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
