// The break corner between a tab and a bend, on the tab 200 x 150 x 2 (x 0..200, y 0..150,
// z 0..2) with a flange on its edge y = 0 over x 0..100 only (r 2, t 2, a quarter turn up) and a
// rectangular relief of width 2 and depth 0 at its end x = 100.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <vector>

#include "relief_fixtures.h"
#include "base/kernel_array.h"
#include "bendedit/bend_bookkeeping.h"
#include "bendedit/break_corner.h"
#include "bendedit/break_corner_tab_bend.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "tinsmith/zb_api.h"

namespace break_corner_tab_bend_test {

namespace {

constexpr double kPi = 3.141592653589793;

QZ_tag_t EdgeBetween(QZ_tag_t body, std::array<double, 3> p, std::array<double, 3> q) {
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    QZ_VECTOR_t a{}, b{};
    if (QZ_EDGE_find_end_tangents(e, &a, nullptr, &b, nullptr)) continue;
    const auto at = [](const QZ_VECTOR_t &v, const std::array<double, 3> &w) {
      return std::hypot(v.coord[0] - w[0], v.coord[1] - w[1], v.coord[2] - w[2]) < 1e-9;
    };
    if ((at(a, p) && at(b, q)) || (at(a, q) && at(b, p))) return e;
  }
  return 0;
}

// The flange runs x 0..100, flush with the tab's end x = 0; its other end x = 100 makes the corner.
// From x0 > 0 on, the flange's end at x0 makes a second such corner.
struct Part {
  explicit Part(double x0 = 0) : t(relieftest::MakeFlangedTab(x0, 100, 51, 2.0, 0.0)) {}
  relieftest::FlangedTab t;
  ~Part() { relieftest::Delete(t); }
  QZ_tag_t Corner() const { return EdgeBetween(t.body, {100, 4, 0}, {100, 4, 2}); }
};

TEST(BreakCornerTabBend, OnlyAConcaveCornerBetweenTwoSideFacesBesideATabAndABendQualifies) {
  Part part;
  const QZ_tag_t corner = part.Corner();
  ASSERT_TRUE(corner);
  int tab = 0, bend = 0;
  ASSERT_TRUE(TWSMBreakCornerEdgeFindTabAndBend(corner, &tab, &bend));
  int layer = 0;
  EXPECT_TRUE(TWSMHasSMFaceAttribute(tab, nullptr));
  EXPECT_FALSE(TWSMHasSMBendAttribute(tab, nullptr));
  EXPECT_TRUE(TWSMHasSMBendAttribute(bend, nullptr));
  EXPECT_EQ(TWSMGetSMLayer(tab, &layer), 0);
  EXPECT_EQ(layer, 1);
  EXPECT_EQ(TWSMGetSMLayer(bend, &layer), 0);
  EXPECT_EQ(layer, 1);
  // Without both out cells the answer stands and nothing is written.
  int untouched = -7;
  EXPECT_TRUE(TWSMBreakCornerEdgeFindTabAndBend(corner, &untouched, nullptr));
  EXPECT_EQ(untouched, -7);

  struct Other {
    const char *what;
    std::array<double, 3> p, q;
  } others[] = {
      {"convex corner of the strip beyond the relief", {102, 0, 0}, {102, 0, 2}},
      {"concave corner of the relief between two sides of the tab", {102, 4, 0}, {102, 4, 2}},
      {"edge of a layer face", {0, 4, 0}, {100, 4, 0}},
  };
  for (const Other &o : others) {
    const QZ_tag_t e = EdgeBetween(part.t.body, o.p, o.q);
    ASSERT_TRUE(e) << o.what;
    EXPECT_FALSE(TWSMBreakCornerEdgeFindTabAndBend(e, nullptr, nullptr)) << o.what;
  }
}


// The blend of one edge made on a copy of its body: a blend face in a body of its own, beside the
// edge it stands for, which stays.
QZ_tag_t BlendOnCopy(QZ_tag_t body, QZ_tag_t edge, bool chamfer, QZ_tag_t *copy) {
  QZ_VECTOR_t a{}, b{};
  EXPECT_EQ(QZ_EDGE_find_end_tangents(edge, &a, nullptr, &b, nullptr), 0);
  EXPECT_EQ(QZ_ENTITY_copy(body, copy), 0);
  const QZ_tag_t twin = EdgeBetween(*copy, {a.coord[0], a.coord[1], a.coord[2]}, {b.coord[0], b.coord[1], b.coord[2]});
  QZ_blend_o_t options{};
  options.o_t_version = 1;
  int n = 0;
  QZ_tag_t *made = nullptr;
  EXPECT_EQ(chamfer ? QZ_EDGE_set_blend_chamfer(1, &twin, 1, 1, nullptr, &options, &n, &made)
                    : QZ_EDGE_set_blend_constant(1, &twin, 1, &options, &n, &made),
            0);
  QZ_MEMORY_free(made);
  int fault = 0;
  QZ_tag_t faultEdge = 0, faultTopol = 0, *blends = nullptr;
  EXPECT_EQ(QZ_BODY_fix_blends(*copy, nullptr, &n, &blends, nullptr, nullptr, &fault, &faultEdge, &faultTopol), 0);
  EXPECT_EQ(n, 1);
  const QZ_tag_t face = n == 1 ? blends[0] : 0;
  QZ_MEMORY_free(blends);
  return face;
}

TEST(BreakCornerTabBend, TheTabAtABlendFillsTheCornerItStandsFor) {
  for (bool chamfer : {false, true}) {
    SCOPED_TRACE(chamfer ? "chamfer" : "round");
    std::vector<QZ_VECTOR_t> points{{{0, 0, 0}}, {{100, 0, 0}}, {{100, 50, 0}}, {{50, 50, 0}}, {{50, 100, 0}}, {{0, 100, 0}}};
    QZ_BODY_sheet_planar_o_t options{};
    options.o_t_version = 1;
    options.plane.axis = {{0, 0, 1}};
    QZ_tag_t body = 0;
    ASSERT_EQ(QZ_BODY_create_sheet_planar(6, points.data(), &options, &body), 0);
    ASSERT_EQ(ZB_api_create_tab(body, 0, 0, 1, 2.0, 1), 0);
    const double volume = kfix::Volume(body);
    const QZ_tag_t corner = EdgeBetween(body, {50, 50, 0}, {50, 50, 2});
    ASSERT_TRUE(corner);
    QZ_tag_t tab = 0;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
      int layer = 0;
      if (TWSMHasSMFaceAttribute(f, nullptr) && TWSMGetSMLayer(f, &layer) == 0 && layer == 1) tab = f;
    }
    ASSERT_TRUE(tab);
    QZ_tag_t copy = 0;
    const QZ_tag_t blend = BlendOnCopy(body, corner, chamfer, &copy);
    EXPECT_EQ(TWSMAddTabAtBlendEdge(body, tab, blend, corner, 0, 0), 0);
    EXPECT_NEAR(kfix::Volume(body), volume + (chamfer ? 1.0 : (1 - kPi / 4) * 2), 1e-9);
    kfix::ExpectValid(body);
    EXPECT_EQ(kfix::TypeOf(body), QZ_BODY_type_solid_c);
    QZ_tag_t both[2] = {body, copy};
    QZ_ENTITY_delete(2, both);
  }
}

TEST(BreakCornerTabBend, ABlendFaceOfThreeOrFiveEdgesIsRefusedAndTheTabNotAdded) {
  Part part;
  const QZ_tag_t corner = part.Corner();
  int tab = 0, bend = 0;
  ASSERT_TRUE(TWSMBreakCornerEdgeFindTabAndBend(corner, &tab, &bend));
  for (int sides : {3, 5}) {
    SCOPED_TRACE(testing::Message() << sides << " edges");
    std::vector<QZ_VECTOR_t> points;
    for (int i = 0; i < sides; ++i)
      points.push_back({{100 + std::cos(2 * kPi * i / sides), 3 + std::sin(2 * kPi * i / sides), 0}});
    QZ_BODY_sheet_planar_o_t options{};
    options.o_t_version = 1;
    options.plane.axis = {{0, 0, 1}};
    QZ_tag_t patch = 0;
    ASSERT_EQ(QZ_BODY_create_sheet_planar(sides, points.data(), &options, &patch), 0);
    const snap::Part before = snap::Take(part.t.body);
    EXPECT_EQ(TWSMAddTabAtBlendEdge(part.t.body, tab, kfix::Ask(QZ_BODY_ask_faces, patch)[0], corner, 0, 0),
              static_cast<int>(0x80070057u));
    EXPECT_EQ(snap::Diff(before, snap::Take(part.t.body)), "");
    QZ_ENTITY_delete(1, &patch);
  }
}

// Failures after the unbend: the kernel gives the first separate blend face three or five edges
// (the corner cannot be filled: 0x80070057 and the warning), or the filling tab cannot sweep its
// profile. The export answers 900 and the folded part is as it was.
TEST(BreakCornerTabBend, AFailureAfterTheUnbendLeavesTheFoldedPartAsItWas) {
  struct Case {
    const char *armed;
    int code, result, status;
  } cases[] = {{"QZ_BODY_fix_blends:blend_edges", 3, static_cast<int>(0x80070057u), 612},
               {"QZ_BODY_fix_blends:blend_edges", 5, static_cast<int>(0x80070057u), 612},
               {"QZ_BODY_sweep", QZ_ERROR_bad_argument, static_cast<int>(0x80004005u), 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.armed << " " << c.code);
    {
      Part part;
      TAG_LIST list;
      list.add(part.Corner());
      int status = 0;
      ASSERT_EQ(QZ_TEST_fail_next(c.armed, c.code), 0);
      EXPECT_EQ(KrMBreakCornerFunction(0, &list, part.t.body, 1.0, 39, 0, 10, &status), c.result);
      QZ_TEST_clear_failures();
      EXPECT_EQ(status, c.status);
    }
    Part part;
    QZ_tag_t corner = part.Corner();
    const snap::Part before = snap::Take(part.t.body);
    ASSERT_EQ(QZ_TEST_fail_next(c.armed, c.code), 0);
    EXPECT_EQ(ZB_api_place_brkcnr(part.t.body, &corner, 1, 1.0, 39, 10), 900);
    QZ_TEST_clear_failures();
    EXPECT_EQ(snap::Diff(before, snap::Take(part.t.body)), "");
  }
}

// What the rebend must give back of each bend face: its cylinder (radius, axis) and its records.
struct BendFace {
  double radius, axis[6];
  std::int32_t id[2];
  int layer, props;
  double params[3];
};

std::vector<BendFace> BendFaces(QZ_tag_t body) {
  std::vector<BendFace> out;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    if (!TWSMHasSMBendAttribute(f, nullptr)) continue;
    QZ_tag_t surf = 0;
    QZ_CYL_sf_t cyl{};
    EXPECT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
    EXPECT_EQ(QZ_CYL_ask(surf, &cyl), 0);
    BendFace b{};
    b.radius = cyl.radius;
    const double *o = cyl.basis_set.location.coord, *d = cyl.basis_set.axis.coord;
    // The axis as its point nearest the origin and its direction, whichever way it runs.
    const double s = d[0] * o[0] + d[1] * o[1] + d[2] * o[2];
    const double sign = (d[0] + d[1] + d[2]) < 0 ? -1 : 1;
    for (int k = 0; k < 3; ++k) b.axis[k] = o[k] - s * d[k], b.axis[3 + k] = sign * d[k];
    TWSMID id{};
    EXPECT_EQ(TWSMGetSMID(f, &id), 0);
    b.id[0] = id.word0, b.id[1] = id.word1;
    EXPECT_EQ(TWSMGetSMLayer(f, &b.layer), 0);
    int kind = 0;
    EXPECT_NE(TWSMGetBendParams(f, &b.params[0], &b.params[1], &b.params[2], &b.props, &kind), 0);
    out.push_back(b);
  }
  std::sort(out.begin(), out.end(), [](const BendFace &a, const BendFace &b) { return a.radius < b.radius; });
  return out;
}

// The bend faces as they were: the same cylinders on the same axis, the same records; `gained`
// holds the property bits the treatment may have added.
void ExpectBendsAsBefore(const std::vector<BendFace> &before, const std::vector<BendFace> &after, int gained) {
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t k = 0; k < before.size(); ++k) {
    EXPECT_NEAR(after[k].radius, before[k].radius, 1e-9);
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(after[k].axis[j], before[k].axis[j], 1e-9) << k << " " << j;
    EXPECT_EQ(after[k].id[0], before[k].id[0]);
    EXPECT_EQ(after[k].id[1], before[k].id[1]);
    EXPECT_EQ(after[k].layer, before[k].layer);
    EXPECT_EQ(after[k].props & ~gained, before[k].props);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(after[k].params[j], before[k].params[j], 1e-12);
  }
}

// At version 10 the corner is filled in the flat and the bend folded again: the part gains the
// corner's fill, and the bend is the bend it was.
TEST(BreakCornerTabBend, AtVersionTenTheCornerIsFilledInTheFlatAndTheBendFoldedAgain) {
  struct Case {
    int type;
    double added;
    bool host;  // through the export, as the host makes it
  } cases[] = {{39, (1 - kPi / 4) * 2, false}, {41, 1.0, false}, {39, (1 - kPi / 4) * 2, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << (c.host ? " export" : ""));
    Part part;
    TAG_LIST list;
    list.add(part.Corner());
    const double before = kfix::Volume(part.t.body);
    const std::vector<BendFace> bends = BendFaces(part.t.body);
    ASSERT_EQ(bends.size(), 2u);
    EXPECT_NEAR(bends[0].radius, 2, 1e-9);
    EXPECT_NEAR(bends[1].radius, 4, 1e-9);
    int status = 0;
    QZ_tag_t corner = part.Corner();
    EXPECT_EQ(c.host ? ZB_api_place_brkcnr(part.t.body, &corner, 1, 1.0, c.type, 10)
                     : KrMBreakCornerFunction(0, &list, part.t.body, 1.0, c.type, 0, 10, &status),
              0);
    EXPECT_NEAR(kfix::Volume(part.t.body) - before, c.added, 1e-6);
    kfix::ExpectValid(part.t.body);
    // The rebend records that the bend was folded again; every other property stays.
    ExpectBendsAsBefore(bends, BendFaces(part.t.body), TWSMFABPropRefolded);
  }
}

// Before version 10 the corner is blended where it stands, in the folded part: the same fill, and
// the bend is left alone (no unbend, so no refold record either). The chamfer runs edge by edge
// there, with the setback 1 / tan 45° = 1 of this square corner.
TEST(BreakCornerTabBend, AtVersionNineTheCornerIsBlendedInTheFoldedPart) {
  struct Case {
    int type;
    double added;
  } cases[] = {{39, (1 - kPi / 4) * 2}, {41, 1.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    Part part;
    const double before = kfix::Volume(part.t.body);
    const std::vector<BendFace> bends = BendFaces(part.t.body);
    QZ_tag_t corner = part.Corner();
    ASSERT_TRUE(corner);
    EXPECT_EQ(ZB_api_place_brkcnr(part.t.body, &corner, 1, 1.0, c.type, 9), 0);
    EXPECT_NEAR(kfix::Volume(part.t.body) - before, c.added, 1e-6);
    kfix::ExpectValid(part.t.body);
    ExpectBendsAsBefore(bends, BendFaces(part.t.body), 0);
  }
}

// A bend already marked flat (Props 0x80) is blended where it is: nothing is unbent or folded
// again, so its faces keep their geometry and records exactly.
TEST(BreakCornerTabBend, ABendMarkedFlatIsBlendedWithoutUnbendingOrRebending) {
  struct Case {
    int type;
    double added;
  } cases[] = {{39, (1 - kPi / 4) * 2}, {41, 1.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    Part part;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, part.t.body)) {
      int props = 0;
      if (TWSMHasSMBendAttribute(f, nullptr) && TWSMGetSMProps(f, &props) == 0) {
        ASSERT_EQ(TWSMSetSMProps(f, props | TWSMFABPropUnfolded), 0);
      }
    }
    const double before = kfix::Volume(part.t.body);
    const std::vector<BendFace> bends = BendFaces(part.t.body);
    ASSERT_EQ(bends.size(), 2u);
    QZ_tag_t corner = part.Corner();
    ASSERT_TRUE(corner);
    EXPECT_EQ(ZB_api_place_brkcnr(part.t.body, &corner, 1, 1.0, c.type, 10), 0);
    EXPECT_NEAR(kfix::Volume(part.t.body) - before, c.added, 1e-6);
    kfix::ExpectValid(part.t.body);
    ExpectBendsAsBefore(bends, BendFaces(part.t.body), 0);
  }
}

// Both ends of the flange make such a corner on the same bend: the first deferred edge treats
// both in one unbend and rebend, and the second, gone into the fill, answers 0.
TEST(BreakCornerTabBend, TheSecondDeferredCornerOfABendIsTreatedWithTheFirst) {
  Part part(20);
  const double before = kfix::Volume(part.t.body);
  const std::vector<BendFace> bends = BendFaces(part.t.body);
  QZ_tag_t corners[2] = {part.Corner(), EdgeBetween(part.t.body, {20, 4, 0}, {20, 4, 2})};
  ASSERT_TRUE(corners[0] && corners[1]);
  EXPECT_EQ(ZB_api_place_brkcnr(part.t.body, corners, 2, 1.0, 39, 10), 0);
  EXPECT_NEAR(kfix::Volume(part.t.body) - before, 2 * (1 - kPi / 4) * 2, 1e-6);
  kfix::ExpectValid(part.t.body);
  ExpectBendsAsBefore(bends, BendFaces(part.t.body), TWSMFABPropRefolded);
}

// The edges of the part carrying an attribute of the named definition (none when it is not made).
int EdgesCarrying(QZ_tag_t body, const char *definition) {
  QZ_tag_t def = 0;
  EXPECT_EQ(QZ_ATTDEF_find(definition, &def), 0);
  int n = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    TWKernelArray<QZ_tag_t> attributes;
    if (!def) break;
    EXPECT_EQ(QZ_ENTITY_ask_attribs(e, def, attributes.count_out(), attributes.out()), 0);
    n += attributes.count() > 0 ? 1 : 0;
  }
  return n;
}

// At version 10 the fills are united with the flat part while the flat faces' edges are held from
// the merge; the hold takes every marker it put on off again, also those a fill's unite re-made
// under new tags: the part carries the no-merge markers it had before, and none of the hold's marks.
TEST(BreakCornerTabBend, NoHeldMarkerOutlivesTheCorner) {
  for (const double x0 : {0.0, 20.0}) {
    SCOPED_TRACE(x0 > 0 ? "both ends" : "one end");
    Part part(x0);
    const int flanges = EdgesCarrying(part.t.body, QZ_ATTDEF_no_merge_name);
    std::vector<QZ_tag_t> corners{part.Corner()};
    if (x0 > 0) corners.push_back(EdgeBetween(part.t.body, {x0, 4, 0}, {x0, 4, 2}));
    ASSERT_EQ(ZB_api_place_brkcnr(part.t.body, corners.data(), static_cast<uint32_t>(corners.size()), 1.0, 39, 10), 0);
    EXPECT_EQ(EdgesCarrying(part.t.body, kTWSMHeldFromMergeMarkName), 0);
    EXPECT_EQ(EdgesCarrying(part.t.body, QZ_ATTDEF_no_merge_name), flanges);
  }
}

}  // namespace

}  // namespace break_corner_tab_bend_test
