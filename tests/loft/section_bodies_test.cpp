// Section bodies around a loft: sheets made boundary wires, interior sections reduced to wires, the
// column loft of two rectangles capped and sewn into its solid with the caps recorded, and the
// moniker-table readers of lofted faces and edges.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/debug_switches.h"
#include "kernel_fixtures.h"
#include "loft/cross_section.h"
#include "loft/loft_columns.h"
#include "loft/lofted_body.h"
#include "math/status_codes.h"
#include "moniker/moniker_table.h"

namespace section_bodies_test {

namespace {

using Points = std::vector<std::array<double, 3>>;

// Corners run counter-clockwise seen from above, from (-x/2, -y/2), and the first is not repeated
// at the end. Rectangles of different sizes therefore pair corner with corner by index, which the
// column loft's expected volume rests on.
Points Rectangle(double x, double y, double z) {
  return {{-x / 2, -y / 2, z}, {x / 2, -y / 2, z}, {x / 2, y / 2, z}, {-x / 2, y / 2, z}};
}

TEST(LoftSectionBodies, SheetsBecomeBoundaryWires) {
  const QZ_tag_t sheet = kbt::SheetZ(20, 10, 0, 0, 0);
  // The conversion works in place: the tag that named the sheet names the wire afterwards, so
  // every later query uses the same tag.
  ASSERT_EQ(KrMConvertSheetToBoundaryWire(sheet), 0);
  EXPECT_EQ(kfix::TypeOf(sheet), QZ_BODY_type_wire_c);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, sheet);
  ASSERT_EQ(edges.size(), 4u);
  // Head to tail: every vertex starts one edge and ends another.
  for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, sheet)) {
    int n = 0;
    QZ_tag_t *at = nullptr;
    QZ_logical_t *starts = nullptr;
    // The kernel allocates both arrays, so each pass of the loop has to free them.
    ASSERT_EQ(QZ_VERTEX_ask_oriented_edges(v, &n, &at, &starts), 0);
    // Must hold before starts[0] and starts[1] are read. Two edges at each of the vertices also
    // means the wire is closed, with no loose end.
    ASSERT_EQ(n, 2);
    EXPECT_NE(starts[0], starts[1]);
    QZ_MEMORY_free(at);
    QZ_MEMORY_free(starts);
  }

  // Three sections of an open set: the middle one alone becomes a wire.
  KrMLoftCrossSections set;
  // SetSize answers 1 for success, unlike the calls around it, which answer 0.
  ASSERT_EQ(set.SetSize(3), 1);
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(set.GetSection(i)->SetCrossSectionFromBody(kbt::SheetZ(20, 10, 0, 0, 10.0 * i), false,
                                                         KrMLoftAnyVersion, KrMLoftAnyVersion),
              0);
  EXPECT_EQ(set.MakeWireBodies(false, KrMLoftAnyVersion, 0), 0);
  // Despite its name, wireBody holds whatever body the section currently has, so for the two end
  // sections it is still a sheet.
  EXPECT_EQ(kfix::TypeOf(set.GetSection(0)->wireBody), QZ_BODY_type_sheet_c);
  EXPECT_EQ(kfix::TypeOf(set.GetSection(1)->wireBody), QZ_BODY_type_wire_c);
  EXPECT_EQ(kfix::TypeOf(set.GetSection(2)->wireBody), QZ_BODY_type_sheet_c);
}

// Takes the loft in two stages: KrMCreateLoftBody joins the edge profiles, then CompleteLoftBody
// uses the section bodies to close the ends and writes the track record. The set and the profiles
// must describe the same rectangles in the same order.
TEST(LoftSectionBodies, ColumnLoftOfTwoRectanglesIsCappedIntoItsSolid) {
  KrMLoftCrossSections set;
  ASSERT_EQ(set.SetSize(2), 1);
  KrMLoftProfile profiles[2];
  const Points corners[2] = {Rectangle(40, 20, 0), Rectangle(10, 30, 30)};
  std::vector<QZ_tag_t> sectionEdges[2];
  for (int k = 0; k < 2; ++k) {
    const kbt::PolygonSheet sheet = kbt::MakePolygonSheet(corners[k]);
    ASSERT_EQ(set.GetSection(k)->SetCrossSectionFromBody(sheet.sheet, false, KrMLoftAnyVersion, KrMLoftAnyVersion), 0);
    sectionEdges[k] = sheet.edges;
    std::vector<int> edges(sheet.edges.begin(), sheet.edges.end());
    ASSERT_EQ(KrMMakeLoftProfile(4, edges.data(), 1, &profiles[k]), 0);
  }
  KrMLoftResult loft;
  ASSERT_EQ(KrMCreateLoftBody(2, profiles, false, &loft, false), 0);
  // The table only points at the profiles, so they must stay unreleased until CompleteLoftBody has
  // read the origins through it.
  const KrMLoftOriginTable table{.count = 2, .profiles = profiles};
  KrMLoftSweepTrackRecord *track = nullptr;
  TAG_LIST uncapped;
  int body = 0;
  ASSERT_EQ(set.CompleteLoftBody(&loft, &table, nullptr, &track, &uncapped, &body, true), 0);
  EXPECT_EQ(kfix::TypeOf(body), QZ_BODY_type_solid_c);
  // At a fraction t of the height the section is (40 - 30t) by (20 + 10t), an area of 800 - 200t -
  // 300t^2. Its mean over t from 0 to 1 is 800 - 100 - 100 = 600, and 600 times the height 30
  // gives 18000.
  EXPECT_NEAR(kfix::Volume(body), 18000, 1e-6);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body).size(), 6u);
  EXPECT_EQ(uncapped.count(), 0);
  // Four lofted faces, each from one edge of each section, then the two caps with their edges.
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(track->count, 6);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(track->originCounts[i], 2);
  for (int i = 4; i < 6; ++i) {
    EXPECT_EQ(track->originCounts[i], 4);
    // Entries 2 and 5 of the box are the lowest and highest z. A difference of zero shows the face
    // is flat and level, and the lowest z then tells which cap it is: index 4 at z 0, index 5 at z
    // 30.
    QZ_BOX_t box = ktest::Box(track->newFaces[i]);
    EXPECT_NEAR(box.coord[5] - box.coord[2], 0, 1e-9);
    EXPECT_NEAR(box.coord[2], i == 4 ? 0 : 30, 1e-9);
  }
  KrMFreeLoftSweepTrackRecord(&track);
  for (KrMLoftProfile &p : profiles) KrMReleaseLoftProfile(&p);
}

TEST(LoftSectionBodies, MonikerTableIdsOfFacesAndEdges) {
  const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
  const int def = KrMMonikerTableGetAttribDef();
  ASSERT_NE(def, 0);
  // Files an id the way the readers expect it: the first of the two integers is the id they
  // report. A failed ASSERT inside leaves only the lambda, not the test.
  auto put = [&](QZ_tag_t entity, int id) {
    QZ_tag_t a = 0;
    ASSERT_EQ(QZ_ATTRIB_create_empty(entity, def, &a), 0);
    const int values[2] = {id, 0};
    ASSERT_EQ(QZ_ATTRIB_set_ints(a, 0, 2, values), 0);
  };
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, block);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, block);
  put(faces[2], 41);
  put(edges[0], 7);
  put(edges[3], 8);
  TAG_LIST ids, found;
  ASSERT_EQ(KrMGetFaceIdsFromMonikerTable(block, &ids, &found), 0);
  ASSERT_EQ(ids.count(), 1);
  EXPECT_EQ(ids[0], 41);
  EXPECT_EQ(found[0], static_cast<int>(faces[2]));
  int distinct = 0;
  // The lists still hold the face result here. A count of 2 rather than 3 shows that the reader
  // starts them afresh instead of appending.
  ASSERT_EQ(KrMGetEdgeIdsFromMonikerTable(block, &ids, &found, &distinct), 0);
  EXPECT_EQ(ids.count(), 2);
  // A flag, not a count: 1 while the ids 7 and 8 differ, 0 once 7 turns up on a second edge. The
  // repeated id is still listed, hence three entries below.
  EXPECT_EQ(distinct, 1);
  put(edges[5], 7);  // an id met a second time
  ASSERT_EQ(KrMGetEdgeIdsFromMonikerTable(block, &ids, &found, &distinct), 0);
  EXPECT_EQ(ids.count(), 3);
  EXPECT_EQ(distinct, 0);
}

}  // namespace

namespace {

// Here the kernel makes the loft and FinishLoftBody turns the kernel's own tracking into the
// record. Caps appear both among newFaces and in the record's startCaps and endCaps lists, so the
// loop below tells them apart by looking each face up there.
TEST(LoftSectionBodies, KernelLoftOfThreeSheetsRecordsItsCaps) {
  KrMLoftCrossSections set;
  ASSERT_EQ(set.SetSize(3), 1);
  std::vector<QZ_tag_t> profiles;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(set.GetSection(i)->SetCrossSectionFromBody(kbt::SheetZ(20, 20, 0, 0, 10.0 * i), false,
                                                         KrMLoftAnyVersion, KrMLoftAnyVersion),
              0);
    profiles.push_back(set.GetSection(i)->GetBody());
  }
  QZ_BODY_lofted_r_t loft{};
  ASSERT_EQ(QZ_BODY_make_lofted_body(3, profiles.data(), nullptr, nullptr, &loft), 0);
  ASSERT_EQ(loft.status, QZ_loft_status_ok_c);
  KrMLoftSweepTrackRecord *track = nullptr;
  int body = 0;
  ASSERT_EQ(set.FinishLoftBody(&loft, &track, &body), 0);
  // Three equal 20 by 20 squares at z 0, 10 and 20 give a straight prism: 400 * 20 = 8000.
  EXPECT_NEAR(kfix::Volume(body), 8000, 1e-6);
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(track->startCaps.count(), 1);
  ASSERT_EQ(track->endCaps.count(), 1);
  EXPECT_NEAR(ktest::Box(track->startCaps[0]).coord[2], 0, 1e-9);
  EXPECT_NEAR(ktest::Box(track->endCaps[0]).coord[2], 20, 1e-9);
  int caps = 0;
  for (int i = 0; i < track->count; ++i) {
    const bool cap = track->startCaps.find(track->newFaces[i]) >= 0 || track->endCaps.find(track->newFaces[i]) >= 0;
    if (cap) {
      ++caps;
      EXPECT_EQ(track->originCounts[i], 4);  // the section's edges
    } else {
      EXPECT_EQ(track->originCounts[i], 3);  // an edge of each profile it joins
    }
  }
  EXPECT_EQ(caps, 2);
  KrMFreeLoftSweepTrackRecord(&track);

  // A record with two products does not fit: the build fails and the pointer comes back null.
  QZ_tag_t products[2] = {kfix::Ask(QZ_BODY_ask_faces, body)[0], kfix::Ask(QZ_BODY_ask_faces, body)[1]};
  QZ_tag_t sources[1] = {kfix::Ask(QZ_BODY_ask_edges, profiles[0])[0]};
  int classes[1] = {QZ_CLASS_edge};
  // This record points at the local arrays above, which must outlive the call that reads it. For
  // the same reason the result built around it is not passed to QZ_BODY_lofted_r_f, unlike the
  // real loft.
  QZ_TOPOL_track_record_t two{.track = QZ_TOPOL_track_derive_c,
                              .n_original_topols = 1,
                              .original_topols = sources,
                              .original_classes = classes,
                              .n_product_topols = 2,
                              .product_topols = products};
  QZ_BODY_lofted_r_t bad{};
  bad.tracking.n_track_records = 1;
  bad.tracking.track_records = &two;
  EXPECT_EQ(KrMMakeLoftSweepTrackRecordFromSections(&bad, &set, &track), TW_E_FAIL);
  EXPECT_EQ(track, nullptr);
  loft.body = 0;
  (void)QZ_BODY_lofted_r_f(&loft);
}

// With body checking switched on, a lofted body the check finds a fault in is refused (the kernel
// is made to report one); switched off, the same armed fault is never asked for and the loft
// stands. A sound body passes the check.
TEST(LoftSectionBodies, BodyCheckingRefusesAFaultyLoftOnlyWhenSwitchedOn) {
  struct Row {
    int32_t checking;
    bool fault;
    int expected;
  };
  for (const Row row : {Row{0, true, TW_OK}, Row{1, false, TW_OK}, Row{1, true, TW_E_FAIL}}) {
    // Labels a failure with its row: 1 for checking off with a fault, 10 for checking on without
    // one, 11 for both.
    SCOPED_TRACE(row.checking * 10 + row.fault);
    KrMLoftCrossSections set;
    ASSERT_EQ(set.SetSize(2), 1);
    std::vector<QZ_tag_t> profiles;
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(set.GetSection(i)->SetCrossSectionFromBody(kbt::SheetZ(20, 20, 0, 0, 10.0 * i), false,
                                                           KrMLoftAnyVersion, KrMLoftAnyVersion),
                0);
      profiles.push_back(set.GetSection(i)->GetBody());
    }
    QZ_BODY_lofted_r_t loft{};
    ASSERT_EQ(QZ_BODY_make_lofted_body(2, profiles.data(), nullptr, nullptr, &loft), 0);
    ASSERT_EQ(loft.status, QZ_loft_status_ok_c);
    // Set only after the kernel loft has succeeded, so that checking and the armed fault bear on
    // FinishLoftBody alone.
    ASSERT_TRUE(TWSetDebugSwitchValue(SWITCH_CHECK_BODY, row.checking));
    if (row.fault) {
      ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_check:fault", QZ_check_state_bad_edge_c), 0);
    }
    KrMLoftSweepTrackRecord *track = nullptr;
    int body = 0;
    const int status = set.FinishLoftBody(&loft, &track, &body);
    // The switch and the armed fault outlast the call, so both are reset before the results are
    // judged. In the first row the fault is never used up; left armed, it would make the second
    // row, which expects a sound body, fail.
    ASSERT_TRUE(TWSetDebugSwitchValue(SWITCH_CHECK_BODY, 0));
    ASSERT_EQ(QZ_TEST_clear_failures(), 0);
    EXPECT_EQ(status, row.expected);
    if (row.expected == TW_OK) {
      // The body handed out is the kernel's own loft body, not a copy. Its volume is 20 * 20 * 10
      // = 4000.
      EXPECT_EQ(body, static_cast<int>(loft.body));
      EXPECT_NEAR(kfix::Volume(body), 4000, 1e-6);
      KrMFreeLoftSweepTrackRecord(&track);
    } else {
      EXPECT_EQ(body, 0);
    }
    // Holds on both paths for different reasons: after success the free call above has nulled the
    // pointer, while after a refusal no record was handed out.
    EXPECT_EQ(track, nullptr);
    (void)QZ_BODY_lofted_r_f(&loft);
  }
}

}  // namespace

}  // namespace section_bodies_test
