// Holes cut one after another into a plate that already has many: the result check judges a new
// hole only against the loops it comes near and takes the areas of the loops a cut leaves alone
// as it measured them before. Each cut must come out as with every loop judged and measured
// afresh: status, volume, counts, kept tags, attributes and tracking, cut after cut on the same
// plate, moved or not.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "boolean_outcome.h"
#include "kernel_fixtures.h"

namespace check_many_holes_test {

namespace {

// A peg of radius r through the 1 mm plate at (x, y), its underside at z.
QZ_tag_t Peg(double r, double x, double y, double z) { return kbt::Rod(r, 3, x, y, z - 1); }

struct Cut {
  const char *what;
  std::vector<std::array<double, 3>> pegs;  // x, y, r
  double removed;                           // < 0: not known in closed form (the cut merges or notches)
  double lift = 0;                          // the plates are moved up this far first
};

const double kPi = std::acos(-1.0);

// On the 50 x 50 x 1 plate with holes of radius 2 at -20, -10, ..., 20 each way.
std::vector<Cut> Cuts() {
  return {
      {"between four holes", {{5, 5, 1}}, kPi},
      {"near a hole, boxes meeting", {{1.8, 1.8, 0.5}}, kPi * 0.25},
      {"near that new hole and another", {{1.8, 8.2, 0.5}, {5, -5, 1}}, kPi * 1.25},
      {"near the plate's rim", {{23.6, 0, 1}}, kPi},
      {"merging with a hole", {{2.5, -10, 1}}, -1},
      {"beside the merged hole", {{5, -15, 1}}, kPi},
      {"into the plate's rim", {{24.5, 15, 1}}, -1},
      {"after the rim changed", {{-5, -5, 1}}, kPi},
      {"on the plate moved up", {{-5, 5, 1}}, kPi, 10},
      {"again on the moved plate", {{-15, 5, 1}, {-1.8, -1.8, 0.5}}, kPi * 1.25},
  };
}

TEST(ManyHoleCheck, HolesCutOneByOneComeOutAsWithEveryLoopJudgedAfresh) {
  const QZ_tag_t plate = kfix::MakePlateWithHoleGrid(5);
  double volume = kfix::Volume(plate);
  ASSERT_NEAR(volume, 2500 - 25 * kPi * 4, 1e-6);
  int round = 0;
  double z = 0;  // the plate's underside
  for (const Cut &c : Cuts()) {
    SCOPED_TRACE(c.what);
    // Marks of this cut only: those of the cuts before sit on the faces as they were.
    const QZ_tag_t mark = kbt::Def(("test/many_hole_check_mark_" + std::to_string(++round)).c_str());
    if (c.lift != 0) {
      const QZ_VECTOR_t up{{0, 0, c.lift}};
      QZ_tag_t move = 0;
      ASSERT_EQ(QZ_TRANSF_create_translation(&up, &move), 0);
      ASSERT_EQ(QZ_BODY_transform(plate, move, 1e-6), 0);
      z += c.lift;
    }
    // The general way on a copy, then the plate itself, which goes on to the next cut.
    QZ_tag_t copy = 0;
    ASSERT_EQ(QZ_ENTITY_copy(plate, &copy), 0);
    kbool::Outcome out[2];
    for (int general = 1; general >= 0; --general) {
      const QZ_tag_t target = general ? copy : plate;
      std::vector<QZ_tag_t> tools;
      for (const auto &p : c.pegs) tools.push_back(Peg(p[2], p[0], p[1], z));
      std::vector<QZ_tag_t> bodies{target};
      bodies.insert(bodies.end(), tools.begin(), tools.end());
      const kbool::Marked marked = kbool::MarkAll(bodies, mark);
      QZ_TOPOL_track_r_t tracking{};
      QZ_boolean_r_t r{};
      ASSERT_EQ(kbool::Run(target, tools, kbool::Options(QZ_boolean_subtract_c), general, "", 0, &tracking, &r), 0);
      out[general] = kbool::Read(target, marked, mark, &r, &tracking);
      kbool::DeleteAlive(tools);
      ASSERT_EQ(out[general].status, QZ_boolean_result_success_c);
      // The copy is judged the general way throughout: its shells are not kept to judge the plate's by.
      QZ_TEST_general_paths_only(general ? QZ_LOGICAL_true : QZ_LOGICAL_false);
      kfix::ExpectValid(target);
      QZ_TEST_general_paths_only(QZ_LOGICAL_false);
    }
    QZ_ENTITY_delete(1, &copy);
    kbool::ExpectSame(out[0], out[1]);
    const double now = out[0].target.volume;
    if (c.removed >= 0) {
      EXPECT_NEAR(now, volume - c.removed, 1e-9 * volume);
    }
    EXPECT_LT(now, volume);
    volume = now;
  }
  QZ_ENTITY_delete(1, &plate);
}

}  // namespace

}  // namespace check_many_holes_test
