// Sheet-metal services that other folders call before they are built. Each one answers failure
// and does nothing else.
#pragma once

#include "taglist/tag_list.h"

struct TWSMGRLFaceSets;
