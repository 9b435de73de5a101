/*
 * Checks how bend centre line data is stored on faces and read back, both for plain bends and for
 * deformed bends, whose record names a curve and an interval on it. Each test builds its own plate
 * or developed L-bracket, writes through the put or writer calls, then reads through the getters.
 * Statuses are compared with 0 for success, except that the has and find calls answer 0 or 1.
 * Outputs a test doesn't need are passed as null.
 */
#include "flatpattern/centre_line_info.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal_fixtures.h"

namespace centre_line_info_test {

namespace {

constexpr double kPi = 3.141592653589793;

// Counts the centre line attributes on one entity. The lambda fixes the attribute definition,
// which leaves the entity, count and array arguments that kfix::Ask fills in.
int AttributeCount(QZ_tag_t entity) {
  return static_cast<int>(
      kfix::Ask([](QZ_tag_t e, int *n,
                   QZ_tag_t **a) { return QZ_ENTITY_ask_attribs(e, TWGetBendCenterLineInfoAttrDef(), n, a); },
                entity)
          .size());
}

TEST(BendCenterLineInfo, ASecondWriteOverwritesTheOneAttribute) {
  const smfix::Plate p = smfix::MakePlate();
  // The two writes differ in radius, both angles, all the points but the third coordinate's
  // neighbours aside, and the flag, so a value left over from the first would show up in the reads
  // below.
  const double first[6] = {0, 0, 0, 1, 0, 0}, second[6] = {1, 2, 3, 4, 5, 6};
  const int owners[1] = {p.bottom};
  EXPECT_EQ(TWSMHasBendCenterLineInfo(&owners[0]), 0);
  ASSERT_EQ(TWSMPutBendCenterLineInfo(2, kPi / 2, kPi / 2, first, 1, 1, owners), 0);
  ASSERT_EQ(TWSMPutBendCenterLineInfo(3, 1, kPi - 1, second, 0, 1, owners), 0);
  EXPECT_EQ(AttributeCount(p.bottom), 1);
  EXPECT_EQ(TWSMHasBendCenterLineInfo(&owners[0]), 1);

  // The flag starts at -1 because the expected answer is 0; a getter that left it alone would fail
  // the check.
  int version = 0, flag = -1;
  double radius = 0, angle = 0, flatAngle = 0, points[6];
  ASSERT_EQ(TWSMGetBendCenterLineInfo(p.bottom, &version, &radius, &angle, &flatAngle, points, &flag), 0);
  // The put takes no version, so the 1 read here is supplied by the writing side.
  EXPECT_EQ(version, 1);
  EXPECT_EQ(radius, 3);
  EXPECT_EQ(angle, 1);
  EXPECT_EQ(flatAngle, kPi - 1);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(points[i], second[i]);
  EXPECT_EQ(flag, 0);

  int count = 0, *found = nullptr;
  ASSERT_EQ(TWSMGetBendCenterLineInfoOwners(p.body, &count, &found), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(found[0], p.bottom);
  // The owner list is allocated by the call and belongs to the caller, who releases it through the
  // kernel's memory function.
  QZ_MEMORY_free(found);
}

TEST(BendCenterLineInfo, NoRadiusAndNoAngleReadAsRadiusMinusOneAndCopySo) {
  const smfix::Plate p = smfix::MakePlate();
  const double points[6] = {0, 0, 0, 0, 5, 0};
  const int owner = p.bottom;
  // Radius 0 and angle 0 with a flat angle of pi is the special case. What the getter reports for
  // the radius then depends on whether the angle is asked for in the same call.
  ASSERT_EQ(TWSMPutBendCenterLineInfo(0, 0, kPi, points, 1, 1, &owner), 0);
  double radius = 0, angle = 9;
  ASSERT_EQ(TWSMGetBendCenterLineInfo(p.bottom, nullptr, &radius, &angle, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(radius, -1.0);
  EXPECT_EQ(angle, 0.0);
  // Asked alone, the radius is what is stored.
  ASSERT_EQ(TWSMGetBendCenterLineInfo(p.bottom, nullptr, &radius, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(radius, 0.0);

  TWSMCopyBendCenterLineInfo(p.bottom, p.top);
  double copied[6];
  int flag = 0;
  // Asking for the radius alone shows what the copy stored: -1 on the top face, against 0 on the
  // bottom. The copy therefore carries the translated radius, not the stored one.
  ASSERT_EQ(TWSMGetBendCenterLineInfo(p.top, nullptr, &radius, nullptr, nullptr, copied, &flag), 0);
  EXPECT_EQ(radius, -1.0);
  EXPECT_EQ(copied[4], 5);
  EXPECT_EQ(flag, 1);
}

TEST(BendCenterLineInfo, AnEntityWithoutTheAttributeAnswersItsStatuses) {
  const smfix::Plate p = smfix::MakePlate();
  double radius = 0;
  EXPECT_EQ(TWSMGetBendCenterLineInfo(p.bottom, nullptr, &radius, nullptr, nullptr, nullptr, nullptr),
            TWSM_CLI_NO_ATTRIBUTE);
  // Not a deformed bend.
  EXPECT_EQ(TWSMGetDeformedBendCenterLineInfo(p.bottom, nullptr, &radius, nullptr, nullptr, nullptr, nullptr, nullptr),
            TWSM_CLI_NOT_DEFORMED);
  // Count starts at 5 so that the 0 must come from the call. Having no owners is a success with a
  // null list, which leaves nothing to free.
  int count = 5, *owners = nullptr;
  EXPECT_EQ(TWSMGetBendCenterLineInfoOwners(p.body, &count, &owners), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(owners, nullptr);
  TWSMCopyBendCenterLineInfo(p.bottom, p.top);  // nothing to copy: nothing written
  EXPECT_EQ(AttributeCount(p.top), 0);
}

TEST(BendCenterLineInfo, ABendFindsTheFaceOfItsBendThatCarriesIt) {
  const smfix::LBracket l = smfix::MakeDevelopedLBracket();
  // The face is both input and output: it names a face of the bend to search and comes back as the
  // face that carries the data. Before anything is written the answer is 0.
  int face = l.outerBend;
  EXPECT_EQ(TWSMFindBendCenterLineInfoFace(&face), 0);
  const double points[6] = {};
  ASSERT_EQ(TWSMPutBendCenterLineInfo(2, 1, 1, points, 1, 1, &face), 0);
  EXPECT_EQ(TWSMFindBendCenterLineInfoFace(&face), 1);
  EXPECT_EQ(face, static_cast<int>(l.outerBend));
}

TEST(DeformedBendCenterLineInfo, ARewriteDeletesTheCurveTheOldOneNamed) {
  smfix::Plate p;
  p.body = smfix::MakePlateSolid();
  p.bottom = kbt::FaceAt(p.body, 2, 0);
  int attribute = 0;
  // The deformed bend attribute has to be on the face first; the getter answers
  // TWSM_CLI_NOT_DEFORMED for a face without it.
  ASSERT_TRUE(TWSMPlaceSMDeformBendAttribute(p.bottom, &attribute).Success());
  QZ_tag_t first = kbt::Line(0, 0, 0, 1, 0, 0), second = kbt::Line(0, 1, 0, 1, 0, 0);
  ASSERT_EQ(QZ_PART_add_geoms(p.body, 1, &first), 0);
  ASSERT_EQ(QZ_PART_add_geoms(p.body, 1, &second), 0);
  // The two numbers after the curve are its interval, here 0 to 4. The rewrite below uses 1 to 3,
  // so both the curve and its ends must change.
  ASSERT_EQ(TWSMPutDeformedBendCenterLineInfo(2, 1, kPi - 1, 1, first, 0, 4, p.bottom), 0);
  int curve = 0;
  double interval[2] = {};
  ASSERT_EQ(TWSMGetDeformedBendCenterLineInfo(p.bottom, nullptr, nullptr, nullptr, nullptr, &curve, interval, nullptr),
            0);
  EXPECT_EQ(curve, static_cast<int>(first));
  EXPECT_EQ(interval[1], 4);

  ASSERT_EQ(TWSMPutDeformedBendCenterLineInfo(2, 1, kPi - 1, 1, second, 1, 3, p.bottom), 0);
  // The record owns the curve it names: replacing it with another one deletes the old curve from
  // the part. Code that keeps the old tag would hold a dead entity.
  EXPECT_FALSE(kfix::Alive(first));
  ASSERT_EQ(TWSMGetDeformedBendCenterLineInfo(p.bottom, nullptr, nullptr, nullptr, nullptr, &curve, interval, nullptr),
            0);
  EXPECT_EQ(curve, static_cast<int>(second));
  EXPECT_EQ(interval[0], 1);
  // Writing the same curve again keeps it.
  ASSERT_EQ(TWSMPutDeformedBendCenterLineInfo(2, 1, kPi - 1, 1, second, 1, 3, p.bottom), 0);
  EXPECT_TRUE(kfix::Alive(second));
}

}  // namespace

namespace {

TEST(BendCenterLineWriters, ADeformedBendGetsItsCentreCurveOnceHoweverOftenWritten) {
  smfix::LBracket l = smfix::MakeDevelopedLBracket();
  int attribute = 0;
  ASSERT_TRUE(TWGetSMBendAttributeTag(l.outerBend, &attribute));
  // Retyping the bend as deformed makes the writer store a curve with an interval for it.
  ASSERT_EQ(TWSMFABAttrSetAttribType(&attribute, TWSMFABDeformBend, 1), 0);
  TWSMID id{};
  ASSERT_EQ(TWSMGetSMID(l.outerFlat1, &id), 0);
  // Counts the line geometry in the body afresh on each call, since other kinds of geometry may be
  // there as well.
  auto curves = [&] {
    int n = 0;
    for (QZ_tag_t g : kfix::Ask(QZ_PART_ask_geoms, l.body)) {
      QZ_class_t klass = 0;
      if (QZ_ENTITY_ask_class(g, &klass) == 0 && klass == QZ_CLASS_line) ++n;
    }
    return n;
  };
  const int before = curves();
  ASSERT_EQ(TWSMWriteBendCenterLinesWithSMID(l.body, l.outerFlat1, &id), 0);
  ASSERT_EQ(TWSMWriteBendCenterLinesWithSMID(l.body, l.outerFlat1, &id), 0);
  // Two writes may add just one line. If the second left the first one's curve behind, the count
  // would be before + 2.
  EXPECT_EQ(curves(), before + 1);
  int flag = -1, curve = 0;
  double radius = 0, interval[2] = {};
  ASSERT_EQ(TWSMGetDeformedBendCenterLineInfo(l.outerBend, nullptr, &radius, nullptr, nullptr, &curve, interval, &flag),
            0);
  EXPECT_EQ(radius, 2);
  EXPECT_NE(curve, 0);
  EXPECT_EQ(flag, 0);  // an outer-side bend, seen from layer 1
}

}  // namespace

namespace {

// One bend is written twice, seen from a flat face on each layer. The id stays that of outerFlat1
// in both passes, so a change in the flag can only come from the flat face.
TEST(BendCenterLineWriters, AFlatFaceOnLayerTwoInvertsEveryFlag) {
  const smfix::LBracket l = smfix::MakeDevelopedLBracket();
  TWSMID id{};
  ASSERT_EQ(TWSMGetSMID(l.outerFlat1, &id), 0);
  int flags[2] = {-1, -1};
  const QZ_tag_t flatFaces[2] = {l.outerFlat1, l.innerFlat1};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(TWSMWriteBendCenterLinesWithSMID(l.body, flatFaces[i], &id), 0);
    double radius = 0, angle = 0, points[6];
    ASSERT_EQ(TWSMGetBendCenterLineInfo(l.outerBend, nullptr, &radius, &angle, nullptr, points, &flags[i]), 0);
    EXPECT_EQ(radius, 2);
    EXPECT_NEAR(angle, kPi / 2, 1e-12);
    // The bend strip starts at x = 0, so its centre line lies at half the developed length,
    // whichever layer it is seen from.
    EXPECT_NEAR(points[0], smfix::DevelopedBendLength() / 2, 1e-6);
  }
  EXPECT_EQ(flags[0], 0);  // outer side, seen from layer 1
  EXPECT_EQ(flags[1], 1);
  // The plain writer writes the bends of the flat face's layer.
  ASSERT_EQ(TWSMWriteBendCenterLines(l.body, l.innerFlat1), 0);
  const int inner = l.innerBend;
  EXPECT_EQ(TWSMHasBendCenterLineInfo(&inner), 1);
}

}  // namespace

}  // namespace centre_line_info_test
