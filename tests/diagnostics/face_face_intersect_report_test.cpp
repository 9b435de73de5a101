// The face-face intersection report leaves no sheet behind.
#include "diagnostics/face_face_intersect_report.h"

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

namespace face_face_intersect_report_test {

namespace {

using namespace reports_test;

// Writes the report for two faces of a box and compares the number of bodies before and after, so
// a temporary body that the writer fails to delete shows up as a difference.
TEST_F(ProblemReportMisc, FaceFaceIntersectLeavesNoSheetBehind) {
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, box_);
  // Counted after the fixture has made its box, so only the report call can change the number.
  const int bodies = BodyCount();
  TWFaceFaceIntersectOptions options{};
  // The empty braces zero all other flags, which therefore print as false; only the vector is
  // followed by its coordinates, 0 0 1.
  options.have_vector = QZ_LOGICAL_true;
  options.vector.coord[2] = 1;
  TWWriteFaceFaceIntersectProblemReport(faces[0], faces[1], &options, &name_);
  EXPECT_EQ(BodyCount(), bodies);
  const std::string report = ReadTemp("mFACEFACEINT.REP");
  EXPECT_NE(report.find("Intersect Options :\n\thave_box is QZ_LOGICAL_false.\n\thave_uvbox_1 is QZ_LOGICAL_false.\n"
                        "\thave_uvbox_2 is QZ_LOGICAL_false.\n"
                        "\thave_vector is QZ_LOGICAL_true. 0.0000000000000000 0.0000000000000000 1.0000000000000000\n"),
            std::string::npos);
  // The body file has to stay on disk even though the body count is back to its old value.
  EXPECT_EQ(TempFiles().count("mFACE2BODY.BREP"), 1u);
}

}  // namespace

}  // namespace face_face_intersect_report_test
