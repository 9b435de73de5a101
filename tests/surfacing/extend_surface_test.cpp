// Faces grown beyond their boundaries: the records of a face and its edges, the new curves of
// moved edges on planes, cylinders and cones (measured by the points they pass through), grown
// B-surfaces, faces given them, and the naming of grown faces after their neighbours.
#include <gtest/gtest.h>

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <vector>

#include "base/debug_switches.h"
#include "featurecore/curve_surface_geometry.h"
#include "kernel_fixtures.h"
#include "loft/naming_tables.h"
#include "moniker/moniker_table.h"
#include "moniker/monikers.h"
#include "surfacing/extend_edge_curves.h"
#include "surfacing/extend_naming.h"
#include "surfacing/extend_records.h"
#include "surfacing/extend_surface.h"
#include "surfacing/move_face.h"
#include "os/os.h"

namespace extend_surface_test {

namespace {

constexpr double kPi = 3.141592653589793;

// The distance from the point to the curve (its nearest point).
double DistanceTo(QZ_tag_t curve, double x, double y, double z) {
  double t = 0;
  TWPoint3 q{0, 0, 0};
  EXPECT_EQ(TWGetCurveParameterAtPoint(curve, TWPoint3{x, y, z}, &t), 0);
  EXPECT_EQ(TWEvalCurvePoint(&q, curve, t), 0);
  return std::hypot(q.x - x, q.y - y, q.z - z);
}

TWExtendFaceData Record(QZ_tag_t face) {
  TWExtendFaceData record;
  record.face = face;
  EXPECT_EQ(TWGetExtendFaceData(&record, nullptr), 0);
  return record;
}

// The edge of the face whose box's coordinate on the axis spans at most [lo, hi].
QZ_tag_t EdgeWithin(QZ_tag_t face, int axis, double lo, double hi) {
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, face)) {
    const QZ_BOX_t b = ktest::Box(e);
    if (b.coord[axis] >= lo - 1e-9 && b.coord[axis + 3] <= hi + 1e-9) return e;
  }
  return 0;
}

// A sheet on the surface over the box.
QZ_tag_t SheetFace(QZ_tag_t surface, double u0, double u1, double v0, double v1) {
  const QZ_UVBOX_t box{{u0, v0, u1, v1}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_SURF_make_sheet_body(surface, &box, &sheet), 0);
  return kfix::Ask(QZ_BODY_ask_faces, sheet).at(0);
}

TEST(ExtendRecords, AFaceAndItsEdgesAreRecordedBySide) {
  const QZ_tag_t block = kfix::MakeBox(100, 50, 20);
  const QZ_tag_t top = kbt::FaceAt(block, 2, 20);
  TWExtendData data{Record(top)};
  EXPECT_EQ(data[0].surfaceClass, QZ_CLASS_plane);
  EXPECT_EQ(data[0].bsurf, 0);
  ASSERT_EQ(data[0].edges.valid_count(), 4);
  std::multiset<int> sides;
  for (int e : data[0].edges.to_vector()) {
    TWExtendEdgeData edge{.edge = e, .faceIndex = 0};
    ASSERT_EQ(TWGetExtendEdgeData(data, &edge, true), 0);
    EXPECT_FALSE(edge.laminar);
    sides.insert(edge.sideCode);
    // The offset point lies one unit outside the face, in its plane.
    EXPECT_NEAR(edge.offsetPoint[2], 20, 1e-9);
    EXPECT_TRUE(std::fabs(edge.offsetPoint[0]) > 50 + 1 - 1e-9 || std::fabs(edge.offsetPoint[1]) > 25 + 1 - 1e-9);
  }
  EXPECT_EQ(sides, (std::multiset<int>{0, 1, 2, 3}));
  TWExtendFaceData copy;
  TWExtendFaceDataCopy(data[0], &copy);
  EXPECT_EQ(copy.edges.to_vector(), data[0].edges.to_vector());
  TWExtendEdgeData bad{.edge = data[0].edges[0], .faceIndex = 3};
  EXPECT_NE(TWGetExtendEdgeData(data, &bad, false), 0);
  QZ_ENTITY_delete(1, &block);
}

TEST(ExtendEdgeCurves, APlaneEdgeMovesOutwardsAndAHoleShrinks) {
  const QZ_tag_t block = kfix::MakeBox(100, 50, 20);
  const TWExtendFaceData top = Record(kbt::FaceAt(block, 2, 20));
  int curve = 0;
  ASSERT_EQ(TWGetNewEdgeCurveForAnalytics(top, EdgeWithin(top.face, 1, -25, -25), 3, &curve), 0);
  EXPECT_LT(DistanceTo(curve, 0, -28, 20), 1e-9);
  EXPECT_LT(DistanceTo(curve, 40, -28, 20), 1e-9);
  QZ_ENTITY_delete(1, &curve);
  QZ_ENTITY_delete(1, &block);

  // The face grows into its hole: the circle of radius 2 becomes one of 1.5 about the same axis.
  const QZ_tag_t plate = kfix::MakePlateWithHole(20, 10, 1, 2);
  const TWExtendFaceData face = Record(kbt::FaceAt(plate, 2, 1));
  const QZ_tag_t hole = EdgeWithin(face.face, 0, -2, 2);
  ASSERT_NE(hole, 0);
  ASSERT_EQ(TWGetNewEdgeCurveForAnalytics(face, hole, 0.5, &curve), 0);
  for (double a : {0.0, 1.0, 2.5, 4.0}) EXPECT_LT(DistanceTo(curve, 1.5 * std::cos(a), 1.5 * std::sin(a), 1), 1e-6);
  QZ_ENTITY_delete(1, &curve);
  QZ_ENTITY_delete(1, &plate);
}

TEST(ExtendEdgeCurves, CylinderEdgesTurnOrSlideAndConeEdgesScaleAlongTheGenerator) {
  // A cylinder of radius 10 about z, its sheet over the angles 0 to 1 and heights 0 to 30.
  const QZ_CYL_sf_t cylSf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 10};
  QZ_tag_t cyl = 0;
  ASSERT_EQ(QZ_CYL_create(&cylSf, &cyl), 0);
  const TWExtendFaceData side = Record(SheetFace(cyl, 0, 1, 0, 30));
  ASSERT_EQ(side.surfaceClass, QZ_CLASS_cyl);
  // The straight edge at angle 1 grows by 5 around: turned 0.5 rad about the axis.
  QZ_tag_t line = 0, arc = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, side.face)) {
    const QZ_BOX_t b = ktest::Box(e);
    if (b.coord[5] - b.coord[2] > 1 && b.coord[1] > 1) line = e;
    if (b.coord[2] > 30 - 1e-9) arc = e;
  }
  ASSERT_NE(line, 0);
  ASSERT_NE(arc, 0);
  int curve = 0;
  ASSERT_EQ(TWGetNewEdgeCurveForAnalytics(side, line, 5, &curve), 0);
  EXPECT_LT(DistanceTo(curve, 10 * std::cos(1.5), 10 * std::sin(1.5), 12), 1e-9);
  QZ_ENTITY_delete(1, &curve);
  // The top arc grows along the axis: moved up by 5, same radius.
  ASSERT_EQ(TWGetNewEdgeCurveForAnalytics(side, arc, 5, &curve), 0);
  EXPECT_LT(DistanceTo(curve, 10 * std::cos(0.5), 10 * std::sin(0.5), 35), 1e-9);
  QZ_ENTITY_delete(1, &curve);

  // A cone of half angle 30 degrees, radius 10 at z 0 (apex at z = -10 / tan 30): its top arc's
  // midpoint moves 2 along the generator, away from the apex.
  const double half = kPi / 6;
  const QZ_CONE_sf_t coneSf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 10, half};
  QZ_tag_t cone = 0;
  ASSERT_EQ(QZ_CONE_create(&coneSf, &cone), 0);
  const TWExtendFaceData mantle = Record(SheetFace(cone, 0, 1, 0, 4));
  ASSERT_EQ(mantle.surfaceClass, QZ_CLASS_cone);
  QZ_tag_t rim = 0;
  double rimZ = -1;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, mantle.face)) {
    const QZ_BOX_t b = ktest::Box(e);
    if (b.coord[5] - b.coord[2] < 1e-9 && b.coord[2] > rimZ) rim = e, rimZ = b.coord[2];
  }
  ASSERT_NE(rim, 0);
  ASSERT_GT(rimZ, 0);
  ASSERT_EQ(TWGetNewEdgeCurveForAnalytics(mantle, rim, 2, &curve), 0);
  const double rimRadius = 10 + rimZ * std::tan(half);
  // The midpoint (angle 0.5) goes 2 along the generator: 2 sin 30 outwards, 2 cos 30 up.
  const double r = rimRadius + 2 * std::sin(half), z = rimZ + 2 * std::cos(half);
  EXPECT_LT(DistanceTo(curve, r * std::cos(0.5), r * std::sin(0.5), z), 1e-7);
  QZ_ENTITY_delete(1, &curve);

  // A surface class the moves do not know.
  TWExtendFaceData other = side;
  other.surfaceClass = QZ_CLASS_offset;
  EXPECT_EQ(TWGetNewEdgeCurveForAnalytics(other, arc, 5, &curve), kTWExtendFailure);
  EXPECT_EQ(curve, 0);
}

TEST(ExtendEdgeCurves, ListedEdgesMoveAndTheOthersKeepTheirCurves) {
  const QZ_tag_t block = kfix::MakeBox(100, 50, 20);
  const TWExtendData data{Record(kbt::FaceAt(block, 2, 20))};
  const QZ_tag_t front = EdgeWithin(data[0].face, 1, -25, -25);
  TAG_LIST move;
  move.add(front);
  int count = 0, *edges = nullptr, *curves = nullptr;
  double *precisions = nullptr;
  ASSERT_EQ(TWComputeNewEdgeDataForAnalytics(&move, data, 3, 0, &count, &edges, &curves, &precisions), 0);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(move.valid_count(), 0);
  EXPECT_EQ(edges[0], front);
  EXPECT_LT(DistanceTo(curves[0], 0, -28, 20), 1e-9);
  for (int i = 1; i < count; ++i) {
    QZ_tag_t own = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(edges[i], &own), 0);
    EXPECT_EQ(curves[i], own);
    EXPECT_GT(precisions[i], 0);
  }
  QZ_ENTITY_delete(1, &curves[0]);
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(curves);
  QZ_MEMORY_free(precisions);
  // A record none of whose edges is listed.
  TAG_LIST none;
  EXPECT_EQ(TWComputeNewEdgeDataForAnalytics(&none, data, 3, 0, &count, &edges, &curves, &precisions),
            kTWExtendFailure);
  EXPECT_EQ(edges, nullptr);
  QZ_ENTITY_delete(1, &block);
}

}  // namespace

namespace {

// A B-surface of degree 1 in both directions over [0, 1] x [0, 1] through the grid of points
// (u fastest).
QZ_tag_t BilinearSurface(int nu, int nv, const std::vector<double> &points, const std::vector<double> &uKnots,
                         const std::vector<int> &uMults) {
  std::vector<double> vertices = points;
  const double vKnots[2] = {0, 1};
  const int vMults[2] = {2, 2};
  const QZ_BSURF_sf_t sf{.u_degree = 1,
                         .v_degree = 1,
                         .n_u_vertices = nu,
                         .n_v_vertices = nv,
                         .vertex_dim = 3,
                         .is_rational = QZ_LOGICAL_false,
                         .vertex = vertices.data(),
                         .form = QZ_BCURVE_form_unset_c,
                         .n_u_knots = static_cast<int>(uKnots.size()),
                         .n_v_knots = 2,
                         .u_knot_mult = const_cast<int *>(uMults.data()),
                         .v_knot_mult = const_cast<int *>(vMults),
                         .u_knot = const_cast<double *>(uKnots.data()),
                         .v_knot = const_cast<double *>(vKnots),
                         .u_knot_type = QZ_knot_unset_c,
                         .v_knot_type = QZ_knot_unset_c,
                         .is_u_periodic = QZ_LOGICAL_false,
                         .is_v_periodic = QZ_LOGICAL_false,
                         .is_u_closed = QZ_LOGICAL_false,
                         .is_v_closed = QZ_LOGICAL_false,
                         .self_intersecting = QZ_LOGICAL_false,
                         .convexity = QZ_LOGICAL_false};
  QZ_tag_t bsurf = 0;
  EXPECT_EQ(QZ_BSURF_create(&sf, &bsurf), 0);
  return bsurf;
}

// The square [x0, x1] x [y0, y1] at height z.
QZ_tag_t Square(double x0, double x1, double y0, double y1, double z) {
  return BilinearSurface(2, 2, {x0, y0, z, x1, y0, z, x0, y1, z, x1, y1, z}, {0, 1}, {2, 2});
}

QZ_VECTOR_t Eval(QZ_tag_t surf, double u, double v) {
  QZ_VECTOR_t p{};
  EXPECT_EQ(QZ_SURF_eval(surf, QZ_UV_t{{u, v}}, 0, 0, QZ_LOGICAL_false, &p), 0);
  return p;
}

}  // namespace

TEST(ExtendSurface, ASideGrowsByItsDistanceAndTheRestIsUnchanged) {
  const QZ_tag_t square = Square(0, 10, 0, 10, 0);
  struct Case {
    const char *what;
    double distances[4];
    double xLow;
  };
  const Case cases[] = {{"u low by 2", {2, 0, 0, 0}, -2}, {"a side of 1e-8", {1e-8, 0, 0, 0}, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int grown = 0;
    bool ok = false;
    ASSERT_EQ(TW_SURF_extend(square, kTWExtendTypeNatural, c.distances, 0, &grown, "square", true, &ok), 0);
    ASSERT_NE(grown, 0);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(TWIsBsurfG1Continuous(grown));
    QZ_UVBOX_t box{};
    ASSERT_EQ(QZ_SURF_ask_uvbox(grown, &box), 0);
    const QZ_VECTOR_t low = Eval(grown, box.param[0], 0.5), high = Eval(grown, box.param[2], 0.5);
    EXPECT_NEAR(low.coord[0], c.xLow, 1e-9);
    EXPECT_NEAR(high.coord[0], 10, 1e-9);
    EXPECT_NEAR(low.coord[2], 0, 1e-9);
    // Inside, the grown surface is the old one: its point at the old one's (0.3, 0.7).
    double uv[2] = {0, 0};
    TWPoint3 foot{};
    TWVector3 normal{};
    ASSERT_EQ(TWEvalSurfaceAtPoint(TWPoint3{3, 7, 0}, grown, &foot, &normal, uv, nullptr, nullptr), 0);
    EXPECT_NEAR(std::hypot(foot.x - 3, foot.y - 7, foot.z), 0, 1e-9);
    QZ_ENTITY_delete(1, &grown);
  }
  // An unknown type makes nothing.
  const double two[4] = {2, 0, 0, 0};
  int grown = 0;
  EXPECT_EQ(TW_SURF_extend(square, 57, two, 0, &grown, "square", false, nullptr), kTWExtendUnknownType);
  EXPECT_EQ(grown, 0);
  QZ_ENTITY_delete(1, &square);
}

TEST(ExtendSurface, AKinkInTheNetIsNotTangentContinuous) {
  // Three columns in u: flat, then rising at 45 degrees past x = 5.
  const QZ_tag_t kinked =
      BilinearSurface(3, 2, {0, 0, 0, 5, 0, 0, 10, 0, 5, 0, 10, 0, 5, 10, 0, 10, 10, 5}, {0, 0.5, 1}, {2, 1, 2});
  const QZ_tag_t straight =
      BilinearSurface(3, 2, {0, 0, 0, 5, 0, 0, 10, 0, 0, 0, 10, 0, 5, 10, 0, 10, 10, 0}, {0, 0.5, 1}, {2, 1, 2});
  EXPECT_FALSE(TWIsBsurfG1Continuous(kinked));
  EXPECT_TRUE(TWIsBsurfG1Continuous(straight));
  bool ok = true;
  ASSERT_EQ(TW_GEOM_check(kinked, true, &ok), 0);
  EXPECT_FALSE(ok);
  ASSERT_EQ(TW_GEOM_check(straight, true, &ok), 0);
  EXPECT_TRUE(ok);
  const QZ_tag_t both[2] = {kinked, straight};
  QZ_ENTITY_delete(2, both);
}

TEST(ExtendSurface, FacesTakeTheirRecordsSurfaces) {
  // The block's top face given a plane 5 higher and wider than the face: the block grows to 25.
  const QZ_tag_t block = kfix::MakeBox(100, 50, 20);
  TWExtendData data{Record(kbt::FaceAt(block, 2, 20))};
  data[0].bsurf = Square(-60, 60, -30, 30, 25);
  ASSERT_EQ(TWExtendReplaceSurfs(data, nullptr, false, 0, "top"), 0);
  EXPECT_NEAR(kfix::Volume(block), 100 * 50 * 25, 1e-6);
  kfix::ExpectValid(block);
  QZ_ENTITY_delete(1, &block);
}

namespace {

void Tokenize(int entity, int token) {
  QZ_tag_t attrib = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(entity, KrMMonikerTableGetAttribDef(), &attrib), 0);
  const int values[2] = {entity, token};
  ASSERT_EQ(QZ_ATTRIB_set_ints(attrib, 0, 2, values), 0);
}

// The words of the loft and sweep bind data filed on the entity (empty when none).
std::vector<int> LoftWords(int entity) {
  std::vector<KrMBindDataRecord> records;
  EXPECT_EQ(KrMGetBindData(entity, &records), 0);
  for (const auto &r : records)
    if (r.bindFunction == KrMLoftAndSweepBindFunc) return r.words;
  return {};
}

}  // namespace

TEST(ExtendNaming, FacesAreNamedFromTheirEdgesThenFromTheirNeighbouringFaces) {
  const QZ_tag_t block = kfix::MakeBox(100, 50, 20);
  const QZ_tag_t top = kbt::FaceAt(block, 2, 20), bottom = kbt::FaceAt(block, 2, 0);
  const std::vector<QZ_tag_t> topEdges = kfix::Ask(QZ_FACE_ask_edges, top);
  for (std::size_t i = 0; i < topEdges.size(); ++i) Tokenize(topEdges[i], 11 + static_cast<int>(i));
  TAG_LIST faces;
  faces.add(top);
  faces.add(bottom);
  int status = 0;
  ASSERT_EQ(KrMTopLevelExtendSurfaceNamingApi(0, &faces, 0, 0, 0, 0, &status), 0);
  EXPECT_EQ(status, 0);
  // The top face carries its four edges' tokens; the bottom, with no named neighbour, is left.
  const std::vector<int> words = LoftWords(top);
  for (int token : {11, 12, 13, 14}) EXPECT_NE(std::find(words.begin(), words.end(), token), words.end()) << token;
  EXPECT_TRUE(LoftWords(bottom).empty());
  EXPECT_EQ(faces.to_vector(), std::vector<int>{bottom});
  // A named side face names the bottom in the last pass, across faces.
  Tokenize(kbt::FaceAt(block, 1, -25), 21);
  ASSERT_EQ(KrMTopLevelExtendSurfaceNamingApi(0, &faces, 0, 0, 0, 0, &status), 0);
  const std::vector<int> bottomWords = LoftWords(bottom);
  EXPECT_NE(std::find(bottomWords.begin(), bottomWords.end(), 21), bottomWords.end());
  EXPECT_EQ(faces.valid_count(), 0);
  // The edges of the bottom carry no name.
  TAG_LIST unnamed, others;
  others.add(kfix::Ask(QZ_FACE_ask_edges, bottom)[0]);
  ASSERT_EQ(TWCollectFaceEdgesWithoutMoniker(bottom, &unnamed, &others), 0);
  EXPECT_EQ(unnamed.valid_count(), 4);
  EXPECT_EQ(others.valid_count(), 0);
  QZ_ENTITY_delete(1, &block);
}

TEST(ExtendNaming, AFailingPassLeavesStatus12) {
  const QZ_tag_t block = kfix::MakeBox(100, 50, 20);
  const QZ_tag_t top = kbt::FaceAt(block, 2, 20);
  Tokenize(kfix::Ask(QZ_FACE_ask_edges, top)[0], 11);
  TAG_LIST faces;
  faces.add(top);
  int status = 0;
  ASSERT_EQ(QZ_TEST_fail_next("QZ_ATTRIB_create_empty", QZ_ERROR_bad_argument), 0);
  EXPECT_LT(KrMTopLevelExtendSurfaceNamingApi(0, &faces, 0, 0, 0, 0, &status), 0);
  QZ_TEST_clear_failures();
  EXPECT_EQ(status, kTWExtendNamingFailed);
  EXPECT_EQ(faces.to_vector(), std::vector<int>{top});
  QZ_ENTITY_delete(1, &block);
}

TEST(ExtendEdgeCurves, EdgesOfAGrownBSurfaceFollowItsSides) {
  // A face on a 10 x 10 planar B-surface grown by 2 at u low (x = 0).
  const QZ_tag_t square = Square(0, 10, 0, 10, 0);
  TWExtendData data{Record(SheetFace(square, 0, 1, 0, 1))};
  ASSERT_NE(data[0].bsurf, 0);
  data[0].distances[kTWExtendDistULow] = 2;
  int count = 0, *edges = nullptr, *curves = nullptr;
  double *precisions = nullptr;
  ASSERT_EQ(TWComputeNewEdgeDataForBSurfs(nullptr, &data, kTWExtendTypeNatural, 0, "square", false, &count, &edges,
                                          &curves, &precisions),
            0);
  ASSERT_EQ(count, 4);
  for (int i = 0; i < count; ++i) {
    const QZ_BOX_t b = ktest::Box(edges[i]);
    SCOPED_TRACE(i);
    // Edge boxes are padded by the edge precision.
    const double x = (b.coord[0] + b.coord[3]) / 2, y = (b.coord[1] + b.coord[4]) / 2;
    if (std::fabs(b.coord[3] - b.coord[0]) < 1e-6 && x < 5) {  // the edge at x = 0 moves to x = -2
      EXPECT_LT(DistanceTo(curves[i], -2, 5, 0), 1e-7);
    } else if (std::fabs(b.coord[3] - b.coord[0]) < 1e-6) {  // the edge at x = 10 stays
      EXPECT_LT(DistanceTo(curves[i], 10, 5, 0), 1e-7);
    } else {  // the edges along x reach the new side
      EXPECT_LT(DistanceTo(curves[i], -1.5, y, 0), 1e-7);
      EXPECT_LT(DistanceTo(curves[i], 9, y, 0), 1e-7);
    }
    QZ_ENTITY_delete(1, &curves[i]);
  }
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(curves);
  QZ_MEMORY_free(precisions);
  // The record's B-surface is the grown one.
  QZ_UVBOX_t box{};
  ASSERT_EQ(QZ_SURF_ask_uvbox(data[0].bsurf, &box), 0);
  EXPECT_NEAR(Eval(data[0].bsurf, box.param[0], 0.5).coord[0], -2, 1e-9);
  EXPECT_EQ(box.param[0], data[0].extendedBox[0]);
  QZ_ENTITY_delete(1, &data[0].bsurf);
  QZ_ENTITY_delete(1, &square);
}

// A face on the middle of a B-surface (x and y from 2 to 8 of a 10 x 10 square) is worked on as
// a B-surface of its own over the face's box: its edges bound that surface's four sides (not
// interior lines of the whole square), and growing the u low side by 2 takes the edge at x = 2
// to x = 0.
TEST(ExtendEdgeCurves, AFaceOnPartOfABSurfaceGrowsFromItsOwnSides) {
  const QZ_tag_t square = Square(0, 10, 0, 10, 0);
  TWExtendData data{Record(SheetFace(square, 0.2, 0.8, 0.2, 0.8))};
  ASSERT_NE(data[0].bsurf, 0);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(data[0].bsurfBox[k], data[0].faceBox[k], 1e-9) << k;
  std::multiset<int> sides;
  for (int e : data[0].edges.to_vector()) {
    TWExtendEdgeData edge{.edge = e, .faceIndex = 0};
    ASSERT_EQ(TWGetExtendEdgeData(data, &edge, true), 0);
    sides.insert(edge.sideCode);
  }
  EXPECT_EQ(sides, (std::multiset<int>{0, 1, 2, 3}));
  data[0].distances[kTWExtendDistULow] = 2;
  int count = 0, *edges = nullptr, *curves = nullptr;
  double *precisions = nullptr;
  ASSERT_EQ(TWComputeNewEdgeDataForBSurfs(nullptr, &data, kTWExtendTypeNatural, 0, "middle", false, &count, &edges,
                                          &curves, &precisions),
            0);
  ASSERT_EQ(count, 4);
  int moved = 0;
  for (int i = 0; i < count; ++i) {
    const QZ_BOX_t b = ktest::Box(edges[i]);
    if (std::fabs(b.coord[3] - b.coord[0]) < 1e-6 && b.coord[0] < 5) {
      EXPECT_LT(DistanceTo(curves[i], 0, 5, 0), 1e-7);
      ++moved;
    }
    QZ_ENTITY_delete(1, &curves[i]);
  }
  EXPECT_EQ(moved, 1);
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(curves);
  QZ_MEMORY_free(precisions);
  QZ_ENTITY_delete(1, &data[0].bsurf);
  QZ_ENTITY_delete(1, &square);
}

// The edge routines on a plate 20 x 10 x 1 with a hole r 2 and on a square sheet: the curve and
// its class, closed and planar, laminar, the B-curve of a curve through the same points.
TEST(ExtendEdgeCurves, EdgeQueries) {
  const QZ_tag_t plate = kfix::MakePlateWithHole(20, 10, 1, 2);
  const QZ_tag_t top = kbt::FaceAt(plate, 2, 1);
  const QZ_tag_t hole = EdgeWithin(top, 0, -2, 2), side = EdgeWithin(top, 1, -5, -5);
  const QZ_tag_t sheet = kbt::SheetZ(4, 4, 0, 0, 0);
  const QZ_tag_t rim = kfix::Ask(QZ_BODY_ask_edges, sheet).at(0);
  // A curve off every plane: a B-curve through four corners of a cube.
  const QZ_tag_t twisted =
      kbt::WireEdge(kbt::BCurve(3, {0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1}, {0, 1}, {4, 4}), 0, 1);
  const struct {
    const char *what;
    QZ_tag_t edge;
    int klass;
    bool closed, planar, laminar;
    int ring;
  } cases[] = {{"the hole's circle", hole, QZ_CLASS_circle, true, true, false, 1},
               // A straight edge has no plane of its own.
               {"a straight side", side, QZ_CLASS_line, false, false, false, 0},
               {"a sheet's rim", rim, QZ_CLASS_line, false, false, true, 0},
               {"a twisted curve", twisted, QZ_CLASS_bcurve, false, false, false, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.edge, 0);
    int curve = 0, klass = 0;
    ASSERT_EQ(TW_EDGE_ask_curve(c.edge, &curve, &klass), 0);
    EXPECT_EQ(klass, c.klass);
    TWPlaneFrame plane{};
    bool planar = !c.planar, closed = !c.closed, laminar = !c.laminar;
    ASSERT_EQ(TWIsEdgePlanarAndClosed(c.edge, &plane, &planar, &closed), 0);
    EXPECT_EQ(planar, c.planar);
    EXPECT_EQ(closed, c.closed);
    EXPECT_EQ(TWIsEdgeType3651Or3652(c.edge), c.ring);
    ASSERT_EQ(TW_EDGE_is_laminar(c.edge, &laminar), 0);
    EXPECT_EQ(laminar, c.laminar);
  }
  // The hole's circle as a B-curve: the same circle, point for point.
  int circle = 0, bcurve = 0;
  ASSERT_EQ(TW_EDGE_ask_curve(hole, &circle), 0);
  ASSERT_EQ(TW_CURVE_make_bcurve(circle, &bcurve), 0);
  EXPECT_EQ(ktest::ClassOf(bcurve), QZ_CLASS_bcurve);
  for (double a : {0.0, 1.0, 2.5, 4.0}) EXPECT_LT(DistanceTo(bcurve, 2 * std::cos(a), 2 * std::sin(a), 1), 1e-6);
  QZ_ENTITY_delete(1, &bcurve);
  QZ_tag_t wire = 0;
  ASSERT_EQ(QZ_EDGE_ask_body(twisted, &wire), 0);
  const QZ_tag_t bodies[3] = {plate, sheet, wire};
  QZ_ENTITY_delete(3, bodies);
}

// The iso curve through an interior edge's offset point: constant u for side code 4, constant v
// for 5, none (999) for a side of the box.
TEST(ExtendEdgeCurves, IsoCurvesThroughTheOffsetPoint) {
  const QZ_tag_t square = Square(0, 10, 0, 10, 0);
  TWExtendFaceData record;
  record.bsurf = square;
  TWExtendEdgeData edge;
  edge.offsetPoint[0] = 3, edge.offsetPoint[1] = 6, edge.offsetPoint[2] = 0;
  const struct {
    int side, status;
    double x, y;  // a point the curve passes through, other than the offset point
  } cases[] = {{kTWExtendSideIsoU, 0, 3, 9}, {kTWExtendSideIsoV, 0, 8, 6}, {kTWExtendSideULow, 999, 0, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.side);
    edge.sideCode = c.side;
    int curve = 0;
    ASSERT_EQ(GetIsoParamCurve(record, edge, &curve), c.status);
    if (c.status) {
      EXPECT_EQ(curve, 0);
      continue;
    }
    EXPECT_LT(DistanceTo(curve, 3, 6, 0), 1e-9);
    EXPECT_LT(DistanceTo(curve, c.x, c.y, 0), 1e-9);
    QZ_ENTITY_delete(1, &curve);
  }
  QZ_ENTITY_delete(1, &square);
}

// Under debug switch 3 a surface is saved as a sheet and a curve as a wire, each under its name;
// with the switch off nothing is written.
TEST(ExtendSurface, SurfacesAndCurvesSavedUnderTheDebugSwitch) {
  namespace fs = std::filesystem;
  const QZ_tag_t square = Square(0, 10, 0, 10, 0);
  const QZ_tag_t line = kbt::Line(0, 0, 0, 1, 0, 0);
  const fs::path folder = TWOsGetTempFolder();
  for (const char *name : {"f57surface", "f57curve"}) fs::remove(folder / name);
  for (int on : {0, 1}) {
    SCOPED_TRACE(on);
    TWSetDebugSwitchValue(SWITCH_SAVE_TEMP_FILES, on);
    TW_SURF_save_to_file(square, "f57surface");
    TW_CURVE_save_to_file(square, "f57curve");  // not a curve: nothing saved
    EXPECT_EQ(fs::exists(folder / "f57surface"), on == 1);
    EXPECT_FALSE(fs::exists(folder / "f57curve"));
  }
  TWSetDebugSwitchValue(SWITCH_SAVE_TEMP_FILES, 1);
  QZ_tag_t bounded = 0;
  const QZ_INTERVAL_t span{{0, 4}};
  ASSERT_EQ(QZ_CURVE_make_wire_body(1, &line, &span, &bounded), 0);  // a line needs a bounded interval to save
  int lineCurve = 0;
  ASSERT_EQ(TW_EDGE_ask_curve(kfix::Ask(QZ_BODY_ask_edges, bounded).at(0), &lineCurve), 0);
  TW_CURVE_save_to_file(lineCurve, "f57curve");
  TWSetDebugSwitchValue(SWITCH_SAVE_TEMP_FILES, 0);
  EXPECT_TRUE(fs::exists(folder / "f57curve"));
  for (const char *name : {"f57surface", "f57curve"}) fs::remove(folder / name);
  const QZ_tag_t made[2] = {square, bounded};
  QZ_ENTITY_delete(2, made);
}

}  // namespace extend_surface_test
