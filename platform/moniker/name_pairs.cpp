/*
 * Answers questions about an entity's persistent name by asking the moniker service on each call,
 * with no state kept here.
 */
#include "moniker/name_pairs.h"

#include "moniker/monikers.h"

int KrMAskEntityNameIdPairs(int entity, int, int capacity, int *firsts, int *seconds, int *count, int) {
  if (!count || capacity < 0 || (capacity > 0 && (!firsts || !seconds))) return -1;
  KrMMonikerName name{};
  // A lookup that fails counts as unnamed: the result is count 0 and success.
  const int n = KrMGetMoniker(entity, &name) == 0 ? 1 : 0;
  *count = n;
  if (capacity > 0 && n > 0) {
    if (capacity < n) return -1;
    firsts[0] = name.kind;
    seconds[0] = name.value;
  }
  return 0;
}

int KrMIsEntityNamed(int entity) { return KrMHasMoniker(entity); }
