// Closed-corner faces found again from the model, through the exports: the corner edge from a
// corner's faces and the refusal of an edge that is no corner edge.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "kernel_fixtures.h"
#include "sheetmetal/other_layer_faces.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace closed_corner_faces_test {

namespace {

class ClosedCornerFaces : public ::testing::Test {
 protected:
  void SetUp() override {
    tray_ = smparts::MakeFlangedTray();
    ASSERT_EQ(tray_.status, 0);
  }
  void TearDown() override {
    if (kfix::Alive(tray_.body)) QZ_ENTITY_delete(1, &tray_.body);
  }
  smparts::FlangedTray tray_;
};

TEST_F(ClosedCornerFaces, EdgeBetweenLayerFacesIsNoCornerEdge) {
  // The bend's edge with its flange: both faces are layer faces of the sheet.
  const QZ_tag_t bend = tray_.bends[0];
  QZ_tag_t between = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, bend)) {
    std::vector<QZ_tag_t> faces = kfix::Ask(QZ_EDGE_ask_faces, e);
    if (faces.size() == 2 && QZ_CLASS_plane == [&] {
          QZ_tag_t other = faces[0] == bend ? faces[1] : faces[0], surf = 0;
          QZ_class_t c = 0;
          QZ_FACE_ask_surf(other, &surf);
          QZ_ENTITY_ask_class(surf, &c);
          return static_cast<int>(c);
        }()) {
      between = e;
      break;
    }
  }
  ASSERT_NE(between, 0);
  int32_t kind = -1, base = 0, bends[2] = {0, 0}, flanges[2] = {0, 0};
  std::pair<std::set<int32_t>, std::set<int32_t>> sets;
  EXPECT_EQ(ZB_api_TWSMFindCloseCornerFaces(between, &kind, &base, bends, flanges, &sets, nullptr, nullptr, nullptr),
            900);
}

TEST_F(ClosedCornerFaces, CornerEdgeFromTheBendEndFaces) {
  // The end faces of two bends at one corner carry no corner marks: the two bends decide.
  int32_t corner = 0;
  int32_t *sides = nullptr, count = 0;
  int32_t pairEdge = 0;
  for (size_t j = 1; j < tray_.bends.size() && !pairEdge; ++j) {
    const int32_t p[2] = {static_cast<int32_t>(tray_.bends[0]), static_cast<int32_t>(tray_.bends[j])};
    if (ZB_api_FindCornerEdge(p, 0, &pairEdge, &sides, &count) != 0) pairEdge = 0;
  }
  ASSERT_NE(pairEdge, 0);
  std::set<int32_t> faces;
  for (int i = 0; i < count; ++i)
    for (QZ_tag_t f : kfix::Ask(QZ_EDGE_ask_faces, sides[i])) faces.insert(f);
  std::free(sides);
  ASSERT_EQ(ZB_api_TWSMFindCornerEdgeFromFaces(faces, &corner), 0);
  EXPECT_EQ(corner, pairEdge);
}

}  // namespace

}  // namespace closed_corner_faces_test
