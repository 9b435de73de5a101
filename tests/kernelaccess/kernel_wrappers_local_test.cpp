// The body-extension and body-transform wrappers: the journal stays exactly when the call does
// not succeed with an ok local status, and the extension's distance is the one given.
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/kernel_wrappers_sweep.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/debug_switches.h"
#include "base/module_values.h"
#include "diagnostics/kernel_call_names.h"
#include "kernel_fixtures.h"
#include "os/os.h"
#include "wrapper_fixtures.h"

namespace kernel_wrappers_local_test {

namespace {

using wfix::ApiName;
using wfix::Journals;

// The extent of a body along x and y.
std::vector<double> Extent(QZ_tag_t body) {
  QZ_BOX_t b{};
  EXPECT_EQ(QZ_TOPOL_find_box(body, &b), 0);
  return {b.coord[3] - b.coord[0], b.coord[4] - b.coord[1]};
}

class LocalWrappers : public ::testing::Test {
 protected:
  void SetUp() override {
    wfix::ClearTemp();
    TWSetDebugSwitchValue(19, 1);
  }
  void TearDown() override { wfix::ResetWrapperState({19}); }
};

QZ_BODY_extend_o_t ExtendBy(double distance) {
  return QZ_BODY_extend_o_t{8, QZ_LOGICAL_true, 22750, 22760, distance, 0,
                            {23800, 22910, 23570, 23580, 24150, 24270, 24330}};
}

TEST_F(LocalWrappers, ExtendKeepsNoJournalWhenOk) {
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(10, 20, nullptr, &sheet), 0);
  const QZ_BODY_extend_o_t options = ExtendBy(1);
  QZ_local_r_t r{};
  ASSERT_EQ(TW_QZ_BODY_extend(sheet, 0, nullptr, &options, nullptr, &r), 0);
  EXPECT_EQ(r.status, QZ_local_status_ok_c);
  QZ_local_r_f(&r);
  EXPECT_EQ(Extent(sheet), (std::vector<double>{12, 22}));
  kfix::ExpectValid(sheet);
  EXPECT_TRUE(Journals().empty());
  EXPECT_EQ(ApiName(), "");

  // Without a result record the call still runs.
  ASSERT_EQ(TW_QZ_BODY_extend(sheet, 0, nullptr, &options, nullptr, nullptr), 0);
  EXPECT_EQ(Extent(sheet), (std::vector<double>{14, 24}));
  EXPECT_TRUE(Journals().empty());
}

TEST_F(LocalWrappers, ExtendFailureKeepsTheJournal) {
  struct Case {
    const char *what;
    double distance;
    bool sheet;
  };
  for (const Case &c : {Case{"bad distance", -1, true}, Case{"solid body", 1, false}}) {
    SCOPED_TRACE(c.what);
    wfix::ClearTemp();
    QZ_tag_t body = 0;
    if (c.sheet) ASSERT_EQ(QZ_BODY_create_sheet_rectangle(10, 20, nullptr, &body), 0);
    else body = kfix::MakeBox();
    const QZ_BODY_extend_o_t options = ExtendBy(c.distance);
    EXPECT_NE(TW_QZ_BODY_extend(body, 0, nullptr, &options, nullptr, nullptr), 0);
    EXPECT_EQ(Journals(), std::vector<std::string>{"QZ_BODY_extend.XML"});
  }
  // A face the kernel cannot extend: code 0 with a failed status still keeps the journal.
  wfix::ClearTemp();
  QZ_tag_t cone = 0, sheet = 0;
  QZ_CONE_sf_t sf{{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, 5, 0.3};
  ASSERT_EQ(QZ_CONE_create(&sf, &cone), 0);
  QZ_UVBOX_t box{{0, 1, 3, 5}};
  ASSERT_EQ(QZ_SURF_make_sheet_body(cone, &box, &sheet), 0);
  QZ_local_r_t r{};
  const QZ_BODY_extend_o_t options = ExtendBy(1);
  EXPECT_EQ(TW_QZ_BODY_extend(sheet, 0, nullptr, &options, nullptr, &r), 0);
  EXPECT_EQ(r.status, QZ_local_status_failed_c);
  QZ_local_r_f(&r);
  EXPECT_EQ(Journals(), std::vector<std::string>{"QZ_BODY_extend.XML"});
}

TEST_F(LocalWrappers, Transform2JournalFollowsTheOutcome) {
  QZ_tag_t box = kfix::MakeBox(10, 20, 30), shift = 0;
  QZ_VECTOR_t d{{0, 0, 7}};
  ASSERT_EQ(QZ_TRANSF_create_translation(&d, &shift), 0);
  QZ_BODY_transform_o_t options{2, QZ_LOGICAL_true, QZ_check_fa_fa_yes_c, 24330};
  QZ_local_r_t r{};
  ASSERT_EQ(TW_QZ_BODY_transform_2(box, shift, 1e-5, &options, nullptr, &r), 0);
  EXPECT_EQ(r.status, QZ_local_status_ok_c);
  QZ_local_r_f(&r);
  QZ_BOX_t b{};
  ASSERT_EQ(QZ_TOPOL_find_box(box, &b), 0);
  EXPECT_NEAR(b.coord[2], 7, 1e-9);
  EXPECT_NEAR(kfix::Volume(box), 6000, 1e-6);
  kfix::ExpectValid(box);
  EXPECT_TRUE(Journals().empty());

  EXPECT_EQ(TW_QZ_BODY_transform_2(box, box, 1e-5, &options, nullptr, nullptr), QZ_ERROR_wrong_class);
  EXPECT_EQ(Journals(), std::vector<std::string>{"QZ_BODY_transform_2.XML"});
  EXPECT_EQ(ApiName(), "");
}

// The side faces of a 10 x 10 x 10 block as one sheet: a band of four faces, x- and x+ apart.
QZ_tag_t SideBand() {
  const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
  std::vector<QZ_tag_t> regions = kfix::Ask(QZ_BODY_ask_regions, block);
  for (QZ_tag_t r : regions) {
    QZ_logical_t solid = QZ_LOGICAL_false;
    EXPECT_EQ(QZ_REGION_is_solid(r, &solid), 0);
    if (solid) {
      EXPECT_EQ(QZ_REGION_make_void(r), 0);
    }
  }
  const QZ_tag_t ends[2] = {kbt::FaceAt(block, 2, 0), kbt::FaceAt(block, 2, 10)};
  EXPECT_EQ(TWDeleteSheetFaces(2, ends, true), 0);
  return block;
}

// Faces go together; the rest may be left in pieces only when the caller allows it, and a refusal
// leaves the sheet as it was.
TEST(DeleteSheetFaces, TogetherAndWholeOnlyWhenAsked) {
  struct Row {
    const char *name;
    std::vector<std::pair<int, double>> faces;  // planes: axis, coordinate
    bool keepWhole;
    int status;
    size_t facesLeft, shells;
  };
  const Row rows[] = {
      {"three of four, one by one parting on the way", {{0, 5}, {0, -5}, {1, 5}}, true, 0, 1, 1},
      {"two opposite faces, whole asked", {{0, 5}, {0, -5}}, true, QZ_ERROR_sheet_would_part, 4, 1},
      {"two opposite faces, pieces allowed", {{0, 5}, {0, -5}}, false, 0, 2, 2},
      {"one face listed twice", {{0, 5}, {0, 5}}, true, 0, 3, 1},
      {"no face", {}, true, 0, 4, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const QZ_tag_t band = SideBand();
    ASSERT_EQ(kfix::TypeOf(band), QZ_BODY_type_sheet_c);
    ASSERT_EQ(kfix::Ask(QZ_BODY_ask_faces, band).size(), 4u);
    std::vector<QZ_tag_t> faces;
    for (const auto &[axis, at] : row.faces) faces.push_back(kbt::FaceAt(band, axis, at));
    for (QZ_tag_t f : faces) ASSERT_NE(f, 0);
    EXPECT_EQ(TWDeleteSheetFaces(static_cast<int>(faces.size()), faces.data(), row.keepWhole), row.status);
    EXPECT_EQ(kfix::TypeOf(band), QZ_BODY_type_sheet_c);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, band).size(), row.facesLeft);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_shells, band).size(), row.shells);
    for (QZ_tag_t f : faces) EXPECT_EQ(kfix::Alive(f), row.status != 0);
  }
  // A solid's face is not taken: the solid would be opened.
  const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t top = kbt::FaceAt(block, 2, 10);
  EXPECT_EQ(TWDeleteSheetFaces(1, &top, false), QZ_ERROR_bad_body_type);
  EXPECT_TRUE(kfix::Alive(top));
  EXPECT_NEAR(kfix::Volume(block), 1000, 1e-9);
}

// One at a time the second face would part the band; it waits for a later pass, and the last face
// to go leaves its edges as a wire.
TEST(DeleteSheetFaces, InPassesEveryFaceGoes) {
  const QZ_tag_t band = SideBand();
  std::vector<QZ_tag_t> faces;
  for (const auto &[axis, at] : std::vector<std::pair<int, double>>{{0, 5}, {0, -5}, {1, 5}, {1, -5}})
    faces.push_back(kbt::FaceAt(band, axis, at));
  for (QZ_tag_t f : faces) ASSERT_NE(f, 0);
  EXPECT_EQ(TWDeleteSheetFacesInPasses(static_cast<int>(faces.size()), faces.data()), 0);
  for (QZ_tag_t f : faces) EXPECT_FALSE(kfix::Alive(f));
  EXPECT_EQ(kfix::TypeOf(band), QZ_BODY_type_wire_c);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, band).size(), 4u);
  EXPECT_EQ(TWDeleteSheetFacesInPasses(0, nullptr), 0);
}

}  // namespace

}  // namespace kernel_wrappers_local_test
