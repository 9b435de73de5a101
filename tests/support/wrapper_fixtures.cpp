/*
 * Reads and resets process-wide state, namely the temporary folder, debug switches, armed failures
 * and current call name, so one test does not affect the next.
 */
#include "wrapper_fixtures.h"

#include <qz/qz_test.h>

#include <algorithm>
#include <filesystem>

#include "base/debug_switches.h"
#include "base/module_values.h"
#include "diagnostics/kernel_call_names.h"
#include "os/os.h"

namespace fs = std::filesystem;

namespace wfix {

std::vector<std::string> Journals() {
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(TWOsGetTempFolder()))
    if (e.path().extension() == ".XML") names.push_back(e.path().filename().string());
  // Directory iteration has no specified order; sorting lets tests compare the lists directly.
  std::sort(names.begin(), names.end());
  return names;
}

std::string ApiName() {
  TWWideString copy(TWCurrentApiName);
  // The returned string is built before the local copy is destroyed.
  return TWWideString_narrow_c_str(&copy);
}

void ClearTemp() {
  for (const auto &e : fs::directory_iterator(TWOsGetTempFolder())) fs::remove_all(e.path());
}

void ResetWrapperState(std::initializer_list<int> switches) {
  for (int id : switches) TWSetDebugSwitchValue(id, 0);
  QZ_TEST_clear_failures();
  TWClearCurrentApiName();
}

}  // namespace wfix
