/*
 * Turns the exports' raw lists and status codes into plain values. FaceIds takes an id of two zero
 * words as no id, while FaceWithId compares both words just as they are given.
 */
#include "part_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "kernel_fixtures.h"

namespace partids {

std::vector<int32_t> AllBends(QZ_tag_t body) {
  int32_t *bends = nullptr, count = 0;
  std::vector<int32_t> out;
  // The array is released here with free even after a failed call; failure or a null array gives
  // an empty vector.
  if (ZB_api_TWSMGetAllBends(body, &bends, &count) == 0 && bends) out.assign(bends, bends + count);
  std::free(bends);
  return out;
}

ZB_SheetMetalId IdOf(QZ_tag_t entity) {
  ZB_SheetMetalId id{};
  EXPECT_EQ(ZB_api_FABAttrGetId(entity, &id), 0) << entity;
  return id;
}

std::vector<std::pair<int32_t, int32_t>> FaceIds(QZ_tag_t body) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (QZ_tag_t face : kfix::Ask(QZ_BODY_ask_faces, body)) {
    ZB_SheetMetalId id{};
    if (ZB_api_FABAttrGetId(face, &id) == 0 && (id.word0 || id.word1)) out.emplace_back(id.word0, id.word1);
  }
  std::sort(out.begin(), out.end());
  return out;
}

QZ_tag_t FaceWithId(QZ_tag_t body, const ZB_SheetMetalId &id) {
  for (QZ_tag_t face : kfix::Ask(QZ_BODY_ask_faces, body)) {
    ZB_SheetMetalId f{};
    if (ZB_api_FABAttrGetId(face, &f) == 0 && f.word0 == id.word0 && f.word1 == id.word1) return face;
  }
  return 0;
}

}  // namespace partids
