// The jog through its export on a tab 200 x 150 x 2 (x 0..200, y 0..150, z 0..2) with the profile
// a line across the top face at x = 100; T 2, R 2, A pi/2, NF 0.5, height 20 rising along +z.
// For these numbers the setback s is 4, each bend's developed length a = 3 pi / 2, the flat length
// between the bends L = H - 2s + 2T = 16 and the developed width W = L + (a - 4) + (a - 2); the
// jog's volume is the flat part's, 60000 + 300 W.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/debug_switches.h"
#include "bendedit/jog_place.h"
#include "bendedit/jog_wires.h"
#include "bend_edit_fixtures.h"
#include "kernel_fixtures.h"
#include "kernelaccess/library_shortcuts.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "moniker/sync_attributes.h"
#include "moniker/sync_data.h"
#include "report_fixtures.h"
#include "tinsmith/zb_api.h"

namespace jog_export_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double T = 2, R = 2;

QZ_tag_t MakeTab() { return bendfix::MakeFlatTab(T); }

struct Request {
  double height = 20;
  double angle = kPi / 2;
  int offsetCode = 0;
  int directionCode = 7;
  int sideCode = 2;
  int positionCode = 4;
  int extentCode = 0;
  unsigned version = 1;
  int historyFree = 0;
};

struct Part {
  QZ_tag_t body = 0, profile = 0;
  Part() : body(MakeTab()), profile(kbt::PolylineWire({{100, 0, 2}, {100, 150, 2}})) {}
  ~Part() {
    QZ_tag_t both[2] = {body, profile};
    QZ_ENTITY_delete(2, both);
  }
};

int Jog(const Part &p, const Request &q, TWSMSyncData **sync = nullptr) {
  return ZB_api_jog(p.body, p.profile, 0, 0, 1, T, R, q.angle, q.height, q.offsetCode, q.directionCode, q.sideCode,
                    q.positionCode, 51, 2, 1, 0, q.extentCode, 0, q.version, 0.5, 0,
                    static_cast<uint8_t>(q.historyFree), sync);
}

// The inner function's own status, for the statuses the export folds into 900.
int PlaceJog(Part *p, const Request &q) {
  const double direction[3] = {0, 0, 1};
  TWSMSegmentFaceMultimap segments;
  int body = p->body;
  const PartOutcome outcome =
      api_place_jog(&body, p->profile, direction, T, R, q.angle, q.height, q.offsetCode, q.directionCode, q.sideCode,
                    q.positionCode, 51, 2, 1, 0, q.extentCode, 0, 0.5, 0, q.version, 0, &segments, q.historyFree,
                    nullptr, 0, 0, 0);
  p->body = body;
  return outcome.GetStatus();
}

struct Cylinder {
  double radius, x, z;
  int props;
  double angle;  // the bend attribute's angle
};

std::vector<Cylinder> Cylinders(QZ_tag_t body) {
  std::vector<Cylinder> out;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    QZ_class_t kind = 0;
    if (QZ_FACE_ask_surf(f, &surf) != 0 || QZ_ENTITY_ask_class(surf, &kind) != 0 || kind != QZ_CLASS_cyl) continue;
    QZ_CYL_sf_t sf{};
    EXPECT_EQ(QZ_CYL_ask(surf, &sf), 0);
    int attribute = 0, props = -1;
    double angle = -1;
    if (TWSMHasSMBendAttribute(f, &attribute)) {
      EXPECT_EQ(TWSMFABAttrGetProps(&attribute, &props), 0);
      EXPECT_EQ(TWSMFABAttrGetBendAngle(&attribute, &angle), 0);
    }
    out.push_back({sf.radius, sf.basis_set.location.coord[0], sf.basis_set.location.coord[2], props, angle});
  }
  std::sort(out.begin(), out.end(), [](const Cylinder &a, const Cylinder &b) {
    return a.x != b.x ? a.x > b.x : a.radius < b.radius;
  });
  return out;
}

// The box of the planar faces of the body lying in the plane axis = value.
QZ_BOX_t FacesBox(QZ_tag_t body, int axis, double value) {
  QZ_BOX_t all{{1e9, 1e9, 1e9, -1e9, -1e9, -1e9}};
  for (QZ_tag_t f : kbt::FacesAt(body, axis, value)) {
    const QZ_BOX_t b = ktest::Box(f);
    for (int i = 0; i < 3; ++i) {
      all.coord[i] = std::min(all.coord[i], b.coord[i]);
      all.coord[i + 3] = std::max(all.coord[i + 3], b.coord[i + 3]);
    }
  }
  return all;
}

void ExpectRange(const QZ_BOX_t &box, int axis, double low, double high) {
  EXPECT_NEAR(box.coord[axis], low, 1e-6) << "axis " << axis;
  EXPECT_NEAR(box.coord[axis + 3], high, 1e-6) << "axis " << axis;
}

// The riser stands between x = riser and riser + T from z = 4 to 20; the far side lies from
// x = 0 to farEnd between z = 22 and 24 (moved by H + T).
void ExpectJogShape(QZ_tag_t body, double riser, double farEnd, double volume, double top = 24) {
  EXPECT_EQ(kfix::TypeOf(body), QZ_BODY_type_solid_c);
  EXPECT_NEAR(kfix::Volume(body), volume, 1e-6);
  const QZ_BOX_t box = ktest::Box(body);
  const double want[6] = {0, 0, 0, 200, 150, top};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], want[i], 1e-6) << "box " << i;
  for (double x : {riser, riser + T}) ExpectRange(FacesBox(body, 0, x), 2, 4, top - 4);
  for (double z : {top - T, top}) ExpectRange(FacesBox(body, 2, z), 0, 0, farEnd);
}

TEST(JogExport, RightAngleJogInBothVersions) {
  for (unsigned version : {0u, 1u}) {
    SCOPED_TRACE(version);
    Part p;
    Request q;
    q.version = version;
    const QZ_tag_t tag = p.body;
    ASSERT_EQ(Jog(p, q), 0);
    EXPECT_EQ(p.body, tag);
    ExpectJogShape(p.body, 100, 98, 65827.43338823);
    // Two bends: r 2 and 4 about x = 104, z = 4 and about x = 98, z = 20. The top layer is the
    // inside of the first bend and the outside of the second.
    const std::vector<Cylinder> c = Cylinders(p.body);
    ASSERT_EQ(c.size(), 4u);
    const double want[4][3] = {{2, 104, 4}, {4, 104, 4}, {2, 98, 20}, {4, 98, 20}};
    const int props[4] = {2, 4, 2, 4};
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(c[i].radius, want[i][0], 1e-9) << i;
      EXPECT_NEAR(c[i].x, want[i][1], 1e-9) << i;
      EXPECT_NEAR(c[i].z, want[i][2], 1e-9) << i;
      EXPECT_EQ(c[i].props & 0x6, props[i]) << i;
      EXPECT_NEAR(c[i].angle, kPi / 2, 1e-12) << i;
    }
  }
}

TEST(JogExport, PositionAndOffsetCodes) {
  struct Case {
    const char *name;
    Request request;
    double riser, farEnd, volume, top;
  };
  const Case cases[] = {
      {"position 5", {.positionCode = 5}, 98, 96, 65827.43338823, 24},
      {"position 9", {.positionCode = 9}, 96, 94, 65827.43338823, 24},
      {"offset code 99", {.offsetCode = 99}, 100, 98, 65227.43338823, 22},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Part p;
    reports_test::ClearTempFolder();
    ASSERT_TRUE(TWSetDebugSwitchValue(SWITCH_SAVE_TEMP_FILES, 1));
    const int status = Jog(p, c.request);
    TWSetDebugSwitchValue(SWITCH_SAVE_TEMP_FILES, 0);
    ASSERT_EQ(status, 0);
    ExpectJogShape(p.body, c.riser, c.farEnd, c.volume, c.top);
    if (c.request.positionCode == 9) {
      // The moved copy of the profile is the one saved: it lies on the first bend line's far side.
      bool saved = false;
      for (const std::string &f : reports_test::TempFiles()) saved = saved || f.rfind("profile", 0) == 0;
      EXPECT_TRUE(saved);
    }
  }
  reports_test::ClearTempFolder();
}

// The jog in other senses: keeping the other side, reversed by the direction code (the jog goes
// down from the top face, not rising: L = H + T - 2s, moved by H), and from the bottom face
// downwards (rising along that face's normal, moved by H + T).
TEST(JogExport, DirectionsAndSides) {
  struct Case {
    const char *name;
    double z, dz;
    int directionCode, sideCode;
    double volume, low, high;
  };
  const double rising = 65827.43338823, falling = 60000 + 300 * (14 + 3 * kPi - 6);
  const Case cases[] = {
      {"other side", 2, 1, 7, 1, rising, 0, 24},
      {"direction code 8", 2, 1, 8, 2, falling, -20, 2},
      {"from the bottom face", 0, -1, 7, 2, rising, -22, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QZ_tag_t body = MakeTab(), profile = kbt::PolylineWire({{100, 0, c.z}, {100, 150, c.z}});
    ASSERT_EQ(ZB_api_jog(body, profile, 0, 0, c.dz, T, R, kPi / 2, 20, 0, c.directionCode, c.sideCode, 4, 51, 2, 1, 0,
                         0, 0, 1, 0.5, 0, 0, nullptr),
              0);
    EXPECT_EQ(kfix::TypeOf(body), QZ_BODY_type_solid_c);
    EXPECT_NEAR(kfix::Volume(body), c.volume, 1e-6);
    const QZ_BOX_t box = ktest::Box(body);
    EXPECT_NEAR(box.coord[2], c.low, 1e-6);
    EXPECT_NEAR(box.coord[5], c.high, 1e-6);
    EXPECT_NEAR(box.coord[3] - box.coord[0], 200, 1e-6);
    QZ_tag_t both[2] = {body, profile};
    QZ_ENTITY_delete(2, both);
  }
}

// The tab's six faces all run on through the jog, whichever side it moves, which way and in either
// mode: each keeps its tag. Each side becomes one face across the jog (five, split at the bend
// lines, in history-free mode), holding the tab's side's tag.
TEST(JogExport, TheTabsFacesKeepTheirTags) {
  for (int directionCode : {7, 8})
    for (int sideCode : {1, 2})
      for (int historyFree : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "direction " << directionCode << " side " << sideCode
                                          << " history-free " << historyFree);
        Part p;
        const std::vector<QZ_tag_t> before = kfix::Ask(QZ_BODY_ask_faces, p.body);
        ASSERT_EQ(before.size(), 6u);
        Request q;
        q.directionCode = directionCode;
        q.sideCode = sideCode;
        q.historyFree = historyFree;
        TWSMSyncData *sync = nullptr;
        ASSERT_EQ(Jog(p, q, historyFree ? &sync : nullptr), 0);
        if (sync) ZBFreeSyncData(&sync);
        const QZ_BOX_t part = ktest::Box(p.body);
        for (QZ_tag_t f : before) {
          QZ_tag_t owner = 0;
          ASSERT_EQ(QZ_FACE_ask_body(f, &owner), 0) << f;
          EXPECT_EQ(owner, p.body) << f;
        }
        for (double y : {0.0, 150.0}) {
          const std::vector<QZ_tag_t> side = kbt::FacesAt(p.body, 1, y);
          ASSERT_EQ(side.size(), historyFree ? 5u : 1u) << y;
          EXPECT_EQ(std::count_if(side.begin(), side.end(),
                                  [&](QZ_tag_t f) { return std::find(before.begin(), before.end(), f) != before.end(); }),
                    1)
              << y;
          if (historyFree) continue;
          const QZ_BOX_t box = ktest::Box(side[0]);
          for (int i : {0, 2, 3, 5}) EXPECT_NEAR(box.coord[i], part.coord[i], 1e-6) << y << " " << i;
        }
      }
}

// The jog keeps its bend lines from the unites' merges with no-merge markers while it runs and takes
// them all off at the end, also where a boolean re-made a held edge under a new tag (those markers
// stayed on two bend lines of the part, keeping them from later merges), with the library's
// shortcuts on or off.
TEST(JogExport, NoHeldMarkerOutlivesTheJog) {
  QZ_tag_t noMerge = 0;
  ASSERT_EQ(QZ_ATTDEF_find(QZ_ATTDEF_no_merge_name, &noMerge), 0);
  ASSERT_NE(noMerge, 0);
  for (bool shortcuts : {true, false})
    for (int directionCode : {7, 8})
      for (int sideCode : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << "shortcuts " << shortcuts << " direction " << directionCode << " side "
                                          << sideCode);
        TWSetLibraryShortcuts(shortcuts);
        Part p;
        Request q;
        q.directionCode = directionCode;
        q.sideCode = sideCode;
        const int status = Jog(p, q);
        TWSetLibraryShortcuts(true);
        ASSERT_EQ(status, 0);
        int marked = 0;
        for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, p.body)) {
          int n = 0;
          QZ_tag_t *attribs = nullptr;
          ASSERT_EQ(QZ_ENTITY_ask_attribs(e, noMerge, &n, &attribs), 0);
          QZ_MEMORY_free(attribs);
          marked += n;
        }
        EXPECT_EQ(marked, 0);
        for (const auto &[place, lines] : snap::FacesByPlace(p.body))
          for (const std::string &line : lines) EXPECT_EQ(line.find("HeldFromMerge"), std::string::npos) << line;
      }
}

TEST(JogExport, RefusalsLeaveThePartAsItWas) {
  struct Case {
    const char *name;
    Request request;
    int status;
  };
  const Case cases[] = {
      {"position 3", {.positionCode = 3}, static_cast<int>(0x80004005u)},
      // A negative height has no reduced angle: its cosine would be 1 + 18/6.
      {"no angle for the height", {.height = -20}, static_cast<int>(0x80004005u)},
      {"history-free without a flat strip", {.height = 3, .historyFree = 1}, static_cast<int>(0x807B0087u)},
      {"angle above a half turn", {.angle = 4}, static_cast<int>(0x80070057u)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    {
      Part p;
      const snap::Part before = snap::Take(p.body);
      const QZ_tag_t since = snap::HighestTag();
      EXPECT_EQ(Jog(p, c.request), 900);
      EXPECT_EQ(snap::Diff(before, snap::Take(p.body)), "");
      EXPECT_TRUE(snap::AliveSince(since).empty());
    }
    Part p;
    EXPECT_EQ(PlaceJog(&p, c.request), c.status);
  }
}

// A height of 3 is too small for right angles: the bends meet at the angle whose arcs climb
// H + T, acos(1 - 5/6), and the flat strip is gone.
TEST(JogExport, LowJogReducesTheAngleUntilTheBendsMeet) {
  const double A = std::acos(1 - 5.0 / 6);
  EXPECT_NEAR(A, 1.40334825, 1e-8);
  Part p;
  ASSERT_EQ(Jog(p, {.height = 3}), 0);
  EXPECT_EQ(kfix::TypeOf(p.body), QZ_BODY_type_solid_c);
  EXPECT_NEAR(kfix::Volume(p.body), 60751.20291071, 1e-6);
  EXPECT_NEAR(ktest::Box(p.body).coord[5], 7, 1e-6);
  const std::vector<Cylinder> c = Cylinders(p.body);
  ASSERT_EQ(c.size(), 4u);
  for (const Cylinder &b : c) {
    EXPECT_NEAR(b.angle, kPi - A, 1e-8);
    EXPECT_NEAR(b.angle, 1.73824441, 1e-8);
  }
}

std::vector<int32_t> OuterBendFaces(QZ_tag_t body) {
  std::vector<int32_t> bends;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    int attribute = 0, props = 0;
    if (TWSMHasSMBendAttribute(f, &attribute) && TWSMFABAttrGetProps(&attribute, &props) == 0 && (props & 0x4))
      bends.push_back(f);
  }
  return bends;
}

// Unbending both bends lays the part flat again, 200 + W long: the bend attributes carry the
// angle between the faces (pi - A), from which the unbend develops each bend. At 60 degrees the
// first bend line lies beyond the bend's developed length (E1 < 0) and the fixed side is trimmed.
TEST(JogExport, UnbendingBothBendsGivesTheDevelopedLength) {
  struct Case {
    const char *name;
    double angle;
  };
  for (const Case &c : {Case{"right angle", kPi / 2}, Case{"sixty degrees", kPi / 3}})
    for (unsigned version : {0u, 1u}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(version);
      // The riser climbs what the bends do not of H + T and runs L cos A across.
      const double s = std::tan(c.angle / 2) * (R + T), a = (R + 0.5 * T) * c.angle;
      const double L = (20 + T - (2 * R + T) * (1 - std::cos(c.angle))) / std::sin(c.angle);
      const double q = s + T * std::cos(c.angle) / std::sin(c.angle);
      const double d2 = std::sin(c.angle) * (2 * R + T) + L * std::cos(c.angle) - q;
      const double W = L + (a - q) + (a - d2);
      Part p;
      ASSERT_EQ(Jog(p, {.angle = c.angle, .version = version}), 0);
      EXPECT_NEAR(kfix::Volume(p.body), 60000 + 300 * W, 1e-6);
      EXPECT_NEAR(ktest::Box(p.body).coord[5], 24, 1e-6);
      std::vector<int32_t> bends = OuterBendFaces(p.body);
      ASSERT_EQ(bends.size(), 2u);
      const QZ_tag_t stationary = kbt::FaceAt(p.body, 2, 0);  // the bottom of the fixed side
      ASSERT_EQ(ZB_api_unbend(p.body, stationary, T, bends.data(), 2, 4, 1, 0, 0), 0);
      const QZ_BOX_t flat = ktest::Box(p.body);
      EXPECT_NEAR(flat.coord[3] - flat.coord[0], 200 + W, 1e-6);
      EXPECT_NEAR(flat.coord[5] - flat.coord[2], T, 1e-6);
      EXPECT_NEAR(kfix::Volume(p.body), 60000 + 300 * W, 1e-6);
    }
}

TEST(JogExport, HistoryFreeJogGetsReliefValuesAndAnEmptyRecord) {
  Part p;
  TWSMSyncData *sync = nullptr;
  ASSERT_EQ(Jog(p, {.historyFree = 1}, &sync), 0);
  ASSERT_NE(sync, nullptr);
  EXPECT_TRUE(sync->plates.empty());
  EXPECT_TRUE(sync->plateTriples.empty());
  EXPECT_TRUE(sync->faceSets.empty());
  ZBFreeSyncData(&sync);
  ExpectJogShape(p.body, 100, 98, 65827.43338823);
  const std::vector<Cylinder> c = Cylinders(p.body);
  ASSERT_EQ(c.size(), 4u);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, p.body)) {
    int attribute = 0;
    if (!TWSMHasSMBendAttribute(f, &attribute)) continue;
    int kind = 0;
    double width = 0, depth = 0;
    ASSERT_TRUE(TWSMBendHasBendReliefAttribute(f, &kind, &width, &depth));
    EXPECT_EQ(kind, 51);
    EXPECT_EQ(width, 2.0);
    EXPECT_EQ(depth, 1.0);
  }
}

TEST(JogExport, FailedSplitStatusFollowsTheExtentCode) {
  for (int extent : {0, 10}) {
    SCOPED_TRACE(extent);
    Part p;
    ASSERT_EQ(QZ_TEST_fail_next("QZ_BODY_boolean", QZ_ERROR_modelling_failure), 0);
    EXPECT_EQ(PlaceJog(&p, {.extentCode = extent, .version = 0}),
              extent == 10 ? static_cast<int>(0x807B0063u) : static_cast<int>(0x80004005u));
    ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  }
}

}  // namespace

}  // namespace jog_export_test
