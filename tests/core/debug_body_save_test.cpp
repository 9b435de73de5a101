// Debug body saving under switches 3 and 5, names kept inside the temporary folder, display names.
#include "core/debug_body_save.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <filesystem>
#include <set>
#include <string>

#include "core/debug_switches.h"
#include "core/wide_string.h"
#include "kernel_fixtures.h"
#include "os/os.h"

namespace fs = std::filesystem;

namespace {

// Checks that debug saves write a file while their own switch is on, and that a name cannot lead
// out of the temporary folder. Files lists that folder recursively by relative path, so a file
// placed in a subfolder would show up too. The single test is one sequence: it empties the folder
// first, and later steps build on the switches and files left by earlier ones.
std::set<std::string> Files() {
  std::set<std::string> names;
  for (const auto &e : fs::recursive_directory_iterator(TWOsGetTempFolder()))
    names.insert(fs::relative(e.path(), TWOsGetTempFolder()).string());
  return names;
}

TEST(DebugBodySave, SwitchesNamesAndFailures) {
  for (const auto &e : fs::directory_iterator(TWOsGetTempFolder())) fs::remove_all(e.path());
  const int box = kfix::MakeBox();
  // With the switch off nothing is written, yet the call still returns 1.
  EXPECT_EQ(TW_BODY_save_to_file(box, "body2"), 1);
  EXPECT_TRUE(Files().empty());
  TWSetDebugSwitchValue(SWITCH_SAVE_TEMP_FILES, 1);
  EXPECT_EQ(TW_BODY_save_atp_input_file(box, "atp"), 1);  // switch 5 only
  EXPECT_EQ(TW_BODY_save_to_file(box, "body2"), 1);
  // Dots and slashes become underscores: the six characters of ../../ turn into ______.
  EXPECT_EQ(TW_BODY_save_to_file(box, "../../up"), 1);
  EXPECT_EQ(Files(), (std::set<std::string>{"body2", "______up"}));
  // A failed save is reported as 0 and leaves the body alone.
  QZ_TEST_fail_next("QZ_PART_transmit", 968);
  EXPECT_EQ(TW_BODY_save_to_file(box, "tool"), 0);
  EXPECT_NEAR(kfix::Volume(box), 6000, 1e-6);
  TWSetDebugSwitchValue(SWITCH_SAVE_TEMP_FILES, 0);
  TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 1);
  EXPECT_EQ(TW_BODY_save_atp_input_file(box, "atp"), 1);
  TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 0);
  EXPECT_EQ(Files().count("atp"), 1u);
  QZ_TEST_clear_failures();

  TWWideString name;
  ASSERT_EQ(TWGetBodyDisplayName(box, &name), 1);
  EXPECT_STREQ(TWWideString_narrow_c_str(&name), "Body_BodyType5601_Faces6_Edges12_Vertices8");
  QZ_ENTITY_delete(1, &box);
}

}  // namespace
