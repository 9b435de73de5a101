/*
 * Exercises the sheet-metal attribute that is attached to kernel faces: what a new one contains,
 * when a second one is refused, what remains after a failed creation, and how one kind becomes
 * another. The tests place an attribute through the kind's own function, then read it both through
 * the typed getters and as raw arrays, with ints in field 0 and doubles in field 1. Kernel
 * failures are injected by call name and must be cleared again before other tests run.
 */
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cstring>
#include <vector>

#include "base/common.h"
#include "base/vector_values.h"
#include "kernel_fixtures.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal_fixtures.h"

namespace fab_attribute_test {

namespace {

// Each test gets its own box, so attributes never carry over. Clearing in TearDown matters because
// an ASSERT can leave a test early with an injected failure still queued. Face asks the body anew
// on each call and does not check the index, which must stay below the box's six faces.
class FabAttribute : public ::testing::Test {
 protected:
  void TearDown() override { QZ_TEST_clear_failures(); }
  QZ_tag_t Face(int i = 0) { return kfix::Ask(QZ_BODY_ask_faces, body_)[i]; }
  QZ_tag_t body_ = kfix::MakeBox();
};

int Count(QZ_tag_t entity) {
  // Starting at -1 keeps a failed query from passing as a face without attributes.
  int n = -1;
  EXPECT_EQ(QZ_ENTITY_ask_attribs(entity, TWGetSMFABAttributeDef(), &n, nullptr), 0);
  return n;
}

TEST_F(FabAttribute, NewFaceAttributeReadsBackItsDefaults) {
  int a = 0, b = 0;
  ASSERT_TRUE(TWSMPlaceSMFaceAttribute(Face(0), &a).Success());
  ASSERT_TRUE(TWSMPlaceSMFaceAttribute(Face(1), &b).Success());
  int version = 0, layer = 0, props = -1, type = 0;
  TWSMID id{}, other{}, idB{};
  TWTmat tmat, refold, identity;
  TWInitIdentityTmat(&identity);
  ASSERT_EQ(TWSMFABAttrGetVersion(&a, &version), 0);
  ASSERT_EQ(TWSMFABAttrGetLayer(&a, &layer), 0);
  ASSERT_EQ(TWSMFABAttrGetProps(&a, &props), 0);
  ASSERT_EQ(TWSMFABAttrGetAttribType(&a, &type), 0);
  ASSERT_EQ(TWSMFABAttrGetId(&a, &id), 0);
  ASSERT_EQ(TWSMFABAttrGetId(&b, &idB), 0);
  ASSERT_EQ(TWSMFABAttrGetOtherId(&a, &other), 0);
  ASSERT_EQ(TWSMFABAttrGetTmat(&a, &tmat), 0);
  ASSERT_EQ(TWSMFABAttrGetRefoldMat(&a, &refold), 0);
  EXPECT_EQ(version, 100);
  EXPECT_EQ(layer, 1);
  EXPECT_EQ(props, 0);
  EXPECT_EQ(type, TWSMFABFace);
  EXPECT_FALSE(TWSMIsSMIDNull(id));
  EXPECT_FALSE(id.word0 == idB.word0 && id.word1 == idB.word1);
  EXPECT_TRUE(TWSMIsSMIDNull(other));
  // A byte comparison is stricter than one with a tolerance: even -0.0 in place of 0.0 within
  // these bytes would fail.
  EXPECT_EQ(std::memcmp(&tmat, &identity, 107), 0);
  EXPECT_EQ(std::memcmp(&refold, &identity, 107), 0);
  // Value counts of the kind.
  int n = 0;
  double *d = nullptr;
  ASSERT_EQ(QZ_ATTRIB_ask_doubles(a, 1, &n, &d), 0);
  QZ_MEMORY_free(d);
  EXPECT_EQ(n, 32);
}

TEST_F(FabAttribute, KindsHaveTheirValueCounts) {
  struct Case {
    PartOutcome (*place)(int, int *);
    int ints, doubles, layer;
  };
  // Columns are the placing function, the int count, the double count and the default layer. The
  // deform face is the odd one out, with no doubles and layer 0. Each case takes the next face, 0
  // to 3, because an attribute already present can make a later placement fail.
  const Case cases[] = {{TWSMPlaceSMBendAttribute, 14, 67, 1},
                        {TWSMPlaceSMDeformFaceAttribute, 8, 0, 0},
                        {TWSMPlaceSMDeformBendAttribute, 15, 67, 1},
                        {TWSMPlaceSMDeformWebAttribute, 15, 67, 1}};
  int i = 0;
  for (const Case &c : cases) {
    int a = 0;
    ASSERT_TRUE(c.place(Face(i++), &a).Success());
    int n = 0;
    int *ints = nullptr;
    double *d = nullptr;
    ASSERT_EQ(QZ_ATTRIB_ask_ints(a, 0, &n, &ints), 0);
    QZ_MEMORY_free(ints);
    EXPECT_EQ(n, c.ints);
    ASSERT_EQ(QZ_ATTRIB_ask_doubles(a, 1, &n, &d), 0);
    QZ_MEMORY_free(d);
    EXPECT_EQ(n, c.doubles);
    int layer = -1;
    ASSERT_EQ(TWSMFABAttrGetLayer(&a, &layer), 0);
    EXPECT_EQ(layer, c.layer);
  }
}

TEST_F(FabAttribute, SecondAttributeIsRefusedButDeformFaceIsNot) {
  int bend = 0, again = 7;
  ASSERT_TRUE(TWSMPlaceSMBendAttribute(Face(), &bend).Success());
  EXPECT_EQ(TWSMPlaceSMFaceAttribute(Face(), &again).GetStatus(), TW_E_FAIL);
  EXPECT_EQ(TWSMPlaceSMBendAttribute(Face(), &again).GetStatus(), TW_E_FAIL);
  EXPECT_EQ(Count(Face()), 1);
  int stillBend = 0;
  // The refused calls must leave the first attribute in place, so the lookup has to return the
  // same tag and not merely some bend attribute.
  EXPECT_TRUE(TWSMHasSMBendAttribute(Face(), &stillBend));
  EXPECT_EQ(stillBend, bend);
  int deform = 0;
  EXPECT_TRUE(TWSMPlaceSMDeformFaceAttribute(Face(), &deform).Success());
  EXPECT_EQ(Count(Face()), 2);
  // A null entity is reported as an invalid argument, distinct from the plain failure given for an
  // occupied face.
  EXPECT_EQ(TWSMPlaceSMFaceAttribute(0, &again).GetStatus(), TW_E_INVALIDARG);
}

TEST_F(FabAttribute, FailedCreationLeavesNoHalfWrittenAttribute) {
  for (const char *call : {"QZ_ATTRIB_set_doubles", "QZ_ATTRIB_set_ints"}) {
    QZ_TEST_fail_next(call, QZ_ERROR_exception);
    // A non-zero start value proves that the failing call resets the output to 0. The zero count
    // below then shows that the attribute was not left on the face when writing its values failed.
    int a = 5;
    EXPECT_EQ(TWSMPlaceSMBendAttribute(Face(), &a).GetStatus(), TW_E_FAIL) << call;
    EXPECT_EQ(a, 0);
    EXPECT_EQ(Count(Face()), 0) << call;
    QZ_TEST_clear_failures();
  }
  // The face can still be given its attribute afterwards.
  int a = 0;
  EXPECT_TRUE(TWSMPlaceSMBendAttribute(Face(), &a).Success());
}

TEST_F(FabAttribute, MissingDefinitionFails) {
  // The presence tests and the creation each look the definition up.
  for (int i = 0; i < 3; ++i) QZ_TEST_fail_next("QZ_ATTDEF_find", QZ_ERROR_exception);
  int a = 0;
  EXPECT_EQ(TWSMPlaceSMFaceAttribute(Face(), &a).GetStatus(), TW_E_FAIL);
  EXPECT_EQ(Count(Face()), 0);
}

TEST_F(FabAttribute, BendCutToFaceSizeIsAFaceAttribute) {
  int bend = 0;
  ASSERT_TRUE(TWSMPlaceSMBendAttribute(Face(), &bend).Success());
  // The values written here differ from a new face attribute's defaults (layer 1, null other id,
  // identity matrix), so finding them after the cut proves they were kept and not filled in again.
  TWTmat t = TWMathRotationTmat(TWPoint3{0, 0, 0}, TWVector3{0, 0, 1}, 0.5);
  const TWSMID other{41, 42};
  ASSERT_EQ(TWSMFABAttrSetLayer(&bend, 2, 1), 0);
  ASSERT_EQ(TWSMFABAttrSetOtherId(&bend, &other, 1), 0);
  ASSERT_EQ(TWSMFABAttrSetTmat(&bend, &t, 1), 0);
  ASSERT_EQ(TWSMFABAttrSetProps(&bend, 0x6, 1), 0);
  TWSMID id{};
  ASSERT_EQ(TWSMFABAttrGetId(&bend, &id), 0);
  // Cut the arrays to the face's counts, the way the unfold turns a bend into a face.
  int n = 0;
  int *ints = nullptr;
  double *d = nullptr;
  ASSERT_EQ(QZ_ATTRIB_ask_ints(bend, 0, &n, &ints), 0);
  // A bend holds 14 ints and 67 doubles; the first 8 and 32 are kept. This works only while the
  // values shared by both kinds sit at the front of each array. The copy is taken before the
  // kernel's memory is freed.
  std::vector<int> cutInts(ints, ints + 8);
  QZ_MEMORY_free(ints);
  ASSERT_EQ(QZ_ATTRIB_ask_doubles(bend, 1, &n, &d), 0);
  std::vector<double> cutDoubles(d, d + 32);
  QZ_MEMORY_free(d);
  ASSERT_EQ(QZ_ATTRIB_set_ints(bend, 0, 8, cutInts.data()), 0);
  ASSERT_EQ(QZ_ATTRIB_set_doubles(bend, 1, 32, cutDoubles.data()), 0);
  ASSERT_EQ(TWSMFABAttrSetAttribType(&bend, TWSMFABFace, 1), 0);
  ASSERT_EQ(TWSMFABAttrSetProps(&bend, 0, 1), 0);

  // The kind is looked up afresh from the entity, which must now answer as a face and no longer as
  // a bend.
  int face = 0;
  ASSERT_TRUE(TWSMHasSMFaceAttribute(Face(), &face));
  EXPECT_FALSE(TWSMHasSMBendAttribute(Face(), nullptr));
  TWSMID gotId{}, gotOther{};
  int layer = 0;
  TWTmat gotT;
  ASSERT_EQ(TWSMFABAttrGetId(&face, &gotId), 0);
  ASSERT_EQ(TWSMFABAttrGetOtherId(&face, &gotOther), 0);
  ASSERT_EQ(TWSMFABAttrGetLayer(&face, &layer), 0);
  ASSERT_EQ(TWSMFABAttrGetTmat(&face, &gotT), 0);
  EXPECT_EQ(gotId.word0, id.word0);
  EXPECT_EQ(gotOther.word0, 41);
  EXPECT_EQ(gotOther.word1, 42);
  EXPECT_EQ(layer, 2);
  EXPECT_TRUE(TWMathTmatsEqual(gotT, t));
  // The radius belongs to the bend, so reading it from the converted attribute must return an
  // error.
  double radius = 0;
  EXPECT_NE(TWSMFABAttrGetRadius(&face, &radius), 0);
}

TEST_F(FabAttribute, DeformBendWithTypeChangedIsABend) {
  int a = 0;
  ASSERT_TRUE(TWSMPlaceSMDeformBendAttribute(Face(), &a).Success());
  ASSERT_EQ(TWSMFABAttrSetRadius(&a, 3.5, 1), 0);
  // Only the type changes here; the arrays keep the deform bend's size, 15 ints against a bend's
  // 14. The bend reader must accept the longer array and still find the radius.
  ASSERT_EQ(TWSMFABAttrSetAttribType(&a, TWSMFABBend, 1), 0);
  double r = 0, nf = 0, angle = 0;
  int props = 0, kind = 0;
  ASSERT_TRUE(TWSMGetBendParams(Face(), &r, &nf, &angle, &props, &kind));
  EXPECT_EQ(r, 3.5);
  EXPECT_EQ(kind, TWSMFABBend);
}

}  // namespace

}  // namespace fab_attribute_test
