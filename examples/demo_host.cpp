// A small host of the library. For now it exercises the base value types without touching the
// modelling kernel; it grows into a real sheet-metal part as features land.
#include <cstdio>

#include "core/common.h"
#include "core/debug_switches.h"
#include "core/vector_values.h"
#include "core/wide_string.h"
#include "math/tw_math.h"
#include "taglist/tag_list.h"

int main(int argc, char **argv) {
  const char *out = argc > 1 ? argv[1] : "out";
  std::printf("tinsmith demo host (output folder %s)\n", out);

  // A quarter turn about Z through the origin, then a move along X: (1,0,0) -> (0,1,0) -> (5,1,0).
  TWTmat turn = TWMathRotationTmat(TWMathMakePoint(0, 0, 0), TWMathMakeVector(0, 0, 1), tw::kPi / 2);
  TWTmat move = TWMathIdentityTmat();
  move.translation[0] = 5.0;
  TWPoint3 p = TWMathTransformPoint(TWMathTmatProduct(turn, move), TWMathMakePoint(1, 0, 0));
  std::printf("transform: (1, 0, 0) -> (%.6f, %.6f, %.6f)\n", p.x, p.y, p.z);

  double v[3] = {3, 0, 4}, n[3];
  TWNormaliseVector(n, v);
  std::printf("normalised (3, 0, 4): (%.3f, %.3f, %.3f)\n", n[0], n[1], n[2]);

  TWWideString name("flange_12");
  std::printf("\"flange_12\" matches \"flange_*\": %s\n", TWWideString_match(&name, u"flange_*") == 0 ? "yes" : "no");

  TAG_LIST tags;
  tags.add(1000001);
  tags.add(1000002);
  tags.add(1000001);
  tags.remove(1000002);
  std::printf("tag list: count %d, valid %d\n", tags.count(), tags.valid_count());

  std::printf("debug switches: %d rows, check-body switch %d\n", TWGetDebugSwitchCount(),
              TWGetDebugSwitchValue(1));
  return 0;
}
