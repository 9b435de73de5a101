// Imprinting a line or an arc on plane faces finds the curve's pieces on the faces in closed form
// where it can, and through the modeller otherwise: each case is imprinted both ways (the closed
// form turned off through the kernel's test switch), and the bodies must come out alike: status,
// new edges and faces, counts, and the faces' areas.
#include <gtest/gtest.h>

#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "boolean_outcome.h"
#include "kernel_fixtures.h"

namespace imprint_closed_form_test {

namespace {

using kfix::Ask;

// The plate x -30..30, y -20..20, z 0..4; with a round hole of radius 3 about (10, 0) when holed.
QZ_tag_t Plate(bool holed) {
  const QZ_tag_t plate = kbt::Block(60, 40, 4, 0, 0, 0);
  if (!holed) return plate;
  QZ_tag_t peg = 0;
  const QZ_AXIS2_sf_t at{{{10, 0, -1}}, {{0, 0, 1}}, {{1, 0, 0}}};
  EXPECT_EQ(QZ_BODY_create_solid_cyl(3, 6, &at, &peg), 0);
  return kbt::Combine(plate, peg, QZ_boolean_subtract_c);
}

QZ_tag_t Circle(double cx, double cy, double cz, double r) {
  QZ_tag_t c = 0;
  const QZ_CIRCLE_sf_t sf{{{{cx, cy, cz}}, {{0, 0, 1}}, {{1, 0, 0}}}, r};
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &c), 0);
  return c;
}

struct Row {
  std::string what;
  bool holed;
  bool whole_body;                 // the body's imprint, else the top face's
  std::function<QZ_tag_t()> curve;  // made afresh for each run
  double t0, t1;
  int new_faces;  // the faces the imprint adds
  bool after_stub = false;  // imprinted after a line from the left edge to (0, 0), an edge inside the top face
  bool closed_form = true;  // found in closed form, the modeller not asked
};

struct Outcome {
  int status = -1, n_edges = 0, n_faces = 0;
  kbool::Counts counts;
  std::vector<long long> areas;  // sorted
};

Outcome Imprint(const Row &row, bool general) {
  const QZ_tag_t plate = Plate(row.holed);
  const QZ_tag_t curve = row.curve();
  QZ_TEST_general_paths_only(general ? QZ_LOGICAL_true : QZ_LOGICAL_false);
  if (row.after_stub) {
    const QZ_tag_t stub = kbt::Line(-40, 0, 4, 1, 0, 0);
    kbt::Imprint(kbt::FaceAt(plate, 2, 4), stub, 0, 40);
    QZ_ENTITY_delete(1, &stub);
  }
  Outcome out;
  QZ_tag_t *edges = nullptr, *faces = nullptr;
  // Armed, the modeller's way fails: a case meant for the closed form fails if it goes there.
  if (!general && row.closed_form) QZ_TEST_fail_next("QZ_FACE_imprint_curve:modeller", QZ_ERROR_modelling_failure);
  out.status = row.whole_body ? QZ_BODY_imprint_curve(plate, curve, row.t0, row.t1, &out.n_edges, &edges, &out.n_faces, &faces)
                              : QZ_FACE_imprint_curve(kbt::FaceAt(plate, 2, 4), curve, row.t0, row.t1, &out.n_edges, &edges,
                                                      &out.n_faces, &faces);
  QZ_TEST_general_paths_only(QZ_LOGICAL_false);
  QZ_TEST_clear_failures();
  QZ_MEMORY_free(edges);
  QZ_MEMORY_free(faces);
  kfix::ExpectValid(plate);
  out.counts = kbool::CountsOf(plate);
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, plate)) out.areas.push_back(kbool::AreaKey(f));
  std::sort(out.areas.begin(), out.areas.end());
  QZ_tag_t gone[] = {plate, curve};
  QZ_ENTITY_delete(2, gone);
  return out;
}

TEST(ImprintClosedForm, CurvesOnPlaneFacesComeOutAsThroughTheModeller) {
  const std::vector<Row> rows = {
      {"a line across the face", false, false, [] { return kbt::Line(-40, 5, 4, 1, 0, 0); }, 0, 80, 1},
      {"a line from edge to edge", false, false, [] { return kbt::Line(-30, 5, 4, 1, 0, 0); }, 0, 60, 1},
      {"a line ending inside", false, false, [] { return kbt::Line(-40, 5, 4, 1, 0, 0); }, 0, 30, 0},
      {"a line across the hole", true, false, [] { return kbt::Line(-40, 0, 4, 1, 0, 0); }, 0, 80, 1, false, false},
      {"a slanted line past the hole", true, false, [] { return kbt::Line(-40, -25, 4, 0.8, 0.6, 0); }, 0, 80, 1},
      {"an arc across a corner", false, false, [] { return Circle(30, 20, 4, 6); }, M_PI, 1.5 * M_PI, 1},
      {"an arc round the hole", true, false, [] { return Circle(10, 0, 4, 5); }, 0, 1.5 * M_PI, 0},
      {"a line through a corner", false, false, [] { return kbt::Line(-20, -30, 4, M_SQRT1_2, M_SQRT1_2, 0); }, 0, 100, 1,
       false, false},
      {"a line along an edge", false, false, [] { return kbt::Line(-40, 20, 4, 1, 0, 0); }, 0, 80, 0, false, false},
      {"a line touching the hole", true, false, [] { return kbt::Line(-40, 3, 4, 1, 0, 0); }, 0, 80, 1, false, false},
      {"a line across an edge inside the face", false, false, [] { return kbt::Line(-10, -30, 4, 0, 1, 0); }, 0, 60, 2,
       true},
      {"the body: a line across the top", false, true, [] { return kbt::Line(-40, 5, 4, 1, 0, 0); }, 0, 80, 1},
      {"the body: a line across the hole", true, true, [] { return kbt::Line(-40, 0, 4, 1, 0, 0); }, 0, 80, 1, false,
       false},
      {"the body: a line down a side", false, true, [] { return kbt::Line(0, -20, -1, 0, 0, 1); }, 0, 6, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    const Outcome closed = Imprint(row, false), general = Imprint(row, true);
    EXPECT_EQ(closed.status, 0);
    EXPECT_EQ(general.status, closed.status);
    EXPECT_EQ(closed.n_faces, row.new_faces);
    EXPECT_EQ(general.n_faces, closed.n_faces);
    EXPECT_EQ(general.n_edges, closed.n_edges);
    EXPECT_EQ(general.counts, closed.counts);
    EXPECT_EQ(general.areas, closed.areas);
  }
}

// The failure point the rows above arm is live: a line through a corner goes to the modeller, and
// with the point armed the imprint fails, leaving the plate as it was.
TEST(ImprintClosedForm, ArmedModellerWayFailsACurveTheClosedFormLeavesToIt) {
  Row corner{"a line through a corner", false, false, [] { return kbt::Line(-20, -30, 4, M_SQRT1_2, M_SQRT1_2, 0); },
             0, 100, 1};
  const Outcome armed = Imprint(corner, false);
  EXPECT_EQ(armed.status, QZ_ERROR_missed_face);
  EXPECT_EQ(armed.n_faces, 0);
  QZ_tag_t plain = kbt::Block(60, 40, 4, 0, 0, 0);
  EXPECT_EQ(armed.counts, kbool::CountsOf(plain));
  QZ_ENTITY_delete(1, &plain);
}

}  // namespace

}  // namespace imprint_closed_form_test
