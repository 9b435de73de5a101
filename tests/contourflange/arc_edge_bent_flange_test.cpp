// A contour flange bent a quarter turn off the open arc edge of a quarter-disc tab (r 50, z 0..2,
// R 2, T 2), the profile straight up or down from the arc, through the export as a host makes it.
// The tab is a spun wire mirrored onto itself across x = y, which gives its planes right-handed
// frames (the plain spun tab, on left-handed ones: SweptContourFlange).
//
// The tab is cut back to the bend's start radius c, the bend is a pair of tori about z (section
// the quarter annulus 2..4 about (c, zc)) and the wall a pair of cylinders, r c + 2 .. c + 4,
// of height h. By Pappus (a quarter turn about z) each piece is pi / 2 times the first moment of
// its section about z: tab pi c^2 / 2, bend (pi / 2)(3 pi c + 56 / 3), wall pi (c + 3) h.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "contour_test_parts.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "tinsmith/zb_api.h"

namespace arc_edge_bent_flange_test {

namespace {

using kfix::Ask;

using cftest::MakeQuarterTab;
using cftest::QuarterTab;

TEST(ArcEdgeBentFlange, QuarterTurnUpOrDownMeasuredByPappus) {
  struct Case {
    double to;      // the profile runs from (50, 0, 2) to (50, 0, to)
    double c, zc;   // the bend's start radius and the height of its axis circle
    double z0, z1;  // the part's z range
  };
  // Up, the wall stands outside the arc (r 50..52) from z 4 to 40; down, inside it (r 48..50)
  // from z -2 to -36.
  for (const Case &k : {Case{40, 48, 4, 0, 40}, Case{-36, 46, -2, -36, 2}}) {
    SCOPED_TRACE(k.to);
    const QuarterTab t = MakeQuarterTab();
    ASSERT_TRUE(t.arc);
    const QZ_tag_t profile = cftest::SegmentedProfile({{50, 0, 2}, {50, 0, k.to}});
    ASSERT_EQ(ZB_api_secondary_contour_flange(static_cast<int>(t.body), static_cast<int>(profile),
                                              static_cast<int>(t.arc), 2, 2, 0, 2, 0, 1, 0, M_PI / 2, 13, 0, 0.5, 51, 2,
                                              2, 56, 44, 76, 76, 0, 0, 0, 0, 0, 0, 0, 8, 0, nullptr, 0, nullptr),
              0);
    kfix::ExpectValid(t.body);
    EXPECT_EQ(kfix::SolidRegions(t.body), 1);
    // The cut that takes the flat strip out once left the tab's new rim reaching 1e-6 below its
    // bottom face: 3.3e-7 of the tab too much.
    const double h = std::fabs(k.to - k.zc);
    const double volume = M_PI / 2 * k.c * k.c + M_PI / 2 * (3 * M_PI * k.c + 56.0 / 3) + M_PI * (k.c + 3) * h;
    EXPECT_NEAR(kfix::Volume(t.body), volume, 1e-9 * volume);
    const QZ_BOX_t box = ktest::Box(t.body);
    EXPECT_NEAR(box.coord[3], k.c + 4, 1e-6);
    EXPECT_NEAR(box.coord[4], k.c + 4, 1e-6);
    EXPECT_NEAR(box.coord[2], k.z0, 1e-5);
    EXPECT_NEAR(box.coord[5], k.z1, 1e-5);
    // Tab: top, bottom and its two ends; bend: two tori and two end caps; wall: two cylinders,
    // two ends and its top.
    std::vector<double> tori;
    int cylinders = 0;
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, t.body)) {
      QZ_tag_t surface = 0;
      QZ_class_t klass = 0;
      ASSERT_EQ(QZ_FACE_ask_surf(f, &surface), 0);
      ASSERT_EQ(QZ_ENTITY_ask_class(surface, &klass), 0);
      if (klass == QZ_CLASS_cyl) ++cylinders;
      if (klass != QZ_CLASS_torus) continue;
      QZ_TORUS_sf_t sf{};
      ASSERT_EQ(QZ_TORUS_ask(surface, &sf), 0);
      EXPECT_NEAR(sf.major_radius, k.c, 1e-9);
      EXPECT_NEAR(sf.basis_set.location.coord[2], k.zc, 1e-9);
      EXPECT_NEAR(std::fabs(sf.basis_set.axis.coord[2]), 1, 1e-12);
      tori.push_back(sf.minor_radius);
    }
    std::sort(tori.begin(), tori.end());
    ASSERT_EQ(tori.size(), 2u);
    EXPECT_NEAR(tori[0], 2, 1e-9);
    EXPECT_NEAR(tori[1], 4, 1e-9);
    EXPECT_EQ(cylinders, 2);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, t.body).size(), 13u);
  }
}

}  // namespace

}  // namespace arc_edge_bent_flange_test
