// The box a boolean keeps for a face between calls decides which features it holds out as far
// from its tools, so it must follow a face changed in place: a blend or a boolean raises the
// tolerance of the edges and faces it meets without making new ones, and a box kept from before
// would be smaller than the face now is.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kernel_fixtures.h"

namespace kept_face_box_test {

namespace {

using kfix::Ask;

constexpr double kRaised = 1e-3;

struct Raised {
  QZ_tag_t face = 0;                // whose box is asked
  QZ_tag_t raised = 0;              // the face or one of its edges
  std::vector<QZ_VECTOR_t> points;  // on what is raised: the box must hold each within kRaised
};

// The edge of a face lying farthest out in x or y: on the outer loop of a plate centred on the
// origin.
QZ_tag_t OutermostEdge(QZ_tag_t face) {
  QZ_tag_t best = 0;
  double far = -1;
  for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, face)) {
    const QZ_VECTOR_t p = kbt::EdgePoints(e, 2)[1];
    const double d = std::max(std::abs(p.coord[0]), std::abs(p.coord[1]));
    if (d > far) far = d, best = e;
  }
  return best;
}

Raised EdgeOf(QZ_tag_t face, QZ_tag_t edge) { return {face, edge, kbt::EdgePoints(edge, 8)}; }

struct Case {
  std::string name;
  std::function<Raised()> make;
};

TEST(KeptFaceBoxTest, FollowsToleranceRaisedInPlace) {
  const std::vector<Case> cases = {
      {"edge of a block's face",
       [] {
         const QZ_tag_t top = kbt::FaceAt(kfix::MakeBox(10, 20, 30), 2, 30);
         return EdgeOf(top, Ask(QZ_FACE_ask_edges, top).front());
       }},
      {"outer edge of a face with a hole, boxed by its outer loop",
       [] {
         const QZ_tag_t top = kbt::FaceAt(kfix::MakePlateWithHole(100, 60, 2, 10), 2, 2);
         return EdgeOf(top, OutermostEdge(top));
       }},
      {"curved face",
       [] {
         const QZ_tag_t body = kfix::MakeCylinder(5, 20);
         const QZ_tag_t bottom = kbt::FaceAt(body, 2, 0), top = kbt::FaceAt(body, 2, 20);
         QZ_tag_t side = 0;
         for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body))
           if (f != bottom && f != top) side = f;
         std::vector<QZ_VECTOR_t> points;
         for (double z : {0.0, 20.0})
           for (const QZ_VECTOR_t &p : {QZ_VECTOR_t{{5, 0, z}}, QZ_VECTOR_t{{-5, 0, z}}, QZ_VECTOR_t{{0, 5, z}},
                                        QZ_VECTOR_t{{0, -5, z}}})
             points.push_back(p);
         return Raised{side, side, points};
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Raised r = c.make();
    ASSERT_NE(r.face, 0);
    ASSERT_NE(r.raised, 0);
    double before[6] = {}, after[6] = {};
    ASSERT_EQ(QZ_TEST_kept_face_box(r.face, before), 0);
    for (const QZ_VECTOR_t &p : r.points)
      for (int k = 0; k < 3; ++k) {
        ASSERT_LE(before[k], p.coord[k] + 1e-9);  // the points lie on the face as it was
        ASSERT_GE(before[k + 3], p.coord[k] - 1e-9);
      }
    ASSERT_EQ(QZ_TEST_raise_tolerance(r.raised, kRaised), 0);
    ASSERT_EQ(QZ_TEST_kept_face_box(r.face, after), 0);
    for (const QZ_VECTOR_t &p : r.points)
      for (int k = 0; k < 3; ++k) {
        EXPECT_LE(after[k], p.coord[k] - kRaised + 1e-9) << "axis " << k;
        EXPECT_GE(after[k + 3], p.coord[k] + kRaised - 1e-9) << "axis " << k;
      }
  }
}

}  // namespace

}  // namespace kept_face_box_test
