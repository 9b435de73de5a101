// A change to a large body leaves the table entries of what it did not touch as they were; those
// entries must still agree with the new body (every entity found at its place in it), keep their
// tags and attributes, and go back with the rest on a roll-back.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <map>
#include <vector>

#include "kernel_fixtures.h"

namespace rebind_reuse_test {

namespace {

using kfix::Ask;

// Every face, loop, fin and edge of the body answers as being where the body holds it.
void ExpectEntitiesInPlace(QZ_tag_t body) {
  for (QZ_tag_t face : Ask(QZ_BODY_ask_faces, body)) {
    for (QZ_tag_t loop : Ask(QZ_FACE_ask_loops, face)) {
      QZ_tag_t of = 0;
      ASSERT_EQ(QZ_LOOP_ask_face(loop, &of), 0);
      EXPECT_EQ(of, face) << "loop " << loop;
      for (QZ_tag_t fin : Ask(QZ_LOOP_ask_fins, loop)) {
        QZ_tag_t fin_loop = 0, fin_face = 0;
        ASSERT_EQ(QZ_FIN_ask_loop(fin, &fin_loop), 0);
        ASSERT_EQ(QZ_FIN_ask_face(fin, &fin_face), 0);
        EXPECT_EQ(fin_loop, loop) << "fin " << fin;
        EXPECT_EQ(fin_face, face) << "fin " << fin;
      }
    }
    for (QZ_tag_t edge : Ask(QZ_FACE_ask_edges, face))
      EXPECT_TRUE(kbt::Contains(Ask(QZ_EDGE_ask_faces, edge), face)) << "edge " << edge << " face " << face;
  }
}

// Per face and edge tag: its attribute values of the definition.
std::map<QZ_tag_t, std::vector<int>> ValuesOf(QZ_tag_t body, QZ_tag_t def) {
  std::map<QZ_tag_t, std::vector<int>> out;
  for (auto enquiry : {QZ_BODY_ask_faces, QZ_BODY_ask_edges})
    for (QZ_tag_t t : Ask(enquiry, body)) out[t] = kbt::Values(t, def);
  return out;
}

// A corner notch on a plate with 25 holes: the holes' faces and edges are untouched, the plate's
// big faces and sides are rebuilt, and the body order of what follows them shifts.
TEST(KernelRebindReuse, NotchBesideManyHolesKeepsUntouchedEntitiesInPlaceAndRollsBack) {
  const QZ_tag_t def = kbt::Def("test/rebind_reuse");
  const QZ_tag_t plate = kfix::MakePlateWithHoleGrid(5);
  const auto faces = Ask(QZ_BODY_ask_faces, plate), edges = Ask(QZ_BODY_ask_edges, plate);
  for (size_t i = 0; i < faces.size(); ++i) kbt::Put(faces[i], def, static_cast<int>(i));
  for (size_t i = 0; i < edges.size(); ++i) kbt::Put(edges[i], def, 1000 + static_cast<int>(i));
  std::vector<QZ_tag_t> holes;
  std::map<QZ_tag_t, double> hole_area;
  for (QZ_tag_t f : faces)
    if (ktest::SurfaceClass(f) == QZ_CLASS_cyl) holes.push_back(f), hole_area[f] = kbt::Area(f);
  ASSERT_EQ(holes.size(), 25u);
  const auto values_before = ValuesOf(plate, def);
  const double volume_before = kfix::Volume(plate);

  QZ_tag_t partition = 0, mark = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  ASSERT_EQ(QZ_PARTITION_make_pmark(partition, &mark), 0);

  QZ_tag_t notch = kbt::Block(4, 4, 10, 25, 25, -5);
  ASSERT_EQ(QZ_TEST_boolean(plate, 1, &notch, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
  const auto faces_after = Ask(QZ_BODY_ask_faces, plate);
  ASSERT_EQ(faces_after.size(), faces.size() + 2);  // the notch's two walls
  EXPECT_NEAR(kfix::Volume(plate), volume_before - 2 * 2 * 1, 1e-9);
  ExpectEntitiesInPlace(plate);
  kfix::ExpectValid(plate);
  // Every face or edge that lives on keeps its own value; the notch's new walls and edges carry none.
  const auto values_after = ValuesOf(plate, def);
  for (const auto &[t, vals] : values_after) {
    const auto was = values_before.find(t);
    EXPECT_EQ(vals, was == values_before.end() ? std::vector<int>{} : was->second) << "tag " << t;
  }
  for (QZ_tag_t h : holes) {
    ASSERT_TRUE(kbt::Contains(faces_after, h));
    EXPECT_NEAR(kbt::Area(h), hole_area[h], 1e-9);
  }

  int n_new = 0, n_mod = 0, n_del = 0;
  QZ_tag_t *added = nullptr, *changed = nullptr, *removed = nullptr;
  ASSERT_EQ(QZ_PMARK_goto(mark, &n_new, &added, &n_mod, &changed, &n_del, &removed), 0);
  kfix::Take(n_new, added), kfix::Take(n_mod, changed), kfix::Take(n_del, removed);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, plate), faces);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, plate), edges);
  EXPECT_EQ(ValuesOf(plate, def), values_before);
  EXPECT_NEAR(kfix::Volume(plate), volume_before, 1e-9);
  ExpectEntitiesInPlace(plate);
  ASSERT_EQ(QZ_PMARK_delete(mark), 0);
}

}  // namespace

}  // namespace rebind_reuse_test
