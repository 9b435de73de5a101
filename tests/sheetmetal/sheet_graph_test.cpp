/*
 * These tests check how sheet-metal faces and bends are tied together through attributes: each
 * attributed face has an id, the id of its twin on the other layer, and a layer number, and the
 * queries find twins, neighbours and bend sides from them. Most work on a plate or L-bracket from
 * the fixtures, change an attribute or the body, and ask again. The record tests check that a
 * setter changes the stored attribute and the member together. The Pairing tests start from bare
 * solids and create the attributes themselves, and the last tests cover plain distance and
 * direction geometry.
 */
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/bend_record.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/face_record.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/ref_thickness.h"
#include "sheetmetal/sm_face_bend.h"
#include "fold_fixtures.h"
#include "sheetmetal_fixtures.h"

namespace sheet_graph_test {

namespace {

// Clears forced kernel failures after each test. TearDown also runs when an ASSERT ends a test
// early, so a failure armed in one test cannot reach the next.
class SheetGraph : public ::testing::Test {
 protected:
  void TearDown() override { QZ_TEST_clear_failures(); }
};

using foldfix::IdOf;
using foldfix::OtherIdOf;
bool Same(const TWSMID &a, const TWSMID &b) { return foldfix::SameId(a, b); }
// A failed query is reported but does not stop the test; the answer is then whatever was left in
// l, which starts at 0 and so matches neither layer.
int Layer(QZ_tag_t e) {
  int l = 0;
  EXPECT_EQ(TWSMGetSMLayer(e, &l), 0);
  return l;
}
int Props(QZ_tag_t e) {
  int p = 0;
  EXPECT_EQ(TWSMGetSMProps(e, &p), 0);
  return p;
}

TEST_F(SheetGraph, LBracketIsBuiltAndAttributed) {
  const smfix::LBracket l = smfix::MakeLBracket();
  // The two flats add up to 200. The bend is a quarter ring between radii 1 and 2, of area 3 * pi
  // / 4, and over the width of 10 that makes 7.5 * pi.
  EXPECT_NEAR(kfix::Volume(l.body), 200 + 7.5 * tw::kPi, 1e-3);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, l.body).size(), 10u);
  for (QZ_tag_t f : {l.outerFlat1, l.innerFlat1, l.outerBend, l.innerBend, l.outerFlat2, l.innerFlat2})
    ASSERT_NE(f, 0);
  EXPECT_EQ(Layer(l.outerFlat1), 1);
  EXPECT_EQ(Layer(l.innerFlat1), 2);
  EXPECT_TRUE(Same(OtherIdOf(l.outerFlat1), IdOf(l.innerFlat1)));
  EXPECT_TRUE(Same(OtherIdOf(l.innerFlat1), IdOf(l.outerFlat1)));
  // The mask 0x6 keeps just the two bits that tell the sides of a bend apart, 0x4 on the outer
  // face and 0x2 on the inner, so other bits in Props do not disturb the check.
  EXPECT_EQ(Props(l.outerBend) & 0x6, 0x4);
  EXPECT_EQ(Props(l.innerBend) & 0x6, 0x2);
  double r = 0, nf = 0, angle = 0;
  int props = 0, kind = 0;
  ASSERT_TRUE(TWSMGetBendParams(l.innerBend, &r, &nf, &angle, &props, &kind));
  // The radius is that of the face asked about: the inner bend answers 1, not the outer radius of
  // 2.
  EXPECT_EQ(r, 1.0);
  EXPECT_EQ(nf, 0.5);
  EXPECT_NEAR(angle, tw::kPi / 2, 1e-12);
  int flag = 0;
  ASSERT_TRUE(TWSMIsSheetMetalPart(l.body, &flag));
  EXPECT_EQ(flag, 1);
}

// Of the L-bracket's ten faces, the six layer faces and bends are its face entities and the two
// bends its bend entities; the end and side faces carry neither attribute. A solid without
// attributes has none, and a dead body is refused with nothing added.
TEST_F(SheetGraph, FaceAndBendEntitiesOfABody) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const smfix::LBracket bare = smfix::MakeLBracketSolid();
  struct Row {
    const char *what;
    int body;
    int status;
    std::vector<QZ_tag_t> faces, bends;
  } rows[] = {{"attributed bracket", static_cast<int>(l.body), 0,
               {l.outerFlat1, l.innerFlat1, l.outerBend, l.innerBend, l.outerFlat2, l.innerFlat2},
               {l.outerBend, l.innerBend}},
              {"bare solid", static_cast<int>(bare.body), 0, {}, {}},
              {"dead body", 0, static_cast<int>(0x80004005u), {}, {}}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    TAG_LIST faces, bends;
    EXPECT_EQ(TWSMGetAllFaceEntities(r.body, &faces), r.status);
    EXPECT_EQ(TWSMGetAllBendEntities(r.body, &bends), r.status);
    // Equal counts plus finding each expected face prove that the sets match, without fixing the
    // order in which the faces are listed.
    ASSERT_EQ(faces.count(), static_cast<int>(r.faces.size()));
    ASSERT_EQ(bends.count(), static_cast<int>(r.bends.size()));
    for (QZ_tag_t f : r.faces) EXPECT_GE(faces.find(static_cast<int>(f)), 0) << f;
    for (QZ_tag_t b : r.bends) EXPECT_GE(bends.find(static_cast<int>(b)), 0) << b;
  }
}

TEST_F(SheetGraph, OtherLayerFacesFollowASplit) {
  smfix::Plate p = smfix::MakePlate(20, 10, 1);
  // A slot across the plate splits both layer faces in two.
  QZ_AXIS2_sf_t basis{{{0, 0, -1}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t slot = 0;
  // The block's length of 12 exceeds the plate's 10 and its height of 3 exceeds the thickness of
  // 1, so the cut goes right through and leaves separate pieces.
  ASSERT_EQ(QZ_BODY_create_solid_block(2, 12, 3, &basis, &slot), 0);
  QZ_BODY_boolean_o_t options;
  ASSERT_EQ(QZ_BODY_boolean_o_m(&options), 0);
  options.function = QZ_boolean_subtract_c;
  int nBodies = 0;
  QZ_tag_t *bodies = nullptr;
  ASSERT_EQ(QZ_BODY_boolean(p.body, 1, &slot, &options, &nBodies, &bodies), 0);
  QZ_MEMORY_free(bodies);
  // The result stays under the plate's own tag, and p.top lives on as one of the two top pieces;
  // the queries below depend on both.
  ASSERT_EQ(nBodies, 1);
  TAG_LIST bottoms;
  // The query is given p.top, so it returns the two halves of the top layer, which still share one
  // id after the cut.
  ASSERT_TRUE(TWSMGetFacesWithSameSMID(p.top, p.body, &bottoms).Success());
  ASSERT_EQ(bottoms.valid_count(), 2);
  TAG_LIST others;
  ASSERT_TRUE(TWSMGetOtherLayerFaces(p.top, &others).Success());
  EXPECT_EQ(others.valid_count(), 2);
  for (int f : others.to_vector()) EXPECT_EQ(Layer(f), 1);
  double area = 0;
  const std::vector<int> pieces = others.to_vector();
  ASSERT_EQ(QZ_TOPOL_eval_mass_props(2, pieces.data(), 1.0, nullptr, &area, nullptr, nullptr, nullptr, nullptr), 0);
  // The slot takes 2 * 10 = 20 from a layer of 20 * 10 = 200, which leaves 180 over the two
  // pieces.
  EXPECT_NEAR(area, 180.0, 1e-6);
  // The other layer of each bottom piece is the top piece(s) by id.
  int other = 0;
  EXPECT_EQ(TWSMFindOtherLayerFace(pieces[0], p.body, &other), 0);
  EXPECT_EQ(Layer(other), 2);
}

TEST_F(SheetGraph, OtherLayerFacesOfUnattributedOrTwinlessFaces) {
  smfix::Plate p = smfix::MakePlate();
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, p.body);
  QZ_tag_t side = 0;
  for (QZ_tag_t f : faces)
    if (f != p.top && f != p.bottom) side = f;
  TAG_LIST list;
  // A stale entry shows that the list is emptied even when the call fails.
  list.add(123);
  EXPECT_EQ(TWSMGetOtherLayerFaces(side, &list).GetStatus(), TW_E_FAIL);
  EXPECT_EQ(list.valid_count(), 0);
  EXPECT_EQ(TWSMGetOtherLayerFaces(0, &list).GetStatus(), TW_E_INVALIDARG);
  // A face whose twin is not known yet (null OtherId) has no other-layer faces, not all of
  // the faces that lack a twin.
  int a = 0;
  ASSERT_TRUE(TWSMPlaceSMFaceAttribute(side, &a).Success());
  // The remaining side faces get attributes without a twin too, so a search that matched null ids
  // with one another would find them and fail the last check.
  for (QZ_tag_t f : faces)
    if (f != p.top && f != p.bottom && f != side) {
      ASSERT_TRUE(TWSMPlaceSMFaceAttribute(f, &a).Success());
    }
  ASSERT_TRUE(TWSMGetOtherLayerFaces(side, &list).Success());
  EXPECT_EQ(list.valid_count(), 0);
}

TEST_F(SheetGraph, BendSidesAndNeighbours) {
  smfix::LBracket l = smfix::MakeLBracket();
  TAG_LIST side1, side2;
  ASSERT_TRUE(TWSMGetBendAdjacentFaceLists(l.outerBend, &side1, &side2).Success());
  EXPECT_EQ(side1.to_vector(), std::vector<int>{l.outerFlat1});
  EXPECT_EQ(side2.to_vector(), std::vector<int>{l.outerFlat2});
  // The layer-2 bend answers on its own layer, through its layer-1 twin.
  ASSERT_TRUE(TWSMGetBendAdjacentFaceLists(l.innerBend, &side1, &side2).Success());
  EXPECT_EQ(side1.to_vector(), std::vector<int>{l.innerFlat1});
  EXPECT_EQ(side2.to_vector(), std::vector<int>{l.innerFlat2});

  TAG_LIST bends;
  ASSERT_TRUE(TWSMGetAdjacentBendsOfSMFace(l.outerFlat1, &bends).Success());
  EXPECT_EQ(bends.to_vector(), std::vector<int>{l.outerBend});

  TWSMIDArray faceIds, bendIds;
  // The neighbours come back as ids, not face tags, and are split into two arrays by whether the
  // neighbour is a flat or a bend.
  EXPECT_EQ(TWSMGetNeighbourFaceAndBendIDs(l.body, IdOf(l.outerBend), &faceIds, &bendIds), 0);
  const TWSMID f1 = IdOf(l.outerFlat1), f2 = IdOf(l.outerFlat2);
  EXPECT_TRUE(TWSMIDArrayHasElem(&faceIds, &f1));
  EXPECT_TRUE(TWSMIDArrayHasElem(&faceIds, &f2));
  EXPECT_EQ(bendIds.GetSize(), 0);

  // A null Face1Id stands for the neighbour carrying the reference-thickness marker.
  int bend = 0;
  ASSERT_TRUE(TWGetSMBendAttributeTag(l.outerBend, &bend));
  const TWSMID null{0, 0};
  ASSERT_EQ(TWSMFABAttrSetFace1Id(&bend, &null, 1), 0);
  ASSERT_EQ(TWSMPlaceRefThkFaceAttribute(l.outerFlat1), 0);
  int face1 = 0;
  ASSERT_TRUE(TWSMGetBendFace1(l.outerBend, &face1).Success());
  EXPECT_EQ(face1, l.outerFlat1);

  // The mold edge between the horizontal flange and the bend.
  TAG_LIST common;
  ASSERT_TRUE(TWSMGetCommonEdgesOfFaces(l.outerFlat1, l.outerBend, &common));
  ASSERT_EQ(common.valid_count(), 1);
  const int edge = common.to_vector().front();
  int sheetFace = 0;
  // The edge lies between two attributed faces and either one is a valid answer, so the test
  // accepts both.
  ASSERT_EQ(TWSMGetSMFaceOrBendOfEdge(edge, &sheetFace), 1);
  EXPECT_TRUE(sheetFace == l.outerFlat1 || sheetFace == l.outerBend);
  // The end face does not lie on this edge, so there is no face opposite it and the answer is 0.
  EXPECT_EQ(TWSMGetOtherFaceOfEdge(edge, l.end1), 0);
}

// A closed corner's roles on the edge between a flange and its bend (the closed tray's bend-line
// edges carry them) leave both in each other's neighbour lists: only two bends meeting across a
// corner's edges are kept apart.
TEST_F(SheetGraph, CornerRolesAtABendLineKeepTheNeighbours) {
  // Each role gets a new bracket, deleted at the end of the pass, so no role is left over on an
  // edge for the next one.
  for (int role : {1, 2, 3, 19}) {
    SCOPED_TRACE(role);
    smfix::LBracket l = smfix::MakeLBracket();
    TAG_LIST common;
    ASSERT_TRUE(TWSMGetCommonEdgesOfFaces(l.outerFlat1, l.outerBend, &common));
    ASSERT_EQ(common.valid_count(), 1);
    ASSERT_EQ(TWSMPutCloseCornerAttribute(common.to_vector().front(), role), 0);
    const TWSMID bend = IdOf(l.outerBend), flat1 = IdOf(l.outerFlat1), flat2 = IdOf(l.outerFlat2);
    TWSMIDArray faceIds, bendIds;
    ASSERT_EQ(TWSMGetNeighbourFaceAndBendIDs(l.body, flat1, &faceIds, &bendIds), 0);
    // The flange's one attributed neighbour is the bend. The second flange lies beyond the bend
    // and does not count as adjacent.
    EXPECT_EQ(faceIds.GetSize(), 0);
    ASSERT_EQ(bendIds.GetSize(), 1);
    EXPECT_TRUE(Same(bendIds.data[0], bend));
    TWSMIDArray aroundFaces, aroundBends;
    ASSERT_EQ(TWSMGetNeighbourFaceAndBendIDs(l.body, bend, &aroundFaces, &aroundBends), 0);
    // Exactly two: the plain side faces also touch the bend, but they carry no attribute and so
    // have no id to list.
    EXPECT_EQ(aroundFaces.GetSize(), 2);
    EXPECT_TRUE(TWSMIDArrayHasElem(&aroundFaces, &flat1));
    EXPECT_TRUE(TWSMIDArrayHasElem(&aroundFaces, &flat2));
    EXPECT_EQ(aroundBends.GetSize(), 0);
    QZ_ENTITY_delete(1, &l.body);
  }
}

TEST_F(SheetGraph, RecordSettersWriteTheAttributeFirst) {
  smfix::LBracket l = smfix::MakeLBracket();
  TWSMBendRecord bend;
  ASSERT_TRUE(TWSMGetSMBendRecordFromBend(l.innerBend, 0, &bend));
  EXPECT_EQ(bend.Radius, 1.0);
  EXPECT_EQ(bend.Layer, 2);
  // Setters answer nonzero on success. The factor is then read twice, from the attribute and from
  // the record, to show that both were changed.
  EXPECT_NE(bend.SetNF(0.44), 0);
  double nf = 0;
  int a = 0;
  ASSERT_TRUE(TWGetSMBendAttributeTag(l.innerBend, &a));
  ASSERT_EQ(TWSMFABAttrGetNF(&a, &nf), 0);
  EXPECT_EQ(nf, 0.44);
  EXPECT_EQ(bend.NF, 0.44);

  // A transform whose flags the clean-up corrects is stored cleaned, everywhere.
  TWTmat t = TWMathRotationTmat(TWPoint3{0, 0, 0}, TWVector3{0, 1, 0}, 0.25);
  // The matrix still holds a turn of 0.25 radians, so a rotate flag of 0 contradicts it. The
  // setter takes a pointer and corrects the caller's transform as well as the stored copy.
  t.rotate = 0;
  EXPECT_NE(bend.SetTmat(&t), 0);
  EXPECT_EQ(t.rotate, 1);
  TWTmat stored;
  ASSERT_EQ(TWSMFABAttrGetTmat(&a, &stored), 0);
  EXPECT_EQ(stored.rotate, 1);
  EXPECT_EQ(bend.Tmat.rotate, 1);

  // An owner with only a face attribute refuses bend setters and keeps the member.
  TWSMBendRecord onFace;
  onFace.InitWithOwner(l.outerFlat1);
  onFace.Radius = 5.0;
  EXPECT_EQ(onFace.SetRadius(9.0), 0);
  // The refused setter leaves 5.0 in place, so the record never holds a value that its owner did
  // not accept.
  EXPECT_EQ(onFace.Radius, 5.0);

  TWSMFaceRecord face;
  ASSERT_TRUE(TWSMGetSMFaceRecordFromFace(l.outerFlat2, 0, &face));
  const TWSMID other{77, 0};
  EXPECT_NE(face.SetOtherId(other), 0);
  EXPECT_TRUE(Same(OtherIdOf(l.outerFlat2), other));
  TWSMFaceRecord onBend;
  onBend.Owner = l.outerBend;
  EXPECT_EQ(onBend.SetLayer(2), 0);
  // The owner here has a bend attribute, so the face setter is refused and Layer keeps 1, the
  // value a new face record starts with.
  EXPECT_EQ(onBend.Layer, 1);
}

TEST_F(SheetGraph, RecordValuesAndConstructors) {
  struct Case {
    int props, unfolded;
  };
  // The answer is the masked bit 0x80 itself, not 1: 0x84 gives 0x80, while 0x404 lacks that bit
  // and gives 0.
  for (const Case &c : {Case{0x84, 0x80}, Case{0x404, 0}, Case{0x80, 0x80}, Case{0, 0}}) {
    TWSMBendRecord r;
    r.Props = c.props;
    EXPECT_EQ(r.IsUnfolded(), c.unfolded) << c.props;
  }
  const TWSMID id{1, 2};
  // Transforms passed as null become the identity, as the check on ParentSubTmat shows.
  TWSMBendRecord fields(5, &id, nullptr, nullptr, nullptr, 0x4, 2, 0.3, 2.0, 1.5, nullptr, nullptr, nullptr);
  EXPECT_EQ(fields.Version, 100);
  EXPECT_EQ(fields.NF, 0.3);
  EXPECT_EQ(fields.Radius, 2.0);
  EXPECT_EQ(fields.BendAngle, 1.5);
  EXPECT_TRUE(TWMathTmatIsIdentity(fields.ParentSubTmat));
  // This makes the source's matrix differ from the identity, so the check below proves that the
  // copy resets RefoldMat instead of taking it over. The id and layer are carried across, while
  // Owner is 0 in the copy.
  fields.RefoldMat.translation[0] = 3;
  const TWSMBendRecord copy(&fields);
  EXPECT_EQ(copy.Owner, 0);
  EXPECT_TRUE(TWMathTmatIsIdentity(copy.RefoldMat));
  EXPECT_TRUE(Same(copy.Id, id));
  EXPECT_EQ(copy.Layer, 2);
  const TWSMFaceRecord face;
  EXPECT_EQ(face.Version, 100);
  EXPECT_EQ(face.Layer, 1);
  EXPECT_TRUE(TWSMIsSMIDNull(face.Id));
}

TEST_F(SheetGraph, EdgeBendHasNoFacesAndRefoldResets) {
  smfix::LBracket l = smfix::MakeLBracketSolid();
  // A sharp bend: its inner side is an edge of the solid.
  const QZ_tag_t edge = kfix::Ask(QZ_BODY_ask_edges, l.body).front();
  int a = 0;
  ASSERT_TRUE(TWSMPlaceSMBendAttribute(edge, &a).Success());
  TWSMBendRecord r;
  ASSERT_TRUE(TWSMGetSMBendRecordFromBend(edge, 0, &r));
  TAG_LIST faces;
  faces.add(99);
  // Finding no faces counts as success here: the call answers true and the stale 99 is gone.
  EXPECT_TRUE(r.GetFacesWithSameSMID(&faces));
  EXPECT_EQ(faces.valid_count(), 0);

  smfix::LBracket b = smfix::MakeLBracket();
  TWTmat moved = TWMathRotationTmat(TWPoint3{0, 0, 0}, TWVector3{0, 0, 1}, 1.0);
  // One flat and one bend are moved, because the reset must reach face attributes and bend
  // attributes alike.
  for (QZ_tag_t f : {b.innerFlat1, b.innerBend}) {
    int attr = 0;
    ASSERT_TRUE(TWSMGetFABAttributeTag(f, &attr));
    ASSERT_EQ(TWSMFABAttrSetRefoldMat(&attr, &moved, 1), 0);
  }
  ASSERT_TRUE(TWSMResetRefoldMatrices(b.body).Success());
  for (QZ_tag_t f : {b.innerFlat1, b.innerBend}) {
    int attr = 0;
    TWTmat refold;
    ASSERT_TRUE(TWSMGetFABAttributeTag(f, &attr));
    ASSERT_EQ(TWSMFABAttrGetRefoldMat(&attr, &refold), 0);
    EXPECT_TRUE(TWMathTmatIsIdentity(refold));
  }
}

// Uses the same clean-up under a suite name of its own, which the tests that force kernel failures
// or pair bare faces share.
class Pairing : public SheetGraph {};

TEST_F(Pairing, CoaxialBendFacesAreInnerAndOuterByRadius) {
  // Both argument orders are run, since two separate rules are at work: the order decides the
  // layer, the first face being layer 1, while the radius decides which face is inner and which is
  // outer.
  for (bool swapped : {false, true}) {
    QZ_tag_t tube = 0, hole = 0;
    ASSERT_EQ(QZ_BODY_create_solid_cyl(3, 10, nullptr, &tube), 0);
    ASSERT_EQ(QZ_BODY_create_solid_cyl(2, 10, nullptr, &hole), 0);
    QZ_BODY_boolean_o_t options;
    ASSERT_EQ(QZ_BODY_boolean_o_m(&options), 0);
    options.function = QZ_boolean_subtract_c;
    int nBodies = 0;
    QZ_tag_t *bodies = nullptr;
    ASSERT_EQ(QZ_BODY_boolean(tube, 1, &hole, &options, &nBodies, &bodies), 0);
    QZ_MEMORY_free(bodies);
    QZ_tag_t r2 = 0, r3 = 0;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, tube)) {
      double r = 0;
      // The flat end faces have no cylinder radius, so the query fails on them and they are
      // skipped. The two cylinders left are told apart by radius, 2 or 3.
      if (TWSMGetCylinderFaceRadius(f, &r) == 0) (std::fabs(r - 2) < 1e-9 ? r2 : r3) = f;
    }
    ASSERT_TRUE(r2 && r3);
    TWTmat identity;
    TWInitIdentityTmat(&identity);
    const QZ_tag_t first = swapped ? r3 : r2;
    const QZ_tag_t second = swapped ? r2 : r3;
    ASSERT_TRUE(TWSMPlaceSMBendAttributesOnBendFacePair(first, second, 0.4, 1.0, &identity));
    EXPECT_EQ(Props(r2), 0x2) << swapped;
    EXPECT_EQ(Props(r3), 0x4) << swapped;
    EXPECT_EQ(Layer(first), 1);
    EXPECT_EQ(Layer(second), 2);
    EXPECT_TRUE(Same(OtherIdOf(r2), IdOf(r3)));
    EXPECT_TRUE(Same(OtherIdOf(r3), IdOf(r2)));
    double radius = 0, nf = 0, angle = 0;
    int props = 0, kind = 0;
    ASSERT_TRUE(TWSMGetBendParams(r3, &radius, &nf, &angle, &props, &kind));
    EXPECT_EQ(radius, 3.0);
    EXPECT_EQ(nf, 0.4);
  }
}

TEST_F(Pairing, TabCapsPairOnlyWhenEachMarkerIsOnOneFace) {
  const QZ_tag_t body = smfix::MakePlateSolid();
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, body);
  ASSERT_EQ(KrMSMPutAttribute(faces[0], TWSMTabCapMarker1), 0);
  ASSERT_EQ(KrMSMPutAttribute(faces[1], TWSMTabCapMarker1), 0);
  ASSERT_EQ(KrMSMPutAttribute(faces[2], TWSMTabCapMarker2), 0);
  // Marker 1 is on two faces, so the pair is ambiguous. The call must refuse before it writes
  // anything, which the loop below confirms on every face.
  EXPECT_EQ(TWSMPairTabCapFaces(body), TW_E_FAIL);
  for (QZ_tag_t f : faces) EXPECT_FALSE(TWSMGetFABAttributeTag(f, nullptr));
  ASSERT_EQ(KrMSMRemoveAttributeWithValue(faces[1], TWSMTabCapMarker1), 0);
  ASSERT_EQ(TWSMPairTabCapFaces(body), 0);
  EXPECT_EQ(Layer(faces[0]), 1);
  EXPECT_EQ(Layer(faces[2]), 2);
  const TWSMID before = IdOf(faces[0]);
  EXPECT_EQ(TWSMPairTabCapFaces(body), 0);  // already paired: nothing changes
  EXPECT_TRUE(Same(IdOf(faces[0]), before));
  EXPECT_EQ(TWSMPairTabCapFaces(0), TW_E_INVALIDARG);
}

TEST_F(Pairing, PairingNeedsTheDefinition) {
  const QZ_tag_t body = smfix::MakePlateSolid();
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, body);
  // Several failures are queued so that repeated lookups of the definition within the one call
  // fail as well.
  for (int i = 0; i < 3; ++i) QZ_TEST_fail_next("QZ_ATTDEF_find", QZ_ERROR_exception);
  EXPECT_EQ(TWSMPairLayerFaces(faces[0], faces[1]), TW_E_FAIL);
  // Unused failures are dropped before the check below, whose own lookups could otherwise run into
  // them.
  QZ_TEST_clear_failures();
  EXPECT_FALSE(TWSMGetFABAttributeTag(faces[0], nullptr));
  EXPECT_EQ(TWSMPairLayerFaces(0, faces[1]), TW_E_INVALIDARG);
}

TEST_F(SheetGraph, LineDistanceAndFoot) {
  struct Case {
    TWPoint3 point, linePoint;
    TWVector3 direction;
    double distance;
    TWPoint3 foot;
  };
  // The directions have unit length. In the third row the point (2, 0, 0) projects onto the
  // diagonal at a length of sqrt(2), which puts the foot at (1, 1, 0), again sqrt(2) away from the
  // point.
  const Case cases[] = {
      {{3, 4, 0}, {0, 0, 0}, {1, 0, 0}, 4, {3, 0, 0}},
      {{1, 1, 1}, {0, 0, 0}, {0, 0, 1}, std::sqrt(2.0), {0, 0, 1}},
      {{2, 0, 0}, {0, 0, 0}, {1 / std::sqrt(2.0), 1 / std::sqrt(2.0), 0}, std::sqrt(2.0), {1, 1, 0}},
      {{5, 6, 7}, {5, 6, 7}, {0, 1, 0}, 0, {5, 6, 7}},  // on the line: itself
  };
  for (const Case &c : cases) {
    TWPoint3 foot{};
    EXPECT_NEAR(TWSMDistancePointToLine(c.point, c.linePoint, c.direction, &foot), c.distance, 1e-12);
    EXPECT_NEAR(TWDistance(foot, c.foot), 0, 1e-12);
  }
}

TEST_F(SheetGraph, PlaneDistanceAndArcMidPoint) {
  double foot[3];
  // The plane is x = 0, so the distance is the point's x of 3 and the foot keeps y = 4. These
  // values come out exactly, hence no tolerance.
  EXPECT_EQ(TWSMDistancePointToPlane(TWPoint3{3, 4, 0}, TWPoint3{0, 0, 0}, TWVector3{1, 0, 0}, foot), 3.0);
  EXPECT_EQ(foot[0], 0.0);
  EXPECT_EQ(foot[1], 4.0);
  const smfix::LBracket l = smfix::MakeLBracketSolid();
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, l.outerBend)) {
    // The bend's straight edges are skipped, because for them the midpoint of the chord and of the
    // edge are the same and would prove nothing.
    if (TWVYIsLinearEdge(e)) continue;
    double mid[3];
    ASSERT_EQ(TWSMGetEdgeMidPoint(e, mid), 0);
    // The arc has radius 2 about x = 0, z = 2. The middle of a quarter arc's chord would lie only
    // sqrt(2), about 1.41, from that axis.
    EXPECT_NEAR(std::hypot(mid[0], mid[2] - 2), 2.0, 1e-9);  // on the arc, not its chord
  }
}

}  // namespace

namespace {

// Without a reference face nothing is written and the answer is the failure the caller tests.
TEST_F(SheetGraph, DirectionAcrossBendEdgeNeedsAReferenceFace) {
  const smfix::LBracket l = smfix::MakeLBracket();
  // The sevens are no possible unit direction, so finding them again shows that a refused call
  // wrote nothing.
  TWVector3 v{7, 7, 7};
  EXPECT_EQ(TWSMGetDirectionAcrossBendEdge(l.innerBend, &v), 0);
  EXPECT_EQ(v.x, 7);
  EXPECT_EQ(TWSMGetDirectionAcrossBendEdge(0, &v), 0);

  // The marker on the flat is what makes it the reference face; the same call on the same bend
  // then succeeds.
  ASSERT_EQ(KrMSMPutAttribute(l.innerFlat1, kTWSMFlangeReferenceMarker), 0);
  ASSERT_EQ(TWSMGetDirectionAcrossBendEdge(l.innerBend, &v), 1);
  // The shared edge runs along y and the reference face lies in a z plane: the direction is +-x.
  EXPECT_NEAR(std::fabs(v.x), 1.0, 1e-12);
  EXPECT_NEAR(v.y, 0.0, 1e-12);
  EXPECT_NEAR(v.z, 0.0, 1e-12);
  // A bend face that shares no edge with the reference face gets nothing.
  TWVector3 w{7, 7, 7};
  // The outer bend borders the outer flats, while the marker sits on an inner one.
  EXPECT_EQ(TWSMGetDirectionAcrossBendEdge(l.outerBend, &w), 0);
  EXPECT_EQ(w.x, 7);
}

}  // namespace

}  // namespace sheet_graph_test
