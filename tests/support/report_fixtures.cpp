/*
 * Handles the texts the report tests compare: reads back what was written, and fills golden texts
 * with values that differ between runs, such as identifiers.
 */
#include "report_fixtures.h"

#include <qz/qz.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "os/os.h"
#include "wrapper_fixtures.h"

namespace fs = std::filesystem;

namespace reports_test {

void ClearTempFolder() { wfix::ClearTemp(); }

std::set<std::string> TempFiles() {
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(TWOsGetTempFolder())) names.insert(e.path().filename().string());
  return names;
}

std::string ReadTemp(const std::string &name) {
  // The name is joined straight onto the folder, whose path so has to end in a separator; binary
  // mode leaves line ends as written.
  std::ifstream in(std::string(TWOsGetTempFolder()) + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Fill(std::string text, const std::vector<std::pair<std::string, std::string>> &values) {
  for (const auto &[key, value] : values) {
    const std::string mark = "@" + key + "@";
    // The search resumes after the inserted value, so a value that holds its own mark cannot loop
    // for ever.
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  }
  return text;
}

std::string VersionText() {
  int major = 0, minor = 0, build = 0;
  QZ_SESSION_ask_kernel_version(&major, &minor, &build);
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build);
}

int Id(int entity) {
  int id = 0;
  QZ_ENTITY_ask_identifier(entity, &id);
  return id;
}

}  // namespace reports_test
