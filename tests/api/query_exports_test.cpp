// Query exports that hand back faces and edges of the other sheet layer.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"

namespace query_exports_test {

namespace {

TEST(OtherLayerExports, PlateFaceAnswersTheOppositeFaceAndTheThickness) {
  const smfix::Plate plate = smfix::MakePlate(20, 10, 1.5);
  int32_t other = 0, found = 0;
  double thickness = 0.0;
  ASSERT_EQ(ZB_api_TWSMPickOtherLayerFaceNew(plate.body, plate.top, &other, &thickness, &found), 0);
  EXPECT_EQ(other, plate.bottom);
  EXPECT_NEAR(thickness, 1.5, 1e-9);
  EXPECT_EQ(found, 1);
  QZ_tag_t body = plate.body;
  QZ_ENTITY_delete(1, &body);
}

TEST(OtherLayerExports, LoneFaceGivesTheFailureStatus) {
  // A sheet has no face behind its face: the export answers the library's one failure code.
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(10, 10, nullptr, &sheet), 0);
  int n = 0;
  QZ_tag_t *faces = nullptr;
  ASSERT_EQ(QZ_BODY_ask_faces(sheet, &n, &faces), 0);
  ASSERT_EQ(n, 1);
  int32_t other = 0, found = 0;
  double thickness = 0.0;
  EXPECT_EQ(ZB_api_TWSMPickOtherLayerFaceNew(sheet, faces[0], &other, &thickness, &found), 900);
  EXPECT_EQ(other, 0);
  QZ_MEMORY_free(faces);
  QZ_ENTITY_delete(1, &sheet);
}

}  // namespace

namespace {

// Two lines end to end make an open wire: the export answers its two free ends; a solid fails.
TEST(WireExports, OpenWireAnswersItsEnds) {
  const QZ_LINE_sf_t sf[2] = {{{{{0, 0, 0}}, {{1, 0, 0}}}}, {{{{1, 0, 0}}, {{0, 1, 0}}}}};
  QZ_tag_t lines[2] = {0, 0};
  for (int i = 0; i < 2; ++i) ASSERT_EQ(QZ_LINE_create(&sf[i], &lines[i]), 0);
  const QZ_INTERVAL_t bounds[2] = {{{0, 1}}, {{0, 1}}};
  QZ_tag_t wire = 0;
  ASSERT_EQ(QZ_CURVE_make_wire_body(2, lines, bounds, &wire), 0);
  int32_t open = 0, end1 = 0, end2 = 0;
  ASSERT_EQ(ZB_api_isWireOpen(wire, &open, &end1, &end2), 0);
  EXPECT_EQ(open, 1);
  std::vector<std::pair<double, double>> ends;
  for (int32_t v : {end1, end2}) {
    QZ_tag_t point = 0;
    QZ_POINT_sf_t at{};
    ASSERT_EQ(QZ_VERTEX_ask_point(v, &point), 0);
    ASSERT_EQ(QZ_POINT_ask(point, &at), 0);
    EXPECT_EQ(at.position.coord[2], 0.0);
    ends.emplace_back(at.position.coord[0], at.position.coord[1]);
  }
  std::sort(ends.begin(), ends.end());
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_NEAR(ends[0].first, 0, 1e-9);
  EXPECT_NEAR(ends[0].second, 0, 1e-9);
  EXPECT_NEAR(ends[1].first, 1, 1e-9);
  EXPECT_NEAR(ends[1].second, 1, 1e-9);

  QZ_tag_t box = kfix::MakeBox();
  EXPECT_NE(ZB_api_isWireOpen(box, &open, nullptr, nullptr), 0);
  EXPECT_NE(ZB_api_isWireOpen(0, &open, nullptr, nullptr), 0);
  QZ_ENTITY_delete(1, &wire);
  QZ_ENTITY_delete(1, &box);
}

}  // namespace

}  // namespace query_exports_test
