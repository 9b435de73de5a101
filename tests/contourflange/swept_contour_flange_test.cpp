// A contour flange on a curved connect edge: the L profile (48 flat from x = 50, corner rounded
// R 2, 28 up at x = 100) on the top arc edge of a quarter cylinder (r 50, z -2..0) is swept a
// quarter turn about z and thickened by 2 away from the bend's centre. By Pappus the solid is
// (pi/2)(96*74 + 56*101 + 294 pi + 56/3): the flat 2 x 48 at r 74, the wall 2 x 28 at r 101 and the
// quarter annulus 2..4 whose first moment about its axis at r 98 is 3 pi 98 + 56/3.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "contour_test_parts.h"
#include "contourflange/contour_flange_body.h"
#include "contourflange/profile_checks.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/marker_attributes.h"
#include "tinsmith/zb_api.h"

namespace swept_contour_flange_test {

namespace {

using kfix::Ask;

const double kSweptL = M_PI / 2 * (96 * 74 + 56 * 101 + 294 * M_PI + 56.0 / 3);

struct ArcPart {
  QZ_tag_t body = 0, arc = 0;  // the quarter cylinder and its top arc edge (50,0,0) -> (0,50,0)
};

ArcPart MakeArcPart() {
  ArcPart p;
  const QZ_VECTOR_t pts[4] = {{{0, 0, -2}}, {{50, 0, -2}}, {{50, 0, 0}}, {{0, 0, 0}}};
  const QZ_BODY_sheet_planar_o_t po{1, {{{0, 0, 0}}, {{0, -1, 0}}}};
  EXPECT_EQ(QZ_BODY_create_sheet_planar(4, pts, &po, &p.body), 0);
  const QZ_AXIS1_sf_t axis{QZ_VECTOR_t{{0, 0, 0}}, QZ_VECTOR_t{{0, 0, 1}}};
  EXPECT_EQ(QZ_BODY_spin(p.body, &axis, M_PI / 2, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr), 0);
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, p.body)) {
    const QZ_BOX_t b = ktest::Box(e);
    if (std::fabs(b.coord[3] - 50) < 1e-9 && std::fabs(b.coord[4] - 50) < 1e-9 && std::fabs(b.coord[2]) < 1e-9)
      p.arc = e;
  }
  return p;
}

// The polyline L whose edges carry the segment ids 1 (flat) and 2 (wall), its ends and its corner
// marked as the profile checks mark them.
QZ_tag_t MarkedL(int *flatEdge) {
  const QZ_tag_t wire = cftest::SegmentedProfile({{50, 0, 0}, {100, 0, 0}, {100, 0, 30}});
  for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, wire)) {
    const QZ_BOX_t b = ktest::Box(v);
    const int marker = b.coord[5] > 1 ? TWSMProfileEndVertex
                       : b.coord[0] < 51 ? TWSMProfileStartVertex
                                         : TWSMProfileCornerPositive;
    EXPECT_EQ(KrMSMPutAttribute(static_cast<int>(v), marker), 0);
  }
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, wire))
    if (ktest::Box(e).coord[5] < 1e-9) *flatEdge = static_cast<int>(e);
  return wire;
}

TWSMContourFlangeBodyRequest SweptRequest(const ArcPart &part, int flatEdge, int smLayer) {
  return {.bendRadius = 2,
          .thickness = 2,
          .direction = {0, 1, 0},
          .startEdge = flatEdge,
          .material = {0, 0, -1},
          .side = 2,
          .start = {50, 0, 0},
          .end = {0, 50, 0},
          .radiiSwapped = 0,
          .layerTransform = TWMathIdentityTmat(),
          .namingOwner = 0,
          .namingTag = 0,
          .partBody = static_cast<int>(part.body),
          .endCondition = 44,
          .mitres = {},
          .endFlag = 0,
          .nameStraightRun = 0,
          .featureType = 56,
          .computeVersion = 8,
          .connectEdge = static_cast<int>(part.arc),
          .straightConnectEdge = 0,
          .smLayer = smLayer};
}

int Fab(int face) {
  int a = 0;
  EXPECT_TRUE(TWSMGetFABAttributeTag(face, &a));
  return a;
}

TEST(SweptContourFlange, QuarterTurnOnAnArcEdgeMeasuredAndAttributed) {
  for (const int smLayer : {1, 2}) {
    SCOPED_TRACE(smLayer);
    const ArcPart part = MakeArcPart();
    ASSERT_TRUE(part.arc);
    int flat = 0;
    int body = static_cast<int>(MarkedL(&flat));
    PartOutcome outcome;
    ASSERT_EQ(TWSMBuildContourFlangeBodyFromProfile(&outcome, &body, SweptRequest(part, flat, smLayer)).GetStatus(),
              0);
    QZ_tag_t solid = static_cast<QZ_tag_t>(body);
    EXPECT_NEAR(kfix::Volume(solid), kSweptL, 1e-9 * kSweptL);
    EXPECT_NEAR(kSweptL, 21523.5145, 1e-4);
    kfix::ExpectValid(solid);
    int type = 0;
    ASSERT_EQ(QZ_BODY_ask_type(solid, &type), 0);
    EXPECT_EQ(type, QZ_BODY_type_solid_c);
    const QZ_BOX_t box = ktest::Box(solid);
    EXPECT_NEAR(box.coord[3], 102, 1e-6);
    EXPECT_NEAR(box.coord[4], 102, 1e-6);
    EXPECT_NEAR(box.coord[2], -2, 1e-6);
    EXPECT_NEAR(box.coord[5], 30, 1e-6);

    // Every face is marked; the pairs are the torus (a deform bend) and the plane and cylinder
    // (deform webs).
    int bends = 0, webs = 0, caps = 0;
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, solid)) {
      const int face = static_cast<int>(f);
      if (KrMSMHasAttributeValue(face, 10002) || KrMSMHasAttributeValue(face, 10003)) ++caps;
      const bool sheet = KrMSMHasAttributeValue(face, 10210);
      if (!sheet && !KrMSMHasAttributeValue(face, 10211)) continue;
      int a = Fab(face), layer = 0;
      ASSERT_EQ(TWSMFABAttrGetLayer(&a, &layer), 0);
      EXPECT_EQ(layer, sheet == (smLayer == 1) ? 1 : 2);
      if (TWSMHasSMDeformBendAttribute(face, nullptr)) {
        ++bends;
        double r = 0, nf = 0;
        int props = 0;
        ASSERT_EQ(TWSMFABAttrGetRadius(&a, &r), 0);
        ASSERT_EQ(TWSMFABAttrGetNF(&a, &nf), 0);
        ASSERT_EQ(TWSMFABAttrGetProps(&a, &props), 0);
        EXPECT_NEAR(nf, 0.33, 1e-12);
        EXPECT_NEAR(r, sheet ? 2 : 4, 1e-9);
        EXPECT_TRUE(props & (sheet ? 2 : 4));
        std::vector<int> words;
        std::vector<KrMBindDataRecord> records;
        ASSERT_GE(KrMGetBindData(face, &records), 0);
        for (const KrMBindDataRecord &rec : records)
          if (rec.bindFunction == "KrMContourBpFun") words = rec.words;
        EXPECT_EQ(words, (std::vector<int>{1, 1, sheet ? 201 : 202, 1, 2}));
      } else if (TWSMHasSMDeformWebAttribute(face, nullptr)) {
        ++webs;
        // A web's radius is the distance between its along-run edges: 48 on the flat, 28 up the wall.
        double r = 0;
        ASSERT_EQ(TWSMFABAttrGetRadius(&a, &r), 0);
        const bool wall = ktest::Box(f).coord[5] > 1;
        EXPECT_NEAR(r, wall ? 28 : 48, 1e-9);
        KrMMonikerName name{};
        ASSERT_EQ(KrMGetMoniker(face, &name), 0);
        if (sheet) {
          EXPECT_EQ(name.kind, KrMMonikerLateral);
          EXPECT_EQ(name.value, wall ? 2 : 1);
        } else {
          EXPECT_EQ(name.kind, KrMMonikerRelated);
        }
      }
    }
    EXPECT_EQ(bends, 2);
    EXPECT_EQ(webs, 4);
    EXPECT_EQ(caps, 6);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, solid).size(), 14u);
  }
}

// A run over part of the arc sweeps that part only (0.5 / (pi / 2) of the quarter turn's
// volume); a run whose end is off the arc fails, the part keeps its volume and the slot its
// profile wire.
TEST(SweptContourFlange, ARunOverPartOfTheArcSweepsThatPartOnly) {
  const struct {
    TWPoint3 end;
    int status;
  } rows[] = {{{50 * std::cos(0.5), 50 * std::sin(0.5), 0}, 0}, {{40, 10, 0}, static_cast<int>(0x80004005)}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.status);
    const ArcPart part = MakeArcPart();
    const double before = kfix::Volume(part.body);
    int flat = 0;
    int body = static_cast<int>(MarkedL(&flat));
    TWSMContourFlangeBodyRequest request = SweptRequest(part, flat, 1);
    request.end = row.end;
    PartOutcome outcome;
    EXPECT_EQ(TWSMBuildContourFlangeBodyFromProfile(&outcome, &body, request).GetStatus(), row.status);
    EXPECT_NEAR(kfix::Volume(part.body), before, 1e-9 * before);
    int type = 0;
    ASSERT_EQ(QZ_BODY_ask_type(static_cast<QZ_tag_t>(body), &type), 0);
    if (row.status != 0) {
      EXPECT_EQ(type, QZ_BODY_type_wire_c);
      continue;
    }
    EXPECT_EQ(type, QZ_BODY_type_solid_c);
    kfix::ExpectValid(static_cast<QZ_tag_t>(body));
    EXPECT_NEAR(kfix::Volume(static_cast<QZ_tag_t>(body)), 0.5 / (M_PI / 2) * kSweptL, 1e-9 * kSweptL);
  }
}

// The same flange as a host makes it: a quarter-disc tab (r 50, z 0..2) and the L on its top
// arc edge, the extent on a round edge being the angle it turns through. The flange continues
// the tab's top face and is united with the tab at the arc edge's face.
struct QuarterTab {
  QZ_tag_t body = 0, arc = 0;
};

QuarterTab MakeQuarterTab() {
  QuarterTab t;
  t.body = kbt::PolylineWire({{0, 0, 0}, {50, 0, 0}});
  const QZ_AXIS1_sf_t axis{QZ_VECTOR_t{{0, 0, 0}}, QZ_VECTOR_t{{0, 0, 1}}};
  EXPECT_EQ(QZ_BODY_spin(t.body, &axis, M_PI / 2, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ZB_api_create_tab(t.body, 0, 0, 1, 2, 1), 0);
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, t.body)) {
    const QZ_BOX_t b = ktest::Box(e);
    if (std::fabs(b.coord[3] - 50) < 1e-9 && std::fabs(b.coord[4] - 50) < 1e-9 && std::fabs(b.coord[2] - 2) < 1e-9)
      t.arc = e;
  }
  return t;
}

int ArcFlange(const QuarterTab &t, double turn) {
  const QZ_tag_t profile = cftest::SegmentedProfile({{50, 0, 2}, {100, 0, 2}, {100, 0, 32}});
  return ZB_api_secondary_contour_flange(static_cast<int>(t.body), static_cast<int>(profile),
                                         static_cast<int>(t.arc), 2, 2, 0, 2, 0, 1, 0, turn, 13, 0, 0.5, 51, 2, 2, 56,
                                         44, 76, 76, 0, 0, 0, 0, 0, 0, 0, 8, 0, nullptr, 0, nullptr);
}

// The profile straight up or down from the arc's start to the height, bent off the arc (T 2, R 2)
// through the turn.
int BentArcFlange(const QuarterTab &t, double to, double turn) {
  const QZ_tag_t profile = cftest::SegmentedProfile({{50, 0, 2}, {50, 0, to}});
  return ZB_api_secondary_contour_flange(static_cast<int>(t.body), static_cast<int>(profile),
                                         static_cast<int>(t.arc), 2, 2, 0, 2, 0, 1, 0, turn, 13, 0, 0.5, 51, 2, 2, 56,
                                         44, 76, 76, 0, 0, 0, 0, 0, 0, 0, 8, 0, nullptr, 0, nullptr);
}

TEST(SweptContourFlange, ThroughTheExportOnAQuarterTab) {
  const QuarterTab t = MakeQuarterTab();
  ASSERT_TRUE(t.arc);
  const double tab = 1250 * M_PI;
  ASSERT_NEAR(kfix::Volume(t.body), tab, 1e-9 * tab);
  ASSERT_EQ(ArcFlange(t, M_PI / 2), 0);
  EXPECT_NEAR(kfix::Volume(t.body), tab + kSweptL, 1e-9 * (tab + kSweptL));
  kfix::ExpectValid(t.body);
  const QZ_BOX_t box = ktest::Box(t.body);
  EXPECT_NEAR(box.coord[3], 102, 1e-6);
  EXPECT_NEAR(box.coord[5], 32, 1e-6);
  // The torus pair keeps its deform-bend radii.
  int bends = 0;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, t.body)) {
    if (!TWSMHasSMDeformBendAttribute(static_cast<int>(f), nullptr)) continue;
    ++bends;
    int a = Fab(static_cast<int>(f));
    double r = 0;
    ASSERT_EQ(TWSMFABAttrGetRadius(&a, &r), 0);
    EXPECT_TRUE(std::fabs(r - 2) < 1e-9 || std::fabs(r - 4) < 1e-9) << r;
  }
  EXPECT_EQ(bends, 2);
}

// A turn of 0.5 that ends inside the arc: the run's ends are imprinted on the arc and the part
// of it between them is swept. The L along the run adds 0.5 / (pi / 2) of the quarter turn's
// volume. Bent up or down, the tab is cut back to the bend's start radius c over the run and a
// relief goes through the tab where the bend ends inside the arc: what the bottom face lost
// beyond the strip, times T, is all the Pappus figure (tab, bend, wall) misses.
TEST(SweptContourFlange, ARunOverPartOfTheArcMeasuresByPappus) {
  constexpr double kTurn = 0.5, kT = 2;
  {
    const QuarterTab t = MakeQuarterTab();
    ASSERT_TRUE(t.arc);
    ASSERT_EQ(ArcFlange(t, kTurn), 0);
    kfix::ExpectValid(t.body);
    EXPECT_EQ(kfix::SolidRegions(t.body), 1);
    const double volume = 1250 * M_PI + kTurn / (M_PI / 2) * kSweptL;
    EXPECT_NEAR(kfix::Volume(t.body), volume, 1e-9 * volume);
    const QZ_BOX_t box = ktest::Box(t.body);
    EXPECT_NEAR(box.coord[3], 102, 1e-6);
    EXPECT_NEAR(box.coord[5], 32, 1e-6);
  }
  const struct {
    double to, c, zc;  // profile end height, the bend's start radius, its axis circle's height
  } rows[] = {{40, 48, 4}, {-36, 46, -2}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.to);
    const QuarterTab t = MakeQuarterTab();
    ASSERT_TRUE(t.arc);
    ASSERT_EQ(BentArcFlange(t, row.to, kTurn), 0);
    kfix::ExpectValid(t.body);
    EXPECT_EQ(kfix::SolidRegions(t.body), 1);
    double bottom = 0;
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, t.body)) {
      const QZ_BOX_t b = ktest::Box(f);
      if (b.coord[2] > -1e-9 && b.coord[5] < 1e-9) bottom += kbt::Area(f);
    }
    const double strip = kTurn / 2 * (2500 - row.c * row.c);
    const double relief = 625 * M_PI - strip - bottom;
    EXPECT_GT(relief, 2 * 2);  // at least the relief's width times its depth
    const double h = std::fabs(row.to - row.zc);
    const double pappus = kT * (625 * M_PI - strip) + kTurn * (3 * M_PI * row.c + 56.0 / 3) + kTurn * 2 * (row.c + 3) * h;
    EXPECT_NEAR(kfix::Volume(t.body) + kT * relief, pappus, 1e-9 * pappus);
  }
}

// A flange bent off the arc edge (the profile straight up or down from it, square to the tab) of
// the tab as a spun wire makes it: its planes sit on left-handed frames, which once gave the top
// face's normal as -z and the flange the wrong bend side (refused, 900). By Pappus, as on the
// mirrored tab: up 2988 pi + 72 pi^2 + 28 pi / 3, down 2724 pi + 69 pi^2 + 28 pi / 3.
TEST(SweptContourFlange, ABentFlangeOffTheSpunTabsArcMeasuresByPappus) {
  const struct {
    double to, volume;
  } rows[] = {{40.0, 2988 * M_PI + 72 * M_PI * M_PI + 28 * M_PI / 3},
              {-36.0, 2724 * M_PI + 69 * M_PI * M_PI + 28 * M_PI / 3}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.to);
    const QuarterTab t = MakeQuarterTab();
    ASSERT_TRUE(t.arc);
    ASSERT_EQ(BentArcFlange(t, row.to, M_PI / 2), 0);
    kfix::ExpectValid(t.body);
    EXPECT_EQ(kfix::SolidRegions(t.body), 1);
    EXPECT_NEAR(kfix::Volume(t.body), row.volume, 1e-9 * row.volume);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, t.body).size(), 13u);
    int bends = 0;
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, t.body)) bends += TWSMHasSMDeformBendAttribute(static_cast<int>(f), nullptr) ? 1 : 0;
    EXPECT_EQ(bends, 2);
  }
}

}  // namespace

}  // namespace swept_contour_flange_test
