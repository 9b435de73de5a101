// Lumps of a body split into bodies that keep the tags of what they hold, knitting blocks across
// detached faces, and the emboss calls this kernel does not offer.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>

#include "kernel_fixtures.h"

namespace manifold_test {

using kfix::ExpectValid;

namespace {

using kfix::Ask;
using kfix::Take;
using kfix::Volume;

TEST(ManifoldTest, LumpsBecomeBodiesKeepingTheirTags) {
  // Two boxes apart, united into one body of two lumps.
  QZ_tag_t body = kfix::MakeBox(), other = 0;
  const QZ_AXIS2_sf_t at{{{50, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  ASSERT_EQ(QZ_BODY_create_solid_block(2, 2, 2, &at, &other), 0);
  ASSERT_EQ(QZ_TEST_boolean(body, 1, &other, QZ_TEST_unite_c, QZ_LOGICAL_false), 0);
  std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, body);
  ASSERT_EQ(faces.size(), 12u);

  int n = 0;
  QZ_tag_t *made = nullptr;
  ASSERT_EQ(QZ_BODY_make_manifold_bodies(body, &n, &made), 0);
  std::vector<QZ_tag_t> bodies = Take(n, made);
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0], body);
  std::vector<QZ_tag_t> all;
  for (QZ_tag_t b : bodies) {
    ExpectValid(b);
    std::vector<QZ_tag_t> f = Ask(QZ_BODY_ask_faces, b);
    EXPECT_EQ(f.size(), 6u);
    all.insert(all.end(), f.begin(), f.end());
  }
  EXPECT_NEAR(Volume(bodies[0]) + Volume(bodies[1]), 6008, 1e-6);
  std::sort(all.begin(), all.end());
  std::sort(faces.begin(), faces.end());
  EXPECT_EQ(all, faces);

  // One lump: the body itself.
  ASSERT_EQ(QZ_BODY_make_manifold_bodies(bodies[1], &n, &made), 0);
  EXPECT_EQ(Take(n, made), std::vector<QZ_tag_t>{bodies[1]});
  EXPECT_EQ(QZ_BODY_make_manifold_bodies(faces[0], &n, &made), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_BODY_make_manifold_bodies(body, nullptr, &made), QZ_ERROR_bad_argument);
  QZ_ENTITY_delete(2, bodies.data());
}

TEST(ManifoldTest, EmbossIsNotProvided) {
  QZ_tag_t box = kfix::MakeBox();
  QZ_knit_pattern_t pattern{};
  int problems = -1;
  // Nothing detached: nothing to pair, and an empty pattern is refused.
  ASSERT_EQ(QZ_BODY_find_knit_pattern(1, &box, nullptr, &pattern, &problems), 0);
  EXPECT_EQ(pattern.n_pairs, 0);
  EXPECT_EQ(problems, 0);
  QZ_BODY_knit_r_t knit{};
  EXPECT_EQ(QZ_BODY_apply_knit_pattern(box, &pattern, nullptr, &knit), QZ_ERROR_bad_argument);
  QZ_local_r_t local{};
  EXPECT_EQ(QZ_BODY_emboss(box, box, nullptr, nullptr, &local), QZ_ERROR_not_implemented);
  EXPECT_EQ(local.status, QZ_local_status_failed_c);
  std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, box);
  EXPECT_EQ(QZ_FACE_emboss(1, faces.data(), box, nullptr, nullptr, &local), QZ_ERROR_not_implemented);
  EXPECT_NEAR(Volume(box), 6000, 1e-6);
  ExpectValid(box);
  QZ_ENTITY_delete(1, &box);
}

// Two 10 x 20 x 30 blocks side by side (x from -5 to 5, and the second `gap` beyond x = 5), their
// touching faces detached; *a_side and *b_side get those faces.
struct Halves {
  QZ_tag_t a = 0, b = 0, a_side = 0, b_side = 0;
};
Halves DetachedHalves(double gap) {
  Halves h;
  h.a = kbt::Block(10, 20, 30, 0, 0, 0);
  h.b = kbt::Block(10, 20, 30, 10 + gap, 0, 0);
  h.a_side = kbt::FaceAt(h.a, 0, 5);
  h.b_side = kbt::FaceAt(h.b, 0, 5 + gap);
  const QZ_tag_t sides[] = {h.a_side, h.b_side};
  EXPECT_EQ(QZ_TOPOL_detach_geom(2, sides), 0);
  return h;
}

struct Pattern {
  QZ_knit_pattern_t p{};
  int problems = -1;
  ~Pattern() {
    QZ_MEMORY_free(p.edges_1);
    QZ_MEMORY_free(p.edges_2);
  }
};

// The pattern pairs the four edges of the detached faces; applied, the faces go and the halves
// become one solid in the first half's tag, whose other faces and attributes stay.
TEST(KnitTest, DetachedFacesGoAndTheHalvesBecomeOne) {
  Halves h = DetachedHalves(0);
  const QZ_tag_t def = kbt::Def("test/knit_mark");
  const QZ_tag_t top_a = kbt::FaceAt(h.a, 2, 30);
  kbt::Put(top_a, def, 4);
  const QZ_tag_t bodies[] = {h.a, h.b};
  Pattern pat;
  ASSERT_EQ(QZ_BODY_find_knit_pattern(2, bodies, nullptr, &pat.p, &pat.problems), 0);
  EXPECT_EQ(pat.p.n_pairs, 4);
  EXPECT_EQ(pat.problems, 0);
  const auto a_side_edges = Ask(QZ_FACE_ask_edges, h.a_side);
  for (int i = 0; i < pat.p.n_pairs; ++i)
    EXPECT_TRUE(kbt::Contains(a_side_edges, pat.p.edges_1[i]) || kbt::Contains(a_side_edges, pat.p.edges_2[i]));
  QZ_BODY_knit_r_t knit{};
  QZ_BODY_apply_knit_pattern_o_t o{2, 18070, 1, 1};
  ASSERT_EQ(QZ_BODY_apply_knit_pattern(h.a, &pat.p, &o, &knit), 0);
  EXPECT_EQ(knit.status, QZ_knit_status_ok_c);
  EXPECT_EQ(knit.n_problems, 0);
  EXPECT_FALSE(kfix::Alive(h.b));
  EXPECT_FALSE(kfix::Alive(h.a_side));
  EXPECT_FALSE(kfix::Alive(h.b_side));
  EXPECT_EQ(kfix::TypeOf(h.a), QZ_BODY_type_solid_c);
  EXPECT_NEAR(Volume(h.a), 12000, 1e-6);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, h.a).size(), 10u);
  EXPECT_EQ(kbt::Values(top_a, def), std::vector<int>{4});
  ExpectValid(h.a);
  QZ_ENTITY_delete(1, &h.a);
}

// Halves 5e-7 apart pair once their edges' precisions cover the gap; 2e-6 apart nothing pairs,
// and a pattern that leaves free edges changes nothing.
TEST(KnitTest, GapsWithinThePrecisionsOnly) {
  Halves near = DetachedHalves(5e-7);
  const QZ_tag_t bodies[] = {near.a, near.b};
  {
    Pattern pat;
    ASSERT_EQ(QZ_BODY_find_knit_pattern(2, bodies, nullptr, &pat.p, &pat.problems), 0);
    EXPECT_EQ(pat.p.n_pairs, 0);
    EXPECT_EQ(pat.problems, 8);
  }
  for (QZ_tag_t side : {near.a_side, near.b_side})
    for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, side)) ASSERT_EQ(QZ_EDGE_set_precision(e, 5e-7, nullptr, nullptr), 0);
  Pattern pat;
  ASSERT_EQ(QZ_BODY_find_knit_pattern(2, bodies, nullptr, &pat.p, &pat.problems), 0);
  EXPECT_EQ(pat.p.n_pairs, 4);
  EXPECT_EQ(pat.problems, 0);
  QZ_BODY_knit_r_t knit{};
  ASSERT_EQ(QZ_BODY_apply_knit_pattern(near.a, &pat.p, nullptr, &knit), 0);
  EXPECT_EQ(knit.status, QZ_knit_status_ok_c);
  EXPECT_NEAR(Volume(near.a), 12000, 1e-3);

  Halves far = DetachedHalves(2e-6);
  const QZ_tag_t far_bodies[] = {far.a, far.b};
  Pattern none;
  ASSERT_EQ(QZ_BODY_find_knit_pattern(2, far_bodies, nullptr, &none.p, &none.problems), 0);
  EXPECT_EQ(none.p.n_pairs, 0);
  EXPECT_EQ(none.problems, 8);
  // One pair named by hand: the sewing leaves the rest free.
  QZ_tag_t e1 = Ask(QZ_FACE_ask_edges, far.a_side).at(0), e2 = Ask(QZ_FACE_ask_edges, far.b_side).at(0);
  QZ_knit_pattern_t forced{1, &e1, &e2};
  const auto faces = Ask(QZ_BODY_ask_faces, far.a);
  ASSERT_EQ(QZ_BODY_apply_knit_pattern(far.a, &forced, nullptr, &knit), 0);
  EXPECT_EQ(knit.status, QZ_knit_status_failed_c);
  EXPECT_GT(knit.n_problems, 0);
  QZ_MEMORY_free(knit.problems);
  EXPECT_TRUE(kfix::Alive(far.b));
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, far.a), faces);
  EXPECT_NEAR(Volume(far.a), 6000, 1e-6);
  QZ_tag_t all[] = {near.a, far.a, far.b};
  QZ_ENTITY_delete(3, all);
}

}  // namespace

}  // namespace manifold_test
