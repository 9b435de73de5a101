/*
 * Completes a feature's persistent names on a body, and turns three host components into a unit
 * direction array.
 */
#include "api/feature_export.h"

#include <qz/qz.h>

#include "math/tw_math.h"
#include "moniker/monikers.h"

std::int32_t TWCompleteFeature(int body) {
  if (KrMCompleteFeatureMonikers(0, body, 0, 1, 1, 0) < 0) return TW_EXPORT_FAILED;
  // Body 0 has no attributes to remove, yet the name cache is still refreshed.
  if (body != 0) KrMDeleteTemporaryAttributesOnBody(body);
  if (CacheEntityMonikerAttribs() < 0) return TW_EXPORT_FAILED;
  return 0;
}

void TWMakeUnitDirection(double x, double y, double z, double out[3]) {
  const TWDirection3 d = TWMathMakeDirection(x, y, z);
  out[0] = d.x;
  out[1] = d.y;
  out[2] = d.z;
}
