// Bends on general surfaces through the unbend and the rebend exports, measured on the flat and
// on the part folded back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drs_fixtures.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "tinsmith/zb_api.h"
#include "unfold/drs_boundary_unfold.h"
#include "unfold/drs_data.h"
#include "unfold/pair_arrays.h"

namespace developed_bend_unbend_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDRSBracketVolume = 10 * (20 + 0.75 * kPi);
constexpr double kFlatLength = 20 + 0.75 * kPi;

// How near the flat comes to the developed length, by version. The rulings lie at the rail's arc
// lengths: below 4 the hinged tangent planes alone developed 7.5e-6 long, from 4 the triangle
// strip's chords 3.7e-6 short (3.7e-5 in volume). What is left is the neutral surface's own cross
// curve, 1.5e-8 longer than a quarter of its circle, on one side of the flat.
struct FlatWithin {
  int version;
  double length, volume;
};

class DevelopedBendUnbend : public ::testing::TestWithParam<FlatWithin> {};

TEST_P(DevelopedBendUnbend, TheBracketLiesFlatWithTheDevelopedLengthBetweenItsEnds) {
  const FlatWithin within = GetParam();
  const smfix::LBracket l = drsfix::MakeDRSLBracket();
  const int32_t bends[1] = {l.outerBend};
  ASSERT_EQ(ZB_api_unbend(l.body, l.outerFlat1, 1.0, bends, 1, within.version, 1, 0, 0), 0);
  EXPECT_EQ(kfix::TypeOf(l.body), QZ_BODY_type_solid_c);
  kfix::ExpectValid(l.body);
  EXPECT_NEAR(kfix::Volume(l.body), kDRSBracketVolume, within.volume);
  const QZ_BOX_t b = ktest::Box(l.body);
  EXPECT_NEAR(b.coord[3] - b.coord[0], kFlatLength, within.length);
  EXPECT_NEAR(b.coord[5] - b.coord[2], 1.0, 1e-6);
  // The bend's boundary sheet is filled from a wire; the gap of its fitted stand-in surface (7e-4)
  // must not stay in the flat's vertices.
  for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, l.body)) {
    double precision = 0;
    ASSERT_EQ(QZ_VERTEX_ask_precision(v, &precision), 0);
    EXPECT_LE(precision, 1e-5) << "vertex " << v;
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, DevelopedBendUnbend,
                         ::testing::Values(FlatWithin{3, 3e-8, 1e-9 * kDRSBracketVolume}, FlatWithin{4, 3e-8, 1e-9 * kDRSBracketVolume}),
                         [](const auto &info) { return "version" + std::to_string(info.param.version); });

}  // namespace

namespace {

// The edge the two faces share.
QZ_tag_t SharedEdge(QZ_tag_t a, QZ_tag_t b) {
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, a))
    if (kbt::Contains(kfix::Ask(QZ_FACE_ask_edges, b), e)) return e;
  return 0;
}

double Length(QZ_tag_t edge) {
  double s[3], f[3];
  EXPECT_EQ(TW_EDGE_ask_end_points(edge, s, f), 1);
  return std::hypot(f[0] - s[0], f[1] - s[1], f[2] - s[2]);
}

// The bend's mold edge on the stationary flange split into three collinear pieces: the developed
// boundary has one straight edge along the whole bend line, and one pair stands for the three.
TEST(DevelopedBendBoundary, AMoldEdgeSplitInThreeDevelopsIntoOneStraightEdge) {
  const smfix::LBracket l = drsfix::MakeDRSLBracket();
  const QZ_tag_t mold = SharedEdge(l.outerBend, l.outerFlat1);
  ASSERT_NE(mold, 0);
  std::vector<QZ_tag_t> pieces = {mold};
  for (const double y : {3.0, 7.0}) {
    QZ_POINT_sf_t sf{{{0, y, 0}}};
    QZ_tag_t point = 0, vertex = 0, piece = 0;
    ASSERT_EQ(QZ_POINT_create(&sf, &point), 0);
    for (QZ_tag_t e : pieces) {
      if (QZ_EDGE_imprint_point(e, point, &vertex, &piece) == 0) break;
    }
    ASSERT_NE(piece, 0);
    pieces.push_back(piece);
  }
  ASSERT_EQ(kfix::Ask(QZ_FACE_ask_edges, l.outerBend).size(), 6u);

  TWTmat placement = TWMathIdentityTmat();
  ASSERT_EQ(TWSMCreateBendDRSData(l.outerBend, 1.0, 0.5, &placement, 3), 1);
  TWTagPairArray pairs;
  int sheet = 0;
  ASSERT_TRUE(
      TWSMUnfoldDRSBendBoundaryWithWalls(nullptr, l.outerBend, &placement, 0.5, 1.0, 0, 3, &sheet, &pairs, nullptr)
          .Success());
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, sheet);
  ASSERT_EQ(faces.size(), 1u);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_FACE_ask_edges, faces[0]);
  EXPECT_EQ(edges.size(), 4u);
  EXPECT_NEAR(kbt::Area(faces[0]), 10 * 0.75 * kPi, 1e-4);
  int kept = 0;
  for (int i = 0; i < pairs.size; ++i) {
    if (!kbt::Contains(pieces, pairs.data[i].first)) continue;
    ++kept;
    EXPECT_TRUE(kbt::Contains(edges, pairs.data[i].second));
    EXPECT_NEAR(Length(pairs.data[i].second), 10, 1e-9);
  }
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(pairs.size, 4);
}

}  // namespace

}  // namespace developed_bend_unbend_test
