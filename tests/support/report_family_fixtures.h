// The fixtures of the problem-report family tests: reports switched on and the bodies they
// write about (ProblemReportFamilies for the face boolean, body offset, body imprint, thicken and
// wire body; ProblemReportMisc for sewing, helices, face-face intersections, curve imprints, face
// patterns, sweeps and face offsets).
#pragma once

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/debug_switches.h"
#include "base/wide_string.h"
#include "diagnostics/face_boolean_report.h"
#include "diagnostics/kernel_call_names.h"
#include "diagnostics/wire_body_report.h"
#include "kernel_fixtures.h"
#include "os/os.h"
#include "report_fixtures.h"

namespace reports_test {

class ProblemReportFamilies : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearTempFolder();
    TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 1);
    target_ = kfix::MakeBox(10, 10, 10);
    tool_ = kfix::MakeCylinder(2, 5);
    targetFaces_ = kfix::Ask(QZ_BODY_ask_faces, target_);
    toolFaces_ = kfix::Ask(QZ_BODY_ask_faces, tool_);
    std::memset(&options_, 0, sizeof options_);
    options_.function = QZ_boolean_subtract_c;
    options_.extend_face_list = QZ_imprint_face_list_target_c;
    options_.tracking = QZ_LOGICAL_true;
    options_.fence = QZ_boolean_fence_front_c;
    options_.check_fa = QZ_boolean_check_fa_no_c;
    options_.default_tol = 0.5;
    options_.max_tol = 0.25;
    values_ = {{"F", TWOsGetTempFolder()},
               {"V", VersionText()},
               {"T1", std::to_string(Id(targetFaces_[0]))},
               {"T2", std::to_string(Id(targetFaces_[1]))},
               {"S1", std::to_string(Id(toolFaces_[0]))}};
  }
  void TearDown() override {
    TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 0);
    TWSetDebugSwitchValue(kTWSwitchCorvexProblemReports, 0);
    TWClearCurrentApiName();
    QZ_ENTITY_delete(1, &target_);
    QZ_ENTITY_delete(1, &tool_);
  }
  void WriteFaceBoolean() {
    const int targets[] = {targetFaces_[0], targetFaces_[1]};
    TWWriteFaceBooleanProblemReport(2, targets, 1, &toolFaces_[0], &options_, &name_);
  }
  int target_ = 0, tool_ = 0;
  std::vector<QZ_tag_t> targetFaces_, toolFaces_;
  QZ_FACE_boolean_o_t options_;
  TWWideString name_{"fb"};
  std::vector<std::pair<std::string, std::string>> values_;
};

// Bodies of the session, to see that a writer leaves none of its own behind.
inline int BodyCount() {
  QZ_tag_t partition = 0;
  QZ_SESSION_ask_curr_partition(&partition);
  return static_cast<int>(kfix::Ask(QZ_PARTITION_ask_bodies, partition).size());
}

class ProblemReportMisc : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearTempFolder();
    TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 1);
    box_ = kfix::MakeBox(10, 10, 10);
    values_ = {{"F", TWOsGetTempFolder()},
               {"V", VersionText()}};
  }
  void TearDown() override {
    TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 0);
    QZ_ENTITY_delete(1, &box_);
  }
  int box_ = 0;
  TWWideString name_{"m"};
  std::vector<std::pair<std::string, std::string>> values_;
};

}  // namespace reports_test
