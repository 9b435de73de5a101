/*
 * Orders the feature records so that std::set can drop repeats, and holds the small services on
 * their tag sets and on the host's record. The order of a plate triple calls the plate and record
 * orders beneath it, so a change in one of those also changes which triples count as the same.
 * Tags are compared as plain integers; the kernel is asked about them only when dead tags are
 * removed.
 */
#include "moniker/sync_data.h"

#include <qz/qz.h>

#include <tuple>

namespace {

constexpr double kRecordTolerance = 1e-8;

// -1, 0 or 1; values within the tolerance are equal, so the order stays strict both ways.
int CompareWithin(double a, double b) {
  if (a < b - kRecordTolerance) return -1;
  if (b < a - kRecordTolerance) return 1;
  return 0;
}

}  // namespace

bool TWSMGRLFaceSets::operator<(const TWSMGRLFaceSets &o) const {
  return std::tie(CornerCode, FaceSet0, FaceSet1, FaceSet2, FaceSet3, FaceSet4, FaceSet5, FaceSet6, FaceSet7, FaceSet8,
                  Kind) < std::tie(o.CornerCode, o.FaceSet0, o.FaceSet1, o.FaceSet2, o.FaceSet3, o.FaceSet4,
                                   o.FaceSet5, o.FaceSet6, o.FaceSet7, o.FaceSet8, o.Kind);
}

bool TWSMGRLPlate::operator<(const TWSMGRLPlate &o) const {
  const auto mine = std::tie(set0, set1, set2, set3), theirs = std::tie(o.set0, o.set1, o.set2, o.set3);
  if (mine != theirs) return mine < theirs;
  // With a 32-bit int, negative flags sort after the positive ones: -1 compares as 4294967295.
  return static_cast<unsigned>(flags) < static_cast<unsigned>(o.flags);
}

bool TWSMGRLPlate::operator==(const TWSMGRLPlate &o) const {
  return set0 == o.set0 && set1 == o.set1 && set2 == o.set2 && set3 == o.set3 && flags == o.flags;
}

bool TWSMFaceSetRecord::operator<(const TWSMFaceSetRecord &o) const {
  if (faces != o.faces) return faces < o.faces;
  if (const int c = CompareWithin(width, o.width)) return c < 0;
  if (const int c = CompareWithin(depth, o.depth)) return c < 0;
  if (kind != o.kind) return kind < o.kind;
  return static_cast<unsigned>(mark) < static_cast<unsigned>(o.mark);
}

bool TWSMGRLPlateTriple::operator<(const TWSMGRLPlateTriple &o) const {
  return std::tie(plate0, plate1, plate2, records) < std::tie(o.plate0, o.plate1, o.plate2, o.records);
}

void ZBFreeSyncData(TWSMSyncData **syncData) {
  if (!syncData || !*syncData) return;
  // Clearing the caller's pointer makes a second call with the same variable do nothing.
  delete *syncData;
  *syncData = nullptr;
}

void TWSMAddSetTagsToList(TAG_LIST *list, const TWSMFaceSet &set) {
  if (!list) return;
  for (int tag : set) list->add(tag);
}

void TWSMDropDeadTagsFromSet(TWSMFaceSet *set) {
  if (!set) return;
  for (auto it = set->begin(); it != set->end();) {
    QZ_logical_t alive = QZ_LOGICAL_false;
    // A failed query counts as dead. erase already returns the next tag, so the iterator advances
    // only when the tag stays.
    if (QZ_ENTITY_is(*it, &alive) != 0 || alive != QZ_LOGICAL_true) it = set->erase(it);
    else ++it;
  }
}

void TWSMDropDeadTagsFromFaceSets(TWSMGRLFaceSets *r) {
  if (!r) return;
  // A set added to the record must be added here and in operator<. Elements of a std::set are
  // const, so this runs on a record before it is inserted.
  for (TWSMFaceSet *set : {&r->FaceSet0, &r->FaceSet1, &r->FaceSet2, &r->FaceSet3, &r->FaceSet4, &r->FaceSet5,
                           &r->FaceSet6, &r->FaceSet7, &r->FaceSet8})
    TWSMDropDeadTagsFromSet(set);
}
