/*
 * Puts map-curve attributes on an edge of a new plate and reads their kind back. The reader's
 * return code tells a missing attribute, a wrong version and success apart.
 */
#include "sheetmetal/map_curves.h"

#include <gtest/gtest.h>

#include "kernel_fixtures.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal_fixtures.h"

namespace map_curves_test {

namespace {

QZ_tag_t SomeEdge() {
  const QZ_tag_t body = smfix::MakePlateSolid();
  return kfix::Ask(QZ_BODY_ask_edges, body).front();
}

TEST(MapCurves, PutThenReadTheFirstKind) {
  const QZ_tag_t edge = SomeEdge();
  int kind = -1;
  EXPECT_FALSE(TWSMGetMapCurveAttribute(edge, nullptr));
  EXPECT_EQ(TWSMGetMapCurveKind(edge, &kind), kTWSMNoMapCurve);
  ASSERT_EQ(TWSMPutMapCurveAttribute(edge, 7), 0);
  // The second put also answers 0, yet the first kind, 7, is the one that stays readable.
  ASSERT_EQ(TWSMPutMapCurveAttribute(edge, 9), 0);
  int attribute = 0;
  ASSERT_TRUE(TWSMGetMapCurveAttribute(edge, &attribute));
  EXPECT_NE(attribute, 0);
  EXPECT_EQ(TWSMGetMapCurveKind(edge, &kind), 0);
  EXPECT_EQ(kind, 7);
}

TEST(MapCurves, WrongVersionIsRefused) {
  const QZ_tag_t edge = SomeEdge();
  ASSERT_EQ(TWSMPutMapCurveAttribute(edge, 6), 0);
  int attribute = 0;
  ASSERT_TRUE(TWSMGetMapCurveAttribute(edge, &attribute));
  // The kind stays 6 as placed, so the leading 101 alone causes the refusal, and the caller's kind
  // keeps its -1.
  const int values[2] = {101, 6};
  ASSERT_EQ(QZ_ATTRIB_set_ints(attribute, 0, 2, values), 0);
  int kind = -1;
  EXPECT_EQ(TWSMGetMapCurveKind(edge, &kind), kTWSMMapCurveWrongVersion);
  EXPECT_EQ(kind, -1);
}

TEST(MapCurves, KindFromCurveType) {
  // Type 3 gives kind 3 under sub-types 0 and 5 alike; type 1 gives kind 1 under 2 and nothing
  // under 1. Placing nothing still answers 0, so the edge must be read to tell.
  struct Case {
    int type, subType, kind;  // kind 0: nothing placed
  } cases[] = {{1, 2, 1}, {3, 0, 3}, {3, 5, 3}, {1, 1, 0}, {2, 2, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << "/" << c.subType);
    const QZ_tag_t edge = SomeEdge();
    EXPECT_EQ(TWSMPutMapCurveAttributeForCurveType(edge, c.type, c.subType), 0);
    int kind = -1;
    if (c.kind == 0) {
      EXPECT_EQ(TWSMGetMapCurveKind(edge, &kind), kTWSMNoMapCurve);
    } else {
      EXPECT_EQ(TWSMGetMapCurveKind(edge, &kind), 0);
      EXPECT_EQ(kind, c.kind);
    }
  }
}

}  // namespace

}  // namespace map_curves_test
