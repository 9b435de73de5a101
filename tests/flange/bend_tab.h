// The tab the new-bend tests bend: 200 x 150 x 2 (x 0..200, y 0..150, z 0..2), bottom layer 1
// paired with the top, a sheet-metal part of thickness 2; its side face y = 0 marked 10004, the
// bottom 10011 and the bottom's edge on y = 0 10006.
#pragma once

#include <gtest/gtest.h>
#include <qz/qz.h>

#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal_fixtures.h"

namespace bendtab {

struct Tab {
  QZ_tag_t body = 0, bottom = 0, top = 0, side = 0, edge = 0;
};

inline Tab MakeTab() {
  Tab t;
  t.body = kbt::Block(200, 150, 2, 100, 75, 0);
  t.bottom = kbt::FaceAt(t.body, 2, 0);
  t.top = kbt::FaceAt(t.body, 2, 2);
  t.side = kbt::FaceAt(t.body, 1, 0);
  t.edge = smfix::CommonEdge(t.bottom, t.side);
  EXPECT_EQ(TWSMPairLayerFaces(t.bottom, t.top), 0);
  EXPECT_TRUE(TWSMPlaceSMPartAttribute(t.body, 2));
  EXPECT_EQ(KrMSMPutAttribute(t.side, 10004), 0);
  EXPECT_EQ(KrMSMPutAttribute(t.bottom, 10011), 0);
  EXPECT_EQ(KrMSMPutAttribute(t.edge, 10006), 0);
  return t;
}

}  // namespace bendtab
