// Cap intersection wires and their direction, the sewing of the thin body and the names its faces
// take from their source faces.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <map>
#include <vector>

#include "kernel_fixtures.h"
#include "moniker/monikers.h"
#include "surfacing/thin_attributes.h"
#include "surfacing/thin_cap_wires.h"

namespace thin_cap_wires_test {

namespace {

using namespace kfix;
using kbt::FaceAt;

bool Reversed(QZ_tag_t face) {
  QZ_tag_t surf = 0;
  QZ_logical_t orientation = QZ_LOGICAL_true;
  EXPECT_EQ(QZ_FACE_ask_oriented_surf(face, &surf, &orientation), 0);
  return !orientation;
}

// Crossing faces: the wire runs along Na x Nb. Parallel normals (the same plane, either way up):
// the faces' orientations alone decide.
TEST(ThinCapWires, WireDirection) {
  const QZ_tag_t box = MakeBox(10, 10, 10);
  const QZ_tag_t top = FaceAt(box, 2, 10), side = FaceAt(box, 0, 5);
  // Na x Nb = z x x = +y.
  const QZ_tag_t alongY = kbt::LineEdge(5, -5, 10, 5, 5, 10), againstY = kbt::LineEdge(5, 5, 10, 5, -5, 10);
  int reverse = -1;
  ASSERT_EQ(KrMIsIntersectionWireReversed(top, side, alongY, &reverse), 0);
  EXPECT_EQ(reverse, 0);
  ASSERT_EQ(KrMIsIntersectionWireReversed(top, side, againstY, &reverse), 0);
  EXPECT_EQ(reverse, 1);
  for (bool down : {false, true}) {
    const QZ_tag_t cap = Ask(QZ_BODY_ask_faces, kbt::SheetZ(20, 20, 0, 0, 10, down))[0];
    ASSERT_EQ(KrMIsIntersectionWireReversed(top, cap, alongY, &reverse), 0);
    EXPECT_EQ(reverse, Reversed(top) != Reversed(cap) ? 1 : 0);
    ASSERT_EQ(KrMIsIntersectionWireReversed(top, cap, againstY, &reverse), 0);
    EXPECT_EQ(reverse, Reversed(top) != Reversed(cap) ? 1 : 0);
  }
}

// A normal that cannot be had fails with the kernel's code and leaves the direction as it was.
TEST(ThinCapWires, NormalThatCannotBeHadFails) {
  TWVector3 n{7, 7, 7};
  EXPECT_NE(KrMGetFaceNormalAtPoint(123, &n, {0, 0, 0}), 0);
  EXPECT_EQ(n.x, 7.0);
  const QZ_tag_t box = MakeBox(10, 10, 10);
  ASSERT_EQ(KrMGetFaceNormalAtPoint(FaceAt(box, 2, 10), &n, {0, 0, 10}), 0);
  EXPECT_NEAR(n.z, 1.0, 1e-12);
  QZ_tag_t dead[] = {box};
  ASSERT_EQ(QZ_ENTITY_delete(1, dead), 0);
  int reverse = -1;
  EXPECT_NE(KrMIsIntersectionWireReversed(FaceAt(MakeBox(4, 4, 4), 2, 4), 99, kbt::LineEdge(0, 0, 4, 1, 0, 4), &reverse), 0);
  EXPECT_EQ(reverse, -1);
}

// A side face of a 10 box cut by a cap sheet at its top: one wire, across the cap along the top.
TEST(ThinCapWires, BoundaryFaceMeetsCap) {
  const QZ_tag_t box = MakeBox(10, 10, 10);
  const QZ_tag_t cap = Ask(QZ_BODY_ask_faces, kbt::SheetZ(20, 20, 0, 0, 10))[0];
  TAG_LIST boundary, caps;
  boundary.add(FaceAt(box, 0, 5));
  caps.add(cap);
  TWGrowableArray<KrMCapIntersectionWires> wires;
  ASSERT_EQ(KrMIntersectBoundaryFacesWithCaps(&boundary, &caps, &wires), 0);
  ASSERT_EQ(wires.GetSize(), 1);
  const KrMCapIntersectionWires w = wires.GetAt(0);
  EXPECT_EQ(w.boundaryFace, FaceAt(box, 0, 5));
  ASSERT_EQ(w.wireCount, 1);
  const QZ_BOX_t b = ktest::Box(w.wires[0]);
  EXPECT_NEAR(b.coord[0], 5.0, 1e-9);
  EXPECT_NEAR(b.coord[2], 10.0, 1e-9);
  EXPECT_NEAR(b.coord[4] - b.coord[1], 20.0, 1e-6);
  KrMReleaseCapIntersectionWires(&wires);
  EXPECT_EQ(wires.GetSize(), 0);
}

// The walls of an open 10 box as sheets and a cap sheet over its top: sewn, the cap's inner piece
// closes the box into the solid; every face is named after its source, and the map finds it.
TEST(ThinCapWires, SewAndName) {
  const QZ_tag_t source = MakeBox(10, 10, 10);
  const QZ_tag_t top = FaceAt(source, 2, 10), bottom = FaceAt(source, 2, 0);
  std::vector<QZ_tag_t> sides;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, source)) {
    ASSERT_EQ(KrMSetThinfeatTrack(f, f), 0);
    if (f != top) { ASSERT_EQ(KrMSetThinfeatOffsetMark(f), 0); }
    if (f != top && f != bottom) sides.push_back(f);
  }
  TAG_LIST traced, boundary, caps;
  int sheet = 0;
  ASSERT_EQ(KrMMakeThinSheet(sides, &sheet), 0);
  traced.add(sheet);
  int walls = 0;
  std::vector<int> wallFaces = {static_cast<int>(bottom)};
  for (QZ_tag_t f : sides) wallFaces.push_back(f);
  ASSERT_EQ(KrMMakeThinSheet(wallFaces, &walls), 0);
  for (int f : Ask(QZ_BODY_ask_faces, walls))
    if (f != FaceAt(walls, 2, 0)) boundary.add(f);
  const QZ_tag_t cap = kbt::SheetZ(20, 20, 0, 0, 10, true);
  ASSERT_EQ(KrMSetThinfeatCapFace(Ask(QZ_BODY_ask_faces, cap)[0]), 0);
  ASSERT_EQ(KrMSetThinfeatTrack(Ask(QZ_BODY_ask_faces, cap)[0], top), 0);
  caps.add(cap);
  int thin = 0;
  ASSERT_EQ(KrMSewThinBody(walls, &boundary, &traced, &caps, &thin), 0);
  EXPECT_EQ(TypeOf(thin), QZ_BODY_type_solid_c);
  EXPECT_NEAR(Volume(thin), 1000.0, 1e-6);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, thin).size(), 6u);
  std::map<int, int> map;
  ASSERT_EQ(KrMNameThinBodyFaces(0, -1, source, thin, &map), 0);
  EXPECT_EQ(map.size(), 6u);
  for (const auto &[src, face] : map) {
    KrMMonikerName name{};
    ASSERT_EQ(KrMGetMoniker(face, &name), 0);
    EXPECT_EQ(name.kind, KrMMonikerRelated);
  }
}

// A cap sheet 20 x 20 imprinted with a 10 box: of the two cap faces at each new edge the one inside
// the box's outline is kept, the ring round it loses its cap attribute, and the kept face becomes
// the one piece, whichever way the sheet faces: across the box's middle (the normals cross, their
// cross product decides) and lying on its top (parallel normals, the fins' directions decide).
TEST(ThinCapWires, InnerCapPieces) {
  struct Case {
    bool across, down;
    double area;
  } cases[] = {{false, true, 100}, {false, false, 100}, {true, false, 100}, {true, true, 100}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.across * 2 + c.down);
    const QZ_tag_t box = MakeBox(10, 10, 10);
    const QZ_tag_t cap = c.across ? kbt::Turned(kbt::SheetZ(20, 20, 0, 0, 0, c.down), 0, 1, 0, 90, 0, 0, 5)
                                  : kbt::SheetZ(20, 20, 0, 0, 10, c.down);
    ASSERT_EQ(KrMSetThinfeatCapFace(Ask(QZ_BODY_ask_faces, cap)[0]), 0);
    const QZ_BODY_imprint_o_t options = KrMImprintBothOptions();
    QZ_imprint_r_t result{};
    ASSERT_EQ(QZ_BODY_imprint_body(cap, box, &options, &result), 0);
    ASSERT_GT(result.n_target_edges, 0);
    TAG_LIST pieces;
    ASSERT_EQ(KrMCollectInnerCapPieces(result, &pieces), 0);
    (void)QZ_imprint_r_f(&result);
    ASSERT_EQ(pieces.valid_count(), 1);
    const std::vector<QZ_tag_t> pieceFaces = Ask(QZ_BODY_ask_faces, pieces.to_vector()[0]);
    ASSERT_EQ(pieceFaces.size(), 1u);
    EXPECT_NEAR(kbt::Area(pieceFaces[0]), c.area, 1e-6);
    const std::vector<QZ_tag_t> capFaces = Ask(QZ_BODY_ask_faces, cap);
    ASSERT_EQ(capFaces.size(), 2u);
    for (QZ_tag_t f : capFaces) {
      EXPECT_EQ(KrMHasThinfeatCapFace(f) != 0, std::fabs(kbt::Area(f) - c.area) < 1e-6);
    }
  }
}

// Walls in two pieces that do not touch sew into two bodies: 1041.
TEST(ThinCapWires, SewingIntoTwoBodies) {
  const QZ_tag_t near = kbt::SheetZ(4, 4, 0, 0, 0), far = kbt::SheetZ(4, 4, 50, 0, 0);
  ASSERT_EQ(KrMSetThinfeatOffsetMark(Ask(QZ_BODY_ask_faces, far)[0]), 0);
  TAG_LIST traced, boundary, caps;
  traced.add(near);
  int thin = 0;
  EXPECT_EQ(KrMSewThinBody(far, &boundary, &traced, &caps, &thin), KrMThinSewNotOne);
  EXPECT_EQ(thin, 0);
}

}  // namespace

}  // namespace thin_cap_wires_test
