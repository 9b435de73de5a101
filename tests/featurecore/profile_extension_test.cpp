// The profile turned inside out within a circle when its material lies outside it.
#include "featurecore/profile_extension.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "kernelaccess/model_checks.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/working_attribute_defs.h"

namespace profile_extension_test {

namespace {

constexpr int kContext = 1, kId = 7;

using kfix::Alive;

double Area(const std::vector<int> &faces) {
  double area = 0;
  EXPECT_EQ(QZ_TOPOL_eval_mass_props(static_cast<int>(faces.size()), faces.data(), 1.0, nullptr, &area, nullptr,
                                     nullptr, nullptr, nullptr),
            0);
  return area;
}

// A 10 x 10 square sheet in z = 0 about the origin, normal +z.
QZ_tag_t Square() {
  QZ_AXIS2_sf_t at{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t s = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(10, 10, &at, &s), 0);
  return s;
}

// The edge of the square on x = 5.
int RightEdge(int square) {
  for (int e : kfix::Ask(QZ_BODY_ask_edges, square)) {
    QZ_BOX_t b;
    EXPECT_EQ(QZ_TOPOL_find_box(e, &b), 0);
    if (b.coord[0] > 5 - 1e-6) return e;
  }
  return 0;
}

// Extends the square from the middle of its right edge, the tangent along +y or -y.
struct Extension {
  int status = -1, replaced = -1, before = 0, after = 0;
};
Extension Extend(int body, int mode, double tangentY, double sweepZ = 1.0) {
  Extension r;
  r.before = r.after = Square();
  const double start[6] = {5, 0, 0, 0, tangentY, 0};
  const double up[3] = {0, 0, 1}, along[3] = {0, 0, sweepZ};
  r.status = TWExtendProfileSheetIfNeeded(body, &r.after, mode, start, up, along, kContext, kId, &r.replaced);
  return r;
}

TEST(ProfileExtension, TheSideOfTheStartTangentDecides) {
  // The square's loop runs counterclockwise about +z, so its face lies to the left of the edge
  // on x = 5 going +y; tangent x sweep direction points right of the tangent.
  const struct {
    int mode;
    double tangentY, sweepZ;
    bool replaced;
  } cases[] = {
      {0, 1, 1, true}, {0, -1, 1, false}, {1, 1, 1, false}, {1, -1, 1, true}, {0, 1, -1, false},
  };
  for (const auto &c : cases) {
    Extension r = Extend(0, c.mode, c.tangentY, c.sweepZ);
    ASSERT_EQ(r.status, 0) << c.mode << " " << c.tangentY << " " << c.sweepZ;
    EXPECT_EQ(r.replaced, c.replaced ? 1 : 0);
    EXPECT_EQ(r.after != r.before, c.replaced);
    EXPECT_EQ(Alive(r.before), !c.replaced);
    EXPECT_EQ(TWCheckBodyDefault(r.after, 1), 0);
    QZ_ENTITY_delete(1, &r.after);
  }
}

TEST(ProfileExtension, CircleAroundTheProfileKeepsOnlyWhatLiesOutsideIt) {
  Extension r = Extend(0, 0, 1);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.replaced, 1);
  EXPECT_EQ(TWCheckBodyDefault(r.after, 1), 0);
  int type = 0;
  ASSERT_EQ(QZ_BODY_ask_type(r.after, &type), 0);
  EXPECT_EQ(type, QZ_BODY_type_sheet_c);
  const std::vector<int> faces = kfix::Ask(QZ_BODY_ask_faces, r.after);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(kfix::Ask(QZ_FACE_ask_loops, faces[0]).size(), 2u);
  // Centred half-way between the start point and the face's mid point, (2.5, 0, 0); the far
  // corners of the square lie sqrt(7.5^2 + 5^2) from there.
  const double radius = 1.05 * std::sqrt(7.5 * 7.5 + 25.0);
  EXPECT_NEAR(Area(faces), tw::kPi * radius * radius - 100.0, 1e-6);
  QZ_BOX_t b;
  ASSERT_EQ(QZ_TOPOL_find_box(r.after, &b), 0);
  EXPECT_NEAR(b.coord[0], 2.5 - radius, 1e-6);
  EXPECT_NEAR(b.coord[3], 2.5 + radius, 1e-6);
  EXPECT_NEAR(b.coord[2], 0.0, 1e-9);
  EXPECT_NEAR(b.coord[5], 0.0, 1e-9);
  QZ_ENTITY_delete(1, &r.after);
}

TEST(ProfileExtension, TheCircleAlsoCoversTheBody) {
  // A block reaching x = 40 widens the circle to its far corners.
  QZ_AXIS2_sf_t at{{{20, 0, -10}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t block = 0;
  ASSERT_EQ(QZ_BODY_create_solid_block(40, 20, 5, &at, &block), 0);
  Extension r = Extend(block, 0, 1);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.replaced, 1);
  EXPECT_EQ(TWCheckBodyDefault(r.after, 1), 0);
  EXPECT_EQ(TWCheckBodyDefault(block, 1), 0);
  const double radius = 1.05 * std::sqrt(37.5 * 37.5 + 10.0 * 10.0);
  QZ_BOX_t b;
  ASSERT_EQ(QZ_TOPOL_find_box(r.after, &b), 0);
  EXPECT_NEAR(b.coord[3], 2.5 + radius, 1e-6);
  EXPECT_NEAR(b.coord[4], radius, 1e-6);
  QZ_ENTITY_delete(1, &r.after);
  QZ_ENTITY_delete(1, &block);
}

TEST(ProfileExtension, NamesAndMarksOfTheProfileEdgesFollowOntoTheCircle) {
  QZ_tag_t profile = Square();
  const int mark = TW_get_mark_attribute_definition();
  const int right = RightEdge(profile);
  ASSERT_NE(right, 0);
  for (int e : kfix::Ask(QZ_BODY_ask_edges, profile)) ASSERT_EQ(KrMMNKRCreateEdgeMoniker(kContext, e, 3, kId), 0);
  KrMMonikerName rightName{};
  ASSERT_EQ(KrMGetMoniker(right, &rightName), 0);
  int a = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(right, mark, &a), 0);

  const double p[3] = {5, 0, 0}, q[3] = {0, 0, 0}, z[3] = {0, 0, 1};
  const QZ_tag_t before = profile;
  ASSERT_EQ(TWReplaceProfileByCircularSheet(0, &profile, p, q, z, kContext, kId), 0);
  ASSERT_NE(profile, before);
  EXPECT_FALSE(Alive(before));
  EXPECT_EQ(TWCheckBodyDefault(profile, 1), 0);

  int named = 0, marked = 0;
  const std::vector<int> edges = kfix::Ask(QZ_BODY_ask_edges, profile);
  EXPECT_EQ(edges.size(), 5u);  // the square's four and the circle
  for (int e : edges) {
    KrMMonikerName name{};
    ASSERT_EQ(KrMGetMoniker(e, &name), 0) << "every edge is named";
    int m = 0;
    ASSERT_EQ(QZ_ENTITY_ask_first_attrib(e, mark, &m), 0);
    if (m) {
      ++marked;
      EXPECT_EQ(name.value, rightName.value);
    }
    if (name.value == rightName.value && name.kind == rightName.kind) ++named;
  }
  EXPECT_EQ(marked, 1);
  EXPECT_EQ(named, 1);
  QZ_ENTITY_delete(1, &profile);
}

TEST(ProfileExtension, UnanswerableLineTestsChangeNothing) {
  const double centre[6] = {0, 0, 0, 0, 1, 0}, up[3] = {0, 0, 1};
  QZ_tag_t square = Square();
  int replaced = -1;
  const QZ_tag_t before = square;
  EXPECT_EQ(TWExtendProfileSheetIfNeeded(0, &square, 0, centre, up, up, kContext, kId, &replaced), 19);
  EXPECT_EQ(replaced, 0);
  EXPECT_EQ(square, before);
  EXPECT_EQ(TWCheckBodyDefault(square, 1), 0);
  QZ_ENTITY_delete(1, &square);

  QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t solid = box;
  EXPECT_EQ(TWExtendProfileSheetIfNeeded(0, &box, 0, centre, up, up, kContext, kId, &replaced), 546);
  EXPECT_EQ(replaced, 0);
  EXPECT_EQ(box, solid);
  QZ_ENTITY_delete(1, &box);

  EXPECT_EQ(TWExtendProfileSheetIfNeeded(0, nullptr, 0, centre, up, up, kContext, kId, &replaced), TW_E_INVALIDARG);
}

}  // namespace

}  // namespace profile_extension_test
