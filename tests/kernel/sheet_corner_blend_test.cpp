// Rounding a corner of a planar sheet's loop: the arc lies in the face, which keeps its tag.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "kernel_fixtures.h"

namespace sheet_corner_blend_test {

namespace {

using namespace ktest;
using kfix::Alive;
using kfix::Ask;

// The area a round of radius r takes off a square corner (or adds at a reflex one).
double CornerArea(double r) { return r * r * (1 - M_PI / 4); }

QZ_tag_t VertexAt(QZ_tag_t body, double x, double y, double z) {
  for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, body)) {
    const QZ_BOX_t b = Box(v);
    if (std::fabs(b.coord[0] - x) < 1e-9 && std::fabs(b.coord[1] - y) < 1e-9 && std::fabs(b.coord[2] - z) < 1e-9)
      return v;
  }
  return 0;
}

// A rectangle 20 x 10 on z = 0 closed as the louver's section is: an open polyline wire whose free
// ends a last straight edge joins, the kernel filling the loop with a face.
QZ_tag_t ClosedPolylineSheet() {
  const QZ_tag_t body = kbt::PolylineWire({{0, 10, 0}, {0, 0, 0}, {20, 0, 0}, {20, 10, 0}});
  int ne = 0, nf = 0;
  QZ_tag_t *edges = nullptr, *faces = nullptr;
  EXPECT_EQ(QZ_BODY_imprint_curve(body, kbt::Line(20, 10, 0, -1, 0, 0), 0, 20, &ne, &edges, &nf, &faces), 0);
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(faces);
  return body;
}

struct SheetCase {
  const char *name;
  std::function<QZ_tag_t()> make;
  std::array<double, 3> corner;
  std::array<double, 2> centre;  // of the arc, on z = 0
  double area;                    // of the face after the round
  int loops;
};

// Radius 3: the face keeps its tag, its attribute and its other loops; its area changes by
// r²(1 − π/4), less at a corner of the region, more at a reflex one; the arc is a circle of
// radius 3 about the given centre in the face's plane, between two new ends of the cut legs; the
// corner's vertex lives on at one of them. The sheet then sweeps into a prism of its area.
TEST(SheetCornerBlend, CornerOfAPlanarSheetRoundedInItsFace) {
  const double r = 3;
  const SheetCase cases[] = {
      {"square facing up", [] { return kbt::SheetZ(20, 20, 0, 0, 0); }, {10, 10, 0}, {7, 7}, 400 - CornerArea(r), 1},
      {"square facing down", [] { return kbt::SheetZ(20, 20, 0, 0, 0, true); }, {-10, 10, 0}, {-7, 7},
       400 - CornerArea(r), 1},
      {"reflex corner of an L",
       [] { return kbt::Combine(kbt::SheetZ(20, 20, 0, 0, 0), kbt::Block(10, 10, 4, 5, 5, -2), QZ_boolean_subtract_c); },
       {0, 0, 0}, {3, 3}, 300 + CornerArea(r), 1},
      {"square with a hole",
       [] { return kbt::Combine(kbt::SheetZ(20, 20, 0, 0, 0), kbt::Rod(2, 4, 0, 0, -2), QZ_boolean_subtract_c); },
       {10, -10, 0}, {7, -7}, 400 - 4 * M_PI - CornerArea(r), 2},
      {"wire closed by an imprint", ClosedPolylineSheet, {20, 10, 0}, {17, 7}, 200 - CornerArea(r), 1},
  };
  const QZ_tag_t def = kbt::Def("TS_TEST_SHEET_ROUND_KEEP");
  for (const SheetCase &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t body = c.make();
    ASSERT_EQ(kfix::TypeOf(body), QZ_BODY_type_sheet_c);
    const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, body);
    ASSERT_EQ(faces.size(), 1u);
    const QZ_tag_t face = faces[0];
    kbt::Put(face, def, 7);
    const size_t edges = Ask(QZ_BODY_ask_edges, body).size(), vertices = Ask(QZ_BODY_ask_vertices, body).size();
    const QZ_tag_t corner = VertexAt(body, c.corner[0], c.corner[1], c.corner[2]);
    ASSERT_NE(corner, 0);
    QZ_tag_t arc = 0;
    ASSERT_EQ(QZ_VERTEX_make_blend(corner, r, 1, &arc), 0);
    ASSERT_NE(arc, 0);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, body), std::vector<QZ_tag_t>{face});
    EXPECT_EQ(kbt::Values(face, def), std::vector<int>{7});
    EXPECT_NEAR(kbt::Area(face), c.area, 1e-9);
    EXPECT_EQ(Ask(QZ_FACE_ask_loops, face).size(), static_cast<size_t>(c.loops));
    EXPECT_EQ(Ask(QZ_BODY_ask_edges, body).size(), edges + 1);
    EXPECT_EQ(Ask(QZ_BODY_ask_vertices, body).size(), vertices + 1);
    EXPECT_TRUE(Alive(corner));
    QZ_tag_t ends[2] = {0, 0};
    ASSERT_EQ(QZ_EDGE_ask_vertices(arc, ends), 0);
    EXPECT_TRUE(ends[0] == corner || ends[1] == corner);
    QZ_tag_t curve = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(arc, &curve), 0);
    QZ_CIRCLE_sf_t circle{};
    ASSERT_EQ(QZ_CIRCLE_ask(curve, &circle), 0);
    EXPECT_NEAR(circle.radius, r, 1e-9);
    EXPECT_NEAR(circle.basis_set.location.coord[0], c.centre[0], 1e-9);
    EXPECT_NEAR(circle.basis_set.location.coord[1], c.centre[1], 1e-9);
    EXPECT_NEAR(circle.basis_set.location.coord[2], 0, 1e-9);
    QZ_INTERVAL_t interval{};
    ASSERT_EQ(QZ_EDGE_find_interval(arc, &interval), 0);
    EXPECT_NEAR(interval.value[1] - interval.value[0], M_PI / 2, 1e-9);
    kbt::ExpectEdgesHeld(face, 1e-9, 1e-5);  // the cut's edges keep the boolean's 5.1e-6
    kfix::ExpectValid(body);
    const QZ_VECTOR_t path{{0, 0, 5}};
    int n = 0;
    ASSERT_EQ(QZ_BODY_sweep(body, &path, QZ_LOGICAL_false, &n, nullptr, nullptr, nullptr), 0);
    EXPECT_NEAR(kfix::Volume(body), 5 * c.area, 1e-8);
    kfix::ExpectValid(body);
  }
}

// A radius the legs cannot hold, a corner of a solid, a vertex two faces of a sheet share and bad
// numbers change nothing.
TEST(SheetCornerBlend, RefusalsLeaveTheSheetAsItWas) {
  const QZ_tag_t sheet = kbt::SheetZ(20, 10, 0, 0, 0);
  const QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  const QZ_tag_t pair = kbt::Combine(kbt::SheetZ(10, 10, 0, 0, 0), kbt::SheetZ(10, 10, 10, 0, 0), QZ_boolean_unite_c);
  struct Case {
    const char *name;
    QZ_tag_t body, vertex;
    double radius;
  };
  const Case cases[] = {
      {"radius beyond the short leg", sheet, VertexAt(sheet, 10, 5, 0), 12},
      {"NaN radius", sheet, VertexAt(sheet, 10, 5, 0), std::nan("")},
      {"negative radius", sheet, VertexAt(sheet, 10, 5, 0), -1},
      {"corner of a solid", box, VertexAt(box, 5, 10, 30), 1},
      {"vertex of two faces", pair, VertexAt(pair, 5, 5, 0), 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.vertex, 0);
    const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, c.body), edges = Ask(QZ_BODY_ask_edges, c.body);
    double area = 0;
    for (QZ_tag_t f : faces) area += kbt::Area(f);
    QZ_tag_t arc = 99;
    EXPECT_NE(QZ_VERTEX_make_blend(c.vertex, c.radius, 1, &arc), 0);
    EXPECT_EQ(arc, 0);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, c.body), faces);
    EXPECT_EQ(Ask(QZ_BODY_ask_edges, c.body), edges);
    double after = 0;
    for (QZ_tag_t f : faces) after += kbt::Area(f);
    EXPECT_NEAR(after, area, 1e-9);
    kfix::ExpectValid(c.body);
  }
}

}  // namespace

}  // namespace sheet_corner_blend_test
