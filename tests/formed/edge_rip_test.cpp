#include "formed/edge_rip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/tw_vectors.h"
#include "formed/sharp_edge_rip.h"
#include "kernel_fixtures.h"
#include "moniker/monikers.h"
#include "moniker/fab_accessors.h"
#include "rimmed_box.h"
#include "sheetmetal/close_corner_roles.h"
#include "sheetmetal/temp_index_attribute.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"

namespace edge_rip_test {

namespace {

int SolidRegions(QZ_tag_t body) { return static_cast<int>(kfix::Ask(QZ_BODY_ask_regions, body).size()) - 1; }

// The kinds of the rip's bind records {1, 7, 7, kind} on the face.
std::vector<int> RipKinds(QZ_tag_t face) {
  std::vector<KrMBindDataRecord> records;
  std::vector<int> kinds;
  if (KrMGetBindData(face, &records) != 0) return kinds;
  for (const KrMBindDataRecord &r : records)
    if (r.words.size() == 4 && r.words[0] == 1 && r.words[1] == 7 && r.words[2] == 7) kinds.push_back(r.words[3]);
  return kinds;
}

bool AnyFaceIndexed(QZ_tag_t body) {
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body))
    if (TWSMHasTemporarySMIndexAttributeValue(f, kKrMRipToolIndex)) return true;
  return false;
}

// The plate smfix::MakePlate(20, 10, 1) (x -10..10, y -5..5, z 0..1) with a line across it
// imprinted at x = top on its top face and x = bottom on its bottom face; the edge made on top.
struct LinedPlate {
  QZ_tag_t body = 0, edge = 0;
};
QZ_tag_t ImprintAcross(QZ_tag_t body, double x, double z) {
  QZ_tag_t face = 0;
  for (QZ_tag_t f : kbt::FacesAt(body, 2, z)) {
    QZ_BOX_t box{};
    if (QZ_TOPOL_find_box(f, &box) == 0 && box.coord[0] < x && x < box.coord[3]) face = f;
  }
  kbt::Imprint(face, kbt::Line(x, -5, z, 0, 1, 0), 0, 10);
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    const std::vector<QZ_VECTOR_t> p = kbt::EdgePoints(e, 2);
    if (std::fabs(p[0].coord[0] - x) < 1e-9 && std::fabs(p[1].coord[0] - x) < 1e-9 && std::fabs(p[0].coord[2] - z) < 1e-9 &&
        std::fabs(p[1].coord[2] - z) < 1e-9)
      return e;
  }
  return 0;
}
LinedPlate MakeLinedPlate(double top = 0.0, double bottom = 0.0) {
  LinedPlate p;
  p.body = smfix::MakePlate(20, 10, 1).body;
  p.edge = ImprintAcross(p.body, top, 1);
  EXPECT_NE(ImprintAcross(p.body, bottom, 0), 0);
  return p;
}

int Rip(QZ_tag_t body, std::vector<QZ_tag_t> edges, double gap, int *status, int version = 2) {
  TAG_LIST list;
  for (QZ_tag_t e : edges) list.add(e);
  int b = body;
  return KrMEdgeRip(0, 7, status, version, &b, &list, gap);
}

TEST(FlatRip, ASlotAcrossAPlateCutsItInTwo) {
  const LinedPlate p = MakeLinedPlate();
  ASSERT_NE(p.edge, 0);
  int status = 0;
  ASSERT_EQ(Rip(p.body, {p.edge}, 0.5, &status), 0);
  kfix::ExpectValid(p.body);
  EXPECT_NEAR(kfix::Volume(p.body), 195.0, 1e-6);
  EXPECT_EQ(SolidRegions(p.body), 2);
  EXPECT_EQ(status, kKrMRipPartSplit);
  EXPECT_FALSE(AnyFaceIndexed(p.body));
  // The slot's walls came from the tool: named in the tool's face order from 704.
  for (double x : {-0.25, 0.25}) {
    const QZ_tag_t wall = kbt::FaceAt(p.body, 0, x);
    ASSERT_NE(wall, 0) << x;
    const std::vector<int> kinds = RipKinds(wall);
    ASSERT_EQ(kinds.size(), 1u) << x;
    EXPECT_GE(kinds[0], 704) << x;
    EXPECT_LE(kinds[0], 709) << x;
  }
}

TEST(FlatRip, ATinyGapTakesTheSmallestClearance) {
  const LinedPlate p = MakeLinedPlate();
  int status = 0;
  ASSERT_EQ(Rip(p.body, {p.edge}, 1e-5, &status), 0);
  EXPECT_NEAR(200.0 - kfix::Volume(p.body), 2 * 2e-5 * 10 * 1, 1e-9);
}

TEST(FlatRip, AnEdgeWithoutItsTwinOppositeIsSkippedAndTheOthersRipped) {
  LinedPlate p = MakeLinedPlate(0.0, 0.3);
  const QZ_tag_t second = ImprintAcross(p.body, 5, 1);
  ASSERT_NE(ImprintAcross(p.body, 5, 0), 0);
  int status = 0;
  ASSERT_EQ(Rip(p.body, {p.edge, second}, 0.5, &status), 0);
  EXPECT_NEAR(kfix::Volume(p.body), 195.0, 1e-6);
  EXPECT_EQ(status, kKrMRipPartSplit);  // split by the second edge: the later word stands
  // Alone, the skipped edge leaves the skip status and the plate whole.
  LinedPlate q = MakeLinedPlate(0.0, 0.3);
  status = 0;
  ASSERT_EQ(Rip(q.body, {q.edge}, 0.5, &status), 0);
  EXPECT_EQ(status, kKrMRipEdgeSkipped);
  EXPECT_NEAR(kfix::Volume(q.body), 200.0, 1e-9);
}

TEST(FlatRip, CurvedEdgesAreLeftAlone) {
  const QZ_tag_t disc = kfix::MakeCylinder(5, 1);
  std::vector<QZ_tag_t> circles;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, disc)) circles.push_back(e);
  const double before = kfix::Volume(disc);
  int status = 0;
  EXPECT_EQ(Rip(disc, circles, 0.5, &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(kfix::Volume(disc), before, 1e-9);
}

TEST(FlatRip, NoBodyFails) {
  TAG_LIST list;
  int status = 0, body = 0;
  EXPECT_EQ(KrMEdgeRip(0, 7, &status, 2, &body, &list, 0.5), static_cast<int>(0x80004005u));
  EXPECT_EQ(KrMEdgeRip(0, 7, &status, 2, nullptr, &list, 0.5), static_cast<int>(0x80004005u));
}

// The sheet-metal id pair of a face: its own id and the id it names on the other layer.
struct IdPair {
  TWSMID id{}, other{};
};
IdPair IdsOf(QZ_tag_t face) {
  IdPair p;
  EXPECT_EQ(TWSMGetSMID(face, &p.id), 0);
  EXPECT_EQ(TWSMGetOtherLayerSMID(face, &p.other), 0);
  return p;
}
bool Same(const TWSMID &a, const TWSMID &b) { return a.word0 == b.word0 && a.word1 == b.word1; }

// Imprints the segment from `from` along the unit direction d, `length` long, on the face and
// answers the edge it made.
QZ_tag_t ImprintSegment(QZ_tag_t body, QZ_tag_t face, const TWPoint3 &from, const TWVector3 &d, double length) {
  kbt::Imprint(face, kbt::Line(from.x, from.y, from.z, d.x, d.y, d.z), 0, length);
  const TWPoint3 to = from + length * d;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    const std::vector<QZ_VECTOR_t> q = kbt::EdgePoints(e, 1);
    const auto at = [](const QZ_VECTOR_t &v, const TWPoint3 &p) {
      return std::fabs(v.coord[0] - p.x) < 1e-9 && std::fabs(v.coord[1] - p.y) < 1e-9 && std::fabs(v.coord[2] - p.z) < 1e-9;
    };
    if ((at(q[0], from) && at(q[1], to)) || (at(q[0], to) && at(q[1], from))) return e;
  }
  return 0;
}

// A slot that parts a flat leaves two flats: the piece away from the ripped face's tag takes a
// fresh id pair of its own (the two layers' pieces naming each other), and the bend beside a
// renumbered piece names it by its new id on both layers. A slot that stops inside the flat
// parts nothing and every id stays. The L-bracket's flats: the horizontal one (x -10..0, z 0
// and 1) and the vertical one (x 1 and 2, z 2..12), each ripped across its middle, or the
// horizontal one half-way across from its free side.
TEST(FlatRip, APartedFlatsPiecesTakeIdsOfTheirOwnAndTheBendFollows) {
  struct Row {
    const char *name;
    bool horizontal;
    double across;  // how far across the width of 10 the slot runs
  };
  for (const Row &row : {Row{"horizontal", true, 10}, Row{"vertical", false, 10}, Row{"half-way", true, 5}}) {
    SCOPED_TRACE(row.name);
    const smfix::LBracket l = smfix::MakeLBracket();
    const QZ_tag_t outer = row.horizontal ? l.outerFlat1 : l.outerFlat2;
    const QZ_tag_t inner = row.horizontal ? l.innerFlat1 : l.innerFlat2;
    const IdPair outerIds = IdsOf(outer), innerIds = IdsOf(inner);
    ASSERT_TRUE(Same(outerIds.other, innerIds.id));
    // Across y at x = -5 (horizontal) or z = 7 (vertical), from y = 0.
    const TWVector3 y{0, 1, 0};
    const QZ_tag_t edge = row.horizontal ? ImprintSegment(l.body, outer, {-5, 0, 0}, y, row.across)
                                         : ImprintSegment(l.body, outer, {2, 0, 7}, y, row.across);
    ASSERT_NE(edge, 0);
    ASSERT_NE(row.horizontal ? ImprintSegment(l.body, inner, {-5, 0, 1}, y, row.across)
                             : ImprintSegment(l.body, inner, {1, 0, 7}, y, row.across),
              0);
    int status = 0;
    ASSERT_EQ(Rip(l.body, {edge}, 0.5, &status), 0);
    kfix::ExpectValid(l.body);
    // The flat's faces now, by layer, each with the side of the slot it lies on (+1 towards the
    // bend).
    struct Piece {
      QZ_tag_t face;
      int side;
      IdPair ids;
    };
    std::vector<Piece> outers, inners;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, l.body)) {
      if (!TWSMHasSMFaceAttribute(f, nullptr)) continue;
      const QZ_BOX_t b = ktest::Box(f);
      const double lo = row.horizontal ? b.coord[0] : b.coord[2], hi = row.horizontal ? b.coord[3] : b.coord[5];
      const double flat = row.horizontal ? b.coord[2] - b.coord[5] : b.coord[0] - b.coord[3];
      if (std::fabs(flat) > 1e-9) continue;  // a side face or the other flat
      const double level = row.horizontal ? b.coord[2] : b.coord[0];
      const double outerLevel = row.horizontal ? 0 : 2, innerLevel = 1;
      const double cut = row.horizontal ? -5 : 7;
      const int side = (row.horizontal ? lo >= cut - 1e-9 : hi <= cut + 1e-9) ? 1 : -1;
      if (row.horizontal ? hi > 0 + 1e-9 : lo < 2 - 1e-9) continue;  // not the ripped flat
      if (std::fabs(level - outerLevel) < 1e-9) outers.push_back({f, side, IdsOf(f)});
      else if (std::fabs(level - innerLevel) < 1e-9) inners.push_back({f, side, IdsOf(f)});
    }
    const size_t pieces = row.across == 10 ? 2 : 1;
    ASSERT_EQ(outers.size(), pieces);
    ASSERT_EQ(inners.size(), pieces);
    if (pieces == 1) {
      EXPECT_TRUE(Same(outers[0].ids.id, outerIds.id));
      EXPECT_TRUE(Same(inners[0].ids.id, innerIds.id));
      EXPECT_EQ(status, 0);
      continue;
    }
    EXPECT_EQ(status, kKrMRipPartSplit);
    EXPECT_NE(outers[0].side, outers[1].side);
    EXPECT_FALSE(Same(outers[0].ids.id, outers[1].ids.id));
    int kept = 0;
    for (const Piece &o : outers) {
      const auto twin = std::find_if(inners.begin(), inners.end(), [&](const Piece &i) { return i.side == o.side; });
      ASSERT_NE(twin, inners.end());
      EXPECT_TRUE(Same(o.ids.other, twin->ids.id));
      EXPECT_TRUE(Same(twin->ids.other, o.ids.id));
      kept += Same(o.ids.id, outerIds.id) ? 1 : 0;
    }
    EXPECT_EQ(kept, 1);  // one piece keeps the flat's ids
    // The bend names the piece beside it, on each layer.
    for (const auto &[bendFace, list] : {std::pair{l.outerBend, &outers}, std::pair{l.innerBend, &inners}}) {
      int attribute = 0;
      ASSERT_TRUE(TWGetSMBendAttributeTag(bendFace, &attribute));
      TWSMID side{};
      ASSERT_EQ(row.horizontal ? TWSMFABAttrGetFace1Id(&attribute, &side) : TWSMFABAttrGetFace2Id(&attribute, &side), 0);
      const auto beside = std::find_if(list->begin(), list->end(), [](const Piece &p) { return p.side == 1; });
      EXPECT_TRUE(Same(side, beside->ids.id));
    }
  }
}

// An L of two walls, height 20: wall 1 x 0..50, y 0..2; wall 2 x 0..tx, y 0..30.
struct WallL {
  QZ_tag_t body = 0, outerEdge = 0;
};
WallL MakeWallL(double tx = 2.0) {
  WallL l;
  // One block less the inside of the L, so that each outer side is one face.
  l.body = kbt::Block(50, 30, 20, 25, 15, 0);
  l.body = kbt::Combine(l.body, kbt::Block(51 - tx, 29, 22, (51 + tx) / 2, 16.5, -1), QZ_boolean_subtract_c);
  l.outerEdge = smfix::CommonEdge(kbt::FaceAt(l.body, 0, 0), kbt::FaceAt(l.body, 1, 0));
  return l;
}

TEST(SharpRip, TheCornerColumnOfAnLGoes) {
  const WallL l = MakeWallL();
  ASSERT_NE(l.outerEdge, 0);
  const double before = kfix::Volume(l.body);
  int status = 0;
  ASSERT_EQ(Rip(l.body, {l.outerEdge}, 0.5, &status), 0);
  kfix::ExpectValid(l.body);
  const double c = 0.25, t = 2;
  EXPECT_NEAR(before - kfix::Volume(l.body), (t * t + 2 * c * t) * 20, 1e-6);
  EXPECT_EQ(SolidRegions(l.body), 2);
  EXPECT_EQ(status, kKrMRipPartSplit);
  // The slot faces on the two walls.
  const QZ_tag_t a = kbt::FaceAt(l.body, 0, 2.25), b = kbt::FaceAt(l.body, 1, 2.25);
  ASSERT_TRUE(a && b);
  std::vector<int> kinds = RipKinds(a);
  const std::vector<int> kb = RipKinds(b);
  kinds.insert(kinds.end(), kb.begin(), kb.end());
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<int>{701, 702}));
  // Each end was cut by its cap: nothing stands above z 20 or below z 0.
  QZ_BOX_t box{};
  ASSERT_EQ(QZ_TOPOL_find_box(l.body, &box), 0);
  EXPECT_NEAR(box.coord[2], 0, 1e-9);
  EXPECT_NEAR(box.coord[5], 20, 1e-9);
  EXPECT_FALSE(AnyFaceIndexed(l.body));
}

// The L's walls on a base 3 thick (x -10..50, y 0.5..30, z -3..0) that runs on past wall 2's far
// end (wall 2 only y 0..20) and outside wall 2 but not outside wall 1: the base's top, a face of
// another thickness, ends the rip at the bottom (the base is not cut) and touches wall 2's outer
// face only, so the corner stays with wall 1 and only wall 2 is cut, from y = 2 to 2 + c:
// 2 c 20 = 10. Without that, the whole corner column would go, 100.
TEST(SharpRip, AnEndOnAFaceOfAnotherThicknessKeepsTheCornerOnOneWall) {
  // The L as one block less its inside, so that each outer side is one face; then the base.
  QZ_tag_t body = kbt::Combine(kbt::Block(50, 20, 20, 25, 10, 0), kbt::Block(49, 19, 22, 26.5, 11.5, -1),
                               QZ_boolean_subtract_c);
  body = kbt::Combine(body, kbt::Block(60, 29.5, 3, 20, 15.25, -3), QZ_boolean_unite_c);
  const QZ_tag_t edge = smfix::CommonEdge(kbt::FaceAt(body, 0, 0), kbt::FaceAt(body, 1, 0));
  ASSERT_NE(edge, 0);
  const double before = kfix::Volume(body);
  int status = 0;
  ASSERT_EQ(Rip(body, {edge}, 0.5, &status), 0);
  kfix::ExpectValid(body);
  EXPECT_NEAR(before - kfix::Volume(body), 2 * 0.25 * 20, 1e-6);
  EXPECT_EQ(SolidRegions(body), 1);
  // Wall 2's cut end faces wall 1's corner across the slot.
  EXPECT_NE(kbt::FaceAt(body, 1, 2.25), 0);
}

TEST(SharpRip, WallsOfUnequalThicknessAreLeftAlone) {
  const WallL l = MakeWallL(2.1);
  const double before = kfix::Volume(l.body);
  EXPECT_EQ(KrMRipSharpEdge(l.outerEdge, 0.25, 0, 7, kKrMEdgeRipFeature, 2), 0);
  EXPECT_NEAR(kfix::Volume(l.body), before, 1e-9);
}

// A square tray, outside 100 x 100 x 20, walls and bottom 2 thick, with its bottom's diagonal from
// the corner at the origin imprinted on both layers: the inner edge runs from (2, 2, 2) to
// (98, 98, 2), the outer from (0, 0, 0) to (100, 100, 0).
struct DiagonalTray {
  QZ_tag_t body = 0, inner = 0, outer = 0;
};
QZ_tag_t ImprintDiagonal(QZ_tag_t body, double from, double to, double z) {
  const double r = 1 / std::sqrt(2.0);
  kbt::Imprint(kbt::FaceAt(body, 2, z), kbt::Line(from, from, z, r, r, 0), 0, (to - from) * std::sqrt(2.0));
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    const std::vector<QZ_VECTOR_t> p = kbt::EdgePoints(e, 2);
    if (std::fabs(p[0].coord[0] - p[0].coord[1]) < 1e-9 && std::fabs(p[1].coord[0] - p[1].coord[1]) < 1e-9 &&
        std::fabs(p[0].coord[2] - z) < 1e-9 && std::fabs(p[1].coord[2] - z) < 1e-9)
      return e;
  }
  return 0;
}
DiagonalTray MakeDiagonalTray() {
  DiagonalTray t;
  t.body = kbt::Combine(kbt::Block(100, 100, 20, 50, 50, 0), kbt::Block(96, 96, 20, 50, 50, 2), QZ_boolean_subtract_c);
  t.inner = ImprintDiagonal(t.body, 2, 98, 2);
  t.outer = ImprintDiagonal(t.body, 0, 100, 0);
  return t;
}
constexpr double kTrayVolume = 100.0 * 100 * 20 - 96.0 * 96 * 18;

// A slot along a flat that ends in a corner of two walls cuts the corner's piece with it. The
// inner diagonal ends in concave corners: each takes the patch cube of side D = T + c from the
// outer corner (tray material D^3 - c^3) and the slot's ends lie on the walls' feet c from the
// inner corner, so the slot is the strip |y - x| <= c. The outer diagonal ends in convex corners:
// the same cube cut on the other layer; from version 1 on, its two side faces pushed out by
// c (sqrt 2 - 1) so that the slot, |y - x| <= c sqrt 2, ends on its edges.
TEST(FlatRip, ASlotIntoACornerOfTwoWallsCutsTheCornerWithIt) {
  const double c = 0.25, T = 2, D = T + c;
  // Both concave-corner cuts: two cubes and the narrow strip less its corner triangles.
  const double narrow = 2 * (D * D * D - c * c * c) + (c * (192 - 2 * c) - c * c) * T;
  const double L = D + c * (std::sqrt(2.0) - 1), h = c * std::sqrt(2.0);
  const double wide = 2 * (L * L * D - (L - T) * (L - T) * c) +
                      (100 * 100 - (100 - h) * (100 - h) - 2 * (L * L - (L - h) * (L - h))) * T;
  const struct {
    bool outer;
    int version;
    double removed;
    bool marked, host;
  } cases[] = {{false, 2, narrow, false, false},
               {true, 0, narrow, true, false},
               {true, 2, wide, true, false},
               {true, 2, wide, true, true}};
  for (const auto &k : cases) {
    SCOPED_TRACE(testing::Message() << (k.outer ? "outer" : "inner") << " version " << k.version
                                    << (k.host ? " through the export" : ""));
    const DiagonalTray t = MakeDiagonalTray();
    ASSERT_TRUE(t.inner && t.outer);
    const QZ_tag_t edge = k.outer ? t.outer : t.inner;
    if (k.host) {
      const int32_t ids[1] = {static_cast<int32_t>(edge)};
      ASSERT_EQ(ZB_api_EdgeRip(static_cast<int32_t>(t.body), ids, 1, 2 * c, k.version, 7), 0);
    } else {
      int status = 0;
      ASSERT_EQ(Rip(t.body, {edge}, 2 * c, &status, k.version), 0);
      EXPECT_EQ(status, 0);  // no end skipped
    }
    kfix::ExpectValid(t.body);
    EXPECT_NEAR(kTrayVolume - kfix::Volume(t.body), k.removed, 1e-6);
    EXPECT_EQ(SolidRegions(t.body), 1);
    EXPECT_FALSE(AnyFaceIndexed(t.body));
    // The corner's new faces are named from the piece's faces.
    const QZ_tag_t side = kbt::FaceAt(t.body, 0, k.version && k.outer ? L : D);
    ASSERT_NE(side, 0);
    const std::vector<int> kinds = RipKinds(side);
    ASSERT_EQ(kinds.size(), 1u);
    EXPECT_GE(kinds[0], 704);
    // A piece built on the other layer (a convex corner) leaves its mark on the faces it cuts,
    // for the later corner steps.
    int marked = 0;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, t.body)) marked += TWSMHasCloseCornerRole15(f) ? 1 : 0;
    EXPECT_EQ(marked > 0, k.marked);
  }
}

// The host's rips, measured through the export, which keeps the status word to itself.
TEST(EdgeRipExport, TheHostRipsTheWallsOfAnLAndAPlate) {
  const WallL l = MakeWallL();
  const double before = kfix::Volume(l.body);
  const int32_t corner[1] = {static_cast<int32_t>(l.outerEdge)};
  ASSERT_EQ(ZB_api_EdgeRip(static_cast<int32_t>(l.body), corner, 1, 0.5, 2, 7), 0);
  kfix::ExpectValid(l.body);
  EXPECT_NEAR(before - kfix::Volume(l.body), (2 * 2 + 2 * 0.25 * 2) * 20, 1e-6);
  EXPECT_EQ(SolidRegions(l.body), 2);
  std::vector<int> kinds = RipKinds(kbt::FaceAt(l.body, 0, 2.25));
  const std::vector<int> kb = RipKinds(kbt::FaceAt(l.body, 1, 2.25));
  kinds.insert(kinds.end(), kb.begin(), kb.end());
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<int>{701, 702}));
  EXPECT_FALSE(AnyFaceIndexed(l.body));
  // Walls 2 and 2.1 thick: untouched.
  const WallL uneven = MakeWallL(2.1);
  const double whole = kfix::Volume(uneven.body);
  const int32_t unevenCorner[1] = {static_cast<int32_t>(uneven.outerEdge)};
  ASSERT_EQ(ZB_api_EdgeRip(static_cast<int32_t>(uneven.body), unevenCorner, 1, 0.5, 2, 7), 0);
  EXPECT_NEAR(kfix::Volume(uneven.body), whole, 1e-9);
  // A tiny gap takes the smallest slot; an edge whose twin is off its line is skipped while the
  // others are ripped.
  const LinedPlate tiny = MakeLinedPlate();
  const int32_t tinyEdge[1] = {static_cast<int32_t>(tiny.edge)};
  ASSERT_EQ(ZB_api_EdgeRip(static_cast<int32_t>(tiny.body), tinyEdge, 1, 1e-5, 2, 7), 0);
  EXPECT_NEAR(200.0 - kfix::Volume(tiny.body), 4e-4, 1e-9);
  LinedPlate skew = MakeLinedPlate(0.0, 0.3);
  const QZ_tag_t second = ImprintAcross(skew.body, 5, 1);
  ASSERT_NE(ImprintAcross(skew.body, 5, 0), 0);
  const int32_t both[2] = {static_cast<int32_t>(skew.edge), static_cast<int32_t>(second)};
  ASSERT_EQ(ZB_api_EdgeRip(static_cast<int32_t>(skew.body), both, 2, 0.5, 2, 7), 0);
  EXPECT_NEAR(kfix::Volume(skew.body), 195.0, 1e-6);
  EXPECT_EQ(SolidRegions(skew.body), 2);
  EXPECT_FALSE(AnyFaceIndexed(skew.body));
}

TEST(EdgeRipExport, TheHostRipsAPlateAndBadInputChangesNothing) {
  const LinedPlate p = MakeLinedPlate();
  const int32_t ids[1] = {static_cast<int32_t>(p.edge)};
  EXPECT_EQ(ZB_api_EdgeRip(static_cast<int32_t>(p.body), ids, 1, std::nan(""), 2, 7), 900);
  EXPECT_NEAR(kfix::Volume(p.body), 200.0, 1e-9);
  EXPECT_EQ(ZB_api_EdgeRip(0, ids, 1, 0.5, 2, 7), 900);
  ASSERT_EQ(ZB_api_EdgeRip(static_cast<int32_t>(p.body), ids, 1, 0.5, 2, 7), 0);
  EXPECT_NEAR(kfix::Volume(p.body), 195.0, 1e-6);
}


bool AnyEdgeHeldFromMerge(QZ_tag_t body) {
  QZ_tag_t definition = 0;
  if (QZ_ATTDEF_find(QZ_ATTDEF_no_merge_name, &definition) != QZ_ERROR_no_errors || !definition) return false;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    int n = 0;
    QZ_tag_t *held = nullptr;
    EXPECT_EQ(QZ_ENTITY_ask_attribs(e, definition, &n, &held), QZ_ERROR_no_errors);
    if (held) QZ_MEMORY_free(held);
    if (n > 0) return true;
  }
  return false;
}

// Each seam of the rim ends in a corner where its flat meets the two walls' outer faces (walls
// convex, wall feet concave): the corner piece is cut on the other layer, where the flat is split
// by the seam's partner, so the piece's faces meet across that seam. With c the half gap, each
// seam takes the block (T + 2c)^2 T at the corner less the box's hollow c^2 T inside it, and the
// slot from c short of the corner to the rim's edge, (10 + c) 2c T, less its overlap 2c 2c T with
// the block. All four in one call: each rip's boolean merged the faces across the seams still
// listed, which were then lost (one seam ripped of four), and the piece's faces never met (none).
TEST(FlatRip, SeamsOfARimIntoTheCornersOfTheWallsRipInOneCall) {
  const double c = 0.25, T = 2;
  const double perSeam = (T + 2 * c) * (T + 2 * c) * T - c * c * T + (10 + c) * 2 * c * T - 2 * c * 2 * c * T;
  const QZ_tag_t box = rimbox::Make();
  ASSERT_NEAR(kfix::Volume(box), rimbox::kVolume, 1e-6);
  std::vector<int32_t> seams = rimbox::Seams(box);
  ASSERT_EQ(seams.size(), 4u);
  ASSERT_EQ(ZB_api_EdgeRip(static_cast<int32_t>(box), seams.data(), 4, 2 * c, 4, 7), 0);
  kfix::ExpectValid(box);
  EXPECT_NEAR(rimbox::kVolume - kfix::Volume(box), 4 * perSeam, 1e-6);
  EXPECT_EQ(SolidRegions(box), 1);  // the walls still hold the rim's pieces
  EXPECT_FALSE(AnyEdgeHeldFromMerge(box));
  EXPECT_FALSE(AnyFaceIndexed(box));
}

}  // namespace

}  // namespace edge_rip_test
