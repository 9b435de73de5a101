// Curve and surface helpers, checked by measurement on kernel geometry.
#include "core/curve_surface_helpers.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "core/common.h"
#include "core/face_normals.h"
#include "kernel_fixtures.h"

namespace coretest {
// Checks the box, B-curve, edge, surface and sheet helpers against geometry whose answers can be
// worked out by hand. BCurve builds small curves and Read fetches their data back from the kernel,
// so edits can be judged by vertices, knots and evaluated points alike. The solid tests take edges
// and faces from fixture bodies and compare normals, curvatures and planes with values computed in
// the test. Each test makes its own entities, so the tests do not depend on their order.
QZ_tag_t TopFaceAsSheet(QZ_tag_t plate);  // feature_body_utils_test.cpp
}

namespace {

// Knots are distinct values with a multiplicity each, and the multiplicities must add up to
// vertices + degree + 1: the cubic below has 5 vertices and 4 + 1 + 4 = 9. The vectors are taken
// by value, so sf can point into them until the kernel call is done. A failure is recorded with
// EXPECT because ASSERT cannot be used in a function that returns a value.
QZ_tag_t BCurve(int degree, std::vector<double> vertices, std::vector<double> knots, std::vector<int> mults) {
  QZ_BCURVE_sf_t sf{};
  sf.degree = degree;
  sf.vertex_dim = 3;
  sf.n_vertices = static_cast<int>(vertices.size()) / 3;
  sf.vertex = vertices.data();
  sf.form = QZ_BCURVE_form_unset_c;
  sf.n_knots = static_cast<int>(knots.size());
  sf.knot = knots.data();
  sf.knot_mult = mults.data();
  sf.knot_type = QZ_knot_unset_c;
  QZ_tag_t c = 0;
  EXPECT_EQ(QZ_BCURVE_create(&sf, &c), 0);
  return c;
}

// Holds the kernel's arrays for one curve and releases them when it goes out of scope. The
// accessors copy, so their vectors may outlive the Read, while pointers in sf may not.
struct Read {
  QZ_BCURVE_sf_t sf{};
  explicit Read(int curve) { EXPECT_EQ(QZ_BCURVE_ask(curve, &sf), 0); }
  ~Read() { TWReleaseBCurveSF(&sf); }
  std::vector<double> vertices() const { return {sf.vertex, sf.vertex + sf.n_vertices * sf.vertex_dim}; }
  std::vector<double> knots() const { return {sf.knot, sf.knot + sf.n_knots}; }
  std::vector<int> mults() const { return {sf.knot_mult, sf.knot_mult + sf.n_knots}; }
};

void ExpectPoint(const double p[3], double x, double y, double z, double tol = 1e-9) {
  EXPECT_NEAR(p[0], x, tol);
  EXPECT_NEAR(p[1], y, tol);
  EXPECT_NEAR(p[2], z, tol);
}

TEST(Boxes, IntersectUniteAndTouch) {
  const double a[6] = {0, 0, 0, 2, 2, 2}, b[6] = {1, 1, 1, 3, 3, 3}, touching[6] = {2, 0, 0, 4, 2, 2};
  double out[6];
  EXPECT_EQ(TWIntersectBoxes(a, b, out), 0);
  EXPECT_EQ(std::vector<double>(out, out + 6), (std::vector<double>{1, 1, 1, 2, 2, 2}));
  // The boxes share the plane x = 2, and an overlap of no thickness does not count as an
  // intersection.
  EXPECT_EQ(TWIntersectBoxes(a, touching, out), TW_GEOM_NOT_APPLICABLE);
  EXPECT_EQ(TWUniteBoxes(a, touching, out), 0);
  EXPECT_EQ(std::vector<double>(out, out + 6), (std::vector<double>{0, 0, 0, 4, 2, 2}));
  // The search looks at the first number of a pair: 7 stands in rows 0 and 2 and gives 0, while 1
  // stands just in second place and gives -1.
  const int pairs[][2] = {{7, 1}, {9, 2}, {7, 3}};
  EXPECT_EQ(TWFindPairIndexByFirst(7, pairs, 3), 0);
  EXPECT_EQ(TWFindPairIndexByFirst(9, pairs, 3), 1);
  EXPECT_EQ(TWFindPairIndexByFirst(1, pairs, 3), -1);
}

TEST(BCurveVertex, ConversionByDimension) {
  // A rational vertex carries its weight last and its coordinates multiplied by it: {2, 4, 6, 2}
  // is the point (1, 2, 3) with weight 2. Coordinates beyond the dimension become 0, and a
  // non-rational vertex gets weight 1. The last two rows have a dimension that is rejected with
  // code 3.
  const struct {
    int rational, dimension;
    double vertex[4];
    double point[3], weight;
    int code;
  } rows[] = {
      {1, 4, {2, 4, 6, 2}, {1, 2, 3}, 2, 0}, {1, 3, {2, 4, 2, 0}, {1, 2, 0}, 2, 0}, {1, 1, {3, 0, 0, 0}, {0, 0, 0}, 3, 0},
      {0, 2, {5, 6, 0, 0}, {5, 6, 0}, 1, 0}, {0, 4, {1, 1, 1, 1}, {0, 0, 0}, 1, 3},  {1, 5, {1, 1, 1, 1}, {0, 0, 0}, 1, 3},
  };
  for (const auto &r : rows) {
    double p[3] = {9, 9, 9}, w = 9;
    EXPECT_EQ(TWBCurveVertexToPointWeight(r.vertex, r.rational, r.dimension, p, &w), r.code) << r.dimension;
    if (r.code) continue;
    ExpectPoint(p, r.point[0], r.point[1], r.point[2]);
    EXPECT_DOUBLE_EQ(w, r.weight);
    double back[4] = {};
    ASSERT_EQ(TWPointWeightToBCurveVertex(p, w, r.rational, r.dimension, back), 0);
    for (int i = 0; i < r.dimension; ++i) EXPECT_DOUBLE_EQ(back[i], r.vertex[i]);
  }
}

TEST(BCurveEdits, ReverseTwiceGivesTheSameCurve) {
  int c = BCurve(3, {0, 0, 0, 1, 2, 0, 3, 2, 1, 4, 0, 0, 6, 1, 0}, {0, 0.4, 1}, {4, 1, 4});
  // Taken before the first reversal, because c refers to the reversed curve from then on.
  const Read before(c);
  double p[3], q[3];
  ASSERT_EQ(TWEvalCurvePoint(p, c, 0.3), 0);
  ASSERT_EQ(TWReverseBCurve(&c), 0);
  // Reversal negates the parameter, so a curve on [0, 1] then runs on [-1, 0].
  ASSERT_EQ(TWEvalCurvePoint(q, c, -0.3), 0);  // the same point from the other end
  ExpectPoint(q, p[0], p[1], p[2]);
  ASSERT_EQ(TWReverseBCurve(&c), 0);
  const Read after(c);
  EXPECT_EQ(after.vertices(), before.vertices());
  EXPECT_EQ(after.knots(), before.knots());
  EXPECT_EQ(after.mults(), before.mults());
  QZ_ENTITY_delete(1, &c);
}

// Two quadratic pieces along x (x = 2t on [0, 1] and on [1, 2]) joined and then reduced: the
// same straight curve with one vertex fewer.
TEST(BCurveEdits, ConcatenateAndReduceKeepTheShape) {
  const int a = BCurve(2, {0, 0, 0, 1, 0, 0, 2, 0, 0}, {0, 1}, {3, 3});
  const int b = BCurve(2, {2, 0, 0, 3, 0, 0, 4, 0, 0}, {1, 2}, {3, 3});
  int joined = 0;
  ASSERT_EQ(TWConcatenateBCurves(a, b, &joined), 0);
  {
    const Read r(joined);
    // Three and three vertices give five because the shared end (2, 0, 0) is kept once, with a
    // double knot at t = 1.
    EXPECT_EQ(r.sf.n_vertices, 5);
    EXPECT_EQ(r.mults(), (std::vector<int>{3, 2, 3}));
  }
  const double other = 0.5;
  ASSERT_EQ(TWReduceJoinKnots(&joined, &other), 0);  // no join there: unchanged
  EXPECT_EQ(Read(joined).sf.n_vertices, 5);
  // A null value names no particular join; the knot at 1 drops from multiplicity 2 to 1, which
  // takes one vertex away.
  ASSERT_EQ(TWReduceJoinKnots(&joined, nullptr), 0);
  const Read r(joined);
  EXPECT_EQ(r.sf.n_vertices, 4);
  EXPECT_EQ(r.mults(), (std::vector<int>{3, 1, 3}));
  // The samples include both ends and the join at t = 1; at t = 1.6, for example, x must be 3.2.
  for (double t : {0.0, 0.25, 0.7, 1.0, 1.6, 2.0}) {
    double p[3];
    ASSERT_EQ(TWEvalCurvePoint(p, joined, t), 0);
    ExpectPoint(p, 2 * t, 0, 0);
  }
  QZ_tag_t all[] = {a, b, joined};
  QZ_ENTITY_delete(3, all);
}

TEST(EdgeConvexityClass, BoxEdgeAndLShapeInnerEdge) {
  const int box = kfix::MakeBox();
  // Class 1 is a convex edge, 2 a concave one and 3 the rim of a sheet.
  int kind = 0;
  for (int e : kfix::Ask(QZ_BODY_ask_edges, box)) {
    ASSERT_EQ(TWClassifyEdgeConvexity(e, &kind), 0);
    EXPECT_EQ(kind, 1);
  }
  const int l = kfix::MakeLSolid();
  int concave = 0;
  for (int e : kfix::Ask(QZ_BODY_ask_edges, l)) {
    ASSERT_EQ(TWClassifyEdgeConvexity(e, &kind), 0);
    concave += kind == 2;
  }
  EXPECT_EQ(concave, 1);
  int sheet = 0, edge = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(4, 4, nullptr, &sheet), 0);
  QZ_BODY_ask_first_edge(sheet, &edge);
  EXPECT_EQ(TWClassifyEdgeConvexity(edge, &kind), 0);
  EXPECT_EQ(kind, 3);
  QZ_tag_t all[] = {box, l, sheet};
  QZ_ENTITY_delete(3, all);
}

TEST(SurfaceEvaluation, CylinderCurvatureAndPlaneSteps) {
  const int cyl = kfix::MakeCylinder(5, 20);
  int side = 0;
  for (int f : kfix::Ask(QZ_BODY_ask_faces, cyl)) {
    QZ_tag_t s = 0;
    QZ_FACE_ask_surf(f, &s);
    QZ_class_t k = 0;
    QZ_ENTITY_ask_class(s, &k);
    if (k == QZ_CLASS_cyl) side = f;
  }
  ASSERT_NE(side, 0);
  const double at[3] = {5, 0, 10}, around[3] = {0, 1, 0}, up[3] = {0, 0, 1};
  double n[3], k = 0;
  ASSERT_EQ(TWEvalFaceNormalCurvature(side, at, around, n, &k), 0);
  ExpectPoint(n, 1, 0, 0);
  // Around a radius of 5 the curvature is 1 / 5 = 0.2; its sign is left open here.
  EXPECT_NEAR(std::fabs(k), 0.2, 1e-9);
  ASSERT_EQ(TWEvalFaceNormalCurvature(side, at, up, n, &k), 0);
  EXPECT_NEAR(k, 0, 1e-9);
  double outward[3];
  ASSERT_EQ(TWGetFaceOutwardNormal(side, at, outward), 0);
  ExpectPoint(outward, 1, 0, 0);

  // A plane whose derivatives are the unit x and y axes: the steps are the components.
  QZ_PLANE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}};
  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  // The value of uv has no influence, as a plane's derivatives are the same everywhere.
  const double v[3] = {3, -4, 0}, uv[2] = {1, 1};
  double du = 0, dv = 0;
  ASSERT_EQ(TWSurfaceParamsAlongVector(plane, v, uv, &du, &dv), 0);
  EXPECT_NEAR(du, 3, 1e-12);
  EXPECT_NEAR(dv, -4, 1e-12);

  // A line through the axis meets the cylinder twice; the answer is the meeting nearer the point.
  QZ_tag_t surf = 0;
  QZ_FACE_ask_surf(side, &surf);
  // From x = 1 the wall is 4 away at x = 5 and 6 away at x = -5, so the nearer hit lies against
  // the line's direction.
  const double origin[3] = {1, 0, 3}, along[3] = {-1, 0, 0};
  int found = 0;
  double hit[3];
  ASSERT_EQ(TWIntersectLineWithSurfaceNearest(origin, along, surf, &found, hit), 1);
  EXPECT_EQ(found, 1);
  ExpectPoint(hit, 5, 0, 3, 1e-7);
  const QZ_tag_t all[] = {cyl, plane};
  QZ_ENTITY_delete(2, all);
}

TEST(EdgePlanes, EndPlaneAndMitreAtABoxCorner) {
  const int box = kfix::MakeBox();
  const int edge = kfix::Ask(QZ_BODY_ask_edges, box)[0];
  double s[3], e[3];
  ASSERT_EQ(TWGetEdgeStartPoint(s, edge), 0);
  ASSERT_EQ(TWGetEdgeEndPoint(e, edge), 0);
  int plane = 0;
  // With 1 the plane stands at the edge's start, its normal pointing from start to end.
  ASSERT_EQ(TWMakePlaneAtEdgeEnd(edge, 1, &plane), 0);
  QZ_PLANE_sf_t sf;
  ASSERT_EQ(QZ_PLANE_ask(plane, &sf), 0);
  const double l = std::sqrt((e[0] - s[0]) * (e[0] - s[0]) + (e[1] - s[1]) * (e[1] - s[1]) + (e[2] - s[2]) * (e[2] - s[2]));
  ExpectPoint(sf.basis_set.axis.coord, (e[0] - s[0]) / l, (e[1] - s[1]) / l, (e[2] - s[2]) / l);
  ExpectPoint(sf.basis_set.location.coord, s[0], s[1], s[2]);
  QZ_ENTITY_delete(1, &plane);

  // The other edge leaving the end vertex within one face: its mitre normal bisects the corner.
  QZ_tag_t ends[2];
  QZ_EDGE_ask_vertices(edge, ends);
  const auto faces = kfix::Ask(QZ_EDGE_ask_faces, edge);
  int next = 0, flag = -1, across = 0;
  for (int other : kfix::Ask(QZ_FACE_ask_edges, faces[0])) {
    QZ_tag_t v[2];
    QZ_EDGE_ask_vertices(other, v);
    if (other != edge && (v[0] == ends[1] || v[1] == ends[1])) next = other;
  }
  ASSERT_NE(next, 0);
  ASSERT_EQ(TWMakeMitrePlaneAtCommonVertex(edge, next, 0, &plane), 0);
  ASSERT_EQ(QZ_PLANE_ask(plane, &sf), 0);
  double te[3], tn[3];
  TWGetEdgeTangentAtPoint(edge, e, te);
  TWGetEdgeTangentAtPoint(next, e, tn);
  // Square to the corner's bisector plane: equal angles with both edges.
  const double *nrm = sf.basis_set.axis.coord;
  const double le = std::sqrt(te[0] * te[0] + te[1] * te[1] + te[2] * te[2]);
  const double ln = std::sqrt(tn[0] * tn[0] + tn[1] * tn[1] + tn[2] * tn[2]);
  EXPECT_NEAR(std::fabs(nrm[0] * te[0] + nrm[1] * te[1] + nrm[2] * te[2]) / le,
              std::fabs(nrm[0] * tn[0] + nrm[1] * tn[1] + nrm[2] * tn[2]) / ln, 1e-12);
  // At a right-angled corner the normal stands at 45 degrees to both edges, whose cosine is
  // sqrt(0.5); fabs leaves the normal's sense open.
  EXPECT_NEAR(std::fabs(nrm[0] * te[0] + nrm[1] * te[1] + nrm[2] * te[2]) / le, std::sqrt(0.5), 1e-12);
  QZ_ENTITY_delete(1, &plane);

  // Neighbour faces and the edge between two faces at a vertex.
  ASSERT_EQ(TWFindNeighbourFaceAtEdgeEnd(edge, 0, faces[0], &across), 0);
  // Three faces meet at a box corner; two of them hold the edge, so the neighbour must be the
  // third.
  EXPECT_NE(across, faces[0]);
  EXPECT_NE(across, faces[1]);
  int between = 0;
  ASSERT_EQ(TWFindEdgeBetweenFacesAtVertex(faces[1], faces[0], ends[1], &between, &flag), 0);
  EXPECT_EQ(between, edge);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(TWFindEdgeBetweenFacesAtVertex(faces[0], faces[0], ends[1], &between, &flag), TW_GEOM_NOT_APPLICABLE);
  QZ_ENTITY_delete(1, &box);
}

TEST(SheetBoundary, LaminarChainsAndLineLeavingTheFace) {
  // A 10 x 10 sheet in the xy plane (normal +z) with a hole: two laminar chains on its shell.
  const QZ_tag_t sheet = coretest::TopFaceAsSheet(kfix::MakePlateWithHole(10, 10, 1, 2));
  ASSERT_NE(sheet, 0);
  std::vector<std::vector<int>> chains;
  const auto shells = kfix::Ask(QZ_BODY_ask_shells, sheet);
  for (QZ_tag_t s : shells) ASSERT_EQ(TWGetLaminarEdgeChainsOfShell(s, &chains), 0);
  ASSERT_EQ(chains.size(), 2u);
  EXPECT_EQ(chains[0].size() + chains[1].size(), 5u);  // four straight edges and the hole's circle
  EXPECT_EQ(TWGetLaminarEdgeChainsOfShell(0, &chains), TW_E_INVALIDARG);

  // From the centre along +x the line meets the hole's circle first, where N x T lies along x.
  // With B = +z and A = +y, C = B x A = -x, so the answer is decided and the mode turns it.
  const TWPointAndVector pb{{0, 0, 1}, {0, 0, 1}};
  const double a[3] = {0, 1, 0}, along[3] = {1, 0, 0};
  int flag0 = -1, flag1 = -1;
  double mid[3];
  ASSERT_EQ(TWLineLeavesSheetFace(sheet, 0, &pb, a, along, &flag0, mid), 0);
  ASSERT_EQ(TWLineLeavesSheetFace(sheet, 1, &pb, a, along, &flag1, nullptr), 0);
  EXPECT_NE(flag0, flag1);  // the mode turns C around
  EXPECT_NEAR(mid[2], 1, 1e-9);
  const double up[3] = {0, 0, 1};
  const TWPointAndVector far{{0, 0, 50}, {0, 0, 1}};
  // This line runs up through the middle of the hole and meets no boundary edge, which gives 19.
  EXPECT_EQ(TWLineLeavesSheetFace(sheet, 0, &far, a, up, &flag0, nullptr), 19);
  const int box = kfix::MakeBox();
  // A solid body is refused with 546, since the call needs a sheet.
  EXPECT_EQ(TWLineLeavesSheetFace(box, 0, &pb, a, along, &flag0, nullptr), 546);
  QZ_tag_t all[] = {sheet, box};
  QZ_ENTITY_delete(2, all);
}

}  // namespace
