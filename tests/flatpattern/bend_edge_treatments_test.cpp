#include "flatpattern/bend_edge_treatments.h"

#include <gtest/gtest.h>

#include <qz/qz_test.h>

#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"

namespace {

// The plate (x from -10 to 10, z from 0 to 1) with its end at x = 10 cut away by a 45 degree
// bevel from (8.59, z 0) to (9.59, z 1): it leans towards the bottom (layer 1) face and away
// from the top.
smfix::Plate BevelledPlate() {
  smfix::Plate p = smfix::MakePlate();
  QZ_tag_t cutter = kbt::Block(2, 20, 2, 10, 0, -1);
  const QZ_VECTOR_t at{{10, 0, 0}}, axis{{0, 1, 0}};
  QZ_tag_t turn = 0;
  EXPECT_EQ(QZ_TRANSF_create_rotation(&at, &axis, 0.7853981633974483, &turn), 0);
  EXPECT_EQ(QZ_BODY_transform(cutter, turn, 1e-8), 0);
  EXPECT_EQ(QZ_TEST_boolean(p.body, 1, &cutter, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, p.body).size(), 6u);
  return p;
}

TEST(BendEdgeTreatments, SquareAndLayerNeighboursLeaveNothingToTreat) {
  const smfix::LBracket l = smfix::MakeLBracket();
  for (QZ_tag_t face : {l.outerBend, l.innerBend, l.outerFlat1, l.innerFlat2}) {
    int count = -1, *edges = reinterpret_cast<int *>(1);
    double *d = nullptr, *a = nullptr;
    EXPECT_EQ(TWSMAnalyseFlatFaceBendEdges(face, &count, &edges, &d, &a), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(edges, nullptr);
    EXPECT_EQ(TWSMExtendFlatBodyAtBendEdges(l.body, face, nullptr), 0);
    EXPECT_EQ(TWSMChamferFlatFaceBendEdges(face, 0, 0, nullptr, nullptr, nullptr), 0);
  }
}

TEST(BendEdgeTreatments, LeaningNeighbourIsNotYetTreated) {
  const smfix::Plate p = BevelledPlate();
  int count = 0, *edges = nullptr;
  double *d = nullptr, *a = nullptr;
  EXPECT_EQ(TWSMAnalyseFlatFaceBendEdges(p.bottom, &count, &edges, &d, &a), 0);
  EXPECT_EQ(TWSMExtendFlatBodyAtBendEdges(p.body, p.bottom, nullptr), static_cast<int>(0x80004005u));
  EXPECT_EQ(TWSMChamferFlatFaceBendEdges(p.bottom, 0, 0, nullptr, nullptr, nullptr), static_cast<int>(0x80004005u));
  // The bevel leans towards the bottom only; the top still finds nothing, but its twin does.
  EXPECT_EQ(TWSMAnalyseFlatFaceBendEdges(p.top, &count, &edges, &d, &a), 1);
  EXPECT_EQ(TWSMChamferFlatFaceBendEdges(p.top, 0, 0, nullptr, nullptr, nullptr), static_cast<int>(0x80004005u));
}

}  // namespace
