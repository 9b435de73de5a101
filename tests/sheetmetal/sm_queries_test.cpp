/*
 * Runs the sheet-metal queries on small bodies made by the fixtures and compares the answers with
 * faces, edges and numbers known from how those bodies were built. Brackets come in two kinds:
 * MakeLBracket gives faces that carry sheet-metal attributes, MakeLBracketSolid gives bare
 * geometry, and several queries answer differently for the two. Tests that need bodies build their
 * own, so none relies on an entity left by another. Return conventions differ between the queries:
 * some give 1 for success or yes, others a code where 0 is success, so check which one a call uses
 * before changing an expectation.
 */
#include "sheetmetal/sm_queries.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal_fixtures.h"

namespace sm_queries_test {

namespace {

using kfix::Ask;
using smfix::CommonEdge;
constexpr auto SideFace = smfix::LBracketSideFace;

// Puts tags in a fixed order so that two face lists can be compared without regard to the order in
// which a query found them. Duplicates stay in, so a face added twice still fails the comparison.
std::vector<QZ_tag_t> Sorted(std::vector<QZ_tag_t> v) {
  std::sort(v.begin(), v.end());
  return v;
}

using kbt::WireEdge;
// The direction is divided by the length to make it a unit vector, which lets the edge run from
// parameter 0 to the length itself. The two points must differ, otherwise the division is by zero.
QZ_tag_t LineEdge(double x0, double y0, double x1, double y1) {
  const double length = std::hypot(x1 - x0, y1 - y0);
  QZ_LINE_sf_t sf{{{{x0, y0, 0}}, {{(x1 - x0) / length, (y1 - y0) / length, 0}}}};
  QZ_tag_t line = 0;
  EXPECT_EQ(QZ_LINE_create(&sf, &line), 0);
  return WireEdge(line, 0, length);
}
// The arc from (0, 0, 0) to (10, 0, 0) bulging by the sagitta towards +y.
QZ_tag_t ArcEdge(double sagitta) {
  // With half the chord 5 and sagitta h, the radius follows from r² = 5² + (r - h)². For h =
  // 0.0004 that is 25.00000016 / 0.0008 = 31250.0002, so the arc is almost straight. The sagitta
  // must not be zero.
  const double radius = (25 + sagitta * sagitta) / (2 * sagitta);
  const double c = radius - sagitta;
  // The reference direction is +y, so parameter 0 is the top of the bulge, at height -c + radius =
  // sagitta. The range from -half to half is therefore symmetric about x = 5.
  QZ_CIRCLE_sf_t sf{{{{5, -c, 0}}, {{0, 0, 1}}, {{0, 1, 0}}}, radius};
  QZ_tag_t circle = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  // Seen from the centre, an end lies 5 to the side and c up, so this angle brings both ends back
  // to y = 0.
  const double half = std::atan2(5, c);
  return WireEdge(circle, -half, half);
}

TEST(SheetQueries, VectorHelpers) {
  const double x[3] = {1, 0, 0}, y[3] = {0, 2, 0}, mx[3] = {-3, 0, 0}, zero[3] = {0, 0, 0};
  // Only a millionth of a radian away from x, yet expected not to count as parallel.
  const double skew[3] = {1, 1e-6, 0};
  double c[3];
  // The product is not normalised: (1, 0, 0) and (0, 2, 0) give a z of 2.
  TWSMCrossProduct(x, y, c);
  EXPECT_EQ(c[2], 2.0);
  EXPECT_EQ(c[0] * c[0] + c[1] * c[1], 0.0);
  // The angle alone does not decide parallelism: the zero vector has angle 0 to x, as x has to
  // itself, but is not parallel to it. Opposite vectors, at an angle of pi, are.
  struct Case {
    const double *a, *b;
    double angle;
    int parallel;
  } cases[] = {{x, y, tw::kPi / 2, 0}, {x, mx, tw::kPi, 1}, {x, x, 0, 1}, {x, zero, 0, 0}, {x, skew, 1e-6, 0}};
  for (const Case &k : cases) {
    EXPECT_NEAR(TWSMAngleBetweenVectors(TWVectorFrom(k.a), TWVectorFrom(k.b)), k.angle, 1e-12);
    EXPECT_EQ(TWSMAreVectorsParallel(k.a, k.b), k.parallel);
  }
}

TEST(SheetQueries, ThicknessFacesCommonEdgesAndLayersOfTheBracket) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t side = SideFace(l);
  // A 0 in first or second means that no face is reported there. The first row's zeros are not
  // compared, because both faces of that edge are reported and the expected order is asked from
  // the kernel.
  struct Case {
    const char *what;
    QZ_tag_t a, b;          // the faces of the edge
    QZ_tag_t first, second;  // its faces without sheet-metal attribute
    bool thicknessEdge;      // where a layer or bend face meets a side face
  } cases[] = {
      {"across the thickness", l.end1, side, 0, 0, false},
      {"layer face to end", l.outerFlat1, l.end1, l.end1, 0, true},
      {"flat to bend", l.outerFlat1, l.outerBend, 0, 0, false},
  };
  for (const Case &k : cases) {
    TAG_LIST common;
    ASSERT_TRUE(TWSMGetCommonEdgesOfFaces(k.a, k.b, &common)) << k.what;
    // The swapped call appends to the same list, so the count of 1 below shows both that the
    // argument order does not matter and that an edge already present is not added again.
    ASSERT_TRUE(TWSMGetCommonEdgesOfFaces(k.b, k.a, &common)) << k.what;
    ASSERT_EQ(common.valid_count(), 1) << k.what;  // added once
    // Starting from -1 shows that a 0 was written by the call and not merely left over.
    int first = -1, second = -1;
    ASSERT_EQ(TWSMFindThicknessFaces(common[0], &first, &second), 0) << k.what;
    if (k.a == l.end1) {  // both faces are thickness faces, in the kernel's order
      EXPECT_EQ(std::vector<QZ_tag_t>({first, second}), Ask(QZ_EDGE_ask_faces, common[0])) << k.what;
    } else {
      EXPECT_EQ(first, k.first) << k.what;
      EXPECT_EQ(second, k.second) << k.what;
    }
    EXPECT_EQ(TWSMIsThicknessEdge(common[0]) != 0, k.thicknessEdge) << k.what;
  }
  // Two valid faces that do not touch are a success with an empty list, while a null tag is a
  // failure.
  TAG_LIST none;
  EXPECT_TRUE(TWSMGetCommonEdgesOfFaces(l.outerFlat1, l.outerFlat2, &none));
  EXPECT_EQ(none.valid_count(), 0);
  EXPECT_FALSE(TWSMGetCommonEdgesOfFaces(l.outerFlat1, 0, &none));

  // Each layer face and bend finds its twin.
  const QZ_tag_t pairs[3][2] = {{l.outerFlat1, l.innerFlat1}, {l.outerBend, l.innerBend}, {l.innerFlat2, l.outerFlat2}};
  // The last pair starts on the inner layer, so the lookup is tried in both directions. Comparing
  // the whole list also rules out further faces.
  for (const auto &pair : pairs) {
    TAG_LIST other;
    ASSERT_TRUE(TWSMGetOtherLayerFaces(pair[0], &other).Success());
    EXPECT_EQ(other.to_vector(), std::vector<int>{pair[1]});
  }
}

TEST(SheetQueries, OtherFaceAndOrientedNormal) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t edge = CommonEdge(l.outerFlat1, l.end1);
  int other = 0;
  EXPECT_EQ(TWSMFindOtherFaceAcrossEdge(l.outerFlat1, edge, &other), 1);
  EXPECT_EQ(other, l.end1);
  // Cleared again because innerFlat1 does not border this edge: the call must answer 0 and leave
  // the output alone.
  other = 0;
  EXPECT_EQ(TWSMFindOtherFaceAcrossEdge(l.innerFlat1, edge, &other), 0);
  EXPECT_EQ(other, 0);

  // At 45 degrees round the bend the outer face looks away from the axis and the inner one
  // towards it, also from a point off the surface.
  const double s = std::sqrt(0.5);
  // The bend axis runs along y through x = 0, z = 2, with the outer face at radius 2 and the inner
  // at radius 1. For radius 2 the point is about (1.414, 5, 0.586) and the outward normal (0.707,
  // 0, -0.707); sign -1 turns it towards the axis.
  struct Case {
    QZ_tag_t face;
    double radius, sign;
  } cases[] = {{l.outerBend, 2, 1}, {l.innerBend, 1, -1}, {l.outerBend, 3, 1}};
  for (const Case &k : cases) {
    const double p[3] = {k.radius * s, 5, 2 - k.radius * s};
    double n[3];
    ASSERT_EQ(TWSMGetOrientedFaceNormalAtPoint(k.face, p, n), 0);
    EXPECT_NEAR(n[0], k.sign * s, 1e-9);
    EXPECT_NEAR(n[1], 0, 1e-9);
    EXPECT_NEAR(n[2], -k.sign * s, 1e-9);
  }
  double n[3];
  const double p[3] = {0, 0, 0};
  // A tag that names no face must come back as a nonzero code.
  EXPECT_NE(TWSMGetOrientedFaceNormalAtPoint(12345, p, n), 0);
}

TEST(SheetQueries, TangencyAcrossTheBend) {
  const smfix::LBracket l = smfix::MakeLBracketSolid();
  EXPECT_EQ(TWSMAreFacesTangentAlongCommonEdges(l.outerFlat1, l.outerBend), 1);
  EXPECT_EQ(TWSMAreFacesTangentAlongCommonEdges(l.outerBend, l.outerFlat2), 1);
  EXPECT_EQ(TWSMAreFacesTangentAlongCommonEdges(l.outerFlat1, l.end1), 0);
  EXPECT_EQ(TWSMAreFacesTangentAlongCommonEdges(l.outerFlat1, l.outerFlat2), 0);  // no common edge

  TAG_LIST set;
  // The list is seeded with the start face. The walk then takes the bend and, through it, the
  // other flange. The side and end faces do not join, so the outer layer is never reached.
  set.add(l.innerFlat2);
  ASSERT_EQ(TWSMCollectTangentConnectedFaces(l.innerFlat2, &set), 1);
  EXPECT_EQ(Sorted(set.to_vector()), Sorted({l.innerFlat1, l.innerBend, l.innerFlat2}));

  EXPECT_TRUE(TWSMIsPlanarFaceWithoutTangentNeighbour(l.end1));
  EXPECT_TRUE(TWSMIsPlanarFaceWithoutTangentNeighbour(SideFace(l)));
  EXPECT_FALSE(TWSMIsPlanarFaceWithoutTangentNeighbour(l.outerFlat1));
  EXPECT_FALSE(TWSMIsPlanarFaceWithoutTangentNeighbour(l.outerBend));
}

TEST(SheetQueries, LongestEdgeOfIsolatedPlane) {
  const smfix::LBracket solid = smfix::MakeLBracketSolid();
  const QZ_tag_t side = SideFace(solid);
  // The side face is the only isolated plane at these edges; its longest lines are 10 long.
  EXPECT_TRUE(TWSMIsLongestEdgeOfIsolatedPlane(CommonEdge(solid.innerFlat1, side)));
  EXPECT_TRUE(TWSMIsLongestEdgeOfIsolatedPlane(CommonEdge(solid.outerFlat1, solid.end1)));
  EXPECT_FALSE(TWSMIsLongestEdgeOfIsolatedPlane(CommonEdge(solid.end1, side)));       // both isolated
  EXPECT_FALSE(TWSMIsLongestEdgeOfIsolatedPlane(CommonEdge(solid.innerBend, side)));  // an arc
  // The edge between these two faces passed above on the bare solid; with attributes on the faces
  // the answer turns to no.
  const smfix::LBracket sheet = smfix::MakeLBracket();
  EXPECT_FALSE(TWSMIsLongestEdgeOfIsolatedPlane(CommonEdge(sheet.outerFlat1, sheet.end1)));  // attributed
}

TEST(SheetQueries, InnerLoopsAndThicknessEdgesOfUnflaggedParts) {
  const QZ_tag_t plate = kfix::MakePlateWithHole(100, 60, 2, 10);
  QZ_tag_t top = 0, hole = 0;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, plate)) {
    double r = 0, n[3];
    // The hole is recognised as the face for which a cylinder radius can be found. The top is told
    // from the bottom by its normal pointing to +z.
    if (TWSMGetCylinderFaceRadius(f, &r) == 0) hole = f;
    else if (TWGetFaceNormalAtPoint(f, nullptr, n) && n[2] > 0.5) top = f;
  }
  ASSERT_TRUE(top && hole);
  const QZ_tag_t holeEdge = CommonEdge(top, hole);
  // The loop keeps the last edge that is not the hole's; any of them will do, since they all lie
  // on the outer loop.
  QZ_tag_t outerEdge = 0;
  for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, top))
    if (e != holeEdge) outerEdge = e;
  // The answer depends on the face as well as the edge: the same circle is an inner loop of the
  // top face but not of the cylinder.
  EXPECT_TRUE(TWSMIsEdgeOnInnerLoopOfFace(holeEdge, top));
  EXPECT_FALSE(TWSMIsEdgeOnInnerLoopOfFace(holeEdge, hole));
  EXPECT_FALSE(TWSMIsEdgeOnInnerLoopOfFace(outerEdge, top));
  EXPECT_FALSE(TWSMIsEdgeOnInnerLoopOfFace(outerEdge, hole));  // not an edge of that face
  EXPECT_FALSE(TWSMIsThicknessEdgeOfPart(holeEdge));
  EXPECT_TRUE(TWSMIsThicknessEdgeOfPart(outerEdge));

  // Flagged: only edges where a layer face meets a side face, the four round each layer.
  const smfix::Plate p = smfix::MakePlate();
  EXPECT_TRUE(TWSMIsThicknessEdgeOfPart(Ask(QZ_FACE_ask_edges, p.top).front()));
  int thickness = 0;
  // Adding up the answers counts edges only because a yes is exactly 1. Four edges round the top
  // and four round the bottom make 8; the edges running through the thickness add nothing.
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, p.body)) thickness += TWSMIsThicknessEdgeOfPart(e);
  EXPECT_EQ(thickness, 8);
}

TEST(SheetQueries, CoincidentEdges) {
  const QZ_tag_t base = LineEdge(0, 0, 10, 0);
  // The rows come in pairs that enclose the limits: a length of 10.0002 passes and 10.0003 does
  // not, a bulge of 0.0004 passes and 0.0006 does not. The arcs share their end points with the
  // base and are longer by far less than 0.0001, so only the deviation in the middle can decide
  // them.
  struct Case {
    const char *what;
    QZ_tag_t edge;
    int coincident;
  } cases[] = {
      {"same line", LineEdge(0, 0, 10, 0), 1},
      {"reversed", LineEdge(10, 0, 0, 0), 1},
      {"10.0002 long, ends 0.0001 off", LineEdge(-0.0001, 0, 10.0001, 0), 1},
      {"10.0003 long", LineEdge(-0.00015, 0, 10.00015, 0), 0},
      {"shifted by 0.0003", LineEdge(0, 0.0003, 10, 0.0003), 0},
      {"arc deviating 0.0004", ArcEdge(0.0004), 1},
      {"arc deviating 0.0006", ArcEdge(0.0006), 0},
  };
  for (const Case &k : cases) {
    // An edge that could not be made would otherwise pass as not coincident, since tag 0 also
    // answers 0, as the check after the loop shows.
    ASSERT_NE(k.edge, 0) << k.what;
    EXPECT_EQ(TWSMAreEdgesCoincident(base, k.edge), k.coincident) << k.what;
  }
  EXPECT_EQ(TWSMAreEdgesCoincident(base, 0), 0);
}

TEST(SheetQueries, ReferenceFaceByPerimeter) {
  // For the first plate the perimeters are 60 for the 20 by 10 faces, 42 for 20 by 1 and 22 for 10
  // by 1. The normal is compared by size only, because the top and bottom tie. A normalZ of 0
  // means that a side face was picked.
  struct Case {
    const char *what;
    QZ_tag_t body;
    double normalZ;  // |z| of the picked face's normal
    size_t edges;
  } cases[] = {
      {"plate: a 20 by 10 face", smfix::MakePlateSolid(20, 10, 1), 1, 4},
      {"plate with one hole: 5 edges", kfix::MakePlateWithHole(100, 60, 2, 10), 1, 5},
      {"plate with four holes: the faces with holes are passed over", kfix::MakePlateWithHoleGrid(2), 0, 4},
  };
  for (const Case &k : cases) {
    int face = 0;
    ASSERT_EQ(TWSMFindReferenceFaceByPerimeter(k.body, &face), 1) << k.what;
    double n[3];
    ASSERT_TRUE(TWGetFaceNormalAtPoint(face, nullptr, n));
    EXPECT_NEAR(std::fabs(n[2]), k.normalZ, 1e-12) << k.what;
    EXPECT_EQ(Ask(QZ_FACE_ask_edges, face).size(), k.edges) << k.what;
  }
  int face = 0;
  EXPECT_EQ(TWSMFindReferenceFaceByPerimeter(0, &face), 0);
}

TEST(SheetQueries, SheetFacesOfFlaggedAndUnflaggedParts) {
  smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t side = SideFace(l);
  for (QZ_tag_t f : {l.outerFlat1, l.innerFlat1, l.outerBend, l.innerBend}) EXPECT_TRUE(TWSMIsSheetMetalFace(f));
  EXPECT_FALSE(TWSMIsSheetMetalFace(l.end1));
  // The two deform attributes act differently: the face attribute leaves the side face outside the
  // sheet, while the web attribute makes end2 part of it.
  int a = 0;
  ASSERT_TRUE(TWSMPlaceSMDeformFaceAttribute(side, &a).Success());
  EXPECT_FALSE(TWSMIsSheetMetalFace(side));
  ASSERT_TRUE(TWSMPlaceSMDeformWebAttribute(l.end2, &a).Success());
  EXPECT_TRUE(TWSMIsSheetMetalFace(l.end2));

  int face = 0;
  EXPECT_TRUE(TWSMGetSheetFaceOfEdge(CommonEdge(l.end1, l.outerFlat1), &face));
  EXPECT_EQ(face, l.outerFlat1);
  face = 0;
  // The side face carries its deform attribute by now and still does not count, so this edge has
  // no sheet face to report.
  EXPECT_FALSE(TWSMGetSheetFaceOfEdge(CommonEdge(l.end1, side), &face));

  // Unflagged: the sheet is what is tangent-joined to the face of largest perimeter.
  const smfix::LBracket u = smfix::MakeLBracketSolid();
  int reference = 0;
  ASSERT_TRUE(TWSMFindReferenceFaceByPerimeter(u.body, &reference));
  // The test leaves open which flat is picked, as long as it is one of the four. The bend on the
  // same side as the reference must then be a sheet face and the bend on the other side must not.
  const bool outer = reference == u.outerFlat1 || reference == u.outerFlat2;
  const bool inner = reference == u.innerFlat1 || reference == u.innerFlat2;
  ASSERT_TRUE(outer || inner);
  EXPECT_EQ(TWSMIsSheetMetalFace(u.outerBend), outer ? 1 : 0);
  EXPECT_EQ(TWSMIsSheetMetalFace(u.innerBend), inner ? 1 : 0);
  EXPECT_FALSE(TWSMIsSheetMetalFace(u.end1));
  EXPECT_FALSE(TWSMIsSheetMetalFace(SideFace(u)));
  // Expected whichever side the reference lies on, so this edge query does not simply repeat the
  // answers of TWSMIsSheetMetalFace.
  EXPECT_TRUE(TWSMGetSheetFaceOfEdge(CommonEdge(u.end1, u.outerFlat1), &face));
  EXPECT_EQ(face, u.outerFlat1);
  // Equal totals on both sides: the edge's second face.
  const QZ_tag_t cube = kfix::MakeBox(10, 10, 10);
  const QZ_tag_t edge = Ask(QZ_BODY_ask_edges, cube).front();
  ASSERT_TRUE(TWSMGetSheetFaceOfEdge(edge, &face));
  EXPECT_EQ(face, Ask(QZ_EDGE_ask_faces, edge)[1]);
}

// Where the transform takes a position.
void ExpectMoved(QZ_tag_t transform, const TWPoint3 &from, const TWPoint3 &to) {
  const QZ_VECTOR_t v = TWToKernel(from);
  QZ_VECTOR_t w{};
  // A fatal assertion in a helper leaves only the helper; the calling test carries on with its
  // next check.
  ASSERT_EQ(QZ_VECTOR_transform(&v, transform, &w), 0);
  EXPECT_NEAR(w.coord[0], to.x, 1e-9) << 0;
  EXPECT_NEAR(w.coord[1], to.y, 1e-9) << 1;
  EXPECT_NEAR(w.coord[2], to.z, 1e-9) << 2;
}

TEST(SheetQueries, FrameAlignmentTransform) {
  const double s = std::sqrt(0.5);
  // The first frame's vectors may have any length, the second's are unit vectors. In the general
  // row the origin (1, 0, 0) goes to (5, 5, 5), and (1, 0, 1), one unit along a1, goes to (5 + s,
  // 5 + s, 5). Rows with opposite vectors need a half turn, where the cross product is zero and
  // gives no rotation axis.
  struct Case {
    const char *what;
    TWPoint3 p1;
    TWVector3 a1, b1;
    TWPoint3 p2;
    TWVector3 a2, b2;
  } cases[] = {
      {"identical frames", {1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {1, 2, 3}, {1, 0, 0}, {0, 1, 0}},
      {"A1 = -A2", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {-1, 0, 0}, {0, 1, 0}},
      {"general", {1, 0, 0}, {0, 0, 2}, {3, 0, 0}, {5, 5, 5}, {s, s, 0}, {-s, s, 0}},
      {"opposite B", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}},
  };
  for (const Case &k : cases) {
    // Failures inside ExpectMoved are reported at the helper's own lines, so the trace is needed
    // to tell which row they belong to.
    SCOPED_TRACE(k.what);
    int transform = 0;
    ASSERT_EQ(TWSMCreateFrameAlignmentTransform(k.p1, k.a1, k.b1, k.p2, k.a2, k.b2, &transform), 1);
    ExpectMoved(transform, k.p1, k.p2);
    ExpectMoved(transform, k.p1 + k.a1 / TWLength(k.a1), k.p2 + k.a2);
    ExpectMoved(transform, k.p1 + k.b1 / TWLength(k.b1), k.p2 + k.b2);
    // Every row creates a new transform entity, which the caller has to delete.
    QZ_ENTITY_delete(1, &transform);
  }
}

TEST(SheetQueries, SquareSheetOnAnEdge) {
  const smfix::Plate p = smfix::MakePlate(20, 10, 1);
  QZ_tag_t edge = 0;
  for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, p.bottom)) {
    double s[3], t[3];
    ASSERT_TRUE(TW_EDGE_ask_end_points(e, s, t));
    // Picks an edge that spans 20 in x, so that the expected square has an area of 20 * 20 = 400
    // and not 100.
    if (std::fabs(std::fabs(t[0] - s[0]) - 20) < 1e-9) edge = e;
  }
  ASSERT_NE(edge, 0);
  int sheet = 0, sheetEdge = 0;
  ASSERT_EQ(TWSMMakeSquareSheetOnEdge(edge, &sheet, &sheetEdge), 0);
  const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, sheet);
  ASSERT_EQ(faces.size(), 1u);
  double area = 0, n[3];
  ASSERT_EQ(QZ_TOPOL_eval_mass_props(1, &faces[0], 1.0, nullptr, &area, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_NEAR(area, 400, 1e-6);
  ASSERT_TRUE(TWGetFaceNormalAtPoint(faces[0], nullptr, n));
  EXPECT_NEAR(std::fabs(n[2]), 1, 1e-12);  // in the plane of the sheet face
  double a[3], b[3], s[3], t[3];
  ASSERT_TRUE(TW_EDGE_ask_end_points(sheetEdge, a, b));
  ASSERT_TRUE(TW_EDGE_ask_end_points(edge, s, t));
  // The new edge may run either way along the old one, so its start is accepted at either end.
  const bool same = std::hypot(a[0] - s[0], a[1] - s[1], a[2] - s[2]) < 1e-9 ||
                    std::hypot(a[0] - t[0], a[1] - t[1], a[2] - t[2]) < 1e-9;
  EXPECT_TRUE(same);
  // An edge between two side faces has no sheet face: nothing is made.
  const QZ_tag_t acrossEdge = [&] {
    for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, p.body))
      if (!TWSMIsThicknessEdgeOfPart(e)) return e;
    // Both returns must deduce the same type, which works because QZ_tag_t is an int.
    return 0;
  }();
  ASSERT_TRUE(acrossEdge);
  EXPECT_EQ(TWSMMakeSquareSheetOnEdge(acrossEdge, &sheet, &sheetEdge), TW_E_FAIL);
}

TEST(SheetQueries, DeformFacesJoinTheLayerFaces) {
  smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t side = SideFace(l);
  int a = 0;
  // end2 touches the side face but not the first flange: it is reached on the second pass.
  ASSERT_TRUE(TWSMPlaceSMDeformFaceAttribute(side, &a).Success());
  ASSERT_TRUE(TWSMPlaceSMDeformFaceAttribute(l.end2, &a).Success());
  TAG_LIST faces;
  // The search spreads from the faces already in the list, which is why an empty list gives 0
  // below. The bend borders this flange too but is not added, as it carries no deform attribute.
  faces.add(l.outerFlat1);
  ASSERT_EQ(TWSMAddAdjacentDeformFaces(&faces), 1);
  EXPECT_EQ(Sorted(faces.to_vector()), Sorted({l.outerFlat1, side, l.end2}));
  TAG_LIST empty;
  EXPECT_EQ(TWSMAddAdjacentDeformFaces(&empty), 0);

  int count = 0;
  int *array = nullptr;
  ASSERT_EQ(TWSMGetLayerFacesWithDeformFaces(l.body, &count, &array), 1);
  // Copied before the array goes back to the kernel's allocator, which the caller must do. The
  // result is the outer layer plus the two deform faces, without the inner layer.
  const std::vector<QZ_tag_t> got(array, array + count);
  QZ_MEMORY_free(array);
  EXPECT_EQ(Sorted(got), Sorted({l.outerFlat1, l.outerBend, l.outerFlat2, side, l.end2}));
  EXPECT_EQ(TWSMGetLayerFacesWithDeformFaces(smfix::MakePlateSolid(), &count, &array), TW_E_FAIL);

  EXPECT_FALSE(TWSMIsNotLayerFace(l.outerFlat1));
  EXPECT_FALSE(TWSMIsNotLayerFace(l.innerBend));
  EXPECT_TRUE(TWSMIsNotLayerFace(l.end1));
}

}  // namespace

namespace {

TEST(SheetQueries, CorrespondingEdgeOnTheOtherLayer) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t side = SideFace(l);
  struct Case {
    QZ_tag_t edge, expected;
  } cases[] = {
      // Between two sheet faces: the common edge of their twins.
      {CommonEdge(l.outerFlat1, l.outerBend), CommonEdge(l.innerFlat1, l.innerBend)},
      // Between a sheet face and a side face: across from the sheet face on that side face.
      {CommonEdge(l.outerFlat1, side), CommonEdge(l.innerFlat1, side)},
      {CommonEdge(l.innerBend, side), CommonEdge(l.outerBend, side)},
  };
  for (const Case &c : cases) {
    int other = 0;
    // The output starts at 0, so an expected edge of 0 would match even if the query wrote
    // nothing.
    ASSERT_NE(c.expected, 0);
    EXPECT_EQ(TWSMFindCorrespondingEdgeOnOtherLayer(c.edge, &other), 0);
    EXPECT_EQ(other, c.expected);
  }
  // An edge between two side faces has no counterpart.
  int other = 0;
  EXPECT_EQ(TWSMFindCorrespondingEdgeOnOtherLayer(CommonEdge(side, l.end1), &other), TW_E_FAIL);
}

TEST(SheetQueries, DistanceFromAPointToATopology) {
  const smfix::LBracket l = smfix::MakeLBracket();
  // The flange lies in the plane z = 0 and the point is 3 below it, with its foot (-5, 5, 0)
  // inside the face.
  EXPECT_NEAR(TWSMGetDistanceFromPointToTopol(TWPoint3{-5, 5, -3}, l.outerFlat1), 3.0, 1e-9);
  // A failed range is never taken for a coincidence.
  EXPECT_GT(TWSMGetDistanceFromPointToTopol(TWPoint3{0, 0, 0}, 0), 1.0);
}

TEST(SheetQueries, EdgeOnTheFace1SideOfADeformedBend) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t mold = CommonEdge(l.outerFlat1, l.outerBend);
  // While the bend still has its original type the answer is no; the same edge gives yes once the
  // type is changed below.
  EXPECT_FALSE(TWSMIsEdgeOnDeformBendFace1Side(mold));
  // Turned into a deformed bend whose Face1 is the flange, the bend is on that flange's side,
  // and not on the other flange's.
  int bend = 0;
  ASSERT_TRUE(TWGetSMBendAttributeTag(l.outerBend, &bend));
  ASSERT_EQ(TWSMFABAttrSetAttribType(&bend, TWSMFABDeformBend, 1), 0);
  EXPECT_TRUE(TWSMIsEdgeOnDeformBendFace1Side(mold));
  EXPECT_FALSE(TWSMIsEdgeOnDeformBendFace1Side(CommonEdge(l.outerFlat2, l.outerBend)));
  EXPECT_FALSE(TWSMIsEdgeOnDeformBendFace1Side(0));
}

}  // namespace

}  // namespace sm_queries_test
