// The kernel's XML journal of QZ_ calls.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace journal_test {

namespace {

// A file that cannot be opened gives an empty string, so a journal that was never written fails
// the content checks instead of stopping the test here.
std::string ReadAll(const std::string &path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(KernelJournal, RecordsEachCallWithItsResult) {
  const std::string base = ::testing::TempDir() + "kb_journal";
  // A journal left by an earlier run could otherwise satisfy the searches below.
  std::remove((base + ".XML").c_str());
  QZ_DEBUG_report_start_o_t o{3, 1, 0, 1, QZ_DEBUG_report_type_session_c};
  ASSERT_EQ(QZ_DEBUG_report_start(base.c_str(), &o), 0);
  // The refused second start leaves the first journal running and is itself recorded in it, as the
  // search for result 1092 shows.
  EXPECT_EQ(QZ_DEBUG_report_start(base.c_str(), &o), QZ_ERROR_report_running);
  QZ_tag_t a = 0, b = 0;
  ASSERT_EQ(QZ_BODY_create_solid_block(10, 10, 10, nullptr, &a), 0);
  ASSERT_EQ(QZ_BODY_create_solid_block(4, 4, 20, nullptr, &b), 0);
  QZ_BODY_boolean_o_t opts;
  QZ_BODY_boolean_o_m(&opts);
  opts.function = QZ_boolean_subtract_c;
  QZ_boolean_r_t r{};
  ASSERT_EQ(QZ_BODY_boolean_2(a, 1, &b, &opts, nullptr, &r), 0);
  QZ_boolean_r_f(&r);
  int type = 0;
  EXPECT_EQ(QZ_BODY_ask_type(b, &type), QZ_ERROR_not_an_entity);  // the consumed tool
  // The journal is read only after the stop, when its closing tag must be there.
  ASSERT_EQ(QZ_DEBUG_report_stop(), 0);
  QZ_ENTITY_delete(1, &a);  // after the stop: not journalled

  std::string xml = ReadAll(base + ".XML");
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(xml.rfind("<?xml", 0), 0u);
  EXPECT_NE(xml.find("<call name=\"QZ_BODY_boolean_2\" result=\"0\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<call name=\"QZ_BODY_ask_type\" result=\"22\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<call name=\"QZ_DEBUG_report_start\" result=\"1092\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<session calls="), std::string::npos);
  EXPECT_EQ(xml.find("QZ_ENTITY_delete"), std::string::npos);
  EXPECT_NE(xml.find("</journal>"), std::string::npos);
  std::remove((base + ".XML").c_str());
}

TEST(KernelJournal, Refusals) {
  EXPECT_EQ(QZ_DEBUG_report_stop(), QZ_ERROR_report_not_running);
  EXPECT_EQ(QZ_DEBUG_report_start("", nullptr), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_DEBUG_report_start(nullptr, nullptr), QZ_ERROR_bad_argument);
  QZ_DEBUG_report_start_o_t bad{3, 1, 0, 1, 99};
  EXPECT_EQ(QZ_DEBUG_report_start((::testing::TempDir() + "kb_bad").c_str(), &bad), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_DEBUG_report_start("/nonexistent-folder/kb/journal", nullptr), QZ_ERROR_file_failure);
  // Still not running: none of the refused starts above left a journal open. The missing folder
  // was reported as a file failure with null options, so null options alone are not what the
  // earlier calls were refused for.
  EXPECT_EQ(QZ_DEBUG_report_stop(), QZ_ERROR_report_not_running);
}

}  // namespace

}  // namespace journal_test
