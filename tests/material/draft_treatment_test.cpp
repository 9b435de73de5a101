// Drafts of protrusion side faces through the protrusion function, measured by volume, and the
// steps the draft shares with the crown: the treatment direction and the listed face at a point.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "material/draft_treatment.h"
#include "kernelaccess/face_normals.h"
#include "material/protrusion_driver.h"
#include "square_prism.h"

namespace draft_treatment_test {

namespace {

using namespace kfix;
using kbt::Block;
using kbt::SheetZ;

constexpr double kPi = 3.141592653589793;
constexpr double kFive = 5 * kPi / 180;

void Draft(KrMTreatmentData *t, double angle, int side) {
  t->type = KrMTreatmentDraft;
  t->draftAngle = angle;
  t->draftSide = side;
}

// V = h (a^2 -+ 2ak + 4k^2/3) for a square of side a drafted over the height h, k = h tan(angle).
double Drafted(double a, double h, double angle, bool narrowing) {
  const double k = h * std::tan(angle);
  return h * (a * a + (narrowing ? -2 : 2) * a * k + 4 * k * k / 3);
}

TEST(DraftTreatment, TurnsTheSideFacesByTheirSideAndTheProfileSense) {
  struct Case {
    bool clockwise;
    int draftSide;
    bool narrowing;
  } cases[] = {{false, 5, true}, {false, 44, false}, {false, 4, false}, {true, 5, false}, {true, 44, true}};
  for (const Case &c : cases) {
    SquarePrism p(c.clockwise, KrMSideAlong, 10);
    Draft(&p.start, kFive, c.draftSide);
    ASSERT_EQ(p.Run(), 0) << c.clockwise << " " << c.draftSide;
    EXPECT_NEAR(Volume(p.target), Drafted(20, 10, kFive, c.narrowing), 1e-6) << c.clockwise << " " << c.draftSide;
    ExpectValid(p.target);
    // Each side face leans 5 degrees off the extrusion direction, toward it when narrowing.
    int leaning = 0;
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, p.target)) {
      double n[3];
      int surface = 0;
      double at[3];
      const TWFacePointAndNormalArgs args{static_cast<int>(f), nullptr, &surface, at, n, nullptr, nullptr};
      ASSERT_EQ(TWGetFacePointAndNormal(&args), 0);
      if (std::fabs(std::fabs(n[2]) - 1) < 1e-9) continue;
      EXPECT_NEAR(std::acos(n[2]) * 180 / kPi, c.narrowing ? 85 : 95, 1e-9);
      ++leaning;
    }
    EXPECT_EQ(leaning, 4);
  }
}

TEST(DraftTreatment, ZeroAngleChangesNothing) {
  SquarePrism p(false, KrMSideAlong, 10);
  Draft(&p.start, 0, 5);
  Draft(&p.end, 0, 44);
  ASSERT_EQ(p.Run(), 0);
  EXPECT_NEAR(Volume(p.target), 4000, 1e-9);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, p.target).size(), 6u);
}

// A symmetric extent with a start draft runs as two passes: the half along the normal is drafted,
// the other half stays straight.
TEST(DraftTreatment, SymmetricExtentDraftsTheHalfAlongTheNormal) {
  for (int side : {5, 44}) {
    SquarePrism p(false, KrMSideSymmetric, 20);
    Draft(&p.start, kFive, side);
    ASSERT_EQ(p.Run(), 0) << side;
    EXPECT_NEAR(Volume(p.target), 4000 + Drafted(20, 10, kFive, side == 5), 1e-6) << side;
    QZ_BOX_t box{};
    ASSERT_EQ(QZ_TOPOL_find_box(p.target, &box), 0);
    EXPECT_NEAR(box.coord[2], -10, 1e-9);
    EXPECT_NEAR(box.coord[5], 10, 1e-9);
    ExpectValid(p.target);
  }
}

// A circular profile drafts into a cone about its edge in the profile plane: r 5, height 10,
// 5 degrees, V = pi h (r^2 + r r' + r'^2) / 3 with r' = r -+ h tan 5 (narrowing for side 5).
TEST(DraftTreatment, CircularSideFaceBecomesACone) {
  for (int side : {5, 44}) {
    SquarePrism p;
    QZ_tag_t square = p.profiles[0].sheet;
    ASSERT_EQ(QZ_ENTITY_delete(1, &square), 0);
    const QZ_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    ASSERT_EQ(QZ_BODY_create_sheet_circle(5, &basis, &p.profiles[0].sheet), 0);
    Draft(&p.start, kFive, side);
    ASSERT_EQ(p.Run(), 0) << side;
    const double r = 5, h = 10, q = r + (side == 5 ? -1 : 1) * h * std::tan(kFive);
    EXPECT_NEAR(Volume(p.target), kPi * h * (r * r + r * q + q * q) / 3, 1e-6) << side;
    ExpectValid(p.target);
  }
}

// The direction: the plane normal, turned where the listed face at the start point faces away
// from normal x tangent, and turned again when reversed; a reversed record whose point also turns
// it gives the plane normal back. Caps stay out of the lists; each side face is filed under its
// side of the plane with its edge in the plane.
TEST(PreTreatment, DirectionAndListsOfTheSideFaces) {
  const QZ_tag_t block = Block(20, 20, 20, 0, 0, -20);
  TAG_LIST faces;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, block)) faces.add(f);
  const KrMProfilePlane plane{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  // Inside the face x = 10, running +y: normal x tangent = -x, into the block.
  const KrMProfileStart start{{10, 0, -5}, {0, 1, 0}};
  struct Case {
    const KrMProfileStart *start;
    bool reversed;
    double z;
  } cases[] = {{nullptr, false, 1}, {nullptr, true, -1}, {&start, false, -1}, {&start, true, 1}};
  for (const Case &c : cases) {
    TAG_LIST lists[KrMTreatmentListCount];
    TWDirection3 d{};
    ASSERT_EQ(TWPreTreatment(block, &faces, &plane, c.start, c.reversed, &d, lists), 0);
    EXPECT_NEAR(d.z, c.z, 1e-12);
    EXPECT_EQ(lists[KrMTreatmentTemporaries].valid_count(), 1);
    QZ_class_t cls = 0;
    ASSERT_EQ(QZ_ENTITY_ask_class(lists[KrMTreatmentTemporaries][0], &cls), 0);
    EXPECT_EQ(cls, QZ_CLASS_plane);
    QZ_tag_t plane0 = lists[KrMTreatmentTemporaries][0];
    ASSERT_EQ(QZ_ENTITY_delete(1, &plane0), 0);
    // The block lies below the plane: four side faces on side 2, hinged at their top edges.
    EXPECT_EQ(lists[KrMSide1Faces].valid_count(), 0);
    ASSERT_EQ(lists[KrMSide2Faces].valid_count(), 4);
    ASSERT_EQ(lists[KrMSide2References].valid_count(), 4);
    for (int i = 0; i < 4; ++i) {
      QZ_BOX_t box{};
      ASSERT_EQ(QZ_TOPOL_find_box(lists[KrMSide2References][i], &box), 0);
      EXPECT_NEAR(box.coord[2], 0, 1e-9);
      EXPECT_NEAR(box.coord[5], 0, 1e-9);
      const std::vector<QZ_tag_t> edges = Ask(QZ_FACE_ask_edges, lists[KrMSide2Faces][i]);
      EXPECT_TRUE(kbt::Contains(edges, lists[KrMSide2References][i]));
    }
  }
}

// A point on the edge between a listed and an unlisted face finds the listed one; a point 1e-5
// away from the body finds none.
TEST(TreatmentFaceAtPoint, FindsListedFacesThroughEdgesOnly) {
  const QZ_tag_t block = Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t side = kbt::FaceAt(block, 0, 5);
  TAG_LIST listed;
  listed.add(side);
  int face = -1;
  double n[3] = {0, 0, 0};
  const double onEdge[3] = {5, 0, 10};
  ASSERT_EQ(TWFindTreatmentFaceAtPoint(block, &listed, onEdge, &face, n), 0);
  EXPECT_EQ(face, static_cast<int>(side));
  EXPECT_NEAR(n[0], 1, 1e-12);
  const double corner[3] = {5, 5, 10};
  ASSERT_EQ(TWFindTreatmentFaceAtPoint(block, &listed, corner, &face, nullptr), 0);
  EXPECT_EQ(face, static_cast<int>(side));
  const double away[3] = {5, 0, 10 + 1.0001e-5};
  ASSERT_EQ(TWFindTreatmentFaceAtPoint(block, &listed, away, &face, n), 0);
  EXPECT_EQ(face, 0);
}

}  // namespace

}  // namespace draft_treatment_test
