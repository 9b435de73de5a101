// Lineage of entities across splitting steps: for each entity that existed before a step, every
// tag derived from it (the entity itself included), however many splits later.
#pragma once

#include <cstdint>
#include <map>
#include <set>

using OldEntityToNewEntitiesMap = std::map<std::int32_t, std::set<std::int32_t>>;

// Files the old tag and the new tags under the key whose set already holds the old tag (the
// old tag itself when none does). 0, or 0x80070057 for a null map, a 0 old tag, a 0 count or a
// null array (a message on standard output, the map unchanged). A negative count files only
// the old tag.
[[nodiscard]] int AddToOldEntityToNewEntitiesMap(OldEntityToNewEntitiesMap *map, int oldTag, int count, const int *newTags);
// The same, but the old tag leaves its key's set (the key stays even when it is the old tag).
[[nodiscard]] int ReplaceInOldEntityToNewEntitiesMapForRebend(OldEntityToNewEntitiesMap *map, int oldTag, int count,
                                                const int *newTags);
