// The pieces of the per-edge contour flange called on their own: the held-back flange list and
// the unions, the ends of a run on a tab's edge, the offset corner at an end, the bend face's
// angle, the older bend's axis and names, and the history-free entry.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "contourflange/coincident_flange.h"
#include "contourflange/connect_edge_ends.h"
#include "contourflange/flange_end_cuts.h"
#include "contourflange/flange_bend_geometry.h"
#include "contourflange/flange_end_geometry.h"
#include "contourflange/flange_unite.h"
#include "contourflange/secondary_contour_flange.h"
#include "contour_test_parts.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "moniker/monikers.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/matched_face_unite.h"
#include "sheetmetal/planar_sheets.h"
#include "sheetmetal/sync_mode.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"

namespace {

using cftest::Cylinders;
using kfix::Ask;
using Points = std::vector<std::array<double, 3>>;

constexpr double kPi = 3.141592653589793;
constexpr int kInvalidArg = static_cast<int>(0x80070057u), kFail = static_cast<int>(0x80004005u);

void ExpectPoint(const TWPoint3 &p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
  EXPECT_NEAR(p.z, z, 1e-9);
}
void ExpectVector(const TWVector3 &v, double x, double y, double z) {
  EXPECT_NEAR(v.x, x, 1e-12);
  EXPECT_NEAR(v.y, y, 1e-12);
  EXPECT_NEAR(v.z, z, 1e-12);
}

TEST(FlangeJoin, FlangeOffThePartWaitsForTheNextThatTouches) {
  TWSMClearPendingFlangeBodies();
  const QZ_tag_t part = kbt::Block(10, 10, 10, 5, 5, 0);
  const QZ_tag_t far = kbt::Block(10, 10, 10, 25, 5, 0);
  EXPECT_EQ(TWSMUniteOrDeferFlangeBody(part, far), 1);
  EXPECT_EQ(TWSMGetFirstPendingFlangeBody(), static_cast<int>(far));
  EXPECT_NEAR(kfix::Volume(part), 1000, 1e-9);
  // The next flange touches both: the held one goes into it, and it into the part.
  const QZ_tag_t near = kbt::Block(10, 10, 10, 15, 5, 0);
  EXPECT_EQ(TWSMUniteOrDeferFlangeBody(part, near), 0);
  EXPECT_EQ(TWSMGetFirstPendingFlangeBody(), 0);
  EXPECT_EQ(Ask(QZ_BODY_ask_regions, part).size(), 2u);  // the solid and the outside
  EXPECT_NEAR(kfix::Volume(part), 3000, 1e-9);
  kfix::ExpectValid(part);
}

TEST(FlangeJoin, BodiesWithoutCoincidentFacesUniteByAPlainBoolean) {
  TWSMClearPendingFlangeBodies();
  const QZ_tag_t part = kbt::Block(10, 10, 10, 5, 5, 0);
  const QZ_tag_t flange = kbt::Block(10, 10, 10, 8, 7, 1);
  const snap::Part before = snap::Take(part);
  EXPECT_EQ(TWSMUniteBodiesAtCoincidentFaces(part, flange), kInvalidArg);
  EXPECT_EQ(snap::Diff(before, snap::Take(part)), "");
  EXPECT_EQ(TWSMUniteOrDeferFlangeBody(part, flange), 0);
  EXPECT_NEAR(kfix::Volume(part), 2000 - 7 * 8 * 9, 1e-9);
}

// Whether a flange touches the part is read by ranging the bodies: it must answer as the kernel's
// clash test with touches reported does, for bodies apart, abutting, crossing, inside, meeting
// along an edge or at a point, a hair's breadth either side of the touch distance, and for a
// sheet and a round bar.
TEST(FlangeJoin, BodiesClashAnswersAsTheKernelsClashTest) {
  struct Row {
    const char *name;
    QZ_tag_t (*make)();
    bool clash;
  };
  const Row rows[] = {
      {"apart", [] { return kbt::Block(10, 10, 10, 25, 5, 0); }, false},
      {"abutting", [] { return kbt::Block(10, 10, 10, 15, 5, 0); }, true},
      {"crossing", [] { return kbt::Block(10, 10, 10, 8, 7, 1); }, true},
      {"inside", [] { return kbt::Block(2, 2, 2, 5, 5, 4); }, true},
      {"along an edge", [] { return kbt::Block(10, 10, 10, 15, 15, 0); }, true},
      {"at a corner", [] { return kbt::Block(10, 10, 10, 15, 15, 10); }, true},
      {"half the touch distance away",
       [] { return kbt::Block(10, 10, 10, 15 + 0.5 * kTWSMBodiesTouchDistance, 5, 0); }, true},
      {"twice the touch distance away", [] { return kbt::Block(10, 10, 10, 15 + 2 * kTWSMBodiesTouchDistance, 5, 0); },
       false},
      {"a sheet on the top face", [] { return kbt::SheetZ(4, 4, 5, 5, 10); }, true},
      {"a sheet above the top face", [] { return kbt::SheetZ(4, 4, 5, 5, 11); }, false},
      {"a round bar against a side", [] { return kbt::Rod(2, 10, 12, 5, 0); }, true},
  };
  const QZ_tag_t part = kbt::Block(10, 10, 10, 5, 5, 0);
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const QZ_tag_t other = row.make();
    ASSERT_NE(other, 0);
    const QZ_TOPOL_clash_o_t options{2, QZ_LOGICAL_false, QZ_LOGICAL_true, {0, 0, 0, 0}};
    int n = 0;
    QZ_clash_t *clashes = nullptr;
    ASSERT_EQ(QZ_TOPOL_clash(1, &part, 1, &other, &options, &n, &clashes), QZ_ERROR_no_errors);
    QZ_MEMORY_free(clashes);
    EXPECT_EQ(n > 0, row.clash);
    EXPECT_EQ(TWSMBodiesClash(part, other), row.clash);
    EXPECT_EQ(TWSMBodiesClash(other, part), row.clash);
    QZ_ENTITY_delete(1, &other);
  }
  QZ_ENTITY_delete(1, &part);
}

// The tab x -100..100, y -75..75, z 0..2, its top edge at y = -75 and the side face there.
struct TabEdge {
  QZ_tag_t tab = 0, edge = 0, side = 0;
};

TabEdge MakeTabEdge() {
  TabEdge t;
  t.tab = cftest::Tab();
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, t.tab)) {
    const QZ_BOX_t b = ktest::Box(e);
    if (std::fabs(b.coord[1] + 75) < 1e-9 && std::fabs(b.coord[4] + 75) < 1e-9 && std::fabs(b.coord[2] - 2) < 1e-9 &&
        std::fabs(b.coord[5] - 2) < 1e-9)
      t.edge = e;
  }
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, t.tab)) {
    const QZ_BOX_t b = ktest::Box(f);
    if (std::fabs(b.coord[1] + 75) < 1e-9 && std::fabs(b.coord[4] + 75) < 1e-9) t.side = f;
  }
  EXPECT_NE(t.edge, 0);
  EXPECT_NE(t.side, 0);
  return t;
}

QZ_tag_t KernelPoint(double x, double y, double z) {
  const QZ_POINT_sf_t sf{{{x, y, z}}};
  QZ_tag_t point = 0;
  EXPECT_EQ(QZ_POINT_create(&sf, &point), 0);
  return point;
}

TEST(FlangeJoin, EndDirectionsOfAVerticalProfile) {
  const TabEdge t = MakeTabEdge();
  const QZ_tag_t point = KernelPoint(-100, -75, 2);
  struct Case {
    int extension, code;
    bool a, b;
    std::array<double, 3> wantA, wantB;
  } cases[] = {
      {6, 76, true, true, {0, 0, 1}, {0, 0, -1}},
      // K = -1: the layer is the other layer's, its normal (0, 0, -1).
      {6, 77, true, true, {0, 1, 0}, {0, -1, 0}},
      {29, 76, true, false, {0, 0, 1}, {}},
      {30, 76, false, true, {}, {0, 0, -1}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.extension << " " << k.code);
    const TWSMFlangeEndRequest request{.endExtensionCode = k.extension,
                                       .startEndCode = k.code,
                                       .endEndCode = k.code,
                                       .thickness = 2,
                                       .workingEdge = static_cast<int>(t.edge),
                                       .thicknessFace = static_cast<int>(t.side),
                                       .connectPoint = static_cast<int>(point),
                                       .extentStart = {-100, -75, 2},
                                       .extentEnd = {100, -75, 2},
                                       .direction = {1, 0, 0},
                                       .profileStart = {0, 0, 1},
                                       .chained = 0};
    const TWVector3 unset{7, 7, 7};
    TWVector3 a = unset, b = unset;
    ASSERT_EQ(TWSMComputeFlangeEndDirections(request, &a, &b), 0);
    if (k.a) ExpectVector(a, k.wantA[0], k.wantA[1], k.wantA[2]);
    else ExpectVector(a, 7, 7, 7);
    if (k.b) ExpectVector(b, k.wantB[0], k.wantB[1], k.wantB[2]);
    else ExpectVector(b, 7, 7, 7);
  }
}

TEST(FlangeJoin, EndPointKeepsTheSetbackFromTheNeighbouringEdge) {
  const TabEdge t = MakeTabEdge();
  TWPoint3 out{};
  // Inside the edge: moved by the setback into the part.
  ASSERT_EQ(TWSMComputeFlangeEndVector(2, KernelPoint(0, -75, 2), t.edge, t.side, 0, 0, 0, &out), 0);
  ExpectPoint(out, 0, -73, 2);
  // At the corner vertex, a right angle: along the layer edge by the setback itself.
  ASSERT_EQ(TWSMComputeFlangeEndVector(2, KernelPoint(-100, -75, 2), t.edge, t.side, 0, 0, 0, &out), 0);
  ExpectPoint(out, -100, -73, 2);
}

TEST(FlangeJoin, OffsetCornerPoint) {
  const TabEdge t = MakeTabEdge();
  QZ_tag_t corner = 0;
  QZ_tag_t ends[2] = {0, 0};
  ASSERT_EQ(QZ_EDGE_ask_vertices(t.edge, ends), 0);
  for (QZ_tag_t v : ends)
    if (ktest::Box(v).coord[0] < 0) corner = v;
  TWPoint3 p{};
  double alpha = 0;
  ASSERT_EQ(TWSMGetOffsetCornerPoint(t.edge, corner, 2, &p, &alpha), 0);
  ExpectPoint(p, -98, -73, 2);
  EXPECT_NEAR(alpha, M_PI / 2, 1e-12);

  // A needle: two top edges meeting at 3e-4 at (100, -75). Offset by 20 into the top face they
  // meet some 130000 away, too far to be the corner: the point is refused, not left unset.
  const TWPoint3 needle[3] = {{-100, -75, 0}, {100, -75, 0}, {-100, -75 + 200 * std::tan(3e-4), 0}};
  int sheet = 0;
  ASSERT_EQ(TWCreatePlanarSheetFromPoints(3, needle, &sheet), 0);
  ASSERT_EQ(ZB_api_create_tab(sheet, 0, 0, 1, 2, 1), 0);
  QZ_tag_t edge = 0, vertex = 0;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, sheet)) {
    const QZ_BOX_t b = ktest::Box(e);
    if (std::fabs(b.coord[2] - 2) < 1e-9 && std::fabs(b.coord[5] - 2) < 1e-9 && std::fabs(b.coord[1] + 75) < 1e-9 &&
        std::fabs(b.coord[4] + 75) < 1e-9)
      edge = e;
  }
  ASSERT_NE(edge, 0);
  ASSERT_EQ(QZ_EDGE_ask_vertices(edge, ends), 0);
  for (QZ_tag_t v : ends)
    if (std::fabs(ktest::Box(v).coord[0] - 100) < 1e-9) vertex = v;
  ASSERT_NE(vertex, 0);
  EXPECT_EQ(TWSMGetOffsetCornerPoint(edge, vertex, 20, &p, &alpha), kFail);
}

TEST(FlangeJoin, OlderBendAxisAndNames) {
  // Base reference face and connect face facing one way: a half turn about the edge moved by the
  // radius against the base face's normal, the axis against the edge.
  double angle = 1;
  TWPoint3 axisPoint{};
  TWVector3 axis{};
  ASSERT_TRUE(TWSMFindFlangeBendAxis({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, -1, 0}, {0, 0, 5},
                                     {0, 3, 0}, 2, &angle, &axisPoint, &axis));
  EXPECT_DOUBLE_EQ(angle, M_PI);
  ExpectPoint(axisPoint, 0, 0, -2);
  ExpectVector(axis, -1, 0, 0);
  int a = -1, b = -1;
  TWSMGetFlangeBendNamingWords({1, 0, 0}, {1, 0, 0}, 1, 1, &a, &b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  TWSMGetFlangeBendNamingWords({1, 0, 0}, {1, 0, 0}, 3, 1, &a, &b);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 1);
  TWSMGetFlangeBendNamingWords({-1, 0, 0}, {1, 0, 0}, 3, 1, &a, &b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
  // Flange points running against the bend line are swapped; an end whose foot differs is
  // flagged.
  TWPoint3 s{10, 1, 0}, e{0, 1, 0};
  int startDiffers = -1, endDiffers = -1;
  TWSMCompareBendLineEnds(&s, &e, {0, 0, 0}, {0, 0, 0}, {8, 0, 0}, {1, 0, 0}, &startDiffers, &endDiffers);
  ExpectPoint(s, 0, 1, 0);
  EXPECT_EQ(startDiffers, 0);
  EXPECT_EQ(endDiffers, 1);
}


struct Secondary {
  TabEdge t;
  int part = 0;
  double direction[3] = {1, 0, 0};
  TWSMSecondaryContourFlangeParams params{};
};

void Fill(Secondary *s, const Points &profile, int flangeType) {
  s->t = MakeTabEdge();
  s->part = static_cast<int>(s->t.tab);
  s->params = cftest::SquareFlangeParams(&s->part, static_cast<int>(cftest::SegmentedProfile(profile)),
                                         static_cast<int>(s->t.edge), s->direction);
  s->params.flangeType = flangeType;
}


const double kLean = 20 * std::sqrt(3.0);

TEST(FlangeJoin, HistoryFreeFlangesKeepTheIncludedBendAngle) {
  struct Case {
    Points profile;
    double angle;
  } cases[] = {{{{-100, -75, 2}, {-100, -75, 40}}, M_PI / 2},
               {{{-100, -75, 2}, {-100, -95, 2 + kLean}}, 2 * M_PI / 3},
               {{{-100, -75, 2}, {-100, -105, 2}}, 0}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.angle);
    Secondary s;
    Fill(&s, k.profile, 56);
    // Without a record the entry answers the builder's status.
    ASSERT_EQ(TWSMSyncSecondaryContourFlange(s.params, nullptr), 0);
    EXPECT_EQ(TWSMIsSyncMode(), 0);
    const std::vector<QZ_tag_t> bends = Cylinders(s.t.tab);
    if (k.angle == 0) {
      // No bend: the flange continues the top face.
      EXPECT_TRUE(bends.empty());
      EXPECT_NEAR(kfix::Volume(s.t.tab), 72000, 1e-6);
      continue;
    }
    ASSERT_EQ(bends.size(), 2u);
    for (QZ_tag_t f : bends) {
      double radius = 0, nf = 0, angle = 0, measured = 0;
      int props = 0, type = 0;
      ASSERT_NE(TWSMGetBendParams(f, &radius, &nf, &angle, &props, &type), 0);
      EXPECT_NEAR(angle, k.angle, 1e-12);
      ASSERT_EQ(TWSMGetBendFaceAngle(f, &measured), 0);
      EXPECT_NEAR(measured, k.angle, 1e-9);
    }
  }
}

// Flange types 55 and 142 also split the bend thickness faces; history-free unions keep those
// faces apart already, and the solid is the same for every type.
TEST(FlangeJoin, HistoryFreeTypesBuildTheSameSolid) {
  for (int type : {54, 55, 142}) {
    SCOPED_TRACE(type);
    Secondary s;
    Fill(&s, {{-100, -75, 2}, {-100, -75, 40}}, type);
    ASSERT_EQ(TWSMSyncSecondaryContourFlange(s.params, nullptr), 0);
    kfix::ExpectValid(s.t.tab);
    EXPECT_NEAR(kfix::Volume(s.t.tab), 73600 + 600 * M_PI, 1e-6);
  }
}

TEST(FlangeJoin, HeldBackListIsEmptiedAroundEveryRequest) {
  for (bool builds : {true, false}) {
    Secondary s;
    Fill(&s, {{-100, -75, 2}, {-100, -75, 40}}, 56);
    if (!builds) s.params.flangeType = 57;
    TWSMAddPendingFlangeBody(kbt::Block(1, 1, 1, 500, 500, 0));
    PartOutcome outcome;
    EXPECT_EQ(TWSMSecondaryContourFlange(&outcome, s.params).Success(), builds);
    EXPECT_EQ(TWSMGetFirstPendingFlangeBody(), 0);
  }
}

// A chain's flange ending at the tab's corner (-100, -75): the wedge between the corner point
// offset by the setback and the two edges is cut through the sheet, 2 x 2 / 2 x 2 = 4.
TEST(FlangeJoin, WedgeAtAChainCorner) {
  // The top edge at y = -75 split at x = 0: the chain runs on straight there.
  const int tab = cftest::Tab();
  QZ_tag_t vertexAt0 = 0, piece = 0;
  ASSERT_EQ(QZ_EDGE_imprint_point(cftest::EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2}), KernelPoint(0, -75, 2),
                                  &vertexAt0, &piece),
            0);
  const QZ_tag_t first = cftest::EdgeBetween(tab, {-100, -75, 2}, {0, -75, 2});
  const QZ_tag_t next = cftest::EdgeBetween(tab, {0, -75, 2}, {100, -75, 2});
  const QZ_tag_t side = cftest::EdgeBetween(tab, {-100, -75, 2}, {-100, 75, 2});
  ASSERT_NE(first, 0);
  ASSERT_NE(next, 0);
  ASSERT_NE(side, 0);
  QZ_tag_t ends[2] = {0, 0};
  ASSERT_EQ(QZ_EDGE_ask_vertices(first, ends), 0);
  int vertex = ktest::Box(ends[0]).coord[0] < -50 ? ends[0] : ends[1];
  TAG_LIST chain;
  for (QZ_tag_t e : {side, first, next}) chain.add(e);
  int done = 0;
  TWPoint3 out{};
  const TWSMCornerCutRequest request{.partBody = tab,
                                     .edge = static_cast<int>(first),
                                     .vertex = &vertex,
                                     .connectEdges = &chain,
                                     .featureType = 25,
                                     .computeVersion = 8,
                                     .context = 0,
                                     .profile = 0,
                                     .thickness = 2,
                                     .radius = 2,
                                     .bendAngle = M_PI / 2,
                                     .inner = 1,
                                     .end = {-100, -75, 2},
                                     .done = &done,
                                     .out = &out};
  ASSERT_EQ(TWSMCutCornerAtFlangeEnd(request), 0);
  EXPECT_EQ(done, 1);
  ExpectPoint(out, -98, -73, 2);
  kfix::ExpectValid(tab);
  EXPECT_NEAR(kfix::Volume(tab), 60000 - 4, 1e-4);
  // The faces the wedge left carry the tool's names in sequence: {1, 7, 7, 704 + i}.
  int named = 0;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, tab)) {
    std::vector<KrMBindDataRecord> records;
    ASSERT_GE(KrMGetBindData(f, &records), 0);
    for (const KrMBindDataRecord &r : records)
      if (r.words.size() == 4 && r.words[0] == 1 && r.words[1] == 7 && r.words[2] == 7 && r.words[3] >= 704 &&
          r.words[3] < 704 + 5)
        ++named;
  }
  EXPECT_GE(named, 2);
  // Without the chain nothing is cut.
  const int plain = snap::MakeTab(200, 150, 2);
  const QZ_tag_t top = cftest::EdgeBetween(plain, {-100, -75, 2}, {100, -75, 2});
  ASSERT_EQ(QZ_EDGE_ask_vertices(top, ends), 0);
  vertex = ktest::Box(ends[0]).coord[0] < 0 ? ends[0] : ends[1];
  TWSMCornerCutRequest alone = request;
  alone.partBody = plain;
  alone.edge = static_cast<int>(top);
  alone.connectEdges = nullptr;
  done = 0;
  ASSERT_EQ(TWSMCutCornerAtFlangeEnd(alone), 0);
  EXPECT_EQ(done, 0);
  EXPECT_NEAR(kfix::Volume(plain), 60000, 1e-9);
}

// The notch at the end of a curved flange's edge, here on the tab's top edge: from the edge's
// vertex 3 into the part and along the edge to the foot of the reference body's nearest vertex:
// a triangle of 5 by 3 through the sheet, 15.
TEST(FlangeJoin, NotchAtAFlangeEnd) {
  const int tab = cftest::Tab();
  const QZ_tag_t top = cftest::EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
  QZ_tag_t ends[2] = {0, 0};
  ASSERT_EQ(QZ_EDGE_ask_vertices(top, ends), 0);
  int vertex = ktest::Box(ends[0]).coord[0] < 0 ? ends[0] : ends[1];
  const QZ_tag_t reference = kbt::Block(2, 2, 2, -94, -81, 2);  // nearest vertex (-95, -80, 2)
  TWPoint3 end{-90, -75, 2};
  ASSERT_EQ(TWSMCutNotchAtFlangeEnd(tab, reference, top, &vertex, 25, 8, 0, 3, 2, &end), 0);
  kfix::ExpectValid(tab);
  EXPECT_NEAR(kfix::Volume(tab), 60000 - 15, 1e-6);
  ExpectPoint(end, -100, -75, 2);
  // The end already at the reference's foot: nothing is cut.
  TWPoint3 at{-95, -75, 2};
  const int plain = cftest::Tab();
  const QZ_tag_t edge = cftest::EdgeBetween(plain, {-100, -75, 2}, {100, -75, 2});
  ASSERT_EQ(QZ_EDGE_ask_vertices(edge, ends), 0);
  vertex = ktest::Box(ends[0]).coord[0] < 0 ? ends[0] : ends[1];
  ASSERT_EQ(TWSMCutNotchAtFlangeEnd(plain, reference, edge, &vertex, 25, 8, 0, 3, 2, &at), 0);
  EXPECT_NEAR(kfix::Volume(plain), 60000, 1e-9);
}

// A deformed bend and the web beside it are linked as one chain; the web and its neighbour of
// the same group keep their common edge from being merged.
TEST(FlangeJoin, DeformedBendLinksToTheWebThatFollows) {
  const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t top = kbt::FaceAt(block, 2, 10), front = kbt::FaceAt(block, 1, -5), right = kbt::FaceAt(block, 0, 5);
  int bend = 0, web = 0, other = 0;
  ASSERT_TRUE(TWSMPlaceSMDeformBendAttribute(top, &bend).Success());
  ASSERT_TRUE(TWSMPlaceSMDeformWebAttribute(front, &web).Success());
  ASSERT_TRUE(TWSMPlaceSMDeformWebAttribute(right, &other).Success());
  const TWSMID bendId{1, 0}, webId{2, 0}, otherId{3, 0}, webGroup{10, 0}, bendGroup{11, 0};
  ASSERT_EQ(TWSMFABAttrSetId(&bend, &bendId, 1), 0);
  ASSERT_EQ(TWSMFABAttrSetId(&web, &webId, 1), 0);
  ASSERT_EQ(TWSMFABAttrSetId(&other, &otherId, 1), 0);
  ASSERT_EQ(TWSMFABAttrSetGroupId(&bend, &bendGroup, 1), 0);
  ASSERT_EQ(TWSMFABAttrSetGroupId(&web, &webGroup, 1), 0);
  ASSERT_EQ(TWSMFABAttrSetGroupId(&other, &webGroup, 1), 0);
  // The other web already follows something: it is not the bend's successor.
  ASSERT_EQ(TWSMFABAttrSetFace1Id(&other, &otherId, 1), 0);

  ASSERT_EQ(TWSMLinkDeformedBendChain(block), 0);
  TWSMID id{};
  ASSERT_EQ(TWSMFABAttrGetFace2Id(&bend, &id), 0);
  EXPECT_EQ(id.word0, 2);
  ASSERT_EQ(TWSMFABAttrGetFace1Id(&web, &id), 0);
  EXPECT_EQ(id.word0, 1);
  ASSERT_EQ(TWSMFABAttrGetGroupId(&web, &id), 0);
  EXPECT_EQ(id.word0, 10);
  QZ_tag_t def = 0;
  ASSERT_EQ(QZ_ATTDEF_find("RMB/ZIRA_EDGE_NO_MERGE", &def), 0);
  ASSERT_TRUE(def);
  for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, front)) {
    QZ_tag_t attrib = 0;
    ASSERT_EQ(QZ_ENTITY_ask_first_attrib(e, def, &attrib), 0);
    EXPECT_EQ(attrib != 0, kbt::Contains(Ask(QZ_FACE_ask_edges, right), e));
  }
}

// A 10-block whose top is cut along x = 0: the half x < 0 a sheet face F, the half x > 0 a
// deformed web W, and a deformed bend B (one of the block's sides) that follows the web.
struct WebOnFace {
  QZ_tag_t block = 0, face = 0, web = 0, bend = 0;
  TWSMID faceId{4, 0}, webId{5, 0};
};
WebOnFace MakeWebOnFace(int bendAxis, double bendAt) {
  WebOnFace w;
  w.block = kbt::Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t top = kbt::FaceAt(w.block, 2, 10);
  kbt::Imprint(top, kbt::Line(0, -5, 10, 0, 1, 0), 0, 10);
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, w.block)) {
    const QZ_BOX_t b = ktest::Box(f);
    if (std::fabs(b.coord[2] - 10) > 1e-9 || std::fabs(b.coord[5] - 10) > 1e-9) continue;
    (b.coord[0] < -1 ? w.face : w.web) = f;
  }
  w.bend = kbt::FaceAt(w.block, bendAxis, bendAt);
  int face = 0, web = 0, bend = 0;
  EXPECT_TRUE(TWSMPlaceSMFaceAttribute(w.face, &face).Success());
  EXPECT_TRUE(TWSMPlaceSMDeformWebAttribute(w.web, &web).Success());
  EXPECT_TRUE(TWSMPlaceSMDeformBendAttribute(w.bend, &bend).Success());
  const TWSMID bendId{6, 0};
  EXPECT_EQ(TWSMFABAttrSetId(&face, &w.faceId, 1), 0);
  EXPECT_EQ(TWSMFABAttrSetId(&web, &w.webId, 1), 0);
  EXPECT_EQ(TWSMFABAttrSetId(&bend, &bendId, 1), 0);
  EXPECT_EQ(TWSMFABAttrSetFace1Id(&bend, &w.webId, 1), 0);
  return w;
}

// The web goes into the face when their common edge ends on the bend (the front side y = -5);
// ending on plain side faces (the bend on the right side x = 5), nothing changes.
TEST(FlangeJoin, AWebThatOnlyJoinsAFaceToABendIsMergedIntoTheFace) {
  const struct {
    const char *name;
    int axis;
    double at;
    bool merged;
  } cases[] = {{"edge ends on the bend", 1, -5, true}, {"edge ends on plain sides", 0, 5, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const WebOnFace w = MakeWebOnFace(c.axis, c.at);
    ASSERT_TRUE(w.face && w.web && w.bend);
    TAG_LIST listed;
    listed.add(w.bend);
    listed.add(w.web);
    EXPECT_EQ(TWSMMergeDeformWebIntoFace(w.face, listed), 0);
    kfix::ExpectValid(w.block);
    EXPECT_NEAR(kfix::Volume(w.block), 1000, 1e-9);
    EXPECT_EQ(kfix::Alive(w.web), !c.merged);
    EXPECT_NEAR(kbt::Area(w.face), c.merged ? 100 : 50, 1e-9);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, w.block).size(), c.merged ? 6u : 7u);
    int bend = 0;
    TWSMID face1{};
    ASSERT_TRUE(TWSMHasSMDeformBendAttribute(w.bend, &bend));
    ASSERT_EQ(TWSMFABAttrGetFace1Id(&bend, &face1), 0);
    EXPECT_EQ(face1.word0, c.merged ? w.faceId.word0 : w.webId.word0);
  }
}

// A flange block on the side of a 10-block part, along the straight edge of the part's top (its
// sheet face) with that side: one unite; the flange's deformed bend and web, which touch without
// naming each other, end in one group.
TEST(FlangeJoin, FlangeBodyUnitedAtAStraightConnectEdge) {
  const QZ_tag_t part = kbt::Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t top = kbt::FaceAt(part, 2, 10), side = kbt::FaceAt(part, 0, 5);
  int sheet = 0;
  ASSERT_TRUE(TWSMPlaceSMFaceAttribute(top, &sheet).Success());
  const QZ_tag_t edge = smfix::CommonEdge(top, side);
  const QZ_tag_t flange = kbt::Block(4, 10, 10, 7, 0, 0);
  const QZ_tag_t bendFace = kbt::FaceAt(flange, 2, 10), webFace = kbt::FaceAt(flange, 0, 9);
  int bend = 0, web = 0;
  ASSERT_TRUE(TWSMPlaceSMDeformBendAttribute(bendFace, &bend).Success());
  ASSERT_TRUE(TWSMPlaceSMDeformWebAttribute(webFace, &web).Success());
  const TWSMID bendId{1, 0}, webId{2, 0}, bendGroup{11, 0}, webGroup{12, 0};
  ASSERT_EQ(TWSMFABAttrSetId(&bend, &bendId, 1), 0);
  ASSERT_EQ(TWSMFABAttrSetId(&web, &webId, 1), 0);
  ASSERT_EQ(TWSMFABAttrSetGroupId(&bend, &bendGroup, 1), 0);
  ASSERT_EQ(TWSMFABAttrSetGroupId(&web, &webGroup, 1), 0);
  ASSERT_EQ(TWSMUniteFlangeBodyAtConnectEdge(part, edge, flange, 1), 0);
  kfix::ExpectValid(part);
  EXPECT_NEAR(kfix::Volume(part), 1400, 1e-9);
  TWSMID a{}, b{};
  ASSERT_EQ(TWSMFABAttrGetGroupId(&bend, &a), 0);
  ASSERT_EQ(TWSMFABAttrGetGroupId(&web, &b), 0);
  EXPECT_EQ(a.word0, b.word0);
  EXPECT_TRUE(a.word0 == 11 || a.word0 == 12);
}

// An edge between two faces that lie on no sheet layer names no layer face: refused, the part
// and the flange body as they were.
TEST(FlangeJoin, ConnectEdgeWithoutALayerFaceIsRefused) {
  const QZ_tag_t part = kbt::Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t edge = smfix::CommonEdge(kbt::FaceAt(part, 2, 10), kbt::FaceAt(part, 0, 5));
  const QZ_tag_t flange = kbt::Block(4, 10, 10, 7, 0, 0);
  const snap::Part before = snap::Take(part);
  EXPECT_EQ(TWSMUniteFlangeBodyAtConnectEdge(part, edge, flange, 0), kFail);
  EXPECT_EQ(snap::Diff(before, snap::Take(part)), "");
  EXPECT_NEAR(kfix::Volume(flange), 400, 1e-9);
}

// A deformed web: the top of a plate 10 x 10 x 1 (x, y from 0) with a half disc of radius 5 on
// its far side (y 10..15). Its side face on y = 0 leans in to y = 0.5 at the bottom; the plane
// through the corner vertex (0, 0, 1) that holds the web's normal and the arc's tangent at its
// middle (along x) is y = 0, and the plate is square again.
TEST(FlangeJoin, AWebsLeaningSideFaceIsPutBackOnThePlaneOfItsArc) {
  const double square = 100 + 12.5 * kPi;
  const struct {
    const char *name;
    bool web;
    double volume;
  } cases[] = {{"web at the vertex", true, square}, {"no web at the vertex", false, square - 2.5}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t plate = kbt::Combine(kbt::Block(10, 10, 1, 5, 5, 0), kbt::Rod(5, 1, 5, 10, 0), QZ_boolean_unite_c);
    ASSERT_NEAR(kfix::Volume(plate), square, 1e-9);
    if (c.web) {
      int web = 0;
      ASSERT_TRUE(TWSMPlaceSMDeformWebAttribute(kbt::FaceAt(plate, 2, 1), &web).Success());
    }
    // Lean the side face: the plane through its top edge (y = 0, z = 1) whose foot is at y = 0.5.
    const QZ_tag_t side = kbt::FaceAt(plate, 1, 0);
    const double len = std::sqrt(1.25);
    const QZ_PLANE_sf_t leaning{{{{0, 0, 1}}, {{0, -1 / len, -0.5 / len}}, {{1, 0, 0}}}};
    QZ_tag_t plane = 0;
    ASSERT_EQ(QZ_PLANE_create(&leaning, &plane), 0);
    const QZ_logical_t sense = QZ_LOGICAL_true;
    QZ_FACE_replace_surfs_o_t options{};
    options.o_t_version = 6;
    ASSERT_EQ(QZ_FACE_replace_surfs_2(1, &side, &plane, &sense, 1e-8, &options, nullptr), 0);
    ASSERT_NEAR(kfix::Volume(plate), square - 2.5, 1e-9);
    EXPECT_EQ(TWSMReplaceWebSideFaceByPlane(plate, TWPoint3{0.1, 0.1, 1.2}), 0);
    kfix::ExpectValid(plate);
    EXPECT_NEAR(kfix::Volume(plate), c.volume, 1e-9);
    QZ_tag_t gone = plate;
    QZ_ENTITY_delete(1, &gone);
  }
}

}  // namespace
