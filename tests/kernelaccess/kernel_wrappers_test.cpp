// The wrapper rules: call names, journals kept or deleted by switches 19 and 28, body checks
// under switch 20, and the exceptions of the boolean and swept-tool wrappers.
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/kernel_wrappers_sweep.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/debug_switches.h"
#include "base/module_values.h"
#include "diagnostics/kernel_call_names.h"
#include "kernel_fixtures.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/version_options.h"
#include "os/os.h"
#include "wrapper_fixtures.h"

namespace kernel_wrappers_test {

namespace fs = std::filesystem;

namespace {

using wfix::ApiName;
using wfix::Journals;

// Gives each test a fresh box, a fresh cylinder of radius 2 and an empty temp folder, so that a
// journal found after a call comes from that call. Unite drives the boolean wrapper, and
// CheckWasSkipped tells from an armed failure whether a wrapper ran a body check. Tests that go
// through several cases call TearDown and SetUp themselves in between.
class Wrappers : public ::testing::Test {
 protected:
  void SetUp() override {
    wfix::ClearTemp();
    target_ = kfix::MakeBox(10, 10, 10);
    tool_ = kfix::MakeCylinder(2, 30);
  }
  void TearDown() override {
    // Switch 5 is not in this list, so the test that turns it on has to turn it off itself.
    wfix::ResetWrapperState({19, 20, 28, 32});
    // The call under test may have used up a body, so only tags still alive are deleted.
    for (int b : {target_, tool_})
      if (kfix::Alive(b)) QZ_ENTITY_delete(1, &b);
  }
  // Hands back the wrapper's code and drops the status in the results record, so a boolean that
  // fails only through its record still gives 0 here.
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
    // QZ_BODY_check must have been armed with 926 beforehand. This call takes the failure if it is
    // still pending; if the wrapper's own check took it first, the box is checked normally and the
    // code differs. Asking uses the failure up, so one arming answers one question.
    const int code = QZ_BODY_check(target_, nullptr, &n, &f);
    QZ_MEMORY_free(f);
    return code == 926;
  }
  int target_ = 0, tool_ = 0;
};

// Switch 28 keeps the journal even of a call that succeeds. Switch 19 keeps it only when something
// went wrong: the kernel's own code, or the body check that switch 20 adds. With all three at 0
// even a call failing with 926 leaves nothing.
TEST_F(Wrappers, SwitchesDecideWhichJournalsStay) {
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
    // The fixture has already run SetUp once, and the previous row may have united its bodies and
    // left a journal. Without this pair a kept journal of one row would be counted in the next.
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
      // Asserted rather than expected, because the next line reads journals[0] and must not run on
      // an empty list.
      ASSERT_EQ(journals.size(), 1u) << r.s19 << r.s20 << r.s28;
      EXPECT_EQ(journals[0], "QZ_BODY_boolean_2.XML");
    } else {
      EXPECT_TRUE(journals.empty()) << r.s19 << r.s20 << r.s28 << " " << (r.armed ? r.armed : "");
    }
  }
}

// A name set by the caller replaces the kernel function's name in the journal, and the wrapper
// leaves it set because it did not set it itself. The slash is not usable in a file name and
// becomes an underscore: "step/one" with feature "rib_union1" gives step_one_rib_union1.XML.
TEST_F(Wrappers, CurrentNamesNameTheJournalAndStaySet) {
  TWSetCurrentApiName(TWWideString("step/one"));
  TWSetCurrentFeatureName(TWWideString("rib_union1"));
  // The boolean succeeds here, so only switch 28 makes it leave a journal whose name can be read.
  TWSetDebugSwitchValue(28, 1);
  EXPECT_EQ(Unite(), 0);
  TWClearCurrentFeatureName();
  EXPECT_EQ(ApiName(), "step_one");
  EXPECT_EQ(Journals(), std::vector<std::string>{"step_one_rib_union1.XML"});
}

// The kernel can return 0 while its record says the boolean failed. The wrapper passes the 0 on,
// but for switch 19 it counts as a failure, and the body check is left out although switch 20 is
// on.
TEST_F(Wrappers, FailedBooleanResultIsNotChecked) {
  TWSetDebugSwitchValue(19, 1);
  TWSetDebugSwitchValue(20, 1);
  // The ":status" suffix arms the status in the record instead of the returned code, which is why
  // Unite still answers 0.
  QZ_TEST_fail_next("QZ_BODY_boolean_2:status", QZ_boolean_result_failed_c);
  QZ_TEST_fail_next("QZ_BODY_check", 926);
  EXPECT_EQ(Unite(), 0);
  EXPECT_TRUE(CheckWasSkipped());
  EXPECT_EQ(Journals().size(), 1u);  // a failed boolean keeps its journal

  // A boolean that ends with no result is checked.
  TearDown();
  SetUp();
  // Only the check matters in this half, so switch 19 stays off.
  TWSetDebugSwitchValue(20, 1);
  QZ_TEST_fail_next("QZ_BODY_boolean_2:status", QZ_boolean_result_no_result_c);
  QZ_TEST_fail_next("QZ_BODY_check", 926);
  // The check that runs here fails with 926, yet the wrapper's answer stays 0: a failed check
  // never replaces the boolean's code.
  EXPECT_EQ(Unite(), 0);
  EXPECT_FALSE(CheckWasSkipped());
}

// This wrapper takes its name as an argument. "inner" wins over the "outer" set before and names
// the journal, and afterwards the name is empty: "outer" is not put back.
TEST_F(Wrappers, CallerNamedSheetWrapperAlwaysClearsTheName) {
  TWSetCurrentApiName(TWWideString("outer"));
  int face = 0, n = 0;
  QZ_tag_t *bodies = nullptr;
  ASSERT_EQ(QZ_BODY_ask_first_face(target_, &face), 0);
  TWSetDebugSwitchValue(28, 1);
  ASSERT_EQ(TW_QZ_FACE_make_sheet_bodies(TWWideString("inner"), 1, &face, nullptr, &n, &bodies, false), 0);
  ASSERT_EQ(n, 1);
  // The tag is read out of the array, so the body has to be deleted before the array is freed.
  QZ_ENTITY_delete(1, bodies);
  QZ_MEMORY_free(bodies);
  EXPECT_EQ(ApiName(), "");
  EXPECT_EQ(Journals(), std::vector<std::string>{"inner.XML"});
}

// A straight wire from a to b.
QZ_tag_t Segment(QZ_VECTOR_t a, QZ_VECTOR_t b) {
  // The two points must differ, since the direction is divided by this length. For (0,0,0) to
  // (0,0,40) it is 40 and the direction becomes (0,0,1).
  const double len = std::sqrt((b.coord[0] - a.coord[0]) * (b.coord[0] - a.coord[0]) +
                               (b.coord[1] - a.coord[1]) * (b.coord[1] - a.coord[1]) +
                               (b.coord[2] - a.coord[2]) * (b.coord[2] - a.coord[2]));
  QZ_LINE_sf_t sf{{a, {{(b.coord[0] - a.coord[0]) / len, (b.coord[1] - a.coord[1]) / len,
                        (b.coord[2] - a.coord[2]) / len}}}};
  QZ_tag_t line = 0, wire = 0;
  EXPECT_EQ(QZ_LINE_create(&sf, &line), 0);
  // With a unit direction the line's parameter is the distance from a, so the range 0 to len ends
  // exactly at b.
  QZ_INTERVAL_t range{{0, len}};
  EXPECT_EQ(QZ_CURVE_make_wire_body(1, &line, &range, &wire), 0);
  return wire;
}

TEST_F(Wrappers, SweptToolAnswersTheFirstStatusOfItsRecord) {
  QZ_tag_t path = Segment({{0, 0, 0}}, {{0, 0, 40}});
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(4, 4, nullptr, &sheet), 0);
  // Under switch 19 the good sweep must leave no journal and the refused one must leave exactly
  // one, so both halves run without clearing the temp folder.
  TWSetDebugSwitchValue(19, 1);
  QZ_BODY_swept_tool_r_t made{};
  ASSERT_EQ(TW_QZ_BODY_make_swept_tool(sheet, path, nullptr, &made), 0);
  ASSERT_NE(made.body, 0);
  // The 4 x 4 sheet carried 40 along z gives 640.
  EXPECT_NEAR(kfix::Volume(made.body), 4 * 4 * 40, 1e-6);
  EXPECT_TRUE(Journals().empty());
  QZ_ENTITY_delete(1, &made.body);
  QZ_BODY_swept_tool_r_f(&made);

  // A solid tool is refused through the record while the kernel's code is 0.
  QZ_BODY_swept_tool_r_t refused{};
  EXPECT_EQ(TW_QZ_BODY_make_swept_tool(target_, path, nullptr, &refused), QZ_sweep_status_bad_profile_c);
  EXPECT_EQ(Journals(), std::vector<std::string>{"QZ_BODY_make_swept_tool.XML"});
  QZ_BODY_swept_tool_r_f(&refused);
  QZ_ENTITY_delete(1, &path);
  QZ_ENTITY_delete(1, &sheet);

  // The first status in the list wins even over a kernel code of 926. With a count of 0 the
  // kernel's code passes through, and the list may then be null.
  const int statuses[] = {21583, 21584};
  EXPECT_EQ(TWSweptToolResultCode(0, 2, statuses), 21583);
  EXPECT_EQ(TWSweptToolResultCode(926, 1, statuses), 21583);
  EXPECT_EQ(TWSweptToolResultCode(926, 0, statuses), 926);
  EXPECT_EQ(TWSweptToolResultCode(0, 0, nullptr), 0);
}

// The top face (z = 30) of the 10 x 20 x 30 box.
QZ_tag_t TopFace(QZ_tag_t box) {
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, box)) {
    QZ_BOX_t b;
    QZ_TOPOL_find_box(f, &b);
    // Elements 2 and 5 are the low and high z of the box. Both are 30 only for the flat top; a
    // side face also reaches 30 but starts lower. When no face fits, the answer is 0.
    if (std::fabs(b.coord[2] - 30) < 1e-9 && std::fabs(b.coord[5] - 30) < 1e-9) return f;
  }
  return 0;
}

TEST_F(Wrappers, LocalStatusDecidesWhetherTheJournalStays) {
  const QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t top = TopFace(box);
  TWSetDebugSwitchValue(19, 1);
  QZ_local_r_t r{};
  // A cylinder of radius 2 cannot be offset inwards by 3.
  const int code = TW_QZ_BODY_offset_2(tool_, -3, 1e-6, nullptr, nullptr, &r);
  // The refusal may come as a code or as a status in the record; either one must keep the journal.
  EXPECT_TRUE(code != 0 || r.status != QZ_local_status_ok_c);
  QZ_local_r_f(&r);
  EXPECT_EQ(Journals(), std::vector<std::string>{"QZ_BODY_offset_2.XML"});

  // A face change under an old feature context: the padded options copy reaches the kernel.
  wfix::ClearTemp();
  // The context is global, so it is reset straight after the call, before any expectation.
  TWSetFeatureTypeAndComputeVersion(128, 0);
  QZ_FACE_change_t change{QZ_FACE_change_offset_c, 1.0, 0, 0, QZ_LOGICAL_false};
  QZ_FACE_change_o_t options{9, QZ_check_fa_fa_yes_c};
  // Points the one face at entry 0 of the list of changes.
  const int index = 0;
  EXPECT_EQ(TW_QZ_FACE_change(1, &top, &index, 1, &change, 1e-6, &options, nullptr, &r), 0);
  (void)TWResetFeatureTypeAndComputeVersion();
  EXPECT_EQ(r.status, QZ_local_status_ok_c);
  QZ_local_r_f(&r);
  // The top moves out by 1.0, from z = 30 to 31, so the volume goes from 6000 to 6200.
  EXPECT_NEAR(kfix::Volume(box), 10 * 20 * 31, 1e-6);
  EXPECT_EQ(options.o_t_version, 9);  // the caller's record is untouched
  EXPECT_TRUE(Journals().empty());
  QZ_ENTITY_delete(1, &box);
}

TEST_F(Wrappers, ReplacedSurfaceDumpLeavesTheModelAlone) {
  const QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t top = TopFace(box);
  // The new plane lies 2 above the top face, so replacing the surface raises the volume from 6000
  // to 6400.
  QZ_PLANE_sf_t sf{{{{0, 0, 32}}, {{0, 0, 1}}, {{1, 0, 0}}}};
  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  const QZ_logical_t sense = QZ_LOGICAL_true;
  QZ_FACE_replace_surfs_o_t options{};
  options.o_t_version = 6;
  options.check_fa_fa = QZ_check_fa_fa_yes_c;
  TWSetDebugSwitchValue(5, 1);
  QZ_local_r_t r{};
  const int code = TW_QZ_FACE_replace_surfs_3(1, &top, &plane, &sense, 1e-6, &options, nullptr, &r);
  // Turned off before the assertion, which would leave the test with the switch still on.
  TWSetDebugSwitchValue(5, 0);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(r.status, QZ_local_status_ok_c);
  QZ_local_r_f(&r);
  EXPECT_NEAR(kfix::Volume(box), 10 * 20 * 32, 1e-6);

  // The report names entities by identifier, not by tag, so both are looked up for the expected
  // text.
  int topId = 0, planeId = 0;
  QZ_ENTITY_ask_identifier(top, &topId);
  QZ_ENTITY_ask_identifier(plane, &planeId);
  std::ifstream in(std::string(TWOsGetTempFolder()) + "Replace_Face.REP");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("Identifiers of faces : Face Id : " + std::to_string(topId) +
                            " Surf Id : " + std::to_string(planeId) + " Sense : 1\n"),
            std::string::npos);
  EXPECT_NE(text.str().find("Options : \t QZ_check_fa_fa_yes_c \n\t edge_data : "), std::string::npos);
  EXPECT_TRUE(fs::exists(std::string(TWOsGetTempFolder()) + "target.brep"));
  // No construction geometry was left in the part, and no extra body either.
  int nGeoms = -1;
  ASSERT_EQ(QZ_PART_ask_geoms(box, &nGeoms, nullptr), 0);
  EXPECT_EQ(nGeoms, 0);
  QZ_ENTITY_delete(1, &box);
}

// Wrappers whose journal stays exactly when the call returns an error, under their own names;
// the face boolean of the newer kind runs no check after an error.
TEST_F(Wrappers, ErrorKeepsTheJournalOfFaceAndEnquiryWrappers) {
  const std::vector<QZ_tag_t> targetFaces = kfix::Ask(QZ_BODY_ask_faces, target_);
  const std::vector<QZ_tag_t> toolFaces = kfix::Ask(QZ_BODY_ask_faces, tool_);
  const QZ_tag_t edge = kfix::Ask(QZ_BODY_ask_edges, target_).at(0);
  const struct {
    const char *kernel, *journal;
    bool succeeds;  // on the box and cylinder as they are
    std::function<int()> call;
  } rows[] = {
      {"QZ_TOPOL_clash", "qz_topol_clash.XML", true,
       [&] {
         QZ_TOPOL_clash_o_t options{2, QZ_LOGICAL_true, QZ_LOGICAL_false, {}};
         int n = 0;
         QZ_clash_t *clashes = nullptr;
         const int code = TW_QZ_TOPOL_clash(1, &target_, 1, &tool_, &options, &n, &clashes);
         QZ_MEMORY_free(clashes);
         return code;
       }},
      {"QZ_BODY_identify_facesets", "QZ_BODY_identify_facesets.XML", false,
       [&] {
         QZ_BODY_identify_facesets_o_t options;
         TWInitIdentifyFacesetsOptions(&options);
         QZ_BODY_identify_facesets_r_t results;
         // Initialised before the call because the result is freed afterwards even when the armed
         // failure makes the call return early.
         TWInitIdentifyFacesetsResult(&results);
         const int code = TW_QZ_BODY_identify_facesets(target_, tool_, 0, nullptr, nullptr, 0, nullptr, nullptr,
                                                       &options, &results);
         (void)TWFreeIdentifyFacesetsResult(&results);
         return code;
       }},
      {"QZ_EDGE_find_deviation", "QZ_EDGE_find_deviation.XML", true,
       [&] {
         int n = 0;
         double *deviations = nullptr;
         const int code = TW_QZ_EDGE_find_deviation(edge, edge, nullptr, &n, &deviations, nullptr, nullptr);
         QZ_MEMORY_free(deviations);
         return code;
       }},
      {"QZ_FACE_boolean", "QZ_FACE_boolean.XML", false,
       [&] {
         int n = 0;
         QZ_tag_t *bodies = nullptr;
         const int code = TW_QZ_FACE_boolean(1, &targetFaces[0], 1, &toolFaces[0], nullptr, &n, &bodies);
         QZ_MEMORY_free(bodies);
         return code;
       }},
      {"QZ_FACE_boolean_2", "QZ_FACE_boolean_2.XML", false,
       [&] {
         QZ_boolean_r_t results{};
         const int code = TW_QZ_FACE_boolean_2(1, &targetFaces[0], 1, &toolFaces[0], nullptr, nullptr, &results);
         QZ_boolean_r_f(&results);
         return code;
       }},
  };
  // The rows share one box and one cylinder, with no new SetUp in between. The face booleans,
  // which can change them, therefore come after the enquiries.
  for (const auto &r : rows) {
    for (bool armed : {true, false}) {
      wfix::ClearTemp();
      TWSetDebugSwitchValue(19, 1);
      TWSetDebugSwitchValue(20, 1);
      if (armed) {
        QZ_TEST_fail_next(r.kernel, 926);
        // Armed together with the row's own function: that failure ends the call, and this one
        // must still be pending when CheckWasSkipped looks.
        QZ_TEST_fail_next("QZ_BODY_check", 926);
      }
      const int code = r.call();
      if (armed) {
        EXPECT_EQ(code, 926) << r.kernel;
        EXPECT_TRUE(CheckWasSkipped()) << r.kernel;
      } else if (r.succeeds) {
        EXPECT_EQ(code, 0) << r.kernel;
      }
      EXPECT_EQ(ApiName(), "") << r.kernel;
      // The expected list follows from the code actually returned, so rows not marked as
      // succeeding are held to the same rule whether they fail or not.
      EXPECT_EQ(Journals(), code ? std::vector<std::string>{r.journal} : std::vector<std::string>{})
          << r.kernel << " " << code;
      // Keeps a failure nobody took from reaching the next row.
      QZ_TEST_clear_failures();
    }
  }
}

// The part's groups go; its faces and edges stay.
TEST(VYGroups, DeletedWithTheBodyUntouched) {
  QZ_tag_t box = kfix::MakeBox(10, 10, 10), other = kfix::MakeBox(4, 4, 4);
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, box);
  QZ_tag_t g1 = 0, g2 = 0, kept = 0;
  ASSERT_EQ(QZ_TEST_create_group(box, 2, faces.data(), &g1), 0);
  // Takes the fourth face, so the two groups have no face in common.
  ASSERT_EQ(QZ_TEST_create_group(box, 1, faces.data() + 3, &g2), 0);
  ASSERT_EQ(QZ_TEST_create_group(other, 0, nullptr, &kept), 0);
  const QZ_tag_t both[] = {box, other};
  // The count of 1 covers only the box, so the group of the second body must survive.
  EXPECT_EQ(TWDeleteVYGroupsOfBodies(1, both), 0);
  EXPECT_TRUE(kfix::Ask(QZ_PART_ask_groups, box).empty());
  EXPECT_EQ(kfix::Ask(QZ_PART_ask_groups, other), std::vector<QZ_tag_t>{kept});
  for (QZ_tag_t g : {g1, g2}) {
    // Starts true, so an answer never written would fail the expectation below.
    QZ_logical_t is = QZ_LOGICAL_true;
    ASSERT_EQ(QZ_ENTITY_is(g, &is), 0);
    EXPECT_FALSE(is);
  }
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, box), faces);
  EXPECT_NEAR(kfix::Volume(box), 1000, 1e-6);
  int n = -1;
  QZ_check_fault_t *list = nullptr;
  EXPECT_EQ(QZ_BODY_check(box, nullptr, &n, &list), 0);
  EXPECT_EQ(n, 0);
  QZ_MEMORY_free(list);
  EXPECT_EQ(TWDeleteVYGroups(0), QZ_ERROR_not_an_entity);
  QZ_ENTITY_delete(2, both);
}

// Only topology inside a body has an owner here. A body itself, tag 0 and a surface all answer
// body 0 with code 0, so callers must look at the body and not at the code.
TEST(OwningBody, ByClass) {
  const int box = kfix::MakeBox();
  int face = 0, edge = 0, body = -1;
  QZ_BODY_ask_first_face(box, &face);
  QZ_BODY_ask_first_edge(box, &edge);
  for (int e : {face, edge}) {
    EXPECT_EQ(TWGetOwningBody(e, &body), 0);
    EXPECT_EQ(body, box);
  }
  for (int e : {box, 0}) {
    // Reset to -1 to show that the function writes the 0 itself.
    body = -1;
    EXPECT_EQ(TWGetOwningBody(e, &body), 0);
    EXPECT_EQ(body, 0);
  }
  int surf = 0;
  QZ_FACE_ask_surf(face, &surf);
  EXPECT_EQ(TWGetOwningBody(surf, &body), 0);
  EXPECT_EQ(body, 0);
  QZ_ENTITY_delete(1, &box);
}

}  // namespace

}  // namespace kernel_wrappers_test
