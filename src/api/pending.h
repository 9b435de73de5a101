// Services of the exported interface's own query unit that are not built yet. Each one answers
// failure and does nothing else.
#pragma once

#include "taglist/tag_list.h"

[[nodiscard]] int TWSMMarkBeadWireEnds(int wireBody, int startSegmentId, int endSegmentId);
