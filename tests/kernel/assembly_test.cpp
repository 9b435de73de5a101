// Assemblies: two instances of one body, their records and the part's referring instances, a
// nested assembly, refusals, and the roll-back of all of it by a partition mark.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include "kernel_fixtures.h"

namespace assembly_test {

namespace {

using kfix::Alive;
using kfix::Ask;

// Builds small assemblies through the C interface and checks that the links between assembly,
// instance and placed part agree from both ends. The usual path is a fixture box, an empty
// assembly, then instances added with an optional transform, after which the assembly is asked for
// its instances and the part for those that refer to it. Later cases disturb that structure, by
// refused calls, by a return to a partition mark and by deletion, and ask the same questions
// again. Setup steps use ASSERT because the following calls need the tags they produce.
TEST(Assembly, TwoInstancesOfOneBody) {
  QZ_tag_t box = kfix::MakeBox(), assembly = 0, shift = 0;
  QZ_VECTOR_t d{{50, 0, 0}};
  ASSERT_EQ(QZ_TRANSF_create_translation(&d, &shift), 0);
  ASSERT_EQ(QZ_ASSEMBLY_create_empty(&assembly), 0);
  QZ_class_t cls = 0;
  ASSERT_EQ(QZ_ENTITY_ask_class(assembly, &cls), 0);
  EXPECT_EQ(cls, QZ_CLASS_assembly);
  QZ_tag_t first = 0, second = 0;
  ASSERT_EQ(QZ_ASSEMBLY_add_instance(assembly, box, 0, &first), 0);
  // The same body is placed again, this time with a transform; passing 0 for it, as above, places
  // the part without one and reads back as 0.
  ASSERT_EQ(QZ_ASSEMBLY_add_instance(assembly, box, shift, &second), 0);
  ASSERT_EQ(QZ_ENTITY_ask_class(second, &cls), 0);
  EXPECT_EQ(cls, QZ_CLASS_instance);

  EXPECT_EQ(Ask(QZ_ASSEMBLY_ask_instances, assembly), (std::vector<QZ_tag_t>{first, second}));
  EXPECT_EQ(Ask(QZ_PART_ask_ref_instances, box), (std::vector<QZ_tag_t>{first, second}));
  // Nothing places the assembly yet, so its own list is empty; the nested case below fills it.
  EXPECT_TRUE(Ask(QZ_PART_ask_ref_instances, assembly).empty());

  QZ_INSTANCE_sf_t sf{};
  ASSERT_EQ(QZ_INSTANCE_ask(first, &sf), 0);
  EXPECT_EQ(sf.assembly, assembly);
  EXPECT_EQ(sf.part, box);
  EXPECT_EQ(sf.transf, 0);
  ASSERT_EQ(QZ_INSTANCE_ask(second, &sf), 0);
  EXPECT_EQ(sf.part, box);
  ASSERT_NE(sf.transf, 0);
  EXPECT_NE(sf.transf, shift);  // the instance keeps its own copy
  QZ_TRANSF_sf_t t{};
  ASSERT_EQ(QZ_TRANSF_ask(sf.transf, &t), 0);
  // The translation sits in the fourth column of the matrix, so row 0 holds the x shift of 50.
  EXPECT_DOUBLE_EQ(t.matrix[0][3], 50);

  // An assembly inside another is a part too.
  QZ_tag_t top = 0, nested = 0;
  ASSERT_EQ(QZ_ASSEMBLY_create_empty(&top), 0);
  ASSERT_EQ(QZ_ASSEMBLY_add_instance(top, assembly, 0, &nested), 0);
  EXPECT_EQ(Ask(QZ_PART_ask_ref_instances, assembly), (std::vector<QZ_tag_t>{nested}));
}

TEST(Assembly, Refusals) {
  QZ_tag_t a = 0, b = 0, inst = 0, box = kfix::MakeBox();
  ASSERT_EQ(QZ_ASSEMBLY_create_empty(&a), 0);
  ASSERT_EQ(QZ_ASSEMBLY_create_empty(&b), 0);
  ASSERT_EQ(QZ_ASSEMBLY_add_instance(a, b, 0, &inst), 0);
  EXPECT_EQ(QZ_ASSEMBLY_add_instance(a, a, 0, &inst), QZ_ERROR_bad_argument);  // itself
  // a already places b, so letting b place a would make each contain the other.
  EXPECT_EQ(QZ_ASSEMBLY_add_instance(b, a, 0, &inst), QZ_ERROR_bad_argument);  // a cycle through b
  QZ_tag_t face = Ask(QZ_BODY_ask_faces, box)[0];
  EXPECT_EQ(QZ_ASSEMBLY_add_instance(a, face, 0, &inst), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_ASSEMBLY_add_instance(box, box, 0, &inst), QZ_ERROR_wrong_class);
  EXPECT_EQ(QZ_ASSEMBLY_add_instance(a, box, box, &inst), QZ_ERROR_wrong_class);  // not a transform
  EXPECT_EQ(QZ_ASSEMBLY_add_instance(a, box, 0, nullptr), QZ_ERROR_bad_argument);
  QZ_INSTANCE_sf_t sf{};
  EXPECT_EQ(QZ_INSTANCE_ask(a, &sf), QZ_ERROR_wrong_class);
  // The one instance is b inside a, added before the refused calls.
  EXPECT_EQ(Ask(QZ_ASSEMBLY_ask_instances, a).size(), 1u);  // the refusals added nothing
}

TEST(Assembly, RolledBackByMark) {
  QZ_tag_t partition = 0, mark = 0, box = kfix::MakeBox();
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  QZ_tag_t assembly = 0, first = 0, second = 0;
  ASSERT_EQ(QZ_ASSEMBLY_create_empty(&assembly), 0);
  ASSERT_EQ(QZ_ASSEMBLY_add_instance(assembly, box, 0, &first), 0);
  // The mark falls between the two additions, so going back must keep the first instance and drop
  // both the second and the later assembly.
  ASSERT_EQ(QZ_PARTITION_make_pmark(partition, &mark), 0);
  ASSERT_EQ(QZ_ASSEMBLY_add_instance(assembly, box, 0, &second), 0);
  QZ_tag_t later = 0;
  ASSERT_EQ(QZ_ASSEMBLY_create_empty(&later), 0);

  ASSERT_EQ(QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_FALSE(Alive(second));
  EXPECT_FALSE(Alive(later));
  EXPECT_EQ(Ask(QZ_ASSEMBLY_ask_instances, assembly), (std::vector<QZ_tag_t>{first}));
  // The part's list of referring instances must shrink with the assembly's own list, or the box
  // would still name a dead instance.
  EXPECT_EQ(Ask(QZ_PART_ask_ref_instances, box), (std::vector<QZ_tag_t>{first}));
}

}  // namespace

namespace {

// Deleting an assembly takes its instances and their transforms but leaves the placed parts,
// nested assemblies included; deleting it together with a part it places is fine.
TEST(Assembly, DeletedWithInstancesNotParts) {
  QZ_tag_t box = kfix::MakeBox(), inner = 0, outer = 0, shift = 0, i1 = 0, i2 = 0, i3 = 0;
  QZ_VECTOR_t d{{0, 0, 5}};
  ASSERT_EQ(QZ_TRANSF_create_translation(&d, &shift), 0);
  ASSERT_EQ(QZ_ASSEMBLY_create_empty(&inner), 0);
  ASSERT_EQ(QZ_ASSEMBLY_create_empty(&outer), 0);
  ASSERT_EQ(QZ_ASSEMBLY_add_instance(inner, box, shift, &i1), 0);
  ASSERT_EQ(QZ_ASSEMBLY_add_instance(outer, inner, 0, &i2), 0);
  ASSERT_EQ(QZ_ASSEMBLY_add_instance(outer, box, shift, &i3), 0);
  QZ_INSTANCE_sf_t sf{};
  ASSERT_EQ(QZ_INSTANCE_ask(i3, &sf), 0);
  // The tag is saved now because i3 can no longer be asked once its assembly is deleted.
  QZ_tag_t own_transf = sf.transf;

  ASSERT_EQ(QZ_ENTITY_delete(1, &outer), 0);
  EXPECT_FALSE(Alive(outer));
  EXPECT_FALSE(Alive(i2));
  EXPECT_FALSE(Alive(i3));
  EXPECT_FALSE(Alive(own_transf));
  EXPECT_TRUE(Alive(shift));  // the caller's transform was only copied
  EXPECT_TRUE(Alive(inner));
  EXPECT_TRUE(Alive(box));
  // Before the deletion the box was placed by i1 and i3; i1 belongs to the surviving inner
  // assembly, so it alone remains.
  EXPECT_EQ(Ask(QZ_PART_ask_ref_instances, box), (std::vector<QZ_tag_t>{i1}));
  EXPECT_TRUE(Ask(QZ_PART_ask_ref_instances, inner).empty());
  EXPECT_NEAR(kfix::Volume(box), 6000, 1e-6);

  QZ_tag_t both[] = {inner, box};
  ASSERT_EQ(QZ_ENTITY_delete(2, both), 0);
  EXPECT_FALSE(Alive(inner) || Alive(i1) || Alive(box));
  // A failing list deletes nothing.
  QZ_tag_t a = 0;
  ASSERT_EQ(QZ_ASSEMBLY_create_empty(&a), 0);
  // i1 died with inner and serves as the bad entry. It stands after the live tag, so a deletion
  // that worked through the list without checking it first would already have removed a.
  QZ_tag_t bad[] = {a, i1};
  EXPECT_EQ(QZ_ENTITY_delete(2, bad), QZ_ERROR_not_an_entity);
  EXPECT_TRUE(Alive(a));
}

}  // namespace

}  // namespace assembly_test
