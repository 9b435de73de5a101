// The from-to cutting tool across the compute versions, with its sizing for large parts.
#include "featurecore/from_to_tool.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "kernel_fixtures.h"
#include "kernelaccess/model_checks.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/working_attribute_defs.h"

namespace from_to_tool_test {

namespace {

using kfix::Alive;

QZ_tag_t Sheet(double size, double z) {
  // The sheet is centred on the z axis with its normal along +z, so a line up through the origin
  // meets it at (0, 0, z).
  QZ_AXIS2_sf_t at{{{0, 0, z}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t s = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(size, size, &at, &s), 0);
  return s;
}

// A 200 x 200 block from z = bottom up by 10, and its bottom face.
QZ_tag_t Block(double bottom, int *bottomFace) {
  QZ_AXIS2_sf_t at{{{0, 0, bottom}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t b = 0;
  EXPECT_EQ(QZ_BODY_create_solid_block(200, 200, 10, &at, &b), 0);
  for (int f : kfix::Ask(QZ_BODY_ask_faces, b)) {
    QZ_BOX_t box;
    EXPECT_EQ(QZ_TOPOL_find_box(f, &box), 0);
    // coord[5] is the highest z of the box. The side faces reach up to bottom + 10, so only the
    // bottom face stays within the tolerance.
    if (box.coord[5] < bottom + 1e-6) *bottomFace = f;
  }
  return b;
}

// Holds the tags as they stand after the call: a consumed input reads 0, and tool is the finished
// cutting tool. The status starts at -1, so it cannot pass for success before the call has run.
struct CsgRun {
  int status = -1, error = 0, tool = 0, from = 0, to = 0;
};

CsgRun Csg(int type, unsigned version, double toBottom, const double dir[3], int keepCutFaces, int *part) {
  CsgRun r;
  int toFace = 0;
  *part = Block(toBottom, &toFace);
  // The 10 x 10 profile lies at z = 0, below the from sheet at z = 5. The tool has to start at the
  // from sheet and not at the profile.
  r.tool = Sheet(10, 0);
  r.from = Sheet(100, 5);
  r.to = toFace;
  const double point[3] = {0, 0, 0};
  unsigned char done = 0;
  // The parameters point into r, so the call writes the new tool, the cleared tags and the error
  // code straight into the result.
  TWCsg2CFParams p{part, &r.tool, point, &r.from, &r.to, dir, 4, 0, 1, 9, &r.error, type, version,
                   keepCutFaces, nullptr, nullptr, nullptr, &done};
  r.status = TWCsg2CF(p);
  // Expected of failing runs as well, since the test of large parts comes through here with a run
  // that finds no piece.
  EXPECT_EQ(done, 1);
  return r;
}

TEST(FromToTool, ToolLiesBetweenTheFromSheetAndTheToFaceForEveryVersion) {
  const double up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
  const struct {
    int type;
    unsigned version;
    const double *dir;
  } cases[] = {{1, 11, up}, {1, 12, up}, {1, 16, up}, {3, 17, up}, {5, 6, up},
               {2, 7, up},  {33, 6, up}, {4, 6, up},  {34, 5, up}, {1, 12, down}};
  // Each pair of type and version must give the same tool: 10 x 10 from z = 5 to z = 20, volume
  // 100 * 15 = 1500. The last case points down although both limits lie above the profile, and
  // still gives that tool.
  for (const auto &c : cases) {
    int part = 0;
    CsgRun r = Csg(c.type, c.version, 20, c.dir, 1, &part);
    ASSERT_EQ(r.status, 0) << c.type << "/" << c.version;
    EXPECT_EQ(r.error, 0);
    // The from sheet is used up by the call, and its tag is set to 0.
    EXPECT_FALSE(Alive(r.from) || r.from != 0);
    EXPECT_TRUE(Alive(part));  // a to face is left alone
    QZ_BOX_t b;
    ASSERT_EQ(QZ_TOPOL_find_box(r.tool, &b), 0);
    EXPECT_NEAR(b.coord[2], 5.0, 1e-6) << c.type << "/" << c.version;
    EXPECT_NEAR(b.coord[5], 20.0, 1e-6) << c.type << "/" << c.version;
    EXPECT_NEAR(b.coord[0], -5.0, 1e-6);
    EXPECT_NEAR(b.coord[3], 5.0, 1e-6);
    EXPECT_NEAR(kfix::Volume(r.tool), 1500.0, 1e-4);
    int n = 0;
    // No mark attributes may remain on the finished tool. A null list asks for the count alone.
    EXPECT_EQ(QZ_PART_ask_all_attribs(r.tool, TW_get_mark_attribute_definition(), &n, nullptr), 0);
    EXPECT_EQ(n, 0);
    QZ_ENTITY_delete(1, &r.tool);
    QZ_ENTITY_delete(1, &part);
  }
}

TEST(FromToTool, CutFacesAreTakenOutUnlessKept) {
  const double up[3] = {0, 0, 1};
  int part = 0;
  // With keepCutFaces at 0, the faces lying on the from sheet and on the to face are removed,
  // which turns the solid into an open tube of four sides.
  CsgRun r = Csg(1, 16, 20, up, 0, &part);
  ASSERT_EQ(r.status, 0);
  int type = 0;
  ASSERT_EQ(QZ_BODY_ask_type(r.tool, &type), 0);
  EXPECT_EQ(type, QZ_BODY_type_sheet_c);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, r.tool).size(), 4u);  // the lateral faces only
  QZ_ENTITY_delete(1, &r.tool);
  QZ_ENTITY_delete(1, &part);
}

TEST(FromToTool, LargePartsSizeTheToolFromTheirBoxFromTheBoxSizedVersionOn) {
  const double up[3] = {0, 0, 1};
  const unsigned sized = TWFromToBoxSizedVersion(1);
  // Keeps version 16, used by the other tests, on the fixed length. It also makes sized - 1 a
  // valid older version.
  ASSERT_GT(sized, 16u);
  // The to face lies beyond half the fixed length: the older tool cannot reach it.
  int part = 0;
  // One version below the switch, the tool ends before z = 800, so the to face cannot divide it.
  // The status says that no piece was found, and the error code gives the reason.
  CsgRun old = Csg(1, sized - 1, 800, up, 1, &part);
  EXPECT_EQ(old.status, TW_FROM_TO_NO_PIECE);
  EXPECT_EQ(old.error, TW_FROM_TO_NOT_DIVIDED);
  QZ_ENTITY_delete(1, &old.tool);
  QZ_ENTITY_delete(1, &part);

  // The same input at the switching version succeeds: the length now follows the part's box, and
  // the tool spans z = 5 to 800.
  CsgRun now = Csg(1, sized, 800, up, 1, &part);
  ASSERT_EQ(now.status, 0);
  QZ_BOX_t b;
  ASSERT_EQ(QZ_TOPOL_find_box(now.tool, &b), 0);
  EXPECT_NEAR(b.coord[2], 5.0, 1e-6);
  EXPECT_NEAR(b.coord[5], 800.0, 1e-6);
  QZ_ENTITY_delete(1, &now.tool);
  QZ_ENTITY_delete(1, &part);

  // A part within the fixed length keeps the fixed length: the same tool as before.
  CsgRun small = Csg(1, sized, 20, up, 1, &part);
  ASSERT_EQ(small.status, 0);
  EXPECT_NEAR(kfix::Volume(small.tool), 1500.0, 1e-4);
  QZ_ENTITY_delete(1, &small.tool);
  QZ_ENTITY_delete(1, &part);
}

TEST(FromToTool, ProfileWhoseMaterialLiesOutsideIsTurnedInsideOutFirst) {
  // Start on the square's edge x = 5 with the tangent +y: the side wanted lies outside.
  const double start[6] = {5, 0, 0, 0, 1, 0}, up[3] = {0, 0, 1};
  // Mode 0 replaces the square by the circle around it with the square left as a hole; mode 4
  // extrudes the square as it is.
  for (int mode : {0, 4}) {
    int part = 0, error = 0;
    // Here the to limit is a whole sheet body and not a face of the part, so it is used up like
    // the from sheet.
    QZ_tag_t tool = Sheet(10, 0), from = Sheet(100, 5), to = Sheet(100, 20);
    unsigned char done = 0;
    TWCsg2CFParams p{&part, &tool, start, &from, &to, up, mode, 0, 1, 9, &error, 1, 16, 1, nullptr, nullptr,
                     nullptr, &done};
    ASSERT_EQ(TWCsg2CF(p), 0) << mode;
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 0);  // a to body is consumed
    QZ_BOX_t b;
    ASSERT_EQ(QZ_TOPOL_find_box(tool, &b), 0);
    EXPECT_NEAR(b.coord[2], 5.0, 1e-6);
    EXPECT_NEAR(b.coord[5], 20.0, 1e-6);
    // The circle is centred half-way between the start and the square's middle.
    const double r = 1.05 * std::sqrt(7.5 * 7.5 + 25.0);
    const double area = mode == 4 ? 100.0 : tw::kPi * r * r - 100.0;
    EXPECT_NEAR(kfix::Volume(tool), 15.0 * area, 1e-4) << mode;
    // The highest x tells the shapes apart: 5 is the square's own edge, 2.5 + r about 11.96 is the
    // rim of the circle.
    EXPECT_NEAR(b.coord[3], mode == 4 ? 5.0 : 2.5 + r, 1e-6) << mode;
    EXPECT_EQ(TWCheckBodyDefault(tool, 1), 0);
    QZ_ENTITY_delete(1, &tool);
  }
}

// Block faces by where they lie: the one whose box is flat at the given height.
int FlatFaceAt(int block, double z) {
  for (int f : kfix::Ask(QZ_BODY_ask_faces, block)) {
    QZ_BOX_t box;
    EXPECT_EQ(QZ_TOPOL_find_box(f, &box), 0);
    // Both the lowest and the highest z must match, which rules out side faces that merely start
    // or end at this height. Without a match the answer is 0.
    if (std::fabs(box.coord[2] - z) < 1e-6 && std::fabs(box.coord[5] - z) < 1e-6) return f;
  }
  return 0;
}

struct Probe {
  int status = -1;
  TWPoint3 profile{}, from{}, to{};
  TWVector3 fromNormal{}, toNormal{};
};
Probe RunProbe(int profile, const double dir[3], int fromFace, int to) {
  Probe r;
  // The to argument takes a face or a body, and the tests pass both kinds.
  r.status = TWCsg2CFProbe(&r.profile, profile, TWVectorFrom(dir), fromFace, to, &r.from, &r.fromNormal, &r.to,
                           &r.toNormal);
  return r;
}

void ExpectXYZ(const TWPoint3 &got, double x, double y, double z, const char *what) {
  EXPECT_NEAR(got.x, x, 1e-9) << what;
  EXPECT_NEAR(got.y, y, 1e-9) << what;
  EXPECT_NEAR(got.z, z, 1e-9) << what;
}
void ExpectXYZ(const TWVector3 &got, double x, double y, double z, const char *what) {
  // Goes through the point version, so normals are held to the same 1e-9 as positions.
  ExpectXYZ(TWPoint3{got.x, got.y, got.z}, x, y, z, what);
}

TEST(FromToProbe, MeasuresAlongTheExtrusionLineOnAPlateAndABoxFace) {
  int bottom = 0;
  QZ_tag_t block = Block(20, &bottom);  // bottom face at z = 20, normal -z
  QZ_tag_t profile = Sheet(10, 0);
  QZ_tag_t plate = Sheet(100, 5);
  // At z = 40 it lies above the block, which ends at z = 30. The tag passed is the body's, so this
  // case covers a to body with a single face.
  QZ_tag_t farPlate = Sheet(100, 40);  // a to plate beyond the block
  const int fromFace = kfix::Ask(QZ_BODY_ask_faces, plate).at(0);
  const double up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
  const struct {
    const char *what;
    const double *dir;
    int to;
    double toZ, toNormalZ;
  } cases[] = {
      {"box face, up", up, bottom, 20, -1},
      {"box face, down", down, bottom, 20, -1},
      {"plate body", up, farPlate, 40, 1},
  };
  for (const auto &c : cases) {
    // The downward case expects the same hit at z = 20 as the upward one: the line is followed
    // both ways from the profile. The normals are those of the faces, so the block's bottom gives
    // -z in both cases.
    const Probe r = RunProbe(profile, c.dir, fromFace, c.to);
    ASSERT_EQ(r.status, 0) << c.what;
    ExpectXYZ(r.profile, 0, 0, 0, c.what);
    ExpectXYZ(r.from, 0, 0, 5, c.what);
    ExpectXYZ(r.fromNormal, 0, 0, 1, c.what);
    ExpectXYZ(r.to, 0, 0, c.toZ, c.what);
    ExpectXYZ(r.toNormal, 0, 0, c.toNormalZ, c.what);
  }
  // A box as the to body: of the faces the line meets, the first in the body's order wins.
  const Probe r = RunProbe(profile, up, fromFace, block);
  ASSERT_EQ(r.status, 0);
  const int first = [&] {
    // The line along z meets the block at z = 20 and z = 30, while the side faces run parallel to
    // it. The expected height is therefore read from the face order and not fixed in the test.
    for (int f : kfix::Ask(QZ_BODY_ask_faces, block))
      if (f == bottom || f == FlatFaceAt(block, 30)) return f;
    return 0;
  }();
  ExpectXYZ(r.to, 0, 0, first == bottom ? 20 : 30, "box body");
  // The probe only measures, so none of its inputs may be consumed.
  for (QZ_tag_t b : {block, profile, plate, farPlate}) EXPECT_TRUE(Alive(b));
  for (QZ_tag_t b : {block, profile, plate, farPlate}) QZ_ENTITY_delete(1, &b);
}

TEST(FromToProbe, FromFaceMissedByTheLineIsMetOnItsSurface) {
  int bottom = 0;
  QZ_tag_t block = Block(20, &bottom);
  QZ_tag_t profile = Sheet(10, 0);
  QZ_AXIS2_sf_t at{{{300, 0, 5}}, {{0, 0, -1}}, {{1, 0, 0}}};  // aside, facing down
  QZ_tag_t plate = 0;
  // The plate covers x = 250 to 350, so the line through x = 0 misses the face. Its plane still
  // meets the line at z = 5, and the normal is the plate's own, -z.
  ASSERT_EQ(QZ_BODY_create_sheet_rectangle(100, 100, &at, &plate), 0);
  const double up[3] = {0, 0, 1};
  const Probe r = RunProbe(profile, up, kfix::Ask(QZ_BODY_ask_faces, plate).at(0), bottom);
  ASSERT_EQ(r.status, 0);
  ExpectXYZ(r.from, 0, 0, 5, "surface hit");
  ExpectXYZ(r.fromNormal, 0, 0, -1, "surface hit");
  for (QZ_tag_t b : {block, profile, plate}) QZ_ENTITY_delete(1, &b);
}

TEST(FromToProbe, AnswersNoPlaceWhenItCannotMeasure) {
  int bottom = 0;
  QZ_tag_t block = Block(20, &bottom);
  QZ_tag_t profile = Sheet(10, 0);
  QZ_tag_t plate = Sheet(100, 5);
  // Lies at z = 25, between the block's bottom at 20 and its top at 30, and reaches beyond it on
  // all sides.
  QZ_tag_t crossing = Sheet(400, 25);  // cuts through the block's side faces
  const int fromFace = kfix::Ask(QZ_BODY_ask_faces, plate).at(0);
  const double up[3] = {0, 0, 1}, across[3] = {1, 0, 0};
  // The line runs parallel to the from plate.
  EXPECT_EQ(RunProbe(profile, across, fromFace, bottom).status, 9999);
  // A to body that meets the from face.
  EXPECT_EQ(RunProbe(profile, up, kfix::Ask(QZ_BODY_ask_faces, crossing).at(0), block).status, 9999);
  // A to face the line never reaches: a side face of the block, parallel to the line.
  int side = 0;
  for (int f : kfix::Ask(QZ_BODY_ask_faces, block)) {
    // A face with no extent in x is one of the two at x = -100 and x = 100. Either serves, as both
    // are parallel to the line.
    QZ_BOX_t box;
    ASSERT_EQ(QZ_TOPOL_find_box(f, &box), 0);
    if (box.coord[3] - box.coord[0] < 1e-6) side = f;
  }
  ASSERT_NE(side, 0);
  EXPECT_EQ(RunProbe(profile, up, fromFace, side).status, 9999);
  // A refused measurement must leave the bodies whole too.
  for (QZ_tag_t b : {block, profile, plate, crossing}) EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, b).empty(), false);
  for (QZ_tag_t b : {block, profile, plate, crossing}) QZ_ENTITY_delete(1, &b);
}

TEST(FromToTool, NearestHitAndAttributeQueries) {
  const double t[4] = {-3.0, 2.0, -1.0, 5.0};
  // The first argument picks the side. 1 takes the smallest positive value, 2.0 at index 1; 2
  // takes the negative one nearest zero, -1.0 at index 2; 0 takes the smallest magnitude, again
  // index 2.
  EXPECT_EQ(TWSelectNearestHit(1, 4, t), 1);
  EXPECT_EQ(TWSelectNearestHit(2, 4, t), 2);
  EXPECT_EQ(TWSelectNearestHit(0, 4, t), 2);
  const double positive[2] = {1.0, 2.0};
  // No negative value to choose from, so the answer is -1 and not an index.
  EXPECT_EQ(TWSelectNearestHit(2, 2, positive), -1);

  QZ_tag_t box = kfix::MakeBox();
  EXPECT_FALSE(TWPartHasDeleteOrKeepAttributes(box));
  const std::vector<int> faces = kfix::Ask(QZ_BODY_ask_faces, box);
  int a = 0, found = -1;
  ASSERT_EQ(QZ_ATTRIB_create_empty(faces[3], TW_get_keep_attribute_definition(), &a), 0);
  EXPECT_TRUE(TWPartHasDeleteOrKeepAttributes(box));
  EXPECT_EQ(TWFindFirstEntityWithAttribute(6, faces.data(), TW_get_keep_attribute_definition(), &found), 0);
  EXPECT_EQ(found, faces[3]);
  // An empty list is no error, but found must be reset to 0 and not keep the face from the call
  // before.
  EXPECT_EQ(TWFindFirstEntityWithAttribute(0, faces.data(), TW_get_keep_attribute_definition(), &found), 0);
  EXPECT_EQ(found, 0);
  int n = -1;
  // The definition is passed as the function that supplies it, not as a tag; the call below shows
  // that a null function is accepted.
  EXPECT_EQ(TWPartAskAttribsOfDefinition(box, TW_get_keep_attribute_definition, &n, nullptr), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(TWPartAskAttribsOfDefinition(box, nullptr, &n, nullptr), 0);

  // Identifiers follow their entity and come off again.
  int idDef = 0;
  ASSERT_TRUE(TW_get_int_storage_class7_attribute_definition(&idDef));
  ASSERT_EQ(TWPostIdOnEntity(idDef, kTWFromToCutFaceId, faces[0]), 0);
  ASSERT_EQ(TWPostIdOnEntity(idDef, kTWFromToLateralId, faces[1]), 0);
  EXPECT_TRUE(TWDoesEntityHaveTheGivenId(idDef, faces[0], kTWFromToCutFaceId));
  EXPECT_FALSE(TWDoesEntityHaveTheGivenId(idDef, faces[0], kTWFromToLateralId));
  TAG_LIST with;
  ASSERT_EQ(TWGetEntityWithId(idDef, box, kTWFromToLateralId, &with), 0);
  EXPECT_EQ(with.to_vector(), std::vector<int>{faces[1]});
  const int ids[1] = {kTWFromToLateralId};
  // Only the ids listed are removed: the lateral id goes from its face, while the cut face id,
  // stored under the same definition, stays.
  ASSERT_EQ(TWCleanIdsOffBody(idDef, box, 1, ids), 0);
  EXPECT_FALSE(TWDoesEntityHaveTheGivenId(idDef, faces[1], kTWFromToLateralId));
  EXPECT_TRUE(TWDoesEntityHaveTheGivenId(idDef, faces[0], kTWFromToCutFaceId));
  QZ_ENTITY_delete(1, &box);
}

}  // namespace

}  // namespace from_to_tool_test
