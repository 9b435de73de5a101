// Two parts for relation searches. The slotted block: 100 x 40 x 20 on z = 0, centred in x and
// y, with a slot 20 wide and 10 deep along y across the middle of its top, so its two top faces
// (40 x 40 at z = 20) mirror each other about x = 0; volume 72000. The counterbored block: 100 x
// 60 x 20 with a hole r 5 counterbored r 8 (8 deep) at x = -20 and a plain hole r 5 at x = 25.
#pragma once

#include <qz/qz.h>

#include <vector>

namespace relfix {

struct SlotBlock {
  QZ_tag_t body = 0;
  QZ_tag_t topLeft = 0, topRight = 0, floor = 0, bottom = 0;
  QZ_tag_t wallLeft = 0, wallRight = 0;  // the slot's walls at x = -10 and x = 10
  std::vector<QZ_tag_t> vertical;        // every vertical face: four sides and the two walls
};
// zShift stands the block that much higher.
SlotBlock MakeSlotBlock(double zShift = 0.0);

struct CounterboredBlock {
  QZ_tag_t body = 0;
  QZ_tag_t bore = 0, counterbore = 0, plainHole = 0;
};
CounterboredBlock MakeCounterboredBlock();

// The cylindrical face of the body of that radius whose axis passes through (x, y).
QZ_tag_t CylinderFace(QZ_tag_t body, double radius, double x, double y);

}  // namespace relfix
