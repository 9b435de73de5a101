// The thickness-cut driver on a straight peg through the plate: the direct cut, the layer cut
// after a refused direct cut, and the direct cut once more when the layer cut asks for it (5053).
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "kernel_fixtures.h"
#include "material/thickness_cut.h"
#include "model_snapshot.h"
#include "sheetmetal_fixtures.h"

namespace thickness_cut_driver_test {

namespace {

using namespace kfix;

constexpr double kPi = 3.141592653589793;
constexpr int kLayerCutAsksRetry = 5053;

class ThicknessCutDriver : public ::testing::Test {
 protected:
  void TearDown() override { QZ_TEST_clear_failures(); }
};

// Each way through the driver removes the peg's share of the plate or leaves the plate as it was;
// the driver takes the tool only in a direct cut, and leaves nothing of its own behind (its
// profile copy and any copy of the tool go).
TEST_F(ThicknessCutDriver, DirectLayerAndRetriedCuts) {
  const double hole = kPi * 2.5 * 2.5 * 2.0;
  struct Case {
    const char *name;
    int refusedSubtractions;  // direct cuts refused by the kernel
    bool layerCutAsksRetry;
    int status;
    bool toolTaken;
  } cases[] = {
      {"direct cut", 0, false, 0, true},
      {"layer cut after a refused direct cut", 1, false, 0, false},
      {"direct cut retried from a copy", 1, true, 0, false},
      {"retried direct cut refused too", 2, true, QZ_boolean_result_failed_c, false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    smfix::Plate p = smfix::MakePlate(100, 60, 2);
    const double before = Volume(p.body);
    const QZ_AXIS2_sf_t peg{{{30, 20, -3}}, {{0, 0, 1}}, {{1, 0, 0}}};
    int tool = 0;
    ASSERT_EQ(QZ_BODY_create_solid_cyl(2.5, 8, &peg, &tool), 0);
    const QZ_AXIS2_sf_t top{{{30, 20, 2}}, {{0, 0, 1}}, {{1, 0, 0}}};
    QZ_tag_t profile = 0;
    ASSERT_EQ(QZ_BODY_create_sheet_circle(2.5, &top, &profile), 0);
    const QZ_tag_t since = snap::HighestTag();
    for (int i = 0; i < k.refusedSubtractions; ++i) {
      ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:status", QZ_boolean_result_failed_c), 0);
    }
    if (k.layerCutAsksRetry) {
      ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_make_sheet_body", kLayerCutAsksRetry), 0);
    }
    KrMThicknessCut c;
    c.target = p.body;
    c.tool = &tool;
    c.profileCopy = profile;
    c.thickness = 2.0;
    c.sheetMetalMode = 1;
    c.versionA = c.versionB = 8;
    EXPECT_EQ(KrMThicknessCutoutDriver(c), k.status);
    QZ_TEST_clear_failures();
    EXPECT_NEAR(before - Volume(p.body), k.status ? 0.0 : hole, 1e-9 * before);
    ExpectValid(p.body);
    EXPECT_EQ(tool == 0, k.toolTaken);
    QZ_logical_t alive = QZ_LOGICAL_false;
    ASSERT_EQ(QZ_ENTITY_is(profile, &alive), 0);
    EXPECT_FALSE(alive);
    std::vector<QZ_tag_t> left;
    for (QZ_tag_t t : snap::AliveSince(since)) {
      QZ_class_t cls = 0;
      if (QZ_ENTITY_ask_class(t, &cls) == 0 && cls == QZ_CLASS_body) left.push_back(t);
    }
    EXPECT_EQ(left, std::vector<QZ_tag_t>{}) << "bodies the driver made and left";
    if (tool) QZ_ENTITY_delete(1, &tool);
  }
}

}  // namespace

}  // namespace thickness_cut_driver_test
