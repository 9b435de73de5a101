// The thin wall's working attributes and the queries over them, its first-error record, and the
// rib's request state, working-attribute clean-up and face-set steps.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/thin_feature_defs.h"
#include "surfacing/rib_state.h"
#include "surfacing/rib_void_enclosure.h"
#include "surfacing/thin_attributes.h"
#include "surfacing/thin_wall.h"

namespace thin_attributes_test {

namespace {

using namespace kfix;
using kbt::FaceAt;

std::vector<int> Sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(ThinAttributes, OffsetAndTrackValues) {
  const QZ_tag_t box = MakeBox(10, 10, 10);
  const QZ_tag_t top = FaceAt(box, 2, 10), bottom = FaceAt(box, 2, 0);
  ASSERT_EQ(KrMSetThinfeatOffset(top, -1.5), 0);
  double offset = 0.0;
  ASSERT_EQ(KrMGetThinfeatOffset(top, &offset), 0);
  EXPECT_DOUBLE_EQ(offset, -1.5);
  // A field of two values is not an offset.
  QZ_tag_t a = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(bottom, KrMGetThinfeatOffsetAttDef(), &a), 0);
  const double two[] = {1.0, 2.0};
  ASSERT_EQ(QZ_ATTRIB_set_doubles(a, 0, 2, two), 0);
  EXPECT_EQ(KrMGetThinfeatOffset(bottom, &offset), KrMThinfeatValueMissing);
  // No attribute at all reads the same way.
  EXPECT_EQ(KrMGetThinfeatOffset(FaceAt(box, 0, 5), &offset), KrMThinfeatValueMissing);

  // Two tracks: both collected, the first read.
  ASSERT_EQ(KrMSetThinfeatTrack(top, 111), 0);
  ASSERT_EQ(KrMSetThinfeatTrack(top, 222), 0);
  int track = 0;
  ASSERT_EQ(KrMGetThinfeatTrack(top, &track), 0);
  EXPECT_EQ(track, 111);
  TAG_LIST tracks;
  tracks.add(5);
  ASSERT_EQ(KrMCollectThinfeatTracks(top, &tracks), 0);
  EXPECT_EQ(tracks.to_vector(), (std::vector<int>{5, 111, 222}));

  // Marks read as present or absent; the clean-up of the part leaves none.
  ASSERT_EQ(KrMSetThinfeatOffsetMark(top), 0);
  ASSERT_EQ(KrMSetThinfeatGap(bottom), 0);
  ASSERT_EQ(KrMSetThinfeatCapFace(bottom), 0);
  EXPECT_EQ(KrMHasThinfeatOffsetMark(top), 1);
  EXPECT_EQ(KrMHasThinfeatOffsetMark(bottom), 0);
  EXPECT_EQ(KrMHasThinfeatGap(bottom), 1);
  EXPECT_EQ(KrMHasThinfeatCapFace(bottom), 1);
  QZ_tag_t keep = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(top, TW_get_keep_attribute_definition(), &keep), 0);
  EXPECT_EQ(KrMDeleteThinFeatureAttributes(box), 0);
  for (int def : {KrMGetThinfeatOffsetAttDef(), KrMGetThinfeatTrackAttDef(), KrMGetThinfeatOffsetMarkAttDef(),
                  KrMGetThinfeatGapAttDef(), KrMGetThinfeatCapFaceAttDef(), TW_get_keep_attribute_definition()})
    EXPECT_TRUE(kbt::PartWideAttribs(box, def).empty());
}

// Owners with offsets in attribute order; zero offsets below 1e-8 are the zero-offset faces.
TEST(ThinAttributes, MarkedFacesWithOffsets) {
  const QZ_tag_t box = MakeBox(10, 10, 10);
  const QZ_tag_t side = FaceAt(box, 0, 5), other = FaceAt(box, 0, -5), top = FaceAt(box, 2, 10);
  struct Case {
    QZ_tag_t face;
    double offset;
    bool marked;
  } cases[] = {{side, -1.0, true}, {other, 0.0, true}, {top, 5e-9, true}, {FaceAt(box, 2, 0), -2.0, false}};
  for (const Case &c : cases) {
    ASSERT_EQ(KrMSetThinfeatOffset(c.face, c.offset), 0);
    if (c.marked) { ASSERT_EQ(KrMSetThinfeatOffsetMark(c.face), 0); }
  }
  std::vector<int> faces;
  std::vector<double> offsets;
  ASSERT_EQ(KrMReadMarkedFacesWithOffsets(box, false, &faces, &offsets), 0);
  EXPECT_EQ(faces, (std::vector<int>{side, other, top}));
  EXPECT_EQ(offsets, (std::vector<double>{-1.0, 0.0, 5e-9}));
  int n = -1;
  ASSERT_EQ(KrMGetZeroOffsetFaces(box, &n, nullptr), 0);
  EXPECT_EQ(n, 2);
  n = 0;
  ASSERT_EQ(KrMGetAttributeOwners(KrMGetThinfeatOffsetAttDef(), nullptr, &n, box), 0);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(KrMDeleteThinFeatureAttributes(box), 0);
}

// The open boundary: walls against gap faces, else the laminar edges of a sheet; a one-face edge
// is an open offset edge only beside a wall.
TEST(ThinAttributes, OpenBoundaryEdges) {
  const QZ_tag_t box = MakeBox(10, 10, 10);
  const QZ_tag_t top = FaceAt(box, 2, 10);
  std::vector<QZ_tag_t> walls;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, box))
    if (f != top) walls.push_back(f);
  for (QZ_tag_t f : walls) ASSERT_EQ(KrMSetThinfeatOffsetMark(f), 0);
  ASSERT_EQ(KrMSetThinfeatGap(top), 0);
  TAG_LIST open;
  ASSERT_EQ(KrMGetOpenBoundaryEdges(box, &open), 0);
  EXPECT_EQ(Sorted(open.to_vector()), Sorted(Ask(QZ_FACE_ask_edges, top)));
  for (int e : open.to_vector()) EXPECT_EQ(KrMIsOpenOffsetEdge(e), 1);
  EXPECT_EQ(KrMHasSmoothOpenBoundaryEdge(box), 0);

  // The walls as a sheet: no gap face, the laminar edges bound it.
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_FACE_make_sheet_body(static_cast<int>(walls.size()), walls.data(), &sheet), 0);
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, sheet))
    if (!KrMHasThinfeatOffsetMark(f)) { ASSERT_EQ(KrMSetThinfeatOffsetMark(f), 0); }
  TAG_LIST laminar;
  ASSERT_EQ(KrMGetOpenBoundaryEdges(sheet, &laminar), 0);
  EXPECT_EQ(laminar.valid_count(), 4);
  for (int e : laminar.to_vector()) EXPECT_EQ(KrMIsOpenOffsetEdge(e), 1);
  // A one-face edge beside a face without the mark is not open.
  const QZ_tag_t plain = kbt::SheetZ(4, 4, 0, 0, 0);
  EXPECT_EQ(KrMIsOpenOffsetEdge(Ask(QZ_BODY_ask_edges, plain)[0]), 0);
  // The vertical edges of the sheet lie between walls; the top ones do not.
  int between = 0;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, sheet)) between += KrMIsEdgeBetweenOffsetFaces(e);
  EXPECT_EQ(between, 8);
}

// On the L solid the base's top meets the upright at a concave edge: as a gap face beside the
// upright's inner wall it is found by its track, and dropped by the pruning only when smooth.
TEST(ThinAttributes, ConcaveGapFaces) {
  const QZ_tag_t l = MakeLSolid();
  const QZ_tag_t inner = FaceAt(l, 0, 15), baseTop = FaceAt(l, 2, 5), outer = FaceAt(l, 0, 20);
  ASSERT_TRUE(inner && baseTop && outer);
  ASSERT_EQ(KrMSetThinfeatOffsetMark(inner), 0);
  ASSERT_EQ(KrMSetThinfeatOffsetMark(outer), 0);
  for (QZ_tag_t gap : {baseTop, FaceAt(l, 2, 30)}) {
    ASSERT_EQ(KrMSetThinfeatGap(gap), 0);
    ASSERT_EQ(KrMSetThinfeatTrack(gap, gap), 0);
  }
  TAG_LIST concave;
  ASSERT_EQ(KrMFindConcaveGapFaces(l, &concave), 0);
  EXPECT_EQ(concave.to_vector(), std::vector<int>{baseTop});
  TAG_LIST gaps;
  gaps.add(baseTop);
  ASSERT_EQ(KrMPruneSmoothGapFaces(&gaps), 0);
  EXPECT_EQ(gaps.valid_count(), 1);
  // Neighbours of the walls outside the wall list, each once.
  TAG_LIST wallList, neighbours;
  wallList.add(inner);
  wallList.add(outer);
  ASSERT_EQ(KrMCollectNeighbourFaces(&wallList, &neighbours), 0);
  EXPECT_EQ(neighbours.find(inner), -1);
  EXPECT_GE(neighbours.find(baseTop), 0);
  EXPECT_EQ(neighbours.valid_count(), static_cast<int>(Sorted(neighbours.to_vector()).size()));
}

// Untracked faces take the attributes of the wall face they coincide with; a source already
// stood for by a tracked face is not offered again.
TEST(ThinAttributes, TransferByGeometry) {
  const QZ_tag_t base = MakeBox(10, 10, 10);
  const QZ_tag_t side = FaceAt(base, 0, 5), top = FaceAt(base, 2, 10);
  ASSERT_EQ(KrMSetThinfeatOffset(side, -1.0), 0);
  ASSERT_EQ(KrMSetThinfeatOffsetMark(side), 0);
  ASSERT_EQ(KrMSetThinfeatTrack(side, side), 0);
  ASSERT_EQ(KrMSetThinfeatGap(top), 0);
  ASSERT_EQ(KrMSetThinfeatTrack(top, top), 0);
  const QZ_tag_t copy = MakeBox(10, 10, 10);
  TAG_LIST walls, gaps;
  walls.add(side);
  gaps.add(top);
  ASSERT_EQ(KrMTransferThinfeatAttributesByGeometry(copy, &walls, &gaps), 0);
  int track = 0;
  ASSERT_EQ(KrMGetThinfeatTrack(FaceAt(copy, 0, 5), &track), 0);
  EXPECT_EQ(track, side);
  EXPECT_EQ(KrMHasThinfeatOffsetMark(FaceAt(copy, 0, 5)), 1);
  EXPECT_EQ(KrMHasThinfeatGap(FaceAt(copy, 2, 10)), 1);
  EXPECT_EQ(KrMGetThinfeatTrack(FaceAt(copy, 0, -5), &track), KrMThinfeatValueMissing);
  EXPECT_EQ(KrMDeleteThinFeatureAttributes(base), 0);
  EXPECT_EQ(KrMDeleteThinFeatureAttributes(copy), 0);
}

// Set a, set b: a stays until the record is cleared; the value type keeps the same rule.
TEST(ThinFeatureError, FirstCodeWins) {
  KrMClearThinFeatureError();
  EXPECT_EQ(KrMGetThinFeatureError(), 0);
  KrMSetThinFeatureError(KrMThinErrorCapSheets);
  KrMSetThinFeatureError(KrMThinErrorTrace);
  EXPECT_EQ(KrMGetThinFeatureError(), KrMThinErrorCapSheets);
  KrMClearThinFeatureError();
  EXPECT_EQ(KrMGetThinFeatureError(), 0);
  KrMFirstValue v;
  EXPECT_EQ(v.Get(), 0);
  v.Set(0);
  v.Set(7);
  EXPECT_EQ(v.Get(), 0);
  v.Clear();
  v.Set(7);
  EXPECT_EQ(v.Get(), 7);
}

TEST(RibState, ReasonsAndCodes) {
  KrMStartRibRequest(KrMRibKind, 1, 1, 0, 0);
  KrMSetRibFailureReason(KrMRibReasonNothingKept);
  KrMSetRibFailureReason(KrMRibReasonNoFacesets);
  EXPECT_EQ(KrMGetRibState().failureReason, 18);
  EXPECT_EQ(KrMGetRibState().previousReason, 17);
  struct Case {
    int reason, code;
  } cases[] = {{17, 321}, {18, 322}, {0, 311}, {5, 311}};
  for (const Case &c : cases) {
    KrMStartRibRequest(KrMRibKind, 1, 1, 0, 0);
    KrMGetRibState().failureReason = c.reason;
    EXPECT_EQ(KrMGetRibFailureCode(), c.code);
    EXPECT_EQ(KrMGetRibState().failureCode, c.code);
  }
  // A new request clears the failure fields.
  KrMStartRibRequest(KrMWebKind, 0, 2, 1, 1);
  const KrMRibState s = KrMGetRibState();
  EXPECT_EQ(s.failureCode + s.failureReason + s.previousReason, 0);
  EXPECT_EQ(s.kind, KrMWebKind);
  EXPECT_EQ(s.finite, 1);
}

// Each owner loses exactly one working attribute; an owner with two fails the clean-up.
TEST(RibState, DeleteWorkingAttributes) {
  const QZ_tag_t box = MakeBox(10, 10, 10);
  const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, box);
  QZ_tag_t a = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(faces[0], TW_get_keep_attribute_definition(), &a), 0);
  ASSERT_EQ(QZ_ATTRIB_create_empty(faces[1], TW_get_mark_attribute_definition(), &a), 0);
  ASSERT_EQ(QZ_ATTRIB_create_empty(Ask(QZ_BODY_ask_edges, box)[0], TW_get_left_attribute_definition(), &a), 0);
  EXPECT_EQ(KrMDeleteRibWorkingAttributes(box), 1);
  for (int def : {TW_get_keep_attribute_definition(), TW_get_mark_attribute_definition(),
                  TW_get_left_attribute_definition()})
    EXPECT_TRUE(kbt::PartWideAttribs(box, def).empty());
  ASSERT_EQ(QZ_ATTRIB_create_empty(faces[2], TW_get_delete_attribute_definition(), &a), 0);
  ASSERT_EQ(QZ_ATTRIB_create_empty(faces[2], TW_get_delete_attribute_definition(), &a), 0);
  EXPECT_EQ(KrMDeleteRibWorkingAttributes(box), 0);
}

// Nothing to enclose: an empty list, or faces with one shell on both sides, give reason 17.
TEST(RibFaceSets, EncloseNothing) {
  KrMStartRibRequest(KrMRibKind, 1, 1, 0, 0);
  TAG_LIST none;
  EXPECT_EQ(KrMEncloseVoidsBehindFaces(&none, 2), 0);
  EXPECT_EQ(KrMGetRibState().failureReason, 17);
  KrMStartRibRequest(KrMRibKind, 1, 1, 0, 0);
  const QZ_tag_t sheet = kbt::SheetZ(4, 4, 0, 0, 0);
  QZ_tag_t front = 0, back = 0;
  const QZ_tag_t face = Ask(QZ_BODY_ask_faces, sheet)[0];
  ASSERT_EQ(QZ_FACE_ask_shells(face, &front, &back), 0);
  if (front && front == back) {
    TAG_LIST faces;
    faces.add(face);
    EXPECT_EQ(KrMEncloseVoidsBehindFaces(&faces, 1), 0);
    EXPECT_EQ(KrMGetRibState().failureReason, 17);
  }
}

// A room outside a 10 block closed by sheets under general topology (x 5..8, y -2..2, z 2..6) is a
// void cell. The block's side facing into it has the room in front: made solid. The room's far wall
// faces the space outside, which no face encloses: reason 17 and nothing made solid.
TEST(RibFaceSets, EncloseTheRoomInFrontOfAKeptFace) {
  struct Row {
    double x;  // the plane x = x of the kept face
    int result, reason, solidRegions;
  } rows[] = {{5, 1, 0, 2}, {8, 0, 17, 1}};
  // Put back on every path, so that a failed assertion does not leave it on for later tests.
  struct GeneralTopologyRestored {
    QZ_logical_t was = QZ_LOGICAL_false;
    GeneralTopologyRestored() { (void)QZ_SESSION_ask_general_topology(&was); }
    ~GeneralTopologyRestored() { (void)QZ_SESSION_set_general_topology(was); }
  } restored;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.x);
    ASSERT_EQ(QZ_SESSION_set_general_topology(QZ_LOGICAL_true), 0);
    const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
    std::vector<QZ_tag_t> sheets = kbt::RoomSheets();
    QZ_BODY_boolean_o_t options;
    ASSERT_EQ(QZ_BODY_boolean_o_m(&options), 0);
    options.function = QZ_boolean_unite_c;
    QZ_boolean_r_t result{};
    const int err = QZ_BODY_boolean_2(block, static_cast<int>(sheets.size()), sheets.data(), &options, nullptr, &result);
    QZ_boolean_r_f(&result);
    ASSERT_EQ(err, 0);
    QZ_tag_t kept = 0;
    for (QZ_tag_t f : kbt::FacesAt(block, 0, row.x)) {
      const QZ_BOX_t b = ktest::Box(f);
      if (std::fabs(b.coord[1] + 2) < 1e-6 && std::fabs(b.coord[4] - 2) < 1e-6) kept = f;
    }
    ASSERT_NE(kept, 0);
    ASSERT_EQ(kfix::SolidRegions(block), 1);
    KrMStartRibRequest(KrMRibKind, 1, 1, 0, 0);
    TAG_LIST faces;
    faces.add(kept);
    EXPECT_EQ(KrMEncloseVoidsBehindFaces(&faces, 2), row.result);
    EXPECT_EQ(KrMGetRibState().failureReason, row.reason);
    EXPECT_EQ(kfix::SolidRegions(block), row.solidRegions);
    EXPECT_EQ(QZ_ENTITY_delete(1, &block), 0);
  }
}

// Outer neighbours: adjacent to either list, in neither; a face in both lists never comes out.
TEST(RibFaceSets, OuterNeighbours) {
  const QZ_tag_t box = MakeBox(10, 10, 10);
  const QZ_tag_t top = FaceAt(box, 2, 10), side = FaceAt(box, 0, 5);
  TAG_LIST first, second, out;
  first.add(top);
  second.add(side);
  second.add(top);
  ASSERT_EQ(KrMCollectOuterNeighbourFaces(&first, &second, &out), 1);
  EXPECT_EQ(out.valid_count(), 4);
  EXPECT_EQ(out.find(top), -1);
  EXPECT_EQ(out.find(side), -1);
  EXPECT_GE(out.find(FaceAt(box, 2, 0)), 0);
}

}  // namespace

}  // namespace thin_attributes_test
