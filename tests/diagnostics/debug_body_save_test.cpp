// Debug body saving under switches 3 and 5, names kept inside the temporary folder, display names.
#include "diagnostics/debug_body_save.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>
#include <set>
#include <string>

#include "base/debug_switches.h"
#include "base/wide_string.h"
#include "kernel_fixtures.h"
#include "os/os.h"

namespace debug_body_save_test {

namespace fs = std::filesystem;

namespace {

// Checks debug saves under their switches, the statistics text of a body and the names shown for
// bodies and assemblies. Files lists the temporary folder by relative path, and Statistics turns
// the output written to a FILE into a string that can be searched. The save test is a single
// sequence in which later steps rely on switches and files left by earlier ones. The other two
// tests build their own bodies and do not look at that folder.
std::set<std::string> Files() {
  std::set<std::string> names;
  for (const auto &e : fs::recursive_directory_iterator(TWOsGetTempFolder()))
    names.insert(fs::relative(e.path(), TWOsGetTempFolder()).string());
  return names;
}

TEST(DebugBodySave, SwitchesNamesAndFailures) {
  for (const auto &e : fs::directory_iterator(TWOsGetTempFolder())) fs::remove_all(e.path());
  const int box = kfix::MakeBox();
  EXPECT_EQ(TWSaveBodyIfDebugSwitch(box, 3, "body2"), 1);
  EXPECT_TRUE(Files().empty());
  TWSetDebugSwitchValue(SWITCH_SAVE_TEMP_FILES, 1);
  EXPECT_EQ(TW_BODY_save_atp_input_file(box, "atp"), 1);  // switch 5 only
  EXPECT_EQ(TWSaveBodyIfDebugSwitch(box, 3, "body2"), 1);
  // Dots and slashes are replaced one for one, so ../../up becomes ______up inside the folder.
  EXPECT_EQ(TWSaveBodyIfDebugSwitch(box, 3, "../../up"), 1);
  EXPECT_EQ(Files(), (std::set<std::string>{"body2", "______up"}));
  // A failed save is reported as 0 and leaves the body alone.
  QZ_TEST_fail_next("QZ_PART_transmit", 968);
  EXPECT_EQ(TWSaveBodyIfDebugSwitch(box, 3, "tool"), 0);
  EXPECT_NEAR(kfix::Volume(box), 6000, 1e-6);
  TWSetDebugSwitchValue(SWITCH_SAVE_TEMP_FILES, 0);
  TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 1);
  // Switch 5 works alone: switch 3 has just been turned off.
  EXPECT_EQ(TW_BODY_save_atp_input_file(box, "atp"), 1);
  TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 0);
  EXPECT_EQ(Files().count("atp"), 1u);
  QZ_TEST_clear_failures();

  TWWideString name;
  ASSERT_EQ(TWGetBodyDisplayName(box, &name), 1);
  EXPECT_STREQ(TWWideString_narrow_c_str(&name), "Body_BodyType5601_Faces6_Edges12_Vertices8");
  QZ_ENTITY_delete(1, &box);
}

std::string Statistics(int body, int check, int *result) {
  // The temporary file is removed by fclose; it must be rewound first because writing leaves the
  // position at its end.
  FILE *f = std::tmpfile();
  *result = TWDumpBodyStatistics(body, f, check);
  std::string text;
  std::rewind(f);
  // An int is needed for c so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  std::fclose(f);
  return text;
}

TEST(BodyStatistics, BlockAndCylinderCounts) {
  const int box = kfix::MakeBox();
  int result = 0;
  const std::string text = Statistics(box, 1, &result);
  EXPECT_EQ(result, 1);
  // Numbers are padded to six characters, which the search text has to match. The counts hang
  // together: 12 edges with two fins each give 24 fins.
  for (const char *line : {"2     regions\n", "6     faces\n", "24    fins\n", "12    edges (exact)\n",
                           "0     edges (tolerant)\n", "8     vertices (exact)\n", "6     surfaces\n",
                           "6     planes\n", "12    curves\n", "12    lines\n", "8     points\n",
                           "body passes checks\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  // Ties the whole layout down to 33 lines, so a line added to the dump fails here.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 33);

  const int cyl = kfix::MakeCylinder();
  const std::string round = Statistics(cyl, 0, &result);
  EXPECT_EQ(result, 1);
  EXPECT_NE(round.find("1     cylinders\n"), std::string::npos) << round;
  EXPECT_NE(round.find("2     circles\n"), std::string::npos) << round;

  // Without a body or a file nothing is written.
  EXPECT_EQ(TWDumpBodyStatistics(0, stdout, 0), 0);
  EXPECT_EQ(TWDumpBodyStatistics(box, nullptr, 0), 0);
  int all[] = {box, cyl};
  QZ_ENTITY_delete(2, all);
}

TEST(DisplayName, AssemblyCountsAndNameAttribute) {
  const int box = kfix::MakeBox(), cyl = kfix::MakeCylinder();
  QZ_tag_t inner = 0, outer = 0, i1 = 0, i2 = 0, i3 = 0, i4 = 0;
  ASSERT_EQ(QZ_ASSEMBLY_create_empty(&inner), 0);
  ASSERT_EQ(QZ_ASSEMBLY_add_instance(inner, cyl, 0, &i1), 0);
  ASSERT_EQ(QZ_ASSEMBLY_create_empty(&outer), 0);
  ASSERT_EQ(QZ_ASSEMBLY_add_instance(outer, box, 0, &i2), 0);
  ASSERT_EQ(QZ_ASSEMBLY_add_instance(outer, box, 0, &i3), 0);
  ASSERT_EQ(QZ_ASSEMBLY_add_instance(outer, inner, 0, &i4), 0);

  TWWideString name;
  ASSERT_EQ(TWGetBodyDisplayName(outer, &name), 1);
  // Direct children alone are counted: box and inner are 2 parts, placed 3 times; the cylinder
  // inside inner is left out.
  EXPECT_STREQ(TWWideString_narrow_c_str(&name), "Parts2_Instances3");
  TAG_LIST parts, instances;
  int visits = 0;
  ASSERT_EQ(TWCollectAssemblyParts(outer, &parts, &instances, &visits, true), 0);
  // Here the walk goes down: outer and inner are visited, the cylinder joins the parts after
  // outer's own, and 3 + 1 instances are found.
  EXPECT_EQ(visits, 2);
  EXPECT_EQ(parts.to_vector(), (std::vector<int>{box, inner, cyl}));
  EXPECT_EQ(instances.valid_count(), 4);

  // A name attribute wins whatever the class.
  QZ_tag_t def = 0, attrib = 0;
  // The definition may already exist in the session, so it is created only when the lookup gives
  // none.
  if (QZ_ATTDEF_find("RMB/ZIRA_NAME", &def) != 0 || !def) {
    // Assemblies must be among the owners because the attribute is put on outer.
    const QZ_class_t owners[] = {QZ_CLASS_body, QZ_CLASS_assembly};
    const int fields[] = {QZ_ATTRIB_field_string_c};
    QZ_ATTDEF_sf_t sf{};
    sf.name = "RMB/ZIRA_NAME";
    sf.attdef_class = QZ_ATTDEF_class_01_c;
    sf.n_owner_types = 2;
    sf.owner_types = owners;
    sf.n_fields = 1;
    sf.field_types = fields;
    ASSERT_EQ(QZ_ATTDEF_create(&sf, &def), 0);
  }
  ASSERT_EQ(QZ_ATTRIB_create_empty(outer, def, &attrib), 0);
  ASSERT_EQ(QZ_ATTRIB_set_string(attrib, 0, "Bracket"), 0);
  ASSERT_EQ(TWGetBodyDisplayName(outer, &name), 1);
  EXPECT_STREQ(TWWideString_narrow_c_str(&name), "Bracket");
  int all[] = {outer, inner, box, cyl};
  QZ_ENTITY_delete(4, all);
}

}  // namespace

}  // namespace debug_body_save_test
