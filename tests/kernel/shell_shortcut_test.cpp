// The result checks judge a shell that follows one judged sound before (faces rebuilt in place
// with new loops, new faces after) from the new loops and faces alone. Shells of that pattern
// that are not sound (open, turned, an edge on three faces, a piece loose, a face twice) must
// be refused just as the walk of the whole shell refuses them, and sound ones still taken
// without the walk.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include "kernel_fixtures.h"

namespace shell_shortcut_test {

namespace {

struct Change {
  const char *what;
  int change;
  bool sound;
  bool shortcut;  // taken from the kept shell without the walk
};

const Change kChanges[] = {
    {"the shell again", QZ_TEST_shell_as_is_c, true, true},
    {"a hole through both faces", QZ_TEST_shell_hole_c, true, true},
    {"a hole with its side in two faces", QZ_TEST_shell_hole_two_sides_c, true, true},
    {"the hole's side face missing", QZ_TEST_shell_side_missing_c, false, false},
    {"the side face turned over", QZ_TEST_shell_side_turned_c, false, false},
    {"a side edge run as its loop runs it", QZ_TEST_shell_side_edge_turned_c, false, false},
    {"the side face twice", QZ_TEST_shell_side_twice_c, false, false},
    {"a second side face: edges on three faces", QZ_TEST_shell_second_side_c, false, false},
    {"a closed pair of faces loose beside the hole", QZ_TEST_shell_loose_pillow_c, false, false},
    {"only a loose pair, nothing rebuilt", QZ_TEST_shell_pillow_only_c, false, false},
    {"a rebuilt face without its old loops", QZ_TEST_shell_old_loops_dropped_c, false, false},
    {"a new loop borrowing an old edge", QZ_TEST_shell_old_edge_borrowed_c, false, false},
    // Sound, run evenly by four faces, but only the whole walk may judge an edge on three or more.
    {"new faces on an old edge, once each way", QZ_TEST_shell_old_edge_shared_c, true, false},
    {"a rebuilt face turned over", QZ_TEST_shell_rebuilt_turned_c, false, false},
};

TEST(ShellShortcut, ShellsFollowingAKeptOneAreJudgedAsTheWholeWalkJudgesThem) {
  const QZ_tag_t plate = kfix::MakePlateWithHoleGrid(2);
  // Twice through, so that each change also follows shells the changes before left kept.
  for (int pass = 0; pass < 2; ++pass)
    for (const Change &c : kChanges) {
      SCOPED_TRACE(c.what);
      QZ_logical_t sound[2] = {}, shortcut[2] = {};
      for (int general = 1; general >= 0; --general) {
        QZ_TEST_general_paths_only(general ? QZ_LOGICAL_true : QZ_LOGICAL_false);
        EXPECT_EQ(QZ_TEST_shell_check(plate, c.change, &sound[general], &shortcut[general]), 0);
      }
      QZ_TEST_general_paths_only(QZ_LOGICAL_false);
      EXPECT_EQ(sound[1] == QZ_LOGICAL_true, c.sound);
      EXPECT_EQ(sound[0], sound[1]);
      EXPECT_EQ(shortcut[1], QZ_LOGICAL_false);
      // Sound changes are taken from the kept shell: the refusals above are the shortcut's own.
      EXPECT_EQ(shortcut[0] == QZ_LOGICAL_true, c.shortcut);
    }
  // A change it does not know, and a tag that is no body, are refused.
  QZ_logical_t sound = QZ_LOGICAL_false, shortcut = QZ_LOGICAL_false;
  EXPECT_NE(QZ_TEST_shell_check(plate, 99, &sound, &shortcut), 0);
  EXPECT_NE(QZ_TEST_shell_check(0, QZ_TEST_shell_hole_c, &sound, &shortcut), 0);
  QZ_ENTITY_delete(1, &plate);
}

}  // namespace

}  // namespace shell_shortcut_test
