#include "unfold/drs_data.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <utility>
#include <vector>

#include "drs_fixtures.h"
#include "kernel_fixtures.h"
#include "fold_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/edge_face_geometry.h"
#include "unfold/developed_bend_transform.h"
#include "unfold/geometry_distance.h"
#include "unfold/unbend_propagation.h"

namespace drs_data_test {

namespace {

TEST(DRSBracket, TheBendIsOnAGeneralSurfaceOfThePlainBracketsShape) {
  const smfix::LBracket l = drsfix::MakeDRSLBracket();
  EXPECT_NEAR(kfix::Volume(l.body), 200 + 7.5 * 3.141592653589793, 1e-5);
  for (QZ_tag_t f : {l.outerFlat1, l.innerFlat1, l.innerBend, l.outerFlat2, l.innerFlat2, l.end1, l.end2})
    EXPECT_NE(f, 0);
  int kind = 0;
  ASSERT_TRUE(TWSMGetBendSurfaceKind(l.outerBend, &kind));
  EXPECT_EQ(kind, TWSMBendDeveloped);
}

// Developed through its DRS data and frame sequence, the far flange of the bracket on exact
// B-surfaces lands where the plain bracket's closed-form transform puts it.
TEST(DRSBracket, PropagationMatchesThePlainBracket) {
  const smfix::LBracket plain = smfix::MakeLBracket();
  const TWTmat expected =
      foldfix::DevelopBend(plain.outerFlat1, plain.outerFlat2, plain.outerBend, TWMathIdentityTmat());
  for (int version : {3, 4}) {
    SCOPED_TRACE(version);
    const smfix::LBracket l = drsfix::MakeDRSLBracket();
    TAG_LIST bends;
    bends.add(l.outerBend);
    ASSERT_TRUE(
        TWSMPropagateBendTransform(nullptr, l.body, TWSMPropagationArgs{l.outerFlat1, 1.0, &bends, version}).Success());
    const TWTmat got = foldfix::TmatOf(l.outerFlat2);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(got.matrix.m[i][j], expected.matrix.m[i][j], 1e-4) << i << j;
      EXPECT_NEAR(got.translation[i], expected.translation[i], 1e-4) << i;
    }
  }
}

// Writes the DRS data back with side 2 given the other way round.
void ReverseSide2(QZ_tag_t bend) {
  int attribute = 0;
  ASSERT_TRUE(TWSMHasSMBendAttribute(bend, &attribute));
  TWSMDRSData data{};
  ASSERT_EQ(TWSMFABAttrGetDRSData(&attribute, &data), 0);
  for (int i = 0; i < 3; ++i) std::swap(data.points[2][i], data.points[3][i]);
  ASSERT_EQ(TWSMFABAttrSetDRSData(&attribute, &data, 1), 0);
}

// Both builders share the turn of side 2 (checked below on its own); the older one shows it
// through the whole build.
TEST(DRSBracket, SidesGivenEitherWayDevelopAlike) {
  for (unsigned version : {3u}) {
    SCOPED_TRACE(version);
    const smfix::LBracket l = drsfix::MakeDRSLBracket();
    const TWTmat identity = TWMathIdentityTmat();
    ASSERT_EQ(TWSMCreateBendDRSData(l.outerBend, 1.0, 0.5, &identity, 1), 1);
    TWTmat aligned, reversed;
    ASSERT_EQ(TWSMGetBendDRSFrameSequence(l.outerBend, version, &aligned), 1);
    ReverseSide2(l.outerBend);
    ASSERT_EQ(TWSMGetBendDRSFrameSequence(l.outerBend, version, &reversed), 1);
    EXPECT_TRUE(foldfix::TmatsNear(aligned, reversed));
  }
}

TEST(DRSSides, SideTwoRunsWithSideOneAndConvergingSidesAreHalved) {
  struct Case {
    const char *name;
    TWPoint3 Q3, Q4;
    TWPoint3 wantQ2, wantQ3, wantQ4;
  };
  const TWPoint3 Q1{0, 0, 0}, Q2{0, 10, 0};
  const Case cases[] = {
      {"aligned", {1, 0, 0}, {1, 10, 0}, Q2, {1, 0, 0}, {1, 10, 0}},
      {"opposite", {1, 10, 0}, {1, 0, 0}, Q2, {1, 0, 0}, {1, 10, 0}},
      // Far ends 0.001 apart, near ends 1 apart: both sides cut at their middles.
      {"converging", {1, 0, 0}, {0.001, 10, 0}, {0, 5, 0}, {1, 0, 0}, {0.5005, 5, 0}},
      // The same meeting given from the other end: no cut, side 2 only turned.
      {"converging reversed", {0.001, 10, 0}, {1, 0, 0}, {0, 5, 0}, {1, 0, 0}, {0.5005, 5, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TWSMBendSides s;
    s.Q1 = Q1;
    s.Q2 = Q2;
    s.Q3 = c.Q3;
    s.Q4 = c.Q4;
    TWSMPrepareBendSides(&s);
    for (const auto &[got, want] : {std::pair{s.Q2, c.wantQ2}, {s.Q3, c.wantQ3}, {s.Q4, c.wantQ4}}) {
      EXPECT_NEAR(got.x, want.x, 1e-12);
      EXPECT_NEAR(got.y, want.y, 1e-12);
      EXPECT_NEAR(got.z, want.z, 1e-12);
    }
  }
}

// The rulings start on cross-curve samples at least 1e-8 apart: a sample 6e-9 from the last one
// kept goes with its parameter; 1.2e-8 from it (though only 6e-9 from the dropped one) it stays.
TEST(DRSSides, CrossCurveSamplesWithinTheLinearToleranceOfTheLastKeptAreOne) {
  const std::vector<double> xs{0, 6e-9, 1.2e-8, 3.2e-8, 1.0}, ts{0, 0.1, 0.2, 0.3, 1.0};
  std::vector<QZ_VECTOR_t> samples;
  for (double x : xs) samples.push_back(QZ_VECTOR_t{{x, 2, 3}});
  std::vector<QZ_VECTOR_t> points{QZ_VECTOR_t{{9, 9, 9}}};  // stale contents are replaced
  std::vector<double> params{9};
  TWSMMergeCloseSamples(samples, ts, &points, &params);
  EXPECT_EQ(params, (std::vector<double>{0, 0.2, 0.3, 1.0}));
  std::vector<double> kept;
  for (const QZ_VECTOR_t &p : points) kept.push_back(p.coord[0]);
  EXPECT_EQ(kept, (std::vector<double>{0, 1.2e-8, 3.2e-8, 1.0}));
}

TEST(DRSData, InnerFaceDataLiesOnTheNeutralSurfaceAndMovesWithTheBend) {
  const smfix::LBracket l = drsfix::MakeDRSLBracket();
  ASSERT_EQ(TWSMCreateBendDRSData(l.innerBend, 2.0, 0.5, nullptr, 1), 0);
  const TWTmat identity = TWMathIdentityTmat();
  ASSERT_EQ(TWSMCreateBendDRSData(l.innerBend, 2.0, 0.5, &identity, 1), 1);
  int attribute = 0;
  ASSERT_TRUE(TWSMHasSMBendAttribute(l.innerBend, &attribute));
  TWSMDRSData before{}, after{};
  ASSERT_EQ(TWSMFABAttrGetDRSData(&attribute, &before), 0);
  // The inner face (Props 0x02), k 0.5, t 2: the points move 1.0 off the radius-1 face, onto
  // the radius-2 cylinder about x = 0, z = 2, and so does the sheet's surface.
  for (const auto &p : before.points) EXPECT_NEAR(std::hypot(p[0], p[2] - 2), 2.0, 1e-6);
  QZ_UVBOX_t box;
  ASSERT_EQ(QZ_SURF_ask_uvbox(before.surface, &box), 0);
  QZ_VECTOR_t on;
  ASSERT_EQ(QZ_SURF_eval(before.surface, QZ_UV_t{{(box.param[0] + box.param[2]) / 2, 5}}, 0, 0, QZ_LOGICAL_false, &on), 0);
  EXPECT_NEAR(std::hypot(on.coord[0], on.coord[2] - 2), 2.0, 1e-6);
  // A construction surface of the part, found by the identifier the bend keeps.
  int identifier = 0, found = 0;
  ASSERT_EQ(TWSMFABAttrGetNeutDRSGeomId(&attribute, &identifier), 0);
  ASSERT_EQ(QZ_PART_find_entity_by_ident(l.body, QZ_CLASS_surf, identifier, &found), 0);
  EXPECT_EQ(found, before.surface);

  // The identity changes nothing.
  ASSERT_EQ(TWSMTransformBendDRSData(l.innerBend, identity), 1);
  ASSERT_EQ(TWSMFABAttrGetDRSData(&attribute, &after), 0);
  EXPECT_EQ(after.surface, before.surface);
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < 3; ++i) EXPECT_EQ(after.points[p][i], before.points[p][i]);

  // A shift along x moves the points, the directions stay, and the surface is replaced in the
  // part by its moved copy.
  TWTmat shift = TWMathIdentityTmat();
  shift.translation[0] = 3;
  ASSERT_EQ(TWSMTransformBendDRSData(l.innerBend, shift), 1);
  ASSERT_EQ(TWSMFABAttrGetDRSData(&attribute, &after), 0);
  for (int p = 0; p < 4; ++p) EXPECT_NEAR(after.points[p][0], before.points[p][0] + 3, 1e-12);
  for (int v = 0; v < 2; ++v)
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(after.vectors[v][i], before.vectors[v][i], 1e-12);
  EXPECT_FALSE(kfix::Alive(before.surface));
  ASSERT_EQ(TWSMFABAttrGetNeutDRSGeomId(&attribute, &identifier), 0);
  ASSERT_EQ(QZ_PART_find_entity_by_ident(l.body, QZ_CLASS_surf, identifier, &found), 0);
  EXPECT_EQ(found, after.surface);
  ASSERT_EQ(QZ_SURF_eval(after.surface, QZ_UV_t{{(box.param[0] + box.param[2]) / 2, 5}}, 0, 0, QZ_LOGICAL_false, &on), 0);
  EXPECT_NEAR(std::hypot(on.coord[0] - 3, on.coord[2] - 2), 2.0, 1e-6);
}

TEST(GeometryDistance, ARangeTheKernelCannotGiveReadsMinus10000) {
  double distance = 0;
  const double far[3] = {1e6, 0, 0};
  (void)TWSMGetPointToGeometryDistance(far, 0, &distance);  // the code is not what is checked
  EXPECT_EQ(distance, -10000);
}

}  // namespace

}  // namespace drs_data_test
