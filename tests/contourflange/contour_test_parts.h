// Parts and lookups the contour-flange tests share: the tab x -100..100, y -75..75, z 0..2,
// the L-shaped tab with an inside corner, the quarter-disc tab, an edge by its end points, a
// vertex by its point, the sorted vertex positions and the cylindrical faces of a body, and a
// profile whose edges carry the host's segment ids.
#pragma once

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "contourflange/secondary_contour_flange.h"
#include "kernelaccess/face_normals.h"
#include "edge_between.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/material_services.h"
#include "tinsmith/zb_api.h"

namespace cftest {

inline QZ_tag_t Tab() { return snap::MakeTab(200, 150, 2); }

// An L of thickness 2: the square -50..50 less the quadrant x > 0, y > 0; its inside corner at
// the origin.
inline QZ_tag_t LTab() {
  const double xy[6][2] = {{-50, -50}, {50, -50}, {50, 0}, {0, 0}, {0, 50}, {-50, 50}};
  std::vector<QZ_VECTOR_t> points;
  for (const auto &p : xy) points.push_back(QZ_VECTOR_t{{p[0], p[1], 0}});
  QZ_BODY_sheet_planar_o_t options{};
  options.o_t_version = 1;
  options.plane.axis.coord[2] = 1;
  QZ_tag_t sheet = 0;
  if (QZ_BODY_create_sheet_planar(6, points.data(), &options, &sheet) != QZ_ERROR_no_errors) return 0;
  return ZB_api_create_tab(sheet, 0, 0, 1, 2, 1) == 0 ? sheet : 0;
}

using ktest::EdgeBetween;

// The body's vertex positions, sorted so that two bodies compare whatever their vertex order.
inline std::vector<std::array<double, 3>> VertexPositions(QZ_tag_t body) {
  std::vector<std::array<double, 3>> out;
  for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, body)) {
    const QZ_BOX_t box = ktest::Box(v);
    out.push_back({box.coord[0], box.coord[1], box.coord[2]});
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The body's vertex within `tolerance` of the point in each coordinate; 0 when there is none.
inline QZ_tag_t VertexAt(QZ_tag_t body, const std::array<double, 3> &p, double tolerance = 1e-9) {
  for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, body)) {
    const QZ_BOX_t box = ktest::Box(v);
    if (std::fabs(box.coord[0] - p[0]) < tolerance && std::fabs(box.coord[1] - p[1]) < tolerance &&
        std::fabs(box.coord[2] - p[2]) < tolerance)
      return v;
  }
  return 0;
}

// Expects the body's vertices at exactly the points, in any order, each coordinate within the
// tolerance.
inline void ExpectVertexPositions(QZ_tag_t body, std::vector<std::array<double, 3>> expected, double tolerance) {
  std::sort(expected.begin(), expected.end());
  const std::vector<std::array<double, 3>> got = VertexPositions(body);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[i][k], expected[i][k], tolerance) << "vertex " << i;
}

inline std::vector<QZ_tag_t> Cylinders(QZ_tag_t body) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    QZ_class_t k = 0;
    if (!QZ_FACE_ask_surf(f, &surf) && !QZ_ENTITY_ask_class(surf, &k) && k == QZ_CLASS_cyl) out.push_back(f);
  }
  return out;
}

// A polyline profile whose edges carry the segment ids 1, 2, ...
inline QZ_tag_t SegmentedProfile(const std::vector<std::array<double, 3>> &points) {
  const QZ_tag_t wire = kbt::PolylineWire(points);
  int id = 1;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, wire))
    if (KrMMNKRSetSegmentId(0, e, id++, 0) != 0) return 0;
  return wire;
}

// The L profile in y = 0: 48 flat along x from x = 50, a quarter bend of radius 2 about the line
// x 98, z 2, then 28 up at x = 100 (a wire body).
inline QZ_tag_t LWireAt50() {
  QZ_tag_t curves[3] = {kbt::Line(50, 0, 0, 1, 0, 0), 0, kbt::Line(100, 0, 2, 0, 0, 1)};
  QZ_CIRCLE_sf_t c{};
  c.basis_set = {QZ_VECTOR_t{{98, 0, 2}}, QZ_VECTOR_t{{0, -1, 0}}, QZ_VECTOR_t{{0, 0, -1}}};
  c.radius = 2;
  if (QZ_CIRCLE_create(&c, &curves[1]) != QZ_ERROR_no_errors) return 0;
  const QZ_INTERVAL_t bounds[3] = {{{0, 48}}, {{0, M_PI / 2}}, {{0, 28}}};
  QZ_tag_t wire = 0;
  return QZ_CURVE_make_wire_body(3, curves, bounds, &wire) == QZ_ERROR_no_errors ? wire : 0;
}

// The values of a square flange on the tab's top edge at y = -75 along +x: T 2, R 2, NF 0.5,
// the whole 200 from the start, relief 51 of 2 by 2, flange type 56, no end extension,
// version 8; tests change what they need.
inline TWSMSecondaryContourFlangeParams SquareFlangeParams(int *body, int profile, int edge, const double *direction) {
  return TWSMSecondaryContourFlangeParams{.body = body,
                                          .profile = profile,
                                          .connectEdge = edge,
                                          .thickness = 2,
                                          .bendRadius = 2,
                                          .extentParameter = 0,
                                          .extentSide = 2,
                                          .direction = direction,
                                          .extentLength = 200,
                                          .extentType = 13,
                                          .bodyOption = 0,
                                          .neutralFactor = 0.5,
                                          .reliefType = 51,
                                          .reliefWidth = 2,
                                          .reliefDepth = 2,
                                          .flangeType = 56,
                                          .endExtensionCode = 44,
                                          .startEndCode = 76,
                                          .endEndCode = 76,
                                          .startEndValue = 0,
                                          .endEndValue = 0,
                                          .endFlag = 0,
                                          .recomputeContext = 0,
                                          .secondRecomputeContext = 0,
                                          .computeVersion = 8,
                                          .reliefOption = 0,
                                          .messageId = nullptr};
}

// A quarter-disc tab (r 50, z 0..2) from a spun wire mirrored onto itself across x = y, which
// gives its planes right-handed frames; its top arc edge runs (50, 0, 2) -> (0, 50, 2).
struct QuarterTab {
  QZ_tag_t body = 0, arc = 0;
};

inline QuarterTab MakeQuarterTab() {
  QuarterTab t;
  t.body = kbt::PolylineWire({{0, 0, 0}, {50, 0, 0}});
  const QZ_AXIS1_sf_t axis{QZ_VECTOR_t{{0, 0, 0}}, QZ_VECTOR_t{{0, 0, 1}}};
  EXPECT_EQ(QZ_BODY_spin(t.body, &axis, M_PI / 2, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr), 0);
  {
    QZ_tag_t mirror = 0;
    const QZ_VECTOR_t at{{0, 0, 0}}, normal{{M_SQRT1_2, -M_SQRT1_2, 0}};
    EXPECT_EQ(QZ_TRANSF_create_reflection(&at, &normal, &mirror), 0);
    EXPECT_EQ(QZ_BODY_transform(t.body, mirror, 1e-8), 0);
  }
  EXPECT_EQ(ZB_api_create_tab(t.body, 0, 0, 1, 2, 1), 0);
  // The premise: the top face (the one face above z 1.5) reads as facing up.
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, t.body)) {
    double n[3] = {0, 0, 0};
    if (ktest::Box(f).coord[2] > 1.5) {
      EXPECT_EQ(TWGetFaceNormalAtPoint(static_cast<int>(f), nullptr, n), 1);
      EXPECT_GT(n[2], 0.5);
    }
  }
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, t.body)) {
    const QZ_BOX_t b = ktest::Box(e);
    if (std::fabs(b.coord[3] - 50) < 1e-9 && std::fabs(b.coord[4] - 50) < 1e-9 && std::fabs(b.coord[2] - 2) < 1e-9)
      t.arc = e;
  }
  return t;
}

}  // namespace cftest
