// Numbers and tags refused where they enter an export: a neutral factor outside the sheet, values
// that are not finite or that no sheet of metal has, attribute values that are not finite, and
// reference tags that are dead, absurd or of another class. Each answers 900 before any work and
// leaves the model as it was: the part's volume, tags and attributes, and no new entity.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"

namespace hostile_numbers_test {

namespace {

constexpr int32_t kFailed = 900;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A 200 x 150 x 2 tab and the request of the tray's first flange (40 up along its x = 100 side,
// inner radius 2, neutral factor 0.5); the profile is the caller's to delete.
struct FlangeOnTab {
  QZ_tag_t body = 0, profile = 0;
  TWSMFlangeParams params{};
};

FlangeOnTab MakeFlangeRequest() {
  FlangeOnTab f;
  const QZ_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  if (QZ_BODY_create_sheet_rectangle(200, 150, &basis, &f.body) || ZB_api_create_tab(f.body, 0, 0, 1, 2, 1)) return f;
  if (smparts::SideFlangeRequest(f.body, smparts::TraySide{0, 100, 75}, 2, 2, 40, 0.5, &f.params) == 0)
    f.profile = f.params.profile;
  return f;
}

// Each spoilt number or tag of the flange request alone: 900, no sync record and the tab as it was. The same request
// with the neutral factor at either end of the sheet, and with a sharp bend, builds the flange.
TEST(HostileNumbers, FlangeRefusesNumbersThatNoSheetHas) {
  struct Row {
    const char *field;
    std::function<void(TWSMFlangeParams &)> spoil;
  };
  const std::vector<Row> rows = {
      {"neutral factor -1e308", [](TWSMFlangeParams &p) { p.neutralFactor = -1e308; }},
      {"neutral factor NaN", [](TWSMFlangeParams &p) { p.neutralFactor = kNaN; }},
      {"neutral factor 1.5", [](TWSMFlangeParams &p) { p.neutralFactor = 1.5; }},
      {"neutral factor -0.1", [](TWSMFlangeParams &p) { p.neutralFactor = -0.1; }},
      {"thickness -2", [](TWSMFlangeParams &p) { p.thickness = -2; }},
      {"thickness 0", [](TWSMFlangeParams &p) { p.thickness = 0; }},
      {"thickness inf", [](TWSMFlangeParams &p) { p.thickness = kInf; }},
      {"thickness 1e-6 below the part's", [](TWSMFlangeParams &p) { p.thickness = 2 - 1e-6; }},
      {"thickness 1e-6 above the part's", [](TWSMFlangeParams &p) { p.thickness = 2 + 1e-6; }},
      {"radius -1", [](TWSMFlangeParams &p) { p.bendRadius = -1; }},
      {"radius NaN", [](TWSMFlangeParams &p) { p.bendRadius = kNaN; }},
      {"angle -inf", [](TWSMFlangeParams &p) { p.bendAngle = -kInf; }},
      {"relief width -1", [](TWSMFlangeParams &p) { p.reliefWidth = -1; }},
      {"relief depth NaN", [](TWSMFlangeParams &p) { p.reliefDepth = kNaN; }},
      {"offset inf", [](TWSMFlangeParams &p) { p.offset = kInf; }},
      {"edge INT_MIN", [](TWSMFlangeParams &p) { p.edge = INT_MIN; }},
      {"side face an edge", [](TWSMFlangeParams &p) { p.sideFace = p.edge; }},
      {"profile a face", [](TWSMFlangeParams &p) { p.profile = p.sideFace; }},
  };
  FlangeOnTab f = MakeFlangeRequest();
  ASSERT_NE(f.profile, 0);
  const snap::Part before = snap::Take(f.body);
  const QZ_tag_t since = snap::HighestTag();
  for (const Row &r : rows) {
    SCOPED_TRACE(r.field);
    TWSMFlangeParams p = f.params;
    r.spoil(p);
    TWSMSyncData *sync = reinterpret_cast<TWSMSyncData *>(&p);  // must come back null
    p.wantSyncData = 1, p.syncData = &sync;
    EXPECT_EQ(ZB_api_create_flange(p), kFailed);
    EXPECT_EQ(sync, nullptr);
    EXPECT_EQ(snap::Diff(before, snap::Take(f.body)), "");
    EXPECT_EQ(snap::AliveSince(since), std::vector<QZ_tag_t>{});
  }
  for (const double k : {0.0, 1.0}) {
    SCOPED_TRACE(k);
    FlangeOnTab g = MakeFlangeRequest();
    ASSERT_NE(g.profile, 0);
    g.params.neutralFactor = k;
    EXPECT_EQ(ZB_api_create_flange(g.params), 0);
    EXPECT_GT(kfix::Volume(g.body), before.volume);
    QZ_tag_t made[2] = {g.params.body, g.profile};
    QZ_ENTITY_delete(2, made);
  }
  QZ_tag_t made[2] = {f.body, f.profile};
  QZ_ENTITY_delete(2, made);
}

// A thickness within the linear tolerance of the part's is the part's: the flange asked 9e-9 off
// it is the flange of the part's 2 (volume to 1e-9), and its round trip gives that volume back. The
// wall was built of the thickness asked, and its rebend answered 0 with 5.2e-5 of the volume lost.
TEST(HostileNumbers, FlangeIsOfThePartsSheet) {
  double exact = 0;
  for (const double dt : {0.0, 9e-9, -9e-9}) {
    SCOPED_TRACE(dt);
    FlangeOnTab f = MakeFlangeRequest();
    ASSERT_NE(f.profile, 0);
    f.params.thickness = 2 + dt;
    ASSERT_EQ(ZB_api_create_flange(f.params), 0);
    const double volume = kfix::Volume(f.body);
    if (dt == 0) exact = volume;
    EXPECT_NEAR(volume, exact, 1e-9 * exact);
    int32_t *bends = nullptr, count = 0;
    ASSERT_EQ(ZB_api_TWSMGetAllBends(f.body, &bends, &count), 0);
    std::vector<int32_t> folded(bends, bends + count);
    std::free(bends);
    const QZ_tag_t bottom = kbt::FaceAt(f.body, 2, 0);
    ASSERT_EQ(ZB_api_unbend(f.body, bottom, 2, folded.data(), static_cast<uint32_t>(folded.size()), 4, 1, 0, 0), 0);
    ASSERT_EQ(ZB_api_TWSMGetAllBends(f.body, &bends, &count), 0);
    std::vector<int32_t> flat(bends, bends + count);
    std::free(bends);
    ASSERT_EQ(ZB_api_rebend(flat.data(), static_cast<uint32_t>(flat.size()), bottom, 2, f.body, 4, 1, 0, 0), 0);
    EXPECT_NEAR(kfix::Volume(f.body), exact, 1e-9 * exact);
    QZ_tag_t made[2] = {f.body, f.profile};
    QZ_ENTITY_delete(2, made);
  }
}

// A bend radius from 0 to 1e-8 asks for a sharp bend and is built, not refused.
TEST(HostileNumbers, FlangeKeepsTheSharpBend) {
  for (const double r : {0.0, 1e-9}) {
    SCOPED_TRACE(r);
    FlangeOnTab f = MakeFlangeRequest();
    ASSERT_NE(f.profile, 0);
    const double volume = kfix::Volume(f.body);
    f.params.bendRadius = r;
    EXPECT_EQ(ZB_api_create_flange(f.params), 0);
    EXPECT_GT(kfix::Volume(f.params.body), volume);
    QZ_tag_t made[2] = {f.params.body, f.profile};
    QZ_ENTITY_delete(2, made);
  }
}

// The flanged tray and a reference of each kind that is no edge of it: a deleted edge, INT_MIN,
// INT_MAX, a face of the tray and an edge of another body. The tray stays folded and unchanged.
TEST(HostileNumbers, FlattenAsSolidReadsItsReferenceEdge) {
  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_EQ(tray.status, 0);
  const QZ_tag_t other = kfix::MakeBox();
  const QZ_tag_t otherEdge = kfix::Ask(QZ_BODY_ask_edges, other).front();
  QZ_tag_t gone = kfix::MakeBox();
  const QZ_tag_t deadEdge = kfix::Ask(QZ_BODY_ask_edges, gone).front();
  ASSERT_EQ(QZ_ENTITY_delete(1, &gone), 0);
  const double from[3] = {-100, -75, 2}, to[3] = {100, -75, 2};
  const smparts::EdgeAndVertex ref = smparts::EdgeBetween(tray.body, from, to);
  ASSERT_NE(ref.edge, 0);
  const snap::Part before = snap::Take(tray.body);
  const QZ_tag_t since = snap::HighestTag();
  const std::vector<std::pair<const char *, QZ_tag_t>> edges = {
      {"deleted edge", deadEdge}, {"INT_MIN", INT_MIN}, {"INT_MAX", INT_MAX}, {"a face", tray.bottom},
      {"another body's edge", otherEdge}, {"the body", tray.body}};
  for (const auto &[name, edge] : edges) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ZB_api_FlattenAsSolid(tray.body, edge, ref.vertex, 0, 0, 13, 44, 44, 0, 0, 44, 44, 0, 0, 1, 0, 0),
              kFailed);
    EXPECT_EQ(snap::Diff(before, snap::Take(tray.body)), "");
    EXPECT_EQ(snap::AliveSince(since), std::vector<QZ_tag_t>{});
  }
  // The corner values, arc length and tolerance are sizes: not negative, finite.
  for (const double v : {-1.0, kNaN, kInf}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(ZB_api_FlattenAsSolid(tray.body, ref.edge, ref.vertex, 0, 0, 13, 44, 44, v, 0, 44, 44, 0, 0, 1, 0, 0),
              kFailed);
    EXPECT_EQ(ZB_api_FlattenAsSolid(tray.body, ref.edge, ref.vertex, 0, 0, 13, 44, 44, 0, 0, 44, 44, 0, v, 1, 0, 0),
              kFailed);
    EXPECT_EQ(snap::Diff(before, snap::Take(tray.body)), "");
    EXPECT_EQ(snap::AliveSince(since), std::vector<QZ_tag_t>{});
  }
  QZ_tag_t made[2] = {tray.body, other};
  QZ_ENTITY_delete(2, made);
}

// Unbend and rebend of the tray with a thickness no sheet has or a stationary entity that is no
// face or edge of the tray: 900 and the tray still folded as it was.
TEST(HostileNumbers, UnbendAndRebendReadTheirThicknessAndStationaryEntity) {
  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_EQ(tray.status, 0);
  const QZ_tag_t other = kfix::MakeBox();
  const snap::Part before = snap::Take(tray.body);
  const QZ_tag_t since = snap::HighestTag();
  const uint32_t n = static_cast<uint32_t>(tray.bends.size());
  struct Row {
    const char *name;
    double thickness;
    QZ_tag_t stationary;
  };
  const Row rows[] = {{"thickness -2", -2, tray.bottom},         {"thickness NaN", kNaN, tray.bottom},
                      {"thickness inf", kInf, tray.bottom},        {"stationary INT_MAX", 2, INT_MAX},
                      {"stationary the body", 2, tray.body},       {"stationary of another body",
                                                                    2, kfix::Ask(QZ_BODY_ask_faces, other).front()}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(ZB_api_unbend(tray.body, r.stationary, r.thickness, tray.bends.data(), n, 4, 1, 0, 0), kFailed);
    EXPECT_EQ(ZB_api_rebend(tray.bends.data(), n, r.stationary, r.thickness, tray.body, 4, 1, 0, 0), kFailed);
    EXPECT_EQ(snap::Diff(before, snap::Take(tray.body)), "");
    EXPECT_EQ(snap::AliveSince(since), std::vector<QZ_tag_t>{});
  }
  QZ_tag_t made[2] = {tray.body, other};
  QZ_ENTITY_delete(2, made);
}

// The curves export with a body that is no live body: 900, no curve made, no array handed out.
TEST(HostileNumbers, FlatPatternCurvesReadTheirBody) {
  smparts::FlangedTray tray = smparts::MakeFlangedTray();
  ASSERT_EQ(tray.status, 0);
  const double from[3] = {-100, -75, 2}, to[3] = {100, -75, 2};
  const smparts::EdgeAndVertex ref = smparts::EdgeBetween(tray.body, from, to);
  ASSERT_NE(ref.edge, 0);
  QZ_tag_t partition = 0;
  ASSERT_EQ(QZ_SESSION_ask_curr_partition(&partition), 0);
  QZ_tag_t gone = kfix::MakeBox();
  const QZ_tag_t deadFace = kfix::Ask(QZ_BODY_ask_faces, gone).front();
  ASSERT_EQ(QZ_ENTITY_delete(1, &gone), 0);
  const snap::Part before = snap::Take(tray.body);
  const QZ_tag_t since = snap::HighestTag();
  const std::vector<std::pair<const char *, QZ_tag_t>> bodies = {
      {"INT_MAX", INT_MAX}, {"deleted face", deadFace}, {"partition", partition}, {"a face", tray.bottom}, {"0", 0}};
  for (const auto &[name, body] : bodies) {
    SCOPED_TRACE(name);
    int32_t detail = 0, count = 0, transform = 0;
    int32_t *curves = nullptr, *kinds = nullptr, *codes = nullptr;
    double *intervals = nullptr;
    EXPECT_EQ(ZB_api_get_flat_pattern_curves(body, ref.edge, ref.vertex, 1, &detail, &curves, &intervals, &kinds,
                                             &codes, &count, &transform),
              kFailed);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(transform, 0);
    EXPECT_TRUE(!curves && !intervals && !kinds && !codes);
    EXPECT_EQ(snap::Diff(before, snap::Take(tray.body)), "");
    EXPECT_EQ(snap::AliveSince(since), std::vector<QZ_tag_t>{});
  }
  QZ_ENTITY_delete(1, &tray.body);
}

// Every setter that stores a host's number, with NaN, +inf and -inf: 900 and the part's
// attributes byte for byte as they were.
TEST(HostileNumbers, SettersRefuseNonFiniteValues) {
  const smparts::Bracket b = smparts::MakeBracket(20, 20, 10, 2, 1, 0.5);
  ASSERT_NE(b.body, 0);
  const int32_t bend = b.outerBend, flat = b.outerFlat1;
  struct Row {
    const char *name;
    std::function<int32_t(double)> set;
  };
  const std::vector<Row> rows = {
      {"FABAttrSetBendRadius", [&](double v) { return ZB_api_FABAttrSetBendRadius(bend, v); }},
      {"FABAttrSetBendAngle", [&](double v) { return ZB_api_FABAttrSetBendAngle(bend, v); }},
      {"TWSMSetSMNeutralFactor", [&](double v) { return ZB_api_TWSMSetSMNeutralFactor(bend, v); }},
      {"TWSMSetSMTmat",
       [&](double v) {
         double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, v, 0, 0, 1};
         return ZB_api_TWSMSetSMTmat(flat, m);
       }},
      {"TWSMResetRefoldMatrix", [&](double v) { return ZB_api_TWSMResetRefoldMatrix(1, &bend, v); }},
      {"PlaceSMBendAttrsOnBothFaces angle",
       [&](double v) { return ZB_api_PlaceSMBendAttrsOnBothFaces(1, &bend, &bend, v, 0.5); }},
      {"PlaceSMBendAttrsOnBothFaces neutral factor",
       [&](double v) { return ZB_api_PlaceSMBendAttrsOnBothFaces(1, &bend, &bend, 1, v); }},
      {"SetAddedGeometry",
       [&](double v) {
         const double interval[2] = {0, v};
         return ZB_api_SetAddedGeometry(flat, bend, flat, 0, interval, 1);
       }},
      {"AddGeometryToUnfold", [&](double v) { return ZB_api_AddGeometryToUnfold(b.body, v, &bend, &flat, 1); }},
  };
  const snap::Part before = snap::Take(b.body);
  const QZ_tag_t since = snap::HighestTag();
  for (const Row &r : rows)
    for (const double v : {kNaN, kInf, -kInf}) {
      SCOPED_TRACE(std::string(r.name) + " " + std::to_string(v));
      EXPECT_EQ(r.set(v), kFailed);
      EXPECT_EQ(snap::Diff(before, snap::Take(b.body)), "");
      EXPECT_EQ(snap::AliveSince(since), std::vector<QZ_tag_t>{});
    }
  // A finite radius still reaches the attribute.
  ASSERT_EQ(ZB_api_FABAttrSetBendRadius(bend, 3), 0);
  double radius = 0;
  ASSERT_EQ(ZB_api_FABAttrGetBendRadius(bend, &radius), 0);
  EXPECT_EQ(radius, 3);
  QZ_ENTITY_delete(1, &b.body);
}

}  // namespace

}  // namespace hostile_numbers_test
