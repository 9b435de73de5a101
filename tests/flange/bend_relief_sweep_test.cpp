#include "flange/bend_relief_sweep.h"

#include <gtest/gtest.h>

#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"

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
