// The closed-form shortcuts of the coincidence test and the body imprint give the answers of the
// general OpenCASCADE paths: each case is asked both ways (the shortcuts turned off through the
// kernel's test switch) and against the answer it must have.
#include <gtest/gtest.h>

#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "math/tolerances.h"

namespace imprint_speed_test {

namespace {

using kbt::FaceAt;
using kfix::Ask;

constexpr double kTol = 1e-6;  // the tolerance the cutout's straight-through test asks with

// Turns the shortcuts off for its lifetime.
struct GeneralPathsOnly {
  GeneralPathsOnly() { QZ_TEST_general_paths_only(QZ_LOGICAL_true); }
  ~GeneralPathsOnly() { QZ_TEST_general_paths_only(QZ_LOGICAL_false); }
};

QZ_tag_t Box(double x, double y, double z, double ox, double oy, double oz) {
  QZ_tag_t body = 0;
  QZ_AXIS2_sf_t at{{{ox, oy, oz}}, {{0, 0, 1}}, {{1, 0, 0}}};
  EXPECT_EQ(QZ_BODY_create_solid_block(x, y, z, &at, &body), 0);
  return body;
}

int Coincidence(QZ_tag_t f1, QZ_tag_t f2) {
  int result = -1;
  EXPECT_EQ(QZ_FACE_is_coincident(f1, f2, kTol, nullptr, &result), 0);
  return result;
}

TEST(ImprintSpeed, CoincidenceAnswersAsTheGeneralPath) {
  // A disc r 5 and a 10 x 10 square, both with their top at z 20, against a second body whose
  // bottom (or top) face is asked.
  QZ_tag_t post = kbt::Rod(5, 20, 0, 0, 0), block = Box(10, 10, 20, 50, 0, 0);
  struct Case {
    const char *what;
    QZ_tag_t first;
    QZ_tag_t other;
    double face_z;
    int expected;
  } cases[] = {
      {"disc on disc, facing", post, kbt::Rod(5, 10, 0, 0, 20), 20, QZ_FACE_coi_opposed_c},
      {"disc on disc, same way", post, kbt::Rod(5, 10, 0, 0, 10), 20, QZ_FACE_coi_same_c},
      {"disc on a smaller disc", post, kbt::Rod(3, 10, 1, 0, 20), 20, QZ_FACE_coi_opposed_c},
      {"disc on a disc beside it", post, kbt::Rod(5, 10, 20, 0, 20), 20, QZ_FACE_coi_no_c},
      {"disc on a disc 5 above", post, kbt::Rod(5, 10, 0, 0, 25), 25, QZ_FACE_coi_no_c},
      {"disc on a disc 3e-6 above", post, kbt::Rod(5, 10, 0, 0, 20 + 3e-6), 20 + 3e-6, QZ_FACE_coi_no_c},
      {"disc on a disc 5e-7 above", post, kbt::Rod(5, 10, 0, 0, 20 + 5e-7), 20 + 5e-7, QZ_FACE_coi_opposed_c},
      {"square on square, facing", block, Box(10, 10, 5, 50, 0, 20), 20, QZ_FACE_coi_opposed_c},
      {"square on a square half over", block, Box(10, 10, 5, 55, 0, 20), 20, QZ_FACE_coi_opposed_c},
      {"square on a square apart", block, Box(10, 10, 5, 50, 0, 22), 22, QZ_FACE_coi_no_c},
      {"square on a square corner to corner", block, Box(10, 10, 5, 60, 10, 20), 20, QZ_FACE_coi_no_c},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QZ_tag_t top = FaceAt(c.first, 2, 20), near = FaceAt(c.other, 2, c.face_z);
    ASSERT_NE(top, 0);
    ASSERT_NE(near, 0);
    const int fast = Coincidence(top, near);
    int general = -1;
    {
      GeneralPathsOnly off;
      general = Coincidence(top, near);
    }
    EXPECT_EQ(fast, c.expected);
    EXPECT_EQ(general, c.expected);
    EXPECT_EQ(Coincidence(near, top), c.expected);
  }
  // A disc against the post's own side: not planes, the general path answers.
  const QZ_tag_t other = kbt::Rod(5, 10, 0, 0, 20);
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, other)) {
    if (ktest::SurfaceClass(f) != QZ_CLASS_cyl) continue;
    EXPECT_EQ(Coincidence(FaceAt(post, 2, 20), f), QZ_FACE_coi_no_c);
  }
}

// What an imprint of a pin on a plate left, to compare the two paths.
struct ImprintOutcome {
  QZ_error_t status = 0;
  std::vector<double> new_edge_lengths, old_edge_lengths;  // target edges made by the imprint, and kept ones
  std::vector<std::array<double, 6>> edge_boxes;
  std::vector<double> pin_face_areas;
  int pin_faces = 0, plate_faces = 0, tool_edges = 0, matched_tool_edges = 0, pin_vertices = 0;
  double pin_volume = 0, plate_volume = 0;
};

// The plate imprinted on a copy of the pin (the plate too with imprint_tool), both copies deleted.
ImprintOutcome ImprintOnCopies(QZ_tag_t pin, QZ_tag_t plate, bool imprint_tool) {
  ImprintOutcome out;
  QZ_tag_t target = 0, tool = 0;
  EXPECT_EQ(QZ_ENTITY_copy(pin, &target), 0);
  EXPECT_EQ(QZ_ENTITY_copy(plate, &tool), 0);
  const std::vector<QZ_tag_t> before = Ask(QZ_BODY_ask_edges, target);
  QZ_BODY_imprint_o_t o{3, imprint_tool ? QZ_LOGICAL_true : QZ_LOGICAL_false, QZ_LOGICAL_false, nullptr, {}};
  QZ_imprint_r_t r{};
  out.status = QZ_BODY_imprint_body(target, tool, &o, &r);
  for (int i = 0; i < r.n_target_edges; ++i) {
    const bool old = kbt::Contains(before, r.target_edges[i]);
    (old ? out.old_edge_lengths : out.new_edge_lengths).push_back(kbt::Area(r.target_edges[i]));
    const QZ_BOX_t b = ktest::Box(r.target_edges[i]);
    out.edge_boxes.push_back({b.coord[0], b.coord[1], b.coord[2], b.coord[3], b.coord[4], b.coord[5]});
  }
  out.tool_edges = r.n_tool_edges;
  for (int i = 0; i < r.n_tool_edges; ++i) out.matched_tool_edges += r.tool_edges[i] ? 1 : 0;
  out.pin_vertices = r.n_target_vertices;
  QZ_imprint_r_f(&r);
  // The order of the edges follows shape addresses in OpenCASCADE: compare them as sets.
  std::sort(out.new_edge_lengths.begin(), out.new_edge_lengths.end());
  std::sort(out.old_edge_lengths.begin(), out.old_edge_lengths.end());
  std::sort(out.edge_boxes.begin(), out.edge_boxes.end());
  out.pin_faces = static_cast<int>(Ask(QZ_BODY_ask_faces, target).size());
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, target)) out.pin_face_areas.push_back(kbt::Area(f));
  std::sort(out.pin_face_areas.begin(), out.pin_face_areas.end());
  out.plate_faces = static_cast<int>(Ask(QZ_BODY_ask_faces, tool).size());
  out.pin_volume = kfix::Volume(target);
  out.plate_volume = kfix::Volume(tool);
  kfix::ExpectValid(target);
  kfix::ExpectValid(tool);
  QZ_tag_t both[] = {target, tool};
  EXPECT_EQ(QZ_ENTITY_delete(2, both), 0);
  return out;
}

void ExpectSameOutcome(const ImprintOutcome &fast, const ImprintOutcome &general) {
  EXPECT_EQ(fast.status, general.status);
  ASSERT_EQ(fast.new_edge_lengths.size(), general.new_edge_lengths.size());
  ASSERT_EQ(fast.old_edge_lengths.size(), general.old_edge_lengths.size());
  for (size_t i = 0; i < fast.new_edge_lengths.size(); ++i)
    EXPECT_NEAR(fast.new_edge_lengths[i], general.new_edge_lengths[i], 1e-9);
  for (size_t i = 0; i < fast.old_edge_lengths.size(); ++i)
    EXPECT_NEAR(fast.old_edge_lengths[i], general.old_edge_lengths[i], 1e-9);
  ASSERT_EQ(fast.edge_boxes.size(), general.edge_boxes.size());
  for (size_t i = 0; i < fast.edge_boxes.size(); ++i)
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(fast.edge_boxes[i][k], general.edge_boxes[i][k], 1e-6);
  EXPECT_EQ(fast.tool_edges, general.tool_edges);
  EXPECT_EQ(fast.matched_tool_edges, general.matched_tool_edges);
  EXPECT_EQ(fast.pin_vertices, general.pin_vertices);
  EXPECT_EQ(fast.pin_faces, general.pin_faces);
  ASSERT_EQ(fast.pin_face_areas.size(), general.pin_face_areas.size());
  for (size_t i = 0; i < fast.pin_face_areas.size(); ++i)
    EXPECT_NEAR(fast.pin_face_areas[i], general.pin_face_areas[i], 1e-9 * general.pin_face_areas[i]);
  EXPECT_EQ(fast.plate_faces, general.plate_faces);
  EXPECT_NEAR(fast.pin_volume, general.pin_volume, 1e-9 * general.pin_volume);
  EXPECT_NEAR(fast.plate_volume, general.plate_volume, 1e-9 * general.plate_volume);
}

TEST(ImprintSpeed, PinThroughAPlateImprintsAsTheGeneralPath) {
  // The plate 100 x 60 x 2 on z 0..2 (x -50..50, y -30..30), pins of radius 2.5 along z.
  const QZ_tag_t plate = Box(100, 60, 2, 0, 0, 0);
  const double r = 2.5, circle = 2 * tw::kPi * r, plate_volume = 12000;
  struct Case {
    const char *what;
    double x, y, z0, h;
    bool imprint_tool;
    int new_circles, old_circles, pin_faces;  // pin faces after the imprint
  } cases[] = {
      {"from the top face down through all", 30, 20, -248, 250, false, 1, 1, 4},
      {"through both faces", 30, 20, -5, 15, false, 2, 0, 5},
      {"through both faces, the plate imprinted too", 30, 20, -5, 15, true, 2, 0, 5},
      {"from the top face down, the plate imprinted too", 30, 20, -248, 250, true, 1, 1, 4},
      {"standing on the top face", 30, 20, 2, 10, false, 0, 1, 3},
      {"half way into the plate", 30, 20, 1, 10, false, 1, 0, 4},
      {"across the plate's side", -49, 20, -5, 15, false, -1, -1, -1},
      {"clear of the plate", 200, 20, -5, 15, false, 0, 0, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QZ_tag_t pin = kbt::Rod(r, c.h, c.x, c.y, c.z0);
    const ImprintOutcome fast = ImprintOnCopies(pin, plate, c.imprint_tool);
    ImprintOutcome general;
    {
      GeneralPathsOnly off;
      general = ImprintOnCopies(pin, plate, c.imprint_tool);
    }
    ExpectSameOutcome(fast, general);
    EXPECT_NEAR(fast.pin_volume, tw::kPi * r * r * c.h, 1e-9 * fast.pin_volume);
    EXPECT_NEAR(fast.plate_volume, plate_volume, 1e-9 * plate_volume);
    if (c.new_circles >= 0) {
      QZ_error_t expected = QZ_ERROR_no_change;
      if (c.new_circles + c.old_circles) expected = QZ_ERROR_no_errors;
      EXPECT_EQ(fast.status, expected);
      EXPECT_EQ(fast.new_edge_lengths.size(), static_cast<size_t>(c.new_circles));
      EXPECT_EQ(fast.old_edge_lengths.size(), static_cast<size_t>(c.old_circles));
      for (double l : fast.new_edge_lengths) EXPECT_NEAR(l, circle, 1e-9);
      for (double l : fast.old_edge_lengths) EXPECT_NEAR(l, circle, 1e-9);
      EXPECT_EQ(fast.pin_faces, c.pin_faces);
      // Imprinted on both, each circle on the pin has its partner on the plate.
      if (c.imprint_tool) {
        EXPECT_EQ(fast.matched_tool_edges, c.new_circles + c.old_circles);
      }
    }
    QZ_ENTITY_delete(1, &pin);
  }
}

void Cut(QZ_tag_t plate, QZ_tag_t tool) {
  QZ_BODY_boolean_o_t o{};
  o.o_t_version = 1;
  o.function = QZ_boolean_subtract_c;
  QZ_boolean_r_t r{};
  ASSERT_EQ(QZ_BODY_boolean_2(plate, 1, &tool, &o, nullptr, &r), 0);
  ASSERT_EQ(r.result, QZ_boolean_result_success_c);
  QZ_boolean_r_f(&r);
}

TEST(ImprintSpeed, PinThroughAPlateWithHolesImprintsAsTheGeneralPath) {
  // The plate 100 x 60 x 2 on z 0..2 (x -50..50, y -30..30) with a 3 x 3 grid of round holes r 3
  // (x -30, -20, -10 by y -10, 0, 10), a square hole x 10..20 by y -20..-10 and an L-shaped hole
  // (x 10..30 by y 5..10 and x 10..15 by y 5..25): the closed form weighs only the loops near the
  // pin, and a point inside a loop's box but outside the loop (the L's notch) is on the face.
  const QZ_tag_t plate = Box(100, 60, 2, 0, 0, 0);
  for (double x : {-30.0, -20.0, -10.0})
    for (double y : {-10.0, 0.0, 10.0}) Cut(plate, kbt::Rod(3, 10, x, y, -4));
  Cut(plate, Box(10, 10, 10, 15, -15, -4));
  Cut(plate, Box(20, 5, 10, 20, 7.5, -4));
  Cut(plate, Box(5, 20, 10, 12.5, 15, -4));
  const double plate_volume = 12000 - 2 * (9 * 9 * tw::kPi + 100 + 100 + 75);
  ASSERT_NEAR(kfix::Volume(plate), plate_volume, 1e-9 * plate_volume);
  struct Case {
    const char *what;
    double r, x, y;
    int new_circles, pin_faces;  // pin faces after the imprint
  } cases[] = {
      {"between round holes", 1, -25, -5, 2, 5},
      {"in the L-shaped hole's notch", 1, 22, 17, 2, 5},
      {"inside a round hole's box, clear of the hole", 0.5, -27.3, -7.3, 2, 5},
      {"inside the square hole", 1, 15, -15, 0, 3},
      {"inside a round hole", 1, -20, 0, 0, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const double h = 15;
    const QZ_tag_t pin = kbt::Rod(c.r, h, c.x, c.y, -5);
    const ImprintOutcome fast = ImprintOnCopies(pin, plate, false);
    ImprintOutcome general;
    {
      GeneralPathsOnly off;
      general = ImprintOnCopies(pin, plate, false);
    }
    ExpectSameOutcome(fast, general);
    EXPECT_EQ(fast.status, c.new_circles ? QZ_error_t{QZ_ERROR_no_errors} : QZ_error_t{QZ_ERROR_no_change});
    EXPECT_EQ(fast.new_edge_lengths.size(), static_cast<size_t>(c.new_circles));
    for (double l : fast.new_edge_lengths) EXPECT_NEAR(l, 2 * tw::kPi * c.r, 1e-9);
    EXPECT_EQ(fast.pin_faces, c.pin_faces);
    EXPECT_NEAR(fast.pin_volume, tw::kPi * c.r * c.r * h, 1e-9 * fast.pin_volume);
    EXPECT_NEAR(fast.plate_volume, plate_volume, 1e-9 * plate_volume);
    QZ_ENTITY_delete(1, &pin);
  }
}

}  // namespace

}  // namespace imprint_speed_test
