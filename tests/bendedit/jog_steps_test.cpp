// The jog's steps one at a time: the wires and the flat length, the split with its slicing
// indices, the trim, the unites, the refold checks, the move of the moving side, and the plate
// connectors, on a tab 200 x 150 x 2 (x 0..200, y 0..150, z 0..2) or on plain blocks.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "base/debug_switches.h"
#include "bendedit/bend_bookkeeping.h"
#include "bendedit/jog_develop.h"
#include "bendedit/jog_refold.h"
#include "bendedit/jog_wires.h"
#include "bendedit/plate_connector.h"
#include "grl/grl.h"
#include "bend_edit_fixtures.h"
#include "flange/plate_face_grouping.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/sm_id_array.h"
#include "moniker/feature_ids.h"
#include "moniker/monikers.h"
#include "relations/grl_frame.h"
#include "report_fixtures.h"
#include "sheetmetal/marker_attributes.h"
#include "tinsmith/zb_api.h"

namespace jog_steps_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double T = 2, R = 2;
constexpr int kFail = static_cast<int>(0x80004005u);

QZ_tag_t MakeTab() { return bendfix::MakeFlatTab(T); }

struct Owned {
  std::vector<QZ_tag_t> tags;
  ~Owned() {
    for (QZ_tag_t t : tags)
      if (kfix::Alive(t)) QZ_ENTITY_delete(1, &t);
  }
  QZ_tag_t operator()(QZ_tag_t t) {
    tags.push_back(t);
    return t;
  }
};

double X(QZ_tag_t wire) { return ktest::Box(wire).coord[0]; }

// The wires of a jog along the profile at x = 100 on the top face, direction +z, side code 2.
TWSMJogWireRequest WireRequest(QZ_tag_t profile, double height, int directionCode, int offsetCode,
                               int positionCode = 4) {
  return TWSMJogWireRequest{.profile = profile,
                            .profileDirection = {0, 1, 0},
                            .radius = R,
                            .offset = height,
                            .neutralFactor = 0.5,
                            .thickness = T,
                            .normal = {0, 0, 1},
                            .direction = {0, 0, 1},
                            .directionCode = directionCode,
                            .positionCode = positionCode,
                            .sideCode = 2,
                            .offsetCode = offsetCode};
}

// The flat length by whether the jog rises along the face normal (direction code 7 on the top
// face) and the offset code, at H 20 and right angles; and where the wires of position 4 lie.
TEST(JogWires, FlatLengthTableAndWirePositions) {
  struct Case {
    int directionCode, offsetCode;
    double L;
    double one, two;  // x of the two wires
  };
  const Case cases[] = {
      {7, 99, 14, 104, 98},
      {7, 0, 16, 104, 98},
      {8, 99, 12, 104, 98},
      {8, 0, 14, 104, 98},
  };
  Owned own;
  const QZ_tag_t profile = own(kbt::PolylineWire({{100, 0, 2}, {100, 150, 2}}));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.directionCode * 1000 + c.offsetCode);
    const TWSMJogWireRequest request = WireRequest(profile, 20, c.directionCode, c.offsetCode);
    double angle = kPi / 2;
    TWSMJogWires wires;
    PartOutcome outcome;
    ASSERT_TRUE(TWSMComputeJogWires(&outcome, request, &angle, &wires).Success());
    own(wires.wireOne);
    own(wires.wireTwo);
    EXPECT_NEAR(wires.flatLength, c.L, 1e-9);
    EXPECT_EQ(angle, kPi / 2);
    EXPECT_EQ(wires.movedProfile, 0);
    // At right angles the first line lies a setback s = 4 from the profile either way.
    EXPECT_NEAR(X(wires.wireOne), 104, 1e-9);
    EXPECT_NEAR(wires.remainderOne, 3 * kPi / 2 - 4, 1e-9);
    EXPECT_NEAR(X(wires.wireTwo), 98, 1e-9);
    EXPECT_NEAR(wires.remainderTwo, 3 * kPi / 2 - 2, 1e-9);
  }
}

// Too low a jog reduces the angle until the bends meet; a height for which no angle does (the
// cosine 1 - I / (2R + T) would leave [-1, 1]) is refused before any wire is made.
TEST(JogWires, ReducedAngleAndItsLimits) {
  Owned own;
  const QZ_tag_t profile = own(kbt::PolylineWire({{100, 0, 2}, {100, 150, 2}}));
  struct Case {
    double height;
    int directionCode, offsetCode;
    bool made;
    double angle;
  };
  const Case cases[] = {
      {3, 7, 0, true, std::acos(1 - 5.0 / 6)},
      {-20, 7, 0, false, kPi / 2},  // 1 + 18/6
      {0, 8, 99, false, kPi / 2},   // 1 + 2/6
      {-1e300, 7, 0, false, kPi / 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.height);
    const TWSMJogWireRequest request = WireRequest(profile, c.height, c.directionCode, c.offsetCode);
    double angle = kPi / 2;
    TWSMJogWires wires;
    PartOutcome outcome;
    const bool ok = TWSMComputeJogWires(&outcome, request, &angle, &wires).Success();
    EXPECT_EQ(ok, c.made);
    EXPECT_NEAR(angle, c.angle, 1e-12);
    if (ok) {
      own(wires.wireOne);
      own(wires.wireTwo);
      EXPECT_LT(wires.flatLength, 0);
      continue;
    }
    EXPECT_EQ(outcome.GetStatus(), kFail);
    EXPECT_EQ(wires.wireOne, 0);
    EXPECT_EQ(wires.wireTwo, 0);
  }
  // Position codes other than 4, 5 and 9.
  const TWSMJogWireRequest request = WireRequest(profile, 20, 7, 0, 3);
  double angle = kPi / 2;
  TWSMJogWires wires;
  PartOutcome outcome;
  EXPECT_FALSE(TWSMComputeJogWires(&outcome, request, &angle, &wires).Success());
  EXPECT_EQ(outcome.GetStatus(), kFail);
}


// The tab with its top face cut in two along y = 75 and both halves marked as the bend zone: the
// profile crosses two faces of the zone's layer.
struct ZonePart {
  QZ_tag_t body = MakeTab();
  QZ_tag_t profile = kbt::PolylineWire({{100, 0, 2}, {100, 150, 2}});
  int layer = 0;
  ZonePart() {
    const QZ_tag_t top = kbt::FaceAt(body, 2, 2);
    EXPECT_EQ(TWSMGetSMLayer(top, &layer), 0);
    const QZ_tag_t line = kbt::Line(0, 75, 2, 1, 0, 0);
    int n = 0, m = 0;
    QZ_tag_t *edges = nullptr, *faces = nullptr;
    EXPECT_EQ(QZ_FACE_imprint_curve(top, line, -500, 500, &n, &edges, &m, &faces), 0);
    QZ_MEMORY_free(edges);
    QZ_MEMORY_free(faces);
    for (QZ_tag_t f : kbt::FacesAt(body, 2, 2)) EXPECT_EQ(KrMSMPutAttribute(f, 10303), 0);
  }
  ~ZonePart() {
    QZ_ENTITY_delete(1, &profile);
  }
  TWSMJogSplitRequest Request(int historyFree = 0) const {
    return TWSMJogSplitRequest{.body = body,
                               .direction = {0, 0, 1},
                               .sideCode = 2,
                               .profile = profile,
                               .profileDirection = {0, 1, 0},
                               .layer = layer,
                               .normal = {0, 0, 1},
                               .thickness = T,
                               .featureType = kTWSMJogFeature,
                               .version = 1,
                               .historyFree = historyFree};
  }
};

std::set<int> Indices(QZ_tag_t piece) {
  std::set<int> out;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, piece)) {
    int value = 0;
    if (KrMSMGetAttribute(f, &value) && value < 0) out.insert(value);
  }
  return out;
}

// One slicing sheet per imprinted edge, numbered on from the caller's counter; every cut face
// carries its sheet's index.
TEST(JogSplit, SlicingIndicesContinueTheCounter) {
  ZonePart z;
  Owned own;
  int counter = 3;
  TAG_LIST pieces;
  ASSERT_EQ(SplitBodyAtJogWireEx(z.Request(), 0, &counter, &pieces), 0);
  for (int p : pieces.to_vector()) own(p);
  EXPECT_EQ(counter, 5);
  ASSERT_EQ(pieces.valid_count(), 2);
  for (int p : pieces.to_vector()) EXPECT_EQ(Indices(p), (std::set<int>{-4, -5}));
  double volume = 0;
  for (int p : pieces.to_vector()) volume += kfix::Volume(p);
  EXPECT_NEAR(volume, 60000, 1e-6);
}

// With a map the split traces each zone face, its twin and the side faces beside it into the
// pieces: a face cut by the profile into one face in each piece, an uncut one into its piece.
TEST(JogSplit, MapTracesTheZoneFacesIntoThePieces) {
  ZonePart z;
  Owned own;
  const QZ_tag_t bottom = kbt::FaceAt(z.body, 2, 0);
  struct Side {
    const char *name;
    QZ_tag_t face;
    size_t pieces;  // faces it leaves, one per piece
  };
  const Side sides[] = {{"side y 0", kbt::FaceAt(z.body, 1, 0), 2},
                        {"side y 150", kbt::FaceAt(z.body, 1, 150), 2},
                        {"side x 0", kbt::FaceAt(z.body, 0, 0), 1},
                        {"side x 200", kbt::FaceAt(z.body, 0, 200), 1}};
  TWSMID bottomId{};
  ASSERT_EQ(TWSMGetSMID(bottom, &bottomId), 0);
  OldEntityToNewEntitiesMap map;
  TWSMJogSplitRequest request = z.Request();
  request.map = &map;
  int counter = 0;
  TAG_LIST pieces;
  ASSERT_EQ(SplitBodyAtJogWireEx(request, 0, &counter, &pieces), 0);
  for (int p : pieces.to_vector()) own(p);
  ASSERT_EQ(pieces.valid_count(), 2);
  double volume = 0;
  for (int p : pieces.to_vector()) volume += kfix::Volume(p);
  EXPECT_NEAR(volume, 60000, 1e-6);
  const auto bodyOf = [](int face) {
    QZ_tag_t body = 0;
    return QZ_FACE_ask_body(face, &body) == 0 ? static_cast<int>(body) : 0;
  };
  const auto traced = [&](QZ_tag_t key, auto carries) {
    std::set<int> bodies;
    size_t n = 0;
    // The lineage files a face under the key whose set already holds it.
    const std::set<int> *set = nullptr;
    for (const auto &[k, v] : map)
      if (!set && (k == static_cast<int>(key) || v.count(static_cast<int>(key)))) set = &v;
    if (!set) return std::pair{n, bodies};
    for (int f : *set)
      if (kfix::Alive(f) && carries(f)) ++n, bodies.insert(bodyOf(f));
    return std::pair{n, bodies};
  };
  for (const Side &s : sides) {
    const int value = -static_cast<int>(s.face) - kTWSMSliceIndexLimit;
    const auto [n, bodies] = traced(s.face, [&](int f) { return KrMSMHasAttributeValue(f, value) != 0; });
    EXPECT_EQ(n, s.pieces) << s.name;
    EXPECT_EQ(bodies.size(), s.pieces) << s.name;
  }
  const auto [n, bodies] = traced(bottom, [&](int f) {
    TWSMID id{};
    return TWSMHasSMLayerFaceAttribute(f, nullptr) && TWSMGetSMID(f, &id) == 0 && TWSMIsSameSMID(&id, &bottomId);
  });
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(bodies.size(), 2u);
}

// Without a map nothing is traced and no side face is marked.
TEST(JogSplit, NoMapMarksNoSideFace) {
  ZonePart z;
  Owned own;
  const QZ_tag_t side = kbt::FaceAt(z.body, 1, 0);
  int counter = 0;
  TAG_LIST pieces;
  ASSERT_EQ(SplitBodyAtJogWireEx(z.Request(), 0, &counter, &pieces), 0);
  for (int p : pieces.to_vector()) {
    own(p);
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, p))
      EXPECT_EQ(KrMSMHasAttributeValue(f, -static_cast<int>(side) - kTWSMSliceIndexLimit), 0);
  }
}

// In history-free mode the index markers start at -10000: a slicing index there is refused.
TEST(JogSplit, IndexOverflowIsRefusedHistoryFree) {
  for (int historyFree : {1, 0}) {
    SCOPED_TRACE(historyFree);
    ZonePart z;
    Owned own;
    own(z.body);
    int counter = 9999;
    TAG_LIST pieces;
    testing::internal::CaptureStderr();
    const int status = SplitBodyAtJogWireEx(z.Request(historyFree), 0, &counter, &pieces);
    const std::string printed = testing::internal::GetCapturedStderr();
    for (int p : pieces.to_vector()) own(p);
    if (historyFree) {
      EXPECT_EQ(status, kFail);
      EXPECT_EQ(printed,
                "FATAL PROBLEM - SplitBodyAtJogWireEx: Temp SM Index that we place is <= -SM_TEMP_INDEX. Mapping "
                "info will be wrong.\n");
      EXPECT_NEAR(kfix::Volume(z.body), 60000, 1e-6);
    } else {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(printed, "");
      ASSERT_EQ(pieces.valid_count(), 2);
      EXPECT_TRUE(Indices(pieces.to_vector().front()).count(-10000));
    }
  }
}

TEST(JogSplit, TrimRefusesARemainderThatIsNotNegative) {
  ZonePart z;
  Owned own;
  own(z.body);
  TAG_LIST pieces;
  pieces.add(z.body);
  for (double E : {0.0, 0.5})
    EXPECT_EQ(TWSMTrimJogSideForShortBend(&pieces, z.Request(), true, 1, E), static_cast<int>(0x80070057u));
  EXPECT_NEAR(kfix::Volume(z.body), 60000, 1e-6);
}

QZ_tag_t MarkedBlock(double x0, double x1, double markAt, int index) {
  const QZ_tag_t b = kbt::Block(x1 - x0, 10, 2, (x0 + x1) / 2, 5, 1);
  if (index) {
    EXPECT_EQ(KrMSMPutAttribute(kbt::FaceAt(b, 0, markAt), index), 0);
  }
  return b;
}

// The grouped unite joins a piece through the faces that carry an index the target carries too;
// a piece whose index the target lacks stays in its list, untouched.
TEST(JogUnites, GroupedUniteJoinsByMatchingIndex) {
  Owned own;
  const QZ_tag_t target = own(MarkedBlock(0, 10, 10, -1));
  const QZ_tag_t joins = own(MarkedBlock(10, 20, 10, -1));
  const QZ_tag_t stays = own(MarkedBlock(30, 40, 30, -2));
  TAG_LIST fixed, moving, third, fourth, strips;
  fixed.add(target);
  moving.add(joins);
  moving.add(stays);
  int result = 0;
  ASSERT_EQ(TWSMUniteJogPiecesByIndex(target, &fixed, &moving, &third, &fourth, &strips, 2, &result), 0);
  EXPECT_EQ(result, target);
  EXPECT_NEAR(kfix::Volume(target), 400, 1e-9);
  EXPECT_FALSE(kfix::Alive(joins));
  EXPECT_EQ(moving.to_vector(), std::vector<int>{stays});
  EXPECT_NEAR(kfix::Volume(stays), 200, 1e-9);
}

// With the target on the moving side the strip joins it before the fixed side, so each unite
// joins blocks that touch and none needs the modeller's general run (armed to fail here: the
// fixed block joined first is a union of blocks 10 apart, and the strip's unite after it runs the
// general way). The blocks' outer faces keep their tags.
TEST(JogUnites, StripJoinsFirstWhenTheTargetIsAMovingPiece) {
  Owned own;
  const QZ_tag_t target = own(MarkedBlock(0, 10, 10, -1));
  const QZ_tag_t strip = own(MarkedBlock(10, 20, 10, -1));
  ASSERT_EQ(KrMSMPutAttribute(kbt::FaceAt(strip, 0, 20), -1), 0);
  const QZ_tag_t fixed = own(MarkedBlock(20, 30, 20, -1));
  std::vector<QZ_tag_t> outer;  // all but the faces the strip meets
  for (QZ_tag_t b : {target, fixed}) {
    std::set<QZ_tag_t> contact;
    for (double x : {10.0, 20.0})
      for (QZ_tag_t f : kbt::FacesAt(b, 0, x)) contact.insert(f);
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, b))
      if (!contact.count(f)) outer.push_back(f);
  }
  ASSERT_EQ(outer.size(), 10u);
  TAG_LIST fixedSide, movingSide, third, fourth, strips;
  fixedSide.add(fixed);
  movingSide.add(target);
  strips.add(strip);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:general", QZ_ERROR_modelling_failure), 0);
  int result = 0;
  const int status = TWSMUniteJogPiecesByIndex(target, &fixedSide, &movingSide, &third, &fourth, &strips, 1, &result);
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(result, target);
  EXPECT_NEAR(kfix::Volume(target), 600, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, target).size(), 14u);
  EXPECT_FALSE(kfix::Alive(strip));
  EXPECT_FALSE(kfix::Alive(fixed));
  EXPECT_EQ(strips.valid_count() + fixedSide.valid_count(), 0);
  for (QZ_tag_t f : outer) {
    QZ_tag_t body = 0;
    EXPECT_EQ(QZ_FACE_ask_body(f, &body), 0);
    EXPECT_EQ(body, target) << f;
  }
}

// A unite that leaves two bodies fails; with debug switch 3 the target and both results are
// written for diagnosis.
TEST(JogUnites, UniteWithTwoResultsFailsAndSavesThem) {
  Owned own;
  const QZ_tag_t a = own(MarkedBlock(0, 10, 0, 0)), b = own(MarkedBlock(30, 40, 0, 0));
  TAG_LIST first, none;
  first.add(a);
  first.add(b);
  TAG_LIST *const lists[5] = {&first, &none, &none, &none, &none};
  reports_test::ClearTempFolder();
  ASSERT_TRUE(TWSetDebugSwitchValue(SWITCH_SAVE_TEMP_FILES, 1));
  int result = 0;
  const int status = TWSMUniteJogPieces(0, true, kTWSMJogFeature, 1, lists, &result);
  TWSetDebugSwitchValue(SWITCH_SAVE_TEMP_FILES, 0);
  EXPECT_EQ(status, kFail);
  std::set<std::string> stems;
  for (const std::string &f : reports_test::TempFiles()) stems.insert(f.substr(0, f.find('.')));
  for (const char *name : {"targetbody", "errbody0", "errbody1"}) EXPECT_TRUE(stems.count(name)) << name;
  reports_test::ClearTempFolder();
}

TWSMJogRefoldRequest FirstBendRefold(QZ_tag_t body) {
  return TWSMJogRefoldRequest{.thickness = T,
                              .faceChoice = 1,
                              .bendIndex = 0,
                              .pass = -1,
                              .featureType = kTWSMJogFeature,
                              .version = 1,
                              .body = body,
                              .historyFree = 0};
}

// The refold names each refolded piece by its one first and one second bend face: a piece with
// two first faces is refused.
TEST(JogRefold, RefoldedPieceNeedsOneFaceOfEachKind) {
  Owned own;
  const QZ_tag_t piece = own(kbt::Block(10, 10, 2, 0, 0, 1));
  ASSERT_EQ(KrMSMPutAttribute(kbt::FaceAt(piece, 0, 5), 10020), 0);
  ASSERT_EQ(KrMSMPutAttribute(kbt::FaceAt(piece, 0, -5), 10020), 0);
  ASSERT_EQ(KrMSMPutAttribute(kbt::FaceAt(piece, 1, 5), 10021), 0);
  TAG_LIST bends, refolded, first, second;
  refolded.add(piece);
  const TWSMJogRefoldRequest request = FirstBendRefold(piece);
  PartOutcome outcome;
  EXPECT_FALSE(TWSMRefoldJogBend(&outcome, &bends, request, &refolded, &first, &second).Success());
  EXPECT_EQ(outcome.GetStatus(), kFail);
  EXPECT_EQ(first.valid_count(), 0);
}

// A bend whose layer-1 face is cut in two keeps one id on both pieces: it is refolded once.
TEST(JogRefold, OneRefoldPerBendAndBody) {
  Owned own;
  const QZ_tag_t body = own(MakeTab());
  const QZ_tag_t profile = own(kbt::PolylineWire({{100, 0, 2}, {100, 150, 2}}));
  // Bend mode 73 leaves the new bend flat, its strip faces carrying the bend attributes.
  ASSERT_EQ(ZB_api_insert_bend(body, profile, T, R, kPi / 2, 0, 0, 1, 7, 2, 3, 51, 2, 1, 0, 73, 0, 0, 0.5, 0, 0,
                               nullptr),
            0);
  std::vector<QZ_tag_t> layerOne;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    int attribute = 0, layer = 0;
    if (TWSMHasSMBendAttribute(f, &attribute) && TWSMGetSMLayer(f, &layer) == 0 && layer == 1) layerOne.push_back(f);
  }
  ASSERT_EQ(layerOne.size(), 1u);
  const QZ_tag_t line = kbt::Line(0, 75, ktest::Box(layerOne[0]).coord[2], 1, 0, 0);
  int n = 0, m = 0;
  QZ_tag_t *edges = nullptr, *faces = nullptr;
  ASSERT_EQ(QZ_FACE_imprint_curve(layerOne[0], line, -500, 500, &n, &edges, &m, &faces), 0);
  ASSERT_EQ(m, 1);
  TAG_LIST bends;
  bends.add(layerOne[0]);
  bends.add(faces[0]);
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(faces);
  const TWSMJogRefoldRequest request = FirstBendRefold(body);
  TAG_LIST refolded, first, second;
  PartOutcome outcome;
  ASSERT_TRUE(TWSMRefoldJogBend(&outcome, &bends, request, &refolded, &first, &second).Success());
  for (int p : refolded.to_vector()) own(p);
  EXPECT_EQ(refolded.valid_count(), 1);
  EXPECT_EQ(first.valid_count(), 1);
  EXPECT_EQ(second.valid_count(), 1);
}

QZ_tag_t Translation(double x, double y, double z) {
  const QZ_VECTOR_t v{{x, y, z}};
  QZ_tag_t t = 0;
  EXPECT_EQ(QZ_TRANSF_create_translation(&v, &t), 0);
  return t;
}

// Pieces of the flat strip go with the fold, as do the second bend's pieces; a piece with
// neither far-side nor strip faces stays where it is.
TEST(JogMove, StripPiecesFollowTheFoldOthersStay) {
  Owned own;
  const QZ_tag_t plain = own(kbt::Block(10, 10, 2, 0, 0, 1));
  const QZ_tag_t strip = own(kbt::Block(10, 10, 2, 20, 0, 1));
  const QZ_tag_t bend = own(kbt::Block(10, 10, 2, 40, 0, 1));
  ASSERT_EQ(KrMSMPutAttribute(kbt::FaceAt(strip, 0, 25), 10502), 0);
  const QZ_BOX_t plainBefore = ktest::Box(plain), stripBefore = ktest::Box(strip), bendBefore = ktest::Box(bend);
  const QZ_tag_t fold = own(Translation(0, 0, 5)), refold = own(Translation(1, 0, 0));
  const QZ_tag_t inFrame = own(Translation(0, 0, 7));
  TAG_LIST moving, second;
  moving.add(plain);
  moving.add(strip);
  second.add(bend);
  const TWSMJogMove move{.refold = refold,
                         .fold = fold,
                         .referenceTranslation = inFrame,
                         .reference = TWMathIdentityTmat(),
                         .pass = -1,
                         .body = plain};
  ASSERT_EQ(TWSMMoveJogMovingSide(&second, &moving, move), 0);
  // With the reference frame the model frame, the fold moves by (0, 0, 5).
  const QZ_BOX_t plainAfter = ktest::Box(plain), stripAfter = ktest::Box(strip), bendAfter = ktest::Box(bend);
  for (int i = 0; i < 6; ++i) {
    const double dz = i % 3 == 2 ? 5 : 0;
    EXPECT_NEAR(plainAfter.coord[i], plainBefore.coord[i], 1e-12) << i;
    EXPECT_NEAR(stripAfter.coord[i], stripBefore.coord[i] + dz, 1e-12) << i;
    EXPECT_NEAR(bendAfter.coord[i], bendBefore.coord[i] + dz, 1e-12) << i;
  }
}

// ---- plate connectors ----

TEST(PlateConnector, FaceAndItsTwinGoToTheirLayers) {
  Owned own;
  const QZ_tag_t body = own(MakeTab());
  const QZ_tag_t top = kbt::FaceAt(body, 2, 2), bottom = kbt::FaceAt(body, 2, 0);
  int layer = 0;
  ASSERT_EQ(TWSMGetSMLayer(top, &layer), 0);
  TWSMPlateConnector connector;
  TAG_LIST layerFaces, sideFaces;
  ASSERT_EQ(ConstructPlateConnectorFromFace(top, &layerFaces, &sideFaces, &connector), 0);
  const TAG_LIST &mine = layer == 1 ? connector.layerOne : connector.layerTwo;
  const TAG_LIST &twin = layer == 1 ? connector.layerTwo : connector.layerOne;
  EXPECT_EQ(mine.to_vector(), std::vector<int>{top});
  EXPECT_EQ(twin.to_vector(), std::vector<int>{bottom});
  EXPECT_EQ(layerFaces.valid_count(), 0);
  EXPECT_EQ(sideFaces.valid_count(), 4);
  EXPECT_EQ(connector.sideFaces.valid_count(), 4);

  testing::internal::CaptureStderr();
  EXPECT_EQ(ConstructPlateConnectorFromFace(0, &layerFaces, &sideFaces, &connector), static_cast<int>(0x80070057u));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed in ConstructPlateConnectorFromFace => INVALIDARG\n");
}

// The number of features the face belongs to.
int FeatureCount(QZ_tag_t face) {
  int ids[8] = {}, count = -1, *extra = nullptr;
  EXPECT_EQ(KrMMNKRGetFaceFeatureIds(face, 8, ids, &count, &extra), 0);
  KrMMNKRFreeFeatureIdExtra(extra);
  return count;
}

TEST(PlateConnector, FeatureIdsLeaveEveryFaceOfTheConnectorAndOthersKeepThem) {
  Owned own;
  const QZ_tag_t body = own(MakeTab());
  const QZ_tag_t top = kbt::FaceAt(body, 2, 2), bottom = kbt::FaceAt(body, 2, 0);
  TWSMPlateConnector connector;
  TAG_LIST layerFaces, sideFaces;
  ASSERT_EQ(ConstructPlateConnectorFromFace(top, &layerFaces, &sideFaces, &connector), 0);
  const std::vector<int> sides = connector.sideFaces.to_vector();
  ASSERT_EQ(sides.size(), 4u);
  // One side face stays out of the connector and keeps its feature.
  connector.sideFaces.remove(sides.back());
  for (QZ_tag_t face : {top, bottom}) ASSERT_EQ(KrMAssociateFaceWithFeature(face, 77), 0);
  for (int face : sides) ASSERT_EQ(KrMAssociateFaceWithFeature(face, 77), 0);
  ASSERT_GT(FeatureCount(top), 0);

  TAG_LIST all;
  all.add(top);
  all.add(bottom);
  EXPECT_EQ(GetFaceOwnStatus(all, 77), 0);
  // A face that is gone cannot give its neighbours: the query fails and says where.
  TAG_LIST gone;
  gone.add(top);
  gone.add(999999);
  testing::internal::CaptureStderr();
  EXPECT_EQ(GetFaceOwnStatus(gone, 77), static_cast<int>(0x80004005u));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Failed in GetFaceOwnStatus => GetAdjacentFaces\n"), std::string::npos) << said;

  EXPECT_EQ(DeleteCIDOnPlateConnector(&connector), 0);
  EXPECT_EQ(FeatureCount(top), 0);
  EXPECT_EQ(FeatureCount(bottom), 0);
  for (size_t i = 0; i + 1 < sides.size(); ++i) EXPECT_EQ(FeatureCount(sides[i]), 0) << i;
  EXPECT_GT(FeatureCount(sides.back()), 0);

}

TEST(PlateConnector, DominantSideFromTheToolkitPlate) {
  Owned own;
  const QZ_tag_t body = own(MakeTab());
  const QZ_tag_t top = kbt::FaceAt(body, 2, 2), bottom = kbt::FaceAt(body, 2, 0);
  TWSMPlateConnector onOne, onTwo;
  onOne.layerOne.add(top);
  onTwo.layerOne.add(bottom);
  int interaction = 0;
  ASSERT_EQ(TW_GRL_CreateInteraction(&interaction), 0);
  GRL::ResultType r = -1;
  GRL::Array<int> a, b;
  a.Add(top);
  b.Add(bottom);
  GRL::MakePlate(interaction, 1, a, b, T, GRL::Array<int>(), 0, &r);
  ASSERT_EQ(r, 0);
  ASSERT_EQ(SetDominantSideFromOldGRLPlate(&onOne), 0);
  ASSERT_EQ(SetDominantSideFromOldGRLPlate(&onTwo), 0);
  EXPECT_EQ(TWSMDominantSide(onOne), 1);
  EXPECT_EQ(TWSMDominantSide(onTwo), 2);
  TWSMPlateConnector empty;
  testing::internal::CaptureStderr();
  EXPECT_EQ(SetDominantSideFromOldGRLPlate(&empty), kFail);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Failed in SetDominantSideFromOldGRLPlate => Cannot get arbitrary layer 1 face\n");
  EXPECT_EQ(TW_GRL_DestroyInteraction(interaction), 0);
}

TEST(PlateConnector, CheckNoBendUnfolded) {
  Owned own;
  const QZ_tag_t body = own(MakeTab());
  const QZ_tag_t profile = own(kbt::PolylineWire({{100, 0, 2}, {100, 150, 2}}));
  EXPECT_EQ(CheckNoBendUnfolded(body), 0);
  ASSERT_EQ(ZB_api_insert_bend(body, profile, T, R, kPi / 2, 0, 0, 1, 7, 2, 3, 51, 2, 1, 0, 0, 0, 0, 0.5, 0, 0,
                               nullptr),
            0);
  EXPECT_EQ(CheckNoBendUnfolded(body), 0);
  const QZ_tag_t flat = own(MakeTab());
  const QZ_tag_t line = own(kbt::PolylineWire({{100, 0, 2}, {100, 150, 2}}));
  ASSERT_EQ(ZB_api_insert_bend(flat, line, T, R, kPi / 2, 0, 0, 1, 7, 2, 3, 51, 2, 1, 0, 73, 0, 0, 0.5, 0, 0, nullptr),
            0);
  EXPECT_EQ(CheckNoBendUnfolded(flat), static_cast<int>(0x807B0064u));
}

// The connectors of the plates on both sides of a bend: with neither side owning an id the
// order stays open unless the fallback keeps it; kept, the bend and both sides get connectors and
// the bend's pair is remembered.
TEST(PlateConnector, PlatesOnBothSidesOfABend) {
  Owned own;
  const QZ_tag_t body = own(MakeTab());
  const QZ_tag_t profile = own(kbt::PolylineWire({{100, 0, 2}, {100, 150, 2}}));
  ASSERT_EQ(ZB_api_insert_bend(body, profile, T, R, kPi / 2, 0, 0, 1, 7, 2, 3, 51, 2, 1, 0, 0, 0, 0, 0.5, 0, 0,
                               nullptr),
            0);
  QZ_tag_t bend = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    int attribute = 0, layer = 0;
    if (TWSMHasSMBendAttribute(f, &attribute) && TWSMGetSMLayer(f, &layer) == 0 && layer == 1) bend = f;
  }
  ASSERT_TRUE(bend);
  TAG_LIST layerFaces, sideFaces;
  ASSERT_EQ(GetAdjacentFaces(bend, &layerFaces, &sideFaces), 0);
  ASSERT_EQ(layerFaces.valid_count(), 2);
  TAG_LIST firstSide, secondSide;
  firstSide.add(layerFaces.to_vector()[0]);
  secondSide.add(layerFaces.to_vector()[1]);
  TWSMOwnedIdSet owned;
  TWSMConnectorPairMap earlier;
  TWSMConnectorMap connectors;
  TWSMBendPlates plates{.firstSide = &firstSide,
                        .secondSide = &secondSide,
                        .owned = &owned,
                        .earlier = &earlier,
                        .known = nullptr,
                        .connectors = &connectors,
                        .fallback = 0,
                        .reliefs = 0,
                        .reliefParams = nullptr};
  EXPECT_EQ(ConstructPlatesFromBendFace(bend, plates), 1);
  EXPECT_TRUE(connectors.empty());
  plates.fallback = 1;
  ASSERT_EQ(ConstructPlatesFromBendFace(bend, plates), 0);
  TWSMID bendId{}, one{}, two{};
  ASSERT_EQ(TWSMGetSMID(bend, &bendId), 0);
  ASSERT_EQ(TWSMGetSMID(firstSide.to_vector()[0], &one), 0);
  ASSERT_EQ(TWSMGetSMID(secondSide.to_vector()[0], &two), 0);
  EXPECT_EQ(connectors.size(), 3u);
  ASSERT_EQ(earlier.count(bendId), 1u);
  EXPECT_EQ(earlier[bendId].first.word0, one.word0);
  EXPECT_EQ(earlier[bendId].second.word0, two.word0);
  EXPECT_EQ(owned.count(bendId), 1u);
  EXPECT_NE(TWSMDominantSide(connectors[two]), 0);
  // The relief recognition without its parameters fails the step; with them it runs on each
  // first-side face: the bend crosses the whole tab, so it finds no relief to file.
  plates.reliefs = 1;
  earlier.clear();
  testing::internal::CaptureStderr();
  EXPECT_EQ(ConstructPlatesFromBendFace(bend, plates), static_cast<int>(0x80070057u));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Failed in ConstructPlatesFromBendFace => TWSMFlangeRecognizeBendAndCornerReliefs\n");
  TWSMGRLPlateTriple triple;
  const TWSMReliefRecognitionParams params{T, 0, 13, nullptr, &triple, nullptr};
  plates.reliefParams = &params;
  earlier.clear();
  EXPECT_EQ(ConstructPlatesFromBendFace(bend, plates), 0);
  EXPECT_EQ(earlier.count(bendId), 1u);
  EXPECT_TRUE(triple.records.empty());
}

}  // namespace

}  // namespace jog_steps_test
