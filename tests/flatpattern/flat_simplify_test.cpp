#include "flatpattern/flat_simplify.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_range.h>
#include <qz/qz_repair.h>
#include <qz/qz_sweep.h>
#include <qz/qz_test.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "edge_between.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/sm_queries.h"
#include "taglist/tag_list.h"
#include "sm_parts.h"

namespace flat_simplify_test {

namespace {

constexpr int kFail = static_cast<int>(0x80004005);

constexpr double kPi = 3.141592653589793;

// A flat 2 thick (z 0..2) whose outline is the half ellipse y >= 0 of semi-axes 20 (x) and 10
// closed by the straight edge along y = 0; bottom layer 1, top layer 2.
struct EllipsePlate {
  QZ_tag_t body = 0, bottom = 0, top = 0, ellipse = 0;
};

EllipsePlate MakeEllipsePlate() {
  EllipsePlate p;
  QZ_ELLIPSE_sf_t sf{};
  sf.basis_set.axis.coord[2] = 1;
  sf.basis_set.ref_direction.coord[0] = 1;
  sf.R1 = 20;
  sf.R2 = 10;
  EXPECT_EQ(QZ_ELLIPSE_create(&sf, &p.ellipse), 0);
  // The half ellipse closed by the straight edge along y = 0: a wire, its face, the prism.
  QZ_LINE_sf_t line{};
  line.basis_set.location.coord[0] = -20;
  line.basis_set.axis.coord[0] = 1;
  QZ_tag_t straight = 0;
  EXPECT_EQ(QZ_LINE_create(&line, &straight), 0);
  const QZ_tag_t curves[2] = {p.ellipse, straight};
  const QZ_INTERVAL_t bounds[2] = {{{0, kPi}}, {{0, 40}}};
  QZ_CURVE_make_wire_body_o_t options{};
  options.o_t_version = 1;
  options.tolerance = 1e-6;
  QZ_tag_t body = 0;
  int n = 0;
  QZ_tag_t *edges = nullptr;
  int *index = nullptr;
  EXPECT_EQ(QZ_CURVE_make_wire_body_2(2, curves, bounds, &options, &body, &n, &edges, &index), 0);
  QZ_tag_t face = 0;
  if (n > 0) { EXPECT_EQ(QZ_EDGE_make_faces_from_wire(1, edges, nullptr, nullptr, &face), 0); }
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(index);
  QZ_PLANE_sf_t plane{};
  plane.basis_set.axis.coord[2] = 1;
  plane.basis_set.ref_direction.coord[0] = 1;
  QZ_tag_t surface = 0;
  EXPECT_EQ(QZ_PLANE_create(&plane, &surface), 0);
  if (face) { EXPECT_EQ(QZ_FACE_attach_surfs(1, &face, &surface, nullptr), 0); }
  const QZ_VECTOR_t path{{0, 0, 2}};
  EXPECT_EQ(QZ_BODY_sweep(body, &path, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr), 0);
  if (kfix::TypeOf(body) != QZ_BODY_type_solid_c) {
    ADD_FAILURE() << "no solid";
    return p;
  }
  p.bottom = kbt::FaceAt(body, 2, 0);
  p.top = kbt::FaceAt(body, 2, 2);
  if (smparts::PairLayers(p.bottom, p.top) || !TWSMPlaceSMPartAttribute(body, 2)) return p;
  p.body = body;
  return p;
}

// Distance from the point to the half ellipse.
double ToEllipse(QZ_tag_t ellipse, const QZ_VECTOR_t &p) {
  QZ_range_r_t r{};
  EXPECT_EQ(QZ_GEOM_range_vector(ellipse, &p, nullptr, &r), 0);
  return r.distance;
}

// Every edge of the layer faces is a line or an arc lying within the tolerance of the ellipse
// (the straight side aside); the count of pieces on both layers, and of the arcs among them.
int ExpectArcsAndLinesNearEllipse(const EllipsePlate &p, double tol, int *arcs = nullptr) {
  int pieces = 0;
  if (arcs) *arcs = 0;
  for (QZ_tag_t face : {p.bottom, p.top}) {
    for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, face)) {
      QZ_tag_t curve = 0;
      QZ_class_t klass = 0;
      QZ_VECTOR_t ends[2];
      QZ_INTERVAL_t interval{};
      QZ_logical_t sense = QZ_LOGICAL_true;
      EXPECT_EQ(QZ_EDGE_ask_geometry(e, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense), 0);
      EXPECT_TRUE(klass == QZ_CLASS_line || klass == QZ_CLASS_circle) << klass;
      if (std::fabs(ends[0].coord[1]) < 1e-9 && std::fabs(ends[1].coord[1]) < 1e-9) continue;
      ++pieces;
      if (arcs) *arcs += klass == QZ_CLASS_circle;
      for (int k = 0; k <= 10; ++k) {
        QZ_VECTOR_t q;
        EXPECT_EQ(QZ_CURVE_eval(curve, interval.value[0] + (interval.value[1] - interval.value[0]) * k / 10, 0, &q), 0);
        q.coord[2] = 0;
        EXPECT_LE(ToEllipse(p.ellipse, q), tol + 1e-9);
      }
    }
  }
  return pieces;
}

TEST(FlatSimplify, AnEllipticalOutlineBecomesArcsAndLinesWithinTheTolerance) {
  EllipsePlate p = MakeEllipsePlate();
  ASSERT_NE(p.body, 0);
  const double volume = kfix::Volume(p.body);
  ASSERT_NEAR(volume, 2 * (kPi * 200 / 2), 1e-3);
  ASSERT_EQ(TWSMSimplifyFlatGeometry(p.body, 0.0, 0.01, 0, 0, 13), 0);
  kfix::ExpectValid(p.body);
  int curved = 0;
  const int pieces = ExpectArcsAndLinesNearEllipse(p, 0.01, &curved);
  EXPECT_GT(pieces, 2);
  // One strip of side face per piece (the pieces of both layers counted), the three plane faces.
  EXPECT_EQ(static_cast<int>(kfix::Ask(QZ_BODY_ask_faces, p.body).size()), 3 + pieces / 2);
  EXPECT_GT(curved, 0);
  EXPECT_NEAR(kfix::Volume(p.body), volume, 0.01);
}

// The bottom layer's elliptical edge, with its curve and interval.
struct OutlineEdge {
  QZ_tag_t edge = 0, curve = 0;
  QZ_INTERVAL_t interval{};
};

OutlineEdge EllipticalEdge(const EllipsePlate &p) {
  OutlineEdge o;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, p.bottom)) {
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_logical_t sense = QZ_LOGICAL_true;
    QZ_tag_t curve = 0;
    QZ_INTERVAL_t interval{};
    if (QZ_EDGE_ask_geometry(e, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense) == 0 &&
        klass == QZ_CLASS_ellipse)
      o = {e, curve, interval};
  }
  return o;
}

// The second method on the plate's elliptical edge, dev_tol 0.01.
class FlatSimplifyBySurfaces : public ::testing::Test {
 protected:
  void SetUp() override {
    p = MakeEllipsePlate();
    ASSERT_NE(p.body, 0);
    volume = kfix::Volume(p.body);
    o = EllipticalEdge(p);
    ASSERT_NE(o.edge, 0);
  }
  int Run(TAG_LIST *made) const {
    return TWSMSimplifyFlatEdgeBySurfaces(o.edge, o.curve, 0.0, 0.01, o.interval.value[0], o.interval.value[1], made);
  }
  EllipsePlate p;
  double volume = 0;
  OutlineEdge o;
};

// The side face is split along lines across the thickness and each strip takes the surface swept
// from its piece.
TEST_F(FlatSimplifyBySurfaces, TheSideFaceIsSplitIntoOneStripPerPieceOnTheirSurfaces) {
  TAG_LIST made;
  ASSERT_EQ(Run(&made), 0);
  kfix::ExpectValid(p.body);
  const int pieces = ExpectArcsAndLinesNearEllipse(p, 0.01);
  EXPECT_GT(pieces, 2 * 2);
  // Plane faces 3, strips one per piece of a layer; the side face itself is not listed as new.
  EXPECT_EQ(static_cast<int>(kfix::Ask(QZ_BODY_ask_faces, p.body).size()), 3 + pieces / 2);
  EXPECT_EQ(made.count(), pieces / 2 - 1);
  EXPECT_NEAR(kfix::Volume(p.body), volume, 0.01);
}

// When the strips' surfaces cannot be replaced (and several pieces cannot take the side's place
// as one surface), the flat stays as it was.
TEST_F(FlatSimplifyBySurfaces, AFailureLeavesTheFlatAsItWas) {
  QZ_tag_t partition = 0;
  ASSERT_EQ(QZ_ENTITY_ask_partition(p.body, &partition), 0);
  const size_t bodies = kfix::Ask(QZ_PARTITION_ask_bodies, partition).size();
  ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_replace_surfs_3", QZ_ERROR_bad_argument), 0);
  TAG_LIST made;
  EXPECT_EQ(Run(&made), static_cast<int>(0x80004005));
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  EXPECT_EQ(made.count(), 0);
  kfix::ExpectValid(p.body);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, p.body).size(), 4u);
  EXPECT_EQ(EllipticalEdge(p).edge, o.edge);
  EXPECT_NEAR(kfix::Volume(p.body), volume, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_PARTITION_ask_bodies, partition).size(), bodies);  // no sheet left behind
}

// An edge whose side face cannot be rebuilt keeps its curve, at every version, and the flat
// stays whole.
TEST(FlatSimplify, AnEdgeThatCannotBeSimplifiedIsRolledBack) {
  for (unsigned version : {12u, 13u}) {
    SCOPED_TRACE(version);
    EllipsePlate p = MakeEllipsePlate();
    ASSERT_NE(p.body, 0);
    const double volume = kfix::Volume(p.body);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(QZ_TEST_fail_next("QZ_LOOP_euler_make_edge_face", QZ_ERROR_bad_argument), 0);
    ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_replace_surfs_3", QZ_ERROR_bad_argument), 0);  // the second method too
    EXPECT_EQ(TWSMSimplifyFlatGeometry(p.body, 0.0, 0.01, 0, 0, version), 0);
    ASSERT_EQ(QZ_TEST_clear_failures(), 0);
    kfix::ExpectValid(p.body);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, p.body).size(), 4u);
    EXPECT_NEAR(kfix::Volume(p.body), volume, 1e-9);
  }
}

// From version 13 the second method takes over an edge the first cannot rebuild.
TEST(FlatSimplify, AtVersion13TheSecondMethodRebuildsWhatTheFirstCannot) {
  EllipsePlate p = MakeEllipsePlate();
  ASSERT_NE(p.body, 0);
  const double volume = kfix::Volume(p.body);
  for (int i = 0; i < 8; ++i) ASSERT_EQ(QZ_TEST_fail_next("QZ_LOOP_euler_make_edge_face", QZ_ERROR_bad_argument), 0);
  EXPECT_EQ(TWSMSimplifyFlatGeometry(p.body, 0.0, 0.01, 0, 0, 13), 0);
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  kfix::ExpectValid(p.body);
  const int pieces = ExpectArcsAndLinesNearEllipse(p, 0.01);
  EXPECT_GT(pieces, 2 * 2);
  EXPECT_EQ(static_cast<int>(kfix::Ask(QZ_BODY_ask_faces, p.body).size()), 3 + pieces / 2);
  EXPECT_NEAR(kfix::Volume(p.body), volume, 0.01);
}

// A side face bounded by its two layer edges takes, as its edge across the thickness, the first
// edge of the swept sheet that lies between two faces and on the face (within 1e-6): on the top
// face of a block (x, y -5..5, z 10) the bottom edges of small blocks standing on it, from
// (-2, -2, 10) to (2, -2, 10) unless a row says otherwise.
TEST(FlatSimplify, TheFirstEdgeLyingOnTheFaceIsImprintedOnIt) {
  enum Source { kBottom, kTop, kUpright, kWire, kAcross, kRaised };
  const struct {
    const char *name;
    std::vector<Source> edges;
    int answer;
    int faces;  // of the block afterwards
  } rows[] = {
      {"an edge on the face", {kBottom}, 0, 6},
      {"an edge 2 above is passed over", {kTop, kBottom}, 0, 6},
      {"the first near edge decides: an upright touches the face", {kUpright, kBottom}, kFail, 6},
      {"a wire's edge has no faces", {kWire}, kFail, 6},
      {"an edge across the whole face splits it", {kAcross}, kFail, 7},
      {"an edge 2e-6 above the face", {kRaised}, kFail, 6},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
    const QZ_tag_t top = kbt::FaceAt(block, 2, 10);
    ASSERT_NE(top, 0);
    const QZ_tag_t small = kbt::Block(4, 4, 2, 0, 0, 10), wide = kbt::Block(20, 4, 2, 0, 0, 10),
                   raised = kbt::Block(4, 4, 2, 0, 0, 10 + 2e-6), wire = kbt::LineEdge(-3, 3, 10, 3, 3, 10);
    const QZ_tag_t bottom = ktest::EdgeBetween(small, {-2, -2, 10}, {2, -2, 10});
    const std::map<Source, QZ_tag_t> edge = {
        {kBottom, bottom},
        {kTop, ktest::EdgeBetween(small, {-2, -2, 12}, {2, -2, 12})},
        {kUpright, ktest::EdgeBetween(small, {-2, -2, 10}, {-2, -2, 12})},
        {kWire, wire},
        {kAcross, ktest::EdgeBetween(wide, {-10, -2, 10}, {10, -2, 10})},
        {kRaised, ktest::EdgeBetween(raised, {-2, -2, 10 + 2e-6}, {2, -2, 10 + 2e-6})},
    };
    std::vector<int> list;
    for (Source k : row.edges) {
      ASSERT_NE(edge.at(k), 0) << k;
      list.push_back(static_cast<int>(edge.at(k)));
    }
    int made = -1, source = -1;
    EXPECT_EQ(TWSMImprintNearbyEdge(static_cast<int>(top), list, &made, &source), row.answer);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, block).size(), static_cast<std::size_t>(row.faces));
    if (row.answer == 0) {
      EXPECT_EQ(source, static_cast<int>(bottom));
      ASSERT_TRUE(kbt::Contains(kfix::Ask(QZ_FACE_ask_edges, top), made));
      EXPECT_EQ(made, static_cast<int>(ktest::EdgeBetween(block, {-2, -2, 10}, {2, -2, 10})));
      kfix::ExpectValid(block);
    } else {
      EXPECT_EQ(made, 0);
      EXPECT_EQ(source, 0);
    }
    if (row.faces == 6) EXPECT_EQ(kfix::Ask(QZ_FACE_ask_edges, top).size(), row.answer == 0 ? 5u : 4u);
    QZ_tag_t bodies[5] = {block, small, wide, raised, 0};
    QZ_EDGE_ask_body(wire, &bodies[4]);
    QZ_ENTITY_delete(5, bodies);
  }
  int made = 0;
  EXPECT_EQ(TWSMImprintNearbyEdge(1, {}, &made, nullptr), static_cast<int>(0x80070057));
}

// The iso line through a curve's point that runs more nearly along the direction is imprinted on
// the side x = 5 of a block (y -5..5, z 0..10): through (5, -2, 0) along z, and through (5, 0, 4)
// along y; the piece split off there (the one that did not keep the side's tag) is handed back.
TEST(FlatSimplify, TheIsoLineAlongTheDirectionIsImprintedThroughTheCurvePoint) {
  const struct {
    const char *name;
    std::array<double, 3> origin, along;  // the curve: a line
    double param;
    TWVector3 direction;
    std::array<double, 3> from, to;  // the new edge
    int axis;                        // the pieces meet at coordinate[axis] == value
    double value;
  } rows[] = {
      {"across the bottom edge, along z", {5, -5, 0}, {0, 1, 0}, 3, {0, 0, 1}, {5, -2, 0}, {5, -2, 10}, 1, -2},
      {"up the side, along y", {5, 0, 0}, {0, 0, 1}, 4, {0, 1, 0}, {5, -5, 4}, {5, 5, 4}, 2, 4},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
    const QZ_tag_t side = kbt::FaceAt(block, 0, 5);
    const QZ_tag_t line = kbt::Line(row.origin[0], row.origin[1], row.origin[2], row.along[0], row.along[1], row.along[2]);
    TAG_LIST pieces;
    ASSERT_EQ(TWSMImprintIsoCurveAtParam(static_cast<int>(side), static_cast<int>(line), row.param, row.direction,
                                         &pieces),
              0);
    kfix::ExpectValid(block);
    EXPECT_NE(ktest::EdgeBetween(block, row.from, row.to), 0);
    const std::vector<QZ_tag_t> sides = kbt::FacesAt(block, 0, 5);
    ASSERT_EQ(sides.size(), 2u);
    EXPECT_NEAR(kbt::Area(sides[0]) + kbt::Area(sides[1]), 100, 1e-9);
    ASSERT_EQ(pieces.valid_count(), 1);
    EXPECT_NE(pieces[0], static_cast<int>(side));
    EXPECT_TRUE(kbt::Contains(sides, pieces[0]));
    const QZ_BOX_t box = ktest::Box(pieces[0]);
    EXPECT_TRUE(std::fabs(box.coord[row.axis] - row.value) < 1e-9 ||
                std::fabs(box.coord[row.axis + 3] - row.value) < 1e-9);
    QZ_tag_t bodies[1] = {block};
    QZ_ENTITY_delete(1, bodies);
  }
  const QZ_tag_t line = kbt::Line(5, -5, 0, 0, 1, 0);
  EXPECT_EQ(TWSMImprintIsoCurveAtParam(999999, static_cast<int>(line), 3, {0, 0, 1}, nullptr), kFail);
}

// An edge of an inner loop counts when it is a hole's closed edge: the round hole of a plate
// (r 10 in 100 x 60 x 2) on the top face; not the top's outer edges, not the hole's edge on the
// hole's own face, not a square hole's straight edges (which the plain inner-loop test counts).
TEST(FlatSimplify, OnlyAClosedEdgeOfAnInnerLoopIsAHoleEdge) {
  const QZ_tag_t round = kfix::MakePlateWithHole(100, 60, 2, 10);
  const QZ_tag_t top = kbt::FaceAt(round, 2, 2);
  const QZ_tag_t wall = ktest::FaceOfClass(round, QZ_CLASS_cyl);
  QZ_tag_t circle = 0, outer = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, top)) {
    QZ_tag_t c = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(e, &c), 0);
    (ktest::ClassOf(c) == QZ_CLASS_circle ? circle : outer) = e;
  }
  ASSERT_TRUE(circle && outer && wall);
  QZ_tag_t square = kbt::Block(100, 60, 2, 0, 0, 0), hole = kbt::Block(20, 20, 2, 0, 0, 0);
  ASSERT_EQ(QZ_TEST_boolean(square, 1, &hole, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
  const QZ_tag_t squareTop = kbt::FaceAt(square, 2, 2);
  const QZ_tag_t straight = ktest::EdgeBetween(square, {-10, -10, 2}, {10, -10, 2});
  ASSERT_NE(straight, 0);
  const struct {
    const char *name;
    QZ_tag_t edge, face;
    int answer, plain;
  } rows[] = {
      {"the round hole's edge on the top", circle, top, 1, 1},
      {"an outer edge of the top", outer, top, 0, 0},
      {"the round hole's edge on its wall", circle, wall, 0, 0},
      {"a square hole's edge on the top", straight, squareTop, 0, 1},
      {"a dead edge", 999999, top, 0, 0},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TWSMIsEdgeInInnerLoopOfFace(static_cast<int>(row.edge), static_cast<int>(row.face)), row.answer);
    EXPECT_EQ(TWSMIsEdgeOnInnerLoopOfFace(static_cast<int>(row.edge), static_cast<int>(row.face)) ? 1 : 0, row.plain);
  }
  QZ_tag_t bodies[2] = {round, square};
  QZ_ENTITY_delete(2, bodies);
}

}  // namespace

}  // namespace flat_simplify_test
