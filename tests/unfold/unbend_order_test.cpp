// The unbend lays a part flat whatever order the host lists its bends in: a rim laid flat on its
// standing wall before the wall goes down would run into the next wall's rim. The flat is the same
// for every listing, and the rebend gives the part back.
#include <gtest/gtest.h>
#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kernel_fixtures.h"
#include "part_ids.h"
#include "rimmed_box.h"
#include "tinsmith/zb_api.h"

namespace unbend_order_test {

namespace {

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

enum class Listing { Export, RimsFirst, BottomFirst };

struct Row {
  const char *name;
  Listing listing;
};

// The bends as the row lists them: every bend face as the export reports them, or the outer faces
// with the rims (above z 10) before the bottom's bends or after them.
std::vector<ZB_SheetMetalId> Listed(QZ_tag_t box, Listing listing) {
  std::vector<ZB_SheetMetalId> all, rims, bottom;
  for (int32_t f : partids::AllBends(box)) {
    all.push_back(partids::IdOf(f));
    int32_t props = 0;
    EXPECT_EQ(ZB_api_FABAttrGetProps(f, &props), 0);
    if (props & 0x4) (ktest::Box(f).coord[5] < 10 ? bottom : rims).push_back(partids::IdOf(f));
  }
  EXPECT_EQ(all.size(), 16u);
  EXPECT_EQ(rims.size(), 4u);
  EXPECT_EQ(bottom.size(), 4u);
  if (listing == Listing::Export) return all;
  std::vector<ZB_SheetMetalId> &first = listing == Listing::RimsFirst ? rims : bottom;
  std::vector<ZB_SheetMetalId> &then = listing == Listing::RimsFirst ? bottom : rims;
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

std::vector<int32_t> FacesWithIds(QZ_tag_t body, const std::vector<ZB_SheetMetalId> &ids) {
  std::vector<int32_t> faces;
  for (const ZB_SheetMetalId &id : ids) faces.push_back(static_cast<int32_t>(partids::FaceWithId(body, id)));
  return faces;
}

const Row kRows[] = {
    {"every bend face, in the export's order (rims first)", Listing::Export},
    {"outer faces, rims first", Listing::RimsFirst},
    {"outer faces, bottom first", Listing::BottomFirst},
};

TEST(UnbendOrder, TheRimBoxLiesFlatAndFoldsBackWhateverOrderItsBendsAreListedIn) {
  Figures firstFlat;
  bool haveFlat = false;
  for (const Row &row : kRows) {
    SCOPED_TRACE(row.name);
    double thickness = 0;
    const QZ_tag_t box = rimbox::Converted(false, &thickness, 2.0);
    ASSERT_NE(box, 0);
    const Figures bent = FiguresOf(box);
    const ZB_SheetMetalId bottom = partids::IdOf(kbt::FaceAt(box, 2, 0));
    const std::vector<ZB_SheetMetalId> bends = Listed(box, row.listing);
    std::vector<int32_t> faces = FacesWithIds(box, bends);
    ASSERT_EQ(ZB_api_unbend(static_cast<int32_t>(box), static_cast<int32_t>(partids::FaceWithId(box, bottom)),
                            thickness, faces.data(), static_cast<uint32_t>(faces.size()), 4, 1, 0, 0),
              0);
    // Flat: one sheet thick, as much material as the folded part, and the same flat every way.
    const Figures flat = FiguresOf(box);
    EXPECT_NEAR(flat.volume, bent.volume, 1e-9 * bent.volume);
    EXPECT_NEAR(flat.box.coord[2], 0, 1e-9);
    EXPECT_NEAR(flat.box.coord[5], thickness, 1e-9);
    if (haveFlat) ExpectSame(firstFlat, flat, false);
    firstFlat = flat;
    haveFlat = true;

    faces = FacesWithIds(box, bends);
    faces.erase(std::remove(faces.begin(), faces.end(), 0), faces.end());
    EXPECT_EQ(ZB_api_rebend(faces.data(), static_cast<uint32_t>(faces.size()),
                            static_cast<int32_t>(partids::FaceWithId(box, bottom)), thickness,
                            static_cast<int32_t>(box), 4, 1, 0, 0),
              0);
    ExpectSame(bent, FiguresOf(box));
    QZ_tag_t doomed = box;
    QZ_ENTITY_delete(1, &doomed);
  }
}

}  // namespace

}  // namespace unbend_order_test
