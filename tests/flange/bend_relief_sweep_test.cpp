#include "flange/bend_relief_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "formed/sheet_conversion.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/sync_attributes.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal_fixtures.h"
#include "sm_parts.h"

namespace bend_relief_sweep_test {

namespace {

TEST(BendReliefSweep, ABodyThatIsNotSheetMetalIsLeftAlone) {
  const QZ_tag_t box = kbt::Block(10, 10, 10, 0, 0, 0);
  EXPECT_EQ(TWSMSweepBendReliefsOfBody(box), 1);
  EXPECT_EQ(TWSMSweepBendReliefsOfBody(0), 1);
  EXPECT_NEAR(kfix::Volume(box), 1000, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, box).size(), 6u);
}

TEST(BendReliefSweep, AFaceIsPutSquareOnTheBendEdgeOrTheFailureIsSaid) {
  // A leaning side of a block is stood square to the bottom along their common edge.
  const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t bottom = kbt::FaceAt(block, 2, 0), side = kbt::FaceAt(block, 0, 5);
  QZ_tag_t edge = smfix::CommonEdge(bottom, side);
  const QZ_VECTOR_t up{{0, 0, 1}};
  QZ_FACE_taper_o_t options{};
  options.o_t_version = 9;
  QZ_local_r_t results{};
  ASSERT_EQ(QZ_FACE_taper(1, &side, &edge, &up, 0.2, 1e-6, &options, nullptr, &results), 0);
  QZ_local_r_f(&results);
  ASSERT_NE(kfix::Volume(block), 1000);
  // The face across the bottom's edge from the side is the side itself: the plane through that
  // edge square to the bottom is the side's own square position.
  EXPECT_EQ(TWSMReplaceFaceByPlaneAtBendEdge(side, side, bottom), 0);
  EXPECT_NEAR(kfix::Volume(block), 1000, 1e-6);
  // Faces without a common edge: the failure is said, nothing changes.
  const QZ_tag_t top = kbt::FaceAt(block, 2, 10);
  EXPECT_EQ(TWSMReplaceFaceByPlaneAtBendEdge(side, top, bottom), static_cast<int>(0x80004005u));
  EXPECT_NEAR(kfix::Volume(block), 1000, 1e-6);
}

TEST(BendReliefSweep, RipReliefFacesAreCollectedThroughTheirNeighbours) {
  const QZ_tag_t box = kbt::Block(10, 10, 10, 0, 0, 0);
  TAG_LIST faces;
  faces.add(123);
  // A face without the rip-relief attribute collects nothing, and the list is emptied.
  EXPECT_EQ(TWSMCollectConnectedRipReliefFaces(kbt::FaceAt(box, 2, 0), &faces), 0);
  EXPECT_EQ(faces.valid_count(), 0);
}

}  // namespace

namespace {

// The L-bracket with a plate beside its bend: x -10..6, y 10..20, z 0..1, recognised as sheet
// metal. The plate's face at y = 10 closes the end of the outer bend (radius 2 about x = 0,
// z = 2): the relief there runs from the plate's far end x = 6 back along the bend line, a
// measured reach of 6 from the bend's corner at (0, 10, 0).
struct ClosedBend {
  QZ_tag_t body = 0, outerBend = 0;
};
ClosedBend MakeClosedBend() {
  ClosedBend c;
  const smfix::LBracket l = smfix::MakeLBracketSolid();
  c.body = l.body;
  // The plate's bottom and top merge into the flange's: one layer face each.
  EXPECT_EQ(smparts::Boolean(c.body, {kbt::Block(16, 10, 1, -2, 15, 0)}, QZ_boolean_unite_c), 0);
  int body = c.body, warning = 0;
  double thickness = 0;
  TAG_LIST none;
  EXPECT_GE(KrMConvertPartToSheetMetal(0, 0, 0, 3, &warning, 4, &body, kbt::FaceAt(c.body, 2, 0), &none, 51, 0, 0, 1,
                                       0.5, &thickness, 1),
            0);
  EXPECT_NEAR(thickness, 1.0, 1e-9);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, c.body)) {
    double r = 0;
    if (TWSMHasSMBendAttribute(f, nullptr) && TWSMGetCylinderFaceRadius(f, &r) == 0 && std::fabs(r - 2) < 1e-9)
      c.outerBend = f;
  }
  return c;
}

// The relief's far wall: the faces at y = 10 + width (the plate's end x = 6 back by the reach),
// their extent in x and their area; both through the thickness 1.
struct ReliefWall {
  double minX = 1e300, maxX = -1e300, area = 0;
};
ReliefWall FindWall(QZ_tag_t body, double width) {
  ReliefWall w;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_BOX_t b{};
    if (QZ_TOPOL_find_box(f, &b) != 0 || std::fabs(b.coord[1] - 10 - width) > 1e-9 ||
        std::fabs(b.coord[4] - 10 - width) > 1e-9)
      continue;
    w.minX = std::min(w.minX, b.coord[0]);
    w.maxX = std::max(w.maxX, b.coord[3]);
    w.area += kbt::Area(f);
  }
  return w;
}

TEST(BendReliefSweep, TheReliefAtAClosedBendEndReachesPastTheMeasuredReach) {
  struct Case {
    const char *name;
    int kind;  // 0: no relief attribute
    double width, depth, cutWidth, reach;
  };
  // A slit narrower than the boolean tolerance through solid material closes again, so the narrow
  // relief asks no depth beyond the reach: it shows the width alone.
  const Case cases[] = {
      {"default", 0, 0, 0, 0.001, 6.002},
      {"narrow widened", 51, 1e-7, 0.0, 2e-6, 6.0},
      {"slit to the exact reach", 44, 0.3, 0.5, 2e-6, 6.0},
  };
  for (const Case &c : cases) {
    const ClosedBend part = MakeClosedBend();
    ASSERT_NE(part.outerBend, 0) << c.name;
    if (c.kind) {
      ASSERT_NE(TWSMBendPostBendReliefAttribute(part.outerBend, c.kind, c.width, c.depth), 0) << c.name;
    }
    ASSERT_EQ(TWSMSweepBendReliefsOfBend(part.outerBend), 0) << c.name;
    kfix::ExpectValid(part.body);
    // The slot runs through the thickness 1 from the plate's end x = 6 back by the reach.
    const ReliefWall w = FindWall(part.body, c.cutWidth);
    EXPECT_NEAR(w.minX, 6 - c.reach, 1e-9) << c.name;
    EXPECT_NEAR(w.maxX, 6, 1e-9) << c.name;
    EXPECT_NEAR(w.area, c.reach, 1e-9) << c.name;
    QZ_ENTITY_delete(1, &part.body);
  }
}

}  // namespace

}  // namespace bend_relief_sweep_test
