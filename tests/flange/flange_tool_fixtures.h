// What the flange tool tests share: a session left as each test found it, the tab they cut and
// build on, and boxes measured against expected values.
#pragma once

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <vector>

#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"

namespace flangetest {

inline std::vector<QZ_tag_t> SessionBodies() {
  QZ_tag_t partition = 0;
  EXPECT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  return kfix::Ask(QZ_PARTITION_ask_bodies, partition);
}

// Every body a test makes is deleted after it, so that later tests of the program see the
// session as it was; armed kernel failures are cleared.
class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override { before_ = SessionBodies(); }
  void TearDown() override {
    QZ_TEST_clear_failures();
    for (QZ_tag_t b : SessionBodies())
      if (!kbt::Contains(before_, b)) QZ_ENTITY_delete(1, &b);
  }

 private:
  std::vector<QZ_tag_t> before_;
};

// A sheet-metal tab 200 x 150 x 2 spanning x 0..200, y 0..150, z 0..2; its side face is y = 0,
// its base face the bottom and edge the bottom edge at y = 0.
struct TabPart {
  QZ_tag_t body = 0, bottom = 0, side = 0, edge = 0;
};

inline TabPart MakeTab() {
  TabPart t;
  const smfix::Plate p = smfix::MakePlate(200, 150, 2);
  const QZ_VECTOR_t shift{{100, 75, 0}};
  QZ_tag_t transf = 0;
  EXPECT_EQ(QZ_TRANSF_create_translation(&shift, &transf), 0);
  EXPECT_EQ(QZ_BODY_transform(p.body, transf, 1e-8), 0);
  t.body = p.body;
  t.bottom = p.bottom;
  t.side = kbt::FaceAt(p.body, 1, 0.0);
  t.edge = smfix::CommonEdge(t.bottom, t.side);
  return t;
}

inline void ExpectBox(QZ_tag_t topol, std::array<double, 6> expected, double tolerance = 1e-6) {
  const QZ_BOX_t box = ktest::Box(topol);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], expected[static_cast<size_t>(i)], tolerance) << i;
}

}  // namespace flangetest
