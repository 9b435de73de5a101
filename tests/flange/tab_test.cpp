// The tab: a profile sheet swept by the thickness into a plate that starts a part or joins one,
// its caps marked and paired as the two layers; and the tab export with its roll-back.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "api/feature_export.h"
#include "base/common.h"
#include "flange/tab.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"

namespace tab_test {

namespace {

// One absolute tolerance serves both box coordinates and volumes, so a volume of 400 must match as
// closely as a coordinate of 2.
constexpr double kTol = 1e-6;

// A w by d rectangle in the plane z = height, centred on (cx, 0), its normal along +z.
QZ_tag_t Profile(double w, double d, double height = 0.0, double cx = 0.0) {
  // The rectangle is centred on the basis location, so w = 10 with cx = 15 spans x 10..20 and just
  // touches a plate that ends at x = 10.
  const QZ_AXIS2_sf_t basis{{{cx, 0, height}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(w, d, &basis, &sheet), 0);
  return sheet;
}

QZ_BOX_t Box(QZ_tag_t topol) {
  QZ_BOX_t box{};
  EXPECT_EQ(QZ_TOPOL_find_box(topol, &box), 0);
  return box;
}

// Expected values run min x, y, z, then max x, y, z. All six must be given, since the loop indexes
// them without checking the size.
void ExpectBox(QZ_tag_t topol, std::vector<double> expected) {
  const QZ_BOX_t box = Box(topol);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], expected[static_cast<size_t>(i)], kTol) << i;
}

int BodyType(QZ_tag_t body) {
  int type = 0;
  EXPECT_EQ(QZ_BODY_ask_type(body, &type), 0);
  return type;
}

// A failed lookup is recorded as a test failure and 0 is returned, so the caller carries on with a
// value that is neither layer 1 nor 2.
int Layer(QZ_tag_t face) {
  int layer = 0;
  EXPECT_EQ(TWSMGetSMLayer(face, &layer), 0);
  return layer;
}

bool SameId(const TWSMID &a, const TWSMID &b) { return a.word0 == b.word0 && a.word1 == b.word1; }

// Each face's other-layer id names the other face.
void ExpectPaired(QZ_tag_t layer1, QZ_tag_t layer2) {
  // Both directions are read because a link set on one face only would still pass a one-way check.
  // A failed ASSERT here leaves just this helper, and the calling test continues.
  TWSMID id1{}, id2{}, other1{}, other2{};
  ASSERT_EQ(TWSMGetSMID(layer1, &id1), 0);
  ASSERT_EQ(TWSMGetSMID(layer2, &id2), 0);
  ASSERT_EQ(TWSMGetOtherLayerSMID(layer1, &other1), 0);
  ASSERT_EQ(TWSMGetOtherLayerSMID(layer2, &other2), 0);
  EXPECT_TRUE(SameId(other1, id2));
  EXPECT_TRUE(SameId(other2, id1));
}

// part is read as the body to join when newPart is 0 and receives the new body when it is 1.
// Callers that don't need the caps leave them null, and locals take their place.
int CreateTab(QZ_tag_t profile, TWVector3 direction, double thickness, int *part, int newPart, unsigned version = 0,
              int *endCap = nullptr, int *startCap = nullptr) {
  int end = 0, start = 0, unused = 0;
  return api_create_tab(profile, &direction, thickness, 0, 0, part, endCap ? endCap : &end,
                        startCap ? startCap : &start, &unused, newPart, 0, version, nullptr);
}

class Tab : public ::testing::Test {
 protected:
  // A failure armed by a test but not reached stays armed, and would otherwise strike a kernel
  // call in the next test.
  void TearDown() override { QZ_TEST_clear_failures(); }
};

TEST_F(Tab, NewPartIsOnePlateWithPairedMarkedCaps) {
  const QZ_tag_t profile = Profile(20, 10);
  int part = 0, end = 0, start = 0;
  ASSERT_EQ(CreateTab(profile, {0, 0, 1}, 2.0, &part, 1, 0, &end, &start), 0);
  // The sheet is turned into the solid in place, so the profile's tag is now the part's tag.
  EXPECT_EQ(part, profile);
  EXPECT_EQ(BodyType(part), QZ_BODY_type_solid_c);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, part).size(), 6u);
  EXPECT_NEAR(kfix::Volume(part), 400.0, kTol);
  double thickness = 0;
  ASSERT_EQ(TWSMGetPartThickness(part, &thickness), 0);
  EXPECT_DOUBLE_EQ(thickness, 2.0);

  ExpectBox(end, {-10, -5, 2, 10, 5, 2});  // the far cap
  ExpectBox(start, {-10, -5, 0, 10, 5, 0});  // the profile's own face
  EXPECT_EQ(KrMSMHasAttributeValue(end, TWSMTabCapMarker1), 1);
  EXPECT_EQ(KrMSMHasAttributeValue(start, TWSMTabCapMarker2), 1);
  EXPECT_EQ(Layer(end), 1);
  EXPECT_EQ(Layer(start), 2);
  ExpectPaired(end, start);
}

TEST_F(Tab, SweepDistanceIsTheThicknessWhateverTheDirectionLength) {
  // If the direction were used unscaled, length 5 would sweep 10 deep and give a volume of 2000
  // instead of 400.
  for (double length : {0.01, 1.0, 5.0}) {
    SCOPED_TRACE(length);
    int part = 0;
    ASSERT_EQ(CreateTab(Profile(20, 10), {0, 0, length}, 2.0, &part, 1), 0);
    EXPECT_NEAR(kfix::Volume(part), 400.0, kTol);
    ExpectBox(part, {-10, -5, 0, 10, 5, 2});
  }
}

TEST_F(Tab, SecondTabJoinsThePartAndKeepsItsLayers) {
  const smfix::Plate plate = smfix::MakePlate(20, 10, 1);  // x -10..10, z 0..1
  // The layers are read before the join, because the same two face tags are asked again afterwards
  // and must give the same answer.
  const int bottomLayer = Layer(plate.bottom), topLayer = Layer(plate.top);
  int part = plate.body;
  ASSERT_EQ(CreateTab(Profile(10, 10, 0.0, 15.0), {0, 0, 1}, 1.0, &part, 0, 3), 0);
  EXPECT_EQ(part, plate.body);
  EXPECT_EQ(BodyType(part), QZ_BODY_type_solid_c);
  // The plate holds 20 x 10 x 1 = 200 and the tab adds 10 x 10 x 1 = 100, with no overlap.
  EXPECT_NEAR(kfix::Volume(part), 300.0, kTol);
  // Six faces show that the coplanar faces on either side of the seam were merged; left split, the
  // top, bottom and two long sides would make ten.
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, part).size(), 6u);
  ExpectBox(part, {-10, -5, 0, 20, 5, 1});
  EXPECT_EQ(Layer(plate.bottom), bottomLayer);
  EXPECT_EQ(Layer(plate.top), topLayer);
}

TEST_F(Tab, ComputeVersionChoosesTheBoolean) {
  // Failing the boolean a version does not use leaves the tab unharmed; failing the one it
  // uses fails the tab.
  struct Case {
    unsigned version;
    const char *used;
    const char *unused;
  };
  // The switch lies between versions 2 and 3; version 8 checks that later ones stay with the newer
  // call.
  const Case cases[] = {{0, "QZ_BODY_boolean", "QZ_BODY_boolean_2"},
                        {1, "QZ_BODY_boolean", "QZ_BODY_boolean_2"},
                        {2, "QZ_BODY_boolean", "QZ_BODY_boolean_2"},
                        {3, "QZ_BODY_boolean_2", "QZ_BODY_boolean"},
                        {8, "QZ_BODY_boolean_2", "QZ_BODY_boolean"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    int part = smfix::MakePlate(20, 10, 1).body;
    ASSERT_EQ(QZ_TEST_fail_next(c.unused, QZ_ERROR_modelling_failure), 0);
    EXPECT_EQ(CreateTab(Profile(10, 10, 0.0, 15.0), {0, 0, 1}, 1.0, &part, 0, c.version), 0);
    EXPECT_NEAR(kfix::Volume(part), 300.0, kTol);
    // The armed failure was not used up by the tab, so it is cleared before the next plate is
    // built.
    QZ_TEST_clear_failures();

    // A fresh plate is needed, since the first one already carries its tab.
    part = smfix::MakePlate(20, 10, 1).body;
    ASSERT_EQ(QZ_TEST_fail_next(c.used, QZ_ERROR_modelling_failure), 0);
    EXPECT_EQ(CreateTab(Profile(10, 10, 0.0, 15.0), {0, 0, 1}, 1.0, &part, 0, c.version), TW_E_FAIL);
    QZ_TEST_clear_failures();
  }
}

TEST_F(Tab, JoiningNeedsAPart) {
  const QZ_tag_t profile = Profile(20, 10);
  int part = 0;
  EXPECT_EQ(CreateTab(profile, {0, 0, 1}, 1.0, &part, 0), TW_E_INVALIDARG);
  EXPECT_EQ(BodyType(profile), QZ_BODY_type_sheet_c);  // not swept
}

// What a failed feature must leave exactly as it was.
struct Snapshot {
  std::vector<QZ_tag_t> faces, edges;
  int type = 0;
  double volume = 0;
  std::vector<int> markers, layered;

  static Snapshot Of(QZ_tag_t body) {
    Snapshot s;
    s.faces = kfix::Ask(QZ_BODY_ask_faces, body);
    s.edges = kfix::Ask(QZ_BODY_ask_edges, body);
    s.type = BodyType(body);
    // A sheet encloses no volume, so it is recorded as 0 and the solid-only query is not made.
    s.volume = s.type == QZ_BODY_type_solid_c ? kfix::Volume(body) : 0.0;
    for (QZ_tag_t f : s.faces) {
      TAG_LIST attributes;
      (void)KrMSMGetAttributes(f, &attributes);
      // Just the number of markers is kept per face, at the same index as the face in faces.
      s.markers.push_back(attributes.valid_count());
      int fab = 0;
      s.layered.push_back(TWSMGetFABAttributeTag(f, &fab) ? 1 : 0);
    }
    return s;
  }
  void ExpectSame(const Snapshot &o) const {
    EXPECT_EQ(faces, o.faces);
    EXPECT_EQ(edges, o.edges);
    EXPECT_EQ(type, o.type);
    EXPECT_NEAR(volume, o.volume, kTol);
    EXPECT_EQ(markers, o.markers);
    EXPECT_EQ(layered, o.layered);
  }
};

TEST_F(Tab, UniteThatSplitsACapFailsAndRollsBack) {
  // A bar across the plate cuts both caps in two, so neither cap can be paired.
  int part = kfix::MakeBox(4, 40, 4);
  const QZ_tag_t profile = Profile(20, 10, 1.0);
  // The profile is captured too, because the sweep and the unite both change it and the roll-back
  // has to bring it back as a sheet under its old tag.
  const Snapshot partBefore = Snapshot::Of(part), profileBefore = Snapshot::Of(profile);
  // The lambda turns the negative result into a failure, which the export wrapper answers by
  // rolling back and returning 900.
  const int32_t status = TWRunFeatureExport(&part, true, [&]() -> int32_t {
    return TWExportFailIfNegative(CreateTab(profile, {0, 0, 1}, 1.0, &part, 0, 3));
  });
  EXPECT_EQ(status, 900);
  Snapshot::Of(part).ExpectSame(partBefore);
  Snapshot::Of(profile).ExpectSame(profileBefore);
}

TEST_F(Tab, ExportStartsAPartAndCompletesItsNames) {
  const QZ_tag_t profile = Profile(20, 10);
  const int generation = KrMMonikerCacheGeneration();
  // The direction has length 3 and the thickness is 2, so the volume of 400 below also shows that
  // the length is ignored here.
  ASSERT_EQ(ZB_api_create_tab(profile, 0, 0, 3, 2.0, 1), 0);
  EXPECT_EQ(BodyType(profile), QZ_BODY_type_solid_c);
  EXPECT_NEAR(kfix::Volume(profile), 400.0, kTol);
  EXPECT_GT(KrMMonikerCacheGeneration(), generation);
  int layer1 = 0, layer2 = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, profile)) {
    EXPECT_NE(KrMHasMoniker(f), 0);
    TAG_LIST markers;
    (void)KrMSMGetAttributes(f, &markers);
    EXPECT_EQ(markers.valid_count(), 0);  // the temporary markers are gone
    int layer = 0;
    // Side faces have no layer, so their lookup returns nonzero and they are skipped, leaving the
    // two caps.
    if (TWSMGetSMLayer(f, &layer) == 0) (layer == 1 ? layer1 : layer2) = f;
  }
  ASSERT_NE(layer1, 0);
  ASSERT_NE(layer2, 0);
  ExpectBox(layer1, {-10, -5, 2, 10, 5, 2});
  ExpectPaired(layer1, layer2);
}

TEST_F(Tab, ExportFailuresLeaveTheProfileAsItWas) {
  // One profile goes through all three failures, so each roll-back must be complete for the next
  // call to start from the same sheet.
  const QZ_tag_t profile = Profile(20, 10);
  const Snapshot before = Snapshot::Of(profile);
  // No part to join: refused before anything is swept.
  EXPECT_EQ(ZB_api_create_tab(profile, 0, 0, 1, 1.0, 0), 900);
  Snapshot::Of(profile).ExpectSame(before);
  // A kernel failure after the sweep: the solid goes back to the sheet.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_TOPOL_delete_redundant", QZ_ERROR_modelling_failure), 0);
  EXPECT_EQ(ZB_api_create_tab(profile, 0, 0, 1, 1.0, 1), 900);
  Snapshot::Of(profile).ExpectSame(before);
  // A zero direction gives no plate.
  EXPECT_EQ(ZB_api_create_tab(profile, 0, 0, 0, 1.0, 1), 900);
  Snapshot::Of(profile).ExpectSame(before);
}

}  // namespace

}  // namespace tab_test
