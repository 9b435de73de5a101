// Mass properties of bodies whose plane faces are bounded by lines, arcs of circles and arcs of
// ellipses: volume against its formula and volume, centre, inertia and area against the modeller's
// adaptive integration, both to 1e-12; measured both ways (plane faces in closed form, and by the
// general integration rule), which agree to 1e-9.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "kernel_fixtures.h"

namespace plane_face_mass_test {
namespace {

using kbt::Block;
using kbt::Combine;
using kbt::Rod;

constexpr double kExact = 1e-12, kBothWays = 1e-9;
// The modeller's adaptive integration taken as the reference: well below kExact.
constexpr double kReferenceEps = 1e-14;

struct Props {
  QZ_error_t status = -1;
  double volume = 0, area = 0;
  double centre[3] = {}, inertia[9] = {};
};

Props Measure(QZ_tag_t body) {
  Props p;
  const QZ_TOPOL_eval_mass_props_o_t o{2, QZ_mass_yes_c, QZ_c_of_g_yes_c, QZ_inertia_yes_c, QZ_periphery_yes_c};
  double mass = 0;
  QZ_VECTOR_t c{};
  p.status = QZ_TOPOL_eval_mass_props(1, &body, 1.0, &o, &p.volume, &mass, &c, p.inertia, &p.area);
  std::copy(c.coord, c.coord + 3, p.centre);
  return p;
}

Props Reference(QZ_tag_t body) {
  double r[14] = {};
  Props p;
  p.status = QZ_TEST_rule_mass_props(body, kReferenceEps, r);
  p.volume = r[0];
  std::copy(r + 1, r + 4, p.centre);
  std::copy(r + 4, r + 13, p.inertia);
  p.area = r[13];
  return p;
}

// Relative to the figure's own size: the body's size for the centre, the largest entry for inertia.
void ExpectAlike(const Props &a, const Props &b, double size, double within, const char *what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(a.status, b.status);
  EXPECT_NEAR(a.volume, b.volume, within * std::abs(b.volume));
  EXPECT_NEAR(a.area, b.area, within * b.area);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.centre[k], b.centre[k], within * size);
  double most = 0;
  for (double x : b.inertia) most = std::max(most, std::abs(x));
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(a.inertia[k], b.inertia[k], within * most);
}

int ClosedForms() {
  int n = -1;
  EXPECT_EQ(QZ_TEST_plane_face_closed_forms(&n), 0);
  return n;
}

int PlaneFaces(QZ_tag_t body) {
  int n = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) n += ktest::SurfaceClass(f) == QZ_CLASS_plane;
  return n;
}

// Each face's area measured alone.
std::vector<double> FaceAreas(QZ_tag_t body) {
  std::vector<double> areas;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) areas.push_back(kbt::Area(f));
  return areas;
}

struct GeneralPathsOnly {
  GeneralPathsOnly() { QZ_TEST_general_paths_only(QZ_LOGICAL_true); }
  ~GeneralPathsOnly() { QZ_TEST_general_paths_only(QZ_LOGICAL_false); }
};

// 100 x 60 x 2 with a round hole of radius 10 and a square one of 16.
QZ_tag_t HoledPlate() {
  QZ_tag_t plate = Block(100, 60, 2, 0, 0, 0);
  plate = Combine(plate, Rod(10, 4, 20, 0, -1), QZ_boolean_subtract_c);
  return Combine(plate, Block(16, 16, 4, -25, 0, -1), QZ_boolean_subtract_c);
}
const double kHoledPlate = 12000 - 200 * M_PI - 512;

// The holed plate turned and mirrored (x -> -x): its faces' planes are placed by a reflection.
QZ_tag_t MirroredPlate() {
  QZ_tag_t plate = kbt::Turned(HoledPlate(), 1, 2, 3, 37, 5, -7, 11);
  return kbt::Transformed(plate, QZ_TRANSF_sf_t{{{-1, 0, 0, 3}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
}

// An L of sheet 2 thick and 20 deep: legs of 30 and 40 joined by a quarter bend of inner radius 3
// about z (its faces on cylinders stay with the integration rule).
QZ_tag_t Bracket() {
  QZ_tag_t bend = Combine(Rod(5, 20, 0, 0, 0), Rod(3, 22, 0, 0, -1), QZ_boolean_subtract_c);
  bend = Combine(bend, Block(10, 10, 24, 5, 5, -2), QZ_boolean_intersect_c);
  QZ_tag_t leg = Combine(Block(2, 30, 20, 4, -15, 0), bend, QZ_boolean_unite_c);
  return Combine(leg, Block(40, 2, 20, -20, 4, 0), QZ_boolean_unite_c);
}
const double kBracket = 20 * (140 + 4 * M_PI);

// A block 10 x 20 x 30 whose every face lies on a plane facing into it: each face is reversed on
// its surface.
QZ_tag_t TurnedOverFaces() {
  QZ_tag_t box = kfix::MakeBox(10, 20, 30);
  std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, box), planes;
  for (QZ_tag_t f : faces) {
    QZ_tag_t surf = 0;
    QZ_logical_t along = QZ_LOGICAL_false;
    QZ_PLANE_sf_t sf{};
    EXPECT_EQ(QZ_FACE_ask_oriented_surf(f, &surf, &along), 0);
    EXPECT_EQ(QZ_PLANE_ask(surf, &sf), 0);
    if (along)
      for (double &x : sf.basis_set.axis.coord) x = -x;
    QZ_tag_t plane = 0;
    EXPECT_EQ(QZ_PLANE_create(&sf, &plane), 0);
    planes.push_back(plane);
  }
  int check = 0;
  EXPECT_EQ(QZ_FACE_replace_surfs(static_cast<int>(faces.size()), faces.data(), planes.data(), 1e-6,
                                  QZ_LOGICAL_true, &check),
            0);
  EXPECT_EQ(check, QZ_local_check_ok_c);
  for (QZ_tag_t f : faces) {
    QZ_tag_t surf = 0;
    QZ_logical_t along = QZ_LOGICAL_true;
    EXPECT_EQ(QZ_FACE_ask_oriented_surf(f, &surf, &along), 0);
    EXPECT_FALSE(along);
  }
  return box;
}

// A round boss of radius 5 and a strip 4 wide reaching out of it to x = 10, 3 high: the top and
// bottom are bounded by an arc of 2 pi - 2 asin(2 / 5).
QZ_tag_t KeyholeBoss() {
  return Combine(Rod(5, 3, 0, 0, 0), Block(10, 4, 3, 5, 0, 0), QZ_boolean_unite_c);
}
const double kKeyholeBoss = 3 * (25 * M_PI + 40 - (2 * std::sqrt(21.0) + 25 * std::asin(0.4)));

// The plate 40 x 30 x 3 with a round rod of radius 4 leaning 35 degrees from z cut through its
// middle: the hole leaves ellipses on the top and bottom (the hole's own face is bounded by
// curves fitted on its cylinder, measured along their own curves).
constexpr double kLean = 35 * M_PI / 180;
QZ_tag_t LeaningHole() {
  QZ_tag_t rod = Rod(4, 20, 0, 0, -10);
  rod = kbt::Turned(rod, 1, 0, 0, 35, 0, 0, 1.5);
  return Combine(Block(40, 30, 3, 0, 0, 0), rod, QZ_boolean_subtract_c);
}
const double kLeaningHole = 3600 - 3 * 16 * M_PI / std::cos(kLean);

// A thin L (base x 0..50, z 0..2, leg x 48..50 up to 30, 20 deep) whose side is imprinted by a
// slab touching it past the end of the base and turned by 3e-7: the imprint leaves edges
// tolerant by 1e-6 whose curves on the side start up to 6e-7 off where the one before ends.
QZ_tag_t ImprintedL() {
  QZ_tag_t l = Combine(Block(50, 20, 30, 25, 10, 0), Block(48, 22, 29, 24, 10, 2), QZ_boolean_subtract_c);
  constexpr double kTilt = 3e-7;
  QZ_tag_t slab = Block(4.0000095, 2e-5, 2, 48.00000475, -1e-5, 0);
  const double rx = 50 * std::cos(kTilt) + std::sin(kTilt), rz = -50 * std::sin(kTilt) + std::cos(kTilt);
  kbt::Turned(slab, 0, 1, 0, kTilt * 180 / M_PI, 50 - rx, 0, 1 - rz);
  return Combine(l, slab, QZ_boolean_subtract_c);
}

TEST(KernelPlaneFaceMass, PlaneFacesMeasureExactlyAndAsTheRuleMeasuresThem) {
  struct Row {
    const char *what;
    std::function<QZ_tag_t()> make;
    double volume, size;
    bool reference;  // the adaptive rule is exact for the body: no face with a fitted region
  } rows[] = {
      {"plate with a round and a square hole", HoledPlate, kHoledPlate, 100, true},
      {"the plate turned and mirrored", MirroredPlate, kHoledPlate, 100, true},
      {"L-bracket with a bend", Bracket, kBracket, 40, true},
      {"block of faces reversed on their planes", TurnedOverFaces, 6000, 30, true},
      {"boss with an arc of more than half a turn", KeyholeBoss, kKeyholeBoss, 10, true},
      {"plate with a leaning hole (arcs of ellipses)", LeaningHole, kLeaningHole, 40, false},
      {"L imprinted with loops open by 6e-7", ImprintedL, 3120, 50, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    QZ_tag_t body = row.make();
    kfix::ExpectValid(body);
    // Each plane face is measured twice, for the volume and for the area.
    const int before = ClosedForms();
    const Props closed = Measure(body);
    ASSERT_EQ(closed.status, 0);
    EXPECT_EQ(ClosedForms() - before, 2 * PlaneFaces(body));
    EXPECT_NEAR(closed.volume, row.volume, kExact * row.volume);
    if (row.reference) {
      ExpectAlike(closed, Reference(body), row.size, kExact, "against the adaptive rule");
    } else {
      // The hole's axis passes through the plate's middle, about which the hole is symmetric.
      const double middle[3] = {0, 0, 1.5};
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(closed.centre[k], middle[k], kExact * row.size);
    }
    const std::vector<double> areas = FaceAreas(body);
    Props general;
    std::vector<double> general_areas;
    {
      GeneralPathsOnly off;
      const int before_general = ClosedForms();
      general = Measure(body);
      general_areas = FaceAreas(body);
      EXPECT_EQ(ClosedForms(), before_general);
    }
    ExpectAlike(general, closed, row.size, kBothWays, "both ways");
    // The rule is exact on a plane face of lines and arcs; a face whose loops are open (edges'
    // curves on it a little apart) measures in the rule's form.
    ASSERT_EQ(areas.size(), general_areas.size());
    for (size_t f = 0; f < areas.size(); ++f) EXPECT_NEAR(areas[f], general_areas[f], kExact * general_areas[f]) << f;
    QZ_ENTITY_delete(1, &body);
  }
}

}  // namespace
}  // namespace plane_face_mass_test
