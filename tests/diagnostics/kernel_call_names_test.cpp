// Call names, journal base names and journal paths.
#include "diagnostics/kernel_call_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/module_values.h"
#include "os/os.h"

namespace kernel_call_names_test {

namespace fs = std::filesystem;

namespace {

// Takes its argument by value so that the address passed on belongs to a live object; the text is
// copied into the returned string before that object is destroyed.
std::string Narrow(TWWideString s) { return TWWideString_narrow_c_str(&s); }

// Checks how API and feature name are joined: an underscore goes between them only if both are
// present and the feature does not already start with one.
TEST(CallNames, ReportBaseNameTable) {
  const struct {
    const char *api, *feature, *base;
  } rows[] = {
      {"QZ_BODY_boolean_2", "_TW_BODY_BOOLEAN", "QZ_BODY_boolean_2_TW_BODY_BOOLEAN"},
      {"QZ_BODY_boolean_2", "rib_union1", "QZ_BODY_boolean_2_rib_union1"},
      {"QZ_BODY_boolean_2", "", "QZ_BODY_boolean_2"},
      {"", "rib_union1", "rib_union1"},
      {"", "", ""},
      {"a\\b/c", "x/y\\z", "a_b_c_x/y\\z"},  // only the API name is cleaned
  };
  for (const auto &r : rows) {
    // Both names are shared state that outlasts a row, so each row sets both, even to an empty
    // string.
    TWSetCurrentApiName(TWWideString(r.api));
    TWSetCurrentFeatureName(TWWideString(r.feature));
    TWWideString base;
    EXPECT_EQ(Narrow(*TWGetDebugReportName(&base)), r.base);
  }
  // Leaves no names behind for later tests.
  TWClearCurrentApiName();
  TWClearCurrentFeatureName();
  TWWideString out;
  EXPECT_EQ(Narrow(*TWGetCurrentApiName(&out)), "");
}

TEST(DebugReport, MakePathNumbersExistingJournals) {
  const std::string folder = TWOsGetTempFolder();
  // Leftover journals would shift the numbers expected below.
  for (const auto &e : fs::directory_iterator(folder)) fs::remove_all(e.path());
  // Each temporary stream closes at the end of its statement, so both files exist before the
  // constructor looks. N and N_0000 are taken, which leaves N_0001.
  std::ofstream(folder + "N.XML") << "x";
  std::ofstream(folder + "N_0000.XML") << "x";
  TWQZDebugReport report("N", false, false, true);
  EXPECT_EQ(std::string(report.path), folder + "N_0001");
  TWQZDebugReport unknown(nullptr, false, false, true);
  EXPECT_EQ(std::string(unknown.path), folder + "Unknown");
  // Hostile and oversized names stay one file inside the folder and within the path limit.
  const std::string huge(400, 'q');
  for (const char *name : {"../../../etc/x", huge.c_str()}) {
    TWQZDebugReport r(name, false, false, true);
    const std::string p = r.path;
    // Asserted because the next check cuts off the folder by its length.
    ASSERT_EQ(p.rfind(folder, 0), 0u);
    EXPECT_EQ(p.substr(folder.size()).find('/'), std::string::npos);
    EXPECT_EQ(p.find("/.."), std::string::npos);
    // Nine more characters, the length of _0000.XML, must still fit into 260.
    EXPECT_LE(p.size() + 9, 260u);
  }
  // No switch: nothing starts and nothing is deleted.
  EXPECT_EQ(report.Start(), 0);
  EXPECT_FALSE(report.started);
  // Stopping a journal that never started must leave the existing file alone.
  EXPECT_EQ(report.StopAndDelete(), 0);
  EXPECT_TRUE(fs::exists(folder + "N.XML"));
}

}  // namespace

}  // namespace kernel_call_names_test
