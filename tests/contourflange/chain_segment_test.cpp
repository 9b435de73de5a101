// The joint angles and the segment records of a chain round the tab's top edges, the moves that
// carry a profile from one edge of a chain to another (checked by where the profile's vertices
// land), and the chain built through the export below version 8, which records and moves by them.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "contour_test_parts.h"
#include "contourflange/chain_walk.h"
#include "contourflange/connect_edge_ends.h"
#include "contourflange/contour_geometry.h"
#include "contourflange/curved_edge_bend.h"
#include "kernel_fixtures.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/plane_face_queries.h"
#include "tinsmith/zb_api.h"

namespace chain_segment_test {

namespace {

using Point = std::array<double, 3>;
using cftest::EdgeBetween;
using cftest::Tab;
using kfix::Ask;

constexpr double kAngleTolerance = 1e-9;
constexpr double kPlaceTolerance = 1e-9;

int VertexAt(QZ_tag_t body, const Point &p) { return static_cast<int>(cftest::VertexAt(body, p)); }

void ExpectPositions(QZ_tag_t wire, const std::vector<Point> &expected) {
  cftest::ExpectVertexPositions(wire, expected, kPlaceTolerance);
}

// A profile standing 38 on the tab's top at the point and reaching 10 out along `out`.
QZ_tag_t HookProfile(const Point &at, const Point &out) {
  return cftest::SegmentedProfile(
      {at, {at[0], at[1], at[2] + 38}, {at[0] + 10 * out[0], at[1] + 10 * out[1], at[2] + 38}});
}

struct TopEdges {
  QZ_tag_t tab = Tab();
  int front = static_cast<int>(EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2}));
  int right = static_cast<int>(EdgeBetween(tab, {100, -75, 2}, {100, 75, 2}));
  int back = static_cast<int>(EdgeBetween(tab, {-100, 75, 2}, {100, 75, 2}));
  int left = static_cast<int>(EdgeBetween(tab, {-100, -75, 2}, {-100, 75, 2}));
};

// A square flange along the tab's front edge (R 2, T 2): the bend arcs at its ends turn a
// quarter, on the inner bend at the top layer and on the outer one at the bottom.
QZ_tag_t FlangedTab() {
  const QZ_tag_t tab = Tab();
  const QZ_tag_t edge = EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
  const QZ_tag_t profile = cftest::SegmentedProfile({{-100, -75, 2}, {-100, -75, 40}});
  if (ZB_api_secondary_contour_flange(tab, profile, edge, 2, 2, 0, 2, 1, 0, 0, 200, 13, 0, 0.5, 51, 2, 2, 56, 44, 76,
                                      76, 0, 0, 0, 0, 0, 0, 0, 8, 0, nullptr, 0, nullptr) != 0)
    return 0;
  return tab;
}

TEST(ChainJoints, BendAngleOfAnEdge) {
  const QZ_tag_t tab = FlangedTab();
  ASSERT_TRUE(tab);
  std::vector<int> arcs;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, tab)) {
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    if (!QZ_EDGE_ask_curve(e, &curve) && !QZ_ENTITY_ask_class(curve, &klass) && klass == QZ_CLASS_circle)
      arcs.push_back(static_cast<int>(e));
  }
  ASSERT_EQ(arcs.size(), 4u);  // two ends of the two bend cylinders
  for (int arc : arcs) {
    double angle = -1;
    ASSERT_EQ(TWSMGetEdgeBendAngle(arc, &angle), 0);
    EXPECT_NEAR(angle, M_PI / 2, kAngleTolerance);
  }
  // A line between planes has no cylinder to measure about and leaves the value alone; a dead
  // tag fails.
  const int flat = static_cast<int>(EdgeBetween(tab, {100, -73, 2}, {100, 75, 2}));
  ASSERT_TRUE(flat);
  double angle = -1;
  ASSERT_EQ(TWSMGetEdgeBendAngle(flat, &angle), 0);
  EXPECT_EQ(angle, -1);
  EXPECT_EQ(TWSMGetEdgeBendAngle(0, &angle), TW_E_FAIL);
  EXPECT_EQ(TWSMGetEdgeBendAngle(arcs.front(), nullptr), TW_E_INVALIDARG);
}

// An edge on a cylinder that is no circle: the ellipse where the plane z = x / 2 cuts a quarter
// of the cylinder r 10 about z, from (10, 0, 5) to (0, 10, 0), turns a quarter about the axis.
TEST(ChainJoints, BendAngleOfAnEllipseOnACylinder) {
  QZ_tag_t sheet = kbt::PolylineWire({{10, 0, -1}, {10, 0, 6}});
  const QZ_AXIS1_sf_t axis{QZ_VECTOR_t{{0, 0, 0}}, QZ_VECTOR_t{{0, 0, 1}}};
  ASSERT_EQ(QZ_BODY_spin(sheet, &axis, M_PI / 2, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr), 0);
  const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, sheet);
  ASSERT_EQ(faces.size(), 1u);
  QZ_ELLIPSE_sf_t sf{};
  sf.basis_set = {QZ_VECTOR_t{{0, 0, 0}}, QZ_VECTOR_t{{-0.5 / std::sqrt(1.25), 0, 1 / std::sqrt(1.25)}},
                  QZ_VECTOR_t{{1 / std::sqrt(1.25), 0, 0.5 / std::sqrt(1.25)}}};
  sf.R1 = 10 * std::sqrt(1.25);
  sf.R2 = 10;
  QZ_tag_t ellipse = 0;
  ASSERT_EQ(QZ_ELLIPSE_create(&sf, &ellipse), 0);
  int n = 0;
  QZ_tag_t *edges = nullptr;
  ASSERT_EQ(QZ_FACE_imprint_curve(faces[0], ellipse, 0, M_PI / 2, &n, &edges, nullptr, nullptr), 0);
  ASSERT_EQ(n, 1);
  const int cut = static_cast<int>(edges[0]);
  QZ_MEMORY_free(edges);
  double angle = -1;
  ASSERT_EQ(TWSMGetEdgeBendAngle(cut, &angle), 0);
  EXPECT_NEAR(angle, M_PI / 2, kAngleTolerance);
}

// Where the flange's bend meets the right-hand top edge the joint is the bend's arc: its turn,
// inner on the top layer and outer on the bottom. At the plain corner of the tab the joint is
// the other top edge: a right angle between the edges, and the side faces turn a right angle.
TEST(ChainJoints, CornerAngleAtAVertex) {
  const QZ_tag_t tab = FlangedTab();
  ASSERT_TRUE(tab);
  const int top = static_cast<int>(EdgeBetween(tab, {100, -73, 2}, {100, 75, 2}));
  const int bottom = static_cast<int>(EdgeBetween(tab, {100, -73, 0}, {100, 75, 0}));
  const int back = static_cast<int>(EdgeBetween(tab, {-100, 75, 2}, {100, 75, 2}));
  ASSERT_TRUE(top && bottom && back);
  struct Case {
    int edge;
    Point at;
    int flag;
    int kind;
    double angle;
  } cases[] = {
      {top, {100, -73, 2}, 0, kTWSMJointInnerBend, M_PI / 2},
      {bottom, {100, -73, 0}, 1, kTWSMJointOuterBend, M_PI / 2},
      {back, {100, 75, 2}, 1, kTWSMJointNoBend, M_PI / 2},
      {back, {100, 75, 2}, 0, kTWSMJointNoBend, M_PI / 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.at[0] << " " << c.at[1] << " " << c.at[2] << " flag " << c.flag);
    int kind = -1;
    double angle = -1;
    ASSERT_EQ(TWSMGetCornerAngleAtVertex(c.edge, VertexAt(tab, c.at), c.flag, &kind, &angle), 0);
    EXPECT_EQ(kind, c.kind);
    EXPECT_NEAR(angle, c.angle, kAngleTolerance);
  }
  int kind = 0;
  double angle = 0;
  EXPECT_EQ(TWSMGetCornerAngleAtVertex(top, 0, 0, &kind, &angle), TW_E_FAIL);
}

// Where the bend's mold edge ends on the right-hand top edge, the direction along the mold edge
// towards that vertex is handed back; the top edge runs square to it, so the snap stays asked.
// At the tab's plain corner, or at a point that is no end of the edge, nothing is written.
TEST(ChainJoints, MoldEdgeDirectionAtAnEnd) {
  const QZ_tag_t tab = FlangedTab();
  ASSERT_TRUE(tab);
  const int top = static_cast<int>(EdgeBetween(tab, {100, -73, 2}, {100, 75, 2}));
  ASSERT_TRUE(top);
  struct Case {
    Point at;
    bool written;
  } cases[] = {{{100, -73, 2}, true}, {{100, 75, 2}, false}, {{100, 0, 2}, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "at y " << c.at[1]);
    int flag = 1;
    TWVector3 direction{7, 7, 7};
    EXPECT_EQ(TWSMGetMoldEdgeDirectionAtPoint(top, TWPoint3{c.at[0], c.at[1], c.at[2]}, &flag, &direction), 1);
    EXPECT_EQ(flag, 1);
    if (c.written) {
      EXPECT_NEAR(direction.x, 1, kAngleTolerance);
      EXPECT_NEAR(direction.y, 0, kAngleTolerance);
      EXPECT_NEAR(direction.z, 0, kAngleTolerance);
    } else {
      EXPECT_EQ(direction.x, 7);
    }
  }
}

// A request for segment records: the joint query's keep, radius and thickness are not read.
TWSMChainRecordRequest SegmentRequest(const TAG_LIST &chain, int endA, int endB, int vertexA, int excluded,
                                      int alternative, int capacity) {
  // In field order: chain, recorded, ends A and B, A's vertex, excluded, alternative, keep,
  // radius, thickness, capacity.
  return TWSMChainRecordRequest{&chain, nullptr, endA, endB, vertexA, excluded, alternative, 0, 0, 0, capacity};
}

// The segment records of the ring of top edges from the front edge's right end, the front edge
// left out (it is the first flange's): right, back and left in order, each entered where the one
// before left it, with the host's token and the side faces' right-angle turn at both joints.
TEST(ChainSegmentRecords, RingFromTheConnectEdgeInOrderWithinTheirCapacity) {
  TopEdges t;
  ASSERT_TRUE(t.front && t.right && t.back && t.left);
  int32_t ids[4] = {t.front, t.right, t.back, t.left}, tokens[4] = {700, 701, 702, 703};
  ASSERT_EQ(ZB_api_TokenizeEntities(ids, 4, tokens, 0), 0);
  TAG_LIST ring;
  for (int e : ids) ring.add(e);
  TWSMChainRecordRequest request = SegmentRequest(ring, t.front, t.front, VertexAt(t.tab, {-100, -75, 2}), t.front,
                                                  VertexAt(t.tab, {100, -75, 2}), 4);
  std::vector<int> monikers;
  std::vector<TWSMChainSegmentRecord> records;
  ASSERT_EQ(TWSMCollectChainSegmentRecords(request, &monikers, &records), 0);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(monikers, (std::vector<int>{701, 702, 703}));
  const Point corners[4] = {{100, -75, 2}, {100, 75, 2}, {-100, 75, 2}, {-100, -75, 2}};
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    double s[3], e[3];
    records[i].StartPoint(s);
    records[i].EndPoint(e);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(s[k], corners[i][k], 1e-12);
      EXPECT_NEAR(e[k], corners[i + 1][k], 1e-12);
    }
    EXPECT_EQ(records[i].MonikerId(), monikers[i]);
    EXPECT_NEAR(records[i].StartAngle(), M_PI / 2, kAngleTolerance);
    EXPECT_NEAR(records[i].EndAngle(), M_PI / 2, kAngleTolerance);
    EXPECT_EQ(records[i].StartJointKind(), kTWSMJointNoBend);
    EXPECT_EQ(records[i].EndJointKind(), kTWSMJointNoBend);
  }
  // The connect-edge records walk the ring alike: with every edge listed as a connect edge and
  // the whole chain on the top face, the same three records with the tangents' right angles.
  // Without that list there is nothing to choose by: refused.
  request.recorded = &ring;
  std::vector<int> connectMonikers;
  std::vector<TWSMChainSegmentRecord> connectRecords;
  ASSERT_EQ(TWSMCollectChainConnectEdgeRecords(request, &connectMonikers, &connectRecords), 0);
  EXPECT_EQ(connectMonikers, monikers);
  ASSERT_EQ(connectRecords.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(connectRecords[i].start[k], records[i].start[k]);
      EXPECT_EQ(connectRecords[i].end[k], records[i].end[k]);
    }
    EXPECT_NEAR(connectRecords[i].StartAngle(), M_PI / 2, kAngleTolerance);
    EXPECT_NEAR(connectRecords[i].EndAngle(), M_PI / 2, kAngleTolerance);
  }
  request.recorded = nullptr;
  EXPECT_EQ(TWSMCollectChainConnectEdgeRecords(request, &connectMonikers, &connectRecords), TW_E_INVALIDARG);

  // Room for two: the third fails, the two made stay.
  request.capacity = 2;
  monikers.clear();
  records.clear();
  EXPECT_EQ(TWSMCollectChainSegmentRecords(request, &monikers, &records), TW_E_FAIL);
  EXPECT_EQ(records.size(), 2u);
}

// An edge the host gave no token fails the records (the chain could not find it again).
TEST(ChainSegmentRecords, AnEdgeWithoutTokenFails) {
  TopEdges t;
  TAG_LIST chain;
  chain.add(t.front);
  chain.add(t.right);
  const TWSMChainRecordRequest request =
      SegmentRequest(chain, t.right, t.front, VertexAt(t.tab, {100, 75, 2}), t.front, 0, 2);
  std::vector<int> monikers;
  std::vector<TWSMChainSegmentRecord> records;
  EXPECT_EQ(TWSMCollectChainSegmentRecords(request, &monikers, &records), TW_E_FAIL);
  EXPECT_TRUE(records.empty());
}

// The frame at the front edge's left end (up, along the edge) goes onto the frame at the right
// edge's near end (the top's normal, along that edge): the hook that reached out of the front
// reaches out of the right-hand side.
TEST(ChainMoves, BodyOntoAnEdgeFrame) {
  TopEdges t;
  const QZ_tag_t hook = HookProfile({-100, -75, 2}, {0, -1, 0});
  const double up[3] = {0, 0, 1};
  ASSERT_EQ(TWSMMoveBodyOntoEdgeFrame(static_cast<int>(hook), up, {-100, -75, 2}, {100, -75, 2}, t.right,
                                      VertexAt(t.tab, {100, -75, 2}), VertexAt(t.tab, {100, 75, 2})),
            0);
  ExpectPositions(hook, {{100, -75, 2}, {100, -75, 40}, {110, -75, 40}});
  // An edge with no layer face (the thickness edge at the corner), or a first direction along
  // the edge, gives no frame: refused, the hook left where it was.
  const int riser = static_cast<int>(EdgeBetween(t.tab, {100, -75, 0}, {100, -75, 2}));
  const double along[3] = {1, 0, 0};
  EXPECT_EQ(TWSMMoveBodyOntoEdgeFrame(static_cast<int>(hook), up, {100, -75, 2}, {100, 75, 2}, riser,
                                      VertexAt(t.tab, {100, -75, 2}), VertexAt(t.tab, {100, -75, 0})),
            TW_E_FAIL);
  EXPECT_EQ(TWSMMoveBodyOntoEdgeFrame(static_cast<int>(hook), along, {100, -75, 2}, {200, -75, 2}, t.right,
                                      VertexAt(t.tab, {100, -75, 2}), VertexAt(t.tab, {100, 75, 2})),
            TW_E_FAIL);
  ExpectPositions(hook, {{100, -75, 2}, {100, -75, 40}, {110, -75, 40}});
}

// From the front edge's right end round the ring to the back edge: a quarter turn and a move at
// each joint leave the hook standing on the back edge's far end, reaching out of the back.
TEST(ChainMoves, ProfileCarriedAlongTheChain) {
  TopEdges t;
  TAG_LIST chain;
  for (int e : {t.front, t.right, t.back}) chain.add(e);
  const QZ_tag_t hook = HookProfile({100, -75, 2}, {0, -1, 0});
  ASSERT_EQ(TWSMCarryProfileAlongChain(static_cast<int>(hook), chain, t.front, VertexAt(t.tab, {100, -75, 2}), 0,
                                       t.back),
            0);
  ExpectPositions(hook, {{-100, 75, 2}, {-100, 75, 40}, {-100, 85, 40}});
  // A current edge with no layer face has no corner angle: its failure, the hook not turned.
  const int riser = static_cast<int>(EdgeBetween(t.tab, {100, 75, 0}, {100, 75, 2}));
  TAG_LIST up;
  up.add(riser);
  up.add(t.back);
  EXPECT_EQ(TWSMCarryProfileAlongChain(static_cast<int>(hook), up, riser, VertexAt(t.tab, {100, 75, 2}), 0, t.back),
            TW_E_FAIL);
  ExpectPositions(hook, {{-100, 75, 2}, {-100, 75, 40}, {-100, 85, 40}});
}

// A disc tab's round edge (radius 50, top at z 1): the frame at its point on +x goes onto the
// frame at its point on +y, a quarter turn about the disc's axis. A face without a normal there
// gives 31, an edge without a tangent the kernel's code.
TEST(ChainMoves, EndToEndTransformOfACurvedEdge) {
  QZ_tag_t disc = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_circle(50, nullptr, &disc), QZ_ERROR_no_errors);
  ASSERT_EQ(ZB_api_create_tab(disc, 0, 0, 1, 1, 1), 0);
  int top = 0, round = 0;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, disc)) {
    const QZ_BOX_t box = ktest::Box(f);
    if (std::fabs(box.coord[2] - 1) < 1e-9 && std::fabs(box.coord[5] - 1) < 1e-9) top = static_cast<int>(f);
  }
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, disc))
    if (top && TWSMGetLayerFaceOfEdge(e) == top) round = static_cast<int>(e);
  ASSERT_TRUE(top && round);
  // The round edge is a ring without vertices: the two ends are the first vertices of wires
  // that start on it, on +x and a quarter on, on +y.
  const QZ_tag_t startMarker = cftest::SegmentedProfile({{50, 0, 1}, {50, 0, 9}});
  const QZ_tag_t endMarker = cftest::SegmentedProfile({{0, 50, 1}, {0, 50, 9}});
  const int source = VertexAt(startMarker, {50, 0, 1}), target = VertexAt(endMarker, {0, 50, 1});
  ASSERT_TRUE(source && target);
  int transform = 0;
  ASSERT_EQ(TWSMGetEdgeEndToEndTransform(top, round, source, target, &transform), 0);
  ASSERT_TRUE(transform);
  const QZ_tag_t probe = cftest::SegmentedProfile({{60, 0, 5}, {60, 0, 7}, {60, 4, 7}});
  ASSERT_EQ(QZ_BODY_transform(probe, transform, 1e-8), QZ_ERROR_no_errors);
  EXPECT_EQ(QZ_ENTITY_delete(1, reinterpret_cast<QZ_tag_t *>(&transform)), QZ_ERROR_no_errors);
  ExpectPositions(probe, {{0, 60, 5}, {0, 60, 7}, {-4, 60, 7}});
  EXPECT_EQ(TWSMGetEdgeEndToEndTransform(0, round, source, target, &transform), 31);
  EXPECT_EQ(transform, 0);
  const int noTangent = TWSMGetEdgeEndToEndTransform(top, 0, source, target, &transform);
  EXPECT_NE(noTangent, 0);
  EXPECT_NE(noTangent, 31);
}

// The move deletes the transform whether the kernel moves the body or refuses it, so that a
// failed placement leaves no transform in the session; a missing transform moves nothing.
TEST(ChainMoves, MoveByATransformReleasesIt) {
  const QZ_tag_t hook = HookProfile({0, 0, 0}, {1, 0, 0});
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused);
    QZ_tag_t shift = 0;
    const QZ_VECTOR_t by{{0, 0, 5}};
    ASSERT_EQ(QZ_TRANSF_create_translation(&by, &shift), QZ_ERROR_no_errors);
    EXPECT_EQ(TWSMMoveBodyByTransform(refused ? 0 : static_cast<int>(hook), shift), refused ? TW_E_FAIL : 0);
    QZ_logical_t alive = QZ_LOGICAL_true;
    ASSERT_EQ(QZ_ENTITY_is(shift, &alive), QZ_ERROR_no_errors);
    EXPECT_FALSE(alive);
  }
  EXPECT_EQ(TWSMMoveBodyByTransform(static_cast<int>(hook), 0), TW_E_FAIL);
  ExpectPositions(hook, {{0, 0, 5}, {0, 0, 43}, {10, 0, 43}});
}

// The 4 x 4 of a transform read column by column: a quarter turn about z moved by (1, 2, 3)
// carries the translation into the last column.
TEST(ChainMoves, MatrixToArrayTransposed) {
  TWTmat t = TWMathRotationTmat({0, 0, 0}, {0, 0, 1}, M_PI / 2);
  t.translation[0] = 1, t.translation[1] = 2, t.translation[2] = 3;
  double m[16], out[16];
  TWMathTmatToMatrix4(t, m);
  TWMatrixToArrayTransposed(t, out);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(out[4 * j + i], m[4 * i + j]);
  EXPECT_EQ(out[3], 1);
  EXPECT_EQ(out[7], 2);
  EXPECT_EQ(out[11], 3);
  EXPECT_NEAR(out[1], -1, 1e-15);  // x' = -y: the first row of the column form
}

// The chain through the export as a host of an older version asks for it (the hook standing 38
// on the front edge's left end and reaching 10 out, T 2, R 2, NF 0.5, data-model code 175): the
// later flanges are recorded as segments and the hook moved onto their edges' frames, and the
// part measures as the chain of the current version does.
int32_t ChainAt(QZ_tag_t tab, int connect, const std::vector<int> &chain, int version) {
  std::vector<int32_t> named(chain.begin(), chain.end()), tokens;
  named.push_back(connect);
  for (size_t i = 0; i < named.size(); ++i) tokens.push_back(static_cast<int32_t>(800 + i));
  if (ZB_api_TokenizeEntities(named.data(), static_cast<int32_t>(named.size()), tokens.data(), 0) != 0) return -1;
  const QZ_tag_t profile = HookProfile({-100, -75, 2}, {0, -1, 0});
  const std::vector<int32_t> ids(chain.begin(), chain.end());
  return ZB_api_chained_contour_flange(tab, profile, connect, ids.data(), static_cast<uint32_t>(ids.size()), 2, 2, 0, 2,
                                       1, 0, 0, 200, 13, 0, 0.5, 51, 2, 2, 56, 44, 76, 76, 0, 0, 0, 0, 0, 0, 0, 175, 0,
                                       version, 0, 2, 0, nullptr, 0, nullptr);
}

TEST(ChainBelowVersion8, MeasuresAsTheCurrentChain) {
  for (int turns : {1, 2}) {
    SCOPED_TRACE(turns);
    double volumes[2] = {0, 0};
    size_t faces[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      TopEdges t;
      std::vector<int> chain = {t.right};
      if (turns == 2) chain.push_back(t.back);
      ASSERT_EQ(ChainAt(t.tab, t.front, chain, k == 0 ? 7 : 8), 0);
      kfix::ExpectValid(t.tab);
      volumes[k] = kfix::Volume(t.tab);
      faces[k] = Ask(QZ_BODY_ask_faces, t.tab).size();
    }
    EXPECT_NEAR(volumes[0], volumes[1], 1e-9 * volumes[1]);
    EXPECT_EQ(faces[0], faces[1]);
  }
}

// A profile standing on the quarter-disc tab's arc edge between its vertices is carried round
// the arc onto its first vertex: the chain of that one edge is the flange of a profile placed
// there, up 38 from (50, 0, 2) over the quarter turn (R 2, T 2; the tab cut back to r 48, the
// bend two tori about z at height 4, the wall r 50..52 from z 4 to 40: by Pappus).
TEST(ChainMoves, ProfileOnACurvedConnectEdgeGoesToItsVertex) {
  const double c = 48, h = 36;
  const double pappus = M_PI / 2 * c * c + M_PI / 2 * (3 * M_PI * c + 56.0 / 3) + M_PI * (c + 3) * h;
  for (double at : {0.0, M_PI / 6}) {
    SCOPED_TRACE(at);
    const cftest::QuarterTab t = cftest::MakeQuarterTab();
    ASSERT_TRUE(t.arc);
    const Point foot = {50 * std::cos(at), 50 * std::sin(at), 2};
    const QZ_tag_t profile = cftest::SegmentedProfile({foot, {foot[0], foot[1], 40}});
    int32_t arc = static_cast<int32_t>(t.arc), token = 900;
    ASSERT_EQ(ZB_api_TokenizeEntities(&arc, 1, &token, 0), 0);
    ASSERT_EQ(ZB_api_chained_contour_flange(t.body, profile, t.arc, &arc, 1, 2, 2, 0, 2, 0, 1, 0, M_PI / 2, 13, 0,
                                            0.5, 51, 2, 2, 56, 44, 76, 76, 0, 0, 0, 0, 0, 0, 0, 175, 0, 8, 0, 2, 0,
                                            nullptr, 0, nullptr),
              0);
    kfix::ExpectValid(t.body);
    EXPECT_NEAR(kfix::Volume(t.body), pappus, 1e-9 * pappus);
  }
}

// The deformed bend asked with the base face on top and the round edge of the bottom face: the
// edge is no edge of the face, so the bend works from the top's own edge with R as its radius
// (strip s = R / tan(pi / 4) = 1), and the ends given on the bottom come back projected onto the
// top.
TEST(CurvedBendSide, FromTheOtherLayersEdgeTheEndsComeBackOnTheFace) {
  QZ_tag_t disc = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_circle(50, nullptr, &disc), QZ_ERROR_no_errors);
  ASSERT_EQ(ZB_api_create_tab(disc, 0, 0, 1, 1, 1), 0);
  int top = 0, bottom = 0, topEdge = 0, bottomEdge = 0;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, disc)) {
    const QZ_BOX_t box = ktest::Box(f);
    if (std::fabs(box.coord[2] - 1) < 1e-9 && std::fabs(box.coord[5] - 1) < 1e-9) top = static_cast<int>(f);
    if (std::fabs(box.coord[2]) < 1e-9 && std::fabs(box.coord[5]) < 1e-9) bottom = static_cast<int>(f);
  }
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, disc)) {
    const int layer = TWSMGetLayerFaceOfEdge(e);
    if (layer == top) topEdge = static_cast<int>(e);
    if (layer == bottom) bottomEdge = static_cast<int>(e);
  }
  ASSERT_TRUE(top && bottom && topEdge && bottomEdge);
  EXPECT_TRUE(TWSMIsEdgeOfEntity(top, topEdge));
  EXPECT_FALSE(TWSMIsEdgeOfEntity(top, bottomEdge));
  EXPECT_TRUE(TWSMIsEdgeOfEntity(static_cast<int>(disc), bottomEdge));
  double a[3] = {48, 0, 0}, b[3] = {48, 0, 0};
  const int status = TWSMCreateDeformedFlangeBend({.partBody = static_cast<int>(disc),
                                                   .connectEdge = bottomEdge,
                                                   .layerFace = top,
                                                   .a = a,
                                                   .b = b,
                                                   .radius = 1,
                                                   .includedAngle = M_PI / 2,
                                                   .neutralFactor = 0.5,
                                                   .thickness = 1,
                                                   .namingTag = 0,
                                                   .featureType = 25,
                                                   .computeVersion = 8,
                                                   .namingOwner = 0});
  EXPECT_EQ(status, 0);
  for (const double *p : {a, b}) {
    EXPECT_NEAR(p[0], 48, 1e-9);
    EXPECT_NEAR(p[1], 0, 1e-9);
    EXPECT_NEAR(p[2], 1, 1e-9);
  }
}

}  // namespace

}  // namespace chain_segment_test
