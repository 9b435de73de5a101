// The naming from a holder's moniker table round the demo's tray with its four corners closed:
// the faces facing the corner face, the side faces found by the corner's vertex markers; the
// marker pair itself, the edges shared with the marked face, and a point body drawn with a loop.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/query_topology.h"
#include "closecorner/corner_bind_data.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/moniker_table.h"
#include "moniker/monikers.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/marker_attributes.h"
#include "sm_parts.h"
#include "table_holder.h"
#include "tray_corners.h"

namespace corner_bind_queries_test {

namespace {

constexpr int kOwner = 3, kOwnerId = 9, kTable = 123;

// The close-corner names {kind, code} with the holder's table value the face carries.
std::vector<std::pair<int, int>> CornerNames(QZ_tag_t face) {
  std::vector<KrMBindDataRecord> records;
  EXPECT_EQ(KrMGetBindData(face, &records), 0);
  std::vector<std::pair<int, int>> names;
  for (const KrMBindDataRecord &r : records)
    if (r.bindFunction == "KrMCloseCornerBpFun" && r.words.size() >= 5 && r.words[1] == kTable)
      names.emplace_back(r.words[2], r.words[3]);
  return names;
}

QZ_tag_t VertexAt(QZ_tag_t body, double x, double y, double z) {
  for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, body)) {
    QZ_tag_t point = 0;
    QZ_POINT_sf_t sf{};
    if (QZ_VERTEX_ask_point(v, &point) || QZ_POINT_ask(point, &sf)) continue;
    if (std::hypot(sf.position.coord[0] - x, sf.position.coord[1] - y, sf.position.coord[2] - z) < 1e-9) return v;
  }
  return 0;
}

class CornerBindQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    tray_ = smparts::MakeFlangedTray();
    ASSERT_EQ(tray_.status, 0);
    edges_ = TrayCornerEdges(tray_);
    ASSERT_EQ(edges_.size(), 4u);
    double diameter = 0;
    ASSERT_EQ(ZB_api_close_corner(tray_.body, edges_.data(), 4, 103, 2.0, 105, &diameter, 0.2, 0.0, 7, 0, 0.0, 0, 0.0,
                                  0.0, 0.0, 0.0, 0, nullptr, 0),
              0);
    holder_ = kfix::MakeBox();
    GiveTable(holder_, kTable);
  }
  void TearDown() override {
    for (QZ_tag_t *b : {&tray_.body, &holder_})
      if (kfix::Alive(*b)) QZ_ENTITY_delete(1, b);
  }
  smparts::FlangedTray tray_;
  std::vector<int32_t> edges_;
  QZ_tag_t holder_ = 0;
};

TEST_F(CornerBindQueries, FacingFacesAreNamedWithTheHoldersTable) {
  // The tab's top face looks up: every face of the closed tray looking up is named 601, kind 1,
  // and the holder gives up its table.
  const QZ_tag_t top = smparts::PlaneFace(tray_.body, 2, 2);
  ASSERT_NE(top, 0);
  const double up[3] = {0, 0, 1};
  TAG_LIST facing, away;
  ASSERT_EQ(TWSMGetFacesFacingDirection(tray_.body, up, &facing, &away), 0);
  ASSERT_GT(facing.valid_count(), 0);
  ASSERT_EQ(KrMBindCloseCornerFacingFaces(tray_.body, kOwner, kOwnerId, nullptr, tray_.body, top, holder_), 0);
  for (int f : facing.to_vector()) EXPECT_EQ(CornerNames(f), (std::vector<std::pair<int, int>>{{1, 601}})) << f;
  for (int f : away.to_vector()) EXPECT_TRUE(CornerNames(f).empty()) << f;
  EXPECT_FALSE(HasTable(holder_));
  // Without its table the holder names nothing more.
  EXPECT_EQ(KrMBindCloseCornerFacingFaces(tray_.body, kOwner, kOwnerId, nullptr, tray_.body, top, holder_), TW_E_FAIL);
}

TEST_F(CornerBindQueries, TheMarkedCornerVerticesNameTheirSideFaces) {
  // The corner at x = 100, y = 75: its edge through the tab, bottom vertex at the tab's corner.
  QZ_tag_t edge = 0;
  for (int32_t e : edges_) {
    double s[3], t[3];
    if (TW_EDGE_ask_end_points(e, s, t) && s[0] > 50 && s[1] > 50) edge = e;
  }
  ASSERT_NE(edge, 0);
  QZ_tag_t ends[2] = {0, 0};
  ASSERT_EQ(QZ_EDGE_ask_vertices(edge, ends), 0);
  // The pair given the other way round: the marker follows the vertex at the corner.
  int pair[2] = {ends[1], ends[0]};
  ASSERT_EQ(TWSMMarkCornerVertexPair(edge, pair), 0);
  const int marked = KrMSMHasAttributeValue(pair[0], 10220) ? 0 : 1;
  EXPECT_TRUE(KrMSMHasAttributeValue(pair[marked], 10220));
  EXPECT_TRUE(KrMSMHasAttributeValue(pair[1 - marked], 10231));
  // A pair of which neither lies at the corner gets no marker.
  const QZ_tag_t far = VertexAt(tray_.body, -100, -75, 0);
  ASSERT_NE(far, 0);
  int away[2] = {far, far};
  ASSERT_EQ(TWSMMarkCornerVertexPair(edge, away), 0);
  EXPECT_FALSE(KrMSMHasAttributeValue(far, 10220));

  // The side faces: of the faces looking neither up nor down, the first with the corner marker
  // is named 602 and the first with its partner 603, kind 2; the markers come off.
  const QZ_tag_t top = smparts::PlaneFace(tray_.body, 2, 2);
  ASSERT_EQ(KrMBindCloseCornerSideFaces(tray_.body, kOwner, kOwnerId, tray_.body, top, holder_, 0, nullptr, nullptr), 0);
  int named602 = 0, named603 = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, tray_.body))
    for (const auto &[kind, code] : CornerNames(f)) {
      if (code != 602 && code != 603) continue;
      EXPECT_EQ(kind, 2);
      (code == 602 ? named602 : named603)++;
      const QZ_tag_t vertex = pair[code == 602 ? marked : 1 - marked];
      EXPECT_TRUE(kbt::Contains(kfix::Ask(QZ_FACE_ask_vertices, f), vertex)) << code;
    }
  EXPECT_EQ(named602, 1);
  EXPECT_EQ(named603, 1);
  EXPECT_FALSE(KrMSMHasAttributeValue(pair[marked], 10220));
  EXPECT_FALSE(HasTable(holder_));
  // No marker left: nothing to find.
  GiveTable(holder_, kTable);
  EXPECT_EQ(KrMBindCloseCornerSideFaces(tray_.body, kOwner, kOwnerId, tray_.body, top, holder_, 0, nullptr, nullptr),
            TW_E_FAIL);
}

TEST_F(CornerBindQueries, EdgesSharedWithTheMarkedFace) {
  const QZ_tag_t top = smparts::PlaneFace(tray_.body, 2, 2);
  ASSERT_NE(top, 0);
  TAG_LIST faces, edges;
  for (int f : TWTopologyOf(top, TWFaceClass)) faces.add(f);
  ASSERT_GT(faces.valid_count(), 0);
  // No face marked 10021: nothing found.
  ASSERT_EQ(TWSMFindEdgesCommonWithMarkedFace(tray_.body, &faces, &edges), 0);
  EXPECT_EQ(edges.valid_count(), 0);
  ASSERT_EQ(KrMSMPutAttribute(top, 10021), 0);
  ASSERT_EQ(TWSMFindEdgesCommonWithMarkedFace(tray_.body, &faces, &edges), 0);
  EXPECT_EQ(edges.valid_count(), faces.valid_count());
  for (int e : edges.to_vector()) EXPECT_TRUE(kbt::Contains(kfix::Ask(QZ_EDGE_ask_faces, e), top));
}

TEST(CornerPointBody, TheOriginAndAFacesLoopDrawnOnIt) {
  int body = 0;
  ASSERT_EQ(TWSMMakeOriginPointBody(&body), 1);
  EXPECT_EQ(kfix::TypeOf(body), QZ_BODY_type_minimum_c);
  QZ_ENTITY_delete(1, &body);
  // A box's face of four edges drawn on the point body: four edges more.
  QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  const QZ_tag_t face = kfix::Ask(QZ_BODY_ask_faces, box)[0];
  ASSERT_EQ(TWSMImprintFaceLoopOnPointBody(face, &body), 0);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, body).size(), 4u);
  QZ_ENTITY_delete(1, &body);
  QZ_ENTITY_delete(1, &box);
  // A dead face: no body is left behind.
  body = 0;
  EXPECT_EQ(TWSMImprintFaceLoopOnPointBody(face, &body), TW_E_FAIL);
  EXPECT_EQ(body, 0);
}

}  // namespace

}  // namespace corner_bind_queries_test
