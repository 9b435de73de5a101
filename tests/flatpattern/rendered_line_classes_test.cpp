#include "flatpattern/rendered_line_classes.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>
#include <map>
#include <vector>

#include "flatpattern/flat_pattern_curves.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "sheetmetal_fixtures.h"

namespace rendered_line_classes_test {

namespace {

// Stands in for the kernel's renderer: every edge of the body as an edge line with one visible
// segment, straight edges as two points and circles as complete circles.
void StreamEdges(QZ_tag_t body) {
  int failure = 0;
  const int entity[1] = {1};
  TWVHLOpenSegment(TWVHL_SEGMENT_ENTITY, 1, &body, 0, nullptr, 1, entity, &failure);
  for (QZ_tag_t edge : kfix::Ask(QZ_BODY_ask_edges, body)) {
    QZ_tag_t curve = 0;
    QZ_class_t cls = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t interval{};
    QZ_logical_t sense = 0;
    ASSERT_EQ(QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &cls, ends, &interval, &sense), 0);
    std::vector<double> g;
    int type = TWVHL_LINE_STRAIGHT;
    if (cls == QZ_CLASS_circle) {
      QZ_CIRCLE_sf_t c{};
      ASSERT_EQ(QZ_CIRCLE_ask(curve, &c), 0);
      const double *o = c.basis_set.location.coord, *a = c.basis_set.axis.coord;
      g = {o[0], o[1], o[2], a[0], a[1], a[2], c.radius};
      type = TWVHL_LINE_CIRCLE;
    } else {
      g = {ends[0].coord[0], ends[0].coord[1], ends[0].coord[2], ends[1].coord[0], ends[1].coord[1], ends[1].coord[2]};
    }
    const int lineTypes[2] = {0, type}, visibility[2] = {TWVHL_VISIBLE, 0};
    TWVHLOpenSegment(TWVHL_SEGMENT_EDGE_LINE, 1, &edge, 0, nullptr, 0, nullptr, &failure);
    TWVHLOutputSegment(TWVHL_SEGMENT_EDGE_LINE, 1, &edge, int(g.size()), g.data(), 2, lineTypes, &failure);
    TWVHLOutputSegment(TWVHL_SEGMENT_VISIBILITY, 1, &edge, 0, nullptr, 2, visibility, &failure);
    TWVHLCloseSegment(TWVHL_SEGMENT_EDGE_LINE, 1, &edge, 0, nullptr, 0, nullptr, &failure);
    ASSERT_EQ(failure, 0);
  }
  TWVHLCloseSegment(TWVHL_SEGMENT_ENTITY, 1, &body, 0, nullptr, 0, nullptr, &failure);
}

TWSMLayerPlane Plane(double z, double nz) {
  TWSMLayerPlane p{};
  p.origin[2] = z;
  p.normal[2] = nz;
  p.xdir[0] = 1;
  return p;
}

QZ_tag_t Moved(QZ_tag_t body, double x, double y, double z) {
  QZ_tag_t tr = 0;
  QZ_VECTOR_t by{{x, y, z}};
  EXPECT_EQ(QZ_TRANSF_create_translation(&by, &tr), 0);
  EXPECT_EQ(QZ_BODY_transform(body, tr, 1e-8), 0);
  EXPECT_EQ(QZ_ENTITY_delete(1, &tr), 0);
  return body;
}

// Total 2-D length of the pieces of each class and side.
// The 2-D length of a curve of the view, by chords.
double Length2D(const TWG2DCurveHolder &c) {
  double t0, t1, a[2], b[2], length = 0;
  EXPECT_EQ(TWG2DCurveRange(c, &t0, &t1), TWG_OK);
  const int n = 400;
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(TWG2DCurveEval(c, t0 + (t1 - t0) * i / n, a), TWG_OK);
    EXPECT_EQ(TWG2DCurveEval(c, t0 + (t1 - t0) * (i + 1) / n, b), TWG_OK);
    length += std::hypot(b[0] - a[0], b[1] - a[1]);
  }
  return length;
}

// Total 2-D length of the pieces of each class and side.
std::map<std::pair<int, int>, double> LengthsByClass(const TWSMClassifiedPieces &pieces) {
  std::map<std::pair<int, int>, double> out;
  for (const TWSMClassifiedPiece &p : pieces.pieces) out[{p.pieceClass, p.side}] += Length2D(*p.curve);
  return out;
}

class RenderedLineClasses : public ::testing::Test {
 protected:
  // The 50 x 30 x 1 sheet with a hole of diameter 10 at its centre.
  void SetUp() override {
    plate = smfix::MakePlate(50, 30, 1);
    QZ_tag_t pin = Moved(kfix::MakeCylinder(5, 3), 0, 0, -1);
    ASSERT_EQ(QZ_TEST_boolean(plate.body, 1, &pin, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
  }
  std::map<std::pair<int, int>, double> Classify() {
    CVHLRenderer renderer;
    EXPECT_EQ(renderer.Reset(1), 0);
    EXPECT_EQ(renderer.AddEntity(plate.body, 0, nullptr, nullptr, 0, 0, 0, 0), 0);
    StreamEdges(plate.body);
    TWSMClassifiedPieces pieces;
    EXPECT_TRUE(TWSMClassifyRenderedEdges(renderer.GetItem(0), &top, &bottom, &pieces));
    return LengthsByClass(pieces);
  }
  smfix::Plate plate;
  TWSMLayerPlane top = Plane(1, 1), bottom = Plane(0, -1);
};

TEST_F(RenderedLineClasses, OutlineIsOuterLoopAndTheHoleInnerLoopOnBothLayers) {
  const auto lengths = Classify();
  // Top and bottom each: the outline 160 and the hole 10 pi; the vertical edges are seen end-on.
  ASSERT_EQ(lengths.size(), 2u);
  EXPECT_NEAR(lengths.at({TWSM_CLASS_OUTER_LOOP, 0}), 2 * 160, 1e-6);
  EXPECT_NEAR(lengths.at({TWSM_CLASS_INNER_LOOP, 0}), 2 * 10 * M_PI, 1e-3);
}

TEST_F(RenderedLineClasses, ABossRisingFromTheTopIsAFormedRegionOnTheTopSide) {
  QZ_tag_t boss = Moved(kfix::MakeBox(10, 10, 3), 15, 0, 1);
  ASSERT_EQ(QZ_TEST_boolean(plate.body, 1, &boss, QZ_TEST_unite_c, QZ_LOGICAL_false), 0);
  const auto lengths = Classify();
  // The boss's top square and its rim on the sheet are both 40 long; its rim lies on an inner
  // loop of the top face, so the whole loop rises with it.
  EXPECT_NEAR(lengths.at({TWSM_CLASS_FORMED, 1}), 80, 1e-6);
  EXPECT_NEAR(lengths.at({TWSM_CLASS_OUTER_LOOP, 0}), 2 * 160, 1e-6);
  EXPECT_EQ(lengths.count({TWSM_CLASS_FORMED, 2}), 0u);
  // Seen from the other side the same boss rises beyond the bottom plane.
  std::swap(top, bottom);
  const auto flipped = Classify();
  EXPECT_NEAR(flipped.at({TWSM_CLASS_FORMED, 2}), 80, 1e-6);
}

// Seen along -z, the top's edges are visible, their twins on the bottom hidden by the plate
// itself, and the vertical edges seen end-on.
TEST_F(RenderedLineClasses, TheKernelShowsTheTopAndHidesTheBottom) {
  CVHLRenderer renderer;
  ASSERT_TRUE(TWSMRenderFlatBody(plate.body, &top, &renderer));
  ASSERT_EQ(renderer.GetItemCount(), 1);
  double shown = 0, hidden = 0;
  int endOn = 0;
  for (const auto &[key, line] : renderer.GetItem(0)->lines) {
    if (line->flags & TWVHL_LINE_NON_EDGE) continue;
    TWG2DCurveHolder view{};
    int degenerate = 0;
    ASSERT_GE(line->ProjectToView(&top, &view, &degenerate, 0), 0);
    if (degenerate) {
      ++endOn;
      continue;
    }
    double s[3], e[3];
    ASSERT_TRUE(TW_EDGE_ask_end_points(key.tag, s, e));
    const bool onTop = std::fabs(s[2] - 1) < 1e-9 && std::fabs(e[2] - 1) < 1e-9;
    ASSERT_FALSE(line->segments.empty());
    for (const auto &segment : line->segments)
      EXPECT_EQ(segment->flags & (TWVHL_SEG_VISIBLE | TWVHL_SEG_HIDDEN), onTop ? TWVHL_SEG_VISIBLE : TWVHL_SEG_HIDDEN)
          << key.tag;
    (onTop ? shown : hidden) += Length2D(view);
    TWGRelease2DCurve(&view);
  }
  EXPECT_NEAR(shown, 160 + 10 * M_PI, 1e-3);
  EXPECT_NEAR(hidden, 160 + 10 * M_PI, 1e-3);
  EXPECT_GE(endOn, 4);
}

void HostSegment(int, int, const QZ_tag_t *, int, const double *, int, const int *, int *) {}

// The renderer's output functions serve one render; the host's own are back afterwards.
TEST_F(RenderedLineClasses, TheSessionsOutputFunctionsComeBackAfterARender) {
  QZ_SESSION_callbacks_t host{};
  host.go_output_segment = HostSegment;
  ASSERT_EQ(QZ_SESSION_register_callbacks(&host), 0);
  CVHLRenderer renderer;
  ASSERT_TRUE(TWSMRenderFlatBody(plate.body, &top, &renderer));
  EXPECT_FALSE(renderer.GetItem(0)->lines.empty());
  QZ_SESSION_callbacks_t after{};
  ASSERT_EQ(QZ_SESSION_ask_callbacks(&after), 0);
  EXPECT_EQ(after.go_open_segment, nullptr);
  EXPECT_EQ(after.go_output_segment, &HostSegment);
  EXPECT_EQ(after.go_close_segment, nullptr);
  const QZ_SESSION_callbacks_t none{};
  ASSERT_EQ(QZ_SESSION_register_callbacks(&none), 0);
}

TEST(RenderedLineClassesOfFaces, FacesLeaveTheSheetOnTheSideTheyRiseTo) {
  const TWSMLayerPlane top = Plane(1, 1), bottom = Plane(0, -1);
  struct Case {
    double z0, height;
    int leaves, side;
  };
  for (const Case &c : {Case{0, 1, 0, -7}, Case{0.5, 2, 1, 1}, Case{-2, 2.5, 1, 2}, Case{-1, 3, 1, 0}}) {
    QZ_tag_t box = Moved(kfix::MakeBox(4, 4, c.height), 0, 0, c.z0);
    int leaves = -1, side = -7;
    // Every face of the box reaches from z0 to z0 + height or lies at one of them; take a side face.
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, box)) {
      double normal[3];
      if (kfix::Ask(QZ_FACE_ask_vertices, f).size() == 4 && TWGetFaceNormalAtPoint(f, nullptr, normal) &&
          std::fabs(normal[2]) < 0.5) {
        ASSERT_TRUE(TWSMFaceLeavesSheet(f, &top, &bottom, &leaves, &side));
        break;
      }
    }
    EXPECT_EQ(leaves, c.leaves) << c.z0;
    EXPECT_EQ(side, c.side) << c.z0;
  }
}

TEST(RenderedLineClassesOfPieces, EachSegmentNotInvisibleGetsItsOwnCutCurve) {
  CVHLRenderer renderer;
  ASSERT_EQ(renderer.Reset(1), 0);
  const int body = 1000100, silhouette = 1000200;
  ASSERT_EQ(renderer.AddEntity(body, 0, nullptr, nullptr, 0, 0, 0, 0), 0);
  int failure = 0;
  const int entity[1] = {1}, lineTypes[2] = {0, TWVHL_LINE_STRAIGHT};
  const int visibility[6] = {TWVHL_VISIBLE, TWVHL_INVISIBLE, TWVHL_HIDDEN_BY_SELF, 0, 0, 0};
  const double line[6] = {0, 0, 1, 30, 0, 1}, points[12] = {0, 0, 1, 10, 0, 1, 20, 0, 1, 30, 0, 1};
  TWVHLOpenSegment(TWVHL_SEGMENT_ENTITY, 1, &body, 0, nullptr, 1, entity, &failure);
  TWVHLOpenSegment(TWVHL_SEGMENT_SILHOUETTE, 1, &silhouette, 0, nullptr, 0, nullptr, &failure);
  TWVHLOutputSegment(TWVHL_SEGMENT_SILHOUETTE, 1, &silhouette, 6, line, 2, lineTypes, &failure);
  TWVHLOutputSegment(TWVHL_SEGMENT_VISIBILITY, 1, &silhouette, 12, points, 6, visibility, &failure);
  TWVHLCloseSegment(TWVHL_SEGMENT_SILHOUETTE, 1, &silhouette, 0, nullptr, 0, nullptr, &failure);
  TWVHLCloseSegment(TWVHL_SEGMENT_ENTITY, 1, &body, 0, nullptr, 0, nullptr, &failure);
  const TWSMLayerPlane top = Plane(1, 1), bottom = Plane(0, -1);
  TWSMClassifiedPieces pieces;
  ASSERT_TRUE(TWSMClassifyRenderedEdges(renderer.GetItem(0), &top, &bottom, &pieces));
  ASSERT_EQ(pieces.pieces.size(), 2u);
  EXPECT_NE(pieces.pieces[0].curve, pieces.pieces[1].curve);
  const double expected[2][2] = {{0, 10}, {20, 30}};
  for (int i = 0; i < 2; ++i) {
    const TWSMClassifiedPiece &p = pieces.pieces[i];
    EXPECT_EQ(p.pieceClass, TWSM_CLASS_PLAIN);
    double a[2], b[2];
    ASSERT_EQ(TWG2DCurveEnds(*p.curve, a, b), TWG_OK);
    EXPECT_NEAR(a[0], expected[i][0], 1e-6);
    EXPECT_NEAR(b[0], expected[i][1], 1e-6);
  }
  EXPECT_EQ(pieces.pieces[1].segment->flags, TWVHL_SEG_HIDDEN);
}

}  // namespace

}  // namespace rendered_line_classes_test
