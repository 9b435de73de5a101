// Lumps of a body split into bodies that keep the tags of what they hold, and the knit and
// emboss calls this kernel does not offer.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>

#include "kernel_fixtures.h"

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

TEST(ManifoldTest, KnitAndEmbossAreNotProvided) {
  QZ_tag_t box = kfix::MakeBox();
  QZ_knit_pattern_t pattern{};
  int problems = -1;
  EXPECT_EQ(QZ_BODY_find_knit_pattern(1, &box, nullptr, &pattern, &problems), QZ_ERROR_not_implemented);
  EXPECT_EQ(problems, 0);
  QZ_BODY_knit_r_t knit{};
  EXPECT_EQ(QZ_BODY_apply_knit_pattern(box, &pattern, nullptr, &knit), QZ_ERROR_not_implemented);
  EXPECT_EQ(knit.status, QZ_knit_status_failed_c);
  QZ_local_r_t local{};
  EXPECT_EQ(QZ_BODY_emboss(box, box, nullptr, nullptr, &local), QZ_ERROR_not_implemented);
  EXPECT_EQ(local.status, QZ_local_status_failed_c);
  std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, box);
  EXPECT_EQ(QZ_FACE_emboss(1, faces.data(), box, nullptr, nullptr, &local), QZ_ERROR_not_implemented);
  EXPECT_NEAR(Volume(box), 6000, 1e-6);
  ExpectValid(box);
  QZ_ENTITY_delete(1, &box);
}

}  // namespace
