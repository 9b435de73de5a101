// The protrusion driver over several profiles: soft misses of some profiles, profiles nested as
// holes, a base feature from two profiles, and the treatment dispatch that has nothing to do.
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel_fixtures.h"
#include "material/protrusion_driver.h"
#include "material/treatments.h"
#include "moniker/material_services.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal_fixtures.h"

namespace protrusion_driver_test {

namespace {

using namespace kfix;
using kbt::Block;

constexpr double kPi = 3.141592653589793;

QZ_tag_t Disc(double r, double cx, double cy, double z) {
  const QZ_AXIS2_sf_t basis{{{cx, cy, z}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_circle(r, &basis, &sheet), 0);
  return sheet;
}

QZ_tag_t Square(double w, double cx, double cy, double z) {
  const QZ_AXIS2_sf_t basis{{{cx, cy, z}}, {{0, 0, 1}}, {{1, 0, 0}}};
  QZ_tag_t sheet = 0;
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(w, w, &basis, &sheet), 0);
  return sheet;
}

struct Request {
  std::vector<KrMProfileRecord> profiles;
  KrMProfilePlane plane{{0, 0, 2}, {0, 0, 1}, {1, 0, 0}};
  int target = 0;
  int errorCode = 0;
  KrMProtrusionData q;

  Request(int body, const std::vector<QZ_tag_t> &sheets, int extent, int side, double distance) : target(body) {
    profiles.resize(sheets.size());
    for (size_t i = 0; i < sheets.size(); ++i) profiles[i].sheet = sheets[i];
    q.target = &target;
    q.profileCount = static_cast<unsigned>(profiles.size());
    q.profiles = profiles.data();
    q.plane = &plane;
    q.extent = extent;
    q.side = side;
    q.distance = distance;
    q.extensionMode = 4;
    q.sheetMetalMode = 1;
    q.errorCode = &errorCode;
  }
  int Run() { return KrMProtrusionFunction(q); }
};

// A through cut whose profiles all miss the plate fails with 206 and leaves the plate as it was.
TEST(ProtrusionDriver, ThroughCutMissingEveryProfileFails) {
  for (const std::vector<double> &xs : {std::vector<double>{200}, std::vector<double>{200, 300}}) {
    smfix::Plate p = smfix::MakePlate(100, 60, 2);
    const double before = Volume(p.body);
    std::vector<QZ_tag_t> sheets;
    for (double x : xs) sheets.push_back(Disc(2.5, x, 0, 2));
    Request r(p.body, sheets, KrMExtentThrough, KrMSideAgainst, 0);
    r.q.sheetMetalMode = 0;
    EXPECT_EQ(r.Run(), static_cast<int>(0x80004005u));
    EXPECT_EQ(r.errorCode, KrMSubtractNoResult);
    EXPECT_NEAR(Volume(p.body), before, 1e-9);
    for (const KrMProfileRecord &profile : r.profiles) EXPECT_EQ(profile.sheet, 0);
    for (QZ_tag_t sheet : sheets) EXPECT_FALSE(Alive(sheet));
  }
}

// Through cuts without the sheet-metal mode where one pass misses and another cuts: a second
// profile off the plate, or the upward pass of both sides from a circle above the plate (feature
// type 1 at compute versions 13 and 14: the missed pass is rolled back only from 14 on, and has
// nothing to roll back). The miss (206) does not end the request: the hole is cut, pi r^2 t.
TEST(ProtrusionDriver, ThroughCutAfterAMissedPassSucceeds) {
  struct Case {
    const char *name;
    std::vector<double> xs;
    double z;
    int side;
    unsigned computeVersion;
  } cases[] = {{"second profile off the plate", {200, 10}, 2, KrMSideAgainst, 0},
               {"upward pass misses, version 13", {10}, 5, KrMSideBoth, 13},
               {"upward pass misses, version 14", {10}, 5, KrMSideBoth, 14}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    smfix::Plate p = smfix::MakePlate(100, 60, 2);
    const double before = Volume(p.body);
    std::vector<QZ_tag_t> sheets;
    for (double x : k.xs) sheets.push_back(Disc(2.5, x, 0, k.z));
    Request r(p.body, sheets, KrMExtentThrough, k.side, 0);
    r.plane.origin[2] = k.z;
    r.q.sheetMetalMode = 0;
    r.q.featureType = 1;
    r.q.computeVersion = k.computeVersion;
    ASSERT_EQ(r.Run(), 0);
    EXPECT_EQ(r.errorCode, 0);
    EXPECT_NEAR(before - Volume(p.body), kPi * 2.5 * 2.5 * 2, 1e-3);
    ExpectValid(p.body);
  }
}

// Both sides of a through protrusion from a circle on the plate's end edge add nothing (215 each,
// so 215 in all), but each pass imprints the plate first. Feature types 1 and 3 roll a soft pass
// back from compute version 14 on, so the plate keeps its six faces; version 13, and other types,
// keep the imprinted edges.
TEST(ProtrusionDriver, SoftThroughPassRolledBackFromVersion14) {
  struct Case {
    int featureType;
    unsigned computeVersion;
    bool rolledBack;
  } cases[] = {{1, 13, false}, {1, 14, true}, {3, 13, false}, {3, 14, true}, {55, 14, false}};
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "type " << k.featureType << ", version " << k.computeVersion);
    smfix::Plate p = smfix::MakePlate(100, 60, 2);
    const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, p.body);
    Request r(p.body, {Disc(2.5, 50, 0, 2)}, KrMExtentThrough, KrMSideBoth, 0);
    r.q.operation = 1;
    r.q.sheetMetalMode = 0;
    r.q.featureType = k.featureType;
    r.q.computeVersion = k.computeVersion;
    EXPECT_EQ(r.Run(), static_cast<int>(0x80004005u));
    EXPECT_EQ(r.errorCode, KrMUniteNoResult);
    EXPECT_NEAR(Volume(p.body), 12000.0, 1e-6);
    if (k.rolledBack)
      EXPECT_EQ(Ask(QZ_BODY_ask_faces, p.body), faces);
    else
      EXPECT_GT(Ask(QZ_BODY_ask_faces, p.body).size(), faces.size());
  }
}

// A through-all protrusion that shares no topology with the part adds nothing: 215, the part as it
// was and no separate body left behind.
TEST(ProtrusionDriver, ThroughProtrusionMissingThePartAddsNothing) {
  smfix::Plate p = smfix::MakePlate(100, 60, 2);
  const double before = Volume(p.body);
  const QZ_tag_t disc = Disc(2.5, 200, 0, 2);
  Request r(p.body, {disc}, KrMExtentThrough, KrMSideAgainst, 0);
  r.q.operation = 1;
  r.q.sheetMetalMode = 0;
  EXPECT_EQ(r.Run(), static_cast<int>(0x80004005u));
  EXPECT_EQ(r.errorCode, KrMUniteNoResult);
  EXPECT_NEAR(Volume(p.body), before, 1e-9);
  EXPECT_EQ(Ask(QZ_BODY_ask_regions, p.body).size(), 2u);
  EXPECT_FALSE(Alive(disc));
}

// A circle inside a square becomes the square's hole: the cut takes the ring between them.
TEST(ProtrusionDriver, NestedProfileBecomesHole) {
  smfix::Plate p = smfix::MakePlate(100, 60, 2);
  const double before = Volume(p.body);
  Request r(p.body, {Disc(2, 0, 0, 2), Square(10, 0, 0, 2)}, KrMExtentThrough, KrMSideAgainst, 0);
  ASSERT_EQ(r.Run(), 0);
  EXPECT_NEAR(before - Volume(p.body), (100 - kPi * 4) * 2, 1e-3);
  EXPECT_EQ(r.profiles[0].absorbedInto, 1);
  // The core of the ring is left as its own piece of the part.
  EXPECT_EQ(Ask(QZ_BODY_ask_regions, p.body).size(), 3u);
}

// Which profiles become holes of which, over arrangements whose boxes share spans along x in
// different ways: a disc above the square (its span inside the square's, its box not held), discs
// left of and beyond it, and the square listed before, among or after the discs it holds.
TEST(ProtrusionDriver, NestingFindsEveryHeldProfile) {
  struct Place {
    double r, x, y;  // r = 0: the 10 mm square
  };
  const struct {
    const char *name;
    std::vector<Place> places;
    std::vector<int> absorbedInto;
  } cases[] = {
      {"disc first", {{1, 0, 0}, {0, 0, 0}}, {1, -1}},
      {"square first", {{0, 0, 0}, {1, 0, 0}}, {-1, 0}},
      {"disc above", {{1, 0, 20}, {0, 0, 0}, {1, 3, 0}}, {-1, -1, 1}},
      {"around",
       {{1, -3.9, 0}, {1, -8, 0}, {0, 0, 0}, {1, 3, -3}, {1, 0, 20}, {1, 9, 0}, {1, 3, 3}},
       {2, -1, -1, 2, -1, -1, 2}},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<KrMProfileRecord> profiles(k.places.size());
    for (size_t i = 0; i < profiles.size(); ++i) {
      const Place &at = k.places[i];
      profiles[i].sheet = at.r > 0 ? Disc(at.r, at.x, at.y, 2) : Square(10, at.x, at.y, 2);
    }
    ASSERT_EQ(KrMMakeNestedInsideProfileAsHole({static_cast<unsigned>(profiles.size()), profiles.data(), 1}), 0);
    // The holder's sheet may move to the first place: only the count of sheets left is fixed.
    EXPECT_EQ(std::count_if(profiles.begin(), profiles.end(), [](const KrMProfileRecord &p) { return p.sheet != 0; }),
              std::count(k.absorbedInto.begin(), k.absorbedInto.end(), -1));
    for (size_t i = 0; i < profiles.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(profiles[i].absorbedInto, k.absorbedInto[i]);
      if (profiles[i].sheet) {
        QZ_tag_t sheet = profiles[i].sheet;
        QZ_ENTITY_delete(1, &sheet);
      }
    }
  }
}

// Without a target the first profile becomes the body; the second is then added to it, also
// when the two lie apart: the body then holds both prisms, and nothing is left beside it.
TEST(ProtrusionDriver, BaseFeatureFromTwoProfiles) {
  QZ_tag_t partition = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  const struct {
    const char *name;
    double secondX;
    double volume;
    size_t faces, solids;
  } cases[] = {{"overlapping", 5, 15 * 10 * 3, 6, 1}, {"apart", 20, 2 * 10 * 10 * 3, 12, 2}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    const size_t bodiesBefore = Ask(QZ_PARTITION_ask_bodies, partition).size();
    const QZ_tag_t first = Square(10, 0, 0, 0);
    Request r(0, {first, Square(10, k.secondX, 0, 0)}, KrMExtentFinite, KrMSideAlong, 3);
    r.q.operation = 1;
    r.q.sheetMetalMode = 0;
    ASSERT_EQ(r.Run(), 0);
    EXPECT_EQ(r.target, first);
    EXPECT_EQ(r.profiles[0].sheet, 0);
    EXPECT_NEAR(Volume(r.target), k.volume, 1e-6);
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, r.target).size(), k.faces);
    EXPECT_EQ(Ask(QZ_BODY_ask_regions, r.target).size(), k.solids + 1);  // and the void outside
    ExpectValid(r.target);
    EXPECT_EQ(Ask(QZ_PARTITION_ask_bodies, partition).size(), bodiesBefore + 1);  // the profiles gone, one body made
    QZ_tag_t target = r.target;
    QZ_ENTITY_delete(1, &target);
  }
}

// Without a draft or crown, or without side faces, the treatment leaves the body alone.
TEST(TreatmentDispatch, NothingToDoLeavesBodyUntouched) {
  const QZ_tag_t block = Block(10, 10, 10, 0, 0, 0);
  const double before = Volume(block);
  TAG_LIST sides;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, block)) sides.add(f);
  KrMProfilePlane plane{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  KrMProfileStart start{{5, 0, 0}, {0, 1, 0}};
  KrMTreatmentData none, draft;
  draft.type = KrMTreatmentDraft;
  draft.draftAngle = 0.1;
  EXPECT_EQ(TWAddTreatment(block, &sides, &plane, KrMSideAlong, &none, &none, &start), 0);
  TAG_LIST empty;
  EXPECT_EQ(TWAddTreatment(block, &empty, &plane, KrMSideAlong, &draft, &draft, &start), 0);
  EXPECT_EQ(TWAddTreatment(0, &sides, &plane, KrMSideAlong, &draft, &draft, &start), 0);
  EXPECT_NEAR(Volume(block), before, 1e-9);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, block).size(), 6u);
}


// The callback of the from-to tool builder: nothing to treat without a context or faces; with the
// tool's faces and a draft on both ends it drafts the four side faces about their edges in the
// profile plane (the caps are no side faces). Unset draft sides draft against the treatment
// direction, here widening the block away from the plane.
TEST(TreatmentDispatch, CallbackHandsTheFacesToTheDispatch) {
  const QZ_tag_t block = Block(10, 10, 10, 0, 0, 0);
  const double before = Volume(block);
  const std::vector<QZ_tag_t> faces = Ask(QZ_BODY_ask_faces, block);
  KrMTreatmentContext context{{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {{5, 0, 0}, {0, 1, 0}}, KrMSideAlong, {}, {}};
  context.startTreatment.type = context.endTreatment.type = KrMTreatmentDraft;
  context.startTreatment.draftAngle = context.endTreatment.draftAngle = 0.1;
  const int n = static_cast<int>(faces.size());
  EXPECT_EQ(TWAddTreatmentCallback(nullptr, block, n, faces.data()), 0);
  EXPECT_EQ(TWAddTreatmentCallback(&context, block, 0, faces.data()), 0);
  EXPECT_EQ(TWAddTreatmentCallback(&context, block, n, nullptr), 0);
  EXPECT_NEAR(Volume(block), before, 1e-9);
  EXPECT_EQ(TWAddTreatmentCallback(&context, block, n, faces.data()), 0);
  const double a = 10, h = 10, k = h * std::tan(0.1);
  EXPECT_NEAR(Volume(block), h * (a * a + 2 * a * k + 4 * k * k / 3), 1e-6);
  EXPECT_EQ(Ask(QZ_BODY_ask_faces, block).size(), 6u);
  ExpectValid(block);
}

}  // namespace

namespace {

// The face check compares the body's faces with those listed before.
TEST(FacesChanged, ComparesTheFaces) {
  const QZ_tag_t block = Block(10, 10, 10, 0, 0, 0);
  TAG_LIST before;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, block)) before.add(f);
  int changed = -1;
  EXPECT_EQ(KrMCheckFacesChanged(0, &before, &changed), static_cast<int>(0x80070057u));
  ASSERT_EQ(KrMCheckFacesChanged(block, &before, &changed), 0);
  EXPECT_EQ(changed, 0);
  // A notch through one corner replaces two side faces' shapes and adds two faces.
  const QZ_tag_t notch = Block(4, 4, 20, 5, 5, -5);
  ASSERT_EQ(QZ_TEST_boolean(block, 1, &notch, QZ_TEST_subtract_c, QZ_LOGICAL_true), 0);
  ASSERT_EQ(KrMCheckFacesChanged(block, &before, &changed), 0);
  EXPECT_EQ(changed, 1);
}

// The clean-up after a request takes the working markers off the part's faces, edges, vertices
// and the part itself, whichever marker it is, and leaves every other attribute (a name here).
TEST(OperationMarkers, ComeOffThePartAndLeaveOtherAttributes) {
  const QZ_tag_t block = Block(10, 10, 2, 0, 0, 1);
  const QZ_tag_t face = Ask(QZ_BODY_ask_faces, block)[2], edge = Ask(QZ_BODY_ask_edges, block)[5],
                 vertex = Ask(QZ_BODY_ask_vertices, block)[3];
  const int mark = TW_get_mark_attribute_definition(), keep = TW_get_keep_attribute_definition(),
            merge = TW_get_merge_attribute_definition(), name = KrMGetFeatureFaceAttributeDef();
  struct Put {
    QZ_tag_t owner;
    int definition;
  } puts[] = {{face, mark}, {face, keep}, {edge, mark}, {edge, merge}, {vertex, keep}, {block, mark}, {face, name}};
  for (const Put &p : puts) {
    QZ_tag_t attrib = 0;
    ASSERT_EQ(QZ_ATTRIB_create_empty(p.owner, p.definition, &attrib), 0);
  }
  EXPECT_EQ(KrMDeleteOperationAttributes(block), 0);
  for (const Put &p : puts)
    EXPECT_EQ(kbt::AttribCount(p.owner, p.definition), p.definition == name ? 1 : 0) << p.owner << " " << p.definition;
  ExpectValid(block);
  EXPECT_EQ(KrMDeleteOperationAttributes(block), 0);  // nothing left to take
  EXPECT_EQ(kbt::AttribCount(face, name), 1);
}

}  // namespace

}  // namespace protrusion_driver_test
