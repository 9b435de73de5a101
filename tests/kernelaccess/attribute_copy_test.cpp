// Attributes copied field by field: every field kind with its whole array, empty fields left
// empty, a definition the other entity already holds left alone by the copy of all attributes,
// and each of the property attributes copied by the sheet-metal copy.
#include "kernelaccess/attribute_copy.h"

#include <gtest/gtest.h>

#include <qz/qz.h>
#include <qz/qz_test.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/kernel_array.h"
#include "kernel_fixtures.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/edge_face_geometry.h"

namespace attribute_copy_test {

namespace {

// Every kind, and an integer field last, so that a field read into its neighbour shows.
QZ_tag_t EveryKindDefinition() {
  constexpr const char *kName = "Tinsmith/Test/EveryFieldKind";
  QZ_tag_t def = 0;
  // The definition is looked up by name before it is made, so a repeated call in one session gets
  // the same tag back; a tag left at 0 means there is none yet.
  EXPECT_EQ(QZ_ATTDEF_find(kName, &def), 0);
  if (def) return def;
  const int fields[] = {QZ_ATTRIB_field_integer_c, QZ_ATTRIB_field_double_c, QZ_ATTRIB_field_string_c,
                        QZ_ATTRIB_field_vector_c,  QZ_ATTRIB_field_axis_c,   QZ_ATTRIB_field_integer_c};
  QZ_ATTDEF_sf_t sf{};
  sf.name = kName;
  sf.attdef_class = QZ_ATTDEF_class_01_c;
  // Must equal the length of the fields array above, and the field numbers 0 to 5 used by Put
  // follow that array's order.
  sf.n_fields = 6;
  sf.field_types = fields;
  EXPECT_EQ(QZ_ATTDEF_create(&sf, &def), 0);
  return def;
}

// Each field of the attribute as text, read as its definition types it.
std::vector<std::string> Read(QZ_tag_t attribute) {
  QZ_tag_t def = 0;
  QZ_ATTDEF_sf_t sf{};
  EXPECT_EQ(QZ_ATTRIB_ask_attdef(attribute, &def), 0);
  EXPECT_EQ(QZ_ATTDEF_ask(def, &sf), 0);
  // The ask filled in both arrays of the definition, so each is handed to a wrapper, with const
  // cast away to allow it. The owners are not read again.
  const TWKernelArray<QZ_class_t> owners(const_cast<QZ_class_t *>(sf.owner_types));
  const TWKernelArray<int> types(const_cast<int *>(sf.field_types));
  std::vector<std::string> out;
  for (int field = 0; field < sf.n_fields; ++field) {
    // A fresh stream for each field keeps the default six significant digits, which the expected
    // texts rely on: -1e-9 reads as "-1e-09" and -1e-3 as "-0.001".
    std::ostringstream text;
    int n = 0;
    const auto point = [&](const QZ_VECTOR_t &v) { text << "(" << v.coord[0] << " " << v.coord[1] << " " << v.coord[2] << ")"; };
    switch (types[field]) {
      case QZ_ATTRIB_field_integer_c: {
        TWKernelArray<int> v;
        EXPECT_EQ(QZ_ATTRIB_ask_ints(attribute, field, &n, v.out()), 0);
        // Each number is followed by a space, so 7, -3, 11 becomes "7 -3 11 " and a field with no
        // values becomes the empty text.
        for (int i = 0; i < n; ++i) text << v[i] << " ";
        break;
      }
      case QZ_ATTRIB_field_double_c: {
        TWKernelArray<double> v;
        EXPECT_EQ(QZ_ATTRIB_ask_doubles(attribute, field, &n, v.out()), 0);
        for (int i = 0; i < n; ++i) text << v[i] << " ";
        break;
      }
      case QZ_ATTRIB_field_string_c: {
        TWKernelArray<char> s;
        EXPECT_EQ(QZ_ATTRIB_ask_string(attribute, field, s.out()), 0);
        // A null string is read as an empty one, so a string field never set and one set to ""
        // both give two bare quotes.
        text << "'" << (s ? s.get() : "") << "'";
        break;
      }
      case QZ_ATTRIB_field_vector_c: {
        TWKernelArray<QZ_VECTOR_t> v;
        EXPECT_EQ(QZ_ATTRIB_ask_vectors(attribute, field, &n, v.out()), 0);
        for (int i = 0; i < n; ++i) point(v[i]);
        break;
      }
      case QZ_ATTRIB_field_axis_c: {
        TWKernelArray<QZ_AXIS1_sf_t> v;
        EXPECT_EQ(QZ_ATTRIB_ask_axes(attribute, field, &n, v.out()), 0);
        // The comma joins both calls into the loop body: an axis at (0,0,1) along (1,0,0) reads as
        // "(0 0 1)(1 0 0)".
        for (int i = 0; i < n; ++i) point(v[i].location), point(v[i].axis);
        break;
      }
      default:
        // A kind not handled above still gives an entry, so the later fields keep their positions
        // and the comparison fails visibly.
        text << "?";
    }
    out.push_back(text.str());
  }
  return out;
}

// The entity's attributes of the definition, each read.
std::vector<std::vector<std::string>> ReadAll(QZ_tag_t entity, QZ_tag_t def) {
  std::vector<std::vector<std::string>> out;
  TWKernelArray<QZ_tag_t> attributes;
  // An entity without attributes of the definition gives an empty list, which callers tell apart
  // from one attribute whose fields are all empty.
  EXPECT_EQ(QZ_ENTITY_ask_attribs(entity, def, attributes.count_out(), attributes.out()), 0);
  for (QZ_tag_t a : attributes) out.push_back(Read(a));
  return out;
}

// What Put writes, one member for each field of EveryKindDefinition in field order. A member left
// at its default leaves that field unset.
struct Fields {
  std::vector<int> ints{};
  std::vector<double> doubles{};
  const char *text = nullptr;  // left unset when null
  std::vector<QZ_VECTOR_t> vectors{};
  std::vector<QZ_AXIS1_sf_t> axes{};
  std::vector<int> last{};
};

// Creates an empty attribute on the owner and fills only the fields that have values. The first
// error stops the later setters and is reported once at the end; the tag comes back even then.
QZ_tag_t Put(QZ_tag_t owner, QZ_tag_t def, const Fields &f) {
  QZ_tag_t a = 0;
  int err = QZ_ATTRIB_create_empty(owner, def, &a);
  if (!err && !f.ints.empty()) err = QZ_ATTRIB_set_ints(a, 0, static_cast<int>(f.ints.size()), f.ints.data());
  if (!err && !f.doubles.empty())
    err = QZ_ATTRIB_set_doubles(a, 1, static_cast<int>(f.doubles.size()), f.doubles.data());
  // Tests the pointer and not the length, so "" is really set while null skips the field.
  if (!err && f.text) err = QZ_ATTRIB_set_string(a, 2, f.text);
  if (!err && !f.vectors.empty())
    err = QZ_ATTRIB_set_vectors(a, 3, static_cast<int>(f.vectors.size()), f.vectors.data());
  if (!err && !f.axes.empty()) err = QZ_ATTRIB_set_axes(a, 4, static_cast<int>(f.axes.size()), f.axes.data());
  if (!err && !f.last.empty()) err = QZ_ATTRIB_set_ints(a, 5, static_cast<int>(f.last.size()), f.last.data());
  EXPECT_EQ(err, 0);
  return a;
}

TEST(AttributeCopy, EveryFieldKindIsCopiedWholeAndAHeldDefinitionIsLeftAlone) {
  const struct {
    const char *what;
    Fields fields;
    std::vector<std::string> read;  // the source's fields as Read gives them
    bool targetHoldsOne;            // the target carries an attribute of the definition already
  } rows[] = {
      {"every kind, arrays of several",
       {{7, -3, 11}, {0.25, -1e-9}, "flange 12", {{{1, 2, 3}}, {{4, 5, 6}}}, {{{{0, 0, 1}}, {{1, 0, 0}}}}, {42}},
       {"7 -3 11 ", "0.25 -1e-09 ", "'flange 12'", "(1 2 3)(4 5 6)", "(0 0 1)(1 0 0)", "42 "},
       false},
      {"nothing set", {}, {"", "", "''", "", "", ""}, false},
      {"the last field alone", {.last = {5, 6}}, {"", "", "''", "", "", "5 6 "}, false},
      {"an empty string and two axes",
       {.text = "", .axes = {{{{1, 1, 1}}, {{0, 1, 0}}}, {{{2, 2, 2}}, {{0, 0, -1}}}}},
       {"", "", "''", "", "(1 1 1)(0 1 0)(2 2 2)(0 0 -1)", ""},
       false},
      {"the target holds one of the definition", {.ints = {1}}, {"1 ", "", "''", "", "", ""}, true},
  };
  const QZ_tag_t def = EveryKindDefinition();
  ASSERT_NE(def, 0);
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    // A new block for each row, so that no attribute from an earlier row is already on either
    // face.
    QZ_tag_t box = kbt::Block(1, 1, 1, 0, 0, 0);
    const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, box);
    ASSERT_GE(faces.size(), 2u);
    const QZ_tag_t from = faces[0], to = faces[1];
    Put(from, def, row.fields);
    // Differs from the row's own values (99 against 1), so an overwritten field or an added second
    // attribute would show in the comparison with before.
    const Fields own{.ints = {99}, .text = "its own"};
    if (row.targetHoldsOne) Put(to, def, own);
    const std::vector<std::vector<std::string>> before = ReadAll(to, def);
    // The source is checked before the copy, so a fault in Put or Read stops the row here and is
    // not taken for a fault of the copy. The braces make a list of exactly one attribute.
    ASSERT_EQ(ReadAll(from, def), std::vector<std::vector<std::string>>{row.read});
    ASSERT_EQ(TWCopyAttributes(from, to), 0);
    // A target that held the definition must read as it did before the call; otherwise it must
    // hold one attribute equal to the source's.
    EXPECT_EQ(ReadAll(to, def), row.targetHoldsOne ? before : std::vector<std::vector<std::string>>{row.read});
    EXPECT_EQ(ReadAll(from, def), std::vector<std::vector<std::string>>{row.read}) << "the source as it was";
    QZ_ENTITY_delete(1, &box);
  }
}

// The sheet-metal copy hands on each of the entity's property attributes, whole.
TEST(AttributeCopy, EachPropertyAttributeIsCopied) {
  const QZ_tag_t def = KrMGetPropertyAttributeDef();
  ASSERT_NE(def, 0);
  QZ_tag_t box = kbt::Block(1, 1, 1, 0, 0, 0);
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, box);
  ASSERT_GE(faces.size(), 3u);
  // The members are grouped by type and not in field order; the setters below give the field
  // numbers: id 0, name 1, unit 2, kind 3, flags 4, value 5, note 6.
  const struct {
    int id, kind, flags;
    double value;
    const char *name, *unit, *note;
  } props[] = {{3, 1, 0, 2.5, "width", "mm", ""}, {4, 2, 7, -1e-3, "gap", "in", "set by the host"}};
  for (const auto &p : props) {
    QZ_tag_t a = 0;
    // Both attributes go on the same face under one definition, so the copy has to hand on a list
    // and not just the first it finds.
    ASSERT_EQ(QZ_ATTRIB_create_empty(faces[0], def, &a), 0);
    ASSERT_EQ(QZ_ATTRIB_set_ints(a, 0, 1, &p.id), 0);
    ASSERT_EQ(QZ_ATTRIB_set_string(a, 1, p.name), 0);
    ASSERT_EQ(QZ_ATTRIB_set_string(a, 2, p.unit), 0);
    ASSERT_EQ(QZ_ATTRIB_set_ints(a, 3, 1, &p.kind), 0);
    ASSERT_EQ(QZ_ATTRIB_set_ints(a, 4, 1, &p.flags), 0);
    ASSERT_EQ(QZ_ATTRIB_set_doubles(a, 5, 1, &p.value), 0);
    ASSERT_EQ(QZ_ATTRIB_set_string(a, 6, p.note), 0);
  }
  const std::vector<std::vector<std::string>> expected{{"3 ", "'width'", "'mm'", "1 ", "0 ", "2.5 ", "''"},
                                                       {"4 ", "'gap'", "'in'", "2 ", "7 ", "-0.001 ", "'set by the host'"}};
  ASSERT_EQ(ReadAll(faces[0], def), expected);
  ASSERT_EQ(TWSMCopyPropertyAttributes(faces[0], faces[1]), 0);
  EXPECT_EQ(ReadAll(faces[1], def), expected);
  // An entity with none gives none.
  ASSERT_EQ(TWSMCopyPropertyAttributes(faces[2], faces[1]), 0);
  // The target keeps its two attributes: copying from a face with none neither removes nor doubles
  // them.
  EXPECT_EQ(ReadAll(faces[1], def), expected);
  // Attributes that cannot be read (their list, or their definition) are not copied, and the
  // copy says so.
  for (const char *refused : {"QZ_ENTITY_ask_attribs", "QZ_ATTDEF_find"}) {
    SCOPED_TRACE(refused);
    // Armed just before the copy, so the named kernel call fails inside it. The definition's tag
    // was fetched earlier and needs no further lookup here.
    ASSERT_EQ(QZ_TEST_fail_next(refused, QZ_ERROR_modelling_failure), 0);
    EXPECT_NE(TWSMCopyPropertyAttributes(faces[0], faces[2]), 0);
    // Must come before ReadAll, which itself asks for the entity's attributes and would run into a
    // failure still armed.
    ASSERT_EQ(QZ_TEST_clear_failures(), 0);
    EXPECT_TRUE(ReadAll(faces[2], def).empty());
  }
  QZ_ENTITY_delete(1, &box);
}

}  // namespace

}  // namespace attribute_copy_test
