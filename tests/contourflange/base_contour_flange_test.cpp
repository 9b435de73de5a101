// The base contour flange through its export, as a host builds it: volumes,
// boxes and faces of both radius sides, the bends' radii, factors and bind
// data, the unbent flat, and the refusals that leave the model as it was.
#include "contourflange/base_contour_flange.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "sheetmetal/sync_mode.h"
#include "tinsmith/zb_api.h"
#include "tinsmith/zb_platform.h"

namespace base_contour_flange_test {

namespace {

using Points = std::vector<std::array<double, 3>>;
using kfix::Ask;

// The export's arguments that the tests vary, with defaults that build a valid flange: 2 thick,
// bend radius 2, run 100 along +y. A test sets the fields it is about and leaves the rest.
struct Request {
  double thickness = 2, radius = 2;
  int extentSide = 2;
  std::array<double, 3> direction{0, 1, 0};
  double distance = 100;
  int extentType = 13;
  int radiusSide = 2;
  double neutralFactor = 0.5;
  int endCode = 44;
  int syncFlag = 0;
  TWSMSyncData **sync = nullptr;
  int *messageId = nullptr;
};

// Fills the arguments that stay the same throughout these tests and returns the export's status: 0
// when built, 900 when refused. On success the profile's tag names the finished solid, so each
// build needs a fresh wire; after a refusal the tag still names the wire.
int32_t Build(QZ_tag_t profile, const Request &r) {
  return ZB_api_base_contour_flange(profile, r.thickness, r.radius, r.extentSide, r.direction[0], r.direction[1],
                                    r.direction[2], r.distance, r.extentType, r.radiusSide, 0, r.neutralFactor,
                                    r.endCode, 77, 44, 0, 0, 0, 0, 0, 0, 0, 0, r.messageId, r.syncFlag, r.sync);
}

// Legs of 50 along x and 30 up z in the plane y = 0, square to the default run, with the one
// corner at (50, 0, 0).
QZ_tag_t LProfile() { return kbt::PolylineWire({{0, 0, 0}, {50, 0, 0}, {50, 0, 30}}); }

// A face whose surface or class cannot be read is passed over without a failure, so callers assert
// the count before they index the result.
std::vector<QZ_tag_t> Cylinders(QZ_tag_t body) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    QZ_class_t k = 0;
    if (!QZ_FACE_ask_surf(f, &surf) && !QZ_ENTITY_ask_class(surf, &k) && k == QZ_CLASS_cyl) out.push_back(f);
  }
  return out;
}

// A failed query is reported but does not stop the test; the caller then gets the zeroed form,
// with radius 0.
QZ_CYL_sf_t Cylinder(QZ_tag_t face) {
  QZ_tag_t surf = 0;
  QZ_CYL_sf_t sf{};
  EXPECT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
  EXPECT_EQ(QZ_CYL_ask(surf, &sf), 0);
  return sf;
}

// The same axis line: parallel axes and each location on the other's line.
bool Coaxial(const QZ_CYL_sf_t &a, const QZ_CYL_sf_t &b) {
  const double *u = a.basis_set.axis.coord, *v = b.basis_set.axis.coord;
  const double *p = a.basis_set.location.coord, *q = b.basis_set.location.coord;
  const double w[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
  // The axes are unit vectors, so this is how far the offset w runs along u; taking that part away
  // leaves the distance square to the axis.
  const double along = w[0] * u[0] + w[1] * u[1] + w[2] * u[2];
  const double off = std::hypot(w[0] - along * u[0], w[1] - along * u[1], w[2] - along * u[2]);
  // The absolute value of the dot product lets axes that point opposite ways count as parallel, as
  // the two faces of a bend need not agree in direction.
  return std::fabs(std::fabs(u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) - 1) < 1e-12 && off < 1e-9;
}

// Returns the words of the first record bound under the contour function's name. No such record
// and a failed query both give an empty vector, so callers check for five words before reading
// one.
std::vector<int> ContourBindData(QZ_tag_t face) {
  std::vector<KrMBindDataRecord> records;
  if (KrMGetBindData(face, &records) < 0) return {};
  for (const KrMBindDataRecord &r : records)
    if (r.bindFunction == "KrMContourBpFun") return r.words;
  return {};
}

// This query reports success by a nonzero result, unlike the exports, which return 0. The factor
// starts at -1 so that a value left unwritten cannot pass for a real one.
double NeutralFactor(QZ_tag_t face) {
  double radius = 0, nf = -1, angle = 0;
  int props = 0, type = 0;
  EXPECT_NE(TWSMGetBendParams(face, &radius, &nf, &angle, &props, &type), 0);
  return nf;
}

TEST(BaseContourFlange, RadiusSidesBuildTheMeasuredSolid) {
  // Radius 0 bends at the smallest radius the library keeps, 2e-6: the inner
  // face's radius on both sides, the outer face's that plus the thickness.
  constexpr double kR0 = 2e-6;
  // The volume is the run of 100 times the section. On side 2 the profile is the inner face, so a
  // corner takes R = 2 off each leg (48 and 28) and the part reaches out to x 52 and z -2. On side
  // 1 it is the outer face, the corner takes R + T = 4 (46 and 26) and the box stays within the
  // profile. The bend adds a quarter annulus, pi / 4 * (16 - 4) = 3 pi.
  struct Case {
    int radiusSide;
    double radius, inner;
    double volume;
    double box[6];
  } cases[] = {
      {2, 2, 2, 100 * (48 * 2 + 28 * 2 + 3 * M_PI), {0, 0, -2, 52, 100, 30}},
      {1, 2, 2, 100 * (46 * 2 + 26 * 2 + 3 * M_PI), {0, 0, 0, 50, 100, 30}},
      {2, 0, kR0, 100 * ((50 - kR0) * 2 + (30 - kR0) * 2 + M_PI / 4 * (4 * kR0 + 4)), {0, 0, -2, 52, 100, 30}},
      {1, 0, kR0, 100 * ((48 - kR0) * 2 + (28 - kR0) * 2 + M_PI / 4 * (4 * kR0 + 4)), {0, 0, 0, 50, 100, 30}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "side " << k.radiusSide << " R " << k.radius);
    const QZ_tag_t profile = LProfile();
    Request r;
    r.radiusSide = k.radiusSide;
    r.radius = k.radius;
    const int32_t built = Build(profile, r);
    ASSERT_EQ(built, 0);
    int type = 0;
    // The solid is asked for under the wire's own tag, because the flange is built into the
    // profile body.
    ASSERT_EQ(QZ_BODY_ask_type(profile, &type), 0);
    EXPECT_EQ(type, QZ_BODY_type_solid_c);
    kfix::ExpectValid(profile);
    EXPECT_NEAR(kfix::Volume(profile), k.volume, 1e-6);
    const QZ_BOX_t box = ktest::Box(profile);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], k.box[i], 1e-7) << i;
    // Two faces on each leg, two bend cylinders, two end faces and one undivided cap at each end
    // of the run: 4 + 2 + 2 + 2.
    EXPECT_EQ(Ask(QZ_BODY_ask_faces, profile).size(), 10u);

    const std::vector<QZ_tag_t> cylinders = Cylinders(profile);
    ASSERT_EQ(cylinders.size(), 2u);
    const QZ_CYL_sf_t a = Cylinder(cylinders[0]), b = Cylinder(cylinders[1]);
    const double inner = std::min(a.radius, b.radius);
    EXPECT_NEAR(inner, k.inner, 1e-12);
    EXPECT_NEAR(std::max(a.radius, b.radius), k.inner + 2, 1e-9);
    EXPECT_TRUE(Coaxial(a, b));
    for (QZ_tag_t c : cylinders) {
      EXPECT_NEAR(NeutralFactor(c), 0.5, 1e-12);
      const std::vector<int> words = ContourBindData(c);
      ASSERT_EQ(words.size(), 5u);
      EXPECT_EQ(words[0], 1);
      EXPECT_EQ(words[1], 1);
      // Exact comparison is sound here, since inner is itself one of the two radii read from these
      // same faces. The third word tells the inner face, 201, from the outer, 202.
      EXPECT_EQ(words[2], Cylinder(c).radius == inner ? 201 : 202);
    }
    int sideFaces = 0;
    for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, profile)) {
      const std::vector<int> words = ContourBindData(f);
      // The size is tested first because faces without contour data give an empty vector.
      if (words.size() == 5 && words[1] == 2) {
        ++sideFaces;
        EXPECT_TRUE(words[2] == 203 || words[2] == 204);
        EXPECT_EQ(words[3], 0);
        EXPECT_EQ(words[4], 0);
      }
    }
    EXPECT_EQ(sideFaces, 2);
  }
}

}  // namespace

namespace {

// Finds a face lying flat at the value on an axis (0 to 2): its box, stored as three minima then
// three maxima, has both bounds there. Returns the first match, or 0 if there is none.
QZ_tag_t PlaneFaceAt(QZ_tag_t body, int axis, double value) {
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
    const QZ_BOX_t box = ktest::Box(f);
    if (std::fabs(box.coord[axis] - value) < 1e-9 && std::fabs(box.coord[axis + 3] - value) < 1e-9) return f;
  }
  return 0;
}

TEST(BaseContourFlange, UnbendsToTheDevelopedLength) {
  const QZ_tag_t profile = LProfile();
  ASSERT_EQ(Build(profile, Request{}), 0);
  // The underside of the first leg, which stays in place while the wall unfolds. It lies at -2
  // because the default side puts the thickness below the profile.
  const QZ_tag_t stationary = PlaneFaceAt(profile, 2, -2);
  ASSERT_TRUE(stationary);
  int32_t *bends = nullptr;
  int32_t count = 0;
  ASSERT_EQ(ZB_api_TWSMGetAllBends(profile, &bends, &count), 0);
  ASSERT_GE(count, 1);
  // The ids are copied so that the array can be released at once, before a later assertion could
  // leave the test.
  const std::vector<int32_t> ids(bends, bends + count);
  free(bends);
  ASSERT_EQ(ZB_api_unbend(profile, stationary, 2, ids.data(), static_cast<uint32_t>(ids.size()), 4, 1, 0, 0), 0);
  const QZ_BOX_t box = ktest::Box(profile);
  // The legs keep their 48 and 28, and the bend unrolls at its neutral radius R + 0.5 T = 3 over a
  // quarter turn, 3 pi / 2, about 80.71 in all.
  EXPECT_NEAR(box.coord[3] - box.coord[0], 48 + 28 + 3 * M_PI / 2, 1e-6);
  EXPECT_NEAR(box.coord[4] - box.coord[1], 100, 1e-9);
  EXPECT_NEAR(box.coord[5] - box.coord[2], 2, 1e-9);
  // Equal to the bent part's volume: at a factor of 0.5 the neutral line runs at mid thickness, so
  // unrolling neither gains nor loses material.
  EXPECT_NEAR(kfix::Volume(profile), 100 * 2 * (48 + 28 + 3 * M_PI / 2), 1e-5);
}

}  // namespace

namespace {

// A profile turning the two ways: 10202 then 10201 for the run along +y.
QZ_tag_t ZProfile(double middle) {
  // The corners turn opposite ways, so whichever side the material takes, one corner sets back R
  // and the other R + T. With both at 1 that is 3 of the middle run: a run of 3 leaves nothing
  // between the bends, 3.5 leaves 0.5.
  return kbt::PolylineWire({{0, 0, 10}, {0, 0, 0}, {middle, 0, 0}, {middle, 0, -10}});
}
// Both corners turn the same way, so their setbacks are equal: 2 + 2 uses up the base of 4 with
// the material inside, while 1 + 1 outside leaves 2.
QZ_tag_t Channel() { return kbt::PolylineWire({{0, 0, 30}, {0, 0, 0}, {4, 0, 0}, {4, 0, 30}}); }

TEST(BaseContourFlange, ProfilesBuildOrAreRefusedWithTheModelUnchanged) {
  struct Case {
    const char *name;
    // A maker rather than a tag, so that each case gets its own wire at the time it runs.
    QZ_tag_t (*profile)();
    double thickness, radius;
    int radiusSide;
    bool builds;
    double distance = 100;
  } cases[] = {
      {"channel, material inside: setbacks 2 + 2 on 4", Channel, 1, 1, 1, false},
      {"channel, material outside", Channel, 1, 1, 2, true},
      {"Z of 3: setbacks 1 + 2", [] { return ZProfile(3); }, 1, 1, 1, false},
      {"Z of 3, other side: 2 + 1", [] { return ZProfile(3); }, 1, 1, 2, false},
      {"Z of 3.5", [] { return ZProfile(3.5); }, 1, 1, 1, true},
      {"Z of 3.5, other side", [] { return ZProfile(3.5); }, 1, 1, 2, true},
      {"collinear segments",
       [] {
         return kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {20, 0, 9}});
       },
       1, 1, 2, false},
      {"thickness 1e-8", LProfile, 1e-8, 2, 2, false},
      // A thickness or run within the smallest size built a part whose rebend could not part its faces.
      {"thickness 1e-5", LProfile, 1e-5, 2, 2, false},
      {"thickness 2e-5", LProfile, 2e-5, 2, 2, true},
      {"run 1e-5", LProfile, 2, 2, 2, false, 1e-5},
      {"run 2e-5", LProfile, 2, 2, 2, true, 2e-5},
      {"closed profile",
       [] {
         return kbt::PolylineWire({{0, 0, 0}, {50, 0, 0}, {50, 0, 30}, {0, 0, 0}});
       },
       2, 2, 2, false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const QZ_tag_t profile = k.profile();
    // Taken before the build, as the build works on this very body.
    const snap::Part before = snap::Take(profile);
    Request r;
    r.thickness = k.thickness;
    r.radius = k.radius;
    r.radiusSide = k.radiusSide;
    r.distance = k.distance;
    const int32_t status = Build(profile, r);
    if (k.builds) {
      EXPECT_EQ(status, 0);
      int type = 0;
      ASSERT_EQ(QZ_BODY_ask_type(profile, &type), 0);
      EXPECT_EQ(type, QZ_BODY_type_solid_c);
    } else {
      // The export answers these refusals with one code; the reasons behind them are told apart in
      // FailuresCarryTheirOwnCodes.
      EXPECT_EQ(status, 900);
      EXPECT_EQ(snap::Diff(before, snap::Take(profile)), "");
    }
  }
  EXPECT_EQ(Build(0, Request{}), 900);
}

// Kept at namespace scope so that the record's pointer to it is still good after Params has
// returned.
const double kAlongY[3] = {0, 1, 0};

// The flange's own record for a run of the distance along +y.
TWSMContourFlangeParams Params(QZ_tag_t profile, double thickness, double radius, int radiusSide,
                               double distance = 100) {
  // Cleared first, so the fields not set below are zero. The values set match the defaults of
  // Request.
  TWSMContourFlangeParams params{};
  params.profile = profile;
  params.thickness = thickness;
  params.bendRadius = radius;
  params.extentSide = 2;
  params.direction = kAlongY;
  params.extentDistance = distance;
  params.extentType = 13;
  params.radiusSide = radiusSide;
  params.neutralFactor = 0.5;
  params.endExtensionCode = 44;
  return params;
}

// Calls the flange directly instead of through the export, whose single 900 would hide the code
// being checked.
int Status(const TWSMContourFlangeParams &params) {
  PartOutcome outcome;
  return TWSMBaseContourFlange(&outcome, params).GetStatus();
}

TEST(BaseContourFlange, FailuresCarryTheirOwnCodes) {
  struct Case {
    const char *name;
    QZ_tag_t (*profile)();
    double thickness, radius;
    int radiusSide;
    // The expected codes are written as hex literals too large for an int, hence the casts to
    // match the signed status.
    int status;
  } cases[] = {
      {"channel, material inside", Channel, 1, 1, 1, static_cast<int>(0x807B0001)},
      {"Z of 3", [] { return ZProfile(3); }, 1, 1, 2, static_cast<int>(0x807B0001)},
      {"collinear",
       [] {
         return kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
       },
       1, 1, 2, static_cast<int>(0x807B006B)},
      {"fold back",
       [] {
         // The second segment runs back over the first, from x 10 to 5. It is parallel like the
         // collinear case but reversed, and gets a different code.
         return kbt::PolylineWire({{0, 0, 0}, {10, 0, 0}, {5, 0, 0}});
       },
       1, 1, 2, static_cast<int>(0x80004005)},
      {"thickness 1e-8", LProfile, 1e-8, 2, 2, static_cast<int>(0x80070057)},
      {"closed",
       [] {
         return kbt::PolylineWire({{0, 0, 0}, {50, 0, 0}, {50, 0, 30}, {0, 0, 0}});
       },
       2, 2, 2, static_cast<int>(0x80004005)},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Status(Params(k.profile(), k.thickness, k.radius, k.radiusSide)), k.status);
  }
  // A thickness or a run within the smallest size is refused as an argument; just above, the
  // flange's own check passes.
  EXPECT_EQ(Status(Params(LProfile(), 1e-5, 2, 2)), static_cast<int>(0x80070057));
  EXPECT_EQ(Status(Params(LProfile(), 2, 2, 2, 1e-5)), static_cast<int>(0x80070057));
  // Asks only that the argument code is gone just above the limit; the test does not settle
  // whether these build.
  EXPECT_NE(Status(Params(LProfile(), 2e-5, 2, 2)), static_cast<int>(0x80070057));
  EXPECT_NE(Status(Params(LProfile(), 2, 2, 2, 2e-5)), static_cast<int>(0x80070057));
}

TEST(BaseContourFlange, ArcOfTheThicknessOnTheMaterialSideIsRefused) {
  // A line running into a quarter circle of radius 2 (the thickness) and on up: the arc's centre
  // lies above the first line, where side 1 puts the material.
  auto bend = [] {
    // The line ends at (10, 0, 0), where the circle starts: its centre (10, 0, 2) plus 2 along -z.
    // A quarter turn about -y leads to (12, 0, 2), where the second line goes up, so the wire is
    // smooth at both joints.
    QZ_LINE_sf_t l1{{{{0, 0, 0}}, {{1, 0, 0}}}}, l2{{{{12, 0, 2}}, {{0, 0, 1}}}};
    QZ_CIRCLE_sf_t c{{{{10, 0, 2}}, {{0, -1, 0}}, {{0, 0, -1}}}, 2};
    QZ_tag_t curves[3];
    EXPECT_EQ(QZ_LINE_create(&l1, &curves[0]), 0);
    EXPECT_EQ(QZ_CIRCLE_create(&c, &curves[1]), 0);
    EXPECT_EQ(QZ_LINE_create(&l2, &curves[2]), 0);
    // Lines are bounded by length and the circle by angle in radians.
    const QZ_INTERVAL_t bounds[3] = {{{0, 10}}, {{0, M_PI / 2}}, {{0, 10}}};
    QZ_tag_t wire = 0;
    EXPECT_EQ(QZ_CURVE_make_wire_body(3, curves, bounds, &wire), 0);
    return wire;
  };
  // Offsetting the arc by the thickness towards its centre would leave a radius of 2 - 2 = 0,
  // which is no bend face.
  EXPECT_EQ(Status(Params(bend(), 2, 1, 1, 10)), static_cast<int>(0x807B0002));
  // On the other side the arc is the inner face of its bend: it builds, 2 thick about radius 2.
  const QZ_tag_t built = bend();
  ASSERT_EQ(Status(Params(built, 2, 1, 2, 10)), 0);
  // The section is two legs of 10 by 2 and a quarter annulus of radii 2 and 4. The arc drawn in
  // the profile sets the bend; the requested bend radius of 1 does not enter.
  EXPECT_NEAR(kfix::Volume(built), 10 * (10 * 2 + 10 * 2 + M_PI / 4 * (16 - 4)), 1e-6);
}

TEST(BaseContourFlange, NeutralFactorOnBothBendFaces) {
  // The factor 0.44 differs from the default, so the first case shows that the requested value
  // reaches the faces.
  struct Case {
    double radius, nf, inner, outer;
  } cases[] = {{2, 0.44, 2, 4}, {1, 0.5, 1, 3}};
  for (const Case &k : cases) {
    const QZ_tag_t profile = LProfile();
    Request r;
    r.radius = k.radius;
    r.neutralFactor = k.nf;
    ASSERT_EQ(Build(profile, r), 0);
    const std::vector<QZ_tag_t> cylinders = Cylinders(profile);
    ASSERT_EQ(cylinders.size(), 2u);
    const double a = Cylinder(cylinders[0]).radius, b = Cylinder(cylinders[1]).radius;
    EXPECT_NEAR(std::min(a, b), k.inner, 1e-12);
    EXPECT_NEAR(std::max(a, b), k.outer, 1e-9);
    for (QZ_tag_t c : cylinders) EXPECT_NEAR(NeutralFactor(c), k.nf, 1e-12);
  }
}

TEST(BaseContourFlange, HistoryFreeEntryClearsItsFlagAndMarksEdgesOnce) {
  int message = 0;
  Request r;
  // Far below the smallest run, so the call fails after sync mode was asked for; the message id
  // must then be written and the mode be off again.
  r.distance = 1e-8;
  r.syncFlag = 1;
  r.messageId = &message;
  const QZ_tag_t profile = LProfile();
  const snap::Part before = snap::Take(profile);
  EXPECT_EQ(Build(profile, r), 900);
  EXPECT_EQ(message, 4708);
  EXPECT_EQ(TWSMIsSyncMode(), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(profile)), "");

  // Without a sync record the flange is built and the edges beside its bends are marked.
  r.distance = 100;
  // The same wire serves again because the refusal left it unchanged.
  ASSERT_EQ(Build(profile, r), 0);
  EXPECT_EQ(TWSMIsSyncMode(), 0);
  QZ_tag_t def = 0;
  ASSERT_EQ(QZ_ATTDEF_find("RMB/ZIRA_EDGE_NO_MERGE", &def), 0);
  ASSERT_TRUE(def);
  int marked = 0;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, profile)) {
    int n = 0;
    QZ_tag_t *attribs = nullptr;
    ASSERT_EQ(QZ_ENTITY_ask_attribs(e, def, &n, &attribs), 0);
    QZ_MEMORY_free(attribs);
    // One mark at most on an edge, even where it could be reached from more than one face.
    EXPECT_LE(n, 1);
    marked += n;
  }
  // The four straight edges between the end faces and the caps beside the two bend faces.
  EXPECT_GT(marked, 0);
  // The build has already marked these edges, so a second pass must succeed and add nothing; the
  // recount below proves it.
  EXPECT_EQ(TWSMMarkBendSideEdgesNoMerge(profile), 0);
  int again = 0;
  for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, profile)) {
    int n = 0;
    QZ_tag_t *attribs = nullptr;
    ASSERT_EQ(QZ_ENTITY_ask_attribs(e, def, &n, &attribs), 0);
    QZ_MEMORY_free(attribs);
    again += n;
  }
  EXPECT_EQ(again, marked);

  // With a sync record the flange is built and the record handed back, the flag cleared.
  TWSMSyncData *sync = nullptr;
  r.sync = &sync;
  // A fresh wire, since the first profile is a solid by now.
  const QZ_tag_t other = LProfile();
  EXPECT_EQ(Build(other, r), 0);
  EXPECT_NE(sync, nullptr);
  EXPECT_EQ(TWSMIsSyncMode(), 0);
  // The record belongs to the caller. The checks since the build do not end the test when they
  // fail, so this release is reached.
  ZBFreeSyncData(&sync);
}

}  // namespace

namespace {

// The profile lies at y = 0 and the direction is +y: side 2 runs along it, side 1 against it, and
// side 3 splits the distance, 50 each way.
TEST(BaseContourFlange, RunSidesPlaceTheFlange) {
  struct Case {
    int extentSide;
    double y0, y1;
  } cases[] = {{2, 0, 100}, {1, -100, 0}, {3, -50, 50}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.extentSide);
    const QZ_tag_t profile = LProfile();
    Request r;
    r.extentSide = k.extentSide;
    ASSERT_EQ(Build(profile, r), 0);
    const QZ_BOX_t box = ktest::Box(profile);
    EXPECT_NEAR(box.coord[1], k.y0, 1e-9);
    EXPECT_NEAR(box.coord[4], k.y1, 1e-9);
    // The same volume on each side: the side shifts the run but does not lengthen it, so side 3 is
    // 100 long in all, not 200.
    EXPECT_NEAR(kfix::Volume(profile), 100 * (48 * 2 + 28 * 2 + 3 * M_PI), 1e-6);
  }
}

}  // namespace

}  // namespace base_contour_flange_test
