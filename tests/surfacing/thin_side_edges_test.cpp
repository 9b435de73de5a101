// Side edges of the thin wall's offset sheet: their collection and split, the nearest cap hit
// (through the seam of a periodic curve), the trace interval and the ray that sizes an extension.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "surfacing/thin_attributes.h"
#include "surfacing/thin_side_edges.h"

namespace thin_side_edges_test {

namespace {

using namespace kfix;
using kbt::FaceAt;

// The four sides of a 10 box as a sheet, each marked a wall: an open tube whose vertical edges
// have both ends on the boundary, so each is split at its middle into two side edges.
TEST(ThinSideEdges, BothEndsOnTheBoundarySplitAtTheMiddle) {
  const QZ_tag_t box = MakeBox(10, 10, 10);
  std::vector<QZ_tag_t> sides;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, box))
    if (f != FaceAt(box, 2, 0) && f != FaceAt(box, 2, 10)) sides.push_back(f);
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_FACE_make_sheet_body(4, sides.data(), &sheet), 0);
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, sheet)) ASSERT_EQ(KrMSetThinfeatOffsetMark(f), 0);
  TAG_LIST side, open, vertices;
  ASSERT_EQ(KrMCollectSideEdges(sheet, &side, &open, &vertices), 0);
  EXPECT_EQ(open.valid_count(), 8);
  ASSERT_EQ(side.valid_count(), 8);
  for (int e : side.to_vector()) {
    QZ_tag_t ends[2];
    ASSERT_EQ(QZ_EDGE_ask_vertices(e, ends), 0);
    EXPECT_EQ((vertices.find(ends[0]) >= 0) + (vertices.find(ends[1]) >= 0), 1);
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t at[2];
    QZ_INTERVAL_t interval;
    QZ_logical_t sense;
    ASSERT_EQ(QZ_EDGE_ask_geometry(e, QZ_LOGICAL_true, &curve, &klass, at, &interval, &sense), 0);
    EXPECT_NEAR(std::fabs(at[1].coord[2] - at[0].coord[2]), 5.0, 1e-9);
  }
  std::vector<KrMThinEdgeRecord> records(8);
  ASSERT_EQ(KrMPrepareSideEdgeRecords(&side, &vertices, 8, records.data(), 0), 0);
  for (const KrMThinEdgeRecord &r : records) {
    EXPECT_NE(r.boundaryVertex, 0);
    EXPECT_EQ(r.curveClass, QZ_CLASS_line);
  }
  TAG_LIST boundary;
  ASSERT_EQ(KrMGetBoundaryOffsetFaces(sheet, &boundary), 0);
  EXPECT_EQ(boundary.valid_count(), 4);
}

// A record on an arc [0, 1] of a circle whose boundary end is its first vertex: hits are measured
// from the far end (t = 1) down, and a hit behind that end is measured round through the seam.
TEST(ThinSideEdges, NearestHitThroughTheSeam) {
  const QZ_CIRCLE_sf_t circle{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 3};
  QZ_tag_t curve = 0;
  ASSERT_EQ(QZ_CIRCLE_create(&circle, &curve), 0);
  const QZ_tag_t edge = kbt::WireEdge(curve, 0, 1);
  QZ_tag_t ends[2];
  ASSERT_EQ(QZ_EDGE_ask_vertices(edge, ends), 0);
  QZ_tag_t edgeCurve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t at[2];
  QZ_INTERVAL_t interval;
  QZ_logical_t sense;
  ASSERT_EQ(QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &edgeCurve, &klass, at, &interval, &sense), 0);
  TAG_LIST vertices;
  vertices.add(sense ? ends[0] : ends[1]);
  struct Case {
    std::vector<double> hits;
    double kept;  // NAN: none kept
  } cases[] = {
      {{4.0, 5.5}, 5.5},            // 1 - 5.5 + 2 pi = 1.78 beats 1 - 4 + 2 pi = 3.28
      {{0.25, 5.5}, 0.25},          // a hit on the arc itself is nearer still
      {{1.0}, NAN},                 // at the reference itself: no positive distance
  };
  for (const Case &c : cases) {
    KrMThinEdgeRecord r;
    r.edge = edge;
    r.curve = edgeCurve;
    r.sameSense = true;
    r.start = interval.value[0];
    r.end = interval.value[1];
    r.boundaryVertex = vertices[0];
    for (double t : c.hits) r.hits.Add(KrMThinEdgeHit{.edge = edge, .face = 0, .point = {}, .uv = {}, .t = t, .kind = 0, .valid = 1});
    KrMKeepNearestHit(1, &r, &vertices);
    if (std::isnan(c.kept)) {
      EXPECT_EQ(r.hits.GetSize(), 0);
      continue;
    }
    ASSERT_EQ(r.hits.GetSize(), 1);
    EXPECT_DOUBLE_EQ(r.hits.GetAt(0).t, c.kept);
    double trace[2];
    ASSERT_EQ(KrMGetTraceInterval(&r, trace), 0);
    EXPECT_LT(trace[0], trace[1]);
  }
}

// The ray to the cap faces: the nearest face at or beyond the point; none leaves 0, and a side
// edge without a hit then has no extension (35).
TEST(ThinSideEdges, RayDistanceAndNoExtension) {
  const QZ_tag_t box = MakeBox(10, 10, 10);
  TAG_LIST faces;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, box)) faces.add(f);
  double length = -1.0;
  ASSERT_EQ(KrMRayDistanceToFaces({0, 0, 20}, {0, 0, -2}, &faces, &length), 0);
  EXPECT_NEAR(length, 10.0, 1e-9);
  ASSERT_EQ(KrMRayDistanceToFaces({0, 0, 20}, {0, 0, 1}, &faces, &length), 0);
  EXPECT_EQ(length, 0.0);

  // A vertical line edge below the box pointing away from it.
  const QZ_tag_t edge = kbt::LineEdge(20, 0, 0, 20, 0, 5);
  QZ_tag_t ends[2];
  ASSERT_EQ(QZ_EDGE_ask_vertices(edge, ends), 0);
  KrMThinEdgeRecord r;
  r.edge = edge;
  r.boundaryVertex = ends[1];
  TWPoint3 point{};
  TWVector3 direction{};
  EXPECT_EQ(KrMGetSideEdgeExtension(&r, &faces, &length, &point, &direction), KrMThinNoExtension);
  EXPECT_EQ(length, 0.0);
  EXPECT_NEAR(direction.z, 1.0, 1e-12);
  EXPECT_NEAR(point.z, 5.0, 1e-12);
}

// Caps hit by side edges: every crossing of the curve with a cap face is recorded.
TEST(ThinSideEdges, CapHits) {
  const QZ_tag_t cap = kbt::SheetZ(20, 20, 0, 0, 10);
  TAG_LIST caps;
  caps.add(Ask(QZ_BODY_ask_faces, cap)[0]);
  const QZ_tag_t edge = kbt::LineEdge(1, 1, 0, 1, 1, 4);
  QZ_tag_t ends[2];
  ASSERT_EQ(QZ_EDGE_ask_vertices(edge, ends), 0);
  TAG_LIST side, vertices;
  side.add(edge);
  vertices.add(ends[1]);
  KrMThinEdgeRecord r;
  ASSERT_EQ(KrMPrepareSideEdgeRecords(&side, &vertices, 1, &r, 0), 0);
  EXPECT_EQ(r.boundaryVertex, ends[1]);
  ASSERT_EQ(KrMIntersectSideEdgesWithCaps(1, &r, &caps), 0);
  KrMKeepNearestHit(1, &r, &vertices);
  ASSERT_EQ(r.hits.GetSize(), 1);
  EXPECT_NEAR(r.hits.GetAt(0).point[2], 10.0, 1e-9);
  double trace[2];
  ASSERT_EQ(KrMGetTraceInterval(&r, trace), 0);
  QZ_INTERVAL_t range{{trace[0], trace[1]}};
  double length = 0;
  ASSERT_EQ(QZ_CURVE_find_length(r.curve, &range, &length), 0);
  EXPECT_NEAR(length, 10.0, 1e-9);
}

}  // namespace

}  // namespace thin_side_edges_test
