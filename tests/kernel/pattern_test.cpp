// Face patterns: a boss and a pocket copied by translations, measured by volume and face count,
// the copies' faces listed per transform with the attributes of the faces they copy, and
// refusals that leave the body.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace pattern_test {

using namespace ktest;
using kfix::ExpectValid;

namespace {

using kfix::Ask;
using kfix::Volume;

// The 10 x 20 x 30 box with a 2 x 2 x 2 block centred on its top, added or cut.
QZ_tag_t BoxWithFeature(int operation) {
  QZ_tag_t box = kfix::MakeBox(), block = 0;
  const double z = operation == QZ_TEST_unite_c ? 30 : 28;
  const QZ_AXIS2_sf_t at{{{0, 0, z}}, {{0, 0, 1}}, {{1, 0, 0}}};
  EXPECT_EQ(QZ_BODY_create_solid_block(2, 2, 2, &at, &block), 0);
  EXPECT_EQ(QZ_TEST_boolean(box, 1, &block, operation, QZ_LOGICAL_true), 0);
  return box;
}

// The faces of the feature: those within the block's reach of the top, less the top itself.
std::vector<QZ_tag_t> FeatureFaces(QZ_tag_t body) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
    QZ_BOX_t b = Box(f);
    if (b.coord[2] > 27.9 && b.coord[3] - b.coord[0] < 2.1 && b.coord[4] - b.coord[1] < 2.1) out.push_back(f);
  }
  return out;
}

QZ_tag_t Translation(double x, double y) {
  QZ_tag_t t = 0;
  const QZ_VECTOR_t v{{x, y, 0}};
  EXPECT_EQ(QZ_TRANSF_create_translation(&v, &t), 0);
  return t;
}

TEST(PatternTest, BossAndPocketCopiesByTranslation) {
  QZ_tag_t attdef = 0;
  const int fields[] = {QZ_ATTRIB_field_integer_c};
  QZ_ATTDEF_sf_t sf{};
  sf.name = "pattern_test_mark";
  sf.attdef_class = QZ_ATTDEF_class_01_c;
  sf.n_fields = 1;
  sf.field_types = fields;
  ASSERT_EQ(QZ_ATTDEF_create(&sf, &attdef), 0);
  for (int operation : {QZ_TEST_unite_c, QZ_TEST_subtract_c}) {
    QZ_tag_t body = BoxWithFeature(operation);
    std::vector<QZ_tag_t> feature = FeatureFaces(body);
    ASSERT_EQ(feature.size(), 5u);
    QZ_tag_t mark = 0;
    ASSERT_EQ(QZ_ATTRIB_create_empty(feature[0], attdef, &mark), 0);
    const QZ_tag_t moves[] = {Translation(3, 0), Translation(-3, 5)};
    const QZ_FACE_pattern_o_t o{6, QZ_pattern_check_loops_yes_c, QZ_pattern_check_fa_fa_yes_c,
                                QZ_pattern_same_face_no_c, QZ_pattern_coi_face_yes_c, {23271, 0, 21370}};
    QZ_FACE_pattern_r_t r{};
    ASSERT_EQ(QZ_FACE_pattern(5, feature.data(), 2, moves, &o, &r), 0);
    ExpectValid(body);
    EXPECT_EQ(r.result, QZ_pattern_result_ok_c);
    const double sign = operation == QZ_TEST_unite_c ? 1 : -1;
    EXPECT_NEAR(Volume(body), 6000 + sign * 8 * 3, 1e-5);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, body).size(), 21u);
    ASSERT_EQ(r.n_patterns, 2);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(r.patterns[i].status, QZ_pattern_status_ok_c);
      ASSERT_EQ(r.patterns[i].n_faces, 5);
      // Moved as its transform says, and the marked face's copy is marked.
      const double dx = i == 0 ? 3 : -3, dy = i == 0 ? 0 : 5;
      QZ_BOX_t first = Box(r.patterns[i].faces[0]), original = Box(feature[0]);
      EXPECT_NEAR(first.coord[0] - original.coord[0], dx, 1e-7);
      EXPECT_NEAR(first.coord[1] - original.coord[1], dy, 1e-7);
      int n = 0;
      QZ_tag_t *attribs = nullptr;
      ASSERT_EQ(QZ_ENTITY_ask_attribs(r.patterns[i].faces[0], attdef, &n, &attribs), 0);
      EXPECT_EQ(kfix::Take(n, attribs).size(), 1u);
    }
    QZ_FACE_pattern_r_f(&r);
    QZ_ENTITY_delete(2, moves);
    QZ_ENTITY_delete(1, &body);
  }
}

TEST(PatternTest, RefusalsLeaveTheBody) {
  QZ_tag_t body = BoxWithFeature(QZ_TEST_unite_c);
  std::vector<QZ_tag_t> feature = FeatureFaces(body);
  QZ_FACE_pattern_r_t r{};
  const QZ_tag_t away = Translation(100, 0), near = Translation(3, 0);
  // A copy off the body would float on its own.
  const QZ_tag_t both[] = {near, away};
  ASSERT_EQ(QZ_FACE_pattern(5, feature.data(), 2, both, nullptr, &r), 0);
  EXPECT_EQ(r.result, QZ_pattern_result_failed_c);
  EXPECT_EQ(r.n_patterns, 2);
  QZ_FACE_pattern_r_f(&r);
  EXPECT_NEAR(Volume(body), 6008, 1e-5);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, body).size(), 11u);
  ExpectValid(body);

  EXPECT_EQ(QZ_FACE_pattern(5, feature.data(), 1, &body, nullptr, &r), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_FACE_pattern(5, feature.data(), 0, &near, nullptr, &r), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_FACE_pattern(5, feature.data(), 1, &near, nullptr, nullptr), QZ_ERROR_bad_argument);
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(10, 4, nullptr, &sheet), 0);
  QZ_tag_t sheet_face = Ask(QZ_BODY_ask_faces, sheet)[0];
  EXPECT_EQ(QZ_FACE_pattern(1, &sheet_face, 1, &near, nullptr, &r), QZ_ERROR_bad_body_type);
  const QZ_tag_t gone[] = {body, sheet, away, near};
  QZ_ENTITY_delete(4, gone);
}

// The L solid (base z 0..5, upright x 15..20, 20 deep) with a feature in its inner corner, whose
// open edges run on the floor and up the wall: no plane closes them. A rib, the triangle (10, 5),
// (15, 5), (15, 10) in x and z, 2 thick (volume 25), added; or a notch, the block x 13..17,
// y -1..1, z 3..7 taken from the corner (volume 24), cut.
QZ_tag_t LWithCornerFeature(bool rib) {
  QZ_tag_t l = kfix::MakeLSolid(), tool = 0;
  if (rib) {
    const QZ_VECTOR_t pts[3] = {{{10, -1, 5}}, {{15, -1, 5}}, {{15, -1, 10}}};
    const QZ_BODY_sheet_planar_o_t po{1, {{{0, -1, 0}}, {{0, -1, 0}}}};
    EXPECT_EQ(QZ_BODY_create_sheet_planar(3, pts, &po, &tool), 0);
    const QZ_VECTOR_t path{{0, 2, 0}};
    int n = 0;
    EXPECT_EQ(QZ_BODY_sweep(tool, &path, QZ_LOGICAL_false, &n, nullptr, nullptr, nullptr), 0);
  } else {
    const QZ_AXIS2_sf_t at{{{15, 0, 3}}, {{0, 0, 1}}, {{1, 0, 0}}};
    EXPECT_EQ(QZ_BODY_create_solid_block(4, 2, 4, &at, &tool), 0);
  }
  EXPECT_EQ(QZ_TEST_boolean(l, 1, &tool, rib ? QZ_TEST_unite_c : QZ_TEST_subtract_c, QZ_LOGICAL_true), 0);
  return l;
}

std::vector<QZ_tag_t> FacesWithin(QZ_tag_t body, const QZ_BOX_t &room) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
    const QZ_BOX_t b = Box(f);
    bool inside = true;
    for (int k = 0; k < 3; ++k) inside = inside && b.coord[k] > room.coord[k] - 1e-6 && b.coord[k + 3] < room.coord[k + 3] + 1e-6;
    if (inside) out.push_back(f);
  }
  return out;
}

// Copies 5 either side along y: the rib adds 2 x 25, the notch takes 2 x 24; each transform's entry
// is ok with as many faces as the feature has, moved by its transform.
TEST(PatternTest, ACornerFeatureNoPlaneClosesIsCopiedAsMaterialAndVoid) {
  const struct Case {
    bool rib;
    QZ_BOX_t room;
    size_t faces;
    double before, after;
  } cases[] = {{true, {{10, -1, 5, 15, 1, 10}}, 3, 6525, 6575}, {false, {{13, -1, 3, 17, 1, 7}}, 6, 6476, 6428}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rib ? "rib" : "notch");
    const QZ_tag_t body = LWithCornerFeature(c.rib);
    ASSERT_NEAR(Volume(body), c.before, 1e-6);
    std::vector<QZ_tag_t> feature = FacesWithin(body, c.room);
    ASSERT_EQ(feature.size(), c.faces);
    const size_t faces_before = Ask(QZ_BODY_ask_faces, body).size();
    const QZ_tag_t moves[] = {Translation(0, 5), Translation(0, -5)};
    QZ_FACE_pattern_r_t r{};
    ASSERT_EQ(QZ_FACE_pattern(static_cast<int>(feature.size()), feature.data(), 2, moves, nullptr, &r), 0);
    EXPECT_EQ(r.result, QZ_pattern_result_ok_c);
    ExpectValid(body);
    EXPECT_EQ(kfix::SolidRegions(body), 1);
    EXPECT_NEAR(Volume(body), c.after, 1e-6);
    ASSERT_EQ(r.n_patterns, 2);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(r.patterns[i].status, QZ_pattern_status_ok_c);
      ASSERT_EQ(static_cast<size_t>(r.patterns[i].n_faces), c.faces);
      QZ_BOX_t moved = c.room;
      moved.coord[1] += i == 0 ? 5 : -5;
      moved.coord[4] += i == 0 ? 5 : -5;
      const std::vector<QZ_tag_t> there = FacesWithin(body, moved);
      for (int k = 0; k < r.patterns[i].n_faces; ++k) EXPECT_TRUE(kbt::Contains(there, r.patterns[i].faces[k])) << k;
    }
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, body).size(), faces_before + 2 * c.faces);
    for (QZ_tag_t f : feature) EXPECT_TRUE(kfix::Alive(f));
    QZ_FACE_pattern_r_f(&r);

    // A copy moved off the body refuses them all; nothing changes.
    const QZ_tag_t away[] = {Translation(0, 3), Translation(0, 50)};
    ASSERT_EQ(QZ_FACE_pattern(static_cast<int>(feature.size()), feature.data(), 2, away, nullptr, &r), 0);
    EXPECT_EQ(r.result, QZ_pattern_result_failed_c);
    EXPECT_EQ(r.n_patterns, 2);
    QZ_FACE_pattern_r_f(&r);
    EXPECT_NEAR(Volume(body), c.after, 1e-6);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, body).size(), faces_before + 2 * c.faces);
    ExpectValid(body);
    QZ_ENTITY_delete(2, moves);
    QZ_ENTITY_delete(2, away);
    QZ_ENTITY_delete(1, &body);
  }
}

// An L of thickness 1 (base x 0..30 on z 0..1, wall x 0..1 to z 30, y 0..20) with a rib pressed
// into its inner corner: the rib's material (x, z >= 1, x + z <= 7, y 5..11: 108) and, from the
// outer corner, its hollow (x + z <= 5, y 6..10: 50, through the corner and into the rib). Neither
// skin's open edges lie in one plane.
QZ_tag_t LWithPressedRib() {
  // The section in the plane y = at, swept `width` along +y.
  auto prism = [](std::vector<QZ_VECTOR_t> pts, double at, double width) {
    QZ_tag_t tool = 0;
    for (QZ_VECTOR_t &p : pts) p.coord[1] = at;
    const QZ_BODY_sheet_planar_o_t po{1, {{{0, at, 0}}, {{0, -1, 0}}}};
    EXPECT_EQ(QZ_BODY_create_sheet_planar(static_cast<int>(pts.size()), pts.data(), &po, &tool), 0);
    const QZ_VECTOR_t path{{0, width, 0}};
    int n = 0;
    EXPECT_EQ(QZ_BODY_sweep(tool, &path, QZ_LOGICAL_false, &n, nullptr, nullptr, nullptr), 0);
    return tool;
  };
  QZ_tag_t l = prism({{{0, 0, 0}}, {{30, 0, 0}}, {{30, 0, 1}}, {{1, 0, 1}}, {{1, 0, 30}}, {{0, 0, 30}}}, 0, 20);
  l = kbt::Combine(l, prism({{{1, 0, 1}}, {{7, 0, 1}}, {{1, 0, 7}}}, 5, 6), QZ_boolean_unite_c);
  return kbt::Combine(l, prism({{{-1, 0, -1}}, {{6, 0, -1}}, {{-1, 0, 6}}}, 6, 4), QZ_boolean_subtract_c);
}

// Each copy of a pressed rib adds what the rib added: its material and its hollow through the
// sheet. The L's rib adds 108 - 50 = 58. The bracket's gusset (rib and hollow across the bend's
// cylinders, width 3, size 5) adds 35.356737: healed of both skins at once, its copy took the
// material and none of the hollow (11.013050 too much).
TEST(PatternTest, APressedRibsCopyTakesItsHollowThroughTheSheet) {
  const struct Case {
    const char *name;
    bool gusset;
    QZ_BOX_t room;  // holds the rib's faces and no other
    double shift, before, adds;
    size_t faces_added;  // the copy's 6, and on the bracket the two bend faces it cuts across
  } cases[] = {
      {"L's rib", false, {{0, 5, 0, 7, 11, 7}}, 8, 1238, 58, 6},
      {"bracket's gusset", true, {{-20, 1.8, -1, 20, 4.9, 20}}, 10.0 / 3, 258.918682362, 35.356737, 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t body = c.gusset ? kfix::ReceiveBody(KERNEL_TEST_DATA "/gusset_bracket.brep") : LWithPressedRib();
    ASSERT_NEAR(Volume(body), c.before, 1e-6);
    ExpectValid(body);
    const std::vector<QZ_tag_t> feature = FacesWithin(body, c.room);
    ASSERT_EQ(feature.size(), 6u);
    const size_t faces_before = Ask(QZ_BODY_ask_faces, body).size();
    const QZ_tag_t moves[] = {Translation(0, c.shift)};
    QZ_FACE_pattern_r_t r{};
    ASSERT_EQ(QZ_FACE_pattern(6, feature.data(), 1, moves, nullptr, &r), 0);
    EXPECT_EQ(r.result, QZ_pattern_result_ok_c);
    ExpectValid(body);
    EXPECT_EQ(kfix::SolidRegions(body), 1);
    EXPECT_NEAR(Volume(body), c.before + c.adds, 1e-6);
    ASSERT_EQ(r.n_patterns, 1);
    EXPECT_EQ(r.patterns[0].status, QZ_pattern_status_ok_c);
    // The copy's faces, one per face copied (a hollow's wall the sheet's skin cut in two is whole).
    EXPECT_EQ(r.patterns[0].n_faces, 6);
    QZ_BOX_t moved = c.room;
    moved.coord[1] += c.shift;
    moved.coord[4] += c.shift;
    const std::vector<QZ_tag_t> there = FacesWithin(body, moved);
    EXPECT_EQ(there.size(), 6u);
    for (int k = 0; k < r.patterns[0].n_faces; ++k) EXPECT_TRUE(kbt::Contains(there, r.patterns[0].faces[k])) << k;
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, body).size(), faces_before + c.faces_added);
    QZ_FACE_pattern_r_f(&r);
    QZ_ENTITY_delete(1, moves);
    QZ_tag_t b = body;
    QZ_ENTITY_delete(1, &b);
  }
}

}  // namespace

}  // namespace pattern_test
