// Channel C's closed three-bend corner (see channel_c.h) through the host's unbend and rebend: the
// unbend opens the corner and develops the channel, the rebend folds it again and closes the
// corner at the edges the opening marked.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/common.h"
#include "channel_c.h"
#include "closecorner/services.h"
#include "fold_fixtures.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "sheetmetal/close_corner_attribute.h"
#include "taglist/tag_list.h"
#include "tinsmith/zb_api.h"
#include "unfold/detach_bend_regions.h"
#include "moniker/sm_attribute_defs.h"

namespace three_bend_round_trip_test {

namespace {

// The channel before its corner was closed.
constexpr double kOpenVolume = 22656 + 588 * tw::kPi;

QZ_BOX_t BoxOf(QZ_tag_t entity) {
  QZ_BOX_t box{};
  EXPECT_EQ(QZ_TOPOL_find_box(entity, &box), 0);
  return box;
}

void ExpectSameBox(const QZ_BOX_t &got, const QZ_BOX_t &want, double tolerance, const std::string &what) {
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(got.coord[k], want.coord[k], tolerance) << what << " " << k;
}

// Channel C once its corner is closed, its three bends found again by id after each export.
class ClosedChannel : public channelc::ChannelCTest {
 protected:
  void RememberBends() {
    for (QZ_tag_t b : {c_.wallOuter, c_.bendA1, c_.bendB1}) ids_.push_back(foldfix::IdOf(b));
  }
  std::vector<int32_t> Bends() const {
    std::vector<int32_t> bends;
    for (const TWSMID &id : ids_) {
      TAG_LIST found;
      if (TWSMConvertIDtoFace(static_cast<int>(c_.body), id, &found) && found.valid_count() > 0)
        bends.push_back(found.to_vector().front());
    }
    return bends;
  }
  int Unbend() const {
    const std::vector<int32_t> bends = Bends();
    return ZB_api_unbend(static_cast<int32_t>(c_.body), static_cast<int32_t>(channelc::BaseBottom(c_.body)), 2.0,
                         bends.data(), static_cast<int32_t>(bends.size()), 7, 1, 0, 0);
  }
  int Rebend() const {
    std::vector<int32_t> bends = Bends();
    return ZB_api_rebend(bends.data(), static_cast<int32_t>(bends.size()),
                         static_cast<int32_t>(channelc::BaseBottom(c_.body)), 2.0, static_cast<int32_t>(c_.body), 7, 1,
                         0, 0);
  }
  std::vector<QZ_tag_t> WithRole(bool faces, int wanted) const {
    std::vector<QZ_tag_t> found;
    for (QZ_tag_t f : kfix::Ask(faces ? QZ_BODY_ask_faces : QZ_BODY_ask_edges, c_.body)) {
      int role = 0;
      if (TWSMHasCloseCornerAttribute(f, &role) && role == wanted) found.push_back(f);
    }
    return found;
  }
  // The open channel's flat: base 100 x 60, flange A 18 and the wall 36 beyond their bends'
  // developed 1.5 pi, 2 thick; the corner opened (no corner face, no cone), its marks left on it.
  void ExpectOpenedFlat() const {
    kfix::ExpectValid(c_.body);
    EXPECT_NEAR(kfix::Volume(c_.body), kOpenVolume, 1e-9);
    const QZ_BOX_t flat = BoxOf(c_.body);
    EXPECT_NEAR(flat.coord[3] - flat.coord[0], 118 + 1.5 * tw::kPi, 1e-9);
    EXPECT_NEAR(flat.coord[4] - flat.coord[1], 96 + 1.5 * tw::kPi, 1e-9);
    EXPECT_NEAR(flat.coord[5] - flat.coord[2], 2, 1e-9);
    EXPECT_TRUE(WithRole(true, 8).empty());
    EXPECT_TRUE(WithRole(true, 9).empty());
    EXPECT_EQ(WithRole(true, 10).size(), 2u);
    EXPECT_EQ(WithRole(false, 4).size(), 3u);
  }
  // The part valid, of the volume, face count and box it had.
  void ExpectPartAsItWas(double volume, double volumeTolerance, size_t faces, const QZ_BOX_t &box,
                         double boxTolerance) const {
    kfix::ExpectValid(c_.body);
    EXPECT_NEAR(kfix::Volume(c_.body), volume, volumeTolerance);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, c_.body).size(), faces);
    ExpectSameBox(BoxOf(c_.body), box, boxTolerance, "part");
  }
  std::vector<TWSMID> ids_;
};

// The channel closed by the fixture's kernel calls (treatment 106).
class ThreeBendRoundTrip : public ClosedChannel {
 protected:
  void SetUp() override {
    ClosedChannel::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(channelc::CloseCornerWith106(c_), 0);
    RememberBends();
  }
};

// Channel C closed with treatment 107 whose size step clears the relief flag: the corner is closed
// and a cone of the half diameter (0.25) cut through it, its face role 9.
class ConeClosedChannel : public ClosedChannel {
 protected:
  void SetUp() override {
    ClosedChannel::SetUp();
    if (HasFatalFailure()) return;
    TAG_LIST edges;
    edges.add(static_cast<int>(c_.outerArc));
    double diameter = 0.5;
    TWSMCloseCornerParams params;
    params.Thickness = 2;
    params.TreatmentCode = 107;
    params.Diameter = &diameter;
    params.Version = 7;
    params.Option = 1;
    params.SyncMode = 1;
    ASSERT_EQ(TWSMCloseCorners(5, static_cast<int>(c_.body), &edges, params), 0);
    int cone = 0;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, c_.body)) {
      int role = 0;
      if (TWSMHasCloseCornerAttribute(f, &role) && role == 9) ++cone;
    }
    ASSERT_EQ(cone, 1);
    RememberBends();
  }
};

TEST_F(ThreeBendRoundTrip, HostUnbendOpensTheCornerAndRebendClosesItAgain) {
  const double closed = kfix::Volume(c_.body);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, c_.body).size();
  const QZ_BOX_t closedBox = BoxOf(c_.body);
  std::vector<QZ_BOX_t> cornerBoxes;
  for (QZ_tag_t f : WithRole(true, 8)) cornerBoxes.push_back(BoxOf(f));
  ASSERT_EQ(cornerBoxes.size(), 3u);

  // Twice: the rebent corner carries what the next unbend needs to open it again.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(Unbend(), 0);
    ExpectOpenedFlat();

    ASSERT_EQ(Rebend(), 0);
    ExpectPartAsItWas(closed, 1e-9 * closed, faces, closedBox, 1e-6);
    // The corner's three faces again where the close put them, each named; the middle one planar.
    // No mark of the opened corner is left.
    const std::vector<QZ_tag_t> corner = WithRole(true, 8);
    ASSERT_EQ(corner.size(), 3u);
    int planar = 0;
    for (QZ_tag_t f : corner) {
      const QZ_BOX_t box = BoxOf(f);
      EXPECT_TRUE(std::any_of(cornerBoxes.begin(), cornerBoxes.end(), [&](const QZ_BOX_t &want) {
        for (int k = 0; k < 6; ++k)
          if (std::abs(box.coord[k] - want.coord[k]) > 1e-6) return false;
        return true;
      })) << f;
      EXPECT_TRUE(KrMHasMoniker(f)) << f;
      QZ_tag_t surf = 0;
      QZ_class_t klass = 0;
      ASSERT_EQ(QZ_FACE_ask_surf(f, &surf), 0);
      ASSERT_EQ(QZ_ENTITY_ask_class(surf, &klass), 0);
      if (klass == QZ_CLASS_plane) ++planar;
    }
    EXPECT_EQ(planar, 1);
    EXPECT_TRUE(WithRole(true, 10).empty());
    EXPECT_TRUE(WithRole(false, 4).empty());
  }
}

// A rebend whose corner cannot be closed again fails and leaves the flat as it was; so does an
// unbend whose corner cannot be opened, with the closed part. Afterwards the round trip succeeds.
TEST_F(ThreeBendRoundTrip, AFailedCornerLeavesThePartAsItWas) {
  struct Row {
    bool unbend;
    const char *call;  // the kernel call that fails, after as many passes
    int passes;
  };
  for (const Row &row : {Row{true, "QZ_EDGE_euler_delete_with_face", 0},
                         Row{false, "QZ_FACE_attach_surf_fitting", 0},
                         Row{false, "QZ_FACE_attach_surf_fitting", 1}}) {
    SCOPED_TRACE(std::string(row.call) + " " + std::to_string(row.passes));
    if (!row.unbend && !WithRole(true, 8).empty()) {
      ASSERT_EQ(Unbend(), 0);
    }
    const double before = kfix::Volume(c_.body);
    const size_t faces = kfix::Ask(QZ_BODY_ask_faces, c_.body).size();
    const QZ_BOX_t box = BoxOf(c_.body);
    ASSERT_EQ(QZ_TEST_fail_after(row.call, row.passes, QZ_ERROR_modelling_failure), QZ_ERROR_no_errors);
    const int status = row.unbend ? Unbend() : Rebend();
    ASSERT_EQ(QZ_TEST_clear_failures(), QZ_ERROR_no_errors);
    EXPECT_EQ(status, 900);
    ExpectPartAsItWas(before, 1e-9, faces, box, 1e-9);
  }
  ASSERT_EQ(Rebend(), 0);
  EXPECT_EQ(WithRole(true, 8).size(), 3u);
}

// Bends rebent one at a time leave the corner open, its marks kept, until the last of its three
// is folded; that rebend closes it. (Closed earlier, the corner face would span the flat flanges.)
TEST_F(ThreeBendRoundTrip, RebentBendByBendTheCornerClosesWithTheLast) {
  const double closed = kfix::Volume(c_.body);
  for (const std::vector<int> &order : {std::vector<int>{0, 1, 2}, std::vector<int>{2, 1, 0}}) {
    SCOPED_TRACE(order.front());
    ASSERT_EQ(Unbend(), 0);
    for (size_t k = 0; k < order.size(); ++k) {
      int32_t bend = Bends().at(static_cast<size_t>(order[k]));
      ASSERT_EQ(ZB_api_rebend(&bend, 1, static_cast<int32_t>(channelc::BaseBottom(c_.body)), 2.0,
                              static_cast<int32_t>(c_.body), 7, 1, 0, 0),
                0)
          << k;
      kfix::ExpectValid(c_.body);
      const bool last = k + 1 == order.size();
      EXPECT_NEAR(kfix::Volume(c_.body), last ? closed : kOpenVolume, 1e-9 * closed) << k;
      EXPECT_EQ(WithRole(true, 8).size(), last ? 3u : 0u) << k;
      EXPECT_EQ(WithRole(true, 10).size(), last ? 0u : 2u) << k;
      EXPECT_EQ(WithRole(false, 4).size(), last ? 0u : 3u) << k;
    }
  }
}

// A corner closed with the cone of treatment 107 opens with the unbend (the cone's hole healed over
// by the corner's faces) and closes again with the rebend, its cone cut again.
TEST_F(ConeClosedChannel, UnbendOpensTheCornerWithItsConeAndRebendClosesItAgain) {
  const double closed = kfix::Volume(c_.body);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, c_.body).size();
  const QZ_BOX_t box = BoxOf(c_.body);
  const std::vector<QZ_tag_t> cone = WithRole(true, 9);
  ASSERT_EQ(cone.size(), 1u);
  const QZ_BOX_t coneBox = BoxOf(cone[0]);

  // Should the cone's heal fail, the unbend fails and leaves the part as it was.
  ASSERT_EQ(QZ_TEST_fail_after("QZ_FACE_delete", 0, QZ_ERROR_modelling_failure), QZ_ERROR_no_errors);
  const int refused = Unbend();
  ASSERT_EQ(QZ_TEST_clear_failures(), QZ_ERROR_no_errors);
  EXPECT_EQ(refused, 900);
  ExpectPartAsItWas(closed, 1e-9, faces, box, 1e-9);

  // Twice: the corner closed again carries its size to the next unbend.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(Unbend(), 0);
    // The same flat as the channel closed without its cone: the cone went with the corner.
    ExpectOpenedFlat();

    ASSERT_EQ(Rebend(), 0);
    ExpectPartAsItWas(closed, 1e-9 * closed, faces, box, 1e-6);
    EXPECT_EQ(WithRole(true, 8).size(), 3u);
    const std::vector<QZ_tag_t> recut = WithRole(true, 9);
    ASSERT_EQ(recut.size(), 1u);
    ExpectSameBox(BoxOf(recut[0]), coneBox, 1e-6, "cone");
    EXPECT_TRUE(WithRole(true, 10).empty());
    EXPECT_TRUE(WithRole(false, 4).empty());
  }
}

}  // namespace


namespace {

// Channel C closed by the host's request: each flange moves 6 - 0.1 along its bend into the corner,
// so flanges A and B, both on x 102..104, share the corner's square between them along the dividing
// sheet y + z = 64. No flat holds both. With the wall developed, flange B's bend lies on flange A's
// bend cylinder (axis x = 100, z = -2) and B's moved end meets it at y = 60 + 1.5 pi - 5.9 =
// 58.812, while A's moved end reaches y = 65.9 there: they overlap by 7.088 at the bend line and
// by 2 more per unit out along the flanges (the ends are turned 45 degrees the other way). The
// unbend is refused every time it is asked and leaves the closed part exactly as it was.
TEST_F(ClosedChannel, HostClosedCornerWhoseFlangesWouldOverlapInTheFlatStaysClosed) {
  struct Row {
    int treatment;
    double diameter;
  };
  for (const Row &row : {Row{106, 3}, Row{107, 0.5}}) {
    SCOPED_TRACE(row.treatment);
    TearDown();
    SetUp();
    ids_.clear();
    double diameter = row.diameter;
    ASSERT_EQ(channelc::HostCloseCorner(c_, row.treatment, &diameter), 0);
    RememberBends();
    const double closed = kfix::Volume(c_.body);
    const size_t faces = kfix::Ask(QZ_BODY_ask_faces, c_.body).size();
    const QZ_BOX_t box = BoxOf(c_.body);
    const size_t corner = WithRole(true, 8).size();
    ASSERT_EQ(corner, 3u);
    // The overlap at the bend line, read off the moved ends: A's end where it leaves its bend
    // (its highest corner), B's where it leaves its own (its corner nearest the wall), carried by
    // the wall's development (a point at z goes to y = 60 + 1.5 pi + z - 4).
    // B's corner there is a corner of the rebuilt corner faces, closed within its precision
    // (measured 1.9e-6 off the end plane's line).
    constexpr double kRebuiltVertexPrecision = 1e-5;
    const std::vector<channelc::MitredEnd> ends = channelc::MitredEnds(c_.body);
    ASSERT_EQ(ends.size(), 2u);
    double reachA = -1e9, topB = -1e9;
    for (const auto &p : ends[0].corners) reachA = std::max(reachA, p[2] > -2 - 1e-6 ? p[1] : -1e9);
    for (const auto &p : ends[1].corners) topB = std::max(topB, p[2]);
    const double startB = 60 + 1.5 * tw::kPi + topB - 4;
    EXPECT_NEAR(reachA - startB, 11.8 - 1.5 * tw::kPi, kRebuiltVertexPrecision);
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      EXPECT_EQ(Unbend(), 900);
      ExpectPartAsItWas(closed, 1e-9 * closed, faces, box, 1e-9);
      EXPECT_EQ(WithRole(true, 8).size(), corner);
      EXPECT_TRUE(WithRole(true, 10).empty());
      EXPECT_TRUE(WithRole(false, 4).empty());
      EXPECT_EQ(Bends().size(), 3u);
    }
  }
}

// A face carrying a second bend's id besides its own, as a union of two bends laid over each other
// leaves it, is no face of that second bend's region: flange A's region is refused and the channel
// is left as it was (without the check the region develops the wall bend's face as A's: 2 pieces).
TEST_F(ClosedChannel, ABendRegionRefusesAFaceFusedFromTwoBends) {
  const double before = kfix::Volume(c_.body);
  const size_t faces = kfix::Ask(QZ_BODY_ask_faces, c_.body).size();
  for (const bool fused : {false, true}) {
    SCOPED_TRACE(fused);
    if (fused) {
      // The wall bend's outer face also carries flange A's outer bend record.
      QZ_tag_t record = 0, copy = 0;
      ASSERT_EQ(QZ_ENTITY_ask_first_attrib(c_.bendA2, TWGetSMFABAttributeDef(), &record), 0);
      ASSERT_NE(record, 0);
      int n = 0, m = 0;
      int *ints = nullptr;
      double *doubles = nullptr;
      ASSERT_EQ(QZ_ATTRIB_ask_ints(record, 0, &n, &ints), 0);
      ASSERT_EQ(QZ_ATTRIB_ask_doubles(record, 1, &m, &doubles), 0);
      ASSERT_EQ(QZ_ATTRIB_create_empty(c_.wallOuter, TWGetSMFABAttributeDef(), &copy), 0);
      EXPECT_EQ(QZ_ATTRIB_set_ints(copy, 0, n, ints), 0);
      EXPECT_EQ(QZ_ATTRIB_set_doubles(copy, 1, m, doubles), 0);
      QZ_MEMORY_free(ints);
      QZ_MEMORY_free(doubles);
    }
    TAG_LIST pieces;
    const PartOutcome region = TWSMUnfoldBendRegion(static_cast<int>(c_.bendA1), 2.0, &pieces, -1,
                                                    static_cast<int>(c_.body), 0, 0, 0, 7, 0, 0, 0);
    EXPECT_EQ(region.Success(), !fused);
    EXPECT_EQ(pieces.valid_count(), fused ? 0 : 1);
    for (int piece : pieces.to_vector()) {
      QZ_tag_t tag = piece;
      QZ_ENTITY_delete(1, &tag);
    }
    kfix::ExpectValid(c_.body);
    EXPECT_NEAR(kfix::Volume(c_.body), before, 1e-9 * before);
    EXPECT_EQ(kfix::Ask(QZ_BODY_ask_faces, c_.body).size(), faces);
  }
}

}  // namespace

}  // namespace three_bend_round_trip_test
