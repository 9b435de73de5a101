// Feature-core body utilities: closed sheets, open wires, frame transforms, loop edges, codes.
#include "featurecore/whole_body_operations.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>

#include "base/common.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"

namespace coretest {

// The upward face of a plate as a sheet of its own; the plate is deleted.
QZ_tag_t TopFaceAsSheet(QZ_tag_t plate) {
  QZ_tag_t top = 0;
  for (int f : kfix::Ask(QZ_BODY_ask_faces, plate)) {
    double n[3];
    // This call answers 1 on success, unlike the calls that return 0. The limit of 0.5 accepts
    // normals within 60 degrees of +z, and if several faces qualify the last one wins.
    if (TWGetFaceNormalAtPoint(f, nullptr, n) == 1 && n[2] > 0.5) top = f;
  }
  QZ_tag_t sheet = 0;
  // The sheet has to be made before the plate is deleted, since the face belongs to the plate.
  EXPECT_EQ(QZ_FACE_make_sheet_body(1, &top, &sheet), 0);
  QZ_ENTITY_delete(1, &plate);
  return sheet;
}

}  // namespace coretest

namespace whole_body_operations_test {

namespace {

// An open sheet is not an error: the call returns 0 and the body remains a sheet. A solid is
// accepted in the same way, and only the tag 0 is refused.
TEST(ClosedSheetToSolid, OpenSheetAndSolidPassThrough) {
  int sheet = 0, code = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(4, 6, nullptr, &sheet), 0);
  EXPECT_EQ(TWConvertClosedSheetToSolid(sheet, &code), 0);
  int type = 0;
  QZ_BODY_ask_type(sheet, &type);
  EXPECT_EQ(type, QZ_BODY_type_sheet_c);
  EXPECT_EQ(code, 0);
  const int box = kfix::MakeBox();
  EXPECT_EQ(TWConvertClosedSheetToSolid(box, &code), 0);
  EXPECT_EQ(TWConvertClosedSheetToSolid(0, &code), QZ_ERROR_not_an_entity);
  QZ_tag_t all[] = {sheet, box};
  QZ_ENTITY_delete(2, all);
}

TEST(ClosedSheetToSolid, ClosedSixFaceSheetBecomesSolid) {
  // A box whose solid region is made void is a closed six-face sheet.
  const int sheet = kfix::MakeBox(2, 3, 4);
  auto regions = kfix::Ask(QZ_BODY_ask_regions, sheet);
  for (QZ_tag_t r : regions) {
    QZ_logical_t solid = 0;
    QZ_REGION_is_solid(r, &solid);
    // Only the region inside the box is solid. Making it void leaves the six faces standing as a
    // closed shell.
    if (solid) { ASSERT_EQ(QZ_REGION_make_void(r), 0); }
  }
  int type = 0, code = 0;
  ASSERT_EQ(QZ_BODY_ask_type(sheet, &type), 0);
  ASSERT_EQ(type, QZ_BODY_type_sheet_c);
  // One region is the space outside and the other the enclosed void. This checks the set-up,
  // without which the conversion below would prove nothing.
  ASSERT_EQ(kfix::Ask(QZ_BODY_ask_regions, sheet).size(), 2u) << "a closed sheet encloses a void region";
  EXPECT_EQ(TWConvertClosedSheetToSolid(sheet, &code), 0);
  QZ_BODY_ask_type(sheet, &type);
  EXPECT_EQ(type, QZ_BODY_type_solid_c);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, sheet).size(), 6u);
  // The conversion works on the same tag and fills the shell: 2 x 3 x 4 = 24.
  EXPECT_NEAR(kfix::Volume(sheet), 24, 1e-9);
  QZ_ENTITY_delete(1, &sheet);
}

TEST(OpenWire, EndsOfStraightAndClosedWires) {
  QZ_LINE_sf_t line{{{{0, 0, 0}}, {{1, 0, 0}}}};
  int curve = 0, wire = 0;
  ASSERT_EQ(QZ_LINE_create(&line, &curve), 0);
  QZ_INTERVAL_t bound{{0, 5}};
  ASSERT_EQ(QZ_CURVE_make_wire_body(1, &curve, &bound, &wire), 0);
  int open = 0, a = 0, b = 0;
  ASSERT_EQ(TWisOpenWire(wire, &open, &a, &b), 0);
  EXPECT_EQ(open, 1);
  auto v = kfix::Ask(QZ_BODY_ask_vertices, wire);
  ASSERT_EQ(v.size(), 2u);
  // For an open wire the two end vertices come back in the order in which the body lists them.
  EXPECT_EQ(a, v[0]);
  EXPECT_EQ(b, v[1]);

  // A closed wire: the edges of a box face.
  const int box = kfix::MakeBox();
  int face = 0, closed = 0;
  QZ_BODY_ask_first_face(box, &face);
  auto edges = kfix::Ask(QZ_FACE_ask_edges, face);
  int nNew = 0;
  QZ_tag_t *newEdges = nullptr;
  ASSERT_EQ(QZ_EDGE_make_wire_body(static_cast<int>(edges.size()), edges.data(), nullptr, &closed, &nNew, &newEdges), 0);
  QZ_MEMORY_free(newEdges);
  // The values 9 make sure that the zeros expected for a closed wire are written by the call and
  // not left over.
  a = b = 9;
  ASSERT_EQ(TWisOpenWire(closed, &open, &a, &b), 0);
  EXPECT_EQ(open, 0);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  // A sheet is not open; a solid is not a wire.
  EXPECT_EQ(TWisOpenWire(box, &open, nullptr, nullptr), 9999);
  QZ_tag_t all[] = {wire, box, closed};
  QZ_ENTITY_delete(3, all);
}

// The axis (d, 0, d) is a unit vector at 45 degrees between x and z. The first transform takes the
// frame's origin to zero and its axis onto z, and the second undoes it.
TEST(FrameTransforms, CarryTheFrameOntoZAndBack) {
  const double d = 1 / std::sqrt(2.0);
  int to = 0, back = 0;
  ASSERT_TRUE(TWCreateTransformsToFrameAxis(1, 2, 3, d, 0, d, &to, &back));
  // "along" lies one unit from the origin on the axis, so its image must be one unit from zero on
  // z.
  const QZ_VECTOR_t origin{{1, 2, 3}}, along{{1 + d, 2, 3 + d}};
  QZ_VECTOR_t o, a, r;
  ASSERT_EQ(QZ_VECTOR_transform(&origin, to, &o), 0);
  ASSERT_EQ(QZ_VECTOR_transform(&along, to, &a), 0);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(o.coord[k], 0, 1e-12);
  EXPECT_NEAR(a.coord[0], 0, 1e-12);
  EXPECT_NEAR(a.coord[1], 0, 1e-12);
  // Only the size is checked, so either sense along z is accepted.
  EXPECT_NEAR(std::fabs(a.coord[2]), 1, 1e-12);
  ASSERT_EQ(QZ_VECTOR_transform(&a, back, &r), 0);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(r.coord[k], along.coord[k], 1e-12);
  QZ_tag_t both[] = {to, back};
  // Both transforms are kernel entities handed to the caller, who must delete them.
  QZ_ENTITY_delete(2, both);
}

// Asks for the loop through each edge of the top face. The four outer edges each find a loop of
// four, and the hole's edge finds a loop of one.
TEST(LoopEdges, FaceLoopThroughAnEdge) {
  const int plate = kfix::MakePlateWithHole();
  int top = 0;
  for (int f : kfix::Ask(QZ_BODY_ask_faces, plate)) {
    double n[3];
    if (TWGetFaceNormalAtPoint(f, nullptr, n) == 1 && n[2] > 0.5) top = f;
  }
  ASSERT_NE(top, 0);
  size_t outer = 0, inner = 0;
  for (int e : kfix::Ask(QZ_FACE_ask_edges, top)) {
    TAG_LIST edges;
    ASSERT_EQ(TWGetLoopEdgesOfEdgeOnFace(e, top, &edges), 0);
    // find gives -1 for a missing tag, so the loop has to include the edge that was asked about.
    EXPECT_NE(edges.find(e), -1);
    (edges.valid_count() == 4 ? outer : inner) += 1;
  }
  EXPECT_EQ(outer, 4u);
  EXPECT_EQ(inner, 1u);
  QZ_ENTITY_delete(1, &plate);
}

TEST(SheetEdits, AFaceMadeFromAWireGetsItsLoopsPlane) {
  const kbt::PolygonSheet sheet = kbt::MakePolygonSheet({{0, 0, 3}, {4, 0, 3}, {4, 2, 3}, {0, 2, 3}});
  QZ_tag_t surf = 0;
  ASSERT_EQ(QZ_FACE_ask_surf(sheet.face, &surf), 0);
  // The test depends on the face starting without a surface, hence ASSERT.
  ASSERT_EQ(surf, 0);
  EXPECT_EQ(TWAttachMissingFaceSurfaces(sheet.sheet), 0);
  ASSERT_EQ(QZ_FACE_ask_surf(sheet.face, &surf), 0);
  EXPECT_EQ(ktest::ClassOf(surf), QZ_CLASS_plane);
  double area = 0;
  ASSERT_EQ(QZ_TOPOL_eval_mass_props(1, &sheet.sheet, 1.0, nullptr, &area, nullptr, nullptr, nullptr, nullptr), 0);
  // The polygon is 4 x 2 in the plane z = 3, so the area is 8.
  EXPECT_NEAR(area, 8, 1e-9);
  QZ_tag_t sheetBody = sheet.sheet;
  QZ_ENTITY_delete(1, &sheetBody);
}

TEST(SheetEdits, HoleLoopsGoAndFacesLeaveAWire) {
  const QZ_tag_t holed = coretest::TopFaceAsSheet(kfix::MakePlateWithHoleGrid(2));
  // One outer loop and the four holes of the 2 x 2 grid.
  ASSERT_EQ(kfix::Ask(QZ_BODY_ask_loops, holed).size(), 5u);
  bool deleted = false;
  EXPECT_EQ(TWDeleteHoleLoopsFromSheetBody(holed, &deleted), 0);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_loops, holed).size(), 1u);
  double area = 0;
  ASSERT_EQ(QZ_TOPOL_eval_mass_props(1, &holed, 1.0, nullptr, &area, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_NEAR(area, 400, 1e-6);
  // A second run finds no holes: it still succeeds, but sets the flag back to false.
  EXPECT_EQ(TWDeleteHoleLoopsFromSheetBody(holed, &deleted), 0);
  EXPECT_FALSE(deleted);

  EXPECT_EQ(TWAttachMissingFaceSurfaces(holed), 0);  // every face has its surface
  // This conversion answers 1 on success. Only the four edges of the outer boundary are left in
  // the wire.
  EXPECT_EQ(TWConvertSheetToWireBody(holed), 1);
  int type = 0;
  QZ_BODY_ask_type(holed, &type);
  EXPECT_EQ(type, QZ_BODY_type_wire_c);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_edges, holed).size(), 4u);
  QZ_ENTITY_delete(1, &holed);
}

// The cylinder takes the box's place under the box's tag; its faces keep theirs.
TEST(CombineIntoVoidRegion, BodyTakesTheSolidsPlace) {
  const QZ_tag_t box = kfix::MakeBox();
  int cylinder = kfix::MakeCylinder(1, 2);
  const auto faces = kfix::Ask(QZ_BODY_ask_faces, cylinder);
  ASSERT_TRUE(TWCombineBodyIntoVoidRegion(box, &cylinder));
  // The cylinder's tag is set to zero because its contents now live in the box's body, so only the
  // box is deleted at the end.
  EXPECT_EQ(cylinder, 0);
  // Radius 1 and height 2 give pi x 1 x 2, with nothing left of the box's own volume.
  EXPECT_NEAR(kfix::Volume(box), 2 * M_PI, 1e-9);
  auto now = kfix::Ask(QZ_BODY_ask_faces, box);
  // Both lists are sorted because the faces must be the same ones but may be listed in another
  // order.
  std::sort(now.begin(), now.end());
  auto was = faces;
  std::sort(was.begin(), was.end());
  EXPECT_EQ(now, was);
  kfix::ExpectValid(box);
  QZ_ENTITY_delete(1, &box);
}

// A sheet has one region: refused before anything changes.
TEST(CombineIntoVoidRegion, OneRegionIsRefusedWithoutChange) {
  QZ_tag_t sheet = 0;
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(4, 6, nullptr, &sheet), 0);
  int other = kfix::MakeCylinder(1, 2);
  // A copy of the tag, to show that a refused call does not zero it as a successful one does.
  const int given = other;
  EXPECT_FALSE(TWCombineBodyIntoVoidRegion(sheet, &other));
  EXPECT_EQ(other, given);
  EXPECT_NEAR(kfix::Volume(other), 2 * M_PI, 1e-9);
  QZ_tag_t all[] = {sheet, other};
  QZ_ENTITY_delete(2, all);
}

TEST(EntitiesAtPositions, CommonEntityOfAllPositions) {
  // Box 10 x 20 x 30 centred in x and y: the top edge at y = -10 runs along x at z = 30.
  const QZ_tag_t box = kfix::MakeBox();
  const double onEdge[][3] = {{-2, -10, 30}, {3, -10, 30}};
  TAG_LIST edges;
  ASSERT_EQ(TWFindEntitiesAtPositions(box, 2, onEdge, QZ_CLASS_edge, &edges), 0);
  // Both positions lie on one edge, and that edge is listed once, not once for each position.
  ASSERT_EQ(edges.valid_count(), 1);
  double a[3], b[3];
  ASSERT_EQ(TWGetEdgeEndPositions(edges[0], a, b), 0);
  EXPECT_NEAR(a[1], -10, 1e-9);
  EXPECT_NEAR(b[2], 30, 1e-9);
  // The edge runs the full 10 units in x. The absolute value is needed because either end may come
  // first.
  EXPECT_NEAR(std::fabs(a[0] - b[0]), 10, 1e-9);

  // Positions on the top face and on the front face share no edge; both lie on no common face.
  const double apart[][3] = {{0, 0, 30}, {0, -10, 15}};
  TAG_LIST none;
  // An empty intersection is reported as 914, not as success with an empty list.
  EXPECT_EQ(TWFindEntitiesAtPositions(box, 2, apart, QZ_CLASS_edge, &none), 914);
  EXPECT_EQ(TWFindEntitiesAtPositions(box, 2, apart, QZ_CLASS_face, &none), 914);
  // An edge position asked for faces gives both faces of that edge.
  TAG_LIST faces;
  ASSERT_EQ(TWFindEntitiesAtPositions(box, 2, onEdge, QZ_CLASS_face, &faces), 0);
  EXPECT_EQ(faces.valid_count(), 2);
  // A position off the body.
  const double off[][3] = {{0, 0, 40}};
  // z = 40 is above the top of the box at z = 30, so nothing is found. Positions that are null
  // give 9999 instead.
  EXPECT_EQ(TWFindEntitiesAtPositions(box, 1, off, QZ_CLASS_face, &none), 914);
  EXPECT_EQ(TWFindEntitiesAtPositions(box, 1, nullptr, QZ_CLASS_face, &none), 9999);
  QZ_ENTITY_delete(1, &box);
}

TEST(StatusCodes, Fold) {
  // An error alone turns the result into TW_E_FAIL and keeps its code: {0, 5} becomes {TW_E_FAIL,
  // 5}. A negative result stays as it is and receives 948 only when no error is set: {-7, 0}
  // becomes {-7, 948}, while {-7, 4} is unchanged. The row {3, 0} with the flag set ends as
  // {TW_E_FAIL, 948}.
  const struct {
    int result, error, flag;
    int result_after, error_after;
  } rows[] = {{0, 0, 0, 0, 0}, {0, 5, 0, TW_E_FAIL, 5}, {3, 0, 1, TW_E_FAIL, 948}, {-7, 0, 0, -7, 948}, {-7, 4, 0, -7, 4}};
  for (auto r : rows) {
    // The call rewrites its arguments in place, so it works on copies and the expected values stay
    // in the row.
    int result = r.result, error = r.error, flag = r.flag;
    TWCombineStatusCodes(&result, &error, &flag);
    EXPECT_EQ(result, r.result_after);
    EXPECT_EQ(error, r.error_after);
  }
}

}  // namespace

}  // namespace whole_body_operations_test
