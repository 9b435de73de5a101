// Section wires for the loft tests: a full circle or ellipse about the z axis and a closed polygon.
#pragma once

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <vector>

#include "kernel_fixtures.h"
#include "loft/wire_edges.h"
#include "math/tolerances.h"

namespace loftwires {

// The wire of one edge all round a closed curve.
inline QZ_tag_t WholeCurveWire(QZ_tag_t curve) {
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_EDGE_ask_body(kbt::WireEdge(curve, 0, 2 * tw::kPi), &body), 0);
  return body;
}

// The frame of a curve in the plane z = cz about (cx, 0, cz), its reference direction +x.
inline QZ_AXIS2_sf_t FlatFrame(double cx, double cz) {
  QZ_AXIS2_sf_t frame{};
  frame.location = QZ_VECTOR_t{{cx, 0, cz}};
  frame.axis = QZ_VECTOR_t{{0, 0, 1}};
  frame.ref_direction = QZ_VECTOR_t{{1, 0, 0}};
  return frame;
}

// A circle of radius r in the plane z = cz, centred on (cx, 0, cz), starting on its +x side.
inline QZ_tag_t CircleWire(double r, double cx, double cz) {
  const QZ_CIRCLE_sf_t sf{FlatFrame(cx, cz), r};
  QZ_tag_t c = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &c), 0);
  return WholeCurveWire(c);
}

// An ellipse about (0, 0, cz) in the plane z = cz, its major axis along x, starting on its +x side.
inline QZ_tag_t EllipseWire(double major, double minor, double cz) {
  const QZ_ELLIPSE_sf_t sf{FlatFrame(0, cz), major, minor};
  QZ_tag_t c = 0;
  EXPECT_EQ(QZ_ELLIPSE_create(&sf, &c), 0);
  return WholeCurveWire(c);
}

// A closed wire of straight edges round the points.
inline int PolygonWire(const std::vector<std::array<double, 3>> &points) {
  const kbt::PolygonSheet sheet = kbt::MakePolygonSheet(points);
  TAG_LIST edges;
  for (QZ_tag_t e : sheet.edges) edges.add(e);
  int wire = 0;
  EXPECT_EQ(TWMakeWireFromEdges(&edges, TWWireFromEdgesOptions{}, &wire), 0);
  return wire;
}

// A square of side 2 half about the z axis at height z.
inline int SquareWire(double half, double z) {
  return PolygonWire({{-half, -half, z}, {half, -half, z}, {half, half, z}, {-half, half, z}});
}

}  // namespace loftwires
