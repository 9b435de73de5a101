// A face fitted to four curved sides whose corners meet only within their vertices' precision, as
// the corners of a refolded or united part do.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace fit_corner_gap_test {

namespace {

// Two cubic sides bowed up and down and two lines round a twisted quadrilateral, the second line
// starting and the second cubic ending `gap` off the corners the others reach. The fit is the patch
// through the sides, closed at each corner's middle: every edge lies on it to half the widest gap
// (a fitting that only comes near them left them 1e-3 off, and the edges' precision followed).
TEST(KernelFaceSurfaces, FittingClosesCornersThatMeetWithinTheirPrecision) {
  for (const double gap : {0.0, 3e-6}) {
    SCOPED_TRACE(gap);
    const QZ_tag_t curves[4] = {
        kbt::BCurve(3, {0, 0, 0, 3, 0, 2, 7, 0, 2, 10, 0, 0}, {0, 1}, {4, 4}),
        kbt::BCurve(1, {10, 0, gap, 10, 10, 3}, {0, 1}, {2, 2}),
        kbt::BCurve(3, {10, 10, 3 + gap, 7, 10, 5, 3, 10, 1, 0, 10, 0}, {0, 1}, {4, 4}),
        kbt::BCurve(1, {0, 10, 0, 0, 0, 0}, {0, 1}, {2, 2})};
    const QZ_INTERVAL_t bounds[4] = {{{0, 1}}, {{0, 1}}, {{0, 1}}, {{0, 1}}};
    const QZ_CURVE_make_wire_body_o_t options{1, 1e-5, QZ_LOGICAL_false};
    QZ_tag_t wire = 0;
    int n = 0;
    QZ_tag_t *made = nullptr;
    int *index = nullptr;
    ASSERT_EQ(QZ_CURVE_make_wire_body_2(4, curves, bounds, &options, &wire, &n, &made, &index), 0);
    QZ_MEMORY_free(made);
    QZ_MEMORY_free(index);
    ASSERT_EQ(kfix::Ask(QZ_BODY_ask_edges, wire).size(), 4u);
    const QZ_tag_t face = kbt::FaceOfWire(wire);
    ASSERT_NE(face, 0);
    int check = 0;
    ASSERT_EQ(QZ_FACE_attach_surf_fitting(face, QZ_LOGICAL_true, &check), 0);
    EXPECT_EQ(check, QZ_local_check_ok_c);
    kbt::ExpectEdgesHeld(face, 1e-6 + gap / 2, 1e-5);
    QZ_ENTITY_delete(1, &wire);
  }
}

}  // namespace

}  // namespace fit_corner_gap_test
