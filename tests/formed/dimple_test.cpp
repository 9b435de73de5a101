#include "formed/dimple_driver.h"

#include <gtest/gtest.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "formed_figures.h"
#include "kernel_fixtures.h"
#include "loft/parent_faces.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "refusal_rows.h"
#include "sm_parts.h"
#include "tray_round_trip.h"
#include "sheetmetal_fixtures.h"
#include "stream_capture.h"
#include "tinsmith/zb_api.h"

namespace dimple_test {

namespace {

constexpr double kPi = 3.141592653589793;
using formedfig::Frustum;
using formedfig::Prismoid;

QZ_tag_t CircleOn(double r, double cx, double cy, double z) {
  const QZ_AXIS2_sf_t basis{{{cx, cy, z}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_circle(r, &basis, &sheet), 0);
  return sheet;
}

struct Request {
  int dimple = 1;
  double dz = 1.0;  // the direction along z
  int profileSide = 0;  // 2: an open profile's region on the other side
  double depth = 5.0;
  int dimensionSide = kKrMDimpleOutsideDimension;
  int depthReference = 0;
  int roundsCode = 0;
  double punch = 0.0, die = 0.0;
  double taper = 0.0;  // radians
  int version = 2;
};

// The export on smfix::MakePlate(100, 100, 1) with a circle of radius 10 on its top face.
int32_t Form(QZ_tag_t body, QZ_tag_t profile, const Request &q) {
  const double direction[3] = {0, 0, q.dz};
  return ZB_api_create_DimpleDrawnCutout(q.dimple, body, profile, direction, q.profileSide, 1.0, q.depth, 0, q.punch,
                                         q.die, q.taper, q.dimensionSide, 0.0, q.depthReference, q.roundsCode, 0,
                                         q.version);
}

QZ_tag_t CircleOfTen() { return CircleOn(10, 0, 0, 1); }

// A fresh plate formed by the request with the profile (made once the plate stands): the form
// succeeds, the volume changes by delta, and the plate stays one sound solid. *formed gets it.
template <class MakeProfile>
void ExpectFormed(const Request &q, MakeProfile profile, double delta, smfix::Plate *formed = nullptr) {
  const smfix::Plate p = smfix::MakePlate(100, 100, 1);
  const double before = kfix::Volume(p.body);
  ASSERT_EQ(Form(p.body, profile(), q), 0);
  EXPECT_NEAR(kfix::Volume(p.body) - before, delta, 1e-6);
  EXPECT_EQ(kfix::SolidRegions(p.body), 1);
  kfix::ExpectValid(p.body);
  if (formed) *formed = p;
}

// The faces of the body on a cylinder of the radius about the z axis.
std::vector<QZ_tag_t> CylindersOfRadius(QZ_tag_t body, double radius) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    QZ_CYL_sf_t cyl{};
    if (QZ_FACE_ask_surf(f, &surf) || QZ_ENTITY_ask_class(surf, &klass) || klass != QZ_CLASS_cyl) continue;
    if (QZ_CYL_ask(surf, &cyl) == 0 && std::fabs(cyl.radius - radius) < 1e-6) out.push_back(f);
  }
  return out;
}

TEST(Dimple, VolumeByTheFormulaOfTheCup) {
  struct Case {
    const char *name;
    Request q;
    double delta;
  };
  // d 5, t 1, r 10: out of the profile's face pi d t (2r - t); into it pi (d - t) t (2r - t); the
  // profile as the inside of the wall (r 11) and the depth with the thickness (d 6); a drawn
  // cutout: the ring pi t (2r - t)(d + t) less the hole pi r^2 t.
  const Case cases[] = {
      {"out of the face", {}, 95 * kPi},
      {"into the face", {.dz = -1.0}, 76 * kPi},
      {"inside dimension", {.dimensionSide = kKrMDimpleInsideDimension}, 105 * kPi},
      {"depth with thickness", {.depthReference = kKrMDimpleDepthAddsThickness}, 114 * kPi},
      {"drawn cutout", {.dimple = 0}, 14 * kPi},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(ExpectFormed(c.q, CircleOfTen, c.delta));
  }
  // The drawn cutout leaves a hole of radius 9 (the inner wall) and no face across it.
  const smfix::Plate p = smfix::MakePlate(100, 100, 1);
  ASSERT_EQ(Form(p.body, CircleOn(10, 0, 0, 1), {.dimple = 0}), 0);
  EXPECT_EQ(CylindersOfRadius(p.body, 9).size(), 1u);
  QZ_BOX_t box{};
  ASSERT_EQ(QZ_TOPOL_find_box(p.body, &box), 0);
  EXPECT_NEAR(box.coord[5], 6.0, 1e-9);
}

// An open profile, a U from the plate's edge y = 50 round x -10..10 down to y = 20, runs on to
// that edge: the cup is the channel it closes off, open where it meets the edge. Its walls (two
// along the sides, 30 long, one across the far end, 18 between them) are t thick; the ceiling
// takes the place of the 20 x 30 region it leaves. A wall across the open end would add 18 t h.
// The region lies on the side the direction turns the profile's start towards (the cross of the
// direction and the start tangent): pressed the other way, the profile's other side is asked for.
// A U whose ends stop short of the edge (y = 30) is run on to it and walled along the run-on: the
// same channel.
TEST(Dimple, OpenProfileRunsOnToThePartsEdge) {
  struct Case {
    const char *name;
    Request q;
    double delta;
    double ends = 50;  // the y of the U's free ends
  };
  // Walls 78 t h: h = d out of the face (the tool d + t from the bottom face), d - t into it; the
  // drawn cutout has walls d + t high and no ceiling, so the region's 600 t goes.
  const Case cases[] = {
      {"out of the face", {}, 78 * 5.0},
      {"into the face", {.dz = -1.0, .profileSide = 2}, 78 * 4.0},
      {"drawn cutout", {.dimple = 0}, 78 * 6.0 - 600},
      {"ends short of the edge", {}, 78 * 5.0, 30},
      {"ends short of the edge, into the face", {.dz = -1.0, .profileSide = 2}, 78 * 4.0, 30},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto u = [&] { return kbt::PolylineWire({{-10, c.ends, 1}, {-10, 20, 1}, {10, 20, 1}, {10, c.ends, 1}}); };
    smfix::Plate p;
    ASSERT_NO_FATAL_FAILURE(ExpectFormed(c.q, u, c.delta, &p));
    QZ_BOX_t box{};
    ASSERT_EQ(QZ_TOPOL_find_box(p.body, &box), 0);
    EXPECT_NEAR(box.coord[4], 50, 1e-9);
  }
}

// An open U whose ends lie on a hole of radius 5 through the plate's middle: (-3, -4) and (3, -4)
// down to y = -20. The region is the U's inside less the hole, and the hole stays, the cup open
// into it. The run-on from the ends carries on across the hole to the plate's far edge and closes
// off a second strip there (x -3..3 from the hole to y = 50): of the two pieces only the one the
// drawn profile bounds is formed. With A the region and A_in the one the walls leave (x -2..2 down
// to y = -19), each less the hole's cap below y = -4: dV = h (A - A_in) for walls h high (d out of
// the face, d - t into it), and the drawn cutout's walls d + t high less the region's A t.
TEST(Dimple, OpenProfileEndingOnAHoleKeepsTheHole) {
  const auto cap = [](double half) {  // the disc of radius 5 below y = -4, for |x| < half
    const auto F = [](double x) { return 0.5 * (x * std::sqrt(25 - x * x) + 25 * std::asin(x / 5)); };
    return 2 * F(half) - 8 * half;
  };
  const double region = 6 * 16 - cap(3), inner = 4 * 15 - cap(2);
  EXPECT_NEAR(5 * (region - inner), 176.827724, 1e-6);
  struct Case {
    const char *name;
    Request q;
    double delta, low, high;  // the part's z range after
  };
  const Case cases[] = {
      {"out of the face", {}, 5 * (region - inner), 0, 6},
      {"into the face", {.dz = -1.0, .profileSide = 2}, 4 * (region - inner), -4, 1},
      {"drawn cutout", {.dimple = 0}, 6 * (region - inner) - region, 0, 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const smfix::Plate p = smfix::MakePlate(100, 100, 1);
    QZ_tag_t pin = kfix::MakeCylinder(5, 3), down = 0;
    const QZ_VECTOR_t shift{{0, 0, -1}};
    ASSERT_EQ(QZ_TRANSF_create_translation(&shift, &down), 0);
    ASSERT_EQ(QZ_BODY_transform(pin, down, 1e-8), 0);
    ASSERT_EQ(QZ_TEST_boolean(p.body, 1, &pin, QZ_TEST_subtract_c, QZ_LOGICAL_false), 0);
    const double before = kfix::Volume(p.body);
    const QZ_BOX_t was = ktest::Box(p.body);
    const QZ_tag_t u = kbt::PolylineWire({{-3, -4, 1}, {-3, -20, 1}, {3, -20, 1}, {3, -4, 1}});
    ASSERT_EQ(Form(p.body, u, c.q), 0);
    EXPECT_NEAR(kfix::Volume(p.body) - before, c.delta, 1e-6);
    EXPECT_EQ(kfix::SolidRegions(p.body), 1);
    kfix::ExpectValid(p.body);
    // The cup leaves the plate's slab and nothing beyond the hole does: every face outside
    // z 0..1 lies within the U's span (y -20..-4), but for the hole's cylinder, which runs on
    // along the cup's open side.
    const QZ_BOX_t box = ktest::Box(p.body);
    for (int k : {0, 1, 3, 4}) EXPECT_NEAR(box.coord[k], was.coord[k], 1e-9) << k;
    EXPECT_NEAR(box.coord[2], c.low, 1e-9);
    EXPECT_NEAR(box.coord[5], c.high, 1e-9);
    const std::vector<QZ_tag_t> hole = CylindersOfRadius(p.body, 5);
    ASSERT_EQ(hole.size(), 1u);
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, p.body)) {
      const QZ_BOX_t b = ktest::Box(f);
      if (f != hole[0] && (b.coord[2] < -1e-9 || b.coord[5] > 1 + 1e-9)) {
        EXPECT_LT(b.coord[4], -4 + 1e-9);
      }
    }
  }
}

// A region that runs along a bend line has no flat to form in: an open U on the bracket's inner
// flat (z = 1) whose ends lie on the edge to the inner bend (x = 0) closes along that edge, and
// is refused (2112) with the part as it was.
TEST(Dimple, OpenProfileAlongABendLineIsRefused) {
  const smfix::LBracket l = smfix::MakeLBracket();
  const double before = kfix::Volume(l.body);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, l.body).size();
  const double direction[3] = {0, 0, 1}, start[6] = {0, 3, 1, -1, 0, 0};
  int detail = 0;
  EXPECT_EQ(KrMCreateDimpleDrawnCutout({.part = l.body,
                                        .profile = kbt::PolylineWire({{0, 3, 1}, {-5, 3, 1}, {-5, 7, 1}, {0, 7, 1}}),
                                        .thickness = 1.0,
                                        .depth = 2.0,
                                        .errorDetail = &detail,
                                        .computeVersion = 2,
                                        .direction = direction,
                                        .start = start}),
            static_cast<int>(0x80004005));
  EXPECT_EQ(detail, kKrMDimpleDetailSheetFaces);
  EXPECT_NEAR(kfix::Volume(l.body), before, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, l.body).size(), faces);
}

// The torus faces of the body with their centre radius, centre height and minor radius.
struct Torus {
  double major, z, minor;
};
std::vector<Torus> ToriOf(QZ_tag_t body) {
  std::vector<Torus> out;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    QZ_TORUS_sf_t torus{};
    if (QZ_FACE_ask_surf(f, &surf) || ktest::ClassOf(surf) != QZ_CLASS_torus || QZ_TORUS_ask(surf, &torus)) continue;
    out.push_back({torus.major_radius, torus.basis_set.location.coord[2], torus.minor_radius});
  }
  std::sort(out.begin(), out.end(), [](const Torus &a, const Torus &b) {
    return a.major != b.major ? a.major > b.major : a.minor < b.minor;
  });
  return out;
}

// The volume a round adds at a concave corner of its radius (or takes away at a convex one), the
// corner's section swept about the z axis: the square corner less the quarter disc, whose
// centroid lies rho (10 - 3 pi) / (3 (4 - pi)) from the corner along each leg (Pappus).
double RingOfCorner(double rho, double cornerRadius, double side) {
  const double centroid = rho * (10 - 3 * kPi) / (3 * (4 - kPi));
  return 2 * kPi * (1 - kPi / 4) * rho * rho * (cornerRadius + side * centroid);
}

TEST(Dimple, PunchAndDieRoundsAreToriAboutTheWall) {
  // Die 1.5 and punch 1.5, t 1: the die rounds about (r 11.5, z 2.5), 1.5 added outside the wall at
  // the top face and 2.5 taken off inside it at the bottom face; a dimple's punch rounds about
  // (r 7.5, z 3.5), 2.5 off its outer rim and 1.5 added in its inner one.
  const double die = RingOfCorner(1.5, 10, 1) - RingOfCorner(2.5, 9, 1);
  const double punch = RingOfCorner(1.5, 9, -1) - RingOfCorner(2.5, 10, -1);
  const struct Case {
    int dimple, version;
    double delta;
  } cases[] = {{1, 2, 95 * kPi + die + punch}, {1, 20, 95 * kPi + die + punch}, {0, 2, 14 * kPi + die}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "dimple " << c.dimple << " version " << c.version);
    const smfix::Plate p = smfix::MakePlate(100, 100, 1);
    const double before = kfix::Volume(p.body);
    ASSERT_EQ(Form(p.body, CircleOn(10, 0, 0, 1),
                   {.dimple = c.dimple, .roundsCode = kKrMDimpleMakeRounds, .punch = 1.5, .die = 1.5,
                    .version = c.version}),
              0);
    EXPECT_NEAR(kfix::Volume(p.body) - before, c.delta, 1e-6);
    if (c.dimple) {
      EXPECT_NEAR(kfix::Volume(p.body) - before, 195.974186, 1e-6);
    }
    // The faces carry no parent-face attribute of the tracked unite.
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, p.body)) {
      int parent = 0;
      EXPECT_EQ(KrMGetParentFaceTagFromTempAttrib(f, parent), KrMNoParentFace);
    }
    kfix::ExpectValid(p.body);
    EXPECT_EQ(kfix::SolidRegions(p.body), 1);
    std::vector<Torus> expected = {{11.5, 2.5, 1.5}, {11.5, 2.5, 2.5}};
    if (c.dimple) expected.insert(expected.end(), {{7.5, 3.5, 1.5}, {7.5, 3.5, 2.5}});
    const std::vector<Torus> tori = ToriOf(p.body);
    ASSERT_EQ(tori.size(), expected.size());
    for (size_t i = 0; i < tori.size(); ++i) {
      EXPECT_NEAR(tori[i].major, expected[i].major, 1e-9);
      EXPECT_NEAR(tori[i].z, expected[i].z, 1e-9);
      EXPECT_NEAR(tori[i].minor, expected[i].minor, 1e-9);
    }
  }
}

// Out of the profile's face the cup's outer wall continues the top face (layer 2, the exit face
// once the profile moved down) and its inner wall the bottom face (layer 1); each names the other.
// The outer wall on layer 2 and the inner on layer 1, each with a deform attribute naming the other.
void ExpectCrossedWallPair(QZ_tag_t outer, QZ_tag_t inner) {
  int a = 0, b = 0;
  ASSERT_TRUE(TWSMHasSMDeformFaceAttribute(outer, &a));
  ASSERT_TRUE(TWSMHasSMDeformFaceAttribute(inner, &b));
  int layerA = 0, layerB = 0;
  TWSMID idA{}, idB{}, otherA{}, otherB{};
  ASSERT_EQ(TWSMFABAttrGetLayer(&a, &layerA) | TWSMFABAttrGetLayer(&b, &layerB), 0);
  EXPECT_EQ(layerA, 2);
  EXPECT_EQ(layerB, 1);
  ASSERT_EQ(TWSMFABAttrGetId(&a, &idA) | TWSMFABAttrGetId(&b, &idB), 0);
  ASSERT_EQ(TWSMFABAttrGetOtherId(&a, &otherA) | TWSMFABAttrGetOtherId(&b, &otherB), 0);
  EXPECT_FALSE(TWSMIsSMIDNull(idA));
  EXPECT_FALSE(TWSMIsSMIDNull(idB));
  EXPECT_TRUE(otherA.word0 == idB.word0 && otherA.word1 == idB.word1);
  EXPECT_TRUE(otherB.word0 == idA.word0 && otherB.word1 == idA.word1);
}

TEST(Dimple, WallPairsCarryCrossedDeformAttributes) {
  const smfix::Plate p = smfix::MakePlate(100, 100, 1);
  ASSERT_EQ(Form(p.body, CircleOn(10, 0, 0, 1), {}), 0);
  const std::vector<QZ_tag_t> outer = CylindersOfRadius(p.body, 10), inner = CylindersOfRadius(p.body, 9);
  ASSERT_EQ(outer.size(), 1u);
  ASSERT_EQ(inner.size(), 1u);
  ExpectCrossedWallPair(outer[0], inner[0]);
  int a = 0, b = 0;
  // The cup's bottom pair: the end cap (z = 6, layer 2) and its offset (z = 5, layer 1).
  const QZ_tag_t cap = kbt::FaceAt(p.body, 2, 6), capInside = kbt::FaceAt(p.body, 2, 5);
  ASSERT_TRUE(cap && capInside);
  EXPECT_TRUE(TWSMHasSMDeformFaceAttribute(cap, &a));
  EXPECT_TRUE(TWSMHasSMDeformFaceAttribute(capInside, &b));
}

// The cone faces of the body, widest first (by the x reach of their boxes).
std::vector<QZ_tag_t> ConesOf(QZ_tag_t body, std::vector<double> *semiAngles) {
  std::vector<std::pair<double, QZ_tag_t>> found;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    QZ_CONE_sf_t cone{};
    QZ_BOX_t box{};
    if (QZ_FACE_ask_surf(f, &surf) || QZ_ENTITY_ask_class(surf, &klass) || klass != QZ_CLASS_cone) continue;
    if (QZ_CONE_ask(surf, &cone) || QZ_TOPOL_find_box(f, &box)) continue;
    found.push_back({box.coord[3], f});
    semiAngles->push_back(std::fabs(cone.semi_angle));
  }
  std::sort(found.rbegin(), found.rend());
  std::vector<QZ_tag_t> out;
  for (const auto &entry : found) out.push_back(entry.second);
  return out;
}

// A taper a draws the walls about the cup's bottom: its outer wall is the cone through the
// bottom's rim, widening towards the sheet by k = tan a per unit of depth, and the hollow's inner
// wall lies t sec a inside it (a normal offset of t). d 5, t 1, r 10. The cup adds its outer
// frustum beyond the sheet and takes away its inner frustum from the entry face up.
//   out of the face (the tool z 0..6, bottom z 6): outer R(z) = 10 + (6 - z) k over z 1..6, inner
//     R - sec a over z 0..5;
//   into the face (z 1..-4, bottom z -4): outer 10 + (z + 4) k over z -4..0, inner over z -3..1;
//   inside dimension: the bottom's inner face (z 5) keeps r 10: inner 10 + (5 - z) k over z 0..5,
//     outer that + sec a over z 1..6;
//   drawn cutout: as out of the face, the inner wall through to z 6 (the hole 10 - sec a);
//   inside dimension into the face: the inner bottom (z -3) keeps r 10: inner 10 + (z + 3) k over
//     z -3..1, outer that + sec a over z -4..0;
//   drawn cutout into the face: as into the face, the inner wall through to z -4.
TEST(Dimple, TaperedWallsAreFrustumsAboutTheBottom) {
  const double a = 10 * kPi / 180, k = std::tan(a), s = 1 / std::cos(a);
  struct Case {
    const char *name;
    Request q;
    double delta;
  };
  const Case cases[] = {
      {"out of the face", {.taper = a}, Frustum(5, 10 + 5 * k, 10) - Frustum(5, 10 + 6 * k - s, 10 + k - s)},
      {"into the face", {.dz = -1.0, .taper = a}, Frustum(4, 10, 10 + 4 * k) - Frustum(4, 10 + k - s, 10 + 5 * k - s)},
      {"inside dimension",
       {.dimensionSide = kKrMDimpleInsideDimension, .taper = a},
       Frustum(5, 10 + 4 * k + s, 10 - k + s) - Frustum(5, 10 + 5 * k, 10)},
      {"drawn cutout", {.dimple = 0, .taper = a}, Frustum(5, 10 + 5 * k, 10) - Frustum(6, 10 + 6 * k - s, 10 - s)},
      {"inside dimension into the face",
       {.dz = -1.0, .dimensionSide = kKrMDimpleInsideDimension, .taper = a},
       Frustum(4, 10 - k + s, 10 + 3 * k + s) - Frustum(4, 10, 10 + 4 * k)},
      {"drawn cutout into the face", {.dimple = 0, .dz = -1.0, .taper = a},
       Frustum(4, 10, 10 + 4 * k) - Frustum(5, 10 - s, 10 + 5 * k - s)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Request plain = c.q;
    plain.taper = 0;
    const smfix::Plate upright = smfix::MakePlate(100, 100, 1);
    ASSERT_EQ(Form(upright.body, CircleOn(10, 0, 0, 1), plain), 0);
    smfix::Plate p;
    ASSERT_NO_FATAL_FAILURE(ExpectFormed(c.q, CircleOfTen, c.delta, &p));
    // The walls' cylinders became two cones at the angle; no face came or went.
    std::vector<double> semiAngles;
    const std::vector<QZ_tag_t> cones = ConesOf(p.body, &semiAngles);
    ASSERT_EQ(cones.size(), 2u);
    for (double angle : semiAngles) EXPECT_NEAR(angle, a, 1e-9);
    EXPECT_TRUE(CylindersOfRadius(p.body, 10).empty() && CylindersOfRadius(p.body, 9).empty() &&
                CylindersOfRadius(p.body, 11).empty());
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, p.body).size(), kfix::Ask(QZ_BODY_ask_faces, upright.body).size());
    if (c.q.dz > 0) ExpectCrossedWallPair(cones[0], cones[1]);
  }
}

// Straight walls turn as planes about the bottom's edges: at u below the bottom the 20 x 20 square
// (a sheet) is 20 + 2 k u across, the open U (x -10..10 from the plate's edge y = 50 down to
// y = 20) 20 + 2 k u by 30 + k u, its run-on wall along the plate's edge left upright; the inner
// walls lie sec a inside (t 1), the inner bottom one up from the outer. d 5, a = 10 degrees.
TEST(Dimple, TaperedStraightWallsArePrismoids) {
  const double a = 10 * kPi / 180, k = std::tan(a), s = 1 / std::cos(a);
  const double w = 20 - 2 * s;  // the inside's width at the bottom's level
  struct Case {
    const char *name;
    bool square;
    Request q;
    double delta;
  };
  const Case cases[] = {
      {"square out of the face", true, {.taper = a},
       Prismoid(20, 2 * k, 20, 2 * k, 0, 5) - Prismoid(w, 2 * k, w, 2 * k, 1, 6)},
      {"square into the face", true, {.dz = -1.0, .taper = a},
       Prismoid(20, 2 * k, 20, 2 * k, 0, 4) - Prismoid(w, 2 * k, w, 2 * k, 1, 5)},
      {"U out of the face", false, {.taper = a},
       Prismoid(20, 2 * k, 30, k, 0, 5) - Prismoid(w, 2 * k, 30 - s, k, 1, 6)},
      {"U into the face", false, {.dz = -1.0, .profileSide = 2, .taper = a},
       Prismoid(20, 2 * k, 30, k, 0, 4) - Prismoid(w, 2 * k, 30 - s, k, 1, 5)},
      {"U drawn cutout", false, {.dimple = 0, .taper = a},
       Prismoid(20, 2 * k, 30, k, 0, 5) - Prismoid(w, 2 * k, 30 - s, k, 0, 6)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto profile = [&] {
      if (!c.square) return kbt::PolylineWire({{-10, 50, 1}, {-10, 20, 1}, {10, 20, 1}, {10, 50, 1}});
      const kbt::PolygonSheet sheet = kbt::MakePolygonSheet({{-10, -10, 1}, {10, -10, 1}, {10, 10, 1}, {-10, 10, 1}});
      EXPECT_EQ(QZ_FACE_attach_surf_fitting(sheet.face, QZ_LOGICAL_false, nullptr), 0);
      return sheet.sheet;
    };
    Request plain = c.q;
    plain.taper = 0;
    const smfix::Plate upright = smfix::MakePlate(100, 100, 1);
    ASSERT_EQ(Form(upright.body, profile(), plain), 0);
    smfix::Plate p;
    ASSERT_NO_FATAL_FAILURE(ExpectFormed(c.q, profile, c.delta, &p));
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, p.body).size(), kfix::Ask(QZ_BODY_ask_faces, upright.body).size());
    // The U's run-on wall stands upright on the plate's edge: nothing goes past it.
    QZ_BOX_t box{};
    ASSERT_EQ(QZ_TOPOL_find_box(p.body, &box), 0);
    if (!c.square) {
      EXPECT_NEAR(box.coord[4], 50, 1e-9);
    }
  }
}

// Die and punch rounds follow tapered walls: the four tori of the upright cup (two for a drawn
// cutout) on a cup that is still one sound solid with the upright one's faces, its volume the
// rounded section turned about the axis. Out of the face the tool runs d + t from the bottom face,
// the mirror image of a tool pressed d + t into the top one.
TEST(Dimple, RoundsFollowTaperedWalls) {
  const double a = 10 * kPi / 180;
  struct Case {
    const char *name;
    Request q;
    double toolDepth;
  };
  const Case cases[] = {
      {"out of the face", {.taper = a}, 6},
      // (5 deep, the upright cup's rounds would meet and take its walls away.)
      {"into the face", {.dz = -1.0, .depth = 6, .taper = a}, 6},
      {"drawn cutout", {.dimple = 0, .taper = a}, 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Request q = c.q;
    q.roundsCode = kKrMDimpleMakeRounds, q.punch = 1.5, q.die = 1.5;
    Request upright = q;
    upright.taper = 0;
    const smfix::Plate plain = smfix::MakePlate(100, 100, 1), p = smfix::MakePlate(100, 100, 1);
    ASSERT_EQ(Form(plain.body, CircleOn(10, 0, 0, 1), upright), 0);
    const double before = kfix::Volume(p.body);
    ASSERT_EQ(Form(p.body, CircleOn(10, 0, 0, 1), q), 0);
    EXPECT_NEAR(kfix::Volume(p.body) - before,
                formedfig::TaperedCupChange(1, 10, c.toolDepth, a, 1.5, 1.5, q.dimple != 0), 1e-6);
    kfix::ExpectValid(p.body);
    EXPECT_EQ(kfix::SolidRegions(p.body), 1);
    EXPECT_EQ(ToriOf(p.body).size(), q.dimple ? 4u : 2u);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, p.body).size(), kfix::Ask(QZ_BODY_ask_faces, plain.body).size());
    std::vector<double> semiAngles;
    EXPECT_EQ(ConesOf(p.body, &semiAngles).size(), 2u);
  }
  // The section's figure of the upright rounded cup is the torus rings' (Pappus) figure.
  EXPECT_NEAR(formedfig::TaperedCupChange(1, 10, 6, 0, 1.5, 1.5, true), 195.974186, 1e-6);
}

// Tapers the walls cannot take fail the feature and leave the plate as it was.
TEST(Dimple, TaperTheWallsCannotTakeIsRefused) {
  struct Case {
    const char *name;
    double radius;
    Request q;
  };
  const Case cases[] = {
      {"a right angle", 10, {.taper = kPi / 2}},
      {"past a right angle", 10, {.taper = 2.0}},
      // The opening 10 + 6 tan a = 67 wide runs past the plate's edge at 50.
      {"opening past the plate's edge", 10, {.taper = 84 * kPi / 180}},
      // A drawn cutout of r 2, t 1: its inner walls cross before the hole (2 - sec a < 0).
      {"drawn cutout whose inner walls cross", 2, {.dimple = 0, .taper = 65 * kPi / 180}},
      {"the same into the face", 2, {.dimple = 0, .dz = -1.0, .taper = 65 * kPi / 180}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const smfix::Plate p = smfix::MakePlate(100, 100, 1);
    const double before = kfix::Volume(p.body);
    const size_t faces = kfix::Ask(QZ_BODY_ask_faces, p.body).size();
    EXPECT_EQ(Form(p.body, CircleOn(c.radius, 0, 0, 1), c.q), 900);
    EXPECT_NEAR(kfix::Volume(p.body), before, 1e-9);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, p.body).size(), faces);
    kfix::ExpectValid(p.body);
  }
  // Short of crossing (60 degrees, where sec a = 2 = r) the small cutout forms: the outer frustum
  // beyond the sheet less the inner one, its hole 2 - sec a = 0.06 wide at 59 degrees.
  const double a = 59 * kPi / 180, k = std::tan(a), s = 1 / std::cos(a);
  ExpectFormed({.dimple = 0, .taper = a}, [] { return CircleOn(2, 0, 0, 1); },
               Frustum(5, 2 + 5 * k, 2) - Frustum(6, 2 + 6 * k - s, 2 - s));
}

TEST(Dimple, SyncDataPairsTheWallsAcrossTheLayers) {
  for (int side : {kKrMDimpleOutsideDimension, kKrMDimpleInsideDimension}) {
    const smfix::Plate p = smfix::MakePlate(100, 100, 1);
    const double direction[3] = {0, 0, 1};
    int detail = 0;
    TWSMSyncData sync;
    ASSERT_EQ(KrMCreateDimpleDrawnCutout({.part = p.body,
                                          .profile = CircleOn(10, 0, 0, 1),
                                          .thickness = 1.0,
                                          .depth = 5.0,
                                          .dimensionSide = side,
                                          .featureId = 0,
                                          .errorDetail = &detail,
                                          .computeVersion = 2,
                                          .direction = direction,
                                          .syncData = &sync}),
              0);
    EXPECT_EQ(detail, 0);
    EXPECT_EQ(sync.words[TWSMSyncFeatureCodeWord], kKrMDimpleFeature);
    EXPECT_EQ(sync.value, side == kKrMDimpleOutsideDimension ? 2 : 1);
    // One entry per wall pair, the layer-1 face to its layer-2 twin: the inner wall to the outer
    // (r 9 -> 10 dimensioned outside, 10 -> 11 inside) and the inner bottom (z 5) to the outer (z 6).
    const double inner = side == kKrMDimpleOutsideDimension ? 9 : 10;
    const std::vector<QZ_tag_t> innerWall = CylindersOfRadius(p.body, inner),
                                outerWall = CylindersOfRadius(p.body, inner + 1);
    ASSERT_EQ(innerWall.size(), 1u);
    ASSERT_EQ(outerWall.size(), 1u);
    const std::map<TWSMFaceSet, TWSMFaceSet> expected{
        {{static_cast<int>(innerWall[0])}, {static_cast<int>(outerWall[0])}},
        {{static_cast<int>(kbt::FaceAt(p.body, 2, 5))}, {static_cast<int>(kbt::FaceAt(p.body, 2, 6))}}};
    EXPECT_EQ(sync.layerFaceMap, expected);
  }
}

TEST(Dimple, FailuresLeaveThePlate) {
  // A profile across two coplanar faces of the top: no one face holds it.
  const smfix::Plate p = smfix::MakePlate(100, 100, 1);
  kbt::Imprint(p.top, kbt::Line(0, -50, 1, 0, 1, 0), 0, 100);
  const double before = kfix::Volume(p.body);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, p.body).size();
  const double direction[3] = {0, 0, 1};
  int detail = 0;
  EXPECT_EQ(KrMCreateDimpleDrawnCutout({.part = p.body,
                                        .profile = kbt::SheetZ(10, 10, 0, 0, 1),
                                        .thickness = 1.0,
                                        .depth = 5.0,
                                        .errorDetail = &detail,
                                        .direction = direction}),
            static_cast<int>(0x80004005));
  EXPECT_EQ(detail, kKrMDimpleDetailSheetFaces);
  // Through the export: 900, the part as it was, and nothing written on the host's standard
  // output (the failure's message goes to standard error); also for a profile drawn 20 above the
  // plate, which no face holds.
  {
    CTWStreamCapture out(1);
    EXPECT_EQ(Form(p.body, kbt::SheetZ(10, 10, 0, 0, 1), {}), 900);
    EXPECT_EQ(Form(p.body, CircleOn(10, 0, 0, 21), {}), 900);
    EXPECT_EQ(out.Text(), "");
  }
  EXPECT_NEAR(kfix::Volume(p.body), before, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, p.body).size(), faces);
  const double nan = std::nan("");
  const double bad[3] = {nan, 0, 0};
  EXPECT_NE(ZB_api_create_DimpleDrawnCutout(1, p.body, kbt::SheetZ(10, 10, 20, 0, 1), bad, 0, 1.0, 5.0, 0, 0, 0, 0,
                                            4, 0, 0, 0, 0, 2),
            0);
  EXPECT_NEAR(kfix::Volume(p.body), before, 1e-9);
}

// On the flanged tray (its +x bend from x = 100) a circle of radius 9 pressed 6 down: a cup that
// reaches the bend line, touching it (centre x 91) or 1e-6 over it, is refused with the tray and the
// session as they were (1e-6 over, both kinds were built 2.4 short of their volume and the tray then
// could not be laid flat). 1e-4 short of it the dimple adds 2 pi 8 T (d - T) and the tray
// unbends and rebends to that volume, faces and box.
TEST(Dimple, ACupReachingABendIsRefused) {
  const smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_EQ(tray.status, 0);
  const double down[3] = {0, 0, -1};
  auto press = [&](int32_t dimple, QZ_tag_t circle) {
    return ZB_api_create_DimpleDrawnCutout(dimple, tray.body, circle, down, 0, 2, 6, 0, 0, 0, 0, 4, 0, 0, 0, 0, 2);
  };
  std::vector<refusals::Row> rows;
  for (const auto &[dimple, x] : {std::pair<int32_t, double>{1, 91 + 1e-6}, {0, 91 + 1e-6}, {1, 91}}) {
    const QZ_tag_t circle = CircleOn(9, x, 0, 2);
    rows.push_back({(dimple ? "dimple at x " : "drawn cutout at x ") + std::to_string(x),
                    [&press, dimple, circle] { return press(dimple, circle); }});
  }
  refusals::ExpectRefused(tray.body, rows);
  const double before = kfix::Volume(tray.body);
  ASSERT_EQ(press(1, CircleOn(9, 91 - 1e-4, 0, 2)), 0);
  EXPECT_NEAR(kfix::Volume(tray.body) - before, 2 * kPi * 8 * 2 * 4, 1e-6);
  formedtest::ExpectTrayRoundTrip(tray, 2);
}

}  // namespace

}  // namespace dimple_test
