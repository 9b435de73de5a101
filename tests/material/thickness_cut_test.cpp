// The sheet-metal cut through the thickness taken directly: a part with one layer only, the two
// layer sheets of a straight hole that collapse into one thickened solid, and the retry of a
// failed cut by compute version.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include "kernel_fixtures.h"
#include "material/thickness_cut.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal_fixtures.h"

namespace thickness_cut_test {

namespace {

using namespace kfix;
using kbt::FaceAt;

constexpr double kPi = 3.141592653589793;

// A straight cylinder of radius 2.5 through the plate at (10, 5).
QZ_tag_t Peg() {
  const QZ_AXIS2_sf_t basis{{{10, 5, -3}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t cyl = 0;
  EXPECT_EQ(QZ_BODY_create_solid_cyl(2.5, 8, &basis, &cyl), 0);
  return cyl;
}

KrMThicknessCut LayerCut(int target, int *tool, int versionA) {
  KrMThicknessCut c;
  c.target = target;
  c.tool = tool;
  c.thickness = 2.0;
  c.sheetMetalMode = 1;
  c.versionA = versionA;
  c.versionB = versionA;
  return c;
}

class ThicknessCut : public ::testing::Test {
 protected:
  void TearDown() override { QZ_TEST_clear_failures(); }
};

TEST_F(ThicknessCut, PartWithOneLayerIsRefused) {
  const QZ_tag_t body = smfix::MakePlateSolid(100, 60, 2);
  const QZ_tag_t bottom = FaceAt(body, 2, 0.0);
  TWSMFaceRecord *record = nullptr;
  ASSERT_EQ(TWSMCreateLayerFaceRecord(bottom, 1, &record), 0);
  delete record;
  ASSERT_TRUE(TWSMPlaceSMPartAttribute(body, 2.0));
  const double before = Volume(body);
  int tool = Peg();
  EXPECT_EQ(KrMCutByThickenedLayerSheets(LayerCut(body, &tool, 8), 1), KrMNotSheetMetal);
  EXPECT_NEAR(Volume(body), before, 1e-9);
}

// The hole's two layer sheets lie the thickness apart: one thickened solid cuts the hole, and a
// failed first cut is retried without matched topology as the compute version says.
TEST_F(ThicknessCut, CollapsedLayerSheetsAndRetryByVersion) {
  const double hole = kPi * 2.5 * 2.5 * 2.0;
  struct Case {
    const char *name;
    int versionA;
    int injected;  // 0: none
    bool cuts;
  } cases[] = {{"no failure", 8, 0, true},
               {"version 7 retries 5060", 7, 5060, true},
               {"version 7 returns another failure", 7, QZ_ERROR_modelling_failure, false},
               {"version 8 retries any failure", 8, QZ_ERROR_modelling_failure, true}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    smfix::Plate p = smfix::MakePlate(100, 60, 2);
    const double before = Volume(p.body);
    int tool = Peg();
    if (k.injected) {
      ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean", k.injected), 0);
    }
    const int status = KrMCutByThickenedLayerSheets(LayerCut(p.body, &tool, k.versionA), 1);
    QZ_TEST_clear_failures();
    if (k.cuts) {
      EXPECT_EQ(status, 0);
      EXPECT_NEAR(before - Volume(p.body), hole, 1e-3);
    } else {
      EXPECT_EQ(status, QZ_ERROR_modelling_failure);
      EXPECT_NEAR(Volume(p.body), before, 1e-9);
    }
  }
}

QZ_tag_t Cylinder(double r, double z0, double h, double x) {
  const QZ_AXIS2_sf_t basis{{{x, 20, z0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t cyl = 0;
  EXPECT_EQ(QZ_BODY_create_solid_cyl(r, h, &basis, &cyl), 0);
  return cyl;
}

// A tool whose lower part (z -3..1) and upper part (z 1..5) are cylinders of the given radii and
// centres.
QZ_tag_t SteppedTool(double lowR, double lowX, double highR, double highX) {
  QZ_tag_t low = Cylinder(lowR, -3, 4, lowX), high = Cylinder(highR, 1, 4, highX);
  QZ_BODY_boolean_o_t o{};
  o.o_t_version = 1;
  o.function = QZ_boolean_unite_c;
  QZ_boolean_r_t r{};
  EXPECT_EQ(QZ_BODY_boolean_2(low, 1, &high, &o, nullptr, &r), 0);
  QZ_boolean_r_f(&r);
  return low;
}

// The direct cut takes a tool only when the sheet's two faces cut it in the same loops: a straight
// peg and a straight block are cut at once, a tool that narrows or widens inside the sheet is
// refused (914) with the plate unchanged, so that the layer cut can make its walls square. A peg
// clear of the plate crosses neither face either, but removes nothing: 206, the plate unchanged;
// one wholly inside the sheet would leave a void: 914.
// The block stands on its base (z -3..5).
TEST_F(ThicknessCut, DirectCutTakesOnlyToolsStraightThroughTheSheet) {
  struct Case {
    const char *name;
    QZ_tag_t (*tool)();
    bool square;  // the profile is the 6 x 4 rectangle, not the circle r 2.5
    double removed;  // 0: refused
    int refusal;     // the status of a refusal
    double profileZ = 2;  // the profile's plane, where the tool starts
  } cases[] = {
      {"straight peg", [] { return Cylinder(2.5, -3, 8, 30); }, false, kPi * 2.5 * 2.5 * 2, 0},
      {"straight block", [] { return kbt::Block(6, 4, 8, 30, 20, -3); }, true, 6 * 4 * 2, 0},
      {"narrowing to r 2 above z 1", [] { return SteppedTool(2.5, 30, 2, 30); }, false, 0, KrMPlanarCutNotThrough},
      {"widening to r 3 above z 1", [] { return SteppedTool(2.5, 30, 3, 30); }, false, 0, KrMPlanarCutNotThrough},
      {"peg above the plate", [] { return Cylinder(2.5, 5, 8, 30); }, false, 0, KrMSubtractNoResult, 5},
      {"peg inside the sheet", [] { return Cylinder(2.5, 0.5, 1, 30); }, false, 0, KrMPlanarCutNotThrough, 1.5},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    smfix::Plate p = smfix::MakePlate(100, 60, 2);
    const double before = Volume(p.body);
    const QZ_AXIS2_sf_t at{{{30, 20, k.profileZ}}, {{0, 0, 1}}, {{1, 0, 0}}};
    QZ_tag_t profile = 0;
    ASSERT_EQ(k.square ? QZ_BODY_create_sheet_rectangle(6, 4, &at, &profile) : QZ_BODY_create_sheet_circle(2.5, &at, &profile),
              0);
    int tool = k.tool();
    const int status = KrMCutWithPlanarToolThroughThickness(p.body, &tool, profile, 2.0, false);
    if (k.removed > 0) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(tool, 0);  // the cut took it
      EXPECT_NEAR(before - Volume(p.body), k.removed, 1e-9 * before);
      ExpectValid(p.body);
    } else {
      EXPECT_EQ(status, k.refusal);
      EXPECT_NEAR(Volume(p.body), before, 1e-9 * before);
      EXPECT_EQ(Ask(QZ_BODY_ask_faces, p.body).size(), 6u);
      if (tool) QZ_ENTITY_delete(1, &tool);
    }
    QZ_ENTITY_delete(1, &profile);
  }
}

}  // namespace

}  // namespace thickness_cut_test
