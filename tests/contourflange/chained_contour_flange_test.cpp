// The chained contour flange through its export, as a host builds it round the top edges of a tab:
// volumes of mitred corners, a ring, a collinear split edge, and the refusals that leave the tab
// as it was.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <map>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "contour_test_parts.h"
#include "contourflange/cf_row_column.h"
#include "sheetmetal/cf_row_faces.h"
#include "contourflange/chain_corner_closing.h"
#include "contourflange/chained_contour_flange.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "sheetmetal_fixtures.h"
#include "moniker/cf_attribute.h"
#include "moniker/fab_accessors.h"
#include "moniker/sync_data.h"
#include "tinsmith/zb_api.h"
#include "tinsmith/zb_platform.h"

namespace chained_contour_flange_test {

namespace {

using Point = std::array<double, 3>;
using cftest::Cylinders;
using cftest::EdgeBetween;
using cftest::Tab;
using kfix::Ask;

constexpr int kBuilt = 0, kRefused = 900;

struct ChainRequest {
  double thickness = 2, radius = 2, neutralFactor = 0.5;
  int flangeType = 56;
  int endCode = 44;
  int startCode = 76, endEndCode = 76;
  double startValue = 0, endValue = 0;
  int endFlag = 0;
  int dataModel = 175;
  double extent = 200;  // the first flange's run
  int extentType = 13;  // 13 that run, 14 to the connect edge's end
  int version = 8;
  int historyFree = 0;
  TWSMSyncData **sync = nullptr;
  bool tokenize = true;  // else the test named the edges itself
  int *messageId = nullptr;
};

// The host names every chain edge before it asks for the flange.
bool Tokenize(const std::vector<QZ_tag_t> &edges) {
  std::vector<int32_t> ids(edges.begin(), edges.end()), tokens;
  for (size_t i = 0; i < edges.size(); ++i) tokens.push_back(static_cast<int32_t>(500 + i));
  return ZB_api_TokenizeEntities(ids.data(), static_cast<int32_t>(ids.size()), tokens.data(), 0) == 0;
}

int32_t BuildChain(QZ_tag_t body, QZ_tag_t profile, QZ_tag_t connect, const std::vector<QZ_tag_t> &chain,
                   const ChainRequest &r = {}) {
  std::vector<QZ_tag_t> named = chain;
  named.push_back(connect);
  if (r.tokenize && !Tokenize(named)) return -1;
  const std::vector<int32_t> ids(chain.begin(), chain.end());
  return ZB_api_chained_contour_flange(
      body, profile, connect, ids.data(), static_cast<uint32_t>(ids.size()), r.thickness, r.radius, 0, 2, 1, 0, 0,
      r.extent, r.extentType, 0, r.neutralFactor, 51, 2, 2, r.flangeType, r.endCode, r.startCode, r.endEndCode, 0, 0, 0, 0,
      r.startValue, r.endValue, r.endFlag, r.dataModel, 0, r.version, 0, r.radius, 0, r.messageId, r.historyFree, r.sync);
}

// Straight up 38 from the connect point.
QZ_tag_t StandingProfile(const Point &at) {
  return cftest::SegmentedProfile({at, {at[0], at[1], at[2] + 38}});
}

bool HasVertexAt(QZ_tag_t body, const Point &p) { return cftest::VertexAt(body, p, 1e-7) != 0; }

// Volumes of the chains round the tab's top edges, each with a profile standing 38 high on the
// front edge's left end: mitred where the chain turns, square where it runs straight on.
TEST(ChainedContourFlange, ChainsRoundTheTabMeasure) {
  const QZ_tag_t tab = Tab();
  const QZ_tag_t front = EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
  const QZ_tag_t right = EdgeBetween(tab, {100, -75, 2}, {100, 75, 2});
  ASSERT_TRUE(front && right);
  ASSERT_EQ(BuildChain(tab, StandingProfile({-100, -75, 2}), front, {right}), kBuilt);
  // Tab less the strips under the bends, walls to the mitre at their mid-thickness, and bends
  // (3 pi of section) cut by the same plane: each is as long as at its section's centroid,
  // 56 / (9 pi) from the axis. Bends ending square at the corner miss the wedge outside it.
  const double mitred = 58608 + 14472 + 10872 + 1038 * M_PI + 112.0 / 3;
  EXPECT_NEAR(kfix::Volume(tab), mitred, 1e-9 * mitred);
  // The walls and bends meet in the plane x + y = 25.
  for (const Point &p : {Point{102, -77, 40}, Point{100, -75, 40}}) EXPECT_TRUE(HasVertexAt(tab, p));
  const QZ_BOX_t box = ktest::Box(tab);
  EXPECT_NEAR(box.coord[0], -100, 1e-7);
  EXPECT_NEAR(box.coord[1], -77, 1e-7);
  EXPECT_NEAR(box.coord[3], 102, 1e-7);
  EXPECT_NEAR(box.coord[4], 75, 1e-7);
  EXPECT_NEAR(box.coord[5], 40, 1e-7);
  // Tab top and bottom, each wall's two faces, the walls' one top, each bend's two cylinders and
  // the two open ends: no face is left at the corner.
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, tab).size(), 13u);
}

// End flag 80 cuts the walls' joint mitres into their sheets: each wall ends square where its
// sheet meets the plane x + y = 25, so the wedge of 2 by 36 beside each joint is left out (the
// bends are mitred as before).
TEST(ChainedContourFlange, SheetCutJointsLeaveTheWallWedgesOut) {
  const QZ_tag_t tab = Tab();
  const QZ_tag_t front = EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
  const QZ_tag_t right = EdgeBetween(tab, {100, -75, 2}, {100, 75, 2});
  ASSERT_TRUE(front && right);
  ASSERT_EQ(BuildChain(tab, StandingProfile({-100, -75, 2}), front, {right}, {.endFlag = 80}), kBuilt);
  kfix::ExpectValid(tab);
  const double mitred = 58608 + 14472 + 10872 + 1038 * M_PI + 112.0 / 3;
  EXPECT_NEAR(kfix::Volume(tab), mitred - 144, 1e-9 * mitred);
}

// A chain of the connect edge alone (the host lists it as the chain) takes the caller's end
// treatment: square ends, the flange of the secondary contour flange. An empty list is refused.
TEST(ChainedContourFlange, SingleEdgeChainIsThePlainFlange) {
  const QZ_tag_t tab = Tab();
  const QZ_tag_t front = EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
  ASSERT_TRUE(front);
  EXPECT_EQ(BuildChain(tab, StandingProfile({-100, -75, 2}), front, {}), kRefused);
  ASSERT_EQ(BuildChain(tab, StandingProfile({-100, -75, 2}), front, {front}), kBuilt);
  EXPECT_NEAR(kfix::Volume(tab), 73600 + 600 * M_PI, 1e-6);
}

TEST(ChainedContourFlange, RingOfFourTopEdges) {
  const QZ_tag_t tab = Tab();
  const QZ_tag_t front = EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
  const std::vector<QZ_tag_t> rest = {EdgeBetween(tab, {100, -75, 2}, {100, 75, 2}),
                                      EdgeBetween(tab, {-100, 75, 2}, {100, 75, 2}),
                                      EdgeBetween(tab, {-100, -75, 2}, {-100, 75, 2})};
  ASSERT_TRUE(front && rest[0] && rest[1] && rest[2]);
  ASSERT_EQ(BuildChain(tab, StandingProfile({-100, -75, 2}), front, rest), kBuilt);
  // Tab 196 x 146 inside the bends, walls 202 and 152 long at mid-thickness, bends mitred at
  // both ends.
  const double ring = 57232 + 2 * (14544 + 10944) + 2052 * M_PI + 448.0 / 3;
  EXPECT_NEAR(kfix::Volume(tab), ring, 1e-9 * ring);
  for (const Point &p : {Point{102, -77, 40}, Point{-102, -77, 40}, Point{102, 77, 40}, Point{-102, 77, 40}})
    EXPECT_TRUE(HasVertexAt(tab, p));
}

struct Cell {
  QZ_tag_t face;
  TWSMID row, column, prev, next;
};

std::vector<Cell> Cells(QZ_tag_t body) {
  std::vector<Cell> out;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
    int attribute = 0;
    Cell c{f, {}, {}, {}, {}};
    if (!TWSMHasCFAttribute(f, &attribute, nullptr)) continue;
    EXPECT_EQ(TWSMCFAttrGetRowId(&attribute, &c.row), 0);
    EXPECT_EQ(TWSMCFAttrGetColId(&attribute, &c.column), 0);
    EXPECT_EQ(TWSMCFAttrGetPrevRowId(&attribute, &c.prev), 0);
    EXPECT_EQ(TWSMCFAttrGetNextRowId(&attribute, &c.next), 0);
    out.push_back(c);
  }
  return out;
}

// Every row holds the same number of faces, one per column; rows and columns are numbered per
// layer. Open: each column has one face without a previous and one without a next row.
void ExpectGrid(const std::vector<Cell> &cells, size_t flanges, bool ring) {
  std::map<std::pair<int, int>, std::vector<Cell>> rows, columns;
  for (const Cell &c : cells) {
    rows[{c.row.word0, c.row.word1}].push_back(c);
    columns[{c.column.word0, c.column.word1}].push_back(c);
  }
  ASSERT_EQ(rows.size(), 2 * flanges);  // one row per flange on each layer
  const size_t perRow = rows.begin()->second.size();
  EXPECT_GE(perRow, 3u);
  for (const auto &[id, row] : rows) EXPECT_EQ(row.size(), perRow);
  EXPECT_EQ(columns.size(), 2 * perRow);
  for (const auto &[id, column] : columns) {
    EXPECT_EQ(column.size(), flanges);
    int firsts = 0, lasts = 0;
    for (const Cell &c : column) {
      firsts += TWSMIsSMIDNull(c.prev);
      lasts += TWSMIsSMIDNull(c.next);
    }
    EXPECT_EQ(firsts, ring ? 0 : 1);
    EXPECT_EQ(lasts, ring ? 0 : 1);
  }
}

// A profile up 38 and then leaning out, so that no two flanges share a plane.
QZ_tag_t LeaningProfile() {
  return cftest::SegmentedProfile({{-100, -75, 2}, {-100, -75, 40}, {-100, -95, 50}});
}

TEST(ChainedContourFlange, HistoryFreeRowsAndColumns) {
  struct Case {
    const char *name;
    std::vector<std::pair<Point, Point>> rest;
    bool ring;
  } cases[] = {
      {"three edges", {{{100, -75, 2}, {100, 75, 2}}, {{-100, 75, 2}, {100, 75, 2}}}, false},
      {"ring", {{{100, -75, 2}, {100, 75, 2}}, {{-100, 75, 2}, {100, 75, 2}}, {{-100, -75, 2}, {-100, 75, 2}}}, true},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const QZ_tag_t tab = Tab();
    const QZ_tag_t front = EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
    std::vector<QZ_tag_t> rest;
    for (const auto &[a, b] : k.rest) rest.push_back(EdgeBetween(tab, a, b));
    ChainRequest r;
    r.historyFree = 1;
    TWSMSyncData *sync = nullptr;
    r.sync = &sync;
    ASSERT_EQ(BuildChain(tab, LeaningProfile(), front, rest, r), kBuilt);
    ASSERT_NE(sync, nullptr);
    // Two bends per flange (at the part and at the profile's corner), one triple each.
    EXPECT_EQ(sync->plateTriples.size(), 2 * (rest.size() + 1));
    EXPECT_EQ(sync->words[TWSMSyncFeatureCodeWord], 25);
    ZBFreeSyncData(&sync);
    const std::vector<Cell> cells = Cells(tab);
    ExpectGrid(cells, rest.size() + 1, k.ring);
    // A layer face starts no walk along a row.
    TAG_LIST faces;
    EXPECT_EQ(TWSMCollectCFRowFaces(cells.front().face, &faces), TW_E_INVALIDARG);
  }
}

// The front edge split at x = -30 and x = 30 (a host's imprinted points).
std::array<QZ_tag_t, 3> SplitFrontEdge(QZ_tag_t tab) {
  for (const double x : {-30.0, 30.0}) {
    const QZ_tag_t edge = EdgeBetween(tab, {x < 0 ? -100.0 : -30.0, -75, 2}, {100, -75, 2});
    const QZ_POINT_sf_t sf{{{x, -75, 2}}};
    QZ_tag_t point = 0, vertex = 0, piece = 0;
    if (!edge || QZ_POINT_create(&sf, &point) != 0 || QZ_EDGE_imprint_point(edge, point, &vertex, &piece) != 0)
      return {};
  }
  return {EdgeBetween(tab, {-100, -75, 2}, {-30, -75, 2}), EdgeBetween(tab, {-30, -75, 2}, {30, -75, 2}),
          EdgeBetween(tab, {30, -75, 2}, {100, -75, 2})};
}

// A chain that runs straight on over the split edge is one flange with one cylindrical bend,
// whatever run the host gives the first flange: no mitre, no joint, the plain flange's volume.
// Asked to run to the edge's end (as a hem asks), it still covers the whole run: it stopped at the
// first edge's vertex, a third of the flange, and answered success.
TEST(ChainedContourFlange, StraightRunIsOneFlange) {
  const struct {
    double extent;
    int extentType;
  } rows[] = {{70, 13}, {200, 13}, {0, 14}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.extent);
    SCOPED_TRACE(row.extentType);
    const QZ_tag_t tab = Tab();
    const auto [left, middle, right] = SplitFrontEdge(tab);
    ASSERT_TRUE(left && middle && right);
    ChainRequest r;
    r.extent = row.extent;
    r.extentType = row.extentType;
    ASSERT_EQ(BuildChain(tab, StandingProfile({-100, -75, 2}), left, {middle, right}, r), kBuilt);
    const double plain = 73600 + 600 * M_PI;
    EXPECT_NEAR(kfix::Volume(tab), plain, 1e-9 * plain);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, tab).size(), 10u);
    EXPECT_EQ(Cylinders(tab).size(), 2u);
    kfix::ExpectValid(tab);
  }
}

// A straight run that ends in a turn, first or later in the chain, is mitred at the turn as the
// unsplit edge is: the two-edge chain's volume and faces.
TEST(ChainedContourFlange, StraightRunsIntoATurnMeasureAsTheUnsplitEdges) {
  for (const bool splitFront : {true, false}) {
    SCOPED_TRACE(splitFront ? "front split" : "side split");
    const QZ_tag_t tab = Tab();
    QZ_tag_t connect = EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
    std::vector<QZ_tag_t> rest;
    if (splitFront) {
      const auto [left, middle, right] = SplitFrontEdge(tab);
      connect = left;
      rest = {middle, right, EdgeBetween(tab, {100, -75, 2}, {100, 75, 2})};
    } else {
      const QZ_tag_t side = EdgeBetween(tab, {100, -75, 2}, {100, 75, 2});
      const QZ_POINT_sf_t sf{{{100, 0, 2}}};
      QZ_tag_t point = 0, vertex = 0, piece = 0;
      ASSERT_EQ(QZ_POINT_create(&sf, &point), 0);
      ASSERT_EQ(QZ_EDGE_imprint_point(side, point, &vertex, &piece), 0);
      rest = {EdgeBetween(tab, {100, -75, 2}, {100, 0, 2}), EdgeBetween(tab, {100, 0, 2}, {100, 75, 2})};
    }
    for (QZ_tag_t e : rest) ASSERT_TRUE(e);
    ASSERT_EQ(BuildChain(tab, StandingProfile({-100, -75, 2}), connect, rest), kBuilt);
    const double mitred = 58608 + 14472 + 10872 + 1038 * M_PI + 112.0 / 3;
    EXPECT_NEAR(kfix::Volume(tab), mitred, 1e-9 * mitred);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, tab).size(), 13u);
    for (const Point &p : {Point{102, -77, 40}, Point{100, -75, 40}}) EXPECT_TRUE(HasVertexAt(tab, p));
    kfix::ExpectValid(tab);
  }
}

// Asking for closed corners (177 mitred, 178 relieved, with a relief too small to cut taken as a
// mitre) builds the chain: its mitred joints already meet, so no corner edge is left between the
// new flanges and the part measures as the plain chain.
TEST(ChainedContourFlange, CornerClosingOfMitredJointsLeavesThemAsTheyMeet) {
  for (const int code : {177, 178}) {
    SCOPED_TRACE(code);
    const QZ_tag_t tab = Tab();
    const QZ_tag_t front = EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
    const QZ_tag_t right = EdgeBetween(tab, {100, -75, 2}, {100, 75, 2});
    ChainRequest r;
    r.dataModel = code;
    ASSERT_EQ(BuildChain(tab, StandingProfile({-100, -75, 2}), front, {right}, r), kBuilt);
    const double mitred = 58608 + 14472 + 10872 + 1038 * M_PI + 112.0 / 3;
    EXPECT_NEAR(kfix::Volume(tab), mitred, 1e-9 * mitred);
    kfix::ExpectValid(tab);
  }
}

TEST(ChainedContourFlange, CornerTreatmentOfTheDataModelCode) {
  const struct {
    int code;
    double size;
    int treatment;
  } cases[] = {{177, 3, 106}, {178, 3, 107}, {178, 1e-6, 107}, {178, 5e-7, 106}, {176, 3, 105}, {0, 0, 105}};
  for (const auto &c : cases) EXPECT_EQ(TWSMChainCornerTreatment(c.code, c.size), c.treatment) << c.code << " " << c.size;
  int body = static_cast<int>(Tab());
  const double size = 3, nan = std::nan("");
  EXPECT_EQ(TWSMCloseChainCorners(0, nullptr, 2, 177, &size, 0, 25, 8), TW_E_INVALIDARG);
  EXPECT_EQ(TWSMCloseChainCorners(0, &body, 2, 177, nullptr, 0, 25, 8), TW_E_INVALIDARG);
  EXPECT_EQ(TWSMCloseChainCorners(0, &body, 2, 177, &nan, 0, 25, 8), TW_E_INVALIDARG);
  // A part without new flanges has no corner to close.
  EXPECT_EQ(TWSMCloseChainCorners(0, &body, 2, 177, &size, 0, 25, 8), TW_OK);
  EXPECT_NEAR(kfix::Volume(body), 60000, 1e-9);
}

TEST(ChainedContourFlange, HistoryFreeProfileOffTheEdgeGivesMessage952) {
  const QZ_tag_t tab = Tab();
  const QZ_tag_t front = EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
  const QZ_tag_t right = EdgeBetween(tab, {100, -75, 2}, {100, 75, 2});
  ASSERT_TRUE(Tokenize({front, right}));
  const QZ_tag_t profile = StandingProfile({-100, -60, 2});
  const snap::Part before = snap::Take(tab);
  int message = 0;
  ChainRequest r;
  r.historyFree = 1;
  r.messageId = &message;
  r.tokenize = false;
  EXPECT_EQ(BuildChain(tab, profile, front, {right}, r), kRefused);
  EXPECT_EQ(message, 952);
  EXPECT_EQ(snap::Diff(before, snap::Take(tab)), "");
}


// Chain edges the walk from the connect edge cannot reach (edges of the bottom face, alone or
// after a reachable top edge) give no flange: the export answers 900 with the tab as it was, on a
// tab 100 x 70 x 2 with the profile standing 20 high on its top front edge.
TEST(ChainedContourFlange, ChainEdgesOffTheWalkAreRefusedWithTheTabAsItWas) {
  const struct {
    const char *name;
    std::vector<std::pair<Point, Point>> chain;
  } cases[] = {
      {"the right bottom edge", {{{50, -35, 0}, {50, 35, 0}}}},
      {"the back bottom edge", {{{-50, 35, 0}, {50, 35, 0}}}},
      {"the right top edge, then the back bottom edge", {{{50, -35, 2}, {50, 35, 2}}, {{-50, 35, 0}, {50, 35, 0}}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t tab = snap::MakeTab(100, 70, 2);
    ASSERT_TRUE(tab);
    const QZ_tag_t front = EdgeBetween(tab, {-50, -35, 2}, {50, -35, 2});
    std::vector<QZ_tag_t> chain;
    for (const auto &[a, b] : c.chain) chain.push_back(EdgeBetween(tab, a, b));
    ASSERT_TRUE(front);
    for (QZ_tag_t e : chain) ASSERT_TRUE(e);
    const QZ_tag_t profile = cftest::SegmentedProfile({{-50, -35, 2}, {-50, -35, 22}});
    ASSERT_TRUE(Tokenize(chain) && Tokenize({front}));
    const snap::Part before = snap::Take(tab);
    ChainRequest r;
    r.tokenize = false;
    EXPECT_EQ(BuildChain(tab, profile, front, chain, r), kRefused);
    EXPECT_EQ(snap::Diff(before, snap::Take(tab)), "");
    EXPECT_NEAR(kfix::Volume(tab), 14000, 1e-9);
  }
}

// A profile up 38 and out 10 from the front edge's left end, carried from the front edge's frame
// (its start, +x along it, the top's normal) onto the right edge at either of its ends: along the
// edge away from the vertex, its outward leg turns with it. A vertex of another edge moves nothing.
TEST(ChainedContourFlange, ProfilePlacedOnALaterEdgeTurnsWithIt) {
  const struct {
    const char *name;
    Point vertex;
    int status;
    std::vector<Point> expected;
  } cases[] = {
      {"at the right edge's near end", {100, -75, 2}, 0, {{100, -75, 2}, {100, -75, 40}, {110, -75, 40}}},
      {"at the right edge's far end", {100, 75, 2}, 0, {{90, 75, 40}, {100, 75, 2}, {100, 75, 40}}},
      {"at a vertex off the edge", {-100, 75, 2}, TW_E_FAIL, {{-100, -85, 40}, {-100, -75, 2}, {-100, -75, 40}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t tab = Tab();
    const QZ_tag_t right = EdgeBetween(tab, {100, -75, 2}, {100, 75, 2});
    const QZ_tag_t vertex = cftest::VertexAt(tab, c.vertex);
    ASSERT_TRUE(right && vertex);
    const QZ_tag_t profile = cftest::SegmentedProfile({{-100, -75, 2}, {-100, -75, 40}, {-100, -85, 40}});
    EXPECT_EQ(TWSMPlaceProfileOnChainEdge(static_cast<int>(profile), {-100, -75, 2}, {1, 0, 0}, {0, 0, 1},
                                          static_cast<int>(right), static_cast<int>(vertex), {0, 0, 1}),
              c.status);
    cftest::ExpectVertexPositions(profile, c.expected, 1e-9);
  }
}

// Faces reached from a face through the candidates only. On the L-bracket (layer 1 outside, 2
// inside) the outer faces reach the inner ones only round the end faces. The layer collection
// keeps a face of the start face's layer and maps one of the other layer to its counterpart: from
// the inner second flange round its end, the outer first flange gives the inner first flange,
// which the flood itself never reached.
TEST(ChainedContourFlange, ConnectedFacesWithinTheCandidates) {
  const smfix::LBracket l = smfix::MakeLBracket();
  ASSERT_TRUE(l.body && l.end2 && l.innerFlat1);
  const auto list = [](std::initializer_list<QZ_tag_t> faces) {
    TAG_LIST out;
    for (QZ_tag_t f : faces) out.add(static_cast<int>(f));
    return out;
  };
  const auto sorted = [](const TAG_LIST &faces) {
    std::vector<int> v = faces.to_vector();
    std::sort(v.begin(), v.end());
    return v;
  };
  const auto tags = [](std::initializer_list<QZ_tag_t> faces) {
    std::vector<int> v(faces.begin(), faces.end());
    std::sort(v.begin(), v.end());
    return v;
  };
  TAG_LIST outer;
  TWSMCollectConnectedFacesInList(static_cast<int>(l.outerFlat1), list({l.outerFlat1, l.outerBend, l.outerFlat2, l.innerFlat2}),
                                  &outer);
  ASSERT_GT(outer.count(), 0);
  EXPECT_EQ(outer[0], static_cast<int>(l.outerFlat1));
  EXPECT_EQ(sorted(outer), tags({l.outerFlat1, l.outerBend, l.outerFlat2}));
  TAG_LIST cutOff;
  TWSMCollectConnectedFacesInList(static_cast<int>(l.outerFlat1), list({l.outerFlat1, l.outerFlat2}), &cutOff);
  EXPECT_EQ(sorted(cutOff), tags({l.outerFlat1}));

  const TAG_LIST candidates = list({l.innerFlat2, l.end2, l.outerFlat2, l.outerBend, l.outerFlat1, l.innerFlat1});
  TAG_LIST layer, work;
  EXPECT_EQ(TWSMCollectConnectedLayerFaces(static_cast<int>(l.innerFlat2), candidates, &layer, &work), 0);
  EXPECT_EQ(sorted(work), tags({l.innerFlat2, l.end2, l.outerFlat2, l.outerBend, l.outerFlat1}));
  EXPECT_EQ(sorted(layer), tags({l.innerFlat2, l.innerFlat1}));
  EXPECT_EQ(TWSMCollectConnectedLayerFaces(static_cast<int>(l.innerFlat2), candidates, nullptr, &work),
            TW_E_INVALIDARG);
  EXPECT_EQ(TWSMCollectConnectedLayerFaces(static_cast<int>(l.innerFlat2), candidates, &layer, nullptr),
            TW_E_INVALIDARG);
}

}  // namespace

}  // namespace chained_contour_flange_test
