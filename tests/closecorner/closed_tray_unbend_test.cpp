// A tray with closed corners through the unbend and rebend: corners with only named bend ends
// unbend to the flat of the open tray with the corners' volume; corners the unfold and refold
// rebuild go to the open tray's flat and come back closed.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/sm_face_bend.h"
#include "sm_parts.h"
#include "taglist/tag_list.h"
#include "tinsmith/zb_api.h"
#include "tray_corners.h"
#include "unfold/rebend_driver.h"
#include "unfold/unbend_driver.h"

namespace closed_tray_unbend_test {

namespace {

constexpr double kClosedVolume = 118034.14457254;
// The tray closed with treatment 106 (gap 0.2, version 7): the open tray 60000 + 700 (72 + 3 pi)
// and, at each corner, the bent strips' fill 1.8 (144 + 56/3 - 12 sqrt 3 + 16 pi / 3) =
// 118139.53254066. (The modeller's own integration over the fitted curves its faces on the
// bends' cylinders carry read 4.7e-6 more.)
const double kClosedVolume106 = 60000 + 700 * (72 + 3 * std::acos(-1.0)) +
                                4 * (2 - 0.2) * (144 + 56.0 / 3 - 12 * std::sqrt(3.0) + 16 * std::acos(-1.0) / 3);

int32_t FaceOf(int32_t body, const TWSMID &id) {
  TAG_LIST found;
  return TWSMConvertIDtoFace(body, id, &found) && found.valid_count() ? found.to_vector().front() : 0;
}

// The tray with its four corners closed, gap 0.2, bend ends trimmed; the bends and bottom found
// again by their ids.
struct ClosedTray {
  smparts::FlangedTray tray;
  std::vector<int32_t> bends;
  int32_t bottom = 0;
  std::vector<TWSMID> bendIds;
  TWSMID bottomId{0, 0};

  // After a step that made the faces again.
  void Refind() {
    bends.clear();
    for (const TWSMID &id : bendIds) bends.push_back(FaceOf(tray.body, id));
    bottom = FaceOf(tray.body, bottomId);
  }
  int Unbend(int version = 7) {
    return ZB_api_unbend(tray.body, bottom, 2.0, bends.data(), static_cast<int>(bends.size()), version, 1, 0, 0);
  }
  int Rebend(int version = 7) {
    return ZB_api_rebend(bends.data(), static_cast<int>(bends.size()), bottom, 2.0, tray.body, version, 1, 0, 0);
  }
};

ClosedTray MakeClosedTray(int32_t treatment = 105, int32_t version = 7) {
  ClosedTray c;
  c.tray = smparts::MakeFlangedTray();
  for (QZ_tag_t b : c.tray.bends) c.bendIds.push_back(foldfix::IdOf(b));
  c.bottomId = foldfix::IdOf(c.tray.bottom);
  const std::vector<int32_t> edges = TrayCornerEdges(c.tray);
  double diameter = 0;
  if (edges.size() != 4 || ZB_api_close_corner(c.tray.body, edges.data(), 4, 103, 2.0, treatment, &diameter, 0.2, 0,
                                               version, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, 0) != 0)
    return c;
  c.Refind();
  return c;
}

// The flat of the tray: 200 + 2 (40 - 4 + 1.5 pi) by 150 + 2 (40 - 4 + 1.5 pi), one thickness
// deep, valid.
void ExpectTrayFlat(int32_t body) {
  const QZ_BOX_t box = ktest::Box(body);
  EXPECT_NEAR(box.coord[3] - box.coord[0], 281.42477796, 1e-6);
  EXPECT_NEAR(box.coord[4] - box.coord[1], 231.42477796, 1e-6);
  EXPECT_NEAR(box.coord[5] - box.coord[2], 2.0, 1e-9);
  kfix::ExpectValid(body);
}

// The folded tray's box, valid.
void ExpectTrayFolded(int32_t body) {
  const QZ_BOX_t folded = ktest::Box(body);
  const double expected[6] = {-104, -79, 0, 104, 79, 40};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(folded.coord[i], expected[i], 1e-6) << i;
  kfix::ExpectValid(body);
}

TEST(ClosedTray, NamedBendEndsUnbendAndRebend) {
  ClosedTray c = MakeClosedTray();
  ASSERT_EQ(c.bends.size(), 4u);
  ASSERT_NE(c.bottom, 0);
  for (int32_t b : c.bends) ASSERT_NE(b, 0);
  ASSERT_NEAR(kfix::Volume(c.tray.body), kClosedVolume, 1e-6);
  ASSERT_EQ(c.Unbend(), 0);
  EXPECT_NEAR(kfix::Volume(c.tray.body), kClosedVolume, 1e-6);
  ExpectTrayFlat(c.tray.body);
  c.Refind();
  for (int32_t f : c.bends) ASSERT_NE(f, 0);
  ASSERT_NE(c.bottom, 0);
  ASSERT_EQ(c.Rebend(), 0);
  EXPECT_NEAR(kfix::Volume(c.tray.body), kClosedVolume, 1e-6);
  ExpectTrayFolded(c.tray.body);
  QZ_ENTITY_delete(1, &c.tray.body);
}

// The corner edges' roles by version: {role, version} of every edge with a close-corner record.
std::map<std::pair<int, int>, int> CornerEdgeRoles(int32_t body) {
  std::map<std::pair<int, int>, int> roles;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, body)) {
    int role = 0, version = 0;
    if (TWSMHasCloseCornerAttribute(e, &role) && TWSMGetCloseCornerVersion(e, &version)) ++roles[{role, version}];
  }
  return roles;
}

// The tray closed at version 7 (re-created corners) and at version 6 (the older corners' own
// path) goes to its flat and back as a host asks: the unbend develops the corners into the flat
// of the open tray, the rebend cuts every corner again, each bend from its own corner record
// (the two bends at a corner meet at one edge in the flat, which holds both bends' records).
// Before, the second bend refolded at a corner cut it from the first one's record, 5.4 short.
class ClosedTrayRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(ClosedTrayRoundTrip, ThroughTheExportsRebuildsTheCorners) {
  const int version = GetParam();
  ClosedTray c = MakeClosedTray(106, version);
  ASSERT_EQ(c.bends.size(), 4u);
  EXPECT_NEAR(kfix::Volume(c.tray.body), kClosedVolume106, 1e-6);
  const std::map<std::pair<int, int>, int> roles = CornerEdgeRoles(c.tray.body);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, c.tray.body).size();
  // Twice: the rebent corners carry what the next unbend needs.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(c.Unbend(version), 0) << round;
    EXPECT_EQ(kfix::SolidRegions(c.tray.body), 1) << round;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, c.tray.body))
      EXPECT_NE(ktest::SurfaceClass(f), QZ_CLASS_cyl) << round << " " << f;
    ExpectTrayFlat(c.tray.body);
    c.Refind();
    for (int32_t f : c.bends) ASSERT_NE(f, 0) << round;
    ASSERT_NE(c.bottom, 0) << round;
    ASSERT_EQ(c.Rebend(version), 0) << round;
    EXPECT_NEAR(kfix::Volume(c.tray.body), kClosedVolume106, 1e-9 * kClosedVolume106) << round;
    EXPECT_EQ(kfix::SolidRegions(c.tray.body), 1) << round;
    ExpectTrayFolded(c.tray.body);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, c.tray.body).size(), faces) << round;
    c.Refind();
  }
  // The older corners' own walk hands on only some of their role-1 marks (see the note); the
  // newer corners come back with every one.
  const std::map<std::pair<int, int>, int> after = CornerEdgeRoles(c.tray.body);
  for (int role : {1, 2}) {
    EXPECT_EQ(roles.count({role, version}) ? roles.at({role, version}) : 0, 16) << role;
    if (version >= 7) {
      EXPECT_EQ(after.count({role, version}) ? after.at({role, version}) : 0, 16) << role;
    }
  }
  QZ_ENTITY_delete(1, &c.tray.body);
}

INSTANTIATE_TEST_SUITE_P(ComputeVersions, ClosedTrayRoundTrip, ::testing::Values(6, 7));

// A corner that cannot be cut again fails the whole step and the part stays as it was: before,
// the rebend answered 0 with the corner left open after a refold's corner section failed. One
// tray goes through every row, each failure leaving it for the next; at the end it still makes
// the round trip.
TEST(ClosedTray, AFailedCornerCutLeavesThePartAsItWas) {
  ClosedTray c = MakeClosedTray(106);
  ASSERT_EQ(c.bends.size(), 4u);
  struct Row {
    bool unbend;
    int passes;  // corner sections cut before the one that fails: the rebend cuts 8, two per bend
  };
  for (const Row &row : {Row{true, 3}, Row{false, 0}, Row{false, 7}}) {
    c.Refind();
    if (!row.unbend && kfix::Ask(QZ_BODY_ask_faces, c.tray.body).size() != 30u) {
      ASSERT_EQ(c.Unbend(), 0);
      c.Refind();
    }
    const double before = kfix::Volume(c.tray.body);
    const size_t faces = kfix::Ask(QZ_BODY_ask_faces, c.tray.body).size();
    ASSERT_EQ(QZ_TEST_fail_after("QZ_BODY_section_with_sheet_2", row.passes, QZ_ERROR_modelling_failure),
              QZ_ERROR_no_errors);
    const int status = row.unbend ? c.Unbend() : c.Rebend();
    ASSERT_EQ(QZ_TEST_clear_failures(), QZ_ERROR_no_errors);
    EXPECT_EQ(status, 900) << row.unbend << " " << row.passes;
    EXPECT_NEAR(kfix::Volume(c.tray.body), before, 1e-9) << row.unbend << " " << row.passes;
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, c.tray.body).size(), faces) << row.unbend << " " << row.passes;
    kfix::ExpectValid(c.tray.body);
  }
  c.Refind();
  ASSERT_EQ(c.Rebend(), 0);
  EXPECT_NEAR(kfix::Volume(c.tray.body), kClosedVolume106, 1e-9 * kClosedVolume106);
  QZ_ENTITY_delete(1, &c.tray.body);
}

// A close-corner record on a bend edge that bounds no corner is no corner: the tray unbends and
// rebends as the plain tray does.
TEST(ClosedTray, ARecordThatBoundsNoCornerChangesNothing) {
  for (int role : {1, 2, 3}) {
    smparts::FlangedTray tray = smparts::MakeFlangedTray();
    ASSERT_EQ(tray.status, 0);
    const QZ_tag_t edge = kfix::Ask(QZ_FACE_ask_edges, tray.bends[0]).front();
    ASSERT_EQ(TWSMPutCloseCornerAttribute(edge, role), 0);
    const double before = kfix::Volume(tray.body);
    std::vector<TWSMID> ids;
    for (QZ_tag_t b : tray.bends) ids.push_back(foldfix::IdOf(b));
    const TWSMID bottomId = foldfix::IdOf(tray.bottom);
    ASSERT_EQ(ZB_api_unbend(tray.body, tray.bottom, 2.0, tray.bends.data(), 4, 7, 1, 0, 0), 0) << role;
    EXPECT_NEAR(kfix::Volume(tray.body), before, 1e-6) << role;
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, tray.body).size(), 30u) << role;
    std::vector<int32_t> flat;
    for (const TWSMID &id : ids) flat.push_back(FaceOf(tray.body, id));
    ASSERT_EQ(ZB_api_rebend(flat.data(), 4, FaceOf(tray.body, bottomId), 2.0, tray.body, 7, 1, 0, 0), 0) << role;
    EXPECT_NEAR(kfix::Volume(tray.body), before, 1e-6) << role;
    kfix::ExpectValid(tray.body);
    QZ_ENTITY_delete(1, &tray.body);
  }
}

// Where the bends' flat pieces meet at a closed corner, the corner's faces vanish into the join;
// each bend must still keep its own flat faces, or no bend could be refolded alone. Run as the
// export runs the unbend.
TEST(ClosedTray, BendsAtClosedCornersKeepTheirOwnFlatFaces) {
  ClosedTray c = MakeClosedTray(106);
  ASSERT_EQ(c.bends.size(), 4u);
  std::vector<TWSMID> ids;
  for (int32_t b : c.bends) {
    ASSERT_NE(b, 0);
    ids.push_back(foldfix::IdOf(b));
  }
  TAG_LIST bends;
  for (int32_t b : c.bends) bends.add(b);
  int body = c.tray.body, slot = 0;
  const PartOutcome done = TWSMUnbendDriver(&body, c.bottom, 2.0, &bends, 0, kTWSMUnbendFeatureType, 0, 1, &slot, 7, 0, 0, 0);
  ASSERT_EQ(done.GetStatus(), 0);
  c.tray.body = body;
  EXPECT_NEAR(kfix::Volume(body), 118143.94137517, 1e-6);
  const QZ_BOX_t box = ktest::Box(body);
  EXPECT_NEAR(box.coord[3] - box.coord[0], 281.42477796, 1e-6);
  EXPECT_NEAR(box.coord[4] - box.coord[1], 231.42477796, 1e-6);
  EXPECT_NEAR(box.coord[5] - box.coord[2], 2.0, 1e-9);
  kfix::ExpectValid(body);
  // Each bend's flat face is its own: a developed width of (R + t/2) pi/2 across the bend, and
  // along it the bend's length with both corner extensions.
  const double developed = 1.5 * M_PI;
  std::vector<int32_t> flat;
  for (const TWSMID &id : ids) {
    TAG_LIST found;
    ASSERT_TRUE(TWSMConvertIDtoFace(body, id, &found));
    ASSERT_EQ(found.valid_count(), 1);
    const int32_t face = found.to_vector().front();
    EXPECT_EQ(std::count(flat.begin(), flat.end(), face), 0);
    flat.push_back(face);
    const QZ_BOX_t f = ktest::Box(face);
    const double dx = f.coord[3] - f.coord[0], dy = f.coord[4] - f.coord[1];
    EXPECT_NEAR(f.coord[5] - f.coord[2], 0.0, 1e-9);
    EXPECT_NEAR(std::min(dx, dy), developed, 1e-6);
    EXPECT_NEAR(std::max(dx, dy), dx < dy ? 153.6 : 203.6, 1e-6);
    // Next to it lie the bottom and its own wall only: the neighbouring bends it meets across
    // the corner's edges are no sides of it, or the refold walks would take them for one.
    TWSMIDArray faceIds, bendIds;
    ASSERT_EQ(TWSMGetNeighbourFaceAndBendIDs(body, id, &faceIds, &bendIds), 0);
    EXPECT_EQ(faceIds.size, 2);
    EXPECT_EQ(bendIds.size, 0);
  }
  QZ_ENTITY_delete(1, &c.tray.body);
}

// Two bends that meet at a closed corner, refolded one after the other from the flat: the second
// refolded piece joins the part at its bend lines only, never to the first bend across the corner,
// so no face takes a bend's attributes and each bend keeps its own two sides.
TEST(ClosedTray, BendsMeetingAtAClosedCornerRefoldApart) {
  ClosedTray c = MakeClosedTray(106);
  ASSERT_EQ(c.bends.size(), 4u);
  std::vector<TWSMID> ids;
  for (int32_t b : c.bends) ids.push_back(foldfix::IdOf(b));
  TAG_LIST bends;
  for (int32_t b : c.bends) bends.add(b);
  int body = c.tray.body, slot = 0;
  ASSERT_EQ(TWSMUnbendDriver(&body, c.bottom, 2.0, &bends, 0, kTWSMUnbendFeatureType, 0, 1, &slot, 7, 0, 0, 0)
                .GetStatus(),
            0);
  c.tray.body = body;
  // The first two bends meet at a corner in the flat.
  int shared = 0;
  ASSERT_EQ(TWSMFindCommonEdgeOfFaces(FaceOf(body, ids[0]), FaceOf(body, ids[1]), &shared), 0);
  ASSERT_NE(shared, 0);
  for (int i : {0, 1}) {
    TAG_LIST one;
    one.add(FaceOf(body, ids[i]));
    ASSERT_TRUE(TWSMRebendBends(nullptr, &one, 2.0, 0, kTWSMRebendFeatureType, 7, 0, 0, &body, 0, 0).Success()) << i;
  }
  kfix::ExpectValid(body);
  for (int f : kfix::Ask(QZ_BODY_ask_faces, body))
    EXPECT_FALSE(TWSMHasSMFaceAttribute(f, nullptr) && TWSMHasSMBendAttribute(f, nullptr)) << f;
  for (int i : {0, 1}) {
    const int32_t face = FaceOf(body, ids[i]);
    ASSERT_NE(face, 0);
    QZ_tag_t surface = 0;
    QZ_class_t klass = 0;
    ASSERT_EQ(QZ_FACE_ask_surf(face, &surface), 0);
    ASSERT_EQ(QZ_ENTITY_ask_class(surface, &klass), 0);
    EXPECT_EQ(klass, QZ_CLASS_cyl) << i;
    TWSMIDArray faceIds, bendIds;
    ASSERT_EQ(TWSMGetNeighbourFaceAndBendIDs(body, ids[i], &faceIds, &bendIds), 0);
    EXPECT_EQ(faceIds.size, 2) << i;
    EXPECT_EQ(bendIds.size, 0) << i;
  }
  QZ_ENTITY_delete(1, &c.tray.body);
}

}  // namespace

}  // namespace closed_tray_unbend_test
