// Mitred ends of the base contour flange through its export: the L profile's
// end plane turned about the end vector changes the volume by the tangent of
// the tilt times the section's first moment about the pivot line.
#include "contourflange/mitred_end.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "contour_test_parts.h"
#include "contourflange/contour_flange_body.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"

namespace mitred_end_test {

namespace {

// L from (0,0,0) to (50,0,0) up to (50,0,30), T 2, R 2, radius side 2, 100
// along +y.
constexpr double kSquare = 100 * (96 + 56 + 3 * M_PI);
// The section's first moment about the vertical line through the start point.
constexpr double kMoment = 5160 + 56.0 / 3 + 144 * M_PI;

int32_t Build(QZ_tag_t profile, int extension, double startValue, double endValue, int radiusSide = 2,
              int endFlag = 0) {
  return ZB_api_base_contour_flange(profile, 2, 2, 2, 0, 1, 0, 100, 13, radiusSide, 0, 0.5, extension, 76, 76, 0, 0,
                                    0, 0, startValue, endValue, endFlag, 0, nullptr, 0, nullptr);
}

QZ_tag_t LProfile() { return kbt::PolylineWire({{0, 0, 0}, {50, 0, 0}, {50, 0, 30}}); }

TEST(MitredEnd, TiltedEndChangesTheVolumeByTheFirstMoment) {
  struct Case {
    int extension;
    double start, end;
    double volume;
    double yMin, yMax;  // the box along the run
  } cases[] = {
      {29, 0.0, 0.0, kSquare, 0, 100},
      {29, 0.3, 0.0, kSquare + kMoment * std::tan(0.3), -52 * std::tan(0.3), 100},
      {29, -0.3, 0.0, kSquare - kMoment * std::tan(0.3), 0, 100},
      {30, 0.0, 0.3, kSquare + kMoment * std::tan(0.3), 0, 100 + 52 * std::tan(0.3)},
      {6, 0.3, 0.3, kSquare + 2 * kMoment * std::tan(0.3), -52 * std::tan(0.3), 100 + 52 * std::tan(0.3)},
      {44, 0.3, 0.3, kSquare, 0, 100},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "code " << k.extension << " start " << k.start << " end " << k.end);
    const QZ_tag_t profile = LProfile();
    ASSERT_EQ(Build(profile, k.extension, k.start, k.end), 0);
    kfix::ExpectValid(profile);
    EXPECT_NEAR(kfix::Volume(profile), k.volume, 1e-6 * k.volume);
    const QZ_BOX_t box = ktest::Box(profile);
    EXPECT_NEAR(box.coord[1], k.yMin, 1e-6);
    EXPECT_NEAR(box.coord[4], k.yMax, 1e-6);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, profile).size(), 10u);
  }
}

// End flag 80 cuts the mitre into the sheet before it is thickened: a line across each wall and a
// helix across the bend, the thickness standing square to the sheet from the cut. Where the
// thickness side would stand past the plane the cut is pulled in until it meets it, so every
// segment's run-wise extent is that of the sheet (x t) or of its thickened side, and the bend's
// extent is linear in its turn. Walls 48 (z = 0) and 28 (x = 50) for radius side 2, material
// outside; 46 and 26 for radius side 1, material inside; the bend's section is 3 pi either way.
TEST(MitredEnd, SheetCutMitreThickensSquareFromTheCut) {
  struct Case {
    int side, extension;
    double start, end;
    double volume;
    double yMin, yMax;
    std::size_t faces;
  } cases[] = {
      {2, 29, 0.3, 0, 15200 + 300 * M_PI + (5104 + 147 * M_PI) * std::tan(0.3), -50 * std::tan(0.3), 100, 12},
      {2, 29, -0.3, 0, 15200 + 300 * M_PI - (5216 + 150 * M_PI) * std::tan(0.3), 0, 100, 12},
      {2, 30, 0, 0.3, 15200 + 300 * M_PI + (5104 + 147 * M_PI) * std::tan(0.3), 0, 100 + 50 * std::tan(0.3), 12},
      {2, 6, 0.3, 0.3, 15200 + 300 * M_PI + 2 * (5104 + 147 * M_PI) * std::tan(0.3), -50 * std::tan(0.3),
       100 + 50 * std::tan(0.3), 14},
      {2, 29, 0.0, 0, 15200 + 300 * M_PI, 0, 100, 10},
      {1, 29, 0.3, 0, 14400 + 300 * M_PI + (4612 + 141 * M_PI) * std::tan(0.3), -48 * std::tan(0.3), 100, 12},
      {1, 29, -0.3, 0, 14400 + 300 * M_PI - (4716 + 144 * M_PI) * std::tan(0.3), 0, 100, 12},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "side " << k.side << " code " << k.extension << " start " << k.start
                                    << " end " << k.end);
    const QZ_tag_t profile = LProfile();
    ASSERT_EQ(Build(profile, k.extension, k.start, k.end, k.side, kTWSMMitreTheSheetEndFlag), 0);
    kfix::ExpectValid(profile);
    EXPECT_NEAR(kfix::Volume(profile), k.volume, 1e-9 * k.volume);
    const QZ_BOX_t box = ktest::Box(profile);
    EXPECT_NEAR(box.coord[1], k.yMin, 1e-6);
    EXPECT_NEAR(box.coord[4], k.yMax, 1e-6);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, profile).size(), k.faces);
  }
}

TEST(MitredEnd, PlaneTurnsAboutTheEndVectorThroughThePivot) {
  const TWSMMitreEnd start{.runStart = {0, 0, 0},
                           .runEnd = {0, 100, 0},
                           .pivot = {0, 0, -2},
                           .axis = {0, 0, -1},
                           .endCode = kTWSMMitreStartEnd,
                           .value = 0.3};
  TWPoint3 at{};
  TWDirection3 n{};
  ASSERT_EQ(TWSMGetMitrePlane(start, &at, &n), 0);
  EXPECT_NEAR(n.x, std::sin(0.3), 1e-12);
  EXPECT_NEAR(n.y, std::cos(0.3), 1e-12);
  EXPECT_NEAR(at.z, -2, 0);
  TWSMMitreEnd far = start;
  far.endCode = kTWSMMitreFarEnd;
  far.value = 0.0;
  ASSERT_EQ(TWSMGetMitrePlane(far, &at, &n), 0);
  EXPECT_NEAR(n.y, -1, 1e-12);
}

TEST(MitredEnd, SteepOrNonFiniteTiltIsRefusedWithTheProfileUnchanged) {
  for (double value : {M_PI / 2, -M_PI / 2 + 1e-4, std::nan(""), double{INFINITY}}) {
    SCOPED_TRACE(value);
    const QZ_tag_t profile = LProfile();
    const snap::Part before = snap::Take(profile);
    EXPECT_EQ(Build(profile, 29, value, 0), 900);
    EXPECT_EQ(snap::Diff(before, snap::Take(profile)), "");
  }
}

// A flange on the tab's edge y = -75 straight up to z = 40: square ends build
// for every end code; a tilted end is refused with the part unchanged.
TEST(MitredEnd, EdgeFlangeBuildsSquareEndsAndRefusesTilts) {
  struct Case {
    int code;
    double value;
    int32_t status;
  } cases[] = {{29, 0.0, 0}, {30, 0.0, 0}, {6, 0.0, 0}, {29, 0.3, 900}, {30, -0.3, 900}, {44, 0.3, 0}};
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "code " << k.code << " value " << k.value);
    const QZ_tag_t tab = cftest::Tab();
    const QZ_tag_t edge = cftest::EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
    const QZ_tag_t profile = cftest::SegmentedProfile({{-100, -75, 2}, {-100, -75, 40}});
    const snap::Part before = snap::Take(tab);
    ASSERT_EQ(
        ZB_api_secondary_contour_flange(tab, profile, edge, 2, 2, 0, 2, 1, 0, 0, 200, 13, 0, 0.5, 51, 2, 2, 56, k.code,
                                        76, 76, 0, 0, 0, 0, k.value, k.value, 0, 8, 0, nullptr, 0, nullptr),
        k.status);
    if (k.status == 0)
      EXPECT_NEAR(kfix::Volume(tab), 73600 + 600 * M_PI, 1e-6);
    else
      EXPECT_EQ(snap::Diff(before, snap::Take(tab)), "");
  }
}


using Point = std::array<double, 3>;

using cftest::VertexAt;

// Splits the edge at the point with a new vertex.
bool SplitAt(QZ_tag_t edge, const Point &p) {
  QZ_POINT_sf_t sf{};
  for (int i = 0; i < 3; ++i) sf.position.coord[i] = p[i];
  QZ_tag_t point = 0, vertex = 0, piece = 0;
  return QZ_POINT_create(&sf, &point) == 0 && QZ_EDGE_imprint_point(edge, point, &vertex, &piece) == 0;
}

// The bracket's outer bend is the radius-2 cylinder about x = 0, z = 2; its rim arcs are the
// edges it shares with the side faces, the bend lines those it shares with the flats.
TEST(MitredEndEdges, FirstCylindricalFaceOfAnEdge) {
  const smfix::LBracket l = smfix::MakeLBracket();
  ASSERT_TRUE(l.body && l.outerBend && l.innerBend);
  const struct {
    const char *name;
    QZ_tag_t edge;
    QZ_tag_t face;
  } cases[] = {
      {"the outer bend's rim arc", cftest::EdgeBetween(l.body, {0, 0, 0}, {2, 0, 2}), l.outerBend},
      {"the inner bend's rim arc", cftest::EdgeBetween(l.body, {0, 0, 1}, {1, 0, 2}), l.innerBend},
      {"a bend line of the outer bend", smfix::CommonEdge(l.outerFlat1, l.outerBend), l.outerBend},
      {"a flat's side edge", cftest::EdgeBetween(l.body, {-10, 0, 0}, {0, 0, 0}), 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.edge);  // a missing edge would give 0 and pass the flat's row unread
    EXPECT_EQ(TWSMFirstCylindricalFaceOfEdge(static_cast<int>(c.edge)), static_cast<int>(c.face));
  }
  EXPECT_EQ(TWSMFirstCylindricalFaceOfEdge(0), 0);
}

// The chain from P to Q comes back as edges in order: the first ends at P, the last at Q and each
// shares a vertex with the next. Two flats' edges meet at a corner; where they do not, a chain
// across a bend runs along the bend (its rim arc split in three leaves no two edges at P and Q
// that meet); the inner bend's corner and the outer bend's far corner have no such chain.
TEST(MitredEndEdges, EdgeChainBetweenTwoPoints) {
  const struct {
    const char *name;
    Point P, Q;
    bool splitRim;  // the outer bend's rim arc at y = 0 split at 30 and 60 degrees
    std::size_t edges;
    double length;  // of the chain
  } cases[] = {
      {"round a corner of the flat", {-10, 0, 0}, {0, 10, 0}, false, 2, 20},
      {"along the bend", {0, 0, 0}, {2, 0, 2}, true, 3, M_PI},
      {"across the thickness and the bend", {0, 0, 1}, {2, 10, 2}, false, 0, 0},
      {"a point on no edge", {5, 5, 5}, {2, 10, 2}, false, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const smfix::LBracket l = smfix::MakeLBracket();
    ASSERT_TRUE(l.body);
    if (c.splitRim) {
      const QZ_tag_t rim = cftest::EdgeBetween(l.body, {0, 0, 0}, {2, 0, 2});
      ASSERT_TRUE(rim);
      ASSERT_TRUE(SplitAt(rim, {1, 0, 2 - std::sqrt(3.0)}));
      const QZ_tag_t rest = cftest::EdgeBetween(l.body, {1, 0, 2 - std::sqrt(3.0)}, {2, 0, 2});
      ASSERT_TRUE(rest);
      ASSERT_TRUE(SplitAt(rest, {std::sqrt(3.0), 0, 1}));
    }
    TAG_LIST all, chain;
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, l.body)) all.add(static_cast<int>(e));
    const TWPoint3 P{c.P[0], c.P[1], c.P[2]}, Q{c.Q[0], c.Q[1], c.Q[2]};
    ASSERT_EQ(TWSMFindEdgeChainBetweenPoints(all, P, Q, &chain), 0);
    const std::vector<int> edges = chain.to_vector();
    ASSERT_EQ(edges.size(), c.edges);
    if (edges.empty()) continue;
    double length = 0;
    std::vector<std::array<QZ_tag_t, 2>> ends;
    for (int e : edges) {
      length += kbt::Area(static_cast<QZ_tag_t>(e));  // an edge's amount is its length
      std::array<QZ_tag_t, 2> v{};
      ASSERT_EQ(QZ_EDGE_ask_vertices(e, v.data()), 0);
      ends.push_back(v);
    }
    EXPECT_NEAR(length, c.length, 1e-6);
    const auto touches = [](const std::array<QZ_tag_t, 2> &v, QZ_tag_t w) { return w && (v[0] == w || v[1] == w); };
    EXPECT_TRUE(touches(ends.front(), VertexAt(l.body, c.P)));
    EXPECT_TRUE(touches(ends.back(), VertexAt(l.body, c.Q)));
    for (std::size_t i = 0; i + 1 < ends.size(); ++i)
      EXPECT_TRUE(touches(ends[i + 1], ends[i][0]) || touches(ends[i + 1], ends[i][1])) << "edge " << i;
    if (c.splitRim) {
      EXPECT_EQ(TWSMFirstCylindricalFaceOfEdge(edges[1]), static_cast<int>(l.outerBend));
    }
  }
  TAG_LIST edges;
  EXPECT_EQ(TWSMFindEdgeChainBetweenPoints(edges, {-10, 0, 0}, {0, 10, 0}, nullptr), TW_E_INVALIDARG);
}

// The section's result record starts empty with the token of a section that succeeded, holds the
// kept piece and the cut face after a section, and is empty again, token kept, once freed.
TEST(MitredEndEdges, TrackingResultOfASection) {
  TWSMTrackingResult r;
  r.record.n_front = 7;
  TWSMInitTrackingResult(&r);
  EXPECT_EQ(r.record.status, 21750);
  EXPECT_EQ(r.record.n_front + r.record.n_back + r.record.n_section_faces, 0);
  const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t sheet = kbt::SheetZ(40, 40, 0, 0, 1);
  QZ_BODY_section_o_t options{};
  options.o_t_version = 4;
  options.fence = QZ_section_keep_front_c;
  QZ_TOPOL_track_r_t tracking{};
  ASSERT_EQ(QZ_BODY_section_with_sheet_2(block, sheet, &options, &tracking, &r.record), 0);
  ASSERT_EQ(r.record.n_front, 1);
  EXPECT_EQ(r.record.front[0], block);
  EXPECT_EQ(r.record.n_section_faces, 1);
  EXPECT_NEAR(kfix::Volume(block), 900, 1e-9);  // z 1..10 of the block z 0..10
  const int status = r.record.status;
  TWSMFreeTrackingResult(&r);
  EXPECT_EQ(r.record.status, status);
  EXPECT_EQ(r.record.n_front, 0);
  EXPECT_EQ(r.record.front, nullptr);
  EXPECT_EQ(r.record.section_faces, nullptr);
  EXPECT_TRUE(TWSMFreeTrackingRecord(&tracking));
  EXPECT_EQ(tracking.n_track_records, 0);
}

}  // namespace

namespace {

// The checked thicken makes a solid of the sheet's area times the thickness and reports the local
// check's status; a refused thicken answers the kernel's error and leaves the sheet a sheet.
TEST(MitredEndThicken, CheckedThickenOfASheet) {
  const QZ_tag_t sheet = kbt::SheetZ(10, 20, 0, 0, 0);
  int local = -1;
  ASSERT_EQ(TWSMThickenSheet(sheet, 0, 2, 1e-8, &local), 0);
  EXPECT_EQ(local, QZ_local_status_ok_c);
  int type = 0;
  ASSERT_EQ(QZ_BODY_ask_type(sheet, &type), 0);
  EXPECT_EQ(type, QZ_BODY_type_solid_c);
  EXPECT_NEAR(kfix::Volume(sheet), 400, 1e-9);
  const QZ_BOX_t box = ktest::Box(sheet);  // behind the sheet's upward face
  EXPECT_NEAR(box.coord[2], -2, 1e-9);
  EXPECT_NEAR(box.coord[5], 0, 1e-9);

  const QZ_tag_t refused = kbt::SheetZ(10, 20, 0, 0, 0);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_thicken_3", QZ_ERROR_thicken_failed), 0);
  EXPECT_EQ(TWSMThickenSheet(refused, 0, 2, 1e-8, nullptr), QZ_ERROR_thicken_failed);
  ASSERT_EQ(QZ_BODY_ask_type(refused, &type), 0);
  EXPECT_EQ(type, QZ_BODY_type_sheet_c);
}

}  // namespace

}  // namespace mitred_end_test
