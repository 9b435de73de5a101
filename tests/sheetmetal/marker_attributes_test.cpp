/*
 * Places, finds, reads and removes marker attributes on the faces, edges and one surface of a box,
 * and counts them in the kernel to see what a call really stored. The general markers pile up on
 * an entity, while the relief and corner markers are held once per face. Kernel failures are armed
 * by function name just before the call that should meet them, which shows how each refusal
 * reaches the caller.
 */
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/ref_thickness.h"

namespace marker_attributes_test {

namespace {

// A new box for each test, so markers never carry over. An armed kernel failure would outlive the
// test, as it is not tied to the body, hence the clearing in TearDown.
class Markers : public ::testing::Test {
 protected:
  void TearDown() override { QZ_TEST_clear_failures(); }
  // Must stay declared before faces_ and edges_: members are initialised in declaration order and
  // both are asked from this body.
  QZ_tag_t body_ = kfix::MakeBox();
  std::vector<QZ_tag_t> faces_ = kfix::Ask(QZ_BODY_ask_faces, body_);
  std::vector<QZ_tag_t> edges_ = kfix::Ask(QZ_BODY_ask_edges, body_);
};

// The null array asks for the number alone, so there is nothing to free. If the call fails, n
// stays -1 and matches no expected count.
int CountOf(QZ_tag_t entity, int def) {
  int n = -1;
  EXPECT_EQ(QZ_ENTITY_ask_attribs(entity, def, &n, nullptr), 0);
  return n;
}

TEST_F(Markers, PutTwiceReadFirstRemoveByValue) {
  const QZ_tag_t f = faces_[0];
  ASSERT_EQ(KrMSMPutAttribute(f, 10002), 0);
  // An equal value is added again, not merged: two of 10002 and one of 10005 make the count of 3.
  ASSERT_EQ(KrMSMPutAttribute(f, 10002), 0);
  ASSERT_EQ(KrMSMPutAttribute(f, 10005), 0);
  EXPECT_EQ(CountOf(f, TWGetTemporarySMAttributeDef()), 3);
  int value = 0;
  EXPECT_TRUE(KrMSMGetAttribute(f, &value));
  EXPECT_EQ(value, 10002);
  EXPECT_EQ(KrMSMHasAttributeValue(f, 10002), 1);
  EXPECT_EQ(KrMSMHasAttributeValue(f, 10005), 0);  // only the first marker is compared
  // Takes off both markers of this value, 3 - 2 = 1, which makes 10005 the first marker and so
  // visible to the value test.
  ASSERT_EQ(KrMSMRemoveAttributeWithValue(f, 10002), 0);
  EXPECT_EQ(CountOf(f, TWGetTemporarySMAttributeDef()), 1);
  EXPECT_EQ(KrMSMHasAttributeValue(f, 10005), 1);
  EXPECT_EQ(KrMSMRemoveAttributeWithValue(0, 10002), TW_E_INVALIDARG);
  ASSERT_EQ(KrMSMPutAttribute(f, 10004), 0);
  EXPECT_EQ(KrMSMRemoveAttribute(f), 0);
  EXPECT_FALSE(KrMSMGetAttribute(f, nullptr));
  // With no marker left, removal still succeeds.
  EXPECT_EQ(KrMSMRemoveAttribute(f), 0);
}

TEST_F(Markers, SearchesByValue) {
  ASSERT_EQ(KrMSMPutAttribute(faces_[1], 10021), 0);
  ASSERT_EQ(KrMSMPutAttribute(edges_[0], 10021), 0);
  ASSERT_EQ(KrMSMPutAttribute(edges_[2], 10021), 0);
  TAG_LIST found;
  // An entry put in beforehand shows that the search adds to the caller's list and does not clear
  // it.
  found.add(faces_[5]);
  ASSERT_EQ(KrMSMFindAttributeWithThisId(body_, 10021, &found), 0);
  EXPECT_EQ(found.to_vector(), (std::vector<int>{faces_[5], faces_[1]}));  // appended, edges ignored
  TAG_LIST none;
  EXPECT_EQ(KrMSMFindAttributeWithThisId(body_, 4242, &none), 0);
  EXPECT_EQ(none.valid_count(), 0);
  TAG_LIST edges;
  ASSERT_EQ(KrMSMFindEdgesWithAttributeValue(faces_[0], 10021, &edges), 0);
  TAG_LIST all;
  ASSERT_EQ(KrMSMFindEdgesWithAttributeValue(body_, 10021, &all), 0);
  EXPECT_EQ(all.to_vector(), (std::vector<int>{edges_[0], edges_[2]}));
  TAG_LIST owners;
  ASSERT_EQ(KrMSMGetAllAttributeOwners(body_, &owners), 0);
  // One face and two edges: unlike the search by value above, this one lists edges of the part
  // too.
  EXPECT_EQ(owners.valid_count(), 3);
  EXPECT_EQ(KrMSMGetAllAttributeOwners(0, &owners), TW_E_INVALIDARG);
}

TEST_F(Markers, RemoveAllOverThePart) {
  // A part without markers has nothing to remove: that is success.
  EXPECT_EQ(KrMSMRemoveAllAttributes(body_), 0);
  ASSERT_EQ(KrMSMPutAttribute(faces_[0], 10002), 0);
  ASSERT_EQ(KrMSMPutAttribute(faces_[0], 10003), 0);
  ASSERT_EQ(KrMSMPutAttribute(edges_[3], 10003), 0);
  EXPECT_EQ(KrMSMRemoveAllAttributes(body_), 0);
  TAG_LIST owners;
  ASSERT_EQ(KrMSMGetAllAttributeOwners(body_, &owners), 0);
  EXPECT_EQ(owners.valid_count(), 0);
  // A deletion the kernel refuses is reported, not swallowed.
  ASSERT_EQ(KrMSMPutAttribute(faces_[2], 10002), 0);
  // Armed after the put, so that the marker exists and the removal has something to delete when
  // the kernel refuses.
  QZ_TEST_fail_next("QZ_ENTITY_delete_attribs", QZ_ERROR_exception);
  EXPECT_EQ(KrMSMRemoveAllAttributes(body_), TW_E_FAIL);
}

TEST_F(Markers, FaceMarkersAreOncePerFace) {
  using Place = int (*)(const int *);
  const int defs[4] = {TWGetSMRipReliefAttributeDef(), TWGetPanelRectReliefAttributeDef(),
                       TWGetPanelCornerAttributeDef(), TWGetPanelCornerDoglegAttributeDef()};
  const Place places[4] = {TWSMPlaceRipReliefAttribute, TWSMPlacePanelRectReliefAttribute,
                           TWSMPlacePanelCornerAttribute, TWSMPlacePanelCornerDoglegAttribute};
  for (int i = 0; i < 4; ++i) {
    const int face = faces_[i];
    const int edge = edges_[i];
    // An edge is refused with 3. A repeated placement on a face answers 0 like the first but adds
    // nothing, as the count of 1 shows.
    EXPECT_EQ(places[i](&edge), 3);
    EXPECT_EQ(places[i](&face), 0);
    EXPECT_EQ(places[i](&face), 0);
    EXPECT_EQ(CountOf(face, defs[i]), 1);
  }
  TAG_LIST reliefs;
  // The edge put in beforehand is gone after a successful call: this query replaces the list,
  // where the search by value appends. When nothing is found, the list below keeps its entry.
  reliefs.add(edges_[0]);
  ASSERT_EQ(TWSMGetRipReliefFaces(&body_, &reliefs), 0);
  EXPECT_EQ(reliefs.to_vector(), std::vector<int>{faces_[0]});
  const QZ_tag_t other = kfix::MakeBox();
  TAG_LIST kept;
  kept.add(7);
  EXPECT_EQ(TWSMGetRipReliefFaces(&other, &kept), QZ_ERROR_not_found);
  EXPECT_EQ(kept.valid_count(), 1);
}

// The rip-relief marker comes off its face once (non-zero), and only its own: the panel marker
// beside it stays; a face without it, an edge and a dead tag answer 0.
TEST_F(Markers, RipReliefMarkerComesOffItsFace) {
  const int face = faces_[0], other = faces_[1];
  ASSERT_EQ(TWSMPlaceRipReliefAttribute(&face), 0);
  ASSERT_EQ(TWSMPlacePanelRectReliefAttribute(&face), 0);
  ASSERT_EQ(TWSMPlaceRipReliefAttribute(&other), 0);
  EXPECT_NE(TWSMDeleteRipReliefAttribute(face), 0);
  EXPECT_FALSE(SMSMFaceHasRipReliefAttribute(face));
  // Counted in the kernel, as the two markers share the face and a deletion by owner alone would
  // take both.
  EXPECT_EQ(CountOf(face, TWGetPanelRectReliefAttributeDef()), 1);
  EXPECT_TRUE(SMSMFaceHasRipReliefAttribute(other));
  EXPECT_EQ(TWSMDeleteRipReliefAttribute(face), 0);
  EXPECT_EQ(TWSMDeleteRipReliefAttribute(edges_[0]), 0);
  EXPECT_EQ(TWSMDeleteRipReliefAttribute(999999), 0);
  EXPECT_EQ(TWSMDeleteRipReliefAttribute(0), 0);
}

TEST_F(Markers, MissingDefinitionAnswers919) {
  const int face = faces_[0];
  // One arming serves one failure, so it is repeated before each call. The general marker's put
  // reports the plain failure code where the others give TW_ATTDEF_MISSING.
  QZ_TEST_fail_next("QZ_ATTDEF_find", QZ_ERROR_exception);
  EXPECT_EQ(TWSMPlaceRipReliefAttribute(&face), TW_ATTDEF_MISSING);
  QZ_TEST_fail_next("QZ_ATTDEF_find", QZ_ERROR_exception);
  EXPECT_EQ(TWSMPlaceRefThkFaceAttribute(face), TW_ATTDEF_MISSING);
  QZ_TEST_fail_next("QZ_ATTDEF_find", QZ_ERROR_exception);
  EXPECT_EQ(TWSMPutCloseCornerAttribute(face, 3), TW_ATTDEF_MISSING);
  QZ_TEST_fail_next("QZ_ATTDEF_find", QZ_ERROR_exception);
  EXPECT_EQ(TWSMSetCloseCornerRoleAndValue(face, 3, 1), TW_ATTDEF_MISSING);
  QZ_TEST_fail_next("QZ_ATTDEF_find", QZ_ERROR_exception);
  EXPECT_EQ(KrMSMPutAttribute(face, 10002), TW_E_FAIL);
  // Starts at 7 to show that a failed query still writes 0 to the caller's flag.
  int has = 7;
  QZ_TEST_fail_next("QZ_ATTDEF_find", QZ_ERROR_exception);
  EXPECT_EQ(TWSMHasRefThkFaceAttribute(face, &has), 0);
  EXPECT_EQ(has, 0);
  QZ_TEST_clear_failures();
  // The refused calls left nothing half placed on the face.
  EXPECT_EQ(CountOf(face, TWGetSMCloseCornerAttributeDef()), 0);
  EXPECT_EQ(CountOf(face, TWGetSMRefThkFaceAttDef()), 0);
}

TEST_F(Markers, ReferenceThicknessAndDrsGeometry) {
  const QZ_tag_t face = faces_[0];
  ASSERT_EQ(TWSMPlaceRefThkFaceAttribute(face), 0);
  ASSERT_EQ(TWSMPlaceRefThkFaceAttribute(face), 0);
  int has = 0;
  ASSERT_EQ(TWSMHasRefThkFaceAttribute(face, &has), 1);
  EXPECT_EQ(has, 1);
  int onRefThk = 0;
  // An edge counts as lying on the reference face when a face it bounds has the marker, so any
  // edge of this face will do.
  const std::vector<QZ_tag_t> faceEdges = kfix::Ask(QZ_FACE_ask_edges, face);
  ASSERT_EQ(TWSMIsEdgeOnRefThkFace(faceEdges[0], &onRefThk), 1);
  EXPECT_EQ(onRefThk, 1);
  // One deletion is enough after two placements.
  EXPECT_EQ(TWSMDeleteRefThkFaceAttribute(face), 1);
  ASSERT_EQ(TWSMHasRefThkFaceAttribute(face, &has), 1);
  EXPECT_EQ(has, 0);

  QZ_tag_t surf = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
  ASSERT_EQ(TWSMPutDRSGeomAttribute(surf, 7), 0);
  // Answers 0 but keeps the first value: 7 is read back, not 9.
  EXPECT_EQ(TWSMPutDRSGeomAttribute(surf, 9), 0);
  int value = 0;
  ASSERT_TRUE(TWSMGetDRSGeomAttribute(surf, &has, &value));
  EXPECT_EQ(has, 1);
  EXPECT_EQ(value, 7);
  int a = 0;
  ASSERT_EQ(QZ_ENTITY_ask_first_attrib(surf, TWGetSMDRSGeomAttributeDef(), &a), 0);
  // With two integers in place of one, the attribute still counts as present, but its value reads
  // as 0 instead of the first entry, 7.
  const int two[2] = {7, 8};
  ASSERT_EQ(QZ_ATTRIB_set_ints(a, 0, 2, two), 0);
  ASSERT_TRUE(TWSMGetDRSGeomAttribute(surf, &has, &value));
  EXPECT_EQ(has, 1);
  EXPECT_EQ(value, 0);
}

TEST_F(Markers, CloseCornerAttributeValues) {
  const QZ_tag_t e = edges_[0];
  ASSERT_EQ(TWSMPutCloseCornerAttributeWith4Doubles(e, 19, 1, 2, 3, 4), 0);
  int role = 0;
  ASSERT_TRUE(TWSMHasCloseCornerAttribute(e, &role));
  EXPECT_EQ(role, 19);
  int a = 0;
  ASSERT_EQ(QZ_ENTITY_ask_first_attrib(e, TWGetSMCloseCornerAttributeDef(), &a), 0);
  int n = 0;
  double *d = nullptr;
  // Field 1 has room for ten doubles; the four given fill entries 0 to 3 and the next reads zero.
  // The kernel allocates the array, so the caller frees it.
  ASSERT_EQ(QZ_ATTRIB_ask_doubles(a, 1, &n, &d), 0);
  ASSERT_EQ(n, 10);
  EXPECT_EQ(d[3], 4.0);
  EXPECT_EQ(d[4], 0.0);
  QZ_MEMORY_free(d);
  // Updates the attribute in place: the tag in a, asked before the call, still reads the new value
  // 12 from entry 1 of the integer field.
  ASSERT_EQ(TWSMSetCloseCornerRoleAndValue(e, 4, 12), 0);
  int v = 0;
  ASSERT_EQ(QZ_ATTRIB_ask_nth_int(a, 0, 1, &v), 0);
  EXPECT_EQ(v, 12);
  ASSERT_TRUE(TWSMHasCloseCornerAttribute(e, &role));
  EXPECT_EQ(role, 4);
}

}  // namespace

}  // namespace marker_attributes_test
