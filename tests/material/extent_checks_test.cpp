// Whether extent faces cut a swept tool between its caps, and the face normal at a point.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "kernel_fixtures.h"
#include "material/extent_checks.h"
#include "moniker/working_attribute_defs.h"

namespace extent_checks_test {

namespace {

using namespace kfix;
using kbt::Block;
using kbt::FaceAt;

struct Tool {
  QZ_tag_t body = Block(10, 10, 10, 0, 0, 0);
  QZ_tag_t bottom = FaceAt(body, 2, 0);
  QZ_tag_t top = FaceAt(body, 2, 10);
};

// The top face of a plate lying at height z, reaching over [x0, x1] in x and well beyond the tool in y.
QZ_tag_t PlateTop(double x0, double x1, double z) {
  return FaceAt(Block(x1 - x0, 40, 1, (x0 + x1) / 2, 0, z - 1), 2, z);
}

TEST(ExtentIntersectsTool, SeparatesTheCapsOnlyBetweenThem) {
  struct Case {
    double z;
    int expected;
  } cases[] = {{5, 0}, {15, KrMExtentMissesTool}};
  for (const Case &c : cases) {
    Tool t;
    TAG_LIST extent;
    extent.add(PlateTop(-20, 20, c.z));
    EXPECT_EQ(TWCheckWhetherExtentIntersectsTool(&extent, t.body, t.bottom, t.top), c.expected) << c.z;
    // The tool is as it was, without the cap ids of the check.
    EXPECT_NEAR(Volume(t.body), 1000, 1e-9);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, t.body).size(), 6u);
    int definition = 0;
    ASSERT_NE(TW_get_int_storage_class7_attribute_definition(&definition), 0);
    for (int id : {12, 13}) {
      TAG_LIST holders;
      ASSERT_EQ(TWGetEntityWithId(definition, t.body, id, &holders), 0);
      EXPECT_EQ(holders.valid_count(), 0) << id;
    }
  }
}

// Two faces that each cover half the tool's section cut it only together, united into one sheet.
TEST(ExtentIntersectsTool, UnitesMeetingFacesBeforeTheSection) {
  Tool t;
  TAG_LIST half;
  half.add(PlateTop(-20, 0, 5));
  EXPECT_EQ(TWCheckWhetherExtentIntersectsTool(&half, t.body, t.bottom, t.top), KrMExtentMissesTool);
  TAG_LIST both;
  both.add(PlateTop(-20, 0, 5));
  both.add(PlateTop(0, 20, 5));
  EXPECT_EQ(TWCheckWhetherExtentIntersectsTool(&both, t.body, t.bottom, t.top), 0);
  EXPECT_NEAR(Volume(t.body), 1000, 1e-9);
}

// A face running against its surface gives the negated surface normal, which is its outward
// normal; a failed enquiry gives the zero direction.
TEST(FaceNormalAtPoint, FollowsTheFaceSense) {
  const QZ_tag_t block = Block(10, 10, 10, 0, 0, 0);
  int reversed = 0;
  for (QZ_tag_t face : Ask(QZ_BODY_ask_faces, block)) {
    QZ_tag_t surface = 0;
    QZ_logical_t sense = QZ_LOGICAL_true;
    ASSERT_EQ(QZ_FACE_ask_oriented_surf(face, &surface, &sense), 0);
    QZ_BOX_t box{};
    ASSERT_EQ(QZ_TOPOL_find_box(face, &box), 0);
    const double mid[3] = {(box.coord[0] + box.coord[3]) / 2, (box.coord[1] + box.coord[4]) / 2,
                           (box.coord[2] + box.coord[5]) / 2};
    TWDirection3 n{};
    KrMGetFaceNormal(&n, face, mid);
    // Outward: from the block's centre (0, 0, 5) toward the face.
    const double out[3] = {mid[0], mid[1], mid[2] - 5};
    const double len = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    EXPECT_NEAR(n.x * out[0] / len + n.y * out[1] / len + n.z * out[2] / len, 1.0, 1e-9);
    if (sense == QZ_LOGICAL_false) ++reversed;
  }
  // The block has faces of both senses, so both branches were measured.
  EXPECT_GT(reversed, 0);
  EXPECT_LT(reversed, 6);
  TWDirection3 failed{1, 1, 1};
  const double p[3] = {0, 0, 0};
  const TWDirection3 r = KrMGetFaceNormal(&failed, 0, p);
  EXPECT_EQ(failed.x, 0);
  EXPECT_EQ(failed.y, 0);
  EXPECT_EQ(failed.z, 0);
  EXPECT_EQ(r.x + r.y + r.z, 0);
}

}  // namespace

}  // namespace extent_checks_test
