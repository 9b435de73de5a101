// Relation finding: the library's relation kinds turned into the toolkit's find types and pairs
// of geometry types, the base planes that principal and symmetry searches use, and the searches
// from a set of entities or from one face.
#pragma once

#include <map>
#include <set>
#include <utility>

#include "relations/grl_relations.h"
#include "taglist/tag_list.h"

// Find type -> the (first, second) geometry types to look at; filling a type replaces its set.
using TWGRLFindOptionMap = std::map<int, std::set<std::pair<int, int>>>;

// A body placed for a search, and whether its instance is the default one of the references.
struct TWGRLInstanceEntry {
  double transform[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  bool isDefault = false;
};

// Free planes through the origin: XY (axis z, reference x), YZ (axis x, reference y), XZ (axis
// -y, reference x). A kernel failure is traced and answered.
[[nodiscard]] int GetBaseXYPlane(int *plane);
[[nodiscard]] int GetBaseYZPlane(int *plane);
[[nodiscard]] int GetBaseXZPlane(int *plane);

// Fills the kind's find type in the map, sets the exact symmetry match (kind 10), or appends a
// copy of a base plane to the symmetry list (kinds 7-9, also filling type 7) or the principal
// list (kinds 11-13). The copies belong to the caller; a list not given gets none.
void TW_GRL_get_find_relation_geometry_types(int interaction, int kind, TAG_LIST *principalPlanes,
                                             TAG_LIST *symmetryPlanes, TWGRLFindOptionMap *options);
// The kinds of a search from some entities to others.
void TW_GRL_get_find_relation_geometry_types_fromto(int interaction, int kind, TWGRLFindOptionMap *options);

// Sets every pair of the map as a find option with optionOf(find type); a pair the toolkit does
// not take is passed over, another failure reported and answered.
[[nodiscard]] int TWGRLSetFindOptions(int interaction, const TWGRLFindOptionMap &options, int (*optionOf)(int findType));

// Every entity related to one of the entities by a relation of one of the kinds, with its
// instance record. With the caller's interaction (optional) the search leaves nothing behind in
// it; otherwise it runs in an interaction of its own.
[[nodiscard]] int TW_GRL_find_entities_by_relations(int count, const int *entities, const std::set<int> &kinds,
                                                    const std::map<int, TWGRLInstanceEntry> &instances,
                                                    const int *interaction,
                                                    std::map<int, TWGRLInstanceRecord> *records);
// Relations of the find type (0-6) from the face to the faces and geometry of the bodies; they
// stay in the interaction as found relations. The interaction's selections are kept.
[[nodiscard]] int TW_GRL_find_entity_relation(int interaction, int findType, int face, const TAG_LIST &bodies);
// No report.
[[nodiscard]] int TW_GRL_reset_find_options(int interaction);
