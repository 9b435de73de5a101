/*
 * Keeps one table of switch rows in memory and answers reads and writes by switch id or by row
 * index. Id calls go through a linear search, because row order is not id order: id 19 sits in row
 * 0 and id 0 in row 29. Index calls go straight to the row, so a caller can list the table by
 * running from 0 to the count. Values set at run time stay in the table, which takes no lock,
 * until they are overwritten.
 */
#include "base/debug_switches.h"

#include <qz/qz.h>

namespace {

constexpr int32_t kMultithreadingSwitch = 9;

// Shared with the host's other modules, so it lists more switches than this library tests.
TWDebugSwitch TWDebugSwitchTable[kTWDebugSwitchCount] = {
    {19, "Output Corvex XML files for Failed Only", 0},
    {28, "Output Corvex XML files For All Cases", 0},
    {20, "Check Body after call to wrapped QZ functions. Keeps xml file (if generated)", 0},
    {32, "Output session data as part of Corvex XML files", 0},
    {5, "Generate ATP input files for features", 0},
    {17, "Generate Corvex problem report files for supported features", 0},
    {25, "Output Corvex XML debug files per feature", 0},
    {27, "Shows parents in red and dependents in blue in the command bar.", 0},
    {2, "Always regenerate the model after opening the file", 0},
    {1, "Validate body after every feature operation (can slow down the system!!)", 0},
    {18, "Display/Modify Feature Compute Version in the feature tree", 0},
    {3, "Enable saving temporary Corvex brep files to disk", 0},
    {4, "Create a Corvex journal file for the session", 0},
    {6, "Unload deltas for all part owners after save", 0},
    {7, "Display the model after the model is opened and before the model is closed", 0},
    {8, "Checks for multiple bodies in a partition and feature may fail if it finds multiple bodies", 0},
    {9, "Enable Multithreading within Corvex", 0},
    {10, "Enable the switch for testing Generic Moniker for in-place recomputes", 0},
    {11, "Feature display using original geometry (at creation time of the feature)", 1},
    {12, "Feature locate using original geometry (at creation time of the feature)", 0},
    {13, "Check for Moniker Attribute on All Faces in the complete-all-monikers API", 0},
    {14, "Display the feature name in recompute countdown", 0},
    {15, "When saving to Corvex, save constructions also", 0},
    {16, "Enable Logging for Undo", 0},
    {21, "Shows sub trees for groups and constructions in the feature tree.", 0},
    {22, "Use new surfacing part data model. Temporary switch to allow limited testing", 1},
    {23, "Write derived curve tangent file in temp directory", 0},
    {24, "Associative Recompute Optimization", 1},
    {26, "To show the recompute status. This gets set to off during dynamic edit", 1},
    {0, "Use Part Proxy While display/locate of Feature", 1},
    {29, "Shows recompute status dialog.", 0},
    {30, "Fails doc open on merge partitions fail.", 0},
    {31, "Proxies whose topology has been consumed will attempt to bind by rolling back in model tree.", 0},
    {33, "Saves the adjust part document after applying adjust definition.", 0},
    {34, "Uses an outside constraint solver while doing direct edit modifications.", 0},
};

}  // namespace

// Id 9 gives 16, its row; id 35 is in no row and gives -1. The id lookups and the setter test for
// a negative result before they touch the table.
int TWFindDebugSwitchIndex(int32_t id) {
  for (int i = 0; i < kTWDebugSwitchCount; ++i)
    if (TWDebugSwitchTable[i].id == id) return i;
  return -1;
}

// An unknown id and a switch that is off both read 0. For id 9 this is the value last stored,
// since the kernel is not asked here.
int32_t TWGetDebugSwitchValue(int32_t id) {
  const int i = TWFindDebugSwitchIndex(id);
  return i < 0 ? 0 : TWDebugSwitchTable[i].value;
}

int32_t TWGetDebugSwitchValueById(int32_t id) { return TWGetDebugSwitchValue(id); }

const char *TWGetDebugSwitchDescription(int32_t id) {
  const int i = TWFindDebugSwitchIndex(id);
  return i < 0 ? nullptr : TWDebugSwitchTable[i].description;
}

int TWGetDebugSwitchCount() { return kTWDebugSwitchCount; }

// A null id_out is allowed when only the description is wanted.
const char *TWGetDebugSwitchByIndex(int index, int32_t *id_out) {
  if (id_out) *id_out = TWDebugSwitchTable[index].id;
  return TWDebugSwitchTable[index].description;
}

int32_t TWGetDebugSwitchValueByIndex(int index) {
  // Taken by reference so that the refreshed state stays in the table for later reads by id.
  TWDebugSwitch &row = TWDebugSwitchTable[index];
  if (row.id == kMultithreadingSwitch) {
    QZ_SESSION_smp_t smp{};
    // If the kernel query fails, the row keeps its earlier value and that is returned.
    if (QZ_SESSION_ask_smp(&smp) == 0) row.value = smp.state != QZ_smp_off ? 1 : 0;
  }
  return row.value;
}

int32_t TWGetDebugSwitchStoredValueByIndex(int index) { return TWDebugSwitchTable[index].value; }

// The value is stored as given, not reduced to 0 or 1. For id 9 this changes the row but not the
// kernel, and the next successful refresh overwrites it.
bool TWSetDebugSwitchValue(int32_t id, int32_t value) {
  const int i = TWFindDebugSwitchIndex(id);
  if (i < 0) return false;
  TWDebugSwitchTable[i].value = value;
  return true;
}
