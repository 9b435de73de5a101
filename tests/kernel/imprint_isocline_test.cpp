// Isoclines imprinted on faces: where the face's normal makes an angle with a direction.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "kernel_fixtures.h"

namespace imprint_isocline_test {

namespace {

using namespace kbt;
using kfix::Ask;
using kfix::ExpectValid;
using ktest::FaceOfClass;
using ktest::Box;

// The mass-property amount of an edge is its length.
double Length(QZ_tag_t edge) { return Area(edge); }

struct Sides {
  std::vector<QZ_tag_t> over, under;
};

QZ_error_t Imprint(QZ_tag_t face, QZ_VECTOR_t dir, double angle, Sides *out, double tolerance = 1e-6) {
  int n_over = 0, n_under = 0;
  QZ_tag_t *over = nullptr, *under = nullptr;
  const QZ_error_t e =
      QZ_FACE_imprint_curves_isocline(1, &face, &dir, angle, tolerance, &n_over, &over, &n_under, &under);
  out->over = kfix::Take(n_over, over);
  out->under = kfix::Take(n_under, under);
  return e;
}

TEST(KernelImprintIsocline, CylinderSideSplitsAlongTheRulingsOfTheAngle) {
  // Radius 5, height 20: the side is 200 pi. Seen along x the normal makes angle a with the
  // direction at u = +-acos(cos a / |cos of the direction's tilt|); the piece under the angle is
  // the one facing the direction, reaching out to x = 5.
  const struct {
    const char *name;
    QZ_VECTOR_t dir;
    double angle, under_area, under_xmin;
  } cases[] = {
      {"silhouette across the axis", {{1, 0, 0}}, M_PI / 2, 100 * M_PI, 0},
      {"sixty degrees across the axis", {{1, 0, 0}}, M_PI / 3, 200 * M_PI / 3, 2.5},
      {"tilted direction, not unit", {{2, 0, 2}}, M_PI / 3, 50 * M_PI, 5 / std::sqrt(2.0)},
  };
  QZ_tag_t mark = Def("test/kiso_mark");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_tag_t cyl = kfix::MakeCylinder(5, 20);
    QZ_tag_t side = FaceOfClass(cyl, QZ_CLASS_cyl);
    ASSERT_TRUE(side);
    Put(side, mark, 4);
    Sides got;
    ASSERT_EQ(Imprint(side, c.dir, c.angle, &got), 0);
    ExpectValid(cyl);
    ASSERT_EQ(got.over.size(), 1u);
    ASSERT_EQ(got.under.size(), 1u);
    EXPECT_TRUE(got.over[0] == side || got.under[0] == side);
    EXPECT_NEAR(Area(got.under[0]), c.under_area, 1e-6);
    EXPECT_NEAR(Area(got.over[0]), 200 * M_PI - c.under_area, 1e-6);
    const QZ_BOX_t ub = Box(got.under[0]), ob = Box(got.over[0]);
    EXPECT_NEAR(ub.coord[0], c.under_xmin, 1e-6);
    EXPECT_NEAR(ub.coord[3], 5, 1e-6);
    EXPECT_NEAR(ob.coord[3], c.under_xmin, 1e-6);
    EXPECT_NEAR(ob.coord[0], -5, 1e-6);
    auto faces = Ask(QZ_BODY_ask_faces, cyl);
    EXPECT_EQ(faces.size(), 4u);
    for (QZ_tag_t f : {got.over[0], got.under[0]}) {
      EXPECT_TRUE(Contains(faces, f));
      EXPECT_EQ(Values(f, mark), std::vector<int>{4});
    }
    EXPECT_NEAR(kfix::Volume(cyl), M_PI * 25 * 20, 1e-3);
    QZ_ENTITY_delete(1, &cyl);
  }
}

TEST(KernelImprintIsocline, TrackingNamesTheSplitAndTheRulings) {
  QZ_tag_t cyl = kfix::MakeCylinder(5, 20);
  QZ_tag_t side = FaceOfClass(cyl, QZ_CLASS_cyl);
  QZ_VECTOR_t across{{1, 0, 0}};
  QZ_imprint_cus_isoclin_o_t o{1};
  QZ_TOPOL_track_r_t t{};
  ASSERT_EQ(QZ_FACE_imprint_cus_isoclin(1, &side, &across, M_PI / 2, 1e-6, &o, &t), 0);
  ExpectValid(cyl);
  int splits = 0;
  std::vector<QZ_tag_t> edges;
  for (int i = 0; i < t.n_track_records; ++i) {
    const QZ_TOPOL_track_record_t &r = t.track_records[i];
    ASSERT_EQ(r.n_original_topols, 1);
    EXPECT_EQ(r.original_topols[0], side);
    EXPECT_EQ(r.original_classes[0], QZ_CLASS_face);
    if (r.track == QZ_TOPOL_track_split_c) {
      ++splits;
      ASSERT_EQ(r.n_product_topols, 2);
      EXPECT_EQ(r.product_topols[0], side);  // the piece that kept the tag comes first
      EXPECT_NEAR(Area(r.product_topols[0]) + Area(r.product_topols[1]), 200 * M_PI, 1e-6);
    } else {
      EXPECT_EQ(r.track, QZ_TOPOL_track_derive_c);
      ASSERT_EQ(r.n_product_topols, 1);
      edges.push_back(r.product_topols[0]);
    }
  }
  QZ_TOPOL_track_r_f(&t);
  EXPECT_EQ(splits, 1);
  // The silhouette seen along x: the rulings at y = +-5.
  ASSERT_EQ(edges.size(), 2u);
  double ys = 0;
  for (QZ_tag_t e : edges) {
    EXPECT_NEAR(Length(e), 20, 1e-6);
    const QZ_BOX_t b = Box(e);
    EXPECT_NEAR(std::abs(b.coord[1]), 5, 1e-6);
    EXPECT_NEAR(b.coord[0], 0, 1e-6);
    EXPECT_NEAR(b.coord[3], 0, 1e-6);
    EXPECT_NEAR(b.coord[4] - b.coord[1], 0, 1e-6);
    ys += b.coord[1];
  }
  EXPECT_NEAR(ys, 0, 1e-6);  // one on each side
  const auto faces = Ask(QZ_BODY_ask_faces, cyl);
  EXPECT_EQ(faces.size(), 4u);
  for (QZ_tag_t e : edges) EXPECT_EQ(Ask(QZ_EDGE_ask_faces, e).size(), 2u);
  QZ_ENTITY_delete(1, &cyl);
}

TEST(KernelImprintIsocline, IsoclineOnTheSeamOfAClosedFaceSplitsTheSideInHalves) {
  // Seen along y the silhouette's rulings are at x = +-5, the one at x = 5 on the side's seam.
  // The side splits in two halves with both rulings as edges between them.
  QZ_tag_t cyl = kfix::MakeCylinder(5, 20);
  QZ_tag_t side = FaceOfClass(cyl, QZ_CLASS_cyl);
  Sides got;
  ASSERT_EQ(Imprint(side, QZ_VECTOR_t{{0, 1, 0}}, M_PI / 2, &got), 0);
  ExpectValid(cyl);
  ASSERT_EQ(got.over.size(), 1u);
  ASSERT_EQ(got.under.size(), 1u);
  const QZ_tag_t over = got.over[0], under = got.under[0];
  EXPECT_TRUE(over == side || under == side);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, cyl).size(), 4u);
  EXPECT_NEAR(Area(over), 100 * M_PI, 1e-6);
  EXPECT_NEAR(Area(under), 100 * M_PI, 1e-6);
  // Facing the direction (y > 0) is under the angle.
  EXPECT_NEAR(Box(under).coord[4], 5, 1e-6);
  EXPECT_NEAR(Box(under).coord[1], 0, 1e-6);
  EXPECT_NEAR(Box(over).coord[1], -5, 1e-6);
  EXPECT_NEAR(Box(over).coord[4], 0, 1e-6);
  int n = 0;
  QZ_tag_t *common = nullptr;
  ASSERT_EQ(QZ_FACE_find_edges_common(over, under, &n, &common), 0);
  const std::vector<QZ_tag_t> between = kfix::Take(n, common);
  ASSERT_EQ(between.size(), 2u);
  double xs = 0;
  for (QZ_tag_t e : between) {
    EXPECT_NEAR(Length(e), 20, 1e-6);
    const QZ_BOX_t b = Box(e);
    EXPECT_NEAR(std::abs(b.coord[0]), 5, 1e-6);
    EXPECT_NEAR(b.coord[3] - b.coord[0], 0, 1e-6);
    EXPECT_NEAR(b.coord[1], 0, 1e-6);
    xs += b.coord[0];
    // One fin in each half, of opposite senses.
    const auto fins = Ask(QZ_EDGE_ask_fins, e);
    ASSERT_EQ(fins.size(), 2u);
    QZ_tag_t f0 = 0, f1 = 0;
    ASSERT_EQ(QZ_FIN_ask_face(fins[0], &f0), 0);
    ASSERT_EQ(QZ_FIN_ask_face(fins[1], &f1), 0);
    EXPECT_NE(f0, f1);
    EXPECT_TRUE(f0 == over || f0 == under);
    EXPECT_TRUE(f1 == over || f1 == under);
    QZ_logical_t p0 = 0, p1 = 0;
    ASSERT_EQ(QZ_FIN_is_positive(fins[0], &p0), 0);
    ASSERT_EQ(QZ_FIN_is_positive(fins[1], &p1), 0);
    EXPECT_NE(p0, p1);
  }
  EXPECT_NEAR(xs, 0, 1e-6);  // the seam's ruling and the opposite one
  // Each half is bounded by one outer loop: two rulings and two half circles.
  for (QZ_tag_t f : {over, under}) {
    const auto loops = Ask(QZ_FACE_ask_loops, f);
    ASSERT_EQ(loops.size(), 1u);
    int type = 0;
    ASSERT_EQ(QZ_LOOP_ask_type(loops[0], &type), 0);
    EXPECT_EQ(type, QZ_LOOP_type_outer_c);
    EXPECT_EQ(Ask(QZ_LOOP_ask_edges, loops[0]).size(), 4u);
    EXPECT_EQ(Ask(QZ_FACE_ask_vertices, f).size(), 4u);
  }
  EXPECT_NEAR(kfix::Volume(cyl), M_PI * 25 * 20, 1e-3);
  QZ_ENTITY_delete(1, &cyl);
}

TEST(KernelImprintIsocline, ConeSideSplitsAlongItsRulings) {
  // A frustum narrowing upwards from radius 10 over height 5 at 30 degrees: its normal leans up
  // by 30 degrees, so along x it makes angle a where cos u = cos a / cos 30.
  const double alpha = M_PI / 6;
  const struct {
    const char *name;
    double angle, under_share;
  } cases[] = {
      {"silhouette", M_PI / 2, 0.5},
      {"sixty degrees", M_PI / 3, std::acos(0.5 / std::cos(alpha)) / M_PI},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_tag_t cone = 0;
    ASSERT_EQ(QZ_BODY_create_solid_cone(10, 5, -alpha, nullptr, &cone), 0);
    QZ_tag_t side = FaceOfClass(cone, QZ_CLASS_cone);
    ASSERT_TRUE(side);
    const double total = Area(side), volume = kfix::Volume(cone);
    EXPECT_NEAR(total, M_PI * (10 + 10 - 5 * std::tan(alpha)) * 5 / std::cos(alpha), 1e-6);
    QZ_VECTOR_t along_x{{1, 0, 0}};
    QZ_TOPOL_track_r_t t{};
    ASSERT_EQ(QZ_FACE_imprint_cus_isoclin(1, &side, &along_x, c.angle, 1e-6, nullptr, &t), 0);
    ExpectValid(cone);
    std::vector<QZ_tag_t> pieces;
    for (int i = 0; i < t.n_track_records; ++i) {
      const QZ_TOPOL_track_record_t &r = t.track_records[i];
      if (r.track == QZ_TOPOL_track_split_c) pieces.assign(r.product_topols, r.product_topols + r.n_product_topols);
      else EXPECT_NEAR(Length(r.product_topols[0]), 5 / std::cos(alpha), 1e-6);  // a whole ruling
    }
    EXPECT_EQ(t.n_track_records, 3);
    QZ_TOPOL_track_r_f(&t);
    ASSERT_EQ(pieces.size(), 2u);
    // The piece facing +x is the one under the angle.
    const QZ_tag_t under = Box(pieces[0]).coord[3] > Box(pieces[1]).coord[3] ? pieces[0] : pieces[1];
    const QZ_tag_t over = under == pieces[0] ? pieces[1] : pieces[0];
    EXPECT_NEAR(Area(under), total * c.under_share, 1e-6);
    EXPECT_NEAR(Area(over), total * (1 - c.under_share), 1e-6);
    EXPECT_NEAR(kfix::Volume(cone), volume, 1e-6);
    QZ_ENTITY_delete(1, &cone);
  }
}

TEST(KernelImprintIsocline, OtherSurfacesAreTracedWithinTheTolerance) {
  // Seen along z at 60 degrees. A band of a sphere of radius 10 between latitudes -0.6 and 1.1:
  // the isocline is the circle of latitude 30 degrees (z = 5), and the zone above it
  // (2 pi R h) is under the angle. A whole torus of radii 10 and 2: the circles at v = 30 and 150
  // degrees (z = 1), the band between them a third of the torus.
  const double tolerance = 1e-5;
  const struct {
    const char *name;
    bool sphere;
    QZ_UVBOX_t uv;
    double z, length, under_area, total_area;
  } cases[] = {
      {"sphere band", true, {{0, -0.6, 2 * M_PI, 1.1}}, 5, 2 * M_PI * 10 * std::sin(M_PI / 3),
       2 * M_PI * 10 * (10 * std::sin(1.1) - 5), 2 * M_PI * 10 * 10 * (std::sin(1.1) - std::sin(-0.6))},
      {"whole torus", false, {{0, 0, 2 * M_PI, 2 * M_PI}}, 1, 4 * M_PI * 10, 4 * M_PI * M_PI * 20 / 3,
       4 * M_PI * M_PI * 20},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_AXIS2_sf_t frame{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    QZ_SPHERE_sf_t ssf{frame, 10};
    QZ_TORUS_sf_t tsf{frame, 10, 2};
    QZ_tag_t surf = 0, sheet = 0;
    ASSERT_EQ(c.sphere ? QZ_SPHERE_create(&ssf, &surf) : QZ_TORUS_create(&tsf, &surf), 0);
    ASSERT_EQ(QZ_SURF_make_sheet_body(surf, &c.uv, &sheet), 0);
    QZ_tag_t face = Ask(QZ_BODY_ask_faces, sheet)[0];
    Sides got;
    ASSERT_EQ(Imprint(face, QZ_VECTOR_t{{0, 0, 1}}, M_PI / 3, &got, tolerance), 0);
    ExpectValid(sheet);
    ASSERT_FALSE(got.under.empty());
    ASSERT_FALSE(got.over.empty());
    double under = 0, over = 0;
    for (QZ_tag_t f : got.under) under += Area(f);
    for (QZ_tag_t f : got.over) over += Area(f);
    EXPECT_NEAR(under, c.under_area, 1e-3);
    EXPECT_NEAR(over, c.total_area - c.under_area, 1e-3);
    // The isocline edges lie on their circles within the tolerance.
    double length = 0;
    for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, sheet)) {
      const QZ_BOX_t b = Box(e);
      if (std::abs(b.coord[2] - c.z) > 1e-3 || std::abs(b.coord[5] - c.z) > 1e-3) continue;
      EXPECT_NEAR(b.coord[2], c.z, 2 * tolerance);
      EXPECT_NEAR(b.coord[5], c.z, 2 * tolerance);
      length += Length(e);
    }
    EXPECT_NEAR(length, c.length, 1e-3);
    QZ_tag_t all[] = {sheet, surf};
    QZ_ENTITY_delete(2, all);
  }
}

TEST(KernelImprintIsocline, FacesWithoutACrossingAreLeftWhole) {
  // Planes (their one normal is at the angle everywhere or nowhere), a cylinder seen along its
  // axis (every normal square to it), a cylinder and a torus whose normals only touch the angle
  // (along a ruling, round the top circle), and a cone whose normal keeps the angle all round.
  const struct {
    const char *name;
    int shape;  // 0 block top, 1 cylinder side, 2 cone side, 3 whole torus
    QZ_VECTOR_t dir;
    double angle;
  } cases[] = {
      {"plane off the angle", 0, {{1, 0, 1}}, M_PI / 3},
      {"plane at the angle", 0, {{1, 0, 1}}, M_PI / 4},
      {"cylinder along its axis", 1, {{0, 0, 1}}, M_PI / 2},
      {"cylinder touching the angle", 1, {{1, 0, 0}}, 0},
      {"cone at its own lean", 2, {{0, 0, 1}}, M_PI / 3},
      {"torus touching the angle", 3, {{0, 0, 1}}, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_tag_t body = 0, face = 0;
    if (c.shape == 0) {
      body = Block(20, 20, 10, 0, 0, 0);
      face = FaceAt(body, 2, 10);
    } else if (c.shape == 1) {
      body = kfix::MakeCylinder(5, 20);
      face = FaceOfClass(body, QZ_CLASS_cyl);
    } else if (c.shape == 2) {
      ASSERT_EQ(QZ_BODY_create_solid_cone(10, 5, -M_PI / 6, nullptr, &body), 0);
      face = FaceOfClass(body, QZ_CLASS_cone);
    } else {
      QZ_TORUS_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 10, 2};
      QZ_tag_t torus = 0;
      QZ_UVBOX_t uv{{0, 0, 2 * M_PI, 2 * M_PI}};
      ASSERT_EQ(QZ_TORUS_create(&sf, &torus), 0);
      ASSERT_EQ(QZ_SURF_make_sheet_body(torus, &uv, &body), 0);
      QZ_ENTITY_delete(1, &torus);
      face = Ask(QZ_BODY_ask_faces, body)[0];
    }
    const auto before = Ask(QZ_BODY_ask_faces, body);
    Sides got;
    ASSERT_EQ(Imprint(face, c.dir, c.angle, &got), 0);
    EXPECT_TRUE(got.over.empty());
    EXPECT_TRUE(got.under.empty());
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, body), before);
    ExpectValid(body);
    QZ_ENTITY_delete(1, &body);
  }
}

TEST(KernelImprintIsocline, BadArgumentsLeaveTheBodyAlone) {
  QZ_tag_t cyl = kfix::MakeCylinder(5, 20), other = kfix::MakeCylinder(5, 20);
  QZ_tag_t side = FaceOfClass(cyl, QZ_CLASS_cyl);
  QZ_tag_t both[] = {side, FaceOfClass(other, QZ_CLASS_cyl)};
  QZ_tag_t gone = kfix::MakeCylinder(5, 20);
  QZ_tag_t gone_side = FaceOfClass(gone, QZ_CLASS_cyl);
  QZ_ENTITY_delete(1, &gone);
  QZ_VECTOR_t x{{1, 0, 0}}, zero{{0, 0, 0}};
  const double a = M_PI / 2;
  QZ_TOPOL_track_r_t t{};
  int n = -1;
  QZ_tag_t *over = nullptr;
  const struct {
    const char *name;
    QZ_error_t got, code;
  } cases[] = {
      {"no direction", QZ_FACE_imprint_cus_isoclin(1, &side, nullptr, a, 1e-6, nullptr, &t), QZ_ERROR_bad_argument},
      {"a zero direction", QZ_FACE_imprint_cus_isoclin(1, &side, &zero, a, 1e-6, nullptr, &t), QZ_ERROR_bad_argument},
      {"a negative angle", QZ_FACE_imprint_cus_isoclin(1, &side, &x, -0.1, 1e-6, nullptr, &t), QZ_ERROR_bad_argument},
      {"an angle past pi", QZ_FACE_imprint_cus_isoclin(1, &side, &x, 3.5, 1e-6, nullptr, &t), QZ_ERROR_bad_argument},
      {"an angle that is no number", QZ_FACE_imprint_cus_isoclin(1, &side, &x, NAN, 1e-6, nullptr, &t),
       QZ_ERROR_bad_argument},
      {"a negative tolerance", QZ_FACE_imprint_cus_isoclin(1, &side, &x, a, -1, nullptr, &t), QZ_ERROR_bad_argument},
      {"no faces", QZ_FACE_imprint_cus_isoclin(0, &side, &x, a, 1e-6, nullptr, &t), QZ_ERROR_bad_argument},
      {"no face array", QZ_FACE_imprint_cus_isoclin(1, nullptr, &x, a, 1e-6, nullptr, &t), QZ_ERROR_bad_argument},
      {"faces of two bodies", QZ_FACE_imprint_cus_isoclin(2, both, &x, a, 1e-6, nullptr, &t), QZ_ERROR_bad_argument},
      {"a body given as face", QZ_FACE_imprint_cus_isoclin(1, &cyl, &x, a, 1e-6, nullptr, &t), QZ_ERROR_wrong_class},
      {"a deleted face", QZ_FACE_imprint_cus_isoclin(1, &gone_side, &x, a, 1e-6, nullptr, &t),
       QZ_ERROR_not_an_entity},
      {"the older form, no direction",
       QZ_FACE_imprint_curves_isocline(1, &side, nullptr, a, 1e-6, &n, &over, nullptr, nullptr),
       QZ_ERROR_bad_argument},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.code);
  }
  EXPECT_EQ(t.n_track_records, 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(over, nullptr);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, cyl).size(), 3u);
  ExpectValid(cyl);
  QZ_tag_t all[] = {cyl, other};
  QZ_ENTITY_delete(2, all);
}

}  // namespace

}  // namespace imprint_isocline_test
