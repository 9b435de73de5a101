// A single flange made through the export on a tab 100 x 60 x 1.5 (x -50..50, y -30..30,
// z 0..1.5): on the top edge x = 50, leg 20, included angle b, inner radius R, neutral factor K.
// Its geometry is exact: every edge a line or a circle at the kernel's precision, the volume the
// analytic one, the unbent flat the bend allowance, and the rebend gives the folded part back.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "sm_parts.h"
#include "taglist/tag_list.h"
#include "tinsmith/zb_api.h"

namespace exact_bend_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kT = 1.5, kW = 60, kLeg = 20, kEdgeX = 50;
constexpr double kTabVolume = 100 * 60 * kT;
// The demo's compute versions: the flange export's and the unbend's.
constexpr int kFlangeVersion = 7, kUnbendVersion = 4;
// The kernel's precision 1e-7, as the modeller rounds it on the edges it makes.
constexpr double kPrecision = 1e-7 * (1 + 1e-6);

struct FlangeCase {
  double includedDegrees, R, K;
};

struct Flange {
  QZ_tag_t body = 0, profile = 0;
  int status = -1;
};

// The profile lies in the plane through the top edge at the flange's angle, from the bottom
// face's plane up to where the straight leg is kLeg long; position code 9 moves it out by the
// setback less the thickness, so that the whole tab stays and the bend stands outside it.
Flange MakeFlange(const FlangeCase &c, double requestRadius, snap::Part *before = nullptr,
                  int version = kFlangeVersion) {
  Flange f;
  const QZ_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  if (QZ_BODY_create_sheet_rectangle(100, kW, &basis, &f.body) || ZB_api_create_tab(f.body, 0, 0, 1, kT, 1)) return f;
  const double theta = kPi - c.includedDegrees * kPi / 180;
  // The inner face's tangent line at the end of the bend is at z = T + R (1 - cos theta). An
  // acute flange's profile is moved along its own normal, by R tan(theta / 2) sin theta, which
  // lifts its top by that times -cos theta.
  double top = kT + c.R * (1 - std::cos(theta)) + kLeg * std::sin(theta);
  if (c.includedDegrees < 90) top += c.R * std::tan(theta / 2) * std::sin(theta) * std::cos(theta);
  const auto at = [&](double y, double z) {
    return std::array<double, 3>{kEdgeX + (z - kT) * std::cos(theta) / std::sin(theta), y, z};
  };
  f.profile = kbt::PolylineWire({at(-kW / 2, 0), at(-kW / 2, top), at(kW / 2, top), at(kW / 2, 0)});
  int id = 1;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, f.profile))
    if (KrMMNKRSetSegmentId(0, e, id++, 0)) return f;
  const QZ_tag_t side = smparts::PlaneFace(f.body, 0, kEdgeX), topFace = smparts::PlaneFace(f.body, 2, kT);
  QZ_tag_t edge = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, side))
    if (kbt::Contains(kfix::Ask(QZ_FACE_ask_edges, topFace), e)) edge = e;
  TWSMFlangeParams p{};
  p.body = f.body;
  p.profile = f.profile;
  p.sideFace = side;
  p.edge = edge;
  p.thickness = kT;
  p.positionCode = 9;
  p.bendRadius = requestRadius;
  p.neutralFactor = c.K;
  p.bendAngle = c.includedDegrees * kPi / 180;
  p.reliefType = 51;
  p.extentCode = 13;
  p.offsetCode = 44;
  p.computeVersion = version;
  if (before) *before = snap::Take(f.body);
  f.status = ZB_api_create_flange(p);
  return f;
}
Flange MakeFlange(const FlangeCase &c) { return MakeFlange(c, c.R); }

struct EdgeSurvey {
  int edges = 0, lines = 0, circles = 0, other = 0;
  double worstPrecision = 0;
};

EdgeSurvey Survey(QZ_tag_t body) {
  EdgeSurvey s;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    ++s.edges;
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t range{};
    QZ_logical_t sense = QZ_LOGICAL_true;
    EXPECT_EQ(QZ_EDGE_ask_geometry(e, QZ_LOGICAL_false, &curve, &klass, ends, &range, &sense), 0);
    (klass == QZ_CLASS_line ? s.lines : klass == QZ_CLASS_circle ? s.circles : s.other)++;
    double precision = 0;
    EXPECT_EQ(QZ_EDGE_ask_precision(e, &precision), 0);
    s.worstPrecision = std::max(s.worstPrecision, precision);
  }
  return s;
}

// The face's attribute fields that a fold and its rebend must agree on, with its surface class;
// the refold's own mark among the props left out. Reads of fields a face does not have answer
// their status, which must agree too.
std::string FaceRecord(QZ_tag_t face) {
  constexpr int kRefoldedProp = 0x400;
  QZ_tag_t surf = 0;
  QZ_class_t klass = 0;
  EXPECT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
  EXPECT_EQ(QZ_ENTITY_ask_class(surf, &klass), 0);
  std::string out = std::to_string(klass);
  int tag = 0;
  if (!TWSMGetFABAttributeTag(face, &tag)) return out + " plain";
  TWSMID id{}, other{}, face1{}, face2{};
  int layer = 0, type = 0, props = 0;
  double radius = 0, nf = 0, angle = 0;
  const int st[] = {TWSMFABAttrGetId(&tag, &id),         TWSMFABAttrGetOtherId(&tag, &other),
                    TWSMFABAttrGetFace1Id(&tag, &face1), TWSMFABAttrGetFace2Id(&tag, &face2),
                    TWSMFABAttrGetLayer(&tag, &layer),   TWSMFABAttrGetAttribType(&tag, &type),
                    TWSMFABAttrGetProps(&tag, &props),   TWSMFABAttrGetRadius(&tag, &radius),
                    TWSMFABAttrGetNF(&tag, &nf),         TWSMFABAttrGetBendAngle(&tag, &angle)};
  for (int v : st) out += " " + std::to_string(v);
  // Face1Id and Face2Id are left out: the unbend records on the bend which side stayed.
  for (const TWSMID &i : {id, other}) out += " " + std::to_string(i.word0) + "." + std::to_string(i.word1);
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, " layer %d type %d props %d r %.12g nf %.12g angle %.9f", layer, type,
                props & ~kRefoldedProp, radius, nf, angle);
  return out + numbers;
}

std::vector<std::string> FaceRecords(QZ_tag_t body) {
  std::vector<std::string> records;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) records.push_back(FaceRecord(f));
  std::sort(records.begin(), records.end());
  return records;
}

// The outer bend face (the cylinder of radius R + T) and the bottom face of the tab.
QZ_tag_t OuterBend(QZ_tag_t body, double R) {
  const double axis[3] = {kEdgeX, 0, kT + R};
  return smparts::CylinderFace(body, R + kT, axis);
}

class ExactBendTable : public ::testing::TestWithParam<FlangeCase> {};

// Folded, unbent and rebent through the exports, each stage measured against the formulas.
TEST_P(ExactBendTable, FoldUnbendRebend) {
  const FlangeCase c = GetParam();
  const double theta = kPi - c.includedDegrees * kPi / 180, R = c.R, K = c.K;
  Flange f = MakeFlange(c);
  ASSERT_EQ(f.status, 0);
  const double folded = kTabVolume + kW * theta * ((R + kT) * (R + kT) - R * R) / 2 + kW * kT * kLeg;
  EXPECT_NEAR(kfix::Volume(f.body), folded, 1e-9 * folded);
  const EdgeSurvey s = Survey(f.body);
  EXPECT_EQ(s.other, 0);
  EXPECT_EQ(s.circles, 4);  // the bend's two arcs at each end
  EXPECT_LE(s.worstPrecision, kPrecision);
  kfix::ExpectValid(f.body);
  // The same faces on both sides: each side of the part is one face.
  const std::vector<std::string> records = FaceRecords(f.body);
  EXPECT_EQ(records.size(), 10u);

  const QZ_tag_t bend = OuterBend(f.body, R), bottom = smparts::PlaneFace(f.body, 2, 0);
  ASSERT_TRUE(bend && bottom);
  const TWSMID bendId = foldfix::IdOf(bend), bottomId = foldfix::IdOf(bottom);
  const int32_t bends[1] = {bend};
  ASSERT_EQ(ZB_api_unbend(f.body, bottom, kT, bends, 1, kUnbendVersion, 1, 0, 0), 0);
  const double flat = kfix::Volume(f.body);
  EXPECT_NEAR(flat - folded, kW * theta * kT * kT * (K - 0.5), 1e-9 * folded);
  const QZ_BOX_t box = ktest::Box(f.body);
  EXPECT_NEAR(box.coord[3] - box.coord[0], 100 + kLeg + (R + K * kT) * theta, 1e-9);
  EXPECT_NEAR(box.coord[5] - box.coord[2], kT, 1e-9);

  TAG_LIST flatBend, stationary;
  ASSERT_TRUE(TWSMConvertIDtoFace(f.body, bendId, &flatBend));
  ASSERT_TRUE(TWSMConvertIDtoFace(f.body, bottomId, &stationary));
  ASSERT_GT(flatBend.valid_count(), 0);
  ASSERT_GT(stationary.valid_count(), 0);
  int32_t flatBends[1] = {flatBend.to_vector().front()};
  ASSERT_EQ(ZB_api_rebend(flatBends, 1, stationary.to_vector().front(), kT, f.body, kUnbendVersion, 1, 0, 0), 0);
  EXPECT_NEAR(kfix::Volume(f.body), folded, 1e-9 * folded);
  EXPECT_EQ(FaceRecords(f.body), records);
  const EdgeSurvey back = Survey(f.body);
  EXPECT_EQ(back.other, 0);
  EXPECT_LE(back.worstPrecision, kPrecision);
  kfix::ExpectValid(f.body);
  QZ_tag_t bodies[2] = {f.body, f.profile};
  QZ_ENTITY_delete(2, bodies);
}

std::vector<FlangeCase> Table() {
  std::vector<FlangeCase> rows;
  for (double b : {45.0, 90.0, 135.0})
    for (double R : {1.0, 4.0})
      for (double K : {0.33, 0.5}) rows.push_back(FlangeCase{b, R, K});
  // The profile's gap to the edge, T / sin(theta) = 3, is R sin b: the builder takes it for a
  // profile tangent to the bend, cuts the plate's relief after the bend and joins the plate to
  // the tab at their coincident faces instead of uniting them.
  rows.push_back(FlangeCase{150, 6, 0.5});
  return rows;
}

std::string RowName(const ::testing::TestParamInfo<FlangeCase> &info) {
  const FlangeCase &c = info.param;
  return "b" + std::to_string(static_cast<int>(c.includedDegrees)) + "R" + std::to_string(static_cast<int>(c.R)) + "K" +
         std::to_string(static_cast<int>(c.K * 100));
}

INSTANTIATE_TEST_SUITE_P(Flanges, ExactBendTable, ::testing::ValuesIn(Table()), RowName);

// A radius below zero or no number is refused and the part stays as it was; a zero radius is the
// sharp bend of inner radius 2e-6.
TEST(ExactBend, RadiusIsRefusedOrSharp) {
  for (double radius : {-1.0, std::nan(""), HUGE_VAL}) {
    SCOPED_TRACE(radius);
    snap::Part before;
    Flange f = MakeFlange({90, 1, 0.5}, radius, &before);
    EXPECT_EQ(f.status, 900);
    EXPECT_EQ(snap::Diff(before, snap::Take(f.body)), "");
    QZ_tag_t bodies[2] = {f.body, f.profile};
    QZ_ENTITY_delete(2, bodies);
  }
  Flange f = MakeFlange({90, 0, 0.5});
  ASSERT_EQ(f.status, 0);
  // The bend's outer face: radius T + 2e-6 about the axis 2e-6 above the tab's top edge.
  const double axis[3] = {kEdgeX, 0, kT + 2e-6};
  EXPECT_NE(smparts::CylinderFace(f.body, kT + 2e-6, axis), 0);
  EXPECT_EQ(kfix::TypeOf(f.body), QZ_BODY_type_solid_c);
  kfix::ExpectValid(f.body);
  QZ_tag_t bodies[2] = {f.body, f.profile};
  QZ_ENTITY_delete(2, bodies);
}

// The sharp bend keeps its inner face of radius 2e-6 and the volume of that radius, every edge
// exact: from compute version 8 the flange unites at the session's precision, and at version 7
// the union's 1e-5 reach no longer closes the 2.8e-6 wide inner face onto one edge of tolerance
// 3e-6 (ten faces, not nine).
TEST(ExactBend, SharpBendKeepsItsInnerFace) {
  constexpr double r = 2e-6;
  for (const auto &[radius, version] : {std::pair{0.0, 8}, std::pair{1e-8, 8}, std::pair{0.0, 7}}) {
    SCOPED_TRACE(testing::Message() << "radius " << radius << " version " << version);
    Flange f = MakeFlange({90, 0, 0.5}, radius, nullptr, version);
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, f.body).size(), 10u);
    const double axis[3] = {kEdgeX, 0, kT + r};
    EXPECT_NE(smparts::CylinderFace(f.body, r, axis), 0);
    EXPECT_NE(smparts::CylinderFace(f.body, kT + r, axis), 0);
    // The straight leg starts r above the tab, where the bend ends.
    const double volume = kTabVolume + kW * (kPi / 2) * ((r + kT) * (r + kT) - r * r) / 2 + kW * kT * (kLeg - r);
    EXPECT_NEAR(kfix::Volume(f.body), volume, 1e-9 * volume);
    const EdgeSurvey s = Survey(f.body);
    EXPECT_EQ(s.other, 0);
    EXPECT_LE(s.worstPrecision, kPrecision);
    kfix::ExpectValid(f.body);
    QZ_tag_t bodies[2] = {f.body, f.profile};
    QZ_ENTITY_delete(2, bodies);
  }
}

}  // namespace

}  // namespace exact_bend_test
