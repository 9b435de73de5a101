// The four relief profile wires measured against their sizes worked by hand: the length of the
// wire and the area it closes, on frames that are not the axes.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/common.h"
#include "closecorner/corner_profiles.h"
#include "kernel_fixtures.h"
#include "sheetmetal/edge_face_predicates.h"

namespace corner_profile_wires_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kLeg = 20.0;

struct Measured {
  int edges = 0;
  double length = 0, area = 0;
};

Measured Measure(int wire) {
  Measured m;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, wire)) {
    double l = 0;
    EXPECT_EQ(TWSMGetEdgeLength(e, &l), 0);
    m.length += l;
    ++m.edges;
  }
  const QZ_tag_t face = kbt::FaceOfWire(wire);
  if (face) m.area = kbt::Area(face);
  return m;
}

// The area of a polygon given in the profile's own plane coordinates (along U1, along U2 x U1).
double Shoelace(const std::vector<std::pair<double, double>> &q) {
  double twice = 0;
  for (std::size_t i = 0; i < q.size(); ++i) {
    const auto &[x0, y0] = q[i];
    const auto &[x1, y1] = q[(i + 1) % q.size()];
    twice += x0 * y1 - x1 * y0;
  }
  return std::fabs(twice) / 2;
}

// The tapered slot by hand, in the plane's coordinates with P at the origin: tangent points A at
// angle 90 + a and B at -90 - b degrees, legs 20 long along (cos a, sin a) and (cos b, -sin b),
// the half circle round the back through angle pi - a - b.
Measured TaperedByHand(double r, double a, double b) {
  const double ax = -r * std::sin(a), ay = r * std::cos(a), bx = -r * std::sin(b), by = -r * std::cos(b);
  const double cx = ax + kLeg * std::cos(a), cy = ay + kLeg * std::sin(a);
  const double ex = bx + kLeg * std::cos(b), ey = by - kLeg * std::sin(b);
  const double sweep = kPi - a - b;
  Measured m;
  m.edges = 4;
  m.length = 2 * kLeg + std::hypot(cx - ex, cy - ey) + r * sweep;
  m.area = Shoelace({{0, 0}, {ax, ay}, {cx, cy}, {ex, ey}, {bx, by}}) + r * r * sweep / 2;
  return m;
}

struct Row {
  std::string name;
  std::function<int(TWPoint3, TWVector3, TWVector3, int *)> make;
  Measured expected;
};

TEST(CornerProfileWires, LengthsAndAreasOfEachShape) {
  const double r = 1.5, a = 0.3, b = 0.2, w = 2.5, h = 4;
  const std::vector<Row> rows = {
      {"circle", [&](TWPoint3 p, TWVector3 v1, TWVector3 v2, int *out) { return TWSMMakeCircleProfileWire(p, v1, v2, r, out); },
       {1, 2 * kPi * r, kPi * r * r}},
      {"slot", [&](TWPoint3 p, TWVector3 v1, TWVector3 v2, int *out) { return TWSMMakeSlotProfileWire(p, v1, v2, r, out); },
       {4, 2 * kLeg + 2 * r + kPi * r, 2 * r * kLeg + kPi * r * r / 2}},
      {"tapered slot",
       [&](TWPoint3 p, TWVector3 v1, TWVector3 v2, int *out) {
         return TWSMMakeTaperedSlotProfileWire(p, v1, v2, r, a, b, out);
       },
       TaperedByHand(r, a, b)},
      {"untilted tapered slot",
       [&](TWPoint3 p, TWVector3 v1, TWVector3 v2, int *out) {
         return TWSMMakeTaperedSlotProfileWire(p, v1, v2, r, 0, 0, out);
       },
       {4, 2 * kLeg + 2 * r + kPi * r, 2 * r * kLeg + kPi * r * r / 2}},
      {"tilted rectangle",
       [&](TWPoint3 p, TWVector3 v1, TWVector3 v2, int *out) {
         return TWSMMakeTiltedRectangleProfileWire(p, v1, v2, w, h, out);
       },
       {4, 2 * (w + h), w * h}},
  };
  // Frames: the axes, and one turned off them with directions not of unit length.
  struct Frame {
    TWPoint3 p;
    TWVector3 v1, v2;
  };
  const Frame frames[] = {{{1, 2, 0}, {1, 0, 0}, {0, 0, 1}}, {{-3, 5, 7}, {0, 3, 3}, {2, 0, 0}}};
  for (const Frame &f : frames)
    for (const Row &row : rows) {
      SCOPED_TRACE(row.name);
      int wire = 0;
      ASSERT_EQ(row.make(f.p, f.v1, f.v2, &wire), 0);
      ASSERT_NE(wire, 0);
      const Measured got = Measure(wire);
      EXPECT_EQ(got.edges, row.expected.edges);
      EXPECT_NEAR(got.length, row.expected.length, 1e-9);
      EXPECT_NEAR(got.area, row.expected.area, 1e-9);
      QZ_ENTITY_delete(1, &wire);
    }
}

TEST(CornerProfileWires, ADegenerateSizeMakesNoWire) {
  const TWPoint3 p{0, 0, 0};
  const TWVector3 v1{1, 0, 0}, v2{0, 0, 1};
  int wire = 42;
  EXPECT_EQ(TWSMMakeCircleProfileWire(p, v1, v2, 0, &wire), TW_E_FAIL);
  EXPECT_EQ(TWSMMakeTiltedRectangleProfileWire(p, v1, v2, 0, 3, &wire), TW_E_FAIL);
  EXPECT_EQ(wire, 42);
}

}  // namespace

}  // namespace corner_profile_wires_test
