// A flanged tab for the relief tests: the tab 200 x 150 x 2 (x 0..200, y 0..150, z 0..2) made
// by the tab export, with one flange standing on its edge y = 0 (r 2, t 2, a quarter turn up)
// made by the flange export with the relief asked for.
#pragma once

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "flange/flange_builder.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "tinsmith/zb_api.h"

namespace relieftest {

struct FlangedTab {
  QZ_tag_t body = 0, profile = 0;
  QZ_tag_t outerBend = 0, innerBend = 0;
};

inline double CylinderRadius(QZ_tag_t face) {
  QZ_tag_t surf = 0;
  QZ_class_t k = 0;
  QZ_CYL_sf_t cyl{};
  if (QZ_FACE_ask_surf(face, &surf) || QZ_ENTITY_ask_class(surf, &k) || k != QZ_CLASS_cyl || QZ_CYL_ask(surf, &cyl))
    return 0.0;
  return cyl.radius;
}

// The flange spans x0..x1; a flange short of the edge gets a relief of the kind at each end.
inline FlangedTab MakeFlangedTab(double x0, double x1, int reliefKind = 51, double width = 2.0, double depth = 1.0) {
  FlangedTab t;
  const QZ_AXIS2_sf_t basis{{{100, 75, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(200, 150, &basis, &t.body), 0);
  EXPECT_EQ(ZB_api_create_tab(t.body, 0, 0, 1, 2.0, 1), 0);
  const QZ_tag_t side = kbt::FaceAt(t.body, 1, 0.0), bottom = kbt::FaceAt(t.body, 2, 0.0);
  QZ_tag_t edge = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, side))
    if (kbt::Contains(kfix::Ask(QZ_FACE_ask_edges, bottom), e)) edge = e;
  t.profile = kbt::PolylineWire({{x0, 2, 0}, {x0, 2, 30}, {x1, 2, 30}, {x1, 2, 0}});
  // The two end edges of the outline name the flange's end faces.
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, t.profile)) {
    QZ_VECTOR_t a{}, b{};
    EXPECT_EQ(QZ_EDGE_find_end_tangents(e, &a, nullptr, &b, nullptr), 0);
    if (a.coord[2] < 1e-9 || b.coord[2] < 1e-9) {
      EXPECT_EQ(KrMMNKRSetSegmentId(0, e, a.coord[0] < (x0 + x1) / 2 ? 7 : 9, 0), 0);
    }
  }
  TWSMFlangeParams p{};
  p.body = t.body;
  p.profile = t.profile;
  p.sideFace = side;
  p.edge = edge;
  p.thickness = 2.0;
  p.positionCode = 3;
  p.bendRadius = 2.0;
  p.neutralFactor = 0.5;
  p.bendAngle = 3.141592653589793 / 2;
  p.reliefType = reliefKind;
  p.reliefWidth = width;
  p.reliefDepth = depth;
  p.extentCode = 13;
  p.offsetCode = 44;
  p.computeVersion = 7;
  EXPECT_EQ(ZB_api_create_flange(p), 0);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, t.body)) {
    const double r = CylinderRadius(f);
    if (std::fabs(r - 4) < 1e-9) t.outerBend = f;
    if (std::fabs(r - 2) < 1e-9) t.innerBend = f;
  }
  return t;
}

// The side faces at the flange's two ends (x = 0 and x = 200 on the full-width flanged tab) cut
// across the thickness at the bend's two mold lines (y = 4 on the tab side, z = 4 on the flange
// side), so that every slab of the sheet ends at a chain of edges across the thickness.
inline void CutSidesAtTheMoldLines(QZ_tag_t body, double x0, double x1) {
  for (double x : {x0, x1}) {
    kbt::Imprint(kbt::FaceAt(body, 0, x), kbt::Line(x, 4, 0, 0, 0, 1), 0, 2);
    for (QZ_tag_t f : kbt::FacesAt(body, 0, x))
      if (ktest::Box(f).coord[5] > 10) kbt::Imprint(f, kbt::Line(x, 0, 4, 0, 1, 0), 0, 2);
  }
}

inline void CutSidesAtTheMoldLines(QZ_tag_t body) {
  CutSidesAtTheMoldLines(body, 0.0, 200.0);
  ASSERT_EQ(kfix::Ask(QZ_BODY_ask_faces, body).size(), 14u);
}

inline void Delete(FlangedTab &t) {
  QZ_tag_t bodies[2] = {t.body, t.profile};
  QZ_ENTITY_delete(2, bodies);
}

}  // namespace relieftest
