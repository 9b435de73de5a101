#include "surfacing/thin_wall.h"

namespace {
// The thin wall's first error since the driver last cleared it; read by its caller after a failure.
KrMFirstValue gThinFeatureError;
}  // namespace

void KrMClearThinFeatureError() { gThinFeatureError.Clear(); }
void KrMSetThinFeatureError(int code) { gThinFeatureError.Set(code); }
int KrMGetThinFeatureError() { return gThinFeatureError.Get(); }
