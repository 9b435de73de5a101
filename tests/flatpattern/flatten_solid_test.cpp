/*
 * Checks the flattening of a tray into a flat solid, the steps that follow it and the geometry
 * helpers those steps use, on parts built in the kernel. Flatten supplies the tray as a flat that
 * has been through TWSMFlattenAsSolid only; the corner and failure tests then switch on single
 * options in PlainArgs and call TWSMFinishFlatSolid. Results are judged by volume, face count,
 * attributes and error cells, and by a snapshot where the part must stay untouched. The builder
 * helpers signal failure through a zero tag, so a test asserts on that tag before it uses the
 * part.
 */
#include "flatpattern/flatten_solid.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_range.h>
#include <qz/qz_test.h>

#include <array>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "flatpattern/centre_line_info.h"
#include "flatpattern/flat_corners.h"
#include "flatpattern/flat_simplify.h"
#include "flatpattern/panel_corners.h"
#include "kernelaccess/face_normals.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal_fixtures.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace flatten_solid_test {

namespace {

constexpr double kPi = 3.141592653589793;
// The tab is 200 by 150 by 2, which gives 60000. Its perimeter of 700 carries the flanges, and
// each unit of that length unfolds to kDeveloped times the thickness: 2 * (36 + 1.5 pi) = 72 + 3
// pi.
constexpr double kFlatVolume = 60000 + 700 * (72 + 3 * kPi);  // the tray's, 116997.3445725
// 36 + 1.5 pi rounded to six decimals, so box checks against it can't be tighter than about 1e-6.
constexpr double kDeveloped = 40.712389;

// The tray's top edge along y = -75 and its vertex at x = -100.
struct TrayReference {
  smparts::Tray tray;
  QZ_tag_t edge = 0, vertex = 0;
};

// The vertex is the last thing set, after the body, the part attribute and the edge have
// succeeded. A nonzero vertex therefore vouches for the whole result, and callers test only that.
TrayReference MakeTrayWithReference() {
  TrayReference r;
  r.tray = smparts::MakeTray(0);
  if (!r.tray.body || !TWSMPlaceSMPartAttribute(r.tray.body, 2)) return r;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, smparts::PlaneFace(r.tray.body, 2, 2))) {
    double s[3], f[3];
    if (!TW_EDGE_ask_end_points(e, s, f)) continue;
    // Both ends must lie on y = -75; testing one end would also accept the edges that merely start
    // at that side's corners.
    if (std::fabs(s[1] + 75) < 1e-9 && std::fabs(f[1] + 75) < 1e-9) r.edge = e;
  }
  QZ_tag_t vertices[2] = {0, 0};
  if (!r.edge || QZ_EDGE_ask_vertices(r.edge, vertices)) return r;
  for (QZ_tag_t v : vertices) {
    QZ_tag_t point = 0;
    QZ_POINT_sf_t sf{};
    if (QZ_VERTEX_ask_point(v, &point) == 0 && QZ_POINT_ask(point, &sf) == 0 &&
        std::fabs(sf.position.coord[0] + 100) < 1e-9)
      r.vertex = v;
  }
  return r;
}

TWSMFlatPlacement GlobalXY() {
  TWSMFlatPlacement p{};
  p.normal.z = 1;
  p.u_direction.x = 1;
  return p;
}

// Receives the error codes of one run. PlainArgs stores pointers to these members, so a Cells must
// outlive the arguments made from it.
struct Cells {
  int unfold = 0, error = 0, panel = 0, corner = 0, simplify = 0;
};

// Flatten-as-solid arguments with every optional step off.
TWSMFlattenAsSolidArgs PlainArgs(int body, const TWSMFlatPlacement *placement, TAG_LIST *entities, Cells *c) {
  TWSMFlattenAsSolidArgs a{};
  a.base_body = body;
  a.placement = placement;
  a.entities = entities;
  a.version = 13;
  a.outer_corner_treatment_type = kTWSMOptionNone;
  a.inner_corner_treatment_type = kTWSMOptionNone;
  a.remove_rip_relief = kTWSMOptionNone;
  a.simplify_bsplines = kTWSMOptionNone;
  a.unfold_error = &c->unfold;
  a.error = &c->error;
  a.panel_corner_error = &c->panel;
  a.corner_error = &c->corner;
  a.simplify_error = &c->simplify;
  a.place_flat = 1;
  return a;
}

// The tray flattened with no treatment: a flat solid ready for the steps after the flattening.
struct FlatTray {
  int body = 0;
  TWSMFlatPlacement placement = GlobalXY();
  TAG_LIST entities;
  Cells cells;
};

// Fatal assertions here return only from this helper, so callers wrap it in
// ASSERT_NO_FATAL_FAILURE; otherwise a test would carry on with body still 0. The arguments point
// into *f, which has to stay where it is during the call.
void Flatten(FlatTray *f) {
  TrayReference r = MakeTrayWithReference();
  ASSERT_NE(r.vertex, 0);
  f->entities.add(r.edge);
  TWSMFlattenAsSolidArgs a = PlainArgs(r.tray.body, &f->placement, &f->entities, &f->cells);
  a.ref_edge = r.edge;
  a.ref_vertex = r.vertex;
  ASSERT_EQ(TWSMFlattenAsSolid(a), 0);
  f->body = r.tray.body;
  // Proves the starting flat to a relative 1e-9, about 1.2e-4 in volume, so later differences of
  // 1e-3 or more can be put down to the step under test.
  ASSERT_NEAR(kfix::Volume(f->body), kFlatVolume, 1e-9 * kFlatVolume);
}

TEST(FlattenAsSolid, TheTrayBecomesItsFlatSolidOnTheFrame) {
  TrayReference r = MakeTrayWithReference();
  ASSERT_NE(r.vertex, 0);
  ASSERT_EQ(ZB_api_FlattenAsSolid(r.tray.body, r.edge, r.vertex, 0, 0, 13, 44, 44, 0, 0, 44, 44, 0, 0, 1, 0, 0), 0);
  // The box holds the minimum corner in coordinates 0 to 2 and the maximum in 3 to 5. The
  // reference vertex (-100, -75, 2) lands on the origin, so the tab covers x 0..200 and y 0..150
  // and the unfolded flanges add F on every side. The top layer moves from z = 2 to z = 0, which
  // puts the other one at -2.
  const QZ_BOX_t box = ktest::Box(r.tray.body);
  const double F = kDeveloped;
  EXPECT_NEAR(box.coord[0], -F, 1e-5);
  EXPECT_NEAR(box.coord[3], 200 + F, 1e-5);
  EXPECT_NEAR(box.coord[1], -F, 1e-5);
  EXPECT_NEAR(box.coord[4], 150 + F, 1e-5);
  EXPECT_NEAR(box.coord[2], -2, 1e-6);
  EXPECT_NEAR(box.coord[5], 0, 1e-6);
  EXPECT_NEAR(kfix::Volume(r.tray.body), kFlatVolume, 1e-9 * kFlatVolume);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, r.tray.body)) {
    int feature = -1;
    EXPECT_EQ(KrMGetFaceFeature(f, &feature), 0);
    EXPECT_EQ(feature, 0);
    EXPECT_TRUE(KrMHasMoniker(f));
  }
  // The export leaves no attribute owners on the body. This differs from TWSMFlattenAsSolid alone,
  // after which the bend faces still carry the attributes that the corner steps read.
  TAG_LIST owners;
  ASSERT_EQ(KrMSMGetAllAttributeOwners(r.tray.body, &owners), 0);
  EXPECT_EQ(owners.valid_count(), 0);
}

TEST(FlattenAsSolid, WithoutAReferenceEdgeTheExportRefusesAndKeepsThePart) {
  TrayReference r = MakeTrayWithReference();
  ASSERT_NE(r.vertex, 0);
  const snap::Part before = snap::Take(r.tray.body);
  // The refusal is status 900 and must come before anything on the body changes, which the
  // snapshot comparison confirms.
  EXPECT_EQ(ZB_api_FlattenAsSolid(r.tray.body, 0, r.vertex, 0, 0, 13, 44, 44, 0, 0, 44, 44, 0, 0, 1, 0, 0), 900);
  EXPECT_EQ(snap::Diff(before, snap::Take(r.tray.body)), "");
}

// Corner breaks of the flat tray: its 8 convex outline corners, and the 4 concave notch corners
// where the bends end (five edges meet at their ends).
TEST(FlatCorners, OnlyTheOuterBendBitMarksTheOuterSideWhateverElseIsSet) {
  // 0x7b is 0x7f with only bit 0x04 cleared, so it shows that no combination of the other low bits
  // counts as outer. The expected answer is exactly 0 or 1, not the masked value 4.
  const std::array<std::pair<int, int>, 7> cases = {{{0, 0}, {0x04, 1}, {0x02, 0}, {0x06, 1}, {0x40, 0}, {0x7b, 0}, {0x7f, 1}}};
  for (const auto &[props, outer] : cases) EXPECT_EQ(TWSMHasOuterBendProps(props), outer) << "props " << props;
}

TEST(FlatCorners, TheTrayCornersTakeTheirTreatment) {
  // Volumes are the corner area times thickness 2 times the number of corners. Eight outer corners
  // give the factor 16: a round of 5 removes 25 - 25 pi / 4 = 5.365 each, 85.84 in all, and a
  // chamfer of 5 removes 12.5 each, 200 in all. Four inner corners give the factor 8, and a round
  // of 1 adds 1 - pi / 4 each, 1.717 in all. In the last row a round is asked for, but values
  // smaller than 1e-8 in magnitude, of either sign, must count as no treatment.
  const struct {
    const char *name;
    int outerType, innerType;
    double outerValue, innerValue, volume;
  } cases[] = {
      {"outer round 5", 39, 44, 5, 0, kFlatVolume - 16 * (25 - 25 * kPi / 4)},
      {"outer chamfer 5", 41, 44, 5, 0, kFlatVolume - 16 * 12.5},
      {"inner round 1", 44, 39, 0, 1, kFlatVolume + 8 * (1 - kPi / 4)},
      {"values below 1e-8", 39, 39, 9e-9, -9e-9, kFlatVolume},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    FlatTray f;
    ASSERT_NO_FATAL_FAILURE(Flatten(&f));
    const size_t faces = kfix::Ask(QZ_BODY_ask_faces, f.body).size();
    TWSMFlattenAsSolidArgs a = PlainArgs(f.body, &f.placement, &f.entities, &f.cells);
    a.outer_corner_treatment_type = c.outerType;
    a.inner_corner_treatment_type = c.innerType;
    a.outer_corner_treatment_value = c.outerValue;
    a.inner_corner_treatment_value = c.innerValue;
    ASSERT_EQ(TWSMFinishFlatSolid(a, f.body), 0);
    EXPECT_EQ(f.cells.error, 0);
    EXPECT_NEAR(kfix::Volume(f.body), c.volume, 1e-3);
    kfix::ExpectValid(f.body);
    // One new face for each treated corner edge: 8 outer or 4 inner. The exact comparison of
    // doubles holds because an untreated row stores kFlatVolume itself.
    const size_t blends = c.volume == kFlatVolume ? 0 : (c.outerType != 44 ? 8 : 4);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, f.body).size(), faces + blends);
  }
}

TEST(FlatCorners, InnerBlendsKeepTheBendStripsAttributes) {
  FlatTray f;
  ASSERT_NO_FATAL_FAILURE(Flatten(&f));
  // Bend faces, and those carrying a centre line.
  auto bends = [&] {
    std::pair<int, int> n{0, 0};
    for (QZ_tag_t face : kfix::Ask(QZ_BODY_ask_faces, f.body)) {
      if (!TWSMHasSMBendAttribute(face, nullptr)) continue;
      ++n.first;
      const int tag = face;
      n.second += TWSMHasBendCenterLineInfo(&tag) ? 1 : 0;
    }
    return n;
  };
  const std::pair<int, int> before = bends();
  EXPECT_EQ(before.first, 8);
  EXPECT_EQ(before.second, 4);
  TWSMFlattenAsSolidArgs a = PlainArgs(f.body, &f.placement, &f.entities, &f.cells);
  a.inner_corner_treatment_type = kTWSMTreatmentRound;
  a.inner_corner_treatment_value = 1;
  ASSERT_EQ(TWSMFinishFlatSolid(a, f.body), 0);
  EXPECT_EQ(f.cells.error, 0);
  EXPECT_NEAR(kfix::Volume(f.body), kFlatVolume + 8 * (1 - kPi / 4), 1e-3);
  // The volume check above shows the blends were really made; without it, equal counts could also
  // mean that nothing happened.
  EXPECT_EQ(bends(), before);
}

// An L-shaped flat (x, y -10..10 without the quadrant x, y > 0; z 0..2) whose inner corner edge
// along z at (0, 0) ends at bends on both layers: below, the strip x 0..10, y -10..0 (centre line
// along y), above, the strip x -10..0, y 0..10 with its centre line along x or along y. Each end
// of the corner edge has four edges: the corner edge, two outline edges and a bend's boundary.
struct CornerBetweenBends {
  QZ_tag_t body = 0, below = 0, above = 0;
};

// The body is stored last, after the layers, attributes and centre lines are all in place, so body
// 0 tells the caller that some step failed.
CornerBetweenBends MakeCornerBetweenBends(bool perpendicular) {
  CornerBetweenBends c;
  QZ_tag_t plate = kbt::Block(20, 20, 2, 0, 0, 0);
  // The cutter spans z -1..3 and passes through both faces of the plate, so no cutter face
  // coincides with a plate face. What remains is (400 - 100) * 2 = 600 in volume.
  QZ_tag_t quadrant = kbt::Block(10, 10, 4, 5, 5, -1);
  EXPECT_EQ(QZ_TEST_boolean(plate, 1, &quadrant, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
  // Splits the layer face at z by the line from (0, 0) along the direction; the new piece is a bend.
  auto strip = [&](double z, double dx, double dy) -> QZ_tag_t {
    int n = 0, m = 0;
    QZ_tag_t *edges = nullptr, *made = nullptr;
    const QZ_tag_t line = kbt::Line(0, 0, z, dx, dy, 0);
    EXPECT_EQ(QZ_FACE_imprint_curve(kbt::FaceAt(plate, 2, z), line, 0, 10, &n, &edges, &m, &made), 0);
    QZ_MEMORY_free(edges);
    QZ_tag_t piece = 0;
    for (QZ_tag_t f : kbt::FacesAt(plate, 2, z)) {
      // The imprint cuts the L into a 10 by 10 square and a 10 by 20 rectangle. Only the square
      // fits within 10 both ways, so the box picks the bend strip whichever piece kept the old
      // tag.
      const QZ_BOX_t b = ktest::Box(f);
      if (b.coord[3] - b.coord[0] < 10 + 1e-9 && b.coord[4] - b.coord[1] < 10 + 1e-9) piece = f;
    }
    QZ_MEMORY_free(made);
    return piece;
  };
  c.below = strip(0, 0, -1);
  c.above = strip(2, -1, 0);
  QZ_tag_t layer1 = 0, layer2 = 0;
  // Each plane now holds two faces, and the one that is not the bend strip becomes the layer face.
  for (QZ_tag_t f : kbt::FacesAt(plate, 2, 0)) layer1 = f == c.below ? layer1 : f;
  for (QZ_tag_t f : kbt::FacesAt(plate, 2, 2)) layer2 = f == c.above ? layer2 : f;
  if (!c.below || !c.above || smparts::PairLayers(layer1, layer2) || !TWSMPlaceSMPartAttribute(plate, 2)) return c;
  // Start point, then end point. The lower line runs along y, so the upper line along x makes the
  // pair perpendicular and the one along y makes it parallel.
  const double belowLine[6] = {5, -10, 0, 5, 0, 0};
  const double alongX[6] = {-10, 5, 2, 0, 5, 2}, alongY[6] = {-5, 0, 2, -5, 10, 2};
  for (auto [face, layer, line] : {std::tuple<int, int, const double *>{c.below, 1, belowLine},
                                   {c.above, 2, perpendicular ? alongX : alongY}}) {
    int attribute = 0;
    if (!TWSMPlaceSMBendAttribute(face, &attribute).Success() || TWSMSetSMLayer(face, layer, 1) ||
        TWSMPutBendCenterLineInfo(2, kPi / 2, 0, line, 0, 1, &face))
      return c;
  }
  c.body = plate;
  return c;
}

// The inner corner between two bends: blended when their centre lines are parallel, the strips
// keeping their centre lines; left sharp when the centre lines are perpendicular and its ends
// have four edges (the round recorded on it is taken off again).
TEST(FlatCorners, AnInnerCornerBetweenPerpendicularBendsStaysSharp) {
  for (bool perpendicular : {true, false}) {
    SCOPED_TRACE(perpendicular ? "perpendicular" : "parallel");
    CornerBetweenBends c = MakeCornerBetweenBends(perpendicular);
    ASSERT_NE(c.body, 0);
    ASSERT_NEAR(kfix::Volume(c.body), 600, 1e-9);
    const size_t faces = kfix::Ask(QZ_BODY_ask_faces, c.body).size();
    const snap::Part before = snap::Take(c.body);
    int error = 0;
    // Leaving the corner sharp is a normal outcome: both the return value and the error cell stay
    // 0 in either case.
    EXPECT_EQ(TWSMTreatFlatCorners(0, c.body, kTWSMOptionNone, 0, kTWSMTreatmentRound, 1, 85, 0, 13, &error), 0);
    EXPECT_EQ(error, 0);
    kfix::ExpectValid(c.body);
    if (perpendicular) {
      EXPECT_EQ(snap::Diff(before, snap::Take(c.body)), "");
      continue;
    }
    // A round of radius 1 fills 1 - pi / 4 over the thickness of 2, so the volume grows by about
    // 0.429, with one blend face added.
    EXPECT_NEAR(kfix::Volume(c.body), 600 + 2 * (1 - kPi / 4), 1e-6);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, c.body).size(), faces + 1);
    int lines = 0;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, c.body)) {
      const int tag = f;
      lines += TWSMHasSMBendAttribute(f, nullptr) && TWSMHasBendCenterLineInfo(&tag) ? 1 : 0;
    }
    EXPECT_EQ(lines, 2);
  }
}

// Error cells of the steps after the flattening; the kernel's failure hook makes a step fail.
// The top of a 10 block split along its diagonal: one new edge of length 10 sqrt 2 and one new
// face of half the area. A piece along an existing edge, or between vertices off the face, splits
// nothing and answers 0.
TEST(FlatCorners, ALineBetweenTwoVerticesSplitsTheFaceOnce) {
  const QZ_tag_t block = kbt::Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t top = kbt::FaceAt(block, 2, 10);
  std::vector<QZ_tag_t> corners;
  for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, block)) {
    double p[3];
    ASSERT_EQ(TWGetVertexPoint(v, p), 0);
    if (std::fabs(p[2] - 10) < 1e-9) corners.push_back(v);
  }
  ASSERT_EQ(corners.size(), 4u);
  // Finds a top vertex by its x and y; answers 0 when none matches.
  const auto at = [&](double x, double y) {
    for (QZ_tag_t v : corners) {
      double p[3];
      if (TWGetVertexPoint(v, p) == 0 && std::fabs(p[0] - x) < 1e-9 && std::fabs(p[1] - y) < 1e-9) return v;
    }
    return QZ_tag_t{0};
  };
  const QZ_tag_t a = at(-5, -5), b = at(5, 5), c = at(5, -5);
  int face = 0, edge = 0;
  // Vertices a and c already share an edge of the top face, so there is nothing to split. The next
  // call names the bottom face with two top vertices, which do not lie on it.
  EXPECT_EQ(TWSMImprintLineOnFace(top, a, c, &face, &edge), 0);
  const QZ_tag_t bottom = kbt::FaceAt(block, 2, 0);
  EXPECT_EQ(TWSMImprintLineOnFace(bottom, a, b, &face, &edge), 0);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, block).size(), 6u);
  ASSERT_EQ(TWSMImprintLineOnFace(top, a, b, &face, &edge), 1);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, block).size(), 7u);
  EXPECT_NEAR(kbt::Area(face), 50, 1e-9);
  // The original face keeps its tag and shrinks to the other half, so a caller still holding that
  // tag now has only part of the old face.
  EXPECT_NEAR(kbt::Area(top), 50, 1e-9);
  double length = 0;
  ASSERT_EQ(TWSMGetEdgeLength(edge, &length), 0);
  EXPECT_NEAR(length, 10 * std::sqrt(2.0), 1e-9);
  kfix::ExpectValid(block);
}

TEST(FlattenAsSolidSteps, AFailingStepReportsInItsCellAndIsRolledBackOrKept) {
  const double rounded = kFlatVolume - 16 * (25 - 25 * kPi / 4);
  // A failing step leaves its code in its own cell and in the general error cell, while the status
  // stays 0 unless the completion itself fails. A negative volume means that the flat must have
  // grown by an amount not fixed in advance.
  struct Case {
    const char *name, *hook;
    int code, times;
    int outerType, innerType, ripRelief, simplify;
    int status, error, panel, corner, simplifyCell;
    double volume;  // 0: the flat as it was
  };
  // The two inner blend rows share a hook and differ in the injected code: the kernel error keeps
  // the blends made so far, while 900 undoes the step. The last two rows inject the same failures
  // and differ only in ripRelief, which decides whether the panel step runs and meets them before
  // the completion does. The status 0x80004005 is cast because as an int it is negative.
  const Case cases[] = {
      {"simplification fails after the corners", "QZ_BODY_simplify_geom", QZ_ERROR_bad_argument, 1, 39, 44, 44, 26,
       0, 3603, 0, 0, 3603, rounded},
      {"an inner blend fails: kept", "QZ_BODY_fix_blends", QZ_ERROR_bad_argument, 1, 44, 39, 44, 44, 0, 579, 0, 579,
       0, -1},
      {"the blend wrapper refuses: rolled back", "QZ_BODY_fix_blends", 900, 1, 44, 39, 44, 44, 0, 3601, 0, 3601, 0,
       0},
      {"the panel step fails", "QZ_BODY_ask_faces", QZ_ERROR_bad_argument, 2, 44, 44, 26, 44, 0, 3602, 3602, 0, 0, 0},
      {"the completion fails", "QZ_BODY_ask_faces", QZ_ERROR_bad_argument, 2, 44, 44, 44, 44,
       static_cast<int>(0x80004005u), 12, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FlatTray f;
    ASSERT_NO_FATAL_FAILURE(Flatten(&f));
    TWSMFlattenAsSolidArgs a = PlainArgs(f.body, &f.placement, &f.entities, &f.cells);
    a.outer_corner_treatment_type = c.outerType;
    a.outer_corner_treatment_value = 5;
    a.inner_corner_treatment_type = c.innerType;
    a.inner_corner_treatment_value = 1;
    a.remove_rip_relief = c.ripRelief;
    a.simplify_bsplines = c.simplify;
    a.dev_tol = 0.01;
    // Armed only after Flatten, so that the flattening does not use up the failures, and cleared
    // before the volume and validity checks, which call the kernel themselves. Clearing also keeps
    // an unused failure out of the next case.
    for (int i = 0; i < c.times; ++i) ASSERT_EQ(QZ_TEST_fail_next(c.hook, c.code), 0);
    EXPECT_EQ(TWSMFinishFlatSolid(a, f.body), c.status);
    ASSERT_EQ(QZ_TEST_clear_failures(), 0);
    EXPECT_EQ(f.cells.error, c.error);
    EXPECT_EQ(f.cells.panel, c.panel);
    EXPECT_EQ(f.cells.corner, c.corner);
    EXPECT_EQ(f.cells.simplify, c.simplifyCell);
    const double volume = kfix::Volume(f.body);
    if (c.volume > 0) EXPECT_NEAR(volume, c.volume, 1e-3);
    else if (c.volume == 0) EXPECT_NEAR(volume, kFlatVolume, 1e-3);
    else EXPECT_GT(volume, kFlatVolume + 1e-3);  // some inner blends were made and stay
    kfix::ExpectValid(f.body);
  }
}

TEST(PanelCorners, AFlatWithoutMarkedFacesIsLeftAlone) {
  const smfix::Plate p = smfix::MakePlate();
  const snap::Part before = snap::Take(p.body);
  // Finding nothing to treat is a success: status 0 and an unchanged part.
  EXPECT_EQ(TWSMTreatPanelCornersOnFlat(p.body, kTWSMFlattenFeatureType, 13), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(p.body)), "");
}

// A 170 degree arc of radius 10 is 10 (1 - cos 85 deg) = 9.128443 high.
TEST(FlatSimplify, AShallowArcBecomesALineBelowTheMinimumHeight) {
  // The arc's height of 9.128 lies below 10 and is straightened, but not below 9. The 200 degree
  // arc is 10 (1 - cos 100 deg) = 11.736 high, far below its minimum of 100, yet stays a circle:
  // past a half turn the height no longer decides.
  const struct {
    double degrees, minimum;
    bool line;
  } cases[] = {{170, 10, true}, {170, 9, false}, {200, 100, false}};
  for (const auto &c : cases) {
    // The sums 180, 179 and 300 differ, so the trace identifies the row.
    SCOPED_TRACE(c.degrees + c.minimum);
    QZ_CIRCLE_sf_t sf{};
    sf.basis_set.axis.coord[2] = 1;
    sf.basis_set.ref_direction.coord[0] = 1;
    sf.radius = 10;
    QZ_tag_t circle = 0;
    ASSERT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
    double interval[2] = {0, c.degrees * kPi / 180};
    QZ_VECTOR_t end;
    // Taken before the call, because a straightened circle is deleted and could not be evaluated
    // afterwards.
    ASSERT_EQ(QZ_CURVE_eval(circle, interval[1], 0, &end), 0);
    int curve = circle;
    ASSERT_EQ(TWSMStraightenShallowArc(&curve, interval, c.minimum), 0);
    QZ_class_t klass = 0;
    ASSERT_EQ(QZ_ENTITY_ask_class(curve, &klass), 0);
    EXPECT_EQ(klass, c.line ? QZ_CLASS_line : QZ_CLASS_circle);
    if (!c.line) continue;
    EXPECT_FALSE(kfix::Alive(circle));
    QZ_VECTOR_t a, b;
    // The call updates the interval along with the curve. The chord is 20 sin 85 deg = 19.924
    // long, whereas the arc's parameters span only 2.967 radians, so the old bounds would not
    // reach its end on a line.
    ASSERT_EQ(QZ_CURVE_eval(curve, interval[0], 0, &a), 0);
    ASSERT_EQ(QZ_CURVE_eval(curve, interval[1], 0, &b), 0);
    EXPECT_NEAR(a.coord[0], 10, 1e-9);
    EXPECT_NEAR(b.coord[0], end.coord[0], 1e-9);
    EXPECT_NEAR(b.coord[1], end.coord[1], 1e-9);
  }
}

}  // namespace

namespace {

// An elliptical outline edge (semi-axes 20 and 10) over half a turn becomes kernel arcs and
// lines that stay within 0.01 of it, end to end from its start to its end.
TEST(FlatSimplify, AnEllipseBecomesKernelArcsAndLinesWithinTheTolerance) {
  QZ_ELLIPSE_sf_t sf{};
  sf.basis_set.axis.coord[2] = 1;
  sf.basis_set.ref_direction.coord[0] = 1;
  sf.R1 = 20;
  sf.R2 = 10;
  QZ_tag_t ellipse = 0;
  ASSERT_EQ(QZ_ELLIPSE_create(&sf, &ellipse), 0);
  const double interval[2] = {0, kPi};
  std::vector<int> curves;
  std::vector<std::array<double, 2>> intervals;
  // Starts at a value that is not success, so a call that never writes the cell fails the test.
  int error = -1;
  TWSMApproximateCurveByArcsAndLines(ellipse, interval, 0.01, &curves, &intervals, &error);
  ASSERT_EQ(error, 0);
  ASSERT_GT(curves.size(), 1u);
  ASSERT_EQ(curves.size(), intervals.size());
  // The ellipse's point at parameter 0. Each piece must start where the one before it ended, and
  // the first must start here, so a gap or a reversed piece shows up at once.
  QZ_VECTOR_t previous{{20, 0, 0}};
  for (size_t i = 0; i < curves.size(); ++i) {
    QZ_VECTOR_t p;
    ASSERT_EQ(QZ_CURVE_eval(curves[i], intervals[i][0], 0, &p), 0);
    EXPECT_NEAR(std::hypot(p.coord[0] - previous.coord[0], p.coord[1] - previous.coord[1]), 0, 1e-9);
    // Takes 21 points on each piece, both ends included, and measures each one's distance to the
    // ellipse. At k = 20 the point is the piece's end, which the next round uses as its expected
    // start.
    for (int k = 0; k <= 20; ++k) {
      ASSERT_EQ(QZ_CURVE_eval(curves[i], intervals[i][0] + (intervals[i][1] - intervals[i][0]) * k / 20, 0, &p), 0);
      QZ_range_r_t range{};
      ASSERT_EQ(QZ_GEOM_range_vector(ellipse, &p, nullptr, &range), 0);
      EXPECT_LE(range.distance, 0.01);
    }
    previous = p;
  }
  EXPECT_NEAR(previous.coord[0], -20, 1e-9);
  EXPECT_NEAR(previous.coord[1], 0, 1e-9);
}

}  // namespace

}  // namespace flatten_solid_test
