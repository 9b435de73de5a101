// The bookkeeping around a contour flange's faces: markers mirrored into index values and
// collected once each, the factor step without bends, the start and end markers a host puts on
// a profile, and the diagnostic of an edge without an interval.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/common.h"
#include "contourflange/chained_flange_naming.h"
#include "contourflange/new_bend_factor.h"
#include "contourflange/profile_checks.h"
#include "kernel_fixtures.h"
#include "moniker/moniker_table.h"
#include "moniker/monikers.h"
#include "os/os.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/temp_index_attribute.h"
#include "tinsmith/zb_api.h"

namespace flange_bookkeeping_test {

namespace {

using kfix::Ask;

// Four faces of one box get raw markers, the conversion runs over the whole body, and then two
// collectors sort the same faces into lists. The exact list comparisons check two things: a face
// lands in the right list, and it is listed once even when it carries several markers.
TEST(FlangeBookkeeping, MarksBecomeIndexValuesAndEachFaceIsCollectedOnce) {
  const QZ_tag_t box = kfix::MakeBox();
  const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, box);
  // faces[0] to faces[3] are indexed below, so a shorter list has to stop the test here.
  ASSERT_GE(faces.size(), 4u);
  ASSERT_EQ(KrMSMPutAttribute(faces[0], 10005), 0);
  ASSERT_EQ(KrMSMPutAttribute(faces[0], 10221), 0);  // both ends on one face
  ASSERT_EQ(KrMSMPutAttribute(faces[1], 10210), 0);
  ASSERT_EQ(KrMSMPutAttribute(faces[2], 10002), 0);
  ASSERT_EQ(KrMSMPutAttribute(faces[3], 10003), 0);
  ASSERT_EQ(TWSMConvertTemporaryMarksToIndexMarks(box), 0);
  // Two markers on one face give two index values; the second does not replace the first.
  EXPECT_TRUE(TWSMHasTemporarySMIndexAttributeValue(faces[0], 10237));
  EXPECT_TRUE(TWSMHasTemporarySMIndexAttributeValue(faces[0], 10238));
  // faces[1] carries 10210 alone and gets 10235; its neighbour value 10236 must stay absent, so
  // the conversion may not add values a face has no marker for.
  EXPECT_TRUE(TWSMHasTemporarySMIndexAttributeValue(faces[1], 10235));
  EXPECT_FALSE(TWSMHasTemporarySMIndexAttributeValue(faces[1], 10236));

  TAG_LIST sheet, thickened, ends;
  // The faces marked 10002 and 10003 belong to none of these three lists. They appear only in the
  // index collector's separate cap lists further down.
  ASSERT_EQ(TWSMCollectFacesByTemporaryMark(box, &sheet, &thickened, &ends), 0);
  EXPECT_EQ(ends.to_vector(), std::vector<int>{static_cast<int>(faces[0])});
  EXPECT_EQ(sheet.to_vector(), std::vector<int>{static_cast<int>(faces[1])});
  EXPECT_EQ(thickened.valid_count(), 0);
  TAG_LIST s2, t2, startCaps, endCaps, ends2;
  ASSERT_EQ(TWSMCollectFacesByIndexMark(box, &s2, &t2, &startCaps, &endCaps, &ends2), 0);
  EXPECT_EQ(ends2.to_vector(), std::vector<int>{static_cast<int>(faces[0])});
  EXPECT_EQ(startCaps.to_vector(), std::vector<int>{static_cast<int>(faces[2])});
  EXPECT_EQ(endCaps.to_vector(), std::vector<int>{static_cast<int>(faces[3])});

  // No caps marked: the factor step has nothing to measure its bends against.
  const QZ_tag_t plain = kfix::MakeBox();
  // The literal is too large for a signed int; the cast turns it into the negative status that an
  // int return value can equal.
  EXPECT_EQ(TWSMSetNeutralFactorOnNewBends(plain, 0.4, nullptr, nullptr), static_cast<int>(0x80004005));
}

// Both profiles are open polylines, so each has two free ends. In the second, the corner (10, 0,
// 0) joins two segments and must get neither 10220 nor 10231.
TEST(FlangeBookkeeping, HostMarksTheProfileEnds) {
  struct Case {
    std::vector<std::array<double, 3>> points;
    std::array<double, 3> start, end;
  } cases[] = {
      {{{0, 0, 0}, {10, 0, 0}}, {0, 0, 0}, {10, 0, 0}},
      {{{0, 0, 0}, {10, 0, 0}, {10, 0, 5}}, {0, 0, 0}, {10, 0, 5}},
  };
  for (const Case &k : cases) {
    const QZ_tag_t profile = kbt::PolylineWire(k.points);
    ASSERT_EQ(ZB_api_AttributeProfileStartEndVertices(profile), 0);
    int starts = 0, endsMarked = 0;
    // Vertices are recognised by position, so the test does not depend on the order in which the
    // kernel lists them.
    for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, profile)) {
      const QZ_BOX_t b = ktest::Box(v);
      const bool atStart = std::hypot(b.coord[0] - k.start[0], b.coord[1] - k.start[1], b.coord[2] - k.start[2]) < 1e-9;
      const bool atEnd = std::hypot(b.coord[0] - k.end[0], b.coord[1] - k.end[1], b.coord[2] - k.end[2]) < 1e-9;
      // Comparing for equality checks both directions: the marker is present at its end and absent
      // from every other vertex.
      EXPECT_EQ(KrMSMHasAttributeValue(v, 10220) != 0, atStart);
      EXPECT_EQ(KrMSMHasAttributeValue(v, 10231) != 0, atEnd);
      starts += atStart;
      endsMarked += atEnd;
    }
    // These count matched positions, not markers. Without them, a profile with no vertex at the
    // expected ends could pass the loop just by having no markers.
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(endsMarked, 1);
  }
  // A null tag and a body that is no profile wire are both refused with the same status, 900.
  EXPECT_EQ(ZB_api_AttributeProfileStartEndVertices(0), 900);
  EXPECT_EQ(ZB_api_AttributeProfileStartEndVertices(kfix::MakeBox()), 900);
}

TEST(FlangeBookkeeping, FindIntervalReportStaysInThePrivateFolder) {
  const QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t edge = Ask(QZ_BODY_ask_edges, box).front();
  int identifier = 0;
  ASSERT_EQ(QZ_ENTITY_ask_identifier(edge, &identifier), 0);
  ASSERT_EQ(TWSMWriteFindIntervalReport(edge), 0);
  std::string report, script, body;
  // The test asks for the same three names to get the paths the writer used, so the names here
  // must stay in step with the writer's.
  ASSERT_TRUE(TWOsMakeTempFilePath("FindInterval.rep", &report));
  ASSERT_TRUE(TWOsMakeTempFilePath("FindInterval", &script));
  ASSERT_TRUE(TWOsMakeTempFilePath("FindInterval.brep", &body));
  std::ifstream in(report);
  std::stringstream text;
  // If the report could not be opened, the text stays empty and the comparison below fails.
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "TR # \nEdge identifier = " + std::to_string(identifier) + "\nLisp file is in " + script + "\n");
  EXPECT_TRUE(TWOsFileExists(script.c_str()));
  EXPECT_TRUE(TWOsFileExists(body.c_str()));
  // Files left behind would let the existence checks pass on a later run that wrote nothing.
  for (const std::string &path : {report, script, body}) TWOsDeleteFile(path.c_str());
  EXPECT_EQ(TWSMWriteFindIntervalReport(0), static_cast<int>(0x80004005));
}

// The chained flange's bind data: four caller words (kind 2) or the name pairs of a source
// (kind 1: -1 and each pair's second value), always after the source's moniker-table value.
TEST(FlangeBookkeeping, ChainedContourBindData) {
  const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, block);
  const QZ_tag_t edge = kfix::Ask(QZ_BODY_ask_edges, block).front();
  int32_t id = static_cast<int32_t>(edge), token = 77;
  // Ties the value 77 to the edge; it comes back as the third word of every record expected below.
  ASSERT_EQ(ZB_api_TokenizeEntities(&id, 1, &token, 0), 0);
  // Only faces[2] is given a name, so it yields one pair as a pair source, while faces[4] yields
  // none.
  ASSERT_EQ(KrMSetTopCapAttribute(0, static_cast<int>(faces[2]), 5, static_cast<int>(block)), 0);
  // The four words are filled in for every request, so the pair cases also show that they are left
  // out of a record of that kind.
  const auto request = [&](int entity, int kind, int source, int pairSource) {
    return TWSMChainBindRequest{.namingOwner = 0,
                                .entity = entity,
                                .namingTag = 0,
                                .body = static_cast<int>(block),
                                .words = {2, 203, 8, 9},
                                .source = source,
                                .kind = kind,
                                .pairSource = pairSource};
  };
  const int e = static_cast<int>(edge);
  // The name's value is read back instead of written as a constant, since the naming call sets it.
  KrMMonikerName capName{};
  ASSERT_EQ(KrMGetMoniker(static_cast<int>(faces[2]), &capName), 0);
  // The second word is the kind and the third the edge's 77. For pairs a count follows: one pair
  // gives 1, -1 and the name's value, and an unnamed source gives just 0.
  const struct {
    int face, kind, pairSource;
    std::vector<int> words;
  } cases[] = {{static_cast<int>(faces[0]), kTWSMChainBindWords, 0, {1, 2, 77, 2, 203, 8, 9}},
               {static_cast<int>(faces[1]), kTWSMChainBindPairs, static_cast<int>(faces[2]), {1, 1, 77, 1, -1, capName.value}},
               {static_cast<int>(faces[3]), kTWSMChainBindPairs, static_cast<int>(faces[4]), {1, 1, 77, 0}}};
  // Each case files on a face of its own, so exactly one record is expected there.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_EQ(TWSMRegisterChainedContourBindData(request(c.face, c.kind, e, c.pairSource)), 0);
    std::vector<KrMBindDataRecord> records;
    ASSERT_EQ(KrMGetBindData(c.face, &records), 0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].bindFunction, "KrMChainedContourFlangeBpFun");
    EXPECT_EQ(records[0].words, c.words);
  }
  // Refusals, and a null source that files nothing.
  const int face5 = static_cast<int>(faces[5]);
  // A null entity and an unknown kind are invalid arguments. Pairs without a pair source, and a
  // source that was never given a token (face5 itself), are failures instead.
  EXPECT_EQ(TWSMRegisterChainedContourBindData(request(0, kTWSMChainBindWords, e, 0)), TW_E_INVALIDARG);
  EXPECT_EQ(TWSMRegisterChainedContourBindData(request(face5, 7, e, 0)), TW_E_INVALIDARG);
  EXPECT_EQ(TWSMRegisterChainedContourBindData(request(face5, kTWSMChainBindPairs, e, 0)), TW_E_FAIL);
  EXPECT_EQ(TWSMRegisterChainedContourBindData(request(face5, kTWSMChainBindWords, face5, 0)), TW_E_FAIL);
  EXPECT_EQ(TWSMRegisterChainedContourBindData(request(face5, kTWSMChainBindWords, 0, 0)), 0);
  // The four calls before this all targeted face5, so this covers the refused ones as well as the
  // null source.
  EXPECT_FALSE(KrMHasMoniker(face5));
}

}  // namespace

}  // namespace flange_bookkeeping_test
