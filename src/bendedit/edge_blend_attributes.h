// Corner breaks of edges: the kernel's blend records on edges, made into faces later by the
// round completion.
#pragma once

#include "taglist/tag_list.h"

// Records an equal-setback chamfer on each edge of the list (holes skipped); the edges that took
// one are added to *blended. 0, or 0x80004005 when the kernel refuses.
[[nodiscard]] int TWSMSetEdgeChamferAttributes(TAG_LIST *edges, double setback, TAG_LIST *blended);
// Records a constant-radius round on each edge in the same way.
[[nodiscard]] int TWSMSetEdgeRoundAttributes(TAG_LIST *edges, double radius, TAG_LIST *blended);
