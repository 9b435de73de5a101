// The flat outline of a bend plug on channel C (see channel_c.h): the wall bend's outer corner
// arc at x = 100 is cut into three plug edges, kind 9 at the base's corner (100, 60, 0), then
// kind 7, then kind 8 ending at the wall's mold line (100, 64, 4).
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "channel_c.h"
#include "closecorner/bend_plugs.h"
#include "closecorner/pending.h"
#include "kernel_fixtures.h"
#include "moniker/moniker_table.h"
#include "moniker/monikers.h"
#include "sheetmetal/layer_edge_geometry.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/points_lines_arcs.h"
#include "unfold/bend_plug_markers.h"
#include "unfold/pair_arrays.h"
#include "sm_parts.h"

namespace bend_plug_outline_test {

namespace {

constexpr double kPi = 3.141592653589793;

QZ_VECTOR_t At(QZ_tag_t curve, double t) {
  QZ_VECTOR_t p{};
  EXPECT_EQ(QZ_CURVE_eval(curve, t, 0, &p), 0);
  return p;
}

double Distance(const QZ_VECTOR_t &a, const QZ_VECTOR_t &b) {
  return std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]);
}

QZ_VECTOR_t VertexPoint(QZ_tag_t vertex) {
  QZ_tag_t point = 0;
  QZ_POINT_sf_t sf{};
  EXPECT_EQ(QZ_VERTEX_ask_point(vertex, &point), 0);
  EXPECT_EQ(QZ_POINT_ask(point, &sf), 0);
  return sf.position;
}

QZ_VECTOR_t Vec(double x, double y, double z) { return QZ_VECTOR_t{{x, y, z}}; }

class BendPlugOutline : public channelc::ChannelCTest {
 protected:
  void SetUp() override {
    channelc::ChannelCTest::SetUp();
    if (HasFatalFailure()) return;
    const channelc::WallArcPieces arc = channelc::SplitWallCornerArc(c_);
    kind9_ = arc.atBase;
    kind7_ = arc.middle;
    kind8_ = arc.atWall;
    ASSERT_NE(kind9_, 0);
    ASSERT_NE(kind7_, 0);
    ASSERT_NE(kind8_, 0);
    ASSERT_EQ(TWSMPutMapCurveAttribute(kind9_, 9), 0);
    ASSERT_EQ(TWSMPutMapCurveAttribute(kind7_, 7), 0);
    ASSERT_EQ(TWSMPutMapCurveAttribute(kind8_, 8), 0);
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, c_.body)) pairs_.Add(e, e);
  }
  QZ_tag_t kind9_ = 0, kind7_ = 0, kind8_ = 0;
  TWTagPairArray pairs_;
};

// The kind-9 edge at the corner vertex belongs to the plug's chain; the caller leaves it out of
// the outline.
TEST_F(BendPlugOutline, ChainTakesTheKindNineEdge) {
  TAG_LIST chain;
  ASSERT_EQ(TWSMCollectBendPlugEdges(kind7_, c_.body, &pairs_, &chain), 0);
  EXPECT_EQ(chain.valid_count(), 3);
  EXPECT_GE(chain.find(kind9_), 0);
  EXPECT_GE(chain.find(kind8_), 0);
}

// A face has a mapped plug edge when one of its edges is the working edge of a pair whose model
// edge has a plug kind, kind 9 included; the kind is read on the model edge, and a pair at index
// 0 counts like any other.
TEST_F(BendPlugOutline, FaceWithAMappedPlugEdge) {
  const std::vector<QZ_tag_t> atCorner = kfix::Ask(QZ_EDGE_ask_faces, kind9_);
  ASSERT_EQ(atCorner.size(), 2u);
  const QZ_tag_t plain = smparts::PlaneFace(c_.body, 0, 0);  // the base's far end, no plug edge
  ASSERT_NE(plain, 0);
  const QZ_tag_t plainEdge = kfix::Ask(QZ_FACE_ask_edges, plain).front();
  TWTagPairArray kind9Only, plugAtZero, plainModels;
  kind9Only.Add(kind9_, kind9_);
  plugAtZero.Add(kind7_, plainEdge);
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, atCorner[0])) plainModels.Add(plainEdge, e);
  const struct {
    QZ_tag_t face;
    TWTagPairArray *pairs;
    int found;
  } cases[] = {{atCorner[0], &pairs_, 1}, {atCorner[1], &kind9Only, 1}, {plain, &pairs_, 0},
               {plain, &plugAtZero, 1}, {atCorner[0], &plainModels, 0}};
  for (const auto &k : cases) {
    int found = -1;
    EXPECT_EQ(TWSMFaceHasMappedBendPlugEdge(k.face, k.pairs, &found), 0);
    EXPECT_EQ(found, k.found) << "face " << k.face;
  }
  int found = -1;
  EXPECT_EQ(TWSMFaceHasMappedBendPlugEdge(atCorner[0], nullptr, &found), TW_E_INVALIDARG);
  EXPECT_EQ(TWSMFaceHasMappedBendPlugEdge(atCorner[0], &pairs_, nullptr), TW_E_INVALIDARG);
  EXPECT_EQ(TWSMFaceHasMappedBendPlugEdge(0, &pairs_, &found), TW_E_FAIL);
}

// Without a corner curve: two lines, from the laid-flat wall end P2 to P3 and from P3 to the base
// corner P1; P3 lies 2e-6 beyond the lines' meeting point (here P1 itself, the wall end lying
// square across the developed bend from it) on the side away from P2.
TEST_F(BendPlugOutline, TwoLinesMeetAtTheCornerPoint) {
  TAG_LIST plug;
  plug.add(kind7_);
  plug.add(kind8_);
  const QZ_tag_t flat = kbt::Block(1, 1, 1, 0, 0, 500);  // far away: the order stays
  int count = 0;
  TWKernelArray<int> curves, markers;
  TWKernelArray<double> intervals;
  ASSERT_EQ(TWSMBuildBendPlugFlatCurves(flat, &plug, &pairs_, 4, TWMathIdentityTmat(), &count, curves.out(),
                                        intervals.out(), markers.out()),
            0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(markers[0], kTWSMPlugLineFromSecondVertex);
  EXPECT_EQ(markers[1], kTWSMPlugLineToFirstVertex);
  const QZ_VECTOR_t P1 = Vec(100, 60, 0), P2 = Vec(100, 60 + 1.5 * kPi, 0), P3 = Vec(100, 60 - 2e-6, 0);
  // Each line joins its two points (the loop's direction may have turned them round).
  const QZ_VECTOR_t ends[2][2] = {{P2, P3}, {P3, P1}};
  for (int i = 0; i < 2; ++i) {
    const QZ_VECTOR_t a = At(curves[i], intervals[2 * i]), b = At(curves[i], intervals[2 * i + 1]);
    const bool forward = Distance(a, ends[i][0]) < 1e-9;
    EXPECT_LT(Distance(a, ends[i][forward ? 0 : 1]), 1e-9) << "line " << i;
    EXPECT_LT(Distance(b, ends[i][forward ? 1 : 0]), 1e-9) << "line " << i;
  }
  // The corner vertices carry their markers and the straight corner edge of the base is the side edge.
  int v[2] = {0, 0};
  ASSERT_EQ(QZ_EDGE_ask_vertices(kind9_, v), 0);
  const QZ_tag_t corner = Distance(VertexPoint(v[0]), P1) < 1e-9 ? v[0] : v[1];
  EXPECT_EQ(KrMSMHasAttributeValue(corner, 10606), 1);
  TAG_LIST sides;
  ASSERT_EQ(KrMSMFindEdgesWithAttributeValue(c_.body, kTWSMPlugSideEdge, &sides), 0);
  EXPECT_EQ(sides.valid_count(), 1);
  QZ_tag_t doomed = flat;
  QZ_ENTITY_delete(1, &doomed);
}

// The developed corner curve: the inner arc at x = 100 (kind 3) laid out about the wall bend's
// axis on its neutral radius 3, as the outline develops it.
class BendPlugArcOutline : public BendPlugOutline {
 protected:
  void SetUp() override {
    BendPlugOutline::SetUp();
    ASSERT_EQ(TWSMPutMapCurveAttribute(c_.innerArc, 3), 0);
    plug_.add(kind7_);
    plug_.add(kind8_);
    plug_.add(c_.innerArc);
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2]{};
    QZ_INTERVAL_t range{};
    QZ_logical_t sense = QZ_LOGICAL_true;
    ASSERT_EQ(QZ_EDGE_ask_geometry(c_.innerArc, QZ_LOGICAL_true, &curve, &klass, ends, &range, &sense), 0);
    const QZ_VECTOR_t middle = At(curve, (range.value[0] + range.value[1]) / 2);
    TWPoint3 d[3]{};
    const QZ_VECTOR_t *from[3] = {&ends[0], &middle, &ends[1]};
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(TWSMComputeAngleOfPointAboutAxis(from[i]->coord[0], from[i]->coord[1], from[i]->coord[2], 4, 3, &d[i]));
    ASSERT_EQ(api_arc_3pt(d[0], d[1], d[2], 0, &arc_, arcRange_), 0);
  }
  // The developed arc at the fraction of its interval.
  TWPoint3 OnDeveloped(double f) {
    const QZ_VECTOR_t p = At(arc_, arcRange_[0] + f * (arcRange_[1] - arcRange_[0]));
    return {p.coord[0], p.coord[1], p.coord[2]};
  }
  int Build(TWPoint3 P1, TWPoint3 P3, TWPoint3 P2) {
    const TWSMBendPlugArcArgs args{.plugEdges = &plug_,
                                   .pairs = &pairs_,
                                   .foldTransform = TWMathIdentityTmat(),
                                   .bend = c_.wallOuter,
                                   .P1 = P1,
                                   .P3 = P3,
                                   .P2 = P2,
                                   .count = &count_,
                                   .curves = curves_,
                                   .intervals = intervals_,
                                   .markers = markers_};
    return TWSMBuildBendPlugArcOutline(args);
  }
  // Curve i runs from corner i to corner i + 1 (crossings found by the kernel to 1e-7).
  void ExpectJoined(const std::vector<TWPoint3> &corners) {
    ASSERT_EQ(static_cast<int>(corners.size()), count_ + 1);
    for (int i = 0; i < count_; ++i) {
      const TWPoint3 &a = corners[i], &b = corners[i + 1];
      EXPECT_LT(Distance(At(curves_[i], intervals_[2 * i]), Vec(a.x, a.y, a.z)), 1e-7) << "curve " << i;
      EXPECT_LT(Distance(At(curves_[i], intervals_[2 * i + 1]), Vec(b.x, b.y, b.z)), 1e-7) << "curve " << i;
    }
  }
  TAG_LIST plug_;
  QZ_tag_t arc_ = 0;
  double arcRange_[2] = {0, 0};
  int count_ = 0, curves_[4] = {}, markers_[4] = {};
  double intervals_[8] = {};
};

TWPoint3 Along(TWPoint3 a, TWPoint3 b, double f) {
  return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)};
}

// Both lines cross the arc once: line from P2 to the arc, the arc, line from the arc to P1, all
// joined end to end.
TEST_F(BendPlugArcOutline, LinesCrossingOnceGiveThreeCurves) {
  const TWPoint3 A = OnDeveloped(0.3), M = OnDeveloped(0.5), B = OnDeveloped(0.7);
  const TWPoint3 chord = Along(A, B, 0.5);
  const TWPoint3 P3 = Along(chord, M, 3);  // beyond the arc's bulge
  const TWPoint3 P2 = Along(P3, A, 1.05), P1 = Along(P3, B, 1.05);  // just across the arc
  ASSERT_EQ(Build(P1, P3, P2), 0);
  ASSERT_EQ(count_, 3);
  EXPECT_EQ(markers_[0], kTWSMPlugLineFromSecondVertex);
  EXPECT_EQ(markers_[1], kTWSMPlugArc);
  EXPECT_EQ(markers_[2], kTWSMPlugLineToFirstVertex);
  ExpectJoined({P2, A, B, P1});
}

// The line to P1 crosses the arc twice: the connecting line from P3 to the nearer crossing comes
// second, the arc runs between the crossings, the line to P1 starts at the farther one.
TEST_F(BendPlugArcOutline, LineCrossingTwiceGivesFourCurves) {
  const TWPoint3 A = OnDeveloped(0.3), M = OnDeveloped(0.5), B = OnDeveloped(0.7);
  const TWPoint3 P3 = Along(B, A, 1.5), P1 = Along(A, B, 1.5);  // the chord through A and B, run on
  const TWPoint3 chord = Along(A, B, 0.5);
  const TWPoint3 P2 = Along(P3, TWPoint3{2 * chord.x - M.x, 2 * chord.y - M.y, 2 * chord.z - M.z}, 1);
  ASSERT_EQ(Build(P1, P3, P2), 0);
  ASSERT_EQ(count_, 4);
  EXPECT_EQ(markers_[0], kTWSMPlugLineFromSecondVertex);
  EXPECT_EQ(markers_[1], kTWSMPlugConnectingLine);
  EXPECT_EQ(markers_[2], kTWSMPlugArc);
  EXPECT_EQ(markers_[3], kTWSMPlugLineToFirstVertex);
  ExpectJoined({P2, P3, A, B, P1});
}

// After the outline marked the corner vertex and the side edge, the unfold names the flat face
// with the line to the corner vertex (10604) that has a vertex at the corner's place, and its
// 10605 neighbour, from the side edge's table; a 10604 face elsewhere stays unnamed.
TEST_F(BendPlugOutline, UnfoldNamesTheFlatPlugFacesAtTheCorner) {
  TAG_LIST plug;
  plug.add(kind7_);
  plug.add(kind8_);
  const QZ_tag_t flat = kbt::Block(10, 10, 2, 95, 55, 0);  // x 90..100, y 50..60: a corner at (100, 60, 0)
  int count = 0;
  TWKernelArray<int> curves, markers;
  TWKernelArray<double> intervals;
  ASSERT_EQ(TWSMBuildBendPlugFlatCurves(flat, &plug, &pairs_, 4, TWMathIdentityTmat(), &count, curves.out(),
                                        intervals.out(), markers.out()),
            0);
  TAG_LIST sides;
  ASSERT_EQ(KrMSMFindEdgesWithAttributeValue(c_.body, kTWSMPlugSideEdge, &sides), 0);
  ASSERT_EQ(sides.valid_count(), 1);
  const QZ_tag_t holder = sides.to_vector().front();
  QZ_tag_t table = 0;
  ASSERT_EQ(QZ_ATTRIB_create_empty(holder, KrMMonikerTableGetAttribDef(), &table), 0);
  const int value[2] = {4, 321};
  ASSERT_EQ(QZ_ATTRIB_set_ints(table, 0, 2, value), 0);
  const QZ_tag_t W = kbt::FaceAt(flat, 0, 100), X5 = kbt::FaceAt(flat, 1, 60), far = kbt::FaceAt(flat, 0, 90);
  ASSERT_EQ(KrMSMPutAttribute(W, kTWSMPlugFaceOfLineToFirstVertex), 0);
  ASSERT_EQ(KrMSMPutAttribute(X5, kTWSMPlugFaceOfLineFromSecondVertex), 0);
  ASSERT_EQ(KrMSMPutAttribute(far, kTWSMPlugFaceOfLineToFirstVertex), 0);
  ASSERT_EQ(TWSMNameFlatBendPlugFaces(c_.wallOuter, flat, 3, 9, 4, &pairs_), 0);
  const auto names = [](QZ_tag_t face) {
    std::vector<KrMBindDataRecord> records;
    EXPECT_EQ(KrMGetBindData(face, &records), 0);
    int n = 0;
    for (const KrMBindDataRecord &r : records) n += r.words.size() > 3 && r.words[1] == 321 && r.words[3] == 601;
    return n;
  };
  EXPECT_EQ(names(W), 1);
  EXPECT_EQ(names(X5), 1);
  EXPECT_EQ(names(far), 0);
  int left = 0;
  EXPECT_EQ(KrMGetMonikerTableAttribute(holder, &left, nullptr), 1);  // used up once, after both
  QZ_tag_t doomed = flat;
  QZ_ENTITY_delete(1, &doomed);
}

TEST_F(BendPlugOutline, NullArrayPointerIsRefused) {
  TAG_LIST plug;
  plug.add(kind7_);
  int count = 0, *curves = nullptr, *markers = nullptr;
  double *intervals = nullptr;
  for (int missing = 0; missing < 3; ++missing)
    EXPECT_EQ(TWSMBuildBendPlugFlatCurves(c_.body, &plug, &pairs_, 4, TWMathIdentityTmat(), &count,
                                          missing == 0 ? nullptr : &curves, missing == 1 ? nullptr : &intervals,
                                          missing == 2 ? nullptr : &markers),
              TW_E_INVALIDARG);
  EXPECT_EQ(KrMSMHasAttributeValue(kind7_, kTWSMPlugSideEdge), 0);
}

}  // namespace

}  // namespace bend_plug_outline_test
