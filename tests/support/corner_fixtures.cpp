/*
 * Unites three overlapping blocks into a box corner and finds its inner faces, their shared edge
 * and the corner vertex by position.
 */
#include "corner_fixtures.h"

#include <cmath>

#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"

namespace cornerfix {

BoxCorner MakeBoxCorner(double tx, double tz) {
  const double t = 1.0, L = 10;
  BoxCorner c;
  // Block takes the sizes, then the centre in x and y but the bottom in z: with tz = 1 the height
  // 11 from -1 reaches z = 10.
  c.body = kbt::Block(tx, L + t, L + tz, -tx / 2, (L - t) / 2, -tz);
  c.body = kbt::Combine(c.body, kbt::Block(L + tx, t, L + tz, (L - tx) / 2, -t / 2, -tz), QZ_boolean_unite_c);
  c.body = kbt::Combine(c.body, kbt::Block(L + tx, L + t, tz, (L - tx) / 2, (L - t) / 2, -tz), QZ_boolean_unite_c);
  c.A = kbt::FaceAt(c.body, 0, 0);
  c.B = kbt::FaceAt(c.body, 1, 0);
  c.C = kbt::FaceAt(c.body, 2, 0);
  c.edge = smfix::CommonEdge(c.A, c.B);
  for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, c.body)) {
    QZ_tag_t point = 0;
    QZ_POINT_sf_t sf{};
    if (QZ_VERTEX_ask_point(v, &point) == 0 && QZ_POINT_ask(point, &sf) == 0 && std::fabs(sf.position.coord[0]) < 1e-9 &&
        std::fabs(sf.position.coord[1]) < 1e-9 && std::fabs(sf.position.coord[2]) < 1e-9)
      c.vertex = v;
  }
  return c;
}

}  // namespace cornerfix
