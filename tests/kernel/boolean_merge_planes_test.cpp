// The merge after a boolean reads the planes of the faces it looks at straight from their
// surfaces, and seeks a holed face's outer loop only when some hole lies past the merge; the
// general way asks the surface adaptor and seeks the outer loop of every holed face. On holed
// plates in place and turned off the axes, both ways must give the same body, records and kept
// attributes, and the merge must join what it joined before.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "boolean_outcome.h"
#include "kernel_fixtures.h"
#include "math/tolerances.h"

namespace boolean_merge_planes_test {

namespace {

using kbt::Block;

// The plate x -30..30, y -20..20, z 0..4 with a 5 x 3 grid of holes r 2, 12 apart; split at
// x = 10 (two blocks joined without the merge) when asked.
QZ_tag_t HoledPlate(bool split) {
  QZ_tag_t plate = split ? Block(40, 40, 4, -10, 0, 0) : Block(60, 40, 4, 0, 0, 0);
  if (split) {
    QZ_BODY_boolean_o_t o = kbool::Options(QZ_boolean_unite_c);
    o.merge_imprinted = QZ_LOGICAL_false;
    QZ_tag_t half = Block(20, 40, 4, 20, 0, 0);
    QZ_boolean_r_t r{};
    EXPECT_EQ(QZ_BODY_boolean_2(plate, 1, &half, &o, nullptr, &r), 0);
    QZ_boolean_r_f(&r);
  }
  for (double x : {-24.0, -12.0, 0.0, 12.0, 24.0})
    for (double y : {-12.0, 0.0, 12.0}) plate = kbt::Combine(plate, kbt::Rod(2, 4, x, y, 0), QZ_boolean_subtract_c);
  return plate;
}

struct Case {
  const char *name;
  bool split;
  QZ_tag_t (*tool)();
  int function;
  double volume;  // of the plate after the boolean
  size_t faces;
};

// A block flush with the plate's top, bottom and far side at x = -30 (its faces merge with the
// plate's holed ones); a notch cut between the holes into the near side.
QZ_tag_t FlushBlock() { return Block(10, 40, 4, -35, 0, 0); }
QZ_tag_t Notch() { return Block(4, 8, 6, 6, -19, -1); }

const double kHoles = 15 * tw::kPi * 2 * 2 * 4;

TEST(BooleanMergePlanes, ReadingPlanesFromTheirSurfacesMergesAsTheGeneralWayDoes) {
  const QZ_tag_t mark = kbt::Def("test/merge_planes_mark");
  const Case cases[] = {
      // Top, bottom, four sides, fifteen hole walls.
      {"flush block", false, FlushBlock, QZ_boolean_unite_c, 70 * 40 * 4 - kHoles, 21},
      // The far split at x = 10 merged as well.
      {"flush block on the split plate", true, FlushBlock, QZ_boolean_unite_c, 70 * 40 * 4 - kHoles, 21},
      // The notch: three walls of its own, the near side cut in two.
      {"notch", false, Notch, QZ_boolean_subtract_c, 60 * 40 * 4 - kHoles - 4 * 5 * 4, 25},
  };
  // In place; plate and tool moved together off the axes; and each turned its own way (the plate
  // a half turn about z, on itself; the tool a half turn about x, back flush), so that the faces
  // the merge joins sit at different places and the tool's planes face the other way as stored.
  const char *moves[] = {"in place", "moved", "turned apart"};
  for (const Case &c : cases)
    for (int m = 0; m < 3; ++m) {
      SCOPED_TRACE(std::string(c.name) + ", " + moves[m]);
      kbool::Outcome out[2];
      for (int general = 0; general < 2; ++general) {
        const QZ_tag_t plate = HoledPlate(c.split);
        QZ_tag_t tool = c.tool();
        if (m == 1) {
          kbt::Turned(plate, 1, 2, 3, 40, 5, -3, 11);
          kbt::Turned(tool, 1, 2, 3, 40, 5, -3, 11);
        } else if (m == 2) {
          kbt::Turned(plate, 0, 0, 1, 180);
          kbt::Turned(tool, 1, 0, 0, 180, 0, 0, 4);
        }
        const kbool::Marked before = kbool::MarkAll({plate}, mark);
        QZ_BODY_boolean_o_t o = kbool::Options(c.function);
        o.merge_imprinted = QZ_LOGICAL_true;
        QZ_TOPOL_track_r_t tracking{};
        QZ_boolean_r_t r{};
        ASSERT_EQ(kbool::Run(plate, {tool}, o, general != 0, "", 0, &tracking, &r), 0);
        out[general] = kbool::Read(plate, before, mark, &r, &tracking);
        kfix::ExpectValid(plate);
        EXPECT_NEAR(out[general].target.volume, c.volume, 1e-9 * c.volume);
        EXPECT_EQ(out[general].target.counts.faces, c.faces);
        kbool::DeleteAlive({plate, tool});
      }
      kbool::ExpectSame(out[0], out[1]);
    }
}

// The plate split at x = 10 with the four edges of the split marked no-merge: the merge joins
// the flush block with the plate's left half and must leave the right half apart, though its
// faces lie on the left half's planes. The merge that passes over faces joined only across kept
// edges, the general way and the whole merge must agree. Imprinted as well: a block touching the
// right half's near side from outside (x 14..18) splits that side in three; the merge joins them
// back, and then the right top's and bottom's edges along that side, split at the ends of the
// joined edges, must be joined too, though those faces themselves join nothing.
TEST(BooleanMergePlanes, FacesJoinedOnlyAcrossKeptEdgesStayApartEveryWay) {
  const QZ_tag_t mark = kbt::Def("test/merge_planes_mark");
  QZ_tag_t no_merge = 0;
  ASSERT_EQ(QZ_ATTDEF_find(QZ_ATTDEF_no_merge_name, &no_merge), 0);
  const char *whole = "QZ_BODY_boolean_2:whole_merge";
  struct Way {
    const char *name;
    bool general;
    int whole_merges;
  };
  const Way ways[] = {{"part", false, 0}, {"general", true, 0}, {"whole", false, 1}};
  kbool::Outcome out[2][3];
  for (int imprinted = 0; imprinted < 2; ++imprinted)
    for (int w = 0; w < 3; ++w) {
      SCOPED_TRACE(std::string(ways[w].name) + (imprinted ? ", imprinted" : ""));
      const QZ_tag_t plate = HoledPlate(true);
      // The split: the edges between the two faces in each of the planes z = 0, z = 4, y = -20,
      // y = 20 (four on the top and bottom, where the holes at x = 12 touch the line x = 10).
      int marked = 0;
      for (const auto &[axis, at] : {std::pair{2, 0.0}, {2, 4.0}, {1, -20.0}, {1, 20.0}}) {
        const std::vector<QZ_tag_t> halves = kbt::FacesAt(plate, axis, at);
        ASSERT_EQ(halves.size(), 2u);
        int n = 0;
        QZ_tag_t *common = nullptr;
        ASSERT_EQ(QZ_FACE_find_edges_common(halves[0], halves[1], &n, &common), 0);
        for (int i = 0; i < n; ++i) {
          QZ_tag_t a = 0;
          ASSERT_EQ(QZ_ATTRIB_create_empty(common[i], no_merge, &a), 0);
          ++marked;
        }
        QZ_MEMORY_free(common);
      }
      ASSERT_EQ(marked, 10);
      if (imprinted) {
        QZ_BODY_boolean_o_t o = kbool::Options(QZ_boolean_subtract_c);
        o.merge_imprinted = QZ_LOGICAL_false;
        QZ_tag_t touching = Block(4, 6, 8, 16, -23, -2);
        QZ_boolean_r_t r{};
        ASSERT_EQ(QZ_BODY_boolean_2(plate, 1, &touching, &o, nullptr, &r), 0);
        QZ_boolean_r_f(&r);
        kbool::DeleteAlive({touching});
        ASSERT_EQ(kbt::FacesAt(plate, 1, -20.0).size(), 4u);
      }
      // A hole cut into the left half leaves the side's three faces, on one surface, the only
      // faces to join: the merge goes over them alone.
      const QZ_tag_t tool = imprinted ? kbt::Rod(2, 4, -18, 6, 0) : FlushBlock();
      const kbool::Marked before = kbool::MarkAll({plate}, mark);
      QZ_BODY_boolean_o_t o = kbool::Options(imprinted ? QZ_boolean_subtract_c : QZ_boolean_unite_c);
      o.merge_imprinted = QZ_LOGICAL_true;
      QZ_TOPOL_track_r_t tracking{};
      QZ_boolean_r_t r{};
      ASSERT_EQ(kbool::Run(plate, {tool}, o, ways[w].general, whole, ways[w].whole_merges, &tracking, &r), 0);
      out[imprinted][w] = kbool::Read(plate, before, mark, &r, &tracking);
      kfix::ExpectValid(plate);
      const double volume = imprinted ? 60 * 40 * 4 - kHoles * 16 / 15 : 70 * 40 * 4 - kHoles;
      EXPECT_NEAR(out[imprinted][w].target.volume, volume, 1e-9 * volume);
      // Each half: top, bottom, two long sides and its end (the left one the block's when
      // united); the split between them, and fifteen hole walls (sixteen when cut).
      EXPECT_EQ(out[imprinted][w].target.counts.faces, 5u + 5u + 15u + imprinted);
      EXPECT_EQ(kbt::FacesAt(plate, 2, 4.0).size(), 2u);
      kbool::DeleteAlive({plate, tool});
    }
  for (int imprinted = 0; imprinted < 2; ++imprinted) {
    SCOPED_TRACE(imprinted ? "imprinted" : "plain");
    kbool::ExpectSame(out[imprinted][0], out[imprinted][1]);
    kbool::ExpectSame(out[imprinted][0], out[imprinted][2]);
  }
  // Nothing of the split side is left: only the new hole's wall and its rims.
  const kbool::Counts plain = out[0][0].target.counts;
  EXPECT_EQ(out[1][0].target.counts, (kbool::Counts{plain.faces + 1, plain.edges + 2, plain.vertices}));
}

}  // namespace

}  // namespace boolean_merge_planes_test
