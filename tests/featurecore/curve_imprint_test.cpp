// Imprinting curve pieces and edges on wire, minimum and general bodies.
#include "featurecore/curve_imprint.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_part.h>
#include <qz/qz_sweep.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"

namespace curve_imprint_test {

namespace {

// The callers pass unit directions, so a parameter on the line equals the distance from its start
// point.
QZ_tag_t Line(const double from[3], const double dir[3]) {
  QZ_LINE_sf_t sf{{{{from[0], from[1], from[2]}}, {{dir[0], dir[1], dir[2]}}}};
  QZ_tag_t l = 0;
  EXPECT_EQ(QZ_LINE_create(&sf, &l), 0);
  return l;
}

// A wire of one straight edge from (0,0,0) to (10,0,0).
QZ_tag_t Segment() {
  const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0};
  QZ_tag_t l = Line(o, x);
  // The bounds are parameters on the infinite line and cut it to the ten units of the edge.
  QZ_INTERVAL_t b{{0, 10}};
  QZ_tag_t w = 0;
  EXPECT_EQ(QZ_CURVE_make_wire_body(1, &l, &b, &w), 0);
  return w;
}

size_t EdgeCount(QZ_tag_t body) { return kfix::Ask(QZ_BODY_ask_edges, body).size(); }

// The fixture guards a session-wide setting. It notes the general-topology switch before each test
// and checks afterwards that it has the expected value, so an imprint that changes the switch for
// its own work and does not put it back is caught even when its result is right.
class CurveImprint : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(QZ_SESSION_ask_general_topology(&general_), 0); }
  void TearDown() override {
    QZ_logical_t now = 0;
    EXPECT_EQ(QZ_SESSION_ask_general_topology(&now), 0);
    EXPECT_EQ(now, general_) << "the general-topology switch was not restored";
    for (int b : bodies_) QZ_ENTITY_delete(1, &b);
  }
  // Registers a body for deletion in TearDown and hands the tag back, so creation and registration
  // fit in one expression.
  QZ_tag_t Keep(QZ_tag_t b) {
    bodies_.push_back(b);
    return b;
  }
  // The switch value that TearDown expects. A test that sets the switch itself has to store the
  // new value here as well.
  QZ_logical_t general_ = 0;
  std::vector<int> bodies_;
};

TEST_F(CurveImprint, SolidsAndSheetsAreRefusedUnchanged) {
  const QZ_tag_t box = Keep(kfix::MakeBox(10, 10, 10));
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(10, 10, nullptr, &sheet), 0);
  Keep(sheet);
  const double o[3] = {-5, -5, 0}, x[3] = {1, 0, 0};
  const QZ_tag_t l = Line(o, x);
  for (QZ_tag_t body : {box, sheet}) {
    const size_t before = EdgeCount(body);
    // Starting from -1 shows that a refusal writes 0 to the edge and does not just leave it alone.
    int edge = -1;
    EXPECT_FALSE(TWImprintCurveOnBody(body, l, 0, 10, false, &edge));
    EXPECT_EQ(edge, 0);
    EXPECT_EQ(EdgeCount(body), before);
  }
  // The refused line belongs to no body, so deleting the bodies would not remove it and the test
  // does so itself.
  QZ_ENTITY_delete(1, &l);
}

TEST_F(CurveImprint, WireGrowsByOneEdgeAndBranchesIntoAGeneralBody) {
  const QZ_tag_t wire = Keep(Segment());
  const double end[3] = {10, 0, 0}, y[3] = {0, 1, 0};
  const QZ_tag_t up = Line(end, y);
  int edge = 0;
  ASSERT_TRUE(TWImprintCurveOnBody(wire, up, 0, 5, false, &edge));
  ASSERT_NE(edge, 0);
  EXPECT_EQ(EdgeCount(wire), 2u);
  double s[3], t[3];
  ASSERT_EQ(TWGetEdgeEndPositions(edge, s, t), 0);
  // The new edge runs between (10, 0) and (10, 5) in x and y. Adding up both ends gives 25
  // whichever end comes first, so the check does not depend on the edge's direction.
  EXPECT_NEAR(s[0] + s[1] + t[0] + t[1], 10 + 0 + 10 + 5, 1e-9);

  // A branch at the same vertex: the wire frame still takes edges.
  const double z[3] = {0, 0, 1};
  const QZ_tag_t out = Line(end, z);
  // This makes three edges meet at (10, 0, 0), which a simple open or closed wire does not have.
  ASSERT_TRUE(TWImprintCurveOnBody(wire, out, 0, 4, false, &edge));
  EXPECT_EQ(EdgeCount(wire), 3u);
}

TEST_F(CurveImprint, EqualParametersWithTheCloseFlagImprintNothing) {
  const QZ_tag_t wire = Keep(Segment());
  const double end[3] = {10, 0, 0}, y[3] = {0, 1, 0};
  const QZ_tag_t up = Line(end, y);
  // The switch starts out false here so that the call has to leave it false even on the path where
  // nothing is imprinted; general_ follows, so that TearDown expects the same.
  ASSERT_EQ(QZ_SESSION_set_general_topology(QZ_LOGICAL_false), 0);
  general_ = QZ_LOGICAL_false;
  int edge = -1;
  // The interval from 2 to 2 has no length. With the close flag set it is still refused, and the
  // wire keeps its single edge.
  EXPECT_FALSE(TWImprintCurveOnBody(wire, up, 2, 2, true, &edge));
  EXPECT_EQ(edge, 0);
  EXPECT_EQ(EdgeCount(wire), 1u);
  QZ_ENTITY_delete(1, &up);
}

TEST_F(CurveImprint, CurveOfAnotherPartitionIsCopiedAndTheImprintRetried) {
  const QZ_tag_t wire = Keep(Segment());
  QZ_tag_t home = 0, other = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&home), 0);
  ASSERT_EQ(QZ_PARTITION_create_empty(&other), 0);
  ASSERT_EQ(QZ_PARTITION_set_current(other), 0);
  const double end[3] = {10, 0, 0}, y[3] = {0, 1, 0};
  const QZ_tag_t foreign = Line(end, y);
  // The home partition must be current again before the imprint, so that only the line is foreign.
  ASSERT_EQ(QZ_PARTITION_set_current(home), 0);
  // Calling the kernel directly proves that the setup really produces the partition error. Without
  // this check the test could pass with no retry taking place.
  ASSERT_EQ(QZ_BODY_imprint_curve(wire, foreign, 0, 5, nullptr, nullptr, nullptr, nullptr),
            QZ_ERROR_different_partitions);
  int edge = 0;
  ASSERT_TRUE(TWImprintCurveOnBody(wire, foreign, 0, 5, false, &edge));
  EXPECT_EQ(EdgeCount(wire), 2u);
  QZ_tag_t curve = 0;
  ASSERT_EQ(QZ_EDGE_ask_curve(edge, &curve), 0);
  // A different tag on the new edge shows that a copy was imprinted and the foreign line was not
  // moved over.
  EXPECT_NE(curve, foreign);
}

TEST_F(CurveImprint, EdgeIsImprintedWithItsOwnCurveAndEnds) {
  const QZ_tag_t box = Keep(kfix::MakeBox(10, 10, 10));
  const int source = kfix::Ask(QZ_BODY_ask_edges, box).at(0);
  double s[3], t[3];
  ASSERT_EQ(TWGetEdgeEndPositions(source, s, t), 0);
  for (bool follow : {true, false}) {
    const QZ_tag_t wire = Keep(Segment());
    // Lifting the wire by 100 keeps it clear of the box edge, so the imprint adds a separate edge
    // and splits nothing: one edge plus one makes two.
    QZ_VECTOR_t shift{{0, 0, 100}};
    QZ_tag_t tr = 0;
    ASSERT_EQ(QZ_TRANSF_create_translation(&shift, &tr), 0);
    ASSERT_EQ(QZ_BODY_transform(wire, tr, 1e-8), 0);
    QZ_ENTITY_delete(1, &tr);
    int made = 0;
    ASSERT_TRUE(TWImprintEdgeOnBody(wire, source, follow, false, &made)) << follow;
    EXPECT_EQ(EdgeCount(wire), 2u);
    double ms[3], mt[3];
    ASSERT_EQ(TWGetEdgeEndPositions(made, ms, mt), 0);
    // Start is compared with start and end with end, so the imprinted edge must also run in the
    // direction of its source, whatever the follow flag says.
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(ms[k], s[k], 1e-9);
      EXPECT_NEAR(mt[k], t[k], 1e-9);
    }
  }
  int made = -1;
  EXPECT_FALSE(TWImprintEdgeOnBody(box, source, false, false, &made));  // a solid takes nothing
  EXPECT_EQ(made, 0);
}

}  // namespace

}  // namespace curve_imprint_test
