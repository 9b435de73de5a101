// The two vectors a closed corner keeps on its entities.
#pragma once

#include "math/tw_math.h"

// True with doubles 0-2 and 3-5 of the entity's close-corner attribute when it stores six or
// ten; false when the entity has none (or a query fails).
[[nodiscard]] bool TWSMGetCloseCornerVectors(int entity, TWVector3 *first, TWVector3 *second);
