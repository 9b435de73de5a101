// Mass properties of bodies holding free-form faces beside planes and cylinders: only the
// free-form faces (and faces bounded by free-form edges) are integrated adaptively, the others by
// the fixed rule. Volume to 1e-9 of its closed form, and volume, centre, inertia, area and
// periphery as the general route (every face adaptive) gives them.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_ext.h>
#include <qz/qz_test.h>

#include <cmath>
#include <functional>
#include <vector>

#include "kernel_fixtures.h"

namespace mixed_face_mass_test {
namespace {

struct Props {
  double volume = 0, periphery = 0;
  QZ_VECTOR_t centre{};
  double inertia[9] = {};
};

Props Measure(QZ_tag_t topol) {
  Props p;
  const QZ_TOPOL_eval_mass_props_o_t o{2, QZ_mass_yes_c, QZ_c_of_g_yes_c, QZ_inertia_yes_c, QZ_periphery_yes_c};
  double mass = 0;
  EXPECT_EQ(QZ_TOPOL_eval_mass_props(1, &topol, 1.0, &o, &p.volume, &mass, &p.centre, p.inertia, &p.periphery), 0);
  return p;
}

void ExpectAlike(const Props &a, const Props &b, double size) {
  EXPECT_NEAR(a.volume, b.volume, 1e-9 * std::abs(b.volume));
  EXPECT_NEAR(a.periphery, b.periphery, 1e-9 * b.periphery);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.centre.coord[k], b.centre.coord[k], 1e-9 * size);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(a.inertia[k], b.inertia[k], 1e-9 * std::abs(b.inertia[0]));
}

// The body's cylindrical face given its surface as a rational B-surface, in place.
void HoleAsBSurface(QZ_tag_t body) {
  const QZ_tag_t face = ktest::FaceOfClass(body, QZ_CLASS_cyl);
  ASSERT_NE(face, 0);
  QZ_tag_t surf = 0, bsurf = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
  const QZ_UVBOX_t range{{0, -2, 2 * M_PI, 6}};
  ASSERT_EQ(QZ_SURF_make_bsurf(surf, &range, 1e-9, &bsurf), 0);
  int check = 0;
  ASSERT_EQ(QZ_FACE_replace_surfs(1, &face, &bsurf, 1e-6, QZ_LOGICAL_true, &check), 0);
  EXPECT_EQ(check, QZ_local_check_ok_c);
  EXPECT_EQ(ktest::SurfaceClass(face), QZ_CLASS_bsurf);
}

// The plate 10 x 20 x 2 whose end y = 0 is, over x 0..5, the quadratic patch of BSurfaceEndPlate:
// y = -1.5 + 2u - (7/24) u^2 at x = 7u - 1, bulging out to y = -1.22 at x = 0; the end's other
// half plane. With a hole, a round hole of radius 1.5 through it at (7, 10).
double BulgeVolume() {
  const auto integral = [](double u) { return -1.5 * u + u * u - 7.0 / 72 * u * u * u; };
  return 2 * 7 * -(integral(6.0 / 7) - integral(1.0 / 7));
}

// The plate plain, with the round hole, or with the hole's cylinder given as a B-surface; within
// is relative: the hole's B-surface is a fit of its cylinder.
struct PlateRow {
  const char *what;
  bool hole, holeAsBSurface;
  double within;
};
const PlateRow kPlateRows[] = {{"B-surface end plate", false, false, 1e-9},
                               {"B-surface end plate with a round hole", true, false, 1e-9},
                               {"B-surface end plate with a hole on a B-surface", true, true, 1e-8}};

// The plate's volume without its bulge.
double PlainVolume(const PlateRow &row) { return 400 - (row.hole ? 2 * M_PI * 1.5 * 1.5 : 0); }

QZ_tag_t MakePlate(const PlateRow &row, QZ_tag_t *bulged) {
  QZ_tag_t flat = 0;
  QZ_tag_t plate = kbt::BSurfaceEndPlate(bulged, &flat);
  if (plate == 0) return 0;
  if (row.hole) plate = kbt::Combine(plate, kbt::Rod(1.5, 4, 7, 10, -1), QZ_boolean_subtract_c);
  if (row.holeAsBSurface) HoleAsBSurface(plate);
  return plate;
}

TEST(MixedFaceMass, OnlyFreeFormFacesAreIntegratedAdaptivelyWithTheFiguresKept) {
  for (const PlateRow &row : kPlateRows) {
    SCOPED_TRACE(row.what);
    QZ_tag_t bulged = 0;
    QZ_tag_t plate = MakePlate(row, &bulged);
    ASSERT_NE(plate, 0);
    kfix::ExpectValid(plate);
    const double volume = PlainVolume(row) + BulgeVolume();
    ASSERT_EQ(ktest::SurfaceClass(bulged), QZ_CLASS_bsurf);
    const Props fast = Measure(plate), bulgedFace = Measure(bulged);
    ASSERT_EQ(QZ_TEST_general_paths_only(QZ_LOGICAL_true), 0);
    const Props general = Measure(plate), bulgedGeneral = Measure(bulged);
    ASSERT_EQ(QZ_TEST_general_paths_only(QZ_LOGICAL_false), 0);
    EXPECT_NEAR(fast.volume, volume, row.within * volume);
    EXPECT_NEAR(general.volume, volume, row.within * volume);
    ExpectAlike(fast, general, 20);
    ExpectAlike(bulgedFace, bulgedGeneral, 20);
    QZ_ENTITY_delete(1, &plate);
  }
}

double VolumeOnly(QZ_tag_t body) {
  const QZ_TOPOL_eval_mass_props_o_t o{2, QZ_mass_no_c, QZ_c_of_g_no_c, QZ_inertia_no_c, QZ_periphery_no_c};
  double volume = 0;
  EXPECT_EQ(QZ_TOPOL_eval_mass_props(1, &body, 1.0, &o, &volume, nullptr, nullptr, nullptr, nullptr), 0);
  return volume;
}

// The bulged face's surface given k times its bulge, in place (the face keeps its tag).
void ScaleBulge(QZ_tag_t bulged, double k) {
  const double yc[3] = {-1.5 * k, -0.5 * k, 7.5 / 36 * k}, xc[3] = {-1, 2.5, 6};
  std::vector<double> vertex;
  for (double z : {0.0, 2.0})
    for (int i = 0; i < 3; ++i) vertex.insert(vertex.end(), {xc[i], yc[i], z});
  const QZ_tag_t bsurf = kbt::BezierPatch(2, 1, 3, vertex);
  int check = 0;
  ASSERT_EQ(QZ_FACE_replace_surfs(1, &bulged, &bsurf, 1e-6, QZ_LOGICAL_true, &check), 0);
  EXPECT_EQ(check, QZ_local_check_ok_c);
}

// A free-form face's integrals serve the next measure of the same face: again about the same
// point, and its area's about another (the body grown elsewhere moves the point the faces are
// measured about); a face whose surface was changed is measured afresh. Each figure against its
// closed form and against the general route, which keeps nothing.
TEST(MixedFaceMass, FreeFormFacesMeasuredAgainKeepTheirFiguresAndAChangedFaceIsMeasuredAfresh) {
  const double block = 10 * 5 * 3;
  for (const PlateRow &row : kPlateRows) {
    SCOPED_TRACE(row.what);
    QZ_tag_t bulged = 0;
    QZ_tag_t plate = MakePlate(row, &bulged);
    ASSERT_NE(plate, 0);
    const double plain = PlainVolume(row);

    const Props first = Measure(plate), again = Measure(plate);
    EXPECT_NEAR(first.volume, plain + BulgeVolume(), row.within * first.volume);
    ExpectAlike(again, first, 20);
    EXPECT_NEAR(VolumeOnly(plate), first.volume, 1e-9 * first.volume);

    // Grown on its top at the far end: the bulged face is handed on unchanged.
    plate = kbt::Combine(plate, kbt::Block(10, 5, 3, 5, 17.5, 2), QZ_boolean_unite_c);
    kfix::ExpectValid(plate);
    const double grown = VolumeOnly(plate);
    const Props grownProps = Measure(plate);
    ASSERT_EQ(QZ_TEST_general_paths_only(QZ_LOGICAL_true), 0);
    const double grownGeneral = VolumeOnly(plate);
    const Props grownPropsGeneral = Measure(plate);
    ASSERT_EQ(QZ_TEST_general_paths_only(QZ_LOGICAL_false), 0);
    EXPECT_NEAR(grown, plain + block + BulgeVolume(), row.within * grown);
    EXPECT_NEAR(grown, grownGeneral, 1e-9 * grown);
    ExpectAlike(grownProps, grownPropsGeneral, 20);

    // The bulge doubled in place: every measure follows the new surface.
    ScaleBulge(bulged, 2);
    kfix::ExpectValid(plate);
    const double doubled = VolumeOnly(plate);
    const Props doubledProps = Measure(plate), doubledFace = Measure(bulged);
    ASSERT_EQ(QZ_TEST_general_paths_only(QZ_LOGICAL_true), 0);
    const Props doubledGeneral = Measure(plate), doubledFaceGeneral = Measure(bulged);
    ASSERT_EQ(QZ_TEST_general_paths_only(QZ_LOGICAL_false), 0);
    EXPECT_NEAR(doubled, plain + block + 2 * BulgeVolume(), row.within * doubled);
    EXPECT_NEAR(doubled, doubledGeneral.volume, 1e-9 * doubled);
    ExpectAlike(doubledProps, doubledGeneral, 20);
    ExpectAlike(doubledFace, doubledFaceGeneral, 20);
    QZ_ENTITY_delete(1, &plate);
  }
}

}  // namespace
}  // namespace mixed_face_mass_test
