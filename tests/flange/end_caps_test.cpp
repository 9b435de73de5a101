// End caps on an L-part: base y 4..150 (z 0..2), a bend of inner radius 2 about the line
// y = 4, z = 4, a flange y 0..2 up to z = 30, all along x 0..200; thickness 2. The bottom is the
// base face and x = 0 the side face of a new flange whose bend line runs from (4, 4, 0) to
// (4, 146, 0).
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/vector_values.h"
#include "flange/bend_relief_wire.h"
#include "flange/end_caps.h"
#include "sheetmetal/planar_sheets.h"
#include "flange_tool_fixtures.h"
#include "kernel_fixtures.h"
#include "kernelaccess/kernel_wrappers.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal_fixtures.h"
#include "tinsmith/zb_api.h"

namespace end_caps_test {

namespace {

using flangetest::ExpectBox;
using flangetest::MakeTab;
using flangetest::SessionBodies;
using flangetest::TabPart;

struct LPart {
  QZ_tag_t body = 0;
  QZ_tag_t base = 0, side = 0, top = 0, outerBend = 0, innerBend = 0, flangeOuter = 0, flangeInner = 0;
};

QZ_tag_t CylinderAlongX(double radius, double z = 4) {
  const QZ_AXIS2_sf_t basis{{{0, 4, z}}, {{1, 0, 0}}, {{0, 1, 0}}};
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_BODY_create_solid_cyl(radius, 200, &basis, &body), 0);
  return body;
}

void Apply(QZ_tag_t target, QZ_tag_t tool, int function) {
  QZ_BODY_boolean_o_t options;
  QZ_BODY_boolean_o_m(&options);
  options.function = function;
  QZ_boolean_r_t results{};
  EXPECT_EQ(QZ_BODY_boolean_2(target, 1, &tool, &options, nullptr, &results), 0);
  EXPECT_NE(results.result, QZ_boolean_result_failed_c);
  EXPECT_EQ(QZ_boolean_r_f(&results), 0);
}

QZ_tag_t CylinderFace(QZ_tag_t body, double radius) {
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    double r = 0;
    if (TWSMGetCylinderFaceRadius(f, &r) == 0 && std::fabs(r - radius) < 1e-9) return f;
  }
  return 0;
}

// Built in place from blocks and a quarter tube, the layers paired and the bend attributed.
LPart MakeLPart() {
  LPart p;
  p.body = kbt::Block(200, 146, 2, 100, 77, 0);
  QZ_tag_t tube = CylinderAlongX(4);
  Apply(tube, CylinderAlongX(2), QZ_boolean_subtract_c);
  Apply(tube, kbt::Block(220, 20, 20, 100, 14, -10), QZ_boolean_subtract_c);  // y beyond 4
  Apply(tube, kbt::Block(220, 20, 20, 100, 0, 4), QZ_boolean_subtract_c);     // z beyond 4
  Apply(p.body, tube, QZ_boolean_unite_c);
  Apply(p.body, kbt::Block(200, 2, 26, 100, 1, 4), QZ_boolean_unite_c);
  p.base = kbt::FaceAt(p.body, 2, 0.0);
  p.top = kbt::FaceAt(p.body, 2, 2.0);
  p.flangeOuter = kbt::FaceAt(p.body, 1, 0.0);
  p.flangeInner = kbt::FaceAt(p.body, 1, 2.0);
  p.outerBend = CylinderFace(p.body, 4);
  p.innerBend = CylinderFace(p.body, 2);
  p.side = kbt::FaceAt(p.body, 0, 0.0);
  TWTmat identity;
  TWInitIdentityTmat(&identity);
  EXPECT_EQ(TWSMPairLayerFaces(p.base, p.top), 0);
  EXPECT_EQ(TWSMPairLayerFaces(p.flangeOuter, p.flangeInner), 0);
  EXPECT_TRUE(TWSMPlaceSMBendAttributesOnBendFacePair(p.outerBend, p.innerBend, 0.5, 2.0, &identity));
  EXPECT_TRUE(TWSMPlaceSMPartAttribute(p.body, 2.0));
  return p;
}

struct CapRun {
  int status = 0;
  TAG_LIST caps;
};

CapRun Caps(const LPart &p, std::array<double, 3> P1, std::array<double, 3> P2 = {4, 146, 0}, int side = 0,
            int extent = 54) {
  CapRun r;
  r.status = TWSMCreateEndCapsOnPlanarFace(p.body, p.base, side ? side : p.side, P1.data(), P2.data(), 2.0, 0, extent,
                                           &r.caps, 0, 0);
  return r;
}

// The cap subtracted as the flange builder does: a fenced sheet cut keeping the part behind it.
int SubtractCap(QZ_tag_t body, QZ_tag_t cap) {
  QZ_BODY_boolean_o_t options;
  QZ_BODY_boolean_o_m(&options);
  options.function = QZ_boolean_subtract_c;
  options.fence = QZ_boolean_fence_back_c;
  options.allow_disjoint = QZ_LOGICAL_true;
  QZ_boolean_r_t results{};
  const int err = QZ_BODY_boolean_2(body, 1, &cap, &options, nullptr, &results);
  const int result = results.result;
  EXPECT_EQ(QZ_boolean_r_f(&results), 0);
  return err ? err : (result == QZ_boolean_result_failed_c ? -1 : 0);
}

class EndCaps : public flangetest::ToolTest {};

TEST_F(EndCaps, OneCapWhereTheBendLineEntersTheBend) {
  const LPart p = MakeLPart();
  ASSERT_TRUE(p.side);
  const double before = kfix::Volume(p.body);
  CapRun r = Caps(p, {4, 4, 0});
  ASSERT_GE(r.status, 0);
  ASSERT_EQ(r.caps.valid_count(), 1);  // none at P2, which reaches no neighbour
  const QZ_tag_t cap = r.caps[0];
  const QZ_BOX_t box = ktest::Box(cap);
  EXPECT_NEAR(box.coord[0], 0, 1e-6);
  EXPECT_NEAR(box.coord[3], 4, 1e-6);
  for (int marker : {10102, 10101}) {
    TAG_LIST faces;
    ASSERT_EQ(KrMSMFindAttributeWithThisId(cap, marker, &faces), 0);
    EXPECT_EQ(faces.valid_count(), 1) << marker;
  }
  TAG_LIST against, along;
  ASSERT_EQ(KrMSMFindAttributeWithThisId(cap, 10105, &against), 0);
  ASSERT_EQ(KrMSMFindAttributeWithThisId(cap, 10106, &along), 0);
  EXPECT_EQ(against.valid_count() + along.valid_count(), 1);
  // Names of variant 4: P1 lies strictly inside the neighbour edge.
  int named = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, cap)) {
    std::vector<KrMBindDataRecord> records;
    ASSERT_EQ(KrMGetBindData(f, &records), 0);
    for (const auto &rec : records) {
      ASSERT_EQ(rec.bindFunction, std::string("KrMFlangeBpFunc"));
      EXPECT_EQ(rec.words[2], 4);
      ++named;
    }
  }
  EXPECT_EQ(named, 3);
  ASSERT_EQ(SubtractCap(p.body, cap), 0);
  EXPECT_NEAR(before - kfix::Volume(p.body), 12 * M_PI, 1e-6);
}

TEST_F(EndCaps, LongerExtentsAlsoSectionTheFlangeBeyondTheBend) {
  // 55 adds a section across the flange after the bend; the flange ends at z = 30 with no
  // sheet-metal neighbour, so there is no closing strip, and the walk of 142 stops there too. The
  // two sections lie in the plane x = 4 and merge into one face, which keeps the section mark
  // (a face-section mark 10109 beside it is dropped). The cut takes the bend and the flange
  // between x = 0 and x = 4.
  for (int extent : {55, 142}) {
    const LPart p = MakeLPart();
    const double before = kfix::Volume(p.body);
    CapRun r = Caps(p, {4, 4, 0}, {4, 146, 0}, 0, extent);
    ASSERT_GE(r.status, 0) << extent;
    ASSERT_EQ(r.caps.valid_count(), 1) << extent;
    const std::vector<QZ_tag_t> sections = kbt::FacesAt(r.caps[0], 0, 4.0);
    ASSERT_EQ(sections.size(), 1u) << extent;
    EXPECT_TRUE(KrMSMHasAttributeValue(sections[0], 10105) || KrMSMHasAttributeValue(sections[0], 10106));
    TAG_LIST closing;
    ASSERT_EQ(KrMSMFindAttributeWithThisId(r.caps[0], 10101, &closing), 0);
    EXPECT_EQ(closing.valid_count(), 0) << extent;
    ASSERT_EQ(SubtractCap(p.body, r.caps[0]), 0) << extent;
    EXPECT_NEAR(before - kfix::Volume(p.body), 12 * M_PI + 4 * 26 * 2, 1e-6) << extent;
  }
}

// The L-part's flange cut at z = 26 and turned by a second bend of inner radius 2 about the line
// y = 4, z = 26 into a top flange y 4..60, z 28..30.
LPart MakeZPart(QZ_tag_t *outerBend2, QZ_tag_t *innerBend2) {
  LPart p;
  p.body = kbt::Block(200, 146, 2, 100, 77, 0);
  QZ_tag_t tube = CylinderAlongX(4);
  Apply(tube, CylinderAlongX(2), QZ_boolean_subtract_c);
  Apply(tube, kbt::Block(220, 20, 20, 100, 14, -10), QZ_boolean_subtract_c);
  Apply(tube, kbt::Block(220, 20, 20, 100, 0, 4), QZ_boolean_subtract_c);
  QZ_tag_t tube2 = CylinderAlongX(4, 26);
  Apply(tube2, CylinderAlongX(2, 26), QZ_boolean_subtract_c);
  Apply(tube2, kbt::Block(220, 20, 20, 100, 14, 16), QZ_boolean_subtract_c);  // y beyond 4
  Apply(tube2, kbt::Block(220, 20, 20, 100, 0, 6), QZ_boolean_subtract_c);    // z below 26
  Apply(p.body, tube, QZ_boolean_unite_c);
  Apply(p.body, kbt::Block(200, 2, 22, 100, 1, 4), QZ_boolean_unite_c);
  Apply(p.body, tube2, QZ_boolean_unite_c);
  Apply(p.body, kbt::Block(200, 56, 2, 100, 32, 28), QZ_boolean_unite_c);
  p.base = kbt::FaceAt(p.body, 2, 0.0);
  p.top = kbt::FaceAt(p.body, 2, 2.0);
  p.flangeOuter = kbt::FaceAt(p.body, 1, 0.0);
  p.flangeInner = kbt::FaceAt(p.body, 1, 2.0);
  p.side = kbt::FaceAt(p.body, 0, 0.0);
  std::vector<QZ_tag_t> outer, inner;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, p.body)) {
    double r = 0;
    if (TWSMGetCylinderFaceRadius(f, &r) != 0) continue;
    const QZ_BOX_t box = ktest::Box(f);
    const bool lower = box.coord[5] < 10;
    if (std::fabs(r - 4) < 1e-9) (lower ? p.outerBend : *outerBend2) = f;
    if (std::fabs(r - 2) < 1e-9) (lower ? p.innerBend : *innerBend2) = f;
  }
  TWTmat identity;
  TWInitIdentityTmat(&identity);
  EXPECT_EQ(TWSMPairLayerFaces(p.base, p.top), 0);
  EXPECT_EQ(TWSMPairLayerFaces(p.flangeOuter, p.flangeInner), 0);
  EXPECT_EQ(TWSMPairLayerFaces(kbt::FaceAt(p.body, 2, 30.0), kbt::FaceAt(p.body, 2, 28.0)), 0);
  EXPECT_TRUE(TWSMPlaceSMBendAttributesOnBendFacePair(p.outerBend, p.innerBend, 0.5, 2.0, &identity));
  EXPECT_TRUE(TWSMPlaceSMBendAttributesOnBendFacePair(*outerBend2, *innerBend2, 0.5, 2.0, &identity));
  EXPECT_TRUE(TWSMPlaceSMPartAttribute(p.body, 2.0));
  return p;
}

TEST_F(EndCaps, TheWalkSectionsEveryFaceUpToTheFreeEnd) {
  // 142 walks on over the flange, the second bend and the top flange, whose end has no
  // sheet-metal neighbour: the cut takes both bends (12 pi each), the flange (4 x 22 x 2) and the
  // top flange (4 x 56 x 2) between x = 0 and x = 4; each section after the first bend section is
  // named after the face it crosses.
  QZ_tag_t outer2 = 0, inner2 = 0;
  const LPart p = MakeZPart(&outer2, &inner2);
  ASSERT_TRUE(p.outerBend && outer2 && p.side);
  const double before = kfix::Volume(p.body);
  CapRun r = Caps(p, {4, 4, 0}, {4, 146, 0}, 0, 142);
  ASSERT_GE(r.status, 0);
  ASSERT_EQ(r.caps.valid_count(), 1);
  const QZ_BOX_t box = ktest::Box(r.caps[0]);
  EXPECT_NEAR(box.coord[4], 60, 1e-6);
  EXPECT_NEAR(box.coord[5], 30, 1e-6);
  int related = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, r.caps[0])) {
    KrMMonikerName name{};
    if (KrMGetMoniker(f, &name) == 0 && name.kind == KrMMonikerRelated) ++related;
  }
  EXPECT_GE(related, 1);
  ASSERT_EQ(SubtractCap(p.body, r.caps[0]), 0);
  EXPECT_NEAR(before - kfix::Volume(p.body), 24 * M_PI + 176 + 448, 1e-6);
  // With 54 the cap stops at the end of the first bend.
  const LPart q = MakeZPart(&outer2, &inner2);
  const double beforeQ = kfix::Volume(q.body);
  CapRun s = Caps(q, {4, 4, 0}, {4, 146, 0}, 0, 54);
  ASSERT_EQ(s.caps.valid_count(), 1);
  ASSERT_EQ(SubtractCap(q.body, s.caps[0]), 0);
  EXPECT_NEAR(beforeQ - kfix::Volume(q.body), 12 * M_PI, 1e-6);
}

TEST_F(EndCaps, TheSourceEntitysTableValueJoinsEveryName) {
  const LPart p = MakeLPart();
  const int32_t entities[1] = {static_cast<int32_t>(p.side)}, tokens[1] = {4711};
  ASSERT_EQ(ZB_api_TokenizeEntities(entities, 1, tokens, 0), 0);
  const double P1[3] = {4, 4, 0}, P2[3] = {4, 146, 0};
  TAG_LIST caps;
  ASSERT_GE(TWSMCreateEndCapsOnPlanarFace(p.body, p.base, p.side, P1, P2, 2.0, 0, 54, &caps, 0, p.side), 0);
  ASSERT_EQ(caps.valid_count(), 1);
  int named = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, caps[0])) {
    std::vector<KrMBindDataRecord> records;
    ASSERT_EQ(KrMGetBindData(f, &records), 0);
    for (const auto &rec : records) {
      ASSERT_EQ(rec.words.size(), 5u);
      EXPECT_EQ(rec.words[0], 2);  // the version that carries extra 1
      EXPECT_EQ(rec.words[4], 4711);
      ++named;
    }
  }
  EXPECT_EQ(named, 3);
}

TEST_F(EndCaps, NoCapWithoutAPlanarSideFaceOrAtTheNeighboursVertex) {
  const LPart p = MakeLPart();
  CapRun cylinder = Caps(p, {4, 4, 0}, {4, 146, 0}, p.outerBend);
  EXPECT_EQ(cylinder.status, 0);
  EXPECT_EQ(cylinder.caps.valid_count(), 0);
  CapRun atVertex = Caps(p, {0, 4, 0}, {0, 146, 0});
  EXPECT_GE(atVertex.status, 0);
  EXPECT_EQ(atVertex.caps.valid_count(), 0);
}

TEST_F(EndCaps, AFirstStripThatCannotStartFailsTheBuild) {
  const LPart p = MakeLPart();
  const int bodiesBefore = static_cast<int>(SessionBodies().size());
  // X within 5e-8 of the start of the edge it lies on: no strip can start there.
  CapRun r = Caps(p, {2e-8, 4, 0}, {2e-8, 146, 0});
  EXPECT_EQ(r.status, TW_E_FAIL);
  EXPECT_EQ(r.caps.valid_count(), 0);
  EXPECT_EQ(static_cast<int>(SessionBodies().size()), bodiesBefore);  // nothing of the unfinished cap is left
}

// Two strips y 0..1 and y 1+7e-7..2 of the plane z = 0; the second with an edge 1e-6 long when asked.
std::array<QZ_tag_t, 2> GappedSheets(bool tinyEdge) {
  const double g = 1 + 7e-7;
  std::vector<TWPoint3> b = {{0, g, 0}, {10, g, 0}, {10, 2, 0}, {0, 2, 0}};
  if (tinyEdge) b = {{0, g, 0}, {10, g, 0}, {10, 2, 0}, {6e-7, 2, 0}, {0, 2 - 8e-7, 0}};
  std::array<QZ_tag_t, 2> out{};
  const TWPoint3 a[4] = {{0, 0, 0}, {10, 0, 0}, {10, 1, 0}, {0, 1, 0}};
  int sheetA = 0, sheetB = 0;
  EXPECT_EQ(TWCreatePlanarSheetFromPoints(4, a, &sheetA), 0);
  EXPECT_EQ(TWCreatePlanarSheetFromPoints(static_cast<int>(b.size()), b.data(), &sheetB), 0);
  out[0] = sheetA, out[1] = sheetB;
  return out;
}

TEST_F(EndCaps, SewingToleranceIsHalfTheShortestEdge) {
  // A gap of 7e-7 closes at the tolerance 1e-6 but not at 5e-7.
  auto plain = GappedSheets(false);
  int cap = plain[0];
  ASSERT_EQ(TWSMSewIntoEndCap(&cap, plain[1]), 0);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, cap).size(), 2u);
  auto tiny = GappedSheets(true);
  cap = tiny[0];
  EXPECT_EQ(TWSMSewIntoEndCap(&cap, tiny[1]), TW_E_FAIL);
}

TEST_F(EndCaps, DuplicateFaceSectionMarksAreDropped) {
  const QZ_tag_t box = kbt::Block(10, 10, 10, 0, 0, 0);
  const QZ_tag_t both = kbt::FaceAt(box, 2, 0), only = kbt::FaceAt(box, 2, 10);
  ASSERT_EQ(KrMSMPutAttribute(both, 10109), 0);
  ASSERT_EQ(KrMSMPutAttribute(both, 10101), 0);
  ASSERT_EQ(KrMSMPutAttribute(only, 10109), 0);
  ASSERT_EQ(TWSMRemoveDuplicateEndCapMarks(box), 0);
  EXPECT_EQ(KrMSMHasAttributeValue(both, 10101), 1);
  TAG_LIST marked;
  ASSERT_EQ(KrMSMFindAttributeWithThisId(box, 10109, &marked), 0);
  ASSERT_EQ(marked.valid_count(), 1);
  EXPECT_EQ(marked[0], static_cast<int>(only));
}

}  // namespace

// (A relief test lives here for the L-part: its bend face is the layer face of a curved edge.)

namespace {

// The profile face made from the wire (two rulings, two arcs) and given a copy of the cylinder is
// sound and thickens into the relief.
TEST_F(EndCaps, ReliefOnTheBendFaceIsAnAnnularSectorAlongItsArc) {
  // The bend's outer face (radius 4) as the base face and the side face x = 0 as the reference:
  // the bend edge is the quarter arc at x = 0. Bend-line ends 4 inside it at 30 and 60 degrees;
  // each relief spans W / rho of arc (rho the neutral radius of the outer face) and s + D = 5
  // along x, through the thickness: 5 x (W / rho) x (16 - 4) / 2.
  const LPart p = MakeLPart();
  double radius = 0, nf = 0, angle = 0;
  int props = 0, kind = 0;
  ASSERT_TRUE(TWSMGetBendParams(p.outerBend, &radius, &nf, &angle, &props, &kind));
  const double rho = (props & 0x04) ? radius - (1 - nf) * 2.0 : radius + nf * 2.0;
  const double W = 0.6, a = M_PI / 6, b = M_PI / 3;
  double P1[3] = {4, 4 - 4 * std::sin(a), 4 - 4 * std::cos(a)}, P2[3] = {4, 4 - 4 * std::sin(b), 4 - 4 * std::cos(b)};
  int s1 = 0, s2 = 0;
  TAG_LIST reliefs, discards;
  QZ_tag_t bendEnd = 0;  // the face at x = 0 beside the bend
  for (QZ_tag_t f : kbt::FacesAt(p.body, 0, 0.0))
    if (smfix::CommonEdge(f, p.outerBend)) bendEnd = f;
  ASSERT_NE(bendEnd, 0);
  const int status = TWSMCreateBendReliefWire(p.body, bendEnd, p.outerBend, 0, 0, P1, P2, 2.0, &s1, &s2, 0, W, 1, 0, 1,
                                              2, &reliefs, 0, &discards, M_PI / 2, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0);
  ASSERT_GE(status, 0);
  EXPECT_EQ(s1, 1);
  EXPECT_EQ(s2, 1);
  ASSERT_EQ(reliefs.valid_count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(kfix::Volume(reliefs[i]), 5 * (W / rho) * 6, 1e-4) << rho;
    const QZ_BOX_t box = ktest::Box(reliefs[i]);
    EXPECT_NEAR(box.coord[0], 0, 1e-6);
    EXPECT_NEAR(box.coord[3], 5, 1e-6);
  }
}

}  // namespace

namespace {

// A one-face sheet (0, 0, 0), (10, 0, 0), (10, 5, 1), (0, 5, 1) given the lofted surface through
// its two long sides: whichever way the loft runs, the face comes out sound on the new surface.
// Sides lifted off the face leave faults no mend removes, and the attach fails.
TEST_F(EndCaps, ALoftedSurfaceIsAttachedAndTheFaceMended) {
  struct Case {
    const char *what;
    bool swapped;
    double lift;
    int result;
  };
  for (const Case &c : {Case{"loft along the face", false, 0, 1}, Case{"loft against the face", true, 0, 1},
                        Case{"sides off the face", false, 3, 0}}) {
    SCOPED_TRACE(c.what);
    const TWPoint3 corners[4] = {{0, 0, 0}, {10, 0, 0}, {10, 5, 1}, {0, 5, 1}};
    int sheet = 0;
    ASSERT_EQ(TWCreatePlanarSheetFromPoints(4, corners, &sheet), 0);
    QZ_tag_t face = 0;
    ASSERT_EQ(QZ_BODY_ask_first_face(sheet, &face), 0);
    const double interval[2] = {0, 10};
    QZ_tag_t near = kbt::Line(0, 0, c.lift, 1, 0, 0), far = kbt::Line(0, 5, 1 + c.lift, 1, 0, 0);
    if (c.swapped) std::swap(near, far);
    EXPECT_EQ(TWSMAttachLoftedSurfaceToFace(near, interval, far, interval, face), c.result);
    if (c.result == 0) continue;
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    ASSERT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
    ASSERT_EQ(QZ_ENTITY_ask_class(surf, &klass), 0);
    EXPECT_EQ(klass, QZ_CLASS_bsurf);
    int n = 0;
    QZ_check_fault_t *faults = nullptr;
    ASSERT_EQ(QZ_FACE_check(face, nullptr, &n, &faults), 0);
    QZ_MEMORY_free(faults);
    EXPECT_EQ(n, 0);
    EXPECT_NEAR(kbt::Area(face), 10 * std::sqrt(26.0), 1e-6);
  }
}

}  // namespace

}  // namespace end_caps_test
