/*
 * Answers TW_E_FAIL from each service and leaves the version outputs unwritten.
 */
#include "moniker/pending.h"

#include "math/status_codes.h"

int ZB_GetFeatureAlgorithmVersion(int, int *) { return TW_E_FAIL; }
int ZB_GetFeatureAlgorithmVersionFromFeatureId(int, int *) { return TW_E_FAIL; }
int KrMRegisterPartAttributes() { return TW_E_FAIL; }
