/*
 * Checks edge and vertex lookup by coordinates, the corner bisector cut, attribute clean-up and
 * face normals on a plate, then an error-code mapper and an array holder that need no model. Each
 * plate test gets its own body from SetUp and gives it back in TearDown, so a test may change the
 * attributes freely. Edges are picked by their end points, so the expected numbers follow from the
 * plate's extents.
 */
#include "sheetmetal/flange_topology_queries.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal_fixtures.h"

namespace flange_topology_queries_test {

namespace {

// The plate 20 x 10 x 1 of the fixtures: x in [-10, 10], y in [-5, 5], z in [0, 1].
class PlateQueries : public ::testing::Test {
 protected:
  void SetUp() override { plate_ = smfix::MakePlate(20, 10, 1); }
  void TearDown() override { QZ_ENTITY_delete(1, &plate_.body); }
  // A search without a match also has status 0, so the only sign of a missing edge is that e keeps
  // its starting 0. Callers that need the edge must test for that.
  int Edge(TWPoint3 a, TWPoint3 b) {
    int e = 0;
    EXPECT_EQ(TWFindEdgeByEndPoints(plate_.body, &a, &b, &e), 0);
    return e;
  }
  smfix::Plate plate_;
};

TEST_F(PlateQueries, EdgeByEndPointsIgnoresOrderAndLeavesNoMatchAlone) {
  const int ab = Edge({-10, -5, 0}, {10, -5, 0});
  ASSERT_NE(ab, 0);
  EXPECT_EQ(Edge({10, -5, 0}, {-10, -5, 0}), ab);
  // 42 is no result of the search: finding it unchanged proves that a miss does not write to the
  // output, not even a 0.
  int untouched = 42;
  const TWPoint3 a{0, 0, 0}, b{1, 1, 1};
  EXPECT_EQ(TWFindEdgeByEndPoints(plate_.body, &a, &b, &untouched), 0);
  EXPECT_EQ(untouched, 42);
  EXPECT_EQ(TWFindEdgeByEndPoints(0, &a, &b, &untouched), static_cast<int>(0x80004005u));
}

TEST_F(PlateQueries, SharedVertexOfMeetingAndDisjointEdges) {
  const int bottomFront = Edge({-10, -5, 0}, {10, -5, 0});
  const int bottomLeft = Edge({-10, -5, 0}, {-10, 5, 0});
  const int topBack = Edge({-10, 5, 1}, {10, 5, 1});
  int v = 0;
  ASSERT_EQ(TWFindVertexSharedByEdges(bottomFront, bottomLeft, &v), 1);
  double p[3];
  ASSERT_EQ(TWGetVertexPoint(v, p), 0);
  EXPECT_NEAR(p[0], -10, 1e-12);
  EXPECT_NEAR(p[1], -5, 1e-12);
  EXPECT_EQ(TWFindVertexSharedByEdges(bottomFront, topBack, &v), 0);
}

TEST_F(PlateQueries, CornerBisectorIsCutInTheCornersOwnPlane) {
  // A corner of the side face y = -5, in the XZ plane: the bisector runs at 45 degrees in x and z.
  const int alongX = Edge({-10, -5, 0}, {10, -5, 0});
  const int alongZ = Edge({-10, -5, 0}, {-10, -5, 1});
  ASSERT_TRUE(alongX && alongZ);
  double out[3] = {0, 0, 0};
  int segmentClass = 0;
  // The corner is (-10, -5, 0) and its bisector runs through (-10 + s, -5, s). The line stays at z
  // = 0.5, so s = 0.5 and the cut is at x = -9.5.
  ASSERT_EQ(TWSMIntersectLineWithCornerBisector({-10, -5, 0.5}, {0, -5, 0.5}, alongX, alongZ, out, &segmentClass), 1);
  EXPECT_EQ(segmentClass, 2);
  EXPECT_NEAR(out[0], -9.5, 1e-9);
  EXPECT_NEAR(out[1], -5.0, 1e-9);
  EXPECT_NEAR(out[2], 0.5, 1e-9);
  // A line parallel to the bisector never meets it: reported, nothing written.
  segmentClass = 0;
  EXPECT_EQ(TWSMIntersectLineWithCornerBisector({-9, -5, 0}, {-8, -5, 1}, alongX, alongZ, out, &segmentClass), 0);
  EXPECT_EQ(segmentClass, 0);
}

TEST_F(PlateQueries, ExtraFaceAttributesAreDeletedButTheFirst) {
  const int definition = TWGetSMFABAttributeDef();
  ASSERT_NE(definition, 0);
  int first = 0;
  // The bottom face already has one attribute of this definition. Its tag is kept because the
  // survivor must be this one and not the one added next.
  ASSERT_EQ(QZ_ENTITY_ask_first_attrib(plate_.bottom, definition, &first), 0);
  int extra = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(plate_.bottom, definition, &extra), 0);
  ASSERT_EQ(TWSMDeleteExtraFABAttributes(plate_.bottom), 0);
  int n = 0;
  QZ_tag_t *attributes = nullptr;
  ASSERT_EQ(QZ_ENTITY_ask_attribs(plate_.bottom, definition, &n, &attributes), 0);
  const auto left = kfix::Take(n, attributes);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0], first);
}

TEST_F(PlateQueries, SnappedFaceNormalIsExact) {
  double n[3];
  ASSERT_EQ(TWGetSnappedFaceNormal(plate_.bottom, nullptr, n), 1);
  // Compared for equality, without a tolerance: a normal that is merely close to (0, 0, -1) must
  // fail.
  EXPECT_EQ(n[0], 0.0);
  EXPECT_EQ(n[1], 0.0);
  EXPECT_EQ(n[2], -1.0);
  // An edge exactly along an axis needs no correction.
  TWTmat t{};
  EXPECT_EQ(TWSMGetEdgeAxisCorrection(0, plate_.bottom, Edge({-10, -5, 0}, {10, -5, 0}), &t), 0);
}

TEST(FeatureErrorCodes, MapsTheTwoFeatureStatusesOnly) {
  struct Case {
    int status, mapped, result;
  };
  const Case cases[] = {{static_cast<int>(0x807B0015u), 52, 1}, {static_cast<int>(0x807B0089u), 1130, 1}, {5, -1, 0}};
  for (const Case &c : cases) {
    // Set again for each case, so that status 5, which has no mapping, shows both the result 0 and
    // an output left alone.
    int out = -1;
    EXPECT_EQ(TWMapFeatureErrorCode(c.status, &out), c.result);
    EXPECT_EQ(out, c.mapped);
  }
}

TEST(OwnedArray, FreeingClearsTheHolder) {
  TWOwnedArray holder;
  holder.items = new int[3];
  EXPECT_EQ(TWFreeOwnedArray(&holder), &holder);
  EXPECT_EQ(holder.items, nullptr);
}

}  // namespace

}  // namespace flange_topology_queries_test
