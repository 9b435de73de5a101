// A block 100 x 60 x 20 on z = 0, centred in x and y, with its six faces by plane and an
// interaction made through the access layer (so it is the current one).
#pragma once

#include <qz/qz.h>

#include <gtest/gtest.h>

#include "kernel_fixtures.h"
#include "relations/grl_frame.h"

struct GrlBlock {
  QZ_tag_t body = 0;
  QZ_tag_t xLow = 0, xHigh = 0, yLow = 0, yHigh = 0, zLow = 0, zHigh = 0;
  int interaction = 0;
};

inline GrlBlock MakeGrlBlock() {
  GrlBlock f;
  f.body = kbt::Block(100, 60, 20, 0, 0, 0);
  f.xLow = kbt::FaceAt(f.body, 0, -50);
  f.xHigh = kbt::FaceAt(f.body, 0, 50);
  f.yLow = kbt::FaceAt(f.body, 1, -30);
  f.yHigh = kbt::FaceAt(f.body, 1, 30);
  f.zLow = kbt::FaceAt(f.body, 2, 0);
  f.zHigh = kbt::FaceAt(f.body, 2, 20);
  EXPECT_EQ(TW_GRL_CreateInteraction(&f.interaction), 0);
  return f;
}
