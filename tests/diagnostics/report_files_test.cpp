// What the problem-report families share: report paths kept inside the temporary folder.
#include "diagnostics/report_files.h"

#include <gtest/gtest.h>

#include <string>

#include "os/os.h"

namespace report_files_test {

namespace {

TEST(ReportFiles, NamedBasesStayInsideTheTemporaryFolder) {
  const std::string folder = TWOsGetTempFolder();
  const std::string longName(600, 'x');
  for (const char *name : {"../../escape", "/etc/passwd", "..", longName.c_str()}) {
    char base[kTWReportPathSize];
    TWGetReportFolderBasePath(name, base, sizeof base);
    const std::string b = base;
    ASSERT_EQ(b.rfind(folder, 0), 0u) << name;
    const std::string rest = b.substr(folder.size());
    EXPECT_EQ(rest.find('/'), std::string::npos) << name;
    EXPECT_EQ(rest.find(".."), std::string::npos) << name;
    EXPECT_LT(b.size() + kTWReportSuffixRoom, kTWReportPathSize) << name;
    // The longest suffix still fits; a path that would not is refused rather than cut.
    EXPECT_FALSE(TWReportPath(base, "QZ_EDGE_make_wire_body.BREP").empty()) << name;
    EXPECT_TRUE(TWReportPath(base, "%s", longName.c_str()).empty()) << name;
  }
}

}  // namespace

}  // namespace report_files_test
