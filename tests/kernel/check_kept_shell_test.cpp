// The result check of a body that a cut gives one more hole (its faces in place, those it cut
// rebuilt with their old loops first, the hole's side last) is read from the shell judged before:
// only the new faces are checked and only their shares of the volume worked out. A hole whose
// loops cross or nest with the old ones, or leave the face, must be refused just as the check of
// the whole result refuses it, and a sound one taken, both from the kept shell.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include "kernel_fixtures.h"

// The body's solid with a round hole of radius r at (x, y) through its faces facing up and down,
// judged as an operation's result with the body as its input; from_kept: judged from the body's
// kept shell.
extern "C" QZ_error_t QZ_TEST_hole_check(QZ_tag_t body, double x, double y, double r, QZ_logical_t *valid,
                                         QZ_logical_t *from_kept);

namespace {

struct Hole {
  const char *what;
  double x, y, r;
  bool valid;
};

// On the 20 x 20 x 1 plate with holes of radius 2 at (+-5, +-5).
const Hole kHoles[] = {
    {"clear of the holes", 0, 0, 1.5, true},
    {"near a hole, boxes meeting", 2.2, 2.2, 1, true},
    {"crossing a hole", 5, 2, 1.5, false},
    {"round a hole", 5, 5, 3, false},
    {"inside a hole", 5, 5, 1, false},
    {"crossing two holes", 0, 5, 4, false},
    {"past the plate's rim", 9.5, 0, 1, false},
};

TEST(KeptShellCheck, HolesAreJudgedFromTheKeptShellAsTheWholeCheckJudgesThem) {
  const QZ_tag_t plate = kfix::MakePlateWithHoleGrid(2);
  // Twice through, so that each hole also follows shells the holes before left kept.
  for (int pass = 0; pass < 2; ++pass)
    for (const Hole &h : kHoles) {
      SCOPED_TRACE(h.what);
      QZ_logical_t valid[2] = {}, from_kept[2] = {};
      for (int general = 1; general >= 0; --general) {
        QZ_TEST_general_paths_only(general ? QZ_LOGICAL_true : QZ_LOGICAL_false);
        EXPECT_EQ(QZ_TEST_hole_check(plate, h.x, h.y, h.r, &valid[general], &from_kept[general]), 0);
      }
      QZ_TEST_general_paths_only(QZ_LOGICAL_false);
      EXPECT_EQ(valid[1] == QZ_LOGICAL_true, h.valid);
      EXPECT_EQ(valid[0], valid[1]);
      EXPECT_EQ(from_kept[1], QZ_LOGICAL_false);
      // Every hole is read from the kept shell: the refusals above are the shortcut's own.
      EXPECT_EQ(from_kept[0], QZ_LOGICAL_true);
    }
  QZ_logical_t valid = QZ_LOGICAL_false, from_kept = QZ_LOGICAL_false;
  EXPECT_NE(QZ_TEST_hole_check(0, 0, 0, 1, &valid, &from_kept), 0);
  QZ_ENTITY_delete(1, &plate);
}

}  // namespace
