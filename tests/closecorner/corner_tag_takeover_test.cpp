// When the cut at a bend leaves the part's tag on the bend's own piece, a kept piece takes the tag
// over. The library does it by joining the kept piece to the body in place of the bend piece; the
// general way unites the kept piece into the bend piece and takes the bend's copy away. Corners
// closed through the export both ways must leave the same part: status, volume, faces, edges and
// vertices, which of the tray's faces kept their tags, every face's and edge's attributes by place.
// The same rows hold the corner's other shortcuts to the general way: opposed faces told apart by
// their planes, or together by a common corner, before the kernel measures them, and both sides
// united with the part in one boolean in the modeller's glued mode, for sides that stop short of
// each other and for sides where one overlaps the other and the two abut. Those glued unions are
// asked of the kernel glued only first, its kept glue taken unmeasured where the general way
// measures the pieces' sum; the table's rows glue so where the kernel shows the pieces only touch.
// Where the kernel answers that they are not just glued (the corner patches' curved walls meet
// across the corner), the sides are united plainly, where the general way measures a glue that the
// kernel builds unglued. The patches' helical arcs are one Bezier through the helix, where the
// general way takes the kernel's fit of it.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "kernel_fixtures.h"
#include "kernelaccess/library_shortcuts.h"
#include "shortcut_ways.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"
#include "tray_corners.h"

namespace corner_tag_takeover_test {

namespace {

struct Outcome {
  // The part's attributes by place read once each: the general way's union gives the edges it
  // joins a second, identical copy of their names.
  ways::Built built;
  // How often each of the library's corner shortcuts answered.
  std::map<TWLibraryShortcut, long> shortcuts;
};

constexpr TWLibraryShortcut kCornerShortcuts[] = {TWLibraryShortcut::TagTakeover, TWLibraryShortcut::FaceReach,
                                                  TWLibraryShortcut::SidesUnitedOnce,
                                                  TWLibraryShortcut::SidesGluedAtTouchingFaces};
// Taken only at corners whose pieces the kernel shows to touch alone: counted over the table.
constexpr TWLibraryShortcut kKernelCheckedGlue = TWLibraryShortcut::CornerGlueCheckedByTheKernel;
// Taken only at corners whose pieces the kernel refuses to glue.
constexpr TWLibraryShortcut kPlainWhereNotGlue = TWLibraryShortcut::PlainUnionWhereNotGlue;
// Taken only where the corner is patched.
constexpr TWLibraryShortcut kHelixAsOneBezier = TWLibraryShortcut::HelixAsOneBezier;

struct Row {
  const char *name;
  double r, t, height, hx, hy;
  int32_t treatment;
  int32_t closure = 103;
  double gap = 0.2;
  // The kernel refuses the glue of the sides at every corner: they are united plainly, and the
  // measured glue is never taken.
  bool gluedNowhere = false;
};

Outcome CloseAll(const Row &row) {
  Outcome out;
  const smparts::FlangedTray tray = smparts::MakeFlangedTray(row.r, row.t, row.height, 0.5, row.hx, row.hy);
  EXPECT_EQ(tray.status, 0);
  const std::vector<int32_t> edges = TrayCornerEdges(tray);
  EXPECT_EQ(edges.size(), 4u);
  const std::vector<QZ_tag_t> before = kfix::Ask(QZ_BODY_ask_faces, tray.body);
  double diameter = row.t;
  std::map<TWLibraryShortcut, long> taken;
  for (TWLibraryShortcut kind : kCornerShortcuts) taken[kind] = TWLibraryShortcutsTaken(kind);
  taken[kKernelCheckedGlue] = TWLibraryShortcutsTaken(kKernelCheckedGlue);
  taken[kPlainWhereNotGlue] = TWLibraryShortcutsTaken(kPlainWhereNotGlue);
  taken[kHelixAsOneBezier] = TWLibraryShortcutsTaken(kHelixAsOneBezier);
  const int32_t status = ZB_api_close_corner(tray.body, edges.data(), static_cast<uint32_t>(edges.size()), row.closure, row.t,
                                             row.treatment, &diameter, row.gap, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0);
  for (const auto &[kind, start] : taken) out.shortcuts[kind] = TWLibraryShortcutsTaken(kind) - start;
  EXPECT_EQ(kfix::TypeOf(tray.body), QZ_BODY_type_solid_c);
  out.built = ways::ReadAndDelete(tray.body, before, status, true);
  return out;
}

struct ShortcutsBackOn {
  ~ShortcutsBackOn() { TWSetLibraryShortcuts(true); }
};

}  // namespace

// The demo tray (200 x 150, t 2, R 2, walls 40) and a smaller one of a larger radius (100 x 70,
// t 1, R 3, walls 20), all four corners at once, for trimmed, patched and closed bends.
TEST(CornerTagTakeover, FourCornersCloseAsTheGeneralWay) {
  const Row rows[] = {
      {"demo tray, trimmed bends", 2, 2, 40, 100, 75, 105},
      {"demo tray, corner patches", 2, 2, 40, 100, 75, 44, 103, 0.2, true},
      {"small tray, corner patches", 3, 1, 20, 50, 35, 44, 103, 0.2, true},
      {"demo tray, closed bends", 2, 2, 40, 100, 75, 106},
      {"small tray, trimmed bends", 3, 1, 20, 50, 35, 105},
      {"demo tray, flange B over A", 2, 2, 40, 100, 75, 105, 104, 0},
      {"small tray, flange A over B", 3, 1, 20, 50, 35, 105, 105, 0},
  };
  ShortcutsBackOn backOn;
  long kernelChecked = 0;
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    TWSetLibraryShortcuts(true);
    const Outcome fast = CloseAll(row);
    TWSetLibraryShortcuts(false);
    const Outcome general = CloseAll(row);
    EXPECT_EQ(fast.built.status, 0);
    ways::ExpectSame(general.built, fast.built);
    for (TWLibraryShortcut kind : kCornerShortcuts) {
      SCOPED_TRACE(static_cast<int>(kind));
      if (row.gluedNowhere && kind == TWLibraryShortcut::SidesGluedAtTouchingFaces)
        EXPECT_EQ(fast.shortcuts.at(kind), 0);
      else
        EXPECT_GT(fast.shortcuts.at(kind), 0);  // the row takes the library's way
      EXPECT_EQ(general.shortcuts.at(kind), 0);
    }
    // Every corner of a row refused the glue unites its sides plainly, no corner of the others.
    EXPECT_EQ(fast.shortcuts.at(kPlainWhereNotGlue), row.gluedNowhere ? 4 : 0);
    EXPECT_EQ(general.shortcuts.at(kPlainWhereNotGlue), 0);
    // Two patches a corner, each with one helical arc (its other arc runs square to the axis).
    EXPECT_EQ(fast.shortcuts.at(kHelixAsOneBezier), row.treatment == 44 ? 8 : 0);
    EXPECT_EQ(general.shortcuts.at(kHelixAsOneBezier), 0);
    kernelChecked += fast.shortcuts.at(kKernelCheckedGlue);
    EXPECT_EQ(general.shortcuts.at(kKernelCheckedGlue), 0);
  }
  EXPECT_GT(kernelChecked, 0) << "some corner glued by the kernel alone";
}

}  // namespace corner_tag_takeover_test
