// Deformed regions brought into the developed and the folded state, measured.
#include "unfold/deformed_bends.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "deformed_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/sm_id_array.h"
#include "sheetmetal/temp_index_attribute.h"

namespace deformed_bends_test {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kBadArgument = static_cast<int>(0x80070057);
constexpr int kFail = static_cast<int>(0x80004005);

QZ_BOX_t BoxOf(QZ_tag_t entity) {
  QZ_BOX_t box{};
  EXPECT_EQ(QZ_TOPOL_find_box(entity, &box), 0);
  return box;
}

int PropsOf(QZ_tag_t face) {
  int props = 0;
  EXPECT_EQ(TWSMGetSMProps(face, &props), 0);
  return props;
}

std::vector<QZ_tag_t> DeformBendFaces(QZ_tag_t body) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body))
    if (TWSMHasSMDeformBendAttribute(f, nullptr)) out.push_back(f);
  return out;
}

double FullVolume() { return 300 + dfix::DeformedBendVolume(); }

std::vector<QZ_tag_t> PartitionBodies() {
  QZ_tag_t partition = 0;
  EXPECT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  return kfix::Ask(QZ_PARTITION_ask_bodies, partition);
}

// Develops the fixture's outer bend; the body afterwards.
int Develop(dfix::DeformedPart &d) {
  TAG_LIST bends;
  bends.add(d.outerBend);
  int body = d.body;
  EXPECT_EQ(TWSMUpdateDeformedBends(&body, 1, 1.0, &bends, 0, 0, 0, 0), 0);
  return body;
}

// The bend lies flat as a strip 3.926991 wide beside the plate, the web beyond it, both layers
// marked developed.
TEST(DeformedBends, DevelopingLaysTheBendFlatBesideThePlate) {
  dfix::DeformedPart d = dfix::MakeDeformedPart();
  const int body = Develop(d);
  EXPECT_NEAR(kfix::Volume(body), FullVolume(), 1e-6);
  const QZ_BOX_t box = BoxOf(body);
  EXPECT_NEAR(box.coord[0], -20, 1e-6);
  EXPECT_NEAR(box.coord[3], dfix::DeformedBendDevelopedLength() + 10, 1e-6);
  EXPECT_NEAR(box.coord[2], 0, 1e-6);
  EXPECT_NEAR(box.coord[5], 1, 1e-6);
  kfix::ExpectValid(body);
  const std::vector<QZ_tag_t> bends = DeformBendFaces(body);
  ASSERT_EQ(bends.size(), 2u);
  for (QZ_tag_t f : bends) {
    const QZ_BOX_t strip = BoxOf(f);
    EXPECT_NEAR(strip.coord[0], 0, 1e-6);
    EXPECT_NEAR(strip.coord[3], dfix::DeformedBendDevelopedLength(), 1e-6);
    QZ_tag_t surface = 0;
    QZ_class_t klass = 0;
    ASSERT_EQ(QZ_FACE_ask_surf(f, &surface), 0);
    ASSERT_EQ(QZ_ENTITY_ask_class(surface, &klass), 0);
    EXPECT_EQ(klass, QZ_CLASS_plane);
    EXPECT_TRUE(PropsOf(f) & TWSMFABPropUnfolded);
  }
}

// Folding back gives the cylinders of radii 2 and 3 about the original axis and clears the mark.
TEST(DeformedBends, FoldingBackRestoresTheCylinders) {
  dfix::DeformedPart d = dfix::MakeDeformedPart();
  int body = Develop(d);
  TAG_LIST bends;
  for (QZ_tag_t f : DeformBendFaces(body)) bends.add(f);
  ASSERT_EQ(TWSMUpdateDeformedBends(&body, 0, 1.0, &bends, 0, 0, 0, 0), 0);
  // The side faces take exact arcs: their rolled-up samples lie on circles.
  EXPECT_NEAR(kfix::Volume(body), FullVolume(), 1e-9);
  kfix::ExpectValid(body);
  const std::vector<QZ_tag_t> folded = DeformBendFaces(body);
  ASSERT_EQ(folded.size(), 2u);
  std::vector<double> radii;
  for (QZ_tag_t f : folded) {
    QZ_tag_t surface = 0;
    ASSERT_EQ(QZ_FACE_ask_surf(f, &surface), 0);
    QZ_class_t klass = 0;
    ASSERT_EQ(QZ_ENTITY_ask_class(surface, &klass), 0);
    ASSERT_EQ(klass, QZ_CLASS_cyl);
    QZ_CYL_sf_t sf{};
    ASSERT_EQ(QZ_CYL_ask(surface, &sf), 0);
    radii.push_back(sf.radius);
    const double *axis = sf.basis_set.axis.coord, *at = sf.basis_set.location.coord;
    EXPECT_NEAR(std::fabs(axis[1]), 1, 1e-8);
    EXPECT_NEAR(at[0], 0, 1e-8);
    EXPECT_NEAR(at[2], 3, 1e-8);
    EXPECT_FALSE(PropsOf(f) & TWSMFABPropUnfolded);
  }
  std::sort(radii.begin(), radii.end());
  EXPECT_NEAR(radii[0], 2, 1e-8);
  EXPECT_NEAR(radii[1], 3, 1e-8);
  const QZ_BOX_t box = BoxOf(body);
  EXPECT_NEAR(box.coord[3], 3, 1e-6);
  EXPECT_NEAR(box.coord[5], 13, 1e-6);
}

// The thickness gate is exact: 1e-8 passes it (and the folded bend then needs no work), anything
// below is refused, as is an empty list; a refused call leaves the part as it was.
TEST(DeformedBends, RefusesAnEmptyListOrAThinSheet) {
  struct Case {
    const char *name;
    bool empty;
    double thickness;
    int status;
  };
  const Case cases[] = {
      {"no bends", true, 1.0, kBadArgument},
      {"thickness below 1e-8", false, 0.99e-8, kBadArgument},
      {"thickness not a number", false, std::nan(""), kBadArgument},
      {"thickness 1e-8", false, 1e-8, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    dfix::DeformedPart d = dfix::MakeDeformedPart();
    TAG_LIST bends;
    if (!c.empty) bends.add(d.outerBend);
    int body = d.body;
    EXPECT_EQ(TWSMUpdateDeformedBends(&body, 0, c.thickness, &bends, 0, 0, 0, 0), c.status);
    EXPECT_EQ(body, d.body);
    EXPECT_NEAR(kfix::Volume(body), FullVolume(), 1e-9);
    EXPECT_FALSE(PropsOf(d.outerBend) & TWSMFABPropUnfolded);
  }
}

TEST(DeformedBends, BendsAlreadyInTheWantedStateChangeNothing) {
  dfix::DeformedPart d = dfix::MakeDeformedPart();
  const std::vector<QZ_tag_t> before = kfix::Ask(QZ_BODY_ask_faces, d.body);
  TAG_LIST bends;
  bends.add(d.outerBend);
  bends.add(d.innerBend);
  bends.add(d.outerPlate);  // not a deformed bend: skipped
  int body = d.body;
  ASSERT_EQ(TWSMUpdateDeformedBends(&body, 0, 1.0, &bends, 0, 0, 0, 0), 0);
  EXPECT_EQ(body, d.body);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body), before);
}

// Two faces of one group, or both layers of the bend, rebuild the region once.
TEST(DeformedBends, AGroupIsRebuiltOnce) {
  for (bool bothLayers : {false, true}) {
    SCOPED_TRACE(bothLayers);
    dfix::DeformedPart d = dfix::MakeDeformedPart();
    TAG_LIST bends;
    bends.add_no_check(d.outerBend);
    bends.add_no_check(d.outerBend);
    if (bothLayers) bends.add(d.innerBend);
    int body = d.body;
    ASSERT_EQ(TWSMUpdateDeformedBends(&body, 1, 1.0, &bends, 0, 0, 0, 0), 0);
    EXPECT_NEAR(kfix::Volume(body), FullVolume(), 1e-6);
    EXPECT_NEAR(BoxOf(body).coord[3], dfix::DeformedBendDevelopedLength() + 10, 1e-6);
  }
}

// Face2Id links come from the model: a web that names its own bend as the next face closes a
// circle, which the collection stops at instead of following for ever.
TEST(DeformedBends, AChainThatRunsInACircleIsCollectedOnce) {
  dfix::DeformedPart d = dfix::MakeDeformedPart();
  int web = 0;
  TWSMID bendId{};
  ASSERT_TRUE(TWSMHasSMDeformWebAttribute(d.outerWeb, &web));
  ASSERT_EQ(TWSMGetSMID(d.outerBend, &bendId), 0);
  ASSERT_EQ(TWSMFABAttrSetFace2Id(&web, &bendId, 1), 0);
  TAG_LIST chain, group;
  int anchor = 0, anchored = 0;
  ASSERT_EQ(TWSMCollectDeformedBendGroup(d.body, d.outerGroup, &chain, &group, &anchor, &anchored), 0);
  EXPECT_EQ(chain.to_vector(), (std::vector<int>{d.outerBend, d.outerWeb}));
  EXPECT_EQ(group.to_vector(), std::vector<int>{d.outerBend});
  EXPECT_EQ(anchor, d.outerPlate);
  EXPECT_EQ(anchored, d.outerBend);
}

// The developed mark is written before the rebuild; when the rebuild fails the mark goes back.
TEST(DeformedBends, AFailedRebuildLeavesTheMarkAsItWas) {
  dfix::DeformedPart d = dfix::MakeDeformedPart();
  TAG_LIST bends;
  bends.add(d.outerBend);
  int body = d.body;
  ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_make_sheet_bodies", QZ_ERROR_modelling_failure), 0);
  EXPECT_EQ(TWSMUpdateDeformedBends(&body, 1, 1.0, &bends, 0, 0, 0, 0), kFail);
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  EXPECT_FALSE(PropsOf(d.outerBend) & TWSMFABPropUnfolded);
  EXPECT_FALSE(PropsOf(d.innerBend) & TWSMFABPropUnfolded);
  EXPECT_NEAR(kfix::Volume(body), FullVolume(), 1e-9);
}

// A deformed bend whose id names no face is skipped; so is an empty list.
TEST(DeformedBends, DevelopingAnIdThatNamesNoFaceDoesNothing) {
  dfix::DeformedPart d = dfix::MakeDeformedPart();
  TAG_LIST bends, unfolded, out;
  bends.add(d.outerPlate);
  unfolded.add(d.body);
  out.add(12345);
  TWSMIDArray ids;
  EXPECT_EQ(TWSMDevelopDeformedBends(d.body, 1.0, &bends, &unfolded, &ids, 0, 0, 0, 4, 0, &out), 0);
  EXPECT_EQ(out.valid_count(), 0) << "the list is emptied first";
  ids.Add(987654, 321);
  EXPECT_EQ(TWSMDevelopDeformedBends(d.body, 1.0, &bends, &unfolded, &ids, 0, 0, 0, 4, 0, &out), 0);
  EXPECT_EQ(out.valid_count(), 0);
  EXPECT_NEAR(kfix::Volume(d.body), FullVolume(), 1e-9);
  ids.RemoveAll();
}

}  // namespace

namespace {

// The deformed bend and its web follow the flat edge of the face they hang on; a flat edge where
// the plate's edge was leaves them where they were: the region leaves the part and comes back as
// a solid piece of the same place and volume.
TEST(DeformedBendDevelop, TheRegionFollowsTheFlatEdge) {
  dfix::DevelopCase c = dfix::MakeDevelopCase({{0, 0, 0}}, {{0, 1, 0}}, 0);
  TAG_LIST out;
  ASSERT_EQ(dfix::Develop(c, 0, 3, &out), 0);
  ASSERT_EQ(out.valid_count(), 1);
  const QZ_tag_t piece = out[0];
  EXPECT_NEAR(kfix::Volume(piece), 100 + dfix::DeformedBendVolume(), 1e-6);
  const QZ_BOX_t box = BoxOf(piece);
  EXPECT_NEAR(box.coord[0], 0, 1e-6);
  EXPECT_NEAR(box.coord[3], 3, 1e-6);
  EXPECT_NEAR(box.coord[2], 0, 1e-6);
  EXPECT_NEAR(box.coord[5], 13, 1e-6);
  EXPECT_NEAR(kfix::Volume(c.d.body), 200, 1e-6);
}

}  // namespace

namespace {

// Each deform-bend face of the body: its surface class, box and whether it is marked developed.
struct BendFaceRead {
  QZ_class_t klass = 0;
  QZ_BOX_t box{};
  bool developed = false;
};
std::vector<BendFaceRead> ReadBendFaces(QZ_tag_t body) {
  std::vector<BendFaceRead> out;
  for (QZ_tag_t f : DeformBendFaces(body)) {
    BendFaceRead r;
    QZ_tag_t surface = 0;
    EXPECT_EQ(QZ_FACE_ask_surf(f, &surface), 0);
    EXPECT_EQ(QZ_ENTITY_ask_class(surface, &r.klass), 0);
    r.box = BoxOf(f);
    r.developed = (PropsOf(f) & TWSMFABPropUnfolded) != 0;
    out.push_back(r);
  }
  return out;
}

// Two bends chained in one group (the second follows the first, the web the second), developed
// from either bend: both lie flat as strips of (2 + NF) pi / 2 each, one after the other beside
// the plate, the web beyond them, the volume that of the strips; folded back, the four quarter
// cylinders of radii 2 and 3 stand about their axes again, the volume as before, and the marks
// are cleared. A second bend of another NF, or turning the other way (an S, where the layer that
// was the first bend's outer face is the second's inner one), is developed on its own neutral
// layer: the shift from the first bend's layer is the difference of the two layers' offsets
// (with the first bend at NF 0.3, thickness times the sum of the NFs less 1 would shift it the
// wrong way).
TEST(DeformedBends, AChainOfTwoBendsInOneGroupDevelopsAndFoldsBack) {
  struct Case {
    const char *name;
    bool s;
    double firstNF, secondNF;
    bool second;
  };
  const Case cases[] = {{"develop from the first bend", false, 0.5, 0.5, false},
                        {"develop from the second bend", false, 0.5, 0.5, true},
                        {"a second bend of NF 0.3", false, 0.5, 0.3, false},
                        {"a first bend of NF 0.3", false, 0.3, 0.5, true},
                        {"an S", true, 0.5, 0.5, false},
                        {"an S with a second bend of NF 0.3", true, 0.5, 0.3, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const double L1 = (2 + c.firstNF) * kPi / 2, L2 = (2 + c.secondNF) * kPi / 2;
    int body = 0;
    TAG_LIST bends;
    if (c.s) {
      const dfix::SBendPart d = dfix::MakeSBendPart(c.firstNF, c.secondNF);
      body = d.body;
      bends.add(c.second ? d.layer1Second : d.layer1First);
    } else {
      const dfix::BendChainPart d = dfix::MakeBendChainPart(c.firstNF, c.secondNF);
      body = d.body;
      bends.add(c.second ? d.outerSecond : d.outerFirst);
    }
    const QZ_BOX_t folded = BoxOf(body);
    ASSERT_EQ(TWSMUpdateDeformedBends(&body, 1, 1.0, &bends, 0, 0, 0, 0), 0);
    EXPECT_NEAR(kfix::Volume(body), 300 + 10 * (L1 + L2), 1e-9);
    kfix::ExpectValid(body);
    QZ_BOX_t box = BoxOf(body);
    EXPECT_NEAR(box.coord[0], -20, 1e-6);
    EXPECT_NEAR(box.coord[3], L1 + L2 + 10, 1e-6);
    EXPECT_NEAR(box.coord[2], 0, 1e-6);
    EXPECT_NEAR(box.coord[5], 1, 1e-6);
    std::vector<BendFaceRead> strips = ReadBendFaces(body);
    ASSERT_EQ(strips.size(), 4u);
    std::sort(strips.begin(), strips.end(),
              [](const BendFaceRead &a, const BendFaceRead &b) { return a.box.coord[0] < b.box.coord[0]; });
    for (size_t k = 0; k < strips.size(); ++k) {
      const BendFaceRead &r = strips[k];
      EXPECT_EQ(r.klass, QZ_CLASS_plane);
      EXPECT_TRUE(r.developed);
      EXPECT_NEAR(r.box.coord[0], k < 2 ? 0 : L1, 1e-6);
      EXPECT_NEAR(r.box.coord[3], k < 2 ? L1 : L1 + L2, 1e-6);
    }

    TAG_LIST back;
    for (QZ_tag_t f : DeformBendFaces(body)) back.add(f);
    ASSERT_EQ(TWSMUpdateDeformedBends(&body, 0, 1.0, &back, 0, 0, 0, 0), 0);
    // The side faces take exact arcs: their rolled-up samples lie on circles.
    EXPECT_NEAR(kfix::Volume(body), dfix::BendChainVolume(), 1e-9);
    kfix::ExpectValid(body);
    box = BoxOf(body);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(box.coord[k], folded.coord[k], 1e-6);
    const double second = c.s ? 5 : 0;
    std::vector<std::pair<double, double>> cylinders{{0, 2}, {0, 3}, {second, 2}, {second, 3}};
    std::sort(cylinders.begin(), cylinders.end());
    EXPECT_EQ(dfix::FoldedCylinders(body), cylinders);
    for (QZ_tag_t f : DeformBendFaces(body)) EXPECT_FALSE(PropsOf(f) & TWSMFABPropUnfolded);
  }
}

}  // namespace

namespace {

// The kernel refusing the sweep of the bend's new surface at a vertex (21587) or at unmatched
// profile vertices (21588) is answered with the refused-sweep status, any other refusal (or a
// refusal of the web's sweep after it) with 0x80004005; either way the part, its faces and the
// marks on both layers stay as they were, and no scratch body is left.
TEST(DeformedBends, ARefusedSweepIsAnsweredAndLeavesThePart) {
  struct Case {
    int passes;  // sweeps made before the refused one: 0 the bend's, 1 the web's after it
    int sweepStatus;
    int status;
  };
  const Case cases[] = {{0, QZ_sweep_status_bad_vertex_c, static_cast<int>(0x807B0023)},
                        {0, QZ_sweep_status_unmatched_c, static_cast<int>(0x807B0023)},
                        {0, QZ_sweep_status_failed_c, kFail},
                        {1, QZ_sweep_status_bad_vertex_c, kFail}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.passes << " " << c.sweepStatus);
    dfix::DeformedPart d = dfix::MakeDeformedPart();
    const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, d.body);
    TAG_LIST bends;
    bends.add(d.outerBend);
    int body = d.body;
    const size_t bodies = PartitionBodies().size();
    ASSERT_EQ(QZ_TEST_fail_after("QZ_BODY_make_swept_body_2:status", c.passes, c.sweepStatus), 0);
    EXPECT_EQ(TWSMUpdateDeformedBends(&body, 1, 1.0, &bends, 0, 0, 0, 0), c.status);
    ASSERT_EQ(QZ_TEST_clear_failures(), 0);
    EXPECT_EQ(PartitionBodies().size(), bodies) << "no scratch body is left behind";
    EXPECT_EQ(body, d.body);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, body), faces);
    EXPECT_NEAR(kfix::Volume(body), FullVolume(), 1e-9);
    EXPECT_FALSE(PropsOf(d.outerBend) & TWSMFABPropUnfolded);
    EXPECT_FALSE(PropsOf(d.innerBend) & TWSMFABPropUnfolded);
    kfix::ExpectValid(body);
  }
}

}  // namespace

}  // namespace deformed_bends_test
