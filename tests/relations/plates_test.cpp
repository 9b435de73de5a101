// Plates through the access layer: faces without plates, identifiers naming several plates,
// merging them (and a merge that fails), replacing a plate, empty plates.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <vector>

#include "grl/grl.h"
#include "grl/grl_test.h"
#include "kernel_fixtures.h"
#include "grl_fixtures.h"
#include "relations/grl_frame.h"
#include "relations/grl_plates.h"

namespace plates_test {

namespace {

using Faces = GrlBlock;

// Goes to the toolkit directly, because TW_GRL_make_plate refuses or replaces a taken identifier
// and several tests need two or three plates under the same one. The result starts at -1, so a
// call that never set it would fail the check.
int Plate(const Faces &f, int identifier, QZ_tag_t one, QZ_tag_t two, double thickness) {
  GRL::ResultType r = -1;
  GRL::Array<int> a, b;
  a.Add(one);
  b.Add(two);
  const int plate = GRL::MakePlate(f.interaction, identifier, a, b, thickness, GRL::Array<int>(), 0, &r);
  EXPECT_EQ(r, 0);
  return plate;
}

TEST(GrlPlates, AFaceWithoutPlateHasPlateAndIdentifierZero) {
  Faces f = MakeGrlBlock();
  // Both answers start at -1, which tells a written 0 from an untouched variable.
  int plate = -1, identifier = -1;
  EXPECT_EQ(TW_GRL_face_get_plate_tag(f.zHigh, &plate, f.interaction), 0);
  EXPECT_EQ(plate, 0);
  EXPECT_EQ(TW_GRL_face_get_plate_identifier(f.zHigh, &identifier, f.interaction), 0);
  EXPECT_EQ(identifier, 0);

  const int p = Plate(f, 4, f.zHigh, f.zLow, 20);
  // The face asked for lies in the second layer, so the lookup is not limited to the first.
  EXPECT_EQ(TW_GRL_face_get_plate_identifier(f.zLow, &identifier, f.interaction), 0);
  EXPECT_EQ(identifier, 4);
  EXPECT_EQ(TW_GRL_face_get_plate_tag(f.zLow, &plate, f.interaction), 0);
  EXPECT_EQ(plate, p);
}

TEST(GrlPlates, DataOfAnIdentifierNamingTwoPlatesIsRefusedAndOfNoneIsEmpty) {
  Faces f = MakeGrlBlock();
  Plate(f, 3, f.xLow, f.xHigh, 1);
  Plate(f, 3, f.yLow, f.yHigh, 1);
  // The outputs start with values that look like a find, so the checks below show that the refusal
  // clears them.
  bool found = true;
  int plate = -1;
  TWGRLTagSet one, two, side;
  EXPECT_EQ(TW_GRL_get_plate_data_from_id(f.body, 3, &found, f.interaction, &plate, &one, &two, &side), 1);
  EXPECT_FALSE(found);
  EXPECT_EQ(plate, 0);
  EXPECT_TRUE(one.empty() && two.empty() && side.empty());

  found = true;
  // Nothing found is no error: an unknown identifier answers 0 and an ambiguous one 1, while found
  // is false both times. Callers who need to tell the two apart must look at the result.
  EXPECT_EQ(TW_GRL_get_plate_data_from_id(f.body, 9, &found, f.interaction, &plate, &one, &two, &side), 0);
  EXPECT_FALSE(found);
}

TEST(GrlPlates, MergingThreePlatesLeavesOneWithTheUnionAndTheLastThickness) {
  Faces f = MakeGrlBlock();
  // The three plates have the thicknesses 1, 2 and 3, so that the one surviving the merge shows
  // which plate it came from.
  Plate(f, 5, f.xLow, f.xHigh, 1.0);
  Plate(f, 5, f.yLow, f.yHigh, 2.0);
  const int third = Plate(f, 5, f.zLow, f.zHigh, 3.0);
  GRL::Array<int> plates;
  plates.Add(77);  // the caller's array is appended to
  bool found = false;
  EXPECT_EQ(TW_GRL_get_plate_tags_from_identifier(f.body, 5, &found, f.interaction, &plates, true), 0);
  EXPECT_TRUE(found);
  // The 77 that was there and the single merged plate make two entries; the tags of the three
  // merged plates are not handed back. The check stops the test because the next line reads index
  // 1.
  ASSERT_EQ(plates.GetSize(), 2);
  const int merged = plates[1];
  // A tag above the third plate's means that the merge makes a new plate instead of extending one
  // of the old, so tags held from before a merge no longer name a plate.
  EXPECT_GT(merged, third);

  TWGRLTagSet all;
  EXPECT_EQ(TW_GRL_get_plates_from_id(f.body, &all, 5, f.interaction), 0);
  EXPECT_EQ(all, TWGRLTagSet{merged});
  TWGRLTagSet one, two;
  int identifier = 0;
  EXPECT_EQ(TW_GRL_get_plate_data_from_tag(f.body, merged, f.interaction, &identifier, &one, &two, nullptr), 0);
  EXPECT_EQ(identifier, 5);
  // The layers are joined side by side: first layers go with first layers and second with second,
  // so no face changes its side.
  EXPECT_EQ(one, (TWGRLTagSet{f.xLow, f.yLow, f.zLow}));
  EXPECT_EQ(two, (TWGRLTagSet{f.xHigh, f.yHigh, f.zHigh}));
  double thickness = 0;
  EXPECT_EQ(TW_GRL_plate_get_thickness(merged, f.interaction, &thickness), 0);
  EXPECT_EQ(thickness, 3.0);
}

TEST(GrlPlates, AMergeThatFailsLeavesThePlatesItDeletedInPlace) {
  Faces f = MakeGrlBlock();
  const int a = Plate(f, 5, f.xLow, f.xHigh, 1.0), b = Plate(f, 5, f.yLow, f.yHigh, 2.0);
  // The merge deletes the old plates before it makes the new one, so a failure at this point is
  // the one that could lose them.
  GRL::TestFailNext("MakePlate", GRL::kResultInternal);
  GRL::Array<int> plates;
  bool found = true;
  EXPECT_EQ(TW_GRL_get_plate_tags_from_identifier(f.body, 5, &found, f.interaction, &plates, true),
            GRL::kResultInternal);
  EXPECT_FALSE(found);
  // After the failure the caller's array has got no entries, neither old tags nor a merged one.
  EXPECT_EQ(plates.GetSize(), 0);
  TWGRLTagSet all;
  EXPECT_EQ(TW_GRL_get_plates_from_id(f.body, &all, 5, f.interaction), 0);
  // The plates are back under their own tags a and b, so references a caller holds to them stay
  // good after a failed merge.
  EXPECT_EQ(all, (TWGRLTagSet{a, b}));
  double thickness = 0;
  EXPECT_EQ(TW_GRL_plate_get_thickness(b, f.interaction, &thickness), 0);
  EXPECT_EQ(thickness, 2.0);

  // Without merge every plate is handed back as it is.
  EXPECT_EQ(TW_GRL_get_plate_tags_from_identifier(f.body, 5, &found, f.interaction, &plates, false), 0);
  EXPECT_TRUE(found);
  // The array was still empty after the failed merge, so the two entries are the two plates.
  EXPECT_EQ(plates.GetSize(), 2);
}

TEST(GrlPlates, MakingAPlateUnderATakenIdentifierReplacesOnlyWhenAsked) {
  Faces f = MakeGrlBlock();
  const int old = Plate(f, 6, f.xLow, f.xHigh, 1.0);
  int plate = -1;
  // The last argument is the permission to replace. Without it the taken identifier gives 1, the
  // plate answer is cleared and the old plate stays.
  EXPECT_EQ(TW_GRL_make_plate(6, 1, &f.yLow, 1, &f.yHigh, 0, nullptr, 2.0, &plate, f.interaction, false), 1);
  EXPECT_EQ(plate, 0);
  TWGRLTagSet all;
  EXPECT_EQ(TW_GRL_get_plates_from_id(f.body, &all, 6, f.interaction), 0);
  EXPECT_EQ(all, TWGRLTagSet{old});

  EXPECT_EQ(TW_GRL_make_plate(6, 1, &f.yLow, 1, &f.yHigh, 1, &f.zLow, 2.0, &plate, f.interaction, true), 0);
  // The set still holds the old plate from the first read; clearing it makes sure that the
  // comparison sees only what the second read puts in.
  all.clear();
  EXPECT_EQ(TW_GRL_get_plates_from_id(f.body, &all, 6, f.interaction), 0);
  EXPECT_EQ(all, TWGRLTagSet{plate});
  TWGRLTagSet side;
  EXPECT_EQ(TW_GRL_get_plate_data_from_tag(f.body, plate, f.interaction, nullptr, nullptr, nullptr, &side), 0);
  EXPECT_EQ(side, TWGRLTagSet{f.zLow});
  int none = -1;
  // The old plate's faces are not carried over to the new one, so its first face is now on no
  // plate.
  EXPECT_EQ(TW_GRL_face_get_plate_tag(f.xLow, &none, f.interaction), 0);
  EXPECT_EQ(none, 0);
}

TEST(GrlPlates, APlateIsEmptyWhenBothLayersAreEmptyOrItCannotBeRead) {
  Faces f = MakeGrlBlock();
  const int p = Plate(f, 8, f.xLow, f.xHigh, 1.0);
  bool empty = true;
  EXPECT_EQ(TW_GRL_plate_is_empty(f.body, p, f.interaction, &empty), 0);
  EXPECT_FALSE(empty);
  const int faces[] = {f.xLow, f.xHigh};
  // Taking both faces out leaves the plate in existence with two empty layers, the first of the
  // two ways to be empty.
  EXPECT_EQ(TW_GRL_plate_remove_faces(2, faces, f.interaction), 0);
  EXPECT_EQ(TW_GRL_plate_is_empty(f.body, p, f.interaction, &empty), 0);
  EXPECT_TRUE(empty);
  EXPECT_EQ(TW_GRL_plate_delete(p, f.interaction), 0);
  // Turned back to false, since the check before left it true and the deleted plate must set it
  // again.
  empty = false;
  // A deleted plate can't be read, yet the call answers 0 and reports it as empty. The result
  // alone therefore does not tell whether the plate still exists.
  EXPECT_EQ(TW_GRL_plate_is_empty(f.body, p, f.interaction, &empty), 0);
  EXPECT_TRUE(empty);
}

TEST(GrlPlates, TheBodyOfAnEntityIsFoundFromTopologyAndConstructionGeometry) {
  Faces f = MakeGrlBlock();
  EXPECT_EQ(TW_GRL_get_body_of_entity(f.zHigh), f.body);
  EXPECT_EQ(TW_GRL_get_body_of_entity(f.body), f.body);
  QZ_PLANE_sf_t sf{{{{0, 0, 5}}, {{0, 0, 1}}, {{1, 0, 0}}}};
  QZ_tag_t plane = 0;
  ASSERT_EQ(QZ_PLANE_create(&sf, &plane), 0);
  // The plane belongs to no part yet, so it has no body. Once it is added to the block as
  // construction geometry the same question gives the block.
  EXPECT_EQ(TW_GRL_get_body_of_entity(plane), 0);
  ASSERT_EQ(QZ_PART_add_geoms(f.body, 1, &plane), 0);
  EXPECT_EQ(TW_GRL_get_body_of_entity(plane), f.body);
  // A zero entity gives 0 as well, so the answer 0 covers both a missing entity and one without a
  // body.
  EXPECT_EQ(TW_GRL_get_body_of_entity(0), 0);
}

}  // namespace

}  // namespace plates_test
