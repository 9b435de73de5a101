/*
 * Checks who owns what in the records of a flat pattern. Curve records are copied with their curve
 * pointer shared and their values separate, while name-value pairs and bend table entries
 * duplicate what they point to. One test fills a typed curve through the kernel projection and the
 * record copy; the others build their records by hand and compare pointers as well as contents,
 * since equal contents alone would not tell a shared pointer from a copy.
 */
#include "flatpattern/flat_pattern_records.h"

#include <gtest/gtest.h>

#include <string>

namespace flat_pattern_records_test {

namespace {

std::u16string Text(const char16_t *t) { return t ? std::u16string(t) : std::u16string(); }

TEST(FlatPatternCurveRecord, ACopySharesTheCurveButNotTheValues) {
  const double a[3] = {0, 0, 0}, b[3] = {3, 4, 0};
  TWGCurve line;
  ASSERT_EQ(TWGMakeLine(a, b, &line), TWG_OK);
  TWPlaneFrame plane{};
  plane.normal[2] = plane.xdir[0] = 1;
  TWG2DCurveHolder holder{};
  ASSERT_EQ(TWGProjectCurveTo2D(line, plane, 0.001, &holder), TWG_OK);
  // Allocated with new because the vector's release further down disposes of it, so nothing here
  // deletes it.
  auto *curve = new TWSMTypedCurve{};
  ASSERT_EQ(TWSMCopyCurveRecord(&holder, curve), 1);

  TWSMFlatPatternCurveVector curves;
  curves.push_back({TWSM_LINE_BEND_CENTRE, 2, curve, {}});
  curves.push_back(curves.front());
  curves.back().values.emplace_back("SEQUENCE", int32_t{4});
  EXPECT_TRUE(curves.front().values.empty());
  EXPECT_EQ(curves.back().curve, curves.front().curve);
  // Two records, one curve: released once.
  TWSMReleaseFlatPatternCurves(&curves);
  EXPECT_TRUE(curves.empty());
}

TEST(FlatPatternCurveRecord, OnlyTheKnownLettersAreTakenOver) {
  double dummy = 0;
  for (char letter : {'g', 'h', 'p', 's', 't', static_cast<char>(127)}) {
    TWG2DCurveHolder in{&dummy, letter};
    TWSMTypedCurve out{};
    EXPECT_EQ(TWSMCopyCurveRecord(&in, &out), 1) << int(letter);
    EXPECT_EQ(out.curve, &dummy);
  }
  // A letter outside the list returns 0 but is still written to the type, so callers must go by
  // the result and not by what the type holds.
  TWG2DCurveHolder in{&dummy, 'q'};
  TWSMTypedCurve out{};
  EXPECT_EQ(TWSMCopyCurveRecord(&in, &out), 0);
  EXPECT_EQ(out.type, 'q');
}

TEST(NameValuePair, ATextValueIsThePairsOwnCopy) {
  TWWideString material("STEEL");
  TWSMNameValuePair pair("MATERIAL", material);
  material = TWWideString("ALUMINIUM");
  EXPECT_EQ(Text(pair.value.text), u"STEEL");

  TWSMNameValueList list;
  list.push_back(pair);
  EXPECT_NE(list.front().value.text, pair.value.text);
  EXPECT_EQ(Text(list.front().value.text), u"STEEL");
  pair = TWSMNameValuePair("THICKNESS", 0.0);  // the old text goes with the old value
  EXPECT_EQ(pair.type, TWSM_VALUE_DOUBLE);
  EXPECT_EQ(Text(list.front().value.text), u"STEEL");
}

TEST(BendTableEntry, AssignmentCopiesEverythingAndItsOwnCurve) {
  TWSMBendTableEntry a;
  a.radius = 2;
  a.angle = 1.5;
  a.graphicBendId1 = 7;
  a.smId = {3, 4};
  a.firstList.add(1000001);
  a.curve = new TWGCurve{};
  a.curve->kind = TWG_CURVE_LINE;
  // Copying onto itself must not free the curve before it is read, so the pointer has to survive
  // as well as the numbers.
  a = a;  // to itself: nothing changes
  EXPECT_EQ(a.radius, 2);
  ASSERT_NE(a.curve, nullptr);

  TWSMBendTableEntry b(a);
  EXPECT_EQ(b.radius, 2);
  EXPECT_EQ(b.angle, 1.5);
  EXPECT_EQ(b.graphicBendId1, 7);
  EXPECT_EQ(b.smId.word1, 4);
  EXPECT_EQ(b.firstList.valid_count(), 1);
  ASSERT_NE(b.curve, nullptr);
  EXPECT_NE(b.curve, a.curve);
  EXPECT_EQ(b.curve->kind, TWG_CURVE_LINE);

  TWSMBendTableEntry none;
  b = none;  // an entry without a curve leaves none
  EXPECT_EQ(b.curve, nullptr);
  b.Reset();
  EXPECT_EQ(b.radius, 0);
  EXPECT_EQ(b.firstList.valid_count(), 0);
}

}  // namespace

}  // namespace flat_pattern_records_test
