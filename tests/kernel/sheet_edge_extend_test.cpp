// An edge whose curve runs against it, and surfaces grown to cover a box.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <cmath>

#include "kernel_fixtures.h"

namespace sheet_edge_extend_test {

namespace {

TEST(KernelEdgeCheck, ACurveRunningAgainstItsEdgeIsAFault) {
  const QZ_tag_t edge = kbt::LineEdge(0, 0, 0, 10, 0, 0);
  int n = -1;
  QZ_check_fault_t *faults = nullptr;
  const QZ_EDGE_check_o_t options{2, 5, {}};
  ASSERT_EQ(QZ_EDGE_check(edge, &options, &n, &faults), 0);
  EXPECT_EQ(n, 0);
  // The same line run from x = 10 back to x = 0 put under the edge: the edge runs along it then.
  const QZ_tag_t back = kbt::Line(10, 0, 0, -1, 0, 0);
  ASSERT_EQ(QZ_EDGE_attach_curves(1, &edge, &back), 0);
  ASSERT_EQ(QZ_EDGE_check(edge, &options, &n, &faults), 0);
  EXPECT_EQ(n, 0);
  // An edge from (10, 0, 0) to (0, 0, 0) on a line running from (0, 0, 0) to (10, 0, 0).
  const QZ_tag_t wire = kfix::ReceiveBody(KERNEL_TEST_DATA "/reversed_curve_edge.brep");
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, wire);
  ASSERT_EQ(edges.size(), 1u);
  ASSERT_EQ(QZ_EDGE_check(edges[0], &options, &n, &faults), 0);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(faults[0].state, QZ_check_state_curve_reversed_c);
  EXPECT_EQ(faults[0].entity_1, edges[0]);
  QZ_MEMORY_free(faults);
  EXPECT_EQ(QZ_EDGE_check(0, &options, &n, nullptr), QZ_ERROR_not_an_entity);
  EXPECT_EQ(QZ_EDGE_check(edge, &options, nullptr, nullptr), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_EDGE_check(wire, &options, &n, nullptr), QZ_ERROR_wrong_class);
}

QZ_UVBOX_t UvBox(QZ_tag_t surf) {
  QZ_UVBOX_t uv{};
  EXPECT_EQ(QZ_SURF_ask_uvbox(surf, &uv), 0);
  return uv;
}
QZ_VECTOR_t At(QZ_tag_t surf, double u, double v) {
  QZ_VECTOR_t p{};
  EXPECT_EQ(QZ_SURF_eval(surf, QZ_UV_t{{u, v}}, 0, 0, QZ_LOGICAL_false, &p), 0);
  return p;
}

QZ_BOX_t ToBox(double x0, double y0, double z0, double x1, double y1, double z1) {
  return QZ_BOX_t{{x0, y0, z0, x1, y1, z1}};
}

TEST(KernelSurfExtend, AFreePatchGrowsUntilItCoversTheBox) {
  // A flat 10 x 10 patch on z = 0; the box reaches 5 past it on every side.
  const QZ_tag_t patch = kbt::BezierPatch(1, 1, 3, {0, 0, 0, 10, 0, 0, 0, 10, 0, 10, 10, 0});
  int status = 0;
  const QZ_BOX_t inside = ToBox(1, 1, -1, 9, 9, 1);
  ASSERT_EQ(QZ_SURF_extend_to_box(patch, &inside, &status), 0);
  EXPECT_EQ(status, QZ_extension_status_unchanged_c);
  const QZ_BOX_t wide = ToBox(-5, -5, -1, 15, 15, 1);
  ASSERT_EQ(QZ_SURF_extend_to_box(patch, &wide, &status), 0);
  EXPECT_EQ(status, QZ_extension_status_extended_c);
  const QZ_UVBOX_t uv = UvBox(patch);
  const QZ_VECTOR_t lo = At(patch, uv.param[0], uv.param[1]), hi = At(patch, uv.param[2], uv.param[3]);
  EXPECT_LE(lo.coord[0], -5);
  EXPECT_LE(lo.coord[1], -5);
  EXPECT_GE(hi.coord[0], 15);
  EXPECT_GE(hi.coord[1], 15);
  EXPECT_LE(hi.coord[0], 16);  // grown by what the box needs, not without end
  EXPECT_NEAR(lo.coord[2], 0, 1e-9);
  // Refusals: no bound, a NaN bound, a dead tag; a free plane (unbounded) covers any box.
  EXPECT_EQ(QZ_SURF_extend_to_box(patch, nullptr, &status), QZ_ERROR_bad_argument);
  QZ_BOX_t nan = wide;
  nan.coord[4] = std::nan("");
  EXPECT_EQ(QZ_SURF_extend_to_box(patch, &nan, &status), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_SURF_extend_to_box(0, &wide, &status), QZ_ERROR_not_an_entity);
}

TEST(KernelSurfExtend, AFacesSurfaceGrowsUnderTheFace) {
  QZ_tag_t bulged = 0, flat = 0;
  const QZ_tag_t plate = kbt::BSurfaceEndPlate(&bulged, &flat);
  const double volume = kfix::Volume(plate);
  QZ_tag_t surf = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(bulged, &surf), 0);
  const QZ_UVBOX_t before = UvBox(surf);
  QZ_BOX_t fb;
  ASSERT_EQ(QZ_TOPOL_find_box(bulged, &fb), 0);
  const QZ_BOX_t o = ToBox(fb.coord[0] - 3, fb.coord[1] - 3, fb.coord[2] - 3, fb.coord[3] + 3,
                                     fb.coord[4] + 3, fb.coord[5] + 3);
  int status = 0;
  ASSERT_EQ(QZ_SURF_extend_to_box(surf, &o, &status), 0);
  EXPECT_EQ(status, QZ_extension_status_extended_c);
  EXPECT_TRUE(kfix::Alive(bulged));
  ASSERT_EQ(QZ_FACE_ask_surf(bulged, &surf), 0);
  const QZ_UVBOX_t after = UvBox(surf);
  EXPECT_GT((after.param[2] - after.param[0]) * (after.param[3] - after.param[1]),
            (before.param[2] - before.param[0]) * (before.param[3] - before.param[1]));
  EXPECT_NEAR(kfix::Volume(plate), volume, 1e-6);
  kfix::ExpectValid(plate);
  // A plane's surface is unbounded: it covers any box already.
  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(flat, &plane), 0);
  ASSERT_EQ(QZ_SURF_extend_to_box(plane, &o, &status), 0);
  EXPECT_EQ(status, QZ_extension_status_unchanged_c);
}

}  // namespace

}  // namespace sheet_edge_extend_test
