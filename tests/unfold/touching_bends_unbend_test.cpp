// Unbending two bends that meet with no flat face between them: the jog on a 200 x 150 x 2 tab at
// a height of 3, where the right angle is reduced to acos(1 - 5/6) so that the two arcs climb
// H + T and touch. The flat is 200 + W long, W = (a - q) + (a - d2) for the developed length a
// of each bend and the setbacks q and d2 of its two sides, with the volume of the formed part.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <utility>
#include <vector>

#include "bend_edit_fixtures.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "tinsmith/zb_api.h"
#include "unfold/change_bend_angle.h"

namespace touching_bends_unbend_test {

namespace {

constexpr double T = 2, R = 2, kPi = 3.141592653589793;

struct LowJog {
  QZ_tag_t body = 0, profile = 0;
  LowJog() : body(bendfix::MakeFlatTab(T)), profile(kbt::PolylineWire({{100, 0, 2}, {100, 150, 2}})) {
    EXPECT_EQ(ZB_api_jog(body, profile, 0, 0, 1, T, R, kPi / 2, 3, 0, 7, 2, 4, 51, 2, 1, 0, 0, 0, 1, 0.5, 0, 0,
                         nullptr),
              0);
  }
  ~LowJog() {
    QZ_tag_t both[2] = {body, profile};
    QZ_ENTITY_delete(2, both);
  }
};

// The flat length by the bend allowance at the reduced angle.
double FlatLength() {
  const double A = std::acos(1 - 5.0 / 6), a = (R + 0.5 * T) * A;
  const double q = std::tan(A / 2) * (R + T) + T * std::cos(A) / std::sin(A);
  const double d2 = std::sin(A) * (2 * R + T) - q;
  return 200 + (a - q) + (a - d2);
}

// The outer (props bit 4) face of each bend still folded, in the order the body lists them.
std::vector<int32_t> OuterBendFaces(QZ_tag_t body) {
  std::vector<int32_t> bends;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    int attribute = 0, props = 0;
    if (TWSMHasSMBendAttribute(f, &attribute) && TWSMFABAttrGetProps(&attribute, &props) == 0 && (props & 0x4) &&
        !(props & TWSMFABPropUnfolded))
      bends.push_back(f);
  }
  return bends;
}

void ExpectFlat(QZ_tag_t body, double volume) {
  const QZ_BOX_t flat = ktest::Box(body);
  EXPECT_NEAR(flat.coord[3] - flat.coord[0], FlatLength(), 1e-6);
  EXPECT_NEAR(flat.coord[5] - flat.coord[2], T, 1e-6);
  EXPECT_NEAR(kfix::Volume(body), volume, 1e-6);
  EXPECT_EQ(kfix::TypeOf(body), QZ_BODY_type_solid_c);
}

TEST(TouchingBendsUnbend, BothBendsAtOnce) {
  EXPECT_NEAR(FlatLength(), 202.50400970, 1e-8);
  for (int version : {1, 4}) {
    SCOPED_TRACE(version);
    LowJog p;
    const double volume = kfix::Volume(p.body);
    EXPECT_NEAR(volume, 60751.20291071, 1e-6);
    std::vector<int32_t> bends = OuterBendFaces(p.body);
    ASSERT_EQ(bends.size(), 2u);
    const QZ_tag_t stationary = kbt::FaceAt(p.body, 2, 0);
    ASSERT_EQ(ZB_api_unbend(p.body, stationary, T, bends.data(), 2, version, 1, 0, 0), 0);
    ExpectFlat(p.body, volume);
  }
}

// The near bend (the one on the fixed side, down at z = 0) unbends alone with the volume kept,
// the far one after it; the far bend cannot go first from the fixed side (the near bend stands
// between), and that refusal leaves the part as it was.
TEST(TouchingBendsUnbend, NearBendThenFarBend) {
  LowJog p;
  const double volume = kfix::Volume(p.body);
  std::vector<int32_t> bends = OuterBendFaces(p.body);
  ASSERT_EQ(bends.size(), 2u);
  if (ktest::Box(bends[0]).coord[2] > ktest::Box(bends[1]).coord[2]) std::swap(bends[0], bends[1]);
  ASSERT_NEAR(ktest::Box(bends[0]).coord[2], 0, 1e-6);
  const QZ_tag_t stationary = kbt::FaceAt(p.body, 2, 0);

  const snap::Part before = snap::Take(p.body);
  EXPECT_EQ(ZB_api_unbend(p.body, stationary, T, &bends[1], 1, 4, 1, 0, 0), 900);
  EXPECT_EQ(snap::Diff(before, snap::Take(p.body)), "");

  ASSERT_EQ(ZB_api_unbend(p.body, stationary, T, &bends[0], 1, 4, 1, 0, 0), 0);
  EXPECT_NEAR(kfix::Volume(p.body), volume, 1e-6);
  EXPECT_EQ(kfix::TypeOf(p.body), QZ_BODY_type_solid_c);
  std::vector<int32_t> rest = OuterBendFaces(p.body);
  ASSERT_EQ(rest.size(), 1u);
  ASSERT_EQ(ZB_api_unbend(p.body, kbt::FaceAt(p.body, 2, 0), T, rest.data(), 1, 4, 1, 0, 0), 0);
  ExpectFlat(p.body, volume);
}

// Closing the near bend would take a strip of the flange beyond it, and there is none (the far
// bend touches it): the warning 71004 and 0x80070057, the part as it was.
TEST(TouchingBendsUnbend, ClosingABendWithNoFlangeBeyondIsRefused) {
  LowJog p;
  std::vector<int32_t> bends = OuterBendFaces(p.body);
  ASSERT_EQ(bends.size(), 2u);
  if (ktest::Box(bends[0]).coord[2] > ktest::Box(bends[1]).coord[2]) std::swap(bends[0], bends[1]);
  const snap::Part before = snap::Take(p.body);
  EXPECT_EQ(ZB_api_ChangeBendAngle(p.body, kbt::FaceAt(p.body, 2, 0), T, 1.5, &bends[0], 1, 0, 0), 900);
  EXPECT_EQ(snap::Diff(before, snap::Take(p.body)), "");
  TAG_LIST list;
  list.add(bends[0]);
  int body = p.body, slot = 0, warning = 0;
  const PartOutcome result = TWSMChangeBendAngle(
      nullptr, {.body = &body, .stationaryEntity = kbt::FaceAt(p.body, 2, 0), .bends = &list, .thickness = T,
                .angle = 1.5, .namingFeatureId = 0, .namingFlag = 0, .resultSlot = &slot, .computeVersion = 1,
                .warning = &warning, .featureType = 132});
  EXPECT_EQ(result.GetStatus(), static_cast<int>(0x80070057u));
  EXPECT_EQ(warning, 71004);
}

}  // namespace

}  // namespace touching_bends_unbend_test
