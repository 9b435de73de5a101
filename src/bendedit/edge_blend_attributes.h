// Corner breaks of edges: the kernel's blend records on edges, made into faces later by the
// round completion.
#pragma once

#include "taglist/tag_list.h"

// Records an equal-setback chamfer on each edge of the list, one edge at a time in list order
// (holes skipped); the edges the kernel reports blended are added to *blended. 0, or 0x80004005
// at the first edge the kernel refuses: the edges before it keep their blends and stay listed.
[[nodiscard]] int TWSMSetEdgeChamferAttributes(TAG_LIST *edges, double setback, TAG_LIST *blended);
// Records a constant-radius round on each edge in the same way.
[[nodiscard]] int TWSMSetEdgeRoundAttributes(TAG_LIST *edges, double radius, TAG_LIST *blended);
