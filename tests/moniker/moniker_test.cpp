/*
 * Checks how attributes that name faces and edges are defined, written, read back, copied and
 * deleted on live kernel bodies. Tests that need geometry build a fresh box with the kfix helpers.
 * They often write through one layer and read through another, such as a naming call checked with
 * raw QZ_ATTRIB queries, so that a mistake shared by a setter and its getter can still show. The
 * attribute definition getters tie the layers together, since both sides find an attribute by its
 * definition tag. The Naming suite reuses the Moniker fixture and its cleanup.
 */
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kernel_fixtures.h"
#include "math/tw_math.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/sm_transforms.h"
#include "taglist/tag_list.h"

namespace moniker_test {

namespace {

class Moniker : public ::testing::Test {
 protected:
  // Failures armed with QZ_TEST_fail_next are global to the kernel. Clearing them here, which also
  // runs after a failed ASSERT, keeps one that was never consumed from striking the next test.
  void TearDown() override { QZ_TEST_clear_failures(); }
};

std::vector<QZ_tag_t> Faces(QZ_tag_t body) { return kfix::Ask(QZ_BODY_ask_faces, body); }

TEST_F(Moniker, DefinitionsAreMadeOnceAndFoundByName) {
  const int def = TWGetSMFABAttributeDef();
  ASSERT_NE(def, 0);
  EXPECT_EQ(TWGetSMFABAttributeDef(), def);
  EXPECT_NE(TWGetTemporarySMAttributeDef(), def);
  QZ_tag_t found = 0;
  ASSERT_EQ(QZ_ATTDEF_find("Tinsmith/SMFaceAndBend", &found), 0);
  EXPECT_EQ(found, def);
  // A kernel that cannot answer leaves the definition unavailable.
  QZ_TEST_fail_next("QZ_ATTDEF_find", QZ_ERROR_exception);
  // Expects 0 although the calls above succeeded, so the getter has to ask the kernel again rather
  // than hand back a remembered tag.
  EXPECT_EQ(TWGetSMFABAttributeDef(), 0);
}

TEST_F(Moniker, TransformRoundTripsThroughTheKernelForm) {
  TWTmat t = TWMathRotationTmat(TWPoint3{1, 2, 3}, TWVector3{0, 0, 1}, 0.7);
  // The extra shift makes the translation more than what turning about an off-origin point leaves
  // behind, so losing either part would show.
  t.translation[0] += 5;
  QZ_TRANSF_sf_t sf;
  ASSERT_EQ(TWToCorvexTransf(&t, &sf), 0);
  QZ_tag_t transf = 0;
  ASSERT_EQ(QZ_TRANSF_create(&sf, &transf), 0);
  const QZ_VECTOR_t p{{4, -1, 2}};
  QZ_VECTOR_t moved;
  ASSERT_EQ(QZ_VECTOR_transform(&p, transf, &moved), 0);
  // The kernel's result is compared with the project's own math before the round trip. Converting
  // there and back would also succeed if both directions transposed the matrix in the same way.
  const TWPoint3 expected = TWMathTransformPoint(t, TWPoint3{4, -1, 2});
  EXPECT_NEAR(moved.coord[0], expected.x, 1e-9);
  EXPECT_NEAR(moved.coord[1], expected.y, 1e-9);
  EXPECT_NEAR(moved.coord[2], expected.z, 1e-9);
  TWTmat back;
  ASSERT_EQ(TWToMerrowTransf(&sf, &back), 0);
  EXPECT_TRUE(TWMathTmatsEqual(back, t));
  EXPECT_NE(TWToCorvexTransf(nullptr, &sf), 0);
}

TEST_F(Moniker, NewIdsAreUniqueAndContinueFromThePartsCount) {
  const QZ_tag_t body = kfix::MakeBox();
  TWSMID a{}, b{};
  ASSERT_TRUE(TWGetNewSMIDForBody(body, &a));
  ASSERT_TRUE(TWGetNewSMID(&b));
  EXPECT_FALSE(TWSMIsSMIDNull(a));
  EXPECT_NE(a.word0, b.word0);
  // A part whose stored count lies ahead (a part made in another session) is never given an
  // id it already used.
  QZ_tag_t counter = 0;
  ASSERT_EQ(QZ_ENTITY_ask_first_attrib(body, TWGetSMIdCounterAttributeDef(), &counter), 0);
  // Puts the stored count past every id handed out so far. If b.word0 were 5, the part would hold
  // 1005 and the next id would have to be at least 1006, so the generator must take the larger of
  // its own count and the part's.
  const int ahead = b.word0 + 1000;
  ASSERT_EQ(QZ_ATTRIB_set_ints(counter, 0, 1, &ahead), 0);
  TWSMID c{};
  ASSERT_TRUE(TWGetNewSMIDForBody(body, &c));
  EXPECT_GT(c.word0, ahead);
}

TEST_F(Moniker, NullIdConvertsToNoEntities) {
  const QZ_tag_t body = kfix::MakeBox();
  const std::vector<QZ_tag_t> faces = Faces(body);
  // Attributes with a null id in place: a null id still must not name them.
  for (QZ_tag_t f : faces) {
    QZ_tag_t a = 0;
    ASSERT_EQ(QZ_ATTRIB_create_empty(f, TWGetSMFABAttributeDef(), &a), 0);
    const int ints[8] = {100, 0, 0, 0, 1, 0, 0, 1};
    ASSERT_EQ(QZ_ATTRIB_set_ints(a, 0, 8, ints), 0);
  }
  TAG_LIST out;
  // A null id is valid input, not an error: the call succeeds and adds nothing to the list.
  EXPECT_TRUE(TWSMConvertIDtoFace(body, TWSMID{0, 0}, &out));
  EXPECT_EQ(out.valid_count(), 0);
}

TEST_F(Moniker, AccessorsRefuseFieldsOutsideTheAttribute) {
  const QZ_tag_t face = Faces(kfix::MakeBox()).front();
  int a = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(face, TWGetSMFABAttributeDef(), &a), 0);
  const std::vector<int> ints(8, 0);
  const std::vector<double> doubles(32, 0.0);
  ASSERT_EQ(QZ_ATTRIB_set_ints(a, 0, 8, ints.data()), 0);
  ASSERT_EQ(QZ_ATTRIB_set_doubles(a, 1, 32, doubles.data()), 0);
  double r = 0;
  // The literal does not fit in a signed int, so it is cast to the negative value that the
  // accessors return.
  EXPECT_EQ(TWSMFABAttrSetRadius(&a, 2.0, 1), static_cast<int>(0x80004005u));
  EXPECT_EQ(TWSMFABAttrGetRadius(&a, &r), static_cast<int>(0x80004005u));
  TWSMID face1{7, 8};
  // Like the radius, this id is refused on a face's attribute, while the refold matrix below is
  // accepted.
  EXPECT_NE(TWSMFABAttrSetFace1Id(&a, &face1, 1), 0);
  // The face fields round-trip.
  TWTmat t = TWMathRotationTmat(TWPoint3{0, 0, 0}, TWVector3{1, 0, 0}, 0.3);
  t.rotate = 1;
  ASSERT_EQ(TWSMFABAttrSetRefoldMat(&a, &t, 1), 0);
  TWTmat back;
  ASSERT_EQ(TWSMFABAttrGetRefoldMat(&a, &back), 0);
  // Compares the first 107 bytes only, so bytes of TWTmat beyond that offset may differ without
  // failing the test.
  EXPECT_EQ(std::memcmp(&back, &t, 107), 0);
}

class Naming : public Moniker {};

// Packs each word as four bytes, lowest byte first, whatever the host's byte order. For example
// 10002, which is 0x2712, becomes 12 27 00 00. The cast to unsigned keeps the shifts well defined
// for negative words.
std::vector<unsigned char> Record(const std::vector<std::int32_t> &words) {
  std::vector<unsigned char> bytes;
  for (std::int32_t w : words) {
    const auto u = static_cast<std::uint32_t>(w);
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<unsigned char>(u >> (8 * b)));
  }
  return bytes;
}

TEST_F(Naming, BindDataWordsReadBack) {
  const QZ_tag_t body = kfix::MakeBox();
  const QZ_tag_t face = Faces(body).front();
  const unsigned char id[16] = {};
  const auto bytes = Record({3, 1, 4, 10002, 0, 7});
  EXPECT_FALSE(KrMHasMoniker(face));
  // The length is in bytes, so the six words are passed as 24. The 11 and 22 come back below as
  // namingOwner and namingTag.
  ASSERT_EQ(KrMRegisterBindData(11, face, "KrMFlangeBpFunc", id, 22, static_cast<int>(bytes.size()), bytes.data(), 1,
                                body),
            0);
  EXPECT_TRUE(KrMHasMoniker(face));
  std::vector<KrMBindDataRecord> records;
  ASSERT_EQ(KrMGetBindData(face, &records), 0);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].bindFunction, "KrMFlangeBpFunc");
  EXPECT_EQ(records[0].words, (std::vector<int>{3, 1, 4, 10002, 0, 7}));
  EXPECT_EQ(records[0].namingOwner, 11);
  EXPECT_EQ(records[0].namingTag, 22);
  EXPECT_EQ(records[0].body, body);
}

TEST_F(Naming, MalformedBindDataIsRefused) {
  const QZ_tag_t body = kfix::MakeBox();
  const QZ_tag_t face = Faces(body).front();
  const auto bytes = Record({1, 2});
  struct Case {
    int entity;
    const char *name;
    int length;
  };
  // One bad argument per case: no entity, a null name, an empty name, a length of 6 that ends
  // halfway through a word, and no data. No length exceeds the 8 bytes supplied, so even a faulty
  // acceptance would not read past the buffer.
  for (const Case &c : {Case{0, "KrMFlangeBpFunc", 8}, Case{face, nullptr, 8}, Case{face, "", 8},
                        Case{face, "KrMFlangeBpFunc", 6}, Case{face, "KrMFlangeBpFunc", 0}})
    EXPECT_LT(KrMRegisterBindData(0, c.entity, c.name, nullptr, 0, c.length, bytes.data(), 1, body), 0);
  // A refused call must leave nothing behind on the face.
  EXPECT_FALSE(KrMHasMoniker(face));
}

TEST_F(Naming, CapsCompletionCopyAndRemoval) {
  const QZ_tag_t body = kfix::MakeBox();
  const std::vector<QZ_tag_t> faces = Faces(body);
  ASSERT_EQ(KrMSetTopCapAttribute(0, faces[0], 1, body), 0);
  ASSERT_EQ(KrMSetBottomCapAttribute(0, faces[1], 2, body), 0);
  // Must follow the two cap calls: completion names only what is still unnamed, which is why
  // faces[0] stays a top cap while faces[2] becomes a completed one.
  ASSERT_EQ(KrMCompleteFeatureMonikers(0, body, 0, 1, 1, 0), 0);
  for (QZ_tag_t f : faces) EXPECT_TRUE(KrMHasMoniker(f));
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) EXPECT_TRUE(KrMHasMoniker(e));
  KrMMonikerName name{};
  ASSERT_EQ(KrMGetMoniker(faces[0], &name), 0);
  EXPECT_EQ(name.kind, KrMMonikerTopCap);  // completion keeps the names a feature gave
  ASSERT_EQ(KrMGetMoniker(faces[2], &name), 0);
  EXPECT_EQ(name.kind, KrMMonikerCompleted);

  // faces[3] already carries a completed name here, so the copy has to replace it rather than be
  // added beside it.
  ASSERT_EQ(KrMMNKRCopyMonikerAttribsFromEntityToEntity(faces[1], faces[3], 0), 0);
  ASSERT_EQ(KrMGetMoniker(faces[3], &name), 0);
  EXPECT_EQ(name.kind, KrMMonikerBottomCap);
  EXPECT_EQ(name.value, 2);

  EXPECT_EQ(KrMRemoveMoniker(faces[0], 1), 0);
  EXPECT_FALSE(KrMHasMoniker(faces[0]));
  // Removing a name that is already gone counts as success, so callers need not check first.
  EXPECT_EQ(KrMRemoveMoniker(faces[0], 1), 0);
  EXPECT_LT(KrMCompleteFeatureMonikers(0, 0, 0, 1, 1, 0), 0);
  // Read beforehand because the counter is shared with other tests; only the step of one matters.
  const int generation = KrMMonikerCacheGeneration();
  EXPECT_EQ(CacheEntityMonikerAttribs(), 0);
  EXPECT_EQ(KrMMonikerCacheGeneration(), generation + 1);
}

TEST_F(Naming, LateralFacesAreNamedAfterTheirBases) {
  const QZ_tag_t body = kfix::MakeBox();
  const std::vector<QZ_tag_t> faces = Faces(body);
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, body);
  const int laterals[2] = {faces[2], faces[3]};
  const int bases[2] = {edges[0], edges[1]};
  // Laterals and bases are paired by index, so faces[3] is named after edges[1]. The name stores
  // the edge's identifier, not its tag, and the 9 ends up in extra.
  ASSERT_EQ(KrMSetLateralFaceAttributes(0, 2, laterals, bases, 9), 0);
  KrMMonikerName name{};
  ASSERT_EQ(KrMGetMoniker(faces[3], &name), 0);
  int identifier = 0;
  ASSERT_EQ(QZ_ENTITY_ask_identifier(edges[1], &identifier), 0);
  EXPECT_EQ(name.kind, KrMMonikerLateral);
  EXPECT_EQ(name.value, identifier);
  EXPECT_EQ(name.extra, 9);
}

TEST_F(Naming, TemporaryAttributesOnBodyAreDeleted) {
  const QZ_tag_t body = kfix::MakeBox();
  const QZ_tag_t face = Faces(body).front();
  QZ_tag_t a = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(face, TWGetTemporarySMAttributeDef(), &a), 0);
  // A lasting attribute on the same face shows that the deletion picks by definition and does not
  // clear the whole face.
  ASSERT_EQ(QZ_ATTRIB_create_empty(face, TWGetSMFABAttributeDef(), &a), 0);
  EXPECT_EQ(KrMDeleteTemporaryAttributesOnBody(body), 0);
  int n = -1;
  // The null array asks for the count alone. Starting n at -1 means a call that never writes it
  // cannot pass as zero.
  ASSERT_EQ(QZ_ENTITY_ask_attribs(face, TWGetTemporarySMAttributeDef(), &n, nullptr), 0);
  EXPECT_EQ(n, 0);
  ASSERT_EQ(QZ_ENTITY_ask_attribs(face, TWGetSMFABAttributeDef(), &n, nullptr), 0);
  EXPECT_EQ(n, 1);
}

TEST_F(Moniker, BagsAreMadeForEdgesAndReleasedOnce) {
  const QZ_tag_t body = kfix::MakeBox();
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, body);
  // refused starts nonzero so that the failed call on a face must be seen to reset it to 0.
  int a = 0, b = 0, refused = 5;
  ASSERT_EQ(KrMCreateEdgeBlendedFaceAttributeBag(0, 0, edges[0], 3, &a, body), 0);
  ASSERT_EQ(KrMCreateEdgeBlendedFaceAttributeBag(0, 0, edges[1], 3, &b, body), 0);
  EXPECT_GT(a, 0);
  EXPECT_GT(b, 0);
  EXPECT_NE(a, b);
  EXPECT_NE(KrMCreateEdgeBlendedFaceAttributeBag(0, 0, Faces(body).front(), 3, &refused, body), 0);
  EXPECT_EQ(refused, 0);
  // Release zeroes the caller's variable, so the handle is saved to try a second release with the
  // stale value. That attempt must fail and leave the variable as it was.
  const int first = a;
  ASSERT_EQ(KrMMNKRReleaseBag(&a), 0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(KrMMNKRReleaseBag(&a), 0);  // no bag: nothing to do
  int again = first;
  EXPECT_NE(KrMMNKRReleaseBag(&again), 0);
  EXPECT_EQ(again, first);
  EXPECT_NE(KrMMNKRReleaseBag(nullptr), 0);
  // Releasing one bag leaves the others.
  EXPECT_EQ(KrMMNKRReleaseBag(&b), 0);
}

}  // namespace

}  // namespace moniker_test
