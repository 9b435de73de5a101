// A rebend whose pieces fold into each other is refused with the flat as it was: the rim box laid
// flat with all its bends, then its four bottom bends alone rebent, stands each front or back rim
// through the side rim at its corner, which a union would fuse away. The pieces' volume held
// against the part's is what tells, so the kernel failing to integrate it must refuse the rebend
// too, whether the bends go back in one pass (the library's shortcuts on) or one at a time (off).
#include <gtest/gtest.h>
#include <qz/qz.h>
#include <qz/qz_test.h>

#include <cstdint>
#include <vector>

#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "part_ids.h"
#include "rimmed_box.h"
#include "shortcut_ways.h"
#include "tinsmith/zb_api.h"

namespace rebend_volume_check_test {

namespace {

constexpr int32_t kOuterBendFace = 0x4;  // the bend property of a bend's outer face

// The rim box's bottom bends (those below z 10 as folded) rebent alone, the shortcuts as
// asked, after the whole box was laid flat about its bottom with them on; the first
// `volumesMeasured` integrations of the rebend succeed and the next is refused (none when < 0).
// The rebend's answer (-1 when the flat is not made); the flat before it in *flat.
int32_t RebendBottomOnly(bool shortcuts, int volumesMeasured, snap::Part *flat, QZ_tag_t *body) {
  TWSetLibraryShortcuts(true);
  double t = 0;
  const QZ_tag_t box = rimbox::Converted(false, &t, 2.0);
  *body = box;
  if (!box) return -1;
  // Each bend by its outer face, the bottom's first.
  std::vector<int32_t> bends, rims;
  std::vector<ZB_SheetMetalId> bottom;
  for (int32_t face : partids::AllBends(box)) {
    int32_t props = 0;
    if (ZB_api_FABAttrGetProps(face, &props) != 0 || !(props & kOuterBendFace)) continue;
    const bool low = ktest::Box(face).coord[5] < 10;
    (low ? bends : rims).push_back(face);
    if (low) bottom.push_back(partids::IdOf(face));
  }
  bends.insert(bends.end(), rims.begin(), rims.end());
  const QZ_tag_t held = kbt::FaceAt(box, 2, 0);
  const ZB_SheetMetalId heldId = partids::IdOf(held);
  if (bottom.size() != 4 || ZB_api_unbend(static_cast<int32_t>(box), static_cast<int32_t>(held), t, bends.data(),
                                          static_cast<uint32_t>(bends.size()), 4, 1, 0, 0) != 0)
    return -1;
  std::vector<int32_t> faces;
  for (const ZB_SheetMetalId &id : bottom) faces.push_back(static_cast<int32_t>(partids::FaceWithId(box, id)));
  *flat = snap::Take(box);
  TWSetLibraryShortcuts(shortcuts);
  if (volumesMeasured >= 0) {
    EXPECT_EQ(QZ_TEST_fail_after("QZ_TOPOL_eval_mass_props", volumesMeasured, QZ_ERROR_modelling_failure), 0);
  }
  const int32_t answer =
      ZB_api_rebend(faces.data(), static_cast<uint32_t>(faces.size()),
                    static_cast<int32_t>(partids::FaceWithId(box, heldId)), t, static_cast<int32_t>(box), 4, 1, 0, 0);
  EXPECT_EQ(QZ_TEST_clear_failures(), 0);
  return answer;
}

TEST(RebendVolumeCheck, PiecesFoldedIntoEachOtherAreRefusedWhenTheirVolumeCannotBeMeasured) {
  ways::ShortcutsBackOn restore;
  // The rebend's first and second integrations refused in turn (the pieces', then the part's in
  // one pass); with none refused the rows stay refused too (RebendOnePass).
  for (const int measured : {0, 1})
    for (const bool shortcuts : {true, false}) {
      SCOPED_TRACE(testing::Message() << "integrations before the refusal " << measured << ", shortcuts "
                                      << (shortcuts ? "on" : "off"));
      snap::Part flat;
      QZ_tag_t body = 0;
      const int32_t answer = RebendBottomOnly(shortcuts, measured, &flat, &body);
      EXPECT_EQ(answer, 900);
      if (answer != -1) {
        EXPECT_EQ(snap::Diff(flat, snap::Take(body)), "");
      }
      if (body) QZ_ENTITY_delete(1, &body);
    }
}

}  // namespace

}  // namespace rebend_volume_check_test
