// Booleans with far features held out against the same booleans on the whole body: on seeded
// plates with holes, pockets and bosses and tools near and far (boxes, cylinders, sheets, tools
// cutting a feature's rim or enclosing it), every kind with and without the merge of imprinted
// faces must give the same status, volumes, faces, kept tags and attributes either way.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "kernel_fixtures.h"

namespace boolean_holdout_diff_test {

namespace {

using kbt::Block;
using kfix::Ask;

// A small deterministic generator, so that a failing case can be named by its seed.
struct Rng {
  uint64_t state;
  uint64_t Next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
  }
  double Uniform(double a, double b) { return a + (b - a) * static_cast<double>(Next() % 1000000) / 1e6; }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
};

// A vertical sheet in x = at, 100 x 100, its front towards +x.
QZ_tag_t SheetX(double at) {
  const QZ_AXIS2_sf_t frame{{{at, 0, 2}}, {{1, 0, 0}}, {{0, 1, 0}}};
  QZ_tag_t b = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(100, 100, &frame, &b), 0);
  return b;
}

// Feature cells of the plate x -30..30, y -20..20, z 0..4: centres on a 3 x 2 grid, 20 apart.
constexpr double kCellX[3] = {-20, 0, 20}, kCellY[2] = {-10, 10};

struct Plate {
  QZ_tag_t body = 0;
  std::vector<std::array<double, 3>> features;  // x, y and size of each feature
};

// The plate with a hole, a pocket, a round or square boss, or nothing in each cell.
Plate MakePlate(Rng &rng) {
  Plate p;
  p.body = Block(60, 40, 4, 0, 0, 0);
  for (double cx : kCellX)
    for (double cy : kCellY) {
      const double x = cx + rng.Uniform(-2, 2), y = cy + rng.Uniform(-2, 2), size = rng.Uniform(2, 4);
      switch (rng.Below(7)) {
        case 0: kbt::Combine(p.body, kbt::Rod(size, 6, x, y, -1), QZ_boolean_subtract_c); break;
        case 1: kbt::Combine(p.body, Block(2 * size, 1.5 * size, 3, x, y, 2), QZ_boolean_subtract_c); break;
        case 2: kbt::Combine(p.body, kbt::Rod(size, 3, x, y, 4), QZ_boolean_unite_c); break;
        case 3: kbt::Combine(p.body, Block(2 * size, 2 * size, 2, x, y, 4), QZ_boolean_unite_c); break;
        case 4:  // an L-shaped pocket of two cuts: its floor and a wall stay split where they met
          kbt::Combine(p.body, Block(2 * size, size, 3, x, y, 2), QZ_boolean_subtract_c);
          kbt::Combine(p.body, Block(size, 2 * size, 3, x - size / 2, y + size / 2, 2), QZ_boolean_subtract_c);
          break;
        case 5:  // a boss of two blocks: its top and a side stay split
          kbt::Combine(p.body, Block(2 * size, size, 2, x, y, 4), QZ_boolean_unite_c);
          kbt::Combine(p.body, Block(2 * size, size, 2, x, y + size, 4), QZ_boolean_unite_c);
          break;
        default: continue;
      }
      p.features.push_back({x, y, size});
    }
  return p;
}

// One tool, near a feature or far from all of them. Sheets only for subtraction and intersection.
QZ_tag_t MakeTool(Rng &rng, const Plate &p, int function, std::string *what) {
  const int kinds = function == QZ_boolean_unite_c ? 5 : 6;
  const std::array<double, 3> f =
      p.features.empty() ? std::array<double, 3>{0, 0, 3} : p.features[rng.Below(static_cast<int>(p.features.size()))];
  switch (rng.Below(kinds)) {
    case 0: *what = "box across the rim"; return Block(6, rng.Uniform(10, 30), 8, 30, rng.Uniform(-10, 10), -2);
    case 1: *what = "box enclosing a feature"; return Block(2 * f[2] + 6, 2 * f[2] + 6, 10, f[0], f[1], -3);
    case 2: *what = "box cutting a feature's rim"; return Block(4, 4, 10, f[0] + f[2], f[1], -3);
    case 3: *what = "cylinder"; return kbt::Rod(rng.Uniform(2, 5), 10, rng.Uniform(-28, 28), rng.Uniform(-18, 18), -3);
    case 4: *what = "post on a corner"; return Block(3, 3, 3, 29, 19, 3.5);
    default: *what = "sheet across"; return SheetX(rng.Uniform(-25, 25));
  }
}

// What a face is, independent of the session: where it came from (index among the target's
// faces, 1000 + index among a tool's, -1 new), its surface class, area and marks.
using FaceSig = std::tuple<int, int, long long, std::vector<int>>;

struct Outcome {
  QZ_error_t code = -1;
  int status = 0;
  std::vector<double> volumes;
  std::vector<std::vector<FaceSig>> bodies;
};

Outcome Measure(QZ_error_t code, const QZ_boolean_r_t &r, const std::vector<QZ_tag_t> &target_faces,
            const std::vector<QZ_tag_t> &tool_faces, QZ_tag_t mark) {
  Outcome out;
  out.code = code;
  out.status = r.result;
  for (int b = 0; b < r.n_bodies; ++b) {
    out.volumes.push_back(kfix::Volume(r.bodies[b]));
    std::vector<FaceSig> faces;
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, r.bodies[b])) {
      int origin = -1;
      if (auto at = std::find(target_faces.begin(), target_faces.end(), f); at != target_faces.end())
        origin = static_cast<int>(at - target_faces.begin());
      if (auto at = std::find(tool_faces.begin(), tool_faces.end(), f); at != tool_faces.end())
        origin = 1000 + static_cast<int>(at - tool_faces.begin());
      QZ_tag_t surf = 0;
      QZ_class_t klass = 0;
      EXPECT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
      EXPECT_EQ(QZ_ENTITY_ask_class(surf, &klass), 0);
      faces.emplace_back(origin, klass, std::llround(kbt::Area(f) * 1e6), kbt::Values(f, mark));
    }
    std::sort(faces.begin(), faces.end());
    out.bodies.push_back(faces);
  }
  return out;
}

// The boolean on copies of the plate and the tools, with features held out or (armed) not.
Outcome RunOnCopies(const Plate &p, const std::vector<QZ_tag_t> &tools, int function, bool merge, bool whole,
                    QZ_tag_t mark) {
  QZ_tag_t target = 0;
  EXPECT_EQ(QZ_ENTITY_copy(p.body, &target), 0);
  std::vector<QZ_tag_t> copies(tools.size()), tool_faces;
  for (size_t i = 0; i < tools.size(); ++i) {
    EXPECT_EQ(QZ_ENTITY_copy(tools[i], &copies[i]), 0);
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, copies[i])) tool_faces.push_back(f);
  }
  const std::vector<QZ_tag_t> target_faces = Ask(QZ_BODY_ask_faces, target);
  for (size_t i = 0; i < target_faces.size(); ++i) kbt::Put(target_faces[i], mark, static_cast<int>(i));
  QZ_BODY_boolean_o_t o;
  EXPECT_EQ(QZ_BODY_boolean_o_m(&o), 0);
  o.function = function;
  o.merge_imprinted = merge ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  o.allow_disjoint = QZ_LOGICAL_true;
  if (whole) {
    EXPECT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:whole_body", 1), 0);
  }
  QZ_boolean_r_t r{};
  const QZ_error_t code =
      QZ_BODY_boolean_2(target, static_cast<int>(copies.size()), copies.data(), &o, nullptr, &r);
  QZ_TEST_clear_failures();
  Outcome out = Measure(code, r, target_faces, tool_faces, mark);
  for (int b = 0; b < r.n_bodies; ++b) QZ_ENTITY_delete(1, &r.bodies[b]);
  QZ_boolean_r_f(&r);
  for (QZ_tag_t t : copies)
    if (kfix::Alive(t)) QZ_ENTITY_delete(1, &t);
  if (kfix::Alive(target)) QZ_ENTITY_delete(1, &target);
  return out;
}

// Fewer plates under the sanitizers, which run many times slower.
int PlateCount() {
#if defined(__SANITIZE_ADDRESS__)
  return 2;
#else
  return 10;
#endif
}

void ExpectSame(const Outcome &held, const Outcome &whole) {
  EXPECT_EQ(held.code, whole.code);
  EXPECT_EQ(held.status, whole.status);
  ASSERT_EQ(held.volumes.size(), whole.volumes.size());
  for (size_t b = 0; b < held.volumes.size(); ++b)
    EXPECT_NEAR(held.volumes[b], whole.volumes[b], 1e-9 * std::max(1.0, whole.volumes[b])) << b;
  EXPECT_EQ(held.bodies, whole.bodies);
}

TEST(KernelHoldOut, HoldingFeaturesOutGivesWhatTheWholeBodyGives) {
  const QZ_tag_t mark = kbt::Def("test/holdout_diff_mark");
  const int functions[] = {QZ_boolean_unite_c, QZ_boolean_subtract_c, QZ_boolean_intersect_c};
  int cases = 0;
  for (int seed = 1; seed <= PlateCount(); ++seed) {
    Rng rng{static_cast<uint64_t>(seed) * 7919};
    const Plate plate = MakePlate(rng);
    for (int function : functions)
      for (int k = 0; k < 4; ++k) {
        std::string what;
        const QZ_tag_t tool = MakeTool(rng, plate, function, &what);
        for (bool merge : {false, true}) {
          SCOPED_TRACE("plate " + std::to_string(seed) + ", function " + std::to_string(function) + ", " + what +
                       (merge ? ", merged" : ""));
          ++cases;
          ExpectSame(RunOnCopies(plate, {tool}, function, merge, false, mark),
                     RunOnCopies(plate, {tool}, function, merge, true, mark));
        }
        QZ_ENTITY_delete(1, &tool);
      }
    QZ_ENTITY_delete(1, &plate.body);
  }
  EXPECT_EQ(cases, 24 * PlateCount());
}

// Tools at both ends of the plate in one boolean: the features between them, outside each
// tool's reach though inside one box about both, are held out, and the result is the whole body's.
TEST(KernelHoldOut, ToolsAtBothEndsHoldOutTheFeaturesBetweenThem) {
  const QZ_tag_t mark = kbt::Def("test/holdout_ends_mark");
  for (int seed = 1; seed <= PlateCount(); ++seed) {
    Rng rng{static_cast<uint64_t>(seed) * 104729};
    const Plate plate = MakePlate(rng);
    const std::vector<QZ_tag_t> ends = {Block(6, 20, 8, 30, rng.Uniform(-10, 10), -2),
                                        Block(6, 20, 8, -30, rng.Uniform(-10, 10), -2)};
    for (int function : {QZ_boolean_unite_c, QZ_boolean_subtract_c}) {
      SCOPED_TRACE("plate " + std::to_string(seed) + ", function " + std::to_string(function));
      // A run on the whole plate made to fail: only a run that held the middle out succeeds.
      EXPECT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:whole_run", 1), 0);
      const Outcome held = RunOnCopies(plate, ends, function, true, false, mark);
      EXPECT_NE(held.status, QZ_boolean_result_failed_c);
      ExpectSame(held, RunOnCopies(plate, ends, function, true, true, mark));
    }
    for (QZ_tag_t t : ends) QZ_ENTITY_delete(1, &t);
    QZ_ENTITY_delete(1, &plate.body);
  }
}

// A plate crowded with holes and pockets, many more than one boolean usually holds out: with tools
// at one end or at both, the held run alone (the whole-plate run made to fail) gives the whole
// body's result, every feature's loops back in the faces that gave them; so does an
// intersection, run whole.
TEST(KernelHoldOut, ACrowdedPlateGivesWhatTheWholeBodyGives) {
  const QZ_tag_t mark = kbt::Def("test/holdout_crowded_mark");
  Plate plate;
  plate.body = Block(60, 40, 4, 0, 0, 0);
  size_t holes = 0, pockets = 0;
  for (int i = 0; i < 11; ++i)
    for (int j = 0; j < 7; ++j) {
      const double x = -25 + 5 * i, y = -15 + 5 * j;
      const bool pocket = (i + j) % 3 == 2;
      ++(pocket ? pockets : holes);
      kbt::Combine(plate.body, pocket ? Block(2, 1.5, 3, x, y, 2) : kbt::Rod(1, 6, x, y, -1), QZ_boolean_subtract_c);
    }
  ASSERT_EQ(Ask(QZ_BODY_ask_faces, plate.body).size(), 6 + holes + 5 * pockets);
  const std::vector<std::vector<QZ_tag_t>> tool_sets = {{Block(6, 20, 8, 30, 3, -2)},
                                                        {Block(6, 20, 8, 30, 3, -2), Block(6, 12, 8, -30, -5, -2)}};
  for (const std::vector<QZ_tag_t> &tools : tool_sets)
    for (int function : {QZ_boolean_unite_c, QZ_boolean_subtract_c, QZ_boolean_intersect_c}) {
      SCOPED_TRACE(std::to_string(tools.size()) + " tools, function " + std::to_string(function));
      // What an intersection keeps holds no feature's loops: its held run falls back.
      const bool held_alone = function != QZ_boolean_intersect_c;
      if (held_alone) {
        EXPECT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:whole_run", 1), 0);
      }
      const Outcome held = RunOnCopies(plate, tools, function, true, false, mark);
      EXPECT_NE(held.status, QZ_boolean_result_failed_c);
      ExpectSame(held, RunOnCopies(plate, tools, function, true, true, mark));
    }
  for (const std::vector<QZ_tag_t> &tools : tool_sets)
    for (QZ_tag_t t : tools) QZ_ENTITY_delete(1, &t);
  QZ_ENTITY_delete(1, &plate.body);
}

}  // namespace

}  // namespace boolean_holdout_diff_test
