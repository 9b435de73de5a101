// A conical bend through the unbend export, measured on the flat: the bend becomes a flat sector
// about the image of the cone's apex.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cone_fixtures.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "fold_fixtures.h"
#include "sheetmetal/frames.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"
#include "unfold/cone_boundary_unfold.h"
#include "unfold/kernel_transform.h"
#include "unfold/pair_arrays.h"

namespace conical_bend_unbend_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kConeBracketVolume = 150 * kPi + 800;

QZ_class_t SurfaceClass(QZ_tag_t face) {
  QZ_tag_t surf = 0;
  QZ_class_t klass = 0;
  EXPECT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
  if (surf) {
    EXPECT_EQ(QZ_ENTITY_ask_class(surf, &klass), 0);
  }
  return klass;
}

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The unit normal of flange 1's plane (the flat): the sheet's faces lie square to it.
void Flange1Normal(double n[3]) {
  const double sa = std::sin(conefix::kSemiAngle), ca = std::cos(conefix::kSemiAngle);
  n[0] = ca, n[1] = 0, n[2] = -sa;
}

TEST(ConicalBendUnbend, TheBracketLiesFlatWithItsSectorAboutTheApexImage) {
  const conefix::ConeBracket c = conefix::MakeConeBracket();
  // The flanges' free end faces: square to y at y = -20 and to x at x = -20.
  QZ_tag_t end1 = 0, end2 = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, c.body)) {
    const QZ_BOX_t b = ktest::Box(f);
    if (std::fabs(b.coord[1] + 20) < 1e-9 && std::fabs(b.coord[4] + 20) < 1e-9) end1 = f;
    if (std::fabs(b.coord[0] + 20) < 1e-9 && std::fabs(b.coord[3] + 20) < 1e-9) end2 = f;
  }
  ASSERT_TRUE(end1 && end2);
  const int32_t bends[1] = {c.outerBend};
  ASSERT_EQ(ZB_api_unbend(c.body, c.outerFlat1, 1.0, bends, 1, 1, 1, 0, 0), 0);
  EXPECT_EQ(kfix::TypeOf(c.body), QZ_BODY_type_solid_c);
  kfix::ExpectValid(c.body);
  EXPECT_NEAR(kfix::Volume(c.body), kConeBracketVolume, 1e-6 * kConeBracketVolume);
  double n[3];
  Flange1Normal(n);

  // Layer faces are planes parallel to flange 1; the sector's ends are the cylinders its arcs
  // sweep across the thickness, about lines through the apex image (the origin) along the normal.
  int planes = 0, cylinders = 0;
  std::vector<double> radii;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, c.body)) {
    QZ_tag_t surf = 0;
    ASSERT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
    const QZ_class_t klass = SurfaceClass(f);
    if (klass == QZ_CLASS_plane) {
      ++planes;
      continue;
    }
    ASSERT_EQ(klass, QZ_CLASS_cyl) << f;
    ++cylinders;
    QZ_CYL_sf_t cyl{};
    ASSERT_EQ(QZ_CYL_ask(surf, &cyl), 0);
    EXPECT_NEAR(std::fabs(Dot(cyl.basis_set.axis.coord, n)), 1.0, 1e-8);
    const double *o = cyl.basis_set.location.coord;
    const double along = Dot(o, n);
    const double off[3] = {o[0] - along * n[0], o[1] - along * n[1], o[2] - along * n[2]};
    EXPECT_NEAR(std::sqrt(Dot(off, off)), 0.0, 1e-8) << "the arc's centre is the apex image";
    radii.push_back(cyl.radius);
  }
  EXPECT_EQ(cylinders, 2);
  EXPECT_EQ(planes, 12);
  std::sort(radii.begin(), radii.end());
  ASSERT_EQ(radii.size(), 2u);
  EXPECT_NEAR(radii[0], 20, 1e-8);
  EXPECT_NEAR(radii[1], 40, 1e-8);

  // The flanges' free ends, developed, stand at the bend angle times the sine of the semi-angle.
  double p1[3], n1[3], p2[3], n2[3];
  ASSERT_EQ(TWGetFaceMidPointAndNormal(end1, p1, n1), 0);
  ASSERT_EQ(TWGetFaceMidPointAndNormal(end2, p2, n2), 0);
  EXPECT_NEAR(std::acos(std::fabs(Dot(n1, n2))), kPi / 4, 1e-8);
}

}  // namespace

namespace {

// A hole of radius 1.5 through the bend along the cone's normal at neutral slant s, azimuth psi.
void DrillConeHole(QZ_tag_t body, double s, double psi) {
  double p[3], q[3];
  conefix::ConePoint(s, psi, 0, p);
  conefix::ConePoint(s, psi, 1, q);
  const TWVector3 n{q[0] - p[0], q[1] - p[1], q[2] - p[2]};
  const TWVector3 across{-std::sin(psi), std::cos(psi), 0};
  const QZ_tag_t tool = kfix::MakeCylinder(1.5, 4);
  TWTmat place;
  ASSERT_TRUE(TWSMCreateFrameToFrameTransform(TWPoint3{0, 0, 2}, TWVector3{0, 0, 1}, TWVector3{1, 0, 0},
                                              TWPoint3{p[0], p[1], p[2]}, n, across, &place));
  ASSERT_EQ(TWTransformBodyByTmat(tool, place), 0);
  ASSERT_EQ(smparts::Boolean(body, {tool}, QZ_boolean_subtract_c), 0);
}

// A bend face with two holes develops into one sector with both holes in it; without a reference
// edge the caller's frame serves as it is, and comes back unchanged.
TEST(ConicalBendBoundary, TwoHolesComeOutInTheOneSector) {
  const conefix::ConeBracket c = conefix::MakeConeBracket();
  DrillConeHole(c.body, 26, kPi / 8);
  DrillConeHole(c.body, 34, 3 * kPi / 8);
  // The development frame: the generator at azimuth 0 along y from the apex, its normal along z.
  const double sa = std::sin(conefix::kSemiAngle), ca = std::cos(conefix::kSemiAngle);
  TWTmat frame;
  ASSERT_TRUE(TWSMCreateFrameToFrameTransform(TWPoint3{0, 0, 0}, TWVector3{sa, 0, ca}, TWVector3{ca, 0, -sa},
                                              TWPoint3{0, 0, 0}, TWVector3{0, 1, 0}, TWVector3{0, 0, 1}, &frame));
  const TWTmat before = frame;
  TWTagPairArray pairs;
  int sheet = 0;
  ASSERT_TRUE(TWSMUnfoldConicalBendBoundary(nullptr, c.outerBend, 0, &frame, 0.5, 1.0, -1, 0, &sheet, &pairs).Success());
  EXPECT_TRUE(foldfix::TmatsNear(frame, before));
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, sheet);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(kfix::Ask(QZ_FACE_ask_loops, faces[0]).size(), 3u);
  // The neutral sector, pi / 4 wide between radii 20 and 40, less the two holes' developed areas.
  const double sector = kPi / 8 * (40 * 40 - 20 * 20);
  const double area = kbt::Area(faces[0]);
  EXPECT_LT(area, sector - 2 * kPi * 1.5 * 1.5 * 0.8);
  EXPECT_GT(area, sector - 2 * kPi * 1.5 * 1.5 * 1.2);
}

}  // namespace

}  // namespace conical_bend_unbend_test
