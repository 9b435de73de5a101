// The names of a contour flange's walls: each wall on the profile's layer is named after the cap
// edge it grew from, and its partner across the thickness after the wall.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "moniker/monikers.h"
#include "tinsmith/zb_api.h"

namespace contour_flange_wall_names_test {

namespace {

using kfix::Ask;

int IdentifierOf(QZ_tag_t entity) {
  int id = 0;
  EXPECT_EQ(QZ_ENTITY_ask_identifier(entity, &id), 0);
  return id;
}

bool IsPlane(QZ_tag_t face) {
  QZ_tag_t surf = 0;
  QZ_class_t k = 0;
  return !QZ_FACE_ask_surf(face, &surf) && !QZ_ENTITY_ask_class(surf, &k) && k == QZ_CLASS_plane;
}

QZ_PLANE_sf_t Plane(QZ_tag_t face) {
  QZ_tag_t surf = 0;
  QZ_PLANE_sf_t sf{};
  EXPECT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
  EXPECT_EQ(QZ_PLANE_ask(surf, &sf), 0);
  return sf;
}

QZ_tag_t WithIdentifier(const std::vector<QZ_tag_t> &entities, int id) {
  for (QZ_tag_t e : entities)
    if (IdentifierOf(e) == id) return e;
  return 0;
}

// The L profile (50 along x, 30 up) made a flange 100 deep, 2 thick, R 2 on either side: two walls
// on each layer. The lateral names point at an edge of the wall's own (shared with a cap), the
// related names at a lateral-named wall 2 away across the thickness.
TEST(ContourFlangeWallNames, WallsAfterTheirCapEdgesAndPartnersAfterTheWalls) {
  for (int radiusSide : {1, 2}) {
    SCOPED_TRACE(radiusSide);
    const QZ_tag_t profile = kbt::PolylineWire({{0, 0, 0}, {50, 0, 0}, {50, 0, 30}});
    ASSERT_EQ(ZB_api_base_contour_flange(profile, 2, 2, 2, 0, 1, 0, 100, 13, radiusSide, 0, 0.5, 44, 77, 44, 0, 0, 0,
                                         0, 0, 0, 0, 0, nullptr, 0, nullptr),
              0);
    const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, profile);
    std::vector<QZ_tag_t> lateral, related;
    for (QZ_tag_t f : faces) {
      KrMMonikerName name{};
      if (!IsPlane(f) || KrMGetMoniker(f, &name) != 0) continue;
      if (name.kind == KrMMonikerLateral) {
        lateral.push_back(f);
        const QZ_tag_t edge = WithIdentifier(Ask(QZ_FACE_ask_edges, f), name.value);
        ASSERT_NE(edge, 0);
        // The edge lies on a cap: across it from the wall, a face in y = 0 or y = 100.
        bool onCap = false;
        for (QZ_tag_t g : Ask(QZ_EDGE_ask_faces, edge)) {
          const QZ_BOX_t b = ktest::Box(g);
          onCap = onCap || (g != f && std::fabs(b.coord[1] - b.coord[4]) < 1e-9);
        }
        EXPECT_TRUE(onCap);
      } else if (name.kind == KrMMonikerRelated) {
        related.push_back(f);
      }
    }
    ASSERT_EQ(lateral.size(), 2u);
    ASSERT_EQ(related.size(), 2u);
    for (QZ_tag_t f : related) {
      KrMMonikerName name{};
      ASSERT_EQ(KrMGetMoniker(f, &name), 0);
      const QZ_tag_t wall = WithIdentifier(lateral, name.value);
      ASSERT_NE(wall, 0);
      const QZ_PLANE_sf_t a = Plane(f), b = Plane(wall);
      const double *n = a.basis_set.axis.coord, *m = b.basis_set.axis.coord;
      const double *p = a.basis_set.location.coord, *q = b.basis_set.location.coord;
      EXPECT_NEAR(std::fabs(n[0] * m[0] + n[1] * m[1] + n[2] * m[2]), 1, 1e-12);
      EXPECT_NEAR(std::fabs((q[0] - p[0]) * n[0] + (q[1] - p[1]) * n[1] + (q[2] - p[2]) * n[2]), 2, 1e-9);
    }
    QZ_ENTITY_delete(1, &profile);
  }
}

}  // namespace

}  // namespace contour_flange_wall_names_test
