// The corner tool wrapped round a bend of the flanged tray (outer radius 4, thickness 2, neutral
// factor 0.5, developed length 3 pi / 2) and the gauge that is cut exactly as thick as the sheet.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "closecorner/corner_geometry.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/sync_mode.h"
#include "sm_parts.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The face of the tray's bend at x = 100 on the cylinder of that radius (4 outer, 2 inner).
QZ_tag_t BendAtPlusX(QZ_tag_t body, double radius) {
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    QZ_CYL_sf_t cyl{};
    if (QZ_FACE_ask_surf(f, &surf) || QZ_ENTITY_ask_class(surf, &klass) || klass != QZ_CLASS_cyl ||
        QZ_CYL_ask(surf, &cyl) || std::fabs(cyl.radius - radius) > 1e-9)
      continue;
    const QZ_BOX_t box = ktest::Box(f);
    if (box.coord[0] > 99.9 && box.coord[3] > 99.9 + radius) return f;
  }
  return 0;
}
QZ_tag_t OuterBendAtPlusX(QZ_tag_t body) { return BendAtPlusX(body, 4); }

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

// The inner face of the tray's bend at x = 100 (the cylinder of radius 2 there).
QZ_tag_t InnerBendAtPlusX(QZ_tag_t body) { return BendAtPlusX(body, 2); }

// The corner at (100, 75, 2) of the tray's inner base face (z = 2) and its bend at x = 100,
// closing along +y: the key point A one short of the corner on the face's edge x = 100, B two
// short.
TWSMCornerSectionArgs TrayCornerTrim(QZ_tag_t body, const TAG_LIST *ends) {
  return TWSMCornerSectionArgs{.baseFace = static_cast<int>(kbt::FaceAt(body, 2, 2)),
                               .bend = static_cast<int>(InnerBendAtPlusX(body)),
                               .bendEnds = ends,
                               .direction = TWMathMakeDirection(0, 1, 0),
                               .cornerPoint = TWMathMakePoint(100, 75, 2),
                               .p1 = TWMathMakePoint(100, 74, 2),
                               .p2 = TWMathMakePoint(100, 73, 2),
                               .thickness = 2,
                               .featureType = 0,
                               .version = 6};
}

// The second driver picks the trim by where A and B lie: inside the corner (the angles from the
// corner edges to them, 18.4 and 26.6 degrees, less than the corner's right angle) with B nearer
// to P, the apex trim, which on the tray's parallel layers cuts nothing and answers 0; on the face's
// edge along V (the angles adding up to the right angle), the two-strip trim with B the foot of A
// on the bend's other layer, which answers as that trim called so (the section of the whole tray
// with the small sheet is refused; the tray stays as it was).
TEST(CornerTrims, TangentDriverPicksTheApexTrimOnlyInsideTheCorner) {
  const struct {
    const char *name;
    TWPoint3 a, b;
    bool apex;
  } cases[] = {{"inside the corner", {97, 74, 2}, {99.5, 74, 2}, true},
               {"on the edge along V", {100, 74, 2}, {100, 73, 2}, false}};
  TWSMSetCornerModeFlag(0);  // the two-strip trim sections rather than splitting a listed face
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    smparts::FlangedTray tray = smparts::MakeFlangedTray();
    ASSERT_EQ(tray.status, 0);
    const double before = kfix::Volume(tray.body);
    const size_t faces = kfix::Ask(QZ_BODY_ask_faces, tray.body).size();
    const TAG_LIST ends;
    TWSMCornerSectionArgs args = TrayCornerTrim(tray.body, &ends);
    ASSERT_NE(args.bend, 0);
    args.p1 = c.a;
    args.p2 = c.b;
    int expected = 0;
    if (!c.apex) {
      int other = 0;
      QZ_tag_t surface = 0;
      double foot[3];
      ASSERT_GE(TWSMFindCorrespondingFaceOnOtherLayer(args.bend, &other), 0);
      ASSERT_EQ(QZ_FACE_ask_surf(other, &surface), 0);
      ASSERT_GE(TWSMProjectPointOnEntity(surface, c.a.x, c.a.y, c.a.z, foot), 0);
      TAG_LIST direct;
      expected = TWSMTrimCornerWithTwoStripSheet({.base = args.baseFace, .bend = args.bend, .faces = &ends,
                                                  .v = TWVector3{0, 1, 0}, .p = args.cornerPoint, .a = c.a,
                                                  .b = TWMathMakePoint(foot[0], foot[1], foot[2])},
                                                 &direct);
      ASSERT_NEAR(kfix::Volume(tray.body), before, 1e-9);
      EXPECT_LT(expected, 0);
    }
    TAG_LIST out;
    EXPECT_EQ(TWSMTrimCornerAtBendTangent(args, &out), expected);
    EXPECT_EQ(out.count(), 0);
    EXPECT_NEAR(kfix::Volume(tray.body), before, 1e-9);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, tray.body).size(), faces);
    QZ_ENTITY_delete(1, &tray.body);
  }
  TWSMSetCornerModeFlag(1);
}

// Parallel layers put no apex under the corner: the apex trim cuts nothing.
TEST(CornerTrims, ApexTrimOnParallelLayersCutsNothing) {
  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_EQ(tray.status, 0);
  const double before = kfix::Volume(tray.body);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, tray.body).size();
  const TAG_LIST ends;
  const TWSMCornerSectionArgs c = TrayCornerTrim(tray.body, &ends);
  const TWSMTrimArgs trim{.base = c.baseFace, .bend = c.bend, .faces = &ends, .v = TWVector3{0, 1, 0},
                          .p = c.cornerPoint, .a = c.p1, .b = c.p2};
  TAG_LIST out;
  EXPECT_EQ(TWSMTrimCornerWithTangentSheet(trim, TWMathMakePoint(102, 74, 2), &out), 0);
  EXPECT_EQ(out.count(), 0);
  EXPECT_NEAR(kfix::Volume(tray.body), before, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, tray.body).size(), faces);
  QZ_ENTITY_delete(1, &tray.body);
}

}  // namespace
