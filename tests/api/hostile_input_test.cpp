// Hostile input at the exports: null out pointers, tabs that are no plate, face attributes on
// what is no face, layers that are no layer, normals of what is no face, and failures half way.
// Each answers 900 and leaves the model as it was: the part's volume, tags and attributes, and
// no new entity anywhere in the session.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kernel_fixtures.h"
#include "moniker/moniker_table.h"
#include "model_snapshot.h"
#include "tinsmith/zb_api.h"

namespace hostile_input_test {

namespace {

// The refusal code of the exports, where 0 is success. The wire over a huge interval is the
// exception: there any code but 0 will do.
constexpr int32_t kFailed = 900;
// Ordered comparisons with NaN are false, so a check such as "thickness <= 0" does not catch it;
// it needs rows of its own.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One export call under the name its trace shows. The lambdas capture the test's locals by
// reference, so a Call must run before that test returns.
struct Call {
  const char *name;
  std::function<int32_t()> call;
};

// A tab of 20 x 10 x 2 made through the export, a two-line open wire and the entities of the
// part a test aims at; everything a test makes afterwards is new.
class HostileInput : public ::testing::Test {
 protected:
  void SetUp() override {
    body_ = snap::MakeTab(20, 10, 2);
    ASSERT_NE(body_, 0);
    // FaceAt takes an axis and a height: the plate lies between z = 0 and z = 2, so these are its
    // two large faces.
    top_ = kbt::FaceAt(body_, 2, 2.0);
    bottom_ = kbt::FaceAt(body_, 2, 0.0);
    ASSERT_NE(top_, 0);
    ASSERT_NE(bottom_, 0);
    edge_ = kfix::Ask(QZ_FACE_ask_edges, top_).front();
    vertex_ = kfix::Ask(QZ_BODY_ask_vertices, body_).front();
    ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition_), 0);
    // The first line runs from (0, 0, 0) to (1, 0, 0) and the second from there to (1, 1, 0), so
    // they join at one end and the wire stays open.
    const QZ_LINE_sf_t sf[2] = {{{{{0, 0, 0}}, {{1, 0, 0}}}}, {{{{1, 0, 0}}, {{0, 1, 0}}}}};
    QZ_tag_t lines[2] = {0, 0};
    for (int i = 0; i < 2; ++i) ASSERT_EQ(QZ_LINE_create(&sf[i], &lines[i]), 0);
    const QZ_INTERVAL_t bounds[2] = {{{0, 1}}, {{0, 1}}};
    ASSERT_EQ(QZ_CURVE_make_wire_body(2, lines, bounds, &wire_), 0);
    dead_ = snap::HighestTag();  // the point made and deleted to find it
    // Has to come last: whatever SetUp makes after it would count as a leftover in
    // ExpectUnchanged.
    Remember();
  }
  void TearDown() override {
    QZ_TEST_clear_failures();
    for (QZ_tag_t t : {body_, wire_}) {
      // TearDown runs even when SetUp stopped at an ASSERT, so a tag may still be 0 here.
      if (kfix::Alive(t)) QZ_ENTITY_delete(1, &t);
    }
  }
  // Moves the baseline to now. A test that makes entities of its own calls this again before the
  // export under test, or ExpectUnchanged reports them as new.
  void Remember() {
    before_ = snap::Take(body_);
    since_ = snap::HighestTag();
  }
  // Needs both halves: the snapshot sees changes to the part only, while the tag check finds
  // entities left anywhere else in the session, such as a loose curve.
  void ExpectUnchanged() const {
    EXPECT_EQ(snap::Diff(before_, snap::Take(body_)), "");
    EXPECT_EQ(snap::AliveSince(since_), std::vector<QZ_tag_t>{});
  }
  // Checks the model after each call rather than once at the end, so a leftover is reported under
  // the name of the call that made it.
  void ExpectRefused(const std::vector<Call> &calls) {
    for (const Call &c : calls) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(c.call(), kFailed);
      ExpectUnchanged();
    }
  }

  // Only body_ and wire_ are deleted in TearDown. The faces, edge and vertex go with the body, the
  // partition belongs to the session and dead_ is already gone.
  QZ_tag_t body_ = 0, top_ = 0, bottom_ = 0, edge_ = 0, vertex_ = 0, partition_ = 0, wire_ = 0, dead_ = 0;
  snap::Part before_;
  QZ_tag_t since_ = 0;
};

TEST_F(HostileInput, NullRequiredOutAnswers900BeforeAnyWork) {
  int32_t i = 0, j = 0, *array = nullptr;
  double d = 0, point[3] = {}, *doubles = nullptr;
  // A sound record, with a point, a direction and the interval 0 to 1, so that the null out
  // pointer is what gets refused.
  const ZB_GLineRecord line{{0, 0, 0, 1, 0, 0}, 0, 1};
  const int32_t top = top_;
  ExpectRefused({
      {"isWireOpen", [&] { return ZB_api_isWireOpen(wire_, nullptr, &i, &j); }},
      {"isThicknessEdge", [&] { return ZB_api_isThicknessEdge(edge_, nullptr); }},
      {"getThicknessFacesOfEdge", [&] { return ZB_api_getThicknessFacesOfEdge(edge_, &i, nullptr); }},
      {"getNormalToFace", [&] { return ZB_api_getNormalToFace(top_, &d, nullptr, &d); }},
      {"isSheetMetalPart", [&] { return ZB_api_isSheetMetalPart(body_, nullptr); }},
      {"getPartThickness", [&] { return ZB_api_getPartThickness(body_, nullptr); }},
      {"GetBendParms", [&] { return ZB_api_GetBendParms(top_, &d, nullptr, &d, &i, &i); }},
      {"GetSMLayer", [&] { return ZB_api_GetSMLayer(top_, nullptr); }},
      {"TWSMGetFABAttributeTag", [&] { return ZB_api_TWSMGetFABAttributeTag(top_, nullptr); }},
      {"TWSMGetSMTmat", [&] { return ZB_api_TWSMGetSMTmat(top_, nullptr); }},
      {"FABAttrGetId", [&] { return ZB_api_FABAttrGetId(top_, nullptr); }},
      {"HasSMFaceAttribute", [&] { return ZB_api_HasSMFaceAttribute(top_, nullptr); }},
      {"HasSMDeformFaceAttribute", [&] { return ZB_api_HasSMDeformFaceAttribute(top_, nullptr); }},
      {"IsValidPlanarSMFace", [&] { return ZB_api_IsValidPlanarSMFace(top_, nullptr); }},
      {"TWSMPickOtherLayerFaceNew", [&] { return ZB_api_TWSMPickOtherLayerFaceNew(body_, top_, nullptr, &d, &i); }},
      {"TWSMGetAllBends", [&] { return ZB_api_TWSMGetAllBends(body_, nullptr, &i); }},
      {"FindUnknownFaceList", [&] { return ZB_api_FindUnknownFaceList(body_, &array, &array, nullptr, &i); }},
      {"GetMoldEdges", [&] { return ZB_api_GetMoldEdges(top_, nullptr, &array); }},
      {"FindEdgeWithThisSegId", [&] { return ZB_api_FindEdgeWithThisSegId(body_, 1, nullptr); }},
      {"sec_tab_closed_profile", [&] { return ZB_api_sec_tab_closed_profile(nullptr, top_, 0, 0, 0, 1, 1); }},
      {"CreateWireBodyFromGLine", [&] { return ZB_CreateWireBodyFromGLine(&line, nullptr); }},
      {"GetGussetOriginAndAxis", [&] { return ZB_api_GetGussetOriginAndAxis(body_, edge_, nullptr, point); }},
      {"GetGussetStartEdgeCandidates", [&] { return ZB_api_GetGussetStartEdgeCandidates(edge_, nullptr, &array); }},
      {"get_flat_pattern_curves",
       [&] {
         return ZB_api_get_flat_pattern_curves(body_, edge_, vertex_, 0, &i, &array, &doubles, &array, &array, nullptr,
                                               &j);
       }},
      {"getGraphicBendDataFromFace",
       [&] { return ZB_api_getGraphicBendDataFromFace(&top, 0, &i, nullptr, &array, &doubles); }},
      {"create_normal_cutout",
       [&] {
         return ZB_api_create_normal_cutout(nullptr, 1, &top, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                            nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0, 0);
       }},
  });
}

TEST_F(HostileInput, OptionalOutsMayBeNull) {
  int32_t open = 0, other = 0;
  EXPECT_EQ(ZB_api_isWireOpen(wire_, &open, nullptr, nullptr), 0);
  EXPECT_EQ(open, 1);
  EXPECT_EQ(ZB_api_TWSMPickOtherLayerFaceNew(body_, top_, &other, nullptr, nullptr), 0);
  // The plate has two large faces, so the other layer of the top is the bottom.
  EXPECT_EQ(other, bottom_);
  ExpectUnchanged();
}

// Free geometry and attributes made before a failure go with it, not only changes to the part.
TEST_F(HostileInput, FailureHalfWayLeavesNothingBehind) {
  // The line is made, the wire body over its huge interval is not.
  const ZB_GLineRecord far{{0, 0, 0, 1, 0, 0}, 0, 1e300};
  // Starts at 7 to show that the failing call itself sets the out value to 0.
  int32_t wire = 7;
  EXPECT_NE(ZB_CreateWireBodyFromGLine(&far, &wire), 0);
  EXPECT_EQ(wire, 0);
  ExpectUnchanged();

  // A line at infinity is refused before anything is made.
  const ZB_GLineRecord infinite{{kInf, 0, 0, 1, 0, 0}, 0, 1};
  EXPECT_EQ(ZB_CreateWireBodyFromGLine(&infinite, &wire), kFailed);
  ExpectUnchanged();

  // The first entity gets its token, the dead second one fails the call: a face of the part,
  // and a partition, whose attribute lies outside every partition's mark.
  ASSERT_NE(KrMMonikerTableGetAttribDef(), 0);
  // Remember runs on each pass, after the attribute definition has been asked for, so a definition
  // made by that request is part of the baseline.
  for (QZ_tag_t first : {top_, partition_}) {
    SCOPED_TRACE(first);
    Remember();
    // The order matters: the dead tag comes second so that work on the first entity has to be
    // undone. With the dead tag first, the call could fail before it had written anything.
    const int32_t entities[2] = {first, dead_};
    const int32_t tokens[2] = {11, 12};
    EXPECT_EQ(ZB_api_TokenizeEntities(entities, 2, tokens, 0), kFailed);
    ExpectUnchanged();
  }
}

TEST_F(HostileInput, TabThatIsNoPlateIsRefused) {
  struct Row {
    double x, y, z, thickness;
  };
  // The first five rows spoil the thickness, the others the direction. The sheet lies in the plane
  // z = 0, so only a direction along z fits: {0, 1, 0} lies in the sheet, {0, 0, 0} has no
  // direction, and {1e-3, 0, 1}, a tilt of about 0.06 degrees, is already too much.
  const Row refused[] = {
      {0, 0, 1, -1},    {0, 0, 1, 0},     {0, 0, 1, kNaN},   {0, 0, 1, kInf},  {0, 0, 1, -kInf},
      {-1, 0, 1, 2},    {1e9, 0, 1, 2},   {0, 1, 0, 2},      {kNaN, 0, 1, 2},  {0, 0, kInf, 2},
      {0, 0, 0, 2},     {1e-3, 0, 1, 2},
  };
  for (const Row &r : refused) {
    SCOPED_TRACE(std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.z) + " by " +
                 std::to_string(r.thickness));
    // Each row gets a fresh sheet, made before Remember so that it is not taken for a leftover. It
    // has its own snapshot because before_ covers body_ only.
    QZ_tag_t profile = kbt::SheetZ(20, 10, 0, 0, 0);
    const snap::Part sheet = snap::Take(profile);
    Remember();
    EXPECT_EQ(ZB_api_create_tab(profile, r.x, r.y, r.z, r.thickness, 1), kFailed);
    EXPECT_EQ(snap::Diff(sheet, snap::Take(profile)), "");
    // On success the export turns the sheet into the plate under the same tag, as the accepted
    // rows below rely on, so a refusal must leave the type a sheet.
    EXPECT_EQ(kfix::TypeOf(profile), QZ_BODY_type_sheet_c);
    ExpectUnchanged();
    QZ_ENTITY_delete(1, &profile);
  }
  // Along the normal in either sense, at any length, the plate is the thickness deep.
  const Row accepted[] = {{0, 0, 7, 2}, {0, 0, -1, 2}};
  for (const Row &r : accepted) {
    QZ_tag_t profile = kbt::SheetZ(20, 10, 0, 0, 0);
    ASSERT_EQ(ZB_api_create_tab(profile, r.x, r.y, r.z, r.thickness, 1), 0);
    const QZ_BOX_t box = ktest::Box(profile);
    // Coordinates 2 and 5 are the lowest and highest z. Direction {0, 0, 7} with thickness 2 gives
    // 0 to 2, not 0 to 14, and {0, 0, -1} gives -2 to 0. Either way the volume is 20 * 10 * 2 =
    // 400.
    EXPECT_NEAR(box.coord[2], r.z > 0 ? 0 : -2, 1e-9);
    EXPECT_NEAR(box.coord[5], r.z > 0 ? 2 : 0, 1e-9);
    EXPECT_NEAR(kfix::Volume(profile), 400, 1e-6);
    double thickness = 0;
    EXPECT_EQ(ZB_api_getPartThickness(profile, &thickness), 0);
    EXPECT_EQ(thickness, 2);
    QZ_ENTITY_delete(1, &profile);
  }
}

TEST_F(HostileInput, FaceAttributesGoOnFacesOnly) {
  using Place = int32_t (*)(int32_t, int32_t *);
  const Place placers[] = {ZB_api_PlaceSMFaceAttribute, ZB_api_PlaceSMDeformFaceAttribute,
                           ZB_api_PlaceSMBendAttribute};
  for (Place place : placers) {
    // Live entities of other classes, a deleted one and 0 go through the same check, so an export
    // that only asks whether the tag is alive fails here.
    for (QZ_tag_t target : {edge_, vertex_, body_, partition_, dead_, QZ_tag_t{0}}) {
      SCOPED_TRACE(target);
      int32_t attribute = 7;
      EXPECT_EQ(place(target, &attribute), kFailed);
      ExpectUnchanged();
    }
  }
  // A face of a part already marked keeps its one attribute; a bare face takes one.
  int32_t attribute = 0;
  EXPECT_EQ(ZB_api_PlaceSMFaceAttribute(top_, &attribute), kFailed);
  ExpectUnchanged();
  QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t face = kfix::Ask(QZ_BODY_ask_faces, box).front();
  ASSERT_EQ(ZB_api_PlaceSMFaceAttribute(face, &attribute), 0);
  int32_t has = 0;
  EXPECT_EQ(ZB_api_HasSMFaceAttribute(face, &has), 0);
  EXPECT_EQ(has, 1);
  EXPECT_NE(attribute, 0);
  QZ_ENTITY_delete(1, &box);
}

TEST_F(HostileInput, LayerIsOneOrTwoOrZeroForADeformFace) {
  // 0 is refused here because top_ carries the ordinary face attribute; the deform face further
  // down accepts it.
  for (int32_t layer : {-1, 3, INT_MAX, INT_MIN, 0}) {
    SCOPED_TRACE(layer);
    EXPECT_EQ(ZB_api_SetSMLayer(top_, layer, 1), kFailed);
    ExpectUnchanged();
  }
  EXPECT_EQ(ZB_api_SetSMLayer(edge_, 1, 1), kFailed);
  EXPECT_EQ(ZB_api_SetSMLayer(dead_, 1, 1), kFailed);
  ExpectUnchanged();

  int32_t layer = 0, other = 0;
  ASSERT_EQ(ZB_api_GetSMLayer(top_, &layer), 0);
  // Swaps the two layers, 1 to 2 and 2 to 1, so the value read back differs from the one before
  // whichever layer the top started on.
  other = 3 - layer;
  ASSERT_EQ(ZB_api_SetSMLayer(top_, other, 1), 0);
  ASSERT_EQ(ZB_api_GetSMLayer(top_, &layer), 0);
  EXPECT_EQ(layer, other);

  QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t face = kfix::Ask(QZ_BODY_ask_faces, box).front();
  int32_t attribute = 0;
  ASSERT_EQ(ZB_api_PlaceSMDeformFaceAttribute(face, &attribute), 0);
  // 0 follows 2 so that a call which answers 0 but stores nothing is noticed: the layer read back
  // would still be 2.
  for (int32_t accepted : {2, 0}) {
    ASSERT_EQ(ZB_api_SetSMLayer(face, accepted, 1), 0);
    ASSERT_EQ(ZB_api_GetSMLayer(face, &layer), 0);
    EXPECT_EQ(layer, accepted);
  }
  QZ_ENTITY_delete(1, &box);
}

TEST_F(HostileInput, NormalIsAnsweredForAFaceOnly) {
  for (QZ_tag_t target : {edge_, vertex_, body_, dead_, QZ_tag_t{0}}) {
    SCOPED_TRACE(target);
    double x = 7, y = 7, z = 7;
    EXPECT_EQ(ZB_api_getNormalToFace(target, &x, &y, &z), kFailed);
    // The three sevens add up to 21, so a refusal leaves the caller's values alone instead of
    // clearing them.
    EXPECT_EQ(x + y + z, 21);
    ExpectUnchanged();
  }
  // The normals point out of the plate, up from the top and down from the bottom, so a result that
  // ignored the face's orientation would fail for one of the two.
  for (auto [face, sense] : {std::pair{top_, 1.0}, {bottom_, -1.0}}) {
    double x = 7, y = 7, z = 7;
    ASSERT_EQ(ZB_api_getNormalToFace(face, &x, &y, &z), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_NEAR(z, sense, 1e-12);
  }
}

}  // namespace

}  // namespace hostile_input_test
