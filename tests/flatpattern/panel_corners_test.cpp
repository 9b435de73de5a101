#include "flatpattern/panel_corners.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_boolean.h>
#include <qz/qz_sweep.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "flatpattern/centre_line_info.h"
#include "sheetmetal/edge_face_predicates.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/marker_attributes.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace panel_corners_test {

namespace {

// A 20 x 10 x 2 plate (x -10..10, y -5..5, z 0..2) with a 3 x 4 notch at its corner (x 7..10,
// y 1..5); the notch's two walls carry the rip-relief marker. Bottom layer 1, top layer 2.
struct NotchedPlate {
  QZ_tag_t body = 0, wallX = 0, wallY = 0;
};

// The bare 20 x 10 x 2 plate with its 3 x 4 corner notch.
QZ_tag_t NotchedBlock() {
  QZ_tag_t plate = kbt::Block(20, 10, 2, 0, 0, 0);
  QZ_tag_t notch = kbt::Block(4, 6, 4, 9, 3, -1);  // x 7..11, y 0..6: the corner beyond x 7, y 1
  QZ_tag_t cut = kbt::Block(6, 6, 6, 10, -2, -2);   // keeps y below 1 out of the notch
  EXPECT_EQ(QZ_TEST_boolean(notch, 1, &cut, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
  EXPECT_EQ(QZ_TEST_boolean(plate, 1, &notch, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
  return plate;
}

NotchedPlate MakeNotchedPlate() {
  NotchedPlate p;
  QZ_tag_t plate = NotchedBlock();
  if (smparts::PairLayers(kbt::FaceAt(plate, 2, 0), kbt::FaceAt(plate, 2, 2)) ||
      !TWSMPlaceSMPartAttribute(plate, 2))
    return p;
  p.wallX = kbt::FaceAt(plate, 0, 7);
  p.wallY = kbt::FaceAt(plate, 1, 1);
  const int x = p.wallX, y = p.wallY;
  if (!x || !y || TWSMPlaceRipReliefAttribute(&x) || TWSMPlaceRipReliefAttribute(&y)) return p;
  p.body = plate;
  return p;
}

TEST(RipReliefCorners, TheNotchIsFilledOnlyWithThePanelReliefMarker) {
  {
    NotchedPlate p = MakeNotchedPlate();
    ASSERT_NE(p.body, 0);
    ASSERT_NEAR(kfix::Volume(p.body), 376, 1e-9);
    const snap::Part before = snap::Take(p.body);
    EXPECT_EQ(TWSMFillRipReliefCorners(p.body, 85, 13), 0);
    EXPECT_EQ(snap::Diff(before, snap::Take(p.body)), "");
  }
  NotchedPlate p = MakeNotchedPlate();
  ASSERT_NE(p.body, 0);
  const int wall = p.wallX;
  ASSERT_EQ(TWSMPlacePanelRectReliefAttribute(&wall), 0);
  EXPECT_EQ(TWSMFillRipReliefCorners(p.body, 85, 13), 0);
  EXPECT_NEAR(kfix::Volume(p.body), 400, 1e-9);
  kfix::ExpectValid(p.body);
  // Each layer is one face again.
  EXPECT_EQ(kbt::FacesAt(p.body, 2, 0).size(), 1u);
  EXPECT_EQ(kbt::FacesAt(p.body, 2, 2).size(), 1u);
}

}  // namespace

namespace {

// A prism on the triangle (0, 0), (10, 0), (10 cos a, 10 sin a), z from 0 to h: its faces on
// y = 0 and on the slanted side meet at the sharp edge along z.
struct Wedge {
  QZ_tag_t body = 0, flat = 0, slanted = 0;
};

Wedge MakeWedge(double degrees, double h) {
  Wedge w;
  const double a = degrees * 3.141592653589793 / 180;
  const QZ_VECTOR_t points[3] = {{{0, 0, 0}}, {{10, 0, 0}}, {{10 * std::cos(a), 10 * std::sin(a), 0}}};
  QZ_BODY_sheet_planar_o_t options{};
  options.o_t_version = 1;
  options.plane.axis.coord[2] = 1;
  EXPECT_EQ(QZ_BODY_create_sheet_planar(3, points, &options, &w.body), 0);
  const QZ_VECTOR_t path{{0, 0, h}};
  EXPECT_EQ(QZ_BODY_sweep(w.body, &path, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr), 0);
  w.flat = kbt::FaceAt(w.body, 1, 0);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, w.body)) {
    const QZ_BOX_t b = ktest::Box(f);
    if (b.coord[4] - b.coord[1] > 1 && b.coord[5] - b.coord[2] > 1 && b.coord[0] < 1e-9 && f != w.flat) w.slanted = f;
  }
  return w;
}

// Two four-sided faces at a sharp edge whose far edges lie within a fifth of their length may
// become one; square neighbours never, and a pair that may not merge is left as it was, down to
// the two coplanar halves of the bottom (a flat's bend strip beside its layer face).
TEST(QuadrilateralMerge, OnlyFacesAtASharpEdgeWithCloseFarEdgesMayMerge) {
  const Wedge sharp = MakeWedge(20, 20);
  ASSERT_NE(sharp.slanted, 0);
  EXPECT_EQ(TWSMCanMergeQuadrilateralFaces(sharp.flat, sharp.slanted), 1);
  const QZ_tag_t box = kbt::Block(10, 10, 10, 0, 0, 0);
  int n = 0, m = 0;
  QZ_tag_t *edges = nullptr, *made = nullptr;
  ASSERT_EQ(QZ_FACE_imprint_curve(kbt::FaceAt(box, 2, 0), kbt::Line(0, -5, 0, 0, 1, 0), 0, 10, &n, &edges, &m, &made), 0);
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(made);
  ASSERT_EQ(kbt::FacesAt(box, 2, 0).size(), 2u);
  const QZ_tag_t x = kbt::FaceAt(box, 0, 5), y = kbt::FaceAt(box, 1, 5);
  EXPECT_EQ(TWSMCanMergeQuadrilateralFaces(x, y), 0);
  const snap::Part before = snap::Take(box);
  EXPECT_EQ(TWSMMergeQuadrilateralFaces(x, y, 1), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(box)), "");
}

// Cuts from the body the prism swept by the triangle along the path.
void CutPrism(QZ_tag_t body, const QZ_VECTOR_t (&points)[3], const QZ_VECTOR_t &path) {
  const double *p = points[0].coord, *q = points[1].coord, *r = points[2].coord;
  const double u[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]}, v[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
  QZ_BODY_sheet_planar_o_t options{};
  options.o_t_version = 1;
  const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const double length = std::hypot(n[0], n[1], n[2]);
  for (int k = 0; k < 3; ++k) {
    options.plane.location.coord[k] = p[k];
    options.plane.axis.coord[k] = n[k] / length;
  }
  QZ_tag_t tool = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_planar(3, points, &options, &tool), 0);
  EXPECT_EQ(QZ_BODY_sweep(tool, &path, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(QZ_TEST_boolean(body, 1, &tool, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
}

// A 20 x 20 x 2 plate (x, y -10..10, z 0..2) with a slit 10 deep into its edge at y = 10: a V
// whose walls meet along z at (0, 0) and open 0.3 wide at the edge. Its walls are the pair.
struct Slit {
  QZ_tag_t body = 0, left = 0, right = 0;
};

Slit MakeSlit() {
  Slit s;
  s.body = kbt::Block(20, 20, 2, 0, 0, 0);
  CutPrism(s.body, {{{0, 0, -1}}, {{0.165, 11, -1}}, {{-0.165, 11, -1}}}, {{0, 0, 4}});
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, s.body)) {
    const QZ_BOX_t b = ktest::Box(f);
    if (b.coord[1] > 1e-9 || b.coord[4] < 9) continue;  // the walls run from y 0 to 10
    (b.coord[0] < -1e-3 ? s.left : s.right) = f;
  }
  return s;
}

// The walls become one face across the slit's mouth: the corner triangles join the layers (the
// other corner edge, left inside the layer, goes), the joined face goes onto the plane of the
// plate's edge and, healed, into the edge face.
TEST(QuadrilateralMerge, TheWallsOfASlitCloseItAcrossItsMouth) {
  for (int heal : {0, 1}) {
    SCOPED_TRACE(heal);
    Slit s = MakeSlit();
    ASSERT_NE(s.left, 0);
    ASSERT_NE(s.right, 0);
    ASSERT_NEAR(kfix::Volume(s.body), 800 - 0.3 * 10, 1e-9);
    ASSERT_EQ(kfix::Ask(QZ_BODY_ask_faces, s.body).size(), 9u);
    ASSERT_EQ(TWSMCanMergeQuadrilateralFaces(s.left, s.right), 1);
    ASSERT_EQ(TWSMMergeQuadrilateralFaces(s.left, s.right, heal), 0);
    kfix::ExpectValid(s.body);
    EXPECT_NEAR(kfix::Volume(s.body), 800, 1e-9);
    // Unhealed, the joined face stays apart from the two edge faces beside it.
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, s.body).size(), heal ? 6u : 8u);
    EXPECT_EQ(kbt::FacesAt(s.body, 1, 10).size(), heal ? 1u : 3u);
    EXPECT_EQ(kbt::FacesAt(s.body, 2, 0).size(), 1u);
    EXPECT_EQ(kbt::FacesAt(s.body, 2, 2).size(), 1u);
  }
}

// A vertex splitting the top edge of a wall is redundant: the wall still counts as four-sided and
// the slit closes.
TEST(QuadrilateralMerge, AVertexSplittingAWallsEdgeDoesNotStopTheMerge) {
  Slit s = MakeSlit();
  ASSERT_NE(s.left, 0);
  QZ_tag_t top = 0, piece = 0, vertex = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, s.left))
    if (ktest::Box(e).coord[2] > 1.9 && ktest::Box(e).coord[4] > 9) top = e;
  ASSERT_NE(top, 0);
  ASSERT_EQ(QZ_EDGE_euler_split(top, &piece, &vertex), 0);
  ASSERT_EQ(kfix::Ask(QZ_FACE_ask_edges, s.left).size(), 5u);
  EXPECT_EQ(TWSMMergeQuadrilateralFaces(s.left, s.right, 0), 0);
  kfix::ExpectValid(s.body);
  EXPECT_NEAR(kfix::Volume(s.body), 800, 1e-9);
}

// The dogleg merge takes the face's first neighbour that is a side face at a bend (here: beside
// the top face, marked a bend) and not coplanar with it. Without one it fails; a pair that may
// not merge is left as it is (0); a merge that fails is rolled back, the body exactly as before.
TEST(DoglegMerge, TakesTheSideFaceAtABendAndLeavesTheBodyAsItWasUnlessMerged) {
  const QZ_tag_t plain = kbt::Block(10, 10, 10, 0, 0, 0);
  const snap::Part plainBefore = snap::Take(plain);
  EXPECT_EQ(TWSMMergeDoglegFace(kbt::FaceAt(plain, 0, 5)), static_cast<int>(0x80004005u));
  EXPECT_EQ(snap::Diff(plainBefore, snap::Take(plain)), "");

  const QZ_tag_t box = kbt::Block(10, 10, 10, 0, 0, 0);
  int top = kbt::FaceAt(box, 2, 10), attribute = 0;
  ASSERT_TRUE(TWSMPlaceSMBendAttribute(top, &attribute).Success());
  const snap::Part boxBefore = snap::Take(box);
  EXPECT_EQ(TWSMMergeDoglegFace(kbt::FaceAt(box, 0, 5)), 0);
  EXPECT_EQ(snap::Diff(boxBefore, snap::Take(box)), "");

  const Wedge sharp = MakeWedge(20, 20);
  ASSERT_NE(sharp.slanted, 0);
  int lid = kbt::FaceAt(sharp.body, 2, 20);
  ASSERT_TRUE(TWSMPlaceSMBendAttribute(lid, &attribute).Success());
  const snap::Part wedgeBefore = snap::Take(sharp.body);
  const double volume = kfix::Volume(sharp.body);
  EXPECT_EQ(TWSMMergeDoglegFace(sharp.flat), static_cast<int>(0x80004005u));  // the join is not built
  EXPECT_EQ(snap::Diff(wedgeBefore, snap::Take(sharp.body)), "");
  EXPECT_NEAR(kfix::Volume(sharp.body), volume, 1e-9);
  kfix::ExpectValid(sharp.body);
}

}  // namespace

namespace {

// The body's top (at z = height) and bottom become bends (layers 1 and 2) and its face at y = -5
// is split at x = at into two coplanar faces, listed left one first: a panel corner.
TAG_LIST SplitSideBetweenBends(QZ_tag_t body, double height, double at) {
  TAG_LIST faces;
  int top = kbt::FaceAt(body, 2, height), bottom = kbt::FaceAt(body, 2, 0), attribute = 0;
  EXPECT_TRUE(TWSMPlaceSMBendAttribute(top, &attribute).Success());
  EXPECT_TRUE(TWSMPlaceSMBendAttribute(bottom, &attribute).Success());
  EXPECT_EQ(TWSMSetSMLayer(top, 1, 1), 0);
  EXPECT_EQ(TWSMSetSMLayer(bottom, 2, 1), 0);
  const QZ_tag_t side = kbt::FaceAt(body, 1, -5);
  int n = 0, m = 0;
  QZ_tag_t *edges = nullptr, *made = nullptr;
  EXPECT_EQ(QZ_FACE_imprint_curve(side, kbt::Line(at, -5, 0, 0, 0, 1), 0, height, &n, &edges, &m, &made), 0);
  EXPECT_EQ(m, 1);
  QZ_MEMORY_free(edges);
  if (m == 1) {
    const bool sideLeft = ktest::Box(side).coord[0] < at;
    faces.add(sideLeft ? side : made[0]);
    faces.add(sideLeft ? made[0] : side);
  }
  QZ_MEMORY_free(made);
  return faces;
}

// A 20 x 10 x 10 block (x -10..10, y -5..5, z 0..10) split so: the first chain edges of its
// corner are 10 + at and 10 - at long.
TAG_LIST SplitCorner(double at) { return SplitSideBetweenBends(kbt::Block(20, 10, 10, 0, 0, 0), 10, at); }

TEST(PanelCornerClass, FirstChainEdgesOfDifferentLengthsMakeADogleg) {
  TAG_LIST corner = SplitCorner(1);
  ASSERT_EQ(corner.valid_count(), 2);
  TAG_LIST a, b;
  ASSERT_EQ(TWSMGetPanelCornerEdgeChains(&corner, &a, &b), 0);
  ASSERT_GT(a.valid_count(), 0);
  ASSERT_GT(b.valid_count(), 0);
  double la = 0, lb = 0;
  ASSERT_EQ(TWSMGetEdgeLength(a[0], &la), 0);
  ASSERT_EQ(TWSMGetEdgeLength(b[0], &lb), 0);
  EXPECT_NEAR(std::fabs(la - lb), 2, 1e-9);
  EXPECT_EQ(TWSMClassifyPanelCorner(&corner), 2);
  TAG_LIST one;
  one.add(corner[0]);
  EXPECT_EQ(TWSMClassifyPanelCorner(&one), 2);
}

}  // namespace

namespace {

// The notched plate's bottom as a bend of layer 1 and its outer side faces beside the notch on
// a layer, so that the notch's walls are the only side faces at the bend: the chains are the
// walls' bottom edges (4 along x = 7, 3 along y = 1). The bend edges beyond the chain ends run
// along y = 5 and x = 10 and meet at the notch's outer corner.
struct PrismCorner {
  NotchedPlate plate;
  TAG_LIST faces;
  int chainA = 0, chainB = 0;
};

PrismCorner MakePrismCorner() {
  PrismCorner c;
  QZ_tag_t plate = NotchedBlock();
  int bottom = kbt::FaceAt(plate, 2, 0), attribute = 0;
  if (!TWSMPlaceSMBendAttribute(bottom, &attribute).Success() || TWSMSetSMLayer(bottom, 1, 1)) return c;
  for (QZ_tag_t side : {kbt::FaceAt(plate, 1, 5), kbt::FaceAt(plate, 0, 10)})
    if (!side || ZB_api_PlaceSMFaceAttribute(side, nullptr) || ZB_api_SetSMLayer(side, 2, 1)) return c;
  c.plate.wallX = kbt::FaceAt(plate, 0, 7);
  c.plate.wallY = kbt::FaceAt(plate, 1, 1);
  c.faces.add(c.plate.wallX);
  c.faces.add(c.plate.wallY);
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, bottom)) {
    const QZ_BOX_t b = ktest::Box(e);
    if (std::fabs(b.coord[0] - 7) < 1e-9 && std::fabs(b.coord[3] - 7) < 1e-9) c.chainA = e;
    if (std::fabs(b.coord[1] - 1) < 1e-9 && std::fabs(b.coord[4] - 1) < 1e-9) c.chainB = e;
  }
  c.plate.body = plate;
  return c;
}

TEST(PanelCornerPrism, TheNotchBetweenTheChainsBecomesAPrismThroughTheSheet) {
  PrismCorner c = MakePrismCorner();
  ASSERT_NE(c.plate.body, 0);
  ASSERT_NE(c.chainA, 0);
  ASSERT_NE(c.chainB, 0);
  TAG_LIST a, b;
  a.add(c.chainA);
  b.add(c.chainB);
  int prism = 0;
  ASSERT_EQ(TWSMBuildPanelCornerPrism(&a, &b, 2, &prism), 0);
  ASSERT_NE(prism, 0);
  EXPECT_NEAR(kfix::Volume(prism), 24, 1e-9);
  const QZ_BOX_t box = ktest::Box(prism);
  const double expected[6] = {7, 1, 0, 10, 5, 2};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(box.coord[k], expected[k], 1e-9) << k;
  // One chain alone has no second end to close the polygon.
  TAG_LIST none;
  EXPECT_EQ(TWSMBuildPanelCornerPrism(&a, &none, 2, &prism), static_cast<int>(0x80004005u));
}

TEST(PanelCornerPrism, TheFillUnitesThePrismAndNamesItsFacesOrFailsUnchanged) {
  PrismCorner c = MakePrismCorner();
  ASSERT_NE(c.plate.body, 0);
  ASSERT_EQ(TWSMFillPanelCornerWithPrism(&c.faces), 0);
  EXPECT_NEAR(kfix::Volume(c.plate.body), 400, 1e-9);
  kfix::ExpectValid(c.plate.body);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, c.plate.body)) EXPECT_TRUE(KrMHasMoniker(f));

  PrismCorner failing = MakePrismCorner();
  ASSERT_NE(failing.plate.body, 0);
  const snap::Part before = snap::Take(failing.plate.body);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:status", QZ_boolean_result_failed_c), 0);
  EXPECT_EQ(TWSMFillPanelCornerWithPrism(&failing.faces), static_cast<int>(0x80004005u));
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(failing.plate.body)), "");

  // More than two faces: nothing to do.
  failing.faces.add(kbt::FaceAt(failing.plate.body, 2, 2));
  EXPECT_EQ(TWSMFillPanelCornerWithPrism(&failing.faces), 0);
  EXPECT_EQ(TWSMCloseCornerByOffset(&failing.faces), 0);
  EXPECT_EQ(TWSMCloseCornerGapByOffset(&failing.faces), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(failing.plate.body)), "");
}

// A rip relief without a partner relief whose neighbours off the sheet touch no bend is left
// alone, and the pass goes on to success.
TEST(RipReliefCorners, ALoneReliefWithoutBendsBesideItIsLeftAlone) {
  QZ_tag_t plate = NotchedBlock();
  ASSERT_EQ(smparts::PairLayers(kbt::FaceAt(plate, 2, 0), kbt::FaceAt(plate, 2, 2)), 0);
  const int wall = kbt::FaceAt(plate, 0, 7);
  ASSERT_EQ(TWSMPlaceRipReliefAttribute(&wall), 0);
  const snap::Part before = snap::Take(plate);
  EXPECT_EQ(TWSMFillRipReliefCorners(plate, 85, 13), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(plate)), "");
}

}  // namespace

namespace {

// The slit with the close-corner merge role on the edge where its walls meet.
Slit MarkedSlit() {
  Slit s = MakeSlit();
  int apex = 0;
  if (!s.left || !s.right || TWSMFindCommonEdgeOfFaces(s.left, s.right, &apex) != 0 ||
      TWSMPutCloseCornerAttribute(apex, 1) != 0)
    s.body = 0;
  return s;
}

// The marked pass closes the slit.
TEST(MarkedCornerEdges, TheWallsAtAMarkedEdgeMerge) {
  const Slit s = MarkedSlit();
  ASSERT_NE(s.body, 0);
  EXPECT_EQ(TWSMMergeFacesAtMarkedCornerEdges(s.body), 0);
  kfix::ExpectValid(s.body);
  EXPECT_NEAR(kfix::Volume(s.body), 800, 1e-9);
}

// A join that fails half way (here when its face is to go onto the plane of the mouth, after
// the Euler steps) fails the marked pass and leaves the slit exactly as it was.
TEST(MarkedCornerEdges, AFailedJoinLeavesTheSlit) {
  const Slit s = MarkedSlit();
  ASSERT_NE(s.body, 0);
  const snap::Part before = snap::Take(s.body);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_attach_surfs", QZ_ERROR_modelling_failure), 0);
  EXPECT_EQ(TWSMMergeFacesAtMarkedCornerEdges(s.body), static_cast<int>(0x80004005u));
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  kfix::ExpectValid(s.body);
  EXPECT_EQ(snap::Diff(before, snap::Take(s.body)), "");
}

}  // namespace

namespace {

// The notch's layer-1 side along y = 1 is a bend strip (x 7..10, y -5..1) carrying centre-line
// data. Filled from the wall beside the layer face (x = 7) towards the wall beside the bend, the
// block's bottom meets the layer along one edge only and goes into the bend, which keeps its
// data; the top layer is joined as before, and the bend strip stays apart from the coplanar
// layer face beside it.
TEST(RipReliefCorners, ABlockFaceBesideABendGoesIntoTheBend) {
  QZ_tag_t plate = NotchedBlock();
  const QZ_tag_t line = kbt::Line(7, -5, 0, 0, 1, 0);
  int n = 0, m = 0;
  QZ_tag_t *edges = nullptr, *made = nullptr;
  ASSERT_EQ(QZ_FACE_imprint_curve(kbt::FaceAt(plate, 2, 0), line, 0, 6, &n, &edges, &m, &made), 0);
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(made);
  ASSERT_EQ(kbt::FacesAt(plate, 2, 0).size(), 2u);
  int strip = 0, layer = 0;
  for (QZ_tag_t f : kbt::FacesAt(plate, 2, 0)) (ktest::Box(f).coord[0] > 6.5 ? strip : layer) = f;
  ASSERT_EQ(smparts::PairLayers(layer, kbt::FaceAt(plate, 2, 2)), 0);
  ASSERT_TRUE(TWSMPlaceSMPartAttribute(plate, 2));
  int attribute = 0;
  ASSERT_TRUE(TWSMPlaceSMBendAttribute(strip, &attribute).Success());
  ASSERT_EQ(TWSMSetSMLayer(strip, 1, 1), 0);
  const double ends[6] = {8.5, -5, 0, 8.5, 1, 0};
  ASSERT_EQ(TWSMPutBendCenterLineInfo(2, 1.5707963267948966, 0, ends, 0, 1, &strip), 0);
  const int wallX = kbt::FaceAt(plate, 0, 7), wallY = kbt::FaceAt(plate, 1, 1);
  ASSERT_EQ(TWSMPlacePanelRectReliefAttribute(&wallX), 0);
  ASSERT_EQ(TWSMFillCornerWithBlock(wallX, wallY, 85, 13), 0);
  kfix::ExpectValid(plate);
  EXPECT_NEAR(kfix::Volume(plate), 400, 1e-9);
  EXPECT_EQ(kbt::FacesAt(plate, 2, 2).size(), 1u);
  const std::vector<QZ_tag_t> below = kbt::FacesAt(plate, 2, 0);
  ASSERT_EQ(below.size(), 2u);
  int bend = 0;
  for (QZ_tag_t f : below)
    if (TWSMHasSMBendAttribute(f, nullptr)) bend = f;
  ASSERT_NE(bend, 0);
  EXPECT_NEAR(ktest::Box(bend).coord[4], 5, 1e-9);  // the bend now reaches the plate's far edge
  EXPECT_TRUE(TWSMHasBendCenterLineInfo(&bend));
}

}  // namespace

namespace {

// The split block's corner closed by offsetting the side faces beyond it. The offset close moves
// the pair beside the first face (the measures of both pairs are equal here) out by the corner's
// measure, 10 + at plus 10 - at: the faces at x = -10 and y = 5 go to x = -30 and y = 25. The gap
// close moves the side faces beside the corner, at x = -10 and x = 10, out by half their distance.
TEST(PanelCornerOffsets, TheSideFacesMoveOutByTheCornersMeasure) {
  const struct {
    const char *name;
    int (*close)(TAG_LIST *);
    double volume, box[6];
  } cases[] = {
      {"offset close", TWSMCloseCornerByOffset, 40 * 30 * 10, {-30, -5, 0, 10, 25, 10}},
      {"gap close", TWSMCloseCornerGapByOffset, 40 * 10 * 10, {-20, -5, 0, 20, 5, 10}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TAG_LIST corner = SplitCorner(1);
    ASSERT_EQ(corner.valid_count(), 2);
    QZ_tag_t body = 0;
    ASSERT_EQ(QZ_FACE_ask_body(corner[0], &body), 0);
    const size_t faces = kfix::Ask(QZ_BODY_ask_faces, body).size();
    EXPECT_EQ(c.close(&corner), 0);
    kfix::ExpectValid(body);
    EXPECT_NEAR(kfix::Volume(body), c.volume, 1e-6);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body).size(), faces);
    const QZ_BOX_t box = ktest::Box(body);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(box.coord[k], c.box[k], 1e-9) << k;
  }
}

// A slot x -0.5..0.5, y 0..5 through the 20 x 10 x 2 plate (bottom a layer-1 bend, top layer 2),
// its end face at y = 0 a panel corner: the gap close would move both walls into the middle of
// the slot, which the kernel's offset refuses (the walls would meet): the corner is left as it was.
TEST(PanelCornerOffsets, AnOffsetTheKernelDoesNotFinishIsRolledBack) {
  QZ_tag_t plate = kbt::Block(20, 10, 2, 0, 0, 0);
  QZ_tag_t cut = kbt::Block(1, 6, 4, 0, 3, -1);
  ASSERT_EQ(QZ_TEST_boolean(plate, 1, &cut, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
  int bottom = kbt::FaceAt(plate, 2, 0), attribute = 0;
  ASSERT_TRUE(TWSMPlaceSMBendAttribute(bottom, &attribute).Success());
  ASSERT_EQ(TWSMSetSMLayer(bottom, 1, 1), 0);
  const QZ_tag_t top = kbt::FaceAt(plate, 2, 2);
  ASSERT_EQ(ZB_api_PlaceSMFaceAttribute(top, nullptr), 0);
  ASSERT_EQ(ZB_api_SetSMLayer(top, 2, 1), 0);
  ASSERT_NEAR(kfix::Volume(plate), 390, 1e-9);
  TAG_LIST faces;
  faces.add(kbt::FaceAt(plate, 1, 0));
  const snap::Part before = snap::Take(plate);
  EXPECT_EQ(TWSMCloseCornerGapByOffset(&faces), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(plate)), "");
  kfix::ExpectValid(plate);
}

// The slit with its right wall clipped at the mouth's foot (below z = y - 9, x beyond 0.05): that
// wall has five edges, so the marked pair is left as it is.
TEST(MarkedCornerEdges, AWallWithFiveEdgesIsNotMerged) {
  Slit s = MarkedSlit();
  ASSERT_NE(s.body, 0);
  CutPrism(s.body, {{{0.05, 8, -1}}, {{0.05, 11, -1}}, {{0.05, 11, 2}}}, {{10, 0, 0}});
  ASSERT_EQ(kfix::Ask(QZ_FACE_ask_edges, s.right).size(), 5u);
  ASSERT_EQ(kfix::Ask(QZ_FACE_ask_edges, s.left).size(), 4u);
  const double volume = kfix::Volume(s.body);
  const snap::Part before = snap::Take(s.body);
  EXPECT_EQ(TWSMMergeFacesAtMarkedCornerEdges(s.body), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(s.body)), "");
  EXPECT_NEAR(kfix::Volume(s.body), volume, 1e-9);
}

}  // namespace

namespace {

// A pass of the panel-corner step that fails half way leaves nothing of its work behind: here the
// block fill of the relief notch fails after the block was united (at the first stitch), and the
// step still succeeds with the plate exactly as it was.
TEST(PanelCornerStep, APassThatFailsHalfWayIsUndone) {
  NotchedPlate p = MakeNotchedPlate();
  ASSERT_NE(p.body, 0);
  const int wall = p.wallX;
  ASSERT_EQ(TWSMPlacePanelRectReliefAttribute(&wall), 0);
  const snap::Part before = snap::Take(p.body);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_EDGE_euler_delete_with_face", QZ_ERROR_modelling_failure), 0);
  EXPECT_EQ(TWSMTreatPanelCornersOnFlat(p.body, 85, 13), 0);
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(p.body)), "");
  EXPECT_NEAR(kfix::Volume(p.body), 376, 1e-9);
  kfix::ExpectValid(p.body);
}

// A join whose healing fails fails the merge, which is undone: the slit stays as it was.
TEST(QuadrilateralMerge, AFailedHealingFailsTheMerge) {
  Slit s = MakeSlit();
  ASSERT_NE(s.left, 0);
  const snap::Part before = snap::Take(s.body);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_delete_2", QZ_ERROR_modelling_failure), 0);
  EXPECT_EQ(TWSMMergeQuadrilateralFaces(s.left, s.right, 1), static_cast<int>(0x80004005u));
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(s.body)), "");
}

}  // namespace

namespace {

// A dogleg corner of the first kind: a plate x -12..10, y -5..30 (top a layer-1 bend, bottom
// layer 2) without the notches x < -10, y < 5 and x > 8, y > 3, its face at y = -5 split at x = 0.
// Left of the split the chain runs along x = -10 and back along y = 5 to x = -12; right of it along
// x = 10 and back along y = 3 to x = 8: parallel pairs at one Hausdorff distance, sqrt(404).
TAG_LIST SteppedCorner() {
  QZ_tag_t body = kbt::Block(22, 35, 2, -1, 12.5, 0);
  QZ_tag_t left = kbt::Block(3, 11, 4, -11.5, -0.5, -1), right = kbt::Block(3, 28, 4, 9.5, 17, -1);
  EXPECT_EQ(QZ_TEST_boolean(body, 1, &left, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
  EXPECT_EQ(QZ_TEST_boolean(body, 1, &right, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
  return SplitSideBetweenBends(body, 2, 0);
}

// The stepped corner steps back alike on both sides (parallel pairs one distance apart): regular.
// The block's corner has parallel second edges (x = -10 and x = 10) but both chains end in the
// one edge y = 5, so nothing steps back: not regular. A lone face gives no chains: regular.
TEST(PanelCornerClass, ARegularCornerStepsBackAlikeOnBothSides) {
  TAG_LIST stepped = SteppedCorner();
  ASSERT_EQ(stepped.valid_count(), 2);
  EXPECT_TRUE(TWSMIsRegularPanelCorner(&stepped));
  TAG_LIST split = SplitCorner(0);
  ASSERT_EQ(split.valid_count(), 2);
  TAG_LIST a, b;
  ASSERT_EQ(TWSMGetPanelCornerEdgeChains(&split, &a, &b), 0);
  ASSERT_GE(a.count(), 2);
  ASSERT_GE(b.count(), 2);
  EXPECT_FALSE(TWSMIsRegularPanelCorner(&split));
  TAG_LIST one;
  one.add(stepped[0]);
  EXPECT_TRUE(TWSMIsRegularPanelCorner(&one));
}

// Its prism cannot be made (the chain ends run on parallel to each other, so the two lines
// through them never meet): the fill fails and leaves the plate as it was, and the dogleg pass
// closes the corner by offsetting the pair with the smaller measure (right: 8 + 2 against 10 + 2)
// by the corner's measure 20: x = 10 goes to 30 and y = 3 to 23, 2 x (20 x 28 + 2 x 20) = 1200 more.
TEST(PanelCornerDoglegPass, ACornerWhosePrismFailsIsClosedByTheOffsetOfTheShorterPair) {
  TAG_LIST corner = SteppedCorner();
  ASSERT_EQ(corner.valid_count(), 2);
  QZ_tag_t body = 0;
  ASSERT_EQ(QZ_FACE_ask_body(corner[0], &body), 0);
  ASSERT_NEAR(kfix::Volume(body), 1392, 1e-9);
  ASSERT_EQ(TWSMClassifyPanelCorner(&corner), 1);
  const snap::Part before = snap::Take(body);
  EXPECT_EQ(TWSMFillPanelCornerWithPrism(&corner), static_cast<int>(0x80004005u));
  EXPECT_EQ(snap::Diff(before, snap::Take(body)), "");

  const int face = corner[0];
  ASSERT_EQ(TWSMPlacePanelCornerDoglegAttribute(&face), 0);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, body).size();
  EXPECT_EQ(TWSMTreatPanelCornerDoglegFaces(body), 0);
  kfix::ExpectValid(body);
  EXPECT_NEAR(kfix::Volume(body), 1392 + 1200, 1e-6);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body).size(), faces);
  const QZ_BOX_t box = ktest::Box(body);
  const double expected[6] = {-12, -5, 0, 30, 30, 2};
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(box.coord[k], expected[k], 1e-9) << k;
}

}  // namespace

namespace {

// A slit as a dogleg's flat leaves one at a panel corner: 1e-3 deep into the plate's edge at y = 10,
// 0.3e-3 wide at its mouth, so its walls' corner edges are short enough to close up onto the
// mouth. The top is a bend (layer 2), the bottom a bend too (layer 1) or, split along x = 0 from
// the plate's far edge to the slit, a bend strip left of the slit and a layer face right of it.
Slit MakeSliverSlit(bool splitBottom, double depth = 1e-3) {
  constexpr double far = 11;
  const double mouth = 0.3 * depth;
  Slit s;
  s.body = kbt::Block(20, 20, 2, 0, 0, 0);
  const double half = mouth / 2 * (far - 10 + depth) / depth;
  CutPrism(s.body, {{{0, 10 - depth, -1}}, {{half, far, -1}}, {{-half, far, -1}}}, {{0, 0, 4}});
  int bottom = kbt::FaceAt(s.body, 2, 0), top = kbt::FaceAt(s.body, 2, 2), attribute = 0;
  if (splitBottom) {
    int n = 0, m = 0;
    QZ_tag_t *edges = nullptr, *made = nullptr;
    EXPECT_EQ(QZ_FACE_imprint_curve(bottom, kbt::Line(0, -10, 0, 0, 1, 0), 0, 20 - depth, &n, &edges, &m, &made), 0);
    EXPECT_EQ(m, 1);
    QZ_MEMORY_free(edges);
    QZ_MEMORY_free(made);
    for (QZ_tag_t f : kbt::FacesAt(s.body, 2, 0)) {
      int face = f;
      if (ktest::Box(f).coord[0] < -1) bottom = face;
      else EXPECT_FALSE(ZB_api_PlaceSMFaceAttribute(face, nullptr) || TWSMSetSMLayer(face, 1, 1));
    }
  }
  EXPECT_TRUE(TWSMPlaceSMBendAttribute(bottom, &attribute).Success());
  EXPECT_TRUE(TWSMPlaceSMBendAttribute(top, &attribute).Success());
  EXPECT_EQ(TWSMSetSMLayer(bottom, 1, 1), 0);
  EXPECT_EQ(TWSMSetSMLayer(top, 2, 1), 0);
  const double ends[6] = {-5, -10, 0, -5, 10, 0};
  EXPECT_EQ(TWSMPutBendCenterLineInfo(2, 1.5707963267948966, 0, ends, 0, 1, &bottom), 0);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, s.body)) {
    const QZ_BOX_t b = ktest::Box(f);
    if (b.coord[1] < 10 - 2 * depth || b.coord[4] < 10 - 1e-9 || b.coord[3] - b.coord[0] > 1) continue;
    (b.coord[0] < -1e-9 ? s.left : s.right) = f;
  }
  return s;
}

// Both corners of the joined walls close up onto the mouth and the joined face, left without
// area, goes into the plate's edge: the slit is shut (800), the walls are gone and the edge is
// its two faces meeting at the mouth, whichever wall the merge keeps and whether it heals. At
// depth 1e-5 the new edges are too short for the joined face to be refitted or healed.
TEST(DoglegMerge, ASliverSlitClosesUpIntoThePlatesEdge) {
  for (double depth : {1e-3, 1e-5}) {
    for (int keepSense : {0, 1}) {
      for (int heal : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth << " keepSense " << keepSense << " heal " << heal);
        Slit s = MakeSliverSlit(false, depth);
        ASSERT_NE(s.left, 0);
        ASSERT_NE(s.right, 0);
        ASSERT_NEAR(kfix::Volume(s.body), 800 - 0.3 * depth * depth, 1e-9);
        ASSERT_EQ(kfix::Ask(QZ_BODY_ask_faces, s.body).size(), 9u);
        ASSERT_EQ(TWSMCanMergeQuadrilateralFacesAtDogleg(s.left, s.right), 1);
        ASSERT_EQ(TWSMMergeQuadrilateralFacesAtDogleg(s.left, s.right, heal, keepSense, 1), 0);
        kfix::ExpectValid(s.body);
        EXPECT_NEAR(kfix::Volume(s.body), 800, 1e-9);
        EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, s.body).size(), 7u);
        EXPECT_FALSE(kfix::Alive(s.left) || kfix::Alive(s.right));
        const std::vector<QZ_tag_t> edge = kbt::FacesAt(s.body, 1, 10);
        ASSERT_EQ(edge.size(), 2u);
        for (QZ_tag_t f : edge) EXPECT_NEAR(ktest::Box(f).coord[3] - ktest::Box(f).coord[0], 10, 2e-4);
        const QZ_BOX_t box = ktest::Box(s.body);
        const double expected[6] = {-10, -10, 0, 10, 10, 2};
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(box.coord[k], expected[k], 1e-9) << k;
      }
    }
  }
}

// Through the dogleg face merge: the marked wall's first side-face neighbour is the other wall.
// On the split bottom the corner triangle whose default neighbour is the layer face goes into the
// bend strip instead; the strip's edge that ran to the slit's apex goes straight to the mouth. The
// bend keeps its attribute and centre-line data; the layer face stays no bend.
TEST(DoglegMerge, TheDoglegFaceMergeClosesASliverSlitBesideABendStrip) {
  for (bool split : {false, true}) {
    SCOPED_TRACE(split);
    Slit s = MakeSliverSlit(split);
    ASSERT_NE(s.left, 0);
    ASSERT_EQ(kfix::Ask(QZ_BODY_ask_faces, s.body).size(), split ? 10u : 9u);
    EXPECT_EQ(TWSMMergeDoglegFace(s.left), 0);
    kfix::ExpectValid(s.body);
    EXPECT_NEAR(kfix::Volume(s.body), 800, 1e-9);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, s.body).size(), split ? 8u : 7u);
    EXPECT_EQ(kbt::FacesAt(s.body, 1, 10).size(), 2u);
    const std::vector<QZ_tag_t> below = kbt::FacesAt(s.body, 2, 0);
    ASSERT_EQ(below.size(), split ? 2u : 1u);
    for (QZ_tag_t f : below) {
      int face = f;
      const bool strip = !split || ktest::Box(f).coord[0] < -1;
      EXPECT_EQ(TWSMHasSMBendAttribute(face, nullptr), strip);
      EXPECT_EQ(TWSMHasBendCenterLineInfo(&face), strip);
      if (!strip) continue;
      double radius = 0, points[6];
      ASSERT_EQ(TWSMGetBendCenterLineInfo(face, nullptr, &radius, nullptr, nullptr, points, nullptr), 0);
      EXPECT_EQ(radius, 2);
      EXPECT_EQ(points[0], -5);
    }
  }
}

}  // namespace

namespace {

// A slit whose mouth corners are not in one plane: the V (walls x = -+0.015 y, meeting along z at
// the origin) opens between the plate's edge y = 10 + z / 2 left of it and y = 11 - z / 2 right of
// it, so its mouth runs from (-0.15, 10, 0) up to (-0.165, 11, 2) and from (0.165, 11, 0) up to
// (0.15, 10, 2): two equal edges, skew to each other.
struct TwistedSlit {
  QZ_tag_t body = 0, left = 0, right = 0;
};

TwistedSlit MakeTwistedSlit() {
  constexpr double a = 0.015;
  TwistedSlit s;
  s.body = kbt::Block(20, 22, 2, 0, 1, 0);  // x -10..10, y -10..12
  CutPrism(s.body, {{{-11, 9.5, -1}}, {{-11, 11.5, 3}}, {{-11, 40, -1}}}, {{11, 0, 0}});
  CutPrism(s.body, {{{0, 11.5, -1}}, {{0, 9.5, 3}}, {{0, 40, 3}}}, {{11, 0, 0}});
  CutPrism(s.body, {{{0, 0, -1}}, {{a * 13, 13, -1}}, {{-a * 13, 13, -1}}}, {{0, 0, 4}});
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, s.body)) {
    const QZ_BOX_t b = ktest::Box(f);
    if (std::fabs(b.coord[1]) > 1e-9 || b.coord[4] < 9) continue;  // the walls start at the origin
    (b.coord[0] < -1e-3 ? s.left : s.right) = f;
  }
  return s;
}

// The joined face has no plane: it goes onto the kernel's surface fitted to its edges, after its
// new edges (at z = 0 and 2) have gone straight between the mouth's corners. The slit fills up to
// that surface: the ruled surface between the mouth's edges would add a(10 + u)(11 - u) for each
// height 2u, 2a(110 + 1/2 - 1/3) in all; the fitted one lies within 1e-4 of that. Before, the fit
// followed the new edges left on the old wall's plane: the body failed its check (3 faults) and
// grew by 186.8, reported as success.
TEST(QuadrilateralMerge, AJoinedFaceWithoutAPlaneTakesTheFittedSurface) {
  TwistedSlit s = MakeTwistedSlit();
  ASSERT_NE(s.left, 0);
  ASSERT_NE(s.right, 0);
  kfix::ExpectValid(s.body);
  ASSERT_EQ(kfix::Ask(QZ_BODY_ask_faces, s.body).size(), 9u);
  const double before = kfix::Volume(s.body);
  ASSERT_EQ(TWSMCanMergeQuadrilateralFaces(s.left, s.right), 1);
  ASSERT_EQ(TWSMMergeQuadrilateralFaces(s.left, s.right, 0), 0);
  kfix::ExpectValid(s.body);
  EXPECT_NEAR(kfix::Volume(s.body) - before, 2 * 0.015 * (110 + 0.5 - 1.0 / 3), 1e-4);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, s.body).size(), 8u);
  const QZ_tag_t joined = kfix::Alive(s.left) ? s.left : s.right;
  QZ_tag_t surf = 0;
  QZ_class_t klass = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(joined, &surf), 0);
  ASSERT_EQ(QZ_ENTITY_ask_class(surf, &klass), 0);
  EXPECT_NE(klass, QZ_CLASS_plane);
  // Its corners are the mouth's.
  const std::vector<QZ_tag_t> corners = kfix::Ask(QZ_FACE_ask_vertices, joined);
  ASSERT_EQ(corners.size(), 4u);
  const double mouth[4][3] = {{-0.15, 10, 0}, {-0.165, 11, 2}, {0.165, 11, 0}, {0.15, 10, 2}};
  for (QZ_tag_t v : corners) {
    double p[3];
    ASSERT_EQ(TWGetVertexPoint(v, p), 0);
    double nearest = 1e9;
    for (const auto &m : mouth) nearest = std::min(nearest, std::hypot(p[0] - m[0], p[1] - m[1], p[2] - m[2]));
    EXPECT_LT(nearest, 1e-9);
  }
}

}  // namespace

}  // namespace panel_corners_test
