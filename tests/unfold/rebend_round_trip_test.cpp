// Unbend then rebend through the exports: the folded part comes back, measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "cone_fixtures.h"
#include "drs_fixtures.h"
#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal_fixtures.h"
#include "sm_parts.h"
#include "taglist/tag_list.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/marker_attributes.h"
#include "tinsmith/zb_api.h"
#include "unfold/cylinder_refold.h"
#include "unfold/pair_arrays.h"
#include "unfold/rebend_driver.h"

namespace rebend_round_trip_test {

namespace {

constexpr double kPi = 3.141592653589793;

// The refold marks its pieces with this Props bit; the rest of the attribute comes back.
constexpr int kRefoldedProp = 0x400;

// The fields of the attribute with the status of each read (a flat face has no bend fields).
struct FaceAttribute {
  TWSMID id{}, otherId{}, face1{}, face2{};
  int layer = 0, type = 0, props = 0;
  double radius = 0, nf = 0, angle = 0;
  int status[10] = {};
};

FaceAttribute AttributeOf(QZ_tag_t face) {
  FaceAttribute a;
  int tag = 0;
  EXPECT_TRUE(TWSMGetFABAttributeTag(face, &tag)) << face;
  a.status[0] = TWSMFABAttrGetId(&tag, &a.id);
  a.status[1] = TWSMFABAttrGetOtherId(&tag, &a.otherId);
  a.status[2] = TWSMFABAttrGetFace1Id(&tag, &a.face1);
  a.status[3] = TWSMFABAttrGetFace2Id(&tag, &a.face2);
  a.status[4] = TWSMFABAttrGetLayer(&tag, &a.layer);
  a.status[5] = TWSMFABAttrGetAttribType(&tag, &a.type);
  a.status[6] = TWSMFABAttrGetProps(&tag, &a.props);
  a.status[7] = TWSMFABAttrGetRadius(&tag, &a.radius);
  a.status[8] = TWSMFABAttrGetNF(&tag, &a.nf);
  a.status[9] = TWSMFABAttrGetBendAngle(&tag, &a.angle);
  return a;
}

using IdKey = std::pair<int, int>;
IdKey KeyOf(const TWSMID &id) { return {id.word0, id.word1}; }

// Per SM id: the number of faces and the attribute of the first.
std::map<IdKey, std::pair<int, FaceAttribute>> AttributesById(QZ_tag_t body) {
  std::map<IdKey, std::pair<int, FaceAttribute>> out;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    int tag = 0;
    if (!TWSMGetFABAttributeTag(f, &tag)) continue;
    const FaceAttribute a = AttributeOf(f);
    auto [it, fresh] = out.try_emplace(KeyOf(a.id), 0, a);
    ++it->second.first;
  }
  return out;
}

void ExpectSameAttributes(const FaceAttribute &was, const FaceAttribute &now) {
  for (int i = 0; i < 10; ++i) EXPECT_EQ(was.status[i], now.status[i]) << "field " << i;
  EXPECT_TRUE(foldfix::SameId(was.otherId, now.otherId));
  EXPECT_TRUE(foldfix::SameId(was.face1, now.face1));
  EXPECT_TRUE(foldfix::SameId(was.face2, now.face2));
  EXPECT_EQ(was.layer, now.layer);
  EXPECT_EQ(was.type, now.type);
  EXPECT_EQ(was.radius, now.radius);
  EXPECT_EQ(was.nf, now.nf);
  EXPECT_NEAR(was.angle, now.angle, 1e-9);
  EXPECT_EQ(was.props & ~kRefoldedProp, now.props & ~kRefoldedProp);
}

std::vector<std::vector<double>> VertexPoints(QZ_tag_t face) {
  return foldfix::PointsOf(kfix::Ask(QZ_FACE_ask_vertices, face));
}

// The edge's curve, its class and its interval.
struct EdgeCurve {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_INTERVAL_t range{};
};

EdgeCurve CurveOf(QZ_tag_t edge) {
  EdgeCurve c;
  QZ_VECTOR_t ends[2];
  QZ_logical_t sense = QZ_LOGICAL_true;
  EXPECT_EQ(QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &c.curve, &c.klass, ends, &c.range, &sense), 0) << edge;
  return c;
}

bool NearPoint(const std::vector<double> &p, const std::vector<double> &q) {
  return std::fabs(p[0] - q[0]) < 1e-8 && std::fabs(p[1] - q[1]) < 1e-8 && std::fabs(p[2] - q[2]) < 1e-8;
}

// The faces of the id lie on cylinders of the radius about the axis through the point along y.
void ExpectCylinderAbout(QZ_tag_t body, const TWSMID &id, double radius, const double axisPoint[3]) {
  TAG_LIST faces;
  ASSERT_TRUE(TWSMConvertIDtoFace(body, id, &faces));
  ASSERT_GT(faces.valid_count(), 0);
  for (QZ_tag_t f : faces.to_vector()) {
    QZ_tag_t surf = 0;
    ASSERT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
    QZ_CYL_sf_t cyl{};
    ASSERT_EQ(QZ_CYL_ask(surf, &cyl), 0) << "face " << f << " is no cylinder";
    EXPECT_NEAR(cyl.radius, radius, 1e-8);
    EXPECT_NEAR(std::fabs(cyl.basis_set.axis.coord[1]), 1.0, 1e-8);
    EXPECT_NEAR(cyl.basis_set.location.coord[0], axisPoint[0], 1e-8);
    EXPECT_NEAR(cyl.basis_set.location.coord[2], axisPoint[2], 1e-8);
  }
}

// The areas of the faces that carry no sheet-metal attribute (the sides and ends), in order.
std::vector<double> UnmarkedFaceAreas(QZ_tag_t body) {
  std::vector<double> areas;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    int tag = 0;
    if (!TWSMGetFABAttributeTag(f, &tag)) areas.push_back(kbt::Area(f));
  }
  std::sort(areas.begin(), areas.end());
  return areas;
}

struct Bend {
  QZ_tag_t outer, inner;
  double outerRadius, axisPoint[3];
};

// Unbends the bends from the stationary face, rebends them by their flat faces found by SM id
// and measures the part against what it was.
void RoundTrip(QZ_tag_t body, QZ_tag_t stationary, const std::vector<Bend> &bends, double volume, int version) {
  const auto attributes = AttributesById(body);
  const auto stationaryPoints = VertexPoints(stationary);
  const std::size_t faces = kfix::Ask(QZ_BODY_ask_faces, body).size();
  const std::vector<double> sideAreas = UnmarkedFaceAreas(body);
  ASSERT_GE(attributes.size(), 2 + 2 * bends.size());
  ASSERT_FALSE(stationaryPoints.empty());
  const TWSMID stationaryId = foldfix::IdOf(stationary);
  std::vector<TWSMID> bendIds, innerIds;
  std::vector<int32_t> tags;
  for (const Bend &b : bends) {
    bendIds.push_back(foldfix::IdOf(b.outer));
    innerIds.push_back(foldfix::IdOf(b.inner));
    tags.push_back(b.outer);
  }
  ASSERT_EQ(ZB_api_unbend(body, stationary, 1.0, tags.data(), static_cast<int32_t>(tags.size()), version, 1, 0, 0), 0);

  std::vector<int32_t> flat;
  for (const TWSMID &id : bendIds) {
    TAG_LIST found;
    ASSERT_TRUE(TWSMConvertIDtoFace(body, id, &found));
    ASSERT_GT(found.valid_count(), 0);
    flat.push_back(found.to_vector().front());
  }
  TAG_LIST stationaryNow;
  ASSERT_TRUE(TWSMConvertIDtoFace(body, stationaryId, &stationaryNow));
  ASSERT_GT(stationaryNow.valid_count(), 0);
  ASSERT_EQ(ZB_api_rebend(flat.data(), static_cast<uint32_t>(flat.size()), stationaryNow.to_vector().front(), 1.0,
                          body, version, 1, 0, 0),
            0);

  EXPECT_EQ(kfix::TypeOf(body), QZ_BODY_type_solid_c);
  kfix::ExpectValid(body);
  // Each side comes back one face, as the part had it: the bend's side faces merge with the
  // flanges' in their plane (an arc's side fitted 4e-11 off its plane left the far side in three).
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body).size(), faces);
  const std::vector<double> sideAreasNow = UnmarkedFaceAreas(body);
  ASSERT_EQ(sideAreasNow.size(), sideAreas.size());
  for (std::size_t i = 0; i < sideAreas.size(); ++i) EXPECT_NEAR(sideAreasNow[i], sideAreas[i], 1e-9) << i;
  // Lines and circles of the refolded bends are exact: the volume comes back to a few 1e-12.
  EXPECT_NEAR(kfix::Volume(body), volume, 1e-9 * volume);
  for (std::size_t i = 0; i < bends.size(); ++i) {
    ExpectCylinderAbout(body, bendIds[i], bends[i].outerRadius, bends[i].axisPoint);
    ExpectCylinderAbout(body, innerIds[i], bends[i].outerRadius - 1.0, bends[i].axisPoint);
  }
  std::vector<std::vector<double>> now;
  TAG_LIST stationaryAfter;
  ASSERT_TRUE(TWSMConvertIDtoFace(body, stationaryId, &stationaryAfter));
  for (QZ_tag_t f : stationaryAfter.to_vector())
    for (const auto &p : VertexPoints(f)) now.push_back(p);
  for (const auto &p : stationaryPoints) {
    bool found = false;
    for (const auto &q : now) found = found || NearPoint(p, q);
    EXPECT_TRUE(found) << p[0] << " " << p[1] << " " << p[2];
  }
  const auto after = AttributesById(body);
  ASSERT_EQ(after.size(), attributes.size());
  for (const auto &[key, was] : attributes) {
    const auto it = after.find(key);
    ASSERT_NE(it, after.end()) << key.first << "/" << key.second;
    EXPECT_EQ(it->second.first, was.first) << key.first << "/" << key.second;
    ExpectSameAttributes(was.second, it->second.second);
  }
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    int tag = 0;
    if (TWSMGetFABAttributeTag(f, &tag)) {
      EXPECT_TRUE(foldfix::TmatsNear(foldfix::RefoldMatOf(f), TWMathIdentityTmat())) << f;
    }
  }
}

// One part of the round trip: built by the row, unbent and rebent at the version.
struct Part {
  QZ_tag_t body, stationary;
  std::vector<Bend> bends;
};

struct RoundTripRow {
  const char *name;
  Part (*make)();
  double volume;
};

Part Bracket() {
  const smfix::LBracket l = smfix::MakeLBracket(48, 28, 20);
  return Part{l.body, l.outerFlat1, {Bend{l.outerBend, l.innerBend, 2.0, {0, 0, 2}}}};
}

Part BracketWithNeutralFactor03() {
  const Part p = Bracket();
  for (const Bend &b : p.bends)
    for (QZ_tag_t f : {b.outer, b.inner}) EXPECT_EQ(TWSMSetSMNeutralFactor(f, 0.3), 0);
  return p;
}

Part Channel() {
  const foldfix::UChannel u = foldfix::MakeChannel(56, 28, 18, 20);
  return Part{u.body,
              u.outerBase,
              {Bend{u.outerBendA, u.innerBendA, 2.0, {56, 0, 2}}, Bend{u.outerBendB, u.innerBendB, 2.0, {0, 0, 2}}}};
}

Part SmallBracket() {
  const smfix::LBracket l = smfix::MakeLBracket();
  return Part{l.body, l.outerFlat1, {Bend{l.outerBend, l.innerBend, 2.0, {0, 0, 2}}}};
}

Part SmallChannel() {
  const foldfix::UChannel u = foldfix::MakeChannel(10, 10, 10, 10);
  return Part{u.body,
              u.outerBase,
              {Bend{u.outerBendA, u.innerBendA, 2.0, {10, 0, 2}}, Bend{u.outerBendB, u.innerBendB, 2.0, {0, 0, 2}}}};
}

// The 10-wide parts are those whose far side came back in three faces before the bend's side
// faces went onto their arcs' planes (the 20-wide ones merged by the luck of the fit).
const RoundTripRow kRows[] = {
    {"SmallBracket", SmallBracket, 200 + 7.5 * kPi},
    {"SmallChannel", SmallChannel, 300 + 15 * kPi},
    {"Bracket", Bracket, 1567.12388980},
    {"BracketK03", BracketWithNeutralFactor03, 1567.12388980},
    {"Channel", Channel, 2134.24777961},
};

class RebendRoundTrip : public ::testing::TestWithParam<std::tuple<RoundTripRow, int>> {};

std::string RowName(const ::testing::TestParamInfo<std::tuple<RoundTripRow, int>> &info) {
  return std::string(std::get<0>(info.param).name) + "V" + std::to_string(std::get<1>(info.param));
}

TEST_P(RebendRoundTrip, ThePartFoldsBackAsItWas) {
  const auto &[row, version] = GetParam();
  const Part p = row.make();
  RoundTrip(p.body, p.stationary, p.bends, row.volume, version);
}

INSTANTIATE_TEST_SUITE_P(PartsAndVersions, RebendRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(kRows), ::testing::Values(1, 2)),
                         RowName);

// From version 3 the flat bend face is refolded through a sheet made from it, consumed by the loop
// step; version 4 unbends all bends in one pass.
INSTANTIATE_TEST_SUITE_P(PartsAtVersion3, RebendRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(kRows), ::testing::Values(3, 4)), RowName);

// Boxes of the kernel take in the tolerances of edges and vertices (1e-7 after a boolean).
constexpr double kBoxTolerance = 1e-6;

// The faces of the body that lie inside the box, with their own boxes and areas.
std::vector<std::pair<QZ_BOX_t, double>> FacesInside(QZ_tag_t body, const double lo[3], const double hi[3]) {
  std::vector<std::pair<QZ_BOX_t, double>> out;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    const QZ_BOX_t b = ktest::Box(f);
    bool inside = true;
    for (int k = 0; k < 3; ++k)
      inside = inside && b.coord[k] > lo[k] - kBoxTolerance && b.coord[k + 3] < hi[k] + kBoxTolerance;
    if (inside) out.emplace_back(b, kbt::Area(f));
  }
  return out;
}

void ExpectSameBox(const QZ_BOX_t &was, const QZ_BOX_t &now, double tolerance) {
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(was.coord[k], now.coord[k], tolerance) << "coordinate " << k;
}


// The ring from radius 1.5 to 3 about the bend axis (along y through (0, 0, 2)), y from y0 to
// y0 + length, less x < 0.5: the pocket tools below cut it down further.
QZ_tag_t PocketRing(double y0, double length) {
  const QZ_AXIS2_sf_t axis{{{0, y0, 2}}, {{0, 1, 0}}, {{1, 0, 0}}};
  QZ_tag_t ring = 0, core = 0;
  EXPECT_EQ(QZ_BODY_create_solid_cyl(3, length, &axis, &ring), 0);
  EXPECT_EQ(QZ_BODY_create_solid_cyl(1.5, length, &axis, &core), 0);
  EXPECT_EQ(smparts::Boolean(ring, {core}, QZ_boolean_subtract_c), 0);
  const QZ_tag_t across = kbt::Block(2.5, length + 2, 4, 1.75, y0 + length / 2, -1);
  EXPECT_EQ(smparts::Boolean(ring, {across}, QZ_boolean_intersect_c), 0);
  return ring;
}

// The pocket with its wall z = 1.5 turned into the radial plane 60 degrees round from the flat
// (u cos 60 <= v sin 60, u and v the distances from the axis across and down): one
// wall leans, the other stands square to the bend.
smfix::LBracket OneWallLeaningPocketBracket() {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t ring = PocketRing(3, 4);
  const QZ_tag_t below = kbt::Block(10, 20, 10, -5, 5, -3);  // x <= 0 about the axis
  const QZ_VECTOR_t position{{0, 0, 2}}, y{{0, 1, 0}};
  QZ_tag_t turn = 0;
  EXPECT_EQ(QZ_TRANSF_create_rotation(&position, &y, -kPi / 3, &turn), 0);
  EXPECT_EQ(QZ_BODY_transform(below, turn, 1e-8), 0);
  (void)QZ_ENTITY_delete(1, &turn);
  EXPECT_EQ(smparts::Boolean(ring, {below}, QZ_boolean_intersect_c), 0);
  EXPECT_EQ(smparts::Boolean(l.body, {ring}, QZ_boolean_subtract_c), 0);
  return l;
}

smfix::LBracket PocketBracket() { return smfix::MakePocketBracket().l; }

// The part of the ring 1.5 <= r <= 2 with u >= c = 0.5 and v >= c, per unit length:
// F(rho) = rho^2 / 2 (acos(c / rho) - asin(c / rho)) - c (sqrt(rho^2 - c^2) - c) is the part of
// the disc of radius rho, the area F(2) - F(1.5) = 0.8672197563.
double BothWallsArea() {
  const auto F = [](double rho) {
    const double c = 0.5;
    return rho * rho / 2 * (std::acos(c / rho) - std::asin(c / rho)) - c * (std::sqrt(rho * rho - c * c) - c);
  };
  return F(2) - F(1.5);
}

// The part of the ring with u >= c = 0.5 and the angle from v at most pi / 3: the integral of
// (pi / 3 - asin(c / r)) r dr from 1.5 to 2, with G(r) = r^2 / 2 asin(c / r) + c / 2
// sqrt(r^2 - c^2) the integral of r asin(c / r): pi / 3 (2^2 - 1.5^2) / 2 - (G(2) - G(1.5))
// = 0.6626843425.
double OneWallArea() {
  const auto G = [](double r) {
    const double c = 0.5;
    return r * r / 2 * std::asin(c / r) + c / 2 * std::sqrt(r * r - c * c);
  };
  return kPi / 3 * (4 - 2.25) / 2 - (G(2) - G(1.5));
}

struct PocketRow {
  const char *name;
  smfix::LBracket (*make)();
  double (*area)();  // of the pocket's cross-section
};

// The row's part unbent and rebent at the version: the round trip (with its face count), its box
// and the pocket's faces where they were.
void PocketRoundTrip(const PocketRow &row, int version) {
  const double pocketLo[3] = {0.5, 3, 0}, pocketHi[3] = {2, 7, 1.5};
  const double volume = 200 + 7.5 * kPi - 4 * row.area();
  const smfix::LBracket l = row.make();
  ASSERT_NEAR(kfix::Volume(l.body), volume, 1e-9);
  const QZ_BOX_t was = ktest::Box(l.body);
  const auto pocket = FacesInside(l.body, pocketLo, pocketHi);
  ASSERT_EQ(pocket.size(), 5u);  // floor, two walls, two end walls
  RoundTrip(l.body, l.outerFlat1, {Bend{l.outerBend, l.innerBend, 2.0, {0, 0, 2}}}, volume, version);
  ExpectSameBox(was, ktest::Box(l.body), kBoxTolerance);
  // The floor, the walls and the end walls where they were, each of its own size.
  const auto back = FacesInside(l.body, pocketLo, pocketHi);
  ASSERT_EQ(back.size(), pocket.size());
  for (const auto &[box, area] : pocket) {
    int twins = 0;
    for (const auto &[b, a] : back) {
      bool same = std::fabs(a - area) < 1e-9;
      for (int k = 0; k < 6; ++k) same = same && std::fabs(b.coord[k] - box.coord[k]) < kBoxTolerance;
      twins += same;
    }
    EXPECT_EQ(twins, 1) << "face of area " << area << " from " << box.coord[0] << " " << box.coord[1] << " "
                        << box.coord[2];
  }
}

// A pocket 0.5 deep in the outer bend, y from 3 to 7, its floor of radius 1.5 about the bend
// axis and walls that lean: the planes x = 0.5 and z = 1.5, or x = 0.5 and a square radial
// wall. The flat carries a leaning wall as a chamfer beside the floor's slab; the refold gives
// back the material between each leaning wall and the square hole the opening makes, so the
// pocket comes back as it was. By hand: the bracket is 200 + the quarter ring
// (pi / 4)(2^2 - 1^2) 10 = 7.5 pi, less 4 times the pocket's cross-section (220.0930658768 and
// 220.9112075321).
TEST(RebendRoundTrip, APocketWithLeaningWallsInTheBendFoldsBackWithIt) {
  const PocketRow rows[] = {
      {"both walls leaning", PocketBracket, BothWallsArea},
      {"one wall leaning", OneWallLeaningPocketBracket, OneWallArea},
  };
  for (int version : {3, 4})
    for (const PocketRow &row : rows) {
      SCOPED_TRACE(std::string(row.name) + " v" + std::to_string(version));
      PocketRoundTrip(row, version);
    }
}

// The pocket run out through the side of the bend (y from -1): its opening is part of the bend
// face's outer boundary, not a hole over a floor, so the refold has nothing to rebuild its
// leaning walls against (without the refusal: status 0 and 212.3749 against 217.4914).
smfix::LBracket SidePocketBracket() {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t ring = PocketRing(-1, 8);
  EXPECT_EQ(smparts::Boolean(ring, {kbt::Block(2.5, 10, 2.5, 1.75, 3, -1)}, QZ_boolean_intersect_c), 0);
  EXPECT_EQ(smparts::Boolean(l.body, {ring}, QZ_boolean_subtract_c), 0);
  return l;
}

struct RefusedRow {
  const char *name;
  smfix::LBracket (*make)();
  const char *failingCall;  // a kernel call made to fail in the rebend, or none
};

// From version 3, where faces lying on the bend are refolded, leaning walls the refold cannot
// give back are refused, and so is a pocket whose filler the kernel does not build: the rebend
// answers 900 and leaves the flat as it was.
TEST(RebendRoundTrip, LeaningWallsNotGivenBackAreRefusedAndTheFlatKept) {
  const RefusedRow rows[] = {
      {"pocket open at the side", SidePocketBracket, nullptr},
      {"filler not extruded", PocketBracket, "QZ_BODY_extrude"},
  };
  for (const RefusedRow &row : rows)
    for (int version : {3, 4}) {
      SCOPED_TRACE(std::string(row.name) + " v" + std::to_string(version));
      const smfix::LBracket l = row.make();
      foldfix::UnbentBracket u = foldfix::UnbendBracket(l, version);
      ASSERT_EQ(u.status, 0);
      ASSERT_NE(u.bend, 0);
      ASSERT_NE(u.stationary, 0);
      const snap::Part before = snap::Take(l.body);
      if (row.failingCall) {
        ASSERT_EQ(QZ_TEST_fail_next(row.failingCall, QZ_ERROR_bad_argument), 0);
      }
      EXPECT_EQ(ZB_api_rebend(&u.bend, 1, u.stationary, 1.0, l.body, version, 1, 0, 0), 900);
      ASSERT_EQ(QZ_TEST_clear_failures(), 0);
      EXPECT_EQ(snap::Diff(before, snap::Take(l.body)), "");
    }
}

// A kernel move that fails inside the rebend leaves the flat exactly as the unbend left it.
TEST(RebendRoundTrip, AFailedMoveLeavesTheFlatAsItWas) {
  const smfix::LBracket l = smfix::MakeLBracket(48, 28, 20);
  const TWSMID bendId = foldfix::IdOf(l.outerBend), stationaryId = foldfix::IdOf(l.outerFlat1);
  const int32_t bends[1] = {l.outerBend};
  ASSERT_EQ(ZB_api_unbend(l.body, l.outerFlat1, 1.0, bends, 1, 1, 1, 0, 0), 0);
  TAG_LIST flat, stationary;
  ASSERT_TRUE(TWSMConvertIDtoFace(l.body, bendId, &flat));
  ASSERT_TRUE(TWSMConvertIDtoFace(l.body, stationaryId, &stationary));
  ASSERT_GT(flat.valid_count(), 0);
  ASSERT_GT(stationary.valid_count(), 0);
  const int32_t flatBends[1] = {flat.to_vector().front()};
  const snap::Part before = snap::Take(l.body);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_transform", QZ_ERROR_bad_argument), 0);
  EXPECT_EQ(ZB_api_rebend(flatBends, 1, stationary.to_vector().front(), 1.0, l.body, 2, 1, 0, 0), 900);
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(l.body)), "");
}

// The 48/28 bracket unbent from its first flange, its flat bend face found again by SM id.
struct UnbentBracket {
  smfix::LBracket l;
  TWSMID bendId{};
  QZ_tag_t flatBend = 0;
};

UnbentBracket UnbendBracket() {
  UnbentBracket u{smfix::MakeLBracket(48, 28, 20)};
  u.bendId = foldfix::IdOf(u.l.outerBend);
  const int32_t bends[1] = {u.l.outerBend};
  EXPECT_EQ(ZB_api_unbend(u.l.body, u.l.outerFlat1, 1.0, bends, 1, 1, 1, 0, 0), 0);
  TAG_LIST flat;
  if (TWSMConvertIDtoFace(u.l.body, u.bendId, &flat) && flat.valid_count() == 1) u.flatBend = flat.to_vector().front();
  return u;
}

// The flat bend of the unbent bracket refolds into the quarter tube of radii 1 and 2 against the
// stationary flange: x 0..2, z 0..2, 20 wide, volume 15 pi. Its arcs go back as exact circles
// (fitted ones left it 2e-6 short at version 1 and 2.9e-5 over at version 3, where the sheet is
// made from the face).
TEST(RebendRoundTrip, TheFlatBendRefoldsIntoTheQuarterTube) {
  for (unsigned version : {1u, 3u}) {
    SCOPED_TRACE(version);
    const UnbentBracket u = UnbendBracket();
    ASSERT_NE(u.flatBend, 0);
    TAG_LIST out;
    PartOutcome outcome;
    ASSERT_TRUE(TWSMRefoldBend(&outcome, u.flatBend, u.l.body, 1.0, 0, 31, 0, &out, 0, version, 0, 0).Success());
    ASSERT_GT(out.valid_count(), 0);
    double volume = 0;
    for (QZ_tag_t b : out.to_vector()) {
      volume += kfix::Volume(b);
      QZ_BOX_t box{};
      ASSERT_EQ(QZ_TOPOL_find_box(b, &box), 0);
      const double lo[3] = {0, 0, 0}, hi[3] = {2, 20, 2};
      for (int k = 0; k < 3; ++k) {
        EXPECT_GE(box.coord[k], lo[k] - 1e-5) << k;
        EXPECT_LE(box.coord[3 + k], hi[k] + 1e-5) << k;
      }
    }
    EXPECT_NEAR(volume, 15 * kPi, 1e-9 * 15 * kPi);
  }
}

// A hole through the middle of the unbent bracket's flat bend, square 0.8 across or round of
// radius 0.4: the refold builds it into the quarter tube as a radial hole. With the neutral
// radius 1.5 the middle of radii 1 and 2, the tube loses the hole's flat area times its
// thickness. Version 3 makes each loop's sheet from the face's own sheet.
struct HoleCase {
  unsigned version;
  bool round;
};

class HoledBendRefold : public ::testing::TestWithParam<HoleCase> {};

constexpr double kHoleRadius = 0.4, kHoleSide = 0.8;

TEST_P(HoledBendRefold, TheFlatBendWithAHoleRefoldsIntoTheTubeWithTheHole) {
  const HoleCase hole = GetParam();
  const UnbentBracket u = UnbendBracket();
  const smfix::LBracket &l = u.l;
  const TWSMID bendId = u.bendId;
  ASSERT_NE(u.flatBend, 0);
  TAG_LIST out;
  const QZ_BOX_t box = ktest::Box(u.flatBend);
  int thin = 0;
  for (int k = 1; k < 3; ++k)
    if (box.coord[3 + k] - box.coord[k] < box.coord[3 + thin] - box.coord[thin]) thin = k;
  QZ_AXIS2_sf_t basis{};
  for (int k = 0; k < 3; ++k) basis.location.coord[k] = (box.coord[k] + box.coord[3 + k]) / 2;
  const double centreY = basis.location.coord[1];
  basis.location.coord[thin] -= 5;
  basis.axis.coord[thin] = 1;
  basis.ref_direction.coord[(thin + 1) % 3] = 1;
  QZ_tag_t pin = 0;
  if (hole.round) {
    ASSERT_EQ(QZ_BODY_create_solid_cyl(kHoleRadius, 10, &basis, &pin), 0);
  } else {
    ASSERT_EQ(QZ_BODY_create_solid_block(kHoleSide, kHoleSide, 10, &basis, &pin), 0);
  }
  QZ_BODY_boolean_o_t options;
  ASSERT_EQ(QZ_BODY_boolean_o_m(&options), 0);
  options.function = QZ_boolean_subtract_c;
  int nBodies = 0;
  QZ_tag_t *bodies = nullptr;
  ASSERT_EQ(QZ_BODY_boolean(l.body, 1, &pin, &options, &nBodies, &bodies), 0);
  QZ_MEMORY_free(bodies);
  ASSERT_EQ(nBodies, 1);
  TAG_LIST holed;
  ASSERT_TRUE(TWSMConvertIDtoFace(l.body, bendId, &holed));
  ASSERT_EQ(holed.valid_count(), 1);
  ASSERT_EQ(kfix::Ask(QZ_FACE_ask_loops, holed.to_vector().front()).size(), 2u);
  PartOutcome outcome;
  ASSERT_TRUE(TWSMRefoldBend(&outcome, holed.to_vector().front(), l.body, 1.0, 0, 31, 0, &out, 0, hole.version, 0, 0)
                  .Success());
  ASSERT_EQ(out.valid_count(), 1);
  const QZ_tag_t tube = out.to_vector().front();
  kfix::ExpectValid(tube);
  const QZ_BOX_t tubeBox = ktest::Box(tube);
  const double lo[3] = {0, 0, 0}, hi[3] = {2, 20, 2};
  for (int k = 0; k < 3; ++k) {
    EXPECT_GE(tubeBox.coord[k], lo[k] - 1e-5) << k;
    EXPECT_LE(tubeBox.coord[3 + k], hi[k] + 1e-5) << k;
  }
  // The two layer faces, the cylinders of radii 1 and 2 about the bend axis (the line y-wise
  // through x 0, z 2), each keep one hole: an outer loop and one inner loop. The hole's edges lie
  // on their layer's cylinder and, developed at the neutral radius about the middle of the bend,
  // trace the flat hole. (A round hole's wall is one face with a loop at each rim: not a layer.)
  const auto onLayer = [](QZ_tag_t f) {
    QZ_tag_t surf = 0;
    QZ_CYL_sf_t cyl{};
    if (QZ_FACE_ask_surf(f, &surf) || QZ_CYL_ask(surf, &cyl)) return false;
    return std::min(std::fabs(cyl.radius - 1), std::fabs(cyl.radius - 2)) < 1e-8 &&
           std::fabs(cyl.basis_set.location.coord[0]) < 1e-8 && std::fabs(cyl.basis_set.location.coord[2] - 2) < 1e-8;
  };
  int holedFaces = 0;
  double offCylinder = 0, offHole = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, tube)) {
    const auto loops = kfix::Ask(QZ_FACE_ask_loops, f);
    if (loops.size() != 2 || !onLayer(f)) continue;
    ++holedFaces;
    for (QZ_tag_t loop : loops) {
      int type = 0;
      ASSERT_EQ(QZ_LOOP_ask_type(loop, &type), 0);
      if (type != QZ_LOOP_type_inner_c) continue;
      for (QZ_tag_t fin : kfix::Ask(QZ_LOOP_ask_fins, loop)) {
        QZ_tag_t edge = 0;
        ASSERT_EQ(QZ_FIN_ask_edge(fin, &edge), 0);
        const auto [curve, klass, range] = CurveOf(edge);
        for (int i = 0; i <= 64; ++i) {
          QZ_VECTOR_t p[1];
          ASSERT_EQ(QZ_CURVE_eval(curve, range.value[0] + (range.value[1] - range.value[0]) * i / 64, 0, p), 0);
          const double x = p[0].coord[0], z = p[0].coord[2] - 2, r = std::hypot(x, z);
          offCylinder = std::max(offCylinder, std::min(std::fabs(r - 1), std::fabs(r - 2)));
          const double along = 1.5 * (std::atan2(-z, x) - kPi / 4);
          const double across = p[0].coord[1] - centreY;
          const double off = hole.round ? std::fabs(std::hypot(along, across) - kHoleRadius)
                                        : std::min(std::fabs(std::fabs(along) - kHoleSide / 2),
                                                   std::fabs(std::fabs(across) - kHoleSide / 2));
          offHole = std::max(offHole, off);
        }
      }
    }
  }
  EXPECT_EQ(holedFaces, 2);
  // A square hole's edges are exact lines and circles; a round one's are traced from its exact
  // form in the cylinder's parameters within 1e-7 (measured 3.9e-8 off the cylinder, 6.5e-8 off
  // the developed circle).
  EXPECT_LT(offCylinder, 1e-7);
  EXPECT_LT(offHole, 1e-7);
  const double area = hole.round ? kPi * kHoleRadius * kHoleRadius : kHoleSide * kHoleSide;
  const double expected = 15 * kPi - area;
  EXPECT_NEAR(kfix::Volume(tube), expected, 1e-9 * expected);
}

// A round hole's loop is one closed curve on the cylinder (measured: volume 15 pi - 0.16 pi
// within 4e-11).
INSTANTIATE_TEST_SUITE_P(Holes, HoledBendRefold,
                         ::testing::Values(HoleCase{1, false}, HoleCase{3, false}, HoleCase{1, true},
                                           HoleCase{3, true}),
                         [](const ::testing::TestParamInfo<HoleCase> &info) {
                           return std::string(info.param.round ? "Round" : "Square") + "V" +
                                  std::to_string(info.param.version);
                         });

// ---- the boundary sheet on the cylinder ---------------------------------------------------

// A flat strip in the refold frame, developed by rho * developed along x and 5 wide in y,
// refolded onto the cylinder of radius 2 about the y axis and placed: its face lies on that
// cylinder about (0, y, axisZ), its box is the swept arc and its normal at the strip's first
// corner line (0, 2.5, startZ) points away from the axis along z.
struct BoundaryRow {
  double angle, developed;
  double lo[3], hi[3];
  double axisZ, startZ, normalZ;
};

class BoundaryOnCylinder : public ::testing::TestWithParam<BoundaryRow> {};

TEST_P(BoundaryOnCylinder, TheStripLiesOnTheBendCylinder) {
  const BoundaryRow row = GetParam();
  const double R = 2, rho = 1.5, length = rho * row.developed;
  const QZ_tag_t sheet = kbt::SheetZ(length, 5, length / 2, 2.5, 0);
  int out = 0;
  ASSERT_TRUE(TWSMRefoldBoundaryBody(nullptr, sheet, R, rho, row.angle, 1.0, nullptr, nullptr, 0, 0, nullptr, &out)
                  .Success());
  ASSERT_NE(out, 0);
  const auto faces = kfix::Ask(QZ_BODY_ask_faces, out);
  ASSERT_EQ(faces.size(), 1u);
  QZ_tag_t surf = 0;
  QZ_CYL_sf_t cyl{};
  ASSERT_EQ(QZ_FACE_ask_surf(faces[0], &surf), 0);
  ASSERT_EQ(QZ_CYL_ask(surf, &cyl), 0);
  EXPECT_NEAR(cyl.radius, R, 1e-8);
  EXPECT_NEAR(cyl.basis_set.location.coord[0], 0, 1e-8);
  EXPECT_NEAR(cyl.basis_set.location.coord[2], row.axisZ, 1e-8);
  QZ_BOX_t box{};
  ASSERT_EQ(QZ_TOPOL_find_box(out, &box), 0);
  // The kernel's box encloses a curved face with a margin of a few 1e-6.
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(box.coord[k], row.lo[k], 1e-5) << k;
    EXPECT_NEAR(box.coord[3 + k], row.hi[k], 1e-5) << k;
  }
  double normal[3] = {0, 0, 0};
  const double start[3] = {0, 2.5, row.startZ};
  QZ_tag_t face = faces[0];
  ASSERT_EQ(TWGetFaceNormalAtPoint(face, start, normal), 1);
  EXPECT_NEAR(normal[2], row.normalZ, 1e-8);
  // The sides along the axis are lines and those across the bend circles of radius 2, exactly.
  int lines = 0, circles = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, out)) {
    const auto [curve, klass, range] = CurveOf(e);
    if (klass == QZ_CLASS_line) ++lines;
    if (klass != QZ_CLASS_circle) continue;
    ++circles;
    QZ_CIRCLE_sf_t circle{};
    ASSERT_EQ(QZ_CIRCLE_ask(curve, &circle), 0);
    EXPECT_NEAR(circle.radius, R, 1e-12);
    EXPECT_NEAR(circle.basis_set.location.coord[0], 0, 1e-12);
    EXPECT_NEAR(circle.basis_set.location.coord[2], row.axisZ, 1e-12);
  }
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(circles, 2);
}

// Exactly pi is refolded as it is; 1.5 pi is refolded by 0.5 pi on the sheet turned over about x,
// turned back and shifted down by the thickness.
INSTANTIATE_TEST_SUITE_P(Angles, BoundaryOnCylinder,
                         ::testing::Values(BoundaryRow{kPi / 2, kPi / 2, {0, 0, -2}, {2, 5, 0}, -2, 0, 1},
                                           BoundaryRow{kPi, kPi, {0, 0, -4}, {2, 5, 0}, -2, 0, 1},
                                           BoundaryRow{1.5 * kPi, kPi / 2, {0, 0, -1}, {2, 5, 1}, 1, -1, -1}));

// A parallelogram whose slanted sides rise 4 over a quarter of the neutral arc: those sides
// become helices on the cylinder, and their new edges carry the map-curve kind 1; the sheet keeps
// its developed area scaled from the neutral radius to the cylinder's.
TEST(BoundaryOnCylinder, SlantedSidesBecomeHelicesWithTheirMapCurve) {
  const double R = 2, rho = 1.5, length = rho * kPi / 2;
  const kbt::PolygonSheet flat = kbt::MakePolygonSheet({{0, 0, 0}, {length, 4, 0}, {length, 9, 0}, {0, 5, 0}});
  ASSERT_NE(flat.sheet, 0);
  int out = 0;
  ASSERT_TRUE(
      TWSMRefoldBoundaryOnCylinder(nullptr, flat.sheet, R, rho, kPi / 2, 1.0, nullptr, nullptr, 0, 0, nullptr, &out)
          .Success());
  kfix::ExpectValid(out);
  int helices = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, out)) {
    double a[3], b[3];
    ASSERT_TRUE(TW_EDGE_ask_end_points(e, a, b));
    int kind = 0;
    const bool mapped = TWSMGetMapCurveKind(e, &kind) == 0 && kind == 1;
    const bool slanted = std::fabs(std::fabs(a[1] - b[1]) - 4) < 1e-8;
    EXPECT_EQ(mapped, slanted) << e;
    if (slanted) ++helices;
  }
  EXPECT_EQ(helices, 2);
  const auto faces = kfix::Ask(QZ_BODY_ask_faces, out);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_NEAR(kbt::Area(faces[0]), 5 * length * R / rho, 1e-6);
}

// A flat disc of radius 0.4 about the middle of a quarter of the neutral arc: its boundary
// becomes a closed curve on the cylinder and the sheet a patch of it with the disc's area
// scaled from the neutral radius to the cylinder's (measured 2e-9 off: the closed curve is traced
// from its exact form within 1e-7).
TEST(BoundaryOnCylinder, ADiscBecomesAPatchOfTheCylinder) {
  const double R = 2, rho = 1.5, r = 0.4;
  const QZ_AXIS2_sf_t basis{{{rho * kPi / 4, 2.5, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t disc = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_circle(r, &basis, &disc), 0);
  int out = 0;
  ASSERT_TRUE(
      TWSMRefoldBoundaryOnCylinder(nullptr, disc, R, rho, kPi / 2, 1.0, nullptr, nullptr, 0, 0, nullptr, &out)
          .Success());
  kfix::ExpectValid(out);
  const auto faces = kfix::Ask(QZ_BODY_ask_faces, out);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_NEAR(kbt::Area(faces[0]), kPi * r * r * R / rho, 1e-8);
}

// The bend-line mark of a flat edge moves to its refolded edge, a model edge of a bend plug
// gives its refolded edge its kind and the plug marker, and the edge map follows.
TEST(BoundaryOnCylinder, TheBendLineMarkAndTheEdgeMapFollowTheRefoldedEdge) {
  const double rho = 1.5, length = rho * kPi / 2;
  const QZ_tag_t sheet = kbt::SheetZ(length, 5, length / 2, 2.5, 0);
  const auto edges = kfix::Ask(QZ_BODY_ask_edges, sheet);
  ASSERT_EQ(edges.size(), 4u);
  ASSERT_EQ(KrMSMPutAttribute(edges[0], 10009), 0);
  // The edges of a second strip stand for the edges of the flat model; they are only carried.
  const auto model = kfix::Ask(QZ_BODY_ask_edges, kbt::SheetZ(length, 5, length / 2, 2.5, 3));
  ASSERT_EQ(TWSMPutMapCurveAttribute(model[1], 7), 0);
  TWTagPairArray pairs;
  for (std::size_t i = 0; i < edges.size(); ++i) pairs.Add(model[i], edges[i]);
  int out = 0;
  ASSERT_TRUE(
      TWSMRefoldBoundaryOnCylinder(nullptr, sheet, 2, rho, kPi / 2, 1.0, nullptr, nullptr, 0, 0, &pairs, &out).Success());
  int value = 0;
  EXPECT_FALSE(KrMSMGetAttribute(edges[0], &value));
  EXPECT_EQ(pairs.data[0].first, model[0]);
  const int moved = pairs.data[0].second;
  ASSERT_NE(moved, edges[0]);
  EXPECT_TRUE(kbt::Contains(kfix::Ask(QZ_BODY_ask_edges, out), moved));
  ASSERT_TRUE(KrMSMGetAttribute(moved, &value));
  EXPECT_EQ(value, 10009);
  const int plug = pairs.data[1].second;
  ASSERT_TRUE(kbt::Contains(kfix::Ask(QZ_BODY_ask_edges, out), plug));
  int kind = 0;
  ASSERT_EQ(TWSMGetMapCurveKind(plug, &kind), 0);
  EXPECT_EQ(kind, 7);
  ASSERT_TRUE(KrMSMGetAttribute(plug, &value));
  EXPECT_EQ(value, 10608);
  pairs.RemoveAll();
}

}  // namespace


namespace {

// Unbends the part's bend from the stationary face at the version and rebends it by its flat
// face: the volume and the sheet-metal attributes come back, and the body stays one valid solid.
void SurfaceBendRoundTrip(QZ_tag_t body, QZ_tag_t stationary, QZ_tag_t bend, double volume, double volumeTolerance,
                          int version) {
  const auto attributes = AttributesById(body);
  const TWSMID stationaryId = foldfix::IdOf(stationary), bendId = foldfix::IdOf(bend);
  const int32_t bends[1] = {bend};
  ASSERT_EQ(ZB_api_unbend(body, stationary, 1.0, bends, 1, version, 1, 0, 0), 0);
  TAG_LIST flat, stationaryNow;
  ASSERT_TRUE(TWSMConvertIDtoFace(body, bendId, &flat));
  ASSERT_TRUE(TWSMConvertIDtoFace(body, stationaryId, &stationaryNow));
  ASSERT_GT(flat.valid_count(), 0);
  ASSERT_GT(stationaryNow.valid_count(), 0);
  const int32_t flatBend[1] = {flat.to_vector().front()};
  ASSERT_EQ(ZB_api_rebend(flatBend, 1, stationaryNow.to_vector().front(), 1.0, body, version, 1, 0, 0), 0);
  EXPECT_EQ(kfix::TypeOf(body), QZ_BODY_type_solid_c);
  kfix::ExpectValid(body);
  EXPECT_NEAR(kfix::Volume(body), volume, volumeTolerance * volume);
  const auto after = AttributesById(body);
  ASSERT_EQ(after.size(), attributes.size());
  for (const auto &[key, was] : attributes) {
    const auto it = after.find(key);
    ASSERT_NE(it, after.end()) << key.first << "/" << key.second;
    ExpectSameAttributes(was.second, it->second.second);
  }
}

TEST(ConicalBendRoundTrip, TheBendFoldsBackOntoItsCones) {
  const conefix::ConeBracket c = conefix::MakeConeBracket();
  const TWSMID outerId = foldfix::IdOf(c.outerBend), innerId = foldfix::IdOf(c.innerBend);
  SurfaceBendRoundTrip(c.body, c.outerFlat1, c.outerBend, 150 * kPi + 800, 1e-6, 1);
  for (const TWSMID &id : {outerId, innerId}) {
    TAG_LIST faces;
    ASSERT_TRUE(TWSMConvertIDtoFace(c.body, id, &faces));
    ASSERT_GT(faces.valid_count(), 0);
    for (QZ_tag_t f : faces.to_vector()) {
      QZ_tag_t surf = 0;
      QZ_CONE_sf_t cone{};
      ASSERT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
      ASSERT_EQ(QZ_CONE_ask(surf, &cone), 0) << "face " << f << " is no cone";
      EXPECT_NEAR(cone.semi_angle, kPi / 6, 1e-7);
      EXPECT_NEAR(std::fabs(cone.basis_set.axis.coord[2]), 1.0, 1e-7);
      EXPECT_NEAR(cone.basis_set.location.coord[0], 0, 1e-7);
      EXPECT_NEAR(cone.basis_set.location.coord[1], 0, 1e-7);
    }
  }
}

}  // namespace
namespace {

// Every refolded edge is a curve through carried samples on the surface. The sheets of the
// boundary and of the refold are filled from wires, whose fitted stand-in surface would leave its
// gap (some 1e-3) in their precisions; offset and thickened edges are fitted to that precision,
// so the bend's arcs came back 5e-4 inside their cylinders and the side faces short in area. The
// volume comes back to 1e-8 of itself and no edge is left looser than 1e-6. Version 4 develops a
// triangle strip, whose flat copy must lie in the flat face's plane.
class DevelopedBendRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(DevelopedBendRoundTrip, TheBracketFoldsBackWithItsVolume) {
  const smfix::LBracket l = drsfix::MakeDRSLBracket();
  SurfaceBendRoundTrip(l.body, l.outerFlat1, l.outerBend, 10 * (20 + 0.75 * kPi), 1e-8, GetParam());
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, l.body)) {
    double precision = 0;
    ASSERT_EQ(QZ_EDGE_ask_precision(e, &precision), 0);
    EXPECT_LE(precision, 1e-6) << "edge " << e;
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, DevelopedBendRoundTrip, ::testing::Values(3, 4));

// The bracket unbent and rebent about its upright: the flat then lies in the upright's slab
// x 1..2, off the x-y plane, and the developed strip must be laid where the flat lies or no point
// of the flat bend maps onto the bend's surface. The unbend makes the held upright the bend's
// first side; the part comes back where it was, with its volume.
// What a round trip of the bracket must give back: volume, box, faces and every id.
struct FoldedBracket {
  double volume;
  QZ_BOX_t box;
  size_t faces;
  std::map<IdKey, std::pair<int, FaceAttribute>> attributes;
};

FoldedBracket TakeFolded(QZ_tag_t body) {
  return {kfix::Volume(body), ktest::Box(body), kfix::Ask(QZ_BODY_ask_faces, body).size(), AttributesById(body)};
}

void ExpectBackAsFolded(QZ_tag_t body, const FoldedBracket &folded, double volumeWithin) {
  kfix::ExpectValid(body);
  EXPECT_NEAR(kfix::Volume(body), folded.volume, volumeWithin * folded.volume);
  const QZ_BOX_t back = ktest::Box(body);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(back.coord[i], folded.box.coord[i], 1e-6) << i;
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body).size(), folded.faces);
  const auto after = AttributesById(body);
  ASSERT_EQ(after.size(), folded.attributes.size());
  for (const auto &[key, was] : folded.attributes)
    EXPECT_NE(after.find(key), after.end()) << key.first << "/" << key.second;
}

// The first face now carrying the id (the flat bend, the held flange after the unbend).
int32_t FaceOfId(QZ_tag_t body, const TWSMID &id) {
  TAG_LIST found;
  EXPECT_TRUE(TWSMConvertIDtoFace(body, id, &found));
  return found.valid_count() > 0 ? found.to_vector().front() : 0;
}

// A block whose face runs through (y 0.5, z 0.5), turned about the axis (x, 0, z) through that
// point: it trims the bracket's side y = 0 leaning by the angle.
QZ_tag_t SideTrimThrough(double x, double z, double degrees) {
  QZ_tag_t trim = kbt::Block(40, 2, 4, 0, -0.5, -1.5);
  trim = kbt::Transformed(trim, QZ_TRANSF_sf_t{{{1, 0, 0, 0}, {0, 1, 0, -0.5}, {0, 0, 1, -0.5}, {0, 0, 0, 1}}});
  return kbt::Turned(trim, x, 0, z, degrees, 0, 0.5, 0.5);
}

TEST(DevelopedBendRoundTrip, AboutTheUprightTheFlatOffTheXYPlaneFoldsBack) {
  smfix::LBracket l = drsfix::MakeDRSLBracket();
  const double volume = 10 * (20 + 0.75 * kPi);
  const FoldedBracket folded = TakeFolded(l.body);
  const TWSMID uprightId = foldfix::IdOf(l.outerFlat2), bendId = foldfix::IdOf(l.outerBend);
  const int32_t bends[1] = {l.outerBend};
  ASSERT_EQ(ZB_api_unbend(l.body, l.outerFlat2, 1.0, bends, 1, 4, 1, 0, 0), 0);
  const QZ_BOX_t flat = ktest::Box(l.body);
  EXPECT_NEAR(flat.coord[0], 1, 1e-6);
  EXPECT_NEAR(flat.coord[3], 2, 1e-6);
  const int32_t flatBend[1] = {FaceOfId(l.body, bendId)}, upright = FaceOfId(l.body, uprightId);
  ASSERT_NE(flatBend[0], 0);
  ASSERT_NE(upright, 0);
  ASSERT_EQ(ZB_api_rebend(flatBend, 1, upright, 1.0, l.body, 4, 1, 0, 0), 0);
  EXPECT_EQ(kfix::TypeOf(l.body), QZ_BODY_type_solid_c);
  EXPECT_NEAR(kfix::Volume(l.body), volume, 1e-8 * volume);
  // Every id comes back on a face (the bend's Face1 and Face2 stay swapped: the unbend made the
  // held upright its first side).
  ExpectBackAsFolded(l.body, folded, 1e-8);
  QZ_ENTITY_delete(1, &l.body);
}

// The folded bracket's side y = 0 trimmed by the block turned 10 degrees about x through (y 0.5,
// z 0.5): the cut leans against the first flange and the bend. The unbend would lay the bend's
// piece of that wall flat square, losing the lean (it did: status 0, and the rebend then gave the
// bend back square, status 0 again). Here the kernel refuses the leaning surface on the bend's slab,
// so the unbend refuses and leaves the part as it was.
TEST(DevelopedBendRoundTrip, ALeaningCutThroughTheBendIsNotLaidFlatSquare) {
  smfix::LBracket l = drsfix::MakeDRSLBracket();
  const double a = 10 * kPi / 180;
  const QZ_tag_t trim = kbt::Turned(kbt::Block(40, 2, 4, 0, -0.5, -1.5), 1, 0, 0, 10, 0,
                                    0.5 - 0.5 * std::cos(a) + 0.5 * std::sin(a),
                                    0.5 - 0.5 * std::sin(a) - 0.5 * std::cos(a));
  ASSERT_EQ(smparts::Boolean(l.body, {trim}, QZ_boolean_subtract_c), 0);
  const snap::Part folded = snap::Take(l.body);
  const int32_t bends[1] = {l.outerBend};
  EXPECT_EQ(ZB_api_unbend(l.body, l.outerFlat1, 1.0, bends, 1, 4, 1, 0, 0), 900);
  EXPECT_EQ(snap::Diff(folded, snap::Take(l.body)), "");
  QZ_ENTITY_delete(1, &l.body);
}

// The folded bracket's side y = 0 trimmed by a block whose face runs through (y 0.5, z 0.5) turned
// -3 degrees about x: the wall y = 0.5 - tan b (z - 0.5) leans against the first flange and the
// bend (at the bend's point of radius r and angle t from the flange, z = 2 - r cos t) and stands
// square to the upright. Leaning this way the wall takes from the bend's slab at its far layer,
// and the unbend carries it into the flat: held by the first flange, the bend lies over x
// 0..0.75 pi, its layer z = 2 - r, and the wall lies where the cut put it, ruled along
// y = 0.5 - tan b (1.5 - (2 - z) cos(x / 1.5)) between its edges on the two layers (with
// the wall's rulings joining the edges' points at their own chord lengths it stood 4.7e-6 off).
// The lean takes tan(3 deg) / 12 from the flat (the wall's wedge developed at the neutral radius
// 1.5 rather than at its own radius), measured against the same bracket unbent uncut (its strip of
// chords left both flats 3.6e-5 short and the lean 1.6e-6 off the wedge; laid at the rail's arc
// lengths, 3.9e-7). The rebend leans the refolded bend's wall back into the cut's plane (it refused
// before, thickening square): the part comes back with its volume (2e-10), box, faces and ids.
TEST(DevelopedBendRoundTrip, ACutLeaningInwardThroughTheBendIsCarriedIntoTheFlatAndBack) {
  const double b = -3 * kPi / 180, bend = 0.75 * kPi;
  auto wallY = [&](double x, double z) { return 0.5 - std::tan(b) * (1.5 - (2 - z) * std::cos(x / 1.5)); };
  smfix::LBracket uncut = drsfix::MakeDRSLBracket();
  const double uncutFolded = kfix::Volume(uncut.body);
  const int32_t uncutBends[1] = {uncut.outerBend};
  ASSERT_EQ(ZB_api_unbend(uncut.body, uncut.outerFlat1, 1.0, uncutBends, 1, 4, 1, 0, 0), 0);
  const double developedChange = kfix::Volume(uncut.body) - uncutFolded;
  QZ_ENTITY_delete(1, &uncut.body);

  smfix::LBracket l = drsfix::MakeDRSLBracket();
  ASSERT_EQ(smparts::Boolean(l.body, {SideTrimThrough(1, 0, -3)}, QZ_boolean_subtract_c), 0);
  const FoldedBracket folded = TakeFolded(l.body);
  const TWSMID bendId = foldfix::IdOf(l.outerBend);
  const int32_t bends[1] = {l.outerBend};
  ASSERT_EQ(ZB_api_unbend(l.body, l.outerFlat1, 1.0, bends, 1, 4, 1, 0, 0), 0);
  kfix::ExpectValid(l.body);
  EXPECT_NEAR(kfix::Volume(l.body) - folded.volume, developedChange - std::tan(-b) / 12, 5e-7);
  int checked[2] = {0, 0};
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, l.body)) {
    const std::vector<QZ_VECTOR_t> points = kbt::EdgePoints(e, 16);
    const double z = points[0].coord[2];
    const bool onWall = std::all_of(points.begin(), points.end(), [&](const QZ_VECTOR_t &p) {
      return p.coord[0] > -1e-9 && p.coord[0] < bend + 1e-9 && p.coord[1] < 1 && std::fabs(p.coord[2] - z) < 1e-9;
    });
    if (!onWall || (std::fabs(z) > 1e-9 && std::fabs(z - 1) > 1e-9)) continue;
    for (const QZ_VECTOR_t &p : points)
      EXPECT_NEAR(p.coord[1], wallY(p.coord[0], z), 1e-6) << "x " << p.coord[0] << " z " << z;
    ++checked[z < 0.5 ? 0 : 1];
  }
  EXPECT_GT(checked[0], 0);
  EXPECT_GT(checked[1], 0);
  // Between the layers: the wall's surface over the bend, on a grid of its parameters.
  int inside = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, l.body)) {
    if (ktest::SurfaceClass(f) != QZ_CLASS_bsurf) continue;
    QZ_tag_t surface = 0;
    QZ_logical_t sense = QZ_LOGICAL_true;
    QZ_UVBOX_t box;
    ASSERT_EQ(QZ_FACE_ask_oriented_surf(f, &surface, &sense), 0);
    ASSERT_EQ(QZ_SURF_ask_uvbox(surface, &box), 0);
    for (int i = 0; i <= 40; ++i)
      for (int j = 0; j <= 10; ++j) {
        const QZ_UV_t uv{{box.param[0] + (box.param[2] - box.param[0]) * i / 40,
                          box.param[1] + (box.param[3] - box.param[1]) * j / 10}};
        QZ_VECTOR_t p;
        ASSERT_EQ(QZ_SURF_eval(surface, uv, 0, 0, QZ_LOGICAL_false, &p), 0);
        if (p.coord[0] < 0 || p.coord[0] > bend || p.coord[2] < 0 || p.coord[2] > 1) continue;
        EXPECT_NEAR(p.coord[1], wallY(p.coord[0], p.coord[2]), 5e-7) << "x " << p.coord[0] << " z " << p.coord[2];
        ++inside;
      }
  }
  EXPECT_GT(inside, 100);
  const int32_t again[1] = {FaceOfId(l.body, bendId)};
  ASSERT_NE(again[0], 0);
  ASSERT_EQ(ZB_api_rebend(again, 1, l.outerFlat1, 1.0, l.body, 4, 1, 0, 0), 0);
  ExpectBackAsFolded(l.body, folded, 1e-9);
  QZ_ENTITY_delete(1, &l.body);
}

// The bracket's side trimmed by the block's face through (y 0.5, z 0.5) turned about x or about
// z, leaning into the bend's slab at its far layer, held by either flange: the unbend carries
// the lean, the rebend leans the bend's wall back into the cut's plane, and the part comes back
// with its volume, box, faces and ids. (A cut leaning out of the slab is refused at the unbend:
// ALeaningCutThroughTheBendIsNotLaidFlatSquare.)
TEST(DevelopedBendRoundTrip, CutsLeaningIntoTheSlabComeBack) {
  struct Row {
    double x, z, degrees;
    bool heldByUpright;
  };
  for (const Row &row : {Row{1, 0, -10, false}, Row{0, 1, -3, false}, Row{1, 0, -3, true}}) {
    SCOPED_TRACE(testing::Message() << "about (" << row.x << ", 0, " << row.z << ") by " << row.degrees
                                    << (row.heldByUpright ? ", held by the upright" : ""));
    smfix::LBracket l = drsfix::MakeDRSLBracket();
    ASSERT_EQ(smparts::Boolean(l.body, {SideTrimThrough(row.x, row.z, row.degrees)}, QZ_boolean_subtract_c), 0);
    const FoldedBracket folded = TakeFolded(l.body);
    const int held = row.heldByUpright ? l.outerFlat2 : l.outerFlat1;
    const TWSMID heldId = foldfix::IdOf(held), bendId = foldfix::IdOf(l.outerBend);
    const int32_t bends[1] = {l.outerBend};
    ASSERT_EQ(ZB_api_unbend(l.body, held, 1.0, bends, 1, 4, 1, 0, 0), 0);
    kfix::ExpectValid(l.body);
    const int32_t again[1] = {FaceOfId(l.body, bendId)}, heldNow = FaceOfId(l.body, heldId);
    ASSERT_NE(again[0], 0);
    ASSERT_NE(heldNow, 0);
    ASSERT_EQ(ZB_api_rebend(again, 1, heldNow, 1.0, l.body, 4, 1, 0, 0), 0);
    ExpectBackAsFolded(l.body, folded, 1e-9);
    QZ_ENTITY_delete(1, &l.body);
  }
}

// The flat's side y = 0 trimmed along its whole length (flanges and bend strip alike) before
// the rebend, by a block whose face runs through (y 0.5, z 0.5) turned about x. The refold
// thickens the bend square to its surface: a side trimmed square (0 degrees) folds back with the
// volume the flat had; one trimmed leaning (20 degrees) would come back square on the bend
// between flanges that lean (without the refusal: status 0 and 212.8126 for 212.3838), so the
// rebend refuses and keeps the flat.
TEST(DevelopedBendRoundTrip, ASideLeaningAcrossTheFlatBendIsRefusedAndTheFlatKept) {
  for (const double degrees : {0.0, 20.0}) {
    SCOPED_TRACE(degrees);
    smfix::LBracket l = drsfix::MakeDRSLBracket();
    const TWSMID flangeId = foldfix::IdOf(l.outerFlat1), bendId = foldfix::IdOf(l.outerBend);
    const int32_t bends[1] = {l.outerBend};
    ASSERT_EQ(ZB_api_unbend(l.body, l.outerFlat1, 1.0, bends, 1, 4, 1, 0, 0), 0);
    const double a = degrees * kPi / 180, c = std::cos(a), sn = std::sin(a);
    const QZ_tag_t trim = kbt::Turned(kbt::Block(40, 2, 4, 0, -0.5, -1.5), 1, 0, 0, degrees, 0,
                                      0.5 - 0.5 * c + 0.5 * sn, 0.5 - 0.5 * sn - 0.5 * c);
    // Without merging: the flat bend strip stays a face of its own beside the flanges.
    ASSERT_EQ(smparts::Boolean(l.body, {trim}, QZ_boolean_subtract_c, false), 0);
    const double trimmed = kfix::Volume(l.body);
    TAG_LIST bend, flange;
    ASSERT_TRUE(TWSMConvertIDtoFace(l.body, bendId, &bend));
    ASSERT_TRUE(TWSMConvertIDtoFace(l.body, flangeId, &flange));
    ASSERT_GT(bend.valid_count(), 0);
    ASSERT_GT(flange.valid_count(), 0);
    const int32_t flatBend[1] = {bend.to_vector().front()};
    const snap::Part before = snap::Take(l.body);
    const int status = ZB_api_rebend(flatBend, 1, flange.to_vector().front(), 1.0, l.body, 4, 1, 0, 0);
    if (degrees == 0) {
      ASSERT_EQ(status, 0);
      kfix::ExpectValid(l.body);
      EXPECT_NEAR(kfix::Volume(l.body), trimmed, 1e-6 * trimmed);
    } else {
      EXPECT_EQ(status, 900);
      EXPECT_EQ(snap::Diff(before, snap::Take(l.body)), "");
    }
    QZ_ENTITY_delete(1, &l.body);
  }
}

}  // namespace
namespace {

// The channel with bend A on general surfaces and bend B on cylinders, both bends unbent in the
// one pass of version 4 (each piece aligned to its neighbour at their marked cut) and at version
// 3 one bend after the other: the flat is 56 + 28 + 18 + two allowances of 0.75 pi long, and the
// rebend gives the volume back.
class DevelopedChannelRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(DevelopedChannelRoundTrip, BothBendsUnbendAndFoldBack) {
  const foldfix::UChannel u = drsfix::MakeDRSChannel(56, 28, 18, 20);
  const double flatLength = 102 + 1.5 * kPi, volume = 20 * flatLength;
  // The kernel measures the rational faces to some 1e-5 here.
  ASSERT_NEAR(kfix::Volume(u.body), volume, 1e-4);
  const auto attributes = AttributesById(u.body);
  const TWSMID stationaryId = foldfix::IdOf(u.outerBase);
  const TWSMID bendIds[2] = {foldfix::IdOf(u.outerBendA), foldfix::IdOf(u.outerBendB)};
  const int32_t bends[2] = {u.outerBendA, u.outerBendB};
  ASSERT_EQ(ZB_api_unbend(u.body, u.outerBase, 1.0, bends, 2, GetParam(), 1, 0, 0), 0);
  EXPECT_EQ(kfix::TypeOf(u.body), QZ_BODY_type_solid_c);
  kfix::ExpectValid(u.body);
  EXPECT_NEAR(kfix::Volume(u.body), volume, 1e-6 * volume);
  const QZ_BOX_t box = ktest::Box(u.body);
  EXPECT_NEAR(box.coord[3] - box.coord[0], flatLength, 1e-4);
  EXPECT_NEAR(box.coord[5] - box.coord[2], 1.0, 1e-6);

  std::vector<int32_t> flat;
  for (const TWSMID &id : bendIds) {
    TAG_LIST found;
    ASSERT_TRUE(TWSMConvertIDtoFace(u.body, id, &found));
    ASSERT_GT(found.valid_count(), 0);
    flat.push_back(found.to_vector().front());
  }
  TAG_LIST stationaryNow;
  ASSERT_TRUE(TWSMConvertIDtoFace(u.body, stationaryId, &stationaryNow));
  ASSERT_GT(stationaryNow.valid_count(), 0);
  ASSERT_EQ(ZB_api_rebend(flat.data(), 2, stationaryNow.to_vector().front(), 1.0, u.body, GetParam(), 1, 0, 0), 0);
  EXPECT_EQ(kfix::TypeOf(u.body), QZ_BODY_type_solid_c);
  kfix::ExpectValid(u.body);
  EXPECT_NEAR(kfix::Volume(u.body), volume, 1e-6 * volume);
  const auto after = AttributesById(u.body);
  ASSERT_EQ(after.size(), attributes.size());
  for (const auto &[key, was] : attributes) {
    const auto it = after.find(key);
    ASSERT_NE(it, after.end()) << key.first << "/" << key.second;
    ExpectSameAttributes(was.second, it->second.second);
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, DevelopedChannelRoundTrip, ::testing::Values(3, 4));

}  // namespace

}  // namespace rebend_round_trip_test
