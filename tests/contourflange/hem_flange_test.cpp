// The hem through its export, as a host folds the top edge of a tab (200 x 150 x 2) back onto
// it: volumes, boxes and bends of the folds, the flat after unbending, the setback of the side
// face, and the refusals that leave the tab as it was.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "base/query_topology.h"
#include "contour_test_parts.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "part_ids.h"
#include "contourflange/hem_flange.h"
#include "moniker/fab_accessors.h"
#include "moniker/withheld_edges.h"
#include "moniker/cf_attribute.h"
#include "moniker/sync_data.h"
#include "contourflange/hem_ends.h"
#include "kernelaccess/face_normals.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "tinsmith/zb_api.h"

namespace hem_flange_test {

namespace {

using cftest::Cylinders;
using cftest::EdgeBetween;
using cftest::Tab;
using kfix::Ask;

constexpr int kBuilt = 0, kRefused = 900;

struct Hem {
  int type = 208;
  double radius = 2, first = 20, offset = 0, second = 0, sweep = 0;
  int setback = 0, reliefType = 44;
  double reliefWidth = 0, reliefDepth = 0;
  int endCode = 44;
  double endValue = 0;
  int version = 8;
};

int32_t Build(QZ_tag_t body, std::vector<int32_t> edges, const Hem &h, int32_t *message = nullptr) {
  return ZB_api_CreateHemFlange(body, edges.data(), static_cast<uint32_t>(edges.size()), h.type, h.radius, h.first,
                                h.offset, h.second, h.sweep, h.setback, h.reliefType, h.reliefWidth, h.reliefDepth,
                                h.endCode, h.endValue, 0, 0.5, h.version, message, 0, nullptr);
}

QZ_tag_t TopEdge(QZ_tag_t tab) { return EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2}); }

QZ_tag_t BottomFace(QZ_tag_t body) {
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
    const QZ_BOX_t box = ktest::Box(f);
    if (std::fabs(box.coord[2]) < 1e-9 && std::fabs(box.coord[5]) < 1e-9 && box.coord[4] - box.coord[1] > 100) return f;
  }
  return 0;
}

// Unbends every bend from the bottom face and gives the flat's extent across the edge; the run
// along x stays 200 and the flat is a plate of the thickness.
double FlatLength(QZ_tag_t body) {
  int32_t *bends = nullptr;
  int32_t count = 0;
  EXPECT_EQ(ZB_api_TWSMGetAllBends(body, &bends, &count), 0);
  const std::vector<int32_t> ids(bends, bends + count);
  free(bends);
  EXPECT_EQ(ZB_api_unbend(body, BottomFace(body), 2, ids.data(), static_cast<uint32_t>(ids.size()), 4, 1, 0, 0), 0);
  const QZ_BOX_t box = ktest::Box(body);
  EXPECT_NEAR(box.coord[3] - box.coord[0], 200, 1e-9);
  EXPECT_NEAR(box.coord[5] - box.coord[2], 2, 1e-7);
  EXPECT_NEAR(kfix::Volume(body), 200 * 2 * (box.coord[4] - box.coord[1]), 1e-5);
  return box.coord[4] - box.coord[1];
}

// Unbends every bend from the bottom face: the flat reaches `across` the edge, one sheet thick,
// with the folded part's volume. The developed loop's edges carry a precision of 1e-7, which the
// box takes in.
void ExpectLaidFlatAcross(QZ_tag_t body, double across, double thickness) {
  const std::vector<int32_t> ids = partids::AllBends(body);
  ASSERT_FALSE(ids.empty());
  const double volume = kfix::Volume(body);
  ASSERT_EQ(ZB_api_unbend(body, BottomFace(body), thickness, ids.data(), static_cast<uint32_t>(ids.size()), 4, 1, 0, 0),
            0);
  const QZ_BOX_t box = ktest::Box(body);
  EXPECT_NEAR(box.coord[4] - box.coord[1], across, 1e-6);
  EXPECT_NEAR(box.coord[5] - box.coord[2], thickness, 1e-6);
  EXPECT_NEAR(kfix::Volume(body), volume, 1e-9 * volume);
}

// The hem on the tab's top edge (T 2): refused with the tab as it was and the message given, or built
// to the folded volume 200 T across and laid flat `across` the edge.
void ExpectRefusedOrLaidFlat(const Hem &hem, int status, double across, int message = 0) {
  constexpr double t = 2;
  const QZ_tag_t tab = Tab();
  const snap::Part before = snap::Take(tab);
  int32_t got = 0;
  EXPECT_EQ(Build(tab, {TopEdge(tab)}, hem, &got), status);
  EXPECT_EQ(got, message);
  if (status == kRefused) {
    EXPECT_EQ(snap::Diff(before, snap::Take(tab)), "");
  } else {
    EXPECT_NEAR(kfix::Volume(tab), 200 * t * across, 1e-9 * 200 * t * across);
    ExpectLaidFlatAcross(tab, across, t);
  }
  QZ_tag_t body = tab;
  QZ_ENTITY_delete(1, &body);
}

struct Fold {
  double radius;
  int props;
};

std::vector<Fold> Folds(QZ_tag_t body) {
  std::vector<Fold> out;
  for (QZ_tag_t f : Cylinders(body)) {
    double r = 0, nf = 0, angle = 0;
    int props = 0, type = 0;
    if (!TWSMGetBendParams(f, &r, &nf, &angle, &props, &type)) continue;
    QZ_tag_t surf = 0;
    QZ_CYL_sf_t cyl{};
    EXPECT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
    EXPECT_EQ(QZ_CYL_ask(surf, &cyl), 0);
    out.push_back({cyl.radius, props});
  }
  return out;
}

TEST(HemFlange, FoldsOnTheTopEdgeMeasure) {
  struct Case {
    const char *name;
    Hem hem;
    double volume;
    double yMin, zMax;
    double innerRadius;
    double flat;
  };
  const double pi = M_PI;
  const Case cases[] = {
      {"open hem, R 2", Hem{}, 60000 + 200 * (6 * pi + 40), -79, 8, 2, 150 + 3 * pi + 20},
      {"open hem, version 5 runs as 8", Hem{.version = 5}, 60000 + 200 * (6 * pi + 40), -79, 8, 2,
       150 + 3 * pi + 20},
      {"S-fold, offset 0.5, second length 10", Hem{.type = 209, .offset = 0.5, .second = 10},
       72000 + 1800 * pi, -79, 11, 2, 180 + 4.5 * pi},
      // The flat hem folds by 2e-6 whatever R is given: its return lies 4e-6 over the top face.
      {"flat hem, R 7 given", Hem{.type = 207, .radius = 7}, 68000 + 400.0008 * pi, -77.000002, 4.000004, 2e-6,
       170 + 1.000002 * pi},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const QZ_tag_t tab = Tab();
    ASSERT_EQ(Build(tab, {TopEdge(tab)}, k.hem), kBuilt);
    kfix::ExpectValid(tab);
    EXPECT_EQ(Ask(QZ_BODY_ask_regions, tab).size(), 2u);  // one solid
    EXPECT_NEAR(kfix::Volume(tab), k.volume, 1e-9 * k.volume);
    const QZ_BOX_t box = ktest::Box(tab);
    EXPECT_NEAR(box.coord[0], -100, 1e-9);
    EXPECT_NEAR(box.coord[1], k.yMin, 1e-7);
    EXPECT_NEAR(box.coord[2], 0, 1e-9);
    EXPECT_NEAR(box.coord[3], 100, 1e-9);
    EXPECT_NEAR(box.coord[4], 75, 1e-9);
    EXPECT_NEAR(box.coord[5], k.zMax, 1e-7);
    // The half turn: radii R and R + T, the inner one folded back.
    int inner = 0, outer = 0;
    for (const Fold &f : Folds(tab)) {
      if (std::fabs(f.radius - k.innerRadius) < 1e-9 && (f.props & 0x2) && (f.props & 0x20)) ++inner;
      if (std::fabs(f.radius - k.innerRadius - 2) < 1e-9 && (f.props & 0x4)) ++outer;
    }
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer, 1);
    EXPECT_NEAR(FlatLength(tab), k.flat, 1e-6);
  }
}

TEST(HemFlange, AHemOnTheBottomFaceTakesItsLayer) {
  // The fold continues the bottom face (layer 2): the new faces must lie on the layers of the
  // faces they continue, or the unbend cannot lay the part flat.
  const QZ_tag_t tab = Tab();
  const QZ_tag_t bottomEdge = EdgeBetween(tab, {-100, -75, 0}, {100, -75, 0});
  ASSERT_EQ(Build(tab, {bottomEdge}, Hem{}), kBuilt);
  kfix::ExpectValid(tab);
  EXPECT_NEAR(kfix::Volume(tab), 60000 + 200 * (6 * M_PI + 40), 1e-4);
  const QZ_BOX_t box = ktest::Box(tab);
  EXPECT_NEAR(box.coord[1], -79, 1e-7);
  EXPECT_NEAR(box.coord[2], -6, 1e-7);
  EXPECT_NEAR(box.coord[5], 2, 1e-9);
  int bottomLayer = 0;
  ASSERT_EQ(TWSMGetSMLayer(BottomFace(tab), &bottomLayer), 0);
  const int fold = TWSMGetOtherFaceOfEdge(bottomEdge, BottomFace(tab));
  int foldLayer = 0;
  ASSERT_EQ(TWSMGetSMLayer(fold, &foldLayer), 0);
  EXPECT_EQ(foldLayer, bottomLayer);
  EXPECT_NEAR(FlatLength(tab), 150 + 3 * M_PI + 20, 1e-6);
}

TEST(HemFlange, CurlsAndLoopsMeasure) {
  // A curl (211) of radius 3 through a quarter turn: the band of radii 3 to 5 about (y -75, z 5).
  // A loop (213), R 2, offset 1, a quarter turn: a reverse arc of radius T + e = 3 about
  // (y -75, z -1) through acos(3/5), band 1 to 3, then R 2 about (y -79, z 2), band 2 to 4.
  // Swept a half turn, the second band ends square across the same diameter it started on.
  struct Case {
    const char *name;
    Hem hem;
    double volume, yMin, zMin, zMax;
  };
  const double pi = M_PI, loop = 200 * (4 * std::acos(0.6) + 3 * pi), halfTurn = 200 * (4 * std::acos(0.6) + 6 * pi);
  const Case cases[] = {
      {"curl", Hem{.type = 211, .radius = 3, .first = 0, .sweep = pi / 2}, 60000 + 800 * pi, -80, 0, 5},
      {"loop", Hem{.type = 213, .radius = 2, .first = 0, .offset = 1, .sweep = pi / 2}, 60000 + loop, -81.4, -2, 2},
      // Setback mode 2 takes R + sqrt(5^2 - 3^2) = 6 off the side.
      {"loop set back", Hem{.type = 213, .radius = 2, .first = 0, .offset = 1, .sweep = pi / 2, .setback = 2},
       60000 - 2400 + loop, -75.4, -2, 2},
      {"loop, half turn", Hem{.type = 213, .radius = 2, .first = 0, .offset = 1, .sweep = pi}, 60000 + halfTurn, -83,
       -2, 4.4},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const QZ_tag_t tab = Tab();
    ASSERT_EQ(Build(tab, {TopEdge(tab)}, k.hem), kBuilt);
    kfix::ExpectValid(tab);
    EXPECT_EQ(Ask(QZ_BODY_ask_regions, tab).size(), 2u);  // one solid
    EXPECT_NEAR(kfix::Volume(tab), k.volume, 1e-9 * k.volume);
    const QZ_BOX_t box = ktest::Box(tab);
    EXPECT_NEAR(box.coord[1], k.yMin, 1e-7);
    EXPECT_NEAR(box.coord[2], k.zMin, 1e-7);
    EXPECT_NEAR(box.coord[5], k.zMax, 1e-7);
  }
}

TEST(HemFlange, SetbackMovesTheSideFaceBack) {
  struct Case {
    const char *name;
    int mode;
    double side;  // where the side face lands
    double volume, flat;
  };
  const double pi = M_PI;
  const Case cases[] = {
      {"mode 1: T + R", 1, -71, 66400 + 1200 * pi, 150 - 4 + 3 * pi + 20},
      {"mode 2: R", 2, -73, 67200 + 1200 * pi, 150 - 2 + 3 * pi + 20},
      {"mode 0: none", 0, -75, 68000 + 1200 * pi, 150 + 3 * pi + 20},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const QZ_tag_t tab = Tab();
    Hem h;
    h.setback = k.mode;
    ASSERT_EQ(Build(tab, {TopEdge(tab)}, h), kBuilt);
    kfix::ExpectValid(tab);
    EXPECT_NEAR(kfix::Volume(tab), k.volume, 1e-9 * k.volume);
    // The curl's outer face reaches 4 beyond the moved side face.
    EXPECT_NEAR(ktest::Box(tab).coord[1], k.side - 4, 1e-7);
    EXPECT_NEAR(FlatLength(tab), k.flat, 1e-6);
  }
}

TEST(HemFlange, SetbackByModeAndType) {
  struct Case {
    int mode, type;
    double T, R, e, setback;
  };
  const Case cases[] = {{1, 208, 2, 2, 0, 4}, {2, 208, 2, 2, 0, 2}, {0, 208, 2, 2, 0, 0}, {7, 208, 2, 2, 0, 0},
                        {2, 213, 2, 2, 1, 2 + std::sqrt(25.0 - 9.0)}, {0, 213, 2, 2, 1, 4}};
  for (const Case &k : cases)
    EXPECT_NEAR(TWSMHemSetback(k.mode, k.type, k.T, k.R, k.e), k.setback, 1e-12) << k.mode << " " << k.type;
}

TEST(HemFlange, AFlatHemIgnoresTheRadius) {
  // The fold of a flat hem is 2e-6 whatever R is given: its curl reaches 2 + 2e-6 out and its
  // return's top lies at 4 + 4e-6.
  for (double R : {7.0, 0.5}) {
    SCOPED_TRACE(R);
    const QZ_tag_t tab = Tab();
    Hem h;
    h.type = 207;
    h.radius = R;
    ASSERT_EQ(Build(tab, {TopEdge(tab)}, h), kBuilt);
    kfix::ExpectValid(tab);
    const QZ_BOX_t box = ktest::Box(tab);
    EXPECT_NEAR(box.coord[1], -77 - 2e-6, 1e-9);
    EXPECT_NEAR(box.coord[5], 4 + 4e-6, 1e-9);
  }
}

TEST(HemFlange, SingleEdgeEndsAreTurnedAfterTheBuild) {
  const QZ_tag_t square = Tab();
  ASSERT_EQ(Build(square, {TopEdge(square)}, Hem{}), kBuilt);
  const QZ_tag_t turned = Tab();
  Hem h;
  h.endCode = 6;
  h.endValue = 0.2;
  ASSERT_EQ(Build(turned, {TopEdge(turned)}, h), kBuilt);
  kfix::ExpectValid(turned);
  // Both ends of the return turn the same way about vertical axes through the fold's far edge:
  // one end reaches out by 20 tan 0.2, the other draws in by as much.
  EXPECT_NEAR(kfix::Volume(turned), kfix::Volume(square), 1e-6);
  const QZ_BOX_t box = ktest::Box(turned);
  EXPECT_NEAR(std::min(box.coord[0], -box.coord[3]), -100 - 20 * std::tan(0.2), 1e-7);
}

TEST(HemFlange, RefusalsLeaveTheTabAsItWas) {
  struct Case {
    const char *name;
    Hem hem;
    int message;  // 0: none written
  };
  const Case cases[] = {
      {"hem type 206", Hem{.type = 206}, 0},
      {"hem type 214", Hem{.type = 214}, 0},
      {"reverse S-fold whose half thickness and offset reach R", Hem{.type = 210, .offset = 1, .second = 10}, 959},
      {"radius NaN", Hem{.radius = std::nan("")}, 0},
      {"first length infinite", Hem{.first = HUGE_VAL}, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const QZ_tag_t tab = Tab();
    const snap::Part before = snap::Take(tab);
    const QZ_tag_t since = snap::HighestTag();
    int32_t message = 0;
    EXPECT_EQ(Build(tab, {TopEdge(tab)}, k.hem, &message), kRefused);
    EXPECT_EQ(message, k.message);
    EXPECT_EQ(snap::Diff(before, snap::Take(tab)), "");
    EXPECT_TRUE(snap::AliveSince(since).empty());
  }
  // A dead edge tag.
  const QZ_tag_t tab = Tab();
  EXPECT_EQ(Build(tab, {999999}, Hem{}), kRefused);
}

// A curl's end clears the face it started from by sqrt((R + T)^2 - R^2) per radian its sweep stays
// short of 2 pi - acos(R / (R + T)). Within the modelling tolerance (1e-5) the kernel has the two
// touching, and the part could not be laid flat: the hem refuses it, the tab as it was. A curl
// clearing the face by more is built and lays flat to the tab's depth and its developed sweep.
TEST(HemFlange, ACurlEndingWithinTheToleranceOfItsFaceIsRefused) {
  const struct {
    double radius, clearance;
    int status;
  } rows[] = {{3, 4e-5, kBuilt}, {3, 5e-6, kRefused}, {2, 4e-5, kBuilt}, {2, 5e-6, kRefused}};
  constexpr double t = 2;
  for (const auto &row : rows) {
    SCOPED_TRACE("R " + std::to_string(row.radius) + ", clearance " + std::to_string(row.clearance));
    const double r = row.radius, outer = r + t;
    const double sweep = 2 * M_PI - std::acos(r / outer) - row.clearance / std::sqrt(outer * outer - r * r);
    const QZ_tag_t tab = Tab();
    const snap::Part before = snap::Take(tab);
    ASSERT_EQ(Build(tab, {TopEdge(tab)}, Hem{.type = 211, .radius = r, .first = 0, .sweep = sweep}), row.status);
    if (row.status == kRefused) {
      EXPECT_EQ(snap::Diff(before, snap::Take(tab)), "");
    } else {
      EXPECT_NEAR(FlatLength(tab), 150 + (r + t / 2) * sweep, 1e-7);
    }
    QZ_tag_t body = tab;
    QZ_ENTITY_delete(1, &body);
  }
}

// A closed loop's return is a tangent segment of length a from its arc down onto the tab: no longer
// than the radius it lands under the arc, and the sheet there would be united into the fold (the
// part off its closed form, and no flat). Past it, by more than the booleans' tolerance across the
// thickness in the turn left to three quarters, the loop is built and lays flat to the tab's depth
// and its developed length (R + T/2) (2 pi - 2 atan(a / (R - 2e-6))) + a.
TEST(HemFlange, AClosedLoopReturningUnderItsArcIsRefused) {
  const struct {
    double radius, first;
    int status;
  } rows[] = {{3, 2.5, kRefused},  {3, 3, kRefused},       {3, 3 + 1e-5, kRefused},
              {3, 3 + 1e-4, kBuilt}, {10, 10 + 3e-5, kRefused}, {10, 10 + 1e-4, kBuilt}};
  constexpr double t = 2;
  for (const auto &row : rows) {
    SCOPED_TRACE("R " + std::to_string(row.radius) + ", a " + std::to_string(row.first));
    const QZ_tag_t tab = Tab();
    const snap::Part before = snap::Take(tab);
    ASSERT_EQ(Build(tab, {TopEdge(tab)}, Hem{.type = 212, .radius = row.radius, .first = row.first}), row.status);
    if (row.status == kRefused) {
      EXPECT_EQ(snap::Diff(before, snap::Take(tab)), "");
    } else {
      const double sweep = 2 * M_PI - 2 * std::atan(row.first / (row.radius - 2e-6));
      EXPECT_NEAR(FlatLength(tab), 150 + (row.radius + t / 2) * sweep + row.first, 1e-7);
    }
    QZ_tag_t body = tab;
    QZ_ENTITY_delete(1, &body);
  }
}

// A loop's reverse arc turns about the offset e as its inner radius. Below the smallest size (1e-5)
// it is a sharp fold, which cannot be laid flat: refused, the tab as it was. From there on the loop
// lays flat to the tab's depth, (e + T/2) acos((e + T) / (R + e + T)) + (R + T/2) g beyond it.
TEST(HemFlange, ALoopOfNoReverseRadiusIsRefused) {
  const struct {
    double offset;
    int status;
  } rows[] = {{0, kRefused}, {5e-6, kRefused}, {1e-5, kBuilt}, {0.5, kBuilt}};
  constexpr double t = 2, r = 3, sweep = 0.75 * M_PI;
  for (const auto &row : rows) {
    SCOPED_TRACE("offset " + std::to_string(row.offset));
    const double e = row.offset;
    ExpectRefusedOrLaidFlat(Hem{.type = 213, .radius = r, .first = 0, .offset = e, .sweep = sweep}, row.status,
                            150 + (e + t / 2) * std::acos((e + t) / (r + e + t)) + (r + t / 2) * sweep);
  }
}

// A curl or a loop swept by less than the directions of faces are told apart by (1e-5) turns its
// sheet by no fold the unbend can read: refused, the tab as it was. A thousandth of a radian is a
// fold that lays flat to the tab's depth and the developed fold beyond it.
TEST(HemFlange, AFoldOfNoTurnIsRefused) {
  constexpr double t = 2, r = 3, e = 0.5;
  const struct {
    int type;
    double sweep;
    int status;
  } rows[] = {{211, 5e-6, kRefused}, {213, 5e-6, kRefused}, {211, 1e-3, kBuilt}, {213, 1e-3, kBuilt}};
  for (const auto &row : rows) {
    SCOPED_TRACE(std::to_string(row.type) + ", sweep " + std::to_string(row.sweep));
    const double reverse = row.type == 213 ? (e + t / 2) * std::acos((e + t) / (r + e + t)) : 0;
    ExpectRefusedOrLaidFlat(Hem{.type = row.type, .radius = r, .first = 0, .offset = e, .sweep = row.sweep}, row.status,
                            150 + reverse + (r + t / 2) * row.sweep);
  }
}

// The S-folds (R 3, e 0.5 unless given, c 10): the first length is the flat between their folds,
// and the reverse S-fold's second fold (neutral radius e + T/2) stays short of R. Either by no more
// than the smallest size (1e-5) leaves folds the unbend or the rebend cannot part: refused, the tab
// as it was (the too deep reverse fold with its message). A little more is built and lays flat to
// the tab's depth and the developed hem.
TEST(HemFlange, SFoldsOfNoFlatOrNoReverseRadiusAreRefused) {
  constexpr double t = 2, r = 3, c = 10;
  const struct {
    int type;
    double first, offset;
    int status, message;
  } rows[] = {{209, 1e-6, 0.5, kRefused, 0},         {209, 2e-5, 0.5, kBuilt, 0},
              {210, 20, r - t / 2 - 1e-6, kRefused, 959}, {210, 20, r - t / 2 - 1e-4, kBuilt, 0}};
  for (const auto &row : rows) {
    SCOPED_TRACE(std::to_string(row.type) + ", a " + std::to_string(row.first) + ", e " + std::to_string(row.offset));
    // The first fold half a turn about R + T/2, the flat a, the second half a turn about e + T/2, c.
    ExpectRefusedOrLaidFlat(Hem{.type = row.type, .radius = r, .first = row.first, .offset = row.offset, .second = c},
                            row.status, 150 + (r + t / 2) * M_PI + row.first + (row.offset + t / 2) * M_PI + c,
                            row.message);
  }
}

TEST(HemFlange, AnUnknownTypeIsRefusedBeforeAnyChange) {
  const QZ_tag_t tab = Tab();
  TAG_LIST edges;
  edges.add(TopEdge(tab));
  int body = tab;
  TWSMHemParams p{.body = &body, .hemEdges = &edges, .hemType = 214, .bendRadius = 2, .firstLength = 20,
                  .offset = 0, .secondLength = 0, .sweep = 0, .setbackMode = 1, .reliefType = 44,
                  .reliefWidth = 0, .reliefDepth = 0, .endExtensionCode = 44, .endValue = 0, .bodyOption = 0,
                  .neutralFactor = 0.5, .computeVersion = 8, .messageId = nullptr, .recomputeContext = 0,
                  .secondRecomputeContext = 0, .namingContext = 0};
  EXPECT_EQ(KrMCreateHemAPI(p), static_cast<int>(0x80070057u));
  EXPECT_NEAR(kfix::Volume(tab), 60000, 1e-6);
}

TEST(HemFlange, HistoryFreeEdgeChecks) {
  const QZ_tag_t tab = Tab();
  const int edge = TopEdge(tab);
  int body = tab;
  TAG_LIST none;
  int message = 0;
  TWSMHemParams p{.body = &body, .hemEdges = &none, .hemType = 208, .bendRadius = 2, .firstLength = 20,
                  .offset = 0, .secondLength = 0, .sweep = 0, .setbackMode = 0, .reliefType = 44,
                  .reliefWidth = 0, .reliefDepth = 0, .endExtensionCode = 44, .endValue = 0, .bodyOption = 0,
                  .neutralFactor = 0.5, .computeVersion = 8, .messageId = &message, .recomputeContext = 0,
                  .secondRecomputeContext = 0, .namingContext = 0};
  // No edge at all, and a null message pointer is not written.
  EXPECT_EQ(TWSMSyncCreateHemAPI(p, nullptr), static_cast<int>(0x80004005u));
  EXPECT_EQ(message, 4723);
  p.messageId = nullptr;
  EXPECT_EQ(TWSMSyncCreateHemAPI(p, nullptr), static_cast<int>(0x80004005u));
  // An edge the naming withholds is passed over: nothing is hemmed.
  TAG_LIST withheld;
  withheld.add(edge);
  ASSERT_EQ(KrMMNKRSetEdgeWithheld(edge, 1), 0);
  EXPECT_NE(KrMMNKRIsEdgeWithheld(edge), 0);
  p.hemEdges = &withheld;
  EXPECT_EQ(TWSMSyncCreateHemAPI(p, nullptr), 0);
  EXPECT_NEAR(kfix::Volume(tab), 60000, 1e-6);
  ASSERT_EQ(KrMMNKRSetEdgeWithheld(edge, 0), 0);
  EXPECT_EQ(KrMMNKRIsEdgeWithheld(edge), 0);
}

TEST(HemFlange, HistoryFreeFailuresTellTheHost) {
  struct Case {
    const char *name;
    Hem hem;
    int message;
  };
  const Case cases[] = {
      // A failure that sets no message of its own is reported as 56.
      {"hem type 214", Hem{.type = 214}, 56},
      // One that sets its own keeps it.
      {"reverse S-fold too deep", Hem{.type = 210, .offset = 1, .second = 10}, 959},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const QZ_tag_t tab = Tab();
    const snap::Part before = snap::Take(tab);
    const int32_t edge = TopEdge(tab);
    const Hem &h = k.hem;
    int32_t message = 0;
    TWSMSyncData *sync = reinterpret_cast<TWSMSyncData *>(&message);  // overwritten by the export
    EXPECT_EQ(ZB_api_CreateHemFlange(tab, &edge, 1, h.type, h.radius, h.first, h.offset, h.second, h.sweep,
                                     h.setback, h.reliefType, h.reliefWidth, h.reliefDepth, h.endCode, h.endValue, 0,
                                     0.5, h.version, &message, 1, &sync),
              kRefused);
    EXPECT_EQ(message, k.message);
    EXPECT_EQ(sync, nullptr);
    EXPECT_EQ(snap::Diff(before, snap::Take(tab)), "");
  }
}

TEST(HemFlange, HistoryFreeGroupStatusesBecomeHostMessages) {
  // No hem on a tab ends in the builders' refusal 0x807B0089, so its message is checked on the
  // entry's answer for a group alone.
  constexpr int kRefusal = static_cast<int>(0x807B0089u), kFail = static_cast<int>(0x80004005u);
  struct Case {
    const char *name;
    int status;
    int messageAfterGroup;  // as the group left it; 0 before the group ran
    int answer, message;
  };
  const Case cases[] = {
      {"the builders' refusal", kRefusal, 0, kRefusal, 1130},
      {"the refusal overrides a message the group set", kRefusal, 959, kRefusal, 1130},
      {"another failure", kFail, 0, kFail, 56},
      {"a failure that set its message keeps it", kFail, 959, kFail, 959},
      {"a message set on success is a failure", 0, 777, kFail, 777},
      {"success", 0, 0, 0, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    int message = k.messageAfterGroup;
    EXPECT_EQ(TWSMHemGroupOutcome(k.status, 0, &message), k.answer);
    EXPECT_EQ(message, k.message);
    EXPECT_EQ(TWSMHemGroupOutcome(k.status, 0, nullptr), k.answer == kRefusal ? kRefusal : k.status < 0 ? kFail : 0);
  }
}

TEST(HemFlange, HistoryFreeHemsOnTwoSeparateEdges) {
  // The front and back top edges are two groups: each is hemmed, its new layer faces get their
  // row and column attributes, and one record holds both hems' folds.
  const QZ_tag_t tab = Tab();
  const std::vector<QZ_tag_t> before = Ask(QZ_BODY_ask_faces, tab);
  std::vector<int32_t> edges{static_cast<int32_t>(TopEdge(tab)),
                             static_cast<int32_t>(EdgeBetween(tab, {-100, 75, 2}, {100, 75, 2}))};
  int32_t message = 0;
  TWSMSyncData *sync = nullptr;
  const Hem h;
  ASSERT_EQ(ZB_api_CreateHemFlange(tab, edges.data(), 2, h.type, h.radius, h.first, h.offset, h.second, h.sweep,
                                   h.setback, h.reliefType, h.reliefWidth, h.reliefDepth, h.endCode, h.endValue, 0,
                                   0.5, h.version, &message, 1, &sync),
            kBuilt);
  ASSERT_NE(sync, nullptr);
  kfix::ExpectValid(tab);
  EXPECT_NEAR(kfix::Volume(tab), 60000 + 2 * 200 * (6 * M_PI + 40), 1e-3);
  EXPECT_EQ(sync->words[TWSMSyncFeatureCodeWord], 150);
  EXPECT_NE(sync->words[4] & 0x4, 0);
  EXPECT_EQ(sync->plateTriples.size(), 2u);
  int gridded = 0;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, tab)) {
    if (std::find(before.begin(), before.end(), f) != before.end() || !TWSMHasSMLayerFaceAttribute(f, nullptr))
      continue;
    int attribute = 0, flag = 0;
    if (TWSMHasCFAttribute(f, &attribute, &flag) && flag == 1) ++gridded;  // kind 1: a hem
  }
  EXPECT_GE(gridded, 4);  // each hem's fold pair and return pair at least
  ZBFreeSyncData(&sync);
}

TEST(HemFlange, SideFacesMoveBackAndAreNamedByTheChainStart) {
  // The front and right side faces of the tab moved back by 1 (setback mode 2, R 1): the one
  // holding the chain's start vertex is named 110, the other 111.
  const QZ_tag_t tab = Tab();
  const int front = TopEdge(tab);
  const int right = EdgeBetween(tab, {100, -75, 2}, {100, 75, 2});
  QZ_tag_t frontEnds[2] = {0, 0}, rightEnds[2] = {0, 0};
  ASSERT_EQ(QZ_EDGE_ask_vertices(front, frontEnds), 0);
  ASSERT_EQ(QZ_EDGE_ask_vertices(right, rightEnds), 0);
  const int frontSide = TWSMGetOtherFaceOfEdge(front, TWSMGetLayerFaceOfEdge(front));
  const int rightSide = TWSMGetOtherFaceOfEdge(right, TWSMGetLayerFaceOfEdge(right));
  TAG_LIST sides;
  sides.add(frontSide);
  sides.add(rightSide);
  // The chain starts at the front edge's far-from-right end.
  int start = 0, end = 0;
  double p[3];
  ASSERT_EQ(TWGetVertexPoint(frontEnds[0], p), 0);
  start = p[0] < 0 ? frontEnds[0] : frontEnds[1];
  ASSERT_EQ(TWGetVertexPoint(rightEnds[0], p), 0);
  end = p[1] > 0 ? rightEnds[0] : rightEnds[1];
  ASSERT_EQ(TWSMOffsetHemSideFaces(sides, 1.0, front, right, &start, &end, 0), 0);
  kfix::ExpectValid(tab);
  EXPECT_NEAR(kfix::Volume(tab), 199 * 149 * 2, 1e-6);
  const QZ_BOX_t box = ktest::Box(tab);
  EXPECT_NEAR(box.coord[1], -74, 1e-9);
  EXPECT_NEAR(box.coord[3], 99, 1e-9);
  for (auto [face, code] : {std::pair{frontSide, 110}, std::pair{rightSide, 111}}) {
    std::vector<KrMBindDataRecord> records;
    ASSERT_EQ(KrMGetBindData(face, &records), 0);
    ASSERT_FALSE(records.empty());
    const std::vector<int> &w = records.back().words;
    ASSERT_GE(w.size(), 4u);
    EXPECT_EQ(w[1], 1);
    EXPECT_EQ(w[2], 2);
    EXPECT_EQ(w[3], code);
  }
}

bool HasVertexAt(QZ_tag_t body, double x, double y, double z) {
  for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, body)) {
    const QZ_BOX_t b = ktest::Box(v);
    if (std::fabs(b.coord[0] - x) < 1e-7 && std::fabs(b.coord[1] - y) < 1e-7 && std::fabs(b.coord[2] - z) < 1e-7)
      return true;
  }
  return false;
}

TEST(HemFlange, AChainOfTwoEdgesMeetsInTheBisectingPlane) {
  // The front (y = -75) and right (x = 100) top edges, listed either way round: both open hems
  // run to the corner and meet in the plane x + y = 25. Along the side faces they are 200 and
  // 150 long, 350 (6 pi + 40); each return loses a 20 x 20 triangle (400 of volume) and each
  // curl gains the moment of its section about its side face, 112/3: 73200 + 2100 pi + 224/3.
  // History-free, the chain is one group: one record, a plate triple per fold.
  const double volume = 73200 + 2100 * M_PI + 224.0 / 3;
  struct Case {
    const char *name;
    bool frontFirst, historyFree;
  };
  for (const Case &k : {Case{"front edge first", true, false}, Case{"right edge first", false, false},
                        Case{"history-free", true, true}}) {
    SCOPED_TRACE(k.name);
    const QZ_tag_t tab = Tab();
    const QZ_tag_t front = TopEdge(tab);
    const QZ_tag_t right = EdgeBetween(tab, {100, -75, 2}, {100, 75, 2});
    std::vector<int32_t> ids{static_cast<int32_t>(front), static_cast<int32_t>(right)}, tokens{500, 501};
    ASSERT_EQ(ZB_api_TokenizeEntities(ids.data(), 2, tokens.data(), 0), 0);
    if (!k.frontFirst) std::swap(ids[0], ids[1]);
    if (k.historyFree) {
      const Hem h;
      int32_t message = 0;
      TWSMSyncData *sync = nullptr;
      ASSERT_EQ(ZB_api_CreateHemFlange(tab, ids.data(), 2, h.type, h.radius, h.first, h.offset, h.second, h.sweep,
                                       h.setback, h.reliefType, h.reliefWidth, h.reliefDepth, h.endCode, h.endValue,
                                       0, 0.5, h.version, &message, 1, &sync),
                kBuilt);
      ASSERT_NE(sync, nullptr);
      EXPECT_EQ(sync->words[TWSMSyncFeatureCodeWord], 150);
      EXPECT_EQ(sync->plateTriples.size(), 2u);
      ZBFreeSyncData(&sync);
    } else {
      ASSERT_EQ(Build(tab, ids, Hem{}), kBuilt);
    }
    kfix::ExpectValid(tab);
    EXPECT_EQ(Ask(QZ_BODY_ask_regions, tab).size(), 2u);  // one solid
    EXPECT_NEAR(kfix::Volume(tab), volume, 1e-9 * volume);
    const QZ_BOX_t box = ktest::Box(tab);
    const double expected[6] = {-100, -79, 0, 104, 75, 8};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], expected[i], 1e-9) << i;
    // The returns' inner and outer corners lie on the plane, 20 in from the side faces.
    EXPECT_TRUE(HasVertexAt(tab, 80, -55, 6));
    EXPECT_TRUE(HasVertexAt(tab, 80, -55, 8));
  }
}

// The top edge split at x = 0 (a host's imprinted point) is hemmed as the whole edge: one fold
// pair over the straight run, the same volume, box and faces as the unsplit edge, the inner fold
// marked as turned back, and the flat and the part back through unbend and rebend. The chained
// builder stopped the run at the first edge's vertex, hemmed half the edge and answered success;
// the turned-back mark then missed the fold, whose wall meets it in two collinear edges.
TEST(HemFlange, AHemOverASplitEdgeMeasuresAsTheWholeEdge) {
  struct Case {
    const char *name;
    bool rightFirst, historyFree;
  };
  for (const Case &k : {Case{"left edge first", false, false}, Case{"right edge first", true, false},
                        Case{"history-free", false, true}}) {
    SCOPED_TRACE(k.name);
    const auto hem = [&](QZ_tag_t tab, std::vector<int32_t> ids) {
      if (!k.historyFree) return Build(tab, ids, Hem{});
      const Hem h;
      int32_t message = 0;
      TWSMSyncData *sync = nullptr;
      const int32_t st = ZB_api_CreateHemFlange(tab, ids.data(), static_cast<uint32_t>(ids.size()), h.type, h.radius,
                                                h.first, h.offset, h.second, h.sweep, h.setback, h.reliefType,
                                                h.reliefWidth, h.reliefDepth, h.endCode, h.endValue, 0, 0.5, h.version,
                                                &message, 1, &sync);
      ZBFreeSyncData(&sync);
      return st;
    };
    const QZ_tag_t whole = Tab();
    ASSERT_EQ(hem(whole, {static_cast<int32_t>(TopEdge(whole))}), kBuilt);

    const QZ_tag_t tab = Tab();
    const QZ_POINT_sf_t sf{{{0, -75, 2}}};
    QZ_tag_t point = 0, vertex = 0, piece = 0;
    ASSERT_EQ(QZ_POINT_create(&sf, &point), 0);
    ASSERT_EQ(QZ_EDGE_imprint_point(TopEdge(tab), point, &vertex, &piece), 0);
    std::vector<int32_t> ids{static_cast<int32_t>(EdgeBetween(tab, {-100, -75, 2}, {0, -75, 2})),
                             static_cast<int32_t>(EdgeBetween(tab, {0, -75, 2}, {100, -75, 2}))},
        tokens{500, 501};
    ASSERT_EQ(ZB_api_TokenizeEntities(ids.data(), 2, tokens.data(), 0), 0);
    if (k.rightFirst) std::swap(ids[0], ids[1]);
    ASSERT_EQ(hem(tab, ids), kBuilt);
    kfix::ExpectValid(tab);
    EXPECT_EQ(Ask(QZ_BODY_ask_regions, tab).size(), 2u);  // one solid
    const double volume = 60000 + 200 * (6 * M_PI + 40);
    EXPECT_NEAR(kfix::Volume(tab), volume, 1e-9 * volume);
    EXPECT_NEAR(kfix::Volume(whole), volume, 1e-9 * volume);
    const size_t faces = Ask(QZ_BODY_ask_faces, tab).size();
    EXPECT_EQ(faces, Ask(QZ_BODY_ask_faces, whole).size());
    const QZ_BOX_t box = ktest::Box(tab);
    const double expected[6] = {-100, -79, 0, 100, 75, 8};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], expected[i], 1e-9) << i;
    int inner = 0, outer = 0;
    for (const Fold &f : Folds(tab)) {
      if (std::fabs(f.radius - 2) < 1e-9 && (f.props & 0x2) && (f.props & 0x20)) ++inner;
      if (std::fabs(f.radius - 4) < 1e-9 && (f.props & 0x4)) ++outer;
    }
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer, 1);

    // Unbent, the flat of the whole edge; rebent, the hem back.
    int32_t *bends = nullptr;
    int32_t count = 0;
    ASSERT_EQ(ZB_api_TWSMGetAllBends(tab, &bends, &count), 0);
    std::vector<TWSMID> bendIds;
    for (int32_t i = 0; i < count; ++i) {
      TWSMID id{};
      ASSERT_GE(TWSMGetSMID(bends[i], &id), 0);
      bendIds.push_back(id);
    }
    free(bends);
    EXPECT_NEAR(FlatLength(tab), 150 + 3 * M_PI + 20, 1e-6);
    std::vector<int32_t> flat;
    for (const TWSMID &id : bendIds) {
      TAG_LIST found;
      ASSERT_TRUE(TWSMConvertIDtoFace(tab, id, &found));
      ASSERT_GT(found.valid_count(), 0);
      flat.push_back(found.to_vector().front());
    }
    ASSERT_EQ(ZB_api_rebend(flat.data(), static_cast<uint32_t>(flat.size()), BottomFace(tab), 2, tab, 8, 1, 0, 0), 0);
    kfix::ExpectValid(tab);
    EXPECT_NEAR(kfix::Volume(tab), volume, 1e-9 * volume);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, tab).size(), faces);
    const QZ_BOX_t back = ktest::Box(tab);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(back.coord[i], expected[i], 1e-7) << i;
    QZ_tag_t bodies[2] = {whole, tab};
    QZ_ENTITY_delete(2, bodies);
  }
}

TEST(HemFlange, AChainEndAtASlantedMoldEdgeIsRefused) {
  // A tab with its front right corner cut off (x 90 -> 100, y -75 -> -65): the front edge is
  // hemmed first, so its fold's mold edge runs along x into the end of the corner's top edge at
  // 45 degrees. Hemming that edge with a setback reads the surroundings of both its ends: the
  // slanted mold edge (|t . d| = 0.71 > 0.1) refuses the relief, the free end needs none.
  kbt::PolygonSheet outline =
      kbt::MakePolygonSheet({{-100, -75, 0}, {90, -75, 0}, {100, -65, 0}, {100, 75, 0}, {-100, 75, 0}});
  ASSERT_EQ(QZ_FACE_attach_surf_fitting(outline.face, QZ_LOGICAL_false, nullptr), 0);
  const QZ_tag_t tab = outline.sheet;
  ASSERT_EQ(ZB_api_create_tab(tab, 0, 0, 1, 2, 1), 0);
  const QZ_tag_t front = EdgeBetween(tab, {-100, -75, 2}, {90, -75, 2});
  const QZ_tag_t corner = EdgeBetween(tab, {90, -75, 2}, {100, -65, 2});
  ASSERT_TRUE(front && corner);
  ASSERT_EQ(Build(tab, {front}, Hem{}), kBuilt);
  EXPECT_NEAR(kfix::Volume(tab), 59900 + 190 * (6 * M_PI + 40), 1e-9 * 71081);

  const snap::Part before = snap::Take(tab);
  int32_t message = 0;
  Hem h;
  h.setback = 1;
  EXPECT_EQ(Build(tab, {corner}, h, &message), kRefused);
  EXPECT_EQ(message, 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(tab)), "");

  QZ_tag_t ends[2] = {0, 0};
  ASSERT_EQ(QZ_EDGE_ask_vertices(corner, ends), 0);
  for (QZ_tag_t end : ends) {
    double p[3];
    ASSERT_EQ(TWGetVertexPoint(end, p), 0);
    const bool slanted = p[0] < 95;
    SCOPED_TRACE(slanted ? "end at the mold edge" : "free end");
    const int refused = slanted ? static_cast<int>(0x80004005u) : 0;
    EXPECT_EQ(TWSMCheckHemEndMoldEdges(static_cast<int>(corner), static_cast<int>(end)), refused);
    int vertex = end;
    TAG_LIST made;
    const TWSMHemEndReliefRequest relief{.endEdge = static_cast<int>(corner),
                                         .endVertex = &vertex,
                                         .reliefType = 44,
                                         .reliefWidth = 0,
                                         .reliefDepth = 0,
                                         .setback = 4,
                                         .namingContext = 0,
                                         .startFlag = slanted ? 1 : 0,
                                         .featureType = 150,
                                         .computeVersion = 8,
                                         .reliefBodies = &made};
    EXPECT_EQ(TWSMCutHemChainEndRelief(relief), refused);
    EXPECT_EQ(vertex, static_cast<int>(end));
  }
  EXPECT_EQ(snap::Diff(before, snap::Take(tab)), "");

  // On the plain tab the front hem's mold edge meets the right edge square: no refusal there.
  const QZ_tag_t plain = Tab();
  ASSERT_EQ(Build(plain, {TopEdge(plain)}, Hem{}), kBuilt);
  const QZ_tag_t right = EdgeBetween(plain, {100, -75, 2}, {100, 75, 2});
  QZ_tag_t rightEnds[2] = {0, 0};
  ASSERT_EQ(QZ_EDGE_ask_vertices(right, rightEnds), 0);
  int moldEdges = 0;
  for (QZ_tag_t end : rightEnds) {
    EXPECT_EQ(TWSMCheckHemEndMoldEdges(static_cast<int>(right), static_cast<int>(end)), 0);
    TAG_LIST atEnd;
    ASSERT_TRUE(query_topology(static_cast<int>(end), TWEdgeClass, &atEnd));
    for (int e : atEnd.to_vector()) moldEdges += e && TWSMIsMoldEdge(e) ? 1 : 0;
  }
  EXPECT_EQ(moldEdges, 1);  // the front fold's, at the right edge's front end
}

}  // namespace

}  // namespace hem_flange_test
