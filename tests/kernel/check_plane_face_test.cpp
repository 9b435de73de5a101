// The closed-form check of plane faces bounded by lines and arcs agrees with OpenCASCADE's analyser:
// sound faces it passes without the analyser, faulty ones (a gap, a loop crossing itself, a stored
// curve off its edge, a hole outside the outer loop, ...) go to the analyser, which refuses them.
// Operations whose faces it judges give the same bodies with the analyser judging every face.
#include <gtest/gtest.h>

#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>
#include <string>
#include <vector>

#include "kernel_fixtures.h"

namespace check_plane_face_test {

namespace {

// An edge from (x0, y0) to (x1, y1): bulge the tangent of a quarter of its arc's signed turn (0 a
// line; an edge ending where it starts is a whole circle of radius |bulge| left of its start,
// clockwise when negative); lift raises its curve off the plane; shift stores a curve on the plane
// that far off the edge (0: none stored).
struct Edge {
  double x0, y0, x1, y1, bulge = 0, lift = 0, shift = 0;
};
using Loop = std::vector<Edge>;

// The closed polygon through the points, in their order (on a cylinder too, with CylEdge).
template <class E = Edge>
std::vector<E> Polygon(const std::vector<std::pair<double, double>> &pts) {
  std::vector<E> out;
  for (size_t i = 0; i < pts.size(); ++i) {
    const auto &a = pts[i], &b = pts[(i + 1) % pts.size()];
    out.push_back({a.first, a.second, b.first, b.second});
  }
  return out;
}
// The box's loop, counter-clockwise (an outer loop) or clockwise (a hole).
Loop Rect(double x0, double y0, double x1, double y1, bool ccw) {
  return ccw ? Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) : Polygon({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
}
// A whole circle through (x, y) about (x - |r|, y); clockwise for r < 0.
Loop Circle(double x, double y, double r) { return {{x, y, x, y, r}}; }

struct Verdicts {
  int direct = -1, analyser = -1, checked = -1;
};

Verdicts Judge(const std::vector<Loop> &loops) {
  std::vector<int> sizes;
  std::vector<double> rows;
  for (const Loop &l : loops) {
    sizes.push_back(static_cast<int>(l.size()));
    for (const Edge &e : l) rows.insert(rows.end(), {e.x0, e.y0, e.x1, e.y1, e.bulge, e.lift, e.shift});
  }
  Verdicts v;
  EXPECT_EQ(QZ_TEST_check_plane_face(static_cast<int>(loops.size()), sizes.data(), rows.data(), &v.direct, &v.analyser,
                                     &v.checked),
            0);
  return v;
}

// The analyser's verdict as expected, the closed form's, and the check's the analyser's.
void ExpectVerdicts(const Verdicts &v, bool sound, bool direct) {
  EXPECT_EQ(v.analyser, sound ? 1 : 0);
  EXPECT_EQ(v.direct, direct ? 1 : 0);
  EXPECT_EQ(v.checked, v.analyser);
}

struct Row {
  std::string what;
  std::vector<Loop> loops;
  bool sound;  // the analyser passes it, and so the closed form does
};

const double kQuarter = std::tan(M_PI / 8);  // the bulge of a quarter turn

std::vector<Row> Rows() {
  const Loop square = Rect(0, 0, 10, 10, true);
  Loop rounded = Polygon({{0, 0}, {8, 0}, {10, 2}, {10, 10}, {0, 10}});
  rounded[1].bulge = kQuarter;  // a fillet meeting both sides tangentially
  Loop split = Polygon({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}});
  Loop shuffled = square;
  std::swap(shuffled[1], shuffled[2]);
  Loop stored = square;
  stored[0].shift = 1e-12;
  Loop slot = Polygon({{3, 4}, {3, 6}, {7, 6}, {7, 4}});  // clockwise, round ends
  slot[1].bulge = slot[3].bulge = -1;
  Loop gap = square;
  gap[3].y1 = 0.001;
  Loop off_edge = square;
  off_edge[0].shift = 0.01;
  Loop lifted = square;
  lifted[0].lift = 0.01;
  Loop bulging = square;
  bulging[1].bulge = -0.5;  // the right side bowed out past a hole beside it
  return {
      {"a square", {square}, true},
      {"a square with a square hole", {square, Rect(4, 4, 6, 6, false)}, true},
      {"a square with a round hole", {square, Circle(7, 5, -2)}, true},
      {"a rounded corner", {rounded}, true},
      {"a side in two pieces", {split}, true},
      {"edges stored out of order", {shuffled}, true},
      {"a stored curve on its edge", {stored}, true},
      {"a slot and a square hole", {square, slot, Rect(1, 1, 2, 2, false)}, true},
      {"a hole near the outer loop", {square, Rect(9, 4, 9.999, 6, false)}, true},
      {"a gap in the loop", {gap}, false},
      {"a loop crossing itself", {Polygon({{0, 0}, {10, 10}, {10, 0}, {0, 10}})}, false},
      {"a stored curve off its edge", {off_edge}, false},
      {"an edge off the plane", {lifted}, false},
      {"a hole outside the outer loop", {square, Rect(20, 0, 22, 2, false)}, false},
      {"a hole running the outer loop's way", {square, Rect(4, 4, 6, 6, true)}, false},
      {"holes overlapping", {square, Rect(2, 2, 5, 5, false), Rect(4, 4, 7, 7, false)}, false},
      {"a hole crossing the outer loop", {square, Rect(8, 4, 12, 6, false)}, false},
      {"a round hole crossing the outer loop", {square, Circle(10.5, 5, -1)}, false},
      {"an arc crossing a hole", {bulging, Rect(9, 4, 9.5, 6, false)}, false},
      {"a hole inside a hole", {square, Rect(2, 2, 8, 8, false), Rect(4, 4, 6, 6, false)}, false},
      {"only a clockwise loop", {Rect(0, 0, 10, 10, false)}, false},
  };
}

TEST(PlaneFaceCheck, PassesSoundFacesAndLeavesFaultyOnesToTheAnalyser) {
  for (const Row &row : Rows()) {
    SCOPED_TRACE(row.what);
    ExpectVerdicts(Judge(row.loops), row.sound, row.sound);
  }
}

TEST(PlaneFaceCheck, ForcedGeneralPathGivesTheSameVerdicts) {
  QZ_TEST_general_paths_only(QZ_LOGICAL_true);
  for (const Row &row : Rows()) {
    SCOPED_TRACE(row.what);
    const Verdicts v = Judge(row.loops);
    EXPECT_EQ(v.checked, row.sound ? 1 : 0);
  }
  QZ_TEST_general_paths_only(QZ_LOGICAL_false);
}

// A bend's face and its faulty kin, on a cylinder of radius 10 about z: a line at u runs along the
// axis, an arc at v round it.
struct CylEdge {
  double u0, v0, u1, v1, off = 0, shift = 0, trim = 0;
};
using CylLoop = std::vector<CylEdge>;

CylLoop CylPolygon(const std::vector<std::pair<double, double>> &pts) { return Polygon<CylEdge>(pts); }

Verdicts JudgeOnCylinder(const CylLoop &loop) {
  std::vector<double> rows;
  for (const CylEdge &e : loop) rows.insert(rows.end(), {e.u0, e.v0, e.u1, e.v1, e.off, e.shift, e.trim});
  Verdicts v;
  EXPECT_EQ(QZ_TEST_check_cylinder_face(10, static_cast<int>(loop.size()), rows.data(), &v.direct, &v.analyser,
                                        &v.checked),
            0);
  return v;
}

struct CylRow {
  std::string what;
  CylLoop loop;
  bool sound;   // the analyser passes it
  bool direct;  // and the closed form does
};

std::vector<CylRow> CylRows() {
  const double q = M_PI / 2;
  const CylLoop bend = CylPolygon({{0, 0}, {q, 0}, {q, 20}, {0, 20}});
  CylLoop off_edge = bend;
  off_edge[1].shift = 0.01;
  CylLoop barely_off = bend;
  barely_off[1].shift = 1e-12;
  CylLoop trimmed = bend;
  trimmed[0].trim = trimmed[1].trim = 1;
  CylLoop trimmed_short = bend;
  trimmed_short[0].trim = 0.5;
  CylLoop arc_off = bend;
  arc_off[0].off = 0.01;
  CylLoop gap = bend;
  gap[3].v1 = 0.01;  // the last line stops short of the first arc
  const double t = 2 * M_PI;
  const CylLoop band = CylPolygon({{0, 0}, {t, 0}, {t, 20}, {0, 20}});
  CylLoop seam_off = band;
  seam_off[3].shift = 0.01;
  return {
      {"a bend", bend, true, true},
      {"a bend across u = 0", CylPolygon({{-1, 0}, {0.5, 0}, {0.5, 20}, {-1, 20}}), true, true},
      {"a bend a turn on", CylPolygon({{t + 1, -5}, {t + 2, -5}, {t + 2, 5}, {t + 1, 5}}), true, true},
      {"a bend with an arc in two", CylPolygon({{0, 0}, {0.5, 0}, {q, 0}, {q, 20}, {0, 20}}), true, true},
      {"a notched bend", CylPolygon({{0, 0}, {q, 0}, {q, 20}, {1, 20}, {1, 15}, {0.5, 15}, {0.5, 20}, {0, 20}}),
       true, true},
      {"a stored curve on its edge", barely_off, true, true},
      {"trimmed curves", trimmed, true, true},
      {"an arc trimmed short of its edge", trimmed_short, true, false},
      {"a band round a seam", band, true, true},
      {"a band a turn and a half round", CylPolygon({{0, 0}, {t, 0}, {t + 3, 0}, {t + 3, 20}, {0, 20}}), false, false},
      {"a seam's second curve off its edge", seam_off, false, false},
      {"a stored curve off its edge", off_edge, false, false},
      {"an arc off the cylinder", arc_off, false, false},
      {"a gap in the loop", gap, false, false},
      {"the loop reversed", CylPolygon({{0, 0}, {0, 20}, {q, 20}, {q, 0}}), false, false},
      {"a loop crossing itself",
       CylPolygon({{0, 0}, {q, 0}, {q, 10}, {0.5, 10}, {0.5, 20}, {1, 20}, {1, 5}, {0, 5}}), false, false},
  };
}

// Each row judged in closed form where it can be, then with the general paths forced: the
// check's verdict is the analyser's either way.
TEST(CylinderFaceCheck, PassesBendFacesLeavesTheRestToTheAnalyserAndAgreesWithIt) {
  for (const CylRow &row : CylRows()) {
    SCOPED_TRACE(row.what);
    ExpectVerdicts(JudgeOnCylinder(row.loop), row.sound, row.direct);
    QZ_TEST_general_paths_only(QZ_LOGICAL_true);
    EXPECT_EQ(JudgeOnCylinder(row.loop).checked, row.sound ? 1 : 0);
    QZ_TEST_general_paths_only(QZ_LOGICAL_false);
  }
}

// Holes cut through a plate and the plate united with a block: the same body with the faces the
// boolean rebuilt judged in closed form as with every one judged by the analyser.
struct Made {
  int result = -1;
  double volume = 0;
  size_t faces = 0, edges = 0, vertices = 0;
};

Made CutAndJoin(bool general) {
  QZ_TEST_general_paths_only(general ? QZ_LOGICAL_true : QZ_LOGICAL_false);
  Made out;
  const QZ_tag_t plate = kbt::Block(60, 40, 4, 0, 0, 0);
  std::vector<QZ_tag_t> tools;
  for (int i = 0; i < 5; ++i) {
    QZ_tag_t peg = 0;
    const QZ_AXIS2_sf_t at{{{-24.0 + 12 * i, 5, -1}}, {{0, 0, 1}}, {{1, 0, 0}}};
    EXPECT_EQ(QZ_BODY_create_solid_cyl(2, 6, &at, &peg), 0);
    tools.push_back(peg);
  }
  tools.push_back(kbt::Block(8, 8, 6, 0, -14, -1));  // a square window
  QZ_BODY_boolean_o_t o;
  EXPECT_EQ(QZ_BODY_boolean_o_m(&o), 0);
  o.function = QZ_boolean_subtract_c;
  QZ_boolean_r_t r{};
  EXPECT_EQ(QZ_BODY_boolean_2(plate, static_cast<int>(tools.size()), tools.data(), &o, nullptr, &r), 0);
  out.result = r.result;
  QZ_boolean_r_f(&r);
  QZ_tag_t rib = kbt::Block(60, 4, 10, 0, 18, 2);
  o.function = QZ_boolean_unite_c;
  QZ_boolean_r_t u{};
  EXPECT_EQ(QZ_BODY_boolean_2(plate, 1, &rib, &o, nullptr, &u), 0);
  EXPECT_EQ(u.result, out.result);
  QZ_boolean_r_f(&u);
  QZ_TEST_general_paths_only(QZ_LOGICAL_false);
  kfix::ExpectValid(plate);
  out.volume = kfix::Volume(plate);
  out.faces = kfix::Ask(QZ_BODY_ask_faces, plate).size();
  out.edges = kfix::Ask(QZ_BODY_ask_edges, plate).size();
  out.vertices = kfix::Ask(QZ_BODY_ask_vertices, plate).size();
  QZ_tag_t gone = plate;
  QZ_ENTITY_delete(1, &gone);
  return out;
}

TEST(PlaneFaceCheck, BooleansGiveTheSameBodiesEitherWay) {
  const Made direct = CutAndJoin(false), general = CutAndJoin(true);
  EXPECT_EQ(direct.result, QZ_boolean_result_success_c);
  EXPECT_EQ(general.result, direct.result);
  const double expected = 60 * 40 * 4 - 5 * M_PI * 4 * 4 - 8 * 8 * 4 + 60 * 4 * 10 - 60 * 4 * 2;
  EXPECT_NEAR(direct.volume, expected, 1e-9 * expected);
  EXPECT_NEAR(general.volume, direct.volume, 1e-9 * expected);
  EXPECT_EQ(general.faces, direct.faces);
  EXPECT_EQ(general.edges, direct.edges);
  EXPECT_EQ(general.vertices, direct.vertices);
}

}  // namespace

}  // namespace check_plane_face_test
