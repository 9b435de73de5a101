// The modelling calls through the access layer, measured, and the tolerance attribute.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <limits>
#include <vector>

#include "grl/grl.h"
#include "grl/grl_test.h"
#include "kernel_fixtures.h"
#include "relations/grl_modelling.h"

namespace modelling_test {

namespace {

using kfix::Ask;

// The lambda fixes the attribute definition, so that what is left has the entity, count and array
// form that Ask takes; the length of the list it gives back is the number of attributes.
int ToleranceAttribs(QZ_tag_t body) {
  return static_cast<int>(Ask([](QZ_tag_t e, int *n, QZ_tag_t **a) {
                            return QZ_ENTITY_ask_attribs(e, TWGRLGetTWGRLToleranceAttributeAttdef(), n, a);
                          },
                              body)
                              .size());
}

// Writes the attribute directly, past the setter, so that a body can carry two of them or one that
// the setter would not have written. The tolerance is the second of the two values. A failed
// assertion here leaves this helper but not the calling test.
void PutTolerance(QZ_tag_t body, double tolerance) {
  QZ_tag_t attrib = 0;
  const double values[2] = {0.0, tolerance};
  ASSERT_EQ(QZ_ATTRIB_create_empty(body, TWGRLGetTWGRLToleranceAttributeAttdef(), &attrib), 0);
  ASSERT_EQ(QZ_ATTRIB_set_doubles(attrib, 0, 2, values), 0);
}

TEST(GrlModelling, DeletingAndOffsettingFacesThroughTheWrappers) {
  const QZ_tag_t body = kbt::Block(100, 60, 20, 0, 0, 0);
  int interaction = 0;
  ASSERT_EQ(TW_GRL_CreateInteraction(&interaction), 0);
  const QZ_tag_t top = kbt::FaceAt(body, 2, 20), side = kbt::FaceAt(body, 0, 50);
  // The first list is moved and the second held. The top rises from 20 to 22, giving 100 x 60 x 22
  // = 132000.
  EXPECT_EQ(TW_GRL_MakeOffset(body, {top}, {side}, 2.0, interaction, 0), 0);
  EXPECT_NEAR(kfix::Volume(body), 132000, 1e-6 * 132000);
  // The same face is both moved and held, which is a conflict, and the volume shows that the body
  // was left as it was.
  EXPECT_EQ(TW_GRL_MakeOffset(body, {top}, {top}, 2.0, interaction, 0), GRL::kResultConflict);
  EXPECT_NEAR(kfix::Volume(body), 132000, 1e-6 * 132000);

  GRL::TestResetCalls();
  // A distance of 5e-9 and one that is not a number are both turned down with 1 before anything
  // reaches the toolkit, as the call count confirms.
  EXPECT_EQ(TW_GRL_MakeOffset(body, {top}, {}, 5e-9, interaction, 0), 1);
  EXPECT_EQ(TW_GRL_MakeOffset(body, {top}, {}, std::numeric_limits<double>::quiet_NaN(), interaction, 0), 1);
  EXPECT_EQ(GRL::TestCallCount(nullptr), 0);

  const int faces[] = {top};
  // Without a body the deletion is refused, although the face alone would identify one.
  EXPECT_EQ(TW_GRL_delete_faces(1, faces, interaction, 0), 1);
  const QZ_tag_t sheetBody = kbt::SheetZ(10, 10, 0, 0, 50);
  // A face of another body is refused and the body stays.
  EXPECT_EQ(TW_GRL_delete_faces(1, faces, interaction, sheetBody), GRL::kResultBadArgument);
  EXPECT_NEAR(kfix::Volume(body), 132000, 1e-6 * 132000);
}

TEST(GrlModelling, AToleranceWithinTheDefaultRemovesTheAttributeAndWritesNone) {
  const QZ_tag_t body = kbt::Block(10, 10, 10, 0, 0, 0);
  // The default is 1e-6. The first value is twenty times that and is stored; the second exceeds it
  // by only 5e-15 and counts as the default.
  const double loose = 2e-5, near = 1.000000005e-6;
  ASSERT_EQ(TWGRLSetTWGRLToleranceAttribute(1, &body, &loose), 0);
  EXPECT_EQ(ToleranceAttribs(body), 1);
  EXPECT_DOUBLE_EQ(TWGRLGetTWGRLToleranceFromAttribute(1, &body), 2e-5);
  ASSERT_EQ(TWGRLSetTWGRLToleranceAttribute(1, &body, &near), 0);
  EXPECT_EQ(ToleranceAttribs(body), 0);
  // An exact comparison: the default itself is read back, not the nearby value that was passed in.
  EXPECT_EQ(TWGRLGetTWGRLToleranceFromAttribute(1, &body), 1e-6);
  const double bad = -1.0;
  EXPECT_EQ(TWGRLSetTWGRLToleranceAttribute(1, &body, &bad), 3);
  const int face = kbt::FaceAt(body, 2, 10);
  // A tolerance can be set on a body only; a face gets the same answer 3 as a negative value.
  EXPECT_EQ(TWGRLSetTWGRLToleranceAttribute(1, &face, &loose), 3);
}

TEST(GrlModelling, TheLastDifferingAttributeWinsAndEntitiesWithoutBodyReadTheDefault) {
  const QZ_tag_t body = kbt::Block(10, 10, 10, 0, 0, 0);
  PutTolerance(body, 2e-5);
  // The smaller value is added second and is the one read back, so the reader does not take the
  // largest. It is asked through a face and goes by the attributes of that face's body.
  PutTolerance(body, 1e-6);
  const int face = kbt::FaceAt(body, 2, 10);
  EXPECT_EQ(TWGRLGetTWGRLToleranceFromAttribute(1, &face), 1e-6);

  const QZ_tag_t other = kbt::Block(10, 10, 10, 50, 0, 0);
  PutTolerance(other, 2e-5);
  EXPECT_DOUBLE_EQ(TWGRLGetTWGRLToleranceFromAttribute(1, &other), 2e-5);
  const QZ_tag_t line = kbt::Line(0, 0, 0, 1, 0, 0);
  EXPECT_EQ(TWGRLGetTWGRLToleranceFromAttribute(1, &line), 1e-6);
  // The line has no body and reads as the default. Coming after the body with 2e-5, it brings the
  // answer for the pair back to 1e-6.
  const int both[] = {static_cast<int>(other), static_cast<int>(line)};
  EXPECT_EQ(TWGRLGetTWGRLToleranceFromAttribute(2, both), 1e-6);
}

TEST(GrlModelling, ABodyWithPreciseEdgesGetsNoAttribute) {
  const QZ_tag_t body = kbt::Block(10, 10, 10, 0, 0, 0);
  PutTolerance(body, 2e-5);
  EXPECT_EQ(GetTWGRLToleranceToSetInAttribute(body), 1e-6);
  // With no values given the setter works out the tolerance from the body. For these precise edges
  // that is the default, so the attribute put there by hand is removed.
  ASSERT_EQ(TWGRLSetTWGRLToleranceAttribute(1, &body, nullptr), 0);
  EXPECT_EQ(ToleranceAttribs(body), 0);
}

TEST(GrlModelling, TheToleranceDefinitionIsFoundAgainAfterASessionRestart) {
  const int before = TWGRLGetTWGRLToleranceAttributeAttdef();
  ASSERT_NE(before, 0);
  // Stopping the session ends all its entities, so the definition's tag from before can't be used
  // again and has to be looked up or made anew.
  ASSERT_EQ(QZ_SESSION_stop(), 0);
  ASSERT_EQ(QZ_SESSION_start(), 0);
  const int after = TWGRLGetTWGRLToleranceAttributeAttdef();
  ASSERT_NE(after, 0);
  EXPECT_NE(after, before);
  QZ_tag_t byName = 0;
  ASSERT_EQ(QZ_ATTDEF_find(TW_GRL_TOLERANCE_ATTRIBUTE_NAME, &byName), 0);
  // The tag handed out must be the one the kernel itself finds under the name, and not a second
  // definition beside it.
  EXPECT_EQ(after, byName);
  // The body is made after the restart, and writing and reading a value on it proves that the new
  // definition is usable.
  const QZ_tag_t body = kbt::Block(10, 10, 10, 0, 0, 0);
  const double loose = 2e-5;
  EXPECT_EQ(TWGRLSetTWGRLToleranceAttribute(1, &body, &loose), 0);
  EXPECT_DOUBLE_EQ(TWGRLGetTWGRLToleranceFromAttribute(1, &body), 2e-5);
}

}  // namespace

}  // namespace modelling_test
