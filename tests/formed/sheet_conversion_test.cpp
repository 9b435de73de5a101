#include "formed/sheet_conversion.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "sheetmetal/other_layer_pick.h"
#include "sheetmetal/recognition_marks.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"

namespace sheet_conversion_test {

namespace {

void Drop(QZ_tag_t body) { QZ_ENTITY_delete(1, &body); }

bool SameId(const TWSMID &a, const TWSMID &b) { return a.word0 == b.word0 && a.word1 == b.word1; }

struct Bend {
  double radius;
  int props, layer;
  TWSMID id, otherId;
};

Bend BendOf(int entity) {
  Bend b{};
  double nf = 0, angle = 0;
  int kind = 0;
  EXPECT_NE(TWSMGetBendParams(entity, &b.radius, &nf, &angle, &b.props, &kind), 0);
  EXPECT_GE(TWSMGetSMLayer(entity, &b.layer), 0);
  EXPECT_GE(TWSMGetSMID(entity, &b.id), 0);
  EXPECT_GE(TWSMGetOtherLayerSMID(entity, &b.otherId), 0);
  return b;
}

// A sharp thin L without attributes: a base x 0..50, z 0..2 and a leg x 48..50 up to z 30, 20 wide.
QZ_tag_t SharpL() {
  return kbt::Combine(kbt::Block(50, 20, 30, 25, 10, 0), kbt::Block(48, 22, 29, 24, 10, 2), QZ_boolean_subtract_c);
}

QZ_tag_t EdgeAt(QZ_tag_t body, double x, double z) {
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    QZ_BOX_t box{};
    if (QZ_TOPOL_find_box(e, &box) == 0 && std::fabs(box.coord[0] - x) < 1e-9 && std::fabs(box.coord[3] - x) < 1e-9 &&
        std::fabs(box.coord[2] - z) < 1e-9 && std::fabs(box.coord[5] - z) < 1e-9)
      return e;
  }
  return 0;
}

// The recognition of the sharp L from its bottom: the edge pair of the corner becomes the bend to
// make, inner radius R with Props 2 on the concave edge, R + T with Props 4 on the convex one.
TEST(SheetConversion, SharpEdgesOfAThinLBecomeABendPair) {
  struct Case {
    double radius, inner, outer;
  };
  for (const Case &c : {Case{2.0, 2.0, 4.0}, Case{2e-5, 2e-5, 2.00002}}) {
    const QZ_tag_t l = SharpL();
    double thickness = 0;
    int warning = 0, recognised = 1;
    const KrMRecognitionArgs args{.body = l,
                                  .thickness = &thickness,
                                  .bendRadius = c.radius,
                                  .neutralFactor = 0.5,
                                  .warningCode = &warning,
                                  .oldRecognition = 0};
    ASSERT_EQ(KrMRecognizeSheetLayers(args, 0, 0, kbt::FaceAt(l, 2, 0), &recognised), 0);
    EXPECT_NEAR(thickness, 2.0, 1e-9);
    EXPECT_EQ(warning, 0);
    const QZ_tag_t inner = EdgeAt(l, 48, 2), outer = EdgeAt(l, 50, 0);
    ASSERT_TRUE(inner && outer);
    const Bend i = BendOf(inner), o = BendOf(outer);
    EXPECT_NEAR(i.radius, c.inner, 1e-12);
    EXPECT_NEAR(o.radius, c.outer, 1e-12);
    EXPECT_EQ(i.props, TWSMFABPropInner);
    EXPECT_EQ(o.props, TWSMFABPropOuter);
    EXPECT_EQ(o.layer, 1);
    EXPECT_EQ(i.layer, 2);
    EXPECT_TRUE(SameId(i.otherId, o.id));
    EXPECT_TRUE(SameId(o.otherId, i.id));
    // The flanges are paired across the thickness, the side faces marked.
    int layer = 0;
    ASSERT_GE(TWSMGetSMLayer(kbt::FaceAt(l, 0, 50), &layer), 0);
    EXPECT_EQ(layer, 1);
    ASSERT_GE(TWSMGetSMLayer(kbt::FaceAt(l, 0, 48), &layer), 0);
    EXPECT_EQ(layer, 2);
    EXPECT_EQ(TWSMIsThicknessFaceMarked(kbt::FaceAt(l, 1, 0)), 1);
    Drop(l);
  }
}

TEST(SheetConversion, RecognizeOnlyAttributesTheBracketAndOwnsItsFaces) {
  const smfix::LBracket l = smfix::MakeLBracketSolid();
  int body = l.body, warning = 0;
  double thickness = 0;
  TAG_LIST none;
  ASSERT_GE(KrMConvertPartToSheetMetal(0, 0, 0, 77, &warning, 4, &body, l.outerFlat1, &none, 44, 1, 1, 1, 0.5,
                                       &thickness, 1),
            0);
  EXPECT_EQ(body, l.body);
  EXPECT_EQ(TWConvertToSMModeFlag, 0);
  EXPECT_NEAR(thickness, 1.0, 1e-9);
  EXPECT_NEAR(kfix::Volume(l.body), 200 + 7.5 * std::numbers::pi, 1e-6);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, l.body).size(), 10u);
  EXPECT_EQ(warning, 0);
  struct Pair {
    QZ_tag_t layer1, layer2;
  };
  for (const Pair &p : {Pair{l.outerFlat1, l.innerFlat1}, Pair{l.outerBend, l.innerBend}, Pair{l.outerFlat2, l.innerFlat2}}) {
    TWSMID id1{}, id2{}, other1{}, other2{};
    int layer1 = 0, layer2 = 0;
    ASSERT_GE(TWSMGetSMID(p.layer1, &id1), 0);
    ASSERT_GE(TWSMGetSMID(p.layer2, &id2), 0);
    ASSERT_GE(TWSMGetOtherLayerSMID(p.layer1, &other1), 0);
    ASSERT_GE(TWSMGetOtherLayerSMID(p.layer2, &other2), 0);
    ASSERT_GE(TWSMGetSMLayer(p.layer1, &layer1), 0);
    ASSERT_GE(TWSMGetSMLayer(p.layer2, &layer2), 0);
    EXPECT_EQ(layer1, 1);
    EXPECT_EQ(layer2, 2);
    EXPECT_TRUE(SameId(other1, id2));
    EXPECT_TRUE(SameId(other2, id1));
  }
  const Bend outer = BendOf(l.outerBend), inner = BendOf(l.innerBend);
  EXPECT_EQ(outer.props & (TWSMFABPropInner | TWSMFABPropOuter), TWSMFABPropOuter);
  EXPECT_EQ(inner.props & (TWSMFABPropInner | TWSMFABPropOuter), TWSMFABPropInner);
  EXPECT_NEAR(outer.radius, 2.0, 1e-9);
  EXPECT_NEAR(inner.radius, 1.0, 1e-9);
  double partThickness = 0;
  ASSERT_EQ(TWSMGetPartThickness(l.body, &partThickness), 0);
  EXPECT_NEAR(partThickness, 1.0, 1e-12);
  TAG_LIST owned;
  ASSERT_GE(KrMMNKRGetAllFacesOfFeatureWithOid(l.body, 77, &owned), 0);
  EXPECT_EQ(owned.valid_count(), 10);
  Drop(l.body);
}

TEST(SheetConversion, BaseFaceWithoutOppositeFaceFailsAndLeavesTheExportModelAsItWas) {
  // A block 10 x 10 x 10 is no thin part: its faces find their partners 10 away, and its base
  // face finds one, so the check is made on a body whose base face has none: a cylinder's side.
  const QZ_tag_t rod = kfix::MakeCylinder(5, 20);
  QZ_tag_t side = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, rod)) {
    QZ_tag_t surface = 0;
    QZ_class_t klass = 0;
    if (QZ_FACE_ask_surf(f, &surface) == 0 && QZ_ENTITY_ask_class(surface, &klass) == 0 && klass == QZ_CLASS_cyl)
      side = f;
  }
  ASSERT_NE(side, 0);
  int body = rod, warning = 0;
  double thickness = 0;
  TAG_LIST none;
  EXPECT_EQ(KrMConvertPartToSheetMetal(0, 0, 0, 5, &warning, 4, &body, side, &none, 44, 1, 1, 1, 0.5, &thickness, 1),
            static_cast<int>(0x80070057));
  EXPECT_EQ(warning, 4112);
  EXPECT_EQ(TWConvertToSMModeFlag, 0);
  const double volume = kfix::Volume(rod);
  double out = -1;
  EXPECT_EQ(ZB_api_convert_to_SM(rod, nullptr, 0, side, &out, 44, 1, 1, 1, 0.5, 4, 5, 0, 1), 900);
  EXPECT_DOUBLE_EQ(kfix::Volume(rod), volume);
  EXPECT_EQ(out, -1);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, rod)) {
    int attribute = 0;
    EXPECT_FALSE(TWSMGetFABAttributeTag(f, &attribute) && attribute);
  }
  // A null body.
  int nobody = 0;
  EXPECT_EQ(KrMConvertPartToSheetMetal(0, 0, 0, 5, &warning, 4, &nobody, side, &none, 44, 1, 1, 1, 0.5, &thickness, 1),
            static_cast<int>(0x80004005));
  Drop(rod);
}

// A base face that has no body once the rip is done (here one of a body already gone): nothing
// can be recognised, so the conversion fails instead of answering success with the part bare.
TEST(SheetConversion, ABaseFaceWithoutABodyFailsTheConversion) {
  const QZ_tag_t l = SharpL();
  const QZ_tag_t gone = kbt::Block(10, 10, 2, 0, 0, 0);
  const QZ_tag_t deadFace = kbt::FaceAt(gone, 2, 0);
  Drop(gone);
  int body = l, warning = 0;
  double thickness = 0;
  TAG_LIST none;
  for (const int recogniseOnly : {0, 1}) {
    EXPECT_EQ(KrMConvertPartToSheetMetal(0, 0, 0, 5, &warning, 4, &body, deadFace, &none, 44, 1, 1, 2, 0.5, &thickness,
                                         recogniseOnly),
              static_cast<int>(0x80004005));
    EXPECT_EQ(TWConvertToSMModeFlag, 0);
    int flag = 0;
    EXPECT_FALSE(TWSMIsSheetMetalPart(l, &flag) && flag);
    EXPECT_NEAR(kfix::Volume(l), 3120, 1e-9);
  }
  Drop(l);
}

// An open box whose walls meet at sharp, unripped corners: 100 x 60 x 30 outside, 2 thick.
QZ_tag_t UnrippedBox() {
  return kbt::Combine(kbt::Block(100, 60, 30, 50, 30, 0), kbt::Block(96, 56, 30, 50, 30, 2), QZ_boolean_subtract_c);
}

// The walls of an unripped box cannot unfold: recognition meets the bottom's inner bend edges
// meeting at a corner, stops there (4113) and leaves the walls without layers and the sharp edges
// without bends. That is no sheet-metal part, so the conversion must not answer success, in
// either mode; the export leaves the model as it was.
TEST(SheetConversion, AWalkStoppedAtAConflictingBendIsNoSheetMetalPart) {
  for (const int recogniseOnly : {0, 1}) {
    SCOPED_TRACE(recogniseOnly);
    const QZ_tag_t box = UnrippedBox();
    const QZ_tag_t bottom = kbt::FaceAt(box, 2, 0);
    int body = box, warning = 0;
    double thickness = 0;
    TAG_LIST none;
    EXPECT_EQ(KrMConvertPartToSheetMetal(0, 0, 0, 9, &warning, 4, &body, bottom, &none, 44, 1, 1, 2, 0.5, &thickness,
                                         recogniseOnly),
              static_cast<int>(0x80004005));
    EXPECT_EQ(warning, 4113);
    EXPECT_EQ(TWConvertToSMModeFlag, 0);
    int flag = 0;
    EXPECT_FALSE(TWSMIsSheetMetalPart(box, &flag) && flag);
    Drop(box);

    const QZ_tag_t fresh = UnrippedBox();
    const size_t faces = kfix::Ask(QZ_BODY_ask_faces, fresh).size();
    double out = -1;
    EXPECT_EQ(ZB_api_convert_to_SM(fresh, nullptr, 0, kbt::FaceAt(fresh, 2, 0), &out, 44, 1, 1, 2, 0.5, 4, 9, 0,
                                   recogniseOnly),
              900);
    EXPECT_EQ(out, -1);
    EXPECT_DOUBLE_EQ(kfix::Volume(fresh), 100 * 60 * 30 - 96 * 56 * 28);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, fresh).size(), faces);
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, fresh)) {
      int attribute = 0;
      EXPECT_FALSE(TWSMGetFABAttributeTag(f, &attribute) && attribute);
    }
    EXPECT_FALSE(TWSMIsSheetMetalPart(fresh, &flag) && flag);
    Drop(fresh);
  }
}

// Two walls 2 thick and 18 high on a base 50 x 50 x 2, along two sides and 3 apart at the corner:
// recognition marks both sharp edge pairs as bends, but none can be made (their rounds would
// overlap at the corner). A part whose recognised bends were none made is no sheet-metal part: the
// export answers 900 and leaves the body as it was (it answered 0 with the walls still sharp).
TEST(SheetConversion, RecognisedBendsNoneOfWhichIsMadeFailTheConversion) {
  QZ_tag_t walls = kbt::Combine(kbt::Block(50, 50, 20, 25, 25, 0), kbt::Block(48, 48, 18, 26, 26, 2),
                                QZ_boolean_subtract_c);
  walls = kbt::Combine(walls, kbt::Block(3, 3, 18, 1.5, 1.5, 2), QZ_boolean_subtract_c);
  const double volume = 5000 + 2 * (2 * 47 * 18);  // the base and two walls from 3 to 50
  ASSERT_NEAR(kfix::Volume(walls), volume, 1e-6);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, walls).size();
  double out = -1;
  EXPECT_EQ(ZB_api_convert_to_SM(walls, nullptr, 0, kbt::FaceAt(walls, 2, 0), &out, 44, 1, 1, 2, 0.5, 4, 9, 0, 0), 900);
  EXPECT_EQ(out, -1);
  EXPECT_NEAR(kfix::Volume(walls), volume, 1e-6);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, walls).size(), faces);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, walls)) {
    int attribute = 0;
    EXPECT_FALSE(TWSMGetFABAttributeTag(f, &attribute) && attribute);
  }
  Drop(walls);
}

// The final check of a converted L: its bends touch faces of their own layer only and nothing is
// reported. With the base's top (the inner bend's flange, layer 2) said to be of layer 1, the inner
// bend face touches the other layer: warning 4116.
TEST(SheetConversion, ABendFaceTouchingTheOtherLayerIsReported) {
  for (const bool flipped : {false, true}) {
    SCOPED_TRACE(flipped);
    const QZ_tag_t l = SharpL();
    double thickness = 0;
    ASSERT_EQ(ZB_api_convert_to_SM(l, nullptr, 0, kbt::FaceAt(l, 2, 0), &thickness, 44, 1, 1, 2, 0.5, 4, 11, 0, 0), 0);
    const QZ_tag_t top = kbt::FaceAt(l, 2, 2);
    int layer = 0, attribute = 0;
    ASSERT_GE(TWSMGetSMLayer(top, &layer), 0);
    ASSERT_EQ(layer, 2);
    if (flipped) {
      ASSERT_TRUE(TWSMGetFABAttributeTag(top, &attribute) && attribute);
      ASSERT_GE(TWSMFABAttrSetLayer(&attribute, 1, 1), 0);
    }
    int warning = 0;
    ASSERT_EQ(KrMCheckConvertedLayers(l, thickness, &warning), 0);
    EXPECT_EQ(warning, flipped ? static_cast<int>(kKrMWarnBendTouchesOtherLayer) : 0);
    Drop(l);
  }
}

TEST(SheetConversion, ExportRecognisesTheBracketAndGivesTheThickness) {
  const smfix::LBracket l = smfix::MakeLBracketSolid();
  double thickness = 0;
  ASSERT_EQ(ZB_api_convert_to_SM(l.body, nullptr, 0, l.outerFlat1, &thickness, 44, 1, 1, 1, 0.5, 4, 9, 0, 1), 0);
  EXPECT_NEAR(thickness, 1.0, 1e-9);
  int flag = 0;
  ASSERT_NE(TWSMIsSheetMetalPart(l.body, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(ZB_api_GlobalRecognizeCommonBendRegions(l.body, 0), 0);
  EXPECT_EQ(ZB_api_GlobalRecognizeCommonBendRegions(-7, 0), 900);
  Drop(l.body);
}

}  // namespace

}  // namespace sheet_conversion_test
