// Reliefs read back from a flanged tab, and the relief tool measured face by face.
#include "flange/relief_recognition.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "kernel_fixtures.h"
#include "moniker/sm_finders.h"
#include "relief_fixtures.h"
#include "sheetmetal/marker_attributes.h"

namespace relief_recognition_test {

namespace {

using relieftest::FlangedTab;
using relieftest::MakeFlangedTab;

struct Recognised {
  int status = -1, count = -1, kind = 0;
  double length1 = 0, length2 = 0;
  int endFaces[2] = {0, 0}, farFaces[2] = {0, 0}, walls[2] = {0, 0};
};

Recognised Recognise(QZ_tag_t bend) {
  Recognised r;
  r.status = TWSMGetBendReliefInfo(bend, &r.count, &r.kind, &r.length1, &r.length2, r.endFaces, r.farFaces, r.walls);
  return r;
}

QZ_VECTOR_t PlaneNormal(QZ_tag_t face) {
  QZ_tag_t surf = 0;
  QZ_PLANE_sf_t plane{};
  EXPECT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
  EXPECT_EQ(QZ_PLANE_ask(surf, &plane), 0);
  QZ_logical_t sense = QZ_LOGICAL_true;
  EXPECT_EQ(QZ_FACE_ask_oriented_surf(face, &surf, &sense), 0);
  QZ_VECTOR_t n = plane.basis_set.axis;
  if (!sense)
    for (double &c : n.coord) c = -c;
  return n;
}

TEST(ReliefRecognition, KindsAndLengthsOnTheOuterBend) {
  struct Case {
    int askedKind;
    double width;
    int kind;
  } cases[] = {
      {51, 2.0, 51}, {52, 2.0, 52},
      // A relief no wider than 2e-6 is a rip; just above the point tolerance it is a notch.
      {51, 2e-6, 53}, {51, 1e-5, 51}};
  for (const Case &c : cases) {
    FlangedTab t = MakeFlangedTab(20, 180, c.askedKind, c.width, 1.0);
    ASSERT_TRUE(t.outerBend) << c.askedKind;
    const Recognised r = Recognise(t.outerBend);
    EXPECT_EQ(r.status, 0) << c.askedKind << " " << c.width;
    EXPECT_EQ(r.count, 2) << c.askedKind << " " << c.width;
    EXPECT_EQ(r.kind, c.kind) << c.askedKind << " " << c.width;
    for (int i = 0; i < r.count && i < 2; ++i) {
      EXPECT_NE(r.walls[i], 0) << c.askedKind;
      EXPECT_NE(r.farFaces[i], 0) << c.askedKind;
      EXPECT_NE(r.walls[i], r.farFaces[i]) << c.askedKind;
    }
    if (c.askedKind == 51) {
      EXPECT_NEAR(r.length1, 1.0, 1e-9) << c.width;
      EXPECT_NEAR(r.length2, c.width, 1e-12) << c.width;
      EXPECT_NE(r.endFaces[0], 0);
      EXPECT_NE(r.endFaces[1], 0);
    }
    // The per-end reading agrees relief by relief.
    int count = 0, kinds[2] = {0, 0}, ends[2], fars[2], walls[2];
    double l1[2] = {0, 0}, l2[2] = {0, 0};
    EXPECT_EQ(TWSMGetBendReliefInfoPerEnd(t.outerBend, &count, kinds, l1, l2, ends, fars, walls), 0);
    EXPECT_EQ(count, r.count);
    for (int i = 0; i < count && i < 2; ++i) {
      EXPECT_EQ(kinds[i], c.kind);
      EXPECT_EQ(walls[i], r.walls[i]);
      EXPECT_EQ(fars[i], r.farFaces[i]);
    }
    relieftest::Delete(t);
  }
}

TEST(ReliefRecognition, FullWidthFlangeAndFacesThatAreNoBend) {
  FlangedTab t = MakeFlangedTab(0, 200);
  ASSERT_TRUE(t.outerBend && t.innerBend);
  for (QZ_tag_t bend : {t.outerBend, t.innerBend}) {
    const Recognised r = Recognise(bend);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.count, 0);
  }
  // A face without a bend attribute leaves the count as the caller set it.
  const Recognised flat = Recognise(kbt::FaceAt(t.body, 2, 0.0));
  EXPECT_EQ(flat.status, 0);
  EXPECT_EQ(flat.count, -1);
  relieftest::Delete(t);
}

// The relief tool at the x = 0 end of the outer bend's mold edge on the bottom face (z = 0):
// width along -x, depth into the bottom face along +y, the thickness along +z.
TEST(ReliefTool, RectangularAndRoundToolsMeasured) {
  FlangedTab t = MakeFlangedTab(0, 200);
  const QZ_tag_t bottom = kbt::FaceAt(t.body, 2, 0.0);
  QZ_tag_t mold = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, t.outerBend))
    if (kbt::Contains(kfix::Ask(QZ_FACE_ask_edges, bottom), e)) mold = e;
  ASSERT_TRUE(mold);
  ASSERT_TRUE(TWSMIsMoldEdge(mold));
  QZ_tag_t ends[2] = {0, 0};
  ASSERT_EQ(QZ_EDGE_ask_vertices(mold, ends), 0);
  QZ_tag_t point = 0;
  QZ_POINT_sf_t sf{};
  ASSERT_EQ(QZ_VERTEX_ask_point(ends[0], &point), 0);
  ASSERT_EQ(QZ_POINT_ask(point, &sf), 0);
  const QZ_tag_t V = sf.position.coord[0] < 1 ? ends[0] : ends[1];
  ASSERT_EQ(QZ_VERTEX_ask_point(V, &point), 0);
  ASSERT_EQ(QZ_POINT_ask(point, &sf), 0);
  const double y0 = sf.position.coord[1];

  int tool = 0;
  ASSERT_EQ(TWSMMakeReliefTool(mold, V, 51, 2.0, 1.0, &tool), 0);
  ASSERT_TRUE(tool);
  const QZ_BOX_t box = ktest::Box(tool);
  EXPECT_NEAR(box.coord[0], -2.0, 1e-9);
  EXPECT_NEAR(box.coord[3], 0.0, 1e-9);
  EXPECT_NEAR(box.coord[4] - box.coord[1], 1.000002, 1e-9);
  EXPECT_NEAR(box.coord[1], y0 - 2e-6, 1e-9);
  EXPECT_NEAR(box.coord[5] - box.coord[2], 2.00001, 1e-9);
  EXPECT_NEAR(box.coord[2], 0.0, 1e-9);
  EXPECT_NEAR(kfix::Volume(tool), 2.0 * 1.000002 * 2.00001, 1e-9);
  // Each side face carries the marker of its direction: e = -x past the vertex, u = -y out of
  // the bottom face across the edge.
  struct Side {
    double nx, ny;
    int marker;
  } sides[] = {{1, 0, 10005}, {-1, 0, 10013}, {0, 1, 10003}, {0, -1, 10002}};
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, tool);
  EXPECT_EQ(faces.size(), 6u);
  for (const Side &s : sides) {
    int found = 0;
    for (QZ_tag_t f : faces) {
      const QZ_VECTOR_t n = PlaneNormal(f);
      if (std::fabs(n.coord[0] - s.nx) < 1e-9 && std::fabs(n.coord[1] - s.ny) < 1e-9) {
        EXPECT_EQ(KrMSMHasAttributeValue(f, s.marker), 1) << s.marker;
        ++found;
      }
    }
    EXPECT_EQ(found, 1) << s.marker;
  }
  QZ_tag_t toolTag = tool;
  QZ_ENTITY_delete(1, &toolTag);

  // Round: the bottom becomes one curved face, marked as the bottom.
  ASSERT_EQ(TWSMMakeReliefTool(mold, V, 52, 2.0, 1.0, &tool), 0);
  ASSERT_TRUE(tool);
  int curved = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, tool)) {
    QZ_tag_t surf = 0;
    QZ_class_t k = 0;
    ASSERT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
    ASSERT_EQ(QZ_ENTITY_ask_class(surf, &k), 0);
    if (k != QZ_CLASS_plane) {
      ++curved;
      EXPECT_EQ(KrMSMHasAttributeValue(f, 10003), 1);
    }
  }
  EXPECT_EQ(curved, 1);
  // The half disc reaches one radius deeper than the rectangle's bottom.
  const QZ_BOX_t round = ktest::Box(tool);
  EXPECT_NEAR(round.coord[4] - round.coord[1], 2.000002, 1e-6);
  toolTag = tool;
  QZ_ENTITY_delete(1, &toolTag);
  relieftest::Delete(t);
}

}  // namespace

}  // namespace relief_recognition_test
