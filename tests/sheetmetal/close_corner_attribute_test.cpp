// The close-corner attribute's layouts and readers, the role marks of corner pieces, and the
// corner frame and bend questions of the corner code.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/close_corner_roles.h"

namespace close_corner_attribute_test {

namespace {

class CloseCornerAttribute : public ::testing::Test {
 protected:
  void TearDown() override { QZ_ENTITY_delete(1, &body_); }
  // The doubles of the entity's first close-corner attribute.
  static std::vector<double> Doubles(QZ_tag_t e) {
    int a = 0, n = 0;
    double *d = nullptr;
    EXPECT_EQ(QZ_ENTITY_ask_first_attrib(e, TWGetSMCloseCornerAttributeDef(), &a), 0);
    EXPECT_EQ(QZ_ATTRIB_ask_doubles(a, 1, &n, &d), 0);
    std::vector<double> v(d, d + n);
    QZ_MEMORY_free(d);
    return v;
  }
  // Rewrites the first attribute's doubles as an older version wrote them: six values.
  static void MakeSixDoubles(QZ_tag_t e, const double d[6]) {
    int a = 0;
    ASSERT_EQ(QZ_ENTITY_ask_first_attrib(e, TWGetSMCloseCornerAttributeDef(), &a), 0);
    ASSERT_EQ(QZ_ATTRIB_set_doubles(a, 1, 6, d), 0);
  }
  QZ_tag_t body_ = kfix::MakeBox();
  std::vector<QZ_tag_t> faces_ = kfix::Ask(QZ_BODY_ask_faces, body_);
  std::vector<QZ_tag_t> edges_ = kfix::Ask(QZ_BODY_ask_edges, body_);
};

TEST_F(CloseCornerAttribute, ExtendedWriterStoresSizesBeforeTheDirection) {
  const QZ_tag_t e = edges_[0];
  ASSERT_EQ(TWSMPutCloseCornerAttributeExtended(e, 16, TWPoint3{1, 2, 3}, TWVector3{4, 5, 6}, 7, 8, 9), 0);
  EXPECT_EQ(Doubles(e), (std::vector<double>{1, 2, 3, 7, 8, 9, 4, 5, 6, 0}));
  TWPoint3 a{};
  TWVector3 b{};
  double s1 = 0, s2 = 0, s3 = 0;
  ASSERT_TRUE(TWSMGetCloseCornerAttributeExtended(e, &a, &b, &s1, &s2, &s3));
  EXPECT_EQ(a.z, 3.0);
  EXPECT_EQ(b.x, 4.0);
  EXPECT_EQ(s3, 9.0);
  ASSERT_EQ(TWSMSetCloseCornerDistance(e, 2.5), 0);
  double distance = 0;
  ASSERT_TRUE(TWSMGetCloseCornerDistance(e, &distance));
  EXPECT_EQ(distance, 2.5);
}

TEST_F(CloseCornerAttribute, SixDoubleRecordIsReadEverywhereAndCopiesToTen) {
  const QZ_tag_t e = edges_[0], to = edges_[1];
  ASSERT_EQ(TWSMPutCloseCornerAttributeWithVectors(e, 3, 0, 0, 0, 0, 0, 0), 0);
  const double old[6] = {1, 2, 3, 4, 5, 6};
  MakeSixDoubles(e, old);
  ASSERT_EQ(TWSMSetCloseCornerVersion(e, 7), 0);
  double size = 0, distance = -1;
  EXPECT_EQ(TWSMGetCloseCornerSize(e, &size), 0);
  EXPECT_EQ(size, 4.0);
  EXPECT_TRUE(TWSMGetCloseCornerDistance(e, &distance));
  EXPECT_EQ(distance, -1.0);  // six doubles hold no distance
  TWPoint3 a{};
  TWVector3 b{9, 9, 9};
  double s1 = 0, s2 = -1, s3 = -1;
  ASSERT_TRUE(TWSMGetCloseCornerAttributeExtended(e, &a, &b, &s1, &s2, &s3));
  EXPECT_EQ(a.y, 2.0);
  EXPECT_EQ(s1, 4.0);
  EXPECT_EQ(s2, -1.0);
  EXPECT_EQ(b.x, 9.0);
  double v[6];
  ASSERT_TRUE(TWSMReadCloseCornerVectors(e, v));
  EXPECT_EQ(v[5], 6.0);
  int role = 0, value = -1, version = 0;
  ASSERT_TRUE(TWSMGetCloseCornerRoleAndValue(e, &role, &value));
  EXPECT_EQ(role, 3);
  EXPECT_EQ(value, 0);
  ASSERT_TRUE(TWSMGetCloseCornerVersion(e, &version));
  EXPECT_EQ(version, 7);
  // Not ten doubles: no distance can be set.
  EXPECT_EQ(TWSMSetCloseCornerDistance(e, 1.0), 10);

  ASSERT_TRUE(TWSMCopyCloseCornerAttribute(e, to));
  EXPECT_EQ(Doubles(to), (std::vector<double>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(TWSMGetCloseCornerVersion(to, &version));
  EXPECT_EQ(version, 7);
  ASSERT_TRUE(TWSMHasCloseCornerAttribute(to, &role));
  EXPECT_EQ(role, 3);
}

TEST_F(CloseCornerAttribute, RoleOnlyRecordsCopyAsRoleOnly) {
  for (int role : {1, 3, 16, 18}) {
    const QZ_tag_t from = faces_[0], to = faces_[1];
    int def = TWGetSMCloseCornerAttributeDef(), n = 0;
    QZ_ENTITY_delete_attribs(from, def, &n);
    QZ_ENTITY_delete_attribs(to, def, &n);
    ASSERT_EQ(TWSMPutCloseCornerAttribute(from, role), 0);
    ASSERT_EQ(TWSMSetCloseCornerVersion(from, 8), 0);
    double v[6];
    EXPECT_FALSE(TWSMReadCloseCornerVectors(from, v));
    ASSERT_TRUE(TWSMCopyCloseCornerAttribute(from, to)) << role;
    int got = 0, version = 0;
    ASSERT_TRUE(TWSMHasCloseCornerAttribute(to, &got));
    EXPECT_EQ(got, role);
    ASSERT_TRUE(TWSMGetCloseCornerVersion(to, &version));
    EXPECT_EQ(version, 8);
    EXPECT_FALSE(TWSMReadCloseCornerVectors(to, v)) << role;
  }
  EXPECT_FALSE(TWSMCopyCloseCornerAttribute(faces_[2], faces_[3]));  // nothing to copy
}

TEST_F(CloseCornerAttribute, RoleAndValueKeepTheDoublesAndResetTheVersion) {
  const QZ_tag_t e = edges_[2];
  ASSERT_EQ(TWSMPutCloseCornerAttributeWithVectors(e, 1, 1, 2, 3, 4, 5, 6), 0);
  ASSERT_EQ(TWSMSetCloseCornerVersion(e, 9), 0);
  ASSERT_EQ(TWSMSetCloseCornerRoleAndValue(e, 2, 11), 0);
  EXPECT_EQ(Doubles(e), (std::vector<double>{1, 2, 3, 4, 5, 6, 0, 0, 0, 0}));
  int role = 0, value = 0, version = -1;
  ASSERT_TRUE(TWSMGetCloseCornerRoleAndValue(e, &role, &value));
  EXPECT_EQ(role, 2);
  EXPECT_EQ(value, 11);
  ASSERT_TRUE(TWSMGetCloseCornerVersion(e, &version));
  EXPECT_EQ(version, 0);
  EXPECT_TRUE(TWSMSetCloseCornerRole5Value(e, 4));
  // The size value discards the vectors.
  ASSERT_EQ(TWSMSetCloseCornerSize(e, 3.5), 0);
  EXPECT_EQ(Doubles(e), (std::vector<double>{0, 0, 0, 3.5, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(TWSMSetCloseCornerSize(faces_[4], 1.0), 10);  // no attribute
}

TEST_F(CloseCornerAttribute, MissingDefinition) {
  const QZ_tag_t e = edges_[3];
  QZ_TEST_fail_next("QZ_ATTDEF_find", QZ_ERROR_exception);
  EXPECT_EQ(TWSMPutCloseCornerAttributeExtended(e, 3, TWPoint3{}, TWVector3{}, 0, 0, 0), TW_ATTDEF_MISSING);
  QZ_TEST_fail_next("QZ_ATTDEF_find", QZ_ERROR_exception);
  double size = 0;
  EXPECT_EQ(TWSMGetCloseCornerSize(e, &size), TW_ATTDEF_MISSING);
  QZ_TEST_fail_next("QZ_ATTDEF_find", QZ_ERROR_exception);
  int version = 0;
  EXPECT_FALSE(TWSMGetCloseCornerVersion(e, &version));
  QZ_TEST_clear_failures();
}

TEST_F(CloseCornerAttribute, RoleMarksLookAtEveryAttribute) {
  const QZ_tag_t f = faces_[0];
  double out[3] = {-1, -1, -1};
  EXPECT_EQ(TWSMHasCloseCornerRole12(f), 0);
  EXPECT_EQ(TWSMGetCloseCornerRole14Vector(f, out), 0);
  ASSERT_EQ(TWSMPutCloseCornerRole13(f), 0);
  ASSERT_EQ(TWSMPutCloseCornerRole12(f), 0);
  EXPECT_EQ(TWSMHasCloseCornerRole12(f), 1);
  EXPECT_EQ(TWSMHasCloseCornerRole13(f), 1);
  EXPECT_EQ(TWSMHasCloseCornerRole15(f), 0);
  // Other roles only: 1, out left alone.
  EXPECT_EQ(TWSMGetCloseCornerRole14Vector(f, out), 1);
  EXPECT_EQ(out[0], -1.0);
  const double point[3] = {1.5, 2.5, 3.5};
  ASSERT_EQ(TWSMPutCloseCornerRole14(f, point), 0);
  EXPECT_EQ(TWSMHasCloseCornerRole14(f), 1);
  ASSERT_EQ(TWSMGetCloseCornerRole14Vector(f, out), 1);
  EXPECT_EQ(out[2], 3.5);
  // A box has no bend next to it.
  EXPECT_EQ(TWSMIsRole12FaceTouchingBendEdge(f), 0);
}

}  // namespace

namespace {

// A plate whose bottom is split at x = 0 into two sheet faces: a role-1 edge of the left half
// keeps its two points in the frame at the corner of the split line, where the right half's
// role-1 edge starts.
TEST(CloseCornerVectorsTransform, StoredPointsTurnWithTheBody) {
  const smfix::Plate plate = smfix::MakePlate();  // x -10..10, y -5..5, z 0..1
  QZ_tag_t line = kbt::Line(0, -5, 0, 0, 1, 0);
  int nEdges = 0, nFaces = 0;
  QZ_tag_t *newEdges = nullptr, *newFaces = nullptr;
  ASSERT_EQ(QZ_FACE_imprint_curve(plate.bottom, line, 0, 10, &nEdges, &newEdges, &nFaces, &newFaces), 0);
  ASSERT_EQ(nFaces, 1);
  QZ_MEMORY_free(newEdges);
  QZ_MEMORY_free(newFaces);
  const std::vector<QZ_tag_t> bottoms = kbt::FacesAt(plate.body, 2, 0);
  ASSERT_EQ(bottoms.size(), 2u);
  QZ_tag_t left = 0, right = 0;
  for (QZ_tag_t f : bottoms) (ktest::Box(f).coord[0] < -1 ? left : right) = f;
  ASSERT_TRUE(TWSMHasSMFaceAttribute(right, nullptr));
  // The bottom edges along y = -5 of both halves.
  const auto edgeAtFront = [](QZ_tag_t face) {
    for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, face)) {
      const QZ_BOX_t b = ktest::Box(e);
      if (std::fabs(b.coord[1] + 5) < 1e-9 && std::fabs(b.coord[4] + 5) < 1e-9) return e;
    }
    return QZ_tag_t{0};
  };
  const QZ_tag_t mine = edgeAtFront(left), corner = edgeAtFront(right);
  ASSERT_NE(mine, 0);
  ASSERT_NE(corner, 0);
  ASSERT_EQ(TWSMPutCloseCornerAttribute(corner, 1), 0);
  ASSERT_EQ(TWSMPutCloseCornerAttributeWithVectors(mine, 2, 1, 0, 0, 0, 2, 0), 0);
  // The frame at (0, -5, 0): x (0, -1, 0) against the split line, y (0, 0, -1) the right half's
  // normal, z (1, 0, 0). A quarter turn about z takes frame x onto model +x, which is frame z.
  const QZ_VECTOR_t origin{{0, 0, 0}}, axis{{0, 0, 1}};
  QZ_tag_t turn = 0;
  ASSERT_EQ(QZ_TRANSF_create_rotation(&origin, &axis, 3.141592653589793 / 2, &turn), 0);
  ASSERT_EQ(TWSMTransformCloseCornerVectors(plate.body, turn), 0);
  double v[6];
  ASSERT_TRUE(TWSMReadCloseCornerVectors(mine, v));
  const double expected[6] = {0, 0, 1, 0, 2, 0};  // frame y is the turn's axis: it stays
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(v[i], expected[i], 1e-12) << i;
  QZ_ENTITY_delete(1, &turn);
  QZ_tag_t body = plate.body;
  QZ_ENTITY_delete(1, &body);
}

}  // namespace

}  // namespace close_corner_attribute_test
