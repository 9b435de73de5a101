// Topology queries by entity class: the entities of a wanted class related to a kernel entity
// (its sub-entities, super-entities, or neighbours of the same class), in the kernel's order.
#pragma once

#include <vector>

#include "taglist/tag_list.h"

enum TWTopologyClassToken {
  TWVertexClass = 5001,
  TWEdgeClass = 5002,
  TWLoopClass = 5003,
  TWFaceClass = 5004,
  TWShellClass = 5005,
  TWBodyClass = 5006,
  TWFinClass = 5010,
  TWRegionClass = 5011
};

// Fills the empty list with the entities of the wanted class related to the entity: 1 on
// success, 0 on failure (with a message on standard output). A face asked for faces gives
// its neighbours, an edge asked for edges the edges sharing a vertex with it, never itself.
[[nodiscard]] int query_topology(int entity, int wanted, TAG_LIST *out);
// The same query as a vector: what it listed, which after a failure may be none or a part;
// *ok (may be null) says whether it succeeded. For callers that take a failure as fewer entities.
std::vector<int> TWTopologyOf(int entity, int wanted, bool *ok = nullptr);

// Adds the tags in array order, unique when check is non-zero, else plainly; the result of
// the last add, 0 for an empty array.
int TWAddArrayToTagList(int count, const int *tags, TAG_LIST *list, int check);

// Adds every tag of the source (walked from its start) to the target, unique when check is
// non-zero, else plainly.
void TWAppendTagList(TAG_LIST *target, TAG_LIST *source, int check);
