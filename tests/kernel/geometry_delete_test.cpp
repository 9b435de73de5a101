// Deleting one free geometry.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "kernel_fixtures.h"

namespace geometry_delete_test {

namespace {

using kfix::Alive;
using kfix::Ask;

TEST(KernelGeometryDelete, FreeAndConstructionGeometryGoAttachedStays) {
  const QZ_tag_t box = kfix::MakeBox();
  QZ_PLANE_sf_t psf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}};
  QZ_tag_t kept = 0, construction = 0, free = 0;
  ASSERT_EQ(QZ_PLANE_create(&psf, &kept), 0);
  ASSERT_EQ(QZ_PLANE_create(&psf, &construction), 0);
  ASSERT_EQ(QZ_PLANE_create(&psf, &free), 0);
  const QZ_tag_t both[2] = {kept, construction};
  ASSERT_EQ(QZ_PART_add_geoms(box, 2, both), 0);

  ASSERT_EQ(QZ_GEOM_delete_single(free), 0);
  EXPECT_FALSE(Alive(free));
  // A part's construction surface leaves the part's list with it; the other one stays.
  ASSERT_EQ(QZ_GEOM_delete_single(construction), 0);
  EXPECT_FALSE(Alive(construction));
  EXPECT_EQ(Ask(QZ_PART_ask_construction_surfs, box), std::vector<QZ_tag_t>{kept});

  // A face's surface, a body and a dead tag are refused and leave everything in place.
  const QZ_tag_t face = ktest::FaceOfClass(box, QZ_CLASS_plane);
  QZ_tag_t surface = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(face, &surface), 0);
  EXPECT_EQ(QZ_GEOM_delete_single(surface), QZ_ERROR_wrong_class);
  EXPECT_TRUE(Alive(surface));
  EXPECT_EQ(QZ_GEOM_delete_single(box), QZ_ERROR_wrong_class);
  EXPECT_TRUE(Alive(box));
  EXPECT_EQ(QZ_GEOM_delete_single(free), QZ_ERROR_not_an_entity);
  EXPECT_EQ(Ask(QZ_PART_ask_construction_surfs, box), std::vector<QZ_tag_t>{kept});
}

}  // namespace

}  // namespace geometry_delete_test
