// Moniker services that the library calls before they are built. Each one answers failure and
// does nothing else.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

int ZB_GetFeatureAlgorithmVersion(int entity, int *version);
int ZB_GetFeatureAlgorithmVersionFromFeatureId(int featureId, int *version);
int KrMRegisterPartAttributes();
