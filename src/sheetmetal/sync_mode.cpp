/*
 * Stores the last value set in one global and returns it unconverted.
 */
#include "sheetmetal/sync_mode.h"

int TWSMSyncModeFlag = 0;

void TWSMSetSyncModeFlag(int value) { TWSMSyncModeFlag = value; }

int TWSMIsSyncMode() { return TWSMSyncModeFlag; }
