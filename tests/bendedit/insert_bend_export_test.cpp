// The inserted bend through its export on a tab 200 x 150 x 2 (x 0..200, y 0..150, z 0..2) with
// the profile a line across the part at x = 100; R 2, T 2, NF 0.5, profile in the middle of the
// bend zone. Shapes are checked against boxes worked out from the bend's own geometry.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "bendedit/bend_bookkeeping.h"
#include "bendedit/bend_zone_imprint.h"
#include "bend_edit_fixtures.h"
#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "moniker/bend_naming_services.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sync_attributes.h"
#include "moniker/sync_data.h"
#include "sheetmetal/marker_attributes.h"
#include "tinsmith/zb_api.h"

namespace insert_bend_export_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double R = 2, T = 2;

QZ_tag_t MakeTab() { return bendfix::MakeFlatTab(T); }

struct Bend {
  double z = 2;          // the profile lies on the face at this height
  double angle = kPi / 2;
  double dz = 1;         // the host's direction (0, 0, dz)
  int directionCode = 7;
  int sideCode = 2;
  double nf = 0.5;
  int bendMode = 0;
  int historyFree = 0;
  std::vector<std::array<double, 3>> profile{};  // default: (100, 0, z) - (100, 150, z)
  double radius = R;
  double thickness = T;
};

struct Part {
  QZ_tag_t body = 0, profile = 0;
  ~Part() {
    QZ_tag_t both[2] = {body, profile};
    QZ_ENTITY_delete(profile ? 2 : 1, both);
  }
};

int Insert(const Part &p, const Bend &b, TWSMSyncData **sync = nullptr) {
  return ZB_api_insert_bend(p.body, p.profile, b.thickness, b.radius, b.angle, 0, 0, b.dz, b.directionCode, b.sideCode, 3, 51, 2, 1, 0,
                            b.bendMode, 0, 0, b.nf, 0, static_cast<uint8_t>(b.historyFree), sync);
}

void Make(Part *p, const Bend &b) {
  p->body = MakeTab();
  p->profile = kbt::PolylineWire(b.profile.empty() ? std::vector<std::array<double, 3>>{{100, 0, b.z}, {100, 150, b.z}}
                                                   : b.profile);
}

std::vector<QZ_tag_t> Cylinders(QZ_tag_t body) {
  std::vector<QZ_tag_t> out;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    QZ_tag_t surf = 0;
    QZ_class_t kind = 0;
    if (QZ_FACE_ask_surf(f, &surf) == 0 && QZ_ENTITY_ask_class(surf, &kind) == 0 && kind == QZ_CLASS_cyl)
      out.push_back(f);
  }
  return out;
}

QZ_CYL_sf_t Cylinder(QZ_tag_t face) {
  QZ_tag_t surf = 0;
  QZ_CYL_sf_t sf{};
  EXPECT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
  EXPECT_EQ(QZ_CYL_ask(surf, &sf), 0);
  return sf;
}

int Props(QZ_tag_t face) {
  int attribute = 0, props = -1;
  if (!TWSMHasSMBendAttribute(face, &attribute) || TWSMFABAttrGetProps(&attribute, &props) != 0) return -1;
  return props;
}

// The box of the folded part, from the bend's cross-section: the inner arc of radius R about the
// axis a setback in from the first bend line, the outer arc R + T, the moved flange of the flat
// length beyond the second bend line along the turned direction, and the stationary side.
QZ_BOX_t ExpectedBox(const Bend &b) {
  const double A = (R + b.nf * T) * b.angle;
  const double bz = b.directionCode == 8 ? -b.dz : b.dz;                   // bend direction
  const double perp = b.dz > 0 ? 1 : -1;                                  // (0,1,0) x (0,0,dz)
  const double sx = b.sideCode == 2 ? perp : -perp;                        // stationary side
  const double zi = bz > 0 ? 2 : 0;                                        // inner surface
  const double x1 = 100 + sx * A / 2, flat = 100 - A / 2;
  const double cz = zi + R * bz;
  std::vector<std::array<double, 2>> pts = {{x1, 0}, {x1, 2}, {sx > 0 ? 200.0 : 0.0, 0}, {sx > 0 ? 200.0 : 0.0, 2}};
  std::vector<double> phis = {0, b.angle};
  if (b.angle > kPi / 2) phis.push_back(kPi / 2);
  const double dx = -std::cos(b.angle) * sx, dzf = std::sin(b.angle) * bz;
  for (double r : {R, R + T}) {
    for (double phi : phis) pts.push_back({x1 - r * std::sin(phi) * sx, cz - r * std::cos(phi) * bz});
    const double ex = x1 - r * std::sin(b.angle) * sx, ez = cz - r * std::cos(b.angle) * bz;
    pts.push_back({ex + flat * dx, ez + flat * dzf});
  }
  QZ_BOX_t box{{1e9, 0, 1e9, -1e9, 150, -1e9}};
  for (auto [x, z] : pts) {
    box.coord[0] = std::min(box.coord[0], x);
    box.coord[2] = std::min(box.coord[2], z);
    box.coord[3] = std::max(box.coord[3], x);
    box.coord[5] = std::max(box.coord[5], z);
  }
  return box;
}

void ExpectBox(QZ_tag_t body, const QZ_BOX_t &want, double tolerance = 1e-6) {
  const QZ_BOX_t got = ktest::Box(body);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(got.coord[i], want.coord[i], tolerance) << "box coordinate " << i;
}

TEST(InsertBendExport, RightAngleBendOnTheTopFace) {
  Part p;
  const Bend b;
  Make(&p, b);
  TAG_LIST before;
  std::vector<TWSMID> oldIds;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, p.body)) {
    TWSMID id{};
    if (TWSMGetSMID(f, &id) == 0) oldIds.push_back(id);
  }
  ASSERT_EQ(Insert(p, b), 0);
  EXPECT_EQ(kfix::TypeOf(p.body), QZ_BODY_type_solid_c);
  EXPECT_NEAR(kfix::Volume(p.body), 60000.0, 1e-6);
  ExpectBox(p.body, {{98.35619449, 0, 0, 200, 150, 101.64380551}}, 1e-7);
  ExpectBox(p.body, ExpectedBox(b));

  const double x1 = 100 + 3 * kPi / 4;
  const std::vector<QZ_tag_t> cylinders = Cylinders(p.body);
  ASSERT_EQ(cylinders.size(), 2u);
  std::vector<double> radii;
  for (QZ_tag_t f : cylinders) {
    const QZ_CYL_sf_t sf = Cylinder(f);
    radii.push_back(sf.radius);
    EXPECT_NEAR(sf.basis_set.location.coord[0], x1, 1e-7);
    EXPECT_NEAR(sf.basis_set.location.coord[2], 4, 1e-7);
    EXPECT_NEAR(std::fabs(sf.basis_set.axis.coord[1]), 1, 1e-12);
    // The top layer is the inside of a bend that rises along its normal.
    EXPECT_EQ(Props(f) & 0x6, sf.radius < 3 ? 2 : 4);
    double radius = 0, nf = 0, angle = 0;
    int props = 0, kind = 0;
    ASSERT_TRUE(TWSMGetBendParams(f, &radius, &nf, &angle, &props, &kind));
    EXPECT_NEAR(angle, kPi / 2, 1e-12);
    EXPECT_NEAR(radius, sf.radius, 1e-12);
    TWSMID id{};
    ASSERT_EQ(TWSMGetSMID(f, &id), 0);
    for (const TWSMID &old : oldIds) EXPECT_FALSE(old.word0 == id.word0 && old.word1 == id.word1);
  }
  std::sort(radii.begin(), radii.end());
  EXPECT_NEAR(radii[0], 2, 1e-9);
  EXPECT_NEAR(radii[1], 4, 1e-9);
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, p.body)) {
    int attribute = 0;
    if (!TWSMHasSMLayerFaceAttribute(f, &attribute)) continue;
    TWTmat refold{};
    ASSERT_EQ(TWSMFABAttrGetRefoldMat(&attribute, &refold), 0);
    EXPECT_TRUE(TWMathTmatIsIdentity(refold));
  }
  TAG_LIST cached;
  EXPECT_EQ(TWSMLayerFaceCacheLayerFaces(1, &cached), 0);
  EXPECT_EQ(cached.valid_count(), 0);
}

// The fold lands the moved side where the bend's own geometry puts it, at any angle, rising
// along the face normal or against it, from either face and keeping either side.
TEST(InsertBendExport, FoldedShapeMatchesTheBendGeometry) {
  struct Case {
    const char *name;
    Bend bend;
    double volume;
  };
  const double nf33 = 60000 + (kPi / 2) * 150 * T * T * (0.5 - 0.33);
  const Case cases[] = {
      {"keep the other side", {.sideCode = 1}, 60000},
      {"reversed direction", {.directionCode = 8}, 60000},
      {"neutral factor 0.33", {.nf = 0.33}, nf33},
      {"half turn", {.angle = kPi}, 60000},
      {"sixty degrees", {.angle = kPi / 3}, 60000},
      {"sixty degrees downwards", {.angle = kPi / 3, .dz = -1}, 60000},
      {"from the bottom face", {.z = 0, .dz = -1}, 60000},
      {"from the bottom face upwards", {.z = 0, .dz = 1, .sideCode = 1}, 60000},
      {"half turn, other side, reversed", {.angle = kPi, .directionCode = 8, .sideCode = 1}, 60000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Part p;
    Make(&p, c.bend);
    ASSERT_EQ(Insert(p, c.bend), 0);
    EXPECT_NEAR(kfix::Volume(p.body), c.volume, 1e-6);
    ExpectBox(p.body, ExpectedBox(c.bend));
  }
}

TEST(InsertBendExport, HostFiguresForTheVariants) {
  struct Case {
    const char *name;
    Bend bend;
    QZ_BOX_t box;
    double volume;
  };
  const Case cases[] = {
      {"side code 1", {.sideCode = 1}, {{0, 0, 0, 101.64380551, 150, 101.64380551}}, 60000},
      {"direction code 8", {.directionCode = 8}, {{98.35619449, 0, -99.64380551, 200, 150, 2}}, 60000},
      {"NF 0.33", {.nf = 0.33}, {{98.08915911, 0, 0, 200, 150, 101.91084089}}, 60160.22122533},
      {"angle pi", {.angle = kPi}, {{100.71238898, 0, 0, 200, 150, 8}}, 60000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Part p;
    Make(&p, c.bend);
    ASSERT_EQ(Insert(p, c.bend), 0);
    EXPECT_NEAR(kfix::Volume(p.body), c.volume, 1e-6);
    ExpectBox(p.body, c.box, 1e-7);
  }
}

TEST(InsertBendExport, InnerFacesFollowTheBendDirection) {
  struct Case {
    const char *name;
    Bend bend;
    double innerRadius;  // the cylinder whose faces carry props 2
  };
  const Case cases[] = {{"up", {}, R}, {"reversed: bottom faces inner", {.directionCode = 8}, R}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Part p;
    Make(&p, c.bend);
    ASSERT_EQ(Insert(p, c.bend), 0);
    for (QZ_tag_t f : Cylinders(p.body)) {
      const QZ_CYL_sf_t sf = Cylinder(f);
      const bool inner = std::fabs(sf.radius - c.innerRadius) < 1e-9;
      EXPECT_EQ(Props(f) & 0x6, inner ? 2 : 4);
      // The inner cylinder comes from the face the bend rises away from.
      const double z = sf.basis_set.location.coord[2];
      EXPECT_NEAR(z, c.bend.directionCode == 8 ? -2 : 4, 1e-7);
    }
  }
}

TEST(InsertBendExport, HalfTurnMarksItsBendFaces) {
  Part p;
  const Bend b{.angle = kPi};
  Make(&p, b);
  ASSERT_EQ(Insert(p, b), 0);
  const std::vector<QZ_tag_t> cylinders = Cylinders(p.body);
  ASSERT_EQ(cylinders.size(), 2u);
  for (QZ_tag_t f : cylinders) {
    EXPECT_TRUE(Props(f) & 0x20);
    double radius = 0, nf = 0, angle = -1;
    int props = 0, kind = 0;
    ASSERT_TRUE(TWSMGetBendParams(f, &radius, &nf, &angle, &props, &kind));
    EXPECT_NEAR(angle, 0, 1e-12);
  }
}

// The strip (R + T/2) pi / 2 long, centred on the profile, folds up about the side x > 100: the
// folded part reaches back to x = 100 + strip / 2 - (R + T) and up to R + T + 100 - strip / 2.
TEST(InsertBendExport, UnfoldedModeLeavesTheBendFlatForTheRebend) {
  for (const double radius : {R, 3 * T}) {
    SCOPED_TRACE(radius);
    Part p;
    const Bend b{.bendMode = 73, .radius = radius};
    Make(&p, b);
    ASSERT_EQ(Insert(p, b), 0);
    EXPECT_NEAR(kfix::Volume(p.body), 60000.0, 1e-6);
    ExpectBox(p.body, {{0, 0, 0, 200, 150, 2}}, 1e-9);
    std::vector<QZ_tag_t> strip;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, p.body)) {
      const int props = Props(f);
      if (props < 0) continue;
      strip.push_back(f);
      EXPECT_TRUE(props & 0x80);
      EXPECT_TRUE((props & 0x6) == 2 || (props & 0x6) == 4);
    }
    ASSERT_EQ(strip.size(), 2u);
    // The stationary side: the bottom face that reaches x = 200.
    QZ_tag_t stationary = 0;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, p.body)) {
      const QZ_BOX_t box = ktest::Box(f);
      if (std::fabs(box.coord[5]) < 1e-9 && std::fabs(box.coord[3] - 200) < 1e-9 && Props(f) < 0) stationary = f;
    }
    ASSERT_TRUE(stationary);
    const int32_t bend = Props(strip.front()) & 4 ? strip.front() : strip.back();
    ASSERT_EQ(ZB_api_rebend(&bend, 1, stationary, T, p.body, 0, 1, 0, 0), 0);
    EXPECT_NEAR(kfix::Volume(p.body), 60000.0, 1e-6);
    const double half = (radius + T / 2) * kPi / 4;
    ExpectBox(p.body, {{100 + half - (radius + T), 0, 0, 200, 150, radius + T + 100 - half}}, 1e-6);
  }
}

TEST(InsertBendExport, RefusalsLeaveThePartAsItWas) {
  struct Case {
    const char *name;
    Bend bend;
    bool arc = false;
  };
  const Case cases[] = {
      {"arc first edge", {}, true},
      {"closed wire", {.profile = {{100, 0, 2}, {100, 150, 2}, {120, 150, 2}, {100, 0, 2}}}},
      {"angle 0", {.angle = 0}},
      {"profile off the part", {.z = 10}},
      {"side code 3", {.sideCode = 3}},
      {"direction code 5", {.directionCode = 5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Part p;
    Make(&p, c.bend);
    if (c.arc) {
      QZ_ENTITY_delete(1, &p.profile);
      const QZ_CIRCLE_sf_t circle{{{{100, 75, 2}}, {{0, 0, 1}}, {{1, 0, 0}}}, 20};
      QZ_tag_t curve = 0;
      ASSERT_EQ(QZ_CIRCLE_create(&circle, &curve), 0);
      p.profile = kbt::WireEdge(curve, 0, kPi / 2);
    }
    const snap::Part before = snap::Take(p.body);
    EXPECT_EQ(Insert(p, c.bend), 900);
    EXPECT_EQ(snap::Diff(before, snap::Take(p.body)), "");
  }
}

// A thickness within the linear tolerance of the tab's is the tab's: asked 9e-9 off it, the bend
// keeps the tab's volume (K 0.5), where the bend of the thickness asked put 7e-5 on it; 1e-6 off
// it is refused with the tab as it was.
TEST(InsertBendExport, TheBendIsOfThePartsSheet) {
  for (const double dt : {9e-9, -9e-9}) {
    SCOPED_TRACE(dt);
    Part p;
    Make(&p, {.thickness = T + dt});
    ASSERT_EQ(Insert(p, {.thickness = T + dt}), 0);
    EXPECT_NEAR(kfix::Volume(p.body), 200 * 150 * T, 1e-6);
  }
  for (const double dt : {1e-6, -1e-6}) {
    SCOPED_TRACE(dt);
    Part p;
    Make(&p, {});
    const snap::Part before = snap::Take(p.body);
    EXPECT_EQ(Insert(p, {.thickness = T + dt}), 900);
    EXPECT_EQ(snap::Diff(before, snap::Take(p.body)), "");
  }
}

TEST(InsertBendExport, HistoryFreeBendGetsReliefValuesAndAnEmptyRecord) {
  Part p;
  const Bend b{.historyFree = 1};
  Make(&p, b);
  TWSMSyncData *sync = nullptr;
  ASSERT_EQ(Insert(p, b, &sync), 0);
  ASSERT_NE(sync, nullptr);
  EXPECT_TRUE(sync->plates.empty());
  EXPECT_TRUE(sync->plateTriples.empty());
  EXPECT_TRUE(sync->faceSets.empty());
  ZBFreeSyncData(&sync);
  EXPECT_NEAR(kfix::Volume(p.body), 60000.0, 1e-6);
  const std::vector<QZ_tag_t> cylinders = Cylinders(p.body);
  ASSERT_EQ(cylinders.size(), 2u);
  for (QZ_tag_t f : cylinders) {
    int kind = 0;
    double width = 0, depth = 0;
    ASSERT_TRUE(TWSMBendHasBendReliefAttribute(f, &kind, &width, &depth));
    EXPECT_EQ(kind, 51);
    EXPECT_EQ(width, 2.0);
    EXPECT_EQ(depth, 1.0);
  }
}

TEST(InsertBendExport, FailedHistoryFreeBendGivesItsRecordBack) {
  Part p;
  const Bend b{.z = 10, .historyFree = 1};
  Make(&p, b);
  TWSMSyncData *sync = reinterpret_cast<TWSMSyncData *>(0x1);  // what the host left there is not read
  EXPECT_EQ(Insert(p, b, &sync), 900);
  EXPECT_EQ(sync, nullptr);
}

}  // namespace

namespace {

// Every failure of the naming's attribute calls during an unfolded bend ends the export with 900
// and the part as it was: a bend body whose names cannot be copied is no success.
TEST(InsertBendExport, UnfoldedBendWhoseNamesFailIsRefused) {
  int fired = 0;
  for (int n = 0; n < 400; ++n) {
    Part p;
    const Bend b{.bendMode = 73};
    Make(&p, b);
    const snap::Part before = snap::Take(p.body);
    ASSERT_EQ(QZ_TEST_fail_after("QZ_ENTITY_delete_attribs", n, QZ_ERROR_bad_argument), 0);
    const int status = Insert(p, b);
    const snap::Part after = snap::Take(p.body);
    // Still armed after the export: the failure was never reached.
    QZ_tag_t probe = kfix::MakeBox();
    int count = 0;
    const QZ_tag_t def = kbt::Def("Tinsmith/ProbeOnly");
    const bool pending = QZ_ENTITY_delete_attribs(probe, def, &count) == QZ_ERROR_bad_argument;
    QZ_TEST_clear_failures();
    QZ_ENTITY_delete(1, &probe);
    if (pending) {
      EXPECT_EQ(status, 0);
      break;
    }
    ++fired;
    EXPECT_EQ(status, 900) << "failure after " << n << " calls";
    EXPECT_EQ(snap::Diff(before, after), "") << "failure after " << n << " calls";
  }
  EXPECT_GT(fired, 0);
}

}  // namespace

namespace {

// A second bend on the standing flange of the first: the flange's face carries the first bend's
// transform, through which the fold is worked out. The top of the flange turns out over the base.
TEST(InsertBendExport, SecondBendOnTheFoldedFlange) {
  Part p;
  Make(&p, Bend{});
  ASSERT_EQ(Insert(p, Bend{}), 0);
  const double half = 3 * kPi / 4, xOuter = 100 + half - (R + T);
  const QZ_tag_t second = kbt::PolylineWire({{xOuter, 0, 50}, {xOuter, 150, 50}});
  const int status = ZB_api_insert_bend(p.body, second, T, R, kPi / 2, -1, 0, 0, 7, 1, 3, 51, 2, 1, 0, 0, 0, 0, 0.5, 0,
                                        0, nullptr);
  QZ_ENTITY_delete(1, &second);
  ASSERT_EQ(status, 0);
  EXPECT_NEAR(kfix::Volume(p.body), 60000.0, 1e-6);
  const double top = 101.64380551, moved = top - (50 + half);
  ExpectBox(p.body, {{xOuter - R - moved, 0, 0, 200, 150, 50 - half + R + T}}, 1e-6);
  EXPECT_EQ(Cylinders(p.body).size(), 4u);
}

}  // namespace

namespace {

// The bend is inserted and its unbend gives back the flat plate it was made from.
void ExpectUnbendGivesBackThePlate(const Bend &b) {
  Part p;
  Make(&p, b);
  ASSERT_EQ(Insert(p, b), 0);
  QZ_tag_t stationary = 0, outer = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, p.body)) {
    const QZ_BOX_t box = ktest::Box(f);
    if (std::fabs(box.coord[5]) < 1e-9 && std::fabs(box.coord[3] - 200) < 1e-9) stationary = f;
    if (Props(f) >= 0 && (Props(f) & 4)) outer = f;
  }
  ASSERT_TRUE(stationary && outer);
  const int32_t bends[1] = {outer};
  ASSERT_EQ(ZB_api_unbend(p.body, stationary, T, bends, 1, 4, 1, 0, 0), 0);
  EXPECT_NEAR(kfix::Volume(p.body), 60000.0, 1e-6);
  ExpectBox(p.body, {{0, 0, 0, 200, 150, 2}}, 1e-7);
}

// Unbending the inserted bend gives back the flat plate it was made from: the bend attributes
// carry the radius, angle and neutral factor the flat length is worked out from.
TEST(InsertBendExport, UnbendGivesBackThePlate) {
  for (const double nf : {0.5, 0.33}) {
    SCOPED_TRACE(nf);
    ExpectUnbendGivesBackThePlate({.nf = nf});
  }
}

// A radius between the modelling tolerance and the smallest length is built at the smallest
// length: taken as asked, the kernel folded it sharp, the bend's faces went missing and the unbend
// answered 900.
TEST(InsertBendExport, ARadiusBelowTheSmallestLengthIsBuiltAtIt) {
  for (const double radius : {1.1e-8, 1e-7, 1e-6}) {
    SCOPED_TRACE(radius);
    ExpectUnbendGivesBackThePlate({.radius = radius});
  }
}

}  // namespace

namespace {

// An unnamed face the operation made (a relief, say) with an end-cap marker: the marker goes, the
// face gets its own index marker, and the bends beside it are marked for a second look.
TEST(InsertBendBookkeeping, ReliefFacesAreIndexedAndTheirBendsMarked) {
  Part p;
  Make(&p, Bend{});
  ASSERT_EQ(Insert(p, Bend{}), 0);
  QZ_tag_t side = 0;  // the end face at y = 0, beside both bend faces
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, p.body)) {
    const QZ_BOX_t box = ktest::Box(f);
    if (std::fabs(box.coord[4]) < 1e-9) side = f;
  }
  ASSERT_TRUE(side);
  ASSERT_EQ(KrMRemoveMoniker(side, 1), 0);
  ASSERT_EQ(KrMSMPutAttribute(side, 10102), 0);
  std::set<int> reliefs, indexed;
  ASSERT_EQ(ProcessBendReliefAndCornerReliefFaces(p.body, &reliefs, &indexed), 0);
  EXPECT_EQ(reliefs, std::set<int>{side});
  EXPECT_EQ(indexed, std::set<int>{side});
  int value = 0;
  ASSERT_TRUE(KrMSMGetAttribute(side, &value));
  EXPECT_EQ(value, -side - 10000);
  for (QZ_tag_t f : Cylinders(p.body)) {
    ASSERT_TRUE(KrMSMGetAttribute(f, &value));
    EXPECT_EQ(value, 10311);
  }
}

}  // namespace

namespace {

// After a history-free bend the thickness faces are split across at the bend lines: those
// splitting edges are kept from later merges, every other edge is left to them.
TEST(InsertBendBookkeeping, EdgesSplittingThicknessFacesAtTheBendKeepTheirPlace) {
  Part p;
  const Bend b{.historyFree = 1};
  Make(&p, b);
  ASSERT_EQ(Insert(p, b), 0);
  int splitting = 0, others = 0;
  for (QZ_tag_t edge : kfix::Ask(QZ_BODY_ask_edges, p.body)) {
    std::vector<QZ_tag_t> faces = kfix::Ask(QZ_EDGE_ask_faces, edge);
    int attribute = 0;
    const bool between = faces.size() == 2 && !TWSMHasSMLayerFaceAttribute(faces[0], &attribute) &&
                         !TWSMHasSMLayerFaceAttribute(faces[1], &attribute);
    int added = -1, kept = -1;
    ASSERT_EQ(TWAddNoMergeAtttribForEdgeThatSplitsThicknessFaceAtBend(edge, &added, &kept), 0);
    if (between && (added || kept)) {
      ++splitting;
      // Asked again, the edge is one that has the attribute already.
      ASSERT_EQ(TWAddNoMergeAtttribForEdgeThatSplitsThicknessFaceAtBend(edge, &added, &kept), 0);
      EXPECT_EQ(added, 0);
      EXPECT_EQ(kept, 1);
    } else if (!between) {
      ++others;
      EXPECT_EQ(added + kept, 0);
    }
  }
  // Each end face of the part is split where both bend lines meet it, on both ends.
  EXPECT_EQ(splitting, 4);
  EXPECT_GT(others, 0);
  EXPECT_EQ(KrMSegmentNumberOfSID(0), -1);
  EXPECT_EQ(KrMSegmentNumberOfSID(7), 7);
  TAG_LIST named, unnamed;
  ASSERT_EQ(KrMMNKRDoMonikerAttributesExist(p.body, QZ_CLASS_face, &named, &unnamed), 0);
  EXPECT_EQ(named.valid_count() + unnamed.valid_count(),
            static_cast<int>(kfix::Ask(QZ_BODY_ask_faces, p.body).size()));
  EXPECT_EQ(unnamed.valid_count(), 0);  // the export named every face
}

}  // namespace
namespace {

// The history-free bookkeeping changes nothing of the shape, whichever way the bend goes; an
// unfolded history-free bend keeps both its flat bend faces, named after the profile.
TEST(InsertBendBookkeeping, HistoryFreeVariantsKeepTheirShape) {
  const Bend cases[] = {{.sideCode = 1, .historyFree = 1},
                        {.angle = kPi, .historyFree = 1},
                        {.directionCode = 8, .historyFree = 1},
                        {.angle = kPi / 3, .dz = -1, .historyFree = 1},
                        {.z = 0, .dz = -1, .historyFree = 1}};
  for (const Bend &b : cases) {
    Part p;
    Make(&p, b);
    ASSERT_EQ(Insert(p, b), 0);
    ExpectBox(p.body, ExpectedBox(b));
  }
  Part p;
  const Bend unfolded{.bendMode = 73, .historyFree = 1};
  Make(&p, unfolded);
  ASSERT_EQ(Insert(p, unfolded), 0);
  ExpectBox(p.body, {{0, 0, 0, 200, 150, 2}}, 1e-9);
  int bends = 0;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, p.body))
    if (Props(f) >= 0) {
      ++bends;
      EXPECT_TRUE(KrMHasMoniker(f));
    }
  EXPECT_EQ(bends, 2);
}

}  // namespace

}  // namespace insert_bend_export_test
