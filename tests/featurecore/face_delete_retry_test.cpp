// Face deletion without healing, and the body boolean with its one retry.
#include "featurecore/face_delete_retry.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_boolean.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "kernelaccess/body_boolean_version.h"

namespace face_delete_retry_test {

namespace {

// A dx by dy by dz block centred on (x, y), standing on z.
QZ_tag_t BoxAt(double x, double y, double z, double dx, double dy, double dz) { return kbt::Block(dx, dy, dz, x, y, z); }

using kfix::Alive;

// The boolean may consume the tool, reshape the target and hand back a partition mark, so the
// fixture holds these tags and the results record, and frees whatever a test leaves of them.
class BooleanWithRetry : public ::testing::Test {
 protected:
  void SetUp() override {
    target_ = BoxAt(0, 0, 0, 10, 10, 10);
    tool_ = BoxAt(5, 0, 0, 10, 10, 10);  // overlaps half: union 15 x 10 x 10
  }
  void TearDown() override {
    // Comes first, so that a failure which a test armed but did not use up cannot strike the
    // clean-up calls or the next test.
    QZ_TEST_clear_failures();
    QZ_boolean_r_f(&results_);
    if (pmark_ && Alive(pmark_)) QZ_PMARK_delete(pmark_);
    // A successful unite consumes the tool, so each tag is checked before it is deleted.
    for (int b : {target_, tool_})
      if (Alive(b)) QZ_ENTITY_delete(1, &b);
  }
  QZ_tag_t target_ = 0, tool_ = 0;
  int pmark_ = 0;
  QZ_boolean_r_t results_{};
};

TEST_F(BooleanWithRetry, WithoutRetryRunsOnceAndMakesNoMark) {
  // The armed failure is a result status and not an error code: the call still returns 0, and the
  // outcome has to be read from results_.result.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:status", QZ_boolean_result_failed_c), 0);
  EXPECT_EQ(TW_BODY_boolean_with_retry(target_, 1, &tool_, nullptr, nullptr, &results_, nullptr, nullptr, nullptr,
                                       &pmark_),
            0);
  EXPECT_EQ(results_.result, QZ_boolean_result_failed_c);
  EXPECT_EQ(pmark_, 0);
  EXPECT_NEAR(kfix::Volume(target_), 1000.0, 1e-6);
  EXPECT_TRUE(Alive(tool_));

  // Releases what the first run left in the record before the second run fills it again.
  QZ_boolean_r_f(&results_);
  // The armed failure was used up by the first call, so the same inputs now unite. Null options
  // give a unite, and without a retry the mark pointer may be null too.
  EXPECT_EQ(TW_BODY_boolean_with_retry(target_, 1, &tool_, nullptr, nullptr, &results_, nullptr, nullptr, nullptr,
                                       nullptr),
            0);
  EXPECT_EQ(results_.result, QZ_boolean_result_success_c);
  EXPECT_NEAR(kfix::Volume(target_), 1500.0, 1e-6);
}

TEST_F(BooleanWithRetry, FailedFirstAttemptIsRolledBackAndRetriedOnACopyOfTheOptions) {
  QZ_BODY_boolean_o_t options = TWBooleanOptions(QZ_boolean_unite_c, false, false, tw::kPointTolerance);
  // Snapshot for the byte comparison at the end, which shows that the merge flag passed separately
  // is not written into the caller's options.
  QZ_BODY_boolean_o_t before = options;
  // A mark the caller held before: replaced and deleted.
  QZ_tag_t partition = 0, oldMark = 0;
  ASSERT_EQ(QZ_ENTITY_ask_partition(target_, &partition), 0);
  ASSERT_EQ(QZ_PARTITION_make_pmark(partition, &oldMark), 0);
  pmark_ = oldMark;

  // Just one failure is armed, so it hits the first attempt and the retry goes through. The volume
  // of 1500 shows that the retry started from the unchanged 1000 block.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:status", QZ_boolean_result_failed_c), 0);
  const bool merge = true, retry = true;
  EXPECT_EQ(
      TW_BODY_boolean_with_retry(target_, 1, &tool_, &options, nullptr, &results_, &merge, nullptr, &retry, &pmark_),
      0);
  EXPECT_EQ(results_.result, QZ_boolean_result_success_c);
  EXPECT_NEAR(kfix::Volume(target_), 1500.0, 1e-6);
  EXPECT_FALSE(Alive(tool_));
  EXPECT_NE(pmark_, 0);
  // pmark_ now holds a fresh mark, which TearDown deletes; the old one is already gone.
  EXPECT_NE(pmark_, oldMark);
  EXPECT_FALSE(Alive(oldMark));
  // The caller's record is as it was: no merge flags, no pointer to a record of the call.
  EXPECT_EQ(std::memcmp(&options, &before, sizeof options), 0);
  EXPECT_EQ(options.matched_region, nullptr);
}

TEST_F(BooleanWithRetry, RetryWithoutAMarkPointerAnswers9999AndChangesNothing) {
  const bool retry = true;
  // The missing mark pointer is refused with the model untouched: the target keeps its 1000 and
  // the tool is not consumed.
  EXPECT_EQ(TW_BODY_boolean_with_retry(target_, 1, &tool_, nullptr, nullptr, &results_, nullptr, nullptr, &retry,
                                       nullptr),
            9999);
  EXPECT_NEAR(kfix::Volume(target_), 1000.0, 1e-6);
  EXPECT_TRUE(Alive(tool_));
}

TEST_F(BooleanWithRetry, KernelErrorOfTheRetryIsTheResult) {
  // A wire tool is refused by the kernel both times.
  QZ_tag_t line = 0, wire = 0;
  QZ_LINE_sf_t sf{{{{0, 0, 0}}, {{1, 0, 0}}}};
  ASSERT_EQ(QZ_LINE_create(&sf, &line), 0);
  QZ_INTERVAL_t bound{{0, 5}};
  ASSERT_EQ(QZ_CURVE_make_wire_body(1, &line, &bound, &wire), 0);
  const bool retry = true;
  // Unlike a failed result status, a kernel error comes back as the return value. The mark stays
  // set after this failure, so the caller still has to delete it; here TearDown does.
  EXPECT_EQ(
      TW_BODY_boolean_with_retry(target_, 1, &wire, nullptr, nullptr, &results_, nullptr, nullptr, &retry, &pmark_),
      QZ_ERROR_bad_boolean_tool);
  EXPECT_NE(pmark_, 0);
  EXPECT_NEAR(kfix::Volume(target_), 1000.0, 1e-6);
  // The fixture does not hold the wire, so the test deletes it itself.
  QZ_ENTITY_delete(1, &wire);
}

}  // namespace

namespace {

// A 30 x 10 sheet in z = 0 divided by lines at x = -5 and x = 5 into three faces, left to right.
QZ_tag_t ThreeFaceStrip(std::vector<int> *faces) {
  // The sheet spans x = -15 to 15 and y = -5 to 5, so each of the three faces is 10 x 10 with area
  // 100.
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(30, 10, nullptr, &sheet), 0);
  for (double x : {-5.0, 5.0}) {
    QZ_LINE_sf_t sf{{{{x, -5, 0}}, {{0, 1, 0}}}};
    QZ_tag_t line = 0;
    EXPECT_EQ(QZ_LINE_create(&sf, &line), 0);
    // The line starts at y = -5, so its parameters 0 to 10 run exactly from one long side of the
    // sheet to the other.
    EXPECT_EQ(QZ_BODY_imprint_curve(sheet, line, 0.0, 10.0, nullptr, nullptr, nullptr, nullptr), 0);
  }
  // The tests pick faces by position, which the body's own face order does not promise, so the
  // faces are sorted by their lowest x.
  std::vector<std::pair<double, int>> byX;
  for (int f : kfix::Ask(QZ_BODY_ask_faces, sheet)) {
    QZ_BOX_t b;
    EXPECT_EQ(QZ_TOPOL_find_box(f, &b), 0);
    byX.push_back({b.coord[0], f});
  }
  std::sort(byX.begin(), byX.end());
  faces->clear();
  for (auto &p : byX) faces->push_back(p.second);
  return sheet;
}

double Area(QZ_tag_t body) {
  // Sums over all faces of the body, so a strip that lost one of its three faces gives 300 - 100 =
  // 200.
  const std::vector<int> faces = kfix::Ask(QZ_BODY_ask_faces, body);
  double a = 0;
  EXPECT_EQ(QZ_TOPOL_eval_mass_props(static_cast<int>(faces.size()), faces.data(), 1.0, nullptr, &a, nullptr,
                                     nullptr, nullptr, nullptr),
            0);
  return a;
}

int BodiesInPartition() {
  // Compared before and after a call, the count reveals bodies that a failed rebuild left behind.
  QZ_tag_t partition = 0;
  EXPECT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  return static_cast<int>(kfix::Ask(QZ_PARTITION_ask_bodies, partition).size());
}

// The call may swap body_ for another body, so TearDown deletes whatever tag body_ holds at the
// end, not the one the test began with.
class DeleteFacesNoHeal : public ::testing::Test {
 protected:
  void TearDown() override {
    QZ_TEST_clear_failures();
    if (pmark_ && Alive(pmark_)) QZ_PMARK_delete(pmark_);
    if (body_ && Alive(body_)) QZ_ENTITY_delete(1, &body_);
  }
  void Lists(const std::vector<int> &all, const std::vector<int> &doomed) {
    for (int f : all) all_.add(f);
    for (int f : doomed) doomed_.add(f);
  }
  int body_ = 0, pmark_ = 0, code_ = 0;
  TAG_LIST all_, doomed_;
};

TEST_F(DeleteFacesNoHeal, SheetFacesComeOutOfTheSameBody) {
  std::vector<int> faces;
  body_ = ThreeFaceStrip(&faces);
  const int before = body_;
  Lists(faces, {faces[2]});
  // The normal path: the kernel deletion succeeds, the body keeps its tag and the list of doomed
  // faces is emptied.
  ASSERT_EQ(KrMDeleteFacesNoHeal(&body_, &all_, &doomed_, &pmark_, &code_), 0);
  EXPECT_EQ(body_, before);
  EXPECT_EQ(doomed_.valid_count(), 0);
  EXPECT_NEAR(Area(body_), 200.0, 1e-6);
  EXPECT_NE(pmark_, 0);
  EXPECT_EQ(code_, 0);
}

TEST_F(DeleteFacesNoHeal, FailedDeletionRebuildsTheSheetFromTheKeptFaces) {
  std::vector<int> faces;
  body_ = ThreeFaceStrip(&faces);
  const int before = body_;
  Lists(faces, {faces[0]});
  // Makes the direct deletion fail, which forces the fallback that builds a new sheet from the two
  // kept faces.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_delete_from_sheet_body", QZ_ERROR_modelling_failure), 0);
  ASSERT_EQ(KrMDeleteFacesNoHeal(&body_, &all_, &doomed_, &pmark_, &code_), 0);
  EXPECT_NE(body_, before);
  EXPECT_FALSE(Alive(before));
  EXPECT_EQ(doomed_.valid_count(), 0);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body_).size(), 2u);
  EXPECT_NEAR(Area(body_), 200.0, 1e-6);
}

TEST_F(DeleteFacesNoHeal, RebuildIntoTwoBodiesAnswers999AndLeavesNoBodyBehind) {
  std::vector<int> faces;
  body_ = ThreeFaceStrip(&faces);
  const int bodies = BodiesInPartition();
  Lists(faces, {faces[1]});  // the middle face: the kept ones do not touch
  ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_delete_from_sheet_body", QZ_ERROR_modelling_failure), 0);
  EXPECT_EQ(KrMDeleteFacesNoHeal(&body_, &all_, &doomed_, &pmark_, &code_), 999);
  // The two pieces were cleaned up again, and the original sheet is still there with its full area
  // of 300.
  EXPECT_EQ(BodiesInPartition(), bodies);
  EXPECT_TRUE(Alive(body_));
  EXPECT_NEAR(Area(body_), 300.0, 1e-6);
}

TEST_F(DeleteFacesNoHeal, SolidLosesItsFacesWithoutHealingAndBecomesASheet) {
  body_ = kfix::MakeBox(10, 20, 30);
  std::vector<int> faces = kfix::Ask(QZ_BODY_ask_faces, body_);
  int top = 0;
  for (int f : faces) {
    QZ_BOX_t b;
    ASSERT_EQ(QZ_TOPOL_find_box(f, &b), 0);
    // coord[2] is the lowest z of the box. The side faces start at the bottom, so only the face
    // lying flat at z = 30 passes.
    if (b.coord[2] > 29.9) top = f;
  }
  Lists(faces, {top});
  ASSERT_EQ(KrMDeleteFacesNoHeal(&body_, &all_, &doomed_, &pmark_, &code_), 0);
  int type = 0;
  ASSERT_EQ(QZ_BODY_ask_type(body_, &type), 0);
  EXPECT_EQ(type, QZ_BODY_type_sheet_c);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body_).size(), 5u);
  // Four sides and the bottom: 2 * (300 + 600) + 200 = 2000. The open top is not closed by a new
  // face.
  EXPECT_NEAR(Area(body_), 2 * (10 * 30 + 20 * 30) + 10 * 20, 1e-6);
  EXPECT_EQ(doomed_.valid_count(), 0);
}

}  // namespace

}  // namespace face_delete_retry_test
