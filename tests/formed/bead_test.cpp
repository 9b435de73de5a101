// The bead: its sections by formula, the footprint width, the bead pressed out of a plate along a
// path and at a point (volume changes by formula), the walls paired across the layers, the
// refusals, the path ends, the rounds' order, and the path marks the host places first.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <string>
#include <vector>

#include "api/bead_wire_ends.h"
#include "formed/bead_driver.h"
#include "formed/bead_ends.h"
#include "formed/bead_forming.h"
#include "formed/bead_section.h"
#include "kernel_fixtures.h"
#include "refusal_rows.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sm_id_array.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"
#include "tinsmith/zb_platform.h"

namespace bead_test {

namespace {

constexpr double kPi = 3.141592653589793;
const double kDeg30 = kPi / 6;

// ---- sections ---------------------------------------------------------------------------------

struct SectionCase {
  const char *what;
  KrMBeadSectionSpec spec;
  double width;
};

// t 1 throughout: U h 3, D 6 (W = D + 2t with upright walls); circular h 2 with the arc meeting
// the sheet face (r 5) or running down to the far face (r 3); V r 1, h 4.
const SectionCase kSections[] = {
    {"U upright", {.type = kKrMBeadU, .thickness = 1, .height = 3, .bottomWidth = 6}, 8.0},
    {"U 30 degrees", {.type = kKrMBeadU, .thickness = 1, .height = 3, .bottomWidth = 6, .sideAngle = kDeg30}, 10.618802},
    {"circular r 5", {.type = kKrMBeadCircular, .thickness = 1, .height = 2, .radius = 5}, 8.944272},
    {"circular r 3", {.type = kKrMBeadCircular, .thickness = 1, .height = 2, .radius = 3}, 7.745967},
    {"V", {.type = kKrMBeadV, .thickness = 1, .height = 4, .sideAngle = kDeg30, .radius = 1}, 6.928203},
};

TEST(BeadSection, WidthsByFormula) {
  for (const SectionCase &c : kSections) {
    SCOPED_TRACE(c.what);
    KrMBeadOutline o;
    ASSERT_EQ(KrMBeadSectionOutline(c.spec, &o), 0);
    EXPECT_NEAR(o.width, c.width, 1e-6);
    // Closed, symmetric about Y, standing on y = 0 with its foot at y = -t.
    ASSERT_GE(o.points.size(), 3u);
    EXPECT_NEAR(TWDistance(o.points.front(), o.points.back()), 0.0, 1e-12);
    double low = 0, high = 0, sumX = 0;
    for (size_t i = 0; i + 1 < o.points.size(); ++i) {
      low = std::min(low, o.points[i].y), high = std::max(high, o.points[i].y), sumX += o.points[i].x;
    }
    EXPECT_NEAR(low, -1.0, 1e-12);
    EXPECT_NEAR(sumX, 0.0, 1e-9);
  }
}

// The die round widens the footprint by 2 r / tan((E + 90) / 2); without rounds W' = W.
TEST(BeadSection, FootprintWidth) {
  const KrMBeadSectionSpec upright = kSections[0].spec, slanted = kSections[1].spec;
  double w = 0;
  ASSERT_EQ(KrMComputeBeadFootprintWidth(0, upright, 8.0, 1.0, &w), 0);
  EXPECT_NEAR(w, 10.0, 1e-9);
  ASSERT_EQ(KrMComputeBeadFootprintWidth(0, slanted, 10.618802, 1.0, &w), 0);
  EXPECT_NEAR(w, 11.773503, 1e-6);
  ASSERT_EQ(KrMComputeBeadFootprintWidth(kKrMBeadNoRounds, slanted, 10.618802, 1.0, &w), 0);
  EXPECT_EQ(w, 10.618802);
  // Circular: the chord of the arc of radius t + r + die at the sheet, height h below its top.
  ASSERT_EQ(KrMComputeBeadFootprintWidth(0, kSections[2].spec, 8.944272, 1.0, &w), 0);
  EXPECT_NEAR(w, 2 * std::sqrt(49.0 - 25.0), 1e-9);
  KrMBeadSectionSpec other = upright;
  other.type = 119;
  EXPECT_EQ(KrMComputeBeadFootprintWidth(0, other, 8.0, 1.0, &w), static_cast<int>(0x80004005u));
}

TEST(BeadSection, SheetMarksAndHalves) {
  for (const SectionCase &c : kSections) {
    SCOPED_TRACE(c.what);
    KrMBeadSection s;
    ASSERT_EQ(KrMBuildBeadSection(c.spec, 0, 0, &s), 0);
    EXPECT_NEAR(s.width, c.width, 1e-6);
    ASSERT_EQ(kfix::TypeOf(s.wire), QZ_BODY_type_sheet_c);
    const double area = kbt::Area(s.wire);
    EXPECT_GT(area, 0.0);
    // The halves split it at x = 0: half 1 on -X, half 2 on +X, each half the area.
    EXPECT_NEAR(kbt::Area(s.half1), area / 2, 1e-7);
    EXPECT_NEAR(kbt::Area(s.half2), area / 2, 1e-7);
    EXPECT_LT(ktest::Box(s.half1).coord[3], 1e-7);
    EXPECT_GT(ktest::Box(s.half2).coord[0], -1e-7);
    // One bottom edge, three sheet-side edges, a wall either side except on the circle.
    const auto count = [&](int body, int marker) {
      TAG_LIST edges;
      EXPECT_EQ(KrMSMFindEdgesWithAttributeValue(body, marker, &edges), 0);
      return edges.valid_count();
    };
    EXPECT_EQ(count(s.wire, kKrMBeadBottom), 1);
    // The sheet side closes the section on the far face: one edge, or three beside a tight arc.
    const int sheetSide = c.spec.type == kKrMBeadCircular && c.spec.radius < c.width / 2 ? 3 : 1;
    EXPECT_EQ(count(s.wire, kKrMBeadSheetSide), sheetSide);
    const int walls = c.spec.type == kKrMBeadCircular ? 0 : 1;
    EXPECT_EQ(count(s.wire, kKrMBeadWall1), walls);
    EXPECT_EQ(count(s.wire, kKrMBeadWall2), walls);
    // Each half keeps the roles of its side: one wall, the bottom's half, its sheet-side pieces.
    EXPECT_EQ(count(s.half1, kKrMBeadWall1), 0);
    EXPECT_EQ(count(s.half1, kKrMBeadWall2), walls);
    EXPECT_EQ(count(s.half2, kKrMBeadWall1), walls);
    EXPECT_EQ(count(s.half2, kKrMBeadWall2), 0);
    for (int half : {s.half1, s.half2}) {
      EXPECT_EQ(count(half, kKrMBeadBottom), 1);
      EXPECT_EQ(count(half, kKrMBeadSheetSide), sheetSide == 3 ? 2 : 1);
    }
    for (int body : {s.wire, s.half1, s.half2}) QZ_ENTITY_delete(1, &body);
  }
  KrMBeadSectionSpec other = kSections[0].spec;
  other.type = 119;
  KrMBeadSection s;
  EXPECT_EQ(KrMBuildBeadSection(other, 0, 0, &s), static_cast<int>(0x80070057u));
  EXPECT_EQ(s.wire, 0);
}

// Each type's own builder makes the section sheet the driver splits: the same width, the area of
// its outline (U a trapezoid down to the far face, the circle's segment below its chord at y -t),
// the same marks; sizes that give no section are refused with nothing made.
TEST(BeadSection, BuildersByType) {
  struct Case {
    const char *what;
    int type;
    double a, b, c, d;  // the builder's sizes in its own order (t first)
    double width, area;
    int status;
  };
  const double foot30 = 3 + 2 / std::sqrt(3.0) + 3 / std::sqrt(3.0);  // b + (h + t) tan 30
  const double b30 = 3 + 1 / std::sqrt(3.0);
  const Case cases[] = {
      {"U upright", kKrMBeadU, 1, 3, 6, 0, 8.0, 8.0 * 4, 0},
      {"U 30 degrees", kKrMBeadU, 1, 3, 6, kDeg30, 10.618802, (foot30 + b30) * 4, 0},
      // R 6 about (0, -4), the chord 3 below the top: 36 pi / 3 - 3 sqrt 27.
      {"circular r 5", kKrMBeadCircular, 1, 2, 5, 0, 8.944272, 12 * kPi - 3 * std::sqrt(27.0), 0},
      {"U without bottom", kKrMBeadU, 1, 3, 0, 0, 0, 0, static_cast<int>(0x80070057u)},
      {"circular too high", kKrMBeadCircular, 1, 20, 5, 0, 0, 0, static_cast<int>(0x80070057u)},
      {"V upright apex", kKrMBeadV, 1, 4, kDeg30, 0, 0, 0, static_cast<int>(0x80070057u)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    double width = -1;
    int wire = -1;
    int status = 0;
    switch (c.type) {
      case kKrMBeadU: status = KrMBuildUBeadSection(c.a, c.b, c.c, c.d, &width, &wire); break;
      case kKrMBeadV: status = KrMBuildVBeadSection(c.a, c.b, c.c, c.d, &width, &wire); break;
      default: status = KrMBuildCircularBeadSection(c.a, c.b, c.c, &width, &wire); break;
    }
    ASSERT_EQ(status, c.status);
    if (status) {
      EXPECT_EQ(wire, 0);
      continue;
    }
    EXPECT_NEAR(width, c.width, 1e-6);
    EXPECT_NEAR(kbt::Area(wire), c.area, 1e-6);
    TAG_LIST bottom;
    ASSERT_EQ(KrMSMFindEdgesWithAttributeValue(wire, kKrMBeadBottom, &bottom), 0);
    EXPECT_EQ(bottom.valid_count(), 1);
    QZ_ENTITY_delete(1, &wire);
  }
  // The V section by its builder matches the driver's table width.
  double width = 0;
  int wire = 0;
  ASSERT_EQ(KrMBuildVBeadSection(1, 4, kDeg30, 1, &width, &wire), 0);
  EXPECT_NEAR(width, 6.928203, 1e-6);
  QZ_ENTITY_delete(1, &wire);
}

// Marks by end points: the three sheet-side edges of a four-edge chain, the fourth left alone; an
// edge the chain does not have stops the marking with 0x80004005.
TEST(BeadSection, MarksByEndPoints) {
  const TWPoint3 p[4] = {{-3, -1, 0}, {-1, -1, 0}, {1, -1, 0}, {3, -1, 0}};
  const QZ_tag_t wire = kbt::PolylineWire({{-3, -1, 0}, {-1, -1, 0}, {1, -1, 0}, {3, -1, 0}, {0, 2, 0}, {-3, -1, 0}});
  ASSERT_EQ(KrMMarkBeadSectionTopEdges(wire, p[0], p[1], p[2], p[3]), 0);
  TAG_LIST marked;
  ASSERT_EQ(KrMSMFindEdgesWithAttributeValue(wire, kKrMBeadSheetSide, &marked), 0);
  EXPECT_EQ(marked.valid_count(), 3);
  ASSERT_EQ(KrMMarkEdgeBetweenPoints(wire, {3, -1, 0}, {0, 2, 0}, kKrMBeadWall1), 0);
  TAG_LIST wall;
  ASSERT_EQ(KrMSMFindEdgesWithAttributeValue(wire, kKrMBeadWall1, &wall), 0);
  ASSERT_EQ(wall.valid_count(), 1);
  EXPECT_LT(marked.find(wall.to_vector().front()), 0);
  EXPECT_EQ(KrMMarkEdgeBetweenPoints(wire, {-3, -1, 0}, {3, -1, 0}, kKrMBeadBottom), static_cast<int>(0x80004005u));
  EXPECT_EQ(KrMMarkBeadSectionTopEdges(wire, p[0], p[1], p[3], p[2]), static_cast<int>(0x80004005u));
  TAG_LIST bottom;
  ASSERT_EQ(KrMSMFindEdgesWithAttributeValue(wire, kKrMBeadBottom, &bottom), 0);
  EXPECT_EQ(bottom.valid_count(), 0);
  QZ_ENTITY_delete(1, &wire);
}

// ---- the bead through the export ---------------------------------------------------------------

// A one-line path from a to b on the plate, named segment 1 and marked as the host marks it.
QZ_tag_t MarkedLine(std::array<double, 3> a, std::array<double, 3> b) {
  const QZ_tag_t wire = kbt::PolylineWire({a, b});
  const std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, wire);
  EXPECT_EQ(edges.size(), 1u);
  EXPECT_EQ(ZB_SetSegmentId(edges[0], 1, 0), 0);
  EXPECT_EQ(ZB_api_BeadPostProcessWire(wire, 0, 1, 1), 0);
  return wire;
}

QZ_tag_t PointAt(double x, double y, double z) {
  const QZ_POINT_sf_t sf{{{x, y, z}}};
  QZ_tag_t point = 0, body = 0;
  EXPECT_EQ(QZ_POINT_create(&sf, &point), 0);
  EXPECT_EQ(QZ_POINT_make_minimum_body(point, &body), 0);
  return body;
}

struct BeadRequest {
  int type = kKrMBeadU;
  double height = 3, bottomWidth = 6, sideAngle = 0, radius = 0;
  int rounds = kKrMBeadNoRounds;
  double punch = 0, die = 0;
  double dz = 1;
  int directionCode = kKrMBeadDirectionAsGiven;
  int endType = kKrMBeadFormedEnd;
  double punchLength = 0;
  int version = 7;
};

int32_t Bead(QZ_tag_t body, QZ_tag_t path, const BeadRequest &q, int32_t pathCount = 1) {
  const double direction[3] = {0, 0, q.dz};
  return ZB_api_create_bead(body, pathCount, path, direction, 1.0, q.type, q.height, q.bottomWidth, q.sideAngle,
                            q.radius, q.rounds, q.punch, q.die, q.directionCode, q.endType, q.punchLength, q.version);
}

// The V of height 4, apex radius 1, side angle 30 degrees, t 1: the area under an apex arc of
// the radius about (0, 2) and its tangent walls, down to y = low.
double VArea(double radius, double low) {
  const double e = kDeg30, ax = radius * std::cos(e), ay = 2 + radius * std::sin(e);
  const double foot = ax + (ay - low) * std::tan(e);
  const double theta = kPi - 2 * e;
  return (ay - low) * (ax + foot) + radius * radius / 2 * (theta - std::sin(theta));
}

// The circular segment of radius rho, h high.
double Seg(double rho, double h) { return rho * rho * std::acos((rho - h) / rho) - (rho - h) * std::sqrt(2 * rho * h - h * h); }

// The plate 100 x 60 x 1, a path across it at y = 0 on its top face, ending on the two thickness
// edges (so no end bodies): the rib's section less the slot it leaves, times the length.
TEST(Bead, AlongAPathAcrossThePlate) {
  struct Case {
    const char *what;
    BeadRequest q;
    double delta;
  };
  const Case cases[] = {
      // 2 t h L tan((90 - E) / 2)
      {"U upright", {}, 600.0},
      {"U 30 degrees", {.sideAngle = kDeg30}, 200 * std::sqrt(3.0)},
      // L [seg(t + r, h) - seg(r, h)]
      // the apex arc's segment and the trapezoid under it, outside (radius t + r, from y = 0) less
      // the hollow (radius r, from y = -t)
      {"V", {.type = kKrMBeadV, .height = 4, .sideAngle = kDeg30, .radius = 1}, 100 * (VArea(2, 0) - VArea(1, -1))},
      // L [seg(t + r, h) - seg(r, h)]: the outer arc's segment over the sheet less the hollow's
      {"circular r 5", {.type = kKrMBeadCircular, .height = 2, .radius = 5}, 100 * (Seg(6, 2) - Seg(5, 2))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const smfix::Plate p = smfix::MakePlate(100, 60, 1);
    const double before = kfix::Volume(p.body);
    ASSERT_EQ(Bead(p.body, MarkedLine({-50, 0, 1}, {50, 0, 1}), c.q), 0);
    EXPECT_NEAR(kfix::Volume(p.body) - before, c.delta, 1e-6);
    EXPECT_EQ(kfix::SolidRegions(p.body), 1);
    kfix::ExpectValid(p.body);
  }
}

// A path ending on a thickness edge it does not meet square (or, before version 7, any thickness
// edge) runs on past the edge so that the bead leaves the plate whole: the U bead across the
// plate 100 x 60 x 1 (6 of section added per unit of length, as above) from x -50 to 50, rising
// by `rise` in y. The plate's sides cut the bead's prism along x = -50 and 50, so the volume
// added is 6 times the path's length between them. The extension's kernel query was refused
// (no tie-break directions), and these beads answered 900.
TEST(Bead, APathEndingOnAThicknessEdgeRunsOnPastIt) {
  const struct {
    const char *what;
    double rise;
    int version;
  } rows[] = {{"square, version 6", 0, 6}, {"aslant, version 7", 20, 7}, {"aslant, version 6", 20, 6}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    const smfix::Plate p = smfix::MakePlate(100, 60, 1);
    const double before = kfix::Volume(p.body);
    ASSERT_EQ(Bead(p.body, MarkedLine({-50, -row.rise / 2, 1}, {50, row.rise / 2, 1}), {.version = row.version}), 0);
    EXPECT_NEAR(kfix::Volume(p.body) - before, 6 * std::hypot(100.0, row.rise), 1e-6);
    const QZ_BOX_t box = ktest::Box(p.body);
    EXPECT_NEAR(box.coord[0], -50, 1e-9);
    EXPECT_NEAR(box.coord[3], 50, 1e-9);
    EXPECT_EQ(kfix::SolidRegions(p.body), 1);
    kfix::ExpectValid(p.body);
  }
}

// The round faces of a bead rounded with punch and die radius 0.5 on the sheet 1 thick: the
// cylinders of radius 0.5 or 1.5.
int RoundFaces(QZ_tag_t body) {
  int n = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    QZ_class_t kind = 0;
    QZ_CYL_sf_t cyl{};
    if (QZ_FACE_ask_surf(f, &surf) == 0 && QZ_ENTITY_ask_class(surf, &kind) == 0 && kind == QZ_CLASS_cyl &&
        QZ_CYL_ask(surf, &cyl) == 0 && (std::fabs(cyl.radius - 0.5) < 1e-9 || std::fabs(cyl.radius - 1.5) < 1e-9))
      ++n;
  }
  return n;
}

// Rounds asked of a bead are made on each edge of every set (two a set along a straight path:
// the U's four sets, the circular bead's two die rounds), or the bead is refused with the plate as
// it was. The short punched end's slot (2e-6 long) leaves the kernel unable to blend some sets
// there; the bead answered 0 all the same, without those rounds (the U without one set, the
// circular bead without any, its volume 48.3019 as unrounded).
TEST(Bead, RoundsAreMadeOrTheBeadIsRefused) {
  const struct {
    const char *what;
    BeadRequest q;
    QZ_tag_t (*path)();
    int answer, rounds;
  } rows[] = {
      {"U across the plate", {.rounds = 101, .punch = 0.5, .die = 0.5},
       [] { return MarkedLine({-50, 0, 1}, {50, 0, 1}); }, 0, 8},
      {"circular, punched ends", {.type = kKrMBeadCircular, .height = 2, .radius = 5, .rounds = 101, .punch = 0.5,
        .die = 0.5, .endType = kKrMBeadPunchedEnd, .punchLength = 5},
       [] { return MarkedLine({-20, 0, 1}, {20, 0, 1}); }, 0, 4},
      {"U, short punched ends", {.rounds = 101, .punch = 0.5, .die = 0.5, .endType = kKrMBeadShortPunchedEnd},
       [] { return MarkedLine({-20, 0, 1}, {20, 0, 1}); }, 900, 0},
      {"circular, short punched ends", {.type = kKrMBeadCircular, .height = 2, .radius = 5, .rounds = 101,
        .punch = 0.5, .die = 0.5, .endType = kKrMBeadShortPunchedEnd},
       [] { return MarkedLine({-20, 0, 1}, {20, 0, 1}); }, 900, 0},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    const smfix::Plate p = smfix::MakePlate(100, 60, 1);
    const double before = kfix::Volume(p.body);
    const size_t faces = kfix::Ask(QZ_BODY_ask_faces, p.body).size();
    EXPECT_EQ(Bead(p.body, row.path(), row.q), row.answer);
    EXPECT_EQ(RoundFaces(p.body), row.rounds);
    if (row.answer != 0) {
      EXPECT_EQ(kfix::Volume(p.body), before);
      EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, p.body).size(), faces);
    }
    kfix::ExpectValid(p.body);
  }
}

// The walls of the U bead pair across the layers: the tool's faces continue the top face (layer
// 2), their offsets the bottom face (layer 1), each naming the other; the sync data of the bead
// carries its code and the layer code 1 (side layer 2).
TEST(Bead, WallsPairAcrossTheLayers) {
  const smfix::Plate p = smfix::MakePlate(100, 60, 1);
  const QZ_tag_t path = MarkedLine({-50, 0, 1}, {50, 0, 1});
  const double up[3] = {0, 0, 1};
  TWSMSyncData sync;
  const int paths[1] = {path};
  ASSERT_EQ(KrMCreateBead({.part = p.body,
                           .pathCount = 1,
                           .paths = paths,
                           .thickness = 1,
                           .sectionType = kKrMBeadU,
                           .height = 3,
                           .bottomWidth = 6,
                           .roundsCode = kKrMBeadNoRounds,
                           .direction = up,
                           .directionCode = kKrMBeadDirectionAsGiven,
                           .endType = kKrMBeadFormedEnd,
                           .computeVersion = 7,
                           .syncData = &sync})
                .GetStatus(),
            0);
  EXPECT_EQ(sync.words[TWSMSyncFeatureCodeWord], kKrMBeadFeature);
  EXPECT_EQ(sync.value, 1);
  int pairs = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, p.body)) {
    int a = 0;
    if (!TWSMHasSMDeformFaceAttribute(f, &a)) continue;
    int layer = 0;
    TWSMID id{}, other{};
    ASSERT_EQ(TWSMFABAttrGetLayer(&a, &layer) | TWSMFABAttrGetId(&a, &id) | TWSMFABAttrGetOtherId(&a, &other), 0);
    EXPECT_FALSE(TWSMIsSMIDNull(id));
    // The twin carries the other layer and names this face back.
    TAG_LIST twins;
    ASSERT_TRUE(TWSMGetOtherLayerFaces(f, &twins).Success());
    ASSERT_EQ(twins.valid_count(), 1);
    int b = 0, twinLayer = 0;
    TWSMID twinOther{};
    ASSERT_TRUE(TWSMHasSMDeformFaceAttribute(twins[0], &b));
    ASSERT_EQ(TWSMFABAttrGetLayer(&b, &twinLayer) | TWSMFABAttrGetOtherId(&b, &twinOther), 0);
    EXPECT_EQ(layer + twinLayer, 3);
    EXPECT_TRUE(TWSMIsSameSMID(&twinOther, &id));
    // The outer faces (on the tool's side) are layer 2: the walls at |y| = 4 and the top z = 4.
    const QZ_BOX_t box = ktest::Box(f);
    const bool outer = std::fabs(box.coord[1]) > 3.5 || box.coord[5] > 3.5;
    EXPECT_EQ(layer, outer ? 2 : 1) << "face " << f;
    ++pairs;
  }
  EXPECT_EQ(pairs, 6);
  EXPECT_FALSE(sync.layerFaceMap.empty());
  kfix::ExpectValid(p.body);
}

// A point path makes a dome of the circular section: the cap shell pi h^2 t.
TEST(Bead, AtAPoint) {
  const smfix::Plate p = smfix::MakePlate(100, 60, 1);
  const double before = kfix::Volume(p.body);
  ASSERT_EQ(Bead(p.body, PointAt(0, 0, 1), {.type = kKrMBeadCircular, .height = 2, .radius = 5}), 0);
  EXPECT_NEAR(kfix::Volume(p.body) - before, 4 * kPi, 1e-6);
  EXPECT_EQ(kfix::SolidRegions(p.body), 1);
  kfix::ExpectValid(p.body);
}

// ---- refusals, ends and rounds ------------------------------------------------------------------

QZ_tag_t ArcPath(double cx, double cy, double z, double radius, double turn) {
  const QZ_CIRCLE_sf_t sf{{{{cx, cy, z}}, {{0, 0, 1}}, {{1, 0, 0}}}, radius};
  QZ_tag_t circle = 0, wire = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  const QZ_INTERVAL_t bounds{{0.0, turn}};
  EXPECT_EQ(QZ_CURVE_make_wire_body(1, &circle, &bounds, &wire), 0);
  const QZ_tag_t edge = kfix::Ask(QZ_BODY_ask_edges, wire)[0];
  EXPECT_EQ(ZB_SetSegmentId(edge, 1, 0), 0);
  EXPECT_EQ(ZB_api_BeadPostProcessWire(wire, 0, 1, 1), 0);
  return wire;
}

// The U bead of height 3, bottom 6 (W 8) on the part along the paths; the driver's status.
int BeadStatus(QZ_tag_t part, std::vector<int> paths, int sectionType = kKrMBeadU, int count = -1) {
  const double up[3] = {0, 0, 1};
  return KrMCreateBead({.part = part,
                        .pathCount = count < 0 ? static_cast<int>(paths.size()) : count,
                        .paths = paths.data(),
                        .thickness = 1,
                        .sectionType = sectionType,
                        .height = 3,
                        .bottomWidth = 6,
                        .roundsCode = kKrMBeadNoRounds,
                        .direction = up,
                        .directionCode = kKrMBeadDirectionAsGiven,
                        .endType = kKrMBeadFormedEnd,
                        .computeVersion = 7})
      .GetStatus();
}

TEST(Bead, Refusals) {
  {
    const smfix::Plate p = smfix::MakePlate(100, 60, 1);
    // Above the plate: on no sheet face.
    EXPECT_EQ(BeadStatus(p.body, {static_cast<int>(MarkedLine({-20, 0, 5}, {20, 0, 5}))}), static_cast<int>(0x807b0077u));
    // An arc of radius 3 is tighter than half the footprint (4).
    EXPECT_EQ(BeadStatus(p.body, {static_cast<int>(ArcPath(0, 0, 1, 3, 1.5 * kPi))}), static_cast<int>(0x807b0002u));
    // A path 2 long cannot take formed ends set back by 4.
    EXPECT_EQ(BeadStatus(p.body, {static_cast<int>(MarkedLine({-1, 0, 1}, {1, 0, 1}))}), static_cast<int>(0x807b0068u));
    // No path; a section type of none of the three.
    EXPECT_EQ(BeadStatus(p.body, {static_cast<int>(MarkedLine({-20, 0, 1}, {20, 0, 1}))}, kKrMBeadU, 0),
              static_cast<int>(0x80070057u));
    EXPECT_EQ(BeadStatus(p.body, {static_cast<int>(MarkedLine({-20, 0, 1}, {20, 0, 1}))}, 119),
              static_cast<int>(0x80070057u));
  }
  // On the L-bracket's inner flat, a path ending on the bend (a mold edge), and one running
  // along the flat's edge at the bend.
  {
    const smfix::LBracket l = smfix::MakeLBracket();
    EXPECT_EQ(BeadStatus(l.body, {static_cast<int>(MarkedLine({-5, 5, 1}, {0, 5, 1}))}), static_cast<int>(0x807b0069u));
    EXPECT_EQ(BeadStatus(l.body, {static_cast<int>(MarkedLine({0, 2, 1}, {0, 8, 1}))}), static_cast<int>(0x807b0069u));
  }
  // Through the export: 900, and the part as it was.
  const smfix::Plate p = smfix::MakePlate(100, 60, 1);
  const double before = kfix::Volume(p.body);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, p.body).size();
  EXPECT_EQ(Bead(p.body, MarkedLine({-20, 0, 5}, {20, 0, 5}), {}), 900);
  EXPECT_EQ(Bead(p.body, MarkedLine({-20, 0, 1}, {20, 0, 1}), {}, 2), 900);  // the header carries one path
  EXPECT_EQ(Bead(p.body, MarkedLine({-20, 0, 1}, {20, 0, 1}), {.type = 119}), 900);
  EXPECT_EQ(kfix::Volume(p.body), before);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, p.body).size(), faces);
}

// A bead no higher than the smallest size (1e-5) is refused with the plate and the session as they
// were: the circular one answered 0 having pressed nothing, the U one built walls 1e-6 high. The U
// bead 0.01 high adds its closed form, 2 t h L.
TEST(Bead, AHeightBelowTheSmallestSizeIsRefused) {
  const smfix::Plate p = smfix::MakePlate(100, 60, 1);
  const QZ_tag_t path = MarkedLine({-50, 0, 1}, {50, 0, 1});
  std::vector<refusals::Row> rows;
  for (const double h : {1e-6, 1e-5}) {
    rows.push_back({"U h " + std::to_string(h), [&p, path, h] { return Bead(p.body, path, {.height = h}); }});
    rows.push_back({"circular h " + std::to_string(h), [&p, path, h] {
                      return Bead(p.body, path, {.type = kKrMBeadCircular, .height = h, .radius = 5});
                    }});
  }
  refusals::ExpectRefused(p.body, rows);
  const double before = kfix::Volume(p.body);
  ASSERT_EQ(Bead(p.body, path, {.height = 0.01}), 0);
  EXPECT_NEAR(kfix::Volume(p.body) - before, 2 * 1 * 0.01 * 100, 1e-6);
  kfix::ExpectValid(p.body);
}

// Two paths meeting end to end get no end where they meet; a path stopping inside the face gets
// one at each free end; a short punch is 200 x 1e-8 long, as wide as the footprint, one thick.
TEST(BeadEnds, WhereThePathsStop) {
  const smfix::Plate p = smfix::MakePlate(100, 60, 1);
  KrMBeadSection section;
  ASSERT_EQ(KrMBuildBeadSection(kSections[0].spec, 0, 0, &section), 0);
  const auto ends = [&](std::vector<int> paths, int endType, TAG_LIST *punches, TAG_LIST *formed) {
    return KrMCreateBeadEnds({.paths = paths.data(),
                              .pathCount = static_cast<int>(paths.size()),
                              .half1 = section.half1,
                              .half2 = section.half2,
                              .face = static_cast<int>(p.top),
                              .side = {.direction = {0, 0, 1},
                                       .directionCode = kKrMBeadDirectionAsGiven,
                                       .normal = {0, 0, 1},
                                       .thickness = 1},
                              .footprintWidth = 8,
                              .endType = endType,
                              .part = static_cast<int>(p.body),
                              .computeVersion = 7,
                              .punches = punches,
                              .formed = formed});
  };
  {
    TAG_LIST punches, formed;
    ASSERT_EQ(ends({static_cast<int>(MarkedLine({-30, 0, 1}, {0, 0, 1})), static_cast<int>(MarkedLine({0, 0, 1}, {30, 0, 1}))},
                   kKrMBeadFormedEnd, &punches, &formed),
              0);
    EXPECT_EQ(formed.valid_count(), 2);
    EXPECT_EQ(punches.valid_count(), 0);
  }
  {
    TAG_LIST punches, formed;
    ASSERT_EQ(ends({static_cast<int>(MarkedLine({-30, 0, 1}, {30, 0, 1}))}, kKrMBeadShortPunchedEnd, &punches, &formed), 0);
    ASSERT_EQ(punches.valid_count(), 2);
    EXPECT_EQ(formed.valid_count(), 0);
    for (int punch : punches.to_vector()) {
      EXPECT_NEAR(kfix::Volume(punch), 8 * 2e-6 * 1, 1e-12);
      const QZ_BOX_t box = ktest::Box(punch);
      EXPECT_NEAR(box.coord[4] - box.coord[1], 8, 1e-9);  // centred on the path, the footprint wide
      EXPECT_NEAR(box.coord[2], 0, 1e-9);                 // through the sheet
      EXPECT_NEAR(box.coord[5], 1, 1e-9);
      EXPECT_GT(std::fabs(box.coord[0]), 30 - 1e-9);      // beyond the path's end
    }
  }
  // A path from edge to edge (on the thickness edges) gets none.
  {
    TAG_LIST punches, formed;
    ASSERT_EQ(ends({static_cast<int>(MarkedLine({-50, 0, 1}, {50, 0, 1}))}, kKrMBeadFormedEnd, &punches, &formed), 0);
    EXPECT_EQ(formed.valid_count() + punches.valid_count(), 0);
  }
}

// A U bead with all four radii: from version 2 one round per set, the punch first and the outer
// punch last; below it one round of all four, the outer punch first.
TEST(BeadRounds, Order) {
  KrMBeadRoundsArgs a{.roundsCode = 0, .sectionType = kKrMBeadU, .punchRadius = 1, .dieRadius = 2, .thickness = 0.5};
  const auto radii = [](const std::vector<KrMBeadRoundSet> &sets) {
    std::vector<double> r;
    for (const auto &s : sets) r.push_back(s.radius);
    return r;
  };
  a.computeVersion = 2;
  EXPECT_EQ(radii(KrMBeadRoundSets(a)), (std::vector<double>{1, 2, 2.5, 1.5}));
  a.computeVersion = 1;
  EXPECT_EQ(radii(KrMBeadRoundSets(a)), (std::vector<double>{1.5, 1, 2, 2.5}));
  // No punch round on a circular bead, nothing without rounds, none below 1e-8.
  a.sectionType = kKrMBeadCircular;
  EXPECT_EQ(radii(KrMBeadRoundSets(a)), (std::vector<double>{2, 2.5}));
  a.roundsCode = kKrMBeadNoRounds;
  EXPECT_TRUE(KrMBeadRoundSets(a).empty());
  a = {.roundsCode = 0, .sectionType = kKrMBeadU, .punchRadius = 0, .dieRadius = 0, .thickness = 0.5, .computeVersion = 2};
  EXPECT_EQ(radii(KrMBeadRoundSets(a)), (std::vector<double>{0.5, 0.5}));  // punch + t, die + t
}

// ---- the host's path marks ----------------------------------------------------------------------

TEST(BeadWireEnds, MarksTheStartOfTheWire) {
  const auto marked = [](QZ_tag_t entity, int marker) { return KrMSMHasAttributeValue(entity, marker) == 1; };
  // One edge carrying both ids: its first vertex and the edge.
  {
    const QZ_tag_t wire = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}});
    const QZ_tag_t edge = kfix::Ask(QZ_BODY_ask_edges, wire)[0];
    ASSERT_EQ(ZB_SetSegmentId(edge, 4, 0), 0);
    ASSERT_EQ(ZB_api_BeadPostProcessWire(wire, 0, 4, 4), 0);
    QZ_tag_t v[2];
    ASSERT_EQ(QZ_EDGE_ask_vertices(edge, v), 0);
    EXPECT_TRUE(marked(v[0], kTWSMBeadPathStartVertexMarker));
    EXPECT_FALSE(marked(v[1], kTWSMBeadPathStartVertexMarker));
    EXPECT_TRUE(marked(edge, kTWSMBeadPathStartEdgeMarker));
  }
  // Neither id matches: 900, nothing marked.
  {
    const QZ_tag_t wire = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}});
    const QZ_tag_t edge = kfix::Ask(QZ_BODY_ask_edges, wire)[0];
    ASSERT_EQ(ZB_SetSegmentId(edge, 4, 0), 0);
    EXPECT_EQ(ZB_api_BeadPostProcessWire(wire, 0, 5, 6), 900);
    EXPECT_FALSE(marked(edge, kTWSMBeadPathStartEdgeMarker));
  }
  // Two edges: the start segment's free end; an end segment that matches nothing is refused.
  {
    const QZ_tag_t wire = kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    std::vector<QZ_tag_t> edges = kfix::Ask(QZ_BODY_ask_edges, wire);
    ASSERT_EQ(edges.size(), 2u);
    if (ktest::Box(edges[0]).coord[4] > 5) std::swap(edges[0], edges[1]);  // edges[1] the leg up y
    ASSERT_EQ(ZB_SetSegmentId(edges[0], 1, 0), 0);
    ASSERT_EQ(ZB_SetSegmentId(edges[1], 2, 0), 0);
    EXPECT_EQ(ZB_api_BeadPostProcessWire(wire, 0, 1, 9), 900);
    EXPECT_FALSE(marked(edges[0], kTWSMBeadPathStartEdgeMarker));
    ASSERT_EQ(ZB_api_BeadPostProcessWire(wire, 0, 2, 1), 0);
    EXPECT_TRUE(marked(edges[1], kTWSMBeadPathStartEdgeMarker));
    TAG_LIST starts;
    ASSERT_EQ(KrMSMFindVerticesWithAttributeValue(wire, kTWSMBeadPathStartVertexMarker, &starts), 0);
    ASSERT_EQ(starts.valid_count(), 1);
    EXPECT_NEAR(ktest::Box(starts[0]).coord[1], 10.0, 1e-12);  // the leg's free end (10, 10, 0)
  }
  // A wire without edges.
  EXPECT_EQ(ZB_api_BeadPostProcessWire(PointAt(0, 0, 0), 0, 1, 1), 900);
}

}  // namespace

}  // namespace bead_test
