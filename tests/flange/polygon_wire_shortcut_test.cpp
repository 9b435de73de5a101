// A closed polyline that is a convex polygon of straight sides gets its wire in one call, where
// the general way imprints the sides one by one onto the growing wire. Both ways must leave the
// same sheet: the same plane (origin, normal, reference direction), the same edges in the same
// order, the same area and normal; and a feature that joins blocks swept from such polygons must
// leave the same part through its export: status, volume, faces, edges, vertices, which of the tab's
// faces kept their tags, and every face's and edge's attributes by place.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "flange/bulge_profiles.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/library_shortcuts.h"
#include "shortcut_ways.h"
#include "tinsmith/zb_api.h"

namespace polygon_wire_shortcut_test {

namespace {

constexpr double kPi = 3.141592653589793;

long Taken() { return TWLibraryShortcutsTaken(TWLibraryShortcut::PolygonWireAtOnce); }

struct Sheet {
  int status = -1;
  long taken = 0;
  std::vector<double> plane;  // location, axis, reference direction
  std::vector<double> edges;  // each edge's end points, in the body's order
  double area = 0;
  std::vector<double> normal;
};

Sheet MakeSheet(const TWVector3 &normal, const std::vector<TWPoint3> &points, const std::vector<double> &bulges) {
  Sheet out;
  const long before = Taken();
  int body = 0;
  const double facing[3] = {normal.x, normal.y, normal.z};
  out.status = TWImprintBulgePolylineOnBody(normal, static_cast<int>(points.size()), points.data(), bulges.data(),
                                            facing, &body, nullptr, 0);
  out.taken = Taken() - before;
  if (out.status != 0) return out;
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, body);
  EXPECT_EQ(faces.size(), 1u);
  QZ_tag_t surface = 0;
  QZ_PLANE_sf_t sf{};
  EXPECT_EQ(QZ_FACE_ask_surf(faces.at(0), &surface), 0);
  EXPECT_EQ(QZ_PLANE_ask(surface, &sf), 0);
  for (const QZ_VECTOR_t *v : {&sf.basis_set.location, &sf.basis_set.axis, &sf.basis_set.ref_direction})
    out.plane.insert(out.plane.end(), v->coord, v->coord + 3);
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    QZ_tag_t v[2] = {0, 0};
    EXPECT_EQ(QZ_EDGE_ask_vertices(e, v), 0);
    for (QZ_tag_t vertex : v) {
      QZ_tag_t point = 0;
      QZ_POINT_sf_t p{};
      EXPECT_EQ(QZ_VERTEX_ask_point(vertex, &point), 0);
      EXPECT_EQ(QZ_POINT_ask(point, &p), 0);
      out.edges.insert(out.edges.end(), p.position.coord, p.position.coord + 3);
    }
  }
  QZ_TOPOL_eval_mass_props_o_t o{2, QZ_mass_no_c, QZ_c_of_g_no_c, QZ_inertia_no_c, QZ_periphery_no_c};
  EXPECT_EQ(QZ_TOPOL_eval_mass_props(1, &faces[0], 0.99, &o, &out.area, nullptr, nullptr, nullptr, nullptr), 0);
  const double at[3] = {points[0].x, points[0].y, points[0].z};
  double n[3] = {0, 0, 0};
  EXPECT_EQ(TWGetFaceNormalAtPoint(static_cast<int>(faces[0]), at, n), 1);
  out.normal.assign(n, n + 3);
  QZ_ENTITY_delete(1, &body);
  return out;
}

}  // namespace

TEST(PolygonWireAtOnce, SheetsAreTheGeneralWays) {
  const double s = std::sqrt(0.5);
  const struct {
    const char *name;
    TWVector3 normal;
    std::vector<TWPoint3> points;
    std::vector<double> bulges;
    bool convex;  // whether the library's way applies
  } rows[] = {
      {"rectangle, closed on a near twin", {0, 0, 1}, {{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}, {0, 1e-9, 0}},
       {0, 0, 0, 0, 0}, true},
      {"rectangle run clockwise about its normal", {0, 0, 1}, {{0, 0, 0}, {0, 10, 0}, {20, 10, 0}, {20, 0, 0}, {0, 0, 0}},
       {0, 0, 0, 0, 0}, true},
      {"pentagon in a slanted plane", {0, -s, s},
       {{0, 0, 0}, {10, 0, 0}, {12, 5, 5}, {5, 9, 9}, {-2, 5, 5}, {0, 0, 0}}, {0, 0, 0, 0, 0, 0}, true},
      {"L-shaped hexagon", {0, 0, 1}, {{0, 0, 0}, {20, 0, 0}, {20, 5, 0}, {5, 5, 0}, {5, 20, 0}, {0, 20, 0}, {0, 0, 0}},
       {0, 0, 0, 0, 0, 0, 0}, false},
      {"rectangle with a bulged side", {0, 0, 1}, {{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {0, 10, 0}, {0, 0, 0}},
       {0, 0.4, 0, 0, 0}, false},
  };
  ways::ShortcutsBackOn backOn;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    TWSetLibraryShortcuts(true);
    const Sheet fast = MakeSheet(row.normal, row.points, row.bulges);
    TWSetLibraryShortcuts(false);
    const Sheet general = MakeSheet(row.normal, row.points, row.bulges);
    ASSERT_EQ(fast.status, 0);
    ASSERT_EQ(general.status, 0);
    EXPECT_EQ(fast.taken, row.convex ? 1 : 0);
    EXPECT_EQ(general.taken, 0);
    ASSERT_EQ(fast.plane.size(), general.plane.size());
    for (size_t i = 0; i < fast.plane.size(); ++i) EXPECT_NEAR(fast.plane[i], general.plane[i], 1e-12) << i;
    ASSERT_EQ(fast.edges.size(), general.edges.size());
    for (size_t i = 0; i < fast.edges.size(); ++i) EXPECT_NEAR(fast.edges[i], general.edges[i], 1e-12) << i;
    EXPECT_NEAR(fast.area, general.area, 1e-9 * general.area);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(fast.normal.at(i), general.normal.at(i), 1e-12) << i;
  }
}

namespace {

QZ_tag_t Tab() {
  const QZ_AXIS2_sf_t basis{{{100, 75, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(200, 150, &basis, &sheet), 0);
  EXPECT_EQ(ZB_api_create_tab(sheet, 0, 0, 1, 2, 1), 0);
  return sheet;
}

QZ_tag_t LineAcross() {
  QZ_LINE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{100, 0, 2}};
  sf.basis_set.axis = QZ_VECTOR_t{{0, 1, 0}};
  QZ_tag_t line = 0, wire = 0;
  const QZ_INTERVAL_t bounds{{0, 150}};
  EXPECT_EQ(QZ_LINE_create(&sf, &line), 0);
  EXPECT_EQ(QZ_CURVE_make_wire_body(1, &line, &bounds, &wire), 0);
  return wire;
}


}  // namespace

// The tab 200 x 150 x 2 (R 2, K 1/2) folded along the line across it at x = 100 by a jog (20
// high, two quarter turns): its strips are swept from rectangles.
TEST(PolygonWireAtOnce, FeaturesLeaveTheGeneralWaysPart) {
  // The feature along the line across a fresh tab.
  const auto onTab = [](int32_t (*feature)(QZ_tag_t tab, QZ_tag_t line)) {
    return [feature](QZ_tag_t *body, std::vector<QZ_tag_t> *before) {
      *body = Tab();
      *before = kfix::Ask(QZ_BODY_ask_faces, *body);
      return feature(*body, LineAcross());
    };
  };
  const struct {
    const char *name;
    std::function<int32_t(QZ_tag_t *, std::vector<QZ_tag_t> *)> make;
  } rows[] = {
      {"jog", onTab([](QZ_tag_t tab, QZ_tag_t line) {
         return ZB_api_jog(static_cast<int32_t>(tab), static_cast<int32_t>(line), 0, 0, 1, 2, 2, kPi / 2, 20, 0, 7, 2,
                           4, 51, 2, 1, 0, 0, 0, 1, 0.5, 0, 0, nullptr);
       })},
  };
  ways::ShortcutsBackOn backOn;
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    TWSetLibraryShortcuts(true);
    const ways::Run fast = ways::BuildAndRead(row.make, TWLibraryShortcut::PolygonWireAtOnce);
    TWSetLibraryShortcuts(false);
    const ways::Run general = ways::BuildAndRead(row.make, TWLibraryShortcut::PolygonWireAtOnce);
    EXPECT_EQ(fast.built.status, 0);
    EXPECT_GT(fast.taken, 0);  // the row takes the library's way
    EXPECT_EQ(general.taken, 0);
    ways::ExpectSame(general.built, fast.built);
  }
}

}  // namespace polygon_wire_shortcut_test
