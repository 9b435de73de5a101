// Whether two faces come within a reach answers as the kernel's measure does: each pair is asked
// both ways round with the library's shortcuts on, and with them off, against the answer it must
// have, and the shortcut is seen to answer exactly where the planes or a common corner tell it.
#include "kernelaccess/face_reach.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "kernel_fixtures.h"
#include "kernelaccess/library_shortcuts.h"

namespace face_reach_test {

namespace {

using kbt::FaceAt;

struct Asked {
  bool within = false;
  long shortcuts = 0;  // how often the shortcut answered for it
};

Asked Ask(QZ_tag_t a, QZ_tag_t b, double reach) {
  Asked out;
  const long before = TWLibraryShortcutsTaken(TWLibraryShortcut::FaceReach);
  out.within = TWFacesWithinReach(TWSketchFaceForReach(a), TWSketchFaceForReach(b), reach);
  out.shortcuts = TWLibraryShortcutsTaken(TWLibraryShortcut::FaceReach) - before;
  return out;
}

struct ShortcutsBackOn {
  ~ShortcutsBackOn() { TWSetLibraryShortcuts(true); }
};

// The plane face of the body that looks down (its outward normal within 0.5 rad of -z).
QZ_tag_t Bottom(QZ_tag_t body) {
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    TWPlane plane;
    if (TWGetOrientedFacePlane(f, &plane) && plane.normal.z < -0.9) return f;
  }
  return 0;
}

}  // namespace

TEST(FaceReach, AnswersAsTheKernelMeasures) {
  ShortcutsBackOn backOn;
  // The block 10 x 10 x 10 on z 0..10 about the z axis; its top face is asked against the others.
  const QZ_tag_t top = FaceAt(kbt::Block(10, 10, 10, 0, 0, 0), 2, 10);
  const double reach = 1e-4;
  struct Case {
    const char *what;
    QZ_tag_t other;
    bool within;
    bool shortcut;
  } cases[] = {
      {"a block of the same size standing on it", Bottom(kbt::Block(10, 10, 10, 0, 0, 10)), true, true},
      {"a smaller block standing inside its outline, no corner in common", Bottom(kbt::Block(4, 4, 4, 1, 1, 10)), true,
       false},
      {"a block on its plane, beside it and 10 away", Bottom(kbt::Block(10, 10, 10, 20, 0, 10)), false, false},
      {"a block hovering 1 above", Bottom(kbt::Block(10, 10, 10, 0, 0, 11)), false, true},
      {"a block hovering half the reach above", Bottom(kbt::Block(10, 10, 10, 0, 0, 10 + reach / 2)), true, true},
      {"a block hovering one and a half reaches above", Bottom(kbt::Block(10, 10, 10, 0, 0, 10 + 1.5 * reach)), false,
       false},
      {"a block turned 0.01 rad about x, hovering 1 above", Bottom(kbt::Turned(kbt::Block(4, 4, 1, 0, 0, 0), 1, 0, 0,
                                                                              0.01 * 180 / M_PI, 0, 0, 11)),
       false, true},
      {"a block turned 0.3 rad about x, its middle 0.3 above and an edge dipping through the plane",
       Bottom(kbt::Turned(kbt::Block(4, 4, 1, 0, 0, 0), 1, 0, 0, 0.3 * 180 / M_PI, 0, 0, 10.3)), true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.other, 0);
    const Asked fast = Ask(top, c.other, reach), back = Ask(c.other, top, reach);
    TWSetLibraryShortcuts(false);
    const Asked general = Ask(top, c.other, reach);
    TWSetLibraryShortcuts(true);
    for (const Asked &asked : {fast, back}) {
      EXPECT_EQ(asked.within, c.within);
      EXPECT_EQ(asked.shortcuts, c.shortcut ? 1 : 0);
    }
    EXPECT_EQ(general.within, c.within);
    EXPECT_EQ(general.shortcuts, 0);
  }
  // A reach wider than the shortcut's, and a face on another surface, are measured.
  const QZ_tag_t above = Bottom(kbt::Block(10, 10, 10, 0, 0, 10.5));
  const Asked wide = Ask(top, above, 1.0);
  EXPECT_TRUE(wide.within);
  EXPECT_EQ(wide.shortcuts, 0);
  QZ_tag_t rodSide = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, kbt::Rod(2, 5, 0, 0, 10)))
    if (ktest::SurfaceClass(f) == QZ_CLASS_cyl) rodSide = f;
  ASSERT_NE(rodSide, 0);
  const Asked rod = Ask(top, rodSide, reach);
  EXPECT_TRUE(rod.within);
  EXPECT_EQ(rod.shortcuts, 0);
}

}  // namespace face_reach_test
