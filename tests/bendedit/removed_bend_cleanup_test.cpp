// The tidy-up at a removed bend on a plate x 0..10, y 0..20, z 0..2 whose bottom and top faces
// are the two layers: its end face x = 10, the plain face X, is cut across the thickness at
// y = 10, so X is two coplanar faces and the edges X shares with the layers are split there.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <vector>

#include "bendedit/bend_rebuild.h"
#include "bendedit/pending.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "moniker/relief_sync_attribute.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/fab_attribute.h"

namespace removed_bend_cleanup_test {

namespace {

constexpr int kFail = static_cast<int>(0x80004005);

// How X is cut at y = 10.
enum class Cut { Straight, HalfCircle, StraightWithStray };

struct Plate {
  QZ_tag_t body = 0, bottom = 0, top = 0;
};

Plate MakePlate(Cut cut) {
  Plate p;
  p.body = kbt::Block(10, 20, 2, 5, 10, 0);
  p.bottom = kbt::FaceAt(p.body, 2, 0.0);
  p.top = kbt::FaceAt(p.body, 2, 2.0);
  int a[2] = {0, 0};
  TWSMID id[2] = {};
  for (int k = 0; k < 2; ++k) {
    EXPECT_TRUE(TWSMPlaceSMFaceAttribute(k == 0 ? p.bottom : p.top, &a[k]).Success());
    EXPECT_EQ(TWSMFABAttrGetId(&a[k], &id[k]), 0);
    EXPECT_EQ(TWSMFABAttrSetLayer(&a[k], k + 1, 1), 0);
  }
  for (int k = 0; k < 2; ++k) EXPECT_EQ(TWSMFABAttrSetOtherId(&a[k], &id[1 - k], 1), 0);
  const QZ_tag_t X = kbt::FaceAt(p.body, 0, 10.0);
  if (cut == Cut::HalfCircle) {
    // From (10, 10, 0) round through (10, 11, 1) to (10, 10, 2).
    QZ_CIRCLE_sf_t sf{};
    sf.basis_set = {{{10, 10, 1}}, {{1, 0, 0}}, {{0, 0, -1}}};
    sf.radius = 1;
    QZ_tag_t circle = 0;
    EXPECT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
    kbt::Imprint(X, circle, 0, 3.141592653589793);
  } else {
    kbt::Imprint(X, kbt::Line(10, 10, 0, 0, 0, 1), 0, 2);
  }
  if (cut == Cut::StraightWithStray) {
    // A loose edge on the lower half of X from the cut's foot (10, 10, 0) towards (10, 9, 1).
    const double d = 1 / std::sqrt(2.0);
    for (QZ_tag_t f : kbt::FacesAt(p.body, 0, 10.0))
      if (ktest::Box(f).coord[4] < 15) kbt::Imprint(f, kbt::Line(10, 10, 0, 0, -d, d), 0, 1);
  }
  return p;
}

// The edges of the face that also lie on X's plane x = 10.
std::vector<QZ_tag_t> EdgesOnX(QZ_tag_t face) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, face)) {
    double p[6] = {};
    if (TWSMGetEdgeEndPoints(e, p) == 1 && std::fabs(p[0] - 10) < 1e-9 && std::fabs(p[3] - 10) < 1e-9) out.push_back(e);
  }
  return out;
}

double Length(QZ_tag_t edge) {
  double p[6] = {};
  EXPECT_EQ(TWSMGetEdgeEndPoints(edge, p), 1);
  return std::hypot(p[3] - p[0], p[4] - p[1], p[5] - p[2]);
}

bool IsLine(QZ_tag_t edge) {
  QZ_tag_t curve = 0;
  QZ_class_t k = 0;
  return QZ_EDGE_ask_curve(edge, &curve) == 0 && QZ_ENTITY_ask_class(curve, &k) == 0 && k == QZ_CLASS_line;
}

// The part of X from y = 0 to the cut.
QZ_tag_t LowerHalf(QZ_tag_t body) {
  for (QZ_tag_t f : kbt::FacesAt(body, 0, 10.0))
    if (ktest::Box(f).coord[1] < 1e-6) return f;
  return 0;
}

// A straight cut: the upper half of X merges into the lower one, and on each layer the two
// halves of the edge along X become one straight edge 20 long; the plate is a plain block again.
// A stray edge at the cut's foot goes first. A curved cut, or an upper half that touches a bend,
// keeps X in two and the edges split.
TEST(RemovedBendCleanup, MergesAndJoinsOnThePlainFace) {
  struct Case {
    const char *what;
    Cut cut;
    bool bendBeyond;  // the face y = 20, next to X's upper half, is a bend
    bool merged;
    size_t edgesBefore;
  } cases[] = {
      {"straight cut", Cut::Straight, false, true, 15},
      {"straight cut with a stray edge at its foot", Cut::StraightWithStray, false, true, 16},
      {"curved cut", Cut::HalfCircle, false, false, 15},
      {"upper half touching a bend", Cut::Straight, true, false, 15},
  };
  for (const Case &c : cases) {
    Plate p = MakePlate(c.cut);
    if (c.bendBeyond) {
      int a = 0;
      ASSERT_TRUE(TWSMPlaceSMBendAttribute(kbt::FaceAt(p.body, 1, 20.0), &a).Success()) << c.what;
    }
    const QZ_tag_t X = LowerHalf(p.body);
    ASSERT_TRUE(X) << c.what;
    ASSERT_EQ(kbt::FacesAt(p.body, 0, 10.0).size(), 2u) << c.what;
    ASSERT_EQ(kfix::Ask(QZ_BODY_ask_edges, p.body).size(), c.edgesBefore) << c.what;
    const std::vector<QZ_tag_t> split = EdgesOnX(p.bottom);
    ASSERT_EQ(split.size(), 2u) << c.what;
    int E = 0;
    for (QZ_tag_t e : split)
      if (kbt::Contains(kfix::Ask(QZ_FACE_ask_edges, X), e)) E = e;
    ASSERT_TRUE(E) << c.what;

    EXPECT_EQ(TWSMCleanUpEdgesAtRemovedBend(&E), 0) << c.what;
    kfix::ExpectValid(p.body);
    EXPECT_NEAR(kfix::Volume(p.body), 400, 1e-9) << c.what;
    EXPECT_TRUE(kfix::Alive(X)) << c.what;
    const size_t faces = c.merged ? 6 : 7, edges = c.merged ? 12 : 15;
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, p.body).size(), faces) << c.what;
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, p.body).size(), edges) << c.what;
    if (c.merged) EXPECT_NEAR(ktest::Box(X).coord[4], 20, 1e-6) << c.what;
    else EXPECT_LT(ktest::Box(X).coord[4], 11 + 1e-6) << c.what;
    for (QZ_tag_t layer : {p.bottom, p.top}) {
      const std::vector<QZ_tag_t> along = EdgesOnX(layer);
      ASSERT_EQ(along.size(), c.merged ? 1u : 2u) << c.what;
      if (c.merged) {
        EXPECT_NEAR(Length(along[0]), 20, 1e-9) << c.what;
        EXPECT_TRUE(IsLine(along[0])) << c.what;
      }
    }
    QZ_ENTITY_delete(1, &p.body);
  }
}

// An edge with no plain face, a dead edge and no edge at all are refused, the plate unchanged.
TEST(RemovedBendCleanup, Refusals) {
  Plate p = MakePlate(Cut::Straight);
  const QZ_tag_t X = LowerHalf(p.body);
  int a = 0;
  ASSERT_TRUE(TWSMPlaceSMFaceAttribute(X, &a).Success());
  int E = 0;
  for (QZ_tag_t e : EdgesOnX(p.bottom))
    if (kbt::Contains(kfix::Ask(QZ_FACE_ask_edges, X), e)) E = e;
  ASSERT_TRUE(E);
  const snap::Part before = snap::Take(p.body);
  EXPECT_EQ(TWSMCleanUpEdgesAtRemovedBend(&E), kFail);
  int dead = 999999;
  EXPECT_EQ(TWSMCleanUpEdgesAtRemovedBend(&dead), kFail);
  EXPECT_EQ(TWSMCleanUpEdgesAtRemovedBend(nullptr), kFail);
  EXPECT_EQ(snap::Diff(before, snap::Take(p.body)), "");
  QZ_ENTITY_delete(1, &p.body);
}

}  // namespace

namespace {

// The four-sided variant on the lower half of X (its junction edges with the two layers, its end
// y = 0 and the cut): without a history-free relief beside it nothing is merged and the plate is
// unchanged; a face that is not four-sided is left alone.
TEST(RemovedBendCleanup, FourSidedFaceWithoutReliefsIsUnchanged) {
  Plate p = MakePlate(Cut::Straight);
  const QZ_tag_t X = LowerHalf(p.body);
  ASSERT_TRUE(X);
  ASSERT_EQ(kfix::Ask(QZ_FACE_ask_edges, X).size(), 4u);
  const snap::Part before = snap::Take(p.body);
  EXPECT_EQ(TWSMMergeReliefFacesOfFourSidedFace(X), 0);
  EXPECT_EQ(TWSMMergeReliefFacesOfFourSidedFace(p.bottom), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(p.body)), "");
  QZ_ENTITY_delete(1, &p.body);
}

// The four-sided variant with history-free relief faces (recorded for a bend, kind 51) beside one
// half of X: the other half, in X's plane beyond the cut, is merged into it and the edges along X
// on both layers are joined into one line 20 long; the half's end face (y = 0 or y = 20), square
// to X and facing along the junction edges one way or the other, stays a face of its own (merged,
// X would leave its plane).
TEST(RemovedBendCleanup, FourSidedFaceTakesInTheReliefInItsPlane) {
  enum Relief { OtherHalf = 1, EndFace = 2 };
  struct Case {
    const char *what;
    bool upper;  // X is the half y 10..20, its end face y = 20
    int reliefs;
    bool merged;
  } cases[] = {
      {"lower half, the other half a relief face", false, OtherHalf, true},
      {"lower half, its end face y = 0 a relief face", false, EndFace, false},
      {"lower half, both", false, OtherHalf | EndFace, true},
      {"upper half, the other half a relief face", true, OtherHalf, true},
      {"upper half, its end face y = 20 a relief face", true, EndFace, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Plate p = MakePlate(Cut::Straight);
    const QZ_tag_t lower = LowerHalf(p.body);
    ASSERT_TRUE(lower);
    QZ_tag_t X = lower;
    if (c.upper)
      for (QZ_tag_t f : kbt::FacesAt(p.body, 0, 10.0))
        if (f != lower) X = f;
    ASSERT_NE(X, 0);
    ASSERT_EQ(kfix::Ask(QZ_FACE_ask_edges, X).size(), 4u);
    const double endAt = c.upper ? 20.0 : 0.0;
    const QZ_tag_t end = kbt::FaceAt(p.body, 1, endAt);
    TWSMFaceSetRecord record;
    for (QZ_tag_t f : kbt::FacesAt(p.body, 0, 10.0))
      if (f != X && (c.reliefs & OtherHalf)) record.faces.insert(static_cast<int>(f));
    if (c.reliefs & EndFace) record.faces.insert(static_cast<int>(end));
    record.kind = 51;
    record.width = 2.0;
    record.depth = 1.0;
    TAG_LIST served;
    served.add(static_cast<int>(p.top));
    ASSERT_EQ(KrMCreateSTSMBendReliefAttribute(&served, &record), 0);
    const snap::Part before = snap::Take(p.body);
    EXPECT_EQ(TWSMMergeReliefFacesOfFourSidedFace(X), 0);
    kfix::ExpectValid(p.body);
    EXPECT_NEAR(kfix::Volume(p.body), 400, 1e-9);
    EXPECT_TRUE(kfix::Alive(X));
    if (!c.merged) {
      EXPECT_EQ(snap::Diff(before, snap::Take(p.body)), "");
      QZ_ENTITY_delete(1, &p.body);
      continue;
    }
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, p.body).size(), 6u);
    EXPECT_EQ(kbt::FacesAt(p.body, 0, 10.0).size(), 1u);
    EXPECT_NEAR(ktest::Box(X).coord[1], 0, 1e-6);
    EXPECT_NEAR(ktest::Box(X).coord[4], 20, 1e-6);
    EXPECT_TRUE(kfix::Alive(end));
    for (QZ_tag_t layer : {p.bottom, p.top}) {
      const std::vector<QZ_tag_t> along = EdgesOnX(layer);
      ASSERT_EQ(along.size(), 1u);
      EXPECT_NEAR(Length(along[0]), 20, 1e-9);
      EXPECT_TRUE(IsLine(along[0]));
    }
    QZ_ENTITY_delete(1, &p.body);
  }
}

}  // namespace

namespace {

// Copies of the faces beside a far edge: X cut across at y = 5, 10 and 15, the piece y 0..5 cut
// again at z = 1, so the piece y 5..10 (the cut face of the bottom layer's edge there) has three
// coplanar neighbours; only two are copied, each a one-face sheet on x = 10.
TEST(RemovedBendCleanup, FacesBesideAFarEdgeCopiedTwoAtMost) {
  Plate p = MakePlate(Cut::Straight);  // one cut at y = 10 first
  for (QZ_tag_t f : kbt::FacesAt(p.body, 0, 10.0)) {
    const QZ_BOX_t box = ktest::Box(f);
    if (box.coord[1] < 1e-6) kbt::Imprint(f, kbt::Line(10, 5, 0, 0, 0, 1), 0, 2);
    else kbt::Imprint(f, kbt::Line(10, 15, 0, 0, 0, 1), 0, 2);
  }
  for (QZ_tag_t f : kbt::FacesAt(p.body, 0, 10.0))
    if (ktest::Box(f).coord[4] < 5 + 1e-6) kbt::Imprint(f, kbt::Line(10, 0, 1, 0, 1, 0), 0, 5);
  QZ_tag_t F = 0;
  for (QZ_tag_t f : kbt::FacesAt(p.body, 0, 10.0)) {
    const QZ_BOX_t box = ktest::Box(f);
    if (std::fabs(box.coord[1] - 5) < 1e-6 && std::fabs(box.coord[4] - 10) < 1e-6) F = f;
  }
  ASSERT_TRUE(F);
  QZ_tag_t edge = 0;
  for (QZ_tag_t e : EdgesOnX(p.bottom))
    if (kbt::Contains(kfix::Ask(QZ_FACE_ask_edges, F), e)) edge = e;
  ASSERT_TRUE(edge);
  std::vector<QZ_tag_t> coplanar;
  for (QZ_tag_t n : kfix::Ask(QZ_FACE_ask_edges, F)) {
    const int other = TWSMGetOtherFaceOfEdge(n, F);
    if (other && std::fabs(ktest::Box(other).coord[0] - 10) < 1e-9 && std::fabs(ktest::Box(other).coord[3] - 10) < 1e-9)
      coplanar.push_back(other);
  }
  ASSERT_EQ(coplanar.size(), 3u);
  int sheets[2] = {0, 0};
  ASSERT_EQ(TWSMCacheFacesBesideBendEdge(edge, sheets), 0);
  ASSERT_NE(sheets[0], 0);
  ASSERT_NE(sheets[1], 0);
  std::vector<QZ_BOX_t> copied;
  for (int s : sheets) {
    const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, s);
    ASSERT_EQ(faces.size(), 1u);
    copied.push_back(ktest::Box(faces[0]));
    EXPECT_NEAR(copied.back().coord[0], 10, 1e-9);
    EXPECT_NEAR(copied.back().coord[3], 10, 1e-9);
  }
  // Two different neighbours of the three.
  int matched = 0;
  for (const QZ_BOX_t &b : copied)
    for (QZ_tag_t n : coplanar) {
      const QZ_BOX_t nb = ktest::Box(n);
      bool same = true;
      for (int i = 0; i < 6; ++i) same = same && std::fabs(b.coord[i] - nb.coord[i]) < 1e-9;
      matched += same;
    }
  EXPECT_EQ(matched, 2);
  EXPECT_GT(std::fabs(copied[0].coord[1] - copied[1].coord[1]) + std::fabs(copied[0].coord[2] - copied[1].coord[2]), 0.5);
  for (int s : sheets) QZ_ENTITY_delete(1, &s);
  QZ_ENTITY_delete(1, &p.body);
}

}  // namespace

}  // namespace removed_bend_cleanup_test
