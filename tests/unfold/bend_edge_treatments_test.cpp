#include "unfold/bend_edge_treatments.h"

#include <gtest/gtest.h>

#include <qz/qz_test.h>

#include <cmath>
#include <utility>
#include <vector>

#include "kernel_fixtures.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "unfold/pair_arrays.h"
#include "sheetmetal_fixtures.h"

namespace bend_edge_treatments_test {

namespace {

// The plate (x from -10 to 10, z from 0 to 1) with its end at x = 10 cut away by a 45 degree
// bevel from (8.59, z 0) to (9.59, z 1): it leans towards the bottom (layer 1) face and away
// from the top.
smfix::Plate BevelledPlate(double angle = 0.7853981633974483) {
  smfix::Plate p = smfix::MakePlate();
  QZ_tag_t cutter = kbt::Block(2, 20, 2, 10, 0, -1);
  const QZ_VECTOR_t at{{10, 0, 0}}, axis{{0, 1, 0}};
  QZ_tag_t turn = 0;
  EXPECT_EQ(QZ_TRANSF_create_rotation(&at, &axis, angle, &turn), 0);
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

struct Analysis {
  int ok = 0, count = 0;
  std::vector<int> edges;
  std::vector<double> distances, angles;
};

Analysis Analyse(QZ_tag_t face) {
  Analysis r;
  int *edges = nullptr;
  double *d = nullptr, *a = nullptr;
  r.ok = TWSMAnalyseFlatFaceBendEdges(face, &r.count, &edges, &d, &a);
  for (int i = 0; i < r.count; ++i) {
    r.edges.push_back(edges[i]);
    r.distances.push_back(d[i]);
    r.angles.push_back(a[i]);
  }
  for (void *m : {static_cast<void *>(edges), static_cast<void *>(d), static_cast<void *>(a)}) QZ_MEMORY_free(m);
  return r;
}

// A 45 degree bevel of straight section: the face must reach out by the radius of the circle
// that touches it at the edge and passes through the bevel's far end, 1 here, at pi / 4. The
// bevel leans away from the top, which has nothing to treat.
TEST(BendEdgeTreatments, ABevelIsMeasuredAtFortyFiveDegrees) {
  const smfix::Plate p = BevelledPlate();
  const Analysis bottom = Analyse(p.bottom);
  ASSERT_EQ(bottom.ok, 1);
  ASSERT_EQ(bottom.count, 1);
  EXPECT_NEAR(bottom.distances[0], 1, 1e-9);
  EXPECT_NEAR(bottom.angles[0], 0.7853981633974483, 1e-9);
  EXPECT_EQ(Analyse(p.top).count, 0);
  // Nothing is paired with the edge, so nothing is extended; a chamfer needs the swept body's
  // faces, for the bevelled face and for the top, whose twin carries the bevel.
  EXPECT_EQ(TWSMExtendFlatBodyAtBendEdges(p.body, p.bottom, nullptr), 0);
  EXPECT_EQ(TWSMChamferFlatFaceBendEdges(p.bottom, 0, 0, nullptr, nullptr, nullptr), static_cast<int>(0x80004005u));
  EXPECT_EQ(TWSMChamferFlatFaceBendEdges(p.top, 0, 0, nullptr, nullptr, nullptr), static_cast<int>(0x80004005u));
}

// The walls of a pocket in the outer bend face (planes x = 0.5 and z = 1.5, floor r = 1.5)
// lean over its two long rim edges at asin(1/4) from the face normal; the face must reach in
// by the tangent of the angle the wall spans between the rim and the floor, at the floor's
// radius. The pocket's end walls stand square; the inner bend face meets no wall at all.
TEST(BendEdgeTreatments, APocketsWallsLeanOverTheBendFacesRim) {
  const smfix::PocketBracket p = smfix::MakePocketBracket();
  const Analysis outer = Analyse(p.l.outerBend);
  ASSERT_EQ(outer.ok, 1);
  ASSERT_EQ(outer.count, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(outer.distances[i], 1.5 * std::tan(std::asin(1.0 / 3) - std::asin(0.25)), 1e-9) << i;
    EXPECT_NEAR(outer.angles[i], std::asin(0.25), 1e-9) << i;
    EXPECT_EQ(TWVYIsLinearEdge(outer.edges[i]), 1) << i;
  }
  EXPECT_EQ(Analyse(p.l.innerBend).count, 0);
}

// Groups walk from edge to edge through shared vertices around the plate's bottom face: alike
// edges join (distance and angle within 5e-5), an edge without a usable distance joins and
// counts with the starting edge's distance, an edge whose angle differs by 1e-4 stands alone.
TEST(BendEdgeTreatments, GroupsJoinAlikeEdgesAroundTheirVertices) {
  const smfix::Plate p = smfix::MakePlate();
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_FACE_ask_edges, p.bottom);
  ASSERT_EQ(edges.size(), 4u);
  struct Case {
    const char *name;
    double d[4], a[4];
    int start;
    size_t size;
    double distance, second;
  };
  const double t = std::tan(0.5);
  const Case cases[] = {
      {"all alike", {1, 1, 1, 1}, {0.5, 0.5, 0.5, 0.5}, 0, 4, 1, 1 / t},
      {"one without a distance", {2, -1, 2, 2}, {0.5, 0.5, 0.5, 0.5}, 0, 4, 2, 2 / t},
      {"one at another angle", {1, 1, 1, 1}, {0.5, 0.5 + 1e-4, 0.5, 0.5}, 1, 1, 1, 1 / std::tan(0.5 + 1e-4)},
      {"flat angle keeps the distance", {3, 3, 3, 3}, {0, 0, 0, 0}, 2, 4, 3, 3},
  };
  for (const Case &c : cases) {
    std::vector<int> processed, group;
    double distance = 0, second = 0;
    ASSERT_EQ(TWSMGroupAnalysedEdges(edges[c.start], 4, edges.data(), c.d, c.a, &processed, &group, &distance,
                                     &second),
              1)
        << c.name;
    EXPECT_EQ(group.size(), c.size) << c.name;
    EXPECT_EQ(group.front(), edges[c.start]) << c.name;
    EXPECT_NEAR(distance, c.distance, 1e-12) << c.name;
    EXPECT_NEAR(second, c.second, 1e-12) << c.name;
    // A processed edge starts no group of its own.
    processed = group;
    EXPECT_EQ(TWSMGroupAnalysedEdges(edges[c.start], 4, edges.data(), c.d, c.a, &processed, &group, &distance,
                                     &second),
              0)
        << c.name;
  }
}

// The bevelled plate's top stands for the sheet side P of a swept block (x -10 to 10, z 0 to
// 2: at 1 thick the chamfer would take the whole side face), its bottom, which carries the bevel, for the other side Q; the top's bevel edge is paired
// with the block's top edge at x = 10. The bevel found on the bottom is carried across the side
// face x = 10 onto the block's bottom edge there and chamfered: d along Q and d / tan(theta) up
// the side, d and theta as the bottom's analysis measures them.
TEST(BendEdgeTreatments, TheOtherLayersBevelIsChamferedOnTheFarSide) {
  for (double angle : {0.7853981633974483, 0.6}) {
    SCOPED_TRACE(angle);
    const smfix::Plate p = BevelledPlate(angle);
    const Analysis bottom = Analyse(p.bottom);
    ASSERT_EQ(bottom.count, 1);
    const double d = bottom.distances[0], up = d / std::tan(bottom.angles[0]);
    QZ_tag_t topBevel = 0;
    for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, p.top))
      if (TWSMGetOtherFaceOfEdge(e, p.top) == TWSMGetOtherFaceOfEdge(bottom.edges[0], p.bottom)) topBevel = e;
    ASSERT_NE(topBevel, 0);

    const QZ_tag_t block = kbt::Block(20, 10, 2, 0, 5, 0);
    int P = kbt::FaceAt(block, 2, 2), Q = kbt::FaceAt(block, 2, 0);
    const QZ_tag_t side = kbt::FaceAt(block, 0, 10);
    TWTagPairArray pairs;
    pairs.Add(topBevel, smfix::CommonEdge(P, side));
    ASSERT_EQ(TWSMChamferFlatFaceBendEdges(p.top, 0, 0, &P, &Q, &pairs), 0);
    EXPECT_NEAR(kfix::Volume(block), 400 - 5 * d * up, 1e-9);
    EXPECT_NEAR(ktest::Box(Q).coord[3], 10 - d, 1e-9);
    EXPECT_NEAR(ktest::Box(side).coord[2], up, 1e-9);
    kfix::ExpectValid(block);
    pairs.RemoveAll();
  }
}


// The bevelled plate's bottom, its bevel edge paired with an edge of a block that the block's top P
// does not hold (a vertical corner edge): no chamfer can be set as the bevel asks, and the pass
// fails, leaving the block whole.
TEST(BendEdgeTreatments, APairedEdgeWithNoFaceAcrossFromTheTargetFails) {
  const smfix::Plate p = BevelledPlate();
  const Analysis bottom = Analyse(p.bottom);
  ASSERT_EQ(bottom.count, 1);
  const QZ_tag_t block = kbt::Block(20, 10, 2, 0, 5, 0);
  int P = kbt::FaceAt(block, 2, 2), Q = kbt::FaceAt(block, 2, 0);
  TWTagPairArray pairs;
  pairs.Add(bottom.edges[0], smfix::CommonEdge(kbt::FaceAt(block, 0, 10), kbt::FaceAt(block, 1, 0)));
  EXPECT_EQ(TWSMChamferFlatFaceBendEdges(p.bottom, 0, 0, &P, &Q, &pairs), static_cast<int>(0x80004005u));
  EXPECT_NEAR(kfix::Volume(block), 400, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, block).size(), 6u);
  pairs.RemoveAll();
}

// Blends the kernel cannot fix (its answer 900) are the library's 50.
TEST(BendEdgeTreatments, BlendsTheKernelCannotFixAnswerFifty) {
  const smfix::Plate p = BevelledPlate();
  const Analysis bottom = Analyse(p.bottom);
  ASSERT_EQ(bottom.count, 1);
  QZ_tag_t topBevel = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, p.top))
    if (TWSMGetOtherFaceOfEdge(e, p.top) == TWSMGetOtherFaceOfEdge(bottom.edges[0], p.bottom)) topBevel = e;
  ASSERT_NE(topBevel, 0);
  const QZ_tag_t block = kbt::Block(20, 10, 2, 0, 5, 0);
  int P = kbt::FaceAt(block, 2, 2), Q = kbt::FaceAt(block, 2, 0);
  TWTagPairArray pairs;
  pairs.Add(topBevel, smfix::CommonEdge(P, kbt::FaceAt(block, 0, 10)));
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_fix_blends", 900), 0);
  EXPECT_EQ(TWSMChamferFlatFaceBendEdges(p.top, 0, 0, &P, &Q, &pairs), 50);
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  pairs.RemoveAll();
}

}  // namespace

namespace {

// A free curve through the control points (x, y, z each) of the degree, over [0, 1].
QZ_tag_t FreeCurve(std::vector<double> vertices, int degree) {
  double knots[2] = {0, 1};
  int mult[2] = {degree + 1, degree + 1};
  QZ_BCURVE_sf_t sf{};
  sf.degree = degree;
  sf.n_vertices = degree + 1;
  sf.vertex_dim = 3;
  sf.vertex = vertices.data();
  sf.n_knots = 2;
  sf.knot_mult = mult;
  sf.knot = knots;
  QZ_tag_t curve = 0;
  EXPECT_EQ(QZ_BCURVE_create(&sf, &curve), 0);
  return curve;
}

// The cross-section at y of a bevel through (8, y, 0) rising at phi from the bottom, from z = -0.5
// to z = 1.5.
QZ_tag_t TiltedSection(double y, double phi) {
  const double k = std::cos(phi) / std::sin(phi);
  return FreeCurve({8 - 0.5 * k, y, -0.5, 8 + 1.5 * k, y, 1.5}, 1);
}

// The cross-section at y of a 45 degree bevel bowed by a parabola that still passes through
// (8, y, 0) and (9, y, 1): it lies c (u^2 - 1/2) off the chord, u along the chord from its middle.
QZ_tag_t BowedSection(double y, double c) {
  const double r = std::sqrt(0.5), a = std::sqrt(2.0);
  std::vector<double> v;
  for (const auto &[u, w] : {std::pair{-a, 1.5 * c}, std::pair{0.0, -2.5 * c}, std::pair{a, 1.5 * c}})
    v.insert(v.end(), {8.5 + (u + w) * r, y, 0.5 + (u - w) * r});
  return FreeCurve(v, 2);
}

// The plate (y from -5 to 5) with its end cut away by the face lofted between the sections at
// y = -6 and y = 6; the bevel leans towards the bottom face.
smfix::Plate PlateEndedBy(QZ_tag_t front, QZ_tag_t back) {
  smfix::Plate p = smfix::MakePlate();
  QZ_tag_t surface = 0, sheet = 0;
  EXPECT_EQ(QZ_BCURVE_make_bsurf_lofted(front, back, &surface), 0);
  const QZ_UVBOX_t box{{0, 0, 1, 1}};
  EXPECT_EQ(QZ_SURF_make_sheet_body(surface, &box, &sheet), 0);
  QZ_BODY_section_o_t options{};
  options.o_t_version = 4;
  options.fence = QZ_section_keep_front_c;
  QZ_section_r_t result{};
  EXPECT_EQ(QZ_BODY_section_with_sheet(p.body, sheet, &options, &result), 0);
  EXPECT_EQ(result.status, QZ_section_result_success_c);
  EXPECT_EQ(QZ_section_r_f(&result), 0);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, p.body).size(), 6u);
  return p;
}

// The bevel's cross-section runs from (8, 0) to (9, 1) in every case: at 45 degrees, d is the
// radius 1 of the circle touching the bottom at the edge and passing through (9, 1). A section
// bowed off its chord (its chord a little shorter than its length) takes 2 % off.
TEST(BendEdgeTreatments, ASlightlyCurvedBevelIsMeasuredTwoPercentShort) {
  const struct {
    double bow, d;
  } cases[] = {{0.0, 1.0}, {0.03, 0.98}, {-0.03, 0.98}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bow);
    const smfix::Plate p = PlateEndedBy(BowedSection(-6, c.bow), BowedSection(6, c.bow));
    const Analysis bottom = Analyse(p.bottom);
    ASSERT_EQ(bottom.count, 1);
    EXPECT_NEAR(bottom.distances[0], c.d, 1e-9);
    EXPECT_NEAR(bottom.angles[0], 0.7853981633974483, 1e-9);
  }
}

// A bevel twisting along the edge, from 45 - delta degrees at one end to 45 + delta at the other,
// is treated while its normal turns by less than 0.1 radian along the edge, not beyond.
TEST(BendEdgeTreatments, ANeighbourTurningAlongTheEdgeIsNotTreated) {
  const struct {
    double delta;  // the turn over the edge is 10 / 12 of 2 delta
    int count;
  } cases[] = {{0.02, 1}, {0.1, 0}};
  const double q = 0.7853981633974483;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.delta);
    const smfix::Plate p = PlateEndedBy(TiltedSection(-6, q - c.delta), TiltedSection(6, q + c.delta));
    EXPECT_EQ(Analyse(p.bottom).count, c.count);
  }
}

// A bevel at 0.6 from the bottom is measured when the edges at the ends of its edge run parallel;
// with one side cut at a slant they do not, the distance is -1.0, and a flat sheet whose edge at
// x = 10 stands for the bevel's edge is then left as it is instead of reaching out by d.
TEST(BendEdgeTreatments, AnEdgeWithoutAUsableDistanceIsNeverExtended) {
  for (bool slanted : {false, true}) {
    SCOPED_TRACE(slanted);
    const smfix::Plate p = PlateEndedBy(TiltedSection(-6, 0.6), TiltedSection(6, 0.6));
    if (slanted) {
      QZ_tag_t cutter = kbt::Block(40, 10, 10, 0, -10, -5);
      const QZ_VECTOR_t at{{10, -5, 0}}, axis{{0, 0, 1}};
      QZ_tag_t turn = 0;
      ASSERT_EQ(QZ_TRANSF_create_rotation(&at, &axis, -0.3, &turn), 0);
      ASSERT_EQ(QZ_BODY_transform(cutter, turn, 1e-8), 0);
      ASSERT_EQ(QZ_TEST_boolean(p.body, 1, &cutter, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
    }
    const Analysis bottom = Analyse(p.bottom);
    ASSERT_EQ(bottom.count, 1);
    if (slanted) EXPECT_EQ(bottom.distances[0], -1.0);
    else
      EXPECT_GT(bottom.distances[0], 1);

    const QZ_tag_t flat = kbt::SheetZ(20, 10, 0, 0, 0);
    QZ_tag_t end = 0;
    for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, kfix::Ask(QZ_BODY_ask_faces, flat).front()))
      if (ktest::Box(e).coord[0] > 10 - 1e-9) end = e;
    ASSERT_NE(end, 0);
    TWTagPairArray pairs;
    pairs.Add(bottom.edges[0], end);
    EXPECT_EQ(TWSMExtendFlatBodyAtBendEdges(flat, p.bottom, &pairs), 0);
    EXPECT_NEAR(ktest::Box(flat).coord[3], slanted ? 10 : 10 + bottom.distances[0], 1e-9);
    pairs.RemoveAll();
  }
}

// One bevel edge measured alone: the 45 degree bevel of the plate's end leans 1 out over its
// thickness 1, so the neighbour's opposite edge stands sqrt(2) from the edge's middle; the edge
// the bevel shares with the other layer is that opposite edge. Square neighbours give nothing.
TEST(BendEdgeTreatments, ASingleBevelEdgeAndTheEdgesItSharesWithTheOtherLayer) {
  const smfix::Plate p = BevelledPlate();
  int edge = 0, bevel = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, p.bottom)) {
    const int across = TWSMGetOtherFaceOfEdge(e, p.bottom);
    QZ_BOX_t b{};
    ASSERT_EQ(QZ_TOPOL_find_box(across, &b), 0);
    const double dx = b.coord[3] - b.coord[0], dy = b.coord[4] - b.coord[1];
    if (std::fabs(dx - 1) < 1e-6 && std::fabs(dy - 10) < 1e-6) {  // the sloping face: 1 across, full width
      edge = e;
      bevel = across;
    }
  }
  ASSERT_TRUE(edge && bevel);
  double angle = 0, d = 0, length = 0, projected = 0;
  ASSERT_EQ(TWSMAnalyseSingleBendEdge(p.bottom, edge, &angle, &d, &length, &projected), 1);
  EXPECT_NEAR(angle, M_PI / 4, 1e-9);
  EXPECT_NEAR(d, std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(length, 2 * std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(projected, 2, 1e-9);

  TAG_LIST shared;
  ASSERT_TRUE(TWSMGetEdgesSharedWithOtherLayer(edge, &shared));
  ASSERT_EQ(shared.valid_count(), 1);
  TWPoint3 s, e;
  ASSERT_EQ(TWSMGetEdgeVertexPoints(shared[0], &s, &e), 1);
  EXPECT_NEAR(s.z, 1, 1e-9);
  EXPECT_NEAR(e.z, 1, 1e-9);
  TWPoint3 s0, e0;
  ASSERT_EQ(TWSMGetEdgeVertexPoints(edge, &s0, &e0), 1);
  EXPECT_NEAR(s.x - s0.x, 1, 1e-9);  // one thickness further out

  // A square side of the plate: no bevel; its edge lies between two faces of which only one is
  // sheet metal, yet the side meets the other layer along its top edge.
  int square = 0;
  for (QZ_tag_t e2 : kfix::Ask(QZ_FACE_ask_edges, p.bottom))
    if (e2 != edge) square = e2;
  EXPECT_EQ(TWSMAnalyseSingleBendEdge(p.bottom, square, &angle, &d, &length, &projected), 0);
  EXPECT_NEAR(angle, M_PI / 4, 1e-9);  // untouched
  TAG_LIST sideShared;
  ASSERT_TRUE(TWSMGetEdgesSharedWithOtherLayer(square, &sideShared));
  EXPECT_EQ(sideShared.valid_count(), 1);
  // An edge of two faces without sheet-metal attributes cannot be served.
  int upright = 0;
  for (QZ_tag_t e3 : kfix::Ask(QZ_FACE_ask_edges, bevel)) {
    TWPoint3 a, b;
    ASSERT_EQ(TWSMGetEdgeVertexPoints(e3, &a, &b), 1);
    if (std::fabs(a.z - b.z) > 0.5) upright = e3;
  }
  ASSERT_TRUE(upright);
  EXPECT_FALSE(TWSMGetEdgesSharedWithOtherLayer(upright, &sideShared));
}

}  // namespace

}  // namespace bend_edge_treatments_test
