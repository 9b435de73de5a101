// The rib grown from a profile onto a solid, measured: to next from an open line (the three
// sheets and their completion), the same line shortened and extended, a finite depth (the tool
// body), a closed profile; the working attributes gone afterwards and the faces named.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "surfacing/rib_completion.h"
#include "surfacing/rib_driver.h"
#include "surfacing/rib_state.h"
#include "surfacing/rib_tool.h"

namespace rib_tool_test {

namespace {

using namespace kfix;

// Base 60 x 20 x 5 on z 0, wall x 0..5 up to z 40: 9500.
QZ_tag_t MakeTallL() {
  const QZ_tag_t base = kbt::Block(60, 20, 5, 30, 10, 0);
  return kbt::Combine(base, kbt::Block(5, 20, 40, 2.5, 10, 0), QZ_boolean_unite_c);
}

struct RibCall {
  int thicknessSide;
  int materialSide;
  const double *depth;
};

int Rib(QZ_tag_t target, QZ_tag_t profile, const RibCall &c, int namingId = 7, TAG_LIST *top = nullptr,
        TAG_LIST *bottom = nullptr, TAG_LIST *sides = nullptr) {
  return KrMCreateRibBody(1, namingId, KrMRibKind, 1, target, profile, TWVector3{0, 1, 0}, c.thicknessSide,
                          c.materialSide, 2.0, 0, 140, c.depth, top, bottom, sides);
}

void ExpectNoWorkingAttributes(QZ_tag_t body) {
  for (int def : {TW_get_keep_attribute_definition(), TW_get_mark_attribute_definition(),
                  TW_get_delete_attribute_definition()})
    EXPECT_TRUE(kbt::PartWideAttribs(body, def).empty());
}


// The completion by sheets finds the rib's cells either as regions of one general body or as
// solids; a rib to next must come out the same both ways.
class CellsWay {
 public:
  explicit CellsWay(bool asSolids) : saved_(KrMRibCellsAsSolids()) { KrMSetRibCellsAsSolids(asSolids); }
  CellsWay(const CellsWay &) = delete;
  CellsWay &operator=(const CellsWay &) = delete;
  ~CellsWay() { KrMSetRibCellsAsSolids(saved_); }

 private:
  bool saved_;
};
constexpr bool kCellsAsSolids[] = {false, true};

// The session's general-topology switch, which the completion turns on for its general body and
// must put back on every path.
bool GeneralTopology() {
  QZ_logical_t on = QZ_LOGICAL_false;
  EXPECT_EQ(QZ_SESSION_ask_general_topology(&on), 0);
  return on == QZ_LOGICAL_true;
}

size_t Bodies() {
  QZ_tag_t partition = 0;
  EXPECT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  return Ask(QZ_PARTITION_ask_bodies, partition).size();
}

// The faces of the feature (named with its id), by the kind of their name.
std::vector<QZ_tag_t> NamedFaces(QZ_tag_t body, int id, int kind) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
    KrMMonikerName name{};
    if (KrMGetMoniker(f, &name) == 0 && name.extra == id && name.kind == kind) out.push_back(f);
  }
  return out;
}

// To next from an open profile (the gusset's call: kind 1, extend 1): the rib fills the corner
// between the profile and the L, 2 thick, on the side the thickness side says. The line as drawn
// and shortened (its extensions reach the wall and the base): 9500 + 30 x 20 / 2 x 2; two segments
// (the first extended back to the wall, the second on to the base): 9500 + 450 x 2.
TEST(RibTool, ToNextFillsTheCorner) {
  struct Case {
    std::vector<std::array<double, 3>> points;
    int thicknessSide;
    double volume, yLow;
  } cases[] = {
      {{{5, 10, 25}, {35, 10, 5}}, 0, 10100, 9},
      {{{5, 10, 25}, {35, 10, 5}}, 1, 10100, 8},
      {{{5, 10, 25}, {35, 10, 5}}, 2, 10100, 10},
      {{{8, 10, 23}, {32, 10, 7}}, 0, 10100, 9},
      {{{8, 10, 25}, {20, 10, 25}, {32, 10, 9}}, 0, 10400, 9},
  };
  for (const bool asSolids : kCellsAsSolids) {
    for (const Case &c : cases) {
      SCOPED_TRACE(c.points.size() * 10 + c.thicknessSide);
      SCOPED_TRACE(asSolids ? "cells as solids" : "cells of a general body");
      const CellsWay way(asSolids);
      const QZ_tag_t target = MakeTallL();
      const QZ_tag_t profile = kbt::PolylineWire(c.points);
      const std::vector<QZ_tag_t> profileEdges = Ask(QZ_BODY_ask_edges, profile);
      TAG_LIST top, bottom, sides;
      const size_t bodies = Bodies();
      ASSERT_EQ(Rib(target, profile, {c.thicknessSide, 0, nullptr}, 7, &top, &bottom, &sides), 1);
      EXPECT_FALSE(GeneralTopology());
      EXPECT_EQ(kfix::TypeOf(target), QZ_BODY_type_solid_c);
      EXPECT_EQ(Bodies(), bodies);  // the sheets, slab and pieces are all gone
      EXPECT_NEAR(Volume(target), c.volume, 1e-6);
      ExpectValid(target);
      ExpectNoWorkingAttributes(target);
      EXPECT_EQ(Ask(QZ_BODY_ask_edges, profile), profileEdges);  // the profile is left as it was
      EXPECT_EQ(top.valid_count(), 1);
      EXPECT_EQ(bottom.valid_count(), 1);
      // The rib's faces: two caps at the rib's two sides and the side faces of the profile edges.
      const std::vector<QZ_tag_t> caps[2] = {NamedFaces(target, 7, KrMMonikerTopCap),
                                             NamedFaces(target, 7, KrMMonikerBottomCap)};
      std::vector<double> capY;
      for (const auto &list : caps) {
        ASSERT_EQ(list.size(), 1u);
        QZ_BOX_t box{};
        ASSERT_EQ(QZ_TOPOL_find_box(list[0], &box), 0);
        EXPECT_NEAR(box.coord[1], box.coord[4], 1e-9);
        capY.push_back(box.coord[1]);
      }
      EXPECT_NEAR(std::min(capY[0], capY[1]), c.yLow, 1e-9);
      EXPECT_NEAR(std::max(capY[0], capY[1]), c.yLow + 2, 1e-9);
      // Each side face is named after its profile edge.
      std::vector<int> named, given;
      for (QZ_tag_t f : NamedFaces(target, 7, KrMMonikerLateral)) {
        KrMMonikerName name{};
        ASSERT_EQ(KrMGetMoniker(f, &name), 0);
        named.push_back(name.value);
      }
      for (QZ_tag_t e : profileEdges) {
        int id = 0;
        ASSERT_EQ(QZ_ENTITY_ask_identifier(e, &id), 0);
        given.push_back(id);
      }
      std::sort(named.begin(), named.end());
      std::sort(given.begin(), given.end());
      EXPECT_EQ(named, given);
    }
  }
}

// The material side that faces away from the corner encloses nothing (what lies there is open to
// the space outside): reason 17 and the target as it was, no sheet left behind.
TEST(RibTool, NothingEnclosedOnTheOpenSide) {
  for (const bool asSolids : kCellsAsSolids) {
    SCOPED_TRACE(asSolids ? "cells as solids" : "cells of a general body");
    const CellsWay way(asSolids);
    const QZ_tag_t target = MakeTallL();
    const QZ_tag_t profile = kbt::PolylineWire({{{5, 10, 25}}, {{35, 10, 5}}});
    const size_t before = Bodies(), faces = Ask(QZ_BODY_ask_faces, target).size();
    EXPECT_EQ(Rib(target, profile, {0, 1, nullptr}), 0);
    EXPECT_FALSE(GeneralTopology());
    EXPECT_EQ(KrMGetRibState().failureReason, KrMRibReasonNothingKept);
    EXPECT_NEAR(Volume(target), 9500, 1e-9);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, target).size(), faces);
    EXPECT_EQ(kfix::TypeOf(target), QZ_BODY_type_solid_c);
    EXPECT_EQ(Bodies(), before);
  }
}

// A step of the general body's completion that the kernel refuses, late as well as early: the
// request fails and the target is as it was, a solid with no working attribute, no sheet or cell
// left over and the session's general-topology switch put back.
TEST(RibTool, AFailedStepOfTheGeneralBodyLeavesTheTargetAsItWas) {
  const CellsWay way(false);
  for (const char *step : {"QZ_SESSION_set_general_topology", "QZ_FACE_ask_shells", "QZ_REGION_make_solid",
                           "QZ_FACE_delete_from_gen_body", "QZ_BODY_make_manifold_bodies"}) {
    SCOPED_TRACE(step);
    const QZ_tag_t target = MakeTallL();
    const QZ_tag_t profile = kbt::PolylineWire({{{5, 10, 25}}, {{35, 10, 5}}});
    const size_t before = Bodies(), faces = Ask(QZ_BODY_ask_faces, target).size();
    ASSERT_EQ(QZ_TEST_fail_next(step, QZ_ERROR_bad_argument), 0);
    EXPECT_EQ(Rib(target, profile, {0, 0, nullptr}), 0);
    ASSERT_EQ(QZ_TEST_clear_failures(), 0);
    EXPECT_FALSE(GeneralTopology());
    EXPECT_NEAR(Volume(target), 9500, 1e-9);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, target).size(), faces);
    EXPECT_EQ(kfix::TypeOf(target), QZ_BODY_type_solid_c);
    ExpectValid(target);
    ExpectNoWorkingAttributes(target);
    EXPECT_EQ(Bodies(), before);
  }
}

// A caller that works with general topology on gets it back on, whether the rib is made or
// refused. The L's corner as by default; beside it a block of the same body, apart from the L
// (9500 + 1000): the general body then falls into two pieces, which the completion unites as
// solids with general topology off. A target of two lumps is refused, both ways, as it was.
TEST(RibTool, ToNextLeavesGeneralTopologyOnAsItFoundIt) {
  struct GeneralTopologyPutBack {
    ~GeneralTopologyPutBack() { (void)QZ_SESSION_set_general_topology(QZ_LOGICAL_false); }
  } putBack;
  const struct {
    const char *what;
    bool apart;  // the block beside the L
    int made;
    double volume;
  } rows[] = {{"the L", false, 1, 10100}, {"the L and a block apart", true, 0, 10500}};
  for (const auto &row : rows) {
    for (const bool asSolids : kCellsAsSolids) {
      SCOPED_TRACE(row.what);
      SCOPED_TRACE(asSolids ? "cells as solids" : "cells of a general body");
      const CellsWay way(asSolids);
      const QZ_tag_t target = row.apart ? kbt::Combine(MakeTallL(), kbt::Block(10, 10, 10, 100, 10, 0),
                                                       QZ_boolean_unite_c)
                                        : MakeTallL();
      const QZ_tag_t profile = kbt::PolylineWire({{5, 10, 25}, {35, 10, 5}});
      const size_t bodies = Bodies();
      ASSERT_EQ(QZ_SESSION_set_general_topology(QZ_LOGICAL_true), 0);
      EXPECT_EQ(Rib(target, profile, {0, 0, nullptr}), row.made);
      EXPECT_TRUE(GeneralTopology());
      ASSERT_EQ(QZ_SESSION_set_general_topology(QZ_LOGICAL_false), 0);
      EXPECT_NEAR(Volume(target), row.volume, 1e-6);
      EXPECT_EQ(kfix::TypeOf(target), QZ_BODY_type_solid_c);
      ExpectValid(target);
      ExpectNoWorkingAttributes(target);
      EXPECT_EQ(Bodies(), bodies);
    }
  }
}

// A finite depth: the tool is the profile swept across the thickness and thickened by the depth
// towards the corner; the strip of the triangle within 5 of the line,
// 9500 + 2 (300 - 300 ((h - 5) / h)^2) with h = 600 / sqrt 1300.
TEST(RibTool, FiniteDepthStrip) {
  const double depth = 5, h = 600 / std::sqrt(1300.0);
  const double strip = 300 - 300 * std::pow((h - 5) / h, 2);
  const QZ_tag_t target = MakeTallL();
  const QZ_tag_t profile = kbt::PolylineWire({{{5, 10, 25}}, {{35, 10, 5}}});
  const size_t bodies = Bodies();
  ASSERT_EQ(Rib(target, profile, {0, 0, &depth}), 1);
  EXPECT_EQ(Bodies(), bodies);
  EXPECT_NEAR(Volume(target), 9500 + 2 * strip, 1e-6);
  ExpectValid(target);
  ExpectNoWorkingAttributes(target);
  EXPECT_EQ(NamedFaces(target, 7, KrMMonikerTopCap).size(), 1u);
  EXPECT_EQ(NamedFaces(target, 7, KrMMonikerBottomCap).size(), 1u);
}

// A web: the profile swept along the direction and thickened astride it, 1 thick. A line 6 long
// 5 above a 10 box, swept down: to a depth of 5 it stands on the top, to next it reaches it; either
// way 1000 + 6 x 5 x 1. Its end faces, with extension off, are named as side faces of the profile.
TEST(RibTool, WebStandsOnTheTop) {
  const double depth = 5;
  for (const double *d : {&depth, static_cast<const double *>(nullptr)}) {
    SCOPED_TRACE(d ? "finite" : "to next");
    const QZ_tag_t target = kbt::Block(10, 10, 10, 0, 0, 0);
    const QZ_tag_t profile = kbt::PolylineWire({{-3, 0, 15}, {3, 0, 15}});
    const size_t bodies = Bodies();
    ASSERT_EQ(KrMCreateWebNetworkBody(1, 9, 0, target, profile, TWVector3{0, 0, 1}, 0, 1.0, d, 0, 140, nullptr, 0), 1);
    EXPECT_EQ(Bodies(), bodies);
    EXPECT_NEAR(Volume(target), 1030, 1e-6);
    ExpectValid(target);
    ExpectNoWorkingAttributes(target);
    EXPECT_EQ(NamedFaces(target, 9, KrMMonikerTopCap).size(), 1u);
  }
}

// A closed profile: the square x 20..30, z 5..15 in the plane y = 10, a planar sheet standing on
// the L's base; 0 when the kernel will not make it.
QZ_tag_t SquareStandingOnTheBase() {
  const QZ_VECTOR_t corners[4] = {{{20, 10, 5}}, {{30, 10, 5}}, {{30, 10, 15}}, {{20, 10, 15}}};
  QZ_BODY_sheet_planar_o_t so{};
  so.o_t_version = 1;
  so.plane.location = corners[0];
  so.plane.axis = QZ_VECTOR_t{{0, 1, 0}};
  QZ_tag_t profile = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_planar(4, corners, &so, &profile), 0);
  return profile;
}

// A closed profile (a planar sheet) is never extended, even when asked: a 10 x 10 square standing
// on the base becomes a block 2 thick, 9500 + 200.
TEST(RibTool, ClosedProfileBecomesABlock) {
  const QZ_tag_t target = MakeTallL();
  const QZ_tag_t profile = SquareStandingOnTheBase();
  ASSERT_NE(profile, 0);
  const size_t bodies = Bodies();
  ASSERT_EQ(Rib(target, profile, {2, 0, nullptr}), 1);
  EXPECT_EQ(Bodies(), bodies);
  EXPECT_EQ(KrMGetRibState().extend, 0);
  EXPECT_NEAR(Volume(target), 9700, 1e-6);
  ExpectValid(target);
  ExpectNoWorkingAttributes(target);
}

// A rib to a depth sweeps a wire copy of its profile; a profile given as a sheet whose face will
// not leave the copy would be swept into a solid of a sheet: the rib fails, and the target and the
// session are as they were.
TEST(RibTool, AProfileThatStaysASheetFailsTheRib) {
  const QZ_tag_t target = MakeTallL();
  const QZ_tag_t profile = SquareStandingOnTheBase();
  ASSERT_NE(profile, 0);
  const size_t bodies = Bodies(), faces = Ask(QZ_BODY_ask_faces, target).size();
  const double depth = 5;
  ASSERT_EQ(QZ_TEST_fail_next("QZ_FACE_delete_from_sheet_body", QZ_ERROR_bad_argument), 0);
  EXPECT_EQ(Rib(target, profile, {2, 0, &depth}), 0);
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  EXPECT_NEAR(Volume(target), 9500, 1e-9);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, target).size(), faces);
  ExpectValid(target);
  ExpectNoWorkingAttributes(target);
  EXPECT_EQ(Bodies(), bodies);
  EXPECT_EQ(kfix::TypeOf(profile), QZ_BODY_type_sheet_c);  // the profile as given
}

// The tool of a web or of a rib to a depth, measured by itself: the profile swept along the extent
// and thickened. A web from the line (-3, 0, 15)-(3, 0, 15) swept down and 1 thick: to a depth of
// 5 it is 6 x 5 x 1, its far face a bottom cap; to next it runs past the box's far side by the
// box's diagonal and its far face is to be deleted. A rib 2 thick from a line 36.06 long, to a
// depth of 5: 36.06 x 2 x 5. The face from the profile edge is the top cap, kept on a web; on a
// rib the face swept from the profile edge is kept. A rib to next has no such tool.
TEST(RibTool, FiniteToolMeasured) {
  const double five = 5;
  struct Case {
    int kind;
    std::array<double, 3> from, to;
    TWVector3 direction;
    double thickness;
    const double *depth;
    bool built;
    int keptFaces, deletedFaces, bottomCaps;
  } cases[] = {
      {KrMWebKind, {-3, 0, 15}, {3, 0, 15}, {0, 0, 1}, 1.0, &five, true, 1, 0, 1},
      {KrMWebKind, {-3, 0, 15}, {3, 0, 15}, {0, 0, 1}, 1.0, nullptr, true, 1, 1, 0},
      {KrMRibKind, {5, 10, 25}, {35, 10, 5}, {0, 1, 0}, 2.0, &five, true, 1, 0, 1},
      {KrMRibKind, {5, 10, 25}, {35, 10, 5}, {0, 1, 0}, 2.0, nullptr, false, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind * 10 + (c.depth ? 1 : 0));
    const QZ_tag_t target = c.kind == KrMWebKind ? kbt::Block(10, 10, 10, 0, 0, 0) : MakeTallL();
    const QZ_tag_t profile = kbt::PolylineWire({c.from, c.to});
    const QZ_tag_t edge = Ask(QZ_BODY_ask_edges, profile)[0];
    QZ_tag_t attribute = 0;
    ASSERT_EQ(QZ_ATTRIB_create_empty(edge, TW_get_mark_attribute_definition(), &attribute), 0);
    TAG_LIST top, bottom, sides;
    KrMRibRequest r{};
    r.profile = profile;
    r.kind = c.kind;
    r.namingOwner = 1;
    r.namingId = 5;
    r.target = target;
    r.direction = c.direction;
    r.thicknessSide = 0;
    r.materialSide = 0;
    r.thickness = c.thickness;
    r.depth = c.depth;
    r.computeVersion = 140;
    r.featureType = c.kind == KrMWebKind ? 45 : 7;
    r.topCapFaces = &top;
    r.bottomCapFaces = &bottom;
    r.sideFaces = &sides;
    const KrMRibToolNaming naming{1, 5, target, {{edge, edge}}};
    TWVector3 extent{};
    ASSERT_EQ(KrMGetRibExtentVector(r, profile, &extent), 1);
    int tool = -1;
    ASSERT_EQ(KrMBuildFiniteRibOrWebTool(r, naming, profile, extent, &tool), c.built ? 1 : 0);
    if (!c.built) {
      EXPECT_EQ(tool, 0);
      continue;
    }
    const double length = std::sqrt(std::pow(c.to[0] - c.from[0], 2) + std::pow(c.to[2] - c.from[2], 2));
    const double sweep = std::sqrt(extent.x * extent.x + extent.y * extent.y + extent.z * extent.z);
    EXPECT_NEAR(sweep, c.kind == KrMWebKind ? (c.depth ? 5.0 : 15 + std::sqrt(300.0)) : c.thickness, 1e-9);
    const double across = c.kind == KrMWebKind ? c.thickness : *c.depth;
    EXPECT_EQ(TypeOf(tool), QZ_BODY_type_solid_c);
    EXPECT_NEAR(Volume(tool), length * sweep * across, 1e-6);
    ExpectValid(tool);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, tool).size(), 6u);
    EXPECT_EQ(kbt::PartWideAttribs(tool, TW_get_keep_attribute_definition()).size(), static_cast<size_t>(c.keptFaces));
    EXPECT_EQ(kbt::PartWideAttribs(tool, TW_get_delete_attribute_definition()).size(),
              static_cast<size_t>(c.deletedFaces));
    EXPECT_EQ(top.valid_count(), 1);
    EXPECT_EQ(NamedFaces(tool, 5, KrMMonikerTopCap).size(), 1u);
    EXPECT_EQ(bottom.valid_count(), c.bottomCaps);
    EXPECT_EQ(NamedFaces(tool, 5, KrMMonikerBottomCap).size(), static_cast<size_t>(c.bottomCaps));
    QZ_tag_t dead[] = {tool, profile, target};
    ASSERT_EQ(QZ_ENTITY_delete(3, dead), 0);
  }
}

}  // namespace

}  // namespace rib_tool_test
