// The imprint wrappers: each names its call (or takes the current names), keeps the journal of a
// failed call, and checks the bodies its rule names under switch 20.
#include "kernelaccess/kernel_wrappers_imprint.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/debug_switches.h"
#include "base/module_values.h"
#include "diagnostics/kernel_call_names.h"
#include "kernel_fixtures.h"
#include "wrapper_fixtures.h"

namespace kernel_wrappers_imprint_test {

namespace {

using wfix::ApiName;
using wfix::ClearTemp;
using wfix::Journals;

// A 20 x 20 sheet in z = 0, a line above it and one on it (both along x), and an upright square
// through the sheet's middle.
struct Model {
  QZ_tag_t sheet = 0, face = 0, region = 0, above = 0, on = 0, square = 0;
  QZ_INTERVAL_t iv{{-50, 50}};
  QZ_VECTOR_t down{{0, 0, -1}};
  Model() {
    EXPECT_EQ(QZ_BODY_create_sheet_rectangle(20, 20, nullptr, &sheet), 0);
    face = kfix::Ask(QZ_BODY_ask_faces, sheet)[0];
    region = kfix::Ask(QZ_BODY_ask_regions, sheet)[0];
    QZ_LINE_sf_t a{{{{0, 3, 3}}, {{1, 0, 0}}}}, b{{{{0, 3, 0}}, {{1, 0, 0}}}};
    EXPECT_EQ(QZ_LINE_create(&a, &above), 0);
    EXPECT_EQ(QZ_LINE_create(&b, &on), 0);
    QZ_AXIS2_sf_t upright{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
    EXPECT_EQ(QZ_BODY_create_sheet_rectangle(200, 200, &upright, &square), 0);
  }
  ~Model() {
    QZ_tag_t all[] = {sheet, above, on, square};
    QZ_ENTITY_delete(4, all);
  }
};

struct Row {
  const char *kernel;   // the kernel function, armed to fail
  const char *journal;  // the journal a failed call leaves
  bool checked;         // bodies checked after success
  std::function<int(Model &)> call;
};

int Tracked(int code, QZ_TOPOL_track_r_t *t) {
  QZ_TOPOL_track_r_f(t);
  return code;
}

// Takes the array's address, not its value: the array is read only after the call that fills
// it, whatever order the arguments are evaluated in.
int Listed(int code, QZ_tag_t **edges) {
  QZ_MEMORY_free(*edges);
  return code;
}

const std::vector<Row> &Rows() {
  static const std::vector<Row> rows = {
      {"QZ_FACE_imprint_cus_normal", "QZ_FACE_imprint_cus_normal_imp.XML", false,
       [](Model &m) {
         QZ_TOPOL_track_r_t t{};
         return Tracked(TW_QZ_FACE_imprint_cus_normal(1, &m.face, 1, &m.above, &m.iv, 1e-5, nullptr, &t), &t);
       }},
      {"QZ_BODY_imprint_curves_normal", "QZ_BODY_imprint_curves_normal_imp.XML", false,
       [](Model &m) {
         int n = 0;
         QZ_tag_t *edges = nullptr;
         return Listed(TW_QZ_BODY_imprint_curves_normal(m.sheet, 1, &m.above, &m.iv, 1e-5, &n, &edges), &edges);
       }},
      {"QZ_FACE_imprint_cus_vec", "QZ_FACE_imprint_cus_vec_imp.XML", false,
       [](Model &m) {
         QZ_TOPOL_track_r_t t{};
         return Tracked(TW_QZ_FACE_imprint_cus_vec(1, &m.face, 1, &m.above, &m.iv, &m.down, 1e-8, nullptr, &t), &t);
       }},
      {"QZ_BODY_imprint_cus_vec", "QZ_BODY_imprint_cus_vec_imp.XML", false,
       [](Model &m) {
         QZ_TOPOL_track_r_t t{};
         return Tracked(TW_QZ_BODY_imprint_cus_vec(m.sheet, 1, &m.above, &m.iv, &m.down, 1e-8, nullptr, &t), &t);
       }},
      {"QZ_FACE_imprint_cus_isoclin", "QZ_FACE_imprint_cus_isoclin_imp.XML", false,
       [](Model &m) {
         QZ_TOPOL_track_r_t t{};
         QZ_VECTOR_t slanted{{1, 0, -1}};
         return Tracked(TW_QZ_FACE_imprint_cus_isoclin(1, &m.face, &slanted, M_PI / 4, 1e-6, nullptr, &t), &t);
       }},
      {"QZ_FACE_imprint_cus_vector", "imp.XML", false,
       [](Model &m) {
         int n = 0;
         QZ_tag_t *edges = nullptr;
         return Listed(TW_QZ_FACE_imprint_cus_vector(1, &m.face, 1, &m.above, &m.iv, &m.down, 1e-8, &n, &edges),
                       &edges);
       }},
      {"QZ_BODY_imprint_curves_vector", "imp.XML", false,
       [](Model &m) {
         int n = 0;
         QZ_tag_t *edges = nullptr;
         return Listed(TW_QZ_BODY_imprint_curves_vector(m.sheet, 1, &m.above, &m.iv, &m.down, 1e-8, &n, &edges),
                       &edges);
       }},
      {"QZ_BODY_imprint_cus_normal", "QZ_BODY_imprint_cus_normal_imp.XML", true,
       [](Model &m) {
         QZ_TOPOL_track_r_t t{};
         return Tracked(TW_QZ_BODY_imprint_cus_normal(m.sheet, 1, &m.above, &m.iv, 1e-5, nullptr, &t), &t);
       }},
      {"QZ_REGION_imprint_curve", "QZ_REGION_imprint_curve_imp.XML", true,
       [](Model &m) {
         int n = 0;
         QZ_tag_t *edges = nullptr;
         return Listed(TW_QZ_REGION_imprint_curve(m.region, m.on, -50, 50, &n, &edges, nullptr, nullptr), &edges);
       }},
      {"QZ_BODY_imprint_body", "QZ_BODY_imprint_body_imp.XML", true,
       [](Model &m) {
         QZ_BODY_imprint_o_t o{3, QZ_LOGICAL_true, QZ_LOGICAL_false, nullptr, {22780, 22790, 22780, 22790}};
         QZ_imprint_r_t r{};
         const int code = TW_QZ_BODY_imprint_body(m.sheet, m.square, &o, &r);
         QZ_imprint_r_f(&r);
         return code;
       }},
  };
  return rows;
}

class ImprintWrappers : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearTemp();
    TWSetCurrentFeatureName(TWWideString("imp"));
    TWSetDebugSwitchValue(19, 1);
  }
  void TearDown() override {
    wfix::ResetWrapperState({19, 20, 28});
    TWClearCurrentFeatureName();
  }
};

TEST_F(ImprintWrappers, FailedCallKeepsItsJournalUnderTheCallName) {
  // Without a current API name each call journals under its own (or, for the two wrappers
  // without one, under the feature name alone) and clears it again; a current name is used
  // and left set.
  for (const char *current : {"", "outer"}) {
    TWSetCurrentApiName(TWWideString(current));
    for (const Row &r : Rows()) {
      SCOPED_TRACE(std::string(r.kernel) + " with current name '" + current + "'");
      ClearTemp();
      Model m;
      QZ_TEST_fail_next(r.kernel, 926);
      EXPECT_EQ(r.call(m), 926);
      EXPECT_EQ(ApiName(), current);
      EXPECT_EQ(Journals(), std::vector<std::string>{*current ? std::string("outer_imp.XML") : r.journal});
    }
  }
}

TEST_F(ImprintWrappers, SucceedingCallChecksWhatItsRuleNames) {
  TWSetDebugSwitchValue(20, 1);
  for (const Row &r : Rows()) {
    SCOPED_TRACE(r.kernel);
    ClearTemp();
    {
      Model m;
      EXPECT_EQ(r.call(m), 0);
      EXPECT_TRUE(Journals().empty());  // checked or not, all went well
    }
    // A failing body check keeps the journal of a checked call; the call's code stays 0.
    Model m;
    QZ_TEST_fail_next("QZ_BODY_check", 926);
    EXPECT_EQ(r.call(m), 0);
    EXPECT_EQ(Journals().size(), r.checked ? 1u : 0u);
    int n = 0;
    QZ_check_fault_t *faults = nullptr;
    EXPECT_EQ(QZ_BODY_check(m.sheet, nullptr, &n, &faults), r.checked ? 0 : 926);  // still armed when unchecked
    QZ_MEMORY_free(faults);
    QZ_TEST_clear_failures();
  }
}

}  // namespace

}  // namespace kernel_wrappers_imprint_test
