// Partition marks: a mark, then changes, then going back gives the same tags, attributes,
// geometry and volume.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>

#include "kernel_fixtures.h"

namespace {

using kfix::Ask;

bool Alive(QZ_tag_t t) {
  QZ_logical_t is = 0;
  QZ_ENTITY_is(t, &is);
  return is;
}

TEST(KernelMarks, GotoRestoresTagsAttributesAndShape) {
  QZ_tag_t partition = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  QZ_tag_t def = 0;
  int field = QZ_ATTRIB_field_integer_c;
  QZ_ATTDEF_sf_t sf{};
  sf.name = "test/mark_value";
  sf.attdef_class = QZ_ATTDEF_class_01_c;
  sf.n_fields = 1;
  sf.field_types = &field;
  ASSERT_EQ(QZ_ATTDEF_create(&sf, &def), 0);

  QZ_tag_t plate = kfix::MakePlateWithHole();
  auto faces = Ask(QZ_BODY_ask_faces, plate);
  auto edges = Ask(QZ_BODY_ask_edges, plate);
  QZ_tag_t a = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(faces[1], def, &a), 0);
  int one = 1;
  ASSERT_EQ(QZ_ATTRIB_set_ints(a, 0, 1, &one), 0);
  QZ_LINE_sf_t lsf{{{{0, 0, 0}}, {{1, 0, 0}}}};
  QZ_tag_t line = 0;
  ASSERT_EQ(QZ_LINE_create(&lsf, &line), 0);
  ASSERT_EQ(QZ_PART_add_geoms(plate, 1, &line), 0);
  double volume = kfix::Volume(plate);

  QZ_tag_t slot = 0;
  QZ_AXIS2_sf_t frame{{{30, 0, -1}}, {{0, 0, 1}}, {{1, 0, 0}}};
  ASSERT_EQ(QZ_BODY_create_solid_block(4, 80, 4, &frame, &slot), 0);

  QZ_tag_t mark = 0, current = 0;
  QZ_logical_t at = 0;
  ASSERT_EQ(QZ_PARTITION_make_pmark(partition, &mark), 0);
  ASSERT_EQ(QZ_PARTITION_ask_pmark(partition, &current, &at), 0);
  EXPECT_EQ(current, mark);
  EXPECT_TRUE(at);

  // Changes: a cut that consumes the slot, an attribute value, a new attribute, a new body, a
  // removed construction line, a move.
  ASSERT_EQ(QZ_TEST_boolean(plate, 1, &slot, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
  int two = 2;
  ASSERT_EQ(QZ_ATTRIB_set_ints(a, 0, 1, &two), 0);
  QZ_tag_t b = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(faces[0], def, &b), 0);
  ASSERT_EQ(QZ_PART_remove_geoms(plate, 1, &line), 0);
  QZ_tag_t extra = kfix::MakeBox();
  QZ_VECTOR_t shift{{0, 0, 7}};
  QZ_tag_t tr = 0;
  ASSERT_EQ(QZ_TRANSF_create_translation(&shift, &tr), 0);
  ASSERT_EQ(QZ_BODY_transform(plate, tr, 1e-8), 0);
  ASSERT_EQ(QZ_PARTITION_ask_pmark(partition, &current, &at), 0);
  EXPECT_FALSE(at);
  ASSERT_NE(Ask(QZ_BODY_ask_faces, plate), faces);

  int n_new = 0, n_mod = 0, n_del = 0;
  QZ_tag_t *added = nullptr, *changed = nullptr, *removed = nullptr;
  ASSERT_EQ(QZ_PMARK_goto(mark, &n_new, &added, &n_mod, &changed, &n_del, &removed), 0);
  auto came_back = kfix::Take(n_new, added), mod = kfix::Take(n_mod, changed), went = kfix::Take(n_del, removed);
  EXPECT_TRUE(std::count(went.begin(), went.end(), extra));
  EXPECT_TRUE(std::count(went.begin(), went.end(), b));
  EXPECT_TRUE(std::count(came_back.begin(), came_back.end(), slot));
  EXPECT_TRUE(std::count(mod.begin(), mod.end(), plate));
  EXPECT_TRUE(std::count(mod.begin(), mod.end(), a));

  EXPECT_EQ(Ask(QZ_BODY_ask_faces, plate), faces);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, plate), edges);
  EXPECT_NEAR(kfix::Volume(plate), volume, 1e-6);
  QZ_BOX_t box;
  ASSERT_EQ(QZ_TOPOL_find_box(plate, &box), 0);
  EXPECT_NEAR(box.coord[2], 0, 1e-7);
  int value = 0;
  ASSERT_EQ(QZ_ATTRIB_ask_nth_int(a, 0, 0, &value), 0);
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(Alive(b));
  EXPECT_FALSE(Alive(extra));
  EXPECT_FALSE(Alive(tr));
  EXPECT_TRUE(Alive(slot));
  int n = 0;
  QZ_tag_t *geoms = nullptr;
  ASSERT_EQ(QZ_PART_ask_geoms(plate, &n, &geoms), 0);
  EXPECT_EQ(kfix::Take(n, geoms), std::vector<QZ_tag_t>{line});
  // Definitions belong to the session: one made after the mark survives the roll-back.
  QZ_tag_t found = 0;
  ASSERT_EQ(QZ_ATTDEF_find("test/mark_value", &found), 0);
  EXPECT_EQ(found, def);
  ASSERT_EQ(QZ_PARTITION_ask_pmark(partition, &current, &at), 0);
  EXPECT_EQ(current, mark);
  EXPECT_TRUE(at);
  // New tags are never old ones.
  QZ_tag_t fresh = kfix::MakeBox();
  EXPECT_GT(fresh, extra);

  ASSERT_EQ(QZ_PMARK_delete(mark), 0);
  EXPECT_FALSE(Alive(mark));
  QZ_tag_t all[] = {plate, slot, fresh};
  EXPECT_EQ(QZ_ENTITY_delete(3, all), 0);
}

TEST(KernelMarks, LaterMarksGoAndOtherPartitionsStay) {
  QZ_tag_t p = 0, other = 0, original = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&original), 0);
  ASSERT_EQ(QZ_PARTITION_create_empty(&p), 0);
  ASSERT_EQ(QZ_PARTITION_create_empty(&other), 0);
  ASSERT_EQ(QZ_PARTITION_set_current(p), 0);
  QZ_tag_t m1 = 0, m2 = 0;
  ASSERT_EQ(QZ_PARTITION_make_pmark(p, &m1), 0);
  QZ_tag_t box = kfix::MakeBox();
  ASSERT_EQ(QZ_PARTITION_make_pmark(p, &m2), 0);
  ASSERT_EQ(QZ_PARTITION_set_current(other), 0);
  QZ_tag_t elsewhere = kfix::MakeBox();
  QZ_tag_t part = 0;
  ASSERT_EQ(QZ_ENTITY_ask_partition(elsewhere, &part), 0);
  EXPECT_EQ(part, other);
  ASSERT_EQ(QZ_PMARK_goto(m1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_FALSE(Alive(box));
  EXPECT_FALSE(Alive(m2));
  EXPECT_TRUE(Alive(elsewhere));
  // A body moved between partitions goes back with the mark of the one it came from.
  QZ_tag_t m3 = 0;
  ASSERT_EQ(QZ_PARTITION_make_pmark(other, &m3), 0);
  ASSERT_EQ(QZ_BODY_change_partition(elsewhere, p), 0);
  ASSERT_EQ(QZ_ENTITY_ask_partition(elsewhere, &part), 0);
  EXPECT_EQ(part, p);
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  ASSERT_EQ(QZ_PARTITION_ask_bodies(p, &n, &bodies), 0);
  EXPECT_EQ(kfix::Take(n, bodies), std::vector<QZ_tag_t>{elsewhere});
  ASSERT_EQ(QZ_PMARK_goto(m3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(QZ_ENTITY_ask_partition(elsewhere, &part), 0);
  EXPECT_EQ(part, other);
  ASSERT_EQ(QZ_PARTITION_set_current(original), 0);
  QZ_ENTITY_delete(1, &elsewhere);
}

}  // namespace
