// Extension of open profiles to the target: how the free ends of planar wire profiles are
// prolonged, joined, closed round the body or by a connecting wire, and the tolerance of a
// meeting just behind an end.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <array>
#include <cmath>
#include <vector>

#include "featurecore/whole_body_operations.h"
#include "kernel_fixtures.h"
#include "material/open_profile.h"
#include "open_extrusion.h"
#include "moniker/material_services.h"
#include "sheetmetal_fixtures.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/temp_index_attribute.h"

namespace open_profile_extension_test {

namespace {

using namespace kfix;
using kbt::Block;
using kbt::PolylineWire;

std::vector<std::array<double, 3>> Flat(const std::vector<std::vector<double>> &points) {
  std::vector<std::array<double, 3>> out;
  for (const auto &p : points) out.push_back({p[0], p[1], 0.0});
  return out;
}


// A half circle of radius 5 about the origin, from (5, 0) through (0, 5) to (-5, 0).
QZ_tag_t Arc() {
  const QZ_CIRCLE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 5};
  QZ_tag_t circle = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  const QZ_INTERVAL_t half{{0, 3.141592653589793}};
  QZ_tag_t wire = 0;
  EXPECT_EQ(QZ_CURVE_make_wire_body(1, &circle, &half, &wire), 0);
  return wire;
}

struct Outcome {
  int status, joined, reversed, through, edgesAdded;
};

// Extends the profile from its end at `start` (tangent into the profile) to a 60-cube about the
// origin, with the feature type given through a naming id of 0.
Outcome Extend(QZ_tag_t profile, const double start[3], const double tangent[3], int throughFlag, int featureType) {
  const QZ_tag_t target = Block(60, 60, 60, 0, 0, 0);
  int open = 0, first = 0, second = 0;
  EXPECT_EQ(TWisOpenWire(profile, &open, &first, &second), 0);
  const size_t before = Ask(QZ_BODY_ask_edges, profile).size();
  const double normal[3] = {0, 0, 1};
  KrMProfileStart s{{start[0], start[1], start[2]}, {tangent[0], tangent[1], tangent[2]}};
  int p = profile, joined = -1, reversed = -1, through = -1;
  KrMOpenExtension x;
  x.target = target;
  x.profile = &p;
  x.firstEnd = first;
  x.secondEnd = second;
  x.normal = normal;
  x.start = &s;
  x.throughFlag = throughFlag;
  x.operation = 1;
  x.joined = &joined;
  x.reversed = &reversed;
  x.throughOut = &through;
  x.featureType = &featureType;
  const int status = KrMExtendOpenProfileToBody(x);
  return {status, joined, reversed, through, static_cast<int>(Ask(QZ_BODY_ask_edges, p).size() - before)};
}

TEST(OpenProfileExtension, ShapesOfProfiles) {
  struct Case {
    const char *name;
    std::vector<std::vector<double>> points;
    double tangent[3];
    int throughFlag, featureType;
    int joined, through, minAdded, maxAdded;
  } cases[] = {
      // Legs leaning towards each other: both prolongations meet above the profile.
      {"converging legs", {{0, 5}, {0, 0}, {10, 0}, {8, 5}}, {0, -1, 0}, 0, 55, 1, 0, 2, 2},
      // Legs pointing the same way: parallel, not opposite, closed round the body.
      {"U", {{0, 5}, {0, 0}, {10, 0}, {10, 5}}, {0, -1, 0}, 0, 55, 0, 0, 3, 8},
      // Parallel straight ends pointing away from each other: the connecting wire from end to end,
      // which crosses the middle segment (split there too).
      {"Z", {{0, 5}, {0, 0}, {10, 0}, {10, -5}}, {0, -1, 0}, 0, 55, 0, 0, 3, 3},
      // One straight line through all: no chord, closed round the body.
      {"line", {{0, 0}, {10, 0}}, {1, 0, 0}, 1, 55, 0, 0, 3, 8},
      // Meeting 5e-9 behind the first end: accepted by type 55, refused by type 0.
      {"just behind, tolerant type", {{0, 5e-9}, {0, -10}, {6, 6}, {5, 5}}, {0, -1, 0}, 0, 55, 1, 0, 1, 2},
      {"just behind, strict type", {{0, 5e-9}, {0, -10}, {6, 6}, {5, 5}}, {0, -1, 0}, 0, 0, 0, 0, 3, 8},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const double start[3] = {k.points[0][0], k.points[0][1], 0};
    const Outcome o = Extend(PolylineWire(Flat(k.points)), start, k.tangent, k.throughFlag, k.featureType);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.joined, k.joined);
    EXPECT_EQ(o.reversed, 0);
    EXPECT_EQ(o.through, k.through);
    EXPECT_GE(o.edgesAdded, k.minAdded);
    EXPECT_LE(o.edgesAdded, k.maxAdded);
  }
}

// A single arc is completed along its own circle.
TEST(OpenProfileExtension, ArcIsCompletedAlongItsCircle) {
  const double start[3] = {5, 0, 0}, tangent[3] = {0, 1, 0};
  const Outcome o = Extend(Arc(), start, tangent, 0, 55);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.joined, 1);
  EXPECT_EQ(o.edgesAdded, 1);
}

// No free end at the profile's start point: 19, the profile untouched.
TEST(OpenProfileExtension, StartPointAwayFromTheEndsIsRefused) {
  const double start[3] = {3, 3, 0}, tangent[3] = {1, 0, 0};
  const Outcome o = Extend(PolylineWire({{0, 0, 0}, {10, 0, 0}}), start, tangent, 0, 55);
  EXPECT_EQ(o.status, 19);
  EXPECT_EQ(o.edgesAdded, 0);
}

}  // namespace

namespace {

// An open-profile cutout swept away from the plate finds nothing to cut (206) and leaves the
// plate as it was.
TEST(OpenProfileCutout, SweptSheetMissingThePlate) {
  const QZ_tag_t plate = Block(100, 60, 2, 0, 0, 0);
  const double before = Volume(plate);
  OpenExtrusion x(plate, {{0, 0, 5}, {10, 0, 5}, {10, 10, 5}}, 1, 5);
  EXPECT_EQ(KrMExtrudeOpenProfile(x.r), KrMSubtractNoResult);
  EXPECT_NEAR(Volume(plate), before, 1e-9);
}

// An open U against a sheet-metal plate's end (x = 50), swept up by the thickness in the
// sheet-metal mode, adds the 20 x 20 x 2 tab; its start cap (index 101) lies in the bottom layer
// and its end cap (102) in the top one, each reaching the tab's end at x = 70.
TEST(OpenProfileTab, SheetMetalTabMarksItsCaps) {
  smfix::Plate p = smfix::MakePlate(100, 60, 2);
  const double before = Volume(p.body);
  OpenExtrusion x(p.body, {{50, 10, 0}, {70, 10, 0}, {70, -10, 0}, {50, -10, 0}}, -1, 2);
  x.r.side = 44;
  x.r.operation = 1;
  x.r.sheetMetalMode = 1;
  x.r.computeVersion = 20;
  ASSERT_EQ(KrMExtrudeOpenProfile(x.r), 0);
  EXPECT_EQ(x.target, p.body);
  EXPECT_NEAR(Volume(p.body) - before, 800.0, 1e-6);
  for (int index : {101, 102}) {
    SCOPED_TRACE(index);
    std::vector<QZ_tag_t> caps;
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, p.body))
      if (TWSMHasTemporarySMIndexAttributeValue(f, index)) caps.push_back(f);
    ASSERT_EQ(caps.size(), 1u);
    const QZ_BOX_t box = ktest::Box(caps[0]);
    const double z = index == 101 ? 0 : 2;
    EXPECT_NEAR(box.coord[2], z, 1e-9);
    EXPECT_NEAR(box.coord[5], z, 1e-9);
    EXPECT_NEAR(box.coord[3], 70, 1e-9);
  }
  ExpectValid(p.body);
}

// The mold edge between the two top faces (different sheet-metal ids) of two slabs joined at
// x = 0 is carried over a tab cap (temporary index 101 or 102) that holds both its ends: the
// line through them splits the cap and the new edge is a mold edge. A face without the index, or
// a cap that misses an end, is left alone.
TEST(MoldEdgesOnCaps, CarriedOverTheCapsThatHoldTheirEnds) {
  struct Case {
    const char *name;
    int index;
    double capDepth;
    bool carried;
  } cases[] = {{"start cap", 101, 20, true}, {"end cap", 102, 20, true}, {"no cap index", 0, 20, false},
               {"cap misses the ends", 101, 4, false}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const QZ_tag_t part = Block(10, 10, 2, -5, 0, 0), right = Block(10, 10, 2, 5, 0, 0);
    ASSERT_EQ(QZ_TEST_boolean(part, 1, &right, QZ_TEST_unite_c, QZ_LOGICAL_false), 0);
    const std::vector<QZ_tag_t> tops = kbt::FacesAt(part, 2, 2);
    ASSERT_EQ(tops.size(), 2u);
    for (QZ_tag_t f : tops) {
      int attribute = 0;
      ASSERT_TRUE(TWSMPlaceSMFaceAttribute(f, &attribute).Success());
    }
    QZ_tag_t join = 0;
    for (QZ_tag_t e : Ask(QZ_FACE_ask_edges, tops[0]))
      for (QZ_tag_t other : Ask(QZ_FACE_ask_edges, tops[1]))
        if (e == other) join = e;
    ASSERT_NE(join, 0);
    ASSERT_EQ(TWSMPutMoldEdgeAttribute(join), 0);

    const QZ_tag_t cap = kbt::SheetZ(20, k.capDepth, 0, 0, 2);
    const QZ_tag_t capFace = Ask(QZ_BODY_ask_faces, cap)[0];
    if (k.index) {
      ASSERT_EQ(TWSMPutTemporarySMIndexAttribute(capFace, k.index), 0);
    }
    unsigned char changed = 7;
    ASSERT_EQ(TWSMExtendMoldEdgesOnCapFaces(part, 1, &capFace, &changed), 0);
    EXPECT_EQ(changed, k.carried ? 1 : 0);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, cap).size(), k.carried ? 2u : 1u);
    int molds = 0;
    for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, cap)) {
      int tagged = 0;
      if (TWSMIsTaggedMoldEdge(e, &tagged) || !tagged) continue;
      ++molds;
      const QZ_BOX_t box = ktest::Box(e);
      EXPECT_NEAR(box.coord[0], 0, 1e-9);
      EXPECT_NEAR(box.coord[3], 0, 1e-9);
    }
    EXPECT_EQ(molds, k.carried ? 1 : 0);
  }
}

}  // namespace

}  // namespace open_profile_extension_test
