// The face-offset report files and their deletion.
#include "diagnostics/face_offset_report.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/debug_switches.h"
#include "base/wide_string.h"
#include "kernel_fixtures.h"
#include "os/os.h"
#include "report_family_fixtures.h"
#include "report_fixtures.h"
#include "taglist/tag_list.h"

namespace face_offset_report_test {

namespace {

using namespace reports_test;

// The numbers 3 and 4 become part of each file name, QZ_FACE_offset3_4, and are the only link
// between writing the files and deleting them.
TEST_F(ProblemReportMisc, FaceOffsetNamesItsBodyWithoutFolderAndCanBeDeleted) {
  const int face = kfix::Ask(QZ_BODY_ask_faces, box_).at(0);
  const double offset = 0.5;
  TWWriteFaceOffsetProblemReport(3, 4, box_, 1, &face, &offset, 1e-5, true);
  EXPECT_EQ(TempFiles(),
            (std::set<std::string>{"QZ_FACE_offset3_4.Rep", "QZ_FACE_offset3_4.Lsp", "QZ_FACE_offset3_4.brep"}));
  const std::string script = ReadTemp("QZ_FACE_offset3_4.Lsp");
  // With a start position of 0, rfind matches only at the very beginning, so this is a prefix
  // test. The script has to open by loading the body by its bare file name.
  EXPECT_EQ(script.rfind("--- Readin the body to be hollowed\n((redefine b0 body) receive \"QZ_FACE_offset3_4.brep\")\n"
                         "(b0 check)\n\n",
                         0),
            0u);
  // One face gives a list of one offset, 0.5 with sixteen decimals.
  EXPECT_NE(script.find("(setq offsetvaluelist '(0.5000000000000000 ))\n\n"), std::string::npos);
  EXPECT_NE(ReadTemp("QZ_FACE_offset3_4.Rep").find("CORVEX BODY FILE NAME : QZ_FACE_offset3_4.brep\n\n"),
            std::string::npos);
  // The same number pair must be passed again; all three files have to go.
  TWDeleteFaceOffsetProblemReport(3, 4);
  EXPECT_TRUE(TempFiles().empty());
}

}  // namespace

}  // namespace face_offset_report_test
