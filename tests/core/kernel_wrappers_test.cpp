// The wrapper rules: call names, journals kept or deleted by switches 19 and 28, body checks
// under switch 20, and the exceptions of the boolean and swept-tool wrappers.
#include "core/kernel_wrappers.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/debug_switches.h"
#include "core/kernel_call_names.h"
#include "core/module_values.h"
#include "kernel_fixtures.h"
#include "os/os.h"

namespace fs = std::filesystem;

namespace {

// Checks what the kernel wrappers do around a call: which journal files stay, when the result body
// is checked and what happens to the current API name. The fixture empties the temporary folder
// and builds a box and a cylinder; Unite sends them through the boolean wrapper, and Journals and
// ApiName read the traces it leaves. Failures are armed by kernel function name before the call.
// Switches, armed failures and the API name outlive a single call, so TearDown resets them.
std::vector<std::string> Journals() {
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(TWOsGetTempFolder()))
    if (e.path().extension() == ".XML") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ApiName() {
  TWWideString copy(TWCurrentApiName);
  return TWWideString_narrow_c_str(&copy);
}

class Wrappers : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto &e : fs::directory_iterator(TWOsGetTempFolder())) fs::remove_all(e.path());
    target_ = kfix::MakeBox(10, 10, 10);
    tool_ = kfix::MakeCylinder(2, 30);
  }
  void TearDown() override {
    for (int id : {19, 20, 28, 32}) TWSetDebugSwitchValue(id, 0);
    QZ_TEST_clear_failures();
    TWClearCurrentApiName();
    for (int b : {target_, tool_}) {
      // A successful unite uses up the tool body, so its tag may no longer be an entity that can
      // be deleted.
      QZ_logical_t is = 0;
      QZ_ENTITY_is(b, &is);
      if (is) QZ_ENTITY_delete(1, &b);
    }
  }
  int Unite() {
    QZ_BODY_boolean_o_t options;
    QZ_BODY_boolean_o_m(&options);
    QZ_boolean_r_t results{};
    const int code = TW_QZ_BODY_boolean_2(target_, 1, &tool_, &options, nullptr, &results);
    QZ_boolean_r_f(&results);
    return code;
  }
  // True when an armed check failure is still pending, i.e. the wrapper ran no check.
  bool CheckWasSkipped() {
    int n = 0;
    QZ_check_fault_t *f = nullptr;
    // The direct call meets an armed failure if nothing has used it up yet, so 926 means the
    // wrapper did not reach its own check.
    const int code = QZ_BODY_check(target_, nullptr, &n, &f);
    QZ_MEMORY_free(f);
    return code == 926;
  }
  int target_ = 0, tool_ = 0;
};

TEST_F(Wrappers, SwitchesDecideWhichJournalsStay) {
  // Switch 28 keeps the journal even of a successful call; switch 19 keeps it when something
  // failed, either the call itself or the check that switch 20 turns on.
  const struct {
    int s19, s20, s28;
    const char *armed;  // kernel function armed to fail with 926, or null
    int code;
    bool journalKept;
  } rows[] = {
      {0, 0, 0, nullptr, 0, false},
      {0, 0, 0, "QZ_BODY_boolean_2", 926, false},
      {1, 0, 0, nullptr, 0, false},
      {1, 0, 0, "QZ_BODY_boolean_2", 926, true},
      {0, 0, 1, nullptr, 0, true},
      {1, 1, 0, "QZ_BODY_check", 0, true},  // the check fails: journal kept, code unchanged
      {1, 1, 0, nullptr, 0, false},
  };
  for (const auto &r : rows) {
    // Every row starts from new bodies and an empty folder, since the row before may have used up
    // the tool.
    TearDown();
    SetUp();
    TWSetDebugSwitchValue(19, r.s19);
    TWSetDebugSwitchValue(20, r.s20);
    TWSetDebugSwitchValue(28, r.s28);
    if (r.armed) QZ_TEST_fail_next(r.armed, 926);
    EXPECT_EQ(Unite(), r.code);
    EXPECT_EQ(ApiName(), "");  // the name this wrapper set is cleared
    const auto journals = Journals();
    if (r.journalKept) {
      ASSERT_EQ(journals.size(), 1u) << r.s19 << r.s20 << r.s28;
      EXPECT_EQ(journals[0], "QZ_BODY_boolean_2.XML");
    } else {
      EXPECT_TRUE(journals.empty()) << r.s19 << r.s20 << r.s28 << " " << (r.armed ? r.armed : "");
    }
  }
}

TEST_F(Wrappers, CurrentNamesNameTheJournalAndStaySet) {
  TWSetCurrentApiName(TWWideString("step/one"));
  TWSetCurrentFeatureName(TWWideString("rib_union1"));
  TWSetDebugSwitchValue(28, 1);
  EXPECT_EQ(Unite(), 0);
  // TearDown does not clear the feature name, so the test does it itself.
  TWClearCurrentFeatureName();
  EXPECT_EQ(ApiName(), "step_one");
  EXPECT_EQ(Journals(), std::vector<std::string>{"step_one_rib_union1.XML"});
}

TEST_F(Wrappers, FailedBooleanResultIsNotChecked) {
  TWSetDebugSwitchValue(19, 1);
  TWSetDebugSwitchValue(20, 1);
  // The :status suffix changes the reported result, not the return code, so Unite still returns 0.
  QZ_TEST_fail_next("QZ_BODY_boolean_2:status", QZ_boolean_result_failed_c);
  QZ_TEST_fail_next("QZ_BODY_check", 926);
  EXPECT_EQ(Unite(), 0);
  EXPECT_TRUE(CheckWasSkipped());
  EXPECT_EQ(Journals().size(), 1u);  // a failed boolean keeps its journal

  // A boolean that ends with no result is checked.
  TearDown();
  SetUp();
  TWSetDebugSwitchValue(20, 1);
  QZ_TEST_fail_next("QZ_BODY_boolean_2:status", QZ_boolean_result_no_result_c);
  QZ_TEST_fail_next("QZ_BODY_check", 926);
  EXPECT_EQ(Unite(), 0);
  EXPECT_FALSE(CheckWasSkipped());
}

TEST_F(Wrappers, CallerNamedSheetWrapperAlwaysClearsTheName) {
  // The name passed to the wrapper replaces outer, and afterwards the name is empty rather than
  // outer again.
  TWSetCurrentApiName(TWWideString("outer"));
  int face = 0, n = 0;
  QZ_tag_t *bodies = nullptr;
  ASSERT_EQ(QZ_BODY_ask_first_face(target_, &face), 0);
  TWSetDebugSwitchValue(28, 1);
  ASSERT_EQ(TW_QZ_FACE_make_sheet_bodies(TWWideString("inner"), 1, &face, nullptr, &n, &bodies, false), 0);
  ASSERT_EQ(n, 1);
  QZ_ENTITY_delete(1, bodies);
  QZ_MEMORY_free(bodies);
  EXPECT_EQ(ApiName(), "");
  EXPECT_EQ(Journals(), std::vector<std::string>{"inner.XML"});
}

TEST(OwningBody, ByClass) {
  const int box = kfix::MakeBox();
  int face = 0, edge = 0, body = -1;
  QZ_BODY_ask_first_face(box, &face);
  QZ_BODY_ask_first_edge(box, &edge);
  for (int e : {face, edge}) {
    EXPECT_EQ(TWGetOwningBody(e, &body), 0);
    EXPECT_EQ(body, box);
  }
  // A body does not count as its own owner: it gives 0, as does tag 0. Starting from -1 shows that
  // the 0 was really written.
  for (int e : {box, 0}) {
    body = -1;
    EXPECT_EQ(TWGetOwningBody(e, &body), 0);
    EXPECT_EQ(body, 0);
  }
  int surf = 0;
  // A surface gives 0 although the face it came from lies in the box.
  QZ_FACE_ask_surf(face, &surf);
  EXPECT_EQ(TWGetOwningBody(surf, &body), 0);
  EXPECT_EQ(body, 0);
  QZ_ENTITY_delete(1, &box);
}

}  // namespace
