/*
 * Recovers the index i from a marker tag of the form -(base + i).
 */
#include "bendedit/bend_zone_imprint.h"

int TWSMTempIndexOfTag(int tag) { return -tag - kTWSMIndexMarkerBase; }
