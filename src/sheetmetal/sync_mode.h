// The process-wide flag that marks a history-free operation in progress. There is no nesting
// count: an inner clear also clears it for an outer operation.
#pragma once

extern int TWSMSyncModeFlag;

void TWSMSetSyncModeFlag(int value);
// Non-zero while a history-free operation runs.
[[nodiscard]] int TWSMIsSyncMode();
