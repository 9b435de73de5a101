// The mitre cut into a flange's sheet before it is thickened. Thickening is
// along the face normals, which stand square to the run, so every sliver of
// the sheet keeps its run-wise extent: the thickened volume is the thickness
// times the sheet's first measure of (far end - cut) along each segment,
// exact even where the cut is a helix across a bend.
#include "contourflange/mitred_sheet.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_sweep.h>

#include <cmath>
#include <vector>

#include "contourflange/profile_checks.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_sweep.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/marker_attributes.h"

namespace mitred_sheet_test {

namespace {

constexpr double kT = 2;
constexpr double kStartX = -50, kEndX = 100;

QZ_tag_t Sweep(QZ_tag_t wire) {
  const QZ_VECTOR_t path{{kEndX - kStartX, 0, 0}};
  EXPECT_EQ(QZ_BODY_sweep(wire, &path, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr), 0);
  return wire;
}

// A plate 38 wide in z = 0 at x = -50, swept to x = 100.
QZ_tag_t PlateSheet() { return Sweep(kbt::PolylineWire({{kStartX, 0, 0}, {kStartX, 38, 0}})); }

// An L at x = -50: 30 along y in z = 0, a quarter bend of radius 3 about the
// line y 30, z 3, then 28 up at y = 33; swept to x = 100.
QZ_tag_t LSheet() {
  QZ_tag_t curves[3] = {kbt::Line(kStartX, 0, 0, 0, 1, 0), 0, kbt::Line(kStartX, 33, 3, 0, 0, 1)};
  QZ_CIRCLE_sf_t c{};
  c.basis_set = {QZ_VECTOR_t{{kStartX, 30, 3}}, QZ_VECTOR_t{{1, 0, 0}}, QZ_VECTOR_t{{0, 0, -1}}};
  c.radius = 3;
  EXPECT_EQ(QZ_CIRCLE_create(&c, &curves[1]), 0);
  const QZ_INTERVAL_t bounds[3] = {{{0, 30}}, {{0, M_PI / 2}}, {{0, 28}}};
  QZ_tag_t wire = 0;
  EXPECT_EQ(QZ_CURVE_make_wire_body(3, curves, bounds, &wire), 0);
  return Sweep(wire);
}

// The face normal's z on the plate-like face at (0, 10, 0).
double NormalZAt(QZ_tag_t sheet) {
  const QZ_tag_t face = kbt::FaceAt(sheet, 2, 0.0);
  const double at[3] = {0, 10, 0};
  double n[3] = {0, 0, 0};
  EXPECT_EQ(TWGetFaceNormalAtPoint(face, at, n), 1);
  return n[2];
}

double ThickenedVolume(QZ_tag_t sheet, int radiusSide) {
  const double front = radiusSide == 1 ? 0 : kT, back = radiusSide == 1 ? kT : 0;
  EXPECT_EQ(TW_QZ_BODY_thicken(sheet, front, back, 1e-8, QZ_LOGICAL_false, nullptr, nullptr, nullptr), 0);
  kfix::ExpectValid(sheet);
  return kfix::Volume(sheet);
}

TWSMMitreEnd StartEnd(TWVector3 axis, double value) {
  return {.runStart = {kStartX, 0, 0},
          .runEnd = {kEndX, 0, 0},
          .pivot = {0, 0, 0},
          .axis = axis,
          .endCode = kTWSMMitreStartEnd,
          .value = value};
}

TEST(MitredSheet, PlateCutAlongTheTiltedLine) {
  // Turned about the sheet's normal the cut runs slanted across the plate; turned about the
  // width it is square, pulled in by T tan(value) where the thickness side would stand past the
  // plane, else left where the plane meets the sheet.
  struct Case {
    TWVector3 axis;
    double value;
    int radiusSide;
  } cases[] = {
      {{0, 0, 1}, 0.0, 2}, {{0, 0, 1}, 0.3, 2}, {{0, 0, 1}, -0.3, 1},
      {{0, 1, 0}, 0.3, 2}, {{0, 1, 0}, 0.3, 1}, {{0, 1, 0}, -0.4, 2}, {{0, 1, 0}, -0.4, 1},
  };
  const TWPoint3 points[2] = {{kStartX, 0, 0}, {kStartX, 38, 0}};
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "axis z " << k.axis.z << " value " << k.value << " side " << k.radiusSide);
    const QZ_tag_t sheet = PlateSheet();
    const double thickSideZ = (k.radiusSide == 1 ? -1 : 1) * (NormalZAt(sheet) > 0 ? 1 : -1);
    const TWSMMitredSheetParams p{.pointCount = 2, .points = points, .thickness = kT, .radiusSide = k.radiusSide,
                                  .computeVersion = 8, .offsetPlane = false};
    ASSERT_EQ(TWSMMakeMitredSheet(sheet, p, StartEnd(k.axis, k.value)), 0);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, sheet).size(), 1u);
    const double expected = k.axis.z != 0 ? kT * (38 * kEndX + 38 * 38 / 2.0 * std::tan(k.value))
                                          : kT * 38 * (kEndX - std::max(0.0, kT * std::tan(k.value) * thickSideZ));
    EXPECT_NEAR(ThickenedVolume(sheet, k.radiusSide), expected, 1e-9 * expected);
  }
}

TEST(MitredSheet, BendCutByAHelixBetweenTheWallCuts) {
  // Tilted about z the plane meets the extent line at height y at x = -y tan(value). The bend's
  // cut advances evenly with the turn, so its sliver averages the two ends. Outside the bend the
  // far wall's thickness side stays in front of the plane; inside it stands behind, and the far
  // wall and the bend's far end are pulled in to x = -31 tan(value), where that side meets it.
  const TWPoint3 points[4] = {{kStartX, 0, 0}, {kStartX, 30, 0}, {kStartX, 33, 3}, {kStartX, 33, 31}};
  for (const double value : {0.0, 0.3}) {
    for (const int radiusSide : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "value " << value << " side " << radiusSide);
      const QZ_tag_t sheet = LSheet();
      const bool outside = (NormalZAt(sheet) < 0) != (radiusSide == 1);
      const TWSMMitredSheetParams p{.pointCount = 4, .points = points, .thickness = kT, .radiusSide = radiusSide,
                                    .computeVersion = 8, .offsetPlane = false};
      int bendEdge = 0;
      ASSERT_EQ(TWFindEdgeByEndPoints(sheet, &points[1], &points[2], &bendEdge), 0);
      ASSERT_GE(KrMSMPutAttribute(bendEdge, TWSMProfileBlendArc), 0);
      ASSERT_EQ(TWSMMakeMitredSheet(sheet, p, StartEnd({0, 0, 1}, value)), 0);
      EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, sheet).size(), 3u);
      // The bend's cut, and only it, is a mapped curve, and it carries the bend edge's marker.
      std::vector<QZ_tag_t> mapped;
      for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, sheet)) {
        int kind = 0;
        if (TWSMGetMapCurveKind(e, &kind) == 0 && kind == 1) mapped.push_back(e);
      }
      ASSERT_EQ(mapped.size(), 1u);
      EXPECT_TRUE(KrMSMHasAttributeValue(mapped[0], TWSMProfileBlendArc));
      const double tn = std::tan(value);
      const double farCut = outside ? 33 * tn : 31 * tn;      // how far past x = 0 the far wall reaches
      const double bendArea = outside ? 4 * M_PI : 2 * M_PI;  // quarter annulus 3..5 or 1..3
      const double expected =
          kT * 30 * (kEndX + 15 * tn) + bendArea * (kEndX + (30 * tn + farCut) / 2) + kT * 28 * (kEndX + farCut);
      EXPECT_NEAR(ThickenedVolume(sheet, radiusSide), expected, 1e-9 * expected);
    }
  }
}

TEST(MitredSheet, MovedPlaneMovesTheCut) {
  // The moved plane stands 2e-6 into the flange; the cut follows it, and sectioning with it
  // (from version 3) finds nothing more to trim.
  const TWPoint3 points[2] = {{kStartX, 0, 0}, {kStartX, 38, 0}};
  for (const unsigned version : {2u, 3u}) {
    SCOPED_TRACE(version);
    const QZ_tag_t sheet = PlateSheet();
    const TWSMMitredSheetParams p{.pointCount = 2, .points = points, .thickness = kT, .radiusSide = 2,
                                  .computeVersion = version, .offsetPlane = true};
    ASSERT_EQ(TWSMMakeMitredSheet(sheet, p, StartEnd({0, 0, 1}, 0.0)), 0);
    EXPECT_NEAR(ThickenedVolume(sheet, 2), kT * 38 * (kEndX - 2e-6), 1e-12 * kT * 38 * kEndX);
  }
}

TEST(MitredSheet, BadInputLeavesTheSheetAsItWas) {
  const TWPoint3 points[2] = {{kStartX, 0, 0}, {kStartX, 38, 0}};
  const TWPoint3 stray[2] = {{kStartX, 0, 0}, {kStartX, 20, 5}};
  const double nan = std::nan("");
  struct Case {
    const char *what;
    int count;
    const TWPoint3 *points;
    double thickness;
    double value;
    int status;
  } cases[] = {
      {"one point", 1, points, kT, 0.1, static_cast<int>(0x80070057)},
      {"zero thickness", 2, points, 0, 0.1, static_cast<int>(0x80070057)},
      {"NaN thickness", 2, points, nan, 0.1, static_cast<int>(0x80070057)},
      {"NaN value", 2, points, kT, nan, static_cast<int>(0x80070057)},
      {"plane along the run", 2, points, kT, M_PI / 2, static_cast<int>(0x80070057)},
      {"no such profile edge", 2, stray, kT, 0.1, static_cast<int>(0x80004005)},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    const QZ_tag_t sheet = PlateSheet();
    const TWSMMitredSheetParams p{.pointCount = k.count, .points = k.points, .thickness = k.thickness,
                                  .radiusSide = 2, .computeVersion = 8, .offsetPlane = false};
    EXPECT_EQ(TWSMMakeMitredSheet(sheet, p, StartEnd({0, 0, 1}, k.value)), k.status);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, sheet).size(), 1u);
    EXPECT_NEAR(kbt::Area(kbt::FaceAt(sheet, 2, 0.0)), 38 * (kEndX - kStartX), 1e-9);
  }
}

}  // namespace

}  // namespace mitred_sheet_test
