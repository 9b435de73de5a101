// The steps of the new bend one by one: the bounded imprint and the interval extension, the cut
// of the strips out of the part, the fill body's marks, the bend frame and the alignment.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <algorithm>
#include <map>
#include <vector>

#include "flange/bend_fill.h"
#include "flange/new_bend.h"
#include "flange/new_bend_split.h"
#include "bend_tab.h"
#include "new_bend_split_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal_fixtures.h"

namespace new_bend_steps_test {

namespace {

// Kept as a signed int because the steps return int; as an int the value is negative, which is why
// a success check such as ASSERT_GE(status, 0) also rejects it.
constexpr int kFail = static_cast<int>(0x80004005u);

using bendtab::BottomFaceAt;
using bendtab::ImprintSegment;
using bendtab::MakeTab;
using bendtab::SplitArgs;
using bendtab::Tab;

// Gives the words of the first KrMNewBRBpFunc record on the face. An empty vector means the face
// has no such record, which lets a test assert that a wall went unnamed as easily as it compares
// the words of a named one.
std::vector<int> NewBRWords(QZ_tag_t face) {
  std::vector<KrMBindDataRecord> records;
  EXPECT_EQ(KrMGetBindData(face, &records), 0);
  for (const auto &r : records)
    if (r.bindFunction == "KrMNewBRBpFunc") return r.words;
  return {};
}

// The line y = 4 divides the 200 x 150 bottom into 200 x 4 = 800 and 200 x 146 = 29200. The side
// face at y = 0 is the reference, so the narrow strip must come back as the piece, while the
// in-out face argument ends up on the larger remainder.
TEST(NewBendImprint, ThePieceIsThePartTouchingTheReferenceFace) {
  const Tab t = MakeTab();
  const QZ_tag_t line = kbt::Line(0, 4, 0, 1, 0, 0);
  const double interval[2] = {0, 200};
  int face = t.bottom, piece = 0;
  ASSERT_EQ(TWSMImprintBoundedCurveOnFace(&face, line, interval, t.side, 10009, &piece), 0);
  EXPECT_NEAR(kbt::Area(piece), 800, 1e-6);
  EXPECT_NEAR(kbt::Area(face), 29200, 1e-6);
  int marked = 0;
  // Sums one for each edge of the piece that carries 10009. The total must be exactly 1, so a mark
  // spread over the strip's other edges fails as surely as a missing one.
  for (QZ_tag_t edge : kfix::Ask(QZ_FACE_ask_edges, piece)) marked += KrMSMHasAttributeValue(edge, 10009);
  EXPECT_EQ(marked, 1);
}

// With the notch reaching y = 10, the line y = 5 separates two pieces below it, x 0..90 and x
// 110..200, from the rest of the face above it. That makes three faces where the imprint accepts
// only a division in two.
TEST(NewBendImprint, ALineDividingTheFaceInThreeFails) {
  const Tab t = MakeTab();
  const QZ_tag_t notch = kbt::Block(20, 10, 2, 100, 5, 0);  // x 90..110, y 0..10
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  QZ_BODY_boolean_o_t options{};
  ASSERT_EQ(QZ_BODY_boolean_o_m(&options), 0);
  options.function = QZ_boolean_subtract_c;
  ASSERT_EQ(QZ_BODY_boolean(t.body, 1, &notch, &options, &n, &bodies), 0);
  QZ_MEMORY_free(bodies);
  // Proves the notch was really cut, 20 x 10 x 2 = 400, before the imprint is tried; otherwise the
  // line would cross an unbroken face and the failure expected below would test nothing.
  ASSERT_NEAR(kfix::Volume(t.body), 60000 - 400, 1e-6);
  // The bottom is looked up again by a point well behind the notch, so the test does not lean on
  // the tag recorded before the subtraction.
  int face = BottomFaceAt(t.body, 50, 50), piece = 0;
  ASSERT_NE(face, 0);
  const double interval[2] = {0, 200};
  EXPECT_EQ(TWSMImprintBoundedCurveOnFace(&face, kbt::Line(0, 5, 0, 1, 0, 0), interval, 0, 10000, &piece), kFail);
}

// An end at 197 is 3 short of the edge x = 200 and is moved onto it. An end 5e-6 short counts as
// already there and keeps its value, as does one exactly on the edge.
TEST(NewBendImprint, IntervalEndsMoveOntoTheEdgeAheadOnlyWhenFarFromIt) {
  const Tab t = MakeTab();
  struct Case {
    double end, expected;
  };
  for (const Case &c : {Case{197, 200}, Case{200 - 5e-6, 200 - 5e-6}, Case{200, 200}}) {
    SCOPED_TRACE(c.end);
    const QZ_tag_t line = kbt::Line(0, 4, 0, 1, 0, 0);
    double interval[2] = {0, c.end};
    ASSERT_EQ(TWSMExtendIntervalToFaceEdges(t.bottom, line, interval), 0);
    EXPECT_NEAR(interval[0], 0, 1e-12);
    // The tolerance must stay far below 5e-6, or an end that was wrongly moved from 200 - 5e-6 to
    // 200 would still pass.
    EXPECT_NEAR(interval[1], c.expected, 1e-9);
  }
}

// The imprints bound two strips over x 20..180: y 0..2 is the cut face and y 2..4 the bend face.
// Together they remove 160 x 4 x 2 = 1280 from 60000, which leaves 58720, and the part keeps its
// tag because it stays in one piece.
TEST(NewBendSplit, NotchIsCutAndItsEndWallsNamed) {
  const Tab t = MakeTab();
  for (double y : {2.0, 4.0}) ImprintSegment(t.body, {20, y, 0}, {180, y, 0});
  for (double x : {20.0, 180.0}) ImprintSegment(t.body, {x, 0, 0}, {x, 4, 0});
  const QZ_tag_t bendFace = BottomFaceAt(t.body, 100, 3), cutFace = BottomFaceAt(t.body, 100, 1);
  ASSERT_TRUE(bendFace && cutFace);
  int body = t.body;
  ASSERT_EQ(TWSMSplitBodyAtNewBend(SplitArgs(t, bendFace, cutFace, &body)), 0);
  EXPECT_EQ(body, static_cast<int>(t.body));
  EXPECT_NEAR(kfix::Volume(body), 58720, 1e-6);
  const QZ_tag_t start = kbt::FaceAt(body, 0, 20), end = kbt::FaceAt(body, 0, 180);
  ASSERT_TRUE(start && end);
  // The last word is the segment id from SplitArgs, 7 at the start wall and 9 at the end wall. The
  // base direction +x makes x = 20 the start, so reversing it would swap the two expectations.
  EXPECT_EQ(NewBRWords(start), (std::vector<int>{1, 1, 2, 110, 114, 7}));
  EXPECT_EQ(NewBRWords(end), (std::vector<int>{1, 1, 2, 111, 114, 9}));
  // Only the end walls are named; the walls the cut leaves at y = 4 must have no record of this
  // kind.
  for (QZ_tag_t back : kbt::FacesAt(body, 1, 4)) EXPECT_TRUE(NewBRWords(back).empty());
  QZ_tag_t noMerge = 0;
  ASSERT_EQ(QZ_ATTDEF_find("RMB/ZIRA_EDGE_NO_MERGE", &noMerge), 0);
  // This cut does not ask for sync data, and no edge of the result may be left with the no-merge
  // mark.
  for (QZ_tag_t edge : kfix::Ask(QZ_BODY_ask_edges, body)) {
    int count = 0;
    QZ_tag_t *attribs = nullptr;
    ASSERT_EQ(QZ_ENTITY_ask_attribs(edge, noMerge, &count, &attribs), 0);
    QZ_MEMORY_free(attribs);
    EXPECT_EQ(count, 0);
  }
}

TEST(NewBendSplit, WithSyncDataTheEdgesAlongTheFarWallNextToACurvedFaceStayApart) {
  // A round hole in the base face gives it a curved edge; the base face's edge along the slab's
  // far wall (y = 4) then carries the no-merge mark.
  const Tab t = MakeTab();
  QZ_AXIS2_sf_t basis{{{100, 50, -1}}, {{0, 0, 1}}, {{1, 0, 0}}};
  // The pin runs from z = -1 to z = 3, past both faces of the 2 thick tab, so the hole goes right
  // through and no cap of the pin coincides with a face of the tab.
  QZ_tag_t pin = 0;
  ASSERT_EQ(QZ_BODY_create_solid_cyl(5, 4, &basis, &pin), 0);
  QZ_BODY_boolean_o_t options{};
  ASSERT_EQ(QZ_BODY_boolean_o_m(&options), 0);
  options.function = QZ_boolean_subtract_c;
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  ASSERT_EQ(QZ_BODY_boolean(t.body, 1, &pin, &options, &n, &bodies), 0);
  QZ_MEMORY_free(bodies);
  ImprintSegment(t.body, {0, 4, 0}, {200, 4, 0});
  const QZ_tag_t strip = BottomFaceAt(t.body, 100, 2);
  ASSERT_NE(strip, 0);
  int body = t.body;
  TWSMSplitArgs a = SplitArgs(t, strip, 0, &body);
  a.wantSyncData = 1;
  ASSERT_EQ(TWSMSplitBodyAtNewBend(a), 0);
  // The strip takes 200 x 4 x 2 = 1600 and the hole of radius 5 takes 25 pi x 2. The tolerance is
  // relative to the whole part, 0.06 in absolute terms.
  EXPECT_NEAR(kfix::Volume(body), 60000 - 1600 - 25 * M_PI * 2, 1e-6 * 60000);
  QZ_tag_t noMerge = 0;
  ASSERT_EQ(QZ_ATTDEF_find("RMB/ZIRA_EDGE_NO_MERGE", &noMerge), 0);
  int marked = 0;
  for (QZ_tag_t edge : kfix::Ask(QZ_BODY_ask_edges, body)) {
    int count = 0;
    QZ_tag_t *attribs = nullptr;
    ASSERT_EQ(QZ_ENTITY_ask_attribs(edge, noMerge, &count, &attribs), 0);
    QZ_MEMORY_free(attribs);
    if (count == 0) continue;
    ++marked;
    // Coordinates 1 and 4 of the box are its lowest and highest y. Both at 4 means that the marked
    // edge lies wholly in the far wall's plane.
    const QZ_BOX_t box = ktest::Box(edge);
    EXPECT_NEAR(box.coord[1], 4, 1e-9);
    EXPECT_NEAR(box.coord[4], 4, 1e-9);
  }
  // Without this the loop would pass when no edge is marked at all, since unmarked edges are
  // skipped.
  EXPECT_GE(marked, 1);
}

// The band y 40..44 reaches both ends, so the part falls into y 0..40 and y 44..150. The cut
// reports the piece that does not have the part's old tag, and the old tag is dead afterwards.
TEST(NewBendSplit, ABandAcrossKeepsThePieceWithTheOtherTag) {
  const Tab t = MakeTab();
  for (double y : {40.0, 44.0}) ImprintSegment(t.body, {0, y, 0}, {200, y, 0});
  const QZ_tag_t band = BottomFaceAt(t.body, 100, 42);
  int body = t.body;
  ASSERT_EQ(TWSMSplitBodyAtNewBend(SplitArgs(t, band, 0, &body)), 0);
  EXPECT_NE(body, static_cast<int>(t.body));
  EXPECT_FALSE(kfix::Alive(t.body));
  const double v = kfix::Volume(body);
  // Which piece inherits the old tag is the kernel's choice, so either volume is accepted: 200 x
  // 40 x 2 = 16000 or 200 x 106 x 2 = 42400.
  EXPECT_TRUE(std::fabs(v - 200 * 40 * 2) < 1e-6 || std::fabs(v - 200 * 106 * 2) < 1e-6) << v;
}

// The strip is a bar y 40..44 across the part with a stem x 98..102 down to y = 0. Removing it
// leaves a left piece, a right piece and everything beyond y = 44, one more than the two pieces
// the cut can choose between.
TEST(NewBendSplit, ATeeShapedStripLeavingThreePiecesFails) {
  const Tab t = MakeTab();
  ImprintSegment(t.body, {0, 44, 0}, {200, 44, 0});
  // The line y = 40 is imprinted in two parts with a gap at x 98..102, which keeps the bar and the
  // stem a single face.
  ImprintSegment(t.body, {0, 40, 0}, {98, 40, 0});
  ImprintSegment(t.body, {102, 40, 0}, {200, 40, 0});
  for (double x : {98.0, 102.0}) ImprintSegment(t.body, {x, 0, 0}, {x, 40, 0});
  const QZ_tag_t tee = BottomFaceAt(t.body, 100, 42);
  ASSERT_NEAR(kbt::Area(tee), 200 * 4 + 4 * 40, 1e-6);
  int body = t.body;
  EXPECT_EQ(TWSMSplitBodyAtNewBend(SplitArgs(t, tee, 0, &body)), kFail);
}

// The strip here is the entire bottom face, so sweeping it through the thickness leaves no body to
// return.
TEST(NewBendSplit, CuttingAwayTheWholePartFails) {
  const Tab t = MakeTab();
  int body = t.body;
  EXPECT_EQ(TWSMSplitBodyAtNewBend(SplitArgs(t, t.bottom, 0, &body)), kFail);
}

TEST(BendFill, OneFaceOfEachMarkAndTheSidesByDirection) {
  const Tab t = MakeTab();
  // The developed length is taken on the neutral line: (radius 2 + factor 0.5 x thickness 2) x
  // pi/2 = 3 pi/2, about 4.71.
  const double dl = 3 * M_PI / 2;
  int fill = 0;
  const int status = TWSMCreateBendFillBody({0, 4, 0}, {200, 4, 0}, t.bottom, {1, 0, 0}, {0, -1, 0}, {0, 0, -1},
                                            M_PI / 2, 2, 0.5, 2, dl, {0, 4, 0}, {200, 4, 0}, {0, 4 - dl, 0},
                                            {200, 4 - dl, 0}, 0, 23, 4, &fill);
  ASSERT_GE(status, 0);
  // A quarter ring between radii 2 and 4 over a length of 200: pi/4 x (16 - 4) x 200 = 600 pi.
  EXPECT_NEAR(kfix::Volume(fill), 600 * M_PI, 1e-5 * 600 * M_PI);
  std::map<int, int> counts;
  for (QZ_tag_t face : kfix::Ask(QZ_BODY_ask_faces, fill)) {
    int value = 0;
    ASSERT_TRUE(KrMSMGetAttribute(face, &value));
    ++counts[value];
  }
  // Comparing the whole map pins the fill to six faces with one mark each; a repeated, missing or
  // additional mark changes the counts.
  EXPECT_EQ(counts, (std::map<int, int>{{103, 1}, {105, 1}, {10009, 1}, {10010, 1}, {10020, 1}, {10021, 1}}));
  // The mark direction is +x, so 103 goes to the end face at x = 200 and 105 to the one at x = 0.
  EXPECT_EQ(KrMSMHasAttributeValue(kbt::FaceAt(fill, 0, 200), 103), 1);
  EXPECT_EQ(KrMSMHasAttributeValue(kbt::FaceAt(fill, 0, 0), 105), 1);
}

// The same quarter ring, built from a record that names the tab's edge at y = 0. P1 and P2 lie on
// that edge, P3 and P4 one developed length outside the tab.
TEST(BendFill, TransformedFillSheetAtTheTabEdge) {
  const Tab t = MakeTab();
  const double dl = 3 * M_PI / 2;
  int fill = 0;
  TWSMFillSheetRecord r{};
  r.edge = smfix::CommonEdge(t.bottom, t.side);
  r.face = t.bottom;
  r.markDirection = {1, 0, 0};
  r.xAxis = {0, 1, 0};
  r.bendAngle = M_PI / 2;
  r.bendRadius = 2;
  r.neutralFactor = 0.5;
  r.thickness = 2;
  r.P1 = {0, 0, 0};
  r.P2 = {200, 0, 0};
  r.P3 = {0, -dl, 0};
  r.P4 = {200, -dl, 0};
  r.featureType = 23;
  r.computeVersion = 4;
  r.outBody = &fill;
  ASSERT_EQ(TWSMCreateTransformedFillSheet(r), 0);
  EXPECT_NEAR(kfix::Volume(fill), 600 * M_PI, 1e-5 * 600 * M_PI);
  int sides = 0;
  for (QZ_tag_t face : kfix::Ask(QZ_BODY_ask_faces, fill)) {
    int value = 0;
    ASSERT_TRUE(KrMSMGetAttribute(face, &value));
    sides += value == 103 || value == 105;
  }
  EXPECT_EQ(sides, 2);
  // A record without an edge is refused with its own status, different from kFail, so the two must
  // not be folded together.
  r.edge = 0;
  EXPECT_EQ(TWSMCreateTransformedFillSheet(r), static_cast<int>(0x80070057u));
}

TEST(BendFill, TwoHalfFillsMakeTheWholeBend) {
  // The far line at y = -dl; the halves meet at y = -dl/2 and the near one ends on the edge.
  const Tab t = MakeTab();
  const double dl = 3 * M_PI / 2;
  int bend = 0;
  TWSMUnbendGeometryRecord r{};
  r.edge = t.edge;
  r.face = t.bottom;
  r.markDirection = {1, 0, 0};
  r.xAxis = {0, 1, 0};
  r.bendAngle = M_PI / 2;
  r.bendRadius = 2;
  r.neutralFactor = 0.5;
  r.thickness = 2;
  r.width = dl;
  r.P1 = r.P3 = r.P5 = {0, -dl, 0};
  r.P2 = r.P4 = r.P6 = {200, -dl, 0};
  r.featureType = 23;
  r.computeVersion = 4;
  r.outBody = &bend;
  ASSERT_EQ(TWSMCreateUnbendGeometry(r), 0);
  EXPECT_NEAR(kfix::Volume(bend), 600 * M_PI, 1e-5 * 600 * M_PI);
  // The halves' end faces merge across the join; the second half's marks are among theirs.
  std::map<int, int> counts;
  // A face can hold several marks after the halves are united, so the whole list is read and each
  // mark is counted by its first integer; asking for a single value per face could miss one.
  for (QZ_tag_t face : kfix::Ask(QZ_BODY_ask_faces, bend)) {
    TAG_LIST marks;
    ASSERT_EQ(KrMSMGetAttributes(face, &marks), 0);
    for (int mark : marks.to_vector()) {
      int n = 0;
      int *ints = nullptr;
      ASSERT_EQ(QZ_ATTRIB_ask_ints(mark, 0, &n, &ints), 0);
      if (n > 0) ++counts[ints[0]];
      QZ_MEMORY_free(ints);
    }
  }
  // Indexing the map yields 0 for a mark that was not found, so each check fails on an absent mark
  // as well as on a duplicate.
  EXPECT_EQ(counts[104], 1);
  EXPECT_EQ(counts[106], 1);
  EXPECT_EQ(counts[103], 1);
  EXPECT_EQ(counts[105], 1);
}

// With 105 on both x faces the function cannot tell which one to mark, and it fails. Once one of
// them is removed, the remaining 105 face gains 106 and the 103 face gains 104.
TEST(BendFill, ASecondHalfWithTwoAgainstFacesFails) {
  const QZ_tag_t block = kbt::Block(2, 2, 2, 0, 0, 0);
  ASSERT_EQ(KrMSMPutAttribute(kbt::FaceAt(block, 0, -1), 105), 0);
  ASSERT_EQ(KrMSMPutAttribute(kbt::FaceAt(block, 0, 1), 105), 0);
  ASSERT_EQ(KrMSMPutAttribute(kbt::FaceAt(block, 1, 1), 103), 0);
  EXPECT_EQ(TWSMMarkSecondFillFaces(block), kFail);
  ASSERT_EQ(KrMSMRemoveAttribute(kbt::FaceAt(block, 0, 1)), 0);
  EXPECT_EQ(TWSMMarkSecondFillFaces(block), 0);
  EXPECT_EQ(KrMSMHasAttributeValue(kbt::FaceAt(block, 0, -1), 106), 1);
  EXPECT_EQ(KrMSMHasAttributeValue(kbt::FaceAt(block, 1, 1), 104), 1);
}

// Flange directions +y and +z about the x axis give pi/2 and perpendicular normals. The same
// points with flag 0x20 give exactly pi, so the flag overrides what the points say.
TEST(BendFrames, RightAngleAndHalfTurn) {
  double angle = 0;
  TWVector3 in1, in2, axis, n1, n2;
  TWSMComputeBendFrameFromPoints({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, &angle, &in1, &in2, &axis, &n1, &n2);
  EXPECT_NEAR(angle, M_PI / 2, 1e-12);
  EXPECT_NEAR(TWDot(n1, n2), 0, 1e-12);
  TWSMComputeBendFrameFromPoints({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0x20, &angle, &in1, &in2, &axis, &n1,
                                 &n2);
  EXPECT_EQ(angle, M_PI);
  // Flanges in one plane whose rounded cosine passes 1 give a flat angle, not a NaN.
  const double y = 0.6715302078397394, z = -0.13446586418989326;
  TWSMComputeBendFrameFromPoints({0, 0, 0}, {1, 0, 0}, {0, y, z}, {0, -y, -z}, 0, &angle, &in1, &in2, &axis, &n1, &n2);
  // An exact comparison also catches a NaN, which is equal to nothing.
  EXPECT_EQ(angle, 0);
}

// An offset of 1e-8 is taken as touching and the block is moved flush. An offset of 3 puts it at z
// 3..6, clear of the edge at z = 0, and the alignment fails.
TEST(BendFrames, AlignOntoTheCommonEdge) {
  struct Case {
    double offset;
    int status;
  };
  for (const Case &c : {Case{0, 0}, Case{1e-8, 0}, Case{3, kFail}}) {
    SCOPED_TRACE(c.offset);
    const Tab t = MakeTab();
    // A block x 10..20, y -5..0, z 0..3, raised by the offset: its face y = 0 looks against the side.
    const QZ_tag_t block = kbt::Block(10, 5, 3, 15, -2.5, c.offset);
    EXPECT_EQ(TWSMAlignBodyToCommonEdge(t.bottom, t.side, block, 0), c.status);
    const QZ_BOX_t box = ktest::Box(block);
    if (c.status == 0) {
      // 1e-12 is needed to see the move: with a tolerance of 1e-8 or wider, a block that was never
      // shifted would pass.
      EXPECT_NEAR(box.coord[2], 0, 1e-12);
      EXPECT_NEAR(box.coord[5], 3, 1e-12);
      EXPECT_NEAR(box.coord[4], 0, 1e-12);
    } else {
      // On failure the block must stay where it was, still raised by its offset.
      EXPECT_NEAR(box.coord[2], c.offset, 1e-12);
    }
  }
}

}  // namespace

namespace {

// A quarter tube about the line y-wise through (0, 2), below z = 2 and towards -x, radii 1 and
// outer, y from y0 to y0 + 10; its outer face carries a bend attribute and the marker.
QZ_tag_t QuarterTube(double outer, double y0, int marker, QZ_tag_t *outerFace) {
  const auto cylinder = [&](double r) {
    QZ_AXIS2_sf_t basis{{{0, y0, 2}}, {{0, 1, 0}}, {{1, 0, 0}}};
    QZ_tag_t body = 0;
    EXPECT_EQ(QZ_BODY_create_solid_cyl(r, 10, &basis, &body), 0);
    return body;
  };
  const QZ_tag_t tube = cylinder(outer);
  // The first cutter opens the bore. The blocks then remove x 0..6 below z = 2 and everything
  // above z = 2, leaving the quarter at negative x. They overshoot the tube by 1 at each end in y,
  // so no cutter face coincides with an end face.
  const QZ_tag_t cuts[3] = {cylinder(1), kbt::Block(6, 12, 6, 3, y0 + 5, -4), kbt::Block(6, 12, 6, 0, y0 + 5, 2)};
  QZ_BODY_boolean_o_t options{};
  EXPECT_EQ(QZ_BODY_boolean_o_m(&options), 0);
  options.function = QZ_boolean_subtract_c;
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  EXPECT_EQ(QZ_BODY_boolean(tube, 3, cuts, &options, &n, &bodies), 0);
  QZ_MEMORY_free(bodies);
  *outerFace = 0;
  for (QZ_tag_t face : kfix::Ask(QZ_BODY_ask_faces, tube)) {
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    QZ_CYL_sf_t sf{};
    // The bore has radius 1 and the outer face about 2, so 1.5 separates them. A face whose
    // surface cannot be read is passed over too.
    if (QZ_FACE_ask_surf(face, &surf) || QZ_ENTITY_ask_class(surf, &klass) || klass != QZ_CLASS_cyl ||
        QZ_CYL_ask(surf, &sf) || sf.radius < 1.5)
      continue;
    *outerFace = face;
  }
  int attribute = 0;
  EXPECT_TRUE(TWSMPlaceSMBendAttribute(*outerFace, &attribute).Success());
  EXPECT_EQ(KrMSMPutAttribute(*outerFace, marker), 0);
  return tube;
}

// Counts the cylindrical faces with a radius strictly above the limit. The tests pass 1.5, which
// leaves out the bores and counts outer faces only.
int CylinderFaces(QZ_tag_t body, double minRadius) {
  int n = 0;
  for (QZ_tag_t face : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    QZ_CYL_sf_t sf{};
    if (!QZ_FACE_ask_surf(face, &surf) && !QZ_ENTITY_ask_class(surf, &klass) && klass == QZ_CLASS_cyl &&
        !QZ_CYL_ask(surf, &sf) && sf.radius > minRadius)
      ++n;
  }
  return n;
}

// Two bend cylinders 10 long side by side (y 0..10 and 10..20), the second's outer radius
// larger by the gap, united without merging; the first outer face marked 10021, the second
// 10020. *outerA is the first outer face.
QZ_tag_t SplitCylinderBend(double gap, QZ_tag_t *outerA) {
  QZ_tag_t outerB = 0;
  const QZ_tag_t bend = QuarterTube(2, 0, 10021, outerA);
  const QZ_tag_t fill = QuarterTube(2 + gap, 10, 10020, &outerB);
  QZ_BODY_boolean_o_t options{};
  EXPECT_EQ(QZ_BODY_boolean_o_m(&options), 0);
  // Merging is turned off so that the seam at y = 10 survives the union even when the radii are as
  // good as equal.
  options.merge_imprinted = QZ_LOGICAL_false;
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  EXPECT_EQ(QZ_BODY_boolean(bend, 1, &fill, &options, &n, &bodies), 0);
  QZ_MEMORY_free(bodies);
  // As after the fill's union, only the cylinders stay split: the halves of each flat cut face
  // become one face again, so the ends of the cylinders' common edge join two edges each.
  const auto plane = [](QZ_tag_t face, QZ_PLANE_sf_t *sf) {
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    return !QZ_FACE_ask_surf(face, &surf) && !QZ_ENTITY_ask_class(surf, &klass) && klass == QZ_CLASS_plane &&
           !QZ_PLANE_ask(surf, sf);
  };
  // Each deletion changes the body's edges, so the list just walked is stale. The scan breaks off
  // and starts again, ending after a full pass that finds nothing to join.
  for (bool joined = true; joined;) {
    joined = false;
    for (QZ_tag_t edge : kfix::Ask(QZ_BODY_ask_edges, bend)) {
      const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_EDGE_ask_faces, edge);
      QZ_PLANE_sf_t a{}, b{};
      if (faces.size() != 2 || !plane(faces[0], &a) || !plane(faces[1], &b)) continue;
      const double *u = a.basis_set.axis.coord, *v = b.basis_set.axis.coord;
      // Two planes that share an edge and have parallel normals are one plane. The sign is dropped
      // because the two surfaces may face opposite ways.
      if (std::fabs(std::fabs(u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) - 1) > 1e-12) continue;
      EXPECT_EQ(QZ_EDGE_euler_delete_with_face(edge, QZ_LOGICAL_true), 0);
      joined = true;
      break;
    }
  }
  // Guards the starting state for the merge tests: both outer cylinders must still be separate
  // faces here.
  EXPECT_EQ(CylinderFaces(bend, 1.5), 2);
  return bend;
}

// A gap of 1e-7 is too wide to merge. That is not an error: the call returns 0, the face count is
// unchanged, and the first outer face does not pick up the second one's 10020.
TEST(BendFill, BendCylindersApartInRadiusStayTwo) {
  QZ_tag_t outerA = 0;
  const QZ_tag_t bend = SplitCylinderBend(1e-7, &outerA);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, bend).size();
  EXPECT_EQ(TWSMMergeSplitBendCylinders(bend), 0);
  EXPECT_EQ(CylinderFaces(bend, 1.5), 2);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, bend).size(), faces);
  EXPECT_EQ(KrMSMHasAttributeValue(outerA, 10020), 0);
}

// Bend cylinders of one radius become one face through the kernel's Euler deletion of the edge
// between them.
TEST(BendFill, BendCylindersOfOneRadiusBecomeOneFaceWithBothMarks) {
  QZ_tag_t outerA = 0;
  const QZ_tag_t bend = SplitCylinderBend(1e-9, &outerA);
  const double volume = kfix::Volume(bend);
  EXPECT_EQ(TWSMMergeSplitBendCylinders(bend), 0);
  // The absorbed half comes onto the survivor's cylinder, 1e-9 in: its area 10 pi times that.
  EXPECT_NEAR(kfix::Volume(bend), volume, 1e-7);
  EXPECT_EQ(CylinderFaces(bend, 1.5), 1);
  TAG_LIST marks;
  ASSERT_EQ(KrMSMGetAttributes(outerA, &marks), 0);
  // The surviving face is the first outer one. It keeps its 10021 and takes over the absorbed
  // face's 10020.
  EXPECT_EQ(marks.valid_count(), 2);
}

// Six faces are the outer cylinder, the bore, the two flat cuts and the two ends. The volume is
// that of a single tube, pi/4 x (4 - 1) x 10.
TEST(BendFill, ABendOfSixFacesIsNotRemerged) {
  QZ_tag_t outer = 0, other = 0;
  int bend = QuarterTube(2, 0, 10021, &outer);
  const QZ_tag_t fill = QuarterTube(2, 0, 10020, &other);  // the same tube: the union leaves six faces
  ASSERT_EQ(TWSMUniteBendFillWithBend(23, 4, fill, &bend), 0);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, bend).size(), 6u);
  EXPECT_NEAR(kfix::Volume(bend), 10 * M_PI * 3 / 4, 1e-4);
}

}  // namespace

namespace {

// Lists the bodies in the current partition, so that comparing sizes before and after a step shows
// whether it left temporary bodies behind.
std::vector<QZ_tag_t> PartitionBodies() {
  QZ_tag_t partition = 0;
  EXPECT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  return kfix::Ask(QZ_PARTITION_ask_bodies, partition);
}

// Two blocks side by side (x -5..5 and 5..15) stand for a bend and its fill without bend faces.
TEST(BendFill, AUnionLeavingNoTwoBendFacesIsRedoneFromTheCopies) {
  // Counted before either block exists; two inputs becoming one result must then add exactly one
  // body.
  const size_t before = PartitionBodies().size();
  const QZ_tag_t original = kbt::Block(10, 10, 10, 0, 0, 0);
  int bend = original;
  ASSERT_EQ(TWSMUniteBendFillWithBend(23, 4, kbt::Block(10, 10, 10, 10, 0, 0), &bend), 0);
  // The result comes from a copy, so the caller's tag is replaced and the original is gone. Anyone
  // holding the old tag must read it again from the in-out argument.
  EXPECT_NE(bend, static_cast<int>(original));
  EXPECT_FALSE(kfix::Alive(original));
  EXPECT_NEAR(kfix::Volume(bend), 2000, 1e-6);
  // The result is a plain 20 x 10 x 10 box, so the seam at x = 5 must have disappeared from all
  // four long sides.
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, bend).size(), 6u);
  EXPECT_EQ(PartitionBodies().size(), before + 1);  // neither copy is left behind
}

TEST(BendFill, ARedoAfterTheMatchedUnionSpentTheCopiesFails) {
  // The first union refused: the copies are united by the matched union and become the bend,
  // so there is nothing left to redo the union from.
  int bend = kbt::Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t fill = kbt::Block(10, 10, 10, 10, 0, 0);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean", QZ_ERROR_modelling_failure), 0);
  EXPECT_EQ(TWSMUniteBendFillWithBend(23, 4, fill, &bend), kFail);
  // Drops any refusal still armed, so that it cannot strike a boolean in a later test.
  QZ_TEST_clear_failures();
  // Despite the failure status, the in-out argument names a live body holding both blocks, 1000 +
  // 1000, so the caller is not left with a dead tag.
  ASSERT_TRUE(kfix::Alive(bend));
  EXPECT_NEAR(kfix::Volume(bend), 2000, 1e-6);
}

}  // namespace

}  // namespace new_bend_steps_test
