// Column lofts through compatible sections: B-curve reparametrisations that keep the shape, the
// straightness test, ruled and cubic columns, the sewn lofted sheet with its record, enclosed
// volumes once capped, joint speeds matched, and the kernel loft's version gates and failure
// reports.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_boolean.h>
#include <qz/qz_sweep.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/loft_columns.h"
#include "loft/lofted_body.h"
#include "loft/cross_section.h"
#include "loft/section_bcurves.h"
#include "math/status_codes.h"
#include "math/tolerances.h"

namespace loft_columns_test {

namespace {

using Points = std::vector<std::array<double, 3>>;

// A cubic Bezier on [0, 1] through the control points.
KrMBCurveData Bezier(const Points &p) {
  KrMBCurveData d;
  d.degree = static_cast<int>(p.size()) - 1;
  for (const auto &q : p) d.vertices.insert(d.vertices.end(), {q[0], q[1], q[2]});
  d.mults = {d.degree + 1, d.degree + 1};
  d.knots = {0.0, 1.0};
  return d;
}

TWPoint3 Eval(int curve, double t, TWVector3 *derivative = nullptr) {
  QZ_VECTOR_t p[2];
  EXPECT_EQ(QZ_CURVE_eval(curve, t, 1, p), 0);
  if (derivative) *derivative = TWVectorFrom(p[1]);
  return TWPointFrom(p[0]);
}

int Make(const KrMBCurveData &d) {
  int c = 0;
  EXPECT_EQ(KrMMakeBCurveFromData(d, &c), 0);
  return c;
}

TEST(LoftBCurves, RationalReparametrisationKeepsTheShape) {
  const KrMBCurveData original = Bezier({{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 1}});
  const int before = Make(original);
  KrMBCurveData d = original;
  ASSERT_EQ(KrMReparametriseBCurveRational(&d, 2.0), 0);
  ASSERT_TRUE(d.rational);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(d.vertices[static_cast<size_t>(i * 4 + k)], original.vertices[static_cast<size_t>(i * 3 + k)] * std::pow(2, i),
                  1e-12);
  const int after = Make(d);
  for (double s : {0.1, 0.5, 0.8}) {
    const double t = 2 * s / (1 - s + 2 * s);
    EXPECT_NEAR(TWDistance(Eval(after, s), Eval(before, t)), 0, 1e-12) << s;
  }
  // Lambda 1 and a map of a parameter onto itself change nothing; non-positive lambdas and a map
  // at an end knot are refused.
  KrMBCurveData same = original;
  ASSERT_EQ(KrMReparametriseBCurveMapParam(&same, 0.3, 0.3), 0);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(same.vertices[static_cast<size_t>(i * 4 + 3)], 1.0, 1e-12);
  for (double lambda : {0.0, -1.0, std::nan("")}) {
    KrMBCurveData r = original;
    EXPECT_EQ(KrMReparametriseBCurveRational(&r, lambda), KrMBCurveRefused) << lambda;
  }
  KrMBCurveData r = original;
  EXPECT_EQ(KrMReparametriseBCurveMapParam(&r, 1.0, 0.5), KrMBCurveRefused);
  EXPECT_EQ(KrMReparametriseBCurveMapParam(&r, 0.5, 0.0), KrMBCurveRefused);
}

TEST(LoftBCurves, EndSpeedsByKnotsAndWeights) {
  // A straight cubic: moving the end-span knot keeps it straight and scales the start speed.
  const KrMBCurveData line = Bezier({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
  TWVector3 v0, v1;
  Eval(Make(line), 0, &v0);
  KrMBCurveData moved = line;
  ASSERT_EQ(KrMMoveEndSpanKnot(&moved, 0.25, true), 0);
  ASSERT_EQ(moved.knots.size(), 3u);
  EXPECT_DOUBLE_EQ(moved.knots[1], 0.25);  // inserted at 0.0625, moved to 0.25
  Eval(Make(moved), 0, &v1);
  EXPECT_NEAR(TWLength(v1) / TWLength(v0), 0.25, 1e-9);
  EXPECT_EQ(KrMMoveEndSpanKnot(&moved, 0.0, true), KrMBCurveRefused);

  // An inserted end-span knot and its map multiply the start speed by the ratio.
  const KrMBCurveData arc = Bezier({{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}});
  Eval(Make(arc), 0, &v0);
  KrMBCurveData d = arc;
  double p = 0, q = 0;
  ASSERT_EQ(KrMInsertEndSpanKnot(&d, 3.0, &p, &q, true), 0);
  ASSERT_EQ(KrMReparametriseBCurveMapParam(&d, p, q), 0);
  Eval(Make(d), 0, &v1);
  EXPECT_NEAR(TWLength(v1) / TWLength(v0), 3.0, 1e-9);

  // Only the end weight set, to twice its value: every weight doubles, the shape stays.
  int curve = Make(arc);
  const TWPoint3 mid = Eval(curve, 0.4);
  double start = 0, end = 2.0;
  ASSERT_EQ(KrMSetBCurveEndWeights(&curve, false, &start, true, &end), 0);
  EXPECT_DOUBLE_EQ(start, 2.0);
  EXPECT_DOUBLE_EQ(end, 2.0);
  EXPECT_NEAR(TWDistance(Eval(curve, 0.4), mid), 0, 1e-12);
  // Both ends: a reparametrisation reaches them.
  start = 1.0, end = 3.0;
  ASSERT_EQ(KrMSetBCurveEndWeights(&curve, true, &start, true, &end), 0);
  EXPECT_NEAR(start, 1.0, 1e-9);
  EXPECT_NEAR(end, 3.0, 1e-9);
  start = -1.0;
  EXPECT_EQ(KrMSetBCurveEndWeights(&curve, true, &start, false, &end), KrMBCurveRefused);
}

TEST(LoftBCurves, StraightnessPointSectionAndChainedSectionCurves) {
  struct Case {
    double off;
    int straight;
  };
  for (const Case c : {Case{2e-5, 0}, Case{5e-6, 1}}) {
    const int curve = Make(Bezier({{0, 0, 0}, {1, 0, 0}, {2, c.off, 0}, {3, 0, 0}}));
    EXPECT_EQ(KrMIsEdgeStraightByVertices(kbt::WireEdge(curve, 0, 1)), c.straight) << c.off;
  }
  int point = 0;
  ASSERT_EQ(KrMMakePointBCurve(TWPoint3{1, 2, 3}, &point), 0);
  EXPECT_NEAR(TWDistance(Eval(point, 0), TWPoint3{1, 2, 3}), 0, 0);
  EXPECT_NEAR(TWDistance(Eval(point, 1), TWPoint3{1, 2, 3}), 0, 0);

  // Edges stored against the walk: every section curve still runs head to tail from the start.
  const QZ_tag_t a = kbt::LineEdge(0, 0, 0, 10, 0, 0), b = kbt::LineEdge(10, 10, 0, 10, 0, 0);
  TWPoint3 chain{0, 0, 0};
  int ca = 0, cb = 0;
  ASSERT_EQ(KrMMakeEdgeSectionCurve(a, false, &ca, true, &chain), 0);
  ASSERT_EQ(KrMMakeEdgeSectionCurve(b, false, &cb, true, &chain), 0);
  EXPECT_NEAR(TWDistance(KrMGetBCurveStartPoint(cb), TWPoint3{10, 0, 0}), 0, 1e-12);
  EXPECT_NEAR(TWDistance(chain, TWPoint3{10, 10, 0}), 0, 1e-12);
  TWPoint3 off{5, 5, 5};
  EXPECT_EQ(KrMMakeEdgeSectionCurve(a, false, &ca, true, &off), KrMBCurveRefused);
}

// A closed polygon section of edges in the order of its points.
struct Section {
  kbt::PolygonSheet sheet;
  KrMLoftProfile profile;
  explicit Section(const Points &points) : sheet(kbt::MakePolygonSheet(points)) {
    std::vector<int> edges(sheet.edges.begin(), sheet.edges.end());
    EXPECT_EQ(KrMMakeLoftProfile(static_cast<int>(edges.size()), edges.data(), 1, &profile), 0);
  }
  ~Section() { KrMReleaseLoftProfile(&profile); }
};

Points Rectangle(double x, double y, double z) {
  return {{-x / 2, -y / 2, z}, {x / 2, -y / 2, z}, {x / 2, y / 2, z}, {-x / 2, y / 2, z}};
}

Points Turned(const Points &p, double degrees) {
  const double c = std::cos(degrees * tw::kPi / 180), s = std::sin(degrees * tw::kPi / 180);
  Points out;
  for (const auto &q : p) out.push_back({c * q[0] - s * q[1], s * q[0] + c * q[1], q[2]});
  return out;
}

// A flat sheet over the polygon (a real face), to cap a lofted sheet with.
QZ_tag_t Cap(const Points &p) {
  const double x = std::fabs(p[1][0] - p[0][0]) + std::fabs(p[1][1] - p[0][1]);
  const double y = std::fabs(p[2][0] - p[1][0]) + std::fabs(p[2][1] - p[1][1]);
  return kbt::SheetZ(x, y, 0, 0, p[0][2]);
}

// The volume of the one solid the sheets sew into (-1 when they do not).
double SewnVolume(std::vector<QZ_tag_t> bodies) {
  const QZ_BODY_sew_bodies_o_t options{.o_t_version = 6,
                                       .set_global_tolerance = 0,
                                       .prefered_body_type = QZ_BODY_sewing_solid_c,
                                       .duplicate_removal = QZ_BODY_sewing_remove_poss_c,
                                       .allow_disjoint_result = 0,
                                       .sew_check = 0,
                                       .sew_repair = 0,
                                       .number_of_iterations = 1,
                                       .iteration_bounds = nullptr};
  int n = 0;
  QZ_tag_t *sewn = nullptr;
  EXPECT_EQ(QZ_BODY_sew_bodies(static_cast<int>(bodies.size()), bodies.data(), 1e-5, &options, &n, &sewn), 0);
  const std::vector<QZ_tag_t> out = kfix::Take(n, sewn);
  if (out.size() != 1) return -1;
  EXPECT_EQ(kfix::TypeOf(out[0]), QZ_BODY_type_solid_c);
  return kfix::Volume(out[0]);
}

TEST(LoftColumns, TwoRectanglesGiveRuledPlanarColumnsAndTheirSewnSheet) {
  Section low(Rectangle(40, 20, 0)), high(Rectangle(10, 30, 30));
  KrMLoftProfile profiles[2] = {low.profile, high.profile};
  KrMLoftResult result;
  ASSERT_EQ(KrMCreateLoftBody(2, profiles, false, &result, false), 0);
  ASSERT_EQ(result.columnCount, 4);
  ASSERT_EQ(result.sheets.size(), 4u);
  int records = 0;
  for (const KrMLoftFaceRecord *f = result.faces; f; f = f->next) {
    ++records;
    // Ruled between the sections: degree 1 across them, over the loft parameters {0, 1}.
    QZ_tag_t surface = 0;
    ASSERT_EQ(QZ_FACE_ask_surf(f->face, &surface), 0);
    QZ_BSURF_sf_t sf{};
    ASSERT_EQ(QZ_BSURF_ask(surface, &sf), 0);
    EXPECT_EQ(sf.v_degree, 1);
    ASSERT_EQ(sf.n_v_knots, 2);
    EXPECT_DOUBLE_EQ(sf.v_knot[0], 0.0);
    EXPECT_DOUBLE_EQ(sf.v_knot[1], 1.0);
    QZ_MEMORY_free(sf.vertex), QZ_MEMORY_free(sf.u_knot_mult), QZ_MEMORY_free(sf.v_knot_mult);
    QZ_MEMORY_free(sf.u_knot), QZ_MEMORY_free(sf.v_knot);
    ASSERT_EQ(f->originCount, 2);
    EXPECT_EQ(f->origins[0].index, 0);
    EXPECT_EQ(f->origins[1].index, 1);
    EXPECT_EQ(f->origins[0].position, f->origins[1].position);
  }
  EXPECT_EQ(records, 4);

  const KrMLoftOriginTable table{.count = 2, .profiles = profiles};
  KrMLoftSweepTrackRecord *track = nullptr;
  int body = 0;
  ASSERT_EQ(KrMGetLoftedBodyFromLoftResult(&result, &table, nullptr, nullptr, nullptr, &track, &body), 0);
  ASSERT_NE(body, 0);
  EXPECT_EQ(kfix::TypeOf(body), QZ_BODY_type_sheet_c);
  kfix::ExpectValid(body);
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, body);
  ASSERT_EQ(faces.size(), 4u);
  EXPECT_NEAR(kbt::Area(body), 50 * (std::sqrt(925.0) + std::sqrt(1125.0)), 1e-6);
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(track->count, 4);
  for (int i = 0; i < track->count; ++i) {
    EXPECT_NE(std::find(faces.begin(), faces.end(), static_cast<QZ_tag_t>(track->newFaces[i])), faces.end());
    ASSERT_EQ(track->originCounts[i], 2);
    EXPECT_NE(std::find(low.sheet.edges.begin(), low.sheet.edges.end(), track->origins[i][0]), low.sheet.edges.end());
    EXPECT_NE(std::find(high.sheet.edges.begin(), high.sheet.edges.end(), track->origins[i][1]), high.sheet.edges.end());
    // Planar: the simplification found the plane of each trapezoid.
    QZ_tag_t surface = 0;
    QZ_class_t cls = 0;
    ASSERT_EQ(QZ_FACE_ask_surf(track->newFaces[i], &surface), 0);
    ASSERT_EQ(QZ_ENTITY_ask_class(surface, &cls), 0);
    EXPECT_EQ(cls, QZ_CLASS_plane);
  }
  KrMFreeLoftSweepTrackRecord(&track);
  // (h / 6)(A1 + 4 Am + A2) = 5 (800 + 4 * 625 + 300).
  EXPECT_NEAR(SewnVolume({static_cast<QZ_tag_t>(body), Cap(Rectangle(40, 20, 0)), Cap(Rectangle(10, 30, 30))}), 18000,
              1e-6);
}

TEST(LoftColumns, TurnedSquareGivesSaddlesEnclosingTheirVolume) {
  const Points top = Turned(Rectangle(20, 20, 30), 45);
  Section low(Rectangle(20, 20, 0)), high(top);
  KrMLoftProfile profiles[2] = {low.profile, high.profile};
  KrMLoftResult result;
  ASSERT_EQ(KrMCreateLoftBody(2, profiles, false, &result, false), 0);
  ASSERT_EQ(result.sheets.size(), 4u);
  // The columns as they come: ruled saddles, each a valid sheet.
  std::vector<QZ_tag_t> bodies(result.sheets.begin(), result.sheets.end());
  for (QZ_tag_t b : bodies) kfix::ExpectValid(b);
  bodies.push_back(Cap(Rectangle(20, 20, 0)));
  bodies.push_back(kbt::Turned(kbt::SheetZ(20, 20, 0, 0, 30), 0, 0, 1, 45));
  EXPECT_NEAR(SewnVolume(bodies), 8000 + 2000 * std::sqrt(2.0), 1e-6);
}

TEST(LoftColumns, ThreeSectionsTakeChordLengthParameters) {
  Section a(Rectangle(20, 20, 0)), b(Rectangle(20, 20, 1)), c(Rectangle(20, 20, 4));
  KrMLoftProfile profiles[3] = {a.profile, b.profile, c.profile};
  KrMLoftResult result;
  ASSERT_EQ(KrMCreateLoftBody(3, profiles, false, &result, false), 0);
  ASSERT_NE(result.faces, nullptr);
  QZ_tag_t surface = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(result.faces->face, &surface), 0);
  QZ_BSURF_sf_t sf{};
  ASSERT_EQ(QZ_BSURF_ask(surface, &sf), 0);
  EXPECT_EQ(sf.v_degree, 3);
  ASSERT_EQ(sf.n_v_knots, 3);
  EXPECT_NEAR(sf.v_knot[1], 0.25, 1e-12);
  QZ_MEMORY_free(sf.vertex), QZ_MEMORY_free(sf.u_knot_mult), QZ_MEMORY_free(sf.v_knot_mult);
  QZ_MEMORY_free(sf.u_knot), QZ_MEMORY_free(sf.v_knot);
  // Straight sides through collinear sections: the column is the straight line.
  QZ_VECTOR_t p;
  QZ_UVBOX_t box{};
  ASSERT_EQ(QZ_SURF_ask_uvbox(surface, &box), 0);
  const QZ_UV_t mid{{0.5 * (box.param[0] + box.param[2]), 0.6}};
  ASSERT_EQ(QZ_SURF_eval(surface, mid, 0, 0, 0, &p), 0);
  EXPECT_NEAR(p.coord[1], -10, 1e-9);
  for (int sheet : result.sheets) TWDeleteScratch(sheet);

  // A closed loft of two sections has too few curves for a closed cubic column.
  Section d(Rectangle(20, 20, 2));
  KrMLoftProfile two[2] = {a.profile, d.profile};
  KrMLoftResult closed;
  EXPECT_EQ(KrMCreateLoftBody(2, two, true, &closed, false), KrMLoftBadInput);
  EXPECT_TRUE(closed.sheets.empty());
}

TEST(LoftColumns, LineThenTangentArcMeetsWithEqualSpeeds) {
  // One wire of a straight B-curve from (0,0) to (10,0) and a quarter arc of radius 5 on from
  // there (exact, rational), both on [0, 1], at two heights.
  std::vector<int> edges[2];
  std::vector<int> curves[2];
  for (int k = 0; k < 2; ++k) {
    const double z = 10.0 * k;
    QZ_CIRCLE_sf_t sf{};
    sf.basis_set.location = QZ_VECTOR_t{{10, 5, z}};
    sf.basis_set.axis = QZ_VECTOR_t{{0, 0, 1}};
    sf.basis_set.ref_direction = QZ_VECTOR_t{{0, -1, 0}};
    sf.radius = 5;
    QZ_tag_t circle = 0, arc = 0;
    QZ_logical_t exact = 0;
    ASSERT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
    const QZ_INTERVAL_t quarter{{0, tw::kPi / 2}};
    ASSERT_EQ(QZ_CURVE_make_bcurve(circle, &quarter, 1, 1, 1e-6, &arc, &exact), 0);
    int normalised = arc;
    ASSERT_EQ(KrMNormaliseLoftBCurve(&normalised), 0);
    const QZ_tag_t pieces[2] = {static_cast<QZ_tag_t>(Make(Bezier({{0, 0, z}, {10, 0, z}}))),
                                static_cast<QZ_tag_t>(normalised)};
    const QZ_INTERVAL_t bounds[2] = {{{0, 1}}, {{0, 1}}};
    QZ_tag_t wire = 0;
    ASSERT_EQ(QZ_CURVE_make_wire_body(2, pieces, bounds, &wire), 0);
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, wire)) {
      if (KrMIsEdgeStraightByVertices(e)) edges[k].insert(edges[k].begin(), e);
      else edges[k].push_back(e);
    }
    ASSERT_EQ(edges[k].size(), 2u);
  }
  KrMLoftProfile profiles[2];
  for (int k = 0; k < 2; ++k) ASSERT_EQ(KrMMakeLoftProfile(2, edges[k].data(), 1, &profiles[k]), 0);
  auto speed = [](int edge, bool atEnd) {
    QZ_tag_t curve = 0;
    QZ_logical_t with = 1;
    EXPECT_EQ(QZ_EDGE_ask_oriented_curve(edge, &curve, &with), 0);
    QZ_INTERVAL_t interval{};
    EXPECT_EQ(QZ_CURVE_ask_interval(curve, &interval), 0);
    TWVector3 d;
    Eval(curve, interval.value[atEnd ? 1 : 0], &d);
    return TWLength(d);
  };
  EXPECT_GT(std::fabs(speed(edges[0][0], true) / speed(edges[0][1], false) - 1), 0.1);
  // The walk from the line: the line's end-span knot moves so that its speed at the joint is the
  // arc's; the line stays straight.
  for (int k = 0; k < 2; ++k)
    (void)KrMMatchJointSpeedsStraight(edges[k][0], edges[1 - k][0], 0, true, true, &profiles[k], &profiles[1 - k]);
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR(speed(edges[k][0], true) / speed(edges[k][1], false), 1.0, 1e-6) << k;
    EXPECT_EQ(KrMIsEdgeStraightByVertices(edges[k][0]), 1);
    KrMReleaseLoftProfile(&profiles[k]);
  }
}

TEST(LoftedBody, VersionGatesAndKernelFailureReports) {
  struct Gate {
    unsigned version;
    int update, token;
  };
  for (const Gate g : {Gate{6, 22520, 22770}, Gate{7, 22521, 22770}, Gate{12, 22521, 22770}, Gate{13, 22521, 22771},
                       Gate{16, 22521, 22771}, Gate{17, 22523, 22771}}) {
    int update = 0, token = 0;
    KrMLoftVersionTokens(g.version, &update, &token);
    EXPECT_EQ(update, g.update) << g.version;
    EXPECT_EQ(token, g.token) << g.version;
  }

  // The same rectangles as sheets: the kernel lofts a solid of 18000.
  const QZ_tag_t sheets[2] = {kbt::SheetZ(40, 20, 0, 0, 0), kbt::SheetZ(10, 30, 0, 0, 30)};
  QZ_BODY_make_lofted_body_o_t options{};
  options.o_t_version = 15;
  options.periodic = QZ_PARAM_periodic_no_c;
  options.start_derivative = options.end_derivative = 21531;
  options.start_clamp = options.end_clamp = 21540;
  options.simplify = QZ_sweep_simplify_yes_c;
  options.topology_form = 21831;
  options.token = 23020;
  int starts[2] = {0, 0};
  std::vector<std::vector<QZ_tag_t>> corners;
  for (int k = 0; k < 2; ++k) {
    const double x = k ? -5 : -20, y = k ? -15 : -10, z = k ? 30 : 0;
    for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, sheets[k])) {
      double at[3];
      ASSERT_EQ(TWGetVertexPointChecked(v, at), 0);
      if (std::fabs(at[0] - x) < 1e-9 && std::fabs(at[1] - y) < 1e-9 && std::fabs(at[2] - z) < 1e-9) starts[k] = v;
    }
  }
  const QZ_tag_t start[2] = {static_cast<QZ_tag_t>(starts[0]), static_cast<QZ_tag_t>(starts[1])};
  int code = -1;
  QZ_BODY_lofted_r_t results{};
  ASSERT_EQ(TWCreateLoftedBody(20, &code, 2, sheets, start, &options, &results, nullptr, 42, nullptr, nullptr, nullptr,
                               nullptr),
            0);
  EXPECT_EQ(code, -1);
  EXPECT_EQ(kfix::TypeOf(results.body), QZ_BODY_type_solid_c);
  EXPECT_NEAR(kfix::Volume(results.body), 18000, 1e-6);
  (void)QZ_BODY_lofted_r_f(&results);

  // Refusals: the status comes back with its error code; the matched pairs show where.
  const std::vector<QZ_tag_t> low = kfix::Ask(QZ_BODY_ask_vertices, sheets[0]);
  const std::vector<QZ_tag_t> high = kfix::Ask(QZ_BODY_ask_vertices, sheets[1]);
  QZ_vertex_pair_t pairs[2] = {{low[0], high[0]}, {low[1], high[1]}};
  QZ_vertex_matches_t set{.profile = sheets[0], .n_pairs = 2, .pairs = pairs};
  options.n_matches = 1;
  options.matches = &set;
  struct Refusal {
    int status, code;
    size_t vertices, wires;
  };
  for (const Refusal r : {Refusal{21553, 117, 0, 0}, Refusal{22004, 194, 0, 0}, Refusal{21555, 57, 4, 2}}) {
    ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_make_lofted_body:status", r.status), 0);
    TAG_LIST faults;
    code = 0;
    QZ_BODY_lofted_r_t refused{};
    EXPECT_EQ(TWCreateLoftedBody(20, &code, 2, sheets, start, &options, &refused, nullptr, 42, nullptr, nullptr,
                                 nullptr, &faults),
              r.status);
    EXPECT_EQ(code, r.code) << r.status;
    size_t vertices = 0, wires = 0;
    for (int i = 0; i < faults.count(); ++i) {
      QZ_class_t cls = 0;
      ASSERT_EQ(QZ_ENTITY_ask_class(faults[i], &cls), 0);
      if (cls == QZ_CLASS_vertex) ++vertices;
      if (cls == QZ_CLASS_body && kfix::TypeOf(faults[i]) == QZ_BODY_type_wire_c) ++wires;
    }
    EXPECT_EQ(vertices, r.vertices) << r.status;
    EXPECT_EQ(wires, r.wires) << r.status;
    (void)QZ_BODY_lofted_r_f(&refused);
  }
}

TEST(LoftedBody, SheetsThatSewIntoTwoBodiesAreRefused) {
  KrMLoftResult result;
  // Two sheets side by side sew into one; the third, far off, stays a body of its own.
  result.columnCount = 3;
  result.sheets = {static_cast<int>(kbt::SheetZ(10, 10, 0, 0, 0)), static_cast<int>(kbt::SheetZ(10, 10, 10, 0, 0)),
                   static_cast<int>(kbt::SheetZ(10, 10, 0, 0, 50))};
  KrMLoftFaceRecord none{.face = 0, .kind = KrMLoftFaceStartCap, .originCount = 0, .origins = nullptr, .next = nullptr};
  result.faces = &none;
  KrMLoftSweepTrackRecord *track = nullptr;
  int body = -1;
  EXPECT_EQ(KrMGetLoftedBodyFromLoftResult(&result, nullptr, nullptr, nullptr, nullptr, &track, &body), 9999);
  EXPECT_EQ(body, 0);
  EXPECT_EQ(track, nullptr);
}

// The turned square's columns through the lofted-body path: their straight edges are made lines
// and the four saddles sewn; the sheet stays valid and, capped, encloses 8000 + 2000√2 as one
// valid solid.
TEST(LoftColumns, TurnedSquareLoftsIntoAValidSheet) {
  const Points top = Turned(Rectangle(20, 20, 30), 45);
  Section low(Rectangle(20, 20, 0)), high(top);
  KrMLoftProfile profiles[2] = {low.profile, high.profile};
  KrMLoftResult result;
  ASSERT_EQ(KrMCreateLoftBody(2, profiles, false, &result, false), 0);
  const KrMLoftOriginTable table{.count = 2, .profiles = profiles};
  KrMLoftSweepTrackRecord *track = nullptr;
  int body = 0;
  ASSERT_EQ(KrMGetLoftedBodyFromLoftResult(&result, &table, nullptr, nullptr, nullptr, &track, &body), 0);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->count, 4);
  KrMFreeLoftSweepTrackRecord(&track);
  EXPECT_EQ(kfix::TypeOf(body), QZ_BODY_type_sheet_c);
  kfix::ExpectValid(body);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body).size(), 4u);
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    QZ_tag_t curve = 0;
    ASSERT_EQ(QZ_EDGE_ask_curve(e, &curve), 0);
    EXPECT_EQ(ktest::ClassOf(curve), QZ_CLASS_line);
  }
  QZ_tag_t sheets[3] = {static_cast<QZ_tag_t>(body), Cap(Rectangle(20, 20, 0)),
                        kbt::Turned(kbt::SheetZ(20, 20, 0, 0, 30), 0, 0, 1, 45)};
  const QZ_BODY_sew_bodies_o_t options{6, 0, QZ_BODY_sewing_solid_c, QZ_BODY_sewing_remove_poss_c, 0, 24190, 24240, 1,
                                       nullptr};
  int n = 0;
  QZ_tag_t *sewn = nullptr;
  ASSERT_EQ(QZ_BODY_sew_bodies(3, sheets, 1e-5, &options, &n, &sewn), 0);
  const std::vector<QZ_tag_t> solid = kfix::Take(n, sewn);
  ASSERT_EQ(solid.size(), 1u);
  EXPECT_EQ(kfix::TypeOf(solid[0]), QZ_BODY_type_solid_c);
  kfix::ExpectValid(solid[0]);
  EXPECT_NEAR(kfix::Volume(solid[0]), 8000 + 2000 * std::sqrt(2.0), 1e-6);
}

}  // namespace

namespace {

// An open wire of a straight edge from (0, 0, z) to (10, 0, z) and then `next`, its edges in
// walking order as a profile.
struct OpenSection {
  KrMLoftProfile profile;
  std::vector<int> edges;
  OpenSection(const std::vector<QZ_tag_t> &curves, const std::vector<QZ_INTERVAL_t> &bounds) {
    QZ_tag_t wire = 0;
    EXPECT_EQ(QZ_CURVE_make_wire_body(static_cast<int>(curves.size()), curves.data(), bounds.data(), &wire), 0);
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, wire)) edges.push_back(e);
    // The edge leaving the origin first.
    std::sort(edges.begin(), edges.end(), [](int a, int b) {
      TWPoint3 sa, ea, sb, eb;
      EXPECT_EQ(GetPositionsForGivenEntity(&sa, a, &ea, QZ_CLASS_edge), 0);
      EXPECT_EQ(GetPositionsForGivenEntity(&sb, b, &eb, QZ_CLASS_edge), 0);
      return std::min(sa.x, ea.x) + std::min(sa.y, ea.y) < std::min(sb.x, eb.x) + std::min(sb.y, eb.y);
    });
    EXPECT_EQ(KrMMakeLoftProfile(static_cast<int>(edges.size()), edges.data(), 1, &profile), 0);
  }
  ~OpenSection() { KrMReleaseLoftProfile(&profile); }
  OpenSection(const OpenSection &) = delete;
  OpenSection &operator=(const OpenSection &) = delete;
};

// Straight on along x, then a corner up y, or a quarter arc of radius 5 turning up from (10, 0).
OpenSection Straight(double z) {
  return OpenSection({kbt::Line(0, 0, z, 1, 0, 0), kbt::Line(0, 0, z, 1, 0, 0)}, {{{0, 10}}, {{10, 20}}});
}
OpenSection Corner(double z) {
  return OpenSection({kbt::Line(0, 0, z, 1, 0, 0), kbt::Line(10, 0, z, 0, 1, 0)}, {{{0, 10}}, {{0, 10}}});
}
OpenSection Arc(double z) {
  QZ_CIRCLE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{10, 5, z}};
  sf.basis_set.axis = QZ_VECTOR_t{{0, 0, 1}};
  sf.basis_set.ref_direction = QZ_VECTOR_t{{0, -1, 0}};
  sf.radius = 5;
  QZ_tag_t circle = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  return OpenSection({kbt::Line(0, 0, z, 1, 0, 0), circle}, {{{0, 10}}, {{0, tw::kPi / 2}}});
}

}  // namespace

// How neighbouring section edges meet: collinear lines tangent at equal speed, a line into a
// tangent arc tangent at another speed (1 against the radius 5), a corner not at all; edges that
// share no vertex, or lists that differ, cannot be judged.
TEST(LoftFaceTangency, JoinsOfNeighbouringSectionEdges) {
  struct Case {
    const char *name;
    OpenSection (*make)(double);
    int kind;
  };
  for (const Case &c : {Case{"collinear", Straight, 2}, Case{"tangent arc", Arc, 1}, Case{"corner", Corner, 0}}) {
    SCOPED_TRACE(c.name);
    const OpenSection a = c.make(0), b = c.make(10);
    int kind = -1;
    ASSERT_EQ(KrMClassifyFaceJoin({a.edges[0], b.edges[0]}, {a.edges[1], b.edges[1]}, &kind), 0);
    EXPECT_EQ(kind, c.kind);
  }
  const OpenSection a = Straight(0), b = Straight(10);
  int kind = -1;
  EXPECT_EQ(KrMClassifyFaceJoin({a.edges[0], b.edges[0]}, {b.edges[1], a.edges[1]}, &kind), KrMLoftBadInput);
  EXPECT_EQ(KrMClassifyFaceJoin({a.edges[0], b.edges[0]}, {a.edges[1]}, &kind), KrMLoftBadInput);
  EXPECT_EQ(KrMClassifyFaceJoin({a.edges[0]}, {a.edges[1]}, &kind), KrMLoftBadInput);
}

// Three sections lofted column by column: each face's edges are its column's edge in every
// section. Where the sections run straight on, the second face's surface starts as the first one's
// ends (the pair the other way round does not meet), and both faces go onto fresh surfaces of the
// same shape with no surface left over; across a corner the legs there are not parallel.
TEST(LoftFaceTangency, FacesMeetingTangentGetFreshSurfaces) {
  struct Case {
    const char *name;
    OpenSection (*make)(double);
    int meet;  // KrMCheckBSurfTangency of the second face on the first
  };
  for (const Case &c : {Case{"straight on", Straight, 0}, Case{"corner", Corner, KrMLoftBadInput}}) {
    SCOPED_TRACE(c.name);
    OpenSection s0 = c.make(0), s1 = c.make(4), s2 = c.make(10);
    KrMLoftProfile profiles[3] = {s0.profile, s1.profile, s2.profile};
    KrMLoftResult result;
    ASSERT_EQ(KrMCreateLoftBody(3, profiles, false, &result, false), 0);
    std::vector<KrMLoftFaceEdges> faces;
    ASSERT_EQ(KrMCollectLoftFaceEdges(&result, 3, profiles, &faces), 0);
    ASSERT_EQ(faces.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
      EXPECT_EQ(faces[i].edges, (std::vector<int>{s0.edges[i], s1.edges[i], s2.edges[i]}));
    const double areas[2] = {kbt::Area(faces[0].face), kbt::Area(faces[1].face)};
    const QZ_tag_t since = snap::HighestTag();
    EXPECT_EQ(KrMCheckLoftFaceTangency(&result, 3, profiles), 0);
    EXPECT_EQ(KrMCheckBSurfTangency(faces[1].face, faces[0].face), c.meet);
    EXPECT_EQ(KrMCheckBSurfTangency(faces[0].face, faces[1].face), KrMLoftBadInput);
    EXPECT_TRUE(snap::AliveSince(since).empty());
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(kbt::Area(faces[static_cast<size_t>(i)].face), areas[i], 1e-9) << i;
      EXPECT_EQ(ktest::SurfaceClass(faces[static_cast<size_t>(i)].face), QZ_CLASS_bsurf) << i;
    }
    for (int sheet : result.sheets) TWDeleteScratch(sheet);
  }
  // Nothing to collect from: no faces, or fewer than two sections.
  KrMLoftResult empty;
  std::vector<KrMLoftFaceEdges> none;
  EXPECT_EQ(KrMCollectLoftFaceEdges(&empty, 3, nullptr, &none), KrMLoftBadInput);
  EXPECT_EQ(KrMCheckLoftFaceTangency(&empty, 3, nullptr), 0);
}

}  // namespace loft_columns_test
