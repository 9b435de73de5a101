// The dimple's profile treatment: corners classified and rounded (a radius of 0 as the smallest
// length), segments checked against their corners' setbacks, collinear segments let through; a
// square profile 20 x 20 on the top face of smfix::MakePlate(100, 100, 1), pressed up (+z) by 5.
#include "formed/dimple_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "contourflange/profile_checks.h"
#include "formed/dimple_driver.h"
#include "kernel_fixtures.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal_fixtures.h"

namespace dimple_profile_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kSmallest = 2e-6;  // the radius a corner of radius 0 is rounded with

using Points = std::vector<std::array<double, 3>>;

// A planar sheet bounded by the polygon, its face given its plane as a host's profile sheet has.
QZ_tag_t ProfileSheet(const Points &points) {
  const kbt::PolygonSheet sheet = kbt::MakePolygonSheet(points);
  EXPECT_EQ(QZ_FACE_attach_surf_fitting(sheet.face, QZ_LOGICAL_false, nullptr), 0);
  return sheet.sheet;
}

Points Rectangle(double x, double y, double z) {
  return {{-x / 2, -y / 2, z}, {x / 2, -y / 2, z}, {x / 2, y / 2, z}, {-x / 2, y / 2, z}};
}

Points Reversed(Points p) {
  std::reverse(p.begin(), p.end());
  return p;
}

// The radii of the circular edges of the body.
std::vector<double> ArcRadii(QZ_tag_t body) {
  std::vector<double> radii;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    QZ_tag_t curve = 0;
    QZ_CIRCLE_sf_t circle{};
    if (QZ_EDGE_ask_curve(e, &curve) || ktest::ClassOf(curve) != QZ_CLASS_circle || QZ_CIRCLE_ask(curve, &circle))
      continue;
    radii.push_back(circle.radius);
  }
  return radii;
}

// The faces of the body on cylinders of the radius.
int CylindersOfRadius(QZ_tag_t body, double radius) {
  int n = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    QZ_CYL_sf_t cyl{};
    if (QZ_FACE_ask_surf(f, &surf) || ktest::ClassOf(surf) != QZ_CLASS_cyl || QZ_CYL_ask(surf, &cyl)) continue;
    if (std::fabs(cyl.radius - radius) < 1e-9) ++n;
  }
  return n;
}

TEST(DimpleProfile, CornersTakeTheRadiusOrTheRadiusAndTheThicknessByKind) {
  // An L of six corners: five turn one way (10201), the inner corner at (0, 0) the other (10202).
  const Points l = {{-10, -10, 1}, {10, -10, 1}, {10, 0, 1}, {0, 0, 1}, {0, 10, 1}, {-10, 10, 1}};
  const struct Case {
    double radius;
    int sideFlag;
    double outer, inner;  // the arcs of the five corners and of the sixth
  } cases[] = {{2, 0, 2, 3}, {2, 1, 3, 2}, {0, 0, kSmallest, 1 + kSmallest}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "radius " << c.radius << " flag " << c.sideFlag);
    const QZ_tag_t profile = ProfileSheet(l);
    PartOutcome classified;
    ASSERT_EQ(TWSMClassifyProfileVertices(&classified, profile, TWVector3{0, 0, 1}, false).GetStatus(), 0);
    int kinds[2] = {0, 0};
    for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, profile)) {
      int kind = 0;
      ASSERT_TRUE(KrMSMGetAttribute(v, &kind));
      ++kinds[kind == kKrMProfileCornerOuter ? 0 : kind == kKrMProfileCornerInner ? 1 : 2];
    }
    ASSERT_EQ(kinds[0], 5);
    ASSERT_EQ(kinds[1], 1);
    int first = 0, last = 0;
    PartOutcome blended;
    ASSERT_EQ(KrMBlendProfileCorners(&blended, profile, c.radius, 1.0, c.sideFlag, &first, &last).GetStatus(), 0);
    EXPECT_NE(first, 0);
    EXPECT_NE(last, 0);
    std::vector<double> radii = ArcRadii(profile);
    std::sort(radii.begin(), radii.end());
    std::vector<double> expected(5, c.outer);
    expected.push_back(c.inner);
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(radii.size(), expected.size());
    for (size_t i = 0; i < radii.size(); ++i) EXPECT_NEAR(radii[i], expected[i], 1e-12);
    // Each arc is marked as a corner arc.
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, profile)) {
      QZ_tag_t curve = 0;
      ASSERT_EQ(QZ_EDGE_ask_curve(e, &curve), 0);
      if (ktest::ClassOf(curve) == QZ_CLASS_circle) {
        EXPECT_EQ(KrMSMHasAttributeValue(e, kKrMProfileCornerArc), 1);
      }
    }
    QZ_ENTITY_delete(1, &profile);
  }
}

struct Formed {
  int status, detail;
  double delta;
  QZ_tag_t part;
};
Formed Form(const Points &profile, double cornerRadius) {
  const smfix::Plate p = smfix::MakePlate(100, 100, 1);
  const double before = kfix::Volume(p.body);
  const double up[3] = {0, 0, 1};
  int detail = 0;
  const int status = KrMCreateDimpleDrawnCutout({.part = p.body,
                                                 .profile = ProfileSheet(profile),
                                                 .thickness = 1.0,
                                                 .depth = 5.0,
                                                 .cornerRadius = cornerRadius,
                                                 .treatmentCode = kKrMDimpleTreatProfile,
                                                 .errorDetail = &detail,
                                                 .computeVersion = 2,
                                                 .direction = up});
  return {status, detail, kfix::Volume(p.body) - before, p.body};
}

// A cup formed out of the face: its wall, the profile's region less the region t inside it, d high.
// The square's corners rounded rho outside are rounded rho - t inside (sharp when rho <= t).
double SquareCup(double side, double rho) {
  const double in = std::max(rho - 1, 0.0);
  return 5 * ((side * side - (4 - kPi) * rho * rho) - ((side - 2) * (side - 2) - (4 - kPi) * in * in));
}

TEST(DimpleProfile, TreatedProfilesFormWithRoundedCorners) {
  Points split = Rectangle(20, 20, 1);  // a fifth vertex half-way along one side
  split.insert(split.begin() + 1, {0, -10, 1});
  {
    // The classification reports the two segments in line; the treatment goes on.
    const QZ_tag_t profile = ProfileSheet(split);
    PartOutcome classified;
    EXPECT_EQ(TWSMClassifyProfileVertices(&classified, profile, TWVector3{0, 0, 1}, false).GetStatus(),
              static_cast<int>(0x807b006bu));
    QZ_ENTITY_delete(1, &profile);
  }
  // (A corner radius of 0 rounds the profile at 2e-6, as the first test shows; the tool's walls
  // cannot yet be hollowed round corners that small.)
  const struct Case {
    const char *name;
    Points profile;
    double radius;
    double delta;
    double cornerCylinder;  // the radius of the outer wall's four corner faces
  } cases[] = {
      {"corner radius 2", Rectangle(20, 20, 1), 2, SquareCup(20, 2), 2},
      {"collinear segments pass", split, 2, SquareCup(20, 2), 2},
      // Seen along the direction a clockwise profile's corners are of the other kind.
      {"clockwise, radius 2", Reversed(Rectangle(20, 20, 1)), 2, SquareCup(20, 3), 3},

  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Formed f = Form(c.profile, c.radius);
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.detail, 0);
    EXPECT_NEAR(f.delta, c.delta, 1e-6);
    EXPECT_EQ(CylindersOfRadius(f.part, c.cornerCylinder), 4);
    kfix::ExpectValid(f.part);
    EXPECT_EQ(kfix::SolidRegions(f.part), 1);
    QZ_ENTITY_delete(1, &f.part);
  }
}

TEST(DimpleProfile, ASegmentShorterThanItsCornersSetbacksIsRefused) {
  // The 3-long sides of a 20 x 3 rectangle cannot hold two corners of radius 2.
  const Formed f = Form(Rectangle(20, 3, 1), 2);
  EXPECT_EQ(f.status, static_cast<int>(0x80004005));
  EXPECT_EQ(f.detail, kKrMDimpleDetailProfile);
  EXPECT_NEAR(f.delta, 0, 1e-9);
  QZ_ENTITY_delete(1, &f.part);
}

}  // namespace

}  // namespace dimple_profile_test
