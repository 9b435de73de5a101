/*
 * Turns hand-made 2D curve records into kernel curves through the flat-pattern export and checks
 * the arrays that come back, both on success and after a failure half way. Input records and
 * output arrays belong to two small holders whose destructors release them, so a failed ASSERT
 * that leaves a test early still frees them. Two further groups check the copying of a typed 2D
 * curve and the evaluation of a 3D curve at its start or middle. The failure test also relies on
 * the order in which the session hands out tags.
 */
#include "api/flat_curve_export.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "geomlib/geomlib_curves.h"
#include "tinsmith/zb_api.h"

namespace flat_curve_export_test {

namespace {

// A record of the letter holding the curve record; the vector's release frees both.
template <class T>
TWSMFlatPatternCurve Record(char letter, T *curve, int kind, int code) {
  // The letter is what later tells the type of the curve record, as the template takes any T
  // without checking. Letter and T must therefore agree, or the record is read and released as
  // something else.
  TWSMFlatPatternCurve r;
  r.kind = kind;
  r.code = code;
  r.curve = new TWSMTypedCurve{letter, curve};
  return r;
}

struct Records {
  TWSMFlatPatternCurveVector v;
  ~Records() { TWSMReleaseFlatPatternCurves(&v); }
};

// The braces zero the whole transform, so the diagonal and the scale have to be set to 1. With it
// the exported curves keep their 2D coordinates at z = 0 and can be compared directly.
TWTmat Identity() {
  TWTmat t{};
  t.matrix.m[0][0] = t.matrix.m[1][1] = t.matrix.m[2][2] = 1;
  t.scale = 1;
  return t;
}

// The count starts at 77, a number no test expects, so a count the export never wrote would be
// noticed.
struct Out {
  int32_t *curves = nullptr, *kinds = nullptr, *codes = nullptr, count = 77, transform = 0;
  double *intervals = nullptr;
  int32_t Export(const TWSMFlatPatternCurveVector &records) {
    return TWExportFlatPatternCurves(records, Identity(), &curves, &intervals, &kinds, &codes, &count, &transform);
  }
  // This also runs after a failed export, when the four pointers are null, and the release must
  // answer 0 then too.
  ~Out() { EXPECT_EQ(ZB_api_free_flat_pattern_curves_memory((void **)&curves, (void **)&intervals, (void **)&kinds, (void **)&codes), 0); }
};

TEST(FlatCurveExport, EveryLetterBecomesAKernelCurveWithItsEndsKindAndCode) {
  Records r;
  r.v.push_back(Record('s', new TWG2DLine{{1, 2}, {0.6, 0.8}, 0, 5}, 9, 5));
  r.v.push_back(Record('t', new TWG2DArc{{0, 0}, {1, 0}, 2, -1, 0, M_PI / 2}, 10, 6));
  r.v.push_back(Record('h', new TWG2DConic{{3, 3}, {0, 4}, {-2, 0}, 0, 2 * M_PI}, 9, 4));
  // The two vectors are not square to each other (3 * 1 + 1 * 2 = 5), and the range 0.3 to 2.0
  // starts away from zero, so neither can be assumed by the conversion.
  r.v.push_back(Record('g', new TWG2DConic{{0, 0}, {3, 1}, {1, 2}, 0.3, 2.0}, 9, 3));
  r.v.push_back(Record('p', new TWG2DPolyline{{0, 0, 1, 0, 1, 1}}, 18, 1));
  // Order 3 with three points, (0, 0), (1, 2) and (2, 0), needs 3 + 3 = 6 knots, which is the
  // length of the knot list.
  r.v.push_back(Record(char(127), new TWG2DBCurve{3, {0, 0, 1, 2, 2, 0}, {}, {0, 0, 0, 1, 1, 1}, 0, 1}, 9, 0));
  Out out;
  ASSERT_EQ(out.Export(r.v), 0);
  ASSERT_EQ(out.count, 6);
  EXPECT_NE(out.transform, 0);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(out.kinds[i], r.v[i].kind);
    EXPECT_EQ(out.codes[i], r.v[i].code);
    double a[2], b[2];
    // The expected ends come from the 2D library's reading of the same record, so the test
    // compares two independent evaluations and needs no table of points.
    ASSERT_EQ(TWG2DCurveEnds(TWG2DCurveHolder{r.v[i].curve->curve, r.v[i].curve->type}, a, b), TWG_OK);
    QZ_VECTOR_t p[1];
    for (int end = 0; end < 2; ++end) {
      // The intervals hold two parameters per curve, start then end: curve 3 has them at 6 and 7.
      // With 0 derivatives asked for, one vector is enough for the answer.
      ASSERT_EQ(QZ_CURVE_eval(out.curves[i], out.intervals[2 * i + end], 0, p), 0) << i;
      const double *want = end ? b : a;
      EXPECT_NEAR(p[0].coord[0], want[0], 1e-9) << i << " " << end;
      EXPECT_NEAR(p[0].coord[1], want[1], 1e-9) << i << " " << end;
      EXPECT_NEAR(p[0].coord[2], 0, 1e-12);
    }
  }
}

TEST(FlatCurveExport, ARecordWithoutCurveEndsTheListWithoutFailure) {
  Records r;
  r.v.push_back(Record('s', new TWG2DLine{{0, 0}, {1, 0}, 0, 5}, 9, 5));
  // The empty record stops the export, so the good line after it is not exported either and the
  // count is 1, not 2. The release in Records has to cope with this record as well.
  r.v.push_back(TWSMFlatPatternCurve{});
  r.v.push_back(Record('s', new TWG2DLine{{0, 1}, {1, 0}, 0, 5}, 9, 5));
  Out out;
  ASSERT_EQ(out.Export(r.v), 0);
  EXPECT_EQ(out.count, 1);
  EXPECT_NE(out.curves, nullptr);
}

TEST(FlatCurveExport, AFailureAfterSomeCurvesLeavesNothingBehind) {
  Records r;
  r.v.push_back(Record('s', new TWG2DLine{{0, 0}, {1, 0}, 0, 5}, 9, 5));
  r.v.push_back(Record('s', new TWG2DLine{{0, 1}, {1, 0}, 0, 5}, 9, 5));
  r.v.push_back(Record('s', new TWG2DLine{{0, 2}, {0, 0}, 0, 5}, 9, 5));  // no direction
  // Tags are handed out upward: whatever the export makes comes after this probe.
  QZ_LINE_sf_t sf{};
  sf.basis_set.axis.coord[0] = 1;
  QZ_tag_t probe = 0;
  ASSERT_EQ(QZ_LINE_create(&sf, &probe), 0);
  Out out;
  EXPECT_NE(out.Export(r.v), 0);
  // The count still tells how many curves were made before the failure, though the arrays are
  // gone. A caller must go by the status and not loop over the count.
  EXPECT_EQ(out.count, 2);
  EXPECT_EQ(out.curves, nullptr);
  EXPECT_EQ(out.intervals, nullptr);
  EXPECT_EQ(out.kinds, nullptr);
  EXPECT_EQ(out.codes, nullptr);
  EXPECT_EQ(out.transform, 0);
  // Four tags past the probe cover the two curves made before the failure and leave room for two
  // more entities. The flag starts as true, so an answer that was never written would fail the
  // check.
  for (QZ_tag_t t = probe + 1; t <= probe + 4; ++t) {
    QZ_logical_t is = QZ_LOGICAL_true;
    EXPECT_EQ(QZ_ENTITY_is(t, &is), 0);
    EXPECT_FALSE(is) << t - probe;
  }
  EXPECT_EQ(QZ_ENTITY_delete(1, &probe), 0);
}

TEST(FlatCurveExport, TheExportRefusesAMissingTransformPointerBeforeAllocating) {
  int32_t *curves = nullptr, *kinds = nullptr, *codes = nullptr, count = 0, detail = 0;
  double *intervals = nullptr;
  EXPECT_EQ(ZB_api_get_flat_pattern_curves(0, 0, 0, 0, &detail, &curves, &intervals, &kinds, &codes, &count, nullptr),
            900);
  EXPECT_EQ(curves, nullptr);
  EXPECT_EQ(intervals, nullptr);
  EXPECT_EQ(kinds, nullptr);
  EXPECT_EQ(codes, nullptr);
}

TEST(FlatCurveExport, CopiesTakeEveryLetterAndRefuseUnknownOnes) {
  TWG2DPolyline poly{{0, 0, 1, 0}};
  TWG2DConic closed{{0, 0}, {1, 0}, {0, 1}, 0, 2 * M_PI};
  for (TWSMTypedCurve from : {TWSMTypedCurve{'p', &poly}, TWSMTypedCurve{'h', &closed}}) {
    TWSMTypedCurve to{};
    // The copy answers 1 for success and 0 for refusal, the reverse of the status codes elsewhere
    // in these tests.
    ASSERT_EQ(TWCopyCurve2D(&from, &to), 1);
    EXPECT_EQ(to.type, from.type);
    ASSERT_NE(to.curve, nullptr);
    EXPECT_NE(to.curve, from.curve);
    // The holder takes the curve first and the letter second, the other way round from the typed
    // curve. Only the copy is released; the sources are locals.
    TWG2DCurveHolder h{to.curve, to.type};
    TWGRelease2DCurve(&h);
  }
  TWSMTypedCurve odd{'z', &poly}, to{};
  EXPECT_EQ(TWCopyCurve2D(&odd, &to), 0);
  EXPECT_EQ(to.curve, nullptr);
}

struct Evaluation {
  const char *what;
  TWCurveEntry entry;
  bool middle;
  double point[3], tangent[3];
};

TEST(CurveEvaluation, StartOrMiddleOfEachKind) {
  TWGCurve line{};
  const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
  ASSERT_EQ(TWGMakeLine(a, b, &line), TWG_OK);
  const double centre[3] = {0, 0, 0}, z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
  TWGConic circle{}, arc{};
  ASSERT_EQ(TWGMakeClosedConic(centre, z, x, 2, 1, &circle), TWG_OK);
  const double from[3] = {0, -2, 0}, to[3] = {0, 2, 0};  // the right half, through (2, 0, 0)
  // Counterclockwise about z the arc runs from -90 to 90 degrees, so its middle is at 0 degrees,
  // the point (2, 0, 0).
  ASSERT_EQ(TWGMakeConicArc(centre, z, x, 2, 1, from, to, &arc), TWG_OK);
  // A straight cubic from (0, 0, 0) to (3, 0, 0), its knots from 2 to 4.
  TWGBCurve cubic;
  // Four points of order 4 need eight knots. The points are evenly spaced, so the middle parameter
  // 3 gives x = 1.5; knots starting at 2 catch an evaluation that takes the range as 0 to 1.
  cubic.order = 4;
  cubic.points = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0};
  cubic.knots = {2, 2, 2, 2, 4, 4, 4, 4};
  // The byMode entry differs from the plain line in its last number, 2 instead of 0, and must give
  // the middle even with the flag false.
  const TWCurveEntry lineEntry{{&line, TWG_CURVE_LINE}, 1, 0}, circleEntry{{&circle, TWG_CURVE_CLOSED_CONIC}, 1, 0},
      arcEntry{{&arc, TWG_CURVE_CONIC_ARC}, 1, 0}, cubicEntry{{&cubic, TWG_CURVE_BCURVE}, 1, 0},
      byMode{{&line, TWG_CURVE_LINE}, 1, 2};
  const Evaluation cases[] = {
      {"line start", lineEntry, false, {0, 0, 0}, {1, 0, 0}},
      {"line middle", lineEntry, true, {5, 0, 0}, {1, 0, 0}},
      {"middle by the mode", byMode, false, {5, 0, 0}, {1, 0, 0}},
      {"circle start", circleEntry, false, {2, 0, 0}, {0, 1, 0}},
      {"circle middle", circleEntry, true, {-2, 0, 0}, {0, -1, 0}},
      {"arc start", arcEntry, false, {0, -2, 0}, {1, 0, 0}},
      {"arc middle", arcEntry, true, {2, 0, 0}, {0, 1, 0}},
      {"spline start", cubicEntry, false, {0, 0, 0}, {1, 0, 0}},
      {"spline middle", cubicEntry, true, {1.5, 0, 0}, {1, 0, 0}},
  };
  for (const Evaluation &c : cases) {
    double p[3], t[3];
    // Tangents are expected at unit length whatever the curve's size: the line is 10 long and the
    // circle has radius 2, yet both give length 1.
    ASSERT_EQ(TWEvaluateCurveAtStartOrMiddle(c.entry, p, t, c.middle), 0) << c.what;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(p[i], c.point[i], 1e-9) << c.what;
      EXPECT_NEAR(t[i], c.tangent[i], 1e-6) << c.what;
    }
  }
}

// A count of 0 succeeds without touching the outputs, so a caller must not read the point after
// it. The 7s make that visible.
TEST(CurveEvaluation, AnEntryCountingNothingIsNotReadAndAnUnknownKindFails) {
  double p[3] = {7, 7, 7}, t[3] = {7, 7, 7};
  TWGCurve line{};
  EXPECT_EQ(TWEvaluateCurveAtStartOrMiddle(TWCurveEntry{{&line, TWG_CURVE_LINE}, 0, 0}, p, t, true), 0);
  EXPECT_EQ(p[0], 7);
  EXPECT_EQ(t[2], 7);
  // The failure code is the Windows E_FAIL, which is -2147467259 as a signed int, hence the cast
  // before comparing.
  EXPECT_EQ(TWEvaluateCurveAtStartOrMiddle(TWCurveEntry{{&line, TWG_CURVE_ARC}, 1, 0}, p, t, false),
            static_cast<int>(0x80004005u));
  EXPECT_EQ(TWEvaluateCurveAtStartOrMiddle(TWCurveEntry{{nullptr, TWG_CURVE_LINE}, 1, 0}, p, t, false),
            static_cast<int>(0x80004005u));
}

}  // namespace

}  // namespace flat_curve_export_test
