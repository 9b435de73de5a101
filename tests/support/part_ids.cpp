#include "part_ids.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "kernel_fixtures.h"

namespace partids {

std::vector<int32_t> AllBends(QZ_tag_t body) {
  int32_t *bends = nullptr, count = 0;
  std::vector<int32_t> out;
  if (ZB_api_TWSMGetAllBends(body, &bends, &count) == 0 && bends) out.assign(bends, bends + count);
  std::free(bends);
  return out;
}

ZB_SheetMetalId IdOf(QZ_tag_t entity) {
  ZB_SheetMetalId id{};
  EXPECT_EQ(ZB_api_FABAttrGetId(entity, &id), 0) << entity;
  return id;
}

QZ_tag_t FaceWithId(QZ_tag_t body, const ZB_SheetMetalId &id) {
  for (QZ_tag_t face : kfix::Ask(QZ_BODY_ask_faces, body)) {
    ZB_SheetMetalId f{};
    if (ZB_api_FABAttrGetId(face, &f) == 0 && f.word0 == id.word0 && f.word1 == id.word1) return face;
  }
  return 0;
}

}  // namespace partids
