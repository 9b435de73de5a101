// Bodies of cells: under the general-topology switch a solid united with sheets becomes one general
// body whose cells (solid regions) are the pieces the sheets cut it into, the faces between cells
// having a cell on each side and the sheets' pieces outside lying in the void; deleting the faces
// between cells merges them. Without the switch the union makes no cells.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

namespace general_cells_test {

namespace {

using kfix::Ask;
using kfix::SolidRegions;
using kfix::Volume;

// Sets the general-topology switch for the scope, as it was after.
struct GeneralTopology {
  QZ_logical_t was = QZ_LOGICAL_false;
  explicit GeneralTopology(QZ_logical_t on) {
    QZ_SESSION_ask_general_topology(&was);
    QZ_SESSION_set_general_topology(on);
  }
  ~GeneralTopology() { QZ_SESSION_set_general_topology(was); }
};

int Unite(QZ_tag_t target, std::vector<QZ_tag_t> tools) {
  QZ_BODY_boolean_o_t o;
  EXPECT_EQ(QZ_BODY_boolean_o_m(&o), 0);
  o.function = QZ_boolean_unite_c;
  o.allow_disjoint = QZ_LOGICAL_true;  // cells stay one body all the same
  QZ_boolean_r_t r{};
  EXPECT_EQ(QZ_BODY_boolean_2(target, static_cast<int>(tools.size()), tools.data(), &o, nullptr, &r), 0);
  const int status = r.result;
  QZ_logical_t general = QZ_LOGICAL_false;
  QZ_SESSION_ask_general_topology(&general);
  if (general) { EXPECT_EQ(r.n_bodies, 1); }
  QZ_boolean_r_f(&r);
  return status;
}

bool SolidRegion(QZ_tag_t shell) {
  QZ_tag_t region = 0;
  QZ_logical_t solid = QZ_LOGICAL_false;
  EXPECT_EQ(QZ_SHELL_ask_region(shell, &region), 0);
  EXPECT_EQ(QZ_REGION_is_solid(region, &solid), 0);
  return solid == QZ_LOGICAL_true;
}

QZ_tag_t RegionOf(QZ_tag_t shell) {
  QZ_tag_t region = 0;
  EXPECT_EQ(QZ_SHELL_ask_region(shell, &region), 0);
  return region;
}

// The face at z = 5 whose box spans exactly x, y -5..5 (the piece inside the 10 x 10 x 10 block).
QZ_tag_t InnerFaceAt5(QZ_tag_t body) {
  for (QZ_tag_t f : kbt::FacesAt(body, 2, 5)) {
    const QZ_BOX_t b = ktest::Box(f);
    if (std::fabs(b.coord[0] + 5) < 1e-6 && std::fabs(b.coord[3] - 5) < 1e-6 && std::fabs(b.coord[1] + 5) < 1e-6 &&
        std::fabs(b.coord[4] - 5) < 1e-6)
      return f;
  }
  return 0;
}

// The 10 x 10 x 10 block (x, y -5..5, z 0..10) united with sheets reaching out of it.
TEST(GeneralCells, SheetsCutTheSolidIntoCells) {
  GeneralTopology on(QZ_LOGICAL_true);
  struct Case {
    const char *what;
    std::vector<QZ_tag_t> (*sheets)();
    int cells;
  };
  const Case cases[] = {
      {"one sheet across at z 5", [] { return std::vector<QZ_tag_t>{kbt::SheetZ(20, 20, 0, 0, 5)}; }, 2},
      {"a sheet at z 5 and one at x 0",
       [] {
         QZ_tag_t upright = kbt::Turned(kbt::SheetZ(20, 20, 0, 0, 0), 0, 1, 0, 90, 0, 0, 5);
         return std::vector<QZ_tag_t>{kbt::SheetZ(20, 20, 0, 0, 5), upright};
       },
       4},
      {"a strip at z 5 dividing nothing", [] { return std::vector<QZ_tag_t>{kbt::SheetZ(20, 4, 0, 0, 5)}; }, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
    const std::vector<QZ_tag_t> sheets = c.sheets();
    EXPECT_EQ(Unite(block, sheets), QZ_boolean_result_success_c);
    EXPECT_EQ(kfix::TypeOf(block), QZ_BODY_type_general_c);
    EXPECT_EQ(SolidRegions(block), c.cells);
    for (QZ_tag_t s : sheets) EXPECT_FALSE(kfix::Alive(s));
    // Every face has a solid cell on a side, or the void on both.
    int between = 0, outside = 0;
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, block)) {
      QZ_tag_t front = 0, back = 0;
      ASSERT_EQ(QZ_FACE_ask_shells(f, &front, &back), 0);
      const bool a = SolidRegion(front), b = SolidRegion(back);
      if (a && b) {
        ++between;
        EXPECT_NE(RegionOf(front), RegionOf(back));
      }
      if (!a && !b) ++outside;
    }
    EXPECT_EQ(between > 0, c.cells > 1);
    EXPECT_GT(outside, 0);  // the sheets' pieces outside the block
    if (c.cells == 2) {
      const QZ_tag_t inner = InnerFaceAt5(block);
      ASSERT_NE(inner, 0);
      QZ_tag_t front = 0, back = 0;
      ASSERT_EQ(QZ_FACE_ask_shells(inner, &front, &back), 0);
      EXPECT_TRUE(SolidRegion(front) && SolidRegion(back));
    }
    QZ_ENTITY_delete(1, &block);
  }
}

// A body of cells united with one more sheet: the new sheet cuts the cells again.
TEST(GeneralCells, CellsUniteWithMoreSheets) {
  GeneralTopology on(QZ_LOGICAL_true);
  const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
  ASSERT_EQ(Unite(block, {kbt::SheetZ(20, 20, 0, 0, 5)}), QZ_boolean_result_success_c);
  ASSERT_EQ(SolidRegions(block), 2);
  EXPECT_EQ(Unite(block, {kbt::Turned(kbt::SheetZ(20, 20, 0, 0, 0), 0, 1, 0, 90, 0, 0, 5)}),
            QZ_boolean_result_success_c);
  EXPECT_EQ(kfix::TypeOf(block), QZ_BODY_type_general_c);
  EXPECT_EQ(SolidRegions(block), 4);
  QZ_ENTITY_delete(1, &block);
}

// Deleting the face between the two cells merges them; the sheet's ring outside stays.
TEST(GeneralCells, DeletingTheFaceBetweenCellsMergesThem) {
  GeneralTopology on(QZ_LOGICAL_true);
  const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
  ASSERT_EQ(Unite(block, {kbt::SheetZ(20, 20, 0, 0, 5)}), QZ_boolean_result_success_c);
  ASSERT_EQ(SolidRegions(block), 2);
  const QZ_tag_t inner = InnerFaceAt5(block);
  ASSERT_NE(inner, 0);
  ASSERT_EQ(QZ_FACE_delete_from_gen_body(1, &inner), 0);
  EXPECT_EQ(SolidRegions(block), 1);
  EXPECT_FALSE(kfix::Alive(inner));
  EXPECT_EQ(kfix::TypeOf(block), QZ_BODY_type_general_c);
  // The merged cell is the whole block: its faces all have it on one side and the void on the other.
  int bounding = 0;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, block)) {
    QZ_tag_t front = 0, back = 0;
    ASSERT_EQ(QZ_FACE_ask_shells(f, &front, &back), 0);
    EXPECT_FALSE(SolidRegion(front) && SolidRegion(back));
    bounding += SolidRegion(front) != SolidRegion(back);
  }
  EXPECT_EQ(bounding, 10);  // the sides split at z 5, the top and the bottom
  QZ_ENTITY_delete(1, &block);
}

// The face of the body in the plane coordinate[axis] == value whose box spans the room's
// y -2..2, z 2..6 (the room's far wall, or the piece of the block's side it closes on).
QZ_tag_t RoomFaceAt(QZ_tag_t body, int axis, double value) {
  for (QZ_tag_t f : kbt::FacesAt(body, axis, value)) {
    const QZ_BOX_t b = ktest::Box(f);
    if (std::fabs(b.coord[1] + 2) < 1e-6 && std::fabs(b.coord[4] - 2) < 1e-6 && std::fabs(b.coord[2] - 2) < 1e-6 &&
        std::fabs(b.coord[5] - 6) < 1e-6)
      return f;
  }
  return 0;
}

// A room outside the block closed by sheets is a void cell of its own: the region behind its
// walls and behind the piece of the block's side it closes on; made solid it is a second cell;
// the face between the two cells deleted, one solid of 1000 + 3 x 4 x 4; the sheets' pieces
// outside the room come apart from it as bodies of their own.
TEST(GeneralCells, ARoomClosedBySheetsOutsideTheSolidIsAVoidCell) {
  GeneralTopology on(QZ_LOGICAL_true);
  for (double over : {0.0, 1.0}) {
    SCOPED_TRACE(over);
    QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
    ASSERT_EQ(Unite(block, kbt::RoomSheets(over)), QZ_boolean_result_success_c);
    EXPECT_EQ(kfix::TypeOf(block), QZ_BODY_type_general_c);
    EXPECT_EQ(SolidRegions(block), 1);
    EXPECT_EQ(Ask(QZ_BODY_ask_regions, block).size(), 3u);  // the outside, the block, the room
    const QZ_tag_t wall = RoomFaceAt(block, 0, 8), side = RoomFaceAt(block, 0, 5);
    ASSERT_TRUE(wall && side);
    QZ_tag_t front = 0, back = 0;
    ASSERT_EQ(QZ_FACE_ask_shells(wall, &front, &back), 0);
    // The wall has the room on one side and the outside on the other, neither solid.
    EXPECT_FALSE(SolidRegion(front) || SolidRegion(back));
    ASSERT_NE(RegionOf(front), RegionOf(back));
    const QZ_tag_t outside = Ask(QZ_BODY_ask_regions, block)[0];
    const QZ_tag_t room = RegionOf(front) == outside ? RegionOf(back) : RegionOf(front);
    ASSERT_NE(room, outside);
    ASSERT_EQ(QZ_FACE_ask_shells(side, &front, &back), 0);
    EXPECT_NE(SolidRegion(front), SolidRegion(back));  // the block on one side, the room on the other
    EXPECT_TRUE(RegionOf(front) == room || RegionOf(back) == room);

    ASSERT_EQ(QZ_REGION_make_solid(room), 0);
    EXPECT_EQ(SolidRegions(block), 2);
    if (over == 0) {
      EXPECT_NEAR(Volume(block), 1000 + 48, 1e-6);  // loose faces leave no volume to measure
    }
    ASSERT_EQ(QZ_FACE_ask_shells(side, &front, &back), 0);
    EXPECT_TRUE(SolidRegion(front) && SolidRegion(back));

    ASSERT_EQ(QZ_FACE_delete_from_gen_body(1, &side), 0);
    EXPECT_EQ(SolidRegions(block), 1);
    if (over == 0) {
      EXPECT_NEAR(Volume(block), 1048, 1e-6);
    }
    EXPECT_TRUE(kfix::Alive(wall));

    int n = 0;
    QZ_tag_t *bodies = nullptr;
    ASSERT_EQ(QZ_BODY_make_manifold_bodies(block, &n, &bodies), 0);
    std::vector<QZ_tag_t> pieces = kfix::Take(n, bodies);
    EXPECT_EQ(pieces.size() > 1, over > 0);
    int solids = 0;
    for (QZ_tag_t b : pieces) {
      if (kfix::TypeOf(b) != QZ_BODY_type_solid_c) continue;
      ++solids;
      EXPECT_NEAR(Volume(b), 1048, 1e-6);
      EXPECT_EQ(Ask(QZ_BODY_ask_faces, b).size(), 6u + 5u);  // the block's (its side holed), the room's
      kfix::ExpectValid(b);
    }
    EXPECT_EQ(solids, 1);
    QZ_ENTITY_delete(static_cast<int>(pieces.size()), pieces.data());
  }
}

// The x component of a plane face's normal.
double NormalX(QZ_tag_t face) {
  QZ_tag_t surf = 0;
  QZ_logical_t forward = QZ_LOGICAL_false;
  EXPECT_EQ(QZ_FACE_ask_oriented_surf(face, &surf, &forward), 0);
  QZ_PLANE_sf_t plane{};
  EXPECT_EQ(QZ_PLANE_ask(surf, &plane), 0);
  return forward ? plane.basis_set.axis.coord[0] : -plane.basis_set.axis.coord[0];
}

// A sheet face closing a void cell keeps the normal its sheet gave it, facing into the room or
// out of it, and its front shell is the region on that side; once the room is made solid the
// face bounds a solid and faces out of it.
TEST(GeneralCells, AFaceClosingAVoidCellKeepsItsSheetsNormal) {
  GeneralTopology on(QZ_LOGICAL_true);
  for (double degrees : {90.0, -90.0}) {  // the far wall's normal +x (out of the room), -x (into it)
    SCOPED_TRACE(degrees);
    std::vector<QZ_tag_t> sheets = kbt::RoomSheets(0);
    QZ_ENTITY_delete(1, &sheets[4]);
    sheets[4] = kbt::Turned(kbt::SheetZ(4, 4, 0, 0, 0), 0, 1, 0, degrees, 8, 0, 4);
    const double normal = NormalX(Ask(QZ_BODY_ask_faces, sheets[4])[0]);
    ASSERT_NEAR(std::fabs(normal), 1, 1e-9);
    ASSERT_EQ(normal > 0, degrees > 0);
    const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
    ASSERT_EQ(Unite(block, sheets), QZ_boolean_result_success_c);
    const QZ_tag_t wall = RoomFaceAt(block, 0, 8);
    ASSERT_NE(wall, 0);
    EXPECT_NEAR(NormalX(wall), normal, 1e-9);
    QZ_tag_t front = 0, back = 0;
    ASSERT_EQ(QZ_FACE_ask_shells(wall, &front, &back), 0);
    const QZ_tag_t outside = Ask(QZ_BODY_ask_regions, block)[0];
    EXPECT_EQ(RegionOf(front) == outside, normal > 0);
    EXPECT_EQ(RegionOf(back) == outside, normal < 0);
    const QZ_tag_t room = RegionOf(normal > 0 ? back : front);
    ASSERT_NE(room, outside);

    ASSERT_EQ(QZ_REGION_make_solid(room), 0);
    EXPECT_EQ(SolidRegions(block), 2);
    EXPECT_NEAR(Volume(block), 1048, 1e-6);
    EXPECT_NEAR(NormalX(wall), 1, 1e-9);
    ASSERT_EQ(QZ_FACE_ask_shells(wall, &front, &back), 0);
    EXPECT_FALSE(SolidRegion(front));
    EXPECT_TRUE(SolidRegion(back));
    QZ_ENTITY_delete(1, &block);
  }
}

TEST(GeneralCells, WithoutTheSwitchTheUnionMakesNoCells) {
  GeneralTopology off(QZ_LOGICAL_false);
  const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
  Unite(block, {kbt::SheetZ(20, 20, 0, 0, 5)});
  EXPECT_LE(SolidRegions(block), 1);
  QZ_ENTITY_delete(1, &block);
}

}  // namespace

}  // namespace general_cells_test
