// Writing the Id and OtherId of an entity's face-and-bend attribute, as layer pairing and the
// id unification of recognised parts do.
#pragma once

#include "moniker/sm_id.h"

// 0; 0x80070057 for a null entity; 0x80004005 when the entity has no face-and-bend attribute or
// the write fails.
[[nodiscard]] int TWSMSetFABIdOnEntity(int entity, TWSMID id);
[[nodiscard]] int TWSMSetFABOtherIdOnEntity(int entity, TWSMID id);

// The faces a recognition walk reaches across one bend form one region: the first face and its
// opposite give the region's two ids (*known becomes true), every later pair takes them, crossed
// on the opposite face. 0, or the first failing read's or write's status.
[[nodiscard]] int TWSMJoinRegionAcrossBend(int face, int opposite, bool *known, TWSMID *id, TWSMID *otherId);
