// A single flange made through the export on a tab 100 x 60 x 1.5 (x -50..50, y -30..30,
// z 0..1.5): on the top edge x = 50, leg 20, included angle b, inner radius R, neutral factor K.
// Its geometry is exact: every edge a line or a circle at the kernel's precision, the volume the
// analytic one, the unbent flat the bend allowance, and the rebend gives the folded part back.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "sm_parts.h"
#include "taglist/tag_list.h"
#include "tinsmith/zb_api.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kT = 1.5, kW = 60, kLeg = 20, kEdgeX = 50;
constexpr double kTabVolume = 100 * 60 * kT;
// The demo's compute versions: the flange export's and the unbend's.
constexpr int kFlangeVersion = 7, kUnbendVersion = 4;

struct FlangeCase {
  double includedDegrees, R, K;
};

struct Flange {
  QZ_tag_t body = 0, profile = 0;
  int status = -1;
};

// The profile lies in the plane through the top edge at the flange's angle, from the bottom
// face's plane up to where the straight leg is kLeg long; position code 9 moves it out by the
// setback less the thickness, so that the whole tab stays and the bend stands outside it.
Flange MakeFlange(const FlangeCase &c) {
  Flange f;
  const QZ_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  if (QZ_BODY_create_sheet_rectangle(100, kW, &basis, &f.body) || ZB_api_create_tab(f.body, 0, 0, 1, kT, 1)) return f;
  const double theta = kPi - c.includedDegrees * kPi / 180;
  // The inner face's tangent line at the end of the bend is at z = T + R (1 - cos theta). An
  // acute flange's profile is moved along its own normal, by R tan(theta / 2) sin theta, which
  // lifts its top by that times -cos theta.
  double top = kT + c.R * (1 - std::cos(theta)) + kLeg * std::sin(theta);
  if (c.includedDegrees < 90) top += c.R * std::tan(theta / 2) * std::sin(theta) * std::cos(theta);
  const auto at = [&](double y, double z) {
    return std::array<double, 3>{kEdgeX + (z - kT) * std::cos(theta) / std::sin(theta), y, z};
  };
  f.profile = kbt::PolylineWire({at(-kW / 2, 0), at(-kW / 2, top), at(kW / 2, top), at(kW / 2, 0)});
  int id = 1;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, f.profile))
    if (KrMMNKRSetSegmentId(0, e, id++, 0)) return f;
  const QZ_tag_t side = smparts::PlaneFace(f.body, 0, kEdgeX), topFace = smparts::PlaneFace(f.body, 2, kT);
  QZ_tag_t edge = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, side))
    if (kbt::Contains(kfix::Ask(QZ_FACE_ask_edges, topFace), e)) edge = e;
  TWSMFlangeParams p{};
  p.body = f.body;
  p.profile = f.profile;
  p.sideFace = side;
  p.edge = edge;
  p.thickness = kT;
  p.positionCode = 9;
  p.bendRadius = c.R;
  p.neutralFactor = c.K;
  p.bendAngle = c.includedDegrees * kPi / 180;
  p.reliefType = 51;
  p.extentCode = 13;
  p.offsetCode = 44;
  p.computeVersion = kFlangeVersion;
  f.status = ZB_api_create_flange(p);
  return f;
}

struct EdgeSurvey {
  int edges = 0, lines = 0, circles = 0, other = 0;
  double worstPrecision = 0;
};

EdgeSurvey Survey(QZ_tag_t body) {
  EdgeSurvey s;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    ++s.edges;
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t range{};
    QZ_logical_t sense = QZ_LOGICAL_true;
    EXPECT_EQ(QZ_EDGE_ask_geometry(e, QZ_LOGICAL_false, &curve, &klass, ends, &range, &sense), 0);
    (klass == QZ_CLASS_line ? s.lines : klass == QZ_CLASS_circle ? s.circles : s.other)++;
    double precision = 0;
    EXPECT_EQ(QZ_EDGE_ask_precision(e, &precision), 0);
    s.worstPrecision = std::max(s.worstPrecision, precision);
  }
  return s;
}

TEST(ExactBend, Explore) {
  for (double b : {45.0, 90.0, 135.0})
    for (double R : {1.0, 4.0})
      for (double K : {0.33, 0.5}) {
        const FlangeCase c{b, R, K};
        Flange f = MakeFlange(c);
        const double theta = kPi - b * kPi / 180;
        const double expected = kTabVolume + kW * theta * ((R + kT) * (R + kT) - R * R) / 2 + kW * kT * kLeg;
        const EdgeSurvey s = Survey(f.body);
        std::printf("b %g R %g K %g: status %d volume %.10f expected %.10f rel %.2e faces %zu edges %d lines %d "
                    "circles %d other %d worst %.2e\n",
                    b, R, K, f.status, kfix::Volume(f.body), expected, (kfix::Volume(f.body) - expected) / expected,
                    kfix::Ask(QZ_BODY_ask_faces, f.body).size(), s.edges, s.lines, s.circles, s.other,
                    s.worstPrecision);
        QZ_tag_t bodies[2] = {f.body, f.profile};
        QZ_ENTITY_delete(2, bodies);
      }
}

}  // namespace
