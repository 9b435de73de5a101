// The corner patch on a bend's cylinder (outer radius 4, thickness 2, axis z): its volume for
// square and inclined chords, the curves of its wire, and the patch that has no lines at all.
// The patch closing a chain of three edges, and the patch laid from the other layer into the
// L-bracket, measured on the bracket.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "closecorner/corner_geometry.h"
#include "kernelaccess/library_shortcuts.h"
#include "kernel_fixtures.h"
#include "sheetmetal_fixtures.h"
#include "shortcut_ways.h"

namespace corner_patch_sheet_test {

namespace {

constexpr double kPi = 3.141592653589793;

QZ_tag_t Cylinder() {
  const QZ_CYL_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 4};
  QZ_tag_t cyl = 0;
  EXPECT_EQ(QZ_CYL_create(&sf, &cyl), 0);
  return cyl;
}

TEST(CornerPatchSheet, VolumesOfSquareAndInclinedChords) {
  const struct {
    TWPoint3 p[4];
    double volume;
    size_t edges;  // of the sheet's face before it was thickened: lines and arcs
  } cases[] = {
      // A quarter turn 10 long: a quarter annulus (r 2..4) 10 deep.
      {{{4, 0, 0}, {0, 4, 0}, {0, 4, 10}, {4, 0, 10}}, 30 * kPi, 4},
      // The second chord inclined, 15 along the axis at one end: 12.5 deep on average.
      {{{4, 0, 0}, {0, 4, 0}, {0, 4, 15}, {4, 0, 10}}, 37.5 * kPi, 4},
      // P1 = P2: the first line is left out.
      {{{4, 0, 0}, {0, 4, 10}, {0, 4, 10}, {4, 0, 10}}, 0, 3},
  };
  for (const auto &c : cases) {
    const QZ_tag_t cyl = Cylinder();
    int patch = 0;
    TAG_LIST arcs;
    ASSERT_EQ(TWSMBuildCornerPatchSheet(cyl, c.p, 2.0, 0, 0, &patch, &arcs), 0) << c.volume;
    ASSERT_NE(patch, 0);
    EXPECT_EQ(kfix::TypeOf(patch), QZ_BODY_type_solid_c);
    if (c.volume > 0) {
      EXPECT_NEAR(kfix::Volume(patch), c.volume, 1e-6);
    }
    kfix::ExpectValid(patch);
    // The solid's faces: the two cylinder faces and one side face per curve of the wire.
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, patch).size(), c.edges + 2) << c.volume;
    QZ_tag_t body = patch;
    QZ_ENTITY_delete(1, &body);
    QZ_ENTITY_delete(1, &cyl);
  }
}

// A helical arc made one Bezier through the helix where that holds it within the linear tolerance
// (a quarter turn), the kernel's fit where it does not (nine tenths of a half turn): either way the
// patch the kernel's fit makes, to the volume's rounding, with the same faces, edges and vertices.
TEST(CornerPatchSheet, HelixAsOneBezierMakesTheSamePatch) {
  const double far = 0.9 * kPi;
  const struct {
    TWPoint3 p[4];
    long bezier;  // helical arcs made one Bezier
  } cases[] = {
      {{{4, 0, 0}, {0, 4, 0}, {0, 4, 15}, {4, 0, 10}}, 1},
      {{{4, 0, 0}, {4 * std::cos(far), 4 * std::sin(far), 0}, {4 * std::cos(far), 4 * std::sin(far), 15}, {4, 0, 10}},
       0},
  };
  struct Made {
    double volume;
    size_t faces, edges, vertices;
    long bezier;
  };
  const auto build = [](const TWPoint3 (&p)[4], bool oneBezier) {
    const QZ_tag_t cyl = Cylinder();
    const long before = TWLibraryShortcutsTaken(TWLibraryShortcut::HelixAsOneBezier);
    int patch = 0;
    EXPECT_EQ(TWSMBuildCornerPatchSheet(cyl, p, 2.0, 0, 0, &patch, nullptr, oneBezier), 0);
    Made m{kfix::Volume(patch), kfix::Ask(QZ_BODY_ask_faces, patch).size(), kfix::Ask(QZ_BODY_ask_edges, patch).size(),
           kfix::Ask(QZ_BODY_ask_vertices, patch).size(),
           TWLibraryShortcutsTaken(TWLibraryShortcut::HelixAsOneBezier) - before};
    kfix::ExpectValid(patch);
    QZ_tag_t body = patch;
    QZ_ENTITY_delete(1, &body);
    QZ_ENTITY_delete(1, &cyl);
    return m;
  };
  ways::ShortcutsBackOn backOn;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bezier);
    const Made fit = build(c.p, false), bezier = build(c.p, true);
    TWSetLibraryShortcuts(false);
    const Made general = build(c.p, true);
    TWSetLibraryShortcuts(true);
    EXPECT_EQ(bezier.bezier, c.bezier);
    EXPECT_EQ(fit.bezier, 0);
    EXPECT_EQ(general.bezier, 0);
    EXPECT_NEAR(general.volume, fit.volume, 1e-12 * fit.volume);
    EXPECT_NEAR(bezier.volume, fit.volume, 1e-9 * fit.volume);
    EXPECT_EQ(bezier.faces, fit.faces);
    EXPECT_EQ(bezier.edges, fit.edges);
    EXPECT_EQ(bezier.vertices, fit.vertices);
  }
}

TEST(CornerPatchSheet, TwoArcsWithoutLinesAreRefused) {
  const QZ_tag_t cyl = Cylinder();
  const TWPoint3 p[4] = {{4, 0, 0}, {0, 4, 0}, {0, 4, 0}, {4, 0, 0}};
  int patch = 0;
  EXPECT_EQ(TWSMBuildCornerPatchSheet(cyl, p, 2.0, 0, 0, &patch, nullptr), TW_E_FAIL);
  EXPECT_EQ(patch, 0);
  QZ_ENTITY_delete(1, &cyl);
}

// The chain round the bracket's outer flat face (z 0..-, x -10..0, y 0..10) from its edge on the
// outer bend: closed by the line across its far side, it spans the face, and the patch faces as
// the bend does there (-z), so it grows into the flange: a slab of the face by the thickness.
TEST(CornerPatchFromEdges, ChainRoundAFlatFaceGivesItsSlab) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const double before = kfix::Volume(l.body);
  const QZ_tag_t sideLow = kbt::FaceAt(l.body, 1, 0), sideHigh = kbt::FaceAt(l.body, 1, 10);
  const QZ_tag_t a = smfix::CommonEdge(l.outerFlat1, l.outerBend), b = smfix::CommonEdge(l.outerFlat1, l.end1);
  ASSERT_TRUE(a && b && sideLow && sideHigh);
  const struct {
    QZ_tag_t middle;
    double thickness;
  } cases[] = {{smfix::CommonEdge(l.outerFlat1, sideLow), 1.0},
               {smfix::CommonEdge(l.outerFlat1, sideHigh), 1.0},
               {smfix::CommonEdge(l.outerFlat1, sideLow), 0.5}};
  for (const auto &c : cases) {
    int patch = 0;
    ASSERT_EQ(TWSMBuildCornerPatchFromEdges(static_cast<int>(a), static_cast<int>(b), static_cast<int>(c.middle),
                                            c.thickness, 0, 0, &patch),
              0)
        << c.thickness;
    ASSERT_NE(patch, 0);
    EXPECT_EQ(kfix::TypeOf(patch), QZ_BODY_type_solid_c);
    EXPECT_NEAR(kfix::Volume(patch), 100 * c.thickness, 1e-9);
    const QZ_BOX_t box = ktest::Box(patch);
    const double expected[6] = {-10, 0, 0, 0, 10, c.thickness};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(box.coord[k], expected[k], 1e-7) << k;
    QZ_tag_t gone = patch;
    QZ_ENTITY_delete(1, &gone);
  }
  // The bracket lent its edges and is as it was.
  EXPECT_NEAR(kfix::Volume(l.body), before, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, l.body).size(), 10u);
}

TEST(CornerPatchFromEdges, RefusedWithoutABendFaceOrWithFreeEndsThatMeet) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t side = kbt::FaceAt(l.body, 1, 0);
  const QZ_tag_t onBend = smfix::CommonEdge(l.outerFlat1, l.outerBend), end = smfix::CommonEdge(l.outerFlat1, l.end1),
                 middle = smfix::CommonEdge(l.outerFlat1, side);
  const struct {
    const char *name;
    QZ_tag_t a, b, c;
  } cases[] = {{"first edge on no bend face", end, onBend, middle}, {"both free ends at one point", onBend, onBend, middle}};
  for (const auto &c : cases) {
    int patch = -7;
    EXPECT_EQ(TWSMBuildCornerPatchFromEdges(static_cast<int>(c.a), static_cast<int>(c.b), static_cast<int>(c.c), 1.0,
                                            0, 0, &patch),
              TW_E_FAIL)
        << c.name;
    EXPECT_EQ(patch, -7) << c.name;
  }
  EXPECT_NEAR(kfix::Volume(l.body), 200 + 7.5 * kPi, 1e-9);
}

// From the inner flat face's corner P = (0, 10, 1) on the bend's end, along V = -y, to Q on the
// vertical flange's inner edge: the patch lies on the outer cylinder (r 2) from P's projection
// (0, 10, 0) to Q's (2, 10, 2), one thickness (1) beyond the bend's end, thickened to r 1: the
// bend grows by a quarter annulus 1 long.
TEST(CornerPatchToBody, ExtendsTheBendPastItsEnd) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TAG_LIST made;
  ASSERT_EQ(TWSMAddCornerPatchToBody(static_cast<int>(l.innerFlat1), static_cast<int>(l.innerBend),
                                     TWVector3{0, -1, 0}, TWPoint3{0, 10, 1}, TWPoint3{1, 10, 2}, 0, 0, &made),
            0);
  kfix::ExpectValid(l.body);
  EXPECT_NEAR(kfix::Volume(l.body), 200 + 7.5 * kPi + 0.75 * kPi, 1e-9);
  EXPECT_NEAR(ktest::Box(l.body).coord[4], 11, 1e-9);
  ASSERT_GT(made.count(), 0);
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, l.body);
  bool endFace = false;
  for (int f : made.to_vector()) {
    EXPECT_TRUE(kbt::Contains(faces, f));
    const QZ_BOX_t box = ktest::Box(f);
    if (box.coord[1] > 11 - 1e-9 && box.coord[4] < 11 + 1e-9) {
      endFace = true;
      EXPECT_NEAR(kbt::Area(f), 0.75 * kPi, 1e-9);
    }
  }
  EXPECT_TRUE(endFace);
}

TEST(CornerPatchToBody, RefusedOnAFlatFaceWithThePartUnchanged) {
  const smfix::LBracket l = smfix::MakeLBracket();
  TAG_LIST made;
  EXPECT_EQ(TWSMAddCornerPatchToBody(static_cast<int>(l.innerFlat1), static_cast<int>(l.innerFlat2),
                                     TWVector3{0, -1, 0}, TWPoint3{0, 10, 1}, TWPoint3{1, 10, 2}, 0, 0, &made),
            TW_E_FAIL);
  EXPECT_EQ(made.count(), 0);
  EXPECT_NEAR(kfix::Volume(l.body), 200 + 7.5 * kPi, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, l.body).size(), 10u);
}

}  // namespace

}  // namespace corner_patch_sheet_test
