/*
 * Runs the flange builder's helpers one at a time on small kernel bodies: cylinders, boxes, an L
 * bracket, a square sheet and a plate. Each test builds its bodies, picks the faces or edges the
 * helper needs and compares the tag, code or attribute count that comes back, often beside a case
 * where nothing may change. Bodies are plain tags living in the kernel session, so each test
 * deletes its own at the end.
 */
#include "flange/flange_builder_helpers.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "sheetmetal/planar_sheets.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/monikers.h"
#include "sheetmetal_fixtures.h"

namespace flange_builder_helpers_test {

namespace {

// Returns the first face, in the kernel's order, whose surface has the wanted class. A face whose
// surface cannot be queried is passed over; 0 means none matched, so test the result before using
// it.
QZ_tag_t FaceOfClass(QZ_tag_t body, QZ_class_t wanted) {
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    if (QZ_FACE_ask_surf(f, &surf) == 0 && QZ_ENTITY_ask_class(surf, &klass) == 0 && klass == wanted) return f;
  }
  return 0;
}

// The answer is 1 only when the second face has the smaller radius, and a tie gives 2: radii 5 and
// 2 give 1, radii 2 and 5 give 2.
TEST(FlangeBuilderHelpers, CompareBendRadii) {
  QZ_tag_t big = kfix::MakeCylinder(5, 10), big2 = kfix::MakeCylinder(5, 20), small = kfix::MakeCylinder(2, 10);
  QZ_tag_t box = kfix::MakeBox();
  const QZ_tag_t r5 = FaceOfClass(big, QZ_CLASS_cyl), r5b = FaceOfClass(big2, QZ_CLASS_cyl);
  const QZ_tag_t r2 = FaceOfClass(small, QZ_CLASS_cyl), plane = FaceOfClass(box, QZ_CLASS_plane);
  ASSERT_TRUE(r5 && r5b && r2 && plane);
  struct Case {
    const char *what;
    QZ_tag_t face1, face2;
    int expected;
  } cases[] = {
      {"equal radii", r5, r5b, 2},
      {"second smaller", r5, r2, 1},
      {"first smaller", r2, r5, 2},
      {"plane counts as radius 0 (first)", plane, r2, 2},
      {"plane counts as radius 0 (second)", r2, plane, 1},
  };
  for (const Case &c : cases) {
    // 0 is neither answer, so a call that writes nothing fails the case.
    int out = 0;
    TWSMCompareBendRadii(c.face1, c.face2, &out);
    EXPECT_EQ(out, c.expected) << c.what;
  }
  for (QZ_tag_t *b : {&big, &big2, &small, &box}) QZ_ENTITY_delete(1, b);
}

TEST(FlangeBuilderHelpers, FacesAroundABendOfTheLBracket) {
  smfix::LBracket l = smfix::MakeLBracket();
  ASSERT_NE(l.body, 0);
  kfix::ExpectValid(l.body);

  TAG_LIST all;
  for (QZ_tag_t f : {l.outerFlat1, l.innerFlat1, l.outerBend, l.innerBend, l.outerFlat2, l.innerFlat2, l.end1})
    all.add(f);
  int flat1 = -1, flat2 = -1, bend1 = -1, bend2 = -1;
  TWSMSortFacesByLayer(&all, &flat1, &flat2, &bend1, &bend2);
  // Two flat faces on each layer: the later one is reported; the end face has no layer.
  EXPECT_EQ(flat1, l.outerFlat2);
  EXPECT_EQ(flat2, l.innerFlat2);
  EXPECT_EQ(bend1, l.outerBend);
  EXPECT_EQ(bend2, l.innerBend);
  TAG_LIST none;
  TWSMSortFacesByLayer(&none, &flat1, &flat2, &bend1, &bend2);
  // The variables still hold tags from the call above, so a zero OR shows that an empty list
  // clears all four.
  EXPECT_EQ(flat1 | flat2 | bend1 | bend2, 0);

  EXPECT_TRUE(TWSMHasNoOtherAdjacentBend(l.outerFlat1, l.outerBend, l.innerBend));
  // The second and third arguments are bends not to count. With outerBend missing from them, it
  // counts as another bend beside the flat.
  EXPECT_FALSE(TWSMHasNoOtherAdjacentBend(l.outerFlat1, l.innerBend, 0));
  EXPECT_TRUE(TWSMHasNoOtherAdjacentBend(l.outerBend, 0, 0));  // its neighbours are flats and sides
  EXPECT_FALSE(TWSMHasNoOtherAdjacentBend(0, 0, 0));

  int out = -1;
  // The first argument is the face to leave out of the answer: without innerBend the flat still
  // yields outerBend, without outerBend it yields 0.
  TWSMFindAdjacentNonThicknessFace(l.innerBend, l.outerFlat1, &out);
  EXPECT_EQ(out, l.outerBend);
  TWSMFindAdjacentNonThicknessFace(l.outerBend, l.outerFlat1, &out);
  EXPECT_EQ(out, 0) << "every other neighbour of the flat is a thickness face";
  TWSMFindAdjacentNonThicknessFace(0, l.outerFlat1, &out);
  EXPECT_EQ(out, 0);
  QZ_ENTITY_delete(1, &l.body);
}

TEST(FlangeBuilderHelpers, NoMergeMarksAreReleasedWhereTheToolTouches) {
  QZ_tag_t def = 0;
  ASSERT_EQ(QZ_ATTDEF_find(tw::kNoMergeAttributeName, &def), 0);
  ASSERT_NE(def, 0);
  // The body spans x -5..5; the tool abuts its face x = 5.
  QZ_tag_t body = kfix::MakeBox(10, 10, 10), tool = kfix::MakeBox(10, 10, 10);
  const QZ_VECTOR_t shift{{10, 0, 0}};
  QZ_tag_t move = 0;
  ASSERT_EQ(QZ_TRANSF_create_translation(&shift, &move), 0);
  ASSERT_EQ(QZ_BODY_transform(tool, move, 1e-8), 0);
  kfix::ExpectValid(tool);
  const auto edges = kfix::Ask(QZ_BODY_ask_edges, body);
  for (QZ_tag_t e : edges) {
    QZ_tag_t attrib = 0;
    ASSERT_EQ(QZ_ATTRIB_create_empty(e, def, &attrib), 0);
  }
  // A tool far away touches nothing.
  QZ_tag_t far = kfix::MakeBox(1, 1, 1);
  const QZ_VECTOR_t away{{100, 0, 0}};
  QZ_tag_t moveFar = 0;
  ASSERT_EQ(QZ_TRANSF_create_translation(&away, &moveFar), 0);
  ASSERT_EQ(QZ_BODY_transform(far, moveFar, 1e-8), 0);
  // Runs before the touching tool, while each edge still has its one mark, so a count of 1
  // afterwards shows nothing was released.
  TWSMReleaseNoMergeEdgesAtTool(body, far);
  for (QZ_tag_t e : edges) EXPECT_EQ(kbt::AttribCount(e, def), 1);

  TWSMReleaseNoMergeEdgesAtTool(body, tool);
  int released = 0;
  for (QZ_tag_t e : edges) {
    double s[3], t[3];
    ASSERT_EQ(TW_EDGE_ask_end_points(e, s, t), 1);
    // Both ends must lie at x = 5: an edge running along x from -5 to 5 has just one end there and
    // must keep its mark.
    const bool onContact = s[0] > 4.999 && t[0] > 4.999;
    EXPECT_EQ(kbt::AttribCount(e, def), onContact ? 0 : 1) << "edge at x " << s[0] << ".." << t[0];
    released += onContact;
  }
  // The face x = 5 has four edges; without this count the loop would also pass with no edge on the
  // contact.
  EXPECT_EQ(released, 4);
  kfix::ExpectValid(body);
  for (QZ_tag_t *b : {&body, &tool, &far}) QZ_ENTITY_delete(1, b);
}

TEST(FlangeBuilderHelpers, EndCapOfAnotherShapeIsLeftAlone) {
  const std::vector<TWPoint3> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  QZ_tag_t sheet = 0;
  ASSERT_EQ(TWCreatePlanarSheetFromPoints(4, square.data(), &sheet), 0);
  QZ_tag_t cap = sheet;
  // A result of 1 does not mean the cap was replaced: the square gets it with its tag unchanged.
  EXPECT_EQ(TWSMThickenSheetEndCap(&cap, 23, 8), 1) << "a sheet of four edges and one face";
  EXPECT_EQ(cap, sheet);
  kfix::ExpectValid(cap);
  QZ_tag_t box = kfix::MakeBox();
  cap = box;
  EXPECT_EQ(TWSMThickenSheetEndCap(&cap, 23, 8), 0) << "a solid is no sheet";
  EXPECT_EQ(cap, box);
  EXPECT_NEAR(kfix::Volume(box), 6000.0, 1e-6);
  QZ_ENTITY_delete(1, &sheet);
  QZ_ENTITY_delete(1, &box);
}

TEST(FlangeBuilderHelpers, MarkersMissingFromTheBodyFailThePlacement) {
  smfix::Plate plate = smfix::MakePlate();
  const TWTmat identity = TWMathIdentityTmat();
  EXPECT_EQ(TWSMPlaceFlangeBendAttributes(plate.body, 0.5, identity, tw::kPi / 2), TW_E_FAIL);
  EXPECT_EQ(TWSMPlaceFlangeBendAttributes(0, 0.5, identity, tw::kPi / 2), TW_E_FAIL);
  QZ_ENTITY_delete(1, &plate.body);
}

TEST(FlangeBuilderHelpers, SweptLateralFacesAreNamedAfterTheirEdges) {
  QZ_tag_t box = kfix::MakeBox();
  const auto faces = kfix::Ask(QZ_BODY_ask_faces, box);
  const auto edges = kfix::Ask(QZ_BODY_ask_edges, box);
  const int laterals[2] = {faces[0], faces[1]}, bases[2] = {edges[0], edges[1]};
  // Only the kind of the name is checked, so the first two faces and edges listed will do. The
  // third face is not passed and must stay unnamed.
  ASSERT_EQ(KrMNameSweptLateralFaces(0, 7, 0, 0, 0, 2, laterals, bases, nullptr), 0);
  for (int f : laterals) {
    KrMMonikerName name{};
    ASSERT_EQ(KrMGetMoniker(f, &name), 0);
    EXPECT_EQ(name.kind, KrMMonikerLateral);
  }
  EXPECT_FALSE(KrMHasMoniker(faces[2]));
  QZ_ENTITY_delete(1, &box);
}

}  // namespace

}  // namespace flange_builder_helpers_test
