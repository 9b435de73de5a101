// The two-bend corner of the flanged tray (tab x -100..100, y -75..75, z 0..2; flanges outside the
// outline up to z = 40, inner radius 2, thickness 2, neutral factor 0.5) at (100, 75): its corner
// edge and bends, the control's set-up, the pieces of the split, the moved side faces and the
// merged solid, measured.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <memory>
#include <vector>

#include "closecorner/corner_control_2.h"
#include "closecorner/corner_finders.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/other_layer_faces.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTrayVolume = 60000 + 700 * (72 + 3 * kPi);

struct Tray {
  smparts::FlangedTray tray;
  QZ_tag_t bendX = 0, bendY = 0;  // the outer bend faces along x = 100 and y = 75
  QZ_tag_t cornerEdge = 0;        // (100, 75, 0) - (100, 75, 2)
};

QZ_BOX_t BoxOf(QZ_tag_t topol) {
  QZ_BOX_t box{};
  QZ_TOPOL_find_box(topol, &box);
  return box;
}

bool Near(double a, double b) { return std::fabs(a - b) < 1e-6; }

QZ_tag_t EdgeBetween(QZ_tag_t body, const double p[3], const double q[3]) {
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    const QZ_BOX_t b = BoxOf(e);
    if (Near(b.coord[0], std::fmin(p[0], q[0])) && Near(b.coord[3], std::fmax(p[0], q[0])) &&
        Near(b.coord[1], std::fmin(p[1], q[1])) && Near(b.coord[4], std::fmax(p[1], q[1])) &&
        Near(b.coord[2], std::fmin(p[2], q[2])) && Near(b.coord[5], std::fmax(p[2], q[2])))
      return e;
  }
  return 0;
}

Tray MakeTray() {
  Tray t;
  t.tray = smparts::MakeFlangedTray();
  for (QZ_tag_t b : t.tray.bends) {
    const QZ_BOX_t box = BoxOf(b);
    if (Near(box.coord[0], 100) && Near(box.coord[3], 104)) t.bendX = b;
    if (Near(box.coord[1], 75) && Near(box.coord[4], 79)) t.bendY = b;
  }
  const double p[3] = {100, 75, 0}, q[3] = {100, 75, 2};
  t.cornerEdge = EdgeBetween(t.tray.body, p, q);
  return t;
}

class TwoBendCorner : public ::testing::Test {
 protected:
  void SetUp() override {
    t_ = MakeTray();
    ASSERT_EQ(t_.tray.status, 0);
    ASSERT_NE(t_.bendX, 0);
    ASSERT_NE(t_.bendY, 0);
    ASSERT_NE(t_.cornerEdge, 0);
  }
  void TearDown() override {
    if (kfix::Alive(t_.tray.body)) QZ_ENTITY_delete(1, &t_.tray.body);
  }
  Tray t_;
};

TEST_F(TwoBendCorner, Probe) {
  int edge = 0;
  TAG_LIST sides;
  EXPECT_EQ(TWSMFindCornerEdgeOf2BendCorner(t_.bendX, t_.bendY, &edge, &sides), 0);
  EXPECT_EQ(edge, t_.cornerEdge);
  printf("sides %d\n", sides.valid_count());
  TWSMCornerControl2Args args{.body = t_.tray.body, .cornerEdge = t_.cornerEdge, .closureCode = 103, .thickness = 2,
                              .gap = 0.2, .version = 7};
  std::unique_ptr<CCloseCornerControl> control = std::make_unique<CCloseCornerControl_2>(args);
  auto *c = static_cast<CCloseCornerControl_2 *>(control.get());
  ASSERT_EQ(control->SetupDataMemberThroughCornerEdge(), 0);
  printf("base %d bendA %d bendB %d RA %g RB %g AA %g AB %g CA %g NF %g\n", c->BaseFace, c->BendA, c->BendB, c->RadiusA,
         c->RadiusB, c->AngleA, c->AngleB, c->CornerAngle, c->NeutralFactor);
  ASSERT_EQ(control->PrepareSideFlanges(), 0);
  for (int b : {c->BaseBody, c->BendBodyA, c->BendBodyB, c->SideBodyA, c->SideBodyB}) printf("vol %.8f\n", kfix::Volume(b));
  ASSERT_EQ(control->BuildCornerBodies(), 0);
  printf("A %g %g %g  B %g %g %g\n", c->CornerPointA.x, c->CornerPointA.y, c->CornerPointA.z, c->CornerPointB.x,
         c->CornerPointB.y, c->CornerPointB.z);
  ASSERT_EQ(control->MergeCornerPieces(), 0);
  printf("merged %.8f\n", kfix::Volume(c->Body));
}

}  // namespace
