/*
 * Stores a bend relief's record on the relief's own faces, so that one face is enough to read the
 * whole record back. Creation packs kind, bends and faces into the integer field and the sizes
 * into the double field, then writes the same copy to each face; Read reverses that layout.
 * Deletion goes either by face or, searching the whole body, by a bend named in the copies. Bends
 * and faces are stored as plain tags, and the bend search compares them by value.
 */
#include "moniker/relief_sync_attribute.h"

#include <qz/qz.h>

#include <vector>

#include "moniker/sm_attribute_defs.h"

namespace {

constexpr int kFailed = -1;

// Field 0: kind, the number of bends, the bends, then the faces; field 1: width and depth.
int ReliefSyncDef() {
  static const int kFields[] = {QZ_ATTRIB_field_integer_c, QZ_ATTRIB_field_double_c};
  return TWFindOrCreateAttributeDef("Tinsmith/SyncBendRelief", QZ_ATTDEF_class_01_c, 2, kFields);
}

// A missing definition, a zero entity and a failed query all give an empty list, the same as a
// face without the attribute.
std::vector<int> Attribs(int entity) {
  const int def = ReliefSyncDef();
  int n = 0;
  QZ_tag_t *tags = nullptr;
  if (!def || !entity || QZ_ENTITY_ask_attribs(entity, def, &n, &tags)) return {};
  std::vector<int> out(tags, tags + n);
  QZ_MEMORY_free(tags);
  return out;
}

struct Stored {
  TWSMFaceSetRecord record;
  std::vector<int> bends;
};

// Checks the stored bend count before using it as an offset. Integers {1, 2, 71, 72, 80, 81} give
// kind 1, bends 71 and 72, and faces 80 and 81; with 5 as the count, 2 + 5 exceeds the 6 integers
// and the read fails, leaving *s untouched.
bool Read(int attrib, Stored *s) {
  int nInts = 0, nDoubles = 0;
  int *ints = nullptr;
  double *doubles = nullptr;
  bool ok = QZ_ATTRIB_ask_ints(attrib, 0, &nInts, &ints) == 0 && QZ_ATTRIB_ask_doubles(attrib, 1, &nDoubles, &doubles) == 0 &&
            nInts >= 2 && nDoubles == 2 && ints[1] >= 0 && 2 + ints[1] <= nInts;
  if (ok) {
    s->record.kind = ints[0];
    s->record.width = doubles[0];
    s->record.depth = doubles[1];
    s->bends.assign(ints + 2, ints + 2 + ints[1]);
    s->record.faces.insert(ints + 2 + ints[1], ints + nInts);
  }
  QZ_MEMORY_free(ints);
  QZ_MEMORY_free(doubles);
  return ok;
}

}  // namespace

// Adds a copy to each face without looking for earlier ones. When a face fails, the faces before
// it keep their copies.
int KrMCreateSTSMBendReliefAttribute(TAG_LIST *bends, const TWSMFaceSetRecord *record) {
  const int def = ReliefSyncDef();
  if (!bends || !record || !def) return kFailed;
  std::vector<int> ints = {record->kind, 0};
  for (int i = 0; i < bends->count(); ++i)
    if ((*bends)[i]) ints.push_back((*bends)[i]);
  // Zero tags were dropped above, so the count comes from what was pushed: bends 71, 0, 72 make
  // four integers so far, and 4 - 2 gives 2.
  ints[1] = static_cast<int>(ints.size()) - 2;
  ints.insert(ints.end(), record->faces.begin(), record->faces.end());
  const double sizes[2] = {record->width, record->depth};
  for (int face : record->faces) {
    QZ_tag_t attrib = 0;
    if (QZ_ATTRIB_create_empty(face, def, &attrib)) return kFailed;
    if (QZ_ATTRIB_set_ints(attrib, 0, static_cast<int>(ints.size()), ints.data()) ||
        QZ_ATTRIB_set_doubles(attrib, 1, 2, sizes)) {
      // A copy with a field missing would not pass Read, and one unreadable copy makes the info
      // query for its face fail.
      QZ_ENTITY_delete(1, &attrib);
      return kFailed;
    }
  }
  return 0;
}

int KrMDeleteSTSMBendReliefAttribute(int count, const int *faces) {
  const int def = ReliefSyncDef();
  if (!def || (count > 0 && !faces)) return kFailed;
  for (int i = 0; i < count; ++i) {
    int n = 0;
    // Zero tags in the array are passed over.
    if (faces[i] && QZ_ENTITY_delete_attribs(faces[i], def, &n)) return kFailed;
  }
  return 0;
}

int KrMDeleteSTSMBendReliefAttributeForSpecificBend(int bendFace) {
  const int def = ReliefSyncDef();
  QZ_tag_t body = 0;
  if (!def || QZ_FACE_ask_body(bendFace, &body)) return kFailed;
  int n = 0;
  QZ_tag_t *attribs = nullptr;
  const int err = QZ_PART_ask_attribs_filter(body, def, 0, nullptr, &n, &attribs);
  // No copy in the body means there is nothing to delete, which counts as success.
  if (err == QZ_ERROR_not_found) return 0;
  if (err) return kFailed;
  // Matches are gathered first and deleted in one kernel call after the loop. Copies that cannot
  // be read are passed over here, unlike in the info query.
  std::vector<QZ_tag_t> doomed;
  for (int i = 0; i < n; ++i) {
    Stored s;
    if (Read(attribs[i], &s))
      for (int b : s.bends)
        if (b == bendFace) doomed.push_back(attribs[i]);
  }
  QZ_MEMORY_free(attribs);
  if (!doomed.empty() && QZ_ENTITY_delete(static_cast<int>(doomed.size()), doomed.data())) return kFailed;
  return 0;
}

int KrMGetSTSMBendReliefAttributeInfo(int face, std::set<TWSMFaceSetRecord> *records, TAG_LIST *bends, int) {
  if (!records || !bends) return kFailed;
  for (int attrib : Attribs(face)) {
    Stored s;
    // Records and bends of the copies read before the failure have already been added to the
    // outputs.
    if (!Read(attrib, &s)) return kFailed;
    records->insert(s.record);
    for (int b : s.bends) bends->add(b);
  }
  return 0;
}

// Looks at presence alone, so a copy whose fields cannot be read still answers true.
bool TWSMIsSTSMBendReliefEntity(int face, int) { return !Attribs(face).empty(); }
