// Booleans on a body whose holes, pockets and bosses lie far from the tools: those features are
// left out of the operation and put back afterwards. The result must be the one the whole body
// gives: exact volumes, valid bodies, every feature face with its tag and attributes, in the
// piece that holds it.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>

#include "kernel_fixtures.h"

namespace boolean_far_features_test {

namespace {

using namespace kbt;
using kfix::Alive;
using kfix::Ask;
using kfix::ExpectValid;
using kfix::Volume;

const double kPi = std::acos(-1.0);

QZ_BODY_boolean_o_t Options(int function) {
  QZ_BODY_boolean_o_t o;
  EXPECT_EQ(QZ_BODY_boolean_o_m(&o), 0);
  o.function = function;
  o.allow_disjoint = QZ_LOGICAL_true;
  return o;
}

// A sheet in the plane x = at, 60 x 60, its front towards +x.
QZ_tag_t SheetX(double at) {
  QZ_tag_t b = 0;
  QZ_AXIS2_sf_t frame{{{at, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(60, 60, &frame, &b), 0);
  return b;
}

// The walls of round holes of radius 2: faces 4 across in x and y.
std::vector<QZ_tag_t> HoleWalls(QZ_tag_t body) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
    QZ_BOX_t b;
    QZ_TOPOL_find_box(f, &b);
    if (std::fabs(b.coord[3] - b.coord[0] - 4) < 1e-6 && std::fabs(b.coord[4] - b.coord[1] - 4) < 1e-6) out.push_back(f);
  }
  std::sort(out.begin(), out.end());
  return out;
}

QZ_tag_t BodyOf(QZ_tag_t face) {
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_FACE_ask_body(face, &body), 0);
  return body;
}

struct FarCase {
  const char *name;
  int function;
  QZ_tag_t (*tool)();
  int fence;
  std::vector<double> volumes;  // of the result bodies, ascending
  std::vector<size_t> holes;    // hole walls in each of them
};

// The 30 x 30 x 1 plate with nine holes of radius 2 at x, y in {-10, 0, 10}: every tool below
// stays clear of the holes' boxes (x, y within 2 of a centre).
TEST(KernelFarFeatures, HolesAwayFromTheToolsComeBackWhereTheyWere) {
  const double hole = 4 * kPi;
  const FarCase cases[] = {
      {"a post on a corner", QZ_boolean_unite_c, [] { return Block(2, 2, 2, 14, 14, 1); }, QZ_boolean_fence_none_c,
       {900 - 9 * hole + 8}, {9}},
      {"a slot along an edge", QZ_boolean_subtract_c, [] { return Block(2, 40, 3, 14, 0, -1); },
       QZ_boolean_fence_none_c, {900 - 9 * hole - 60}, {9}},
      {"a sheet through the middle", QZ_boolean_subtract_c, [] { return SheetX(5); }, QZ_boolean_fence_none_c,
       {300 - 3 * hole, 600 - 6 * hole}, {3, 6}},
      {"a sheet keeping the side with no holes", QZ_boolean_subtract_c, [] { return SheetX(13); },
       QZ_boolean_fence_front_c, {60}, {0}},
      {"a sheet keeping the holed side", QZ_boolean_subtract_c, [] { return SheetX(13); }, QZ_boolean_fence_back_c,
       {840 - 9 * hole}, {9}},
  };
  const QZ_tag_t mark = Def("test/kff_mark");
  for (const FarCase &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t plate = kfix::MakePlateWithHoleGrid(3);
    const std::vector<QZ_tag_t> walls = HoleWalls(plate);
    ASSERT_EQ(walls.size(), 9u);
    for (size_t i = 0; i < walls.size(); ++i) Put(walls[i], mark, static_cast<int>(i));
    QZ_BODY_boolean_o_t o = Options(c.function);
    o.fence = c.fence;
    QZ_tag_t tool = c.tool();
    QZ_boolean_r_t r{};
    ASSERT_EQ(QZ_BODY_boolean_2(plate, 1, &tool, &o, nullptr, &r), 0);
    ASSERT_EQ(r.result, QZ_boolean_result_success_c);
    std::vector<QZ_tag_t> bodies(r.bodies, r.bodies + r.n_bodies);
    QZ_boolean_r_f(&r);
    ASSERT_EQ(bodies.size(), c.volumes.size());
    EXPECT_EQ(bodies[0], plate);
    std::sort(bodies.begin(), bodies.end(), [](QZ_tag_t a, QZ_tag_t b) { return Volume(a) < Volume(b); });
    size_t alive = 0;
    for (size_t k = 0; k < bodies.size(); ++k) {
      ExpectValid(bodies[k]);
      EXPECT_NEAR(Volume(bodies[k]), c.volumes[k], 1e-6);
      const std::vector<QZ_tag_t> now = HoleWalls(bodies[k]);
      EXPECT_EQ(now.size(), c.holes[k]);
      // Every wall there is one of the plate's own, with its mark.
      for (QZ_tag_t w : now) {
        const auto at = std::find(walls.begin(), walls.end(), w);
        ASSERT_NE(at, walls.end());
        EXPECT_EQ(Values(w, mark), std::vector<int>{static_cast<int>(at - walls.begin())});
        EXPECT_EQ(BodyOf(w), bodies[k]);
      }
      alive += now.size();
    }
    EXPECT_EQ(static_cast<size_t>(std::count_if(walls.begin(), walls.end(), Alive)), alive);
    for (QZ_tag_t b : bodies) QZ_ENTITY_delete(1, &b);
  }
}

// A blind pocket and a boss, each bounded by one loop of the top face, far from a post united on
// the other corner; then a cut that takes the pocket's corner of the plate with it.
TEST(KernelFarFeatures, PocketsAndBossesComeBackWithTheirFaces) {
  const QZ_tag_t plate = Block(40, 40, 4, 0, 0, 0);  // x, y -20..20, z 0..4
  QZ_tag_t pocket = Block(6, 6, 3, -10, -10, 2), boss = Block(4, 4, 5, 10, -10, 4);
  QZ_BODY_boolean_o_t cut = Options(QZ_boolean_subtract_c);
  ASSERT_EQ(QZ_BODY_boolean_2(plate, 1, &pocket, &cut, nullptr, nullptr), 0);
  QZ_BODY_boolean_o_t unite = Options(QZ_boolean_unite_c);
  ASSERT_EQ(QZ_BODY_boolean_2(plate, 1, &boss, &unite, nullptr, nullptr), 0);
  const double base = 40 * 40 * 4 - 6 * 6 * 2 + 4 * 4 * 5;
  ASSERT_NEAR(Volume(plate), base, 1e-6);
  const QZ_tag_t pocket_floor = FaceAt(plate, 2, 2), boss_top = FaceAt(plate, 2, 9);
  ASSERT_NE(pocket_floor, 0);
  ASSERT_NE(boss_top, 0);
  const QZ_tag_t mark = Def("test/kff_feature");
  Put(pocket_floor, mark, 1);
  Put(boss_top, mark, 2);
  const size_t faces = Ask(QZ_BODY_ask_faces, plate).size();

  QZ_tag_t post = Block(4, 4, 4, 15, 15, 4);
  ASSERT_EQ(QZ_BODY_boolean_2(plate, 1, &post, &unite, nullptr, nullptr), 0);
  ExpectValid(plate);
  EXPECT_NEAR(Volume(plate), base + 64, 1e-6);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, plate).size(), faces + 5);
  EXPECT_EQ(Values(pocket_floor, mark), std::vector<int>{1});
  EXPECT_EQ(Values(boss_top, mark), std::vector<int>{2});

  // The pocket's quarter of the plate cut off by two sheets: the pocket goes with it.
  QZ_tag_t corner = Block(21, 21, 6, -10.5, -10.5, -1);
  ASSERT_EQ(QZ_BODY_boolean_2(plate, 1, &corner, &cut, nullptr, nullptr), 0);
  ExpectValid(plate);
  EXPECT_NEAR(Volume(plate), base + 64 - 20 * 20 * 4 + 6 * 6 * 2, 1e-6);
  EXPECT_FALSE(Alive(pocket_floor));
  EXPECT_EQ(Values(boss_top, mark), std::vector<int>{2});
}

// A moved body keeps its features where the move put them.
TEST(KernelFarFeatures, AMovedBodyKeepsItsHoles) {
  const QZ_tag_t plate = kfix::MakePlateWithHoleGrid(3);
  QZ_tag_t move = 0;
  const QZ_VECTOR_t by{{100, 50, 7}};
  ASSERT_EQ(QZ_TRANSF_create_translation(&by, &move), 0);
  ASSERT_EQ(QZ_BODY_transform(plate, move, 1e-8), 0);
  QZ_ENTITY_delete(1, &move);
  const std::vector<QZ_tag_t> walls = HoleWalls(plate);
  QZ_tag_t post = Block(2, 2, 2, 114, 64, 8);
  QZ_BODY_boolean_o_t unite = Options(QZ_boolean_unite_c);
  ASSERT_EQ(QZ_BODY_boolean_2(plate, 1, &post, &unite, nullptr, nullptr), 0);
  ExpectValid(plate);
  EXPECT_NEAR(Volume(plate), 900 - 36 * kPi + 8, 1e-6);
  EXPECT_EQ(HoleWalls(plate), walls);
  QZ_BOX_t box;
  ASSERT_EQ(QZ_TOPOL_find_box(walls[0], &box), 0);
  EXPECT_NEAR(box.coord[2], 7, 1e-6);
  EXPECT_NEAR(box.coord[5], 8, 1e-6);
}

}  // namespace

}  // namespace boolean_far_features_test
