// Before a boolean each solid not known to point out is asked whether it is inside out; solids of
// planes and cylinders are answered from the faces at their reach, the rest by OpenCASCADE's
// classification. Each row runs both ways on fresh bodies: status, volumes, counts, kept tags,
// attributes and tracking must agree, and a row with a solid inside out must be refused with
// its bodies as they were.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "boolean_outcome.h"
#include "kernel_fixtures.h"
#include "math/tolerances.h"

namespace boolean_inside_out_test {

namespace {

using kbt::Block;
using kbt::Turned;

QZ_tag_t Cylinder(double r, double h, const QZ_VECTOR_t &at, const QZ_VECTOR_t &axis, const QZ_VECTOR_t &ref) {
  const QZ_AXIS2_sf_t a{at, axis, ref};
  QZ_tag_t c = 0;
  EXPECT_EQ(QZ_BODY_create_solid_cyl(r, h, &a, &c), 0);
  return c;
}

// A plate x -20..20, y -10..10, z 0..4 with a rod of radius 4 along y on top (its highest line
// z = 8 the highest of the body, on no plane), a hole r 2 through it at x = 12.
QZ_tag_t PlateWithRod() {
  const QZ_tag_t plate = Block(40, 20, 4, 0, 0, 0);
  QZ_tag_t tools[] = {Cylinder(4, 20, {{-8, -10, 4}}, {{0, 1, 0}}, {{1, 0, 0}})};
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  EXPECT_EQ(QZ_BODY_unite_bodies(plate, 1, tools, &n, &bodies), 0);
  QZ_MEMORY_free(bodies);
  return kbt::Combine(plate, Cylinder(2, 4, {{12, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}), QZ_boolean_subtract_c);
}

// The body mirrored in the plane x = 0.
QZ_tag_t Mirrored(QZ_tag_t body) {
  const QZ_TRANSF_sf_t mirror{{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  return kbt::Transformed(body, mirror);
}

QZ_tag_t Received(const char *file) { return kfix::ReceiveBody((std::string(KERNEL_TEST_DATA "/") + file).c_str()); }

struct Row {
  const char *what;
  std::function<QZ_tag_t()> target;
  std::function<std::vector<QZ_tag_t>()> tools;
  int function;
  bool refused;  // some solid is inside out or malformed: the boolean fails and changes nothing
};

kbool::Outcome Apply(const Row &row, QZ_tag_t mark, bool general) {
  const QZ_tag_t target = row.target();
  const std::vector<QZ_tag_t> tools = row.tools();
  std::vector<QZ_tag_t> bodies{target};
  bodies.insert(bodies.end(), tools.begin(), tools.end());
  const kbool::Marked before = kbool::MarkAll(bodies, mark);
  std::vector<double> volumes;
  for (QZ_tag_t b : bodies) volumes.push_back(kfix::Volume(b));
  QZ_BODY_boolean_o_t o = kbool::Options(row.function);
  o.merge_imprinted = QZ_LOGICAL_true;
  QZ_TOPOL_track_r_t tracking{};
  QZ_boolean_r_t r{};
  EXPECT_EQ(kbool::Run(target, tools, o, general, "", 0, &tracking, &r), 0);
  if (row.refused) {
    EXPECT_EQ(r.result, QZ_boolean_result_failed_c);
    for (size_t i = 0; i < bodies.size(); ++i) {
      EXPECT_TRUE(kfix::Alive(bodies[i]));
      EXPECT_NEAR(kfix::Volume(bodies[i]), volumes[i], 1e-9 * std::abs(volumes[i]));
    }
  } else {
    EXPECT_EQ(r.result, QZ_boolean_result_success_c);
    kfix::ExpectValid(target);
  }
  const kbool::Outcome out = kbool::Read(target, before, mark, &r, &tracking);
  kbool::DeleteAlive(bodies);
  return out;
}

TEST(InsideOutTest, SolidsOfPlanesAndCylindersAreJudgedAsTheGeneralTestJudgesThem) {
  const auto one = [](std::function<QZ_tag_t()> make) {
    return [make] { return std::vector<QZ_tag_t>{make()}; };
  };
  const std::vector<Row> rows = {
      {"block and block beside, unite", [] { return Block(20, 20, 10, 0, 0, 0); },
       one([] { return Block(10, 10, 10, 15, 0, 0); }), QZ_boolean_unite_c, false},
      {"block turned on two axes, a pocket cut by a turned block",
       [] { return Turned(Block(20, 20, 10, 0, 0, 0), 1, 2, 3, 37); },
       one([] { return Turned(Block(6, 6, 6, 0, 0, 5), 1, 2, 3, 37); }), QZ_boolean_subtract_c, false},
      {"plate with a rod on top, a slot cut across the rod", PlateWithRod,
       one([] { return Block(4, 30, 20, -8, 0, 4); }), QZ_boolean_subtract_c, false},
      {"block, a rod lying across its top united", [] { return Block(20, 20, 10, 0, 0, 0); },
       one([] { return Cylinder(3, 30, {{0, -15, 10}}, {{0, 1, 0}}, {{1, 0, 0}}); }), QZ_boolean_unite_c, false},
      {"block, a peg through it subtracted and a rod beside united", [] { return Block(20, 20, 10, 0, 0, 0); },
       [] {
         return std::vector<QZ_tag_t>{Cylinder(3, 20, {{2, 1, -5}}, {{0, 0, 1}}, {{1, 0, 0}}),
                                      Cylinder(2, 10, {{30, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}})};
       },
       QZ_boolean_subtract_c, false},
      {"inside-out cube, a block beside united", [] { return Received("inside_out_box.brep"); },
       one([] { return Block(2, 2, 2, 20, 5, 4); }), QZ_boolean_unite_c, true},
      {"block, an inside-out cube beside united", [] { return Block(2, 2, 2, 20, 5, 4); },
       one([] { return Received("inside_out_box.brep"); }), QZ_boolean_unite_c, true},
      {"inside-out cube, a pocket cut into its top", [] { return Received("inside_out_box.brep"); },
       one([] { return Block(2, 2, 2, 5, 5, 9); }), QZ_boolean_subtract_c, true},
      {"cube with one face turned, a block beside united", [] { return Received("turned_face_box.brep"); },
       one([] { return Block(2, 2, 2, 20, 5, 4); }), QZ_boolean_unite_c, true},
  };
  const QZ_tag_t mark = kbt::Def("test/inside_out_mark");
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    const kbool::Outcome general = Apply(row, mark, true);
    const kbool::Outcome quick = Apply(row, mark, false);
    kbool::ExpectSame(quick, general);
  }
}

// A rod of radius 4 along y cut in half along its axis, lying on its flat face at z = 0: the arcs
// reach 4 above that face along its normal, their ends not at all. Turned, so that no boolean's
// note that it points out holds for it.
QZ_tag_t HalfRod() {
  const QZ_tag_t rod = Cylinder(4, 20, {{0, -10, 0}}, {{0, 1, 0}}, {{1, 0, 0}});
  kbt::Combine(rod, Block(20, 30, 10, 0, 0, -10), QZ_boolean_subtract_c);
  return Turned(rod, 1, 2, 3, 23);
}

// The question itself, both ways, on bodies no boolean has checked yet (a boolean's result is
// known to point out and not asked again). Armed, the modeller's way answers "inside out", so a
// sound solid meant for the closed form fails if it goes there.
TEST(InsideOutTest, EachWayGivesTheSameAnswer) {
  const struct {
    const char *what;
    std::function<QZ_tag_t()> make;
    bool inside_out;
  } rows[] = {
      {"block", [] { return Block(20, 20, 10, 0, 0, 0); }, false},
      {"block turned on two axes", [] { return Turned(Block(20, 20, 10, 0, 0, 0), 1, 2, 3, 37); }, false},
      {"rod lying along y", [] { return Cylinder(3, 30, {{0, -15, 10}}, {{0, 1, 0}}, {{1, 0, 0}}); }, false},
      {"rod turned on two axes",
       [] { return Turned(Cylinder(3, 30, {{0, -15, 10}}, {{0, 1, 0}}, {{1, 0, 0}}), 3, 1, 2, 51); }, false},
      {"plate with a rod on top and a hole, mirrored", [] { return Mirrored(PlateWithRod()); }, false},
      {"block mirrored", [] { return Mirrored(Block(20, 20, 10, 3, 0, 0)); }, false},
      {"inside-out cube", [] { return Received("inside_out_box.brep"); }, true},
      {"inside-out cube turned", [] { return Turned(Received("inside_out_box.brep"), 1, 1, 0, 30); }, true},
      {"inside-out cube mirrored", [] { return Mirrored(Received("inside_out_box.brep")); }, true},
      {"half a rod lying on its flat face, turned", HalfRod, false},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    QZ_logical_t answer[2] = {QZ_LOGICAL_false, QZ_LOGICAL_false};
    for (int general = 0; general < 2; ++general) {
      const QZ_tag_t body = row.make();
      ASSERT_NE(body, 0);
      QZ_TEST_general_paths_only(general ? QZ_LOGICAL_true : QZ_LOGICAL_false);
      if (!general) QZ_TEST_fail_next("QZ_BODY_boolean_2:inside_out_general", QZ_ERROR_modelling_failure);
      EXPECT_EQ(QZ_TEST_body_inside_out(body, &answer[general]), 0);
      QZ_TEST_clear_failures();
      QZ_TEST_general_paths_only(QZ_LOGICAL_false);
      QZ_ENTITY_delete(1, &body);
    }
    EXPECT_EQ(answer[1] == QZ_LOGICAL_true, row.inside_out);
    EXPECT_EQ(answer[0], answer[1]);
  }
}

}  // namespace

}  // namespace boolean_inside_out_test
