#include "formed/converted_bends.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "formed/sheet_conversion.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "part_ids.h"
#include "rimmed_box.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/close_corner_roles.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/planar_sheets.h"
#include "sheetmetal/section_solid.h"
#include "sheetmetal_fixtures.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace converted_bends_test {

namespace {

constexpr double kPi = std::numbers::pi;

void Drop(QZ_tag_t body) { QZ_ENTITY_delete(1, &body); }

bool SameId(const TWSMID &a, const TWSMID &b) { return a.word0 == b.word0 && a.word1 == b.word1; }

// A sharp thin L without attributes: a base x 0..50, z 0..2 and a leg x 48..50 up to z 30, 20 wide.
QZ_tag_t SharpL() {
  return kbt::Combine(kbt::Block(50, 20, 30, 25, 10, 0), kbt::Block(48, 22, 29, 24, 10, 2), QZ_boolean_subtract_c);
}

// A thin profile in the plane y = 0 swept 20 along +y.
QZ_tag_t Prism(const std::vector<TWPoint3> &profile) {
  int sheet = 0;
  EXPECT_EQ(TWCreatePlanarSheetFromPoints(static_cast<int>(profile.size()), profile.data(), &sheet), 0);
  const TWVector3 along{0, 1, 0};
  EXPECT_EQ(TWSweepSheetToSectionSolid(0, sheet, &along, 20, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr,
                                       nullptr),
            0);
  return sheet;
}

// The bend faces of the body: cylinders with a bend attribute.
struct BendFace {
  QZ_tag_t face;
  double radius;
  int props, layer;
  TWSMID id, otherId;
};
std::vector<BendFace> BendFaces(QZ_tag_t body) {
  std::vector<BendFace> out;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    if (!TWSMHasSMBendAttribute(f, nullptr)) continue;
    BendFace b{f, 0, 0, 0, {}, {}};
    EXPECT_EQ(TWSMGetCylinderFaceRadius(f, &b.radius), 0);
    EXPECT_GE(TWSMGetSMProps(f, &b.props), 0);
    EXPECT_GE(TWSMGetSMLayer(f, &b.layer), 0);
    EXPECT_GE(TWSMGetSMID(f, &b.id), 0);
    EXPECT_GE(TWSMGetOtherLayerSMID(f, &b.otherId), 0);
    out.push_back(b);
  }
  return out;
}

int Convert(QZ_tag_t body, QZ_tag_t base, double radius, int version, double *thickness, int featureId = 11) {
  return ZB_api_convert_to_SM(body, nullptr, 0, base, thickness, 44, 1, 1, radius, 0.5, version, featureId, 0, 0);
}

// The sharp L becomes an L with a quarter bend of inner radius R: the outer corner loses
// (R + T)^2 (1 - pi/4) a unit of width, the inner corner gains R^2 (1 - pi/4). T 2; R 2 and the
// everyday R 6 = 3T.
TEST(ConvertedBends, ASharpThinLBecomesABendThatUnbends) {
  for (const double R : {2.0, 6.0}) {
    SCOPED_TRACE(testing::Message() << "R " << R);
    const double bentVolume = 3120 - 20 * ((R + 2) * (R + 2) - R * R) * (1 - kPi / 4);
    const QZ_tag_t l = SharpL();
    const QZ_tag_t bottom = kbt::FaceAt(l, 2, 0);
    double thickness = 0;
    ASSERT_EQ(Convert(l, bottom, R, 4, &thickness), 0);
    EXPECT_NEAR(thickness, 2.0, 1e-9);
    kfix::ExpectValid(l);
    EXPECT_NEAR(kfix::Volume(l), bentVolume, 1e-6);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, l).size(), 10u);
    const std::vector<BendFace> bends = BendFaces(l);
    ASSERT_EQ(bends.size(), 2u);
    const BendFace &inner = bends[0].radius < bends[1].radius ? bends[0] : bends[1];
    const BendFace &outer = bends[0].radius < bends[1].radius ? bends[1] : bends[0];
    EXPECT_NEAR(inner.radius, R, 1e-9);
    EXPECT_NEAR(outer.radius, R + 2, 1e-9);
    EXPECT_EQ(inner.props & (TWSMFABPropInner | TWSMFABPropOuter), TWSMFABPropInner);
    EXPECT_EQ(outer.props & (TWSMFABPropInner | TWSMFABPropOuter), TWSMFABPropOuter);
    EXPECT_TRUE(SameId(inner.otherId, outer.id));
    EXPECT_TRUE(SameId(outer.otherId, inner.id));
    // No edge keeps a bend mark; the part is sheet metal and owns its faces.
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, l)) EXPECT_FALSE(TWSMHasSMBendAttribute(e, nullptr));
    int flag = 0;
    ASSERT_NE(TWSMIsSheetMetalPart(l, &flag), 0);
    EXPECT_EQ(flag, 1);
    TAG_LIST owned;
    ASSERT_GE(KrMMNKRGetAllFacesOfFeatureWithOid(l, 11, &owned), 0);
    EXPECT_EQ(owned.valid_count(), 10);
    const QZ_BOX_t bent = ktest::Box(l);
    const auto ids = partids::FaceIds(l);

    // Unbent about its bottom: 50 - (R + T) + 30 - (R + T) + (R + K T) pi / 2 long, 20 wide, 2 thick.
    const double length = 50 + 30 - 2 * (R + 2) + (R + 1) * kPi / 2;
    const int32_t bendIds[1] = {static_cast<int32_t>(outer.face)};
    ASSERT_EQ(ZB_api_unbend(l, bottom, 2.0, bendIds, 1, 4, 1, 0, 0), 0);
    const QZ_BOX_t box = ktest::Box(l);
    EXPECT_NEAR(box.coord[3] - box.coord[0], length, 1e-6);
    EXPECT_NEAR(box.coord[4] - box.coord[1], 20, 1e-9);
    EXPECT_NEAR(box.coord[5] - box.coord[2], 2, 1e-9);
    EXPECT_NEAR(kfix::Volume(l), 20 * 2 * length, 1e-6);
    // Rebent: the part back with its volume, box, faces and their ids.
    TAG_LIST flatBend, stationary;
    TWSMID bottomId{};
    ASSERT_GE(TWSMGetSMID(bottom, &bottomId), 0);
    ASSERT_TRUE(TWSMConvertIDtoFace(l, outer.id, &flatBend));
    ASSERT_TRUE(TWSMConvertIDtoFace(l, bottomId, &stationary));
    ASSERT_GT(flatBend.valid_count(), 0);
    const int32_t flatIds[1] = {flatBend.to_vector().front()};
    ASSERT_EQ(ZB_api_rebend(flatIds, 1, stationary.to_vector().front(), 2.0, l, 4, 1, 0, 0), 0);
    kfix::ExpectValid(l);
    EXPECT_NEAR(kfix::Volume(l), bentVolume, 1e-6);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, l).size(), 10u);
    const QZ_BOX_t back = ktest::Box(l);
    EXPECT_NEAR(back.coord[3] - back.coord[0], 50, 1e-6);
    EXPECT_NEAR(back.coord[5] - back.coord[2], 30, 1e-6);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(back.coord[i], bent.coord[i], 1e-6) << i;
    EXPECT_EQ(partids::FaceIds(l), ids);
    Drop(l);
  }
}

// Radius 0 gives the smallest bend; a bend sharper than a quarter turn takes its radii a hair
// smaller in the newer versions.
TEST(ConvertedBends, BlendRadiiFollowTheVersionAndTheDihedralAngle) {
  // A V of two walls 2 thick meeting at 60 degrees: the base x 0..50 and a leg leaning back.
  const double c = std::cos(kPi / 3), s = std::sin(kPi / 3), t = 2;
  const TWPoint3 leg{-c, 0, s}, out{s, 0, c};
  const TWPoint3 top{50 - 30 * c, 0, 30 * s};
  // The inner leg line: through (50, 0, 0) - t * out along leg; its point at z = t.
  const TWPoint3 innerFoot{50 - t * out.x, 0, -t * out.z};
  const double k = (t - innerFoot.z) / leg.z;
  const TWPoint3 innerCorner{innerFoot.x + k * leg.x, 0, t};
  const TWPoint3 innerTop{top.x - t * out.x, 0, top.z - t * out.z};
  struct Case {
    int version;
    double radius, inner, outer;
  };
  for (const Case &cs : {Case{3, 2.0, 2.0 - 2e-8, 4.0 - 2e-8}, Case{2, 2.0, 2.0, 4.0}, Case{4, 0.0, 2e-5 - 2e-8,
                                                                                                2.00002 - 2e-8}}) {
    const QZ_tag_t v = Prism({{0, 0, 0}, {50, 0, 0}, top, innerTop, innerCorner, {0, 0, t}});
    double thickness = 0;
    ASSERT_EQ(Convert(v, kbt::FaceAt(v, 2, 0), cs.radius, cs.version, &thickness), 0) << cs.version;
    EXPECT_NEAR(thickness, t, 1e-9);
    const std::vector<BendFace> bends = BendFaces(v);
    ASSERT_EQ(bends.size(), 2u) << cs.version;
    const double small = std::min(bends[0].radius, bends[1].radius), large = std::max(bends[0].radius, bends[1].radius);
    EXPECT_NEAR(small, cs.inner, 1e-12) << cs.version;
    EXPECT_NEAR(large, cs.outer, 1e-12) << cs.version;
    kfix::ExpectValid(v);
    Drop(v);
  }
  // A quarter bend keeps R and R + T in every version.
  const QZ_tag_t l = SharpL();
  double thickness = 0;
  ASSERT_EQ(Convert(l, kbt::FaceAt(l, 2, 0), 1.0, 3, &thickness), 0);
  const std::vector<BendFace> bends = BendFaces(l);
  ASSERT_EQ(bends.size(), 2u);
  EXPECT_NEAR(std::min(bends[0].radius, bends[1].radius), 1.0, 1e-12);
  EXPECT_NEAR(std::max(bends[0].radius, bends[1].radius), 3.0, 1e-12);
  Drop(l);
}

// A wall narrower than its base: the inner bend edge ends where the base goes on beyond the wall, so
// an edge-end relief frees the bend there: a cut across the base from its outer face x = 50 back
// by the place's least depth (the far face's distance 2 plus the setback R = 2) or more, as wide as
// the relief type gives.
TEST(ConvertedBends, AnEdgeEndReliefTakesItsTypesWidthAndDepth) {
  struct Case {
    int type;
    double width, depth;
    double cutWidth, cutDepth;
  };
  for (const Case &c : {Case{44, 3, 1, 2e-5, 4}, Case{51, 3, 1, 3, 4}, Case{51, 1, 6, 1, 6}}) {
    QZ_tag_t l = kbt::Block(50, 30, 2, 25, 15, 0);
    ASSERT_EQ(smparts::Boolean(l, {kbt::Block(2, 20, 28, 49, 10, 2)}, QZ_boolean_unite_c), 0);
    double thickness = 0;
    ASSERT_EQ(ZB_api_convert_to_SM(l, nullptr, 0, kbt::FaceAt(l, 2, 0), &thickness, c.type, c.depth, c.width, 2.0, 0.5,
                                   4, 11, 0, 0),
              0)
        << c.type;
    kfix::ExpectValid(l);
    EXPECT_EQ(BendFaces(l).size(), 2u) << c.type;
    // The relief's far wall stands at y = 20 + width and runs from x = 50 back by the depth.
    bool found = false;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, l)) {
      const QZ_BOX_t b = ktest::Box(f);
      if (std::fabs(b.coord[1] - 20 - c.cutWidth) > 1e-9 || std::fabs(b.coord[4] - 20 - c.cutWidth) > 1e-9) continue;
      found = true;
      EXPECT_NEAR(b.coord[0], 50 - c.cutDepth, 1e-9) << c.type;
      EXPECT_NEAR(b.coord[5] - b.coord[2], 2, 1e-9) << c.type;
      EXPECT_NEAR(kbt::Area(f), 2 * c.cutDepth, 1e-4) << c.type;
    }
    EXPECT_TRUE(found) << c.type;
    Drop(l);
  }
}

// A refused conversion: 900, the thickness not written (the caller set it to -1), the body with its
// volume and faces and no bend.
void ExpectRefusedUnchanged(int answer, double thickness, QZ_tag_t body, double volume, size_t faces) {
  EXPECT_EQ(answer, 900);
  EXPECT_EQ(thickness, -1);
  EXPECT_NEAR(kfix::Volume(body), volume, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body).size(), faces);
  EXPECT_TRUE(BendFaces(body).empty());
}

// Recognises the body from its bottom with radius R and gives the arguments the bend passes read.
KrMConvertBendArgs RecognisedFromTheBottom(QZ_tag_t body, double radius, double *thickness, int *warning) {
  int recognised = 1;
  EXPECT_EQ(KrMRecognizeSheetLayers({.body = static_cast<int>(body),
                                     .thickness = thickness,
                                     .bendRadius = radius,
                                     .neutralFactor = 0.5,
                                     .warningCode = warning,
                                     .oldRecognition = 0},
                                    0, 0, kbt::FaceAt(body, 2, 0), &recognised),
            0);
  return {.owner = 0,
          .featureId = 11,
          .body = static_cast<int>(body),
          .reliefType = 44,
          .reliefWidth = 1,
          .reliefDepth = 1,
          .thickness = *thickness,
          .radius = radius,
          .neutralFactor = 0.5,
          .featureType = kKrMConvertFeatureType,
          .computeVersion = 4,
          .warningCode = warning};
}

// Two walls 2 thick and 18 high along the sides x = 0 and y = 0 of a base 50 x 50 x 2, each ending
// `notch` from the outer corner; the base top is one face (the notch's cut leaves it in pieces).
QZ_tag_t CornerWalls(double notch) {
  QZ_tag_t walls = kbt::Combine(kbt::Block(50, 50, 20, 25, 25, 0), kbt::Block(48, 48, 18, 26, 26, 2),
                                QZ_boolean_subtract_c);
  walls = kbt::Combine(walls, kbt::Block(notch, notch, 18, notch / 2, notch / 2, 2), QZ_boolean_subtract_c);
  EXPECT_EQ(QZ_TOPOL_delete_redundant(walls), 0);
  return walls;
}

QZ_tag_t LinearEdgeAt(QZ_tag_t body, const TWPoint3 &from, const TWPoint3 &to) {
  int edge = 0;
  EXPECT_GE(TWFindEdgeByEndPoints(body, &from, &to, &edge), 0);
  return edge;
}

// The sharp-edge pass on the recognised walls. The inner bend edges on the base top, x = 2 from
// y = notch and y = 2 from x = notch, end 1 off each other's line: within R = 2 that is a corner
// relief, cut once: from the setback corner (4, 4) to each near vertex and across the thickness to
// the outer lines, so the outline (4, 4), (2, 3), (0, 3), (0, 0), (3, 0), (3, 2) of area 10 goes
// through the base, and each bend's outer edge starts where its wall does. Farther apart than R
// (notch 5, or R 0.5) nothing is cut.
TEST(ConvertedBends, TwoBendEdgesNearAConcaveCornerGetOneCornerRelief) {
  const struct {
    double notch, radius;
    int kind;
    double removed;
  } rows[] = {{3, 2, KrM_BEND_CORNER_RELIEF, 2 * 10}, {3, 0.5, KrM_BEND_CORNER_NONE, 0},
              {5, 2, KrM_BEND_CORNER_NONE, 0}};
  for (const auto &row : rows) {
    SCOPED_TRACE(testing::Message() << "notch " << row.notch << ", R " << row.radius);
    const double n = row.notch;
    const QZ_tag_t walls = CornerWalls(n);
    const double volume = kfix::Volume(walls);
    ASSERT_NEAR(volume, 5000 + 2 * 2 * 18 * (50 - n), 1e-6);
    double thickness = 0;
    int warning = 0;
    const KrMConvertBendArgs args = RecognisedFromTheBottom(walls, row.radius, &thickness, &warning);
    ASSERT_NEAR(thickness, 2, 1e-9);
    const QZ_tag_t top = kbt::FaceAt(walls, 2, 2);
    const QZ_tag_t alongY = LinearEdgeAt(walls, {2, n, 2}, {2, 50, 2}), alongX = LinearEdgeAt(walls, {n, 2, 2}, {50, 2, 2});
    ASSERT_TRUE(top && alongY && alongX);
    ASSERT_TRUE(TWSMHasSMBendAttribute(alongY, nullptr) && TWSMHasSMBendAttribute(alongX, nullptr));
    int nearY = 0, nearX = 0;
    ASSERT_EQ(KrMClassifyConvertedBendCorner(top, alongY, alongX, row.radius, &nearY, &nearX), row.kind);

    ASSERT_EQ(KrMCutConvertedSharpEdgeReliefs(args), 0);
    kfix::ExpectValid(walls);
    EXPECT_NEAR(volume - kfix::Volume(walls), row.removed, 1e-6);
    int marked = 0;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, walls)) {
      int role = 0;
      if (TWSMHasCloseCornerAttributeFwd(f, &role) && role == 8) ++marked;
    }
    if (row.kind != KrM_BEND_CORNER_RELIEF) {
      EXPECT_EQ(marked, 0);
      Drop(walls);
      continue;
    }
    EXPECT_GT(marked, 0);
    // Cut once: seen from the other edge the relief now stands between them.
    int v1 = 0, v2 = 0;
    EXPECT_NE(KrMClassifyConvertedBendCorner(kbt::FaceAt(walls, 2, 2), alongX, alongY, row.radius, &v1, &v2),
              KrM_BEND_CORNER_RELIEF);
    // The outer edges x = 0 and y = 0 on the bottom start at the walls' ends.
    EXPECT_TRUE(LinearEdgeAt(walls, {0, n, 0}, {0, 50, 0}));
    EXPECT_TRUE(LinearEdgeAt(walls, {n, 0, 0}, {50, 0, 0}));
    Drop(walls);
  }
  // Through the export the walls' rounds would still overlap above the relief: the conversion is
  // refused and the part left as it was.
  const QZ_tag_t walls = CornerWalls(3);
  const double volume = kfix::Volume(walls);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, walls).size();
  double thickness = -1;
  EXPECT_EQ(Convert(walls, kbt::FaceAt(walls, 2, 0), 2.0, 4, &thickness), 900);
  EXPECT_EQ(thickness, -1);
  EXPECT_NEAR(kfix::Volume(walls), volume, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, walls).size(), faces);
  int flag = 0;
  EXPECT_FALSE(TWSMIsSheetMetalPart(walls, &flag) && flag);
  Drop(walls);
}

// A boss standing on a plate is no part of the sheet: its top finds its partner at the plate's
// bottom 3 away, not at the thickness 1, and the conversion says so without failing; an earlier
// warning stands.
TEST(ConvertedBends, AFaceOffTheSheetIsReportedAndTheConversionGoesOn) {
  for (int held : {0, static_cast<int>(kKrMWarnRipSkipped)}) {
    QZ_tag_t plate = kbt::Block(40, 20, 1, 0, 0, 0);
    ASSERT_EQ(smparts::Boolean(plate, {kbt::Block(4, 4, 2, 0, 0, 1)}, QZ_boolean_unite_c), 0);
    int body = plate, warning = held;
    double thickness = 0;
    TAG_LIST none;
    ASSERT_GE(KrMConvertPartToSheetMetal(0, 0, 0, 5, &warning, 4, &body, kbt::FaceAt(plate, 2, 0), &none, 44, 1, 1, 1,
                                         0.5, &thickness, 0),
              0);
    EXPECT_NEAR(thickness, 1, 1e-9);
    EXPECT_EQ(warning, held ? held : kKrMWarnPlanarWithoutPartner);
    EXPECT_NEAR(kfix::Volume(plate), 800 + 32, 1e-9);
    Drop(plate);
  }
}


// Unbends the converted part's outer bends about its bottom (z = 0): flat flatX by flatY, 2 thick,
// the volume kept; rebent by the bends' ids, the part back with its volume, box, faces and their ids.
void ExpectRoundTripFromTheBottom(QZ_tag_t body, const std::vector<int32_t> &outer, double flatX, double flatY) {
  const double volume = kfix::Volume(body);
  const QZ_BOX_t bent = ktest::Box(body);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, body).size();
  const auto faceIds = partids::FaceIds(body);
  std::vector<TWSMID> ids(outer.size());
  for (size_t k = 0; k < outer.size(); ++k) ASSERT_GE(TWSMGetSMID(outer[k], &ids[k]), 0);
  TWSMID bottomId{};
  ASSERT_GE(TWSMGetSMID(kbt::FaceAt(body, 2, 0), &bottomId), 0);
  ASSERT_EQ(ZB_api_unbend(static_cast<int32_t>(body), static_cast<int32_t>(kbt::FaceAt(body, 2, 0)), 2.0, outer.data(),
                          static_cast<uint32_t>(outer.size()), 4, 1, 0, 0),
            0);
  const QZ_BOX_t flat = ktest::Box(body);
  EXPECT_NEAR(flat.coord[3] - flat.coord[0], flatX, 1e-6);
  EXPECT_NEAR(flat.coord[4] - flat.coord[1], flatY, 1e-6);
  EXPECT_NEAR(flat.coord[5] - flat.coord[2], 2, 1e-9);
  EXPECT_NEAR(kfix::Volume(body), volume, 1e-6);
  std::vector<int32_t> flatBends;
  for (const TWSMID &id : ids) {
    TAG_LIST found;
    ASSERT_TRUE(TWSMConvertIDtoFace(body, id, &found));
    ASSERT_GT(found.valid_count(), 0);
    flatBends.push_back(found.to_vector().front());
  }
  TAG_LIST stationary;
  ASSERT_TRUE(TWSMConvertIDtoFace(body, bottomId, &stationary));
  ASSERT_EQ(ZB_api_rebend(flatBends.data(), static_cast<uint32_t>(flatBends.size()), stationary.to_vector().front(),
                          2.0, static_cast<int32_t>(body), 4, 1, 0, 0),
            0);
  kfix::ExpectValid(body);
  EXPECT_NEAR(kfix::Volume(body), volume, 1e-6);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body).size(), faces);
  const QZ_BOX_t back = ktest::Box(body);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(back.coord[i], bent.coord[i], 1e-6);
  EXPECT_EQ(partids::FaceIds(body), faceIds);
}

std::vector<int32_t> OuterBendFaces(QZ_tag_t body) {
  std::vector<int32_t> outer;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    int props = 0;
    if (TWSMHasSMBendAttribute(f, nullptr) && TWSMGetSMProps(f, &props) >= 0 && (props & TWSMFABPropOuter))
      outer.push_back(static_cast<int32_t>(f));
  }
  return outer;
}

// Walls 2 thick and 18 high united onto a base 50 x 50 x 2 along its sides x = 0 and y = 0, each
// from 5 off the corner: the union leaves seams where a wall's outer face stands on the base's side
// face. The conversion answered success with the walls left sharp and no bend (recognition took
// the seam for the end of a layer face). Now the seams go first: each wall gets its bend, R 2 and
// 4: 8240 - 2 x 45 x (16 - 4)(1 - pi/4) less the two edge-end slits at the walls' inner ends
// (2e-5 wide, 4 deep, 2 thick), as for the same part built without seams; it unbends about the
// bottom to 46 + 16 + 3 pi / 2 on each side and rebends.
TEST(ConvertedBends, WallsUnitedOntoABaseBecomeBends) {
  const double volume = 8240 - 90 * 12 * (1 - kPi / 4) - 2 * (2e-5 * 4 * 2);
  for (const bool seams : {true, false}) {
    SCOPED_TRACE(seams);
    QZ_tag_t walls = kbt::Block(50, 50, 2, 25, 25, 0);
    walls = kbt::Combine(walls, kbt::Block(2, 45, 18, 1, 27.5, 2), QZ_boolean_unite_c);
    walls = kbt::Combine(walls, kbt::Block(45, 2, 18, 27.5, 1, 2), QZ_boolean_unite_c);
    if (!seams) {
      ASSERT_EQ(QZ_TOPOL_delete_redundant(walls), 0);
    }
    double thickness = 0;
    ASSERT_EQ(Convert(walls, kbt::FaceAt(walls, 2, 0), 2.0, 4, &thickness), 0);
    EXPECT_NEAR(thickness, 2, 1e-9);
    kfix::ExpectValid(walls);
    EXPECT_EQ(BendFaces(walls).size(), 4u);
    EXPECT_NEAR(kfix::Volume(walls), volume, 1e-6);
    const std::vector<int32_t> outer = OuterBendFaces(walls);
    ASSERT_EQ(outer.size(), 2u);
    ExpectRoundTripFromTheBottom(walls, outer, 46 + 16 + 3 * kPi / 2, 46 + 16 + 3 * kPi / 2);
    Drop(walls);
  }
}

// Walls along x = 0 and y = 0 of the base ending `notch` from the corner (CornerWalls): within R of
// each other's bend line the inner rounds (each R = 2 deep into the base top from its bend edge)
// would share the base between the walls' ends, the corner relief cannot free them, and the
// conversion is refused before it blends anything: 900, the part as it was. A third wall elsewhere
// on the base, whose bend alone could be made, changes nothing (its bend was made and the corner's
// walls left sharp, answered as success). Ending 4.5 apart the rounds only meet at their edges:
// four bend faces, 8276 - 2 x 45.5 x 12 (1 - pi/4) less the two edge-end slits (2e-5 x 4 x 2),
// unbent about the bottom 46 + 16 + 3 pi / 2 each way and rebent.
TEST(ConvertedBends, WallsEndingWithinASetbackOfEachOtherAreRefusedBeforeAnyBlend) {
  const struct {
    double notch, radius;
    bool thirdWall;
    int clashes;
  } rows[] = {{3, 2, false, 1}, {3.5, 2, false, 1}, {3, 2, true, 1}, {4.5, 2, false, 0}, {3, 0.5, false, 0}};
  for (const auto &row : rows) {
    SCOPED_TRACE(testing::Message() << "notch " << row.notch << ", R " << row.radius << (row.thirdWall ? ", third wall" : ""));
    auto make = [&] {
      QZ_tag_t walls = CornerWalls(row.notch);
      if (row.thirdWall) walls = kbt::Combine(walls, kbt::Block(2, 30, 18, 49, 25, 2), QZ_boolean_unite_c);
      return walls;
    };
    // The clash as the bend pass meets it: after recognition and the sharp-edge reliefs.
    const QZ_tag_t probe = make();
    double thickness = 0;
    int warning = 0;
    ASSERT_EQ(KrMCutConvertedSharpEdgeReliefs(RecognisedFromTheBottom(probe, row.radius, &thickness, &warning)), 0);
    int clashes = -1;
    ASSERT_EQ(KrMFindClashingConvertedRounds(static_cast<int>(probe), row.radius, &clashes), 0);
    EXPECT_EQ(clashes, row.clashes);
    Drop(probe);

    const QZ_tag_t walls = make();
    const double volume = kfix::Volume(walls);
    const size_t faces = kfix::Ask(QZ_BODY_ask_faces, walls).size();
    double out = -1;
    const int answer = Convert(walls, kbt::FaceAt(walls, 2, 0), row.radius, 4, &out);
    if (row.clashes > 0) {
      ExpectRefusedUnchanged(answer, out, walls, volume, faces);
      Drop(walls);
      continue;
    }
    ASSERT_EQ(answer, 0);
    kfix::ExpectValid(walls);
    const std::vector<int32_t> outer = OuterBendFaces(walls);
    EXPECT_EQ(outer.size(), 2u);
    if (row.radius == 2) {
      EXPECT_EQ(BendFaces(walls).size(), 4u);
      EXPECT_NEAR(kfix::Volume(walls), 8276 - 2 * 45.5 * 12 * (1 - kPi / 4) - 2 * (2e-5 * 4 * 2), 1e-6);
      ExpectRoundTripFromTheBottom(walls, outer, 46 + 16 + 3 * kPi / 2, 46 + 16 + 3 * kPi / 2);
    }
    Drop(walls);
  }
}

// An open box 100 x 60 x 30 outside, 2 thick (its outer vertical edges: rimbox::Corners).
QZ_tag_t OpenBox() {
  return kbt::Combine(kbt::Block(100, 60, 30, 50, 30, 0), kbt::Block(96, 56, 30, 50, 30, 2), QZ_boolean_subtract_c);
}

int Role12Faces(QZ_tag_t body) {
  int n = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) n += TWSMHasCloseCornerRole12(f) ? 1 : 0;
  return n;
}

// The host rips the box's corners with a gap twice the short edges its corner patches leave at
// the base; the conversion's sharp-edge pass then meets those edges at the ends of the inner bend
// edges. A quarter bend of R 1 sets back tan(pi/4) R = 1: a short edge of 0.9 lies inside the
// setback and its corner is patched (one more patch face a corner, the corner's material
// rebuilt); so is one of exactly 1.0, whose round would otherwise end on the short edge's vertex
// (the kernel cannot make that blend: the conversion failed); there the patch's faces lie on the
// rip's patch faces and merge with them (one patch face a corner and three other faces fewer).
// 1.1 reaches past the setback and the corners stay as they were.
TEST(ConvertedBends, ACornerPatchWhereTheSetbackReachesPastTheRipsShortEdge) {
  const struct {
    double shortEdge;
    bool patched;
    int morePatchFaces, moreFaces;
  } rows[] = {{0.9, true, 4, 4}, {1.0, true, -4, -12}, {1.1, false, 0, 0}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.shortEdge);
    const QZ_tag_t box = OpenBox();
    std::vector<int32_t> corners = rimbox::Corners(box);
    ASSERT_EQ(corners.size(), 4u);
    ASSERT_EQ(ZB_api_EdgeRip(static_cast<int32_t>(box), corners.data(), 4, 2 * row.shortEdge, 4, 7), 0);
    double thickness = 0;
    int warning = 0;
    const KrMConvertBendArgs args = RecognisedFromTheBottom(box, 1, &thickness, &warning);
    const double volume = kfix::Volume(box);
    const size_t faces = kfix::Ask(QZ_BODY_ask_faces, box).size();
    const int patchFaces = Role12Faces(box);
    ASSERT_EQ(KrMCutConvertedSharpEdgeReliefs(args), 0);
    kfix::ExpectValid(box);
    EXPECT_EQ(Role12Faces(box), patchFaces + row.morePatchFaces);
    EXPECT_EQ(static_cast<int>(kfix::Ask(QZ_BODY_ask_faces, box).size()), static_cast<int>(faces) + row.moreFaces);
    if (row.patched) {
      EXPECT_LT(kfix::Volume(box), volume - 1);
    } else {
      EXPECT_NEAR(kfix::Volume(box), volume, 1e-9);
    }
    Drop(box);
  }
}

// The same host-ripped box converted through the export with R 1: gaps 1.8 and 2.0 (short edges
// 0.9 and 1.0) are patched and both convert (1.0 answered 900: the round of the last outer bend
// ended on the short edge's vertex). Four bends of R 1 and 3; the patched corners are alike, so
// the two patched boxes differ only by the wider slits along the walls' flat height above the
// bend, 30 - (R + T) = 27: 4 corners x 0.2 x 2 x 27. Unbent about the bottom the flat is
// A + 2H - 4(R + T) + (R + K T) pi on each side; rebent, the box comes back. Gap 2.2 leaves the
// rip's corner block standing 3.1 high, past the bend: the outer rounds rolled round its corner
// and tied the walls together there, the part was answered converted and its unbend answered 0
// with the walls still standing. Now the round's faces round the corner cannot be taken away and
// the conversion is refused: 900, the part as it was.
TEST(ConvertedBends, AHostRippedBoxConvertsAndRoundTripsOrIsRefusedUnchanged) {
  const struct {
    double gap;
    bool converts;
    double volume;
  } rows[] = {{1.8, true, 28039.02285093}, {2.0, true, 28039.02285093 - 4 * 0.2 * 2 * 27}, {2.2, false, 0}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.gap);
    const QZ_tag_t box = OpenBox();
    std::vector<int32_t> corners = rimbox::Corners(box);
    ASSERT_EQ(corners.size(), 4u);
    ASSERT_EQ(ZB_api_EdgeRip(static_cast<int32_t>(box), corners.data(), 4, row.gap, 4, 7), 0);
    const double ripped = kfix::Volume(box);
    const size_t faces = kfix::Ask(QZ_BODY_ask_faces, box).size();
    double thickness = -1;
    const int answer = ZB_api_convert_to_SM(static_cast<int32_t>(box), nullptr, 0,
                                            static_cast<int32_t>(kbt::FaceAt(box, 2, 0)), &thickness, 44, 1, 1, 1, 0.5,
                                            4, 9, 0, 0);
    kfix::ExpectValid(box);
    if (!row.converts) {
      ExpectRefusedUnchanged(answer, thickness, box, ripped, faces);
      Drop(box);
      continue;
    }
    ASSERT_EQ(answer, 0);
    EXPECT_NEAR(kfix::Volume(box), row.volume, 1e-6);
    const std::vector<BendFace> bends = BendFaces(box);
    ASSERT_EQ(bends.size(), 8u);
    for (const BendFace &b : bends) EXPECT_NEAR(b.radius, (b.props & TWSMFABPropOuter) ? 3 : 1, 1e-9);
    const std::vector<int32_t> outer = OuterBendFaces(box);
    ASSERT_EQ(outer.size(), 4u);
    const double across = 2 * kPi - 12;  // (R + K T) pi - 4 (R + T)
    ExpectRoundTripFromTheBottom(box, outer, 100 + 60 + across, 60 + 60 + across);
    Drop(box);
  }
}

// An open box 100 x 60 x 30 outside, 2 thick, ripped along its four outer vertical edges and then
// converted about its bottom: four bends, inner R 2 and outer 4; unbent about the bottom the flat
// is A + 2H - 4(R + T) + (R + K T) pi on each side, 2 thick, with the volume kept; rebent, the box
// comes back. Ripped first by the host (gap 0.5): the corner patch built at a bend edge's end
// merges that end's vertex away, and the offset of the corner face that follows must work at the
// vertex now there (it queried the dead one and the conversion failed). Ripped by the conversion
// itself (its slits 4e-5 wide) at every version: the older boolean of versions 4 and 5 joined such
// slits back once, and the conversion stopped at the unripped corners.
TEST(ConvertedBends, ARippedOpenBoxConvertsAndUnbendsToItsFlatSize) {
  // The conversion's own slits are narrower than the host's, so its box keeps more; the same at every version.
  constexpr double kOwnRipsVolume = 28090.32773270, kHostRipsVolume = 27986.33605270;
  const struct {
    const char *name;
    bool hostRips;
    int version;
    double volume;
  } rows[] = {{"ripped by the host", true, 4, kHostRipsVolume},
              {"own rips, version 4", false, 4, kOwnRipsVolume},
              {"own rips, version 5", false, 5, kOwnRipsVolume},
              {"own rips, version 6", false, 6, kOwnRipsVolume},
              {"own rips, version 7", false, 7, kOwnRipsVolume}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const QZ_tag_t box = OpenBox();
    std::vector<int32_t> corners = rimbox::Corners(box);
    ASSERT_EQ(corners.size(), 4u);
    if (row.hostRips) {
      ASSERT_EQ(ZB_api_EdgeRip(static_cast<int32_t>(box), corners.data(), 4, 0.5, 4, 7), 0);
    }
    double thickness = 0;
    ASSERT_EQ(ZB_api_convert_to_SM(static_cast<int32_t>(box), row.hostRips ? nullptr : corners.data(),
                                   row.hostRips ? 0 : 4, static_cast<int32_t>(kbt::FaceAt(box, 2, 0)), &thickness, 44,
                                   1, 1, 2, 0.5, row.version, 9, 0, 0),
              0);
    EXPECT_NEAR(thickness, 2, 1e-9);
    kfix::ExpectValid(box);
    std::vector<int32_t> outer;
    int inner = 0;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, box)) {
      if (!TWSMHasSMBendAttribute(f, nullptr)) continue;
      double radius = 0, nf = 0, angle = 0;
      int props = 0, kind = 0;
      ASSERT_NE(TWSMGetBendParams(f, &radius, &nf, &angle, &props, &kind), 0);
      if (props & TWSMFABPropOuter) {
        EXPECT_NEAR(radius, 4, 1e-9);
        outer.push_back(static_cast<int32_t>(f));
      } else {
        EXPECT_NEAR(radius, 2, 1e-9);
        ++inner;
      }
    }
    ASSERT_EQ(outer.size(), 4u);
    EXPECT_EQ(inner, 4);
    const double volume = kfix::Volume(box);
    EXPECT_NEAR(volume, row.volume, 1e-6);
    const double across = 3 * kPi - 16;  // (R + K T) pi - 4 (R + T)
    ExpectRoundTripFromTheBottom(box, outer, 100 + 60 + across, 60 + 60 + across);
    QZ_ENTITY_delete(1, &box);
  }
}


// The SM ids of the body's faces, sorted: a round trip gives the same back.
std::vector<std::pair<int, int>> FaceIds(QZ_tag_t body) {
  std::vector<std::pair<int, int>> ids;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    TWSMID id{};
    if (TWSMGetSMID(f, &id) >= 0) ids.emplace_back(id.word0, id.word1);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

// A rebent part as it was bent: valid, with its volume, faces, ids and box.
void ExpectBackAsBent(QZ_tag_t body, double volume, size_t faces, const std::vector<std::pair<int, int>> &ids,
                      const QZ_BOX_t &bent) {
  kfix::ExpectValid(body);
  EXPECT_NEAR(kfix::Volume(body), volume, 1e-6);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body).size(), faces);
  EXPECT_EQ(FaceIds(body), ids);
  const QZ_BOX_t back = ktest::Box(body);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(back.coord[i], bent.coord[i], 1e-6);
}

// The rim box (rimbox::Make) ripped at its four outer vertical edges and its four rim seams,
// by the conversion itself or first by the host, converts about its bottom: four bends at the
// bottom and four where the rim turns out, each R 2 inside and 4 outside. Each bottom bend unbends
// alone about the bottom: its wall lies flat, 22 + 3 pi / 2 past the base's outer face, and the rim
// beyond it hangs down (the box 40 high, from the rim's end 10 under the base to the far walls'
// tops); rebent, the part comes back with its volume, box, faces and ids. Before the seams' rip
// met its corner, the rim's pieces stayed joined round the box and the conversion was refused;
// with the partners of the seams merged away before the rips, two seams were skipped and the
// walls they tie did not unbend.
TEST(ConvertedBends, ABoxWithARimRippedAtItsSeamsConvertsAndItsBottomBendsRoundTrip) {
  const double along = 22 + 3 * kPi / 2;  // the flat wall's length past the base's outer face
  const struct {
    const char *name;
    bool hostRips;
    double volume;
  } rows[] = {{"ripped by the conversion", false, 34507.45616481}, {"ripped by the host", true, 34360.11843685}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    for (int wall = 0; wall < 4; ++wall) {
      SCOPED_TRACE(wall);
      const QZ_tag_t box = rimbox::Make();
      std::vector<int32_t> rips = rimbox::Corners(box);
      const std::vector<int32_t> seams = rimbox::Seams(box);
      ASSERT_EQ(rips.size(), 4u);
      ASSERT_EQ(seams.size(), 4u);
      rips.insert(rips.end(), seams.begin(), seams.end());
      if (row.hostRips) {
        ASSERT_EQ(ZB_api_EdgeRip(static_cast<int32_t>(box), rips.data(), 8, 0.5, 4, 7), 0);
      }
      double thickness = 0;
      ASSERT_EQ(ZB_api_convert_to_SM(static_cast<int32_t>(box), row.hostRips ? nullptr : rips.data(),
                                     row.hostRips ? 0 : 8, static_cast<int32_t>(kbt::FaceAt(box, 2, 0)), &thickness,
                                     44, 1, 1, 2, 0.5, 4, 9, 0, 0),
                0);
      EXPECT_NEAR(thickness, 2, 1e-9);
      kfix::ExpectValid(box);
      const double volume = kfix::Volume(box);
      EXPECT_NEAR(volume, row.volume, 1e-6);  // measured: the corner pieces leave no short formula
      const std::vector<BendFace> bends = BendFaces(box);
      ASSERT_EQ(bends.size(), 16u);
      for (const BendFace &b : bends) EXPECT_NEAR(b.radius, (b.props & TWSMFABPropOuter) ? 4 : 2, 1e-9);
      // The outer bend face at the bottom of the wall: front, back, left, right.
      int32_t bend = 0;
      for (int32_t f : OuterBendFaces(box)) {
        const QZ_BOX_t b = ktest::Box(f);
        if (b.coord[2] > 1e-6) continue;  // a rim bend
        const bool hit[4] = {b.coord[1] < 1e-6, b.coord[4] > 60 - 1e-6, b.coord[0] < 1e-6, b.coord[3] > 100 - 1e-6};
        if (hit[wall] && !hit[wall < 2 ? 2 : 0] && !hit[wall < 2 ? 3 : 1]) bend = f;
      }
      ASSERT_NE(bend, 0);
      const QZ_BOX_t bent = ktest::Box(box);
      const size_t faces = kfix::Ask(QZ_BODY_ask_faces, box).size();
      const std::vector<std::pair<int, int>> ids = FaceIds(box);
      TWSMID bendId{}, bottomId{};
      ASSERT_GE(TWSMGetSMID(bend, &bendId), 0);
      ASSERT_GE(TWSMGetSMID(kbt::FaceAt(box, 2, 0), &bottomId), 0);
      ASSERT_EQ(ZB_api_unbend(static_cast<int32_t>(box), static_cast<int32_t>(kbt::FaceAt(box, 2, 0)), 2.0, &bend, 1,
                              4, 1, 0, 0),
                0);
      const QZ_BOX_t flat = ktest::Box(box);
      const double lo[4] = {-along, 0, -along, 0}, hi[4] = {70, 60 + along, 110, 100 + along};
      const int axis = wall < 2 ? 1 : 0;
      EXPECT_NEAR(flat.coord[axis], wall < 2 ? (wall == 0 ? lo[0] : -10) : (wall == 2 ? lo[2] : -10), 1e-6);
      EXPECT_NEAR(flat.coord[axis + 3], hi[wall], 1e-6);
      EXPECT_NEAR(flat.coord[2], -10, 1e-6);
      EXPECT_NEAR(flat.coord[5], 30, 1e-6);
      EXPECT_NEAR(kfix::Volume(box), volume, 1e-6);
      TAG_LIST flatBend, stationary;
      ASSERT_TRUE(TWSMConvertIDtoFace(box, bendId, &flatBend));
      ASSERT_TRUE(TWSMConvertIDtoFace(box, bottomId, &stationary));
      std::vector<int32_t> again{static_cast<int32_t>(flatBend.to_vector().front())};
      ASSERT_EQ(ZB_api_rebend(again.data(), 1, stationary.to_vector().front(), 2.0, static_cast<int32_t>(box), 4, 1, 0,
                              0),
                0);
      ExpectBackAsBent(box, volume, faces, ids, bent);
      Drop(box);
    }
  }
}


// The rim box converted as above, all eight bends at once: unbent about the bottom (the bottom
// bends listed first, each rim bend after the bend that carries it) it lies flat, 2 thick, each way
// the base's half, the wall and the rim by the neutral line: 2 (46 + 22 + 8 + 2 x 3 pi / 2) = 152 + 6 pi
// along x and 112 + 6 pi along y, its volume kept; rebent (the rim bends first, then the bottom
// ones), the part comes back with its volume, box, faces and ids.
TEST(ConvertedBends, ABoxWithARimRippedAtItsSeamsUnbendsFlatAndRebends) {
  for (const bool hostRips : {false, true}) {
    SCOPED_TRACE(hostRips ? "ripped by the host" : "ripped by the conversion");
    const QZ_tag_t box = rimbox::Make();
    std::vector<int32_t> rips = rimbox::Corners(box);
    const std::vector<int32_t> seams = rimbox::Seams(box);
    rips.insert(rips.end(), seams.begin(), seams.end());
    ASSERT_EQ(rips.size(), 8u);
    if (hostRips) {
      ASSERT_EQ(ZB_api_EdgeRip(static_cast<int32_t>(box), rips.data(), 8, 0.5, 4, 7), 0);
    }
    double thickness = 0;
    const QZ_tag_t bottom = kbt::FaceAt(box, 2, 0);
    ASSERT_EQ(ZB_api_convert_to_SM(static_cast<int32_t>(box), hostRips ? nullptr : rips.data(), hostRips ? 0 : 8,
                                   static_cast<int32_t>(bottom), &thickness, 44, 1, 1, 2, 0.5, 4, 9, 0, 0),
              0);
    std::vector<int32_t> bends, rim;
    for (int32_t f : OuterBendFaces(box)) (ktest::Box(f).coord[2] < 1e-6 ? bends : rim).push_back(f);
    ASSERT_EQ(bends.size(), 4u);
    ASSERT_EQ(rim.size(), 4u);
    bends.insert(bends.end(), rim.begin(), rim.end());
    const double volume = kfix::Volume(box);
    const QZ_BOX_t bent = ktest::Box(box);
    const size_t faces = kfix::Ask(QZ_BODY_ask_faces, box).size();
    const std::vector<std::pair<int, int>> ids = FaceIds(box);
    std::vector<TWSMID> bendIds(bends.size());
    for (size_t k = 0; k < bends.size(); ++k) ASSERT_GE(TWSMGetSMID(bends[k], &bendIds[k]), 0);
    TWSMID bottomId{};
    ASSERT_GE(TWSMGetSMID(bottom, &bottomId), 0);
    ASSERT_EQ(ZB_api_unbend(static_cast<int32_t>(box), static_cast<int32_t>(bottom), 2.0, bends.data(), 8, 4, 1, 0, 0),
              0);
    kfix::ExpectValid(box);
    const QZ_BOX_t flat = ktest::Box(box);
    EXPECT_NEAR(flat.coord[3] - flat.coord[0], 152 + 6 * kPi, 1e-6);
    EXPECT_NEAR(flat.coord[4] - flat.coord[1], 112 + 6 * kPi, 1e-6);
    EXPECT_NEAR(flat.coord[5] - flat.coord[2], 2, 1e-9);
    EXPECT_NEAR(kfix::Volume(box), volume, 1e-6);
    std::vector<int32_t> flatBends;
    for (auto id = bendIds.rbegin(); id != bendIds.rend(); ++id) {
      TAG_LIST found;
      ASSERT_TRUE(TWSMConvertIDtoFace(box, *id, &found));
      ASSERT_GT(found.valid_count(), 0);
      flatBends.push_back(found.to_vector().front());
    }
    TAG_LIST stationary;
    ASSERT_TRUE(TWSMConvertIDtoFace(box, bottomId, &stationary));
    ASSERT_EQ(ZB_api_rebend(flatBends.data(), 8, stationary.to_vector().front(), 2.0, static_cast<int32_t>(box), 4, 1,
                            0, 0),
              0);
    ExpectBackAsBent(box, volume, faces, ids, bent);
    Drop(box);
  }
}

// The host-ripped box (gap 2.0, R 1) converted, then its walls x = 0 and y = 0 tied again by a block
// 4 x 4 x 5 round their corner (z 12.5..17.5). Cut out of the part, each bend of a tied wall leaves
// its wall joined to the base the other way round: unbending all four bends about the bottom laid
// those bends flat while the front wall carried the tied left wall off, left standing (answer 0;
// box 128.142 x 114.283 x 58). An unbend now answers success only when every bend it unfolded lies
// flat with the flanges beside it: refused, with the part as it was; untied, it unbends flat.
TEST(ConvertedBends, AnUnbendThatWouldLeaveATiedWallStandingIsRefused) {
  for (const bool tied : {false, true}) {
    SCOPED_TRACE(tied ? "tied" : "untied");
    QZ_tag_t box = OpenBox();
    std::vector<int32_t> corners = rimbox::Corners(box);
    ASSERT_EQ(corners.size(), 4u);
    ASSERT_EQ(ZB_api_EdgeRip(static_cast<int32_t>(box), corners.data(), 4, 2.0, 4, 7), 0);
    double thickness = 0;
    ASSERT_EQ(ZB_api_convert_to_SM(static_cast<int32_t>(box), nullptr, 0, static_cast<int32_t>(kbt::FaceAt(box, 2, 0)),
                                   &thickness, 44, 1, 1, 1, 0.5, 4, 9, 0, 0),
              0);
    if (tied) box = kbt::Combine(box, kbt::Block(4, 4, 5, 1, 1, 15), QZ_boolean_unite_c);
    std::vector<int32_t> outer = OuterBendFaces(box);
    ASSERT_EQ(outer.size(), 4u);
    const double volume = kfix::Volume(box);
    const size_t faces = kfix::Ask(QZ_BODY_ask_faces, box).size();
    const QZ_BOX_t bent = ktest::Box(box);
    const int answer = ZB_api_unbend(static_cast<int32_t>(box), static_cast<int32_t>(kbt::FaceAt(box, 2, 0)), 2.0,
                                     outer.data(), 4, 4, 1, 0, 0);
    kfix::ExpectValid(box);
    EXPECT_NEAR(kfix::Volume(box), volume, 1e-6);
    const QZ_BOX_t after = ktest::Box(box);
    if (tied) {
      EXPECT_EQ(answer, 900);
      EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, box).size(), faces);
      for (int i = 0; i < 6; ++i) EXPECT_NEAR(after.coord[i], bent.coord[i], 1e-9);
    } else {
      EXPECT_EQ(answer, 0);
      const double across = 2 * kPi - 12;  // (R + K T) pi - 4 (R + T), R 1
      EXPECT_NEAR(after.coord[3] - after.coord[0], 160 + across, 1e-6);
      EXPECT_NEAR(after.coord[4] - after.coord[1], 120 + across, 1e-6);
      EXPECT_NEAR(after.coord[5] - after.coord[2], 2, 1e-9);
    }
    Drop(box);
  }
}

}  // namespace

}  // namespace converted_bends_test
