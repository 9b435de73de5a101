// Trays whose corners are closed with a relief (circle 107, and the shapes 220, 221, 222) through
// the unbend and the rebend, as a host makes them. The flat keeps the relief; a rebend that cannot
// cut it again must not give back the corner filled in under a success: it answers 900 with the
// flat as it was. Before, at R/t 0.5 and 1 the rebend answered 0 with the corner of treatment 106
// (54 faces folded, 38 after, the relief's volume filled).
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "part_ids.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"
#include "tray_corners.h"

namespace relief_corner_round_trip_test {

namespace {

constexpr double kHalfX = 50, kHalfY = 35, kHeight = 20, kGap = 0.2, kOverlap = 0.5;

struct ReliefCorner {
  int closure, treatment;
  double t, rt;
};

using partids::AllBends;
using partids::FaceWithId;
using partids::IdOf;

class ReliefCornerRoundTrip : public ::testing::TestWithParam<ReliefCorner> {};

TEST_P(ReliefCornerRoundTrip, RebendGivesTheReliefBackOrRefusesWithTheFlatAsItWas) {
  const ReliefCorner c = GetParam();
  smparts::FlangedTray tray = smparts::MakeFlangedTray(c.rt * c.t, c.t, kHeight, 0.5, kHalfX, kHalfY);
  ASSERT_EQ(tray.status, 0);
  const std::vector<int32_t> edges = TrayCornerEdges(tray);
  ASSERT_EQ(edges.size(), 4u);
  // A relief as wide as the sheet is thick reaches the material at these radii.
  double diameter = c.t;
  ASSERT_EQ(ZB_api_close_corner(tray.body, edges.data(), 4, c.closure, c.t, c.treatment, &diameter, kGap, kOverlap, 7,
                                0, 0, 0, 0.3, 0.3, c.t, c.t, 0, nullptr, 0),
            0);
  const snap::Part folded = snap::Take(tray.body);
  const std::vector<int32_t> bends = AllBends(tray.body);
  ASSERT_EQ(bends.size(), 8u);
  std::vector<ZB_SheetMetalId> ids;
  for (int32_t b : bends) ids.push_back(IdOf(b));
  const ZB_SheetMetalId bottomId = IdOf(tray.bottom);

  const int unbent = ZB_api_unbend(tray.body, tray.bottom, c.t, bends.data(), static_cast<uint32_t>(bends.size()), 7,
                                   1, 0, 0);
  if (unbent != 0) {
    EXPECT_EQ(unbent, 900);
    EXPECT_EQ(snap::Diff(folded, snap::Take(tray.body)), "");
    QZ_ENTITY_delete(1, &tray.body);
    return;
  }
  const snap::Part flat = snap::Take(tray.body);
  std::vector<int32_t> flatBends;
  for (const ZB_SheetMetalId &id : ids)
    if (const QZ_tag_t f = FaceWithId(tray.body, id)) flatBends.push_back(static_cast<int32_t>(f));
  const QZ_tag_t bottom = FaceWithId(tray.body, bottomId);
  ASSERT_FALSE(flatBends.empty());
  ASSERT_TRUE(bottom);
  const int rebent = ZB_api_rebend(flatBends.data(), static_cast<uint32_t>(flatBends.size()), bottom, c.t, tray.body,
                                   7, 1, 0, 0);
  if (rebent == 0) {
    // Given back: the folded part's volume and faces, the relief's among them.
    EXPECT_NEAR(kfix::Volume(tray.body), folded.volume, 1e-9 * folded.volume);
    EXPECT_EQ(snap::Listed(QZ_BODY_ask_faces, tray.body).size(), folded.faces.size());
  } else {
    EXPECT_EQ(rebent, 900);
    EXPECT_EQ(snap::Diff(flat, snap::Take(tray.body)), "");
  }
  QZ_ENTITY_delete(1, &tray.body);
}

INSTANTIATE_TEST_SUITE_P(Treatments, ReliefCornerRoundTrip,
                         ::testing::Values(ReliefCorner{103, 107, 1, 0.5}, ReliefCorner{104, 220, 1.5, 1},
                                           ReliefCorner{105, 221, 1, 0.5}, ReliefCorner{103, 222, 1, 0.5}));

}  // namespace

}  // namespace relief_corner_round_trip_test
