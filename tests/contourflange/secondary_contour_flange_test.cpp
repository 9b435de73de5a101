// The secondary contour flange through its export, as a host builds it on the top edge of a tab:
// volumes and bends of square, two-segment, leaning, bendless and mirrored flanges, their flat
// lengths through the unbend, and the refusals that leave the tab as it was.
#include "contourflange/secondary_contour_flange.h"

#include <gtest/gtest.h>
#include <qz/qz.h>

#include <array>
#include <cstdlib>
#include <string>
#include <cmath>
#include <vector>

#include "contour_test_parts.h"
#include "kernel_fixtures.h"
#include "base/part_outcome.h"
#include "model_snapshot.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "tinsmith/zb_api.h"
#include "tinsmith/zb_platform.h"

namespace secondary_contour_flange_test {

namespace {

using Points = std::vector<std::array<double, 3>>;
using cftest::Cylinders;
using cftest::EdgeBetween;
using cftest::Tab;
using kfix::Ask;

QZ_tag_t Profile(const Points &points) { return cftest::SegmentedProfile(points); }

// The export reports a failed flange as one code, 900. Tests that need the exact status call the
// inner entry through Direct.
constexpr int kBuilt = 0, kRefused = 900;

// The defaults ask for a flange along +x, 200 long, which covers the tab's whole edge from x =
// -100 to 100. A test changes just the fields its case is about.
struct Request {
  double thickness = 2, radius = 2;
  int extentSide = 2;
  std::array<double, 3> direction{1, 0, 0};
  double length = 200;
  int extentType = 13;
  double neutralFactor = 0.5;
  int reliefType = 51;
  double reliefWidth = 2, reliefDepth = 2;
  int flangeType = 56;
  int endCode = 44;
  int version = 8;
};

int32_t Build(QZ_tag_t body, QZ_tag_t profile, QZ_tag_t edge, const Request &r) {
  return ZB_api_secondary_contour_flange(body, profile, edge, r.thickness, r.radius, 0, r.extentSide, r.direction[0],
                                         r.direction[1], r.direction[2], r.length, r.extentType, 0, r.neutralFactor,
                                         r.reliefType, r.reliefWidth, r.reliefDepth, r.flangeType, r.endCode, 76, 76,
                                         0, 0, 0, 0, 0, 0, 0, r.version, 0, nullptr, 0, nullptr);
}

struct BendFace {
  double radius = 0, nf = 0, angle = 0;
  int props = 0;
  double axisY = 0, axisZ = 0;
};

std::vector<BendFace> Bends(QZ_tag_t body) {
  std::vector<BendFace> out;
  for (QZ_tag_t f : Cylinders(body)) {
    BendFace b;
    int type = 0;
    EXPECT_NE(TWSMGetBendParams(f, &b.radius, &b.nf, &b.angle, &b.props, &type), 0);
    QZ_tag_t surf = 0;
    QZ_CYL_sf_t cyl{};
    EXPECT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
    EXPECT_EQ(QZ_CYL_ask(surf, &cyl), 0);
    // Replaces the recorded radius with the one measured on the cylinder, so later radius checks
    // test the geometry. The neutral factor, angle and property bits stay as recorded on the face.
    b.radius = cyl.radius;
    b.axisY = cyl.basis_set.location.coord[1];
    b.axisZ = cyl.basis_set.location.coord[2];
    out.push_back(b);
  }
  return out;
}

// The flat length across the connect edge after unbending every bend from the face at z = 0 (or
// the given stationary face); the run along x stays 200 (or the given length).
double FlatLength(QZ_tag_t body, QZ_tag_t stationary, double run) {
  // The list is allocated by the call and has to be freed here, so it is copied into ids first.
  int32_t *bends = nullptr;
  int32_t count = 0;
  EXPECT_EQ(ZB_api_TWSMGetAllBends(body, &bends, &count), 0);
  const std::vector<int32_t> ids(bends, bends + count);
  free(bends);
  EXPECT_EQ(ZB_api_unbend(body, stationary, 2, ids.data(), static_cast<uint32_t>(ids.size()), 4, 1, 0, 0), 0);
  const QZ_BOX_t box = ktest::Box(body);
  // The box alone would not show a gap or a leftover bend. A volume equal to run times 2 times
  // width does: the result must fill its box as one flat plate of thickness 2.
  EXPECT_NEAR(box.coord[3] - box.coord[0], run, 1e-9);
  EXPECT_NEAR(box.coord[5] - box.coord[2], 2, 1e-7);
  EXPECT_NEAR(kfix::Volume(body), run * 2 * (box.coord[4] - box.coord[1]), 1e-5);
  return box.coord[4] - box.coord[1];
}

// Both z limits of the box must equal z, which keeps only faces lying flat at that height. The y
// extent above 100 picks the large tab face, which still measures 148 after the bend is set back,
// and passes over narrow ones. Returns 0 when nothing fits.
QZ_tag_t FaceAtZ(QZ_tag_t body, double z) {
  for (QZ_tag_t f : Ask(QZ_BODY_ask_faces, body)) {
    const QZ_BOX_t box = ktest::Box(f);
    if (std::fabs(box.coord[2] - z) < 1e-9 && std::fabs(box.coord[5] - z) < 1e-9 && box.coord[4] - box.coord[1] > 100)
      return f;
  }
  return 0;
}

const double kSqrt3 = std::sqrt(3.0);

TEST(SecondaryContourFlange, FlangesOnTheTopEdgeMeasure) {
  // The tab is 200 x 150 x 2. For the straight flange the bend takes 2 off the tab, leaving 148,
  // and the wall keeps 36 above z = 4: (148 + 36) x 400 = 73600. The quarter ring between radii 2
  // and 4 has area 3 pi, which times 200 is 600 pi. Laid flat, the bend counts at radius 2 + 0.5 x
  // 2 = 3 over a quarter turn, which is 1.5 pi.
  struct Case {
    const char *name;
    Points profile;
    int version, flangeType;
    double neutralFactor;
    double volume;
    int bends;           // bend faces (two per bend)
    // This is the angle between the two sides, not the turn. Leaning 30 degrees out turns the
    // sheet by 60, recorded as 120 degrees. The setback is then 2 tan 30 = 2 / sqrt 3 on both
    // sides, so the flats are 150 + 40 - 4 / sqrt 3 and the bend lays out to 3 x pi / 3 = pi.
    double bendAngle;    // of the new bend
    // Up and over has flats of 148, 34 and 18, together 200, and two bends. With a neutral factor
    // of 0.44 a bend lays out to (2 + 0.88) x pi / 2, so both add 2.88 pi.
    double flat;         // across the edge after unbending; 0: not unbent here
  } cases[] = {
      {"straight up", {{-100, -75, 2}, {-100, -75, 40}}, 8, 56, 0.5, 73600 + 600 * M_PI, 2,
       M_PI / 2, 148 + 1.5 * M_PI + 36},
      {"straight up, version 4", {{-100, -75, 2}, {-100, -75, 40}}, 4, 56, 0.5, 73600 + 600 * M_PI, 2, M_PI / 2, 0},
      {"straight up, type 54", {{-100, -75, 2}, {-100, -75, 40}}, 8, 54, 0.5, 73600 + 600 * M_PI, 2, M_PI / 2, 0},
      {"straight up, type 55", {{-100, -75, 2}, {-100, -75, 40}}, 8, 55, 0.5, 73600 + 600 * M_PI, 2, M_PI / 2, 0},
      {"straight up, type 142", {{-100, -75, 2}, {-100, -75, 40}}, 8, 142, 0.5, 73600 + 600 * M_PI, 2, M_PI / 2,
       0},
      {"up and over", {{-100, -75, 2}, {-100, -75, 40}, {-100, -55, 40}}, 8, 56, 0.5, 80000 + 1200 * M_PI, 4,
       M_PI / 2, 0},
      {"up and over, NF 0.44", {{-100, -75, 2}, {-100, -75, 40}, {-100, -55, 40}}, 8, 56, 0.44, 80000 + 1200 * M_PI,
       4, M_PI / 2, 200 + 2.88 * M_PI},
      {"leaning 30 degrees out", {{-100, -75, 2}, {-100, -95, 2 + 20 * kSqrt3}}, 8, 56, 0.5,
       76000 + 400 * M_PI - 1600 / kSqrt3, 2, 2 * M_PI / 3, 190 - 4 / kSqrt3 + M_PI},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const QZ_tag_t tab = Tab();
    const QZ_tag_t edge = EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
    ASSERT_NE(edge, 0);
    Request r;
    r.version = k.version;
    r.flangeType = k.flangeType;
    r.neutralFactor = k.neutralFactor;
    ASSERT_EQ(Build(tab, Profile(k.profile), edge, r), kBuilt);
    kfix::ExpectValid(tab);
    EXPECT_NEAR(kfix::Volume(tab), k.volume, 1e-6);
    const QZ_BOX_t box = ktest::Box(tab);
    EXPECT_NEAR(box.coord[0], -100, 1e-9);
    EXPECT_NEAR(box.coord[3], 100, 1e-9);
    EXPECT_NEAR(box.coord[2], 0, 1e-9);
    const std::vector<BendFace> bends = Bends(tab);
    ASSERT_EQ(static_cast<int>(bends.size()), k.bends);
    for (const BendFace &b : bends) EXPECT_NEAR(b.nf, k.neutralFactor, 1e-12);
    // The new bend: radii 2 and 4 about one axis, inner and outer.
    int inner = 0, outer = 0;
    // Radius and property bit have to agree: 0x2 goes with radius 2 and 0x4 with radius 4. Up and
    // over has two bends of the same angle, so the counts are lower limits.
    for (const BendFace &b : bends) {
      if (std::fabs(b.angle - k.bendAngle) > 1e-9) continue;
      if (std::fabs(b.radius - 2) < 1e-9 && (b.props & 0x2)) ++inner;
      if (std::fabs(b.radius - 4) < 1e-9 && (b.props & 0x4)) ++outer;
    }
    EXPECT_GE(inner, 1);
    EXPECT_GE(outer, 1);
    // Unbending flattens the tab itself, so it has to follow the checks on the bent shape.
    if (k.flat > 0) {
      EXPECT_NEAR(FlatLength(tab, FaceAtZ(tab, 0), 200), k.flat, 1e-6);
    }
  }
}

TEST(SecondaryContourFlange, SquareFlangeBendsAboutTheSetBackAxis) {
  const QZ_tag_t tab = Tab();
  const QZ_tag_t edge = EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
  ASSERT_EQ(Build(tab, Profile({{-100, -75, 2}, {-100, -75, 40}}), edge, Request{}), kBuilt);
  const QZ_BOX_t box = ktest::Box(tab);
  // The wall's inner face stands on the profile at y = -75 and its outer one 2 further out at -77.
  // An inner radius of 2 puts the axis at y = -73, and 2 above the top face at z = 4.
  const double expected[6] = {-100, -77, 0, 100, 75, 40};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], expected[i], 1e-7) << i;
  const std::vector<BendFace> bends = Bends(tab);
  ASSERT_EQ(bends.size(), 2u);
  for (const BendFace &b : bends) {
    EXPECT_NEAR(b.axisY, -73, 1e-9);
    EXPECT_NEAR(b.axisZ, 4, 1e-9);
    EXPECT_EQ(b.props & 0x6, b.radius < 3 ? 0x2 : 0x4);
  }
}

TEST(SecondaryContourFlange, BendlessMirroredAndRelievedFlanges) {
  // Without a bend the flange just adds 30 x 200 x 2 = 12000 to the tab's 60000. The half-edge
  // case cuts 2 x 100 x 2 = 400 from the tab and adds a wall of 36 x 100 x 2 = 7200, giving 66800,
  // plus half the full bend volume, 300 pi. The rip relief takes nothing from this figure beyond
  // the wider tolerance of 1e-3.
  struct Case {
    const char *name;
    std::array<double, 3> edgeA, edgeB;
    Points profile;
    double length;
    int reliefType, version;
    double volume, tolerance;
    double box[6];
  } cases[] = {
      {"along -y: no bend", {-100, -75, 2}, {100, -75, 2}, {{-100, -75, 2}, {-100, -105, 2}}, 200, 51, 8, 72000,
       1e-6, {-100, -105, 0, 100, 75, 2}},
      {"along -y, version 4", {-100, -75, 2}, {100, -75, 2}, {{-100, -75, 2}, {-100, -105, 2}}, 200, 51, 4, 72000,
       1e-6, {-100, -105, 0, 100, 75, 2}},
      {"down from the bottom edge", {-100, -75, 0}, {100, -75, 0}, {{-100, -75, 0}, {-100, -75, -38}}, 200, 51, 8,
       73600 + 600 * M_PI, 1e-6, {-100, -77, -38, 100, 75, 2}},
      {"half the edge, rip relief", {-100, -75, 2}, {100, -75, 2}, {{-50, -75, 2}, {-50, -75, 40}}, 100, 53, 8,
       66800 + 300 * M_PI, 1e-3, {-100, -77, 0, 100, 75, 40}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const QZ_tag_t tab = Tab();
    const QZ_tag_t edge = EdgeBetween(tab, k.edgeA, k.edgeB);
    ASSERT_NE(edge, 0);
    Request r;
    r.length = k.length;
    r.reliefType = k.reliefType;
    r.version = k.version;
    ASSERT_EQ(Build(tab, Profile(k.profile), edge, r), kBuilt);
    kfix::ExpectValid(tab);
    EXPECT_NEAR(kfix::Volume(tab), k.volume, k.tolerance);
    const QZ_BOX_t box = ktest::Box(tab);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(box.coord[i], k.box[i], 1e-7) << i;
  }
}

// The inner entry with the request's values: the status the export turns into 900.
int Direct(QZ_tag_t body, QZ_tag_t profile, QZ_tag_t edge, const Request &r) {
  int part = body;
  const double direction[3] = {r.direction[0], r.direction[1], r.direction[2]};
  TWSMSecondaryContourFlangeParams params = cftest::SquareFlangeParams(&part, profile, edge, direction);
  params.thickness = r.thickness;
  params.bendRadius = r.radius;
  params.extentSide = r.extentSide;
  params.extentLength = r.length;
  params.extentType = r.extentType;
  params.neutralFactor = r.neutralFactor;
  params.reliefType = r.reliefType;
  params.reliefWidth = r.reliefWidth;
  params.reliefDepth = r.reliefDepth;
  params.flangeType = r.flangeType;
  params.endExtensionCode = r.endCode;
  params.computeVersion = static_cast<unsigned>(r.version);
  PartOutcome outcome;
  return TWSMSecondaryContourFlange(&outcome, params).GetStatus();
}

// A quarter of an ellipse in x = -100 from the top edge up to (-100, -65, 22).
QZ_tag_t EllipseProfile() {
  // The major axis of 20 points along +z and the minor one of 10 along y, about the centre (-100,
  // -65, 2). The parameter 1.5 pi gives the start (-100, -75, 2) on the edge, and 2 pi gives the
  // end at z = 22.
  const QZ_ELLIPSE_sf_t sf{{{{-100, -65, 2}}, {{-1, 0, 0}}, {{0, 0, 1}}}, 20, 10};
  QZ_tag_t ellipse = 0, body = 0;
  EXPECT_EQ(QZ_ELLIPSE_create(&sf, &ellipse), 0);
  const QZ_tag_t edge = kbt::WireEdge(ellipse, 1.5 * M_PI, 2 * M_PI);
  EXPECT_EQ(KrMMNKRSetSegmentId(0, edge, 1, 0), 0);
  EXPECT_EQ(QZ_EDGE_ask_body(edge, &body), 0);
  return body;
}

constexpr int kInvalidArg = static_cast<int>(0x80070057u), kFail = static_cast<int>(0x80004005u);

TEST(SecondaryContourFlange, RefusalsLeaveThePartAsItWas) {
  struct Case {
    const char *name;
    // A function and not a tag, because the profile is made twice per case: once for the export
    // and once for the inner entry.
    QZ_tag_t (*profile)();
    double thickness;
    int flangeType, version;
    bool curvedEdge;
    int status;
    double length = 200;
  } cases[] = {
      {"thickness 1e-8", [] { return Profile({{-100, -75, 2}, {-100, -75, 40}}); }, 1e-8, 56, 8, false, kInvalidArg},
      // Within the smallest size the flange was built, laid flat, and its rebend could not part its faces.
      {"thickness 1e-5", [] { return Profile({{-100, -75, 2}, {-100, -75, 40}}); }, 1e-5, 56, 8, false, kInvalidArg},
      {"run 1e-5", [] { return Profile({{-100, -75, 2}, {-100, -75, 40}}); }, 2, 56, 8, false, kInvalidArg, 1e-5},
      {"thickness NaN", [] { return Profile({{-100, -75, 2}, {-100, -75, 40}}); }, std::nan(""), 56, 8, false,
       kInvalidArg},
      {"flange type 57", [] { return Profile({{-100, -75, 2}, {-100, -75, 40}}); }, 2, 57, 8, false, kInvalidArg},
      {"profile on neither layer's edge", [] { return Profile({{-100, -40, 2}, {-100, -40, 40}}); }, 2, 56, 8, false,
       static_cast<int>(0x807B0066u)},
      {"fold back of two segments", [] { return Profile({{-100, -75, 2}, {-100, -65, 2}, {-100, -65, 10}}); }, 2, 56,
       8, false, static_cast<int>(0x807B0067u)},
      {"ellipse", EllipseProfile, 2, 56, 8, false, kInvalidArg},
      {"curved connect edge at version 7", [] { return Profile({{5, 0, 2}, {5, 0, 40}}); }, 2, 56, 7, true, kFail},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    // The curved case uses a cylinder of radius 5 and height 2. The edge with z above 1 is its top
    // circle, where the profile starts at (5, 0, 2).
    const QZ_tag_t part = k.curvedEdge ? kfix::MakeCylinder(5, 2) : Tab();
    QZ_tag_t edge = 0;
    if (k.curvedEdge) {
      for (QZ_tag_t e : Ask(QZ_BODY_ask_edges, part))
        if (ktest::Box(e).coord[2] > 1) edge = e;
    } else {
      edge = EdgeBetween(part, {-100, -75, 2}, {100, -75, 2});
    }
    ASSERT_NE(edge, 0);
    Request r;
    r.thickness = k.thickness;
    r.flangeType = k.flangeType;
    r.version = k.version;
    r.length = k.length;
    const snap::Part before = snap::Take(part);
    // The snapshot is compared before Direct runs, since the inner entry can leave changes behind
    // when it fails; only the export's refusal is held to leave the part as it was.
    EXPECT_EQ(Build(part, k.profile(), edge, r), kRefused);
    EXPECT_EQ(snap::Diff(before, snap::Take(part)), "");
    // Googletest permits one stderr capture at a time, so the text is fetched in every case, even
    // where it is not looked at.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Direct(part, k.profile(), edge, r), k.status);
    const std::string printed = testing::internal::GetCapturedStderr();
    if (k.status == static_cast<int>(0x807B0066u)) {
      EXPECT_NE(printed.find("Cannot compute ConnectPoint \n"), std::string::npos);
    }
  }
}

// The kernel refusing the final union (status 547) is the flange's own failure, 0x807B003D; the
// export leaves the part as it was.
TEST(SecondaryContourFlange, RefusedFinalUnionHasItsOwnStatus) {
  // The final union is the last boolean of the build: the kernel is armed to refuse the n-th
  // call, counting up until a build passes them all.
  int last = 0, calls = 0;
  // If a build makes three booleans, n = 0, 1 and 2 refuse one each and n = 3 passes. Then last
  // holds the status of the third refusal and calls is 3, so calls - 1 arms the final union in the
  // steps below. A new tab is used each time because a refused build may leave it changed.
  for (int n = 0; n < 40; ++n) {
    const QZ_tag_t tab = Tab();
    const QZ_tag_t edge = EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
    ASSERT_EQ(QZ_TEST_fail_after("QZ_BODY_boolean", n, 547), 0);
    const int status = Direct(tab, Profile({{-100, -75, 2}, {-100, -75, 40}}), edge, Request{});
    // Cleared before the status is looked at: a build that passed never used up the armed failure,
    // and it would hit a later boolean.
    ASSERT_EQ(QZ_TEST_clear_failures(), 0);
    if (status == 0) break;
    last = status;
    calls = n + 1;
  }
  ASSERT_GE(calls, 1);
  EXPECT_EQ(last, static_cast<int>(0x807B003Du));
  // The refused union leaves nominal curves allowed on the part; a built flange gives the part
  // its state back.
  {
    const QZ_tag_t refused = Tab();
    const QZ_tag_t edge = EdgeBetween(refused, {-100, -75, 2}, {100, -75, 2});
    ASSERT_EQ(QZ_TEST_fail_after("QZ_BODY_boolean", calls - 1, 547), 0);
    EXPECT_EQ(Direct(refused, Profile({{-100, -75, 2}, {-100, -75, 40}}), edge, Request{}),
              static_cast<int>(0x807B003Du));
    ASSERT_EQ(QZ_TEST_clear_failures(), 0);
    int state = 0;
    ASSERT_EQ(QZ_BODY_ask_curve_nmnl_state(refused, &state), 0);
    EXPECT_EQ(state, QZ_BODY_curve_nmnl_on_c);
    const QZ_tag_t built = Tab();
    // The state has to be off at the start, or finding it off at the end would prove nothing about
    // it being given back.
    ASSERT_EQ(QZ_BODY_ask_curve_nmnl_state(built, &state), 0);
    ASSERT_EQ(state, QZ_BODY_curve_nmnl_off_c);
    EXPECT_EQ(Direct(built, Profile({{-100, -75, 2}, {-100, -75, 40}}),
                     EdgeBetween(built, {-100, -75, 2}, {100, -75, 2}), Request{}),
              0);
    ASSERT_EQ(QZ_BODY_ask_curve_nmnl_state(built, &state), 0);
    EXPECT_EQ(state, QZ_BODY_curve_nmnl_off_c);
  }
  const QZ_tag_t tab = Tab();
  const QZ_tag_t edge = EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
  const snap::Part before = snap::Take(tab);
  ASSERT_EQ(QZ_TEST_fail_after("QZ_BODY_boolean", calls - 1, 547), 0);
  EXPECT_EQ(Build(tab, Profile({{-100, -75, 2}, {-100, -75, 40}}), edge, Request{}), kRefused);
  ASSERT_EQ(QZ_TEST_clear_failures(), 0);
  EXPECT_EQ(snap::Diff(before, snap::Take(tab)), "");
}

// History-free through the export: without a record the flange is built as in the plain
// request; a record asks for the relations data model, which is not built yet: 900, the record
// freed and the tab as it was.
TEST(SecondaryContourFlange, HistoryFreeThroughTheExport) {
  // The arguments are those of Build with a default request, except that the value before the
  // record is 1 and not 0. A null sync means no record is wanted.
  const auto build = [](QZ_tag_t tab, TWSMSyncData **sync) {
    const QZ_tag_t edge = EdgeBetween(tab, {-100, -75, 2}, {100, -75, 2});
    const QZ_tag_t profile = Profile({{-100, -75, 2}, {-100, -75, 40}});
    return ZB_api_secondary_contour_flange(tab, profile, edge, 2, 2, 0, 2, 1, 0, 0, 200, 13, 0, 0.5, 51, 2, 2, 56, 44,
                                           76, 76, 0, 0, 0, 0, 0, 0, 0, 8, 0, nullptr, 1, sync);
  };
  const QZ_tag_t tab = Tab();
  ASSERT_EQ(build(tab, nullptr), kBuilt);
  EXPECT_NEAR(kfix::Volume(tab), 73600 + 600 * M_PI, 1e-6);
  // With a record the flange is built the same and the record handed back.
  const QZ_tag_t other = Tab();
  // Starts as null so that the later check shows the export filled it in. The caller owns the
  // record and frees it with ZBFreeSyncData.
  TWSMSyncData *sync = nullptr;
  EXPECT_EQ(build(other, &sync), kBuilt);
  EXPECT_NE(sync, nullptr);
  EXPECT_NEAR(kfix::Volume(other), 73600 + 600 * M_PI, 1e-6);
  ZBFreeSyncData(&sync);
}

}  // namespace

}  // namespace secondary_contour_flange_test
