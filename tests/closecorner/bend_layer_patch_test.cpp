#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "bendedit/closed_corner_removal.h"
#include "closecorner/corner_geometry.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal_fixtures.h"

namespace bend_layer_patch_test {

namespace {

// The default L-bracket's bend: axis y-wise through x 0, z 2; outer face radius 2 (layer 1),
// inner face radius 1.
TWPoint3 OnBend(double angle, double y, double radius) {
  return TWPoint3{radius * std::sin(angle), y, 2 - radius * std::cos(angle)};
}

double EdgeLength(QZ_tag_t edge) {
  QZ_tag_t curve = 0;
  QZ_INTERVAL_t range{};
  double length = 0;
  EXPECT_EQ(QZ_EDGE_ask_curve(edge, &curve), 0);
  EXPECT_EQ(QZ_EDGE_find_interval(edge, &range), 0);
  EXPECT_EQ(QZ_CURVE_find_length(curve, &range, &length), 0);
  return length;
}

}  // namespace

// The patch's layer sides run on the two cylinders: arcs of the turn in one cross-section, helices
// of length sqrt((r phi)^2 + h^2) when the far corners stand h further along the axis; its sides
// across the thickness are 1 long, and the other layer's side carries role 6.
TEST(BendLayerPatchFace, SidesOnBothLayersOfTheBend) {
  struct Case {
    const char *name;
    double advance;             // of P1 and P2 along the axis
    double area;                // of the patch; < 0: not checked (a fitted helicoid)
  };
  const double phi = 1.0;
  const Case cases[] = {
      {"arcs in one cross-section", 0, phi / 2 * (4 - 1)},
      {"helices 4 along the axis", 4, -1},
      {"helices 4 back along the axis", -4, -1},
  };
  for (const Case &c : cases) {
    const smfix::LBracket l = smfix::MakeLBracket();
    const TWSMBendLayerPatchPoints points{{OnBend(0.2, 5, 2), OnBend(0.2 + phi, 5 + c.advance, 2),
                                           OnBend(0.2 + phi, 5 + c.advance, 1), OnBend(0.2, 5, 1)}};
    int sheet = 0;
    ASSERT_EQ(TWSMBuildBendLayerPatchFace(l.outerBend, points, &sheet), 0) << c.name;
    ASSERT_NE(sheet, 0);
    EXPECT_EQ(kfix::TypeOf(sheet), QZ_BODY_type_sheet_c) << c.name;
    kfix::ExpectValid(sheet);
    const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, sheet);
    ASSERT_EQ(faces.size(), 1u) << c.name;
    if (c.area > 0) { EXPECT_NEAR(kbt::Area(faces[0]), c.area, 1e-9) << c.name; }
    std::vector<double> lengths;
    int marked = 0;
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, sheet)) {
      const double length = EdgeLength(e);
      lengths.push_back(length);
      int role = 0;
      if (TWSMHasCloseCornerAttribute(e, &role)) {
        EXPECT_EQ(role, TWSMCornerRolePatchEdge) << c.name;
        EXPECT_NEAR(length, std::hypot(1 * phi, c.advance), 1e-6) << c.name;  // the inner layer's side
        ++marked;
      }
    }
    EXPECT_EQ(marked, 1) << c.name;
    std::sort(lengths.begin(), lengths.end());
    const std::vector<double> expected = [&] {
      std::vector<double> v{1, 1, std::hypot(1 * phi, c.advance), std::hypot(2 * phi, c.advance)};
      std::sort(v.begin(), v.end());
      return v;
    }();
    ASSERT_EQ(lengths.size(), 4u) << c.name;
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(lengths[i], expected[i], 1e-6) << c.name << " side " << i;
    QZ_ENTITY_delete(1, &sheet);
  }
}

// Corners that leave a helix no turn, and a face that is no bend, make no patch.
TEST(BendLayerPatchFace, NoPatchWithoutTurnOrBend) {
  const smfix::LBracket l = smfix::MakeLBracket();
  int sheet = 0;
  for (double turn : {0.0, 5e-6}) {  // a helix turns by 1e-5 at least
    const TWSMBendLayerPatchPoints straight{
        {OnBend(0.5, 2, 2), OnBend(0.5 + turn, 8, 2), OnBend(0.5 + turn, 8, 1), OnBend(0.5, 2, 1)}};
    EXPECT_EQ(TWSMBuildBendLayerPatchFace(l.outerBend, straight, &sheet), TW_E_FAIL) << turn;
    EXPECT_EQ(sheet, 0);
  }
  const TWSMBendLayerPatchPoints arc{{OnBend(0.2, 5, 2), OnBend(1.2, 5, 2), OnBend(1.2, 5, 1), OnBend(0.2, 5, 1)}};
  EXPECT_LT(TWSMBuildBendLayerPatchFace(l.outerFlat1, arc, &sheet), 0);
  EXPECT_EQ(sheet, 0);
  EXPECT_EQ(TWSMBuildBendLayerPatchFace(l.outerBend, arc, nullptr), TW_E_INVALIDARG);
}

}  // namespace bend_layer_patch_test
