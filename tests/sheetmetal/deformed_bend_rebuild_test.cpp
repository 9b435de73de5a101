/*
 * Checks the steps that rebuild deformed bends and webs: thickening a sheet, choosing its
 * tolerance, recognising closed circular web edges, gathering a split boundary into one run, and
 * cutting a bend region out of a part. The inputs are plain sheets and blocks given deform
 * attributes, or a ready part made of a plate, a bend and a web. Results are judged mainly by
 * volume, box and face count, and the refusal and skip tests also check that the body is
 * unchanged.
 */
#include "sheetmetal/deformed_bend_rebuild.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "deformed_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/fab_attribute.h"

namespace deformed_bend_rebuild_test {

namespace {

constexpr double kPi = std::numbers::pi;
// The failure code has its top bit set, so it needs a cast to compare with the signed int results.
constexpr int kFail = static_cast<int>(0x80004005);

// In the box, coord 0 to 2 hold the least x, y, z and 3 to 5 the greatest.
QZ_BOX_t Box(QZ_tag_t entity) {
  QZ_BOX_t box{};
  EXPECT_EQ(QZ_TOPOL_find_box(entity, &box), 0);
  return box;
}

int FaceCount(QZ_tag_t body) { return static_cast<int>(kfix::Ask(QZ_BODY_ask_faces, body).size()); }

TEST(DeformedBendRebuild, FixtureMeasures) {
  const dfix::DeformedPart d = dfix::MakeDeformedPart();
  EXPECT_NEAR(kfix::Volume(d.body), 200 + 100 + dfix::DeformedBendVolume(), 1e-6);
  // This is pi / 4 (9 - 4) times the width of 10: a quarter ring between radii 2 and 3. The
  // developed length below is pi / 2 times the middle radius 2.5.
  EXPECT_NEAR(dfix::DeformedBendVolume(), 39.269908, 1e-6);
  EXPECT_NEAR(dfix::DeformedBendDevelopedLength(), 3.926991, 1e-6);
}

// The thickness splits by the reference bend's NF and side; a negative NF moves the sheet first.
TEST(DeformedBendRebuild, ThickenSplitsTheThicknessByTheReferenceBend) {
  struct Case {
    const char *name;
    bool reference;
    int props;
    double nf, zLow, zHigh;
  };
  // With T = 2 an outer bend puts the sheet from -NF T to (1 - NF) T: 0.3 gives -0.6 to 1.4, and
  // -0.1 gives 0.2 to 2.2, clear of the original plane. An inner bend mirrors this, and without a
  // reference all of the thickness goes below.
  const Case cases[] = {
      {"outer", true, TWSMFABPropOuter, 0.3, -0.6, 1.4},
      {"inner", true, TWSMFABPropInner, 0.3, -1.4, 0.6},
      {"none", false, 0, 0.3, -2.0, 0.0},
      {"outer, negative NF", true, TWSMFABPropOuter, -0.1, 0.2, 2.2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t sheet = kbt::SheetZ(10, 10, 0, 0, 0);
    const QZ_tag_t part = kbt::Block(2, 2, 2, 50, 0, 0);
    const QZ_tag_t bend = kbt::FaceAt(part, 2, 2);
    dfix::PlaceDeformAttribute(bend, TWSMFABDeformBend, 1, c.props, 5, c.nf, kPi / 2);
    // The bend face gets its attribute in every case; the case without a reference differs by
    // passing 0 here.
    ASSERT_EQ(TWSMThickenDeformBendSheet(sheet, part, 2.0, c.reference ? bend : 0, 0, 0), 0);
    const QZ_BOX_t box = Box(sheet);
    EXPECT_NEAR(box.coord[2], c.zLow, 1e-7);
    EXPECT_NEAR(box.coord[5], c.zHigh, 1e-7);
    EXPECT_NEAR(kfix::Volume(sheet), 200, 1e-6);
  }
}

TEST(DeformedBendRebuild, ThickenRefusesAReferenceWithoutBendValues) {
  const QZ_tag_t sheet = kbt::SheetZ(10, 10, 0, 0, 0);
  const QZ_tag_t plain = kbt::FaceAt(kbt::Block(2, 2, 2, 50, 0, 0), 2, 2);
  EXPECT_EQ(TWSMThickenDeformBendSheet(sheet, 0, 2.0, plain, 0, 0), kFail);
  // The refused sheet must still be flat, with no thickness in z.
  EXPECT_NEAR(Box(sheet).coord[5] - Box(sheet).coord[2], 0, 1e-9);
}

TEST(DeformedBendRebuild, ThickenToleranceFollowsTheSheetAndSharpBends) {
  struct Case {
    const char *name;
    double size;
    int props;
    double radius, expected;
  };
  // The tolerance is 1e-5 times the longer side, capped at 1e-5, so 10 gives the cap and 0.5 gives
  // 0.5e-5. A bend whose inside radius comes to zero, either inner with radius 0 or outer with
  // radius equal to the thickness 1, drops it to 1e-7.
  const Case cases[] = {
      {"box 10 long: clamped", 10, 0, 0, 1e-5},
      {"box 0.5 long", 0.5, 0, 0, 0.5e-5},
      {"inner bend of zero radius", 10, TWSMFABPropInner, 0, 1e-7},
      {"outer bend of radius T", 10, TWSMFABPropOuter, 1, 1e-7},
      {"inner bend of radius 1", 10, TWSMFABPropInner, 1, 1e-5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t sheet = kbt::SheetZ(c.size, c.size / 2, 0, 0, 0);
    // Rows with props 0 leave the sheet without an attribute, so its size alone decides.
    if (c.props) {
      QZ_tag_t face = 0;
      ASSERT_EQ(QZ_BODY_ask_first_face(sheet, &face), 0);
      dfix::PlaceDeformAttribute(face, TWSMFABDeformBend, 1, c.props, c.radius, 0.5, kPi / 2);
    }
    double tolerance = 0;
    ASSERT_EQ(TWSMDeformSheetThickenTolerance(sheet, 1.0, &tolerance), 0);
    EXPECT_NEAR(tolerance, c.expected, 1e-15);
  }
}

TEST(DeformedBendRebuild, ClosedCircleEdgeOfAWebIsAFullTurn) {
  const QZ_tag_t plate = kfix::MakePlateWithHole(40, 20, 2, 5);
  const QZ_tag_t top = kbt::FaceAt(plate, 2, 2);
  int circles = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, top)) {
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(e, &curve), 0);
    ASSERT_EQ(QZ_ENTITY_ask_class(curve, &klass), 0);
    if (klass != QZ_CLASS_circle) continue;
    ++circles;
    // The same edge is asked before and after the face becomes a web, which shows that a closed
    // circle alone is not enough.
    EXPECT_FALSE(TWSMIsClosedCircleEdgeOfDeformWeb(e)) << "no web yet";
    dfix::PlaceDeformAttribute(top, TWSMFABDeformWeb, 1, 0, 10, 0.5, 0);
    EXPECT_TRUE(TWSMIsClosedCircleEdgeOfDeformWeb(e));
  }
  // Without this count the test would pass even if the loop met no circle at all.
  EXPECT_EQ(circles, 1);

  // A half-round notch in the side of a web block: its edges are half circles.
  const QZ_tag_t block = kbt::Block(20, 10, 2, 0, 0, 0);
  // The cylinder of radius 3 is centred on the side x = 10, so half of it cuts the block. It runs
  // from z = -1 to 3, past both the top and the bottom, so no end face coincides with a face of
  // the block.
  QZ_AXIS2_sf_t axis{{{10, 0, -1}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t notch = 0;
  ASSERT_EQ(QZ_BODY_create_solid_cyl(3, 4, &axis, &notch), 0);
  QZ_BODY_boolean_o_t options{};
  ASSERT_EQ(QZ_BODY_boolean_o_m(&options), 0);
  options.function = QZ_boolean_subtract_c;
  int n = 0;
  QZ_tag_t *bodies = nullptr;
  ASSERT_EQ(QZ_BODY_boolean(block, 1, &notch, &options, &n, &bodies), 0);
  // The kernel allocates the result array, so the caller frees it; the block's own tag stays in
  // use as the cut body.
  QZ_MEMORY_free(bodies);
  const QZ_tag_t blockTop = kbt::FaceAt(block, 2, 2);
  dfix::PlaceDeformAttribute(blockTop, TWSMFABDeformWeb, 1, 0, 10, 0.5, 0);
  int halves = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, blockTop)) {
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(e, &curve), 0);
    ASSERT_EQ(QZ_ENTITY_ask_class(curve, &klass), 0);
    if (klass != QZ_CLASS_circle) continue;
    ++halves;
    // The face is a web and the curve is a circle, yet the edge covers only half a turn.
    EXPECT_FALSE(TWSMIsClosedCircleEdgeOfDeformWeb(e));
  }
  EXPECT_EQ(halves, 1);
}

TEST(DeformedBendRebuild, AnAcceptedCylinderSheetIsNotRemade) {
  const QZ_tag_t cylinder = kfix::MakeCylinder(5, 10);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, cylinder)) {
    QZ_tag_t sheet = 0;
    ASSERT_EQ(QZ_FACE_make_sheet_body(1, &f, &sheet), 0);
    const QZ_tag_t before = sheet;
    const QZ_tag_t face = kfix::Ask(QZ_BODY_ask_faces, sheet).front();
    // The sheet goes in by address, so a remade one would show up as a new tag. Body and face are
    // both compared, for the side of the cylinder as well as its caps.
    EXPECT_EQ(TWSMMakeSheetFromFaceSurface(&sheet, f), 0);
    EXPECT_EQ(sheet, before);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, sheet).front(), face);
  }
}

TEST(DeformedBendRebuild, WebsOnLayerTwoAreSkipped) {
  const dfix::DeformedPart a = dfix::MakeDeformedPart();
  const dfix::DeformedPart b = dfix::MakeDeformedPart();
  int web = 0;
  ASSERT_TRUE(TWSMHasSMDeformWebAttribute(a.outerWeb, &web));
  // Moving the web's attribute to layer 2 is what should make the rebuild pass it over. The skip
  // counts as success, so the call returns 0 and the part keeps its faces and volume.
  ASSERT_EQ(TWSMFABAttrSetLayer(&web, 2, 1), 0);
  int deformFace = 0;
  ASSERT_TRUE(TWSMPlaceSMDeformFaceAttribute(b.webEnd, &deformFace).Success());
  const int faces = FaceCount(a.body);
  const double volume = kfix::Volume(a.body);
  EXPECT_EQ(TWSMRebuildDeformWebFaces(a.body, b.body, 1.0, 0, 0), 0);
  EXPECT_EQ(FaceCount(a.body), faces);
  EXPECT_NEAR(kfix::Volume(a.body), volume, 1e-9);
}

// A face whose other-layer twin cannot be found would leave half the region in the part: the
// cut fails and the part is left whole.
TEST(DeformedBendRebuild, CutByThickenedSheetsNeedsEveryTwin) {
  const QZ_tag_t body = kbt::Block(10, 10, 1, 0, 0, 0);
  const QZ_tag_t face = kbt::FaceAt(body, 2, 0);
  // Only the face at z = 0 is marked; the one opposite at z = 1 has no attribute and cannot serve
  // as its twin.
  dfix::PlaceDeformAttribute(face, TWSMFABDeformBend, 1, TWSMFABPropOuter, 3, 0.5, kPi / 2);
  TAG_LIST faces;
  faces.add(face);
  EXPECT_EQ(TWSMCutDeformBendsByThickenedSheets({body, 1.0, &faces, 0, 0}), kFail);
  EXPECT_NEAR(kfix::Volume(body), 100, 1e-9);
  EXPECT_EQ(FaceCount(body), 6);
}

// The region of the bend and its web comes out; the plate stays.
TEST(DeformedBendRebuild, CutByThickenedSheetsTakesTheRegionOut) {
  const dfix::DeformedPart d = dfix::MakeDeformedPart();
  TAG_LIST faces;
  faces.add(d.outerBend);
  faces.add(d.outerWeb);
  ASSERT_EQ(TWSMCutDeformBendsByThickenedSheets({d.body, 1.0, &faces, 0, 0}), 0);
  // The part starts at about 339.27; taking out the bend's 39.27 and the web's 100 leaves the
  // plate's 200, a plain box of six faces.
  EXPECT_NEAR(kfix::Volume(d.body), 200, 1e-6);
  EXPECT_EQ(FaceCount(d.body), 6);
}

// The sheets swept along the region's boundary divide the part: the region goes, or (keep flag)
// only the region stays, which the cut by thickened sheets could not give.
TEST(DeformedBendRebuild, SweepRebuildCutsAlongTheRegionBoundary) {
  struct Case {
    int keepFlag;
    double volume;
    int faces;
  };
  // The kept region has eight faces: two each for bend and web, the cut, the web's end and the two
  // sides.
  for (const Case &c : {Case{0, 200, 6}, Case{1, 100 + dfix::DeformedBendVolume(), 8}}) {
    SCOPED_TRACE(c.keepFlag);
    const dfix::DeformedPart d = dfix::MakeDeformedPart();
    TAG_LIST faces;
    faces.add(d.outerBend);
    faces.add(d.outerWeb);
    ASSERT_EQ(TWSMRebuildDeformBendBySweep(d.body, 1.0, &faces, 0, 0, c.keepFlag), 0);
    EXPECT_NEAR(kfix::Volume(d.body), c.volume, 1e-6);
    EXPECT_EQ(FaceCount(d.body), c.faces);
  }
}

// The straight edge between the plate and the bend, split in three where y is 3 and 7: the run
// from any piece gathers all three on one curve over the whole edge, y 0 to 10, so one sheet is
// swept along it; the rebuild by sweeps then takes the region out as it does from the whole edge.
TEST(DeformedBendRebuild, AStraightBoundarySplitInThreeIsOneRun) {
  const dfix::DeformedPart d = dfix::MakeDeformedPart();
  // The bend's edges on the line x 0, z 0.
  const auto onPlate = [&] {
    std::vector<int> out;
    // The edges are asked for anew on each call, so pieces made by an earlier split are found too.
    for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, d.outerBend)) {
      const QZ_BOX_t b = Box(e);
      if (std::fabs(b.coord[0]) < 1e-9 && std::fabs(b.coord[3]) < 1e-9 && std::fabs(b.coord[5]) < 1e-9) out.push_back(e);
    }
    return out;
  };
  for (double y : {3.0, 7.0})
    for (int e : onPlate())
      if (Box(e).coord[1] < y && y < Box(e).coord[4]) {
        // Only the piece with y strictly inside it gets here: after the cut at 3, the point 7
        // falls in the piece from 3 to 10.
        const QZ_POINT_sf_t sf{{{0, y, 0}}};
        QZ_tag_t point = 0, vertex = 0, piece = 0;
        ASSERT_EQ(QZ_POINT_create(&sf, &point), 0);
        ASSERT_EQ(QZ_EDGE_imprint_point(e, point, &vertex, &piece), 0);
        // The split changes the edges, so the list being walked is out of date and the loop must
        // stop.
        break;
      }
  const std::vector<int> pieces = onPlate();
  ASSERT_EQ(pieces.size(), 3u);
  // All the bend's edges are offered, so the run has to pick out the collinear pieces by itself.
  TAG_LIST candidates;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, d.outerBend)) candidates.add(e);
  for (int start : pieces) {
    TAG_LIST run;
    int curve = 0;
    double interval[2];
    ASSERT_EQ(TWSMCollectDeformBendEdgeRun(start, d.outerBend, &candidates, &run, &curve, interval), 1);
    std::vector<int> got = run.to_vector(), want = pieces;
    // The order of the run is not part of the check, so both lists are sorted first.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    double ys[2];
    for (int k = 0; k < 2; ++k) {
      QZ_VECTOR_t p{};
      ASSERT_EQ(QZ_CURVE_eval(curve, interval[k], 0, &p), 0);
      EXPECT_NEAR(p.coord[0], 0, 1e-9);
      EXPECT_NEAR(p.coord[2], 0, 1e-9);
      ys[k] = p.coord[1];
    }
    // The curve may run either way along y, hence the least and greatest of the two ends.
    EXPECT_NEAR(std::min(ys[0], ys[1]), 0, 1e-9);
    EXPECT_NEAR(std::max(ys[0], ys[1]), 10, 1e-9);
  }
  TAG_LIST faces;
  faces.add(d.outerBend);
  faces.add(d.outerWeb);
  ASSERT_EQ(TWSMRebuildDeformBendBySweep(d.body, 1.0, &faces, 0, 0, 0), 0);
  EXPECT_NEAR(kfix::Volume(d.body), 200, 1e-6);
}

}  // namespace

}  // namespace deformed_bend_rebuild_test
