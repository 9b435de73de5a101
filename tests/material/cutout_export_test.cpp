// Cutouts and protrusions through the exports: holes through a sheet-metal plate (normal and
// tilted, with and without the sheet-metal mode), base extrusions, secondary tabs, and the
// roll-back of a failed request. Volumes are checked against their closed forms. The straight-
// through test by boxes is compared with the imprint's on the same cutouts.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "kernelaccess/library_shortcuts.h"
#include "model_snapshot.h"
#include "refusal_rows.h"
#include "material/protrusion_driver.h"
#include "moniker/material_services.h"
#include "sheetmetal_fixtures.h"
#include "shortcut_ways.h"
#include "tinsmith/zb_api.h"

namespace cutout_export_test {

namespace {

using namespace kfix;
using kbt::Area;
using kbt::PolylineWire;
using ktest::Box;
using ktest::FaceOfClass;

constexpr double kPi = 3.141592653589793;
constexpr double kVolumeTol = 1e-3;
const double kCos30 = std::cos(kPi / 6), kSin30 = std::sin(kPi / 6);

// A circle of radius r centred at c in the plane with normal n.
QZ_tag_t Circle(double r, const double c[3], const double n[3]) {
  const double x[3] = {n[2], 0, -n[0]};  // in the plane for normals in the xz plane
  const QZ_AXIS2_sf_t basis{{{c[0], c[1], c[2]}}, {{n[0], n[1], n[2]}}, {{x[0], x[1], x[2]}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_circle(r, &basis, &sheet), 0);
  return sheet;
}

QZ_tag_t Rectangle(double w, double d, double cx, double cy, double z) {
  const QZ_AXIS2_sf_t basis{{{cx, cy, z}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(w, d, &basis, &sheet), 0);
  return sheet;
}

struct CutRequest {
  std::vector<int32_t> profiles;
  double plane[6];
  int32_t extent = 13;
  int32_t side = 1;
  double distance = 0;
  int32_t sheetMetalMode = 1;
  int32_t extensionMode = 4;
  int32_t secondExtent = 0;
  int32_t secondSide = 0;
  double secondDistance = 0;
};

int32_t Cut(int32_t *body, const CutRequest &c) {
  return ZB_api_create_normal_cutout(body, static_cast<int32_t>(c.profiles.size()), c.profiles.data(), c.plane,
                                     c.extensionMode, c.sheetMetalMode, 0, 0, nullptr, nullptr, nullptr, nullptr,
                                     c.extent, c.side, c.distance, c.secondExtent, c.secondSide, c.secondDistance, 0.0,
                                     44, 0.0, 44, nullptr, nullptr, 20, -1);
}

// A one-profile request of the protrusion driver, cutting down (against the normal) from the
// profile's plane z = planeZ; built in place, as the request points into it.
struct DriverRequest {
  KrMProfileRecord profile;
  KrMProfilePlane plane;
  int target = 0, errorCode = 0;
  KrMProtrusionData q;
  DriverRequest(int body, int sheet, double planeZ, int extent, int sheetMetalMode)
      : plane{{0, 0, planeZ}, {0, 0, 1}, {1, 0, 0}}, target(body) {
    profile.sheet = sheet;
    q.target = &target;
    q.profileCount = 1;
    q.profiles = &profile;
    q.plane = &plane;
    q.extent = extent;
    q.side = KrMSideAgainst;
    q.extensionMode = 4;
    q.sheetMetalMode = sheetMetalMode;
    q.errorCode = &errorCode;
  }
  DriverRequest(const DriverRequest &) = delete;
  DriverRequest &operator=(const DriverRequest &) = delete;
};

class Cutout : public ::testing::Test {
 protected:
  void TearDown() override { QZ_TEST_clear_failures(); }
};

// A circle of radius 2.5 on the top of the 100 x 60 x 2 plate, cut straight down: every extent
// and side that reaches through removes pi r^2 t, with walls along the normal.
TEST_F(Cutout, NormalHoleRemovesCylinderThroughThickness) {
  const double r = 2.5, t = 2.0, expected = kPi * r * r * t;
  struct Case {
    const char *name;
    int32_t extent, side;
    double distance;
    int32_t sheetMetalMode;
  } cases[] = {
      {"finite down, sheet-metal mode", 13, 1, 2.0, 1},
      {"finite down, beyond the plate", 13, 1, 5.0, 1},
      {"through one side", 14, 1, 0.0, 1},
      {"through both sides", 14, 6, 0.0, 1},
      {"through, second variant", 16, 1, 0.0, 1},
      {"symmetric, 3 each way", 72, 3, 3.0, 1},
      {"finite down, plain subtraction", 13, 1, 5.0, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    smfix::Plate p = smfix::MakePlate(100, 60, t);
    const double before = Volume(p.body);
    const double c[3] = {10, 5, t}, n[3] = {0, 0, 1};
    CutRequest req;
    req.profiles = {Circle(r, c, n)};
    const double plane[6] = {0, 0, t, 0, 0, 1};
    std::copy(plane, plane + 6, req.plane);
    req.extent = k.extent;
    req.side = k.side;
    req.distance = k.distance;
    req.sheetMetalMode = k.sheetMetalMode;
    int32_t body = p.body;
    ASSERT_EQ(Cut(&body, req), 0);
    EXPECT_EQ(body, p.body);
    EXPECT_NEAR(before - Volume(body), expected, kVolumeTol);
    // One cylindrical wall face, plus the plate's six faces.
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, body).size(), 7u);
    const QZ_BOX_t box = Box(FaceOfClass(body, QZ_CLASS_cyl));
    EXPECT_NEAR(box.coord[0], c[0] - r, 1e-6);
    EXPECT_NEAR(box.coord[3], c[0] + r, 1e-6);
  }
}

// A 3 x 3 grid of circles of radius 2.5 cut through the 100 x 60 x 2 plate by one cutout, the
// profile on the top, above it or halfway down: nine walls and nine times pi r^2 t removed, the
// same as one hole at a time.
TEST_F(Cutout, GridOfHolesInOneCutout) {
  const double r = 2.5, t = 2.0;
  const int n = 3;
  for (const double z : {t, t + 3, t / 2}) {
    SCOPED_TRACE("profile at z = " + std::to_string(z));
    smfix::Plate p = smfix::MakePlate(100, 60, t);
    const double before = Volume(p.body);
    CutRequest req;
    const double normal[3] = {0, 0, 1};
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const double c[3] = {-30.0 + 30 * i, -15.0 + 15 * j, z};
        req.profiles.push_back(Circle(r, c, normal));
      }
    const double plane[6] = {0, 0, z, 0, 0, 1};
    std::copy(plane, plane + 6, req.plane);
    req.extent = 14;
    req.side = 6;
    int32_t body = p.body;
    ASSERT_EQ(Cut(&body, req), 0);
    EXPECT_NEAR(before - Volume(body), n * n * kPi * r * r * t, kVolumeTol);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, body).size(), 6u + n * n);
    ExpectValid(body);
  }
}

// A 6 x 6 grid of circles cut through the 100 x 60 x 2 plate one cutout at a time, as a host adds
// holes one by one: each cut removes exactly pi r^2 t (to 1e-9 of the plate) from a face that
// already holds the earlier holes, and the part ends as the kernel's general paths alone make it.
TEST_F(Cutout, ManyCutoutsInARowEachRemoveTheirHole) {
  const double r = 2.5, t = 2.0;
  const int n = 6;
  std::vector<double> volumes[2];
  size_t faces[2] = {0, 0};
  struct ShortcutsBackOn {
    ~ShortcutsBackOn() { QZ_TEST_general_paths_only(QZ_LOGICAL_false); }
  } back_on;
  for (const bool general : {false, true}) {
    SCOPED_TRACE(general ? "general paths only" : "shortcuts on");
    QZ_TEST_general_paths_only(general ? QZ_LOGICAL_true : QZ_LOGICAL_false);
    smfix::Plate p = smfix::MakePlate(100, 60, t);
    int32_t body = p.body;
    double before = Volume(body);
    const double plane[6] = {0, 0, t, 0, 0, 1};
    const double normal[3] = {0, 0, 1};
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const double c[3] = {-40.0 + 16 * i, -25.0 + 10 * j, t};
        CutRequest req;
        req.profiles = {Circle(r, c, normal)};
        std::copy(plane, plane + 6, req.plane);
        req.extent = 14;
        req.side = 6;
        ASSERT_EQ(Cut(&body, req), 0) << i << " " << j;
        const double after = Volume(body);
        EXPECT_NEAR(before - after, kPi * r * r * t, 1e-9 * before) << i << " " << j;
        volumes[general].push_back(after);
        before = after;
      }
    EXPECT_EQ(body, p.body);
    faces[general] = Ask(QZ_BODY_ask_faces, body).size();
    EXPECT_EQ(faces[general], 6u + n * n);
    ExpectValid(body);
  }
  ASSERT_EQ(volumes[0].size(), volumes[1].size());
  for (size_t k = 0; k < volumes[0].size(); ++k) EXPECT_NEAR(volumes[0][k], volumes[1][k], 1e-9 * volumes[1][k]);
}

// One cutout of several profiles leaves the plate as one cutout per profile does: the same
// volume (to 1e-9 of the plate, and against pi r^2 t per circle and w d t per rectangle), the same
// faces where they were, carrying the same attributes. Profiles apart, and two that overlap (the
// second is cut after the first, through the layers); every extent that cuts through; and the
// joint subtraction refused once, when each hole is cut on its own.
TEST_F(Cutout, SeveralProfilesCutAsOneCutoutPerProfile) {
  const double r = 2.5, t = 2.0, normal[3] = {0, 0, 1};
  struct Case {
    const char *name;
    int32_t extent, side;
    double distance;
    bool overlapping, refuseJointCut;
  } cases[] = {
      {"through one side", 14, 1, 0.0, false, false},      {"through both sides", 14, 6, 0.0, false, false},
      {"finite, beyond the plate", 13, 1, 5.0, false, false}, {"through all", 16, 1, 0.0, false, false},
      {"through one side, overlapping", 14, 1, 0.0, true, false},
      {"through both sides, overlapping", 14, 6, 0.0, true, false},
      {"through one side, joint cut refused", 14, 1, 0.0, false, true},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    auto profiles = [&] {
      std::vector<int32_t> out;
      const double apart[][2] = {{-30, -15}, {0, -15}, {30, -15}, {-30, 15}, {0, 15}};
      const double overlapping[][2] = {{-30, -15}, {-27, -15}, {0, 15}, {30, 15}, {-30, 15}};
      for (const auto &xy : k.overlapping ? overlapping : apart) {
        const double c[3] = {xy[0], xy[1], t};
        out.push_back(Circle(r, c, normal));
      }
      out.push_back(Rectangle(6, 4, 30, 15 * (k.overlapping ? -1 : 1), t));
      return out;
    };
    CutRequest req;
    const double plane[6] = {0, 0, t, 0, 0, 1};
    std::copy(plane, plane + 6, req.plane);
    req.extent = k.extent;
    req.side = k.side;
    req.distance = k.distance;
    smfix::Plate together = smfix::MakePlate(100, 60, t), apart = smfix::MakePlate(100, 60, t);
    const double before = Volume(together.body);
    req.profiles = profiles();
    if (k.refuseJointCut) {
      ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:status", QZ_boolean_result_failed_c), 0);
    }
    int32_t body = together.body;
    ASSERT_EQ(Cut(&body, req), 0);
    QZ_TEST_clear_failures();
    for (int32_t profile : profiles()) {
      req.profiles = {profile};
      body = apart.body;
      ASSERT_EQ(Cut(&body, req), 0);
    }
    const double cutTogether = Volume(together.body), cutApart = Volume(apart.body);
    EXPECT_NEAR(cutTogether, cutApart, 1e-9 * before);
    if (!k.overlapping) {
      EXPECT_NEAR(before - cutTogether, (5 * kPi * r * r + 24) * t, 1e-9 * before);
    }
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, together.body).size(), Ask(QZ_BODY_ask_faces, apart.body).size());
    const auto placesTogether = snap::FacesByPlace(together.body), placesApart = snap::FacesByPlace(apart.body);
    EXPECT_EQ(placesTogether.size(), placesApart.size());
    for (const auto &[place, attributes] : placesTogether) {
      const auto other = placesApart.find(place);
      ASSERT_NE(other, placesApart.end()) << "a face at x " << place[0] * 1e-6 << ", y " << place[1] * 1e-6;
      EXPECT_EQ(attributes, other->second) << "the face at x " << place[0] * 1e-6 << ", y " << place[1] * 1e-6;
    }
    ExpectValid(together.body);
  }
}

// Holes held for one joint cut that fails, of which the first then cannot be cut on its own either
// (its direct cut and its layer cut refused): the whole cutout fails, 900, with the plate as it was
// and nothing left behind.
TEST_F(Cutout, SeveralProfilesFailingTogetherLeaveThePlate) {
  smfix::Plate p = smfix::MakePlate(100, 60, 2);
  const double normal[3] = {0, 0, 1};
  CutRequest req;
  for (const double x : {-30.0, 0.0, 30.0}) {
    const double c[3] = {x, 0, 2};
    req.profiles.push_back(Circle(2.5, c, normal));
  }
  const double plane[6] = {0, 0, 2, 0, 0, 1};
  std::copy(plane, plane + 6, req.plane);
  req.extent = 14;
  const snap::Part plate = snap::Take(p.body);
  const QZ_tag_t since = snap::HighestTag();
  for (int i = 0; i < 2; ++i)  // the joint cut, then the first hole's direct cut
    ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:status", QZ_boolean_result_failed_c), 0);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_make_sheet_body", QZ_ERROR_modelling_failure), 0);  // its layer cut
  int32_t body = p.body;
  EXPECT_EQ(Cut(&body, req), 900);
  QZ_TEST_clear_failures();
  EXPECT_EQ(body, p.body);
  EXPECT_EQ(snap::Diff(plate, snap::Take(p.body)), "");
  EXPECT_EQ(snap::AliveSince(since), std::vector<QZ_tag_t>{});
}

// The box of the hole's edges in a face of the 100 x 60 plate (its outer edges left out).
QZ_BOX_t HoleBox(QZ_tag_t face) {
  QZ_BOX_t hole{{1e9, 1e9, 1e9, -1e9, -1e9, -1e9}};
  for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, face)) {
    const QZ_BOX_t b = Box(e);
    if (b.coord[3] - b.coord[0] > 20 || b.coord[4] - b.coord[1] > 20) continue;
    for (int k = 0; k < 3; ++k) {
      hole.coord[k] = std::min(hole.coord[k], b.coord[k]);
      hole.coord[k + 3] = std::max(hole.coord[k + 3], b.coord[k + 3]);
    }
  }
  return hole;
}

// A circle in a plane tilted by 30 degrees: the sheet-metal cut keeps its walls along the plate's
// normal and removes t times the union of the two ellipses where the tool meets the layers, so
// both layers show that union, 2r/cos30 + t tan30 long; the plain subtraction (finite) and the
// through cuts without the sheet-metal mode keep the oblique cylinder as the wall and remove its
// share of the plate, pi r^2 t / cos 30, the bottom's ellipse (2r/cos30 long) shifted by t tan30
// from the top's.
TEST_F(Cutout, TiltedHoleAcrossThickness) {
  const double r = 2.5, t = 2.0, oblique = kPi * r * r * t / kCos30;
  const double ellipse = 2 * r / kCos30, shift = t * kSin30 / kCos30;
  struct Case {
    int32_t mode, extent;
    double expected, length, offset;
  } cases[] = {{1, 13, 56.815, ellipse + shift, 0},
               {0, 13, oblique, ellipse, shift},
               {0, 14, oblique, ellipse, shift},
               {0, 16, oblique, ellipse, shift}};
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << k.mode << ", extent " << k.extent);
    smfix::Plate p = smfix::MakePlate(100, 60, t);
    const double before = Volume(p.body);
    const double n[3] = {kSin30, 0, kCos30}, c[3] = {5 * kSin30, 0, 5 * kCos30};
    CutRequest req;
    req.profiles = {Circle(r, c, n)};
    const double plane[6] = {c[0], c[1], c[2], n[0], n[1], n[2]};
    std::copy(plane, plane + 6, req.plane);
    req.extent = k.extent;
    req.side = 1;
    req.distance = k.extent == 13 ? 12 : 0;
    req.sheetMetalMode = k.mode;
    int32_t body = p.body;
    ASSERT_EQ(Cut(&body, req), 0);
    EXPECT_EQ(body, p.body);
    EXPECT_NEAR(before - Volume(body), k.expected, kVolumeTol);
    ExpectValid(body);
    ASSERT_TRUE(Alive(p.top) && Alive(p.bottom));
    const QZ_BOX_t top = HoleBox(p.top), bottom = HoleBox(p.bottom);
    for (const QZ_BOX_t &b : {top, bottom}) {
      EXPECT_NEAR(b.coord[3] - b.coord[0], k.length, 1e-6);
      EXPECT_NEAR(b.coord[4] - b.coord[1], 2 * r, 1e-6);
    }
    EXPECT_NEAR(top.coord[0] - bottom.coord[0], k.offset, 1e-6);
  }
}

// A base feature: the rectangle 20 x 10 extruded symmetrically 20 in all (extent 13) or 10 each
// way (extent 72) becomes the body, z from -10 to 10.
TEST_F(Cutout, SymmetricBaseExtrusion) {
  struct Case {
    int32_t extent;
    double distance;
  } cases[] = {{13, 20.0}, {72, 10.0}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.extent);
    CutRequest req;
    req.profiles = {Rectangle(20, 10, 0, 0, 0)};
    const double plane[6] = {0, 0, 0, 0, 0, 1};
    std::copy(plane, plane + 6, req.plane);
    req.extent = k.extent;
    req.side = 3;
    req.distance = k.distance;
    req.sheetMetalMode = 0;
    int32_t body = 0;
    ASSERT_EQ(Cut(&body, req), 0);
    ASSERT_NE(body, 0);
    EXPECT_EQ(TypeOf(body), QZ_BODY_type_solid_c);
    EXPECT_NEAR(Volume(body), 4000.0, kVolumeTol);
    const QZ_BOX_t box = Box(body);
    EXPECT_NEAR(box.coord[2], -10.0, 1e-6);
    EXPECT_NEAR(box.coord[5], 10.0, 1e-6);
  }
}

// A closed rectangle 20 x 30 against the plate's edge, swept by the thickness, joins the plate.
TEST_F(Cutout, SecondaryTabFromClosedProfile) {
  smfix::Plate p = smfix::MakePlate(100, 60, 2);
  const int32_t profile = Rectangle(20, 30, 60, 0, 0);
  int32_t body = p.body;
  ASSERT_EQ(ZB_api_sec_tab_closed_profile(&body, profile, p.bottom, 0, 0, 1, 2.0), 0);
  EXPECT_NEAR(Volume(body), 13200.0, kVolumeTol);
  EXPECT_FALSE(Alive(profile));
}

// A tab drawn apart from the plate is still added: the part keeps the plate and the tab, and no
// piece is left beside it.
TEST_F(Cutout, SecondaryTabApartFromThePlateStaysInThePart) {
  QZ_tag_t partition = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  smfix::Plate p = smfix::MakePlate(100, 60, 2);
  const size_t bodiesBefore = Ask(QZ_PARTITION_ask_bodies, partition).size();
  const int32_t profile = Rectangle(20, 30, 80, 0, 0);
  int32_t body = p.body;
  ASSERT_EQ(ZB_api_sec_tab_closed_profile(&body, profile, p.bottom, 0, 0, 1, 2.0), 0);
  EXPECT_EQ(body, p.body);
  EXPECT_NEAR(Volume(body), 12000.0 + 20 * 30 * 2, kVolumeTol);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, body).size(), 12u);
  EXPECT_NEAR(Box(body).coord[3], 90, 1e-9);
  EXPECT_FALSE(Alive(profile));
  EXPECT_EQ(Ask(QZ_PARTITION_ask_bodies, partition).size(), bodiesBefore);
}

// A finite cutout that misses the plate leaves it exactly as it was; the request succeeds with
// the warning that the feature left no trace (137).
TEST_F(Cutout, MissingFiniteCutLeavesPlateAndWarns) {
  const double c[3] = {200, 0, 2}, n[3] = {0, 0, 1};
  for (int32_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    smfix::Plate p = smfix::MakePlate(100, 60, 2);
    const double before = Volume(p.body);
    const size_t faces = Ask(QZ_BODY_ask_faces, p.body).size();
    DriverRequest r(p.body, Circle(2.5, c, n), 2, KrMExtentFinite, mode);
    r.q.distance = 5;
    EXPECT_EQ(KrMProtrusionFunction(r.q), 0);
    EXPECT_EQ(r.errorCode, KrMNoChangeWarning);
    EXPECT_EQ(r.target, p.body);
    EXPECT_NEAR(Volume(p.body), before, 1e-9);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, p.body).size(), faces);
    EXPECT_EQ(r.profile.sheet, 0);
  }
}

// The feature-face check at the end of a request: a feature with an oid must find the faces
// named for it (else it warns that it left no trace, 137); one without an oid is not looked up by
// name. Both cut the same hole, with and without the sheet-metal mode.
TEST_F(Cutout, HoleWithOrWithoutOidCutsAlikeAndNamesItsWall) {
  constexpr double r = 2.5, t = 2.0;
  constexpr int kOid = 7;
  const double c[3] = {10, 5, t}, n[3] = {0, 0, 1};
  struct Case {
    int oid;
    int sheetMetalMode;
  } cases[] = {{-1, 1}, {kOid, 1}, {-1, 0}, {kOid, 0}};
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "oid " << k.oid << " mode " << k.sheetMetalMode);
    smfix::Plate p = smfix::MakePlate(100, 60, t);
    const double before = Volume(p.body);
    DriverRequest req(p.body, Circle(r, c, n), t, KrMExtentThrough, k.sheetMetalMode);
    req.q.oid = k.oid;
    ASSERT_EQ(KrMProtrusionFunction(req.q), 0);
    EXPECT_EQ(req.errorCode, 0);  // no 137: the hole is the feature's trace
    EXPECT_EQ(req.target, p.body);
    EXPECT_NEAR(before - Volume(p.body), kPi * r * r * t, kVolumeTol);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, p.body).size(), 7u);
    // The wall carries the oid it was cut with, and nothing carries one it was not cut with.
    TAG_LIST named;
    ASSERT_EQ(KrMMNKRGetAllFacesOfFeatureWithOid(p.body, kOid, &named), 0);
    EXPECT_EQ(named.valid_count() > 0, k.oid == kOid);
  }
}

// Unknown side codes are refused before the profile moves; the model is untouched.
TEST_F(Cutout, UnknownSideCodeIsRefused) {
  smfix::Plate p = smfix::MakePlate(100, 60, 2);
  const double c[3] = {0, 0, 2}, n[3] = {0, 0, 1};
  const int32_t profile = Circle(2.5, c, n);
  const QZ_BOX_t before = Box(profile);
  CutRequest req;
  req.profiles = {profile};
  const double plane[6] = {0, 0, 2, 0, 0, 1};
  std::copy(plane, plane + 6, req.plane);
  req.side = 9;
  req.distance = 5;
  int32_t body = p.body;
  EXPECT_EQ(Cut(&body, req), 900);
  ASSERT_TRUE(Alive(profile));
  EXPECT_NEAR(Box(profile).coord[2], before.coord[2], 1e-12);
}

}  // namespace

namespace {

// A circle of radius 0.5 on the bend's bisector at mid-width, cut through all across the
// L-bracket's bend. Both modes take I = the integral of 2 sqrt(r^2 - sin^2 th) over |th| <= 30
// degrees from the radius-1 bend face. The sheet-metal cut keeps its walls radial: it takes 2I
// from the radius-2 face and removes 1.5 I. Without the sheet-metal mode the tool's cylinder stays
// the wall: it takes the integral of 2R sqrt(r^2 - R^2 sin^2 th), R = 2, from the radius-2 face and
// removes the integral of 2 sqrt(r^2 - u^2) (sqrt(4 - u^2) - sqrt(1 - u^2)) over |u| <= r.
TEST_F(Cutout, ThroughAllAcrossBend) {
  const double inner = 0.8125978;
  struct Case {
    const char *name;
    int32_t sheetMetalMode;
    double outer, outerTol, removed, removedTol;
  } cases[] = {
      // The kernel's volume integration runs a fixed rule over the radial B-spline wall and reads
      // 0.4% high (exactly 1.5 I with an adaptive rule); the face areas hold the geometry.
      {"radial walls", 1, 2 * inner, 1e-5, 1.5 * inner, 6e-3},
      // The hole's edge on the radius-2 face is a fitted B-curve (1.4e-4 of area here), and the
      // fixed rule reads the volume 2e-4 high.
      {"tool walls", 0, 0.7916828, 5e-4, 0.7984068, 5e-4},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    smfix::LBracket l = smfix::MakeLBracket();
    const double before = Volume(l.body);
    const double innerBefore = Area(l.innerBend), outerBefore = Area(l.outerBend);
    const double s = std::sqrt(0.5), n[3] = {s, 0, -s};
    const double c[3] = {4 * s, 5, 2 - 4 * s};
    CutRequest req;
    req.profiles = {Circle(0.5, c, n)};
    const double plane[6] = {c[0], c[1], c[2], n[0], n[1], n[2]};
    std::copy(plane, plane + 6, req.plane);
    req.extent = 14;
    req.side = 1;
    req.sheetMetalMode = k.sheetMetalMode;
    int32_t body = l.body;
    ASSERT_EQ(Cut(&body, req), 0);
    ASSERT_TRUE(Alive(l.innerBend) && Alive(l.outerBend));
    EXPECT_NEAR(innerBefore - Area(l.innerBend), inner, 1e-5);
    EXPECT_NEAR(outerBefore - Area(l.outerBend), k.outer, k.outerTol);
    EXPECT_NEAR(before - Volume(body), k.removed, k.removedTol);
    ExpectValid(body);
  }
}

}  // namespace

namespace {

// A target or profile tag that names no live body: 900 before any work, the plate and the
// profile as they were and nothing new left. The same request with good tags cuts the hole.
TEST_F(Cutout, TargetAndProfilesMustBeLiveBodies) {
  smfix::Plate p = smfix::MakePlate(100, 60, 2);
  const double c[3] = {10, 5, 2}, n[3] = {0, 0, 1};
  const QZ_tag_t profile = Circle(2.5, c, n);
  QZ_tag_t gone = MakeBox();
  ASSERT_EQ(QZ_ENTITY_delete(1, &gone), 0);
  QZ_tag_t partition = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  const QZ_tag_t profileFace = Ask(QZ_BODY_ask_faces, profile).front();
  struct Row {
    const char *name;
    int32_t target, profile;
  };
  const Row rows[] = {{"target deleted", gone, profile},         {"target INT_MIN", INT_MIN, profile},
                      {"target a face", p.top, profile},          {"target the partition", partition, profile},
                      {"profile deleted", p.body, gone},          {"profile INT_MAX", p.body, INT_MAX},
                      {"profile a face", p.body, profileFace},    {"profile the partition", p.body, partition}};
  const snap::Part plate = snap::Take(p.body), sheet = snap::Take(profile);
  const QZ_tag_t since = snap::HighestTag();
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    CutRequest req;
    req.profiles = {r.profile};
    const double plane[6] = {0, 0, 2, 0, 0, 1};
    std::copy(plane, plane + 6, req.plane);
    req.extent = 14;
    int32_t body = r.target;
    EXPECT_EQ(Cut(&body, req), 900);
    EXPECT_EQ(body, r.target);
    EXPECT_EQ(snap::Diff(plate, snap::Take(p.body)), "");
    EXPECT_EQ(snap::Diff(sheet, snap::Take(profile)), "");
    EXPECT_EQ(snap::AliveSince(since), std::vector<QZ_tag_t>{});
  }
  CutRequest req;
  req.profiles = {profile};
  const double plane[6] = {0, 0, 2, 0, 0, 1};
  std::copy(plane, plane + 6, req.plane);
  req.extent = 14;
  int32_t body = p.body;
  ASSERT_EQ(Cut(&body, req), 0);
  EXPECT_NEAR(plate.volume - Volume(body), kPi * 2.5 * 2.5 * 2, kVolumeTol);
}

// A from-to cutout through the export: the disc cut between two planes takes pi r^2 t out of the
// plate, from its top plane to its bottom plane without the sheet-metal mode, and through the
// thickness between planes above and below it with that mode; a limit that cannot be resolved, a
// plane without a normal and two planes that coincide answer 900 and leave the plate as it was.
TEST_F(Cutout, FromToBetweenPlanesCutsThroughTheExport) {
  const double c[3] = {10, 5, 2}, n[3] = {0, 0, 1};
  const double plane[6] = {0, 0, 2, 0, 0, 1};
  const struct {
    int32_t sheetMetalMode;
    double from[6], to[6];
  } cases[] = {{0, {0, 0, 2, 0, 0, 1}, {0, 0, 0, 0, 0, -1}}, {1, {0, 0, 3, 0, 0, 1}, {0, 0, -1, 0, 0, 1}}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.sheetMetalMode);
    const int32_t sheetMetalMode = k.sheetMetalMode;
    const double *from = k.from, *to = k.to;
    smfix::Plate p = smfix::MakePlate(100, 60, 2);
    const double before = Volume(p.body);
    std::vector<int32_t> profiles{Circle(2.5, c, n)};
    int32_t body = p.body;
    EXPECT_EQ(ZB_api_create_normal_cutout(&body, 1, profiles.data(), plane, 4, sheetMetalMode, 0, 0, nullptr, nullptr,
                                          from, to, 15, 1, 0.0, 0, 0, 0.0, 0.0, 44, 0.0, 44, nullptr, nullptr, 20, -1),
              0);
    EXPECT_NEAR(before - Volume(body), kPi * 2.5 * 2.5 * 2, kVolumeTol);
  }
  smfix::Plate p = smfix::MakePlate(100, 60, 2);
  const double before = Volume(p.body);
  std::vector<int32_t> profiles{Circle(2.5, c, n)};
  int32_t body = p.body;
  EXPECT_EQ(ZB_api_create_normal_cutout(&body, 1, profiles.data(), plane, 4, 1, 0, 0, nullptr, nullptr, nullptr,
                                        nullptr, 15, 1, 0.0, 0, 0, 0.0, 0.0, 44, 0.0, 44, nullptr, nullptr, 20, -1),
            900);
  EXPECT_NEAR(Volume(p.body), before, 1e-9);
  // A plane without a normal, or two planes that coincide, bound nothing: 900, the plate kept.
  const double zero[6] = {0, 0, 1, 0, 0, 0}, mid[6] = {0, 0, 1, 0, 0, 1};
  const std::pair<const double *, const double *> bad[] = {{zero, mid}, {mid, zero}, {mid, mid}};
  for (const auto &[f, t] : bad) {
    std::vector<int32_t> disc{Circle(2.5, c, n)};
    body = p.body;
    EXPECT_EQ(ZB_api_create_normal_cutout(&body, 1, disc.data(), plane, 4, 0, 0, 0, nullptr, nullptr, f, t, 15, 1, 0.0,
                                          0, 0, 0.0, 0.0, 44, 0.0, 44, nullptr, nullptr, 20, -1),
              900);
    EXPECT_NEAR(Volume(p.body), before, 1e-9);
    ExpectValid(p.body);
  }
}

// Cuts that take nothing away are refused with the plate and the session as they were, in either
// mode: a from-to between planes that both lie off the plate (above it, below it, one 1e-6 clear
// of its top), a from-to from the top face to itself, and a disc of radius 2e-6 (below the
// smallest size) under every extent. In plain mode the from-to off the plate answered 0 having cut
// nothing and the one from the top face to itself cut through the plate; the sheet-metal from-to
// of the small disc answered 0 with the plate turned into the disc's 2e-6 cylinder.
TEST_F(Cutout, CutsThatTakeNothingAreRefused) {
  const smfix::Plate p = smfix::MakePlate(100, 60, 2);
  const int32_t target = p.body;
  struct Limits {
    const char *name;
    double from[6], to[6];
  };
  const Limits off[] = {{"above", {0, 0, 10, 0, 0, 1}, {0, 0, 5, 0, 0, 1}},
                        {"below", {0, 0, -5, 0, 0, 1}, {0, 0, -10, 0, 0, 1}},
                        {"1e-6 clear of the top", {0, 0, 3, 0, 0, 1}, {0, 0, 2 + 1e-6, 0, 0, 1}}};
  const double plane[6] = {0, 0, 2, 0, 0, 1}, through[2][6] = {{0, 0, 3, 0, 0, 1}, {0, 0, -1, 0, 0, 1}};
  const double c[3] = {10, 5, 2}, n[3] = {0, 0, 1};
  // Each row's disc is made before the row: a refused request leaves it to the host.
  auto cut = [=](QZ_tag_t disc, int32_t mode, int32_t extent, const double *from, const double *to) {
    std::vector<int32_t> profiles{static_cast<int32_t>(disc)};
    int32_t body = target;
    return ZB_api_create_normal_cutout(&body, 1, profiles.data(), plane, 4, mode, 0, 0, nullptr, nullptr, from, to,
                                       extent, 1, 2.0, 0, 0, 0.0, 0.0, 44, 0.0, 44, nullptr, nullptr, 20, -1);
  };
  std::vector<refusals::Row> rows;
  for (int32_t mode : {0, 1}) {
    const std::string m = mode ? "sheet-metal " : "plain ";
    for (const Limits &l : off) {
      const QZ_tag_t disc = Circle(2.5, c, n);
      rows.push_back({m + "from-to " + l.name, [=] { return cut(disc, mode, 15, l.from, l.to); }});
    }
    const QZ_tag_t disc = Circle(2.5, c, n);
    rows.push_back({m + "from-to the top face to itself", [=] {
                      std::vector<int32_t> profiles{static_cast<int32_t>(disc)};
                      const int32_t top[1] = {static_cast<int32_t>(kbt::FaceAt(target, 2, 2))};
                      int32_t body = target;
                      return ZB_api_create_normal_cutout(&body, 1, profiles.data(), plane, 4, mode, 1, 1, top, top,
                                                         nullptr, nullptr, 15, 1, 0.0, 0, 0, 0.0, 0.0, 44, 0.0, 44,
                                                         nullptr, nullptr, 20, -1);
                    }});
    for (int32_t extent : {13, 15, 16}) {
      const QZ_tag_t disc = Circle(2e-6, c, n);
      rows.push_back({m + "disc 2e-6, extent " + std::to_string(extent),
                      [=] { return cut(disc, mode, extent, through[0], through[1]); }});
    }
  }
  refusals::ExpectRefused(target, rows);
  const double before = Volume(p.body);
  ASSERT_EQ(cut(Circle(2.5, c, n), 1, 15, through[0], through[1]), 0);
  EXPECT_NEAR(before - Volume(p.body), kPi * 2.5 * 2.5 * 2, kVolumeTol);
}

}  // namespace

namespace {



// An open U against the plate's end (x = 50), run so that its side points into the U, swept up by
// the thickness, closes on the end face into a 20 x 20 x 2 tab.
TEST_F(Cutout, SecondaryTabFromOpenProfile) {
  smfix::Plate p = smfix::MakePlate(100, 60, 2);
  const double before = Volume(p.body);
  const QZ_tag_t profile = PolylineWire({{50, 10, 0}, {70, 10, 0}, {70, -10, 0}, {50, -10, 0}});
  int32_t body = p.body;
  ASSERT_EQ(ZB_api_sec_tab_open_profile(&body, profile, p.bottom, 0, 0, 1, 2.0, 4, 20), 0);
  EXPECT_NEAR(Volume(body) - before, 800.0, kVolumeTol);
  const QZ_BOX_t box = Box(body);
  EXPECT_NEAR(box.coord[3], 70.0, 1e-6);
  EXPECT_NEAR(box.coord[5], 2.0, 1e-6);
  ExpectValid(body);
}

}  // namespace

// A cutout's tool is held for one subtraction with the others when it passes straight through the
// sheet. The general test imprints the part on a copy of the tool; on a small plate the library
// tells it from boxes instead (the tool's walls along the profile's normal, only the two layers
// near it, their edges clear of it, the profile's point inside a layer). Both ways must leave the
// same part through the export. Rows the boxes cannot settle (a hole over the plate's side, a cut
// that stops inside the sheet, holes near each other, a tool into a bend) leave it to the imprint.
namespace {

constexpr double kT = 2.0;

QZ_tag_t Disc(double r, double x, double y, double z) {
  const double c[3] = {x, y, z}, up[3] = {0, 0, 1};
  return Circle(r, c, up);
}

// One cutout of the profiles drawn in the plane z = planeZ, by extent and side (14/6 through both
// sides, 14/1 through downwards, 13/1 a finite depth downwards).
int32_t CutAt(QZ_tag_t body, std::vector<int32_t> profiles, double planeZ, int32_t extent, int32_t side,
              double depth = 0) {
  CutRequest req;
  req.profiles = std::move(profiles);
  const double plane[6] = {0, 0, planeZ, 0, 0, 1};
  std::copy(plane, plane + 6, req.plane);
  req.extent = extent;
  req.side = side;
  req.distance = depth;
  int32_t target = static_cast<int32_t>(body);
  return Cut(&target, req);
}

// The 100 x 60 x 2 plate (centred on the origin, z 0..2), cut as cut() asks.
ways::MakeFn OnPlate(std::function<int32_t(QZ_tag_t)> cut) {
  return [cut](QZ_tag_t *body, std::vector<QZ_tag_t> *before) {
    *body = smfix::MakePlate(100, 60, kT).body;
    *before = Ask(QZ_BODY_ask_faces, *body);
    return cut(*body);
  };
}

// make() run with the shortcuts on and off: the shortcut answers `taken` times on and never off,
// and both ways leave the same part.
void ExpectBothWaysSame(const ways::MakeFn &make, TWLibraryShortcut which, long taken) {
  ways::ShortcutsBackOn backOn;
  TWSetLibraryShortcuts(true);
  const ways::Run fast = ways::BuildAndRead(make, which);
  TWSetLibraryShortcuts(false);
  const ways::Run general = ways::BuildAndRead(make, which);
  EXPECT_EQ(fast.taken, taken);
  EXPECT_EQ(general.taken, 0);
  ways::ExpectSame(general.built, fast.built);
}

TEST_F(Cutout, StraightThroughByBoxesLeavesTheGeneralWaysPart) {
  const struct {
    const char *name;
    long boxes;  // the tools the boxes settle
    ways::MakeFn make;
  } rows[] = {
      {"3 x 3 holes in one cutout, drawn on the top", 9, OnPlate([](QZ_tag_t plate) {
         std::vector<int32_t> holes;
         for (int i = 0; i < 3; ++i)
           for (int j = 0; j < 3; ++j) holes.push_back(Disc(2.5, -30.0 + 30 * i, -15.0 + 15 * j, kT));
         return CutAt(plate, holes, kT, 14, 6);
       })},
      {"a hole drawn above the plate, through downwards", 1,
       OnPlate([](QZ_tag_t plate) { return CutAt(plate, {Disc(4, 10, 5, kT + 3)}, kT + 3, 14, 1); })},
      // Between the layers the imprint's test cannot tell the two levels apart and the cut goes
      // by the layers' sheets: the boxes must not settle it either.
      {"a hole drawn inside the sheet, through both sides", 0,
       OnPlate([](QZ_tag_t plate) { return CutAt(plate, {Disc(4, 10, 5, kT / 2)}, kT / 2, 14, 6); })},
      {"a rectangle and a circle in one cutout", 2, OnPlate([](QZ_tag_t plate) {
         return CutAt(plate, {Rectangle(12, 8, -20, 0, kT), Disc(3, 20, 0, kT)}, kT, 14, 6);
       })},
      // One tool only: the other one's box holds the first one's, so the first is cut before it
      // is tested and the hole's edges then lie in its box.
      {"two nested circles in one cutout", 1, OnPlate([](QZ_tag_t plate) {
         return CutAt(plate, {Disc(4, 10, 5, kT), Disc(2, 10, 5, kT)}, kT, 14, 6);
       })},
      {"a hole over the plate's side", 0,
       OnPlate([](QZ_tag_t plate) { return CutAt(plate, {Disc(4, 50, 0, kT)}, kT, 14, 6); })},
      // Cut downwards, one way: each tool starts at its profile's face, which stands for the
      // profile until a test needs a copy of it.
      {"3 x 3 holes in one cutout, through downwards", 9, OnPlate([](QZ_tag_t plate) {
         std::vector<int32_t> holes;
         for (int i = 0; i < 3; ++i)
           for (int j = 0; j < 3; ++j) holes.push_back(Disc(2.5, -30.0 + 30 * i, -15.0 + 15 * j, kT));
         return CutAt(plate, holes, kT, 14, 1);
       })},
      {"two holes a finite depth past the plate, in one cutout", 2, OnPlate([](QZ_tag_t plate) {
         return CutAt(plate, {Disc(2.5, -20, 0, kT), Disc(2.5, 20, 0, kT)}, kT, 13, 1, kT + 3);
       })},
      // The second profile's test needs the copy: the imprint's test tells it, then its layers cut it.
      {"a hole through the plate and one over its side, in one cutout", 1, OnPlate([](QZ_tag_t plate) {
         return CutAt(plate, {Disc(2.5, 0, 0, kT), Disc(4, 50, 0, kT)}, kT, 14, 1);
       })},
      // The first profile's notch changes the plate under the second one: boxes read of the plate
      // before it was cut must not settle the second.
      {"a hole into the notch the cutout's first profile cut at the plate's side", 0, OnPlate([](QZ_tag_t plate) {
         return CutAt(plate, {Disc(4, 50, 0, kT), Disc(2, 45, 0, kT)}, kT, 14, 1);
       })},
      // The first hole is cut before the second is tested; boxes read of the plate before that
      // cut must not settle the second, whose tool runs partly through the first one's hole.
      {"two overlapping holes in one cutout, through downwards", 1, OnPlate([](QZ_tag_t plate) {
         return CutAt(plate, {Disc(2.5, 0, 0, kT), Disc(2.5, -3, 0, kT)}, kT, 14, 1);
       })},
      // The first disc lies inside the square hole, clear of its edges and inside the layers'
      // boxes: only the point's side of the layer's edges tells it misses the plate.
      {"two discs in one cutout, one inside a square hole cut before", 2, OnPlate([](QZ_tag_t plate) {
         const int32_t square = CutAt(plate, {Rectangle(20, 20, 0, 0, kT)}, kT, 14, 6);
         return square ? square : CutAt(plate, {Disc(2, 0, 0, kT), Disc(2.5, 30, 0, kT)}, kT, 14, 1);
       })},
      // Each held tool is then cut on its own, its test run again on the plate the earlier ones cut.
      {"3 holes in one cutout, the joint cut refused", 6, OnPlate([](QZ_tag_t plate) {
         EXPECT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean_2:status", QZ_boolean_result_failed_c), 0);
         const int32_t status = CutAt(plate, {Disc(2.5, -30, 0, kT), Disc(2.5, 0, 0, kT), Disc(2.5, 30, 0, kT)}, kT, 14, 1);
         QZ_TEST_clear_failures();
         return status;
       })},
      {"a cut stopping halfway through the sheet", 0,
       OnPlate([](QZ_tag_t plate) { return CutAt(plate, {Disc(4, 0, 0, kT)}, kT, 13, 1, kT / 2); })},
      {"a hole drawn below the plate, cut downwards away from it", 0,
       OnPlate([](QZ_tag_t plate) { return CutAt(plate, {Disc(4, 0, 0, -3)}, -3, 14, 1); })},
      // The first hole only: the second one's box reaches into the first one's wall's.
      {"a hole beside an earlier one, their boxes overlapping", 1, OnPlate([](QZ_tag_t plate) {
         const int32_t first = CutAt(plate, {Disc(2.5, 0, 0, kT)}, kT, 14, 6);
         return first ? first : CutAt(plate, {Disc(2.5, 4, 4, kT)}, kT, 14, 6);
       })},
      // The L-bracket's flange (z 0..1, up to x = 0) with a hole reaching into its bend.
      {"a hole into a bend", 0,
       [](QZ_tag_t *body, std::vector<QZ_tag_t> *before) {
         *body = smfix::MakeLBracket().body;
         *before = kfix::Ask(QZ_BODY_ask_faces, *body);
         return CutAt(*body, {Disc(0.4, -0.3, 5, 1)}, 1, 14, 1);
       }},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ExpectBothWaysSame(row.make, TWLibraryShortcut::StraightThroughByBoxes, row.boxes);
  }
}

// A one-profile cutout on a part of many faces cuts first and keeps the cut when the part it
// leaves shows the tool went straight through the sheet (no face lost or split, the tool's caps
// gone, its walls bordered only by two planes the thickness apart, not either side of the
// profile); otherwise the part goes back and the imprint's test on a copy of the tool decides.
// Both ways must leave the same part.
ways::MakeFn OnFixture(std::function<QZ_tag_t()> make, std::function<int32_t(QZ_tag_t)> cut) {
  return [make, cut](QZ_tag_t *body, std::vector<QZ_tag_t> *before) {
    *body = make();
    *before = Ask(QZ_BODY_ask_faces, *body);
    return cut(*body);
  };
}

// One-profile cutouts of the circles, one after another, through the plane given (point, normal)
// downwards; the first status that is not 0, else 0.
int32_t HolesOneByOne(QZ_tag_t body, const std::vector<std::array<double, 4>> &discs, const double plane[6],
                      int32_t side = 1) {
  for (const auto &[r, x, y, z] : discs) {
    const double c[3] = {x, y, z};
    CutRequest req;
    req.profiles = {Circle(r, c, plane + 3)};
    std::copy(plane, plane + 6, req.plane);
    req.extent = 14;
    req.side = side;
    int32_t target = static_cast<int32_t>(body);
    if (const int32_t status = Cut(&target, req)) return status;
  }
  return 0;
}

TEST_F(Cutout, HoleSeenThroughInItsCutLeavesTheGeneralWaysPart) {
  const double top[6] = {0, 0, kT, 0, 0, 1}, above[6] = {0, 0, kT + 3, 0, 0, 1}, inside[6] = {0, 0, kT / 2, 0, 0, 1};
  // Ten small holes along the plate's long sides first, so that the boxes, which read every face,
  // leave the test to the cut.
  auto plate = [] {
    const QZ_tag_t body = smfix::MakePlate(100, 60, kT).body;
    std::vector<int32_t> holes;
    for (int i = 0; i < 5; ++i)
      for (double y : {-22.0, 22.0}) holes.push_back(Disc(1, -40.0 + 20 * i, y, kT));
    EXPECT_EQ(CutAt(body, holes, kT, 14, 1), 0);
    return body;
  };
  const struct {
    const char *name;
    long seen;  // the cuts whose result tells
    ways::MakeFn make;
  } rows[] = {
      {"a hole drawn on the top, downwards", 1, OnFixture(plate, [&](QZ_tag_t b) {
         return HolesOneByOne(b, {{2.5, 10, 5, kT}}, top);
       })},
      {"a hole drawn on the top, through both sides", 1, OnFixture(plate, [&](QZ_tag_t b) {
         return HolesOneByOne(b, {{2.5, 10, 5, kT}}, top, 6);
       })},
      {"a hole drawn above the plate", 1, OnFixture(plate, [&](QZ_tag_t b) {
         return HolesOneByOne(b, {{2.5, 10, 5, kT + 3}}, above);
       })},
      // The tool starts between the layers: its cap is left in the part.
      {"a hole drawn inside the sheet", 0, OnFixture(plate, [&](QZ_tag_t b) {
         return HolesOneByOne(b, {{2.5, 10, 5, kT / 2}}, inside);
       })},
      {"a hole drawn inside the sheet, through both sides", 0, OnFixture(plate, [&](QZ_tag_t b) {
         return HolesOneByOne(b, {{2.5, 10, 5, kT / 2}}, inside, 6);
       })},
      {"a hole over the plate's side", 0, OnFixture(plate, [&](QZ_tag_t b) {
         return HolesOneByOne(b, {{4, 50, 0, kT}}, top);
       })},
      // Both sides stay whole, each with a corner cut off: the wall borders four faces.
      {"a hole over the plate's corner", 0, OnFixture(plate, [&](QZ_tag_t b) {
         return HolesOneByOne(b, {{4, 50, 30, kT}}, top);
       })},
      {"a hole touching the plate's side", 0, OnFixture(plate, [&](QZ_tag_t b) {
         return HolesOneByOne(b, {{4, 46, 0, kT}}, top);
       })},
      {"three holes apart, one by one", 3, OnFixture(plate, [&](QZ_tag_t b) {
         return HolesOneByOne(b, {{2.5, -20, 0, kT}, {2.5, 0, 0, kT}, {2.5, 20, 0, kT}}, top);
       })},
      // The second tool's walls meet the first hole's wall.
      {"a hole overlapping an earlier one", 1, OnFixture(plate, [&](QZ_tag_t b) {
         return HolesOneByOne(b, {{2.5, 0, 0, kT}, {2.5, 3, 0, kT}}, top);
       })},
      {"a hole touching an earlier one", 1, OnFixture(plate, [&](QZ_tag_t b) {
         return HolesOneByOne(b, {{2.5, 0, 0, kT}, {2.5, 5, 0, kT}}, top);
       })},
      // The second tool takes the first hole's wall away whole: the part loses a face.
      {"a hole around an earlier smaller one", 1, OnFixture(plate, [&](QZ_tag_t b) {
         return HolesOneByOne(b, {{1, 0, 0, kT}, {3, 0, 0, kT}}, top);
       })},
      // Nothing left to cut under the second one.
      {"a hole inside an earlier larger one", 1, OnFixture(plate, [&](QZ_tag_t b) {
         return HolesOneByOne(b, {{3, 0, 0, kT}, {1, 0, 0, kT}}, top);
       })},
      // On the bare plate (7 faces after the first hole) the boxes' test and the imprint decide:
      // the second hole's box reaches into the first one's wall, and no cut is tried.
      {"a hole beside an earlier one on the bare plate", 0,
       OnFixture([] { return smfix::MakePlate(100, 60, kT).body; },
                 [&](QZ_tag_t b) { return HolesOneByOne(b, {{2.5, 0, 0, kT}, {2.5, 4, 4, kT}}, top); })},
      {"a hole into a bend", 0, OnFixture([] { return smfix::MakeLBracket().body; }, [&](QZ_tag_t b) {
         const double flange[6] = {0, 0, 1, 0, 0, 1};
         return HolesOneByOne(b, {{0.4, -0.3, 5, 1}}, flange);
       })},
      // Through flange A (x 1..2) and on through flange B (x -12..-11): each wall comes out in two.
      {"a hole through both flanges of a channel", 0,
       OnFixture([] { return foldfix::MakeUChannel().body; },
                 [&](QZ_tag_t b) {
                   const double flangeA[6] = {2, 5, 7, 1, 0, 0};
                   return HolesOneByOne(b, {{1.5, 2, 5, 7}}, flangeA);
                 })},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ExpectBothWaysSame(row.make, TWLibraryShortcut::StraightThroughSeenInTheCut, row.seen);
  }
}

// A cut through all sweeps its tool the diagonal of the tool's and the part's boxes. The part's box
// read before a cut is kept with the part's stamp after it and serves the part's next cut while the
// stamp holds; a part changed since (moved, scaled) is boxed afresh. Both ways must leave the same
// part, and the box must be kept exactly as often as the rows say.
TEST_F(Cutout, PartBoxKeptFromItsLastCutLeavesTheGeneralWaysPart) {
  const double top[6] = {0, 0, kT, 0, 0, 1};
  const struct {
    const char *name;
    long kept;  // the cuts that took the part's box from the cut before
    ways::MakeFn make;
  } rows[] = {
      {"three holes one by one", 2, OnPlate([&](QZ_tag_t b) {
         return HolesOneByOne(b, {{2.5, -20, 0, kT}, {2.5, 0, 0, kT}, {2.5, 20, 0, kT}}, top);
       })},
      {"a hole, the plate moved 300 along x, a hole", 0, OnPlate([&](QZ_tag_t b) {
         if (const int32_t status = HolesOneByOne(b, {{2.5, 0, 0, kT}}, top)) return status;
         const QZ_VECTOR_t shift{{300, 0, 0}};
         QZ_tag_t move = 0;
         EXPECT_EQ(QZ_TRANSF_create_translation(&shift, &move), 0);
         EXPECT_EQ(QZ_BODY_transform(b, move, 1e-8), 0);
         return HolesOneByOne(b, {{2.5, 320, 0, kT}}, top);
       })},
      // Every face and surface keeps its tag through the scale: only the part's stamp tells.
      {"a hole, the plate scaled by 2 about its middle, a hole", 0, OnPlate([&](QZ_tag_t b) {
         if (const int32_t status = HolesOneByOne(b, {{2.5, 0, 0, kT}}, top)) return status;
         const QZ_TRANSF_sf_t twice{{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, -kT / 2}, {0, 0, 0, 1}}};
         QZ_tag_t scale = 0;
         EXPECT_EQ(QZ_TRANSF_create(&twice, &scale), 0);
         EXPECT_EQ(QZ_BODY_transform(b, scale, 1e-8), 0);
         const double scaledTop[6] = {0, 0, 1.5 * kT, 0, 0, 1};
         return HolesOneByOne(b, {{2.5, 60, 0, 1.5 * kT}}, scaledTop);
       })},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    ExpectBothWaysSame(
        [&](QZ_tag_t *body, std::vector<QZ_tag_t> *before) {
          const int32_t status = row.make(body, before);
          EXPECT_EQ(status, 0);  // every row's cuts go through
          return status;
        },
        TWLibraryShortcut::PartBoxKeptFromItsLastCut, row.kept);
  }
}

}  // namespace

}  // namespace cutout_export_test
