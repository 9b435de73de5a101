// Faces given a radius by QZ_FACE_change_2 (a bend's two faces resized between their flanges) and
// blend faces remade at their radius between moved neighbours by QZ_FACE_change.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace face_change_radius_test {

namespace {

const double kPi = 3.14159265358979323846;

using kbt::Block;
using kbt::FaceAt;

QZ_tag_t EdgeAlongYAt(QZ_tag_t body, double x, double z) {
  QZ_tag_t found = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    const QZ_BOX_t b = ktest::Box(e);
    if (std::fabs(b.coord[0] - x) < 1e-9 && std::fabs(b.coord[3] - x) < 1e-9 && std::fabs(b.coord[2] - z) < 1e-9 &&
        std::fabs(b.coord[5] - z) < 1e-9)
      found = e;
  }
  return found;
}

void Round(QZ_tag_t body, const std::vector<std::pair<QZ_tag_t, double>> &edges) {
  for (const auto &[edge, r] : edges) {
    int n = 0;
    QZ_tag_t *done = nullptr;
    ASSERT_EQ(QZ_EDGE_set_blend_constant(1, &edge, r, nullptr, &n, &done), 0);
    QZ_MEMORY_free(done);
  }
  int n_blends = 0, fault = 0;
  ASSERT_EQ(QZ_BODY_fix_blends(body, nullptr, &n_blends, nullptr, nullptr, nullptr, &fault, nullptr, nullptr), 0);
  ASSERT_EQ(fault, QZ_blend_fault_no_fault_c);
}

// The body's cylindrical faces with their surfaces' values.
std::vector<std::pair<QZ_tag_t, QZ_CYL_sf_t>> Cylinders(QZ_tag_t body) {
  std::vector<std::pair<QZ_tag_t, QZ_CYL_sf_t>> out;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    EXPECT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
    if (ktest::ClassOf(surf) != QZ_CLASS_cyl) continue;
    QZ_CYL_sf_t sf{};
    EXPECT_EQ(QZ_CYL_ask(surf, &sf), 0);
    out.emplace_back(f, sf);
  }
  return out;
}

// The axis passes through (x, ., z) and runs along y.
void ExpectAxisAlongYThrough(const QZ_CYL_sf_t &sf, double x, double z) {
  const QZ_VECTOR_t &a = sf.basis_set.axis, &p = sf.basis_set.location;
  EXPECT_NEAR(std::fabs(a.coord[1]), 1, 1e-12);
  EXPECT_NEAR(p.coord[0], x, 1e-9);
  EXPECT_NEAR(p.coord[2], z, 1e-9);
}

// An L of two plates 1 thick, width 10 along y: the horizontal one x in [0, 20], z in [0, 1], the
// upright one x in [0, 1], z in [0, 15]; its outer corner rounded r_inner + 1 and its inner
// corner r_inner, about one axis.
QZ_tag_t RoundedL(double r_inner) {
  QZ_tag_t l = kbt::Combine(Block(20, 10, 15, 10, 0, 0), Block(19, 12, 14, 10.5, 0, 1), QZ_boolean_subtract_c);
  Round(l, {{EdgeAlongYAt(l, 0, 0), r_inner + 1}});
  Round(l, {{EdgeAlongYAt(l, 1, 1), r_inner}});
  return l;
}

// The L's section: 20 + 15 - 1 less the corners, (1 - pi/4) (r_outer^2 - r_inner^2).
double LVolume(double r_inner) { return 10 * (34 - (1 - kPi / 4) * (2 * r_inner + 1)); }

TEST(KernelFaceChangeRadius, ABendsFacesTakeNewRadiiBetweenTheirFlanges) {
  const QZ_tag_t l = RoundedL(1);
  ASSERT_NEAR(kfix::Volume(l), LVolume(1), 1e-6);
  const auto before = Cylinders(l);
  ASSERT_EQ(before.size(), 2u);
  const size_t flats = kfix::Ask(QZ_BODY_ask_faces, l).size();
  // Inner radius 1 -> 2 and outer 2 -> 3: one new axis at (3, ., 3), the flanges' planes kept.
  const QZ_FACE_change_value_o_t inner{5, QZ_FACE_value_radius_c, 2, {0, 0, 0, 0}, 18441};
  const QZ_FACE_change_value_o_t outer{5, QZ_FACE_value_radius_c, 3, {0, 0, 0, 0}, 18441};
  const QZ_FACE_change_2_t changes[2] = {
      {.type = QZ_FACE_change_value_c, .offset = 0, .transf = 0, .surf = 0, .sense = 0, .value_options = &inner},
      {.type = QZ_FACE_change_value_c, .offset = 0, .transf = 0, .surf = 0, .sense = 0, .value_options = &outer}};
  QZ_tag_t faces[2];
  int index[2];
  for (int i = 0; i < 2; ++i) {
    faces[i] = before[i].first;
    index[i] = before[i].second.radius < 1.5 ? 0 : 1;
  }
  const QZ_FACE_change_o_t options{9, 0};
  QZ_TOPOL_track_r_t tracking{};
  QZ_local_r_t results{};
  ASSERT_EQ(QZ_FACE_change_2(2, faces, index, 2, changes, 1e-6, &options, &tracking, &results), 0);
  EXPECT_EQ(results.status, QZ_local_status_ok_c);
  EXPECT_EQ(tracking.n_track_records, 2);
  QZ_TOPOL_track_r_f(&tracking);
  QZ_local_r_f(&results);
  kfix::ExpectValid(l);
  EXPECT_NEAR(kfix::Volume(l), LVolume(2), 1e-6);
  const auto after = Cylinders(l);
  ASSERT_EQ(after.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(after[i].first, before[i].first);  // the faces keep their tags
    EXPECT_NEAR(after[i].second.radius, before[i].second.radius + 1, 1e-12);
    ExpectAxisAlongYThrough(after[i].second, 3, 3);
  }
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, l).size(), flats);
  // The flanges' outer planes did not move.
  EXPECT_NE(FaceAt(l, 0, 0), 0);
  EXPECT_NE(FaceAt(l, 2, 0), 0);
  QZ_ENTITY_delete(1, &l);
}

// A bend cut from a solid cylinder (seam at angle 0, towards +x) by booleans: the quarter tube of
// radii 1 and 2 about (0, ., 2) below z = 2 and right of x = 0, between a plate x in [-10, 0], z in
// [0, 1] and an upright x in [1, 2], z in [2, 12], width 10 along y. The edges where the tube meets
// the upright lie on the old seam and keep its two curves on the cylinder, though each bounds the
// face once. Radii 2 and 3: one new axis at (-1, ., 3), the section 18 + 5π/4.
TEST(KernelFaceChangeRadius, ABendCutFromASolidCylinderFindsBothFlanges) {
  const QZ_AXIS2_sf_t frame{{{0, 0, 2}}, {{0, 1, 0}}, {{1, 0, 0}}};
  QZ_tag_t tube = 0, core = 0;
  ASSERT_EQ(QZ_BODY_create_solid_cyl(2, 10, &frame, &tube), 0);
  ASSERT_EQ(QZ_BODY_create_solid_cyl(1, 10, &frame, &core), 0);
  // Pieces lying in one plane merge, as a bend's flanges do.
  const auto merged = [](QZ_tag_t target, std::vector<QZ_tag_t> tools, int function) {
    QZ_BODY_boolean_o_t o;
    EXPECT_EQ(QZ_BODY_boolean_o_m(&o), 0);
    o.function = function;
    o.merge_imprinted = QZ_LOGICAL_true;
    QZ_boolean_r_t r{};
    EXPECT_EQ(QZ_BODY_boolean_2(target, static_cast<int>(tools.size()), tools.data(), &o, nullptr, &r), 0);
    EXPECT_EQ(r.result, QZ_boolean_result_success_c);
    QZ_boolean_r_f(&r);
  };
  merged(tube, {core, Block(6, 12, 6, -3, 5, -1), Block(6, 12, 6, 0, 5, 2)}, QZ_boolean_subtract_c);
  const QZ_tag_t l = Block(10, 10, 1, -5, 5, 0);
  merged(l, {tube, Block(1, 10, 10, 1.5, 5, 2)}, QZ_boolean_unite_c);
  ASSERT_NEAR(kfix::Volume(l), 10 * (20 + 0.75 * kPi), 1e-6);
  const auto before = Cylinders(l);
  ASSERT_EQ(before.size(), 2u);
  const QZ_FACE_change_value_o_t radius[2] = {{5, QZ_FACE_value_radius_c, 2, {0, 0, 0, 0}, 18441},
                                              {5, QZ_FACE_value_radius_c, 3, {0, 0, 0, 0}, 18441}};
  const QZ_FACE_change_2_t changes[2] = {
      {.type = QZ_FACE_change_value_c, .offset = 0, .transf = 0, .surf = 0, .sense = 0, .value_options = &radius[0]},
      {.type = QZ_FACE_change_value_c, .offset = 0, .transf = 0, .surf = 0, .sense = 0, .value_options = &radius[1]}};
  const QZ_tag_t faces[2] = {before[0].first, before[1].first};
  const int index[2] = {before[0].second.radius < 1.5 ? 0 : 1, before[1].second.radius < 1.5 ? 0 : 1};
  QZ_local_r_t results{};
  ASSERT_EQ(QZ_FACE_change_2(2, faces, index, 2, changes, 1e-6, nullptr, nullptr, &results), 0);
  EXPECT_EQ(results.status, QZ_local_status_ok_c);
  QZ_local_r_f(&results);
  kfix::ExpectValid(l);
  EXPECT_NEAR(kfix::Volume(l), 180 + 12.5 * kPi, 1e-6);
  const auto after = Cylinders(l);
  ASSERT_EQ(after.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(after[i].first, before[i].first);
    EXPECT_NEAR(after[i].second.radius, before[i].second.radius + 1, 1e-12);
    ExpectAxisAlongYThrough(after[i].second, -1, 3);
  }
  QZ_ENTITY_delete(1, &l);
}

TEST(KernelFaceChangeRadius, ABlendIsRemadeAtItsRadiusBetweenItsMovedNeighbours) {
  // Block 100 x 50 x 20, its top edge on y = -25 rounded r 2; the top rises by 5.
  const QZ_tag_t block = Block(100, 50, 20, 0, 0, 0);
  const QZ_tag_t top = FaceAt(block, 2, 20);
  QZ_tag_t edge = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, top)) {
    const QZ_BOX_t b = ktest::Box(e);
    if (std::fabs(b.coord[1] + 25) < 1e-9 && std::fabs(b.coord[4] + 25) < 1e-9) edge = e;
  }
  ASSERT_NE(edge, 0);
  Round(block, {{edge, 2}});
  const auto blends = Cylinders(block);
  ASSERT_EQ(blends.size(), 1u);
  QZ_tag_t up = 0;
  const QZ_VECTOR_t by{{0, 0, 5}};
  ASSERT_EQ(QZ_TRANSF_create_translation(&by, &up), 0);
  const QZ_FACE_change_t changes[2] = {
      {.type = QZ_FACE_change_transform_c, .offset = 0, .transf = up, .surf = 0, .sense = 0},
      {.type = QZ_FACE_change_value_c, .offset = 0, .transf = 0, .surf = 0, .sense = 0}};
  const QZ_tag_t faces[2] = {FaceAt(block, 2, 20), blends[0].first};
  const int index[2] = {0, 1};
  QZ_local_r_t results{};
  ASSERT_EQ(QZ_FACE_change(2, faces, index, 2, changes, 1e-6, nullptr, nullptr, &results), 0);
  EXPECT_EQ(results.status, QZ_local_status_ok_c);
  QZ_local_r_f(&results);
  kfix::ExpectValid(block);
  EXPECT_NEAR(kfix::Volume(block), 125000 - (4 - kPi) * 100, 1e-6);
  const auto remade = Cylinders(block);
  ASSERT_EQ(remade.size(), 1u);
  EXPECT_EQ(remade[0].first, blends[0].first);
  EXPECT_NEAR(remade[0].second.radius, 2, 1e-12);
  const QZ_VECTOR_t &at = remade[0].second.basis_set.location;
  EXPECT_NEAR(at.coord[1], -23, 1e-9);
  EXPECT_NEAR(at.coord[2], 23, 1e-9);
  QZ_ENTITY_delete(1, &up);
  QZ_ENTITY_delete(1, &block);
}

TEST(KernelFaceChangeRadius, FacesThatCannotTakeARadiusAreRefusedUnchanged) {
  const QZ_FACE_change_value_o_t two{5, QZ_FACE_value_radius_c, 2, {0, 0, 0, 0}, 18441};
  const QZ_FACE_change_value_o_t none{5, QZ_FACE_value_radius_c, 0, {0, 0, 0, 0}, 18441};
  const QZ_FACE_change_value_o_t other{5, 22200, 2, {0, 0, 0, 0}, 18441};
  enum Pick { kPlane, kRodSide, kBend };
  const struct Case {
    const char *name;
    Pick pick;
    const QZ_FACE_change_value_o_t *record;
    QZ_error_t error;  // else refused by status
  } cases[] = {
      {"a plane", kPlane, &two, QZ_ERROR_wrong_class},
      {"a cylinder without tangent neighbours", kRodSide, &two, 0},
      {"a radius of 0", kBend, &none, QZ_ERROR_bad_argument},
      {"a value of another type", kBend, &other, QZ_ERROR_bad_argument},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t body = c.pick == kRodSide ? kbt::Rod(5, 20, 0, 0, 0) : RoundedL(1);
    const double volume = kfix::Volume(body);
    const QZ_tag_t face = c.pick == kPlane     ? FaceAt(body, 2, 0)
                          : c.pick == kRodSide ? ktest::FaceOfClass(body, QZ_CLASS_cyl)
                                               : Cylinders(body)[0].first;
    ASSERT_NE(face, 0);
    const QZ_FACE_change_2_t change{
        .type = QZ_FACE_change_value_c, .offset = 0, .transf = 0, .surf = 0, .sense = 0, .value_options = c.record};
    const int index = 0;
    QZ_local_r_t results{};
    const QZ_error_t e = QZ_FACE_change_2(1, &face, &index, 1, &change, 1e-6, nullptr, nullptr, &results);
    EXPECT_EQ(e, c.error);
    if (!c.error) {
      EXPECT_EQ(results.status, QZ_local_status_failed_c);
    }
    QZ_local_r_f(&results);
    EXPECT_NEAR(kfix::Volume(body), volume, 1e-9);
    kfix::ExpectValid(body);
    QZ_ENTITY_delete(1, &body);
  }
}

TEST(KernelFaceChangeRadius, TheDistanceKindOffsetsLikeTheOffsetKind) {
  const QZ_tag_t block = Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t top = FaceAt(block, 2, 10);
  const QZ_FACE_change_t change{.type = QZ_FACE_change_distance_c, .offset = 5, .transf = 0, .surf = 0, .sense = 0};
  const int index = 0;
  QZ_local_r_t results{};
  ASSERT_EQ(QZ_FACE_change(1, &top, &index, 1, &change, 1e-6, nullptr, nullptr, &results), 0);
  EXPECT_EQ(results.status, QZ_local_status_ok_c);
  QZ_local_r_f(&results);
  EXPECT_NEAR(kfix::Volume(block), 1500, 1e-9);
  QZ_ENTITY_delete(1, &block);
}

}  // namespace

}  // namespace face_change_radius_test
