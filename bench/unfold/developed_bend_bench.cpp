// Cost of unbending a bend on a general surface: the L-bracket (flanges 10 long, 10 wide, 1 thick,
// inner radius 1) whose bend faces are swept from exact rational quarter circles, so that the bend
// is developed through its frame sequence. Compute version 3 builds the sequence from tangent
// rulings, version 4 along iso-parameter lines of the bend's neutral surface, whose samples must
// be given surface parameters (ranging a point onto such a surface costs tens of milliseconds).
// Each iteration starts from a mark made outside the timing; the flat is checked once.
#include <benchmark/benchmark.h>
#include <qz/qz.h>

#include <cmath>
#include <string>
#include <vector>

#include "session_sweep.h"
#include "sm_parts.h"

namespace {

constexpr double kPi = 3.141592653589793;
// The flat bracket: 20 + the neutral arc 1.5 pi / 2 long, 10 wide, 1 thick.
constexpr double kFlatVolume = 10 * (20 + 0.75 * kPi);
// The developments of both versions come within 1e-4 of it (hinged facets and chords).
constexpr double kVolumeTolerance = 1e-4;

QZ_tag_t Line(const double from[3], const double to[3], QZ_INTERVAL_t *bounds) {
  const double d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  QZ_LINE_sf_t sf{};
  for (int k = 0; k < 3; ++k) {
    sf.basis_set.location.coord[k] = from[k];
    sf.basis_set.axis.coord[k] = d[k] / length;
  }
  QZ_tag_t line = 0;
  *bounds = QZ_INTERVAL_t{{0, length}};
  return QZ_LINE_create(&sf, &line) ? 0 : line;
}

QZ_tag_t QuarterCircle(const double a[3], const double c[3], const double b[3], QZ_INTERVAL_t *bounds) {
  *bounds = QZ_INTERVAL_t{{0, 1}};
  return smparts::RationalQuarterCircle(a, c, b);
}

// The bracket's profile in y = 0 swept 10 along y, with its layers and bend marked; 0 when a step
// fails.
smparts::Bracket MakeSweptBracket() {
  smparts::Bracket b;
  const double p[8][3] = {{-10, 0, 0}, {0, 0, 0}, {2, 0, 2}, {2, 0, 12}, {1, 0, 12}, {1, 0, 2}, {0, 0, 1}, {-10, 0, 1}};
  const double outerCorner[3] = {2, 0, 0}, innerCorner[3] = {1, 0, 1};
  std::vector<QZ_tag_t> curves(8);
  std::vector<QZ_INTERVAL_t> bounds(8);
  for (int i = 0; i < 8; ++i) {
    const double *from = p[i], *to = p[(i + 1) % 8];
    curves[i] = i == 1   ? QuarterCircle(from, outerCorner, to, &bounds[i])
                : i == 5 ? QuarterCircle(from, innerCorner, to, &bounds[i])
                         : Line(from, to, &bounds[i]);
    if (!curves[i]) return b;
  }
  QZ_tag_t body = 0;
  if (QZ_CURVE_make_wire_body(8, curves.data(), bounds.data(), &body)) return b;
  int n = 0;
  QZ_tag_t *edges = nullptr, face = 0;
  QZ_BODY_ask_edges(body, &n, &edges);
  const bool filled = n > 0 && QZ_EDGE_make_faces_from_wire(1, edges, nullptr, nullptr, &face) == 0;
  QZ_MEMORY_free(edges);
  const QZ_VECTOR_t path{{0, 10, 0}};
  if (!filled || QZ_BODY_sweep(body, &path, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr) ||
      QZ_FACE_attach_surf_fitting(face, QZ_LOGICAL_false, nullptr))
    return b;
  const auto bendFace = [&](double radius) {
    return smparts::FirstFace(body, QZ_CLASS_swept, [&](QZ_tag_t f, QZ_tag_t) {
      QZ_BOX_t box{};
      return QZ_TOPOL_find_box(f, &box) == 0 && std::fabs(box.coord[3] - radius) < 1e-6;
    });
  };
  const QZ_tag_t outer1 = smparts::PlaneFace(body, 2, 0), inner1 = smparts::PlaneFace(body, 2, 1);
  const QZ_tag_t outer2 = smparts::PlaneFace(body, 0, 2), inner2 = smparts::PlaneFace(body, 0, 1);
  const smparts::BendFaces bend{bendFace(2), bendFace(1), outer1, inner1, outer2, inner2};
  if (smparts::PairLayers(outer1, inner1) || smparts::PairLayers(outer2, inner2) || smparts::MarkBend(bend, 1, 1, 0.5))
    return b;
  b.body = body;
  b.outerFlat1 = outer1;
  b.outerFlat2 = outer2;
  b.outerBend = bend.outer;
  return b;
}

// Argument: the compute version.
void BM_UnbendDevelopedBend(benchmark::State &state) {
  const int version = static_cast<int>(state.range(0));
  benchfix::SessionSweep sweep;
  const smparts::Bracket bracket = MakeSweptBracket();
  if (!bracket.body) {
    state.SkipWithError("the bracket could not be built");
    return;
  }
  const QZ_tag_t mark = sweep.MarkNow();
  if (!mark) {
    state.SkipWithError("no mark");
    return;
  }
  bool checked = false;
  const int32_t bends[1] = {bracket.outerBend};
  for (auto _ : state) {
    const int32_t status = ZB_api_unbend(bracket.body, bracket.outerFlat1, 1.0, bends, 1, version, 1, 0, 0);
    state.PauseTiming();
    if (status != 0) {
      state.SkipWithError(("ZB_api_unbend answered " + std::to_string(status)).c_str());
      break;
    }
    if (!checked) {
      double volume = 0;
      QZ_TOPOL_eval_mass_props(1, &bracket.body, 1.0, nullptr, &volume, nullptr, nullptr, nullptr, nullptr);
      if (std::fabs(volume - kFlatVolume) > kVolumeTolerance) {
        state.SkipWithError(("flat volume " + std::to_string(volume)).c_str());
        break;
      }
      checked = true;
    }
    QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_UnbendDevelopedBend)->Arg(3)->Arg(4)->ArgNames({"version"})->Unit(benchmark::kMillisecond);

}  // namespace
