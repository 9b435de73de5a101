/*
 * Exercises the hidden-line collector without rendering a model: hand-written segment streams go
 * into the global TWVHL callbacks, and the tests read the lines, curves and segments that end up
 * in the renderer's entity item. A stream opens the entity, sends whole lines (open, geometry,
 * visibility, close) and closes the entity before its results are checked. The callbacks take no
 * renderer argument; they reach the current one, so a renderer must be alive before a stream
 * starts. Further tests call the geometry converter, the option filler, the render entry and the
 * view snapping directly.
 */
#include "flatpattern/hidden_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/common.h"

namespace hidden_line_test {

namespace {

// Feeds one graphical-output stream to the callbacks as the kernel's renderer would.
struct Stream {
  // The callbacks share this code and the struct does not reset it between calls, so a check after
  // the entity is closed sees what the callbacks left there.
  int failure = 0;
  void Open(int type, std::vector<int> tags, std::vector<int> lineTypes = {}) {
    TWVHLOpenSegment(type, int(tags.size()), tags.data(), 0, nullptr, int(lineTypes.size()), lineTypes.data(),
                     &failure);
  }
  void Output(int type, std::vector<int> tags, std::vector<double> geometry, std::vector<int> lineTypes) {
    TWVHLOutputSegment(type, int(tags.size()), tags.data(), int(geometry.size()), geometry.data(),
                       int(lineTypes.size()), lineTypes.data(), &failure);
  }
  void Close(int type, std::vector<int> tags) {
    TWVHLCloseSegment(type, int(tags.size()), tags.data(), 0, nullptr, 0, nullptr, &failure);
  }
  // One whole line: open, its geometry, its visibility, close.
  void Line(int type, int tag, int lineType, std::vector<double> geometry, std::vector<int> visibility,
            std::vector<double> points, std::vector<int> extraLineTypes = {}) {
    Open(type, {tag});
    // The line type sits at index 1 and extras start at index 2. For a B-curve the extras {0, 0,
    // 0, 0, 0, 0, 3, 10} therefore put the degree 3 at index 8 and the point count 10 at index 9.
    std::vector<int> lt{0, lineType};
    lt.insert(lt.end(), extraLineTypes.begin(), extraLineTypes.end());
    Output(type, {tag}, geometry, lt);
    // Visibility travels through the same callback as geometry: the split points take the place of
    // the geometry and the visibility codes that of the line types. Empty points leave the segment
    // ends to come from the curve.
    Output(TWVHL_SEGMENT_VISIBILITY, {tag}, points, visibility);
    Close(type, {tag});
  }
};

// Gives each test a fresh renderer holding one entity. A fatal failure in SetUp keeps the test
// body from running, so Item() can dereference its pointer unchecked.
class HiddenLineCollection : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(renderer.Reset(1), 0);
    // AddEntity answers the index of the new entity, not just a status: 0 here is the index Item()
    // asks for. dropHidden is read at this point, so changing it later has no effect on the
    // entity.
    ASSERT_EQ(renderer.AddEntity(kBody, 0, nullptr, nullptr, 0, 0, 0, dropHidden), 0);
  }
  void Begin() { s.Open(TWVHL_SEGMENT_ENTITY, {kBody}, {1}); }
  void End() { s.Close(TWVHL_SEGMENT_ENTITY, {kBody}); }
  CVHLEntityItem &Item() { return *renderer.GetItem(0); }

  // Only a number that ties the stream to the entity: the fixture creates no kernel body for it
  // and its tests never call Render.
  static constexpr int kBody = 1000100;
  int dropHidden = 0;
  // Must be the only live renderer when it is built, since a second one built beside it would
  // receive no output.
  CVHLRenderer renderer;
  Stream s;
};

// The geometry holds 3 + 3 + 1 + 3 + 3 = 13 doubles. One visibility code with no points gives one
// segment, whose ends are the arc's own, (5, 0, 0) and (0, 5, 0).
TEST_F(HiddenLineCollection, OneSubSegmentSpansTheWholeCurve) {
  Begin();
  s.Line(TWVHL_SEGMENT_EDGE_LINE, 7, TWVHL_LINE_CIRCLE_ARC,
         {0, 0, 0, 0, 0, 1, 5, 5, 0, 0, 0, 5, 0},  // centre, axis, radius, start, end
         {TWVHL_VISIBLE, 0}, {});
  End();
  ASSERT_EQ(s.failure, 0);
  ASSERT_EQ(Item().lines.size(), 1u);
  const CVHLLine &line = *Item().lines.begin()->second;
  EXPECT_EQ(line.curve.kind, TWG_CURVE_CONIC_ARC);
  ASSERT_EQ(line.segments.size(), 1u);
  const CVHLSegment &seg = *line.segments[0];
  EXPECT_EQ(seg.flags, TWVHL_SEG_VISIBLE);
  EXPECT_NEAR(seg.start.x, 5, 1e-9);
  EXPECT_NEAR(seg.start.y, 0, 1e-9);
  EXPECT_NEAR(seg.end.x, 0, 1e-9);
  EXPECT_NEAR(seg.end.y, 5, 1e-9);
}

TEST_F(HiddenLineCollection, NonEdgeLinesOfOneTagAreNumberedAfterTheEdgeLine) {
  Begin();
  // The edge line comes last on purpose of the case: it still gets index 0, while the two
  // silhouettes sent before it get 1 and 2.
  for (int type : {TWVHL_SEGMENT_SILHOUETTE, TWVHL_SEGMENT_SILHOUETTE, TWVHL_SEGMENT_EDGE_LINE})
    s.Line(type, 9, TWVHL_LINE_STRAIGHT, {0, 0, 0, 1, 0, 0}, {TWVHL_VISIBLE, 0}, {});
  s.Line(TWVHL_SEGMENT_EDGE_LINE, 12, TWVHL_LINE_STRAIGHT, {0, 1, 0, 1, 1, 0}, {TWVHL_VISIBLE, 0}, {});
  End();
  std::vector<std::pair<int, int>> keys;
  for (const auto &[key, line] : Item().lines) {
    keys.push_back({key.tag, key.index});
    EXPECT_EQ((line->flags & TWVHL_LINE_NON_EDGE) != 0, key.index > 0);
  }
  // The map orders by index before tag, so the edge lines of all tags come ahead of the non-edge
  // ones: {12, 0} stands before {9, 1}.
  EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{9, 0}, {12, 0}, {9, 1}, {9, 2}}));
}

TEST_F(HiddenLineCollection, VisibilityCodesGiveSegmentFlagsAndTheSecondHalfMarks) {
  Begin();
  // For n segments there are 2n codes and n + 1 points. Here n = 3: codes 0 to 2 give the
  // visibility, codes 3 to 5 the marks, and segment i runs from point i to point i + 1. The mark
  // at index 4 = 3 + 1 thus belongs to the middle segment, x 10 to 20.
  s.Line(TWVHL_SEGMENT_EDGE_LINE, 7, TWVHL_LINE_STRAIGHT, {0, 0, 0, 30, 0, 0},
         {TWVHL_VISIBLE, TWVHL_HIDDEN_BY_SELF, TWVHL_INVISIBLE, 0, TWVHL_SECOND_HALF_MARK, 0},
         {0, 0, 0, 10, 0, 0, 20, 0, 0, 30, 0, 0});
  End();
  const CVHLLine &line = *Item().lines.begin()->second;
  ASSERT_EQ(line.segments.size(), 3u);
  EXPECT_EQ(line.segments[0]->flags, TWVHL_SEG_VISIBLE);
  EXPECT_EQ(line.segments[1]->flags, TWVHL_SEG_HIDDEN | TWVHL_SEG_MARK);
  EXPECT_EQ(line.segments[2]->flags, TWVHL_SEG_INVISIBLE);
  EXPECT_DOUBLE_EQ(line.segments[1]->start.x, 10);
  EXPECT_DOUBLE_EQ(line.segments[2]->end.x, 30);
}

TEST_F(HiddenLineCollection, ShortStreamsAreNotReadPastTheirEnds) {
  Begin();
  // Three segments announced, two points given.
  s.Line(TWVHL_SEGMENT_EDGE_LINE, 7, TWVHL_LINE_STRAIGHT, {0, 0, 0, 30, 0, 0},
         {TWVHL_VISIBLE, TWVHL_VISIBLE, TWVHL_VISIBLE, 0, 0, 0}, {0, 0, 0, 10, 0, 0});
  // A B-curve of degree 3 and 10 points with the data of 4.
  std::vector<double> g(4 * 3 + 8, 0.0);
  // Ten points of degree 3 would need 10 * 3 coordinates and 10 + 3 + 1 knots, 44 doubles in all;
  // the stream holds 4 * 3 + 8 = 20. The line is kept, flagged and without segments.
  s.Line(TWVHL_SEGMENT_EDGE_LINE, 8, TWVHL_LINE_BCURVE, g, {TWVHL_VISIBLE, 0}, {}, {0, 0, 0, 0, 0, 0, 3, 10});
  // A complete circle without its radius.
  s.Line(TWVHL_SEGMENT_EDGE_LINE, 9, TWVHL_LINE_CIRCLE, {0, 0, 0, 0, 0, 1}, {TWVHL_VISIBLE, 0}, {});
  End();
  const auto &lines = Item().lines;
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines.at({7, 0})->segments.size(), 1u);  // the first segment had its two points
  for (int tag : {8, 9}) {
    EXPECT_NE(lines.at({tag, 0})->flags & TWVHL_LINE_BAD_GEOMETRY, 0) << tag;
    EXPECT_TRUE(lines.at({tag, 0})->segments.empty()) << tag;
  }
}

// A straight line one double short is treated differently from a short circle or B-curve: it has
// no curve either, but the bad-geometry flag stays clear. Code that looks for missing curves can't
// rely on the flag alone.
TEST_F(HiddenLineCollection, AStraightLineOfFiveDoublesGetsNoCurveAndNoFailureFlag) {
  Begin();
  s.Line(TWVHL_SEGMENT_EDGE_LINE, 7, TWVHL_LINE_STRAIGHT, {0, 0, 0, 1, 0}, {TWVHL_VISIBLE, 0}, {});
  End();
  const CVHLLine &line = *Item().lines.begin()->second;
  EXPECT_EQ(line.curve.curve, nullptr);
  EXPECT_EQ(line.flags & TWVHL_LINE_BAD_GEOMETRY, 0);
}

// With dropHidden at 0 a line survives its close even if its one segment is invisible;
// HiddenLineDropping covers the opposite setting.
TEST_F(HiddenLineCollection, TheFlatPatternKeepsHiddenLines) {
  Begin();
  s.Line(TWVHL_SEGMENT_EDGE_LINE, 7, TWVHL_LINE_STRAIGHT, {0, 0, 0, 1, 0, 0}, {TWVHL_INVISIBLE, 0}, {});
  End();
  EXPECT_EQ(Item().lines.size(), 1u);
}

// A clip plane x = 15 seen along +x: what lies at x <= 15 is behind it and drawn invisible; a
// line crossing it is cut there, a circle crossing it twice in three pieces.
TEST_F(HiddenLineCollection, LinesBehindAClipPlaneAreInvisibleAndCrossingOnesAreCutAtIt) {
  // The view normal is set to the same +x direction as the clip plane's, which makes the smaller x
  // the side behind the plane.
  renderer.view.normal[0] = 1;
  renderer.view.normal[1] = renderer.view.normal[2] = 0;
  ASSERT_EQ(renderer.SetClipPlane({15, 0, 0}, {1, 0, 0}, {0, 1, 0}), 0);
  ASSERT_NE(renderer.clip.face, 0);
  Begin();
  s.Line(TWVHL_SEGMENT_EDGE_LINE, 7, TWVHL_LINE_STRAIGHT, {0, 0, 0, 30, 0, 0}, {TWVHL_VISIBLE, 0}, {});
  s.Line(TWVHL_SEGMENT_EDGE_LINE, 8, TWVHL_LINE_STRAIGHT, {20, 1, 0, 30, 1, 0}, {TWVHL_VISIBLE, 0}, {});
  s.Line(TWVHL_SEGMENT_EDGE_LINE, 9, TWVHL_LINE_STRAIGHT, {0, 2, 0, 10, 2, 0}, {TWVHL_VISIBLE, 0}, {});
  // The circle about (20, 0, 0) of radius 10 crosses x = 15 at y = +-sqrt(75).
  s.Line(TWVHL_SEGMENT_EDGE_LINE, 10, TWVHL_LINE_CIRCLE, {20, 0, 0, 0, 0, 1, 10}, {TWVHL_VISIBLE, 0}, {});
  // A silhouette drawn as a polyline becomes a B-curve; it is cut at the plane as a line is.
  s.Line(TWVHL_SEGMENT_SILHOUETTE, 11, TWVHL_LINE_POLYLINE, {0, 3, 0, 7.5, 3, 0, 15, 3, 0, 22.5, 3, 0, 30, 3, 0},
         {TWVHL_VISIBLE, 0}, {});
  End();
  ASSERT_EQ(s.failure, 0);
  const auto &lines = Item().lines;
  const auto &cut = lines.at({7, 0})->segments;
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_NEAR(cut[0]->start.x, 0, 1e-9);
  EXPECT_NEAR(cut[0]->end.x, 15, 1e-9);
  // Clipping adds the invisible bit to the flags from the stream and does not clear the visible
  // one. To find out whether a piece is drawn, test the invisible bit first.
  EXPECT_EQ(cut[0]->flags, TWVHL_SEG_VISIBLE | TWVHL_SEG_INVISIBLE);
  EXPECT_NEAR(cut[1]->start.x, 15, 1e-9);
  EXPECT_NEAR(cut[1]->end.x, 30, 1e-9);
  EXPECT_EQ(cut[1]->flags, TWVHL_SEG_VISIBLE);
  ASSERT_EQ(lines.at({8, 0})->segments.size(), 1u);
  EXPECT_EQ(lines.at({8, 0})->segments[0]->flags, TWVHL_SEG_VISIBLE);
  ASSERT_EQ(lines.at({9, 0})->segments.size(), 1u);
  EXPECT_EQ(lines.at({9, 0})->segments[0]->flags, TWVHL_SEG_VISIBLE | TWVHL_SEG_INVISIBLE);
  const auto &circle = lines.at({10, 0})->segments;
  ASSERT_EQ(circle.size(), 3u);
  // Pieces meet at the two crossings and at the circle's own start; only the arc through x = 10,
  // between the crossings, is behind.
  int behind = 0, atCrossings = 0;
  for (const auto &piece : circle) {
    const bool invisible = (piece->flags & TWVHL_SEG_INVISIBLE) != 0;
    behind += invisible;
    for (const TWPoint3 &p : {piece->start, piece->end}) {
      const bool crossing = std::fabs(p.x - 15) < 1e-9 && std::fabs(std::fabs(p.y) - std::sqrt(75.0)) < 1e-9;
      atCrossings += crossing;
      if (invisible) { EXPECT_TRUE(crossing) << p.x << " " << p.y; }
    }
  }
  EXPECT_EQ(behind, 1);
  // Three pieces have six ends: two at the circle's own start, which is no crossing, and two at
  // each of the two crossings, which makes four.
  EXPECT_EQ(atCrossings, 4);
  // The silhouette has index 1 although no edge line of tag 11 exists; index 0 stays reserved for
  // an edge line.
  const auto &silhouette = lines.at({11, 1})->segments;
  ASSERT_EQ(silhouette.size(), 2u);
  // The cut is found on an interpolated B-curve, so it is held to 1e-6 and not to the 1e-9 used
  // for the straight line.
  EXPECT_NEAR(silhouette[0]->end.x, 15, 1e-6);
  EXPECT_NE(silhouette[0]->flags & TWVHL_SEG_INVISIBLE, 0);
  EXPECT_EQ(silhouette[1]->flags & TWVHL_SEG_INVISIBLE, 0);
  ASSERT_EQ(renderer.Clear(), 0);
  EXPECT_EQ(renderer.clip.face, 0);
}

class HiddenLineDropping : public HiddenLineCollection {
 protected:
  void SetUp() override {
    // Must come before the base SetUp, which hands the value to AddEntity.
    dropHidden = 1;
    HiddenLineCollection::SetUp();
  }
};

TEST_F(HiddenLineDropping, ALineWithNoVisibleSegmentIsDeletedAtItsClose) {
  Begin();
  s.Line(TWVHL_SEGMENT_EDGE_LINE, 7, TWVHL_LINE_STRAIGHT, {0, 0, 0, 1, 0, 0}, {TWVHL_INVISIBLE, 0}, {});
  s.Line(TWVHL_SEGMENT_EDGE_LINE, 8, TWVHL_LINE_STRAIGHT, {0, 1, 0, 1, 1, 0}, {TWVHL_VISIBLE, 0}, {});
  End();
  ASSERT_EQ(Item().lines.size(), 1u);
  EXPECT_EQ(Item().lines.begin()->first.tag, 8);
}

// Points along a helix-like space curve, all distinct.
std::vector<double> Polyline(int n) {
  std::vector<double> g;
  for (int i = 0; i < n; ++i) {
    // Steps of 0.05 radians take 150 points to 7.45, more than a full turn; the rising z keeps the
    // second turn off the first.
    const double t = 0.05 * i;
    g.insert(g.end(), {20 * std::cos(t), 20 * std::sin(t), t});
  }
  return g;
}

// Distance from p to the B-curve: the nearest of many samples, refined around it.
double DistanceToCurve(const TWGBCurve &c, const double *p) {
  // A B-curve is defined between knots[order - 1] and knots[count]; the knots outside this range
  // only shape the ends, so sampling stays within it.
  const double t0 = c.knots[c.order - 1], t1 = c.knots[c.count()];
  auto dist = [&](double t) {
    double q[3];
    EXPECT_EQ(TWGEvalBCurve(c, t, q), TWG_OK);
    return std::hypot(q[0] - p[0], q[1] - p[1], q[2] - p[2]);
  };
  const int n = 4000;
  double best = t0;
  for (int i = 1; i <= n; ++i)
    if (dist(t0 + (t1 - t0) * i / n) < dist(best)) best = t0 + (t1 - t0) * i / n;
  // The bracket reaches one sample step to either side of the best sample and is clamped, so that
  // a minimum at a curve end is not evaluated outside the range.
  double a = std::max(t0, best - (t1 - t0) / n), b = std::min(t1, best + (t1 - t0) / n);
  for (int i = 0; i < 100; ++i) {
    const double x1 = b - 0.618 * (b - a), x2 = a + 0.618 * (b - a);
    // Golden-section step: the part holding the smaller distance is kept, 0.618 of the bracket. A
    // hundred steps shrink it by about 1e-21, past double precision. This needs a single minimum
    // in the bracket, which the dense sampling before it is there to provide.
    if (dist(x1) < dist(x2)) b = x2; else a = x1;
  }
  return dist(0.5 * (a + b));
}

TEST_F(HiddenLineCollection, PolylinesBecomeOrderFourBCurvesThroughOrNearTheirPoints) {
  // The two sizes lie on either side of the change from interpolation, checked up to 100 points,
  // to fitting.
  for (int n : {100, 150}) {
    const std::vector<double> g = Polyline(n);
    CVHLLine line({7, 1});
    const TWVHLOutput out{TWVHL_SEGMENT_SILHOUETTE, 1, nullptr, int(g.size()), g.data(), 2, nullptr};
    const int types[2] = {0, TWVHL_LINE_POLYLINE};
    TWVHLOutput o = out;
    // The converter reads the line type from index 1, as in a stream, so the two-entry array must
    // be attached before the call.
    o.lineTypes = types;
    TWG3DCurveHolder curve;
    ASSERT_EQ(TWVHLConvertLineGeometry(o, line, TWVHLRenderContext{}, &curve), 0) << n;
    ASSERT_EQ(curve.kind, TWG_CURVE_BCURVE);
    // The holder's pointer is untyped; the cast is valid only because the kind was asserted just
    // before.
    const auto &b = *static_cast<const TWGBCurve *>(curve.curve);
    EXPECT_EQ(b.order, 4);
    // Interpolated points lie on the curve; a fit stays within its tolerance.
    const double tolerance = n <= 100 ? 1e-6 : tw::kPointTolerance;
    // Every seventh point is checked, 15 of 100 and 22 of 150, because each distance costs
    // thousands of curve evaluations.
    for (int i = 0; i < n; i += 7) EXPECT_LT(DistanceToCurve(b, &g[3 * i]), tolerance) << n << " " << i;
    // The converter's curve belongs to the caller, who releases it once for each size.
    TWGRelease3DCurve(&curve);
  }
}

TEST_F(HiddenLineCollection, TheConvertersGiveTheirKinds) {
  struct Case {
    int lineType;
    std::vector<double> geometry;
    std::vector<int> extra;
    int kind;
  };
  // Geometry lengths follow the type. The ellipse has centre, axis, major direction and two radii,
  // and its arc adds start and end points. Three points of degree 2 need 6 knots: 9 + 6 = 15
  // doubles, or 12 + 6 = 18 when each rational point carries a fourth value.
  const std::vector<Case> cases = {
      {TWVHL_LINE_STRAIGHT, {0, 0, 0, 1, 0, 0}, {}, TWG_CURVE_LINE},
      {TWVHL_LINE_CIRCLE, {0, 0, 0, 0, 0, 1, 5}, {}, TWG_CURVE_CLOSED_CONIC},
      {TWVHL_LINE_ELLIPSE, {0, 0, 0, 0, 0, 1, 1, 0, 0, 4, 2}, {}, TWG_CURVE_CLOSED_CONIC},
      {TWVHL_LINE_ELLIPSE_ARC, {0, 0, 0, 0, 0, 1, 1, 0, 0, 4, 2, 4, 0, 0, 0, 2, 0}, {}, TWG_CURVE_CONIC_ARC},
      {TWVHL_LINE_BCURVE, {0, 0, 0, 1, 1, 0, 2, 0, 0, 0, 0, 0, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 2, 3}, TWG_CURVE_BCURVE},
      {TWVHL_LINE_RATIONAL_BCURVE, {1, 0, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 2, 3},
       TWG_CURVE_BCURVE},
  };
  Begin();
  int tag = 20;
  for (const Case &c : cases)
    s.Line(TWVHL_SEGMENT_EDGE_LINE, tag++, c.lineType, c.geometry, {TWVHL_VISIBLE, 0}, {}, c.extra);
  End();
  // Tags are handed out again in the same order, 20 for the first case up to 25 for the last, so
  // both loops must walk the table alike.
  tag = 20;
  for (const Case &c : cases) {
    const CVHLLine &line = *Item().lines.at({tag++, 0});
    EXPECT_EQ(line.curve.kind, c.kind) << c.lineType;
    EXPECT_EQ(line.flags & TWVHL_LINE_BAD_GEOMETRY, 0) << c.lineType;
    EXPECT_EQ(line.segments.size(), 1u) << c.lineType;
  }
}

TEST(HiddenLineRenderer, OptionsFollowTheSwitchesAndTheEntityCount) {
  CVHLRenderer r;
  TWVHLRenderOptions o;
  ASSERT_EQ(r.AddEntity(1000100, 0, nullptr, nullptr, 0, 0, 0, 0), 0);
  r.FillRenderOptions(0, 1, 1, 1, 0, nullptr, 0, 0.0, 0.0, &o);
  EXPECT_EQ(o.switches[15], 20460);  // one entity
  EXPECT_EQ(o.switches[6], 20305);
  EXPECT_EQ(o.switches[7], 20322);
  EXPECT_EQ(o.switches[13], 20441);
  // The precision is not passed in: both double arguments are 0.0 and the filler supplies 0.002
  // itself.
  EXPECT_DOUBLE_EQ(o.precision, 0.002);
  EXPECT_EQ(o.overlap, 21871);
  ASSERT_EQ(r.AddEntity(1000101, 0, nullptr, nullptr, 0, 0, 0, 0), 1);
  r.FillRenderOptions(0, 1, 1, 1, 0, nullptr, 0, 0.0, 0.0, &o);
  // Switch 15 takes 20461 only with more than one entity and the third argument set; the next call
  // clears that argument and gets 20460 with the same two entities.
  EXPECT_EQ(o.switches[15], 20461);
  r.FillRenderOptions(0, 1, 0, 1, 0, nullptr, 0, 0.0, 0.0, &o);
  EXPECT_EQ(o.switches[15], 20460);
}

TEST(HiddenLineRenderer, RenderingNothingAnswersOneAndAKernelFailureFails) {
  CVHLRenderer r;
  ASSERT_EQ(r.Reset(1), 0);
  // An empty renderer answers 1, distinct from both success (0) and TW_E_FAIL, so callers must not
  // treat every nonzero answer as an error.
  EXPECT_EQ(r.Render(0, 1, 1, 1, 0, 0, nullptr, 0, 0.0, 0.0), 1);
  // A tag that is no entity: the kernel refuses it, and the render must not pass for a success.
  ASSERT_EQ(r.AddEntity(1000100, 0, nullptr, nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(r.Render(0, 1, 1, 1, 0, 0, nullptr, 0, 0.0, 0.0), TW_E_FAIL);
}

TEST(HiddenLineRenderer, OnlyTheFirstRendererReceivesOutputAndReleasesIt) {
  // Held by pointer so that it can be destroyed while the second still lives. The second does not
  // move up: the current renderer becomes null, and only a renderer built afterwards could take
  // the place.
  auto first = std::make_unique<CVHLRenderer>();
  CVHLRenderer second;
  EXPECT_EQ(TWVHLCurrentRenderer(), first.get());
  first.reset();
  EXPECT_EQ(TWVHLCurrentRenderer(), nullptr);
  // With no renderer the callbacks clear the failure code and do nothing.
  int failure = 5;
  TWVHLOutputSegment(TWVHL_SEGMENT_EDGE_LINE, 0, nullptr, 0, nullptr, 0, nullptr, &failure);
  EXPECT_EQ(failure, 0);
}

TEST(HiddenLineRenderer, PrincipalViewsSnapAndIsoViewsAreNamed) {
  // Snapping rewrites the vector as well as naming it: the exact comparisons below hold only if
  // the 1e-10 deviations are removed.
  TWVector3 d{1e-10, 1e-10, -1 + 1e-10};
  EXPECT_STREQ(TWVHLSnapViewDirection(&d), "TOP View");
  EXPECT_EQ(d.z, -1.0);
  EXPECT_EQ(d.x, 0.0);
  // The last component differs from the others by about 1e-13, so the iso views are matched within
  // a tolerance, not by equality.
  TWVector3 iso{-0.57735026918966, 0.57735026918966, 0.57735026918956};
  EXPECT_STREQ(TWVHLSnapViewDirection(&iso), "BOTTOM/RIGHT Iso View");
  TWVector3 other{0.6, 0.8, 0};
  EXPECT_STREQ(TWVHLSnapViewDirection(&other), "Non-standard View");
}

}  // namespace

}  // namespace hidden_line_test
