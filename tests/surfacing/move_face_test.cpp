// Moving faces of a block 100 x 50 x 20 (x and y centred, z 0 to 20) and of sheet-metal plates,
// the fold transforms that follow, the radius of a bend face, and the offset vector of an edge.
#include <gtest/gtest.h>

#include <qz/qz.h>
#include <qz/qz_local.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "deformed_fixtures.h"
#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/moniker_table.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "surfacing/boundary_naming.h"
#include "sheetmetal_fixtures.h"
#include "surfacing/bend_radius_resize.h"
#include "surfacing/extend_offset_vector.h"
#include "surfacing/move_face.h"
#include "surfacing/round_driver.h"
#include "surfacing/round_options.h"
#include "base/debug_switches.h"
#include "os/os.h"
#include "part_ids.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace move_face_test {

namespace {

constexpr double kBlock = 100000.0;

// A face's cylinder.
QZ_CYL_sf_t CylinderOf(QZ_tag_t face) {
  QZ_tag_t surf = 0;
  QZ_CYL_sf_t sf{};
  EXPECT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
  EXPECT_EQ(ktest::ClassOf(surf), QZ_CLASS_cyl);
  EXPECT_EQ(QZ_CYL_ask(surf, &sf), 0);
  return sf;
}


QZ_tag_t Translation(double x, double y, double z) {
  const QZ_VECTOR_t v{{x, y, z}};
  QZ_tag_t t = 0;
  EXPECT_EQ(QZ_TRANSF_create_translation(&v, &t), 0);
  return t;
}

int Change(QZ_tag_t body, std::vector<QZ_tag_t> faces, int transform, int operation, double distance,
           TWFaceValueMap *values = nullptr, int owner = 0, int *nameStatus = nullptr) {
  TAG_LIST list;
  for (QZ_tag_t f : faces) list.add_no_check(f);
  return TW_FACE_change(body, owner, 0, 7, &list, transform, operation, nameStatus, 0, false, nullptr, false, distance,
                        false, 0, owner != 0, values, false);
}

TEST(MoveFace, ATransformOrAnOffsetMovesTheTopFace) {
  struct Case {
    const char *what;
    bool offset;
  } cases[] = {{"transform", false}, {"operation 136", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QZ_tag_t body = kfix::MakeBox(100, 50, 20);
    const QZ_tag_t top = kbt::FaceAt(body, 2, 20);
    EXPECT_EQ(Change(body, {top}, c.offset ? 0 : Translation(0, 0, 5), c.offset ? kTWFaceChangeOffsetOperation : 0,
                     c.offset ? 5 : 0),
              0);
    EXPECT_NEAR(kfix::Volume(body), 125000, 1e-6);
    kfix::ExpectValid(body);
    QZ_ENTITY_delete(1, &body);
  }
}

// The offset (operation 136, no blend identification) with an owner names what its tracking
// makes of the block's named faces and edges, under the boundary bind function with the names of
// what they came from, but never the offset face itself (this kernel's tracking reports the
// offset faces alone, so nothing is filed here).
TEST(MoveFace, AnOffsetNamesItsProductsAfterTheirOriginals) {
  for (int owner : {1, 0}) {
    SCOPED_TRACE(owner ? "with an owner" : "no owner");
    const QZ_tag_t body = kfix::MakeBox(100, 50, 20);
    const QZ_tag_t top = kbt::FaceAt(body, 2, 20);
    std::vector<QZ_tag_t> named = kfix::Ask(QZ_BODY_ask_faces, body);
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) named.push_back(e);
    for (QZ_tag_t t : named) {
      QZ_tag_t attrib = 0;
      ASSERT_EQ(QZ_ATTRIB_create_empty(t, KrMMonikerTableGetAttribDef(), &attrib), 0);
      const int values[2] = {static_cast<int>(t), 500 + static_cast<int>(t)};
      ASSERT_EQ(QZ_ATTRIB_set_ints(attrib, 0, 2, values), 0);
    }
    ASSERT_EQ(Change(body, {top}, 0, kTWFaceChangeOffsetOperation, 5, nullptr, owner), 0);
    EXPECT_NEAR(kfix::Volume(body), 125000, 1e-6);
    ASSERT_EQ(kbt::FaceAt(body, 2, 25), top);
    for (QZ_tag_t t : named) {
      std::vector<KrMBindDataRecord> records;
      if (!kfix::Alive(t) || KrMGetBindData(t, &records) != 0) continue;
      for (const KrMBindDataRecord &r : records) {
        if (r.bindFunction != KrMBoundaryBindFunc) continue;
        EXPECT_NE(t, top);
        const std::vector<unsigned char> b = r.Bytes();
        ASSERT_GE(b.size(), 11u);
        // Named by its own original: the value the tag was given.
        EXPECT_EQ(b[7] | b[8] << 8 | b[9] << 16 | b[10] << 24, 500 + static_cast<int>(t));
      }
    }
    QZ_ENTITY_delete(1, &body);
  }
}

// The block with its top edge along x at y = -25 rounded r 2; *top its top face.
QZ_tag_t RoundedBlock(QZ_tag_t *top) {
  const QZ_tag_t body = kfix::MakeBox(100, 50, 20);
  *top = kbt::FaceAt(body, 2, 20);
  const QZ_tag_t front = kbt::FaceAt(body, 1, -25);
  QZ_tag_t edge = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, *top))
    if (kbt::Contains(kfix::Ask(QZ_EDGE_ask_faces, e), front)) edge = e;
  EXPECT_TRUE(edge);
  TAG_LIST edges;
  edges.add(edge);
  const double kind = kKrMRoundConstantList, radius = 2;
  RoundOptions options = KrMInitialRoundOptions();
  KrMSetDefaultRoundOverflowOptions(&options);
  int error = 0, warning = 0;
  EXPECT_EQ(KrMApiRound(0, 1, &edges, &kind, &radius, 0, nullptr, 0, nullptr, &options, body, &error, &warning, 0, 23,
                        10, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  return body;
}

TEST(MoveFace, ABlendOfTheMovedFaceIsRemadeAtItsRadius) {
  // The top raised by 5 with blend identification on.
  QZ_tag_t top = 0;
  const QZ_tag_t body = RoundedBlock(&top);
  const QZ_tag_t blend = ktest::FaceOfClass(body, QZ_CLASS_cyl);
  ASSERT_TRUE(blend);
  ASSERT_NEAR(kfix::Volume(body), 100000 - (4 - M_PI) * 100, 1e-6);
  TAG_LIST list;
  list.add(top);
  EXPECT_EQ(TW_FACE_change(body, 0, 0, 7, &list, Translation(0, 0, 5), 0, nullptr, 0, true, nullptr, false, 0, false, 0,
                           false, nullptr, false),
            0);
  kfix::ExpectValid(body);
  EXPECT_NEAR(kfix::Volume(body), 125000 - (4 - M_PI) * 100, 1e-6);
  EXPECT_NEAR(kfix::Volume(body), 124914.159, 1e-3);
  // The same face, still r 2, now tangent to the raised top: its axis at y = -23, z = 23.
  ASSERT_EQ(ktest::FaceOfClass(body, QZ_CLASS_cyl), blend);
  const QZ_CYL_sf_t sf = CylinderOf(blend);
  EXPECT_NEAR(sf.radius, 2, 1e-12);
  EXPECT_NEAR(sf.basis_set.location.coord[1], -23, 1e-9);
  EXPECT_NEAR(sf.basis_set.location.coord[2], 23, 1e-9);
  QZ_ENTITY_delete(1, &body);
}

TEST(MoveFace, FacesOutsideTheValueMapShareTheFirstRecord) {
  const QZ_tag_t body = kfix::MakeBox(100, 50, 20);
  const QZ_tag_t top = kbt::FaceAt(body, 2, 20), side = kbt::FaceAt(body, 0, 50);
  TWFaceValueMap values{{top, 5.0}};
  EXPECT_EQ(Change(body, {top, side}, 0, 0, 0, &values), 0);
  EXPECT_NEAR(kfix::Volume(body), 105 * 50 * 25, 1e-6);
  QZ_ENTITY_delete(1, &body);
}

TEST(MoveFace, ARemarkIsSuccessAndRefusalsLeaveTheBody) {
  const QZ_tag_t body = kfix::MakeBox(100, 50, 20);
  const QZ_tag_t top = kbt::FaceAt(body, 2, 20);
  ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_change:status", 21451), 0);
  EXPECT_EQ(Change(body, {top}, Translation(0, 0, 5), 0, 0), 0);
  EXPECT_NEAR(kfix::Volume(body), 125000, 1e-6);
  EXPECT_EQ(Change(body, {top, kfix::Ask(QZ_BODY_ask_edges, body)[0]}, Translation(0, 0, 5), 0, 0),
            kTWFaceChangeRefused);
  int nameStatus = 0;
  EXPECT_EQ(Change(body, {}, Translation(0, 0, 5), 0, 0, nullptr, 1, &nameStatus), 0);
  EXPECT_EQ(nameStatus, kTWFaceChangeNothingRenamed);
  EXPECT_NEAR(kfix::Volume(body), 125000, 1e-6);
  QZ_ENTITY_delete(1, &body);
}

TEST(MoveFace, FlangeTransformsFollowTheMoveAndOtherKindsStay) {
  struct Case {
    int kind;
    double grown;
  } cases[] = {{0, 0}, {1, 5}, {3, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    smfix::Plate plate = smfix::MakePlate();
    int attribute = 0;
    ASSERT_TRUE(TWSMGetFABAttributeTag(plate.top, &attribute));
    ASSERT_EQ(TWSMFABAttrSetAttribType(&attribute, c.kind, 1), 0);
    TWTmat before{};
    ASSERT_EQ(TWSMFABAttrGetTmat(&attribute, &before), 0);
    if (c.kind == 1) {
      // Through the move, with the sheet-metal check and the update flag.
      TAG_LIST list;
      list.add(plate.top);
      EXPECT_EQ(TW_FACE_change(plate.body, 0, 0, 7, &list, Translation(0, 0, 5), 0, nullptr, 0, false, nullptr, false,
                               0, true, 0, false, nullptr, true),
                0);
      EXPECT_NEAR(kfix::Volume(plate.body), 20 * 10 * 1, 1e-9);
    } else {
      EXPECT_EQ(TWTransformSheetmetalAttributesOnFace(plate.top, Translation(0, 0, 5)), 0);
    }
    TWTmat after{};
    ASSERT_EQ(TWSMFABAttrGetTmat(&attribute, &after), 0);
    EXPECT_NEAR(after.translation[2] - before.translation[2], c.grown, 1e-9);
    EXPECT_NEAR(after.translation[0], before.translation[0], 1e-9);
    QZ_ENTITY_delete(1, &plate.body);
  }
}

// The whole part's flange transforms follow a transform; a body that is not sheet metal keeps
// its attributes as they are.
TEST(MoveFace, APartsFlangeTransformsFollowAndOtherBodiesStay) {
  for (bool sheetMetal : {true, false}) {
    SCOPED_TRACE(sheetMetal ? "sheet-metal part" : "not sheet metal");
    smfix::Plate plate = smfix::MakePlate();
    int deleted = 0;
    if (!sheetMetal) {
      ASSERT_EQ(QZ_ENTITY_delete_attribs(plate.body, TWGetSMPartAttributeDef(), &deleted), 0);
    }
    int attribute = 0;
    ASSERT_TRUE(TWSMGetFABAttributeTag(plate.top, &attribute));
    ASSERT_EQ(TWSMFABAttrSetAttribType(&attribute, 1, 1), 0);
    TWTmat before{};
    ASSERT_EQ(TWSMFABAttrGetTmat(&attribute, &before), 0);
    EXPECT_EQ(TWTransformSheetmetalAttributes(plate.body, Translation(0, 3, 0)), 0);
    TWTmat after{};
    ASSERT_EQ(TWSMFABAttrGetTmat(&attribute, &after), 0);
    EXPECT_NEAR(after.translation[1] - before.translation[1], sheetMetal ? 3 : 0, 1e-9);
    QZ_ENTITY_delete(1, &plate.body);
  }
}

// The move's small services on the block 100 x 50 x 20 and a cylinder r 7.
TEST(MoveFace, SmallServices) {
  const QZ_tag_t body = kfix::MakeBox(100, 50, 20);
  const QZ_tag_t rod = kfix::MakeCylinder(7, 20);
  const QZ_tag_t top = kbt::FaceAt(body, 2, 20), bottom = kbt::FaceAt(body, 2, 0);
  // Map entries go once.
  TWFaceTransformMap transforms{{top, 9}, {bottom, 8}};
  TWFaceValueMap values{{top, 1.0}};
  EXPECT_EQ(TWEraseFaceFromTransformMap(&transforms, top), 1);
  EXPECT_EQ(TWEraseFaceFromTransformMap(&transforms, top), 0);
  EXPECT_EQ(transforms.size(), 1u);
  EXPECT_EQ(TWEraseFaceFromValueMap(&values, top), 1);
  EXPECT_TRUE(values.empty());
  // Periodic faces: the rod's side, not the block's faces; a body in the list is passed over.
  const struct {
    const char *what;
    std::vector<QZ_tag_t> faces;
    bool periodic;
  } periodic[] = {{"block faces", {top, bottom}, false},
                  {"the rod's side", {top, ktest::FaceOfClass(rod, QZ_CLASS_cyl)}, true},
                  {"a body and a plane", {body, top}, false}};
  for (const auto &c : periodic) {
    TAG_LIST list;
    for (QZ_tag_t f : c.faces) list.add(f);
    EXPECT_EQ(HavePeriodicFaces(list), c.periodic) << c.what;
  }
  // The top's neighbours by edge and by vertex: the four sides, not the top, not the bottom.
  TAG_LIST given, around;
  given.add(top);
  ASSERT_EQ(TWCollectNeighbourFaces(given, &around), 0);
  std::vector<int> sides = around.to_vector();
  std::sort(sides.begin(), sides.end());
  std::vector<int> expected;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body))
    if (f != top && f != bottom) expected.push_back(f);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sides, expected);
  // Tags become kernel identifiers; a dead tag 0.
  int tags[2] = {static_cast<int>(top), static_cast<int>(top) + 1000000};
  int identifier = 0;
  ASSERT_EQ(QZ_ENTITY_ask_identifier(top, &identifier), 0);
  TWTagsToIdentifiers(2, tags);
  EXPECT_EQ(tags[0], identifier);
  EXPECT_EQ(tags[1], 0);
  EXPECT_NE(TWGetTempSurfDataAttributeDef(), 0);
  QZ_tag_t both[2] = {body, rod};
  QZ_ENTITY_delete(2, both);
}

// The face-token record: version 1, kind 2 per id of the first list, kind 1 per id of the second;
// filed on the entity under the given bind function, nothing for two empty lists.
TEST(MoveFace, FaceTokenBindData) {
  using Bytes = std::vector<unsigned char>;
  EXPECT_EQ(TWFaceTokenBindBytes({5}, {9, -2}),
            (Bytes{1, 2, 5, 0, 0, 0, 1, 9, 0, 0, 0, 1, 0xFE, 0xFF, 0xFF, 0xFF}));
  const QZ_tag_t edge = kbt::LineEdge(0, 0, 0, 1, 0, 0);
  EXPECT_EQ(TWRegisterFaceTokenBindData(1, edge, 2, {}, {}, "F57TokenFunc", true), static_cast<int>(0x80004005u));
  ASSERT_EQ(TWRegisterFaceTokenBindData(1, edge, 2, {5}, {9}, "F57TokenFunc", true), 0);
  std::vector<KrMBindDataRecord> records;
  ASSERT_EQ(KrMGetBindData(edge, &records), 0);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].bindFunction, "F57TokenFunc");
  EXPECT_EQ(records[0].Bytes(), TWFaceTokenBindBytes({5}, {9}));
  QZ_tag_t wire = 0;
  ASSERT_EQ(QZ_EDGE_ask_body(edge, &wire), 0);
  QZ_ENTITY_delete(1, &wire);
}

// Under debug switch 5 the move writes its input faces and the blends it remakes as sheets, one
// file each; with the switch off, or with no faces of a kind, nothing. The change's mapping as
// text: each face with its record, then the records' kinds and the tolerance.
TEST(MoveFace, DumpsOfTheFacesAndTheMapping) {
  namespace fs = std::filesystem;
  const fs::path folder = TWOsGetTempFolder();
  const char *names[3] = {"_InputList", "_OtherLayerFaces", "_BlendFaces"};
  for (int on : {0, 1}) {
    SCOPED_TRACE(on);
    for (const char *n : names) fs::remove(folder / n);
    QZ_tag_t top = 0;
    const QZ_tag_t body = RoundedBlock(&top);
    TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, on);
    TAG_LIST list;
    list.add(top);
    EXPECT_EQ(TW_FACE_change(body, 0, 0, 7, &list, Translation(0, 0, 5), 0, nullptr, 0, true, nullptr, false, 0, false,
                             0, false, nullptr, false),
              0);
    TWSetDebugSwitchValue(SWITCH_GENERATE_ATP, 0);
    EXPECT_EQ(fs::exists(folder / names[0]), on == 1);
    EXPECT_FALSE(fs::exists(folder / names[1]));  // a block has no other layer
    EXPECT_EQ(fs::exists(folder / names[2]), on == 1);
    for (const char *n : names) fs::remove(folder / n);
    QZ_ENTITY_delete(1, &body);
  }
  const QZ_tag_t body = kfix::MakeBox(100, 50, 20);
  const int faces[2] = {static_cast<int>(kbt::FaceAt(body, 2, 20)), static_cast<int>(kbt::FaceAt(body, 2, 0))};
  const int indices[2] = {0, 1};
  QZ_FACE_change_2_t records[2] = {};
  records[0].type = kTWFaceChangeTransform;
  records[1].type = kTWFaceChangeOffsetRecord;
  ASSERT_EQ(TW_MOVE_DumpFaceChangeMapping(2, faces, indices, 2, records, 1e-5, "f57mapping"), 0);
  std::ifstream in(folder / "f57mapping");
  std::stringstream text;
  text << in.rdbuf();
  int faceId = 0, bodyId = 0;
  ASSERT_EQ(QZ_ENTITY_ask_identifier(faces[1], &faceId), 0);
  ASSERT_EQ(QZ_ENTITY_ask_identifier(body, &bodyId), 0);
  const std::string second = "Face Tag [" + std::to_string(faces[1]) + "], Body Tag [" + std::to_string(body) +
                             "] Face Id [" + std::to_string(faceId) + "] Body Id [" + std::to_string(bodyId) +
                             "], Mapping [1]\n";
  EXPECT_EQ(text.str().rfind("Face To Operation Mapping Information : \n", 0), 0u);
  EXPECT_NE(text.str().find(second), std::string::npos);
  EXPECT_NE(text.str().find("\n\nOperations : \nOperation # [0] : [22063] \nOperation # [1] : [22065] \n"
                            "Tolerance : 0.0000100000000000"),
            std::string::npos);
  fs::remove(folder / "f57mapping");
  QZ_ENTITY_delete(1, &body);
}

TEST(BendFaceRadius, ACylinderGivesItsRadiusAndAPlaneNone) {
  const QZ_tag_t rod = kfix::MakeCylinder(7, 20);
  const QZ_tag_t side = ktest::FaceOfClass(rod, QZ_CLASS_cyl);
  double r = 0;
  EXPECT_EQ(KrMGetBendFaceRadius(side, &r), 0);
  EXPECT_DOUBLE_EQ(r, 7);
  EXPECT_EQ(KrMGetBendFaceRadius(ktest::FaceOfClass(rod, QZ_CLASS_plane), &r), kKrMBendFaceNotCylindrical);
  r = 0;
  EXPECT_EQ(ZB_api_TWSMFABGetRadius(side, &r), 0);
  EXPECT_DOUBLE_EQ(r, 7);
  QZ_ENTITY_delete(1, &rod);
}

struct OffsetVector {
  int status;
  TWPoint3 point;
  TWDirection3 offset, side;
};
OffsetVector Offset(QZ_tag_t face, QZ_tag_t edge) {
  OffsetVector o{};
  o.status = TWGetOffsetVector(face, edge, &o.point, &o.offset, &o.side);
  return o;
}
template <class V>
void ExpectXYZ(const V &v, double x, double y, double z) {
  EXPECT_NEAR(v.x, x, 1e-9);
  EXPECT_NEAR(v.y, y, 1e-9);
  EXPECT_NEAR(v.z, z, 1e-9);
}

TEST(OffsetVector, PointsAwayFromTheFaceWhateverTheEdgesSense) {
  const QZ_tag_t body = kfix::MakeBox(100, 50, 20);
  const QZ_tag_t top = kbt::FaceAt(body, 2, 20), front = kbt::FaceAt(body, 1, -25);
  QZ_tag_t edge = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, top))
    for (QZ_tag_t f : kfix::Ask(QZ_EDGE_ask_faces, e))
      if (f == front) edge = e;
  ASSERT_TRUE(edge);
  QZ_VECTOR_t start{};
  ASSERT_EQ(QZ_EDGE_find_end_tangents(edge, &start, nullptr, nullptr, nullptr), 0);
  const double sense = start.coord[0] < 0 ? 1 : -1;  // +1 when the edge runs along +x
  const OffsetVector o = Offset(top, edge);
  ASSERT_EQ(o.status, 0);
  ExpectXYZ(o.point, 0, -25, 20);
  ExpectXYZ(o.offset, 0, -1, 0);
  ExpectXYZ(o.side, 0, sense, 0);
  // From the front face the edge grows the front face upwards; the side direction turns with the
  // normal.
  const OffsetVector f = Offset(front, edge);
  ASSERT_EQ(f.status, 0);
  ExpectXYZ(f.offset, 0, 0, 1);
  ExpectXYZ(f.side, 0, 0, sense);
  // A face not on the edge: the edge's first fin decides the sense. The bottom's normal is -z, so
  // the offset is (0, T'x, 0) for the fin's tangent T'.
  QZ_tag_t first = 0;
  QZ_logical_t positive = QZ_LOGICAL_true;
  ASSERT_EQ(QZ_EDGE_ask_first_fin(edge, &first), 0);
  ASSERT_EQ(QZ_FIN_is_positive(first, &positive), 0);
  const OffsetVector b = Offset(kbt::FaceAt(body, 2, 0), edge);
  ASSERT_EQ(b.status, 0);
  ExpectXYZ(b.offset, 0, positive ? sense : -sense, 0);
  QZ_ENTITY_delete(1, &body);
}

TEST(OffsetVector, ALaminarEdgeFollowsItsOneFin) {
  const QZ_tag_t sheet = kbt::SheetZ(10, 4, 0, 0, 0);
  const QZ_tag_t face = kfix::Ask(QZ_BODY_ask_faces, sheet)[0];
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, face)) {
    const OffsetVector o = Offset(face, e);
    ASSERT_EQ(o.status, 0);
    // Away from the sheet's centre, in its plane.
    EXPECT_GT(o.offset.x * o.point.x + o.offset.y * o.point.y, 0);
    EXPECT_NEAR(o.offset.z, 0, 1e-12);
  }
  QZ_ENTITY_delete(1, &sheet);
}

}  // namespace

namespace {

// The resize through the export, with the bend faces listed.
int32_t Resize(QZ_tag_t body, std::vector<QZ_tag_t> faces, double radius) {
  std::vector<int32_t> ids(faces.begin(), faces.end());
  return ZB_api_ResizeBendRadius(body, ids.data(), static_cast<uint32_t>(ids.size()), radius, 0, 0);
}

// The cylinder has the radius and its axis runs along y through (x, ., z).
void ExpectBendCylinder(QZ_tag_t face, double radius, double x, double z) {
  const QZ_CYL_sf_t sf = CylinderOf(face);
  EXPECT_NEAR(sf.radius, radius, 1e-9);
  EXPECT_NEAR(std::fabs(sf.basis_set.axis.coord[1]), 1, 1e-12);
  EXPECT_NEAR(sf.basis_set.location.coord[0], x, 1e-9);
  EXPECT_NEAR(sf.basis_set.location.coord[2], z, 1e-9);
}

double AttributeRadius(QZ_tag_t face) {
  double r = 0;
  EXPECT_EQ(ZB_api_TWSMFABGetRadius(face, &r), 0);
  return r;
}

struct Shape {
  size_t faces;
  std::vector<QZ_tag_t> tags;
};
Shape ShapeOf(QZ_tag_t body) {
  std::vector<QZ_tag_t> tags = kfix::Ask(QZ_BODY_ask_faces, body);
  std::sort(tags.begin(), tags.end());
  return {tags.size(), tags};
}

// The bracket's section loses (1 - pi/4) (r_outer^2 - r_inner^2) at its corner: 2r + 1 for an
// inner radius r, 3 as made (r 1).
double BracketVolume(double innerRadius) {
  return 200 + 7.5 * M_PI - 10 * (1 - M_PI / 4) * (2 * innerRadius + 1 - 3);
}

TEST(ResizeBendRadius, TheBendsFacesTakeTheRadiusAboutOneAxisTangentToTheFlanges) {
  struct Case {
    const char *what;
    double radius;
    bool bothListed;
    double volume;  // as the issue states it
  } cases[] = {{"outer face, r 2", 2, false, 219.270},
               {"outer face, r 0.5", 0.5, false, 225.708},
               {"both faces, r 2: moved once", 2, true, 219.270}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    smfix::LBracket l = smfix::MakeLBracket();
    ASSERT_NEAR(kfix::Volume(l.body), 223.562, 1e-3);
    const Shape before = ShapeOf(l.body);
    std::vector<QZ_tag_t> listed{l.outerBend};
    if (c.bothListed) listed.push_back(l.innerBend);
    ASSERT_EQ(Resize(l.body, listed, c.radius), 0);
    kfix::ExpectValid(l.body);
    EXPECT_NEAR(kfix::Volume(l.body), BracketVolume(c.radius), 1e-6);
    EXPECT_NEAR(kfix::Volume(l.body), c.volume, 1e-3);
    // Tangent to the flanges' unchanged planes (z = 0 and 1, x = 2 and 1): the axis at
    // (1 - r, ., 1 + r) for inner radius r.
    ExpectBendCylinder(l.innerBend, c.radius, 1 - c.radius, 1 + c.radius);
    ExpectBendCylinder(l.outerBend, c.radius + 1, 1 - c.radius, 1 + c.radius);
    EXPECT_NE(kbt::FaceAt(l.body, 2, 0), 0);
    EXPECT_NE(kbt::FaceAt(l.body, 2, 1), 0);
    EXPECT_NE(kbt::FaceAt(l.body, 0, 2), 0);
    EXPECT_NE(kbt::FaceAt(l.body, 0, 1), 0);
    EXPECT_DOUBLE_EQ(AttributeRadius(l.innerBend), c.radius);
    EXPECT_DOUBLE_EQ(AttributeRadius(l.outerBend), c.radius + 1);
    // The same faces, by their tags.
    const Shape after = ShapeOf(l.body);
    EXPECT_EQ(after.tags, before.tags);
    QZ_ENTITY_delete(1, &l.body);
  }
}

TEST(ResizeBendRadius, BothBendsOfAChannelTakeTheNewRadius) {
  foldfix::UChannel u = foldfix::MakeUChannel();
  ASSERT_NEAR(kfix::Volume(u.body), 300 + 15 * M_PI, 1e-6);
  const Shape before = ShapeOf(u.body);
  ASSERT_EQ(Resize(u.body, {u.outerBendA, u.outerBendB}, 2), 0);
  kfix::ExpectValid(u.body);
  EXPECT_NEAR(kfix::Volume(u.body), 300 + 15 * M_PI - 20 * (2 - M_PI / 2), 1e-6);
  EXPECT_NEAR(kfix::Volume(u.body), 338.540, 1e-3);
  // Bend A about (-1, ., 3), bend B, its mirror image in x = -5, about (-9, ., 3).
  ExpectBendCylinder(u.innerBendA, 2, -1, 3);
  ExpectBendCylinder(u.outerBendA, 3, -1, 3);
  ExpectBendCylinder(u.innerBendB, 2, -9, 3);
  ExpectBendCylinder(u.outerBendB, 3, -9, 3);
  for (QZ_tag_t f : {u.innerBendA, u.innerBendB}) EXPECT_DOUBLE_EQ(AttributeRadius(f), 2);
  for (QZ_tag_t f : {u.outerBendA, u.outerBendB}) EXPECT_DOUBLE_EQ(AttributeRadius(f), 3);
  EXPECT_EQ(ShapeOf(u.body).tags, before.tags);
  QZ_ENTITY_delete(1, &u.body);
}

// A deformed bend (plate z 0..1, bend radii 2 and 3 about (0, ., 3), web x 2..3) to inner radius
// 1: its radii are read from and written into its deformed-bend attributes; the cylinders r 1 and
// 2 about (1, ., 2) stay tangent to the plate and the web, which reach the new tangent lines:
// plate 21 x 10, web 11 high, bend (pi / 4) (4 - 1) 10.
TEST(ResizeBendRadius, ADeformedBendsRadiiComeFromAndGoIntoItsAttributes) {
  dfix::DeformedPart d = dfix::MakeDeformedPart();
  ASSERT_NEAR(kfix::Volume(d.body), 300 + 12.5 * M_PI, 1e-6);
  ASSERT_EQ(Resize(d.body, {d.outerBend}, 1), 0);
  kfix::ExpectValid(d.body);
  EXPECT_NEAR(kfix::Volume(d.body), 320 + 7.5 * M_PI, 1e-6);
  ExpectBendCylinder(d.innerBend, 1, 1, 2);
  ExpectBendCylinder(d.outerBend, 2, 1, 2);
  for (const auto &[face, radius] : {std::pair{d.innerBend, 1.0}, std::pair{d.outerBend, 2.0}}) {
    int attribute = 0;
    double r = 0;
    ASSERT_TRUE(TWSMHasSMDeformBendAttribute(face, &attribute));
    ASSERT_EQ(TWSMFABAttrGetRadius(&attribute, &r), 0);
    EXPECT_DOUBLE_EQ(r, radius);
  }
  QZ_ENTITY_delete(1, &d.body);
}

// A flange a host makes on a tab (160 x 120, T 1.5, inner R 2.5, wall to z 34) has its inner face on
// layer 1: the host names that face and the bend takes radius R' in place. The section round the
// corner loses 2 T (1 - pi/4) per unit of radius along the bend's 120; the tab and the wall end at
// the new tangent lines x = 82.5 - R' and z = 1.5 + R'. Unbent with K 0.5 the part is as long as the
// tab to the tangent line, the neutral quarter arc and the wall: 195 - 2 R' + (pi/2)(R' + T/2); it
// folds back to the resized part. Resized up, down, and to the everyday R' = 3T.
TEST(ResizeBendRadius, AHostsFlangeTakesTheRadiusInPlaceAndUnbendsToItsFlat) {
  constexpr double T = 1.5, R = 2.5, kWidth = 120;
  for (double target : {3.7, 1.0, 3 * T}) {
    SCOPED_TRACE(target);
    const QZ_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    QZ_tag_t body = 0;
    ASSERT_EQ(QZ_BODY_create_sheet_rectangle(160, kWidth, &basis, &body), 0);
    ASSERT_EQ(ZB_api_create_tab(body, 0, 0, 1, T, 1), 0);
    TWSMFlangeParams request{};
    ASSERT_EQ(smparts::SideFlangeRequest(body, {0, 80, 60}, R, T, 34, 0.5, &request), 0);
    ASSERT_EQ(ZB_api_create_flange(request), 0);
    QZ_ENTITY_delete(1, &request.profile);
    const double axis[3] = {80, 0, T + R};
    const QZ_tag_t inner = smparts::CylinderFace(body, R, axis), outer = smparts::CylinderFace(body, R + T, axis);
    ASSERT_TRUE(inner && outer);
    const QZ_tag_t bottom = smparts::PlaneFace(body, 2, 0);
    const double before = kfix::Volume(body);
    const Shape shape = ShapeOf(body);
    const int32_t named = static_cast<int32_t>(inner);
    ASSERT_EQ(ZB_api_ResizeBendRadius(body, &named, 1, target, 0, 0), 0);
    kfix::ExpectValid(body);
    EXPECT_NEAR(before - kfix::Volume(body), 2 * T * (1 - M_PI / 4) * (target - R) * kWidth, 1e-6);
    ExpectBendCylinder(inner, target, 82.5 - target, T + target);
    ExpectBendCylinder(outer, target + T, 82.5 - target, T + target);
    EXPECT_DOUBLE_EQ(AttributeRadius(inner), target);
    EXPECT_DOUBLE_EQ(AttributeRadius(outer), target + T);
    EXPECT_EQ(ShapeOf(body).tags, shape.tags);
    std::vector<int32_t> bends = partids::AllBends(body);
    ASSERT_FALSE(bends.empty());
    const double resized = kfix::Volume(body);
    const QZ_BOX_t folded = ktest::Box(body);
    const size_t faces = kfix::Ask(QZ_BODY_ask_faces, body).size();
    ASSERT_EQ(ZB_api_unbend(body, bottom, T, bends.data(), static_cast<uint32_t>(bends.size()), 4, 1, 0, 0), 0);
    const QZ_BOX_t flat = ktest::Box(body);
    EXPECT_NEAR(flat.coord[3] - flat.coord[0], 195 - 2 * target + M_PI / 2 * (target + T / 2), 1e-6);
    EXPECT_NEAR(flat.coord[5] - flat.coord[2], T, 1e-9);
    EXPECT_NEAR(kfix::Volume(body), resized, 1e-6);
    bends = partids::AllBends(body);
    ASSERT_EQ(ZB_api_rebend(bends.data(), static_cast<uint32_t>(bends.size()), bottom, T, body, 4, 1, 0, 0), 0);
    EXPECT_NEAR(kfix::Volume(body), resized, 1e-6);
    const QZ_BOX_t back = ktest::Box(body);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(back.coord[i], folded.coord[i], 1e-6) << i;
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body).size(), faces);
    kfix::ExpectValid(body);
    QZ_ENTITY_delete(1, &body);
  }
}

TEST(ResizeBendRadius, ALayerTwoFaceAloneChangesNothing) {
  smfix::LBracket l = smfix::MakeLBracket();
  const double volume = kfix::Volume(l.body);
  EXPECT_EQ(Resize(l.body, {l.innerBend}, 2), 0);
  EXPECT_NEAR(kfix::Volume(l.body), volume, 1e-9);
  EXPECT_DOUBLE_EQ(CylinderOf(l.innerBend).radius, 1);
  QZ_ENTITY_delete(1, &l.body);
}

TEST(ResizeBendRadius, AFlatFaceAmongTheBendsIsRefusedWithTheModelKept) {
  smfix::LBracket l = smfix::MakeLBracket();
  const double volume = kfix::Volume(l.body);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, l.body).size();
  EXPECT_EQ(Resize(l.body, {l.outerBend, l.outerFlat1}, 2), kKrMBendRadiusUnreadable);
  EXPECT_NEAR(kfix::Volume(l.body), volume, 1e-9);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, l.body).size(), faces);
  double r = 0;
  EXPECT_EQ(ZB_api_TWSMFABGetRadius(l.outerBend, &r), 0);
  EXPECT_DOUBLE_EQ(r, 2);
  EXPECT_DOUBLE_EQ(CylinderOf(l.outerBend).radius, 2);
  QZ_ENTITY_delete(1, &l.body);
}

}  // namespace

}  // namespace move_face_test
