// Geometry read back, evaluated and moved; transforms and vectors.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "kernel_fixtures.h"

namespace geometry_test {

namespace {

// Builds small geometries whose answers can be worked out by hand and compares them with what the
// kernel reports. A test fills a standard form, gets a tag from the creating call, and makes its
// later asks, evaluations and deletions through that tag. Creating calls meant to succeed are
// ASSERTed, so a test stops before it uses a tag that was not made; computed values are EXPECTed,
// so one wrong number does not hide the next. Refusals are compared with their exact error code.
const double kPi = 3.14159265358979323846;
// The axis is +z and the reference direction +x, so a frame is only shifted, never turned, and
// expected values stay simple sums with the location.
QZ_AXIS2_sf_t Frame(double x = 0, double y = 0, double z = 0) { return {{{x, y, z}}, {{0, 0, 1}}, {{1, 0, 0}}}; }

// Compares coordinate by coordinate with an absolute tolerance and does not normalise, so a
// direction of the wrong length or opposite sign fails.
void ExpectVec(const QZ_VECTOR_t &v, double x, double y, double z, double tol = 1e-9) {
  EXPECT_NEAR(v.coord[0], x, tol);
  EXPECT_NEAR(v.coord[1], y, tol);
  EXPECT_NEAR(v.coord[2], z, tol);
}

// All seven forms share one frame away from the origin, so an evaluation that forgot the location
// would show up in the expected points below.
TEST(KernelGeometry, StandardFormsRoundTrip) {
  QZ_AXIS2_sf_t f = Frame(1, 2, 3);
  QZ_tag_t c = 0, cyl = 0, cone = 0, sph = 0, tor = 0, pl = 0, el = 0;
  QZ_CIRCLE_sf_t csf{f, 4};
  ASSERT_EQ(QZ_CIRCLE_create(&csf, &c), 0);
  QZ_CYL_sf_t ysf{f, 2};
  ASSERT_EQ(QZ_CYL_create(&ysf, &cyl), 0);
  QZ_CONE_sf_t ksf{f, 1, 0.3};
  ASSERT_EQ(QZ_CONE_create(&ksf, &cone), 0);
  QZ_SPHERE_sf_t ssf{f, 5};
  ASSERT_EQ(QZ_SPHERE_create(&ssf, &sph), 0);
  QZ_TORUS_sf_t tsf{f, 5, 1};
  ASSERT_EQ(QZ_TORUS_create(&tsf, &tor), 0);
  QZ_PLANE_sf_t psf{f};
  ASSERT_EQ(QZ_PLANE_create(&psf, &pl), 0);
  QZ_ELLIPSE_sf_t esf{f, 3, 2};
  ASSERT_EQ(QZ_ELLIPSE_create(&esf, &el), 0);

  struct {
    QZ_tag_t tag;
    QZ_class_t cls;
  } expect[] = {{c, QZ_CLASS_circle}, {cyl, QZ_CLASS_cyl}, {cone, QZ_CLASS_cone}, {sph, QZ_CLASS_sphere},
                {tor, QZ_CLASS_torus}, {pl, QZ_CLASS_plane}, {el, QZ_CLASS_ellipse}};
  // The class is asked from the tag alone, so this shows that each creating call made its own kind
  // of entity.
  for (auto &e : expect) {
    QZ_class_t cls = 0;
    ASSERT_EQ(QZ_ENTITY_ask_class(e.tag, &cls), 0);
    EXPECT_EQ(cls, e.cls);
  }
  QZ_CONE_sf_t kback;
  ASSERT_EQ(QZ_CONE_ask(cone, &kback), 0);
  EXPECT_NEAR(kback.radius, 1, 1e-12);
  EXPECT_NEAR(kback.semi_angle, 0.3, 1e-12);
  ExpectVec(kback.basis_set.location, 1, 2, 3);
  QZ_TORUS_sf_t tback;
  ASSERT_EQ(QZ_TORUS_ask(tor, &tback), 0);
  EXPECT_NEAR(tback.major_radius, 5, 1e-12);
  EXPECT_NEAR(tback.minor_radius, 1, 1e-12);
  QZ_ELLIPSE_sf_t eback;
  ASSERT_EQ(QZ_ELLIPSE_ask(el, &eback), 0);
  EXPECT_NEAR(eback.R1, 3, 1e-12);
  // A circle is not a cylinder.
  QZ_CYL_sf_t wrong;
  EXPECT_EQ(QZ_CYL_ask(c, &wrong), QZ_ERROR_wrong_class);

  // The circle: parameterisation, length, evaluation.
  double length = 0;
  // The interval comes from the curve itself, so the length covers one whole turn: 2 * pi * 4,
  // about 25.13.
  QZ_INTERVAL_t whole;
  ASSERT_EQ(QZ_CURVE_ask_interval(c, &whole), 0);
  ASSERT_EQ(QZ_CURVE_find_length(c, &whole, &length), 0);
  EXPECT_NEAR(length, 2 * kPi * 4, 1e-9);
  QZ_PARAM_sf_t param;
  ASSERT_EQ(QZ_CURVE_ask_param(c, &param), 0);
  EXPECT_EQ(param.periodic, QZ_PARAM_periodic_yes_c);
  EXPECT_EQ(param.closure, QZ_PARAM_closed_c);
  QZ_VECTOR_t p[2], tangent;
  // One derivative is asked for, hence two slots in p. A quarter turn from +x about (1, 2, 3) at
  // radius 4 ends at (1, 2 + 4, 3), where the anticlockwise tangent points along -x. The tangent
  // is expected at unit length, whatever the radius.
  ASSERT_EQ(QZ_CURVE_eval_with_tangent(c, kPi / 2, 1, p, &tangent), 0);
  ExpectVec(p[0], 1, 6, 3);
  ExpectVec(tangent, -1, 0, 0);
  // On the circle a lies at angle 0 and b at pi / 2. The order of the two arguments matters: from
  // b on to a is 2 * pi - pi / 2 = 1.5 * pi, while from a to b would be only pi / 2. The point off
  // lies on neither the circle nor the sphere.
  QZ_VECTOR_t a{{5, 2, 3}}, b{{1, 6, 3}}, off{{9, 9, 9}};
  QZ_INTERVAL_t quarter;
  ASSERT_EQ(QZ_CURVE_find_vector_interval(c, &b, &a, &quarter), 0);
  EXPECT_NEAR(quarter.value[1] - quarter.value[0], 1.5 * kPi, 1e-7);  // anticlockwise from b round to a
  double t = 0;
  EXPECT_EQ(QZ_CURVE_parameterise_vector(c, &off, &t), QZ_ERROR_not_on_surface);

  // The sphere: outward normal, positive curvatures.
  QZ_UV_t uv{{0.4, 0.3}};
  QZ_VECTOR_t sp[1], n, d1, d2;
  ASSERT_EQ(QZ_SURF_eval_with_normal(sph, uv, 0, 0, QZ_LOGICAL_false, sp, &n), 0);
  // Centre to point, divided by the radius 5, gives the outward unit vector, so a normal pointing
  // into the sphere fails by its sign.
  QZ_VECTOR_t radial{{(sp[0].coord[0] - 1) / 5, (sp[0].coord[1] - 2) / 5, (sp[0].coord[2] - 3) / 5}};
  ExpectVec(n, radial.coord[0], radial.coord[1], radial.coord[2], 1e-9);
  double k1 = 0, k2 = 0;
  ASSERT_EQ(QZ_SURF_eval_curvature(sph, uv, &n, &d1, &d2, &k1, &k2), 0);
  // Both principal curvatures of a sphere are 1 / radius, here 1 / 5. The cylinder of radius 2
  // below bends by 1 / 2 around its axis and not at all along it, which also fixes the order: k1
  // with d1 is the curved direction, k2 with d2 the straight one.
  EXPECT_NEAR(k1, 0.2, 1e-9);
  EXPECT_NEAR(k2, 0.2, 1e-9);
  ASSERT_EQ(QZ_SURF_eval_curvature(cyl, uv, &n, &d1, &d2, &k1, &k2), 0);
  EXPECT_NEAR(k1, 0.5, 1e-9);
  EXPECT_NEAR(k2, 0.0, 1e-9);
  ExpectVec(d2, 0, 0, 1);  // the straight direction of a cylinder is its axis
  QZ_UV_t back;
  // Takes the evaluated point back to its parameters. The tolerance is wider than for the
  // evaluation, as this is the inverse problem.
  ASSERT_EQ(QZ_SURF_parameterise_vector(sph, &sp[0], &back), 0);
  EXPECT_NEAR(back.param[0], 0.4, 1e-7);
  EXPECT_NEAR(back.param[1], 0.3, 1e-7);
  EXPECT_EQ(QZ_SURF_parameterise_vector(sph, &off, &back), QZ_ERROR_not_on_surface);

  QZ_tag_t all[] = {c, cyl, cone, sph, tor, pl, el};
  EXPECT_EQ(QZ_ENTITY_delete(7, all), 0);
}

TEST(KernelGeometry, BasisSetsAreChecked) {
  // The reference direction has unit length (0.36 + 0.64 = 1) but its dot product with the axis is
  // 0.8 rather than 0, so only the angle between them can be the reason for the refusal.
  QZ_AXIS2_sf_t skew{{{0, 0, 0}}, {{0, 0, 1}}, {{0.6, 0, 0.8}}};
  QZ_tag_t body = 0, plane = 0;
  EXPECT_EQ(QZ_BODY_create_solid_block(1, 1, 1, &skew, &body), QZ_ERROR_not_perpendicular);
  EXPECT_EQ(body, 0);
  QZ_PLANE_sf_t psf{skew};
  EXPECT_EQ(QZ_PLANE_create(&psf, &plane), QZ_ERROR_not_perpendicular);
  // The same two directions are acceptable here because only their cross product is needed: (0,
  // 0.6, 0), which comes back scaled to (0, 1, 0).
  QZ_VECTOR_t n{{0, 0, 1}}, r{{0.6, 0, 0.8}}, perp;
  ASSERT_EQ(QZ_VECTOR_perpendicular(&n, &r, &perp), 0);
  ExpectVec(perp, 0, 1, 0);
  EXPECT_EQ(QZ_BODY_create_solid_block(-1, 1, 1, nullptr, &body), QZ_ERROR_bad_size);
}

TEST(KernelGeometry, AttachedGeometryOfABox) {
  QZ_AXIS2_sf_t at = Frame(0, 0, 1);
  QZ_tag_t box = 0;
  ASSERT_EQ(QZ_BODY_create_solid_block(10, 20, 30, &at, &box), 0);
  QZ_BOX_t bb;
  ASSERT_EQ(QZ_TOPOL_find_box(box, &bb), 0);
  // Lowest x, y, z first, then highest. The frame's origin is the centre of the block's base, so x
  // and y run to half the size on either side while z runs from 1 to 1 + 30.
  const double want[6] = {-5, -10, 1, 5, 10, 31};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(bb.coord[k], want[k], 1e-7);
  int top_faces = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, box)) {
    QZ_tag_t surf = 0;
    QZ_logical_t orient = 0;
    ASSERT_EQ(QZ_FACE_ask_oriented_surf(f, &surf, &orient), 0);
    QZ_PLANE_sf_t pl;
    ASSERT_EQ(QZ_PLANE_ask(surf, &pl), 0);
    QZ_BOX_t fb;
    QZ_TOPOL_find_box(f, &fb);
    // A face may use its surface reversed. The plane's own axis counts as the face's outward
    // normal only after this sign is applied.
    double sign = orient ? 1 : -1;
    // Lowest and highest z both at 31 means the face is flat in the top plane; a side face reaches
    // 31 with its highest z only.
    if (std::fabs(fb.coord[2] - 31) < 1e-7 && std::fabs(fb.coord[5] - 31) < 1e-7) {
      ++top_faces;
      EXPECT_NEAR(sign * pl.basis_set.axis.coord[2], 1.0, 1e-12);  // outward normal up
      double area = 0;
      ASSERT_EQ(QZ_TOPOL_eval_mass_props(1, &f, 1, nullptr, &area, nullptr, nullptr, nullptr, nullptr), 0);
      EXPECT_NEAR(area, 200, 1e-9);
      // The first call passes no options and reads only the amount. Centre and periphery are
      // requested here: a 10 by 20 face has a periphery of 2 * (10 + 20) = 60.
      QZ_TOPOL_eval_mass_props_o_t o{2, QZ_mass_yes_c, QZ_c_of_g_yes_c, QZ_inertia_no_c, QZ_periphery_yes_c};
      double per = 0;
      QZ_VECTOR_t cog;
      ASSERT_EQ(QZ_TOPOL_eval_mass_props(1, &f, 1, &o, &area, nullptr, &cog, nullptr, &per), 0);
      EXPECT_NEAR(per, 60, 1e-9);
      ExpectVec(cog, 0, 0, 31, 1e-9);
    }
  }
  // Without this count the checks inside the branch could be skipped for every face and the test
  // would still pass.
  EXPECT_EQ(top_faces, 1);
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, box)) {
    QZ_tag_t curve = 0;
    QZ_class_t cls = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t iv;
    QZ_logical_t sense = 0;
    ASSERT_EQ(QZ_EDGE_ask_geometry(e, QZ_LOGICAL_true, &curve, &cls, ends, &iv, &sense), 0);
    EXPECT_EQ(cls, QZ_CLASS_line);
    double len = 0;
    // The curve is a line, so the length is measured over the edge's own interval; it must be one
    // of the block's three sizes.
    ASSERT_EQ(QZ_CURVE_find_length(curve, &iv, &len), 0);
    EXPECT_TRUE(std::fabs(len - 10) < 1e-9 || std::fabs(len - 20) < 1e-9 || std::fabs(len - 30) < 1e-9);
    // The ends are the vertices' points, in the edge's direction.
    QZ_tag_t v[2], pt = 0;
    QZ_EDGE_ask_vertices(e, v);
    QZ_VERTEX_ask_point(v[0], &pt);
    QZ_POINT_sf_t psf;
    ASSERT_EQ(QZ_POINT_ask(pt, &psf), 0);
    ExpectVec(psf.position, ends[0].coord[0], ends[0].coord[1], ends[0].coord[2], 1e-7);
  }
  QZ_ENTITY_delete(1, &box);
}

TEST(KernelGeometry, TransformsComposeAndMoveGeometry) {
  QZ_VECTOR_t origin{{0, 0, 0}}, z{{0, 0, 1}}, shift{{1, 0, 0}};
  QZ_tag_t rot = 0, tr = 0, both = 0;
  ASSERT_EQ(QZ_TRANSF_create_rotation(&origin, &z, kPi / 2, &rot), 0);
  ASSERT_EQ(QZ_TRANSF_create_translation(&shift, &tr), 0);
  // The order shows in the result: (1, 0, 0) shifts to (2, 0, 0) and turns to (0, 2, 0), whereas
  // turning first would give (1, 1, 0).
  ASSERT_EQ(QZ_TRANSF_transform(tr, rot, &both), 0);  // shift, then turn
  QZ_VECTOR_t p{{1, 0, 0}}, q;
  ASSERT_EQ(QZ_VECTOR_transform(&p, both, &q), 0);
  ExpectVec(q, 0, 2, 0);
  QZ_TRANSF_sf_t m;
  ASSERT_EQ(QZ_TRANSF_ask(both, &m), 0);
  EXPECT_NEAR(m.matrix[1][3], 1, 1e-12);  // translation column: the shift turned
  QZ_tag_t again = 0;
  // Feeding the matrix just read back into a new transform must move the point to the same place,
  // so reading and creating agree on rows and columns.
  ASSERT_EQ(QZ_TRANSF_create(&m, &again), 0);
  ASSERT_EQ(QZ_VECTOR_transform(&p, again, &q), 0);
  ExpectVec(q, 0, 2, 0);
  // The first column becomes (3, 1, 0), which is neither as long as the other two nor
  // perpendicular to the second.
  m.matrix[0][0] = 3;  // not a similarity any more
  QZ_tag_t bad = 0;
  EXPECT_EQ(QZ_TRANSF_create(&m, &bad), QZ_ERROR_bad_argument);
  // Host numbers that are not finite are never stored, in the turn or in the shift.
  for (double x : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    // Cell 0 of the first row belongs to the turn and cell 3 to the shift. The rest is an identity
    // matrix, so the odd number is the only ground for refusal.
    for (int cell : {0, 3}) {
      QZ_TRANSF_sf_t odd{};
      for (int i = 0; i < 4; ++i) odd.matrix[i][i] = 1;
      odd.matrix[0][cell] = x;
      EXPECT_EQ(QZ_TRANSF_create(&odd, &bad), QZ_ERROR_bad_argument) << x << " at " << cell;
    }
    const QZ_VECTOR_t shift{{0, x, 0}};
    EXPECT_EQ(QZ_TRANSF_create_translation(&shift, &bad), QZ_ERROR_bad_argument) << x;
  }

  QZ_LINE_sf_t lsf{{{{0, 0, 0}}, {{1, 0, 0}}}};
  QZ_tag_t line = 0, moved = 0;
  ASSERT_EQ(QZ_LINE_create(&lsf, &line), 0);
  ASSERT_EQ(QZ_GEOM_transform(line, both, 1e-8, &moved), 0);
  QZ_LINE_sf_t out;
  ASSERT_EQ(QZ_LINE_ask(moved, &out), 0);
  // The location is shifted and turned, (0, 0, 0) to (1, 0, 0) to (0, 1, 0), but the direction is
  // only turned.
  ExpectVec(out.basis_set.location, 0, 1, 0);
  ExpectVec(out.basis_set.axis, 0, 1, 0);
  QZ_tag_t all[] = {rot, tr, both, again, line, moved};
  EXPECT_EQ(QZ_ENTITY_delete(6, all), 0);
}

TEST(KernelGeometry, BCurveRoundTripAndEvaluation) {
  // A cubic Bezier as a B-curve.
  double vertex[] = {0, 0, 0, 1, 1, 0, 2, 1, 0, 3, 0, 0};
  // The multiplicities must add up to vertices + degree + 1, here 4 + 3 + 1 = 8. Full multiplicity
  // at both ends makes the curve start and end on its outer vertices.
  int mult[] = {4, 4};
  double knot[] = {0, 1};
  QZ_BCURVE_sf_t sf{3, 4, 3, QZ_LOGICAL_false, vertex, QZ_BCURVE_form_unset_c, 2, mult, knot, QZ_knot_unset_c,
                    QZ_LOGICAL_false, QZ_LOGICAL_false, QZ_LOGICAL_false};
  QZ_tag_t bc = 0;
  ASSERT_EQ(QZ_BCURVE_create(&sf, &bc), 0);
  QZ_VECTOR_t p[1];
  ASSERT_EQ(QZ_CURVE_eval(bc, 0.5, 0, p), 0);
  // At the middle the Bezier weights are 1, 3, 3, 1 over 8: x = (0 + 3 + 6 + 3) / 8 = 1.5 and y =
  // (0 + 3 + 3 + 0) / 8 = 0.75.
  ExpectVec(p[0], 1.5, 0.75, 0);
  QZ_BCURVE_sf_t back;
  ASSERT_EQ(QZ_BCURVE_ask(bc, &back), 0);
  EXPECT_EQ(back.degree, 3);
  EXPECT_EQ(back.n_vertices, 4);
  // Vertices are packed as x, y, z, so index 9 is the x of the fourth one.
  EXPECT_EQ(back.vertex[9], 3);
  // The arrays in the form read back belong to the caller and are freed one by one.
  QZ_MEMORY_free(back.vertex);
  QZ_MEMORY_free(back.knot);
  QZ_MEMORY_free(back.knot_mult);
  // Adds up to 7 where 8 are needed; the rest of the form is unchanged.
  int bad_mult[] = {4, 3};
  sf.knot_mult = bad_mult;
  QZ_tag_t none = 0;
  EXPECT_EQ(QZ_BCURVE_create(&sf, &none), QZ_ERROR_bad_argument);
  QZ_ENTITY_delete(1, &bc);
}

}  // namespace

namespace {

// A viewer looking along each direction sees it as -z, with model up (or +y looking along z) up;
// the transform is a rotation. A zero or non-finite direction is refused.
TEST(KernelViewTransf, ViewDirectionBecomesMinusZ) {
  // Two directions along z, one level and one oblique. The last two have length 3, so the
  // direction need not be a unit vector; as a rotation keeps lengths, (1, -2, 2) must come out as
  // (0, 0, -3).
  const QZ_VECTOR_t dirs[] = {{{0, 0, -1}}, {{1, 0, 0}}, {{0, 0, 3}}, {{1, -2, 2}}};
  for (const QZ_VECTOR_t &d : dirs) {
    QZ_tag_t t = 0;
    ASSERT_EQ(QZ_VECTOR_make_view_transf(&d, &t), 0);
    QZ_VECTOR_t seen{};
    ASSERT_EQ(QZ_VECTOR_transform(&d, t, &seen), 0);
    const double len = std::sqrt(d.coord[0] * d.coord[0] + d.coord[1] * d.coord[1] + d.coord[2] * d.coord[2]);
    EXPECT_NEAR(seen.coord[0], 0, 1e-12);
    EXPECT_NEAR(seen.coord[1], 0, 1e-12);
    EXPECT_NEAR(seen.coord[2], -len, 1e-12);
    QZ_TRANSF_sf_t m{};
    ASSERT_EQ(QZ_TRANSF_ask(t, &m), 0);
    // Determinant of the 3 by 3 turning part: +1 rules out a mirrored view, which would give -1.
    const double det = m.matrix[0][0] * (m.matrix[1][1] * m.matrix[2][2] - m.matrix[1][2] * m.matrix[2][1]) -
                       m.matrix[0][1] * (m.matrix[1][0] * m.matrix[2][2] - m.matrix[1][2] * m.matrix[2][0]) +
                       m.matrix[0][2] * (m.matrix[1][0] * m.matrix[2][1] - m.matrix[1][1] * m.matrix[2][0]);
    EXPECT_NEAR(det, 1, 1e-12);
    // Looking along z, model up falls on the line of sight and has no upward part to check, so
    // only the level and the oblique directions get here.
    if (std::fabs(d.coord[2]) < len * 0.99) {
      const QZ_VECTOR_t up{{0, 0, 1}};
      ASSERT_EQ(QZ_VECTOR_transform(&up, t, &seen), 0);
      EXPECT_GT(seen.coord[1], 0);  // model up shows upwards
      EXPECT_NEAR(seen.coord[0], 0, 1e-12);
    }
    QZ_ENTITY_delete(1, &t);
  }
  QZ_tag_t none = 0;
  const QZ_VECTOR_t zero{{0, 0, 0}}, nan{{NAN, 0, 1}};
  EXPECT_EQ(QZ_VECTOR_make_view_transf(&zero, &none), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_VECTOR_make_view_transf(&nan, &none), QZ_ERROR_bad_argument);
  // A refused call must leave the caller's tag untouched.
  EXPECT_EQ(none, 0);
}

}  // namespace

}  // namespace geometry_test
