// The thin wall of a 10 box: walls of given thicknesses, the top open or closed by a cap, measured
// by volume; no working attribute is left, and every wall finds its thin-body face.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <map>
#include <vector>

#include "kernel_fixtures.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/thin_feature_defs.h"
#include "surfacing/thin_wall.h"

namespace thin_wall_test {

namespace {

using namespace kfix;
using kbt::FaceAt;

struct BoxWall {
  QZ_tag_t box = 0, top = 0, bottom = 0;
  std::vector<QZ_tag_t> sides;
};

BoxWall MakeBoxWall() {
  BoxWall w;
  w.box = MakeBox(10, 10, 10);
  w.top = FaceAt(w.box, 2, 10);
  w.bottom = FaceAt(w.box, 2, 0);
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, w.box))
    if (f != w.top && f != w.bottom) w.sides.push_back(f);
  return w;
}

void ExpectNoWorkingAttributes(QZ_tag_t body) {
  for (int def : {KrMGetThinfeatOffsetAttDef(), KrMGetThinfeatTrackAttDef(), KrMGetThinfeatOffsetMarkAttDef(),
                  KrMGetThinfeatGapAttDef(), KrMGetThinfeatCapFaceAttDef(), TW_get_mark_attribute_definition(),
                  TW_get_keep_attribute_definition(), TW_get_delete_attribute_definition()})
    EXPECT_TRUE(kbt::PartWideAttribs(body, def).empty());
}

KrMThinFeatureParams Params(const BoxWall &w, TAG_LIST *walls, TAG_LIST *zero, TAG_LIST *caps, const double *t,
                            const int *sizes, int groups, const double *capT, const int *capSizes) {
  return {.baseBody = w.box,
          .wallGroupCount = groups,
          .wallThicknesses = t,
          .wallGroupSizes = sizes,
          .wallFaces = walls,
          .zeroOffsetFaces = zero,
          .capGroupCount = caps && caps->valid_count() ? 1 : 0,
          .capThicknesses = capT,
          .capGroupSizes = capSizes,
          .capFaces = caps,
          .namingOwner = 0,
          .namingContext = -1,
          .computeVersion = 140,
          .featureType = 140,
          .reserved = 0,
          .offsetCopiedSheet = false,
          .faceMap = nullptr,
          .legacyFlag = true};
}

// The four sides and the bottom as walls, the top open: thickness 1 either sign, the bottom
// thicker in a group of its own, or the top closed by a cap of thickness 2.
TEST(ThinWall, OpenAndCappedBox) {
  struct Case {
    const char *name;
    std::vector<double> walls;  // group 0 the sides, group 1 the bottom (or one group of all five)
    double cap;                 // < 0: no cap
    double volume;
  } cases[] = {
      {"open t 1", {1.0}, -1, 1000 - 8 * 8 * 9},
      {"open t -1", {-1.0}, -1, 1000 - 8 * 8 * 9},
      {"bottom t 2", {1.0, 2.0}, -1, 1000 - 8 * 8 * 8},
      {"top capped t 2", {1.0}, 2.0, 1000 - 8 * 8 * 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    BoxWall w = MakeBoxWall();
    TAG_LIST walls, caps;
    for (QZ_tag_t f : w.sides) walls.add(f);
    walls.add(w.bottom);
    std::vector<int> sizes = c.walls.size() == 1 ? std::vector<int>{5} : std::vector<int>{4, 1};
    const int capSize = 1;
    const double capThickness = c.cap;
    if (c.cap >= 0) caps.add(w.top);
    std::map<int, int> map;
    KrMThinFeatureParams p = Params(w, &walls, nullptr, &caps, c.walls.data(), sizes.data(),
                                    static_cast<int>(c.walls.size()), &capThickness, &capSize);
    p.faceMap = &map;
    p.legacyFlag = false;
    ASSERT_EQ(KrMCreateThinFeatureBody(p), 0);
    EXPECT_EQ(KrMGetThinFeatureError(), 0);
    EXPECT_NEAR(Volume(w.box), c.volume, 1e-6);
    ExpectValid(w.box);
    ExpectNoWorkingAttributes(w.box);
    // Each wall's thin-body face is now the inner face of that wall: a face of the part in a plane
    // parallel to the wall, the wall's group thickness inside it.
    for (int f : walls.to_vector()) {
      SCOPED_TRACE(f);
      ASSERT_TRUE(map.count(f));
      QZ_tag_t owner = 0;
      ASSERT_EQ(QZ_FACE_ask_body(map[f], &owner), 0);
      EXPECT_EQ(owner, w.box);
      const double t = std::fabs(f == w.bottom ? c.walls.back() : c.walls.front());
      const QZ_BOX_t wall = ktest::Box(f), inner = ktest::Box(map[f]);
      int axis = 0;
      while (axis < 2 && wall.coord[axis] != wall.coord[axis + 3]) ++axis;
      EXPECT_NEAR(inner.coord[axis], inner.coord[axis + 3], 1e-9);
      EXPECT_NEAR(std::fabs(inner.coord[axis] - (axis == 2 ? 5.0 : 0.0)),
                  std::fabs(wall.coord[axis] - (axis == 2 ? 5.0 : 0.0)) - t, 1e-9);
    }
  }
}

}  // namespace

namespace {

// A wall listed as zero-offset stays where it is whatever its group's thickness; a cap of
// thickness 1e-8 stays in its face.
TEST(ThinWall, ZeroOffsets) {
  const double t = 1.0, tiny = 1e-8;
  const int five = 5, one = 1;
  {
    BoxWall w = MakeBoxWall();
    TAG_LIST walls, zero;
    for (QZ_tag_t f : w.sides) walls.add(f);
    walls.add(w.bottom);
    zero.add(w.bottom);
    ASSERT_EQ(KrMCreateThinFeatureBody(Params(w, &walls, &zero, nullptr, &t, &five, 1, &tiny, &one)), 0);
    EXPECT_NEAR(Volume(w.box), 1000 - 8 * 8 * 10, 1e-6);
  }
  {
    BoxWall w = MakeBoxWall();
    TAG_LIST walls, caps;
    for (QZ_tag_t f : w.sides) walls.add(f);
    walls.add(w.bottom);
    caps.add(w.top);
    ASSERT_EQ(KrMCreateThinFeatureBody(Params(w, &walls, nullptr, &caps, &t, &five, 1, &tiny, &one)), 0);
    // A cap kept at its 1e-8 would leave about 6.4e-7 more (a cap of 2e-8 leaves 8.5e-7).
    EXPECT_NEAR(Volume(w.box), 1000 - 8 * 8 * 9, 1e-9);
  }
}

// Caps that cannot be made into sheets: the first code recorded is the cap build's, the base is
// as it was and carries no working attribute.
TEST(ThinWall, FailedCapBuild) {
  BoxWall w = MakeBoxWall();
  TAG_LIST walls, caps;
  for (QZ_tag_t f : w.sides) walls.add(f);
  walls.add(w.bottom);
  caps.add(Ask(QZ_FACE_ask_edges, w.top)[0]);
  const double t = 1.0, capT = 1.0;
  const int five = 5, one = 1;
  EXPECT_NE(KrMCreateThinFeatureBody(Params(w, &walls, nullptr, &caps, &t, &five, 1, &capT, &one)), 0);
  EXPECT_EQ(KrMGetThinFeatureError(), KrMThinErrorCapSheets);
  EXPECT_NEAR(Volume(w.box), 1000, 1e-9);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, w.box).size(), 6u);
  ExpectNoWorkingAttributes(w.box);
}

}  // namespace

}  // namespace thin_wall_test
