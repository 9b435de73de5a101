#include "flatpattern/added_geometry.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/added_geometry.h"
#include "moniker/fab_accessors.h"
#include "model_snapshot.h"
#include "sheetmetal_fixtures.h"
#include "taglist/tag_list.h"
#include "tinsmith/zb_api.h"

namespace added_geometry_test {

namespace {

constexpr double kTol = 1e-3;
constexpr double kPi = 3.141592653589793;

// A B-curve through the points in turn, degree 1 (a straight segment when there are two), over
// [0, number of spans].
QZ_tag_t Polyline(std::vector<std::vector<double>> points) {
  std::vector<double> vertices;
  for (const auto &p : points) vertices.insert(vertices.end(), p.begin(), p.end());
  std::vector<double> knots;
  std::vector<int> mult;
  for (std::size_t i = 0; i < points.size(); ++i) {
    knots.push_back(static_cast<double>(i));
    mult.push_back(i == 0 || i + 1 == points.size() ? 2 : 1);
  }
  QZ_BCURVE_sf_t sf{};
  sf.degree = 1;
  sf.n_vertices = static_cast<int>(points.size());
  sf.vertex_dim = 3;
  sf.vertex = vertices.data();
  sf.n_knots = static_cast<int>(knots.size());
  sf.knot_mult = mult.data();
  sf.knot = knots.data();
  QZ_tag_t c = 0;
  EXPECT_EQ(QZ_BCURVE_create(&sf, &c), 0);
  return c;
}
// A rational quadratic B-curve over [0, spans]: the weights go with the vertices.
QZ_tag_t RationalQuadratic(const std::vector<std::vector<double>> &points, const std::vector<double> &weights,
                           const std::vector<double> &knots, const std::vector<int> &mult) {
  std::vector<double> vertices;
  for (std::size_t i = 0; i < points.size(); ++i)
    for (double c : {points[i][0] * weights[i], points[i][1] * weights[i], points[i][2] * weights[i], weights[i]})
      vertices.push_back(c);
  QZ_BCURVE_sf_t sf{};
  sf.degree = 2;
  sf.n_vertices = static_cast<int>(points.size());
  sf.vertex_dim = 4;
  sf.is_rational = QZ_LOGICAL_true;
  sf.vertex = vertices.data();
  sf.n_knots = static_cast<int>(knots.size());
  sf.knot_mult = const_cast<int *>(mult.data());
  sf.knot = const_cast<double *>(knots.data());
  QZ_tag_t c = 0;
  EXPECT_EQ(QZ_BCURVE_create(&sf, &c), 0);
  return c;
}
const double kHalfRoot2 = std::sqrt(0.5);

QZ_tag_t Line(double x0, double y0, double z0, double x1, double y1, double z1) {
  return Polyline({{x0, y0, z0}, {x1, y1, z1}});
}

QZ_tag_t Point(double x, double y, double z) {
  QZ_POINT_sf_t sf{{{x, y, z}}};
  QZ_tag_t p = 0;
  EXPECT_EQ(QZ_POINT_create(&sf, &p), 0);
  return p;
}

QZ_VECTOR_t At(QZ_tag_t curve, double t) {
  QZ_VECTOR_t p{};
  EXPECT_EQ(QZ_CURVE_eval(curve, t, 0, &p), 0);
  return p;
}

void ExpectAt(const QZ_VECTOR_t &p, double x, double y, double z, double tol = 1e-6) {
  EXPECT_NEAR(p.coord[0], x, tol);
  EXPECT_NEAR(p.coord[1], y, tol);
  EXPECT_NEAR(p.coord[2], z, tol);
}

// What the body hands back, copied out of the host's arrays (which are freed).
struct Item {
  int curve, face, inputFace;
  double interval[2];
};
std::vector<Item> ReadBack(QZ_tag_t body, int *status = nullptr) {
  int32_t *curves = nullptr, *faces = nullptr, *inputs = nullptr, count = -1;
  double *intervals = nullptr;
  const int32_t s = ZB_api_GetAddedUnfoldedGeometry(body, kTol, &curves, &intervals, &faces, &inputs, &count);
  if (status) *status = s;
  else
    EXPECT_EQ(s, 0);
  std::vector<Item> items;
  for (int i = 0; i < count; ++i)
    items.push_back({curves[i], faces[i], inputs[i], {intervals[2 * i], intervals[2 * i + 1]}});
  for (void *p : {static_cast<void *>(curves), static_cast<void *>(faces), static_cast<void *>(inputs),
                  static_cast<void *>(intervals)})
    std::free(p);
  return items;
}

// Every item stored on the faces of the body.
struct Stored {
  int face, source, stored, layer;
  double interval[2];
};
std::vector<Stored> StoredItems(QZ_tag_t body) {
  std::vector<Stored> all;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    int *source = nullptr, *input = nullptr, *stored = nullptr, *layer = nullptr, count = 0;
    double *intervals = nullptr;
    EXPECT_EQ(KrMGetAddedGeometry(f, &source, &input, &stored, &intervals, &layer, &count), 0);
    for (int i = 0; i < count; ++i)
      all.push_back({f, source[i], stored[i], layer[i], {intervals[2 * i], intervals[2 * i + 1]}});
    for (void *p : {static_cast<void *>(source), static_cast<void *>(input), static_cast<void *>(stored),
                    static_cast<void *>(layer), static_cast<void *>(intervals)})
      std::free(p);
  }
  return all;
}

int Add(QZ_tag_t body, std::vector<int32_t> entities, std::vector<int32_t> faces) {
  return ZB_api_AddGeometryToUnfold(body, kTol, entities.data(), faces.data(), static_cast<int32_t>(entities.size()));
}

// The host draws a line as a trimmed curve: it is stored as its basis over the trim.
TEST(AddedGeometry, ALineOnTheVerticalFlangeUnbendsAndRebendsWithIt) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_LINE_sf_t axis{{{{2, 5, 4}}, {{0, 0, 1}}}};
  QZ_tag_t basis = 0, line = 0;
  ASSERT_EQ(QZ_LINE_create(&axis, &basis), 0);
  QZ_TRCURVE_sf_t trim{};
  trim.basis_curve = basis;
  trim.parm_1 = 0;
  trim.parm_2 = 6;
  ASSERT_EQ(QZ_TRCURVE_create(&trim, &line), 0);
  ASSERT_EQ(Add(l.body, {line}, {l.outerFlat2}), 0);
  ASSERT_EQ(StoredItems(l.body).size(), 1u);

  const TWSMID bendId = foldfix::IdOf(l.outerBend), baseId = foldfix::IdOf(l.outerFlat1);
  const int32_t bends[1] = {l.outerBend};
  ASSERT_EQ(ZB_api_unbend(l.body, l.outerFlat1, 1.0, bends, 1, 4, 1, 0, 0), 0);
  const double L = smfix::DevelopedBendLength();
  std::vector<Item> flat = ReadBack(l.body);
  ASSERT_EQ(flat.size(), 1u);
  EXPECT_EQ(flat[0].inputFace, l.outerFlat2);
  EXPECT_NEAR(flat[0].interval[1] - flat[0].interval[0], 6, 1e-9);
  ExpectAt(At(flat[0].curve, flat[0].interval[0]), 2 + L, 5, 0);
  ExpectAt(At(flat[0].curve, flat[0].interval[1]), 8 + L, 5, 0);

  TAG_LIST flatBend, base;
  ASSERT_TRUE(TWSMConvertIDtoFace(l.body, bendId, &flatBend));
  ASSERT_TRUE(TWSMConvertIDtoFace(l.body, baseId, &base));
  int32_t flatBends[1] = {flatBend.to_vector().front()};
  ASSERT_EQ(ZB_api_rebend(flatBends, 1, base.to_vector().front(), 1.0, l.body, 4, 1, 0, 0), 0);
  std::vector<Item> back = ReadBack(l.body);
  ASSERT_EQ(back.size(), 1u);
  ExpectAt(At(back[0].curve, back[0].interval[0]), 2, 5, 4);
  ExpectAt(At(back[0].curve, back[0].interval[1]), 2, 5, 10);
}

TEST(AddedGeometry, NoAddedGeometryReadsBackAsNullArrays) {
  const smfix::LBracket l = smfix::MakeLBracket();
  int32_t *curves = reinterpret_cast<int32_t *>(8), *faces = nullptr, *inputs = nullptr, count = -1;
  double *intervals = nullptr;
  ASSERT_EQ(ZB_api_GetAddedUnfoldedGeometry(l.body, kTol, &curves, &intervals, &faces, &inputs, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(curves, nullptr);
  EXPECT_EQ(intervals, nullptr);
  EXPECT_EQ(faces, nullptr);
  EXPECT_EQ(inputs, nullptr);
}


// The outer side of the bracket from the horizontal flange, over the bend and up the vertical one:
// a line, the quarter arc of radius 2 and a line again, as one curve over [0, 3].
QZ_tag_t OuterProfile() {
  return RationalQuadratic({{-5, 5, 0}, {-2.5, 5, 0}, {0, 5, 0}, {2, 5, 0}, {2, 5, 2}, {2, 5, 4.5}, {2, 5, 7}},
                           {1, 1, 1, kHalfRoot2, 1, 1, 1}, {0, 1, 2, 3}, {3, 2, 2, 3});
}



// Crossing the bend, the curve is kept in three pieces, one on each face, each with the part of
// [0, 3] it covers; unbent, they come back as one straight line of 5 + (1 + 0.5) pi / 2 + 5.
TEST(AddedGeometry, ACurveOverTheBendIsStoredInPiecesAndReadBackJoined) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t curve = OuterProfile();
  ASSERT_EQ(Add(l.body, {curve}, {l.outerFlat1}), 0);
  std::vector<Stored> stored = StoredItems(l.body);
  ASSERT_EQ(stored.size(), 3u);
  std::sort(stored.begin(), stored.end(), [](const Stored &a, const Stored &b) { return a.interval[0] < b.interval[0]; });
  const QZ_tag_t faces[3] = {l.outerFlat1, l.outerBend, l.outerFlat2};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(stored[i].face, faces[i]) << i;
    EXPECT_EQ(stored[i].source, curve) << i;
    EXPECT_EQ(stored[i].layer, 1) << i;
    EXPECT_NEAR(stored[i].interval[0], i, 1e-6) << i;
    EXPECT_NEAR(stored[i].interval[1], i + 1, 1e-6) << i;
  }

  const int32_t bends[1] = {l.outerBend};
  ASSERT_EQ(ZB_api_unbend(l.body, l.outerFlat1, 1.0, bends, 1, 4, 1, 0, 0), 0);
  const double L = smfix::DevelopedBendLength();
  const std::vector<Item> flat = ReadBack(l.body);
  ASSERT_EQ(flat.size(), 1u);
  QZ_class_t klass = 0;
  ASSERT_EQ(QZ_ENTITY_ask_class(flat[0].curve, &klass), 0);
  EXPECT_EQ(klass, QZ_CLASS_line);
  EXPECT_NEAR(flat[0].interval[0], 0, 1e-9);
  EXPECT_NEAR(flat[0].interval[1], 10 + L, 1e-5);
  ExpectAt(At(flat[0].curve, flat[0].interval[0]), -5, 5, 0, 1e-5);
  ExpectAt(At(flat[0].curve, flat[0].interval[1]), 5 + L, 5, 0, 1e-5);
  EXPECT_EQ(flat[0].inputFace, l.outerFlat1);
}

// On the unbent bracket a circle about (0, 5, 0) lies half on the flange and half on the flat
// bend; the bend's half runs over the circle's seam at (1, 5, 0) and is kept as one piece from
// 3 pi / 2 to 5 pi / 2.
TEST(AddedGeometry, ACircleOverItsSeamIsStoredInTwoPieces) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const int32_t bends[1] = {l.outerBend};
  ASSERT_EQ(ZB_api_unbend(l.body, l.outerFlat1, 1.0, bends, 1, 4, 1, 0, 0), 0);
  const QZ_CIRCLE_sf_t sf{{{{0, 5, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 1.0};
  QZ_tag_t circle = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  const QZ_tag_t bottom = kbt::FaceAt(l.body, 2, 0);
  ASSERT_EQ(Add(l.body, {circle}, {bottom}), 0);
  std::vector<Stored> stored = StoredItems(l.body);
  ASSERT_EQ(stored.size(), 2u);
  std::sort(stored.begin(), stored.end(), [](const Stored &a, const Stored &b) { return a.interval[0] < b.interval[0]; });
  EXPECT_NEAR(stored[0].interval[0], kPi / 2, 1e-6);
  EXPECT_NEAR(stored[0].interval[1], 3 * kPi / 2, 1e-6);
  EXPECT_NEAR(stored[1].interval[0], 3 * kPi / 2, 1e-6);
  EXPECT_NEAR(stored[1].interval[1], 5 * kPi / 2, 1e-6);
  EXPECT_NE(stored[0].face, stored[1].face);

  // Read back, the two halves close into one curve again, a whole turn long.
  const std::vector<Item> back = ReadBack(l.body);
  ASSERT_EQ(back.size(), 1u);
  const QZ_INTERVAL_t span{{back[0].interval[0], back[0].interval[1]}};
  double length = 0;
  ASSERT_EQ(QZ_CURVE_find_length(back[0].curve, &span, &length), 0);
  EXPECT_NEAR(length, 2 * kPi, 1e-4);
  const QZ_VECTOR_t a = At(back[0].curve, span.value[0]), b = At(back[0].curve, span.value[1]);
  ExpectAt(a, b.coord[0], b.coord[1], b.coord[2], 1e-6);
}

// A quarter arc on the inner bend face (radius 1) is kept on the outer one (radius 2), straight
// across the thickness, as layer 2; unbent, it comes back on the flat's inner side, z = 1, over
// the bend's developed length.
TEST(AddedGeometry, ACurveOnTheInnerBendFaceIsStoredOnTheOuterOne) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t arc = RationalQuadratic({{0, 5, 1}, {1, 5, 1}, {1, 5, 2}}, {1, kHalfRoot2, 1}, {0, 1}, {3, 3});
  ASSERT_EQ(Add(l.body, {arc}, {l.innerBend}), 0);
  const std::vector<Stored> stored = StoredItems(l.body);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].face, l.outerBend);
  EXPECT_EQ(stored[0].layer, 2);
  for (double f : {0.0, 0.5, 1.0}) {
    const QZ_VECTOR_t p = At(stored[0].stored, stored[0].interval[0] + f * (stored[0].interval[1] - stored[0].interval[0]));
    EXPECT_NEAR(std::hypot(p.coord[0], p.coord[2] - 2), 2, 1e-5) << f;
    EXPECT_NEAR(p.coord[1], 5, 1e-9) << f;
  }
  // Its ends lie across the thickness from the arc's: the piece runs the arc's way.
  ExpectAt(At(stored[0].stored, stored[0].interval[0]), 0, 5, 0, 1e-5);
  ExpectAt(At(stored[0].stored, stored[0].interval[1]), 2, 5, 2, 1e-5);

  const int32_t bends[1] = {l.outerBend};
  ASSERT_EQ(ZB_api_unbend(l.body, l.outerFlat1, 1.0, bends, 1, 4, 1, 0, 0), 0);
  const std::vector<Item> flat = ReadBack(l.body);
  ASSERT_EQ(flat.size(), 1u);
  int layer = 0;
  ASSERT_EQ(TWSMGetSMLayer(flat[0].face, &layer), 0);
  EXPECT_EQ(layer, 2);
  ExpectAt(At(flat[0].curve, flat[0].interval[0]), 0, 5, 1, 1e-5);
  ExpectAt(At(flat[0].curve, flat[0].interval[1]), smfix::DevelopedBendLength(), 5, 1, 1e-5);
}

// A point on a face is kept on it; one on the inner bend face is kept straight across on the
// outer one; one farther than the tolerance from every face is left out and the call succeeds.
// The host's points stay as they were.
TEST(AddedGeometry, PointsAreKeptOnTheFaceUnderThemAndFarOnesLeftOut) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const double s = std::sqrt(0.5);
  const QZ_tag_t onFlange = Point(-5, 5, 0), onInner = Point(s, 5, 2 - s), far = Point(-5, 5, -3);
  const QZ_tag_t since = snap::HighestTag();
  ASSERT_EQ(Add(l.body, {onFlange, onInner, far}, {l.outerFlat1, l.innerBend, l.outerFlat1}), 0);
  std::vector<Stored> stored = StoredItems(l.body);
  ASSERT_EQ(stored.size(), 2u);
  std::sort(stored.begin(), stored.end(), [](const Stored &a, const Stored &b) { return a.source < b.source; });
  EXPECT_EQ(stored[0].face, l.outerFlat1);
  EXPECT_EQ(stored[0].layer, 1);
  EXPECT_EQ(stored[1].face, l.outerBend);
  EXPECT_EQ(stored[1].source, onInner);
  EXPECT_EQ(stored[1].layer, 2);
  QZ_POINT_sf_t p{};
  ASSERT_EQ(QZ_POINT_ask(stored[1].stored, &p), 0);
  ExpectAt(p.position, 2 * s, 5, 2 - 2 * s, 1e-6);
  ASSERT_EQ(QZ_POINT_ask(onInner, &p), 0);
  ExpectAt(p.position, s, 5, 2 - s, 0);
  // Only the two stored points and their two records are new entities.
  EXPECT_EQ(snap::AliveSince(since).size(), 4u);
}

// A transform is kept, as a copy, on the face under its origin, with layer 0.
TEST(AddedGeometry, ATransformIsKeptOnTheFaceUnderItsOrigin) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_TRANSF_sf_t sf{{{1, 0, 0, -5}, {0, 1, 0, 5}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  QZ_tag_t transform = 0;
  ASSERT_EQ(QZ_TRANSF_create(&sf, &transform), 0);
  ASSERT_EQ(Add(l.body, {transform}, {l.outerFlat1}), 0);
  const std::vector<Stored> stored = StoredItems(l.body);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].face, l.outerFlat1);
  EXPECT_EQ(stored[0].layer, 0);
  EXPECT_NE(stored[0].stored, transform);
  const std::vector<Item> back = ReadBack(l.body);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].curve, stored[0].stored);
  EXPECT_EQ(back[0].face, l.outerFlat1);
}

TEST(AddedGeometry, AfterTheDeleteNoFaceHoldsARecord) {
  const smfix::LBracket l = smfix::MakeLBracket();
  ASSERT_EQ(Add(l.body, {OuterProfile(), Point(-5, 5, 0)}, {l.outerFlat1, l.outerFlat1}), 0);
  ASSERT_EQ(StoredItems(l.body).size(), 4u);
  ASSERT_EQ(ZB_api_DeleteAddedUnfoldedGeometry(l.body), 0);
  EXPECT_TRUE(StoredItems(l.body).empty());
  EXPECT_TRUE(ReadBack(l.body).empty());
  EXPECT_EQ(ZB_api_DeleteAddedUnfoldedGeometry(0), 900);
}

// A curve on a face that is no sheet-metal face (the flange's end) cannot be given a layer: the
// add fails as a whole and nothing is stored. An entity whose class cannot be asked is answered
// with the kernel's code.
TEST(AddedGeometry, FailuresStoreNothing) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t onEnd = Line(-10, 5, 0.2, -10, 5, 0.8), good = OuterProfile();
  const snap::Part before = snap::Take(l.body);
  const QZ_tag_t since = snap::HighestTag();
  EXPECT_EQ(Add(l.body, {good, onEnd}, {l.outerFlat1, l.end1}), 900);
  EXPECT_EQ(snap::Diff(before, snap::Take(l.body)), "");
  EXPECT_TRUE(StoredItems(l.body).empty());
  EXPECT_EQ(snap::AliveSince(since), std::vector<QZ_tag_t>{});
  QZ_logical_t alive = QZ_LOGICAL_false;
  ASSERT_EQ(QZ_ENTITY_is(onEnd, &alive), 0);
  EXPECT_TRUE(alive);

  EXPECT_EQ(Add(l.body, {good, 999999}, {l.outerFlat1, l.outerFlat1}), 900);
  EXPECT_TRUE(StoredItems(l.body).empty());
  EXPECT_EQ(ZB_api_AddGeometryToUnfold(l.body, kTol, nullptr, nullptr, 1), 900);
}

// A read that cannot finish hands nothing back.
TEST(AddedGeometry, AFailedReadHandsNothingBack) {
  const smfix::LBracket l = smfix::MakeLBracket();
  ASSERT_EQ(Add(l.body, {OuterProfile()}, {l.outerFlat1}), 0);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_CURVE_make_bcurve", QZ_ERROR_modelling_failure), 0);
  int32_t *curves = nullptr, *faces = nullptr, *inputs = nullptr, count = -1;
  double *intervals = nullptr;
  EXPECT_EQ(ZB_api_GetAddedUnfoldedGeometry(l.body, kTol, &curves, &intervals, &faces, &inputs, &count), 900);
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(curves, nullptr);
  EXPECT_EQ(intervals, nullptr);
}

TEST(AddedGeometry, PiecesAreOrderedAlongTheirLinks) {
  struct Case {
    const char *name;
    std::vector<std::pair<int, int>> pairs;
    bool ordered;
    std::vector<int> order;
  };
  const Case cases[] = {
      {"a chain given backwards", {{2, 1}, {1, 0}}, true, {2, 1, 0}},
      {"two starts, lowest first", {{3, 1}, {0, 2}}, true, {0, 3, 2, 1}},
      {"a loop has no start", {{0, 1}, {1, 0}}, false, {}},
  };
  for (const Case &c : cases) {
    std::vector<int> order;
    EXPECT_EQ(TWSMOrderPiecesTopologically(c.pairs, &order), c.ordered) << c.name;
    if (c.ordered) {
      EXPECT_EQ(order, c.order) << c.name;
    }
  }
}

}  // namespace

}  // namespace added_geometry_test
