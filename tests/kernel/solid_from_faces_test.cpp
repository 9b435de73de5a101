// Solids made from copies of faces, and faces removed from a body into solids.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>

#include "kernel_fixtures.h"

namespace solid_from_faces_test {

namespace {

using namespace kbt;
using kfix::Alive;
using kfix::Ask;
using kfix::ExpectValid;
using kfix::TypeOf;
using kfix::Volume;

// Tests two calls that turn faces into solids: one works on copies and must leave the source body
// as it was, the other takes the faces out of their body and heals what is left. MakeSolids runs
// the copying call and packs its error code, bodies and check results for the tests, while
// AddBlock and FacesBut prepare the input. Results are judged by face count, volume, validity and
// attributes, and the number of bodies is asserted before one is picked out by index.
struct Made {
  int code = -1;
  std::vector<QZ_tag_t> bodies;
  std::vector<int> checks;
};

// The count and both pointers start at zero, so a call that fails without setting them yields no
// check results. The check array is copied before it is freed.
Made MakeSolids(const std::vector<QZ_tag_t> &faces, int heal, QZ_logical_t check) {
  Made m;
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  int *checks = nullptr;
  m.code = QZ_FACE_make_solid_bodies(static_cast<int>(faces.size()), faces.data(), heal, check, &n, &bodies, &checks);
  m.bodies = kfix::Take(n, bodies);
  if (checks) m.checks.assign(checks, checks + n);
  QZ_MEMORY_free(checks);
  return m;
}

// Unites a block of the given size, its base centred at (x, y, z), with the body.
void AddBlock(QZ_tag_t body, double sx, double sy, double sz, double x, double y, double z) {
  // A failed ASSERT here ends only this helper, not the test that called it; the face counts the
  // tests assert next (12 and 11) stop them if the union did not happen.
  QZ_tag_t block = 0;
  QZ_AXIS2_sf_t at{{{x, y, z}}, {{0, 0, 1}}, {{1, 0, 0}}};
  ASSERT_EQ(QZ_BODY_create_solid_block(sx, sy, sz, &at, &block), 0);
  ASSERT_EQ(QZ_TEST_boolean(body, 1, &block, QZ_TEST_unite_c, QZ_LOGICAL_false), 0);
}

// The box's faces without those lying in the given planes (axis, value).
std::vector<QZ_tag_t> FacesBut(QZ_tag_t box, std::vector<std::pair<int, double>> missing) {
  // Compares tags, not geometry: a face is dropped when it is the one FaceAt finds on a listed
  // plane, so {2, 30} drops the face at z = 30. An empty list keeps every face, in the order the
  // body gives them.
  std::vector<QZ_tag_t> keep;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, box)) {
    bool gone = false;
    for (auto [axis, value] : missing) gone = gone || f == FaceAt(box, axis, value);
    if (!gone) keep.push_back(f);
  }
  return keep;
}

TEST(KernelSolidFromFaces, OpenLoopsCloseAsTheHealAllows) {
  const QZ_tag_t box = kfix::MakeBox();  // 10 x 20 x 30, z from 0 to 30
  // In each row, faces is the count expected after healing: 5 kept + 1 cap, or 4 kept + 2. A
  // nonzero code means refusal, and its face count is not read.
  const struct {
    const char *what;
    std::vector<std::pair<int, double>> missing;
    int heal;
    int code;
    size_t faces;
  } rows[] = {
      {"closed set, no heal needed", {}, QZ_FACE_heal_no_c, 0, 6},
      {"planar hole capped", {{2, 30}}, QZ_FACE_heal_cap_c, 0, 6},
      {"two holes healed", {{2, 30}, {2, 0}}, QZ_FACE_heal_yes_c, 0, 6},
      {"hole left open", {{2, 30}}, QZ_FACE_heal_no_c, QZ_ERROR_modelling_failure, 0},
  };
  // One box serves all the rows, so a call that changed it would upset the rows after it as well.
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    Made m = MakeSolids(FacesBut(box, r.missing), r.heal, QZ_LOGICAL_true);
    ASSERT_EQ(m.code, r.code);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, box).size(), 6u);  // the faces were copied
    // A refused row has no body to look at, so it must leave before the index below.
    if (r.code) {
      EXPECT_TRUE(m.bodies.empty());
      continue;
    }
    ASSERT_EQ(m.bodies.size(), 1u);
    const QZ_tag_t solid = m.bodies[0];
    EXPECT_EQ(m.checks, std::vector<int>{QZ_local_check_ok_c});
    EXPECT_EQ(TypeOf(solid), QZ_BODY_type_solid_c);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, solid).size(), r.faces);
    // The volume is the full 6000 in every row that succeeds, since a flat cap lies just where the
    // missing face was.
    EXPECT_NEAR(Volume(solid), 10 * 20 * 30, 1e-6);
    ExpectValid(solid);
    QZ_ENTITY_delete(1, &solid);
  }
  ExpectValid(box);
  QZ_ENTITY_delete(1, &box);

  // A saddle-shaped opening: a cap cannot close it, a heal spans it with a fitted face.
  QZ_tag_t saddle = 0;
  const QZ_tag_t post = SaddleTopCylinder(&saddle);
  std::vector<QZ_tag_t> rest;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, post))
    if (f != saddle) rest.push_back(f);
  // Only the code is read here; the same faces go into the next call, which a refusal must not
  // have spoiled.
  EXPECT_EQ(MakeSolids(rest, QZ_FACE_heal_cap_c, QZ_LOGICAL_true).code, QZ_ERROR_modelling_failure);
  Made m = MakeSolids(rest, QZ_FACE_heal_yes_c, QZ_LOGICAL_true);
  ASSERT_EQ(m.code, 0);
  ASSERT_EQ(m.bodies.size(), 1u);
  EXPECT_EQ(m.checks, std::vector<int>{QZ_local_check_ok_c});
  // One more face than was passed in: the whole saddle rim is spanned by a single face.
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, m.bodies[0]).size(), rest.size() + 1);
  // The span lies between the lowest and the highest point of the rim (z 15 and 15.635).
  EXPECT_GT(Volume(m.bodies[0]), M_PI * 25 * 15);
  // With radius 5 the rim peaks at 35 - sqrt(375) = 15.635, so the volume must fall between about
  // 1178.1 and 1228.0. A range is used because the fitted face's exact shape is not fixed.
  EXPECT_LT(Volume(m.bodies[0]), M_PI * 25 * (35 - std::sqrt(400 - 25.0)));
  ExpectValid(m.bodies[0]);
  QZ_tag_t both[] = {post, m.bodies[0]};
  QZ_ENTITY_delete(2, both);
}

TEST(KernelSolidFromFaces, DisjointSetsGiveOneSolidEachWithAttributes) {
  // Two blocks united without touching: one body of two solids.
  const QZ_tag_t a = kfix::MakeBox(2, 2, 2);
  AddBlock(a, 3, 3, 3, 10, 0, 0);
  ASSERT_EQ(Ask(QZ_BODY_ask_faces, a).size(), 12u);
  const QZ_tag_t def = Def("test/solid_value");
  // Height 2 picks the first block's top alone, as the other block's top is at z = 3.
  const QZ_tag_t top = FaceAt(a, 2, 2);
  Put(top, def, 5);
  Made m = MakeSolids(Ask(QZ_BODY_ask_faces, a), QZ_FACE_heal_no_c, QZ_LOGICAL_false);
  ASSERT_EQ(m.code, 0);
  ASSERT_EQ(m.bodies.size(), 2u);
  // No check was asked for, yet there is still one entry for each body, saying so.
  EXPECT_EQ(m.checks, (std::vector<int>{QZ_local_check_no_c, QZ_local_check_no_c}));
  double total = 0;
  for (QZ_tag_t s : m.bodies) {
    total += Volume(s);
    ExpectValid(s);
  }
  EXPECT_NEAR(total, 8 + 27, 1e-6);
  // Counts over both solids, so the test does not depend on which comes first. Exactly one copied
  // face may carry the value 5.
  int carriers = 0;
  for (QZ_tag_t s : m.bodies)
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, s)) carriers += Values(f, def) == std::vector<int>{5};
  EXPECT_EQ(carriers, 1);
  EXPECT_EQ(Values(top, def), std::vector<int>{5});
  QZ_ENTITY_delete(2, m.bodies.data());
  QZ_ENTITY_delete(1, &a);
}

TEST(KernelSolidFromFaces, Refusals) {
  const QZ_tag_t box = kfix::MakeBox(), other = kfix::MakeBox();
  // Together the two faces come from different bodies; the calls below that pass a count of 1 use
  // only the first, so there just the heal value or the null count pointer is at fault.
  const QZ_tag_t mixed[] = {FaceAt(box, 2, 0), FaceAt(other, 2, 30)};
  int n = 0;
  EXPECT_EQ(QZ_FACE_make_solid_bodies(2, mixed, QZ_FACE_heal_cap_c, 0, &n, nullptr, nullptr), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_FACE_make_solid_bodies(1, mixed, 17, 0, &n, nullptr, nullptr), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_FACE_make_solid_bodies(1, mixed, QZ_FACE_heal_cap_c, 0, nullptr, nullptr, nullptr),
            QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_FACE_make_solid_bodies(1, &box, QZ_FACE_heal_cap_c, 0, &n, nullptr, nullptr), QZ_ERROR_wrong_class);
  QZ_tag_t both[] = {box, other};
  QZ_ENTITY_delete(2, both);
}

TEST(KernelSolidFromFaces, RemovedFacesBecomeSolidsAndTheRestHeals) {
  // A 20 x 20 x 4 plate with a 4 x 4 x 2 boss on top: the boss's faces go into their own solid.
  const QZ_tag_t plate = kfix::MakeBox(20, 20, 4);
  AddBlock(plate, 4, 4, 2, 0, 0, 4);
  // Six plate faces and five of the boss; the boss's base is gone in the union.
  ASSERT_EQ(Ask(QZ_BODY_ask_faces, plate).size(), 11u);
  std::vector<QZ_tag_t> boss_faces;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, plate)) {
    QZ_BOX_t bx;
    QZ_TOPOL_find_box(f, &bx);
    // Entries 2 and 5 are the lowest and highest z. The plate's sides start at 0 and fail the
    // first test, its top ends at 4 and fails the second; the boss's sides (4 to 6) and top (6 to
    // 6) pass both.
    if (bx.coord[2] > 4 - 1e-9 && bx.coord[5] > 4 + 1e-9) boss_faces.push_back(f);
  }
  ASSERT_EQ(boss_faces.size(), 5u);
  int n_solids = 0, n_rest = 0;
  QZ_tag_t *solids = nullptr, *rest = nullptr;
  // The first heal closes the new solid, the second the plate. Both are left with the same 4 x 4
  // opening.
  ASSERT_EQ(QZ_FACE_remove_to_solid_bodies(5, boss_faces.data(), QZ_FACE_heal_cap_c, QZ_FACE_heal_cap_c, 0, &n_solids,
                                           &solids, &n_rest, &rest),
            0);
  const auto made = kfix::Take(n_solids, solids);
  const auto left = kfix::Take(n_rest, rest);
  ASSERT_EQ(made.size(), 1u);
  ASSERT_EQ(left, std::vector<QZ_tag_t>{plate});
  EXPECT_NEAR(Volume(made[0]), 4 * 4 * 2, 1e-6);
  EXPECT_NEAR(Volume(plate), 20 * 20 * 4, 1e-6);
  // Eleven faces less five already leaves six, so the plate's opening must close without adding a
  // seventh.
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, plate).size(), 6u);
  for (QZ_tag_t f : boss_faces) EXPECT_FALSE(Alive(f));
  ExpectValid(made[0]);
  ExpectValid(plate);

  // A failing heal of the rest undoes the whole call.
  const auto faces = Ask(QZ_BODY_ask_faces, made[0]);
  // The solid stays where the boss stood, from z = 4 to 6, so its top is found at 6.
  QZ_tag_t top = FaceAt(made[0], 2, 6);
  EXPECT_NE(QZ_FACE_remove_to_solid_bodies(1, &top, QZ_FACE_heal_cap_c, 99, 0, nullptr, nullptr, nullptr, nullptr), 0);
  // Compares the tags and their order, which is stricter than a count: the same faces must still
  // be there.
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, made[0]), faces);
  QZ_tag_t all[] = {plate, made[0]};
  QZ_ENTITY_delete(2, all);
}

}  // namespace

}  // namespace solid_from_faces_test
