// Face normals, vertex and edge points and coincidence tests over kernel fixtures.
#include "kernelaccess/face_normals.h"

#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "kernelaccess/library_shortcuts.h"
#include "sheetmetal_fixtures.h"

namespace face_normals_test {

namespace {

// The face of the body whose mid point lies farthest along the direction.
int FaceToward(int body, const double dir[3]) {
  int best = 0;
  double bestDot = -1e300;
  for (int f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    double p[3], n[3];
    if (TWGetFaceMidPointAndNormal(f, p, n) != 0) continue;
    const double d = p[0] * dir[0] + p[1] * dir[1] + p[2] * dir[2];
    if (d > bestDot) bestDot = d, best = f;
  }
  return best;
}

int CurvedFace(int body) {
  for (int f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    bool planar = true;
    TWDirection3 d;
    TWGetPlanarFaceNormal(&d, f, &planar);
    if (!planar) return f;
  }
  return 0;
}

void ExpectXYZ(const double got[3], double x, double y, double z, double tol = 1e-9) {
  EXPECT_NEAR(got[0], x, tol);
  EXPECT_NEAR(got[1], y, tol);
  EXPECT_NEAR(got[2], z, tol);
}

class FaceNormals : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int b : bodies_) QZ_ENTITY_delete(1, &b);
    QZ_TEST_clear_failures();
  }
  int Keep(int body) {
    bodies_.push_back(body);
    return body;
  }
  std::vector<int> bodies_;
};

TEST_F(FaceNormals, PlanarFacesAnswerOutwardWithAndWithoutPosition) {
  const int box = Keep(kfix::MakeBox(10, 20, 30));
  const struct {
    double dir[3];
  } rows[] = {{{0, 0, 1}}, {{0, 0, -1}}, {{1, 0, 0}}, {{-1, 0, 0}}, {{0, 1, 0}}, {{0, -1, 0}}};
  for (const auto &r : rows) {
    const int face = FaceToward(box, r.dir);
    ASSERT_NE(face, 0);
    double n[3] = {9, 9, 9};
    EXPECT_EQ(TWGetFaceNormalAtPoint(face, nullptr, n), 1);
    ExpectXYZ(n, r.dir[0], r.dir[1], r.dir[2]);
    const double far[3] = {100, -100, 55};  // a planar face ignores the position
    EXPECT_EQ(TWGetFaceNormalAtPoint(face, far, n), 1);
    ExpectXYZ(n, r.dir[0], r.dir[1], r.dir[2]);
  }
}

// A mirror leaves every plane on a left-handed frame, whose main direction is opposite its
// surface normal: the plane must report the surface normal as its axis, so each face still
// answers outward, as its surface evaluated at the face's middle says.
TEST_F(FaceNormals, PlanarFacesOfAMirroredBoxAnswerOutward) {
  const int box = Keep(kfix::MakeBox(10, 20, 30));
  int mirror = 0;
  const QZ_VECTOR_t at{{0, 0, 0}}, normal{{1, 0, 0}};
  ASSERT_EQ(QZ_TRANSF_create_reflection(&at, &normal, &mirror), 0);
  ASSERT_EQ(QZ_BODY_transform(box, mirror, 1e-8), 0);
  (void)QZ_ENTITY_delete(1, &mirror);
  const double rows[][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (const auto &dir : rows) {
    SCOPED_TRACE(testing::Message() << dir[0] << " " << dir[1] << " " << dir[2]);
    const int face = FaceToward(box, dir);
    ASSERT_NE(face, 0);
    double n[3] = {9, 9, 9}, p[3], m[3] = {9, 9, 9};
    EXPECT_EQ(TWGetFaceNormalAtPoint(face, nullptr, n), 1);
    ExpectXYZ(n, dir[0], dir[1], dir[2]);
    ASSERT_EQ(TWGetFaceMidPointAndNormal(face, p, m), 0);
    ASSERT_EQ(TWGetFaceNormalAtPosition(face, p, m), 0);
    ExpectXYZ(m, dir[0], dir[1], dir[2]);
    int surf = 0;
    QZ_PLANE_sf_t plane{};
    ASSERT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
    ASSERT_EQ(QZ_PLANE_ask(surf, &plane), 0);
    ASSERT_EQ(TWGetSurfaceNormalAtPoint(surf, p, m), 0);
    ExpectXYZ(plane.basis_set.axis.coord, m[0], m[1], m[2]);
  }
}

TEST_F(FaceNormals, ReversedSheetFaceGivesReversedNormal) {
  int sheet = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(4, 6, nullptr, &sheet), 0);
  Keep(sheet);
  int face = 0;
  ASSERT_EQ(QZ_BODY_ask_first_face(sheet, &face), 0);
  double n[3], p[3];
  ASSERT_EQ(TWGetFaceNormalAtPoint(face, nullptr, n), 1);
  ExpectXYZ(n, 0, 0, 1);
  ASSERT_EQ(QZ_BODY_reverse_orientation(sheet), 0);
  ASSERT_EQ(QZ_BODY_ask_first_face(sheet, &face), 0);
  ASSERT_EQ(TWGetFaceNormalAtPoint(face, nullptr, n), 1);
  ExpectXYZ(n, 0, 0, -1);
  ASSERT_EQ(TWGetFaceMidPointAndNormal(face, p, n), 0);
  ExpectXYZ(n, 0, 0, -1);
  ExpectXYZ(p, 0, 0, 0);
  const double origin[3] = {0, 0, 0};
  ASSERT_EQ(TWGetFaceNormalAtPosition(face, origin, n), 0);
  ExpectXYZ(n, 0, 0, -1);
  // The surface itself is not reversed.
  int surf = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
  ASSERT_EQ(TWGetSurfaceNormalAtPoint(surf, origin, n), 0);
  ExpectXYZ(n, 0, 0, 1);
}

TEST_F(FaceNormals, CurvedFaceNeedsAPositionOnOrNearTheSurface) {
  const int cyl = Keep(kfix::MakeCylinder(5, 20));
  const int side = CurvedFace(cyl);
  ASSERT_NE(side, 0);
  double n[3] = {7, 7, 7};
  EXPECT_EQ(TWGetFaceNormalAtPoint(side, nullptr, n), 0);
  ExpectXYZ(n, 0, 0, 0);
  const double on[3] = {0, 5, 10};
  ASSERT_EQ(TWGetFaceNormalAtPoint(side, on, n), 1);
  ExpectXYZ(n, 0, 1, 0);
  ASSERT_EQ(TWGetFaceNormalAtPosition(side, on, n), 0);
  ExpectXYZ(n, 0, 1, 0);

  const double off[3] = {7, 0, 3};  // outside the cylinder: the nearest point is (5, 0, 3)
  ASSERT_EQ(TWGetFaceNormalAtPoint(side, off, n), 1);
  ExpectXYZ(n, 1, 0, 0, 1e-7);
  ASSERT_EQ(TWGetFaceNormalAtPosition(side, off, n), 0);
  ExpectXYZ(n, 1, 0, 0, 1e-7);
}

TEST_F(FaceNormals, NullAndBadFacesFail) {
  double n[3] = {3, 3, 3};
  EXPECT_EQ(TWGetFaceNormalAtPoint(0, nullptr, n), 0);
  ExpectXYZ(n, 3, 3, 3);
  EXPECT_EQ(TWGetFaceNormalAtPoint(123, nullptr, n), 0);  // not an entity: no normal claimed
}

// The typed query the feature code compares and scales by: outward and of unit length on a
// box scaled off the unit sizes, asked at a point on a curved face, and written only on success.
TEST_F(FaceNormals, UnitNormalIsOutwardUnitAndWrittenOnlyOnSuccess) {
  const int box = Keep(kfix::MakeBox(0.25, 40, 3));
  const double rows[][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (const auto &dir : rows) {
    const int face = FaceToward(box, dir);
    ASSERT_NE(face, 0);
    TWVector3 n{9, 9, 9};
    ASSERT_TRUE(TWGetFaceUnitNormal(face, &n));
    EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0, 1e-15);
    EXPECT_NEAR(n.x, dir[0], 1e-12);
    EXPECT_NEAR(n.y, dir[1], 1e-12);
    EXPECT_NEAR(n.z, dir[2], 1e-12);
  }

  const int side = CurvedFace(Keep(kfix::MakeCylinder(5, 20)));
  ASSERT_NE(side, 0);
  TWVector3 n{7, 7, 7};
  EXPECT_FALSE(TWGetFaceUnitNormal(side, &n));  // a curved face needs a position
  EXPECT_EQ(n.x, 7);
  EXPECT_EQ(n.y, 7);
  EXPECT_EQ(n.z, 7);
  const TWPoint3 off{7, 0, 3};  // nearest surface point (5, 0, 3)
  ASSERT_TRUE(TWGetFaceUnitNormal(side, off, &n));
  EXPECT_NEAR(n.x, 1, 1e-7);
  EXPECT_NEAR(n.y, 0, 1e-7);
  EXPECT_NEAR(n.z, 0, 1e-7);
  EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0, 1e-15);

  n = TWVector3{3, 3, 3};
  EXPECT_FALSE(TWGetFaceUnitNormal(0, &n));
  EXPECT_FALSE(TWGetFaceUnitNormal(123, TWPoint3{0, 0, 0}, &n));
  EXPECT_EQ(n.x, 3);
}

// The plane of a face: a point on the face's plane and the surface's unit axis, turned outward by
// the oriented form; faces on other surfaces and dead tags answer false with the output untouched.
TEST_F(FaceNormals, FacePlaneLiesOnTheFaceAndTurnsWithItsSense) {
  const int box = Keep(kfix::MakeBox(0.25, 40, 3));
  const double rows[][3] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (const auto &dir : rows) {
    const int face = FaceToward(box, dir);
    ASSERT_NE(face, 0);
    double mid[3], outward[3];
    ASSERT_EQ(TWGetFaceMidPointAndNormal(face, mid, outward), 0);
    TWPlane plane, oriented;
    ASSERT_TRUE(TWGetFacePlane(face, &plane));
    ASSERT_TRUE(TWGetOrientedFacePlane(face, &oriented));
    const double length = std::sqrt(plane.normal.x * plane.normal.x + plane.normal.y * plane.normal.y +
                                    plane.normal.z * plane.normal.z);
    EXPECT_NEAR(length, 1.0, 1e-15);
    const double along = plane.normal.x * dir[0] + plane.normal.y * dir[1] + plane.normal.z * dir[2];
    EXPECT_NEAR(std::fabs(along), 1.0, 1e-12);
    const double off = (mid[0] - plane.point.x) * plane.normal.x + (mid[1] - plane.point.y) * plane.normal.y +
                       (mid[2] - plane.point.z) * plane.normal.z;
    EXPECT_NEAR(off, 0.0, 1e-12);
    EXPECT_NEAR(oriented.normal.x, dir[0], 1e-12);
    EXPECT_NEAR(oriented.normal.y, dir[1], 1e-12);
    EXPECT_NEAR(oriented.normal.z, dir[2], 1e-12);
    EXPECT_EQ(oriented.point.x, plane.point.x);
    EXPECT_EQ(oriented.point.y, plane.point.y);
    EXPECT_EQ(oriented.point.z, plane.point.z);
    // The record form is the surface as the kernel keeps it.
    QZ_PLANE_sf_t sf{}, own{};
    int surf = 0;
    ASSERT_TRUE(TWGetFacePlane(face, &sf));
    ASSERT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
    ASSERT_EQ(QZ_PLANE_ask(surf, &own), 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(sf.basis_set.location.coord[i], own.basis_set.location.coord[i]);
      EXPECT_EQ(sf.basis_set.axis.coord[i], own.basis_set.axis.coord[i]);
    }
  }

  // A sheet turned over: the surface keeps its axis, the oriented plane turns with the face.
  int sheet = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(4, 6, nullptr, &sheet), 0);
  Keep(sheet);
  ASSERT_EQ(QZ_BODY_reverse_orientation(sheet), 0);
  int face = 0;
  ASSERT_EQ(QZ_BODY_ask_first_face(sheet, &face), 0);
  TWPlane plane, oriented;
  ASSERT_TRUE(TWGetFacePlane(face, &plane));
  ASSERT_TRUE(TWGetOrientedFacePlane(face, &oriented));
  EXPECT_NEAR(plane.normal.z, 1.0, 1e-15);
  EXPECT_NEAR(oriented.normal.z, -1.0, 1e-15);

  const int side = CurvedFace(Keep(kfix::MakeCylinder(5, 20)));
  ASSERT_NE(side, 0);
  for (int bad : {side, 0, 123}) {
    SCOPED_TRACE(bad);
    TWPlane untouched{{7, 7, 7}, {7, 7, 7}};
    QZ_PLANE_sf_t record{};
    record.basis_set.location.coord[0] = 7;
    EXPECT_FALSE(TWGetFacePlane(bad, &untouched));
    EXPECT_FALSE(TWGetOrientedFacePlane(bad, &untouched));
    EXPECT_FALSE(TWGetFacePlane(bad, &record));
    EXPECT_EQ(untouched.point.x, 7);
    EXPECT_EQ(untouched.normal.z, 7);
    EXPECT_EQ(record.basis_set.location.coord[0], 7);
  }
}

// Everything the session holds that a call may leave behind: the bodies of the current
// partition and the tags made since a marker point.
struct SessionSnapshot {
  std::vector<int> bodies;
  int marker = 0;
};

SessionSnapshot Snapshot() {
  SessionSnapshot s;
  int partition = 0;
  EXPECT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  s.bodies = kfix::Ask(QZ_PARTITION_ask_bodies, partition);
  QZ_POINT_sf_t origin{{{0, 0, 0}}};
  EXPECT_EQ(QZ_POINT_create(&origin, &s.marker), 0);
  return s;
}

// No body was added and no entity made after the marker is still alive.
void ExpectNothingLeft(const SessionSnapshot &before) {
  const SessionSnapshot after = Snapshot();
  EXPECT_EQ(after.bodies, before.bodies);
  int alive = 0;
  for (int t = before.marker + 1; t < after.marker; ++t) alive += kfix::Alive(t) ? 1 : 0;
  EXPECT_EQ(alive, 0);
  EXPECT_GT(after.marker, before.marker + 1);  // the call did make (and delete) entities
  int markers[] = {before.marker, after.marker};
  QZ_ENTITY_delete(2, markers);
}

struct PointAndNormal {
  int status = -1;
  int surface = 0;
  int orientation = -1;
  double point[3] = {0, 0, 0};
  double normal[3] = {0, 0, 0};
};

PointAndNormal InnerPoint(int face) {
  PointAndNormal r;
  TWFacePointAndNormalArgs args{face, nullptr, &r.surface, r.point, r.normal, &r.orientation, nullptr};
  r.status = TWGetFacePointAndNormal(&args);
  return r;
}

// The library's shortcuts off for its lifetime: the kernel's imprint finds the inner point, as
// the tests of that path and its clean-up need (the closed form makes nothing to clean up).
struct LibraryShortcutsOff {
  LibraryShortcutsOff() { TWSetLibraryShortcuts(false); }
  ~LibraryShortcutsOff() { TWSetLibraryShortcuts(true); }
};

void ExpectUnit(const double v[3], double x, double y, double z, double tol = 1e-9) {
  const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  ASSERT_GT(len, 0.0);
  ExpectXYZ(v, x * len, y * len, z * len, tol);
}

TEST_F(FaceNormals, InnerPointOfEveryBoxFaceIsItsCentre) {
  const LibraryShortcutsOff general;
  const int box = Keep(kfix::MakeBox(10, 20, 30));
  const double volume = kfix::Volume(box);
  const struct {
    double dir[3];
    double centre[3];
  } rows[] = {{{0, 0, 1}, {0, 0, 30}}, {{0, 0, -1}, {0, 0, 0}},  {{1, 0, 0}, {5, 0, 15}},
              {{-1, 0, 0}, {-5, 0, 15}}, {{0, 1, 0}, {0, 10, 15}}, {{0, -1, 0}, {0, -10, 15}}};
  for (const auto &r : rows) {
    const int face = FaceToward(box, r.dir);
    ASSERT_NE(face, 0);
    const SessionSnapshot before = Snapshot();
    const PointAndNormal got = InnerPoint(face);
    ASSERT_EQ(got.status, 0);
    ExpectXYZ(got.point, r.centre[0], r.centre[1], r.centre[2], 1e-7);
    ExpectUnit(got.normal, r.dir[0], r.dir[1], r.dir[2]);
    int surf = 0;
    ASSERT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
    EXPECT_EQ(got.surface, surf);
    EXPECT_NE(got.orientation, -1);
    ExpectNothingLeft(before);
  }
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, box).size(), 6u);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, box).size(), 12u);
  EXPECT_NEAR(kfix::Volume(box), volume, 1e-9);
}

// The middle of the ring's parameter box is the centre of the hole; the point found must lie on
// the material instead.
TEST_F(FaceNormals, InnerPointOfARingFaceAvoidsTheHole) {
  const int plate = Keep(kfix::MakePlateWithHole(100, 60, 2, 10));
  const double volume = kfix::Volume(plate);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, plate).size();
  const size_t edges = kfix::Ask(QZ_BODY_ask_edges, plate).size();
  for (double z : {1.0, -1.0}) {
    const double dir[3] = {0, 0, z};
    const int ring = FaceToward(plate, dir);
    ASSERT_NE(ring, 0);
    double mid[3], n[3];
    ASSERT_EQ(TWGetFaceMidPointAndNormal(ring, mid, n), 0);
    ASSERT_LT(std::hypot(mid[0], mid[1]), 1e-6);  // the naive middle is in the hole

    const SessionSnapshot before = Snapshot();
    const PointAndNormal got = InnerPoint(ring);
    ASSERT_EQ(got.status, 0);
    EXPECT_NEAR(got.point[2], z > 0 ? 2.0 : 0.0, 1e-9);
    EXPECT_GT(std::hypot(got.point[0], got.point[1]), 10.0 + 1e-3);
    EXPECT_LT(std::fabs(got.point[0]), 50.0 - 1e-3);
    EXPECT_LT(std::fabs(got.point[1]), 30.0 - 1e-3);
    ExpectUnit(got.normal, 0, 0, z);
    QZ_FACE_contains_vectors_o_t options{2, 0.0};
    const QZ_VECTOR_t v{{got.point[0], got.point[1], got.point[2]}};
    QZ_tag_t *holders = nullptr;
    ASSERT_EQ(QZ_FACE_contains_vectors(ring, &options, 1, &v, &holders), 0);
    EXPECT_EQ(holders[0], ring);
    QZ_MEMORY_free(holders);
    ExpectNothingLeft(before);
  }
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, plate).size(), faces);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, plate).size(), edges);
  EXPECT_NEAR(kfix::Volume(plate), volume, 1e-6);
}

// The closed form of the inner point of a plane face (the line through the middle of its
// parameter box crossing the boundary twice, clear of every vertex) finds the imprint's point:
// each face asked with the library's shortcuts on and off. Box faces, a cylinder's discs and the
// ring-sector ends of a quarter tube take it; the holed plate's faces (the line crosses the hole)
// and the L-bracket's side faces go to the imprint either way.
TEST_F(FaceNormals, InnerPointInClosedFormIsTheImprintsPoint) {
  const int box = Keep(kbt::Turned(kfix::MakeBox(10, 20, 30), 1, 2, 3, 30, 5, -7, 11));
  const int cylinder = Keep(kfix::MakeCylinder(5, 20));
  const int tube = Keep(smfix::QuarterBendTube(4, 10, true));
  const int holed = Keep(kfix::MakePlateWithHole(100, 60, 2, 10));
  const int bracket = Keep(smfix::MakeLBracket().body);
  struct Row {
    const char *what;
    int body;
    int taken;  // faces of the body the closed form answers; -1: not counted
  } rows[] = {{"turned box", box, 6},     {"cylinder", cylinder, 2}, {"quarter tube", tube, 4},
              {"holed plate", holed, 4},  {"L-bracket", bracket, -1}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    int taken = 0;
    for (int face : kfix::Ask(QZ_BODY_ask_faces, row.body)) {
      const long before = TWLibraryShortcutsTaken();
      const PointAndNormal fast = InnerPoint(face);
      taken += static_cast<int>(TWLibraryShortcutsTaken() - before);
      PointAndNormal general;
      {
        const LibraryShortcutsOff off;
        general = InnerPoint(face);
      }
      EXPECT_EQ(fast.status, general.status);
      if (general.status != 0) continue;
      ExpectXYZ(fast.point, general.point[0], general.point[1], general.point[2], 1e-9);
      ExpectXYZ(fast.normal, general.normal[0], general.normal[1], general.normal[2], 1e-12);
      EXPECT_EQ(fast.surface, general.surface);
      EXPECT_EQ(fast.orientation, general.orientation);
    }
    if (row.taken >= 0) { EXPECT_EQ(taken, row.taken); }
  }
}

TEST_F(FaceNormals, InnerPointOfACylinderSideIsOnItsMiddleLine) {
  const int cyl = Keep(kfix::MakeCylinder(5, 20));
  const int side = CurvedFace(cyl);
  ASSERT_NE(side, 0);
  const SessionSnapshot before = Snapshot();
  double derivative[3] = {0, 0, 0};
  PointAndNormal got;
  TWFacePointAndNormalArgs args{side, nullptr, &got.surface, got.point, got.normal, nullptr, derivative};
  ASSERT_EQ(TWGetFacePointAndNormal(&args), 0);
  EXPECT_NEAR(std::hypot(got.point[0], got.point[1]), 5.0, 1e-9);
  EXPECT_NEAR(got.point[2], 10.0, 1e-7);  // half way up the side
  ExpectUnit(got.normal, got.point[0] / 5, got.point[1] / 5, 0, 1e-7);
  // The first derivative in u runs round the axis, square to the radius.
  EXPECT_NEAR(derivative[0] * got.point[0] + derivative[1] * got.point[1], 0.0, 1e-7);
  EXPECT_GT(std::hypot(derivative[0], derivative[1]), 1.0);
  ExpectNothingLeft(before);
}

TEST_F(FaceNormals, InnerPointFallsBackToTheVCurveAndCleansUpOnFailure) {
  const LibraryShortcutsOff general;
  const int box = Keep(kfix::MakeBox(10, 20, 30));
  const double up[3] = {0, 0, 1};
  const int top = FaceToward(box, up);
  ASSERT_NE(top, 0);

  // Without the u iso-curve the v iso-curve crosses the middle just as well.
  SessionSnapshot before = Snapshot();
  ASSERT_EQ(QZ_TEST_fail_next("QZ_SURF_make_curve_u_isoparam", QZ_ERROR_modelling_failure), 0);
  PointAndNormal got = InnerPoint(top);
  ASSERT_EQ(got.status, 0);
  ExpectXYZ(got.point, 0, 0, 30, 1e-7);
  ExpectNothingLeft(before);

  // Neither curve imprints: no inner point, and nothing made on the way survives.
  before = Snapshot();
  ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_imprint_curve", QZ_ERROR_modelling_failure), 0);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_imprint_curve", QZ_ERROR_modelling_failure), 0);
  got = InnerPoint(top);
  EXPECT_EQ(got.status, TW_NO_INNER_POINT);
  ExpectNothingLeft(before);

  // A kernel failure after the sheet copy is made comes back as it is.
  before = Snapshot();
  ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_ask_first_face", QZ_ERROR_exception), 0);
  got = InnerPoint(top);
  EXPECT_EQ(got.status, QZ_ERROR_exception);
  ExpectNothingLeft(before);
  QZ_TEST_clear_failures();

  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, box).size(), 6u);
  EXPECT_NEAR(kfix::Volume(box), 6000.0, 1e-9);
}

TEST(PointCoincidence, TableOfOffsets) {
  const struct {
    double dx, dy, dz;
    int same;
  } rows[] = {
      {0, 0, 0, 1},
      {0.5e-8, 0.5e-8, 0.5e-8, 1},
      {-0.5e-8, 0.5e-8, -0.5e-8, 1},
      {2e-8, 0, 0, 0},
      {0, 2e-8, 0, 0},
      {0, 0, -2e-8, 0},
  };
  for (const auto &r : rows) {
    EXPECT_EQ(TWIsSamePosition(1, 2, 3, 1 + r.dx, 2 + r.dy, 3 + r.dz), r.same) << r.dx << " " << r.dy << " " << r.dz;
    EXPECT_EQ(TWArePointsCoincident(TWPoint3{1, 2, 3}, TWPoint3{1 + r.dx, 2 + r.dy, 3 + r.dz}), r.same);
  }
}

TEST_F(FaceNormals, KernelPointAndVertexCompare) {
  int a = 0, b = 0, c = 0, same = 7;
  QZ_POINT_sf_t pa{{{1, 2, 3}}}, pb{{{1 + 0.5e-8, 2, 3}}}, pc{{{1 + 2e-8, 2, 3}}};
  ASSERT_EQ(QZ_POINT_create(&pa, &a), 0);
  ASSERT_EQ(QZ_POINT_create(&pb, &b), 0);
  ASSERT_EQ(QZ_POINT_create(&pc, &c), 0);
  EXPECT_EQ(TW_POINT_compare(a, b, &same), 1);
  EXPECT_EQ(same, 1);
  EXPECT_EQ(TW_POINT_compare(a, c, &same), 1);
  EXPECT_EQ(same, 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(TW_POINT_compare(a, 0, &same), 0);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("QZ_POINT_ask fails with error"), std::string::npos);
  int pts[] = {a, b, c};
  QZ_ENTITY_delete(3, pts);

  const int box = Keep(kfix::MakeBox());
  auto v = kfix::Ask(QZ_BODY_ask_vertices, box);
  EXPECT_EQ(TW_VERTEX_compare(v[0], v[0], &same), 1);
  EXPECT_EQ(same, 1);
  EXPECT_EQ(TW_VERTEX_compare(v[0], v[1], &same), 1);
  EXPECT_EQ(same, 0);
}

TEST_F(FaceNormals, EdgeEndsTangentsAndMidPoints) {
  const int box = Keep(kfix::MakeBox(10, 20, 30));
  for (int edge : kfix::Ask(QZ_BODY_ask_edges, box)) {
    int vs[2];
    ASSERT_EQ(QZ_EDGE_ask_vertices(edge, vs), 0);
    double p0[3], p1[3], s[3], e[3], mid[3], t0[3], t1[3];
    ASSERT_EQ(TWGetVertexPoint(vs[0], p0), 0);
    ASSERT_EQ(TWGetVertexPoint(vs[1], p1), 0);
    // Ends and tangents follow the edge's direction, whichever way its curve runs.
    ASSERT_EQ(TWGetEdgeEndPositions(edge, s, e), 0);
    ExpectXYZ(s, p0[0], p0[1], p0[2]);
    ExpectXYZ(e, p1[0], p1[1], p1[2]);
    ASSERT_EQ(TW_EDGE_ask_end_points(edge, s, e), 1);
    ExpectXYZ(s, p0[0], p0[1], p0[2]);
    ASSERT_EQ(TWGetEdgeMidPoint(edge, mid), 0);
    ExpectXYZ(mid, 0.5 * (p0[0] + p1[0]), 0.5 * (p0[1] + p1[1]), 0.5 * (p0[2] + p1[2]));
    ASSERT_EQ(TWGetEdgeTangentAtVertex(edge, vs[0], t0), 0);
    ASSERT_EQ(TWGetEdgeTangentAtVertex(edge, vs[1], t1), 0);
    const double along[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    EXPECT_GT(t0[0] * along[0] + t0[1] * along[1] + t0[2] * along[2], 0);
    EXPECT_GT(t1[0] * along[0] + t1[1] * along[1] + t1[2] * along[2], 0);
    const double fr[2] = {0.25, 1.0};
    double pts[2][3];
    ASSERT_EQ(TWEvalEdgeAtFractions(edge, 2, fr, pts), 0);
    ExpectXYZ(pts[0], p0[0] + 0.25 * along[0], p0[1] + 0.25 * along[1], p0[2] + 0.25 * along[2]);
    ExpectXYZ(pts[1], p1[0], p1[1], p1[2]);
  }
  ::testing::internal::CaptureStderr();
  double s[3], e[3];
  EXPECT_EQ(TW_EDGE_ask_end_points(0, s, e), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Invalid input\n");
}

TEST_F(FaceNormals, FinsAndInwardDirections) {
  const int box = Keep(kfix::MakeBox(10, 20, 30));
  const double up[3] = {0, 0, 1};
  const int top = FaceToward(box, up);
  const double down[3] = {0, 0, -1};
  const int bottom = FaceToward(box, down);
  for (int edge : kfix::Ask(QZ_FACE_ask_edges, top)) {
    int fin = 0, face = 0;
    ASSERT_EQ(TWFindFinOfEdgeOnFace(edge, top, &fin), 0);
    ASSERT_EQ(TWGetFinFace(fin, &face), 0);
    EXPECT_EQ(face, top);
    fin = -1;
    EXPECT_EQ(TWFindFinOfEdgeOnFace(edge, bottom, &fin), TW_NO_FIN_ON_FACE);
    EXPECT_EQ(fin, -1);
    // The inward direction points from the edge toward the face centre (0, 0, 30).
    int vs[2];
    ASSERT_EQ(QZ_EDGE_ask_vertices(edge, vs), 0);
    double dir[3], mid[3];
    ASSERT_EQ(TWGetInwardDirectionAtVertex(top, edge, vs[0], dir), 0);
    ASSERT_EQ(TWGetEdgeMidPoint(edge, mid), 0);
    EXPECT_NEAR(std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]), 1.0, 1e-12);
    EXPECT_NEAR(dir[2], 0.0, 1e-12);
    EXPECT_GT(-mid[0] * dir[0] - mid[1] * dir[1], 0.0);
  }
}

TEST_F(FaceNormals, OrientDirectionBetweenFaces) {
  const int box = Keep(kfix::MakeBox(10, 20, 30));
  const double up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
  const int top = FaceToward(box, up), bottom = FaceToward(box, down);
  const struct {
    double d[3];
    int status;
    double z;
  } rows[] = {{{0, 0, 2}, 0, -2}, {{0, 0, -3}, 0, -3}, {{1, 0, 0}, TW_PERPENDICULAR, 99}};
  for (const auto &r : rows) {
    double out[3] = {99, 99, 99};
    EXPECT_EQ(TWOrientDirectionBetweenFaces(top, bottom, r.d, out), r.status);
    EXPECT_DOUBLE_EQ(out[2], r.z);
  }
  double out[3], dist = 0;
  const double p[3] = {0, 0, 100}, d[3] = {0, 0, 1};
  ASSERT_EQ(TWOrientDirectionTowardEntity(0, top, p, d, out, &dist), 0);
  ExpectXYZ(out, 0, 0, -1);
  EXPECT_NEAR(dist, 70, 1e-9);
}

// The thickness face of a sheet-metal edge is its face without a face or bend attribute; the
// direction lies in it, square to the edge, away from it.
TEST(InPlaneDirection, AcrossLayerAndBendEdges) {
  const smfix::Plate plate = smfix::MakePlate(20, 10, 1);
  double d[3] = {7, 7, 7};
  // The top layer's edge on the side face x = 10: away from the side face is up.
  int sideEdge = 0;
  for (int e : kfix::Ask(QZ_FACE_ask_edges, plate.top)) {
    double a[3], b[3];
    if (TW_EDGE_ask_end_points(e, a, b) && std::fabs(a[0] - 10) < 1e-9 && std::fabs(b[0] - 10) < 1e-9) sideEdge = e;
  }
  ASSERT_NE(sideEdge, 0);
  EXPECT_EQ(TWGetInPlaneDirectionAcrossEdge(sideEdge, d), 1);
  ExpectXYZ(d, 0, 0, 1);
  QZ_ENTITY_delete(1, &plate.body);

  // The inner bend's arc on the side face y = 0 (radius 1 about x = 0, z = 2): at the middle
  // of the arc, away from the side face is toward the bend axis.
  smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t side = smfix::LBracketSideFace(l);
  const QZ_tag_t arc = smfix::CommonEdge(l.innerBend, side);
  ASSERT_NE(arc, 0);
  EXPECT_EQ(TWGetInPlaneDirectionAcrossEdge(arc, d), 1);
  ExpectXYZ(d, -std::sqrt(0.5), 0, std::sqrt(0.5), 1e-9);
  // Between two attributed faces there is no thickness face.
  const QZ_tag_t mould = smfix::CommonEdge(l.outerFlat1, l.outerBend);
  ASSERT_NE(mould, 0);
  EXPECT_EQ(TWGetInPlaneDirectionAcrossEdge(mould, d), TW_NOT_PLANAR);
  EXPECT_EQ(TWGetInPlaneDirectionAcrossEdge(0, d), 0);
  int n = -1;
  QZ_check_fault_t *faults = nullptr;
  EXPECT_EQ(QZ_BODY_check(l.body, nullptr, &n, &faults), 0);
  EXPECT_EQ(n, 0);
  QZ_MEMORY_free(faults);
  QZ_ENTITY_delete(1, &l.body);
}

TEST(VectorHelpers, CrossAndNegate) {
  const double a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
  double c[3];
  ExpectXYZ(TWCrossProductXYZ(c, a, b), -3, 6, -3);
  double aa[3] = {1, 0, 0};
  const double yy[3] = {0, 1, 0};
  ExpectXYZ(TWCrossProductXYZ(aa, aa, yy), 0, 0, 1);  // out may alias an input
  ExpectXYZ(TWNegateVector3(c, a), -1, -2, -3);
}

}  // namespace

}  // namespace face_normals_test
