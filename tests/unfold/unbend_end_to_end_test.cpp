// The unbend through the export, measured on the flat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"
#include "unfold/flat_body.h"
#include "unfold/unbend_driver.h"
#include "unfold/unbend_propagation.h"
#include "unfold/unfold_pass.h"
#include "moniker/sm_finders.h"

namespace unbend_end_to_end_test {

namespace {

constexpr double kPi = 3.141592653589793;

struct Box {
  double lo[3], hi[3];
};

Box BoxOf(QZ_tag_t body) {
  QZ_BOX_t b{};
  EXPECT_EQ(QZ_TOPOL_find_box(body, &b), 0);
  return Box{{b.coord[0], b.coord[1], b.coord[2]}, {b.coord[3], b.coord[4], b.coord[5]}};
}

void ExpectBox(QZ_tag_t body, const Box &want) {
  const Box got = BoxOf(body);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(got.lo[i], want.lo[i], 1e-6) << "lo " << i;
    EXPECT_NEAR(got.hi[i], want.hi[i], 1e-6) << "hi " << i;
  }
}

void ExpectVolume(QZ_tag_t body, double want) { EXPECT_NEAR(kfix::Volume(body), want, 1e-6 * want); }

// One solid piece: a flat left in two lumps would still have the right volume and box.
void ExpectOneLump(QZ_tag_t body) {
  EXPECT_EQ(kfix::SolidRegions(body), 1);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_shells, body).size(), 2u) << "one shell for the solid, one for the void about it";
}

// The 50/30 bracket of the checks: flange x from -48 to 0, bend about x = 0, z = 2, flange
// x from 1 to 2 up to z = 30, width 20.
smfix::LBracket Bracket() { return smfix::MakeLBracket(48, 28, 20); }
foldfix::UChannel Channel() { return foldfix::MakeChannel(56, 28, 18, 20); }

void SetNeutralFactor(std::initializer_list<QZ_tag_t> bends, double k) {
  for (QZ_tag_t b : bends) ASSERT_EQ(TWSMSetSMNeutralFactor(b, k), 0);
}

std::vector<std::vector<double>> VertexPoints(QZ_tag_t face) {
  return foldfix::PointsOf(kfix::Ask(QZ_FACE_ask_vertices, face));
}

// Every point is a vertex position of the body within 1e-8.
void ExpectVerticesKept(QZ_tag_t body, const std::vector<std::vector<double>> &points) {
  std::vector<std::vector<double>> now;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body))
    for (const auto &p : VertexPoints(f)) now.push_back(p);
  for (const auto &p : points) {
    bool found = false;
    for (const auto &q : now)
      found = found || (std::fabs(p[0] - q[0]) < 1e-8 && std::fabs(p[1] - q[1]) < 1e-8 && std::fabs(p[2] - q[2]) < 1e-8);
    EXPECT_TRUE(found) << p[0] << " " << p[1] << " " << p[2];
  }
}

TEST(UnbendEndToEnd, TheBracketLiesFlatWithTheBendAllowanceBetweenItsLegs) {
  const smfix::LBracket l = Bracket();
  const int32_t bends[1] = {l.outerBend};
  ASSERT_EQ(ZB_api_unbend(l.body, l.outerFlat1, 1.0, bends, 1, 1, 1, 0, 0), 0);
  EXPECT_EQ(kfix::TypeOf(l.body), QZ_BODY_type_solid_c);
  ExpectOneLump(l.body);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, l.body)) {
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    ASSERT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
    ASSERT_EQ(QZ_ENTITY_ask_class(surf, &klass), 0);
    EXPECT_EQ(klass, QZ_CLASS_plane) << f;
  }
  ExpectVolume(l.body, 20 * (76 + 0.75 * kPi));
  ExpectBox(l.body, Box{{-48, 0, 0}, {30.35619449, 20, 1}});
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, l.body)) {
    int attribute = 0;
    if (TWSMGetFABAttributeTag(f, &attribute)) {
      EXPECT_TRUE(foldfix::TmatsNear(foldfix::RefoldMatOf(f), TWMathIdentityTmat())) << f;
    }
  }
  int marked = 0;
  ASSERT_TRUE(TWSMIsSheetMetalPart(l.body, &marked));
  EXPECT_EQ(marked, 1);
}

// The flat keeps the stationary face where it was, bend line included, and the developed bend
// as a face of its own marked unfolded.
TEST(UnbendEndToEnd, TheFlatKeepsTheStationaryFaceAndTheDevelopedBendApart) {
  const smfix::LBracket l = Bracket();
  const auto stationary = VertexPoints(l.outerFlat1);
  const TWSMID bendId = foldfix::IdOf(l.outerBend);
  const int32_t bends[1] = {l.outerBend};
  ASSERT_EQ(ZB_api_unbend(l.body, l.outerFlat1, 1.0, bends, 1, 1, 1, 0, 0), 0);
  ExpectVerticesKept(l.body, stationary);
  TAG_LIST flatBend;
  ASSERT_TRUE(TWSMConvertIDtoFace(l.body, bendId, &flatBend));
  ASSERT_GT(flatBend.valid_count(), 0);
  for (QZ_tag_t f : flatBend.to_vector()) EXPECT_NE(foldfix::PropsOf(f) & TWSMFABPropUnfolded, 0) << f;
  // The marks that kept the faces apart during the join are gone again.
  QZ_tag_t noMerge = 0;
  ASSERT_EQ(QZ_ATTDEF_find(QZ_ATTDEF_no_merge_name, &noMerge), 0);
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, l.body)) {
    int n = 0;
    QZ_tag_t *marks = nullptr;
    ASSERT_EQ(QZ_ENTITY_ask_attribs(e, noMerge, &n, &marks), 0);
    if (marks) QZ_MEMORY_free(marks);
    EXPECT_EQ(n, 0) << e;
  }
}

TEST(UnbendEndToEnd, TheUprightFlangeCanBeTheStationarySide) {
  const smfix::LBracket l = Bracket();
  const int32_t bends[1] = {l.outerBend};
  ASSERT_EQ(ZB_api_unbend(l.body, l.outerFlat2, 1.0, bends, 1, 1, 1, 0, 0), 0);
  ExpectBox(l.body, Box{{1, 0, -48.35619449}, {2, 20, 30}});
}

TEST(UnbendEndToEnd, TheNeutralFactorSetsTheFlatLengthAndTheFlatBodyAgrees) {
  const smfix::LBracket l = Bracket();
  SetNeutralFactor({l.outerBend, l.innerBend}, 0.3);
  const smfix::LBracket twin = Bracket();
  SetNeutralFactor({twin.outerBend, twin.innerBend}, 0.3);
  const int32_t bends[1] = {l.outerBend};
  ASSERT_EQ(ZB_api_unbend(l.body, l.outerFlat1, 1.0, bends, 1, 1, 1, 0, 0), 0);
  ExpectVolume(l.body, 1560.84070449);
  ExpectBox(l.body, Box{{-48, 0, 0}, {78.04203522 - 48, 20, 1}});
  int flat = 0;
  ASSERT_TRUE(TWSMMakeFlatBody(nullptr, twin.body, twin.outerFlat1, 1.0, 0, 1, &flat).Success());
  ASSERT_NE(flat, 0);
  ExpectVolume(flat, 1560.84070449);
  ExpectBox(flat, Box{{-48, 0, 0}, {78.04203522 - 48, 20, 1}});
}

TEST(UnbendEndToEnd, TheChannelUnbendsAlikeUnderEveryPassScheme) {
  for (int version : {0, 1, 3, 4}) {
    const foldfix::UChannel u = Channel();
    const int32_t bends[2] = {u.outerBendA, u.outerBendB};
    ASSERT_EQ(ZB_api_unbend(u.body, u.outerBase, 1.0, bends, 2, version, 1, 0, 0), 0) << version;
    ExpectOneLump(u.body);
    ExpectVolume(u.body, 20 * (102 + 1.5 * kPi));
    ExpectBox(u.body, Box{{-20.35619449, 0, 0}, {86.35619449, 20, 1}});
  }
}

// Both bends in one request from either side: the pieces of a bend beside the stationary flat
// wait for one union, and a bend that lies on such a piece (flange A held, bend A listed first)
// has the part joined before its own pass. Each way the channel lies flat in the stationary
// face's plane, one lump of the developed length 56 + 28 + 18 + 2 (0.75 pi).
TEST(UnbendEndToEnd, TheChannelLiesFlatWhicheverSideHoldsAndWhicheverBendComesFirst) {
  struct Row {
    bool fromFlange, bendAFirst;
  };
  const double length = 102 + 1.5 * kPi;
  for (const Row &row : {Row{false, true}, Row{true, true}, Row{true, false}}) {
    SCOPED_TRACE(::testing::Message() << row.fromFlange << row.bendAFirst);
    const foldfix::UChannel u = Channel();
    const int32_t bends[2] = {row.bendAFirst ? u.outerBendA : u.outerBendB,
                              row.bendAFirst ? u.outerBendB : u.outerBendA};
    ASSERT_EQ(ZB_api_unbend(u.body, row.fromFlange ? u.outerFlatA : u.outerBase, 1.0, bends, 2, 1, 1, 0, 0), 0);
    ExpectOneLump(u.body);
    ExpectVolume(u.body, 20 * length);
    if (row.fromFlange)
      ExpectBox(u.body, Box{{57, 0, 30 - length}, {58, 20, 30}});
    else
      ExpectBox(u.body, Box{{-20.35619449, 0, 0}, {86.35619449, 20, 1}});
  }
}

// The newer scheme in one pass, as the driver runs it for bends of other surfaces.
// Leaves a sliver of each folded bend (x -2..0, z 1..2) in the flat: the tracked cut of all bends at once.
TEST(UnbendEndToEnd, OnePassForAllBendsGivesTheSameChannel) {
  const foldfix::UChannel u = Channel();
  TAG_LIST bends;
  bends.add(u.outerBendA);
  bends.add(u.outerBendB);
  TAG_LIST folded = bends;  // the propagation takes each bend off as it gives it its fold matrix
  const TWSMPropagationArgs args{u.outerBase, 1.0, &folded, 4};
  ASSERT_TRUE(TWSMPropagateBendTransform(nullptr, u.body, args).Success());
  int body = u.body;
  const PartOutcome pass = TWSMUnfoldPass(&body, u.outerBase, 1.0, &bends, -1, 30, 0, 0, 1, nullptr, 4, nullptr, 0, 0, 0);
  ASSERT_EQ(pass.GetStatus(), 0);
  EXPECT_EQ(body, u.body);
  ExpectOneLump(u.body);
  ExpectVolume(u.body, 20 * (102 + 1.5 * kPi));
  ExpectBox(u.body, Box{{-20.35619449, 0, 0}, {86.35619449, 20, 1}});
}

TEST(UnbendEndToEnd, BendsListedTwiceOrByTheirInnerFaceUnbendOnce) {
  const foldfix::UChannel u = Channel();
  const int32_t bends[3] = {u.innerBendA, u.outerBendB, u.innerBendB};
  ASSERT_EQ(ZB_api_unbend(u.body, u.outerBase, 1.0, bends, 3, 1, 1, 0, 0), 0);
  ExpectVolume(u.body, 20 * (102 + 1.5 * kPi));
  ExpectBox(u.body, Box{{-20.35619449, 0, 0}, {86.35619449, 20, 1}});
}

// The developed bends are new faces; the second round names them by their sheet-metal ids.
TEST(UnbendEndToEnd, UnbentBendsAreLeftAlone) {
  const foldfix::UChannel u = Channel();
  const TWSMID ids[2] = {foldfix::IdOf(u.outerBendA), foldfix::IdOf(u.outerBendB)};
  const int32_t bends[2] = {u.outerBendA, u.outerBendB};
  ASSERT_EQ(ZB_api_unbend(u.body, u.outerBase, 1.0, bends, 2, 1, 1, 0, 0), 0);
  std::vector<int32_t> flatBends;
  for (const TWSMID &id : ids) {
    TAG_LIST faces;
    ASSERT_TRUE(TWSMConvertIDtoFace(u.body, id, &faces));
    ASSERT_EQ(faces.valid_count(), 1);
    flatBends.push_back(faces.to_vector().front());
  }
  const snap::Part flat = snap::Take(u.body);
  EXPECT_EQ(ZB_api_unbend(u.body, u.outerBase, 1.0, flatBends.data(), 2, 1, 1, 0, 0), 0);
  EXPECT_EQ(snap::Diff(flat, snap::Take(u.body)), "");
}

// Bends whose Props already say unfolded are skipped: no pass runs and the part keeps its shape.
TEST(UnbendEndToEnd, BendsAlreadyUnbentAreLeftAlone) {
  const foldfix::UChannel u = Channel();
  for (QZ_tag_t bend : {u.outerBendA, u.innerBendA, u.outerBendB, u.innerBendB}) {
    int attribute = 0;
    ASSERT_TRUE(TWGetSMBendAttributeTag(bend, &attribute));
    ASSERT_EQ(TWSMFABAttrSetProps(&attribute, foldfix::PropsOf(bend) | TWSMFABPropUnfolded, 1), 0);
  }
  const double volume = kfix::Volume(u.body);
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, u.body);
  const Box box = BoxOf(u.body);
  const int32_t bends[2] = {u.outerBendA, u.outerBendB};
  ASSERT_EQ(ZB_api_unbend(u.body, u.outerBase, 1.0, bends, 2, 1, 1, 0, 0), 0);
  EXPECT_EQ(kfix::Volume(u.body), volume);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, u.body), faces);
  ExpectBox(u.body, box);
}

TEST(UnbendEndToEnd, AStationaryEdgeBesideTheBaseKeepsTheBase) {
  const foldfix::UChannel u = Channel();
  const int32_t bends[2] = {u.outerBendA, u.outerBendB};
  ASSERT_EQ(ZB_api_unbend(u.body, smfix::CommonEdge(u.outerBase, u.outerBendA), 1.0, bends, 2, 1, 1, 0, 0), 0);
  ExpectBox(u.body, Box{{-20.35619449, 0, 0}, {86.35619449, 20, 1}});
}

TEST(UnbendEndToEnd, ABendBehindAnUnlistedBendIsRefused) {
  const foldfix::UChannel u = Channel();
  const snap::Part before = snap::Take(u.body);
  TAG_LIST bends;
  bends.add(u.outerBendB);
  int body = u.body, slot = 0;
  EXPECT_EQ(TWSMUnbend(&body, u.outerFlatA, 1.0, &bends, 0, 0, &slot, 1, 0, 0).GetStatus(), TWSM_E_BENDS_NOT_CHAINED);
  const int32_t ids[1] = {u.outerBendB};
  EXPECT_EQ(ZB_api_unbend(u.body, u.outerFlatA, 1.0, ids, 1, 1, 1, 0, 0), 900);
  EXPECT_EQ(snap::Diff(before, snap::Take(u.body)), "");
}

// A quarter bend with no flange on either side: the pass does not cut it, its developed slab
// takes the body's place (the host's tag stays), 1.5 pi / 2 long, 20 wide, 1 thick.
TEST(UnbendEndToEnd, ALoneBendRegionBecomesItsSlab) {
  const QZ_tag_t tube = smfix::QuarterBendTube(0, 20, true);
  QZ_tag_t outer = 0, inner = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, tube)) {
    double r = 0;
    if (TWSMGetCylinderFaceRadius(f, &r) == 0) (r > 1.5 ? outer : inner) = f;
  }
  ASSERT_TRUE(outer && inner);
  TWTmat identity = TWMathIdentityTmat();
  ASSERT_TRUE(TWSMPlaceSMBendAttributesOnBendFacePair(outer, inner, 0.5, 1.0, &identity));
  for (QZ_tag_t f : {outer, inner}) {
    int bend = 0;
    ASSERT_TRUE(TWGetSMBendAttributeTag(f, &bend));
    ASSERT_EQ(TWSMFABAttrSetBendAngle(&bend, kPi / 2, 1), 0);
  }
  ASSERT_TRUE(TWSMPlaceSMPartAttribute(tube, 1.0));
  const int32_t bends[1] = {outer};
  ASSERT_EQ(ZB_api_unbend(tube, outer, 1.0, bends, 1, 1, 1, 0, 0), 0);
  ExpectVolume(tube, 1.5 * kPi / 2 * 20);
  const Box box = BoxOf(tube);
  std::vector<double> sizes;
  for (int i = 0; i < 3; ++i) sizes.push_back(box.hi[i] - box.lo[i]);
  std::sort(sizes.begin(), sizes.end());
  EXPECT_NEAR(sizes[0], 1, 1e-6);
  EXPECT_NEAR(sizes[1], 1.5 * kPi / 2, 1e-6);
  EXPECT_NEAR(sizes[2], 20, 1e-6);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, tube)) {
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    ASSERT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
    ASSERT_EQ(QZ_ENTITY_ask_class(surf, &klass), 0);
    EXPECT_EQ(klass, QZ_CLASS_plane) << f;
  }
}


// The bracket with a pocket 0.5 deep in a face of its bend, floor on r = 1.5, y 3 to 7.
// Outer face: walls on the planes x = 0.5 and z = 1.5. Version 1 develops the bend from its own
// faces, so the pocket goes through the flat: 4 wide and 1.5 (acos 1/4 - asin 1/4) long between
// the outer rim's angles. From version 2 the floor develops too and the walls, which lean over
// the rim, are carried over: the rim edges reach in by d = 1.5 tan(asin 1/3 - asin 1/4) and are
// chamfered back by d along the face and d / tan(asin 1/4) down the wall. The flat then has the
// pocket on its outer side, floor at z = 0.5 from 1.5 asin 1/3 to 1.5 acos 1/3 (its arc on the
// neutral radius), the sheet under it whole.
// Inner face: walls 0.5 either side of the bend's mid plane, rim at 15 and 75 degrees on r = 1,
// floor from acos(1/3) - 45 to 135 - acos(1/3) degrees. Version 1 develops the whole outer face
// and loses the pocket. From version 2 the floor slab cuts the pocket from the inner side
// straight down over the floor, and then the walls' lean is carried as the outer face's is: the
// inner rim (d = 1.5 tan(acos(1/3) - pi/3), 30 degrees) is chamfered by d along the inner face
// and d / tan 30 down the square wall. Each leaning face is measured on the flat (the far one
// mirrored about the bend's middle, x = 0.375 pi).
TEST(UnbendEndToEnd, APocketInTheBendGoesThroughTheFlatAtVersion1AndKeepsItsFloorLater) {
  const double flat = 10 * (20 + 0.75 * kPi), rim = 1.5 * (std::acos(0.25) - std::asin(0.25));
  const double d = 1.5 * std::tan(std::asin(1.0 / 3) - std::asin(0.25)), down = d / std::tan(std::asin(0.25));
  // Across y: the opening less the two chamfers down to the floor, and the two slivers left
  // where the chamfers, reaching a little below the floor, pass its ends.
  const double floorStart = 1.5 * std::asin(1.0 / 3), rimStart = 1.5 * std::asin(0.25);
  const double reach = (floorStart - rimStart) * down / d;
  const double sliver = 0.5 * (floorStart - rimStart - 0.5 * d / down) * (reach - 0.5);
  const double outerPocket = 4 * (0.5 * rim - 0.25 * d / down + 2 * sliver);
  const double innerFloorStart = 1.5 * (std::acos(1.0 / 3) - kPi / 4), innerFloorEnd = 1.5 * (0.75 * kPi - std::acos(1.0 / 3));
  const double innerD = 1.5 * std::tan(std::acos(1.0 / 3) - kPi / 3), innerDown = innerD / std::tan(kPi / 6);
  const struct {
    bool inner;
    double version1, later, floorStart, floorEnd, floorZ;
    Box lean;  // the near leaning face; y 3 to 7
  } cases[] = {
      {false, flat - 4 * rim, flat - outerPocket, floorStart, 1.5 * std::acos(1.0 / 3), 0.5,
       Box{{rimStart, 3, 0}, {rimStart + d, 7, down}}},
      {true, flat, flat - 4 * 0.5 * (innerFloorEnd - innerFloorStart) - 2 * 4 * 0.5 * innerD * innerDown,
       innerFloorStart, innerFloorEnd, 0.5, Box{{innerFloorStart - innerD, 3, 1 - innerDown}, {innerFloorStart, 7, 1}}},
  };
  for (const auto &c : cases)
    for (int version : {1, 2, 3, 4}) {
      SCOPED_TRACE(testing::Message() << (c.inner ? "inner" : "outer") << " pocket, version " << version);
      const smfix::PocketBracket p = smfix::MakePocketBracket(c.inner);
      const int32_t bends[1] = {p.l.outerBend};
      ASSERT_EQ(ZB_api_unbend(p.l.body, p.l.outerFlat1, 1.0, bends, 1, version, 1, 0, 0), 0);
      ExpectOneLump(p.l.body);
      ExpectBox(p.l.body, Box{{-10, 0, 0}, {10 + 0.75 * kPi, 10, 1}});
      if (version == 1) {
        ExpectVolume(p.l.body, c.version1);
        continue;
      }
      ExpectVolume(p.l.body, c.later);
      int floors = 0;
      for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, p.l.body)) {
        const Box b = BoxOf(f);
        if (std::fabs(b.lo[2] - c.floorZ) > 1e-6 || std::fabs(b.hi[2] - c.floorZ) > 1e-6) continue;
        ++floors;
        EXPECT_NEAR(b.lo[0], c.floorStart, 1e-6);
        EXPECT_NEAR(b.hi[0], c.floorEnd, 1e-6);
        EXPECT_NEAR(b.lo[1], 3, 1e-6);
        EXPECT_NEAR(b.hi[1], 7, 1e-6);
      }
      EXPECT_EQ(floors, 1);
      const double middle = 0.375 * kPi;
      const Box farLean{{2 * middle - c.lean.hi[0], 3, c.lean.lo[2]}, {2 * middle - c.lean.lo[0], 7, c.lean.hi[2]}};
      int leaning = 0;
      for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, p.l.body)) {
        const Box b = BoxOf(f);
        if (b.hi[0] - b.lo[0] < 1e-3 || b.hi[2] - b.lo[2] < 1e-3 || b.hi[1] - b.lo[1] < 1e-3) continue;
        if (b.lo[0] < 0 || b.hi[0] > 2 * middle) continue;
        ++leaning;
        const Box &want = b.lo[0] < middle ? c.lean : farLean;
        for (int k = 0; k < 3; ++k) {
          EXPECT_NEAR(b.lo[k], want.lo[k], 1e-6) << k;
          EXPECT_NEAR(b.hi[k], want.hi[k], 1e-6) << k;
        }
      }
      EXPECT_EQ(leaning, 2);
    }
}

// The flat cannot reach over the pocket's walls, or cannot take their chamfers: the unbend
// fails and the bracket is left exactly as it was. Without the extension the pocket would go
// through the flat beside its floor; without the chamfer of the inner rim, after the floor has
// cut the pocket, its walls would stand square.
TEST(UnbendEndToEnd, APocketWhoseWallsCannotBeCarriedIsRefusedAndLeftAsItWas) {
  const struct {
    bool inner;
    const char *call;
  } cases[] = {{false, "QZ_BODY_extend"}, {false, "QZ_BODY_fix_blends"}, {true, "QZ_BODY_fix_blends"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.inner ? "inner" : "outer") << " pocket, " << c.call);
    const smfix::PocketBracket p = smfix::MakePocketBracket(c.inner);
    const snap::Part before = snap::Take(p.l.body);
    const int32_t bends[1] = {p.l.outerBend};
    ASSERT_EQ(QZ_TEST_fail_next(c.call, QZ_ERROR_modelling_failure), 0);
    EXPECT_EQ(ZB_api_unbend(p.l.body, p.l.outerFlat1, 1.0, bends, 1, 2, 1, 0, 0), 900);
    ASSERT_EQ(QZ_TEST_clear_failures(), 0);
    EXPECT_EQ(snap::Diff(before, snap::Take(p.l.body)), "");
  }
}


// The bracket unbent from its first flange at the version, and its flat bend face and stationary
// face as the rebend takes them.
void UnbendForRebend(const smfix::LBracket &l, int version, int32_t *flat, int32_t *stationary) {
  const foldfix::UnbentBracket u = foldfix::UnbendBracket(l, version);
  ASSERT_EQ(u.status, 0);
  ASSERT_NE(u.bend, 0);
  ASSERT_NE(u.stationary, 0);
  *flat = u.bend;
  *stationary = u.stationary;
}

// The inner pocket unbent (its rim chamfered in the flat) and rebent from version 3: the floor
// comes back as a slab cut from the bend and the walls as cuts between each refolded rim line (the
// chamfer's edge on the inner face, x = fs - d, at the angle (fs - d) / 1.5 on r = 1) and the
// refolded floor edge (angle b = acos(1/3) - pi/4 on r = 1.5). By hand the pocket's cross-section
// is the ring 1 <= r <= 1.5 between the floor's angles plus two wedges 1.5 sin(b - a) / 2 - (b - a) / 2,
// 4 long: 221.4974521866. The formed part is 221.5014315021 (rim at 15 degrees): the flat's chamfer
// reaches d = 1.5 tan(b - a') in for the arc 1.5 (b - a'), the scheme's own small loss. A refold
// that leaves the walls square gives 221.8627603547.
TEST(UnbendEndToEnd, AnInnerPocketRebendsWithItsLeaningWalls) {
  const double b = std::acos(1.0 / 3) - kPi / 4, d = 1.5 * std::tan(std::acos(1.0 / 3) - kPi / 3);
  const double a = (1.5 * b - d) / 1.5;
  const double area = 0.5 * (2.25 - 1) * (kPi / 2 - 2 * b) + 2 * (0.75 * std::sin(b - a) - 0.5 * (b - a));
  const double volume = 200 + 7.5 * kPi - 4 * area;
  // The near wall from the rim (r 1, angle a) to the floor edge (r 1.5, angle b) about the axis
  // (0, y, 2); the far wall its mirror in x = 2 - z.
  const Box nearWall{{std::sin(a), 3, 2 - 1.5 * std::cos(b)}, {1.5 * std::sin(b), 7, 2 - std::cos(a)}};
  const Box farWall{{2 - nearWall.hi[2], 3, 2 - nearWall.hi[0]}, {2 - nearWall.lo[2], 7, 2 - nearWall.lo[0]}};
  for (int version : {3, 4}) {
    SCOPED_TRACE(testing::Message() << "version " << version);
    const smfix::PocketBracket p = smfix::MakePocketBracket(true);
    const std::size_t faces = kfix::Ask(QZ_BODY_ask_faces, p.l.body).size();
    int32_t flat = 0, stationary = 0;
    ASSERT_NO_FATAL_FAILURE(UnbendForRebend(p.l, version, &flat, &stationary));
    ASSERT_EQ(ZB_api_rebend(&flat, 1, stationary, 1.0, p.l.body, version, 1, 0, 0), 0);
    kfix::ExpectValid(p.l.body);
    ExpectOneLump(p.l.body);
    EXPECT_NEAR(kfix::Volume(p.l.body), volume, 1e-9 * volume);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, p.l.body).size(), faces);
    int walls = 0;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, p.l.body)) {
      const Box got = BoxOf(f);
      for (const Box *want : {&nearWall, &farWall}) {
        bool same = true;
        for (int k = 0; k < 3; ++k)
          same = same && std::fabs(got.lo[k] - want->lo[k]) < 1e-6 && std::fabs(got.hi[k] - want->hi[k]) < 1e-6;
        walls += same;
      }
    }
    EXPECT_EQ(walls, 2);
  }
}

// The cut of a leaning wall cannot be built: the rebend answers 900 and leaves the flat as it was
// (without the refusal: status 0 with the walls standing square, 221.8627603547).
TEST(UnbendEndToEnd, AnInnerPocketWhoseWallsCannotBeCutIsNotRebent) {
  const smfix::PocketBracket p = smfix::MakePocketBracket(true);
  int32_t flat = 0, stationary = 0;
  ASSERT_NO_FATAL_FAILURE(UnbendForRebend(p.l, 3, &flat, &stationary));
  const snap::Part before = snap::Take(p.l.body);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_extrude", QZ_ERROR_bad_argument), 0);
  EXPECT_EQ(ZB_api_rebend(&flat, 1, stationary, 1.0, p.l.body, 3, 1, 0, 0), 900);
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(p.l.body)), "");
}

}  // namespace

}  // namespace unbend_end_to_end_test
