#include "unfold/bend_frames.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal_fixtures.h"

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
  const QZ_UVBOX_t box{{u0, 0, u1, 10}};
  EXPECT_EQ(QZ_SURF_make_sheet_body(cyl, &box, &sheet), 0);
  EXPECT_EQ(QZ_BODY_ask_first_face(sheet, &face), 0);
  return face;
}

// Distance of the point from the bracket's bend axis (x = 0, z = 2, along y).
double FromBendAxis(const double p[3]) { return std::hypot(p[0], p[2] - 2); }

TEST(BendFrames, CylinderStartingAtPiPutsThatPointAtTheOrigin) {
  const QZ_tag_t face = CylinderFace(2, kPi, 1.5 * kPi);
  TWTmat t;
  ASSERT_NE(TWSMGetCylinderBendLocalTransform(face, &t), 0);
  ExpectNear(TWMathTransformPoint(t, TWMathMakePoint(-2, 0, 0)), 0, 0, 0);
  // The axis runs along y through (0, 0, -R).
  ExpectNear(TWMathTransformPoint(t, TWMathMakePoint(0, 0, 0)), 0, 0, -2);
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
  const TWVector3 axis = TWMathTransformVector(t, TWMathMakeVector(0, 0, 1));
  const TWVector3 ref = TWMathTransformVector(t, TWMathMakeVector(1, 0, 0));
  ExpectNear(TWMathMakePoint(axis.x, axis.y, axis.z), 0, std::cos(0.5), -std::sin(0.5));
  ExpectNear(TWMathMakePoint(ref.x, ref.y, ref.z), 0, std::sin(0.5), std::cos(0.5));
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
  const double inside[3] = {-1, 0, 5};
  ASSERT_EQ(TWSMProjectPointOnSurfaceAlongVector(cyl, inside, x, out), 0);
  ExpectNear(out, -2, 0, 5);
  EXPECT_EQ(TWSMProjectPointOnSurfaceAlongVector(cyl, inside, z, out), kTWSMLineMissesSurface);
}

}  // namespace
