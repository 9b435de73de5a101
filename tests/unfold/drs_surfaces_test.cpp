#include "unfold/drs_surfaces.h"

#include <gtest/gtest.h>

#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/ref_thickness.h"
#include "sheetmetal_fixtures.h"

namespace drs_surfaces_test {

namespace {

// A plane through (x, 0, 0) square to x, added to the part as a construction surface that
// carries the developed-surface geometry attribute.
QZ_tag_t AddDRSPlane(QZ_tag_t part, double x, int value) {
  const QZ_PLANE_sf_t sf{{{{x, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}};
  QZ_tag_t plane = 0;
  EXPECT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  EXPECT_EQ(QZ_PART_add_geoms(part, 1, &plane), 0);
  EXPECT_EQ(TWSMPutDRSGeomAttribute(plane, value), 0);
  return plane;
}

int IdentifierOf(QZ_tag_t entity) {
  int id = 0;
  EXPECT_EQ(QZ_ENTITY_ask_identifier(entity, &id), 0);
  return id;
}

// A developed bend names its neutral surface by identifier: the surface moves against the body,
// the bend learns the new identifier, and surfaces no bend names are cleared away.
TEST(DRSSurfaces, MovedWithThePartRenamedInTheBendAndUnusedOnesDeleted) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t named = AddDRSPlane(l.body, 3, 11);
  const QZ_tag_t unnamed = AddDRSPlane(l.body, 4, 12);
  int attribute = 0;
  ASSERT_TRUE(TWGetSMBendAttributeTag(l.outerBend, &attribute));
  ASSERT_EQ(TWSMFABAttrSetProps(&attribute, foldfix::PropsOf(l.outerBend) | 0x200, 1), 0);
  const int namedId = IdentifierOf(named);
  ASSERT_EQ(TWSMFABAttrSetNeutDRSGeomId(&attribute, namedId, 1), 0);
  TWSMDRSData data{};
  data.surface = named;  // the bend's data names the same surface by its tag
  ASSERT_EQ(TWSMFABAttrSetDRSData(&attribute, &data, 1), 0);

  TWTmat fold = TWMathIdentityTmat();
  fold.translation[0] = 1;
  TWSMMovedSurfaceIds moved;
  ASSERT_EQ(TWSMMoveDRSConstructionSurfaces(l.body, fold, &moved), 1);
  ASSERT_EQ(moved.size(), 2u);
  TAG_LIST drs;
  ASSERT_EQ(TWSMGetDRSConstructionSurfaces(l.body, &drs), 1);
  ASSERT_EQ(drs.valid_count(), 2);
  for (QZ_tag_t surface : drs.to_vector()) {
    QZ_PLANE_sf_t sf{};
    ASSERT_EQ(QZ_PLANE_ask(surface, &sf), 0);
    int has = 0, value = 0;
    ASSERT_TRUE(TWSMGetDRSGeomAttribute(surface, &has, &value));
    EXPECT_EQ(has, 1);
    EXPECT_NEAR(sf.basis_set.location.coord[0], value == 11 ? 2 : 3, 1e-12) << value;
  }
  EXPECT_FALSE(kfix::Alive(named));
  EXPECT_FALSE(kfix::Alive(unnamed));

  ASSERT_EQ(TWSMRemapNeutralDRSGeomIds(l.body, &moved), 1);
  int id = 0;
  ASSERT_EQ(TWSMFABAttrGetNeutDRSGeomId(&attribute, &id), 0);
  EXPECT_EQ(id, moved[0].first == namedId ? moved[0].second : moved[1].second);
  // The data's tag follows: a refold reads the moved surface, not the deleted one.
  ASSERT_EQ(TWSMFABAttrGetDRSData(&attribute, &data), 0);
  ASSERT_TRUE(kfix::Alive(data.surface));
  EXPECT_EQ(IdentifierOf(data.surface), id);

  ASSERT_EQ(TWSMDeleteUnusedDRSSurfaces(l.body), 1);
  ASSERT_EQ(TWSMGetDRSConstructionSurfaces(l.body, &drs), 1);
  ASSERT_EQ(drs.valid_count(), 1);
  EXPECT_EQ(IdentifierOf(drs.to_vector().front()), id);
}

TEST(DRSSurfaces, APartWithoutConstructionSurfacesHasNothingToMoveOrDelete) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TWSMMovedSurfaceIds moved;
  EXPECT_EQ(TWSMMoveDRSConstructionSurfaces(l.body, foldfix::SomeMotion(0.3, 1), &moved), 1);
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(TWSMDeleteUnusedDRSSurfaces(l.body), 1);
  EXPECT_EQ(TWSMRemapNeutralDRSGeomIds(l.body, &moved), 1);
}

}  // namespace

}  // namespace drs_surfaces_test
