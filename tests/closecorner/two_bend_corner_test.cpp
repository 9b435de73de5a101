// The two-bend corner of the flanged tray (tab x -100..100, y -75..75, z 0..2; flanges outside the
// outline up to z = 40, inner radius 2, thickness 2, neutral factor 0.5) at (100, 75): its corner
// edge and bends, the control's set-up, the pieces of the split, the moved side faces and the
// merged solid, measured.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <type_traits>
#include <vector>

#include "base/common.h"
#include "closecorner/corner_control_2.h"
#include "closecorner/corner_finders.h"
#include "closecorner/corner_toolbox.h"
#include "moniker/monikers.h"
#include "sheetmetal/bend_corner_edges.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal_fixtures.h"

#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/other_layer_faces.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace two_bend_corner_test {

namespace {

// Shorter than the double's full digits would allow, yet ample here: the tightest angle check
// allows 1e-12 and the volumes are compared to 1e-6 or coarser.
constexpr double kPi = 3.141592653589793;
// The tab is 200 * 150 * 2 = 60000. A flange's cross-section is a wall of 36 * 2 = 72 (z 4 to 40)
// plus a quarter ring of pi / 4 * (4 * 4 - 2 * 2) = 3 * pi, and the four flanges run along 700 of
// outline. The corners between them are empty, so nothing is counted twice.
constexpr double kTrayVolume = 60000 + 700 * (72 + 3 * kPi);

// What the tests need of a fresh tray. A tag of 0 means that the face or edge was not found.
struct Tray {
  smparts::FlangedTray tray;
  QZ_tag_t bendX = 0, bendY = 0;  // the outer bend faces along x = 100 and y = 75
  QZ_tag_t cornerEdge = 0;        // (100, 75, 0) - (100, 75, 2)
};

// Coordinates 0 to 2 of the box are the low x, y, z and 3 to 5 the high ones, so an entity lying
// in the plane x = 100 has coord[0] and coord[3] both at 100. The tests here rely on that layout
// to recognise faces and edges by position.
QZ_BOX_t BoxOf(QZ_tag_t topol) {
  QZ_BOX_t box{};
  QZ_TOPOL_find_box(topol, &box);
  return box;
}

// An absolute tolerance, used to pick out entities on parts whose corner has not been closed. The
// hairline tests deal in gaps of 2e-6 and 5e-8, too close to this tolerance for it to judge them.
bool Near(double a, double b) { return std::fabs(a - b) < 1e-6; }

// Finds an edge by its box alone, with p and q in either order. That is enough for a straight edge
// parallel to an axis, whose box shrinks to the segment itself; a slanted or curved edge could
// share its box with another one. Returns 0 when no edge fits.
QZ_tag_t EdgeBetween(QZ_tag_t body, const double p[3], const double q[3]) {
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    const QZ_BOX_t b = BoxOf(e);
    if (Near(b.coord[0], std::fmin(p[0], q[0])) && Near(b.coord[3], std::fmax(p[0], q[0])) &&
        Near(b.coord[1], std::fmin(p[1], q[1])) && Near(b.coord[4], std::fmax(p[1], q[1])) &&
        Near(b.coord[2], std::fmin(p[2], q[2])) && Near(b.coord[5], std::fmax(p[2], q[2])))
      return e;
  }
  return 0;
}

// Picks the two bends by their extent across the bend line: the outer faces have radius 4 and so
// reach from 100 to 104 in x, or from 75 to 79 in y. An inner face of radius 2 would stop at 102
// or 77 and not match. Nothing is checked here; what is not found stays 0 for SetUp to report.
Tray MakeTray() {
  Tray t;
  t.tray = smparts::MakeFlangedTray();
  for (QZ_tag_t b : t.tray.bends) {
    const QZ_BOX_t box = BoxOf(b);
    if (Near(box.coord[0], 100) && Near(box.coord[3], 104)) t.bendX = b;
    if (Near(box.coord[1], 75) && Near(box.coord[4], 79)) t.bendY = b;
  }
  const double p[3] = {100, 75, 0}, q[3] = {100, 75, 2};
  t.cornerEdge = EdgeBetween(t.tray.body, p, q);
  return t;
}

class TwoBendCorner : public ::testing::Test {
 protected:
  // A fatal failure here keeps googletest from running the test body, so the tests can use these
  // tags without checking them again.
  void SetUp() override {
    t_ = MakeTray();
    ASSERT_EQ(t_.tray.status, 0);
    ASSERT_NE(t_.bendX, 0);
    ASSERT_NE(t_.bendY, 0);
    ASSERT_NE(t_.cornerEdge, 0);
  }
  // The check for a live body lets TearDown run twice: the hairline test calls it at the end of
  // each round, and googletest calls it once more afterwards.
  void TearDown() override {
    if (kfix::Alive(t_.tray.body)) QZ_ENTITY_delete(1, &t_.tray.body);
  }
  Tray t_;
};

// Folds a failed lookup into 0, so a caller comparing the result with a real tag gets a mismatch
// rather than a status to handle.
QZ_tag_t Twin(QZ_tag_t face) {
  int twin = 0;
  return TWSMFindCorrespondingFaceOnOtherLayer(face, &twin) == 0 ? twin : 0;
}

// Only the class is kept. It starts at 0, so a query that sets nothing cannot pass for a circle.
int CurveClass(QZ_tag_t edge) {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t range{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_false, &curve, &klass, ends, &range, &sense);
  return klass;
}

TWPoint3 PointOf(QZ_tag_t vertex) {
  QZ_tag_t point = 0;
  QZ_POINT_sf_t sf{};
  QZ_VERTEX_ask_point(vertex, &point);
  QZ_POINT_ask(point, &sf);
  return TWPoint3{sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]};
}

// The fourth number is z, not the tolerance: a call ending in 4 expects z = 4, the height where
// the bend ends and the flange wall starts.
void ExpectPoint(const TWPoint3 &p, double x, double y, double z, double tol = 1e-9) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

TEST_F(TwoBendCorner, CornerEdgeThroughTheExportFromOuterOrInnerFaces) {
  const int32_t outer[2] = {t_.bendX, t_.bendY};
  int32_t edge = 0, *edges = nullptr, count = 0;
  // The second argument picks the kind of corner, 0 for two bends and 1 for three, as the last
  // check of this test shows. The edge array is optional: the later calls pass null for it and for
  // the count.
  ASSERT_EQ(ZB_api_FindCornerEdge(outer, 0, &edge, &edges, &count), 0);
  EXPECT_EQ(edge, t_.cornerEdge);
  ASSERT_EQ(count, 4);
  // The tags are copied so that the array, which belongs to the caller and is released with free,
  // can go before the checks that may fail.
  std::vector<QZ_tag_t> sides(edges, edges + count);
  std::free(edges);
  for (QZ_tag_t e : sides) {
    // The arcs (radius 2 and 4) of both bends' end faces at the corner.
    EXPECT_EQ(CurveClass(e), QZ_CLASS_circle) << e;
    const QZ_BOX_t b = BoxOf(e);
    // The bend along x = 100 runs in y and ends in the plane y = 75, its arcs starting at x = 100
    // and curving outwards. The other bend is the mirror case, ending in the plane x = 100.
    const bool onEndOfX = Near(b.coord[1], 75) && Near(b.coord[4], 75) && b.coord[0] >= 100 - 1e-9;
    const bool onEndOfY = Near(b.coord[0], 100) && Near(b.coord[3], 100) && b.coord[1] >= 75 - 1e-9;
    EXPECT_TRUE(onEndOfX || onEndOfY) << e;
  }
  const int32_t inner[2] = {Twin(t_.bendX), Twin(t_.bendY)};
  ASSERT_NE(inner[0], 0);
  edge = 0;
  ASSERT_EQ(ZB_api_FindCornerEdge(inner, 0, &edge, nullptr, nullptr), 0);
  EXPECT_EQ(edge, t_.cornerEdge);
  // One bend given twice has no corner with itself, and the answer is status 900 as when no corner
  // is found.
  const int32_t twice[2] = {t_.bendX, t_.bendX};
  EXPECT_EQ(ZB_api_FindCornerEdge(twice, 0, &edge, nullptr, nullptr), 900);
  // The tray's corners are two-bend corners: the three-bend finder finds none.
  EXPECT_EQ(ZB_api_FindCornerEdge(outer, 1, &edge, nullptr, nullptr), 900);
}

TEST_F(TwoBendCorner, BendsOfTheCornerEdgeThroughTheExports) {
  int32_t bends[2] = {0, 0};
  ASSERT_EQ(ZB_api_FindBendsFromCornerEdge(t_.cornerEdge, bends), 0);
  // Accepts a bend's face on either layer, since this test is about which bends are found and not
  // on which side of the sheet.
  const auto isCornerBend = [&](int32_t b, QZ_tag_t outer) { return b == outer || b == Twin(outer); };
  EXPECT_TRUE((isCornerBend(bends[0], t_.bendX) && isCornerBend(bends[1], t_.bendY)) ||
              (isCornerBend(bends[0], t_.bendY) && isCornerBend(bends[1], t_.bendX)));
  // The slots start with values that are no answer, so a finder that succeeds without filling them
  // fails the next check.
  int32_t ordered[2] = {7, 8}, face = 0, vertex = 0;
  ASSERT_EQ(ZB_api_TWSMFindBendsFromCornerEdge2New(t_.cornerEdge, ordered, &face, &vertex), 0);
  EXPECT_TRUE((isCornerBend(ordered[0], t_.bendX) && isCornerBend(ordered[1], t_.bendY)) ||
              (isCornerBend(ordered[0], t_.bendY) && isCornerBend(ordered[1], t_.bendX)));
  int layer = 0;
  ASSERT_EQ(TWSMGetSMLayer(face, &layer), 0);
  EXPECT_EQ(layer, 1);
  // The layer-1 face's loop arrives at the corner vertex along the edge it shares with slot 0.
  int fin = 0;
  // Checks the order of the slots by walking the loop: the fin that ends at the corner vertex must
  // lie on an edge of the bend in slot 0, which makes slot 1 the bend the loop meets next.
  QZ_tag_t finEdge = 0;
  ASSERT_EQ(TWSMFindFinEndingAtVertex(vertex, face, &fin), 0);
  ASSERT_EQ(QZ_FIN_ask_edge(fin, &finEdge), 0);
  EXPECT_TRUE(TWSMIsFaceOfEdge(finEdge, ordered[0]));
}

TEST(CornerBendFinders, AnEdgeWhoseLayerFaceMeetsNoBendFails) {
  const smfix::Plate plate = smfix::MakePlate();
  QZ_tag_t corner = 0;
  // The upright edges of the plate have a box with no extent in x or y. Any of them will do, as
  // the plate has no bends; the loop keeps the last one.
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, plate.body)) {
    const QZ_BOX_t b = BoxOf(e);
    if (Near(b.coord[0], b.coord[3]) && Near(b.coord[1], b.coord[4])) corner = e;
  }
  ASSERT_NE(corner, 0);
  // The two finders fail differently, and callers can see it: the unordered one leaves the slots
  // as they were (7 and 8), the ordered one clears them to 0 first. Both take null for the face
  // and vertex.
  int unordered[2] = {7, 8}, ordered[2] = {7, 8};
  EXPECT_EQ(TWSMFindBendsFromLinearCornerEdge(corner, unordered, nullptr, nullptr), TW_E_FAIL);
  EXPECT_EQ(unordered[0], 7);
  EXPECT_EQ(unordered[1], 8);
  EXPECT_EQ(TWSMFindBendsFromCornerEdge2New(corner, ordered, nullptr, nullptr), TW_E_FAIL);
  EXPECT_EQ(ordered[0], 0);
  EXPECT_EQ(ordered[1], 0);
  QZ_tag_t body = plate.body;
  QZ_ENTITY_delete(1, &body);
}

TEST_F(TwoBendCorner, CornerEdgesBetweenTheFourBendsEachOnce) {
  TAG_LIST faces, edges;
  for (QZ_tag_t b : t_.tray.bends) faces.add(b);
  ASSERT_EQ(TWSMFindCornerEdgesBetweenFaces(&faces, &edges), 0);
  // Four bends in a ring give four neighbouring pairs. Each edge belongs to two bends, so a count
  // of 4 also shows that none is listed twice.
  ASSERT_EQ(edges.valid_count(), 4);
  for (int e : edges.to_vector()) {
    const QZ_BOX_t b = BoxOf(e);
    EXPECT_NEAR(std::fabs(b.coord[0]), 100, 1e-9);
    EXPECT_NEAR(std::fabs(b.coord[1]), 75, 1e-9);
    EXPECT_NEAR(b.coord[2], 0, 1e-9);
    EXPECT_NEAR(b.coord[5], 2, 1e-9);
  }
  EXPECT_GE(edges.find(t_.cornerEdge), 0);
  TAG_LIST one, none;
  one.add(t_.bendX);
  EXPECT_EQ(TWSMFindCornerEdgesBetweenFaces(&one, &none), TW_E_FAIL);
}

// The set-up reads the corner on the outer layer of the bends whichever layer the bend finder
// starts from (the ordered finder of version 7, the unordered one of a default control).
TEST_F(TwoBendCorner, SetUpReadsTheCornerOnTheOuterLayer) {
  int found[2] = {0, 0}, start = 0, vertex = 0;
  ASSERT_EQ(TWSMFindBendsFromLinearCornerEdge(t_.cornerEdge, found, &start, &vertex), 0);
  // The finders start from the tab's top face (layer 1), on the bends' inner layer.
  EXPECT_EQ(start, Twin(t_.tray.bottom));
  for (unsigned version : {0u, 7u}) {
    CCloseCornerControl_2 c(TWSMCornerControl2Args{.body = t_.tray.body, .cornerEdge = t_.cornerEdge,
                                                   .closureCode = 103, .thickness = 2, .version = version});
    ASSERT_EQ(c.SetupDataMemberThroughCornerEdge(), 0) << version;
    EXPECT_EQ(c.BaseFace, t_.tray.bottom);
    EXPECT_TRUE((c.BendA == t_.bendX && c.BendB == t_.bendY) || (c.BendA == t_.bendY && c.BendB == t_.bendX));
    ExpectPoint(PointOf(c.CornerVertex), 100, 75, 0);
    ExpectPoint(c.CornerPoint, 100, 75, 0);
    // The radius of the outer layer, inner radius 2 plus thickness 2. A control that stayed on the
    // finders' inner layer would read 2 here.
    EXPECT_EQ(c.RadiusA, 4.0);
    EXPECT_EQ(c.RadiusB, 4.0);
    EXPECT_NEAR(c.AngleA, kPi / 2, 1e-12);
    EXPECT_NEAR(c.AngleB, kPi / 2, 1e-12);
    EXPECT_NEAR(c.CornerAngle, kPi / 2, 1e-12);
    EXPECT_EQ(c.NeutralFactor, 0.5);
    EXPECT_EQ(c.BendsOnDifferentLayers, 0);
    EXPECT_EQ(c.BendEndFacesA.valid_count(), 1);
    EXPECT_EQ(c.BendEndFacesB.valid_count(), 1);
    // The side faces are the flanges' end faces at the corner, square to the bend lines.
    for (const auto &[side, dir] : {std::pair<int, TWDirection3>{c.SideFaceA, c.DirA}, {c.SideFaceB, c.DirB}}) {
      const QZ_BOX_t b = BoxOf(side);
      EXPECT_NEAR(b.coord[5], 40, 1e-9) << side;
      // The direction tells which flange is meant: one whose bend line runs in x ends in the plane
      // x = 100, one running in y ends in y = 75. The test therefore holds whichever bend became
      // A.
      const int axis = std::fabs(dir.x) > 0.5 ? 0 : 1;
      EXPECT_NEAR(b.coord[axis], axis == 0 ? 100 : 75, 1e-9);
      EXPECT_NEAR(b.coord[axis + 3], axis == 0 ? 100 : 75, 1e-9);
    }
  }
}

TEST(TwoBendCornerControl, ConstructorOffsets) {
  struct Case {
    int code;
    double gap, ratio, offsetA, offsetB, storedRatio;
  };
  // A gap of 0 becomes an offset of -2e-6, so the flanges never quite touch; a gap of 0.2 gives
  // -0.2. Code 105 lets side A overlap and code 104 side B, by ratio times thickness: 1 * 2 = 2.
  // The ratio is brought into range first, 3 being stored as 1 and -0.5 as 0.5, and under code 103
  // it does not affect the offsets.
  const Case cases[] = {
      {103, 0.0, 0.0, -2e-6, -2e-6, 0.0}, {103, 0.2, 0.0, -0.2, -0.2, 0.0}, {103, 0.0, -0.5, -2e-6, -2e-6, 0.5},
      {105, 0.0, 3.0, 2.0, -2e-6, 1.0},   {104, 0.3, 1.0, -0.3, 2.0, 1.0},
  };
  for (const Case &k : cases) {
    const CCloseCornerControl_2 c(
        TWSMCornerControl2Args{.closureCode = k.code, .thickness = 2, .gap = k.gap, .overlapRatio = k.ratio});
    EXPECT_EQ(c.SideOffsetA, k.offsetA) << k.code << " " << k.gap << " " << k.ratio;
    EXPECT_EQ(c.SideOffsetB, k.offsetB) << k.code << " " << k.gap << " " << k.ratio;
    EXPECT_EQ(c.OverlapRatio, k.storedRatio);
    EXPECT_EQ(c.SidesPending, 1);
  }
}

// The driver destroys every control through the base class.
static_assert(std::has_virtual_destructor_v<CCloseCornerControl>);

TEST_F(TwoBendCorner, SideFlangesAreFivePieces) {
  std::unique_ptr<CCloseCornerControl> control = std::make_unique<CCloseCornerControl_2>(TWSMCornerControl2Args{
      .body = t_.tray.body, .cornerEdge = t_.cornerEdge, .closureCode = 103, .thickness = 2, .version = 7});
  ASSERT_EQ(control->SetupDataMemberThroughCornerEdge(), 0);
  ASSERT_EQ(control->PrepareSideFlanges(), 0);
  EXPECT_EQ(control->SidesPending, 0);
  const bool aIsX = control->BendA == t_.bendX;
  // Bend length times the quarter ring's area of 3 * pi. The walls follow in the same way, 150 *
  // 72 = 10800 and 200 * 72 = 14400, and the base keeps all the rest, including the two flanges
  // away from this corner.
  const double bendX = 150 * 3 * kPi, bendY = 200 * 3 * kPi;
  const struct {
    QZ_tag_t body;
    double volume;
  } pieces[] = {{control->BaseBody, kTrayVolume - bendX - bendY - 10800 - 14400},
                {control->BendBodyA, aIsX ? bendX : bendY},
                {control->BendBodyB, aIsX ? bendY : bendX},
                {control->SideBodyA, aIsX ? 10800.0 : 14400.0},
                {control->SideBodyB, aIsX ? 14400.0 : 10800.0}};
  std::set<QZ_tag_t> distinct;
  for (const auto &p : pieces) {
    distinct.insert(p.body);
    EXPECT_NEAR(kfix::Volume(p.body), p.volume, 1e-7 * p.volume) << p.body;
  }
  EXPECT_EQ(distinct.size(), 5u);
  // The same volume as a plain number, 60000 + 350 * (72 + 3 * pi), so that a slip in the formulas
  // above cannot hide itself.
  EXPECT_NEAR(kfix::Volume(control->BaseBody), 88498.67228627, 1e-6);
  // The piece that still carries the tray's tag is left to TearDown; the others have no other
  // owner in this test.
  for (const auto &p : pieces)
    if (p.body != t_.tray.body) QZ_ENTITY_delete(1, &p.body);
}

class ClosedCorner : public TwoBendCorner {
 protected:
  // Sets up, splits, moves the side faces and merges: 0 or the first failing step's status.
  int Close(TWSMCornerControl2Args args, CCloseCornerControl_2 **out) {
    // Overwrites these fields whatever the caller passed, so a test chooses only the closure, gap,
    // overlap and relief settings.
    args.body = t_.tray.body;
    args.cornerEdge = t_.cornerEdge;
    args.thickness = 2;
    args.version = 7;
    args.mapOut = &record_;
    auto made = std::make_unique<CCloseCornerControl_2>(args);
    *out = made.get();
    // The fixture owns the control, so the pointer handed out stays good until the next Close
    // replaces it or the test ends.
    control_ = std::move(made);
    CCloseCornerControl &c = *control_;
    // The order matters: the split needs the bends and faces that the set-up finds, and the side
    // faces can only be moved once the side flanges are separate bodies.
    for (int (CCloseCornerControl::*step)() : {&CCloseCornerControl::SetupDataMemberThroughCornerEdge,
                                                &CCloseCornerControl::PrepareSideFlanges,
                                                &CCloseCornerControl::BuildCornerBodies})
      if (const int status = (c.*step)()) return status;
    return 0;
  }
  std::unique_ptr<CCloseCornerControl> control_;
  TWSMGRLFaceSets record_;
};

TEST_F(ClosedCorner, GapShortensBothFlangesToIt) {
  CCloseCornerControl_2 *c = nullptr;
  ASSERT_EQ(Close({.closureCode = 103, .gap = 0.2}, &c), 0);
  // Each flange's end face moved 1.8 along its normal, to 0.2 short of the other flange.
  const bool aIsX = c->BendA == t_.bendX;
  const QZ_BOX_t endOfX = BoxOf(aIsX ? c->SideFaceA : c->SideFaceB), endOfY = BoxOf(aIsX ? c->SideFaceB : c->SideFaceA);
  EXPECT_NEAR(endOfX.coord[1], 76.8, 1e-9);
  EXPECT_NEAR(endOfX.coord[4], 76.8, 1e-9);
  EXPECT_NEAR(endOfY.coord[0], 101.8, 1e-9);
  EXPECT_NEAR(endOfY.coord[3], 101.8, 1e-9);
  // The corner point lies on the flange's inner face, x = 102, at the height where the wall
  // begins. Flange X now ends at y = 77 - 0.2 = 76.8, and flange Y mirrors it at x = 102 - 0.2 =
  // 101.8.
  ExpectPoint(aIsX ? c->CornerPointA : c->CornerPointB, 102, 76.8, 4);
  ExpectPoint(aIsX ? c->CornerPointB : c->CornerPointA, 101.8, 77, 4);
  // The moved end faces carry the corner's bind data and went into the map-out record.
  std::vector<KrMBindDataRecord> records;
  ASSERT_EQ(KrMGetBindData(c->SideFaceA, &records), 0);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().bindFunction, "KrMCloseCornerBpFun");
  EXPECT_EQ(records.back().words[3], 601);
  EXPECT_EQ(record_.FaceSet0.count(c->SideFaceA), 1u);

  // Copied before the merge, which uses up the bend bodies; the tags are needed afterwards to show
  // that they are gone.
  const QZ_tag_t bends[2] = {c->BendBodyA, c->BendBodyB};
  ASSERT_EQ(c->MergeCornerPieces(), 0);
  EXPECT_EQ(c->SidesPending, 1);
  EXPECT_EQ(kfix::TypeOf(t_.tray.body), QZ_BODY_type_solid_c);
  // Both walls, 72 in section, grew by 1.8. The bends kept their length, so they add nothing.
  EXPECT_NEAR(kfix::Volume(t_.tray.body), 116997.34457254 + 2 * 72 * 1.8, 1e-6);
  EXPECT_NEAR(kfix::Volume(t_.tray.body), 117256.54457254, 1e-6);
  for (QZ_tag_t b : bends) EXPECT_FALSE(kfix::Alive(b));
  kfix::ExpectValid(t_.tray.body);
  // Nothing is left to merge.
  EXPECT_EQ(c->MergeCornerPiecesFallback(), 0);
}

TEST_F(ClosedCorner, OverlapReachesTheOtherFlangesOuterFace) {
  CCloseCornerControl_2 *c = nullptr;
  ASSERT_EQ(Close({.closureCode = 104, .gap = 0.2, .overlapRatio = 1}, &c), 0);
  EXPECT_EQ(c->SideOffsetB, 2.0);
  const bool aIsX = c->BendA == t_.bendX;
  // Flange B overlaps: its end face reaches flange A's outer face, its corner point stays 2e-6
  // short of flange A's inner face.
  const TWPoint3 &b = c->CornerPointB;
  if (aIsX) ExpectPoint(b, 102 - 2e-6, 77, 4, 1e-9);
  else ExpectPoint(b, 100, 77 - 2e-6 + 2, 4, 1e-9);
  ASSERT_EQ(c->MergeCornerPieces(), 0);
  // Flange A grew by 1.8, to 0.2 short of B. Flange B grew by 4, from 100 or 75 through the 2 up
  // to A's inner face and the 2 of its thickness. That adds 72 * 5.8 = 417.6 to the plain tray's
  // volume.
  EXPECT_NEAR(kfix::Volume(t_.tray.body), 117414.94457254, 1e-6);
  kfix::ExpectValid(t_.tray.body);
}

TEST_F(ClosedCorner, ReliefOnlyMovesNothingButRecordsBothPoints) {
  CCloseCornerControl_2 *c = nullptr;
  ASSERT_EQ(Close({.closureCode = 103, .gap = 0.2, .reliefOnly = 1}, &c), 0);
  // 10800 + 14400, the walls as they were split off. The points checked below are those of the 0.2
  // gap all the same.
  EXPECT_NEAR(kfix::Volume(c->SideBodyA) + kfix::Volume(c->SideBodyB), 25200, 1e-6);
  const bool aIsX = c->BendA == t_.bendX;
  ExpectPoint(aIsX ? c->CornerPointA : c->CornerPointB, 102, 76.8, 4);
  ExpectPoint(aIsX ? c->CornerPointB : c->CornerPointA, 101.8, 77, 4);
  ASSERT_EQ(c->MergeCornerPieces(), 0);
  EXPECT_NEAR(kfix::Volume(t_.tray.body), kTrayVolume, 1e-6);
}

TEST_F(TwoBendCorner, FallbackMergeOfAnUnsplitCornerDoesNothing) {
  CCloseCornerControl_2 c(TWSMCornerControl2Args{.body = t_.tray.body, .cornerEdge = t_.cornerEdge,
                                                 .closureCode = 103, .thickness = 2, .version = 6});
  ASSERT_EQ(c.SetupDataMemberThroughCornerEdge(), 0);
  // Volume alone would not show a face that had been split or merged, so the face count is
  // compared as well.
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, t_.tray.body).size();
  EXPECT_EQ(c.MergeCornerPiecesFallback(), 0);
  EXPECT_NEAR(kfix::Volume(t_.tray.body), kTrayVolume, 1e-6);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, t_.tray.body).size(), faces);
}

// History-free mode: the edges between step faces and bend ends are marked no-merge before the
// split and the marks come off after it.
TEST_F(TwoBendCorner, StepFaceMarksLastThroughTheSplitOnly) {
  CCloseCornerControl_2 c(TWSMCornerControl2Args{.body = t_.tray.body, .cornerEdge = t_.cornerEdge,
                                                 .closureCode = 103, .thickness = 2, .version = 7, .syncMode = 1});
  ASSERT_EQ(c.SetupDataMemberThroughCornerEdge(), 0);
  ASSERT_EQ(c.AddNonMergeAttributesOnStepFacesIfNotPresent(), 0);
  TAG_LIST marked;
  EXPECT_EQ(CollectTrackedEntities(t_.tray.body, 12345, &marked), 0);
  ASSERT_GT(marked.valid_count(), 0);
  QZ_tag_t noMerge = 0;
  ASSERT_EQ(QZ_ATTDEF_find("RMB/ZIRA_EDGE_NO_MERGE", &noMerge), 0);
  // Collecting by number only shows that the entities are tracked. This looks up the no-merge
  // attribute itself, where a tag of 0 means the entity has none.
  for (int e : marked.to_vector()) {
    QZ_tag_t a = 0;
    ASSERT_EQ(QZ_ENTITY_ask_first_attrib(e, noMerge, &a), 0);
    EXPECT_NE(a, 0) << e;
  }
  ASSERT_EQ(c.PrepareSideFlanges(), 0);
  EXPECT_EQ(c.ClearStepFaceMarks(), 0);
  // The split spreads the marked edges over the pieces, so all five bodies are searched and not
  // just the one that was marked.
  for (int body : {c.BaseBody, c.BendBodyA, c.BendBodyB, c.SideBodyA, c.SideBodyB}) {
    TAG_LIST left;
    (void)CollectTrackedEntities(body, 12345, &left);  // none left answers not found
    EXPECT_EQ(left.valid_count(), 0) << body;
  }
  for (int body : {c.BendBodyA, c.BendBodyB, c.SideBodyA, c.SideBodyB})
    if (body != t_.tray.body) QZ_ENTITY_delete(1, &body);
}

// A corner closed to a hairline: each flange's end face stands the gap short of the other
// flange's end face plane. Gaps from 1e-7 to 1e-5 count as closed.
TEST_F(ClosedCorner, HairlineGapIsRecognisedAsClosed) {
  struct Case {
    double gap;
    int found;
  };
  // The two gaps sit on either side of the upper limit: 1e-5 itself still counts as closed, 1.1e-5
  // does not.
  for (const Case &k : {Case{1e-5, 1}, Case{1.1e-5, 0}}) {
    SetUp();
    CCloseCornerControl_2 *c = nullptr;
    ASSERT_EQ(Close({.closureCode = 103, .gap = k.gap}, &c), 0);
    ASSERT_EQ(c->MergeCornerPieces(), 0);
    TWSMClosedCornerGap gap;
    // Asks with the edge found before the corner was closed, so this also relies on its tag
    // lasting through the split and the merge.
    EXPECT_EQ(TWSMDetectClosedCornerGap(t_.cornerEdge, &gap), 0);
    EXPECT_EQ(gap.found, k.found) << k.gap;
    if (k.found) {
      EXPECT_EQ(gap.face, Twin(t_.tray.bottom));
      EXPECT_TRUE((gap.sideFaces[0] != 0) && (gap.sideFaces[1] != 0));
    }
    TearDown();
  }
}

// The same corner closed to 2e-6 and then narrowed to 5e-8: too tight to count as a gap.
TEST_F(ClosedCorner, GapBelowTheBandIsNotAGap) {
  CCloseCornerControl_2 *c = nullptr;
  ASSERT_EQ(Close({.closureCode = 103, .gap = 0}, &c), 0);
  ASSERT_EQ(c->MergeCornerPieces(), 0);
  TWSMClosedCornerGap gap;
  ASSERT_EQ(TWSMDetectClosedCornerGap(t_.cornerEdge, &gap), 0);
  ASSERT_EQ(gap.found, 1);  // 2e-6
  const double before = kfix::Volume(t_.tray.body);
  for (const auto &[face, dir] : {std::pair<int, TWDirection3>{c->SideFaceA, c->DirA}, {c->SideFaceB, c->DirB}}) {
    // A requested gap of 0 leaves 2e-6, so moving each end face out by 1.95e-6 leaves 5e-8. The
    // volume check after the loop confirms the move: 2 * 72 * 1.95e-6 is about 2.8e-4, well above
    // its tolerance of 1e-7.
    const double s = 2e-6 - 5e-8;
    const QZ_VECTOR_t v{{dir.x * s, dir.y * s, dir.z * s}};
    QZ_tag_t move = 0;
    ASSERT_EQ(QZ_TRANSF_create_translation(&v, &move), 0);
    const QZ_tag_t f = face;
    ASSERT_EQ(QZ_FACE_transform(1, &f, &move, 1e-9, QZ_LOGICAL_false), 0);
    QZ_ENTITY_delete(1, &move);
  }
  EXPECT_NEAR(kfix::Volume(t_.tray.body) - before, 2 * 72 * (2e-6 - 5e-8), 1e-7);
  ASSERT_EQ(TWSMDetectClosedCornerGap(t_.cornerEdge, &gap), 0);
  EXPECT_EQ(gap.found, 0);
}

// Naming a corner face registers its bind data; only indices 1 to 3 put it into a face set.
TEST_F(TwoBendCorner, CornerFaceNamesFillTheFirstThreeSetsOnly) {
  TWSMGRLFaceSets record;
  CCloseCornerControl_2 c(TWSMCornerControl2Args{.owner = 5, .body = t_.tray.body, .bindOwnerId = 9, .mapOut = &record});
  const QZ_tag_t face = t_.tray.bottom;
  // Index 4 is beyond the sets, so this call adds a bind record but no set entry. Index 2 in the
  // next call fills FaceSet1: the index counts from 1, the sets from 0.
  EXPECT_EQ(c.NameCornerFace(face, t_.bendX, 1, 604, 4), 0);
  EXPECT_EQ(c.NameCornerFace(face, t_.bendX, 1, 605, 2), 0);
  std::vector<KrMBindDataRecord> records;
  ASSERT_EQ(KrMGetBindData(face, &records), 0);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].words[3], 604);
  EXPECT_EQ(records[1].words[3], 605);
  EXPECT_EQ(records[1].namingTag, 9);
  EXPECT_TRUE(record.FaceSet0.empty());
  EXPECT_EQ(record.FaceSet1, (TWSMFaceSet{face}));
  EXPECT_TRUE(record.FaceSet2.empty());
  // A control without a map-out record must still be able to name a face, even with an index that
  // would otherwise fill a set.
  CCloseCornerControl_2 without;
  EXPECT_EQ(without.NameCornerFace(face, t_.bendX, 1, 604, 1), 0);
}

// Version 6 merges the older way: every piece united into the body at once.
TEST_F(ClosedCorner, OlderMergeGivesTheSameSolid) {
  CCloseCornerControl_2 *c = nullptr;
  ASSERT_EQ(Close({.closureCode = 103, .gap = 0.2}, &c), 0);
  // Changed only now because Close always sets version 7; the pieces come from the newer split and
  // only the merge takes the older way.
  c->Version = 6;
  ASSERT_EQ(c->MergeCornerPiecesFallback(), 0);
  EXPECT_EQ(c->SidesPending, 1);
  EXPECT_EQ(kfix::TypeOf(t_.tray.body), QZ_BODY_type_solid_c);
  EXPECT_NEAR(kfix::Volume(t_.tray.body), 117256.54457254, 1e-6);
  kfix::ExpectValid(t_.tray.body);
}

}  // namespace

namespace {

// Where the centre lines of the two developed bend zones cross: t = (pi / 2) (R - (1 - NF) T) / 2
// from both bend lines, beyond the corner vertex on the bisector.
TEST_F(TwoBendCorner, ReliefCentreWhereTheDevelopedBendZonesCross) {
  CCloseCornerControl_2 c(TWSMCornerControl2Args{.body = t_.tray.body, .cornerEdge = t_.cornerEdge, .closureCode = 103,
                                                 .thickness = 2, .treatmentCode = 107, .diameter = 8, .version = 7,
                                                 .reliefOnly = 1});
  ASSERT_EQ(c.SetupDataMemberThroughCornerEdge(), 0);
  TWPoint3 centre{};
  EXPECT_EQ(c.ComputeReliefCentre(&centre), 0);
  // With R = 4, NF = 0.5 and T = 2 the neutral radius is 4 - 1 = 3. A bend zone unrolls to (pi /
  // 2) * 3, about 4.712 wide, and its centre line lies at half of that, t = 2.356.
  const double t = (kPi / 2) * 3 / 2;
  ExpectPoint(centre, 100 + t, 75 + t, 0);
  // The same point in plain numbers, independent of the formula; the tolerance is wider because
  // the figures are rounded to eight decimals.
  ExpectPoint(centre, 102.35619449, 77.35619449, 0, 1e-8);
}

}  // namespace

}  // namespace two_bend_corner_test
