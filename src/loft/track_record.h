// The tracking record of a loft or sweep: for every new face, the section edges it was made
// from, and the faces that close the body at its first and last section. The naming reads it.
#pragma once

#include "taglist/tag_list.h"

struct KrMLoftProfile;

struct KrMLoftSweepTrackRecord {
  int count = 0;
  int *newFaces = nullptr;       // count entries (room for count + 2)
  int *originCounts = nullptr;
  int **origins = nullptr;       // origins[i] holds originCounts[i] edges
  TAG_LIST startCaps;
  TAG_LIST endCaps;
};

// Kinds of a face record: the face closing the first section, the last, or one lofted between.
inline constexpr int KrMLoftFaceStartCap = 1;
inline constexpr int KrMLoftFaceEndCap = 2;
inline constexpr int KrMLoftFaceLofted = 0;

// One origin of a face: an entry of origin table 1 or 2 and the position of the entity in that
// entry's entities.
struct KrMLoftFaceOrigin {
  int table;
  int index;
  int position;
};
// The per-face origin list a loft through matched curves hands back: one node per new face.
struct KrMLoftFaceRecord {
  int face;
  int kind;
  int originCount;
  const KrMLoftFaceOrigin *origins;
  const KrMLoftFaceRecord *next;
};
// An origin table: the profiles the origins index into.
struct KrMLoftOriginTable {
  int count;
  const KrMLoftProfile *profiles;
};

// A new record of the lofted faces of the list (caps go to the optional lists, not into the
// record); a fin among the origins is recorded as its edge. 3 for a missing list or an origin
// outside its table, the kernel's code when a fin's edge cannot be had; nothing is handed out on
// failure.
[[nodiscard]] int KrMMakeLoftSweepTrackRecord(const KrMLoftOriginTable *table1, const KrMLoftOriginTable *table2,
                                              const KrMLoftFaceRecord *faces, KrMLoftSweepTrackRecord **out,
                                              TAG_LIST *startCaps, TAG_LIST *endCaps);
// Frees the record and nulls the pointer; a null pointer or a pointer to null is fine. Always 0.
int KrMFreeLoftSweepTrackRecord(KrMLoftSweepTrackRecord **record);
// A new record with arrays for `room` entries (+2), zero-filled, count 0; null when memory runs
// out.
KrMLoftSweepTrackRecord *KrMNewLoftSweepTrackRecord(int room);
