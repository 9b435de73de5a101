/*
 * Runs TWSMCreateNewBend on the edge y = 0 of a flat tab and measures what it leaves: the tab cut
 * back to the bend line, and a separate bend body between the two. The tests fill a
 * TWSMNewBendArgs either through MakeBend, which derives the points from the angle, or by hand
 * where the geometry departs from that pattern. The call writes through the body and bend
 * pointers, so the results are read from those variables afterwards. Expected volumes and radii
 * come from plain arithmetic on the tab, and the failure tests also check that the tab is left as
 * it was.
 */
#include "flange/new_bend.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "flange/bend_fill.h"
#include "bend_tab.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "sheetmetal/layer_pairing.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal_fixtures.h"

namespace new_bend_test {

namespace {

using bendtab::MakeTab;
using bendtab::Tab;

// The call receives the addresses of body and bend. The body starts as the tab's tag, while bend
// starts at 0, so a nonzero value afterwards shows that a bend body was delivered.
struct Bent {
  int status = 0;
  int body = 0, bend = 0;
};

// The plate of a flange at the tab's edge: x 0..200, y 0..2, z 4..30, its face z = 4 marked as
// the face that meets the bend (or the face given by axis and value).
QZ_tag_t MakePlate(int axis = 2, double value = 4) {
  // The sizes come first, then the centre in x and y and the bottom in z: 26 high from z = 4 gives
  // z 4..30. That bottom is where a right-angle bend with outer radius 4 ends.
  const QZ_tag_t plate = kbt::Block(200, 2, 26, 100, 1, 4);
  EXPECT_EQ(KrMSMPutAttribute(kbt::FaceAt(plate, axis, value), 10004), 0);
  return plate;
}

// The defaults describe a right-angle bend with no plate and no segment ids. The bend angle is the
// included one, so the material turns through pi minus it.
struct BendCase {
  double bendAngle = M_PI / 2;
  double nf = 0.5;
  int plate = 0;
  int seg1 = 0, seg2 = 0;
};

// Radius 2 and thickness 2 put the outer surface at radius 4, hence the 4 in the setback. At a
// right angle the sweep is pi/2 and s = 4, so the bend line lies at y = 4 and the flange-side line
// at y = 0, z = 4. At an included angle of 3 pi/4 the sweep is pi/4, s is about 1.657, and the
// flange-side line lies at y = -1.172, z = 1.172. Both lines are then 4 away from the bend axis at
// (s, 4).
Bent MakeBend(const Tab &t, const BendCase &c) {
  Bent b;
  b.body = t.body;
  // Setback, bend line and flange-side line for the included angle (bend of pi - angle).
  const double sweep = M_PI - c.bendAngle, s = 4 * std::tan(sweep / 2);
  TWSMNewBendArgs a{};
  a.body = &b.body;
  a.plate = c.plate;
  a.baseFace = t.bottom;
  a.bendAngle = c.bendAngle;
  a.bendRadius = 2;
  a.neutralFactor = c.nf;
  a.thickness = 2;
  a.S1 = {0, 0, 0};
  a.S2 = {200, 0, 0};
  a.P1b = {0, s, 0};
  a.P2b = {200, s, 0};
  a.Q1 = {0, -s * std::cos(sweep), s * std::sin(sweep)};
  a.Q2 = {200, -s * std::cos(sweep), s * std::sin(sweep)};
  a.setback = s;
  // The length of the neutral arc: with factor 0.5 its radius is 3, which over a quarter turn
  // gives about 4.712.
  a.developedLength = (2 + c.nf * 2) * sweep;
  a.chord = {1, 0, 0};
  a.segmentId1 = c.seg1;
  a.segmentId2 = c.seg2;
  a.featureType = 23;
  a.computeVersion = 4;
  a.bend = &b.bend;
  b.status = TWSMCreateNewBend(a);
  return b;
}

Bent MakeRightAngleBend(const Tab &t, double nf, int plate = 0, int seg1 = 0, int seg2 = 0) {
  BendCase c;
  c.nf = nf;
  c.plate = plate;
  c.seg1 = seg1;
  c.seg2 = seg2;
  return MakeBend(t, c);
}

// The radii of the body's cylindrical faces, sorted; every axis must pass through (y, z).
std::vector<double> CylinderRadii(QZ_tag_t body, double axisY = 4, double axisZ = 4) {
  // A face whose surface or class can't be read is skipped like a plane, so callers must check the
  // number of radii before indexing them.
  std::vector<double> radii;
  for (QZ_tag_t face : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    if (QZ_FACE_ask_surf(face, &surf) || QZ_ENTITY_ask_class(surf, &klass) || klass != QZ_CLASS_cyl) continue;
    QZ_CYL_sf_t sf;
    EXPECT_EQ(QZ_CYL_ask(surf, &sf), 0);
    radii.push_back(sf.radius);
    const double *l = sf.basis_set.location.coord, *d = sf.basis_set.axis.coord;
    // The axis may run along +x or -x, so only the size of its x component counts. Its location is
    // compared in y and z alone because any point along the axis is equally good.
    EXPECT_NEAR(std::fabs(d[0]), 1, 1e-9);
    EXPECT_NEAR(l[1], axisY, 1e-6);
    EXPECT_NEAR(l[2], axisZ, 1e-6);
  }
  std::sort(radii.begin(), radii.end());
  return radii;
}

// The kernel's mass properties over the refolded arcs are good to about 2e-6 relative.
constexpr double kVolumeRelative = 1e-5;

// Collects the fourth word of each flange record on the face. The sixth word goes to reference, or
// 0 where the record is too short to hold one; with several matching records the last one wins,
// and with none reference keeps the caller's value.
std::vector<int> FlangeRoles(QZ_tag_t face, int *reference) {
  std::vector<KrMBindDataRecord> records;
  EXPECT_EQ(KrMGetBindData(face, &records), 0);
  std::vector<int> roles;
  for (const auto &r : records) {
    if (r.bindFunction != "KrMFlangeBpFunc" || r.words.size() < 4) continue;
    roles.push_back(r.words[3]);
    if (reference) *reference = r.words.size() >= 6 ? r.words[5] : 0;
  }
  return roles;
}

TEST(NewBend, RightAngleTabEdgeBecomesABend) {
  // The neutral factor changes the developed length from pi to 2 pi here, but must not change the
  // folded solid. Each pass needs a new tab because the call cuts the one it is given.
  for (double nf : {0.5, 0.0, 1.0}) {
    SCOPED_TRACE(nf);
    const Tab t = MakeTab();
    const QZ_tag_t plate = MakePlate();
    Bent b = MakeRightAngleBend(t, nf, plate);
    ASSERT_GE(b.status, 0);
    // The strip up to the bend line is gone: 60000 - 200 * 4 * 2 = 58400.
    EXPECT_NEAR(kfix::Volume(b.body), 58400, 1e-6 * 58400);
    ASSERT_NE(b.bend, 0);
    // A quarter ring between radii 2 and 4 has the area 3 pi, and 200 of length makes it 600 pi.
    EXPECT_NEAR(kfix::Volume(b.bend), 600 * M_PI, kVolumeRelative * 600 * M_PI);
    const std::vector<double> radii = CylinderRadii(b.bend);
    ASSERT_EQ(radii.size(), 2u);
    EXPECT_NEAR(radii[0], 2, 1e-9);
    EXPECT_NEAR(radii[1], 4, 1e-9);
    int layerFaces = 0;
    for (QZ_tag_t face : kfix::Ask(QZ_BODY_ask_faces, b.bend)) {
      // Faces carrying either marker must not yet have the sheet-metal face or bend attribute; the
      // count below keeps this loop from passing with no marked face at all.
      if (KrMSMHasAttributeValue(face, 10020) != 1 && KrMSMHasAttributeValue(face, 10021) != 1) continue;
      ++layerFaces;
      EXPECT_FALSE(TWSMHasSMFaceAttribute(face, nullptr) || TWSMHasSMBendAttribute(face, nullptr));
    }
    EXPECT_GE(layerFaces, 2);
    const QZ_tag_t tools[2] = {static_cast<QZ_tag_t>(b.bend), plate};
    int n = 0;
    QZ_tag_t *bodies = nullptr;
    // Uniting into a single body shows that the bend meets both the tab and the plate without a
    // gap. The volume then adds up to 58400 + 10400 for the plate + 600 pi, so there is no overlap
    // either.
    ASSERT_EQ(QZ_BODY_unite_bodies(b.body, 2, tools, &n, &bodies), 0);
    QZ_MEMORY_free(bodies);
    EXPECT_EQ(n, 1);
    EXPECT_NEAR(kfix::Volume(b.body), 68800 + 600 * M_PI, kVolumeRelative * 68800);
  }
}

TEST(NewBend, ObtuseAngleWithoutPlate) {
  const Tab t = MakeTab();
  BendCase c;
  c.bendAngle = 3 * M_PI / 4;
  const Bent b = MakeBend(t, c);
  ASSERT_GE(b.status, 0);
  const double s = 4 * std::tan(M_PI / 8);
  EXPECT_NEAR(s, 1.656854, 1e-6);
  EXPECT_NEAR(kfix::Volume(b.body), 60000 - 200 * s * 2, 1e-6 * 60000);
  EXPECT_NEAR(kfix::Volume(b.body), 59337.258, 1e-3);
  // An eighth of a turn, half the sweep of the right-angle case, gives half its volume.
  EXPECT_NEAR(kfix::Volume(b.bend), 300 * M_PI, kVolumeRelative * 300 * M_PI);
  const std::vector<double> radii = CylinderRadii(b.bend, s, 4);
  ASSERT_EQ(radii.size(), 2u);
  EXPECT_NEAR(radii[0], 2, 1e-9);
  EXPECT_NEAR(radii[1], 4, 1e-9);
}

TEST(NewBend, AStripOfHalfTheDevelopedLengthNeedsNoSecondLine) {
  // The bend line lies half the developed length in from the edge: the middle of the bend falls
  // on the base edge, which then ends the strip, and the fill runs from the edge's vertices.
  const Tab t = MakeTab();
  // The bend line is at y = 2.356, and the tab loses only that strip although the bend is 4.712
  // long when flat.
  const double dl = 3 * M_PI / 2, y = dl / 2;
  Bent b;
  b.body = t.body;
  TWSMNewBendArgs a{};
  a.body = &b.body;
  a.baseFace = t.bottom;
  a.bendAngle = M_PI / 2;
  a.bendRadius = 2;
  a.neutralFactor = 0.5;
  a.thickness = 2;
  a.S1 = {0, 0, 0};
  a.S2 = {200, 0, 0};
  a.P1b = {0, y, 0};
  a.P2b = {200, y, 0};
  a.Q1 = {0, 0, 4};
  a.Q2 = {200, 0, 4};
  a.developedLength = dl;
  a.chord = {1, 0, 0};
  a.featureType = 23;
  a.computeVersion = 4;
  a.bend = &b.bend;
  ASSERT_GE(TWSMCreateNewBend(a), 0);
  EXPECT_NEAR(kfix::Volume(b.body), 60000 - 200 * y * 2, 1e-6 * 60000);
  EXPECT_NEAR(kfix::Volume(b.bend), 600 * M_PI, kVolumeRelative * 600 * M_PI);
  const std::vector<double> radii = CylinderRadii(b.bend, y, 4);
  ASSERT_EQ(radii.size(), 2u);
  EXPECT_NEAR(radii[0], 2, 1e-9);
  EXPECT_NEAR(radii[1], 4, 1e-9);
}

TEST(NewBend, ABendLineOnTheEdgeItselfFailsAndLeavesThePart) {
  // The flange stands outside the outline: its bend line is the base edge, no strip lies between.
  const Tab t = MakeTab();
  Bent b;
  b.body = t.body;
  TWSMNewBendArgs a{};
  a.body = &b.body;
  a.baseFace = t.bottom;
  a.bendAngle = M_PI / 2;
  a.bendRadius = 2;
  a.neutralFactor = 0.5;
  a.thickness = 2;
  a.S1 = a.P1b = {0, 0, 0};
  a.S2 = a.P2b = {200, 0, 0};
  a.Q1 = {0, -4, 4};
  a.Q2 = {200, -4, 4};
  a.developedLength = 3 * M_PI / 2;
  a.chord = {1, 0, 0};
  a.featureType = 23;
  a.computeVersion = 4;
  a.bend = &b.bend;
  // Failure is reported as a negative status, and the body variable must still name the same
  // living tab at its full volume.
  EXPECT_EQ(TWSMCreateNewBend(a), static_cast<int>(0x80004005u));
  EXPECT_EQ(b.body, static_cast<int>(t.body));
  ASSERT_TRUE(kfix::Alive(t.body));
  EXPECT_NEAR(kfix::Volume(t.body), 60000, 1e-6);
}

TEST(NewBend, BadNumbersAreRefusedBeforeAnythingChanges) {
  const Tab t = MakeTab();
  struct Case {
    const char *what;
    void (*spoil)(TWSMNewBendArgs *);
  };
  // Each entry spoils one field of an otherwise valid right-angle request, so the refusal can only
  // come from that field.
  const Case cases[] = {
      {"NaN angle", [](TWSMNewBendArgs *a) { a->bendAngle = std::nan(""); }},
      {"zero thickness", [](TWSMNewBendArgs *a) { a->thickness = 0; }},
      {"infinite radius", [](TWSMNewBendArgs *a) { a->bendRadius = INFINITY; }},
      {"NaN bend point", [](TWSMNewBendArgs *a) { a->P2b.y = std::nan(""); }},
      {"bend line of no length", [](TWSMNewBendArgs *a) { a->P2b = a->P1b; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The call gets a copy of the tag. The tab itself serves every case, which works only as long
    // as refused calls leave its six faces alone.
    int body = t.body, bend = 0;
    TWSMNewBendArgs a{};
    a.body = &body;
    a.baseFace = t.bottom;
    a.bendAngle = M_PI / 2;
    a.bendRadius = 2;
    a.neutralFactor = 0.5;
    a.thickness = 2;
    a.S2 = {200, 0, 0};
    a.P1b = {0, 4, 0};
    a.P2b = {200, 4, 0};
    a.Q1 = {0, 0, 4};
    a.Q2 = {200, 0, 4};
    a.developedLength = 3 * M_PI / 2;
    a.chord = {1, 0, 0};
    a.bend = &bend;
    c.spoil(&a);
    EXPECT_EQ(TWSMCreateNewBend(a), static_cast<int>(0x80070057u));
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, t.body).size(), 6u);
  }
}

TEST(NewBend, EndFacesAreNamedBySegmentIds) {
  struct Case {
    int seg1, seg2;
    int refAtStart, refAtEnd;
  };
  // Different ids are stored as the references of the end faces; equal ids can't tell the ends
  // apart, and both references are then 0.
  for (const Case &k : {Case{7, 9, 7, 9}, Case{7, 7, 0, 0}}) {
    SCOPED_TRACE(k.seg2);
    const Tab t = MakeTab();
    const Bent b = MakeRightAngleBend(t, 0.5, 0, k.seg1, k.seg2);
    ASSERT_GE(b.status, 0);
    for (const double x : {0.0, 200.0}) {
      std::set<int> roles;
      for (QZ_tag_t face : kbt::FacesAt(b.bend, 0, x)) {
        // Starts at -1, a value neither case expects, so a reference that was never written would
        // show.
        int reference = -1;
        for (int role : FlangeRoles(face, &reference)) {
          roles.insert(role);
          EXPECT_EQ(reference, x == 0 ? k.refAtStart : k.refAtEnd);
        }
      }
      // The roles are gathered over all faces in the end plane, since an end may consist of
      // several faces. The start and the far end have separate pairs of roles.
      EXPECT_EQ(roles, x == 0 ? (std::set<int>{105, 106}) : (std::set<int>{103, 104}));
    }
  }
}

TEST(NewBend, PlateFacingAgainstTheSideFails) {
  const Tab t = MakeTab();
  // Marks the plate's side y = 2 instead of its bottom z = 4, so the marked face does not lie
  // against the end of the bend.
  const Bent b = MakeRightAngleBend(t, 0.5, MakePlate(1, 2));
  EXPECT_EQ(b.status, static_cast<int>(0x80004005u));
}

}  // namespace

}  // namespace new_bend_test
