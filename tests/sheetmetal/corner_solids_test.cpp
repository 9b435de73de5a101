#include "sheetmetal/corner_solids.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kernel_fixtures.h"
#include "session_sweep.h"

namespace corner_solids_test {

namespace {

constexpr double kPi = 3.141592653589793;

int PlanarFaces(QZ_tag_t body) {
  int planes = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    if (QZ_FACE_ask_surf(f, &surf) == 0 && QZ_ENTITY_ask_class(surf, &klass) == 0 && klass == QZ_CLASS_plane) ++planes;
  }
  return planes;
}

TEST(CornerSolids, EightPointsOfABoxGiveThatBox) {
  const TWPoint3 p[8] = {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}, {0, 0, 1}, {2, 0, 1}, {2, 3, 1}, {0, 3, 1}};
  int body = 0;
  ASSERT_EQ(TWSMBuildBlockFromEightPoints(p, &body), 0);
  kfix::ExpectValid(body);
  EXPECT_NEAR(kfix::Volume(body), 6.0, 1e-9);
  EXPECT_EQ(PlanarFaces(body), 6);
  QZ_BOX_t box{};
  ASSERT_EQ(QZ_TOPOL_find_box(body, &box), 0);
  const double want[6] = {0, 0, 0, 2, 3, 1};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], want[i], 1e-7) << i;
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_vertices, body).size(), 8u);
}

TEST(CornerSolids, EightPointsOfAFrustumGiveItsVolume) {
  // Bottom 2 x 2 at z 0 under a centred 1 x 1 top at z 1: h / 3 (4 + 1 + 2).
  const TWPoint3 p[8] = {{0, 0, 0},       {2, 0, 0},       {2, 2, 0},       {0, 2, 0},
                         {0.5, 0.5, 1.0}, {1.5, 0.5, 1.0}, {1.5, 1.5, 1.0}, {0.5, 1.5, 1.0}};
  int body = 0;
  ASSERT_EQ(TWSMBuildBlockFromEightPoints(p, &body), 0);
  kfix::ExpectValid(body);
  EXPECT_NEAR(kfix::Volume(body), 7.0 / 3.0, 1e-9);
  EXPECT_EQ(PlanarFaces(body), 6);
}

TEST(CornerSolids, EightPointsRefuseWhatIsNoNumber) {
  TWPoint3 p[8] = {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}, {0, 0, 1}, {2, 0, 1}, {2, 3, 1}, {0, 3, 1}};
  p[5].y = std::nan("");
  int body = 0;
  EXPECT_EQ(TWSMBuildBlockFromEightPoints(p, &body), TWSM_BLOCK_CANT_SHAPE);
  EXPECT_EQ(body, 0);
}

// Ten points about the origin whose eight planes lie outside the unit sphere (each plane at
// distance 2 or more from the centre p9).
void FarCorner(TWPoint3 p[10], double s) {
  const TWPoint3 q[10] = {{-s, -s, -s}, {s, -s, -s},  {-s, s, -s}, {s, s, -s}, {-s, -s, s},
                          {s, -s, s},   {-s, s, s},   {s, s, s},   {0, 0, 3 * s}, {0, 0, 0}};
  for (int i = 0; i < 10; ++i) p[i] = q[i];
}

TEST(CornerSolids, TenPointsWhosePlanesMissTheSphereLeaveIt) {
  TWPoint3 p[10];
  FarCorner(p, 3.0);
  int body = 0;
  ASSERT_EQ(TWSMBuildSectionedSphereFromTenPoints(p, &body), 1);
  kfix::ExpectValid(body);
  EXPECT_NEAR(kfix::Volume(body), 4.0 * kPi / 3.0, 1e-6);
}

TEST(CornerSolids, TenPointsCutTheSphereOnTheSideOfEachFourthPoint) {
  // The first plane through z = -0.5 keeps the centre's side: the cap below it goes.
  TWPoint3 p[10];
  FarCorner(p, 3.0);
  p[0] = {-3, -3, -0.5};
  p[1] = {3, -3, -0.5};
  p[2] = {-3, 3, -0.5};
  int body = 0;
  ASSERT_EQ(TWSMBuildSectionedSphereFromTenPoints(p, &body), 1);
  const double h = 0.5;  // cap height removed
  EXPECT_NEAR(kfix::Volume(body), 4.0 * kPi / 3.0 - kPi * h * h * (3.0 - h) / 3.0, 1e-6);
}

TEST(CornerSolids, APlaneRemovingAllOfTheSphereFails) {
  // The second plane, y = -3 through p0, p1, p4, keeps the side of p6: moved to y = -6 it keeps
  // the side where no sphere is.
  TWPoint3 p[10];
  FarCorner(p, 3.0);
  p[6] = {-3, -6, 3};
  const size_t bodies = benchfix::SessionSweep::Bodies().size();
  int body = 0;
  EXPECT_EQ(TWSMBuildSectionedSphereFromTenPoints(p, &body), 0);
  EXPECT_EQ(body, 0);
  EXPECT_EQ(benchfix::SessionSweep::Bodies().size(), bodies);
}

TEST(CornerSolids, PlaneThroughThreePointsKeepsTheFourthBehind) {
  for (double z : {1.0, -1.0}) {
    int plane = 0;
    ASSERT_EQ(TWSMMakePlaneThroughThreePoints({.p0 = {0, 0, 0}, .p1 = {1, 0, 0}, .p2 = {0, 1, 0}, .p3 = {0, 0, z},
                                               .plane = &plane}),
              0);
    QZ_PLANE_sf_t sf{};
    ASSERT_EQ(QZ_PLANE_ask(plane, &sf), 0);
    EXPECT_NEAR(sf.basis_set.axis.coord[2], -z, 1e-12);
    EXPECT_NEAR(sf.basis_set.ref_direction.coord[0], 1.0, 1e-12);
    QZ_ENTITY_delete(1, &plane);
  }
}

}  // namespace

}  // namespace corner_solids_test
