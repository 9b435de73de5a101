// Edge and body geometry of sheet-metal parts: end tangents, the sheet normal turned about an
// edge, the plane of a wire, straightness of free-form edges, precision, construction curves,
// the sheet thickness measured from the body and the reference thickness edge.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/sheet_thickness.h"
#include "sheetmetal_fixtures.h"

namespace sheet_geometry_test {

namespace {

using kfix::Ask;
using smfix::CommonEdge;
constexpr auto SideFace = smfix::LBracketSideFace;

void ExpectXYZ(const double v[3], double x, double y, double z, double tol = 1e-9) {
  EXPECT_NEAR(v[0], x, tol);
  EXPECT_NEAR(v[1], y, tol);
  EXPECT_NEAR(v[2], z, tol);
}

QZ_tag_t Line(const double from[3], const double to[3], QZ_INTERVAL_t *bounds) {
  const double d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  QZ_LINE_sf_t sf{{{{from[0], from[1], from[2]}}, {{d[0] / length, d[1] / length, d[2] / length}}}};
  QZ_tag_t line = 0;
  EXPECT_EQ(QZ_LINE_create(&sf, &line), 0);
  *bounds = QZ_INTERVAL_t{{0, length}};
  return line;
}

// A wire through the points, one line between each pair that follows.
QZ_tag_t Polyline(const std::vector<std::vector<double>> &points) {
  std::vector<QZ_tag_t> curves;
  std::vector<QZ_INTERVAL_t> bounds(points.size() - 1);
  for (size_t i = 0; i + 1 < points.size(); ++i) curves.push_back(Line(points[i].data(), points[i + 1].data(), &bounds[i]));
  QZ_tag_t wire = 0;
  EXPECT_EQ(QZ_CURVE_make_wire_body(static_cast<int>(curves.size()), curves.data(), bounds.data(), &wire), 0);
  return wire;
}

// A quadratic Bezier edge from (0, 0, 0) to (10, 0, 0) whose middle control point stands off
// the chord by h (the curve then deviates from its chord by h / 2).
QZ_tag_t BezierEdge(double h) {
  double vertex[] = {0, 0, 0, 5, h, 0, 10, 0, 0};
  int mult[] = {3, 3};
  double knot[] = {0, 1};
  QZ_BCURVE_sf_t sf{2, 3, 3, QZ_LOGICAL_false, vertex, QZ_BCURVE_form_unset_c, 2, mult, knot, QZ_knot_unset_c,
                    QZ_LOGICAL_false, QZ_LOGICAL_false, QZ_LOGICAL_false};
  QZ_tag_t curve = 0;
  EXPECT_EQ(QZ_BCURVE_create(&sf, &curve), 0);
  const QZ_INTERVAL_t bounds{{0, 1}};
  QZ_tag_t wire = 0;
  EXPECT_EQ(QZ_CURVE_make_wire_body(1, &curve, &bounds, &wire), 0);
  return Ask(QZ_BODY_ask_edges, wire).front();
}

TEST(SheetGeometry, EdgeEndTangentsFollowTheEdge) {
  const smfix::LBracket l = smfix::MakeLBracket();
  for (QZ_tag_t edge : {CommonEdge(l.outerBend, SideFace(l)), CommonEdge(l.outerFlat1, l.end1)}) {
    TWPoint3 s, e;
    TWVector3 ts, te;
    ASSERT_EQ(TWSMGetEdgeEndTangents(edge, &s, &ts, &e, &te), 1);
    double a[3], b[3];
    ASSERT_TRUE(TW_EDGE_ask_end_points(edge, a, b));
    ExpectXYZ(a, s.x, s.y, s.z);
    ExpectXYZ(b, e.x, e.y, e.z);
    EXPECT_NEAR(std::hypot(ts.x, ts.y, ts.z), 1, 1e-12);
    EXPECT_NEAR(std::hypot(te.x, te.y, te.z), 1, 1e-12);
    // Both tangents run from start to end along a line or a quarter arc.
    const double chord[3] = {e.x - s.x, e.y - s.y, e.z - s.z};
    EXPECT_GT(chord[0] * ts.x + chord[1] * ts.y + chord[2] * ts.z, 0);
    EXPECT_GT(chord[0] * te.x + chord[1] * te.y + chord[2] * te.z, 0);
  }
  // On the outer arc (radius 2 about x = 0, z = 2) the tangents are square to the radius.
  TWPoint3 s, e;
  TWVector3 ts, te;
  ASSERT_EQ(TWSMGetEdgeEndTangents(CommonEdge(l.outerBend, SideFace(l)), &s, &ts, &e, &te), 1);
  EXPECT_NEAR(s.x * ts.x + (s.z - 2) * ts.z, 0, 1e-9);
  EXPECT_NEAR(e.x * te.x + (e.z - 2) * te.z, 0, 1e-9);
  EXPECT_EQ(TWSMGetEdgeEndTangents(0, &s, &ts, &e, &te), 0);
}

TEST(SheetGeometry, RotatedSheetNormal) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const double s = std::sqrt(0.5);
  const QZ_tag_t top = CommonEdge(l.outerFlat2, l.end2);  // layer normal +x, thickness face +z
  const QZ_tag_t arc = CommonEdge(l.outerBend, SideFace(l));
  struct Case {
    const char *what;
    QZ_tag_t edge;
    double angle;
    double x, y, z;
  } cases[] = {
      {"flange at 90 degrees leaves along the sheet normal", top, 0, 1, 0, 0},
      {"turned a quarter about +y", top, tw::kPi / 2, 0, 0, -1},
      {"bend: the in-plane direction out of the side face", arc, 0, s, 0, -s},
      {"bend turned a quarter", arc, tw::kPi / 2, 0, 1, 0},
  };
  for (const Case &k : cases) {
    double out[3] = {9, 9, 9};
    EXPECT_EQ(TWSMGetRotatedSheetNormal(out, k.edge, k.angle), out) << k.what;
    ExpectXYZ(out, k.x, k.y, k.z);
  }
}

TEST(SheetGeometry, WireBodyPlaneNormal) {
  struct Case {
    const char *what;
    std::vector<std::vector<double>> points;
    int status;
    double z;  // |z| of the normal
  } cases[] = {
      {"two lines at a corner in z = 3", {{0, 0, 3}, {4, 0, 3}, {4, 2, 3}}, 0, 1},
      {"closed rectangle", {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}, {0, 0, 0}}, 0, 1},
      {"tilted: lines in the plane x = z", {{0, 0, 0}, {1, 0, 1}, {1, 5, 1}}, 0, std::sqrt(0.5)},
      {"collinear lines span no plane", {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}, TW_E_FAIL, 0},
  };
  for (const Case &k : cases) {
    double n[3] = {0, 0, 0};
    EXPECT_EQ(TWSMGetWireBodyPlaneNormal(Polyline(k.points), n), k.status) << k.what;
    if (k.status) continue;
    EXPECT_NEAR(std::hypot(n[0], n[1], n[2]), 1, 1e-12) << k.what;
    EXPECT_NEAR(std::fabs(n[2]), k.z, 1e-12) << k.what;
  }
  // One closed circle: no second edge to span the plane with.
  QZ_CIRCLE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 2};
  QZ_tag_t circle = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  const QZ_INTERVAL_t full{{0, 2 * tw::kPi}};
  QZ_tag_t ring = 0;
  ASSERT_EQ(QZ_CURVE_make_wire_body(1, &circle, &full, &ring), 0);
  EXPECT_EQ(TWSMGetWireBodyPlaneNormal(ring, nullptr), TW_E_FAIL);
  EXPECT_EQ(TWSMGetWireBodyPlaneNormal(0, nullptr), TW_E_FAIL);
}

TEST(SheetGeometry, SplineStraightness) {
  struct Case {
    double h;
    int straight;
  } cases[] = {{0, 1}, {1.6e-8, 1}, {2.4e-8, 0}, {1e-3, 0}};
  for (const Case &k : cases) {
    int straight = -1;
    ASSERT_TRUE(TWSMIsSplineEdgeStraight(BezierEdge(k.h), &straight)) << k.h;
    EXPECT_EQ(straight, k.straight) << k.h;
  }
  // Lines and circles are not what the test is for; a missing edge is refused.
  const smfix::LBracket l = smfix::MakeLBracketSolid();
  int straight = -1;
  EXPECT_FALSE(TWSMIsSplineEdgeStraight(CommonEdge(l.outerFlat1, l.end1), &straight));
  EXPECT_FALSE(TWSMIsSplineEdgeStraight(CommonEdge(l.outerBend, SideFace(l)), &straight));
  EXPECT_FALSE(TWSMIsSplineEdgeStraight(0, &straight));
  EXPECT_EQ(straight, -1);
}

TEST(SheetGeometry, PrecisionOfEdgesAndVertices) {
  const QZ_tag_t box = kfix::MakeBox();
  const std::vector<QZ_tag_t> vertices = Ask(QZ_BODY_ask_vertices, box);
  const std::vector<QZ_tag_t> edges = Ask(QZ_BODY_ask_edges, box);
  TAG_LIST imprecise;
  EXPECT_EQ(TWSMFindImpreciseVertices(box, &imprecise), 0);
  EXPECT_EQ(imprecise.valid_count(), 0);
  ASSERT_EQ(QZ_VERTEX_set_precision(vertices[2], 1e-6), 0);
  EXPECT_EQ(TWSMFindImpreciseVertices(box, &imprecise), 0);
  EXPECT_EQ(imprecise.to_vector(), std::vector<int>{vertices[2]});
  EXPECT_NE(TWSMFindImpreciseVertices(0, &imprecise), 0);

  ASSERT_EQ(QZ_EDGE_set_precision(edges[0], 1e-5, nullptr, nullptr), 0);

  // Reset brings the loosened edge back to the session precision.
  double session = 0;
  ASSERT_EQ(QZ_SESSION_ask_precision(&session), 0);
  TWSMResetBodyEdgePrecision(box);
  for (QZ_tag_t e : edges) {
    double precision = 1;
    ASSERT_EQ(QZ_EDGE_ask_precision(e, &precision), 0);
    EXPECT_LE(precision, std::max(session, tw::kLinearTolerance));
  }
}

TEST(SheetGeometry, ConstructionCurvesMoveToTheTarget) {
  const QZ_tag_t target = kfix::MakeBox(), a = kfix::MakeBox(), b = kfix::MakeBox();
  const double o[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  QZ_INTERVAL_t bounds;
  const QZ_tag_t la = Line(o, x, &bounds), lb = Line(o, y, &bounds);
  ASSERT_EQ(QZ_PART_add_geoms(a, 1, &la), 0);
  ASSERT_EQ(QZ_PART_add_geoms(b, 1, &lb), 0);
  const int parts[2] = {a, b};
  EXPECT_EQ(TWSMMoveConstructionCurvesToPart(target, 0, parts), 0);
  EXPECT_EQ(TWSMMoveConstructionCurvesToPart(target, 2, parts), 0);
  EXPECT_TRUE(Ask(QZ_PART_ask_construction_curves, a).empty());
  EXPECT_TRUE(Ask(QZ_PART_ask_construction_curves, b).empty());
  EXPECT_EQ(Ask(QZ_PART_ask_construction_curves, target), (std::vector<QZ_tag_t>{la, lb}));
  const int bad[1] = {la};
  EXPECT_NE(TWSMMoveConstructionCurvesToPart(target, 1, bad), 0);
  EXPECT_EQ(TWSMMoveConstructionCurvesToPart(target, 1, nullptr), TW_E_INVALIDARG);
}

TEST(SheetGeometry, SheetThicknessFromBody) {
  for (double t : {1.0, 2.5, 0.3}) {
    const smfix::Plate p = smfix::MakePlate(20, 10, t);
    double thickness = 0;
    ASSERT_EQ(TWSMGetSheetThicknessFromBody(p.body, &thickness), 1) << t;
    EXPECT_NEAR(thickness, t, 1e-9);
  }
  const smfix::LBracket l = smfix::MakeLBracket();
  double thickness = 0;
  ASSERT_EQ(TWSMGetSheetThicknessFromBody(l.body, &thickness), 1);
  EXPECT_NEAR(thickness, 1.0, 1e-9);
  EXPECT_EQ(TWSMGetSheetThicknessFromBody(smfix::MakePlateSolid(), &thickness), 0);
}

int Identifier(QZ_tag_t e) {
  int id = 0;
  EXPECT_EQ(QZ_ENTITY_ask_identifier(e, &id), 0);
  return id;
}

TEST(SheetGeometry, ReferenceThicknessEdge) {
  const smfix::Plate p = smfix::MakePlate(20, 10, 2);
  const double origin[3] = {0, 0, 0}, up[3] = {0, 0, 1}, along[3] = {1, 0, 0};
  int entity = 0;
  // A layer-1 face square to the direction answers.
  ASSERT_EQ(TWSMFindReferenceThicknessEdge(p.body, origin, up, &entity), 1);
  EXPECT_EQ(entity, p.bottom);
  // Otherwise the layer-1 face's straight thickness edge with the lowest identifier: where the
  // face meets a side face.
  ASSERT_EQ(TWSMFindReferenceThicknessEdge(p.body, origin, along, &entity), 1);
  EXPECT_TRUE(TWSMIsThicknessEdge(entity));
  int lowest = 0, lowestId = INT_MAX;
  for (QZ_tag_t edge : Ask(QZ_FACE_ask_edges, p.bottom))
    if (Identifier(edge) < lowestId) lowestId = Identifier(lowest = edge);
  EXPECT_EQ(entity, lowest);

  // Without attributes no edge has a layer face on one side only: nothing is found.
  const QZ_tag_t solid = smfix::MakePlateSolid();
  EXPECT_EQ(TWSMFindReferenceThicknessEdge(solid, origin, up, &entity), 0);
}

TEST(SheetGeometry, StartThicknessEdgeOfBend) {
  const smfix::LBracket l = smfix::MakeLBracket();
  // Neither a bend edge without thickness edges nor an edge of a flat moves the answer.
  for (QZ_tag_t edge : {CommonEdge(l.outerBend, l.outerFlat1), CommonEdge(l.end1, l.outerFlat1)}) {
    int start = 0;
    ASSERT_EQ(TWSMFindStartThicknessEdgeOfBend(edge, &start), 1);
    EXPECT_EQ(start, edge);
  }
}

TEST(SheetGeometry, ProjectPointOnSurface) {
  const smfix::LBracket l = smfix::MakeLBracketSolid();
  QZ_tag_t cylinder = 0, plane = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(l.outerBend, &cylinder), 0);
  ASSERT_EQ(QZ_FACE_ask_surf(l.outerFlat1, &plane), 0);
  struct Case {
    QZ_tag_t surface;
    double point[3];
    double foot[3];
  } cases[] = {
      {cylinder, {3, 4, 2}, {2, 4, 2}},
      {cylinder, {0, 7, -1}, {0, 7, 0}},
      {plane, {-3, 2, 5}, {-3, 2, 0}},
  };
  for (const Case &k : cases) {
    double uv[2] = {1e30, 1e30}, foot[3];
    ASSERT_EQ(TWSMProjectPointOnSurface(k.surface, k.point, uv, foot), 0);
    ExpectXYZ(foot, k.foot[0], k.foot[1], k.foot[2]);
    // The parameters name the same point.
    QZ_VECTOR_t at{};
    ASSERT_EQ(QZ_SURF_eval(k.surface, QZ_UV_t{{uv[0], uv[1]}}, 0, 0, QZ_LOGICAL_false, &at), 0);
    ExpectXYZ(at.coord, k.foot[0], k.foot[1], k.foot[2]);
  }
  double uv[2], foot[3];
  const double p[3] = {0, 0, 0};
  EXPECT_EQ(TWSMProjectPointOnSurface(0, p, uv, foot), TW_E_FAIL);
}

}  // namespace

}  // namespace sheet_geometry_test
