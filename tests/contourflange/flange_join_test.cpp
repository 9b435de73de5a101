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
#include "tinsmith/zb_api.h"

namespace flange_join_test {

namespace {

using cftest::Cylinders;
using kfix::Ask;
using Points = std::vector<std::array<double, 3>>;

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

}  // namespace

}  // namespace flange_join_test
