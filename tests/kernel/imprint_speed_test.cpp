// The closed-form shortcuts of the coincidence test and the body imprint give the answers of the
// general OpenCASCADE paths: each case is asked both ways (the shortcuts turned off through the
// kernel's test switch) and against the answer it must have.
#include <gtest/gtest.h>

#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"

// The kernel's test switch: on, the imprint and the coincidence test take their general paths.
extern "C" QZ_error_t QZ_TEST_general_paths_only(QZ_logical_t on);

namespace {

using kbt::FaceAt;
using kfix::Ask;

constexpr double kTol = 1e-6;  // the tolerance the cutout's straight-through test asks with

// Turns the shortcuts off for its lifetime.
struct GeneralPathsOnly {
  GeneralPathsOnly() { QZ_TEST_general_paths_only(QZ_LOGICAL_true); }
  ~GeneralPathsOnly() { QZ_TEST_general_paths_only(QZ_LOGICAL_false); }
};

QZ_tag_t Cylinder(double r, double h, double x, double y, double z) {
  QZ_tag_t body = 0;
  QZ_AXIS2_sf_t at{{{x, y, z}}, {{0, 0, 1}}, {{1, 0, 0}}};
  EXPECT_EQ(QZ_BODY_create_solid_cyl(r, h, &at, &body), 0);
  return body;
}

QZ_tag_t Box(double x, double y, double z, double ox, double oy, double oz) {
  QZ_tag_t body = 0;
  QZ_AXIS2_sf_t at{{{ox, oy, oz}}, {{0, 0, 1}}, {{1, 0, 0}}};
  EXPECT_EQ(QZ_BODY_create_solid_block(x, y, z, &at, &body), 0);
  return body;
}

int Coincidence(QZ_tag_t f1, QZ_tag_t f2) {
  int result = -1;
  EXPECT_EQ(QZ_FACE_is_coincident(f1, f2, kTol, nullptr, &result), 0);
  return result;
}

TEST(ImprintSpeed, CoincidenceAnswersAsTheGeneralPath) {
  // A disc r 5 and a 10 x 10 square, both with their top at z 20, against a second body whose
  // bottom (or top) face is asked.
  QZ_tag_t post = Cylinder(5, 20, 0, 0, 0), block = Box(10, 10, 20, 50, 0, 0);
  struct Case {
    const char *what;
    QZ_tag_t first;
    QZ_tag_t other;
    double face_z;
    int expected;
  } cases[] = {
      {"disc on disc, facing", post, Cylinder(5, 10, 0, 0, 20), 20, QZ_FACE_coi_opposed_c},
      {"disc on disc, same way", post, Cylinder(5, 10, 0, 0, 10), 20, QZ_FACE_coi_same_c},
      {"disc on a smaller disc", post, Cylinder(3, 10, 1, 0, 20), 20, QZ_FACE_coi_opposed_c},
      {"disc on a disc beside it", post, Cylinder(5, 10, 20, 0, 20), 20, QZ_FACE_coi_no_c},
      {"disc on a disc 5 above", post, Cylinder(5, 10, 0, 0, 25), 25, QZ_FACE_coi_no_c},
      {"disc on a disc 3e-6 above", post, Cylinder(5, 10, 0, 0, 20 + 3e-6), 20 + 3e-6, QZ_FACE_coi_no_c},
      {"disc on a disc 5e-7 above", post, Cylinder(5, 10, 0, 0, 20 + 5e-7), 20 + 5e-7, QZ_FACE_coi_opposed_c},
      {"square on square, facing", block, Box(10, 10, 5, 50, 0, 20), 20, QZ_FACE_coi_opposed_c},
      {"square on a square half over", block, Box(10, 10, 5, 55, 0, 20), 20, QZ_FACE_coi_opposed_c},
      {"square on a square apart", block, Box(10, 10, 5, 50, 0, 22), 22, QZ_FACE_coi_no_c},
      {"square on a square corner to corner", block, Box(10, 10, 5, 60, 10, 20), 20, QZ_FACE_coi_no_c},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QZ_tag_t top = FaceAt(c.first, 2, 20), near = FaceAt(c.other, 2, c.face_z);
    ASSERT_NE(top, 0);
    ASSERT_NE(near, 0);
    const int fast = Coincidence(top, near);
    int general = -1;
    {
      GeneralPathsOnly off;
      general = Coincidence(top, near);
    }
    EXPECT_EQ(fast, c.expected);
    EXPECT_EQ(general, c.expected);
    EXPECT_EQ(Coincidence(near, top), c.expected);
  }
  // A disc against the post's own side: not planes, the general path answers.
  const QZ_tag_t other = Cylinder(5, 10, 0, 0, 20);
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, other)) {
    if (ktest::SurfaceClass(f) != QZ_CLASS_cyl) continue;
    EXPECT_EQ(Coincidence(FaceAt(post, 2, 20), f), QZ_FACE_coi_no_c);
  }
}

}  // namespace
