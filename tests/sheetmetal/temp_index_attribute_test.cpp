/*
 * Puts temporary index attributes on the faces of a box, looks them up by value and removes them
 * for the whole part, then checks the distance helpers on points, bodies and a line. The lookup
 * tells only whether a value is present, so a separate count through the kernel shows duplicates
 * and leftovers.
 */
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/sm_distances.h"
#include "sheetmetal/temp_index_attribute.h"

namespace temp_index_attribute_test {

namespace {

// Counts the attributes of this one definition in the whole part, whichever entity owns them.
int IndexAttributeCount(QZ_tag_t part) {
  int n = 0;
  QZ_tag_t *attributes = nullptr;
  EXPECT_EQ(QZ_PART_ask_all_attribs(part, TWGetTemporarySMIndexAttributeDef(), &n, &attributes), 0);
  QZ_MEMORY_free(attributes);
  return n;
}

TEST(TemporaryIndex, PutFindAndRemoveAll) {
  const QZ_tag_t box = kfix::MakeBox();
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, box);
  EXPECT_FALSE(TWSMHasTemporarySMIndexAttributeValue(faces[0], 7));
  // Having nothing to remove is a success, not an error.
  EXPECT_EQ(TWSMRemoveAllTemporarySMIndexAttributes(box), 0);  // none yet

  ASSERT_EQ(TWSMPutTemporarySMIndexAttribute(faces[0], 7), 0);
  ASSERT_EQ(TWSMPutTemporarySMIndexAttribute(faces[0], 7), 0);  // twice: two attributes
  ASSERT_EQ(TWSMPutTemporarySMIndexAttribute(faces[0], -9999), 0);
  ASSERT_EQ(TWSMPutTemporarySMIndexAttribute(faces[1], 3), 0);
  EXPECT_TRUE(TWSMHasTemporarySMIndexAttributeValue(faces[0], 7));
  EXPECT_TRUE(TWSMHasTemporarySMIndexAttributeValue(faces[0], -9999));
  EXPECT_FALSE(TWSMHasTemporarySMIndexAttributeValue(faces[0], 3));
  // Two sevens and -9999 on the first face plus the 3 on the second.
  EXPECT_EQ(IndexAttributeCount(box), 4);

  EXPECT_EQ(TWSMRemoveAllTemporarySMIndexAttributes(box), 0);
  EXPECT_EQ(IndexAttributeCount(box), 0);
  EXPECT_FALSE(TWSMHasTemporarySMIndexAttributeValue(faces[1], 3));
  EXPECT_NE(TWSMPutTemporarySMIndexAttribute(0, 1), 0);  // a bad owner passes the kernel's code on
}

TEST(Distances, PointsEntitiesAndGeometry) {
  // The differences are 3, 4 and 0, hence 5.
  EXPECT_DOUBLE_EQ(TWGetDistanceBetweenPoints(1, 2, 3, 4, 6, 3), 5.0);
  const QZ_tag_t a = kfix::MakeBox(10, 10, 10);
  QZ_AXIS2_sf_t basis{};
  basis.location = QZ_VECTOR_t{{20, 0, 0}};
  basis.axis = QZ_VECTOR_t{{0, 0, 1}};
  basis.ref_direction = QZ_VECTOR_t{{1, 0, 0}};
  QZ_tag_t b = 0;
  ASSERT_EQ(QZ_BODY_create_solid_block(10, 10, 10, &basis, &b), 0);
  // The blocks are 10 wide and their origins 20 apart, which leaves a gap of 10.
  EXPECT_NEAR(TWGetMinimumDistance(a, b), 10, 1e-9);
  // A failed query also gives 0, so callers cannot tell it from touching bodies.
  EXPECT_EQ(TWGetMinimumDistance(a, 0), 0.0);

  QZ_LINE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{0, 0, 0}};
  sf.basis_set.axis = QZ_VECTOR_t{{1, 0, 0}};
  QZ_tag_t line = 0;
  ASSERT_EQ(QZ_LINE_create(&sf, &line), 0);
  // Filled with 9 so that the zeros expected in y and z must have been written by the call.
  double out[3] = {9, 9, 9};
  ASSERT_EQ(TWGetClosestPointOnGeom(line, 3, 4, 5, out), 0);
  EXPECT_NEAR(out[0], 3, 1e-9);
  EXPECT_NEAR(out[1], 0, 1e-9);
  EXPECT_NEAR(out[2], 0, 1e-9);
  QZ_ENTITY_delete(1, &line);
}

}  // namespace

}  // namespace temp_index_attribute_test
