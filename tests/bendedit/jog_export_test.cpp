// The jog through its export on a tab 200 x 150 x 2 (x 0..200, y 0..150, z 0..2) with the profile
// a line across the top face at x = 100; T 2, R 2, A pi/2, NF 0.5, height 20 rising along +z.
// For these numbers the setback s is 4, each bend's developed length a = 3 pi / 2, the flat length
// between the bends L = H - 2s + 2T = 16 and the developed width W = L + (a - 4) + (a - 2); the
// jog's volume is the flat part's, 60000 + 300 W.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "tinsmith/zb_api.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double T = 2, R = 2;

QZ_tag_t MakeTab() {
  const QZ_AXIS2_sf_t basis{{{100, 75, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(200, 150, &basis, &sheet), 0);
  EXPECT_EQ(ZB_api_create_tab(sheet, 0, 0, 1, T, 1), 0);
  return sheet;
}

struct Request {
  double height = 20;
  double angle = kPi / 2;
  int offsetCode = 0;
  int directionCode = 7;
  int sideCode = 2;
  int positionCode = 4;
  int extentCode = 0;
  unsigned version = 1;
  int historyFree = 0;
};

struct Part {
  QZ_tag_t body = 0, profile = 0;
  Part() {
    body = MakeTab();
    profile = kbt::PolylineWire({{100, 0, 2}, {100, 150, 2}});
  }
  ~Part() {
    QZ_tag_t both[2] = {body, profile};
    QZ_ENTITY_delete(2, both);
  }
};

int Jog(const Part &p, const Request &q, TWSMSyncData **sync = nullptr) {
  return ZB_api_jog(p.body, p.profile, 0, 0, 1, T, R, q.angle, q.height, q.offsetCode, q.directionCode, q.sideCode,
                    q.positionCode, 51, 2, 1, 0, q.extentCode, 0, q.version, 0.5, 0,
                    static_cast<uint8_t>(q.historyFree), sync);
}

TEST(JogExport, RightAngleJog) {
  for (unsigned version : {0u, 1u}) {
    SCOPED_TRACE(version);
    Part p;
    Request q;
    q.version = version;
    ASSERT_EQ(Jog(p, q), 0);
    EXPECT_EQ(kfix::TypeOf(p.body), QZ_BODY_type_solid_c);
    EXPECT_NEAR(kfix::Volume(p.body), 65827.43338823, 1e-6);
    const QZ_BOX_t box = ktest::Box(p.body);
    const double want[6] = {0, 0, 0, 200, 150, 24};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], want[i], 1e-6) << i;
  }
}

}  // namespace
