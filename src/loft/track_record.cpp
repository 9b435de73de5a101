/*
 * Turns the linked list of faces from a loft into a flat record of parallel arrays, where index i
 * of each array speaks of the same new face. The list is walked twice: the first pass sends caps
 * to the caller's lists and counts the rest, the second fills the arrays sized by that count. Each
 * origin is resolved on the way from table, entry and position to an entity. A failure in the
 * second pass frees the half-filled record, and the caller's pointer is written only at the end.
 */
#include "loft/track_record.h"

#include <qz/qz.h>

#include <new>

#include "base/common.h"
#include "loft/loft_profile.h"

namespace {

// The entity at the origin's place; 3 when the origin lies outside its table or entry.
int OriginEntity(const KrMLoftOriginTable *table1, const KrMLoftOriginTable *table2, const KrMLoftFaceOrigin &o,
                 int *entity) {
  const KrMLoftOriginTable *table = o.table == 1 ? table1 : (o.table == 2 ? table2 : nullptr);
  if (!table || o.index < 0 || o.index >= table->count) return KrMLoftBadInput;
  const KrMLoftProfile &entry = table->profiles[o.index];
  if (o.position < 0 || o.position >= entry.count || !entry.entities) return KrMLoftBadInput;
  *entity = entry.entities[o.position];
  // An entity of 0, or one whose class cannot be read, passes through unchanged.
  QZ_class_t cls = 0;
  if (*entity && QZ_ENTITY_ask_class(*entity, &cls) == QZ_ERROR_no_errors && cls == QZ_CLASS_fin) {
    QZ_tag_t edge = 0;
    const int err = QZ_FIN_ask_edge(*entity, &edge);
    if (err) return err;
    *entity = edge;
  }
  return TW_OK;
}

}  // namespace

KrMLoftSweepTrackRecord *KrMNewLoftSweepTrackRecord(int room) {
  auto *record = new (std::nothrow) KrMLoftSweepTrackRecord;
  if (!record) return nullptr;
  // A negative room counts as 0, so -5 still gives 2 slots.
  const int slots = (room > 0 ? room : 0) + 2;
  record->newFaces = new (std::nothrow) int[slots]();
  record->originCounts = new (std::nothrow) int[slots]();
  record->origins = new (std::nothrow) int *[slots]();
  // The count is still 0 here, so the free routine visits no origin list, and it nulls the pointer
  // that is then returned.
  if (!record->newFaces || !record->originCounts || !record->origins) KrMFreeLoftSweepTrackRecord(&record);
  return record;
}

int KrMMakeLoftSweepTrackRecord(const KrMLoftOriginTable *table1, const KrMLoftOriginTable *table2,
                                const KrMLoftFaceRecord *faces, KrMLoftSweepTrackRecord **out, TAG_LIST *startCaps,
                                TAG_LIST *endCaps) {
  if (!faces || !out) return KrMLoftBadInput;
  int lofted = 0;
  for (const KrMLoftFaceRecord *node = faces; node; node = node->next) {
    if (node->kind == KrMLoftFaceStartCap) {
      if (startCaps) startCaps->add(node->face);
    } else if (node->kind == KrMLoftFaceEndCap) {
      if (endCaps) endCaps->add(node->face);
    } else {
      ++lofted;
    }
  }
  KrMLoftSweepTrackRecord *record = KrMNewLoftSweepTrackRecord(lofted);
  if (!record) return TW_E_OUTOFMEMORY;
  for (const KrMLoftFaceRecord *node = faces; node; node = node->next) {
    if (node->kind == KrMLoftFaceStartCap || node->kind == KrMLoftFaceEndCap) continue;
    // Counted before its origin list exists, so that the free routine reaches this slot too; until
    // then the slot holds null from the zero fill.
    const int i = record->count++;
    record->newFaces[i] = node->face;
    const int n = node->originCount > 0 ? node->originCount : 0;
    record->originCounts[i] = n;
    // A face without origins still gets one int, so a null here means only that memory ran out.
    record->origins[i] = new (std::nothrow) int[n > 0 ? n : 1]();
    if (!record->origins[i]) {
      KrMFreeLoftSweepTrackRecord(&record);
      return TW_E_OUTOFMEMORY;
    }
    for (int k = 0; k < n; ++k) {
      const int status = OriginEntity(table1, table2, node->origins[k], &record->origins[i][k]);
      if (status) {
        KrMFreeLoftSweepTrackRecord(&record);
        return status;
      }
    }
  }
  *out = record;
  return TW_OK;
}

int KrMFreeLoftSweepTrackRecord(KrMLoftSweepTrackRecord **record) {
  if (!record || !*record) return TW_OK;
  KrMLoftSweepTrackRecord *r = *record;
  if (r->origins)
    for (int i = 0; i < r->count; ++i) delete[] r->origins[i];
  delete[] r->origins;
  delete[] r->originCounts;
  delete[] r->newFaces;
  delete r;
  *record = nullptr;
  return TW_OK;
}
