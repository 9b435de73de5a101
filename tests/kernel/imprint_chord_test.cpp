// A plane face imprinted with one straight chord from inside one edge to inside another is split
// directly, without the splitter; anything else goes to the splitter. Each case is imprinted both
// ways (the direct split turned off through the kernel's test switch) and the bodies must come out
// alike down to the order of their faces and edges: status, new edges and faces, counts, areas,
// which piece kept each face's tag and marks, the marks on kept edges, where every edge runs, every
// vertex's place and every precision, and each loop's fins in order with their senses.
#include <gtest/gtest.h>

#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "boolean_outcome.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace imprint_chord_test {

namespace {

using kfix::Ask;

// The plate x -30..30, y -20..20, z 0..4.
QZ_tag_t Plate() { return kbt::Block(60, 40, 4, 0, 0, 0); }

// The plate with a round hole of radius 3 about (10, 0).
QZ_tag_t HoledPlate() {
  QZ_tag_t peg = 0;
  const QZ_AXIS2_sf_t at{{{10, 0, -1}}, {{0, 0, 1}}, {{1, 0, 0}}};
  EXPECT_EQ(QZ_BODY_create_solid_cyl(3, 6, &at, &peg), 0);
  return kbt::Combine(Plate(), peg, QZ_boolean_subtract_c);
}

// The holed plate with a second such hole about (20, 0).
QZ_tag_t TwoHolesPlate() {
  QZ_tag_t peg = 0;
  const QZ_AXIS2_sf_t at{{{20, 0, -1}}, {{0, 0, 1}}, {{1, 0, 0}}};
  EXPECT_EQ(QZ_BODY_create_solid_cyl(3, 6, &at, &peg), 0);
  return kbt::Combine(HoledPlate(), peg, QZ_boolean_subtract_c);
}

// An L: the plate's lower half (y -20..0) and its upper left corner (x -30..-10, y 0..20); the
// inner corner at (-10, 0).
QZ_tag_t LPlate() { return kbt::Combine(Plate(), kbt::Block(40, 20, 6, 10, 10, -1), QZ_boolean_subtract_c); }

// The plate with the vertices of its upright edge at (-30, -20) given a tolerance of 1e-4: the top
// face's corner there holds a chord end 1e-5 from it, which the splitter merges into the corner.
QZ_tag_t LooseCornerPlate() {
  const QZ_tag_t plate = Plate();
  int raised = 0;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, plate)) {
    const std::vector<QZ_VECTOR_t> p = kbt::EdgePoints(e, 1);
    if (std::abs(p[0].coord[0] + 30) < 1e-9 && std::abs(p[0].coord[1] + 20) < 1e-9 &&
        std::abs(p[1].coord[0] + 30) < 1e-9 && std::abs(p[1].coord[1] + 20) < 1e-9) {
      EXPECT_EQ(QZ_TEST_raise_tolerance(e, 1e-4), 0);
      ++raised;
    }
  }
  EXPECT_EQ(raised, 1);
  return plate;
}

// The holed plate with its corner at (30, 20) rounded to radius 5 about (25, 15).
QZ_tag_t RoundedHoledPlate() {
  QZ_tag_t round = 0;
  const QZ_AXIS2_sf_t at{{{25, 15, -1}}, {{0, 0, 1}}, {{1, 0, 0}}};
  EXPECT_EQ(QZ_BODY_create_solid_cyl(5, 8, &at, &round), 0);
  const QZ_tag_t corner = kbt::Combine(kbt::Block(6, 6, 6, 28, 18, -1), round, QZ_boolean_subtract_c);
  return kbt::Combine(HoledPlate(), corner, QZ_boolean_subtract_c);
}

// The line from (0, -20) on the top to the middle of the rounded corner's arc.
QZ_tag_t ToTheArc() {
  const double x = 25 + 5 * M_SQRT1_2, y = 15 + 5 * M_SQRT1_2 + 20, len = std::hypot(x, y);
  return kbt::Line(0, -20, 4, x / len, y / len, 0);
}

struct Row {
  std::string what;
  std::function<QZ_tag_t()> body;
  double face_z;                    // the face imprinted: the top (4) or the bottom (0)
  std::function<QZ_tag_t()> curve;  // made afresh for each run
  double t0, t1;
  int new_faces;
  bool direct;  // split without the splitter
};

long long Rounded(double x) { return std::llround(x * 1e6); }

// Where an edge runs: its ends, rounded, the lesser first.
std::vector<long long> Run(QZ_tag_t edge) {
  const std::vector<QZ_VECTOR_t> p = kbt::EdgePoints(edge, 2);
  std::vector<long long> ends[2];
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < 3; ++i) ends[k].push_back(Rounded(p[k == 0 ? 0 : p.size() - 1].coord[i]));
  if (ends[1] < ends[0]) std::swap(ends[0], ends[1]);
  ends[0].insert(ends[0].end(), ends[1].begin(), ends[1].end());
  return ends[0];
}

struct Outcome {
  int status = -1;
  kbool::Signature body;
  std::vector<long long> face_areas;           // in the body's order
  std::vector<std::vector<long long>> edges;   // in the body's order
  // Per vertex in the body's order: its point and precision (rounded); per edge its precision;
  // per face its loops' fins, each as its edge's place in the body's order and its sense on it.
  std::vector<std::vector<long long>> vertices;
  std::vector<long long> edge_precisions;
  std::vector<std::vector<std::vector<std::pair<int, int>>>> fins;
  std::vector<long long> new_face_areas;       // as the imprint returns them
  std::vector<std::vector<long long>> new_edges;
};

Outcome Imprint(const Row &row, bool general, bool arm_splitter = false) {
  const QZ_tag_t body = row.body();
  const QZ_tag_t mark = kbt::Def("imprint_chord_mark");
  const kbool::Marked before = kbool::MarkAll({body}, mark);
  const QZ_tag_t face = kbt::FaceAt(body, 2, row.face_z);
  const QZ_tag_t curve = row.curve();
  QZ_TEST_general_paths_only(general ? QZ_LOGICAL_true : QZ_LOGICAL_false);
  if (arm_splitter) {
    EXPECT_EQ(QZ_TEST_fail_next("QZ_FACE_imprint_curve:splitter", QZ_ERROR_modelling_failure), 0);
  }
  Outcome out;
  int n_edges = 0, n_faces = 0;
  QZ_tag_t *edges = nullptr, *faces = nullptr;
  out.status = QZ_FACE_imprint_curve(face, curve, row.t0, row.t1, &n_edges, &edges, &n_faces, &faces);
  QZ_TEST_general_paths_only(QZ_LOGICAL_false);
  QZ_TEST_clear_failures();
  for (int i = 0; i < n_faces; ++i) out.new_face_areas.push_back(kbool::AreaKey(faces[i]));
  for (int i = 0; i < n_edges; ++i) out.new_edges.push_back(Run(edges[i]));
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(faces);
  kfix::ExpectValid(body);
  out.body = kbool::SignatureOf(body, before, mark);
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) out.face_areas.push_back(kbool::AreaKey(f));
  const std::vector<QZ_tag_t> body_edges = Ask(QZ_BODY_ask_edges, body);
  for (QZ_tag_t e : body_edges) {
    out.edges.push_back(Run(e));
    double tol = -1;
    EXPECT_EQ(QZ_EDGE_ask_precision(e, &tol), 0);
    out.edge_precisions.push_back(Rounded(tol * 1e6));
  }
  for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, body)) {
    QZ_tag_t point = 0;
    QZ_POINT_sf_t sf{};
    double tol = -1;
    EXPECT_EQ(QZ_VERTEX_ask_point(v, &point), 0);
    EXPECT_EQ(QZ_POINT_ask(point, &sf), 0);
    EXPECT_EQ(QZ_VERTEX_ask_precision(v, &tol), 0);
    out.vertices.push_back({Rounded(sf.position.coord[0]), Rounded(sf.position.coord[1]), Rounded(sf.position.coord[2]),
                            Rounded(tol * 1e6)});
  }
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
    out.fins.emplace_back();
    for (QZ_tag_t l : Ask(QZ_FACE_ask_loops, f)) {
      out.fins.back().emplace_back();
      for (QZ_tag_t fin : Ask(QZ_LOOP_ask_fins, l)) {
        QZ_tag_t e = 0;
        QZ_logical_t positive = QZ_LOGICAL_false;
        EXPECT_EQ(QZ_FIN_ask_edge(fin, &e), 0);
        EXPECT_EQ(QZ_FIN_is_positive(fin, &positive), 0);
        const auto at = std::find(body_edges.begin(), body_edges.end(), e);
        out.fins.back().back().emplace_back(static_cast<int>(at - body_edges.begin()), positive == QZ_LOGICAL_true);
      }
    }
  }
  QZ_tag_t gone[] = {body, curve};
  QZ_ENTITY_delete(2, gone);
  return out;
}

const std::vector<Row> &Rows() {
  static const std::vector<Row> rows = {
      {"across the top, edge to edge", Plate, 4, [] { return kbt::Line(-30, 5, 4, 1, 0, 0); }, 0, 60, 1, true},
      {"across the top, running past both edges", Plate, 4, [] { return kbt::Line(-40, -7, 4, 1, 0, 0); }, 0, 80, 1,
       true},
      {"across a corner, between neighbouring edges", Plate, 4,
       [] { return kbt::Line(-30, 10, 4, M_SQRT1_2, M_SQRT1_2, 0); }, 0, 10 * M_SQRT2, 1, true},
      {"slanted, end to end of the top", Plate, 4, [] { return kbt::Line(-30, -15, 4, 0.96, 0.28, 0); }, 0, 62.5, 1,
       true},
      {"across the bottom, its face turned against its plane", Plate, 0, [] { return kbt::Line(12, -20, 0, 0, 1, 0); },
       0, 40, 1, true},
      {"the hole on the lower side", HoledPlate, 4, [] { return kbt::Line(-30, 5, 4, 1, 0, 0); }, 0, 60, 1, true},
      {"the hole on the upper side", HoledPlate, 4, [] { return kbt::Line(30, -5, 4, -1, 0, 0); }, 0, 60, 1, true},
      {"the hole beside a chord across the short way", HoledPlate, 4, [] { return kbt::Line(0, -20, 4, 0, 1, 0); }, 0,
       40, 1, true},
      {"the L's lower arm, edge to edge", LPlate, 4, [] { return kbt::Line(0, -20, 4, 0, 1, 0); }, 0, 20, 1, true},
      {"the L's upright arm, edge to edge", LPlate, 4, [] { return kbt::Line(-30, 10, 4, 1, 0, 0); }, 0, 20, 1, true},
      {"from a corner to an edge", Plate, 4, [] { return kbt::Line(-30, -20, 4, 0.6, 0.8, 0); }, 0, 50, 1, true},
      {"corner to corner", Plate, 4, [] { return kbt::Line(-30, -20, 4, 3 / std::sqrt(13.0), 2 / std::sqrt(13.0), 0); }, 0,
       20 * std::sqrt(13.0), 1, true},
      {"from the L's inner corner", LPlate, 4, [] { return kbt::Line(-10, 0, 4, M_SQRT1_2, -M_SQRT1_2, 0); }, 0,
       20 * M_SQRT2, 1, true},
      {"from a hair off a corner", Plate, 4, [] { return kbt::Line(-30, -20 + 1e-8, 4, 0.6, 0.8, 0); }, 0, 50, 1, false},
      {"an arc of the rim cut, the hole in a half holding a piece of it", RoundedHoledPlate, 4, ToTheArc, 0,
       std::hypot(25 + 5 * M_SQRT1_2, 35 + 5 * M_SQRT1_2), 1, true},
      {"1e-5 from a corner of tolerance 1e-4", LooseCornerPlate, 4,
       [] { return kbt::Line(-30, -20 + 1e-5, 4, 0.6, 0.8, 0); }, 0, 50, 1, false},
      {"both holes in one half: refused once the pieces are made", TwoHolesPlate, 4,
       [] { return kbt::Line(0, -20, 4, 0, 1, 0); }, 0, 40, 1, false},
      {"touching the hole", HoledPlate, 4, [] { return kbt::Line(-30, 3, 4, 1, 0, 0); }, 0, 60, 1, false},
      {"through the hole: two pieces", HoledPlate, 4, [] { return kbt::Line(-30, 0, 4, 1, 0, 0); }, 0, 60, 1, false},
  };
  return rows;
}

TEST(ImprintChord, ComesOutAsThroughTheSplitter) {
  for (const Row &row : Rows()) {
    SCOPED_TRACE(row.what);
    // Armed, the splitter fails: a chord meant to be split directly fails if it goes there.
    const Outcome direct = Imprint(row, false, row.direct), general = Imprint(row, true);
    EXPECT_EQ(direct.status, 0);
    EXPECT_EQ(general.status, direct.status);
    EXPECT_EQ(direct.new_face_areas.size(), static_cast<size_t>(row.new_faces));
    kbool::ExpectSame(direct.body, general.body);
    EXPECT_EQ(direct.face_areas, general.face_areas);
    EXPECT_EQ(direct.edges, general.edges);
    EXPECT_EQ(direct.vertices, general.vertices);
    EXPECT_EQ(direct.edge_precisions, general.edge_precisions);
    EXPECT_EQ(direct.fins, general.fins);
    EXPECT_EQ(direct.new_face_areas, general.new_face_areas);
    EXPECT_EQ(direct.new_edges, general.new_edges);
  }
}

// The failure point the rows above arm is live: a chord the direct split leaves to the splitter
// fails with it armed, leaving the body as it was.
TEST(ImprintChord, ArmedSplitterFailsTheChordsLeftToIt) {
  for (const Row &row : Rows()) {
    if (row.direct) continue;
    SCOPED_TRACE(row.what);
    const Outcome armed = Imprint(row, false, true);
    EXPECT_EQ(armed.status, QZ_ERROR_modelling_failure);
    QZ_tag_t fresh = row.body();
    EXPECT_EQ(armed.body.counts, kbool::CountsOf(fresh));
    QZ_ENTITY_delete(1, &fresh);
  }
}

// A full-width flange up the side y = -75 of a tab 200 x 150 x 2 centred on the origin: the flange
// imprints its bend lines as chords across the tab's faces. Made with the splitter armed to fail it must still come
// out, and as it comes out the general way: its faces and edges, each with its area or run and the
// kinds of its attributes. (Sorted: the other shortcuts the general way turns off order faces
// their own way.)
struct Flanged {
  int status = -1;
  double volume = 0;
  std::vector<std::pair<long long, std::vector<std::string>>> faces;
  std::vector<std::pair<std::vector<long long>, std::vector<std::string>>> edges;
};

// The definitions of the entity's attributes, sorted: their values hold names numbered by the
// session, which two models made one after the other do not share.
std::vector<std::string> Kinds(QZ_tag_t owner) {
  std::vector<std::string> out;
  for (const std::string &a : snap::AttributesOf(owner)) out.push_back(a.substr(0, a.find(" [")));
  return out;
}

Flanged MakeFlange(bool general) {
  const QZ_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t tab = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(200, 150, &basis, &tab), 0);
  EXPECT_EQ(ZB_api_create_tab(tab, 0, 0, 1, 2.0, 1), 0);
  TWSMFlangeParams p{};
  EXPECT_EQ(smparts::SideFlangeRequest(tab, {1, -75, 100}, 2, 2, 30, 0.5, &p), 0);
  QZ_tag_t profile = p.profile;
  // Its material inside the side, bent about the side's bottom edge.
  p.positionCode = 3;
  p.edge = smparts::CommonEdge(p.sideFace, kbt::FaceAt(tab, 2, 0));
  QZ_TEST_general_paths_only(general ? QZ_LOGICAL_true : QZ_LOGICAL_false);
  if (!general) {
    EXPECT_EQ(QZ_TEST_fail_next("QZ_FACE_imprint_curve:splitter", QZ_ERROR_modelling_failure), 0);
  }
  Flanged out;
  out.status = ZB_api_create_flange(p);
  QZ_TEST_general_paths_only(QZ_LOGICAL_false);
  QZ_TEST_clear_failures();
  kfix::ExpectValid(tab);
  out.volume = kfix::Volume(tab);
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, tab)) out.faces.emplace_back(kbool::AreaKey(f), Kinds(f));
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, tab)) out.edges.emplace_back(Run(e), Kinds(e));
  std::sort(out.faces.begin(), out.faces.end());
  std::sort(out.edges.begin(), out.edges.end());
  QZ_tag_t gone[] = {tab, profile};
  QZ_ENTITY_delete(2, gone);
  return out;
}

TEST(ImprintChord, FlangeComesOutAsThroughTheSplitter) {
  const Flanged direct = MakeFlange(false), general = MakeFlange(true);
  ASSERT_EQ(direct.status, 0);
  ASSERT_EQ(general.status, 0);
  EXPECT_NEAR(direct.volume, general.volume, 1e-9 * general.volume);
  EXPECT_EQ(direct.faces, general.faces);
  EXPECT_EQ(direct.edges, general.edges);
}

}  // namespace

}  // namespace imprint_chord_test
