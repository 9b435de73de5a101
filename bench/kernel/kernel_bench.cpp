// Cost of enquiries, rebinding and marks on a plate with a grid of holes (6 + n^2 faces, about
// 100 to 1000). The per_face counters show the cost divided by the face count: flat values
// across the range mean linear growth.
#include <benchmark/benchmark.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <map>
#include <vector>

namespace {

QZ_tag_t Plate(int n) {
  static std::map<int, QZ_tag_t> made;
  auto it = made.find(n);
  if (it != made.end()) return it->second;
  QZ_tag_t plate = 0;
  QZ_BODY_create_solid_block(10.0 * n, 10.0 * n, 1, nullptr, &plate);
  std::vector<QZ_tag_t> pins;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      QZ_AXIS2_sf_t at{{{10.0 * i - 5.0 * n + 5, 10.0 * j - 5.0 * n + 5, -1}}, {{0, 0, 1}}, {{1, 0, 0}}};
      QZ_tag_t pin = 0;
      QZ_BODY_create_solid_cyl(2, 3, &at, &pin);
      pins.push_back(pin);
    }
  QZ_TEST_boolean(plate, static_cast<int>(pins.size()), pins.data(), QZ_TEST_subtract_c, QZ_LOGICAL_false);
  return made[n] = plate;
}

int Faces(QZ_tag_t body) {
  int n = 0;
  QZ_BODY_ask_faces(body, &n, nullptr);
  return n;
}

void PerFace(benchmark::State &state, int faces) {
  state.counters["faces"] = faces;
  state.counters["per_face"] =
      benchmark::Counter(faces, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Every face asked for its edges, loops, surface and neighbours' faces through its edges.
void BM_FaceEnquiries(benchmark::State &state) {
  QZ_tag_t plate = Plate(static_cast<int>(state.range(0)));
  int n = 0;
  QZ_tag_t *faces = nullptr;
  QZ_BODY_ask_faces(plate, &n, &faces);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      int ne = 0, nl = 0;
      QZ_tag_t *edges = nullptr, *loops = nullptr, surf = 0;
      QZ_FACE_ask_edges(faces[i], &ne, &edges);
      QZ_FACE_ask_loops(faces[i], &nl, &loops);
      QZ_FACE_ask_surf(faces[i], &surf);
      for (int k = 0; k < ne; ++k) {
        int nf = 0;
        QZ_EDGE_ask_faces(edges[k], &nf, nullptr);
        benchmark::DoNotOptimize(nf);
      }
      QZ_MEMORY_free(edges);
      QZ_MEMORY_free(loops);
    }
  }
  QZ_MEMORY_free(faces);
  PerFace(state, n);
}

// A scaling goes through the full history rebinding of every entity.
void BM_RebindThroughScale(benchmark::State &state) {
  QZ_tag_t plate = Plate(static_cast<int>(state.range(0)));
  QZ_VECTOR_t origin{{0, 0, 0}};
  QZ_tag_t up = 0, down = 0;
  QZ_TRANSF_create_equal_scale(&origin, 2.0, &up);
  QZ_TRANSF_create_equal_scale(&origin, 0.5, &down);
  bool flip = false;
  for (auto _ : state) {
    QZ_BODY_transform(plate, (flip = !flip) ? up : down, 1e-8);
  }
  if (flip) QZ_BODY_transform(plate, down, 1e-8);
  QZ_tag_t both[] = {up, down};
  QZ_ENTITY_delete(2, both);
  PerFace(state, Faces(plate));
}

// A mark, a rigid move and the way back.
void BM_MarkMoveGoto(benchmark::State &state) {
  QZ_tag_t plate = Plate(static_cast<int>(state.range(0)));
  QZ_tag_t partition = 0, tr = 0;
  QZ_ENTITY_ask_partition(plate, &partition);
  QZ_VECTOR_t shift{{0, 0, 1}};
  QZ_TRANSF_create_translation(&shift, &tr);
  for (auto _ : state) {
    QZ_tag_t mark = 0;
    QZ_PARTITION_make_pmark(partition, &mark);
    QZ_BODY_transform(plate, tr, 1e-8);
    QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    QZ_PMARK_delete(mark);
  }
  QZ_ENTITY_delete(1, &tr);
  PerFace(state, Faces(plate));
}

// The bodies of the current partition asked in a session whose history holds many dead tags:
// `range` blocks made and deleted first (about 90 tags each), ten blocks alive. Flat times across
// the range mean the enquiry does not walk the dead.
void BM_AskBodiesAfterDeadHistory(benchmark::State &state) {
  static int made_dead = 0;
  static std::vector<QZ_tag_t> alive;
  for (; made_dead < state.range(0); ++made_dead) {
    QZ_tag_t block = 0;
    QZ_BODY_create_solid_block(1, 1, 1, nullptr, &block);
    QZ_ENTITY_delete(1, &block);
  }
  while (alive.size() < 10) {
    QZ_tag_t block = 0;
    QZ_BODY_create_solid_block(1, 1, 1, nullptr, &block);
    alive.push_back(block);
  }
  QZ_tag_t partition = 0;
  QZ_ENTITY_ask_partition(alive[0], &partition);
  for (auto _ : state) {
    int n = 0;
    QZ_tag_t *bodies = nullptr;
    QZ_PARTITION_ask_bodies(partition, &n, &bodies);
    QZ_MEMORY_free(bodies);
    benchmark::DoNotOptimize(n);
  }
  state.counters["dead_blocks"] = static_cast<double>(made_dead);
  QZ_tag_t newest = 0;
  QZ_BODY_create_solid_block(1, 1, 1, nullptr, &newest);
  state.counters["tags_handed_out"] = static_cast<double>(newest - alive[0]);
  QZ_ENTITY_delete(1, &newest);
}
BENCHMARK(BM_AskBodiesAfterDeadHistory)->Arg(0)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMicrosecond);

// A wavy bicubic B-surface over 50 x 50 and positions above it along a diagonal.
QZ_tag_t WavySurface() {
  static QZ_tag_t made = 0;
  if (made) return made;
  constexpr int kN = 6;
  std::vector<double> poles;
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < kN; ++j) poles.insert(poles.end(), {10.0 * i, 10.0 * j, ((i + j) % 3) * 2.0});
  int mult[] = {4, 1, 1, 4};
  double knots[] = {0, 1, 2, 3};
  QZ_BSURF_sf_t sf{};
  sf.u_degree = sf.v_degree = 3;
  sf.n_u_vertices = sf.n_v_vertices = kN;
  sf.vertex_dim = 3;
  sf.is_rational = QZ_LOGICAL_false;
  sf.vertex = poles.data();
  sf.n_u_knots = sf.n_v_knots = 4;
  sf.u_knot_mult = sf.v_knot_mult = mult;
  sf.u_knot = sf.v_knot = knots;
  QZ_BSURF_create(&sf, &made);
  return made;
}
std::vector<QZ_VECTOR_t> Positions(int n) {
  std::vector<QZ_VECTOR_t> out;
  for (int i = 0; i < n; ++i) {
    const double t = 50.0 * i / (n - 1);
    out.push_back(QZ_VECTOR_t{{t, 0.8 * t + 3, 5}});
  }
  return out;
}

// The nearest points of many positions on one free-form surface, in one call and one by one.
void BM_RangeManyOnBSurface(benchmark::State &state) {
  const QZ_tag_t surface = WavySurface();
  const std::vector<QZ_VECTOR_t> at = Positions(static_cast<int>(state.range(0)));
  std::vector<QZ_range_r_t> ranges(at.size());
  for (auto _ : state)
    benchmark::DoNotOptimize(QZ_GEOM_range_vector_many(surface, static_cast<int>(at.size()), at.data(), nullptr, ranges.data()));
}
void BM_RangeOneByOneOnBSurface(benchmark::State &state) {
  const QZ_tag_t surface = WavySurface();
  const std::vector<QZ_VECTOR_t> at = Positions(static_cast<int>(state.range(0)));
  QZ_range_r_t range{};
  for (auto _ : state)
    for (const QZ_VECTOR_t &p : at) benchmark::DoNotOptimize(QZ_GEOM_range_vector(surface, &p, nullptr, &range));
}
BENCHMARK(BM_RangeManyOnBSurface)->Arg(16)->Arg(257)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RangeOneByOneOnBSurface)->Arg(16)->Arg(257)->Unit(benchmark::kMillisecond);

#define FACE_RANGE ->Arg(10)->Arg(14)->Arg(20)->Arg(25)->Arg(31)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_FaceEnquiries) FACE_RANGE;
BENCHMARK(BM_RebindThroughScale) FACE_RANGE;
BENCHMARK(BM_MarkMoveGoto) FACE_RANGE;

}  // namespace
