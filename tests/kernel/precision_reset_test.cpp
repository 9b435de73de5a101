// Precision resets replace only the edge they change: the body keeps its tags, attributes and
// shape, the tolerance goes down, a partition mark brings the old one back, and refusals leave
// the model alone.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "math/tolerances.h"

namespace precision_reset_test {

namespace {

using kfix::Alive;
using kfix::Ask;

// A reset brings a sound edge to the session precision, 1e-8; the kernel reports no precision
// below the modeller's confusion distance.
constexpr double kFloor = 1e-7;
constexpr double kLoose = 1e-5;  // loose enough that the reset's lowering shows

// An edge's or a vertex's precision.
double PrecisionOf(QZ_tag_t topol) {
  double p = 0;
  EXPECT_EQ(ktest::ClassOf(topol) == QZ_CLASS_edge ? QZ_EDGE_ask_precision(topol, &p) : QZ_VERTEX_ask_precision(topol, &p), 0);
  return p;
}

// Every precision of the body, edges then vertices.
std::vector<double> Precisions(QZ_tag_t body) {
  std::vector<double> out;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, body)) out.push_back(PrecisionOf(e));
  for (QZ_tag_t v : Ask(QZ_BODY_ask_vertices, body)) out.push_back(PrecisionOf(v));
  return out;
}

// The plate 100 x 60 x 2 with a hole of radius 10: its hole wall holds a seam edge, which a face
// uses twice.
constexpr double kPlateVolume = 100 * 60 * 2 - tw::kPi * 10 * 10 * 2;

struct Tagged {
  QZ_tag_t body = 0, def = 0;
  std::vector<QZ_tag_t> faces, edges, vertices;
};

// The plate with an attribute of value 1000 + k on the k-th face, 2000 + k on the k-th edge and
// 3000 + k on the k-th vertex.
Tagged TaggedPlate() {
  Tagged t;
  t.body = kfix::MakePlateWithHole();
  t.def = kbt::Def("test/precision_reset", QZ_ATTDEF_class_01_c);
  t.faces = Ask(QZ_BODY_ask_faces, t.body);
  t.edges = Ask(QZ_BODY_ask_edges, t.body);
  t.vertices = Ask(QZ_BODY_ask_vertices, t.body);
  int k = 0;
  for (QZ_tag_t f : t.faces) kbt::Put(f, t.def, 1000 + k++);
  k = 0;
  for (QZ_tag_t e : t.edges) kbt::Put(e, t.def, 2000 + k++);
  k = 0;
  for (QZ_tag_t v : t.vertices) kbt::Put(v, t.def, 3000 + k++);
  return t;
}

void ExpectSameTagsAndAttributes(const Tagged &t) {
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, t.body), t.faces);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, t.body), t.edges);
  EXPECT_EQ(Ask(QZ_BODY_ask_vertices, t.body), t.vertices);
  int k = 0;
  for (QZ_tag_t f : t.faces) EXPECT_EQ(kbt::Values(f, t.def), std::vector<int>{1000 + k++});
  k = 0;
  for (QZ_tag_t e : t.edges) EXPECT_EQ(kbt::Values(e, t.def), std::vector<int>{2000 + k++});
  k = 0;
  for (QZ_tag_t v : t.vertices) EXPECT_EQ(kbt::Values(v, t.def), std::vector<int>{3000 + k++});
}

// Loosens every edge of the body (and so its vertices) to the precision.
void Loosen(const Tagged &t, double precision) {
  for (QZ_tag_t e : t.edges) ASSERT_EQ(QZ_EDGE_set_precision(e, precision, nullptr, nullptr), 0);
  for (double p : Precisions(t.body)) ASSERT_NEAR(p, precision, 1e-18);
}

// Every edge reset in turn, as a refold does: each goes down to the session precision (reported
// as the floor), the vertices keep theirs (a reset never tightens a vertex), and the body is the
// same body.
TEST(PrecisionReset, EveryEdgeLoweredTagsAttributesAndShapeKept) {
  Tagged t = TaggedPlate();
  ASSERT_EQ(t.faces.size(), 7u);
  Loosen(t, kLoose);
  for (QZ_tag_t e : t.edges) {
    int state = 0;
    ASSERT_EQ(QZ_EDGE_reset_precision(e, &state), 0);
    EXPECT_EQ(state, QZ_reset_prec_ok_c);
  }
  for (QZ_tag_t e : t.edges) EXPECT_NEAR(PrecisionOf(e), kFloor, 1e-20);
  for (QZ_tag_t v : t.vertices) EXPECT_NEAR(PrecisionOf(v), kLoose, 1e-18);
  ExpectSameTagsAndAttributes(t);
  EXPECT_NEAR(kfix::Volume(t.body), kPlateVolume, 1e-9);
  kfix::ExpectValid(t.body);
  // Set directly, the same way down; a vertex set alone, up and down.
  ASSERT_EQ(QZ_EDGE_set_precision(t.edges[0], 1e-3, nullptr, nullptr), 0);
  ASSERT_EQ(QZ_EDGE_set_precision(t.edges[0], 2e-4, nullptr, nullptr), 0);
  EXPECT_NEAR(PrecisionOf(t.edges[0]), 2e-4, 1e-18);
  for (double p : {1e-3, 2e-6}) {
    ASSERT_EQ(QZ_VERTEX_set_precision(t.vertices[1], p), 0);
    EXPECT_NEAR(PrecisionOf(t.vertices[1]), p, 1e-18);
  }
  ExpectSameTagsAndAttributes(t);
  kfix::ExpectValid(t.body);
  QZ_ENTITY_delete(1, &t.body);
}

// The reset makes a new edge and never changes the old one, which the mark still holds: going to
// the mark gives back every old tolerance, and the body can be reset again from there.
TEST(PrecisionReset, MarkRestoresTheOldTolerances) {
  Tagged t = TaggedPlate();
  Loosen(t, kLoose);
  const std::vector<double> before = Precisions(t.body);
  QZ_tag_t partition = 0, mark = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  ASSERT_EQ(QZ_PARTITION_make_pmark(partition, &mark), 0);
  // Every kind of change after the mark: an edge loosened past its vertices, a vertex set, all
  // edges reset.
  ASSERT_EQ(QZ_EDGE_set_precision(t.edges[0], 1e-4, nullptr, nullptr), 0);
  ASSERT_EQ(QZ_VERTEX_set_precision(t.vertices[1], 1e-3), 0);
  for (QZ_tag_t e : t.edges) ASSERT_EQ(QZ_EDGE_reset_precision(e, nullptr), 0);
  for (QZ_tag_t e : t.edges) ASSERT_NEAR(PrecisionOf(e), kFloor, 1e-20);
  ASSERT_NEAR(PrecisionOf(t.vertices[1]), 1e-3, 1e-18);
  int n_new = 0, n_mod = 0, n_del = 0;
  QZ_tag_t *created = nullptr, *modified = nullptr, *deleted = nullptr;
  ASSERT_EQ(QZ_PMARK_goto(mark, &n_new, &created, &n_mod, &modified, &n_del, &deleted), 0);
  QZ_MEMORY_free(created);
  QZ_MEMORY_free(modified);
  QZ_MEMORY_free(deleted);
  EXPECT_EQ(Precisions(t.body), before);
  ExpectSameTagsAndAttributes(t);
  kfix::ExpectValid(t.body);
  for (QZ_tag_t e : t.edges) ASSERT_EQ(QZ_EDGE_reset_precision(e, nullptr), 0);
  for (QZ_tag_t e : t.edges) EXPECT_NEAR(PrecisionOf(e), kFloor, 1e-20);
  EXPECT_NEAR(kfix::Volume(t.body), kPlateVolume, 1e-9);
  ASSERT_EQ(QZ_PMARK_delete(mark), 0);
  QZ_ENTITY_delete(1, &t.body);
}

// An edge whose curve misses its vertex is reset to 1.5 times the miss, reported as not reset to
// the session precision, and stays as loose as its geometry needs.
TEST(PrecisionReset, GappedEdgeKeepsWhatItsGeometryNeeds) {
  constexpr double kGap = 5e-7;
  const double c[4][2] = {{0, 0}, {10, 0}, {10, 6}, {0, 6}};
  std::vector<QZ_tag_t> lines(4);
  std::vector<QZ_INTERVAL_t> ranges(4);
  for (int i = 0; i < 4; ++i) {
    const double a[2] = {c[i][0], c[i][1] + (i == 3 ? kGap : 0)}, *b = c[(i + 1) % 4];
    const double len = std::hypot(b[0] - a[0], b[1] - a[1]);
    QZ_LINE_sf_t sf{{{{a[0], a[1], 0}}, {{(b[0] - a[0]) / len, (b[1] - a[1]) / len, 0}}}};
    ASSERT_EQ(QZ_LINE_create(&sf, &lines[i]), 0);
    ranges[i] = QZ_INTERVAL_t{{0, len}};
  }
  QZ_CURVE_make_wire_body_o_t o{1, 1e-6, QZ_LOGICAL_false};
  QZ_tag_t wire = 0, *edges = nullptr;
  int n = 0, *index = nullptr;
  ASSERT_EQ(QZ_CURVE_make_wire_body_2(4, lines.data(), ranges.data(), &o, &wire, &n, &edges, &index), 0);
  QZ_tag_t gapped = 0;
  for (int i = 0; i < n; ++i)
    if (index[i] == 3) gapped = edges[i];
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(index);
  ASSERT_NE(gapped, 0);
  const auto all = Ask(QZ_BODY_ask_edges, wire);
  int state = 0;
  ASSERT_EQ(QZ_EDGE_reset_precision(gapped, &state), 0);
  EXPECT_EQ(state, QZ_reset_prec_not_reset_c);
  // The wire maker splits the gap between the two ends; 1.5 times what is left is set, and a
  // precision under what is left is refused.
  const double reset = PrecisionOf(gapped);
  EXPECT_GT(reset, kGap / 2);
  EXPECT_LE(reset, 1.5 * kGap);
  EXPECT_EQ(QZ_EDGE_set_precision(gapped, reset / 1.6, nullptr, nullptr), QZ_ERROR_precision_too_tight);
  EXPECT_EQ(PrecisionOf(gapped), reset);
  EXPECT_EQ(Ask(QZ_BODY_ask_edges, wire), all);
  QZ_ENTITY_delete(1, &wire);
  QZ_ENTITY_delete(4, lines.data());
}

// Refusals: a dead tag, a precision that is not a positive number, below the session's, or the
// wrong class answer their code and change no tolerance.
TEST(PrecisionReset, RefusalsLeaveTheBodyAsItWas) {
  const QZ_tag_t plate = kfix::MakePlateWithHole();
  const QZ_tag_t edge = Ask(QZ_BODY_ask_edges, plate).front();
  QZ_tag_t dead_body = kfix::MakeBox();
  const QZ_tag_t dead = Ask(QZ_BODY_ask_edges, dead_body).front();
  ASSERT_EQ(QZ_ENTITY_delete(1, &dead_body), 0);
  ASSERT_FALSE(Alive(dead));
  const std::vector<double> before = Precisions(plate);
  struct Row {
    const char *what;
    QZ_tag_t edge;
    double precision;  // NAN with reset: the reset entry point
    bool reset;
    QZ_error_t code;
  } rows[] = {
      {"dead edge, set", dead, 1e-6, false, QZ_ERROR_not_an_entity},
      {"dead edge, reset", dead, 0, true, QZ_ERROR_not_an_entity},
      {"NaN", edge, NAN, false, QZ_ERROR_bad_argument},
      {"infinite", edge, INFINITY, false, QZ_ERROR_bad_argument},
      {"negative", edge, -1e-6, false, QZ_ERROR_bad_argument},
      {"zero", edge, 0, false, QZ_ERROR_bad_argument},
      {"below the session's", edge, 5e-9, false, QZ_ERROR_precision_below_session},
      {"a body for an edge, set", plate, 1e-6, false, QZ_ERROR_wrong_class},
      {"a body for an edge, reset", plate, 0, true, QZ_ERROR_wrong_class},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    int state = 0;
    EXPECT_EQ(r.reset ? QZ_EDGE_reset_precision(r.edge, &state)
                      : QZ_EDGE_set_precision(r.edge, r.precision, nullptr, nullptr),
              r.code);
    EXPECT_EQ(Precisions(plate), before);
  }
  QZ_ENTITY_delete(1, &plate);
}

}  // namespace

}  // namespace precision_reset_test
