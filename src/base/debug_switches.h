// Numbered debug switches with compiled-in values. They gate the library's diagnostic output
// (journals, problem reports, intermediate bodies) and its optional body checks; all the
// switches the library tests are off by default.
#pragma once

#include <cstdint>

struct TWDebugSwitch {
  int32_t id;
  const char *description;
  int32_t value;  // 0 off, 1 on
};

inline constexpr int kTWDebugSwitchCount = 35;

// Symbolic names of some switch ids.
enum : int32_t {
  SWITCH_CHECK_BODY = 1,
  SWITCH_SAVE_TEMP_FILES = 3,
  SWITCH_CREATE_JOURNAL_FILE = 4,
  SWITCH_GENERATE_ATP = 5,
  SHOW_COMPUTE_VERSION_IN_COMMAND_BAR = 18,
  SHOW_RECOMPUTE_STATUS_DIALOG = 29,
};

struct TWDebugSwitchName {
  int32_t id;
  const char *name;
  int32_t reserved;  // always 0
};

inline constexpr TWDebugSwitchName TWDebugSwitchNames[] = {
    {SWITCH_CHECK_BODY, "SWITCH_CHECK_BODY", 0},
    {SWITCH_SAVE_TEMP_FILES, "SWITCH_SAVE_TEMP_FILES", 0},
    {SWITCH_GENERATE_ATP, "SWITCH_GENERATE_ATP", 0},
    {SWITCH_CREATE_JOURNAL_FILE, "SWITCH_CREATE_JOURNAL_FILE", 0},
    {SHOW_RECOMPUTE_STATUS_DIALOG, "SHOW_RECOMPUTE_STATUS_DIALOG", 0},
    {SHOW_COMPUTE_VERSION_IN_COMMAND_BAR, "SHOW_COMPUTE_VERSION_IN_COMMAND_BAR", 0},
};

// Lookups by id take the first row with that id; an unknown id reads 0 and has no description.
[[nodiscard]] int32_t TWGetDebugSwitchValue(int32_t id);
[[nodiscard]] int32_t TWGetDebugSwitchValueById(int32_t id);  // same as TWGetDebugSwitchValue
const char *TWGetDebugSwitchDescription(int32_t id);
[[nodiscard]] int TWFindDebugSwitchIndex(int32_t id);  // row index or -1
[[nodiscard]] int TWGetDebugSwitchCount();

// Row accessors take an index from 0 to kTWDebugSwitchCount - 1, unchecked.
const char *TWGetDebugSwitchByIndex(int index, int32_t *id_out);
// The value of the multithreading row (id 9) is refreshed from the kernel first.
[[nodiscard]] int32_t TWGetDebugSwitchValueByIndex(int index);
[[nodiscard]] int32_t TWGetDebugSwitchStoredValueByIndex(int index);

// Developer setter: sets the value of the first row with that id; false when no row has it.
bool TWSetDebugSwitchValue(int32_t id, int32_t value);
