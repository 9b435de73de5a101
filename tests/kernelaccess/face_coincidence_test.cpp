// The coincidence test's shortcut answers as the kernel does: each pair of faces is asked with
// the library's shortcuts on and off, against the answer it must have, and the shortcut is seen to
// answer exactly where the surfaces rule a shared area out.
#include "kernelaccess/face_coincidence.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "kernel_fixtures.h"
#include "kernelaccess/library_shortcuts.h"

namespace face_coincidence_test {

namespace {

using kbt::FaceAt;

// The face of the body of the surface class nearest the point (by its box's middle).
QZ_tag_t FaceOfClassNear(QZ_tag_t body, QZ_class_t klass, double x, double y, double z) {
  QZ_tag_t best = 0;
  double nearest = 1e300;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    if (ktest::SurfaceClass(f) != klass) continue;
    const QZ_BOX_t b = ktest::Box(f);
    const double d = std::hypot((b.coord[0] + b.coord[3]) / 2 - x, (b.coord[1] + b.coord[4]) / 2 - y,
                                (b.coord[2] + b.coord[5]) / 2 - z);
    if (d < nearest) nearest = d, best = f;
  }
  return best;
}

struct Asked {
  int result = -1;
  int status = -1;
  long shortcuts = 0;  // how often a shortcut answered for it
};

Asked Ask(QZ_tag_t a, QZ_tag_t b, double tolerance) {
  Asked out;
  const long before = TWLibraryShortcutsTaken();
  out.status = TWFaceCoincidence(a, b, tolerance, nullptr, &out.result);
  out.shortcuts = TWLibraryShortcutsTaken() - before;
  return out;
}

struct ShortcutsBackOn {
  ~ShortcutsBackOn() { TWSetLibraryShortcuts(true); }
};

}  // namespace

TEST(FaceCoincidence, ShortcutAnswersAsTheKernel) {
  ShortcutsBackOn backOn;
  // The block 10 x 10 x 10 on z 0..10 about the z axis; a second on top of it.
  const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0), above = kbt::Block(10, 10, 10, 0, 0, 10);
  const QZ_tag_t top = FaceAt(block, 2, 10), side = FaceAt(block, 0, 5);
  // A block turned 45 degrees about y, standing on the top face with an edge.
  const QZ_tag_t tilted = kbt::Turned(kbt::Block(4, 4, 4, 0, 0, 0), 0, 1, 0, 45, 0, 0, 10 + 2 * std::sqrt(2.0) - 2);
  // One turned by 1e-7 rad about x, lying on the top face: within the reach all across.
  const QZ_tag_t nearlyFlat = kbt::Turned(kbt::Block(4, 4, 1, 0, 0, 0), 1, 0, 0, 1e-7 * 180 / M_PI, 0, 0, 10);
  // A rod of radius 2 lying along x on the top face, and one standing on it.
  const QZ_tag_t lying = kbt::Turned(kbt::Rod(2, 8, 0, 0, -4), 0, 1, 0, 90, 0, 0, 12);
  const QZ_tag_t standing = kbt::Rod(2, 5, 0, 0, 10);
  // Blocks beside the first: meeting it at a side, 5e-7 into it, 1e-5 into it, half over it; and
  // two blocks turned 30 degrees about y, side by side.
  const QZ_tag_t beside = kbt::Block(10, 10, 10, 10, 0, 0), within = kbt::Block(10, 10, 10, 10 - 5e-7, 0, 0);
  const QZ_tag_t into = kbt::Block(10, 10, 10, 10 - 1e-5, 0, 0), halfOver = kbt::Block(10, 10, 10, 5, 0, 0);
  const QZ_tag_t leaning = kbt::Turned(kbt::Block(10, 10, 10, 0, 0, 0), 0, 1, 0, 30, 0, 0, 40);
  const QZ_tag_t leaningBeside = kbt::Turned(kbt::Block(10, 10, 10, 10, 0, 0), 0, 1, 0, 30, 0, 0, 40);
  // The top face of a block turned 30 degrees about y, and of its copy 5e-7 above it along its normal.
  const double lift = 5e-7;
  const QZ_tag_t leaningLifted = kbt::Turned(kbt::Block(10, 10, 10, 0, 0, lift), 0, 1, 0, 30, 0, 0, 40);
  const QZ_tag_t justAbove = kbt::Block(10, 10, 10, 0, 0, 10 + lift);
  struct Case {
    const char *what;
    QZ_tag_t a, b;
    double tolerance;
    int expected;
    bool shortcut;
  } cases[] = {
      {"a side face against the face it meets at an edge", side, FaceAt(above, 2, 10), 1e-6, QZ_FACE_coi_no_c, true},
      {"the top face against a face across it at 45 degrees", top,
       FaceOfClassNear(tilted, QZ_CLASS_plane, 1.4, 0, 11.5), 1e-6, QZ_FACE_coi_no_c, true},
      {"the top face against a rod lying on it", top, FaceOfClassNear(lying, QZ_CLASS_cyl, 0, 0, 12), 1e-6,
       QZ_FACE_coi_no_c, true},
      {"a rod standing on the top face against it", FaceOfClassNear(standing, QZ_CLASS_cyl, 0, 0, 12), top, 1e-6,
       QZ_FACE_coi_no_c, true},
      {"the top face against the face on it", top, FaceAt(above, 2, 10), 1e-6, QZ_FACE_coi_opposed_c, false},
      {"the top face against a face 1e-7 rad off it", top, FaceOfClassNear(nearlyFlat, QZ_CLASS_plane, 0, 0, 10),
       1e-6, QZ_FACE_coi_opposed_c, false},
      {"faces at an edge asked with a reach wider than the shortcut's", side, FaceAt(above, 2, 10), 1e-3,
       QZ_FACE_coi_no_c, false},
      {"the top face against the face 5e-7 above it", top, FaceAt(justAbove, 2, 10 + lift), 1e-6,
       QZ_FACE_coi_opposed_c, false},
      {"top faces side by side in one plane", top, FaceAt(beside, 2, 10), 1e-6, QZ_FACE_coi_no_c, true},
      {"top faces side by side, 5e-7 into each other", top, FaceAt(within, 2, 10), 1e-6, QZ_FACE_coi_no_c, true},
      {"top faces side by side, 1e-5 into each other", top, FaceAt(into, 2, 10), 1e-6, QZ_FACE_coi_same_c, false},
      {"top faces half over each other", top, FaceAt(halfOver, 2, 10), 1e-6, QZ_FACE_coi_same_c, false},
      {"leaning top faces side by side in one plane", FaceOfClassNear(leaning, QZ_CLASS_plane, 5, 0, 48.66),
       FaceOfClassNear(leaningBeside, QZ_CLASS_plane, 13.66, 0, 43.66), 1e-6, QZ_FACE_coi_no_c, true},
      {"leaning top faces 5e-7 apart across their plane", FaceOfClassNear(leaning, QZ_CLASS_plane, 5, 0, 48.66),
       FaceOfClassNear(leaningLifted, QZ_CLASS_plane, 5, 0, 48.66), 1e-6, QZ_FACE_coi_same_c, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.a, 0);
    ASSERT_NE(c.b, 0);
    const Asked fast = Ask(c.a, c.b, c.tolerance), back = Ask(c.b, c.a, c.tolerance);
    TWSetLibraryShortcuts(false);
    const Asked general = Ask(c.a, c.b, c.tolerance);
    TWSetLibraryShortcuts(true);
    EXPECT_EQ(fast.status, QZ_ERROR_no_errors);
    EXPECT_EQ(general.status, QZ_ERROR_no_errors);
    EXPECT_EQ(general.result, c.expected);
    EXPECT_EQ(fast.result, general.result);
    EXPECT_EQ(back.result, general.result);
    EXPECT_EQ(fast.shortcuts, c.shortcut ? 1 : 0);
    EXPECT_EQ(back.shortcuts, c.shortcut ? 1 : 0);
    EXPECT_EQ(general.shortcuts, 0);
  }
  // Tags that are no faces are the kernel's to refuse, shortcut or not.
  int result = 0;
  EXPECT_EQ(TWFaceCoincidence(block, top, 1e-6, nullptr, &result), QZ_FACE_is_coincident(block, top, 1e-6, nullptr, &result));
  EXPECT_NE(TWFaceCoincidence(block, top, 1e-6, nullptr, &result), QZ_ERROR_no_errors);
}

}  // namespace face_coincidence_test
