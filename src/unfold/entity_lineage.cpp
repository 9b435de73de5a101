/*
 * Both entry points share one filing step and differ only in whether the old tag stays; it looks
 * tags up among set members, so successive splits gather under one root key.
 */
#include "unfold/entity_lineage.h"

#include <cstdio>

#include "base/common.h"
#include "diagnostics/services.h"

namespace {

// The key of the first set (in key order) that holds the tag, else the tag itself.
std::int32_t KeyOf(const OldEntityToNewEntitiesMap &map, int tag) {
  for (const auto &[key, members] : map)
    if (members.count(tag)) return key;
  return tag;
}

int File(OldEntityToNewEntitiesMap *map, int oldTag, int count, const int *newTags, bool replace,
         const char *message) {
  if (!map || oldTag == 0 || count == 0 || !newTags) {
    TWPrintMessage("%s", message);
    return TW_E_INVALIDARG;
  }
  // With 10 holding {10, 11}, filing 11 with new tag 12 gives {10, 11, 12}, or {10, 12} when
  // replacing; a tag in no set starts an empty one here.
  std::set<std::int32_t> &members = (*map)[KeyOf(*map, oldTag)];
  // Erasing before the inserts keeps an old tag that recurs among the new tags.
  if (replace) members.erase(oldTag);
  else members.insert(oldTag);
  for (int i = 0; i < count; ++i) members.insert(newTags[i]);
  return TW_OK;
}

}  // namespace

int AddToOldEntityToNewEntitiesMap(OldEntityToNewEntitiesMap *map, int oldTag, int count, const int *newTags) {
  return File(map, oldTag, count, newTags, false, "Failed in AddToOldEntityToNewEntitiesMap\n");
}

int ReplaceInOldEntityToNewEntitiesMapForRebend(OldEntityToNewEntitiesMap *map, int oldTag, int count,
                                                const int *newTags) {
  return File(map, oldTag, count, newTags, true, "Failed in ReplaceInOldEntityToNewEntitiesMapForRebend\n");
}
