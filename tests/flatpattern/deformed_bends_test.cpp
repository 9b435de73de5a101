// Deformed regions brought into the developed and the folded state, measured.
#include "flatpattern/deformed_bends.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <numbers>

#include "deformed_fixtures.h"
#include "flatpattern/pending.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/sm_id_array.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kBadArgument = static_cast<int>(0x80070057);

// Corners come back as the minimum in coord[0..2] and the maximum in coord[3..5]. A failed query
// is recorded without stopping the test, since ASSERT cannot be used in a function that returns a
// value.
QZ_BOX_t Box(QZ_tag_t entity) {
  QZ_BOX_t box{};
  EXPECT_EQ(QZ_TOPOL_find_box(entity, &box), 0);
  return box;
}

int Props(QZ_tag_t face) {
  int props = 0;
  EXPECT_EQ(TWSMGetSMProps(face, &props), 0);
  return props;
}

std::vector<QZ_tag_t> DeformBendFaces(QZ_tag_t body) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body))
    if (TWSMHasSMDeformBendAttribute(f, nullptr)) out.push_back(f);
  return out;
}

TEST(DeformedBends, DevelopingLaysTheBendFlatBesideThePlate) {
  dfix::DeformedPart d = dfix::MakeDeformedPart();
  TAG_LIST bends;
  bends.add(d.outerBend);
  int body = d.body;
  // The body goes in by address, so the checks below measure the local variable, not d.body.
  ASSERT_EQ(TWSMUpdateDeformedBends(&body, 1, 1.0, &bends, 0, 0, 0, 0), 0);
  EXPECT_NEAR(kfix::Volume(body), 300 + dfix::DeformedBendVolume(), 1e-6);
  const QZ_BOX_t box = Box(body);
  // The largest x: the bend's developed length plus 10.
  EXPECT_NEAR(box.coord[3], dfix::DeformedBendDevelopedLength() + 10, 1e-6);
  // The largest z stays at 1, so nothing is left standing above that height.
  EXPECT_NEAR(box.coord[5], 1, 1e-6);
  kfix::ExpectValid(body);
}

}  // namespace
