// A part's bends and faces as a host finds them through the exports: the bend faces it reports,
// each face's sheet-metal id, and a face found again by its id after an unbend or a rebend.
#pragma once

#include <qz/qz.h>
#include <tinsmith/zb_api.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace partids {

// The bend faces the part reports (ZB_api_TWSMGetAllBends).
std::vector<int32_t> AllBends(QZ_tag_t body);
// The entity's sheet-metal id; expects the export to answer it.
ZB_SheetMetalId IdOf(QZ_tag_t entity);
// The ids the body's faces carry (word0, word1), sorted; faces without one are left out.
std::vector<std::pair<int32_t, int32_t>> FaceIds(QZ_tag_t body);
// The first face of the body carrying the id; 0 when none does.
QZ_tag_t FaceWithId(QZ_tag_t body, const ZB_SheetMetalId &id);

}  // namespace partids
