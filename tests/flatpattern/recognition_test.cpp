#include "flatpattern/recognition.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <vector>

#include "flatpattern/recognised_flat.h"
#include "flatpattern/recognition_layers.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "qz/qz_geom.h"
#include "kernelaccess/face_normals.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/planar_sheets.h"
#include "sheetmetal/ref_thickness.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTol = 1e-6;
constexpr int kFail = static_cast<int>(0x80004005);

using kfix::Ask;

std::vector<QZ_tag_t> FabAttributes(QZ_tag_t entity) {
  int n = 0;
  QZ_tag_t *a = nullptr;
  EXPECT_EQ(QZ_ENTITY_ask_attribs(entity, TWGetSMFABAttributeDef(), &n, &a), 0);
  return kfix::Take(n, a);
}

int CountAttributes(QZ_tag_t body, int def) {
  int count = 0;
  for (auto enquiry : {kfix::Enquiry(QZ_BODY_ask_faces), kfix::Enquiry(QZ_BODY_ask_edges)})
    for (QZ_tag_t e : Ask(enquiry, body)) {
      int n = 0;
      QZ_tag_t *a = nullptr;
      EXPECT_EQ(QZ_ENTITY_ask_attribs(e, def, &n, &a), 0);
      count += static_cast<int>(kfix::Take(n, a).size());
    }
  return count;
}

int CountFab(QZ_tag_t body) { return CountAttributes(body, TWGetSMFABAttributeDef()); }

std::array<double, 3> Extent(QZ_tag_t body) {
  const QZ_BOX_t b = ktest::Box(body);
  return {b.coord[3] - b.coord[0], b.coord[4] - b.coord[1], b.coord[5] - b.coord[2]};
}

TWSMID IdOf(QZ_tag_t e) {
  TWSMID id{};
  EXPECT_GE(TWSMGetSMID(e, &id), 0);
  return id;
}
TWSMID OtherIdOf(QZ_tag_t e) {
  TWSMID id{};
  EXPECT_GE(TWSMGetOtherLayerSMID(e, &id), 0);
  return id;
}
bool Same(const TWSMID &a, const TWSMID &b) { return a.word0 == b.word0 && a.word1 == b.word1; }

// An L-shaped profile in the x-z plane swept 10 along y: a horizontal leg x 0..10, z 0..1 and a
// vertical leg x 0..1, z 0..10, meeting in sharp edges (outer at x = z = 0, inner at x = z = 1).
struct SharpL {
  QZ_tag_t body = 0;
  QZ_tag_t bottom = 0, left = 0;     // outer faces z = 0 and x = 0
  QZ_tag_t top = 0, right = 0;       // inner faces z = 1 (horizontal leg) and x = 1 (vertical leg)
  QZ_tag_t outerEdge = 0, innerEdge = 0;
};
SharpL MakeSharpL() {
  SharpL l;
  const TWPoint3 profile[6] = {{0, 0, 0}, {10, 0, 0}, {10, 0, 1}, {1, 0, 1}, {1, 0, 10}, {0, 0, 10}};
  int sheet = 0;
  EXPECT_EQ(TWCreatePlanarSheetFromPoints(6, profile, &sheet), 0);
  const QZ_VECTOR_t path{{0, 10.0, 0}};
  int check = 0;
  EXPECT_EQ(QZ_BODY_sweep(sheet, &path, QZ_LOGICAL_false, nullptr, nullptr, nullptr, &check), 0);
  kfix::ExpectValid(sheet);
  l.body = sheet;
  l.bottom = kbt::FaceAt(l.body, 2, 0);
  l.left = kbt::FaceAt(l.body, 0, 0);
  l.top = kbt::FaceAt(l.body, 2, 1);
  l.right = kbt::FaceAt(l.body, 0, 1);
  l.outerEdge = smfix::CommonEdge(l.bottom, l.left);
  l.innerEdge = smfix::CommonEdge(l.top, l.right);
  return l;
}

TWSMRecognitionArgs Args(QZ_tag_t body, QZ_tag_t entity, double *thickness, int *flat, double radius = 1.0) {
  return TWSMRecognitionArgs{.body = body,
                             .entity = entity,
                             .side = 1,
                             .thickness = thickness,
                             .bendRadius = radius,
                             .nf = 0.5,
                             .featureType = 0,
                             .computeVersion = 0,
                             .flatBody = flat,
                             .reserved = nullptr};
}

// The bend faces' and edges' radius and Props.
struct BendReading {
  double radius;
  int props;
};
BendReading ReadBend(QZ_tag_t bend) {
  double r = 0, nf = 0, angle = 0;
  int props = 0, kind = 0;
  EXPECT_TRUE(TWSMGetBendParams(bend, &r, &nf, &angle, &props, &kind));
  EXPECT_NEAR(nf, 0.5, 1e-12);
  return {r, props};
}

// ---- pairing ---------------------------------------------------------------------------------

TEST(RecognitionPairing, ListsOfDifferentLengthChangeNothingAndEmptyListsAreNoWork) {
  const smfix::LBracket l = smfix::MakeLBracketSolid();
  TAG_LIST one, two, none1, none2;
  one.add(l.outerBend);
  EXPECT_EQ(TWSMPlaceSMBendAttrsOnBothLayers(&one, &two, 1.0, 0.5), 0);
  EXPECT_EQ(CountFab(l.body), 0);
  EXPECT_EQ(TWSMPlaceSMBendAttrsOnBothLayers(&none1, &none2, 1.0, 0.5), 1);
  // The sharp-edge variant needs a first edge to tell convex from concave.
  EXPECT_EQ(TWSMPlaceSMBendAttrsWithRadiusOnBothLayers(&none1, &none2, 0.5, 1.0, 1.0), 0);
  EXPECT_EQ(CountFab(l.body), 0);
}

TEST(RecognitionPairing, ABendOfThreeFacePairsTakesTheFirstPairsIds) {
  TAG_LIST layer1, layer2;
  std::vector<smfix::LBracket> parts;
  for (int i = 0; i < 3; ++i) {
    parts.push_back(smfix::MakeLBracketSolid());
    layer1.add(parts.back().outerBend);
    layer2.add(parts.back().innerBend);
  }
  ASSERT_EQ(TWSMPlaceSMBendAttrsOnBothLayers(&layer1, &layer2, 1.0, 0.5), 1);
  const TWSMID first = IdOf(parts[0].outerBend), second = IdOf(parts[0].innerBend);
  EXPECT_FALSE(Same(first, second));
  for (const smfix::LBracket &l : parts) {
    EXPECT_TRUE(TWSMHasSMBendAttribute(l.outerBend, nullptr));
    EXPECT_TRUE(TWSMHasSMBendAttribute(l.innerBend, nullptr));
    EXPECT_TRUE(Same(IdOf(l.outerBend), first));
    EXPECT_TRUE(Same(IdOf(l.innerBend), second));
    EXPECT_TRUE(Same(OtherIdOf(l.outerBend), second));
    EXPECT_TRUE(Same(OtherIdOf(l.innerBend), first));
    int layer = 0;
    EXPECT_EQ(TWSMGetSMLayer(l.outerBend, &layer), 0);
    EXPECT_EQ(layer, 1);
    EXPECT_EQ(TWSMGetSMLayer(l.innerBend, &layer), 0);
    EXPECT_EQ(layer, 2);
  }
}

TEST(RecognitionPairing, SharpEdgeRadiiFollowConvexity) {
  // Layer 1 on the convex (outer) edge takes the outer radius; on the concave edge the inner one.
  const struct Case {
    bool outerIsLayer1;
    BendReading layer1, layer2;
  } cases[] = {{true, {2, TWSMFABPropOuter}, {1, TWSMFABPropInner}},
               {false, {1, TWSMFABPropInner}, {2, TWSMFABPropOuter}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.outerIsLayer1);
    const SharpL l = MakeSharpL();
    ASSERT_TRUE(l.outerEdge && l.innerEdge);
    const QZ_tag_t a = c.outerIsLayer1 ? l.outerEdge : l.innerEdge, b = c.outerIsLayer1 ? l.innerEdge : l.outerEdge;
    int convex = -1;
    ASSERT_TRUE(TWSMIsEdgeConvexOnFirstFace(a, &convex));
    EXPECT_EQ(convex, c.outerIsLayer1 ? 1 : 0);
    TAG_LIST one, two;
    one.add(a);
    two.add(b);
    ASSERT_EQ(TWSMPlaceSMBendAttrsWithRadiusOnBothLayers(&one, &two, 0.5, 1.0, 1.0), 1);
    const BendReading ra = ReadBend(a), rb = ReadBend(b);
    EXPECT_NEAR(ra.radius, c.layer1.radius, 1e-12);
    EXPECT_EQ(ra.props, c.layer1.props);
    EXPECT_NEAR(rb.radius, c.layer2.radius, 1e-12);
    EXPECT_EQ(rb.props, c.layer2.props);
    EXPECT_TRUE(Same(OtherIdOf(a), IdOf(b)));
    EXPECT_TRUE(Same(OtherIdOf(b), IdOf(a)));
  }
}

TEST(RecognitionPairing, OppositeFaceOfAPlateBottomIsItsTopOneAway) {
  const QZ_tag_t plate = smfix::MakePlateSolid(20, 10, 1);
  const QZ_tag_t bottom = kbt::FaceAt(plate, 2, 0), top = kbt::FaceAt(plate, 2, 1);
  int opposite = 0;
  double distance = 0;
  ASSERT_TRUE(TWSMFindOppositeFaceByPicking(plate, bottom, &opposite, &distance));
  EXPECT_EQ(opposite, top);
  EXPECT_NEAR(distance, 1.0, kTol);
  ASSERT_TRUE(TWSMFindOppositeFaceByPicking(plate, top, &opposite, &distance));
  EXPECT_EQ(opposite, bottom);
}

TEST(RecognitionPairing, OppositeFaceOfABendLooksAcrossTheBendWhicheverWayItsArcsRun) {
  // The frame's tangent follows the arc's fin on the face, so the ray runs across the bend and not
  // off it, for the outer and the inner cylinder alike.
  const smfix::LBracket l = smfix::MakeLBracketSolid();
  const struct Case {
    QZ_tag_t face, expected;
  } cases[] = {{l.outerBend, l.innerBend}, {l.innerBend, l.outerBend}};
  for (const Case &c : cases) {
    int opposite = 0;
    double distance = 0;
    ASSERT_TRUE(TWSMFindOppositeFaceByPicking(l.body, c.face, &opposite, &distance));
    EXPECT_EQ(opposite, c.expected);
    EXPECT_NEAR(distance, 1.0, kTol);
  }
}

TEST(RecognitionPairing, HitsBehindOrAtTheOriginAreNoCandidates) {
  const double origin[3] = {0, 0, 0}, along[3] = {1, 0, 0};
  const struct Case {
    std::vector<TWSMPickHit> hits;
    int expected;
  } cases[] = {
      {{{7, {-1, 0, 0}}, {8, {0, 0, 5e-9}}, {9, {-3, 1e-3, 0}}}, -1},   // behind, too near, behind
      {{{7, {-1, 0, 0}}, {8, {2, 0, 0}}, {9, {1, 0, 0}}}, 2},           // the nearest ahead
      {{{5, {1, 0, 0}}, {8, {2, 0, 0}}}, 1},                            // the skipped topology
      {{{8, {0, 3, 0}}}, 0},                                            // square to the ray counts
  };
  for (const Case &c : cases) {
    double d = 0;
    EXPECT_EQ(TWSMNearestHitAhead(c.hits.data(), static_cast<int>(c.hits.size()), 5, origin, along, &d), c.expected);
    if (c.expected < 0) {
      EXPECT_EQ(d, 4294967295.0);
    }
  }
}

// ---- flat body of a recognised part ---------------------------------------------------------

TEST(RecognisedFlat, HalfStripIsCutLengthenedOrLeftAtHalfTheAllowance) {
  // A 90 degree sharp bend of the sharp L: L = R, H = (Rin + 0.5) pi / 4, so the strip beside
  // the bend edge ends up H wide unless L already is H.
  const double equal = 0.5 * kPi / (4 - kPi);  // R with R = (R + 0.5) pi / 4
  const struct Case {
    double radius;
    int props;
    double width;
  } cases[] = {{2, TWSMFABPropOuter, (1 + 0.5) * kPi / 4},   // L 2 > H: cut
               {1, TWSMFABPropInner, (1 + 0.5) * kPi / 4},   // L 1 < H: lengthened
               {equal, TWSMFABPropInner, equal}};            // L = H: left as it is
  for (const Case &c : cases) {
    SCOPED_TRACE(c.radius);
    const SharpL l = MakeSharpL();
    TAG_LIST one, two;
    one.add(l.outerEdge);
    two.add(l.innerEdge);
    ASSERT_EQ(TWSMPlaceSMBendAttrsWithRadiusOnBothLayers(&one, &two, 0.5, 1.0, 1.0), 1);
    int attribute = 0;
    ASSERT_TRUE(TWSMHasSMBendAttribute(l.outerEdge, &attribute));
    ASSERT_EQ(TWSMFABAttrSetRadius(&attribute, c.radius, 1), 0);
    ASSERT_EQ(TWSMFABAttrSetProps(&attribute, c.props, 1), 0);
    ASSERT_EQ(TWSMFABAttrSetBendAngle(&attribute, kPi / 2, 1), 0);
    const TWSMSharpBendSizes sizes =
        TWSMGetSharpBendSizes({.radius = c.radius, .thickness = 1.0, .neutralFactor = 0.5, .angle = kPi / 2}, c.props);
    EXPECT_NEAR(sizes.setback, c.radius, 1e-12);
    TAG_LIST strips;
    ASSERT_TRUE(TWSMBuildHalfBendStrip(l.bottom, l.outerEdge, 1.0, 0, 0, &strips));
    double area = 0;
    for (int s : strips.to_vector()) {
      EXPECT_EQ(kfix::TypeOf(s), QZ_BODY_type_sheet_c);
      area += kbt::Area(s);
      const QZ_BOX_t box = ktest::Box(s);
      EXPECT_NEAR(box.coord[5] - box.coord[2], 0, kTol);  // stays in the bottom's plane
    }
    EXPECT_NEAR(area, 10 * c.width, 1e-5);
  }
}

// The bottom of the sharp L (x 0..10, y 0..10) as a sheet cut along x = 2: the piece on the sharp
// bend's edge (x = 0) goes, for the bend's id; an id of no edge of the face takes nothing; the
// setback cut of the face (setback 2) leaves the same 80.
TEST(RecognisedFlat, SheetFacesAtASharpBendAreDeletedForItsIdOnly) {
  const SharpL l = MakeSharpL();
  TAG_LIST one, two;
  one.add(l.outerEdge);
  two.add(l.innerEdge);
  ASSERT_EQ(TWSMPlaceSMBendAttrsWithRadiusOnBothLayers(&one, &two, 0.5, 1.0, 1.0), 1);
  int attribute = 0;
  ASSERT_TRUE(TWSMHasSMBendAttribute(l.outerEdge, &attribute));
  ASSERT_EQ(TWSMFABAttrSetRadius(&attribute, 2, 1), 0);
  ASSERT_EQ(TWSMFABAttrSetProps(&attribute, TWSMFABPropOuter, 1), 0);
  ASSERT_EQ(TWSMFABAttrSetBendAngle(&attribute, kPi / 2, 1), 0);
  const struct {
    const char *name;
    TWSMID id;
    size_t faces;
    double area, low;
  } cases[] = {{"the bend's id", IdOf(l.outerEdge), 1, 80, 2}, {"the other layer's id", IdOf(l.innerEdge), 2, 100, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QZ_tag_t sheet = 0;
    ASSERT_EQ(QZ_FACE_make_sheet_body(1, &l.bottom, &sheet), 0);
    const QZ_tag_t line = kbt::Line(2, -1, 0, 0, 1, 0);
    kbt::Imprint(kfix::Ask(QZ_BODY_ask_faces, sheet)[0], line, 0, 12);
    ASSERT_EQ(Ask(QZ_BODY_ask_faces, sheet).size(), 2u);
    EXPECT_NE(TWSMDeleteSheetFacesAtSharpBend(static_cast<int>(sheet), c.id, static_cast<int>(l.bottom)), 0);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, sheet).size(), c.faces);
    EXPECT_NEAR(kbt::Area(sheet), c.area, 1e-9);
    EXPECT_NEAR(ktest::Box(sheet).coord[0], c.low, 1e-9);
    QZ_ENTITY_delete(1, &sheet);
  }
  int cut = 0;
  ASSERT_NE(TWSMCutSetbackStripsFromFaceSheet(static_cast<int>(l.bottom), &cut), 0);
  EXPECT_NEAR(kbt::Area(cut), 80, 1e-9);
  EXPECT_NEAR(ktest::Box(cut).coord[0], 2, 1e-9);
  // A face that is gone: nothing to find the bend on, the sheet as it was.
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_FACE_make_sheet_body(1, &l.bottom, &sheet), 0);
  EXPECT_EQ(TWSMDeleteSheetFacesAtSharpBend(static_cast<int>(sheet), IdOf(l.outerEdge), static_cast<int>(l.bottom) + 100000), 0);
  EXPECT_NEAR(kbt::Area(sheet), 100, 1e-9);
}

TEST(RecognisedFlat, LBracketIsRecognisedAndFlattened) {
  const smfix::LBracket l = smfix::MakeLBracketSolid();
  double thickness = 3;  // the fallback; the walk measures 1
  int flat = 0;
  TWSMRecognitionArgs args = Args(l.body, l.outerFlat1, &thickness, &flat);
  ASSERT_EQ(TWSMRecognizeSheetMetalBody(&args), 0);
  EXPECT_NEAR(thickness, 1.0, 1e-9);
  ASSERT_TRUE(flat);
  // Both layers of the bend, the outer one on layer 1 with its radius 2.
  const BendReading outer = ReadBend(l.outerBend), inner = ReadBend(l.innerBend);
  EXPECT_NEAR(outer.radius, 2, 1e-9);
  EXPECT_NEAR(inner.radius, 1, 1e-9);
  EXPECT_TRUE(outer.props & TWSMFABPropOuter);
  EXPECT_TRUE(inner.props & TWSMFABPropInner);
  int layer = 0;
  EXPECT_EQ(TWSMGetSMLayer(l.outerFlat1, &layer), 0);
  EXPECT_EQ(layer, 1);
  EXPECT_TRUE(Same(OtherIdOf(l.outerFlat2), IdOf(l.innerFlat2)));
  // 10 + (1 + 0.5) pi / 2 + 10 by 10 by 1.
  const std::array<double, 3> e = Extent(flat);
  const double length = 20 + 1.5 * kPi / 2;
  EXPECT_NEAR(std::max(e[0], e[1]), length, 1e-5);
  EXPECT_NEAR(std::min(e[0], e[1]), 10, 1e-5);
  EXPECT_NEAR(e[2], 1, 1e-5);
  EXPECT_NEAR(kfix::Volume(flat), 10 * length, 1e-4);
  double partThickness = 0;
  EXPECT_EQ(TWSMGetPartThickness(flat, &partThickness), 0);
  EXPECT_NEAR(partThickness, 1, 1e-12);
  // Near and far caps of the two slabs and of the developed bend carry the layers' attributes.
  int attributed = 0;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, flat)) attributed += TWSMGetFABAttributeTag(f, nullptr) ? 1 : 0;
  EXPECT_EQ(attributed, 6);
  TAG_LIST owners;
  EXPECT_EQ(KrMSMGetAllAttributeOwners(l.body, &owners), 0);
  EXPECT_EQ(owners.valid_count(), 0);
  EXPECT_EQ(CountAttributes(l.body, TWGetTemporarySMIndexAttributeDef()), 0);
}

TEST(RecognisedFlat, SharpLIsFlattenedWithItsAllowance) {
  const SharpL l = MakeSharpL();
  double thickness = 1;
  int flat = 0;
  TWSMRecognitionArgs args = Args(l.body, l.bottom, &thickness, &flat);
  ASSERT_EQ(TWSMRecognizeSheetMetalBody(&args), 0);
  const BendReading outer = ReadBend(l.outerEdge), inner = ReadBend(l.innerEdge);
  EXPECT_NEAR(outer.radius, 2, 1e-12);
  EXPECT_NEAR(inner.radius, 1, 1e-12);
  // Setback 2 exceeds half the allowance 1.178097: 2 (10 - 2) + 2.356194.
  const double length = 2 * (10 - 2) + 1.5 * kPi / 2;
  const std::array<double, 3> e = Extent(flat);
  EXPECT_NEAR(std::max(e[0], e[1]), length, 1e-5);
  EXPECT_NEAR(std::min(e[0], e[1]), 10, 1e-5);
  EXPECT_NEAR(e[2], 1, 1e-5);
  EXPECT_NEAR(kfix::Volume(flat), 10 * length, 1e-4);
}

TEST(RecognisedFlat, PartWithoutBendsIsTheUnionOfItsSlabs) {
  const QZ_tag_t plate = smfix::MakePlateSolid(20, 10, 1);
  double thickness = 1;
  int flat = 0;
  TWSMRecognitionArgs args = Args(plate, kbt::FaceAt(plate, 2, 0), &thickness, &flat);
  ASSERT_EQ(TWSMRecognizeSheetMetalBody(&args), 0);
  const std::array<double, 3> e = Extent(flat);
  EXPECT_NEAR(e[0], 20, 1e-6);
  EXPECT_NEAR(e[1], 10, 1e-6);
  EXPECT_NEAR(e[2], 1, 1e-6);
  EXPECT_NEAR(kfix::Volume(flat), 200, 1e-6);
  kfix::ExpectValid(flat);
}

// ---- recognition ----------------------------------------------------------------------------

TEST(Recognition, SheetIsThickenedToTheSideAsked) {
  const struct Case {
    int side;
    double zMin, zMax;
  } cases[] = {{1, -1, 0}, {2, 0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.side);
    const QZ_tag_t sheet = kbt::SheetZ(20, 10, 0, 0, 0);
    double thickness = 1;
    int flat = 0;
    TWSMRecognitionArgs args = Args(sheet, Ask(QZ_BODY_ask_faces, sheet).front(), &thickness, &flat);
    args.side = c.side;
    ASSERT_EQ(TWSMRecognizeSheetMetalBody(&args), 0);
    EXPECT_EQ(kfix::TypeOf(sheet), QZ_BODY_type_solid_c);
    const QZ_BOX_t box = ktest::Box(sheet);
    EXPECT_NEAR(box.coord[2], c.zMin, 1e-6);
    EXPECT_NEAR(box.coord[5], c.zMax, 1e-6);
    EXPECT_NEAR(kfix::Volume(flat), 200, 1e-6);
  }
}

TEST(Recognition, OpenBoxWalkClosesWithPairedLayersAndNoIndexLeft) {
  QZ_tag_t box = kbt::Block(20, 20, 10, 0, 0, 0);
  QZ_tag_t pocket = kbt::Block(18, 18, 10, 0, 0, 1);
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  QZ_BODY_boolean_o_t options{};
  QZ_BODY_boolean_o_m(&options);
  options.function = QZ_boolean_subtract_c;
  ASSERT_EQ(QZ_BODY_boolean(box, 1, &pocket, &options, &n, &bodies), 0);
  kfix::Take(n, bodies);
  const QZ_tag_t bottom = kbt::FaceAt(box, 2, 0);
  double thickness = 1;
  ASSERT_EQ(TWSMRecognizeLayersAndBendsFromFace(box, TWSMID{}, bottom, &thickness, 1.0, 0.5, nullptr), 0);
  // Every outer face is paired with the inner face across the wall.
  const std::vector<std::array<double, 3>> pairs = {{2, 0, 1}, {0, 10, 9}, {0, -10, -9}, {1, 10, 9}, {1, -10, -9}};
  for (const auto &p : pairs) {
    const int axis = static_cast<int>(p[0]);
    const QZ_tag_t outer = kbt::FaceAt(box, axis, p[1]), inner = kbt::FaceAt(box, axis, p[2]);
    SCOPED_TRACE(axis * 100 + p[1]);
    ASSERT_TRUE(TWSMHasSMFaceAttribute(outer, nullptr));
    int layer = 0;
    EXPECT_EQ(TWSMGetSMLayer(outer, &layer), 0);
    EXPECT_EQ(layer, 1);
    EXPECT_TRUE(Same(OtherIdOf(outer), IdOf(inner)));
    EXPECT_TRUE(Same(OtherIdOf(inner), IdOf(outer)));
  }
  EXPECT_TRUE(TWSMIsThicknessFaceMarked(kbt::FaceAt(box, 2, 10)));  // the rim
  EXPECT_EQ(CountAttributes(box, TWGetTemporarySMIndexAttributeDef()), 0);
}

// A block with its four vertical edges rounded to the radius.
QZ_tag_t RoundedBlock(double side, double height, double z, double radius) {
  const QZ_tag_t block = kbt::Block(side, side, height, 0, 0, z);
  std::vector<QZ_tag_t> vertical;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, block)) {
    double a[3], b[3];
    if (TW_EDGE_ask_end_points(e, a, b) && std::fabs(a[0] - b[0]) < 1e-9 && std::fabs(a[1] - b[1]) < 1e-9)
      vertical.push_back(e);
  }
  EXPECT_EQ(vertical.size(), 4u);
  int n = 0;
  QZ_tag_t *done = nullptr;
  EXPECT_EQ(QZ_EDGE_set_blend_constant(static_cast<int>(vertical.size()), vertical.data(), radius, nullptr, &n, &done),
            0);
  QZ_MEMORY_free(done);
  int nBlends = 0, fault = 0;
  QZ_tag_t *blends = nullptr, *topols = nullptr, faultEdge = 0, faultTopol = 0;
  QZ_FACE_array_t *unders = nullptr;
  EXPECT_EQ(QZ_BODY_fix_blends(block, nullptr, &nBlends, &blends, &unders, &topols, &fault, &faultEdge, &faultTopol), 0);
  QZ_FACE_array_f(nBlends, unders);
  kfix::Take(nBlends, blends);
  kfix::Take(nBlends, topols);
  return block;
}

TEST(Recognition, WalkRoundAClosedTubeUnifiesTheIdsOfTheFacesReachedTwice) {
  // A square tube 20 x 20 with corners bent to radii 2 and 1: the walk goes round the four bends
  // and comes back to the wall it started from.
  const QZ_tag_t tube = RoundedBlock(20, 10, 0, 2);
  QZ_tag_t hole = RoundedBlock(18, 12, -1, 1);
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  QZ_BODY_boolean_o_t options{};
  QZ_BODY_boolean_o_m(&options);
  options.function = QZ_boolean_subtract_c;
  ASSERT_EQ(QZ_BODY_boolean(tube, 1, &hole, &options, &n, &bodies), 0);
  kfix::Take(n, bodies);
  ASSERT_NEAR(kfix::Volume(tube), 10 * (400 - 16 + 4 * kPi - (324 - 4 + kPi)), 1e-6);
  const QZ_tag_t start = kbt::FaceAt(tube, 0, 10);
  double thickness = 1;
  ASSERT_EQ(TWSMRecognizeLayersAndBendsFromFace(tube, TWSMID{}, start, &thickness, 1.0, 0.5, nullptr), 0);
  // The bends, by the quadrant of their axis.
  std::vector<QZ_tag_t> outerBends(4), innerBends(4);
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, tube)) {
    double radius = 0;
    if (TWSMGetCylinderFaceRadius(f, &radius) != 0) continue;
    const QZ_BOX_t b = ktest::Box(f);
    const int quadrant = (b.coord[0] + b.coord[3] > 0 ? 0 : 1) + (b.coord[1] + b.coord[4] > 0 ? 0 : 2);
    (radius > 1.5 ? outerBends : innerBends)[static_cast<std::size_t>(quadrant)] = f;
    ASSERT_TRUE(TWSMHasSMBendAttribute(f, nullptr));
  }
  // Reached from the start wall both ways round, the bends pair up: those next to the start
  // (quadrants +x+y and +x-y) share one id pair, the far ones (-x+y, -x-y) another.
  EXPECT_TRUE(Same(IdOf(outerBends[0]), IdOf(outerBends[2])));
  EXPECT_TRUE(Same(IdOf(outerBends[1]), IdOf(outerBends[3])));
  EXPECT_FALSE(Same(IdOf(outerBends[0]), IdOf(outerBends[1])));
  for (int q = 0; q < 4; ++q) {
    EXPECT_TRUE(Same(OtherIdOf(outerBends[q]), IdOf(innerBends[q])));
    EXPECT_TRUE(Same(OtherIdOf(innerBends[q]), IdOf(outerBends[q])));
  }
  EXPECT_EQ(CountAttributes(tube, TWGetTemporarySMIndexAttributeDef()), 0);
}

TEST(Recognition, ReferenceFaceWithoutOppositeFaceIsRefusedAndNothingIsKept) {
  const QZ_tag_t cylinder = kfix::MakeCylinder(5, 20);
  const QZ_tag_t side = ktest::FaceOfClass(cylinder, QZ_CLASS_cyl);
  double thickness = 1;
  int flat = 0;
  TWSMRecognitionArgs args = Args(cylinder, side, &thickness, &flat);
  EXPECT_EQ(TWSMRecognizeSheetMetalBody(&args), kFail);
  EXPECT_EQ(flat, 0);
  EXPECT_EQ(CountFab(cylinder), 0);
  TAG_LIST owners;
  EXPECT_EQ(KrMSMGetAllAttributeOwners(cylinder, &owners), 0);
  EXPECT_EQ(owners.valid_count(), 0);

  // An edge of an all-planar body names no curved face to start from: the walk has no face.
  const QZ_tag_t plate = smfix::MakePlateSolid(20, 10, 1);
  args = Args(plate, Ask(QZ_BODY_ask_edges, plate).front(), &thickness, &flat);
  EXPECT_EQ(TWSMRecognizeSheetMetalBody(&args), kFail);
  EXPECT_EQ(CountFab(plate), 0);
  int marked = 0;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, plate)) {
    int has = 0;
    ASSERT_TRUE(TWSMHasRefThkFaceAttribute(f, &has));
    marked += has;
  }
  EXPECT_EQ(marked, 0);
}

TEST(Recognition, FailureAfterTheWalkTakesBackEverythingItWrote) {
  // From the curved bend face the walk pairs the whole bracket, but a curved stationary face has no
  // normal to sweep the slabs along: the flat body fails after the attributes were written.
  const smfix::LBracket probe = smfix::MakeLBracketSolid();
  double measured = 1;
  ASSERT_EQ(TWSMRecognizeLayersAndBendsFromFace(probe.body, TWSMID{}, probe.outerBend, &measured, 1.0, 0.5, nullptr), 0);
  ASSERT_GT(CountFab(probe.body), 0);

  const smfix::LBracket l = smfix::MakeLBracketSolid();
  const double volume = kfix::Volume(l.body);
  double thickness = 1;
  int flat = 0;
  TWSMRecognitionArgs args = Args(l.body, l.outerBend, &thickness, &flat);
  EXPECT_EQ(TWSMRecognizeSheetMetalBody(&args), kFail);
  EXPECT_EQ(flat, 0);
  EXPECT_EQ(args.entity, static_cast<int>(l.outerBend));
  EXPECT_EQ(CountFab(l.body), 0);
  TAG_LIST owners;
  EXPECT_EQ(KrMSMGetAllAttributeOwners(l.body, &owners), 0);
  EXPECT_EQ(owners.valid_count(), 0);
  EXPECT_NEAR(kfix::Volume(l.body), volume, 1e-9);
}

TEST(Recognition, FlaggedPartWhoseReferenceCannotBeMarkedIsRefused) {
  const smfix::Plate p = smfix::MakePlate();
  double thickness = 1;
  int flat = 0;
  // The body itself stands for a reference that is neither a sheet face nor able to be marked.
  TWSMRecognitionArgs args = Args(p.body, p.body, &thickness, &flat);
  EXPECT_EQ(TWSMRecognizeSheetMetalBody(&args), kFail);
  EXPECT_EQ(flat, 0);
}

// A copy of the face's FAB attribute as a second attribute of the face.
QZ_tag_t DuplicateFab(QZ_tag_t face) {
  const QZ_tag_t original = FabAttributes(face).front();
  QZ_tag_t copy = 0;
  EXPECT_EQ(QZ_ATTRIB_create_empty(face, TWGetSMFABAttributeDef(), &copy), 0);
  int ni = 0, nd = 0;
  int *ints = nullptr;
  double *doubles = nullptr;
  EXPECT_EQ(QZ_ATTRIB_ask_ints(original, 0, &ni, &ints), 0);
  EXPECT_EQ(QZ_ATTRIB_ask_doubles(original, 1, &nd, &doubles), 0);
  EXPECT_EQ(QZ_ATTRIB_set_ints(copy, 0, ni, ints), 0);
  EXPECT_EQ(QZ_ATTRIB_set_doubles(copy, 1, nd, doubles), 0);
  QZ_MEMORY_free(ints);
  QZ_MEMORY_free(doubles);
  return copy;
}

TEST(Recognition, FlaggedPartSkipsTheWalkAndLosesDuplicateAttributes) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t kept = DuplicateFab(l.outerFlat2);
  ASSERT_EQ(FabAttributes(l.outerFlat2).size(), 2u);
  double thickness = 7;  // the part's own thickness wins
  int flat = 0;
  TWSMRecognitionArgs args = Args(l.body, l.outerFlat1, &thickness, &flat);
  ASSERT_EQ(TWSMRecognizeSheetMetalBody(&args), 0);
  EXPECT_NEAR(thickness, 1, 1e-12);
  const std::vector<QZ_tag_t> left = FabAttributes(l.outerFlat2);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left.front(), kept);
  EXPECT_NEAR(kfix::Volume(flat), 10 * (20 + 1.5 * kPi / 2), 1e-4);
}

TEST(Recognition, ConstructionSurfacesMoveToTheFlatWithTheirMarker) {
  const QZ_tag_t part = smfix::MakePlateSolid(20, 10, 1), flat = smfix::MakePlateSolid(20, 10, 1);
  // Nothing to move: nothing happens.
  EXPECT_EQ(TWSMMoveDRSConstructionSurfacesToBody(part, flat), 0);
  QZ_PLANE_sf_t sf{};
  sf.basis_set.axis.coord[2] = 1;
  sf.basis_set.ref_direction.coord[0] = 1;
  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  ASSERT_EQ(QZ_PART_add_geoms(part, 1, &plane), 0);
  ASSERT_EQ(TWSMPutDRSGeomAttribute(plane, 77), 0);
  ASSERT_EQ(TWSMMoveDRSConstructionSurfacesToBody(part, flat), 0);
  int n = 0;
  QZ_tag_t *surfs = nullptr;
  ASSERT_EQ(QZ_PART_ask_construction_surfs(flat, &n, &surfs), 0);
  EXPECT_EQ(kfix::Take(n, surfs), std::vector<QZ_tag_t>{plane});
  ASSERT_EQ(QZ_PART_ask_construction_surfs(part, &n, &surfs), 0);
  EXPECT_TRUE(kfix::Take(n, surfs).empty());
  int has = 0, value = 0;
  ASSERT_TRUE(TWSMGetDRSGeomAttribute(plane, &has, &value));
  EXPECT_EQ(has, 1);
  EXPECT_EQ(value, 77);
}

TEST(Recognition, DeleteMultipleFabKeepsTheLastOfThree) {
  const QZ_tag_t plate = smfix::MakePlateSolid(20, 10, 1);
  const QZ_tag_t face = kbt::FaceAt(plate, 2, 0), other = kbt::FaceAt(plate, 2, 1);
  std::vector<QZ_tag_t> made;
  for (int i = 0; i < 3; ++i) {
    QZ_tag_t a = 0;
    ASSERT_EQ(QZ_ATTRIB_create_empty(face, TWGetSMFABAttributeDef(), &a), 0);
    made.push_back(a);
  }
  QZ_tag_t single = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(other, TWGetSMFABAttributeDef(), &single), 0);
  int result = -1;
  ASSERT_EQ(ZB_api_DeleteMultipleFABAttributes(plate, &result), 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(FabAttributes(face), std::vector<QZ_tag_t>{made.back()});
  EXPECT_EQ(FabAttributes(other), std::vector<QZ_tag_t>{single});
  // The pairing export cannot know how long its arrays are: it keeps refusing.
  const int32_t ids[1] = {face};
  EXPECT_EQ(ZB_api_PlaceSMBendAttrsOnBothLayers(ids, ids, 1.0, 0.5, &result), 900);
  // No place for the answer: refused before anything is touched.
  EXPECT_NE(ZB_api_DeleteMultipleFABAttributes(plate, nullptr), 0);
  // A dead tag answers a refusal, not a crash.
  result = -1;
  EXPECT_EQ(ZB_api_DeleteMultipleFABAttributes(987654, &result), 0);
  EXPECT_EQ(result, 0);
}

// A face's borders with rip-relief faces are marked (and no other edge), and the marks carry the
// rip relief onto the faces beside them that are no sheet-metal faces.
TEST(RecognisedFlat, RipReliefBordersAreMarkedAndCarryTheReliefOnward) {
  const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
  int side = kbt::FaceAt(block, 0, 5), top = kbt::FaceAt(block, 2, 10);
  ASSERT_EQ(TWSMPlaceRipReliefAttribute(&side), 0);
  ASSERT_EQ(TWSMMarkRipReliefEdgesOfFace(top), 0);
  TAG_LIST marked;
  ASSERT_EQ(KrMSMFindEdgesWithAttributeValue(block, kTWSMRipReliefBorderMarker, &marked), 0);
  ASSERT_EQ(marked.valid_count(), 1);
  int border = 0;
  ASSERT_EQ(TWSMFindCommonEdgeOfFaces(top, side, &border), 0);
  EXPECT_EQ(marked[0], border);

  const QZ_tag_t other = kbt::Block(10, 10, 10, 0, 0, 0);
  int otherTop = kbt::FaceAt(other, 2, 10), otherSide = kbt::FaceAt(other, 1, -5), edge = 0;
  ASSERT_EQ(ZB_api_PlaceSMFaceAttribute(otherTop, nullptr), 0);
  ASSERT_EQ(TWSMFindCommonEdgeOfFaces(otherTop, otherSide, &edge), 0);
  ASSERT_EQ(KrMSMPutAttribute(edge, kTWSMRipReliefBorderMarker), 0);
  ASSERT_EQ(TWSMPlaceRipReliefOnMarkedEdges(other), 0);
  EXPECT_TRUE(SMSMFaceHasRipReliefAttribute(otherSide));
  EXPECT_FALSE(SMSMFaceHasRipReliefAttribute(otherTop));
  TAG_LIST relieved;
  ASSERT_EQ(TWSMGetRipReliefFaces(&other, &relieved), 0);
  EXPECT_EQ(relieved.valid_count(), 1);
}

}  // namespace
