#include "flatpattern/deform_web_faces.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_boolean.h>
#include <qz/qz_sweep.h>
#include <qz/qz_test.h>

#include <cmath>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/map_curves.h"
#include "tinsmith/zb_api.h"

namespace deform_web_faces_test {

namespace {

constexpr double kPi = 3.141592653589793;

// OpenCASCADE 7.6's boolean leaks intersection curves and classifier data when it cuts the
// elliptical prism out of the plate; nothing of ours holds them. Only the fixture's cut is
// excused, so a leak in the code under test still fails the sanitizer run.
struct OcctLeaksIgnored {
#if defined(__SANITIZE_ADDRESS__)
  OcctLeaksIgnored() { __lsan_disable(); }
  ~OcctLeaksIgnored() { __lsan_enable(); }
#endif
};

// A 20 x 10 x 1 plate (x -10..10, y -5..5, z 0..1) with a through hole whose outline is an
// ellipse of semi-axes a (along x) and b about the origin, or a circle when a = b. Its top face
// is a deformed web whose Face1Id names the side face at x = -10 (the deform bend's stand-in).
struct Web {
  QZ_tag_t body = 0, top = 0, side = 0, holeEdge = 0;
};

Web MakeWebWithHole(double a, double b) {
  Web w;
  QZ_tag_t plate = kbt::Block(20, 10, 1, 0, 0, 0);
  QZ_tag_t curve = 0;
  if (a == b) {
    QZ_CIRCLE_sf_t sf{};
    sf.basis_set.axis.coord[2] = 1;
    sf.basis_set.ref_direction.coord[0] = 1;
    sf.radius = a;
    sf.basis_set.location.coord[2] = -1;
    EXPECT_EQ(QZ_CIRCLE_create(&sf, &curve), 0);
  } else {
    QZ_ELLIPSE_sf_t sf{};
    sf.basis_set.axis.coord[2] = 1;
    sf.basis_set.ref_direction.coord[0] = 1;
    sf.R1 = a;
    sf.R2 = b;
    sf.basis_set.location.coord[2] = -1;
    EXPECT_EQ(QZ_ELLIPSE_create(&sf, &curve), 0);
  }
  const QZ_INTERVAL_t bounds{{0, 2 * kPi}};
  QZ_tag_t tool = 0;
  EXPECT_EQ(QZ_CURVE_make_wire_body(1, &curve, &bounds, &tool), 0);
  const QZ_VECTOR_t path{{0, 0, 3}};
  // A closed planar wire sweeps into a sheet, the sheet into the prism of the hole.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(QZ_BODY_sweep(tool, &path, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr), 0);
  if (kfix::TypeOf(tool) != QZ_BODY_type_solid_c) {
    ADD_FAILURE() << "no hole prism";
    return w;
  }
  {
    [[maybe_unused]] const OcctLeaksIgnored excused;
    EXPECT_EQ(QZ_TEST_boolean(plate, 1, &tool, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
  }
  w.body = plate;
  w.top = kbt::FaceAt(plate, 2, 1);
  w.side = kbt::FaceAt(plate, 0, -10);
  int sideAttr = 0, webAttr = 0;
  TWSMID id{};
  EXPECT_TRUE(TWSMPlaceSMFaceAttribute(w.side, &sideAttr).Success());
  EXPECT_TRUE(TWGetNewSMID(&id));
  EXPECT_EQ(TWSMFABAttrSetId(&sideAttr, &id, 1), 0);
  EXPECT_TRUE(TWSMPlaceSMDeformWebAttribute(w.top, &webAttr).Success());
  EXPECT_EQ(TWSMFABAttrSetFace1Id(&webAttr, &id, 1), 0);
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, w.top)) {
    double box[6];
    QZ_BOX_t bx = ktest::Box(e);
    std::copy(bx.coord, bx.coord + 6, box);
    if (box[0] > -9 && box[3] < 9 && box[1] > -4.5 && box[4] < 4.5) w.holeEdge = e;
  }
  return w;
}

TEST(DeformWebHoles, AnEllipticalHoleIsCutAgainAsTheCircleAcrossIt) {
  Web w = MakeWebWithHole(3, 2);
  ASSERT_NE(w.holeEdge, 0);
  ASSERT_NEAR(kfix::Volume(w.body), 200 - 6 * kPi, 1e-3);
  ASSERT_EQ(TWSMPutMapCurveAttribute(w.holeEdge, 3), 0);
  EXPECT_EQ(ZB_api_MaintainHoleForFlatPattern(w.body), 0);
  // The hole's near point to the bend edge is (-3, 0) and its far point across (3, 0).
  EXPECT_NEAR(kfix::Volume(w.body), 200 - 9 * kPi, 1e-5);
  kfix::ExpectValid(w.body);
}

TEST(DeformWebHoles, CircularHolesAndOtherKindsAreLeftAlone) {
  const struct {
    double a, b;
    int kind;
  } cases[] = {{2, 2, 3}, {2, 2, 1}, {3, 2, 2}, {3, 2, 5}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.a + 10 * c.kind);
    Web w = MakeWebWithHole(c.a, c.b);
    ASSERT_NE(w.holeEdge, 0);
    ASSERT_EQ(TWSMPutMapCurveAttribute(w.holeEdge, c.kind), 0);
    const snap::Part before = snap::Take(w.body);
    EXPECT_EQ(TWSMMaintainHoleForFlatPattern(w.body, 0), 0);
    EXPECT_EQ(TWSMFlattenDeformWebSideFaces(w.body), 0);
    EXPECT_EQ(snap::Diff(before, snap::Take(w.body)), "");
  }
}

}  // namespace

namespace {

// The wall is healed away before the subtraction: a subtraction that fails leaves the hole.
TEST(DeformWebHoles, AFailedCutLeavesTheHoleAsItWas) {
  Web w = MakeWebWithHole(3, 2);
  ASSERT_NE(w.holeEdge, 0);
  ASSERT_EQ(TWSMPutMapCurveAttribute(w.holeEdge, 3), 0);
  const snap::Part before = snap::Take(w.body);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2", QZ_ERROR_bad_argument), 0);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean", QZ_ERROR_bad_argument), 0);
  EXPECT_EQ(TWSMMaintainHoleForFlatPattern(w.body, 0), static_cast<int>(0x80004005u));
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(w.body)), "");
}

}  // namespace

}  // namespace deform_web_faces_test
