#include "deformed_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/layer_pairing.h"
#include "sm_parts.h"

namespace dfix {
namespace {

constexpr double kPi = std::numbers::pi;

bool Near(double a, double b) { return std::fabs(a - b) < 1e-6; }

QZ_tag_t CylinderAlongY(double radius) {
  QZ_AXIS2_sf_t basis{{{0, 0, 3}}, {{0, 1, 0}}, {{1, 0, 0}}};
  QZ_tag_t body = 0;
  EXPECT_EQ(QZ_BODY_create_solid_cyl(radius, 10, &basis, &body), 0);
  return body;
}

TWSMID IdOf(QZ_tag_t face) {
  TWSMID id{};
  EXPECT_EQ(TWSMGetSMID(face, &id), 0);
  return id;
}

void Link(QZ_tag_t face, QZ_tag_t face1, QZ_tag_t face2, const TWSMID &group, QZ_tag_t other) {
  int a = 0;
  ASSERT_TRUE(TWSMHasSMDeformBendAttribute(face, &a) || TWSMHasSMDeformWebAttribute(face, &a));
  const TWSMID f1 = IdOf(face1), o = IdOf(other);
  const TWSMID f2 = face2 ? IdOf(face2) : TWSMID{0, 0};
  EXPECT_EQ(TWSMFABAttrSetFace1Id(&a, &f1, 1), 0);
  EXPECT_EQ(TWSMFABAttrSetFace2Id(&a, &f2, 1), 0);
  EXPECT_EQ(TWSMFABAttrSetGroupId(&a, &group, 1), 0);
  EXPECT_EQ(TWSMFABAttrSetOtherId(&a, &o, 1), 0);
}

}  // namespace

double DeformedBendDevelopedLength() { return 2.5 * kPi / 2; }
double DeformedBendVolume() { return kPi / 4 * (9 - 4) * 10; }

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
  const std::vector<QZ_tag_t> cuts = {CylinderAlongY(2), kbt::Block(6, 12, 6, -3, 5, -1),
                                      kbt::Block(6, 12, 6, 0, 5, 3)};
  EXPECT_EQ(smparts::Boolean(tube, cuts, QZ_boolean_subtract_c, true), 0);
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
  Link(d.outerBend, d.outerPlate, d.outerWeb, d.outerGroup, d.innerBend);
  Link(d.innerBend, d.innerPlate, d.innerWeb, d.innerGroup, d.outerBend);
  Link(d.outerWeb, d.outerBend, 0, d.outerGroup, d.innerWeb);
  Link(d.innerWeb, d.innerBend, 0, d.innerGroup, d.outerWeb);
  EXPECT_TRUE(TWSMPlaceSMPartAttribute(d.body, 1.0));
  return d;
}

double BendChainVolume() { return 300 + kPi / 2 * (9 - 4) * 10; }

std::vector<double> FoldedRadii(QZ_tag_t body) {
  std::vector<double> radii;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    if (!TWSMHasSMDeformBendAttribute(f, nullptr)) continue;
    QZ_tag_t surface = 0;
    QZ_CYL_sf_t sf{};
    EXPECT_EQ(QZ_FACE_ask_surf(f, &surface), 0);
    EXPECT_EQ(QZ_CYL_ask(surface, &sf), 0);
    radii.push_back(std::round(sf.radius * 1e8) / 1e8);
    EXPECT_NEAR(std::fabs(sf.basis_set.axis.coord[1]), 1, 1e-8);
    EXPECT_NEAR(sf.basis_set.location.coord[0], 0, 1e-8);
    EXPECT_NEAR(sf.basis_set.location.coord[2], 3, 1e-8);
  }
  std::sort(radii.begin(), radii.end());
  return radii;
}

BendChainPart MakeBendChainPart(double firstNF, double secondNF) {
  BendChainPart d;
  d.body = kbt::Block(20, 10, 1, -10, 5, 0);
  QZ_tag_t ring = CylinderAlongY(3);
  const std::vector<QZ_tag_t> cuts = {CylinderAlongY(2), kbt::Block(6, 12, 8, -3, 5, -1)};
  EXPECT_EQ(smparts::Boolean(ring, cuts, QZ_boolean_subtract_c, true), 0);
  std::vector<QZ_tag_t> tools = {ring};
  tools.push_back(kbt::Block(10, 10, 1, -5, 5, 5));
  EXPECT_EQ(smparts::Boolean(d.body, tools, QZ_boolean_unite_c, true), 0);
  // The cut between the two bends: the ring's faces split along y at z = 3 (a no-op where the
  // seam already lies there).
  for (double radius : {2.0, 3.0}) {
    const QZ_LINE_sf_t sf{{{{radius, 0, 3}}, {{0, 1, 0}}}};
    QZ_tag_t line = 0;
    EXPECT_EQ(QZ_LINE_create(&sf, &line), 0);
    EXPECT_EQ(QZ_BODY_imprint_curve(d.body, line, -1, 11, nullptr, nullptr, nullptr, nullptr), 0);
  }

  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, d.body)) {
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    EXPECT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
    EXPECT_EQ(QZ_ENTITY_ask_class(surf, &klass), 0);
    QZ_BOX_t box{};
    EXPECT_EQ(QZ_TOPOL_find_box(f, &box), 0);
    if (klass == QZ_CLASS_cyl) {
      QZ_CYL_sf_t sf{};
      EXPECT_EQ(QZ_CYL_ask(surf, &sf), 0);
      const bool first = box.coord[5] < 3 + 1e-6;
      if (Near(sf.radius, 3)) (first ? d.outerFirst : d.outerSecond) = f;
      else (first ? d.innerFirst : d.innerSecond) = f;
      continue;
    }
    double n[3];
    if (!TWGetFaceNormalAtPoint(f, nullptr, n)) continue;
    if (Near(n[2], -1) && Near(box.coord[2], 0)) d.outerPlate = f;
    else if (Near(n[2], 1) && Near(box.coord[2], 1)) d.innerPlate = f;
    else if (Near(n[2], 1) && Near(box.coord[2], 6)) d.outerWeb = f;
    else if (Near(n[2], -1) && Near(box.coord[2], 5)) d.innerWeb = f;
  }
  EXPECT_TRUE(d.outerPlate && d.innerPlate && d.outerFirst && d.innerFirst && d.outerSecond && d.innerSecond &&
              d.outerWeb && d.innerWeb);
  EXPECT_EQ(TWSMPairLayerFaces(d.outerPlate, d.innerPlate), 0);
  PlaceDeformAttribute(d.outerFirst, TWSMFABDeformBend, 1, TWSMFABPropOuter, 3, firstNF, kPi / 2);
  PlaceDeformAttribute(d.outerSecond, TWSMFABDeformBend, 1, TWSMFABPropOuter, 3, secondNF, kPi / 2);
  PlaceDeformAttribute(d.innerFirst, TWSMFABDeformBend, 2, TWSMFABPropInner, 2, firstNF, kPi / 2);
  PlaceDeformAttribute(d.innerSecond, TWSMFABDeformBend, 2, TWSMFABPropInner, 2, secondNF, kPi / 2);
  PlaceDeformAttribute(d.outerWeb, TWSMFABDeformWeb, 1, 0, 10, 0.5, 0);
  PlaceDeformAttribute(d.innerWeb, TWSMFABDeformWeb, 2, 0, 10, 0.5, 0);
  TWSMID outerGroup{}, innerGroup{};
  EXPECT_TRUE(TWGetNewSMIDForBody(d.body, &outerGroup));
  EXPECT_TRUE(TWGetNewSMIDForBody(d.body, &innerGroup));
  Link(d.outerFirst, d.outerPlate, d.outerSecond, outerGroup, d.innerFirst);
  Link(d.innerFirst, d.innerPlate, d.innerSecond, innerGroup, d.outerFirst);
  Link(d.outerSecond, d.outerFirst, d.outerWeb, outerGroup, d.innerSecond);
  Link(d.innerSecond, d.innerFirst, d.innerWeb, innerGroup, d.outerSecond);
  Link(d.outerWeb, d.outerSecond, 0, outerGroup, d.innerWeb);
  Link(d.innerWeb, d.innerSecond, 0, innerGroup, d.outerWeb);
  EXPECT_TRUE(TWSMPlaceSMPartAttribute(d.body, 1.0));
  return d;
}

}  // namespace dfix
