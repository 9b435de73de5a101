// Attribute definitions, every field kind, part-wide enquiries and owner filters.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel_fixtures.h"

namespace attributes_test {

namespace {

// Exercises attributes from definition to deletion: a definition names its fields and permitted
// owner classes, an attribute attaches it to an entity, and enquiries then read it back by owner,
// by part or by filter. The tests get their definitions here, by looking the name up first and
// creating it only when absent, because a name already taken is refused. Bodies are made fresh in
// each test and deleted at its end, and their attributes go with them. Lists handed back by the
// kernel are released by the caller, either directly or through the Take fixture.
QZ_tag_t Define(const std::string &name, std::vector<int> fields, int klass = QZ_ATTDEF_class_01_c,
                std::vector<QZ_class_t> owners = {}) {
  QZ_tag_t d = 0;
  QZ_ATTDEF_find(name.c_str(), &d);
  // An existing definition is returned as it stands, without comparing its fields or owners with
  // the arguments, so tests wanting different layouts must use different names.
  if (d) return d;
  QZ_ATTDEF_sf_t sf{};
  // The structure only points into the name and the two vectors, which must therefore outlive the
  // create call; as parameters they do.
  sf.name = name.c_str();
  sf.attdef_class = klass;
  sf.n_owner_types = static_cast<int>(owners.size());
  sf.owner_types = owners.data();
  sf.n_fields = static_cast<int>(fields.size());
  sf.field_types = fields.data();
  EXPECT_EQ(QZ_ATTDEF_create(&sf, &d), 0);
  return d;
}

TEST(KernelAttributes, SystemDefinitionExistsAndNamesAreUnique) {
  QZ_tag_t d = 0;
  ASSERT_EQ(QZ_ATTDEF_find("RMB/ZIRA_EDGE_NO_MERGE", &d), 0);
  EXPECT_NE(d, 0);
  QZ_ATTDEF_sf_t sf;
  ASSERT_EQ(QZ_ATTDEF_ask(d, &sf), 0);
  EXPECT_EQ(sf.n_fields, 0);
  ASSERT_EQ(sf.n_owner_types, 1);
  EXPECT_EQ(sf.owner_types[0], QZ_CLASS_edge);
  // The owner list came from the enquiry and is ours to free; the cast is needed only because the
  // member is a pointer to const.
  QZ_MEMORY_free(const_cast<QZ_class_t *>(sf.owner_types));
  // Starting at -1 shows that 0 was really written. An unknown name is a success with tag 0, which
  // is what Define relies on.
  QZ_tag_t none = -1;
  ASSERT_EQ(QZ_ATTDEF_find("no such definition", &none), 0);
  EXPECT_EQ(none, 0);
  QZ_ATTDEF_sf_t again{};
  again.name = "RMB/ZIRA_EDGE_NO_MERGE";
  again.attdef_class = QZ_ATTDEF_class_01_c;
  EXPECT_EQ(QZ_ATTDEF_create(&again, &none), QZ_ERROR_bad_argument);
  // The no-merge definition is owned by edges only.
  QZ_tag_t box = kfix::MakeBox(), a = 0;
  EXPECT_EQ(QZ_ATTRIB_create_empty(box, d, &a), QZ_ERROR_bad_owner);
  auto edges = kfix::Ask(QZ_BODY_ask_edges, box);
  EXPECT_EQ(QZ_ATTRIB_create_empty(edges[0], d, &a), 0);
  QZ_ENTITY_delete(1, &box);
}

TEST(KernelAttributes, EveryFieldKindRoundTrips) {
  QZ_tag_t d = Define("test/all_fields", {QZ_ATTRIB_field_integer_c, QZ_ATTRIB_field_double_c,
                                          QZ_ATTRIB_field_string_c, QZ_ATTRIB_field_vector_c,
                                          QZ_ATTRIB_field_axis_c});
  QZ_tag_t box = kfix::MakeBox(), a = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(box, d, &a), 0);
  const int ints[] = {7, -3, 11};
  const double doubles[] = {0.5, 1e-9};
  const QZ_VECTOR_t vecs[] = {{{1, 2, 3}}, {{4, 5, 6}}};
  // An axis is a location followed by a direction, here the point (0, 0, 1) and the y direction,
  // so the value read back below is axis.coord[1] = 1.
  const QZ_AXIS1_sf_t axes[] = {{{{0, 0, 1}}, {{0, 1, 0}}}};
  // The second argument is the field's place in the definition, so the indices 0 to 4 follow the
  // order of kinds given to Define.
  ASSERT_EQ(QZ_ATTRIB_set_ints(a, 0, 3, ints), 0);
  ASSERT_EQ(QZ_ATTRIB_set_doubles(a, 1, 2, doubles), 0);
  ASSERT_EQ(QZ_ATTRIB_set_string(a, 2, "flange 1"), 0);
  ASSERT_EQ(QZ_ATTRIB_set_vectors(a, 3, 2, vecs), 0);
  ASSERT_EQ(QZ_ATTRIB_set_axes(a, 4, 1, axes), 0);

  int n = 0, *iv = nullptr, nth = 0;
  ASSERT_EQ(QZ_ATTRIB_ask_ints(a, 0, &n, &iv), 0);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(iv[1], -3);
  QZ_MEMORY_free(iv);
  ASSERT_EQ(QZ_ATTRIB_ask_nth_int(a, 0, 2, &nth), 0);
  EXPECT_EQ(nth, 11);
  // Three integers are stored at positions 0 to 2, so 3 is the first position past the end.
  EXPECT_EQ(QZ_ATTRIB_ask_nth_int(a, 0, 3, &nth), QZ_ERROR_bad_argument);
  double *dv = nullptr;
  ASSERT_EQ(QZ_ATTRIB_ask_doubles(a, 1, &n, &dv), 0);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(dv[1], 1e-9);
  QZ_MEMORY_free(dv);
  char *text = nullptr;
  ASSERT_EQ(QZ_ATTRIB_ask_string(a, 2, &text), 0);
  EXPECT_STREQ(text, "flange 1");
  QZ_MEMORY_free(text);
  QZ_VECTOR_t *vv = nullptr;
  ASSERT_EQ(QZ_ATTRIB_ask_vectors(a, 3, &n, &vv), 0);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(vv[1].coord[2], 6);
  QZ_MEMORY_free(vv);
  QZ_AXIS1_sf_t *av = nullptr;
  ASSERT_EQ(QZ_ATTRIB_ask_axes(a, 4, &n, &av), 0);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(av[0].axis.coord[1], 1);
  QZ_MEMORY_free(av);
  // The field index and the field kind must match the definition.
  EXPECT_EQ(QZ_ATTRIB_set_ints(a, 1, 3, ints), QZ_ERROR_bad_field);
  // The definition has fields 0 to 4; 5 does not exist.
  EXPECT_EQ(QZ_ATTRIB_ask_doubles(a, 5, &n, &dv), QZ_ERROR_bad_field);
  QZ_tag_t owner = 0;
  ASSERT_EQ(QZ_ATTRIB_ask_owner(a, &owner), 0);
  EXPECT_EQ(owner, box);
  QZ_ENTITY_delete(1, &box);
  QZ_logical_t alive = 1;
  QZ_ENTITY_is(a, &alive);
  EXPECT_FALSE(alive);  // attributes go with their owner
}

TEST(KernelAttributes, OrderOwnersFiltersAndDeletion) {
  QZ_tag_t d = Define("test/marker", {QZ_ATTRIB_field_integer_c});
  QZ_tag_t other = Define("test/other", {QZ_ATTRIB_field_integer_c});
  QZ_tag_t box = kfix::MakeBox();
  auto faces = kfix::Ask(QZ_BODY_ask_faces, box);
  QZ_ATTRIB_int_filter_t is7{0, 0, QZ_LOGICAL_true, 7};
  int n = 0;
  QZ_tag_t *owners = nullptr;
  // No attribute has been made yet. Having no matching owner is reported as not_found with a count
  // of 0, not as success with an empty list.
  EXPECT_EQ(QZ_PART_ask_attrib_owners(box, d, 1, &is7, &n, &owners), QZ_ERROR_not_found);
  EXPECT_EQ(n, 0);

  std::vector<QZ_tag_t> made;
  auto put = [&](QZ_tag_t owner, QZ_tag_t def, int value) {
    QZ_tag_t a = 0;
    EXPECT_EQ(QZ_ATTRIB_create_empty(owner, def, &a), 0);
    EXPECT_EQ(QZ_ATTRIB_set_ints(a, 0, 1, &value), 0);
    made.push_back(a);
    return a;
  };
  // The values are laid out to tell orders apart: faces[2] gets marker 7, other 7 and marker 8,
  // and only then does faces[0] get marker 7. An answer in face order would differ from one in
  // creation order.
  QZ_tag_t a1 = put(faces[2], d, 7);
  QZ_tag_t b1 = put(faces[2], other, 7);
  QZ_tag_t a2 = put(faces[2], d, 8);
  QZ_tag_t a3 = put(faces[0], d, 7);
  // Several attributes of one definition on one owner stay in creation order.
  EXPECT_EQ(kfix::Take(0, nullptr).size(), 0u);
  int na = 0;
  QZ_tag_t *attribs = nullptr;
  ASSERT_EQ(QZ_ENTITY_ask_attribs(faces[2], d, &na, &attribs), 0);
  // b1 was created between these two but has another definition, so it is left out.
  EXPECT_EQ(kfix::Take(na, attribs), (std::vector<QZ_tag_t>{a1, a2}));
  QZ_tag_t first = 0;
  ASSERT_EQ(QZ_ENTITY_ask_first_attrib(faces[2], d, &first), 0);
  EXPECT_EQ(first, a1);
  ASSERT_EQ(QZ_ENTITY_ask_first_attrib(faces[1], d, &first), 0);
  // Having no such attribute is a success that writes 0, replacing the a1 left from the previous
  // question.
  EXPECT_EQ(first, 0);
  ASSERT_EQ(QZ_PART_ask_all_attribs(box, d, &na, &attribs), 0);
  EXPECT_EQ(kfix::Take(na, attribs), (std::vector<QZ_tag_t>{a1, a2, a3}));
  // Owners pass the filter each once, in the order of their first attribute.
  ASSERT_EQ(QZ_PART_ask_attrib_owners(box, d, 1, &is7, &n, &owners), 0);
  // faces[2] passes through a1, although its second marker holds 8, and comes first because a1 is
  // older than a3.
  EXPECT_EQ(kfix::Take(n, owners), (std::vector<QZ_tag_t>{faces[2], faces[0]}));
  QZ_ATTRIB_int_filter_t any{0, 0, QZ_LOGICAL_false, 0};
  ASSERT_EQ(QZ_PART_ask_attrib_owners(box, d, 1, &any, &n, &owners), 0);
  // With the flag false the value is not compared, so all three markers qualify; two of them share
  // faces[2], which leaves two owners.
  EXPECT_EQ(n, 2);
  QZ_MEMORY_free(owners);
  // The second member is 1 instead of 0. The markers here have one field holding one value, so
  // nothing can match even with the comparison off.
  QZ_ATTRIB_int_filter_t beyond{0, 1, QZ_LOGICAL_false, 0};
  EXPECT_EQ(QZ_PART_ask_attrib_owners(box, d, 1, &beyond, &n, &owners), QZ_ERROR_not_found);
  ASSERT_EQ(QZ_PART_ask_all_attdefs(box, &n, &owners), 0);
  EXPECT_EQ(kfix::Take(n, owners).size(), 2u);

  int deleted = 0;
  ASSERT_EQ(QZ_ENTITY_delete_attribs(faces[2], d, &deleted), 0);
  EXPECT_EQ(deleted, 2);
  // Definition 0 asks for attributes of any definition, which shows that b1 survived the deletion
  // of the markers on the same face.
  ASSERT_EQ(QZ_ENTITY_ask_attribs(faces[2], 0, &na, &attribs), 0);
  EXPECT_EQ(kfix::Take(na, attribs), (std::vector<QZ_tag_t>{b1}));
  ASSERT_EQ(QZ_PART_delete_attribs(box, 0, &deleted), 0);
  // What is left on the part is b1 on faces[2] and a3 on faces[0].
  EXPECT_EQ(deleted, 2);
  ASSERT_EQ(QZ_PART_ask_all_attribs(box, 0, &na, &attribs), 0);
  // An empty result is a success here, unlike the owners enquiry above.
  EXPECT_EQ(na, 0);
  QZ_ENTITY_delete(1, &box);
}

// The first-attribute question refuses what is not there or not a definition, leaving its answer
// alone, for owners and definitions alike.
TEST(KernelAttributes, FirstAttributeRefusesDeadTagsAndWrongClasses) {
  const QZ_tag_t d = Define("test/first", {QZ_ATTRIB_field_integer_c});
  QZ_tag_t box = kfix::MakeBox();
  const auto faces = kfix::Ask(QZ_BODY_ask_faces, box);
  QZ_tag_t a = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(faces[0], d, &a), 0);
  QZ_tag_t dead = kfix::MakeBox();
  // The deleted box leaves a tag that once named an entity, a different case from the numbers in
  // the table that were never handed out.
  QZ_ENTITY_delete(1, &dead);
  struct Row {
    const char *what;
    QZ_tag_t owner, attdef;
    QZ_error_t expected;
  };
  // Each refused row has one thing wrong, so the expected code can come from that alone. The last
  // row is the successful one, showing that the same calls do write when nothing is wrong.
  const Row rows[] = {
      {"owner deleted", dead, d, QZ_ERROR_not_an_entity},
      {"owner never made", 0x7fffff00, 0, QZ_ERROR_not_an_entity},
      {"a face as the definition", faces[0], faces[1], QZ_ERROR_wrong_class},
      {"a definition never made", faces[0], 0x7fffff01, QZ_ERROR_not_an_entity},
      {"the attribute's own definition", faces[0], d, QZ_ERROR_no_errors},
  };
  for (const Row &r : rows) {
    QZ_tag_t first = -1;
    EXPECT_EQ(QZ_ENTITY_ask_first_attrib(r.owner, r.attdef, &first), r.expected) << r.what;
    EXPECT_EQ(first, r.expected == QZ_ERROR_no_errors ? a : -1) << r.what;
    // Asked with a face that has none, in one call: the same refusal, and nothing written.
    const QZ_tag_t both[2] = {faces[2], r.owner};
    // The valid face comes first in the pair, so a call that wrote answers while still checking
    // owners would leave 0 in the first slot instead of -1.
    QZ_tag_t firsts[2] = {-1, -1};
    EXPECT_EQ(QZ_ENTITY_ask_first_attribs(2, both, r.attdef, firsts), r.expected) << r.what;
    const bool ok = r.expected == QZ_ERROR_no_errors;
    EXPECT_EQ(firsts[0], ok ? 0 : -1) << r.what;
    EXPECT_EQ(firsts[1], ok ? a : -1) << r.what;
  }
  // A count of zero asks for nothing, so both arrays may be null; a negative count, or a null
  // result array with one owner, is refused.
  EXPECT_EQ(QZ_ENTITY_ask_first_attribs(0, nullptr, d, nullptr), QZ_ERROR_no_errors);
  EXPECT_EQ(QZ_ENTITY_ask_first_attribs(-1, faces.data(), d, &a), QZ_ERROR_bad_argument);
  EXPECT_EQ(QZ_ENTITY_ask_first_attribs(1, faces.data(), d, nullptr), QZ_ERROR_bad_argument);
  QZ_ENTITY_delete(1, &box);
}

// The first attributes of many entities in one call are those asked one by one: by definition
// and of any, on faces, edges, vertices and the body, with several attributes on some.
TEST(KernelAttributes, FirstAttributesOfManyAreThoseOfEach) {
  const QZ_tag_t d1 = Define("test/firsts_1", {QZ_ATTRIB_field_integer_c}),
                 d2 = Define("test/firsts_2", {QZ_ATTRIB_field_integer_c});
  const QZ_tag_t plate = kfix::MakePlateWithHole();
  // The body takes index 0, followed by its faces, edges and vertices, so the index rules below
  // spread attributes over the different classes.
  std::vector<QZ_tag_t> all{plate};
  for (auto ask : {QZ_BODY_ask_faces, QZ_BODY_ask_edges, QZ_BODY_ask_vertices})
    for (QZ_tag_t t : kfix::Ask(ask, plate)) all.push_back(t);
  // Every third entity gets d2, every second d1 (after d2 on those that have both), one a second d1.
  for (size_t i = 0; i < all.size(); ++i) {
    // For example, index 0 gets d2 then d1, index 3 only d2, index 4 two of d1, and index 1
    // nothing. Where both are present d2 is the older, so asking for any definition must not
    // simply find d1.
    std::vector<QZ_tag_t> defs;
    if (i % 3 == 0) defs.push_back(d2);
    if (i % 2 == 0) defs.push_back(d1);
    if (i == 4) defs.push_back(d1);
    for (QZ_tag_t def : defs) {
      QZ_tag_t a = 0;
      ASSERT_EQ(QZ_ATTRIB_create_empty(all[i], def, &a), 0);
    }
  }
  // The final 0 stands for any definition.
  for (const QZ_tag_t def : {d1, d2, QZ_tag_t{0}}) {
    SCOPED_TRACE(def);
    std::vector<QZ_tag_t> firsts(all.size(), -1), each(all.size(), -1);
    ASSERT_EQ(QZ_ENTITY_ask_first_attribs(static_cast<int>(all.size()), all.data(), def, firsts.data()), 0);
    for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(QZ_ENTITY_ask_first_attrib(all[i], def, &each[i]), 0);
    EXPECT_EQ(firsts, each);
    // Worked out from the index rules alone, so two enquiries that agree on a wrong answer are
    // still caught. For indices 0 to 11 it would be 6 without d1, 8 without d2, and 4 with neither
    // (1, 5, 7 and 11).
    long none = 0;
    for (size_t i = 0; i < all.size(); ++i)
      none += !(def == d1 ? i % 2 == 0 : def == d2 ? i % 3 == 0 : i % 2 == 0 || i % 3 == 0);
    EXPECT_EQ(std::count(firsts.begin(), firsts.end(), 0), none);
  }
  QZ_ENTITY_delete(1, &plate);
}

}  // namespace

}  // namespace attributes_test
