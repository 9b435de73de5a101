// An edge of a body found by where it runs: the parts' tests name the edges they ask about by
// their two end points.
#pragma once

#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "kernel_fixtures.h"

namespace ktest {

// The edge of the body whose box runs from a to b (its two end points, in either order); 0 when none.
inline QZ_tag_t EdgeBetween(QZ_tag_t body, const std::array<double, 3> &a, const std::array<double, 3> &b) {
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    const QZ_BOX_t box = Box(e);
    bool match = true;
    for (int i = 0; i < 3; ++i)
      match = match && std::fabs(box.coord[i] - std::min(a[i], b[i])) < 1e-9 &&
              std::fabs(box.coord[i + 3] - std::max(a[i], b[i])) < 1e-9;
    if (match) return e;
  }
  return 0;
}

}  // namespace ktest
