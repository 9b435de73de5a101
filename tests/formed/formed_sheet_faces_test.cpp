#include "formed/formed_sheet_faces.h"

#include <gtest/gtest.h>

#include <vector>

#include "kernel_fixtures.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"

namespace formed_sheet_faces_test {

namespace {

using kfix::Ask;

QZ_tag_t CircleOn(double r, double cx, double cy, double z) {
  const QZ_AXIS2_sf_t basis{{{cx, cy, z}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_circle(r, &basis, &sheet), 0);
  return sheet;
}

// The face at height z whose box spans x, after splitting the face there by a line across y.
QZ_tag_t SplitAt(QZ_tag_t body, double x, double z) {
  for (QZ_tag_t f : kbt::FacesAt(body, 2, z)) {
    QZ_BOX_t box{};
    if (QZ_TOPOL_find_box(f, &box) == 0 && box.coord[0] < x && x < box.coord[3]) {
      kbt::Imprint(f, kbt::Line(x, -50, z, 0, 1, 0), 0, 100);
      return f;
    }
  }
  ADD_FAILURE() << "no face across x = " << x;
  return 0;
}
// The face at height z that holds the point (x, 0, z).
QZ_tag_t FaceOver(QZ_tag_t body, double x, double z) {
  for (QZ_tag_t f : kbt::FacesAt(body, 2, z)) {
    QZ_BOX_t box{};
    if (QZ_TOPOL_find_box(f, &box) == 0 && box.coord[0] < x && x < box.coord[3]) return f;
  }
  return 0;
}

TEST(FormedSheetFaces, ProfileFaceAndItsOtherLayerFace) {
  const smfix::Plate p = smfix::MakePlate(100, 100, 1);
  int face = 0, other = 0;
  EXPECT_EQ(KrMGetSmetalTopAndBottomFaces(p.body, CircleOn(10, 0, 0, 1), 0.0, &face, &other), 0);
  EXPECT_EQ(face, p.top);
  EXPECT_EQ(other, p.bottom);
  EXPECT_EQ(KrMGetSmetalTopAndBottomFaces(p.body, CircleOn(10, 0, 0, 0), 0.0, &face, &other), 0);
  EXPECT_EQ(face, p.bottom);
  EXPECT_EQ(other, p.top);
  // Off the sheet no face holds it.
  EXPECT_EQ(KrMGetSmetalTopAndBottomFaces(p.body, CircleOn(10, 0, 0, 3), 0.0, &face, &other), 914);

  // The export's answer: a sheet face 1, a side face (no attribute) 0.
  uint8_t valid = 7;
  EXPECT_EQ(ZB_api_IsValidPlanarSMFace(p.top, &valid), 0);
  EXPECT_EQ(valid, 1);
  EXPECT_EQ(ZB_api_IsValidPlanarSMFace(kbt::FaceAt(p.body, 0, 50), &valid), 0);
  EXPECT_EQ(valid, 0);
}

// The top split at x = -30, the bottom at x = -20 and x = 20: every bottom piece carries the top's
// OtherId, so the top-left piece has three candidates and the one under it is chosen; a top
// piece over one bottom face has one candidate.
TEST(FormedSheetFaces, OtherLayerFaceAmongSeveralCandidates) {
  const smfix::Plate p = smfix::MakePlate(100, 100, 1);
  SplitAt(p.body, -30, 1);
  const QZ_tag_t topLeft = FaceOver(p.body, -40, 1), topRight = FaceOver(p.body, 0, 1);
  int other = 0;
  ASSERT_EQ(TWSMFindOtherLayerFace(topLeft, p.body, &other), 0);
  EXPECT_EQ(other, p.bottom);  // one candidate
  SplitAt(p.body, -20, 0);
  SplitAt(p.body, 20, 0);
  ASSERT_EQ(kbt::FacesAt(p.body, 2, 0).size(), 3u);
  for (QZ_tag_t top : {topLeft, topRight}) {
    TAG_LIST candidates;
    ASSERT_TRUE(TWSMGetOtherLayerFaces(top, &candidates).Success());
    EXPECT_EQ(candidates.valid_count(), 3);
  }
  ASSERT_EQ(TWSMFindOtherLayerFace(topLeft, p.body, &other), 0);
  EXPECT_EQ(other, FaceOver(p.body, -40, 0));
  // The bottom pieces' own twin: the top pieces carry the bottom's Id... one each way.
  const QZ_tag_t middle = FaceOver(p.body, 0, 0);
  ASSERT_EQ(TWSMFindOtherLayerFace(middle, p.body, &other), 0);
  EXPECT_TRUE(other == topLeft || other == topRight);
  // A side face is no planar sheet face.
  EXPECT_EQ(TWSMFindOtherLayerFace(kbt::FaceAt(p.body, 0, 50), p.body, &other), 914);
}

TEST(FormedSheetFaces, ProfileOverTwoCoplanarFacesHasNoHolder) {
  const smfix::Plate p = smfix::MakePlate(100, 100, 1);
  SplitAt(p.body, 0, 1);
  int face = 0, other = 0;
  // A square across the line: each piece misses one of its sides.
  EXPECT_EQ(KrMGetSmetalTopAndBottomFaces(p.body, kbt::SheetZ(10, 10, 0, 0, 1), 0.0, &face, &other), 914);
  // Wholly on one piece it is found.
  EXPECT_EQ(KrMGetSmetalTopAndBottomFaces(p.body, kbt::SheetZ(10, 10, 20, 0, 1), 0.0, &face, &other), 0);
  EXPECT_EQ(face, FaceOver(p.body, 20, 1));
  EXPECT_EQ(other, p.bottom);
}

TEST(FormedSheetFaces, FacesTouchedByAToolAndBends) {
  const smfix::Plate p = smfix::MakePlate(100, 100, 1);
  const QZ_tag_t above = kbt::Block(10, 10, 5, 0, 0, 1);
  TAG_LIST faces, others;
  ASSERT_EQ(KrMFindTouchedSheetFacePairs(p.body, above, 0.0, &faces, &others), 0);
  EXPECT_EQ(faces.to_vector(), std::vector<int>{p.top});
  EXPECT_EQ(others.to_vector(), std::vector<int>{p.bottom});
  EXPECT_EQ(KrMCheckToolClearOfBends(above, p.body, tw::kLinearTolerance), 0);
  const QZ_tag_t apart = kbt::Block(10, 10, 5, 0, 0, 3);
  EXPECT_EQ(KrMFindTouchedSheetFacePairs(p.body, apart, 0.0, &faces, &others), 914);

  const smfix::LBracket l = smfix::MakeLBracket();
  // Under the horizontal flange only, and across the bend's outer face.
  EXPECT_EQ(KrMCheckToolClearOfBends(kbt::Block(4, 4, 1, -5, 5, -1), l.body, tw::kLinearTolerance), 0);
  EXPECT_EQ(KrMCheckToolClearOfBends(kbt::Block(4, 4, 4, 2, 5, -1), l.body, tw::kLinearTolerance), 914);
}

TEST(FormedSheetFaces, CommonEdgesOfTwoFaceLists) {
  const smfix::Plate p = smfix::MakePlate(100, 100, 1);
  TAG_LIST a, b, edges;
  a.add(p.top);
  a.add(p.bottom);
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, p.body))
    if (f != p.top && f != p.bottom) b.add(f);
  ASSERT_EQ(KrMFindCommonEdgesOfFaceLists(&a, &b, &edges), 0);
  EXPECT_EQ(edges.valid_count(), 8);
  // A face against itself shares nothing; the list is emptied first.
  TAG_LIST top;
  top.add(p.top);
  ASSERT_EQ(KrMFindCommonEdgesOfFaceLists(&top, &top, &edges), 0);
  EXPECT_EQ(edges.valid_count(), 0);
}

// A block whose top carries a bend attribute (layer 2) and whose bottom a face attribute
// (layer 1); its sides stand for round faces.
TEST(FormedSheetFaces, RoundFacesTakeTheLayerOfTheirNeighbour) {
  struct Case {
    bool bottomIsSheet;
    unsigned char acceptBends;
    int status, layer;
  };
  const Case cases[] = {{true, 0, 0, 1}, {false, 0, static_cast<int>(0x80004005), 0}, {false, 1, 0, 2}};
  for (const Case &c : cases) {
    const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
    int bend = 0, face = 0;
    ASSERT_TRUE(TWSMPlaceSMBendAttribute(kbt::FaceAt(block, 2, 10), &bend).Success());
    ASSERT_EQ(TWSMFABAttrSetLayer(&bend, 2, 1), 0);
    if (c.bottomIsSheet) {
      ASSERT_TRUE(TWSMPlaceSMFaceAttribute(kbt::FaceAt(block, 2, 0), &face).Success());
      ASSERT_EQ(TWSMFABAttrSetLayer(&face, 1, 1), 0);
    }
    const QZ_tag_t side = kbt::FaceAt(block, 0, 5);
    TAG_LIST rounds;
    rounds.add(side);
    EXPECT_EQ(TWSMPlaceSMAttrOnDeformRounds(&rounds, c.acceptBends), c.status);
    int a = 0;
    EXPECT_EQ(TWSMHasSMDeformFaceAttribute(side, &a) != 0, c.status == 0);
    if (c.status != 0) continue;
    int layer = 0;
    TWSMID id{7, 7}, otherId{7, 7};
    EXPECT_EQ(TWSMFABAttrGetLayer(&a, &layer), 0);
    EXPECT_EQ(layer, c.layer);
    EXPECT_EQ(TWSMFABAttrGetId(&a, &id), 0);
    EXPECT_EQ(TWSMFABAttrGetOtherId(&a, &otherId), 0);
    EXPECT_TRUE(TWSMIsSMIDNull(id) && TWSMIsSMIDNull(otherId));
  }
}

// A block: bottom (layer 1) paired with top (layer 2); the left side a deform face of layer 1 and
// the right side one of layer 2, without twins. The sides pair through their neighbours' twins
// when both belong to the feature; alone, the left one maps to {0} and the right one sits
// under the key {0}.
TEST(FormedSheetFaces, LayerFaceMapPairsTheFeatureFaces) {
  for (int named : {0, 1, 2}) {  // both sides, the left only, the right only
    const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
    const QZ_tag_t bottom = kbt::FaceAt(block, 2, 0), top = kbt::FaceAt(block, 2, 10);
    const QZ_tag_t left = kbt::FaceAt(block, 0, -5), right = kbt::FaceAt(block, 0, 5);
    ASSERT_EQ(TWSMPairLayerFaces(bottom, top), 0);
    int a = 0;
    ASSERT_TRUE(TWSMPlaceSMDeformFaceAttribute(left, &a).Success());
    ASSERT_EQ(TWSMFABAttrSetLayer(&a, 1, 1), 0);
    ASSERT_TRUE(TWSMPlaceSMDeformFaceAttribute(right, &a).Success());
    ASSERT_EQ(TWSMFABAttrSetLayer(&a, 2, 1), 0);
    std::vector<QZ_tag_t> feature{bottom, top};
    if (named != 2) feature.push_back(left);
    if (named != 1) feature.push_back(right);
    for (QZ_tag_t f : feature) ASSERT_EQ(KrMReplaceMonikerName(f, 1, f, 7), 0);
    std::map<TWSMFaceSet, TWSMFaceSet> map;
    ASSERT_GE(KrMBuildDeformLayerFaceMap(block, 7, &map), 0);
    std::map<TWSMFaceSet, TWSMFaceSet> expected{{{bottom}, {top}}};
    if (named == 0) expected[{left}] = {right};
    if (named == 1) expected[{left}] = {0};
    if (named == 2) expected[{0}] = {right};
    EXPECT_EQ(map, expected) << "case " << named;
  }
}

}  // namespace

}  // namespace formed_sheet_faces_test
