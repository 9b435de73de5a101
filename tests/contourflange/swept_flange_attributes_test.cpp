// Deformed-region attributes of a flange swept along a curved connect edge: the
// L profile (48 flat, bend R 2, 28 up) at x 50..100 swept a quarter turn about
// z and thickened by 2 away from the bend's centre.
#include "contourflange/swept_flange_attributes.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_sweep.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "contour_test_parts.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/fab_attribute.h"

namespace swept_flange_attributes_test {

namespace {

constexpr double kT = 2;

struct SweptL {
  QZ_tag_t body = 0;
  std::vector<QZ_tag_t> sheet, thick;  // the pairs, in the thicken's order
};

SweptL MakeSweptL() {
  SweptL l;
  l.body = cftest::LWireAt50();
  EXPECT_TRUE(l.body);
  const QZ_AXIS1_sf_t axis{QZ_VECTOR_t{{0, 0, 0}}, QZ_VECTOR_t{{0, 0, 1}}};
  EXPECT_EQ(QZ_BODY_spin(l.body, &axis, -M_PI / 2, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr), 0);
  // The flat leg's faces must face up, towards the bend's centre, so that the new back faces lie
  // behind them: outside the bend. Turning by -90 degrees makes them so (the spun planes sit on
  // left-handed frames; their normal is X x Y).
  const double at[3] = {70 * M_SQRT1_2, -70 * M_SQRT1_2, 0};
  double n[3] = {0, 0, 0};
  EXPECT_EQ(TWGetFaceNormalAtPoint(kbt::FaceAt(l.body, 2, 0.0), at, n), 1);
  EXPECT_GT(n[2], 0.5);
  int count = 0;
  QZ_tag_t *sheet = nullptr, *thick = nullptr;
  EXPECT_EQ(QZ_BODY_thicken(l.body, 0, kT, 1e-8, QZ_LOGICAL_false, &count, &sheet, &thick), 0);
  l.sheet = kfix::Take(count, sheet);
  l.thick = kfix::Take(count, thick);
  return l;
}

// The sheet face's two edges that run along the sweep: circles about z.
std::vector<QZ_tag_t> AlongRunEdges(QZ_tag_t face) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, face)) {
    QZ_tag_t curve = 0;
    QZ_CIRCLE_sf_t sf{};
    if (QZ_EDGE_ask_curve(e, &curve) == 0 && QZ_CIRCLE_ask(curve, &sf) == 0 &&
        std::fabs(std::fabs(sf.basis_set.axis.coord[2]) - 1) < 1e-12 && std::fabs(sf.basis_set.location.coord[0]) < 1e-9 &&
        std::fabs(sf.basis_set.location.coord[1]) < 1e-9)
      out.push_back(e);
  }
  return out;
}

QZ_tag_t SurfaceClass(QZ_tag_t face) {
  QZ_tag_t surf = 0;
  QZ_class_t klass = 0;
  EXPECT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
  EXPECT_EQ(QZ_ENTITY_ask_class(surf, &klass), 0);
  return klass;
}

TEST(SweptFlangeAttributes, TorusPairIsADeformBendAndTheRestAreWebs) {
  for (const int smLayer : {1, 2}) {
    SCOPED_TRACE(smLayer);
    const SweptL l = MakeSweptL();
    ASSERT_EQ(l.sheet.size(), 3u);
    EXPECT_NEAR(kfix::Volume(l.body), M_PI / 2 * (96 * 74 + 56 * 101 + 294 * M_PI + 56.0 / 3), 1e-9 * 21523.5145);
    int bends = 0;
    for (std::size_t i = 0; i < l.sheet.size(); ++i) {
      const QZ_tag_t S = l.sheet[i], O = l.thick[i];
      const std::vector<QZ_tag_t> along = AlongRunEdges(S);
      ASSERT_EQ(along.size(), 2u);
      ASSERT_NE(TWSMPlaceFlangeFacePairAttributes(S, O, along[0], along[1], kTWSMSweptBendNeutralFactor, kT, smLayer,
                                                  TWMathIdentityTmat()),
                0);
      int sa = 0, oa = 0;
      const int klass = SurfaceClass(S);
      SCOPED_TRACE(klass);
      if (klass == QZ_CLASS_torus || klass == QZ_CLASS_spun) {  // the bend, swept round
        ++bends;
        ASSERT_TRUE(TWSMHasSMDeformBendAttribute(S, &sa));
        ASSERT_TRUE(TWSMHasSMDeformBendAttribute(O, &oa));
        double rS = 0, rO = 0, nf = 0, angle = 0;
        int pS = 0, pO = 0;
        ASSERT_EQ(TWSMFABAttrGetRadius(&sa, &rS), 0);
        ASSERT_EQ(TWSMFABAttrGetRadius(&oa, &rO), 0);
        ASSERT_EQ(TWSMFABAttrGetProps(&sa, &pS), 0);
        ASSERT_EQ(TWSMFABAttrGetProps(&oa, &pO), 0);
        ASSERT_EQ(TWSMFABAttrGetNF(&oa, &nf), 0);
        ASSERT_EQ(TWSMFABAttrGetBendAngle(&sa, &angle), 0);
        EXPECT_NEAR(rS, 2, 1e-9);
        EXPECT_NEAR(rO, 4, 1e-9);
        EXPECT_EQ(pS & 6, 2);
        EXPECT_EQ(pO & 6, 4);
        EXPECT_DOUBLE_EQ(nf, 0.33);
        EXPECT_NEAR(angle, M_PI / 2, 1e-9);
      } else {
        ASSERT_TRUE(TWSMHasSMDeformWebAttribute(S, &sa));
        ASSERT_TRUE(TWSMHasSMDeformWebAttribute(O, &oa));
        double gap = 0;
        ASSERT_EQ(TWSMFABAttrGetRadius(&sa, &gap), 0);
        EXPECT_NEAR(gap, klass == QZ_CLASS_plane ? 48 : 28, 1e-9);  // across the flat leg or the wall
      }
      int lS = 0, lO = 0;
      TWSMID idS{}, idO{}, otherS{}, otherO{}, groupS{};
      ASSERT_EQ(TWSMFABAttrGetLayer(&sa, &lS), 0);
      ASSERT_EQ(TWSMFABAttrGetLayer(&oa, &lO), 0);
      EXPECT_EQ(lS, smLayer);
      EXPECT_EQ(lO, 3 - smLayer);
      ASSERT_EQ(TWSMFABAttrGetId(&sa, &idS), 0);
      ASSERT_EQ(TWSMFABAttrGetId(&oa, &idO), 0);
      ASSERT_EQ(TWSMFABAttrGetOtherId(&sa, &otherS), 0);
      ASSERT_EQ(TWSMFABAttrGetOtherId(&oa, &otherO), 0);
      ASSERT_EQ(TWSMFABAttrGetGroupId(&sa, &groupS), 0);
      EXPECT_EQ(std::memcmp(&otherS, &idO, sizeof idO), 0);
      EXPECT_EQ(std::memcmp(&otherO, &idS, sizeof idS), 0);
      EXPECT_EQ(std::memcmp(&groupS, &idS, sizeof idS), 0);
    }
    EXPECT_EQ(bends, 1);
  }
}

TEST(SweptFlangeAttributes, FailedPlacementLeavesThePairBare) {
  // A face that already carries a face attribute refuses a deformed one: the pair comes back as
  // it was.
  const SweptL l = MakeSweptL();
  const std::vector<QZ_tag_t> along = AlongRunEdges(l.sheet[0]);
  ASSERT_EQ(along.size(), 2u);
  int taken = 0;
  ASSERT_TRUE(TWSMPlaceSMFaceAttribute(l.thick[0], &taken).Success());
  EXPECT_EQ(TWSMPlaceFlangeFacePairAttributes(l.sheet[0], l.thick[0], along[0], along[1], 0.33, kT, 1,
                                              TWMathIdentityTmat()),
            0);
  int left = 0;
  EXPECT_FALSE(TWSMGetFABAttributeTag(l.sheet[0], &left));
  EXPECT_EQ(TWSMPlaceFlangeFacePairAttributes(l.sheet[0], l.thick[0], along[0], along[1], 0.33, -1, 1,
                                              TWMathIdentityTmat()),
            0);
}

}  // namespace

}  // namespace swept_flange_attributes_test
