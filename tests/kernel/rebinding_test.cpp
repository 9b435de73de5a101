// History rebinding: tags and attributes through booleans, transforms, reversal and copies.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "kernel_fixtures.h"

namespace rebinding_test {

namespace {

using kbt::Def;
using kbt::FaceAt;
using kbt::Put;
using kbt::Values;
using kfix::Alive;
using kfix::Ask;

// The plate's top carries one attribute of each of three classes at once, so a single cut shows
// side by side what each class does when its face is split.
TEST(KernelRebinding, CutThroughAPlateSplitsKeepsAndDeletes) {
  QZ_tag_t keep = Def("test/split_copy", QZ_ATTDEF_class_01_c);
  QZ_tag_t drop = Def("test/split_delete", QZ_ATTDEF_class_02_c);
  QZ_tag_t one = Def("test/split_keep_one", QZ_ATTDEF_class_03_c);
  // A plate 100 x 60 x 2; a slot block cutting it fully across in y, splitting top, bottom
  // and the two long sides into two pieces each.
  QZ_tag_t plate = kfix::MakeBox(100, 60, 2);
  // FaceAt takes an axis index and a coordinate: 2, 2 is the face in z = 2, 1, -30 the one in y =
  // -30 and 0, 50 the one in x = 50. The slot spans x from -5 to 5, so it divides the first two
  // and does not reach the last.
  QZ_tag_t top = FaceAt(plate, 2, 2), front = FaceAt(plate, 1, -30), end = FaceAt(plate, 0, 50);
  ASSERT_TRUE(top && front && end);
  Put(top, keep, 1);
  Put(top, drop, 2);
  Put(top, one, 3);
  Put(end, keep, 4);
  QZ_tag_t body_attr = Put(plate, keep, 5);
  // Listed ahead of the cut, so that the second piece of the top can be shown to have a tag the
  // plate did not hold before.
  auto before = Ask(QZ_BODY_ask_faces, plate);

  QZ_tag_t slot = 0;
  // The block stands on z = -1 and is 4 high, so it covers z from -1 to 3 and y from -40 to 40. It
  // overshoots the plate on all four of these sides, which keeps its faces from coinciding with
  // the plate's.
  QZ_AXIS2_sf_t at{{{0, 0, -1}}, {{0, 0, 1}}, {{1, 0, 0}}};
  ASSERT_EQ(QZ_BODY_create_solid_block(10, 80, 4, &at, &slot), 0);
  // The tool's face tags have to be read here, because the boolean consumes the slot and its body
  // can't be asked afterwards.
  auto slot_faces = Ask(QZ_BODY_ask_faces, slot);
  ASSERT_EQ(QZ_TEST_boolean(plate, 1, &slot, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);

  EXPECT_FALSE(Alive(slot));  // the tool is consumed
  int type = 0;
  ASSERT_EQ(QZ_BODY_ask_type(plate, &type), 0);  // the target keeps its tag
  auto after = Ask(QZ_BODY_ask_faces, plate);
  // Counted from the original six: top, bottom and the two long sides give two pieces each, which
  // makes 8, and the two ends and the slot's two walls bring it to 12.
  EXPECT_EQ(after.size(), 12u);  // two pieces of 6 faces each
  EXPECT_NEAR(kfix::Volume(plate), 90 * 60 * 2, 1e-6);
  auto regions = Ask(QZ_BODY_ask_regions, plate);
  EXPECT_EQ(regions.size(), 3u);  // void plus two solids

  // The untouched end face keeps its tag and attribute.
  EXPECT_TRUE(std::count(after.begin(), after.end(), end));
  EXPECT_EQ(Values(end, keep), std::vector<int>{4});
  // The top face was split: it keeps its tag on one piece; the other piece is new.
  ASSERT_TRUE(std::count(after.begin(), after.end(), top));
  std::vector<QZ_tag_t> tops;
  // Both pieces are found by position, not by tag. Elements 2 and 5 of the box are its lowest and
  // highest z, and both must be 2, so an upright wall reaching from z = 0 to 2 is passed over.
  for (QZ_tag_t f : after) {
    QZ_BOX_t b;
    QZ_TOPOL_find_box(f, &b);
    if (std::fabs(b.coord[2] - 2) < 1e-7 && std::fabs(b.coord[5] - 2) < 1e-7) tops.push_back(f);
  }
  ASSERT_EQ(tops.size(), 2u);
  // Either piece may be the one that keeps the old tag, so the new piece is taken as whichever of
  // the two is not top.
  QZ_tag_t piece = tops[0] == top ? tops[1] : tops[0];
  EXPECT_EQ(std::count(before.begin(), before.end(), piece), 0);
  EXPECT_EQ(Values(top, keep), std::vector<int>{1});    // copied to both
  EXPECT_EQ(Values(piece, keep), std::vector<int>{1});
  EXPECT_TRUE(Values(top, drop).empty());               // split-delete: gone from both
  EXPECT_TRUE(Values(piece, drop).empty());
  EXPECT_EQ(Values(top, one), std::vector<int>{3});     // keep-one: only on the tag's piece
  EXPECT_TRUE(Values(piece, one).empty());
  EXPECT_TRUE(Alive(body_attr));
  // The tool's faces inside the plate survive as the slot's walls and keep their tags.
  int kept_tool_faces = 0;
  for (QZ_tag_t f : slot_faces) kept_tool_faces += static_cast<int>(std::count(after.begin(), after.end(), f));
  // The walls come from the tool's faces at x = -5 and x = 5. Its other four, at y = -40, y = 40,
  // z = -1 and z = 3, lie wholly outside the plate and must die with the tool.
  EXPECT_EQ(kept_tool_faces, 2);
  for (QZ_tag_t f : slot_faces) {
    if (!std::count(after.begin(), after.end(), f)) {
      EXPECT_FALSE(Alive(f));
    }
  }
  QZ_ENTITY_delete(1, &plate);
}

TEST(KernelRebinding, MergedFacesKeepTheSurvivorsTagAndEveryAttribute) {
  QZ_tag_t keep = Def("test/split_copy", QZ_ATTDEF_class_01_c);
  QZ_tag_t drop = Def("test/split_delete", QZ_ATTDEF_class_02_c);
  // Two blocks side by side: their top faces become one face after a simplified union.
  QZ_tag_t a = 0, b = 0;
  // Each block is centred on its own location, so a covers x from -10 to 0 and b from 0 to 10.
  // They share the plane x = 0 and nothing more.
  QZ_AXIS2_sf_t at_a{{{-5, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, at_b{{{5, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  ASSERT_EQ(QZ_BODY_create_solid_block(10, 10, 10, &at_a, &a), 0);
  ASSERT_EQ(QZ_BODY_create_solid_block(10, 10, 10, &at_b, &b), 0);
  // Both tags are taken before the union, since b is gone after it and top_b is still needed to
  // show that the merged-away face is dead.
  QZ_tag_t top_a = FaceAt(a, 2, 10), top_b = FaceAt(b, 2, 10);
  Put(top_a, keep, 1);
  Put(top_b, keep, 2);
  Put(top_b, drop, 3);
  ASSERT_EQ(QZ_TEST_boolean(a, 1, &b, QZ_TEST_unite_c, QZ_LOGICAL_true), 0);
  auto faces = Ask(QZ_BODY_ask_faces, a);
  EXPECT_EQ(faces.size(), 6u);
  // The face is looked up again by position, so the comparison with top_a tests the tag the merged
  // face really has.
  QZ_tag_t top = FaceAt(a, 2, 10);
  EXPECT_EQ(top, top_a);  // the target's face survives the merge
  EXPECT_FALSE(Alive(top_b));
  std::vector<int> v = Values(top, keep);
  // The values are sorted because the test asks that both survive the merge, not in which order
  // they are listed.
  std::sort(v.begin(), v.end());
  EXPECT_EQ(v, (std::vector<int>{1, 2}));
  EXPECT_TRUE(Values(top, drop).empty());
  EXPECT_NEAR(kfix::Volume(a), 2000, 1e-6);
  QZ_ENTITY_delete(1, &a);
}

// One plate goes through all the moves in turn without being rebuilt, and after each move it is
// compared with the tags recorded before the first. The second half turns a sheet over, which a
// solid refuses.
TEST(KernelRebinding, TransformAndReversalKeepEveryTag) {
  QZ_tag_t keep = Def("test/split_copy", QZ_ATTDEF_class_01_c);
  QZ_tag_t positional = Def("test/transform_delete", QZ_ATTDEF_class_05_c);
  QZ_tag_t plate = kfix::MakePlateWithHole();
  auto faces = Ask(QZ_BODY_ask_faces, plate);
  auto edges = Ask(QZ_BODY_ask_edges, plate);
  auto loops = Ask(QZ_BODY_ask_loops, plate);
  auto fins = Ask(QZ_BODY_ask_fins, plate);
  // The surface's tag is recorded as well as the topology's, since a move must change the geometry
  // under its existing tag and not swap in a new surface.
  QZ_tag_t surf = 0;
  QZ_FACE_ask_surf(faces[0], &surf);
  Put(faces[0], keep, 1);
  Put(edges[3], keep, 2);
  Put(faces[0], positional, 3);
  double volume = kfix::Volume(plate);
  struct Move {
    const char *name;
    QZ_error_t (*make)(QZ_tag_t *);
  };
  const Move moves[] = {
      {"rotation",
       [](QZ_tag_t *t) {
         QZ_VECTOR_t p{{1, 2, 3}}, axis{{0, 1, 0}};
         return QZ_TRANSF_create_rotation(&p, &axis, 0.7, t);
       }},
      {"scale",
       [](QZ_tag_t *t) {
         QZ_VECTOR_t p{{0, 0, 0}};
         return QZ_TRANSF_create_equal_scale(&p, 2.0, t);
       }},
      {"reflection",
       [](QZ_tag_t *t) {
         QZ_VECTOR_t p{{0, 0, 0}}, n{{1, 0, 0}};
         return QZ_TRANSF_create_reflection(&p, &n, t);
       }},
  };
  // The expected volume factor relative to the start, not to the previous move. It is 1 after the
  // rotation and 2 cubed = 8 after scaling by 2, and it stays 8 for the reflection because the
  // plate is still enlarged.
  double scale = 1;
  for (const Move &m : moves) {
    SCOPED_TRACE(m.name);
    QZ_tag_t t = 0;
    ASSERT_EQ(m.make(&t), 0);
    ASSERT_EQ(QZ_BODY_transform(plate, t, 1e-8), 0);
    if (std::string(m.name) == "scale") scale = 8;
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, plate), faces);
    EXPECT_EQ(Ask(QZ_BODY_ask_edges, plate), edges);
    EXPECT_EQ(Ask(QZ_BODY_ask_loops, plate), loops);
    // A mirrored loop runs the other way round: the same fins, met in the other order.
    auto now = Ask(QZ_BODY_ask_fins, plate);
    // Compared as sets, so a reversed order passes but a lost, added or replaced fin tag does not.
    EXPECT_EQ(std::set<QZ_tag_t>(now.begin(), now.end()), std::set<QZ_tag_t>(fins.begin(), fins.end()));
    QZ_tag_t s = 0;
    QZ_FACE_ask_surf(faces[0], &s);
    EXPECT_EQ(s, surf);
    EXPECT_EQ(Values(faces[0], keep), std::vector<int>{1});
    EXPECT_EQ(Values(edges[3], keep), std::vector<int>{2});
    EXPECT_TRUE(Values(faces[0], positional).empty());  // dropped by the first move
    // The tolerance grows with the expected volume, so the check is equally strict before and
    // after the scaling.
    EXPECT_NEAR(kfix::Volume(plate), volume * scale, 1e-6 * volume * scale);
    QZ_ENTITY_delete(1, &t);
  }
  QZ_ENTITY_delete(1, &plate);

  // Reversing a sheet turns its fins and keeps its tags.
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(2, 3, nullptr, &sheet), 0);
  auto sfins = Ask(QZ_BODY_ask_fins, sheet);
  std::vector<QZ_logical_t> senses;
  for (QZ_tag_t f : sfins) {
    QZ_logical_t p;
    QZ_FIN_is_positive(f, &p);
    senses.push_back(p);
  }
  ASSERT_EQ(QZ_BODY_reverse_orientation(sheet), 0);
  auto turned = Ask(QZ_BODY_ask_fins, sheet);
  EXPECT_EQ(std::set<QZ_tag_t>(turned.begin(), turned.end()), std::set<QZ_tag_t>(sfins.begin(), sfins.end()));
  // Walks the list from before the reversal, not the new one, so each sense is compared with that
  // of the same fin even if the body now lists its fins in another order.
  for (size_t i = 0; i < sfins.size(); ++i) {
    QZ_logical_t p;
    QZ_FIN_is_positive(sfins[i], &p);
    EXPECT_NE(p, senses[i]);
  }
  QZ_tag_t sface = 0, ssurf = 0;
  // Starts out true, so the false expected below has to come from the call itself.
  QZ_logical_t orient = 1;
  QZ_BODY_ask_first_face(sheet, &sface);
  QZ_FACE_ask_oriented_surf(sface, &ssurf, &orient);
  EXPECT_EQ(orient, QZ_LOGICAL_false);
  QZ_tag_t solid = kfix::MakeBox();
  EXPECT_EQ(QZ_BODY_reverse_orientation(solid), QZ_ERROR_bad_body_type);
  QZ_tag_t both[] = {sheet, solid};
  QZ_ENTITY_delete(2, both);
}

// A vertex imprinted inside a face is a loop of its own; changes elsewhere on the body keep the
// loop's tag as they keep the vertex's.
TEST(KernelRebinding, VertexLoopKeepsItsTagThroughChangesElsewhere) {
  QZ_tag_t box = kfix::MakeBox(20, 20, 10);
  QZ_tag_t top = FaceAt(box, 2, 10);
  ASSERT_NE(top, 0);
  QZ_tag_t point = 0, vertex = 0;
  QZ_POINT_sf_t at{{{3, 4, 10}}};
  ASSERT_EQ(QZ_POINT_create(&at, &point), 0);
  ASSERT_EQ(QZ_FACE_imprint_point(top, point, &vertex), 0);
  QZ_tag_t loop = 0;
  // The imprint hands back the vertex but not its loop, so the loop is picked out by type from
  // those of the top face. It stays 0 if there is none, which the assertion below catches.
  for (QZ_tag_t l : Ask(QZ_FACE_ask_loops, top)) {
    int type = 0;
    ASSERT_EQ(QZ_LOOP_ask_type(l, &type), 0);
    if (type == QZ_LOOP_type_vertex_c) loop = l;
  }
  ASSERT_NE(loop, 0);
  struct Change {
    const char *name;
    QZ_error_t (*apply)(QZ_tag_t body);
    double dz;  // how far the top moved
  };
  // The changes are applied to the same box in this order. The translation lifts it to z from 5 to
  // 15, so the notch, which covers z from 0 to 6, bites 1 deep into the bottom corner and stays
  // clear of the top.
  const Change changes[] = {
      {"translation",
       [](QZ_tag_t body) {
         QZ_tag_t t = 0;
         QZ_VECTOR_t d{{0, 0, 5}};
         QZ_error_t e = QZ_TRANSF_create_translation(&d, &t);
         // The first error is kept and returned, and the transform's deletion does not overwrite
         // it.
         if (!e) e = QZ_BODY_transform(body, t, 1e-8);
         QZ_ENTITY_delete(1, &t);
         return e;
       },
       5},
      {"a notch cut from a bottom corner",
       [](QZ_tag_t body) {
         QZ_tag_t notch = 0;
         QZ_AXIS2_sf_t corner{{{10, 10, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
         QZ_error_t e = QZ_BODY_create_solid_block(6, 6, 6, &corner, &notch);
         if (!e) e = QZ_TEST_boolean(body, 1, &notch, QZ_TEST_subtract_c, QZ_LOGICAL_false);
         return e;
       },
       0},
  };
  // The height expected of the vertex, added up over the changes: 10 at first, 15 after the
  // translation and still 15 after the notch.
  double z = 10;
  for (const Change &c : changes) {
    SCOPED_TRACE(c.name);
    const size_t faces = Ask(QZ_BODY_ask_faces, box).size();
    ASSERT_EQ(c.apply(box), 0);
    z += c.dz;
    // A dz of 0 also marks the change that cuts. The notch reaches x and y from 7 to 13, so it
    // leaves three new faces, at x = 7, y = 7 and z = 6. Another entry with dz 0 would have to add
    // three faces too.
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, box).size(), faces + (c.dz == 0 ? 3 : 0));
    // Both tags are checked to be alive before the enquiries below use them.
    ASSERT_TRUE(Alive(loop));
    ASSERT_TRUE(Alive(top));
    auto loops = Ask(QZ_FACE_ask_loops, top);
    // The outer boundary and the vertex's own loop.
    EXPECT_EQ(loops.size(), 2u);
    EXPECT_EQ(std::count(loops.begin(), loops.end(), loop), 1);
    int type = 0;
    ASSERT_EQ(QZ_LOOP_ask_type(loop, &type), 0);
    EXPECT_EQ(type, QZ_LOOP_type_vertex_c);
    EXPECT_EQ(Ask(QZ_LOOP_ask_vertices, loop), std::vector<QZ_tag_t>{vertex});
    QZ_tag_t p = 0;
    QZ_POINT_sf_t pos;
    ASSERT_EQ(QZ_VERTEX_ask_point(vertex, &p), 0);
    ASSERT_EQ(QZ_POINT_ask(p, &pos), 0);
    EXPECT_NEAR(pos.position.coord[0], 3, 1e-9);
    EXPECT_NEAR(pos.position.coord[1], 4, 1e-9);
    EXPECT_NEAR(pos.position.coord[2], z, 1e-9);
    kfix::ExpectValid(box);
  }
  QZ_tag_t rest[] = {box, point};
  QZ_ENTITY_delete(2, rest);
}

TEST(KernelRebinding, CopiesCarryAttributesAsTheirDefinitionsSay) {
  QZ_tag_t keep = Def("test/split_copy", QZ_ATTDEF_class_01_c);
  QZ_tag_t transient = Def("test/transient", QZ_ATTDEF_class_06_c);
  QZ_tag_t box = kfix::MakeBox();
  auto faces = Ask(QZ_BODY_ask_faces, box);
  Put(faces[4], keep, 9);
  Put(faces[4], transient, 8);
  Put(box, keep, 7);
  QZ_tag_t copy = 0;
  ASSERT_EQ(QZ_ENTITY_copy(box, &copy), 0);
  auto cfaces = Ask(QZ_BODY_ask_faces, copy);
  ASSERT_EQ(cfaces.size(), 6u);
  for (QZ_tag_t f : cfaces) EXPECT_EQ(std::count(faces.begin(), faces.end(), f), 0);
  // Index 4 stands for the same face in both bodies, which relies on the copy listing its faces in
  // the original's order.
  EXPECT_EQ(Values(cfaces[4], keep), std::vector<int>{9});
  EXPECT_TRUE(Values(cfaces[4], transient).empty());
  EXPECT_EQ(Values(copy, keep), std::vector<int>{7});
  EXPECT_EQ(Values(faces[4], transient), std::vector<int>{8});  // the original is untouched
  QZ_tag_t both[] = {box, copy};
  QZ_ENTITY_delete(2, both);
}

}  // namespace

}  // namespace rebinding_test
