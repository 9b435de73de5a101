// Writing the Id and OtherId of an entity's face-and-bend attribute, as layer pairing and the
// id unification of recognised parts do.
#pragma once

#include "moniker/sm_id.h"

// 0; 0x80070057 for a null entity; 0x80004005 when the entity has no face-and-bend attribute or
// the write fails.
[[nodiscard]] int TWSMSetFABIdOnEntity(int entity, TWSMID id);
[[nodiscard]] int TWSMSetFABOtherIdOnEntity(int entity, TWSMID id);
