/*
 * Checks how points drawn on a sheet metal face move when the face is unfolded, using an L-shaped
 * bracket and a plate. One call under test develops a single position in place, another the
 * vectors stored in graphic bend attributes, and a third swaps added points for developed ones.
 * Small helpers store the input and read it back for ExpectAt to compare. The identity goes in for
 * both transform arguments, so the expected values are plain arc lengths.
 */
#include "unfold/graphic_bend_unfold.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/added_geometry.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal_fixtures.h"

namespace graphic_bend_unfold_test {

namespace {

constexpr double kPi = 3.141592653589793;

// A zero translation serves as the identity. Helpers that return a value use EXPECT, because
// gtest's ASSERT macros need a void function.
QZ_tag_t Identity() {
  const QZ_VECTOR_t zero{{0, 0, 0}};
  QZ_tag_t t = 0;
  EXPECT_EQ(QZ_TRANSF_create_translation(&zero, &t), 0);
  return t;
}

// Stores the points in field 2 of a fresh attribute on the face. Points reads the same field, so
// the two must change together.
QZ_tag_t PutGraphicBend(QZ_tag_t face, const std::vector<QZ_VECTOR_t> &points) {
  int def = 0;
  EXPECT_EQ(KrMGetGraphicBendAttributeDef(&def), 0);
  QZ_tag_t attribute = 0;
  EXPECT_EQ(QZ_ATTRIB_create_empty(face, def, &attribute), 0);
  EXPECT_EQ(QZ_ATTRIB_set_vectors(attribute, 2, static_cast<int>(points.size()), points.data()), 0);
  return attribute;
}

std::vector<QZ_VECTOR_t> Points(QZ_tag_t attribute) {
  int n = 0;
  QZ_VECTOR_t *v = nullptr;
  EXPECT_EQ(QZ_ATTRIB_ask_vectors(attribute, 2, &n, &v), 0);
  std::vector<QZ_VECTOR_t> out(v, v + n);
  QZ_MEMORY_free(v);
  return out;
}

void ExpectAt(const QZ_VECTOR_t &p, double x, double y, double z) {
  EXPECT_NEAR(p.coord[0], x, 1e-9);
  EXPECT_NEAR(p.coord[1], y, 1e-9);
  EXPECT_NEAR(p.coord[2], z, 1e-9);
}

// The three points lie 2 from the axis, yet their arc is taken on radius 1.5. The turn counts from
// the top of the cylinder: top gives 0, side a quarter turn, 1.5708 * 1.5 = 2.356, and far half a
// turn, 4.712. That length becomes x, y stays 3 and z ends at 0.
TEST(GraphicBendUnfold, CylinderPointsDevelopByTheirAngle) {
  const QZ_tag_t id = Identity();
  const smfix::LBracket l = smfix::MakeLBracket();
  // Axis on x = 0, z = -2 of the frame; the angle is measured on the radius 1.5.
  double side[3] = {2, 3, -2}, top[3] = {0, 3, 0}, far[3] = {0, 3, -4};
  for (double *p : {side, top, far})
    ASSERT_EQ(TWSMUnfoldGraphicBendVector(nullptr, l.outerBend, QZ_CLASS_cyl, 0, 1, 2, 1.5, nullptr, 0, id, id, nullptr,
                                          0, p),
              0);
  ExpectAt(QZ_VECTOR_t{{side[0], side[1], side[2]}}, kPi / 2 * 1.5, 3, 0);
  ExpectAt(QZ_VECTOR_t{{top[0], top[1], top[2]}}, 0, 3, 0);
  ExpectAt(QZ_VECTOR_t{{far[0], far[1], far[2]}}, kPi * 1.5, 3, 0);
}

TEST(GraphicBendUnfold, PlaneKeepsItsPositionsAndMissingDevelopmentsToo) {
  const QZ_tag_t id = Identity();
  const smfix::LBracket l = smfix::MakeLBracket();
  // One array goes through the three surface classes in turn, so a shift made by an earlier call
  // would still show in the later checks.
  double p[3] = {1, 2, 3};
  for (int klass : {QZ_CLASS_plane, QZ_CLASS_cone, QZ_CLASS_bsurf}) {
    ASSERT_EQ(TWSMUnfoldGraphicBendVector(nullptr, l.outerFlat1, klass, 0.5, 1, 0, 0, nullptr, 0, id, id, nullptr, 0, p),
              0);
    ExpectAt(QZ_VECTOR_t{{p[0], p[1], p[2]}}, 1, 2, 3);
  }
}

TEST(GraphicBendUnfold, TwinAttributesDevelopWhenTheFaceHasNone) {
  const QZ_tag_t id = Identity();
  const smfix::LBracket l = smfix::MakeLBracket();
  // A point of the inner bend (axis x = 0, z = 2, radius 1) on its +x side, and the start of
  // the bend at its bottom.
  const QZ_tag_t attribute = PutGraphicBend(l.innerBend, {{{1, 5, 2}}, {{0, 5, 1}}});
  // The call names the outer bend while the attribute sits on the inner one. With -2 the axis lies
  // at z = 2, so the two points are a quarter and half a turn from the top.
  ASSERT_EQ(TWSMUnfoldGraphicBendAttributes(l.outerBend, 0, 1, -2, 1.5, nullptr, nullptr, 0, id, id, nullptr), 0);
  const std::vector<QZ_VECTOR_t> p = Points(attribute);
  ASSERT_EQ(p.size(), 2u);
  ExpectAt(p[0], kPi / 2 * 1.5, 5, 0);
  ExpectAt(p[1], kPi * 1.5, 5, 0);
}

TEST(GraphicBendUnfold, FaceWithoutAttributesOrTwinIsLeftAlone) {
  const QZ_tag_t id = Identity();
  const QZ_tag_t plate = smfix::MakePlateSolid();
  const QZ_tag_t face = kbt::FaceAt(plate, 2, 0.0);
  // The opposite face of the plate carries an attribute, but it is not taken for a twin: its point
  // must still read (1, 1, 1).
  const QZ_tag_t other = PutGraphicBend(kbt::FaceAt(plate, 2, 1.0), {{{1, 1, 1}}});
  EXPECT_EQ(TWSMUnfoldGraphicBendAttributes(face, 0, 1, 2, 1.5, nullptr, nullptr, 0, id, id, nullptr), 0);
  ExpectAt(Points(other)[0], 1, 1, 1);
}

QZ_tag_t Point(double x, double y, double z) {
  QZ_POINT_sf_t sf{{{x, y, z}}};
  QZ_tag_t p = 0;
  EXPECT_EQ(QZ_POINT_create(&sf, &p), 0);
  return p;
}

std::vector<int> StoredGeometries(QZ_tag_t face) {
  int *sources = nullptr, *inputs = nullptr, *geometries = nullptr, *layers = nullptr, count = 0;
  double *intervals = nullptr;
  EXPECT_EQ(KrMGetAddedGeometry(face, &sources, &inputs, &geometries, &intervals, &layers, &count), 0);
  std::vector<int> out(geometries, geometries + count);
  // These arrays are released with std::free, unlike the kernel's own, which go to QZ_MEMORY_free.
  // Free accepts null, so an array that was not filled needs no special case.
  for (void *p : {static_cast<void *>(sources), static_cast<void *>(inputs), static_cast<void *>(geometries),
                  static_cast<void *>(intervals), static_cast<void *>(layers)})
    std::free(p);
  return out;
}

QZ_VECTOR_t PositionOf(QZ_tag_t point) {
  QZ_POINT_sf_t sf;
  EXPECT_EQ(QZ_POINT_ask(point, &sf), 0);
  return sf.position;
}

TEST(GraphicBendUnfold, AddedPointsAreReplacedByDevelopedOnesAndCurvesKept) {
  const QZ_tag_t id = Identity();
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t side = Point(1, 4, 2), line = kbt::Line(0, 0, 0, 1, 0, 0);
  const double interval[2] = {0, 1};
  ASSERT_EQ(KrMSetAddedGeometry(l.innerBend, 0, l.innerBend, side, nullptr, 2), 0);
  ASSERT_EQ(KrMSetAddedGeometry(l.innerBend, 0, l.innerBend, line, interval, 2), 0);
  ASSERT_EQ(TWSMUnfoldAddedGeometryPoints(l.innerBend, 0.5, 1, -2, 1.5, nullptr, nullptr, 0, id, id, nullptr), 0);
  const std::vector<int> stored = StoredGeometries(l.innerBend);
  ASSERT_EQ(stored.size(), 2u);
  // The old point is deleted and its replacement takes slot 0, while the line keeps both slot 1
  // and its tag.
  EXPECT_NE(stored[0], side);
  EXPECT_FALSE(kfix::Alive(side));
  ExpectAt(PositionOf(stored[0]), kPi / 2 * 1.5, 4, 0);
  EXPECT_EQ(stored[1], line);

  // A planar face keeps the positions, on new points; a face with nothing added still answers 0.
  const QZ_tag_t flat = Point(-5, 5, 0);
  ASSERT_EQ(KrMSetAddedGeometry(l.outerFlat1, 0, l.outerFlat1, flat, nullptr, 1), 0);
  ASSERT_EQ(TWSMUnfoldAddedGeometryPoints(l.outerFlat1, 0.5, 1, 0, 0, nullptr, nullptr, 0, id, id, nullptr), 0);
  const std::vector<int> flatStored = StoredGeometries(l.outerFlat1);
  ASSERT_EQ(flatStored.size(), 1u);
  EXPECT_NE(flatStored[0], flat);
  ExpectAt(PositionOf(flatStored[0]), -5, 5, 0);
  EXPECT_EQ(TWSMUnfoldAddedGeometryPoints(l.outerFlat2, 0.5, 1, 0, 0, nullptr, nullptr, 0, id, id, nullptr), 0);
}

TEST(GraphicBendUnfold, FailureHalfWayLeavesTheAddedGeometryAsItWas) {
  const QZ_tag_t id = Identity();
  const smfix::LBracket l = smfix::MakeLBracket();
  const QZ_tag_t first = Point(1, 4, 2), second = Point(0, 4, 1);
  ASSERT_EQ(KrMSetAddedGeometry(l.innerBend, 0, l.innerBend, first, nullptr, 2), 0);
  ASSERT_EQ(KrMSetAddedGeometry(l.innerBend, 0, l.innerBend, second, nullptr, 2), 0);
  // Taken once both points exist, so that the last check sees just what the unfold call itself
  // made.
  const QZ_tag_t before = snap::HighestTag();
  // Both developed points are made, then the record cannot take them.
  ASSERT_EQ(QZ_TEST_fail_next("QZ_ATTRIB_set_ints", QZ_ERROR_modelling_failure), 0);
  EXPECT_NE(TWSMUnfoldAddedGeometryPoints(l.innerBend, 0.5, 1, -2, 1.5, nullptr, nullptr, 0, id, id, nullptr), 0);
  // Disarms the injected failure, in case it was not used up, before the record is read back.
  QZ_TEST_clear_failures();
  EXPECT_EQ(StoredGeometries(l.innerBend), (std::vector<int>{first, second}));
  EXPECT_TRUE(kfix::Alive(first));
  EXPECT_TRUE(kfix::Alive(second));
  ExpectAt(PositionOf(first), 1, 4, 2);
  // The developed points went again.
  EXPECT_TRUE(snap::AliveSince(before).empty());
}

}  // namespace

}  // namespace graphic_bend_unfold_test
