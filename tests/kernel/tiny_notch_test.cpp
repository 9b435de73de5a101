// Notches a few micrometres across at a concave corner: the subtraction cuts them, or answers
// that it could not; it never reports success with the notch left out. A face moved level with a
// notch's bottom, or a notch's bottom moved up to close it, takes the walls that shrink to nothing
// away.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <kernel_fixtures.h>

#include <cmath>

namespace tiny_notch_test {

namespace {

// A plate x -10..10, y -5..5, z 0..1 with the blocks x 5..10 and x -10..-5 over y 0..5 taken off
// (under the default reach, which leaves the corner's vertices claiming some 5e-6 of room): a
// tongue x -5..5, y 0..5 with concave corner edges at x +-5, y 0. Volume 150, 10 faces.
QZ_tag_t Shoulder() {
  QZ_tag_t plate = kbt::Block(20, 10, 1, 0, 0, 0);
  kbt::Combine(plate, kbt::Block(5, 6, 1.2, 7.5, 3, -0.1), QZ_boolean_subtract_c);
  kbt::Combine(plate, kbt::Block(5, 6, 1.2, -7.5, 3, -0.1), QZ_boolean_subtract_c);
  return plate;
}

size_t Faces(QZ_tag_t body) { return kfix::Ask(QZ_BODY_ask_faces, body).size(); }

// The face in the plane coordinate[axis] == value reaching in x from x0 to x1; 0 when none.
QZ_tag_t FaceSpanning(QZ_tag_t body, int axis, double value, double x0, double x1) {
  for (QZ_tag_t f : kbt::FacesAt(body, axis, value)) {
    const QZ_BOX_t b = ktest::Box(f);
    if (std::fabs(b.coord[0] - x0) < 1e-7 && std::fabs(b.coord[3] - x1) < 1e-7) return f;
  }
  return 0;
}

QZ_boolean_r_t Subtract(QZ_tag_t target, QZ_tag_t tool, double reach) {
  QZ_BODY_boolean_o_t o;
  EXPECT_EQ(QZ_BODY_boolean_o_m(&o), 0);
  o.function = QZ_boolean_subtract_c;
  o.default_tol = reach;
  QZ_boolean_r_t r{};
  EXPECT_EQ(QZ_BODY_boolean_2(target, 1, &tool, &o, nullptr, &r), 0);
  return r;
}

// The prism x 5-w..5, y -1e-6..2e-6, z -1e-5..1 in the corner: the notch w by 1e-6 is cut, the
// shoulder and the tongue's side each split round it (4 faces more), under the default reach or
// none. Narrower than the corner vertices' room (w 2e-6), the modeller drops the cut; the run
// is made again on copies claiming only the room their geometry needs.
TEST(TinyNotch, ACornerNotchNarrowerThanTheVerticesRoomIsCut) {
  for (double w : {1e-4, 1e-5, 2e-6}) {
    for (double reach : {1e-5, 0.0}) {
      SCOPED_TRACE(testing::Message() << "w " << w << " reach " << reach);
      QZ_tag_t plate = Shoulder();
      ASSERT_EQ(Faces(plate), 10u);
      QZ_boolean_r_t r = Subtract(plate, kbt::Block(w, 3e-6, 1 + 1e-5, 5 - w / 2, 0.5e-6, -1e-5), reach);
      EXPECT_EQ(r.result, QZ_boolean_result_success_c);
      QZ_boolean_r_f(&r);
      EXPECT_EQ(Faces(plate), 14u);
      EXPECT_NE(FaceSpanning(plate, 1, -1e-6, 5 - w, 5), 0);  // the notch's bottom
      EXPECT_LT(kfix::Volume(plate), 150);
      kfix::ExpectValid(plate);
      QZ_ENTITY_delete(1, &plate);
    }
  }
}

// Without the exact run on tightened copies the narrow notch cannot be had: the boolean says it
// failed and the plate stays as it was.
TEST(TinyNotch, ACutTheModellerDropsIsAFailureNotASuccess) {
  QZ_tag_t plate = Shoulder();
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, plate);
  const double w = 2e-6;
  QZ_tag_t tool = kbt::Block(w, 3e-6, 1 + 1e-5, 5 - w / 2, 0.5e-6, -1e-5);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:tightened", 1), 0);
  QZ_boolean_r_t r = Subtract(plate, tool, 0);
  EXPECT_EQ(r.result, QZ_boolean_result_failed_c);
  QZ_boolean_r_f(&r);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, plate), faces);
  EXPECT_NEAR(kfix::Volume(plate), 150, 1e-12);
  EXPECT_TRUE(kfix::Alive(tool));
  QZ_ENTITY_delete(1, &tool);
  QZ_ENTITY_delete(1, &plate);
}

// The bottom of the notch x 6..8, y -1..0 in the shoulder moved up by the notch's depth: the
// walls go, the plate is whole again (150), the bottom lies in y = 0 keeping its tag.
TEST(TinyNotch, ANotchsBottomMovedUpByItsDepthClosesIt) {
  QZ_tag_t plate = Shoulder();
  kbt::Combine(plate, kbt::Block(2, 1.5, 1.2, 7, -0.25, -0.1), QZ_boolean_subtract_c);
  ASSERT_NEAR(kfix::Volume(plate), 148, 1e-9);
  const QZ_tag_t bottom = kbt::FaceAt(plate, 1, -1);
  ASSERT_NE(bottom, 0);
  const double up = 1;
  ASSERT_EQ(QZ_FACE_offset(1, &bottom, &up, 1e-8, QZ_LOGICAL_false), 0);
  EXPECT_NEAR(kfix::Volume(plate), 150, 1e-9);
  ASSERT_TRUE(kfix::Alive(bottom));
  const QZ_BOX_t b = ktest::Box(bottom);
  EXPECT_NEAR(b.coord[1], 0, 1e-9);
  EXPECT_NEAR(b.coord[4], 0, 1e-9);
  EXPECT_TRUE(kbt::FacesAt(plate, 1, -1).empty());
  kfix::ExpectValid(plate);
  QZ_ENTITY_delete(1, &plate);
}

// The plate 20 x 10 x 1 with its side y = -5 split at x = 0 and a notch 1e-6 square cut at the
// split into the half x < 0: that half moved in by 1e-6, level with the notch's bottom, as the
// library asks it (options of the relief rebuild). The notch's wall goes; 1e-5 comes off.
TEST(TinyNotch, ASideMovedLevelWithANotchBesideItTakesTheWallAway) {
  QZ_tag_t plate = kbt::Block(20, 10, 1, 0, 0, 0);
  kbt::Imprint(kbt::FaceAt(plate, 1, -5), kbt::Line(0, -5, 0, 0, 0, 1), 0, 1);
  QZ_boolean_r_t r = Subtract(plate, kbt::Block(1e-6, 2e-6, 1 + 1e-5, -0.5e-6, -5, -1e-5), 0);
  ASSERT_EQ(r.result, QZ_boolean_result_success_c);
  QZ_boolean_r_f(&r);
  const double volume = kfix::Volume(plate);
  const QZ_tag_t half = FaceSpanning(plate, 1, -5, -10, -1e-6);
  ASSERT_NE(half, 0);
  QZ_FACE_offset_o_t options{};
  options.o_t_version = 10;
  options.check_fa_fa = QZ_check_fa_fa_yes_c;
  options.offset_step = 22150;
  options.self_int = 22310;
  options.update = 22640;
  options.allow_disjoint = 24120;
  options.tracking_style = 24280;
  options.blend_style = 24320;
  options.report = 24330;
  QZ_local_r_t res{};
  const double in = -1e-6;
  ASSERT_EQ(QZ_FACE_offset_2(1, &half, &in, 1e-8, &options, nullptr, &res), 0);
  EXPECT_EQ(res.status, QZ_local_status_ok_c);
  QZ_local_r_f(&res);
  EXPECT_NEAR(kfix::Volume(plate), volume - 1e-5, 1e-11);
  ASSERT_TRUE(kfix::Alive(half));
  EXPECT_NEAR(ktest::Box(half).coord[1], -5 + 1e-6, 1e-10);
  kfix::ExpectValid(plate);
  QZ_ENTITY_delete(1, &plate);
}

// The tongue's side moved back by the notch's width first (the face offset), so that the notch,
// 2e-6 by 1e-6, reaches from the side to the corner it left: on the shoulder built by booleans
// and on one extruded from its outline (vertices claiming no room), with the library's options
// (merging, the default reach) and without. The notch is cut exactly, its bottom in y = -1e-6 and
// the side still one plane, taking 2e-12: the extruded plate under the default reach once came
// out with no notch, the side twisted into the corner and 3e-6 gone, reported as success (the
// volume taken is now held to what the tool's box can hold, and the exact run decides).
TEST(TinyNotch, ACornerNotchBesideASideMovedBackIsCutExactly) {
  const double w = 2e-6;
  struct Row {
    bool extruded, merge;
    double reach;
  };
  const Row rows[] = {{true, true, 1e-5}, {true, false, 1e-5}, {true, true, 0}, {true, false, 0},
                      {false, true, 1e-5}, {false, false, 0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << (row.extruded ? "extruded" : "by booleans") << " merge " << row.merge
                                    << " reach " << row.reach);
    QZ_tag_t plate = 0;
    if (row.extruded) {
      const kbt::PolygonSheet outline = kbt::MakePolygonSheet(
          {{-10, -5, 0}, {10, -5, 0}, {10, 0, 0}, {5, 0, 0}, {5, 5, 0}, {-5, 5, 0}, {-5, 0, 0}, {-10, 0, 0}});
      const QZ_VECTOR_t up{{0, 0, 1}};
      const QZ_BODY_extrude_o_t o{1, {QZ_bound_type_distance_c, QZ_LOGICAL_true, 0.0},
                                  {QZ_bound_type_distance_c, QZ_LOGICAL_true, 1.0}};
      ASSERT_EQ(QZ_BODY_extrude(outline.sheet, &up, &o, &plate, nullptr, nullptr), 0);
      QZ_tag_t sheet = outline.sheet;
      QZ_ENTITY_delete(1, &sheet);
    } else {
      plate = Shoulder();
    }
    const QZ_tag_t side = kbt::FaceAt(plate, 0, 5);
    ASSERT_NE(side, 0);
    const double back = -w;
    ASSERT_EQ(QZ_FACE_offset(1, &side, &back, 1e-8, QZ_LOGICAL_false), 0);
    const double before = kfix::Volume(plate);
    ASSERT_NEAR(before, 150 - 5 * w, 1e-11);
    const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, plate);
    QZ_tag_t tool = kbt::Block(w, 3e-6, 1 + 1e-5, 5 - w / 2, 0.5e-6, -1e-5);
    QZ_BODY_boolean_o_t o;
    ASSERT_EQ(QZ_BODY_boolean_o_m(&o), 0);
    o.function = QZ_boolean_subtract_c;
    o.default_tol = row.reach;
    o.merge_imprinted = row.merge ? QZ_LOGICAL_true : QZ_LOGICAL_false;
    int n = 0;
    QZ_tag_t *bodies = nullptr;
    EXPECT_EQ(QZ_BODY_boolean(plate, 1, &tool, &o, &n, &bodies), QZ_ERROR_no_errors);
    QZ_MEMORY_free(bodies);
    EXPECT_NEAR(kfix::Volume(plate), before - w * 1e-6 * 1, 1e-10);
    EXPECT_NE(FaceSpanning(plate, 1, -1e-6, 5 - w, 5), 0);  // the notch's bottom
    EXPECT_GT(kfix::Ask(QZ_BODY_ask_faces, plate).size(), faces.size());
    ASSERT_TRUE(kfix::Alive(side));
    const QZ_BOX_t b = ktest::Box(side);
    EXPECT_NEAR(b.coord[0], 5 - w, 1e-12);
    EXPECT_NEAR(b.coord[3], 5 - w, 1e-12);
    kfix::ExpectValid(plate);
    QZ_ENTITY_delete(1, &plate);
  }
}

}  // namespace

}  // namespace tiny_notch_test
