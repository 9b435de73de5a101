// Query exports that hand back faces and edges of the other sheet layer.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"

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
