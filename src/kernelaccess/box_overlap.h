// Box screening before a kernel test between faces or bodies.
#pragma once

#include <qz/qz.h>

// Whether two boxes come within reach of each other on every axis. Flat boxes (planar faces)
// that touch meet, so a screen built on this never drops a pair the kernel test would accept.
[[nodiscard]] inline bool TWBoxesMeet(const QZ_BOX_t &a, const QZ_BOX_t &b, double reach) {
  for (int k = 0; k < 3; ++k)
    if (a.coord[k] > b.coord[k + 3] + reach || b.coord[k] > a.coord[k + 3] + reach) return false;
  return true;
}
