#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/vector_values.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/bend_region_geometry.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/ref_thickness.h"
#include "sheetmetal_fixtures.h"
#include "sm_parts.h"

namespace bend_region_geometry_test {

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

struct RegionOutputs {
  int status = -1;
  double s1[3], s2[3], axisLength, D1[3], D2[3], N1[3], N2[3], P[3], A[3], angle;
};

RegionOutputs ComputeRegion(TAG_LIST *side1, TAG_LIST *side2, TAG_LIST *bends, int props) {
  RegionOutputs r;
  TWSMLinearEdgeSpan *S1 = nullptr, *S2 = nullptr, *S3 = nullptr;
  r.status = TWSMComputeBendRegionGeometry(side1, side2, bends, &props, &S1, &S2, &S3, r.D1, r.D2, r.N1, r.N2, r.P,
                                           r.A, &r.angle);
  if (r.status == 0) {
    TWAssignXYZ(r.s1, S1->start);
    TWAssignXYZ(r.s2, S2->start);
    r.axisLength = std::fabs(S3->end[1] - S3->start[1]);
  }
  TWSMDeleteLinearEdgeSpan(&S1);
  TWSMDeleteLinearEdgeSpan(&S2);
  TWSMDeleteLinearEdgeSpan(&S3);
  return r;
}

// The geometry of the bend face between the two faces, with the bend's own props.
RegionOutputs RegionBetween(QZ_tag_t face1, QZ_tag_t face2, QZ_tag_t bend) {
  int props = 0;
  EXPECT_EQ(TWSMGetSMProps(bend, &props), 0);
  TAG_LIST side1, side2, bends;
  side1.add(face1);
  side2.add(face2);
  bends.add(bend);
  return ComputeRegion(&side1, &side2, &bends, props);
}

void ExpectSame(const double a[3], const double b[3]) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-9) << "coordinate " << i;
}

// The L-bracket developed flat: its bend strip lies in the plane of both flanges, so the side
// planes never meet; the axis is the first side's bend line (x = 0, z = 0, along y) and the bend
// makes no turn.
TEST(BendRegionGeometry, ABendLaidFlatIsReadAlongItsFirstSideWithNoTurn) {
  smfix::LBracket l = smfix::MakeDevelopedLBracket();
  const RegionOutputs r = RegionBetween(l.outerFlat1, l.outerFlat2, l.outerBend);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.angle, 0.0);
  EXPECT_NEAR(r.P[0], 0, 1e-9);
  EXPECT_NEAR(r.P[2], 0, 1e-9);
  EXPECT_NEAR(std::fabs(r.A[1]), 1, 1e-12);
  EXPECT_NEAR(r.axisLength, 10, 1e-9);
  ExpectSame(r.N1, r.N2);
  QZ_ENTITY_delete(1, &l.body);
}

TEST(BendRegionGeometry, SlotFloorStandsForTheMissingSide) {
  // The L-bracket's upright slotted from its top down to the bend line (y from 3 to 7): the inner
  // bend face's far edge between y = 3 and 7 meets the slot's floor (z = 2, x from 1 to 2), which
  // carries no sheet-metal attribute. Given the stationary flange alone, the floor stands for the
  // far side and must give the geometry the whole bracket gives from both flanges.
  const QZ_tag_t body = smfix::MakeLBracketSolid().body;
  ASSERT_EQ(smparts::Boolean(body, {kbt::Block(3, 4, 11, 1.5, 5, 2)}, QZ_boolean_subtract_c), 0);
  const double up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
  const QZ_tag_t innerFlat1 = FaceWithNormal(body, up, 2, 1), outerFlat1 = FaceWithNormal(body, down, 2, 0);
  const QZ_tag_t slotFloor = FaceWithNormal(body, up, 2, 2);
  QZ_tag_t innerBend = 0, outerBend = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    double radius = 0;
    if (TWSMGetCylinderFaceRadius(f, &radius) == 0) (std::fabs(radius - 1) < 1e-9 ? innerBend : outerBend) = f;
  }
  ASSERT_NE(innerFlat1, 0);
  ASSERT_NE(outerFlat1, 0);
  ASSERT_NE(slotFloor, 0);
  ASSERT_NE(innerBend, 0);
  ASSERT_NE(outerBend, 0);
  ASSERT_EQ(TWSMPairLayerFaces(outerFlat1, innerFlat1), 0);
  TWTmat identity;
  TWInitIdentityTmat(&identity);
  ASSERT_TRUE(TWSMPlaceSMBendAttributesOnBendFacePair(outerBend, innerBend, 0.5, 1.0, &identity));
  ASSERT_TRUE(TWSMPlaceSMPartAttribute(body, 1.0));
  int props = 0;
  ASSERT_EQ(TWSMGetSMProps(innerBend, &props), 0);
  int marked = -1;
  ASSERT_TRUE(TWSMHasRefThkFaceAttribute(innerFlat1, &marked));
  ASSERT_EQ(marked, 0);

  TAG_LIST side1, none, bends;
  side1.add(innerFlat1);
  bends.add(innerBend);
  const RegionOutputs cut = ComputeRegion(&side1, &none, &bends, props);
  ASSERT_EQ(cut.status, 0);

  const smfix::LBracket l = smfix::MakeLBracket();
  const RegionOutputs full = RegionBetween(l.innerFlat1, l.innerFlat2, l.innerBend);
  ASSERT_EQ(full.status, 0);

  // The near bend line where the inner cylinder meets the flat (x = 0, z = 1); the axis, its
  // length 10, the directions, normals and the quarter turn as from both flanges.
  ExpectSame(cut.s1, full.s1);
  EXPECT_NEAR(cut.s1[0], 0, 1e-9);
  EXPECT_NEAR(cut.s1[2], 1, 1e-9);
  // The far bend line is the floor's edge only: the same line, running from y = 7 where the whole
  // bracket's runs from y = 10.
  EXPECT_NEAR(cut.s2[0], 1, 1e-9);
  EXPECT_NEAR(cut.s2[1], 7, 1e-9);
  EXPECT_NEAR(cut.s2[2], 2, 1e-9);
  EXPECT_NEAR(full.s2[0], 1, 1e-9);
  EXPECT_NEAR(full.s2[1], 10, 1e-9);
  EXPECT_NEAR(full.s2[2], 2, 1e-9);
  EXPECT_NEAR(cut.axisLength, 10, 1e-9);
  ExpectSame(cut.D1, full.D1);
  ExpectSame(cut.D2, full.D2);
  ExpectSame(cut.N1, full.N1);
  ExpectSame(cut.N2, full.N2);
  ExpectSame(cut.P, full.P);
  ExpectSame(cut.A, full.A);
  EXPECT_NEAR(cut.angle, 3.141592653589793 / 2, 1e-9);
}

}  // namespace

}  // namespace bend_region_geometry_test
