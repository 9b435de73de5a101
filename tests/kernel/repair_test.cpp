// Repairs: redundant topology, face deletion with and without healing, faces and holes taken out
// of sheets, sewing.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_ext.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>

#include "kernel_fixtures.h"

namespace repair_test {

namespace {

using namespace kbt;
using kfix::Alive;
using kfix::Ask;
using kfix::ExpectValid;
using kfix::TypeOf;
using kfix::Volume;

// Two plates side by side united without merging: 10 faces, the tops apart.
QZ_tag_t UnmergedPlates(QZ_tag_t *flange_top) {
  QZ_tag_t plate = Block(20, 20, 2, 0, 0, 0), flange = Block(10, 20, 2, 15, 0, 0);
  *flange_top = FaceAt(flange, 2, 2);
  QZ_BODY_boolean_o_t o;
  QZ_BODY_boolean_o_m(&o);
  QZ_boolean_r_t r{};
  EXPECT_EQ(QZ_BODY_boolean_2(plate, 1, &flange, &o, nullptr, &r), 0);
  QZ_boolean_r_f(&r);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, plate).size(), 10u);
  return plate;
}

TEST(KernelRepair, DeleteRedundantHonoursTheNoMergeMarker) {
  QZ_tag_t mark = Def("test/kb_mark");
  for (bool marked : {false, true}) {
    SCOPED_TRACE(marked ? "marked edge" : "no marker");
    QZ_tag_t flange_top = 0;
    QZ_tag_t plate = UnmergedPlates(&flange_top);
    auto tops = FacesAt(plate, 2, 2);
    ASSERT_EQ(tops.size(), 2u);
    Put(tops[0], mark, 1);
    Put(tops[1], mark, 2);
    if (marked) {
      QZ_tag_t no_merge = 0, a = 0;
      QZ_ATTDEF_find(QZ_ATTDEF_no_merge_name, &no_merge);
      int n = 0;
      QZ_tag_t *common = nullptr;
      ASSERT_EQ(QZ_FACE_find_edges_common(tops[0], tops[1], &n, &common), 0);
      ASSERT_EQ(n, 1);
      ASSERT_EQ(QZ_ATTRIB_create_empty(common[0], no_merge, &a), 0);
      QZ_MEMORY_free(common);
    }
    ASSERT_EQ(QZ_TOPOL_delete_redundant(plate), 0);
    ExpectValid(plate);
    EXPECT_NEAR(Volume(plate), 1200, 1e-6);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, plate).size(), marked ? 7u : 6u);
    auto after = FacesAt(plate, 2, 2);
    if (!marked) {
      ASSERT_EQ(after.size(), 1u);
      EXPECT_EQ(after[0], tops[0]);  // the first keeps its tag and carries both attributes
      EXPECT_EQ(Values(after[0], mark), (std::vector<int>{1, 2}));
      EXPECT_FALSE(Alive(tops[1]));
    } else {
      EXPECT_EQ(after.size(), 2u);
    }
    QZ_ENTITY_delete(1, &plate);
  }
}

// A hole healed in the flange of two plates left unmerged: the flange's top grows over the hole
// but stays apart from the plate's coplanar top beside it (the edge between them was there
// before and the healing did not make it).
TEST(KernelRepair, HealedFaceKeepsItsCoplanarNeighbourApart) {
  QZ_tag_t flange_top = 0;
  QZ_tag_t plate = UnmergedPlates(&flange_top);
  QZ_tag_t pin = 0;
  const QZ_AXIS2_sf_t at{{{15, 0, -1}}, {{0, 0, 1}}, {{1, 0, 0}}};
  ASSERT_EQ(QZ_BODY_create_solid_cyl(2, 4, &at, &pin), 0);
  ASSERT_EQ(QZ_TEST_boolean(plate, 1, &pin, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
  const auto tops = FacesAt(plate, 2, 2);
  ASSERT_EQ(tops.size(), 2u);
  const QZ_tag_t hole = ktest::FaceOfClass(plate, QZ_CLASS_cyl);
  ASSERT_NE(hole, 0);
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  ASSERT_EQ(QZ_FACE_delete(1, &hole, QZ_FACE_heal_yes_c, QZ_LOGICAL_false, QZ_LOGICAL_false, &n, &bodies), 0);
  QZ_MEMORY_free(bodies);
  EXPECT_NEAR(Volume(plate), 1200, 1e-6);
  auto after = FacesAt(plate, 2, 2);
  std::sort(after.begin(), after.end());
  auto before = tops;
  std::sort(before.begin(), before.end());
  EXPECT_EQ(after, before);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, plate).size(), 10u);
  ExpectValid(plate);
  QZ_ENTITY_delete(1, &plate);
}

TEST(KernelRepair, FaceDeleteHealsOrOpens) {
  // A block with a 10 x 10 x 5 pocket: deleting the pocket's five faces heals the top again.
  QZ_tag_t box = Block(20, 20, 10, 0, 0, 0), pocket = Block(10, 10, 10, 0, 0, 5);
  QZ_tag_t top = FaceAt(box, 2, 10);
  QZ_BODY_boolean_o_t o;
  QZ_BODY_boolean_o_m(&o);
  o.function = QZ_boolean_subtract_c;
  QZ_boolean_r_t r{};
  ASSERT_EQ(QZ_BODY_boolean_2(box, 1, &pocket, &o, nullptr, &r), 0);
  QZ_boolean_r_f(&r);
  std::vector<QZ_tag_t> pocket_faces;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, box)) {
    QZ_BOX_t b;
    QZ_TOPOL_find_box(f, &b);
    if (b.coord[0] > -5 - 1e-9 && b.coord[3] < 5 + 1e-9 && b.coord[1] > -5 - 1e-9 && b.coord[4] < 5 + 1e-9)
      pocket_faces.push_back(f);
  }
  ASSERT_EQ(pocket_faces.size(), 5u);
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  ASSERT_EQ(QZ_FACE_delete(5, pocket_faces.data(), QZ_FACE_heal_yes_c, 0, 1, &n, &bodies), 0);
  EXPECT_EQ(kfix::Take(n, bodies), std::vector<QZ_tag_t>{box});
  ExpectValid(box);
  EXPECT_NEAR(Volume(box), 4000, 1e-6);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, box).size(), 6u);
  EXPECT_EQ(FaceAt(box, 2, 10), top);
  for (QZ_tag_t f : pocket_faces) EXPECT_FALSE(Alive(f));

  // The top of a block cannot be healed over: its four walls run on upwards side by side. The
  // deletion fails and leaves the block whole, top face and all.
  for (int heal : {QZ_FACE_heal_yes_c, QZ_FACE_heal_grow_c, QZ_FACE_heal_cap_c}) {
    SCOPED_TRACE(heal);
    EXPECT_EQ(QZ_FACE_delete(1, &top, heal, 0, 1, nullptr, nullptr), QZ_ERROR_modelling_failure);
    EXPECT_TRUE(Alive(top));
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, box).size(), 6u);
    EXPECT_NEAR(Volume(box), 4000, 1e-6);
  }

  // Without healing the solid opens into a sheet of the five other faces.
  ASSERT_EQ(QZ_FACE_delete(1, &top, QZ_FACE_heal_no_c, 0, 1, nullptr, nullptr), 0);
  EXPECT_EQ(TypeOf(box), QZ_BODY_type_sheet_c);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, box).size(), 5u);
  ExpectValid(box);
  // Refusals: a bad heal token, faces of two bodies.
  QZ_tag_t other = Block(2, 2, 2, 50, 0, 0);
  QZ_tag_t two[] = {FaceAt(box, 2, 0), FaceAt(other, 2, 0)};
  EXPECT_EQ(QZ_FACE_delete(1, two, 99, 0, 1, nullptr, nullptr), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_FACE_delete(2, two, QZ_FACE_heal_yes_c, 0, 1, nullptr, nullptr), QZ_ERROR_bad_argument);
  QZ_tag_t all[] = {box, other};
  QZ_ENTITY_delete(2, all);
}

// A plate x 0..10, y -4..5, z 0..2 split at y = 0 on its top, bottom and ends, its end x = 0
// turned onto the plane x = y (volume 171, 10 faces); *gone gets the five faces in y <= 0. The
// two end planes are not parallel, so growing neighbours meet beyond the far end.
QZ_tag_t SlantedSplitPlate(std::vector<QZ_tag_t> *gone) {
  const QZ_tag_t plate = Block(10, 9, 2, 5, 0.5, 0);
  Imprint(FaceAt(plate, 2, 2), Line(0, 0, 2, 1, 0, 0), 0, 10);
  Imprint(FaceAt(plate, 2, 0), Line(0, 0, 0, 1, 0, 0), 0, 10);
  Imprint(FaceAt(plate, 0, 0), Line(0, 0, 0, 0, 0, 1), 0, 2);
  Imprint(FaceAt(plate, 0, 10), Line(10, 0, 0, 0, 0, 1), 0, 2);
  std::vector<QZ_tag_t> ends = FacesAt(plate, 0, 0);
  EXPECT_EQ(ends.size(), 2u);
  const double r = std::sqrt(0.5);
  QZ_PLANE_sf_t pl{{{{0, 0, 0}}, {{-r, r, 0}}, {{0, 0, 1}}}};
  QZ_tag_t plane = 0;
  EXPECT_EQ(QZ_PLANE_create(&pl, &plane), 0);
  const std::vector<QZ_tag_t> planes(ends.size(), plane);
  int check = 0;
  EXPECT_EQ(QZ_FACE_replace_surfs(static_cast<int>(ends.size()), ends.data(), planes.data(), 1e-8, QZ_LOGICAL_true,
                                  &check),
            0);
  EXPECT_EQ(check, QZ_local_check_ok_c);
  EXPECT_NEAR(Volume(plate), 171, 1e-9);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, plate).size(), 10u);
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, plate))
    if (ktest::Box(f).coord[4] < 1e-9) gone->push_back(f);
  EXPECT_EQ(gone->size(), 5u);
  return plate;
}

// Deleting the half y <= 0 of the slanted plate. Capping closes the planar gap with y = 0 and keeps
// every other face; growing would join the two end planes beyond x = 10 and keep a wedge that holds
// none of the kept faces where they were: that heal fails and leaves the plate as it was.
TEST(KernelRepair, HealKeepsTheFacesItKeepsOrFails) {
  for (int heal : {QZ_FACE_heal_cap_c, QZ_FACE_heal_yes_c, QZ_FACE_heal_grow_c}) {
    SCOPED_TRACE(heal);
    std::vector<QZ_tag_t> gone;
    QZ_tag_t plate = SlantedSplitPlate(&gone);
    std::vector<QZ_tag_t> kept;
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, plate))
      if (!Contains(gone, f)) kept.push_back(f);
    int n = 0;
    QZ_tag_t *bodies = nullptr;
    const QZ_error_t status =
        QZ_FACE_delete(static_cast<int>(gone.size()), gone.data(), heal, QZ_LOGICAL_true, QZ_LOGICAL_false, &n, &bodies);
    if (heal == QZ_FACE_heal_cap_c) {
      ASSERT_EQ(status, 0);
      EXPECT_EQ(kfix::Take(n, bodies), std::vector<QZ_tag_t>{plate});
      ExpectValid(plate);
      EXPECT_NEAR(Volume(plate), 75, 1e-9);
      EXPECT_EQ(Ask(QZ_BODY_ask_faces, plate).size(), 6u);
      const QZ_BOX_t b = ktest::Box(plate);
      const double want[6] = {0, 0, 0, 10, 5, 2};
      for (int k = 0; k < 6; ++k) EXPECT_NEAR(b.coord[k], want[k], 1e-7) << k;
      for (QZ_tag_t f : kept) EXPECT_TRUE(Alive(f));
      for (QZ_tag_t f : gone) EXPECT_FALSE(Alive(f));
      EXPECT_TRUE(Alive(FaceAt(plate, 1, 0)));
    } else {
      EXPECT_EQ(status, QZ_ERROR_modelling_failure);
      EXPECT_EQ(n, 0);
      EXPECT_NEAR(Volume(plate), 171, 1e-9);
      EXPECT_EQ(Ask(QZ_BODY_ask_faces, plate).size(), 10u);
      for (QZ_tag_t f : gone) EXPECT_TRUE(Alive(f));
      ExpectValid(plate);
    }
    QZ_ENTITY_delete(1, &plate);
  }
}

// The same half taken out into a solid of its own: both sides are capped on y = 0.
TEST(KernelRepair, RemovedHalfAndRestBothCapped) {
  std::vector<QZ_tag_t> gone;
  QZ_tag_t plate = SlantedSplitPlate(&gone);
  int n_face = 0, n_rest = 0;
  QZ_tag_t *face_bodies = nullptr, *rest_bodies = nullptr;
  ASSERT_EQ(QZ_FACE_remove_to_solid_bodies(static_cast<int>(gone.size()), gone.data(), QZ_FACE_heal_cap_c,
                                           QZ_FACE_heal_cap_c, QZ_LOGICAL_false, &n_face, &face_bodies, &n_rest,
                                           &rest_bodies),
            0);
  std::vector<QZ_tag_t> removed = kfix::Take(n_face, face_bodies), rest = kfix::Take(n_rest, rest_bodies);
  ASSERT_EQ(removed.size(), 1u);
  ASSERT_EQ(rest, std::vector<QZ_tag_t>{plate});
  EXPECT_NEAR(Volume(plate), 75, 1e-9);
  EXPECT_NEAR(Volume(removed[0]), 96, 1e-9);
  ExpectValid(plate);
  ExpectValid(removed[0]);
  QZ_ENTITY_delete(1, &plate);
  QZ_ENTITY_delete(1, &removed[0]);
}

TEST(KernelRepair, SheetFacesAndHoles) {
  // A 20 x 20 sheet split by an imprinted line: deleting one half leaves the other; deleting the
  // last face leaves its edges as a wire.
  QZ_tag_t sheet = SheetZ(20, 20, 0, 0, 0, false);
  QZ_tag_t line = 0;
  QZ_LINE_sf_t l{{{{0, 0, 0}}, {{0, 1, 0}}}};
  ASSERT_EQ(QZ_LINE_create(&l, &line), 0);
  ASSERT_EQ(QZ_BODY_imprint_curve(sheet, line, -50, 50, nullptr, nullptr, nullptr, nullptr), 0);
  auto faces = Ask(QZ_BODY_ask_faces, sheet);
  ASSERT_EQ(faces.size(), 2u);
  ASSERT_EQ(QZ_FACE_delete_from_sheet_body(faces[1]), 0);
  EXPECT_EQ(TypeOf(sheet), QZ_BODY_type_sheet_c);
  EXPECT_NEAR(Area(sheet), 200, 1e-6);
  ExpectValid(sheet);
  ASSERT_EQ(QZ_FACE_delete_from_sheet_body(faces[0]), 0);
  EXPECT_EQ(TypeOf(sheet), QZ_BODY_type_wire_c);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, sheet).size(), 4u);
  QZ_ENTITY_delete(1, &sheet);

  // A sheet with a square hole: its inner loop goes, the outer one cannot.
  QZ_tag_t holed = SheetZ(20, 20, 0, 0, 0, false), cut = SheetZ(4, 4, 0, 0, 0, false);
  QZ_BODY_boolean_o_t o;
  QZ_BODY_boolean_o_m(&o);
  o.function = QZ_boolean_subtract_c;
  QZ_boolean_r_t r{};
  ASSERT_EQ(QZ_BODY_boolean_2(holed, 1, &cut, &o, nullptr, &r), 0);
  QZ_boolean_r_f(&r);
  QZ_tag_t face = 0;
  ASSERT_EQ(QZ_BODY_ask_first_face(holed, &face), 0);
  EXPECT_NEAR(Area(face), 384, 1e-6);
  QZ_tag_t inner = 0, outer = 0;
  for (QZ_tag_t lp : Ask(QZ_FACE_ask_loops, face)) {
    int type = 0;
    QZ_LOOP_ask_type(lp, &type);
    (type == QZ_LOOP_type_inner_c ? inner : outer) = lp;
  }
  ASSERT_TRUE(inner && outer);
  EXPECT_EQ(QZ_LOOP_delete_from_sheet_body(outer), QZ_ERROR_not_in_sheet);
  ASSERT_EQ(QZ_LOOP_delete_from_sheet_body(inner), 0);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, holed), std::vector<QZ_tag_t>{face});
  EXPECT_NEAR(Area(face), 400, 1e-6);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, holed).size(), 4u);
  ExpectValid(holed);
  QZ_ENTITY_delete(1, &holed);
  QZ_ENTITY_delete(1, &line);
}

TEST(KernelRepair, SewSixSheetsIntoASolid) {
  QZ_tag_t box = Block(10, 20, 30, 0, 0, 0);
  std::vector<QZ_tag_t> sheets;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, box)) {
    QZ_tag_t s = 0;
    ASSERT_EQ(QZ_FACE_make_sheet_body(1, &f, &s), 0);
    sheets.push_back(s);
  }
  QZ_ENTITY_delete(1, &box);
  QZ_BODY_sew_bodies_o_t o{6, 1, QZ_BODY_sewing_any_c, QZ_BODY_sewing_remove_poss_c, 1, 24190, 24240, 1, nullptr};
  int n = 0;
  QZ_tag_t *sewn = nullptr;
  ASSERT_EQ(QZ_BODY_sew_bodies(6, sheets.data(), 1e-6, &o, &n, &sewn), 0);
  auto out = kfix::Take(n, sewn);
  ASSERT_EQ(out, std::vector<QZ_tag_t>{sheets[0]});
  EXPECT_EQ(TypeOf(sheets[0]), QZ_BODY_type_solid_c);
  EXPECT_NEAR(Volume(sheets[0]), 6000, 1e-6);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, sheets[0]).size(), 6u);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, sheets[0]).size(), 12u);
  for (size_t i = 1; i < sheets.size(); ++i) EXPECT_FALSE(Alive(sheets[i]));
  ExpectValid(sheets[0]);
  QZ_ENTITY_delete(1, &sheets[0]);

  // Sheets far apart cannot be sewn and stay as they were.
  QZ_tag_t apart[] = {SheetZ(2, 2, 0, 0, 0, false), SheetZ(2, 2, 50, 0, 0, false)};
  EXPECT_EQ(QZ_BODY_sew_bodies(2, apart, 1e-6, &o, &n, &sewn), QZ_ERROR_cant_sew);
  EXPECT_TRUE(Alive(apart[0]) && Alive(apart[1]));
  QZ_ENTITY_delete(2, apart);
}

TEST(KernelRepair, DisjoinSplitsConnectedPieces) {
  // Two sheets apart united without allow_disjoint make one body of two pieces; disjoin gives
  // each its own body.
  QZ_tag_t a = SheetZ(10, 10, 0, 0, 0, false), b = SheetZ(10, 10, 30, 0, 0, false);
  QZ_BODY_boolean_o_t o;
  QZ_BODY_boolean_o_m(&o);
  QZ_boolean_r_t r{};
  ASSERT_EQ(QZ_BODY_boolean_2(a, 1, &b, &o, nullptr, &r), 0);
  ASSERT_EQ(r.n_bodies, 1);
  QZ_boolean_r_f(&r);
  QZ_tag_t left = FaceAt(a, 2, 0);
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  ASSERT_EQ(QZ_BODY_disjoin(a, &n, &bodies), 0);
  auto out = kfix::Take(n, bodies);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], a);
  for (QZ_tag_t t : out) {
    EXPECT_NEAR(Area(t), 100, 1e-6);
    ExpectValid(t);
  }
  EXPECT_TRUE(Alive(left));
  QZ_ENTITY_delete(2, out.data());
}

TEST(KernelRepair, SolidRegionMadeVoid) {
  QZ_tag_t box = Block(10, 20, 30, 0, 0, 0);
  QZ_tag_t top = FaceAt(box, 2, 30);
  auto regions = Ask(QZ_BODY_ask_regions, box);
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(QZ_REGION_make_void(regions[0]), QZ_ERROR_bad_argument);  // the outside
  ASSERT_EQ(QZ_REGION_make_void(regions[1]), 0);
  EXPECT_EQ(TypeOf(box), QZ_BODY_type_sheet_c);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, box).size(), 6u);
  EXPECT_TRUE(Alive(top));
  ExpectValid(box);
  // The closed sheet encloses a void region, which becomes solid again.
  regions = Ask(QZ_BODY_ask_regions, box);
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(QZ_REGION_make_solid(regions[0]), QZ_ERROR_bad_argument);  // the outside
  ASSERT_EQ(QZ_REGION_make_solid(regions[1]), 0);
  EXPECT_EQ(TypeOf(box), QZ_BODY_type_solid_c);
  EXPECT_NEAR(Volume(box), 6000, 1e-6);
  EXPECT_TRUE(Alive(top));
  ExpectValid(box);
  QZ_ENTITY_delete(1, &box);
}

// Sheets of the faces of a cube: the six faces close a region that can be made solid, five do not.
TEST(KernelRepair, ClosedSixFaceSheetMadeSolid) {
  QZ_tag_t cube = Block(10, 10, 10, 0, 0, 0);
  auto faces = Ask(QZ_BODY_ask_faces, cube);
  for (size_t n : {6u, 5u}) {
    SCOPED_TRACE(n);
    QZ_tag_t sheet = 0;
    ASSERT_EQ(QZ_FACE_make_sheet_body(static_cast<int>(n), faces.data(), &sheet), 0);
    ASSERT_EQ(TypeOf(sheet), QZ_BODY_type_sheet_c);
    auto regions = Ask(QZ_BODY_ask_regions, sheet);
    ASSERT_EQ(regions.size(), n == 6 ? 2u : 1u);
    if (n == 6) {
      auto shells = Ask(QZ_REGION_ask_shells, regions[1]);
      ASSERT_EQ(shells.size(), 1u);
      int n_faces = 0;
      QZ_tag_t *shell_faces = nullptr;
      QZ_logical_t *orients = nullptr;
      ASSERT_EQ(QZ_SHELL_ask_oriented_faces(shells[0], &n_faces, &shell_faces, &orients), 0);
      ASSERT_EQ(n_faces, 6);
      for (int i = 0; i < n_faces; ++i) EXPECT_TRUE(orients[i]);  // the cube's faces look away from it
      QZ_MEMORY_free(shell_faces);
      QZ_MEMORY_free(orients);
      ASSERT_EQ(QZ_REGION_make_solid(regions[1]), 0);
      EXPECT_EQ(TypeOf(sheet), QZ_BODY_type_solid_c);
      EXPECT_NEAR(Volume(sheet), 1000, 1e-6);
    }
    ExpectValid(sheet);
    QZ_ENTITY_delete(1, &sheet);
  }
  QZ_ENTITY_delete(1, &cube);
}

}  // namespace

namespace {

// A strip of three faces side by side (x -15..-5, -5..5, 5..15): the middle one would part the
// sheet and stays, every face and edge with it; an end one goes, the rest one sheet.
TEST(KernelRepair, ASheetFaceWhoseGoingWouldPartTheSheetStays) {
  QZ_tag_t strip = SheetZ(30, 10, 0, 0, 0, false);
  for (double x : {-5.0, 5.0}) {
    QZ_tag_t line = kbt::Line(x, 0, 0, 0, 1, 0);
    ASSERT_EQ(QZ_BODY_imprint_curve(strip, line, -50, 50, nullptr, nullptr, nullptr, nullptr), 0);
  }
  const auto faces = Ask(QZ_BODY_ask_faces, strip), edges = Ask(QZ_BODY_ask_edges, strip);
  ASSERT_EQ(faces.size(), 3u);
  QZ_tag_t middle = 0, end = 0;
  for (QZ_tag_t f : faces) {
    const QZ_BOX_t b = ktest::Box(f);
    if (std::fabs(b.coord[0] + 5) < 1e-9) middle = f;
    if (std::fabs(b.coord[0] - 5) < 1e-9) end = f;
  }
  ASSERT_TRUE(middle && end);
  EXPECT_EQ(QZ_FACE_delete_from_sheet_body(middle), QZ_ERROR_sheet_would_part);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, strip), faces);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, strip), edges);
  EXPECT_NEAR(Area(strip), 300, 1e-9);
  ASSERT_EQ(QZ_FACE_delete_from_sheet_body(end), 0);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, strip).size(), 2u);
  EXPECT_NEAR(Area(strip), 200, 1e-9);
  ExpectValid(strip);
  // Now at the end, the middle face goes and the one left is the sheet.
  ASSERT_EQ(QZ_FACE_delete_from_sheet_body(middle), 0);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, strip).size(), 1u);
  EXPECT_EQ(TypeOf(strip), QZ_BODY_type_sheet_c);
  QZ_ENTITY_delete(1, &strip);
}

// Faces taken one by one out of an open box (the 10 x 20 x 30 block without its top): each leaves
// a hole bounded by its own edges, which stay with their tags as open edges of the rest.
TEST(KernelRepair, SheetFacesDeletedOneByOneLeaveHoles) {
  const QZ_tag_t box = kfix::MakeBox();
  std::vector<QZ_tag_t> keep;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, box))
    if (f != kbt::FaceAt(box, 2, 30)) keep.push_back(f);
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_FACE_make_sheet_body(static_cast<int>(keep.size()), keep.data(), &sheet), 0);
  QZ_ENTITY_delete(1, &box);
  const QZ_tag_t bottom = kbt::FaceAt(sheet, 2, 0), side = kbt::FaceAt(sheet, 0, 5);
  const auto bottom_edges = Ask(QZ_FACE_ask_edges, bottom);
  ASSERT_EQ(QZ_FACE_delete_from_sheet_body(bottom), 0);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, sheet).size(), 4u);
  for (QZ_tag_t e : bottom_edges) EXPECT_EQ(Ask(QZ_EDGE_ask_faces, e).size(), 1u);
  const auto side_edges = Ask(QZ_FACE_ask_edges, side);
  ASSERT_EQ(QZ_FACE_delete_from_sheet_body(side), 0);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, sheet).size(), 3u);
  EXPECT_NEAR(Area(sheet), 2 * 10 * 30 + 20 * 30, 1e-6);
  int open = 0;
  for (QZ_tag_t e : side_edges)
    if (kfix::Alive(e)) open += Ask(QZ_EDGE_ask_faces, e).size() == 1u;
  EXPECT_EQ(open, 2);  // its two upright edges, shared with the faces beside it
  ExpectValid(sheet);
  QZ_ENTITY_delete(1, &sheet);
}

}  // namespace

namespace {

// A body put into the void a block's solid left: the block's tag holds both (general), and
// deleting the block's own faces leaves the body's solid under the block's tag, the body's faces
// keeping their tags and attributes.
TEST(KernelRepair, BodyCombinedIntoAVoidRegionTakesTheHostsPlace) {
  const QZ_tag_t host = kbt::Block(10, 20, 30, 0, 0, 0);
  const QZ_tag_t slab = kbt::Block(4, 4, 1, 50, 0, 0);
  const QZ_tag_t slab_top = kbt::FaceAt(slab, 2, 1);
  const QZ_tag_t def = kbt::Def("combine_mark");
  kbt::Put(slab_top, def, 5);
  const auto host_faces = Ask(QZ_BODY_ask_faces, host);
  auto regions = Ask(QZ_BODY_ask_regions, host);
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(QZ_REGION_combine_bodies(regions[1], 1, &slab), QZ_ERROR_bad_argument);  // still solid
  EXPECT_TRUE(Alive(slab));
  ASSERT_EQ(QZ_REGION_make_void(regions[1]), 0);
  regions = Ask(QZ_BODY_ask_regions, host);
  const QZ_tag_t self[1] = {host};
  EXPECT_EQ(QZ_REGION_combine_bodies(regions[1], 1, self), QZ_ERROR_bad_argument);
  ASSERT_EQ(QZ_REGION_combine_bodies(regions[1], 1, &slab), 0);
  EXPECT_FALSE(Alive(slab));
  EXPECT_EQ(TypeOf(host), QZ_BODY_type_general_c);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, host).size(), 12u);
  QZ_tag_t owner = 0;
  ASSERT_EQ(QZ_FACE_ask_body(slab_top, &owner), 0);
  EXPECT_EQ(owner, host);

  // Refusals leave the general body as it is.
  EXPECT_EQ(QZ_FACE_delete_from_gen_body(0, nullptr), QZ_ERROR_bad_argument);
  const auto all = Ask(QZ_BODY_ask_faces, host);
  EXPECT_EQ(QZ_FACE_delete_from_gen_body(static_cast<int>(all.size()), all.data()), QZ_ERROR_bad_argument);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, host).size(), 12u);

  ASSERT_EQ(QZ_FACE_delete_from_gen_body(static_cast<int>(host_faces.size()), host_faces.data()), 0);
  EXPECT_EQ(TypeOf(host), QZ_BODY_type_solid_c);
  EXPECT_NEAR(Volume(host), 16, 1e-9);
  for (QZ_tag_t f : host_faces) EXPECT_FALSE(Alive(f));
  EXPECT_EQ(kbt::Values(slab_top, def), std::vector<int>{5});
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  ASSERT_EQ(QZ_BODY_make_manifold_bodies(host, &n, &bodies), 0);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(bodies[0], host);
  QZ_MEMORY_free(bodies);
  ExpectValid(host);
  QZ_ENTITY_delete(1, &host);
}

// Faces deleted from a general body leave the rest of their piece as sheet faces; a solid body
// is refused.
TEST(KernelRepair, FaceDeletedFromAGeneralBodyOpensItsPiece) {
  const QZ_tag_t host = kbt::Block(10, 20, 30, 0, 0, 0), other = kbt::Block(4, 4, 4, 50, 0, 0);
  const QZ_tag_t top = kbt::FaceAt(host, 2, 30);
  EXPECT_EQ(QZ_FACE_delete_from_gen_body(1, &top), QZ_ERROR_bad_body_type);
  auto regions = Ask(QZ_BODY_ask_regions, other);
  ASSERT_EQ(QZ_REGION_make_void(regions[1]), 0);
  regions = Ask(QZ_BODY_ask_regions, other);
  ASSERT_EQ(QZ_REGION_combine_bodies(regions[0], 1, &host), 0);  // into the outside
  ASSERT_EQ(TypeOf(other), QZ_BODY_type_general_c);
  ASSERT_EQ(QZ_FACE_delete_from_gen_body(1, &top), 0);
  EXPECT_EQ(TypeOf(other), QZ_BODY_type_sheet_c);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, other).size(), 11u);
  EXPECT_NEAR(Area(other), 6 * 16 + 2 * (200 + 300 + 600) - 200, 1e-6);
  ExpectValid(other);
  QZ_ENTITY_delete(1, &other);
}

// A slice of a round bar, x >= 0 and |y| <= 3 of a radius-5 cylinder 10 high, its round face
// running from u = -asin(0.6) to asin(0.6) about the seam or about the far side, with a notch
// 2 x 2 x 2 cut through the round face at the top. Deleting the notch's faces heals the round face
// and the top over it again. (The round face's corners lie outside the projection's own period
// when the seam runs through it; the heal must still find them on the face.)
TEST(KernelRepair, NotchInARoundFaceHealsAboutItsSeam) {
  const double slice = 10 * (12 + 25 * std::asin(0.6));
  for (double ref : {1.0, -1.0}) {
    SCOPED_TRACE(ref);
    const QZ_AXIS2_sf_t frame{{{0, 0, 0}}, {{0, 0, 1}}, {{ref, 0, 0}}};
    QZ_tag_t bar = 0;
    ASSERT_EQ(QZ_BODY_create_solid_cyl(5, 10, &frame, &bar), 0);
    QZ_tag_t keep = Block(10, 6, 10, 5, 0, 0);
    QZ_BODY_boolean_o_t o;
    QZ_BODY_boolean_o_m(&o);
    o.function = QZ_boolean_intersect_c;
    QZ_boolean_r_t r{};
    ASSERT_EQ(QZ_BODY_boolean_2(bar, 1, &keep, &o, nullptr, &r), 0);
    QZ_boolean_r_f(&r);
    ASSERT_NEAR(Volume(bar), slice, 1e-9);
    QZ_tag_t notch = Block(2, 2, 3, 4.5, 0, 8);
    ASSERT_EQ(QZ_TEST_boolean(bar, 1, &notch, QZ_TEST_subtract_c, QZ_LOGICAL_true), 0);
    std::vector<QZ_tag_t> gone;
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, bar)) {
      const QZ_BOX_t b = ktest::Box(f);
      if (b.coord[0] > 3.5 - 1e-9 && b.coord[1] > -1 - 1e-9 && b.coord[4] < 1 + 1e-9 && b.coord[2] > 8 - 1e-9)
        gone.push_back(f);
    }
    ASSERT_EQ(gone.size(), 4u);
    int n = 0;
    QZ_tag_t *bodies = nullptr;
    ASSERT_EQ(QZ_FACE_delete(4, gone.data(), QZ_FACE_heal_cap_c, QZ_LOGICAL_true, QZ_LOGICAL_false, &n, &bodies), 0);
    EXPECT_EQ(kfix::Take(n, bodies), std::vector<QZ_tag_t>{bar});
    ExpectValid(bar);
    EXPECT_NEAR(Volume(bar), slice, 1e-9);
    // Top, bottom, x = 0, y = -3 and 3, and one round face (the heal joins pieces split at the seam).
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, bar).size(), 6u);
    const QZ_BOX_t b = ktest::Box(bar);
    const double want[6] = {0, -3, 0, 5, 3, 10};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(b.coord[k], want[k], 1e-7) << k;
    QZ_ENTITY_delete(1, &bar);
  }
}

}  // namespace

}  // namespace repair_test
