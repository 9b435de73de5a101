// The flanged tray with a formed feature on it unbent about its bottom through every bend it reports
// and rebent: both answer 0 and the tray keeps its volume (1e-9 of it), its faces and its box.
#pragma once

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cstdint>
#include <vector>

#include "kernel_fixtures.h"
#include "part_ids.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace formedtest {

inline void ExpectTrayRoundTrip(const smparts::FlangedTray &tray, double thickness) {
  const double volume = kfix::Volume(tray.body);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, tray.body).size();
  const QZ_BOX_t box = ktest::Box(tray.body);
  std::vector<int32_t> bends = partids::AllBends(tray.body);
  ASSERT_EQ(ZB_api_unbend(tray.body, tray.bottom, thickness, bends.data(), static_cast<uint32_t>(bends.size()), 4, 1, 0,
                          0),
            0);
  EXPECT_NEAR(kfix::Volume(tray.body), volume, 1e-9 * volume);
  bends = partids::AllBends(tray.body);
  ASSERT_EQ(ZB_api_rebend(bends.data(), static_cast<uint32_t>(bends.size()), tray.bottom, thickness, tray.body, 4, 1, 0,
                          0),
            0);
  EXPECT_NEAR(kfix::Volume(tray.body), volume, 1e-9 * volume);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, tray.body).size(), faces);
  const QZ_BOX_t back = ktest::Box(tray.body);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(back.coord[i], box.coord[i], 1e-6) << i;
}

}  // namespace formedtest
