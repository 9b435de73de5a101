// One convention for every bend, whatever export made it: each row builds a bend that turns the
// sheet through 60 degrees, in the unit and convention its export takes (the flange and the bend
// edits the included angle, insert bend, jog and bend from tab the turn, the contour flange the
// profile's corner), and reads it back through ZB_api_GetBendParms and ZB_api_FindBendAngle: both
// report the included angle, 120 degrees, on both layers, folded, unbent and rebent again.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bend_edit_fixtures.h"
#include "kernel_fixtures.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"
#include "tinsmith/zb_platform.h"

namespace bend_angle_convention_test {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTurn = kPi / 3;             // what every row bends through
constexpr double kIncluded = kPi - kTurn;     // what every query must report
constexpr double kAngleTolerance = 1e-6;

struct Built {
  QZ_tag_t body = 0;
  QZ_tag_t stationary = 0;  // a face that stays where it is through unbend and rebend
  double thickness = 0;
  int status = -1;
};

std::vector<int32_t> AllBends(QZ_tag_t body) {
  int32_t *bends = nullptr, count = 0;
  EXPECT_EQ(ZB_api_TWSMGetAllBends(body, &bends, &count), 0);
  std::vector<int32_t> out(bends, bends + count);
  ZB_api_FreeTWMemory(reinterpret_cast<void **>(&bends));
  return out;
}

// Every face carrying a bend attribute, on both layers.
std::vector<QZ_tag_t> BendFacesOfBothLayers(QZ_tag_t body) {
  std::vector<QZ_tag_t> faces;
  for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, body)) {
    int32_t isBend = 0;
    if (ZB_api_isBendEntity(f, &isBend) == 0 && isBend) faces.push_back(f);
  }
  return faces;
}

// The outer faces (props 0x4) among the faces ZB_api_TWSMGetAllBends hands back: one per bend.
std::size_t OuterFaces(const std::vector<int32_t> &faces) {
  std::size_t outer = 0;
  for (int32_t f : faces) {
    double radius = 0, nf = 0, angle = 0;
    int32_t props = 0;
    if (ZB_api_GetBendParms(f, &radius, &nf, &angle, &props, nullptr) == 0 && (props & 0x4)) ++outer;
  }
  return outer;
}

void ExpectIncluded(QZ_tag_t body, const std::string &when) {
  const std::vector<QZ_tag_t> faces = BendFacesOfBothLayers(body);
  ASSERT_FALSE(faces.empty()) << when;
  for (QZ_tag_t f : faces) {
    double radius = 0, nf = 0, angle = -1, found = -1;
    EXPECT_EQ(ZB_api_GetBendParms(f, &radius, &nf, &angle, nullptr, nullptr), 0) << when;
    EXPECT_EQ(ZB_api_FindBendAngle(f, &found), 0) << when;
    EXPECT_NEAR(angle, kIncluded, kAngleTolerance) << when << ", GetBendParms, face " << f;
    EXPECT_NEAR(found, kIncluded, kAngleTolerance) << when << ", FindBendAngle, face " << f;
  }
}

// ---- the rows: each builds a 60 degree bend through one export ---------------------------

constexpr double T = 2, R = 2;

// The flange takes the included angle: 120 degrees up the tab's edge at x = 100.
Built Flange() {
  Built b;
  b.thickness = T;
  const QZ_AXIS2_sf_t basis{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
  if ((b.status = QZ_BODY_create_sheet_rectangle(200, 150, &basis, &b.body)) != 0) return b;
  if ((b.status = ZB_api_create_tab(b.body, 0, 0, 1, T, 1)) != 0) return b;
  TWSMFlangeParams p{};
  if ((b.status = smparts::SideFlangeRequest(b.body, {0, 100, 75}, R, T, 25, 0.5, &p)) != 0) return b;
  // The profile in the flange's own plane: through the bottom edge, leaning out by the turn.
  QZ_ENTITY_delete(1, &p.profile);
  const double run = 25 / std::tan(kTurn);
  p.profile = kbt::PolylineWire({{100, -75, 0}, {100 + run, -75, 25}, {100 + run, 75, 25}, {100, 75, 0}});
  int32_t id = 1;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, p.profile))
    if ((b.status = ZB_SetSegmentId(e, id++, 0)) != 0) return b;
  p.bendAngle = kIncluded;
  p.positionCode = 1;  // the flange inside the outline (position 9 takes no obtuse flange at R 2)
  b.status = ZB_api_create_flange(p);
  QZ_ENTITY_delete(1, &p.profile);
  b.stationary = smparts::PlaneFace(b.body, 2, 0);
  return b;
}

// Insert bend and jog take the turn; the profile is the line x = 100 on the top face.
Built InsertBend() {
  Built b;
  b.thickness = T;
  b.body = bendfix::MakeFlatTab(T);
  const QZ_tag_t profile = kbt::PolylineWire({{100, 0, T}, {100, 150, T}});
  b.status = ZB_api_insert_bend(b.body, profile, T, R, kTurn, 0, 0, 1, 7, 2, 3, 51, 2, 1, 0, 0, 0, 0, 0.5, 0, 0,
                                nullptr);
  QZ_ENTITY_delete(1, &profile);
  b.stationary = smparts::PlaneFace(b.body, 2, 0);
  return b;
}

Built Jog() {
  Built b;
  b.thickness = T;
  b.body = bendfix::MakeFlatTab(T);
  const QZ_tag_t profile = kbt::PolylineWire({{100, 0, T}, {100, 150, T}});
  b.status = ZB_api_jog(b.body, profile, 0, 0, 1, T, R, kTurn, 20, 0, 7, 2, 4, 51, 2, 1, 0, 0, 0, 1, 0.5, 0, 0,
                        nullptr);
  QZ_ENTITY_delete(1, &profile);
  b.stationary = smparts::PlaneFace(b.body, 2, 0);
  return b;
}

// The contour flange bends where the profile turns: an L whose second leg rises at 60 degrees.
Built ContourFlange() {
  Built b;
  b.thickness = T;
  b.body = kbt::PolylineWire({{0, 0, 0}, {50, 0, 0}, {50 + 30 * std::cos(kTurn), 0, 30 * std::sin(kTurn)}});
  int id = 1;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, b.body)) (void)ZB_SetSegmentId(e, id++, 0);
  b.status = ZB_api_base_contour_flange(b.body, T, R, 2, 0, 1, 0, 100, 13, 2, 0, 0.5, 44, 77, 44, 0, 0, 0, 0, 0, 0, 0,
                                        0, nullptr, 0, nullptr);
  b.stationary = smparts::PlaneFace(b.body, 2, 0);
  return b;
}

// Bend from tab: a plate 30 x 20 x 1 whose strip x 10..10 + w, the developed length of the turn at
// outer radius 2 (inner 1, neutral factor 0.5, so that the bend keeps the strip's volume),
// becomes the bend.
Built BendFromTab() {
  constexpr double t = 1, outer = 2, nf = 0.5, strip = (outer - t + nf * t) * kTurn;
  Built b;
  b.thickness = t;
  b.body = kbt::Block(30, 20, t, 15, 10, 0);
  for (double z : {0.0, t})
    for (double x : {10.0, 10.0 + strip})
      for (QZ_tag_t f : kbt::FacesAt(b.body, 2, z)) {
        const QZ_BOX_t box = ktest::Box(f);
        if (box.coord[0] < x - 1e-6 && x + 1e-6 < box.coord[3]) kbt::Imprint(f, kbt::Line(x, 0, z, 0, 1, 0), 0, 20);
      }
  QZ_tag_t tab = 0;
  std::vector<int32_t> strips;
  for (QZ_tag_t f : kbt::FacesAt(b.body, 2, t)) {
    const QZ_BOX_t box = ktest::Box(f);
    if (std::fabs(box.coord[0]) < 1e-6) tab = f;
    if (std::fabs(box.coord[0] - 10) < 1e-6 && std::fabs(box.coord[3] - 10 - strip) < 1e-6) strips.push_back(f);
  }
  if (!tab || strips.size() != 1) return b;
  b.status = ZB_api_CreateBendFromTab(b.body, tab, 1, strips.data(), outer, kTurn, nf, t, 0, 0);
  for (QZ_tag_t f : kbt::FacesAt(b.body, 2, 0))
    if (std::fabs(ktest::Box(f).coord[0]) < 1e-6) b.stationary = f;
  return b;
}

struct Row {
  const char *exportName;
  Built (*build)();
  std::size_t bends;
  bool roundTrip;
};

const Row kRows[] = {
    {"ZB_api_create_flange", Flange, 1, true},
    {"ZB_api_insert_bend", InsertBend, 1, true},
    {"ZB_api_jog", Jog, 2, true},
    {"ZB_api_base_contour_flange", ContourFlange, 1, true},
    {"ZB_api_CreateBendFromTab", BendFromTab, 1, true},
};

TEST(BendAngleConvention, EveryBendReportsTheIncludedAngle) {
  for (const Row &row : kRows) {
    SCOPED_TRACE(row.exportName);
    const Built b = row.build();
    ASSERT_EQ(b.status, 0);
    ASSERT_NE(b.stationary, 0);
    const double volume = kfix::Volume(b.body);
    // Both faces of every bend come back, the outer one marked.
    std::vector<int32_t> bends = AllBends(b.body);
    ASSERT_EQ(bends.size(), 2 * row.bends);
    EXPECT_EQ(OuterFaces(bends), row.bends);
    ExpectIncluded(b.body, "folded");
    if (!row.roundTrip) {
      QZ_tag_t body = b.body;
      QZ_ENTITY_delete(1, &body);
      continue;
    }

    ASSERT_EQ(ZB_api_unbend(b.body, b.stationary, b.thickness, bends.data(), static_cast<uint32_t>(bends.size()), 4, 1,
                            0, 0),
              0);
    EXPECT_NEAR(kfix::Volume(b.body), volume, 1e-6 * volume);
    // The unbend deleted the tags it was given: the flat bends are asked for again.
    for (int32_t f : bends) EXPECT_FALSE(kfix::Alive(f)) << "bend face " << f << " outlived the unbend";
    bends = AllBends(b.body);
    ASSERT_EQ(bends.size(), 2 * row.bends);
    EXPECT_EQ(OuterFaces(bends), row.bends);
    ExpectIncluded(b.body, "unbent");

    ASSERT_EQ(ZB_api_rebend(bends.data(), static_cast<uint32_t>(bends.size()), b.stationary, b.thickness, b.body, 4, 1,
                            0, 0),
              0);
    EXPECT_NEAR(kfix::Volume(b.body), volume, 1e-6 * volume);
    ExpectIncluded(b.body, "rebent");
    QZ_tag_t body = b.body;
    QZ_ENTITY_delete(1, &body);
  }
}

}  // namespace

}  // namespace bend_angle_convention_test
