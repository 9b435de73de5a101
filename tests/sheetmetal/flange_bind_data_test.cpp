// Bind data of flanges and bends: the exact bytes of each record (little-endian words, version
// first), what gets filed under which bind function, and the refusals.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "sheetmetal/flange_bind_data.h"
#include "flange/tab.h"
#include "kernel_fixtures.h"
#include "moniker/moniker_table.h"
#include "moniker/monikers.h"
#include "sheetmetal/marker_attributes.h"
#include "tinsmith/zb_api.h"

namespace flange_bind_data_test {

namespace {

std::vector<unsigned char> Bytes(const KrMBindRecord &r) { return {r.bytes, r.bytes + r.Length()}; }

// The little-endian bytes of the words.
std::vector<unsigned char> LE(std::vector<int> words) {
  // Going through unsigned makes the shift well defined for negative words: -2 comes out as FE FF
  // FF FF.
  std::vector<unsigned char> out;
  for (int w : words)
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<unsigned char>((static_cast<unsigned>(w) >> (8 * b)) & 0xFF));
  return out;
}

TEST(BindRecords, FlangeVersionFollowsTheExtras) {
  struct Case {
    int extra1, extra2;
    std::vector<int> words;
  };
  // The first word is the version, and it tells how many extras follow. With both extras zero it
  // is 1 and the record has 16 bytes; a first extra alone gives 2 and 20 bytes; a non-zero second
  // extra gives 3 and 24 bytes. In the third case the first extra is still written as 0, so that
  // the second keeps its position.
  const Case cases[] = {
      {0, 0, {1, 1, 4, 10101}},
      {5, 0, {2, 1, 4, 10101, 5}},
      {0, 7, {3, 1, 4, 10101, 0, 7}},
      {-2, 0x01020304, {3, 1, 4, 10101, -2, 0x01020304}},
  };
  for (const Case &c : cases) {
    const KrMBindRecord r = KrMMakeFlangeBindRecord(1, 4, 10101, c.extra1, c.extra2);
    EXPECT_EQ(r.Length(), 4 * static_cast<int>(c.words.size()));
    EXPECT_EQ(Bytes(r), LE(c.words));
  }
  // Byte order spelled out for one record: version 3, then 0x01020304 as 04 03 02 01.
  const KrMBindRecord r = KrMMakeFlangeBindRecord(1, 4, 10101, 0, 0x01020304);
  EXPECT_EQ(r.bytes[0], 3);
  EXPECT_EQ(r.bytes[1], 0);
  // The second extra is the sixth word, so it starts at byte 5 * 4 = 20.
  EXPECT_EQ(r.bytes[20], 0x04);
  EXPECT_EQ(r.bytes[23], 0x01);
}

TEST(BindRecords, NewBendRelief) {
  // Kind 1 drops the last argument, here 99, and ends after six words. Kind 6 writes it as a
  // seventh word even when it is 0, which makes 28 bytes. The version stays 1 for both, so the
  // kind in the second word decides the length.
  EXPECT_EQ(Bytes(KrMMakeNewBRBindRecord(1, 2, 110, 112, 33, 99)), LE({1, 1, 2, 110, 112, 33}));
  EXPECT_EQ(Bytes(KrMMakeNewBRBindRecord(6, 2, 111, 114, 33, 0)), LE({1, 6, 2, 111, 114, 33, 0}));
  EXPECT_EQ(KrMMakeNewBRBindRecord(6, 2, 111, 114, 33, 0).Length(), 28);
}

class BindWriters : public ::testing::Test {
 protected:
  QZ_tag_t body_ = kfix::MakeBox();
  std::vector<QZ_tag_t> faces_ = kfix::Ask(QZ_BODY_ask_faces, body_);

  // Returns what is filed on the entity as decoded words, so the writer tests can compare ints
  // instead of bytes.
  std::vector<KrMBindDataRecord> Filed(QZ_tag_t entity) {
    std::vector<KrMBindDataRecord> records;
    EXPECT_EQ(KrMGetBindData(entity, &records), 0);
    return records;
  }
};

TEST_F(BindWriters, EachWriterFilesUnderItsBindFunction) {
  // 77 and 55 are the naming tag and the naming owner. They are stored beside the record and must
  // not show up among its words. The flange record gets version 2 because its first extra is 5 and
  // its second is 0.
  ASSERT_EQ(KrMRegisterFlangeBindData(faces_[0], 77, body_, 1, 1, 103, 55, 5, 0), 0);
  ASSERT_EQ(KrMRegisterNewBRBindData(faces_[1], 77, body_, 1, 2, 110, 112, 55, 8, 0), 0);
  ASSERT_EQ(KrMRegisterFlangeOffsetBindData(faces_[2], 77, body_, 1, 6, 116, 55, 42), 0);
  struct Expect {
    QZ_tag_t face;
    const char *function;
    std::vector<int> words;
  };
  for (const Expect &e : {Expect{faces_[0], "KrMFlangeBpFunc", {2, 1, 1, 103, 5}},
                          Expect{faces_[1], "KrMNewBRBpFunc", {1, 1, 2, 110, 112, 8}},
                          Expect{faces_[2], "KrMFlangeOffsetBpFunc", {1, 1, 6, 116, 42}}}) {
    const auto records = Filed(e.face);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].bindFunction, e.function);
    EXPECT_EQ(records[0].words, e.words);
    EXPECT_EQ(records[0].namingOwner, 55);
    EXPECT_EQ(records[0].namingTag, 77);
    EXPECT_EQ(records[0].body, body_);
  }
}

TEST_F(BindWriters, NewBendReliefOfKindSixCarriesTheSourceName) {
  const QZ_tag_t source = faces_[3];
  // No moniker-table value on the source: refused, nothing filed.
  EXPECT_EQ(KrMRegisterNewBRBindData(faces_[0], 0, body_, 6, 2, 110, 112, 0, 8, source), TW_E_FAIL);
  EXPECT_TRUE(Filed(faces_[0]).empty());

  // Once the source has a token, the same call succeeds, and 4711 becomes the seventh word. The
  // token is stored in the record, not the source's tag.
  const int32_t entities[1] = {source}, tokens[1] = {4711};
  ASSERT_EQ(ZB_api_TokenizeEntities(entities, 1, tokens, 0), 0);
  ASSERT_EQ(KrMRegisterNewBRBindData(faces_[0], 0, body_, 6, 2, 110, 112, 0, 8, source), 0);
  ASSERT_EQ(Filed(faces_[0]).size(), 1u);
  EXPECT_EQ(Filed(faces_[0])[0].words, (std::vector<int>{1, 6, 2, 110, 112, 8, 4711}));
  // Without a source the last word is 0.
  ASSERT_EQ(KrMRegisterNewBRBindData(faces_[1], 0, body_, 6, 2, 110, 112, 0, 8, 0), 0);
  EXPECT_EQ(Filed(faces_[1])[0].words.back(), 0);
}

TEST_F(BindWriters, TokensReplaceAndSkip) {
  const int32_t entities[2] = {faces_[0], faces_[1]};
  // The last argument of the second call names an entity to skip. Face 0 goes from 11 to 21, while
  // face 1 loses 12 and does not receive 22, so skipping is not the same as leaving untouched.
  const int32_t first[2] = {11, 12}, second[2] = {21, 22};
  ASSERT_EQ(ZB_api_TokenizeEntities(entities, 2, first, 0), 0);
  ASSERT_EQ(ZB_api_TokenizeEntities(entities, 2, second, faces_[1]), 0);
  int value = 0, owner = 0;
  ASSERT_EQ(KrMGetMonikerTableAttribute(faces_[0], &value, &owner), 0);
  EXPECT_EQ(value, 21);
  EXPECT_EQ(owner, faces_[0]);
  EXPECT_EQ(KrMGetMonikerTableAttribute(faces_[1], &value, nullptr), 1);  // the skipped one lost its old value
}

TEST(BindSweptFaces, CapsAndMarkedSideFacesAreNamed) {
  const QZ_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t profile = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(20, 10, &basis, &profile), 0);
  int part = 0, end = 0, start = 0, unused = 0;
  const TWVector3 up{0, 0, 1};
  ASSERT_EQ(api_create_tab(profile, &up, 1.0, 0, 0, &part, &end, &start, &unused, 1, 0, 0, nullptr), 0);
  ASSERT_EQ(KrMBindFlangeSweepFaces(part, 9, part, end, start, 3, 8, 0), 0);
  // The faces are bound twice in this test, so the last record is the one that reflects the latest
  // call. An empty result means that the face has no name.
  auto words = [](QZ_tag_t f) {
    std::vector<KrMBindDataRecord> r;
    KrMGetBindData(f, &r);
    return r.empty() ? std::vector<int>{} : r.back().words;
  };
  // The two caps have fixed roles, 10002 for the end and 10003 for the start; the 3 before them is
  // the value passed to the bind call.
  EXPECT_EQ(words(end), (std::vector<int>{1, 1, 3, 10002}));
  EXPECT_EQ(words(start), (std::vector<int>{1, 1, 3, 10003}));
  int named = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, part)) named += words(f).empty() ? 0 : 1;
  EXPECT_EQ(named, 2);  // no cap edge is marked, so only the caps

  // A marked cap edge names the side face it leads to, with the marker as role.
  const std::vector<QZ_tag_t> capEdges = kfix::Ask(QZ_FACE_ask_edges, end);
  ASSERT_FALSE(capEdges.empty());
  // Side faces are found through marked cap edges, so the marker has to be on the edge before
  // binding runs again. One marked edge must name exactly one side face.
  ASSERT_EQ(KrMSMPutAttribute(capEdges[0], 10006), 0);
  ASSERT_EQ(KrMBindFlangeSweepFaces(part, 9, part, end, start, 3, 8, 0), 0);
  named = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, part))
    if (words(f) == std::vector<int>{1, 1, 3, 10006}) ++named;
  EXPECT_EQ(named, 1);
}

TEST(BindNewBend, TwoFacesMarked10021FailBeforeTheRest) {
  const QZ_tag_t bend = kfix::MakeBox();
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, bend);
  // Pairs of face index and marker value. Marker 10021 is put on two faces on purpose, which makes
  // the binding ambiguous and the call fail.
  const int markers[][2] = {{0, 10009}, {1, 10010}, {2, 10021}, {3, 10021}, {4, 105}};
  for (const auto &m : markers) ASSERT_EQ(KrMSMPutAttribute(faces[static_cast<size_t>(m[0])], m[1]), 0);
  EXPECT_EQ(KrMBindNewBendFaces(bend, 0, bend, 0, 3, 4, 5), TW_E_FAIL);
  std::vector<KrMBindDataRecord> records;
  KrMGetBindData(faces[4], &records);
  EXPECT_TRUE(records.empty());
  // The failing call is not rolled back: the face marked 10009 already has its record, with role
  // 107 and the single extra 3, while the face marked 105 was not reached.
  KrMGetBindData(faces[0], &records);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].words, (std::vector<int>{2, 1, 1, 107, 3}));

  // With one 10021 face every marked face gets its role.
  ASSERT_EQ(KrMSMRemoveAttributeWithValue(faces[3], 10021), 0);
  // The markers left by the first attempt are reused after the duplicate is gone. The face marked
  // 105 now gets both extras, 3 and 4, and therefore a version 3 record.
  ASSERT_EQ(KrMBindNewBendFaces(bend, 0, bend, 0, 3, 4, 5), 0);
  KrMGetBindData(faces[4], &records);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].words, (std::vector<int>{3, 1, 1, 105, 3, 4}));
}

}  // namespace

}  // namespace flange_bind_data_test
