// Channel C's three-bend corner (see channel_c.h) under the circular relief treatment where the
// relief fits: the relief is cut through the two flange bends, the wall bend, the base and wall
// plates beyond it and the two flanges, its edges marked for unfold and refold.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <set>
#include <vector>

#include "base/common.h"
#include "channel_c.h"
#include "closecorner/close_corner_driver.h"
#include "closecorner/closed_corner_fold.h"
#include "closecorner/corner_geometry.h"
#include "closecorner/corner_vectors.h"
#include "closecorner/three_bend_corner_control.h"
#include "kernel_fixtures.h"
#include "moniker/sm_finders.h"
#include "moniker/sync_data.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/map_curves.h"
#include "taglist/tag_list.h"

namespace three_bend_corner_relief_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr int kReliefRole = 3;

int Role(QZ_tag_t entity) {
  int role = 0, value = 0;
  return TWSMGetCloseCornerRoleAndValue(static_cast<int>(entity), &role, &value) ? role : 0;
}

std::vector<QZ_tag_t> EdgesWithRole(QZ_tag_t body, int role) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body))
    if (Role(e) == role) out.push_back(e);
  return out;
}

class ThreeBendCornerRelief : public channelc::ChannelCTest {
 protected:
  void TearDown() override {
    QZ_TEST_clear_failures();
    channelc::ChannelCTest::TearDown();
  }
  // A control on the outer arc with treatment 107 run, as the driver runs it, up to its treatment.
  void Prepare(CCloseCornerControl_3 *c) {
    ASSERT_EQ(c->SetupDataMemberThroughCornerEdge(), 0);
    c->SetControlOption(1);
    ASSERT_EQ(c->BuildCornerBodies(), 0);
  }
  TWSMCornerControl3Args Args(double diameter) {
    return {.owner = 5, .body = static_cast<int>(c_.body), .cornerEdge = static_cast<int>(c_.outerArc),
            .closureCode = 103, .thickness = 2, .treatmentCode = 107, .diameter = diameter, .bindOwnerId = 9,
            .version = 7, .mapOut = &record_};
  }
  TWSMGRLFaceSets record_;
};

// A diameter of 12 lies in the upper half of channel C's band: the corner-point step lets the
// relief through at the band's top, and the treatment cuts it everywhere. Each flange bend's
// relief edges carry role 3 with the offset of the corner point from the bend's corner vertex and
// the diameter, and a map curve of kind 3; the new faces go to the list of their side.
TEST_F(ThreeBendCornerRelief, CutThroughBendsPlatesAndFlanges) {
  CCloseCornerControl_3 c(Args(12));
  Prepare(&c);
  if (HasFatalFailure()) return;
  double half = 6;
  int flag = 1;
  TWPoint3 ia{}, ib{};
  ASSERT_EQ(TWSMComputeCornerPointAndGapLimit({.bendA = c.BendA, .bendB = c.BaseFace, .third = c.CornerEdge,
                                               .thickness = 2, .d1 = c.DirA, .p2 = c.VertexPointA,
                                               .p3 = c.EndPointA, .limit = &half, .side = &flag, .corner = &ia}),
            0);
  ASSERT_EQ(TWSMComputeCornerPointAndGapLimit({.bendA = c.BendB, .bendB = c.BaseFace, .third = c.CornerEdge,
                                               .thickness = 2, .d1 = c.DirB, .p2 = c.VertexPointB,
                                               .p3 = c.EndPointB, .limit = &half, .side = &flag, .corner = &ib}),
            0);
  ASSERT_EQ(flag, 1);
  ASSERT_GT(half, 6);  // raised to the band's top
  const TWSMFaceSet before[3] = {record_.FaceSet0, record_.FaceSet1, record_.FaceSet2};
  const double volume = kfix::Volume(c_.body);

  ASSERT_EQ(c.ApplyCornerTreatment(), 0);
  EXPECT_EQ(c.ReliefCut, 1);
  EXPECT_NEAR(c.Diameter, 2 * half, 1e-12);
  EXPECT_EQ(c.GetControlStatus(), 0);

  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, c_.body);
  const std::set<QZ_tag_t> alive(faces.begin(), faces.end());
  const TWSMFaceSet *after[3] = {&record_.FaceSet0, &record_.FaceSet1, &record_.FaceSet2};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k + 1);
    int added = 0;
    for (int f : *after[k])
      if (!before[k].count(f) && alive.count(f)) ++added;
    EXPECT_GT(added, 0);
  }

  // The relief edges on the two flange bends: role 3, offset and diameter, map curve kind 3.
  int onFlangeBends = 0;
  for (QZ_tag_t e : EdgesWithRole(c_.body, kReliefRole)) {
    QZ_tag_t *fs = nullptr;
    int n = 0;
    ASSERT_EQ(QZ_EDGE_ask_faces(e, &n, &fs), 0);
    const std::vector<QZ_tag_t> two = kfix::Take(n, fs);
    const bool bendA = std::count(two.begin(), two.end(), c.BendA) > 0;
    if (!bendA && std::count(two.begin(), two.end(), c.BendB) == 0) continue;
    ++onFlangeBends;
    TWVector3 offset{}, size{};
    ASSERT_TRUE(TWSMGetCloseCornerVectors(static_cast<int>(e), &offset, &size)) << e;
    const TWVector3 want = TWMathPointDifference(bendA ? ia : ib, bendA ? c.VertexPointA : c.VertexPointB);
    EXPECT_NEAR(offset.x, want.x, 1e-9);
    EXPECT_NEAR(offset.y, want.y, 1e-9);
    EXPECT_NEAR(offset.z, want.z, 1e-9);
    EXPECT_NEAR(size.x, c.Diameter, 1e-12);
    int kind = 0;
    EXPECT_EQ(TWSMGetMapCurveKind(static_cast<int>(e), &kind), 0);
    EXPECT_EQ(kind, 3);
  }
  EXPECT_GE(onFlangeBends, 2);

  EXPECT_LT(kfix::Volume(c_.body), volume - 1);
  EXPECT_EQ(kfix::SolidRegions(c_.body), 1);
  kfix::ExpectValid(c_.body);
}

// The same through the close-corner driver, as a host calls it. In history-free mode a diameter
// at the band's top is kept, and the relief then takes flange A's first end face, which the
// history-free record of the corner needs: the treatment fails.
TEST_F(ThreeBendCornerRelief, DriverCutsTheFittingRelief) {
  const struct {
    int sync;
    double diameter;
    int status;
  } cases[] = {{0, 12, 0}, {1, 14.902, TW_E_FAIL}};
  for (const auto &k : cases) {
    SCOPED_TRACE(testing::Message() << "sync " << k.sync);
    TearDown();
    SetUp();
    TAG_LIST edges;
    edges.add(static_cast<int>(c_.outerArc));
    TWSMCloseCornerParams params;
    params.Thickness = 2;
    params.TreatmentCode = 107;
    params.Diameter = &k.diameter;
    params.Version = 7;
    params.Option = 1;
    params.SyncMode = k.sync;
    const double volume = kfix::Volume(c_.body);
    ASSERT_EQ(TWSMCloseCorners(5, static_cast<int>(c_.body), &edges, params), k.status);
    if (k.status) continue;
    EXPECT_LT(kfix::Volume(c_.body), volume - 1);
    EXPECT_FALSE(EdgesWithRole(c_.body, kReliefRole).empty());
    EXPECT_EQ(kfix::SolidRegions(c_.body), 1);
    kfix::ExpectValid(c_.body);
  }
}

// The host's request with a fitting relief: the flanges are extended onto the dividing sheet first,
// so each corner point's step measures from the new flange ends and lets the relief through at a
// wider band's top than with the flanges where they were; the relief is cut through both flange
// bends with that one diameter (above the 12 asked) on their relief edges.
TEST_F(ThreeBendCornerRelief, HostCutsTheReliefAfterExtendingTheFlanges) {
  const double before = kfix::Volume(c_.body);
  double diameter = 12;
  ASSERT_EQ(channelc::HostCloseCorner(c_, 107, &diameter), 0);
  kfix::ExpectValid(c_.body);
  EXPECT_EQ(kfix::SolidRegions(c_.body), 1);
  std::set<double> sizes;
  int onFlangeBends = 0;
  for (QZ_tag_t e : EdgesWithRole(c_.body, kReliefRole)) {
    TWVector3 offset{}, size{};
    if (!TWSMGetCloseCornerVectors(static_cast<int>(e), &offset, &size)) continue;
    ++onFlangeBends;
    sizes.insert(std::round(size.x * 1e9) / 1e9);
  }
  EXPECT_GE(onFlangeBends, 2);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_GT(*sizes.begin(), 15);
  EXPECT_LT(*sizes.begin(), 16);
  // The extension adds 1136.54 (see the patch tests); the relief takes part of it back.
  const double added = kfix::Volume(c_.body) - before;
  EXPECT_GT(added, 0);
  EXPECT_LT(added, 1136.5);
}

// A disc on a flat flange wholly inside it removes an exact cylinder, pi (D/2)^2 T, and its rim
// on the flange gets role 3; the new wall, one face, is named into the given list. A circle off the flange
// (the imprint misses the face) cuts nothing and succeeds.
TEST_F(ThreeBendCornerRelief, DiscOnAFlatFlange) {
  CCloseCornerControl_3 c(Args(12));
  Prepare(&c);
  if (HasFatalFailure()) return;
  c.Diameter = 2;
  const struct {
    QZ_tag_t face;
    TWPoint3 centre;
    int list;
    bool cuts;
  } cases[] = {{c_.flangeA1, {102, 30, -12}, 1, true},
               {c_.flangeB1, {102, 75, 22}, 2, true},
               {c_.flangeA1, {102, 30, -100}, 1, false}};
  for (const auto &k : cases) {
    SCOPED_TRACE(testing::Message() << "face " << k.face << " z " << k.centre.z);
    const double volume = kfix::Volume(c_.body);
    const size_t marked = EdgesWithRole(c_.body, kReliefRole).size();
    const TWSMFaceSet listed = k.list == 1 ? record_.FaceSet0 : record_.FaceSet1;
    ASSERT_EQ(c.CutDiscRelief(static_cast<int>(k.face), k.centre, k.list), 0);
    const TWSMFaceSet &now = k.list == 1 ? record_.FaceSet0 : record_.FaceSet1;
    if (!k.cuts) {
      EXPECT_NEAR(kfix::Volume(c_.body), volume, 1e-9 * volume);
      EXPECT_EQ(EdgesWithRole(c_.body, kReliefRole).size(), marked);
      EXPECT_EQ(now, listed);
      continue;
    }
    // The kernel's thicken gives the disc's wall as a spline fitted to the circle (kernel request
    // f48f-1), which holds the hole to 2e-9 relative, not to rounding.
    EXPECT_NEAR(volume - kfix::Volume(c_.body), kPi * 1 * 1 * 2, 2e-8);
    EXPECT_EQ(EdgesWithRole(c_.body, kReliefRole).size(), marked + 1);
    int walls = 0;
    for (int f : now)
      if (!listed.count(f)) ++walls;
    EXPECT_EQ(walls, 1);
  }
  kfix::ExpectValid(c_.body);
}

// A solid cylinder of diameter 2 down through flange A from its inner face removes exactly
// pi (D/2)^2 T; its wall is named from the flange into the third list and its rim on the flange
// gets role 3. A reference direction along the axis has no square part, and no face has no body:
// both refused, nothing cut.
TEST_F(ThreeBendCornerRelief, CylinderThroughAFlatFlange) {
  CCloseCornerControl_3 c(Args(12));
  Prepare(&c);
  if (HasFatalFailure()) return;
  c.Diameter = 2;
  const double volume = kfix::Volume(c_.body);
  const size_t marked = EdgesWithRole(c_.body, kReliefRole).size();
  const TWSMFaceSet listed = record_.FaceSet2;
  EXPECT_EQ(c.CutCylinderRelief(static_cast<int>(c_.flangeA1), {102, 30, -12}, TWMathMakeVector(1, 0, 0)),
            TW_E_INVALIDARG);
  EXPECT_EQ(c.CutCylinderRelief(0, {102, 30, -12}, TWMathMakeVector(0, 1, 0)), TW_E_FAIL);
  EXPECT_NEAR(kfix::Volume(c_.body), volume, 1e-9 * volume);
  EXPECT_EQ(EdgesWithRole(c_.body, kReliefRole).size(), marked);
  ASSERT_EQ(c.CutCylinderRelief(static_cast<int>(c_.flangeA1), {102, 30, -12}, TWMathMakeVector(0, 1, 0)), 0);
  EXPECT_NEAR(volume - kfix::Volume(c_.body), kPi * 1 * 1 * 2, 1e-9);
  EXPECT_EQ(EdgesWithRole(c_.body, kReliefRole).size(), marked + 1);
  TWSMFaceSet walls;
  for (int f : record_.FaceSet2)
    if (!listed.count(f)) walls.insert(f);
  ASSERT_EQ(walls.size(), 1u);
  QZ_BOX_t box{};
  ASSERT_EQ(QZ_TOPOL_find_box(*walls.begin(), &box), 0);
  EXPECT_NEAR(box.coord[0], 102, 1e-9);
  EXPECT_NEAR(box.coord[3], 104, 1e-9);
  EXPECT_NEAR(box.coord[1], 29, 1e-9);
  EXPECT_NEAR(box.coord[4], 31, 1e-9);
  kfix::ExpectValid(c_.body);
}

// The face across one of the base bend's mold edges that ends at the point, as the relief takes it;
// 0 when there is none.
QZ_tag_t FaceAcrossMoldEdgeAt(int bend, const TWPoint3 &p) {
  for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, bend)) {
    TWPoint3 s{}, t{};
    if (!TWSMIsMoldEdge(static_cast<int>(e)) || TWSMGetEdgeVertexPoints(static_cast<int>(e), &s, &t) != 1) continue;
    if (TWMathLength(TWMathPointDifference(s, p)) > 1e-8 && TWMathLength(TWMathPointDifference(t, p)) > 1e-8) continue;
    for (QZ_tag_t f : kfix::Ask(QZ_EDGE_ask_faces, e))
      if (static_cast<int>(f) != bend) return f;
  }
  return 0;
}

// A relief of diameter 16 sits with its centre 3 pi / 4 before each flange bend's line and 2.36
// along the bend from the corner vertex, so its circle reaches past the 10 either side of the
// vertex that the developed strip used to span: the cut-off sliver of circle there could not be
// thickened and the treatment failed. The tool keeps its whole circle: along the bend it spans
// the chord at the bend line, centred on the corner point, and it holds the strip's part of the
// disc, of area A = F(l - u) - F(-u) with F(t) = t sqrt(r^2 - t^2) + r^2 asin(t / r), u the
// centre's offset, l = pi / 2 the developed bend, wrapped on the bend's radius 2 and thickened
// to the axis with the tool's 1e-6 hairs: A ((2 + 1e-6)^2 - 1e-12) / 2.
TEST_F(ThreeBendCornerRelief, ReliefPastTheBendStripKeepsItsWholeCircle) {
  CCloseCornerControl_3 c(Args(16));
  Prepare(&c);
  if (HasFatalFailure()) return;
  const struct {
    int bend;
    TWDirection3 dir;
    TWPoint3 vertex, end;
    int axis;  // the bend's axis: z for flange B's bend, y for flange A's
  } sides[] = {{c.BendA, c.DirA, c.VertexPointA, c.EndPointA, 2}, {c.BendB, c.DirB, c.VertexPointB, c.EndPointB, 1}};
  for (const auto &k : sides) {
    SCOPED_TRACE(k.axis);
    double half = 8;
    int flag = 1;
    TWPoint3 corner{};
    ASSERT_EQ(TWSMComputeCornerPointAndGapLimit({.bendA = k.bend, .bendB = c.BaseFace, .third = c.CornerEdge,
                                                 .thickness = 2, .d1 = k.dir, .p2 = k.vertex, .p3 = k.end,
                                                 .limit = &half, .side = &flag, .corner = &corner}),
              0);
    ASSERT_EQ(flag, 1);
    ASSERT_EQ(half, 8);
    const QZ_tag_t face = FaceAcrossMoldEdgeAt(c.BaseFace, k.vertex);
    ASSERT_NE(face, 0);
    int tool = 0;
    ASSERT_EQ(TWSMBuildRefoldCornerBody({.face = static_cast<int>(face), .bendEdges = k.bend, .bend = k.bend,
                                         .p = k.vertex, .centre = corner, .thickness = 2, .radius = 8,
                                         .featureType = 124, .version = 7},
                                        &tool),
              0);
    ASSERT_NE(tool, 0);
    const double u = corner.x - k.vertex.x, r = 8, l = kPi / 2;
    ASSERT_NEAR(u, -3 * kPi / 4, 1e-6);
    const auto F = [r](double t) { return t * std::sqrt(r * r - t * t) + r * r * std::asin(t / r); };
    const double area = F(l - u) - F(-u);
    EXPECT_NEAR(kfix::Volume(tool), area * ((2 + 1e-6) * (2 + 1e-6) - 1e-12) / 2, 1e-8);
    QZ_BOX_t box{};
    ASSERT_EQ(QZ_TOPOL_find_box(tool, &box), 0);
    const double chord = std::sqrt(r * r - u * u), mid = k.axis == 2 ? corner.z : corner.y;
    EXPECT_NEAR(box.coord[k.axis], mid - chord, 1e-5);
    EXPECT_NEAR(box.coord[k.axis + 3], mid + chord, 1e-5);
    QZ_tag_t gone = tool;
    QZ_ENTITY_delete(1, &gone);
  }
  // The whole treatment then cuts the relief at that size.
  const double volume = kfix::Volume(c_.body);
  ASSERT_EQ(c.ApplyCornerTreatment(), 0);
  EXPECT_EQ(c.ReliefCut, 1);
  EXPECT_EQ(c.Diameter, 16);
  EXPECT_LT(kfix::Volume(c_.body), volume - 1);
  EXPECT_EQ(kfix::SolidRegions(c_.body), 1);
  kfix::ExpectValid(c_.body);
}

// The relief tool goes only through the corner's three bends: any other face is refused and the
// body is untouched.
TEST_F(ThreeBendCornerRelief, BendReliefThroughAnotherFaceIsRefused) {
  CCloseCornerControl_3 c(Args(12));
  Prepare(&c);
  if (HasFatalFailure()) return;
  const double volume = kfix::Volume(c_.body);
  EXPECT_EQ(c.CutBendRelief(static_cast<int>(c_.flangeB1), static_cast<int>(c_.flangeA1), c.VertexPointA),
            TW_E_FAIL);
  EXPECT_NEAR(kfix::Volume(c_.body), volume, 1e-9 * volume);
}

}  // namespace

}  // namespace three_bend_corner_relief_test
