// Bend reliefs measured on a tab 200 x 150 x 2 (x 0..200, y 0..150, z 0..2): the reference
// (side) face is y = 0, the base face the bottom, and the bend line runs from (20, 4, 0) to
// (180, 4, 0) unless a case says otherwise.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/common.h"
#include "flange/bend_relief.h"
#include "flange/bend_relief_wire.h"
#include "flange_tool_fixtures.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/monikers.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal_fixtures.h"

namespace bend_relief_test {

namespace {

using flangetest::ExpectBox;
using flangetest::MakeTab;
using flangetest::SessionBodies;
using flangetest::TabPart;

constexpr double kTol = 1e-6;



int CurvedFaces(QZ_tag_t body) {
  int n = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    QZ_class_t cls = 0;
    EXPECT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
    EXPECT_EQ(QZ_ENTITY_ask_class(surf, &cls), 0);
    if (cls != QZ_CLASS_plane) ++n;
  }
  return n;
}

// The end words of the new-bend-relief records on the body's faces.
std::vector<int> EndWords(QZ_tag_t body) {
  std::vector<int> words;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    std::vector<KrMBindDataRecord> records;
    EXPECT_EQ(KrMGetBindData(f, &records), 0);
    for (const auto &r : records)
      if (r.bindFunction == std::string("KrMNewBRBpFunc")) words.push_back(r.words[3]);
  }
  return words;
}

struct WireRun {
  int status = 0;
  int s1 = 1, s2 = 1;
  double P1[3] = {20, 4, 0}, P2[3] = {180, 4, 0};
  TAG_LIST reliefs, discards;
};

void RunWire(const TabPart &tab, WireRun *r, int type, double W, double D, int version = 7, int discard = 0,
             int extend = 0) {
  r->status = TWSMCreateBendReliefWire(tab.body, tab.side, tab.bottom, 0, 0, r->P1, r->P2, 2.0, &r->s1, &r->s2, type, W,
                                       D, 0, 1, 2, &r->reliefs, discard, &r->discards, M_PI / 2, 0, 0, 0, 0, 0, version,
                                       0, 0, extend, 0);
}

class BendReliefs : public flangetest::ToolTest {};

TEST_F(BendReliefs, WireBuildsOneReliefAtEachRelievedEnd) {
  struct Case {
    int type;
    double W, D, volume;
    int curved;
  };
  // Rectangular: W (s + D) t with s = 4; without depth W s t; round: the half disc of diameter W
  // added on the side away from the edge; rip: width 2e-6 and no depth whatever is asked.
  for (const Case &c : {Case{0, 2, 1, 20, 0}, Case{0, 2, 0, 16, 0}, Case{52, 2, 1, 20 + M_PI, 1},
                        Case{53, 2, 1, 1.6e-5, 0}}) {
    const TabPart tab = MakeTab();
    WireRun r;
    RunWire(tab, &r, c.type, c.W, c.D);
    ASSERT_GE(r.status, 0) << c.type;
    ASSERT_EQ(r.reliefs.valid_count(), 2) << c.type;
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(kfix::Volume(r.reliefs[i]), c.volume, 1e-8) << c.type;
      EXPECT_EQ(CurvedFaces(r.reliefs[i]), c.curved) << c.type;
    }
    const QZ_BOX_t box = ktest::Box(r.reliefs[0]);
    EXPECT_NEAR(box.coord[1], 0, kTol);  // every relief reaches the edge
    EXPECT_NEAR(box.coord[2], 0, kTol);
    EXPECT_NEAR(box.coord[5], 2, kTol);
    if (c.type == 53) {
      for (int i = 0; i < 2; ++i) {
        TAG_LIST rip;
        const int relief = r.reliefs[i];
        ASSERT_EQ(TWSMGetRipReliefFaces(&relief, &rip), 0);
        EXPECT_EQ(rip.valid_count(), static_cast<int>(kfix::Ask(QZ_BODY_ask_faces, relief).size()));
      }
    }
  }
}

TEST_F(BendReliefs, WireMarksTheInnerCornersAndNamesTheEnds) {
  const TabPart tab = MakeTab();
  WireRun r;
  RunWire(tab, &r, 0, 2, 1);
  ASSERT_GE(r.status, 0);
  ASSERT_EQ(r.reliefs.valid_count(), 2);
  ExpectBox(r.reliefs[0], {18, 0, 0, 20, 5, 2});
  ExpectBox(r.reliefs[1], {180, 0, 0, 182, 5, 2});
  struct Expect {
    int relief, marker;
    double x;
    int end;
  };
  for (const Expect &e : {Expect{0, 10220, 20, 110}, Expect{1, 10231, 180, 111}}) {
    TAG_LIST vertices;
    ASSERT_EQ(KrMSMFindVerticesWithAttributeValue(r.reliefs[e.relief], e.marker, &vertices), 0);
    ASSERT_EQ(vertices.valid_count(), 1);
    ExpectBox(vertices[0], {e.x, 0, 0, e.x, 0, 0});
    const std::vector<int> ends = EndWords(r.reliefs[e.relief]);
    ASSERT_FALSE(ends.empty());
    for (int w : ends) EXPECT_EQ(w, e.end);
  }
  // The reference face and the bend edge carry the feature's markers.
  EXPECT_EQ(KrMSMHasAttributeValue(tab.side, 10004), 1);
}

TEST_F(BendReliefs, EndsThatMeetTheNeighboursGetNoReliefButADiscardStrip) {
  struct Case {
    int version, discard, discards;
  };
  for (const Case &c : {Case{7, 0, 0}, Case{7, 1, 1}, Case{200, 1, 0}}) {
    const TabPart tab = MakeTab();
    WireRun r;
    r.s1 = r.s2 = 0;
    r.P1[0] = 0, r.P2[0] = 200;
    RunWire(tab, &r, 0, 2, 1, c.version, c.discard);
    ASSERT_GE(r.status, 0) << c.version;
    EXPECT_EQ(r.s1, 2);
    EXPECT_EQ(r.s2, 2);
    EXPECT_EQ(r.reliefs.valid_count(), 0);
    ASSERT_EQ(r.discards.valid_count(), c.discards);
    if (c.discards) {
      EXPECT_NEAR(kfix::Volume(r.discards[0]), 200 * 4 * 2, 1e-6);
      ExpectBox(r.discards[0], {0, 0, 0, 200, 4, 2});
    }
  }
}

// ---- relief body on a part or plate ------------------------------------------------------------

struct BodyRun {
  int status = 0;
  int c1 = 1, c2 = 1;
  double P1[3] = {20, 4, 0}, P2[3] = {180, 4, 0};
  TAG_LIST reliefs;
};

void RunBody(QZ_tag_t body, QZ_tag_t side, QZ_tag_t base, BodyRun *r, int type, double W, double D, int sideCode = 2) {
  r->status = TWSMCreateBendRelief(body, side, base, r->P1, r->P2, 2.0, &r->c1, &r->c2, type, W, D, 0, 0, 0, sideCode,
                                   &r->reliefs, M_PI / 2, 0, 0, 0, 0, 0, 0, 0);
}

TEST_F(BendReliefs, BodyProfilesByEndClassAndDepth) {
  struct Case {
    int type;
    double D, volume;
  };
  // Nine points with depth; the strip lengthened by the width without; round ends add 2 pi to
  // the notches, and without depth (no notches) the strip stays straight.
  for (const Case &c :
       {Case{51, 1, 1320}, Case{51, 0, 1312}, Case{52, 1, 1320 + 2 * M_PI}, Case{52, 0, 1312}}) {
    const TabPart tab = MakeTab();
    BodyRun r;
    RunBody(tab.body, tab.side, tab.bottom, &r, c.type, 2, c.D);
    ASSERT_GE(r.status, 0) << c.type << " " << c.D;
    ASSERT_EQ(r.reliefs.valid_count(), 1);
    EXPECT_NEAR(kfix::Volume(r.reliefs[0]), c.volume, 1e-6) << c.type << " " << c.D;
    const QZ_BOX_t box = ktest::Box(r.reliefs[0]);
    EXPECT_NEAR(box.coord[0], 18, kTol);
    EXPECT_NEAR(box.coord[3], 182, kTol);
    EXPECT_NEAR(box.coord[5], 2, kTol);
    TAG_LIST reference;
    ASSERT_EQ(KrMSMFindAttributeWithThisId(r.reliefs[0], 10004, &reference), 0);
    ASSERT_GE(reference.valid_count(), 1);
  }
}

TEST_F(BendReliefs, BodyOnAPlateIsTheStripBetweenTheBendLineAndTheEdge) {
  // A plate x 20..180, y 0..2, z 0..30 whose edge z = 0 carries the bend line at z = 4.
  const smfix::Plate p = smfix::MakePlate(160, 30, 2);
  // Stand it up: the plate's z becomes y and its y becomes z.
  QZ_tag_t transf = 0;
  const QZ_VECTOR_t origin{{0, 0, 0}}, axis{{1, 0, 0}};
  ASSERT_EQ(QZ_TRANSF_create_rotation(&origin, &axis, M_PI / 2, &transf), 0);
  ASSERT_EQ(QZ_BODY_transform(p.body, transf, 1e-8), 0);
  const QZ_VECTOR_t shift{{100, 2, 15}};
  ASSERT_EQ(QZ_TRANSF_create_translation(&shift, &transf), 0);
  ASSERT_EQ(QZ_BODY_transform(p.body, transf, 1e-8), 0);
  ExpectBox(p.body, {20, 0, 0, 180, 2, 30});
  const QZ_tag_t base = kbt::FaceAt(p.body, 1, 0.0), side = kbt::FaceAt(p.body, 2, 0.0);
  ASSERT_TRUE(base && side);
  BodyRun r;
  r.c1 = r.c2 = 2;
  r.P1[0] = 20, r.P1[1] = 0, r.P1[2] = 4;
  r.P2[0] = 180, r.P2[1] = 0, r.P2[2] = 4;
  RunBody(p.body, side, base, &r, 51, 2, 1, 3);
  ASSERT_GE(r.status, 0);
  ASSERT_EQ(r.reliefs.valid_count(), 1);
  EXPECT_NEAR(kfix::Volume(r.reliefs[0]), 1280, 1e-6);
  ExpectBox(r.reliefs[0], {20, 0, 0, 180, 2, 4});
}

TEST_F(BendReliefs, BodyFailsWhenTheFacesShareNoEdge) {
  const TabPart tab = MakeTab();
  BodyRun r;
  RunBody(tab.body, kbt::FaceAt(tab.body, 2, 2.0), tab.bottom, &r, 51, 2, 1);
  EXPECT_EQ(r.status, TW_E_FAIL);
  EXPECT_EQ(r.reliefs.valid_count(), 0);
}

}  // namespace

namespace {

// A tab grown by united blocks: its coplanar pieces joined into one bottom and one top, and its
// side face on y = 0 that starts at x = 0.
TabPart JoinedTab(TabPart t) {
  EXPECT_EQ(QZ_TOPOL_delete_redundant(t.body), 0);
  t.bottom = kbt::FaceAt(t.body, 2, 0.0);
  EXPECT_EQ(kbt::FacesAt(t.body, 2, 0.0).size(), 1u);
  for (QZ_tag_t f : kbt::FacesAt(t.body, 1, 0.0)) {
    const QZ_BOX_t box = ktest::Box(f);
    if (box.coord[0] > -1e-9) t.side = f;
  }
  return t;
}

// The tab with a block x -50..0, y -30..150 beside it: the bottom is L-shaped and the bend
// edge y = 0 ends at the concave corner (0, 0).
TabPart MakeNotchedTab() {
  TabPart t = MakeTab();
  QZ_tag_t block = kbt::Block(50, 180, 2, -25, 60, 0);
  QZ_BODY_boolean_o_t options;
  QZ_BODY_boolean_o_m(&options);
  options.function = QZ_boolean_unite_c;
  QZ_boolean_r_t results{};
  EXPECT_EQ(QZ_BODY_boolean_2(t.body, 1, &block, &options, nullptr, &results), 0);
  EXPECT_EQ(QZ_boolean_r_f(&results), 0);
  return JoinedTab(t);  // one L-shaped bottom and top
}

TEST_F(BendReliefs, ExtensionOnlyAtAConcaveCorner) {
  struct Case {
    bool notched;
    int reliefs;
    double extensionVolume;
  };
  // At the concave corner the relief reaching past it is extended along the neighbour edge up to
  // its far end: the strip x -1..0, y -30..0; the plain tab's corner is convex.
  for (const Case &c : {Case{true, 3, 60}, Case{false, 2, 0}}) {
    const TabPart tab = c.notched ? MakeNotchedTab() : MakeTab();
    ASSERT_TRUE(tab.side && tab.bottom);
    WireRun r;
    r.P1[0] = 1;
    r.status = TWSMCreateBendReliefWire(tab.body, tab.side, tab.bottom, 0, 0, r.P1, r.P2, 2.0, &r.s1, &r.s2, 0, 2, 1, 0,
                                        1, 2, &r.reliefs, 0, &r.discards, M_PI / 2, 0, 0, 0, 0, 0, 7, 1, 0, 1, 0);
    ASSERT_GE(r.status, 0) << c.notched;
    ASSERT_EQ(r.reliefs.valid_count(), c.reliefs) << c.notched;
    if (c.extensionVolume > 0) {
      EXPECT_NEAR(kfix::Volume(r.reliefs[1]), c.extensionVolume, 1e-6);
      ExpectBox(r.reliefs[1], {-1, -30, 0, 0, 0, 2});
    }
  }
}

}  // namespace

namespace {

// A disc of radius 50 and thickness 2 on z = 0: its bend edge is the bottom circle.
struct Disc {
  QZ_tag_t body = 0, bottom = 0, rim = 0;
};

Disc MakeDisc() {
  Disc d;
  const QZ_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  EXPECT_EQ(QZ_BODY_create_solid_cyl(50, 2, &basis, &d.body), 0);
  d.bottom = kbt::FaceAt(d.body, 2, 0.0);
  const QZ_tag_t top = kbt::FaceAt(d.body, 2, 2.0);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, d.body))
    if (f != d.bottom && f != top) d.rim = f;
  EXPECT_EQ(TWSMPairLayerFaces(d.bottom, top), 0);
  EXPECT_TRUE(TWSMPlaceSMPartAttribute(d.body, 2.0));
  return d;
}

TEST_F(BendReliefs, WireOnACurvedEdgeCutsTheSameDepthAndWidth) {
  // The bend line's ends 4 inside the rim at -30 and +30 degrees: a whole circle relieves both
  // ends, each relief W (s + D) t = 2 x 5 x 2 between the rim and 1 beyond the bend line.
  const Disc disc = MakeDisc();
  ASSERT_TRUE(disc.rim);
  WireRun r;
  r.s1 = r.s2 = 0;
  const double a = M_PI / 6;
  r.P1[0] = 46 * std::cos(a), r.P1[1] = -46 * std::sin(a);
  r.P2[0] = 46 * std::cos(a), r.P2[1] = 46 * std::sin(a);
  r.status = TWSMCreateBendReliefWire(disc.body, disc.rim, disc.bottom, 0, 0, r.P1, r.P2, 2.0, &r.s1, &r.s2, 0, 2, 1, 0,
                                      1, 2, &r.reliefs, 0, &r.discards, M_PI / 2, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0);
  ASSERT_GE(r.status, 0);
  EXPECT_EQ(r.s1, 1);
  EXPECT_EQ(r.s2, 1);
  ASSERT_EQ(r.reliefs.valid_count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(kfix::Volume(r.reliefs[i]), 20, 1e-6);
    const QZ_BOX_t box = ktest::Box(r.reliefs[i]);
    EXPECT_NEAR(box.coord[2], 0, 1e-6);
    EXPECT_NEAR(box.coord[5], 2, 1e-6);
    QZ_range_r_t range{};  // reaches the rim
    ASSERT_EQ(QZ_TOPOL_range(r.reliefs[i], disc.rim, nullptr, &range), 0);
    EXPECT_LT(range.distance, 1e-6);
  }
}

}  // namespace

namespace {

TEST_F(BendReliefs, BodyExtendedAlongTheConcaveNeighbourWhenItMayReachIt) {
  struct Case {
    int reach;
    double volume;
  };
  // The nine-point relief from x = -1 to 182 (736 x 2); reaching the neighbour's far end adds the
  // strip x -1..0, y -30..0 at the concave start corner; the end corner is convex.
  for (const Case &c : {Case{0, 1472}, Case{1, 1532}}) {
    const TabPart tab = MakeNotchedTab();
    BodyRun r;
    r.P1[0] = 1;
    r.status = TWSMCreateBendRelief(tab.body, tab.side, tab.bottom, r.P1, r.P2, 2.0, &r.c1, &r.c2, 51, 2, 1, 0, 0, 0,
                                    2, &r.reliefs, M_PI / 2, c.reach, 0, 0, 0, 0, 0, 1);
    ASSERT_GE(r.status, 0) << c.reach;
    ASSERT_EQ(r.reliefs.valid_count(), 1);
    EXPECT_NEAR(kfix::Volume(r.reliefs[0]), c.volume, 1e-6) << c.reach;
  }
}

}  // namespace

namespace {

// The end and position words of each named face of the relief, by the face's outward normal.
std::vector<std::array<int, 5>> NamedFaces(QZ_tag_t relief) {
  std::vector<std::array<int, 5>> out;  // nx, ny, nz, end, position
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, relief)) {
    std::vector<KrMBindDataRecord> records;
    EXPECT_EQ(KrMGetBindData(f, &records), 0);
    double n[3];
    if (records.empty() || !TWGetFaceNormalAtPoint(f, nullptr, n)) continue;
    out.push_back({static_cast<int>(std::lround(n[0])), static_cast<int>(std::lround(n[1])),
                   static_cast<int>(std::lround(n[2])), records[0].words[3], records[0].words[4]});
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(BendReliefs, SideFacesNamedByTheirNormals) {
  // Version 7: the faces across the bend line are 112 / 114 by their side of the flange direction
  // (mirrored at the end relief); the face inside the material is 113 and the one on the edge 115.
  // The caps (top and bottom) are not named.
  const TabPart tab = MakeTab();
  WireRun r;
  RunWire(tab, &r, 0, 2, 1);
  ASSERT_GE(r.status, 0);
  ASSERT_EQ(r.reliefs.valid_count(), 2);
  using F = std::array<int, 5>;
  EXPECT_EQ(NamedFaces(r.reliefs[0]),
            (std::vector<F>{{-1, 0, 0, 110, 112}, {0, -1, 0, 110, 115}, {0, 1, 0, 110, 113}, {1, 0, 0, 110, 114}}));
  EXPECT_EQ(NamedFaces(r.reliefs[1]),
            (std::vector<F>{{-1, 0, 0, 111, 114}, {0, -1, 0, 111, 115}, {0, 1, 0, 111, 113}, {1, 0, 0, 111, 112}}));
}

}  // namespace

namespace {

// The notched tab with its concave corner rounded: beside it x -50..0 for y >= 0 and x -50..-10
// below, and a fillet of radius 10 about (0, -10) from the bend edge's end (0, 0) tangentially
// into the edge x = -10; the bend edge meets the fillet's face smoothly.
TabPart MakeFilletedTab() {
  TabPart t = MakeTab();
  QZ_AXIS2_sf_t basis{{{0, -10, -1}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t round = 0;
  EXPECT_EQ(QZ_BODY_create_solid_cyl(10, 4, &basis, &round), 0);
  QZ_tag_t fillet = kbt::Block(10, 10, 2, -5, -5, 0);
  QZ_BODY_boolean_o_t options;
  QZ_BODY_boolean_o_m(&options);
  options.function = QZ_boolean_subtract_c;
  QZ_boolean_r_t results{};
  EXPECT_EQ(QZ_BODY_boolean_2(fillet, 1, &round, &options, nullptr, &results), 0);
  EXPECT_EQ(QZ_boolean_r_f(&results), 0);
  const QZ_tag_t tools[3] = {kbt::Block(50, 150, 2, -25, 75, 0), kbt::Block(40, 30, 2, -30, -15, 0), fillet};
  options.function = QZ_boolean_unite_c;
  EXPECT_EQ(QZ_BODY_boolean_2(t.body, 3, tools, &options, nullptr, &results), 0);
  EXPECT_EQ(QZ_boolean_r_f(&results), 0);
  return JoinedTab(t);
}

TEST_F(BendReliefs, ExtensionAtASmoothCornerOnlyFromReliefVersionFour) {
  struct Case {
    int version, reliefs;
  };
  for (const Case &c : {Case{7, 3}, Case{3, 2}}) {
    const TabPart tab = MakeFilletedTab();
    ASSERT_TRUE(tab.side && tab.bottom);
    const int edge = smfix::CommonEdge(tab.bottom, tab.side);
    int fillet = 0;
    for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, tab.bottom))
      if (static_cast<int>(e) != edge && !TWVYIsLinearEdge(e) && ktest::Box(e).coord[3] > -1e-9) fillet = e;
    int kind = -1;
    ASSERT_TRUE(TWSMGetReliefCornerKind(edge, fillet, &kind));
    EXPECT_EQ(kind, 1);
    WireRun r;
    r.P1[0] = 1;
    r.status = TWSMCreateBendReliefWire(tab.body, tab.side, tab.bottom, 0, 0, r.P1, r.P2, 2.0, &r.s1, &r.s2, 0, 2, 1, 0,
                                        1, 2, &r.reliefs, 0, &r.discards, M_PI / 2, 0, 0, 0, 0, 0, c.version, 1, 0, 1,
                                        0);
    ASSERT_GE(r.status, 0) << c.version;
    EXPECT_EQ(r.reliefs.valid_count(), c.reliefs) << c.version;
  }
}

}  // namespace

}  // namespace bend_relief_test
