/*
 * Answers three close-corner calls with TW_E_FAIL, whatever their arguments.
 */
#include "closecorner/pending.h"

#include "base/common.h"
#include "closecorner/corner_control_2.h"
#include "closecorner/corner_geometry.h"

int TWSTSMCloseCornerCPFConstruction(void *, void *, int) { return TW_E_FAIL; }
// The record is neither read nor changed, so null fails alike.
int TWSTSMRemoveCloseCorner(TWSTSMCornerRemoveRecord *) { return TW_E_FAIL; }
int TWSTSMRecreateCorner(TWSTSMCornerRecreateRecord *) { return TW_E_FAIL; }
