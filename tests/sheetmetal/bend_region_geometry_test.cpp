#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/bend_region_geometry.h"
#include "sheetmetal_fixtures.h"

namespace {

QZ_tag_t LineEdge(const double a[3], const double b[3]) {
  QZ_VECTOR_t pts[2] = {{{a[0], a[1], a[2]}}, {{b[0], b[1], b[2]}}};
  QZ_LINE_sf_t sf{};
  sf.basis_set.location = pts[0];
  const double len = std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) +
                               (b[2] - a[2]) * (b[2] - a[2]));
  sf.basis_set.axis = QZ_VECTOR_t{{(b[0] - a[0]) / len, (b[1] - a[1]) / len, (b[2] - a[2]) / len}};
  QZ_tag_t line = 0, body = 0;
  EXPECT_EQ(QZ_LINE_create(&sf, &line), 0);
  QZ_INTERVAL_t bounds{{0, len}};
  EXPECT_EQ(QZ_CURVE_make_wire_body(1, &line, &bounds, &body), 0);
  QZ_tag_t edge = 0;
  EXPECT_EQ(QZ_BODY_ask_first_edge(body, &edge), 0);
  return edge;
}

void ExpectPoint(const double p[3], double x, double y, double z) {
  EXPECT_NEAR(p[0], x, 1e-12);
  EXPECT_NEAR(p[1], y, 1e-12);
  EXPECT_NEAR(p[2], z, 1e-12);
}

TEST(LinearEdgeSpan, NewSpanIsUnset) {
  TWSMLinearEdgeSpan *span = nullptr;
  ASSERT_EQ(TWSMCreateLinearEdgeSpan(3, &span), 0);
  ASSERT_EQ(span->count, 3);
  for (int i = 0; i < 18; ++i) EXPECT_EQ(span->segments[i], kTWSMSpanUnset);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(span->start[i], kTWSMSpanUnset);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(span->end[i], kTWSMSpanUnset);
  TWSMDeleteLinearEdgeSpan(&span);
  EXPECT_EQ(span, nullptr);
}

TEST(LinearEdgeSpan, RunsOppositeToTheLastEdge) {
  const double o[3] = {0, 0, 0}, x1[3] = {1, 0, 0}, x2[3] = {2, 0, 0}, x3[3] = {3, 0, 0}, x5[3] = {5, 0, 0};
  {
    TAG_LIST edges;
    edges.add(LineEdge(o, x1));
    edges.add(LineEdge(x3, x2));
    TWSMLinearEdgeSpan *span = nullptr;
    ASSERT_EQ(TWSMGetLinearEdgeSpan(&edges, &span), 0);
    ExpectPoint(span->segments, 0, 0, 0);
    ExpectPoint(span->segments + 3, 1, 0, 0);
    ExpectPoint(span->segments + 6, 3, 0, 0);
    ExpectPoint(span->start, 0, 0, 0);
    ExpectPoint(span->end, 3, 0, 0);
    TWSMDeleteLinearEdgeSpan(&span);
  }
  {
    TAG_LIST edges;
    edges.add(LineEdge(x5, o));
    TWSMLinearEdgeSpan *span = nullptr;
    ASSERT_EQ(TWSMGetLinearEdgeSpan(&edges, &span), 0);
    ExpectPoint(span->start, 0, 0, 0);
    ExpectPoint(span->end, 5, 0, 0);
    TWSMDeleteLinearEdgeSpan(&span);
  }
  TAG_LIST none;
  TWSMLinearEdgeSpan *span = nullptr;
  EXPECT_EQ(TWSMGetLinearEdgeSpan(&none, &span), TW_E_FAIL);
  EXPECT_EQ(span, nullptr);
}

TEST(BendRegionGeometry, OnlyBendFacesIsRefused) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TAG_LIST a, b, c;
  c.add(l.innerBend);
  TWSMLinearEdgeSpan *S1 = nullptr, *S2 = nullptr, *S3 = nullptr;
  double D1[3], D2[3], N1[3], N2[3], P[3], A[3], angle = 0;
  int props = 0;
  EXPECT_EQ(TWSMComputeBendRegionGeometry(&a, &b, &c, &props, &S1, &S2, &S3, D1, D2, N1, N2, P, A, &angle), TW_E_FAIL);
  EXPECT_EQ(S1, nullptr);
}

// The face of the body whose outward normal is n and whose middle lies at the coordinate.
QZ_tag_t FaceWithNormal(QZ_tag_t body, const double n[3], int axis, double at) {
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    double p[3], m[3];
    if (TWGetFaceMidPointAndNormal(f, p, m) != 0) continue;
    if (std::fabs(m[0] - n[0]) + std::fabs(m[1] - n[1]) + std::fabs(m[2] - n[2]) < 1e-9 &&
        std::fabs(p[axis] - at) < 1e-9)
      return f;
  }
  return 0;
}

TEST(BendRegionGeometry, SharpBendEdgeBetweenTwoFlats) {
  // The inner corner edge of an L solid stands for a sharp bend between the base top and the
  // upright's inner face.
  const QZ_tag_t body = kfix::MakeLSolid();
  const double up[3] = {0, 0, 1}, left[3] = {-1, 0, 0};
  const QZ_tag_t baseTop = FaceWithNormal(body, up, 2, 5), uprightInner = FaceWithNormal(body, left, 0, 15);
  ASSERT_NE(baseTop, 0);
  ASSERT_NE(uprightInner, 0);
  int n = 0;
  QZ_tag_t *edges = nullptr;
  ASSERT_EQ(QZ_FACE_find_edges_common(baseTop, uprightInner, &n, &edges), 0);
  ASSERT_EQ(n, 1);
  const QZ_tag_t edge = edges[0];
  QZ_MEMORY_free(edges);
  TAG_LIST a, b, c;
  a.add(baseTop);
  b.add(uprightInner);
  c.add(edge);
  TWSMLinearEdgeSpan *S1 = nullptr, *S2 = nullptr, *S3 = nullptr;
  double D1[3], D2[3], N1[3], N2[3], P[3], A[3], angle = 0;
  int props = 0;
  ASSERT_EQ(TWSMComputeBendRegionGeometry(&a, &b, &c, &props, &S1, &S2, &S3, D1, D2, N1, N2, P, A, &angle), 0);
  // All three spans come from the one common edge (x = 15, z = 5, along y); the axis runs on it.
  for (const TWSMLinearEdgeSpan *s : {S1, S2, S3}) {
    EXPECT_NEAR(s->start[0], 15, 1e-9);
    EXPECT_NEAR(s->start[2], 5, 1e-9);
    EXPECT_NEAR(std::fabs(s->end[1] - s->start[1]), 20, 1e-9);
  }
  EXPECT_NEAR(P[0], 15, 1e-9);
  EXPECT_NEAR(P[2], 5, 1e-9);
  EXPECT_NEAR(A[1], 1, 1e-12);
  // Seen from the base the upright turns up in the positive sense about +Y.
  EXPECT_TRUE(props & TWSM_PROPS_POSITIVE_TURN);
  EXPECT_FALSE(props & TWSM_PROPS_FOLDED_BACK);
  EXPECT_NEAR(angle, 3.141592653589793 / 2, 1e-12);
  TWSMDeleteLinearEdgeSpan(&S1);
  TWSMDeleteLinearEdgeSpan(&S2);
  TWSMDeleteLinearEdgeSpan(&S3);
}

}  // namespace
