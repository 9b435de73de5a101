// Channel C (see channel_c.h) under the corner rebuild's finders that no step calls: the edge
// between a sheet face and a plain face, the curved edge between the faces that join two faces,
// the refit of a face's surface to its edges, and the names of the corner's attributes.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <set>

#include "base/common.h"
#include "channel_c.h"
#include "closecorner/closed_corner_fold.h"
#include "kernel_fixtures.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/marker_attributes.h"
#include "sm_parts.h"

namespace corner_edge_finders_test {

namespace {

constexpr double kChannelVolume = 22656 + 588 * tw::kPi;

// An edge's box rounded to 1e-6, as a key to compare sets of edges by where they lie.
std::array<double, 6> Place(QZ_tag_t entity) {
  QZ_BOX_t box{};
  EXPECT_EQ(QZ_TOPOL_find_box(entity, &box), 0);
  std::array<double, 6> out{};
  for (int i = 0; i < 6; ++i) out[i] = std::round(box.coord[i] * 1e6) / 1e6;
  return out;
}

std::set<std::array<double, 6>> Places(const TAG_LIST &edges) {
  std::set<std::array<double, 6>> out;
  for (int e : edges.to_vector()) out.insert(Place(e));
  return out;
}

class CornerEdgeFinders : public channelc::ChannelCTest {};

// A flange face meets its side face at y = 0; a bend's edges all lie on sheet faces or other
// bends' end faces, which are no sheet faces: none; the base's bottom meets the base's far end.
TEST_F(CornerEdgeFinders, EdgeBetweenASheetFaceAndAPlainFace) {
  const QZ_tag_t bottom = channelc::BaseBottom(c_.body);
  const std::array<double, 6> flangeSide{102, 0, -20, 102, 0, -2}, baseEnd{0, 0, 0, 0, 60, 0};
  const struct {
    QZ_tag_t entity;
    bool found;
    std::array<double, 6> place;
  } cases[] = {{c_.flangeA1, true, flangeSide}, {c_.bendA1, false, {}}, {bottom, true, baseEnd},
               {c_.body, true, baseEnd}};
  for (const auto &k : cases) {
    int edge = -1;
    ASSERT_EQ(TWSMFindEdgeBetweenSheetFaceAndOther(static_cast<int>(k.entity), &edge), 0);
    EXPECT_EQ(edge != 0, k.found) << k.entity;
    if (edge && k.found) {
      EXPECT_EQ(Place(edge), k.place) << k.entity;
    }
  }
  int edge = -1;
  EXPECT_EQ(TWSMFindEdgeBetweenSheetFaceAndOther(static_cast<int>(c_.flangeA1), nullptr), TW_E_INVALIDARG);
  EXPECT_EQ(TWSMFindEdgeBetweenSheetFaceAndOther(0, &edge), TW_E_FAIL);
}

// The base's bottom and the wall's y = 64 face are joined by the wall bend's outer face and the
// x = 0 end face: they share the outer quarter arc at x = 0. The other curved edges of those
// faces are the inner arc at x = 0 and the outer arc at x = 100; their other-layer counterparts
// the outer arc at x = 0 and the inner arc at x = 100. Faces with nothing joining them: none.
TEST_F(CornerEdgeFinders, CurvedEdgeBetweenTheFacesJoiningTwoFaces) {
  const QZ_tag_t bottom = channelc::BaseBottom(c_.body), wall = smparts::PlaneFace(c_.body, 1, 64);
  int edge = 0;
  TAG_LIST others, counterparts;
  ASSERT_EQ(TWSMFindCurvedEdgeBetweenCornerFaces(static_cast<int>(bottom), static_cast<int>(wall), &edge, &others,
                                                 &counterparts),
            0);
  ASSERT_NE(edge, 0);
  const std::array<double, 6> outer0{0, 60, 0, 0, 64, 4}, inner0{0, 60, 2, 0, 62, 4}, outer100{100, 60, 0, 100, 64, 4},
      inner100{100, 60, 2, 100, 62, 4};
  EXPECT_EQ(Place(edge), outer0);
  EXPECT_EQ(Places(others), (std::set{inner0, outer100}));
  EXPECT_EQ(Places(counterparts), (std::set{outer0, inner100}));

  TAG_LIST none, noneOther;
  edge = -1;
  ASSERT_EQ(TWSMFindCurvedEdgeBetweenCornerFaces(static_cast<int>(c_.flangeA1), static_cast<int>(wall), &edge, &none,
                                                 &noneOther),
            0);
  EXPECT_EQ(edge, 0);
  EXPECT_EQ(none.valid_count() + noneOther.valid_count(), 0);
  EXPECT_EQ(TWSMFindCurvedEdgeBetweenCornerFaces(static_cast<int>(bottom), static_cast<int>(wall), &edge, nullptr,
                                                 &noneOther),
            TW_E_INVALIDARG);
  EXPECT_EQ(TWSMFindCurvedEdgeBetweenCornerFaces(0, static_cast<int>(wall), &edge, &none, &noneOther), TW_E_FAIL);
}

// The wall bend's outer face refitted to its two arcs and two lines spans the same quarter
// cylinder: the channel keeps its volume 22656 + 588 pi and stays valid. With a hole drilled
// through the bend, its inner face has two loops that no surface spans: the refit is refused
// and the face keeps its cylinder, the body as it was.
TEST_F(CornerEdgeFinders, RefitFaceSurfaceToItsEdges) {
  ASSERT_EQ(TWSMRefitFaceSurfaceFromEdges(static_cast<int>(c_.wallOuter)), 0);
  EXPECT_EQ(ktest::SurfaceClass(c_.wallOuter), QZ_CLASS_bsurf);
  EXPECT_NEAR(kfix::Volume(c_.body), kChannelVolume, 1e-9 * kChannelVolume);
  kfix::ExpectValid(c_.body);

  const QZ_AXIS2_sf_t frame{{{50, 60, 4}}, {{0, std::sqrt(0.5), -std::sqrt(0.5)}}, {{1, 0, 0}}};
  QZ_tag_t drill = 0;
  ASSERT_EQ(QZ_BODY_create_solid_cyl(0.5, 6, &frame, &drill), 0);
  ASSERT_EQ(smparts::Boolean(c_.body, {drill}, QZ_boolean_subtract_c), 0);
  const double drilled = kfix::Volume(c_.body);
  ASSERT_EQ(ktest::SurfaceClass(c_.wallInner), QZ_CLASS_cyl);
  EXPECT_EQ(TWSMRefitFaceSurfaceFromEdges(static_cast<int>(c_.wallInner)), TW_E_FAIL);
  EXPECT_EQ(ktest::SurfaceClass(c_.wallInner), QZ_CLASS_cyl);
  EXPECT_NEAR(kfix::Volume(c_.body), drilled, 1e-9 * drilled);
  kfix::ExpectValid(c_.body);
  EXPECT_EQ(TWSMRefitFaceSurfaceFromEdges(0), TW_E_FAIL);

  // On a sheet copy the face's edges are open: the kernel fills its loops as a new body, which
  // is not the face refitted. That body goes, and the face keeps its cylinder.
  QZ_tag_t sheet = 0;
  const QZ_tag_t inner = c_.wallInner;
  ASSERT_EQ(QZ_FACE_make_sheet_body(1, &inner, &sheet), 0);
  const QZ_tag_t sheetFace = kfix::Ask(QZ_BODY_ask_faces, sheet).front();
  QZ_tag_t partition = 0;
  ASSERT_EQ(QZ_ENTITY_ask_partition(sheet, &partition), 0);
  const size_t bodies = kfix::Ask(QZ_PARTITION_ask_bodies, partition).size();
  EXPECT_EQ(TWSMRefitFaceSurfaceFromEdges(static_cast<int>(sheetFace)), TW_E_FAIL);
  EXPECT_EQ(ktest::SurfaceClass(sheetFace), QZ_CLASS_cyl);
  EXPECT_EQ(kfix::Ask(QZ_PARTITION_ask_bodies, partition).size(), bodies);
  QZ_ENTITY_delete(1, &sheet);
}

// The close-corner, map-curve and marker attributes the writers put are found by the names the
// kernel knows them by.
TEST_F(CornerEdgeFinders, AttributesFoundByTheirNames) {
  const int edge = static_cast<int>(c_.outerArc);
  ASSERT_EQ(TWSMPutCloseCornerAttribute(edge, 6), 0);
  ASSERT_EQ(TWSMPutMapCurveAttribute(edge, 7), 0);
  ASSERT_EQ(KrMSMPutAttribute(edge, 10601), 0);
  for (const char *name : {TWSMCloseCornerAttribute, TWSMMapCurveAttribute, TWTemporarySMAttribute}) {
    QZ_tag_t definition = 0, attribute = 0;
    ASSERT_EQ(QZ_ATTDEF_find(name, &definition), 0);
    ASSERT_NE(definition, 0) << name;
    EXPECT_EQ(QZ_ENTITY_ask_first_attrib(edge, definition, &attribute), 0);
    EXPECT_NE(attribute, 0) << name;
  }
}

}  // namespace

}  // namespace corner_edge_finders_test
