// Wires as chains and curves by arc length: orientation propagated along a wire, wire edges of one
// curve joined at a vertex, the parameter at an arc length and a copy parametrised by arc length.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <cmath>

#include "kernel_fixtures.h"

namespace wire_chain_test {

namespace {

const double kPi = 3.14159265358979323846;

QZ_tag_t Circle(double r) {
  QZ_CIRCLE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, r};
  QZ_tag_t c = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &c), 0);
  return c;
}
QZ_VECTOR_t At(QZ_tag_t curve, double t) {
  QZ_VECTOR_t p{};
  EXPECT_EQ(QZ_CURVE_eval(curve, t, 0, &p), 0);
  return p;
}
QZ_VECTOR_t PointOf(QZ_tag_t vertex) {
  QZ_tag_t point = 0;
  EXPECT_EQ(QZ_VERTEX_ask_point(vertex, &point), 0);
  QZ_POINT_sf_t sf{};
  EXPECT_EQ(QZ_POINT_ask(point, &sf), 0);
  return sf.position;
}
double Gap(const QZ_VECTOR_t &a, const QZ_VECTOR_t &b) {
  return std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]);
}
double EdgeLength(QZ_tag_t edge) {
  QZ_tag_t curve = 0;
  QZ_class_t cls = 0;
  QZ_INTERVAL_t i{};
  QZ_VECTOR_t ends[2];
  QZ_logical_t sense = QZ_LOGICAL_true;
  EXPECT_EQ(QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &cls, ends, &i, &sense), 0);
  double len = 0;
  EXPECT_EQ(QZ_CURVE_find_length(curve, &i, &len), 0);
  return len;
}
// The start and end vertices of the edge as its own sense runs it.
std::pair<QZ_tag_t, QZ_tag_t> Ends(QZ_tag_t edge) {
  QZ_tag_t v[2] = {0, 0};
  EXPECT_EQ(QZ_EDGE_ask_vertices(edge, v), 0);
  return {v[0], v[1]};
}

TEST(KernelCurveLength, ParameterAtALengthFromEitherEnd) {
  const QZ_tag_t c = Circle(10);
  const QZ_INTERVAL_t half{{0, kPi}};
  double t = -1;
  ASSERT_EQ(QZ_CURVE_find_param_at_length(c, &half, QZ_LOGICAL_true, 5 * kPi, &t), 0);
  EXPECT_NEAR(t, kPi / 2, 1e-9);
  ASSERT_EQ(QZ_CURVE_find_param_at_length(c, &half, QZ_LOGICAL_false, 10 * kPi / 4, &t), 0);
  EXPECT_NEAR(t, 3 * kPi / 4, 1e-9);
  ASSERT_EQ(QZ_CURVE_find_param_at_length(c, &half, QZ_LOGICAL_false, 0, &t), 0);
  EXPECT_NEAR(t, kPi, 1e-12);
  // A B-curve whose speed varies: the length from the start to the answer is the one asked.
  const QZ_tag_t b = kbt::BCurve(2, {0, 0, 0, 5, 10, 0, 20, 0, 0}, {0, 1}, {3, 3});
  const QZ_INTERVAL_t all{{0, 1}};
  for (double want : {1.0, 7.5, 20.0}) {
    ASSERT_EQ(QZ_CURVE_find_param_at_length(b, &all, QZ_LOGICAL_true, want, &t), 0);
    const QZ_INTERVAL_t part{{0, t}};
    double got = 0;
    ASSERT_EQ(QZ_CURVE_find_length(b, &part, &got), 0);
    EXPECT_NEAR(got, want, 1e-3);  // the length query integrates to a few parts in 1e5
  }
  // Beyond the interval, negative, NaN, no interval, a dead curve.
  EXPECT_EQ(QZ_CURVE_find_param_at_length(c, &half, QZ_LOGICAL_true, 10 * kPi + 1e-3, &t), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_CURVE_find_param_at_length(c, &half, QZ_LOGICAL_true, -1, &t), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_CURVE_find_param_at_length(c, &half, QZ_LOGICAL_true, std::nan(""), &t), QZ_ERROR_bad_argument);
  const QZ_INTERVAL_t nan_interval{{0, std::nan("")}};
  EXPECT_EQ(QZ_CURVE_find_param_at_length(c, &nan_interval, QZ_LOGICAL_true, 1, &t), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_CURVE_find_param_at_length(c, nullptr, QZ_LOGICAL_true, 1, &t), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_CURVE_find_param_at_length(c, &half, QZ_LOGICAL_true, 1, nullptr), QZ_ERROR_bad_argument);
  const QZ_INTERVAL_t outside{{0, 2}};
  EXPECT_EQ(QZ_CURVE_find_param_at_length(b, &outside, QZ_LOGICAL_true, 1, &t), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_CURVE_find_param_at_length(0, &half, QZ_LOGICAL_true, 1, &t), QZ_ERROR_not_an_entity);
}

TEST(KernelCurveLength, ApproximationRunsAtUnitSpeed) {
  const QZ_tag_t c = Circle(10);
  const QZ_INTERVAL_t quarter{{kPi / 2, kPi}};
  const QZ_CURVE_make_approx_o_t options{1, QZ_approx_arc_length_c, 1e-8};
  QZ_tag_t a = 0;
  QZ_INTERVAL_t ai{};
  ASSERT_EQ(QZ_CURVE_make_approx(c, &quarter, &options, &a, &ai), 0);
  ASSERT_NE(a, 0);
  QZ_class_t cls = 0;
  ASSERT_EQ(QZ_ENTITY_ask_class(a, &cls), 0);
  EXPECT_EQ(cls, QZ_CLASS_bcurve);
  EXPECT_NEAR(ai.value[1] - ai.value[0], 5 * kPi, 1e-7);
  // The point at arc length s along the copy is the circle's point at angle pi/2 + s / 10.
  for (double s : {0.0, 1.0, 7.0, 5 * kPi}) {
    const QZ_VECTOR_t p = At(a, ai.value[0] + s), q = At(c, kPi / 2 + s / 10);
    EXPECT_LT(Gap(p, q), 1e-7) << s;
  }
  // A free B-curve too: its speed is one everywhere along the copy.
  const QZ_tag_t b = kbt::BCurve(2, {0, 0, 0, 5, 10, 0, 20, 0, 0}, {0, 1}, {3, 3});
  const QZ_INTERVAL_t all{{0, 1}};
  ASSERT_EQ(QZ_CURVE_make_approx(b, &all, &options, &a, &ai), 0);
  for (double f : {0.1, 0.5, 0.9}) {
    QZ_VECTOR_t d[2];
    ASSERT_EQ(QZ_CURVE_eval(a, ai.value[0] + f * (ai.value[1] - ai.value[0]), 1, d), 0);
    EXPECT_NEAR(std::hypot(d[1].coord[0], d[1].coord[1], d[1].coord[2]), 1.0, 1e-6);
  }
  // Refusals make nothing.
  QZ_tag_t none = 7;
  const QZ_CURVE_make_approx_o_t old{2, QZ_approx_arc_length_c, 1e-8}, other{1, 22121, 1e-8},
      nan_tol{1, QZ_approx_arc_length_c, std::nan("")};
  EXPECT_EQ(QZ_CURVE_make_approx(c, &quarter, &old, &none, &ai), QZ_ERROR_bad_argument);
  EXPECT_EQ(none, 0);
  EXPECT_EQ(QZ_CURVE_make_approx(c, &quarter, &other, &none, &ai), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_CURVE_make_approx(c, &quarter, &nan_tol, &none, &ai), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_CURVE_make_approx(c, &quarter, nullptr, &none, &ai), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_CURVE_make_approx(kfix::MakeBox(), &quarter, &options, &none, &ai), QZ_ERROR_wrong_class);
}

TEST(KernelWireChain, OrientationPropagatesFromTheGivenEdge) {
  // An open zigzag of four edges; two of them turned against the run.
  const QZ_tag_t wire = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {20, 10, 0}, {20, 20, 5}});
  std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, wire);
  ASSERT_EQ(edges.size(), 4u);
  ASSERT_EQ(QZ_EDGE_reverse(edges[1]), 0);
  ASSERT_EQ(QZ_EDGE_reverse(edges[3]), 0);
  std::vector<double> lengths;
  for (QZ_tag_t e : edges) lengths.push_back(EdgeLength(e));
  // From the third edge (running along): the chain follows it both ways.
  ASSERT_EQ(QZ_EDGE_propagate_orientation(edges[2]), 0);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, wire).size(), 4u);
  auto expect_chain = [&](bool forward) {
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
      const auto a = Ends(edges[i]), b = Ends(edges[i + 1]);
      if (forward) EXPECT_EQ(a.second, b.first) << i;
      else EXPECT_EQ(a.first, b.second) << i;
    }
    for (size_t i = 0; i < edges.size(); ++i) EXPECT_NEAR(EdgeLength(edges[i]), lengths[i], 1e-9);
  };
  expect_chain(true);
  QZ_VECTOR_t first = PointOf(Ends(edges[0]).first);
  EXPECT_LT(Gap(first, QZ_VECTOR_t{{0, 0, 0}}), 1e-9);
  // Turning the first edge and propagating from it turns the whole chain round.
  ASSERT_EQ(QZ_EDGE_reverse(edges[0]), 0);
  ASSERT_EQ(QZ_EDGE_propagate_orientation(edges[0]), 0);
  expect_chain(false);
  EXPECT_LT(Gap(PointOf(Ends(edges[3]).first), QZ_VECTOR_t{{20, 20, 5}}), 1e-9);
  // Nothing to do: nothing changes.
  ASSERT_EQ(QZ_EDGE_propagate_orientation(edges[2]), 0);
  expect_chain(false);
}

TEST(KernelWireChain, ClosedWireAndRefusals) {
  const QZ_tag_t wire = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
  std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, wire);
  ASSERT_EQ(edges.size(), 4u);
  ASSERT_EQ(QZ_EDGE_reverse(edges[2]), 0);
  ASSERT_EQ(QZ_EDGE_propagate_orientation(edges[0]), 0);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Ends(edges[i]).second, Ends(edges[(i + 1) % 4]).first) << i;
  // A sheet's edge, a face, a dead tag: refused, nothing changed.
  const QZ_tag_t sheet = kfix::MakeSheetRectangle();
  const std::vector<QZ_tag_t> sheet_edges = kfix::Ask(QZ_BODY_ask_edges, sheet);
  const auto before = Ends(sheet_edges[0]);
  EXPECT_EQ(QZ_EDGE_propagate_orientation(sheet_edges[0]), QZ_ERROR_bad_argument);
  EXPECT_EQ(Ends(sheet_edges[0]), before);
  EXPECT_EQ(QZ_EDGE_propagate_orientation(kfix::Ask(QZ_BODY_ask_faces, sheet)[0]), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_EDGE_propagate_orientation(0), QZ_ERROR_not_an_entity);
}

TEST(KernelWireChain, RedundantVerticesOfWireCurvesGo) {
  // Two collinear pieces of one line and a corner: the collinear pair becomes one edge of length 20.
  const QZ_tag_t wire = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {20, 5, 0}});
  const QZ_tag_t def = kbt::Def("wire_chain_mark");
  std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, wire);
  ASSERT_EQ(edges.size(), 3u);
  kbt::Put(edges[1], def, 7);
  ASSERT_EQ(QZ_TOPOL_delete_redundant(wire), 0);
  std::vector<QZ_tag_t> after = kfix::Ask(QZ_BODY_ask_edges, wire);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_vertices, wire).size(), 3u);
  double straight = 0;
  for (QZ_tag_t e : after) straight = std::max(straight, EdgeLength(e));
  EXPECT_NEAR(straight, 20, 1e-9);
  EXPECT_TRUE(kbt::Contains(after, edges[0]) || kbt::Contains(after, edges[1]));
  EXPECT_TRUE(kbt::Contains(after, edges[2]));
  int marked = 0;
  for (QZ_tag_t e : after) marked += kbt::AttribCount(e, def);
  EXPECT_EQ(marked, 1);

  // A circle as two half arcs (vertices at angles 0 and pi): the old start at angle 0 goes.
  const QZ_tag_t c = Circle(10);
  const QZ_tag_t curves[2] = {c, c};
  const QZ_INTERVAL_t halves[2] = {{{0, kPi}}, {{kPi, 2 * kPi}}};
  QZ_tag_t ring = 0;
  ASSERT_EQ(QZ_CURVE_make_wire_body(2, curves, halves, &ring), 0);
  ASSERT_EQ(kfix::Ask(QZ_BODY_ask_vertices, ring).size(), 2u);
  ASSERT_EQ(QZ_TOPOL_delete_redundant(ring), 0);
  std::vector<QZ_tag_t> ring_edges = kfix::Ask(QZ_BODY_ask_edges, ring);
  ASSERT_EQ(ring_edges.size(), 1u);
  EXPECT_NEAR(EdgeLength(ring_edges[0]), 20 * kPi, 1e-9);
  const std::vector<QZ_tag_t> left = kfix::Ask(QZ_BODY_ask_vertices, ring);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_LT(Gap(PointOf(left[0]), QZ_VECTOR_t{{-10, 0, 0}}), 1e-9);
  kfix::ExpectValid(ring);
  // Once more: nothing left to join.
  ASSERT_EQ(QZ_TOPOL_delete_redundant(ring), 0);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, ring).size(), 1u);
}

}  // namespace

}  // namespace wire_chain_test
