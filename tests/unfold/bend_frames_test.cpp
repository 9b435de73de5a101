/*
 * Checks the local frames, neutral-surface data, line projection and axis transfer that developing
 * a bend relies on. The frame tests push known points through the returned transform and compare
 * them with coordinates worked out by hand. The neutral-surface test compares the values handed
 * back with those stored on the bend's attribute, so both must agree. Return conventions differ:
 * the frame and setup calls give nonzero on success and 0 on failure, while the kernel calls and
 * the projection give 0 on success.
 */
#include "unfold/bend_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal_fixtures.h"

namespace bend_frames_test {

namespace {

constexpr double kPi = 3.141592653589793;

void ExpectNear(const TWPoint3 &p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
  EXPECT_NEAR(p.z, z, 1e-9);
}
void ExpectNear(const double p[3], double x, double y, double z) { ExpectNear(TWMathMakePoint(p[0], p[1], p[2]), x, y, z); }

// The cylinder about z through the origin, radius r, as a sheet over u from u0 to u1, v 0..10.
QZ_tag_t CylinderFace(double r, double u0, double u1) {
  QZ_CYL_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, r};
  QZ_tag_t cyl = 0, sheet = 0, face = 0;
  EXPECT_EQ(QZ_CYL_create(&sf, &cyl), 0);
  // The box is ordered low u, low v, high u, high v, so u0 and u1 bound the angle and 0 to 10 is
  // the length along the axis.
  const QZ_UVBOX_t box{{u0, 0, u1, 10}};
  EXPECT_EQ(QZ_SURF_make_sheet_body(cyl, &box, &sheet), 0);
  EXPECT_EQ(QZ_BODY_ask_first_face(sheet, &face), 0);
  return face;
}

// Distance of the point from the bracket's bend axis (x = 0, z = 2, along y).
double FromBendAxis(const double p[3]) { return std::hypot(p[0], p[2] - 2); }

TEST(BendFrames, CylinderStartingAtPiPutsThatPointAtTheOrigin) {
  // At u = pi a radius of 2 gives the point (2 cos pi, 2 sin pi, 0) = (-2, 0, 0), which is the
  // start of the face and so must become the local origin.
  const QZ_tag_t face = CylinderFace(2, kPi, 1.5 * kPi);
  TWTmat t;
  ASSERT_NE(TWSMGetCylinderBendLocalTransform(face, &t), 0);
  ExpectNear(TWMathTransformPoint(t, TWMathMakePoint(-2, 0, 0)), 0, 0, 0);
  // The axis runs along y through (0, 0, -R).
  ExpectNear(TWMathTransformPoint(t, TWMathMakePoint(0, 0, 0)), 0, 0, -2);
  // Moving 3 along the cylinder's own axis, z, shows up as 3 along local y, with the depth of -2
  // unchanged.
  ExpectNear(TWMathTransformPoint(t, TWMathMakePoint(0, 0, 3)), 0, 3, -2);
  // A quarter turn on from the start lies at the height R above the axis' side: angle pi/2.
  ExpectNear(TWMathTransformPoint(t, TWMathMakePoint(0, -2, 0)), 2, 0, -2);
}

TEST(BendFrames, ConeOfHalfAngleHalfTiltsItsAxes) {
  QZ_CONE_sf_t sf{{{{1, 2, 3}}, {{0, 0, 1}}, {{1, 0, 0}}}, 2.0, 0.5};
  QZ_tag_t cone = 0;
  ASSERT_EQ(QZ_CONE_create(&sf, &cone), 0);
  TWTmat t;
  ASSERT_NE(TWSMGetConeLocalTransform(cone, &t), 0);
  // The frame is tilted by the half angle so that the cone's straight line on the reference side
  // runs along local y. That line is cos(0.5) axis + sin(0.5) ref, which maps to y = cos² + sin² =
  // 1 and z = -sin cos + sin cos = 0.
  const TWVector3 axis = TWMathTransformVector(t, TWMathMakeVector(0, 0, 1));
  const TWVector3 ref = TWMathTransformVector(t, TWMathMakeVector(1, 0, 0));
  ExpectNear(TWMathMakePoint(axis.x, axis.y, axis.z), 0, std::cos(0.5), -std::sin(0.5));
  ExpectNear(TWMathMakePoint(ref.x, ref.y, ref.z), 0, std::sin(0.5), std::cos(0.5));
  // This frame is anchored at the location of the surface's basis set, where the radius is 2, and
  // not at the apex.
  ExpectNear(TWMathTransformPoint(t, TWMathMakePoint(1, 2, 3)), 0, 0, 0);
}

TEST(BendFrames, ConeFaceApexGoesToTheOrigin) {
  QZ_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t solid = 0;
  ASSERT_EQ(QZ_BODY_create_solid_cone(2, 3, 0.3, &basis, &solid), 0);
  const QZ_tag_t face = ktest::FaceOfClass(solid, QZ_CLASS_cone);
  int surface = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(face, &surface), 0);
  QZ_CONE_sf_t sf;
  ASSERT_EQ(QZ_CONE_ask(surface, &sf), 0);
  // The radius grows along the axis by tan(semi_angle) per unit, so the apex lies radius /
  // tan(semi_angle) behind the location. A radius of 2 at 0.3 would give about 6.47.
  const double back = sf.radius / std::tan(sf.semi_angle);
  const QZ_VECTOR_t &l = sf.basis_set.location, &a = sf.basis_set.axis;
  TWTmat t;
  ASSERT_NE(TWSMGetConeFaceApexTransform(face, &t), 0);
  ExpectNear(TWMathTransformPoint(t, TWMathMakePoint(l.coord[0] - back * a.coord[0], l.coord[1] - back * a.coord[1],
                                                     l.coord[2] - back * a.coord[2])),
             0, 0, 0);
}

TEST(BendFrames, DevelopedSurfaceDataLiesOnTheNeutralSurface) {
  // Neutral factor 0.3: the inner face is offset by k T = 0.3, the outer by (1 - k) T = 0.7;
  // both land on radius 1.3.
  const smfix::LBracket l = smfix::MakeLBracket();
  for (QZ_tag_t bend : {l.innerBend, l.outerBend}) ASSERT_EQ(TWSMSetSMNeutralFactor(bend, 0.3), 0);
  for (QZ_tag_t bend : {l.innerBend, l.outerBend}) {
    int neutral = 0;
    double c[3], d[3], a[3], b[3], d2[3], d1[3];
    TWTmat t;
    ASSERT_NE(TWSMSetupBendDRSData(bend, &neutral, c, d, a, b, d2, d1, &t), 0);
    QZ_CYL_sf_t cyl;
    ASSERT_EQ(QZ_CYL_ask(neutral, &cyl), 0);
    EXPECT_NEAR(cyl.radius, 1.3, 1e-7);
    for (const double *p : {c, d, a, b}) EXPECT_NEAR(FromBendAxis(p), 1.3, 1e-7);
    EXPECT_NEAR(std::hypot(std::hypot(d1[0], d1[1]), d1[2]), 1.0, 1e-9);
    EXPECT_NEAR(std::hypot(std::hypot(d2[0], d2[1]), d2[2]), 1.0, 1e-9);
    // The two boundaries are the mold lines at the two flanges: 10 long, along y.
    EXPECT_NEAR(std::fabs(c[1] - d[1]), 10.0, 1e-7);
    EXPECT_NEAR(std::fabs(a[1] - b[1]), 10.0, 1e-7);

    int attribute = 0;
    ASSERT_TRUE(TWGetSMBendAttributeTag(bend, &attribute));
    TWSMDRSData stored{};
    // The setup call also writes its results to the bend's attribute. Point 0 is c, point 3 is b
    // and vector 1 is d1, so a change in the storing order shows up here.
    ASSERT_EQ(TWSMFABAttrGetDRSData(&attribute, &stored), 0);
    EXPECT_EQ(stored.surface, neutral);
    ExpectNear(stored.points[0], c[0], c[1], c[2]);
    ExpectNear(stored.points[3], b[0], b[1], b[2]);
    ExpectNear(stored.vectors[1], d1[0], d1[1], d1[2]);
  }
}

TEST(BendFrames, DevelopedSurfaceDataNeedsABend) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TWTmat t;
  // A flat face yields 0, and the null outputs do no harm on this path.
  EXPECT_EQ(TWSMSetupBendDRSData(l.outerFlat1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &t), 0);
}

TEST(BendFrames, ProjectionAlongAVector) {
  QZ_CYL_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 2};
  QZ_tag_t cyl = 0;
  ASSERT_EQ(QZ_CYL_create(&sf, &cyl), 0);
  const double x[3] = {1, 0, 0}, z[3] = {0, 0, 1};
  double out[3];
  // Through the surface point itself: that hit wins over the far one.
  const double onSurface[3] = {2, 0, 0};
  ASSERT_EQ(TWSMProjectPointOnSurfaceAlongVector(cyl, onSurface, x, out), 0);
  ExpectNear(out, 2, 0, 0);
  // The line from x = -1 meets the cylinder at x = -2, distance 1, and at x = 2, distance 3. The
  // nearer hit wins although it lies against the given direction, so the vector defines a line and
  // not a ray.
  const double inside[3] = {-1, 0, 5};
  ASSERT_EQ(TWSMProjectPointOnSurfaceAlongVector(cyl, inside, x, out), 0);
  ExpectNear(out, -2, 0, 5);
  // Along z the line runs parallel to the axis at distance 1, inside the radius of 2, and so never
  // meets the surface.
  EXPECT_EQ(TWSMProjectPointOnSurfaceAlongVector(cyl, inside, z, out), kTWSMLineMissesSurface);
}

// A definition of the point-and-axis layout: version and integers, doubles, a string, an axis.
QZ_tag_t AxisDef() {
  static const int fields[] = {QZ_ATTRIB_field_integer_c, QZ_ATTRIB_field_integer_c, QZ_ATTRIB_field_double_c,
                               QZ_ATTRIB_field_string_c, QZ_ATTRIB_field_axis_c};
  QZ_tag_t def = 0;
  // The definition outlives a single call and is asked for once to create and again to look up, so
  // an existing one is reused and is created only when the search gives a zero tag.
  EXPECT_EQ(QZ_ATTDEF_find("Test/PointAndAxis", &def), 0);
  if (def) return def;
  QZ_ATTDEF_sf_t sf{};
  sf.name = "Test/PointAndAxis";
  sf.attdef_class = QZ_ATTDEF_class_01_c;
  sf.n_fields = 5;
  sf.field_types = fields;
  EXPECT_EQ(QZ_ATTDEF_create(&sf, &def), 0);
  return def;
}

// The face's edge lying at x (its box starts there and ends there).
QZ_tag_t EdgeAtX(QZ_tag_t face, double x) {
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, face))
    if (std::fabs(ktest::Box(e).coord[0] - x) < 1e-9 && std::fabs(ktest::Box(e).coord[3] - x) < 1e-9) return e;
  return 0;
}

TEST(BendFrames, AxisAttributeIsCarriedFromFaceToFace) {
  const smfix::Plate a = smfix::MakePlate();
  const smfix::Plate b = smfix::MakePlate();
  const QZ_VECTOR_t by{{100, 0, 0}};
  QZ_tag_t shift = 0;
  ASSERT_EQ(QZ_TRANSF_create_translation(&by, &shift), 0);
  // Plate b is plate a moved by 100 in x, so the edge at x = 10 on a matches the one at x = 110 on
  // b, and the expected motion is that translation.
  ASSERT_EQ(QZ_BODY_transform(b.body, shift, 1e-8), 0);
  for (int version : {2, 3}) {
    QZ_tag_t attribute = 0;
    ASSERT_EQ(QZ_ATTRIB_create_empty(a.bottom, AxisDef(), &attribute), 0);
    const int head[2] = {version, 7}, more[1] = {9};
    std::vector<double> doubles(20, 0.0);
    const QZ_AXIS1_sf_t axis{{{10, 0, 5}}, {{0, 0, -1}}};
    // Version 2 keeps the axis in the doubles, location at 14 to 16 and direction at 17 to 19;
    // version 3 keeps it in the axis field. Both are read back into the same six numbers below.
    if (version == 2) {
      std::copy(axis.location.coord, axis.location.coord + 3, doubles.begin() + 14);
      std::copy(axis.axis.coord, axis.axis.coord + 3, doubles.begin() + 17);
    }
    ASSERT_EQ(QZ_ATTRIB_set_ints(attribute, 0, 2, head), 0);
    ASSERT_EQ(QZ_ATTRIB_set_ints(attribute, 1, 1, more), 0);
    ASSERT_EQ(QZ_ATTRIB_set_doubles(attribute, 2, 20, doubles.data()), 0);
    ASSERT_EQ(QZ_ATTRIB_set_string(attribute, 3, "label"), 0);
    if (version == 3) { ASSERT_EQ(QZ_ATTRIB_set_axes(attribute, 4, 1, &axis), 0); }

    // The copy goes to the top face although the bottom faces define the motion, which shows that
    // the receiving face is independent of the matched pair.
    const QZ_tag_t target = b.top;
    ASSERT_EQ(TWSMTransferAxisAttribute(a.bottom, b.bottom, EdgeAtX(a.bottom, 10), EdgeAtX(b.bottom, 110), attribute, target),
              1);
    int n = 0;
    QZ_tag_t *copies = nullptr;
    ASSERT_EQ(QZ_ENTITY_ask_attribs(target, AxisDef(), &n, &copies), 0);
    // Copies pile up on the same target: the version 2 pass leaves 1 and the version 3 pass makes
    // it 2, so the count is version - 1 and the newest copy is read as the last one.
    ASSERT_EQ(n, version - 1);
    const QZ_tag_t copy = copies[n - 1];
    QZ_MEMORY_free(copies);
    double moved[6];
    if (version == 3) {
      QZ_AXIS1_sf_t *axes = nullptr;
      int na = 0;
      ASSERT_EQ(QZ_ATTRIB_ask_axes(copy, 4, &na, &axes), 0);
      ASSERT_EQ(na, 1);
      std::copy(axes[0].location.coord, axes[0].location.coord + 3, moved);
      std::copy(axes[0].axis.coord, axes[0].axis.coord + 3, moved + 3);
      QZ_MEMORY_free(axes);
    } else {
      double *values = nullptr;
      int nd = 0;
      ASSERT_EQ(QZ_ATTRIB_ask_doubles(copy, 2, &nd, &values), 0);
      ASSERT_EQ(nd, 20);
      std::copy(values + 14, values + 20, moved);
      QZ_MEMORY_free(values);
    }
    // The location moves from (10, 0, 5) to (110, 0, 5), while the direction must not pick up the
    // translation.
    ExpectNear(moved, 110, 0, 5);
    ExpectNear(moved + 3, 0, 0, -1);
    char *text = nullptr;
    ASSERT_EQ(QZ_ATTRIB_ask_string(copy, 3, &text), 0);
    EXPECT_STREQ(text, "label");
    QZ_MEMORY_free(text);
  }
}

}  // namespace

}  // namespace bend_frames_test
