// Cost of hollowing a formed tool of many faces.
// BM_HollowManyFacedTool/n: a regular n-gon prism (apothem 50, 10 high; n + 2 faces) hollowed by
// the formed tool's thin wall (t 1 inward, its top left open, as a dimple's tool is), a fresh
// prism each iteration, built outside the timing. Every result is checked against
// A(50) 10 - A(49) 9, A(a) = n a^2 tan(pi / n) the n-gon of apothem a. n = 1098 is the tool of
// 1100 faces, past the 1024 the kernel's face lists once held; the time goes to the kernel's
// hollow, so seconds_per_face shows how it grows with the faces.
#include <benchmark/benchmark.h>
#include <qz/qz.h>

#include <cmath>
#include <string>
#include <vector>

#include "formed/formed_tool_thin_wall.h"
#include "taglist/tag_list.h"

namespace {

constexpr double kPi = 3.141592653589793;

double Ngon(int n, double apothem) { return n * apothem * apothem * std::tan(kPi / n); }

std::vector<QZ_tag_t> Faces(QZ_tag_t body) {
  int n = 0;
  QZ_tag_t *faces = nullptr;
  if (QZ_BODY_ask_faces(body, &n, &faces)) return {};
  std::vector<QZ_tag_t> out(faces, faces + n);
  QZ_MEMORY_free(faces);
  return out;
}

double Volume(QZ_tag_t body) {
  double v = -1;
  if (QZ_TOPOL_eval_mass_props(1, &body, 1.0, nullptr, &v, nullptr, nullptr, nullptr, nullptr)) return -1;
  return v;
}

// The prism on z = 0..10 and its top face; 0 when the kernel refuses a step.
QZ_tag_t Prism(int n, QZ_tag_t *top) {
  const double radius = 50 / std::cos(kPi / n);
  std::vector<QZ_tag_t> edges;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n, b = 2 * kPi * (i + 1) / n;
    const QZ_VECTOR_t p{{radius * std::cos(a), radius * std::sin(a), 0}}, q{{radius * std::cos(b), radius * std::sin(b), 0}};
    const QZ_VECTOR_t d{{q.coord[0] - p.coord[0], q.coord[1] - p.coord[1], 0}};
    const double length = std::hypot(d.coord[0], d.coord[1]);
    const QZ_LINE_sf_t sf{{p, {{d.coord[0] / length, d.coord[1] / length, 0}}}};
    QZ_tag_t line = 0, edge = 0;
    const QZ_INTERVAL_t span{{0, length}};
    if (QZ_LINE_create(&sf, &line) || QZ_CURVE_make_wire_body(1, &line, &span, &edge)) return 0;
    int count = 0;
    QZ_tag_t *own = nullptr;
    if (QZ_BODY_ask_edges(edge, &count, &own) || count != 1) return 0;
    edges.push_back(own[0]);
    QZ_MEMORY_free(own);
  }
  const QZ_EDGE_make_wire_body_o_t options{1, QZ_LOGICAL_false, 1e-6};
  QZ_tag_t sheet = 0, face = 0, *made = nullptr;
  int count = 0;
  if (QZ_EDGE_make_wire_body(n, edges.data(), &options, &sheet, &count, &made)) return 0;
  const std::vector<QZ_tag_t> wire(made, made + count);
  QZ_MEMORY_free(made);
  if (QZ_EDGE_make_faces_from_wire(1, wire.data(), nullptr, nullptr, &face) ||
      QZ_FACE_attach_surf_fitting(face, QZ_LOGICAL_false, nullptr))
    return 0;
  const QZ_VECTOR_t up{{0, 0, 10}};
  if (QZ_BODY_sweep(sheet, &up, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr)) return 0;
  *top = 0;
  for (QZ_tag_t f : Faces(sheet)) {
    QZ_BOX_t box{};
    if (QZ_TOPOL_find_box(f, &box) == 0 && box.coord[2] > 10 - 1e-9) *top = f;
  }
  return *top ? sheet : 0;
}

void BM_HollowManyFacedTool(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  const double expected = Ngon(n, 50) * 10 - Ngon(n, 49) * 9;
  for (auto _ : state) {
    state.PauseTiming();
    QZ_tag_t top = 0;
    const QZ_tag_t prism = Prism(n, &top);
    if (!prism) {
      state.SkipWithError("the prism could not be built");
      break;
    }
    TAG_LIST open, none;
    open.add(top);
    int kernelStatus = 0, pairs = 0, *sources = nullptr, *products = nullptr;
    state.ResumeTiming();
    const int status = KrMApiThinWall({.body = prism,
                                       .offsetMode = kKrMThinWallNegated,
                                       .defaultOffset = 1.0,
                                       .groupFaces = &none,
                                       .openCount = 1,
                                       .openFaces = &open,
                                       .kernelStatus = &kernelStatus,
                                       .pairCount = &pairs,
                                       .sourceFaces = &sources,
                                       .offsetFaces = &products,
                                       .computeVersion = 3,
                                       .featureType = 51});
    state.PauseTiming();
    QZ_MEMORY_free(sources);
    QZ_MEMORY_free(products);
    const double volume = Volume(prism);
    QZ_ENTITY_delete(1, &prism);
    if (status != 0 || pairs != n + 1 || std::fabs(volume - expected) > 1e-6 * expected) {
      state.SkipWithError(("the hollow answered " + std::to_string(status) + ", " + std::to_string(pairs) +
                           " pairs, volume " + std::to_string(volume) + " for " + std::to_string(expected))
                              .c_str());
      break;
    }
    state.ResumeTiming();
  }
  state.counters["faces"] = n + 2;
  state.counters["seconds_per_face"] =
      benchmark::Counter(n + 2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HollowManyFacedTool)->Arg(98)->Arg(398)->Arg(1098)->ArgName("n")->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
