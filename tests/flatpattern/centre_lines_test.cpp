/*
 * Checks the curves drawn on a flat pattern for bends and gussets. Each test puts attributes on a
 * plate or developed L-bracket, calls a generator with a flat face and a plane, and inspects the
 * kind, code, named values and end points of the curves it returns. Bends come from graphic-bend
 * attributes, deformed bends or modelled bends, and a bend table can add values to them or decide
 * whether they are drawn. One test asks for the centre curve of a deformed bend directly, without
 * the generator.
 */
#include "flatpattern/centre_lines.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "moniker/sm_attribute_defs.h"
#include "moniker/fab_accessors.h"
#include "moniker/strike_lines.h"
#include "sheetmetal_fixtures.h"

namespace centre_lines_test {

namespace {

// The flat's plane: z = 0 with its own axes.
TWSMLayerPlane Top() {
  // The origin stays at zero and the x direction is the model's, so coordinates in the plane equal
  // model x and y and can be compared directly.
  TWSMLayerPlane p{};
  p.normal[2] = 1;
  p.xdir[0] = 1;
  return p;
}

// A graphic-bend attribute on the face: {1, kind, 0, count, direction, id1, id2}, {0, dash} and
// the points.
void PutGraphicBend(QZ_tag_t face, int kind, int count, int direction, int id1, int id2, double dash,
                    const std::vector<QZ_VECTOR_t> &points) {
  // The attribute is created empty and then filled field by field: integers in field 0, doubles in
  // field 1, points in field 2. A failed ASSERT leaves only this helper, so the calling test
  // carries on.
  int def = 0;
  ASSERT_EQ(KrMGetGraphicBendAttributeDef(&def), 0);
  QZ_tag_t a = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(face, def, &a), 0);
  const int ints[7] = {1, kind, 0, count, direction, id1, id2};
  const double doubles[2] = {0, dash};
  ASSERT_EQ(QZ_ATTRIB_set_ints(a, 0, 7, ints), 0);
  ASSERT_EQ(QZ_ATTRIB_set_doubles(a, 1, 2, doubles), 0);
  ASSERT_EQ(QZ_ATTRIB_set_vectors(a, 2, static_cast<int>(points.size()), points.data()), 0);
}

struct Segment {
  double x0, y0, x1, y1;
};
// Gives the start and end of a curve in plane coordinates. It uses EXPECT because ASSERT needs a
// function that returns void.
Segment Ends(const TWSMFlatPatternCurve &c) {
  TWG2DCurveHolder h{c.curve->curve, c.curve->type};
  double s[2], e[2];
  EXPECT_EQ(TWG2DCurveEnds(h, s, e), TWG_OK);
  return {s[0], s[1], e[0], e[1]};
}

// Releases the generated curves when it goes out of scope, also when a failed ASSERT ends the test
// early. Tests that generate more than once open a block for each call so that each starts with an
// empty vector.
struct Curves {
  TWSMFlatPatternCurveVector v;
  ~Curves() { TWSMReleaseFlatPatternCurves(&v); }
};

// Makes a string of the name so that keys are compared by their text, not by pointer.
std::u16string Key(const TWSMNameValuePair &p) { return std::u16string(p.name.text); }

TEST(GraphicBendLines, ADividedBendDrawsItsInnerLinesAsDashesAtTheirEnds) {
  const smfix::Plate p = smfix::MakePlate(20, 10, 1);
  // Three lines across the plate at x = -5, 0, 5, y from -5 to 5; no dash length given.
  PutGraphicBend(p.bottom, 53, 3, 0, 0, 0, 0.0,
                 {{{-5, -5, 0}}, {{0, -5, 0}}, {{5, -5, 0}}, {{-5, 5, 0}}, {{0, 5, 0}}, {{5, 5, 0}}});
  // The points hold the three starts first and then the three ends, so line i runs from point i to
  // point i + 3: the first from (-5, -5) to (-5, 5).
  const TWSMLayerPlane top = Top();
  Curves c;
  ASSERT_TRUE(TWSMGenerateAndPackBendCenterlineInformation(p.body, p.bottom, &top, {}, TWWideString(), &c.v));
  // Three lines give four curves: the outer two are drawn whole, and the middle one becomes a dash
  // at each end.
  ASSERT_EQ(c.v.size(), 4u);
  for (const auto &r : c.v) {
    EXPECT_EQ(r.kind, 9);
    EXPECT_EQ(r.code, 8);
    EXPECT_TRUE(r.values.empty());
  }
  const Segment first = Ends(c.v[0]), head = Ends(c.v[1]), tail = Ends(c.v[2]), last = Ends(c.v[3]);
  EXPECT_NEAR(first.x0, -5, 1e-12);
  EXPECT_NEAR(first.y1 - first.y0, 10, 1e-12);
  EXPECT_NEAR(last.x0, 5, 1e-12);
  EXPECT_NEAR(head.y0, -5, 1e-12);
  // With a dash length of 0 the generator falls back on 0.00635, so the head dash runs from y = -5
  // to -4.99365 and the tail dash from 4.99365 to 5.
  EXPECT_NEAR(head.y1, -5 + 0.00635, 1e-12);
  EXPECT_NEAR(tail.y0, 5 - 0.00635, 1e-12);
  EXPECT_NEAR(tail.y1, 5, 1e-12);
  EXPECT_NEAR(head.x0, 0, 1e-12);
}

TEST(GraphicBendLines, ADividedBendOfOneLineDrawsItWhole) {
  const smfix::Plate p = smfix::MakePlate(20, 10, 1);
  PutGraphicBend(p.bottom, 53, 1, 0, 0, 0, 0.5, {{{2, -5, 0}}, {{2, 5, 0}}});
  const TWSMLayerPlane top = Top();
  Curves c;
  ASSERT_TRUE(TWSMGenerateAndPackBendCenterlineInformation(p.body, p.bottom, &top, {}, TWWideString(), &c.v));
  // The only line is both first and last, yet it is drawn once, and the dash length of 0.5 has no
  // effect: the curve is 10 long.
  ASSERT_EQ(c.v.size(), 1u);
  const Segment s = Ends(c.v[0]);
  EXPECT_NEAR(std::fabs(s.y1 - s.y0), 10, 1e-12);
}

TEST(GraphicBendLines, ACentreLineTakesTheValuesOfItsTableEntryOrIsLeftOut) {
  const smfix::Plate p = smfix::MakePlate(20, 10, 1);
  // Two attributes of the same definition sit on one face, and both are drawn. They differ in
  // direction, ids and x position, so each result can be told apart.
  PutGraphicBend(p.bottom, 141, 0, 2, 11, 12, 0, {{{1, -5, 0}}, {{1, 5, 0}}});
  PutGraphicBend(p.bottom, 141, 0, 0, 21, 22, 0, {{{3, -5, 0}}, {{3, 5, 0}}});
  const TWSMLayerPlane top = Top();
  {
    // An empty table means no filtering: both lines are drawn, without values.
    Curves c;
    ASSERT_TRUE(TWSMGenerateAndPackBendCenterlineInformation(p.body, p.bottom, &top, {}, TWWideString(), &c.v));
    ASSERT_EQ(c.v.size(), 2u);
    EXPECT_EQ(c.v[0].kind, 18);
    EXPECT_EQ(c.v[0].code, 2);  // direction 2
    EXPECT_EQ(c.v[1].code, 1);
    EXPECT_TRUE(c.v[0].values.empty());
  }
  // Once the table has entries, a centre line of this kind is drawn only if one matches its ids.
  // The second line finds 21 and 22 in table[1]; the first, with 11 and 12, finds nothing.
  TWSMBendTable table(2);
  table[0].graphicBendId1 = 99;  // matches nothing
  table[1].graphicBendId1 = 21;
  table[1].graphicBendId2 = 22;
  table[1].radius = 2.5;
  table[1].angle = 0.75;
  {
    Curves c;
    ASSERT_TRUE(
        TWSMGenerateAndPackBendCenterlineInformation(p.body, p.bottom, &top, table, TWWideString("STEEL"), &c.v));
    ASSERT_EQ(c.v.size(), 1u);  // the first centre line has no entry
    const TWSMNameValueList &v = c.v[0].values;
    // The material passed in doesn't appear among these six values, whereas a deformed bend lists
    // it as a seventh.
    ASSERT_EQ(v.size(), 6u);
    const char16_t *keys[] = {u"SEQUENCE",    u"BEND_ANGLE_FLAT", u"BEND_ANGLE",
                              u"BEND_RADIUS", u"BEND_FACTOR",     u"THICKNESS"};
    for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(Key(v[i]), keys[i]);
    // The sequence is the zero-based index of the matching table entry, not of the drawn curve,
    // which is number 0 here.
    EXPECT_EQ(v[0].value.i, 1);
    EXPECT_EQ(v[1].value.d, -0.75);  // code 1: the angle negated
    EXPECT_EQ(v[2].value.d, -0.75);
    EXPECT_EQ(v[3].value.d, 2.5);
    EXPECT_EQ(v[4].value.d, 0.0);
    EXPECT_EQ(v[5].value.d, 0.0);
  }
}

TEST(GussetLines, StrikeLinesOfGussetsAreCodedByTheLayerOfTheirFaces) {
  const smfix::Plate p = smfix::MakePlate(20, 10, 1);
  KrStrikeLineInfo gusset;
  gusset.featureType = 140;
  gusset.kind = 3;
  // The strike line runs from the origin to (4, 0, 0); the copies below start from these points.
  for (int i = 0; i < 3; ++i) gusset.point1[i] = gusset.point2[i] = 0;
  gusset.point2[0] = 4;
  TAG_LIST bottom, top;
  bottom.add(p.bottom);
  top.add(p.top);
  ASSERT_EQ(KrSetStrikeLineAttributesOnFaces(bottom, gusset), 0);
  KrStrikeLineInfo other = gusset;
  // The line on the top face is moved to y = 2, so its position later proves which face the second
  // curve came from.
  other.occurrence = 1;
  other.point1[1] = other.point2[1] = 2;
  ASSERT_EQ(KrSetStrikeLineAttributesOnFaces(top, other), 0);
  // Same line and face as the gusset but another kind, so it must be filtered out: three strike
  // lines are written and two are drawn.
  KrStrikeLineInfo flange = gusset;
  flange.kind = 1;
  ASSERT_EQ(KrSetStrikeLineAttributesOnFaces(bottom, flange), 0);

  const TWSMLayerPlane plane = Top();
  Curves c;
  ASSERT_TRUE(TWSMGenerateAndPackGussetCenterlineInformation(p.body, p.bottom, &plane, &c.v));
  ASSERT_EQ(c.v.size(), 2u);
  EXPECT_EQ(c.v[0].kind, 9);
  EXPECT_EQ(c.v[0].code, 4);  // on the flat face's layer
  // The top face lies on the other layer from the flat face p.bottom, which turns code 4 into 3.
  EXPECT_EQ(c.v[1].code, 3);
  const Segment s = Ends(c.v[1]);
  EXPECT_NEAR(s.y0, 2, 1e-12);
  EXPECT_NEAR(s.x1 - s.x0, 4, 1e-12);
}

TEST(GussetLines, APartWithoutStrikeLinesDrawsNothing) {
  const smfix::Plate p = smfix::MakePlate(20, 10, 1);
  const TWSMLayerPlane plane = Top();
  Curves c;
  // Finding nothing to draw counts as success; callers have to look at the vector to tell.
  EXPECT_TRUE(TWSMGenerateAndPackGussetCenterlineInformation(p.body, p.bottom, &plane, &c.v));
  EXPECT_TRUE(c.v.empty());
}

}  // namespace

namespace {

// The developed L-bracket with its layer-1 strip a deformed bend starting from the flange x < 0.
smfix::LBracket DevelopedDeformedBend() {
  smfix::LBracket l = smfix::MakeDevelopedLBracket();
  int attribute = 0;
  EXPECT_TRUE(TWGetSMBendAttributeTag(l.outerBend, &attribute));
  EXPECT_EQ(TWSMFABAttrSetAttribType(&attribute, TWSMFABDeformBend, 1), 0);
  return l;
}

// Evaluates the point at one parameter; with no derivatives requested, a single vector is room
// enough for the result.
QZ_VECTOR_t At(int curve, double t) {
  QZ_VECTOR_t p{};
  EXPECT_EQ(QZ_CURVE_eval(curve, t, 0, &p), 0);
  return p;
}

TEST(DeformedBendCenterCurve, TheFirstEdgeOffsetHalfwayAcrossAndTrimmedToTheFace) {
  const smfix::LBracket l = DevelopedDeformedBend();
  int curve = 0, hasCurve = 0;
  double interval[2] = {};
  ASSERT_TRUE(TWSMGetDeformedBendCenterCurve(l.outerBend, &curve, interval, &hasCurve));
  ASSERT_EQ(hasCurve, 1);
  // The curve itself is not cut to the face. Its ends are found by evaluating it at the two
  // interval parameters.
  const QZ_VECTOR_t a = At(curve, interval[0]), b = At(curve, interval[1]);
  const double half = smfix::DevelopedBendLength() / 2;
  EXPECT_NEAR(a.coord[0], half, 1e-6);
  EXPECT_NEAR(b.coord[0], half, 1e-6);
  // The direction of the line isn't fixed, so the length is taken as an absolute value and the
  // lower end as a minimum: y runs from 0 to 10 either way.
  EXPECT_NEAR(std::fabs(b.coord[1] - a.coord[1]), 10, 1e-6);
  EXPECT_NEAR(std::min(a.coord[1], b.coord[1]), 0, 1e-6);
  // A face that is no deformed bend has none.
  ASSERT_TRUE(TWSMGetDeformedBendCenterCurve(l.outerFlat1, &curve, interval, &hasCurve));
  // The call succeeds for such a face too, so its return value alone doesn't say there is a curve;
  // hasCurve must be checked before curve and interval are used.
  EXPECT_EQ(hasCurve, 0);
}

TEST(DeformedBendLines, DrawnWithTheirEntrysValuesAndMaterialOrLeftOut) {
  const smfix::LBracket l = DevelopedDeformedBend();
  const TWSMLayerPlane top = Top();
  {
    Curves c;
    ASSERT_TRUE(TWSMGenerateAndPackBendCenterlineInformation(l.body, l.outerFlat1, &top, {}, TWWideString(), &c.v));
    ASSERT_EQ(c.v.size(), 1u);
    EXPECT_EQ(c.v[0].kind, 18);
    EXPECT_EQ(c.v[0].code, 1);  // an outer-side bend seen from layer 1
    EXPECT_TRUE(c.v[0].values.empty());
    const Segment s = Ends(c.v[0]);
    EXPECT_NEAR(s.x0, smfix::DevelopedBendLength() / 2, 1e-6);
  }
  // The entry has a radius and an angle but no bend id yet. A deformed bend without a matching
  // entry is left out, even if it is the only bend.
  TWSMBendTable table(1);
  table[0].radius = 2;
  table[0].angle = 1.25;
  {
    Curves c;  // no entry carries the bend's id
    ASSERT_TRUE(TWSMGenerateAndPackBendCenterlineInformation(l.body, l.outerFlat1, &top, table, TWWideString(), &c.v));
    EXPECT_TRUE(c.v.empty());
  }
  // Deformed bends are matched by the id read from the bend face. Filling it in makes the same
  // table match, and the line comes back with its values.
  ASSERT_EQ(TWSMGetSMID(l.outerBend, &table[0].smId), 0);
  {
    Curves c;
    ASSERT_TRUE(
        TWSMGenerateAndPackBendCenterlineInformation(l.body, l.outerFlat1, &top, table, TWWideString("STEEL"), &c.v));
    ASSERT_EQ(c.v.size(), 1u);
    const TWSMNameValueList &v = c.v[0].values;
    ASSERT_EQ(v.size(), 7u);
    const char16_t *keys[] = {u"SEQUENCE",    u"BEND_ANGLE_FLAT", u"BEND_ANGLE", u"BEND_RADIUS",
                              u"BEND_FACTOR", u"MATERIAL",        u"THICKNESS"};
    for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(Key(v[i]), keys[i]);
    EXPECT_EQ(v[0].value.i, 0);
    // Code 1 negates the angle, so the 1.25 of the entry is reported as -1.25.
    EXPECT_EQ(v[1].value.d, -1.25);
    EXPECT_EQ(std::u16string(v[5].value.text), u"STEEL");
  }
}

}  // namespace

namespace {

// Modelled bends get their centre line through the trimmed line of a bend face.
TEST(BendLines, EachModelledBendCodedByItsDirectionAsTheFlatFacesLayerSeesIt) {
  // The bend keeps its modelled type here, as it isn't changed to a deformed bend the way
  // DevelopedDeformedBend does it.
  const smfix::LBracket l = smfix::MakeDevelopedLBracket();
  const TWSMLayerPlane top = Top();
  const struct {
    QZ_tag_t flatFace;
    int code;
  } cases[] = {{l.outerFlat1, 1}, {l.innerFlat1, 2}};  // the layer-1 bend lies on the outer side
  for (const auto &c : cases) {
    Curves curves;
    ASSERT_TRUE(TWSMGenerateAndPackBendCenterlineInformation(l.body, c.flatFace, &top, {}, TWWideString(), &curves.v));
    // Each bend has a face on both layers but gives one curve. The flat face changes only its
    // code, 1 or 2; the position checked below is the same for both.
    ASSERT_EQ(curves.v.size(), 1u);
    EXPECT_EQ(curves.v[0].kind, 18);
    EXPECT_EQ(curves.v[0].code, c.code);
    EXPECT_TRUE(curves.v[0].values.empty());
    const Segment s = Ends(curves.v[0]);
    EXPECT_NEAR(s.x0, smfix::DevelopedBendLength() / 2, 1e-6);
    EXPECT_NEAR(std::fabs(s.y1 - s.y0), 10, 1e-6);
  }
  // A table that matches nothing leaves the modelled bend without values.
  TWSMBendTable table(1);
  // Unlike graphic and deformed bends, a modelled bend is still drawn when no entry matches; it
  // only loses its values.
  Curves curves;
  ASSERT_TRUE(TWSMGenerateAndPackBendCenterlineInformation(l.body, l.outerFlat1, &top, table, TWWideString(), &curves.v));
  ASSERT_EQ(curves.v.size(), 1u);
  EXPECT_TRUE(curves.v[0].values.empty());
}

}  // namespace

}  // namespace centre_lines_test
