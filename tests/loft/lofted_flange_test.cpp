// The lofted flange through its export, as a host makes it: L-shaped open sections lofted and
// thickened into a sheet-metal part with the material on either side of the corner, the radius-0
// single loft, the refusals (an arc too tight for the thickness, sections that cannot be built),
// the unbend of the result, and the division lines of its bends.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "refusal_rows.h"
#include "loft/loft_profile.h"
#include "loft/lofted_flange.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/model_checks.h"
#include "loft/lofted_flange_steps.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/monikers.h"
#include "tinsmith/zb_api.h"
#include "tinsmith/zb_platform.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/patch_face_split.h"
#include "unfold/developed_walls.h"

namespace lofted_flange_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double T = 2.0;
constexpr double kNF = 0.5;
constexpr int32_t kFeatureId = 7;
// Material sides as the kernel's orientation gives them for these sections: with the sections
// running from the x leg to the y leg and the section direction +z, side 1 puts the material
// outside the corner, side 2 inside it.
constexpr int32_t kMaterialOutside = 1;
constexpr int32_t kMaterialInside = 2;

std::vector<QZ_tag_t> Edges(QZ_tag_t body) {
  int n = 0;
  QZ_tag_t *e = nullptr;
  EXPECT_EQ(QZ_BODY_ask_edges(body, &n, &e), 0);
  std::vector<QZ_tag_t> out(e, e + n);
  QZ_MEMORY_free(e);
  return out;
}

std::vector<QZ_tag_t> Faces(QZ_tag_t body) {
  int n = 0;
  QZ_tag_t *f = nullptr;
  EXPECT_EQ(QZ_BODY_ask_faces(body, &n, &f), 0);
  std::vector<QZ_tag_t> out(f, f + n);
  QZ_MEMORY_free(f);
  return out;
}

// An open wire through the points whose edges carry segment ids 1, 2, ... in order, as a host
// names the edges of a profile.
QZ_tag_t NamedWire(const std::vector<std::array<double, 3>> &points) {
  const QZ_tag_t wire = kbt::PolylineWire(points);
  int id = 1;
  for (QZ_tag_t e : Edges(wire)) EXPECT_EQ(ZB_SetSegmentId(e, id++, 0), 0);
  return wire;
}

// The L: a leg of 50 along x ending at the origin, then 40 along y, at height z; starts at
// (50, 0, z).
QZ_tag_t LWire(double z) { return NamedWire({{50, 0, z}, {0, 0, z}, {0, 40, z}}); }

TWLoftedFlangeSectionRequest WireSection(QZ_tag_t wire, const std::array<double, 3> &start,
                                         const std::array<double, 3> &direction = {0, 0, 1}) {
  TWLoftedFlangeSectionRequest s{};
  s.kind = 48;
  s.wireBody = wire;
  s.segmentId = 1;
  for (int i = 0; i < 3; ++i) {
    s.point[i] = start[static_cast<std::size_t>(i)];
    s.startPoint[i] = start[static_cast<std::size_t>(i)];
    s.direction[i] = direction[static_cast<std::size_t>(i)];
    s.planeOrigin[i] = start[static_cast<std::size_t>(i)];
  }
  return s;
}

struct Placed {
  int32_t result = -1;
  int32_t status = -1;
  int32_t body = 0;
};

Placed PlaceBase(std::vector<TWLoftedFlangeSectionRequest> sections, double radius, int32_t side,
                 int32_t divisionCount = 0) {
  Placed p;
  p.result = ZB_api_place_loftfl(&p.body, static_cast<int32_t>(sections.size()), sections.data(), radius, T, kNF,
                                 0, side, 1, 0, 0, 0, 0, 0, kFeatureId, &p.status, 1, divisionCount, 0.5);
  return p;
}

std::vector<TWLoftedFlangeSectionRequest> LSections() {
  return {WireSection(LWire(0), {50, 0, 0}), WireSection(LWire(100), {50, 0, 100})};
}

// A circle of radius r about the z axis at height z, starting at (r, 0, z), its edge named.
QZ_tag_t CircleWire(double r, double z) {
  QZ_CIRCLE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{0, 0, z}};
  sf.basis_set.axis = QZ_VECTOR_t{{0, 0, 1}};
  sf.basis_set.ref_direction = QZ_VECTOR_t{{1, 0, 0}};
  sf.radius = r;
  QZ_tag_t circle = 0;
  EXPECT_EQ(QZ_CIRCLE_create(&sf, &circle), 0);
  const QZ_INTERVAL_t whole{{0, 2 * kPi}};
  QZ_tag_t wire = 0;
  EXPECT_EQ(QZ_CURVE_make_wire_body(1, &circle, &whole, &wire), 0);
  for (QZ_tag_t e : Edges(wire)) EXPECT_EQ(ZB_SetSegmentId(e, 1, 0), 0);
  return wire;
}

// The closed rectangle 80 x 60 about the z axis at z 0, starting at its corner (-40, -30, 0).
QZ_tag_t RectangleWire() {
  return NamedWire({{-40, -30, 0}, {40, -30, 0}, {40, 30, 0}, {-40, 30, 0}, {-40, -30, 0}});
}

// The rectangle and the circle r 20 at z 50 as a host hands them to the lofted flange.
std::vector<TWLoftedFlangeSectionRequest> RectangleToCircleSections() {
  return {WireSection(RectangleWire(), {-40, -30, 0}), WireSection(CircleWire(20, 50), {20, 0, 50})};
}

int SurfaceClass(QZ_tag_t face) {
  QZ_tag_t surf = 0;
  QZ_class_t c = 0;
  EXPECT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
  EXPECT_EQ(QZ_ENTITY_ask_class(surf, &c), 0);
  return c;
}

double CylinderRadius(QZ_tag_t face) {
  QZ_tag_t surf = 0;
  QZ_CYL_sf_t cyl{};
  EXPECT_EQ(QZ_FACE_ask_surf(face, &surf), 0);
  EXPECT_EQ(QZ_CYL_ask(surf, &cyl), 0);
  return cyl.radius;
}

bool IsAlive(QZ_tag_t tag) {
  QZ_logical_t alive = 0;
  return QZ_ENTITY_is(tag, &alive) == 0 && alive;
}

// Volumes: the legs shortened by the corner's outer radius, and the quarter annulus of the bend
// between the inner and outer radius: (pi / 4) (7^2 - 5^2) = 6 pi.
TEST(LoftedFlange, OpenLSectionsMakeTheSheetMetalPartWithTheMaterialOnEitherSide) {
  struct Case {
    int32_t side;
    double volume;
  };
  for (const Case c : {Case{kMaterialOutside, 100 * (160 + 6 * kPi)}, Case{kMaterialInside, 100 * (152 + 6 * kPi)}}) {
    SCOPED_TRACE(c.side);
    auto sections = LSections();
    const QZ_tag_t wires[2] = {sections[0].wireBody, sections[1].wireBody};
    const Placed p = PlaceBase(sections, 5.0, c.side);
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.status, 0);
    EXPECT_NEAR(kfix::Volume(p.body), c.volume, 1e-3);
    int type = 0;
    ASSERT_EQ(QZ_BODY_ask_type(p.body, &type), 0);
    EXPECT_EQ(type, QZ_BODY_type_solid_c);
    // The caller's section wires went with the request.
    EXPECT_FALSE(IsAlive(wires[0]));
    EXPECT_FALSE(IsAlive(wires[1]));
    double thickness = 0;
    ASSERT_EQ(TWSMGetPartThickness(p.body, &thickness), 0);
    EXPECT_DOUBLE_EQ(thickness, T);
    std::vector<double> bendRadii;
    int layerFaces = 0, topCaps = 0, bottomCaps = 0;
    std::vector<int> sideRoles;
    for (QZ_tag_t f : Faces(p.body)) {
      if (TWSMHasSMBendAttribute(f, nullptr)) {
        ASSERT_EQ(SurfaceClass(f), QZ_CLASS_cyl);
        bendRadii.push_back(CylinderRadius(f));
        int attribute = 0;
        ASSERT_TRUE(TWSMHasSMBendAttribute(f, &attribute));
        double nf = 0;
        ASSERT_EQ(TWSMFABAttrGetNF(&attribute, &nf), 0);
        EXPECT_DOUBLE_EQ(nf, kNF);
        continue;
      }
      if (TWSMHasSMFaceAttribute(f, nullptr)) {
        EXPECT_EQ(SurfaceClass(f), QZ_CLASS_plane);
        ++layerFaces;
        continue;
      }
      // The caps: one planar face across the whole section at each end.
      KrMMonikerName name{};
      const QZ_BOX_t box = ktest::Box(f);
      if (KrMGetMoniker(f, &name) == 0 && name.kind == KrMMonikerTopCap) {
        ++topCaps;
        EXPECT_NEAR(box.coord[2], 0, 1e-9);
        EXPECT_NEAR(box.coord[5], 0, 1e-9);
      }
      if (KrMGetMoniker(f, &name) == 0 && name.kind == KrMMonikerBottomCap) {
        ++bottomCaps;
        EXPECT_NEAR(box.coord[2], 100, 1e-9);
        EXPECT_NEAR(box.coord[5], 100, 1e-9);
      }
      std::vector<KrMBindDataRecord> records;
      ASSERT_EQ(KrMGetBindData(f, &records), 0);
      for (const KrMBindDataRecord &r : records)
        if (r.bindFunction == "KrMContourBpFun") {
          ASSERT_EQ(r.words.size(), 5u);
          EXPECT_EQ(r.words[0], 1);
          EXPECT_EQ(r.words[1], 2);
          EXPECT_EQ(r.words[3], 0);
          EXPECT_EQ(r.words[4], 0);
          sideRoles.push_back(r.words[2]);
        }
    }
    std::sort(bendRadii.begin(), bendRadii.end());
    ASSERT_EQ(bendRadii.size(), 2u);
    EXPECT_NEAR(bendRadii[0], 5.0, 1e-6);
    EXPECT_NEAR(bendRadii[1], 7.0, 1e-6);
    EXPECT_EQ(layerFaces, 4);
    EXPECT_EQ(topCaps, 1);
    EXPECT_EQ(bottomCaps, 1);
    EXPECT_EQ(Faces(p.body).size(), 10u);
    std::sort(sideRoles.begin(), sideRoles.end());
    EXPECT_EQ(sideRoles, (std::vector<int>{203, 204}));
  }
}

// The check of a thickened flange finds nothing wrong with the placed one, on either side.
TEST(LoftedFlange, ThePlacedFlangePassesTheFlangeCheck) {
  for (int32_t side : {kMaterialOutside, kMaterialInside}) {
    SCOPED_TRACE(side);
    const Placed p = PlaceBase(LSections(), 5.0, side);
    ASSERT_EQ(p.result, 0);
    int ok = -1;
    ASSERT_EQ(KrMCheckLoftedFlangeBody(p.body, &ok), 0);
    EXPECT_EQ(ok, 1);
  }
}

std::vector<int32_t> AllBends(int32_t body) {
  int32_t *ids = nullptr;
  int32_t n = 0;
  EXPECT_EQ(ZB_api_TWSMGetAllBends(body, &ids, &n), 0);
  std::vector<int32_t> out(ids, ids + n);
  free(ids);
  return out;
}

std::array<double, 3> SortedExtents(QZ_tag_t body) {
  const QZ_BOX_t b = ktest::Box(body);
  std::array<double, 3> d = {b.coord[3] - b.coord[0], b.coord[4] - b.coord[1], b.coord[5] - b.coord[2]};
  std::sort(d.begin(), d.end());
  return d;
}

// The flange unbends like any sheet-metal part: legs 45 and 35 and the bend's flat length
// (pi / 2)(R + K T) with R 5, K 0.5, T 2; the rebend gives the part back.
TEST(LoftedFlange, TheFlangeUnbendsFlatAndRebends) {
  const Placed p = PlaceBase(LSections(), 5.0, kMaterialOutside);
  ASSERT_EQ(p.result, 0);
  const double volume = kfix::Volume(p.body);
  const std::array<double, 3> folded = SortedExtents(p.body);
  const size_t faces = Faces(p.body).size();
  QZ_tag_t stationary = 0;
  for (QZ_tag_t f : Faces(p.body))
    if (!stationary && TWSMHasSMFaceAttribute(f, nullptr) && ktest::Box(f).coord[1] == ktest::Box(f).coord[4])
      stationary = f;  // a layer face of the leg along x
  ASSERT_NE(stationary, 0);
  std::vector<int32_t> bends = AllBends(p.body);
  ASSERT_EQ(bends.size(), 2u);
  ASSERT_EQ(ZB_api_unbend(p.body, stationary, T, bends.data(), static_cast<uint32_t>(bends.size()), 4, 1, 0, 0), 0);
  EXPECT_NEAR(kfix::Volume(p.body), volume, 1e-6 * volume);
  const std::array<double, 3> flat = SortedExtents(p.body);
  EXPECT_NEAR(flat[0], T, 1e-6);
  EXPECT_NEAR(flat[1], 45 + 35 + kPi / 2 * (5 + kNF * T), 1e-5);
  EXPECT_NEAR(flat[2], 100, 1e-6);
  bends = AllBends(p.body);
  ASSERT_EQ(ZB_api_rebend(bends.data(), static_cast<uint32_t>(bends.size()), stationary, T, p.body, 4, 1, 0, 0), 0);
  EXPECT_NEAR(kfix::Volume(p.body), volume, 1e-6 * volume);
  const std::array<double, 3> back = SortedExtents(p.body);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[static_cast<size_t>(i)], folded[static_cast<size_t>(i)], 1e-6);
  EXPECT_EQ(Faces(p.body).size(), faces);
}

// At radius 0 the corners become arcs of 2e-6 and the two translated sections go to one kernel
// loft, thickened with the face-face check: legs 50 and 40 by 2, and the outer quarter disc of
// radius 2 at the corner.
TEST(LoftedFlange, RadiusZeroTakesTheSingleLoft) {
  const Placed p = PlaceBase(LSections(), 0.0, kMaterialOutside);
  ASSERT_EQ(p.result, 0);
  EXPECT_EQ(p.status, 0);
  EXPECT_NEAR(kfix::Volume(p.body), 100 * (180 + kPi), 1e-3);
}

// A corner rounded by the host at radius 2, no larger than the thickness, with the material on
// its concave side cannot be thickened: 436, and the model as it was.
TEST(LoftedFlange, AnArcTooTightForTheThicknessIsRefused) {
  // The L with its corner already rounded at radius 2: leg, quarter arc, leg.
  auto wire = [](double z) {
    std::vector<QZ_tag_t> curves;
    std::vector<QZ_INTERVAL_t> bounds;
    QZ_LINE_sf_t l1{};
    l1.basis_set.location = QZ_VECTOR_t{{50, 0, z}};
    l1.basis_set.axis = QZ_VECTOR_t{{-1, 0, 0}};
    QZ_tag_t line1 = 0;
    EXPECT_EQ(QZ_LINE_create(&l1, &line1), 0);
    curves.push_back(line1);
    bounds.push_back({{0, 48}});
    QZ_CIRCLE_sf_t arc{};
    arc.basis_set.location = QZ_VECTOR_t{{2, 2, z}};
    arc.basis_set.axis = QZ_VECTOR_t{{0, 0, -1}};
    arc.basis_set.ref_direction = QZ_VECTOR_t{{0, -1, 0}};
    arc.radius = 2;
    QZ_tag_t circle = 0;
    EXPECT_EQ(QZ_CIRCLE_create(&arc, &circle), 0);
    curves.push_back(circle);
    bounds.push_back({{0, kPi / 2}});
    QZ_LINE_sf_t l2{};
    l2.basis_set.location = QZ_VECTOR_t{{0, 2, z}};
    l2.basis_set.axis = QZ_VECTOR_t{{0, 1, 0}};
    QZ_tag_t line2 = 0;
    EXPECT_EQ(QZ_LINE_create(&l2, &line2), 0);
    curves.push_back(line2);
    bounds.push_back({{0, 38}});
    QZ_tag_t body = 0;
    EXPECT_EQ(QZ_CURVE_make_wire_body(3, curves.data(), bounds.data(), &body), 0);
    int id = 1;
    for (QZ_tag_t e : Edges(body)) EXPECT_EQ(ZB_SetSegmentId(e, id++, 0), 0);
    return body;
  };
  std::vector<TWLoftedFlangeSectionRequest> sections = {WireSection(wire(0), {50, 0, 0}),
                                                        WireSection(wire(100), {50, 0, 100})};
  const snap::Part wire0 = snap::Take(sections[0].wireBody), wire1 = snap::Take(sections[1].wireBody);
  const QZ_tag_t since = snap::HighestTag();
  Placed p;
  p.body = 0;
  p.result = ZB_api_place_loftfl(&p.body, 2, sections.data(), 5.0, T, kNF, 0, kMaterialInside, 1, 0, 0, 0, 0, 0,
                                 kFeatureId, &p.status, 1, 0, 0.0);
  EXPECT_EQ(p.result, 900);
  EXPECT_EQ(p.status, 436);
  EXPECT_EQ(p.body, 0);
  EXPECT_EQ(snap::Diff(wire0, snap::Take(sections[0].wireBody)), "");
  EXPECT_EQ(snap::Diff(wire1, snap::Take(sections[1].wireBody)), "");
  EXPECT_TRUE(snap::AliveSince(since).empty());
}

// Division count 3 on the r 5 flange: every bend carries its three lines across at z 25, 50 and
// 75 (the bend's ends lie on the caps, so the lines stand at k / (C + 1) of its tangent edges),
// read back as the host reads them.
TEST(LoftedFlange, DivisionLinesCrossEveryBend) {
  const Placed p = PlaceBase(LSections(), 5.0, kMaterialOutside, 3);
  ASSERT_EQ(p.result, 0);
  int divided = 0;
  for (QZ_tag_t f : Faces(p.body)) {
    if (!ZB_api_isFaceHavingGraphicBendAttrib(&f)) continue;
    ++divided;
    EXPECT_TRUE(TWSMHasSMBendAttribute(f, nullptr));
    int def = 0;
    ASSERT_EQ(KrMGetGraphicBendAttributeDef(&def), 0);
    int n = 0;
    QZ_tag_t *attributes = nullptr;
    ASSERT_EQ(QZ_ENTITY_ask_attribs(f, def, &n, &attributes), 0);
    ASSERT_EQ(n, 1);
    int count = 0;
    int *ints = nullptr;
    ASSERT_EQ(QZ_ATTRIB_ask_ints(attributes[0], 0, &count, &ints), 0);
    EXPECT_EQ(std::vector<int>(ints, ints + count), (std::vector<int>{1, 53, kFeatureId, 3, 0, 0, 0}));
    QZ_MEMORY_free(ints);
    double *doubles = nullptr;
    ASSERT_EQ(QZ_ATTRIB_ask_doubles(attributes[0], 1, &count, &doubles), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(doubles[0], 0.0);
    EXPECT_EQ(doubles[1], 0.5);
    QZ_MEMORY_free(doubles);
    QZ_VECTOR_t *points = nullptr;
    ASSERT_EQ(QZ_ATTRIB_ask_vectors(attributes[0], 2, &count, &points), 0);
    ASSERT_EQ(count, 6);
    const double radius = CylinderRadius(f);
    for (int k = 0; k < 3; ++k) {
      const QZ_VECTOR_t &a = points[k], &b = points[3 + k];
      EXPECT_NEAR(a.coord[2], 25.0 * (k + 1), 1e-6);
      EXPECT_NEAR(b.coord[2], 25.0 * (k + 1), 1e-6);
      // Each line joins the two tangent lines of the bend: (radius, 0) and (0, radius) from the
      // corner at (radius, radius) in x and y for the outer face of the r 5 bend.
      const double ends[2][2] = {{a.coord[0], a.coord[1]}, {b.coord[0], b.coord[1]}};
      for (const auto &e : ends) {
        const double dx = e[0] - 5.0, dy = e[1] - 5.0;
        EXPECT_NEAR(std::hypot(dx, dy), radius, 1e-6);
      }
      EXPECT_NEAR(std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1]), radius * std::sqrt(2.0), 1e-6);
    }
    QZ_MEMORY_free(points);
    QZ_MEMORY_free(attributes);
    int32_t lines = 0, fromOther = 0;
    int32_t *pointCounts = nullptr;
    double *xyz = nullptr;
    ASSERT_EQ(ZB_api_getGraphicBendDataFromFace(&f, 0, &fromOther, &lines, &pointCounts, &xyz), 0);
    EXPECT_EQ(lines, 3);
    ZB_api_freeBendCurvesData(reinterpret_cast<void **>(&pointCounts), reinterpret_cast<void **>(&xyz));
  }
  EXPECT_EQ(divided, 1);  // the bend face of the one bend (the other face of the pair carries no lines)
}

// Without classified tangent edges a cylindrical bend is divided by its angle: the r 7 face of
// the 90 degree bend at 22.5, 45 and 67.5 degrees, each line along the 100 long bend.
TEST(LoftedFlange, ACylindricalBendIsDividedByItsAngle) {
  const Placed p = PlaceBase(LSections(), 5.0, kMaterialOutside);
  ASSERT_EQ(p.result, 0);
  QZ_tag_t outer = 0;
  for (QZ_tag_t f : Faces(p.body))
    if (TWSMHasSMBendAttribute(f, nullptr) && std::fabs(CylinderRadius(f) - 7.0) < 1e-9) outer = f;
  ASSERT_NE(outer, 0);
  std::vector<TWPoint3> points;
  ASSERT_EQ(TWSMDivideCylindricalBend(outer, 3, &points), 0);
  ASSERT_EQ(points.size(), 6u);
  std::vector<double> angles;
  for (int k = 0; k < 3; ++k) {
    const TWPoint3 &a = points[static_cast<size_t>(k)], &b = points[static_cast<size_t>(3 + k)];
    EXPECT_NEAR(std::fabs(a.z - b.z), 100.0, 1e-6);
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
    // The angle about the bend's axis through (5, 5) from where the bend leaves the x leg.
    const double dx = a.x - 5.0, dy = a.y - 5.0;
    EXPECT_NEAR(std::hypot(dx, dy), 7.0, 1e-6);
    angles.push_back(std::acos(-dy / std::hypot(dx, dy)) * 180 / kPi);
  }
  std::sort(angles.begin(), angles.end());
  EXPECT_NEAR(angles[0], 22.5, 1e-6);
  EXPECT_NEAR(angles[1], 45.0, 1e-6);
  EXPECT_NEAR(angles[2], 67.5, 1e-6);
  EXPECT_EQ(TWSMDivideCylindricalBend(outer, 0, &points), 900);
}

// Three sections: two pair sheets sewn into one before the thicken, the same part as two; the
// caller's wires of the first two sections go with the request, the third stays the caller's.
TEST(LoftedFlange, ThreeSectionsLoftPairByPair) {
  std::vector<TWLoftedFlangeSectionRequest> sections = {WireSection(LWire(0), {50, 0, 0}),
                                                        WireSection(LWire(50), {50, 0, 50}),
                                                        WireSection(LWire(100), {50, 0, 100})};
  const QZ_tag_t third = sections[2].wireBody;
  const Placed p = PlaceBase(sections, 5.0, kMaterialOutside);
  ASSERT_EQ(p.result, 0);
  EXPECT_NEAR(kfix::Volume(p.body), 100 * (160 + 6 * kPi), 1e-3);
  EXPECT_FALSE(IsAlive(sections[0].wireBody));
  EXPECT_FALSE(IsAlive(sections[1].wireBody));
  EXPECT_TRUE(IsAlive(third));
}

// Requests the export refuses with 900 and the model as it was: the caller's wires unchanged and
// nothing new alive (the copies made for the builders deleted, the builders' work rolled back).
TEST(LoftedFlange, RefusedRequestsLeaveTheModelAsItWas) {
  struct Row {
    const char *name;
    std::vector<TWLoftedFlangeSectionRequest> sections;
    double radius, thickness;
  };
  auto closedSquare = [](double z) {
    return NamedWire({{-10, -10, z}, {10, -10, z}, {10, 10, z}, {-10, 10, z}, {-10, -10, z}});
  };
  std::vector<Row> rows;
  rows.push_back({"an open section then a closed one",
                  {WireSection(LWire(0), {50, 0, 0}), WireSection(closedSquare(100), {-10, -10, 100})}, 5.0, T});
  rows.push_back({"a start point on no vertex",
                  {WireSection(LWire(0), {25, 0, 0}), WireSection(LWire(100), {50, 0, 100})}, 5.0, T});
  rows.push_back({"one section", {WireSection(LWire(0), {50, 0, 0})}, 5.0, T});
  rows.push_back({"a NaN radius", LSections(), std::nan(""), T});
  rows.push_back({"no thickness", LSections(), 5.0, 0.0});
  rows.push_back({"two sections in one place",
                  {WireSection(LWire(0), {50, 0, 0}), WireSection(LWire(0), {50, 0, 0})}, 5.0, T});
  const double nan = std::nan("");
  rows.push_back({"a NaN start point",
                  {WireSection(LWire(0), {nan, 0, 0}), WireSection(LWire(100), {50, 0, 100})}, 5.0, T});
  rows.push_back({"a NaN section direction",
                  {WireSection(LWire(0), {50, 0, 0}, {0, nan, 1}), WireSection(LWire(100), {50, 0, 100})}, 5.0, T});
  rows.push_back({"a closed section with a NaN start point",
                  {WireSection(RectangleWire(), {-40, nan, 0}), WireSection(CircleWire(20, 50), {20, 0, 50})}, 5.0,
                  T});
  for (Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<snap::Part> wires;
    for (const auto &q : row.sections) wires.push_back(snap::Take(q.wireBody));
    const QZ_tag_t since = snap::HighestTag();
    int32_t body = 0, status = 0;
    EXPECT_EQ(ZB_api_place_loftfl(&body, static_cast<int32_t>(row.sections.size()), row.sections.data(), row.radius,
                                  row.thickness, kNF, 0, kMaterialOutside, 1, 0, 0, 0, 0, 0, kFeatureId, &status, 1, 0,
                                  0.0),
              900);
    EXPECT_EQ(body, 0);
    for (size_t i = 0; i < wires.size(); ++i) EXPECT_EQ(snap::Diff(wires[i], snap::Take(row.sections[i].wireBody)), "");
    EXPECT_TRUE(snap::AliveSince(since).empty());
  }
}

// A tab 100 x 50 x 2 (x 0..100, y 0..50, z 0..2) made through the export.
QZ_tag_t Tab() {
  QZ_tag_t profile = 0;
  const QZ_AXIS2_sf_t basis = {{{50, 25, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  EXPECT_EQ(QZ_BODY_create_sheet_rectangle(100, 50, &basis, &profile), 0);
  EXPECT_EQ(ZB_api_create_tab(profile, 0, 0, 1, T, 1), 0);
  return profile;
}

// Sections in y = 0 and y = 50 from (x0, y, 2) to (x0 + 30, y, 2), thickened down into z 0..2.
std::vector<TWLoftedFlangeSectionRequest> FlatSections(double x0) {
  return {WireSection(NamedWire({{x0, 0, 2}, {x0 + 30, 0, 2}}), {x0, 0, 2}, {0, 1, 0}),
          WireSection(NamedWire({{x0, 50, 2}, {x0 + 30, 50, 2}}), {x0, 50, 2}, {0, 1, 0})};
}

// A secondary flange that continues the tab's sheet: united with it whether the host asks for a
// bend or not (a coplanar flange needs no bend and no relief), one solid of 10000 + 3000; with a
// bend asked for, sections that do not start on the part find no connect edge: 952.
TEST(LoftedFlange, SecondaryFlangeOnATab) {
  for (int32_t withBend : {0, 1}) {
    SCOPED_TRACE(withBend);
    int32_t part = Tab();
    const int32_t before = part;
    auto sections = FlatSections(100);
    int32_t status = -1;
    ASSERT_EQ(ZB_api_place_loftfl(&part, 2, sections.data(), 5.0, T, kNF, 0, kMaterialOutside, 0, withBend, 0, 0, 0,
                                  0, kFeatureId, &status, 1, 0, 0.0),
              0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(part, before);
    EXPECT_NEAR(kfix::Volume(part), 13000, 1e-6);
    const QZ_BOX_t box = ktest::Box(part);
    EXPECT_NEAR(box.coord[3], 130, 1e-9);
    EXPECT_NEAR(box.coord[5], 2, 1e-9);
    // A secondary flange places no part attribute of its own: the tab's stays.
    double thickness = 0;
    EXPECT_EQ(TWSMGetPartThickness(part, &thickness), 0);
    EXPECT_DOUBLE_EQ(thickness, T);
  }
  int32_t part = Tab();
  const snap::Part tab = snap::Take(part);
  auto off = FlatSections(200);
  int32_t status = -1;
  EXPECT_EQ(ZB_api_place_loftfl(&part, 2, off.data(), 5.0, T, kNF, 0, kMaterialOutside, 0, 1, 0, 0, 0, 0, kFeatureId,
                                &status, 1, 0, 0.0),
            900);
  EXPECT_EQ(status, 952);
  EXPECT_EQ(snap::Diff(tab, snap::Take(part)), "");
}

// Closed sections, circles r 40 at z 0 and r 20 at z 30: the loft is a frustum, a cone of slant
// sqrt 1300, thickened outside it or inside it: 2 x 60 pi sqrt 1300 + or - 4 pi 30.
TEST(LoftedFlange, ClosedCirclesMakeAFrustumShell) {
  std::vector<double> volumes;
  for (int32_t side : {1, 2}) {
    SCOPED_TRACE(side);
    std::vector<TWLoftedFlangeSectionRequest> sections = {WireSection(CircleWire(40, 0), {40, 0, 0}),
                                                          WireSection(CircleWire(20, 30), {20, 0, 30})};
    const Placed p = PlaceBase(sections, 5.0, side);
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.status, 0);
    volumes.push_back(kfix::Volume(p.body));
    // The two layers are cones; so are the thickened ends (swept along the layers' normals),
    // which carry the cap names instead.
    int layers = 0, caps = 0;
    for (QZ_tag_t f : Faces(p.body)) {
      if (SurfaceClass(f) != QZ_CLASS_cone) continue;
      KrMMonikerName name{};
      if (TWSMHasSMFaceAttribute(f, nullptr) || TWSMHasSMBendAttribute(f, nullptr)) ++layers;
      else if (KrMGetMoniker(f, &name) == 0 && (name.kind == KrMMonikerTopCap || name.kind == KrMMonikerBottomCap))
        ++caps;
    }
    EXPECT_EQ(layers, 2);
    EXPECT_EQ(caps, 2);
  }
  std::sort(volumes.begin(), volumes.end());
  const double slant = std::sqrt(1300.0);
  EXPECT_NEAR(volumes[0], 2 * 60 * kPi * slant - 4 * kPi * 30, 1e-3);
  EXPECT_NEAR(volumes[1], 2 * 60 * kPi * slant + 4 * kPi * 30, 1e-3);
}

// A closed rectangle 80 x 60 at z 0 lofted to a circle r 20 at z 50: each straight side of the
// rounded rectangle runs to the circle point of the same tangent (a flat triangle), each corner
// arc to the circle's quarter (an oblique cone patch, a bend). Material outside, R 5 on the wire:
// triangles 0.5 x 70 x sqrt 2600 and 0.5 x 50 x sqrt 2900, two of each on either layer (the
// offset of a triangle between developable patches is the same triangle moved). The patches and
// the shell are checked against a quadrature of the ruled patch between the corner arc and the
// circle's quarter: patch area 1085.7599, shell A T - M T^2 = 21918.9172 for the sheet's area A
// and integral of mean curvature M. With the material inside the wire takes R + T = 7 and the
// thickness goes the other way: patch 1167.5345, shell A T + M T^2 = 20325.1438.
TEST(LoftedFlange, ClosedRectangleToCircleMakesTrianglesAndObliqueConePatches) {
  struct Case {
    int32_t side;
    double volume, patch;
    double base80, base60;  // the straight sides of the rounded rectangle
  };
  for (const Case c : {Case{2, 21918.9172, 1085.7599, 70, 50}, Case{1, 20325.1438, 1167.5345, 66, 46}}) {
    SCOPED_TRACE(c.side);
    std::vector<TWLoftedFlangeSectionRequest> sections = RectangleToCircleSections();
    // The corner arcs' B-curves meet their fitted cone patches only within about 1e-7, so they
    // keep their curves instead of exact circles: no failure, and not reported as one.
    testing::internal::CaptureStderr();
    const Placed p = PlaceBase(sections, 5.0, c.side);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.find("Failed to reset edge precision"), std::string::npos) << printed;
    ASSERT_EQ(p.result, 0);
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(kfix::TypeOf(p.body), QZ_BODY_type_solid_c);
    EXPECT_NEAR(kfix::Volume(p.body), c.volume, 5e-3);
    std::vector<double> triangles;
    int bends = 0, patchesOnWire = 0;
    for (QZ_tag_t f : Faces(p.body)) {
      if (TWSMHasSMFaceAttribute(f, nullptr) && SurfaceClass(f) == QZ_CLASS_plane) triangles.push_back(kbt::Area(f));
      if (!TWSMHasSMBendAttribute(f, nullptr)) continue;
      ++bends;
      if (std::fabs(kbt::Area(f) - c.patch) < 1e-3) ++patchesOnWire;
    }
    EXPECT_EQ(bends, 8);  // four patches, two layers each
    EXPECT_EQ(patchesOnWire, 4);
    ASSERT_EQ(triangles.size(), 8u);
    const double side80 = 0.5 * c.base80 * std::sqrt(2600.0), side60 = 0.5 * c.base60 * std::sqrt(2900.0);
    const auto count = [&](double area) {
      return std::count_if(triangles.begin(), triangles.end(), [&](double a) { return std::fabs(a - area) < 1e-6; });
    };
    EXPECT_EQ(count(side80), 4) << side80;
    EXPECT_EQ(count(side60), 4) << side60;
    if (c.side != 2) continue;
    // The rulings between the triangles and the patches on the wire's layer run from the ends of
    // the straight sides to the circle points of the same tangent: sqrt 3825 and sqrt 3525 long.
    struct Ruling {
      TWPoint3 from, to;
      double length;
    };
    for (const Ruling &r : {Ruling{{35, -30, 0}, {0, -20, 50}, std::sqrt(3825.0)},
                            Ruling{{40, -25, 0}, {20, 0, 50}, std::sqrt(3525.0)},
                            Ruling{{-35, 30, 0}, {0, 20, 50}, std::sqrt(3825.0)},
                            Ruling{{-40, 25, 0}, {-20, 0, 50}, std::sqrt(3525.0)}}) {
      int edge = 0;
      ASSERT_EQ(KrMFindEdgeBetweenPoints(p.body, r.from, r.to, &edge), 0);
      ASSERT_NE(edge, 0) << r.from.x << " " << r.from.y;
      double length = 0;
      ASSERT_EQ(KrMGetEdgeLength(edge, &length), 0);
      EXPECT_NEAR(length, r.length, 1e-6);
    }
  }
}

// The unfold reads a bend's sides from straight edges: on the rectangle-to-circle flange the edges
// between a triangle and a cone patch (16: two rulings a patch, on two layers) are straight, and
// exact lines wherever the patch's face holds one (half of them were B-curves; a line the kernel
// cannot put on a patch made that face unsound, five of eight, so such a ruling keeps its fitted
// curve). The part passes the kernel's check, on either material side.
TEST(LoftedFlange, TheClosedFlangesRulingsAreStraightAndThePartSound) {
  for (int32_t side : {kMaterialOutside, kMaterialInside}) {
    SCOPED_TRACE(side);
    const Placed p = PlaceBase(RectangleToCircleSections(), 5.0, side);
    ASSERT_EQ(p.result, 0);
    kfix::ExpectValid(p.body);
    int rulings = 0, lines = 0;
    for (QZ_tag_t e : Edges(p.body)) {
      std::vector<QZ_tag_t> faces = kfix::Ask(QZ_EDGE_ask_faces, e);
      ASSERT_EQ(faces.size(), 2u);
      const auto isTriangle = [](QZ_tag_t f) {
        return TWSMHasSMFaceAttribute(f, nullptr) && SurfaceClass(f) == QZ_CLASS_plane;
      };
      const bool triangle = isTriangle(faces[0]) || isTriangle(faces[1]);
      const bool patch = TWSMHasSMBendAttribute(faces[0], nullptr) || TWSMHasSMBendAttribute(faces[1], nullptr);
      QZ_tag_t curve = 0;
      QZ_class_t klass = 0;
      QZ_VECTOR_t ends[2];
      QZ_INTERVAL_t interval;
      QZ_logical_t sense;
      ASSERT_EQ(QZ_EDGE_ask_geometry(e, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense), 0);
      if (triangle && patch) {
        ++rulings;
        lines += klass == QZ_CLASS_line ? 1 : 0;
        EXPECT_EQ(TWSMIsEdgeEffectivelyLinear(e), 1) << e;
      }
    }
    EXPECT_EQ(rulings, 16);
    EXPECT_GE(lines, 13);
  }
}

// A closed lofted flange is a ring of faces: no bend of it can be laid flat while the ring holds
// the faces beyond it to the stationary one. The unbend refuses (900), of all bends or of one, and
// leaves the part exactly as it was.
TEST(LoftedFlange, AClosedRingIsNotUnbentAndStaysAsItWas) {
  const Placed p = PlaceBase(RectangleToCircleSections(), 5.0, 2);
  ASSERT_EQ(p.result, 0);
  QZ_tag_t stationary = 0;
  for (QZ_tag_t f : Faces(p.body))
    if (!stationary && TWSMHasSMFaceAttribute(f, nullptr) && SurfaceClass(f) == QZ_CLASS_plane) stationary = f;
  ASSERT_NE(stationary, 0);
  std::vector<int32_t> bends = AllBends(p.body);
  ASSERT_EQ(bends.size(), 8u);
  const snap::Part before = snap::Take(p.body);
  for (uint32_t count : {static_cast<uint32_t>(bends.size()), 1u}) {
    SCOPED_TRACE(count);
    EXPECT_EQ(ZB_api_unbend(p.body, stationary, T, bends.data(), count, 4, 1, 0, 0), 900);
    EXPECT_EQ(snap::Diff(before, snap::Take(p.body)), "");
  }
}

// The closed-section driver as the export runs it, on the rectangle and the circle: every vertex
// of the rounded rectangle pairs with a circle point of the same tangent, so the pair is
// developable and the caller's flag stays 1; a flag handed in at 0 is only ever lowered, never
// raised. The sections come back rounded: the rectangle 280 - 8 R + 2 pi R = 271.416 with R 5 on
// the wire, the circle 40 pi. Both loops are the wire layer's ends on the part.
TEST(LoftedFlange, ClosedRectangleToCircleIsDevelopableWithRoundedSections) {
  const auto wireLength = [](const std::vector<int> &edges) {
    double sum = 0;
    for (int e : edges) {
      double length = 0;
      EXPECT_EQ(KrMGetEdgeLength(e, &length), 0);
      sum += length;
    }
    return sum;
  };
  const double rounded = 280 - 8 * 5 + 10 * kPi;
  for (int flagIn : {1, 0}) {
    SCOPED_TRACE(flagIn);
    const QZ_tag_t rectangle = RectangleWire();
    const QZ_tag_t circle = CircleWire(20, 50);
    std::vector<KrMLoftedFlangeSection> sections(2);
    const struct {
      QZ_tag_t wire;
      TWPoint3 start;
    } given[2] = {{rectangle, {-40, -30, 0}}, {circle, {20, 0, 50}}};
    for (size_t i = 0; i < 2; ++i) {
      KrMLoftedFlangeSection &s = sections[i];
      s.kind = kKrMLoftedFlangeWireSection;
      s.wire = given[i].wire;
      s.segmentId = 1;
      s.startPoint = s.referencePoint = s.planeOrigin = given[i].start;
      s.direction = TWVector3{0, 0, 1};
      int v = 0;
      ASSERT_EQ(KrMFindVertexAtPoint(given[i].wire, given[i].start, &v), 0);
      s.startVertices.add(v);
      ASSERT_EQ(QZ_ENTITY_copy(given[i].wire, &s.keptCopy), 0);
    }
    int developable = flagIn, error = 0, result = 0;
    const KrMLoftedFlangeParams params;
    KrMLoftedFlangeRequest r;
    r.count = 2;
    r.sections = sections.data();
    r.bendRadius = 5;
    r.thickness = T;
    r.neutralFactor = kNF;
    r.materialSide = 2;
    r.featureId = kFeatureId;
    r.developable = &developable;
    r.errorCode = &error;
    r.result = &result;
    r.params = &params;
    ASSERT_EQ(KrMCreateLoftedFlangeFromClosedSections(r), 0);
    EXPECT_EQ(developable, flagIn);
    ASSERT_NE(result, 0);
    EXPECT_NEAR(kfix::Volume(result), 21918.9172, 5e-3);
    // The circle's wire has taken the four tangency points as vertices.
    const auto edgesOf = [](int wire) {
      const std::vector<QZ_tag_t> all = Edges(wire);
      return std::vector<int>(all.begin(), all.end());
    };
    EXPECT_NEAR(wireLength(edgesOf(sections[0].wire)), rounded, 1e-6);
    EXPECT_NEAR(wireLength(edgesOf(sections[1].wire)), 40 * kPi, 1e-6);
    EXPECT_EQ(Edges(sections[1].wire).size(), 4u);
    // On the part: the edges lying wholly in z 0 and z 50 are the wire layer's two ends (the
    // other layer stands off along the slanted normals).
    std::vector<int> bottom, top;
    for (QZ_tag_t e : Edges(result)) {
      const std::vector<QZ_VECTOR_t> q = kbt::EdgePoints(e, 5);
      const auto allAt = [&](double z) {
        return std::all_of(q.begin(), q.end(), [&](const QZ_VECTOR_t &v) { return std::fabs(v.coord[2] - z) < 1e-9; });
      };
      if (allAt(0)) bottom.push_back(e);
      if (allAt(50)) top.push_back(e);
    }
    EXPECT_EQ(bottom.size(), 8u);  // four sides, four corner arcs
    EXPECT_NEAR(wireLength(bottom), rounded, 1e-6);
    EXPECT_NEAR(wireLength(top), 40 * kPi, 1e-6);
  }
}

}  // namespace


// A secondary flange standing on the tab's end edge, up or down, joined by a bend of R 5: the tab
// and the flange are each set back tan(45) R = 5 from the edge and a quarter bend of radii 5 and 7
// joins them: 10000 - 10 w + 60 w - 10 w + w (pi / 4)(49 - 25) for a flange w wide. A flange
// narrower than the tab gets a relief 1 wide and 2 past the bend line at each end, cut 7 deep
// into the tab (2 x 14). It unbends to 95 + 25 + the bend allowance (pi / 2)(R + k T) and rebends
// to the part it was.
TEST(LoftedFlange, SecondaryFlangeJoinedByABendRoundTrips) {
  struct Row {
    double dz, y0, y1, relief;
  };
  for (const Row &row : {Row{30, 0, 50, 0}, Row{-30, 0, 50, 0}, Row{30, 10, 40, 28}}) {
    SCOPED_TRACE(row.dz + row.y0);
    const double dz = row.dz, w = row.y1 - row.y0;
    int32_t part = Tab();
    const double z0 = dz > 0 ? T : 0;
    std::vector<TWLoftedFlangeSectionRequest> sections = {
        WireSection(NamedWire({{100, row.y0, z0}, {100, row.y0, z0 + dz}}), {100, row.y0, z0}, {0, 1, 0}),
        WireSection(NamedWire({{100, row.y1, z0}, {100, row.y1, z0 + dz}}), {100, row.y1, z0}, {0, 1, 0})};
    int32_t status = -1;
    ASSERT_EQ(ZB_api_place_loftfl(&part, 2, sections.data(), 5.0, T, kNF, 0, kMaterialOutside, 0, 1, 1.0, 2.0, 0, 0,
                                  kFeatureId, &status, 1, 0, 0.0),
              0);
    EXPECT_EQ(status, 0);
    const double volume = kfix::Volume(part);
    EXPECT_NEAR(volume, 10000 + 40 * w + 6 * kPi * w - row.relief, 1e-6);
    const QZ_BOX_t box = ktest::Box(part);
    EXPECT_NEAR(box.coord[3], 100 + T, 1e-9);
    EXPECT_NEAR(box.coord[2], dz > 0 ? 0 : dz, 1e-9);
    EXPECT_NEAR(box.coord[5], dz > 0 ? T + dz : T, 1e-9);
    const std::array<double, 3> folded = SortedExtents(part);
    const size_t faces = Faces(part).size();
    QZ_tag_t stationary = 0;
    for (QZ_tag_t f : Faces(part)) {
      const QZ_BOX_t b = ktest::Box(f);
      if (!stationary && TWSMHasSMFaceAttribute(f, nullptr) && b.coord[2] == b.coord[5] && b.coord[0] < 1)
        stationary = f;  // a layer face of the tab
    }
    ASSERT_NE(stationary, 0);
    std::vector<int32_t> bends = AllBends(part);
    ASSERT_EQ(bends.size(), 2u);  // the bend's inner and outer faces
    ASSERT_EQ(ZB_api_unbend(part, stationary, T, bends.data(), 2, 4, 1, 0, 0), 0);
    EXPECT_NEAR(kfix::Volume(part), volume, 1e-6 * volume);
    const std::array<double, 3> flat = SortedExtents(part);
    EXPECT_NEAR(flat[0], T, 1e-6);
    EXPECT_NEAR(flat[1], 50, 1e-6);
    EXPECT_NEAR(flat[2], 95 + 25 + kPi / 2 * (5 + kNF * T), 1e-5);
    bends = AllBends(part);
    ASSERT_EQ(ZB_api_rebend(bends.data(), static_cast<uint32_t>(bends.size()), stationary, T, part, 4, 1, 0, 0), 0);
    EXPECT_NEAR(kfix::Volume(part), volume, 1e-6 * volume);
    const std::array<double, 3> back = SortedExtents(part);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(back[i], folded[i], 1e-6);
    EXPECT_EQ(Faces(part).size(), faces);
  }
}

// The secondary flange is of the tab's sheet: asked 9e-9 off the tab's thickness it is the flange
// of the tab's (10000 + 40 w + 6 pi w, w 50, to 1e-6), where the flange of the thickness asked was
// 1.7e-5 off that and its round trip moved the volume; 1e-6 off it is refused with the tab as it was.
TEST(LoftedFlange, ASecondaryFlangeIsOfThePartsSheet) {
  auto place = [](int32_t *part, double thickness) {
    std::vector<TWLoftedFlangeSectionRequest> sections = {
        WireSection(NamedWire({{100, 0, T}, {100, 0, T + 30}}), {100, 0, T}, {0, 1, 0}),
        WireSection(NamedWire({{100, 50, T}, {100, 50, T + 30}}), {100, 50, T}, {0, 1, 0})};
    int32_t status = -1;
    return ZB_api_place_loftfl(part, 2, sections.data(), 5.0, thickness, kNF, 0, kMaterialOutside, 0, 1, 1.0, 2.0, 0, 0,
                               kFeatureId, &status, 1, 0, 0.0);
  };
  for (const double dt : {9e-9, -9e-9}) {
    SCOPED_TRACE(dt);
    int32_t part = Tab();
    ASSERT_EQ(place(&part, T + dt), 0);
    EXPECT_NEAR(kfix::Volume(part), 10000 + 40 * 50 + 6 * kPi * 50, 1e-6);
  }
  for (const double dt : {1e-6, -1e-6}) {
    SCOPED_TRACE(dt);
    int32_t part = Tab();
    const snap::Part tab = snap::Take(part);
    EXPECT_EQ(place(&part, T + dt), 900);
    EXPECT_EQ(snap::Diff(tab, snap::Take(part)), "");
  }
}

// A secondary flange narrower than the tab (y 10..40) joined by a bend takes reliefs at its ends:
// sizes 0 and 1e-6 are refused with the tab and the session as they were (0 was built without them
// and 1e-6 with slivers, and neither part could be laid flat).
TEST(LoftedFlange, ABendsReliefsAreLengths) {
  int32_t part = Tab();
  std::vector<refusals::Row> rows;
  for (const double size : {0.0, 1e-6}) {
    const std::vector<TWLoftedFlangeSectionRequest> sections = {
        WireSection(NamedWire({{100, 10, T}, {100, 10, T + 30}}), {100, 10, T}, {0, 1, 0}),
        WireSection(NamedWire({{100, 40, T}, {100, 40, T + 30}}), {100, 40, T}, {0, 1, 0})};
    rows.push_back({"reliefs " + std::to_string(size), [&part, sections, size] {
                      int32_t status = -1;
                      return ZB_api_place_loftfl(&part, 2, sections.data(), 5.0, T, kNF, 0, kMaterialOutside, 0, 1, size,
                                                 size, 0, 0, kFeatureId, &status, 1, 0, 0.0);
                    }});
  }
  refusals::ExpectRefused(part, rows);
}

// Two L sections in parallel planes no further apart than the smallest size (1e-6, 1e-5) loft no
// flange: refused with no part made and the session as it was (both were built; a U lofted 1e-5
// long could then not be laid flat). 2e-5 apart the flange is made.
TEST(LoftedFlange, SectionsNoFurtherApartThanTheSmallestSizeAreRefused) {
  for (const double gap : {1e-6, 1e-5, 2e-5}) {
    SCOPED_TRACE(gap);
    const std::vector<TWLoftedFlangeSectionRequest> sections = {WireSection(LWire(0), {50, 0, 0}),
                                                                 WireSection(LWire(gap), {50, 0, gap})};
    const QZ_tag_t since = snap::HighestTag();
    const Placed p = PlaceBase(sections, 5, kMaterialOutside);
    if (gap > 1e-5) {
      EXPECT_EQ(p.result, 0);
      EXPECT_NE(p.body, 0);
      continue;
    }
    EXPECT_EQ(p.result, 900);
    EXPECT_EQ(p.body, 0);
    EXPECT_EQ(snap::AliveSince(since), std::vector<QZ_tag_t>{});
  }
}

// The host opens the closed rectangle-to-circle ring along a seam: the line x = 0 across the
// triangle on the 80 side, from its base's middle to its apex, imprinted on both layers, then
// ripped with a gap of 0.5 through the export. The slot takes 0.5 x T x sqrt 2600 (its length
// up the triangle) but for what the apex changes: there it runs on into the two cone patches as
// a slit square to each (measured 50.98579 for 50.99020). The triangle's two halves are flats
// of their own now: each layer's halves carry different ids, each half names the half behind it
// on the other layer, and every other face keeps its ids (16 ids become 18).
TEST(LoftedFlange, ARippedRingsTriangleHalvesTakeIdsOfTheirOwn) {
  const Placed p = PlaceBase(RectangleToCircleSections(), 5.0, 2);
  ASSERT_EQ(p.result, 0);
  kfix::ExpectValid(p.body);
  const double volume = kfix::Volume(p.body);
  struct Ids {
    TWSMID id{}, other{};
  };
  const auto idsOf = [](QZ_tag_t f) {
    Ids ids;
    EXPECT_EQ(TWSMGetSMID(f, &ids.id), 0);
    EXPECT_EQ(TWSMGetOtherLayerSMID(f, &ids.other), 0);
    return ids;
  };
  const auto same = [](const TWSMID &a, const TWSMID &b) { return a.word0 == b.word0 && a.word1 == b.word1; };
  std::vector<std::pair<QZ_tag_t, Ids>> before;
  std::vector<int32_t> seams;
  for (QZ_tag_t f : Faces(p.body)) {
    if (!TWSMHasSMFaceAttribute(f, nullptr) && !TWSMHasSMBendAttribute(f, nullptr)) continue;
    before.push_back({f, idsOf(f)});
    if (!TWSMHasSMFaceAttribute(f, nullptr) || SurfaceClass(f) != QZ_CLASS_plane || ktest::Box(f).coord[4] > -15)
      continue;
    // A triangle of the 80 side: its apex is its highest vertex, its base the other two.
    std::vector<QZ_VECTOR_t> v;
    for (QZ_tag_t x : kfix::Ask(QZ_FACE_ask_vertices, f)) {
      QZ_tag_t point = 0;
      QZ_POINT_sf_t sf{};
      ASSERT_EQ(QZ_VERTEX_ask_point(x, &point), 0);
      ASSERT_EQ(QZ_POINT_ask(point, &sf), 0);
      v.push_back(sf.position);
    }
    ASSERT_EQ(v.size(), 3u);
    std::sort(v.begin(), v.end(), [](const QZ_VECTOR_t &a, const QZ_VECTOR_t &b) { return a.coord[2] < b.coord[2]; });
    double from[3], d[3], length = 0;
    for (int i = 0; i < 3; ++i) {
      from[i] = 0.5 * (v[0].coord[i] + v[1].coord[i]);
      d[i] = v[2].coord[i] - from[i];
      length += d[i] * d[i];
    }
    length = std::sqrt(length);
    kbt::Imprint(f, kbt::Line(from[0], from[1], from[2], d[0] / length, d[1] / length, d[2] / length), 0, length);
  }
  for (QZ_tag_t e : Edges(p.body)) {
    const std::vector<QZ_VECTOR_t> q = kbt::EdgePoints(e, 2);
    if (std::all_of(q.begin(), q.end(), [](const QZ_VECTOR_t &x) { return std::fabs(x.coord[0]) < 1e-9; }) &&
        std::fabs(q[0].coord[2] - q[2].coord[2]) > 10)
      seams.push_back(e);
  }
  ASSERT_EQ(seams.size(), 2u);  // one a layer
  ASSERT_EQ(before.size(), 16u);
  ASSERT_EQ(ZB_api_EdgeRip(p.body, seams.data(), 1, 0.5, 2, 11), 0);
  kfix::ExpectValid(p.body);
  EXPECT_NEAR(volume - kfix::Volume(p.body), 0.5 * T * std::sqrt(2600.0), 1e-2);
  // Past the apex the slot parts the cone patches through their thickness: no face of the slot
  // is left on a patch running on smoothly from it (which would be sheet without attributes
  // beyond a bend, and no unbend could take the bend).
  for (QZ_tag_t f : Faces(p.body)) {
    if (!TWSMHasSMBendAttribute(f, nullptr)) continue;
    for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, f)) {
      const int across = TWSMGetOtherFaceOfEdge(e, f);
      if (!across || TWSMHasSMFaceAttribute(across, nullptr) || TWSMHasSMBendAttribute(across, nullptr)) continue;
      int kind = TWConvexityUnknown;
      ASSERT_EQ(TWFindEdgeConvexity(e, &kind), 0) << e;
      EXPECT_NE(kind, TWConvexitySmooth) << "bend " << f << " runs on smoothly into bare face " << across;
      // A slit square to the sheet: the slot's walls in the patches stand square to them (planes
      // square to the triangle leaned against them by up to 0.028 over the thickness).
      EXPECT_EQ(TWSMWallLeansAcross(e, f), 0) << "bend " << f << " edge " << e;
    }
  }
  // The halves of each layer, by the side of the seam they lie on.
  std::vector<std::pair<int, Ids>> halves;
  std::vector<TWSMID> ids;
  for (QZ_tag_t f : Faces(p.body)) {
    if (!TWSMHasSMFaceAttribute(f, nullptr) && !TWSMHasSMBendAttribute(f, nullptr)) continue;
    const Ids now = idsOf(f);
    if (std::none_of(ids.begin(), ids.end(), [&](const TWSMID &i) { return same(i, now.id); })) ids.push_back(now.id);
    const auto was = std::find_if(before.begin(), before.end(), [&](const auto &b) { return b.first == f; });
    const QZ_BOX_t box = ktest::Box(f);
    const bool half = TWSMHasSMFaceAttribute(f, nullptr) && box.coord[4] < -15;
    if (half) halves.push_back({box.coord[0] > 0 ? 1 : -1, now});
    if (!half) {
      ASSERT_NE(was, before.end());  // the ring's other faces are the faces they were
      EXPECT_TRUE(same(was->second.id, now.id) && same(was->second.other, now.other));
    }
  }
  EXPECT_EQ(ids.size(), 18u);
  ASSERT_EQ(halves.size(), 4u);
  for (const auto &[side, own] : halves) {
    int behind = 0, beside = 0;
    for (const auto &[otherSide, other] : halves) {
      if (&other == &own) continue;
      if (otherSide == side && same(own.other, other.id) && same(other.other, own.id)) ++behind;
      if (otherSide != side && same(own.id, other.id)) ++beside;
    }
    EXPECT_EQ(behind, 1) << side;
    EXPECT_EQ(beside, 0) << side;
  }
  // Opened, the ring unbends flat onto a layer face of the triangle on the other 80 side, which
  // stays where it was: the flat lies between that face's plane and the plane T behind it, with
  // the volume the part had.
  QZ_tag_t stationary = 0;
  for (QZ_tag_t f : Faces(p.body))
    if (!stationary && TWSMHasSMFaceAttribute(f, nullptr) && SurfaceClass(f) == QZ_CLASS_plane &&
        ktest::Box(f).coord[1] > 15)
      stationary = f;  // a layer face of the triangle on the other 80 side
  ASSERT_NE(stationary, 0);
  std::vector<int32_t> bends = AllBends(p.body);
  ASSERT_EQ(bends.size(), 8u);
  const double ripped = kfix::Volume(p.body);
  const QZ_BOX_t held = ktest::Box(stationary), folded = ktest::Box(p.body);
  const size_t faces = Faces(p.body).size();
  // Each sheet-metal id with the box of the faces that carry it.
  const auto boxesById = [&]() {
    std::vector<std::pair<TWSMID, QZ_BOX_t>> boxes;
    for (QZ_tag_t f : Faces(p.body)) {
      if (!TWSMHasSMFaceAttribute(f, nullptr) && !TWSMHasSMBendAttribute(f, nullptr)) continue;
      const TWSMID id = idsOf(f).id;
      const QZ_BOX_t box = ktest::Box(f);
      const auto at = std::find_if(boxes.begin(), boxes.end(), [&](const auto &b) { return same(b.first, id); });
      if (at == boxes.end()) {
        boxes.push_back({id, box});
        continue;
      }
      for (int i = 0; i < 3; ++i) {
        at->second.coord[i] = std::min(at->second.coord[i], box.coord[i]);
        at->second.coord[i + 3] = std::max(at->second.coord[i + 3], box.coord[i + 3]);
      }
    }
    return boxes;
  };
  const auto foldedIds = boxesById();
  ASSERT_EQ(foldedIds.size(), ids.size());
  ASSERT_EQ(ZB_api_unbend(p.body, stationary, T, bends.data(), static_cast<uint32_t>(bends.size()), 4, 1, 0, 0), 0);
  kfix::ExpectValid(p.body);
  EXPECT_NEAR(kfix::Volume(p.body), ripped, 1e-6 * ripped);
  const QZ_BOX_t still = ktest::Box(stationary);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(still.coord[i], held.coord[i], 1e-9) << "the stationary face stays " << i;
  // Flat: every vertex lies between the stationary face's plane and the plane T behind it.
  QZ_VECTOR_t n{};
  {
    double normal[3];
    ASSERT_TRUE(TWGetFaceNormalAtPoint(stationary, nullptr, normal));
    n = QZ_VECTOR_t{{normal[0], normal[1], normal[2]}};
  }
  const QZ_VECTOR_t origin = kbt::EdgePoints(kfix::Ask(QZ_FACE_ask_edges, stationary)[0], 1)[0];
  double low = 1e300, high = -1e300;
  for (QZ_tag_t e : Edges(p.body))
    for (const QZ_VECTOR_t &q : kbt::EdgePoints(e, 8)) {
      double d = 0;
      for (int i = 0; i < 3; ++i) d += (q.coord[i] - origin.coord[i]) * n.coord[i];
      low = std::min(low, d), high = std::max(high, d);
    }
  EXPECT_NEAR(high, 0, 1e-6);
  EXPECT_NEAR(low, -T, 1e-6);
  // The slot's walls are square to every face it parts, so the flat's square walls are the folded
  // walls laid flat, and the rebend gives the ring back: its box, faces, each id on the faces it
  // was on, and its volume to 2e-7 (the round trip keeps 1e-7; the unbend alone moves it 3e-7).
  bends = AllBends(p.body);
  ASSERT_EQ(ZB_api_rebend(bends.data(), static_cast<uint32_t>(bends.size()), stationary, T, p.body, 4, 1, 0, 0), 0);
  kfix::ExpectValid(p.body);
  EXPECT_NEAR(kfix::Volume(p.body), ripped, 2e-7 * ripped);
  const QZ_BOX_t back = ktest::Box(p.body);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(back.coord[i], folded.coord[i], 1e-6) << i;
  EXPECT_EQ(Faces(p.body).size(), faces);
  const auto backIds = boxesById();
  ASSERT_EQ(backIds.size(), foldedIds.size());
  for (const auto &[id, box] : foldedIds) {
    const auto at = std::find_if(backIds.begin(), backIds.end(), [&](const auto &b) { return same(b.first, id); });
    ASSERT_NE(at, backIds.end()) << id.word0 << "/" << id.word1;
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(at->second.coord[i], box.coord[i], 1e-6) << id.word0 << "/" << id.word1 << " " << i;
  }
}

}  // namespace lofted_flange_test

