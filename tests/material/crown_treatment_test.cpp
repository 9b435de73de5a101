// The crown of protrusion side faces: the start of the crown sweep, the span of the arc across a
// side face, the edge data of sheets, and a crown too small to build.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <vector>

#include "kernel_fixtures.h"
#include "material/crown_treatment.h"
#include "square_prism.h"

namespace crown_treatment_test {

namespace {

using namespace kfix;
using kbt::Block;
using kbt::SheetZ;

// A chain of one circular edge starts at the circle's vertex; one straight edge at its listed
// point, which the sweep then imprints on the path.
TEST(CrownTreatment, StartOfTheSweep) {
  const QZ_CIRCLE_sf_t circle{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 3};
  QZ_tag_t curve = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&circle, &curve), 0);
  const QZ_tag_t arc = kbt::WireEdge(curve, 0, 3);
  const QZ_tag_t square = SheetZ(10, 10, 0, 0, 0);
  struct Case {
    QZ_tag_t edge;
    bool given;
  } cases[] = {{arc, false}, {Ask(QZ_BODY_ask_edges, square)[0], true}};
  for (const Case &c : cases) {
    const std::vector<QZ_tag_t> edges = {c.edge};
    TAG_LIST chain, faces;
    chain.add(edges[0]);
    faces.add(Ask(QZ_BODY_ask_faces, square)[0]);
    const std::vector<double> listed = {1.5, 2.5, 3.5};
    int edge = 0, face = 0;
    double start[3];
    bool given = !c.given;
    ASSERT_EQ(GetSuitableEdgeForCrownWire(&chain, &faces, listed, &edge, &face, start, &given), 0);
    EXPECT_EQ(edge, static_cast<int>(edges[0]));
    EXPECT_EQ(given, c.given);
    if (c.given) {
      EXPECT_EQ(std::vector<double>(start, start + 3), listed);
    } else {
      // The arc starts at (3, 0, 0).
      EXPECT_NEAR(start[0], 3, 1e-12);
      EXPECT_NEAR(start[1], 0, 1e-12);
      EXPECT_NEAR(start[2], 0, 1e-12);
    }
  }
}

// The line through the start along the treatment direction must meet the side face exactly
// twice: crossing it once, or running along a face it meets four times, gives 9999 and leaves
// the body as it was.
TEST(CrownTreatment, SpanNeedsExactlyTwoMeetings) {
  // A U-shaped plate: the line across both arms of its face x = 0 runs along it twice (four
  // meetings); a block's face crossed square on is met once.
  const QZ_tag_t u = Block(10, 30, 10, 5, 0, 0);
  const QZ_tag_t notch = Block(10, 10, 6, 5, 0, 4);
  ASSERT_EQ(QZ_TEST_boolean(u, 1, &notch, QZ_TEST_subtract_c, QZ_LOGICAL_true), 0);
  const QZ_tag_t block = Block(10, 10, 10, 0, 0, 0);
  struct Case {
    QZ_tag_t body;
    int axis;
    double at;
    std::vector<double> start;
    std::vector<double> direction;
  } cases[] = {{block, 0, 5, {5, 0, 0}, {1, 0, 0}}, {u, 0, 0, {0, -12, 6}, {0, 1, 0}}};
  for (const Case &c : cases) {
    const double before = Volume(c.body);
    const QZ_tag_t face = kbt::FaceAt(c.body, c.axis, c.at);
    ASSERT_NE(face, 0);
    TAG_LIST chain, faces;
    for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, face)) {
      QZ_BOX_t box{};
      ASSERT_EQ(QZ_TOPOL_find_box(e, &box), 0);
      if (box.coord[2] == 0 && box.coord[5] == 0 && chain.valid_count() == 0) chain.add(e);
    }
    ASSERT_EQ(chain.valid_count(), 1);
    faces.add(face);
    KrMTreatmentData crown;
    crown.type = KrMTreatmentCrown;
    crown.crownValue = 1;
    crown.crownEndCode = 5;
    EXPECT_EQ(CreateCrown(&chain, c.body, &faces, c.start, &crown, false, c.direction.data()), KrMCrownMissing);
    EXPECT_NEAR(Volume(c.body), before, 1e-9);
  }
}

// A side face of a sheet takes edge data only with two or four edges.
TEST(CrownTreatment, SheetSideFaceWithThreeEdgesHasNoEdgeData) {
  const kbt::PolygonSheet triangle = kbt::MakePolygonSheet({{{0, 0, 0}}, {{10, 0, 0}}, {{0, 10, 0}}});
  KrMCrownEdgeData data;
  const double at[3] = {5, 0, 0};
  EXPECT_EQ(GenerateEdgeDataForReplaceSurfs(triangle.face, triangle.face, true, at, &data), KrMCrownMissing);
  EXPECT_EQ(data.edges.valid_count(), 0);
}

// A crown of rise 1 over the depth 10, its arc tangent to the side direction at the far end
// (radius 50.5): every side face becomes a cylinder along its profile edge, bulging out of the
// prism or into it. The volume integrates (20 +- 2f(z))^2 with f(z) = sqrt(50.5^2 - z^2) - 49.5.
// A square drawn clockwise flips the arc's side: crown side 5 flipped bulges out as side 4 does
// unflipped.
constexpr double kCrownOut = 4555.792666, kCrownIn = 3486.995703;

void Crown(KrMTreatmentData *t, int crownSide) {
  t->type = KrMTreatmentCrown;
  t->crownValue = 1;
  t->crownSide = crownSide;
  t->crownEndCode = 5;
}

TEST(CrownTreatment, CrownsEverySideFaceOutwardOrInward) {
  struct Case {
    bool clockwise;
    int crownSide;
    double volume;
  } cases[] = {{false, 4, kCrownOut}, {false, 5, kCrownIn}, {true, 5, kCrownOut}, {true, 4, kCrownIn}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "clockwise " << c.clockwise << " side " << c.crownSide);
    SquarePrism p(c.clockwise);
    Crown(&p.start, c.crownSide);
    ASSERT_EQ(p.Run(), 0);
    EXPECT_NEAR(Volume(p.target), c.volume, 1e-6);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, p.target).size(), 6u);
    ExpectValid(p.target);
  }
}

// A profile of two separate loops crowns each loop as its own chain: twice the one prism.
TEST(CrownTreatment, TwoLoopsCrownAsTwoChains) {
  for (int side : {4, 5}) {
    SCOPED_TRACE(side);
    SquarePrism p;
    QZ_tag_t second = SheetZ(20, 20, 40, 0, 0);
    ASSERT_EQ(QZ_TEST_boolean(p.profiles[0].sheet, 1, &second, QZ_TEST_unite_c, QZ_LOGICAL_true), 0);
    ASSERT_EQ(Ask(QZ_BODY_ask_faces, p.profiles[0].sheet).size(), 2u);
    Crown(&p.start, side);
    ASSERT_EQ(p.Run(), 0);
    EXPECT_NEAR(Volume(p.target), 2 * (side == 4 ? kCrownOut : kCrownIn), 2e-6);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, p.target).size(), 12u);
    ExpectValid(p.target);
  }
}

// A crown whose value is not above 1e-8 builds nothing.
TEST(CrownTreatment, NegligibleValueBuildsNothing) {
  SquarePrism p;
  p.start.type = KrMTreatmentCrown;
  p.start.crownValue = 1e-9;
  p.start.crownEndCode = 5;
  ASSERT_EQ(p.Run(), 0);
  EXPECT_NEAR(Volume(p.target), 4000, 1e-9);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, p.target).size(), 6u);
}

}  // namespace

}  // namespace crown_treatment_test
