/*
 * Builds solids with deformed bends out of blocks and cylinders and gives them the attributes an
 * unfold reads. Each builder shapes and unites the pieces, sorts the resulting faces by surface,
 * normal and box, places an attribute on each layer face and then links the faces by id. That
 * order matters, because a link is written into an attribute already placed and names its
 * neighbours by ids they already have. The develop case adds a turned flat copy of the plate and
 * runs the development against it.
 */
#include "deformed_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kernel_fixtures.h"
#include "unfold/deformed_bends.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/sm_id_array.h"
#include "sm_parts.h"

namespace dfix {
namespace {

constexpr double kPi = std::numbers::pi;

bool Near(double a, double b) { return std::fabs(a - b) < 1e-6; }

// The axis runs along y at height z = 3, so radius 3 touches z = 0 and radius 2 touches z = 1, the
// two faces of the plate. The length 10 from y = 0 matches the plate's width.
QZ_tag_t CylinderAlongY(double radius, double x = 0) {
  QZ_AXIS2_sf_t basis{{{x, 0, 3}}, {{0, 1, 0}}, {{1, 0, 0}}};
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_BODY_create_solid_cyl(radius, 10, &basis, &body), 0);
  return body;
}

TWSMID IdOf(QZ_tag_t face) {
  TWSMID id{};
  EXPECT_EQ(TWSMGetSMID(face, &id), 0);
  return id;
}

// The face must already carry a deform-bend or deform-web attribute, and the faces it names must
// have ids. A failed assertion leaves this function alone; the caller carries on.
void Link(QZ_tag_t face, QZ_tag_t face1, QZ_tag_t face2, const TWSMID &group, QZ_tag_t other) {
  int a = 0;
  ASSERT_TRUE(TWSMHasSMDeformBendAttribute(face, &a) || TWSMHasSMDeformWebAttribute(face, &a));
  const TWSMID f1 = IdOf(face1), o = IdOf(other);
  // A web ends its chain and passes 0 here, which stores a zero id instead of asking a null tag
  // for one.
  const TWSMID f2 = face2 ? IdOf(face2) : TWSMID{0, 0};
  EXPECT_EQ(TWSMFABAttrSetFace1Id(&a, &f1, 1), 0);
  EXPECT_EQ(TWSMFABAttrSetFace2Id(&a, &f2, 1), 0);
  EXPECT_EQ(TWSMFABAttrSetGroupId(&a, &group, 1), 0);
  EXPECT_EQ(TWSMFABAttrSetOtherId(&a, &o, 1), 0);
}

// A face of a fixture as the classification reads it.
struct FaceRead {
  QZ_tag_t face = 0;
  QZ_BOX_t box{};
  // At most one of these is true. cyl is filled for a cylinder and normal for a planar face;
  // otherwise they keep their zeros.
  bool cylinder = false, planar = false;
  QZ_CYL_sf_t cyl{};
  double normal[3] = {0, 0, 0};
};
// The kernel calls answer 0 for success, while the face normal call answers non-zero when it has a
// normal.
std::vector<FaceRead> ReadFaces(QZ_tag_t body) {
  std::vector<FaceRead> out;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    FaceRead r;
    r.face = f;
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    EXPECT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
    EXPECT_EQ(QZ_ENTITY_ask_class(surf, &klass), 0);
    EXPECT_EQ(QZ_TOPOL_find_box(f, &r.box), 0);
    r.cylinder = klass == QZ_CLASS_cyl;
    if (r.cylinder) EXPECT_EQ(QZ_CYL_ask(surf, &r.cyl), 0);
    else r.planar = TWGetFaceNormalAtPoint(f, nullptr, r.normal) != 0;
    out.push_back(r);
  }
  return out;
}

// One layer of a two-bend chain: its faces, and each bend face's side and radius.
struct ChainFaces {
  QZ_tag_t plate, first, second, web;
  // Side and radius are kept per bend because one layer can be the outer side of one bend and the
  // inner side of the next, as in the S bend: radius 3, then radius 2.
  int firstProps;
  double firstRadius;
  int secondProps;
  double secondRadius;
};

// Attributes of a two-bend chain on both layers: one group per layer, the first bend on the
// plate, the second on the first, the web on the second; the plates paired.
void MarkTwoBendChain(QZ_tag_t body, const ChainFaces layers[2], double firstNF, double secondNF);

}  // namespace

double DeformedBendDevelopedLength() { return 2.5 * kPi / 2; }
double DeformedBendVolume() { return kPi / 4 * (9 - 4) * 10; }

// Any kind other than TWSMFABBend and TWSMFABDeformBend places a web. The placing call writes the
// new attribute's tag to a, and the setters work on that tag. Ids and links are left to the
// caller.
int PlaceDeformAttribute(QZ_tag_t face, int kind, int layer, int props, double radius, double nf, double angle) {
  int a = 0;
  const PartOutcome placed = kind == TWSMFABBend         ? TWSMPlaceSMBendAttribute(face, &a)
                             : kind == TWSMFABDeformBend ? TWSMPlaceSMDeformBendAttribute(face, &a)
                                                         : TWSMPlaceSMDeformWebAttribute(face, &a);
  EXPECT_TRUE(placed.Success());
  EXPECT_EQ(TWSMFABAttrSetLayer(&a, layer, 1), 0);
  EXPECT_EQ(TWSMFABAttrSetProps(&a, props, 1), 0);
  EXPECT_EQ(TWSMFABAttrSetRadius(&a, radius, 1), 0);
  EXPECT_EQ(TWSMFABAttrSetNF(&a, nf, 1), 0);
  EXPECT_EQ(TWSMFABAttrSetBendAngle(&a, angle, 1), 0);
  return a;
}

DeformedPart MakeDeformedPart(double nf) {
  DeformedPart d;
  d.body = kfix::MakeBox(20, 10, 1);
  // The box stands centred on the origin: move it to x from -20 to 0, y from 0 to 10.
  QZ_tag_t shift = 0;
  const QZ_VECTOR_t by{{-10, 5, 0}};
  EXPECT_EQ(QZ_TRANSF_create_translation(&by, &shift), 0);
  EXPECT_EQ(QZ_BODY_transform(d.body, shift, 1e-8), 0);
  QZ_tag_t tube = CylinderAlongY(3);
  // The first block takes away x below 0 and the second z above 3, leaving the quarter ring with x
  // and z from 0 to 3. Both run from y = -1 to 11, past the tube's ends, so no sliver is left
  // there.
  const std::vector<QZ_tag_t> cuts = {CylinderAlongY(2), kbt::Block(6, 12, 6, -3, 5, -1),
                                      kbt::Block(6, 12, 6, 0, 5, 3)};
  EXPECT_EQ(smparts::Boolean(tube, cuts, QZ_boolean_subtract_c, true), 0);
  // The web, x from 2 to 3, stands on the ring's end at z = 3, and the ring's other end meets the
  // plate at x = 0. These shared faces vanish in the union.
  const std::vector<QZ_tag_t> tools = {tube, kbt::Block(1, 10, 10, 2.5, 5, 3)};
  EXPECT_EQ(smparts::Boolean(d.body, tools, QZ_boolean_unite_c, true), 0);

  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, d.body)) {
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    EXPECT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
    EXPECT_EQ(QZ_ENTITY_ask_class(surf, &klass), 0);
    if (klass == QZ_CLASS_cyl) {
      QZ_CYL_sf_t sf{};
      EXPECT_EQ(QZ_CYL_ask(surf, &sf), 0);
      (Near(sf.radius, 3) ? d.outerBend : d.innerBend) = f;
      continue;
    }
    double n[3];
    if (!TWGetFaceNormalAtPoint(f, nullptr, n)) continue;
    QZ_BOX_t box{};
    EXPECT_EQ(QZ_TOPOL_find_box(f, &box), 0);
    // The general tests come after the particular ones: an upward face not at z = 1 is the web's
    // end, and a face towards -x not at x = 2 is the plate's end. The sides, with normals along y,
    // match no branch.
    if (Near(n[2], -1)) d.outerPlate = f;
    else if (Near(n[2], 1) && Near(box.coord[2], 1)) d.innerPlate = f;
    else if (Near(n[2], 1)) d.webEnd = f;
    else if (Near(n[0], 1)) d.outerWeb = f;
    else if (Near(n[0], -1) && Near(box.coord[0], 2)) d.innerWeb = f;
    else if (Near(n[0], -1)) d.plateEnd = f;
  }
  EXPECT_TRUE(d.outerPlate && d.innerPlate && d.outerBend && d.innerBend && d.outerWeb && d.innerWeb);
  EXPECT_EQ(TWSMPairLayerFaces(d.outerPlate, d.innerPlate), 0);
  PlaceDeformAttribute(d.outerBend, TWSMFABDeformBend, 1, TWSMFABPropOuter, 3, nf, kPi / 2);
  PlaceDeformAttribute(d.innerBend, TWSMFABDeformBend, 2, TWSMFABPropInner, 2, nf, kPi / 2);
  PlaceDeformAttribute(d.outerWeb, TWSMFABDeformWeb, 1, 0, 10, nf, 0);
  PlaceDeformAttribute(d.innerWeb, TWSMFABDeformWeb, 2, 0, 10, nf, 0);
  EXPECT_TRUE(TWGetNewSMIDForBody(d.body, &d.outerGroup));
  EXPECT_TRUE(TWGetNewSMIDForBody(d.body, &d.innerGroup));
  // Linking waits until the attributes are all placed, since the outer bend already names the web
  // beyond it and the inner bend on the other layer.
  Link(d.outerBend, d.outerPlate, d.outerWeb, d.outerGroup, d.innerBend);
  Link(d.innerBend, d.innerPlate, d.innerWeb, d.innerGroup, d.outerBend);
  Link(d.outerWeb, d.outerBend, 0, d.outerGroup, d.innerWeb);
  Link(d.innerWeb, d.innerBend, 0, d.innerGroup, d.outerWeb);
  EXPECT_TRUE(TWSMPlaceSMPartAttribute(d.body, 1.0));
  return d;
}

// Plate 200 and web 100, plus two quarter rings of 39.27 each: about 378.54.
double BendChainVolume() { return 300 + kPi / 2 * (9 - 4) * 10; }

namespace {

void MarkTwoBendChain(QZ_tag_t body, const ChainFaces layers[2], double firstNF, double secondNF) {
  EXPECT_EQ(TWSMPairLayerFaces(layers[0].plate, layers[1].plate), 0);
  TWSMID groups[2]{};
  for (int k = 0; k < 2; ++k) {
    const ChainFaces &l = layers[k];
    PlaceDeformAttribute(l.first, TWSMFABDeformBend, k + 1, l.firstProps, l.firstRadius, firstNF, kPi / 2);
    PlaceDeformAttribute(l.second, TWSMFABDeformBend, k + 1, l.secondProps, l.secondRadius, secondNF, kPi / 2);
    PlaceDeformAttribute(l.web, TWSMFABDeformWeb, k + 1, 0, 10, 0.5, 0);
    EXPECT_TRUE(TWGetNewSMIDForBody(body, &groups[k]));
  }
  // A second pass is needed because each link names the matching face of the opposite layer, 1 -
  // k, which must have its attribute and id by then.
  for (int k = 0; k < 2; ++k) {
    const ChainFaces &l = layers[k], &o = layers[1 - k];
    Link(l.first, l.plate, l.second, groups[k], o.first);
    Link(l.second, l.first, l.web, groups[k], o.second);
    Link(l.web, l.second, 0, groups[k], o.web);
  }
  EXPECT_TRUE(TWSMPlaceSMPartAttribute(body, 1.0));
}

}  // namespace

std::vector<std::pair<double, double>> FoldedCylinders(QZ_tag_t body) {
  std::vector<std::pair<double, double>> cylinders;
  // Rounding before the sort makes axis positions that differ by noise equal, so the radius
  // decides their order.
  const auto round = [](double v) { return std::round(v * 1e8) / 1e8 + 0.0; };  // + 0.0: no -0
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    // Faces are chosen by attribute and not by surface class, so a deform-bend face that is no
    // longer a cylinder fails the checks below instead of being passed over.
    if (!TWSMHasSMDeformBendAttribute(f, nullptr)) continue;
    QZ_tag_t surface = 0;
    QZ_CYL_sf_t sf{};
    EXPECT_EQ(QZ_FACE_ask_surf(f, &surface), 0);
    EXPECT_EQ(QZ_CYL_ask(surface, &sf), 0);
    // The axis may point either way along y.
    EXPECT_NEAR(std::fabs(sf.basis_set.axis.coord[1]), 1, 1e-8);
    EXPECT_NEAR(sf.basis_set.location.coord[2], 3, 1e-8);
    cylinders.emplace_back(round(sf.basis_set.location.coord[0]), round(sf.radius));
  }
  // The unchanged S bend gives (0, 2), (0, 3), (5, 2), (5, 3); the unchanged chain gives (0, 2)
  // twice, then (0, 3) twice.
  std::sort(cylinders.begin(), cylinders.end());
  return cylinders;
}

BendChainPart MakeBendChainPart(double firstNF, double secondNF) {
  BendChainPart d;
  d.body = kbt::Block(20, 10, 1, -10, 5, 0);
  QZ_tag_t ring = CylinderAlongY(3);
  // A single block, x from -6 to 0 and z from -1 to 7, removes the half of the ring over the plate
  // and leaves the half turn from z = 0 to 6.
  const std::vector<QZ_tag_t> cuts = {CylinderAlongY(2), kbt::Block(6, 12, 8, -3, 5, -1)};
  EXPECT_EQ(smparts::Boolean(ring, cuts, QZ_boolean_subtract_c, true), 0);
  std::vector<QZ_tag_t> tools = {ring};
  tools.push_back(kbt::Block(10, 10, 1, -5, 5, 5));
  EXPECT_EQ(smparts::Boolean(d.body, tools, QZ_boolean_unite_c, true), 0);
  // The cut between the two bends: the ring's faces split along y at z = 3 (a no-op where the
  // seam already lies there).
  for (double radius : {2.0, 3.0}) {
    // The line lies on the cylinder of this radius and runs from y = -1 to 11, past both ends of
    // the ring, so the split crosses the whole face.
    const QZ_LINE_sf_t sf{{{{radius, 0, 3}}, {{0, 1, 0}}}};
    QZ_tag_t line = 0;
    EXPECT_EQ(QZ_LINE_create(&sf, &line), 0);
    EXPECT_EQ(QZ_BODY_imprint_curve(d.body, line, -1, 11, nullptr, nullptr, nullptr, nullptr), 0);
  }

  for (const FaceRead &r : ReadFaces(d.body)) {
    const QZ_tag_t f = r.face;
    const QZ_BOX_t &box = r.box;
    if (r.cylinder) {
      const QZ_CYL_sf_t &sf = r.cyl;
      // The lower bend's box ends at z = 3; the upper one's reaches 6 on the outer face and 5 on
      // the inner. The 1e-6 allows for rounding in the box.
      const bool first = box.coord[5] < 3 + 1e-6;
      if (Near(sf.radius, 3)) (first ? d.outerFirst : d.outerSecond) = f;
      else (first ? d.innerFirst : d.innerSecond) = f;
      continue;
    }
    if (!r.planar) continue;
    const double *n = r.normal;
    // After the half turn the web's outer face looks up while the plate's looks down, so the
    // normal alone does not tell the layer; the height settles it.
    if (Near(n[2], -1) && Near(box.coord[2], 0)) d.outerPlate = f;
    else if (Near(n[2], 1) && Near(box.coord[2], 1)) d.innerPlate = f;
    else if (Near(n[2], 1) && Near(box.coord[2], 6)) d.outerWeb = f;
    else if (Near(n[2], -1) && Near(box.coord[2], 5)) d.innerWeb = f;
  }
  EXPECT_TRUE(d.outerPlate && d.innerPlate && d.outerFirst && d.innerFirst && d.outerSecond && d.innerSecond &&
              d.outerWeb && d.innerWeb);
  const ChainFaces layers[2] = {{d.outerPlate, d.outerFirst, d.outerSecond, d.outerWeb, TWSMFABPropOuter, 3, TWSMFABPropOuter, 3},
                                {d.innerPlate, d.innerFirst, d.innerSecond, d.innerWeb, TWSMFABPropInner, 2, TWSMFABPropInner, 2}};
  MarkTwoBendChain(d.body, layers, firstNF, secondNF);
  return d;
}

SBendPart MakeSBendPart(double firstNF, double secondNF) {
  SBendPart d;
  d.body = kbt::Block(20, 10, 1, -10, 5, 0);
  QZ_tag_t first = CylinderAlongY(3), second = CylinderAlongY(3, 5);
  // Leaves the quarter ring about x = 0 with x and z from 0 to 3, whose upper end spans x from 2
  // to 3.
  EXPECT_EQ(smparts::Boolean(first, {CylinderAlongY(2), kbt::Block(6, 12, 8, -3, 5, -1), kbt::Block(8, 12, 6, 2, 5, 3)},
                             QZ_boolean_subtract_c, true),
            0);
  // Cuts away x above 5 and z below 3, leaving x from 2 to 5 and z from 3 to 6. Its lower end also
  // spans x from 5 - 3 to 5 - 2, so it meets the first bend's end exactly.
  EXPECT_EQ(smparts::Boolean(second,
                             {CylinderAlongY(2, 5), kbt::Block(6, 12, 10, 8, 5, -1), kbt::Block(10, 12, 6, 5, 5, -3)},
                             QZ_boolean_subtract_c, true),
            0);
  EXPECT_EQ(smparts::Boolean(d.body, {first, second, kbt::Block(10, 10, 1, 10, 5, 5)}, QZ_boolean_unite_c, true), 0);
  for (const FaceRead &r : ReadFaces(d.body)) {
    const QZ_tag_t f = r.face;
    const QZ_BOX_t &box = r.box;
    if (r.cylinder) {
      const QZ_CYL_sf_t &sf = r.cyl;
      const bool isFirst = Near(sf.basis_set.location.coord[0], 0);
      // Where the bends meet, the side x = 3 is radius 3 about x = 0 but radius 2 about x = 5.
      // Layer 1 is therefore the big cylinder of the first bend and the small one of the second.
      const bool big = Near(sf.radius, 3);
      (isFirst ? (big ? d.layer1First : d.layer2First) : (big ? d.layer2Second : d.layer1Second)) = f;
      continue;
    }
    if (!r.planar) continue;
    const double *n = r.normal;
    if (Near(n[2], -1) && Near(box.coord[2], 0)) d.layer1Plate = f;
    else if (Near(n[2], 1) && Near(box.coord[2], 1)) d.layer2Plate = f;
    else if (Near(n[2], -1) && Near(box.coord[2], 5)) d.layer1Web = f;
    else if (Near(n[2], 1) && Near(box.coord[2], 6)) d.layer2Web = f;
  }
  EXPECT_TRUE(d.layer1Plate && d.layer2Plate && d.layer1First && d.layer2First && d.layer1Second && d.layer2Second &&
              d.layer1Web && d.layer2Web);
  const ChainFaces layers[2] = {
      {d.layer1Plate, d.layer1First, d.layer1Second, d.layer1Web, TWSMFABPropOuter, 3, TWSMFABPropInner, 2},
      {d.layer2Plate, d.layer2First, d.layer2Second, d.layer2Web, TWSMFABPropInner, 2, TWSMFABPropOuter, 3}};
  MarkTwoBendChain(d.body, layers, firstNF, secondNF);
  return d;
}

}  // namespace dfix

namespace dfix {

DevelopCase MakeDevelopCase(const QZ_VECTOR_t &through, const QZ_VECTOR_t &axis, double angle) {
  DevelopCase c;
  c.d = MakeDeformedPart();
  // The id is read before the attribute is deleted and then given to the new bend attribute, so
  // the deformed bend's Face1 link still names this face.
  TWSMID plateId{};
  EXPECT_EQ(TWSMGetSMID(c.d.outerPlate, &plateId), 0);
  EXPECT_TRUE(TWSMDeleteSMFABAttribute(c.d.outerPlate));
  int bendAttr = PlaceDeformAttribute(c.d.outerPlate, TWSMFABBend, 1, TWSMFABPropOuter, 1, 0.5, kPi);
  EXPECT_EQ(TWSMFABAttrSetId(&bendAttr, &plateId, 1), 0);
  EXPECT_EQ(TWSMGetSMID(c.d.outerBend, &c.bendId), 0);
  c.flat = kfix::MakeBox(20, 10, 1);
  QZ_tag_t shift = 0, turn = 0;
  const QZ_VECTOR_t by{{-10, 5, 0}};
  EXPECT_EQ(QZ_TRANSF_create_translation(&by, &shift), 0);
  EXPECT_EQ(QZ_BODY_transform(c.flat, shift, 1e-8), 0);
  // The bottom face and the edge at x = 0 are found while the copy still lies where the plate
  // does; after the turn below these positions no longer hold. The tags stay good through the
  // transform.
  const QZ_tag_t bottom = kbt::FaceAt(c.flat, 2, 0);
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, bottom)) {
    QZ_BOX_t box{};
    EXPECT_EQ(QZ_TOPOL_find_box(e, &box), 0);
    if (std::fabs(box.coord[0]) < 1e-6 && std::fabs(box.coord[3]) < 1e-6) c.flatEdge = e;
  }
  EXPECT_NE(c.flatEdge, 0);
  int flatAttr = PlaceDeformAttribute(bottom, TWSMFABBend, 1, TWSMFABPropOuter, 1, 0.5, kPi);
  EXPECT_EQ(TWSMFABAttrSetId(&flatAttr, &plateId, 1), 0);
  // The turn comes last and moves the copy alone, so the development has to carry the deformed
  // bend from the plate's place to the copy's.
  EXPECT_EQ(QZ_TRANSF_create_rotation(&through, &axis, angle, &turn), 0);
  EXPECT_EQ(QZ_BODY_transform(c.flat, turn, 1e-8), 0);
  return c;
}

int Develop(DevelopCase &c, int useSlicer, unsigned version, TAG_LIST *out) {
  TAG_LIST bends, unfolded;
  // One bend face of the part and the one flat body that stands for it; the plate's outer face and
  // the copy's bottom carry the same id.
  bends.add(c.d.outerPlate);
  unfolded.add(c.flat);
  TWSMIDArray ids;
  ids.Add(c.bendId.word0, c.bendId.word1);
  const int status = TWSMDevelopDeformedBends(c.d.body, 1.0, &bends, &unfolded, &ids, 0, 0, useSlicer, version, 0, out);
  ids.RemoveAll();
  return status;
}

}  // namespace dfix
