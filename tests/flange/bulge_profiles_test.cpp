#include "flange/bulge_profiles.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "core/face_normals.h"
#include "kernel_fixtures.h"

namespace {

double Area(QZ_tag_t topol) {
  QZ_TOPOL_eval_mass_props_o_t o{2, QZ_mass_no_c, QZ_c_of_g_no_c, QZ_inertia_no_c, QZ_periphery_no_c};
  double amount = 0;
  EXPECT_EQ(QZ_TOPOL_eval_mass_props(1, &topol, 0.99, &o, &amount, nullptr, nullptr, nullptr, nullptr), 0);
  return amount;
}

QZ_logical_t GeneralTopology() {
  QZ_logical_t g = QZ_LOGICAL_false;
  EXPECT_EQ(QZ_SESSION_ask_general_topology(&g), 0);
  return g;
}

TEST(BulgePolyline, ClosedSquareBecomesOnePlanarFaceEndingExactlyAtTheFirstPoint) {
  // The last point sits within 1e-8 of the first, not on it: the last edge must still end there.
  const std::vector<TWPoint3> square = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 1e-9, 0}};
  const std::vector<double> bulges(5, 0.0);
  const QZ_logical_t before = GeneralTopology();
  int body = 0, fin = 0;
  ASSERT_EQ(TWImprintBulgePolylineOnBody({0, 0, 1}, 5, square.data(), bulges.data(), nullptr, &body, &fin, 0), 0);
  EXPECT_EQ(GeneralTopology(), before);
  const auto faces = kfix::Ask(QZ_BODY_ask_faces, body);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_NEAR(Area(faces[0]), 4.0, 1e-9);
  const auto edges = kfix::Ask(QZ_BODY_ask_edges, body);
  EXPECT_EQ(edges.size(), 4u);
  int atOrigin = 0;
  for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, body)) {
    double p[3];
    ASSERT_EQ(TWGetVertexPoint(v, p), 0);
    if (std::fabs(p[0]) + std::fabs(p[1]) + std::fabs(p[2]) < 1e-12) ++atOrigin;
  }
  EXPECT_EQ(atOrigin, 1);
  // The first fin runs along the first segment, from (0,0) to (2,0).
  QZ_tag_t edge = 0;
  ASSERT_NE(fin, 0);
  ASSERT_EQ(QZ_FIN_ask_edge(fin, &edge), 0);
  double s[3], e[3];
  ASSERT_EQ(TW_EDGE_ask_end_points(edge, s, e), 1);
  EXPECT_NEAR(std::fabs(e[0] - s[0]), 2.0, 1e-12);
  EXPECT_NEAR(s[1] + e[1], 0.0, 1e-12);
  QZ_ENTITY_delete(1, &body);
}

TEST(BulgePolyline, TwoHalfArcsCloseIntoACircleOrientedByTheDirection) {
  const std::vector<TWPoint3> points = {{0, 0, 0}, {2, 0, 0}, {0, 0, 0}};
  const std::vector<double> bulges = {1.0, 1.0, 0.0};
  const double down[3] = {0, 0, -1};
  for (const double *direction : {static_cast<const double *>(nullptr), down}) {
    int body = 0;
    ASSERT_EQ(TWImprintBulgePolylineOnBody({0, 0, 1}, 3, points.data(), bulges.data(), direction, &body, nullptr, 0),
              0);
    const auto faces = kfix::Ask(QZ_BODY_ask_faces, body);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, body).size(), 2u);
    EXPECT_NEAR(Area(faces[0]), M_PI, 1e-6);
    double n[3];
    ASSERT_TRUE(TWGetFaceNormalAtPoint(faces[0], nullptr, n));
    if (direction) EXPECT_LT(n[2], 0.0);
    QZ_ENTITY_delete(1, &body);
  }
}

TEST(BulgePolyline, OpenPolylineKeepsItsSegmentsAndTinySagittaIsStraight) {
  const std::vector<TWPoint3> points = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}};
  const std::vector<double> bulges = {1e-9, 0.0};  // sagitta 1e-9: a line
  int body = 0;
  ASSERT_EQ(TWImprintBulgePolylineOnBody({0, 0, 1}, 3, points.data(), bulges.data(), nullptr, &body, nullptr, 0), 0);
  const auto edges = kfix::Ask(QZ_BODY_ask_edges, body);
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_TRUE(kfix::Ask(QZ_BODY_ask_faces, body).empty());
  for (QZ_tag_t e : edges) {
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(e, &curve), 0);
    ASSERT_EQ(QZ_ENTITY_ask_class(curve, &klass), 0);
    EXPECT_EQ(klass, QZ_CLASS_line);
  }
  QZ_ENTITY_delete(1, &body);
}

TEST(BulgePolyline, ShortSegmentsAndShortClosedPolylinesAreRefused) {
  const QZ_logical_t before = GeneralTopology();
  const std::vector<TWPoint3> shortChord = {{0, 0, 0}, {1e-9, 0, 0}, {1, 1, 0}};
  const std::vector<double> bulges = {0.0, 0.0, 0.0};
  int body = 0;
  EXPECT_EQ(TWImprintBulgePolylineOnBody({0, 0, 1}, 3, shortChord.data(), bulges.data(), nullptr, &body, nullptr, 0),
            TW_SEGMENT_TOO_SHORT);
  if (body) QZ_ENTITY_delete(1, &body);
  body = 0;
  const std::vector<TWPoint3> twoClosed = {{0, 0, 0}, {0, 0, 0}};
  EXPECT_EQ(TWImprintBulgePolylineOnBody({0, 0, 1}, 2, twoClosed.data(), bulges.data(), nullptr, &body, nullptr, 0),
            TW_CLOSED_POLYLINE_TOO_SHORT);
  EXPECT_EQ(GeneralTopology(), before);
}

TEST(LoopNormal, FollowsTheLoopAndSurvivesATwoVertexLoop) {
  const std::vector<TWPoint3> square = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}};
  const std::vector<double> bulges(5, 0.0);
  int body = 0;
  ASSERT_EQ(TWImprintBulgePolylineOnBody({0, 0, 1}, 5, square.data(), bulges.data(), nullptr, &body, nullptr, 0), 0);
  QZ_tag_t loop = 0;
  const auto loops = kfix::Ask(QZ_BODY_ask_loops, body);
  ASSERT_EQ(loops.size(), 1u);
  loop = loops[0];
  double n[3] = {0, 0, 0};
  ASSERT_EQ(TWComputeLoopNormal(loop, n), 0);
  EXPECT_NEAR(std::fabs(n[2]), 1.0, 1e-12);
  QZ_ENTITY_delete(1, &body);

  // A disc bounded by two half arcs has two vertices and collinear edge mid points: no normal,
  // and never a success without one.
  const std::vector<TWPoint3> points = {{0, 0, 0}, {2, 0, 0}, {0, 0, 0}};
  const std::vector<double> halves = {1.0, 1.0, 0.0};
  ASSERT_EQ(TWImprintBulgePolylineOnBody({0, 0, 1}, 3, points.data(), halves.data(), nullptr, &body, nullptr, 0), 0);
  const auto discLoops = kfix::Ask(QZ_BODY_ask_loops, body);
  ASSERT_EQ(discLoops.size(), 1u);
  EXPECT_EQ(TWComputeLoopNormal(discLoops[0], n), TW_NO_LOOP_NORMAL);
  QZ_ENTITY_delete(1, &body);
}

TEST(OrthogonaliseFrame, MakesTheReferenceSquareToTheAxis) {
  TWSheetFrame frame{{1, 2, 3}, {0, 0, 1}, {1, 0, 1}};
  EXPECT_EQ(TWOrthogonaliseFrame(&frame), 1);
  EXPECT_NEAR(frame.reference.x, 1.0, 1e-12);
  EXPECT_NEAR(frame.reference.z, 0.0, 1e-12);
  TWSheetFrame square{{0, 0, 0}, {0, 0, 1}, {0, 3, 0}};
  TWOrthogonaliseFrame(&square);
  EXPECT_EQ(square.reference.y, 3.0);  // already square: untouched
}

}  // namespace
