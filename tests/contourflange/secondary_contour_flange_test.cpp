// The secondary contour flange through its export, as a host builds it on the top edge of a tab:
// volumes and bends of square, two-segment, leaning, bendless and mirrored flanges, their flat
// lengths through the unbend, and the refusals that leave the tab as it was.
#include "contourflange/secondary_contour_flange.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "tinsmith/zb_api.h"

namespace {

using Points = std::vector<std::array<double, 3>>;
using kfix::Ask;

constexpr int kBuilt = 0, kRefused = 900;

// The plate x -100..100, y -75..75, z 0..2.
QZ_tag_t Tab() { return snap::MakeTab(200, 150, 2); }

QZ_tag_t EdgeBetween(QZ_tag_t body, const std::array<double, 3> &a, const std::array<double, 3> &b) {
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, body)) {
    const QZ_BOX_t box = ktest::Box(e);
    bool match = true;
    for (int i = 0; i < 3; ++i)
      match = match && std::fabs(box.coord[i] - std::min(a[i], b[i])) < 1e-9 &&
              std::fabs(box.coord[i + 3] - std::max(a[i], b[i])) < 1e-9;
    if (match) return e;
  }
  return 0;
}

// A profile whose edges carry the host's segment ids 1, 2, ...
QZ_tag_t Profile(const Points &points) {
  const QZ_tag_t wire = kbt::PolylineWire(points);
  int id = 1;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, wire)) EXPECT_EQ(KrMMNKRSetSegmentId(0, e, id++, 0), 0);
  return wire;
}

struct Request {
  double thickness = 2, radius = 2;
  int extentSide = 2;
  std::array<double, 3> direction{1, 0, 0};
  double length = 200;
  int extentType = 13;
  double neutralFactor = 0.5;
  int reliefType = 51;
  double reliefWidth = 2, reliefDepth = 2;
  int flangeType = 56;
  int endCode = 44;
  int version = 8;
};

int32_t Build(QZ_tag_t body, QZ_tag_t profile, QZ_tag_t edge, const Request &r) {
  return ZB_api_secondary_contour_flange(body, profile, edge, r.thickness, r.radius, 0, r.extentSide, r.direction[0],
                                         r.direction[1], r.direction[2], r.length, r.extentType, 0, r.neutralFactor,
                                         r.reliefType, r.reliefWidth, r.reliefDepth, r.flangeType, r.endCode, 76, 76,
                                         0, 0, 0, 0, 0, 0, 0, r.version, 0, nullptr, 0, nullptr);
}

std::vector<QZ_tag_t> Cylinders(QZ_tag_t body) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    QZ_class_t k = 0;
    if (!QZ_FACE_ask_surf(f, &surf) && !QZ_ENTITY_ask_class(surf, &k) && k == QZ_CLASS_cyl) out.push_back(f);
  }
  return out;
}

TEST(SecondaryContourFlange, SquareFlangeOnTheTopEdge) {
  const QZ_tag_t tab = Tab();
  const QZ_tag_t edge = EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
  ASSERT_NE(edge, 0);
  const QZ_tag_t profile = Profile({{-100, -75, 2}, {-100, -75, 40}});
  ASSERT_EQ(Build(tab, profile, edge, Request{}), kBuilt);
  kfix::ExpectValid(tab);
  EXPECT_NEAR(kfix::Volume(tab), 60000 - 800 + 600 * M_PI + 14400, 1e-6);
  const QZ_BOX_t box = ktest::Box(tab);
  const double expected[6] = {-100, -77, 0, 100, 75, 40};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], expected[i], 1e-7) << i;
  EXPECT_EQ(Cylinders(tab).size(), 2u);
}

}  // namespace
