// An open-profile extrusion of a wire through KrMExtrudeOpenProfile, finite extent, from the
// wire's first vertex along +z: the fixture of the open-profile tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "featurecore/whole_body_operations.h"
#include "kernel_fixtures.h"
#include "material/open_profile.h"

// The constructor only fills the record; a test may still change r or featureType before passing r
// to KrMExtrudeOpenProfile.
struct OpenExtrusion {
  int target, tool;
  KrMProfilePlane plane;
  KrMProfileStart start;
  int featureType = 55, errorCode = 0, pmark = 0;
  KrMBuildRecord r;
  const double up[3] = {0, 0, 1};

  OpenExtrusion(int body, const std::vector<std::array<double, 3>> &points, double normalZ, double distance)
      : target(body), tool(kbt::PolylineWire(points)) {
    // Needs at least two points, the first two distinct, or len is 0; {50, 10, 0} to {70, 10, 0}
    // gives len 20 and tangent {1, 0, 0}.
    const auto &p = points[0], &q = points[1];
    const double d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // normalZ turns only the plane's normal; the sweep direction stays +z.
    plane = {{p[0], p[1], p[2]}, {0, 0, normalZ}, {1, 0, 0}};
    start = {{p[0], p[1], p[2]}, {d[0] / len, d[1] / len, d[2] / len}};
    int open = 0, first = 0, second = 0;
    EXPECT_EQ(TWisOpenWire(tool, &open, &first, &second), 0);
    // The record points into this object, so a copy's r would still refer to the original's
    // members.
    r.target = &target;
    r.tool = &tool;
    r.firstEnd = first;
    r.secondEnd = second;
    r.distance = distance;
    r.direction = up;
    r.plane = &plane;
    r.start = &start;
    r.side = KrMSideAlong;
    r.extensionMode = 4;
    r.extent = KrMExtentFinite;
    r.featureType = &featureType;
    r.errorCode = &errorCode;
    r.pmarkSlot = &pmark;
  }
};
