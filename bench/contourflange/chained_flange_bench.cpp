// Cost of the chained contour flange export per flange: a profile standing 38 high run round
// every top edge of a regular n-gon tab (circumradius 100, thickness 2), mitred at every corner,
// for n = 4, 16 and 64. The items processed are the flanges, so the report's time per item is
// the cost of one flange of the chain. Also one call as a host makes it on a tab 200 x 150 x 2:
// the profile on the front top edge run round the front and right (one mitred joint) or the front,
// right and back top edges (two).
#include <benchmark/benchmark.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <vector>

#include "session_sweep.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"
#include "tinsmith/zb_platform.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kRadius = 100, kThickness = 2, kHeight = 38;

struct Chain {
  QZ_tag_t tab = 0, profile = 0, connect = 0;
  std::vector<int32_t> rest;
};

// The top edge from corner i to corner i + 1.
QZ_tag_t TopEdge(QZ_tag_t tab, const double a[2], const double b[2]) {
  int n = 0;
  QZ_tag_t *edges = nullptr;
  QZ_tag_t found = 0;
  if (QZ_BODY_ask_edges(tab, &n, &edges) != QZ_ERROR_no_errors) return 0;
  for (int i = 0; i < n && !found; ++i) {
    QZ_tag_t v[2] = {0, 0};
    QZ_VECTOR_t p[2]{};
    QZ_tag_t points[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(edges[i], v) || !v[0] || !v[1] || QZ_VERTEX_ask_point(v[0], &points[0]) ||
        QZ_VERTEX_ask_point(v[1], &points[1]))
      continue;
    QZ_POINT_sf_t s0{}, s1{};
    if (QZ_POINT_ask(points[0], &s0) || QZ_POINT_ask(points[1], &s1)) continue;
    p[0] = s0.position, p[1] = s1.position;
    const auto at = [](const QZ_VECTOR_t &q, const double c[2]) {
      return std::fabs(q.coord[0] - c[0]) < 1e-7 && std::fabs(q.coord[1] - c[1]) < 1e-7 &&
             std::fabs(q.coord[2] - kThickness) < 1e-7;
    };
    if ((at(p[0], a) && at(p[1], b)) || (at(p[0], b) && at(p[1], a))) found = edges[i];
  }
  QZ_MEMORY_free(edges);
  return found;
}

// A line kHeight up from (x, y) on the top face, its edge carrying the host's segment id 1.
QZ_tag_t StandingProfile(double x, double y) {
  QZ_LINE_sf_t line{};
  line.basis_set.location = QZ_VECTOR_t{{x, y, kThickness}};
  line.basis_set.axis = QZ_VECTOR_t{{0, 0, 1}};
  QZ_tag_t curve = 0, profile = 0;
  const QZ_INTERVAL_t bounds{{0, kHeight}};
  if (QZ_LINE_create(&line, &curve) || QZ_CURVE_make_wire_body(1, &curve, &bounds, &profile)) return 0;
  int n = 0;
  QZ_tag_t *profileEdges = nullptr;
  QZ_BODY_ask_edges(profile, &n, &profileEdges);
  for (int i = 0; i < n; ++i) ZB_SetSegmentId(profileEdges[i], i + 1, 0);
  QZ_MEMORY_free(profileEdges);
  return profile;
}

Chain MakeChain(int sides) {
  Chain c;
  std::vector<QZ_VECTOR_t> corners;
  std::vector<std::array<double, 2>> xy;
  for (int i = 0; i < sides; ++i) {
    const double a = 2 * kPi * (i + 0.5) / sides;  // the first edge square to x
    xy.push_back({kRadius * std::cos(a), kRadius * std::sin(a)});
    corners.push_back(QZ_VECTOR_t{{xy.back()[0], xy.back()[1], 0}});
  }
  QZ_BODY_sheet_planar_o_t options{};
  options.o_t_version = 1;
  options.plane.axis.coord[2] = 1;
  if (QZ_BODY_create_sheet_planar(sides, corners.data(), &options, &c.tab) || ZB_api_create_tab(c.tab, 0, 0, 1, kThickness, 1))
    return {};
  std::vector<int32_t> edges, tokens;
  for (int i = 0; i < sides; ++i) {
    const QZ_tag_t e = TopEdge(c.tab, xy[i].data(), xy[(i + 1) % sides].data());
    if (!e) return {};
    edges.push_back(e);
    tokens.push_back(700 + i);
  }
  if (ZB_api_TokenizeEntities(edges.data(), sides, tokens.data(), 0) != 0) return {};
  c.connect = edges[0];
  c.rest.assign(edges.begin() + 1, edges.end());
  c.profile = StandingProfile(xy[0][0], xy[0][1]);
  return c.profile ? c : Chain{};
}

// The chain of the first `edges` of the front, right and back top edges of the tab 200 x 150 x 2
// about the origin, named by the host, from the front edge.
Chain MakeTabChain(int edges) {
  Chain c;
  const QZ_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  if (QZ_BODY_create_sheet_rectangle(200, 150, &basis, &c.tab) || ZB_api_create_tab(c.tab, 0, 0, 1, kThickness, 1))
    return {};
  const double sides[3][2][3] = {{{-100, -75, 2}, {100, -75, 2}}, {{100, -75, 2}, {100, 75, 2}},
                                 {{-100, 75, 2}, {100, 75, 2}}};
  std::vector<int32_t> named, tokens;
  for (int i = 0; i < edges; ++i) {
    const QZ_tag_t e = smparts::EdgeBetween(c.tab, sides[i][0], sides[i][1]).edge;
    if (!e) return {};
    named.push_back(e);
    tokens.push_back(600 + i);
  }
  if (ZB_api_TokenizeEntities(named.data(), edges, tokens.data(), 0) != 0) return {};
  c.connect = named[0];
  c.rest.assign(named.begin() + 1, named.end());
  c.profile = StandingProfile(-100, -75);
  return c.profile ? c : Chain{};
}

// Times the export on a fresh chain per iteration, its first flange `side` long.
template <class Make>
void TimeChains(benchmark::State &state, Make &&make, double side) {
  for (auto _ : state) {
    state.PauseTiming();
    benchfix::SessionSweep sweep;
    const Chain c = make();
    state.ResumeTiming();
    const int32_t status = c.tab ? ZB_api_chained_contour_flange(
                                       c.tab, c.profile, c.connect, c.rest.data(), static_cast<uint32_t>(c.rest.size()),
                                       kThickness, 2, 0, 2, 1, 0, 0, side, 13, 0, 0.5, 51, 2, 2, 56, 44, 76, 76, 0, 0, 0,
                                       0, 0, 0, 0, 175, 0, 8, 0, 2, 0, nullptr, 0, nullptr)
                                 : -1;
    state.PauseTiming();
    sweep.Sweep();
    // A skipped run must not resume its timer: the report then says why it stopped.
    if (status != 0) {
      state.SkipWithError("the chain was not built");
      break;
    }
    state.ResumeTiming();
  }
}

void ChainRoundAPolygon(benchmark::State &state) {
  const int sides = static_cast<int>(state.range(0));
  // The first flange runs the length of its own edge (a longer run would carry it on over the
  // next, nearly straight, edges of a fine polygon).
  TimeChains(state, [&] { return MakeChain(sides); }, 2 * kRadius * std::sin(kPi / sides));
  state.SetItemsProcessed(state.iterations() * sides);
}

void ChainRoundATab(benchmark::State &state) {
  const int edges = static_cast<int>(state.range(0));
  TimeChains(state, [&] { return MakeTabChain(edges); }, 200);
}

BENCHMARK(ChainRoundAPolygon)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(ChainRoundATab)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
