// A ray pick passes over the faces and edges whose boxes the ray misses. It must answer exactly
// as the pick that tries every face and edge: the same entities in the same order, at the same
// positions and distances, for rays through material, through holes, grazing walls and edges,
// along edges, behind the origin and through a moved body.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <vector>

#include "kernel_fixtures.h"

namespace {

struct Row {
  const char *name;
  QZ_AXIS1_sf_t ray;
  bool moved;          // the body picked through a translation by (100, 0, 0)
  bool cylindersOnly;  // faces only of cylinders
  int atLeastFaces;    // the pick finds at least this many faces and edges, so the row tests something
  int atLeastEdges;
};

// The plate is 40 by 40 by 1 (z from 0 to 1), holes of radius 2 at x, y in {-15, -5, 5, 15}.
const Row kRows[] = {
    {"down through material", {{{0, 0, 5}}, {{0, 0, -1}}}, false, false, 2, 0},
    {"down a hole's axis", {{{-15, -15, 5}}, {{0, 0, -1}}}, false, false, 0, 0},
    {"down a hole's wall", {{{-13, -15, 5}}, {{0, 0, -1}}}, false, false, 1, 2},
    {"across a row of holes", {{{-30, -15, 0.5}}, {{1, 0, 0}}}, false, false, 6, 0},
    {"across a row of holes, cylinders only", {{{-30, -15, 0.5}}, {{1, 0, 0}}}, false, true, 4, 0},
    {"slanted through the plate", {{{-30, -28, 3}}, {{1, 0.9, -0.1}}}, false, false, 3, 0},
    {"along the top front edge", {{{-30, -20, 1}}, {{1, 0, 0}}}, false, false, 0, 1},
    {"across the top front edge", {{{0, -25, 1}}, {{0, 1, 0}}}, false, false, 1, 1},
    {"from inside the plate", {{{0, 0, 0.5}}, {{0, 0, 1}}}, false, false, 1, 0},
    {"pointing away", {{{0, 0, 5}}, {{0, 0, 1}}}, false, false, 0, 0},
    {"down through the moved plate", {{{100, 0, 5}}, {{0, 0, -1}}}, true, false, 2, 0},
    {"down where the plate was before it moved", {{{0, 0, 5}}, {{0, 0, -1}}}, true, false, 0, 0},
    {"down a moved hole's wall", {{{87, -15, 5}}, {{0, 0, -1}}}, true, false, 1, 2},
};

using Picks = std::vector<QZ_pick_t>;

struct Answer {
  Picks faces, edges, vertices;
};

Answer PickOnce(QZ_tag_t body, QZ_tag_t move, const Row &row) {
  const int cylinders[] = {QZ_CLASS_cyl};
  const QZ_BODY_pick_topols_o_t o{1, 100, 100, 100, 1e-5, row.cylindersOnly ? 1 : 0,
                                  row.cylindersOnly ? cylinders : nullptr};
  QZ_BODY_pick_topols_r_t r{};
  const QZ_tag_t transfs[1] = {row.moved ? move : 0};
  EXPECT_EQ(QZ_BODY_pick_topols(1, &body, transfs, &row.ray, &o, &r), 0);
  Answer a{Picks(r.faces, r.faces + r.n_faces), Picks(r.edges, r.edges + r.n_edges),
           Picks(r.vertices, r.vertices + r.n_vertices)};
  QZ_BODY_pick_topols_r_f(&r);
  return a;
}

void ExpectSame(const Picks &boxed, const Picks &general, const char *kind) {
  SCOPED_TRACE(kind);
  ASSERT_EQ(boxed.size(), general.size());
  for (size_t i = 0; i < boxed.size(); ++i) {
    EXPECT_EQ(boxed[i].topol, general[i].topol) << i;
    EXPECT_EQ(boxed[i].body_index, general[i].body_index) << i;
    EXPECT_EQ(boxed[i].distance, general[i].distance) << i;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(boxed[i].position.coord[c], general[i].position.coord[c]) << i;
  }
}

TEST(KernelPickBoxes, RaysOfAHoledPlateAnswerAsTheFullPick) {
  const QZ_tag_t plate = kfix::MakePlateWithHoleGrid(4);
  ASSERT_EQ(kfix::Ask(QZ_BODY_ask_faces, plate).size(), 22u);
  QZ_tag_t move = 0;
  const QZ_VECTOR_t shift{{100, 0, 0}};
  ASSERT_EQ(QZ_TRANSF_create_translation(&shift, &move), 0);
  for (const Row &row : kRows) {
    SCOPED_TRACE(row.name);
    // Twice with the boxes, so that the second pick takes the boxes the first one kept.
    const Answer first = PickOnce(plate, move, row), again = PickOnce(plate, move, row);
    QZ_TEST_general_paths_only(QZ_LOGICAL_true);
    const Answer general = PickOnce(plate, move, row);
    QZ_TEST_general_paths_only(QZ_LOGICAL_false);
    EXPECT_GE(static_cast<int>(general.faces.size()), row.atLeastFaces);
    EXPECT_GE(static_cast<int>(general.edges.size()), row.atLeastEdges);
    for (const Answer *boxed : {&first, &again}) {
      ExpectSame(boxed->faces, general.faces, "faces");
      ExpectSame(boxed->edges, general.edges, "edges");
      ExpectSame(boxed->vertices, general.vertices, "vertices");
    }
  }
  QZ_ENTITY_delete(1, &move);
  QZ_ENTITY_delete(1, &plate);
}

}  // namespace
