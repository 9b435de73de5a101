/*
 * Checks the making of planar wires and sheets from points and bulges, the closing of an open wire
 * into a face, loop normals, the squaring of a sheet frame and the projection of a sheet onto a
 * plane. The kernel tests build a small body, read it back through topology queries, compare
 * lengths, areas and normals with values worked out by hand, and end by deleting the resulting
 * body. The session's general topology setting is shared by all bodies, so several tests read it
 * before and after a call, on success and on refusal, and expect it unchanged.
 */
#include "flange/bulge_profiles.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "sheetmetal/planar_sheets.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/monikers.h"

namespace bulge_profiles_test {

namespace {

// For a face the amount is its area. The helper returns a value, so it can use only EXPECT: the
// gtest ASSERT macros return from a void function. A failed query is recorded and the amount still
// comes back.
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
  // A bulge of zero means a straight segment. There is one bulge per point, and the last one
  // starts no segment.
  const std::vector<double> bulges(5, 0.0);
  const QZ_logical_t before = GeneralTopology();
  int body = 0, fin = 0;
  ASSERT_EQ(TWImprintBulgePolylineOnBody({0, 0, 1}, 5, square.data(), bulges.data(), nullptr, &body, &fin, 0), 0);
  EXPECT_EQ(GeneralTopology(), before);
  const auto faces = kfix::Ask(QZ_BODY_ask_faces, body);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_NEAR(Area(faces[0]), 4.0, 1e-9);
  const auto edges = kfix::Ask(QZ_BODY_ask_edges, body);
  // Five points give four edges: the fifth point is merged into the first and leaves no edge 1e-9
  // long behind.
  EXPECT_EQ(edges.size(), 4u);
  int atOrigin = 0;
  for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, body)) {
    double p[3];
    ASSERT_EQ(TWGetVertexPoint(v, p), 0);
    // The limit of 1e-12 is far below the 1e-9 offset of the last point, so a corner left at (0,
    // 1e-9, 0) would not be counted.
    if (std::fabs(p[0]) + std::fabs(p[1]) + std::fabs(p[2]) < 1e-12) ++atOrigin;
  }
  EXPECT_EQ(atOrigin, 1);
  // The first fin runs along the first segment, from (0,0) to (2,0).
  QZ_tag_t edge = 0;
  ASSERT_NE(fin, 0);
  ASSERT_EQ(QZ_FIN_ask_edge(fin, &edge), 0);
  double s[3], e[3];
  // This call reports success with 1, unlike the calls around it that return 0.
  ASSERT_EQ(TW_EDGE_ask_end_points(edge, s, e), 1);
  EXPECT_NEAR(std::fabs(e[0] - s[0]), 2.0, 1e-12);
  // No corner has a negative y, so the sum is zero only when both ends lie on y = 0. The opposite
  // side, also 2 long, would give 4.
  EXPECT_NEAR(s[1] + e[1], 0.0, 1e-12);
  QZ_ENTITY_delete(1, &body);
}

TEST(BulgePolyline, TwoHalfArcsCloseIntoACircleOrientedByTheDirection) {
  const std::vector<TWPoint3> points = {{0, 0, 0}, {2, 0, 0}, {0, 0, 0}};
  // The sagitta is bulge times half the chord: 1 x 2 / 2 = 1, which equals the radius, so each
  // segment is a half circle. Out and back along the same chord they enclose a disc of area pi.
  const std::vector<double> bulges = {1.0, 1.0, 0.0};
  const double down[3] = {0, 0, -1};
  // The same outline is built without a direction and with one pointing down. Only the second case
  // fixes which way the face must look.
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
    if (direction) { EXPECT_LT(n[2], 0.0); }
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
  // An open polyline stays a wire, so there are edges but no face.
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
  // A refused call may still have handed back a body, so it is deleted when the tag is set, and
  // the tag is reset before the next call.
  if (body) QZ_ENTITY_delete(1, &body);
  body = 0;
  // Both points coincide, so this is a closed polyline and also a segment of no length. The
  // closed-polyline status is the one expected.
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
  // Only the line of the normal is checked; its sign depends on the way the loop runs.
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
  // The part of the reference along the axis is taken out: (1, 0, 1) less 1 x (0, 0, 1) leaves (1,
  // 0, 0). The result 1 reports success for this frame.
  EXPECT_EQ(TWOrthogonaliseFrame(&frame), 1);
  EXPECT_NEAR(frame.reference.x, 1.0, 1e-12);
  EXPECT_NEAR(frame.reference.z, 0.0, 1e-12);
  // The length of 3 shows that a reference already square to the axis is not scaled to unit length
  // either.
  TWSheetFrame square{{0, 0, 0}, {0, 0, 1}, {0, 3, 0}};
  (void)TWOrthogonaliseFrame(&square);
  EXPECT_EQ(square.reference.y, 3.0);  // already square: untouched
}

}  // namespace

namespace {

// Measures the straight distance between the two ends, which is the length only for a straight
// edge; for an arc it gives the chord.
double EdgeLength(QZ_tag_t edge) {
  double s[3], e[3];
  EXPECT_EQ(TW_EDGE_ask_end_points(edge, s, e), 1);
  return std::sqrt((e[0] - s[0]) * (e[0] - s[0]) + (e[1] - s[1]) * (e[1] - s[1]) + (e[2] - s[2]) * (e[2] - s[2]));
}

TEST(CloseProfile, OpenWireClosesIntoOneFaceOrientedByTheDirection) {
  struct Case {
    const char *what;
    double direction[3];
    double expectedZ;
  } cases[] = {{"towards -Z", {0, 0, -1}, -1.0}, {"towards +Z", {0, 0, 1}, 1.0}};
  for (const Case &c : cases) {
    // Three sides of a 4 x 2 rectangle, open at x = 0. Closing it adds the fourth edge and
    // encloses an area of 8.
    const std::vector<TWPoint3> u = {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}};
    int wire = 0;
    ASSERT_EQ(TWCreatePolylineWire(4, u.data(), nullptr, &wire), 0);
    const QZ_logical_t before = GeneralTopology();
    int edge = 0, face = 0;
    ASSERT_EQ(TWCloseProfileToSheet(wire, c.direction, &edge, &face), 0) << c.what;
    EXPECT_EQ(GeneralTopology(), before);
    // The call gives back a face and an edge, so the body to check and delete is found through the
    // face.
    QZ_tag_t sheet = 0;
    ASSERT_EQ(QZ_FACE_ask_body(face, &sheet), 0);
    kfix::ExpectValid(sheet);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, sheet).size(), 1u);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, sheet).size(), 4u);
    EXPECT_NEAR(Area(face), 8.0, 1e-9) << c.what;
    // The closing edge joins the wire's two ends: the side x = 0, 2 long.
    EXPECT_NEAR(EdgeLength(edge), 2.0, 1e-12);
    double s[3], e[3];
    ASSERT_EQ(TW_EDGE_ask_end_points(edge, s, e), 1);
    // Adding the absolute values keeps ends at opposite x from cancelling out.
    EXPECT_NEAR(std::fabs(s[0]) + std::fabs(e[0]), 0.0, 1e-12);
    double n[3];
    ASSERT_TRUE(TWGetFaceNormalAtPoint(face, nullptr, n));
    EXPECT_NEAR(n[2], c.expectedZ, 1e-12) << c.what;
    QZ_ENTITY_delete(1, &sheet);
  }
}

TEST(CloseProfile, ATinyTiltIsTakenOutExactly) {
  // The far side rises by 3e-9: the sheet's normal is off +-Z by about 1.5e-9.
  const std::vector<TWPoint3> u = {{0, 0, 0}, {4, 0, 0}, {4, 2, 3e-9}, {0, 2, 3e-9}};
  int wire = 0;
  ASSERT_EQ(TWCreatePolylineWire(4, u.data(), nullptr, &wire), 0);
  const double up[3] = {0, 0, 1};
  int edge = 0, face = 0;
  ASSERT_EQ(TWCloseProfileToSheet(wire, up, &edge, &face), 0);
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_FACE_ask_body(face, &sheet), 0);
  kfix::ExpectValid(sheet);
  std::vector<double> zs;
  for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, sheet)) {
    double p[3];
    ASSERT_EQ(TWGetVertexPoint(v, p), 0);
    zs.push_back(p[2]);
  }
  ASSERT_EQ(zs.size(), 4u);
  // Compared exactly on purpose: any usual tolerance would accept the 3e-9 rise that has to
  // disappear.
  for (double z : zs) EXPECT_EQ(z, zs[0]) << "every corner in one principal plane";
  double n[3];
  ASSERT_TRUE(TWGetFaceNormalAtPoint(face, nullptr, n));
  EXPECT_EQ(n[0], 0.0);
  EXPECT_EQ(n[1], 0.0);
  EXPECT_EQ(n[2], 1.0);
  // The lengths keep a tolerance because flattening may move the corners by amounts of the order
  // of the tilt.
  EXPECT_NEAR(EdgeLength(edge), 2.0, 1e-8);
  EXPECT_NEAR(Area(face), 8.0, 1e-8);
  QZ_ENTITY_delete(1, &sheet);
}

TEST(CloseProfile, OnlyAnOpenWireCanBeClosed) {
  const std::vector<TWPoint3> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  int sheet = 0;
  ASSERT_EQ(TWCreatePlanarSheetFromPoints(4, square.data(), &sheet), 0);
  const QZ_logical_t before = GeneralTopology();
  // The starting value -1 is no result of the call, so finding it in the edge afterwards shows
  // that a refusal leaves that output alone.
  int edge = -1, face = -1;
  EXPECT_EQ(TWCloseProfileToSheet(sheet, nullptr, &edge, &face), static_cast<int>(0x80004005u));
  EXPECT_EQ(GeneralTopology(), before);
  EXPECT_EQ(edge, -1);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, sheet).size(), 1u) << "the sheet is left as it was";
  EXPECT_EQ(TWCloseProfileToSheet(0, nullptr, &edge, &face), static_cast<int>(0x80004005u));
  QZ_ENTITY_delete(1, &sheet);
}

TEST(ProjectSheet, ArcsAndNamesFollowTheProjection) {
  // A half disc of radius 2 tilted about the x axis by 2e-9 / 2: a straight edge and an arc.
  const std::vector<TWPoint3> points = {{-2, 0, 0}, {2, 0, 0}, {-2, 0, 0}};
  // The first segment is the straight diameter, 4 long. The second has sagitta 1 x 4 / 2 = 2, the
  // radius, and so is a half circle.
  const std::vector<double> bulges = {0.0, 1.0, 0.0};
  int body = 0;
  ASSERT_EQ(TWImprintBulgePolylineOnBody({0, 0, 1}, 3, points.data(), bulges.data(), nullptr, &body, nullptr, 0), 0);
  QZ_tag_t tilt = 0;
  const QZ_VECTOR_t origin{{0, 0, 0}}, xAxis{{1, 0, 0}};
  ASSERT_EQ(QZ_TRANSF_create_rotation(&origin, &xAxis, 1e-9, &tilt), 0);
  ASSERT_EQ(QZ_BODY_transform(body, tilt, 1e-8), 0);
  kfix::ExpectValid(body);
  int straight = 0, arc = 0;
  // The body has one line and one arc, so the curve class is enough to tell them apart.
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t interval{};
    QZ_logical_t sense = QZ_LOGICAL_true;
    ASSERT_EQ(QZ_EDGE_ask_geometry(e, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense), 0);
    (klass == QZ_CLASS_line ? straight : arc) = e;
  }
  ASSERT_NE(straight, 0);
  ASSERT_NE(arc, 0);
  // Only the arc is given a name, so the count at the end shows whether names are carried over and
  // whether the straight edge wrongly gains one.
  ASSERT_EQ(KrMSetTopCapAttribute(0, arc, 3, body), 0);

  const TWSheetFrame frame{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  // Both variables are input and output: they go in as the old body and its straight edge and come
  // back as the new body and the matching edge.
  int projected = body, edge = straight;
  ASSERT_EQ(TWProjectSheetOntoPlane(&projected, &edge, frame), 0);
  ASSERT_NE(projected, body);
  kfix::ExpectValid(projected);
  // Starts as true so that the check below passes only if the query itself clears it.
  QZ_logical_t stillThere = QZ_LOGICAL_true;
  ASSERT_EQ(QZ_ENTITY_is(body, &stillThere), 0);
  EXPECT_EQ(stillThere, QZ_LOGICAL_false) << "the old sheet is deleted";
  const auto faces = kfix::Ask(QZ_BODY_ask_faces, projected);
  ASSERT_EQ(faces.size(), 1u);
  // Half of pi x 2 x 2 is 2 pi.
  EXPECT_NEAR(Area(faces[0]), 2.0 * M_PI, 1e-8);
  EXPECT_NEAR(EdgeLength(edge), 4.0, 1e-12);
  int named = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, projected)) {
    double s[3], t[3];
    ASSERT_EQ(TW_EDGE_ask_end_points(e, s, t), 1);
    // An exact zero is expected, since the target plane is z = 0.
    EXPECT_EQ(s[2], 0.0);
    EXPECT_EQ(t[2], 0.0);
    named += KrMHasMoniker(e) ? 1 : 0;
  }
  EXPECT_EQ(named, 1) << "the arc keeps its name";
  QZ_ENTITY_delete(1, &projected);
}

}  // namespace

}  // namespace bulge_profiles_test
