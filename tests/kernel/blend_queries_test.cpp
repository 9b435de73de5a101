// What a blend records on an edge, and whether two faces of a body clash.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <cmath>

#include "kernel_fixtures.h"

namespace blend_queries_test {

namespace {

// A failed query is recorded through EXPECT and the caller still gets a struct back; the zeroed
// start keeps its fields defined in that case.
QZ_EDGE_blend_sf_t BlendOf(QZ_tag_t edge) {
  QZ_EDGE_blend_sf_t b{};
  b.kind = 0;
  EXPECT_EQ(QZ_EDGE_ask_blend(edge, &b), 0);
  return b;
}

// The edge the two faces share (0 when none).
QZ_tag_t Common(QZ_tag_t f, QZ_tag_t g) {
  // Takes the edges of f in the order the query lists them and stops at the first that g also has,
  // so faces sharing several edges yield just one.
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, f))
    if (kbt::Contains(kfix::Ask(QZ_FACE_ask_edges, g), e)) return e;
  return 0;
}

TEST(KernelBlendQuery, EachKindReadsBackAsRecorded) {
  // The block is centred in x and y and stands on z = 0, which puts its top at z = 20, its front
  // and back at y = -25 and 25 and its side at x = 50.
  const QZ_tag_t block = kbt::Block(100, 50, 20, 0, 0, 0);
  const QZ_tag_t top = kbt::FaceAt(block, 2, 20);
  const QZ_tag_t front = kbt::FaceAt(block, 1, -25), back = kbt::FaceAt(block, 1, 25), side = kbt::FaceAt(block, 0, 50);
  const QZ_tag_t e_front = Common(top, front), e_back = Common(top, back), e_side = Common(top, side);
  ASSERT_NE(e_front, 0);
  ASSERT_NE(e_back, 0);
  ASSERT_NE(e_side, 0);
  EXPECT_EQ(BlendOf(e_front).kind, QZ_blend_none_c);

  int n = 0;
  QZ_tag_t *done = nullptr;
  ASSERT_EQ(QZ_EDGE_set_blend_constant(1, &e_front, 5, nullptr, &n, &done), 0);
  QZ_MEMORY_free(done);
  QZ_EDGE_blend_sf_t b = BlendOf(e_front);
  EXPECT_EQ(b.kind, QZ_blend_constant_c);
  EXPECT_DOUBLE_EQ(b.radius, 5);

  ASSERT_EQ(QZ_EDGE_set_blend_chamfer(1, &e_back, 2, 3, &back, nullptr, &n, &done), 0);
  QZ_MEMORY_free(done);
  b = BlendOf(e_back);
  EXPECT_EQ(b.kind, QZ_blend_chamfer_c);
  EXPECT_DOUBLE_EQ(b.range1, 2);
  EXPECT_DOUBLE_EQ(b.range2, 3);
  // Range 1 (2) is measured on the face passed in, so range 2 (3) falls on the top.
  EXPECT_EQ(b.range1_face, back);

  // The edge runs along y at x = 50, z = 20, and the two positions are its ends. The query gives
  // back the 6, here both the last and the largest radius.
  const double radii[2] = {2, 6};
  const QZ_VECTOR_t at[2] = {{{50, -25, 20}}, {{50, 25, 20}}};
  ASSERT_EQ(QZ_EDGE_set_blend_variable(e_side, 2, radii, radii, nullptr, at, nullptr, &n, &done), 0);
  QZ_MEMORY_free(done);
  b = BlendOf(e_side);
  EXPECT_EQ(b.kind, QZ_blend_variable_c);
  EXPECT_EQ(b.n_points, 2);
  EXPECT_DOUBLE_EQ(b.radius, 6);

  // The constant blend made: one cylinder of radius 5, volume 100000 - (1 - pi/4) 25 x 100.
  ASSERT_EQ(QZ_EDGE_remove_blend(e_back), 0);
  // With the back and side records gone only the front edge is left to blend, hence one face and a
  // volume of about 99463.5.
  ASSERT_EQ(QZ_EDGE_remove_blend(e_side), 0);
  EXPECT_EQ(BlendOf(e_back).kind, QZ_blend_none_c);
  int n_blends = 0, fault = 0;
  // A blend that cannot be made still returns code 0, so the fault has to be checked separately.
  ASSERT_EQ(QZ_BODY_fix_blends(block, nullptr, &n_blends, nullptr, nullptr, nullptr, &fault, nullptr, nullptr), 0);
  EXPECT_EQ(fault, QZ_blend_fault_no_fault_c);
  EXPECT_EQ(n_blends, 1);
  EXPECT_NEAR(kfix::Volume(block), 100000 - (1 - std::acos(-1.0) / 4) * 25 * 100, 1e-3);
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, block)) EXPECT_EQ(BlendOf(e).kind, QZ_blend_none_c);

  // The 77 is a marker: a refused query must leave the caller's struct as it was. The front edge
  // is dead by now because the fix replaced it with the blend face.
  QZ_EDGE_blend_sf_t untouched{};
  untouched.kind = 77;
  EXPECT_EQ(QZ_EDGE_ask_blend(e_front, &untouched), QZ_ERROR_not_an_entity);
  EXPECT_EQ(QZ_EDGE_ask_blend(top, &untouched), QZ_ERROR_wrong_class);
  EXPECT_EQ(untouched.kind, 77);
  EXPECT_EQ(QZ_EDGE_ask_blend(e_back, nullptr), QZ_ERROR_bad_argument);
}

TEST(KernelFacePairCheck, NeighboursAreSoundCrossingFacesClash) {
  const QZ_tag_t block = kbt::Block(100, 50, 20, 0, 0, 0);
  const QZ_tag_t top = kbt::FaceAt(block, 2, 20), bottom = kbt::FaceAt(block, 2, 0), front = kbt::FaceAt(block, 1, -25);
  const QZ_FACE_check_o_t options{2, 0, {}};
  // An opposite face, a neighbour and the face itself; n starts at -1 so that the 0 must come from
  // the call.
  for (QZ_tag_t other : {bottom, front, top}) {
    int n = -1;
    QZ_check_fault_t *faults = nullptr;
    ASSERT_EQ(QZ_FACE_check_pair(top, other, &options, &n, &faults), 0);
    EXPECT_EQ(n, 0);
    QZ_MEMORY_free(faults);
  }
  // A sheet of two faces standing across each other along x = 5, y 0..10: they clash there.
  const QZ_tag_t crossed = kfix::ReceiveBody(KERNEL_TEST_DATA "/crossed_faces_sheet.brep");
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, crossed);
  ASSERT_EQ(faces.size(), 2u);
  int n = 0;
  QZ_check_fault_t *faults = nullptr;
  ASSERT_EQ(QZ_FACE_check_pair(faces[0], faces[1], nullptr, &n, &faults), 0);
  // Stops the test before faults[0] is read when there is no fault.
  ASSERT_EQ(n, 1);
  EXPECT_EQ(faults[0].state, QZ_check_state_self_int_c);
  // The entities come in the order the faces were passed.
  EXPECT_EQ(faults[0].entity_1, faces[0]);
  EXPECT_EQ(faults[0].entity_2, faces[1]);
  QZ_MEMORY_free(faults);
  // Faces of two bodies, a dead tag, an edge, no count.
  EXPECT_EQ(QZ_FACE_check_pair(top, faces[0], nullptr, &n, nullptr), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_FACE_check_pair(top, 0, nullptr, &n, nullptr), QZ_ERROR_not_an_entity);
  // The shared edge is alive, so it is refused for its class and not as a dead tag.
  EXPECT_EQ(QZ_FACE_check_pair(top, Common(top, front), nullptr, &n, nullptr), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_FACE_check_pair(top, front, nullptr, nullptr, nullptr), QZ_ERROR_bad_argument);
}

}  // namespace

}  // namespace blend_queries_test
