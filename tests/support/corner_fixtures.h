// The inner corner of an open box, for the corner pieces of the rip: three walls meeting at the
// origin, each reaching 10 along the others.
#pragma once

#include <qz/qz.h>

namespace cornerfix {

// Walls x, y, z from -t to 0 (the x wall tx thick, the z wall tz thick). A, B, C are the inner
// faces x = 0, y = 0, z = 0, their other layers x = -tx, y = -1, z = -tz; edge is the one A and B
// share (along z) and vertex the origin.
struct BoxCorner {
  QZ_tag_t body = 0, A = 0, B = 0, C = 0, edge = 0, vertex = 0;
};
BoxCorner MakeBoxCorner(double tx = 1.0, double tz = 1.0);

}  // namespace cornerfix
