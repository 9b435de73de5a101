// The routes of the from-to drivers and builders: refusals (a sheet-metal cutout to a face, a face
// as a base reference), the plane face attributes of a base feature, the keep attribute left on
// a part, offsets that send face references through sheets, the plain boolean of a closed tool,
// the fall-back of an open tool that imprints nothing, the face and split routes of the plane to
// face builder, planes facing either way, and a debug save that fails.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "base/debug_switches.h"
#include "kernel_fixtures.h"
#include "material/fromto_drivers.h"
#include "material/fromto_extrusions.h"
#include "material/fromto_sheets.h"
#include "material/fromto_solid.h"
#include "material/protrusion_driver.h"
#include "moniker/moniker_table.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "os/os.h"

namespace fromto_routes_test {

namespace {

using namespace kfix;
using kbt::Block;
using kbt::FaceAt;

constexpr double kPi = 3.141592653589793;
constexpr double kVolumeTol = 1e-3;

QZ_tag_t Disc(double r, double z) {
  const QZ_AXIS2_sf_t basis{{{0, 0, z}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_circle(r, &basis, &sheet), 0);
  return sheet;
}

QZ_tag_t Subtract(QZ_tag_t target, QZ_tag_t tool) { return kbt::Combine(target, tool, QZ_boolean_subtract_c); }

QZ_tag_t SlottedBlock() { return Subtract(Block(100, 60, 20, 0, 0, 0), Block(20, 80, 15, 0, 0, 5)); }

QZ_tag_t WallSquare() {
  const QZ_AXIS2_sf_t basis{{{0, 0, 13}}, {{1, 0, 0}}, {{0, 1, 0}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(10, 10, &basis, &sheet), 0);
  return sheet;
}

// One pass of one profile as the protrusion driver builds it.
struct Pass {
  int target = 0, tool = 0, errorCode = 0, featureType = 55;
  KrMProfilePlane plane{};
  KrMProfileStart start{};
  KrMTreatmentData first, second;
  KrMExtentOffset fromOffset, toOffset;
  unsigned char flags = 0, modified = 0;
  KrMBuildRecord Record(int operation, unsigned version) {
    return {.target = &target,
            .tool = &tool,
            .plane = &plane,
            .start = &start,
            .side = KrMSideAlong,
            .extensionMode = 4,
            .extent = KrMExtentFromTo,
            .operation = operation,
            .oid = 9,
            .errorCode = &errorCode,
            .computeVersion = version,
            .startTreatment = &first,
            .endTreatment = &second,
            .featureType = &featureType,
            .faceTrackFlags = &flags,
            .modified = &modified};
  }
  KrMFromToCall Call(const KrMBuildRecord &r, int fromKind, const void *from, int toKind, const void *to) {
    return {r, fromKind, from, nullptr, &fromOffset, toKind, to, nullptr, &toOffset};
  }
};

KrMProfilePlane ZPlane(double z, double nz) { return {{0, 0, z}, {0, 0, nz}, {1, 0, 0}}; }

class FromToRoutes : public ::testing::Test {
 protected:
  void TearDown() override {
    TWSetDebugSwitchValue(SWITCH_SAVE_TEMP_FILES, 0);
    QZ_TEST_clear_failures();
  }
};

// 11.208: refusals before any work.
TEST_F(FromToRoutes, SheetMetalCutoutToAFaceAndFaceReferencesOfABaseAreRefused) {
  Pass p;
  p.target = Block(100, 60, 20, 0, 0, 0);
  p.tool = Disc(5, 20);
  p.plane = ZPlane(20, 1);
  QZ_tag_t sheet = kbt::SheetZ(200, 200, 0, 0, 15);
  int sheetFace = FaceAt(sheet, 2, 15), top = FaceAt(p.target, 2, 20);
  KrMBuildRecord r = p.Record(0, 0);
  r.sheetMetalMode = 1;
  EXPECT_EQ(TW_FromCSGToFace(p.Call(r, KrMLimitOtherFace, &sheetFace, KrMLimitTargetFace, &top)), KrMRejected);
  EXPECT_NEAR(Volume(p.target), 120000, 1e-9);
  EXPECT_TRUE(Alive(p.tool));

  // A base feature: a face reference of some body cannot bound it.
  int noTarget = 0;
  KrMBuildRecord base = p.Record(1, 0);
  base.target = &noTarget;
  KrMProfilePlane to = ZPlane(10, 1);
  EXPECT_EQ(TW_FromToBaseFeature(p.Call(base, KrMLimitTargetFace, &sheetFace, KrMLimitPlane, &to)),
            KrMTooManyMarkedEdges);
  EXPECT_EQ(p.errorCode, KrMTooManyMarkedEdges);
  EXPECT_TRUE(Alive(p.tool));
  for (QZ_tag_t t : {static_cast<QZ_tag_t>(p.target), static_cast<QZ_tag_t>(p.tool), sheet}) QZ_ENTITY_delete(1, &t);
}

// A base feature between the planes z = 0 and z = 10: the disc's cylinder, pi 25 x 10.
TEST_F(FromToRoutes, BaseFeatureBetweenPlanesIsTheToolBetweenThem) {
  Pass p;
  p.tool = Disc(5, 4);
  p.plane = ZPlane(4, 1);
  int noTarget = 0;
  KrMBuildRecord base = p.Record(1, 0);
  base.target = &noTarget;
  KrMProfilePlane from = ZPlane(0, 1), to = ZPlane(10, 1);
  ASSERT_EQ(TW_FromToBaseFeature(p.Call(base, KrMLimitPlane, &from, KrMLimitPlane, &to)), 0);
  ASSERT_TRUE(Alive(p.tool));
  EXPECT_NEAR(Volume(p.tool), kPi * 25 * 10, kVolumeTol);
  const QZ_BOX_t box = ktest::Box(p.tool);
  EXPECT_NEAR(box.coord[2], 0, 1e-6);
  EXPECT_NEAR(box.coord[5], 10, 1e-6);
  // The caps the planes made carry the plane-face names, each naming itself; the wall none.
  const int def = KrMMonikerTableGetAttribDef();
  ASSERT_NE(def, 0);
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, p.tool)) {
    const QZ_BOX_t b = ktest::Box(f);
    int value = 0, first = 0;
    if (b.coord[5] - b.coord[2] > 1e-6) {
      EXPECT_EQ(KrMGetMonikerTableAttribute(f, &value, &first), 1);
      continue;
    }
    ASSERT_EQ(KrMGetMonikerTableAttribute(f, &value, &first), 0);
    EXPECT_EQ(value, b.coord[2] < 5 ? 0x7FFFFFFE : 0x7FFFFFFD);
    EXPECT_EQ(first, static_cast<int>(f));
  }
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, p.tool).size(), 3u);
  QZ_ENTITY_delete(1, &p.tool);
}

// Feature type 1 at compute version 16: a protrusion between construction sheets that leaves a
// keep attribute on the part reports 215 (after the material was added).
TEST_F(FromToRoutes, KeepAttributeLeftOnThePartReports215) {
  for (unsigned version : {15u, 16u}) {
    SCOPED_TRACE(version);
    Pass p;
    p.featureType = 1;
    p.target = Block(100, 60, 20, 0, 0, 0);
    p.tool = Disc(5, 20);
    p.plane = ZPlane(20, 1);
    QZ_tag_t a = 0;
    ASSERT_EQ(QZ_ATTRIB_create_empty(FaceAt(p.target, 2, 0), TW_get_keep_attribute_definition(), &a), 0);
    QZ_tag_t low = kbt::SheetZ(200, 200, 0, 0, 15), high = kbt::SheetZ(200, 200, 0, 0, 25);
    int lowFace = FaceAt(low, 2, 15), highFace = FaceAt(high, 2, 25);
    const int status =
        TW_FromCSGToCSG(p.Call(p.Record(1, version), KrMLimitOtherFace, &lowFace, KrMLimitOtherFace, &highFace));
    EXPECT_EQ(status, version > 15 ? KrMUniteNoResult : 0);
    EXPECT_EQ(p.errorCode, version > 15 ? KrMUniteNoResult : 0);
    EXPECT_NEAR(Volume(p.target) - 120000, kPi * 25 * 5, kVolumeTol);
    for (QZ_tag_t t : {static_cast<QZ_tag_t>(p.target), low, high}) QZ_ENTITY_delete(1, &t);
  }
}

// Face to face with an offset goes through sheets: the to wall moved 2 into the slot (along its
// normal) leaves 10 x 10 x 18; without the offset the extrusion builder fills 10 x 10 x 20.
TEST_F(FromToRoutes, FaceToFaceWithAnOffsetTakesTheSheetRoute) {
  for (double offset : {0.0, 2.0}) {
    SCOPED_TRACE(offset);
    Pass p;
    p.target = SlottedBlock();
    p.tool = WallSquare();
    p.plane = {{0, 0, 13}, {1, 0, 0}, {0, 1, 0}};
    p.start = {{0, -5, 8}, {0, 1, 0}};
    p.toOffset = {offset, 44};
    int left = FaceAt(p.target, 0, -10), right = FaceAt(p.target, 0, 10);
    ASSERT_EQ(TWFace2Face(p.Call(p.Record(1, 0), KrMLimitTargetFace, &left, KrMLimitTargetFace, &right)), 0);
    EXPECT_NEAR(Volume(p.target) - 102000, 10 * 10 * (20 - offset), kVolumeTol);
    QZ_ENTITY_delete(1, &p.target);
    if (p.tool) QZ_ENTITY_delete(1, &p.tool);
  }
}

int gChecks = 0;
int CountingCheck(int open, int add, int status, const QZ_imprint_r_t &imprint) {
  ++gChecks;
  return TWFromToCheckImprint(open, add, status, imprint);
}

TWFromToBooleanRequest Request(int *target, int *tool, int add, int open, int *status) {
  return {.oid = 9,
          .computeVersion = 0,
          .featureType = 55,
          .target = target,
          .tool = tool,
          .add = add,
          .open = open,
          .mode = 0,
          .extent = KrMExtentFromTo,
          .markDefinitions = nullptr,
          .deleteDefinitions = nullptr,
          .include = 1,
          .check = CountingCheck,
          .select = TWFromToSelectFaceSets,
          .finish = TWFromToFinishBoolean,
          .status = status,
          .hasResult = nullptr};
}

// 11.209: a closed tool is combined by the plain boolean, never imprinted.
TEST_F(FromToRoutes, ClosedToolIsCombinedWithoutImprint) {
  int target = Block(100, 60, 20, 0, 0, 0), tool = Block(10, 10, 10, 0, 0, 5), status = 0;
  gChecks = 0;
  ASSERT_EQ(TWFromToImprintBoolean(Request(&target, &tool, 0, 0, &status)), 0);
  EXPECT_EQ(gChecks, 0);
  EXPECT_EQ(tool, 0);
  EXPECT_NEAR(Volume(target), 119000, 1e-6);
  QZ_ENTITY_delete(1, &target);
}

// 11.209: an open tool whose imprint finds nothing: a cutout over a target of two solids, one of
// them inside the tool, falls back to the plain subtract and warns 137 (boolean version 1); a
// protrusion answers 215 and changes nothing.
TEST_F(FromToRoutes, OpenToolThatImprintsNothingFallsBack) {
  for (int add : {0, 1}) {
    SCOPED_TRACE(add);
    int target = Block(10, 10, 10, 0, 0, 0), far = Block(10, 10, 10, 100, 0, 0);
    QZ_BODY_boolean_o_t unite{};
    ASSERT_EQ(QZ_BODY_boolean_o_m(&unite), 0);
    unite.allow_disjoint = QZ_LOGICAL_false;
    QZ_boolean_r_t r{};
    ASSERT_EQ(QZ_BODY_boolean_2(target, 1, &far, &unite, nullptr, &r), 0);
    QZ_boolean_r_f(&r);
    ASSERT_NEAR(Volume(target), 2000, 1e-6);
    int tool = Block(30, 30, 30, 0, 0, -10), status = 0;
    gChecks = 0;
    const int result = TWFromToImprintBoolean(Request(&target, &tool, add, 1, &status));
    EXPECT_EQ(gChecks, 1);
    if (add) {
      EXPECT_EQ(result, KrMUniteNoResult);
      EXPECT_NEAR(Volume(target), 2000, 1e-6);
      QZ_ENTITY_delete(1, &tool);
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(status, KrMNoChangeWarning);
      EXPECT_NEAR(Volume(target), 1000, 1e-6);
    }
    QZ_ENTITY_delete(1, &target);
  }
}

// 11.211: from B's top face to the plane z = 8 (the builder takes the plane as its from side),
// with the plane's normal toward the face or away from it, on the face route (feature type 1,
// version 3) and on the split route (version 4): pi 25 x 12 every time.
TEST_F(FromToRoutes, PlaneToFaceRoutesAndPlaneSensesAgree) {
  for (unsigned version : {3u, 4u}) {
    for (double sense : {1.0, -1.0}) {
      SCOPED_TRACE(testing::Message() << version << " " << sense);
      Pass p;
      p.featureType = 1;
      p.target = Block(100, 60, 20, 0, 0, 0);
      p.tool = Disc(5, 20);
      p.plane = ZPlane(20, 1);
      p.start = {{5, 0, 20}, {0, 1, 0}};
      TAG_LIST faces;
      faces.add(FaceAt(p.target, 2, 20));
      ASSERT_EQ(TWExtrudeClosedPlaneToFace(p.Record(0, version), ZPlane(8, sense), faces, &p.errorCode), 0);
      EXPECT_EQ(p.tool, 0);
      EXPECT_NEAR(120000 - Volume(p.target), kPi * 25 * 12, kVolumeTol);
      ExpectValid(p.target);
      QZ_ENTITY_delete(1, &p.target);
    }
  }
}

// 11.211: a protrusion on the split route whose to sheet does not divide the tool (the to face is
// B's far side x = 50, which the disc's sweep never crosses) rolls back and takes the face route
// against all target faces: the same body as the face route of version 3.
TEST_F(FromToRoutes, SplitRouteProtrusionThatCannotSplitRollsBackToTheFaceRoute) {
  double volumes[2] = {0, 0};
  for (unsigned version : {3u, 4u}) {
    Pass p;
    p.featureType = 1;
    p.target = Block(100, 60, 20, 0, 0, 0);
    p.tool = Disc(5, 20);
    p.plane = ZPlane(20, 1);
    p.start = {{5, 0, 20}, {0, 1, 0}};
    TAG_LIST faces;
    faces.add(FaceAt(p.target, 0, 50));
    const int status = TWExtrudeClosedPlaneToFace(p.Record(1, version), ZPlane(30, 1), faces, &p.errorCode);
    volumes[version - 3] = status == 0 ? Volume(p.target) : -status;
    QZ_ENTITY_delete(1, &p.target);
    if (p.tool) QZ_ENTITY_delete(1, &p.tool);
  }
  EXPECT_NEAR(volumes[1], volumes[0], kVolumeTol);
  EXPECT_GT(volumes[0], 120000);
}

// A debug save that fails ("fromto" after a face-to-face protrusion) never fails the feature.
TEST_F(FromToRoutes, FailedDebugSaveNeverFailsTheFeature) {
  Pass p;
  p.target = SlottedBlock();
  p.tool = WallSquare();
  p.plane = {{0, 0, 13}, {1, 0, 0}, {0, 1, 0}};
  p.start = {{0, -5, 8}, {0, 1, 0}};
  int left = FaceAt(p.target, 0, -10), right = FaceAt(p.target, 0, 10);
  TWSetDebugSwitchValue(SWITCH_SAVE_TEMP_FILES, 1);
  QZ_TEST_fail_next("QZ_PART_transmit", 968);
  ASSERT_EQ(TWFace2Face(p.Call(p.Record(1, 0), KrMLimitTargetFace, &left, KrMLimitTargetFace, &right)), 0);
  TWSetDebugSwitchValue(SWITCH_SAVE_TEMP_FILES, 0);
  EXPECT_NEAR(Volume(p.target), 104000, kVolumeTol);
  if (const char *folder = TWOsGetTempFolderName(); folder && std::filesystem::exists(folder))
    for (const auto &e : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(e.path());
  QZ_ENTITY_delete(1, &p.target);
}

}  // namespace

namespace {

// 11.210: the tool's faces on the from and the to plane are the feature's top and bottom caps;
// an open-profile cutout names them the other way round.
TEST_F(FromToRoutes, CapNamesOfThePlaneToPlaneTool) {
  for (bool open : {false, true}) {
    SCOPED_TRACE(open);
    Pass p;
    p.target = Block(100, 60, 20, 0, 0, 0);
    p.tool = open ? kbt::PolylineWire({{-5, -40, 20}, {-5, 40, 20}}) : Disc(5, 20);
    p.plane = ZPlane(20, 1);
    p.start = open ? KrMProfileStart{{-5, -40, 20}, {0, 1, 0}} : KrMProfileStart{{5, 0, 20}, {0, 1, 0}};
    const KrMProfilePlane from = ZPlane(15, 1), to = ZPlane(5, 1);
    const KrMBuildRecord r = p.Record(0, 0);
    int firstEnd = 0, secondEnd = 0;
    if (open) {
      const std::vector<QZ_tag_t> ends = Ask(QZ_BODY_ask_vertices, p.tool);
      ASSERT_EQ(ends.size(), 2u);
      firstEnd = ends[0];
      secondEnd = ends[1];
    }
    const int status = create_from_to_solid({.build = &r, .from = &from, .to = &to, .fromOffset = &p.fromOffset,
                                             .toOffset = &p.toOffset, .open = open, .firstEnd = firstEnd,
                                             .secondEnd = secondEnd});
    ASSERT_EQ(status, 0);
    const QZ_BOX_t box = ktest::Box(p.tool);
    EXPECT_NEAR(box.coord[2], 5, 1e-6);
    EXPECT_NEAR(box.coord[5], 15, 1e-6);
    int kinds[2] = {0, 0};  // of the faces on z = 15 and on z = 5
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, p.tool)) {
      const QZ_BOX_t fb = ktest::Box(f);
      KrMMonikerName name{};
      if (fb.coord[5] - fb.coord[2] > 1e-6 || KrMGetMoniker(f, &name) != 0) continue;
      kinds[fb.coord[2] > 10 ? 0 : 1] = name.kind;
    }
    EXPECT_EQ(kinds[0], open ? KrMMonikerBottomCap : KrMMonikerTopCap);
    EXPECT_EQ(kinds[1], open ? KrMMonikerTopCap : KrMMonikerBottomCap);
    QZ_ENTITY_delete(1, &p.target);
    if (p.tool) QZ_ENTITY_delete(1, &p.tool);
  }
}

}  // namespace

}  // namespace fromto_routes_test
