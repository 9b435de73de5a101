// The corner tool wrapped round a bend of the flanged tray (outer radius 4, thickness 2, neutral
// factor 0.5, developed length 3 pi / 2) and the gauge that is cut exactly as thick as the sheet.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "closecorner/corner_geometry.h"
#include "kernel_fixtures.h"
#include "sheetmetal/sync_mode.h"
#include "sm_parts.h"

namespace corner_tool_body_test {

namespace {

constexpr double kPi = 3.141592653589793;

// The outer face of the tray's bend at x = 100 (the cylinder of radius 4 there).
QZ_tag_t OuterBendAtPlusX(QZ_tag_t body) {
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    QZ_CYL_sf_t cyl{};
    if (QZ_FACE_ask_surf(f, &surf) || QZ_ENTITY_ask_class(surf, &klass) || klass != QZ_CLASS_cyl ||
        QZ_CYL_ask(surf, &cyl) || std::fabs(cyl.radius - 4) > 1e-9)
      continue;
    const QZ_BOX_t box = ktest::Box(f);
    if (box.coord[0] > 99.9 && box.coord[3] > 103.9) return f;
  }
  return 0;
}

TEST(RefoldCornerBody, DiscInsideTheStripIsTheSheetThickPlusTheHairs) {
  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_EQ(tray.status, 0);
  const QZ_tag_t base = kbt::FaceAt(tray.body, 2, 0);
  const QZ_tag_t bend = OuterBendAtPlusX(tray.body);
  ASSERT_NE(base, 0);
  ASSERT_NE(bend, 0);
  const TWSMRefoldCornerBodyArgs args{.face = static_cast<int>(base),
                                      .bendEdges = static_cast<int>(bend),
                                      .bend = static_cast<int>(bend),
                                      .p = TWMathMakePoint(100, 75, 0),
                                      .centre = TWMathMakePoint(100 + 3 * kPi / 4, 70, 0),
                                      .thickness = 2,
                                      .radius = 1};
  int tool = 0;
  ASSERT_EQ(TWSMBuildRefoldCornerBody(args, &tool), 0);
  ASSERT_NE(tool, 0);
  EXPECT_NEAR(kfix::Volume(tool), (2 + 2e-6) * kPi, 1e-6);
  kfix::ExpectValid(tool);
  // Wrapped onto the bend: the disc's middle lies 45 degrees round the bend (axis at x 100, z 4).
  const QZ_BOX_t box = ktest::Box(tool);
  EXPECT_NEAR((box.coord[1] + box.coord[4]) / 2, 70, 1e-6);
  EXPECT_GT(box.coord[0], 100);
  EXPECT_LT(box.coord[3], 104);
  QZ_tag_t t = tool;
  QZ_ENTITY_delete(1, &t);
  QZ_ENTITY_delete(1, &tray.body);
}

// History-free, a type-124 corner at a right-angle bend is cut exactly as thick as the sheet for
// the thinnest gauges only; thicker sheets keep the hairs either side.
TEST(RefoldCornerBody, HistoryFreeRightAngleThinGaugeIsExactlyTheSheetThick) {
  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_EQ(tray.status, 0);
  const QZ_tag_t base = kbt::FaceAt(tray.body, 2, 0);
  const QZ_tag_t bend = OuterBendAtPlusX(tray.body);
  ASSERT_NE(bend, 0);
  const struct {
    double thickness, volume;
  } cases[] = {{0.002, 0.002 * kPi}, {2, (2 + 2e-6) * kPi}};
  TWSMSetSyncModeFlag(1);
  for (const auto &c : cases) {
    const TWSMRefoldCornerBodyArgs args{.face = static_cast<int>(base),
                                        .bendEdges = static_cast<int>(bend),
                                        .bend = static_cast<int>(bend),
                                        .p = TWMathMakePoint(100, 75, 0),
                                        .centre = TWMathMakePoint(100 + 3 * kPi / 4, 70, 0),
                                        .thickness = c.thickness,
                                        .radius = 1,
                                        .featureType = 124};
    int tool = 0;
    EXPECT_EQ(TWSMBuildRefoldCornerBody(args, &tool), 0) << c.thickness;
    // The hairs would add 2e-6 pi = 6.3e-6 to the thin case.
    if (tool) {
      EXPECT_NEAR(kfix::Volume(tool), c.volume, 1e-7) << c.thickness;
    }
    QZ_tag_t t = tool;
    if (t) QZ_ENTITY_delete(1, &t);
  }
  TWSMSetSyncModeFlag(0);
  QZ_ENTITY_delete(1, &tray.body);
}

// The mitre sheet at the tray's right-angled corner halves it: it holds the 45-degree line of the
// base and the through-thickness direction, 200 by 200 about the corner point.
TEST(CornerSheets, MitreSheetHalvesTheCorner) {
  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_EQ(tray.status, 0);
  const QZ_tag_t base = kbt::FaceAt(tray.body, 2, 0);
  int sheet = 0;
  ASSERT_EQ(TWSMMakePlanarCornerSheet(static_cast<int>(base), TWMathMakePoint(100, 75, 0), &sheet), 0);
  EXPECT_NEAR(kfix::Volume(sheet), 40000, 1e-6);  // its area
  const QZ_BOX_t box = ktest::Box(sheet);
  EXPECT_NEAR(box.coord[3] - box.coord[0], 200 / std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(box.coord[4] - box.coord[1], 200 / std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(box.coord[5] - box.coord[2], 200, 1e-6);
  EXPECT_NEAR((box.coord[0] + box.coord[3]) / 2 - (box.coord[1] + box.coord[4]) / 2, 25, 1e-6);
  QZ_tag_t s = sheet;
  QZ_ENTITY_delete(1, &s);
  // Key points both behind the mitre as the corner closes along +y, the second the nearer: the
  // trim at the bend builds nothing and changes nothing.
  const double before = kfix::Volume(tray.body);
  const QZ_tag_t bend = OuterBendAtPlusX(tray.body);
  TAG_LIST ends, made;
  const TWSMCornerSectionArgs args{.baseFace = static_cast<int>(base),
                                   .bend = static_cast<int>(bend),
                                   .bendEnds = &ends,
                                   .direction = TWMathMakeDirection(0, 1, 0),
                                   .cornerPoint = TWMathMakePoint(100, 75, 0),
                                   .p1 = TWMathMakePoint(102, 70, 2),
                                   .p2 = TWMathMakePoint(101, 72, 2),
                                   .thickness = 2,
                                   .version = 5};
  EXPECT_EQ(TWSMRefoldCornerFaces(args, &made), 0);
  EXPECT_EQ(made.valid_count(), 0);
  EXPECT_NEAR(kfix::Volume(tray.body), before, 1e-9);
  QZ_ENTITY_delete(1, &tray.body);
}

}  // namespace

}  // namespace corner_tool_body_test
