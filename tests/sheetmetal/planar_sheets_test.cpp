/*
 * Checks the building of planar sheets, closed wire outlines, circles from a bulge, and polylines
 * from plain point lists. The tests look at the result through kernel queries: edge counts, area,
 * normal, radius and body type. They also cover the refusals, where an error code comes back and
 * the output tag keeps its earlier value, and the side effects on the session, namely sheet bodies
 * left over and the general topology setting.
 */
#include "sheetmetal/planar_sheets.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"

namespace planar_sheets_test {

namespace {

double Area(QZ_tag_t topol) {
  // The options switch off mass, centre of gravity, inertia and periphery, so the last four
  // outputs can be null. The amount that remains is the area when the entity is a face.
  QZ_TOPOL_eval_mass_props_o_t o{2, QZ_mass_no_c, QZ_c_of_g_no_c, QZ_inertia_no_c, QZ_periphery_no_c};
  double amount = 0;
  EXPECT_EQ(QZ_TOPOL_eval_mass_props(1, &topol, 0.99, &o, &amount, nullptr, nullptr, nullptr, nullptr), 0);
  return amount;
}

// normalZ is the z of the sheet's unit normal: 1 for points running anticlockwise seen from +z, -1
// for the same points in reverse.
struct SheetCase {
  const char *name;
  std::vector<TWPoint3> points;
  double normalZ;
};

TEST(PlanarSheetFromPoints, OpenOrRepeatedLoopGivesTheSameSheetAndOrderSetsTheNormal) {
  const std::vector<SheetCase> cases = {
      {"four points", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, 1.0},
      {"first repeated", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}}, 1.0},
      {"reversed", {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}, -1.0},
  };
  for (const SheetCase &c : cases) {
    SCOPED_TRACE(c.name);
    int sheet = 0;
    ASSERT_EQ(TWCreatePlanarSheetFromPoints(static_cast<int>(c.points.size()), c.points.data(), &sheet), 0);
    const auto faces = kfix::Ask(QZ_BODY_ask_faces, sheet);
    ASSERT_EQ(faces.size(), 1u);
    // Four edges are expected for the five-point case too: the repeated first point is dropped and
    // makes no edge of zero length.
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, sheet).size(), 4u);
    EXPECT_NEAR(Area(faces[0]), 4.0, 1e-9);
    double n[3];
    ASSERT_TRUE(TWGetFaceNormalAtPoint(faces[0], nullptr, n));
    EXPECT_NEAR(n[2], c.normalZ, 1e-12);
    QZ_ENTITY_delete(1, &sheet);
  }
}

TEST(PlanarSheetFromPoints, FarRepeatStaysAVertexAndTooFewPointsGive61) {
  // A closing point 1e-11 or more away from the first is a vertex of its own.
  const std::vector<TWPoint3> fiveCorners = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 1e-3, 0}};
  int sheet = 0;
  ASSERT_EQ(TWCreatePlanarSheetFromPoints(5, fiveCorners.data(), &sheet), 0);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, sheet).size(), 5u);
  QZ_ENTITY_delete(1, &sheet);

  const std::vector<TWPoint3> two = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}};
  sheet = 0;
  // Three points are given, but the last repeats the first, so two corners remain. The minimum
  // therefore applies to the count after the repeat is dropped.
  EXPECT_EQ(TWCreatePlanarSheetFromPoints(3, two.data(), &sheet), TW_TOO_FEW_POINTS);
  EXPECT_EQ(TWCreatePlanarSheetFromPoints(2, two.data(), &sheet), TW_TOO_FEW_POINTS);
  EXPECT_EQ(TWCreatePlanarSheetFromPoints(4, nullptr, &sheet), TW_TOO_FEW_POINTS);
  EXPECT_EQ(sheet, 0);
}

// The sheet bodies of the session; other tests of the same process may have left some.
int SessionSheets() {
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  QZ_tag_t partition = 0;
  // A failed query gives -1, which the caller rejects before it compares counts.
  if (QZ_SESSION_ask_curr_partition(&partition) || QZ_PARTITION_ask_bodies(partition, &n, &bodies)) return -1;
  int sheets = 0;
  for (QZ_tag_t b : kfix::Take(n, bodies)) {
    int t = 0;
    if (QZ_BODY_ask_type(b, &t) == 0 && t == QZ_BODY_type_sheet_c) ++sheets;
  }
  return sheets;
}

TEST(PlanarWireFromPoints, IsTheClosedOutlineAndLeavesNoSheet) {
  const std::vector<TWPoint3> square = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  const int sheetsBefore = SessionSheets();
  ASSERT_GE(sheetsBefore, 0);
  int wire = 0;
  ASSERT_EQ(TWCreatePlanarWireFromPoints(4, square.data(), &wire), 0);
  int type = 0;
  ASSERT_EQ(QZ_BODY_ask_type(wire, &type), 0);
  EXPECT_EQ(type, QZ_BODY_type_wire_c);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, wire).size(), 4u);
  // The count is compared with the one taken before the call, so a sheet used on the way to the
  // wire has to be gone again.
  EXPECT_EQ(SessionSheets(), sheetsBefore);
  QZ_ENTITY_delete(1, &wire);
  EXPECT_EQ(TWCreatePlanarWireFromPoints(2, square.data(), &wire), TW_TOO_FEW_POINTS);
}

// The bulge is the tangent of a quarter of the arc's angle, so the arc's height is bulge times
// half the chord. With chord 2 and bulge 0.5 the height is 0.5 and the radius (1 + 0.25) / (2 *
// 0.5) = 1.25. A positive bulge puts the arc on the right of the chord, at negative y.
struct BulgeCase {
  double bulge;
  double radius;
  double midY;  // y of the arc's mid point between (0,0,0) and (2,0,0), normal +Z
};

TEST(CircleFromBulge, RadiusAndSideFollowTheBulge) {
  const std::vector<BulgeCase> cases = {{1.0, 1.0, -1.0}, {0.5, 1.25, -0.5}, {-0.5, 1.25, 0.5}, {-1.0, 1.0, 1.0}};
  for (const BulgeCase &c : cases) {
    SCOPED_TRACE(c.bulge);
    int circle = 0;
    ASSERT_EQ(TWCreateCircleFromBulge({{0, 0, 1}, {0, 0, 0}, {2, 0, 0}, c.bulge, &circle}), 0);
    QZ_CIRCLE_sf_t sf;
    ASSERT_EQ(QZ_CIRCLE_ask(circle, &sf), 0);
    EXPECT_NEAR(sf.radius, c.radius, 1e-12);
    const QZ_VECTOR_t a = {{0, 0, 0}}, b = {{2, 0, 0}};
    double t0 = 0, t1 = 0;
    ASSERT_EQ(QZ_CURVE_parameterise_vector(circle, &a, &t0), 0);
    ASSERT_EQ(QZ_CURVE_parameterise_vector(circle, &b, &t1), 0);
    // The circle's parameter wraps after a full turn. If the end does not come after the start,
    // one turn is added; otherwise the mean parameter would fall on the other arc between the two
    // points.
    if (t1 <= t0) t1 += 2 * M_PI;
    QZ_VECTOR_t mid;
    ASSERT_EQ(QZ_CURVE_eval(circle, (t0 + t1) / 2, 0, &mid), 0);
    EXPECT_NEAR(mid.coord[0], 1.0, 1e-9);
    EXPECT_NEAR(mid.coord[1], c.midY, 1e-9);
    QZ_ENTITY_delete(1, &circle);
  }
}

// A zero bulge is a straight segment without a finite radius, and a zero chord gives no direction
// to build on. Both must be refused with the output still 0.
TEST(CircleFromBulge, ZeroBulgeOrZeroChordIsRefusedNotDividedByZero) {
  int circle = 0;
  EXPECT_EQ(TWCreateCircleFromBulge({{0, 0, 1}, {0, 0, 0}, {2, 0, 0}, 0.0, &circle}), TW_E_INVALIDARG);
  EXPECT_EQ(TWCreateCircleFromBulge({{0, 0, 1}, {1, 1, 0}, {1, 1, 0}, 1.0, &circle}), TW_E_INVALIDARG);
  EXPECT_EQ(circle, 0);
}

TEST(Polylines, NPointsGiveNMinusOneEdgesAndClosingIsReported) {
  const std::vector<TWPoint3> open = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {3, 1, 0}};
  int body = 0;
  ASSERT_EQ(TWImprintPolylineOnSheet(4, open.data(), &body), 0);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, body).size(), 3u);
  QZ_ENTITY_delete(1, &body);

  const std::vector<TWPoint3> loop = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}};
  // The two flags start out different, so their equality later comes from the session queries. The
  // setting belongs to the whole session, and the wire call must leave it as it was.
  QZ_logical_t before = QZ_LOGICAL_false, after = QZ_LOGICAL_true;
  ASSERT_EQ(QZ_SESSION_ask_general_topology(&before), 0);
  int closed = -1;
  ASSERT_EQ(TWCreatePolylineWire(4, loop.data(), &closed, &body), 0);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, body).size(), 3u);
  ASSERT_EQ(QZ_SESSION_ask_general_topology(&after), 0);
  EXPECT_EQ(before, after);
  QZ_ENTITY_delete(1, &body);

  ASSERT_EQ(TWCreatePolylineWire(4, open.data(), &closed, &body), 0);
  EXPECT_EQ(closed, 0);
  QZ_ENTITY_delete(1, &body);
  EXPECT_EQ(TWCreatePolylineWire(4, open.data(), &closed, nullptr), TW_E_FAIL);
}

}  // namespace

}  // namespace planar_sheets_test
