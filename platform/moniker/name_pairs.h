// The persistent-name services that the corner naming asks of an entity: the identifier pairs of
// its name, and whether it is named at all.
#pragma once

// The entity's persistent-name identifier pairs (first, second): its name gives one pair (kind,
// value), an unnamed entity none. With capacity 0 only *count is written; otherwise up to
// capacity pairs go to the arrays. 0, or -1 for a null count or arrays shorter than asked.
// owner and flag are accepted as the host passes them.
int KrMAskEntityNameIdPairs(int entity, int owner, int capacity, int *firsts, int *seconds, int *count, int flag);
// Non-zero when the entity already has a persistent name or bind data.
int KrMIsEntityNamed(int entity);
