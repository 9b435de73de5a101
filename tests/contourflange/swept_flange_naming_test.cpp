// Names of a contour flange swept along its connect edge: the L profile (48 flat, bend R 2, 28 up)
// at x 50..100 swept a quarter turn about z and thickened by 2 away from the bend's centre, its
// profile edges carrying the segment ids 11, 12 and 13. The caps, the two end faces and every pair
// are named, and each layer's deformed regions are linked from the flat leg to the wall.
#include "contourflange/swept_flange_naming.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "contourflange/profile_checks.h"
#include "contour_test_parts.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "moniker/monikers.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/marker_attributes.h"

namespace swept_flange_naming_test {

namespace {

using kfix::Ask;

struct SweptL {
  QZ_tag_t body = 0;
  std::vector<int> sheet, thick;  // pairs in the order flat leg, bend, wall
  TAG_LIST startCaps, endCaps;    // in the plane y = 0 where the sweep starts, and x = 0
  int startFace = 0, endFace = 0;  // the flat leg's free end, the wall's top
  int connect = 0;                 // the flat leg's inner run-wise edge
};

bool Near(double a, double b) { return std::fabs(a - b) < 1e-6; }

SweptL MakeSweptL(bool roundedCorner) {
  SweptL l;
  l.body = cftest::LWireAt50();
  EXPECT_TRUE(l.body);
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, l.body)) {
    const QZ_BOX_t b = ktest::Box(e);
    const int id = Near(b.coord[5], 0) ? 11 : Near(b.coord[0], 100) ? 13 : 12;
    EXPECT_EQ(KrMMNKRSetSegmentId(0, static_cast<int>(e), id, 0), 0);
    if (id == 12 && roundedCorner) {
      EXPECT_EQ(KrMSMPutAttribute(static_cast<int>(e), TWSMProfileBlendArc), 0);
    }
  }
  const QZ_AXIS1_sf_t axis{QZ_VECTOR_t{{0, 0, 0}}, QZ_VECTOR_t{{0, 0, 1}}};
  EXPECT_EQ(QZ_BODY_spin(l.body, &axis, -M_PI / 2, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr), 0);
  int count = 0;
  QZ_tag_t *sheet = nullptr, *thick = nullptr;
  EXPECT_EQ(QZ_BODY_thicken(l.body, 0, 2, 1e-8, QZ_LOGICAL_false, &count, &sheet, &thick), 0);
  const std::vector<QZ_tag_t> s = kfix::Take(count, sheet), t = kfix::Take(count, thick);
  // Pairs by height: the flat leg lies lowest, the wall reaches highest.
  std::vector<int> order = {0, 1, 2};
  auto top = [&](int i) { return ktest::Box(s[i]).coord[5]; };
  std::sort(order.begin(), order.end(), [&](int a, int b) { return top(a) < top(b); });
  for (int i : order) {
    l.sheet.push_back(static_cast<int>(s[i]));
    l.thick.push_back(static_cast<int>(t[i]));
  }
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, l.body)) {
    const int face = static_cast<int>(f);
    if (std::count(l.sheet.begin(), l.sheet.end(), face) || std::count(l.thick.begin(), l.thick.end(), face)) continue;
    const QZ_BOX_t b = ktest::Box(f);
    if (Near(b.coord[1], 0) && Near(b.coord[4], 0)) l.startCaps.add(face);
    else if (Near(b.coord[0], 0) && Near(b.coord[3], 0)) l.endCaps.add(face);
    else if (b.coord[5] < 1e-6) l.startFace = face;
    else l.endFace = face;
  }
  for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, static_cast<QZ_tag_t>(l.startFace)))
    if (Near(ktest::Box(e).coord[2], 0) && Near(ktest::Box(e).coord[5], 0)) l.connect = static_cast<int>(e);
  return l;
}

int Fab(int face) {
  int a = 0;
  EXPECT_TRUE(TWSMGetFABAttributeTag(face, &a));
  return a;
}

bool SameId(const TWSMID &a, const TWSMID &b) { return a.word0 == b.word0 && a.word1 == b.word1; }

TWSMID IdOf(int face) {
  int a = Fab(face);
  TWSMID id{};
  EXPECT_EQ(TWSMFABAttrGetId(&a, &id), 0);
  return id;
}

std::vector<int> ContourWords(int face) {
  std::vector<KrMBindDataRecord> records;
  if (KrMGetBindData(face, &records) < 0) return {};
  for (const KrMBindDataRecord &r : records)
    if (r.bindFunction == "KrMContourBpFun") return r.words;
  return {};
}

TWSMSweptFlangeFaces FacesOf(const SweptL &l) {
  return {.startCaps = &l.startCaps,
          .endCaps = &l.endCaps,
          .startFace = l.startFace,
          .endFace = l.endFace,
          .n = static_cast<int>(l.sheet.size()),
          .thickFaces = l.thick.data(),
          .sheetFaces = l.sheet.data()};
}

TWSMSweptFlangeNaming Naming(int smLayer) {
  return {.namingContext = 0,
          .namingOwner = 0,
          .capIndex = -1,
          .partBody = 0,
          .smLayer = smLayer,
          .layerTransform = TWMathIdentityTmat(),
          .deformFlag = 0};
}

TEST(SweptFlangeNaming, CapsEndsPairsAndTheRegionChain) {
  const SweptL l = MakeSweptL(false);
  ASSERT_EQ(l.sheet.size(), 3u);
  ASSERT_EQ(l.startCaps.count(), 3);
  ASSERT_EQ(l.endCaps.count(), 3);
  ASSERT_TRUE(l.startFace && l.endFace && l.connect);
  const TWSMSweptFlangeFaces faces = FacesOf(l);
  ASSERT_EQ(TWSMNameAndAttributeSweptContourFlange(static_cast<int>(l.body), l.connect, faces, Naming(1)), 0);
  KrMMonikerName name{};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(KrMGetMoniker(l.startCaps[i], &name), 0);
    EXPECT_EQ(name.kind, KrMMonikerTopCap);
    ASSERT_EQ(KrMGetMoniker(l.endCaps[i], &name), 0);
    EXPECT_EQ(name.kind, KrMMonikerBottomCap);
  }
  EXPECT_EQ(ContourWords(l.startFace), (std::vector<int>{1, 2, 203, 0, 0}));
  EXPECT_EQ(ContourWords(l.endFace), (std::vector<int>{1, 2, 204, 0, 0}));
  // Each sheet face after the profile edge it grew from; its partner related to it.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(KrMGetMoniker(l.sheet[i], &name), 0);
    EXPECT_EQ(name.kind, KrMMonikerLateral);
    EXPECT_EQ(name.value, 11 + i);
    ASSERT_EQ(KrMGetMoniker(l.thick[i], &name), 0);
    EXPECT_EQ(name.kind, KrMMonikerRelated);
  }
  // The bend pair alone is a deform bend; the flat leg and the wall are webs.
  EXPECT_TRUE(TWSMHasSMDeformWebAttribute(l.sheet[0], nullptr));
  EXPECT_TRUE(TWSMHasSMDeformBendAttribute(l.sheet[1], nullptr));
  EXPECT_TRUE(TWSMHasSMDeformBendAttribute(l.thick[1], nullptr));
  EXPECT_TRUE(TWSMHasSMDeformWebAttribute(l.thick[2], nullptr));
  // Each layer runs flat -> bend -> wall: Face2Id the next region, Face1Id the one before.
  for (const std::vector<int> *layer : {&l.sheet, &l.thick}) {
    const std::vector<int> &f = *layer;
    TWSMID next{}, before{};
    for (int i = 0; i < 2; ++i) {
      int a = Fab(f[i]), b = Fab(f[i + 1]);
      ASSERT_EQ(TWSMFABAttrGetFace2Id(&a, &next), 0);
      ASSERT_EQ(TWSMFABAttrGetFace1Id(&b, &before), 0);
      EXPECT_TRUE(SameId(next, IdOf(f[i + 1])));
      EXPECT_TRUE(SameId(before, IdOf(f[i])));
    }
  }
}

TEST(SweptFlangeNaming, RoundedCornersRunningIdsAndRefusals) {
  // The bend swept from a rounded corner is named after the profile edges on either side.
  const SweptL l = MakeSweptL(true);
  const TWSMSweptFlangeFaces faces = FacesOf(l);
  ASSERT_EQ(TWSMNameAndAttributeSweptContourFlange(static_cast<int>(l.body), l.connect, faces, Naming(1)), 0);
  EXPECT_EQ(ContourWords(l.sheet[1]), (std::vector<int>{1, 1, 201, 11, 13}));
  EXPECT_EQ(ContourWords(l.thick[1]), (std::vector<int>{1, 1, 202, 11, 13}));

  // Without caps no pair has a start edge: the pairs take -2, -3, -4 in their order, and on
  // layer 2 the sheet faces lie on layer 2.
  const SweptL bare = MakeSweptL(false);
  const TAG_LIST none;
  const TWSMSweptFlangeFaces uncapped{.startCaps = &none,
                                      .endCaps = &none,
                                      .startFace = 0,
                                      .endFace = 0,
                                      .n = 3,
                                      .thickFaces = bare.thick.data(),
                                      .sheetFaces = bare.sheet.data()};
  ASSERT_EQ(TWSMNameAndAttributeSweptContourFlange(static_cast<int>(bare.body), bare.connect, uncapped, Naming(2)), 0);
  for (int i = 0; i < 3; ++i) {
    KrMMonikerName name{};
    ASSERT_EQ(KrMGetMoniker(bare.sheet[i], &name), 0);
    EXPECT_EQ(name.value, -2 - i);
    int a = Fab(bare.sheet[i]), layer = 0;
    ASSERT_EQ(TWSMFABAttrGetLayer(&a, &layer), 0);
    EXPECT_EQ(layer, 2);
  }
  // A pair that cannot take its attributes (its thickened face carries a face attribute already)
  // fails the naming instead of passing for a finished flange.
  const SweptL taken = MakeSweptL(false);
  int placed = 0;
  ASSERT_TRUE(TWSMPlaceSMFaceAttribute(taken.thick[2], &placed).Success());
  EXPECT_EQ(TWSMNameAndAttributeSweptContourFlange(static_cast<int>(taken.body), taken.connect, FacesOf(taken),
                                                   Naming(1)),
            static_cast<int>(0x80004005));
  // A connect edge that is not between two faces is refused.
  EXPECT_EQ(TWSMNameAndAttributeSweptContourFlange(static_cast<int>(bare.body), 0, uncapped, Naming(2)),
            static_cast<int>(0x80004005));
}

}  // namespace

}  // namespace swept_flange_naming_test
