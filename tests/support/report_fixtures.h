// What the problem-report and replay-script tests share: the files written into the private
// temporary folder, golden texts with "@key@" marks, and the identifiers written into them.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace reports_test {

// Empties the temporary folder.
void ClearTempFolder();
// The names of the files in the temporary folder.
std::set<std::string> TempFiles();
// The whole text of a file of the temporary folder ("" when it is missing).
std::string ReadTemp(const std::string &name);
// Replaces every "@key@" of the text by its value.
std::string Fill(std::string text, const std::vector<std::pair<std::string, std::string>> &values);
// The kernel identifier of the entity.
int Id(int entity);
// The kernel version as the report headers write it.
std::string VersionText();

}  // namespace reports_test
