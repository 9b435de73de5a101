// Partition marks: a mark, then changes, then going back gives the same tags, attributes,
// geometry and volume.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "kernel_fixtures.h"

namespace marks_test {

namespace {

using kfix::Alive;
using kfix::Ask;

// Everything the later checks compare against (face and edge tags, volume, attribute value,
// construction line) is recorded before the mark is made. The changes then touch each of these,
// and the goto has to undo them all in one step.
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
  // Kept in the order the body lists them: the comparisons after the roll-back are of whole
  // vectors, so they demand the same tags in the same order, not just the same set.
  auto faces = Ask(QZ_BODY_ask_faces, plate);
  auto edges = Ask(QZ_BODY_ask_edges, plate);
  QZ_tag_t a = 0;
  // This attribute exists at the mark with value 1, while b is put on another face afterwards. The
  // roll-back must therefore set one back to its old value and remove the other.
  ASSERT_EQ(QZ_ATTRIB_create_empty(faces[1], def, &a), 0);
  int one = 1;
  ASSERT_EQ(QZ_ATTRIB_set_ints(a, 0, 1, &one), 0);
  QZ_LINE_sf_t lsf{{{{0, 0, 0}}, {{1, 0, 0}}}};
  QZ_tag_t line = 0;
  ASSERT_EQ(QZ_LINE_create(&lsf, &line), 0);
  ASSERT_EQ(QZ_PART_add_geoms(plate, 1, &line), 0);
  double volume = kfix::Volume(plate);

  // Made before the mark because the subtraction consumes it: the goto has to bring back a whole
  // body under its old tag, which is why it is looked for among the new entities.
  QZ_tag_t slot = 0;
  QZ_AXIS2_sf_t frame{{{30, 0, -1}}, {{0, 0, 1}}, {{1, 0, 0}}};
  ASSERT_EQ(QZ_BODY_create_solid_block(4, 80, 4, &frame, &slot), 0);

  QZ_tag_t mark = 0, current = 0;
  // Tells whether the partition is still as it was at its current mark: true right after marking,
  // false once anything has changed, true again after the goto. The mark reported as current is a
  // separate answer.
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
  // Also serves after the roll-back, when its dead tag is the lower bound for the tag of the next
  // body made.
  QZ_tag_t extra = kfix::MakeBox();
  QZ_VECTOR_t shift{{0, 0, 7}};
  QZ_tag_t tr = 0;
  ASSERT_EQ(QZ_TRANSF_create_translation(&shift, &tr), 0);
  ASSERT_EQ(QZ_BODY_transform(plate, tr, 1e-8), 0);
  ASSERT_EQ(QZ_PARTITION_ask_pmark(partition, &current, &at), 0);
  EXPECT_FALSE(at);
  // Guards the test itself: if the changes had left the face list as it was, finding it equal
  // after the goto would prove nothing.
  ASSERT_NE(Ask(QZ_BODY_ask_faces, plate), faces);

  int n_new = 0, n_mod = 0, n_del = 0;
  QZ_tag_t *added = nullptr, *changed = nullptr, *removed = nullptr;
  // The three lists are seen from the roll-back, not from the changes: the consumed slot counts as
  // new, while the box and the attribute made since the mark count as deleted.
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
  // Entry 2 is the lowest z. The move added 7, so a plate whose shape came back without its
  // position would give about 7 here instead of 0.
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
  // extra died in the roll-back, so a tag counter wound back along with the mark would hand out
  // its tag, or a lower one, a second time.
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
  // New bodies go into the current partition, so these switches decide that box belongs to p and
  // elsewhere to other.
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
  // elsewhere was made after m1 as well, but in the other partition, so going back in p must not
  // touch it. The null arguments show that the lists can be declined.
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
  // Only the moved body is listed, because box went with the goto to m1.
  EXPECT_EQ(kfix::Take(n, bodies), std::vector<QZ_tag_t>{elsewhere});
  ASSERT_EQ(QZ_PMARK_goto(m3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(QZ_ENTITY_ask_partition(elsewhere, &part), 0);
  EXPECT_EQ(part, other);
  ASSERT_EQ(QZ_PARTITION_set_current(original), 0);
  QZ_ENTITY_delete(1, &elsewhere);
}

// Deleting a partition's current mark makes its latest earlier mark current, passing over the
// marks of other partitions made between them.
TEST(KernelMarks, DeletingTheCurrentMarkFallsBackToTheLatestEarlierOneOfItsPartition) {
  QZ_tag_t original = 0, p = 0, other = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&original), 0);
  ASSERT_EQ(QZ_PARTITION_create_empty(&p), 0);
  ASSERT_EQ(QZ_PARTITION_create_empty(&other), 0);
  // The marks are made alternately, in the order a[0], b[0], a[1], b[1], a[2], so that each
  // partition's neighbouring marks have one of the other's between them.
  QZ_tag_t a[3] = {}, b[2] = {};
  ASSERT_EQ(QZ_PARTITION_make_pmark(p, &a[0]), 0);
  ASSERT_EQ(QZ_PARTITION_make_pmark(other, &b[0]), 0);
  ASSERT_EQ(QZ_PARTITION_make_pmark(p, &a[1]), 0);
  ASSERT_EQ(QZ_PARTITION_make_pmark(other, &b[1]), 0);
  ASSERT_EQ(QZ_PARTITION_make_pmark(p, &a[2]), 0);
  auto current = [](QZ_tag_t partition) {
    // Starts at -1 because 0 is the answer for no current mark: a call that wrote nothing cannot
    // pass for that answer.
    QZ_tag_t mark = -1;
    QZ_logical_t at = QZ_LOGICAL_false;
    EXPECT_EQ(QZ_PARTITION_ask_pmark(partition, &mark, &at), 0);
    return mark;
  };
  struct Step {
    QZ_tag_t deleted, partition, current_after;
  };
  // The rows build on each other and cannot be reordered: deleting a[1] falls back to a[0] only
  // because a[2] went in the first row and a[1] had become current.
  const Step steps[] = {
      {a[2], p, a[1]},     // b[1] lies between, of the other partition
      {b[0], other, b[1]}, // not the current one: the current stays
      {a[1], p, a[0]},     // b[0] is gone, b[1] lies after
      {b[1], other, 0},    // no earlier mark left
      {a[0], p, 0},
  };
  for (const Step &st : steps) {
    SCOPED_TRACE(testing::Message() << "mark " << st.deleted);
    ASSERT_EQ(QZ_PMARK_delete(st.deleted), 0);
    EXPECT_EQ(current(st.partition), st.current_after);
  }
  ASSERT_EQ(QZ_PARTITION_set_current(original), 0);
}

std::vector<QZ_tag_t> BodiesOf(QZ_tag_t partition) {
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  EXPECT_EQ(QZ_PARTITION_ask_bodies(partition, &n, &bodies), 0);
  return kfix::Take(n, bodies);
}

TEST(KernelPartitions, TransmitReceiveAndMergeKeepEveryBody) {
  QZ_tag_t original = 0, p = 0, empty = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&original), 0);
  ASSERT_EQ(QZ_PARTITION_create_empty(&p), 0);
  ASSERT_EQ(QZ_PARTITION_create_empty(&empty), 0);
  ASSERT_EQ(QZ_PARTITION_set_current(p), 0);
  const QZ_tag_t box = kfix::MakeBox(), cyl = kfix::MakeCylinder();
  // Switched back before the loop so that the check after each receive can show that receiving
  // leaves the current partition alone.
  ASSERT_EQ(QZ_PARTITION_set_current(original), 0);
  const std::string dir = std::filesystem::temp_directory_path().string() + "/";
  for (int format : {QZ_transmit_format_text_c, QZ_transmit_format_binary_c}) {
    SCOPED_TRACE(format);
    const std::string path = dir + "qz_partition_" + std::to_string(format);
    QZ_PARTITION_transmit_o_t xo{5, format, QZ_LOGICAL_true, QZ_PARTITION_xmt_deltas_yes_c, 0, QZ_LOGICAL_true, {}};
    ASSERT_EQ(QZ_PARTITION_transmit(p, path.c_str(), &xo), 0);
    QZ_PARTITION_receive_o_t ro{1, format, QZ_LOGICAL_true, QZ_PARTITION_rcv_deltas_later_c, QZ_LOGICAL_true};
    QZ_tag_t got = 0;
    ASSERT_EQ(QZ_PARTITION_receive(path.c_str(), &ro, &got), 0);
    QZ_tag_t current = 0;
    QZ_SESSION_ask_curr_partition(&current);
    EXPECT_EQ(current, original);
    const auto bodies = BodiesOf(got);
    ASSERT_EQ(bodies.size(), 2u);
    double total = 0;
    for (QZ_tag_t b : bodies) {
      QZ_tag_t in = 0;
      QZ_ENTITY_ask_partition(b, &in);
      EXPECT_EQ(in, got);
      total += kfix::Volume(b);
    }
    // The sum is compared, so the test does not depend on the order in which the received bodies
    // are listed.
    EXPECT_NEAR(total, kfix::Volume(box) + kfix::Volume(cyl), 1e-6);
    // Merged back: p holds all four bodies and the received partition is gone.
    ASSERT_EQ(QZ_PARTITION_merge(p, got), 0);
    // Starts true, so the false expected below has to come from the call.
    QZ_logical_t is = 1;
    ASSERT_EQ(QZ_PARTITION_is(got, &is), 0);
    EXPECT_FALSE(is);
    EXPECT_EQ(BodiesOf(p).size(), 4u);
    for (QZ_tag_t b : bodies) {
      QZ_tag_t in = 0;
      QZ_ENTITY_ask_partition(b, &in);
      EXPECT_EQ(in, p);
      // Deleting the received copies leaves p with its own two bodies, so the second format again
      // transmits two and counts 2 + 2 = 4 after the merge.
      QZ_ENTITY_delete(1, &b);
    }
    std::filesystem::remove(path);
  }
  // An empty partition writes an empty file that reads back as an empty partition.
  const std::string path = dir + "qz_partition_empty";
  ASSERT_EQ(QZ_PARTITION_transmit(empty, path.c_str(), nullptr), 0);
  QZ_tag_t got = 0;
  ASSERT_EQ(QZ_PARTITION_receive(path.c_str(), nullptr, &got), 0);
  EXPECT_TRUE(BodiesOf(got).empty());
  // Merging the current partition away makes the survivor current.
  ASSERT_EQ(QZ_PARTITION_set_current(got), 0);
  // The second partition is merged into the first and disappears, so empty is the survivor
  // although got was current.
  ASSERT_EQ(QZ_PARTITION_merge(empty, got), 0);
  QZ_tag_t current = 0;
  QZ_SESSION_ask_curr_partition(&current);
  EXPECT_EQ(current, empty);
  ASSERT_EQ(QZ_PARTITION_set_current(original), 0);
  std::filesystem::remove(path);

  QZ_tag_t none = 0;
  // From here on the calls must fail: a partition merged with itself, a body passed where a
  // partition is needed, and paths that cannot be written or read. The failed receive must also
  // leave its output at 0.
  EXPECT_EQ(QZ_PARTITION_merge(p, p), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_PARTITION_merge(p, box), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_PARTITION_transmit(box, path.c_str(), nullptr), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_PARTITION_transmit(p, (dir + "no/such/dir/file").c_str(), nullptr), QZ_ERROR_file_failure);
  EXPECT_EQ(QZ_PARTITION_receive((dir + "no_such_partition_file").c_str(), nullptr, &none), QZ_ERROR_file_failure);
  EXPECT_EQ(none, 0);
  QZ_tag_t both[] = {box, cyl};
  QZ_ENTITY_delete(2, both);
}

}  // namespace

}  // namespace marks_test
