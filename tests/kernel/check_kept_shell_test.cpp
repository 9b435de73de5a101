// The result check of a body that a cut gives one more hole (its faces in
// place, those it cut rebuilt with their old loops first, the hole's side last)
// is read from the shell judged before: only the new faces are checked and only
// their shares of the volume worked out. A hole whose loops cross or nest with
// the old ones, or leave the face, must be refused just as the check of the
// whole result refuses it, and a sound one taken, both from the kept shell.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <vector>

#include "kernel_fixtures.h"

namespace check_kept_shell_test {

namespace {

struct Hole {
  const char *what;
  double x, y, r;
  bool valid;
};

// Judges the holes one after another on the plate, both ways, against what each
// should be; the first `from_kept` of them must be read from the kept shell.
void ExpectJudgedBothWays(QZ_tag_t plate, const std::vector<Hole> &holes,
                          int read_from_kept) {
  std::vector<double> xyr;
  for (const Hole &h : holes)
    xyr.insert(xyr.end(), {h.x, h.y, h.r});
  const int n = static_cast<int>(holes.size());
  std::vector<QZ_logical_t> valid[2], from_kept[2];
  for (int general = 0; general < 2; ++general) {
    valid[general].assign(n, QZ_LOGICAL_false);
    from_kept[general].assign(n, QZ_LOGICAL_false);
    QZ_TEST_general_paths_only(general ? QZ_LOGICAL_true : QZ_LOGICAL_false);
    EXPECT_EQ(QZ_TEST_hole_check(plate, n, xyr.data(), valid[general].data(),
                                 from_kept[general].data()),
              0);
  }
  QZ_TEST_general_paths_only(QZ_LOGICAL_false);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(holes[i].what);
    EXPECT_EQ(valid[1][i] == QZ_LOGICAL_true, holes[i].valid);
    EXPECT_EQ(valid[0][i], valid[1][i]);
    // Read from the kept shell, the refusals are the shortcut's own.
    if (i < read_from_kept) {
      EXPECT_EQ(from_kept[0][i], QZ_LOGICAL_true);
    }
  }
}

// The 40 x 40 x 1 plate with 16 holes of radius 2 at (+-5 or +-15, +-5 or
// +-15): each face it cuts holds 17 loops, past the count at which loops are
// found by their boxes.
TEST(KeptShellCheck, EachHoleAloneIsJudgedAsTheWholeCheckJudgesIt) {
  const QZ_tag_t plate = kfix::MakePlateWithHoleGrid(4);
  const Hole holes[] = {
      {"clear of the holes", 0, 0, 1.5, true},
      {"near a hole, boxes meeting", 2.2, 2.2, 1, true},
      {"crossing a hole", 5, 2, 1.5, false},
      {"round a hole", 5, 5, 3, false},
      {"inside a hole", 5, 5, 1, false},
      {"crossing two holes", 0, 5, 4, false},
      {"past the plate's rim", 19.5, 0, 1, false},
  };
  for (const Hole &h : holes)
    ExpectJudgedBothWays(plate, {h}, 1);
  QZ_logical_t valid = QZ_LOGICAL_false, from_kept = QZ_LOGICAL_false;
  const double xyr[3] = {0, 0, 1};
  EXPECT_NE(QZ_TEST_hole_check(0, 1, xyr, &valid, &from_kept), 0);
  EXPECT_NE(QZ_TEST_hole_check(plate, 0, xyr, &valid, &from_kept), 0);
  QZ_ENTITY_delete(1, &plate);
}

// Holes one after another, each judged from the shape the one before left: the
// later refusals meet only holes made earlier in the run. The second is read
// from the shell, and the volume shares, that the first left kept.
TEST(KeptShellCheck, HolesInARowFollowTheShellsTheHolesBeforeLeft) {
  const QZ_tag_t plate = kfix::MakePlateWithHoleGrid(4);
  ExpectJudgedBothWays(
      plate,
      {
          {"first, at the centre", 0, 0, 1.5, true},
          {"second, right of it", 10, 0, 1.5, true},
          {"third, above it", 0, 10, 1.5, true},
          {"fourth, low left", -10, -10, 1.5, true},
          {"crossing the second", 10, 1.5, 2, false},
          {"inside the first", 0, 0, 0.5, false},
          {"round the third", 0, 10, 2.5, false},
          {"after the refusals, high left", -10, 10, 1.5, true},
      },
      8);
  QZ_ENTITY_delete(1, &plate);
}

} // namespace

}  // namespace check_kept_shell_test
