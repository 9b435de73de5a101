/*
 * These tests check two calls by table: the neutral-factor query, which must leave the caller's
 * number alone, and the making of a sheet face from a wire. For the wires, each row builds a wire
 * body, runs the call with stderr captured, and compares status and message. Rows that succeed go
 * on to body type, face count, area and normal.
 */
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <string>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/body_unions.h"

namespace sheet_face_from_wire_test {

namespace {

// The neutral-factor query answers a status only; the factor the caller has is never touched.
TEST(NeutralFactorQuery, AnswersTheStatusAndLeavesTheFactor) {
  struct Case {
    const char *what;
    bool pointer;
    int given;
    int status;
  };
  // The order of the rows matters: the first two go through the overload that takes the result
  // pointer last, the other two through the one that takes it first and ends in a flag.
  const Case cases[] = {
      {"result pointer given", true, 1, TW_OK},
      {"no result pointer", false, 1, TW_E_INVALIDARG},
      {"contour flange form, asked", true, 1, TW_OK},
      {"contour flange form, not asked", true, 0, TW_E_INVALIDARG},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    double nf = 0.37;
    const int status = i < 2 ? TWSMCalculateNeutralFactor(1, 2, 3, 2.0, 2.0, tw::kPi / 2, 4, 5, 6, c.pointer ? &nf : nullptr)
                             : TWSMCalculateNeutralFactor(&nf, 1, 1, 2.0, 2.0, tw::kPi / 2, c.given);
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(nf, 0.37) << c.what;
  }
}

// An empty message matches whatever was printed, since searching for an empty string succeeds at
// position 0. normalZ is compared only when up is set.
struct WireCase {
  const char *what;
  std::vector<std::array<double, 3>> points;
  bool up;
  double upZ;
  int status;
  const char *message;
  double area;
  double normalZ;
};

TEST(SheetFaceFromWire, ClosedPlanarWiresMakeOneFacedSheetsAndOthersAreRefused) {
  // Repeating the first point closes a wire. The rectangle covers 10 * 4 = 40 and the triangle 6 *
  // 8 / 2 = 24.
  const std::vector<std::array<double, 3>> rectangle{{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {0, 4, 0}, {0, 0, 0}};
  const std::vector<std::array<double, 3>> triangle{{0, 0, 3}, {6, 0, 3}, {0, 8, 3}, {0, 0, 3}};
  // In the last row one corner is lifted to z = 3 while the other three stay at z = 0, so no plane
  // holds the wire.
  const WireCase cases[] = {
      {"rectangle facing up", rectangle, true, 1.0, TW_OK, "", 40.0, 1.0},
      {"rectangle facing down", rectangle, true, -1.0, TW_OK, "", 40.0, -1.0},
      {"triangle without a direction", triangle, false, 0.0, TW_OK, "", 24.0, 0.0},
      {"open polyline", {{0, 0, 0}, {10, 0, 0}, {10, 4, 0}}, true, 1.0, TW_E_FAIL, "Input wire is open", 0.0, 0.0},
      {"closed wire off any plane", {{0, 0, 0}, {10, 0, 0}, {10, 4, 3}, {0, 4, 0}, {0, 0, 0}}, true, 1.0, TW_E_FAIL,
       "Could not imprint curve", 0.0, 0.0},
  };
  for (const WireCase &c : cases) {
    const QZ_tag_t wire = kbt::PolylineWire(c.points);
    const int wireEdges = static_cast<int>(kfix::Ask(QZ_BODY_ask_edges, wire).size());
    const TWDirection3 up{0, 0, c.upZ};
    // A successful call replaces the -1; a refused one must leave it.
    int face = -1;
    testing::internal::CaptureStderr();
    const int status = TWSMMakeSheetFaceFromWire(wire, c.up ? &up : nullptr, &face);
    // The capture ends before the first ASSERT, because an early return with it still open would
    // break the next CaptureStderr, as gtest allows one at a time.
    const std::string printed = testing::internal::GetCapturedStderr();
    ASSERT_EQ(status, c.status) << c.what << ": " << printed;
    EXPECT_NE(printed.find(c.message), std::string::npos) << c.what << ": " << printed;
    // The input wire keeps its edges whether the call succeeds or is refused.
    EXPECT_EQ(static_cast<int>(kfix::Ask(QZ_BODY_ask_edges, wire).size()), wireEdges) << c.what;
    if (c.status != TW_OK) {
      EXPECT_EQ(face, -1) << c.what;
      continue;
    }
    QZ_tag_t body = 0;
    int type = 0;
    ASSERT_EQ(QZ_FACE_ask_body(face, &body), 0);
    ASSERT_EQ(QZ_BODY_ask_type(body, &type), 0);
    EXPECT_EQ(type, QZ_BODY_type_sheet_c) << c.what;
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body).size(), 1u) << c.what;
    EXPECT_NEAR(kbt::Area(face), c.area, 1e-9) << c.what;
    bool planar = false;
    TWDirection3 n{};
    TWGetPlanarFaceNormal(&n, face, &planar);
    ASSERT_TRUE(planar) << c.what;
    if (c.up) { EXPECT_NEAR(n.z, c.normalZ, 1e-12) << c.what; }
    // With no direction given, either side of the face may be its front, so just the size of the
    // normal's z is fixed.
    if (!c.up) { EXPECT_NEAR(std::fabs(n.z), 1.0, 1e-12) << c.what; }
  }
}

}  // namespace

}  // namespace sheet_face_from_wire_test
