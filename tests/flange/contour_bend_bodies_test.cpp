#include "flange/contour_bend_bodies.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bend_tab.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/monikers.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal_fixtures.h"
#include "unfold/pair_arrays.h"

namespace contour_bend_bodies_test {

namespace {

const double kDeveloped = 3 * M_PI / 2;  // r 2, t 2, NF 0.5, a quarter turn

using bendtab::MakeTab;
using bendtab::Tab;

// A sheet over x 0..200, y -15..5 looking down, with a square hole x 50..60, y -3..-1 (or none),
// its hole edges tagged -1, -2, ...
QZ_tag_t TargetSheet(bool hole) {
  const QZ_tag_t sheet = kbt::SheetZ(200, 20, 100, -5, 0, true);
  if (hole) {
    QZ_tag_t cut = kbt::Block(10, 2, 2, 55, -2, -1);
    QZ_BODY_boolean_o_t options{};
    EXPECT_EQ(QZ_BODY_boolean_o_m(&options), 0);
    options.function = QZ_boolean_subtract_c;
    int n = 0;
    QZ_tag_t *bodies = nullptr;
    EXPECT_EQ(QZ_BODY_boolean(sheet, 1, &cut, &options, &n, &bodies), 0);
    QZ_MEMORY_free(bodies);
  }
  QZ_tag_t face = 0;
  EXPECT_EQ(QZ_BODY_ask_first_face(sheet, &face), 0);
  EXPECT_EQ(TWSMTagInnerLoopEdgesWithTempIndex(face), 0);
  return sheet;
}

int IndexedEdges(QZ_tag_t body) {
  int n = 0;
  for (QZ_tag_t edge : kfix::Ask(QZ_BODY_ask_edges, body)) {
    int k = 0;
    if (TWSMGetNegativeTempSMIndex(edge, &k)) ++n;
  }
  return n;
}

int FinalBody(const Tab &t, QZ_tag_t target, int connectEdge, int *out) {
  return TWSMBuildFinalBendBody(connectEdge, t.bottom, target, {0, 0, 0}, {200, 0, 0}, {0, 0, 0}, {200, 0, 0},
                                kDeveloped, 0, t.side, out);
}

TEST(ContourBendBodies, TheHoleEdgesOfAFaceAreTaggedDownFromMinusOne) {
  const QZ_tag_t sheet = TargetSheet(true);
  std::vector<int> tags;
  for (QZ_tag_t edge : kfix::Ask(QZ_BODY_ask_edges, sheet)) {
    int k = 0;
    if (TWSMGetNegativeTempSMIndex(edge, &k)) tags.push_back(k);
  }
  std::sort(tags.begin(), tags.end());
  EXPECT_EQ(tags, (std::vector<int>{-4, -3, -2, -1}));
}

TEST(ContourBendBodies, TheFinalSheetIsTheRectangleOverTheBend) {
  const Tab t = MakeTab();
  int sheet = 0;
  ASSERT_GE(FinalBody(t, TargetSheet(false), 0, &sheet), 0);
  EXPECT_NEAR(kbt::Area(sheet), 200 * kDeveloped, 1e-6);
  const QZ_BOX_t box = ktest::Box(sheet);
  EXPECT_NEAR(box.coord[1], -kDeveloped, 1e-9);
  EXPECT_NEAR(box.coord[4], 0, 1e-9);
  int closing = 0;
  for (QZ_tag_t edge : kfix::Ask(QZ_BODY_ask_edges, sheet)) closing += KrMSMHasAttributeValue(edge, 10010);
  EXPECT_EQ(closing, 1);

  const QZ_tag_t plate = kbt::Block(200, 2, 26, 100, 1, 4);
  ASSERT_EQ(KrMSMPutAttribute(kbt::FaceAt(plate, 2, 4), 10005), 0);
  TWSMRefoldBodyArgs a{};
  a.sheet = sheet;
  a.partBody = t.body;
  a.plate = plate;
  a.P = {0, 0, 0};
  a.Q = {200, 0, 0};
  a.bendAngle = M_PI / 2;
  a.bendRadius = 2;
  a.neutralFactor = 0.5;
  a.thickness = 2;
  a.featureType = 23;
  a.computeVersion = 4;
  a.chord = {1, 0, 0};
  int bend = 0;
  a.out = &bend;
  ASSERT_GE(TWSMBuildRefoldBody(a), 0);
  EXPECT_NEAR(kfix::Volume(bend), 600 * M_PI, 1e-5 * 600 * M_PI);
}

TEST(ContourBendBodies, HolesAreCarriedUnlessOnTheConnectEdgeOrOutside) {
  const Tab t = MakeTab();
  int sheet = 0;
  ASSERT_GE(FinalBody(t, TargetSheet(true), 0, &sheet), 0);
  EXPECT_NEAR(kbt::Area(sheet), 200 * kDeveloped - 20, 1e-6);
  EXPECT_EQ(IndexedEdges(sheet), 4);

  // The hole's edge y = -1 repeated as the connect edge is left out; the other three stay open.
  const QZ_tag_t connect = kbt::LineEdge(50, -1, 0, 60, -1, 0);
  int open = 0;
  ASSERT_GE(FinalBody(t, TargetSheet(true), connect, &open), 0);
  EXPECT_EQ(IndexedEdges(open), 3);
  EXPECT_NEAR(kbt::Area(open), 200 * kDeveloped, 1e-6);

  // A hole beyond the bend's region is refused by the kernel (the curve misses the sheet).
  const QZ_tag_t far = kbt::SheetZ(200, 40, 100, 5, 0, true);
  QZ_tag_t cut = kbt::Block(10, 2, 2, 55, 15, -1);
  QZ_BODY_boolean_o_t options{};
  ASSERT_EQ(QZ_BODY_boolean_o_m(&options), 0);
  options.function = QZ_boolean_subtract_c;
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  ASSERT_EQ(QZ_BODY_boolean(far, 1, &cut, &options, &n, &bodies), 0);
  QZ_MEMORY_free(bodies);
  QZ_tag_t face = 0;
  ASSERT_EQ(QZ_BODY_ask_first_face(far, &face), 0);
  ASSERT_EQ(TWSMTagInnerLoopEdgesWithTempIndex(face), 0);
  int whole = 0;
  ASSERT_GE(FinalBody(t, far, 0, &whole), 0);
  EXPECT_EQ(IndexedEdges(whole), 0);
  EXPECT_NEAR(kbt::Area(whole), 200 * kDeveloped, 1e-6);
}

TEST(ContourBendBodies, ASolidTargetIsNeverTurnedOver) {
  // On one of the two layers the solid's first face looks against the base face.
  for (const double z : {0.0, 2.0}) {
    SCOPED_TRACE(z);
    const Tab t = MakeTab();
    // A block tipped about (1, 1, 0): every face normal has a z part, the first face's too.
    const QZ_tag_t solid = kbt::Block(20, 20, 2, 10, -5, 0);
    const QZ_VECTOR_t origin{{0, 0, 0}}, axis{{M_SQRT1_2, M_SQRT1_2, 0}};
    QZ_tag_t tip = 0;
    ASSERT_EQ(QZ_TRANSF_create_rotation(&origin, &axis, 0.2, &tip), 0);
    ASSERT_EQ(QZ_BODY_transform(solid, tip, 1e-8), 0);
    QZ_tag_t top = 0;
    double best = -1;
    for (QZ_tag_t face : kfix::Ask(QZ_BODY_ask_faces, solid)) {
      double n[3];
      ASSERT_TRUE(TWGetFaceNormalAtPoint(face, nullptr, n));
      if (n[2] > best) best = n[2], top = face;
    }
    int sheet = 0;
    ASSERT_GE(TWSMBuildFinalBendBody(0, kbt::FaceAt(t.body, 2, z), solid, {0, 0, z}, {200, 0, z}, {0, 0, z},
                                     {200, 0, z}, kDeveloped, 0, t.side, &sheet),
              0);
    double up[3];
    ASSERT_TRUE(TWGetFaceNormalAtPoint(top, nullptr, up));
    EXPECT_NEAR(up[2], best, 1e-12);
  }
}

}  // namespace

namespace {

TEST(ContourBendBodies, AHoleTheKernelWillNotImprintIsLeftOutAndOtherRefusalsFail) {
  struct Case {
    int kernelCode, status;
  };
  for (const Case &c : {Case{QZ_ERROR_missed_face, 0}, Case{QZ_ERROR_not_on_surface, 0},
                        Case{QZ_ERROR_modelling_failure, static_cast<int>(0x80004005u)}}) {
    SCOPED_TRACE(c.kernelCode);
    const Tab t = MakeTab();
    const QZ_tag_t target = TargetSheet(true);
    int sheet = 0;
    ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_imprint_curve", c.kernelCode), 0);
    const int status = FinalBody(t, target, 0, &sheet);
    QZ_TEST_clear_failures();
    if (c.status < 0) {
      EXPECT_EQ(status, c.status);
      continue;
    }
    ASSERT_GE(status, 0);
    // The first hole edge is refused; the other three are imprinted but close no hole.
    EXPECT_NEAR(kbt::Area(sheet), 200 * kDeveloped, 1e-6);
  }
}

}  // namespace

namespace {

// Blocks A (z 0..2) and B (z 10..12): the layer face is the top of B, the base face the top of A; every edge of the
// layer face is paired with an edge of A's bottom face (the old edges). The old edge of the
// layer edge at y = 5 carries -1; the base face's edge at y = 5 carries it too unless told.
struct HoleNames {
  QZ_tag_t a = 0, b = 0, baseFace = 0, layerFace = 0, layerEdge = 0;
  TWTagPairArray pairs;
};

void MakeHoleNames(HoleNames *h, bool baseCarriesIndex, bool pairEveryEdge) {
  h->a = kbt::Block(10, 10, 2, 0, 0, 0);
  h->b = kbt::Block(10, 10, 2, 0, 0, 10);
  h->baseFace = kbt::FaceAt(h->a, 2, 2);
  h->layerFace = kbt::FaceAt(h->b, 2, 12);
  const auto edgeAt = [](QZ_tag_t face, double y) {
    for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, face)) {
      const QZ_BOX_t box = ktest::Box(e);
      if (std::fabs(box.coord[1] - y) < 1e-9 && std::fabs(box.coord[4] - y) < 1e-9) return e;
    }
    return QZ_tag_t{0};
  };
  const QZ_tag_t old = edgeAt(kbt::FaceAt(h->a, 2, 0), 5);
  ASSERT_EQ(KrMSMPutAttribute(old, -1), 0);
  if (baseCarriesIndex) { ASSERT_EQ(KrMSMPutAttribute(edgeAt(h->baseFace, 5), -1), 0); }
  h->layerEdge = edgeAt(h->layerFace, 5);
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, h->layerFace)) {
    if (e != h->layerEdge && !pairEveryEdge) continue;
    h->pairs.Add(static_cast<int>(e == h->layerEdge ? old : edgeAt(kbt::FaceAt(h->a, 2, 0), -5)),
                 static_cast<int>(e));
  }
}

TEST(ContourBendBodies, HoleNamesAreRelatedThroughTheIndexOfThePairedEdge) {
  HoleNames h;
  MakeHoleNames(&h, true, true);
  ASSERT_EQ(TWSMCopyHoleNames(h.baseFace, h.layerFace, &h.pairs, 0, 0, h.b), 0);
  // The side face y = 5 of B is named after the side face y = 5 of A.
  KrMMonikerName name{};
  ASSERT_EQ(KrMGetMoniker(kbt::FaceAt(h.b, 1, 5), &name), 0);
  EXPECT_EQ(name.kind, KrMMonikerRelated);
  int related = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, h.b))
    related += KrMGetMoniker(f, &name) == 0 && name.kind == KrMMonikerRelated;
  EXPECT_EQ(related, 1);
  h.pairs.RemoveAll();
}

TEST(ContourBendBodies, HoleNamesFailWithoutAPairOrWithoutTheIndexOnTheBase) {
  for (const bool pairEveryEdge : {false, true}) {
    SCOPED_TRACE(pairEveryEdge);
    // Three layer edges without a pair; or every edge paired but no base edge carrying -1.
    HoleNames h;
    MakeHoleNames(&h, !pairEveryEdge, pairEveryEdge);
    EXPECT_EQ(TWSMCopyHoleNames(h.baseFace, h.layerFace, &h.pairs, 0, 0, h.b), static_cast<int>(0x80004005u));
    h.pairs.RemoveAll();
  }
}

}  // namespace

}  // namespace contour_bend_bodies_test
