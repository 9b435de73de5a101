// The steps of the inserted bend on their own: bend-line offsets, the radius of a sharp bend, the
// bend-zone markers, index markers and face maps, the reliefs and the segment map.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bendedit/bend_bookkeeping.h"
#include "bendedit/bend_line_crossings.h"
#include "bendedit/bend_zone_imprint.h"
#include "base/tw_vectors.h"
#include "bendedit/insert_bend.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/material_services.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/fab_attribute.h"
#include "tinsmith/zb_api.h"

namespace bend_steps_test {

namespace {

constexpr double kPi = 3.141592653589793;
const int kInvalidArg = static_cast<int>(0x80070057u);
const int kFail = static_cast<int>(0x80004005u);

QZ_tag_t MakeTab() {
  const QZ_AXIS2_sf_t basis{{{100, 75, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(200, 150, &basis, &sheet), 0);
  EXPECT_EQ(ZB_api_create_tab(sheet, 0, 0, 1, 2.0, 1), 0);
  return sheet;
}

int Marker(QZ_tag_t face) {
  int value = 0;
  return KrMSMGetAttribute(face, &value) ? value : 0;
}

TEST(BendLineOffsets, TableAtSixtyDegrees) {
  const double theta = kPi / 3, T = 2, setback = std::tan(theta / 2) * 4, A = kPi;
  const TWVector3 perp{1, 0, 0}, against{-1, 0, 0};
  struct Case {
    const char *name;
    int code, rising;
    TWVector3 side;
    double one, two;
    bool sameSide;  // the second line lies on the first one's side of the profile
  };
  const Case cases[] = {
      {"middle", 3, 1, perp, A / 2, A / 2, false},
      {"4 rising", 4, 1, perp, 3.46410162, 0.32250897, true},
      {"4 not rising", 4, 0, perp, 2.30940108, 0.83219157, false},
      {"5 rising", 5, 1, perp, 1.15470054, 1.98689211, false},
      {"1 along", 1, 1, perp, 0, kPi, false},
      {"1 against", 1, 1, against, kPi, 0, false},
      {"unknown code", 9, 1, perp, 0, kPi, false},
  };
  EXPECT_NEAR(setback, 2.30940108, 1e-8);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    double d1 = -1, d2 = -1;
    TWVector3 v1{}, v2{};
    ASSERT_EQ(ComputeBendLineOffsets(setback, A, T, theta, c.code, c.rising, perp, c.side, &d1, &v1, &d2, &v2), 0);
    EXPECT_NEAR(d1, c.one, 1e-8);
    EXPECT_NEAR(d2, c.two, 1e-8);
    EXPECT_NEAR(TWDot(v1, c.side), 1, 1e-12);
    EXPECT_NEAR(TWDot(v2, c.side), c.sameSide ? 1 : -1, 1e-12);
  }
  double d1 = 7, d2 = 7;
  TWVector3 v1{}, v2{};
  EXPECT_EQ(ComputeBendLineOffsets(setback, A, T, 0.0, 3, 1, perp, perp, &d1, &v1, &d2, &v2), kInvalidArg);
}

TEST(InsertedBendRadius, SharpBendsKeepALengthUnderTenDegrees) {
  EXPECT_NEAR(TWSMInsertedBendRadius(0, 5 * kPi / 180), 2.29183118e-5, 1e-13);
  EXPECT_DOUBLE_EQ(TWSMInsertedBendRadius(0, kPi / 6), 2e-6);
  EXPECT_DOUBLE_EQ(TWSMInsertedBendRadius(3, 5 * kPi / 180), 3);
}

TEST(InnerLayerOfBend, FollowsTheBendDirection) {
  struct Case {
    TWVector3 normal;
    int layer, code, rises, inner;
  };
  const Case cases[] = {{{0, 0, 1}, 1, 7, 1, 1}, {{0, 0, 1}, 2, 7, 1, 2}, {{0, 0, 1}, 1, 8, 0, 2},
                        {{0, 0, 1}, 2, 8, 0, 1}, {{1, 0, 0}, 1, 7, 0, 0}};
  for (const Case &c : cases) {
    int rises = -1, inner = -1;
    GetInnerLayerOfBend(c.normal, c.layer, {0, 0, 1}, c.code, &rises, &inner);
    EXPECT_EQ(rises, c.rises);
    EXPECT_EQ(inner, c.inner);
  }
}

TEST(BendZoneMarkers, PromotionTable) {
  const QZ_tag_t body = MakeTab();
  const QZ_tag_t face = kbt::FaceAt(body, 2, 2.0);
  struct Case {
    int before, value, after;
  };
  const Case cases[] = {{0, 0, 10302}, {10302, 10302, 10303}, {10303, 10302, 10303}, {10303, 0, 10303},
                        {10310, 10302, 10302}, {10105, 0, 10302}};
  for (const Case &c : cases) {
    (void)KrMSMRemoveAttribute(face);  // a face without a marker is the case with none
    if (c.before) {
      ASSERT_EQ(KrMSMPutAttribute(face, c.before), 0);
    }
    ASSERT_EQ(PromoteBendZoneMarker(face, c.value), 0);
    EXPECT_EQ(Marker(face), c.after) << c.before << " promoted with " << c.value;
  }
  QZ_ENTITY_delete(1, &body);
}

TEST(BendZoneMarkers, CandidatesTakeIndexMarkersUnlessMarkedByTheBend) {
  const QZ_tag_t body = MakeTab();
  const QZ_tag_t capped = kbt::FaceAt(body, 0, 0.0), beyond = kbt::FaceAt(body, 0, 200.0),
                 plain = kbt::FaceAt(body, 1, 0.0);
  ASSERT_EQ(KrMSMPutAttribute(capped, 10105), 0);
  ASSERT_EQ(KrMSMPutAttribute(beyond, 10310), 0);
  TWSMFaceSet out;
  ASSERT_EQ(ProcessCandidatesForTWGRLSMTempAttributesAfterImprint({capped, beyond, plain}, &out), 0);
  EXPECT_EQ(Marker(capped), -capped - 10000);
  EXPECT_EQ(Marker(plain), -plain - 10000);
  EXPECT_EQ(Marker(beyond), 10310);
  EXPECT_EQ(out, (TWSMFaceSet{capped, plain}));

  // The top face's candidates are its side faces, never a layer face.
  TWSMFaceSet candidates;
  ASSERT_EQ(CollectImprintCandidates(kbt::FaceAt(body, 2, 2.0), &candidates), 0);
  EXPECT_EQ(candidates.size(), 4u);
  EXPECT_EQ(candidates.count(kbt::FaceAt(body, 2, 0.0)), 0u);

  // Only a face whose index marker another face carries too was split and enters the map.
  ASSERT_EQ(KrMSMRemoveAttribute(beyond), 0);
  ASSERT_EQ(KrMSMPutAttribute(beyond, -plain - 10000), 0);
  OldEntityToNewEntitiesMap map;
  ASSERT_EQ(UpdateOldFaceToNewFacesMap(body, {capped, plain}, &map), 0);
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.begin()->first, plain);
  EXPECT_EQ(map.begin()->second, (std::set<std::int32_t>{plain, beyond}));
  QZ_ENTITY_delete(1, &body);
}

TEST(BendZoneMarkers, AdjacentFacesNeverHoldTheFace) {
  const QZ_tag_t body = MakeTab();
  const QZ_tag_t top = kbt::FaceAt(body, 2, 2.0);
  TAG_LIST around;
  ASSERT_EQ(GetAdjacentFaces(top, &around), 0);
  EXPECT_EQ(around.valid_count(), 4);
  EXPECT_LT(around.find(top), 0);
  QZ_ENTITY_delete(1, &body);
}

// The profile (100, 25, 2) - (100, 125, 2) limited to its own extent: both ends of both bend
// lines lie inside the top face.
struct ReliefPart {
  QZ_tag_t body = MakeTab();
  QZ_tag_t profile = kbt::PolylineWire({{100, 25, 2}, {100, 125, 2}});
  QZ_tag_t top = kbt::FaceAt(body, 2, 2.0);
  double half = 3 * kPi / 4;  // A / 2 for R 2, T 2, NF 0.5 at 90 degrees
  ~ReliefPart() {
    QZ_tag_t both[2] = {body, profile};
    QZ_ENTITY_delete(2, both);
  }
  TWSMBendLineEnds Ends() const {
    return {.body = body, .profile = profile, .wireOne = 0, .one = {}, .wireTwo = 0, .two = {}, .thickness = 2,
            .pass = -1, .featureType = kTWSMInsertedBendFeature, .version = 0, .historyFree = 0};
  }
  TWSMOneRelief One(int type, double y) const {
    return {.crossing = {100 + half, y, 2}, .profileStart = {100, 25, 2}, .profileEnd = {100, 125, 2}, .face = top,
            .reliefType = type, .width = 2, .depth = 1, .thickness = 2, .orientationFlag = 1, .pass = -1,
            .featureType = kTWSMInsertedBendFeature, .version = 0, .body = body, .extendRelief = 0,
            .profileEdge = 0, .historyFree = 0};
  }
};

// Both ends of both bend lines inside the top face, as the crossing step finds them there.
struct InsideEnds {
  TWSMBendLineCrossing one[2], two[2];
  TWSMBendLineCrossingEntry entry;
  TWSMBendLineCrossings record;
  explicit InsideEnds(const ReliefPart &p) {
    for (int i = 0; i < 2; ++i) {
      const double y = i == 0 ? 25 : 125;
      one[i] = {.edge = 0, .inner = 0, .point = {100 + p.half, y, 2}, .parameter = y, .topologyClass = 0};
      two[i] = {.edge = 0, .inner = 0, .point = {100 - p.half, y, 2}, .parameter = y, .topologyClass = 0};
    }
    entry = {.face = p.top, .countOne = 2, .countTwo = 2, .one = one, .two = two};
    record = {.count = 1, .entries = &entry};
  }
};

TEST(BendReliefs, FourEndsInsideTheFaceGiveFourTools) {
  ReliefPart p;
  InsideEnds ends(p);
  const TWSMBendLineCrossings &crossings = ends.record;
  const TWSMReliefRequest relief{.reliefType = 51, .width = 2, .depth = 1, .direction = {0, 0, 1}, .sideCode = 2,
                                 .extendRelief = 0};
  TWSMReliefPoints points;
  ASSERT_EQ(CreateBendReliefs(p.Ends(), relief, crossings, &points), 0);
  const double tool = (p.half + 1) * 2 * 2;
  EXPECT_NEAR(tool, 13.42477796, 1e-8);
  EXPECT_NEAR(kfix::Volume(p.body), 60000 - 4 * tool, 1e-6);
  // Each relief runs from the profile line over the bend line by the depth, beyond its end.
  const QZ_BOX_t box = ktest::Box(p.body);
  EXPECT_NEAR(box.coord[1], 0, 1e-9);
  EXPECT_EQ(points.haveFirst, 0);  // relief points are kept for history-free bends only

  // A side code that is neither 1 nor 2 is refused before anything is cut.
  const double volume = kfix::Volume(p.body);
  const TWSMReliefRequest bad{.reliefType = 51, .width = 2, .depth = 1, .direction = {0, 0, 1}, .sideCode = 3,
                              .extendRelief = 0};
  EXPECT_EQ(CreateBendReliefs(p.Ends(), bad, crossings, &points), kInvalidArg);
  EXPECT_NEAR(kfix::Volume(p.body), volume, 1e-9);
}

// With the reliefs extended, those of the second bend line run out to the edge of the face.
TEST(BendReliefs, ExtendedReliefsOfTheSecondLineReachTheFaceBoundary) {
  ReliefPart p;
  InsideEnds ends(p);
  const TWSMBendLineCrossings &crossings = ends.record;
  const TWSMReliefRequest relief{.reliefType = 51, .width = 2, .depth = 1, .direction = {0, 0, 1}, .sideCode = 2,
                                 .extendRelief = 1};
  ASSERT_EQ(CreateBendReliefs(p.Ends(), relief, crossings, nullptr), 0);
  const double kept = (p.half + 1) * 2 * 2, slot = 100 * 2 * 2;
  // The slots end 1e-5 beyond the part, within the boolean's fuzzy tolerance, which leaves the
  // slot's corners at the edge of the part up to that far out.
  EXPECT_NEAR(kfix::Volume(p.body), 60000 - 2 * kept - 2 * slot, 1e-4);
  const QZ_BOX_t box = ktest::Box(p.body);
  EXPECT_NEAR(box.coord[0], 0, 1.1e-5);
}

TEST(BendReliefs, RipReliefIsAMarkedSlit) {
  ReliefPart p;
  int tool = 0;
  ASSERT_EQ(CreateBendReliefAtCrossing(p.One(53, 125), &tool), 0);
  ASSERT_TRUE(tool);
  const QZ_BOX_t box = ktest::Box(tool);
  EXPECT_NEAR(box.coord[4] - box.coord[1], 2e-6, 1e-12);           // width along the bend line
  EXPECT_NEAR(box.coord[3] - box.coord[0], p.half, 1e-9);          // no depth beyond the bend line
  EXPECT_NEAR(box.coord[5] - box.coord[2], 2, 1e-9);
  TAG_LIST ripped;
  const int t = tool;
  ASSERT_EQ(TWSMGetRipReliefFaces(&t, &ripped), 0);
  EXPECT_EQ(ripped.valid_count(), static_cast<int>(kfix::Ask(QZ_BODY_ask_faces, tool).size()));
  QZ_ENTITY_delete(1, &tool);
}

// Bodies made after the tag (the outline sheet's free curves are the outline builder's own).
std::vector<QZ_tag_t> BodiesSince(QZ_tag_t since) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t t : snap::AliveSince(since)) {
    QZ_class_t kind = 0;
    if (QZ_ENTITY_ask_class(t, &kind) == 0 && kind == QZ_CLASS_body) out.push_back(t);
  }
  return out;
}

TEST(BendReliefs, AFailedReliefReportsItsStepAndLeavesNoTool) {
  ReliefPart p;
  const QZ_tag_t since = snap::HighestTag();
  int tool = 7;
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_sweep", QZ_ERROR_modelling_failure), 0);
  EXPECT_LT(CreateBendReliefAtCrossing(p.One(51, 125), &tool), 0);
  QZ_TEST_clear_failures();
  EXPECT_EQ(tool, 0);
  EXPECT_TRUE(BodiesSince(since).empty());

  // Through the relief step the part is not cut at all.
  TWSMBendLineCrossing one[2] = {{.edge = 0, .inner = 0, .point = {100 + p.half, 25, 2}},
                                 {.edge = 0, .inner = 0, .point = {100 + p.half, 125, 2}}};
  TWSMBendLineCrossingEntry entry{.face = p.top, .countOne = 2, .countTwo = 0, .one = one, .two = nullptr};
  const TWSMBendLineCrossings crossings{.count = 1, .entries = &entry};
  const TWSMReliefRequest relief{.reliefType = 51, .width = 2, .depth = 1, .direction = {0, 0, 1}, .sideCode = 2,
                                 .extendRelief = 0};
  ASSERT_EQ(QZ_TEST_fail_after("QZ_BODY_sweep", 1, QZ_ERROR_modelling_failure), 0);
  EXPECT_LT(CreateBendReliefs(p.Ends(), relief, crossings, nullptr), 0);
  QZ_TEST_clear_failures();
  EXPECT_NEAR(kfix::Volume(p.body), 60000, 1e-9);
  EXPECT_TRUE(BodiesSince(since).empty());
}

TEST(SegmentMultimap, FilesTheChosenBendFacesUnderTheProfileSegment) {
  const QZ_tag_t profile = kbt::PolylineWire({{100, 0, 2}, {100, 150, 2}});
  const QZ_tag_t edge = kfix::Ask(QZ_BODY_ask_edges, profile).front();
  ASSERT_EQ(KrMMNKRSetSegmentId(0, edge, 7, 0), 0);
  TAG_LIST first, second;
  first.add(11);
  second.add(12);
  second.add(13);
  TWSMSegmentFaceMultimap map;
  ASSERT_EQ(ConstructSegmentMultimapForProfileConsumption(profile, 8, &first, &second, nullptr, &map), 0);
  EXPECT_EQ(map.count(7), 2u);
  map.clear();
  ASSERT_EQ(ConstructSegmentMultimapForProfileConsumption(profile, 7, &first, &second, nullptr, &map), 0);
  ASSERT_EQ(map.count(7), 1u);
  EXPECT_EQ(map.find(7)->second, 11);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ConstructSegmentMultimapForProfileConsumption(profile, 5, &first, &second, nullptr, &map), kFail);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Failed in ConstructSegmentMultimapForProfileConsumption => Failed to get bend faces\n");
  QZ_ENTITY_delete(1, &profile);
}

}  // namespace

namespace {

// The statuses behind the export's 900, from the operation itself.
TEST(PlaceBend, RefusalStatuses) {
  struct Case {
    const char *name;
    std::vector<std::array<double, 3>> profile;
    double angle;
    int sideCode, directionCode;
    int status;
    const char *printed;
  };
  const std::vector<std::array<double, 3>> line = {{100, 0, 2}, {100, 150, 2}};
  const Case cases[] = {
      {"closed wire", {{100, 0, 2}, {100, 150, 2}, {120, 150, 2}, {100, 0, 2}}, kPi / 2, 2, 7, kFail, ""},
      {"angle 0", line, 0.0, 2, 7, kInvalidArg, ""},
      {"negative angle", line, -kPi / 2, 2, 7, kInvalidArg, ""},
      {"full turn", line, 2 * kPi, 2, 7, kInvalidArg, ""},
      {"profile off the part", {{100, 0, 10}, {100, 150, 10}}, kPi / 2, 2, 7, static_cast<int>(0x807B0062u), ""},
      {"side code 3", line, kPi / 2, 3, 7, kInvalidArg, ""},
      {"direction code 5", line, kPi / 2, 2, 5, kFail,
       "Failed in ConstructSegmentMultimapForProfileConsumption => Failed to get bend faces\n"
       "Failed in api_place_bend => ConstructSegmentMultimapForProfileConsumption\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int body = MakeTab();
    const QZ_tag_t profile = kbt::PolylineWire(c.profile);
    const double up[3] = {0, 0, 1};
    testing::internal::CaptureStderr();
    const PartOutcome outcome = api_place_bend(&body, profile, 2, 2, c.angle, up, c.directionCode, c.sideCode, 3, 51,
                                               2, 1, 0, 0, 0, 0.5, 0, 0, nullptr, 0, nullptr);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(outcome.GetStatus(), c.status);
    if (*c.printed) {
      EXPECT_EQ(printed, c.printed);
    }
    QZ_tag_t both[2] = {body, profile};
    QZ_ENTITY_delete(2, both);
  }
  // An arc is no bend line.
  int body = MakeTab();
  const QZ_CIRCLE_sf_t circle{{{{100, 75, 2}}, {{0, 0, 1}}, {{1, 0, 0}}}, 20};
  QZ_tag_t curve = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&circle, &curve), 0);
  const QZ_tag_t arc = kbt::WireEdge(curve, 0, kPi / 2);
  const double up[3] = {0, 0, 1};
  EXPECT_EQ(api_place_bend(&body, arc, 2, 2, kPi / 2, up, 7, 2, 3, 51, 2, 1, 0, 0, 0, 0.5, 0, 0, nullptr, 0, nullptr)
                .GetStatus(),
            kFail);
  QZ_tag_t both[2] = {body, arc};
  QZ_ENTITY_delete(2, both);
}

}  // namespace

namespace {

// The side faces around a bend face take the names and marker of a mapped neighbour; with no
// mapped neighbour anywhere the faces are accepted only when they come from a relief.
TEST(HistoryFreeMap, SideFacesInheritFromMappedNeighbours) {
  struct Case {
    const char *name;
    bool markX0;
    bool reliefSource;
    int status;
  };
  const Case cases[] = {{"propagates from x = 0", true, false, 0},
                        {"nothing mapped", false, false, kFail},
                        {"nothing mapped, relief", false, true, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t body = MakeTab();
    const QZ_tag_t top = kbt::FaceAt(body, 2, 2.0), y0 = kbt::FaceAt(body, 1, 0.0), x0 = kbt::FaceAt(body, 0, 0.0);
    const std::vector<QZ_tag_t> sides = {x0, kbt::FaceAt(body, 0, 200.0), y0, kbt::FaceAt(body, 1, 150.0)};
    if (c.markX0) {
      ASSERT_EQ(KrMSMPutAttribute(x0, -x0 - 10000), 0);
    }
    int bend = 0;
    // The top face stands for a new bend face.
    ASSERT_TRUE(TWSMDeleteSMFABAttribute(top));
    ASSERT_TRUE(TWSMPlaceSMBendAttribute(top, &bend).Success());
    TAG_LIST bends, others;
    bends.add(top);
    others.add(y0);
    std::set<int> reliefs;
    if (c.reliefSource) reliefs.insert(*std::min_element(sides.begin(), sides.end()));
    OldEntityToNewEntitiesMap map;
    testing::internal::CaptureStderr();
    EXPECT_EQ(UpdateOldFaceToNewFacesMap(&bends, &others, &map, reliefs), c.status);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(map.count(y0) && map[y0].count(top)) << "the bend face is filed under the face it borders";
    if (c.markX0) {
      for (QZ_tag_t side : sides) EXPECT_EQ(Marker(side), -x0 - 10000);
    } else if (c.status != 0) {
      EXPECT_EQ(printed, "Failed in UpdateOldFaceToNewFacesMap => cannot process the unmapped faces in acyclic fashion\n");
    } else {
      for (QZ_tag_t side : sides) EXPECT_EQ(Marker(side), 0);
    }
    QZ_ENTITY_delete(1, &body);
  }
}

}  // namespace

namespace {

// Index markers recorded before a rebend go back onto the faces the rebend made from their faces
// (side faces only), and the rebend's new faces replace the old ones in the face map.
TEST(HistoryFreeMap, MarkersAndMapSurviveARebend) {
  const QZ_tag_t body = MakeTab();
  const QZ_tag_t x0 = kbt::FaceAt(body, 0, 0.0), x200 = kbt::FaceAt(body, 0, 200.0), y0 = kbt::FaceAt(body, 1, 0.0),
                 top = kbt::FaceAt(body, 2, 2.0);
  ASSERT_EQ(KrMSMPutAttribute(x0, -x0 - 10000), 0);
  ASSERT_EQ(KrMSMPutAttribute(x200, 10302), 0);
  TWSMFaceMarkerMap markers;
  ASSERT_EQ(GetSMTempAttributesBeforeRebend(body, &markers), 0);
  EXPECT_EQ(markers, (TWSMFaceMarkerMap{{x0, -x0 - 10000}}));

  // The rebend made y0 and the top face out of x0: the side face takes the marker, the layer face
  // does not.
  const OldEntityToNewEntitiesMap tracking{{x0, {y0, top}}};
  ASSERT_EQ(RestoreSMTempAttributesAfterRebend(tracking, markers), 0);
  EXPECT_EQ(Marker(y0), -x0 - 10000);
  EXPECT_EQ(Marker(top), 0);

  OldEntityToNewEntitiesMap map{{x200, {x200, x0}}};
  ASSERT_EQ(ReplaceRebendEntitiesInOldToNewMap(tracking, &map), 0);
  EXPECT_EQ(map[x200], (std::set<std::int32_t>{x200, y0, top}));
  QZ_ENTITY_delete(1, &body);
}

}  // namespace

namespace {

TEST(BendLineCrossings, CapPairsTakeInnerCrossings) {
  struct Case {
    std::vector<int> inner;
    int after, first, second;
  };
  const Case cases[] = {
      {{0, 1, 0, 1}, -1, 1, 3},  // two inner crossings
      {{0, 1, 0, 1}, 1, 3, 2},   // one left after the index: paired with the next crossing
      {{1, 0, 0}, -1, 0, 2},     // the next crossing is the inner one: paired with the last
      {{0, 0, 1, 0}, -1, 2, 0},
      {{0, 0}, -1, -1, -1},      // no inner crossing, no pair
  };
  for (const Case &c : cases) {
    std::vector<TWSMBendLineCrossing> list(c.inner.size());
    for (size_t i = 0; i < list.size(); ++i) list[i].inner = c.inner[i];
    int a = 9, b = 9;
    NextCrossingPair(c.after, &a, &b, static_cast<int>(list.size()), list.data());
    EXPECT_EQ(a, c.first);
    EXPECT_EQ(b, c.second);
  }
}

TEST(BendLineCrossings, DirectionToTheOtherBendLine) {
  const QZ_tag_t wire = kbt::PolylineWire({{100, 0, 2}, {100, 150, 2}});
  TWVector3 d{};
  ASSERT_EQ(DirectionToBendLine(wire, {103, 40, 2}, &d), 0);
  EXPECT_NEAR(d.x, -1, 1e-12);
  EXPECT_NEAR(d.y, 0, 1e-12);
  EXPECT_EQ(DirectionToBendLine(wire, {100, 40, 2}, &d), kFail);
  QZ_ENTITY_delete(1, &wire);
}

}  // namespace

namespace {

// Crossings of the two bend lines with the top face: a line across the whole part meets the side
// faces' edges (no inner boundary: no cap, no relief); a line limited to a shorter profile ends
// inside the face at both ends, which are the relief points.
TEST(BendLineCrossings, LinesAcrossAndInsideTheFace) {
  const double half = 3 * kPi / 4;
  struct Case {
    const char *name;
    double low, high;
    bool inside;
  };
  const Case cases[] = {{"across", -500, 500, false}, {"limited", 25, 125, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t body = MakeTab();
    const QZ_tag_t top = kbt::FaceAt(body, 2, 2.0);
    QZ_tag_t wires[2] = {kbt::PolylineWire({{100 + half, 0, 2}, {100 + half, 150, 2}}),
                         kbt::PolylineWire({{100 - half, 0, 2}, {100 - half, 150, 2}})};
    const TWSMBendLineInterval interval{c.low, c.high};
    TWSMBendLineCrossings record;
    ASSERT_EQ(CollectBendLineCrossings(body, wires[0], wires[1], interval, interval, top, &record), 0);
    ASSERT_EQ(record.count, 1);
    const TWSMBendLineCrossingEntry &e = record.entries[0];
    EXPECT_EQ(e.face, top);
    ASSERT_EQ(e.countOne, 2);
    ASSERT_EQ(e.countTwo, 2);
    for (const TWSMBendLineCrossing *line : {e.one, e.two})
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(line[i].edge == 0, c.inside);
        EXPECT_EQ(line[i].inner, 0);
        EXPECT_NEAR(line[i].point[1], c.inside ? (i == 0 ? 25 : 125) : (i == 0 ? 0 : 150), 1e-9);
      }
    FreeBendLineCrossings(&record);
    EXPECT_EQ(record.entries, nullptr);
    TWSMLayerFaceCacheClear();
    QZ_tag_t all[3] = {body, wires[0], wires[1]};
    QZ_ENTITY_delete(3, all);
  }
}

}  // namespace

}  // namespace bend_steps_test
