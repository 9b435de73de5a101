// The wrappers of hole filling, solid making and partition calls: journals kept by their rules,
// the fill options copied, and the merge's name set and cleared in every case.
#include "kernelaccess/kernel_wrappers_repair.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/debug_switches.h"
#include "base/module_values.h"
#include "diagnostics/kernel_call_names.h"
#include "kernel_fixtures.h"
#include "kernelaccess/version_options.h"
#include "os/os.h"
#include "wrapper_fixtures.h"

namespace kernel_wrappers_repair_test {

namespace fs = std::filesystem;

namespace {

using wfix::ApiName;
using wfix::Journals;

class RepairWrappers : public ::testing::Test {
 protected:
  void SetUp() override {
    wfix::ClearTemp();
    box_ = kfix::MakeBox();
  }
  void TearDown() override {
    wfix::ResetWrapperState({19, 20, 28});
    (void)TWResetFeatureTypeAndComputeVersion();
    for (QZ_tag_t b : made_)
      if (kfix::Alive(b)) QZ_ENTITY_delete(1, &b);
    QZ_ENTITY_delete(1, &box_);
  }
  // The box as a sheet without its top face, and the rim of the hole.
  QZ_tag_t OpenBox(std::vector<QZ_tag_t> *rim) {
    std::vector<QZ_tag_t> keep;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, box_)) {
      QZ_BOX_t b;
      QZ_TOPOL_find_box(f, &b);
      if (b.coord[2] < 30 - 1e-9) keep.push_back(f);
    }
    QZ_tag_t sheet = 0;
    EXPECT_EQ(QZ_FACE_make_sheet_body(static_cast<int>(keep.size()), keep.data(), &sheet), 0);
    made_.push_back(sheet);
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, sheet))
      if (kfix::Ask(QZ_EDGE_ask_faces, e).size() == 1) rim->push_back(e);
    return sheet;
  }
  int Fill(QZ_tag_t sheet, const std::vector<QZ_tag_t> &edges, const QZ_BODY_fill_hole_o_t *options, int *status) {
    QZ_TOPOL_track_r_t tracking{};
    const int code = TW_QZ_BODY_fill_hole(sheet, static_cast<int>(edges.size()), edges.data(), 1e-6, options,
                                          &tracking, status, nullptr, nullptr);
    for (int i = 0; i < tracking.n_track_records; ++i) {
      QZ_tag_t body = 0;
      if (QZ_FACE_ask_body(tracking.track_records[i].product_topols[0], &body) == 0) made_.push_back(body);
    }
    QZ_TOPOL_track_r_f(&tracking);
    return code;
  }
  QZ_tag_t box_ = 0;
  std::vector<QZ_tag_t> made_;
};

TEST_F(RepairWrappers, FillHoleKeepsTheJournalUnlessTheFillSucceeds) {
  std::vector<QZ_tag_t> rim;
  const QZ_tag_t sheet = OpenBox(&rim);
  ASSERT_EQ(rim.size(), 4u);
  QZ_BODY_fill_hole_o_t options{4, QZ_fill_hole_style_auto_c, 0, QZ_check_fa_fa_no_c, 1, rim.data(), 4, 22370,
                                QZ_fill_hole_method_5_c, QZ_fill_hole_boundary_0_c};
  TWSetFeatureTypeAndComputeVersion(99, 4);
  TWSetDebugSwitchValue(19, 1);
  int status = 0;
  EXPECT_EQ(Fill(sheet, rim, &options, &status), 0);
  EXPECT_EQ(status, QZ_fill_hole_ok_c);
  EXPECT_TRUE(Journals().empty());
  EXPECT_EQ(ApiName(), "");
  // The caller's record is untouched by the version option of the context.
  EXPECT_EQ(options.fill_method, QZ_fill_hole_method_5_c);
  EXPECT_EQ(options.boundary_method, QZ_fill_hole_boundary_0_c);

  // A fill that succeeds as a call but not as a fill keeps its journal.
  const std::vector<QZ_tag_t> open(rim.begin(), rim.begin() + 2);
  EXPECT_EQ(Fill(sheet, open, nullptr, nullptr), 0);
  EXPECT_EQ(Journals(), std::vector<std::string>{"QZ_BODY_fill_hole.XML"});

  // With checks on, a fault in the filled body keeps the journal; the code stays 0.
  fs::remove_all(TWOsGetTempFolder() + std::string("QZ_BODY_fill_hole.XML"));
  TWSetDebugSwitchValue(20, 1);
  QZ_TEST_fail_next("QZ_BODY_check", 926);
  EXPECT_EQ(Fill(sheet, rim, &options, &status), 0);
  EXPECT_EQ(status, QZ_fill_hole_ok_c);
  EXPECT_EQ(Journals(), std::vector<std::string>{"QZ_BODY_fill_hole.XML"});
}

TEST_F(RepairWrappers, SolidMakersCheckTheirNewBodies) {
  const auto faces = kfix::Ask(QZ_BODY_ask_faces, box_);
  TWSetDebugSwitchValue(19, 1);
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  int *checks = nullptr;
  ASSERT_EQ(TW_QZ_FACE_make_solid_bodies(static_cast<int>(faces.size()), faces.data(), QZ_FACE_heal_cap_c, 1, &n,
                                         &bodies, &checks, 1),
            0);
  auto solids = kfix::Take(n, bodies);
  made_.insert(made_.end(), solids.begin(), solids.end());
  ASSERT_EQ(solids.size(), 1u);
  EXPECT_EQ(checks[0], QZ_local_check_ok_c);
  QZ_MEMORY_free(checks);
  EXPECT_NEAR(kfix::Volume(solids[0]), 10 * 20 * 30, 1e-6);
  EXPECT_TRUE(Journals().empty());

  // The body check runs on the new bodies even when the caller takes no array.
  TWSetDebugSwitchValue(20, 1);
  QZ_TEST_fail_next("QZ_BODY_check", 926);
  const int count = static_cast<int>(faces.size());
  ASSERT_EQ(TW_QZ_FACE_make_solid_bodies(count, faces.data(), QZ_FACE_heal_cap_c, 0, &n, nullptr, nullptr), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(Journals(), std::vector<std::string>{"QZ_FACE_make_solid_bodies.XML"});
  QZ_TEST_fail_next("QZ_FACE_make_solid_bodies", 926);
  EXPECT_EQ(TW_QZ_FACE_make_solid_bodies(count, faces.data(), QZ_FACE_heal_cap_c, 0, &n, nullptr, nullptr), 926);
  EXPECT_EQ(Journals().size(), 2u);  // the failed call keeps its journal too

  // Removal: both sets are checked; a failed check of either keeps the journal.
  wfix::ClearTemp();
  QZ_tag_t top = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, solids[0])) {
    QZ_BOX_t b;
    QZ_TOPOL_find_box(f, &b);
    if (b.coord[2] > 30 - 1e-9) top = f;
  }
  ASSERT_NE(top, 0);
  QZ_TEST_fail_next("QZ_BODY_check", 926);
  int nRest = 0;
  ASSERT_EQ(TW_QZ_FACE_remove_to_solid_bodies(1, &top, QZ_FACE_heal_cap_c, QZ_FACE_heal_no_c, 0, &n, &bodies, &nRest,
                                              nullptr),
            0);
  solids = kfix::Take(n, bodies);
  made_.insert(made_.end(), solids.begin(), solids.end());
  EXPECT_EQ(solids.size(), 1u);
  EXPECT_EQ(nRest, 1);
  EXPECT_EQ(Journals(), std::vector<std::string>{"QZ_FACE_remove_to_solid_bodies.XML"});
}

TEST_F(RepairWrappers, PartitionMergeAlwaysSetsAndClearsItsName) {
  QZ_tag_t original = 0, a = 0, b = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&original), 0);
  ASSERT_EQ(QZ_PARTITION_create_empty(&a), 0);
  ASSERT_EQ(QZ_PARTITION_create_empty(&b), 0);
  TWSetCurrentApiName(TWWideString("outer"));
  TWSetDebugSwitchValue(28, 1);
  EXPECT_EQ(TW_QZ_PARTITION_merge(a, b), 0);
  EXPECT_EQ(ApiName(), "");
  EXPECT_EQ(Journals(), std::vector<std::string>{"QZ_PARTITION_merge.XML"});

  // Receive takes the current name when there is one, and keeps a failing call's journal.
  TWSetDebugSwitchValue(28, 0);
  TWSetDebugSwitchValue(19, 1);
  fs::remove_all(TWOsGetTempFolder() + std::string("QZ_PARTITION_merge.XML"));
  QZ_tag_t got = 0;
  const std::string missing = TWOsGetTempFolder() + std::string("no_partition_here");
  EXPECT_EQ(TW_QZ_PARTITION_receive(missing.c_str(), nullptr, &got), QZ_ERROR_file_failure);
  EXPECT_EQ(ApiName(), "");
  EXPECT_EQ(Journals(), std::vector<std::string>{"QZ_PARTITION_receive.XML"});
  TWSetCurrentApiName(TWWideString("outer"));
  EXPECT_EQ(TW_QZ_PARTITION_receive(missing.c_str(), nullptr, &got), QZ_ERROR_file_failure);
  EXPECT_EQ(ApiName(), "outer");
  EXPECT_EQ(QZ_PARTITION_set_current(original), 0);
}

}  // namespace

}  // namespace kernel_wrappers_repair_test
