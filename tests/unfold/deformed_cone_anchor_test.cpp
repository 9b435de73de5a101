// A deformed region hanging on a conical bend, developed onto the flat: the flat edge is found by
// its distance from the deformed face, not by the line across the anchor edge.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "deformed_fixtures.h"
#include "unfold/deformed_bends.h"
#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/sm_id_array.h"
#include "sheetmetal/temp_index_attribute.h"
#include "sm_parts.h"

namespace deformed_cone_anchor_test {

namespace {

constexpr double kPi = std::numbers::pi;

using foldfix::IdOf;
using ktest::Box;

bool On(double x, double y, double z, QZ_tag_t face) {
  return TWSMGetDistanceFromPointToTopol(TWPoint3{x, y, z}, static_cast<int>(face)) < 1e-6;
}

QZ_tag_t CylinderAlongY(double radius) {
  QZ_AXIS2_sf_t basis{{{0, 0, 3}}, {{0, 1, 0}}, {{1, 0, 0}}};
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_BODY_create_solid_cyl(radius, 10, &basis, &body), 0);
  return body;
}

// A conical bend 1 thick whose outer cone (apex (0, -20, 0), axis (0, cos 30, sin 30), semi-angle
// 30 degrees) touches z = 0 along the generator x = 0 from y 0 to 10, turning a quarter of a turn
// over towards -x; along that generator a quarter-cylinder deformed bend of radii 2 and 3 about
// the y-wise line through (0, 3) rises over x 0..3, z 0..3. Layer 1 is the outer side (the cone
// through z = 0, the radius-3 cylinder). The cone faces carry bend attributes; each layer's
// deformed bend is its own group with the cone face as Face1Id.
struct ConeAnchoredPart {
  QZ_tag_t body = 0;
  QZ_tag_t outerCone = 0, innerCone = 0, outerBend = 0, innerBend = 0;
  TWSMID bendId{};
};

void LinkToAnchor(QZ_tag_t bend, QZ_tag_t anchor, QZ_tag_t other, QZ_tag_t body) {
  int a = 0;
  ASSERT_TRUE(TWSMHasSMDeformBendAttribute(bend, &a));
  TWSMID group{};
  ASSERT_TRUE(TWGetNewSMIDForBody(body, &group));
  const TWSMID f1 = IdOf(anchor), none{0, 0}, o = IdOf(other);
  EXPECT_EQ(TWSMFABAttrSetFace1Id(&a, &f1, 1), 0);
  EXPECT_EQ(TWSMFABAttrSetFace2Id(&a, &none, 1), 0);
  EXPECT_EQ(TWSMFABAttrSetGroupId(&a, &group, 1), 0);
  EXPECT_EQ(TWSMFABAttrSetOtherId(&a, &o, 1), 0);
}

ConeAnchoredPart MakeConeAnchoredPart() {
  ConeAnchoredPart p;
  p.body = kbt::MakePolygonSheet({{{0, 0, 0}}, {{0, 10, 0}}, {{0, 10, 1}}, {{0, 0, 1}}}).sheet;
  const QZ_AXIS1_sf_t axis{{{0, -20, 0}}, {{0, std::cos(kPi / 6), std::sin(kPi / 6)}}};
  EXPECT_EQ(QZ_BODY_spin(p.body, &axis, kPi / 2, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr), 0);
  QZ_tag_t tube = CylinderAlongY(3);
  EXPECT_EQ(smparts::Boolean(tube, {CylinderAlongY(2), kbt::Block(6, 12, 6, -3, 5, -1), kbt::Block(6, 12, 6, 0, 5, 3)},
                             QZ_boolean_subtract_c, true),
            0);
  EXPECT_EQ(smparts::Boolean(p.body, {tube}, QZ_boolean_unite_c, true), 0);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, p.body)) {
    QZ_tag_t surface = 0;
    QZ_class_t klass = 0;
    EXPECT_EQ(QZ_FACE_ask_surf(f, &surface), 0);
    EXPECT_EQ(QZ_ENTITY_ask_class(surface, &klass), 0);
    if (klass == QZ_CLASS_cone && On(0, 5, 0, f)) p.outerCone = f;
    else if (klass == QZ_CLASS_cone && On(0, 5, 1, f)) p.innerCone = f;
    else if (klass == QZ_CLASS_cyl && On(3, 5, 3, f)) p.outerBend = f;
    else if (klass == QZ_CLASS_cyl && On(2, 5, 3, f)) p.innerBend = f;
  }
  EXPECT_TRUE(p.outerCone && p.innerCone && p.outerBend && p.innerBend);
  EXPECT_EQ(TWSMPairLayerFaces(p.outerCone, p.innerCone), 0);
  for (QZ_tag_t cone : {p.outerCone, p.innerCone}) {
    const TWSMID id = IdOf(cone);
    EXPECT_TRUE(TWSMDeleteSMFABAttribute(cone));
    const bool outer = cone == p.outerCone;
    int a = dfix::PlaceDeformAttribute(cone, TWSMFABBend, outer ? 1 : 2, outer ? TWSMFABPropOuter : TWSMFABPropInner,
                                       10, 0.5, kPi / 2);
    EXPECT_EQ(TWSMFABAttrSetId(&a, &id, 1), 0);
  }
  dfix::PlaceDeformAttribute(p.outerBend, TWSMFABDeformBend, 1, TWSMFABPropOuter, 3, 0.5, kPi / 2);
  dfix::PlaceDeformAttribute(p.innerBend, TWSMFABDeformBend, 2, TWSMFABPropInner, 2, 0.5, kPi / 2);
  LinkToAnchor(p.outerBend, p.outerCone, p.innerBend, p.body);
  LinkToAnchor(p.innerBend, p.innerCone, p.outerBend, p.body);
  EXPECT_TRUE(TWSMPlaceSMPartAttribute(p.body, 1.0));
  p.bendId = IdOf(p.outerBend);
  return p;
}

// A block standing for a laid-out piece of the conical bend: its face at z = bottom carries a
// bend attribute with the cone's id on layer 1.
QZ_tag_t FlatPiece(const ConeAnchoredPart &p, double x, double y, double z, double cx, double cy, double bottom) {
  const QZ_tag_t block = kbt::Block(x, y, z, cx, cy, bottom);
  int a = dfix::PlaceDeformAttribute(kbt::FaceAt(block, 2, bottom), TWSMFABBend, 1, TWSMFABPropOuter, 10, 0.5, kPi / 2);
  const TWSMID id = IdOf(p.outerCone);
  EXPECT_EQ(TWSMFABAttrSetId(&a, &id, 1), 0);
  return block;
}

int Develop(const ConeAnchoredPart &p, const std::vector<QZ_tag_t> &flats, TAG_LIST *out) {
  TAG_LIST bends, unfolded;
  bends.add(p.outerCone);
  for (QZ_tag_t f : flats) unfolded.add(f);
  TWSMIDArray ids;
  ids.Add(p.bendId.word0, p.bendId.word1);
  const int status = TWSMDevelopDeformedBends(p.body, 1.0, &bends, &unfolded, &ids, 0, 0, 0, 3, 0, out);
  ids.RemoveAll();
  return status;
}

}  // namespace

namespace {

// The ring about the cone's axis by a quarter turn: the section 10 x 1 times its centroid's
// distance from the axis (Pappus), and the quarter ring of the deformed bend.
TEST(DeformedConeAnchor, FixtureShape) {
  const ConeAnchoredPart p = MakeConeAnchoredPart();
  kfix::ExpectValid(p.body);
  const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
  const double along = 25 * c + 0.5 * s;  // the centroid (0, 5, 0.5) from the apex, along the axis
  const double volume = 10 * std::sqrt(25 * 25 + 0.5 * 0.5 - along * along) * kPi / 2 + dfix::DeformedBendVolume();
  EXPECT_NEAR(kfix::Volume(p.body), volume, 1e-9 * volume);
}

// The flat piece's edge along the cone's generator (x = 0, y 0..10, z 0) touches the deformed
// face with both ends, its neighbours along x with one end each. The edge along the generator is
// the flat edge: the region, moved rigidly from the anchor edge onto it, stays where it was
// (the quarter ring about (x 0, z 3) over x 0..3, y 0..10, z 0..3), and its edges from the anchor
// edge carry the flat edge's index. Taking the first neighbour of the loop turned the region a
// quarter turn onto the edge at y 10 (x 0..10, y 10..13). The decoy listed first has an edge at
// x = 0 too, ten below (z -10): the line across the anchor edge would take it, the distance from
// the deformed face does not (taken, the region would lie at z -10..-7).
TEST(DeformedConeAnchor, TheFlatEdgeIsTheOneAlongTheDeformedFace) {
  struct Case {
    const char *name;
    bool decoy;
  };
  for (const Case &k : {Case{"flat alone", false}, Case{"decoy first", true}}) {
    SCOPED_TRACE(k.name);
    const ConeAnchoredPart p = MakeConeAnchoredPart();
    const QZ_tag_t flat = FlatPiece(p, 20, 10, 1, -10, 5, 0);
    QZ_tag_t alongGenerator = 0;
    for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, kbt::FaceAt(flat, 2, 0))) {
      const QZ_BOX_t b = Box(e);
      if (std::fabs(b.coord[0]) < 1e-9 && std::fabs(b.coord[3]) < 1e-9) alongGenerator = e;
    }
    ASSERT_NE(alongGenerator, 0);
    std::vector<QZ_tag_t> flats{flat};
    if (k.decoy) flats.insert(flats.begin(), FlatPiece(p, 5, 10, 1, -2.5, 5, -10));
    TAG_LIST out;
    ASSERT_EQ(Develop(p, flats, &out), 0);
    ASSERT_EQ(out.valid_count(), 1);
    kfix::ExpectValid(out[0]);
    EXPECT_NEAR(kfix::Volume(out[0]), dfix::DeformedBendVolume(), 1e-9 * dfix::DeformedBendVolume());
    const QZ_BOX_t b = Box(out[0]);
    const double want[6] = {0, 0, 0, 3, 10, 3};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(b.coord[i], want[i], 1e-6) << i;
    const std::vector<std::pair<double, double>> cylinders{{0, 2}, {0, 3}};
    EXPECT_EQ(dfix::FoldedCylinders(out[0]), cylinders);
    int indexed = 0;
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, out[0]))
      if (TWSMHasTemporarySMIndexAttributeValue(e, alongGenerator)) {
        ++indexed;
        const QZ_BOX_t eb = Box(e);
        EXPECT_NEAR(eb.coord[0], 0, 1e-6);
        EXPECT_NEAR(eb.coord[3], 0, 1e-6);
      }
    EXPECT_GE(indexed, 1) << "the piece's edges from the anchor edge name the flat edge";
  }
}

// A flat whose only face of the cone's id lies ten below, clear of the deformed face: no flat
// edge, the development fails and hands back nothing.
TEST(DeformedConeAnchor, NoFlatEdgeTouchingTheDeformedFaceFails) {
  const ConeAnchoredPart p = MakeConeAnchoredPart();
  const double before = kfix::Volume(p.body);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, p.body).size();
  TAG_LIST out;
  EXPECT_EQ(Develop(p, {FlatPiece(p, 5, 10, 1, -2.5, 5, -10)}, &out), static_cast<int>(0x80004005));
  EXPECT_EQ(out.valid_count(), 0);
  EXPECT_EQ(kfix::Volume(p.body), before);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, p.body).size(), faces);
}

}  // namespace

}  // namespace deformed_cone_anchor_test
