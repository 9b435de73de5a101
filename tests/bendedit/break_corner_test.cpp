// The break corner on tabs made by the tab export: a plate 200 x 150 x 2 (x 0..200, y 0..150,
// z 0..2) and a regular hexagon of side 50, T 2. Volumes are worked out from the corner
// geometry: a chamfer of setback s on a corner of interior angle a removes s^2 sin(a) / 2 of the
// profile, a round of radius r removes r^2 (cot(a/2) - (pi - a) / 2).
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "bendedit/break_corner.h"
#include "bendedit/edge_blend_attributes.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "sheetmetal_fixtures.h"
#include "featurecore/round_completion.h"
#include "moniker/break_validity.h"
#include "tinsmith/zb_api.h"

namespace break_corner_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double T = 2;

struct Tab {
  QZ_tag_t body = 0;
  ~Tab() {
    if (body) QZ_ENTITY_delete(1, &body);
  }
};

QZ_tag_t TabFromPolygon(const std::vector<std::array<double, 2>> &corners) {
  std::vector<QZ_VECTOR_t> points;
  for (const auto &c : corners) points.push_back({{c[0], c[1], 0}});
  QZ_BODY_sheet_planar_o_t options{};
  options.o_t_version = 1;
  options.plane.location = {{0, 0, 0}};
  options.plane.axis = {{0, 0, 1}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_planar(static_cast<int>(points.size()), points.data(), &options, &sheet), 0);
  EXPECT_EQ(ZB_api_create_tab(sheet, 0, 0, 1, T, 1), 0);
  return sheet;
}

QZ_tag_t Plate() { return TabFromPolygon({{0, 0}, {200, 0}, {200, 150}, {0, 150}}); }

std::vector<std::array<double, 2>> Hexagon(double side) {
  std::vector<std::array<double, 2>> c;
  for (int i = 0; i < 6; ++i) c.push_back({side * std::cos(i * kPi / 3), side * std::sin(i * kPi / 3)});
  return c;
}

// The straight edges running across the thickness (from z = 0 to z = T at one x, y).
std::vector<QZ_tag_t> CornerEdges(QZ_tag_t body) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    QZ_VECTOR_t a{}, b{};
    if (QZ_EDGE_find_end_tangents(e, &a, nullptr, &b, nullptr)) continue;
    if (std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1]) < 1e-9 &&
        std::fabs(std::fabs(a.coord[2] - b.coord[2]) - T) < 1e-9)
      out.push_back(e);
  }
  return out;
}

int Break(QZ_tag_t body, const std::vector<QZ_tag_t> &edges, double value, int type, int version) {
  return ZB_api_place_brkcnr(body, edges.data(), static_cast<uint32_t>(edges.size()), value, type, version);
}

TEST(BreakCorner, PlateCornersChamferedAndRoundedPerVersion) {
  const double round = 60000 - 4 * 2 * (25 - 25 * kPi / 4);
  struct Case {
    int type, version;
    double volume;
  } cases[] = {{41, 8, 59900}, {41, 9, 59900}, {41, 12, 59900}, {39, 0, round}, {39, 11, round}, {39, 12, round}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " version " << c.version);
    Tab tab{Plate()};
    const std::vector<QZ_tag_t> corners = CornerEdges(tab.body);
    ASSERT_EQ(corners.size(), 4u);
    ASSERT_NEAR(kfix::Volume(tab.body), 60000, 1e-6);
    EXPECT_EQ(Break(tab.body, corners, 5, c.type, c.version), 0);
    EXPECT_NEAR(kfix::Volume(tab.body), c.volume, 1e-6);
    kfix::ExpectValid(tab.body);
    // Each corner became one face: 6 faces of the plate and 4 blends.
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, tab.body).size(), 10u);
  }
}

TEST(BreakCorner, HexagonChamferSetbackFollowsTheCornerAngle) {
  const double plain = 3 * std::sqrt(3.0) / 2 * 50 * 50 * T;
  const double legs = 5 / std::tan(kPi / 6);  // the setback that gives legs of 5 at 120 degrees
  EXPECT_NEAR(legs, 8.66025404, 1e-8);
  const double chamfered = [](double s) { return 6 * s * s * std::sin(2 * kPi / 3) / 2 * T; }(1);
  struct Case {
    int type, version;
    double volume;
  } cases[] = {{41, 9, plain - legs * legs * chamfered}, {41, 8, plain - 25 * chamfered},
               {39, 9, plain - 6 * T * 25 * (1 / std::tan(kPi / 3) - kPi / 6)}};
  EXPECT_NEAR(cases[0].volume, 12600.66962506, 1e-6);
  EXPECT_NEAR(cases[1].volume, 12860.47724620, 1e-6);
  EXPECT_NEAR(cases[2].volume, 12974.25560869, 1e-6);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " version " << c.version);
    Tab tab{TabFromPolygon(Hexagon(50))};
    ASSERT_NEAR(kfix::Volume(tab.body), 12990.38105677, 1e-6);
    const std::vector<QZ_tag_t> corners = CornerEdges(tab.body);
    ASSERT_EQ(corners.size(), 6u);
    EXPECT_EQ(Break(tab.body, corners, 5, c.type, c.version), 0);
    EXPECT_NEAR(kfix::Volume(tab.body), c.volume, 1e-6);
    kfix::ExpectValid(tab.body);
  }
}

TEST(BreakCorner, EmptyListAndUnknownTypeBlendNothing) {
  Tab tab{Plate()};
  std::vector<KrMFixBlendsCall> calls;
  KrMTestRecordFixBlendsCalls(&calls);
  const snap::Part before = snap::Take(tab.body);
  TAG_LIST none;
  int status = 0;
  EXPECT_EQ(KrMBreakCornerFunction(0, &none, tab.body, 5, 39, 0, 12, &status), 0);
  EXPECT_EQ(status, 0);
  // Through the export a type that is neither round nor chamfer is refused.
  EXPECT_EQ(Break(tab.body, CornerEdges(tab.body), 5, 40, 12), 900);
  KrMTestRecordFixBlendsCalls(nullptr);
  EXPECT_TRUE(calls.empty());
  EXPECT_NEAR(kfix::Volume(tab.body), 60000, 1e-6);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, tab.body).size(), before.faces.size());
}

bool HasCornerEdgeAt(QZ_tag_t body, double x, double y) {
  for (QZ_tag_t e : CornerEdges(body)) {
    QZ_VECTOR_t a{};
    if (QZ_EDGE_find_end_tangents(e, &a, nullptr, nullptr, nullptr) == 0 &&
        std::hypot(a.coord[0] - x, a.coord[1] - y) < 1e-9)
      return true;
  }
  return false;
}

// A kink of 1e-6 radians in the side y = 0 at x = 100: its edge is a sharp corner whose faces are
// too near parallel for a chamfer.
TEST(BreakCorner, DegenerateCornerIsSkippedWithAWarningAndTheOthersChamfered) {
  const double phi = 0.5e-6, d = 100 * std::tan(phi);
  const auto polygon = std::vector<std::array<double, 2>>{{0, 0}, {100, -d}, {200, 0}, {200, 150}, {0, 150}};
  // Legs of 1 at each corner of interior angle a: the setback 1 / tan((pi - a) / 2).
  const auto removed = [](double a) {
    const double s = 1 / std::tan((kPi - a) / 2);
    return s * s * std::sin(a) / 2 * T;
  };
  const double expected = 2 * removed(kPi / 2) + 2 * removed(kPi / 2 + phi);
  for (bool throughExport : {false, true}) {
    SCOPED_TRACE(throughExport ? "export" : "function");
    Tab tab{TabFromPolygon(polygon)};
    const std::vector<QZ_tag_t> corners = CornerEdges(tab.body);
    ASSERT_EQ(corners.size(), 5u);
    const double volume = kfix::Volume(tab.body);
    if (throughExport) {
      EXPECT_EQ(Break(tab.body, corners, 1, 41, 9), 0);
    } else {
      TAG_LIST list;
      for (QZ_tag_t e : corners) list.add(e);
      int status = 0;
      EXPECT_EQ(KrMBreakCornerFunction(0, &list, tab.body, 1, 41, 0, 9, &status), 0);
      EXPECT_EQ(status, 612);
    }
    EXPECT_NEAR(kfix::Volume(tab.body), volume - expected, 1e-9);
    EXPECT_TRUE(HasCornerEdgeAt(tab.body, 100, -d));
    EXPECT_FALSE(HasCornerEdgeAt(tab.body, 0, 150));
    kfix::ExpectValid(tab.body);
  }
}

TEST(BreakCorner, CompletionFlagAndCliffEdgesFollowTheVersion) {
  struct Case {
    int type, version;
    int wallsToken, completionToken, versionToken;
  } cases[] = {{39, 11, 22711, 22991, 22199}, {39, 12, 22711, 22993, 23810}, {41, 12, 22711, 22991, 23810},
               {39, 2, 22710, 22991, 22193}, {39, 19, 22711, 22993, 22192}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " version " << c.version);
    Tab tab{Plate()};
    std::vector<KrMFixBlendsCall> calls;
    KrMTestRecordFixBlendsCalls(&calls);
    EXPECT_EQ(Break(tab.body, CornerEdges(tab.body), 5, c.type, c.version), 0);
    KrMTestRecordFixBlendsCalls(nullptr);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].options.tokens_3[1], c.wallsToken);
    EXPECT_EQ(calls[0].options.tokens_4[0], c.completionToken);
    EXPECT_EQ(calls[0].options.version_token, c.versionToken);
    EXPECT_EQ(calls[0].options.tokens_3[2], 22720);
    EXPECT_EQ(calls[0].options.n_fixed, 0);
  }
}

QZ_tag_t EdgeFromTo(QZ_tag_t body, double x, double y) {
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    QZ_VECTOR_t a{}, b{};
    if (QZ_EDGE_find_end_tangents(e, &a, nullptr, &b, nullptr) == 0 &&
        std::hypot(a.coord[0] - x, a.coord[1] - y) < 1e-9 && std::hypot(b.coord[0] - x, b.coord[1] - y) < 1e-9)
      return e;
  }
  return 0;
}

// The developed L-bracket (slab z 0..1, y 0..10, x -10..10 + L, its bend strips x 0..L lying
// unfolded) with its side face y = 0 split at the bend line x = 0: the edge there touches the
// unfolded bend, so a corner blended beside it runs onto a cliff.
TEST(BreakCorner, CliffEdgesReachTheCompletionFromVersion17) {
  for (unsigned version : {16u, 17u}) {
    SCOPED_TRACE(testing::Message() << "version " << version);
    smfix::LBracket part = smfix::MakeDevelopedLBracket();
    const QZ_tag_t side = kbt::FaceAt(part.body, 1, 0.0);
    const QZ_tag_t line = kbt::Line(0, 0, 0, 0, 0, 1);
    ASSERT_EQ(QZ_FACE_imprint_curve(side, line, 0, 1, nullptr, nullptr, nullptr, nullptr), 0);
    const QZ_tag_t split = EdgeFromTo(part.body, 0, 0), corner = EdgeFromTo(part.body, -10, 0);
    ASSERT_TRUE(split && corner);
    TAG_LIST blended, cliff;
    blended.add(corner);
    EXPECT_EQ(TWSMGetBreakCornerCliffEdges(&blended, &cliff), 0);
    EXPECT_EQ(cliff.to_vector(), std::vector<int>{split});

    std::vector<KrMFixBlendsCall> calls;
    KrMTestRecordFixBlendsCalls(&calls);
    TAG_LIST list;
    list.add(corner);
    int status = 0;
    EXPECT_EQ(KrMBreakCornerFunction(0, &list, part.body, 0.5, 39, 0, version, &status), 0);
    KrMTestRecordFixBlendsCalls(nullptr);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].fixedEntities, version >= 17 ? std::vector<int>{split} : std::vector<int>{});
    EXPECT_EQ(calls[0].options.n_fixed, version >= 17 ? 1 : 0);
    EXPECT_NEAR(kfix::Volume(part.body), 10 * (20 + smfix::DevelopedBendLength()) - (1 - kPi / 4) * 0.25, 1e-6);
    QZ_ENTITY_delete(1, &part.body);
  }
}

TEST(BreakCorner, ValidityNeedsAStraightSharpEdgeBetweenTwoSideFaces) {
  Tab tab{Plate()};
  int valid = -1;
  for (QZ_tag_t e : CornerEdges(tab.body)) {
    EXPECT_EQ(KrMIsEdgeValidForBreakVersion2(e, &valid), 0);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(KrMIsEdgeValidForBreak(e, &valid), 0);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(ZB_api_IsEdgeValidForBreak(e, &valid), 0);
    EXPECT_EQ(valid, 1);
  }
  // An edge of the top face lies on a sheet-metal face.
  const QZ_tag_t top = kbt::FaceAt(tab.body, 2, T);
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, top)) {
    EXPECT_EQ(KrMIsEdgeValidForBreakVersion2(e, &valid), 0);
    EXPECT_EQ(valid, 0);
  }
  EXPECT_EQ(KrMIsEdgeValidForBreakVersion2(top, &valid), 0);
  EXPECT_EQ(valid, 0);
  EXPECT_EQ(KrMIsEdgeValidForBreakVersion2(CornerEdges(tab.body)[0], nullptr), static_cast<int>(0x80070057u));
  // A corner of a plain block is no sheet-metal corner.
  QZ_tag_t block = kfix::MakeBox(10, 10, 10);
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, block)) {
    EXPECT_EQ(KrMIsEdgeValidForBreakVersion2(e, &valid), 0);
    EXPECT_EQ(valid, 0);
  }
  QZ_ENTITY_delete(1, &block);
}

TEST(BreakCorner, SettersRecordEdgeByEdgeAndStopAtTheFirstRefusal) {
  Tab tab{Plate()};
  const std::vector<QZ_tag_t> corners = CornerEdges(tab.body);
  ASSERT_EQ(corners.size(), 4u);
  TAG_LIST list, blended;
  list.add(corners[0]);
  list.add(corners[1]);
  EXPECT_EQ(TWSMSetEdgeRoundAttributes(&list, 5, &blended), 0);
  EXPECT_EQ(blended.to_vector(), (std::vector<int>{corners[0], corners[1]}));

  for (int chamfer = 0; chamfer < 2; ++chamfer) {
    SCOPED_TRACE(chamfer ? "chamfer" : "round");
    TAG_LIST two, got;
    two.add(corners[2]);
    two.add(corners[3]);
    // The kernel takes the first edge and refuses the second.
    const char *call = chamfer ? "QZ_EDGE_set_blend_chamfer" : "QZ_EDGE_set_blend_constant";
    ASSERT_EQ(QZ_TEST_fail_after(call, 1, QZ_ERROR_bad_argument), 0);
    const int result = chamfer ? TWSMSetEdgeChamferAttributes(&two, 5, &got) : TWSMSetEdgeRoundAttributes(&two, 5, &got);
    QZ_TEST_clear_failures();
    EXPECT_EQ(result, static_cast<int>(0x80004005u));
    EXPECT_EQ(got.to_vector(), std::vector<int>{corners[2]});
  }
}

// No value, a negative one, none at all, one beyond any double's use, and rounds that meet across
// the plate's 150.
TEST(BreakCorner, AbsurdValuesAreRefusedWithThePartAsItWas) {
  for (double value : {std::nan(""), -5.0, 0.0, 1e300, 80.0}) {
    for (int type : {39, 41}) {
      SCOPED_TRACE(testing::Message() << "value " << value << " type " << type);
      Tab tab{Plate()};
      const snap::Part before = snap::Take(tab.body);
      EXPECT_EQ(Break(tab.body, CornerEdges(tab.body), value, type, 12), 900);
      EXPECT_EQ(snap::Diff(before, snap::Take(tab.body)), "");
    }
  }
}

// A blend the kernel refuses to record, or cannot make, fails the break and writes the warning.
TEST(BreakCorner, ARefusedOrUnmadeBlendFailsWithTheWarning) {
  struct Case {
    const char *what, *armed;
    double value;
    int type;
    unsigned version;
  } cases[] = {{"round refused", "QZ_EDGE_set_blend_constant", 5, 39, 12},
               {"chamfer refused, one call", "QZ_EDGE_set_blend_chamfer", 5, 41, 8},
               {"chamfer refused, edge by edge", "QZ_EDGE_set_blend_chamfer", 5, 41, 9},
               {"rounds meeting across the plate", nullptr, 80, 39, 12}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Tab tab{Plate()};
    TAG_LIST list;
    for (QZ_tag_t e : CornerEdges(tab.body)) list.add(e);
    if (c.armed) {
      ASSERT_EQ(QZ_TEST_fail_next(c.armed, QZ_ERROR_bad_argument), 0);
    }
    int status = 0;
    EXPECT_EQ(KrMBreakCornerFunction(0, &list, tab.body, c.value, c.type, 0, c.version, &status),
              static_cast<int>(0x80004005u));
    QZ_TEST_clear_failures();
    EXPECT_EQ(status, 612);
  }
}

}  // namespace

}  // namespace break_corner_test
