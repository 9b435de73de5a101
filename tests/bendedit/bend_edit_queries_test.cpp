// Small queries of the bend edits: the index marker of a split face, the body the layer-face cache
// holds, and whether an edge can take a break corner in the design model.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <string>

#include "base/common.h"
#include "bendedit/bend_zone_imprint.h"
#include "bendedit/bend_bookkeeping.h"
#include "bendedit/break_corner.h"
#include "bendedit/insert_bend.h"
#include "bendedit/jog_strip.h"
#include "bendedit/plate_connector.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal_fixtures.h"

namespace bend_edit_queries_test {

namespace {

// The marker is -10000 minus the tag, so tag 57 gives -10057 and 123456 gives -133456. Tag 0 is
// not refused: it yields the bare offset -10000.
TEST(BendEditQueries, IndexMarkerOfATag) {
  const int cases[][2] = {{1, -10001}, {57, -10057}, {0, -10000}, {123456, -133456}};
  for (const auto &c : cases) EXPECT_EQ(TWSMTempIndexOfTag(c[0]), c[1]) << c[0];
}

// The cache is state shared by the whole process, so the test clears it before the first check and
// again at the end, leaving nothing for a later test to find.
TEST(BendEditQueries, LayerFaceCacheBodyOnlyWhileValid) {
  TWSMLayerFaceCacheClear();
  EXPECT_EQ(TWSMLayerFaceCache::GetBody(), 0);
  const smfix::Plate plate = smfix::MakePlate();
  ASSERT_EQ(TWSMLayerFaceCacheRefill(plate.top), 1);
  EXPECT_EQ(TWSMLayerFaceCache::GetBody(), plate.body);
  const smfix::Plate other = smfix::MakePlate(30, 12, 2);
  // Refilled without a clear in between: the new face's body must replace the earlier one. This
  // time the bottom face is given, where the first refill took the top one.
  ASSERT_EQ(TWSMLayerFaceCacheRefill(other.bottom), 1);
  EXPECT_EQ(TWSMLayerFaceCache::GetBody(), other.body);
  TWSMLayerFaceCacheClear();
  EXPECT_EQ(TWSMLayerFaceCache::GetBody(), 0);
}

// The first edge of the body along z (an upright corner between two side faces) or, with
// alongZ false, the first edge lying in z = 0 (where the bottom layer meets a side face).
QZ_tag_t PlateEdge(QZ_tag_t body, bool alongZ) {
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    QZ_VECTOR_t ends[2];
    QZ_tag_t curve = 0;
    int klass = 0;
    QZ_INTERVAL_t interval{};
    QZ_logical_t sense = 0;
    // A nonzero return means the kernel gave no geometry for this edge, so its ends cannot be
    // measured and the search moves on.
    if (QZ_EDGE_ask_geometry(e, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense)) continue;
    const double dz = std::fabs(ends[1].coord[2] - ends[0].coord[2]);
    // The conditional covers the whole && expression after the colon. For an edge in z = 0,
    // testing one end's height is enough, because dz has already shown the other end to be level
    // with it. The difference is absolute, so the direction the edge runs in does not matter.
    if (alongZ ? dz > 0.5 : dz < 1e-9 && std::fabs(ends[0].coord[2]) < 1e-9) return e;
  }
  // ADD_FAILURE lets the function go on to return a value, which a fatal ASSERT would not allow
  // here. The caller then gets 0 as the edge, and the test is already marked as failed.
  ADD_FAILURE() << "no such edge";
  return 0;
}

// An edge that cannot take a break corner is an answer, not an error: the status stays 0 and only
// the flag says no. An error status is expected only for the missing output pointer.
TEST(BendEditQueries, BreakCornerEdgeValidity) {
  const smfix::Plate plate = smfix::MakePlate(20, 10, 1);
  const QZ_tag_t solid = smfix::MakePlateSolid(20, 10, 1);
  struct Case {
    const char *what;
    QZ_tag_t edge;
    int status;
    int valid;
  };
  const Case cases[] = {
      {"upright corner of a sheet-metal plate", PlateEdge(plate.body, true), 0, 1},
      {"edge of the bottom layer", PlateEdge(plate.body, false), 0, 0},
      {"upright corner of a body that is not sheet metal", PlateEdge(solid, true), 0, 0},
  };
  ASSERT_EQ(TWSMFindSheetMetalFace(cases[0].edge), 0);
  for (const Case &c : cases) {
    // Starts at -1, which no case expects, so a call that returns without writing its answer fails
    // the check.
    int valid = -1;
    EXPECT_EQ(KrMIsEdgeValidForDMBreakCorner(c.edge, &valid), c.status) << c.what;
    EXPECT_EQ(valid, c.valid) << c.what;
  }
  EXPECT_EQ(KrMIsEdgeValidForDMBreakCorner(cases[0].edge, nullptr), static_cast<int>(TW_E_INVALIDARG));
}

TEST(BendEditQueries, BodyToFacesMap) {
  TAG_LIST bodies;
  const QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t holed = kfix::MakePlateWithHole();
  bodies.add(box);
  bodies.add(holed);
  TWSMBodyFacesMap map;
  ASSERT_EQ(GetBodyToFacesMap(&bodies, &map), 0);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map[box].size(), 6u);
  // Six outer faces and the wall of the hole.
  EXPECT_EQ(map[holed].size(), 7u);
  // The faces are expected in the kernel's own order, checked here on the first one.
  EXPECT_EQ(map[box][0], kfix::Ask(QZ_BODY_ask_faces, box)[0]);
  TAG_LIST dead;
  dead.add(999999);
  // The capture must end with GetCapturedStderr, which also hands back the text; the call between
  // them is expected to report its failure on stderr.
  testing::internal::CaptureStderr();
  EXPECT_EQ(GetBodyToFacesMap(&dead, &map), static_cast<int>(TW_E_FAIL));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Failed in GetBodyToFacesMap => query_topology\n"),
            std::string::npos);
  TAG_LIST none;
  // One empty list stands in for all three arguments, so the single count below shows that nothing
  // was added through any of them.
  EXPECT_EQ(GetBendJogFixupData(&none, &none, &none, 1, 2), 0);
  EXPECT_EQ(none.count(), 0);
}

// The order of the two faces matters: bend then flange flags both ends of the shared edge, (0, 0,
// 0) and (0, 10, 0), while flange then bend flags neither, though the edge is the same.
TEST(BendEditQueries, BendReliefStatusOfSharedEdges) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t side = smfix::LBracketSideFace(l);
  constexpr double U = 1e30;  // unset
  struct Case {
    const char *what;
    QZ_tag_t a, b;
    int status;
    const char *message;
    TWPoint3 first;
    int firstFlag;
    TWPoint3 second;
    int secondFlag;
  };
  const Case cases[] = {
      {"faces that share no edge", l.end1, l.end2, 0, "", {U, U, U}, 0, {U, U, U}, 0},
      {"bend and flange: both ends", l.outerBend, l.outerFlat1, 0, "", {0, 0, 0}, 1, {0, 10, 0}, 1},
      {"flange and bend: neither end", l.outerFlat1, l.outerBend, 0, "", {U, U, U}, 0, {U, U, U}, 0},
      {"the bend's curved edge with a side face", l.outerBend, side, static_cast<int>(TW_E_FAIL),
       "Failed in GetBendReliefStatusInfo => not linear edge\n", {U, U, U}, 0, {U, U, U}, 0},
  };
  for (const Case &c : cases) {
    // The points start at zero and the flags at -1, so the expected 1e30 and 0 can only come from
    // the call. It must therefore reset its outputs even when it finds no shared edge or fails.
    TWPoint3 first{}, second{};
    int firstFlag = -1, secondFlag = -1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(GetBendReliefStatusInfo(c.a, c.b, &first, &firstFlag, &second, &secondFlag, 100), c.status) << c.what;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.what;
    EXPECT_EQ(TWDistance(first, c.first), 0.0) << c.what;
    EXPECT_EQ(TWDistance(second, c.second), 0.0) << c.what;
    EXPECT_EQ(firstFlag, c.firstFlag) << c.what;
    EXPECT_EQ(secondFlag, c.secondFlag) << c.what;
  }
}

// Bend lines of a bend of R 2, T 1, NF 0.5 through 90 degrees about a profile line along y at x = 0
// on a plate's top (z = 1), the bend rising along the face normal: arc length A = 2.5 pi / 2,
// setback tan(45 degrees) (R + T) = 3. The lines are the profile moved across x.
TEST(BendEditQueries, BendLineWiresByPositionAndSide) {
  // The neutral radius is R + NF T = 2 + 0.5 = 2.5, so A is about 3.927. Centred lines then lie at
  // about 1.963 and -1.963, and the outer mould line case puts its second line at 3 - 3.927 =
  // -0.927. With position code 1, changing the side code swaps which wire gets 0 and which gets
  // -A.
  const double A = 2.5 * tw::kPi / 2;
  struct Case {
    const char *what;
    double radius, angle;
    int positionCode, sideCode;
    int status;
    double x1, x2;
  };
  const Case cases[] = {
      {"centred on the line", 2, tw::kPi / 2, 3, 2, 0, A / 2, -A / 2},
      {"starting at the line, side 2", 2, tw::kPi / 2, 1, 2, 0, 0, -A},
      {"starting at the line, side 1", 2, tw::kPi / 2, 1, 1, 0, -A, 0},
      {"outer mould line at the setback", 2, tw::kPi / 2, 4, 2, 0, 3, 3 - A},
      {"negative radius", -1, tw::kPi / 2, 3, 2, static_cast<int>(TW_E_FAIL), 0, 0},
      {"no angle", 2, 0.0, 3, 2, static_cast<int>(TW_E_INVALIDARG), 0, 0},
  };
  const QZ_tag_t profile = kbt::PolylineWire({{0, -5, 1}, {0, 5, 1}});
  for (const Case &c : cases) {
    CTWScratchBody one, two;
    PartOutcome outcome;
    MakeBendLineWires(&outcome, profile, {0, 1, 0}, c.radius, c.angle, 0.5, 1.0, {0, 0, 1}, 7, c.positionCode,
                      c.sideCode, {0, 0, 1}, &one, &two);
    ASSERT_EQ(outcome.GetStatus(), c.status) << c.what;
    // The refused cases end here, as there are no wires to measure.
    if (c.status) continue;
    const QZ_BOX_t b1 = ktest::Box(one.Get()), b2 = ktest::Box(two.Get());
    // Entries 0 to 2 of the box are its minimum corner and 3 to 5 its maximum. The same x in both
    // means the whole wire lies at that x, not just one end of it.
    EXPECT_NEAR(b1.coord[0], c.x1, 1e-9) << c.what;
    EXPECT_NEAR(b1.coord[3], c.x1, 1e-9) << c.what;
    EXPECT_NEAR(b2.coord[0], c.x2, 1e-9) << c.what;
    EXPECT_NEAR(b2.coord[3], c.x2, 1e-9) << c.what;
    EXPECT_NEAR(b1.coord[2], 1.0, 1e-9) << c.what;
    // The profile runs from y = -5 to 5, and the moved line must keep that length of 10.
    EXPECT_NEAR(b1.coord[4] - b1.coord[1], 10.0, 1e-9) << c.what;
  }
  // All cases share this one profile wire, so it must still be at x = 0 after the lines have been
  // made from it.
  const QZ_BOX_t kept = ktest::Box(profile);
  EXPECT_NEAR(kept.coord[0], 0.0, 1e-12);
}

// A zone face must be a layer face whose old id the arrays know; the first that is not stops the
// conversion (the export around the jog gives the part back).
TEST(BendEditQueries, JogZoneConversionRefusesFacesItCannotName) {
  const smfix::Plate plate = smfix::MakePlate();
  QZ_tag_t side = 0;
  // Keeps the last face that is neither layer; any side face would do.
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, plate.body))
    if (f != plate.top && f != plate.bottom) side = f;
  const TWSMJogBendNumbers numbers{.radius = 1, .bendAngle = tw::kPi / 2, .neutralFactor = 0.5, .thickness = 1,
                                   .reference = {}, .innerLayer = 1, .bendMode = 100};
  // With no entries in the array, no old id can be found, which is what makes the plate's top face
  // fail in the second case.
  TWSMOrigIdMapArray empty;
  const TWSMJogZoneIds ids{&empty, &empty, false, nullptr};
  struct Case {
    const char *what;
    QZ_tag_t face;
    bool untouched;
  };
  const Case cases[] = {{"side face without a layer attribute", side, true},
                        {"layer face unknown to the arrays", plate.top, false}};
  for (const Case &c : cases) {
    TAG_LIST one, two;
    one.add(c.face);
    EXPECT_EQ(TWSMConvertJogZoneFacesToBend(one, two, numbers, 1, ids), static_cast<int>(TW_E_FAIL)) << c.what;
    // Only the side face is checked for having gained no bend attribute; for the layer face the
    // test asserts the failure alone.
    if (c.untouched) { EXPECT_FALSE(TWSMHasSMBendAttribute(c.face, nullptr)) << c.what; }
  }
  TAG_LIST none;
  // Empty zones succeed even with empty id arrays, since there is no face to look up.
  EXPECT_EQ(TWSMConvertJogZoneFacesToBend(none, none, numbers, 1, ids), 0);
}

}  // namespace

}  // namespace bend_edit_queries_test
