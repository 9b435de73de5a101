// Opening channel C's closed three-bend corner (see channel_c.h) before its bends are unbent: the
// walk from one bend finds the corner, gives the flange ends and the wall bend's end their faces
// back and marks them for closing again.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <vector>

#include "base/common.h"
#include "bendedit/closed_corner_removal.h"
#include "channel_c.h"
#include "closecorner/pending.h"
#include "kernel_fixtures.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/close_corner_attribute.h"
#include "taglist/tag_list.h"
#include "unfold/corner_open_close.h"
#include "unfold/unbend_driver.h"

namespace corner_reopen_test {

namespace {

constexpr double kPi = 3.141592653589793;
// The channel before its corner was closed.
constexpr double kOpenVolume = 22656 + 588 * kPi;

using channelc::BaseBottom;

// The unbend of the channel's three bends from the base's bottom, as the export runs it; the
// flat's box on success.
int UnbendAll(channelc::ChannelC *c, QZ_BOX_t *box) {
  TAG_LIST bends;
  for (QZ_tag_t b : {c->wallOuter, c->bendA1, c->bendB1}) bends.add(static_cast<int>(b));
  int body = static_cast<int>(c->body), slot = 0;
  const PartOutcome done = TWSMUnbendDriver(&body, static_cast<int>(BaseBottom(c->body)), 2.0, &bends, 0,
                                            kTWSMUnbendFeatureType, 0, 1, &slot, 7, 0, 0, 0);
  c->body = static_cast<QZ_tag_t>(body);
  if (done.Success() && QZ_TOPOL_find_box(c->body, box)) return -1;
  return done.GetStatus();
}

class CornerReopen : public channelc::ChannelCTest {
 protected:
  void SetUp() override {
    channelc::ChannelCTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(channelc::CloseCornerWith106(c_), 0);
    ASSERT_EQ(FacesWithRole(8).size(), 3u);
  }
  std::vector<QZ_tag_t> FacesWithRole(int wanted) const {
    std::vector<QZ_tag_t> found;
    for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, c_.body)) {
      int role = 0;
      if (TWSMHasCloseCornerAttribute(f, &role) && role == wanted) found.push_back(f);
    }
    return found;
  }
};

TEST_F(CornerReopen, OpeningGivesTheEndFacesBackAndMarksThem) {
  QZ_BOX_t closedBox{};
  ASSERT_EQ(QZ_TOPOL_find_box(c_.body, &closedBox), 0);
  TAG_LIST bends;
  bends.add(c_.bendA1);
  int changed = 0;
  ASSERT_EQ(TWSMOpenCloseCornersOfBends(&bends, 0, &changed), 0);
  EXPECT_EQ(changed, 1);
  // The walk reached the wall bend and flange B's bend across the corner: both join the list
  // with their other-layer faces.
  std::vector<int> listed = bends.to_vector();
  std::sort(listed.begin(), listed.end());
  std::vector<int> expected{static_cast<int>(c_.bendA1), static_cast<int>(c_.wallOuter),
                            static_cast<int>(c_.wallInner), static_cast<int>(c_.bendB1),
                            static_cast<int>(c_.bendB2)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);

  // The wedge is gone: the channel's own volume, to the last digit, in a sound body of the same box.
  kfix::ExpectValid(c_.body);
  EXPECT_NEAR(kfix::Volume(c_.body), kOpenVolume, 1e-9);
  QZ_BOX_t box{};
  ASSERT_EQ(QZ_TOPOL_find_box(c_.body, &box), 0);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(box.coord[k], closedBox.coord[k], 1e-9) << k;
  EXPECT_TRUE(FacesWithRole(8).empty());

  // Three planar role-10 faces where the open channel has its end faces: flange A's bend end
  // (y = 60), flange B's bend end (z = 4) and the wall bend's end (x = 100).
  const std::vector<QZ_tag_t> opened = FacesWithRole(10);
  ASSERT_EQ(opened.size(), 3u);
  const double ends[3][6] = {{100, 60, -2, 104, 60, 2}, {100, 62, 4, 104, 66, 4}, {100, 60, 0, 100, 64, 4}};
  for (const auto &want : ends) {
    const auto at = std::find_if(opened.begin(), opened.end(), [&](QZ_tag_t f) {
      QZ_BOX_t b{};
      if (QZ_TOPOL_find_box(f, &b)) return false;
      for (int k = 0; k < 6; ++k)
        if (std::abs(b.coord[k] - want[k]) > 1e-9) return false;
      return true;
    });
    ASSERT_NE(at, opened.end()) << want[0] << " " << want[1] << " " << want[2];
    QZ_tag_t surf = 0;
    QZ_class_t klass = 0;
    ASSERT_EQ(QZ_FACE_ask_surf(*at, &surf), 0);
    ASSERT_EQ(QZ_ENTITY_ask_class(surf, &klass), 0);
    EXPECT_EQ(klass, QZ_CLASS_plane);
  }
  // Each opened face meets two bend faces (one per layer); those six corner edges carry role 4
  // with value 0 for the closing, and no other edge of the opened faces does.
  int marked = 0;
  for (QZ_tag_t f : opened)
    for (QZ_tag_t e : kfix::Ask(QZ_FACE_ask_edges, f)) {
      bool onBend = false;
      for (QZ_tag_t g : kfix::Ask(QZ_EDGE_ask_faces, e)) onBend = onBend || TWSMHasSMBendAttribute(g, nullptr);
      int role = 0, value = -1;
      const bool has = TWSMGetCloseCornerRoleAndValue(e, &role, &value);
      EXPECT_EQ(has && role == 4 && value == 0, onBend) << e;
      if (onBend) ++marked;
    }
  EXPECT_EQ(marked, 6);
}

TEST_F(CornerReopen, AnOpenedCornerIsNotOpenedAgain) {
  TAG_LIST first;
  first.add(c_.wallOuter);
  int changed = 0;
  ASSERT_EQ(TWSMOpenCloseCornersOfBends(&first, 0, &changed), 0);
  ASSERT_EQ(changed, 1);
  // The second walk, repeated over every bend it reaches, finds no closed corner left.
  TAG_LIST again;
  again.add(c_.wallOuter);
  changed = 0;
  ASSERT_EQ(TWSMOpenCloseCornersOfBends(&again, 1, &changed), 0);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(again.valid_count(), 1);
  EXPECT_NEAR(kfix::Volume(c_.body), kOpenVolume, 1e-9);
  EXPECT_EQ(FacesWithRole(10).size(), 3u);
}

// The opened corner leaves nothing the unfold would take differently from a corner never
// closed: the channel unbends to the same flat, with its volume.
TEST_F(CornerReopen, TheOpenedChannelUnbendsLikeOneNeverClosed) {
  TAG_LIST bends;
  bends.add(c_.bendA1);
  int changed = 0;
  ASSERT_EQ(TWSMOpenCloseCornersOfBends(&bends, 0, &changed), 0);
  QZ_BOX_t opened{}, plain{};
  ASSERT_EQ(UnbendAll(&c_, &opened), 0);
  EXPECT_NEAR(kfix::Volume(c_.body), kOpenVolume, 1e-9);
  kfix::ExpectValid(c_.body);
  channelc::ChannelC never = channelc::MakeChannelC();
  ASSERT_NE(never.body, 0);
  ASSERT_EQ(UnbendAll(&never, &plain), 0);
  EXPECT_NEAR(kfix::Volume(never.body), kOpenVolume, 1e-9);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(opened.coord[k], plain.coord[k], 1e-9) << k;
  // The sheet lies flat at the base's thickness.
  EXPECT_NEAR(opened.coord[2], 0, 1e-9);
  EXPECT_NEAR(opened.coord[5], 2, 1e-9);
  QZ_ENTITY_delete(1, &never.body);
}

// The unbend of the closed channel opens the corner first and develops the opened part.
TEST_F(CornerReopen, UnbendOpensTheCornerAndDevelopsTheChannel) {
  QZ_BOX_t flat{}, plain{};
  ASSERT_EQ(UnbendAll(&c_, &flat), 0);
  kfix::ExpectValid(c_.body);
  EXPECT_NEAR(kfix::Volume(c_.body), kOpenVolume, 1e-9);
  channelc::ChannelC never = channelc::MakeChannelC();
  ASSERT_NE(never.body, 0);
  ASSERT_EQ(UnbendAll(&never, &plain), 0);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(flat.coord[k], plain.coord[k], 1e-9) << k;
  QZ_ENTITY_delete(1, &never.body);
  // The flat carries the opened corner's marks for the rebend: the flange ends' role-10 faces and
  // the role-4 edges where they met the bends; no closed-corner face is left.
  EXPECT_TRUE(FacesWithRole(8).empty());
  EXPECT_EQ(FacesWithRole(10).size(), 2u);
  int marked = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, c_.body)) {
    int role = 0;
    if (TWSMHasCloseCornerAttribute(e, &role) && role == 4) ++marked;
  }
  EXPECT_EQ(marked, 3);
}

TEST_F(CornerReopen, AngleEditRebuildTakesOnlyCornersItFinds) {
  TAG_LIST made;
  EXPECT_EQ(TWSMRebuildCloseCornersForBendAngleEdit(c_.body, 5, 7, nullptr), TW_E_INVALIDARG);
  // No role-4 edge on the closed corner: nothing to rebuild.
  EXPECT_EQ(TWSMRebuildCloseCornersForBendAngleEdit(c_.body, 5, 7, &made), 0);
  EXPECT_EQ(made.valid_count(), 0);
  // The opened corner's edges make a corner, but on the unedited channel the patch over them, held
  // tangent to the bends, folds over where its wire turns back at the flanges' ends and thickened
  // stands out of the sheet, which the rebuild refuses: a clean failure, the part as it was.
  TAG_LIST bends;
  bends.add(c_.bendA1);
  int changed = 0;
  ASSERT_EQ(TWSMOpenCloseCornersOfBends(&bends, 0, &changed), 0);
  EXPECT_EQ(TWSMRebuildCloseCornersForBendAngleEdit(c_.body, 5, 7, &made), TW_E_FAIL);
  EXPECT_EQ(made.valid_count(), 0);
  EXPECT_NEAR(kfix::Volume(c_.body), kOpenVolume, 1e-9);
}

// Closing one opened corner again cuts the slab behind the corner face as deep as the opposite
// face's plane lies from the corner face's first vertex, and marks where the cut meets the bends.
TEST_F(CornerReopen, ReclosingCutsTheSlabBehindTheCornerFace) {
  TAG_LIST bends;
  bends.add(c_.bendA1);
  int changed = 0;
  ASSERT_EQ(TWSMOpenCloseCornersOfBends(&bends, 0, &changed), 0);
  QZ_tag_t flangeEnd = 0, otherEnd = 0;  // flange A's bend end (y = 60), flange B's (z = 4)
  for (QZ_tag_t f : FacesWithRole(10)) {
    QZ_BOX_t b{};
    ASSERT_EQ(QZ_TOPOL_find_box(f, &b), 0);
    if (std::abs(b.coord[1] - 60) < 1e-9 && std::abs(b.coord[4] - 60) < 1e-9) flangeEnd = f;
    if (std::abs(b.coord[2] - 4) < 1e-9 && std::abs(b.coord[5] - 4) < 1e-9) otherEnd = f;
  }
  ASSERT_NE(flangeEnd, 0);
  ASSERT_NE(otherEnd, 0);
  // The corner size, where one is stored on the corner face's edges, goes with the marks.
  const QZ_tag_t sized = kfix::Ask(QZ_FACE_ask_edges, flangeEnd).front();
  ASSERT_EQ(TWSMSetCloseCornerSize(sized, 1.5), 0);
  EXPECT_EQ(TWSMRecloseCorner(flangeEnd, 0, 5, 7), TW_E_INVALIDARG);
  ASSERT_EQ(TWSMRecloseCorner(flangeEnd, otherEnd, 5, 7), 0);
  kfix::ExpectValid(c_.body);
  // The first vertex of the flange end is (100, 60, 2), 2 below flange B's end: the quarter
  // annulus of the bend's end (3 pi) goes 2 deep.
  EXPECT_NEAR(kOpenVolume - kfix::Volume(c_.body), 6 * kPi, 1e-9);
  // The cut's face at y = 58 meets flange A's bend on both layers: those two edges are marked.
  int marked = 0;
  for (QZ_tag_t e : kfix::Ask(QZ_BODY_ask_edges, c_.body)) {
    int role = 0;
    if (!TWSMHasCloseCornerAttribute(e, &role) || role != 4) continue;
    const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_EDGE_ask_faces, e);
    const bool onCut = std::any_of(faces.begin(), faces.end(), [](QZ_tag_t f) {
      QZ_BOX_t b{};
      return QZ_TOPOL_find_box(f, &b) == 0 && std::abs(b.coord[1] - 58) < 1e-9 && std::abs(b.coord[4] - 58) < 1e-9;
    });
    if (!onCut) continue;
    ++marked;
    double size = 0;
    EXPECT_EQ(TWSMGetCloseCornerSize(e, &size), 0);
    EXPECT_NEAR(size, 1.5, 1e-12);
    EXPECT_TRUE(std::any_of(faces.begin(), faces.end(), [&](QZ_tag_t f) { return f == c_.bendA1 || f == c_.bendA2; }));
  }
  EXPECT_EQ(marked, 2);
}

// The history-free removal given the closed corner's faces takes the fill-face path: the fill
// faces touching all three bends go, the channel is open again (its own volume) and the opened
// face and the two faces beside it, found through two of the bends, are marked removed (role 10).
TEST_F(CornerReopen, RemovalFromTheCornersFacesTakesTheFillFacePath) {
  TAG_LIST faces;
  for (QZ_tag_t f : FacesWithRole(8)) faces.add(static_cast<int>(f));
  int values[3] = {0, 0, 0};
  ASSERT_EQ(TWSMRemoveClosedCornerFromFaces(&faces, values), 0);
  kfix::ExpectValid(c_.body);
  EXPECT_NEAR(kfix::Volume(c_.body), kOpenVolume, 1e-9);
  EXPECT_TRUE(FacesWithRole(8).empty());
  const std::vector<QZ_tag_t> removed = FacesWithRole(10);
  for (int v : values) {
    EXPECT_NE(v, 0);
    EXPECT_NE(std::find(removed.begin(), removed.end(), static_cast<QZ_tag_t>(v)), removed.end()) << v;
  }
}

TEST_F(CornerReopen, OpeningOneCornerWithoutItsCornerFaceIsRefused) {
  const std::vector<QZ_tag_t> closed = FacesWithRole(8);
  const double before = kfix::Volume(c_.body);
  int none = 0;
  EXPECT_EQ(TWSMRemoveCornerFillFaceAndRestoreEdge(closed[0], closed[1], nullptr), TW_E_INVALIDARG);
  EXPECT_EQ(TWSMRemoveCornerFillFaceAndRestoreEdge(closed[0], closed[1], &none), TW_E_INVALIDARG);
  EXPECT_NEAR(kfix::Volume(c_.body), before, 1e-9);
  EXPECT_EQ(FacesWithRole(8).size(), 3u);
}

}  // namespace

}  // namespace corner_reopen_test
