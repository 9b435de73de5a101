// The twist of a profile swept along the z axis, read off the swept body's side edges.
#pragma once

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kernel_fixtures.h"

namespace kfix {

// How far the body's edges running up z (the side edges of a profile swept along the z axis from
// z = 0) stray from turning about the axis by twist(z): each point's angle about the axis less
// twist(z) must stay what it is at the edge's first point. *worst_radius gets the largest departure
// of a point's distance from the axis from radius; *edges the count of such edges.
inline double WorstTwistAboutZ(QZ_tag_t body, double (*twist)(double z, const void *law), const void *law, double radius,
                        double *worst_radius, int *edges) {
  double worst = 0;
  *worst_radius = 0;
  *edges = 0;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, body)) {
    QZ_tag_t curve = 0;
    QZ_INTERVAL_t iv{};
    EXPECT_EQ(QZ_EDGE_ask_curve(e, &curve), 0);
    EXPECT_EQ(QZ_EDGE_find_interval(e, &iv), 0);
    QZ_VECTOR_t a{}, b{};
    QZ_CURVE_eval(curve, iv.value[0], 0, &a);
    QZ_CURVE_eval(curve, iv.value[1], 0, &b);
    if (std::fabs(a.coord[2] - b.coord[2]) < 1e-3) continue;  // an edge of a cap
    ++*edges;
    double first = 0;
    for (int k = 0; k <= 40; ++k) {
      QZ_VECTOR_t p{};
      QZ_CURVE_eval(curve, iv.value[0] + (iv.value[1] - iv.value[0]) * k / 40.0, 0, &p);
      const double off = std::atan2(p.coord[1], p.coord[0]) - twist(p.coord[2], law);
      if (k == 0) first = off;
      worst = std::max(worst, std::fabs(std::remainder(off - first, 2 * std::numbers::pi)));
      *worst_radius = std::max(*worst_radius, std::fabs(std::hypot(p.coord[0], p.coord[1]) - radius));
    }
  }
  return worst;
}

}  // namespace kfix
