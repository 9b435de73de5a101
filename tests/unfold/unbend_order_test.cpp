// The unbend lays a part flat whatever order the host lists its bends in: a rim laid flat on its
// standing wall before the wall goes down would run into the next wall's rim, and a loop's near
// bend laid flat before its far one would swing the curl into the tab. The flat is the same for
// every listing, the rebend gives the part back, and the host's face map holds only what the
// order that stood recorded.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kernel_fixtures.h"
#include "model_snapshot.h"
#include "part_ids.h"
#include "rimmed_box.h"
#include "sm_parts.h"
#include "tinsmith/zb_api.h"
#include "unfold/unbend_driver.h"
#include "unfold/unbend_rebend_face_map.h"

namespace unbend_order_test {

namespace {

// How far a flat's box may reach past its sheet: the developed loop's edges carry a tolerance of
// 1e-7, and the box takes it in.
constexpr double kFlatBoxReach = 1e-6;

// A face's place: its box in units of 1e-6.
std::vector<long> PlaceOf(QZ_tag_t face) {
  const QZ_BOX_t box = ktest::Box(face);
  std::vector<long> place;
  for (double c : box.coord) place.push_back(std::lround(c * 1e6));
  return place;
}

struct Figures {
  double volume = 0;
  QZ_BOX_t box{};
  size_t faces = 0;
  std::map<std::vector<long>, std::pair<int32_t, int32_t>> idByPlace;  // faces with an id
};

Figures FiguresOf(QZ_tag_t body) {
  Figures f;
  f.volume = kfix::Volume(body);
  f.box = ktest::Box(body);
  const std::vector<QZ_tag_t> faces = kfix::Ask(QZ_BODY_ask_faces, body);
  f.faces = faces.size();
  for (QZ_tag_t face : faces) {
    ZB_SheetMetalId id{};
    if (ZB_api_FABAttrGetId(static_cast<int32_t>(face), &id) == 0 && (id.word0 || id.word1))
      f.idByPlace[PlaceOf(face)] = {id.word0, id.word1};
  }
  return f;
}

// ids: whether the faces carry the same ids too (false for two parts built apart, which number
// their ids apart).
void ExpectSame(const Figures &was, const Figures &now, bool ids = true) {
  EXPECT_NEAR(now.volume, was.volume, 1e-9 * was.volume);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(now.box.coord[k], was.box.coord[k], 1e-9) << "box " << k;
  EXPECT_EQ(now.faces, was.faces);
  if (ids) {
    EXPECT_EQ(now.idByPlace, was.idByPlace);
  }
  std::vector<std::vector<long>> placesWas, placesNow;
  for (const auto &[place, id] : was.idByPlace) placesWas.push_back(place);
  for (const auto &[place, id] : now.idByPlace) placesNow.push_back(place);
  EXPECT_EQ(placesNow, placesWas);
}

// A part to lay flat about its bottom (z 0), one sheet thick, and its bend faces as the row lists
// them.
struct Part {
  QZ_tag_t body = 0;
  double thickness = 0;
  std::vector<ZB_SheetMetalId> bends;
};

enum class Listing { Export, Reversed, RimsFirst, BottomFirst };

// The rim box's bends: every face as the export reports them (rims first), or the outer faces with
// the rims (above z 10) before the bottom's bends or after them.
Part RimBox(Listing listing) {
  Part part;
  part.body = rimbox::Converted(false, &part.thickness, 2.0);
  std::vector<ZB_SheetMetalId> all, rims, bottom;
  for (int32_t f : partids::AllBends(part.body)) {
    all.push_back(partids::IdOf(f));
    int32_t props = 0;
    EXPECT_EQ(ZB_api_FABAttrGetProps(f, &props), 0);
    if (props & 0x4) (ktest::Box(f).coord[5] < 10 ? bottom : rims).push_back(partids::IdOf(f));
  }
  EXPECT_EQ(all.size(), 16u);
  EXPECT_EQ(rims.size(), 4u);
  EXPECT_EQ(bottom.size(), 4u);
  if (listing == Listing::Export) {
    part.bends = all;
    return part;
  }
  part.bends = listing == Listing::RimsFirst ? rims : bottom;
  const std::vector<ZB_SheetMetalId> &then = listing == Listing::RimsFirst ? bottom : rims;
  part.bends.insert(part.bends.end(), then.begin(), then.end());
  return part;
}

// A loop (hem 213, R 3, gap 0.5, 135 degrees) on the front top edge of a tab 200 x 150 x 2, every
// bend face in the export's order (the loop's far bend first) or reversed. Its near bend laid flat
// first would swing the loop's curled end into the tab.
Part Loop(Listing listing) {
  Part part{snap::MakeTab(200, 150, 2), 2, {}};
  const double from[3] = {-100, -75, 2}, to[3] = {100, -75, 2};
  const int32_t edge = static_cast<int32_t>(smparts::EdgeBetween(part.body, from, to).edge);
  EXPECT_EQ(ZB_api_CreateHemFlange(static_cast<int32_t>(part.body), &edge, 1, 213, 3, 0, 0.5, 0, 0.75 * M_PI, 0, 44,
                                   0, 0, 44, 0, 0, 0.5, 8, nullptr, 0, nullptr),
            0);
  for (int32_t f : partids::AllBends(part.body)) part.bends.push_back(partids::IdOf(f));
  EXPECT_EQ(part.bends.size(), 4u);
  if (listing == Listing::Reversed) std::reverse(part.bends.begin(), part.bends.end());
  return part;
}

std::vector<int32_t> FacesWithIds(QZ_tag_t body, const std::vector<ZB_SheetMetalId> &ids) {
  std::vector<int32_t> faces;
  for (const ZB_SheetMetalId &id : ids) faces.push_back(static_cast<int32_t>(partids::FaceWithId(body, id)));
  return faces;
}

struct Row {
  const char *name;
  Part (*make)(Listing);
  Listing listing;
  bool firstOfPart;  // the first row of its part: the part's later rows lie flat as it does
};

const Row kRows[] = {
    {"rim box, every bend face in the export's order (rims first)", RimBox, Listing::Export, true},
    {"rim box, outer faces, rims first", RimBox, Listing::RimsFirst, false},
    {"rim box, outer faces, bottom first", RimBox, Listing::BottomFirst, false},
    {"loop, every bend face in the export's order", Loop, Listing::Export, true},
    {"loop, every bend face reversed", Loop, Listing::Reversed, false},
};

TEST(UnbendOrder, APartLiesFlatAndFoldsBackWhateverOrderItsBendsAreListedIn) {
  std::optional<Figures> firstFlat;  // of the part's first row that lay flat
  for (const Row &row : kRows) {
    SCOPED_TRACE(row.name);
    if (row.firstOfPart) firstFlat.reset();
    const Part part = row.make(row.listing);
    ASSERT_NE(part.body, 0);
    const Figures bent = FiguresOf(part.body);
    const ZB_SheetMetalId bottom = partids::IdOf(kbt::FaceAt(part.body, 2, 0));
    std::vector<int32_t> faces = FacesWithIds(part.body, part.bends);
    const int32_t unbent =
        ZB_api_unbend(static_cast<int32_t>(part.body), static_cast<int32_t>(partids::FaceWithId(part.body, bottom)),
                      part.thickness, faces.data(), static_cast<uint32_t>(faces.size()), 4, 1, 0, 0);
    EXPECT_EQ(unbent, 0);
    QZ_tag_t doomed = part.body;
    if (unbent != 0) {
      QZ_ENTITY_delete(1, &doomed);
      continue;
    }
    // Flat: one sheet thick, as much material as the folded part, and the same flat every way.
    const Figures flat = FiguresOf(part.body);
    EXPECT_NEAR(flat.volume, bent.volume, 1e-9 * bent.volume);
    EXPECT_NEAR(flat.box.coord[2], 0, kFlatBoxReach);
    EXPECT_NEAR(flat.box.coord[5], part.thickness, kFlatBoxReach);
    if (firstFlat) {
      ExpectSame(*firstFlat, flat, false);
    } else {
      firstFlat = flat;
    }

    faces = FacesWithIds(part.body, part.bends);
    faces.erase(std::remove(faces.begin(), faces.end(), 0), faces.end());
    EXPECT_EQ(ZB_api_rebend(faces.data(), static_cast<uint32_t>(faces.size()),
                            static_cast<int32_t>(partids::FaceWithId(part.body, bottom)), part.thickness,
                            static_cast<int32_t>(part.body), 4, 1, 0, 0),
              0);
    ExpectSame(bent, FiguresOf(part.body));
    QZ_ENTITY_delete(1, &doomed);
  }
}

// Whether the face lies on a cylinder of radius at least r.
bool OnCylinderOfAtLeast(QZ_tag_t face, double r) {
  QZ_tag_t surface = 0;
  QZ_CYL_sf_t cylinder{};
  return QZ_FACE_ask_surf(face, &surface) == QZ_ERROR_no_errors && QZ_CYL_ask(surface, &cylinder) == QZ_ERROR_no_errors &&
         cylinder.radius >= r;
}

// A face map's entry by places: the old face's place in the folded part (none for a face an earlier
// pass made) and the new face's in the flat (none for a face gone since).
using MapEntry = std::pair<std::vector<long>, std::vector<long>>;

// The map the export hands the host (ZB_api_unbend's option 1) holds what the order that stands
// records when it runs alone on a fresh part: an order gone back on leaves none of its entries,
// whose faces the roll-back took away. The loop stands with its far bend (the arc of radius R,
// 3, and its outer face) laid flat first.
TEST(UnbendOrder, TheHostsFaceMapHoldsOnlyTheOrderThatStands) {
  constexpr int kMap = 4721;
  constexpr double kLoopRadius = 3;
  for (const Listing listing : {Listing::Export, Listing::Reversed}) {
    SCOPED_TRACE(listing == Listing::Export ? "the export's order" : "reversed");
    std::vector<MapEntry> recorded[2];  // by the export, by the order that stands alone
    for (const bool alone : {false, true}) {
      const Part part = Loop(listing);
      ASSERT_NE(part.body, 0);
      std::map<int, std::vector<long>> folded;
      for (QZ_tag_t f : kfix::Ask(QZ_BODY_ask_faces, part.body)) folded[static_cast<int>(f)] = PlaceOf(f);
      std::vector<int32_t> faces = FacesWithIds(part.body, part.bends);
      const QZ_tag_t held = kbt::FaceAt(part.body, 2, 0);
      TWSMClearUnbendRebendFaceMap(kMap);
      int32_t status = 0;
      if (alone) {
        std::stable_partition(faces.begin(), faces.end(),
                              [&](int32_t f) { return OnCylinderOfAtLeast(f, kLoopRadius); });
        TAG_LIST bends;
        for (int32_t f : faces) bends.add(f);
        int body = static_cast<int>(part.body), slot = 0;
        status = TWSMUnbendDriver(&body, static_cast<int>(held), part.thickness, &bends, 0, kTWSMUnbendFeatureType, 0,
                                  1, &slot, 4, 0, 1, kMap)
                     .GetStatus();
      } else {
        status = ZB_api_unbend(static_cast<int32_t>(part.body), static_cast<int32_t>(held), part.thickness, faces.data(),
                               static_cast<uint32_t>(faces.size()), 4, 1, 1, kMap);
      }
      EXPECT_EQ(status, 0) << (alone ? "alone" : "export");
      for (const auto &[from, to] : TWSMUnbendRebendFaceMapEntries(kMap)) {
        const auto place = folded.find(from);
        recorded[alone].emplace_back(place == folded.end() ? std::vector<long>{} : place->second,
                                     kfix::Alive(to) ? PlaceOf(to) : std::vector<long>{});
      }
      TWSMClearUnbendRebendFaceMap(kMap);
      QZ_tag_t doomed = part.body;
      QZ_ENTITY_delete(1, &doomed);
    }
    EXPECT_FALSE(recorded[true].empty());
    EXPECT_EQ(recorded[false].size(), recorded[true].size());
    EXPECT_EQ(recorded[false], recorded[true]);
  }
}

}  // namespace

}  // namespace unbend_order_test
