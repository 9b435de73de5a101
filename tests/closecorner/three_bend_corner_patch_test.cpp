// Channel C's three-bend corner (see channel_c.h) extended towards the dividing sheet y + z = 64:
// the patches that fill each flange bend's end, the flange end faces turned parallel to the sheet,
// and the host's close-corner request on the channel.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "base/common.h"
#include "channel_c.h"
#include "closecorner/three_bend_corner_control.h"
#include "kernel_fixtures.h"
#include "kernelaccess/face_normals.h"
#include "moniker/monikers.h"
#include "moniker/sync_data.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/edge_face_geometry.h"
#include "tinsmith/zb_api.h"

namespace three_bend_corner_patch_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kChannelVolume = 22656 + 588 * kPi;
constexpr double kExtension = 6 - 2e-5;

int Containment(QZ_tag_t body, double x, double y, double z) {
  const QZ_VECTOR_t v{{x, y, z}};
  int where = 0;
  QZ_tag_t on = 0;
  return QZ_BODY_contains_vector(body, &v, &where, &on) ? 0 : where;
}

// The planar face of the body whose box is the given one (1e-6); 0 when there is none.
QZ_tag_t PlaneInBox(QZ_tag_t body, const double lo[3], const double hi[3]) {
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_BOX_t box{};
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    if (QZ_TOPOL_find_box(f, &box) || QZ_FACE_ask_surf(f, &surf) || QZ_ENTITY_ask_class(surf, &klass) ||
        klass != QZ_CLASS_plane)
      continue;
    bool in = true;
    for (int i = 0; i < 3 && in; ++i)
      in = std::fabs(box.coord[i] - lo[i]) < 1e-6 && std::fabs(box.coord[i + 3] - hi[i]) < 1e-6;
    if (in) return f;
  }
  return 0;
}

// y + z of every planar face of the body square to (0, 1, 1) / sqrt(2), in order.
std::vector<double> MitredLevels(QZ_tag_t body) {
  std::vector<double> levels;
  for (const channelc::MitredEnd &end : channelc::MitredEnds(body)) levels.push_back(end.level);
  return levels;
}

// The volume the extension adds to channel C: the two turns of the end faces (324 each), the two
// prisms their moves sweep (2 x 18 x (6 - 2e-5) each) and the patches, 2 (9 pi - 3e-5 pi) less
// their shared wedge of 0.0059 (integrated numerically): the bounds around it.
constexpr double kMovedAndTurned = 2 * 324 + 2 * 36 * kExtension;
constexpr double kPatches = 2 * (9 * kPi - 3e-5 * kPi);

class ThreeBendCornerPatch : public channelc::ChannelCTest {
 protected:
  // A control on the outer arc, read and measured (the option set: the extensions are measured and
  // nothing moves), ready for its patches.
  void Measure(CCloseCornerControl_3 *c) {
    ASSERT_EQ(c->SetupDataMemberThroughCornerEdge(), 0);
    c->SetControlOption(1);
    ASSERT_EQ(c->BuildCornerBodies(), 0);
    ASSERT_NEAR(c->ExtensionA, kExtension, 1e-9);
    ASSERT_NEAR(c->ExtensionB, kExtension, 1e-9);
  }
  TWSMCornerControl3Args Args(int sync, TWSMGRLFaceSets *record, int treatment = 106) const {
    return {.owner = 5, .body = c_.body, .cornerEdge = c_.outerArc, .closureCode = 103, .thickness = 2,
            .treatmentCode = treatment, .diameter = 3, .bindOwnerId = 9, .version = 7, .syncMode = sync,
            .mapOut = record};
  }
};

// Each flange bend's end is filled from the bend's end down (or along) to the flange's new end:
// on the bend's cylinders between radius 2 and 4, bounded by the end arc, the mold line and a
// quarter-turn helix from the corner vertex to the new end. The bends' layer-1 faces here are
// their concave ones, so the patch must lie through the bend's own thickness, not inside the
// bend's hollow. Each patch holds (16 - 4) / 2 times its outline's area in (angle, length),
// pi / 2 x (6 - 2e-5) / 2, that is 9 pi - 3e-5 pi (the 1e-5 step back at the corner vertex only
// overlaps the bend). The two helical patches cross near the line where the flanges meet; that
// shared wedge, integrated numerically, is 0.0059.
TEST_F(ThreeBendCornerPatch, PatchesFillBothBendEndsThroughTheirThickness) {
  CCloseCornerControl_3 c(Args(0, nullptr));
  Measure(&c);
  const double before = kfix::Volume(c_.body);
  QZ_BOX_t boxBefore{};
  ASSERT_EQ(QZ_TOPOL_find_box(c_.body, &boxBefore), 0);
  // Inside a patch (flange B's bend at radius 3.54, below its old end z = 4); in the hollow of
  // that bend (radius 1.51), where a patch laid on the concave face's axis side would go.
  ASSERT_EQ(Containment(c_.body, 103.5, 65.5, 0), QZ_containment_out_c);
  ASSERT_EQ(Containment(c_.body, 101.5, 65.8, -1), QZ_containment_out_c);

  ASSERT_EQ(c.BuildCornerPatches(), 0);
  EXPECT_NEAR(c.EndPointA.x, 102, 1e-9);
  EXPECT_NEAR(c.EndPointA.y, 66, 1e-9);
  EXPECT_NEAR(c.EndPointA.z, 4 - kExtension, 1e-9);
  EXPECT_NEAR(c.EndPointB.x, 102, 1e-9);
  EXPECT_NEAR(c.EndPointB.y, 60 + kExtension, 1e-9);
  EXPECT_NEAR(c.EndPointB.z, -2, 1e-9);
  kfix::ExpectValid(c_.body);
  EXPECT_EQ(kfix::SolidRegions(c_.body), 1);
  const double added = kfix::Volume(c_.body) - before;
  const double patches = 2 * (9 * kPi - 3e-5 * kPi);
  EXPECT_GT(added, patches - 0.0062);
  EXPECT_LT(added, patches - 0.0055);
  // Each patch's helix on the bend's own cylinder, from the corner vertex (the union leaves that
  // vertex within the 1e-5 step back from it) to the new end, is marked as the bend's end (role 6)
  // and is an edge of the bend face itself: the patch's faces on the bend's cylinders join the
  // bend's faces (the union left flange B's bend apart from its patch, and the corner's closing
  // then found no bend at the marked edge).
  for (const auto &[from, to, bend] : {std::tuple{c.VertexPointA, c.EndPointA, c.BendA},
                                       std::tuple{c.VertexPointB, c.EndPointB, c.BendB}}) {
    int marked = 0;
    for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, c_.body)) {
      TWPoint3 s{}, t{};
      int role = 0;
      if (TWSMGetEdgeVertexPoints(e, &s, &t) != 1 || !TWSMHasCloseCornerAttribute(e, &role) || role != 6) continue;
      if (TWMathLength(TWMathPointDifference(t, to)) > 1e-9) std::swap(s, t);
      if (TWMathLength(TWMathPointDifference(s, from)) < 1e-5 && TWMathLength(TWMathPointDifference(t, to)) < 1e-9) {
        ++marked;
        const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_EDGE_ask_faces, e);
        EXPECT_EQ(std::count(faces.begin(), faces.end(), static_cast<QZ_tag_t>(bend)), 1) << "edge " << e;
      }
    }
    EXPECT_EQ(marked, 1);
  }
  // Each corner vertex stays on its point (the union had merged it 3.3e-6 off, and lookups of the
  // corner by its point missed it).
  for (const TWPoint3 &corner : {c.VertexPointA, c.VertexPointB}) {
    double nearest = 1;
    for (QZ_tag_t v : kfix::Ask(QZ_BODY_ask_vertices, c_.body)) {
      QZ_tag_t point = 0;
      QZ_POINT_sf_t sf{};
      ASSERT_EQ(QZ_VERTEX_ask_point(v, &point), 0);
      ASSERT_EQ(QZ_POINT_ask(point, &sf), 0);
      nearest = std::fmin(nearest, std::hypot(sf.position.coord[0] - corner.x, sf.position.coord[1] - corner.y,
                                              sf.position.coord[2] - corner.z));
    }
    EXPECT_LT(nearest, 1e-12);
  }
  // Flange B's bend (radius 2, along y up to 60) now runs on to the patch's end at y 66 - 2e-5.
  QZ_BOX_t bendB{};
  ASSERT_EQ(QZ_TOPOL_find_box(c.BendB, &bendB), 0);
  EXPECT_NEAR(bendB.coord[4], 60 + kExtension, 1e-6);
  EXPECT_EQ(Containment(c_.body, 103.5, 65.5, 0), QZ_containment_in_c);
  EXPECT_EQ(Containment(c_.body, 101.5, 65.8, -1), QZ_containment_out_c);
  // Both patches lie inside the corner: the part's box is unchanged (up to the 1e-7 precision the
  // union gives its new edges).
  QZ_BOX_t boxAfter{};
  ASSERT_EQ(QZ_TOPOL_find_box(c_.body, &boxAfter), 0);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(boxAfter.coord[k], boxBefore.coord[k], 2e-7) << k;
}

// Every patch face is named as a corner face, side A's into the first list and side B's into the
// second; in history-free mode the faces on the bend's cylinders are left to the bend.
TEST_F(ThreeBendCornerPatch, PatchFacesAreNamedIntoTheirSidesLists) {
  std::vector<size_t> counts;
  for (int sync : {0, 1}) {
    SCOPED_TRACE(sync);
    if (sync) {
      QZ_ENTITY_delete(1, &c_.body);
      c_ = channelc::MakeChannelC();
      ASSERT_NE(c_.body, 0);
    }
    TWSMGRLFaceSets record;
    CCloseCornerControl_3 c(Args(sync, &record));
    Measure(&c);
    const TWSMFaceSet endFaces[2] = {record.FaceSet0, record.FaceSet1};
    ASSERT_EQ(c.BuildCornerPatches(), 0);
    // Six faces to a patch: both cylinders, the faces along the mold line, the helix, the end arc
    // and the short step back at the corner vertex.
    EXPECT_EQ(record.FaceSet0.size() - endFaces[0].size(), sync ? 4u : 6u);
    EXPECT_EQ(record.FaceSet1.size() - endFaces[1].size(), sync ? 4u : 6u);
    EXPECT_TRUE(record.FaceSet2.empty());
  }
}

// A single flange end face is turned about its edge on the bend's patch until it lies parallel to
// the dividing sheet: flange B's end (z = 4) about the line y = 66, z = 4 and flange A's (y = 60)
// about y = 60, z = -2, each gaining the triangle of legs 18 between its old and its new plane,
// 2 thick: 324.
TEST_F(ThreeBendCornerPatch, SingleEndFacesTurnParallelToTheDividingSheet) {
  CCloseCornerControl_3 c(Args(0, nullptr));
  Measure(&c);
  ASSERT_EQ(c.BuildCornerPatches(), 0);
  const double loB[3] = {102, 66, 4}, hiB[3] = {104, 84, 4}, loA[3] = {102, 60, -20}, hiA[3] = {104, 60, -2};
  const QZ_tag_t endB = PlaneInBox(c_.body, loB, hiB), endA = PlaneInBox(c_.body, loA, hiA);
  ASSERT_NE(endB, 0);
  ASSERT_NE(endA, 0);
  for (const auto &[face, bend] : {std::pair{endB, c.BendA}, std::pair{endA, c.BendB}}) {
    const double before = kfix::Volume(c_.body);
    ASSERT_EQ(c.MitreEndFace(face, bend), 0);
    double n[3];
    ASSERT_TRUE(TWGetFaceNormalAtPoint(face, nullptr, n));
    EXPECT_NEAR(n[0], 0, 1e-9);
    EXPECT_NEAR(std::fabs(n[1]), std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(n[1] * n[2], 0.5, 1e-9);
    // The turn's edges on the patch carry the union's 1e-7 precision.
    EXPECT_NEAR(kfix::Volume(c_.body) - before, 324, 1e-5);
  }
  kfix::ExpectValid(c_.body);
  // Turned once, a face is parallel and is left alone.
  const double volume = kfix::Volume(c_.body);
  EXPECT_EQ(c.MitreEndFace(endB, c.BendA), 0);
  EXPECT_NEAR(kfix::Volume(c_.body), volume, 1e-9 * volume);
}

// With the option clear the flanges move: each single end face is turned parallel to the dividing
// sheet y + z = 64 and moved 6 - 2e-5 along its bend, so flange A's end lies on y + z = 64 - 2e-5
// and flange B's on y + z = 64 + 2e-5, 2e-5 sqrt(2) apart. Each flange gains the turn's triangle
// (324) and the prism its end sweeps, 2 x 18 x (6 - 2e-5); the patches add what they add above.
// Moving flange A's end sweeps the patch's strip under its bend end (x 102..104, y 60..66, z -2) to
// nothing: the strip goes. The same through the control's slots and through the host's request,
// with treatment 105 (extend only), which leaves the size word alone.
TEST_F(ThreeBendCornerPatch, FlangeEndsMoveOntoTheDividingSheet) {
  for (const bool host : {false, true}) {
    SCOPED_TRACE(host ? "host" : "control");
    TearDown();
    SetUp();
    const double before = kfix::Volume(c_.body);
    QZ_BOX_t boxBefore{};
    ASSERT_EQ(QZ_TOPOL_find_box(c_.body, &boxBefore), 0);
    if (host) {
      double diameter = 3;
      ASSERT_EQ(channelc::HostCloseCorner(c_, 105, &diameter), 0);
      EXPECT_EQ(diameter, 3);
    } else {
      CCloseCornerControl_3 c(Args(0, nullptr, 105));
      ASSERT_EQ(c.SetupDataMemberThroughCornerEdge(), 0);
      ASSERT_EQ(c.BuildCornerBodies(), 0);
      EXPECT_NEAR(c.ExtensionA, kExtension, 1e-9);
      EXPECT_NEAR(c.ExtensionB, kExtension, 1e-9);
    }
    kfix::ExpectValid(c_.body);
    EXPECT_EQ(kfix::SolidRegions(c_.body), 1);
    const double added = kfix::Volume(c_.body) - before;
    EXPECT_GT(added, kMovedAndTurned + kPatches - 0.0062);
    EXPECT_LT(added, kMovedAndTurned + kPatches - 0.0055);
    // The two end faces: planes square to (0, 1, 1) / sqrt(2) at y + z = 64 -+ 2e-5.
    const std::vector<double> levels = MitredLevels(c_.body);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_NEAR(levels[0], 64 - 2e-5, 1e-7);
    EXPECT_NEAR(levels[1], 64 + 2e-5, 1e-7);
    // Nothing reaches past the channel: the flanges end on the sheet inside their old box.
    QZ_BOX_t boxAfter{};
    ASSERT_EQ(QZ_TOPOL_find_box(c_.body, &boxAfter), 0);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(boxAfter.coord[k], boxBefore.coord[k], 2e-7) << k;
  }
}

// The host's request on channel C that closes the corner: treatment 106, and 107 of diameter 0.5,
// whose size step finds no room for a relief. The flanges stop a tenth of the thickness short of
// the dividing sheet y + z = 64 each (6 - 0.1), so that the bend patches do not cross near it, and
// the corner is rebuilt across the real gap between the flanges' ends: a planar face through their
// four corners (102 and 104, 66, -1.9) and (102 and 104, 65.9, -2), square to the sheet on
// y - z = 67.9, between two fitted faces from the wall bend's end arcs. The extension adds the
// turns' 2 x 324, the swept prisms 2 x 36 (6 - 0.1) and the patches 2 x 1.5 pi (6 - 0.1), to
// 1e-8 (the slivers the moved ends left where they meet their bends' tangency, 3.0e-5 short of
// that, are collapsed); the rebuilt corner adds 18.384184089 more (fitted faces: measured only;
// the option set's corner, between the unmoved flanges, adds 36.925416551). 107 then cuts the cone of half the diameter through the
// corner, which takes 0.043467990 (measured).
TEST_F(ThreeBendCornerPatch, HostRequestClosesTheCornerOnAPlanarFace) {
  constexpr double kGap = 0.1;
  struct Row {
    int treatment;
    double diameter;
    size_t faces;
    double volume;
    int cones;
  };
  for (const Row &row : {Row{106, 3, 24, 25650.046854376, 0}, Row{107, 0.5, 25, 25650.003386023, 1}}) {
    SCOPED_TRACE(row.treatment);
    TearDown();
    SetUp();
    {
      CCloseCornerControl_3 c(Args(0, nullptr, row.treatment));
      c.Diameter = row.diameter;
      ASSERT_EQ(c.SetupDataMemberThroughCornerEdge(), 0);
      ASSERT_EQ(c.BuildCornerBodies(), 0);
      EXPECT_NEAR(c.ExtensionA, 6 - kGap, 1e-9);
      EXPECT_NEAR(c.ExtensionB, 6 - kGap, 1e-9);
      const double extended = 2 * 324 + 2 * 36 * (6 - kGap) + 2 * 1.5 * kPi * (6 - kGap);
      EXPECT_NEAR(kfix::Volume(c_.body) - kChannelVolume, extended, 1e-7);
      const std::vector<double> levels = MitredLevels(c_.body);
      ASSERT_EQ(levels.size(), 2u);
      EXPECT_NEAR(levels[0], 64 - kGap, 1e-7);
      EXPECT_NEAR(levels[1], 64 + kGap, 1e-7);
    }
    TearDown();
    SetUp();
    QZ_BOX_t boxBefore{};
    ASSERT_EQ(QZ_TOPOL_find_box(c_.body, &boxBefore), 0);
    double diameter = row.diameter;
    ASSERT_EQ(channelc::HostCloseCorner(c_, row.treatment, &diameter), 0);
    kfix::ExpectValid(c_.body);
    EXPECT_EQ(kfix::SolidRegions(c_.body), 1);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, c_.body).size(), row.faces);
    EXPECT_NEAR(kfix::Volume(c_.body), row.volume, 1e-9 * row.volume);
    QZ_BOX_t boxAfter{};
    ASSERT_EQ(QZ_TOPOL_find_box(c_.body, &boxAfter), 0);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(boxAfter.coord[k], boxBefore.coord[k], 2e-7) << k;

    int corner = 0, planar = 0, cones = 0;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, c_.body)) {
      int role = 0;
      if (!TWSMHasCloseCornerAttribute(f, &role)) continue;
      cones += role == 9 && ktest::SurfaceClass(f) == QZ_CLASS_cone;
      if (role != 8) continue;
      ++corner;
      EXPECT_TRUE(KrMHasMoniker(f)) << f;
      QZ_tag_t surf = 0;
      QZ_PLANE_sf_t plane{};
      if (QZ_FACE_ask_surf(f, &surf) || ktest::ClassOf(surf) != QZ_CLASS_plane || QZ_PLANE_ask(surf, &plane))
        continue;
      ++planar;
      const double *n = plane.basis_set.axis.coord, *at = plane.basis_set.location.coord;
      EXPECT_NEAR(n[0], 0, 1e-9);
      EXPECT_NEAR(n[1] + n[2], 0, 1e-9);
      EXPECT_NEAR(std::fabs(n[1]), std::sqrt(0.5), 1e-9);
      EXPECT_NEAR(at[1] - at[2], 68 - kGap, 1e-9);
      QZ_BOX_t box{};
      ASSERT_EQ(QZ_TOPOL_find_box(f, &box), 0);
      const double want[6] = {102, 66 - kGap, -2, 104, 66, -2 + kGap};
      for (int k = 0; k < 6; ++k) EXPECT_NEAR(box.coord[k], want[k], 1e-6) << k;
    }
    EXPECT_EQ(corner, 3);
    EXPECT_EQ(planar, 1);
    EXPECT_EQ(cones, row.cones);
  }
}

// A kernel fault in the rebuild (the fit of a side face) refuses the host's request and leaves the
// channel exactly as it was.
TEST_F(ThreeBendCornerPatch, HostRequestRefusedLeavesTheChannelAsItWas) {
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, c_.body).size();
  double diameter = 3;
  ASSERT_EQ(QZ_TEST_fail_after("QZ_FACE_attach_surf_fitting", 0, QZ_ERROR_modelling_failure), QZ_ERROR_no_errors);
  const int status = channelc::HostCloseCorner(c_, 106, &diameter);
  ASSERT_EQ(QZ_TEST_clear_failures(), QZ_ERROR_no_errors);
  EXPECT_NE(status, 0);
  EXPECT_NEAR(kfix::Volume(c_.body), kChannelVolume, 1e-9 * kChannelVolume);
  EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, c_.body).size(), faces);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, c_.body)) {
    int role = 0;
    EXPECT_FALSE(TWSMHasCloseCornerAttribute(f, &role));
  }
  kfix::ExpectValid(c_.body);
}

}  // namespace

}  // namespace three_bend_corner_patch_test
